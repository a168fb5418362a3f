#pragma once
// A small file system of its own for one test, so that a test can fill it and see the writes a
// full disk refuses: a tmpfs of a given size mounted on a private empty folder, or on a folder the
// test names, unmounted (with everything in it) when the test ends. Mounting needs the right to
// mount (root in the test machines), which no package gives: without it Mounted() is false,
// Refused() true and Why() says why, for the test to skip (SKIP_OR_FAIL_UNDER_CI_IF(!Refused()),
// tests/support/SetupMissing.h: a mount that fails for another reason fails the test under CI).

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"

class TSmallDisk {
 public:
  // On a private empty folder of its own.
  TSmallDisk(const std::string& ATag, int AKilobytes) : folder_(std::in_place, ATag), where_(folder_->Path()) {
    Mount(AKilobytes);
  }
  // Of AKilobytes on the folder AWhere, made when missing; what it held is hidden while the disk is mounted.
  TSmallDisk(int AKilobytes, std::filesystem::path AWhere) : where_(std::move(AWhere)) {
    std::filesystem::create_directories(where_);
    Mount(AKilobytes);
  }
  ~TSmallDisk() {
    // Lazily: a file a failing test left open does not keep the mount.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] const std::string& Why() const { return why_; }
  // The system refused the mount for want of the right to mount (not root, or a sandbox).
  [[nodiscard]] bool Refused() const { return error_ == EPERM || error_ == EACCES; }
  [[nodiscard]] const std::filesystem::path& Path() const { return where_; }
  // The path of AName on the disk.
  [[nodiscard]] std::string File(const std::string& AName) const { return (where_ / AName).string(); }
  // Takes what is left with a file of its own, "filler".
  void Fill() const {
    std::ofstream filler(where_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }

 private:
  void Mount(int AKilobytes) {
    const std::string options = "size=" + std::to_string(AKilobytes) + "k,mode=0700";
    if (::mount("tmpfs", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
      return;
    }
    error_ = errno;
    why_ = std::string("cannot mount a small file system here: ") + std::strerror(error_);
  }

  std::optional<TTempFolder> folder_;  // a private folder, unmounted before it is removed
  std::filesystem::path where_;
  bool mounted_ = false;
  int error_ = 0;  // the mount's errno when it failed
  std::string why_;
};
