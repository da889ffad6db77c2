// Hierarchical sheets, their pins and page instances.
#include <array>
#include <limits>
#include <utility>

#include "core/schematic_source/readers.h"
#include "core/sexpr/string_decoder.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kSheetPinSelectedForms = 8;

// Both spellings of each property name are accepted, matched byte for byte, so a name in other
// letter case is stored as an ordinary property and sets nothing.
bool is_sheet_name_property(std::string_view name) { return name == "Sheetname" || name == "Sheet name"; }
bool is_sheet_file_property(std::string_view name) { return name == "Sheetfile" || name == "Sheet file"; }

// A quoted atom gives its decoded content and a bare one its bytes as written, so a head or value
// reads the same either way. The result is its own string and does not depend on the token array.
std::string atom_text(const sexpr::TokenArray& array, const sexpr::Token& token) {
  if (token.is_string()) return *sexpr::decode_quoted_string(array.text_of(token), sexpr::kNoDecodedByteLimit);
  return std::string(array.text_of(token));
}

}  // namespace

LabelShape label_shape_from_keyword(std::optional<std::string_view> keyword) {
  static constexpr std::array<std::pair<std::string_view, LabelShape>, 9> kShapes{{
      {"input", LabelShape::Input},
      {"output", LabelShape::Output},
      {"bidirectional", LabelShape::Bidirectional},
      {"tri_state", LabelShape::TriState},
      {"passive", LabelShape::Passive},
      {"dot", LabelShape::Dot},
      {"round", LabelShape::Round},
      {"diamond", LabelShape::Diamond},
      {"rectangle", LabelShape::Rectangle},
  }};
  if (!keyword) return LabelShape::Input;
  for (const auto& [text, shape] : kShapes) {
    if (text == *keyword) return shape;
  }
  return LabelShape::Input;
}

// Walks the tokens flat, without tracking depth: three marks say what the next atom means. For
// `(path "/a" (page "1"))`, the open sets head_mark, the atom `path` sets path_mark and "/a"
// becomes current_path; the inner form then sets page_mark, and "1" adds the entry {0, 2, 1}.
// `totals` belongs to the caller and runs on across calls; what was charged before a failure stays
// charged.
std::expected<SheetPageInstances, CoreError> read_sheet_page_instances(
    const TokenText& text, const TokenForm& form, std::string_view source_path,
    std::uint64_t max_sheet_page_instances, std::uint64_t max_sheet_page_instance_path_bytes,
    SheetPageInstanceTotals& totals) {
  // Each entry as where its path lies in `paths`, its length and its page:
  // the views are made once the paths are all read.
  struct Entry {
    std::size_t at;
    std::size_t size;
    std::uint64_t page;
  };
  std::vector<Entry> entries;
  std::string paths;
  // Closing a form does not reset this, so a page takes the latest path read before it, and a page
  // with no path before it gets an empty one.
  std::optional<std::string> current_path;
  // Where current_path was kept, once an entry needed it.
  constexpr std::size_t kNotKept = std::numeric_limits<std::size_t>::max();
  // Zero is a real offset, that of the first path kept, so the largest size_t marks "not kept"
  // instead.
  std::size_t current_at = kNotKept;
  bool head_mark = false;
  bool path_mark = false;
  bool page_mark = false;
  FormTokens tokens(text, form);
  const sexpr::TokenArray& array = tokens.array();
  while (true) {
    auto next = tokens.next();
    if (!next) return std::unexpected(core_error_from_diagnostic(source_path, next.error()));
    if (!*next) break;
    const sexpr::Token token = **next;
    if (token.is_open()) {
      head_mark = true;
      // A nested form cancels a value still awaited: in `(path (x) "/a")` the last atom is
      // ignored.
      path_mark = false;
      page_mark = false;
      continue;
    }
    if (token.is_close()) {
      head_mark = path_mark = page_mark = false;
      continue;
    }
    if (head_mark) {
      const std::string head = atom_text(array, token);
      path_mark = head == "path";
      page_mark = head == "page";
      head_mark = false;
      continue;
    }
    if (path_mark) {
      // The new path counts as not kept even when its text equals an earlier one, so sharing
      // happens only among the pages that follow one path atom.
      current_path = atom_text(array, token);
      current_at = kNotKept;
    } else if (page_mark) {
      // Page text that does not parse as a number is skipped without an error, and neither total
      // is charged for it.
      if (auto page = parse_decimal_u64(atom_text(array, token))) {
        const std::string_view path = current_path ? std::string_view(*current_path) : std::string_view();
        if (totals.count == std::numeric_limits<std::uint64_t>::max()) {
          return std::unexpected(resource_limit_error(source_path, "sheet page instance count overflowed"));
        }
        // Tested before counting, so exactly the limit is allowed: with a limit of 3, the fourth
        // entry fails.
        if (totals.count >= max_sheet_page_instances) {
          return std::unexpected(resource_limit_error(source_path, "sheet page instance count exceeds its limit"));
        }
        ++totals.count;
        std::uint64_t bytes = 0;
        // The path is charged in full for each entry, though its bytes are kept once: two pages
        // under a 10-byte path charge 20 and add 10 to `paths`.
        if (__builtin_add_overflow(totals.path_bytes, static_cast<std::uint64_t>(path.size()), &bytes)) {
          return std::unexpected(resource_limit_error(source_path, "sheet page instance path bytes overflowed"));
        }
        totals.path_bytes = bytes;
        if (bytes > max_sheet_page_instance_path_bytes) {
          return std::unexpected(
              resource_limit_error(source_path, "sheet page instance path bytes exceed their limit"));
        }
        // Appended only when a page needs it, so a path without pages takes no room. Entries hold
        // offsets because `paths` may move as it grows, which would leave views dangling.
        if (current_at == kNotKept) {
          current_at = paths.size();
          paths += path;
        }
        entries.push_back({current_at, path.size(), *page});
      }
    }
    // Only the first atom after the head counts as the value; further atoms of the same form find
    // no mark set.
    head_mark = path_mark = page_mark = false;
  }
  SheetPageInstances out;
  // Copied, not moved: the block keeps no room to grow.
  if (!paths.empty()) out.paths = std::make_shared<const std::string>(paths);
  const std::string_view kept = out.paths ? std::string_view(*out.paths) : std::string_view();
  out.entries.reserve(entries.size());
  // If no path bytes were kept, `paths` stays null and each offset and size is 0, so substr still
  // gets a valid range. Otherwise the views are good only while the shared block lives, so entries
  // and block must travel together.
  for (const Entry& entry : entries) out.entries.push_back({kept.substr(entry.at, entry.size), entry.page});
  return out;
}

