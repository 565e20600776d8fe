// The result list of the tags-from-file-names dialog headless: a table of
// patterns, file names and the list's corrections (typed, pasted from copy
// marks, kinds moved by the header's tag menu or removed by its button)
// against the tags written into Ogg files, read back by mutagen;
// the row menu's entries; the column layout setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conversion/WriteBackEditors.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Menu.h"
#include "tagtools/dialogs/ID3FromFileListbox.h"
#include "tagtools/dialogs/TagsFromFilenameDlg.h"

namespace {

// Works on the list inside a real tags-from-file-names dialog, since the list shows what the
// dialog computes from its segments and corrections. The write test encodes short files, assigns
// kinds to parts of the drawn name, corrects the result through dialog or list, presses OK and
// reads the tags back. The others use made-up paths and look at the row menu, the sort order and
// the stored column widths. Menus and message boxes are answered by hooks, because a real one
// would wait for a user. The format types and those hooks are global, so the fixture sets them
// before each test.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using sonvera::testing::RunTool;
using L = CID3FromFileListbox;

// Confirms each request and stores nothing, so writing tags needs no database.
class NoLibrary : public IFileInfoLibrary {
 public:
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return true; }
};

bool HaveTool(const char* tool) { return RunTool({"/usr/bin/which", tool}).exitCode == 0; }

// The command the header's tag menu returns next. Zero stands for a menu closed without a choice.
UINT g_tagMenuAnswer = 0;

class ID3FromFileListboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    SetFileInfoLibrary(&library_);
    // The format types change the texts the rows show, so they are made equal for each test.
    // Capitalized words are also why "sun" in a file name appears as "Sun" in the sort test.
    for (int kind = 1; kind < ec_Count; ++kind) SetTagFormatType(kind, eFormatCapitalizeWords);
    // Message boxes are answered with OK at once.
    CTagsFromFilenameDlg::SetMessageShower([](const wchar_t*, UINT) { return IDOK; });
    // The header's tag menu answers what the case asks; no other menu opens.
    L::SetMenuTracker([](HMENU, int which) { return which == 1 ? g_tagMenuAnswer : 0u; });
    dir_ = infodlg_test::HostPath("id3fromfile-list");
    // Starts from an empty folder, so no file of an earlier run is picked up.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    infodlg_test::Pump();
    // Clears the global hooks; the library must go before the fixture, which owns it as a member.
    L::SetMenuTracker(nullptr);
    CTagsFromFilenameDlg::SetMessageShower(nullptr);
    SetFileInfoLibrary(nullptr);
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
  }
  // A short Ogg (or, by its name, FLAC) file without tags.
  std::string Make(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    const std::string wav = path + ".wav";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.2", "sine", "440"})
                      .exitCode);
    // The length is tested first, because size() - 5 would wrap around for a shorter name.
    const bool flac = name.size() > 5 && name.compare(name.size() - 5, 5, ".flac") == 0;
    EXPECT_EQ(0u, (flac ? RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "flac", path})
                        : RunTool({"oggenc", "-Q", "-q", "1", "-o", path, wav}))
                      .exitCode)
        << name;
    std::filesystem::remove(wav);
    return path;
  }
  // Reads the file with a library independent of the program under test. A missing tag leaves its
  // place empty, so an untagged file prints "title=;artist=;album=;tracknumber=".
  static std::string Tags(const std::string& path) {
    return RunTool({"/usr/bin/python3", "-c",
                    "import sys, mutagen\n"
                    "f = mutagen.File(sys.argv[1], easy=True)\n"
                    "print(';'.join(k + '=' + '|'.join(f.get(k, [])) for k in ('title', 'artist', 'album', "
                    "'tracknumber')))\n",
                    path})
        .out;
  }
  // The part segment with the text on level 0.
  static const CTagsFromFilenameDlg::SSegment* Part(CTagsFromFilenameDlg& dialog, const std::wstring& text) {
    // The result points into the dialog's own segments, or is null when no part has this text.
    // Callers look a part up right before they use it.
    for (const auto& s : dialog.GetSegments())
      if (s.type == 0 && s.level == 0 && s.text == text) return &s;
    return nullptr;
  }
  // The header position of a kind's column.
  static int HeaderPosition(CID3FromFileListbox& list, int kind) {
    // The header item's lParam holds the kind, which allows finding a column wherever it stands.
    // The result is -1 when the kind has no column, and the tests use that to prove a removal.
    COV_OVTLCView* view = list.GetView();
    for (int i = 0; view != nullptr && i < view->GetHeaderItemCount(); ++i) {
      HDITEMW hd{};
      hd.mask = HDI_LPARAM;
      if (view->GetHeaderItem(i, &hd) && int(hd.lParam) == kind) return i;
    }
    return -1;
  }
  static void Choose(CID3FromFileListbox& list, const std::vector<CID3FromFileListboxItem*>& rows) {
    // The old selection goes first, so the given rows are the whole selection afterwards; an empty
    // list selects nothing.
    list.SelectAll(false);
    for (CID3FromFileListboxItem* row : rows) list.SelectRow(row, true, false);
  }

  infodlg_test::MainWindow main_;
  NoLibrary library_;
  std::string dir_;
};

