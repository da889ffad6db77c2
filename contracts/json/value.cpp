// Builds the value tree in one pass with an explicit stack.
#include "contracts/json/value.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "contracts/json/name_table.h"
#include "contracts/json/number.h"
#include "contracts/json/value_data.h"
#include "contracts/keyed_hash.h"
#include "platform/pages.h"

namespace sarvel::json {

using detail::DocumentData;
using detail::Node;

// ---- Value ----

std::string_view Value::long_number_text() const {
  const Node& n = node();
  auto r = scan_number(doc_->text, n.offset);
  return doc_->text.substr(n.offset, r ? r->end - n.offset : 0);
}

double Value::as_float() const {
  return nearest_double(number_text());
}

std::size_t Value::size() const {
  const Node& n = node();
  if (!detail::is_container(n)) return 0;
  std::uint32_t count = detail::extra_of(n);
  if (count != detail::kExtraFull) return count;
  std::size_t walked = 0;
  if (kind() == Kind::Array) {
    for (auto it = elements().begin(); it != elements().end(); ++it) ++walked;
  } else {
    for (auto it = members().begin(); it != members().end(); ++it) ++walked;
  }
  return walked;
}

std::optional<Value> Value::find(std::string_view key) const {
  if (!is_object()) return std::nullopt;
  // A key's length is in its node: only keys of the right length (or too
  // long to say) are looked at.
  const std::uint32_t end = index_ + node().offset;
  for (std::uint32_t i = index_ + 1; i < end; i += 1 + detail::subtree_size(doc_->nodes[i + 1])) {
    const Node& k = doc_->nodes[i];
    if (detail::extra_of(k) != key.size() && !(k.head & detail::kLongString)) continue;
    if (Value(doc_, i).as_string() == key) return Value(doc_, i + 1);
  }
  return std::nullopt;
}

bool Value::had_repeated_key() const { return (node().head & detail::kRepeatedKey) != 0; }


Value Document::root() const { return Value(data_.get(), root_); }
std::string_view Document::text() const { return data_ ? data_->text : std::string_view(); }

DocumentRef retain(Value v) {
  const DocumentData* d = v.document_data();
  if (d == nullptr) return {};
  return DocumentRef(d->shared_from_this(), v.node_index());
}

void release_nodes(Value v) {
  // Every document is built mutable and only handed out as const.
  if (auto* d = const_cast<DocumentData*>(v.document_data())) std::vector<Node>().swap(d->nodes);
}

// ---- Builder ----

namespace {

using detail::NameTable;

constexpr std::uint32_t kSmallObject = 64;
// Values directly inside a counted parse's top-level value that take fewer
// bytes of text keep no landmark.
constexpr std::size_t kLandmarkBytes = 64;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A filter over the first kSmallObject names of an object, not a table:
// names that share its bits cost at most kSmallObject compares each, so no
// input gains from aiming at it and it needs no key.
inline std::uint32_t key_hash(std::string_view k) {
  std::size_t n = k.size();
  if (n == 0) return 0;
  unsigned char a = static_cast<unsigned char>(k[0]);
  unsigned char b = static_cast<unsigned char>(k[n - 1]);
  unsigned char c = static_cast<unsigned char>(k[n / 2]);
  return (static_cast<std::uint32_t>(n) * 37u + a * 7u + b * 131u + c * 17u) & 255u;
}

struct Frame {
  std::uint32_t node;
  std::uint32_t count;
  bool object;
  bool repeated;
  bool wide;
  std::uint64_t filter[4];
};

// With kCounted, the builder also applies a request's CountedLimits and
// notes the landmarks of the values directly inside the top-level value.
template <bool kCounted = false>
class Builder {
 public:
  // `room` is DecodeRoom::RestOfText when the value is the whole text: its
  // decoded strings can never outgrow it.
  Builder(DocumentData& doc, ParseOptions options, DecodeRoom room)
      : doc_(doc), text_(doc.text), options_(options), room_(room) {}
  Builder(DocumentData& doc, CountedLimits limits)
      : doc_(doc), text_(doc.text), options_{static_cast<std::size_t>(-1)}, room_(DecodeRoom::RestOfText),
        limits_(limits) {}

