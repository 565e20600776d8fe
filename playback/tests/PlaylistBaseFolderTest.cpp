// Where a moved title is looked for: the base folder the deck load, the
// checked insertion and the check before play hand to the file check, for
// the main playlist in each of its states and titles on every kind of path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "playback/tests/ProgramPlayerSupport.h"
#include "playlists/PlaylistJorvo.h"

namespace {

// Records the base folder it is given and finds nothing.
struct RecordingCheck final : media_detail::COrvelFM {
  bool ChecksFilesBeforePlay() const override { return true; }
  int CheckFileBeforePlay(CFileInfo*, bool, bool, const wchar_t* baseFolder) override {
    bases.emplace_back(baseFolder != nullptr ? baseFolder : L"(null)");
    return ePlayNotUsable;
  }
  std::vector<std::wstring> bases;
};

// The folder part of a Windows path, its last backslash included.
std::wstring FolderOf(const std::wstring& path) {
  const size_t sep = path.find_last_of(L'\\');
  return sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
}

class PlaylistBaseFolderTest : public program_player::ProgramPlayerTest {
 protected:
  void TearDown() override {
    media_detail::COrvelFM::SetInstance(nullptr);
    ProgramPlayerTest::TearDown();
  }
};

TEST_F(PlaylistBaseFolderTest, TheDeckTheInsertionAndThePlayCheckLookInTheFoldersTheyDidBefore) {
  enum List { eUnnamed, eSavedUnnamed, eNamedMapped, eNamedUnc, eNamedMissing, eNamedWithoutFile };
  struct ListCase {
    const char* what;
    List state;
    std::wstring path;  // of the list's own record
  };
  const std::vector<ListCase> lists = {
      {"unnamed", eUnnamed, L""},
      {"saved, never named", eSavedUnnamed, sonvera::win32::HostToMappedPath(dir_ + "/gespeichert.ovpl")},
      {"named, mapped drive", eNamedMapped, L"Z:\\Listen\\meine.ovpl"},
      {"named, network path", eNamedUnc, L"\\\\server\\freigabe\\Listen\\party.m3u"},
      {"named, file and folder missing", eNamedMissing, L"Q:\\gibt\\es\\nicht.ovpl"},
      {"named without a file", eNamedWithoutFile, L""},
  };
  const std::vector<std::wstring> titles = {
      L"Z:\\Musik\\Album\\lied.wav",            // absolute, mapped drive
      L"\\\\server\\freigabe\\Musik\\lied.wav",  // network path
      L"lied.wav",                              // relative, no folder
      L"Unter\\lied.wav",                       // relative with a folder
      L"Q:\\fehlt\\ganz\\lied.wav",             // missing, folder too
  };
  RecordingCheck check;
  media_detail::COrvelFM::SetInstance(&check);
  for (const ListCase& l : lists) {
    list_->Clear();
    if (l.state == eUnnamed) {
      // as the player made it
    } else if (l.state == eSavedUnnamed) {
      ASSERT_TRUE(list_->SaveAs(l.path.c_str(), false, OvPlaylist::CPlaylist::eFormatOv));
    } else {
      CFileInfo own;
      own.SetPathText(l.path.c_str());
      own.SetFileType(CFileInfo::eTypePlaylist);
      list_->SetOwnRecord(own);
    }
    const bool hasFile = !l.path.empty();
    for (const std::wstring& title : titles) {
      SCOPED_TRACE(std::string(l.what) + " / " + std::string(title.begin(), title.end()));
      CFileInfo record;
      record.SetPathText(title.c_str());
      record.SetFileType(CFileInfo::eTypeWav);
      // The deck: the list's folder when the list has a file, else the title's.
      const std::wstring deck = hasFile ? FolderOf(l.path) : FolderOf(title);
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(CJorvoSetup::GetPlaylistBaseFolder(record))), deck);
      // The checked insertion: the list's folder when the list is named,
      // else the title's.
      const bool named = l.state != eUnnamed && l.state != eSavedUnnamed;
      const std::wstring insertion = named ? FolderOf(l.path) : FolderOf(title);
      check.bases.clear();
      EXPECT_EQ(list_->InsertRecord(record, 0, CSetupPlaylist::eInsertCheck, nullptr), 1);
      ASSERT_EQ(check.bases.size(), 1u);
      EXPECT_EQ(check.bases[0], insertion);
      // The check before play of a missing title: the list's folder when
      // the list has a file, else none.
      const std::wstring play = hasFile ? FolderOf(l.path) : std::wstring();
      list_->Clear();
      list_->InsertFileAt(-1, record);
      check.bases.clear();
      EXPECT_EQ(list_->CheckEntry(0, 1), CSetupPlaylist::eFileMissing);
      ASSERT_EQ(check.bases.size(), 1u);
      EXPECT_EQ(check.bases[0], play);
      list_->Clear();
    }
  }
}

}  // namespace
