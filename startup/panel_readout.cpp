// The adapter panel without a screen: made by the program's own panel
// creation, each list entry chosen as the list reports a choice, the fields
// read back with the labels that stand on their lines in the template.
#include <string_view>

#include "adapters/adapters.h"
#include "app/app.h"
#include "startup/readout.h"
#include "res/resource.h"
#include "ui/ui.h"

namespace startup {
namespace {

struct FieldItem {
  int id = 0;
  std::u16string label;
};

bool IsClass(const DLGITEMTEMPLATE& item, std::u16string_view name) {
  return item.windowClass && std::u16string_view(item.windowClass) == name;
}

// The panel's edit fields in template order, each with the label whose top
// lies within the field's height.
std::vector<FieldItem> FieldItems(const DLGTEMPLATE& panel) {
  std::vector<FieldItem> fields;
  for (WORD i = 0; i < panel.cdit; ++i) {
    const DLGITEMTEMPLATE& field = panel.items[i];
    if (!IsClass(field, u"EDIT")) continue;
    FieldItem f{field.id, {}};
    for (WORD j = 0; j < panel.cdit; ++j) {
      const DLGITEMTEMPLATE& label = panel.items[j];
      if (IsClass(label, u"STATIC") && label.y >= field.y && label.y < field.y + field.cy) {
        f.label = label.title ? label.title : u"";
        break;
      }
    }
    fields.push_back(std::move(f));
  }
  return fields;
}

int ListCount(HWND panel) {
  return static_cast<int>(SendDlgItemMessage(panel, IDC_ADAPTERS, CB_GETCOUNT, 0, 0));
}

std::u16string ListEntry(HWND panel, int index) {
  const auto length = SendDlgItemMessage(panel, IDC_ADAPTERS, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendDlgItemMessage(panel, IDC_ADAPTERS, CB_GETLBTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// As the list tells its dialog of a new choice. The fields are emptied
// first: the program leaves them as they were for an adapter that has gone
// meanwhile, and another adapter's values must not stand under its name.
void Choose(HWND panel, int index, const std::vector<FieldItem>& fields) {
  for (const FieldItem& f : fields) SetDlgItemText(panel, f.id, u"");
  HWND list = GetDlgItem(panel, IDC_ADAPTERS);
  SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessage(panel, WM_COMMAND, static_cast<WPARAM>(MAKELONG(IDC_ADAPTERS, CBN_SELCHANGE)),
              reinterpret_cast<LPARAM>(list));
}

// Into the one panel read before: its labels stay, and its texts keep
// their room, so that thousands of adapters take no more than one.
void Read(HWND panel, int index, const std::vector<FieldItem>& fields, AdapterPanel& a) {
  a.name = AdapterNameAt(index);
  a.entry = ListEntry(panel, index);
  a.fields.resize(fields.size());
  for (size_t f = 0; f < fields.size(); ++f) {
    a.fields[f].label = fields[f].label;
    ReadWindowText(GetDlgItem(panel, fields[f].id), a.fields[f].text);
  }
}

}  // namespace

void ReadAdapterPanels(HINSTANCE program, std::string_view only, const std::function<void(const AdapterPanel&)>& each,
                       AnswerFor answerFor) {
  g_hInstance = program;
  const std::vector<FieldItem> fields = FieldItems(*LoadDialogTemplate(MAKEINTRESOURCE(IDD_PANEL)));
  CreateAdapterPanel(nullptr);
  HWND panel = g_hwndPanel;
  if (panel) {
    AdapterPanel read;
    for (int i = 0, n = ListCount(panel); i < n && AdapterNameAt(i); ++i) {
      if (!only.empty() && only != AdapterNameAt(i)) continue;
      if (answerFor) answerFor(AdapterNameAt(i));
      Choose(panel, i, fields);
      Read(panel, i, fields, read);
      each(read);
    }
    if (answerFor) answerFor({});
    DestroyWindow(panel);
  }
  g_hwndPanel = nullptr;
  ReleaseAdapterNames();
}

std::vector<AdapterPanel> ReadAdapterPanels(HINSTANCE program, std::string_view only) {
  std::vector<AdapterPanel> panels;
  ReadAdapterPanels(program, only, [&](const AdapterPanel& p) { panels.push_back(p); });
  return panels;
}

}  // namespace startup
