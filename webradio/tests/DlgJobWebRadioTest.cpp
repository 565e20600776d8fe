// The recording job's dialog and its log dialog, opened modally from their
// templates and driven through their controls: the job's fields shown and
// stored back, the repeat choices' rules for the end date and the days, a
// transfer limit beyond 32 bits refused instead of wrapped, a station
// without name or address refused, the advanced part shown and hidden, and
// the log shown, exported as UTF-16LE and cleared.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "webradio/WebradioServices.h"
#include "webradio/recording/DlgJobWebRadio.h"
#include "webradio/recording/JobWebRadio.h"
#include "webradio/ui/WebRadioOptionDlg.h"
#include "webradio/ui/WebRadioRecListDlg.h"

using namespace infodlg_test;
using D = CDlgJobWebRadio;
using L = CDlgJobWebRadioLog;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::wstring Text(HWND box, int id) { return sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, id)); }
bool Checked(HWND box, int id) { return ::IsDlgButtonChecked(box, id) == BST_CHECKED; }
bool Enabled(HWND box, int id) { return ::IsWindowEnabled(::GetDlgItem(box, id)) != FALSE; }
void Press(HWND box, int id) {
  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
}
void ChooseRepeat(HWND box, int index) {
  ::SendDlgItemMessageW(box, D::IDC_COMBO_REPEAT, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(D::IDC_COMBO_REPEAT, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(::GetDlgItem(box, D::IDC_COMBO_REPEAT)));
}
double PickerDay(HWND box, int id) {
  SYSTEMTIME st{};
  ::SendDlgItemMessageW(box, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  return double(JobDateOnly(COleDateTime(st)));
}

std::vector<std::wstring> g_messages;
int Answer(const wchar_t* text, UINT) {
  g_messages.emplace_back(text);
  return IDOK;
}

class DlgJobWebRadioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    // The title lists' list box looks for the skin's pictures, which these
    // tests do not have.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    g_messages.clear();
    previous = SetWebradioMessageHandler(&Answer);
    CRadioDef station;
    station.kind = CRadioDef::eKindMP3;
    station.name = L"Loopback FM";
    station.address = "http://127.0.0.1:8000/live";
    station.text1 = L"Pop";
    job = new CJobWebRadio(station);
    job->AddRef();
  }
  void TearDown() override {
    job->Release();
    SetWebradioMessageHandler(previous);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  COVGUIUtils utils;
  MainWindow main;
  CJobWebRadio* job = nullptr;
  WebradioMessageHandler previous = nullptr;
};

// The dialog shows the job and stores what the user changed: the limit in
// kB, the folder and prefix, the cutting, the schedule's days and repeat.
TEST_F(DlgJobWebRadioTest, TheDialogShowsTheJobAndStoresTheChanges) {
  const COleDateTime today = JobDateOnly(COleDateTime::GetCurrentTime());
  job->UseTimer = true;
  job->Repeat = CJob::eWeekly;
  job->TimeSpan.FirstDay = today;
  job->TimeSpan.LastDay = COleDateTime(double(today) + 7);
  job->TimeSpan.StartTime = COleDateTime(0.75);  // 18:00
  job->TimeSpan.Duration = 1.5 / 24;
  job->ValidDays = {true, false, true, false, false, false, false};
  job->GetOptions().TransferLimit = 300 * 1024;
  job->GetOptions().RecordDir = L"C:\\Aufnahmen";
  job->GetOptions().IDTagCut = true;
  job->DeleteAfterDone = true;
  std::wstring name, genre, url, limit, folder;
  bool cut = false, marker = true, monday = false, tuesday = true, wednesday = false, timed = false;
  main.Script({[&](HWND box) {
    name = Text(box, D::IDC_EDIT_STATION_TITLE);
    genre = Text(box, D::IDC_EDIT_STATION_GENRE);
    url = Text(box, D::IDC_EDIT_STATION_URL);
    limit = Text(box, D::IDC_EDIT_STREAM_LIMIT);
    folder = Text(box, D::IDC_EDIT_DESTDIR);
    cut = Checked(box, D::IDC_RAD_CUT);
    marker = Checked(box, D::IDC_RAD_SET_MARKER);
    monday = Checked(box, D::IDC_CHK_MONDAY);
    tuesday = Checked(box, D::IDC_CHK_MONDAY + 1);
    wednesday = Checked(box, D::IDC_CHK_MONDAY + 2);
    timed = Checked(box, D::IDC_CHECK_TIME_CONTROLLED);
    ::SetDlgItemTextW(box, D::IDC_EDIT_STATION_TITLE, L"Neuer Name");
    ::SetDlgItemTextW(box, D::IDC_EDIT_STREAM_LIMIT, L"512");
    ::SetDlgItemTextW(box, D::IDC_EDIT_DEFAULT_FILENAME, L"Nacht ");
    ::CheckDlgButton(box, D::IDC_RAD_SET_MARKER, BST_CHECKED);
    Press(box, D::IDC_RAD_SET_MARKER);
    ::CheckDlgButton(box, D::IDC_CHECK_DELETE_JOB, BST_UNCHECKED);
    ::CheckDlgButton(box, D::IDC_CHK_MONDAY + 4, BST_CHECKED);
    Press(box, IDOK);
  }});
  D dialog(job, &main);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(name, L"Loopback FM");
  EXPECT_EQ(genre, L"Pop");
  EXPECT_EQ(url, L"http://127.0.0.1:8000/live");
  EXPECT_EQ(limit, L"300");
  EXPECT_EQ(folder, L"C:\\Aufnahmen");
  EXPECT_TRUE(cut);
  EXPECT_FALSE(marker);
  EXPECT_TRUE(monday);
  EXPECT_FALSE(tuesday);
  EXPECT_TRUE(wednesday);
  EXPECT_TRUE(timed);
  EXPECT_EQ(job->GetStation().name, L"Neuer Name");
  EXPECT_EQ(job->Name, CString(L"Neuer Name"));
  EXPECT_EQ(job->GetOptions().TransferLimit, 512u * 1024);
  EXPECT_EQ(job->GetOptions().DefaultRecFilename, L"Nacht ");
  EXPECT_FALSE(job->GetOptions().IDTagCut);
  EXPECT_FALSE(job->DeleteAfterDone);
  EXPECT_EQ(job->Repeat, CJob::eWeekly);
  EXPECT_EQ(job->ValidDays, (CJobValidDays{true, false, true, false, true, false, false}));
  EXPECT_DOUBLE_EQ(double(job->TimeSpan.FirstDay), double(today));
  EXPECT_DOUBLE_EQ(double(job->TimeSpan.LastDay), double(today) + 7);
  EXPECT_NEAR(double(job->TimeSpan.StartTime), 0.75, 1.0 / 86400);
  EXPECT_NEAR(double(job->TimeSpan.Duration), 1.5 / 24, 1.0 / 86400);
}

// The repeat choices: weekly with the end on the start moves the end four
// weeks on and, with no day checked, checks all seven; monthly moves it 168
// days on and clears and disables the days; once disables days and end.
TEST_F(DlgJobWebRadioTest, TheRepeatChoicesSetTheEndDateAndTheDays) {
  const COleDateTime today = JobDateOnly(COleDateTime::GetCurrentTime());
  struct Case {
    int index, repeat;
    double endOffset;
    bool daysChecked, daysEnabled, endEnabled;
  };
  const Case cases[] = {
      {1, CJob::eWeekly, 28, true, true, true},
      {2, CJob::eMonthly, 168, false, false, true},
      {0, CJob::eOnce, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    job->UseTimer = true;
    job->Repeat = CJob::eOnce;
    job->TimeSpan.FirstDay = today;
    job->TimeSpan.LastDay = today;
    job->ValidDays = {};
    double end = -1;
    int checked = -1, enabled = -1;
    bool endEnabled = !c.endEnabled;
    main.Script({[&](HWND box) {
      ChooseRepeat(box, c.index);
      end = PickerDay(box, D::IDC_DATE_END);
      checked = enabled = 0;
      for (int i = 0; i < 7; ++i) {
        checked += Checked(box, D::IDC_CHK_MONDAY + i) ? 1 : 0;
        enabled += Enabled(box, D::IDC_CHK_MONDAY + i) ? 1 : 0;
      }
      endEnabled = Enabled(box, D::IDC_DATE_END);
      Press(box, IDOK);
    }});
    D dialog(job, &main);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(end, double(today) + c.endOffset);
    EXPECT_EQ(checked, c.daysChecked ? 7 : 0);
    EXPECT_EQ(enabled, c.daysEnabled ? 7 : 0);
    EXPECT_EQ(endEnabled, c.endEnabled);
    EXPECT_EQ(job->Repeat, c.repeat);
    EXPECT_DOUBLE_EQ(double(job->TimeSpan.LastDay), double(today) + c.endOffset);
  }
}

// A limit the job cannot count in 32 bits is refused with a message and
// the dialog stays open with the job unchanged; the largest one is taken.
TEST_F(DlgJobWebRadioTest, ATransferLimitBeyondThirtyTwoBitsIsRefused) {
  std::vector<bool> openAfter;
  HWND focus = nullptr, limitEdit = nullptr;
  main.Script({[&](HWND box) {
                 ::SetDlgItemTextW(box, D::IDC_EDIT_STREAM_LIMIT, L"4194304");
                 Press(box, IDOK);
               },
               [&](HWND box) {
                 openAfter.push_back(::IsWindow(box) != FALSE);
                 focus = ::GetFocus();
                 limitEdit = ::GetDlgItem(box, D::IDC_EDIT_STREAM_LIMIT);
                 ::SetDlgItemTextW(box, D::IDC_EDIT_STREAM_LIMIT, L"4194303");
                 Press(box, IDOK);
               }});
  D dialog(job, &main);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find(L"4194303 kB"), std::wstring::npos);
  EXPECT_EQ(openAfter, std::vector<bool>{true});
  EXPECT_EQ(focus, limitEdit);
  EXPECT_EQ(job->GetOptions().TransferLimit, 4194303u * 1024u);
}

// Without a station name or address OK warns and leads to the empty field.
TEST_F(DlgJobWebRadioTest, AStationWithoutNameOrAddressIsRefused) {
  HWND focusName = nullptr, nameEdit = nullptr, focusUrl = nullptr, urlEdit = nullptr;
  main.Script({[&](HWND box) {
                 ::SetDlgItemTextW(box, D::IDC_EDIT_STATION_TITLE, L"");
                 Press(box, IDOK);
               },
               [&](HWND box) {
                 focusName = ::GetFocus();
                 nameEdit = ::GetDlgItem(box, D::IDC_EDIT_STATION_TITLE);
                 ::SetDlgItemTextW(box, D::IDC_EDIT_STATION_TITLE, L"Anders FM");
                 ::SetDlgItemTextW(box, D::IDC_EDIT_STATION_URL, L"");
                 Press(box, IDOK);
               },
               [&](HWND box) {
                 focusUrl = ::GetFocus();
                 urlEdit = ::GetDlgItem(box, D::IDC_EDIT_STATION_URL);
                 Press(box, IDCANCEL);
               }});
  D dialog(job, &main);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(main.Exhausted());
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0].rfind(L"Die Senderinformationen nicht noch nicht vollst\u00e4ndig.\nBitte w\u00e4hlen", 0), 0u);
  EXPECT_EQ(focusName, nameEdit);
  EXPECT_EQ(focusUrl, urlEdit);
  EXPECT_EQ(job->GetStation().name, L"Loopback FM");
}

