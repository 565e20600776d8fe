// The properties dialog over a real MP3 file (made by sox and lame): what
// the user types and confirms reaches the file's ID3v2 tag through the tag
// write-back, as eyeD3 and mutagen read it; a year that does not validate
// leaves the record alone, so the file stays byte for byte as it was.
#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/FileInfoArray.h"
#include "media/dialogs/FileInfoDlgEx.h"
#include "media/dialogs/FileProperties.h"
#include "media/dialogs/InfoPages.h"
#include "media/dialogs/MultiInfoPage.h"
#include "media/FileInfoEx.h"
#include "media/tests/TagTestUtil.h"
#include "platform/mfc/tests/DialogTestSupport.h"

namespace {

using namespace mfc_dialog_test;
using mediatest::HaveTool;
using mediatest::Mapped;
using mediatest::ReadBytes;
using mediatest::RunTool;

// Finds a control among the direct children of the given window. For a control on a page the
// page's handle is needed, not the dialog's.
HWND Item(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)); }
void SetText(HWND dialog, UINT id, const wchar_t* text) { ::SetWindowTextW(Item(dialog, id), text); }
void Click(HWND dialog, UINT id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}

// Each test starts from a fresh MP3 file and a record loaded from it. The dialog changes only the
// record; the file follows through a CWriteContentInfo, and the outside tools then read the file
// itself.
class PropertiesWriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("eyeD3") || !HaveTool("mutagen-inspect"))
      GTEST_SKIP() << "sox, lame, eyeD3 and mutagen-inspect are needed";
    ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
    // The registration is static while the core belongs to the fixture, so TearDown takes it back
    // before the core is destroyed.
    CWriteContentInfo::SetId3Core(&core);
    CWriteContentInfo::SetMp3Options(false, true);
    path = MakeMp3("lied", "Lied");
    record.AddRef();
    Load(path, record);
    // A failing ASSERT inside Load leaves only Load. This check of the title stops the test if the
    // record was not filled.
    ASSERT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetTitle())), L"Lied");
  }
  void TearDown() override { CWriteContentInfo::SetId3Core(nullptr); }

  // File name and title are given separately, so a test with several files can tell them apart by
  // title; artist, album, year and genre are the same in each.
  std::string MakeMp3(const std::string& name, const std::string& title) {
    const std::string wav = dir + "/" + name + ".wav", mp3 = dir + "/" + name + ".mp3";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"})
                      .exitCode);
    const auto made = RunTool({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", title, "--ta", "Anna", "--tl",
                               "Erstes", "--ty", "1999", "--tg", "Rock", wav, mp3});
    EXPECT_EQ(0u, made.exitCode) << made.output;
    std::remove(wav.c_str());
    return mp3;
  }
  // GetFileInfo fills the record from the path first, then ReadMp3Tags adds the tags to that same
  // record. The record is marked as up to date only after both have succeeded.
  void Load(const std::string& file, CFileInfo& into) {
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(file).c_str()), into, 0, 0));
    ASSERT_TRUE(ReadMp3Tags(&into, &core));
    into.SetUpToDate(true);
  }

  // What the file-list view does after the dialog: the tags are written
  // back when the user confirmed a change.
  void WriteIfChanged(INT_PTR code, const CFileProperties& dialog) {
    if (code == IDCANCEL || !dialog.IsModified()) return;
    CWriteContentInfo writer(false, false);
    ASSERT_TRUE(writer.WriteTags(&record, false, false, true));
  }

  // Without an argument it reads the file at path, the one most tests of this fixture work on.
  std::string EyeD3(const std::string& file = {}) {
    const auto shown = RunTool({"eyeD3", "--no-color", file.empty() ? path : file});
    EXPECT_EQ(0u, shown.exitCode) << shown.output;
    return shown.output;
  }
  // Reads whatever path names at the moment, so a test that makes another file must set path to it
  // first.
  std::string Mutagen() {
    const auto shown = RunTool({"mutagen-inspect", path});
    EXPECT_EQ(0u, shown.exitCode) << shown.output;
    return shown.output;
  }

  COvID3v2Core core{Mapped(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  std::string dir = mediatest::ScratchDir("properties-writeback");
  std::string path;
  CFileInfo record;
};

// Title and artist go through the keyboard: focus, select everything with 0 and -1, then type, so
// that the new text replaces the old one instead of being inserted into it. The year is set
// directly.
TEST_F(PropertiesWriteBack, WhatIsTypedAndConfirmedIsInTheFile) {
  Owner owner;
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  owner.Steps({[&](HWND d) {
    ::SetFocus(Item(d, CFileProperties::IDC_SONGTITLE));
    ::SendMessageW(Item(d, CFileProperties::IDC_SONGTITLE), EM_SETSEL, 0, -1);
    hl::Type(L"Neuer Titel");
    ::SetFocus(Item(d, CFileProperties::IDC_ARTIST));
    ::SendMessageW(Item(d, CFileProperties::IDC_ARTIST), EM_SETSEL, 0, -1);
    hl::Type(L"Berta");
    SetText(d, CFileProperties::IDC_YEAR, L"2004");
    // Return stands for the OK button here, which the result IDOK below confirms.
    Press(VK_RETURN);
  }});
  const INT_PTR code = dialog.DoModal();
  EXPECT_EQ(code, IDOK);
  WriteIfChanged(code, dialog);
  const std::string eyed3 = EyeD3();
  EXPECT_NE(eyed3.find("title: Neuer Titel"), std::string::npos) << eyed3;
  EXPECT_NE(eyed3.find("artist: Berta"), std::string::npos) << eyed3;
  EXPECT_NE(eyed3.find("album: Erstes"), std::string::npos) << eyed3;
  const std::string mutagen = Mutagen();
  EXPECT_NE(mutagen.find("TIT2=Neuer Titel"), std::string::npos) << mutagen;
  EXPECT_NE(mutagen.find("TPE1=Berta"), std::string::npos) << mutagen;
  // The bare number is looked for, without a frame name: ID3v2.3 keeps the year in TYER, ID3v2.4
  // in TDRC.
  EXPECT_NE(mutagen.find("2004"), std::string::npos) << mutagen;
}

// The year 20045 lies above the limit of 9999. Title and artist were typed correctly in the same
// step, yet neither may reach the record, because OK takes over all fields or none.
TEST_F(PropertiesWriteBack, AnInvalidYearWritesNothing) {
  const std::vector<unsigned char> before = ReadBytes(path);
  Owner owner;
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  // Lives outside the steps, because its texts are read after the dialog has ended; a local object
  // would be gone with the first step.
  std::unique_ptr<MessageBoxCatcher> catcher;
  owner.Steps({
      [&](HWND d) {
        SetText(d, CFileProperties::IDC_SONGTITLE, L"Anderer Titel");
        SetText(d, CFileProperties::IDC_ARTIST, L"Berta");
        SetText(d, CFileProperties::IDC_YEAR, L"20045");
        // Must exist before the click, since the message box comes up while Click is still
        // running.
        catcher = std::make_unique<MessageBoxCatcher>(d);
        Click(d, IDOK);
      },
      [&](HWND d) { Click(d, IDCANCEL); },
  });
  const INT_PTR code = dialog.DoModal();
  // The dialog stayed open after the failed OK, so the second step could end it; the code is that
  // of its cancel.
  EXPECT_EQ(code, IDCANCEL);
  ASSERT_TRUE(catcher);
  EXPECT_EQ(catcher->texts(), std::vector<std::wstring>{L"Geben Sie eine ganze Zahl zwischen 0 und 9999 ein."});
  EXPECT_FALSE(dialog.IsModified());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetTitle())), L"Lied");
  // Goes through the usual write-back on purpose: with this code it has to return without writing,
  // and the byte comparison below proves it.
  WriteIfChanged(code, dialog);
  EXPECT_EQ(ReadBytes(path), before);
  const std::string eyed3 = EyeD3();
  EXPECT_NE(eyed3.find("title: Lied"), std::string::npos) << eyed3;
  EXPECT_NE(eyed3.find("artist: Anna"), std::string::npos) << eyed3;
}

