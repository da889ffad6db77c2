/*
 * Turns a resolved design, its schematic bundle and the project's settings into the netlist model.
 * The entry points differ in where the design comes from and whether it may be released early, and
 * all of them end in build_from_design. There the nets are built first, then components, libparts,
 * netclasses and sheets, with one budget of retained bytes running through all five. That order
 * decides which error a caller sees when several limits are passed. Net and pin texts are copied
 * into the model's own arena, which is what lets the design go before the later stages.
 */
#include "core/vodur_netlist/build.h"

#include <algorithm>  // min
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "contracts/keyed_hash.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_design/schematic_design.h"
#include "core/text_ids.h"
#include "core/vodur_netlist/glob.h"
#include "core/vodur_netlist/libparts.h"
#include "core/vodur_netlist/merge.h"
#include "core/vodur_netlist/variables.h"

namespace sarvel {
namespace {

// The model's copy of each text a net or node keeps: once per view for a
// long one, as it comes for a short one.
class KeptTexts {
 public:
  // Holds the arena by reference, so it must not outlive the model that owns the arena.
  explicit KeptTexts(TextArena& texts) : texts_(texts) {}
  std::string_view keep(std::string_view text) {
    if (text.size() <= kNetlistSharedTextBytes) return texts_.add(text);
    // try_emplace leaves an existing entry alone, so the arena receives a long text only when its
    // key is new; later calls get the first copy back.
    auto [kept, added] = kept_.try_emplace(ViewKey(text));
    if (added) kept->second = texts_.add(text);
    return kept->second;
  }

