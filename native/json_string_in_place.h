// A text rewritten as the body of a JSON string inside its own buffer, so
// that a large text and its escaped form are never held side by side.
#pragma once

#include <cstddef>

namespace sarvel {

// Moves the text in buffer[0, size) to buffer[at, at + escaped_size),
// escaped as the response writer escapes a string (no quotes around it):
// \" \\ \b \t \n \f \r, \u00xx for the other controls, every other byte as
// it is. `escaped_size` must be that escaped length and the buffer must
// hold at + escaped_size bytes. The text is walked from its end, so no
// byte is overwritten before it has been read.
void escape_json_in_place(char* buffer, std::size_t size, std::size_t at, std::size_t escaped_size);

}  // namespace sarvel
