/*
 * Builds error records and renders them as one line of text, with the kind's name in front.
 */
#include "core/core_error.h"

namespace sarvel {

std::string_view format_core_error_kind(CoreErrorKind kind) {
  switch (kind) {
    case CoreErrorKind::Contract: return "Contract";
    case CoreErrorKind::ResourceLimit: return "ResourceLimit";
    case CoreErrorKind::Path: return "Path";
    case CoreErrorKind::Slot: return "Slot";
    case CoreErrorKind::MissingSource: return "MissingSource";
    case CoreErrorKind::Kind: return "Kind";
    case CoreErrorKind::Utf8: return "Utf8";
    case CoreErrorKind::Project: return "Project";
    case CoreErrorKind::Schematic: return "Schematic";
    case CoreErrorKind::HierarchyCycle: return "HierarchyCycle";
  }
  // Each enumerator returns inside the switch, so only a value outside the enumeration gets here.
  return "Contract";
}

std::string CoreError::display() const {
  std::string out(format_core_error_kind(kind));
  // Tests presence, not length: a Slot error with an empty path and message "x" reads "Slot in :
  // x".
  if (source_path) out.append(" in ").append(*source_path);
  out.append(": ").append(message);
  return out;
}

CoreError make_core_error(CoreErrorKind kind, std::optional<std::string_view> source_path,
                          std::string_view message) {
  CoreError e;
  e.message = std::string(message);
  // Copied, so the caller's view may end before the error does.
  if (source_path) e.source_path = std::string(*source_path);
  e.kind = kind;
  return e;
}

}  // namespace sarvel
