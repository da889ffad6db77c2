// The root reader of one VoDur schematic text.
#include "core/schematic_source/schematic_source.h"

#include <utility>

#include "core/schematic_bundle_indexes/library_lookup_index.h"
#include "core/schematic_source/readers.h"
#include "core/schematic_source/symbols/placed_symbol_reader.h"
#include "core/text_arena.h"

namespace sarvel {
namespace {

// The head paths the root projection selects; nothing else of the file is read.
std::vector<std::vector<std::string>> root_head_paths() {
  // Written without the root head, which the loop below puts in front: {"sheet", "pin"} becomes
  // vodur_sch, sheet, pin. A reader that looks for a further head among the selected forms needs
  // its path added here.
  const std::vector<std::vector<std::string>> children{
      {"version"},
      {"generator"},
      {"generator_version"},
      {"uuid"},
      {"title_block"},
      {"title_block", "title"},
      {"title_block", "date"},
      {"title_block", "rev"},
      {"title_block", "company"},
      {"title_block", "comment"},
      {"sheet"},
      {"sheet", "uuid"},
      {"sheet", "property"},
      {"sheet", "in_bom"},
      {"sheet", "on_board"},
      {"sheet", "dnp"},
      {"sheet", "exclude_from_sim"},
      {"sheet", "pin"},
      {"sheet", "instances"},
      {"sheet_instances"},
      {"wire"},
      {"bus"},
      {"bus_entry"},
      {"bus_alias"},
      {"junction"},
      {"no_connect"},
      {"label"},
      {"global_label"},
      {"hierarchical_label"},
      {"symbol"},
      {"lib_symbols"},
      {"symbol_instances"},
  };
  // The root's own path is listed too, because parse_schematic_source counts the depth-0 forms it
  // gets back.
  std::vector<std::vector<std::string>> paths{{"vodur_sch"}};
  for (const auto& tail : children) {
    std::vector<std::string> path{"vodur_sch"};
    path.insert(path.end(), tail.begin(), tail.end());
    paths.push_back(std::move(path));
  }
  return paths;
}

const sexpr::ProjectionSelector& root_selector() {
  static const sexpr::ProjectionSelector selector = [] {
    sexpr::ProjectionSelector s;
    s.paths = root_head_paths();
    // The range covers the root at depth 0 up to the longest paths above, such as vodur_sch,
    // sheet, pin with its last head at depth 2. A longer path would need a larger max_depth.
    s.min_depth = 0;
    s.max_depth = 2;
    return s;
  }();
  return selector;
}

// Entry 1 of a head path is the depth-1 ancestor, so a pin inside a sheet passes while a title
// inside title_block, also at depth 2, does not. The form's place has a meaning only in the
// selector it was projected with, hence the shared compiled one.
bool is_sheet_child(const TokenForm& form) {
  const sexpr::CompiledSelector& paths = compiled_root_selector();
  return form.depth == 2 && paths.path_length(form.place) >= 2 && paths.path_entry(form.place, 1) == "sheet";
}

}  // namespace

// Built on the first call and then shared, so the places set while tokenizing and those looked up
// later refer to the same tree.
const sexpr::CompiledSelector& compiled_root_selector() {
  static const sexpr::CompiledSelector compiled(root_selector());
  return compiled;
}

std::expected<void, CoreError> read_unique_scalar(std::optional<std::string>& slot, const TokenText& text,
                                                  const TokenForm& form, std::string_view source_path,
                                                  std::uint64_t max_string_bytes) {
  const std::string head(form.head.value_or("scalar"));
  // A form without a scalar is an error below, so a filled slot means the head was seen before.
  // The second form is refused unread, even if it repeats the same value.
  if (slot) return std::unexpected(schematic_error(source_path, "duplicate " + head + " form"));
  auto scalars = read_form_scalars(text, form, 1, source_path, max_string_bytes, FormFamily::SheetLevel);
  if (!scalars) return std::unexpected(scalars.error());
  if (scalars->empty()) return std::unexpected(schematic_error(source_path, head + " form is missing its value"));
  slot = std::move(scalars->front());
  return {};
}

// Runs the tokenizer once, then one pass over the selected forms for the root scalars and sheets,
// then a separate reader for each remaining kind of object. The first error is returned and the
// partly filled source is dropped, so with several faults in a file the order of the steps decides
// which one is reported.
std::expected<SchematicSource, CoreError> parse_schematic_source(std::string_view text_bytes,
                                                                 std::string_view source_path,
                                                                 const SchematicSourceLimits& limits) {
  const sexpr::ProjectionLimits projection_limits{limits.max_source_bytes, limits.max_depth,
                                                  limits.max_selected_forms, sexpr::kProjectionMaxHeadBytes};
  // The one lexing pass: every reader below walks these tokens.
  sexpr::TokenArray tokens;
  auto projected = sexpr::tokenize_and_link(text_bytes, tokens, compiled_root_selector(), projection_limits);
  const TokenText text = sexpr::whole_text(tokens);
  if (!projected) return std::unexpected(core_error_from_diagnostic(source_path, projected.error()));
  const SelectedForms forms = *projected;

  std::uint64_t roots = 0;
  bool root_is_schematic = false;
  for (const TokenForm& form : forms) {
    if (form.depth != 0) continue;
    ++roots;
    // Holds the answer for the last depth-0 form, which is enough because the test below also
    // demands that there is exactly one. Two vodur_sch roots fail, as does a text with none.
    root_is_schematic = form.head && *form.head == "vodur_sch";
  }
  if (roots != 1 || !root_is_schematic) {
    return std::unexpected(schematic_error(source_path, "schematic source must contain exactly one vodur_sch root"));
  }

  SchematicSource source;
  source.path = std::string(source_path);
  // Shared by the sheet reader and the sheet_instances branch, so that the page-instance limits
  // bound the sum of both and not each by itself.
  SheetPageInstanceTotals page_totals;
  SheetReader sheet_reader(text, source_path, limits, page_totals);
  // Relies on the forms being in text order: a sheet comes before its children, so sheets.back()
  // is the parent of the child being read.
  for (const TokenForm& form : forms) {
    if (form.depth == 1 && form.head) {
      const std::string_view head = *form.head;
      std::optional<std::string>* scalar = head == "version"             ? &source.version
                                           : head == "generator"         ? &source.generator
                                           : head == "generator_version" ? &source.generator_version
                                           : head == "uuid"              ? &source.uuid
                                                                         : nullptr;
      if (scalar != nullptr) {
        if (auto read = read_unique_scalar(*scalar, text, form, source_path, limits.max_string_bytes); !read) {
          return std::unexpected(read.error());
        }
      } else if (head == "sheet") {
        if (auto begun = sheet_reader.begin(source.sheets); !begun) return std::unexpected(begun.error());
      } else if (head == "sheet_instances") {
        auto entries = read_sheet_page_instances(text, form, source_path, limits.max_sheet_page_instances,
                                                 limits.max_sheet_page_instance_path_bytes, page_totals);
        if (!entries) return std::unexpected(entries.error());
        source.sheet_instances = std::move(entries->entries);
        source.sheet_instance_paths = std::move(entries->paths);
      }
    } else if (is_sheet_child(form) && !source.sheets.empty()) {
      if (auto read = sheet_reader.read_child(source.sheets.back(), form); !read) {
        return std::unexpected(read.error());
      }
    }
  }

  // Called even when the file has no sheet, so it must accept an empty list.
  sheet_reader.finish(source.sheets);

  auto title_block = parse_title_block(text, forms, source_path, limits);
  if (!title_block) return std::unexpected(title_block.error());
  source.title_block = std::move(*title_block);

  auto placed = parse_placed_symbols(text, source_path, forms, limits);
  if (!placed) return std::unexpected(placed.error());
  source.placed_symbols = std::move(*placed);

  auto library = parse_library_symbol(text, source_path, forms, limits);
  if (!library) return std::unexpected(library.error());
  source.library_symbols = std::move(*library);

  {
    // Every stage and occurrence asks which library symbol a placed symbol
    // names: looked up once here, by texts that may be long. The index
    // views the library names and goes once they are linked.
    auto library_index = build_library_lookup_index(source.library_symbols, source_path,
                                                    limits.max_library_lookup_key_bytes);
    if (!library_index) return std::unexpected(library_index.error());
    // Needs both the placed symbols and the library symbols in `source`, so their two readers have
    // to run before this block. The library symbols must not be changed while the index exists.
    link_library_symbols(source, *library_index);
  }

  auto aliases = parse_bus_alias(text, source_path, forms, limits);
  if (!aliases) return std::unexpected(aliases.error());
  source.bus_aliases = std::move(*aliases);

  auto legacy = parse_legacy_symbol_instances(text, source_path, forms, limits);
  if (!legacy) return std::unexpected(legacy.error());
  // The records view the block of texts, so the two must be handed over and kept together. The
  // block sits behind a shared pointer, so it stays at its address when the source is moved.
  source.legacy_instances = std::move(legacy->records);
  source.legacy_texts = std::move(legacy->texts);

  auto objects = parse_connectivity_objects(text, source_path, forms, limits);
  if (!objects) return std::unexpected(objects.error());
  // Moved field by field: a new kind of object in ConnectivityObjects reaches the source only with
  // a line of its own here.
  source.wires = std::move(objects->wires);
  source.buses = std::move(objects->buses);
  source.bus_entries = std::move(objects->bus_entries);
  source.junctions = std::move(objects->junctions);
  source.no_connects = std::move(objects->no_connects);
  source.labels = std::move(objects->labels);
  source.label_texts = std::move(objects->label_texts);

  // Checked after all the readers, so an error from any of them is reported first. A sheet that
  // never named a file and one that named an empty one are treated alike, and a single such sheet
  // rejects the whole schematic.
  for (const SchematicSheet& sheet : source.sheets) {
    if (sheet.file.empty()) return std::unexpected(schematic_error(source_path, "hierarchical sheet is missing Sheetfile"));
  }
  return source;
}

// Passes on wires, buses, bus entries and junctions; labels and no-connects are not handed to the
// index.
std::expected<ConnectivityPointIndex, CoreError> index_connectivity_points(const SchematicSource& source) {
  return index_connectivity_points(source.wires, source.buses, source.bus_entries, source.junctions, source.path);
}

}  // namespace sarvel

