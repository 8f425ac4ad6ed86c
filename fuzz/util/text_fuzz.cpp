// Every switch and text routine on random bytes. The first bytes choose keys, sizes and numbers;
// the rest is the text, copied into a heap block of exactly its length plus the terminator, and
// outputs get exactly the sizes their contracts ask for, so the sanitizers see any byte read or
// written outside them. The text may only shrink and must stay terminated.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "include/qelutil.h"
#include "util/text.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    n--;
    return *p++;
  }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= (uint32_t)Byte() << (8 * i);
    return v;
  }
};

// The text in a block of exactly its size, so a read past the terminator is caught.
struct Text {
  explicit Text(const uint8_t* p, size_t n) : buf(n + 1) {
    memcpy(buf.data(), p, n);
    buf[n] = 0;
    len = strlen(buf.data());
  }
  char* get() { return buf.data(); }
  // The text ends inside its block, and is no longer than before the last call.
  void Check() {
    const char* end = (const char*)memchr(buf.data(), 0, buf.size());
    if (!end) abort();
    size_t now = (size_t)(end - buf.data());
    if (now > len) abort();
    len = now;
  }
  std::vector<char> buf;
  size_t len;
};

void CheckTerminated(const std::vector<char>& out) {
  if (!memchr(out.data(), 0, out.size())) abort();
}

void Switches(Text& t, Input& in) {
  static const char kKeys[] = "PLOFX;~($-/\"";
  for (int round = 0; round < 8; round++) {
    int key = kKeys[in.Byte() % (sizeof kKeys - 1)];
    size_t before = t.len;
    switch (in.Byte() % 5) {
      case 0:
        if (GetSwitch(t.get(), key) && strlen(t.get()) != before - 2) abort();
        break;
      case 1:
        GetSwitchNum(t.get(), key, -1);
        break;
      case 2: {
        std::vector<char> out(t.len + 1);  // what the exported form asks of its caller
        GetSwitchStr(t.get(), key, out.data(), "");
        CheckTerminated(out);
        break;
      }
      case 3: {
        size_t size = in.Byte() % 8;  // the bounded form, with little or no room
        std::vector<char> out(size ? size : 1, 'z');
        GetSwitchStrN(t.get(), key, size ? out.data() : nullptr, size, "default");
        if (size) CheckTerminated(out);
        break;
      }
      default: {
        int32_t n = 0, d = 0;
        GetSwitchFractional(t.get(), key, &n, &d, 1, 1);
        if (d == 0) abort();
        break;
      }
    }
    t.Check();
  }
}

void Words(Text& t, Input& in) {
  for (int round = 0; round < 6; round++) {
    switch (in.Byte() % 8) {
      case 0: Trim(t.get()); break;
      case 1: TrimAscii(t.get()); break;
      case 2: TrimL(t.get()); break;
      case 3: RemoveQuotes(t.get()); break;
      case 4:
      case 5: {
        std::vector<char> out(t.len + 1);
        if (in.Byte() & 1) GetAndRemoveFirst(out.data(), t.get());
        else GetAndRemoveFirstQuoted(out.data(), t.get());
        CheckTerminated(out);
        break;
      }
      default: {
        size_t size = in.Byte() % 6;
        std::vector<char> out(size ? size : 1, 'z');
        if (in.Byte() & 1) GetAndRemoveFirstN(size ? out.data() : nullptr, size, t.get());
        else GetAndRemoveFirstQuotedN(size ? out.data() : nullptr, size, t.get());
        if (size) CheckTerminated(out);
        break;
      }
    }
    t.Check();
  }
  char* hit = findchar(t.get(), (char)in.Byte());
  if (hit && (hit < t.get() || hit >= t.get() + t.len)) abort();
  char* dot = HasExtension(t.get());
  if (dot && (*dot != '.' || dot >= t.get() + t.len)) abort();
}

void Numbers(Text& t, Input& in) {
  int32_t n = 0, d = 0;
  char* end = atofr(t.get(), &n, &d);
  if (end < t.get() || end > t.get() + t.len || d == 0) abort();
  atoU32(t.get());

  int32_t a = (int32_t)in.Word(), b = (int32_t)in.Word();
  int32_t ra = a, rb = b;
  GCDNums(&ra, &rb);
  if (a && b && ((ra < 0) != (a < 0) || (rb < 0) != (b < 0))) abort();  // signs are kept
  MakeFrameRate((int32_t)in.Word());

  std::vector<char> u(kU32toaSize), c(kCommaNumSize), e(kElapsedTimeSize);
  char* zero = U32toa(u.data(), in.Word());
  if (*zero != 0) abort();
  CommaNum(c.data(), in.Word(), in.Word());
  CheckTerminated(c);
  GetElapsedTime(e.data(), in.Word());
  CheckTerminated(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size < 24 ? size : 24};  // the choices
  size_t skip = size < 24 ? size : 24;
  {
    Text t(data + skip, size - skip);
    RemoveMinusSwitches(t.get());
    t.Check();
    Switches(t, in);
    Words(t, in);
  }
  Text t(data + skip, size - skip);
  Numbers(t, in);
  return 0;
}
