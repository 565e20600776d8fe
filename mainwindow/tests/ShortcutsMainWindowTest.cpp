// The main window's keyboard handler and the shortcut file laid out beside
// the program.
#include "mainwindow/ShortcutsMainWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "appgui/CommandTable.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Compares the shortcut file with the key bindings built into the program, then has Python's ini
// parser read the same file. The first test loads one static map three times, from the defaults,
// from the file and through the handler, and takes a snapshot with Bindings after each load. The
// second uses that map only for its command names. Bindings merges the codes of commands that
// share a name and keeps their order, so two snapshots are equal only if the codes also come in
// the same order.
std::map<std::wstring, std::vector<DWORD>> Bindings(const CKeyToCommandMap& map) {
  std::map<std::wstring, std::vector<DWORD>> all;
  for (const auto& command : map.GetCommands()) {
    auto codes = map.GetKeyCodes(command.get());
    auto& entry = all[command->GetName()];
    entry.insert(entry.end(), codes.begin(), codes.end());
  }
  return all;
}

TEST(MainWindowShortcuts, TheLaidOutFileBindsTheSameKeysAsTheBuiltInDefaults) {
  CMainWindowKeyboardHandler handler;
  CKeyToCommandMap* map = handler.GetKeyToCommandMap();
  ASSERT_EQ(map, &CMainWindowShortcuts::GetStaticKeyToCommandMap());
  EXPECT_EQ(map->GetCommands().size(), static_cast<size_t>(CMainWindowCommandTable::kCommandCount));
  EXPECT_STREQ(handler.GetShortcutSetName(), L"Global");
  bool listed = false;
  for (CKeyToCommandMap* registered : CKeyToCommandMap::GetAllMaps()) listed = listed || registered == map;
  EXPECT_TRUE(listed) << "the map is in the list of all maps";

  // An empty ini object with the defaults switched on yields just the built-in keys.
  COVIniFile none;
  ASSERT_TRUE(map->Load(none, L"Global", true, false));
  const auto defaults = Bindings(*map);

  const OvOSAL::OvString path = GetFilePathInProgramFolder(L"shortcuts.ini");
  COVIniFile file(path);
  ASSERT_TRUE(file.IsLoaded()) << "shortcuts.ini beside the test program";
  // With the defaults switched off, a missing line in the file cannot be hidden by a built-in key.
  ASSERT_TRUE(map->Load(file, L"Global", false, false)) << "the file itself binds the keys";
  EXPECT_EQ(map->GetSkippedEntryCount(), 0);
  EXPECT_EQ(Bindings(*map), defaults);

  // The handler finds the file by itself and must arrive at the same bindings.
  ASSERT_TRUE(handler.LoadShortcuts());
  EXPECT_EQ(Bindings(*map), defaults);
  EXPECT_EQ(map->GetSetName(), OvOSAL::OvString(L"Global"));
  // A few keys a user looks for first.
  auto bound = [&](DWORD code) {
    CRoutableCmd* command = map->GetCommandForKey(code);
    return command != nullptr ? std::wstring(command->GetName()) : std::wstring();
  };
  EXPECT_EQ(bound(0x45), L"PauseActiveTable");
  EXPECT_EQ(bound(0x11E), L"SelectAll");
  EXPECT_EQ(bound(0x0F), L"ActivateNextKeyTarget");
}

// Another ini reader reads the file as we do: one section per set, each key
// a command name of the set, no key twice.
TEST(MainWindowShortcuts, AnotherIniReaderSeesCommandNamesAndEntries) {
  // Strict mode makes Python fail on a section or key that appears twice, which shows as a
  // non-zero exit code. Setting optionxform keeps the case of the names, which would otherwise be
  // lowered, and '=' as the only delimiter leaves a colon alone.
  const std::string script =
      "import configparser, sys\n"
      "p = configparser.RawConfigParser(delimiters=('=',), strict=True)\n"
      "p.optionxform = str\n"
      "with open(sys.argv[1], encoding='utf-8') as f: p.read_file(f)\n"
      "for s in p.sections():\n"
      "  for k, v in p.items(s): print(s + '|' + k + '|' + v)\n";
  const std::wstring wide = static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"shortcuts.ini"));
  // Python opens files by host path, so the mapped program path is translated first.
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(wide, sonvera::win32::MapPurpose::Existing, host));
  const auto result = sonvera::testing::RunTool({"/usr/bin/python3", "-c", script, host});
  if (!result.started) GTEST_SKIP() << "python3 not available";
  ASSERT_EQ(result.exitCode, 0) << result.err;
  CKeyToCommandMap& map = CMainWindowShortcuts::GetStaticKeyToCommandMap();
  std::set<std::string> names;
  for (const auto& command : map.GetCommands()) {
    std::string name;
    // Each character is cut to one byte, which keeps ASCII names intact.
    for (const wchar_t* c = command->GetName(); *c != 0; ++c) name += static_cast<char>(*c);
    names.insert(name);
  }
  size_t lines = 0;
  size_t start = 0;
  for (size_t end = result.out.find('\n'); end != std::string::npos; end = result.out.find('\n', start)) {
    const std::string line = result.out.substr(start, end - start);
    start = end + 1;
    ++lines;
    // In "Shortcuts_Global|SelectAll|Ctrl-A" the bars are at 16 and 26, so the name is the 9
    // characters from 17. Without any bar, bar + 1 wraps to 0, the second search fails too and the
    // assertion reports the line.
    const size_t bar = line.find('|'), second = line.find('|', bar + 1);
    ASSERT_NE(second, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, bar), "Shortcuts_Global");
    EXPECT_EQ(names.count(line.substr(bar + 1, second - bar - 1)), 1u) << line;
    EXPECT_FALSE(line.substr(second + 1).empty()) << line;
  }
  // Without this, empty output would pass, as the loop would have checked nothing.
  EXPECT_GT(lines, 80u);
}

}  // namespace
