#include "startup/start_up.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "startup/help_folders.h"
#include "startup/no_screen_modes.h"
#include "startup/options.h"
#include "startup/standard_streams.h"
#include "device/core/instance_registry.h"
#include "device/term/terminal_session.h"
#include "device/winsys/help_file.h"
#include "device/winsys/winsys.h"
#include "platform/core.h"

namespace {

HINSTANCE Program() { return dev::winsys::ModuleHandle(ProgramResources); }

// A start that met a running Pelmora says what came of it: a terminal
// that shows nothing new would look as if nothing had happened.
void TellOfTheRunningOne() {
  using dev::core::instances::ForwardRequest;
  const ForwardRequest request = dev::core::instances::LastForwardRequest();
  if (request == ForwardRequest::kNotMade) return;
  const std::string runs = "Pelmora already runs for this user and network namespace";
  if (request == ForwardRequest::kAnswered) {
    startup::Complain(runs + ": it was brought forward");
    return;
  }
  char bound[16];
  std::snprintf(bound, sizeof bound, "%.1f s", dev::core::instances::kAnswerBound.count() / 1000.0);
  startup::Complain(runs + ", but it did not answer within " + bound + " (it may be stopped)");
}

int RunOnScreen() {
  // Only the character set is the user's, and only the terminal needs it:
  // Pelmora's texts, numbers and times are formatted by the device itself,
  // and a readout writes UTF-8 whatever the locale, so the other
  // categories, and a readout's, would only cost their files at a start.
  std::setlocale(LC_CTYPE, "");
  std::string why;
  auto session = dev::term::TerminalSession::Prepare(why);
  if (!session) {
    startup::Complain(why);
    return 2;
  }
  // Without a folder for the registry of running instances, nothing could
  // tell whether Pelmora runs already.
  const dev::core::instances::Folder registry = dev::core::instances::FindFolder();
  for (const std::string& notice : registry.notices) startup::Complain(notice);
  if (!registry.path) return 2;
  dev::winsys::FindHelpFoldersWhenAsked(startup::HelpFolders);
  int result = WinMain(Program(), nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
  session.reset();
  TellOfTheRunningOne();
  return result;
}

// No adapter at all ends --json as it ends --print (status 1), its empty
// list written all the same; --metrics' empty exposition is what a
// textfile collector reads as no series.
enum class NoAdapter { kFails, kIsSuccess };

int WriteRecords(startup::RecordsText records, NoAdapter noAdapter) {
  std::optional<size_t> adapters;
  const int written = startup::WriteOutputInPieces(
      [&](const startup::PieceWriter& write) { adapters = records ? records(write) : std::nullopt; });
  if (!adapters) {
    startup::Complain("the adapters' records cannot be read");
    return 1;
  }
  if (written != 0 || *adapters > 0 || noAdapter == NoAdapter::kIsSuccess) return written;
  startup::Complain("no network adapter to list");
  return 1;
}

int RunReadout(const startup::Options& options, const startup::NetworkReadouts& network) {
  using startup::Mode;
  switch (options.mode) {
    case Mode::kHelp: return startup::WriteOutput(startup::HelpText());
    case Mode::kVersion: return startup::WriteOutput(startup::VersionText());
    case Mode::kPrint: return startup::PrintAdapterPanels(Program(), options.adapter, network.answerFor);
    case Mode::kReport: return startup::PrintStatisticsReport(Program());
    case Mode::kJson: return WriteRecords(network.json, NoAdapter::kFails);
    case Mode::kMetrics: return WriteRecords(network.metrics, NoAdapter::kIsSuccess);
    case Mode::kScreen: break;
  }
  return 2;
}

}  // namespace

// Where a leak checker is linked (the sanitizer builds), it looks before a
// readout ends.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

[[noreturn]] void EndReadout(int status) {
  // What the readout built is the process's to drop at once: taken apart
  // piece by piece, thousands of adapters would hold its end up for
  // milliseconds after the last write.
  if (__lsan_do_leak_check) __lsan_do_leak_check();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

namespace startup {

int RunOnTerminal(int argc, char** argv, NetworkReadouts network) {
  const StandardStreams streams = OpenStandardStreams();
  const auto parsed = ParseOptions(std::span<const char* const>(argv + 1, argc > 1 ? argc - 1 : 0));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    // Both lines in one complaint, which a reader gone from standard
    // error does not end by SIGPIPE.
    Complain(error->message + "\nTry 'pelmora --help' for more information.");
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.mode != Mode::kScreen && streams.outputClosed) {
    Complain("cannot write the output: standard output is closed");
    return 1;
  }
  if (options.mode == Mode::kScreen) {
    if (network.followWithoutIpv6) network.followWithoutIpv6();
    return RunOnScreen();
  }
  // A readout looks at the system once and ends: nothing it sets up (a
  // watch, a notification socket) would be of use, and each would cost
  // its teardown at the end. --print IFACE looks at that adapter alone;
  // only --json and --metrics show IPv6.
  if (network.lookOnce)
    network.lookOnce(options.mode == Mode::kPrint ? options.adapter : std::string_view(),
                     options.mode == Mode::kJson || options.mode == Mode::kMetrics);
  EndReadout(RunReadout(options, network));
}

}  // namespace startup
