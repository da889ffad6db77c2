#include "core/schematic_design/net_emission.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "core/core_result.h"


namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::string_view kRetained = "design retained string bytes";

// The pin in its record's pool, and its texts as the record names it.
const PinRecord& pool_pin_of(const std::vector<ConnectivityRecord>& records, const EndpointRef& ref) {
  return records[ref.record].wire_subgraphs[ref.subgraph].pins()[ref.pin];
}
const PinRecord& pin_of(const std::vector<ConnectivityRecord>& records, const EndpointRef& ref) {
  return records[ref.record].pin_symbols.fields_of(pool_pin_of(records, ref));
}

std::string_view reference_of(const std::vector<ConnectivityRecord>& records, const EndpointRef& ref) {
  return records[ref.record].symbol_of(pool_pin_of(records, ref)).reference;
}

std::unexpected<CoreError> limit_error(const DesignInputs& inputs, std::string_view message) {
  return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, root_source_path(inputs.records), message));
}

std::expected<void, CoreError> charge_retained(DesignInputs& inputs, std::uint64_t bytes) {
  return charge_design_bytes(inputs.retained_string_bytes, bytes, inputs.limits.max_design_retained_string_bytes,
                             root_source_path(inputs.records), kRetained);
}

// Sum of text lengths, or none on overflow.
template <class Texts>
std::optional<std::uint64_t> sum_lengths(std::uint64_t total, const Texts& texts) {
  for (std::string_view text : texts) {
    if (text.size() > kMax - total) return std::nullopt;
    total += text.size();
  }
  return total;
}

std::string seen_key(const NetPortEndpoint& e) {
  std::string key;
  key.reserve(e.key.size() + e.role.size() + e.occurrence_path.size() + 2);
  // NUL cannot appear in any of the three texts, so the joined key is unambiguous.
  key.append(e.key).push_back('\0');
  key.append(e.role).push_back('\0');
  key.append(e.occurrence_path);
  return key;
}

std::string_view first_non_empty(std::string_view a, std::string_view b) { return a.empty() ? b : a; }

}  // namespace

bool compare_endpoint_names(const std::vector<ConnectivityRecord>& records, const EndpointRef& a,
                            const EndpointRef& b) {
  const std::string_view ra = reference_of(records, a);
  const std::string_view rb = reference_of(records, b);
  if (ra != rb) return ra < rb;
  return pin_of(records, a).number < pin_of(records, b).number;
}

bool endpoint_names_equal(const std::vector<ConnectivityRecord>& records, const EndpointRef& a,
                          const EndpointRef& b) {
  return reference_of(records, a) == reference_of(records, b) && pin_of(records, a).number == pin_of(records, b).number;
}

void collect_name_set(std::vector<std::string_view>& target, NameSet& present,
                      std::span<const std::string_view> source) {
  for (std::string_view text : source) {
    if (text.empty() || !present.insert(text).second) continue;
    target.push_back(text);
  }
}

NetPortEndpoint format_design_key(std::string_view role, std::string_view source_key, std::string_view uuid,
                                  std::string_view name, std::string_view occurrence_path, std::int64_t x,
                                  std::int64_t y) {
  NetPortEndpoint e;
  e.position = DesignPoint{x, y};
  e.key = std::string(role) + ":";
  if (!uuid.empty()) {
    e.key += uuid;
  } else {
    e.key.append(name).append(":").append(std::to_string(x)).append(":").append(std::to_string(y));
  }
  e.role = role;
  e.source_key = source_key;
  e.uuid = uuid;
  e.name = name;
  e.occurrence_path = occurrence_path;
  return e;
}

void insert_design_name_record(std::vector<NetPortEndpoint>& list, PortEndpointSeen& seen,
                               NetPortEndpoint endpoint) {
  if (!seen.insert(seen_key(endpoint)).second) return;
  list.push_back(std::move(endpoint));
}

std::expected<void, CoreError> charge_unrouted_name(const DesignInputs& inputs, NetGroup group,
                                                    std::uint64_t name_bytes, std::uint64_t& work_bytes) {
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(group.size()), name_bytes, &bytes)) {
    return limit_error(inputs, "design work string bytes overflow");
  }
  return charge_design_bytes(work_bytes, bytes, inputs.limits.max_design_work_string_bytes,
                             root_source_path(inputs.records), "design work string bytes");
}