// "Erweitert >>" shows the folder, cutting and limit part and widens the
// dialog to 851 pixels; "<< Einfach" hides it again at 431 pixels
// (`build/screenshots/webradio-job-dialog.png`, `...-expanded.png`).
TEST_F(DlgJobWebRadioTest, TheAdvancedPartIsShownAndHidden) {
  D::SetExpanded(false);
  struct Look {
    int width = 0;
    bool folder = false, limit = false, start = true;
    std::wstring button;
  };
  Look simple, expanded, again;
  auto look = [](HWND box) {
    Look l;
    RECT r{};
    ::GetWindowRect(box, &r);
    l.width = r.right - r.left;
    l.folder = Visible(box, D::IDC_EDIT_DESTDIR);
    l.limit = Visible(box, D::IDC_EDIT_STREAM_LIMIT);
    l.start = Visible(box, D::IDC_BTN_START);
    l.button = Text(box, D::IDC_BTN_EXPAND);
    return l;
  };
  main.Script({[&](HWND box) {
                 simple = look(box);
                 sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("webradio-job-dialog.png"));
                 Press(box, D::IDC_BTN_EXPAND);
               },
               [&](HWND box) {
                 expanded = look(box);
                 sonvera::gdi::testing::SaveWindowPng(
                     box, sonvera::testing::ScreenshotPath("webradio-job-dialog-expanded.png"));
                 Press(box, D::IDC_BTN_EXPAND);
               },
               [&](HWND box) {
                 again = look(box);
                 Press(box, IDCANCEL);
               }});
  D dialog(job, &main);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(simple.width, 431);
  EXPECT_FALSE(simple.folder);
  EXPECT_FALSE(simple.limit);
  EXPECT_EQ(simple.button, L"Erweitert >>");
  EXPECT_EQ(expanded.width, 851);
  EXPECT_TRUE(expanded.folder);
  EXPECT_TRUE(expanded.limit);
  EXPECT_FALSE(expanded.start);
  EXPECT_EQ(expanded.button, L"<< Einfach");
  EXPECT_EQ(again.width, 431);
  EXPECT_FALSE(again.folder);
  EXPECT_FALSE(D::IsExpanded());
}

