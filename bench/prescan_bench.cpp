// Times the structural pre-scan against SHA-256 over the same generated
// request of about 200 MiB. Prints both figures and their ratio.
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

#include "core/sha256.h"
#include "native/json_prescan.h"
#include "bench/best_of.h"

namespace {

// Nested objects and arrays of plotter-like records: keys, integers, floats,
// short texts and an occasional long base64-like text.
std::string generate(std::size_t target_bytes) {
  std::string s;
  // The size is tested before a record is appended, so the last one can overshoot the target; the
  // slack holds even a record with image text, plus the closing brackets, without reallocating.
  s.reserve(target_bytes + 4096);
  s += "{\"document\":{\"records\":[";
  unsigned long n = 0;
  while (s.size() < target_bytes) {
    if (n) s += ',';
    s += "{\"kind\":\"Wire\",\"uuid\":\"3f2a9c1e-7b4d-4e21-9a0f-";
    // Adding to a 12-digit base keeps the last UUID group at 12 digits without padding: n = 5
    // gives 100000000005.
    s += std::to_string(100000000000 + n);
    s += "\",\"operations\":[{\"kind\":\"ThickSegment\",\"index\":";
    s += std::to_string(n % 4096);
    s += ",\"start_x\":";
    // Starts at -50000000 and turns positive at n = 19686, so the scan meets both signs.
    s += std::to_string(-50000000 + static_cast<long>(n * 2540));
    s += ",\"start_y\":";
    s += std::to_string(n * 127);
    s += ",\"end_x\":12700000,\"end_y\":-381000,\"width_nm\":152400,\"orient_deg\":";
    s += std::to_string(n % 360);
    s += ".5,\"scale\":1.0e-3,\"layer\":\"F.Cu\",\"text\":\"R";
    s += std::to_string(n);
    s += " 10k \\u00b5 \\\"quoted\\\"\",\"flags\":[true,false,null]}]";
    // Record 0 and every 64th after it carry one string of 64 * 48 = 3072 characters.
    if (n % 64 == 0) {
      s += ",\"image_data_b64\":\"";
      for (int i = 0; i < 64; ++i) s += "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAA";
      s += "\"";
    }
    s += '}';
    ++n;
  }
  s += "]}}";
  return s;
}

}  // namespace

int main() {
  const std::string text = generate(200u << 20);
  bool ok = true;
  double scan = best_seconds([&] {
    // The largest possible limit keeps the node count from ending the scan early. After a failure,
    // && skips later scans, so the time only counts when ok holds.
    ok = ok && sarvel::check_json_structure(text, std::numeric_limits<std::uint64_t>::max(), "SVG").has_value();
  });
  sarvel::Sha256Digest digest{};
  double hash = best_seconds([&] { digest = sarvel::sha256(text); });
  std::printf("request bytes: %zu\n", text.size());
  std::printf("pre-scan: %.3f s (%.0f MiB/s)%s\n", scan, text.size() / scan / (1 << 20), ok ? "" : " FAILED");
  // Printing a digest byte keeps the hash result in use.
  std::printf("sha-256:  %.3f s (%.0f MiB/s) %02x...\n", hash, text.size() / hash / (1 << 20), digest[0]);
  std::printf("ratio pre-scan / sha-256: %.2f\n", scan / hash);
  return ok ? 0 : 1;
}
