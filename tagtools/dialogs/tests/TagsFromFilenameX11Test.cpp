// The tags-from-file-names dialog on a real X server (the test command
// starts Xvfb), driven through XTest: a drag over one word of a two-word
// part cuts it at the blank, the kind menu opened by the release is
// answered with the keyboard, a click on a list cell opens the editor for a
// typed correction, and "Übernehmen" writes Ogg files that mutagen reads
// back and ffmpeg still decodes. The field is judged on screenshots: the
// kind's colour covers "Berg" alone, not the whole "Anna Berg" block.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appgui/ColumnEditDlg.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "tagtools/dialogs/ID3FromFileListbox.h"
#include "tagtools/dialogs/TagsFromFilenameDlg.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    if (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The dialogs' keys (Return in the modeless cell editor), as the
      // program's message loop hands them over.
      HWND root = m.hwnd != nullptr ? ::GetAncestor(m.hwnd, GA_ROOT) : nullptr;
      if (root != nullptr && ::IsDialogMessageW(root, &m)) continue;
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}
void Pump(int milliseconds) { PumpUntil([] { return false; }, milliseconds); }

// Keys sent from a timer, so that they reach a menu whose loop runs inside
// the button's handler.
std::vector<std::string> g_keys;
void CALLBACK SendKeys(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  for (const std::string& key : g_keys) sonvera::testing::XPressKey(key);
  g_keys.clear();
}

class NoLibrary : public IFileInfoLibrary {
 public:
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo& record) override {
    flushed.push_back(static_cast<const wchar_t*>(record.GetPath().ToString()));
    return true;
  }
  std::vector<std::wstring> flushed;
};

