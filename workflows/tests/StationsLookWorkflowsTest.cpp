// The web radio's pages as a person opens them from the navigator: each
// starts the built program in a fresh home, drives it through X input only
// and judges what the screen shows against the default skin's layout files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;
namespace fs = std::filesystem;

// The colour `key` of the section of a page layout of the built program's
// default skin, as 0xRRGGBB; -1 when the file, the section or the key is
// missing.
long LayoutColour(const std::string& layout, const std::string& section, const std::string& key) {
  const fs::path file =
      fs::path(SONVERA_PROGRAM_PATH).parent_path() / "Skins" / "Default" / "OVGUI" / "Dialogs" / layout;
  std::ifstream in(file);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inSection = line == "[" + section + "]";
      continue;
    }
    int r = 0, g = 0, b = 0;
    if (inSection && std::sscanf(line.c_str(), (" " + key + " = %d , %d , %d").c_str(), &r, &g, &b) == 3)
      return (long(r) << 16) | (long(g) << 8) | long(b);
  }
  return -1;
}

// The commonest colour of the rectangle of the picture: the ground of what
// is drawn there.
long CommonestColour(const sonvera::testing::ScreenPicture& picture, const Rect& where) {
  std::map<long, int> counts;
  for (int y = where.y; y < where.Bottom(); ++y)
    for (int x = where.x; x < where.Right(); ++x) ++counts[picture.At(x, y)];
  long best = -1;
  int most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) {
      best = colour;
      most = count;
    }
  return best;
}

// The share of the rectangle's pixels that have the colour.
double ShareOf(const sonvera::testing::ScreenPicture& picture, const Rect& where, long colour) {
  int hits = 0, all = 0;
  for (int y = where.y; y < where.Bottom(); ++y)
    for (int x = where.x; x < where.Right(); ++x, ++all) hits += picture.At(x, y) == colour;
  return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

}  // namespace

// "Webradio -> Alle Sender" in the navigator shows the station list in the
// skin's look, as the library list has it: its empty part below the rows on
// the ground its layout gives, its column titles in the layout's header
// text colour on its header colour, and the status line below it on the
// layout's ground.
TEST(Workflow, AllStationsShowTheirListInTheSkinsLook) {
  Session s("stations-look");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  Pause(1500);
  const Point stations = s.InMain({60, 140});  // "Alle Sender" below "Webradio"
  Click(stations.x, stations.y);
  Pause(2500);
  const sonvera::testing::ScreenPicture page = Screenshot("stations-look-page");
  const char* layout = "TabViewWebradioStations.ini";
  const long ground = LayoutColour(layout, "IDC_MYLIST_WEBRADIO", "backgroundColor");
  const long header = LayoutColour(layout, "IDC_MYLIST_WEBRADIO", "headerBackgroundColor");
  const long headerText = LayoutColour(layout, "IDC_MYLIST_WEBRADIO", "headerTextColor");
  const long status = LayoutColour(layout, "IDC_STC_STATUS_BAR", "backgroundColor");
  ASSERT_GE(ground, 0) << "no backgroundColor in [IDC_MYLIST_WEBRADIO] of " << layout;
  ASSERT_GE(header, 0) << "no headerBackgroundColor in [IDC_MYLIST_WEBRADIO] of " << layout;
  ASSERT_GE(headerText, 0) << "no headerTextColor in [IDC_MYLIST_WEBRADIO] of " << layout;
  ASSERT_GE(status, 0) << "no backgroundColor in [IDC_STC_STATUS_BAR] of " << layout;
  // The list's empty part below its one row ("Favoriten").
  const long shownGround = CommonestColour(page, {s.Main().rect.x + 300, s.Main().rect.y + 250, 600, 150});
  EXPECT_EQ(shownGround, ground) << "the station list is drawn on #" << std::hex << shownGround
                                 << ", its layout gives #" << ground;
  // The column titles: the room between "Sender" and "Format" is the
  // header's ground, "Sender" is drawn in the header's text colour.
  const long shownHeader = CommonestColour(page, {s.Main().rect.x + 320, s.Main().rect.y + 67, 120, 14});
  EXPECT_EQ(shownHeader, header) << "the station list's column titles are drawn on #" << std::hex << shownHeader
                                 << ", its layout gives #" << header;
  EXPECT_GT(ShareOf(page, {s.Main().rect.x + 256, s.Main().rect.y + 66, 52, 17}, headerText), 0.01)
      << "the station list's \"Sender\" title is not drawn in the layout's header text colour";
  // The status line below the list.
  const long shownStatus = CommonestColour(page, {s.Main().rect.x + 300, s.Main().rect.y + 548, 400, 12});
  EXPECT_EQ(shownStatus, status) << "the status line below the station list is drawn on #" << std::hex
                                 << shownStatus << ", its layout gives #" << status;
  // The right button on "Favoriten" opens the list's menu in the skin's
  // look: dark with light letters (the system's menu is light grey).
  const Point favourites = s.InMain({320, 85});
  const std::vector<Window> before = ShownWindows();
  Click(favourites.x, favourites.y);
  RightClick(favourites.x, favourites.y);
  const std::optional<Window> menu = WaitForNewUntitled(before, 60, 100, 5000);
  ASSERT_TRUE(menu) << "no menu on the station list";
  Pause(500);
  Screenshot("stations-look-menu");
  const std::string shot = sonvera::testing::ScreenshotPath("workflow-stations-look-menu.png");
  const Rect& r = menu->rect;
  const double dark = sonvera::testing::GreyShare(shot, 35, true, r.x, r.y, r.width, r.height);
  const double light = sonvera::testing::GreyShare(shot, 65, false, r.x, r.y, r.width, r.height);
  EXPECT_GT(dark, 0.6) << "the station list's menu is not the skin's: dark " << dark << " light " << light;
  EXPECT_GT(light, 0.01) << "dark " << dark << " light " << light;
  EXPECT_LT(light, 0.4) << "dark " << dark << " light " << light;
  Key("Escape");
  EXPECT_EQ(0u, s.Close());
}

