// The error record of every frozen-contract check, and the failure of a
// request reader.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace sarvel {

// code and message are fixed engine texts; only the JSON path is composed.
struct ContractError {
  std::string_view code;
  std::string path;
  std::string_view message;

  // "code at path: message"
  std::string display() const;
};

// An error of the JSON reader with the position where reading stopped.
// The position counts lines and columns from 1.
struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  // "message at line L column C"
  std::string display() const;
};

// What a request reader returns when it fails.
struct NativeTransportError {
  std::variant<JsonError, ContractError> error;

  // "native transport JSON: ..." or "native transport contract: ..."
  std::string display() const;
};

}  // namespace sarvel
