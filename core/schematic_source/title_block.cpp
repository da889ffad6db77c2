// The title block of a schematic file.
#include <utility>

#include "core/schematic_source/readers.h"

namespace sarvel {
namespace {

// A depth-2 form whose enclosing depth-1 form has the head title_block. Its
// head path then reads vodur_sch, title_block and its own head, or just the
// first two when it has no head of its own; the same two without that
// exception belong to a title_block form inside a depth-1 form without a head.
bool is_title_block_child(const TokenForm& form, const sexpr::CompiledSelector& paths) {
  // The length test comes before the entry is read, so position 1 exists by the time it is
  // compared.
  if (form.depth != 2 || paths.path_length(form.place) < 2 || paths.path_entry(form.place, 1) != "title_block") {
    return false;
  }
  return paths.path_length(form.place) == 3 || !form.head;
}

}  // namespace

// Fills `slot` from the first form that has a scalar. A form without one leaves the slot unset, so
// a later form of the same head can still fill it. Once the slot is set, later forms are not read
// at all, and nothing in them can raise an error here.
std::expected<void, CoreError> read_first_form_text(std::optional<std::string>& slot, const TokenText& text,
                                                    const TokenForm& form, std::string_view source_path,
                                                    std::uint64_t max_string_bytes) {
  if (slot) return {};
  auto scalars = read_form_scalars(text, form, 1, source_path, max_string_bytes, FormFamily::SheetLevel);
  if (!scalars) return std::unexpected(scalars.error());
  if (!scalars->empty()) slot = std::move(scalars->front());
  return {};
}

std::expected<std::optional<SchematicTitleBlock>, CoreError> parse_title_block(
    const TokenText& text, SelectedForms forms, std::string_view source_path, const SchematicSourceLimits& limits) {
  const TokenForm* block = nullptr;
  // The scan goes on past the first match to catch a second block. The children are matched by
  // head path alone, so with two blocks theirs would be merged into one result.
  for (const TokenForm& form : forms) {
    if (form.depth != 1 || !form.head || *form.head != "title_block") continue;
    if (block != nullptr) return std::unexpected(schematic_error(source_path, "duplicate schematic title_block form"));
    block = &form;
  }
  // A schematic without a title block is a success with an empty optional, not an error.
  if (block == nullptr) return std::optional<SchematicTitleBlock>{};

  const sexpr::CompiledSelector& paths = compiled_root_selector();
  // Counted in a pass of its own, so a block over the limit fails before any child's text is read.
  // Children without a head count too, though the reading loop skips them.
  std::uint64_t children = 0;
  for (const TokenForm& form : forms) {
    if (is_title_block_child(form, paths)) ++children;
  }
  if (children > limits.max_title_block_children) {
    return std::unexpected(resource_limit_error(source_path, "title-block child count exceeds its limit"));
  }

  // Optionals tell a text written as empty from one not yet found: an empty title still fills its
  // slot and keeps later ones out.
  std::optional<std::string> title;
  std::optional<std::string> date;
  std::optional<std::string> rev;
  std::optional<std::string> company;
  SchematicTitleBlock result;
  for (const TokenForm& form : forms) {
    if (!is_title_block_child(form, paths) || !form.head) continue;
    const std::string_view head = *form.head;
    std::optional<std::string>* slot = head == "title"     ? &title
                                       : head == "date"    ? &date
                                       : head == "rev"     ? &rev
                                       : head == "company" ? &company
                                                           : nullptr;
    if (slot != nullptr) {
      if (auto read = read_first_form_text(*slot, text, form, source_path, limits.max_string_bytes); !read) {
        return std::unexpected(read.error());
      }
      continue;
    }
    if (head != "comment") continue;
    auto scalars = read_form_scalars(text, form, 2, source_path, limits.max_string_bytes, FormFamily::SheetLevel);
    if (!scalars) return std::unexpected(scalars.error());
    // A comment lacking its number or its text is dropped before the number is parsed, so a lone
    // malformed number is no error.
    if (scalars->size() < 2) continue;
    const auto number = parse_decimal_i64((*scalars)[0]);
    if (!number) return std::unexpected(schematic_error(source_path, "title-block comment number is not an integer"));
    // The last comment of a number wins, unlike the title and its like, where the first does. The
    // lookup precedes the limit check because a replacement adds no entry: with a limit of 2 and
    // comments 1 and 2 held, another 2 replaces the text, while a 3 fails.
    auto existing = result.comments.find(*number);
    if (existing != result.comments.end()) {
      existing->second = std::move((*scalars)[1]);
      continue;
    }
    if (result.comments.size() >= limits.max_title_block_comments) {
      return std::unexpected(resource_limit_error(source_path, "title-block comment count exceeds its limit"));
    }
    result.comments.emplace(*number, std::move((*scalars)[1]));
  }
  // A text that was never found becomes an empty string, so callers can't tell it from one written
  // empty.
  result.title = title.value_or(std::string{});
  result.date = date.value_or(std::string{});
  result.rev = rev.value_or(std::string{});
  result.company = company.value_or(std::string{});
  result.span = block->span;
  return std::optional<SchematicTitleBlock>(std::move(result));
}

}  // namespace sarvel