// The first OK fails on the year 20045 and leaves the dialog open. The second step mends the year
// alone, so "Berta" in the file shows that the artist typed earlier was still in its field.
TEST_F(PropertiesWriteBack, AfterTheYearIsMendedOkWritesEveryField) {
  Owner owner;
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  std::unique_ptr<MessageBoxCatcher> catcher;
  owner.Steps({
      [&](HWND d) {
        SetText(d, CFileProperties::IDC_ARTIST, L"Berta");
        SetText(d, CFileProperties::IDC_YEAR, L"20045");
        catcher = std::make_unique<MessageBoxCatcher>(d);
        Click(d, IDOK);
      },
      [&](HWND d) {
        SetText(d, CFileProperties::IDC_YEAR, L"2001");
        Click(d, IDOK);
      },
  });
  const INT_PTR code = dialog.DoModal();
  EXPECT_EQ(code, IDOK);
  ASSERT_TRUE(catcher);
  // One message only: the second OK must pass the validation without another box.
  EXPECT_EQ(catcher->texts().size(), 1u);
  WriteIfChanged(code, dialog);
  const std::string mutagen = Mutagen();
  EXPECT_NE(mutagen.find("TPE1=Berta"), std::string::npos) << mutagen;
  EXPECT_NE(mutagen.find("2001"), std::string::npos) << mutagen;
}

