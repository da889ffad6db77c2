// Bundles made in a temporary directory for the pipeline tests.
#pragma once

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sarvel::testing {

class TempBundle {
 public:
  // A new directory of a random name: one that exists is never taken.
  TempBundle() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("sarvel-bundle-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        root_ = std::move(candidate);
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary directory");
  }
  ~TempBundle() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempBundle(const TempBundle&) = delete;
  TempBundle& operator=(const TempBundle&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // `relative` is written with forward slashes; the path comes in the
  // host's form.
  std::string path(std::string_view relative = {}) const {
    return relative.empty() ? root_.string() : beneath(relative).string();
  }

  void write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path p = beneath(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void mkdir(std::string_view relative) const { std::filesystem::create_directories(beneath(relative)); }
#if !defined(_WIN32)
  // Links, FIFOs and Unix sockets are made on POSIX alone.
  void symlink(std::string_view target, std::string_view relative) const {
    std::filesystem::create_symlink(std::filesystem::path(target), root_ / relative);
  }
  void fifo(std::string_view relative) const {
    if (::mkfifo((root_ / relative).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  }
  // A bound Unix socket left in the directory; the descriptor is closed, the
  // name stays.
  void socket(std::string_view relative) const {
    std::string p = (root_ / relative).string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (p.size() >= sizeof(addr.sun_path)) throw std::runtime_error("socket path too long");
    p.copy(addr.sun_path, p.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::close(fd);
    if (rc != 0) throw std::runtime_error("bind failed");
  }
#endif

 private:
  std::filesystem::path beneath(std::string_view relative) const {
    return root_ / std::filesystem::path(relative).make_preferred();
  }

  std::filesystem::path root_;
};

}  // namespace sarvel::testing
