// The blocks of the text lists: made for a document's refs, or holding
// copied characters of their own.
#include "contracts/plot/text_block.h"

#include <cstring>
#include <memory>
#include <new>

#include "contracts/plot/list_block.h"

namespace sarvel::plot::detail {
namespace {

TextBlock* allocate(std::size_t n, std::size_t chars, json::TextBase base) {
  void* memory = allocate_list_block(sizeof(TextBlock) + n * sizeof(json::TextRef) + chars);
  auto* block = new (memory) TextBlock{n, base};
  std::uninitialized_fill_n(block->refs(), n, json::TextRef{});
  return block;
}

// Where a block's own characters start.
char* own_text(TextBlock* block) { return reinterpret_cast<char*>(block->refs() + block->size); }

}  // namespace

TextBlock* TextBlock::make(std::size_t n, json::TextBase base) { return allocate(n, 0, base); }

TextBlock* TextBlock::copy_of(const std::string_view* texts, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < n; ++i) chars += texts[i].size();
  TextBlock* block = allocate(n, chars, {});
  char* text = own_text(block);
  block->base = {text, nullptr, chars};
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!texts[i].empty()) std::memcpy(text + at, texts[i].data(), texts[i].size());
    block->refs()[i] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(texts[i].size())};
    at += texts[i].size();
  }
  return block;
}

TextBlock* TextBlock::clone(const TextBlock& block) {
  // Own characters follow the refs, and their refs hold for the copy's.
  const bool own = block.base.text == own_text(const_cast<TextBlock*>(&block));
  const std::size_t chars = own ? block.base.split : 0;
  TextBlock* copy = allocate(block.size, chars, block.base);
  std::memcpy(copy->refs(), block.refs(), block.size * sizeof(json::TextRef) + chars);
  if (own) copy->base = {own_text(copy), nullptr, chars};
  return copy;
}

void TextBlock::destroy(TextBlock* block) {
  if (!block) return;
  block->~TextBlock();
  ::operator delete(block);
}

}  // namespace sarvel::plot::detail
