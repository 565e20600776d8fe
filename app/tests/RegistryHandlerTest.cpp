// The file associations in the registry and as the desktop's defaults, their
// check and restore, the program's key and the companion programs' paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Raradado.h"
#include "app/RegistryHandler.h"
#include "appgui/InformationDlg.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

namespace fs = std::filesystem;
using OvOSAL::OvString;

// The class name under HKEY_CLASSES_ROOT that the cases expect for ".mp3". The other types follow
// the same pattern, a fixed prefix and then the extension with its dot.
const wchar_t kProgId[] = L"ORVEL_SONVERA17_.mp3";

std::wstring Read(HKEY root, const std::wstring& path, const wchar_t* name) {
  wchar_t buffer[1024];
  // In and out parameter counted in bytes, not characters.
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS)
    return L"<none>";
  return buffer;
}

// Creates the keys on the way to path where they are missing, so a case can plant a deep key in
// one call. The ASSERT leaves only this helper: after a failed write the calling case runs on.
void Write(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  ASSERT_EQ(RegSetKeyValueW(root, path.c_str(), name, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// Looks at the key alone, so one without any value counts as existing. Read could not tell that
// from a missing key.
bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The running test binary plays the part of the program, so registered commands and icons are
// expected to carry this path. The call returns the length without the terminator, which sizes the
// string, and 0 on failure, which gives an empty one.
std::wstring ProgramPath() {
  wchar_t path[MAX_PATH];
  return std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return text;
}

// The answer keeps the line break xdg-mime prints, which is why the expected names end in "\n".
// The exit code is dropped.
std::string XdgDefault(const std::string& type) {
  return sonvera::testing::RunTool({"xdg-mime", "query", "default", type}).out;
}

// A file that cannot be opened gives an empty text, so a search in it fails instead of throwing.
std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every case gets its own app_ and handler_, but registry, desktop files and configuration outlive
// them, so SetUp clears what the cases share. XDG_DATA_HOME and XDG_CONFIG_HOME must be set, and
// to directories of the test's own, since files below them are deleted.
class RegistryHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object is not started here, so its thread fields are filled by hand.
    // GetCurrentThread returns a pseudo handle that needs no closing.
    app_.m_nThreadID = ::GetCurrentThreadId();
    app_.m_hThread = ::GetCurrentThread();
    // From here on a case can answer a question beforehand with StoreAnswer instead of having a
    // dialog wait for a person.
    CBaseInformationDlg<>::CreateStoredAnswers();
    // Each case starts from empty registries and desktop defaults.
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER}) {
      // The tree goes before the key, because RegDeleteKeyW refuses a key that still has subkeys.
      // Results are ignored, as in a first run none of these keys need exist.
      for (const wchar_t* path : {L".mp3", L".ovpl", L".wav", L".au", L".aus", kProgId, L"ORVEL_SONVERA17_.ovpl",
                                  L"ORVEL_SONVERA17_.wav", L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer"})
        RegDeleteTreeW(root, path), RegDeleteKeyW(root, path);
    }
    // This one tree holds the capabilities, the program's own values, the burner keys and the
    // audio scanner key that the cases below write.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Orvel");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Orvel");
    fs::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/applications");
    fs::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/mime");
    fs::remove(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list");
    // FILETYPE holds the marks CheckAssociations leaves for types it found to be the program's.
    // Marks of an earlier case would make a type look lost that this case never claimed.
    app_.WriteProfileIniString(L"FILETYPE", nullptr, nullptr);
  }
  void TearDown() override {
    CBaseInformationDlg<>::ResetStoredAnswers();
    // The reported version is not part of the fixture, so a case that lowers it would change the
    // cases after it. TearDown also runs when an ASSERT ended the case early.
    sonvera::win32::SetReportedWindowsVersion(saved_);
  }
  // The desktop entry that claiming a type writes and that xdg-mime then names as the default.
  std::string Entry() { return std::string(std::getenv("XDG_DATA_HOME")) + "/applications/sonvera.desktop"; }

  // Declared before handler_, so it is built first and destroyed last. The cases set configuration
  // through app_ and watch handler_ act on it.
  CRaradaDoApp app_;
  CRegistryHandler handler_;
  sonvera::win32::ReportedWindowsVersion saved_ = sonvera::win32::GetReportedWindowsVersion();
};

TEST_F(RegistryHandlerTest, RegistrationWritesVerbsIconsAndCapabilitiesAndTakesNoExtensionFromOthers) {
  // Has to be there before the registration, or ".mp3" would count as free and the check for its
  // owner further down would prove nothing.
  Write(HKEY_CLASSES_ROOT, L".mp3", nullptr, L"OtherPlayer.mp3");
  // A "ddeexec" key with a subkey of its own stays; an empty one goes.
  Write(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\open\\ddeexec\\topic", nullptr, L"x");
  // This "ddeexec" has a value but no subkey, and is expected to go: a value alone does not keep
  // it.
  Write(HKEY_CLASSES_ROOT, L"ORVEL_SONVERA17_.wav\\shell\\play\\ddeexec", nullptr, L"x");
  handler_.RegisterApplication();

  const std::wstring program = ProgramPath();
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, kProgId, nullptr), L"MP3-Audio");
  // The program path is quoted, so that a path with blanks stays one argument.
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\open\\command", nullptr),
            L"\"" + program + L"\" \"%1\"");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\play\\command", nullptr),
            L"\"" + program + L"\" \"%1\"");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\open", nullptr), L"Mit sonvera \u00f6ffnen");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\open\\ddeexec"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"ORVEL_SONVERA17_.wav\\shell\\play\\ddeexec"));
  // The text of the "play" verb depends on the type: ".mp3" is offered for playing, while the
  // playlist ".m3u" and ".mpg" carry the same text as "open".
  struct Play {
    const wchar_t* progId;
    const wchar_t* text;
  } plays[] = {{kProgId, L"Mit sonvera wiedergeben"},
               {L"ORVEL_SONVERA17_.m3u", L"Mit sonvera \u00f6ffnen"},
               {L"ORVEL_SONVERA17_.mpg", L"Mit sonvera \u00f6ffnen"}};
  for (const Play& p : plays)
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, std::wstring(p.progId) + L"\\shell\\play", nullptr), p.text) << p.progId;
  // Cut before the last backslash, so the folder has none at its end and the expected icon path
  // adds it.
  const std::wstring folder = program.substr(0, program.rfind(L'\\'));
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L"ORVEL_SONVERA17_.mp4\\DefaultIcon", nullptr),
            folder + L"\\Icons\\MP4-Audio.ico");
  // Here the icon is the program file's own, with 0 as the index of its first icon, instead of a
  // file in the Icons folder.
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L"ORVEL_SONVERA17_.au\\DefaultIcon", nullptr), program + L",0");
  // Not registrable: no ProgID.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"ORVEL_SONVERA17_.avi"));

  // Another program's extension keeps its owner; of the free ones only the
  // program's own playlist types are taken.
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L".mp3", nullptr), L"OtherPlayer.mp3");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L".ovpl", nullptr), L"ORVEL_SONVERA17_.ovpl");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L".wav", nullptr), L"<none>");

  // The value is itself a key path, relative to HKEY_LOCAL_MACHINE; the checks that follow read
  // below that key.
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", L"sonvera"),
            L"Software\\Orvel\\sonvera\\Capabilities");
  // The capabilities list ".mp3" although another program owns the extension: they state what the
  // program can open and claim nothing.
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\sonvera\\Capabilities\\FileAssociations", L".mp3"), kProgId);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\sonvera\\Capabilities", L"ApplicationName"), L"sonvera");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\sonvera\\Capabilities\\MimeAssociations"));
}

