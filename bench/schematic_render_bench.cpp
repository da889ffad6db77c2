// render-svg end to end on a generated schematic just under the request's
// structural node limit (13,400 groups by default; the first argument sets
// the groups, the second the image's raw bytes): a sheet header with its
// worksheet, wires and junctions, labels, text
// boxes and tables, placed symbols with pin blocks, sheets with pins and
// one large image. Prints the handler's time against SHA-256 of the
// request bytes plus the SVG bytes, and its peak heap per request byte,
// with the peaks of reading, rendering and writing the result.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/best_of.h"
#include "bench/request_file.h"
// GCC 12 at -O3 takes the replaced delete for a mismatch once it inlines
// it into the handler's frees.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "bench/live_bytes.h"
#include "core/sha256.h"
#include "contracts/native_transport_contract/svg_request.h"
#include "native/render_svg_handler.h"
#include "svg/direct.h"

namespace {

std::string text_op(int index, const std::string& text) {
  return R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" +
         std::to_string(index) +
         R"(,"italic":false,"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,)"
         R"("size_y_nm":100,"text":")" +
         text + R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
}

// Base64 with padding: three bytes form a 24-bit number, cut from the top into four 6-bit indexes.
// The bytes 0x89 'P' 'N' make 0x89504E, so indexes 34, 21, 1 and 14, written "iVBO".
std::string base64(const std::vector<unsigned char>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // This is the exact final length, since a partial group also takes four characters: 4 bytes need
  // (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  // One byte left over fills the first character and two bits of the second; two bytes fill two
  // characters and four bits of a third. The shifts leave zeros in the unused bits, and equals
  // signs complete the group.
  if (i + 1 == bytes.size()) {
    const unsigned v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// A 300 x 150 PNG without pHYs (25.4 x 12.7 mm at scale 1): signature,
// IHDR and IEND, then filler to `size` bytes that the header walk never
// reaches.
std::string large_png(std::size_t size) {
  // Width 0x012C is 300 and height 0x96 is 150. The image record in generate() states the matching
  // size in nanometres, so a change here needs one there.
  std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0,    0,   1,   0x2C, 0,  0,    0,    0x96, 8, 6, 0, 0,  0,   0,   0,   0,
                                  0,    0,   0,   0,    0, 'I',  'E',  'N',  'D', 0, 0, 0, 0};
  // `size` has to be at least the 45 bytes listed above, or resize cuts into them instead of
  // adding filler.
  b.resize(size, 0x5A);
  return base64(b);
}

// Writes the header, one family of records after another, then splices in the image and closes
// with the total. The `operation_count` and index values inside the strings are literals to be
// kept in step by hand. `groups` must be at least 1, because the image is placed by finding the
// first table.
std::string generate(int groups, std::size_t image_bytes) {
  std::string header =
      R"({"generator":"g","generator_version":"1","kind":"sheet_header","object_id":"s","operation_count":5,"operations":[)"
      R"({"corner_radius_nm":0,"fill":"FILLED_SHAPE","fill_color":"#F5F4EFFF","index":0,"kind":"Rect",)"
      R"("stroke_color":"#F5F4EFFF","width_nm":100,"x1":0,"x2":420000000,"y1":0,"y2":297000000},)"
      R"({"corner_radius_nm":0,"fill":"NO_FILL","index":1,"kind":"Rect","stroke_color":"#840000FF","width_nm":152400,)"
      R"("x1":10000000,"x2":410000000,"y1":10000000,"y2":287000000},)"
      R"({"fill":"NO_FILL","index":2,"kind":"PlotPoly","points":[[10000000,20000000],[410000000,20000000]],)"
      R"("stroke_color":"#840000FF","width_nm":152400},)"
      R"({"fill":"NO_FILL","index":3,"kind":"PlotPoly","points":[[20000000,10000000],[20000000,287000000]],)"
      R"("stroke_color":"#840000FF","width_nm":152400},)" +
      text_op(4, "Title") +
      R"(],"paper_height_mm":297.0,"paper_portrait":false,"paper_size":"A3","paper_width_mm":420.0,)"
      R"("sheet_height_nm":297000000,"sheet_width_nm":420000000,"uuid":"s","version":1})";

  std::string out =
      R"({"canvas":{"height_nm":297000000,"width_nm":420000000},"coordinate_space":{"unit":"nm","y_axis":"down"},)"
      R"("document_id":"sch-bench","records":[)" + header;
  std::size_t total = 5;
  // `record` turns the group number, passed as a string, into one record. `ops` must equal the
  // number of operations that record holds, or the document's total goes wrong: 7 operations over
  // 13400 groups add 93800.
  auto each = [&](int ops, auto record) {
    for (int g = 0; g < groups; ++g) out += "," + record(std::to_string(g));
    total += static_cast<std::size_t>(ops) * groups;
  };
  // The group number makes uuids differ between groups (w0, w1, w2), and the letter before it
  // keeps the families apart.
  each(1, [](const std::string& n) {
    return R"({"kind":"wire","object_id":"w)" + n +
           R"(","operation_count":1,"operations":[{"fill":"NO_FILL","index":0,"kind":"PlotPoly","line_style":"SOLID",)"
           R"("points":[[0,0],[2540000,0]],"stroke_color":"#008400FF","width_nm":152400}],"uuid":"w)" + n + R"("})";
  });
  each(1, [](const std::string& n) {
    return R"({"kind":"junction","object_id":"j)" + n +
           R"(","operation_count":1,"operations":[{"cx":0,"cy":0,"diameter_nm":914400,"fill":"FILLED_SHAPE",)"
           R"("fill_color":"#009600FF","index":0,"kind":"Circle","stroke_color":"#009600FF","width_nm":0}],"uuid":"j)" +
           n + R"("})";
  });
  each(1, [](const std::string& n) {
    return R"({"kind":"label","object_id":"N)" + n + R"(","operation_count":1,"operations":[)" + text_op(0, "N" + n) +
           R"(],"text":"N)" + n + R"(","uuid":"l)" + n + R"("})";
  });
  const std::string box_rect =
      R"({"corner_radius_nm":0,"fill":"NO_FILL","index":0,"kind":"Rect","line_style":"SOLID","stroke_color":"#000000FF",)"
      R"("width_nm":1,"x1":0,"x2":10,"y1":0,"y2":10})";
  each(2, [&](const std::string& n) {
    return R"({"kind":"text_box","object_id":"b)" + n + R"(","operation_count":2,"operations":[)" + box_rect + "," +
           text_op(1, "note") + R"(],"text":"note","uuid":"b)" + n + R"("})";
  });
  each(2, [&](const std::string& n) {
    return R"({"cell_count":1,"kind":"table","object_id":"t)" + n + R"(","operation_count":2,"operations":[)" +
           box_rect + "," + text_op(1, "c") + R"(],"uuid":"t)" + n + R"("})";
  });
  // Five operations: the reference text at 0, then a pin block from 1 to 4 around a segment and
  // the text "1". `symbol-uuid` in the block and the record's `uuid` both carry U plus the group
  // number.
  each(5, [](const std::string& n) {
    return R"({"at_angle_deg":0,"at_x_nm":0,"at_y_nm":0,"convert":1,"dnp":false,"exclude_from_sim":false,"in_bom":true,)"
           R"("in_pos_files":true,"kind":"symbol_instance","lib_id":"Device:R","lib_name":"R","mirror":null,)"
           R"("object_id":"Device:R","on_board":true,"operation_count":5,"operations":[)" +
           text_op(0, "R" + n) + R"(,{"data_ref":"symbol_pin","data_uuid":"p)" + n +
           R"(","extra_attrs":{"object-type":"pin","pin":"1","primitive":"pin","symbol-uuid":"U)" + n +
           R"("},"index":1,"kind":"StartBlock","label":"p)" + n + R"(","object_id":"U)" + n + R"(:1"},)"
           R"({"end_x":1,"end_y":0,"index":2,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1},)" +
           text_op(3, "1") + R"(,{"index":4,"kind":"EndBlock"}],"reference":"R)" + n + R"(","unit":1,"uuid":"U)" + n +
           R"("})";
  });
  auto outline = [](int i) {
    return R"({"corner_radius_nm":0,"fill":"NO_FILL","index":)" + std::to_string(i) +
           R"(,"kind":"Rect","line_style":"SOLID","stroke_color":"#840000FF","width_nm":10,"x1":100,"x2":300,"y1":100,"y2":200})";
  };
  // Seven operations: two outlines, a pin block from 2 to 5, and the sheet's name at 6, after the
  // block has closed. The name, Sub plus the group number, is repeated in `object_id`,
  // `sheet-name`, `sheet_name` and that last text.
  each(7, [&](const std::string& n) {
    return R"({"at_x_nm":100,"at_y_nm":100,"dnp":false,"kind":"sheet","object_id":"Sub)" + n +
           R"(","operation_count":7,"operations":[)" + outline(0) + "," + outline(1) +
           R"(,{"data_ref":"sheet_pin","data_uuid":"sp)" + n +
           R"(","extra_attrs":{"object-type":"sheet-pin","pin":"IN","pin-name":"IN","primitive":"sheet-entry",)"
           R"("shape":"input","sheet-file":"sub.vodur_sch","sheet-name":"Sub)" + n + R"(","sheet-uuid":"S)" + n +
           R"("},"index":2,"kind":"StartBlock","label":"sp)" + n + R"(","object_id":"sp)" + n + R"("},)" +
           text_op(3, "IN") +
           R"(,{"fill":"NO_FILL","index":4,"kind":"PlotPoly","points":[[0,0],[1,0],[2,1],[1,2],[0,2],[0,0]],)"
           R"("stroke_color":"#006464FF","width_nm":10},{"index":5,"kind":"EndBlock"},)" +
           text_op(6, "Sub" + n) + R"(],"sheet_file":"sub.vodur_sch","sheet_name":"Sub)" + n +
           R"(","size_x_nm":200,"size_y_nm":100,"uuid":"S)" + n + R"("})";
  });
  // Images stand after tables in the family order: insert before the
  // first table.
  const std::string image =
      R"({"height_nm":12700000,"image_format":"png","kind":"image","object_id":"i","operation_count":1,"operations":[)"
      R"({"height_nm":12700000,"image_data_b64":")" +
      large_png(image_bytes) +
      R"(","image_format":"png","index":0,"kind":"PlotImage","scale":1.0,"stroke_color":"#0000C2FF","width_nm":25400000,)"
      R"("x":0,"y":0}],"scale":1.0,"uuid":"i","width_nm":25400000},)";
  // No other record begins with `cell_count`, so the match is the opening brace of the first
  // table. `image` ends in a comma and goes between that table and the comma before it. Without a
  // table, find would return npos and insert would throw std::out_of_range.
  out.insert(out.find(R"({"cell_count")"), image);
  // At the default 13400 groups this makes 5 + 13400 x 19 + 1 = 254606 operations, in 1 + 13400 x
  // 7 + 1 = 93802 records.
  total += 1;
  out += R"(],"schema":"vodur.plotter_ir.a0","source_kind":"SCH","total_operations":)" + std::to_string(total) + "}";
  return out;
}

