// Numbered file series: one selected frame of img0001.bmp .. img0240.bmp stands for the series
// as the SequencePattern "img0???.bmp*1-240" (a "?" per varying digit, then "*", the first and
// the last number), which the media readers take as one input.
#ifndef FRONTEND_SEQUENCE_H
#define FRONTEND_SEQUENCE_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

// Whether a file of that name can be opened for reading.
using FileExists = std::function<bool(const std::string& name)>;

struct SequenceFound {
  std::string pattern;     // the SequencePattern
  int32_t first = 0, last = 0;
};

// The chooser's form: every digit of the name may vary, then fewer from the right, until a
// neighbour exists; the run of "?" is narrowed to the digits in which first and last differ.
// Numbers are worked as digit strings, so names with any number of digits are safe; a series
// whose narrowed first or last number does not fit 32 bits is not offered.
bool DetectSequence(const std::string& name, const FileExists& exists, SequenceFound* out);

// The list editor's form: the first run of digits varies; candidates are printed with at least
// as many digits as the run has, and the scan stops before a number that needs more (the
// pattern generates exactly that many).  `others` are the other names of the selection;
// `members` receives the indices of those that are existing members of the series (compared as
// whole names, case-insensitively).
bool DetectListSequence(const std::string& name, const FileExists& exists,
                        const std::vector<std::string>& others, SequenceFound* out,
                        std::vector<size_t>* members);

// The question asked before a name is replaced by its pattern.
std::string SequenceQuestion(const std::string& name, const SequenceFound& found);
extern const char kSequenceCaption[];

#endif