TEST_F(RegistryHandlerTest, RemovalTwiceDoesNoHarmAndLeavesOtherOwners) {
  Write(HKEY_CLASSES_ROOT, L".mp3", nullptr, L"OtherPlayer.mp3");
  handler_.RegisterApplication();
  // The first round removes what the registration wrote, the second runs on keys that are already
  // gone. Both must end in the same state, with ".ovpl" released and ".mp3" still its owner's.
  for (int round = 0; round < 2; ++round) {
    handler_.UnregisterFileTypes();
    handler_.UnregisterApplication();
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kProgId));
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L".ovpl", nullptr), L"<none>");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, L".mp3", nullptr), L"OtherPlayer.mp3");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\sonvera\\Capabilities"));
    // This value has to go together with the Capabilities key, or it would point to a key that no
    // longer exists.
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", L"sonvera"), L"<none>");
  }
}

TEST_F(RegistryHandlerTest, TheChosenTypesBecomeTheDesktopsDefaultsThroughAValidDesktopEntry) {
  handler_.RegisterApplication();
  // Nothing chosen: nothing claimed.
  handler_.RegisterSelectedFileTypes();
  EXPECT_FALSE(fs::exists(Entry()));
  // "aus" chooses ".aus" alone, not ".au" as well: whole extensions only.
  ASSERT_TRUE(app_.WriteConfigString(L"Install", L"Filetypes", L"aus"));
  handler_.RegisterSelectedFileTypes();
  sonvera::testing::ToolResult validate = sonvera::testing::RunTool({"desktop-file-validate", Entry()});
  EXPECT_EQ(validate.exitCode, 0) << validate.out << validate.err;
  // "audio/basic" is the type of ".au". Looking for each extension inside the chosen text would
  // find "au" in "aus" and claim it too.
  EXPECT_NE(XdgDefault("audio/basic"), "sonvera.desktop\n");
  EXPECT_EQ(XdgDefault("application/x-sonvera-aus"), "sonvera.desktop\n");
  EXPECT_NE(XdgDefault("audio/mpeg"), "sonvera.desktop\n");
  // A list names each type; its case does not matter.
  ASSERT_TRUE(app_.WriteConfigString(L"Install", L"Filetypes", L"MP3;ogg"));
  handler_.RegisterSelectedFileTypes();
  for (const wchar_t* extension : {L".mp3", L".ogg"}) {
    // The return value says whether the check could be made; the findings come back in the two
    // flags.
    bool owned = false, isDefault = false;
    ASSERT_TRUE(handler_.CheckFileType(nullptr, extension, owned, isDefault));
    EXPECT_TRUE(isDefault) << static_cast<char>(extension[1]);
  }
  // Starts as true, so the expected false must have been written by the call.
  bool owned = false, auDefault = true;
  ASSERT_TRUE(handler_.CheckFileType(nullptr, L".au", owned, auDefault));
  EXPECT_FALSE(auDefault);
  std::string host;
  // The Exec line carries the host's path, not the Windows form GetModuleFileNameW gives, so the
  // expectation is mapped first.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(ProgramPath(), sonvera::win32::MapPurpose::Existing, host));
  EXPECT_NE(Text(Entry()).find("Exec=" + host + " %f\n"), std::string::npos) << Text(Entry());
  // SetUp does not clear this setting, so it is emptied here for the cases that follow.
  ASSERT_TRUE(app_.WriteConfigString(L"Install", L"Filetypes", L""));
}

