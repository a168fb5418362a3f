// A stop that lands while a task is still opening its files is a stop like any other: the task is
// held at each point of its run before the first packet (its inputs opened again on the worker,
// each time the libraries ask whether to give up while they read them; its codecs; its output
// files; their headers), the batch is stopped there, and the task ends neither finished nor failed
// with no output file left.

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "ConvexaTestSupport.h"
#include "PollUntil.h"
#include "platform/Watchdog.h"

namespace {

using convexatest::PumpUntil;
using TRunPoint = TCustomFFmpeg::TRunPoint;
namespace fs = std::filesystem;

// Where one task's run stands: it counts the run points it passes (of kind Kind only, when
// given) and, at the one numbered HoldAt, stays there until its stop was asked.
struct THold {
  int HoldAt = 0;  // 1 = the first point; 0 = never held
  std::optional<TRunPoint> Kind;
  std::mutex Lock;
  int Passed = 0;
  std::optional<TRunPoint> HeldAt;

  bool Held() {
    std::lock_guard<std::mutex> guard(Lock);
    return HeldAt.has_value();
  }
};

// A task whose run points are watched by its hold.
class THeldTask : public TFFmpeg {
 public:
  THeldTask(int AMaxFiles, THold& AHold) : TFFmpeg(AMaxFiles), FHold(AHold) {}

 protected:
  void RunPointReached(TRunPoint APoint) override {
    {
      std::lock_guard<std::mutex> guard(FHold.Lock);
      if (FHold.Kind && APoint != *FHold.Kind) return;
      if (++FHold.Passed != FHold.HoldAt) return;
      FHold.HeldAt = APoint;
    }
    // The stop is a flag the worker finds: nothing signals it.
    EXPECT_TRUE(test_wait::PollUntil([this] { return Broken(); }));
  }

 private:
  THold& FHold;
};

const char* PointName(TRunPoint APoint) {
  switch (APoint) {
    case TRunPoint::rpStarted: return "started";
    case TRunPoint::rpInputRead: return "reading the inputs";
    case TRunPoint::rpInputsOpen: return "inputs open";
    case TRunPoint::rpCodecsOpen: return "codecs open";
    case TRunPoint::rpOutputsOpen: return "outputs open";
    case TRunPoint::rpHeadersWritten: return "headers written";
  }
  return "?";
}

class ConvexaOpeningStop : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::LoadLibraries();
    folder = fixtures::ScratchFolder("convexa-opening-stop");
  }
  void TearDown() override {
    convexa.reset();
    std::error_code error;
    fs::remove_all(folder, error);
  }
  // A component whose task t holds as holds[t] says.
  void MakeComponent() {
    convexa = std::make_unique<convexatest::TTestConvexa>(nullptr);
    convexa->Factory = [this](int AMaxFiles) -> std::unique_ptr<TFFmpeg> {
      return std::make_unique<THeldTask>(AMaxFiles, *holds.at(convexa->TasksCount()));
    };
    records.clear();
    convexa->OnTerminate = [this](TObject*, const TTerminateInfo& AInfo) {
      std::lock_guard<std::mutex> guard(lock);
      records[AInfo.TaskIndex] = AInfo;
    };
  }
  // Task t converts AInput into out<t>.avi.
  void AddTasks(const std::string& AInput, int ACount) {
    for (int t = 0; t < ACount; ++t) {
      ASSERT_EQ(convexa->AddTask(AInput), t) << convexa->LastErrMsg();
      ASSERT_TRUE(convexa->SetOutputFile(t, Out(t), "")) << convexa->LastErrMsg();
    }
  }
  std::string Out(int ATask) const { return (folder / ("out" + std::to_string(ATask) + ".avi")).string(); }
  bool Ended() {
    std::lock_guard<std::mutex> guard(lock);
    return records.count(-1) > 0;
  }
  std::map<int, TTerminateInfo> Records() {
    std::lock_guard<std::mutex> guard(lock);
    return records;
  }
  // Every task of the batch ended as stopped and left no file behind.
  void ExpectEveryTaskStopped(int ACount) {
    const auto all = Records();
    for (int t = 0; t < ACount; ++t) {
      SCOPED_TRACE(testing::Message() << "task " << t);
      ASSERT_EQ(all.count(t), 1u);
      EXPECT_FALSE(all.at(t).Finished);
      EXPECT_FALSE(all.at(t).Exception) << all.at(t).ExceptionMsg;
      EXPECT_FALSE(fs::exists(Out(t))) << "a stopped opening leaves no half-made output";
    }
  }

  fs::path folder;
  std::vector<std::unique_ptr<THold>> holds;  // outlive the component's tasks
  std::unique_ptr<convexatest::TTestConvexa> convexa;
  std::mutex lock;
  std::map<int, TTerminateInfo> records;
};

