#pragma once
// A small file system of its own (a 64 KiB tmpfs) mounted on a folder for one test, and filled up
// on demand, so a test sees the writes a full disk refuses. Only a process allowed to mount (root)
// gets one: Mounted() tells, and a test without it skips. Unmounted when the object goes.

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

class TFullFileSystem {
 public:
  explicit TFullFileSystem(const std::filesystem::path& Where) : where_(Where) {
    std::filesystem::create_directories(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) error_ = errno;
  }
  ~TFullFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  TFullFileSystem(const TFullFileSystem&) = delete;
  TFullFileSystem& operator=(const TFullFileSystem&) = delete;

  [[nodiscard]] bool Mounted() const { return mounted_; }
  // Why the mount was refused (errno).
  [[nodiscard]] int Error() const { return error_; }
  // Takes what is left with a file of its own, "filler".
  void Fill() const {
    std::ofstream filler(where_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 64 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i)
      filler.flush();
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  int error_ = 0;
};
