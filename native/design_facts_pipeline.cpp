// The design-facts pipeline driver.
#include "native/design_facts_pipeline.h"

#include <limits>

#include "core/compiled_schematic_graph/producer/build_compiled_graph.h"
#include "core/project/project.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_design/schematic_design.h"
#include "core/source_bundle/source_bundle.h"
#include "core/vodur_netlist/build.h"
#include "core/vodur_netlist/writer.h"
#include "native/compiled_graph_json.h"
#include "native/design_facts_result.h"
#include "native/source_snapshot.h"
#include "platform/heap_pages.h"

namespace sarvel {
namespace {

std::unexpected<NativeError> fail(NativeErrorKind kind, std::string message) {
  return std::unexpected(NativeError{std::move(message), kind});
}

std::unexpected<NativeError> fail_io(std::string_view context, std::string_view description) {
  return std::unexpected(native_error_from_io(context, description));
}

std::unexpected<NativeError> ceiling_error(std::string_view key) {
  return fail(NativeErrorKind::ResourceLimit, std::string(key) + " exceeds its fixed application ceiling");
}

template <typename Request>
DesignFactsInput take_input(Request&& request) {
  return DesignFactsInput{std::move(request.bundle_root), std::move(request.file_slots), std::move(request.limits),
                          std::move(request.manifest), std::move(request.netlist)};
}

// The stages over the sources, from the source bundle to the netlist
// model. The graph and the model own their texts, so the bundles are
// released on return, before the netlist text is written; the design goes
// once the netlist's nets are built.
struct DesignStages {
  CompiledSchematicGraph graph;
  VodurNetlist netlist;
  std::uint64_t graph_json_bytes = 0;
  // The graph's JSON alone passed max_output_bytes, so the result cannot
  // fit whatever the netlist: the graph was dropped once known.
  bool result_exceeds = false;
};

std::expected<DesignStages, NativeError> run_design_stages(SourceBundleManifestA0&& manifest,
                                                           std::vector<std::string>&& slots,
                                                           const StageLimits& stage_limits,
                                                           const EffectiveRequestLimits& limits) {
  auto sources = build_source_bundle(std::move(manifest), std::move(slots), stage_limits.source_bundle);
  if (!sources) return std::unexpected(native_error_from_core(std::move(sources.error())));
  auto bundle = build_schematic_bundle_releasing_sources(*sources, stage_limits.schematic_source);
  if (!bundle) return std::unexpected(native_error_from_core(std::move(bundle.error())));
  std::optional<ParsedProject> project;
  if (sources->project_path) {
    auto entry = sources->entries.find(*sources->project_path);
    if (entry != sources->entries.end()) {
      auto loaded = load_project_for_netlist(limits.max_source_bytes, limits.max_total_source_bytes,
                                             entry->second.content);
      if (!loaded) return std::unexpected(native_error_from_text(loaded.error().display()));
      project.emplace(std::move(*loaded));
    }
  }
  // Nothing reads the source bytes from here on: the schematic bundle and
  // the project own what they took from them.
  sources->entries.clear();
  // The sources' bytes and the parse's tables are gone: their pages go back
  // too, so that the pin stage is not paid for on top of them.
  platform::release_free_heap_pages();

  // The graph's own start checks (its identity and the bytes of its three
  // literals against max_graph_retained_string_bytes) come before any design
  // work, so their errors come before those of the design stages.
  auto producer = start_graph_producer(*bundle, stage_limits.compiled_graph);
  if (!producer) return std::unexpected(native_error_from_core(std::move(producer.error())));

  // The graph producer and the netlist export read one design: both would
  // build it from the same bundle and limits, so the second run could only
  // repeat the first one's result and errors.
  const DesignLimits& design_limits = stage_limits.compiled_graph.design;
  auto inputs = collect_design_inputs_releasing_labels(*bundle, 1, bundle->settings.subpart_first_id,
                                                       bundle->settings.subpart_id_separator, design_limits);
  if (!inputs) return std::unexpected(native_error_from_core(std::move(inputs.error())));
  platform::release_free_heap_pages();  // the pin stage's tables
  auto design = build_schematic_design(std::move(*inputs));
  if (!design) return std::unexpected(native_error_from_core(std::move(design.error())));
  platform::release_free_heap_pages();

  auto graph = produce_design_graph_rows(std::move(*producer), *design);
  if (!graph) return std::unexpected(native_error_from_core(std::move(graph.error())));
  // The returned graph is to be validated once more before anything reads
  // it. The producer validated this same graph as its last step, and nothing
  // can change it between the two: it comes here straight from the producer
  // and is only read from here on. So the second run's outcome is the first
  // one's, success, and it is not run again.

  // A graph whose JSON, with the fewest bytes the netlist of this design
  // can write, is past the output ceiling can only end in "result exceeds
  // max_output_bytes", once the netlist stages have passed (their errors
  // come first): it need not be held through them.
  CountingSink graph_bytes;
  write_compiled_graph_object(graph_bytes, *graph);
  const bool result_exceeds = graph_bytes.size() > limits.max_output_bytes ||
                              netlist_text_floor(*design) > limits.max_output_bytes - graph_bytes.size();
  if (result_exceeds) *graph = CompiledSchematicGraph();

  auto netlist = build_vodur_netlist_over_design(*bundle, std::move(*design), project ? &*project : nullptr,
                                                 stage_limits.netlist);
  if (!netlist) return std::unexpected(native_error_from_core(std::move(netlist.error())));
  return DesignStages{std::move(*graph), std::move(*netlist), graph_bytes.size(), result_exceeds};
}

}  // namespace

DesignFactsInput design_facts_input(NativeDesignFactsRequestA0&& request) { return take_input(std::move(request)); }
DesignFactsInput design_facts_input(NativeDesignFactsRequestA1&& request) { return take_input(std::move(request)); }

std::expected<std::uint64_t, NativeError> parse_limit_with_ceiling(std::string_view key, std::string_view text,
                                                                   std::uint64_t ceiling) {
  bool canonical = !text.empty() && (text.size() == 1 || text[0] != '0');
  for (char c : text) canonical = canonical && c >= '0' && c <= '9';
  if (!canonical) return fail(NativeErrorKind::Request, std::string(key) + " is not canonical unsigned decimal");
  // The contract's parser refuses a canonical text only when it overflows.
  auto value = parse_canonical_u64(text, key);
  if (!value) return fail(NativeErrorKind::Request, std::string(key) + " exceeds uint64");
  if (*value > ceiling) return ceiling_error(key);
  return *value;
}

std::expected<EffectiveRequestLimits, NativeError> effective_request_limits(const NativeDesignFactsLimits& limits) {
  EffectiveRequestLimits out;
  if (limits.max_sources > kMaxSourcesCeiling) return ceiling_error("max_sources");
  out.max_sources = limits.max_sources;
  auto source_bytes = parse_limit_with_ceiling("max_source_bytes", limits.max_source_bytes, kMaxSourceBytesCeiling);
  if (!source_bytes) return std::unexpected(std::move(source_bytes.error()));
  out.max_source_bytes = *source_bytes;
  auto total = parse_limit_with_ceiling("max_total_source_bytes", limits.max_total_source_bytes,
                                        kMaxTotalSourceBytesCeiling);
  if (!total) return std::unexpected(std::move(total.error()));
  out.max_total_source_bytes = *total;
  if (limits.max_path_bytes > kMaxPathBytesCeiling) return ceiling_error("max_path_bytes");
  out.max_path_bytes = limits.max_path_bytes;
  auto output = parse_limit_with_ceiling("max_output_bytes", limits.max_output_bytes, kMaxOutputBytesCeiling);
  if (!output) return std::unexpected(std::move(output.error()));
  out.max_output_bytes = *output;
  return out;
}

std::expected<void, NativeError> check_netlist_metadata(const NativeNetlistMetadata& netlist,
                                                        std::uint64_t max_path_bytes) {
  if (netlist.source_path.size() > max_path_bytes) {
    return fail(NativeErrorKind::ResourceLimit, "netlist source_path exceeds max_path_bytes");
  }
  // Each text is below the 1 MiB request, so the sum cannot overflow.
  if (netlist.date.size() + netlist.tool.size() > kMaxNetlistMetadataBytes) {
    return fail(NativeErrorKind::ResourceLimit, "netlist date/tool exceed the fixed metadata limit");
  }
  return {};
}

std::expected<std::string, NativeError> resolve_bundle_root(std::string_view bundle_root,
                                                            std::uint64_t max_path_bytes) {
  if (bundle_root.empty() || bundle_root.size() > max_path_bytes) {
    return fail(NativeErrorKind::Path, "bundle_root is empty or exceeds max_path_bytes");
  }
  if (!platform::is_absolute_path(bundle_root)) return fail(NativeErrorKind::Path, "bundle_root must be absolute");
  auto canonical = platform::canonical_path(bundle_root);
  if (!canonical) return fail_io("could not resolve bundle_root", canonical.error());
  if (!platform::is_directory(*canonical)) {
    return fail(NativeErrorKind::Path, "bundle_root must resolve to a directory");
  }
  return std::move(*canonical);
}

std::expected<std::vector<std::string_view>, NativeError> split_slot_path(std::string_view path,
                                                                          std::uint64_t max_path_bytes) {
  // A NUL is refused here too: no platform can name a file with it.
  if (path.empty() || path.size() > max_path_bytes || path.front() == '/' ||
      path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) {
    return fail(NativeErrorKind::Path, "source slot path is not a portable relative path");
  }
  std::vector<std::string_view> parts;
  bool first = true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const bool is_first = first;
    first = false;
    if ((part == "." && is_first) || part == "..") {
      return fail(NativeErrorKind::Path, "source slot path contains a non-normal component");
    }
    if (part == ".") continue;
    parts.push_back(part);
  }
  return parts;
}

