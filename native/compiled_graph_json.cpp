/*
 * Turns a compiled schematic graph into one JSON object by walking its tables in a fixed order.
 * write_graph opens the outer object, write_table opens a nested object per row, and the write_row
 * overload for the row type fills in its members. Object decides commas and braces while the sink
 * type decides where the bytes go, so a counting pass and a writing pass make the same sequence of
 * calls. Nested objects share one sink, and each must be closed with end() before its parent goes
 * on.
 */
#include "native/compiled_graph_json.h"

#include <cassert>
#include <optional>
#include <string_view>

namespace sarvel {
namespace {

// ',"name":', the form a member key takes after the first member.
#define SARVEL_KEY(name) ",\"" name "\":"

// One JSON object being written: members in the order given, a comma before
// all but the first, absent optional ones left out.
template <class Sink>
class Object {
 public:
  // The brace goes out at construction, so a nested Object may be made only after its key is
  // written. No destructor closes it; end() must be called.
  explicit Object(Sink& sink) : sink_(sink) { sink_.raw("{"); }
  void key(std::string_view key) {
#ifndef NDEBUG
    // Both sides carry the same leading comma and quote, so comparing the prepared forms still
    // orders the names. Equal keys fail too.
    assert(first_ || last_key_ < key);
    last_key_ = key;
#endif
    // Keys arrive with their comma built in: SARVEL_KEY("id") gives ,"id": and the first member
    // drops one character to become "id": instead. A key passed without that comma would lose its
    // opening character here.
    sink_.raw(first_ ? key.substr(1) : key);
    first_ = false;
  }
  void text(std::string_view key, std::string_view value) {
    this->key(key);
    sink_.string(value);
  }
  void optional(std::string_view key, const OptionalText& value) {
    // An absent value never reaches key(), so first_ stays as it was and the next present member
    // still gets the right comma.
    if (value) text(key, *value);
  }
  void id(std::string_view key, const RowId& value) {
    this->key(key);
    sink_.id(value);
  }
  void optional_id(std::string_view key, const std::optional<RowId>& value) {
    if (value) id(key, *value);
  }
  void u64(std::string_view key, std::uint64_t value) {
    this->key(key);
    sink_.u64(value);
  }
  // A list written even when empty; `write` writes one element.
  template <class List, class Write>
  void list(std::string_view key, const List& items, Write write) {
    this->key(key);
    sink_.raw("[");
    // The list keeps its own flag, since first_ tracks only the members of the enclosing object.
    // Two items a and b give [a,b]; no items give [].
    bool first = true;
    for (const auto& item : items) {
      if (!first) sink_.raw(",");
      first = false;
      write(item);
    }
    sink_.raw("]");
  }
  void end() { sink_.raw("}"); }
  Sink& sink() { return sink_; }

