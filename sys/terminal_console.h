// The sysop's own terminal as the local console of `gabline LOCAL`: the
// local screen model is mirrored onto the terminal on standard I/O through
// ncursesw (CP437 glyphs as UTF-8, attributes as colours, the cursor), only
// what changed is sent, and the keyboard comes through the key decoder.
// The mapping and diffing pieces are free functions so they can be tested
// without a terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/clock.h"
#include "sys/local_console.h"
#include "terminal/key_decoder.h"
#include "terminal/local_screen.h"

struct screen;  // ncurses' SCREEN, kept out of this header

namespace gabline {

// How one attribute byte looks on a terminal, in curses colour numbers.
struct TerminalStyle {
  int fore = 7;       // 0-7, or 8-15 for the bright colours when the terminal has 16
  int back = 0;       // 0-7
  bool bold = false;  // the bright colours on a terminal with only 8
  bool blink = false;
  bool operator==(const TerminalStyle&) const = default;
};

// The curses colour number (red 1, blue 4) of a PC colour 0-7 (blue 1, red 4).
int CursesColorOfPc(int pc);
// The style of `attr` on a terminal with 16 colours or with 8.
TerminalStyle StyleOfAttr(uint8_t attr, bool sixteen_colors);
// The colour pair that stands for a style's colours; pair 0 is grey on black.
int PairNumberOf(const TerminalStyle& style, bool sixteen_colors);

// Cells that differ between what the terminal shows and the model: one run
// of neighbouring changed cells in one row each, 1-based.
struct CellRun {
  int row;
  int col;
  int length;
  bool operator==(const CellRun&) const = default;
};
std::vector<CellRun> ChangedRuns(const ScreenBuffer& shown, const ScreenBuffer& model);

// The session window's rows (1-23) of `model` as UTF-8 text lines, blank
// rows at the top and bottom and blanks at the ends of rows left out: what
// stays on the sysop's terminal once the door has left it.
std::string ScreenAsText(const ScreenBuffer& model);

// A UTF-8 character type for curses (the environment's when it is one,
// else C.UTF-8). Only the character type: number formats and the like stay
// "C" for the rest of the program.
void UseUtf8Ctype();

class TerminalConsole : public LocalConsole {
 public:
  // Starts curses on standard input and output with a UTF-8 character type.
  // Returns nullptr when either is no terminal or TERM is unknown to the
  // terminal database.
  static std::unique_ptr<TerminalConsole> Open(Clock& clock);
  ~TerminalConsole() override;

  void Present(const LocalScreen& screen, bool show) override;
  std::string ReadKey() override;
  bool KeyWaiting() override;
  std::vector<WaitHandle> WaitHandles() const override;
  void Service() override;
  int NextDeadlineMs() const override;
  // Puts the terminal in its normal mode, runs $SHELL (else /bin/sh)
  // interactively, then takes the terminal back and redraws all of it.
  bool RunShell() override;
  // Gives the terminal back and prints the last picture's text on it:
  // curses leaves its screen (or clears it), and the farewell would be gone.
  void Shutdown() override;
  bool InputEnded() const override { return input_ended_ && !decoder_.HasKey(); }

 private:
  TerminalConsole(Clock& clock, ::screen* term);
  void Pump();
  void Draw(const LocalScreen& screen);
  void DrawCell(int row, int col, Cell cell);

  Clock& clock_;
  ::screen* term_;
  bool active_ = true;
  bool sixteen_colors_ = false;
  bool colors_ = false;
  KeyDecoder decoder_;
  bool input_ended_ = false;
  // What the terminal shows, to send only the difference.
  ScreenBuffer shown_{};
  bool shown_valid_ = false;
  uint64_t shown_generation_ = 0;
  int shown_row_ = 0;
  int shown_col_ = 0;
  int shown_cursor_ = -1;  // curs_set value last sent
  uint64_t bells_ = 0;
  std::vector<bool> pair_ready_;
};

}  // namespace gabline
