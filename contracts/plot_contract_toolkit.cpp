/*
 * Builds the JSON paths that locate contract failures, from a record down to an operation and
 * suffix, as in $.records[2].operations[5].context.
 */
#include "contracts/plot_contract_toolkit.h"

namespace sarvel::plot_contract {

std::string record_path(std::size_t record) { return "$.records[" + std::to_string(record) + "]"; }

std::string OperationPath::text(std::string_view suffix) const {
  std::string out = record_path(record);
  out.append(".operations[").append(std::to_string(operation)).append("]").append(suffix);
  return out;
}

}  // namespace sarvel::plot_contract
