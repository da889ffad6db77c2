// Record tables put together from groups of fields: a record type that
// derives from the structs holding the shared members (a group of keys that
// several types carry) lists its own fields and the groups' fields, and the
// table is sorted by key at compile time. The sorted table is an ordinary
// json::record, so a repeated key or a bad order still stops the build.
//
//   struct Net { std::optional<std::string_view> net_name; };
//   struct Track : Net { std::string_view layer; };
//   inline constexpr auto kNetFields = std::make_tuple(json::optional("net_name", &Net::net_name, ...));
//   inline constexpr auto kTrackFields = std::tuple_cat(json::fields_of<Track>(kNetFields),
//       std::make_tuple(json::required("layer", &Track::layer, ...)));
//   inline constexpr auto kTrack = json::sorted_record<Track, kTrackFields>("Track");
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>

#include "contracts/json/record.h"

namespace sarvel::json {

// A field of base struct B as a field of D, which derives from B.
template <class D, class B, class M, class R>
constexpr Field<D, M, R> rebase_field(const Field<B, M, R>& f) {
  return Field<D, M, R>{f.key, static_cast<M D::*>(f.member), f.reader, f.presence};
}

// Every field of a tuple (a base record's fields(), or a group) as fields of D.
template <class D, class Tuple>
constexpr auto fields_of(const Tuple& fields) {
  return std::apply([](const auto&... f) { return std::make_tuple(rebase_field<D>(f)...); }, fields);
}

namespace detail {

template <const auto& Fields>
constexpr auto key_order() {
  constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(Fields)>>;
  std::array<std::string_view, n> keys =
      std::apply([](const auto&... f) { return std::array<std::string_view, n>{f.key...}; }, Fields);
  std::array<std::size_t, n> order{};
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  // Insertion sort: tables hold a few dozen keys.
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = i; j > 0 && keys[order[j]] < keys[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
  }
  return order;
}

template <class D, const auto& Fields, std::size_t... I>
constexpr auto sorted_record(std::string_view type_name, std::index_sequence<I...>) {
  constexpr auto order = key_order<Fields>();
  return record<D>(type_name, std::get<order[I]>(Fields)...);
}

}  // namespace detail

// The record of D over `Fields` (a constexpr tuple of fields of D), sorted by key.
template <class D, const auto& Fields>
constexpr auto sorted_record(std::string_view type_name) {
  constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(Fields)>>;
  return detail::sorted_record<D, Fields>(type_name, std::make_index_sequence<n>{});
}

}  // namespace sarvel::json
