#include "startup/no_screen_modes.h"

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

}  // namespace

void Complain(const std::string& line) { std::fprintf(stderr, "pelmora: %s\n", line.c_str()); }

int WriteOutput(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return 0;
  Complain(std::string("cannot write the output: ") + std::strerror(errno));
  return 1;
}

int PrintAdapterPanels(HINSTANCE program, const std::string& adapter) {
  const std::vector<AdapterPanel> panels = ReadAdapterPanels(program, adapter);
  if (ToldFailures()) return 1;
  if (panels.empty() && !adapter.empty()) {
    Complain("no adapter named " + dev::core::Quoted(adapter));
    return 1;
  }
  return WriteOutput(PanelsText(panels));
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
