// The 32-bit Windows guard: an exception registration record of our own pushed on the thread's
// handler chain (FS:[0]). Our handler sees only what the callee did not handle itself (a codec's
// own handlers run first), lets the system unwind the frames above ours (so their cleanup runs)
// and jumps back into QelGuardedCall. A vectored handler would also see first-chance exceptions
// that libraries raise and handle on purpose, and turn them into false crashes.
//
// The images must not carry the NO_SEH characteristic: the loader would then refuse our handler.
#include <windows.h>

#include "media/guard/guard.h"

namespace {

// The registration record comes first: the system links and unlinks it by its address.
struct GuardFrame {
  GuardFrame* next;
  void* handler;
  void* jump[5];  // __builtin_setjmp's buffer
  uint32_t code;
};

GuardFrame* ReadChain() {
  GuardFrame* head;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void WriteChain(GuardFrame* head) { __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory"); }

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* establisher,
                                                      CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
    return ExceptionContinueSearch;
  GuardFrame* frame = static_cast<GuardFrame*>(establisher);
  frame->code = record->ExceptionCode;
  // Runs the unwind handlers of every frame above ours and leaves ours at the head of the chain.
  RtlUnwind(establisher, nullptr, record, nullptr);
  __builtin_longjmp(frame->jump, 1);
}

// After a stack overflow the stack's guard page is gone, and a second overflow would end the
// process: the runtime puts it back. Looked up by name, so a runtime without it still loads us.
void RestoreStackGuard() {
  typedef int(__cdecl * Reset)(void);
  static Reset reset = (Reset)(void*)GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_resetstkoflw");
  if (reset) reset();
}

}  // namespace

extern "C" __attribute__((noinline)) int QelGuardedCall(void (*fn)(void*), void* context,
                                                         uint32_t* code) {
  // volatile: the record must live in this frame's memory, and its fields must be read back from
  // there after the jump.
  volatile GuardFrame frame;
  frame.handler = (void*)&GuardHandler;
  frame.code = 0;
  frame.next = ReadChain();
  if (__builtin_setjmp((void**)frame.jump) == 0) {
    WriteChain((GuardFrame*)&frame);
    fn(context);
    WriteChain(frame.next);
    return 1;
  }
  WriteChain(frame.next);
  if (frame.code == EXCEPTION_STACK_OVERFLOW) RestoreStackGuard();
  if (code) *code = frame.code;
  return 0;
}

void QelRaiseTestFault(uint32_t code) { RaiseException(code, 0, 0, nullptr); }
