// The in-place column editors over a real Ogg file (made with sox and
// oggenc): the popup is created modeless over a cell, driven with injected
// keys and clicks, and the tags that reach the file are read back with
// ffprobe.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "appgui/AutoComplete.h"
#include "appgui/ColumnEditDlg.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/files/FileApi.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::TextOf;
using OvOSAL::OvString;

namespace {

// With 0 as its last argument setenv keeps a value that is already set, so the environment can
// still choose another mode. The comma expression only supplies a value for the constant.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// command is built into the shell, so the lookup goes through sh; exit code 0 means the tool was
// found.
bool HaveTool(const char* name) {
  return sonvera::testing::RunTool({"sh", "-c", std::string("command -v ") + name}).exitCode == 0;
}
std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// One tag of the file as a public reader sees it ("" when it has none).
std::string TagOf(const std::string& path, const std::string& tag) {
  // Asks for the tag on the stream and on the container, because formats differ in where they keep
  // it. The output options leave the bare value without section or key names.
  auto result = sonvera::testing::RunTool({"ffprobe", "-v", "error", "-show_entries",
                                           "stream_tags=" + tag + ":format_tags=" + tag, "-of",
                                           "default=nw=1:nk=1", path});
  std::string out = result.out;
  // Only the first line counts, in case the tag is reported more than once.
  const size_t end = out.find('\n');
  return end == std::string::npos ? out : out.substr(0, end);
}

// Renames as the media file operations would, and records the calls.
class Renamer : public IColumnEditRename {
 public:
  bool RenameFile(const wchar_t* oldPath, const wchar_t* newPath) override {
    // Noted before the move, so an attempt that fails is counted as well.
    calls.emplace_back(oldPath, newPath);
    return ::MoveFileW(oldPath, newPath) != FALSE;
  }
  std::vector<std::pair<std::wstring, std::wstring>> calls;
};

// Gives each test a main window, a recording rename operation and a list of the records it made.
// An editor is opened with Open, driven with injected keys, and those keys take effect only when
// PumpPopup runs the message loop.
class ColumnEditDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("oggenc") || !HaveTool("ffprobe"))
      GTEST_SKIP() << "sox, oggenc and ffprobe are needed";
    // The configuration manager is given the address, so the factory is static and outlives the
    // single tests.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    CCEOnFileInfoDlg::SetRenameOperation(&renamer);
  }
  // An editor that is still open goes before the records it was given are released, and before its
  // owner, the main window. The rename operation is disconnected first because renamer ends with
  // the fixture.
  void TearDown() override {
    CCEOnFileInfoDlg::SetRenameOperation(nullptr);
    if (CColumnEditDlg* current = CColumnEditDlg::GetCurrent(); current != nullptr && current->GetSafeHwnd())
      current->DestroyWindow();
    for (CFileInfo* record : records) record->Release();
    App().m_pMainWnd = nullptr;
    // After a skipped SetUp the window was not created, hence the check.
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  // Creates a short Ogg file with a known starting state, artist "Alt" and date 1999. A file left
  // over from an earlier run is removed first.
  std::string Make(const std::string& name) {
    const std::string path = HostPath(name);
    const std::string wav = path + ".wav";
    std::filesystem::remove(path);
    EXPECT_EQ(0, sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.3",
                                            "sine", "440"})
                     .exitCode);
    EXPECT_EQ(0, sonvera::testing::RunTool({"oggenc", "-Q", "-q", "1", "-a", "Alt", "-d", "1999", "-o", path, wav})
                     .exitCode);
    std::filesystem::remove(wav);
    return path;
  }
  CFileInfo* Record(const std::string& path) {
    auto* record = new CFileInfo;
    // This reference belongs to the fixture and is given back in TearDown; callers just borrow the
    // pointer.
    record->AddRef();
    records.push_back(record);
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0));
    record->SetUpToDate(true);
    // The record as the library knows the file (the tags are not read here).
    record->SetArtist(L"Alt");
    record->SetYear(1999);
    return record;
  }
  // Opens the editor of a cell and returns its window.
  HWND Open(int column, CFileInfo* record, int titleFlag = 0) {
    // The rectangle is given as left, top, right, bottom: a cell 160 wide and 20 high at (100,
    // 100).
    auto* editor = new CCEOnFileInfoDlg(column, record, RECT{100, 100, 260, 120}, titleFlag, &main);
    EXPECT_TRUE(editor->Create(CColumnEditDlg::IDD, &main));
    // The later helpers work on this window, so a new Open redirects them to the new editor.
    popup = editor->GetSafeHwnd();
    PumpPopup();
    return popup;
  }
  // The program's loop: dialog keys go through the popup's dialog manager.
  void PumpPopup() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // IsDialogMessage turns Enter and Escape into the dialog's OK and Cancel commands, and
      // dispatches what it handles, so such a message must not be dispatched again. A message may
      // have closed the popup in the middle of the loop, so the window is checked each time.
      if (::IsWindow(popup) && ::IsDialogMessageW(popup, &m)) continue;
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
  // Replaces the edit's text as typed and confirms with Enter.
  void TypeAndConfirm(const std::wstring& text) {
    HWND edit = ::GetDlgItem(popup, CColumnEditDlg::IDC_EDIT);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    // Deleting first also covers the empty text, where nothing is typed and Enter confirms a
    // cleared field.
    Press(VK_DELETE);
    PumpPopup();
    if (!text.empty()) sonvera::win32::user::headless::Type(text);
    PumpPopup();
    Press(VK_RETURN);
    PumpPopup();
  }
  COVGUIUtils utils;
  MainWindow main;
  Renamer renamer;
  std::vector<CFileInfo*> records;
  HWND popup = nullptr;
};

