// The netlist model: what the build makes of a design and its bundle, and
// all that the export writer reads. Every list keeps the order the builders
// give it; the maps are ordered by the bytes of their names.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_arena.h"

namespace sarvel {

using NetlistTextMap = std::map<std::string, std::string, std::less<>>;

// Views of texts the model keeps (VodurNetlist::texts), or of literals.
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
  std::string name;
  std::vector<NetlistNode> nodes;
  std::string netclass;  // empty without net settings
  std::string kind;      // the naming driver's kind, empty when it has no text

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

struct NetlistLibsource {
  std::string lib;
  std::string part;
  std::string description;

  friend bool operator==(const NetlistLibsource&, const NetlistLibsource&) = default;
};

struct NetlistSheetpath {
  std::string names;
  std::string tstamps;

  friend bool operator==(const NetlistSheetpath&, const NetlistSheetpath&) = default;
};

struct NetlistComponent {
  std::string ref;
  std::string value;
  std::string footprint;
  std::string datasheet;
  std::string description;
  NetlistLibsource libsource;
  NetlistSheetpath sheetpath;
  std::vector<std::string> tstamps;
  std::vector<NetlistUnit> units;
  NetlistTextMap fields;
  NetlistTextMap properties;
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
  // The node texts, each copied once: a node's occurrence path is shared
  // by every node of its occurrence.
  TextArena texts;
};

}  // namespace sarvel
