// What the terminal's bytes and key codes become as device keys.
#include "device/term/key_decoder.h"

#include <curses.h>

#include <deque>
#include <string>

#include <gtest/gtest.h>

namespace {

using dev::screen::Key;
using dev::screen::KeyCode;
using dev::term::DecodeKey;
using dev::term::ExtendedKey;
using dev::term::Input;

// Lies above KEY_MAX, so it cannot equal a code curses itself defines, such as KEY_DOWN. Only the
// table in Decode gives it a meaning.
constexpr int kAltDownCode = KEY_MAX + 7;  // as key_defined would give it

// Decodes the first key of a burst: characters, with key codes as {code}.
struct Burst {
  std::deque<Input> inputs;
  Burst(std::string text, std::initializer_list<int> codes = {}) {
    // Going through unsigned char keeps bytes from 0x80 up positive where char is signed. The
    // false marks a character, as against a key code.
    for (unsigned char c : text) inputs.push_back({false, c});
    // Codes queue up behind all of the text, so Burst("\033", {KEY_DOWN}) is Esc and then the key
    // code. A code ahead of a character has to be pushed by hand.
    for (int code : codes) inputs.push_back({true, code});
  }
};

// The burst must not be empty, since its front is taken unchecked. It is a copy, so the caller's
// burst keeps its inputs; left receives how many the decoder did not use.
std::optional<dev::term::Decoded> Decode(Burst burst, size_t* left = nullptr) {
  Input first = burst.inputs.front();
  burst.inputs.pop_front();
  // An empty queue stands for no further input, which lets a lone Esc be told from the start of a
  // sequence without any real waiting.
  auto next = [&]() -> std::optional<Input> {
    if (burst.inputs.empty()) return std::nullopt;
    Input in = burst.inputs.front();
    burst.inputs.pop_front();
    return in;
  };
  std::vector<ExtendedKey> extended = {{kAltDownCode, Key{KeyCode::Down, 0, false, true, false}}};
  // Returned input goes to the front, so it is the next one read and counts in left again.
  auto pushBack = [&](Input in) { burst.inputs.push_front(in); };
  auto decoded = DecodeKey(first, dev::term::InputSource{next, pushBack}, extended);
  if (left) *left = burst.inputs.size();
  return decoded;
}

// A mouse report gives nullopt just as no key does, so a case expecting nothing here does not tell
// the two apart.
std::optional<Key> First(Burst burst, size_t* left = nullptr) {
  auto decoded = Decode(std::move(burst), left);
  if (!decoded || !std::holds_alternative<Key>(*decoded)) return std::nullopt;
  return std::get<Key>(*decoded);
}

// Covers all five fields as text, so one comparison checks the whole key and a failure prints both
// sides. Ctrl+R ends in "/114+ctrl", 114 being the letter r.
std::string Describe(const std::optional<Key>& key) {
  if (!key) return "nothing";
  std::string out = std::to_string(static_cast<int>(key->code)) + "/" +
                    std::to_string(static_cast<unsigned>(key->ch));
  if (key->shift) out += "+shift";
  if (key->alt) out += "+alt";
  if (key->ctrl) out += "+ctrl";
  return out;
}

Key K(KeyCode code, char32_t ch = 0, bool shift = false, bool alt = false, bool ctrl = false) {
  return Key{code, ch, shift, alt, ctrl};
}

TEST(KeyDecoder, MapsTheKeysOfTheDeviceKeyMap) {
  struct Case {
    const char* name;
    Burst burst;
    std::optional<Key> expected;
  };
  const Case cases[] = {
      {"Tab", Burst("\t"), K(KeyCode::Tab)},
      {"Shift+Tab", Burst("", {KEY_BTAB}), K(KeyCode::BackTab, 0, true)},
      {"Shift+Tab unknown to the description", Burst("\033[Z"), K(KeyCode::BackTab, 0, true)},
      {"Enter as CR", Burst("\r"), K(KeyCode::Enter)},
      {"Enter as LF", Burst("\n"), K(KeyCode::Enter)},
      {"keypad Enter", Burst("", {KEY_ENTER}), K(KeyCode::Enter)},
      {"Space", Burst(" "), K(KeyCode::Space, U' ')},
      {"Esc alone", Burst("\033"), K(KeyCode::Escape)},
      {"Esc Esc", Burst("\033\033"), K(KeyCode::Escape)},
      {"a letter", Burst("r"), K(KeyCode::Character, U'r')},
      {"Backspace", Burst("\x7f"), K(KeyCode::Backspace)},
      {"Up", Burst("", {KEY_UP}), K(KeyCode::Up)},
      {"Down", Burst("", {KEY_DOWN}), K(KeyCode::Down)},
      {"Page Down", Burst("", {KEY_NPAGE}), K(KeyCode::PageDown)},
      {"End", Burst("", {KEY_END}), K(KeyCode::End)},
      {"F1 help", Burst("", {KEY_F(1)}), K(KeyCode::F1)},
      {"F4 opens a list", Burst("", {KEY_F(4)}), K(KeyCode::F4)},
      {"F10 opens the menu", Burst("", {KEY_F(10)}), K(KeyCode::F10)},
      {"F2 is no key of the device", Burst("", {KEY_F(2)}), std::nullopt},
      {"Alt+F as Esc f", Burst("\033f"), K(KeyCode::Character, U'f', false, true)},
      {"Alt+Down as Esc and a key code", Burst("\033", {KEY_DOWN}), K(KeyCode::Down, 0, false, true)},
      {"Alt+Down the description names", Burst("", {kAltDownCode}), K(KeyCode::Down, 0, false, true)},
      {"Alt+Down the description does not name", Burst("\033[1;3B"), K(KeyCode::Down, 0, false, true)},
      {"Ctrl+Up", Burst("\033[1;5A"), K(KeyCode::Up, 0, false, false, true)},
      {"F1 as SS3", Burst("\033OP"), K(KeyCode::F1)},
      {"F10 as CSI 21~", Burst("\033[21~"), K(KeyCode::F10)},
      {"Alt+[ alone", Burst("\033["), K(KeyCode::Character, U'[', false, true)},
      {"an unknown sequence", Burst("\033[99x"), std::nullopt},
      {"Ctrl+R", Burst("\x12"), K(KeyCode::Character, U'r', false, false, true)},
      {"a lone C0 control", Burst("\x1c"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(First(c.burst)), Describe(c.expected)) << c.name;
  }
}

TEST(KeyDecoder, WideCharactersArriveWhole) {
  Burst burst("");
  // Pushed by hand because the constructor would split the UTF-8 text of this letter into two
  // inputs.
  burst.inputs.push_back({false, 0xE9});  // wget_wch gives é as one character
  EXPECT_EQ(Describe(First(burst)), Describe(K(KeyCode::Character, U'\u00e9')));
  Burst c1("");
  c1.inputs.push_back({false, 0x9B});  // a C1 control is no key
  EXPECT_EQ(Describe(First(c1)), "nothing");
}

TEST(KeyDecoder, TakesOnlyWhatBelongsToTheKey) {
  size_t left = 0;
  // Eight inputs, of which Esc [ 1 ; 3 B make up Alt+Down; x and y must remain.
  First(Burst("\033[1;3Bxy"), &left);
  EXPECT_EQ(left, 2u);
  First(Burst("\033fg"), &left);
  EXPECT_EQ(left, 1u);
  // Escape, then Alt+Down typed quickly: the second Esc is left for the
  // next key.
  EXPECT_EQ(Describe(First(Burst("\033\033[1;3B"), &left)), Describe(K(KeyCode::Escape)));
  // Seven inputs: the first Esc is the key, and the second with its five followers stays queued.
  EXPECT_EQ(left, 6u);
  // An overlong sequence is dropped, not read on without end.
  EXPECT_EQ(Describe(First(Burst("\033[1;2;3;4;5;6;7;8;9;0;1;2B"), &left)), "nothing");
  // Checks only that reading stopped before the final B, not at which length.
  EXPECT_GT(left, 0u);
}

TEST(KeyDecoder, ReadsSgrMouseReportsThatNcursesLeftAlone) {
  using dev::term::MouseAction;
  using dev::term::MouseReport;
  struct Case {
    const char* bytes;
    std::optional<MouseReport> expected;
  };
  // Reports count columns and rows from 1, MouseReport from 0: 10;5 becomes 9, 4. A zero column is
  // therefore refused.
  const Case cases[] = {
      {"\033[<0;10;5M", MouseReport{9, 4, MouseAction::Press}},
      {"\033[<0;1;1M", MouseReport{0, 0, MouseAction::Press}},
      {"\033[<16;3;4M", MouseReport{2, 3, MouseAction::Press}},  // with Ctrl
      {"\033[<64;30;11M", MouseReport{29, 10, MouseAction::WheelUp}},
      {"\033[<65;30;11M", MouseReport{29, 10, MouseAction::WheelDown}},
      {"\033[<0;10;5m", std::nullopt},   // a release
      {"\033[<2;10;5M", std::nullopt},   // the right button
      {"\033[<35;10;5M", std::nullopt},  // motion
      {"\033[<0;0;5M", std::nullopt},
      {"\033[<0;10M", std::nullopt},
  };
  for (const Case& c : cases) {
    // Starts nonzero so that the check for 0 passes only if Decode has set it. Refused reports too
    // must be consumed whole, or their tail would be read as typed keys.
    size_t left = 1;
    auto decoded = Decode(Burst(c.bytes), &left);
    EXPECT_EQ(left, 0u) << c.bytes + 1;
    // Points into decoded, so it is valid only as long as that is.
    auto* mouse = decoded ? std::get_if<MouseReport>(&*decoded) : nullptr;
    // Has to be an ASSERT: past it, a non-null mouse guarantees that expected holds a value to
    // dereference.
    ASSERT_EQ(mouse != nullptr, c.expected.has_value()) << c.bytes + 1;
    if (mouse) {
      EXPECT_EQ(mouse->column, c.expected->column) << c.bytes + 1;
      EXPECT_EQ(mouse->row, c.expected->row) << c.bytes + 1;
      EXPECT_EQ(mouse->action, c.expected->action) << c.bytes + 1;
    }
  }
}

}  // namespace