std::wstring g_exportPath;
std::wstring ExportTo(CWnd*) { return g_exportPath; }

// The log dialog shows each entry under its time, exports the station's
// three lines and the log as UTF-16LE without byte-order mark, and clears
// the log (`build/screenshots/webradio-job-log.png`).
TEST_F(DlgJobWebRadioTest, TheLogIsShownExportedAndCleared) {
  job->Log.AddEntry(L"Aufnahme gestartet");
  job->Log.AddEntry(L"Daten\u00fcbertragungslimit erreicht - Timer wird angehalten!");
  const std::vector<CXmlLogItem> entries = job->Log.GetEntries();
  ASSERT_EQ(entries.size(), 2u);
  std::wstring expected;
  for (const CXmlLogItem& item : entries)
    expected += L"\r\n" + std::wstring(item.TimeStamp.Format(L"%d %b %Y %H:%M:%S").GetString()) + L"\r\n" +
                item.Value.GetString();
  const std::string host = HostPath("log.txt");
  std::filesystem::remove(host);
  g_exportPath = WinPath("log.txt");
  L::SetExportPathSource(&ExportTo);
  std::wstring shown, afterReset, name;
  main.Script({[&](HWND box) {
    shown = Text(box, L::IDC_EDIT_LOG);
    name = Text(box, D::IDC_EDIT_STATION_TITLE);
    sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("webradio-job-log.png"));
    Press(box, L::IDC_BTN_EXPORT);
    Press(box, L::IDC_BTN_RESET);
    afterReset = Text(box, L::IDC_EDIT_LOG);
    Press(box, IDCANCEL);
  }});
  L dialog(job, &main);
  dialog.DoModal();
  L::SetExportPathSource(nullptr);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(name, L"Loopback FM");
  EXPECT_TRUE(afterReset.empty());
  EXPECT_TRUE(job->Log.GetEntries().empty());
  // The file, read back as UTF-16LE by iconv.
  const std::wstring whole = L"Loopback FM\r\nhttp://127.0.0.1:8000/live\r\nPop\r\n" + expected;
  const auto text = sonvera::testing::RunTool({"iconv", "-f", "UTF-16LE", "-t", "UTF-8", host});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, sonvera::win32::WideToUtf8(whole));
  std::ifstream in(host, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), whole.size() * 2);
  EXPECT_EQ(bytes.substr(0, 2), std::string("L\0", 2));  // no byte-order mark
}

}  // namespace

