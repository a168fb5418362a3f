#pragma once
// What a conversion run counts besides its progress reports.

#include <cstdint>

// The figures of a run, written by the worker and read once the run has ended.
struct TRunFigures {
  int64_t Fvideo_size = 0, Faudio_size = 0, Fextra_size = 0;
  int Fnb_frames_dup = 0, Fnb_frames_drop = 0;
  bool FShowDupOrDrop = false;
  // Microseconds the outputs last as converted (the end of their longest stream), set by the last
  // progress report of the run; 0 before it.
  int64_t FConvertedLength = 0;
};
