// The division of a batch's cores among its tasks' codecs (Src/CoreDivision.h): the expected work
// of a task, the model of the batch and the thread count each opening task is given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Src/CoreDivision.h"

namespace {

using S = TTaskWork::TState;

// The expected work of the batch benchmark's four kinds of job (15 s each).
const std::vector<TStreamWork> Mpeg4Avi{{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4, 320, 240, 25},
                                        {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP2}};
const std::vector<TStreamWork> H264Mp4{{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, 1280, 720, 25},
                                       {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC}};
const std::vector<TStreamWork> Dvd{{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG2VIDEO, 720, 576, 25},
                                   {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AC3}};
const std::vector<TStreamWork> Xvid{{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4, 640, 360, 25},
                                    {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP3}};

// A batch written as letters, one task each: 'a' MPEG-4 AVI, 'h' 720p H.264, 'd' DVD, 'x' Xvid,
// 'e' a job of work 1; upper case: opening, lower case: queued.
std::vector<TTaskWork> Batch(const std::string& ATasks) {
  std::vector<TTaskWork> tasks;
  for (const char c : ATasks) {
    TTaskWork task;
    switch (std::tolower(c)) {
      case 'a': task.Work = ExpectedWork(Mpeg4Avi, 15); break;
      case 'h': task.Work = ExpectedWork(H264Mp4, 15); break;
      case 'd': task.Work = ExpectedWork(Dvd, 15); break;
      case 'x': task.Work = ExpectedWork(Xvid, 15); break;
      default: task.Work = 1; break;
    }
    task.State = std::isupper(static_cast<unsigned char>(c)) ? S::Opening : S::Queued;
    tasks.push_back(task);
  }
  return tasks;
}

TTaskWork Running(double AWork, double ADone, int AThreads) {
  TTaskWork task;
  task.State = S::Running;
  task.Work = AWork;
  task.Done = ADone;
  task.Threads = AThreads;
  return task;
}

TTaskWork Ended() {
  TTaskWork task;
  task.State = S::Ended;
  return task;
}

}  // namespace

// An H.264 picture costs several times an MPEG-4 or MPEG-2 one, a larger picture more than a
// smaller one; the work grows with the length; a copied stream costs next to nothing; an unknown
// length counts as a minute.
TEST(CoreDivision, ExpectedWorkFollowsCodecSizeAndLength) {
  const double avi = ExpectedWork(Mpeg4Avi, 15), h264 = ExpectedWork(H264Mp4, 15);
  const double dvd = ExpectedWork(Dvd, 15), xvid = ExpectedWork(Xvid, 15);
  EXPECT_GT(h264, 5 * dvd);
  EXPECT_GT(dvd, xvid);
  EXPECT_GT(xvid, avi);
  EXPECT_GT(avi, 0);
  EXPECT_GT(ExpectedWork(H264Mp4, 30), 1.95 * h264);
  EXPECT_LT(ExpectedWork(H264Mp4, 30), 2 * h264);
  EXPECT_DOUBLE_EQ(ExpectedWork(H264Mp4, -1), ExpectedWork(H264Mp4, 60));
  const std::vector<TStreamWork> copied{{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_NONE, 1280, 720, 25},
                                        {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_NONE}};
  EXPECT_LT(ExpectedWork(copied, 15), 0.1 * h264);
  // The encoder's size left to the run (0) still counts as a small picture, not as nothing; a
  // size given as a count of pixels (the input's, width times 1) counts those.
  const std::vector<TStreamWork> unsized{{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4, 0, 0, 25}};
  EXPECT_GT(ExpectedWork(unsized, 15), ExpectedWork({}, 15));
  EXPECT_LT(ExpectedWork(unsized, 15), avi);
  const std::vector<TStreamWork> inputSized{{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4, 320 * 240, 1, 25},
                                            {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP2}};
  EXPECT_DOUBLE_EQ(ExpectedWork(inputSized, 15), avi);
}

// The model: tasks share the cores by threads, none using more cores than its threads give, and
// queued tasks start in list order as running ones end.
TEST(CoreDivision, ModelledBatchEnd) {
  struct TCase {
    const char* Name;
    int Cores, AtOnce;
    std::vector<TTaskWork> Tasks;
    std::vector<int> Threads;
    double End;
  };
  const TCase cases[] = {
      {"two equal tasks on two cores", 2, 2, Batch("EE"), {}, 1},
      {"one task free to take both cores", 2, 2, Batch("E"), {}, 0.5},
      {"one task held to one thread", 2, 2, Batch("E"), {1}, 1},
      {"a queue, one at a time", 4, 1, Batch("Eee"), {}, 0.75},
      {"half done", 1, 1, {Running(2, 0.5, 1)}, {}, 1},
      {"ended tasks are left out", 1, 1, {Ended(), Running(1, 0, 1), Ended()}, {}, 1},
      // Two threads give one and three quarters of a core: the rest of the second core idles.
      {"two threads", 4, 1, Batch("E"), {2}, 1 / 1.75},
      // One thread beside three, which count as two on two cores: a third of the cores and two
      // thirds until the second ends (at 0.75), then the first alone on its one thread.
      {"shared by threads", 2, 2, Batch("EE"), {1, 3}, 1.25},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_NEAR(ModelledBatchEnd(c.Cores, c.AtOnce, c.Tasks, c.Threads), c.End, 1e-6);
  }
}

