// The station dialog over the station list box: the values shown and
// stored (a rate in bit/s shown and kept in kbit/s, the modified mark), a
// folder's form and its missing title, "<<" and ">>" stepping through the
// list and storing what they leave, a folder renamed keeping its contents
// and place, the scan against a stream that answers or fails, and "Neue
// Station..." adding to the folder shown or, cancelled, nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "platform/win32/base/Text.h"
#include "webradio/StationManager.h"
#include "webradio/StationListbox.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "webradio/WebradioServices.h"
#include "webradio/ui/SelectStation.h"
#include "webradio/ui/WebRadioStationDlg.h"

using namespace infodlg_test;
using SD = CWebRadioStationDlg;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

const char* const kList = R"(<document versionMajor="2" versionMinor="5">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Station guid="{20000000-0000-0000-0000-000000000004}" name="Radio 1975" address="http://r.example/75" kind="1"/>
    <Station guid="{20000000-0000-0000-0000-000000000005}" name="Radio 1977" address="http://r.example/77" kind="1" bitrate="128000"/>
    <Station guid="{20000000-0000-0000-0000-000000000006}" name="Radio 1979" address="http://r.example/79" kind="2" web="https://r.example"/>
  </Folder>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="Klassik Welle" address="http://k.example/ogg" kind="2"/>
</document>)";

GUID G(const wchar_t* text) {
  GUID g{};
  CStationManager::TextToGuid(text, &g);
  return g;
}
const GUID kRock = G(L"{10000000-0000-0000-0000-000000000001}");
const GUID k1975 = G(L"{20000000-0000-0000-0000-000000000004}");
const GUID k1977 = G(L"{20000000-0000-0000-0000-000000000005}");
const GUID k1979 = G(L"{20000000-0000-0000-0000-000000000006}");

std::wstring Text(HWND box, int id) { return sonvera::controls::tests::raw::TextOf(::GetDlgItem(box, id)); }
void Press(HWND box, int id) {
  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
}
bool Enabled(HWND box, int id) { return ::IsWindowEnabled(::GetDlgItem(box, id)) != FALSE; }
std::vector<std::wstring> ComboEntries(HWND box) {
  std::vector<std::wstring> entries;
  HWND combo = ::GetDlgItem(box, SD::IDC_TYPE_COMBO);
  const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries.emplace_back(text);
  }
  return entries;
}

std::vector<std::wstring> g_messages;
int g_answer = IDNO;
int Answer(const wchar_t* text, UINT) {
  g_messages.emplace_back(text != nullptr ? text : L"");
  return g_answer;
}

// A stream that answers the scan as the test wants.
class ScanStream : public IWebRadioStream {
 public:
  static inline bool openFails = false;
  static inline bool errorOnPlay = false;
  static inline int made = 0;
  static inline std::atomic<int> alive{0};
  ScanStream() { ++alive; }
  ~ScanStream() override { --alive; }
  LONG AddRef() override { return ++m_refs; }
  LONG Release() override {
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  int Open(int, const std::string&) override { return openFails ? 1 : 0; }
  int Close(int) override { return 0; }
  int Play(int mode) override {
    m_playing = !errorOnPlay;
    for (IWebRadioStreamConsumer* c : m_consumers) {
      if (errorOnPlay) {
        c->OnStatusChanged(eWebRadioError, mode);
        continue;
      }
      WebRadioStationInfo info;
      info.bitRate = 192000;
      info.text1 = L"Gescannt FM";
      c->OnNewStationInfo(info);
      const BYTE bytes[4] = {};
      c->OnSamplesReceived(0, bytes, 4);
    }
    return 0;
  }
  int Stop(int) override { return 0; }
  int Pause(int) override { return 0; }
  int Resume(int) override { return 0; }
  int GetStatus(int) override { return m_playing ? eWebRadioPlaying : eWebRadioOpened; }
  int TimeShiftRequest(int, int, int, int) override { return 0; }
  int GetOpenResult() override { return eOpenOk; }
  void SetFormat(const WAVEFORMATEX&) override {}
  void SetBufferLength(int) override {}
  void AddConsumer(IWebRadioStreamConsumer* c) override { m_consumers.push_back(c); }
  void RemoveConsumer(IWebRadioStreamConsumer* c) override { std::erase(m_consumers, c); }

 private:
  LONG m_refs = 1;
  bool m_playing = false;
  std::vector<IWebRadioStreamConsumer*> m_consumers;
};
IWebRadioStream* MakeScanStream(const CRadioDef&) {
  ++ScanStream::made;
  return new ScanStream();
}

class StationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    g_messages.clear();
    g_answer = IDNO;
    previous = SetWebradioMessageHandler(&Answer);
    CStationManager::DestroyInstance();
    manager = CStationManager::GetInstance();
    ASSERT_TRUE(manager->LoadStationListXml(kList, false));
    list = new CStationListbox();
    list->AddRef();
    ASSERT_EQ(list->Create(&main, CWebRadioExplorerListbox::kListId, 0, 0, 700, 500), 0);
    ScanStream::openFails = false;
    ScanStream::errorOnPlay = false;
    ScanStream::made = 0;
  }
  void TearDown() override {
    SetWebRadioStreamFactory(nullptr);
    CWebRadioExplorerListbox::SetStationDialogRunner(nullptr);
    if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
    list->Release();
    SetWebradioMessageHandler(previous);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
    CStationManager::DestroyInstance();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CRadioDef Entry(const GUID& guid) {
    CRadioDef entry;
    EXPECT_TRUE(manager->FindEntry(guid, &entry));
    return entry;
  }

  COVGUIUtils utils;
  MainWindow main;
  WebradioMessageHandler previous = nullptr;
  CStationManager* manager = nullptr;
  CWebRadioExplorerListbox* list = nullptr;
};

