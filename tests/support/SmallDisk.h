#pragma once
// A small file system of its own for one test, so that a test can fill it: a tmpfs of a given
// size mounted on a private empty folder, unmounted (with everything in it) when the test ends.
// Mounting needs the right to mount (root in the test machines); without it Mounted() is false
// and Why() says why, for the test to skip.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/TempFolder.h"

class TSmallDisk {
 public:
  explicit TSmallDisk(const std::string& ATag, int AKilobytes) : folder_(ATag) {
    const std::string options = "size=" + std::to_string(AKilobytes) + "k,mode=0700";
    if (::mount("tmpfs", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
      mounted_ = true;
    else
      why_ = std::string("cannot mount a small file system here: ") + std::strerror(errno);
  }
  ~TSmallDisk() {
    // Lazily: a file a failing test left open does not keep the mount.
    if (mounted_) ::umount2(folder_.Path().c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] const std::string& Why() const { return why_; }
  [[nodiscard]] const std::filesystem::path& Path() const { return folder_.Path(); }
  // The path of AName on the disk.
  [[nodiscard]] std::string File(const std::string& AName) const { return folder_.File(AName); }

 private:
  TTempFolder folder_;  // unmounted before it is removed
  bool mounted_ = false;
  std::string why_;
};