// One run of the dialog from the encoded files to the tags read back. A case without an action
// tests the pattern alone.
struct SWriteCase {
  const char* name;
  std::vector<std::string> files;
  // Parts of the drawn (first, longest) file name and their kinds.
  std::vector<std::pair<std::wstring, int>> kinds;
  // What the user does in the list after the kinds are given.
  std::function<void(CTagsFromFilenameDlg&, CID3FromFileListbox&)> act;
  std::vector<std::string> expected;  // mutagen's tags, per file
};

// No case assigns the track, which the dialog guesses from the leading number: "01" is written as
// 1. Kinds are given on the first name and applied to the others by the pattern, so "Anna Berg" as
// artist also yields "Bo Lind" and "Cem".
TEST_F(ID3FromFileListboxTest, ThePatternAndTheListsCorrectionsReachTheFiles) {
  for (const char* tool : {"sox", "oggenc", "ffmpeg"})
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is needed";
  if (RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode != 0) GTEST_SKIP() << "python3-mutagen is needed";
  conversion::RegisterWriteBackTagEditors();
  const std::vector<std::string> three = {"01 - Anna Berg - Erster Schein.ogg", "02 - Bo Lind - Weg.ogg",
                                          "03 - Cem - Drei.ogg"};
  // FLAC files keep their tags in a Vorbis comment block of their own.
  const std::vector<std::string> flacs = {"01 - Anna Berg - Erster Schein.flac", "02 - Bo Lind - Weg.flac",
                                          "03 - Cem - Drei.ogg"};
  const std::vector<std::pair<std::wstring, int>> all = {
      {L"Anna Berg", ec_Artist}, {L"Erster Schein", ec_Titel}};
  const std::vector<SWriteCase> cases = {
      {"the pattern alone (the track guessed)", three, all, nullptr,
       {"title=Erster Schein;artist=Anna Berg;album=;tracknumber=1", "title=Weg;artist=Bo Lind;album=;tracknumber=2",
        "title=Drei;artist=Cem;album=;tracknumber=3"}},
      {"FLAC files beside an Ogg file", flacs, all,
       [](CTagsFromFilenameDlg& dialog, CID3FromFileListbox&) { dialog.ApplyCorrection(1, ec_Titel, L"Der Weg"); },
       {"title=Erster Schein;artist=Anna Berg;album=;tracknumber=1", "title=Der Weg;artist=Bo Lind;album=;tracknumber=2",
        "title=Drei;artist=Cem;album=;tracknumber=3"}},
      {"a typed title wins in its row only", three, all,
       [](CTagsFromFilenameDlg& dialog, CID3FromFileListbox&) { dialog.ApplyCorrection(1, ec_Titel, L"Der Weg"); },
       {"title=Erster Schein;artist=Anna Berg;album=;tracknumber=1", "title=Der Weg;artist=Bo Lind;album=;tracknumber=2",
        "title=Drei;artist=Cem;album=;tracknumber=3"}},
      {"two copied artists pasted into the third row, joined in list order", three, all,
       [](CTagsFromFilenameDlg& dialog, CID3FromFileListbox& list) {
         const auto& rows = dialog.GetRows();
         // The second row is marked before the first. The expected "Anna Berg Bo Lind" shows that
         // the order in the list decides, not the order of copying.
         Choose(list, {rows[1]});
         list.RunRowCommand(L::ID_COPY_TAG, ec_Artist);
         Choose(list, {rows[0]});
         list.RunRowCommand(L::ID_COPY_TAG, ec_Artist);
         Choose(list, {rows[2]});
         list.RunRowCommand(L::ID_PASTE_TAG, ec_Artist);
         for (CID3FromFileListboxItem* row : rows) EXPECT_FALSE(row->HasCopyMark(ec_Artist)) << "a mark outlived the paste";
       },
       {"title=Erster Schein;artist=Anna Berg;album=;tracknumber=1", "title=Weg;artist=Bo Lind;album=;tracknumber=2",
        "title=Drei;artist=Anna Berg Bo Lind;album=;tracknumber=3"}},
      {"the title's column moved to the album by the header's tag menu, its correction with it", three, all,
       [](CTagsFromFilenameDlg& dialog, CID3FromFileListbox& list) {
         // Made before the column moves, so that "Drei Drei" has to travel from title to album
         // with it.
         dialog.ApplyCorrection(2, ec_Titel, L"Drei Drei");
         // A kind's entry in the tag menu has the base command plus the kind as its id. The answer
         // is set for this one call and cleared after it, so that no later menu picks it up.
         g_tagMenuAnswer = static_cast<int>(L::ID_TAG_REMOVE) + static_cast<int>(ec_Album);
         list.OnHeaderKindMenu(ec_Titel);
         g_tagMenuAnswer = 0;
         // Lets waiting messages run before the header is examined.
         infodlg_test::Pump();
         EXPECT_EQ(HeaderPosition(list, ec_Titel), -1) << "the title keeps a column";
         EXPECT_GE(HeaderPosition(list, ec_Album), 2);
       },
       {"title=;artist=Anna Berg;album=Erster Schein;tracknumber=1", "title=;artist=Bo Lind;album=Weg;tracknumber=2",
        "title=;artist=Cem;album=Drei Drei;tracknumber=3"}},
      {"the artist removed by the button of its header item", three, all,
       [](CTagsFromFilenameDlg&, CID3FromFileListbox& list) {
         const int position = HeaderPosition(list, ec_Artist);
         // A failed assertion leaves just this function; the case goes on to press OK and compare
         // the tags.
         ASSERT_GE(position, 2);
         RECT item{};
         ASSERT_TRUE(list.GetView()->GetHeader()->GetItemRect(position, &item));
         // A header item has three zones: the format part at its left edge, the text in the middle
         // and the remove button at the right edge, which the click 4 pixels from the end hits.
         EXPECT_EQ(list.HitTestHeaderPart(position, item.left + 3), L::eHeaderFormat);
         EXPECT_EQ(list.HitTestHeaderPart(position, (item.left + item.right) / 2), L::eHeaderText);
         ASSERT_TRUE(list.OnHeaderItemClick(position, item.right - 4));
         infodlg_test::Pump();
         EXPECT_EQ(HeaderPosition(list, ec_Artist), -1);
       },
       {"title=Erster Schein;artist=;album=;tracknumber=1", "title=Weg;artist=;album=;tracknumber=2",
        "title=Drei;artist=;album=;tracknumber=3"}},
  };
  for (const SWriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    CFileInfoArray records;
    std::vector<std::string> paths;
    for (const std::string& name : c.files) {
      paths.push_back(Make(name));
      auto* record = new CFileInfo();
      // The record is read from the untagged file, so any tag found at the end was put there by
      // the dialog.
      ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
          OvOSAL::OvPath(sonvera::win32::HostToMappedPath(paths.back()).c_str()), *record, 0, 0));
      record->SetUpToDate(true);
      records.Add(record);
    }
    CTagsFromFilenameDlg dialog(records, &main_);
    ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
    CID3FromFileListbox* list = dialog.GetList();
    ASSERT_NE(list, nullptr);
    for (const auto& [text, kind] : c.kinds) {
      const CTagsFromFilenameDlg::SSegment* part = Part(dialog, text);
      ASSERT_NE(part, nullptr);
      ASSERT_TRUE(dialog.AssignColumn(*part, kind));
    }
    if (c.act) c.act(dialog, *list);
    ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), IDOK), BM_CLICK, 0, 0);
    infodlg_test::Pump();
    // Writing tags does not rename anything, so the original paths remain valid.
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(Tags(paths[i]), c.expected[i] + "\n") << paths[i];
      EXPECT_EQ(0u, RunTool({"ffmpeg", "-v", "error", "-i", paths[i], "-f", "null", "-"}).exitCode)
          << paths[i] << " no longer decodes";
    }
    // OK may already have closed the window.
    if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
    // The next case encodes files of the same names again; tags written here must not be waiting
    // for it.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
}

