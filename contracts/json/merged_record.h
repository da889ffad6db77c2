// Record tables put together from groups of fields: a record type that
// derives from the structs holding the shared members (a group of keys that
// several types carry) lists its own fields and the groups' fields, and the
// table is sorted by key at compile time. The sorted table is an ordinary
// json::record, so a repeated key or a bad order still stops the build.
//
//   struct Net { std::optional<std::string_view> net_name; };
//   struct Track : Net { std::string_view layer; };
//   inline constexpr auto kNetFields = json::field_list(json::optional("net_name", &Net::net_name, ...));
//   inline constexpr auto kTrackFields = json::concat(json::fields_of<Track>(kNetFields),
//       json::field_list(json::required("layer", &Track::layer, ...)));
//   inline constexpr auto kTrack = json::sorted_record<Track, kTrackFields>("Track");
//
// Every step is one pack expansion over flat lists (no std::tuple, no
// std::apply): the merged tables are built in every file that includes
// them, so their cost is paid many times over.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "contracts/json/record.h"

namespace sarvel::json {

// A field of base struct B as a field of D, which derives from B.
template <class D, class B, class M, class R>
constexpr Field<D, M, R> rebase_field(const Field<B, M, R>& f) {
  return Field<D, M, R>{f.key, static_cast<M D::*>(f.member), f.reader, f.presence};
}

namespace detail {

template <class D, class F>
struct Rebased;
template <class D, class B, class M, class R>
struct Rebased<D, Field<B, M, R>> {
  using type = Field<D, M, R>;
};

template <class D, class... F, std::size_t... I>
constexpr auto fields_of(const FieldList<F...>& fields, std::index_sequence<I...>) {
  return FieldList<typename Rebased<D, F>::type...>(
      rebase_field<D>(static_cast<const FlatSlot<I, F>&>(fields.flat).element)...);
}

template <class... A, class... B, std::size_t... I, std::size_t... J>
constexpr FieldList<A..., B...> concat(const FieldList<A...>& a, const FieldList<B...>& b, std::index_sequence<I...>,
                                       std::index_sequence<J...>) {
  return FieldList<A..., B...>(static_cast<const FlatSlot<I, A>&>(a.flat).element...,
                               static_cast<const FlatSlot<J, B>&>(b.flat).element...);
}

template <std::size_t N>
constexpr std::array<std::size_t, N> key_order(const std::array<std::string_view, N>& keys) {
  std::array<std::size_t, N> order{};
  for (std::size_t i = 0; i < N; ++i) order[i] = i;
  // Insertion sort: tables hold a few dozen keys.
  for (std::size_t i = 1; i < N; ++i) {
    for (std::size_t j = i; j > 0 && keys[order[j]] < keys[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
  }
  return order;
}

template <class D, const auto& Fields, std::size_t... I>
constexpr auto sorted_record(std::string_view type_name, std::index_sequence<I...>) {
  constexpr auto order = key_order(Fields.keys);
  return record<D>(type_name, flat_get<order[I]>(Fields.flat)...);
}

}  // namespace detail

// Every field of a list (a base record's fields(), or a group) as fields of D.
template <class D, class... F>
constexpr auto fields_of(const FieldList<F...>& fields) {
  return detail::fields_of<D>(fields, std::index_sequence_for<F...>{});
}

// The fields of the lists, one after another.
template <class... A, class... B>
constexpr FieldList<A..., B...> concat(const FieldList<A...>& a, const FieldList<B...>& b) {
  return detail::concat(a, b, std::index_sequence_for<A...>{}, std::index_sequence_for<B...>{});
}
template <class L0, class L1, class L2, class... Rest>
constexpr auto concat(const L0& a, const L1& b, const L2& c, const Rest&... rest) {
  return concat(concat(a, b), c, rest...);
}

// The record of D over `Fields` (a constexpr FieldList of fields of D), sorted by key.
template <class D, const auto& Fields>
constexpr auto sorted_record(std::string_view type_name) {
  return detail::sorted_record<D, Fields>(type_name, std::make_index_sequence<std::remove_cvref_t<decltype(Fields)>::kCount>{});
}

}  // namespace sarvel::json