  CountedStop stopped_by() const { return stop_; }

  // Parses one value at `pos`; returns the offset past it.
  std::expected<std::size_t, ScanFailure> run(std::size_t pos) {
    if (text_.size() >= (std::size_t{1} << 32) - 1) return fail(Syntax::TextTooLarge, 0);
    if (text_.size() >= (std::size_t{1} << 20)) reserve_nodes();
    pos_ = pos;
    if (!parse()) return std::unexpected(failure_);
    return pos_;
  }

 private:
  std::unexpected<ScanFailure> fail(Syntax e, std::size_t at) {
    failure_ = {e, at};
    return std::unexpected(failure_);
  }
  bool stop(Syntax e, std::size_t at) {
    failure_ = {e, at};
    return false;
  }
  bool hit(CountedStop why) {
    stop_ = why;
    return false;
  }
  // One more node within the limit.
  bool count() {
    if (nodes_ >= limits_.node_limit) return hit(CountedStop::NodeLimit);
    ++nodes_;
    return true;
  }

  // A value takes at least two bytes of text (one for the last), so this
  // never grows. Only the pages written become resident; large pages keep
  // the faults few.
  void reserve_nodes() {
    std::size_t most = text_.size() / 2 + 2;
    // A counted tree holds at most one node per counted node.
    if constexpr (kCounted) most = static_cast<std::size_t>(std::min<std::uint64_t>(most, limits_.node_limit + 2));
    doc_.nodes.reserve(most);
    auto begin = reinterpret_cast<std::uintptr_t>(doc_.nodes.data());
    auto end = begin + doc_.nodes.capacity() * sizeof(Node);
    constexpr std::uintptr_t kPage = 4096;
    begin = (begin + kPage - 1) & ~(kPage - 1);
    if (end > begin) platform::advise_huge_pages(reinterpret_cast<const void*>(begin), end - begin);
  }

  void skip_ws() {
    while (pos_ < text_.size() && is_whitespace(text_[pos_])) ++pos_;
  }

  std::uint32_t push_node(std::uint32_t head, std::uint32_t offset) {
    doc_.nodes.push_back(Node{head, offset});
    return static_cast<std::uint32_t>(doc_.nodes.size() - 1);
  }

  static std::uint32_t extra(std::size_t v) {
    return static_cast<std::uint32_t>(v < detail::kExtraFull ? v : detail::kExtraFull) << detail::kExtraShift;
  }

  // A string node for text at `pos` of `len` bytes (in the arena when
  // `in_arena`).
  std::uint32_t push_string(std::size_t pos, std::size_t len, bool in_arena) {
    std::uint32_t head = static_cast<std::uint32_t>(Kind::String) | (in_arena ? detail::kInArena : 0u);
    if (len < detail::kExtraFull) return push_node(head | extra(len), static_cast<std::uint32_t>(pos));
    std::uint32_t record[2] = {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(len)};
    std::size_t at = doc_.arena.size();
    doc_.arena.append(reinterpret_cast<const char*>(record), sizeof record);
    return push_node(head | detail::kLongString, static_cast<std::uint32_t>(at));
  }

  bool string_node(std::uint32_t& index) {
    std::size_t start = pos_;
    std::size_t at = doc_.arena.size();
    auto r = scan_string(text_, pos_, &doc_.arena, room_);
    if (!r) return stop(r.error().error, r.error().offset);
    if (!r->has_escapes) {
      index = push_string(start + 1, r->end - start - 2, false);
    } else {
      if (doc_.arena.size() >= (std::size_t{1} << 32) - 16) return stop(Syntax::TextTooLarge, start);
      index = push_string(at, doc_.arena.size() - at, true);
    }
    pos_ = r->end;
    return true;
  }

  std::string_view key_text(std::uint32_t index) const { return Value(&doc_, index).as_string(); }

