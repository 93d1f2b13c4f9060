#include "sys/terminal_console.h"

#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "sys/descriptor_handle.h"
#include "sys/hangup_signals.h"
#include "sys/keyboard_signals.h"
#include "sys/stdin_keys_console.h"
#include "terminal/cp437.h"

namespace gabline {
namespace {

constexpr int kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Waits for the sysop's shell to end. A hang-up signal for the door
// (SIGHUP, SIGTERM) is passed on to the shell, as a terminal's hang-up
// would be, and a shell that has not ended a second later is killed: the
// door never outwaits its own end.
void WaitForShell(pid_t pid) {
  constexpr int kSliceMs = 50;
  constexpr int kGraceMs = 1000;
  int grace_left_ms = -1;  // -1 until the hang-up is passed on
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    if (grace_left_ms < 0 && HangupSignalNoted()) {
      kill(pid, SIGHUP);
      grace_left_ms = kGraceMs;
    }
    if (grace_left_ms == 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    if (grace_left_ms < 0) {
      WaitUnlessHangup(-1, 0, kSliceMs);  // a slice, or until a hang-up signal
    } else {
      usleep(kSliceMs * 1000);
      grace_left_ms -= kSliceMs;
    }
  }
}

bool Utf8Ctype() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

void UseUtf8Ctype() {
  if (setlocale(LC_CTYPE, "") && Utf8Ctype()) return;
  if (setlocale(LC_CTYPE, "C.UTF-8") && Utf8Ctype()) return;
  setlocale(LC_CTYPE, "C.utf8");
}

int CursesColorOfPc(int pc) { return kPcToCurses[pc & 7]; }

TerminalStyle StyleOfAttr(uint8_t attr, bool sixteen_colors) {
  TerminalStyle s;
  const bool bright = attr & 0x08;
  s.fore = CursesColorOfPc(attr & 7) + ((bright && sixteen_colors) ? 8 : 0);
  s.bold = bright && !sixteen_colors;
  s.back = CursesColorOfPc((attr >> 4) & 7);
  s.blink = attr & 0x80;
  return s;
}

int PairNumberOf(const TerminalStyle& style, bool sixteen_colors) {
  // Numbered so that grey (curses 7) on black is pair 0, the pair curses
  // starts with and never lets us change.
  const int index = style.back * (sixteen_colors ? 16 : 8) + style.fore;
  return index ^ 7;
}

std::vector<CellRun> ChangedRuns(const ScreenBuffer& shown, const ScreenBuffer& model) {
  std::vector<CellRun> runs;
  for (int r = 0; r < kScreenRows; ++r) {
    int c = 0;
    while (c < kScreenCols) {
      const int i = r * kScreenCols + c;
      if (shown[i] == model[i]) {
        ++c;
        continue;
      }
      int start = c;
      while (c < kScreenCols && shown[r * kScreenCols + c] != model[r * kScreenCols + c]) ++c;
      runs.push_back({r + 1, start + 1, c - start});
    }
  }
  return runs;
}

std::string ScreenAsText(const ScreenBuffer& model) {
  constexpr int kWindowRows = 23;
  std::vector<std::string> rows;
  for (int r = 0; r < kWindowRows; ++r) {
    std::string row;
    size_t kept = 0;
    for (int c = 0; c < kScreenCols; ++c) {
      const uint8_t ch = uint8_t(model[size_t(r * kScreenCols + c)] & 0xFF);
      row += Cp437GlyphToUtf8(ch);
      if (ch != 0 && ch != ' ' && ch != 255) kept = row.size();
    }
    row.resize(kept);
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  size_t first = 0;
  while (first < rows.size() && rows[first].empty()) ++first;
  std::string text;
  for (size_t i = first; i < rows.size(); ++i) text += rows[i] + "\r\n";
  return text;
}

std::unique_ptr<TerminalConsole> TerminalConsole::Open(Clock& clock) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  const char* term = getenv("TERM");
  if (!term || !*term) return nullptr;
  UseUtf8Ctype();
  // newterm, unlike initscr, returns instead of ending the program when
  // the terminal type is unknown.
  SCREEN* s = newterm(term, stdout, stdin);
  if (!s) return nullptr;
  set_term(s);
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(clock, s));
}

TerminalConsole::TerminalConsole(Clock& clock, ::screen* term) : clock_(clock), term_(term) {
  raw();  // every key, Ctrl-C included, is the door's
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are read and decoded by the door itself
  leaveok(stdscr, FALSE);
  if (has_colors() && start_color() == OK) {
    colors_ = COLORS >= 8 && COLOR_PAIRS >= 64;
    sixteen_colors_ = COLORS >= 16 && COLOR_PAIRS >= 128;
    pair_ready_.assign(sixteen_colors_ ? 128 : 64, false);
  }
  clear();
}

TerminalConsole::~TerminalConsole() {
  Shutdown();
  if (term_) delscreen(term_);
}

void TerminalConsole::Shutdown() {
  if (!active_) return;
  active_ = false;
  // Leave the cursor visible below the screen for the shell prompt.
  curs_set(1);
  move(LINES - 1, 0);
  refresh();
  endwin();
  if (!shown_valid_) return;
  const std::string text = ScreenAsText(shown_);
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
}

void TerminalConsole::DrawCell(int row, int col, Cell cell) {
  if (row > LINES || col > COLS) return;
  TerminalStyle style = StyleOfAttr(cell.attr, sixteen_colors_);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  short pair = 0;
  if (colors_) {
    pair = short(PairNumberOf(style, sixteen_colors_));
    if (pair != 0 && !pair_ready_[pair]) {
      init_pair(pair, short(style.fore), short(style.back));
      pair_ready_[pair] = true;
    }
  } else if (style.back != COLOR_BLACK) {
    attrs |= A_REVERSE;  // no colours: a coloured background shows inverted
  }
  wchar_t text[2] = {wchar_t(Cp437GlyphToUnicode(cell.ch)), 0};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvadd_wch(row - 1, col - 1, &cc);
}

void TerminalConsole::Draw(const LocalScreen& screen) {
  ScreenBuffer model;
  screen.CopyTo(model);
  auto cell_at = [&](int i) { return Cell{uint8_t(model[i] & 0xFF), uint8_t(model[i] >> 8)}; };
  if (!shown_valid_) {
    for (int i = 0; i < kScreenCells; ++i)
      DrawCell(i / kScreenCols + 1, i % kScreenCols + 1, cell_at(i));
    shown_valid_ = true;
  } else {
    for (const CellRun& run : ChangedRuns(shown_, model)) {
      for (int c = run.col; c < run.col + run.length; ++c) {
        DrawCell(run.row, c, cell_at((run.row - 1) * kScreenCols + c - 1));
      }
    }
  }
  shown_ = model;
  const int cursor = screen.cursor_visible() ? 1 : 0;
  if (cursor != shown_cursor_) {
    curs_set(cursor);
    shown_cursor_ = cursor;
  }
  move(std::min(screen.row(), LINES) - 1, std::min(screen.col(), COLS) - 1);
  if (screen.bell_count() != bells_) {
    bells_ = screen.bell_count();
    beep();
  }
  refresh();
}

void TerminalConsole::Present(const LocalScreen& screen, bool show) {
  // With the local display off the terminal keeps its last picture; the
  // model goes on, and turning the display on shows it as it is now.
  if (!active_ || !show) return;
  if (shown_valid_ && screen.generation() == shown_generation_ && screen.bell_count() == bells_) {
    return;
  }
  shown_generation_ = screen.generation();
  Draw(screen);
}

void TerminalConsole::Pump() {
  PumpKeys(STDIN_FILENO, decoder_, input_ended_, clock_.MonotonicMs());
}

std::string TerminalConsole::ReadKey() {
  Pump();
  return decoder_.PopKey();
}

bool TerminalConsole::KeyWaiting() {
  Pump();
  return decoder_.HasKey();
}

std::vector<WaitHandle> TerminalConsole::WaitHandles() const {
  if (input_ended_) return {};
  return {DescriptorHandles::Of(STDIN_FILENO)};
}

void TerminalConsole::Service() { Pump(); }

int TerminalConsole::NextDeadlineMs() const {
  return decoder_.NextDeadlineMs(clock_.MonotonicMs());
}

bool TerminalConsole::RunShell() {
  if (!active_) return false;
  def_prog_mode();
  endwin();
  const char* shell = getenv("SHELL");
  if (!shell || !*shell) shell = "/bin/sh";

  // Like system(): the door ignores the keyboard signals while the shell
  // has the terminal, the shell gets them as usual.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = fork();
  if (pid == 0) {
    DefaultSignalsForExec();
    execl(shell, shell, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) WaitForShell(pid);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);

  reset_prog_mode();
  clearok(curscr, TRUE);  // the shell left the screen in any state
  shown_valid_ = false;
  shown_cursor_ = -1;
  decoder_.Clear();
  refresh();
  return pid > 0;
}

}  // namespace gabline
