// Wires, buses, bus entries, junctions, no-connects and labels of one sheet,
// and the index of the points that wires join.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/schematic_source/readers.h"

namespace sarvel {
namespace {

// Turns the connectivity forms of one sheet into records and, as a separate step, groups the
// points that wires join. parse_connectivity_objects walks the selected forms twice, first to
// count and size the lists, then to hand each form to its reader; the first error ends the parse.
// Label readers append to one shared string, and the labels get their views only after the last
// append. index_connectivity_points later takes the finished records, sorts their points, joins
// wire neighbours in PointSets and emits the groups. Buses, bus entries and junctions add points
// there but join nothing.
constexpr std::uint64_t kObjectSelectedForms = 8;

// Union-find over the positions of a sorted list of distinct points.
struct PointSets {
  // A root is its own parent; the loops in find end on that.
  std::vector<std::uint64_t> parent;
  // Bounds the tree height and is read at roots only; find shortens paths without lowering it.
  std::vector<std::uint8_t> rank;

  explicit PointSets(std::size_t count) : parent(count), rank(count, 0) {
    for (std::size_t i = 0; i < count; ++i) parent[i] = i;
  }

  // Two passes: the first finds the root, the second points the whole path at it. With parents 3
  // to 2, 2 to 1 and 1 to 0, find(3) returns 0 and leaves 3, 2 and 1 directly under 0.
  std::uint64_t find(std::uint64_t i) {
    std::uint64_t root = i;
    while (parent[root] != root) root = parent[root];
    while (parent[i] != root) {
      // The old parent has to be read before it is overwritten, or the rest of the path is lost.
      const std::uint64_t next = parent[i];
      parent[i] = root;
      i = next;
    }
    return root;
  }

