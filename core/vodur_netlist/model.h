// The netlist model: what the build makes of a design and its bundle, and
// all that the export writer reads. Every list keeps the order the builders
// give it; the maps are ordered by the bytes of their names. The texts of
// nets, nodes and components are views of texts the model keeps
// (VodurNetlist::texts), or of literals: a component costs its views, not a
// heap string each.
#pragma once

#include <algorithm>  // equal
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text_arena.h"

namespace sarvel {

// A net's or node's text longer than this is kept once for every net and
// node that views it in the design; a shorter one costs less copied than
// the entry that would find it again.
inline constexpr std::size_t kNetlistSharedTextBytes = 48;

// The maps the builders order and merge names in.
using NetlistTextMap = std::map<std::string_view, std::string_view, std::less<>>;

// A component's fields or properties as kept: the pairs of a map in its
// order, in one block.
class NetlistFieldList {
 public:
  using Entry = std::pair<std::string_view, std::string_view>;
  using iterator = std::vector<Entry>::const_iterator;
  using const_iterator = iterator;

  NetlistFieldList() = default;
  // Not explicit: a builder's map is what a component keeps.
  NetlistFieldList(const NetlistTextMap& map) : entries_(map.begin(), map.end()) {}
  NetlistFieldList(std::initializer_list<Entry> entries) : NetlistFieldList(NetlistTextMap(entries.begin(), entries.end())) {}

  iterator begin() const { return entries_.begin(); }
  iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The value of `name`, or none.
  std::optional<std::string_view> find(std::string_view name) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const Entry& e, std::string_view n) { return e.first < n; });
    if (it == entries_.end() || it->first != name) return std::nullopt;
    return it->second;
  }
  bool contains(std::string_view name) const { return find(name).has_value(); }

  friend bool operator==(const NetlistFieldList&, const NetlistFieldList&) = default;

 private:
  std::vector<Entry> entries_;
};

struct NetlistNode {
  std::string_view ref;
  std::string_view pin;
  std::string_view pinfunction;
  std::string_view pintype;
  // Kept and charged, not written.
  std::string_view occurrence_path;
  std::string_view pin_uuid;
  std::string_view element_id;

  friend bool operator==(const NetlistNode&, const NetlistNode&) = default;
};

struct NetlistNet {
  std::uint64_t code = 0;
  std::string_view name;
  std::vector<NetlistNode> nodes;
  std::string_view netclass;  // empty without net settings
  std::string_view kind;      // the naming driver's kind, empty when it has no text

  friend bool operator==(const NetlistNet&, const NetlistNet&) = default;
};

struct NetlistNetclass {
  std::string name;
  std::string description;

  friend bool operator==(const NetlistNetclass&, const NetlistNetclass&) = default;
};

struct NetlistSheet {
  std::uint64_t number = 0;  // counts from 1
  std::string name;
  std::string tstamps;
  std::string title;
  std::string company;
  std::string rev;
  std::string date;

  friend bool operator==(const NetlistSheet&, const NetlistSheet&) = default;
};

struct NetlistUnit {
  std::string name;               // "A" for unit 1, "B" for unit 2, ...
  std::vector<std::string> pins;  // pin numbers

  friend bool operator==(const NetlistUnit&, const NetlistUnit&) = default;
};

// A component's units: one list for every component of a library symbol,
// which they share.
class NetlistUnits {
 public:
  NetlistUnits() = default;
  explicit NetlistUnits(std::vector<NetlistUnit> units)
      : units_(std::make_shared<const std::vector<NetlistUnit>>(std::move(units))) {}
  NetlistUnits(std::initializer_list<NetlistUnit> units) : NetlistUnits(std::vector<NetlistUnit>(units)) {}

  const NetlistUnit* begin() const { return units_ ? units_->data() : nullptr; }
  const NetlistUnit* end() const { return begin() + size(); }
  std::size_t size() const { return units_ ? units_->size() : 0; }
  bool empty() const { return size() == 0; }

  friend bool operator==(const NetlistUnits& a, const NetlistUnits& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const NetlistUnits& a, const std::vector<NetlistUnit>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::shared_ptr<const std::vector<NetlistUnit>> units_;
};

struct NetlistLibsource {
  std::string_view lib;
  std::string_view part;
  std::string_view description;

  friend bool operator==(const NetlistLibsource&, const NetlistLibsource&) = default;
};

struct NetlistSheetpath {
  std::string_view names;
  std::string_view tstamps;

  friend bool operator==(const NetlistSheetpath&, const NetlistSheetpath&) = default;
};

struct NetlistComponent {
  std::string_view ref;
  std::string_view value;
  std::string_view footprint;
  std::string_view datasheet;
  std::string_view description;
  NetlistLibsource libsource;
  NetlistSheetpath sheetpath;
  std::vector<std::string_view> tstamps;
  NetlistUnits units;
  NetlistFieldList fields;
  NetlistFieldList properties;
  bool on_board = true;

  friend bool operator==(const NetlistComponent&, const NetlistComponent&) = default;
};

struct NetlistLibpartPin {
  std::string num;
  std::string name;
  std::string type;

  friend bool operator==(const NetlistLibpartPin&, const NetlistLibpartPin&) = default;
};

struct NetlistLibpart {
  std::string lib;
  std::string part;
  std::string description;
  std::string docs;
  std::vector<std::string> footprints;  // left empty by the builder
  std::vector<NetlistLibpartPin> pins;
  NetlistTextMap fields;

  friend bool operator==(const NetlistLibpart&, const NetlistLibpart&) = default;
};

struct VodurNetlist {
  std::vector<NetlistNet> nets;
  std::vector<NetlistComponent> components;
  std::vector<NetlistLibpart> libparts;
  std::vector<std::string> libraries;  // left empty by the builder
  std::vector<NetlistNetclass> netclasses;
  std::vector<NetlistSheet> sheets;
  // The texts the nets, nodes, components and library part fields view: a
  // long text of the design (an occurrence path, a reference, a class name)
  // is shared by every net and node that views it, a sheet path by every
  // component of its sheet.
  TextArena texts;
};

}  // namespace sarvel