// "Ersetzen" beside the artist: the dialog ends with 4562 and the artist
// goes into every other file of the list, whose other tags stay.
TEST_F(PropertiesWriteBack, ReplacingTheArtistReachesEveryFileOfTheList) {
  const std::string second = MakeMp3("zwei", "Zweites Lied"), third = MakeMp3("drei", "Drittes Lied");
  CFileInfoArray list;
  // The edited record is itself the first entry of the list, as it is when the dialog is opened
  // from a list of files.
  list.Add(&record);
  // The other two are loaded from their own files, so that each brings its own title.
  for (const std::string& file : {second, third}) {
    auto* other = new CFileInfo;
    Load(file, *other);
    list.Add(other);
  }
  Owner owner;
  CFileProperties dialog(&record, owner.wnd(), CFileProperties::IDD_SINGLE);
  owner.Steps({[&](HWND d) {
    SetText(d, CFileProperties::IDC_ARTIST, L"Carla");
    // The dialog is ended with Return. The replace id is handed to ApplyToFiles further down, so
    // the test covers the spreading over the list and not the button.
    Press(VK_RETURN);
  }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  {
    CWriteContentInfo writer(true, false);
    // The edited record is written on its own, because ApplyToFiles leaves it out: the list has
    // three entries and the result is 2.
    ASSERT_TRUE(writer.WriteTags(&record, false, false, true));
    EXPECT_EQ(ApplyToFiles(dialog, list, &record, CFileProperties::IDC_REPLACE_ARTIST, &writer), 2);
    // Waits until the queued writes are done; reading the files earlier could still find the old
    // artist. A failed write would show in the count that follows.
    ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
    EXPECT_EQ(writer.GetFailedWrites(), 0);
  }
  // Goes over all three files, the edited one included. The title differs from file to file, so it
  // shows that only the artist was spread and not the whole record.
  for (const auto& [file, title] : {std::pair{path, "Lied"}, std::pair{second, "Zweites Lied"},
                                    std::pair{third, "Drittes Lied"}}) {
    const std::string eyed3 = EyeD3(file);
    EXPECT_NE(eyed3.find("artist: Carla"), std::string::npos) << eyed3;
    EXPECT_NE(eyed3.find(std::string("title: ") + title), std::string::npos) << eyed3;
    EXPECT_NE(eyed3.find("album: Erstes"), std::string::npos) << eyed3;
  }
}

// The multi-file page over two real files with different titles and the
// same album: the typed artist reaches both files, the titles (not on the
// page) and the untouched year stay.
TEST_F(PropertiesWriteBack, TheMultiFilePageWritesWhatWasTypedIntoEveryFile) {
  const std::string second = MakeMp3("zwei", "Zweites Lied");
  CFileInfoArray list;
  auto* one = new CFileInfoEx;
  auto* two = new CFileInfoEx;
  Load(path, *one);
  Load(second, *two);
  list.Add(one);
  list.Add(two);
  // The merged record is set by hand and has no year, although both files say 1999. The page's
  // year field therefore starts empty, and leaving it so must not remove the year from the files.
  CFileInfoEx merged;
  merged.SetPathText(one->GetPath());
  merged.SetFileType(CFileInfo::eTypeMp3);
  merged.SetAlbum(L"Erstes");
  // Both files share this artist, so the field is filled and the typed "Carla" replaces a value
  // that was shown.
  merged.SetArtist(L"Anna");
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Eigenschaften", WS_POPUP, CRect(0, 0, 500, 500), nullptr,
                              0));
  CMultiInfoPage page(&parent);
  ASSERT_TRUE(page.Create(CMultiInfoPage::IDD, &parent));
  page.SetSelection(true, list);
  page.SetFileInfo(&merged);
  SetText(page.GetSafeHwnd(), CMultiInfoPage::IDC_ARTIST, L"Carla");
  // Brings the typed text into the page before it is applied; without this ApplyToFileInfo would
  // not see "Carla".
  ASSERT_TRUE(page.UpdateData(TRUE));
  {
    // The writer lives only in this block, so it is gone before the windows are destroyed and the
    // files are read.
    CWriteContentInfo writer(true, false);
    for (CFileInfo* r : {static_cast<CFileInfo*>(one), static_cast<CFileInfo*>(two)}) {
      // Each record is changed first and written right after, since WriteTags takes its values
      // from the record.
      ASSERT_EQ(page.ApplyToFileInfo(r, IDOK), 1);
      ASSERT_TRUE(writer.WriteTags(r, false, false, true));
    }
  }
  // The page is a child window and goes before its parent; both windows are destroyed before the
  // C++ objects leave the scope.
  page.DestroyWindow();
  parent.DestroyWindow();
  for (const auto& [file, title] : {std::pair{path, "Lied"}, std::pair{second, "Zweites Lied"}}) {
    const std::string eyed3 = EyeD3(file);
    EXPECT_NE(eyed3.find("artist: Carla"), std::string::npos) << eyed3;
    EXPECT_NE(eyed3.find(std::string("title: ") + title), std::string::npos) << eyed3;
    EXPECT_NE(eyed3.find("1999"), std::string::npos) << eyed3;
  }
}