  void unite(std::uint64_t previous, std::uint64_t current) {
    const std::uint64_t a = find(previous);
    const std::uint64_t b = find(current);
    // Already one set: going on would raise the rank although no tree grew.
    if (a == b) return;
    if (rank[a] < rank[b]) {
      parent[a] = b;
    } else if (rank[b] < rank[a]) {
      parent[b] = a;
    } else {
      parent[b] = a;
      // Only a tie makes the tree taller. The cap keeps the 8-bit rank from wrapping to 0, which
      // would make a tall tree look flat.
      if (rank[a] != std::numeric_limits<std::uint8_t>::max()) ++rank[a];
    }
  }
};

// Adds size to at on each axis and reports a sum that doesn't fit instead of wrapping. An entry at
// (100000, 50000) with the default size ends at (125400, 75400). Used when an entry is read, to
// reject it early, and again by the index, which needs the value.
std::expected<SchematicPoint, CoreError> bus_entry_end(const SchematicBusEntry& entry, std::string_view source_path) {
  SchematicPoint end;
  if (__builtin_add_overflow(entry.at.x, entry.size.x, &end.x) ||
      __builtin_add_overflow(entry.at.y, entry.size.y, &end.y)) {
    return std::unexpected(schematic_error(source_path, "bus-entry endpoint overflows the schematic grid"));
  }
  return end;
}

// Collects the xy forms two levels below the root in source order, which must be kept because the
// index joins neighbouring points. The caller passes as max_points the smaller of the per-polyline
// limit and what is left of the sheet's budget.
std::expected<SchematicPolyline, CoreError> read_polyline(const TokenText& form_text, std::string_view kind,
                                                          std::string_view source_path,
                                                          const SchematicSourceLimits& limits,
                                                          std::uint64_t max_points) {
  // The sum saturates because a wrapped one would turn a very large limit into a tiny one.
  auto forms = select_child_forms(form_text, {kind, "xy", "uuid"}, source_path, limits.max_source_bytes,
                                  limits.max_depth, saturating_add_u64(max_points, 3));
  if (!forms) return std::unexpected(forms.error());
  SchematicPolyline polyline;
  std::size_t points = 0;
  for (const TokenForm& form : *forms) points += form.depth == 2 && form.head == "xy";
  // Clamped so that an over-long polyline can't reserve more than its limit before the loop
  // rejects it.
  polyline.points.reserve(std::min<std::uint64_t>(points, max_points));
  for (const TokenForm& form : *forms) {
    if (form.depth != 2 || !form.head || *form.head != "xy") continue;
    // Tested before the push: exactly max_points points are accepted and the next one fails. With
    // max_points 0 the first xy already fails.
    if (polyline.points.size() >= max_points) {
      return std::unexpected(resource_limit_error(source_path, "schematic polyline point count exceeds its limit"));
    }
    auto point = read_schematic_point(form_text, form, source_path, limits.max_string_bytes);
    if (!point) return std::unexpected(point.error());
    polyline.points.push_back(*point);
  }
  auto uuid = read_named_child_scalars(form_text, *forms, "uuid", source_path, limits.max_string_bytes);
  if (!uuid) return std::unexpected(uuid.error());
  // A missing uuid is not an error; it is stored as an empty string.
  polyline.uuid = uuid->value_or(std::string{});
  return polyline;
}

// Shared by junctions and no-connects, which differ only in the head. The uuid is read before the
// position, so when both are bad the uuid's error is the one reported.
std::expected<SchematicMarker, CoreError> read_point_and_uuid(const TokenText& form_text, std::string_view head,
                                                              std::string_view source_path,
                                                              const SchematicSourceLimits& limits) {
  auto forms = select_child_forms(form_text, {head, "at", "uuid"}, source_path, limits.max_source_bytes,
                                  limits.max_depth, kObjectSelectedForms);
  if (!forms) return std::unexpected(forms.error());
  SchematicMarker marker;
  auto uuid = read_named_child_scalars(form_text, *forms, "uuid", source_path, limits.max_string_bytes);
  if (!uuid) return std::unexpected(uuid.error());
  marker.uuid = uuid->value_or(std::string{});
  auto at = read_at_child(form_text, *forms, source_path, limits.max_string_bytes);
  if (!at) return std::unexpected(at.error());
  marker.at = *at;
  return marker;
}

std::expected<SchematicBusEntry, CoreError> read_bus_entry(const TokenText& form_text, std::string_view source_path,
                                                           const SchematicSourceLimits& limits) {
  auto forms = select_child_forms(form_text, {"bus_entry", "at", "size", "uuid"}, source_path,
                                  limits.max_source_bytes, limits.max_depth, kObjectSelectedForms);
  if (!forms) return std::unexpected(forms.error());
  SchematicBusEntry entry;
  auto at = read_at_child(form_text, *forms, source_path, limits.max_string_bytes);
  if (!at) return std::unexpected(at.error());
  entry.at = *at;
  // Without a size form the entry keeps the default set in its record.
  if (const TokenForm* size = find_first_form(*forms, 1, "size")) {
    auto point = read_schematic_point(form_text, *size, source_path, limits.max_string_bytes);
    if (!point) return std::unexpected(point.error());
    entry.size = *point;
  }
  auto uuid = read_named_child_scalars(form_text, *forms, "uuid", source_path, limits.max_string_bytes);
  if (!uuid) return std::unexpected(uuid.error());
  entry.uuid = uuid->value_or(std::string{});
  // Computed only for its overflow check; the end itself is not stored.
  if (auto end = bus_entry_end(entry, source_path); !end) return std::unexpected(end.error());
  return entry;
}

// A label whose texts are appended to `texts` (text, shape, uuid): their
// views are made once the sheet's labels are all read (see
// parse_connectivity_objects).
struct ReadLabel {
  // Its three views stay empty until parse_connectivity_objects sets them; a view made earlier
  // would dangle when the shared string reallocates.
  SchematicLabel label;
  // Bytes appended for text, shape and uuid, in that order; 0 for an absent or empty one.
  std::array<std::size_t, 3> sizes{};
};

// Appends the label's strings to `texts` and returns only their lengths. A global label "A0"
// without shape or uuid appends "A0input" and gives sizes 2, 5 and 0. A failure may leave part of
// a label in `texts`, so the caller must drop the string, as it does by ending the parse.
std::expected<ReadLabel, CoreError> read_label(const TokenText& form_text, std::string_view head,
                                               std::string_view source_path, const SchematicSourceLimits& limits,
                                               std::string& texts) {
  auto forms = select_child_forms(form_text, {head, "at", "shape", "uuid"}, source_path, limits.max_source_bytes,
                                  limits.max_depth, kObjectSelectedForms);
  if (!forms) return std::unexpected(forms.error());
  const TokenForm* root = find_first_form(*forms, 0, head);
  if (root == nullptr) return std::unexpected(schematic_error(source_path, "schematic label root is missing"));

  ReadLabel read;
  // Calls must run in ascending k, since the views are later cut by adding up the sizes in that
  // order.
  const auto keep = [&](std::string_view text, std::size_t k) {
    texts += text;
    read.sizes[k] = text.size();
  };
  auto text = read_form_scalars(form_text, *root, 1, source_path, limits.max_string_bytes,
                                FormFamily::SchematicObject);
  if (!text) return std::unexpected(text.error());
  // Only the first scalar is the label's text; a label without one keeps an empty text.
  if (!text->empty()) keep(text->front(), 0);
  // Set before the shape is read, because the default shape depends on the kind. A head that is
  // neither of these two counts as local.
  read.label.kind = head == "global_label"         ? LabelKind::Global
                    : head == "hierarchical_label" ? LabelKind::Hierarchical
                                                   : LabelKind::Local;
  auto shape = read_named_child_scalars(form_text, *forms, "shape", source_path, limits.max_string_bytes);
  if (!shape) return std::unexpected(shape.error());
  keep(shape->has_value() ? std::string_view(**shape) : default_label_shape(read.label.kind), 1);
  auto uuid = read_named_child_scalars(form_text, *forms, "uuid", source_path, limits.max_string_bytes);
  if (!uuid) return std::unexpected(uuid.error());
  if (uuid->has_value()) keep(**uuid, 2);
  auto at = read_at_child(form_text, *forms, source_path, limits.max_string_bytes);
  if (!at) return std::unexpected(at.error());
  read.label.at = *at;
  return read;
}

}  // namespace

// Sorts the points, gives equal ones a single position, unites the positions of neighbouring wire
// points, then numbers the resulting sets. A point that no wire joins to another forms a group of
// its own.
std::expected<ConnectivityPointIndex, CoreError> index_connectivity_points(
    const std::vector<SchematicPolyline>& wires, const std::vector<SchematicPolyline>& buses,
    const std::vector<SchematicBusEntry>& bus_entries, const std::vector<SchematicMarker>& junctions,
    std::string_view source_path) {
  // Every point in the order met, with where it was met, so that once
  // sorted no point is searched for; consecutive wire points join.
  struct MetPoint {
    SchematicPoint point;
    // The place in the order met, which is what lets wire neighbours be found again after sorting.
    std::uint64_t at;
  };
  // Counts duplicates too, so the list is filled without reallocating; a bus entry contributes
  // both its ends.
  std::size_t most_points = 2 * bus_entries.size() + junctions.size();
  for (const SchematicPolyline& wire : wires) most_points += wire.points.size();
  for (const SchematicPolyline& bus : buses) most_points += bus.points.size();
  std::vector<MetPoint> sorted;
  sorted.reserve(most_points);
  auto meet = [&](const SchematicPoint& point) { sorted.push_back({point, sorted.size()}); };
  // Wires must be met first: the uniting loop below counts their points from 0.
  for (const SchematicPolyline& wire : wires) {
    for (const SchematicPoint& point : wire.points) meet(point);
  }
  for (const SchematicPolyline& bus : buses) {
    for (const SchematicPoint& point : bus.points) meet(point);
  }
  for (const SchematicBusEntry& entry : bus_entries) {
    meet(entry.at);
    auto end = bus_entry_end(entry, source_path);
    if (!end) return std::unexpected(end.error());
    meet(*end);
  }
  for (const SchematicMarker& junction : junctions) meet(junction.at);
  // By x, then y. PointGroupMap::find searches with the point's own `<`, so the two orders must
  // agree.
  auto before = [](const MetPoint& a, const MetPoint& b) {
    return a.point.x < b.point.x || (a.point.x == b.point.x && a.point.y < b.point.y);
  };
  // Sheets are usually written in a few ascending runs (wires, then
  // junctions): merging those is linear. The order among equal points does
  // not matter, only which distinct point each entry became.
  constexpr int kMostMergedRuns = 8;
  auto run_end = std::is_sorted_until(sorted.begin(), sorted.end(), before);
  int runs = 1;
  // Everything before run_end is sorted at the start of each round, and the round merges the next
  // ascending run into it. After eight merges the loop gives up and leaves the rest to the full
  // sort.
  while (run_end != sorted.end() && runs <= kMostMergedRuns) {
    auto next_end = std::is_sorted_until(run_end, sorted.end(), before);
    std::inplace_merge(sorted.begin(), run_end, next_end, before);
    run_end = next_end;
    ++runs;
  }
  if (run_end != sorted.end()) std::sort(sorted.begin(), sorted.end(), before);
  ConnectivityPointIndex index;
  std::vector<std::uint64_t> position_of_met(sorted.size());
  // Equal points are adjacent now, so comparing with the last one kept is enough. If (5,0), (0,0)
  // and (5,0) were met in that order, the points become (0,0) and (5,0), and position_of_met
  // becomes 1, 0, 1.
  for (const MetPoint& entry : sorted) {
    if (index.points.empty() || index.points.back() != entry.point) index.points.push_back(entry.point);
    position_of_met[entry.at] = index.points.size() - 1;
  }
  const std::vector<SchematicPoint>& points = index.points;

  PointSets sets(points.size());
  // Order-met place of the current wire's first point.
  std::size_t at = 0;
  for (const SchematicPolyline& wire : wires) {
    // Starts at 1 so that a wire with no point or a single point joins nothing.
    for (std::size_t i = 1; i < wire.points.size(); ++i) {
      if (wire.points[i] != wire.points[i - 1]) sets.unite(position_of_met[at + i - 1], position_of_met[at + i]);
    }
    // Moves on even for a wire that joined nothing; otherwise the later wires would look up the
    // wrong points.
    at += wire.points.size();
  }

  // Walking the points in order, each group is met at its smallest point:
  // the groups come out sorted, and each group's points too. A first walk
  // sizes the groups, so each is allocated once.
  constexpr std::uint64_t kNoGroup = std::numeric_limits<std::uint64_t>::max();
  // Indexed by root position. The root need not be the smallest point of its set, so groups are
  // numbered when first met and not by root.
  std::vector<std::uint64_t> group_of_root(points.size(), kNoGroup);
  std::vector<std::uint64_t> group_sizes;
  for (std::uint64_t i = 0; i < points.size(); ++i) {
    // A reference, so the number assigned below is stored for the later points of the same set.
    // With four points and one wire joining positions 0 and 2, the groups are {0, 2}, {1} and {3}.
    std::uint64_t& group = group_of_root[sets.find(i)];
    if (group == kNoGroup) {
      group = group_sizes.size();
      group_sizes.push_back(0);
    }
    ++group_sizes[group];
  }
  index.groups.resize(group_sizes.size());
  for (std::size_t g = 0; g < group_sizes.size(); ++g) index.groups[g].reserve(group_sizes[g]);
  index.group_of_point.reserve(points.size());
  for (std::uint64_t i = 0; i < points.size(); ++i) {
    // Nothing is united between the two walks, so each point finds the same root as before.
    const std::uint64_t group = group_of_root[sets.find(i)];
    index.groups[group].push_back(points[i]);
    // Positions ascend and are distinct, which is the order append demands.
    index.group_of_point.append(points[i], group);
  }
  return index;
}

// Binary search, so it relies on the ascending order of append. The pointer aims into the entry
// array and is invalidated by an append that reallocates.
const std::uint64_t* PointGroupMap::find(const SchematicPoint& point) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), point,
                             [](const auto& entry, const SchematicPoint& p) { return entry.first < p; });
  // lower_bound gives the first entry not less than the point, which may be the end or a
  // different, larger point.
  if (it == entries_.end() || it->first != point) return nullptr;
  return &it->second;
}

