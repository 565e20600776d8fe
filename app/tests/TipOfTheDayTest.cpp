// The tip of the day: what the tip file reader makes of files (errors,
// pairing, case, text kinds, document type definitions), the choice of the
// first tip, the cycle of "Nächster Tipp" and the stored show-at-start box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/TipOfTheDay.h"
#include "app/tests/AppDialogsSupport.h"
#include "appgui/JorvoDialog.h"
#include "config/CRMCounterTable.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"

using namespace appdlg_test;
using sonvera::controls::tests::raw::TextOf;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

OvOSAL::OvPath WriteTips(const std::string& name, const std::string& body) {
  std::ofstream(HostPath(name), std::ios::binary) << body;
  return OvOSAL::OvPath(WinPath(name).c_str());
}

std::string Tips(int count) {
  std::string body = "<?xml version=\"1.0\"?><Tips><Language ID=\"0x0407\" CodePage=\"1252\"/><Content>";
  for (int i = 0; i < count; ++i)
    body += "<Tip><Topic>T" + std::to_string(i) + "</Topic><Text>X" + std::to_string(i) + "</Text></Tip>";
  return body + "</Content></Tips>";
}

using List = std::vector<std::wstring>;

struct FileCase {
  const char* what;
  std::string body;
  bool complete;
  List topics, texts;
};

TEST(TipFile, ReadsTipsUntilAnErrorAndKeepsThoseBefore) {
  const FileCase cases[] = {
      {"plain", Tips(2), true, {L"T0", L"T1"}, {L"X0", L"X1"}},
      {"names without regard to case",
       "<r><LANGUAGE id=\"x\" ID=\"0x409\" CodePage=\"437\"/><content><TIP><topic>a</topic><TEXT>b</TEXT></TIP>"
       "</content></r>",
       true, {L"a"}, {L"b"}},
      {"a topic without text shifts the pairing",
       "<r><Content><Tip><Topic/><Text>b0</Text></Tip><Tip><Topic>a1</Topic><Text>b1</Text></Tip></Content></r>",
       true, {L"a1"}, {L"b0", L"b1"}},
      {"character data and white space do not count",
       "<r><Content><Tip><Topic> <![CDATA[c]]>a<!-- n --></Topic>\n <Text>b<i>c</i></Text></Tip></Content></r>",
       true, {L"a"}, {L"b", L"c"}},
      {"an unreadable language id ends the reading",
       "<r><Content><Tip><Topic>a</Topic><Text>b</Text></Tip></Content><Language ID=\"zz\" CodePage=\"1\"/>"
       "<Content><Tip><Topic>c</Topic><Text>d</Text></Tip></Content></r>",
       false, {L"a"}, {L"b"}},
      {"a language without code page ends the reading", "<r><Language ID=\"0x407\"/>" + Tips(1).substr(21), false,
       {}, {}},
      {"a frame without size ends the reading",
       "<r><Content><Tip><Topic>a</Topic><Text>b</Text></Tip></Content><Frame/><Content><Tip><Topic>c</Topic>"
       "<Text>d</Text></Tip></Content></r>",
       false, {L"a"}, {L"b"}},
      {"another element in the container ends the whole reading",
       "<r><Content><Tip><Topic>a</Topic><Text>b</Text></Tip><Hint/><Tip><Topic>c</Topic><Text>d</Text></Tip>"
       "</Content><Content><Tip><Topic>e</Topic><Text>f</Text></Tip></Content></r>",
       false, {L"a"}, {L"b"}},
      {"reading goes on after the container",
       "<r><Frame Size=\"1\"/><Content><Tip><Topic>a</Topic><Text>b</Text></Tip></Content><x><Content><Tip>"
       "<Topic>c</Topic><Text>d</Text></Tip></Content></x></r>",
       true, {L"a", L"c"}, {L"b", L"d"}},
      {"a document type definition is refused",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"boom\">]><r><Content><Tip><Topic>&e;</Topic>"
       "<Text>b</Text></Tip></Content></r>",
       false, {}, {}},
      {"not XML", "<r><Content><Tip>", false, {}, {}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF<r><Content><Tip><Topic>K\xC3\xBCrzel</Topic><Text>\xE2\x82\xAC</Text>"
       "</Tip></Content></r>", true, {L"K\u00fcrzel"}, {L"\u20ac"}},
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><Content><Tip><Topic>K\xFCrzel</Topic>"
       "<Text>Gr\xFC\xDF" "e</Text></Tip></Content></r>", true, {L"K\u00fcrzel"}, {L"Gr\u00fc\u00dfe"}},
  };
  for (const auto& c : cases) {
    CTippOfTheDayXML store;
    EXPECT_EQ(store.Load(WriteTips("tips.xml", c.body)), c.complete) << c.what;
    EXPECT_EQ(store.GetTopics(), c.topics) << c.what;
    EXPECT_EQ(store.GetTexts(), c.texts) << c.what;
  }
  CTippOfTheDayXML missing;
  EXPECT_FALSE(missing.Load(OvOSAL::OvPath(WinPath("none.xml").c_str())));
  EXPECT_EQ(missing.GetTextCount(), 0);
}

