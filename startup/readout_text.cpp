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
// them out, and so does a terminal. A lone half of a surrogate pair is no
// character: U+FFFD.
void AppendShown(std::string& out, std::u16string_view text, bool keepLayout) {
  for (size_t at = 0; at < text.size();) {
    const auto [c, units] = dev::core::CharacterAt(text, at);
    at += units;
    if (dev::winsys::IsControlCharacter(c) && !(keepLayout && (c == U'\t' || c == U'\n')))
      dev::core::AppendUtf8(out, dev::winsys::kControlPlaceholder);
    else if (c < 0x80)
      out += static_cast<char>(c);
    else
      dev::core::AppendUtf8(out, dev::core::IsSurrogate(c) ? dev::winsys::kInvalidPlaceholder : c);
  }
}

}  // namespace

void AppendPanelText(std::string& out, const AdapterPanel& panel) {
  size_t width = 0;
  for (const PanelField& f : panel.fields) width = std::max(width, f.label.size());
  if (!out.empty()) out += '\n';
  AppendShown(out, panel.entry, false);
  out += '\n';
  for (const PanelField& f : panel.fields) {
    out += "  ";
    AppendShown(out, f.label, false);
    out += ':';
    if (!f.text.empty()) {
      out.append(width - f.label.size() + 1, ' ');
      AppendShown(out, f.text, false);
    }
    out += '\n';
  }
}

std::string PanelsText(const std::vector<AdapterPanel>& panels) {
  std::string out;
  for (const AdapterPanel& p : panels) AppendPanelText(out, p);
  return out;
}

std::string ReportText(std::u16string_view report) {
  std::string out;
  AppendShown(out, report, true);
  return out;
}

}  // namespace startup