namespace {

// Drivers and pins give endpoints of roles of their own, so the two parts
// never repeat each other's.
enum PortParts : unsigned { kDriverPorts = 1, kPinPorts = 2, kAllPorts = 3 };

// The sheet entries, ports and power ports of one subgraph (of `parts`),
// each appended to `list` unless its key, role and occurrence path were
// seen; `path` gives the occurrence path, asked for at the first endpoint.
// `symbols` give the pins' own symbols; `table`, when given, the pins
// that may be power pins.
template <class Path>
void append_port_endpoints(const WireSubgraph& subgraph, const PinSymbolOverrides& symbols, const SubgraphFacts* facts,
                           const SubgraphFactsTable* table, const Path& path, std::vector<NetPortEndpoint>& list,
                           PortEndpointSeen& seen, unsigned parts = kAllPorts) {
  std::optional<std::string_view> occurrence_path;
  const auto path_of = [&] {
    if (!occurrence_path) occurrence_path = path();
    return *occurrence_path;
  };
  const bool no_ports = (parts & kDriverPorts) == 0 ||
                        (facts != nullptr && !facts->has(kHierarchicalLabelDriver) && !facts->has(kSheetPinDriver));
  for (const NetDriver& d : no_ports ? std::span<const NetDriver>() : subgraph.drivers()) {
    if (d.kind != kHierarchicalLabelDriver && d.kind != kSheetPinDriver) continue;
    const std::string_view role = d.kind == kHierarchicalLabelDriver ? "port" : "sheet_entry";
    insert_design_name_record(list, seen,
                              format_design_key(role, first_non_empty(d.source_key, d.uuid),
                                                first_non_empty(d.uuid, d.source_key), d.name, path_of(), d.x,
                                                d.y));
  }
  if ((parts & kPinPorts) == 0) return;
  const auto power_port = [&](std::size_t i) {
    const PinRecord p = symbols.own(subgraph.pins()[i]);
    if (!p.is_power || !p.reference().starts_with('#')) return true;
    insert_design_name_record(
        list, seen,
        format_design_key("power_port", first_non_empty(p.symbol_uuid(), p.pin_uuid),
                          first_non_empty(p.pin_uuid, p.symbol_uuid()),
                          first_non_empty(first_non_empty(p.driver_name, p.pin_name), p.reference()), path_of(),
                          p.x, p.y));
    return true;
  };
  if (table != nullptr) {
    table->for_each_power_pin(subgraph, power_port);
  } else {
    for (std::size_t i = 0; i < subgraph.pins().size(); ++i) power_port(i);
  }
}

// A subgraph's endpoints when its occurrence path is left out: their
// count and their bytes but the path's (none past 64 bits). The path is
// one for all of them, so they are told apart as with it.
PortSums port_sums(const WireSubgraph& subgraph, const PinSymbolOverrides& symbols, const SubgraphFacts& facts,
                   const SubgraphFactsTable& table, PortParts parts) {
  std::vector<NetPortEndpoint> endpoints;
  PortEndpointSeen seen;
  append_port_endpoints(subgraph, symbols, &facts, &table, [] { return std::string_view(); }, endpoints, seen, parts);
  PortSums sums;
  sums.count = endpoints.size();
  sums.template_bytes = 0;
  for (const NetPortEndpoint& e : endpoints) {
    const std::string_view texts[] = {e.key, e.role, e.source_key, e.uuid, e.name};
    if (sums.template_bytes) sums.template_bytes = sum_lengths(*sums.template_bytes, texts);
  }
  return sums;
}

// The drivers' part is the subgraph's facts', shared with every occurrence
// that lays its own pins over it; the pins' part is the subgraph's own.
PortSums facts_port_sums(SubgraphFacts& facts, SubgraphPinFacts& pin_facts, const SubgraphFactsTable& table,
                         const ConnectivityRecord& record, const WireSubgraph& subgraph) {
  if (!facts.driver_ports) facts.driver_ports = port_sums(subgraph, record.pin_symbols, facts, table, kDriverPorts);
  if (!pin_facts.power_ports) {
    pin_facts.power_ports = port_sums(subgraph, record.pin_symbols, facts, table, kPinPorts);
  }
  const PortSums& drivers = *facts.driver_ports;
  const PortSums& pins = *pin_facts.power_ports;
  PortSums sums;
  sums.count = drivers.count + pins.count;  // endpoints held in memory: no overflow
  if (drivers.template_bytes && pins.template_bytes &&
      !__builtin_add_overflow(*drivers.template_bytes, *pins.template_bytes, &sums.template_bytes.emplace())) {
    return sums;
  }
  sums.template_bytes.reset();
  return sums;
}

// One element list of a net's subgraphs, each text once, appended to `out`.
void append_net_elements(const std::vector<ConnectivityRecord>& records, std::span<const DesignMember> members,
                         NetElementList list, std::vector<std::string_view>& out) {
  NameSet present;
  for (const auto& [occurrence, s] : members) {
    collect_name_set(out, present, subgraph_elements(records[occurrence - 1].wire_subgraphs[s], list));
  }
}

}  // namespace

