#pragma once
// A private empty folder for one test, removed with everything in it when the test ends.
// Several builds may run the same test at once on one machine, so a test never writes a file
// of fixed name straight into the shared temporary folder.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class TTempFolder {
 public:
  explicit TTempFolder(const std::string& ATag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (ATag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder for " + ATag);
    path_ = pattern;
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of AName inside the folder.
  std::string File(const std::string& AName) const { return (path_ / AName).string(); }

 private:
  std::filesystem::path path_;
};
