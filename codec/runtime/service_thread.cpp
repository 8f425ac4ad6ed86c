// ServiceThread over the standard thread primitives, so that the thread sanitizer checks the code
// that ships. Records come from qelmalloc (allocation failures are then seen like any other).
#include "codec/runtime/service_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "include/qelutil.h"

struct ServiceThread {
  std::atomic<int32_t> state{ServiceCreated};
  uint32_t period = 0;  // ms between passes
  // The stop event (auto-reset) and the gate a created thread waits behind until it is resumed.
  std::mutex eventLock;
  std::condition_variable event;
  bool stopSignalled = false;
  bool started = false;
  std::thread thread;
  std::mutex lock;  // held by the thread for each pass, and by a holder
  std::atomic<ServiceNode*> nodes{nullptr};
  uint32_t pass = 1;
  uint32_t nodeCount = 0;  // the caller's thread only
};

namespace {

// How long a pass waits before asking again when every candidate's mutex is held elsewhere: the
// decoder holds a movie's lock for a whole frame's audio decode or a direct file read, and a pass
// that retried at once would spin on the processor the decoder needs.
const auto kBusyNodeWait = std::chrono::milliseconds(2);
enum { kCandidates = 16 };

std::recursive_mutex* NodeMutex(ServiceNode* n) { return (std::recursive_mutex*)n->mutex; }

// Waits up to ms for the stop event; true (and the event reset) when it was signalled.
bool WaitStop(ServiceThread* t, uint32_t ms) {
  std::unique_lock<std::mutex> l(t->eventLock);
  bool signalled = t->event.wait_for(l, std::chrono::milliseconds(ms),
                                     [t] { return t->stopSignalled; });
  if (signalled) t->stopSignalled = false;
  return signalled;
}

void SignalStop(ServiceThread* t) {
  std::lock_guard<std::mutex> l(t->eventLock);
  t->stopSignalled = true;
  t->event.notify_all();
}

void OpenGate(ServiceThread* t) {
  std::lock_guard<std::mutex> l(t->eventLock);
  t->started = true;
  t->event.notify_all();
}

bool Running(ServiceThread* t) { return t->state.load(std::memory_order_acquire) == ServiceRunning; }

void RunPass(ServiceThread* t) {
  uint32_t pass = ++t->pass;
  for (;;) {
    ServiceNode* order = nullptr;
    for (ServiceNode* n = t->nodes.load(std::memory_order_acquire); n;
         n = n->next.load(std::memory_order_acquire)) {
      if (!Running(t)) return;
      uint32_t p = n->priority(n, pass);
      n->lastPriority = p;
      if (p == 0) continue;
      // Descending; a later node goes before an earlier one of equal priority.
      ServiceNode** at = &order;
      while (*at && (*at)->lastPriority > p) at = &(*at)->sortedNext;
      n->sortedNext = *at;
      *at = n;
    }
    if (!order) return;
    ServiceNode* taken = nullptr;
    int i = 0;
    for (ServiceNode* n = order; n && i < kCandidates; n = n->sortedNext, i++) {
      if (NodeMutex(n)->try_lock()) {
        taken = n;
        break;
      }
    }
    if (taken) {
      taken->service(taken, pass);
      NodeMutex(taken)->unlock();
    } else {
      std::this_thread::sleep_for(kBusyNodeWait);
    }
  }
}

void ThreadMain(ServiceThread* t) {
  {
    std::unique_lock<std::mutex> l(t->eventLock);
    t->event.wait(l, [t] { return t->started; });
  }
  if (WaitStop(t, t->period)) return;
  for (;;) {
    t->lock.lock();
    int32_t s = t->state.load(std::memory_order_acquire);
    if (s == ServiceRunning && t->nodes.load(std::memory_order_acquire)) {
      RunPass(t);
    } else if (s == ServiceStopping) {
      t->lock.unlock();
      return;
    }
    t->lock.unlock();
    if (WaitStop(t, t->period)) return;
  }
}

void Hold(ServiceThread* t) {
  t->state.store(ServiceHolding, std::memory_order_release);
  t->lock.lock();
  t->state.store(ServiceHeld, std::memory_order_release);
}

void HoldTwo(ServiceThread* a, ServiceThread* b) {
  a->state.store(ServiceHolding, std::memory_order_release);
  b->state.store(ServiceHolding, std::memory_order_release);
  std::lock(a->lock, b->lock);
  a->state.store(ServiceHeld, std::memory_order_release);
  b->state.store(ServiceHeld, std::memory_order_release);
}

// Lets a held or created thread go on towards its end, then waits for it and frees the record.
void StopAndFree(ServiceThread* t) {
  SignalStop(t);
  int32_t old = t->state.exchange(ServiceStopping, std::memory_order_acq_rel);
  OpenGate(t);  // a thread held or stopped before it ever ran is still behind its gate
  if (old == ServiceHeld) t->lock.unlock();
  t->thread.join();
  t->~ServiceThread();
  qelfree(t);
}

bool InList(ServiceThread* t, ServiceNode* node) {
  for (ServiceNode* n = t->nodes.load(std::memory_order_acquire); n;
       n = n->next.load(std::memory_order_acquire))
    if (n == node) return true;
  return false;
}

// Only while the thread is held: no pass walks the list.
void Unlink(ServiceThread* t, ServiceNode* node) {
  std::atomic<ServiceNode*>* at = &t->nodes;
  while (ServiceNode* n = at->load(std::memory_order_acquire)) {
    if (n == node) {
      at->store(n->next.load(std::memory_order_acquire), std::memory_order_release);
      break;
    }
    at = &n->next;
  }
  node->next.store(nullptr, std::memory_order_release);
  t->nodeCount--;
}

void CloseNodeMutex(ServiceNode* n) {
  if (!n || !n->mutex) return;
  NodeMutex(n)->~recursive_mutex();
  qelfree(n->mutex);
  n->mutex = nullptr;
}

}  // namespace