TEST(TipFile, TheShippedFileIsWellFormedAndHasItsLanguage) {
  const std::wstring shipped = CTippOfTheDayDlg::DefaultTipFile();
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(shipped.c_str(), sonvera::win32::MapPurpose::Existing, host));
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  CTippOfTheDayXML store;
  EXPECT_TRUE(store.Load(OvOSAL::OvPath(shipped.c_str())));
  EXPECT_GE(store.GetTextCount(), 3);
  EXPECT_EQ(store.GetTopics().size(), store.GetTexts().size());
  EXPECT_EQ(store.GetLanguageId(), 0x0407);
  EXPECT_EQ(store.GetCodePage(), 1252);
}

TEST(TipFile, AnIndexPastTheTextsIsTipZeroAndANegativeOneIsNone) {
  CTippOfTheDayXML store;
  store.Load(WriteTips("three.xml", Tips(3)));
  struct Case {
    int index;
    const wchar_t* topic;
    const wchar_t* text;
  } cases[] = {{0, L"T0", L"X0"}, {2, L"T2", L"X2"}, {3, L"T0", L"X0"}, {99, L"T0", L"X0"}, {-1, L"", L""}};
  for (const auto& c : cases) {
    std::wstring topic = L"", text = L"";
    store.GetTip(c.index, topic, text);
    EXPECT_EQ(topic, c.topic) << c.index;
    EXPECT_EQ(text, c.text) << c.index;
  }
}

class TipOfTheDayTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    g_regCOMMON_TippOfTheDayDialog = 1;
  }
  static std::pair<std::wstring, std::wstring> Shown(HWND d) {
    return {TextOf(::GetDlgItem(d, CTippOfTheDayDlg::IDC_STC_TOPIC)),
            TextOf(::GetDlgItem(d, CTippOfTheDayDlg::IDC_STC_TXT_TIPP))};
  }
};

// A tip that names a menu ("im Menü „Meine Musik“") names one of the menu
// bar's own buttons in the program's skin.
TEST_F(TipOfTheDayTest, TheShippedTipsNameOnlyMenusOfTheMenuBar) {
  COVIniFile bar(static_cast<const wchar_t*>(GetSkinSubPath(L"OVGUI\\Dialogs\\MainMenu.ini")));
  ASSERT_TRUE(bar.IsLoaded());
  IniStringArray sections;
  ASSERT_TRUE(bar.GetSectionNames(sections));
  std::vector<std::wstring> menus;
  for (const OvOSAL::OvString& section : sections) {
    std::wstring text = static_cast<const wchar_t*>(bar.GetString(section, L"text", L""));
    std::erase(text, L'&');
    if (!text.empty()) menus.push_back(text);
  }
  ASSERT_NE(std::find(menus.begin(), menus.end(), L"Meine Musik"), menus.end());
  CTippOfTheDayXML store;
  ASSERT_TRUE(store.Load(OvOSAL::OvPath(CTippOfTheDayDlg::DefaultTipFile().c_str())));
  int named = 0;
  for (const std::wstring& tip : store.GetTexts()) {
    for (size_t at = tip.find(L"Men\u00fc "); at != std::wstring::npos; at = tip.find(L"Men\u00fc ", at + 1)) {
      std::wstring menu = tip.substr(at + 5);
      const bool quoted = !menu.empty() && menu[0] == L'\u201e';
      menu = quoted ? menu.substr(1, menu.find(L'\u201c') - 1) : menu.substr(0, menu.find_first_of(L" ,.;"));
      EXPECT_NE(std::find(menus.begin(), menus.end(), menu), menus.end()) << tip;
      ++named;
    }
  }
  EXPECT_GT(named, 0);
}

