// Stand-ins for the records of the connectivity and design stages, with
// the members the graph producer reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sarvel::design_records {

struct Pin {
  std::string symbol_uuid_text, reference_text, number, pin_name, driver_name, pin_uuid, svg_id;
  bool is_power = false;

  // The design's pins give what their symbol shares through these.
  std::string_view symbol_uuid() const { return symbol_uuid_text; }
  std::string_view reference() const { return reference_text; }
};
struct Driver {
  std::string name, uuid, source_key;
  std::uint8_t kind = 0;
};
struct Subgraph {
  std::vector<Pin> pin_list;
  std::vector<Driver> driver_list;
  // Views, as the design's own subgraphs hold them.
  std::vector<std::string_view> wire_uuid_list, junction_uuid_list, label_uuid_list;
  std::string driver_name;

  // The design's subgraphs give their lists through these.
  const std::vector<Pin>& pins() const { return pin_list; }
  const std::vector<Driver>& drivers() const { return driver_list; }
  const std::vector<std::string_view>& wire_uuids() const { return wire_uuid_list; }
  const std::vector<std::string_view>& junction_uuids() const { return junction_uuid_list; }
  const std::vector<std::string_view>& label_uuids() const { return label_uuid_list; }
};
struct Net {
  std::string name;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> members;
  std::uint64_t code = 0;
};

struct Record {
  std::uint64_t occurrence_number = 0;
  std::vector<Subgraph> wire_subgraphs;
};
struct Binding {
  std::uint64_t parent_occurrence = 0;
  std::uint64_t child_occurrence = 0;
  std::string sheet_pin_key;
  std::string pin_name;
  std::optional<std::string> label_uuid;
};
struct Design {
  std::vector<Net> nets;
  std::vector<Binding> hierarchy_bindings;
  std::vector<Record> occurrence_records;

  const auto& members(const Net& net) const { return net.members; }
};

}  // namespace sarvel::design_records