TEST_F(RegistryHandlerTest, TheChosenTypesAreWholeExtensions) {
  // Semicolon, comma and blank all separate, a leading "." or "*." is dropped and case is ignored.
  // The rows come in the order chosen, so "ogg;mp3" gives ".ogg" first, and a repeated type comes
  // once. In the last case "mp", "mp33" and "3" each resemble "mp3" but match nothing.
  struct Case {
    const wchar_t* chosen;
    std::vector<std::wstring> rows;
  } cases[] = {
      {L"", {}},
      {L"aus", {L".aus"}},
      {L"au", {L".au"}},
      {L"mp3;ogg", {L".mp3", L".ogg"}},
      {L"MP3;Ogg", {L".mp3", L".ogg"}},
      {L".mp3, .flac", {L".mp3", L".flac"}},
      {L"*.wav *.m4a", {L".wav", L".m4a"}},
      {L"mpeg", {L".mpeg"}},
      {L"mp3;mp3", {L".mp3"}},
      {L"ogg;mp3", {L".ogg", L".mp3"}},
      {L"mp;mp33;xyz;3", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> got;
    // The rows come back as pointers; copying the extensions into strings makes the comparison go
    // by content and order.
    for (const SFileTypeRow* row : CRegistryHandler::FindChosenFileTypeRows(c.chosen)) got.emplace_back(row->extension);
    EXPECT_EQ(got, c.rows) << std::string(c.chosen, c.chosen + wcslen(c.chosen));
  }
}

TEST_F(RegistryHandlerTest, TheOpenCommandOfThisOrAnOlderBuildMakesTheTypeOwned) {
  handler_.RegisterApplication();
  // The extension's class is the program's, its user default another's.
  Write(HKEY_CLASSES_ROOT, L".mp3", nullptr, kProgId);
  const std::wstring program = ProgramPath();
  // Only the program's path followed by "%1" makes the type owned, with the path quoted or bare.
  // The same path with "/play" in between, or without "%1", is not enough.
  struct Case {
    std::wstring command;
    bool owned;
  } cases[] = {
      {L"\"" + program + L"\" \"%1\"", true},
      // As builds before wrote it: the path bare.
      {program + L" \"%1\"", true},
      // Compared without regard to case.
      {Upper(L"\"" + program + L"\" \"%1\""), true},
      {L"\"C:\\Other\\player.exe\" \"%1\"", false},
      {L"\"" + program + L"\" /play \"%1\"", false},
      {L"\"" + program + L"\"", false},
  };
  for (const Case& c : cases) {
    Write(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\open\\command", nullptr, c.command);
    // Both flags start as the opposite of what is expected, so a call that left them untouched
    // would fail the case.
    bool owned = !c.owned, isDefault = true;
    ASSERT_TRUE(handler_.CheckFileType(nullptr, L".mp3", owned, isDefault));
    EXPECT_FALSE(isDefault);
    EXPECT_EQ(owned, c.owned) << std::string(c.command.begin(), c.command.end());
  }
  // A type registered by an older build is claimed as the desktop's
  // default through its bare command as well.
  Write(HKEY_CLASSES_ROOT, std::wstring(kProgId) + L"\\shell\\open\\command", nullptr, program + L" \"%1\"");
  handler_.ClaimFileType(*CRegistryHandler::FindFileTypeRow(L".mp3"));
  EXPECT_EQ(XdgDefault("audio/mpeg"), "sonvera.desktop\n");
}

TEST_F(RegistryHandlerTest, CheckMarksTheOwnTypesAndOneAnswerRestoresEveryLostOne) {
  handler_.RegisterApplication();
  handler_.ClaimFileType(*CRegistryHandler::FindFileTypeRow(L".mp3"));
  handler_.ClaimFileType(*CRegistryHandler::FindFileTypeRow(L".wav"));
  bool owned = true, isDefault = false;
  ASSERT_TRUE(handler_.CheckFileType(nullptr, L".mp3", owned, isDefault));
  EXPECT_TRUE(isDefault);
  // The registration leaves the free ".mp3" extension key alone, so the type is the desktop's
  // default without being owned. The two flags are independent findings.
  EXPECT_FALSE(owned);
  // Without asking, the check only notes the types that are the program's.
  EXPECT_EQ(handler_.CheckAssociations(false), 0);
  // A mark is the ProgID with the value 1; a missing one reads as the given default 0, as for
  // ".ogg". The later checks use these marks to tell a lost type from one the program never had.
  EXPECT_EQ(app_.GetProfileIniInt(L"FILETYPE", kProgId, 0), 1);
  EXPECT_EQ(app_.GetProfileIniInt(L"FILETYPE", L"ORVEL_SONVERA17_.wav", 0), 1);
  EXPECT_EQ(app_.GetProfileIniInt(L"FILETYPE", L"ORVEL_SONVERA17_.ogg", 0), 0);

  // Another player takes both; ".ogg" was never the program's.
  const std::string list = std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list";
  // The temporary stream is closed at the end of the statement, so the file is complete before any
  // tool reads it.
  std::ofstream(std::string(std::getenv("XDG_DATA_HOME")) + "/applications/other.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\n";
  // Replaces the whole list, including the claims made above. WAV and Ogg are listed under two
  // type names each, so neither name still leads to the program.
  std::ofstream(list) << "[Default Applications]\naudio/mpeg=other.desktop\naudio/x-wav=other.desktop\n"
                         "audio/vnd.wave=other.desktop\naudio/ogg=other.desktop\naudio/x-vorbis+ogg=other.desktop\n";
  // Answers the restore question with No before it is asked. The check returns 0 here as it does
  // after Yes below, so only the desktop's default shows what happened.
  CBaseInformationDlg<>::StoreAnswer(62204, IDNO);
  EXPECT_EQ(handler_.CheckAssociations(true), 0);
  EXPECT_EQ(XdgDefault("audio/mpeg"), "other.desktop\n");

  // The stored No is dropped before the same question gets the opposite answer.
  CBaseInformationDlg<>::ResetStoredAnswers();
  CBaseInformationDlg<>::CreateStoredAnswers();
  // A single Yes has to bring back both ".mp3" and ".wav". That they are still found as lost shows
  // that the No before did not make the check forget them.
  CBaseInformationDlg<>::StoreAnswer(62204, IDYES);
  EXPECT_EQ(handler_.CheckAssociations(true), 0);
  EXPECT_EQ(XdgDefault("audio/mpeg"), "sonvera.desktop\n");
  bool wavDefault = false;
  ASSERT_TRUE(handler_.CheckFileType(nullptr, L".wav", owned, wavDefault));
  EXPECT_TRUE(wavDefault);
  // ".ogg" also belongs to the other player now, but it has no mark, so the Yes must not claim it.
  bool oggDefault = true;
  ASSERT_TRUE(handler_.CheckFileType(nullptr, L".ogg", owned, oggDefault));
  EXPECT_FALSE(oggDefault);
}

TEST_F(RegistryHandlerTest, BeforeVistaTheClaimIsThePerUserKeyWithOneValue) {
  // A copy of the real version with only the number changed: 5.1 lies below Vista's 6.0, which
  // switches the handler to the per-user key.
  sonvera::win32::ReportedWindowsVersion xp = saved_;
  xp.major = 5;
  xp.minor = 1;
  sonvera::win32::SetReportedWindowsVersion(xp);
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.mp3";
  // Registry value names ignore case, so this "Progid" is the value read back below as "ProgID".
  Write(HKEY_CURRENT_USER, key, L"Progid", L"OtherPlayer.mp3");
  Write(HKEY_CURRENT_USER, key, L"Application", L"other.exe");
  EXPECT_FALSE(handler_.IsDefaultFor(kProgId, L".mp3"));
  handler_.ClaimFileType(*CRegistryHandler::FindFileTypeRow(L".mp3"));
  EXPECT_EQ(Read(HKEY_CURRENT_USER, key, L"ProgID"), kProgId);
  // Claiming overwrites the ProgID value and also removes the other one, because a leftover
  // "Application" would keep IsDefaultFor false.
  EXPECT_EQ(Read(HKEY_CURRENT_USER, key, L"Application"), L"<none>");
  EXPECT_TRUE(handler_.IsDefaultFor(kProgId, L".mp3"));
  // Every value must name the program's ProgID.
  Write(HKEY_CURRENT_USER, key, L"Application", L"other.exe");
  EXPECT_FALSE(handler_.IsDefaultFor(kProgId, L".mp3"));
  // Unregistering takes away just the value that names the program. It does so even though the
  // type no longer counts as its default, and the other program's value stays.
  handler_.UnregisterFileTypes();
  EXPECT_EQ(Read(HKEY_CURRENT_USER, key, L"ProgID"), L"<none>");
  EXPECT_EQ(Read(HKEY_CURRENT_USER, key, L"Application"), L"other.exe");
}

TEST_F(RegistryHandlerTest, BurnerKeyNamesAreSplitAtCommas) {
  // No setting gives the three built-in names. Names are trimmed, so "A, ,B" has an empty one in
  // the middle, and a comma at the end adds none. A comma directly after another starts the next
  // name instead of ending an empty one: "A,,B" gives "A" and ",B".
  struct Case {
    const wchar_t* configured;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"", {L"ORVEL_OVCDR", L"ORVEL_OVCDR_Base", L"Tarvik_Kelmo_ovcdr"}},
      {L"A, ,B", {L"A", L"", L"B"}},
      {L"A,,B", {L"A", L",B"}},
      {L" A ,B", {L"A", L"B"}},
      {L"A,", {L"A"}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> got;
    for (const OvString& name : CRegistryHandler::SplitBurnerKeys(OvString(c.configured)))
      got.emplace_back(static_cast<const wchar_t*>(name));
    EXPECT_EQ(got, c.names) << std::string(c.configured, c.configured + wcslen(c.configured));
  }
}

TEST_F(RegistryHandlerTest, TheBurnerIsFoundThroughItsKeyAndAMissingOneKeepsTheConfiguredPath) {
  // A file that does not exist. The call then returns false but still hands out the configured
  // path.
  const std::wstring missing = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot()) + L"\\no-burner.exe";
  ASSERT_TRUE(app_.WriteConfigString(L"install", L"BurnerPath", missing.c_str()));
  OvString path;
  EXPECT_FALSE(handler_.GetBurnerPath(path));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(path)), missing);
  const std::wstring program = ProgramPath();
  // The registry keeps the burner's folder and file name as two values, so the path is split at
  // its last backslash and the handler must join them again. The test binary serves as a burner
  // that exists.
  const size_t cut = program.rfind(L'\\');
  // This is the second of the built-in names in the case above. The first has no key after SetUp,
  // so the search must go on past a missing one.
  Write(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\ORVEL_OVCDR_Base", L"ProgramPath", program.substr(0, cut));
  Write(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\ORVEL_OVCDR_Base", L"ProgramEXE", program.substr(cut + 1));
  // The key is used although BurnerPath is still set to the missing file.
  EXPECT_TRUE(handler_.GetBurnerPath(path));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(path)), program);
  ASSERT_TRUE(app_.WriteConfigString(L"install", L"BurnerPath", L""));
}

