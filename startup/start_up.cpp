#include "startup/start_up.h"

#include <clocale>
#include <cstdio>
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

int WriteRecords(startup::RecordsText records) {
  const std::optional<std::string> text = records ? records() : std::nullopt;
  if (!text) {
    startup::Complain("the adapters' records cannot be read");
    return 1;
  }
  return startup::WriteOutput(*text);
}

}  // namespace

namespace startup {

int RunOnTerminal(int argc, char** argv, RecordWriters records) {
  const StandardStreams streams = OpenStandardStreams();
  // Only the character set is the user's: Pelmora's texts, numbers and
  // times are formatted by the device itself, so the other categories
  // would only cost their files at every start.
  std::setlocale(LC_CTYPE, "");
  const auto parsed = ParseOptions(std::span<const char* const>(argv + 1, argc > 1 ? argc - 1 : 0));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    Complain(error->message);
    std::fputs("Try 'pelmora --help' for more information.\n", stderr);
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.mode != Mode::kScreen && streams.outputClosed) {
    Complain("cannot write the output: standard output is closed");
    return 1;
  }
  switch (options.mode) {
    case Mode::kScreen: return RunOnScreen();
    case Mode::kHelp: return WriteOutput(HelpText());
    case Mode::kVersion: return WriteOutput(VersionText());
    case Mode::kPrint: return PrintAdapterPanels(Program(), options.adapter);
    case Mode::kReport: return PrintStatisticsReport(Program());
    case Mode::kJson: return WriteRecords(records.json);
    case Mode::kMetrics: return WriteRecords(records.metrics);
  }
  return 2;
}

}  // namespace startup
