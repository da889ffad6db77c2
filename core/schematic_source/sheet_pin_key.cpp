// The stable identity text of a sheet pin, shared by connectivity and design.
#include "core/schematic_source/sheet_pin_key.h"

#include "core/source_bundle/text.h"

namespace sarvel {
namespace {

bool is_kept_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':' || c == '_';
}

}  // namespace

std::string reduce_pin_name(std::string_view name) {
  const std::string_view trimmed = trim_unicode_whitespace(name);
  std::string reduced;
  reduced.reserve(trimmed.size());
  bool in_run = false;
  for (char c : trimmed) {
    if (is_kept_character(c)) {
      reduced += c;
      in_run = false;
    } else if (!in_run) {
      // Non-ASCII bytes all fall here, so a multi-byte character is one run.
      reduced += '_';
      in_run = true;
    }
  }
  const std::size_t first = reduced.find_first_not_of('_');
  if (first == std::string::npos) return "pin";
  const std::size_t last = reduced.find_last_not_of('_');
  return reduced.substr(first, last - first + 1);
}

std::string make_sheet_pin_key(const SchematicSheet& sheet, const SheetPin& pin) {
  if (!pin.uuid.empty()) return pin.uuid;
  if (sheet.uuid.empty()) return {};
  if (pin.name.empty()) return sheet.uuid;
  return sheet.uuid + "__sheet_pin__" + reduce_pin_name(pin.name);
}

}  // namespace sarvel