TEST_F(ColumnEditDlgTest, TheArtistCellWritesTheNewArtistIntoTheFile) {
  const std::string path = Make("artist.ogg");
  CFileInfo* record = Record(path);
  ASSERT_EQ(std::wstring(record->GetArtist()), L"Alt");
  // The counter is global and other tests raise it too, so only the difference is compared.
  const int changed = g_crmID3_InPlaceEdit_Change;
  HWND window = Open(0, record);
  ASSERT_TRUE(::IsWindowVisible(window));
  RECT r{};
  ::GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  HWND edit = ::GetDlgItem(window, CColumnEditDlg::IDC_EDIT);
  EXPECT_EQ(TextOf(edit), L"Alt");
  // The edit has the focus as soon as the popup opens, so typing works without a click.
  EXPECT_EQ(::GetFocus(), edit);
  TypeAndConfirm(L"Neue K\u00fcnstlerin");
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(CColumnEditDlg::GetCurrent(), nullptr);
  EXPECT_EQ(std::wstring(record->GetArtist()), L"Neue Künstlerin");
  EXPECT_EQ(TagOf(path, "artist"), "Neue Künstlerin");
  EXPECT_EQ(g_crmID3_InPlaceEdit_Change, changed + 1);
}

TEST_F(ColumnEditDlgTest, AnUnchangedCellOrARefusedValueLeavesTheFileAlone) {
  const std::string path = Make("unveraendert.ogg");
  CFileInfo* record = Record(path);
  const auto before = ReadAll(path);
  // Writing the same bytes again would pass the content comparison, so the modification time is
  // compared too.
  const auto time = std::filesystem::last_write_time(path);
  const int notChanged = g_crmID3_InPlaceEdit_Change_not;
  Open(0, record);
  Press(VK_RETURN);
  PumpPopup();
  // Confirming without a change is counted separately from a real edit.
  EXPECT_EQ(g_crmID3_InPlaceEdit_Change_not, notChanged + 1);
  // Years that are no decimal number of at most 9999 change nothing.
  for (const wchar_t* year : {L"0x7DD", L"-5", L"12345", L"07DD", L"19 99"}) {
    // Enter closes the popup even when the value is refused, so each round needs a new editor.
    Open(4, record);
    TypeAndConfirm(year);
    EXPECT_EQ(record->GetYear(), 1999) << std::wstring(year);
    // A refused year must not be taken for an empty one, which would remove the date. "0x7DD"
    // would be 2013 if it were read as hexadecimal.
    EXPECT_TRUE(record->HasDate()) << std::wstring(year);
  }
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(std::filesystem::last_write_time(path), time);
}

