// The process's resident size and giving freed memory back to the system. The sanitizers'
// allocators keep freed memory themselves, so this program is built without them
// (tests/CMakeLists.txt), each case in a process of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Memory.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#error "the allocator's own behaviour is only seen without the sanitizers"
#endif

namespace {

constexpr std::size_t MiB = 1024 * 1024;

// The pages the system faulted in for AOpens runs of AOpen, after AWarmUps runs that lay the heap
// out as the opens need it.
long FaultsOfOpens(const std::function<void()>& AOpen, int AWarmUps, int AOpens) {
  const auto minorFaults = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
  };
  for (int i = 0; i < AWarmUps; ++i) AOpen();
  const long before = minorFaults();
  for (int i = 0; i < AOpens; ++i) AOpen();
  return minorFaults() - before;
}

TEST(MemoryTest, ResidentBytesCountsTouchedPages) {
  const std::size_t before = ResidentBytes();
  ASSERT_GT(before, 0u);
  std::unique_ptr<char[]> block(new char[64 * MiB]);
  std::memset(block.get(), 1, 64 * MiB);
  EXPECT_GE(ResidentBytes(), before + 48 * MiB);
  EXPECT_EQ(block[64 * MiB - 1], 1);
}

// Many small blocks freed by a worker stay with the allocator (below its trimming threshold, in
// the worker's own heap) until they are handed back.
TEST(MemoryTest, FreedSmallBlocksOfAFinishedThreadGoBackToTheSystem) {
  const std::size_t before = ResidentBytes();
  std::thread worker([&] {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 4096; ++i) {
      blocks.emplace_back(new char[32 * 1024]);
      std::memset(blocks.back().get(), 1, 32 * 1024);
    }
    // One block at the top keeps the heap from shrinking by itself when the rest are freed.
    std::unique_ptr<char[]> top(new char[64]);
    blocks.clear();
    const std::size_t held = ResidentBytes();
    ASSERT_GE(held, before + 48 * MiB) << "the allocator kept the freed blocks (what the case hands back)";
    ReturnFreedMemory();
    const std::size_t after = ResidentBytes();
    EXPECT_LE(after, before + 8 * MiB) << "before " << before / MiB << " MiB, held " << held / MiB << " MiB, after "
                                       << after / MiB << " MiB";
  });
  worker.join();
}

// A worker that freed one very large block and then worked with large ones, as a batch's task
// does: once the limits are set, what it freed goes back when the work has ended. Left alone, the
// allocator would take the very large block as the size worth keeping and hold the later blocks
// at the top of the worker's heap, which handing back does not reach.
TEST(MemoryTest, WhatAWorkerFreedGoesBackWhenTheWorkEnds) {
  SetAllocatorLimits();
  const auto touched = [](std::size_t ASize) {
    std::unique_ptr<char[]> block(new char[ASize]);
    std::memset(block.get(), 1, ASize);
    return block;
  };
  const std::size_t before = ResidentBytes();
  std::thread worker([&] {
    touched(24 * MiB).reset();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(touched(MiB));
    blocks.clear();
  });
  worker.join();
  ReturnFreedMemory();
  const std::size_t after = ResidentBytes();
  EXPECT_LE(after, before + 8 * MiB) << "before " << before / MiB << " MiB, after " << after / MiB << " MiB";
}

// Opening a file again and again, as an add of many files does: the blocks one open makes and
// frees (codec contexts and read buffers of up to some hundreds of KiB, zeroed) are the next
// one's, so the system hands out no fresh pages after the first open. With blocks of 256 KiB and
// more on pages of their own, each open faulted in some 200 pages of them anew.
TEST(MemoryTest, RepeatedOpensReuseTheirPages) {
  SetAllocatorLimits();
  const auto open = [] {
    std::vector<void*> blocks;
    for (std::size_t size : {600 * 1024, 64 * 1024, 256 * 1024, 1024}) {
      void* block = std::aligned_alloc(64, size);
      std::memset(block, 0, size);
      blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
  };
  // The first opens' pages are new, and aligned blocks split the heap's free space for a few
  // more before the opens find it laid out as they need it.
  constexpr int kOpens = 50;
  EXPECT_LT(FaultsOfOpens(open, 20, kOpens), kOpens) << "pages faulted in by " << kOpens << " opens";
}

// Opens that each free some MiB at the top of the heap (a 720p H.264 probe's pictures): while a
// TFreedMemoryKept lives the next open has the pages the last one freed; once it has gone the
// heap holds no more than before. Under the 1 MiB trimming limit alone, every open had its
// pictures' pages handed back and faulted in again.
TEST(MemoryTest, OpensOfLargePicturesReuseTheirPagesWhileFreedMemoryIsKept) {
  SetAllocatorLimits();
  const auto open = [] {
    std::vector<std::unique_ptr<char[]>> pictures;
    for (int i = 0; i < 4; ++i) {
      pictures.emplace_back(new char[1400 * 1024]);
      std::memset(pictures.back().get(), 0, 1400 * 1024);
    }
  };
  const std::size_t before = ResidentBytes();
  {
    const TFreedMemoryKept kept;
    constexpr int kOpens = 30;
    EXPECT_LT(FaultsOfOpens(open, 3, kOpens), kOpens) << "pages faulted in by " << kOpens << " opens";
  }
  EXPECT_LE(ResidentBytes(), before + 2 * MiB) << "what was kept went back when the work ended";
}

}  // namespace