// The widest run of pixels of the colour on the client row.
int RunOf(HWND window, int y, COLORREF colour) {
  RECT client{};
  ::GetClientRect(window, &client);
  int best = 0, run = 0;
  for (int x = 0; x < client.right; ++x) {
    run = (sonvera::gdi::testing::ClientPixel(window, x, y) & 0xFFFFFF) == colour ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

bool HaveTool(const char* tool) { return RunTool({"/usr/bin/which", tool}).exitCode == 0; }

class TagsFromFilenameX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    for (const char* tool : {"sox", "oggenc", "ffmpeg"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is needed";
    if (RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode != 0) GTEST_SKIP() << "python3-mutagen is needed";
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
    // The test skin has no image lists: the result list's rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    SetFileInfoLibrary(&library_);
    dir_ = infodlg_test::HostPath("x11tagnames") + "/Anna Berg";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    SetFileInfoLibrary(nullptr);
    Pump(100);
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
  }
  std::string Make(const std::string& name) {
    const std::string path = dir_ + "/" + name, wav = path + ".wav";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.3", "sine", "440"})
                      .exitCode);
    EXPECT_EQ(0u, RunTool({"oggenc", "-Q", "-q", "1", "-o", path, wav}).exitCode);
    std::filesystem::remove(wav);
    return path;
  }
  infodlg_test::MainWindow main_;
  NoLibrary library_;
  std::string dir_;
};

TEST_F(TagsFromFilenameX11, ADraggedWordIsCutOffAndGetsItsKindAndTheListsCorrectionIsWritten) {
  const std::string first = Make("01 - Anna Berg - Erster Schein.ogg");
  const std::string second = Make("02 - Bo - Weg.ogg");
  CFileInfoArray records;
  for (const std::string& path : {first, second}) {
    auto* record = new CFileInfo();
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0));
    record->SetUpToDate(true);
    records.Add(record);
  }
  CTagsFromFilenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  dialog.ShowWindow(SW_SHOW);
  Pump(400);
  HWND box = dialog.GetSafeHwnd();
  // The first file is drawn.
  auto segment = [&](const wchar_t* text) -> const CTagsFromFilenameDlg::SSegment* {
    for (const auto& s : dialog.GetSegments())
      if (s.type == 0 && s.level == 0 && s.text == text) return &s;
    return nullptr;
  };
  const CTagsFromFilenameDlg::SSegment* whole = segment(L"Anna Berg");
  ASSERT_NE(whole, nullptr) << "the artist's two words are one part";
  const int wholeWidth = whole->rect.right - whole->rect.left;
  const int middle = (whole->rect.top + whole->rect.bottom) / 2;
  POINT from{whole->rect.right - 12, middle}, to{whole->rect.right - 6, middle};
  ::ClientToScreen(box, &from);
  ::ClientToScreen(box, &to);

  // The drag over "Berg"; the menu that follows gets "Album" (the third
  // kind) from the keyboard.
  g_keys = {"Down", "Down", "Down", "Return"};
  ASSERT_TRUE(sonvera::testing::XMoveTo(from.x, from.y));
  Pump(150);
  ASSERT_TRUE(sonvera::testing::XLeftButton(true));
  Pump(100);
  ASSERT_TRUE(sonvera::testing::XMoveTo(to.x, to.y));
  Pump(150);
  ::SetTimer(nullptr, 0, 600, &SendKeys);
  ASSERT_TRUE(sonvera::testing::XLeftButton(false));
  ASSERT_TRUE(PumpUntil([&] { return segment(L"Berg") != nullptr && segment(L"Berg")->column == ec_Album; }, 8000))
      << "Berg was not cut off and given the album";
  ASSERT_NE(segment(L"Anna"), nullptr);
  EXPECT_EQ(segment(L"Anna")->column, 0);
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  const std::string shot = sonvera::testing::ScreenshotPath("tags-from-names-cut.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, shot));
  const int album = RunOf(box, middle + 4, RGB(170, 235, 170));
  EXPECT_GT(album, 10) << "no block in the album's colour";
  EXPECT_LT(album, wholeWidth * 2 / 3) << "the album's colour covers more than Berg";

  // The title and artist for the rest by the menu, then a correction typed
  // into the second row's title cell.
  CTagsFromFilenameDlg::SetKindChooser([](const CTagsFromFilenameDlg::SSegment& part) {
    return part.text == L"Anna" ? int(ec_Artist) : part.text == L"01" ? int(ec_Track) : int(ec_Titel);
  });
  for (const wchar_t* text : {L"Anna", L"01", L"Erster Schein"}) {
    const auto* part = segment(text);
    ASSERT_NE(part, nullptr);
    POINT at{(part->rect.left + part->rect.right) / 2, middle};
    ::ClientToScreen(box, &at);
    sonvera::testing::XMoveTo(at.x, at.y);
    Pump(100);
    sonvera::testing::XLeftButton(true);
    Pump(80);
    sonvera::testing::XLeftButton(false);
    Pump(250);
  }
  CTagsFromFilenameDlg::SetKindChooser(nullptr);
  ASSERT_NE(segment(L"Erster Schein"), nullptr);
  EXPECT_EQ(segment(L"Erster Schein")->column, ec_Titel);
  int titleColumn = -1;
  for (int c = 0; c < 8; ++c)
    if (dialog.GetColumnKind(c) == ec_Titel) titleColumn = c;
  ASSERT_GE(titleColumn, 2);
  ASSERT_NE(dialog.GetList(), nullptr);
  RECT cell{};
  ASSERT_TRUE(dialog.GetList()->GetCellScreenRect(dialog.GetRows()[1], ec_Titel, &cell));
  // Near the cell's left end: the column reaches past the list's edge.
  POINT at{cell.left + 20, (cell.top + cell.bottom) / 2};
  sonvera::testing::XMoveTo(at.x, at.y);
  Pump(100);
  sonvera::testing::XLeftButton(true);
  Pump(80);
  sonvera::testing::XLeftButton(false);
  Pump(400);
  ASSERT_NE(CColumnEditDlg::GetCurrent(), nullptr) << "no cell editor";
  // A click into the editor over the cell gives it the keyboard.
  sonvera::testing::XLeftButton(true);
  Pump(80);
  sonvera::testing::XLeftButton(false);
  Pump(300);
  sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("tags-from-names-editor.png"));
  ASSERT_TRUE(sonvera::testing::XPressKey("End"));
  Pump(100);
  ASSERT_TRUE(sonvera::testing::XPressCombo("shift+Home"));
  Pump(100);
  ASSERT_TRUE(sonvera::testing::XTypeText("Der Weg Zurueck"));
  Pump(300);
  ASSERT_TRUE(sonvera::testing::XPressKey("Return"));
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetRows()[1]->GetValue(ec_Titel) == L"Der Weg Zurueck"; }, 5000))
      << "the typed title did not reach the row";
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("tags-from-names-list.png")));

  ::SendMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  Pump(300);
  auto tags = [](const std::string& path) {
    return RunTool({"/usr/bin/python3", "-c",
                    "import sys, mutagen\n"
                    "f = mutagen.File(sys.argv[1], easy=True)\n"
                    "for k in ('title', 'artist', 'album', 'tracknumber'):\n"
                    "    print(k + '=' + '|'.join(f.get(k, [])))\n",
                    path});
  };
  const auto one = tags(first), two = tags(second);
  EXPECT_EQ(one.out, "title=Erster Schein\nartist=Anna\nalbum=Berg\ntracknumber=1\n") << one.out;
  EXPECT_NE(two.out.find("title=Der Weg Zurueck\n"), std::string::npos) << two.out;
  for (const std::string& path : {first, second})
    EXPECT_EQ(0u, RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"}).exitCode) << path;
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
}

