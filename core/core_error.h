// The one error record of the schematic compiler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarvel {

enum class CoreErrorKind : std::uint8_t {
  Contract = 0,
  ResourceLimit = 1,
  Path = 2,
  Slot = 3,
  MissingSource = 4,
  Kind = 5,
  Utf8 = 6,
  Project = 7,
  Schematic = 8,
  HierarchyCycle = 9,
};

struct CoreError {
  std::string message;
  std::optional<std::string> source_path;  // present but empty stays present
  CoreErrorKind kind = CoreErrorKind::Contract;

  // "Kind: message" or "Kind in path: message"
  std::string display() const;
};

std::string_view format_core_error_kind(CoreErrorKind kind);

CoreError make_core_error(CoreErrorKind kind, std::optional<std::string_view> source_path,
                          std::string_view message);

}  // namespace sarvel