TEST_F(ColumnEditDlgTest, TheYearIsReadAsDecimalAndAnEmptyYearRemovesIt) {
  const std::string path = Make("jahr.ogg");
  CFileInfo* record = Record(path);
  Open(4, record);
  TypeAndConfirm(L"2013");
  EXPECT_EQ(record->GetYear(), 2013);
  // The date tag may go on with month and day, so only the year part is compared.
  EXPECT_EQ(TagOf(path, "date").substr(0, 4), "2013");
  Open(4, record);
  TypeAndConfirm(L"0999");  // a leading zero is no octal number
  EXPECT_EQ(record->GetYear(), 999);
  Open(4, record);
  // Clearing the field is a valid edit: it removes the date from the record and the tag from the
  // file.
  TypeAndConfirm(L"");
  EXPECT_FALSE(record->HasDate());
  EXPECT_EQ(TagOf(path, "date"), "");
}

TEST_F(ColumnEditDlgTest, TempoAndTrackNumberTakeOnlyValuesInRange) {
  const std::string path = Make("tempo.ogg");
  CFileInfo* record = Record(path);
  // A copy from before the tempo edits; the comparison after the loop shows that they leave the
  // date alone.
  const SYSTEMTIME date = record->GetDate();
  struct {
    const wchar_t* text;
    bool taken;
  } tempos[] = {{L"4.5", false}, {L"500", false}, {L"120.5", true}, {L"abc", false}};
  // The old value is read anew in each round. After 120.5 has been taken, "abc" must therefore
  // leave 120.5 in place, not the tempo from the start.
  for (const auto& t : tempos) {
    const float old = record->GetTempo();
    Open(19, record);
    TypeAndConfirm(t.text);
    if (t.taken) EXPECT_FLOAT_EQ(record->GetTempo(), 120.5f);
    else EXPECT_FLOAT_EQ(record->GetTempo(), old) << std::wstring(t.text);
  }
  EXPECT_EQ(std::memcmp(&date, &record->GetDate(), sizeof(date)), 0);
  Open(28, record);
  TypeAndConfirm(L"010");
  // Read as decimal, "010" gives 10; read as octal it would give 8.
  EXPECT_EQ(record->GetTrackNumber(), 10);
  EXPECT_EQ(TagOf(path, "track"), "10");
  Open(28, record);
  TypeAndConfirm(L"0x0A");
  EXPECT_EQ(record->GetTrackNumber(), 10);
}

TEST_F(ColumnEditDlgTest, TheNameCellRenamesTheFileInsideItsFolderOnly) {
  const std::string path = Make("name.ogg");
  CFileInfo* record = Record(path);
  record->SetName(L"name.ogg");
  const auto tagsBefore = ReadAll(path);
  // Each of these is empty, names a folder itself or contains a separator, so it could lead out of
  // the file's own folder.
  for (const wchar_t* bad : {L"", L".", L"..", L"..\\weg.ogg", L"unter/weg.ogg", L"a\\b.ogg"}) {
    Open(1, record);
    TypeAndConfirm(bad);
    EXPECT_EQ(std::wstring(record->GetName()), L"name.ogg") << std::wstring(bad);
  }
  // Bad names are refused before the rename operation is asked at all.
  EXPECT_TRUE(renamer.calls.empty());
  Open(1, record);
  EXPECT_EQ(TextOf(::GetDlgItem(popup, CColumnEditDlg::IDC_EDIT)), L"name.ogg");
  TypeAndConfirm(L"neu.ogg");
  ASSERT_EQ(renamer.calls.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(HostPath("neu.ogg")));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(ReadAll(HostPath("neu.ogg")), tagsBefore);  // a rename writes no tags
  std::filesystem::remove(HostPath("neu.ogg"));
}

