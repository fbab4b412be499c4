// The terminal Pelmora runs on: checked at start, taken over when the
// program first draws or waits for input, put back as it was at the end.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/term/key_decoder.h"
#include "device/term/painter.h"

struct screen;

namespace dev::term {

class TerminalSession {
 public:
  // Checks that standard input and output are a terminal of a known type
  // that can move its cursor anywhere; nothing, with the reason, when not. The screen is left untouched until
  // it is first used, so that a second start which only brings the first
  // instance forward does not disturb the terminal it was typed in.
  static std::unique_ptr<TerminalSession> Prepare(std::string& why);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The session of this process, or nothing outside main.
  static TerminalSession* Current();

  // Takes the screen over on first use; nothing when the terminal could
  // not be set up.
  Painter* painter();

  const std::vector<ExtendedKey>& extendedKeys() const { return extendedKeys_; }

  // Reads the terminal's new size after SIGWINCH and draws again.
  void Resize();

  // After a stop, or a SIGCONT alone: takes the terminal up again (its
  // modes, the screen, keypad and mouse) and draws it whole. Whether the
  // process was continued.
  bool ComeBackIfContinued();

 private:
  TerminalSession() = default;
  bool Open();

  bool tried_ = false;
  bool mouseOn_ = false;
  bool askedForSgrMouse_ = false;
  ::screen* screen_ = nullptr;
  termios saved_{};
  std::optional<Painter> painter_;
  std::vector<ExtendedKey> extendedKeys_;
};

}  // namespace dev::term