// One task, held and stopped at every point of its opening in turn: the first round holds it at
// its first point, the next at its second, until a round runs to its end without reaching the
// point it was to hold at. The program stream's streams are found only by reading it, so a stop
// while the libraries read it may leave a stream without its parameters.
TEST_F(ConvexaOpeningStop, AStopAtEveryPointOfATasksOpeningEndsItAsStopped) {
  TWatchdog watchdog("stops while opening", 600000);
  const std::string input = fixtures::Container("av.mpg");
  std::set<TRunPoint> stoppedAt;
  int point = 1;
  for (;; ++point) {
    SCOPED_TRACE(testing::Message() << "point " << point);
    convexa.reset();
    holds.clear();
    holds.push_back(std::make_unique<THold>());
    holds[0]->HoldAt = point;
    MakeComponent();
    AddTasks(input, 1);
    convexa->Start(1);
    ASSERT_TRUE(PumpUntil([&] { return holds[0]->Held() || Ended(); }, 60000));
    if (!holds[0]->Held()) {
      // Past the last point: the run went through to the end.
      const TTerminateInfo last = Records().at(0);
      EXPECT_TRUE(last.Finished) << last.ExceptionMsg;
      EXPECT_GT(fixtures::Probe(Out(0)).count("streams.stream.1.codec_type"), 0u) << "picture and sound";
      break;
    }
    const TRunPoint at = *holds[0]->HeldAt;
    SCOPED_TRACE(PointName(at));
    stoppedAt.insert(at);
    convexa->Stop(true);
    ASSERT_TRUE(Ended());
    ExpectEveryTaskStopped(1);
    EXPECT_EQ(Records().at(0).ExceptionMsg, "Conversion stopped before anything was written");
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(stoppedAt.size(), 6u) << "every kind of point was held";
  EXPECT_GT(point, 10) << "the libraries asked several times while reading the input";
}

// Sixteen tasks at eight threads, stopped while each running one stands at another point of its
// opening and the others wait for their turn: sixteen stops, no failure. (A task held while the
// libraries read its input may hold the codec lock, which the others need to get as far: those
// points are the case above.)
TEST_F(ConvexaOpeningStop, ABatchStoppedRightAfterItsStartReportsNoFailure) {
  TWatchdog watchdog("batch stopped while opening", 120000);
  const std::string input = fixtures::Container("av.mpg");
  constexpr int kTasks = 16, kThreads = 8;
  const TRunPoint holdAt[kThreads] = {TRunPoint::rpStarted,       TRunPoint::rpStarted,     TRunPoint::rpInputsOpen,
                                      TRunPoint::rpInputsOpen,    TRunPoint::rpCodecsOpen,  TRunPoint::rpOutputsOpen,
                                      TRunPoint::rpHeadersWritten, TRunPoint::rpHeadersWritten};
  for (int t = 0; t < kTasks; ++t) {
    holds.push_back(std::make_unique<THold>());
    if (t >= kThreads) continue;
    holds[t]->Kind = holdAt[t];
    holds[t]->HoldAt = 1;
  }
  MakeComponent();
  AddTasks(input, kTasks);
  convexa->Start(kThreads);
  ASSERT_TRUE(PumpUntil([&] {
    for (int t = 0; t < kThreads; ++t)
      if (!holds[t]->Held() && !Records().count(t)) return false;
    return true;
  }, 60000));
  for (int t = 0; t < kThreads; ++t) ASSERT_TRUE(holds[t]->Held()) << "task " << t << " ran past its point";
  convexa->Stop(true);
  ASSERT_TRUE(Ended());
  ExpectEveryTaskStopped(kTasks);
}

}  // namespace