TEST_F(ColumnEditDlgTest, RenameTargetsStayInTheFolder) {
  OvString target;
  EXPECT_TRUE(CCEOnFileInfoDlg::MakeRenameTarget(L"C:\\Musik\\a.mp3", false, L"b.mp3", target));
  EXPECT_EQ(std::wstring(target), L"C:\\Musik\\b.mp3");
  EXPECT_TRUE(CCEOnFileInfoDlg::MakeRenameTarget(L"C:\\Musik\\Alt\\", true, L"Neu", target));
  EXPECT_EQ(std::wstring(target), L"C:\\Musik\\Neu\\");
  for (const wchar_t* bad : {L"", L".", L"..", L"x\\y", L"x/y", L"\\\\server\\share"})
    EXPECT_FALSE(CCEOnFileInfoDlg::MakeRenameTarget(L"C:\\Musik\\a.mp3", false, bad, target)) << std::wstring(bad);
  unsigned value = 0;
  // Blanks around the number are accepted. Signs, a hexadecimal prefix, trailing letters and
  // anything above 9999 are not.
  EXPECT_TRUE(CCEOnFileInfoDlg::ParseDecimal(L" 2013 ", value));
  EXPECT_EQ(value, 2013u);
  for (const wchar_t* bad : {L"0x7DD", L"", L"-1", L"10000", L"12a", L"+5"})
    EXPECT_FALSE(CCEOnFileInfoDlg::ParseDecimal(bad, value)) << std::wstring(bad);
}

TEST_F(ColumnEditDlgTest, EscapeClosesWithoutApplyingAndASecondEditorEndsTheFirst) {
  const std::string path = Make("escape.ogg");
  CFileInfo* record = Record(path);
  HWND first = Open(3, record);
  sonvera::win32::user::headless::Type(L"Album");
  PumpPopup();
  Press(VK_ESCAPE);
  PumpPopup();
  EXPECT_FALSE(::IsWindow(first));
  // The typed text reached only the edit control; Escape drops it before it gets to the record.
  EXPECT_FALSE(record->HasAlbum());

  first = Open(0, record);
  CColumnEditDlg* firstEditor = CColumnEditDlg::GetCurrent();
  // Only one column editor exists at a time, so creating this one closes the first.
  HWND second = Open(6, record);
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_TRUE(::IsWindow(second));
  // The old pointer is only compared and not used, since its popup has already gone.
  EXPECT_NE(CColumnEditDlg::GetCurrent(), firstEditor);
  Press(VK_ESCAPE);
  PumpPopup();
  EXPECT_EQ(CColumnEditDlg::GetCurrent(), nullptr);
}

TEST_F(ColumnEditDlgTest, ChoosingADayConfirmsAtOnceAtMidnight) {
  const std::string path = Make("datum.ogg");
  CFileInfo* record = Record(path);
  const int notChanged = g_crmID3_InPlaceEdit_Change_not;
  HWND window = Open(5, record);
  HWND calendar = ::GetDlgItem(window, CColumnEditDlg::IDC_CALENDAR);
  ASSERT_TRUE(::IsWindowVisible(calendar));
  SYSTEMTIME day{};
  day.wYear = 2020;
  day.wMonth = 2;
  day.wDay = 14;
  // The hour is set on purpose: the record must still get hour 0.
  day.wHour = 13;
  ::SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
  // Setting the selection by message sends no MCN_SELECT, so the notification a click would cause
  // is sent by hand. Its own date fields stay zero, so the chosen day has to come from the
  // calendar control.
  NMSELCHANGE select{};
  select.nmhdr.hwndFrom = calendar;
  select.nmhdr.idFrom = CColumnEditDlg::IDC_CALENDAR;
  select.nmhdr.code = MCN_SELECT;
  ::SendMessageW(window, WM_NOTIFY, CColumnEditDlg::IDC_CALENDAR, reinterpret_cast<LPARAM>(&select));
  PumpPopup();
  // The popup is gone without Enter, so choosing the day was the confirmation.
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(record->GetDate().wYear, 2020);
  EXPECT_EQ(record->GetDate().wMonth, 2);
  EXPECT_EQ(record->GetDate().wDay, 14);
  EXPECT_EQ(record->GetDate().wHour, 0);
  EXPECT_EQ(g_crmID3_InPlaceEdit_Change_not, notChanged + 1);
  EXPECT_EQ(TagOf(path, "date").substr(0, 4), "2020");
}

