// Writes a generated request to a file, so that the whole-process
// benchmark reads the same bytes a stage benchmark times in-process.
#pragma once

#include <cstdio>
#include <string>

inline bool write_request_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}