namespace sarvel {

// Hashes where a text lies and how long it is, not its characters, so the cost does not grow with
// the text. Equal characters at another address make a different key.
std::size_t DerivedSheetTexts::KeyHash::operator()(const Key& key) const {
  // Addresses and positions, which no input picks.
  const std::uint64_t seed = keyed_hash_words(key.symbol, reinterpret_cast<std::uintptr_t>(key.data));
  return static_cast<std::size_t>(keyed_hash_words(seed, key.size));
}

// Gives null when nothing was kept for this symbol and this very view. A copy of the text
// elsewhere does not find the entry, so callers must pass the view they kept it under.
const std::string* DerivedSheetTexts::find(std::uint64_t symbol, std::string_view from) const {
  const auto at = texts_.find(Key{symbol, from.data(), from.size()});
  return at == texts_.end() ? nullptr : &at->second;
}

// The storage behind `from` must outlive the entry: if its address were reused for another text of
// the same length, the old value would be found for it. When the key exists, `text` is ignored and
// the earlier value is returned.
std::string_view DerivedSheetTexts::keep(std::uint64_t symbol, std::string_view from, std::string text) {
  // A table's values stay where they are as it grows; one kept before is
  // never replaced, as records view it.
  return texts_.try_emplace(Key{symbol, from.data(), from.size()}, std::move(text)).first->second;
}

// Short texts are hashed again on each call. From kOnceBytes up the characters are read once and
// the result is remembered by address and length, so the text must not change in place afterwards.
std::uint64_t DerivedSheetTexts::hash_of(std::string_view text) {
  if (text.size() < TextArena::kOnceBytes) return keyed_hash(text);
  // The symbol is a constant 0 because the hash depends on the text alone. The 0 stored as value
  // is a placeholder that the next line replaces for a new entry.
  const auto [at, added] = hashes_.try_emplace(Key{0, text.data(), text.size()}, 0);
  if (added) at->second = keyed_hash(text);
  return at->second;
}

}  // namespace sarvel