  bool number_node() {
    const std::size_t n = text_.size();
    const char* s = text_.data();
    std::size_t start = pos_;
    std::size_t i = pos_;
    bool negative = s[i] == '-';
    if (negative) ++i;
    // Fast path: up to 19 digits with nothing after them that continues
    // the number.
    if (i < n && is_digit(s[i])) {
      std::uint64_t v = 0;
      std::size_t d0 = i;
      if (s[i] == '0') {
        ++i;
      } else {
        while (i < n && is_digit(s[i]) && i - d0 < 19) {
          v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
          ++i;
        }
      }
      bool continues = i < n && (is_digit(s[i]) || s[i] == '.' || s[i] == 'e' || s[i] == 'E');
      if (!continues && !(negative && v > (std::uint64_t{1} << 63))) {
        std::uint32_t head = static_cast<std::uint32_t>(Kind::Number) | extra(i - start);
        head |= static_cast<std::uint32_t>(negative ? NumberClass::Signed : NumberClass::Unsigned)
                << detail::kClassShift;
        push_node(head, static_cast<std::uint32_t>(start));
        pos_ = i;
        return true;
      }
    }
    auto r = scan_number(text_, start);
    if (!r) return stop(r.error().error, r.error().offset);
    std::string_view t = text_.substr(start, r->end - start);
    NumberInfo info = classify_number(t);
    std::uint32_t head = static_cast<std::uint32_t>(Kind::Number) |
                         (static_cast<std::uint32_t>(info.number_class) << detail::kClassShift) | extra(t.size());
    if constexpr (kCounted) {
      if (info.number_class != NumberClass::Unsigned && info.number_class != NumberClass::Signed) {
        if (!count()) return false;
        if (stack_.size() + 2 > limits_.depth_limit) return hit(CountedStop::DepthLimit);
        if (!count()) return false;
      }
    }
    if (info.number_class == NumberClass::Wide) {
      head |= detail::kHoldsWide;
      if (!stack_.empty()) stack_.back().wide = true;
    }
    push_node(head, static_cast<std::uint32_t>(start));
    pos_ = r->end;
    return true;
  }

  bool ident(std::string_view word, Kind kind) {
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (pos_ + k >= text_.size()) return stop(Syntax::EofWhileParsingValue, text_.size());
      if (text_[pos_ + k] != word[k]) return stop(Syntax::ExpectedIdent, pos_ + k);
    }
    push_node(static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(pos_));
    pos_ += word.size();
    return true;
  }

  bool open(Kind kind) {
    if (stack_.size() + 1 >= options_.nesting_limit) return stop(Syntax::RecursionLimitExceeded, pos_);
    std::uint32_t index = push_node(static_cast<std::uint32_t>(kind), 0);
    Frame f{index, 0, kind == Kind::Object, false, false, {0, 0, 0, 0}};
    stack_.push_back(f);
    ++pos_;
    return true;
  }

  // Ends the landmark of the value just read directly inside the top-level
  // value. A short value is dropped: reading it again from the text costs
  // little, and a landmark for every element of a list of empty values
  // would take more than the text.
  void end_landmark(std::size_t end) {
    detail::Landmark& mark = doc_.landmarks.back();
    if (end - mark.begin < kLandmarkBytes) {
      doc_.landmarks.pop_back();
    } else {
      mark.end = static_cast<std::uint32_t>(end);
    }
  }

  // The key node after the member whose key node is `key`.
  std::uint32_t next_key(std::uint32_t key) const { return key + 1 + detail::subtree_size(doc_.nodes[key + 1]); }

  // Records the key just pushed at `index` in the innermost object: the
  // first kSmallObject names are compared with those before them where
  // the filter cannot tell them apart; larger objects are looked at whole
  // when they close.
  void add_key(std::uint32_t index) {
    Frame& f = stack_.back();
    std::uint32_t count = f.count;  // members before this one
    if (f.repeated || count >= kSmallObject) return;
    std::string_view k = key_text(index);
    std::uint32_t h = key_hash(k);
    std::uint64_t bit = std::uint64_t{1} << (h & 63);
    std::uint64_t& word = f.filter[h >> 6];
    if (word & bit) {
      for (std::uint32_t j = f.node + 1; j < index; j = next_key(j)) {
        if (key_text(j) == k) {
          f.repeated = true;
          break;
        }
      }
    }
    word |= bit;
  }