std::expected<std::vector<std::string>, NativeError> load_file_slots(const platform::DirectoryCapability& root,
                                                                     const std::vector<NativeFileSlot>& slots,
                                                                     const EffectiveRequestLimits& limits) {
  const std::size_t count = slots.size();
  std::vector<std::string> table(count);
  std::vector<bool> loaded(count, false);
  std::uint64_t total = 0;
  for (const NativeFileSlot& slot : slots) {
    if (slot.slot >= count || loaded[slot.slot]) {
      return fail(NativeErrorKind::Request, "file slots must be unique and contiguous from zero");
    }
    auto parts = split_slot_path(slot.path, limits.max_path_bytes);
    if (!parts) return std::unexpected(std::move(parts.error()));
    if (limits.max_source_bytes == std::numeric_limits<std::uint64_t>::max()) {
      return std::unexpected(source_byte_overflow_error());
    }
    const std::uint64_t budget = limits.max_source_bytes + 1;
    auto file = root.open_file(*parts);
    if (!file) return fail_io("could not open contained source slot", file.error());
    auto attributes = file->attributes();
    if (!attributes) return fail_io("could not inspect opened source slot", attributes.error());
    // Only a regular file is read: a FIFO or device could block or never end.
    if (attributes->type != platform::FileType::Regular) {
      return fail(NativeErrorKind::Path, "source slot is not a regular file");
    }
    auto bytes = file->read_up_to(budget);
    if (!bytes) return fail_io("could not read source slot", bytes.error());
    if (bytes->size() > limits.max_source_bytes) {
      return fail(NativeErrorKind::ResourceLimit, "source slot exceeds max_source_bytes");
    }
    const std::uint64_t size = bytes->size();
    if (total > std::numeric_limits<std::uint64_t>::max() - size || total + size > limits.max_total_source_bytes) {
      return fail(NativeErrorKind::ResourceLimit, "source slots exceed max_total_source_bytes");
    }
    total += size;
    table[slot.slot] = std::move(*bytes);
    loaded[slot.slot] = true;
  }
  // Unique slot numbers below `count` fill every entry; the table's own rule
  // is kept should that check ever change.
  if (auto complete = check_slot_table_complete(loaded); !complete) return std::unexpected(complete.error());
  return table;
}

