// Keys that collide under std::hash, and the requests that flood the
// engine's tables with them (see bench/std_hash_collisions.h).
//
//   hash_flood_bench                times making a million colliding keys
//   hash_flood_bench --write DIR    writes the flood requests of
//                                   bench/process_bench.sh, each beside its
//                                   control of random keys of the same shape
//
// Every flood is written twice: <name>.json with colliding keys and
// <name>_control.json with random ones, the same sizes byte for byte, so
// the two times of one run show what the collisions alone cost. Each flood
// repeats one of its keys, so that the readers that merge or replace
// repeated names take their repeat path.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/request_file.h"
#include "bench/std_hash_collisions.h"

namespace {

using sarvel::bench::random_keys_like_collisions;
using sarvel::bench::std_hash_colliding_keys;

// The keys of a flood: `count` distinct keys, then the middle one again.
std::vector<std::string> flood_keys(std::size_t count, bool colliding) {
  std::vector<std::string> keys =
      colliding ? std_hash_colliding_keys(count) : random_keys_like_collisions(count);
  keys.push_back(keys[count / 2]);
  return keys;
}

// {"<key>":"<index>",...}; the values differ, so that a repeated name's
// value tells which member won.
std::string json_object(const std::vector<std::string>& keys) {
  std::string out = "{";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) out += ',';
    out += '"' + keys[i] + "\":\"" + std::to_string(i) + '"';
  }
  return out + "}";
}

// A small symbol document that renders, the extra object in front of it:
// the request reader refuses the unknown member only after the structural
// pre-scan has built the whole value tree and merged its repeated keys.
std::string render_request(const std::vector<std::string>& keys) {
  return R"({"extra":)" + json_object(keys) +
         R"(,"document":{"kind":"symbol","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},)"
         R"("document_id":"flood","records":[{"in_bom":true,"kind":"lib_symbol","name":"R","object_id":"R",)"
         R"("on_board":true,"operation_count":0,"operations":[],"power":false,"style":0,"uuid":"u1"},)"
         R"({"kind":"lib_subsymbol","object_id":"R_1_1","operation_count":1,"operations":[{"corner_radius_nm":0,)"
         R"("fill":"NO_FILL","index":0,"kind":"Rect","width_nm":254000,"x1":-1016000,"x2":1016000,"y1":-2540000,)"
         R"("y2":2540000}],"style":1,"unit":1,"uuid":"u2"}],"schema":"vodur.plotter_ir.a0","source_kind":"SYM",)"
         R"("source_path":"flood.vodur_sym","total_operations":1}},)"
         R"("limits":{"max_block_depth":64,"max_image_encoded_bytes":"1048576","max_operations":100000,)"
         R"("max_points":"1000000","max_records":10000,"max_render_work":"10000000","max_result_bytes":"16777216",)"
         R"("max_svg_bytes":"16777216","max_svg_elements":"100000","max_text_bytes":"1048576"},)"
         R"("profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0",)"
         R"("viewport":{"height_nm":10160000,"min_x_nm":-5080000,"min_y_nm":-5080000,"width_nm":10160000}})";
}

const char* kResistorLibrary = R"((symbol "Device:R" (property "Reference" "R") (property "Value" "R")
    (symbol "R_1_1"
      (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
      (pin passive line (at 10 0 0) (length 1) (name "~") (number "2"))))
)";

// A sheet with one placed resistor, `keys` as the names of its properties
// after Reference and Value. A library symbol keeps its properties in a
// list; the placed symbol's become the component's fields, looked up by
// folded name in the netlist.
std::string schematic(const std::vector<std::string>& keys) {
  std::string out = "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"root\")\n(lib_symbols\n" +
                    std::string(kResistorLibrary) +
                    ")\n(symbol (lib_id \"Device:R\") (at 100 50 0) (unit 1) (uuid \"r1\") (property \"Reference\" \"R1\")"
                    " (property \"Value\" \"10k\")\n";
  for (std::size_t i = 0; i < keys.size(); ++i) out += "  (property \"" + keys[i] + "\" \"" + std::to_string(i) + "\")\n";
  return out + ")\n(wire (pts (xy 100 50) (xy 110 50)) (uuid \"w1\"))\n(sheet_instances (path \"/\" (page \"1\")))\n)\n";
}