  // Closes the innermost container; the closing byte is at pos_.
  void close() {
    Frame f = stack_.back();
    stack_.pop_back();
    if (f.object) {
      if (f.repeated || f.count > kSmallObject) merge_repeated(f);
    }
    if constexpr (kCounted) {
      if (stack_.size() == 1) end_landmark(pos_ + 1);
      // Merging the top-level object's members moves the nodes inside it.
      if (stack_.empty() && f.repeated) doc_.landmarks.clear();
    }
    Node& n = doc_.nodes[f.node];
    n.offset = static_cast<std::uint32_t>(doc_.nodes.size() - f.node);
    n.head |= extra(f.count);
    if (f.repeated) n.head |= detail::kRepeatedKey;
    if (f.wide) n.head |= detail::kHoldsWide;
    if (f.wide && !stack_.empty()) stack_.back().wide = true;
    ++pos_;
  }

  // Finds the members of the object `f` (whose members all stand in the
  // tree) that repeat an earlier member's name, in one pass over a keyed
  // table, and rewrites the members so that each name appears once, at
  // the place of its first occurrence with the value of its last.
  void merge_repeated(Frame& f) {
    const auto end = static_cast<std::uint32_t>(doc_.nodes.size());
    // keys[j]: the key node of member j; once a name repeats, last[j]: for
    // the first member of a name, the member whose value it takes; kNone
    // for the others.
    std::vector<std::uint32_t> keys;
    keys.reserve(f.count);
    for (std::uint32_t j = f.node + 1; j < end; j = next_key(j)) keys.push_back(j);
    const auto count = static_cast<std::uint32_t>(keys.size());
    std::vector<std::uint32_t> last;
    names_.reset(count);
    std::uint32_t next = 0;
    names_.add_each(
        [&] { return next < count ? next++ : NameTable::kNone; },
        [&](std::uint32_t j) { return keyed_hash(key_text(keys[j])); },
        [&](std::uint32_t j, std::uint64_t hash) {
          const std::string_view k = key_text(keys[j]);
          const std::uint32_t first = names_.add(hash, j, [&](std::uint32_t e) { return key_text(keys[e]) == k; });
          if (first == NameTable::kNone) return;
          if (last.empty()) {
            last.resize(count);
            for (std::uint32_t i = 0; i < count; ++i) last[i] = i;
          }
          last[first] = j;
          last[j] = NameTable::kNone;
        });
    names_.release();
    f.repeated = !last.empty();
    if (!f.repeated) return;
    auto value_begin = [&](std::uint32_t j) { return keys[j] + 1; };
    auto value_end = [&](std::uint32_t j) { return j + 1 < count ? keys[j + 1] : end; };

    // Member j (the first of its name) goes to out(j), in order, and takes
    // `length(j)` nodes. Those that take a later member's value are set
    // aside whole first. The others stand in the tree: those that move
    // towards the start close up from the first to the last, then the
    // rest, which only move towards the end, from the last to the first.
    // Neither pass writes over a member that is still to move: the places
    // ascend with the members and each keeps its length.
    auto length = [&](std::uint32_t j) { return 1 + value_end(last[j]) - value_begin(last[j]); };
    std::vector<Node> moved;
    bool wide = false;
    std::uint32_t total = 0;
    for (std::uint32_t j = 0; j < count; ++j) {
      if (last[j] == NameTable::kNone) continue;
      total += length(j);
      if (doc_.nodes[value_begin(last[j])].head & detail::kHoldsWide) wide = true;
      if (last[j] == j) continue;
      moved.push_back(doc_.nodes[keys[j]]);
      moved.insert(moved.end(), doc_.nodes.begin() + value_begin(last[j]), doc_.nodes.begin() + value_end(last[j]));
    }
    Node* const nodes = doc_.nodes.data();
    std::uint32_t out = f.node + 1;
    for (std::uint32_t j = 0; j < count; ++j) {
      if (last[j] == NameTable::kNone) continue;
      if (last[j] == j && out <= keys[j]) std::memmove(nodes + out, nodes + keys[j], length(j) * sizeof(Node));
      out += length(j);
    }
    std::size_t aside = moved.size();
    for (std::uint32_t j = count; j-- > 0;) {
      if (last[j] == NameTable::kNone) continue;
      out -= length(j);
      if (last[j] != j) {
        aside -= length(j);
        std::memcpy(nodes + out, moved.data() + aside, length(j) * sizeof(Node));
      } else if (out > keys[j]) {
        std::memmove(nodes + out, nodes + keys[j], length(j) * sizeof(Node));
      }
    }
    doc_.nodes.resize(f.node + 1 + total);
    f.count = static_cast<std::uint32_t>(count - std::count(last.begin(), last.end(), NameTable::kNone));
    f.wide = wide;
  }

