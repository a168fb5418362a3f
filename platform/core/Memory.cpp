#include "platform/core/Memory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>

std::size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) != 0) continue;
    return static_cast<std::size_t>(std::stoull(line.substr(6))) * 1024;  // "VmRSS:   1234 kB"
  }
  return 0;
}

namespace {

constexpr int kHeapBlockLimit = 32 * 1024 * 1024;  // the largest block a heap serves
constexpr int kTrimLimit = 1024 * 1024;            // what a heap keeps at its top

// Whether SetAllocatorLimits ran, and the TFreedMemoryKept alive.
struct TAllocatorLimits {
  std::mutex Lock;
  bool Set = false;
  int Keeping = 0;
};

TAllocatorLimits& Limits() {
  static TAllocatorLimits limits;
  return limits;
}

}  // namespace

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void SetAllocatorLimits() {
#if defined(__GLIBC__)
  // Setting either limit fixes both: the allocator stops adjusting them. 32 MiB is the largest
  // block a heap may serve. A smaller mapping limit taxed every probe: each of its codec contexts
  // and read buffers got pages of their own, which the system maps and zeroes page by page and
  // takes back at the close. The trimming limit bounds what a worker's heap keeps at its top; work
  // that opens one file after another on a thread raises it while it runs (TFreedMemoryKept): a
  // 720p H.264 probe frees a few MiB at the close, which 1 MiB would hand back every time.
  TAllocatorLimits& limits = Limits();
  const std::lock_guard guard(limits.Lock);
  limits.Set = true;
  ::mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
  ::mallopt(M_TRIM_THRESHOLD, limits.Keeping > 0 ? kHeapBlockLimit : kTrimLimit);
  // Every thread that allocates while the others' heaps are busy gets a heap of its own (up to
  // eight per core), and what such a heap keeps at its top when its thread ends stays resident:
  // handing back (ReturnFreedMemory) reaches only the main heap's top. A batch's decoder and
  // encoder threads left some 30 such heaps behind; four keep that to a few MiB and serve a
  // batch's threads as fast.
  ::mallopt(M_ARENA_MAX, 4);
#endif
}

TFreedMemoryKept::TFreedMemoryKept() {
  TAllocatorLimits& limits = Limits();
  const std::lock_guard guard(limits.Lock);
  if (limits.Keeping++ > 0 || !limits.Set) return;
#if defined(__GLIBC__)
  ::mallopt(M_TRIM_THRESHOLD, kHeapBlockLimit);
#endif
}

TFreedMemoryKept::~TFreedMemoryKept() {
  TAllocatorLimits& limits = Limits();
  {
    const std::lock_guard guard(limits.Lock);
    if (--limits.Keeping > 0 || !limits.Set) return;
#if defined(__GLIBC__)
    ::mallopt(M_TRIM_THRESHOLD, kTrimLimit);
#endif
  }
  ReturnFreedMemory();
}
