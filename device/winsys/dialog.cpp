// Dialogs from templates: dialog units to cells (column = x / 2,
// row = y / 8 from the client origin), the controls in template order, the
// dialog class and the dialog calls that address controls by id.
#include "device/winsys/dialog.h"

#include <algorithm>

#include "device/winsys/classes.h"
#include "device/winsys/focus.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/system_classes.h"
#include "device/winsys/windows.h"

namespace dev::winsys {
namespace {

constexpr int kUnitsPerColumn = 2;
constexpr int kUnitsPerRow = 8;

// Division drops the remainder, and a size is at least one cell. An item at x 7, y 14 with cx 50,
// cy 6 lands in column 3, row 1, 25 cells wide and 1 high.
CellRect CellsFromUnits(int x, int y, int cx, int cy) {
  return CellRect{x / kUnitsPerColumn, y / kUnitsPerRow, std::max(1, cx / kUnitsPerColumn),
                  std::max(1, cy / kUnitsPerRow)};
}

// Where a dialog of that template stands before the shell frames it.
CellRect DialogRect(const DLGTEMPLATE& t) {
  CellRect r = CellsFromUnits(t.x, t.y, t.cx, t.cy);
  if (t.style & DS_CENTER) {
    // Centring ignores the template's x and y. The lower bound of 0 keeps a dialog larger than the
    // work area at the left edge and below the title bar.
    r.column = std::max(0, (kScreenColumns - r.width) / 2);
    r.row = kFirstWorkRow + std::max(0, (kWorkRows - r.height) / 2);
  } else {
    r.row += kFirstWorkRow;
  }
  return r;
}

void PaintDialog(const Window&, Canvas& canvas, const CellRect& area) {
  canvas.Fill(area.column, area.row, area.width, area.height, U' ', Look::Dialog);
}

// Looks at the control itself, not its parents. CreateDialogFrom asks for the first control while
// the dialog is still hidden, when CanTakeFocus would turn every one down.
bool TakesFocus(const Window& w) { return w.Visible() && w.Enabled(); }

}  // namespace

bool CanTakeFocus(HWND window) { return ShownOnScreen(window) && EnabledWithParents(window); }

HWND NextTabStop(HWND dialog, HWND from, bool backwards) {
  Window* d = FindWindowRecord(dialog);
  if (!d) return nullptr;
  // A copy, so that turning it round leaves the dialog's own order alone.
  std::vector<HWND> order = d->children;
  if (backwards) std::reverse(order.begin(), order.end());
  // With children A B C D and from B, the rotation below gives C D A B. Backwards the list is D C
  // B A first and becomes A D C B. From itself ends up last and is skipped, so a lone tab stop
  // yields null.
  auto at = std::find(order.begin(), order.end(), from);
  // Round the end: the controls after from, then those before it.
  if (at != order.end()) std::rotate(order.begin(), at + 1, order.end());
  for (HWND c : order)
    if (Window* w = FindWindowRecord(c); w && c != from && TakesFocus(*w) && (w->style & WS_TABSTOP))
      return c;
  return nullptr;
}

HWND FirstFocusControl(HWND dialog) {
  Window* d = FindWindowRecord(dialog);
  if (!d) return nullptr;
  HWND firstVisible = nullptr;
  for (HWND c : d->children) {
    Window* w = FindWindowRecord(c);
    if (!w || !TakesFocus(*w)) continue;
    if (w->style & WS_TABSTOP) return c;
    // Only a fallback: the walk goes on, because a tab stop further down still wins.
    if (!firstVisible) firstVisible = c;
  }
  return firstVisible;
}

HWND CreateDialogFrom(DialogPlan plan) {
  // Shown once it is initialised, as on the device.
  HWND dialog = CreateWindowRecord({.windowClass = plan.windowClass,
                                    .text = std::move(plan.title),
                                    .style = plan.style & ~static_cast<DWORD>(WS_VISIBLE),
                                    .parentOrOwner = plan.parentOrOwner,
                                    .rect = plan.rect,
                                    .dialog = std::make_unique<DialogState>(DialogState{.proc = plan.proc})});
  if (!dialog) return nullptr;
  // Set before the controls exist and WM_INITDIALOG is sent, so the dialog's procedure finds its
  // content in place.
  FindWindowRecord(dialog)->control = std::move(plan.content);
  for (DialogControl& c : plan.controls) {
    const WindowClass* controlClass = FindClass(c.className);
    if (!controlClass || !CreateWindowRecord({.windowClass = controlClass,
                                              .text = std::move(c.text),
                                              .style = c.style | DWORD{WS_CHILD},
                                              .parentOrOwner = dialog,
                                              .id = c.id,
                                              .rect = c.rect})) {
      // One unknown class or one control that cannot be made gives up the whole dialog, not just
      // that control.
      DestroyWindow(dialog);
      return nullptr;
    }
  }
  // A nonzero answer asks for the default focus; zero means the procedure has placed it itself.
  // The first control is looked up again afterwards, since the procedure may have hidden or
  // disabled the one it was offered.
  if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(FirstFocusControl(dialog)), plan.param))
    SetFocus(FirstFocusControl(dialog));
  // Looked up afresh, because the dialog may have been destroyed during WM_INITDIALOG.
  Window* d = FindWindowRecord(dialog);
  if (!d) return nullptr;
  // A dialog ended inside WM_INITDIALOG stays hidden, but its handle is still returned, so a modal
  // caller goes on to RunModal and gets the result given to EndDialog.
  if ((plan.style & WS_VISIBLE) && !d->dialog->ended) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