TEST_F(RegistryHandlerTest, ProgramValuesAreBinaryOnly) {
  const BYTE data[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(handler_.WriteProgramValue(L"PrinterInfo", data, sizeof data));
  // Larger than the data, so a size of 5 can only be the stored length and not the buffer's.
  BYTE back[8] = {};
  DWORD size = 0;
  ASSERT_TRUE(handler_.ReadProgramValue(L"PrinterInfo", back, sizeof back, &size));
  EXPECT_EQ(size, sizeof data);
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
  // Written as text into the program's key, where ReadProgramValue must treat it like a value that
  // is not there.
  Write(HKEY_LOCAL_MACHINE, L"Software\\Orvel\\sonvera", L"LastUsedPrintCap", L"text");
  EXPECT_FALSE(handler_.ReadProgramValue(L"LastUsedPrintCap", nullptr, 0, &size));
  EXPECT_FALSE(handler_.ReadProgramValue(L"Missing", nullptr, 0, &size));
}

TEST_F(RegistryHandlerTest, TheAudioScannerKeyOfAnotherProgramSurvivesUnregistering) {
  const std::wstring key = L"Software\\Orvel\\Common\\Database\\AudioScanner";
  handler_.RegisterAudioScanner(true);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, L"Path"), ProgramPath());
  // With another path in the key, unregistering must recognise that the registration is not its
  // own and leave it.
  Write(HKEY_LOCAL_MACHINE, key, L"Path", L"C:\\Other\\scanner.exe");
  handler_.RegisterAudioScanner(false);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, L"Path"), L"C:\\Other\\scanner.exe");
  // Registering again replaces a registration whose program is gone.
  handler_.RegisterAudioScanner(true);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, L"Path"), ProgramPath());
  // Now Path names the program again, so this time the whole key goes.
  handler_.RegisterAudioScanner(false);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key));
}

TEST_F(RegistryHandlerTest, TheServicePathIsBoundedAndTerminated) {
  wchar_t path[128];
  GetServicePath(path, 128);
  // Without an add-on the path ends without a slash; with one, a slash and its name follow.
  EXPECT_STREQ(path, L"/audio/sonvera/tessaro");
  ASSERT_TRUE(app_.WriteConfigString(L"Service", L"ID_ADDON", L"photo"));
  GetServicePath(path, 128);
  EXPECT_STREQ(path, L"/audio/sonvera/tessaro/photo");
  wchar_t small[10];
  // The size counts characters including the terminator, so 10 leaves room for the nine of
  // "/audio/so".
  GetServicePath(small, 10);
  EXPECT_STREQ(small, L"/audio/so");
  // The fixed part has 22 characters; with the slash and 200 more the path would be 223 long, so
  // it is cut to 127 and the terminator.
  ASSERT_TRUE(app_.WriteConfigString(L"Service", L"ID_ADDON", std::wstring(200, L'x').c_str()));
  GetServicePath(path, 128);
  EXPECT_EQ(wcslen(path), 127u);
  ASSERT_TRUE(app_.WriteConfigString(L"Service", L"ID_ADDON", L""));
}

}  // namespace