// A rate stored in bit/s shows in kbit/s and is stored so; the values the
// user changes reach the station lists; the modified mark follows what
// changed.
TEST_F(StationDialogTest, TheValuesAreShownStoredAndMarkedModified) {
  struct Case {
    const char* what;
    std::wstring title;
    bool modified;
  } cases[] = {{"nothing changed", L"Radio 1977", false}, {"a new title", L"Radio 77", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(manager->LoadStationListXml(kList, false));
    std::wstring shownRate, shownTitle, shownUrl;
    std::vector<std::wstring> formats;
    main.Script({[&](HWND box) {
      shownRate = Text(box, SD::IDC_EDIT_KBIT);
      shownTitle = Text(box, SD::IDC_EDIT_TITLE);
      shownUrl = Text(box, SD::IDC_EDIT_URL);
      formats = ComboEntries(box);
      ::SetDlgItemTextW(box, SD::IDC_EDIT_TITLE, c.title.c_str());
      Press(box, SD::IDC_BTN_OK);
    }});
    SD dialog(Entry(k1977), &main);
    EXPECT_EQ(dialog.DoModal(), IDOK) << c.what;
    EXPECT_EQ(shownRate, L"128") << c.what;
    EXPECT_EQ(shownTitle, L"Radio 1977");
    EXPECT_EQ(shownUrl, L"http://r.example/77");
    EXPECT_EQ(formats, (std::vector<std::wstring>{L"OGG", L"ShoutCast (MP3)", L"WMA"}));
    EXPECT_EQ(dialog.UserModified(), c.modified) << c.what;
    const CRadioDef stored = Entry(k1977);
    EXPECT_EQ(stored.bitRate, 128) << c.what;
    EXPECT_EQ(stored.name, c.title) << c.what;
    EXPECT_TRUE(CStationManager::GuidToText(stored.parent) == CStationManager::GuidToText(kRock)) << c.what;
  }
}

// A folder offers only "Ordner", cannot be scanned; emptied, its title
// makes OK say so and keep the dialog open; renamed, the folder keeps its
// stations and its place.
TEST_F(StationDialogTest, AFolderHasItsFormAndNeedsATitle) {
  std::vector<std::wstring> formats;
  bool scan = true, rate = true, stillOpen = false;
  main.Script({[&](HWND box) {
                 formats = ComboEntries(box);
                 scan = Enabled(box, SD::IDC_BTN_SCAN);
                 rate = Enabled(box, SD::IDC_EDIT_KBIT);
                 ::SetDlgItemTextW(box, SD::IDC_EDIT_TITLE, L"");
                 Press(box, SD::IDC_BTN_OK);
                 stillOpen = ::IsWindowVisible(box) != FALSE;
               },
               [&](HWND box) {
                 ::SetDlgItemTextW(box, SD::IDC_EDIT_TITLE, L"Rock und Pop");
                 Press(box, SD::IDC_BTN_OK);
               }});
  SD dialog(Entry(kRock), &main);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(formats, std::vector<std::wstring>{L"Ordner"});
  EXPECT_FALSE(scan);
  EXPECT_FALSE(rate);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(g_messages, std::vector<std::wstring>{kStationNameMissing});
  EXPECT_EQ(Entry(kRock).name, L"Rock und Pop");
  EXPECT_EQ(manager->GetEntries(kRock).size(), 3u);
  const std::vector<CRadioDef> top = manager->GetEntries(GUID{});
  ASSERT_GE(top.size(), 2u);
  EXPECT_EQ(top[1].name, L"Rock und Pop") << "the folder keeps its place after the favourites";
}

// "Eigenschaften..." on the list: ">>" and "<<" store what they leave and
// show the neighbour; at the end nothing moves.
TEST_F(StationDialogTest, TheArrowsStepThroughTheListAndStoreWhatTheyLeave) {
  list->ShowFolder(kRock);
  list->SelectRowOf(k1975);
  std::vector<std::wstring> titles;
  main.Script({[&](HWND box) {
    titles.push_back(Text(box, SD::IDC_EDIT_TITLE));
    ::SetDlgItemTextW(box, SD::IDC_EDIT_URL, L"http://r.example/neu75");
    Press(box, SD::IDC_BTN_NEXT_STATION);
    titles.push_back(Text(box, SD::IDC_EDIT_TITLE));
    Press(box, SD::IDC_BTN_NEXT_STATION);
    titles.push_back(Text(box, SD::IDC_EDIT_TITLE));
    Press(box, SD::IDC_BTN_NEXT_STATION);  // the last row: stays
    titles.push_back(Text(box, SD::IDC_EDIT_TITLE));
    ::SetDlgItemTextW(box, SD::IDC_EDIT_TITLE, L"Radio 79");
    Press(box, SD::IDC_BTN_PREV_STATION);
    titles.push_back(Text(box, SD::IDC_EDIT_TITLE));
    Press(box, SD::IDC_BTN_CANCEL);
  }});
  EXPECT_FALSE(list->ShowProperties());
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"Radio 1975", L"Radio 1977", L"Radio 1979", L"Radio 1979",
                                               L"Radio 1977"}));
  EXPECT_EQ(Entry(k1975).address, "http://r.example/neu75");
  EXPECT_EQ(Entry(k1979).name, L"Radio 79");
  EXPECT_EQ(Entry(k1979).webPage, L"https://r.example");
  EXPECT_EQ(Entry(k1979).kind, CRadioDef::eKindOGG);
  // The list shows the stored names, the last station shown selected.
  ASSERT_NE(list->FindRowOf(k1979), nullptr);
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(list->FindRowOf(k1979)->GetText())), L"Radio 79");
  ASSERT_NE(list->GetFocusedEntry(), nullptr);
  EXPECT_EQ(list->GetFocusedEntry()->GetDefinition().name, L"Radio 1977");
}