  // Parses a value at pos_ (white space skipped) of any kind.
  bool parse() {
    for (;;) {
      // A value is expected at pos_.
      skip_ws();
      if constexpr (kCounted) {
        if (stack_.size() + 1 > limits_.depth_limit) return hit(CountedStop::DepthLimit);
        if (!count()) return false;
        if (stack_.size() == 1) {
          doc_.landmarks.push_back({static_cast<std::uint32_t>(pos_), 0, static_cast<std::uint32_t>(doc_.nodes.size())});
        }
      }
      if (pos_ >= text_.size()) return stop(Syntax::EofWhileParsingValue, pos_);
      char c = text_[pos_];
      bool closed = false;  // an empty container, whose close() ended its landmark
      switch (c) {
        case '{': {
          if (!open(Kind::Object)) return false;
          skip_ws();
          if (pos_ >= text_.size()) return stop(Syntax::EofWhileParsingObject, pos_);
          if (text_[pos_] == '}') {
            close();
            closed = true;
            break;
          }
          if (!member_key()) return false;
          continue;
        }
        case '[': {
          if (!open(Kind::Array)) return false;
          skip_ws();
          if (pos_ >= text_.size()) return stop(Syntax::EofWhileParsingList, pos_);
          if (text_[pos_] == ']') {
            close();
            closed = true;
            break;
          }
          ++stack_.back().count;
          continue;
        }
        case '"': {
          std::uint32_t index;
          if (!string_node(index)) return false;
          break;
        }
        case 't':
          if (!ident("true", Kind::True)) return false;
          break;
        case 'f':
          if (!ident("false", Kind::False)) return false;
          break;
        case 'n':
          if (!ident("null", Kind::Null)) return false;
          break;
        default:
          if (c == '-' || is_digit(c)) {
            if (!number_node()) return false;
            break;
          }
          return stop(Syntax::ExpectedValue, pos_);
      }
      if constexpr (kCounted) {
        if (stack_.size() == 1 && !closed) end_landmark(pos_);
      }
      // A value has ended: continue the innermost container.
      if (!after_value()) return false;
      if (stack_.empty()) return true;
    }
  }

  // Reads a member name and its ":" at pos_ (a quotation mark expected).
  bool member_key() {
    if (text_[pos_] != '"') return stop(Syntax::KeyMustBeAString, pos_);
    if constexpr (kCounted) {
      if (!count()) return false;
    }
    std::uint32_t index;
    if (!string_node(index)) return false;
    add_key(index);
    ++stack_.back().count;
    skip_ws();
    if (pos_ >= text_.size()) return stop(Syntax::EofWhileParsingObject, pos_);
    if (text_[pos_] != ':') return stop(Syntax::ExpectedColon, pos_);
    ++pos_;
    return true;
  }

