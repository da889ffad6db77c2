/*
 * Turns project bytes into a ParsedProject, running the cheap refusals first: size, UTF-8, the
 * node and depth pre-scan, then the JSON parse and the root check. parse_project_source and
 * load_project_for_netlist both go through bounded_read and differ in whether the result borrows
 * the caller's bytes or owns a copy. The limits used are stored in the result, so later section
 * readers apply the same record.
 */
#include "core/project/project.h"

#include <limits>

#include "core/source_bundle/text.h"

namespace sarvel {
namespace {

// The size test repeats the one in bounded_read because parse_project_json can also be called
// directly.
std::expected<void, ProjectError> check_text(std::string_view text, const ProjectJsonLimits& limits) {
  if (text.size() > limits.max_source_bytes) {
    return std::unexpected(project_limit_error("project source exceeds max_source_bytes"));
  }
  return prescan_project_json(text, limits);
}

std::expected<ParsedProject, ProjectError> project_of(std::expected<json::Document, JsonError> document,
                                                      const ProjectJsonLimits& limits) {
  if (!document) return std::unexpected(project_error_from_json(document.error()));
  // Valid JSON such as [] or 3 parses but is refused here, so section readers can call find on the
  // root.
  if (!document->root().is_object()) {
    return std::unexpected(ProjectError{".vodur_pro root must be a JSON object", ProjectErrorKind::RootShape});
  }
  return ParsedProject(std::move(*document), limits);
}

// Refused before anything is copied. A borrowed read keeps views into
// `bytes`; otherwise the parsed document's copy is the one copy.
std::expected<ParsedProject, ProjectError> bounded_read(std::string_view bytes, const ProjectJsonLimits& limits,
                                                        bool borrow) {
  if (bytes.size() > limits.max_source_bytes) {
    return std::unexpected(project_limit_error("project source exceeds max_source_bytes"));
  }
  // The length of the valid prefix is also the offset of the first bad byte: for 'a', 'b', 0xFF it
  // is 2, and the message names byte 2.
  std::size_t valid = valid_utf8_prefix_length(bytes);
  if (valid != bytes.size()) {
    return std::unexpected(
        ProjectError{"project source is not UTF-8 at byte " + std::to_string(valid), ProjectErrorKind::Utf8});
  }
  if (!borrow) return parse_project_json(std::string(bytes), limits);
  if (auto checked = check_text(bytes, limits); !checked) return std::unexpected(std::move(checked.error()));
  return project_of(json::parse_document(bytes, json::ParseOptions{kProjectJsonNestingLimit}), limits);
}

}  // namespace

ProjectError project_error_from_json(const JsonError& error) {
  if (error.line == 0) return ProjectError{error.message, ProjectErrorKind::Json};
  return ProjectError{error.display(), ProjectErrorKind::Json};
}

ProjectError project_error_from_io(std::string_view description) {
  std::string message = "project I/O failed: ";
  message.append(description);
  return ProjectError{std::move(message), ProjectErrorKind::Io};
}

std::expected<ParsedProject, ProjectError> parse_project_source(std::string_view bytes,
                                                                const ProjectJsonLimits& limits) {
  // Refused before the bytes are looked at. The netlist read needs no such test, as its source
  // limit is capped at 64 MiB.
  if (limits.max_source_bytes == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(project_limit_error("project source limit overflows"));
  }
  return bounded_read(bytes, limits, true);
}

std::expected<ParsedProject, ProjectError> load_project_for_netlist(std::uint64_t max_source_bytes,
                                                                    std::uint64_t max_total_source_bytes,
                                                                    std::string_view bytes) {
  return bounded_read(bytes, netlist_project_limits(max_source_bytes, max_total_source_bytes), false);
}

std::expected<ParsedProject, ProjectError> parse_project_json(std::string text, const ProjectJsonLimits& limits) {
  // Runs on a view of `text`, so it must come before the move. Both limit builders set a pre-scan
  // depth of 256, so nesting of 128 to 256 levels passes here and is refused by the parser, as
  // kind Json rather than Limit.
  if (auto checked = check_text(text, limits); !checked) return std::unexpected(std::move(checked.error()));
  return project_of(json::parse_owned_document(std::move(text), json::ParseOptions{kProjectJsonNestingLimit}), limits);
}

}  // namespace sarvel
