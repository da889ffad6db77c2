// Fuzzes the sink's escaper: the first two bytes set the byte and work
// budgets left after a short head; the rest is the text. A success must
// leave output equal to the escaped text and render work equal to the
// output length; a refused character must leave nothing; a budget failure
// must leave a prefix of the escaped text within both budgets.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "svg/output/sink.h"
#include "tests/support/plain_xml_escape.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string want = sarvel::testing::escape_plainly(text);
  const std::uint64_t bytes = data[0] == 255 ? UINT64_MAX : 3 + want.size() * data[0] / 128;
  const std::uint64_t work = data[1] == 255 ? UINT64_MAX : 3 + want.size() * data[1] / 128;
  sarvel::svg::SvgSink sink = sarvel::svg::create_svg_sink(bytes, 0, work);
  require(static_cast<bool>(sarvel::svg::write_svg_text(sink, "<p>")));
  auto r = sarvel::svg::write_escaped_xml(sink, text);
  if (r) {
    require(sink.output == "<p>" + want);
    require(sink.render_work == sink.output.size());
  } else if (r.error().message == sarvel::svg::kXmlControlCharacter) {
    require(sink.output == "<p>");
  } else {
    require(sink.output.size() <= bytes && sink.output.size() <= work);
    require(("<p>" + want).starts_with(sink.output));
  }
  return 0;
}
