// The display texts of the contract, JSON and request-reader errors.
#include "contracts/contract_error.h"

namespace sarvel {

std::string ContractError::display() const {
  std::string out;
  // The six extra bytes are the four of " at " and the two of ": ", so the appends fit in one
  // allocation.
  out.reserve(code.size() + path.size() + message.size() + 6);
  out.append(code).append(" at ").append(path).append(": ").append(message);
  return out;
}

std::string JsonError::display() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string NativeTransportError::display() const {
  // get_if gives null unless a JsonError is held, which leaves ContractError as the alternative
  // std::get takes below.
  if (const auto* json = std::get_if<JsonError>(&error)) {
    return "native transport JSON: " + json->display();
  }
  return "native transport contract: " + std::get<ContractError>(error).display();
}

}  // namespace sarvel
