// The project's net settings (net classes, netclass assignments and
// patterns, net colours) and text variables, as the netlist stage reads
// them. Shapes that do not fit give empty lists; only the limits fail.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/project/project.h"

namespace sarvel {

// A net class's members beyond its name and description: nothing after the
// reader reads them, and most classes leave them all unset.
struct NetClassDetails {
  std::optional<double> track_width;
  std::optional<double> clearance;
  std::optional<double> diff_pair_gap;
  std::optional<double> diff_pair_width;
  std::optional<double> diff_pair_via_gap;
  std::optional<double> via_diameter;
  std::optional<double> via_drill;
  std::optional<double> microvia_diameter;
  std::optional<double> microvia_drill;
  std::optional<double> bus_width;
  std::optional<double> wire_width;
  std::string pcb_color;
  std::string schematic_color;
  std::optional<std::int64_t> line_style;
  std::optional<std::int64_t> priority;
  std::string tuning_profile;

  friend bool operator==(const NetClassDetails&, const NetClassDetails&) = default;
};

// The details live out of line, and only when one of them is set: an empty
// class is three bytes of text, and all its members in the record took
// over 300.
struct ProjectNetClass {
  std::string name;
  std::string description;

  ProjectNetClass() = default;
  ProjectNetClass(const ProjectNetClass& other) : name(other.name), description(other.description) {
    if (other.details_) details_ = std::make_unique<NetClassDetails>(*other.details_);
  }
  ProjectNetClass& operator=(const ProjectNetClass& other) {
    if (this != &other) *this = ProjectNetClass(other);
    return *this;
  }
  ProjectNetClass(ProjectNetClass&&) noexcept = default;
  ProjectNetClass& operator=(ProjectNetClass&&) noexcept = default;

  const NetClassDetails& details() const;
  // Keeps `details` out of line unless every member is unset.
  void set_details(NetClassDetails details);

 private:
  std::unique_ptr<NetClassDetails> details_;
};

struct NetclassAssignment {
  std::string net;                      // the member name as written
  std::vector<std::string> netclasses;  // non-empty value texts, in order
};

struct NetclassPattern {
  std::string pattern;
  std::string netclass;
};

// A member name as written and its value text: net colours, text variables.
struct ProjectTextEntry {
  std::string name;
  std::string value;
};

struct NetSettings {
  std::vector<ProjectNetClass> net_classes;
  std::vector<NetclassAssignment> netclass_assignments;
  std::vector<NetclassPattern> netclass_patterns;
  std::vector<ProjectTextEntry> net_colors;
};

// A JSON value as text: "" for null and false, "true", a number's text as
// written ("" when it reads as a zero), a string itself, and arrays and
// objects as compact JSON in the order written.
std::string value_text(json::Value value);

// One running typed-string total for all four lists.
std::expected<NetSettings, ProjectError> read_project_net_settings(json::Value root, const ProjectJsonLimits& limits);
std::expected<NetSettings, ProjectError> read_project_net_settings(const ParsedProject& project);

// One entry per member of "text_variables", with a typed-string total of its own.
std::expected<std::vector<ProjectTextEntry>, ProjectError> read_project_text_variables(
    json::Value root, const ProjectJsonLimits& limits);
std::expected<std::vector<ProjectTextEntry>, ProjectError> read_project_text_variables(const ParsedProject& project);

}  // namespace sarvel
