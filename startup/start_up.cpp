#include "startup/start_up.h"

#include <clocale>
#include <cstdio>
#include <span>

#include "startup/help_folders.h"
#include "startup/no_screen_modes.h"
#include "startup/options.h"
#include "startup/standard_streams.h"
#include "device/term/terminal_session.h"
#include "device/winsys/help_file.h"
#include "device/winsys/winsys.h"
#include "platform/core.h"

namespace {

HINSTANCE Program() { return dev::winsys::ModuleHandle(ProgramResources); }

int RunOnScreen() {
  std::string why;
  auto session = dev::term::TerminalSession::Prepare(why);
  if (!session) {
    startup::Complain(why);
    return 2;
  }
  dev::winsys::FindHelpFoldersWhenAsked(startup::HelpFolders);
  int result = WinMain(Program(), nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
  session.reset();
  return result;
}

int WriteRecords(startup::RecordsJson recordsJson) {
  const std::optional<std::string> json = recordsJson ? recordsJson() : std::nullopt;
  if (!json) {
    startup::Complain("the adapters' records cannot be read");
    return 1;
  }
  return startup::WriteOutput(*json);
}

}  // namespace

namespace startup {

int RunOnTerminal(int argc, char** argv, RecordsJson recordsJson) {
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
    case Mode::kJson: return WriteRecords(recordsJson);
  }
  return 2;
}

}  // namespace startup
