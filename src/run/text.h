// The text helpers of mipshift's run: trimming and lower-casing in place.
#pragma once

#include "base/names.h"

// Removes blanks, tabs, line feeds and carriage returns from both ends of
// `text` in place; returns the new length.
int strtrim(char* text);

// Lower-cases the letters A to Z of `text` in place; other bytes stay.
void strlower(char* text);
