// Record of a schematic's title block.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/sexpr/projection.h"

namespace sarvel {

struct SchematicTitleBlock {
  std::string title;    // empty when absent
  std::string date;
  std::string rev;
  std::string company;
  std::map<std::int64_t, std::string> comments;  // by comment number
  sexpr::SourceSpan span;                        // of the title_block form
};

}  // namespace sarvel
