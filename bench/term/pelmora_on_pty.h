// Pelmora on a new 80 x 24 pseudo-terminal whose output a terminal
// emulator (libvterm) keeps as a screen, so that a benchmark waits for what
// is on the screen, not for bytes that happen to pass: ncurses writes only
// the cells that change.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct VTerm;

class PelmoraOnPty {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kRows = 24, kColumns = 80;

  // Made before the start: terminal, environment, a run-time directory (and
  // so an instance registry) of its own.
  explicit PelmoraOnPty(std::string binary);
  ~PelmoraOnPty();
  PelmoraOnPty(const PelmoraOnPty&) = delete;
  PelmoraOnPty& operator=(const PelmoraOnPty&) = delete;

  // Starts it in a session of its own whose controlling terminal is the new
  // one; false when it could not be.
  bool Start();

  // Reads what it writes until the screen satisfies done, asked once all
  // that has come is on the screen; false when that takes more than 10 s.
  bool WaitFor(const std::function<bool(const PelmoraOnPty&)>& done);

  void Type(const std::string& keys);

  // Row r of the screen as UTF-8, trailing blanks kept.
  std::string Row(int r) const;
  // Whether the screen holds the text somewhere.
  bool Shows(const std::string& text) const;

  // Its peak resident size so far in KiB (VmHWM), or -1.
  long PeakResidentKib() const;

  // The processor time its threads have used so far (the scheduler's
  // count, to the nanosecond), or nothing.
  std::optional<std::chrono::nanoseconds> ProcessorTime() const;

  // Waits until it has used no processor time for the quiet span, at most
  // 10 s; its processor time then.
  std::optional<std::chrono::nanoseconds> WaitUntilIdle(std::chrono::milliseconds quiet);

  // Ends it with SIGTERM, reading its terminal meanwhile so that a full
  // terminal never holds up its end; when it had gone.
  Clock::time_point End();

 private:
  std::string binary_;
  // Under /run, a memory file system in the labs (bench/lab) as a user's
  // run-time directory is, not a disk's: the instance registry's files
  // cost what they cost a user.
  char runtime_[32] = "/run/pelmora-bench-XXXXXX";
  std::vector<std::string> environment_;
  std::vector<char*> envp_;
  char terminal_[64] = {};
  int master_ = -1;
  pid_t child_ = 0;
  VTerm* vt_ = nullptr;
  // The rows as text, read from the screen when first asked for since it
  // last changed: a check looks at a row many times.
  mutable std::array<std::optional<std::string>, kRows> rows_;
};
