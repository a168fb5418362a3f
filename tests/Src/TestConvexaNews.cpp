#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "Src/ConvexaNews.h"

namespace {

struct TNewsRecord {
  std::string Text;
};

// A box whose queued deliveries are counted, not run: the test delivers by hand.
struct NewsBoxFixture : ::testing::Test {
  TNewsBox<TNewsRecord> Box;
  THandlerFailures Failures;
  std::atomic<bool> Going{false};
  int Queued = 0;

  void Put(int AIndex, const std::string& AText) { Box.Put(AIndex, TNewsRecord{AText}, [this] { ++Queued; }); }
};

}  // namespace

// The newest record of a task replaces one not yet delivered, one delivery is queued until it
// starts, and the records go out lowest task index first.
TEST_F(NewsBoxFixture, CoalescesPerTaskAndQueuesOneDeliveryAtATime) {
  Put(2, "two, old");
  Put(0, "zero");
  Put(2, "two, new");
  EXPECT_EQ(Queued, 1);

  std::vector<std::string> seen;
  DeliverNews(Box, [] { return true; }, Going, Failures, [&](TNewsRecord& ARecord) { seen.push_back(ARecord.Text); });
  EXPECT_EQ(seen, (std::vector<std::string>{"zero", "two, new"}));

  Put(1, "one");  // the delivery has started: news after it queues the next one
  EXPECT_EQ(Queued, 2);
}

// A delivery takes as many records as were present when it started; news that comes meanwhile
// (from a worker, or from a handler) is left to the delivery it queues, so the GUI thread gets back
// to its loop between them.
TEST_F(NewsBoxFixture, DeliveryTakesOnlyAsManyRecordsAsWerePresentAtItsStart) {
  Put(0, "zero");
  Put(1, "one");
  std::vector<std::string> seen;
  DeliverNews(Box, [] { return true; }, Going, Failures, [&](TNewsRecord& ARecord) {
    seen.push_back(ARecord.Text);
    if (ARecord.Text == "zero") Put(5, "five");
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"zero", "one"}));
  EXPECT_EQ(Queued, 2);
  seen.clear();
  DeliverNews(Box, [] { return true; }, Going, Failures, [&](TNewsRecord& ARecord) { seen.push_back(ARecord.Text); });
  EXPECT_EQ(seen, (std::vector<std::string>{"five"}));
}

// A handler may free the component or start its destruction: the delivery asks before it touches
// the component again and stops there, delivering nothing more.
TEST_F(NewsBoxFixture, DeliveryStopsOnceTheComponentGoes) {
  struct TCase {
    const char* Name;
    bool FreeComponent;  // else: its destruction begins
  };
  for (const TCase& c : {TCase{"freed", true}, TCase{"being destroyed", false}}) {
    SCOPED_TRACE(c.Name);
    Going = false;
    Put(0, "zero");
    Put(1, "one");
    bool alive = true;
    std::vector<std::string> seen;
    DeliverNews(Box, [&] { return alive; }, Going, Failures, [&](TNewsRecord& ARecord) {
      seen.push_back(ARecord.Text);
      if (c.FreeComponent)
        alive = false;
      else
        Going = true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"zero"}));
    // What is left is not lost while the component lives: the next delivery takes it.
    if (!c.FreeComponent) {
      Going = false;
      seen.clear();
      DeliverNews(Box, [] { return true; }, Going, Failures, [&](TNewsRecord& ARecord) { seen.push_back(ARecord.Text); });
      EXPECT_EQ(seen, (std::vector<std::string>{"one"}));
    } else {
      DeliverNews(Box, [] { return true; }, Going, Failures, [](TNewsRecord&) {});
    }
  }
}