// Which entries the row menu offers for a click on a kind's column.
TEST_F(ID3FromFileListboxTest, TheRowMenuOffersWhatTheRowsAllow) {
  CFileInfoArray records;
  for (const char* name : {"/A/01 - Sea Breeze - waves.mp3", "/A/02 - Moon Light - dance.mp3", "/A/03 - Sun - tide.mp3"}) {
    auto* record = new CFileInfo();
    // These files are never created; the menu depends on names and selection alone.
    record->SetPathText(sonvera::win32::HostToMappedPath(dir_ + name).c_str());
    record->SetFileType(CFileInfo::eTypeMp3);
    records.Add(record);
  }
  CTagsFromFilenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  CID3FromFileListbox& list = *dialog.GetList();
  const auto& rows = dialog.GetRows();
  // Lists the known entries in menu order and passes over any other item. The menu is built anew
  // on each call, so the result reflects the selection and marks of that moment.
  auto entries = [&](int kind) {
    std::string out;
    HMENU menu = list.CreateRowMenu(kind);
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
      const UINT id = ::GetMenuItemID(menu, i);
      if (id == L::ID_REMOVE_ROWS) out += (::GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) ? "remove(grey) " : "remove ";
      if (id == L::ID_RESET_CORRECTIONS) out += "reset ";
      if (id == L::ID_COPY_TAG) out += "copy ";
      if (id == L::ID_PASTE_TAG) out += "paste ";
      if (id == L::ID_MORE_OPTIONS) out += "options";
    }
    ::DestroyMenu(menu);
    return out;
  };
  // With nothing selected the remove entry stays visible but grey, and copying is not offered.
  Choose(list, {});
  EXPECT_EQ(entries(ec_Track), "remove(grey) options");
  Choose(list, {rows[0]});
  EXPECT_EQ(entries(ec_Track), "remove copy options");
  EXPECT_EQ(entries(-1), "remove options") << "no kind column under the click";
  EXPECT_EQ(entries(ec_Name), "remove options") << "the file name is no kind";
  Choose(list, {rows[0], rows[1]});
  EXPECT_EQ(entries(ec_Track), "remove options") << "copying takes exactly one row";
  Choose(list, {rows[0]});
  // The mark lies on the first row, yet it is what makes the paste entry appear for the third row
  // below. Marks belong to a kind, so the year column offers no paste.
  list.RunRowCommand(L::ID_COPY_TAG, ec_Track);
  EXPECT_TRUE(rows[0]->HasCopyMark(ec_Track));
  EXPECT_EQ(entries(ec_Track), "remove paste options") << "the row's mark is set: no second copy";
  Choose(list, {rows[2]});
  EXPECT_EQ(entries(ec_Track), "remove copy paste options");
  EXPECT_EQ(entries(ec_Year), "remove copy options") << "the mark is the track's";
  // The reset entry appears once a selected row has a correction. Taking the correction back
  // brings up the text from the file name again, "03" with its leading zero.
  dialog.ApplyCorrection(2, ec_Track, L"7");
  EXPECT_EQ(entries(ec_Track), "remove reset copy paste options");
  list.RunRowCommand(L::ID_RESET_CORRECTIONS, -1);
  EXPECT_EQ(rows[2]->GetValue(ec_Track), L"03");
  EXPECT_EQ(entries(ec_Track), "remove copy paste options");
  // Pasting the one marked track: the chosen rows' correction, the mark gone.
  Choose(list, {rows[1], rows[2]});
  // One paste corrects each chosen row and uses up the mark, while the row it was copied from
  // keeps its own value.
  list.RunRowCommand(L::ID_PASTE_TAG, ec_Track);
  EXPECT_EQ(rows[1]->GetValue(ec_Track), L"01");
  EXPECT_EQ(rows[2]->GetValue(ec_Track), L"01");
  EXPECT_FALSE(rows[0]->HasCopyMark(ec_Track));
  EXPECT_EQ(rows[0]->GetValue(ec_Track), L"01");
  dialog.DestroyWindow();
}

