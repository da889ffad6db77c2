// One streaming pass over an S-expression text that checks its balance and
// returns only the forms a selector asks for.
#include "core/sexpr/projection.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "contracts/large_pages.h"
#include "core/sexpr/string_decoder.h"

namespace sarvel::sexpr {
namespace {

// An open form, kept small: the stack is touched at every parenthesis.
struct OpenForm {
  std::uint32_t open = 0;         // token index
  std::uint32_t open_offset = 0;  // of that token
  std::uint32_t place = 0;  // of its head path in the selector's tree
  std::uint32_t slot = 0;   // index among the selected forms
  bool waiting = true;      // its head is not settled yet
  bool known = false;       // it has a head
  bool eligible = false;
  bool children_eligible = false;
  bool head_decoded = false;  // its head lives in decoded_
  bool teardrops = false;
  bool selected = false;
  std::uint8_t teardrop_state = 0;
};

SourceDiagnostic diagnostic_at(std::optional<SourcePosition> position, std::string_view message,
                               SourceDiagnosticKind kind) {
  return SourceDiagnostic{
      .position = position, .message = std::string(message), .near = std::nullopt, .kind = kind};
}

// Heads are short: a byte loop beats a call to memcmp.
inline bool same_bytes(const char* a, const char* b, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

constexpr std::uint64_t kNoDepthLimit = std::numeric_limits<std::uint64_t>::max();
// Room the shared stack keeps after a deeper run.
constexpr std::size_t kKeptStackForms = 4096;

// The tokens of one lexing step, read in full from the lexer's chunk; the
// first is token `first` of the array.
class ChunkReader {
 public:
  ChunkReader(std::span<const Token> tokens, std::uint64_t first) : tokens_(tokens), first_(first) {}
  std::uint64_t index() const { return first_ + at_; }
  Token peek() const { return tokens_[at_]; }
  Token next() { return tokens_[at_++]; }
  // Skipping needs links, which only a finished linking pass leaves.
  [[noreturn]] void seek(std::uint64_t) { std::abort(); }

 private:
  std::span<const Token> tokens_;
  std::uint64_t first_;
  std::size_t at_ = 0;
};

// kOwning: the forms of read_projection, with positions and their own heads
// and paths; else TokenForms that share heads through views.
template <bool kOwning>
class Projector {
 public:
  using Output = std::conditional_t<kOwning, std::vector<ProjectedForm>, TokenProjection>;

  // `form_room`: room for the forms of a linking projection that starts
  // before the text is lexed (the count of "(" is not known yet).
  Projector(const TokenText& text, const CompiledSelector& selector, const ProjectionLimits& limits,
            TokenArray* link = nullptr, std::optional<std::uint64_t> form_room = std::nullopt)
      : text_(text),
        array_(*text.array),
        selector_(selector),
        limits_(limits),
        cursor_(text.text()),
        link_(link),
        can_skip_(array_.links_hold(limits.max_depth, limits.max_head_bytes)),
        has_paths_(selector.has_paths()),
        min_depth_(selector.min_depth.value_or(0)),
        max_depth_(selector.max_depth.value_or(kNoDepthLimit)),
        stack_(scratch_stack()) {
    stack_.clear();
    if constexpr (!kOwning) {
      if (link != nullptr) {
        // The projection of a whole file: room for every form it could
        // select, so the list is never copied to grow; untouched room costs
        // no memory.
        const std::uint64_t most = std::min(form_room.value_or(array_.open_count), limits.max_selected_forms);
        out_.forms.reserve(static_cast<std::size_t>(most));
        advise_large_pages(out_.forms.data(), out_.forms.capacity() * sizeof(TokenForm));
      } else {
        out_.forms.reserve(8);
      }
    }
  }
  ~Projector() {
    if (stack_.capacity() > kKeptStackForms) {
      stack_.clear();
      stack_.shrink_to_fit();
    }
  }
  Projector(const Projector&) = delete;
  Projector& operator=(const Projector&) = delete;

  std::expected<Output, SourceDiagnostic> run() {
    if (text_.first < text_.end) {
      TokenReader reader(array_, text_.first);
      if (!walk(reader, text_.end)) return std::unexpected(take_failure());
    }
    return finish();
  }

  // Walks the tokens from the reader's up to `to`; false at the first
  // failure. The reader is a TokenReader, or a ChunkReader over tokens just
  // lexed (which is never asked to skip: the array is not linked yet).
  template <class Reader>
  bool walk(Reader& reader, std::uint64_t to) {
    while (reader.index() < to) {
      const std::uint64_t i = reader.index();
      const Token token = reader.next();
      switch (token.tag()) {
        case TokenTag::Open:
          if (!open_form(i, token)) return false;
          opened_any_ = true;
          break;
        case TokenTag::Close:
          if (!close_form(i, token)) return false;
          break;
        default:
          if (!take_atom(token)) return false;
          // Nothing inside a form whose children cannot be selected can fail
          // where the linking projection passed: go straight to its close.
          if (can_skip_ && !stack_.back().children_eligible) {
            OpenForm& form = stack_.back();
            form.teardrop_state = 0;
            reader.seek(array_.close_index(form.open));
          } else if constexpr (std::is_same_v<Reader, ChunkReader>) {
            if (const OpenForm& form = stack_.back(); !form.children_eligible && !form.teardrops) {
              link_inside(reader, to);
            }
          }
          break;
      }
    }
    return true;
  }

  SourceDiagnostic take_failure() { return std::move(failure_); }

  // The tokens inside the innermost form, whose children cannot be selected,
  // up to its close or `to`: links them as the walk does, and leaves the
  // stack as it would. Returns at a token the walk must read itself: one
  // that may fail, or a head that is a string or "teardrops".
  void link_inside(ChunkReader& reader, std::uint64_t to) {
    const std::size_t outer = stack_.size();
    while (reader.index() < to) {
      const std::uint64_t i = reader.index();
      const Token token = reader.peek();
      OpenForm& form = stack_.back();
      if (token.is_open()) {
        if (stack_.size() > limits_.max_depth) return;
        form.waiting = false;  // no head: nothing more to settle
        // Its place and whether it has a head are read only for a form
        // that can be selected.
        OpenForm& inner = stack_.emplace_back();
        inner.open = static_cast<std::uint32_t>(i);
        inner.open_offset = token.offset;
      } else if (token.is_close()) {
        if (stack_.size() == outer) return;  // the form's own close
        link_->link(form.open, i);
        stack_.pop_back();
      } else if (form.waiting) {
        if (token.is_string() || token.length() > limits_.max_head_bytes) return;
        if (token.length() == 9 && array_.text_of(token) == "teardrops") return;
        form.waiting = false;
      }
      reader.next();
    }
  }

  // The checks after the last token, once all of the range was walked; a
  // range walked while it was lexed ends at `end`.
  std::expected<Output, SourceDiagnostic> finish(std::optional<std::uint64_t> end = std::nullopt) {
    if (end) text_.end = *end;
    if (text_.ends_unterminated()) {
      return std::unexpected(diagnostic_at(position(*array_.unterminated_at), kUnterminatedStringMessage,
                                           SourceDiagnosticKind::UnterminatedString));
    }
    if (!stack_.empty()) {
      return std::unexpected(diagnostic_at(position(stack_.back().open_offset),
                                           kUnbalancedOpeningMessage,
                                           SourceDiagnosticKind::UnbalancedOpeningParenthesis));
    }
    if (!opened_any_) {
      return std::unexpected(
          diagnostic_at(SourcePosition{}, kEmptyExpressionMessage, SourceDiagnosticKind::EmptyExpression));
    }
    return std::move(out_);
  }

 private:
  // Position of an absolute offset, relative to the projected text; only
  // diagnostics ask, once.
  SourcePosition position(std::uint64_t offset) const { return text_.position_of(offset - text_.base); }

  // Out of line, as fail is: a head written as a string is rare, and the
  // walk keeps its registers without the call.
  [[gnu::noinline]] std::string_view decode_head(std::string_view written) {
    decoded_.push_back(std::make_unique<std::string>(*decode_quoted_string(written, kNoDecodedByteLimit)));
    return *decoded_.back();
  }

  [[gnu::noinline]] bool fail(std::uint64_t offset, std::string_view message, SourceDiagnosticKind kind) {
    failure_ = diagnostic_at(position(offset), message, kind);
    return false;
  }

  bool open_form(std::uint64_t index, const Token& token) {
    const std::uint64_t depth = stack_.size();
    if (depth > limits_.max_depth) {
      return fail(token.offset, kDepthLimitMessage, SourceDiagnosticKind::Limit);
    }
    bool eligible = true;
    std::uint32_t place = 0;
    if (!stack_.empty()) {
      OpenForm& parent = stack_.back();
      if (parent.waiting) settle_head(parent, false, {});
      eligible = parent.children_eligible;
      place = parent.place;
    }
    // Filled in place: a form built aside and copied in stalls on its bytes.
    OpenForm& form = stack_.emplace_back();
    form.open = static_cast<std::uint32_t>(index);
    form.open_offset = token.offset;
    form.place = place;
    form.eligible = eligible;
    form.children_eligible = eligible;
    return true;
  }

  [[gnu::always_inline]] bool take_atom(const Token& token) {
    if (stack_.empty()) {
      fail(token.offset, kMissingOpeningMessage, SourceDiagnosticKind::MissingOpeningParenthesis);
      failure_.near = std::string(array_.text_of(token));
      return false;
    }
    OpenForm& form = stack_.back();
    if (form.waiting) {
      if (token.length() > limits_.max_head_bytes) {
        return fail(token.offset, kHeadBytesLimitMessage, SourceDiagnosticKind::Limit);
      }
      std::string_view head = array_.text_of(token);
      if (token.is_string()) [[unlikely]] {
        head = decode_head(head);
        form.head_decoded = true;
      }
      if constexpr (kOwning) head_path_.push_back(head);
      form.teardrops = head.size() == 9 && head == "teardrops";
      settle_head(form, true, head);
      return true;
    }
    if (form.teardrops) {
      if (form.teardrop_state == 0) {
        if (is_teardrop_parameter(array_.text_of(token))) form.teardrop_state = 1;
      } else {
        form.teardrop_state = 2;
      }
    }
    return true;
  }

  bool close_form(std::uint64_t index, const Token& token) {
    if (stack_.empty()) {
      return fail(token.offset, kUnbalancedClosingMessage, SourceDiagnosticKind::UnbalancedClosingParenthesis);
    }
    OpenForm& form = stack_.back();
    if (form.waiting) settle_head(form, false, {});
    if (form.teardrops && form.teardrop_state == 2) {
      // A parameter and its value written bare inside teardrops close as if
      // the parameter had opened its own form.
      form.teardrop_state = 0;
      if (link_ != nullptr) link_->bare_closes = true;
      return true;
    }
    if (link_ != nullptr) link_->link(form.open, index);
    if (form.selected) {
      const std::uint64_t end = token.offset + 1 - text_.base;
      if constexpr (kOwning) {
        ProjectedForm& projected = out_[form.slot];
        projected.span.end = end;
        const SourcePosition at = cursor_.at(token.offset - text_.base);
        projected.end = {end, at.line, at.column + 1};
      } else {
        TokenForm& selected = out_.forms[form.slot];
        selected.span.end = end;
        selected.end = index + 1;
      }
      if (++closed_selected_ > limits_.max_selected_forms) {
        return fail(token.offset, kSelectedFormsLimitMessage, SourceDiagnosticKind::Limit);
      }
    }
    if (form.known) {
      if constexpr (kOwning) head_path_.pop_back();
      if (form.head_decoded) {
        if constexpr (!kOwning) {
          if (form.selected) out_.decoded_heads.push_back(std::move(decoded_.back()));
        }
        decoded_.pop_back();
      }
    }
    stack_.pop_back();
    return true;
  }

  // The innermost form's head is now known or known to be absent: everything
  // selection depends on is fixed from here.
  [[gnu::always_inline]] void settle_head(OpenForm& form, bool known, std::string_view head) {
    form.waiting = false;
    form.known = known;
    // Neither it nor anything inside is selected: most forms of a file, which
    // pay no call.
    if (form.eligible) select_by_head(form, known, head);
  }

  [[gnu::noinline]] void select_by_head(OpenForm& form, bool known, std::string_view head) {
    const std::uint64_t depth = stack_.size() - 1;
    bool path_ends = true;
    if (has_paths_) {
      if (known) form.place = selector_.step(form.place, head);
      if (form.place == CompiledSelector::kNoPlace) {
        form.children_eligible = false;
        return;
      }
      form.children_eligible = selector_.extends_to_a_path(form.place);
      path_ends = selector_.ends_a_path(form.place);
    }
    if (depth >= max_depth_) form.children_eligible = false;
    form.selected = path_ends && (!selector_.match_heads || (known && selector_.has_head(head))) &&
                    depth >= min_depth_ && depth <= max_depth_;
    if (!form.selected) return;
    const std::uint64_t start = form.open_offset - text_.base;
    if constexpr (kOwning) {
      form.slot = static_cast<std::uint32_t>(out_.size());
      ProjectedForm& projected = out_.emplace_back();
      if (known) projected.head = std::string(head);
      projected.path.reserve(head_path_.size());
      for (std::string_view step : head_path_) projected.path.emplace_back(step);
      projected.depth = depth;
      projected.span.start = start;
      projected.start = cursor_.at(start);
    } else {
      form.slot = static_cast<std::uint32_t>(out_.forms.size());
      TokenForm& selected = out_.forms.emplace_back();
      if (known) selected.head = head;
      selected.depth = depth;
      selected.span.start = start;
      selected.open = form.open;
      selected.place = form.place;
    }
  }

  TokenText text_;
  const TokenArray& array_;
  const CompiledSelector& selector_;
  const ProjectionLimits& limits_;
  PositionCursor cursor_;
  TokenArray* link_;
  bool can_skip_;
  bool has_paths_;
  std::uint64_t min_depth_;
  std::uint64_t max_depth_;
  // One projection runs at a time on a thread, and the readers run many
  // small ones: they share one stack, which keeps its room between runs.
  static std::vector<OpenForm>& scratch_stack() {
    thread_local std::vector<OpenForm> stack;
    return stack;
  }

  std::vector<OpenForm>& stack_;
  std::vector<std::string_view> head_path_;
  std::vector<std::unique_ptr<std::string>> decoded_;  // heads of open forms
  Output out_;
  SourceDiagnostic failure_;
  std::uint64_t closed_selected_ = 0;
  bool opened_any_ = false;
};

std::optional<SourceDiagnostic> check_projection_input(const TokenText& text, const CompiledSelector& selector,
                                                       const ProjectionLimits& limits) {
  if (selector.min_depth && selector.max_depth && *selector.min_depth > *selector.max_depth) {
    return diagnostic_at(SourcePosition{}, kInvalidSelectorMessage, SourceDiagnosticKind::InvalidSelector);
  }
  if (text.size > limits.max_source_bytes) {
    return diagnostic_at(SourcePosition{}, kSourceBytesLimitMessage, SourceDiagnosticKind::Limit);
  }
  return std::nullopt;
}

}  // namespace

CompiledSelector::CompiledSelector(const ProjectionSelector& selector)
    : match_heads(selector.match_heads),
      min_depth(selector.min_depth),
      max_depth(selector.max_depth),
      head_set_(&selector.heads),
      has_paths_(selector.paths.has_value()) {
  if (!selector.paths) return;
  nodes_.emplace_back();
  for (const std::vector<std::string>& path : *selector.paths) {
    std::uint32_t place = 0;
    for (const std::string& head : path) {
      std::uint32_t next = step(place, head);
      if (next == kNoPlace) {
        next = static_cast<std::uint32_t>(nodes_.size());
        nodes_[place].children.emplace_back(head, next);
        Node& node = nodes_.emplace_back();
        node.parent = place;
        node.length = nodes_[place].length + 1;
      }
      place = next;
    }
    nodes_[place].terminal = true;
  }
  index_children();
}

void CompiledSelector::index_children() {
  for (Node& node : nodes_) {
    const bool short_heads = std::all_of(node.children.begin(), node.children.end(),
                                         [](const auto& child) { return child.first.size() < kIndexedLengths; });
    if (node.children.size() >= kNoChild || !short_heads) continue;
    node.first_of_length.fill(kNoChild);
    node.next_of_length.assign(node.children.size(), kNoChild);
    // Chained from the last: each length's chain lists its children in order.
    for (std::size_t k = node.children.size(); k-- > 0;) {
      std::uint8_t& first = node.first_of_length[node.children[k].first.size()];
      node.next_of_length[k] = first;
      first = static_cast<std::uint8_t>(k);
    }
    node.indexed = true;
  }
}

CompiledSelector::CompiledSelector(std::span<const std::string_view> heads, std::uint64_t min_depth_,
                                   std::uint64_t max_depth_)
    : match_heads(true), min_depth(min_depth_), max_depth(max_depth_), head_list_(heads) {
  for (std::string_view head : heads) head_lengths_ |= head_bit(head);
}

std::uint32_t CompiledSelector::step(std::uint32_t place, std::string_view head) const {
  const Node& node = nodes_[place];
  if (node.indexed) {
    if (head.size() >= kIndexedLengths) return kNoPlace;
    for (std::uint8_t k = node.first_of_length[head.size()]; k != kNoChild; k = node.next_of_length[k]) {
      const auto& [name, next] = node.children[k];
      if (same_bytes(name.data(), head.data(), head.size())) return next;
    }
    return kNoPlace;
  }
  for (const auto& [name, next] : node.children) {
    if (name.size() == head.size() && same_bytes(name.data(), head.data(), head.size())) return next;
  }
  return kNoPlace;
}

std::string_view CompiledSelector::path_entry(std::uint32_t place, std::uint64_t index) const {
  while (nodes_[place].length > index + 1) place = nodes_[place].parent;
  for (const auto& [name, next] : nodes_[nodes_[place].parent].children) {
    if (next == place) return name;
  }
  return {};
}

bool CompiledSelector::has_head(std::string_view head) const {
  if (head_set_ != nullptr) return head_set_->contains(head);
  if ((head_lengths_ & head_bit(head)) == 0) return false;
  for (std::string_view name : head_list_) {
    if (name.size() == head.size() && !head.empty() && name[0] == head[0] &&
        same_bytes(name.data(), head.data(), head.size())) {
      return true;
    }
  }
  return head.empty() && std::find(head_list_.begin(), head_list_.end(), head) != head_list_.end();
}

namespace {

constexpr std::size_t kKeptFormLists = 32;
constexpr std::size_t kKeptFormListRoom = 1024;

std::vector<std::vector<TokenForm>>& kept_form_lists() {
  thread_local std::vector<std::vector<TokenForm>> lists;
  return lists;
}

}  // namespace

TokenProjection::TokenProjection() {
  std::vector<std::vector<TokenForm>>& kept = kept_form_lists();
  if (!kept.empty()) {
    forms = std::move(kept.back());
    kept.pop_back();
  }
}

TokenProjection::~TokenProjection() {
  if (forms.capacity() == 0 || forms.capacity() > kKeptFormListRoom) return;
  std::vector<std::vector<TokenForm>>& kept = kept_form_lists();
  if (kept.size() >= kKeptFormLists) return;
  forms.clear();
  kept.push_back(std::move(forms));
}

TokenText whole_text(const TokenArray& array) {
  return TokenText{&array, 0, array.size(), 0, array.text.size()};
}

namespace {

constexpr std::uint64_t kMostWalkedDepth = 16;
// Texts of more tokens are walked twice, to count their forms first, when
// they select more forms than a list grown unsized may hold.
constexpr std::uint64_t kCountedWalkTokens = 4096;
constexpr std::size_t kUncountedForms = 256;

// The readers' child projections (heads only, a few levels) over a linked
// array: every form's close is known and nothing inside can fail, so one
// walk that steps over the deepest forms does. Absent for anything it does
// not cover (string heads, too many forms, no form): the full projection
// then gives the same forms or the diagnostic.
std::optional<TokenProjection> select_in_linked(const TokenText& text, const CompiledSelector& selector,
                                                const ProjectionLimits& limits) {
  const TokenArray& array = *text.array;
  if (!array.links_hold(limits.max_depth, limits.max_head_bytes) || selector.has_paths() || !selector.max_depth ||
      *selector.max_depth >= kMostWalkedDepth || text.ends_unterminated()) {
    return std::nullopt;
  }
  const std::uint64_t min_depth = selector.min_depth.value_or(0);
  const std::uint64_t max_depth = *selector.max_depth;
  constexpr std::size_t kNoSlot = ~std::size_t{0};
  if (text.first >= text.end) return std::nullopt;
  TokenProjection out;
  bool too_many = false;  // the filling walk met more than `most` forms
  // One walk of the text; with `fill` clear it only counts the forms it
  // would select, or fails as the filling walk would.
  auto walk = [&](auto fill, std::size_t most) -> std::optional<std::size_t> {
    constexpr bool kFill = decltype(fill)::value;
    std::uint64_t closes[kMostWalkedDepth];
    std::size_t slots[kMostWalkedDepth];  // the selected form each close ends, or kNoSlot
    std::uint64_t depth = 0;
    std::size_t selected = 0;
    bool opened_any = false;
    TokenReader reader(array, text.first);
    while (reader.index() < text.end) {
      const std::uint64_t i = reader.index();
      const Token token = reader.next();
      if (depth > 0 && i == closes[depth - 1]) {
        --depth;
        if (kFill && slots[depth] != kNoSlot) out.forms[slots[depth]].span.end = token.offset + 1 - text.base;
        continue;
      }
      if (!token.is_open()) {
        if (depth == 0) return std::nullopt;
        continue;  // an atom, or the bare close of a teardrops parameter
      }
      opened_any = true;
      const std::uint64_t close = token.close_index();
      if (close >= text.end) return std::nullopt;
      const Token first = reader.peek();
      const bool has_head = !first.is_open() && !first.is_close();
      if (has_head && first.is_string()) return std::nullopt;
      const std::string_view head = has_head ? array.text_of(first) : std::string_view();
      std::size_t slot = kNoSlot;
      if ((!selector.match_heads || (has_head && selector.has_head(head))) && depth >= min_depth) {
        if (selected >= limits.max_selected_forms) return std::nullopt;
        if (kFill && selected >= most) {
          too_many = true;
          return std::nullopt;
        }
        slot = selected++;
        if constexpr (kFill) {
          TokenForm& form = out.forms.emplace_back();
          // Set field by field: an optional built aside and copied in stalls.
          if (has_head) form.head.emplace(head);
          form.depth = depth;
          form.span.start = token.offset - text.base;
          form.open = i;
          form.end = close + 1;
        }
      }
      if (depth < max_depth) {
        closes[depth] = close;
        slots[depth++] = slot;
      } else {
        reader.seek(close);
        const Token end = reader.next();
        if (kFill && slot != kNoSlot) out.forms[slot].span.end = end.offset + 1 - text.base;
      }
    }
    if (depth != 0 || !opened_any) return std::nullopt;
    return selected;
  };
  // A long text that selects many forms is counted first, so that its forms
  // take room made once: a list grown by doubling held up to twice them,
  // and three times while it moved. One that selects a few (a symbol among
  // many instance records) is walked once.
  constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
  const bool long_text = text.end - text.first > kCountedWalkTokens;
  if (walk(std::true_type{}, long_text ? kUncountedForms : kAny)) return out;
  if (!too_many) return std::nullopt;
  out.forms.clear();
  const std::optional<std::size_t> count = walk(std::false_type{}, kAny);
  if (!count) return std::nullopt;
  out.forms.reserve(*count);
  if (!walk(std::true_type{}, kAny)) return std::nullopt;
  return out;
}

}  // namespace

std::expected<TokenProjection, SourceDiagnostic> project_tokens(const TokenText& text,
                                                               const CompiledSelector& selector,
                                                               const ProjectionLimits& limits) {
  if (auto refused = check_projection_input(text, selector, limits)) return std::unexpected(std::move(*refused));
  if (auto walked = select_in_linked(text, selector, limits)) return std::move(*walked);
  return Projector<false>(text, selector, limits).run();
}

bool is_teardrop_parameter(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kParameters = {
      "max_width", "max_length", "curve_points", "filter_ratio", "best_width_ratio",
      "best_length_ratio"};
  return std::find(kParameters.begin(), kParameters.end(), text) != kParameters.end();
}

namespace {

// A text too long for a token array (or for the caller) is refused before
// any of it is lexed.
std::optional<SourceDiagnostic> source_size_refusal(std::string_view text, std::uint64_t max_source_bytes) {
  if (text.size() > max_source_bytes || text.size() >= kMaxTokenizedBytes) {
    return diagnostic_at(SourcePosition{}, kSourceBytesLimitMessage, SourceDiagnosticKind::Limit);
  }
  return std::nullopt;
}

// The array's links now hold for projections within these limits.
void mark_linked(TokenArray& array, const ProjectionLimits& limits) {
  array.finish_links();
  array.linked = true;
  array.linked_max_depth = limits.max_depth;
  array.linked_max_head_bytes = limits.max_head_bytes;
}

}  // namespace

std::expected<TokenProjection, SourceDiagnostic> project_and_link(TokenArray& array,
                                                                 const CompiledSelector& selector,
                                                                 const ProjectionLimits& limits) {
  const TokenText text = whole_text(array);
  if (auto refused = check_projection_input(text, selector, limits)) return std::unexpected(std::move(*refused));
  array.unlink();
  auto projected = Projector<false>(text, selector, limits, &array).run();
  if (projected) mark_linked(array, limits);
  return projected;
}

std::expected<TokenProjection, SourceDiagnostic> tokenize_and_link(std::string_view text, TokenArray& array,
                                                                  const CompiledSelector& selector,
                                                                  const ProjectionLimits& limits) {
  if (auto refused = source_size_refusal(text, limits.max_source_bytes)) return std::unexpected(std::move(*refused));
  array = TokenArray();
  TokenLexer lexer(array, text);
  const TokenText whole{&array, 0, 0, 0, text.size()};
  if (auto refused = check_projection_input(whole, selector, limits)) return std::unexpected(std::move(*refused));
  // A selected form is at least two bytes, and far fewer are usual: past
  // this room the list grows as any other.
  const std::uint64_t room = text.size() / 16 + 16;
  Projector<false> projector(whole, selector, limits, &array, room);
  // About 128 KiB of tokens a step: the walk reads what the lexer just wrote.
  constexpr std::size_t kStepTokens = 16384;
  bool more = true;
  while (more) {
    more = lexer.lex_more(kStepTokens);
    ChunkReader chunk(lexer.chunk(), array.size() - lexer.chunk().size());
    if (!projector.walk(chunk, array.size())) return std::unexpected(projector.take_failure());
  }
  auto projected = projector.finish(array.size());
  if (projected) mark_linked(array, limits);
  return projected;
}

std::expected<TokenArray, SourceDiagnostic> tokenize_for_projection(std::string_view text,
                                                                    std::uint64_t max_source_bytes) {
  if (auto refused = source_size_refusal(text, max_source_bytes)) return std::unexpected(std::move(*refused));
  return tokenize(text);
}

std::expected<std::vector<ProjectedForm>, SourceDiagnostic> read_projection(
    std::string_view text, const ProjectionSelector& selector, const ProjectionLimits& limits) {
  const CompiledSelector compiled(selector);
  TokenArray unread;
  unread.text = text;
  const TokenText whole{&unread, 0, 0, 0, text.size()};
  if (auto refused = check_projection_input(whole, compiled, limits)) return std::unexpected(std::move(*refused));
  if (text.size() >= kMaxTokenizedBytes) {
    return std::unexpected(diagnostic_at(SourcePosition{}, kSourceBytesLimitMessage, SourceDiagnosticKind::Limit));
  }
  const TokenArray array = tokenize(text);
  return Projector<true>(whole_text(array), compiled, limits).run();
}

}  // namespace sarvel::sexpr