std::expected<SheetPageInstances, CoreError> read_sheet_page_instances(
    std::string_view text, const sexpr::ProjectedForm& form, std::string_view source_path,
    std::uint64_t max_sheet_page_instances, std::uint64_t max_sheet_page_instance_path_bytes,
    SheetPageInstanceTotals& totals) {
  // The result holds its own copy of the paths, so it views nothing in the text cut for this call.
  return read_cut_form(text, form, source_path, [&](const TokenText& own, const TokenForm& whole) {
    return read_sheet_page_instances(own, whole, source_path, max_sheet_page_instances,
                                     max_sheet_page_instance_path_bytes, totals);
  });
}

SheetReader::SheetReader(const TokenText& text, std::string_view source_path, const SchematicSourceLimits& limits,
                         SheetPageInstanceTotals& totals)
    : text_(text), source_path_(source_path), limits_(limits), totals_(totals) {}

// Hands the texts gathered by read_child to the sheet they belong to, then empties the buffers so
// that the next sheet starts from none.
void SheetReader::finish_properties(SchematicSheet& sheet) {
  keep_text_pairs(property_texts_, property_sizes_, sheet.property_texts, sheet.properties);
  property_texts_.clear();
  property_sizes_.clear();
}

void SheetReader::finish(std::vector<SchematicSheet>& sheets) {
  // No further begin() comes to close the last sheet, so its properties are handed over here;
  // without this call they would be missing from it.
  if (!sheets.empty()) finish_properties(sheets.back());
  // The file's largest lists stay for no one.
  property_texts_ = std::string();
  property_sizes_ = decltype(property_sizes_)();  // not `= {}`, which keeps the capacity
}

// Call before the children of each sheet are read, with finish() once after the last. The previous
// sheet must be closed before emplace_back, while back() still names it. Growing the vector may
// move the sheets, so a reference to an earlier one must not be kept across this call.
std::expected<void, CoreError> SheetReader::begin(std::vector<SchematicSheet>& sheets) {
  if (sheets.size() >= limits_.max_sheets) {
    return std::unexpected(resource_limit_error(source_path_, "sheet count exceeds its limit"));
  }
  if (!sheets.empty()) finish_properties(sheets.back());
  sheets.emplace_back();
  // Marks and the property count are per sheet; totals_ is left alone, so the page instance limits
  // span sheets.
  seen_ = SeenMarks{};
  property_count_ = 0;
  return {};
}

std::expected<void, CoreError> SheetReader::read_flag(bool& flag, bool& seen, const TokenForm& child) {
  // The first form decides. A repeat is skipped unread, so even a malformed one raises no error,
  // unlike a repeated uuid.
  if (seen) return {};
  seen = true;
  auto scalars = read_form_scalars(text_, child, 1, source_path_, limits_.max_string_bytes, FormFamily::SheetLevel);
  if (!scalars) return std::unexpected(scalars.error());
  if (scalars->size() == 1 && (*scalars)[0] == "yes") {
    flag = true;
  } else if (scalars->size() == 1 && (*scalars)[0] == "no") {
    flag = false;
  } else {
    // A form with no value ends here too: its presence alone does not mean yes.
    return std::unexpected(schematic_error(source_path_, "schematic boolean requires yes or no"));
  }
  return {};
}

