/*
 * Turns a netlist model into nested parenthesised forms by walking it once through a
 * NetlistEmitter. The count, buffer and stream entry points share that walk, write_netlist, and
 * differ in the emitter they give it, so the counted length fits the text written later. Each
 * helper closes the forms it opens, and a failed emitter call is handed straight up through
 * SARVEL_TRY, which leaves the open forms unclosed. Components must be written before nets: the
 * walk collects the references of the components it wrote, and the net nodes are filtered by that
 * set.
 */
#include "core/vodur_netlist/writer.h"

#include <unordered_map>

#include "core/text_ids.h"
#include "core/vodur_netlist/limits.h"

namespace sarvel {
namespace {

using Written = std::expected<void, CoreError>;

// Gives a view of the caller's text, or of a literal "/" when that text is empty, so nothing is
// copied and the result lives as long as the argument's storage.
std::string_view or_root(std::string_view text) { return text.empty() ? std::string_view{"/"} : text; }

Written write_sheet(NetlistEmitter& e, const NetlistSheet& sheet) {
  SARVEL_TRY(e.open_form("sheet"));
  SARVEL_TRY(e.write_leaf_form("number", std::to_string(sheet.number)));
  SARVEL_TRY(e.write_leaf_form("name", or_root(sheet.name)));
  SARVEL_TRY(e.write_leaf_form("tstamps", or_root(sheet.tstamps)));
  SARVEL_TRY(e.open_form("title_block"));
  // These four texts go through the emitter's separate call for values that may be empty, while
  // the source and comment values below are written as ordinary leaves holding an empty string.
  SARVEL_TRY(e.write_leaf_form_bare_if_empty("title", sheet.title));
  SARVEL_TRY(e.write_leaf_form_bare_if_empty("company", sheet.company));
  SARVEL_TRY(e.write_leaf_form_bare_if_empty("rev", sheet.rev));
  SARVEL_TRY(e.write_leaf_form_bare_if_empty("date", sheet.date));
  SARVEL_TRY(e.write_leaf_form("source", ""));
  // The loop character is itself the number's text, so a one-character view of n needs no
  // conversion. This works for the single digits 1 to 9; a tenth comment would need a
  // two-character string.
  for (char n = '1'; n <= '9'; ++n) {
    SARVEL_TRY(e.open_form("comment"));
    SARVEL_TRY(e.write_leaf_form("number", std::string_view(&n, 1)));
    SARVEL_TRY(e.write_leaf_form("value", ""));
    SARVEL_TRY(e.close_form());
  }
  SARVEL_TRY(e.close_form());
  return e.close_form();
}

// A "field" form: its name form, then the value as the field's own atom.
Written write_field(NetlistEmitter& e, std::string_view name, std::string_view value, bool value_if_empty) {
  SARVEL_TRY(e.open_form("field"));
  SARVEL_TRY(e.write_leaf_form("name", name));
  // The flag settles what an empty value leaves behind. Components pass false and get (field (name
  // "X")), while library parts pass true and get (field (name "X") "").
  if (value_if_empty || !value.empty()) SARVEL_TRY(e.write_quoted_atom(value));
  return e.close_form();
}

// A form holding one leaf form, such as (pin (num "1")).
Written write_form_of_leaf(NetlistEmitter& e, std::string_view outer, std::string_view keyword,
                           std::string_view value) {
  SARVEL_TRY(e.open_form(outer));
  SARVEL_TRY(e.write_leaf_form(keyword, value));
  return e.close_form();
}

// An empty value counts as success and writes nothing, so an optional leaf disappears from the
// text instead of standing there empty.
Written write_leaf_if_set(NetlistEmitter& e, std::string_view keyword, std::string_view value) {
  if (value.empty()) return {};
  return e.write_leaf_form(keyword, value);
}

// Footprint, datasheet, description and the component's own tstamps are left out when empty. The
// fields, libsource, sheetpath and units forms are written even with nothing to put in them.
Written write_component(NetlistEmitter& e, const NetlistComponent& c) {
  SARVEL_TRY(e.open_form("comp"));
  SARVEL_TRY(e.write_leaf_form("ref", c.ref));
  // An empty value is written as "~". Spelling the literal as a string_view makes both branches a
  // view, so the model's string is not copied.
  SARVEL_TRY(e.write_leaf_form("value", c.value.empty() ? std::string_view{"~"} : c.value));
  SARVEL_TRY(write_leaf_if_set(e, "footprint", c.footprint));
  SARVEL_TRY(write_leaf_if_set(e, "datasheet", c.datasheet));
  SARVEL_TRY(write_leaf_if_set(e, "description", c.description));
  SARVEL_TRY(e.open_form("fields"));
  for (const auto& [name, value] : c.fields) SARVEL_TRY(write_field(e, name, value, false));
  SARVEL_TRY(e.close_form());
  SARVEL_TRY(e.open_form("libsource"));
  SARVEL_TRY(e.write_leaf_form("lib", c.libsource.lib));
  SARVEL_TRY(e.write_leaf_form("part", c.libsource.part));
  SARVEL_TRY(e.write_leaf_form("description", c.libsource.description));
  SARVEL_TRY(e.close_form());
  for (const auto& [name, value] : c.properties) {
    SARVEL_TRY(e.open_form("property"));
    SARVEL_TRY(e.write_leaf_form("name", name));
    SARVEL_TRY(e.write_leaf_form("value", value));
    SARVEL_TRY(e.close_form());
  }
  SARVEL_TRY(e.open_form("sheetpath"));
  SARVEL_TRY(e.write_leaf_form("names", or_root(c.sheetpath.names)));
  SARVEL_TRY(e.write_leaf_form("tstamps", or_root(c.sheetpath.tstamps)));
  SARVEL_TRY(e.close_form());
  // This form lists several atoms directly, unlike the tstamps leaf inside sheetpath, which holds
  // one path.
  if (!c.tstamps.empty()) {
    SARVEL_TRY(e.open_form("tstamps"));
    for (const std::string_view t : c.tstamps) SARVEL_TRY(e.write_quoted_atom(t));
    SARVEL_TRY(e.close_form());
  }
  SARVEL_TRY(e.open_form("units"));
  for (const NetlistUnit& unit : c.units) {
    SARVEL_TRY(e.open_form("unit"));
    SARVEL_TRY(e.write_leaf_form("name", unit.name));
    SARVEL_TRY(e.open_form("pins"));
    for (const std::string& pin : unit.pins) SARVEL_TRY(write_form_of_leaf(e, "pin", "num", pin));
    SARVEL_TRY(e.close_form());
    SARVEL_TRY(e.close_form());
  }
  SARVEL_TRY(e.close_form());
  return e.close_form();
}

// Here empty footprints, fields and pins lists drop their whole form, whereas write_component
// keeps its fields and units forms when they are empty.
Written write_libpart(NetlistEmitter& e, const NetlistLibpart& part) {
  SARVEL_TRY(e.open_form("libpart"));
  SARVEL_TRY(e.write_leaf_form("lib", part.lib));
  SARVEL_TRY(e.write_leaf_form("part", part.part));
  SARVEL_TRY(write_leaf_if_set(e, "description", part.description));
  SARVEL_TRY(write_leaf_if_set(e, "docs", part.docs));
  if (!part.footprints.empty()) {
    SARVEL_TRY(e.open_form("footprints"));
    for (const std::string& fp : part.footprints) SARVEL_TRY(e.write_leaf_form("fp", fp));
    SARVEL_TRY(e.close_form());
  }
  if (!part.fields.empty()) {
    SARVEL_TRY(e.open_form("fields"));
    for (const auto& [name, value] : part.fields) SARVEL_TRY(write_field(e, name, value, true));
    SARVEL_TRY(e.close_form());
  }
  if (!part.pins.empty()) {
    SARVEL_TRY(e.open_form("pins"));
    for (const NetlistLibpartPin& pin : part.pins) {
      SARVEL_TRY(e.open_form("pin"));
      SARVEL_TRY(e.write_leaf_form("num", pin.num));
      SARVEL_TRY(e.write_leaf_form("name", pin.name));
      SARVEL_TRY(e.write_leaf_form("type", pin.type));
      SARVEL_TRY(e.close_form());
    }
    SARVEL_TRY(e.close_form());
  }
  return e.close_form();
}

}  // namespace

Written write_netlist_libparts(NetlistEmitter& e, const std::vector<NetlistLibpart>& libparts) {
  SARVEL_TRY(e.open_form("libparts"));
  for (const NetlistLibpart& part : libparts) SARVEL_TRY(write_libpart(e, part));
  return e.close_form();
}

// A net is written even when the filter removes all its nodes, which leaves a form with just its
// code and name. The views in the set must stay valid for the whole call.
Written write_netlist_nets(NetlistEmitter& e, const std::vector<NetlistNet>& nets,
                           const std::unordered_set<std::string_view, KeyedTextHash>& written_references) {
  // The build keeps one copy of a long reference for all the nodes that
  // view it: its answer is remembered by the view, so a node that is left
  // out costs no hash of its reference's bytes.
  std::unordered_map<ViewKey, bool, ViewKeyHash> long_references;
  // References up to and including kNetlistSharedTextBytes are looked up directly. For a longer
  // one, try_emplace adds a placeholder false, and the real lookup replaces it the first time that
  // view is seen. If 1000 nodes share one long view, the set is asked once and the other 999
  // answers come from the map.
  const auto written = [&](std::string_view ref) {
    if (ref.size() <= kNetlistSharedTextBytes) return written_references.contains(ref);
    auto [known, added] = long_references.try_emplace(ViewKey(ref), false);
    if (added) known->second = written_references.contains(ref);
    return known->second;
  };
  SARVEL_TRY(e.open_form("nets"));
  for (const NetlistNet& net : nets) {
    SARVEL_TRY(e.open_form("net"));
    SARVEL_TRY(e.write_leaf_form("code", std::to_string(net.code)));
    SARVEL_TRY(e.write_leaf_form("name", net.name));
    for (const NetlistNode& node : net.nodes) {
      // The test comes before open_form, so a skipped node leaves no empty form behind.
      if (!written(node.ref)) continue;
      SARVEL_TRY(e.open_form("node"));
      SARVEL_TRY(e.write_leaf_form("ref", node.ref));
      SARVEL_TRY(e.write_leaf_form("pin", node.pin));
      SARVEL_TRY(write_leaf_if_set(e, "pinfunction", node.pinfunction));
      SARVEL_TRY(write_leaf_if_set(e, "pintype", node.pintype));
      SARVEL_TRY(e.close_form());
    }
    SARVEL_TRY(e.close_form());
  }
  return e.close_form();
}

namespace {

Written write_netlist(NetlistEmitter& e, const VodurNetlist& model, std::string_view source, std::string_view date,
                      std::string_view tool) {
  // Holds views of the model's reference texts, not copies. The model is const and outlives this
  // call, so they stay valid until the nets are written. The reserve is an upper bound, since
  // components that are off the board are not inserted.
  std::unordered_set<std::string_view, KeyedTextHash> written;
  written.reserve(model.components.size());
  SARVEL_TRY(e.open_form("export"));
  SARVEL_TRY(e.write_leaf_form("version", "E"));
  SARVEL_TRY(e.open_form("design"));
  SARVEL_TRY(e.write_leaf_form("source", source));
  SARVEL_TRY(e.write_leaf_form("date", date));
  SARVEL_TRY(e.write_leaf_form("tool", tool));
  for (const NetlistSheet& sheet : model.sheets) SARVEL_TRY(write_sheet(e, sheet));
  SARVEL_TRY(e.close_form());
  SARVEL_TRY(e.open_form("components"));
  for (const NetlistComponent& c : model.components) {
    if (!c.on_board) continue;
    SARVEL_TRY(write_component(e, c));
    // The set is keyed by reference text, not by component. If one "R1" is on the board and
    // another "R1" is not, net nodes naming R1 are still written.
    written.insert(c.ref);
  }
  SARVEL_TRY(e.close_form());
  SARVEL_TRY(write_netlist_libparts(e, model.libparts));
  SARVEL_TRY(e.open_form("libraries"));
  for (const std::string& library : model.libraries) {
    SARVEL_TRY(write_form_of_leaf(e, "library", "logical", library));
  }
  SARVEL_TRY(e.close_form());
  SARVEL_TRY(write_netlist_nets(e, model.nets, written));
  return e.close_form();
}

}  // namespace

// Runs the full walk with an emitter that counts, so its limits and errors are met just as in a
// real write. The length is read before finishing, because finishing consumes the emitter.
// Finishing is still called, and its text dropped, so that a failure it reports is met here. Forms
// of 499 bytes give a length of 500.
std::expected<std::uint64_t, CoreError> count_vodur_netlist(const VodurNetlist& model, std::string_view source,
                                                           std::string_view date, std::string_view tool,
                                                           std::uint64_t max_output_bytes) {
  NetlistEmitter counter(max_output_bytes, true);
  SARVEL_TRY(write_netlist(counter, model, source, date, tool));
  const std::uint64_t length = counter.size() + 1;  // and the final newline
  SARVEL_TRY(std::move(counter).finish_netlist_output());
  return length;
}

// Walks the model twice, once to count and once to write. An error from the count is returned
// before any text exists, so the caller gets either the whole text or none.
std::expected<std::string, CoreError> write_vodur_netlist(const VodurNetlist& model, std::string_view source,
                                                          std::string_view date, std::string_view tool,
                                                          std::uint64_t max_output_bytes) {
  auto length = count_vodur_netlist(model, source, date, tool, max_output_bytes);
  if (!length) return std::unexpected(std::move(length.error()));
  // Written into a buffer of the counted size: the text is never copied to
  // grow. The count has met every failure, so the write runs to its end.
  NetlistEmitter e(max_output_bytes);
  // The counted length already includes the final newline, so that last byte fits in the reserved
  // space too.
  e.reserve(*length);
  SARVEL_TRY(write_netlist(e, model, source, date, tool));
  return std::move(e).finish_netlist_output();
}

// Makes a single walk with no count before it, so a limit can be hit after pieces have already
// reached the sink. A caller that cannot take pieces back can run count_vodur_netlist with the
// same arguments first.
std::expected<void, CoreError> stream_vodur_netlist(const VodurNetlist& model, std::string_view source,
                                                    std::string_view date, std::string_view tool,
                                                    std::uint64_t max_output_bytes, NetlistTextSink& sink) {
  NetlistEmitter e(max_output_bytes, sink);
  SARVEL_TRY(write_netlist(e, model, source, date, tool));
  return std::move(e).finish_netlist_stream();
}

}  // namespace sarvel
