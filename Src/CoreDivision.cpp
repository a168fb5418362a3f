// The division of a batch's cores among its tasks' codecs (see CoreDivision.h).

#include "Src/CoreDivision.h"

#include <algorithm>
#include <cstddef>

namespace {

// Milliseconds one core spends encoding a million pixels at each encoder's defaults; what is not
// listed costs as much as a simple intra-and-motion encoder of the MPEG-4 family.
double EncoderCostPerMegapixel(AVCodecID ACodec) {
  switch (ACodec) {
    case AV_CODEC_ID_H264:
      return 18;
    case AV_CODEC_ID_HEVC:
      return 60;
    case AV_CODEC_ID_VP8:
      return 10;
    case AV_CODEC_ID_VP9:
      return 40;
    case AV_CODEC_ID_AV1:
      return 100;
    case AV_CODEC_ID_THEORA:
    case AV_CODEC_ID_PRORES:
    case AV_CODEC_ID_DNXHD:
    case AV_CODEC_ID_FFV1:
      return 5;
    case AV_CODEC_ID_RAWVIDEO:
      return 0.3;
    default:
      return 2.5;
  }
}

// Decoding the source and scaling it, per million pixels written.
constexpr double DecodeCostPerMegapixel = 3;
// Decoding and encoding a second of sound; opening and closing a task.
constexpr double AudioSecondCost = 0.01, TaskCost = 0.1;
constexpr double UnknownSeconds = 60;

// The share of its own work a task's fewer threads may leave idle in the model before it takes more.
constexpr double IdleTolerance = 0.05;
// A task beside another in the batch's tail counts as its peer with this part of its work left.
constexpr double TailPeer = 0.25;
// The part of a core each thread of a task adds past its first.
constexpr double ThreadYield = 0.75;

// A task in the model: the work it has left, what it weighs when the cores are shared by threads
// and the most cores it can use.
struct TModelTask {
  size_t Index;
  double Left, Weight, Cap;
};

// The cores each task gets: shared in proportion to the tasks' weights, none given more than it
// can use, what one cannot use going to the others (ARates, parallel to ATasks).
void ShareModelCores(double ACores, const std::vector<TModelTask>& ATasks, std::vector<double>& ARates) {
  ARates.assign(ATasks.size(), -1);
  double free = ACores;
  for (;;) {
    double weight = 0;
    for (size_t j = 0; j < ATasks.size(); ++j)
      if (ARates[j] < 0) weight += ATasks[j].Weight;
    if (weight <= 0) return;
    bool capped = false;
    for (size_t j = 0; j < ATasks.size(); ++j) {
      if (ARates[j] >= 0 || free * ATasks[j].Weight / weight < ATasks[j].Cap) continue;
      ARates[j] = ATasks[j].Cap;
      free -= ATasks[j].Cap;
      capped = true;
    }
    if (capped) continue;
    for (size_t j = 0; j < ATasks.size(); ++j)
      if (ARates[j] < 0) ARates[j] = free * ATasks[j].Weight / weight;
    return;
  }
}

// The model's view of task AIndex given AThreads (0 = not chosen: it can use every core).
TModelTask ModelTask(int ACores, int AAtOnce, const TTaskWork& ATask, size_t AIndex, int AThreads) {
  const double cores = ACores;
  const double evenShare = std::max(1.0, cores / std::max(AAtOnce, 1));
  TModelTask task{AIndex, std::max(ATask.Work, 1e-6), evenShare, cores};
  int threads = AThreads;
  if (ATask.Explicit >= 0) threads = ATask.Explicit == 0 ? ACores : ATask.Explicit;
  if (ATask.State == TTaskWork::TState::Running) {
    task.Left *= 1 - std::clamp(ATask.Done, 0.0, 0.99);
    threads = ATask.Threads <= 0 ? ACores : ATask.Threads;
  }
  if (threads > 0) {
    // The frame threads of a codec wait for one another now and then, and the task's own thread
    // feeds them: past the first, a thread adds three quarters of a core. The whole machine (the
    // libraries' own choice, more threads than cores) keeps every core busy.
    task.Cap = threads >= ACores ? cores : 1 + ThreadYield * (threads - 1);
    task.Weight = std::min(threads, ACores);
  }
  return task;
}

}  // namespace

