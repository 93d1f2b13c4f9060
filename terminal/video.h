// Small helpers on the local screen model: block letters, colour and
// attribute conversion, the local backspace, the screen copy.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/local_screen.h"

namespace gabline {

// Draws `text` in 8 x 8 block letters with its top left at (row, col).
void BigText(LocalScreen& screen, const std::string& text, const std::string& fill, int row,
             int col, int attribute);
// attribute = (fore AND 16) * 8 + (back AND 15) * 16 + (fore AND 15).
int ColorToAttr(int fore, int back);
// fore (plus 16 when blinking) and back of an attribute.
void AttrToColor(int attribute, int& fore, int& back);
// Moves the local cursor one cell back (wrapping to the previous row),
// blanks that cell and returns its position.
void LocalBackspace(LocalScreen& screen, int& row, int& col);
// Copies the 2000 cells of the local screen.
void ScreenCopy(const LocalScreen& screen, ScreenBuffer& destination, int page, int noSnowCheck);
// The system version as the door's design reports it (Linux has no DOS:
// always at least 3.0 so the version test passes).
void DosVersion(int& major, int& minor);

}  // namespace gabline
