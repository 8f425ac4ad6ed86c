#include "media/lists/list_reader.h"

#include <string.h>

namespace {

const uint32_t kGraphicsLastDefault = 0x3FFFFFFF;

// Copies text into a fixed field; false (and nothing written) when it does not fit.
bool CopyBounded(char* out, uint32_t size, const char* text) {
  size_t n = strlen(text);
  if (size == 0 || n >= size) return false;
  memcpy(out, text, n + 1);
  return true;
}

void Fail(ListReader* r, const char* line, char* out, uint32_t size) {
  r->failed = 1;
  size_t n = strlen(line);
  if (n > sizeof r->failedLine - 1) n = sizeof r->failedLine - 1;
  memcpy(r->failedLine, line, n);
  r->failedLine[n] = 0;
  r->repeatLeft = 0;
  r->runsLeft = 0;
  if (size) out[0] = 0;
}

// Reads one line of the list file into line (kListLineMax + 2 bytes). False when it was longer
// than kListLineMax: the rest of it is then read and dropped, so the next line starts cleanly.
bool ReadLine(QelFileHandle* f, char* line) {
  const int32_t size = (int32_t)kListLineMax + 2;
  QelFileGetLine(f, line, size);
  if (strlen(line) <= kListLineMax) return true;
  char rest[256];
  do {
    QelFileGetLine(f, rest, sizeof rest);
  } while (strlen(rest) == sizeof rest - 1 && !QelFileAtEnd(f));
  return false;
}

// Unsigned decimal digits at p (wrapping, no sign); *end is where they stop.
uint32_t Digits(const char* p, const char** end) {
  uint32_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10u + (uint32_t)(*p++ - '0');
  *end = p;
  return v;
}

uint32_t CountMarks(const char* text) {
  uint32_t n = 0;
  for (; *text; text++) n += *text == '?';
  return n;
}

void Generate(ListReader* r, char* out, int32_t* first, int32_t* last) {
  size_t n = strlen(r->sequence);
  memcpy(out, r->sequence, n + 1);
  uint32_t v = r->counter;
  for (size_t i = n; i > 0; i--)
    if (out[i - 1] == '?') {
      out[i - 1] = (char)('0' + v % 10);
      v /= 10;
    }
  r->counter++;
  *first = 0;
  *last = 0;
}

}  // namespace

void ListReaderStart(ListReader* reader, QelFileHandle* file) {
  memset(reader, 0, sizeof *reader);
  reader->file = file;
}

bool IsListFileName(const char* name) {
  size_t n = name ? strlen(name) : 0;
  if (n < 4) return false;
  const char* e = name + n - 4;
  return e[0] == '.' && (e[1] | 0x20) == 'l' && (e[2] | 0x20) == 's' && (e[3] | 0x20) == 't';
}

int ListNextName(ListReader* r, ListRules rules, const char* ownName, char* out, uint32_t size,
                 int32_t* first, int32_t* last) {
  int32_t dummyFirst, dummyLast;
  if (!first) first = &dummyFirst;
  if (!last) last = &dummyLast;
  *first = 0;
  *last = 0;
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (r->failed) return 0;

  // A plain line with /L: the same entry again.
  if (r->repeatLeft >= 1) {
    r->repeatLeft--;
    if (!CopyBounded(out, size, r->repeated)) {
      Fail(r, r->repeated, out, size);
      return 0;
    }
    *first = r->repeatFirst;
    *last = r->repeatLast;
    return 1;
  }

  // A sequence line with /L runs its members again before the next line.
  if (r->counter >= r->end && r->runsLeft > 0) {
    r->runsLeft--;
    r->counter = r->runStart;
  }

  static_assert(kListLineMax + 2 <= 1100, "line buffer on the stack");
  char line[kListLineMax + 2];
  while (r->counter >= r->end) {
    if (r->file) {
      if (!ReadLine(r->file, line)) {
        Fail(r, line, out, size);
        return 0;
      }
    } else if (!CopyBounded(line, sizeof line, ownName ? ownName : "")) {
      Fail(r, ownName, out, size);
      return 0;
    }
    const bool sound = rules == kListSound;
    int32_t s = GetSwitchNum(line, 'S', sound ? 0 : 1);
    int32_t e = GetSwitchNum(line, 'E', sound ? 0 : (int32_t)kGraphicsLastDefault);
    int32_t l = GetSwitchNum(line, 'L', 0);
    r->repeatLeft = (int32_t)((uint32_t)l - 1u);
    Trim(line);
    if (line[0] == '#') {
      line[0] = 0;
      r->repeatLeft = 0;
    }

    char* mark = strchr(line, '?');
    if (mark) {
      // A sequence: /L repeats its whole run (the line itself is never delivered).
      uint32_t runs = r->repeatLeft > 0 ? (uint32_t)r->repeatLeft : 0;
      r->repeatLeft = 0;
      uint32_t firstMember = (uint32_t)s, lastMember = (uint32_t)e;
      bool lastGiven = sound || (uint32_t)e != kGraphicsLastDefault;
      char* star = strchr(mark, '*');
      if (star) {
        *star = 0;
        const char* p;
        uint32_t f = Digits(star + 1, &p);
        const char* dash = strchr(star + 1, '-');
        if (sound) {
          firstMember = lastMember = f;
        } else {
          firstMember += f - 1u;
          lastMember += f - 1u;
        }
        if (dash) {
          uint32_t lastNumber = Digits(dash + 1, &p);
          lastGiven = true;
          if (sound)
            lastMember = lastNumber;
          else if (lastNumber < lastMember)
            lastMember = lastNumber;
        }
      } else if (sound && e == 0) {
        lastMember = firstMember;
      }
      if (!CopyBounded(r->sequence, sizeof r->sequence, line)) {
        Fail(r, line, out, size);
        return 0;
      }
      uint32_t previousEnd = r->end;
      r->counter = firstMember;
      r->end = lastMember == 0 ? 0 : lastMember + 1u;
      if (!lastGiven) {
        // No last member given: stop where the digits run out, or the names would come round
        // again (shot00 after shot99) for about a thousand million members.
        uint64_t capacity = 1;
        for (uint32_t i = CountMarks(r->sequence); i > 0 && capacity <= 0xFFFFFFFFull; i--)
          capacity *= 10;
        uint64_t stop = capacity > r->counter ? capacity : (uint64_t)r->counter + 1;
        if (r->end > stop) r->end = (uint32_t)stop;
      }
      r->runStart = r->counter;
      r->runsLeft = runs;
      if (r->file || previousEnd == 0) break;
      return 0;  // a bare sequence that has run through: the end, then it starts again
    }

    // A plain line.
    if (!sound && s == 1 && e == (int32_t)kGraphicsLastDefault) s = e = 0;
    if (line[0]) {
      if (!CopyBounded(out, size, line)) {
        Fail(r, line, out, size);
        return 0;
      }
      *first = s;
      *last = e;
      if (r->repeatLeft > 0) {
        if (!CopyBounded(r->repeated, sizeof r->repeated, line)) {
          Fail(r, line, out, size);
          return 0;
        }
        r->repeatFirst = s;
        r->repeatLast = e;
      }
      return 0;
    }
    r->repeatLeft = 0;
    if (!r->file) return 0;  // an empty own name: the end
    if (QelFileAtEnd(r->file)) {
      QelFileSetPos(r->file, 0);
      return 0;
    }
  }

  if (size <= strlen(r->sequence)) {
    Fail(r, r->sequence, out, size);
    return 0;
  }
  Generate(r, out, first, last);
  return 1;
}
