/*
 * Validates a compiled schematic graph in four stages, each resting on the one before, and stops
 * at the first failure. Contract literals are compared first, then the rows of the ten tables go
 * into one id index that rejects malformed and repeated ids, then references are resolved through
 * that index by row kind. Last come the ownership rules, which compare rows with each other:
 * listings against back references, the unit hierarchy and its cycles, terminals, bindings and
 * drawing links. The index turns an id into a kind and a position in that kind's table, so later
 * stages read rows directly. An empty reference passes the reference stage, and the ownership
 * stage rejects it where an owner is required.
 */
#include "core/compiled_schematic_graph/validation.h"

#include <algorithm>  // sort, unique
#include <string>
#include <vector>

#include "contracts/keyed_hash.h"

namespace sarvel {
namespace {

// Machine-readable codes, one per class of failure. The stage that fails decides the code, so a
// graph with several faults reports only the one met first.
constexpr std::string_view kUnsupportedContract = "unsupported_contract";
constexpr std::string_view kInvalidRowId = "invalid_row_id";
constexpr std::string_view kDuplicateRowId = "duplicate_row_id";
constexpr std::string_view kUnresolvedReference = "unresolved_reference";
constexpr std::string_view kWrongReferenceType = "wrong_reference_type";
constexpr std::string_view kInvalidOwnership = "invalid_ownership";
constexpr std::string_view kHierarchyCycle = "hierarchy_cycle";

// Messages for the literal, id, reference and cycle checks. Ownership failures pass their own text
// instead, and a reference to the wrong kind of row uses the expected row's type literal as its
// message.
constexpr std::string_view kLiteralMismatch = "value does not match the registered a0 contract literal";
constexpr std::string_view kRowIdForm = "compiled schematic graph row ids must be RFC 4122 UUIDv7 values";
constexpr std::string_view kRowIdUnique = "compiled schematic graph row ids must be unique";
constexpr std::string_view kReferenceUnresolved = "compiled schematic graph reference does not resolve";
constexpr std::string_view kHierarchyAcyclic = "schematic hierarchy occurrences must be acyclic";

using K = GraphRowKind;
using Position = std::optional<std::uint32_t>;

ContractError contract_error(std::string_view code, std::string path, std::string_view message) {
  return ContractError{code, std::move(path), message};
}

// Ownership rules span several rows, so their errors carry the root path "$" and the message alone
// tells which rule failed.
std::unexpected<ContractError> ownership_error(std::string_view message) {
  return std::unexpected(contract_error(kInvalidOwnership, "$", message));
}

// "$.table[row]" followed by `rest`.
std::string row_path(std::string_view table, std::size_t row, std::string_view rest) {
  // For table "unit_definitions", row 3 and rest ".type" this gives "$.unit_definitions[3].type".
  // The caller supplies the leading "." in `rest`.
  std::string path = "$.";
  path.append(table).append("[").append(std::to_string(row)).append("]").append(rest);
  return path;
}

// Path of one entry in a list field: table "unit_definitions", row 3, field "page_definition_refs"
// and element 1 give "$.unit_definitions[3].page_definition_refs[1]". Unlike in row_path, the
// field comes without its ".".
std::string element_path(std::string_view table, std::size_t row, std::string_view field, std::size_t element) {
  std::string path = row_path(table, row, ".");
  path.append(field).append("[").append(std::to_string(element)).append("]");
  return path;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepts a UUID of version 7 with the RFC variant, in either of the two ways a RowId holds it.
// Both branches test the same two places: the high half of byte 6 is the version, and the top two
// bits of byte 8 are the variant.
bool has_row_id_form(const RowId& id) {
  // The top bits of byte 8 must be binary 10: 0xA5 >> 6 is 2 and passes, 0xC5 >> 6 is 3 and fails.
  if (id.is_bytes()) return id.bytes()[6] >> 4 == 7 && id.bytes()[8] >> 6 == 2;
  // A text held as a view: anything but the lowercase form, which is held
  // as bytes; upper-case digits pass.
  const std::string_view text = id.view();
  // The length is tested first, so the fixed positions read below are inside the text. An empty id
  // fails here.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The groups are 8-4-4-4-12 digits long, which puts the hyphens at 8, 13, 18 and 23.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
    } else if (!is_hex(text[i])) {
      return false;
    }
  }
  // Character 14 follows two hyphens and 12 digits, so it is the high digit of byte 6, the
  // version.
  if (text[14] != '7') return false;
  // Character 19 is the high digit of byte 8. Binary 10xx covers 8 to b, so these digits match the
  // two-bit test of the byte form.
  switch (text[19]) {
    case '8': case '9': case 'a': case 'b': case 'A': case 'B': return true;
    default: return false;
  }
}

// The reference check with the path made only on failure.
template <class PathFn>
ValidationResult check_reference(const GraphRowIndex& index, const RowId& reference, GraphRowKind expected,
                                 PathFn path) {
  // An empty reference is not an error at this stage. No row can have an empty id, so a later
  // lookup of it finds nothing, and the ownership checks that need an owner fail there.
  if (reference.empty()) return {};
  const auto row = index.find(reference);
  if (!row) return std::unexpected(contract_error(kUnresolvedReference, path(), kReferenceUnresolved));
  // The id exists but belongs to another table. The message names the kind that was expected, not
  // the kind that was found.
  if (row->kind != expected) {
    return std::unexpected(contract_error(kWrongReferenceType, path(), graph_row_literal(expected)));
  }
  return {};
}

// Compares the type text of each row with the one literal of its table and reports the first row
// that differs. An empty table passes.
template <class Row>
ValidationResult check_row_type_literal(std::string_view table, const RowTable<Row>& rows,
                                        std::string_view literal) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].type != literal) {
      return std::unexpected(contract_error(kUnsupportedContract, row_path(table, i, ".type"), kLiteralMismatch));
    }
  }
  return {};
}

