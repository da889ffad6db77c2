// Reading the VoDur project file: a bounded copy, a UTF-8 check, the byte
// pre-scan of nodes and depth, then an order-keeping JSON tree whose root
// must be an object. The schematic bundle and the netlist stage each read
// the file this way, with their own limits.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "contracts/contract_error.h"
#include "contracts/json/value.h"
#include "core/project/project_limits.h"

namespace sarvel {

// The JSON reader refuses a project nested this many levels or more.
inline constexpr std::size_t kProjectJsonNestingLimit = 128;

class ParsedProject {
 public:
  ParsedProject(json::Document document, const ProjectJsonLimits& limits)
      : document_(std::move(document)), limits_(limits) {}

  // The project text (UTF-8); the views of root() point into it.
  std::string_view text() const { return document_.text(); }
  // The root object: members in the order written, numbers as written.
  json::Value root() const { return document_.root(); }
  const ProjectJsonLimits& limits() const { return limits_; }

 private:
  json::Document document_;
  ProjectJsonLimits limits_;
};

// The schematic bundle's read: a text over max_source_bytes is refused.
// The result borrows `bytes`, which must outlive it.
std::expected<ParsedProject, ProjectError> parse_project_source(std::string_view bytes,
                                                                const ProjectJsonLimits& limits);

// The netlist stage's read, with the netlist column of limits built from the
// effective request limits.
std::expected<ParsedProject, ProjectError> load_project_for_netlist(std::uint64_t max_source_bytes,
                                                                    std::uint64_t max_total_source_bytes,
                                                                    std::string_view bytes);

// Size check, pre-scan, then the tree (the JSON reader refuses 128 or more
// nested levels on its own). Takes the text over.
std::expected<ParsedProject, ProjectError> parse_project_json(std::string text, const ProjectJsonLimits& limits);

// Kind Json; the reader's description, then " at line L column C".
ProjectError project_error_from_json(const JsonError& error);
// Kind Io; "project I/O failed: " and the failure's text.
ProjectError project_error_from_io(std::string_view description);

}  // namespace sarvel
