// The statistics report without a screen: the program's statistics
// command builds it and opens its dialog; a message posted beforehand is
// the first thing that dialog's modal loop takes, so the reader sees the
// dialog as a user would, takes its text and closes it with cancel.
#include <utility>

#include "app/app.h"
#include "startup/readout.h"
#include "device/winsys/device_shell.h"
#include "report/report.h"
#include "res/resource.h"

namespace startup {
namespace {

constexpr UINT kTakeReport = WM_USER + 1;

// The reader's own window: an empty modeless dialog that owns the report's
// dialog, as the main window does on the screen. Dialogs claim no class in
// the instance registry, so this run stays unseen by a running Pelmora.
const DLGTEMPLATE kReaderTemplate = {WS_POPUP, 0, 0, 0, 0, 0, 0, nullptr, nullptr, u"", 8, u"Tahoma", nullptr};

std::optional<std::u16string> g_taken;

std::u16string WithoutCarriageReturns(std::u16string text) {
  std::erase(text, u'\r');
  return text;
}

void TakeReport() {
  // A failure message opened instead stays for the screen to answer.
  HWND shown = dev::winsys::ActiveWindow();
  HWND field = GetDlgItem(shown, IDC_REPORT_TEXT);
  if (!field) return;
  g_taken = WithoutCarriageReturns(WindowText(field));
  PostMessage(shown, WM_COMMAND, IDCANCEL, 0);
}

BOOL CALLBACK ReaderProc(HWND, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case kTakeReport: TakeReport(); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

std::optional<std::u16string> ReadStatisticsReport(HINSTANCE program) {
  g_hInstance = program;
  // As the main window's creation does on the screen, for the caption.
  SeedRandom(GetTickCount());
  HWND reader = CreateDialogIndirectParam(program, &kReaderTemplate, nullptr, ReaderProc, 0);
  if (!reader) return std::nullopt;
  g_taken.reset();
  PostMessage(reader, kTakeReport, 0, 0);
  ShowStatistics(reader);
  DestroyWindow(reader);
  return std::exchange(g_taken, std::nullopt);
}

}  // namespace startup
