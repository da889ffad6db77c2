// Lexical normalisation of the bundle paths that name sources.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/core_error.h"

namespace sarvel {

inline constexpr std::string_view kSourcePathInvalidMessage =
    "source path is empty, contains NUL, or exceeds max_path_bytes";
inline constexpr std::string_view kSourcePathNotRelativeMessage = "source paths must be relative portable paths";
inline constexpr std::string_view kSourcePathEscapesMessage = "source path escapes the bundle root";
inline constexpr std::string_view kSourcePathIsRootMessage = "source path resolves to the bundle root";

// Turns `path` into its one canonical form: components joined by single "/",
// no ".", "..", empty component, "\" or NUL, no ":" in the first component.
// Never touches the file system. Errors are of kind Path and carry `path`
// exactly as passed.
std::expected<std::string, CoreError> normalize_source_path(std::string_view path, std::uint64_t max_path_bytes);

}  // namespace sarvel
