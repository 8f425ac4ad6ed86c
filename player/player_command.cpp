// The command buffer: the program's stored text, then the real command line behind it.
#include <string.h>

#include "player/command_words.h"
#include "player/player_settings.h"
#include "util/text.h"

void AppendWholeWords(char* buffer, size_t bufferSize, const char* text, size_t maxChars) {
  if (!buffer || bufferSize == 0 || !text) return;
  size_t used = strnlen(buffer, bufferSize - 1);
  size_t room = bufferSize - 1 - used;
  if (maxChars < room) room = maxChars;
  size_t length = strnlen(text, room + 1);
  if (length > room) {
    // The front end may pass kilobytes of names; keep the words that fit whole.  A blank right
    // after the last byte that fits also ends a word.
    size_t cut = 0;
    bool quoted = false;
    for (size_t i = 0; i <= room; i++) {
      if (text[i] == '"') quoted = !quoted;
      else if (!quoted && IsBlankByte(text[i])) cut = i;
    }
    length = cut;
  }
  CopyBounded(buffer + used, bufferSize - used, text, length);
}

void AssembleCommandBuffer(char* buffer, const char* storedText, const char* realCommandLine) {
  size_t stored = 0;
  if (storedText) {
    // The resource is read with room for kStoredCommandChars; "~" pads a self-playing program's
    // entry to its full length.
    while (stored < kStoredCommandChars - 1 && storedText[stored] && storedText[stored] != '~')
      stored++;
    CopyBounded(buffer, kCommandBufferSize, storedText, stored);
  } else {
    buffer[0] = 0;
  }
  AppendWholeWords(buffer, kCommandBufferSize, realCommandLine, kCommandBufferSize);
}

bool CommandNeedsHelp(const char* buffer) {
  if (!buffer || strchr(buffer, '/')) return true;
  for (const char* p = buffer; *p; p++) {
    if (!IsBlankByte(*p)) return false;
  }
  return true;
}