 private:
  Sink& sink_;
  bool first_ = true;
#ifndef NDEBUG
  std::string_view last_key_;  // keys must come in ascending byte order
#endif
};

template <class Sink>
void write_source_identity(Object<Sink>& row, const SourceIdentity& s) {
  // The key must precede the nested object's brace. All six members are optional, so a row without
  // any of them still gets "source_identity":{}.
  row.key(SARVEL_KEY("source_identity"));
  Object<Sink> o(row.sink());
  o.optional(SARVEL_KEY("sch.source_key.artifact_element"), s.artifact_element);
  o.optional(SARVEL_KEY("sch.source_key.compiled_net"), s.compiled_net);
  o.optional(SARVEL_KEY("sch.source_key.source_path"), s.source_path);
  o.optional(SARVEL_KEY("sch.source_key.source_record"), s.source_record);
  o.optional(SARVEL_KEY("sch.source_key.source_subobject"), s.source_subobject);
  o.optional(SARVEL_KEY("sch.source_key.source_uuid"), s.source_uuid);
  o.end();
}

template <class Sink>
void write_ids(Object<Sink>& o, std::string_view key, const std::vector<RowId>& ids) {
  o.list(key, ids, [&](const RowId& id) { o.sink().id(id); });
}

// This and the other write_row overloads leave the braces to write_table. Members stand in byte
// order of their keys, so a new one must be placed by its spelling: "type" goes before "unit"
// because t sorts before u.
template <class Sink>
void write_row(Object<Sink>& o, const ComponentOccurrenceRow& r) {
  o.u64(SARVEL_KEY("body_style"), r.body_style);
  o.optional(SARVEL_KEY("design_component_ref"), r.design_component_ref);
  o.text(SARVEL_KEY("display_designator"), r.display_designator);
  o.id(SARVEL_KEY("id"), r.id);
  o.id(SARVEL_KEY("page_occurrence_ref"), r.page_occurrence_ref);
  o.text(SARVEL_KEY("physical_designator"), r.physical_designator);
  o.text(SARVEL_KEY("source_designator"), r.source_designator);
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
  o.u64(SARVEL_KEY("unit"), r.unit);
}

template <class Sink>
void write_row(Object<Sink>& o, const GraphicalArtifactLinkRow& r) {
  o.text(SARVEL_KEY("artifact_key"), r.artifact_key);
  o.text(SARVEL_KEY("element_id"), r.element_id);
  o.id(SARVEL_KEY("id"), r.id);
  o.id(SARVEL_KEY("page_occurrence_ref"), r.page_occurrence_ref);
  write_source_identity(o, r.source_identity);
  o.id(SARVEL_KEY("target_ref"), r.target_ref);
  o.text(SARVEL_KEY("target_type"), format_occurrence_kind(r.target_type));
  o.text(SARVEL_KEY("type"), r.type);
}

template <class Sink>
void write_row(Object<Sink>& o, const HierarchyOccurrenceRow& r) {
  o.id(SARVEL_KEY("child_unit_occurrence_ref"), r.child_unit_occurrence_ref);
  o.id(SARVEL_KEY("id"), r.id);
  o.id(SARVEL_KEY("parent_page_occurrence_ref"), r.parent_page_occurrence_ref);
  o.id(SARVEL_KEY("parent_unit_occurrence_ref"), r.parent_unit_occurrence_ref);
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
}

template <class Sink>
void write_row(Object<Sink>& o, const HierarchyTerminalBindingRow& r) {
  o.id(SARVEL_KEY("child_terminal_occurrence_ref"), r.child_terminal_occurrence_ref);
  o.optional(SARVEL_KEY("design_net_ref"), r.design_net_ref);
  o.id(SARVEL_KEY("hierarchy_occurrence_ref"), r.hierarchy_occurrence_ref);
  o.id(SARVEL_KEY("id"), r.id);
  o.id(SARVEL_KEY("parent_terminal_occurrence_ref"), r.parent_terminal_occurrence_ref);
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
}

template <class Sink>
void write_row(Object<Sink>& o, const LocalNetOccurrenceRow& r) {
  // Aliases are written even when there are none, as [], so the key is present in each row of this
  // table.
  o.list(SARVEL_KEY("aliases"), r.aliases, [&](std::string_view alias) { o.sink().string(alias); });
  o.optional(SARVEL_KEY("design_net_ref"), r.design_net_ref);
  o.text(SARVEL_KEY("display_name"), r.display_name);
  o.id(SARVEL_KEY("id"), r.id);
  o.id(SARVEL_KEY("page_occurrence_ref"), r.page_occurrence_ref);
  o.optional(SARVEL_KEY("qualified_name"), r.qualified_name);
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
}

template <class Sink>
void write_row(Object<Sink>& o, const PageDefinitionRow& r) {
  o.text(SARVEL_KEY("display_name"), r.display_name);
  o.id(SARVEL_KEY("id"), r.id);
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
  o.id(SARVEL_KEY("unit_definition_ref"), r.unit_definition_ref);
}

template <class Sink>
void write_row(Object<Sink>& o, const PageOccurrenceRow& r) {
  o.optional(SARVEL_KEY("address_key"), r.address_key);
  o.text(SARVEL_KEY("display_name"), r.display_name);
  o.id(SARVEL_KEY("id"), r.id);
  o.u64(SARVEL_KEY("instance_order"), r.instance_order);
  o.id(SARVEL_KEY("page_definition_ref"), r.page_definition_ref);
  o.optional(SARVEL_KEY("sheet_number"), r.sheet_number);
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
  o.id(SARVEL_KEY("unit_occurrence_ref"), r.unit_occurrence_ref);
}

template <class Sink>
void write_row(Object<Sink>& o, const TerminalOccurrenceRow& r) {
  o.optional_id(SARVEL_KEY("component_occurrence_ref"), r.component_occurrence_ref);
  o.optional(SARVEL_KEY("design_component_pin_ref"), r.design_component_pin_ref);
  o.optional(SARVEL_KEY("design_net_ref"), r.design_net_ref);
  o.id(SARVEL_KEY("id"), r.id);
  o.optional_id(SARVEL_KEY("local_net_occurrence_ref"), r.local_net_occurrence_ref);
  o.text(SARVEL_KEY("name"), r.name);
  o.id(SARVEL_KEY("page_occurrence_ref"), r.page_occurrence_ref);
  o.text(SARVEL_KEY("pin_designator"), r.pin_designator);
  // list() would write an empty array, so this test is what leaves the key out when there are no
  // diagnostics.
  if (!r.resolution_diagnostics.empty()) {
    o.list(SARVEL_KEY("resolution_diagnostics"), r.resolution_diagnostics,
           [&](ResolutionDiagnostic d) { o.sink().string(resolution_diagnostic_text(d)); });
  }
  o.text(SARVEL_KEY("role"), terminal_role_text(r.role));
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
}

template <class Sink>
void write_row(Object<Sink>& o, const UnitDefinitionRow& r) {
  o.text(SARVEL_KEY("display_name"), r.display_name);
  o.id(SARVEL_KEY("id"), r.id);
  write_ids(o, SARVEL_KEY("page_definition_refs"), r.page_definition_refs);
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
}

template <class Sink>
void write_row(Object<Sink>& o, const UnitOccurrenceRow& r) {
  o.text(SARVEL_KEY("display_name"), r.display_name);
  o.id(SARVEL_KEY("id"), r.id);
  write_ids(o, SARVEL_KEY("page_occurrence_refs"), r.page_occurrence_refs);
  // Left out when the row has no parent. It comes after "page_occurrence_refs" because g sorts
  // before r in the third letter.
  o.optional_id(SARVEL_KEY("parent_hierarchy_occurrence_ref"), r.parent_hierarchy_occurrence_ref);
  write_source_identity(o, r.source_identity);
  o.text(SARVEL_KEY("type"), r.type);
  o.id(SARVEL_KEY("unit_definition_ref"), r.unit_definition_ref);
}

// One table: the key, then the rows as objects separated by ",".
template <class Sink, class Row>
void write_table(Object<Sink>& graph, std::string_view key, const RowTable<Row>& rows) {
  // Each row gets a fresh Object, so its first key has no comma, while the commas between rows
  // come from list(). An empty table is still written, as [].
  graph.list(key, rows, [&](const Row& row) {
    Object<Sink> o(graph.sink());
    write_row(o, row);
    o.end();
  });
}

template <class Sink>
void write_graph(Sink& sink, const CompiledSchematicGraph& g) {
  // Tables and plain texts are mixed by key order: "identity_namespace" falls between the
  // hierarchy tables and the local net table, since h, i and l sort that way.
  Object<Sink> o(sink);
  write_table(o, SARVEL_KEY("component_occurrences"), g.component_occurrences);
  write_table(o, SARVEL_KEY("graphical_artifact_links"), g.graphical_artifact_links);
  write_table(o, SARVEL_KEY("hierarchy_occurrences"), g.hierarchy_occurrences);
  write_table(o, SARVEL_KEY("hierarchy_terminal_bindings"), g.hierarchy_terminal_bindings);
  o.text(SARVEL_KEY("identity_namespace"), g.identity_namespace);
  write_table(o, SARVEL_KEY("local_net_occurrences"), g.local_net_occurrences);
  write_table(o, SARVEL_KEY("page_definitions"), g.page_definitions);
  write_table(o, SARVEL_KEY("page_occurrences"), g.page_occurrences);
  o.text(SARVEL_KEY("schema"), g.schema);
  write_table(o, SARVEL_KEY("terminal_occurrences"), g.terminal_occurrences);
  o.text(SARVEL_KEY("type"), g.type);
  write_table(o, SARVEL_KEY("unit_definitions"), g.unit_definitions);
  write_table(o, SARVEL_KEY("unit_occurrences"), g.unit_occurrences);
  o.end();
}

#undef SARVEL_KEY

// A bounded writer as a sink: every piece goes through its ceiling test,
// and after the first refusal nothing more is written.
class BoundedSink {
 public:
  explicit BoundedSink(BoundedWriter& writer) : writer_(writer) {}
  void raw(std::string_view bytes) {
    // Keeping the first error matters because the writer itself would accept a later piece short
    // enough to fit. With 3 bytes of room, a 5-byte piece is refused but the comma after it would
    // go in, leaving a hole in the JSON.
    if (result_) result_ = writer_.write_all(bytes);
  }
  void string(std::string_view text) {
    if (result_) result_ = writer_.write_json_string(text);
  }
  void id(const RowId& id) {
    // An id not held as bytes goes through string(), which quotes and escapes it. The other branch
    // uses raw, which adds nothing, so the prepared text has to bring its own quotes.
    if (!id.is_bytes()) return string(id.view());
    char text[38];
    raw(quoted_row_id(id.bytes(), text));
  }
  void u64(std::uint64_t value) {
    raw(std::to_string(value));
  }
  // write_graph does not stop at a refusal; it walks the remaining rows while the sink writes
  // nothing. The outcome is therefore read once, after the walk.
  const WriteResult& result() const { return result_; }

 private:
  BoundedWriter& writer_;
  WriteResult result_;
};

}  // namespace

// The template is local to this source file, so a new sink type needs its own overload here.
void write_compiled_graph_object(CountingSink& sink, const CompiledSchematicGraph& graph) { write_graph(sink, graph); }
void write_compiled_graph_object(StringSink& sink, const CompiledSchematicGraph& graph) { write_graph(sink, graph); }
void write_compiled_graph_object(FdSink& sink, const CompiledSchematicGraph& graph) { write_graph(sink, graph); }

WriteResult write_compiled_graph_json(BoundedWriter& w, ObjectState& result, const CompiledSchematicGraph& g) {
  // The key goes through the caller's ObjectState, so it must sort after the members already
  // written to that object. If it is refused, the graph is not started.
  if (auto r = w.write_key(result, "compiled_schematic_graph"); !r) return r;
  BoundedSink sink(w);
  write_graph(sink, g);
  return sink.result();
}

}  // namespace sarvel
