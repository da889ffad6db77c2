// The frame of a generated render-svg request around one record's
// operations: a symbol (an empty header, then one subsymbol) or a
// footprint of one record.
#pragma once

#include <cstdint>
#include <string>

// Everything up to the first operation of the drawn record.
inline const char* plot_request_head(bool footprint) {
  return footprint
             ? R"({"document":{"kind":"footprint","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},)"
               R"("document_id":"fp","generator":"g","generator_version":"1","records":[{"attr":[],"descr":"",)"
               R"("kind":"footprint","layer":"F.Cu","locked":false,"name":"FP","object_id":"FP","operations":[)"
             : R"({"document":{"kind":"symbol","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},)"
               R"("document_id":"sym","records":[{"in_bom":true,"kind":"lib_symbol","name":"R","object_id":"R",)"
               R"("on_board":true,"operation_count":0,"operations":[],"power":false,"style":0,"uuid":"u0"},)"
               R"({"kind":"lib_subsymbol","object_id":"R_1_1","operations":[)";
}

// From the end of the operation list to the end of the drawn record.
inline std::string plot_record_end(bool footprint, std::uint64_t count) {
  std::string s = "],\"operation_count\":" + std::to_string(count);
  s += footprint ? R"(,"placed":false,"tags":"","uuid":"u"})" : R"(,"style":1,"unit":1,"uuid":"u1"})";
  return s;
}

// From the end of the records to the end of the request.
inline std::string plot_request_tail(bool footprint, std::uint64_t total, const char* limits, const char* viewport) {
  std::string s = R"(],"schema":"vodur.plotter_ir.a0","source_kind":")";
  s += footprint ? "MOD" : "SYM";
  s += "\",\"total_operations\":" + std::to_string(total);
  if (footprint) s += ",\"version\":1";
  s += "}},\"limits\":";
  s += limits;
  s += R"(,"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":)";
  s += viewport;
  s += "}";
  return s;
}
