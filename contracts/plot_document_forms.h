// The two failure forms of every plot-document reader: the contract form
// (one fixed error, the reader's message dropped) and the render form (the
// family's prefix and the reader's message, without a position).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "contracts/contract_error.h"
#include "contracts/json/messages.h"
#include "contracts/svg_error.h"

namespace sarvel {

inline ContractError invalid_embedded_document() {
  return ContractError{"invalid_document", "$.document.value",
                       "embedded plot document does not match its frozen contract"};
}

template <class T>
std::expected<T, ContractError> contract_form(std::expected<T, json::ReadError> read) {
  if (!read) return std::unexpected(invalid_embedded_document());
  return std::move(*read);
}

// `family` is the word in "invalid <family> plot document: ".
template <class T>
std::expected<T, SvgError> render_form(std::expected<T, json::ReadError> read, std::string_view family) {
  if (!read) {
    return std::unexpected(SvgError{SvgErrorKind::InvalidDocument,
                                    "invalid " + std::string(family) + " plot document: " + read.error().message});
  }
  return std::move(*read);
}

}  // namespace sarvel
