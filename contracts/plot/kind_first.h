// Reading an untagged operation union kind first. Every alternative refuses
// keys not its own, checks its kind literal in both forms and ends its key
// list with a required key; so only the alternative that an object's
// `kind` names can read it, and only alternatives of an array's length
// whose kind position holds their literal can read the array. Trying just
// those, in order, gives what trying every alternative in order gives.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "contracts/json/messages.h"
#include "contracts/json/record.h"
#include "contracts/json/value.h"

namespace sarvel::plot {

// `Variants` (a constexpr tuple of readers in try order) read into the
// alternatives of `Union`; `Kinds` holds their kind literals.
template <class Union, const auto& Variants, const auto& Kinds>
class KindFirstUnion {
  static constexpr std::size_t N = std::variant_size_v<Union>;

  struct Shape {
    std::size_t key_count;  // the one length its array form reads at
    std::size_t kind_position;
  };
  template <std::size_t... I>
  static constexpr std::array<Shape, N> make_shapes(std::index_sequence<I...>) {
    return {Shape{std::get<I>(Variants).keys().size(),
                  static_cast<std::size_t>(json::detail::find_key(std::get<I>(Variants).keys(), "kind"))}...};
  }
  static constexpr auto kShapes = make_shapes(std::make_index_sequence<N>{});
  static constexpr std::size_t head_size() {
    std::size_t m = 0;
    for (const Shape& s : kShapes) m = s.kind_position > m ? s.kind_position : m;
    return m + 1;
  }

  // Reads `v` as alternative I in place at the end of `out`; false when it
  // does not read (its own failure is of no use to the union).
  template <std::size_t I>
  static bool append_alternative(json::Value v, std::vector<Union>& out) {
    auto& slot = std::get<I>(out.emplace_back(std::in_place_index<I>));
    if (std::get<I>(Variants).read_into(slot, v, json::Origin::Buffered)) return true;
    out.pop_back();
    return false;
  }
  template <std::size_t... I>
  static constexpr auto make_alternatives(std::index_sequence<I...>) {
    using Step = bool (*)(json::Value, std::vector<Union>&);
    return std::array<Step, N>{&append_alternative<I>...};
  }
  static constexpr auto kAlternatives = make_alternatives(std::make_index_sequence<N>{});

 public:
  // Appends the alternative `v` reads as, or fails with "data did not
  // match any variant of untagged enum <name>" (a wide integer in `v`
  // fails its buffering first, unchanged).
  static json::Read<void> append(json::Value v, std::vector<Union>& out, std::string_view name) {
    if (auto b = json::detail::check_bufferable(v); !b) return std::unexpected(std::move(b.error()));
    if (v.is_object()) {
      auto kind = v.find("kind");
      if (kind && kind->is_string()) {
        std::string_view k = kind->as_string();
        for (std::size_t i = 0; i < N; ++i) {
          if (Kinds[i] == k) {
            if (kAlternatives[i](v, out)) return {};
            break;
          }
        }
      }
    } else if (v.is_array()) {
      std::array<json::Value, head_size()> head{};
      std::size_t taken = 0;
      for (json::Value e : v.elements()) {
        if (taken == head.size()) break;
        head[taken++] = e;
      }
      for (std::size_t i = 0; i < N; ++i) {
        if (kShapes[i].key_count != v.size()) continue;
        json::Value k = head[kShapes[i].kind_position];
        if (!k.is_string() || k.as_string() != Kinds[i]) continue;
        if (kAlternatives[i](v, out)) return {};
      }
    }
    return std::unexpected(json::ReadError{json::msg::no_variant(name)});
  }
};

}  // namespace sarvel::plot
