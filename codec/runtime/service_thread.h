// Service threads: a background thread that, a fixed number of times a second, runs a pass over a
// list of nodes, serving the most urgent node whose mutex is free first. The decoder keeps two for
// the whole process (reading and sound); each node's mutex doubles as one movie's reading or sound
// lock, so the caller's thread can keep the thread away from that movie without stopping it.
//
// Lock order: a thread's pass lock, then a node's mutex. The thread only ever tries node mutexes,
// and the caller's thread never waits for a pass lock while it holds a node mutex.
#pragma once
#include <stdint.h>

#include <atomic>

struct ServiceNode;
struct ServiceThread;

// 0: nothing to do now; otherwise larger values (unsigned) are served first.
typedef uint32_t (*ServicePriority)(ServiceNode* node, uint32_t pass);
typedef void (*ServiceRoutine)(ServiceNode* node, uint32_t pass);

enum ServiceState : int32_t {
  ServiceCreated = 0,   // the thread waits to be resumed
  ServiceRunning = 1,
  ServiceHeld = 2,      // a holder owns the pass lock
  ServiceStopping = 3,
  ServiceHolding = 4,   // a holder waits for the current pass to end
};

// Embedded in its owner; all zero before it is added.
struct ServiceNode {
  std::atomic<ServiceNode*> next;  // linked while the thread may walk the list
  void* mutex;                     // the node's re-entrant mutex; made by AddServiceNode
  ServiceNode* sortedNext;         // the current pass's order (the thread's own)
  uint32_t lastPriority;           // what the priority routine answered in this pass
  ServicePriority priority;
  ServiceRoutine service;
  void* owner;                     // for the routines
  uint32_t lastServedPass;         // for the routines' own bookkeeping
};

// The thread in state 0, or null when it or its record cannot be made.
ServiceThread* CreateServiceThread(uint32_t passesPerSecond);
void ResumeServiceThread(ServiceThread* t);
// False (the node stays out) when its mutex cannot be made.
bool AddServiceNode(ServicePriority priority, ServiceRoutine service, ServiceNode* node,
                    ServiceThread* t);

enum { kLeaveEndEmpty = 1 };
// Takes the nodes out of their threads; with kLeaveEndEmpty a thread left without nodes is ended
// and freed. Returns 1 when the reading thread ended, 2 the sound thread, 3 both. When it returns,
// neither node is being served and neither will be again.
int LeaveServiceThreads(ServiceThread* sound, ServiceThread* reading, ServiceNode* readingNode,
                        ServiceNode* soundNode, uint32_t flags);

// Ends and frees a thread that has no nodes.
void EndServiceThread(ServiceThread* t);

// 1 when the node's mutex was taken without waiting, or when there is no node or no mutex.
int ServiceNodeTryLock(ServiceNode* node, ServiceThread* t);
// Waits for the node's mutex (nothing without one).
void ServiceNodeLock(ServiceNode* node, ServiceThread* t);
void ServiceNodeUnlock(ServiceNode* node, ServiceThread* t);
// Takes two node mutexes, waiting for whichever is free first and then for the other.
void ServiceNodeLockBoth(ServiceNode* a, ServiceNode* b);

// What a test may observe of a thread.
int32_t ServiceThreadState(const ServiceThread* t);
uint32_t ServiceThreadNodeCount(const ServiceThread* t);
uint32_t ServiceThreadPeriod(const ServiceThread* t);
