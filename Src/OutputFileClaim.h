#pragma once
// The local files the outputs of every job of the process write.

#include <string>
#include <utility>

// A local file an output writes, claimed from the moment the output opens it until it is
// released: no two outputs of the process (of one job or of jobs converting side by side) write
// the same file, whose bytes would otherwise interleave into a damaged file. Thread-safe.
class TOutputFileClaim {
 public:
  TOutputFileClaim() = default;
  TOutputFileClaim(TOutputFileClaim&& AOther) noexcept : FKey(std::move(AOther.FKey)) { AOther.FKey.clear(); }
  TOutputFileClaim& operator=(TOutputFileClaim&&) = delete;
  TOutputFileClaim(const TOutputFileClaim&) = delete;
  TOutputFileClaim& operator=(const TOutputFileClaim&) = delete;
  ~TOutputFileClaim() { Release(); }
  // Claims the file AFileName names (however it is spelt); false when another claim holds it.
  [[nodiscard]] bool Claim(const std::string& AFileName);
  void Release();

 private:
  std::string FKey;  // the file's folder (its identity) and name, or canonical path; empty when nothing is claimed
};