// The document is embedded as a JSON object, not as a quoted string, so it needs no escaping. The
// limits leave room for the default input, such as 4000000 operations against its 254606, and the
// viewport equals the canvas.
std::string request_of(const std::string& document) {
  return R"({"document":{"kind":"schematic","value":)" + document +
         R"(},"limits":{"max_block_depth":4096,"max_image_encoded_bytes":"268435456","max_operations":4000000,)"
         R"("max_points":"16000000","max_records":1000000,"max_render_work":"64000000","max_result_bytes":"805306368",)"
         R"("max_svg_bytes":"536870912","max_svg_elements":"8000000","max_text_bytes":"268435456"},)"
         R"("profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0",)"
         R"("viewport":{"height_nm":297000000,"min_x_nm":0,"min_y_nm":0,"width_nm":420000000}})";
}

}  // namespace

// `--write DIR [groups [image bytes]]` leaves the request in
// DIR/render_schematic.json for the whole-process benchmark instead of
// timing it here.
int main(int argc, char** argv) {
  const char* write_dir = nullptr;
  if (argc >= 3 && std::string_view(argv[1]) == "--write") {
    // Saved before the shift, which drops two arguments so that argv[1] and argv[2] mean groups
    // and image bytes in both modes. `--write out 100` goes from argc 4 to 2, with "100" as
    // argv[1].
    write_dir = argv[2];
    argc -= 2;
    argv += 2;
  }
  const int groups = argc > 1 ? std::atoi(argv[1]) : 13400;
  const std::size_t image_bytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::size_t{6000000};
  const std::string request = request_of(generate(groups, image_bytes));
  if (write_dir != nullptr)
    return write_request_file(std::string(write_dir) + "/render_schematic.json", request) ? 0 : 1;

  // The peak of the whole handler, then of its three stages in turn, each
  // over what the stages before it keep.
  auto peak_of = [](auto&& stage) {
    // Both counters restart at zero, so memory allocated earlier, the request text included, is
    // not in the figure. Counting stops right after the stage, which keeps it out of the timed
    // runs below.
    g_live = 0;
    g_peak = 0;
    g_counting = true;
    stage();
    g_counting = false;
    return g_peak;
  };
  std::string svg;
  bool ok = true;
  const long long peak = peak_of([&] {
    auto result = sarvel::respond_render_svg(request);
    ok = result.has_value();
    if (!ok) std::printf("render failed: %s\n", result.error().message.c_str());
  });
  // The stages below dereference their results without a check, which rests on this same request
  // having just passed through the whole handler.
  if (!ok) return 1;
  long long read_peak = 0, render_peak = 0, write_peak = 0;
  {
    // `typed` and `output` live outside the lambdas because each stage needs what the one before
    // it produced. The optionals start empty and are filled while counting is on.
    std::optional<sarvel::NativeSvgRenderRequestA0> typed;
    read_peak = peak_of([&] { typed = std::move(*sarvel::read_svg_render_request(request)); });
    std::optional<sarvel::SvgRenderOutput> output;
    render_peak = peak_of([&] { output = std::move(*sarvel::render_svg_request(*typed)); });
    write_peak = peak_of([&] { (void)sarvel::write_svg_result(*output); });
    // The move has to follow the write stage, which still reads `output`. The SVG text outlives
    // the block for hashing and its size, while the typed request and the rest of the output are
    // freed before timing starts.
    svg = std::move(output->svg);
  }
  const double render_s = best_seconds([&] { (void)sarvel::respond_render_svg(request); });
  // The baseline hashes both the request and the SVG, so it grows with the output as well as the
  // input.
  const double sha_s = best_seconds([&] {
    (void)sarvel::sha256(request);
    (void)sarvel::sha256(svg);
  });
  const double mib = static_cast<double>(request.size()) / (1 << 20);
  const double n = static_cast<double>(request.size());
  // Sizes are in MiB, but the peaks are divided by the request's length in bytes: a 100 MiB peak
  // on a 25 MiB request prints as 4.00. Exceeding a printed limit does not change the exit code.
  std::printf("request %.1f MiB (%d groups, image %.1f MiB), SVG %.1f MiB: SHA-256 of both %.4f s; "
              "render-svg %.4f s = %.2f x SHA-256 (limit 10); peak heap %.2f bytes per request byte (limit 6); "
              "stage peaks: read %.2f, render %.2f, result %.2f\n",
              mib, groups, static_cast<double>(image_bytes) / (1 << 20), static_cast<double>(svg.size()) / (1 << 20),
              sha_s, render_s, render_s / sha_s, static_cast<double>(peak) / n, static_cast<double>(read_peak) / n,
              static_cast<double>(render_peak) / n, static_cast<double>(write_peak) / n);
  return 0;
}
