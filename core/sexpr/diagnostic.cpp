// Error record of the S-expression layer and its one-line rendering.
#include "core/sexpr/diagnostic.h"

#include <cstdio>

#include "contracts/text/unicode.h"
#include "core/sexpr/char_classes.h"

namespace sarvel::sexpr {
namespace {

// One character of valid UTF-8 at text[i]; a stray byte is taken as itself
// so that rendering never fails.
char32_t next_char(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // A byte that starts no valid sequence must not reach decode_valid_utf8. It comes back as its
  // own value, 0xFF as U+00FF, and i still moves by one, so the loop in quote_near_text advances
  // on every pass.
  if (lead >= 0x80 && utf8_sequence_length(text, i) == 0) {
    ++i;
    return lead;
  }
  std::size_t length = 0;
  const char32_t value = decode_valid_utf8(text, i, length);
  i += length;
  return value;
}

}  // namespace

std::string quote_near_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = next_char(text, i);
    // Each continue goes on with the while loop, so only characters that reach default get to the
    // checks below.
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (is_escaped_in_literal(c)) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
      out += buffer;
    } else {
      // Copies the source bytes from start to i, so nothing is encoded again.
      out.append(text.substr(start, i - start));
    }
  }
  out.push_back('"');
  return out;
}

std::string format_source_diagnostic(const SourceDiagnostic& diagnostic) {
  std::string out = diagnostic.message;
  if (diagnostic.position) {
    const SourcePosition& p = *diagnostic.position;
    out += " at line ";
    out += std::to_string(p.line);
    out += ", column ";
    out += std::to_string(p.column);
    out += " (byte ";
    out += std::to_string(p.offset);
    out += ")";
  }
  if (diagnostic.near) {
    out += " near ";
    out += quote_near_text(*diagnostic.near);
  }
  return out;
}

}  // namespace sarvel::sexpr