// Options, "Webradio" (the sheet's last page): "Einstellungen" of its
// "Aufnahme" frame opens "Einstellungen für Aufnahme"; a transfer limit
// typed there is the live options' and reaches "WebRadioOptions.xml" when
// the program ends (judged by xmllint).
TEST(Workflow, TheRecordingSettingsKeepATypedTransferLimit) {
  Session s("recording-settings");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));  // "Optionen"
  const std::optional<Window> options = WaitForWindow("Optionen.*", 10000);
  ASSERT_TRUE(options) << "Datei -> Optionen opened nothing";
  Key("ctrl+shift+Tab");  // from the first page round to the last, "Webradio"
  Pause(1000);
  Screenshot("recording-settings-page");
  // "Einstellungen" below "Aufnahme", from the sheet's top left.
  Click(options->rect.x + 108, options->rect.y + 180);
  const std::optional<Window> settings = WaitForWindow("Einstellungen f\u00fcr Aufnahme", 10000);
  ASSERT_TRUE(settings) << "the page's \"Einstellungen\" opened nothing";
  Pause(800);
  // The folder's field has the focus; its "..." and then the limit follow.
  Key("Tab", 2);
  Key("End");
  Key("BackSpace", 12);
  Type("100");
  Screenshot("recording-settings-typed");
  Key("Return");
  EXPECT_TRUE(WaitForWindowGone("Einstellungen f\u00fcr Aufnahme", 10000)) << "OK did not close the settings";
  Key("Escape");
  EXPECT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Escape did not close the options";
  EXPECT_EQ(0u, s.Close());
  std::string file;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home()))
    if (entry.path().filename() == "WebRadioOptions.xml") file = entry.path().string();
  ASSERT_FALSE(file.empty()) << "no WebRadioOptions.xml in the home";
  const auto limit =
      sonvera::testing::RunTool({"xmllint", "--xpath", "string(//WebRadioOption/@TransferLimit)", file});
  EXPECT_EQ(limit.out.substr(0, limit.out.find('\n')), "102400") << limit.err;
}