TEST_F(ColumnEditDlgTest, APictureCellOfASongStaysHiddenAndAForwardedFocusLossEndsThePopup) {
  const std::string path = Make("bild.ogg");
  CFileInfo* record = Record(path);
  HWND window = Open(2, record);
  // The popup is created for this cell but stays hidden and has no active control, as there is
  // nothing to edit.
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(CColumnEditDlg::GetCurrent()->GetActiveControl(), nullptr);

  window = Open(26, record);
  ASSERT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(TextOf(::GetDlgItem(window, CColumnEditDlg::IDC_EDIT)), L"0");
  // A message of an inner control travels as an MSG whose address goes in lParam. SendMessage
  // returns only after it is handled, so a local variable is enough.
  MSG focusLost{};
  focusLost.message = WM_KILLFOCUS;
  EXPECT_EQ(::SendMessageW(window, CColumnEditDlg::WM_COLUMNEDIT_FORWARD, 0, reinterpret_cast<LPARAM>(&focusLost)),
            static_cast<LRESULT>(E_FAIL));
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(CColumnEditDlg::GetCurrent(), nullptr);
}

class Library : public IOvACValueSource {
 public:
  bool CopyFilterValues(int filter, std::vector<COvACValue>& values) override {
    static const wchar_t* const kValues[3] = {L"Rock", L"Roxette", L"Rocky Horror"};
    // Supplies a single value per filter. For a filter outside 0 to 2 the index falls back to 0,
    // so the array is not overrun, and the result is false.
    values.assign(1, COvACValue{OvString(kValues[filter < 0 || filter > 2 ? 0 : filter]), 1});
    return filter >= 0 && filter <= 2;
  }
};

TEST_F(ColumnEditDlgTest, TheArtistCellSuggestsAndEnterFirstTakesTheSuggestion) {
  Library library;
  g_regcommon_AutoComplete = 1;
  // The manager is given the address of a local object, so it is disconnected again at the end of
  // the test.
  COvACManager::GetInstance()->SetValueSource(&library);
  const std::string path = Make("vorschlag.ogg");
  CFileInfo* record = Record(path);
  record->SetArtist(nullptr);
  // Without an artist, all three lists; with one, the artists only.
  HWND window = Open(0, record);
  HWND edit = ::GetDlgItem(window, CColumnEditDlg::IDC_EDIT);
  sonvera::win32::user::headless::Type(L"ro");
  PumpPopup();
  std::vector<std::wstring> shown;
  for (const auto& s : COvACManager::GetInstance()->GetSuggestions(edit)) shown.emplace_back(s);
  // Lower-case "ro" matches all three values, and they come sorted: "Rocky Horror" stands before
  // "Roxette" although the source's filter order is the other way round.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Rock", L"Rocky Horror", L"Roxette"}));
  Press(VK_DOWN);
  PumpPopup();
  Press(VK_RETURN);  // takes the suggestion; the editor stays open
  PumpPopup();
  ASSERT_TRUE(::IsWindow(window));
  EXPECT_EQ(TextOf(edit), L"Rock");
  Press(VK_RETURN);  // confirms
  PumpPopup();
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(std::wstring(record->GetArtist()), L"Rock");

  window = Open(0, record);
  edit = ::GetDlgItem(window, CColumnEditDlg::IDC_EDIT);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  // The old text is selected, so the typed letters replace "Rock" instead of being added to it.
  sonvera::win32::user::headless::Type(L"ro");
  PumpPopup();
  shown.clear();
  for (const auto& s : COvACManager::GetInstance()->GetSuggestions(edit)) shown.emplace_back(s);
  // The record has an artist now, so only filter 1 is consulted, and its single value is
  // "Roxette".
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Roxette"}));
  Press(VK_ESCAPE);  // closes the suggestions only
  PumpPopup();
  EXPECT_TRUE(::IsWindow(window));
  Press(VK_ESCAPE);
  PumpPopup();
  EXPECT_FALSE(::IsWindow(window));
  COvACManager::GetInstance()->SetValueSource(nullptr);
}

}  // namespace
