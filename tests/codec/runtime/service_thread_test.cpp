// Service threads: the order nodes are served in, holding a thread while it serves a node, the
// threads' lifetimes through LeaveServiceThreads, and a node held elsewhere not making the pass
// spin. Waits are on conditions, with generous bounds, never on guessed sleeps.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "codec/runtime/service_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
bool WaitFor(F done, int ms = 5000) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct TestNode {
  ServiceNode node{};
  uint32_t priority = 1;        // answered once per pass
  std::atomic<int> served{0};
  std::atomic<bool> block{false};  // the service waits while this is set
  std::atomic<bool> inService{false};
  int id = 0;
  std::vector<int>* order = nullptr;
  std::mutex* orderLock = nullptr;
};

uint32_t Priority(ServiceNode* n, uint32_t pass) {
  TestNode* t = (TestNode*)n->owner;
  return n->lastServedPass == pass ? 0 : t->priority;
}

void Service(ServiceNode* n, uint32_t pass) {
  TestNode* t = (TestNode*)n->owner;
  n->lastServedPass = pass;
  t->inService = true;
  while (t->block.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (t->order) {
    std::lock_guard<std::mutex> l(*t->orderLock);
    t->order->push_back(t->id);
  }
  t->served++;
  t->inService = false;
}

bool Add(TestNode* t, ServiceThread* th) {
  t->node.owner = t;
  return AddServiceNode(Priority, Service, &t->node, th);
}

}  // namespace

TEST(ServiceThread, ServesByPriorityOldestFirstOnTiesAndNeverAZero) {
  ServiceThread* th = CreateServiceThread(20);
  ASSERT_TRUE(th);
  EXPECT_EQ(ServiceThreadState(th), ServiceCreated);
  EXPECT_EQ(ServiceThreadPeriod(th), 50u);
  std::vector<int> order;
  std::mutex lock;
  // Priorities 5, 9, 5, 0, 7: served 9, 7, then the two fives; the list is newest first and a
  // later node of the list goes before an earlier one of equal priority: the older five first.
  const uint32_t priorities[] = {5, 9, 5, 0, 7};
  TestNode nodes[5];
  for (int i = 0; i < 5; i++) {
    nodes[i].priority = priorities[i];
    nodes[i].id = i;
    nodes[i].order = &order;
    nodes[i].orderLock = &lock;
    ASSERT_TRUE(Add(&nodes[i], th));
  }
  ResumeServiceThread(th);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> l(lock);
    return order.size() >= 8;
  }));
  LeaveServiceThreads(th, nullptr, nullptr, &nodes[0].node, 0);
  {
    std::lock_guard<std::mutex> l(lock);
    std::vector<int> first(order.begin(), order.begin() + 8);
    EXPECT_EQ(first, (std::vector<int>{1, 4, 0, 2, 1, 4, 0, 2}));
  }
  EXPECT_EQ(nodes[3].served.load(), 0);
  int ended = 0;
  for (int i = 1; i < 5; i++) ended |= LeaveServiceThreads(th, nullptr, nullptr, &nodes[i].node, kLeaveEndEmpty);
  EXPECT_EQ(ended, 2);
}