namespace {

using RL = CWebRadioRecListDlg;

CRecordingListbox* ListOf(HWND box) {
  auto* dialog = dynamic_cast<RL*>(CWnd::FromHandlePermanent(box));
  return dialog != nullptr ? dialog->GetListbox() : nullptr;
}

// Each row's column texts joined by tabs, as the list box shows them.
std::vector<std::wstring> ListRows(HWND box) {
  std::vector<std::wstring> rows;
  CRecordingListbox* list = ListOf(box);
  if (list == nullptr) return rows;
  auto cell = [](CRecordingListboxItem* row, int column) {
    wchar_t text[256] = {};
    row->GetColumnText(column, text, 256);
    return std::wstring(text);
  };
  for (CRecordingListboxItem* row : list->Rows()) {
    const std::wstring text = cell(row, CRecordingListboxItem::eColTitle) + L"\t" +
                              cell(row, CRecordingListboxItem::eColAuthor) + L"\t" +
                              cell(row, CRecordingListboxItem::eColAlbum);
    rows.push_back(text);
  }
  return rows;
}

void Enter(HWND box, const wchar_t* title, const wchar_t* artist, const wchar_t* album) {
  ::SetDlgItemTextW(box, RL::IDC_EDIT_TITLE, title);
  ::SetDlgItemTextW(box, RL::IDC_EDIT_AUTHOR, artist);
  ::SetDlgItemTextW(box, RL::IDC_EDIT_ALBUM, album);
  Press(box, RL::IDC_BTN_ADD);
}

CWebRadioMetaInfo Entry(const wchar_t* title, const wchar_t* artist, const wchar_t* album) {
  CWebRadioMetaInfo info;
  info.title = title;
  info.author = artist;
  info.album = album;
  return info;
}

std::vector<std::wstring> Titles(const CWebRadioMetaInfoList& list) {
  std::vector<std::wstring> titles;
  for (const CWebRadioMetaInfo& info : list.GetEntries()) titles.push_back(info.title + L"|" + info.author + L"|" + info.album);
  return titles;
}

}  // namespace

