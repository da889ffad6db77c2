// Reading one string member back out of an engine result, for tests that
// check a result's texts without a JSON library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sarvel::testing {

// The decoded value of the first string member named `key`; the writer
// escapes only quotation marks, backslashes and control characters.
inline std::string string_member(const std::string& json, std::string_view key) {
  const std::string open = "\"" + std::string(key) + "\":\"";
  std::size_t at = json.find(open);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return "";
  std::string out;
  for (at += open.size(); at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      out.push_back(json[at]);
      continue;
    }
    const char e = json[++at];
    if (e == 'n') out.push_back('\n');
    else if (e == 't') out.push_back('\t');
    else if (e == 'r') out.push_back('\r');
    else if (e == 'u') {
      out.push_back(static_cast<char>(std::stoi(json.substr(at + 1, 4), nullptr, 16)));
      at += 4;
    } else {
      out.push_back(e);
    }
  }
  return out;
}

}  // namespace sarvel::testing