// For callers that know the point was indexed; use find where it may be absent.
std::uint64_t PointGroupMap::at(const SchematicPoint& point) const {
  const std::uint64_t* group = find(point);
  if (group == nullptr) {
    std::fputs("point is in the group map\n", stderr);
    std::abort();
  }
  return *group;
}

bool is_connectivity_keyword(std::optional<std::string_view> head) {
  if (!head) return false;
  // Every form of a sheet is asked: the length rules out most heads at once.
  const std::string_view h = *head;
  // No two of these heads share a length, so one comparison settles each case.
  switch (h.size()) {
    case 3: return h == "bus";
    case 4: return h == "wire";
    case 5: return h == "label";
    case 8: return h == "junction";
    case 9: return h == "bus_entry";
    case 10: return h == "no_connect";
    case 12: return h == "global_label";
    case 18: return h == "hierarchical_label";
    default: return false;
  }
}

// The views refer to string literals and stay valid for the whole run.
std::string_view default_label_shape(LabelKind kind) { return kind == LabelKind::Local ? "" : "input"; }

// `count` is the number already stored, asked before one more is added: with limit 3, the third
// object passes and the fourth fails. A limit of 0 refuses the first.
std::expected<void, CoreError> check_object_count(std::uint64_t count, std::uint64_t limit,
                                                  std::string_view source_path, std::string_view kind) {
  if (count < limit) return {};
  return std::unexpected(
      resource_limit_error(source_path, "schematic " + std::string(kind) + " count exceeds its limit"));
}