ServiceThread* CreateServiceThread(uint32_t passesPerSecond) {
  void* block = qelmalloc(sizeof(ServiceThread));
  if (!block) return nullptr;
  ServiceThread* t = new (block) ServiceThread;
  t->period = 1000 / (passesPerSecond ? passesPerSecond : 1);
  try {
    t->thread = std::thread(ThreadMain, t);
  } catch (const std::system_error&) {
    t->~ServiceThread();
    qelfree(block);
    return nullptr;
  }
  return t;
}

void ResumeServiceThread(ServiceThread* t) {
  if (!t) return;
  int32_t old = t->state.exchange(ServiceRunning, std::memory_order_acq_rel);
  // A thread held before it ever ran is behind its gate too.
  OpenGate(t);
  if (old == ServiceHeld) t->lock.unlock();
}

bool AddServiceNode(ServicePriority priority, ServiceRoutine service, ServiceNode* node,
                    ServiceThread* t) {
  if (!t || !node) return false;
  void* m = qelmalloc(sizeof(std::recursive_mutex));
  if (!m) return false;
  node->mutex = new (m) std::recursive_mutex;
  node->priority = priority;
  node->service = service;
  node->sortedNext = nullptr;
  node->lastPriority = 0;
  // The node is complete before the one store that makes it visible to the thread.
  node->next.store(t->nodes.load(std::memory_order_acquire), std::memory_order_relaxed);
  t->nodes.store(node, std::memory_order_release);
  t->nodeCount++;
  return true;
}

int LeaveServiceThreads(ServiceThread* sound, ServiceThread* reading, ServiceNode* readingNode,
                        ServiceNode* soundNode, uint32_t flags) {
  bool r = reading && readingNode && InList(reading, readingNode);
  bool s = sound && soundNode && InList(sound, soundNode);
  if (r && s && reading != sound) {
    HoldTwo(reading, sound);
  } else if (r) {
    Hold(reading);
  } else if (s) {
    Hold(sound);
  }
  if (r) Unlink(reading, readingNode);
  if (s) Unlink(sound, soundNode);
  int result = 0;
  bool end = (flags & kLeaveEndEmpty) != 0;
  if (r) {
    if (end && reading->nodeCount == 0 && reading != sound) {
      StopAndFree(reading);
      result |= 1;
    } else if (reading != sound) {
      ResumeServiceThread(reading);
    }
  }
  if (s) {
    if (end && sound->nodeCount == 0) {
      StopAndFree(sound);
      result |= 2;
    } else {
      ResumeServiceThread(sound);
    }
  }
  CloseNodeMutex(readingNode);
  CloseNodeMutex(soundNode);
  return result;
}

void EndServiceThread(ServiceThread* t) {
  if (t && t->nodeCount == 0) StopAndFree(t);
}

int ServiceNodeTryLock(ServiceNode* node, ServiceThread*) {
  if (!node || !node->mutex) return 1;
  return NodeMutex(node)->try_lock() ? 1 : 0;
}

void ServiceNodeLock(ServiceNode* node, ServiceThread*) {
  if (node && node->mutex) NodeMutex(node)->lock();
}

void ServiceNodeUnlock(ServiceNode* node, ServiceThread*) {
  if (node && node->mutex) NodeMutex(node)->unlock();
}

void ServiceNodeLockBoth(ServiceNode* a, ServiceNode* b) {
  bool ha = a && a->mutex, hb = b && b->mutex;
  if (ha && hb) {
    std::lock(*NodeMutex(a), *NodeMutex(b));
  } else if (ha) {
    NodeMutex(a)->lock();
  } else if (hb) {
    NodeMutex(b)->lock();
  }
}

int32_t ServiceThreadState(const ServiceThread* t) { return t ? t->state.load() : -1; }
uint32_t ServiceThreadNodeCount(const ServiceThread* t) { return t ? t->nodeCount : 0; }
uint32_t ServiceThreadPeriod(const ServiceThread* t) { return t ? t->period : 0; }
