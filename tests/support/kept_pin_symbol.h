// Pin symbols that stay put for the whole test program: a record made by
// hand points to one of these, as the design's records point into their
// pools.
#pragma once

#include <deque>

#include "core/schematic_connectivity/pin_naming/pin_naming.h"

namespace sarvel::testing {

// `record` pointing to a copy of its symbol as `change` leaves it.
template <class Change>
void change_symbol(PinRecord& record, Change change) {
  static std::deque<PinSymbol> symbols;
  PinSymbol symbol = *record.symbol;
  change(symbol);
  record.symbol = &symbols.emplace_back(symbol);
}

}  // namespace sarvel::testing