// A handler that raises on the GUI thread fails its task: the first failure is kept for the task's
// worker and raised there once; the other tasks' news goes on.
TEST_F(NewsBoxFixture, RaisingHandlerLeavesItsFirstFailureToItsTask) {
  Put(0, "zero");
  Put(1, "one");
  std::vector<std::string> seen;
  DeliverNews(Box, [] { return true; }, Going, Failures, [&](TNewsRecord& ARecord) {
    seen.push_back(ARecord.Text);
    if (ARecord.Text == "zero") throw std::runtime_error("first");
  });
  Put(0, "zero again");
  DeliverNews(Box, [] { return true; }, Going, Failures, [](TNewsRecord&) { throw std::runtime_error("second"); });
  EXPECT_EQ(seen, (std::vector<std::string>{"zero", "one"}));

  EXPECT_NO_THROW(Failures.Raise(1));
  try {
    Failures.Raise(0);
    ADD_FAILURE() << "the handler's failure was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  EXPECT_NO_THROW(Failures.Raise(0));  // raised once
}

// A handler that frees the component and then raises: the failure goes to the caller, for there
// is no task left to keep it for.
TEST_F(NewsBoxFixture, FailureAfterTheComponentWentReachesTheCaller) {
  Put(0, "zero");
  bool alive = true;
  EXPECT_THROW(DeliverNews(Box, [&] { return alive; }, Going, Failures,
                           [&](TNewsRecord&) {
                             alive = false;
                             throw std::runtime_error("gone");
                           }),
               std::runtime_error);
}

namespace {

// A queue whose queued deliveries are counted, not run.
struct NewsQueueFixture : ::testing::Test {
  TNewsQueue<TNewsRecord> Queue;
  int Queued = 0;

  // True when the record waits for a delivery the caller must start.
  bool Put(const std::string& AText, bool AQueueNow = true) {
    return Queue.Put(TNewsRecord{AText}, AQueueNow, [this] { ++Queued; });
  }
  std::vector<std::string> TakeAll() {
    std::vector<std::string> seen;
    for (size_t budget = Queue.StartDelivery(); budget > 0; --budget) {
      TNewsRecord record;
      if (!Queue.TakeFirst(record, [](const TNewsRecord&) { return true; })) break;
      seen.push_back(record.Text);
    }
    return seen;
  }
};

}  // namespace

// Nothing is coalesced: every record goes out, oldest first, and one delivery is queued until it
// starts. A record put where no call can be queued (the GUI thread itself) waits, and says so only
// when no queued delivery will carry it.
TEST_F(NewsQueueFixture, KeepsEveryRecordInOrderAndQueuesOneDeliveryAtATime) {
  EXPECT_FALSE(Put("task 2"));
  EXPECT_FALSE(Put("task 0"));
  EXPECT_FALSE(Put("task 0 again", false)) << "the queued delivery carries it";
  EXPECT_EQ(Queued, 1);
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"task 2", "task 0", "task 0 again"}));

  EXPECT_TRUE(Put("batch end", false)) << "nothing queued carries it";
  EXPECT_EQ(Queued, 1);
  EXPECT_FALSE(Put("next")) << "a delivery is queued for both now";
  EXPECT_EQ(Queued, 2);
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"batch end", "next"}));
}

// A record its delivery may not take yet stays first in line, and nothing overtakes it.
TEST_F(NewsQueueFixture, ARecordHeldBackStaysFirst) {
  Put("batch end");
  Put("later");
  (void)Queue.StartDelivery();
  TNewsRecord record;
  EXPECT_FALSE(Queue.TakeFirst(record, [](const TNewsRecord& ARecord) { return ARecord.Text != "batch end"; }));
  EXPECT_FALSE(Queue.Empty());
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"batch end", "later"}));
  EXPECT_TRUE(Queue.Empty());
}

// A delivery that must not be overtaken by a task's pending news takes that task's record alone.
TEST_F(NewsBoxFixture, TakesOneTasksRecordOutOfTurn) {
  Put(0, "zero");
  Put(3, "three");
  TNewsRecord record;
  EXPECT_FALSE(Box.TakeIndex(1, record));
  ASSERT_TRUE(Box.TakeIndex(3, record));
  EXPECT_EQ(record.Text, "three");
  std::vector<std::string> seen;
  DeliverNews(Box, [] { return true; }, Going, Failures, [&](TNewsRecord& ARecord) { seen.push_back(ARecord.Text); });
  EXPECT_EQ(seen, (std::vector<std::string>{"zero"}));
}