struct BundleFile {
  std::string kind;  // "schematic" or "project"
  std::string path;
  std::string bytes;
};

// A design-facts request for the files under `root`, the first file the
// root schematic, written there first.
bool write_design(const std::string& root, const std::string& request_path, const std::vector<BundleFile>& files) {
  ::mkdir(root.c_str(), 0755);
  std::string slots, sources, project;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const BundleFile& f = files[i];
    if (!write_request_file(root + "/" + f.path, f.bytes)) return false;
    const std::string slot = std::to_string(i);
    slots += (i ? "," : "") + std::string(R"({"path":")") + f.path + R"(","slot":)" + slot + "}";
    sources += (i ? "," : "") + std::string(R"({"kind":")") + f.kind + R"(","path":")" + f.path +
               R"(","slot":)" + slot + R"(,"source_bytes":")" + std::to_string(f.bytes.size()) + "\"}";
    if (f.kind == "project") project = R"("project_path":")" + f.path + "\",";
  }
  const std::string request =
      R"({"bundle_root":")" + root + R"(","file_slots":[)" + slots +
      R"(],"limits":{"max_output_bytes":"268435456","max_path_bytes":4096,"max_source_bytes":"67108864",)"
      R"("max_sources":4096,"max_total_source_bytes":"268435456"},"manifest":{)" + project +
      R"("root_schematic_path":")" + files[0].path + R"(","schema":"sarvel.source_bundle_manifest.a0","sources":[)" +
      sources +
      R"(],"type":"sarvel.source_bundle_manifest","version":"a0"},"netlist":{"date":"2026-01-01","source_path":")" +
      files[0].path + R"(","tool":"bench"},"type":"sarvel.native.design_facts.request","version":"a0"})";
  return write_request_file(request_path, request);
}

// Writes <name>.json (and its bundle <name>/) and <name>_control.json (and
// <name>_control/) for the flood `make` builds from its keys.
bool write_pair(const std::string& dir, const std::string& name, std::size_t count,
                const std::function<bool(const std::string&, const std::vector<std::string>&)>& make) {
  for (bool colliding : {true, false}) {
    const std::string base = dir + "/" + name + (colliding ? "" : "_control");
    if (!make(base, flood_keys(count, colliding))) return false;
  }
  return true;
}

bool write_all(const std::string& dir) {
  auto render = [](const std::string& base, const std::vector<std::string>& keys) {
    return write_request_file(base + ".json", render_request(keys));
  };
  auto variables = [](const std::string& base, const std::vector<std::string>& keys) {
    const std::string project = R"({"meta":{"version":1},"text_variables":)" + json_object(keys) + "}\n";
    return write_design(base, base + ".json",
                        {{"schematic", "top.vodur_sch", schematic({})}, {"project", "p.vodur_pro", project}});
  };
  auto properties = [](const std::string& base, const std::vector<std::string>& keys) {
    return write_design(base, base + ".json", {{"schematic", "top.vodur_sch", schematic(keys)}});
  };
  return write_pair(dir, "flood_svg_100k", 100'000, render) && write_pair(dir, "flood_svg_200k", 200'000, render) &&
         write_pair(dir, "flood_vars_45k", 45'000, variables) &&
         write_pair(dir, "flood_props_38k", 38'000, properties);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return write_all(argv[2]) ? 0 : 1;
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--write DIR]\n", argv[0]);
    return 2;
  }
  constexpr std::size_t kCount = 1'000'000;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> keys = std_hash_colliding_keys(kCount);
  const double made = seconds_since(start);
  const std::size_t hash = std::hash<std::string_view>{}(keys.front());
  std::size_t others = 0;
  for (const std::string& k : keys) others += std::hash<std::string_view>{}(k) != hash;
  std::printf("%zu colliding keys of %zu bytes in %.3f s, %zu with another hash\n", keys.size(), keys.front().size(),
              made, others);
  return others == 0 ? 0 : 1;
}