namespace {

// A dialog that gets the focus hands it on: to the control that had it
// last, if that can still take it, else to the first that can.
void OnSetFocus(HWND dialog) {
  Window* w = FindWindowRecord(dialog);
  HWND last = w && w->dialog ? w->dialog->lastFocus : nullptr;
  HWND back = WithinWindow(last, dialog) && CanTakeFocus(last) ? last : FirstFocusControl(dialog);
  // With no control to take it, the focus stays on the dialog.
  if (back) SetFocus(back);
}

}  // namespace

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hwnd);
  if (w && w->dialog && w->dialog->proc) {
    // The procedure may destroy the window, so w must not be used after this call.
    BOOL handled = w->dialog->proc(hwnd, message, wParam, lParam);
    // For WM_INITDIALOG even FALSE goes back, as CreateDialogFrom decides the focus by it. For
    // other messages FALSE leads to the default handling below.
    if (handled || message == WM_INITDIALOG) return handled;
  }
  switch (message) {
    // Closing becomes a posted Cancel command, so the dialog's procedure decides what happens;
    // nothing is destroyed here.
    case WM_CLOSE: PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0); return 0;
    case WM_SETFOCUS: OnSetFocus(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

WindowClass DialogClass() {
  return WindowClass{.name = kDialogClass, .proc = DialogWindowProc, .paint = PaintDialog};
}

namespace {

DialogPlan PlanFromTemplate(const DLGTEMPLATE& t, HWND parent, DLGPROC proc, LPARAM param) {
  DialogPlan plan;
  plan.windowClass = FindClass(kDialogClass);
  plan.title = TextOf(t.title);
  plan.style = t.style;
  // A child dialog keeps the parent it was given. Any other is owned by a top-level window, even
  // when the caller passes a control, and that owner is the one RunModal disables.
  plan.parentOrOwner = (t.style & WS_CHILD) ? parent : TopLevelOf(parent);
  plan.rect = DialogRect(t);
  plan.proc = proc;
  plan.param = param;
  for (WORD i = 0; t.items && i < t.cdit; ++i) {
    const DLGITEMTEMPLATE& item = t.items[i];
    // The texts are copied into the plan, and the cells count from the dialog's origin, without
    // the title bar row that DialogRect adds.
    plan.controls.push_back(DialogControl{std::u16string(TextOf(item.windowClass)),
                                          std::u16string(TextOf(item.title)), item.style, item.id,
                                          CellsFromUnits(item.x, item.y, item.cx, item.cy)});
  }
  return plan;
}

}  // namespace
}  // namespace dev::winsys

using namespace dev::winsys;

HWND CreateDialogIndirectParam(HINSTANCE, LPCDLGTEMPLATE lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  // A template that counts controls but has no item array is refused; one with no controls needs
  // no array.
  if (!lpTemplate || (lpTemplate->cdit > 0 && !lpTemplate->items)) return nullptr;
  return CreateDialogFrom(PlanFromTemplate(*lpTemplate, hWndParent, lpDialogFunc, dwInitParam));
}

INT_PTR DialogBoxIndirectParam(HINSTANCE, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (!hDialogTemplate || (hDialogTemplate->cdit > 0 && !hDialogTemplate->items)) return -1;
  // Read before the dialog is created, since its initialisation may already move the focus.
  HWND savedFocus = GetFocus();
  DialogPlan plan = PlanFromTemplate(*hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam);
  // Taken out now, because the plan is moved away in the next step.
  HWND owner = plan.parentOrOwner;
  HWND dialog = CreateDialogFrom(std::move(plan));
  if (!dialog) return -1;
  return RunModal(dialog, owner, savedFocus);
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  Window* w = FindWindowRecord(hDlg);
  if (!w || !w->dialog) return FALSE;
  // The dialog is marked and hidden, not destroyed, so its procedure can go on using the handle
  // after this call and the result stays in the record.
  w->dialog->ended = true;
  w->dialog->result = nResult;
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Window* d = FindWindowRecord(hDlg);
  if (!d) return nullptr;
  // Only direct children are searched, and the first match wins. Ids compare by their low 16 bits,
  // so -1 and 0xFFFF are the same id.
  for (HWND c : d->children)
    if (Window* w = FindWindowRecord(c); w && static_cast<WORD>(w->id) == static_cast<WORD>(nIDDlgItem))
      return c;
  return nullptr;
}

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(hDlg, nIDDlgItem), Msg, wParam, lParam);
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  return SetWindowText(GetDlgItem(hDlg, nIDDlgItem), lpString);
}

UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int nMaxCount) {
  return static_cast<UINT>(GetWindowText(GetDlgItem(hDlg, nIDDlgItem), lpString, nMaxCount));
}
