// What was read back, as UTF-8 text for standard output. Control
// characters become the stand-in the screen draws for them, so that a name
// from outside can no more drive the terminal a script prints to than it
// can drive Pelmora's screen.
#include <algorithm>

#include "device/core/utf16.h"
#include "startup/readout.h"
#include "device/winsys/canvas.h"

namespace startup {
namespace {

// Tabs and line feeds are kept where the text is a report: its field lays
// them out, and so does a terminal.
std::string AsShown(std::u16string_view text, bool keepLayout) {
  std::u16string shown(text);
  for (char16_t& c : shown)
    if (dev::winsys::IsControlCharacter(c) && !(keepLayout && (c == u'\t' || c == u'\n')))
      c = static_cast<char16_t>(dev::winsys::kControlPlaceholder);
  return dev::core::ToUtf8(shown);
}

}  // namespace

std::string PanelsText(const std::vector<AdapterPanel>& panels) {
  size_t width = 0;
  for (const AdapterPanel& p : panels)
    for (const PanelField& f : p.fields) width = std::max(width, f.label.size());
  std::string out;
  for (const AdapterPanel& p : panels) {
    if (!out.empty()) out += '\n';
    out += AsShown(p.entry, false) + '\n';
    for (const PanelField& f : p.fields) {
      out += "  " + AsShown(f.label, false) + ':';
      if (!f.text.empty()) out += std::string(width - f.label.size() + 1, ' ') + AsShown(f.text, false);
      out += '\n';
    }
  }
  return out;
}

std::string ReportText(std::u16string_view report) { return AsShown(report, true); }

}  // namespace startup