  // After a value: closes every container that ends here, and stops when
  // the next value is due (or the stack is empty).
  bool after_value() {
    while (!stack_.empty()) {
      skip_ws();
      Frame& f = stack_.back();
      if (f.object) {
        if (pos_ >= text_.size()) return stop(Syntax::EofWhileParsingObject, pos_);
        char c = text_[pos_];
        if (c == '}') {
          close();
          continue;
        }
        if (c != ',') return stop(Syntax::ExpectedObjectCommaOrEnd, pos_);
        ++pos_;
        skip_ws();
        if (pos_ >= text_.size()) return stop(Syntax::EofWhileParsingValue, pos_);
        if (text_[pos_] == '}') return stop(Syntax::TrailingComma, pos_);
        return member_key();
      }
      if (pos_ >= text_.size()) return stop(Syntax::EofWhileParsingList, pos_);
      char c = text_[pos_];
      if (c == ']') {
        close();
        continue;
      }
      if (c != ',') return stop(Syntax::ExpectedListCommaOrEnd, pos_);
      ++pos_;
      skip_ws();
      if (pos_ >= text_.size()) return stop(Syntax::EofWhileParsingValue, pos_);
      if (text_[pos_] == ']') return stop(Syntax::TrailingComma, pos_);
      ++f.count;
      return true;
    }
    return true;
  }

  DocumentData& doc_;
  std::string_view text_;
  ParseOptions options_;
  DecodeRoom room_;
  std::size_t pos_ = 0;
  std::vector<Frame> stack_;
  NameTable names_;
  ScanFailure failure_{Syntax::ExpectedValue, 0};
  CountedLimits limits_{0, 0};
  std::uint64_t nodes_ = 0;
  CountedStop stop_ = CountedStop::Syntax;
};

JsonError to_error(std::string_view text, ScanFailure f) {
  TextPosition p = position_of(text, f.offset);
  return JsonError{std::string(syntax_text(f.error)), p.line, p.column};
}

std::expected<Document, JsonError> parse_whole(std::shared_ptr<DocumentData> data, ParseOptions options) {
  Builder<> b(*data, options, DecodeRoom::RestOfText);
  auto end = b.run(0);
  if (!end) return std::unexpected(to_error(data->text, end.error()));
  std::size_t pos = skip_whitespace(data->text, *end);
  if (pos < data->text.size()) return std::unexpected(to_error(data->text, {Syntax::TrailingCharacters, pos}));
  return Document(std::move(data));
}

}  // namespace

std::expected<Document, JsonError> parse_document(std::string_view text, ParseOptions options) {
  auto data = std::make_shared<DocumentData>();
  data->text = text;
  return parse_whole(std::move(data), options);
}

std::expected<Document, JsonError> parse_owned_document(std::string text, ParseOptions options) {
  auto data = std::make_shared<DocumentData>();
  data->owned_text = std::move(text);
  data->text = data->owned_text;
  return parse_whole(std::move(data), options);
}

std::expected<Document, ScanFailure> parse_value_at(std::string_view text, std::size_t pos, std::size_t& end,
                                                    ParseOptions options) {
  auto data = std::make_shared<DocumentData>();
  data->text = text;
  // The value's end is not known: its strings' room grows with them.
  Builder<> b(*data, options, DecodeRoom::Growing);
  auto r = b.run(pos);
  if (!r) return std::unexpected(r.error());
  end = *r;
  return Document(std::move(data));
}

std::expected<Document, CountedFailure> parse_counted_document(std::string_view text, CountedLimits limits) {
  auto data = std::make_shared<DocumentData>();
  data->text = text;
  Builder<true> b(*data, limits);
  auto end = b.run(0);
  if (!end) return std::unexpected(CountedFailure{b.stopped_by(), end.error()});
  std::size_t pos = skip_whitespace(text, *end);
  if (pos < text.size()) return std::unexpected(CountedFailure{CountedStop::Syntax, {Syntax::TrailingCharacters, pos}});
  return Document(std::move(data));
}

std::optional<Document> value_at(const Document& whole, std::size_t pos, std::size_t& end) {
  if (whole.empty()) return std::nullopt;
  const auto& marks = whole.data()->landmarks;
  auto it = std::lower_bound(marks.begin(), marks.end(), pos,
                             [](const detail::Landmark& m, std::size_t at) { return m.begin < at; });
  if (it == marks.end() || it->begin != pos) return std::nullopt;
  end = it->end;
  return Document(whole.data(), it->node);
}

}  // namespace sarvel::json
