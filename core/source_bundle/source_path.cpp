/*
 * Resolves a path purely as text: it unifies the separators, refuses a leading slash or a colon in
 * the first component, then walks the components with a stack that pops on ".." and joins what is
 * left. Errors quote the caller's text, not the working copy.
 */
#include "core/source_bundle/source_path.h"

#include <vector>

namespace sarvel {
namespace {

CoreError path_error(std::string_view path, std::string_view message) {
  return make_core_error(CoreErrorKind::Path, path, message);
}

}  // namespace

std::expected<std::string, CoreError> normalize_source_path(std::string_view path, std::uint64_t max_path_bytes) {
  // The limit applies to the text as passed, before any step shortens it.
  if (path.empty() || path.size() > max_path_bytes || path.find('\0') != std::string_view::npos) {
    return std::unexpected(path_error(path, kSourcePathInvalidMessage));
  }
  std::string work(path);
  for (char& c : work) {
    if (c == '\\') c = '/';
  }
  if (work.front() == '/') return std::unexpected(path_error(path, kSourcePathNotRelativeMessage));

  std::string_view rest(work);
  std::string_view first = rest.substr(0, rest.find('/'));
  // Only the first component is tested: "C:/x" is refused, while "a/b:c" is kept.
  if (first.find(':') != std::string_view::npos) {
    return std::unexpected(path_error(path, kSourcePathNotRelativeMessage));
  }

  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // The bound is inclusive, so a path ending in "/" yields one last empty piece, which is skipped.
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    if (slash == std::string_view::npos) slash = rest.size();
    std::string_view piece = rest.substr(start, slash - start);
    start = slash + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      // Nothing left to pop means the path climbs above its start: "a/../b" becomes "b", while
      // "a/../../b" fails here.
      if (kept.empty()) return std::unexpected(path_error(path, kSourcePathEscapesMessage));
      kept.pop_back();
      continue;
    }
    kept.push_back(piece);
  }
  if (kept.empty()) return std::unexpected(path_error(path, kSourcePathIsRootMessage));

  std::string out;
  out.reserve(work.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) out.push_back('/');
    out.append(kept[i]);
  }
  return out;
}

}  // namespace sarvel
