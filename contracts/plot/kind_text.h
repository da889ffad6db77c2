// The `kind` text of a record type whose readers accept one literal only:
// a word that points at the type's own copy of the literal, so the record
// does not hold a text view of its own. Any other text (a record edited
// after reading) is kept out of line, and an unset kind reads as the empty
// text, as a std::string_view would.
//
// It converts to std::string_view and compares like one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string_view>
#include <utility>

namespace sarvel::plot {

// A literal as a template argument.
template <std::size_t N>
struct FixedText {
  char text[N] = {};
  constexpr FixedText(const char (&s)[N]) { std::copy_n(s, N, text); }
  // From a text of N - 1 bytes.
  constexpr explicit FixedText(std::string_view s) { std::copy_n(s.data(), N - 1, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <FixedText Literal>
class KindText {
 public:
  KindText() = default;
  KindText(std::string_view v) { set(v); }
  KindText(const char* s) { set(s); }
  KindText(const KindText& o) : p_(o.owned() ? new std::string_view(*o.p_) : o.p_) {}
  KindText(KindText&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  KindText& operator=(KindText o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  KindText& operator=(std::string_view v) {
    drop();
    set(v);
    return *this;
  }
  KindText& operator=(const char* s) { return *this = std::string_view(s); }
  ~KindText() { drop(); }

  std::string_view view() const { return p_ ? *p_ : std::string_view{}; }
  operator std::string_view() const { return view(); }
  bool empty() const { return view().empty(); }
  std::size_t size() const { return view().size(); }
  const char* data() const { return view().data(); }

  friend bool operator==(const KindText& a, const KindText& b) { return a.view() == b.view(); }
  friend bool operator==(const KindText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const KindText& a, const char* b) { return a.view() == std::string_view(b); }
  friend std::ostream& operator<<(std::ostream& os, const KindText& k) { return os << k.view(); }

 private:
  static constexpr std::string_view kLiteral = Literal.view();
  bool owned() const { return p_ && p_ != &kLiteral; }
  void set(std::string_view v) {
    if (v == kLiteral) p_ = &kLiteral;
    else if (v.data()) p_ = new std::string_view(v);
    else p_ = nullptr;
  }
  void drop() {
    if (owned()) delete p_;
    p_ = nullptr;
  }

  const std::string_view* p_ = nullptr;
};
static_assert(sizeof(KindText<"Text">) == sizeof(void*));

}  // namespace sarvel::plot
