// An optional value in the room of the value itself: a value the readers
// never produce stands for none (a text view without data, the lowest
// 64-bit integer, an enum byte of 0xFF, a NaN). Typed documents hold many
// optional members, and std::optional would add a word to each of them.
//
// It reads like std::optional: has_value(), a test in a condition, *, ->,
// value_or, reset, comparison with a value, with none and with another.
#pragma once

#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace sarvel::plot {

template <class T>
struct CompactNone;

// A text view without data is none; a present empty text keeps data.
template <>
struct CompactNone<std::string_view> {
  using Storage = std::string_view;
  static constexpr Storage none() { return {}; }
  static constexpr bool is_none(Storage s) { return s.data() == nullptr; }
  static constexpr Storage encode(std::string_view v) { return v.data() ? v : std::string_view(kEmpty, 0); }
  static constexpr char kEmpty[1] = "";
};

// Integers of the documents are JavaScript-safe, far from the lowest value.
template <>
struct CompactNone<std::int64_t> {
  using Storage = std::int64_t;
  static constexpr Storage none() { return std::numeric_limits<std::int64_t>::min(); }
  static constexpr bool is_none(Storage s) { return s == none(); }
  static constexpr Storage encode(std::int64_t v) { return v; }
};

// JSON has no NaN; a reader gives a finite or infinite double.
template <>
struct CompactNone<double> {
  using Storage = double;
  static constexpr Storage none() { return std::numeric_limits<double>::quiet_NaN(); }
  static bool is_none(Storage s) { return std::isnan(s); }
  static constexpr Storage encode(double v) { return v; }
};

// The one-byte enums of the documents have far fewer than 255 values.
template <class E>
  requires(std::is_enum_v<E> && sizeof(E) == 1)
struct CompactNone<E> {
  using Storage = E;
  static constexpr Storage none() { return static_cast<E>(0xFF); }
  static constexpr bool is_none(Storage s) { return s == none(); }
  static constexpr Storage encode(E v) { return v; }
};

template <class T>
class CompactOptional {
  using Traits = CompactNone<T>;

 public:
  using value_type = T;

  constexpr CompactOptional() noexcept : v_(Traits::none()) {}
  constexpr CompactOptional(std::nullopt_t) noexcept : v_(Traits::none()) {}
  constexpr CompactOptional(const T& v) : v_(Traits::encode(v)) {}
  constexpr CompactOptional(const std::optional<T>& o) : v_(o ? Traits::encode(*o) : Traits::none()) {}
  // Anything a T is made from, such as a string literal for a text.
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, CompactOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::is_constructible_v<T, U &&>)
  constexpr CompactOptional(U&& u) : v_(Traits::encode(T(std::forward<U>(u)))) {}

  constexpr bool has_value() const { return !Traits::is_none(v_); }
  constexpr explicit operator bool() const { return has_value(); }
  // Preconditions: has_value().
  constexpr const T& operator*() const { return v_; }
  constexpr const T* operator->() const { return &v_; }
  constexpr const T& value() const { return v_; }
  template <class U>
  constexpr T value_or(U&& fallback) const {
    return has_value() ? v_ : static_cast<T>(std::forward<U>(fallback));
  }
  constexpr void reset() { v_ = Traits::none(); }
  constexpr T& emplace(const T& v) {
    v_ = Traits::encode(v);
    return v_;
  }

  constexpr operator std::optional<T>() const { return has_value() ? std::optional<T>(v_) : std::nullopt; }

  friend constexpr bool operator==(const CompactOptional& a, const CompactOptional& b) {
    if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
    return a.v_ == b.v_;
  }
  friend constexpr bool operator==(const CompactOptional& a, std::nullopt_t) { return !a.has_value(); }
  friend constexpr bool operator==(const CompactOptional& a, const std::optional<T>& b) {
    if (!a.has_value() || !b) return a.has_value() == b.has_value();
    return a.v_ == *b;
  }
  // Equal to a value only when it holds one equal to it.
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, CompactOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             requires(const T& t, const U& u) { { t == u } -> std::convertible_to<bool>; })
  friend constexpr bool operator==(const CompactOptional& a, const U& b) {
    return a.has_value() && a.v_ == b;
  }

 private:
  typename Traits::Storage v_;
};

// A three-state flag in one byte: false, true or none.
template <>
class CompactOptional<bool> {
 public:
  using value_type = bool;

  constexpr CompactOptional() noexcept = default;
  constexpr CompactOptional(std::nullopt_t) noexcept {}
  constexpr CompactOptional(bool v) : v_(v ? kTrue : kFalse) {}
  constexpr CompactOptional(const std::optional<bool>& o) : v_(o ? (*o ? kTrue : kFalse) : kNone) {}

  constexpr bool has_value() const { return v_ != kNone; }
  constexpr explicit operator bool() const { return has_value(); }
  // Preconditions: has_value().
  constexpr bool operator*() const { return v_ == kTrue; }
  constexpr bool value() const { return v_ == kTrue; }
  constexpr bool value_or(bool fallback) const { return has_value() ? v_ == kTrue : fallback; }
  constexpr void reset() { v_ = kNone; }
  constexpr bool emplace(bool v) {
    v_ = v ? kTrue : kFalse;
    return v;
  }

  constexpr operator std::optional<bool>() const { return has_value() ? std::optional<bool>(v_ == kTrue) : std::nullopt; }

  friend constexpr bool operator==(CompactOptional a, CompactOptional b) { return a.v_ == b.v_; }
  friend constexpr bool operator==(CompactOptional a, std::nullopt_t) { return !a.has_value(); }
  friend constexpr bool operator==(CompactOptional a, const std::optional<bool>& b) {
    return a == CompactOptional(b);
  }
  friend constexpr bool operator==(CompactOptional a, bool b) { return a.v_ == (b ? kTrue : kFalse); }

 private:
  static constexpr std::uint8_t kFalse = 0, kTrue = 1, kNone = 2;
  std::uint8_t v_ = kNone;
};

using OptionalText = CompactOptional<std::string_view>;
using OptionalInteger = CompactOptional<std::int64_t>;
using OptionalFlag = CompactOptional<bool>;

static_assert(sizeof(OptionalText) == 16 && sizeof(OptionalInteger) == 8 && sizeof(OptionalFlag) == 1);

}  // namespace sarvel::plot
