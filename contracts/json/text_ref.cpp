// A document's text base, and the ref of a text within it.
#include "contracts/json/text_ref.h"

#include <functional>

#include "contracts/json/value_data.h"

namespace sarvel::json {

TextBase TextBase::of(Value v) {
  const detail::DocumentData* doc = v.document_data();
  return {doc->text.data(), doc->arena.data(), doc->text.size()};
}

TextRef TextBase::ref(std::string_view view) const {
  const auto size = static_cast<std::uint32_t>(view.size());
  if (view.empty()) return {0, 0};
  // Pointers into two blocks compare only through std::less.
  const std::less<const char*> before;
  if (!before(view.data(), text) && before(view.data(), text + split)) {
    return {static_cast<std::uint32_t>(view.data() - text), size};
  }
  return {static_cast<std::uint32_t>(split + static_cast<std::size_t>(view.data() - store)), size};
}

}  // namespace sarvel::json
