#include "sys/view_terminal.h"

#include <curses.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sys/descriptor_handle.h"
#include "sys/keyboard_signals.h"
#include "sys/stdin_keys_console.h"
#include "sys/terminal_console.h"
#include "terminal/cp437.h"

namespace gabline {
namespace {

// A resize of the terminal: noted by the handler, looked at by the view
// (the signal also ends the view's wait, so it is seen at once).
volatile sig_atomic_t g_resized = 0;

void NoteResize(int) { g_resized = 1; }

constexpr short kAlertPair = 1;

attr_t AttributesOf(ViewStyle style, bool colors) {
  switch (style) {
    case ViewStyle::kTitle:
      return A_BOLD;
    case ViewStyle::kSelected:
      return A_REVERSE;
    case ViewStyle::kAlert:
      return colors ? (COLOR_PAIR(kAlertPair) | A_BOLD) : A_BOLD;
    default:
      return A_NORMAL;
  }
}

}  // namespace

std::unique_ptr<ViewTerminal> ViewTerminal::Open(Clock& clock) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  const char* term = getenv("TERM");
  if (!term || !*term) return nullptr;
  UseUtf8Ctype();
  // Our own resize handler, installed before curses so it keeps out of the
  // way; without SA_RESTART, so a wait ends on it.
  struct sigaction resize {};
  resize.sa_handler = NoteResize;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
  SCREEN* s = newterm(term, stdout, stdin);
  if (!s) return nullptr;
  set_term(s);
  return std::unique_ptr<ViewTerminal>(new ViewTerminal(clock, s));
}

ViewTerminal::ViewTerminal(Clock& clock, ::screen* term) : clock_(clock), term_(term) {
  raw();  // every key is the view's
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are read and decoded by the view itself
  curs_set(0);
  if (has_colors() && start_color() == OK) {
    colors_ = true;
    init_pair(kAlertPair, COLOR_RED, COLOR_BLACK);
  }
  CheckSize();
  clear();
}

ViewTerminal::~ViewTerminal() {
  Shutdown();
  if (term_) delscreen(term_);
}

void ViewTerminal::Shutdown() {
  if (!active_) return;
  active_ = false;
  curs_set(1);
  clear();
  refresh();
  endwin();
}

void ViewTerminal::CheckSize() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  if (ws.ws_row == LINES && ws.ws_col == COLS) return;
  resizeterm(ws.ws_row, ws.ws_col);
  shown_valid_ = false;
  resized_ = true;
}

int ViewTerminal::rows() {
  if (g_resized) {
    g_resized = 0;
    CheckSize();
  }
  return LINES;
}

int ViewTerminal::cols() {
  rows();
  return COLS;
}

bool ViewTerminal::TakeResized() {
  rows();
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

void ViewTerminal::Draw(const std::vector<ViewLine>& lines, int cursor_row, int cursor_col) {
  if (!active_) return;
  const int height = rows(), width = COLS;
  for (int r = 0; r < height; ++r) {
    const ViewLine blank;
    const ViewLine& line = size_t(r) < lines.size() ? lines[size_t(r)] : blank;
    // Only the rows that changed are redrawn; curses sends only the cells.
    if (shown_valid_ && size_t(r) < shown_.size() && shown_[size_t(r)].text == line.text &&
        shown_[size_t(r)].style == line.style) {
      continue;
    }
    std::wstring text;
    for (char c : line.text) {
      const unsigned char u = static_cast<unsigned char>(c);
      text.push_back(u < 32 || u == 127 ? L'?' : wchar_t(Cp437GlyphToUnicode(u)));
      if (int(text.size()) >= width) break;
    }
    // The selected row is reversed across the whole width.
    if (line.style == ViewStyle::kSelected) text.resize(size_t(width), L' ');
    attrset(AttributesOf(line.style, colors_));
    move(r, 0);
    clrtoeol();
    // The last cell of the last row would scroll some terminals.
    const int room = r == height - 1 ? width - 1 : width;
    addnwstr(text.c_str(), std::min<int>(int(text.size()), room));
    attrset(A_NORMAL);
  }
  shown_ = lines;
  shown_.resize(size_t(height));
  shown_valid_ = true;
  if (cursor_row > 0) {
    curs_set(1);
    move(std::min(cursor_row, height) - 1, std::min(cursor_col, width) - 1);
  } else {
    curs_set(0);
  }
  refresh();
}

void ViewTerminal::Pump() { PumpKeys(STDIN_FILENO, decoder_, input_ended_, clock_.MonotonicMs()); }

std::string ViewTerminal::ReadKey() {
  Pump();
  return decoder_.PopKey();
}

bool ViewTerminal::KeyWaiting() {
  Pump();
  return decoder_.HasKey();
}

void ViewTerminal::Service() { Pump(); }

WaitHandle ViewTerminal::Handle() const {
  if (input_ended_) return {};
  return DescriptorHandles::Of(STDIN_FILENO);
}

int ViewTerminal::NextDeadlineMs() const { return decoder_.NextDeadlineMs(clock_.MonotonicMs()); }

int ViewTerminal::RunAside(const std::string& dir, const std::vector<std::string>& args) {
  StepAside();
  // As system() does: the view ignores the keyboard signals while the
  // other run has the terminal.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  std::vector<char*> argv;
  std::string self = "/proc/self/exe";
  argv.push_back(self.data());
  std::vector<std::string> words = args;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int code = -1;
  const pid_t pid = fork();
  if (pid == 0) {
    DefaultSignalsForExec();
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  ComeBack();
  return code;
}

void ViewTerminal::StepAside() {
  if (!active_) return;
  def_prog_mode();
  endwin();
}

void ViewTerminal::ComeBack() {
  if (!active_) return;
  reset_prog_mode();
  clearok(curscr, TRUE);
  shown_valid_ = false;
  decoder_.Clear();
  CheckSize();
  refresh();
}

}  // namespace gabline