double ExpectedWork(const std::vector<TStreamWork>& AStreams, double ASeconds) {
  const double seconds = ASeconds > 0 ? ASeconds : UnknownSeconds;
  double perSecond = 0;
  for (const TStreamWork& stream : AStreams) {
    if (stream.Type == AVMEDIA_TYPE_AUDIO) {
      perSecond += AudioSecondCost;
    } else if (stream.Type == AVMEDIA_TYPE_VIDEO) {
      // A size not known yet counts as a small picture.
      const bool sized = stream.Width > 0 && stream.Height > 0;
      const double megapixels = sized ? stream.Width * static_cast<double>(stream.Height) / 1e6 : 256 / 1e6;
      const double rate = stream.Rate > 0 && stream.Rate < 1000 ? stream.Rate : 25;
      const double encode = stream.Encoder == AV_CODEC_ID_NONE ? 0 : EncoderCostPerMegapixel(stream.Encoder);
      // A copied stream is only read and written again.
      perSecond += stream.Encoder == AV_CODEC_ID_NONE ? 0.001 : megapixels * rate * (encode + DecodeCostPerMegapixel) / 1000;
    }
  }
  return TaskCost + seconds * perSecond;
}

int DecodingThreadCount(const std::vector<TStreamWork>& AStreams, int AThreads, int ACores) {
  if (AThreads == 1) return 1;
  const int cores = AThreads <= 0 || AThreads >= ACores ? std::max(ACores, 1) : AThreads;
  double feed = 0, all = 0;
  for (const TStreamWork& stream : AStreams) {
    if (stream.Type != AVMEDIA_TYPE_VIDEO || stream.Encoder == AV_CODEC_ID_NONE) continue;
    const bool sized = stream.Width > 0 && stream.Height > 0;
    const double pixels = sized ? stream.Width * static_cast<double>(stream.Height) : 0;
    const double source = stream.SourcePixels > 0 ? stream.SourcePixels : pixels;
    // Decoding goes by the source's pixels, scaling by the larger picture.
    const double made = DecodeCostPerMegapixel * std::max(source, pixels);
    feed += made;
    all += made + EncoderCostPerMegapixel(stream.Encoder) * pixels;
  }
  if (feed <= 0 || all <= 0) return AThreads;
  return cores * feed / all < 1 ? 1 : AThreads;
}