// `link` is the position in the link table and serves only the error path.
ValidationResult check_artifact_key_literal(std::size_t link, std::string_view artifact_key) {
  if (artifact_key == kDrawingSceneArtifactKey) return {};
  return std::unexpected(contract_error(
      kUnsupportedContract, row_path("graphical_artifact_links", link, ".artifact_key"), kLiteralMismatch));
}

// Adds one table to the shared index under `kind`, with each row's position as the value that
// lookups return later. It stops at the first bad or repeated id.
template <class Row>
ValidationResult index_rows(GraphRowIndex& index, const RowTable<Row>& rows, GraphRowKind kind) {
  // The slots are read at random: each is asked for a few rows ahead.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The test keeps the look-ahead inside the table: with 10 rows, rows 0 and 1 ask for rows 8
    // and 9, and the rest ask for nothing. Skipping the request would change speed only, not the
    // result.
    if (i + kAhead < rows.size()) index.prefetch(rows[i + kAhead].id);
    if (auto r = check_graph_row_id(index, rows[i].id, kind, i); !r) return r;
  }
  return {};
}

// Sizes the index before it is filled. The sum must cover the same tables as build_row_index, or
// the index has to grow while rows are being added.
std::size_t row_count(const CompiledSchematicGraph& g) {
  return g.unit_definitions.size() + g.page_definitions.size() + g.unit_occurrences.size() +
         g.page_occurrences.size() + g.hierarchy_occurrences.size() + g.component_occurrences.size() +
         g.local_net_occurrences.size() + g.terminal_occurrences.size() + g.hierarchy_terminal_bindings.size() +
         g.graphical_artifact_links.size();
}

// All tables share one index, so an id used in two different tables is a duplicate just like one
// used twice in the same table. The table order decides which error is reported when there are
// several.
ValidationResult build_row_index(const CompiledSchematicGraph& g, GraphRowIndex& index) {
  if (auto r = index_rows(index, g.unit_definitions, K::UnitDefinition); !r) return r;
  if (auto r = index_rows(index, g.page_definitions, K::PageDefinition); !r) return r;
  if (auto r = index_rows(index, g.unit_occurrences, K::UnitOccurrence); !r) return r;
  if (auto r = index_rows(index, g.page_occurrences, K::PageOccurrence); !r) return r;
  if (auto r = index_rows(index, g.hierarchy_occurrences, K::HierarchyOccurrence); !r) return r;
  if (auto r = index_rows(index, g.component_occurrences, K::ComponentOccurrence); !r) return r;
  if (auto r = index_rows(index, g.local_net_occurrences, K::LocalNetOccurrence); !r) return r;
  if (auto r = index_rows(index, g.terminal_occurrences, K::TerminalOccurrence); !r) return r;
  if (auto r = index_rows(index, g.hierarchy_terminal_bindings, K::HierarchyTerminalBinding); !r) return r;
  return index_rows(index, g.graphical_artifact_links, K::GraphicalArtifactLink);
}

