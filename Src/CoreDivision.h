#pragma once
// How a batch divides the processor cores among its tasks' codecs. Each task fixes its codec
// thread count when it opens its codecs (the libraries allow no change later), so the count is
// chosen for the cores the task will have over its whole run, judged from the expected work of
// every task of the batch: those running, in their order, and those still queued behind them.
// Pure arithmetic: no lock, no thread; the batch (Src/ConvexaBatch.cpp) calls it under its lock.

#include <cstdint>  // before the library headers, which need its constant macros

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
}

#include <vector>

// One stream a task writes, as far as its cost goes.
struct TStreamWork {
  AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
  AVCodecID Encoder = AV_CODEC_ID_NONE;  // the encoder's codec; NONE for a copied stream
  int Width = 0, Height = 0;              // pictures: the encoder's size (0: not known yet)
  double Rate = 25;                       // pictures a second (the encoder's rate)
  int SourcePixels = 0;                   // pictures: the decoded picture's pixels (0: as the encoder's)
};

// The processor seconds one core is expected to spend on a task that writes AStreams for
// ASeconds of media (its decoding, filtering and encoding): the pictures' pixels a second times a
// cost per encoder (an H.264 picture costs several times an MPEG-4 or MPEG-2 one), the sound, and
// a little for opening and closing. Only the proportions between tasks matter. ASeconds <= 0
// (unknown length) counts as a minute.
[[nodiscard]] double ExpectedWork(const std::vector<TStreamWork>& AStreams, double ASeconds);

// The threads a task's decoders and filters run when its codecs have AThreads (0: the libraries
// choose, the whole machine of ACores): one when decoding and scaling its pictures are expected to
// need less than a core beside its encoders on that many cores (a costly encoder fed by a
// picture that is cheap to make: more decoding threads would only add their own overhead), else
// AThreads.
[[nodiscard]] int DecodingThreadCount(const std::vector<TStreamWork>& AStreams, int AThreads, int ACores);

// One task of a batch as the division sees it.
struct TTaskWork {
  enum class TState {
    Queued,   // waits to start; starts, in list order, as soon as fewer than AtOnce run
    Opening,  // started, its codec thread count not yet fixed: the division chooses it
    Running,  // its codecs are open with Threads threads
    Ended,
  };
  TState State = TState::Queued;
  double Work = 1;   // ExpectedWork of the whole task
  double Done = 0;   // the part of it done so far (0..1), for a running task
  int Threads = 1;   // Running: the codec threads it opened with (0 = the libraries chose: all cores)
  int Explicit = -1;  // the "threads" option when given (>= 0; 0 = the libraries choose), else -1
};

// The cores each Opening task opens its codecs for (1..ACores; ACores = the whole machine, which
// CodecThreadCount turns into the libraries' own choice), in task order, one entry per task (0
// for the others). The batch runs AAtOnce tasks at a time (>= 1) on ACores cores.
//
// The rule: the running, opening and queued tasks are run forward in a model of the batch in
// which the cores are shared by threads and a task's threads give it at most one core for the
// first and three quarters of one for each further one (frame threads wait for one another), the
// whole machine every core; a task not yet opened (queued, or opening after the one being chosen)
// can use every core in the model, as it will be given what it needs when it opens, and weighs as
// much as an even share of the cores. An opening task takes the most of:
//  - the fewest threads with which the model's batch ends about as early as with the whole
//    machine (the core time fewer threads leave idle is at most a twentieth of its own work);
//  - when it still runs once nothing is left to start (the batch's tail), the cores it will have
//    when one of its peers there (the tasks with at least a quarter of its work left then) has
//    ended, since the expected work cannot tell for sure which ends first: the whole machine
//    beside one peer or none, half of it beside two, and so on; nothing when a task with more than
//    four times its work left runs beside it and surely outlives it;
//  - two threads on four cores or more (one on fewer), which a batch at full load runs cheaply.
// So equal tasks with a queue behind them take the least, a long task opened beside short ones
// takes the machine it will have once they have ended, and the last tasks of the batch take the
// cores the ending ones free. Tasks that open together are chosen in task order, each knowing the
// choice of those before it. A task with an explicit "threads" option keeps it, and the model
// counts it so.
[[nodiscard]] std::vector<int> DivideCores(int ACores, int AAtOnce, const std::vector<TTaskWork>& ATasks);

// The seconds from now until the last task of the model above ends, with the Opening tasks given
// AThreads (by task index; a task not in it can use every core). Exposed for the tests.
[[nodiscard]] double ModelledBatchEnd(int ACores, int AAtOnce, const std::vector<TTaskWork>& ATasks,
                                      const std::vector<int>& AThreads);
