// A block's title click shows its song through the program's actions; a
// library-kind row is read afresh from its location first, and a failed
// read shows nothing.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adviser/LirumAdviserCtrl.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"

namespace {

// The file-system manager's reads: the paths asked, in order; a path it
// knows gives a record with that title, any other path fails.
struct ScriptedManager : media_detail::COrvelFM {
  // The path is noted before the lookup, so a failed read shows up in `asked` too. The "read
  // fails" case relies on this: it expects one request and nothing shown.
  bool GetFileInfo(const OvOSAL::OvPath& path, CFileInfo& record, int, int) override {
    asked.push_back(static_cast<const wchar_t*>(path.ToString()));
    auto found = known.find(asked.back());
    if (found == known.end()) return false;
    record.SetPathText(path.ToString());
    record.SetTitle(found->second.c_str());
    return true;
  }
  std::map<std::wstring, std::wstring> known;
  std::vector<std::wstring> asked;
};

// Stands in for the program and notes the titles it is asked to show. The title is enough to tell
// the records apart: "Listed" is the row as given, "Fresh" the record the manager read.
struct Shown : CLirumAdviserCtrl::IActions {
  bool PlayPreview(const CFileInfo&) override { return false; }
  void StopPlayers() override {}
  bool IsPreviewPlaying() override { return false; }
  bool ToggleFavourite(CFileInfo&) override { return false; }
  bool ShowLibraryFile(const CFileInfo& record) override {
    library.push_back(static_cast<const wchar_t*>(record.GetTitle()));
    return true;
  }
  bool ShowArtist(const wchar_t*) override { return false; }
  bool IsExplorerViewActive() override { return explorer; }
  bool ShowFileInExplorer(const CFileInfo& record) override {
    inExplorer.push_back(static_cast<const wchar_t*>(record.GetTitle()));
    return true;
  }
  std::vector<std::wstring> library, inExplorer;
  bool explorer = false;
};

TEST(AdviserShowFile, ALibraryKindRowIsReadAfreshFromItsLocation) {
  struct Case {
    const char* what;
    bool libraryKind;
    bool readable;
    bool explorer;
    std::vector<std::wstring> asked, library, inExplorer;
  } const cases[] = {
      {"plain record", false, true, false, {}, {L"Listed"}, {}},
      {"plain record, explorer", false, true, true, {}, {}, {L"Listed"}},
      {"library kind, read", true, true, false, {L"C:\\Musik\\Jazz"}, {L"Fresh"}, {}},
      {"library kind, read, explorer", true, true, true, {L"C:\\Musik\\Jazz"}, {}, {L"Fresh"}},
      {"library kind, read fails", true, false, false, {L"C:\\Musik\\Jazz"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedManager manager;
    // The key is the folder, not the song's full path: the expected read for "C:\Musik\Jazz\So
    // What.mp3" is "C:\Musik\Jazz". Leaving the key out makes that read fail.
    if (c.readable) manager.known[L"C:\\Musik\\Jazz"] = L"Fresh";
    media_detail::COrvelFM::SetInstance(&manager);
    Shown actions;
    actions.explorer = c.explorer;
    CLirumAdviserCtrl::SetActions(&actions);
    CFileInfo record;
    record.SetPathText(L"C:\\Musik\\Jazz\\So What.mp3");
    record.SetTitle(L"Listed");
    // The flag is added to the kind bits already there, so the two kinds of row differ in this bit
    // alone.
    if (c.libraryKind) record.SetKindFlags(record.GetKindFlags() | CFileInfo::eKindLibraryFlag16);
    {
      // The inner block ends the control's life while the manager and the actions it may call are
      // still installed.
      CLirumAdviserCtrl control;
      control.ShowFileInLibrary(record);
      EXPECT_FALSE(control.IsBusy()) << "the busy flag outlived the call";
    }
    // Both pointers name locals of this pass of the loop and must be taken back before those go
    // out of scope.
    CLirumAdviserCtrl::SetActions(nullptr);
    media_detail::COrvelFM::SetInstance(nullptr);
    EXPECT_EQ(c.asked, manager.asked);
    EXPECT_EQ(c.library, actions.library);
    EXPECT_EQ(c.inExplorer, actions.inExplorer);
  }
}

}  // namespace
