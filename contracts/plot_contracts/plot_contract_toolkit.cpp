// The path texts and the count, index and total checks every family makes alike; a path is
// built only once its check fails.
#include "contracts/plot_contracts/plot_contract_toolkit.h"

namespace sarvel::plot_contract {

// The record number is the zero-based array position, so the first record gives "$.records[0]".
std::string record_path(std::size_t record) { return "$.records[" + std::to_string(record) + "]"; }

// For record 0 and operation 2, the suffix ".index" gives "$.records[0].operations[2].index"; an
// empty suffix names the operation itself.
std::string OperationPath::text(std::string_view suffix) const {
  std::string out = record_path(record);
  out.append(".operations[").append(std::to_string(operation)).append("]").append(suffix);
  return out;
}

std::expected<void, ContractError> check_operation_count(std::size_t record, std::uint64_t declared,
                                                         std::size_t operations) {
  if (declared == operations) return {};
  return breach("operation_count_mismatch", record_path(record) + ".operation_count",
                "operation_count must equal the operation array length");
}

std::expected<void, ContractError> check_index_range(const OperationPath& at, std::uint64_t position) {
  // The limit is exclusive: position 4294967295 passes and 4294967296 fails, under the same code
  // as a wrong index.
  if (position < kIndexLimit) return {};
  return breach(kIndexMismatch, at.text(".index"), "operation index exceeds the contract range");
}

std::expected<void, ContractError> check_total_operations(std::uint64_t declared, std::uint64_t total) {
  // The caller's sum stops at UINT64_MAX instead of wrapping, so an overflowing sum cannot match a
  // small declared total.
  if (declared == total) return {};
  return breach("operation_count_mismatch", "$.total_operations", "total_operations must equal all record operation counts");
}

}  // namespace sarvel::plot_contract
