#pragma once
// The process's memory as the system counts it, and handing memory the allocator keeps after
// frees back to the system.

#include <cstddef>

// The resident set of this process in bytes (the system's count), 0 when it cannot be read.
[[nodiscard]] std::size_t ResidentBytes();

// Hands the free pages of every allocator heap back to the system. The allocator keeps what a
// large piece of work freed (a batch's frames, a closed preview's buffers) for reuse, spread over
// the heaps of the threads that did the work; call this when such a piece of work has ended. It
// walks the heaps, so it is not for tight loops.
void ReturnFreedMemory();

// Sets the allocator's limits for a program whose blocks of up to a few MiB (a probe's codec
// contexts and read buffers, pictures, codec buffers) come and go with each file and task: every
// block under 32 MiB comes from the heaps, so the next open reuses the pages the last one freed
// instead of having the system hand out and zero fresh ones, and a heap gives back what is free at
// its top above 1 MiB. Left alone, the allocator raises its trimming limit each time it frees a
// very large block, so the heaps of the worker threads would keep what their tasks once needed for
// the rest of the process's life (handing back, above, does not reach the top of a worker's heap).
// The threads share at most four heaps, so few such tops are left when they end. What a heap keeps
// below its top goes back when a piece of work ends (ReturnFreedMemory). Call once at the start of
// the program, before any thread.
void SetAllocatorLimits();

// While one lives, a heap keeps what is freed at its top up to the 32 MiB SetAllocatorLimits
// lets heaps serve, not only 1 MiB, for work that opens many files one after another on one
// thread (each open frees some MiB of codec contexts and pictures that the next one needs again:
// handed back at each close, they come back as fresh pages the system must zero). When the last
// one goes the limit is 1 MiB again and what was kept goes back (ReturnFreedMemory). Without
// SetAllocatorLimits it changes nothing: the allocator then sets its own limits. Thread-safe;
// they may nest.
class TFreedMemoryKept {
 public:
  TFreedMemoryKept();
  ~TFreedMemoryKept();
  TFreedMemoryKept(const TFreedMemoryKept&) = delete;
  TFreedMemoryKept& operator=(const TFreedMemoryKept&) = delete;
};
