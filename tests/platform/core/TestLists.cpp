/*
 * Checks the pointer list, the owning object list and the locked thread list against their
 * expected contents after each kind of edit. Plain int addresses serve as list items and are
 * compared through a vector copy of the list. A probe object logs its own destruction and where it
 * stood in its list at that moment, so the tests can tell which calls free an owned object and
 * whether it was taken out first. Refused index calls are also checked to leave the list
 * unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Lists.h"

namespace {

// Records its own destruction, and what the list looked like at that moment.
class TListProbe : public TObject {
 public:
  TListProbe(std::string name, std::vector<std::string>& log, const TList* list = nullptr)
      : name_(std::move(name)), log_(log), list_(list) {}
  // Index -1 in the log means the list had already dropped the pointer before the object was
  // freed.
  ~TListProbe() override {
    std::string entry = "free " + name_;
    if (list_ != nullptr) entry += " (in list: " + std::to_string(list_->IndexOf(this)) + ")";
    log_.push_back(entry);
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  const TList* list_;
};

// Only their addresses are stored in lists; the values 1 to 4 let the sort comparator order them.
int a = 1, b = 2, c = 3, d = 4;

std::vector<void*> Items(const TList& list) {
  std::vector<void*> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

TEST(List, EditsKeepTheOrder) {
  TList list;
  list.Add(&a);
  list.Add(&c);
  list.Insert(1, &b);
  list.Insert(3, &d);
  EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b, &c, &d}));
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.Last(), &d);

  // Move(0,3) takes a from the front and puts it last: a,b,c,d becomes b,c,d,a.
  list.Move(0, 3);
  EXPECT_EQ(Items(list), (std::vector<void*>{&b, &c, &d, &a}));
  list.Exchange(0, 3);
  EXPECT_EQ(Items(list), (std::vector<void*>{&a, &c, &d, &b}));
  EXPECT_EQ(list.Remove(&d), 2);
  EXPECT_EQ(list.Remove(&d), -1);
  EXPECT_EQ(list.Extract(&c), &c);
  EXPECT_EQ(list.Extract(&c), nullptr);
  EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b}));

  // Growing the count pads with null pointers, which Pack later removes.
  list.SetCount(4);
  EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b, nullptr, nullptr}));
  list.SetItem(2, &c);
  list.Pack();
  EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b, &c}));

  // The comparator returns y minus x, so larger values sort first: values 3,2,1 give c,b,a.
  list.Sort([](void* x, void* y) { return *static_cast<int*>(y) - *static_cast<int*>(x); });
  EXPECT_EQ(Items(list), (std::vector<void*>{&c, &b, &a}));

  list.SetCapacity(100);
  EXPECT_GE(list.Capacity(), 100);
  // A capacity below the three items held is refused.
  EXPECT_THROW(list.SetCapacity(2), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(List, IndexErrorsNameTheIndex) {
  TList list;
  list.Add(&a);
  list.Add(&b);
  struct Case {
    const char* operation;
    int index;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"Items", 2, [&] { (void)list.Items(2); }},
      {"Items", -1, [&] { (void)list.Items(-1); }},
      {"SetItem", 5, [&] { list.SetItem(5, &c); }},
      {"Insert", 3, [&] { list.Insert(3, &c); }},
      {"Delete", 2, [&] { list.Delete(2); }},
      {"Exchange", 9, [&] { list.Exchange(0, 9); }},
      {"Move", -2, [&] { list.Move(-2, 0); }},
      {"Move", 2, [&] { list.Move(0, 2); }},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.operation);
    try {
      entry.call();
      FAIL() << "must raise";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(entry.index) + ")");
    }
    // Each refused call is checked before the next one runs on the same two-item list.
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b})) << "a refused call changes nothing";
  }
  TList empty;
  EXPECT_THROW((void)empty.First(), EListError);
  EXPECT_THROW((void)empty.Last(), EListError);
}

TEST(ObjectList, FreesWhatItOwns) {
  std::vector<std::string> log;
  {
    TObjectList list;
    list.Add(new TListProbe("deleted", log, &list));
    list.Add(new TListProbe("removed", log, &list));
    auto* extracted = new TListProbe("extracted", log, &list);
    list.Add(extracted);
    list.Add(new TListProbe("replaced", log, &list));
    list.Add(new TListProbe("left", log, &list));

    list.Delete(0);
    list.Remove(list[0]);
    EXPECT_EQ(list.Extract(extracted), extracted);
    // Setting the same pointer again frees nothing; only a different pointer frees the old item.
    list.SetItem(0, list[0]);  // the same object again: kept
    list.SetItem(0, new TListProbe("replacement", log, &list));
    EXPECT_EQ(log, (std::vector<std::string>{"free deleted (in list: -1)", "free removed (in list: -1)",
                                             "free replaced (in list: -1)"}));
    log.clear();
    // Extract handed ownership back, so the test frees the object itself and drops its log entry.
    delete extracted;
    log.clear();
  }
  // Objects still held are freed when the list goes, in list order.
  EXPECT_EQ(log, (std::vector<std::string>{"free left (in list: -1)", "free replacement (in list: -1)"}));

  log.clear();
  TListProbe kept("kept", log);
  {
    TObjectList borrowed(false);
    borrowed.Add(&kept);
    borrowed.Delete(0);
    borrowed.Add(&kept);
  }
  EXPECT_TRUE(log.empty()) << "a list that does not own its objects frees none";
}

TEST(ThreadList, LockedAccessAndNoDuplicates) {
  TThreadList list;
  list.Add(&a);
  // The second Add of the same pointer is ignored, so the count is 2.
  list.Add(&a);
  list.Add(&b);
  // LockList hands out the inner list; each lock is paired with UnlockList before the next call on
  // the thread list.
  TList* locked = list.LockList();
  EXPECT_EQ(locked->Count(), 2);
  list.UnlockList();
  list.Remove(&a);
  locked = list.LockList();
  EXPECT_EQ(Items(*locked), (std::vector<void*>{&b}));
  list.UnlockList();
}

}  // namespace
