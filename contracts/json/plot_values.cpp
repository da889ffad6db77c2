// The fixed-length point and corner readers over both input faces, the ordered text map,
// which sorts only when its keys do not already ascend, and the document-order text map.
#include "contracts/json/plot_values.h"

#include <algorithm>

namespace sarvel::json {
namespace {

// An array of exactly N elements read by `element`: short arrays fail with
// `expected` after the elements present were read; long ones with
// "N elements in sequence" without the surplus being looked at.
template <std::size_t N, class R>
Read<std::array<typename R::value_type, N>> read_fixed(const R& element, Value v, Origin origin,
                                                       std::string_view expected) {
  if (!v.is_array()) return std::unexpected(ReadError{msg::invalid_type(found_name(v, origin), expected)});
  std::array<typename R::value_type, N> out{};
  std::size_t i = 0;
  for (Value e : v.elements()) {
    if (i == N) return std::unexpected(ReadError{msg::invalid_length(v.size(), msg::sequence_length_description(N))});
    auto r = element.read(e, origin);
    if (!r) return std::unexpected(std::move(r.error()));
    out[i++] = *r;
  }
  if (i < N) return std::unexpected(ReadError{msg::invalid_length(i, expected)});
  return out;
}

template <std::size_t N, class R>
Read<std::array<typename R::value_type, N>> read_fixed(const R& element, TextReader& in, std::string_view expected) {
  if (in.peek() != '[') return std::unexpected(in.invalid_type(expected));
  std::size_t start = in.offset();
  if (auto d = in.enter(); !d) return std::unexpected(std::move(d.error()));
  if (auto b = in.begin_array(); !b) return std::unexpected(std::move(b.error()));
  std::array<typename R::value_type, N> out{};
  std::size_t i = 0;
  for (;;) {
    auto more = in.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    if (i == N) {
      // Count the whole array for the message.
      std::size_t length = i;
      for (;;) {
        if (auto s = in.skip_value(); !s) return std::unexpected(std::move(s.error()));
        ++length;
        auto next = in.next_element();
        if (!next) return std::unexpected(std::move(next.error()));
        if (!*next) break;
      }
      return std::unexpected(in.error_at(start, msg::invalid_length(length, msg::sequence_length_description(N))));
    }
    auto r = element.read(in);
    if (!r) return std::unexpected(std::move(r.error()));
    out[i++] = *r;
  }
  in.leave();
  if (i < N) return std::unexpected(in.error_at(in.close_offset(), msg::invalid_length(i, expected)));
  return out;
}

}  // namespace

Read<Point> PointReader::read_rest(Value v, Origin origin) const {
  auto r = read_fixed<2>(js_safe_integer_reader, v, origin, msg::kExpectPoint);
  if (!r) return std::unexpected(std::move(r.error()));
  return Point{(*r)[0], (*r)[1]};
}
Read<Point> PointReader::read(TextReader& in) const {
  auto r = read_fixed<2>(js_safe_integer_reader, in, msg::kExpectPoint);
  if (!r) return std::unexpected(std::move(r.error()));
  return Point{(*r)[0], (*r)[1]};
}

Read<TrapezCorners> TrapezCornersReader::read(Value v, Origin origin) const {
  return read_fixed<4>(point_reader, v, origin, msg::kExpectCorners);
}
Read<TrapezCorners> TrapezCornersReader::read(TextReader& in) const {
  return read_fixed<4>(point_reader, in, msg::kExpectCorners);
}

OrderedTextMap::OrderedTextMap(std::vector<Entry> entries) : entries_(std::move(entries)) {
  // Documents write their keys in ascending order: then there is nothing to
  // sort and no key repeats (the sort would also take a buffer).
  auto strictly_ascending = [this] {
    for (std::size_t i = 1; i < entries_.size(); ++i) {
      if (!(entries_[i - 1].first < entries_[i].first)) return false;
    }
    return true;
  };
  if (strictly_ascending()) return;
  // Stable, so that of two entries with one key the later stays last; then
  // keep the last of each run.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.first < b.first; });
  std::size_t out = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i + 1 < entries_.size() && entries_[i + 1].first == entries_[i].first) continue;
    entries_[out++] = entries_[i];
  }
  entries_.resize(out);
}

std::optional<std::string_view> OrderedTextMap::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, std::string_view k) { return e.first < k; });
  if (it == entries_.end() || it->first != key) return std::nullopt;
  return it->second;
}

MemberTextMap::MemberTextMap(Value object) : doc_(object.document_data()) {
  const std::uint32_t first = object.node_index() + 1;
  const std::uint32_t end = object.node_index() + detail::subtree_size(doc_->nodes[object.node_index()]);
  nodes_.assign(doc_->nodes.begin() + first, doc_->nodes.begin() + end);
}

std::optional<std::string_view> MemberTextMap::find(std::string_view key) const {
  for (const auto& [k, v] : *this) {
    if (k == key) return v;
  }
  return std::nullopt;
}

Read<MemberTextMap> MemberTextMapReader::read(Value v, Origin origin) const {
  if (!v.is_object()) return std::unexpected(ReadError{msg::invalid_type(found_name(v, origin), msg::kExpectMap)});
  for (Member m : v.members()) {
    if (!m.value.is_string()) {
      return std::unexpected(ReadError{msg::invalid_type(found_name(m.value, origin), msg::kExpectString)});
    }
  }
  return MemberTextMap(v);
}

}  // namespace sarvel::json