// The file-information dialog over an MP3 file with further text frames
// and a picture (made by lame): the "ID3-Erweiterung" page shows the
// file's frames, and what is typed there, emptied or removed with
// "Bild entfernen" reaches the file, as mutagen reads it; the other frames
// stay.
TEST_F(PropertiesWriteBack, TheExtensionFramesAndARemovedPictureReachTheFile) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the picture";
  const std::string png = dir + "/bild.png", wav = dir + "/rahmen.wav";
  // From here on Mutagen() reads this file instead of the one made in SetUp.
  path = dir + "/rahmen.mp3";
  ASSERT_EQ(0u, RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v",
                         "1", png})
                    .exitCode);
  ASSERT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"}).exitCode);
  // Writes the frames TCOM, TPE2 and TPOS by name and embeds the picture, so that there is one
  // frame to change, one to empty, one with a part number and one picture to remove. TEXT is
  // missing and has to be created by the dialog.
  const auto made = RunTool({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", "Lied", "--ta", "Anna", "--tg",
                             "Rock", "--tv", "TCOM=Bach", "--tv", "TPE2=Orchester A", "--tv", "TPOS=1/2", "--ti", png,
                             wav, path});
  ASSERT_EQ(0u, made.exitCode) << made.output;
  // The picture must be in the file beforehand, otherwise its absence at the end would prove
  // nothing. The record is checked for the same reason after loading.
  ASSERT_NE(Mutagen().find("APIC="), std::string::npos);
  // An extended record, because the test asks it for its picture; it is held by this reference
  // until the tags are written.
  auto* song = new CFileInfoEx;
  song->AddRef();
  Load(path, *song);
  ASSERT_TRUE(song->GetPicture().HasPicture());

  Owner owner;
  CFileInfoDlgEx dialog(song, CFileInfoDlgEx::IDD, owner.wnd());
  // Filled inside the step, while the dialog's controls exist, and compared after the dialog has
  // closed.
  std::wstring shownComposer, shownPart;
  owner.Steps({[&](HWND d) {
    // The fields sit on the pages and not on the dialog itself, so they are looked up through the
    // page's handle. Only the final OK goes to the dialog d.
    HWND ex1 = dialog.GetPage(CFileInfoDlgEx::eTabEx1)->GetSafeHwnd();
    shownComposer = TextOf(Item(ex1, 4264));
    shownPart = TextOf(Item(ex1, 4242));
    SetText(ex1, 4264, L"Telemann");  // "Komponist:"
    SetText(ex1, 4254, L"");          // "Orchester:" emptied
    SetText(ex1, 4262, L"Goethe");    // "Texter:"
    SetText(ex1, 4242, L"2/3");       // "Part of a set:"
    Click(dialog.GetID3Page().GetSafeHwnd(), CMultiInfoPage::IDC_PIC_DEL);
    Click(d, IDOK);
  }});
  ASSERT_EQ(dialog.Show(song, owner.wnd(), nullptr), IDOK);
  EXPECT_EQ(shownComposer, L"Bach");
  EXPECT_EQ(shownPart, L"1/2");
  // Asked before DestroyWindow, while the dialog is still whole.
  ASSERT_TRUE(dialog.IsChanged());
  dialog.DestroyWindow();
  {
    CWriteContentInfo writer(false, false);
    ASSERT_TRUE(writer.WriteTags(song, false, false, true));
  }
  // Given back only after the writer is finished with the record.
  song->Release();
  const std::string mutagen = Mutagen();
  EXPECT_NE(mutagen.find("TCOM=Telemann"), std::string::npos) << mutagen;
  EXPECT_NE(mutagen.find("TEXT=Goethe"), std::string::npos) << mutagen;
  EXPECT_NE(mutagen.find("TPOS=2/3"), std::string::npos) << mutagen;
  // The emptied field must remove its frame altogether. A frame left behind with an empty text
  // would still show "TPE2=" and fail here.
  EXPECT_EQ(mutagen.find("TPE2="), std::string::npos) << mutagen;
  EXPECT_EQ(mutagen.find("APIC="), std::string::npos) << mutagen;
  // Title and genre were not edited on any page, so the rewritten tag must still carry them.
  EXPECT_NE(mutagen.find("TIT2=Lied"), std::string::npos) << mutagen;
  EXPECT_NE(mutagen.find("TCON=Rock"), std::string::npos) << mutagen;
}

}  // namespace
