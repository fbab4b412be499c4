#include "startup/no_screen_modes.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/core/quoted.h"
#include "device/core/utf16.h"
#include "device/term/no_screen.h"
#include "startup/options.h"
#include "startup/readout.h"

namespace startup {
namespace {

// The failure messages the program showed meanwhile, each on a line of
// standard error; true when there was one.
bool ToldFailures() {
  const std::vector<std::u16string> messages = dev::term::no_screen::TakeMessages();
  for (const std::u16string& m : messages) {
    std::string line = ReportText(m);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    Complain(line);
  }
  return !messages.empty();
}

// While one lives, a write to a pipe whose reader went away fails with
// EPIPE, as any other failure to write, instead of ending the process by
// SIGPIPE; the signal it raised meanwhile is taken away.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~PipeSignalHeld() {
    const timespec now{};
    const int saved = errno;
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    errno = saved;
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t saved_;
};

}  // namespace

void Complain(const std::string& line) {
  const PipeSignalHeld held;
  std::fprintf(stderr, "pelmora: %s\n", line.c_str());
}

int WriteOutputInPieces(const std::function<void(const PieceWriter& write)>& produce) {
  // Pieces gather into writes of this size rather than of a page.
  constexpr size_t kWriteBytes = 64 * 1024;
  bool written = true;
  int error = 0;
  {
    const PipeSignalHeld held;
    std::setvbuf(stdout, nullptr, _IOFBF, kWriteBytes);
    produce([&](std::string_view piece) {
      if (written && std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) {
        written = false;
        error = errno;
      }
      return written;
    });
    if (written && std::fflush(stdout) != 0) {
      written = false;
      error = errno;
    }
  }
  if (written) return 0;
  Complain(std::string("cannot write the output: ") + std::strerror(error));
  return 1;
}

int WriteOutput(const std::string& text) {
  return WriteOutputInPieces([&](const PieceWriter& write) { write(text); });
}

int PrintAdapterPanels(HINSTANCE program, const std::string& adapter, AnswerFor answerFor) {
  std::string text;
  size_t panels = 0;
  ReadAdapterPanels(
      program, adapter,
      [&](const AdapterPanel& p) {
        AppendPanelText(text, p);
        ++panels;
      },
      answerFor);
  if (ToldFailures()) return 1;
  if (panels == 0 && !adapter.empty()) {
    Complain("no adapter named " + dev::core::Quoted(adapter));
    return 1;
  }
  return WriteOutput(text);
}

int PrintStatisticsReport(HINSTANCE program) {
  const std::optional<std::u16string> report = ReadStatisticsReport(program);
  if (ToldFailures()) return 1;
  if (!report) {
    Complain("the statistics dialog did not open");
    return 1;
  }
  return WriteOutput(ReportText(*report));
}

}  // namespace startup