 private:
  TextArena& texts_;
  std::unordered_map<ViewKey, std::string_view, ViewKeyHash> kept_;
};

// Makes the sheet entry of one occurrence. A schematic placed twice gives two sheets with the same
// title block but their own number and paths. An occurrence whose schematic is not found is an
// error, not a skipped sheet.
std::expected<NetlistSheet, CoreError> make_netlist_sheet(const SchematicBundle& bundle,
                                                          const HierarchyOccurrence& occurrence,
                                                          std::uint64_t number, NetlistBudget& retained) {
  const SchematicSource* source = find_schematic_by_path(bundle, occurrence_definition_path(bundle, occurrence));
  if (!source) return std::unexpected(netlist_schematic_error(kOccurrenceDefinitionMissing));
  NetlistSheet sheet;
  sheet.number = number;
  sheet.name = occurrence_name_path(bundle, occurrence);
  // An empty path is shown as "/". The same is done for the uuid path, and both happen before the
  // budget check, so such a path is charged as one byte.
  if (sheet.name.empty()) sheet.name = "/";
  sheet.tstamps = occurrence_uuid_path(bundle, occurrence);
  if (sheet.tstamps.empty()) sheet.tstamps = "/";
  if (source->title_block) {
    sheet.title = source->title_block->title;
    sheet.company = source->title_block->company;
    sheet.rev = source->title_block->rev;
    sheet.date = source->title_block->date;
  }
  SARVEL_TRY(check_netlist_string_budget(retained, {sheet.name.size(), sheet.tstamps.size(), sheet.title.size(),
                                                    sheet.company.size(), sheet.rev.size(), sheet.date.size()}));
  return sheet;
}

}  // namespace

// The results are string literals, so a view of one stays valid for as long as it is kept. A kind
// outside the list gives an empty text, not an error.
std::string_view net_kind_text(std::uint8_t driver_kind) {
  switch (driver_kind) {
    case kDriverSymbolPin: return "pin";
    case kDriverLocalPowerPin: return "local_power_pin";
    case kDriverGlobalPowerPin: return "global_power_pin";
    case kDriverLocalLabel: return "local_label";
    case kDriverGlobalLabel: return "global_label";
    case kDriverHierarchicalLabel: return "hier_label";
    case kDriverSheetPin: return "sheet_pin";
    default: return "";
  }
}

// The tighter limit wins: a design limit of 1000 nets and a netlist limit of 500 give 500, while a
// netlist limit of 5000 leaves 1000. The other design limits pass through unchanged.
DesignLimits netlist_design_limits(const VodurNetlistLimits& limits) {
  DesignLimits design = limits.design;
  design.max_design_nets = std::min(design.max_design_nets, limits.max_netlist_nets);
  design.max_design_terminals = std::min(design.max_design_terminals, limits.max_netlist_terminals);
  return design;
}

namespace {

// After the design's counts are known to fit: the project's sections, then
// the model. With `spent` (the design itself, which the caller gives up),
// the design is released once the nets are built.
std::expected<VodurNetlist, CoreError> build_over_checked_design(const SchematicBundle& bundle,
                                                                 const SchematicDesign& design,
                                                                 const ParsedProject* project,
                                                                 const VodurNetlistLimits& limits,
                                                                 SchematicDesign* spent);

std::expected<VodurNetlist, CoreError> build_from_design(const SchematicBundle& bundle, const SchematicDesign& design,
                                                         const NetSettings* net_settings,
                                                         const std::vector<ProjectTextEntry>& text_variables,
                                                         const VodurNetlistLimits& limits, SchematicDesign* spent);

}  // namespace

std::expected<VodurNetlist, CoreError> build_vodur_netlist(const SchematicBundle& bundle,
                                                           const ParsedProject* project,
                                                           const VodurNetlistLimits& limits) {
  // The lowered limits go into the design build itself, which is why this path does not call
  // check_netlist_design_counts.
  auto design = build_design_for_netlist(bundle, 1, bundle.settings.subpart_first_id,
                                         bundle.settings.subpart_id_separator, netlist_design_limits(limits));
  if (!design) return std::unexpected(std::move(design.error()));
  return build_over_checked_design(bundle, *design, project, limits, nullptr);
}

// Nets are checked before terminals, so a design over both limits reports its nets. Errors name
// the root source path as their source.
std::expected<void, CoreError> check_netlist_design_counts(const SchematicDesign& design,
                                                           const VodurNetlistLimits& limits) {
  const DesignLimits lowered = netlist_design_limits(limits);
  const auto fail = [&](std::string_view message) {
    return std::unexpected(
        make_core_error(CoreErrorKind::ResourceLimit, root_source_path(design.occurrence_records), message));
  };
  if (design.nets.size() > lowered.max_design_nets) return fail("design net count exceeds its limit");
  // A terminal is one (reference, number) pair of a net, power references
  // left out: views compared, not a copy of the reference per pin.
  std::uint64_t terminals = 0;
  // One collector serves all nets, and its count is taken at the end of each. A net with R1 pin 1
  // twice and R2 pin 3 once adds 2 terminals; the same pair in another net counts again there.
  DistinctPairs pairs;
  for (const DesignNet& net : design.nets) {
    for (const NetPinEndpoint& endpoint : design.pin_endpoints(net)) {
      const PinRecord pin = design.own_pin(endpoint);
      // A pin with an empty reference is left out as well, since it has no pair to count.
      if (pin.reference().empty() || pin.reference().starts_with('#')) continue;
      pairs.add(pin.reference(), pin.number);
    }
    terminals += pairs.take_count();
  }
  if (terminals > lowered.max_design_terminals) return fail("design terminal count exceeds its limit");
  return {};
}

std::expected<VodurNetlist, CoreError> build_vodur_netlist_over_design(const SchematicBundle& bundle,
                                                                       const SchematicDesign& design,
                                                                       const ParsedProject* project,
                                                                       const VodurNetlistLimits& limits) {
  SARVEL_TRY(check_netlist_design_counts(design, limits));
  return build_over_checked_design(bundle, design, project, limits, nullptr);
}

std::expected<VodurNetlist, CoreError> build_vodur_netlist_over_design(const SchematicBundle& bundle,
                                                                       SchematicDesign&& design,
                                                                       const ParsedProject* project,
                                                                       const VodurNetlistLimits& limits) {
  SARVEL_TRY(check_netlist_design_counts(design, limits));
  // The same object goes in twice: it is read through the const reference and emptied through the
  // pointer once the nets are built. If the count check above fails, the caller's design is still
  // whole.
  return build_over_checked_design(bundle, design, project, limits, &design);
}

// For nets named GND and VCC this gives 2 * (14 + 3) = 34 bytes. A design without nets gives 0.
std::uint64_t netlist_text_floor(const SchematicDesign& design) {
  // The model keeps one net for each of the design's, and the writer gives
  // each `(net` and `(name "<name>")` and a closing `)`, breaks aside.
  constexpr std::uint64_t kNetFormBytes = 4 + 7 + 2 + 1;
  std::uint64_t bytes = 0;
  for (const DesignNet& net : design.nets) bytes += kNetFormBytes + net.name.size();
  return bytes;
}

std::expected<VodurNetlist, CoreError> build_vodur_netlist_from_design(
    const SchematicBundle& bundle, const SchematicDesign& design, const NetSettings* net_settings,
    const std::vector<ProjectTextEntry>& text_variables, const VodurNetlistLimits& limits) {
  return build_from_design(bundle, design, net_settings, text_variables, limits, nullptr);
}

namespace {

std::expected<VodurNetlist, CoreError> build_over_checked_design(const SchematicBundle& bundle,
                                                                 const SchematicDesign& design,
                                                                 const ParsedProject* project,
                                                                 const VodurNetlistLimits& limits,
                                                                 SchematicDesign* spent) {
  std::optional<NetSettings> settings;
  std::vector<ProjectTextEntry> variables;
  // Without a project the settings stay unset and go on as a null pointer, which leaves the nets
  // without a class and the netclass list empty. Net settings are read first, so their error wins
  // when both sections are bad.
  if (project) {
    auto read = read_project_net_settings(*project);
    if (!read) return std::unexpected(project_section_error(read.error()));
    settings = std::move(*read);
    auto text_variables = read_project_text_variables(*project);
    if (!text_variables) return std::unexpected(project_section_error(text_variables.error()));
    variables = std::move(*text_variables);
  }
  // The pointer is into the local optional, which lives until the call returns; the model must not
  // keep views of it.
  return build_from_design(bundle, design, settings ? &*settings : nullptr, variables, limits, spent);
}

std::expected<VodurNetlist, CoreError> build_from_design(const SchematicBundle& bundle, const SchematicDesign& design,
                                                         const NetSettings* net_settings,
                                                         const std::vector<ProjectTextEntry>& text_variables,
                                                         const VodurNetlistLimits& limits, SchematicDesign* spent) {
  NetlistBudget retained{0, limits.max_netlist_retained_string_bytes};
  // Shared by the folding of variable names below and by the component merge, so a long list of
  // variables leaves the merge less work to spend.
  NetlistBudget work{0, limits.max_variable_expansion_work};

  VariableMap project_variables;
  project_variables.reserve(text_variables.size());
  for (const ProjectTextEntry& v : text_variables) {
    auto folded = fold_case(v.name, work);
    if (!folded) return std::unexpected(std::move(folded.error()));
    // Names that fold to the same text share one entry and the later value wins: if Rev = 1 and
    // REV = 2 fold alike, the 2 stays.
    project_variables.insert_or_assign(std::move(*folded), v.value);
  }

  // Checked before the reserve below, so an oversized count allocates nothing. It also covers
  // build_vodur_netlist_from_design, which makes no check of its own.
  if (design.nets.size() > limits.max_netlist_nets) return std::unexpected(netlist_limit_error(kNetCount));
  std::optional<NetclassInputs> netclass_inputs;
  if (net_settings) netclass_inputs.emplace(prepare_netclass_inputs(*net_settings, limits.max_wildcard_match_work));

  VodurNetlist model;
  model.nets.reserve(design.nets.size());
  // Endpoints of one occurrence view one path text, of one symbol one
  // reference, and nets of one class one class name: each is kept once.
  std::optional<KeptTexts> kept(std::in_place, model.texts);
  std::uint64_t terminals = 0;
  for (const DesignNet& net : design.nets) {
    const std::span<const NetPinEndpoint> pins = design.pin_endpoints(net);
    // Each endpoint counts here, repeated pairs and '#' references included, so this total can be
    // higher than the one check_netlist_design_counts finds for the same design.
    const std::uint64_t endpoints = pins.size();
    // Tested before the addition because an unsigned sum wraps: the maximum plus 1 is 0, which
    // would pass the limit check below.
    if (endpoints > std::numeric_limits<std::uint64_t>::max() - terminals) {
      return std::unexpected(netlist_limit_error(kTerminalCountOverflow));
    }
    terminals += endpoints;
    if (terminals > limits.max_netlist_terminals) return std::unexpected(netlist_limit_error(kTerminalCount));
    SARVEL_TRY(check_netlist_string_budget(retained, {net.name.size()}));
    NetlistNet out;
    out.code = net.code;
    out.nodes.reserve(pins.size());
    for (const NetPinEndpoint& endpoint : pins) {
      const NetPinTexts p = design.pin_texts(endpoint);
      // A pin is charged for all seven texts at full length, before any is copied, even where
      // KeptTexts then reuses an earlier copy. The budget therefore bounds the texts as the nodes
      // show them, not the bytes in the arena.
      SARVEL_TRY(check_netlist_string_budget(
          retained, {p.reference.size(), p.number.size(), p.pin_name.size(), p.electrical_type.size(),
                     p.occurrence_path.size(), p.pin_uuid.size(), p.element_id.size()}));
      // The fields are given by position, so this order has to follow the node's members; swapping
      // two texts would still compile.
      out.nodes.push_back({kept->keep(p.reference), kept->keep(p.number), kept->keep(p.pin_name),
                           kept->keep(p.electrical_type), kept->keep(p.occurrence_path), kept->keep(p.pin_uuid),
                           kept->keep(p.element_id)});
    }
    std::string_view netclass;
    if (netclass_inputs) {
      auto resolved = resolve_net_netclass(net.name, *netclass_inputs);
      if (!resolved) return std::unexpected(std::move(resolved.error()));
      netclass = *resolved;
    }
    out.kind = net_kind_text(net.driver_kind);
    SARVEL_TRY(check_netlist_string_budget(retained, {netclass.size(), out.kind.size()}));
    // Copied into the arena because the inputs the name was resolved from are reset after the
    // loop.
    out.netclass = kept->keep(netclass);
    out.name = model.texts.add(net.name);
    model.nets.push_back(std::move(out));
  }
  // The nets keep copies of what they read; nothing after them reads the
  // design, and its memory is reused by the components.
  kept.reset();
  netclass_inputs.reset();
  // When the caller gave the design up, `design` refers to this same, now empty object. A stage
  // added below must not read it, and one that needs the design belongs above this line.
  if (spent != nullptr) *spent = SchematicDesign{};

  // `retained` already carries the charges of the nets, so components have what is left of it.
  auto components = merge_component_units(bundle, project_variables, limits, retained, work, model.texts);
  if (!components) return std::unexpected(std::move(components.error()));
  model.components = std::move(*components);
  auto libparts =
      build_libparts(bundle, limits.max_netlist_libparts, limits.max_netlist_libpart_pins, retained, model.texts);
  if (!libparts) return std::unexpected(std::move(libparts.error()));
  model.libparts = std::move(*libparts);
  auto netclasses = build_netlist_netclasses(net_settings, retained);
  if (!netclasses) return std::unexpected(std::move(netclasses.error()));
  model.netclasses = std::move(*netclasses);
  auto sheets = build_netlist_sheets(bundle, limits.max_netlist_sheets, retained);
  if (!sheets) return std::unexpected(std::move(sheets.error()));
  model.sheets = std::move(*sheets);
  SARVEL_TRY(check_netlist_model_counts(model, limits));
  // The model is moved into the result, so texts held as views into model.texts depend on the
  // arena keeping them in place across that move.
  return model;
}

}  // namespace

std::expected<std::vector<NetlistSheet>, CoreError> build_netlist_sheets(const SchematicBundle& bundle,
                                                                         std::uint64_t max_sheets,
                                                                         NetlistBudget& retained) {
  if (bundle.occurrences.size() > max_sheets) return std::unexpected(netlist_limit_error(kSheetCount));
  std::vector<NetlistSheet> sheets;
  sheets.reserve(bundle.occurrences.size());
  for (const HierarchyOccurrence& occurrence : bundle.occurrences) {
    // Numbers start at 1 and follow the bundle's order: three occurrences become sheets 1, 2 and
    // 3. The first sheet that fails ends the build, so there are no gaps.
    auto sheet = make_netlist_sheet(bundle, occurrence, sheets.size() + 1, retained);
    if (!sheet) return std::unexpected(std::move(sheet.error()));
    sheets.push_back(std::move(*sheet));
  }
  return sheets;
}

// Null settings give an empty list, without even a "Default" entry; settings with no classes give
// "Default" alone.
std::expected<std::vector<NetlistNetclass>, CoreError> build_netlist_netclasses(const NetSettings* settings,
                                                                                NetlistBudget& retained) {
  std::vector<NetlistNetclass> out;
  if (!settings) return out;
  // The later of two classes with one name is the one found.
  std::unordered_map<std::string_view, const ProjectNetClass*, KeyedTextHash> by_name;
  // Assignment overwrites, so each name ends up pointing at its last class. The pointers stay good
  // because the settings are not changed here.
  for (const ProjectNetClass& c : settings->net_classes) by_name[c.name] = &c;
  std::unordered_set<std::string_view, KeyedTextHash> listed;
  for (const ProjectNetClass& c : settings->net_classes) {
    // A name is listed where it first appears but with the text of its last class: A (x), B, A (y)
    // gives A (y), B. Classes without a name are dropped.
    if (c.name.empty() || !listed.insert(c.name).second) continue;
    const ProjectNetClass& found = *by_name[c.name];
    SARVEL_TRY(check_netlist_string_budget(retained, {found.name.size(), found.description.size()}));
    out.push_back({found.name, found.description});
  }
  // Appended last when the project has no class of that name; one it does define keeps its own
  // place and description. The 7 charged is the length of "Default", and the empty description
  // adds nothing.
  if (!listed.contains("Default")) {
    SARVEL_TRY(check_netlist_string_budget(retained, {7}));
    out.push_back({"Default", ""});
  }
  return out;
}

// Counts are tested in the order nets, components, libparts, sheets, and the first one over its
// limit gives the error. The finished model passes through here even though some counts were
// already held while it was built.
std::expected<void, CoreError> check_netlist_model_counts(const VodurNetlist& model,
                                                          const VodurNetlistLimits& limits) {
  SARVEL_TRY(check_netlist_count(model.nets.size(), limits.max_netlist_nets, kNetCount));
  SARVEL_TRY(check_netlist_count(model.components.size(), limits.max_netlist_components, kComponentCount));
  SARVEL_TRY(check_netlist_count(model.libparts.size(), limits.max_netlist_libparts, kLibpartCount));
  return check_netlist_count(model.sheets.size(), limits.max_netlist_sheets, kSheetCount);
}

}  // namespace sarvel
