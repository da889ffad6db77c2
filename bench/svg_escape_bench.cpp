// Times write_escaped_xml over 64 MiB of text holding one character to
// escape in every ten bytes, against SHA-256 of the same bytes.
#include <cstdio>
#include <string>

#include "bench/best_of.h"
#include "core/sha256.h"
#include "svg/output/sink.h"

namespace {

std::string generate(std::size_t bytes) {
  static constexpr char kSpecials[] = {'&', '<', '>', '"', '\''};
  std::string s;
  s.reserve(bytes);
  for (std::size_t i = 0; s.size() < bytes; ++i) {
    s += "Rq7 x.m_";
    s += static_cast<char>('a' + i % 26);
    s += kSpecials[i % 5];
  }
  s.resize(bytes);
  return s;
}


}  // namespace

int main() {
  const std::string text = generate(64u << 20);
  std::size_t out_bytes = 0;
  // Warm: the sink's buffer already has room, as it has once a render has
  // grown it; this is the cost of checking and escaping.
  sarvel::svg::SvgSink warm = sarvel::svg::create_svg_sink(UINT64_MAX, UINT64_MAX, UINT64_MAX);
  if (!sarvel::svg::write_escaped_xml(warm, text)) std::abort();
  const double escape = best_seconds([&] {
    warm.output.clear();
    warm.render_work = 0;
    if (!sarvel::svg::write_escaped_xml(warm, text)) std::abort();
    out_bytes = warm.output.size();
  });
  // Cold: a new sink each time, so the buffer's growth and first-touch
  // page faults are counted too.
  const double cold = best_seconds([&] {
    sarvel::svg::SvgSink sink = sarvel::svg::create_svg_sink(UINT64_MAX, UINT64_MAX, UINT64_MAX);
    if (!sarvel::svg::write_escaped_xml(sink, text)) std::abort();
  });
  volatile unsigned char sink_byte = 0;
  const double sha = best_seconds([&] { sink_byte = sarvel::sha256(text)[0]; });
  (void)sink_byte;
  std::printf("write_escaped_xml, warm sink: %zu bytes in, %zu out, %.2f ms (%.0f MiB/s)\n", text.size(), out_bytes,
              escape * 1e3, text.size() / escape / (1 << 20));
  std::printf("write_escaped_xml, new sink:  %.2f ms\n", cold * 1e3);
  std::printf("sha256:                       %.2f ms (%.0f MiB/s)\n", sha * 1e3, text.size() / sha / (1 << 20));
  std::printf("ratio warm/sha256: %.3f (target at most 0.5); new sink/sha256: %.3f\n", escape / sha, cold / sha);
  return 0;
}
