// The headless screen, driven by a script: a test reads like a person using
// the device. Steps are queued first and played back while the program
// waits for input:
//
//   dev::sim::Session session;
//   session.Press(keys::Tab).Press(keys::Enter).Snapshot("stats").Press(keys::Escape);
//   int code = session.RunProgram();     // WinMain on ProgramResources
//   ExpectGolden(session.Shot("stats"), "program", "stats");  // tests/sim/golden.h
//
// A Session resets the window system and keeps the instance registry in a
// private directory, so one test never sees another (or a real Pelmora).
// When the script runs out while the program still waits for input, the
// test fails with the screen as it stood, and the run is stopped so that it
// ends instead of hanging.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/winsys/canvas.h"
#include "device/winsys/screen_port.h"
#include "platform/core.h"

namespace dev::sim {

// Keys by the names a person would use for them.
namespace keys {
using screen::Key;
using screen::KeyCode;
inline constexpr Key Tab{KeyCode::Tab};
inline constexpr Key ShiftTab{KeyCode::BackTab, 0, true};
inline constexpr Key Enter{KeyCode::Enter};
inline constexpr Key Escape{KeyCode::Escape};
inline constexpr Key Space{KeyCode::Space, U' '};
inline constexpr Key Backspace{KeyCode::Backspace};
inline constexpr Key Up{KeyCode::Up};
inline constexpr Key Down{KeyCode::Down};
inline constexpr Key Left{KeyCode::Left};
inline constexpr Key Right{KeyCode::Right};
inline constexpr Key PageUp{KeyCode::PageUp};
inline constexpr Key PageDown{KeyCode::PageDown};
inline constexpr Key Home{KeyCode::Home};
inline constexpr Key End{KeyCode::End};
inline constexpr Key F1{KeyCode::F1};
inline constexpr Key F4{KeyCode::F4};
inline constexpr Key F10{KeyCode::F10};
inline constexpr Key AltDown{KeyCode::Down, 0, false, true};
inline constexpr Key AltF{KeyCode::Character, U'f', false, true};
// A printable character typed as itself.
constexpr Key Char(char32_t c) { return Key{KeyCode::Character, c}; }
}  // namespace keys

// What a message box was opened with.
struct MessageBoxNote {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  unsigned style = 0;
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // ---- The script ----------------------------------------------------------
  Session& Press(screen::Key key);
  Session& Tap(int column, int row);
  // Taps the first cell (top to bottom, left to right) where the screen
  // shows this text at the time the step is played; a test failure when it
  // shows it nowhere.
  Session& Tap(std::string_view text);
  Session& Wheel(int column, int row, int lines);
  // Keeps the screen as it stands under a name (see Shot).
  Session& Snapshot(std::string name);
  // Runs a check (or any test code) at this point of the script, while the
  // program waits for input.
  Session& Then(std::function<void()> step);
  Session& Redraw();
  // As a terminating signal: the program is asked to end.
  Session& Stop();

  // ---- Running -------------------------------------------------------------
  // WinMain(ModuleHandle(ProgramResources), nullptr, u"", SW_SHOW): its
  // result. Only binaries that link the program may call it.
  int RunProgram();
  // True once every step has been played.
  bool Finished() const;

  // ---- What the user saw ---------------------------------------------------
  // The frame last presented.
  const winsys::Canvas& Screen() const;
  // How many frames the window system has presented so far.
  int PresentCount() const;
  // The frame last presented, as text (Canvas::Snapshot).
  std::string ScreenText() const;
  // A snapshot taken by Snapshot(name); a test failure and an empty text
  // when there is none of that name.
  std::string Shot(std::string_view name) const;
  // Every message box opened so far, in order.
  const std::vector<MessageBoxNote>& MessageBoxes() const;
  // The private directory of the instance registry.
  const std::string& RegistryDirectory() const;

  // The Session now running, or null (for the screen backend).
  static Session* Current();

  // Backend side: see device/winsys/screen_port.h.
  void Present(const winsys::Canvas& frame);
  screen::InputEvent WaitInput();
  void NoteMessageBox(MessageBoxNote note);

 private:
  struct Step;
  template <typename Action>
  Session& Add(Action action);
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool ranOut_ = false;
  int waitsAfterStop_ = 0;
  winsys::Canvas screen_;
  int presents_ = 0;
  std::vector<std::pair<std::string, std::string>> shots_;
  std::vector<MessageBoxNote> boxes_;
  std::string directory_;
};

// How the headless screen tells the running test that a step went wrong, at
// the line of the call; the test binary provides it
// (tests/sim/session_failure.cpp), so that the device links no test
// framework. Builtins, not std::source_location, which clang 14 lacks.
void ReportFailure(std::string_view what, const char* file = __builtin_FILE(), int line = __builtin_LINE());

}  // namespace dev::sim
