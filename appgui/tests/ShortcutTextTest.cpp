// Key-code display texts, the key code of a key event and the shortcut text
// of a command.
#include "appgui/ShortcutText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/KeyToCommandMap.h"
#include "appgui/RemoteControl.h"
#include "appgui/RoutableCmd.h"
#include "appgui/ShortcutKeys.h"
#include "config/IniFile.h"
#include "platform/win32/user/Input.h"

namespace {

constexpr DWORD RC(DWORD button) { return button << 14; }

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

bool RemoteAvailable() { return true; }

struct RemoteControlPresent {
  RemoteControlPresent() { previous = CRemoteControlConsumerList::SetAvailabilityProbe(&RemoteAvailable); }
  ~RemoteControlPresent() { CRemoteControlConsumerList::SetAvailabilityProbe(previous); }
  CRemoteControlConsumerList::AvailabilityProbe previous;
};

TEST(ShortcutText, KeyCodesShowModifiersInOrderThenTheKey) {
  struct Case {
    DWORD code;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0x31E, L"Strg+A"},          // both Ctrl sides
      {0x11E, L"LStrg+A"},
      {0x21E, L"RStrg+A"},
      {0xC2D, L"Umschalt+X"},
      {0x42D, L"LUmschalt+X"},
      {0x303E, L"Alt+F4"},         // both Alt sides
      {0x103E, L"LAlt+F4"},
      {0x2010, L"Alt Gr+Q"},       // right Alt alone is AltGr
      {0x1F58, L"Strg+Umschalt+LAlt+F12"},
      {0x44, L"F10"},
      {0x3B, L"F1"},
      {0x9C, L"Ziffernblock 'Eingabetaste'"},
      {0x1C, L"Eingabetaste"},
      {0xCB, L"Nach Links"},
      {0xD3, L"Entf"},
      {0x4D3, L"LUmschalt+Entf"},
      {0xB5, L"Ziffernblock '/'"},
      {0x39, L"Leertaste"},
      {0x0E, L"R\u00fccktaste"},
      {0x0B, L"0"},                // not in the table: the layout's character
      {0x02, L"1"},
      {RC(39), L""},               // a remote-control key without a remote control
  };
  for (const Case& c : cases) EXPECT_EQ(FormatKeyCode(c.code), c.text) << std::hex << c.code;
}

TEST(ShortcutText, RemoteControlKeysShowOnlyWithARemoteControl) {
  EXPECT_EQ(FormatKeyCode(RC(39)), L"");
  RemoteControlPresent present;
  EXPECT_EQ(FormatKeyCode(RC(39)), L"Fernbedienung: Play");
  EXPECT_EQ(FormatKeyCode(RC(6)), L"Fernbedienung: Maus-links");
  EXPECT_EQ(FormatKeyCode(RC(7)), L"RC_MouseRightUp") << "a row without display text shows its name";
  EXPECT_EQ(FormatKeyCode(RC(28)), L"Fernbedienung: 9");
}

// Parsing an entry and showing its keys as a command's shortcut text: the
// two ways through the grammar.
TEST(ShortcutText, EntriesRoundTripToTheirShortcutText) {
  struct Case {
    const wchar_t* entry;
    const wchar_t* text;
  };
  const Case cases[] = {
      {L"Ctrl-A", L"Strg+A"},               // 0x11E and 0x21E merge into one key
      {L"0x3e-Alt", L"Alt+F4"},
      {L"LCtrl Shift X", L"LStrg+X"},
      {L"Ctrl-Shift-F12", L"Strg+Umschalt+F12"},
      {L"F10", L"F10"},
      {L"NUM_ENTER", L"Ziffernblock 'Eingabetaste'"},
      {L"Shift-DEL", L"Umschalt+Entf"},
      {L"PAUSE-LCtrl", L"LStrg+PAUSE"},
      {L"0x2e-RAlt", L"Alt Gr+C"},
      {L"SPACE,Space", L"E, Leertaste"},    // names are case-sensitive: "SPACE" is its last letter
      {L"RC_Play", L""},                    // no remote control
      {L"Ctrl-A,NoShortcut", L""},
  };
  for (const Case& c : cases) {
    CKeyToCommandMap map([](CKeyToCommandMap&) {});
    map.Add(new CActionRoutableBtn(L"Cmd", c.entry, 1, 4711, 0, false, 0));
    COVIniFile none;
    map.Load(none, L"Test", true, false);
    EXPECT_EQ(map.GetShortcutText(map.GetCommands()[0].get()), OvOSAL::OvString(c.text)) << Narrow(c.entry);
  }
}

TEST(ShortcutText, AShortcutTextShowsAtMostTwentyKeys) {
  std::wstring entry;
  for (int key = 0x02; key < 0x02 + 25; ++key) {
    if (!entry.empty()) entry += L",";
    wchar_t part[16];
    swprintf(part, 16, L"0x%x", key);
    entry += part;
  }
  CKeyToCommandMap map([](CKeyToCommandMap&) {});
  map.Add(new CActionRoutableBtn(L"Many", entry.c_str(), 1, 4712, 0, false, 0));
  COVIniFile none;
  ASSERT_TRUE(map.Load(none, L"Test", true, false));
  EXPECT_EQ(map.GetKeyCodes(map.GetCommands()[0].get()).size(), 25u);
  const std::wstring text = static_cast<const wchar_t*>(map.GetShortcutText(map.GetCommands()[0].get()));
  size_t separators = 0;
  for (size_t at = text.find(L", "); at != std::wstring::npos; at = text.find(L", ", at + 1)) ++separators;
  EXPECT_EQ(separators, 19u) << Narrow(text);
}

// The key state ComposeKeyCode sees: the keys listed are down.
std::vector<int> g_down;
SHORT FakeState(int vk) {
  for (int down : g_down)
    if (down == vk) return static_cast<SHORT>(0x8000);
  return 0;
}

TEST(ShortcutText, KeyEventsComposeTheirKeyCode) {
  struct Case {
    UINT flags;
    std::vector<int> down;
    DWORD code;
  };
  const Case cases[] = {
      {0x1E, {}, 0x1E},
      {0x1E | KF_REPEAT, {}, 0x1E},                    // the previous-state bit is no part of the code
      {0x1C | KF_EXTENDED, {}, 0x9C},                  // the keypad's Enter
      {0x4B | KF_EXTENDED, {}, 0xCB},                  // the arrow key, not keypad 4
      {0x1E, {VK_LCONTROL}, 0x11E},
      {0x1E, {VK_RCONTROL}, 0x21E},
      {0x1E, {VK_LCONTROL, VK_RCONTROL}, 0x31E},
      {0x2D, {VK_LSHIFT}, 0x42D},
      {0x2D, {VK_RSHIFT}, 0x82D},
      {0x3E, {VK_LMENU}, 0x103E},
      {0x10, {VK_LCONTROL, VK_RMENU}, 0x2010},        // AltGr: left Ctrl and right Alt
      {0x10, {VK_RCONTROL, VK_RMENU}, 0x2210},        // right Ctrl stays
  };
  ShortcutKeyStateQuery previous = SetShortcutKeyStateQuery(&FakeState);
  for (const Case& c : cases) {
    g_down = c.down;
    EXPECT_EQ(ComposeKeyCode(c.flags), c.code) << std::hex << c.flags;
  }
  g_down.clear();
  SetShortcutKeyStateQuery(previous);
}

}  // namespace