// Checks that references which are set name an existing row of the right kind. It needs the
// complete index, since rows refer to tables indexed before and after their own. The target of a
// drawing link is left to check_artifact_targets, because its expected kind depends on the link's
// target type.
ValidationResult check_references(const CompiledSchematicGraph& g, const GraphRowIndex& index) {
  // Returns a function that builds the path, so the strings are made only for a reference that
  // fails. The inner capture is by value because the outer call's parameters are gone by the time
  // it runs.
  auto field = [](std::string_view table, std::size_t row, std::string_view name) {
    return [=] { return row_path(table, row, std::string(".").append(name)); };
  };
  for (std::size_t i = 0; i < g.unit_definitions.size(); ++i) {
    const auto& refs = g.unit_definitions[i].page_definition_refs;
    for (std::size_t e = 0; e < refs.size(); ++e) {
      // Capturing by reference is enough here: the path function runs inside this call, while `i`
      // and `e` still have their values.
      auto r = check_reference(index, refs[e], K::PageDefinition,
                               [&] { return element_path("unit_definitions", i, "page_definition_refs", e); });
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.page_definitions.size(); ++i) {
    auto r = check_reference(index, g.page_definitions[i].unit_definition_ref, K::UnitDefinition,
                             field("page_definitions", i, "unit_definition_ref"));
    if (!r) return r;
  }
  for (std::size_t i = 0; i < g.unit_occurrences.size(); ++i) {
    const UnitOccurrenceRow& u = g.unit_occurrences[i];
    if (auto r = check_reference(index, u.unit_definition_ref, K::UnitDefinition,
                                 field("unit_occurrences", i, "unit_definition_ref"));
        !r) {
      return r;
    }
    // An absent parent means the unit occurrence has no hierarchy row above it. Whether absence is
    // right for this unit is settled in check_hierarchy_ownership.
    if (u.parent_hierarchy_occurrence_ref) {
      auto r = check_reference(index, *u.parent_hierarchy_occurrence_ref, K::HierarchyOccurrence,
                               field("unit_occurrences", i, "parent_hierarchy_occurrence_ref"));
      if (!r) return r;
    }
    for (std::size_t e = 0; e < u.page_occurrence_refs.size(); ++e) {
      auto r = check_reference(index, u.page_occurrence_refs[e], K::PageOccurrence,
                               [&] { return element_path("unit_occurrences", i, "page_occurrence_refs", e); });
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.page_occurrences.size(); ++i) {
    const PageOccurrenceRow& p = g.page_occurrences[i];
    if (auto r = check_reference(index, p.page_definition_ref, K::PageDefinition,
                                 field("page_occurrences", i, "page_definition_ref"));
        !r) {
      return r;
    }
    if (auto r = check_reference(index, p.unit_occurrence_ref, K::UnitOccurrence,
                                 field("page_occurrences", i, "unit_occurrence_ref"));
        !r) {
      return r;
    }
  }
  for (std::size_t i = 0; i < g.hierarchy_occurrences.size(); ++i) {
    const HierarchyOccurrenceRow& h = g.hierarchy_occurrences[i];
    // Pairs a field name with its value and expected kind, so one loop checks the three. The array
    // order is also the order in which failures are reported.
    const std::pair<std::string_view, std::pair<const RowId*, K>> checks[] = {
        {"parent_unit_occurrence_ref", {&h.parent_unit_occurrence_ref, K::UnitOccurrence}},
        {"parent_page_occurrence_ref", {&h.parent_page_occurrence_ref, K::PageOccurrence}},
        {"child_unit_occurrence_ref", {&h.child_unit_occurrence_ref, K::UnitOccurrence}},
    };
    for (const auto& [name, target] : checks) {
      auto r = check_reference(index, *target.first, target.second, field("hierarchy_occurrences", i, name));
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.component_occurrences.size(); ++i) {
    auto r = check_reference(index, g.component_occurrences[i].page_occurrence_ref, K::PageOccurrence,
                             field("component_occurrences", i, "page_occurrence_ref"));
    if (!r) return r;
  }
  for (std::size_t i = 0; i < g.local_net_occurrences.size(); ++i) {
    auto r = check_reference(index, g.local_net_occurrences[i].page_occurrence_ref, K::PageOccurrence,
                             field("local_net_occurrences", i, "page_occurrence_ref"));
    if (!r) return r;
  }
  for (std::size_t i = 0; i < g.terminal_occurrences.size(); ++i) {
    const TerminalOccurrenceRow& t = g.terminal_occurrences[i];
    if (auto r = check_reference(index, t.page_occurrence_ref, K::PageOccurrence,
                                 field("terminal_occurrences", i, "page_occurrence_ref"));
        !r) {
      return r;
    }
    // Both owners of a terminal are optional. When they are missing, check_terminal_ownership
    // decides from the role and the diagnostics whether that is allowed.
    if (t.local_net_occurrence_ref) {
      auto r = check_reference(index, *t.local_net_occurrence_ref, K::LocalNetOccurrence,
                               field("terminal_occurrences", i, "local_net_occurrence_ref"));
      if (!r) return r;
    }
    if (t.component_occurrence_ref) {
      auto r = check_reference(index, *t.component_occurrence_ref, K::ComponentOccurrence,
                               field("terminal_occurrences", i, "component_occurrence_ref"));
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.hierarchy_terminal_bindings.size(); ++i) {
    const HierarchyTerminalBindingRow& b = g.hierarchy_terminal_bindings[i];
    const std::pair<std::string_view, std::pair<const RowId*, K>> checks[] = {
        {"hierarchy_occurrence_ref", {&b.hierarchy_occurrence_ref, K::HierarchyOccurrence}},
        {"parent_terminal_occurrence_ref", {&b.parent_terminal_occurrence_ref, K::TerminalOccurrence}},
        {"child_terminal_occurrence_ref", {&b.child_terminal_occurrence_ref, K::TerminalOccurrence}},
    };
    for (const auto& [name, target] : checks) {
      auto r = check_reference(index, *target.first, target.second, field("hierarchy_terminal_bindings", i, name));
      if (!r) return r;
    }
  }
  for (std::size_t i = 0; i < g.graphical_artifact_links.size(); ++i) {
    auto r = check_reference(index, g.graphical_artifact_links[i].page_occurrence_ref, K::PageOccurrence,
                             field("graphical_artifact_links", i, "page_occurrence_ref"));
    if (!r) return r;
  }
  return {};
}

// Owners and their listings, by position: `owner_of[c]` is the owner that
// child c names (none when its reference finds no owner) and `children[o]`
// how many children name owner o. An owner's listing must name every child
// that names it, and only those, each once: for owner o with listing L and
// its distinct texts S, a child that names o and is missing from S reads as
// not listed; a listing whose length or distinct count differs from the
// number of its children reads as inconsistent.
struct Ownership {
  std::vector<Position> owner_of;
  std::vector<std::uint32_t> children;
};

// Compares one owner's listing with the children that name it. Take children P1 and P2: the
// listing {P1} matches only one of two and reads as not listed, while {P1, P2, P2} matches both
// but has length 3, so it reads as inconsistent.
ValidationResult check_listed_by_owner(std::span<const RowId> listed, std::uint32_t owner, const Ownership& ownership,
                                       const GraphRowIndex& index, GraphRowKind child_kind,
                                       std::string_view not_listed_message, std::string_view inconsistency_message) {
  // Sorting needs a copy, since the listing belongs to the graph and must keep its order. Removing
  // repeats here stops a child listed twice from being counted twice below.
  std::vector<RowId> distinct(listed.begin(), listed.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  const std::uint32_t c = ownership.children[owner];
  // With no children there is nothing that could be left out, so only the size test below applies,
  // and it demands an empty listing.
  if (c > 0) {
    std::uint32_t listed_children = 0;
    for (const RowId& ref : distinct) {
      const Position child = index.find(ref, child_kind);
      // A listed row counts only when its own back reference names this same owner. `owner_of` is
      // indexed by the child's position in its table, which is what the lookup by kind returns.
      if (child && ownership.owner_of[*child] == owner) ++listed_children;
    }
    if (listed_children < c) return ownership_error(not_listed_message);
  }
  // After the test above, the distinct texts include all `c` children. Both sizes being equal to
  // `c` therefore rules out foreign entries and repeats at once.
  if (listed.size() != c || distinct.size() != c) return ownership_error(inconsistency_message);
  return {};
}

// Builds both directions from the children's back references in one pass. `ref_of` picks the
// reference field, so the function works for any child table whose rows name a single owner.
template <class ChildRows, class RefOf>
Ownership ownership_of(const ChildRows& children, std::size_t owners, const GraphRowIndex& index,
                       GraphRowKind owner_kind, RefOf ref_of) {
  Ownership o;
  o.owner_of.reserve(children.size());
  o.children.assign(owners, 0);
  for (const auto& child : children) {
    const Position owner = index.find(ref_of(child), owner_kind);
    if (owner) ++o.children[*owner];
    // Pushed for children without an owner too, so that entry c stays the entry of child c.
    o.owner_of.push_back(owner);
  }
  return o;
}

ValidationResult check_page_definitions_listed(const CompiledSchematicGraph& g, const GraphRowIndex& index) {
  // A page definition with an empty unit reference gets no owner and adds to no count. A unit that
  // lists it anyway then fails the size test.
  const Ownership pages = ownership_of(g.page_definitions, g.unit_definitions.size(), index, K::UnitDefinition,
                                       [](const PageDefinitionRow& p) -> const RowId& { return p.unit_definition_ref; });
  for (std::uint32_t u = 0; u < g.unit_definitions.size(); ++u) {
    auto r = check_listed_by_owner(g.unit_definitions[u].page_definition_refs, u, pages, index, K::PageDefinition,
                                   "page definition is not listed by its owning unit",
                                   "unit definition page ownership inverse is inconsistent");
    if (!r) return r;
  }
  return {};
}

// Fills the owners of the page occurrences as it checks them.
ValidationResult check_page_occurrence_owners(const CompiledSchematicGraph& g, const GraphRowIndex& index,
                                              Ownership& pages) {
  // Built by hand instead of through ownership_of, because here a missing owner is an error and
  // the page's definition must be compared as well.
  pages.owner_of.reserve(g.page_occurrences.size());
  pages.children.assign(g.unit_occurrences.size(), 0);
  for (const PageOccurrenceRow& p : g.page_occurrences) {
    // References that are set but do not resolve were already rejected, so the two lookups here
    // fail on empty references.
    const Position definition = index.find(p.page_definition_ref, K::PageDefinition);
    if (!definition) return ownership_error("page occurrence definition is unresolved");
    const Position unit = index.find(p.unit_occurrence_ref, K::UnitOccurrence);
    if (!unit) return ownership_error("page occurrence unit owner is unresolved");
    // A page occurrence ties a page definition to a unit occurrence, and both must come from the
    // same unit definition. Otherwise a page of one schematic would sit in a placement of another.
    if (g.page_definitions[*definition].unit_definition_ref != g.unit_occurrences[*unit].unit_definition_ref) {
      return ownership_error("page occurrence definition has the wrong unit owner");
    }
    pages.owner_of.push_back(unit);
    ++pages.children[*unit];
  }
  return {};
}

// Fills `unit_parents`: for each placed unit occurrence, the unit occurrence
// of its parent.
ValidationResult check_hierarchy_ownership(const CompiledSchematicGraph& g, const GraphRowIndex& index,
                                           std::vector<Position>& unit_parents) {
  // For each unit occurrence, the position of the hierarchy row that places it. It detects a
  // second placement and later separates placed units from roots.
  std::vector<Position> hierarchy_of_unit(g.unit_occurrences.size());
  unit_parents.assign(g.unit_occurrences.size(), std::nullopt);
  for (std::uint32_t i = 0; i < g.hierarchy_occurrences.size(); ++i) {
    const HierarchyOccurrenceRow& h = g.hierarchy_occurrences[i];
    const Position page = index.find(h.parent_page_occurrence_ref, K::PageOccurrence);
    if (!page) return ownership_error("hierarchy parent page is unresolved");
    // The parent unit is stored in the hierarchy row as well as reachable through the parent page,
    // and the two must agree.
    if (g.page_occurrences[*page].unit_occurrence_ref != h.parent_unit_occurrence_ref) {
      return ownership_error("hierarchy parent page has the wrong unit owner");
    }
    // An earlier row whose child reference found no unit failed at once,
    // so only a found child can be placed twice.
    const Position child = index.find(h.child_unit_occurrence_ref, K::UnitOccurrence);
    if (child && hierarchy_of_unit[*child]) {
      return ownership_error("unit occurrence has multiple incoming hierarchy owners");
    }
    if (!child) return ownership_error("hierarchy child unit is unresolved");
    hierarchy_of_unit[*child] = i;
    const auto& back = g.unit_occurrences[*child].parent_hierarchy_occurrence_ref;
    // The link must hold both ways: the hierarchy row names the child, and the child names this
    // very row.
    if (!back || *back != h.id) return ownership_error("unit occurrence hierarchy inverse is inconsistent");
    // The parent page's owner was found for every page occurrence, and it is
    // this parent unit.
    unit_parents[*child] = index.find(h.parent_unit_occurrence_ref, K::UnitOccurrence);
  }
  // The loop above started from hierarchy rows, so it never saw units that no row places. Such a
  // unit must not claim a parent, even through a present but empty reference.
  for (std::uint32_t u = 0; u < g.unit_occurrences.size(); ++u) {
    const auto& parent = g.unit_occurrences[u].parent_hierarchy_occurrence_ref;
    const bool consistent = hierarchy_of_unit[u]
                                ? parent && *parent == g.hierarchy_occurrences[*hierarchy_of_unit[u]].id
                                : !parent.has_value();
    if (!consistent) return ownership_error("unit occurrence hierarchy inverse is inconsistent");
  }
  return {};
}

// Every walk ends at a marked unit or at a root and marks at least one
// unit, so the whole check is linear. Any cycle reads the same, so the
// order of the starting units does not matter.
ValidationResult check_hierarchy_acyclic(const std::vector<Position>& unit_parents) {
  // None is a unit not yet reached, Visiting is one on the current walk, and Done is one whose way
  // up is known to end at a root.
  enum Mark : std::uint8_t { None, Visiting, Done };
  std::vector<Mark> marks(unit_parents.size(), None);
  std::vector<std::uint32_t> path;
  for (std::uint32_t start = 0; start < unit_parents.size(); ++start) {
    if (marks[start] == Done) continue;
    path.clear();
    // Each unit has at most one parent, so following parents is a single chain and needs no stack
    // of branches.
    Position x = start;
    while (x) {
      // The walk came back to a unit of its own path. With unit 0 under 1 and 1 under 0, starting
      // at 0 marks 0 and 1, then meets 0 again as Visiting. A unit that is its own parent is
      // caught on the second step.
      if (marks[*x] == Visiting) {
        return std::unexpected(contract_error(kHierarchyCycle, "$.hierarchy_occurrences", kHierarchyAcyclic));
      }
      if (marks[*x] == Done) break;
      marks[*x] = Visiting;
      path.push_back(*x);
      x = unit_parents[*x];
    }
    // Marking the path only after the walk keeps the two cases apart: meeting an earlier walk's
    // unit is harmless, meeting one of this walk is a cycle.
    for (std::uint32_t u : path) marks[u] = Done;
  }
  return {};
}

// A terminal must lie on the same page as the component and the local net it names. Component pins
// have the further duty to name their component and logical pin, or to carry the diagnostic that
// says why they do not.
ValidationResult check_terminal_ownership(const CompiledSchematicGraph& g, const GraphRowIndex& index) {
  for (const TerminalOccurrenceRow& t : g.terminal_occurrences) {
    if (t.component_occurrence_ref) {
      const Position c = index.find(*t.component_occurrence_ref, K::ComponentOccurrence);
      if (!c) return ownership_error("terminal component owner is unresolved");
      if (g.component_occurrences[*c].page_occurrence_ref != t.page_occurrence_ref) {
        return ownership_error("terminal and component occurrence owners differ");
      }
    }
    if (t.local_net_occurrence_ref) {
      const Position n = index.find(*t.local_net_occurrence_ref, K::LocalNetOccurrence);
      if (!n) return ownership_error("terminal local-net owner is unresolved");
      if (g.local_net_occurrences[*n].page_occurrence_ref != t.page_occurrence_ref) {
        return ownership_error("terminal and local-net occurrence owners differ");
      }
    }
    if (t.role == TerminalRole::ComponentPin) {
      if (!t.component_occurrence_ref && !t.carries(ResolutionDiagnostic::ComponentOccurrenceUnresolved)) {
        return ownership_error("component-pin terminal needs component ownership or a diagnostic");
      }
      // Only the presence of the logical pin reference is tested. It is not looked up, as the
      // index holds rows of this graph only.
      if (!t.design_component_pin_ref && !t.carries(ResolutionDiagnostic::LogicalPinUnresolved)) {
        return ownership_error("component-pin terminal needs logical-pin ownership or a diagnostic");
      }
    }
  }
  return {};
}

// Works in two passes. The first checks each binding and marks the sheet entries it binds; the
// second goes over the sheet entries and demands a binding or a diagnostic, so it relies on the
// marks being complete.
ValidationResult check_binding_ownership(const CompiledSchematicGraph& g, const GraphRowIndex& index) {
  std::vector<bool> bound_sheet_entries(g.terminal_occurrences.size(), false);
  for (const HierarchyTerminalBindingRow& b : g.hierarchy_terminal_bindings) {
    const Position h = index.find(b.hierarchy_occurrence_ref, K::HierarchyOccurrence);
    if (!h) return ownership_error("binding hierarchy is unresolved");
    const Position parent = index.find(b.parent_terminal_occurrence_ref, K::TerminalOccurrence);
    if (!parent) return ownership_error("binding parent terminal is unresolved");
    const Position child = index.find(b.child_terminal_occurrence_ref, K::TerminalOccurrence);
    if (!child) return ownership_error("binding child terminal is unresolved");
    const TerminalOccurrenceRow& p = g.terminal_occurrences[*parent];
    const TerminalOccurrenceRow& c = g.terminal_occurrences[*child];
    const HierarchyOccurrenceRow& placement = g.hierarchy_occurrences[*h];
    // The direction is fixed: the parent side is a sheet entry and the child side is a port. A
    // pair given the other way round is rejected.
    if (p.role != TerminalRole::SheetEntry || c.role != TerminalRole::Port) {
      return ownership_error("hierarchy binding must connect a sheet_entry to a port");
    }
    if (p.page_occurrence_ref != placement.parent_page_occurrence_ref) {
      return ownership_error("hierarchy binding parent terminal has wrong page owner");
    }
    // The child's page must be a page of the placed unit.
    const Position child_page = index.find(c.page_occurrence_ref, K::PageOccurrence);
    // A child terminal whose page is not found gives the same error as one on a page of another
    // unit.
    if (!child_page || g.page_occurrences[*child_page].unit_occurrence_ref != placement.child_unit_occurrence_ref) {
      return ownership_error("hierarchy binding child terminal has wrong unit owner");
    }
    // The first net that is present and not empty sets the value, and later ones must equal it.
    // Parent "N1", no child net and binding "N1" pass; a child net "N2" would fail. If none is
    // set, there is nothing to compare.
    std::optional<std::string_view> net;
    for (const OptionalText* ref : {&p.design_net_ref, &c.design_net_ref, &b.design_net_ref}) {
      if (!*ref || (**ref).empty()) continue;
      if (net && *net != **ref) return ownership_error("hierarchy binding resolves to different design nets");
      net = **ref;
    }
    // A mark, not a count, so several bindings may name the same sheet entry.
    bound_sheet_entries[*parent] = true;
  }
  if (g.hierarchy_occurrences.empty() || g.terminal_occurrences.empty()) return {};
  // Every parent page was found when the hierarchy was checked.
  std::vector<bool> pages_with_sheets(g.page_occurrences.size(), false);
  for (const HierarchyOccurrenceRow& h : g.hierarchy_occurrences) {
    if (const Position page = index.find(h.parent_page_occurrence_ref, K::PageOccurrence)) pages_with_sheets[*page] = true;
  }
  for (std::uint32_t i = 0; i < g.terminal_occurrences.size(); ++i) {
    const TerminalOccurrenceRow& t = g.terminal_occurrences[i];
    if (t.role != TerminalRole::SheetEntry) continue;
    const Position page = index.find(t.page_occurrence_ref, K::PageOccurrence);
    // Sheet entries on a page that is no hierarchy row's parent are exempt from the net and
    // binding rules.
    if (!page || !pages_with_sheets[*page]) continue;
    // Comes before the test for a binding, so a bound sheet entry must also have a design net or
    // the diagnostic.
    if (!t.design_net_ref && !t.carries(ResolutionDiagnostic::DesignNetUnresolved)) {
      return ownership_error("hierarchy sheet-entry terminal needs a design net or diagnostic");
    }
    if (bound_sheet_entries[i]) continue;
    if (!t.carries(ResolutionDiagnostic::HierarchyTerminalBindingUnresolved)) {
      return ownership_error("hierarchy sheet-entry terminal needs a binding or diagnostic");
    }
  }
  return {};
}

// Gives the row kind, and so the table, that a link's target is looked up in. It must agree with
// the switch in target_page, which uses the position found under this kind to read a table.
GraphRowKind kind_of_target(ArtifactTargetType type) {
  switch (type) {
    case ArtifactTargetType::ComponentOccurrence: return K::ComponentOccurrence;
    case ArtifactTargetType::HierarchyOccurrence: return K::HierarchyOccurrence;
    case ArtifactTargetType::TerminalOccurrence: return K::TerminalOccurrence;
    case ArtifactTargetType::LocalNetOccurrence: return K::LocalNetOccurrence;
    case ArtifactTargetType::PageOccurrence: return K::PageOccurrence;
  }
  return K::ComponentOccurrence;
}

// The page a link's target lies on, or none when the target row is missing.
const RowId* target_page(const CompiledSchematicGraph& g, const GraphRowIndex& index, ArtifactTargetType type,
                         const RowId& ref) {
  const Position row = index.find(ref, kind_of_target(type));
  if (!row) return nullptr;
  switch (type) {
    case ArtifactTargetType::ComponentOccurrence: return &g.component_occurrences[*row].page_occurrence_ref;
    // A hierarchy occurrence is drawn on the page that holds the sheet, so its page is the parent
    // page and not a page of the child unit.
    case ArtifactTargetType::HierarchyOccurrence: return &g.hierarchy_occurrences[*row].parent_page_occurrence_ref;
    case ArtifactTargetType::TerminalOccurrence: return &g.terminal_occurrences[*row].page_occurrence_ref;
    case ArtifactTargetType::LocalNetOccurrence: return &g.local_net_occurrences[*row].page_occurrence_ref;
    // A page lies on itself, so its own id is returned. A link to a page must therefore sit on
    // that same page.
    case ArtifactTargetType::PageOccurrence: return &g.page_occurrences[*row].id;
  }
  return nullptr;
}

// For each link, the first link in table order with the same page,
// artifact key and element id (itself when it is the first).
std::vector<std::uint32_t> first_links_of_selectors(const RowTable<GraphicalArtifactLinkRow>& links) {
  // At most one slot is taken per link, so the link count is enough and no growth is needed. The
  // entries are link positions.
  HashSlots slots(links.size());
  std::vector<std::uint32_t> first(links.size());
  for (std::uint32_t i = 0; i < links.size(); ++i) {
    const GraphicalArtifactLinkRow& link = links[i];
    // The hash only narrows the search; the comparison below decides on the three fields
    // themselves, so two selectors with equal hashes stay apart.
    const std::uint64_t hash = keyed_hash_combine(
        keyed_hash_combine(row_id_hash(link.page_occurrence_ref), keyed_hash(link.artifact_key)),
        keyed_hash(link.element_id));
    const std::size_t s = slots.probe(hash, [&](std::uint32_t e) {
      const GraphicalArtifactLinkRow& other = links[e];
      return other.page_occurrence_ref == link.page_occurrence_ref && other.artifact_key == link.artifact_key &&
             other.element_id == link.element_id;
    });
    if (slots.used(s)) {
      // When links 0 and 2 share a selector and link 1 does not, the result is {0, 1, 0}.
      first[i] = slots.entry(s);
    } else {
      slots.set(s, i, hash);
      first[i] = i;
    }
  }
  return first;
}

// One drawn element may be linked more than once, but only to the same target. Each target must
// exist, have the kind its link states, and lie on the link's page.
ValidationResult check_artifact_targets(const CompiledSchematicGraph& g, const GraphRowIndex& index) {
  const auto& links = g.graphical_artifact_links;
  const std::vector<std::uint32_t> first = first_links_of_selectors(links);
  for (std::uint32_t i = 0; i < links.size(); ++i) {
    const GraphicalArtifactLinkRow& link = links[i];
    const GraphicalArtifactLinkRow& earlier = links[first[i]];
    // Comparing with the first link alone is enough: if all links of a selector equal the first,
    // they equal each other. A first link is compared with itself and passes.
    if (earlier.target_type != link.target_type || earlier.target_ref != link.target_ref) {
      return ownership_error("graphical artifact selector resolves to multiple targets");
    }
    auto r = check_reference(index, link.target_ref, kind_of_target(link.target_type),
                             [] { return std::string("$.graphical_artifact_links[].target_ref"); });
    if (!r) return r;
    const RowId* page = target_page(g, index, link.target_type, link.target_ref);
    // An empty target reference passes the reference check above and is rejected here.
    if (!page) return ownership_error("graphical artifact target is unresolved");
    if (*page != link.page_occurrence_ref) return ownership_error("graphical artifact target has wrong page owner");
  }
  return {};
}

// The order matters: page owners are filled before the listings that use them are checked, parents
// are filled before the cycle check walks them, and the binding check counts on parent pages
// already found by the hierarchy check.
ValidationResult check_ownership(const CompiledSchematicGraph& g, const GraphRowIndex& index) {
  if (auto r = check_page_definitions_listed(g, index); !r) return r;
  Ownership pages;
  if (auto r = check_page_occurrence_owners(g, index, pages); !r) return r;
  for (std::uint32_t u = 0; u < g.unit_occurrences.size(); ++u) {
    auto r = check_listed_by_owner(g.unit_occurrences[u].page_occurrence_refs, u, pages, index, K::PageOccurrence,
                                   "page occurrence is not listed by its owning unit occurrence",
                                   "unit occurrence page ownership inverse is inconsistent");
    if (!r) return r;
  }
  std::vector<Position> unit_parents;
  if (auto r = check_hierarchy_ownership(g, index, unit_parents); !r) return r;
  if (auto r = check_hierarchy_acyclic(unit_parents); !r) return r;
  if (auto r = check_terminal_ownership(g, index); !r) return r;
  if (auto r = check_binding_ownership(g, index); !r) return r;
  return check_artifact_targets(g, index);
}

}  // namespace

// Reserving room for the entries avoids moving them while the expected number of rows is added.
GraphRowIndex::GraphRowIndex(std::size_t rows) : slots_(rows) { entries_.reserve(rows); }

// Returns the slot that holds `id`, or a free one when it is absent, so callers must ask whether
// the slot is used before reading it. Slots hold positions in `entries_`, and the ids are compared
// there.
std::size_t GraphRowIndex::slot_of(const RowId& id, std::uint64_t hash) const {
  return slots_.probe(hash, [&](std::uint32_t e) { return entries_[e].id == id; });
}

// Returns false and leaves the index as it was when the id is already present, whatever kind it
// was stored under.
bool GraphRowIndex::insert(const RowId& id, GraphRowKind kind, std::size_t index) {
  const std::uint64_t hash = row_id_hash(id);
  const std::size_t s = slot_of(id, hash);
  if (slots_.used(s)) return false;
  // Made for a given number of rows; should more come, it grows.
  const std::size_t free =
      slots_.room_for(entries_.size(), s, hash, [&](std::uint32_t e) { return row_id_hash(entries_[e].id); });
  // The slot gets the position the entry is about to have, so it must be set before the push
  // changes the size.
  slots_.set(free, static_cast<std::uint32_t>(entries_.size()), hash);
  entries_.push_back({id, static_cast<std::uint32_t>(index), kind});
  return true;
}

std::optional<GraphRowIndex::Row> GraphRowIndex::find(const RowId& id) const {
  const std::size_t s = slot_of(id, row_id_hash(id));
  if (!slots_.used(s)) return std::nullopt;
  const Entry& e = entries_[slots_.entry(s)];
  return Row{e.kind, e.index};
}

// The position is meaningful only in the table of its kind, so a row of another kind counts as not
// found. Callers can index that table with the result without a further check.
std::optional<std::uint32_t> GraphRowIndex::find(const RowId& id, GraphRowKind kind) const {
  const auto row = find(id);
  if (!row || row->kind != kind) return std::nullopt;
  return row->index;
}

// Besides naming the row types, this text is the message of a wrong-kind reference error.
std::string_view graph_row_literal(GraphRowKind kind) {
  switch (kind) {
    case GraphRowKind::UnitDefinition: return kUnitDefinitionType;
    case GraphRowKind::PageDefinition: return kPageDefinitionType;
    case GraphRowKind::UnitOccurrence: return kUnitOccurrenceType;
    case GraphRowKind::PageOccurrence: return kPageOccurrenceType;
    case GraphRowKind::HierarchyOccurrence: return kHierarchyOccurrenceType;
    case GraphRowKind::ComponentOccurrence: return kComponentOccurrenceType;
    case GraphRowKind::LocalNetOccurrence: return kLocalNetOccurrenceType;
    case GraphRowKind::TerminalOccurrence: return kTerminalOccurrenceType;
    case GraphRowKind::HierarchyTerminalBinding: return kHierarchyTerminalBindingType;
    case GraphRowKind::GraphicalArtifactLink: return kGraphicalArtifactLinkType;
  }
  return kUnitDefinitionType;
}

// Runs before the ids are looked at, so a graph with a foreign schema fails as unsupported and not
// on some detail of its rows. The header comes first, then the row types table by table, then the
// artifact keys.
ValidationResult check_graph_contract_literals(const CompiledSchematicGraph& g) {
  if (g.schema != kGraphSchema) return std::unexpected(contract_error(kUnsupportedContract, "$.schema", kLiteralMismatch));
  if (g.type != kGraphType) return std::unexpected(contract_error(kUnsupportedContract, "$.type", kLiteralMismatch));
  if (g.identity_namespace != kGraphIdentityNamespace) {
    return std::unexpected(contract_error(kUnsupportedContract, "$.identity_namespace", kLiteralMismatch));
  }
  if (auto r = check_row_type_literal("unit_definitions", g.unit_definitions, kUnitDefinitionType); !r) return r;
  if (auto r = check_row_type_literal("page_definitions", g.page_definitions, kPageDefinitionType); !r) return r;
  if (auto r = check_row_type_literal("unit_occurrences", g.unit_occurrences, kUnitOccurrenceType); !r) return r;
  if (auto r = check_row_type_literal("page_occurrences", g.page_occurrences, kPageOccurrenceType); !r) return r;
  if (auto r = check_row_type_literal("hierarchy_occurrences", g.hierarchy_occurrences, kHierarchyOccurrenceType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("component_occurrences", g.component_occurrences, kComponentOccurrenceType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("local_net_occurrences", g.local_net_occurrences, kLocalNetOccurrenceType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("terminal_occurrences", g.terminal_occurrences, kTerminalOccurrenceType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("hierarchy_terminal_bindings", g.hierarchy_terminal_bindings,
                                      kHierarchyTerminalBindingType);
      !r) {
    return r;
  }
  if (auto r = check_row_type_literal("graphical_artifact_links", g.graphical_artifact_links,
                                      kGraphicalArtifactLinkType);
      !r) {
    return r;
  }
  for (std::size_t i = 0; i < g.graphical_artifact_links.size(); ++i) {
    if (auto r = check_artifact_key_literal(i, g.graphical_artifact_links[i].artifact_key); !r) return r;
  }
  return {};
}

// The form is checked before the insert, so a malformed or empty id never enters the index. Both
// errors give the path "$.id" without the table or row.
ValidationResult check_graph_row_id(GraphRowIndex& index, const RowId& id, GraphRowKind kind, std::size_t row) {
  if (!has_row_id_form(id)) return std::unexpected(contract_error(kInvalidRowId, "$.id", kRowIdForm));
  if (!index.insert(id, kind, row)) return std::unexpected(contract_error(kDuplicateRowId, "$.id", kRowIdUnique));
  return {};
}

ValidationResult check_graph_reference(const GraphRowIndex& index, const RowId& reference, GraphRowKind expected,
                                       std::string path) {
  // The path is moved out only if the check fails, and check_reference asks for it at most once.
  return check_reference(index, reference, expected, [&] { return std::move(path); });
}

ValidationResult validate_compiled_graph(const CompiledSchematicGraph& graph) {
  if (auto r = check_graph_contract_literals(graph); !r) return r;
  // Made for the exact number of rows, and filled completely before any reference is looked up.
  GraphRowIndex index(row_count(graph));
  if (auto r = build_row_index(graph, index); !r) return r;
  if (auto r = check_references(graph, index); !r) return r;
  return check_ownership(graph, index);
}

}  // namespace sarvel
