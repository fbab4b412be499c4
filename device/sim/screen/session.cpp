// The scripted session: steps queued by the test, played back one by one
// whenever the window system waits for input.
#include "device/sim/screen/session.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <variant>

#include "device/core/instance_registry.h"
#include "device/winsys/winsys.h"

namespace dev::sim {

namespace {
// Set by the constructor, so with two sessions alive the newer one gets the frames and input;
// destroying it leaves null and does not bring the older one back.
Session* g_current = nullptr;

// Kept apart from screen::Tap because its cell is unknown until WaitInput looks the text up; it is
// never returned as an event itself.
struct TapText {
  std::string text;
};
struct TakeSnapshot {
  std::string name;
};

// How often the program may still ask for input after the script ran out
// and was told to stop, before the run is given up as hung.
constexpr int kWaitsAfterStop = 100;

// The first place the text stands on the screen, or nothing. A row is
// well-formed UTF-8 with a character a cell, so a match starts at a cell:
// its column is the count of characters before it.
std::optional<screen::Tap> Find(const winsys::Canvas& screen, std::string_view text) {
  for (int row = 0; row < screen.rows(); ++row) {
    const std::string cells = screen.RowText(row);
    // Each row is searched alone, so text running over two rows is not found.
    const size_t at = cells.find(text);
    if (at == std::string::npos) continue;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: with "é: " before the
    // text, at is 4 and the column is 3.
    const auto column = std::count_if(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(at),
                                      [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; });
    return screen::Tap{static_cast<int>(column), row};
  }
  return std::nullopt;
}

}  // namespace

struct Session::Step {
  std::variant<screen::Key, screen::Tap, TapText, screen::Wheel, TakeSnapshot, std::function<void()>,
               screen::Redraw, screen::Stop>
      action;
};

Session::Session() {
  winsys::ResetForTest();
  // mkdtemp rewrites the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/pelmora-session-XXXXXX";
  if (const char* made = ::mkdtemp(pattern))
    directory_ = made;
  else
    ReportFailure("no private directory for the instance registry");
  core::instances::UseDirectory(directory_);
  g_current = this;
}

Session::~Session() {
  // Cleared before the reset, so that backend calls from here on no longer reach this object.
  if (g_current == this) g_current = nullptr;
  winsys::ResetForTest();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

Session* Session::Current() { return g_current; }

// Emplaces by exact type, so an argument that is not one of the variant's alternatives fails to
// compile instead of being converted to another.
template <typename Action>
Session& Session::Add(Action action) {
  steps_.emplace_back();
  steps_.back().action.emplace<Action>(std::move(action));
  return *this;
}

Session& Session::Press(screen::Key key) { return Add(key); }
Session& Session::Tap(int column, int row) { return Add(screen::Tap{column, row}); }
Session& Session::Tap(std::string_view text) { return Add(TapText{std::string(text)}); }
Session& Session::Wheel(int column, int row, int lines) { return Add(screen::Wheel{column, row, lines}); }
Session& Session::Snapshot(std::string name) { return Add(TakeSnapshot{std::move(name)}); }
Session& Session::Then(std::function<void()> step) { return Add(std::move(step)); }
Session& Session::Redraw() { return Add(screen::Redraw{}); }
Session& Session::Stop() { return Add(screen::Stop{}); }

bool Session::Finished() const { return next_ >= steps_.size(); }

const winsys::Canvas& Session::Screen() const { return screen_; }
std::string Session::ScreenText() const { return screen_.Snapshot(); }

std::string Session::Shot(std::string_view name) const {
  // The first match wins: a name used twice gives the earlier snapshot.
  for (const auto& [n, text] : shots_)
    if (n == name) return text;
  ReportFailure("no snapshot named \"" + std::string(name) + "\" was taken");
  return {};
}

const std::vector<MessageBoxNote>& Session::MessageBoxes() const { return boxes_; }
const std::string& Session::RegistryDirectory() const { return directory_; }

void Session::Present(const winsys::Canvas& frame) {
  // Snapshots, text taps and failure messages all read this copy of the frame.
  screen_ = frame;
  ++presents_;
}

int Session::PresentCount() const { return presents_; }

void Session::NoteMessageBox(MessageBoxNote note) { boxes_.push_back(std::move(note)); }

// Plays steps until one yields an event, so one call may use up several: Snapshot, Then, Press
// returns the key with next_ advanced by three.
screen::InputEvent Session::WaitInput() {
  while (next_ < steps_.size()) {
    // next_ moves before the step runs, so Finished is already true inside a last Then callback.
    Step& step = steps_[next_++];
    if (auto* shot = std::get_if<TakeSnapshot>(&step.action)) {
      shots_.emplace_back(shot->name, ScreenText());
    } else if (auto* then = std::get_if<std::function<void()>>(&step.action)) {
      (*then)();
    } else if (auto* tap = std::get_if<TapText>(&step.action)) {
      if (std::optional<screen::Tap> found = Find(screen_, tap->text)) return *found;
      // After the failure the loop goes on with the following step; the tap is dropped.
      ReportFailure("nothing on the screen reads \"" + tap->text + "\"; the screen:\n" + ScreenText());
    } else {
      // visit instantiates the lambda for each alternative, so the types handled above need the
      // fallback branch to compile, though they do not get here.
      return std::visit(
          [](const auto& a) -> screen::InputEvent {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, screen::Key> || std::is_same_v<A, screen::Tap> ||
                          std::is_same_v<A, screen::Wheel> || std::is_same_v<A, screen::Redraw> ||
                          std::is_same_v<A, screen::Stop>)
              return a;
            else
              return screen::Stop{};
          },
          step.action);
    }
  }
  // Only the first call past the script's end reports this failure. The next 100 calls quietly get
  // Stop again, and the 101st aborts.
  if (!ranOut_) {
    ranOut_ = true;
    ReportFailure("the script ran out while the program still waits for input; the screen:\n" + ScreenText());
  } else if (++waitsAfterStop_ > kWaitsAfterStop) {
    ReportFailure("the program does not end after being stopped");
    // Ends the whole test process, since a program that ignores Stop would never return to the
    // test.
    std::abort();
  }
  return screen::Stop{};
}

}  // namespace dev::sim