namespace {

// The tasks the model runs once nothing is left to start: their indexes and the work each had
// left then.
struct TTail {
  std::vector<std::pair<size_t, double>> Left;
};

// Runs the model (see DivideCores); answers the seconds until its last task ends. ATail, when
// given, receives the tasks running at the moment the last queued task started (now when none is
// queued).
double RunModel(int ACores, int AAtOnce, const std::vector<TTaskWork>& ATasks, const std::vector<int>& AThreads,
                TTail* ATail) {
  using S = TTaskWork::TState;
  const int cores = std::max(ACores, 1);
  const size_t atOnce = static_cast<size_t>(std::max(AAtOnce, 1));
  auto threadsOf = [&](size_t AIndex) { return AIndex < AThreads.size() ? AThreads[AIndex] : 0; };
  std::vector<TModelTask> active;
  std::vector<size_t> queued;
  for (size_t i = 0; i < ATasks.size(); ++i) {
    if (ATasks[i].State == S::Running || ATasks[i].State == S::Opening)
      active.push_back(ModelTask(cores, AAtOnce, ATasks[i], i, threadsOf(i)));
    else if (ATasks[i].State == S::Queued)
      queued.push_back(i);
  }
  size_t next = 0;
  double now = 0;
  bool tailSeen = false;
  std::vector<double> rates;
  for (;;) {
    while (active.size() < atOnce && next < queued.size()) {
      const size_t i = queued[next++];
      active.push_back(ModelTask(cores, AAtOnce, ATasks[i], i, threadsOf(i)));
    }
    if (ATail && !tailSeen && next == queued.size()) {
      tailSeen = true;
      for (const TModelTask& task : active) ATail->Left.emplace_back(task.Index, task.Left);
    }
    if (active.empty()) return now;
    ShareModelCores(cores, active, rates);
    double step = -1;
    for (size_t j = 0; j < active.size(); ++j) {
      const double end = active[j].Left / std::max(rates[j], 1e-9);
      if (step < 0 || end < step) step = end;
    }
    now += step;
    std::vector<TModelTask> left;
    for (size_t j = 0; j < active.size(); ++j) {
      active[j].Left -= rates[j] * step;
      // Tasks that end within a millionth of a second of the first end with it.
      if (active[j].Left > rates[j] * 1e-6) left.push_back(active[j]);
    }
    active = std::move(left);
  }
}

// The cores task AIndex counts on when it runs in the batch's tail (ATail, taken with the task
// free to use every core). Its peers there (the tasks with at least a quarter of its work left)
// end in an order the expected work cannot tell for sure, so it is sized for the machine less one
// of them: the whole machine beside none or one, half of it beside two, and so on. 0 (no claim)
// for a task that ends before the last one starts, or that runs beside one with more than four
// times its work left, which surely outlives it.
int TailCores(int ACores, size_t AIndex, const TTail& ATail) {
  const auto self = std::find_if(ATail.Left.begin(), ATail.Left.end(), [&](const auto& t) { return t.first == AIndex; });
  if (self == ATail.Left.end()) return 0;
  int peers = 0;
  for (const auto& task : ATail.Left) {
    if (task.first == AIndex) continue;
    if (task.second * TailPeer > self->second) return 0;
    if (task.second >= TailPeer * self->second) ++peers;
  }
  return peers <= 1 ? ACores : (ACores + peers - 1) / peers;
}

}  // namespace

double ModelledBatchEnd(int ACores, int AAtOnce, const std::vector<TTaskWork>& ATasks,
                        const std::vector<int>& AThreads) {
  return RunModel(ACores, AAtOnce, ATasks, AThreads, nullptr);
}

std::vector<int> DivideCores(int ACores, int AAtOnce, const std::vector<TTaskWork>& ATasks) {
  const int cores = std::max(ACores, 1);
  // Two threads each even at full load on four cores or more: the codecs' frame threads then cost
  // little, and a task that outlasts the others by chance runs on two.
  const int least = cores >= 4 ? 2 : 1;
  std::vector<int> shares(ATasks.size(), 0);
  std::vector<int> threads(ATasks.size(), 0);
  for (size_t i = 0; i < ATasks.size(); ++i) {
    const TTaskWork& task = ATasks[i];
    if (task.State != TTaskWork::TState::Opening) continue;
    if (task.Explicit >= 0) {
      shares[i] = threads[i] = task.Explicit == 0 ? cores : std::min(task.Explicit, cores);
      continue;
    }
    threads[i] = 0;
    TTail tail;
    (void)RunModel(cores, AAtOnce, ATasks, threads, &tail);
    threads[i] = cores;
    const double soonest = ModelledBatchEnd(cores, AAtOnce, ATasks, threads);
    const double allowed = IdleTolerance * std::max(task.Work, 0.0) / cores;
    // The batch's end only comes earlier with more threads: the fewest that keep it in time.
    int low = 1, high = cores;
    while (low < high) {
      threads[i] = (low + high) / 2;
      if (ModelledBatchEnd(cores, AAtOnce, ATasks, threads) - soonest <= allowed)
        high = threads[i];
      else
        low = threads[i] + 1;
    }
    shares[i] = threads[i] = std::max({low, least, TailCores(cores, i, tail)});
  }
  return shares;
}