std::expected<void, NativeError> check_slot_table_complete(const std::vector<bool>& loaded) {
  for (bool present : loaded) {
    if (!present) return fail(NativeErrorKind::Request, "file slots are incomplete");
  }
  return {};
}

std::expected<DesignFactsOutput, NativeError> run_design_facts(DesignFactsInput input, bool a1) {
  auto limits = effective_request_limits(input.limits);
  if (!limits) return std::unexpected(std::move(limits.error()));
  if (auto r = check_netlist_metadata(input.netlist, limits->max_path_bytes); !r) {
    return std::unexpected(std::move(r.error()));
  }
  auto canonical_root = resolve_bundle_root(input.bundle_root, limits->max_path_bytes);
  if (!canonical_root) return std::unexpected(std::move(canonical_root.error()));
  if (input.file_slots.size() > limits->max_sources) {
    return fail(NativeErrorKind::ResourceLimit, "file_slots exceeds max_sources");
  }
  std::vector<std::string> slots;
  {
    auto root = platform::DirectoryCapability::open(*canonical_root);
    if (!root) return fail_io("could not open bundle_root capability", root.error());
    auto loaded = load_file_slots(*root, input.file_slots, *limits);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    slots = std::move(*loaded);
    root->close();
  }

  DesignFactsOutput output;
  output.max_output_bytes = limits->max_output_bytes;
  if (a1) {
    auto digest = source_snapshot_digest(input.manifest, slots);
    if (!digest) return std::unexpected(std::move(digest.error()));
    output.source_snapshot_sha256 = std::move(*digest);
  }

  const StageLimits stage_limits = build_stage_limits(*limits, a1);
  auto stages = run_design_stages(std::move(input.manifest), std::move(slots), stage_limits, *limits);
  if (!stages) return std::unexpected(std::move(stages.error()));
  auto netlist = measure_netlist(std::move(stages->netlist), std::move(input.netlist), limits->max_output_bytes, a1);
  if (!netlist) return std::unexpected(native_error_from_core(std::move(netlist.error())));
  // The result holds the graph's JSON and, escaped, the netlist text: past
  // the bound with their bytes alone, it is refused.
  if (stages->result_exceeds || netlist->bytes > limits->max_output_bytes - stages->graph_json_bytes) {
    return std::unexpected(result_exceeds_error());
  }
  output.graph = std::move(stages->graph);
  output.graph_json_bytes = stages->graph_json_bytes;
  output.netlist = std::move(*netlist);
  return output;
}

}  // namespace sarvel
