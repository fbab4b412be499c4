#include "device/term/terminal_session.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "device/core/quoted.h"
#include "device/term/signals.h"

namespace dev::term {
namespace {

TerminalSession* g_current = nullptr;

// Esc answers at once; sequences from a terminal arrive in one burst.
constexpr int kEscapeDelayMs = 25;

constexpr char kSgrMouseOn[] = "\033[?1006h";
constexpr char kSgrMouseOff[] = "\033[?1006l";

// The largest screen Pelmora takes: beyond any display's (8K at 4-pixel
// cells), well within ncurses's size type, and a bound on what its three
// screens of cells take (about 170 MiB at the bound).
constexpr int kMaxColumns = 2048;
constexpr int kMaxRows = 1024;

// (term.h takes the names "lines" and "columns" for its capabilities.)
bool DrawableSize(int height, int width) { return height > 0 && height <= kMaxRows && width > 0 && width <= kMaxColumns; }

constexpr mmask_t kMouseEvents = BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED;

// A capability's text without its padding ("$<5>"), or nothing.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      while (*p && *p != '>') ++p;
      if (!*p) break;
      continue;
    }
    out += *p;
  }
  return out;
}

// What undoes the session on a terminal when the process ends by a signal
// or a crash: a CAN first, which cancels an escape sequence the end may
// have cut short, then normal colours, the cursor, the keypad, the mouse
// and the main screen.
std::string RestoreBytes(bool mouseOn) {
  std::string bytes = "\x18" + Capability("sgr0") + Capability("cnorm") + Capability("rmkx");
  if (mouseOn) bytes += "\033[?1000l\033[?1002l\033[?1003l\033[?1006l";
  return bytes + Capability("rmcup");
}

// Sends bytes to the terminal now, between ncurses's own writes: putp
// goes through standard output's buffer, not ncurses's.
void Send(const std::string& bytes) {
  putp(bytes.c_str());
  std::fflush(stdout);
}

// The modified arrows that terminal descriptions name as extended keys.
std::vector<ExtendedKey> FindExtendedKeys() {
  struct Named {
    const char* name;
    screen::KeyCode code;
    bool alt;
  };
  const Named names[] = {{"kDN3", screen::KeyCode::Down, true}, {"kUP3", screen::KeyCode::Up, true},
                         {"kDN", screen::KeyCode::Down, false}, {"kUP", screen::KeyCode::Up, false}};
  std::vector<ExtendedKey> keys;
  for (const Named& n : names) {
    std::string sequence = Capability(n.name);
    int code = sequence.empty() ? 0 : key_defined(sequence.c_str());
    if (code > 0) keys.push_back({code, screen::Key{n.code, 0, false, n.alt, false}});
  }
  return keys;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Prepare(std::string& why) {
  signals::InstallHandlers();
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    why = "standard input and output must be a terminal";
    return nullptr;
  }
  int error = 0;
  const char* type = std::getenv("TERM");
  const std::string named = "the terminal type " + core::Quoted(type ? type : "");
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    why = named + " is not known";
    return nullptr;
  }
  // A screen of windows needs a cursor that can be put anywhere (dumb,
  // hard-copy and line terminals have none).
  const bool addressable = !Capability("cup").empty();
  // The size the screen would get, as ncurses found it (LINES and COLUMNS
  // from the environment first).
  const int height = LINES;
  const int width = COLS;
  del_curterm(cur_term);
  if (!addressable) {
    why = named + " cannot move its cursor";
    return nullptr;
  }
  if (!DrawableSize(height, width)) {
    why = "the terminal's size, " + std::to_string(width) + " columns by " + std::to_string(height) +
          " rows, is more than Pelmora draws on (at most " + std::to_string(kMaxColumns) + " by " +
          std::to_string(kMaxRows) + ")";
    return nullptr;
  }
  std::unique_ptr<TerminalSession> session(new TerminalSession());
  g_current = session.get();
  return session;
}

TerminalSession::~TerminalSession() {
  if (screen_) {
    if (askedForSgrMouse_) Send(kSgrMouseOff);
    curs_set(1);
    endwin();
    signals::DisarmTerminalRestore();
    delscreen(screen_);
  }
  g_current = nullptr;
}

TerminalSession* TerminalSession::Current() { return g_current; }

Painter* TerminalSession::painter() { return Open() ? &*painter_ : nullptr; }

bool TerminalSession::Open() {
  if (painter_) return true;
  if (tried_) return false;
  tried_ = true;
  ::tcgetattr(STDIN_FILENO, &saved_);
  set_escdelay(kEscapeDelayMs);
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_) return false;
  set_term(screen_);
  // Until a screen has once been left and taken up again, ncurses flushes
  // its output at every cursor move: a frame would reach the terminal in
  // one write per row. Done before colours are set up, the round trip
  // writes nothing but the alternate screen's switch and a clear.
  endwin();
  doupdate();
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  curs_set(0);
  // COLORS is known only after start_color: ask the description.
  Palette palette = ChoosePalette(has_colors() ? tigetnum("colors") : 0, std::getenv("NO_COLOR"));
  if (palette != Palette::Monochrome) {
    start_color();
    use_default_colors();  // around a centred screen, the terminal's own colours
    InitColourPairs(palette);
  }
  mouseOn_ = mousemask(kMouseEvents, nullptr) != 0;
  mouseinterval(0);
  // A description that names the SGR mouse form (kmous "\E[<", as
  // tmux-256color does) but not how to ask for it (XM): ncurses asked only
  // for the mouse, so the form is asked for here.
  askedForSgrMouse_ = mouseOn_ && Capability("kmous") == "\033[<" && Capability("XM").empty();
  if (askedForSgrMouse_) Send(kSgrMouseOn);
  extendedKeys_ = FindExtendedKeys();
  signals::ArmTerminalRestore(RestoreBytes(mouseOn_), saved_);
  painter_.emplace(palette);
  return true;
}

bool TerminalSession::ComeBackIfContinued() {
  if (!signals::TakeContinued()) return false;
  if (!painter_) return true;
  // What Open asked of the terminal, asked again; the main screen stays as
  // the stop left it (ncurses's own way back, endwin and a refresh, would
  // leave it again first and move the shell's cursor).
  reset_prog_mode();  // the modes, and the keypad
  Send(Capability("smcup"));
  curs_set(1);  // ncurses sends only what changes: the cursor is hidden anew
  curs_set(0);
  if (mouseOn_) {
    mousemask(0, nullptr);
    mousemask(kMouseEvents, nullptr);
  }
  if (askedForSgrMouse_) Send(kSgrMouseOn);
  Resize();  // drawn whole, at the size the terminal may have taken meanwhile
  return true;
}

void TerminalSession::Resize() {
  if (!Open()) return;
  winsize size{};
  // A size beyond the bound keeps the screen at the size it has.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && DrawableSize(size.ws_row, size.ws_col))
    resize_term(size.ws_row, size.ws_col);
  painter_->RepaintAll();
}

}  // namespace dev::term