// The thread count each opening task is given (the entries of the others are 0).
TEST(CoreDivision, DivideCores) {
  struct TCase {
    const char* Name;
    int Cores, AtOnce;
    std::vector<TTaskWork> Tasks;
    std::vector<int> Shares;
  };
  std::vector<TTaskWork> explicitOption = Batch("EE");
  explicitOption[0].Explicit = 3;
  std::vector<TTaskWork> librariesChoose = Batch("EE");
  librariesChoose[0].Work = 10;
  librariesChoose[0].Explicit = 0;
  std::vector<TTaskWork> oneThread = Batch("EE");
  oneThread[0].Work = 10;
  oneThread[0].Explicit = 1;
  const TCase cases[] = {
      // Equal jobs with more queued than run at once: one thread each on three cores, two on
      // four or more; the queue keeps every core busy.
      {"equal jobs, three cores", 3, 3, Batch("EEEeeeeee"), {1, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"equal jobs, eight cores", 8, 8, Batch("EEEEEEEEeeeeeeee"),
       {2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
      // The whole batch at once: each ready to share the machine with one peer less.
      {"three equal jobs, three cores", 3, 3, Batch("EEE"), {2, 2, 2}},
      {"two equal jobs, four cores", 4, 2, Batch("EE"), {4, 4}},
      // The mixed batch: the two long H.264 jobs outlast everything else and may run out alone;
      // the short ones beside them take the least.
      {"one long beside short ones, 3 cores", 3, 3, Batch("AHDxahdx"), {1, 3, 1, 0, 0, 0, 0, 0}},
      {"one long beside short ones, 8 cores", 8, 8, Batch("AHDXAHDX"), {2, 8, 2, 2, 2, 8, 2, 2}},
      {"one long beside short ones, two at once", 3, 2, Batch("AHdxahdx"), {1, 2, 0, 0, 0, 0, 0, 0}},
      // The second long job opens beside the first, which opened on the whole machine.
      {"the second long one", 3, 3,
       {Ended(), Running(7.5, 0.1, 0), Ended(), Ended(), Running(0.4, 0.2, 1), Batch("H")[0], Batch("d")[0],
        Batch("x")[0]},
       {0, 0, 0, 0, 0, 3, 0, 0}},
      // The last one to start, beside tasks about to end: the machine they free.
      {"tail of the queue", 4, 3, {Running(1, 0.9, 2), Running(1, 0.95, 2), Batch("E")[0]}, {0, 0, 4}},
      // ... and beside tasks that have as much left as itself: half the machine each.
      {"tail beside peers", 4, 3, {Running(1, 0, 2), Running(1, 0, 2), Batch("E")[0]}, {0, 0, 2}},
      // A short task beside one that surely outlives it: the least.
      {"short beside a long one", 4, 2, {Running(10, 0, 0), Batch("A")[0]}, {0, 2}},
      {"one at a time", 6, 1, Batch("Heee"), {6, 0, 0, 0}},
      {"alone", 6, 4, Batch("E"), {6}},
      {"one core", 1, 3, Batch("AHDxahdx"), {1, 1, 1, 0, 0, 0, 0, 0}},
      // An explicit "threads" option is kept, and the model counts it.
      {"explicit option", 8, 2, explicitOption, {3, 8}},
      // Beside a long task on the whole machine a short one takes the least; beside a long one on
      // its one thread too: that one sets the batch's end whatever the short one takes.
      {"the libraries choose", 4, 2, librariesChoose, {4, 2}},
      {"explicit single thread", 4, 2, oneThread, {1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DivideCores(c.Cores, c.AtOnce, c.Tasks), c.Shares);
  }
}

// Decoding and scaling a picture that is cheap to make for a costly encoder need less than a core
// beside it on a few cores: one thread, so no decoding threads wait on one another for nothing.
// Where they need more (a cheap encoder, many cores, a large source to shrink) they keep the codec
// threads; a single thread stays one.
TEST(CoreDivision, DecodingRunsOneThreadBesideACostlyEncoder) {
  auto fromSource = [](std::vector<TStreamWork> AStreams, int AWidth, int AHeight) {
    for (TStreamWork& stream : AStreams) stream.SourcePixels = AWidth * AHeight;
    return AStreams;
  };
  const std::vector<TStreamWork> copied{{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_NONE, 1280, 720, 25},
                                        {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC}};
  struct TCase {
    const char* Name;
    std::vector<TStreamWork> Streams;
    int Threads, Cores, Expected;
  };
  const TCase cases[] = {
      {"H.264 from 360p, the whole of 3 cores", fromSource(H264Mp4, 640, 360), 0, 3, 1},
      {"H.264 from 360p, 2 of 8 cores", fromSource(H264Mp4, 640, 360), 2, 8, 1},
      {"H.264, the source's size unknown", H264Mp4, 0, 4, 1},
      {"H.264 from 360p, the whole of 8 cores", fromSource(H264Mp4, 640, 360), 0, 8, 0},
      {"H.264 shrinking a 4K source", fromSource(H264Mp4, 3840, 2160), 0, 3, 0},
      {"DVD", fromSource(Dvd, 640, 360), 0, 3, 0},
      {"MPEG-4, 2 threads", fromSource(Xvid, 640, 360), 2, 8, 2},
      {"one thread", fromSource(Dvd, 640, 360), 1, 8, 1},
      {"stream copy", copied, 0, 4, 0},
      {"sound only", {{AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP3}}, 3, 8, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DecodingThreadCount(c.Streams, c.Threads, c.Cores), c.Expected);
  }
}
