#include "core/project/project.h"

#include <limits>

#include "core/source_bundle/text.h"

namespace sarvel {
namespace {

std::expected<ParsedProject, ProjectError> bounded_read(std::string_view bytes, const ProjectJsonLimits& limits) {
  // Refused before anything is copied; the one copy is the parsed document's.
  if (bytes.size() > limits.max_source_bytes) {
    return std::unexpected(project_limit_error("project source exceeds max_source_bytes"));
  }
  std::size_t valid = valid_utf8_prefix_length(bytes);
  if (valid != bytes.size()) {
    return std::unexpected(
        ProjectError{"project source is not UTF-8 at byte " + std::to_string(valid), ProjectErrorKind::Utf8});
  }
  return parse_project_json(std::string(bytes), limits);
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
  if (limits.max_source_bytes == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(project_limit_error("project source limit overflows"));
  }
  return bounded_read(bytes, limits);
}

std::expected<ParsedProject, ProjectError> load_project_for_netlist(std::uint64_t max_source_bytes,
                                                                    std::uint64_t max_total_source_bytes,
                                                                    std::string_view bytes) {
  return bounded_read(bytes, netlist_project_limits(max_source_bytes, max_total_source_bytes));
}

std::expected<ParsedProject, ProjectError> parse_project_json(std::string text, const ProjectJsonLimits& limits) {
  if (text.size() > limits.max_source_bytes) {
    return std::unexpected(project_limit_error("project source exceeds max_source_bytes"));
  }
  if (auto scanned = prescan_project_json(text, limits); !scanned) return std::unexpected(scanned.error());
  auto document = json::parse_owned_document(std::move(text), json::ParseOptions{kProjectJsonNestingLimit});
  if (!document) return std::unexpected(project_error_from_json(document.error()));
  if (!document->root().is_object()) {
    return std::unexpected(ProjectError{".vodur_pro root must be a JSON object", ProjectErrorKind::RootShape});
  }
  return ParsedProject(std::move(*document), limits);
}

}  // namespace sarvel
