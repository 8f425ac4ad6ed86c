// The crash guard of the media layer: every call into the platform's video library, the still
// kit, the movie library and the decoders runs through it, so that a fault inside third-party code
// (a broken codec, a damaged file the library chokes on) costs one frame, not the process.
//
// On 32-bit Windows the guard is a structured-exception frame of our own on the thread's handler
// chain; the compiler has no __try. In the native build it is a plain call, so the sanitizers and
// the fuzzers see real faults; there the only "crash" it recovers from is the test fault below,
// which lets native tests drive the paths that follow a crash.
//
// Rules for a guarded callee: hold no lock and own no object with a destructor inside it (the
// recovery jumps over them); put the guard right at the call into the outside code.
#ifndef MEDIA_GUARD_GUARD_H
#define MEDIA_GUARD_GUARD_H

#include <stdint.h>

#include <type_traits>

// Runs fn(context). Returns 1 when it returned, 0 when it raised an exception; then *code (when
// not null) holds the exception code.
extern "C" int QelGuardedCall(void (*fn)(void*), void* context, uint32_t* code);

// Raises a fault that the guard recovers from in both builds: RaiseException on Windows, a
// QelTestFault throw natively (outside a guard it ends the process in both).
void QelRaiseTestFault(uint32_t code);

struct QelTestFault {
  uint32_t code;
};

// Exception codes tests and callers look at.
const uint32_t kQelFaultAccess = 0xC0000005u;
const uint32_t kQelFaultDivide = 0xC0000094u;
const uint32_t kQelFaultTest = 0xE0514531u;  // ours: customer bit set, "QE1"

// The C++ form: QelGuard([&] { ... }) runs the lambda under the guard.
template <class F>
int QelGuard(F&& f, uint32_t* code = nullptr) {
  using Fn = typename std::remove_reference<F>::type;
  return QelGuardedCall([](void* p) { (*static_cast<Fn*>(p))(); }, (void*)&f, code);
}

#endif