TEST_F(TipOfTheDayTest, TheFirstTipIsNeitherFirstNorLastAndNextCyclesThroughAll) {
  const OvOSAL::OvPath five = WriteTips("five.xml", Tips(5));
  for (unsigned seed : {1u, 2u, 7u, 42u, 1234u}) {
    std::srand(seed);
    const int opened = g_crmHELP_TipOfTheDay_Open;
    const int nexts = g_crmHELP_TipOfTheDay_Next;
    CTippOfTheDayDlg dialog(nullptr, five);
    int first = -1;
    std::pair<std::wstring, std::wstring> firstShown;
    std::vector<std::pair<std::wstring, std::wstring>> afterFour;
    int clicks = 0;
    std::function<void(HWND)> step = [&](HWND d) {
      if (first < 0) {
        first = dialog.GetCurrentIndex();
        firstShown = Shown(d);
      }
      ClickItem(d, CTippOfTheDayDlg::ID_NEXT_TIPP);
      ++clicks;
    };
    // Up to index 4, then two presses more, then close.
    std::vector<std::function<void(HWND)>> steps;
    steps.push_back(step);
    for (int i = 0; i < 6; ++i)
      steps.push_back([&](HWND d) {
        if (afterFour.size() == 3) return;
        if (dialog.GetCurrentIndex() >= 4 || !afterFour.empty()) {
          afterFour.push_back(Shown(d));
          if (afterFour.size() == 3) return;
        }
        ClickItem(d, CTippOfTheDayDlg::ID_NEXT_TIPP);
        ++clicks;
      });
    steps.push_back([](HWND d) { ClickItem(d, IDCANCEL); });
    main.Script(steps);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(main.Exhausted());
    EXPECT_GE(first, 1) << seed;
    EXPECT_LE(first, 3) << seed;
    EXPECT_EQ(firstShown.first, L"T" + std::to_wstring(first));
    EXPECT_EQ(firstShown.second, L"X" + std::to_wstring(first));
    ASSERT_EQ(afterFour.size(), 3u) << seed;
    EXPECT_EQ(afterFour[0].first, L"T4");
    EXPECT_EQ(afterFour[1].first, L"T0");  // index 5 shows tip 0
    EXPECT_EQ(afterFour[2].first, L"T1");
    EXPECT_EQ(afterFour[2].second, L"X1");
    EXPECT_EQ(g_crmHELP_TipOfTheDay_Open - opened, 1);
    EXPECT_EQ(g_crmHELP_TipOfTheDay_Next - nexts, clicks);
  }
}

TEST_F(TipOfTheDayTest, WithFewerThanThreeTipsTheFirstTipIsShownAndWithNoneNothing) {
  for (int count : {0, 1, 2}) {
    CTippOfTheDayDlg dialog(nullptr, WriteTips("few.xml", Tips(count)));
    std::vector<std::pair<std::wstring, std::wstring>> shown;
    int index = -2;
    main.Script({[&](HWND d) {
                   index = dialog.GetCurrentIndex();
                   shown.push_back(Shown(d));
                   ClickItem(d, CTippOfTheDayDlg::ID_NEXT_TIPP);
                 },
                 [&](HWND d) {
                   shown.push_back(Shown(d));
                   ClickItem(d, IDCANCEL);
                 }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << count;
    EXPECT_FALSE(main.Exhausted());
    ASSERT_EQ(shown.size(), 2u);
    if (count == 0) {
      EXPECT_EQ(index, -1);
      EXPECT_EQ(shown[0], std::make_pair(std::wstring(), std::wstring()));
      EXPECT_EQ(shown[1], std::make_pair(std::wstring(), std::wstring()));
    } else {
      EXPECT_EQ(index, 0) << count;
      EXPECT_EQ(shown[0].first, L"T0");
      EXPECT_EQ(shown[1].first, count == 1 ? L"T0" : L"T1") << count;
    }
  }
}

TEST_F(TipOfTheDayTest, TheBoxIsStoredOnEveryWayOfClosingAndDecidesTheStart) {
  const OvOSAL::OvPath three = WriteTips("three.xml", Tips(3));
  // Unticked and closed by the layout's close command: the next start
  // shows nothing.
  {
    CTippOfTheDayDlg dialog(nullptr, three);
    main.Script({[&](HWND d) { ClickItem(d, CTippOfTheDayDlg::IDC_TIPP_EVERY_START); },
                 [&](HWND d) { ::SendMessageW(d, WM_COMMAND, CTippOfTheDayDlg::kCloseCommand, 0); }});
    dialog.DoModal();
    EXPECT_FALSE(main.Exhausted());
    EXPECT_FALSE(dialog.GetShowAtStart());
    EXPECT_EQ(static_cast<int>(g_regCOMMON_TippOfTheDayDialog), 0);
  }
  main.Script({});
  EXPECT_FALSE(ShowTipOfTheDayAtStart(&main));
  EXPECT_EQ(main.StepsRun(), 0u);

  // The menu opens it anyway, and sets the setting first: the box is ticked.
  int ticked = -1;
  main.Script({[&](HWND d) {
    auto* check = dynamic_cast<COV_UniButton*>(
        CWnd::FromHandlePermanent(::GetDlgItem(d, CTippOfTheDayDlg::IDC_TIPP_EVERY_START)));
    ticked = check != nullptr ? check->GetCheck() : -1;
    sonvera::controls::tests::raw::Press(VK_ESCAPE);
  }});
  ShowTipOfTheDayFromMenu(&main);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(ticked, 1);
  EXPECT_EQ(static_cast<int>(g_regCOMMON_TippOfTheDayDialog), 1);

  // Ticked at start: shown; unticking and OK stores 0.
  main.Script({[&](HWND d) { ClickItem(d, CTippOfTheDayDlg::IDC_TIPP_EVERY_START); },
               [&](HWND d) { ::SendMessageW(d, WM_COMMAND, IDOK, 0); }});
  EXPECT_TRUE(ShowTipOfTheDayAtStart(&main));
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(static_cast<int>(g_regCOMMON_TippOfTheDayDialog), 0);
}

}  // namespace