// Options, "Webradio": "Einstellungen" of its "Ansicht" frame opens the
// station browser's filter; "MP3" ticked there and OK, then "Proxy" chosen
// in the "Internetverbindung" frame with a server typed into its field:
// the station counters typed as 5 and 20: when the program ends
// "WebRadioOptions.xml" holds the format in its "RadioFormatList" and the
// counters as 10 (the least) and 20, and "ConnectionOptions.xml" the proxy
// (both judged by xmllint).
TEST(Workflow, TheWebradioPageKeepsTheFilterAndTheProxy) {
  Session s("webradio-filter-proxy");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 11));  // "Optionen"
  const std::optional<Window> options = WaitForWindow("Optionen.*", 10000);
  ASSERT_TRUE(options) << "Datei -> Optionen opened nothing";
  Key("ctrl+shift+Tab");  // the last page, "Webradio"
  Pause(1000);
  Screenshot("webradio-page-parts");
  // "Einstellungen" below "Ansicht", right of the recording's.
  Click(options->rect.x + 327, options->rect.y + 180);
  const std::optional<Window> filter = WaitForWindow("Filter f\u00fcr Webradio Explorer", 10000);
  ASSERT_TRUE(filter) << "the view's \"Einstellungen\" opened nothing";
  Pause(800);
  Screenshot("webradio-filter-open");
  // The formats' list: its second row, "MP3".
  Click(filter->rect.x + 100, filter->rect.y + 132);
  Pause(300);
  Screenshot("webradio-filter-ticked");
  Key("Return");
  EXPECT_TRUE(WaitForWindowGone("Filter f\u00fcr Webradio Explorer", 10000)) << "OK did not close the filter";
  Pause(500);
  // "Proxy", then its field.
  Click(options->rect.x + 60, options->rect.y + 325);
  Pause(300);
  Click(options->rect.x + 300, options->rect.y + 325);
  Pause(300);
  Type("127.0.0.1:3128");
  // The recently played folder's size typed as 5 (kept at least 10), the
  // most played one's as 20.
  Click(options->rect.x + 497, options->rect.y + 222);
  Key("End");
  Key("BackSpace", 4);
  Type("5");
  Click(options->rect.x + 497, options->rect.y + 251);
  Key("End");
  Key("BackSpace", 4);
  Type("20");
  Screenshot("webradio-page-proxy");
  Key("Return");
  EXPECT_TRUE(WaitForWindowGone("Optionen.*", 10000)) << "Return did not close the options";
  EXPECT_EQ(0u, s.Close());
  std::string optionsFile, connectionFile;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home())) {
    if (entry.path().filename() == "WebRadioOptions.xml") optionsFile = entry.path().string();
    if (entry.path().filename() == "ConnectionOptions.xml") connectionFile = entry.path().string();
  }
  ASSERT_FALSE(optionsFile.empty()) << "no WebRadioOptions.xml in the home";
  ASSERT_FALSE(connectionFile.empty()) << "no ConnectionOptions.xml in the home";
  const auto formats = sonvera::testing::RunTool(
      {"xmllint", "--xpath", "string(//WebRadioOption/RadioFormatList/Element/@value)", optionsFile});
  EXPECT_EQ(formats.out.substr(0, formats.out.find('\n')), "1") << formats.err;
  const auto type =
      sonvera::testing::RunTool({"xmllint", "--xpath", "string(//ConnectionOptions/@ConnType)", connectionFile});
  EXPECT_EQ(type.out.substr(0, type.out.find('\n')), "2") << type.err;
  const auto proxy =
      sonvera::testing::RunTool({"xmllint", "--xpath", "string(//ConnectionOptions/@ProxyServer)", connectionFile});
  EXPECT_EQ(proxy.out.substr(0, proxy.out.find('\n')), "127.0.0.1:3128") << proxy.err;
  const auto last = sonvera::testing::RunTool(
      {"xmllint", "--xpath", "string(//WebRadioOption/@LastVisitedStationsCounter)", optionsFile});
  EXPECT_EQ(last.out.substr(0, last.out.find('\n')), "10") << last.err;
  const auto most = sonvera::testing::RunTool(
      {"xmllint", "--xpath", "string(//WebRadioOption/@MostVisitedStationsCounter)", optionsFile});
  EXPECT_EQ(most.out.substr(0, most.out.find('\n')), "20") << most.err;
}
