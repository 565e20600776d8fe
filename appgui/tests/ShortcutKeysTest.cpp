// Shortcut entries, the main window's default keys and the shortcut file.
#include "appgui/ShortcutKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "appgui/CommandTable.h"
#include "appgui/KeyToCommandMap.h"
#include "config/IniFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

std::set<DWORD> Codes(const wchar_t* entry) {
  std::vector<DWORD> codes;
  ParseShortcutString(entry, codes);
  return {codes.begin(), codes.end()};
}

constexpr DWORD RC(DWORD button) { return button << 14; }

TEST(ShortcutKeys, EntriesGiveTheirKeyCodes) {
  struct Case {
    const wchar_t* entry;
    std::set<DWORD> codes;
  };
  const Case cases[] = {
      {L"Ctrl-A", {0x11E, 0x21E}},
      {L"0x3e-Alt", {0x103E, 0x203E}},
      {L"LCtrl Shift X", {0x12D}},  // an explicit side: the generic Shift is not read
      {L"F10", {0x44}},
      {L"F1", {0x3B}},
      {L"F12", {0x58}},
      {L"NUM_ENTER", {0x9C}},
      {L"Alt-Enter", {0x1013, 0x2013}},  // "Enter" is no key name: the last character, r
      {L"G-Ctrl", {0x126, 0x226}},       // likewise l
      {L"PAUSE", {0x45}},
      {L"PAUSE-LCtrl", {0x145}},
      {L"0", {0x0B}},
      {L"0x34-LCtrl", {0x134}},
      {L"0x1F-Ctrl", {0x11F, 0x21F}},
      {L"0xd3-Shift", {0x4D3, 0x8D3}},
      {L"Shift-TAB", {0x40F, 0x80F}},
      {L"Shift-DEL", {0x4D3, 0x8D3}},
      {L"Ctrl-Shift-F12", {0x558, 0x958, 0x658, 0xA58}},
      {L"0x2e-RAlt", {0x202E}},
      {L"NUMDIV", {0xB5}},
      {L"ESC", {0x01}},
      {L"RC_Play", {RC(39)}},
      {L"RC_MouseRightUp", {RC(7)}},
      {L"RC_MouseRight", {RC(6)}},
      {L"Ctrl-A,Shift-DEL", {0x11E, 0x21E, 0x4D3, 0x8D3}},
      {L"", {}},
      {L"noshortcut", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Codes(c.entry), c.codes) << std::string(c.entry, c.entry + wcslen(c.entry));
  EXPECT_EQ(GetKeyNames().size(), 91u);
  ASSERT_NE(FindKeyName(L"xx-F11"), nullptr);
  EXPECT_STREQ(FindKeyName(L"xx-F11")->name, L"F11");
  EXPECT_EQ(FindKeyName(L"Enter"), nullptr) << "names are case-sensitive";
}

class ShortcutMapTest : public ::testing::Test {
 protected:
  void SetUp() override { map = new CKeyToCommandMap(&CMainWindowCommandTable::InitCommandMap); }
  void TearDown() override { delete map; }
  std::wstring Bound(DWORD code) {
    CRoutableCmd* c = map->GetCommandForKey(code);
    return c != nullptr ? c->GetName() : L"";
  }
  CKeyToCommandMap* map = nullptr;
};

TEST_F(ShortcutMapTest, EveryDefaultKeyOfTheTableBindsAKey) {
  for (const auto& c : map->GetCommands()) {
    if (c->GetDefaultKey()[0] == 0) continue;
    std::vector<DWORD> codes;
    ParseShortcutString(c->GetDefaultKey(), codes);
    EXPECT_FALSE(codes.empty()) << std::wstring(c->GetName()).size();
  }
  COVIniFile none;
  ASSERT_TRUE(map->Load(none, CMainWindowCommandTable::kShortcutSetName, true, false));
  EXPECT_EQ(Bound(0x45), L"PauseActiveTable");
  EXPECT_EQ(Bound(0x145), L"PauseLeft");
  EXPECT_EQ(Bound(0x0F), L"ActivateNextKeyTarget");
  EXPECT_EQ(Bound(0x40F), L"ActivatePrevKeyTarget");
  EXPECT_EQ(Bound(0x11E), L"SelectAll");
  EXPECT_EQ(Bound(0x02F), L"CVideoFXShortcutManager::OnToggleVideoMonitor");
  // "0" is the default of three rows: the last in the list owns it.
  EXPECT_EQ(Bound(0x0B), L"Pitch/TempoRight");
  // Both "PlaylistLoop" rows claim 0x26-RAlt: the second one (command 7251).
  ASSERT_NE(map->GetCommandForKey(0x2026), nullptr);
  EXPECT_EQ(map->GetCommandForKey(0x2026)->GetCommandId(), 7251u);
  EXPECT_TRUE(map->GetKeyCodes(map->FindByName(L"StopActiveTable")).empty());
  EXPECT_EQ(map->GetSetName(), OvOSAL::OvString(L"Global"));
  // Without defaults an ini without a file binds nothing.
  EXPECT_FALSE(map->Load(none, L"Global", false, false));
}

TEST_F(ShortcutMapTest, TheShortcutFileIsReadBySectionAndCommandName) {
  const std::filesystem::path folder = std::filesystem::path(sonvera::testing::TestRoot()) / "shortcuts";
  std::filesystem::create_directories(folder);
  const std::filesystem::path host = folder / "shortcuts.ini";
  std::filesystem::remove(host);
  const std::wstring path = sonvera::win32::HostToMappedPath(host.string());
  {
    COVIniFile ini(path.c_str());
    const wchar_t* section = L"Shortcuts_Global";
    ASSERT_TRUE(ini.WriteString(section, L"EditCut", L"Ctrl-Q"));
    ASSERT_TRUE(ini.WriteString(section, L"EditCopy", L"Ctrl-A,NoShortcut"));
    ASSERT_TRUE(ini.WriteString(section, L"CVideoFXShortcutManager::OnToggleVideoMonitor", L"F5"));
    ASSERT_TRUE(ini.WriteString(section, L"Panorama x-axis", L"0x2d-RAlt"));
    ASSERT_TRUE(ini.WriteString(L"Shortcuts_MiniMode", L"EditCut", L"Ctrl-W"));
    ASSERT_TRUE(ini.Save());
  }
  // Another reader of ini files sees the same sections and keys: names with
  // ':' and blanks are keys as they stand ('=' is the only delimiter).
  const std::string script =
      "import configparser, sys\n"
      "p = configparser.RawConfigParser(delimiters=('=',), strict=True)\n"
      "p.optionxform = str\n"
      "with open(sys.argv[1], encoding=sys.argv[2]) as f: p.read_file(f)\n"
      "for s in p.sections():\n"
      "  for k, v in p.items(s): print(s + '|' + k + '|' + v)\n";
  std::string encoding = "utf-8-sig";
  {
    // The writer's encoding: a UTF-16 file starts with its byte-order mark.
    std::ifstream in(host, std::ios::binary);
    char bom[2] = {};
    in.read(bom, 2);
    if (static_cast<unsigned char>(bom[0]) == 0xFF && static_cast<unsigned char>(bom[1]) == 0xFE) encoding = "utf-16";
  }
  const auto result = sonvera::testing::RunTool({"/usr/bin/python3", "-c", script, host.string(), encoding});
  if (!result.started) GTEST_SKIP() << "python3 not available";
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "Shortcuts_Global|EditCut|Ctrl-Q\n"
            "Shortcuts_Global|EditCopy|Ctrl-A,NoShortcut\n"
            "Shortcuts_Global|CVideoFXShortcutManager::OnToggleVideoMonitor|F5\n"
            "Shortcuts_Global|Panorama x-axis|0x2d-RAlt\n"
            "Shortcuts_MiniMode|EditCut|Ctrl-W\n");

  // A section that binds keys is taken alone: the other commands have none.
  ASSERT_TRUE(map->LoadShortcutFile(path.c_str(), L"Global"));
  EXPECT_EQ(Bound(0x110), L"EditCut");
  EXPECT_EQ(Bound(0x210), L"EditCut");
  EXPECT_EQ(Bound(0x3F), L"CVideoFXShortcutManager::OnToggleVideoMonitor");
  EXPECT_EQ(Bound(0x202D), L"Panorama x-axis");
  EXPECT_TRUE(map->GetKeyCodes(map->FindByName(L"EditCopy")).empty()) << "NoShortcut after a key";
  EXPECT_EQ(Bound(0x45), L"") << "PAUSE is not in the file";
  EXPECT_EQ(Bound(0x12D), L"") << "EditCut's default Ctrl-X is not used";
  // A set the file has no section for gets the default keys.
  ASSERT_TRUE(map->LoadShortcutFile(path.c_str(), L"Unknown"));
  EXPECT_EQ(Bound(0x45), L"PauseActiveTable");
  EXPECT_EQ(Bound(0x12D), L"EditCut");

  // Merging a set changes only the commands it names.
  COVIniFile ini(path.c_str());
  ASSERT_TRUE(map->Load(ini, L"MiniMode", false, true));
  EXPECT_EQ(Bound(0x111), L"EditCut");
  EXPECT_EQ(Bound(0x12D), L"") << "EditCut's earlier keys were unbound";
  EXPECT_EQ(Bound(0x45), L"PauseActiveTable") << "the others keep theirs";
}

}  // namespace