// The scan: a stream that plays fills in the announced name and rate; one
// that does not open, or reports an error, says so; without a stream for
// the format the format error comes without anything opened.
TEST_F(StationDialogTest, TheScanFillsInWhatTheStationAnnouncesOrSaysWhyNot) {
  struct Case {
    const char* what;
    bool factory, openFails, errorOnPlay;
    std::wstring text, title, rate;
  } cases[] = {
      {"a station that plays", true, false, false, kScanSucceeded, L"Gescannt FM", L"192"},
      {"no stream opens", true, true, false, kScanOpenError, L"Radio 1975", L""},
      {"an error while it plays", true, false, true, kScanFailed, L"Radio 1975", L""},
      {"no stream for the format", false, false, false, kScanFormatError, L"Radio 1975", L""},
  };
  for (const Case& c : cases) {
    SetWebRadioStreamFactory(c.factory ? &MakeScanStream : nullptr);
    ScanStream::openFails = c.openFails;
    ScanStream::errorOnPlay = c.errorOnPlay;
    std::wstring text, title, rate;
    main.Script({[&](HWND box) { Press(box, SD::IDC_BTN_SCAN); },
                 [&](HWND box) {
                   text = Text(box, SD::IDC_TXT_SCANINFO);
                   title = Text(box, SD::IDC_EDIT_TITLE);
                   rate = Text(box, SD::IDC_EDIT_KBIT);
                   Press(box, SD::IDC_BTN_CANCEL);
                 }});
    SD dialog(Entry(k1975), &main);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(title, c.title) << c.what;
    if (!c.rate.empty()) {
      EXPECT_EQ(rate, c.rate) << c.what;
    }
    EXPECT_EQ(ScanStream::alive.load(), 0) << c.what << ": the scan stream is let go";
    // Cancel stores nothing.
    EXPECT_EQ(Entry(k1975).name, L"Radio 1975") << c.what;
  }
}

// "Neue Station...": OK adds the station to the folder shown, selected, and
// asks whether to offer it; Cancel leaves the lists as they were.
int g_runs = 0;
int NewStationAccepted(CRadioDef& station, IWebRadioStationDlg* list, CWnd*) {
  ++g_runs;
  EXPECT_EQ(list, nullptr);
  station.name = L"Neu FM";
  station.address = "http://n.example/live";
  return IDOK;
}
int NewStationCancelled(CRadioDef& station, IWebRadioStationDlg*, CWnd*) {
  ++g_runs;
  station.name = L"Verworfen";
  return IDCANCEL;
}