// A header click on a kind's text sorts the rows by the kind's values:
// track numbers as numbers, texts ignoring case; the dialog keeps its order.
TEST_F(ID3FromFileListboxTest, AHeaderClickSortsTheRowsByTheKindsValues) {
  CFileInfoArray records;
  // Chosen so that the ways of sorting differ: as text the tracks would run 10, 11, 9, as numbers
  // 9, 10, 11.
  for (const char* name : {"/A/10 - Moon - b.mp3", "/A/9 - sun - c.mp3", "/A/11 - Anna - a.mp3"}) {
    auto* record = new CFileInfo();
    record->SetPathText(sonvera::win32::HostToMappedPath(dir_ + name).c_str());
    record->SetFileType(CFileInfo::eTypeMp3);
    records.Add(record);
  }
  CTagsFromFilenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  CID3FromFileListbox& list = *dialog.GetList();
  const CTagsFromFilenameDlg::SSegment* artist = Part(dialog, L"Moon");
  // The first and the third name are equally long and either may be the one drawn, so the artist
  // part is looked up under both texts.
  if (artist == nullptr) artist = Part(dialog, L"Anna");
  ASSERT_NE(artist, nullptr);
  ASSERT_TRUE(dialog.AssignColumn(*artist, ec_Artist));
  // Joins the values of a kind in the list's present order, each followed by a blank. The texts
  // here are plain ASCII, so cutting the characters down to char loses nothing.
  auto order = [&](int kind) {
    std::string out;
    for (CID3FromFileListboxItem* row : list.GetRowsInOrder()) {
      for (wchar_t c : row->GetValue(kind)) out += char(c);
      out += ' ';
    }
    return out;
  };
  ASSERT_EQ(order(ec_Track), "10 9 11 ");
  list.SetSortColumn(ec_Track, false);
  EXPECT_EQ(order(ec_Track), "9 10 11 ") << "track numbers sort as numbers";
  // The second argument turns the order around.
  list.SetSortColumn(ec_Track, true);
  EXPECT_EQ(order(ec_Track), "11 10 9 ");
  list.SetSortColumn(ec_Artist, false);
  EXPECT_EQ(order(ec_Artist), "Anna Moon Sun ");
  // The dialog's rows keep the order of the files it was given.
  EXPECT_EQ(dialog.GetRows()[0]->GetValue(ec_Track), L"10");
  EXPECT_EQ(dialog.GetRows()[1]->GetValue(ec_Track), L"9");
  dialog.DestroyWindow();
}