// The result list by the mouse: a right click on a kind's cell offers
// "Diesen Tag kopieren" (a dot in the kind's colour marks the cell), two
// marked artists pasted into a third row become its framed correction, a
// right click on the title's header item moves the column to the album,
// and the album's remove button at the item's right end takes it away.
TEST_F(TagsFromFilenameX11, CopyMarksAndTheHeadersMenuAndButtonByTheMouse) {
  const std::string a = Make("01 - Anna Berg - Erster Schein.ogg");
  const std::string b = Make("02 - Bo Lind - Weg.ogg");
  const std::string c = Make("03 - Cem - Drei.ogg");
  CFileInfoArray records;
  for (const std::string& path : {a, b, c}) {
    auto* record = new CFileInfo();
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0));
    record->SetUpToDate(true);
    records.Add(record);
  }
  CTagsFromFilenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  dialog.ShowWindow(SW_SHOW);
  Pump(300);
  for (const auto& [text, kind] : {std::pair<const wchar_t*, int>{L"Anna Berg", ec_Artist}, {L"Erster Schein", ec_Titel}}) {
    const CTagsFromFilenameDlg::SSegment* part = nullptr;
    for (const auto& s : dialog.GetSegments())
      if (s.type == 0 && s.level == 0 && s.text == text) part = &s;
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(dialog.AssignColumn(*part, kind));
  }
  Pump(200);
  CID3FromFileListbox* list = dialog.GetList();
  ASSERT_NE(list, nullptr);
  const auto& rows = dialog.GetRows();
  auto cellCentre = [&](CID3FromFileListboxItem* row, int kind, int dx) {
    RECT cell{};
    EXPECT_TRUE(list->GetCellScreenRect(row, kind, &cell));
    return POINT{dx >= 0 ? cell.left + dx : (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  };
  auto rightClick = [&](POINT at, std::vector<std::string> keys) {
    sonvera::testing::XMoveTo(at.x, at.y);
    Pump(100);
    g_keys = std::move(keys);
    ::SetTimer(nullptr, 0, 600, &SendKeys);
    sonvera::testing::XButton(3, true);
    Pump(60);
    sonvera::testing::XButton(3, false);
    Pump(1200);
  };
  // The first two rows' artists copied: the menu's second entry.
  rightClick(cellCentre(rows[0], ec_Artist, 60), {"Down", "Down", "Return"});
  ASSERT_TRUE(PumpUntil([&] { return rows[0]->HasCopyMark(ec_Artist); }, 4000)) << "no copy mark on the first row";
  rightClick(cellCentre(rows[1], ec_Artist, 60), {"Down", "Down", "Return"});
  ASSERT_TRUE(PumpUntil([&] { return rows[1]->HasCopyMark(ec_Artist); }, 4000)) << "no copy mark on the second row";
  ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  const std::string marked = sonvera::testing::ScreenshotPath("tags-from-names-copy-marks.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), marked));
  // The dot at the cell's left end in the artist's colour (ImageMagick
  // reads the pixel in the cell's 16-pixel mark area).
  const COLORREF artist = CID3FromFileListbox::GetKindColours(ec_Artist).back;
  auto pixel = [&](const std::string& shot, POINT screen) {
    // The picture is the whole window, its frame included.
    RECT window{};
    ::GetWindowRect(dialog.GetSafeHwnd(), &window);
    const POINT client{screen.x - window.left, screen.y - window.top};
    const auto r = RunTool({"convert", shot, "-format",
                            "%[fx:int(255*u.p{" + std::to_string(client.x) + "," + std::to_string(client.y) +
                                "}.r)],%[fx:int(255*u.p{" + std::to_string(client.x) + "," +
                                std::to_string(client.y) + "}.g)],%[fx:int(255*u.p{" + std::to_string(client.x) +
                                "," + std::to_string(client.y) + "}.b)]",
                            "info:"});
    return r.out;
  };
  const std::string artistRgb = std::to_string(GetRValue(artist)) + "," + std::to_string(GetGValue(artist)) + "," +
                                std::to_string(GetBValue(artist));
  if (HaveTool("convert")) {
    EXPECT_EQ(pixel(marked, cellCentre(rows[0], ec_Artist, 8)), artistRgb) << "no mark in the first row's cell";
    EXPECT_EQ(pixel(marked, cellCentre(rows[1], ec_Artist, 8)), artistRgb) << "no mark in the second row's cell";
    EXPECT_NE(pixel(marked, cellCentre(rows[2], ec_Artist, 8)), artistRgb) << "the third row is not marked";
  }
  // Pasted into the third row: its menu has "Diesen Tag kopieren" and
  // "Tag hier einfügen" after the first entry.
  rightClick(cellCentre(rows[2], ec_Artist, 60), {"Down", "Down", "Down", "Return"});
  ASSERT_TRUE(PumpUntil([&] { return rows[2]->GetValue(ec_Artist) == L"Anna Berg Bo Lind"; }, 4000))
      << "the marked artists were not pasted";
  EXPECT_FALSE(rows[0]->HasCopyMark(ec_Artist));
  EXPECT_FALSE(rows[1]->HasCopyMark(ec_Artist));
  ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  const std::string pasted = sonvera::testing::ScreenshotPath("tags-from-names-pasted.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), pasted));
  if (HaveTool("convert")) {
    EXPECT_NE(pixel(pasted, cellCentre(rows[0], ec_Artist, 8)), artistRgb) << "the first row's mark stayed";
  }

  // The title's header item: its tag menu gives the column to the album.
  CHeadCtrlEx* header = list->GetView()->GetHeader();
  auto headerItem = [&](int kind) {
    RECT item{};
    for (int i = 0; i < header->GetItemCount(); ++i) {
      HDITEMW hd{};
      hd.mask = HDI_LPARAM;
      if (header->GetItem(i, &hd) && int(hd.lParam) == kind) header->GetItemRect(i, &item);
    }
    ::MapWindowPoints(header->GetSafeHwnd(), nullptr, reinterpret_cast<POINT*>(&item), 2);
    return item;
  };
  // A click on the format icon at the left end of the artist's item: its
  // format menu, whose sixth entry is "Keine Formatierung".
  const RECT artistItem = headerItem(ec_Artist);
  ASSERT_GT(artistItem.right, artistItem.left);
  // (Its inner half: the outer 7 pixels of an item's edges resize the column.)
  sonvera::testing::XMoveTo(artistItem.left + 10, (artistItem.top + artistItem.bottom) / 2);
  Pump(100);
  g_keys = {"Down", "Down", "Down", "Down", "Down", "Down", "Return"};
  ::SetTimer(nullptr, 0, 600, &SendKeys);
  sonvera::testing::XLeftButton(true);
  Pump(60);
  sonvera::testing::XLeftButton(false);
  ASSERT_TRUE(PumpUntil([] { return GetTagFormatType(ec_Artist) == eFormatNone; }, 4000))
      << "the artist's format menu did not set \"Keine Formatierung\"";
  SetTagFormatType(ec_Artist, eFormatCapitalizeWords);
  const RECT title = headerItem(ec_Titel);
  ASSERT_GT(title.right, title.left) << "no title column";
  // The title's item may reach past the list's right edge.
  rightClick(POINT{title.left + 30, (title.top + title.bottom) / 2}, {"Down", "Down", "Down", "Return"});
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<int> kinds = list->GetHeaderKinds();
    return std::find(kinds.begin(), kinds.end(), ec_Album) != kinds.end() &&
           std::find(kinds.begin(), kinds.end(), ec_Titel) == kinds.end();
  }, 4000)) << "the title's column did not become the album's";
  EXPECT_EQ(rows[0]->GetValue(ec_Album), L"Erster Schein");
  ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("tags-from-names-moved.png")));
  // The album's remove button at the right end of its header item.
  const RECT album = headerItem(ec_Album);
  RECT visible{};
  ::GetWindowRect(header->GetSafeHwnd(), &visible);
  ASSERT_LE(album.right, visible.right) << "the album's button is outside the list";
  sonvera::testing::XMoveTo(album.right - 7, (album.top + album.bottom) / 2);
  Pump(100);
  sonvera::testing::XLeftButton(true);
  Pump(60);
  sonvera::testing::XLeftButton(false);
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<int> kinds = list->GetHeaderKinds();
    return std::find(kinds.begin(), kinds.end(), ec_Album) == kinds.end();
  }, 4000)) << "the album's button did not remove it";
  EXPECT_FALSE(rows[0]->HasValue(ec_Album));
  ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("tags-from-names-removed.png")));
  // The first row chosen by a click on its name, the Delete key: it leaves
  // the list and the file set.
  CID3FromFileListboxItem* first = rows[0];
  RECT name{};
  ASSERT_TRUE(list->GetCellScreenRect(first, ec_Name, &name));
  sonvera::testing::XMoveTo(name.left + 30, (name.top + name.bottom) / 2);
  Pump(100);
  sonvera::testing::XLeftButton(true);
  Pump(60);
  sonvera::testing::XLeftButton(false);
  Pump(300);
  ASSERT_TRUE(sonvera::testing::XPressKey("Delete"));
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetRows().size() == 2; }, 4000)) << "Delete did not remove the row";
  Pump(300);  // one key, one removal
  EXPECT_EQ(dialog.GetRows().size(), 2u);
  const std::vector<CID3FromFileListboxItem*> left = list->GetRowsInOrder();
  EXPECT_EQ(left.size(), 2u);
  EXPECT_EQ(std::find(left.begin(), left.end(), first), left.end()) << "the chosen row is still listed";
  ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL), BM_CLICK, 0, 0);
  Pump(200);
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
}