// The title list's dialog: a new entry goes to its title's place, one with
// only an album shows a blank title, an empty one is ignored, the same
// title and artist again is refused with a message, chosen rows are
// deleted; OK writes the rows into the list in their order, Cancel leaves
// the list as it was (`build/screenshots/webradio-job-wishlist.png`).
TEST_F(DlgJobWebRadioTest, TheTitleListDialogAddsDeletesAndWritesOnlyOnOk) {
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    g_messages.clear();
    CWebRadioMetaInfoList list;
    list.Add(Entry(L"Eins", L"Anna", L""));
    list.Add(Entry(L"Zwei", L"Bert", L""));
    std::vector<std::wstring> start, added, afterDelete;
    main.Script({[&](HWND box) {
      start = ListRows(box);
      Enter(box, L"Mitte*", L"", L"");
      Enter(box, L"", L"", L"Nur Album");
      Enter(box, L"", L"", L"");
      Enter(box, L"Eins", L"Anna", L"anders");
      added = ListRows(box);
      if (confirm) {
        ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("webradio-job-wishlist.png"));
      }
      // The row "Zwei" (the last) chosen and deleted.
      if (CRecordingListbox* rows = ListOf(box)) {
        rows->SelectAll(false);
        rows->SelectItem(rows->Rows().at(3), true, true);
      }
      Press(box, RL::IDC_BTN_DELETE);
      afterDelete = ListRows(box);
      Press(box, confirm ? IDOK : IDCANCEL);
    }});
    RL dialog(&list, L"Wunschliste", &main);
    EXPECT_EQ(dialog.DoModal(), confirm ? IDOK : IDCANCEL);
    EXPECT_FALSE(main.Exhausted());
    EXPECT_EQ(start, (std::vector<std::wstring>{L"Eins\tAnna\t", L"Zwei\tBert\t"}));
    EXPECT_EQ(added, (std::vector<std::wstring>{L" \t\tNur Album", L"Eins\tAnna\t", L"Mitte*\t\t", L"Zwei\tBert\t"}));
    EXPECT_EQ(afterDelete, (std::vector<std::wstring>{L" \t\tNur Album", L"Eins\tAnna\t", L"Mitte*\t\t"}));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0],
              L"Der Eintrag befindet sich schon in der Liste und kann nicht nochmal hinzugef\u00fcgt werden!");
    if (confirm)
      EXPECT_EQ(Titles(list), (std::vector<std::wstring>{L"||Nur Album", L"Eins|Anna|", L"Mitte*||"}));
    else
      EXPECT_EQ(Titles(list), (std::vector<std::wstring>{L"Eins|Anna|", L"Zwei|Bert|"}));
  }
}

// "Aufnahmelisten benutzen" switches the wish- and block-list buttons.
TEST_F(DlgJobWebRadioTest, TheListButtonsFollowTheUseOfTheLists) {
  job->GetOptions().UseRecordingLists = false;
  bool before = true, after = false;
  main.Script({[&](HWND box) {
    before = Enabled(box, D::IDC_BTN_WHITELIST) || Enabled(box, D::IDC_BTN_BLACKLIST);
    ::CheckDlgButton(box, D::IDC_CHECK_USE_REC_LISTS, BST_CHECKED);
    Press(box, D::IDC_CHECK_USE_REC_LISTS);
    after = Enabled(box, D::IDC_BTN_WHITELIST) && Enabled(box, D::IDC_BTN_BLACKLIST);
    Press(box, IDOK);
  }});
  D dialog(job, &main);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_TRUE(job->GetOptions().UseRecordingLists);
}

