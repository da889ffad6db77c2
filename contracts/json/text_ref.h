// A text of a parsed document in eight bytes, for lists that may hold
// millions of texts: where it starts and its length, in the document's
// text or, past the text's end, in its store of decoded escapes. A request
// is at most 256 MiB and its decoded strings are no longer than it, so
// both fit 32 bits; a std::string_view would take sixteen bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "contracts/json/value.h"

namespace sarvel::json {

struct TextRef {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

// Where the refs of one document point: its text, then its store of
// decoded escapes, which begins at `split`. A block of characters of its
// own stands as `text` alone, with `split` its length.
struct TextBase {
  const char* text = nullptr;
  const char* store = nullptr;
  std::size_t split = 0;

  // The base of the document that `v` belongs to.
  static TextBase of(Value v);

  std::string_view operator[](TextRef r) const {
    return {r.at < split ? text + r.at : store + (r.at - split), r.size};
  }
  // The ref of `view`, a text of this base: in its text, else in its store.
  TextRef ref(std::string_view view) const;
};

}  // namespace sarvel::json
