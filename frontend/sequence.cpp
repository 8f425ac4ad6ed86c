#include "frontend/sequence.h"

#include <stdio.h>

#include "frontend/selection.h"

const char kSequenceCaption[] = "Treat as sequence?";

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digit strings of a fixed width, counted up and down with a carry.
bool Decrement(std::string& d) {
  for (size_t i = d.size(); i-- > 0;) {
    if (d[i] != '0') {
      d[i]--;
      return true;
    }
    d[i] = '9';
  }
  return false;   // was all zeros
}
bool Increment(std::string& d) {
  for (size_t i = d.size(); i-- > 0;) {
    if (d[i] != '9') {
      d[i]++;
      return true;
    }
    d[i] = '0';
  }
  return false;   // was all nines
}

// The pattern with its "?" filled from the right by the digits.
std::string Fill(const std::string& pattern, const std::string& digits) {
  std::string out = pattern;
  size_t k = digits.size();
  for (size_t i = out.size(); i-- > 0 && k > 0;)
    if (out[i] == '?') out[i] = digits[--k];
  return out;
}

// A digit string as a 32-bit number, false when it does not fit.
bool ToInt32(const std::string& digits, int32_t* v) {
  int64_t n = 0;
  for (char c : digits) {
    n = n * 10 + (c - '0');
    if (n > 0x7FFFFFFF) return false;
  }
  *v = (int32_t)n;
  return true;
}

std::string FormatPattern(const std::string& name, int32_t first, int32_t last) {
  char tail[32];
  snprintf(tail, sizeof tail, "*%i-%i", (int)first, (int)last);
  return name + tail;
}

}  // namespace

bool DetectSequence(const std::string& name, const FileExists& exists, SequenceFound* out) {
  size_t d = 0;
  for (char c : name) d += IsDigit(c);
  if (d == 0) return false;
  for (size_t k = d; k >= 1; k--) {
    std::string pattern = name, v;
    size_t left = k;
    for (char& c : pattern) {
      if (left && IsDigit(c)) {
        v += c;
        c = '?';
        left--;
      }
    }
    std::string first = v, last = v, probe = v;
    while (Decrement(probe) && exists(Fill(pattern, probe))) first = probe;
    probe = v;
    while (Increment(probe) && exists(Fill(pattern, probe))) last = probe;
    if (first == last) continue;
    // Narrow: keep "?" only where first and last may differ.  At the j-th "?" from the right,
    // first and last agree above it when their digit strings agree but for the last j digits.
    std::vector<size_t> marks;
    for (size_t i = pattern.size(); i-- > 0;)
      if (pattern[i] == '?') marks.push_back(i);
    for (size_t j = 1; j <= marks.size(); j++) {
      if (first.compare(0, k - j, last, 0, k - j) != 0) continue;
      for (size_t m = j; m < marks.size(); m++) pattern[marks[m]] = name[marks[m]];
      first = first.substr(k - j);
      last = last.substr(k - j);
      break;
    }
    int32_t f, l;
    if (!ToInt32(first, &f) || !ToInt32(last, &l)) return false;
    out->pattern = FormatPattern(pattern, f, l);
    out->first = f;
    out->last = l;
    return true;
  }
  return false;
}

bool DetectListSequence(const std::string& name, const FileExists& exists,
                        const std::vector<std::string>& others, SequenceFound* out,
                        std::vector<size_t>* members) {
  size_t start = 0;
  while (start < name.size() && !IsDigit(name[start])) start++;
  if (start == name.size()) return false;
  size_t end = start;
  while (end < name.size() && IsDigit(name[end])) end++;
  std::string prefix = name.substr(0, start), suffix = name.substr(end);
  std::string v = name.substr(start, end - start);
  size_t w = v.size();
  // The pattern generates exactly w digits, so the scan stays within w digits: a number that
  // would need more ends the series (an unpadded img9 -> img10 is not img?.bmp).
  auto candidate = [&](const std::string& digits) { return prefix + digits + suffix; };
  members->clear();
  auto mark = [&](const std::string& cand) {
    for (size_t i = 0; i < others.size(); i++)
      if (SameTextNoCase(others[i], cand)) members->push_back(i);
  };
  std::string first = v, last = v, probe = v;
  while (Decrement(probe) && exists(candidate(probe))) {
    first = probe;
    mark(candidate(probe));
  }
  probe = v;
  while (Increment(probe) && exists(candidate(probe))) {
    last = probe;
    mark(candidate(probe));
  }
  if (first == last) return false;
  int32_t f, l;
  if (!ToInt32(first, &f) || !ToInt32(last, &l)) return false;
  out->pattern = FormatPattern(prefix + std::string(w, '?') + suffix, f, l);
  out->first = f;
  out->last = l;
  return true;
}

std::string SequenceQuestion(const std::string& name, const SequenceFound& found) {
  char tail[128];
  snprintf(tail, sizeof tail, " (%i to %i).\nDo you want to treat the sequence as a single animation?",
           (int)found.first, (int)found.last);
  return "File, \"" + name + "\", appears to be part of a sequence of files" + tail;
}