// A row that misses a kind of the pattern is underlined by a red zigzag
// under its file name: the drawn file's part is cut at a "#" that only its
// name holds, and the cut-off word gets the genre.
TEST_F(TagsFromFilenameX11, AnIncompleteRowIsUnderlinedInRed) {
  const std::string plain = Make("01 - Eins.ogg");
  const std::string cut = Make("02 - Zwei # Drei.ogg");
  CFileInfoArray records;
  for (const std::string& path : {plain, cut}) {
    auto* record = new CFileInfo();
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0));
    record->SetUpToDate(true);
    records.Add(record);
  }
  CTagsFromFilenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  dialog.ShowWindow(SW_SHOW);
  Pump(300);
  CID3FromFileListbox* list = dialog.GetList();
  ASSERT_NE(list, nullptr);
  CID3FromFileListboxItem* plainRow = nullptr;
  CID3FromFileListboxItem* cutRow = nullptr;
  for (CID3FromFileListboxItem* row : dialog.GetRows())
    (row->GetValue(ec_Name) == L"01 - Eins.ogg" ? plainRow : cutRow) = row;
  ASSERT_NE(plainRow, nullptr);
  ASSERT_NE(cutRow, nullptr);
  CTagFromFilenameEditField& field = dialog.GetField();
  ASSERT_NE(field.GetPath().find(L"Drei"), std::wstring::npos) << "the file with the most structure is not drawn";
  const std::wstring& name = field.GetLevelName(0);
  const int drei = int(name.find(L"Drei"));
  ASSERT_GT(drei, 0);
  field.SetSelection(0, drei, drei + 3);
  ASSERT_TRUE(field.SplitBySelection([] {})) << "the part was not cut at the #";
  const CTagsFromFilenameDlg::SSegment* part = nullptr;
  for (const auto& s : dialog.GetSegments())
    if (s.type == 0 && s.level == 0 && s.text == L"Drei") part = &s;
  ASSERT_NE(part, nullptr);
  ASSERT_TRUE(dialog.AssignColumn(*part, ec_Genre));
  EXPECT_EQ(cutRow->GetValue(ec_Genre), L"Drei");
  EXPECT_FALSE(cutRow->IsIncomplete());
  EXPECT_TRUE(plainRow->IsIncomplete()) << "the name without the # has no genre";
  // Neither row chosen: the red stands out on the list's ground.
  list->SelectAll(false);
  ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(300);
  const std::string shot = sonvera::testing::ScreenshotPath("tags-from-names-incomplete.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), shot));
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is needed to judge the picture";
  RECT window{};
  ::GetWindowRect(dialog.GetSafeHwnd(), &window);
  // The red pixels in a row's file-name cell, counted by ImageMagick.
  auto red = [&](CID3FromFileListboxItem* row) {
    RECT cell{};
    EXPECT_TRUE(list->GetCellScreenRect(row, ec_Name, &cell));
    const std::string geometry = std::to_string(cell.right - cell.left) + "x" + std::to_string(cell.bottom - cell.top) +
                                 "+" + std::to_string(cell.left - window.left) + "+" +
                                 std::to_string(cell.top - window.top);
    const auto r = RunTool({"convert", shot, "-crop", geometry, "+repage", "-fill", "black", "+opaque", "rgb(255,0,0)",
                            "-fill", "white", "-opaque", "rgb(255,0,0)", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"});
    return std::atoi(r.out.c_str());
  };
  EXPECT_GT(red(plainRow), 20) << "no red zigzag under the incomplete row";
  EXPECT_EQ(red(cutRow), 0) << "the complete row is underlined";
  ::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL), BM_CLICK, 0, 0);
  Pump(200);
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
}



