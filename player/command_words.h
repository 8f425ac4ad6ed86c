// Appending to the fixed command buffer without ever cutting a word in two.
#pragma once
#include <stddef.h>

// Appends at most `maxChars` bytes of `text` to the zero-terminated `buffer` of `bufferSize` bytes.
// When the whole text does not fit, only its leading words that fit are appended: the cut falls
// on a blank outside double quotes, so no half name or half switch value is left behind.
void AppendWholeWords(char* buffer, size_t bufferSize, const char* text, size_t maxChars);