std::expected<void, CoreError> emit_design_net(DesignInputs& inputs, NamedGroup named, std::uint64_t& work_bytes,
                                               EmittedNets& out, NetScratch& scratch) {
  const std::vector<ConnectivityRecord>& records = inputs.records;
  std::vector<EndpointRef> refs;
  for (std::uint64_t id : named.group) {
    const auto [r, s] = inputs.design_subgraphs[id];
    const WireSubgraph& subgraph = records[r].wire_subgraphs[s];
    const std::span<const PinRecord> pins = subgraph.pins();
    inputs.subgraph_facts.for_each_read_pin(subgraph, records[r].pin_symbols, [&](std::size_t p) {
      const std::string_view reference = records[r].symbol_of(pins[p]).reference;
      if (!reference.empty() && !reference.starts_with('#')) refs.push_back({r, s, p});
      return true;
    });
  }
  if (refs.size() >= 2) {
    std::stable_sort(refs.begin(), refs.end(), [&](const EndpointRef& a, const EndpointRef& b) {
      return compare_endpoint_names(records, a, b);
    });
    std::size_t kept = 1;
    for (std::size_t i = 1; i < refs.size(); ++i) {
      if (!endpoint_names_equal(records, refs[i], refs[kept - 1])) refs[kept++] = refs[i];
    }
    refs.resize(kept);
  }
  if (refs.empty()) {
    SARVEL_TRY(charge_unrouted_name(inputs, named.group, named.name.size(), work_bytes));
    out.unrouted_net_names.name_group(named.name, named.group, inputs.first_design_subgraph);
    return {};
  }

  DesignNetPools& pools = out.pools;
  DesignNet net;
  SARVEL_TRY(charge_retained(inputs, named.name.size()));
  const std::size_t pins_begin = pools.pin_endpoints.size();
  for (const EndpointRef& ref : refs) {
    const PinRecord& pooled = pool_pin_of(records, ref);
    const ConnectivityRecord& record = records[ref.record];
    const PinRecord& pin = record.pin_symbols.fields_of(pooled);
    const PinSymbol& symbol = record.symbol_of(pooled);
    const std::string_view element_id = pin.svg_id.empty() ? symbol.symbol_uuid : pin.svg_id;
    // Charged as a copy of its own, kept once per occurrence.
    const std::uint64_t path_bytes = inputs.bundle->occurrences[record.occurrence_number - 1].uuid_path_bytes;
    const std::string_view texts[] = {pin.number, symbol.reference, pin.pin_name, pin.electrical_type, pin.pin_uuid,
                                      element_id};
    const auto bytes = sum_lengths(path_bytes, texts);
    if (!bytes) return limit_error(inputs, "design retained string bytes overflow");
    SARVEL_TRY(charge_retained(inputs, *bytes));
    // The readers find the occurrence path beside the records.
    (void)record_occurrence_path(inputs, ref.record);
    // The occurrence and pin limits keep both positions far below 2^32.
    const std::size_t position = record.wire_pools.pin_position(pooled);
    pools.pin_endpoints.push_back(
        NetPinEndpoint{static_cast<std::uint32_t>(ref.record), static_cast<std::uint32_t>(position)});
  }
  net.pin_endpoints = run_since(pools.pin_endpoints, pins_begin);

  // The net keeps neither its element lists nor its ports: both are its
  // subgraphs', made again when asked for, and a reused sheet's subgraph is
  // not copied into each occurrence's net. Their bytes are charged here: by
  // the sums a subgraph of many elements or drivers keeps, when the net is
  // that subgraph alone, else made once into the scratch lists.
  const auto [front_record, front_subgraph] = inputs.design_subgraphs[named.group.front()];
  const WireSubgraph& front = records[front_record].wire_subgraphs[front_subgraph];
  if (SubgraphFacts* facts = named.group.size() == 1 ? inputs.subgraph_facts.of(front) : nullptr) {
    // A subgraph's lists hold each text once already.
    if (!facts->element_bytes) return limit_error(inputs, "design graphical output bytes overflow");
    SARVEL_TRY(charge_retained(inputs, *facts->element_bytes));
    const PortSums sums = facts_port_sums(*facts, *inputs.subgraph_facts.pins_of(front), inputs.subgraph_facts,
                                          records[front_record], front);
    if (sums.count != 0) {
      const std::string_view path = record_occurrence_path(inputs, front_record);
      std::uint64_t path_bytes = 0;
      std::uint64_t bytes = 0;
      if (!sums.template_bytes || __builtin_mul_overflow(sums.count, path.size(), &path_bytes) ||
          __builtin_add_overflow(*sums.template_bytes, path_bytes, &bytes)) {
        return limit_error(inputs, "design endpoint output bytes overflow");
      }
      SARVEL_TRY(charge_retained(inputs, bytes));
    }
  } else {
    scratch.elements.clear();
    scratch.members.clear();
    for (std::uint64_t id : named.group) {
      const auto [r, s] = inputs.design_subgraphs[id];
      scratch.members.emplace_back(records[r].occurrence_number, s);
    }
    for (std::size_t list = 0; list < kNetElementListCount; ++list) {
      append_net_elements(records, scratch.members, static_cast<NetElementList>(list), scratch.elements);
    }
    const auto list_bytes = sum_lengths(0, scratch.elements);
    if (!list_bytes) return limit_error(inputs, "design graphical output bytes overflow");
    SARVEL_TRY(charge_retained(inputs, *list_bytes));
    scratch.ports.clear();
    PortEndpointSeen seen;
    for (std::uint64_t id : named.group) {
      const auto [r, s] = inputs.design_subgraphs[id];
      const WireSubgraph& subgraph = records[r].wire_subgraphs[s];
      const SubgraphFactsTable& table = inputs.subgraph_facts;
      append_port_endpoints(subgraph, records[r].pin_symbols, table.of(subgraph), &table,
                            [&] { return record_occurrence_path(inputs, r); }, scratch.ports, seen);
    }
    std::optional<std::uint64_t> port_bytes = 0;
    for (const NetPortEndpoint& e : scratch.ports) {
      const std::string_view texts[] = {e.key, e.role, e.source_key, e.uuid, e.name, e.occurrence_path};
      if (port_bytes) port_bytes = sum_lengths(*port_bytes, texts);
    }
    if (!port_bytes) return limit_error(inputs, "design endpoint output bytes overflow");
    SARVEL_TRY(charge_retained(inputs, *port_bytes));
  }

  const std::size_t members_begin = pools.members.size();
  for (std::uint64_t id : named.group) {
    const auto [r, s] = inputs.design_subgraphs[id];
    pools.members.emplace_back(records[r].occurrence_number, s);
  }
  net.members = run_since(pools.members, members_begin);
  // The runs address their pools by 32-bit offsets.
  for (std::size_t size : {pools.members.size(), pools.pin_endpoints.size()}) {
    if (size > std::numeric_limits<std::uint32_t>::max()) return limit_error(inputs, "design net count overflows");
  }
  if (out.nets.size() > kMax - inputs.first_net_code) return limit_error(inputs, "design net code overflows");
  net.code = inputs.first_net_code + out.nets.size();
  // The nets of every occurrence of a reused sheet are often named alike.
  net.name = inputs.texts->add_once(named.name);
  net.automatic = named.automatic;
  net.driver_kind = named.kind;
  net.driver_rank = named.rank;
  out.nets.push_back(std::move(net));
  return {};
}

std::vector<NetPortEndpoint> SchematicDesign::port_endpoints(const DesignNet& net) const {
  std::vector<NetPortEndpoint> out;
  PortEndpointSeen seen;
  for (const auto& [occurrence, s] : members(net)) {
    const ConnectivityRecord& record = occurrence_records[occurrence - 1];
    append_port_endpoints(record.wire_subgraphs[s], record.pin_symbols, nullptr, nullptr,
                          [&] { return occurrence_paths[occurrence - 1]; }, out, seen);
  }
  return out;
}

std::vector<std::string_view> SchematicDesign::elements(const DesignNet& net, NetElementList list) const {
  std::vector<std::string_view> out;
  append_net_elements(occurrence_records, members(net), list, out);
  return out;
}

}  // namespace sarvel