// Three files of three formats (MP3 with ID3v2, Ogg Vorbis, M4A) in the
// artist's folder, their titles after " - ": the track numbers are guessed,
// a drag over the folder's two words joins them into the artist, a drag over
// the drawn file's title part gives it the title, each kind chosen from the
// menu by the keyboard; "Übernehmen" writes what mutagen reads back, and
// every file still decodes.
class TagsFromFilenameThreeFormatsX11 : public TagsFromFilenameX11 {
 protected:
  void SetUp() override {
    TagsFromFilenameX11::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!HaveTool("lame")) GTEST_SKIP() << "lame is needed";
    ASSERT_TRUE(core_.IsAvailable()) << "build the OvID3v2 target";
    CWriteContentInfo::SetId3Core(&core_);
    CWriteContentInfo::SetMp3Options(false, true);
  }
  void TearDown() override {
    CWriteContentInfo::SetId3Core(nullptr);
    TagsFromFilenameX11::TearDown();
  }
  std::string MakeAs(const std::string& name) {
    const std::string path = dir_ + "/" + name, wav = path + ".wav";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.3", "sine", "440"})
                      .exitCode);
    const std::string ext = name.substr(name.rfind('.'));
    const auto made = ext == ".mp3"   ? RunTool({"lame", "--quiet", "-b", "128", wav, path})
                      : ext == ".ogg" ? RunTool({"oggenc", "-Q", "-q", "1", "-o", path, wav})
                                      : RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", path});
    EXPECT_EQ(0u, made.exitCode) << name;
    std::filesystem::remove(wav);
    return path;
  }
  COvID3v2Core core_{sonvera::win32::HostToMappedPath(std::string(SONVERA_PROGRAM_DIR_FOR_TESTS) + "/OvID3v2.dll").c_str()};
};

