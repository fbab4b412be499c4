#include "device/winsys/notice_bar.h"

#include <algorithm>
#include <variant>

#include "device/core/notice.h"
#include "device/core/utf16.h"
#include "device/winsys/menu_bar.h"

namespace dev::winsys {

namespace {

// A blank between the buttons and the notice.
int NoticeStart() { return MenuBarButtonsEnd() + 1; }

}  // namespace

// One cell of the notice's own look on either side of its text, and the
// screen's last column left free.
int NoticeRoom() { return kScreenColumns - 1 - NoticeStart() - 2; }

void PaintNotice(Canvas& canvas) {
  const std::u16string& text = core::notice::Text();
  if (text.empty()) return;
  const int start = NoticeStart();
  const int room = NoticeRoom();
  if (room <= 0) return;
  int characters = 0;
  for (size_t at = 0; at < text.size(); ++characters) at += core::CharacterAt(text, at).units;
  const int width = std::min(room, characters);
  canvas.Fill(start, kScreenRows - 1, width + 2, 1, U' ', Look::Notice);
  canvas.Text(start + 1, kScreenRows - 1, text, Look::Notice, width);
}

bool TakeAwayNotice(const screen::InputEvent& event) {
  if (!std::holds_alternative<screen::Key>(event) && !std::holds_alternative<screen::Tap>(event)) return false;
  return core::notice::Dismiss();
}

}  // namespace dev::winsys