TEST_F(StationDialogTest, ANewStationJoinsTheFolderShownAndACancelledOneNothing) {
  list->ShowFolder(kRock);
  g_runs = 0;
  CWebRadioExplorerListbox::SetStationDialogRunner(&NewStationCancelled);
  EXPECT_FALSE(list->NewStation());
  EXPECT_EQ(manager->GetEntries(kRock).size(), 3u);
  EXPECT_TRUE(g_messages.empty());
  CWebRadioExplorerListbox::SetStationDialogRunner(&NewStationAccepted);
  EXPECT_TRUE(list->NewStation());
  EXPECT_EQ(g_runs, 2);
  const std::vector<CRadioDef> entries = manager->GetEntries(kRock);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries.back().name, L"Neu FM");
  EXPECT_EQ(entries.back().address, "http://n.example/live");
  ASSERT_NE(list->GetFocusedEntry(), nullptr);
  EXPECT_EQ(list->GetFocusedEntry()->GetDefinition().name, L"Neu FM");
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find(L"Sie haben einen neuen Sender in die Radioliste eingetragen."), std::wstring::npos);
}

// "Neuer Ordner...": the station dialog in its folder form names the
// folder; OK puts it into the folder shown, selected; Cancel and an empty
// name make none.
std::wstring g_folderName;
int g_folderAnswer = IDOK;
bool g_folderForm = false;
std::wstring g_proposed;
int NameTheFolder(CRadioDef& folder, IWebRadioStationDlg*, CWnd*) {
  g_folderForm = folder.kind == CRadioDef::eKindFolder;
  g_proposed = folder.name;
  folder.name = g_folderName;
  return g_folderAnswer;
}

TEST_F(StationDialogTest, ANewFolderIsNamedInTheStationDialog) {
  list->ShowFolder(kRock);
  CWebRadioExplorerListbox::SetStationDialogRunner(&NameTheFolder);
  const size_t before = manager->GetEntries(kRock).size();
  const struct {
    const wchar_t* name;
    int answer;
    bool made;
  } cases[] = {{L"Jazz & Blues", IDCANCEL, false}, {L"", IDOK, false}, {L"Jazz & Blues", IDOK, true}};
  for (const auto& c : cases) {
    g_folderName = c.name;
    g_folderAnswer = c.answer;
    g_folderForm = false;
    EXPECT_EQ(list->NewFolder(), c.made);
    EXPECT_TRUE(g_folderForm) << "the dialog was not given a folder";
    EXPECT_EQ(g_proposed, L"Neuer Ordner") << "the dialog proposes the free name";
  }
  const std::vector<CRadioDef> entries = manager->GetEntries(kRock);
  ASSERT_EQ(entries.size(), before + 1);
  const auto made = std::find_if(entries.begin(), entries.end(), [](const CRadioDef& e) { return e.name == L"Jazz & Blues"; });
  ASSERT_NE(made, entries.end());
  EXPECT_EQ(made->kind, CRadioDef::eKindFolder);
  ASSERT_NE(list->GetFocusedEntry(), nullptr);
  EXPECT_EQ(list->GetFocusedEntry()->GetDefinition().name, L"Jazz & Blues");
  EXPECT_NE(manager->GetXml().find("<Folder guid=\"" + sonvera::win32::WideToUtf8(CStationManager::GuidToText(made->guid)) +
                                   "\" name=\"Jazz &amp; Blues\"/>"),
            std::string::npos);
}

// The station picker's folder choice: only folders are listed, a folder
// given to preselect is selected in its parent, and OK gives it back.
TEST_F(StationDialogTest, TheFolderChoiceListsFoldersAndPreselectsTheFolderByItsPath) {
  CRadioDef inner;
  inner.guid = CStationManager::NewGuid();
  inner.parent = kRock;
  inner.kind = CRadioDef::eKindFolder;
  inner.name = L"Siebziger";
  ASSERT_TRUE(manager->AddEntry(inner));
  std::vector<std::wstring> rows;
  std::wstring focused;
  main.Script({[&](HWND box) {
    auto* chooser = dynamic_cast<CSelectStation*>(CWnd::FromHandlePermanent(box));
    CWebRadioExplorerListbox* shown = chooser != nullptr ? chooser->GetList() : nullptr;
    if (shown != nullptr) {
      for (COV_OVTLCViewItem* c = shown->GetChildItem(nullptr); c != nullptr; c = shown->GetNextSiblingItem(c))
        rows.push_back(static_cast<LPCWSTR>(c->GetText()));
      if (CWebRadioExplorerListboxItem* row = shown->GetFocusedEntry()) focused = row->GetDefinition().name;
    }
    Press(box, IDOK);
  }});
  CSelectStation chooser(&inner, true, false, &main);
  EXPECT_EQ(chooser.DoModal(), IDOK);
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"..", L"Siebziger"})) << "the folder's stations are not listed";
  EXPECT_EQ(focused, L"Siebziger");
  ASSERT_TRUE(chooser.HasResult());
  EXPECT_EQ(chooser.GetResult().name, L"Siebziger");
}

}  // namespace