// "ColumnLayout": kind and width pairs; the list remembers what its header
// shows and writes it with the format types.
TEST_F(ID3FromFileListboxTest, TheColumnLayoutIsReadAndWritten) {
  // Blanks and commas both separate, and a double comma adds no entry. The pairs read are 1 with
  // 250, 4 with 90 and 3 with 10000; the last is refused for its width. Reading ends at the x, so
  // 2 with 150 is never reached and the artist keeps its default width.
  L::ParseColumnLayout(L"1,250, 4 90,,3,10000 x 2,150");
  EXPECT_EQ(L::GetRememberedWidth(ec_Titel), 250);
  EXPECT_EQ(L::GetRememberedWidth(ec_Track), 90);
  EXPECT_EQ(L::GetRememberedWidth(ec_Album), TagKindInfo(ec_Album).width) << "an absurd width is left out";
  EXPECT_EQ(L::GetRememberedWidth(ec_Artist), TagKindInfo(ec_Artist).width) << "the text after a word is not read";
  const std::wstring layout = L::FormatColumnLayout();
  EXPECT_NE(layout.find(L"1,250"), std::wstring::npos);
  EXPECT_NE(layout.find(L"4,90"), std::wstring::npos);
  // Set to something other than the fixture's value, so that the stored number must come from this
  // call. The setting is put back after storing.
  SetTagFormatType(ec_Year, eFormatUpper);
  L::StoreSettings();
  SetTagFormatType(ec_Year, eFormatCapitalizeWords);
  // Python reads the file as UTF-16, which checks the encoding as well. Keeping the option names'
  // case makes the lookup exact, and an empty entry in the layout would fail at int().
  const auto r = RunTool({"/usr/bin/python3", "-c",
                          "import sys, configparser\n"
                          "c = configparser.ConfigParser(interpolation=None)\n"
                          "c.optionxform = str\n"
                          "c.read(sys.argv[1], encoding='utf-16')\n"
                          "s = c['ID3TagFromNamesDlg']\n"
                          "pairs = [int(x) for x in s['ColumnLayout'].split(',')]\n"
                          "print(dict(zip(pairs[0::2], pairs[1::2]))[1], dict(zip(pairs[0::2], pairs[1::2]))[4], "
                          "s['FormatType_5'])\n",
                          infodlg_test::HostPath("user.ini")});
  // Width of kind 1, width of kind 4 and the year's format type, where 3 is the stored number for
  // upper case.
  EXPECT_EQ(r.out, "250 90 3\n") << r.err;
}

}  // namespace