std::expected<SheetPin, CoreError> SheetReader::read_pin(const TokenForm& child) {
  // The forms selected below belong to this cut text, so each later read must use pin_text, not
  // text_.
  const TokenText pin_text = cut_form_text(text_, child);
  auto forms = select_child_forms(pin_text, {"pin", "at", "uuid"}, source_path_, limits_.max_source_bytes,
                                  limits_.max_depth, kSheetPinSelectedForms);
  if (!forms) return std::unexpected(forms.error());
  const TokenForm* root = find_first_form(*forms, 0, "pin");
  if (root == nullptr) return std::unexpected(schematic_error(source_path_, "sheet pin root is missing"));

  auto scalars =
      read_form_scalars(pin_text, *root, 2, source_path_, limits_.max_string_bytes, FormFamily::SchematicObject);
  if (!scalars) return std::unexpected(scalars.error());
  SheetPin pin;
  if (!scalars->empty()) pin.name = (*scalars)[0];
  pin.shape = label_shape_from_keyword(scalars->size() > 1 ? std::optional<std::string_view>((*scalars)[1])
                                                           : std::nullopt);
  auto uuid = read_named_child_scalars(pin_text, *forms, "uuid", source_path_, limits_.max_string_bytes);
  if (!uuid) return std::unexpected(uuid.error());
  // A missing uuid is no error: make_sheet_pin_key then builds a key from the sheet. Sheet uuid
  // "s1" and pin name "DATA[0]" give "s1__sheet_pin__DATA_0".
  pin.uuid = uuid->value_or(std::string{});
  auto at = read_at_child(pin_text, *forms, source_path_, limits_.max_string_bytes);
  if (!at) return std::unexpected(at.error());
  pin.at = *at;
  return pin;
}

// Takes one child form of the sheet last begun. Forms without a head or with an unknown one are
// passed over as success.
std::expected<void, CoreError> SheetReader::read_child(SchematicSheet& sheet, const TokenForm& child) {
  if (!child.head) return {};
  const std::string_view head = *child.head;
  if (head == "uuid") {
    if (seen_.uuid) return std::unexpected(schematic_error(source_path_, "duplicate sheet uuid form"));
    seen_.uuid = true;
    auto scalars =
        read_form_scalars(text_, child, 1, source_path_, limits_.max_string_bytes, FormFamily::SheetLevel);
    if (!scalars) return std::unexpected(scalars.error());
    if (scalars->empty()) return std::unexpected(schematic_error(source_path_, "uuid form is missing its value"));
    sheet.uuid = std::move((*scalars)[0]);
    return {};
  }
  if (head == "property") {
    // Stops at the largest value instead of wrapping to 0, which would let the count slip under
    // the limit again.
    if (property_count_ != std::numeric_limits<std::uint64_t>::max()) ++property_count_;
    if (property_count_ > limits_.max_sheet_properties) {
      return std::unexpected(resource_limit_error(source_path_, "sheet property count exceeds its limit"));
    }
    auto scalars =
        read_form_scalars(text_, child, 2, source_path_, limits_.max_string_bytes, FormFamily::SheetLevel);
    if (!scalars) return std::unexpected(scalars.error());
    if (scalars->size() < 2) {
      return std::unexpected(schematic_error(source_path_, "sheet property requires a name and value"));
    }
    const std::string& name = (*scalars)[0];
    const std::string& value = (*scalars)[1];
    // Both spellings share one mark, so the first of either wins. Later ones do not change
    // sheet.name but are still stored as properties.
    if (is_sheet_name_property(name) && !seen_.name) {
      seen_.name = true;
      sheet.name = value;
    } else if (is_sheet_file_property(name) && !seen_.file) {
      seen_.file = true;
      sheet.file = value;
    }
    // Name and value are joined with no separator; only the sizes tell them apart. "Sheetname" and
    // "CPU" add 12 bytes and the pair (9, 3), so texts and sizes must be appended together and in
    // the same order.
    property_texts_ += name;
    property_texts_ += value;
    property_sizes_.emplace_back(name.size(), value.size());
    return {};
  }
  if (head == "in_bom") return read_flag(sheet.in_bom, seen_.in_bom, child);
  if (head == "on_board") return read_flag(sheet.on_board, seen_.on_board, child);
  if (head == "dnp") return read_flag(sheet.dnp, seen_.dnp, child);
  if (head == "exclude_from_sim") return read_flag(sheet.exclude_from_sim, seen_.exclude_from_sim, child);
  if (head == "pin") {
    // Checked before parsing, so a pin over the limit is refused without being read.
    if (sheet.pins.size() >= limits_.max_sheet_pins) {
      return std::unexpected(resource_limit_error(source_path_, "sheet pin count exceeds its limit"));
    }
    auto pin = read_pin(child);
    if (!pin) return std::unexpected(pin.error());
    sheet.pins.push_back(std::move(*pin));
    return {};
  }
  if (head == "instances") {
    auto entries = read_sheet_page_instances(text_, child, source_path_, limits_.max_sheet_page_instances,
                                             limits_.max_sheet_page_instance_path_bytes, totals_);
    if (!entries) return std::unexpected(entries.error());
    // A second instances form replaces the first one's entries, yet both have been charged to
    // totals_. Moving the shared pointer leaves the string in place, so the entries' views stay
    // valid.
    sheet.page_instances = std::move(entries->entries);
    sheet.page_paths = std::move(entries->paths);
  }
  return {};
}

}  // namespace sarvel
