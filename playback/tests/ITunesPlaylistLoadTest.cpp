// The player's playlist opens iTunes files: a library file (written by
// python's plistlib) gives the titles of its last playlist without the
// protected one, the exported text list its lines with a location.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/SetupPlaylist.h"
#include "playlists/PlaylistITunesXML.h"
#include "playlists/tests/ITunesLibraryFixture.h"

namespace {

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

struct Library final : IFileInfoLibrary {
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return true; }
};

class ITunesPlaylistLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/itunes-playlist-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetFileInfoLibrary(&library_);
    CPlaylistITunesXML::SetReportMessage([](UINT, const wchar_t*) {});
    list_ = new CSetupPlaylist(&owner_, 7);
    list_->AddReference();
  }
  void TearDown() override {
    list_->ReleaseReference();
    SetFileInfoLibrary(nullptr);
    CPlaylistITunesXML::SetReportMessage(nullptr);
  }
  std::wstring Mapped(const std::string& name) { return sonvera::win32::HostToMappedPath(dir_ + "/" + name); }
  std::wstring Sound(const std::string& name) {
    EXPECT_EQ(itunestest::MakeSound(dir_ + "/" + name), "");
    return Mapped(name);
  }
  std::string Names() {
    std::string s;
    for (int i = 0; i < list_->GetCount(); ++i) {
      const std::wstring path = static_cast<const wchar_t*>(list_->GetEntryFileInfo(i)->GetPath());
      std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
      name = name.substr(0, name.find(L'.'));
      if (!s.empty()) s += ' ';
      s += sonvera::win32::WideToUtf8(name);
    }
    return s;
  }

  Owner owner_;
  Library library_;
  std::string dir_;
  CSetupPlaylist* list_ = nullptr;
};

TEST_F(ITunesPlaylistLoadTest, ALibraryFileGivesItsLastPlaylist) {
  itunestest::Library library;
  int id = 0;
  for (const char* name : {"a", "b", "c", "d"})
    library.Add(++id).Text("WinPath", sonvera::win32::WideToUtf8(Sound(std::string(name) + ".wav")));
  library.tracks[1].Flag("Protected", true);
  library.playlists = {{"Erste", -1, {1, 2}}, {"Letzte", -1, {3, 2, 1}}};
  ASSERT_EQ(library.WriteTo(dir_ + "/Library.xml"), "");
  EXPECT_EQ(list_->LoadPath(Mapped("Library.xml").c_str(), 0, nullptr, nullptr), 2);
  EXPECT_EQ(Names(), "c a");
  // Opening the file wrote no playlist files.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(entry.path().extension(), ".ovpl") << entry.path();
  // A file that is no library gives nothing.
  std::ofstream(dir_ + "/broken.xml") << "<plist><dict><key>Tracks";
  CSetupPlaylist* other = new CSetupPlaylist(&owner_, 8);
  other->AddReference();
  EXPECT_LE(other->LoadPath(Mapped("broken.xml").c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(other->GetCount(), 0);
  other->ReleaseReference();
}

TEST_F(ITunesPlaylistLoadTest, TheTextListGivesItsLinesWithALocation) {
  const std::wstring a = Sound("a.wav"), b = Sound("b.wav");
  auto line = [](const std::wstring& location) {
    std::wstring out;
    for (int i = 0; i < 26; ++i) out += L"x\t";
    return out + location + L"\r\n";
  };
  const std::wstring text = L"Name\tK\u00fcnstler\r\n" + line(b) + L"kurz\r\n" + line(a);
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  std::ofstream(dir_ + "/list.txt", std::ios::binary) << bytes;
  EXPECT_EQ(list_->LoadPath(Mapped("list.txt").c_str(), 0, nullptr, nullptr), 2);
  EXPECT_EQ(Names(), "b a");
}

}  // namespace