TEST_F(TagsFromFilenameThreeFormatsX11, TheFolderGivesTheArtistTheNamesTrackAndTitle) {
  const std::vector<std::string> paths = {MakeAs("01 - Nachtzug.mp3"), MakeAs("02 - Regen.ogg"),
                                          MakeAs("03 - weit weg von hier.m4a")};
  CFileInfoArray records;
  for (const std::string& path : paths) {
    auto* record = new CFileInfo();
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0))
        << path;
    record->SetUpToDate(true);
    records.Add(record);
  }
  CTagsFromFilenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CTagsFromFilenameDlg::IDD, &main_));
  dialog.ShowWindow(SW_SHOW);
  Pump(400);
  HWND box = dialog.GetSafeHwnd();
  ASSERT_EQ(dialog.GetRows().size(), 3u);
  // The track numbers are guessed from the names alone.
  for (size_t r = 0; r < 3; ++r)
    EXPECT_EQ(dialog.GetRows()[r]->GetValue(ec_Track), std::wstring(L"0") + wchar_t(L'1' + r)) << "row " << r;
  auto segment = [&](int level, const wchar_t* text) -> const CTagsFromFilenameDlg::SSegment* {
    for (const auto& s : dialog.GetSegments())
      if (s.type == 0 && s.level == level && s.text == text) return &s;
    return nullptr;
  };
  // The drawn file is the one with the most structure: the longest name.
  ASSERT_NE(segment(0, L"weit weg von hier"), nullptr) << "the blank inside the title does not cut";
  auto screen = [&](const CTagsFromFilenameDlg::SSegment& s, int dx) {
    POINT p{dx < 0 ? s.rect.right + dx : s.rect.left + dx, (s.rect.top + s.rect.bottom) / 2};
    ::ClientToScreen(box, &p);
    return p;
  };
  auto drag = [&](POINT from, POINT to, std::vector<std::string> keys) {
    g_keys = std::move(keys);
    sonvera::testing::XMoveTo(from.x, from.y);
    Pump(150);
    sonvera::testing::XLeftButton(true);
    Pump(100);
    sonvera::testing::XMoveTo(to.x, to.y);
    Pump(150);
    ::SetTimer(nullptr, 0, 600, &SendKeys);
    sonvera::testing::XLeftButton(false);
  };
  // The folder's "Anna" to "Berg": joined, then "Künstler" (the second kind).
  const auto* anna = segment(1, L"Anna");
  const auto* berg = segment(1, L"Berg");
  ASSERT_TRUE(anna != nullptr && berg != nullptr) << "the folder's blank cuts it in two parts";
  drag(screen(*anna, 4), screen(*berg, -4), {"Down", "Down", "Return"});
  ASSERT_TRUE(PumpUntil([&] { return segment(1, L"Anna Berg") != nullptr && segment(1, L"Anna Berg")->column == ec_Artist; },
                        8000))
      << "the folder's words were not joined into the artist";
  // A drag over the whole title part (a click would take one word off it),
  // then "Titel" (the first kind).
  const auto* title = segment(0, L"weit weg von hier");
  ASSERT_NE(title, nullptr);
  drag(screen(*title, 4), screen(*title, -4), {"Down", "Return"});
  ASSERT_TRUE(PumpUntil([&] { return segment(0, L"weit weg von hier") != nullptr && segment(0, L"weit weg von hier")->column == ec_Titel; },
                        8000))
      << "the title part did not get its kind";
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("tags-from-names-three-formats.png")));
  for (const CID3FromFileListboxItem* row : dialog.GetRows()) EXPECT_FALSE(row->IsIncomplete());

  ::SendMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  Pump(300);
  const std::vector<std::string> expected = {"title=Nachtzug\nartist=Anna Berg\ntracknumber=1\n",
                                             "title=Regen\nartist=Anna Berg\ntracknumber=2\n",
                                             "title=Weit Weg Von Hier\nartist=Anna Berg\ntracknumber=3\n"};
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto read = RunTool({"/usr/bin/python3", "-c",
                               "import sys, mutagen\n"
                               "f = mutagen.File(sys.argv[1], easy=True)\n"
                               "for k in ('title', 'artist', 'tracknumber'):\n"
                               "    print(k + '=' + '|'.join(v.split('/')[0] for v in f.get(k, [])))\n",
                               paths[i]});
    EXPECT_EQ(read.out, expected[i]) << paths[i] << read.err;
    EXPECT_EQ(0u, RunTool({"ffmpeg", "-v", "error", "-i", paths[i], "-f", "null", "-"}).exitCode) << paths[i];
  }
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
}

}  // namespace
