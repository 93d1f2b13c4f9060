// The colour markup writer behind every visible text: interprets the markup
// of a line, sends the result to the caller (ANSI or plain) and writes the
// same characters to the local screen, keeping the door's cursor model.
#pragma once

#include <cstdint>
#include <string>

#include "session/door.h"

namespace gabline {

// The ANSI sequences for a colour pair: foreSeq (with ESC) and backSeq.
void AnsiColor(const Door& door, int16_t fore, int16_t back, std::string& foreSeq,
               std::string& backSeq);

// Ends `count` lines on both ends, keeping CursorRow within 1-23.
void NewLines(Door& door, int16_t count);

// Prints `text` with markup, colours and placement (see the argument list of
// the door's design). `text` holds the case-converted text afterwards.
void ColorPrint(Door& door, std::string& text, int16_t fore, int16_t back, int16_t blink,
                int16_t beep, int16_t row, int16_t col, int16_t newLine, int16_t center,
                int16_t caseMode, int16_t markup);

// Convenience for a text that need not come back.
inline void ColorPrint(Door& door, const std::string& text, int16_t fore, int16_t back,
                       int16_t blink, int16_t beep, int16_t row, int16_t col, int16_t newLine,
                       int16_t center, int16_t caseMode, int16_t markup) {
  std::string copy = text;
  ColorPrint(door, copy, fore, back, blink, beep, row, col, newLine, center, caseMode, markup);
}

// Writes `text` to the local screen model only (console output, nothing to
// the caller), as the door's local-only messages do.
void LocalWrite(Door& door, const std::string& text);

}  // namespace gabline