TEST(ServiceThread, LeavingWaitsForTheServiceAndTheNodeIsNeverServedAgain) {
  ServiceThread* th = CreateServiceThread(20);
  ASSERT_TRUE(th);
  TestNode a, b;
  ASSERT_TRUE(Add(&a, th));
  ASSERT_TRUE(Add(&b, th));
  a.block = true;
  ResumeServiceThread(th);
  ASSERT_TRUE(WaitFor([&] { return a.inService.load(); }));
  std::atomic<bool> left{false};
  std::thread leaver([&] {
    EXPECT_EQ(LeaveServiceThreads(th, nullptr, nullptr, &a.node, kLeaveEndEmpty), 0);
    left = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(left.load()) << "the leave must wait for the running service";
  a.block = false;
  leaver.join();
  EXPECT_FALSE(a.inService.load());
  int servedA = a.served.load(), servedB = b.served.load();
  ASSERT_TRUE(WaitFor([&] { return b.served.load() >= servedB + 3; }));
  EXPECT_EQ(a.served.load(), servedA);
  EXPECT_EQ(LeaveServiceThreads(th, nullptr, nullptr, &b.node, kLeaveEndEmpty), 2);
}

TEST(ServiceThread, LeaveReportsWhichThreadsEnded) {
  // Sound thread with two movies, reading thread with one: the first close ends the reading
  // thread only, the second the sound thread.
  ServiceThread* sound = CreateServiceThread(20);
  ServiceThread* reading = CreateServiceThread(5);
  ASSERT_TRUE(sound && reading);
  TestNode s1, s2, r1;
  ASSERT_TRUE(Add(&s1, sound));
  ASSERT_TRUE(Add(&s2, sound));
  ASSERT_TRUE(Add(&r1, reading));
  ResumeServiceThread(sound);
  ResumeServiceThread(reading);
  ASSERT_TRUE(WaitFor([&] { return s1.served > 0 && s2.served > 0 && r1.served > 0; }));
  EXPECT_EQ(LeaveServiceThreads(sound, reading, &r1.node, &s1.node, kLeaveEndEmpty), 1);
  EXPECT_EQ(ServiceThreadState(sound), ServiceRunning);
  EXPECT_EQ(ServiceThreadNodeCount(sound), 1u);
  int before = s2.served.load();
  ASSERT_TRUE(WaitFor([&] { return s2.served > before; })) << "held once and resumed";
  EXPECT_EQ(LeaveServiceThreads(sound, nullptr, nullptr, &s2.node, kLeaveEndEmpty), 2);

  // Both left without nodes at once; and without the flag nothing ends.
  sound = CreateServiceThread(20);
  reading = CreateServiceThread(5);
  TestNode s3, r3;
  ASSERT_TRUE(Add(&s3, sound) && Add(&r3, reading));
  ResumeServiceThread(sound);
  ResumeServiceThread(reading);
  EXPECT_EQ(LeaveServiceThreads(sound, reading, &r3.node, &s3.node, 0), 0);
  EXPECT_EQ(ServiceThreadState(sound), ServiceRunning);
  ASSERT_TRUE(Add(&s3, sound) && Add(&r3, reading));
  EXPECT_EQ(LeaveServiceThreads(sound, reading, &r3.node, &s3.node, kLeaveEndEmpty), 3);

  // A node in no thread, and a thread never resumed: ended all the same.
  ServiceThread* idle = CreateServiceThread(5);
  TestNode n;
  ASSERT_TRUE(Add(&n, idle));
  EXPECT_EQ(LeaveServiceThreads(nullptr, idle, &n.node, nullptr, kLeaveEndEmpty), 1);
  TestNode loose;
  EXPECT_EQ(LeaveServiceThreads(nullptr, nullptr, &loose.node, nullptr, kLeaveEndEmpty), 0);
}

TEST(ServiceThread, ANodeHeldElsewhereCostsThePassNoProcessor) {
  ServiceThread* th = CreateServiceThread(20);
  TestNode a;
  ASSERT_TRUE(Add(&a, th));
  ResumeServiceThread(th);
  ASSERT_TRUE(WaitFor([&] { return a.served > 0; }));
  ServiceNodeLock(&a.node, th);
  EXPECT_EQ(ServiceNodeTryLock(&a.node, th), 1) << "re-entrant";
  ServiceNodeUnlock(&a.node, th);
  int served = a.served.load();
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  getrusage(RUSAGE_SELF, &after);
  auto us = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000ll + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
  };
  EXPECT_EQ(a.served.load(), served);
  EXPECT_LT(us(after) - us(before), 100000) << "the pass must wait, not spin";
  ServiceNodeUnlock(&a.node, th);
  ASSERT_TRUE(WaitFor([&] { return a.served > served; }));
  EXPECT_EQ(LeaveServiceThreads(th, nullptr, nullptr, &a.node, kLeaveEndEmpty), 2);
}

TEST(ServiceThread, ManyNodesComeAndGoWhileThreadsRun) {
  ServiceThread* sound = CreateServiceThread(20);
  ServiceThread* reading = CreateServiceThread(5);
  ResumeServiceThread(sound);
  ResumeServiceThread(reading);
  TestNode keepS, keepR;
  ASSERT_TRUE(Add(&keepS, sound) && Add(&keepR, reading));
  for (int i = 0; i < 200; i++) {
    TestNode* s = new TestNode;
    TestNode* r = new TestNode;
    ASSERT_TRUE(Add(s, sound) && Add(r, reading));
    if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(LeaveServiceThreads(sound, reading, &r->node, &s->node, kLeaveEndEmpty), 0);
    delete s;  // freed at once: the thread must be done with it
    delete r;
  }
  EXPECT_EQ(LeaveServiceThreads(sound, reading, &keepR.node, &keepS.node, kLeaveEndEmpty), 3);
}
