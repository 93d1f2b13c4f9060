// Placeholder: replaced by the real unit.
#include "sys/video.h"
#include "sys/door_error.h"

namespace gabline {
void BigText(LocalScreen&, const std::string&, const std::string&, int, int, int) {}
// Bit 16 of the foreground moves to bit 128 of the attribute: fore 20 on back 1 gives 128 + 16 + 4
// = 148, which AttrToColor splits back into 20 and 1.
int ColorToAttr(int fore, int back) { return (fore & 16) * 8 + (back & 15) * 16 + (fore & 15); }
void AttrToColor(int a, int& fore, int& back) { fore = (a & 15) + ((a & 128) ? 16 : 0); back = (a / 16) & 7; }
void LocalBackspace(LocalScreen& s, int& row, int& col) { row = s.row(); col = s.col(); }
void ScreenCopy(const LocalScreen& s, ScreenBuffer& d, int, int) { s.CopyTo(d); }
void FlushKeyboard(LocalConsole& c) { while (!c.ReadKey().empty()) {} }
void DosVersion(int& major, int& minor) { major = 6; minor = 22; }
}  // namespace gabline