namespace {

// Watches, from a thread timer that runs in any modal loop, for a window
// of the title: notes when it showed and closes it with Cancel; notes on
// the way the wish-list button's pressed state of the dialog watched.
struct WindowWatch {
  static WindowWatch*& Current() {
    static WindowWatch* current = nullptr;
    return current;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    WindowWatch* w = Current();
    if (w == nullptr) return;
    const DWORD now = ::GetTickCount();
    if (w->button != nullptr && ::IsWindow(w->button) && w->shownAt == 0) {
      const bool pressed = (::SendMessageW(w->button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
      if (pressed != w->lastPressed) ++w->changes;
      w->lastPressed = pressed;
    }
    if (w->shownAt != 0) return;
    if (HWND found = ::FindWindowW(nullptr, w->title.c_str())) {
      w->shownAt = now;
      ::PostMessageW(found, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }
  std::wstring title;
  HWND button = nullptr;
  DWORD shownAt = 0;
  bool lastPressed = false;
  int changes = 0;
};

}  // namespace

// The job dialog's message to open the wish list: the lists are switched
// on, "Wunschliste" blinks, and the wish list opens about 1.5 s later.
TEST_F(DlgJobWebRadioTest, TheWishListMessageSwitchesTheListsOnBlinksAndOpensTheWishList) {
  job->GetOptions().UseRecordingLists = false;
  WindowWatch watch;
  watch.title = L"Wunschliste";
  WindowWatch::Current() = &watch;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &WindowWatch::Tick);
  DWORD sentAt = 0;
  bool checked = false, enabled = false;
  main.Script({[&](HWND box) {
                 watch.button = ::GetDlgItem(box, D::IDC_BTN_WHITELIST);
                 sentAt = ::GetTickCount();
                 ::PostMessageW(box, D::kOpenWishList, 0, 0);
               },
               [&](HWND box) {
                 for (int i = 0; i < 800 && watch.shownAt == 0; ++i) {
                   Pump();
                   ::Sleep(5);
                 }
                 checked = Checked(box, D::IDC_CHECK_USE_REC_LISTS);
                 enabled = Enabled(box, D::IDC_BTN_WHITELIST);
                 Press(box, IDOK);
               }});
  D dialog(job, &main);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ::KillTimer(nullptr, timer);
  WindowWatch::Current() = nullptr;
  ASSERT_NE(watch.shownAt, 0u) << "the wish list never opened";
  const DWORD after = watch.shownAt - sentAt;
  EXPECT_GE(after, 1400u);
  EXPECT_LE(after, 3000u);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(job->GetOptions().UseRecordingLists);
  // About six periods of 250 ms went by before the list opened.
  EXPECT_GE(watch.changes, 3) << "the wish-list button did not blink";
}

// The options page's message opens the recording settings half a second
// after it arrives.
TEST_F(DlgJobWebRadioTest, TheOptionsPagesMessageOpensTheRecordingSettings) {
  WindowWatch watch;
  watch.title = L"Einstellungen f\u00fcr Aufnahme";
  WindowWatch::Current() = &watch;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &WindowWatch::Tick);
  CWebRadioOptionDlg page;
  CPropertySheet sheet(L"Optionen", &main);
  sheet.AddPage(&page);
  DWORD sentAt = 0;
  main.Script({[&](HWND) {
                 sentAt = ::GetTickCount();
                 ::PostMessageW(page.GetSafeHwnd(), CWebRadioOptionDlg::kOpenRecordingSettings, 0, 0);
               },
               [&](HWND box) {
                 for (int i = 0; i < 600 && watch.shownAt == 0; ++i) {
                   Pump();
                   ::Sleep(5);
                 }
                 ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
               }});
  sheet.DoModal();
  ::KillTimer(nullptr, timer);
  WindowWatch::Current() = nullptr;
  ASSERT_NE(watch.shownAt, 0u) << "the recording settings never opened";
  const DWORD after = watch.shownAt - sentAt;
  EXPECT_GE(after, 450u);
  EXPECT_LE(after, 2000u);
}
