/*
 * Drives the association registration through its COM interface and judges it by what it leaves
 * behind: the desktop entry, the MIME package and mimeapps.list, read back as text or handed to
 * the desktop's own tools. Before each case the fixture clears those files, describes one
 * application in the registry and then creates the registration object, so a case starts with no
 * default set. Clearing reaches into the shared XDG directories, so other tests in the same
 * process lose what they stored there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/shell/AssociationRegistration.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/system/Uuid.h"

using namespace sonvera::win32;

namespace {

// Serves both as the value name under RegisteredApplications and as the name the cases pass in.
// The cases spell out the resulting file names, so a change here means checking those too.
const wchar_t kApp[] = L"Sonvera Test";
const wchar_t kCapabilities[] = L"Software\\Maker\\sonvera-test\\Capabilities";

// A null name writes the key's default value. The byte count includes the terminating zero. A
// failed assertion leaves only this helper, not the caller, so SetUp carries on after it.
void SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// A file that cannot be opened yields an empty string, so a case notices a missing file through a
// search that finds nothing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A registered application with two extensions: ".mp3", which the MIME
// database knows, and ".ovpl", which it does not. Its program is a link
// whose name has a blank, so the desktop entry must quote it.
class AssociationRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot();
    // Both variables must be set, as a std::string cannot be built from a null pointer.
    data_ = std::getenv("XDG_DATA_HOME");
    config_ = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(data_ + "/applications");
    std::filesystem::remove_all(data_ + "/mime");
    std::filesystem::remove(config_ + "/mimeapps.list");
    program_ = root_ + "/my player";
    // Removes the link itself, not its target. Without this, create_symlink would throw on a link
    // left by the previous case.
    std::filesystem::remove(program_);
    std::filesystem::create_symlink("/bin/true", program_);
    // The path stands unquoted in front of the quoted argument although it contains a blank. The
    // first case expects the whole path in the Exec line, with %1 turned into %f.
    const std::wstring command = HostToMappedPath(program_) + L" \"%1\"";
    SetString(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", kApp, kCapabilities);
    SetString(HKEY_LOCAL_MACHINE, std::wstring(kCapabilities) + L"\\FileAssociations", L".mp3", L"SONVERA_TEST.mp3");
    SetString(HKEY_LOCAL_MACHINE, std::wstring(kCapabilities) + L"\\FileAssociations", L".ovpl", L"SONVERA_TEST.ovpl");
    for (const wchar_t* progId : {L"SONVERA_TEST.mp3", L"SONVERA_TEST.ovpl"}) {
      SetString(HKEY_CLASSES_ROOT, progId, nullptr, std::wstring(progId).find(L"mp3") != std::wstring::npos
                                                         ? L"MP3-Audio"
                                                         : L"ORVEL Playlist");
      SetString(HKEY_CLASSES_ROOT, std::wstring(progId) + L"\\shell\\open\\command", nullptr, command);
    }
    ASSERT_EQ(SHCreateAssociationRegistration(IID_IApplicationAssociationRegistration,
                                              reinterpret_cast<void**>(&registration_)),
              S_OK);
  }
  void TearDown() override {
    // The pointer is still null if SetUp failed before creating the object, and googletest runs
    // TearDown even then.
    if (registration_) registration_->Release();
  }

  std::string Entry() { return data_ + "/applications/sonvera-test.desktop"; }

  std::string root_, data_, config_, program_;
  IApplicationAssociationRegistration* registration_ = nullptr;
};

TEST_F(AssociationRegistration, TheDefaultIsAValidDesktopEntryThatXdgMimeNames) {
  // Starts as the opposite of the expected answer, so the check also proves that the call wrote
  // its result.
  BOOL isDefault = TRUE;
  ASSERT_EQ(registration_->QueryAppIsDefault(L".mp3", AT_FILEEXTENSION, AL_EFFECTIVE, kApp, &isDefault), S_OK);
  EXPECT_FALSE(isDefault);

  ASSERT_EQ(registration_->SetAppAsDefault(kApp, L".mp3", AT_FILEEXTENSION), S_OK);
  ASSERT_EQ(registration_->QueryAppIsDefault(L".MP3", AT_FILEEXTENSION, AL_EFFECTIVE, kApp, &isDefault), S_OK);
  EXPECT_TRUE(isDefault);
  // isDefault is TRUE from the query before. The new default counts for the effective level but
  // not for the machine level.
  ASSERT_EQ(registration_->QueryAppIsDefault(L".mp3", AT_FILEEXTENSION, AL_MACHINE, kApp, &isDefault), S_OK);
  EXPECT_FALSE(isDefault);
  LPWSTR current = nullptr;
  ASSERT_EQ(registration_->QueryCurrentDefault(L".mp3", AT_FILEEXTENSION, AL_EFFECTIVE, &current), S_OK);
  EXPECT_EQ(std::wstring(current), L"sonvera-test.desktop");
  // The returned string belongs to the caller and comes from the COM task allocator.
  CoTaskMemFree(current);

  const std::string entry = ReadText(Entry());
  EXPECT_NE(entry.find("Exec=\"" + program_ + "\" %f\n"), std::string::npos) << entry;
  // Only the type of the extension that was set is listed; ".ovpl" is registered too but was not
  // asked for.
  EXPECT_NE(entry.find("MimeType=audio/mpeg;\n"), std::string::npos) << entry;
  sonvera::testing::ToolResult validate = sonvera::testing::RunTool({"desktop-file-validate", Entry()});
  EXPECT_EQ(validate.exitCode, 0) << validate.out + validate.err;
  sonvera::testing::ToolResult query = sonvera::testing::RunTool({"xdg-mime", "query", "default", "audio/mpeg"});
  EXPECT_EQ(query.out, "sonvera-test.desktop\n");
}

TEST_F(AssociationRegistration, AnUnknownExtensionGetsATypeOfItsOwn) {
  // The extension is given without its dot here and must still match the registered ".ovpl".
  ASSERT_EQ(registration_->SetAppAsDefault(kApp, L"ovpl", AT_FILEEXTENSION), S_OK);
  ASSERT_EQ(registration_->SetAppAsDefault(kApp, L".mp3", AT_FILEEXTENSION), S_OK);
  const std::string package = data_ + "/mime/packages/sonvera-test.xml";
  sonvera::testing::ToolResult lint = sonvera::testing::RunTool({"xmllint", "--noout", package});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_NE(ReadText(package).find("<glob pattern=\"*.ovpl\"/>"), std::string::npos);
  // The MIME database of the user, built by update-mime-database, has the glob.
  EXPECT_NE(ReadText(data_ + "/mime/globs2").find("application/x-sonvera-test-ovpl:*.ovpl"),
            std::string::npos);
  const std::string entry = ReadText(Entry());
  // The second call must extend the entry and keep the type written by the first, hence both types
  // in one line.
  EXPECT_NE(entry.find("MimeType=application/x-sonvera-test-ovpl;audio/mpeg;\n"), std::string::npos) << entry;
  BOOL all = FALSE;
  // True only because both registered extensions were set above.
  ASSERT_EQ(registration_->QueryAppIsDefaultAll(AL_USER, kApp, &all), S_OK);
  EXPECT_TRUE(all);
  sonvera::testing::ToolResult query =
      sonvera::testing::RunTool({"xdg-mime", "query", "default", "application/x-sonvera-test-ovpl"});
  EXPECT_EQ(query.out, "sonvera-test.desktop\n");
}

TEST_F(AssociationRegistration, ClearingRemovesOnlyTheRegisteredApplicationsDefaults) {
  {
    std::filesystem::create_directories(config_);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the registration reads it.
    std::ofstream(config_ + "/mimeapps.list") << "# kept\n[Default Applications]\ntext/plain=editor.desktop\n";
  }
  ASSERT_EQ(registration_->SetAppAsDefault(kApp, L".mp3", AT_FILEEXTENSION), S_OK);
  std::string list = ReadText(config_ + "/mimeapps.list");
  // The new line joins the existing section, and the comment and the foreign default stay where
  // they were.
  EXPECT_NE(list.find("# kept\n[Default Applications]\ntext/plain=editor.desktop\naudio/mpeg=sonvera-test.desktop\n"),
            std::string::npos)
      << list;
  ASSERT_EQ(registration_->ClearUserAssociations(), S_OK);
  list = ReadText(config_ + "/mimeapps.list");
  // The default is gone; the list of added associations may keep naming it.
  EXPECT_NE(list.find("# kept\n[Default Applications]\ntext/plain=editor.desktop\n[Added Associations]\n"),
            std::string::npos)
      << list;
  // The pattern has a line break right after the name, so an entry that ends in a semicolon does
  // not match it.
  EXPECT_EQ(list.find("audio/mpeg=sonvera-test.desktop\n"), std::string::npos) << list;
}

TEST_F(AssociationRegistration, RefusesWhatIsNotRegistered) {
  // Set to TRUE to show that the failing query still resets the answer to FALSE.
  BOOL isDefault = TRUE;
  EXPECT_EQ(registration_->QueryAppIsDefault(L".mp3", AT_FILEEXTENSION, AL_EFFECTIVE, L"Nobody", &isDefault),
            HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_FALSE(isDefault);
  // The application exists, but ".flac" is not among its FileAssociations.
  EXPECT_EQ(registration_->SetAppAsDefault(kApp, L".flac", AT_FILEEXTENSION), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(registration_->SetAppAsDefault(kApp, L"http", AT_URLPROTOCOL), E_NOTIMPL);
  // Refused calls must not leave a desktop entry behind.
  EXPECT_FALSE(std::filesystem::exists(Entry()));
  void* other = nullptr;
  EXPECT_EQ(SHCreateAssociationRegistration(IID_IUnknown, &other), E_NOINTERFACE);
}

}  // namespace