std::expected<void, CoreError> charge_connectivity_points(std::uint64_t& count, std::uint64_t points,
                                                          std::string_view source_path,
                                                          std::uint64_t max_connectivity_points) {
  std::uint64_t sum = 0;
  // On wrap-around `count` is left as it was.
  if (__builtin_add_overflow(count, points, &sum)) {
    return std::unexpected(resource_limit_error(source_path, "schematic connectivity point count overflowed"));
  }
  // Stored before the limit test, so a refused charge still counts; callers stop at the first
  // error.
  count = sum;
  if (count > max_connectivity_points) {
    return std::unexpected(resource_limit_error(source_path, "schematic connectivity point count exceeds its limit"));
  }
  return {};
}

// Labels of all three kinds go into one list; the other kinds each have their own. On failure
// nothing partial is returned.
std::expected<ConnectivityObjects, CoreError> parse_connectivity_objects(const TokenText& text,
                                                                         std::string_view source_path,
                                                                         SelectedForms forms,
                                                                         const SchematicSourceLimits& limits) {
  // Forms of each list, so that every list is sized once.
  enum { kWire, kBus, kJunction, kNoConnect, kBusEntry, kLabel, kKinds };
  std::uint64_t kind_forms[kKinds] = {};
  // The stretch of forms that holds them all: a sheet of symbols alone is
  // not walked again.
  std::size_t first_object = forms.size();
  std::size_t end_of_objects = 0;
  for (std::size_t at = 0; at < forms.size(); ++at) {
    const TokenForm& form = forms[at];
    if (form.depth != 1 || !is_connectivity_keyword(form.head)) continue;
    first_object = std::min(first_object, at);
    // One past the last object. With no object at all the range stays forms.size() to 0, and the
    // reading loop doesn't run.
    end_of_objects = at + 1;
    const std::string_view head = *form.head;
    ++kind_forms[head == "wire"         ? kWire
                 : head == "bus"        ? kBus
                 : head == "junction"   ? kJunction
                 : head == "no_connect" ? kNoConnect
                 : head == "bus_entry"  ? kBusEntry
                                        : kLabel];
  }
  std::uint64_t object_forms = 0;
  for (std::uint64_t count : kind_forms) object_forms += count;
  // The total is refused before any object is read or any list reserved.
  if (object_forms > limits.max_connectivity_objects) {
    return std::unexpected(resource_limit_error(source_path, "schematic connectivity object count exceeds its limit"));
  }

  ConnectivityObjects objects;
  // The per-kind limit caps the memory reserved; exceeding it is reported later, when the loop
  // reaches the first object too many.
  objects.wires.reserve(std::min(kind_forms[kWire], limits.max_wires));
  objects.buses.reserve(std::min(kind_forms[kBus], limits.max_buses));
  objects.junctions.reserve(std::min(kind_forms[kJunction], limits.max_junctions));
  objects.no_connects.reserve(std::min(kind_forms[kNoConnect], limits.max_no_connects));
  objects.bus_entries.reserve(std::min(kind_forms[kBusEntry], limits.max_bus_entries));
  objects.labels.reserve(std::min(kind_forms[kLabel], limits.max_labels));
  std::string label_texts;
  std::vector<std::array<std::size_t, 3>> label_sizes;
  label_sizes.reserve(objects.labels.capacity());
  std::uint64_t points = 0;
  for (std::size_t at = first_object; at < end_of_objects; ++at) {
    const TokenForm& form = forms[at];
    // Must be the same test as in the counting walk, or the reserved sizes no longer fit.
    if (form.depth != 1 || !is_connectivity_keyword(form.head)) continue;
    prefetch_ahead(text, forms, at);
    const TokenText form_text = cut_form_text(text, form);
    const std::string_view head = *form.head;

    if (head == "wire" || head == "bus") {
      const bool is_wire = head == "wire";
      std::vector<SchematicPolyline>& list = is_wire ? objects.wires : objects.buses;
      if (auto ok = check_object_count(list.size(), is_wire ? limits.max_wires : limits.max_buses, source_path, head);
          !ok) {
        return std::unexpected(ok.error());
      }
      // What remains of the sheet's point budget. With a limit of 1000 and 990 used, a polyline
      // may bring 10 points even if its own limit is 50, and reading stops there instead of after
      // storing them all.
      const std::uint64_t left = points >= limits.max_connectivity_points ? 0 : limits.max_connectivity_points - points;
      auto polyline = read_polyline(form_text, head, source_path, limits, std::min(limits.max_polyline_points, left));
      if (!polyline) return std::unexpected(polyline.error());
      // Charged after reading, since only then is the number of points known.
      if (auto ok = charge_connectivity_points(points, polyline->points.size(), source_path,
                                               limits.max_connectivity_points);
          !ok) {
        return std::unexpected(ok.error());
      }
      list.push_back(std::move(*polyline));
    } else if (head == "junction" || head == "no_connect") {
      const bool is_junction = head == "junction";
      std::vector<SchematicMarker>& list = is_junction ? objects.junctions : objects.no_connects;
      if (auto ok = check_object_count(list.size(), is_junction ? limits.max_junctions : limits.max_no_connects,
                                       source_path, is_junction ? "junction" : "no-connect");
          !ok) {
        return std::unexpected(ok.error());
      }
      // No-connects use up the budget too, although the index takes no points from them; the same
      // goes for labels below.
      if (auto ok = charge_connectivity_points(points, 1, source_path, limits.max_connectivity_points); !ok) {
        return std::unexpected(ok.error());
      }
      auto marker = read_point_and_uuid(form_text, head, source_path, limits);
      if (!marker) return std::unexpected(marker.error());
      list.push_back(std::move(*marker));
    } else if (head == "bus_entry") {
      if (auto ok = check_object_count(objects.bus_entries.size(), limits.max_bus_entries, source_path, "bus-entry");
          !ok) {
        return std::unexpected(ok.error());
      }
      // Two points, one for each end.
      if (auto ok = charge_connectivity_points(points, 2, source_path, limits.max_connectivity_points); !ok) {
        return std::unexpected(ok.error());
      }
      auto entry = read_bus_entry(form_text, source_path, limits);
      if (!entry) return std::unexpected(entry.error());
      objects.bus_entries.push_back(std::move(*entry));
    } else {
      if (auto ok = check_object_count(objects.labels.size(), limits.max_labels, source_path, "label"); !ok) {
        return std::unexpected(ok.error());
      }
      if (auto ok = charge_connectivity_points(points, 1, source_path, limits.max_connectivity_points); !ok) {
        return std::unexpected(ok.error());
      }
      auto label = read_label(form_text, head, source_path, limits, label_texts);
      if (!label) return std::unexpected(label.error());
      objects.labels.push_back(label->label);
      // Kept parallel to objects.labels, entry for entry.
      label_sizes.push_back(label->sizes);
    }
  }
  // The texts no longer grow: the labels view them from here on.
  label_texts.shrink_to_fit();
  // Moved to its final place before any view is made: a short string holds its characters inside
  // the object, so moving it later would leave the views dangling.
  auto kept = std::make_shared<const std::string>(std::move(label_texts));
  std::size_t next = 0;
  for (std::size_t k = 0; k < objects.labels.size(); ++k) {
    SchematicLabel& label = objects.labels[k];
    // The order must match the slots used in read_label.
    std::string_view* views[3] = {&label.text, &label.shape, &label.uuid};
    for (std::size_t t = 0; t < 3; ++t) {
      *views[t] = std::string_view(*kept).substr(next, label_sizes[k][t]);
      // Advances by the same lengths in the order they were appended, so for "A0input" the text is
      // bytes 0 to 2 and the shape 2 to 7.
      next += label_sizes[k][t];
    }
  }
  // Labels copied out of here stay readable only while someone holds this pointer.
  objects.label_texts = std::move(kept);
  return objects;
}

}  // namespace sarvel
