// The tool dialogs' two steps over a SwitchString: the fill takes switches out of a working copy
// with the utility library's switch routines (each switch read is removed from the copy; keys
// match case-insensitively), and the build appends them again one at a time as " /" + key +
// value.
#ifndef FRONTEND_SWITCH_FIELDS_H
#define FRONTEND_SWITCH_FIELDS_H

#include <stdint.h>

#include <string>

// Fill: every function takes from `copy` and leaves the rest.
bool TakeBareSwitch(std::string& copy, char key);                       // "/o"
int32_t TakeSwitchNumber(std::string& copy, char key, int32_t def);     // "/d400000"
std::string TakeSwitchText(std::string& copy, char key, const char* def);  // "/pabc", "/p\"a b\""
void TakeSwitchFraction(std::string& copy, char key, int32_t* num, int32_t* den, int32_t defNum,
                        int32_t defDen);                                // "/m3/1", "/m2.5"

// Build: " /" key value.
void AppendSwitch(std::string& out, char key, const std::string& value);
// A text field's switch: its text (at most 255 characters, else nothing and false) trimmed of
// ASCII blanks; an empty field writes nothing unless `always`.
bool AppendFieldSwitch(std::string& out, char key, const std::string& field, bool always = false);
// The same with a value that holds a blank in double quotes, so that the next fill (and the
// tool) reads it whole: a palette file "my pal.bmp" would otherwise be "/&my" and a stray word.
bool AppendQuotedFieldSwitch(std::string& out, char key, const std::string& field,
                             bool always = false);

#endif
