// The peer of a whole render-svg process: simdjson parses standard input
// into its DOM and every node is visited once. It prints the node count and
// a sum over the values, so that no part of the walk can be left out.
//
//   bench/simdjson_walk <request.json
//
// Built only where simdjson is installed; the engine never links it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include <simdjson.h>

namespace {

struct Walk {
  std::uint64_t nodes = 0;
  std::uint64_t sum = 0;  // string lengths, integer bits and key lengths
};

void visit(simdjson::dom::element e, Walk& w) {
  ++w.nodes;
  switch (e.type()) {
    case simdjson::dom::element_type::ARRAY:
      for (simdjson::dom::element child : simdjson::dom::array(e)) visit(child, w);
      break;
    case simdjson::dom::element_type::OBJECT:
      for (simdjson::dom::key_value_pair member : simdjson::dom::object(e)) {
        w.sum += member.key.size();
        visit(member.value, w);
      }
      break;
    case simdjson::dom::element_type::STRING: w.sum += std::string_view(e).size(); break;
    case simdjson::dom::element_type::INT64: w.sum += static_cast<std::uint64_t>(std::int64_t(e)); break;
    case simdjson::dom::element_type::UINT64: w.sum += std::uint64_t(e); break;
    case simdjson::dom::element_type::DOUBLE: w.sum += static_cast<std::uint64_t>(double(e) != 0.0); break;
    case simdjson::dom::element_type::BOOL: w.sum += bool(e) ? 1 : 0; break;
    case simdjson::dom::element_type::NULL_VALUE: break;
  }
}

// All of standard input, with the padding simdjson reads past the end. A
// regular file is read straight into a buffer of its size, as the engine
// reads it; a pipe is gathered first and copied once.
bool read_all(char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(0, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool read_input(simdjson::padded_string& out) {
  struct stat st {};
  std::string bytes;
  if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::size_t>(st.st_size);
    out = simdjson::padded_string(size);
    char probe = 0;
    std::size_t got = 0;
    std::size_t more = 0;
    if (!read_all(out.data(), size, got) || !read_all(&probe, 1, more)) return false;
    if (got == size && more == 0) return true;
    // The file changed while it was read: take the slow road.
    bytes.assign(out.data(), got);
    bytes.append(&probe, more);
  }
  char chunk[1 << 16];
  for (;;) {
    std::size_t n = 0;
    if (!read_all(chunk, sizeof chunk, n)) return false;
    bytes.append(chunk, n);
    if (n < sizeof chunk) break;
  }
  out = simdjson::padded_string(bytes);
  return true;
}

}  // namespace

int main() {
  simdjson::padded_string text;
  if (!read_input(text)) {
    std::perror("read");
    return 1;
  }
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto error = parser.parse(text).get(root); error) {
    std::fprintf(stderr, "simdjson: %s\n", simdjson::error_message(error));
    return 1;
  }
  Walk w;
  visit(root, w);
  std::printf("%llu nodes, sum %llu\n", static_cast<unsigned long long>(w.nodes),
              static_cast<unsigned long long>(w.sum));
  return 0;
}
