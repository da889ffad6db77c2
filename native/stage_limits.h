// Builds every stage's limit record from the request's effective limits.
#pragma once

#include <cstdint>

#include "core/stage_limits.h"

namespace sarvel {

// The five request limits after the pipeline's fixed ceilings.
struct EffectiveRequestLimits {
  std::uint64_t max_sources = 0;
  std::uint64_t max_source_bytes = 0;
  std::uint64_t max_total_source_bytes = 0;
  std::uint64_t max_path_bytes = 0;
  std::uint64_t max_output_bytes = 0;
};

struct StageLimits {
  SourceBundleLimits source_bundle;
  SchematicSourceLimits schematic_source;
  CompiledGraphLimits compiled_graph;
  VodurNetlistLimits netlist;
};

// The one place where the records get their values. `a1` raises the
// netlist's wildcard match budget.
StageLimits build_stage_limits(const EffectiveRequestLimits& limits, bool a1);

DesignLimits build_design_limits(const EffectiveRequestLimits& limits);

}  // namespace sarvel
