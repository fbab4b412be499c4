// The program run without a screen, for --print and --report: its own
// panel and statistics procedures fill its own dialogs on the window
// system, and what those dialogs hold is read back, so that the texts are
// exactly what a user would read on the screen. Whatever screen backend is
// linked, it is never asked to show or wait for anything while the dialogs
// are read; a failure message the program opens meanwhile is answered by
// that backend (no terminal: it is recorded and closed).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core.h"

namespace startup {

struct PanelField {
  std::u16string label;  // the panel's label on the field's line
  std::u16string text;
};

struct AdapterPanel {
  std::string name;      // the platform name behind the list entry
  std::u16string entry;  // the list's text for it
  std::vector<PanelField> fields;  // in the panel's order
};

// Creates the program's adapter panel (its initialisation fills the list),
// chooses each list entry in turn as a user would, reads the fields and
// their labels back and hands each panel read to each, which may keep
// what it needs of it until the next. With a name, only that adapter's
// entry is chosen and read; none at all then means that no entry carries
// the name. The panel is gone again afterwards, the adapter names
// released. The network, where it is told (answerFor), is told which
// adapter's entry is chosen while it is, and none once every one is read.
using AnswerFor = void (*)(std::string_view adapter);
void ReadAdapterPanels(HINSTANCE program, std::string_view only, const std::function<void(const AdapterPanel&)>& each,
                       AnswerFor answerFor = nullptr);

// The same, every panel kept.
std::vector<AdapterPanel> ReadAdapterPanels(HINSTANCE program, std::string_view only = {});

// Runs the program's statistics command and takes the text its dialog is
// given, with the dialog's carriage returns removed again; nothing when no
// dialog opened (the program then showed why).
std::optional<std::u16string> ReadStatisticsReport(HINSTANCE program);

// The panels as --print writes them: each list entry on a line of its
// own, then each field indented on a line, after its label and a colon,
// values aligned (every panel has the same labels); a blank line between
// adapters. AppendPanelText adds one panel to what came before it.
void AppendPanelText(std::string& out, const AdapterPanel& panel);
std::string PanelsText(const std::vector<AdapterPanel>& panels);

// The report as --report writes it, line feeds as line ends.
std::string ReportText(std::u16string_view report);

// A window's whole text, into a text whose room is kept from one read to
// the next.
inline void ReadWindowText(HWND window, std::u16string& text) {
  text.resize(static_cast<size_t>(GetWindowTextLength(window)) + 1);
  text.resize(static_cast<size_t>(GetWindowText(window, text.data(), static_cast<int>(text.size()))));
}

inline std::u16string WindowText(HWND window) {
  std::u16string text;
  ReadWindowText(window, text);
  return text;
}

}  // namespace startup
