// Fuzzes the JSON reader. The tree builder must agree with the request
// pre-scan on every syntax verdict and error text, rebuild the same tree
// from its own compact rendering, and the record readers must give the same
// record from the request text as from the buffered tree wherever no
// member name repeats.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "contracts/json/enums.h"
#include "contracts/json/plot_values.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/json/value.h"
#include "native/json_prescan.h"

namespace {

using namespace sarvel::json;

// One copy of the input is parsed into a tree and pre-scanned, and the two verdicts are compared.
// A text that does not parse goes once more to the request-text reader and the run ends there. A
// parsed tree is rendered, reparsed and rendered again, and kOuter then reads a record both from
// the tree and from the text. The flag set by render decides whether those two records may be
// compared. The closing calls drop their results, so they can only fail by crashing or tripping a
// sanitizer.
struct Inner {
  std::optional<std::string> name;
  std::map<std::string, std::string> tags;
};
constexpr auto kInner = record<Inner>("Inner", optional("name", &Inner::name, string_reader),
                                      defaulted("tags", &Inner::tags, text_map_reader));

struct Outer {
  std::optional<bool> flag;
  std::optional<PlotterFillType> fill;
  std::uint32_t index = 0;
  std::optional<Inner> inner;
  std::string kind;
  std::vector<Point> points;
  std::optional<std::int64_t> x;
  // Inner has no operator== of its own, so its fields are compared here. The has_value() test must
  // stay ahead of them: once it holds and inner is set, o.inner is set too and may be
  // dereferenced.
  bool operator==(const Outer& o) const {
    return flag == o.flag && fill == o.fill && index == o.index && inner.has_value() == o.inner.has_value() &&
           (!inner || (inner->name == o.inner->name && inner->tags == o.inner->tags)) && kind == o.kind &&
           points == o.points && x == o.x;
  }
};
constexpr auto kOuter = record<Outer>(
    "Outer", optional("fill", &Outer::fill, fill_type_reader), optional("flag", &Outer::flag, bool_reader),
    required("index", &Outer::index, u32_reader), optional("inner", &Outer::inner, kInner),
    required("kind", &Outer::kind, kind_literal("Rect")), defaulted("points", &Outer::points, point_list_reader),
    optional("x", &Outer::x, js_safe_integer_reader));

struct End {
  std::uint32_t index = 0;
  std::string kind;
};
constexpr auto kEnd = record<End>("End", required("index", &End::index, u32_reader),
                                  required("kind", &End::kind, kind_literal("EndBlock")));
// Both alternatives require index, so it is the kind literal, "Rect" against "EndBlock", that
// tells them apart.
constexpr auto kUnion = untagged_union("Operation", kOuter, kEnd);

void write_string(std::string& out, std::string_view s) {
  out.push_back('"');
  // The bytes are taken as unsigned because a negative char would pass the c < 0x20 test and index
  // hex out of range. Bytes from 0x80 up are copied as they stand, which keeps UTF-8 sequences
  // whole.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      static const char* hex = "0123456789abcdef";
      out.append("\\u00");
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

// Compact rendering; notes whether any object repeated a name.
void render(Value v, std::string& out, bool& repeated) {
  switch (v.kind()) {
    case Kind::Null: out.append("null"); return;
    case Kind::False: out.append("false"); return;
    case Kind::True: out.append("true"); return;
    // The number's text is copied rather than converted and printed again, so rendering adds no
    // rounding of its own.
    case Kind::Number: out.append(v.number_text()); return;
    case Kind::String: write_string(out, v.as_string()); return;
    case Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (Value e : v.elements()) {
        if (!first) out.push_back(',');
        first = false;
        render(e, out, repeated);
      }
      out.push_back(']');
      return;
    }
    case Kind::Object: {
      // The flag is set and never cleared, so one repeated name at any depth marks the whole
      // document. The caller has to start it at false.
      if (v.had_repeated_key()) repeated = true;
      out.push_back('{');
      bool first = true;
      for (Member m : v.members()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, m.key);
        out.push_back(':');
        render(m.value, out, repeated);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Own copy, so that reads past the end are caught.
  std::string text(reinterpret_cast<const char*>(data), size);

  auto doc = parse_document(text);
  auto scan = sarvel::check_json_structure(text, sarvel::kSvgNodeLimit, "SVG");
  if (scan && !doc) std::abort();
  // Only a Request error is a syntax verdict; a scan that fails with another kind says nothing
  // about doc. The test of doc comes first below, so doc.error() is reached only when parsing
  // failed.
  if (!scan && scan.error().kind == sarvel::NativeErrorKind::Request) {
    if (doc || scan.error().message != "invalid native svg request: " + doc.error().display()) std::abort();
  }
  if (!doc) {
    // The request-text reader meets the same syntax errors.
    (void)read_request_text(text, kOuter);
    return 0;
  }

  std::string once;
  bool repeated = false;
  render(doc->root(), once, repeated);
  auto again = parse_document(once);
  if (!again) std::abort();
  std::string twice;
  bool ignored = false;
  render(again->root(), twice, ignored);
  // The renderings are compared with each other, not with the input, whose spacing and escapes may
  // differ. The ignored flag must stay false, since a rendering that wrote a name twice would not
  // be a faithful form of the tree.
  if (once != twice || ignored) std::abort();

  auto tree = read_buffered(kOuter, doc->root());
  auto direct = read_request_text(text, kOuter);
  // Equal has_value() results are settled before the records are looked at, so a set tree means
  // direct may be dereferenced too. Two failures count as agreement, whatever their messages.
  if (!repeated && (tree.has_value() != direct.has_value() || (tree && !(*tree == *direct)))) std::abort();

  (void)read_buffered(kUnion, doc->root());
  (void)read_document_value(kOuter, doc->root());
  (void)read_plotter_coordinate_space(doc->root());
  (void)read_trapez_corners(doc->root());
  (void)read_polyline_list(doc->root());
  (void)read_buffered(f64_reader, doc->root());
  (void)read_request_text(text, kUnion);
  return 0;
}
