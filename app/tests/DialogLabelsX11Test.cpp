// Every area's dialog templates on a real X server (the test command starts
// Xvfb): each area registers its templates as its dialogs do when they are
// first made, and the dialog manager lays each new template out in its own
// font; no visible label may be cut at its control's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaCoordDlg.h"
#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"
#include "adviser/panorama/LirumPanoramaLegendDlg.h"
#include "adviser/panorama/LirumPanoramaMinimapDlg.h"
#include "app/AboutDlg.h"
#include "app/tests/AppDialogsSupport.h"
#include "app/FirstStart.h"
#include "app/Language.h"
#include "app/SleepTimer.h"
#include "app/SystemInfo.h"
#include "app/TipOfTheDay.h"
#include "app/WaveEditor.h"
#include "app/tests/X11TestSupport.h"
#include "appgui/CRMDataPreviewDlg.h"
#include "appgui/ChoiceDialogs.h"
#include "appgui/ChooseFolderDlg.h"
#include "appgui/ColumnEditDlg.h"
#include "appgui/ConfirmationDlg.h"
#include "appgui/EmbeddedEmptyDlg.h"
#include "appgui/FoundationSeams.h"
#include "appgui/InformationDlg.h"
#include "appgui/JorvoDialog.h"
#include "appgui/ProgressDlg.h"
#include "appgui/WizardDlg.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "conversion/dialogs/AACEncOptionsDlg.h"
#include "conversion/dialogs/ACMCodecDlg.h"
#include "conversion/dialogs/EncoderOptionsNew.h"
#include "disc/AudioCDConvertDlg.h"
#include "disc/BurnModeDlg.h"
#include "disc/CdRecorderDlgs.h"
#include "disc/MsgBar.h"
#include "disc/RecOptDlg.h"
#include "disc/PropPageDAC.h"
#include "disc/PropPageFreedb.h"
#include "disc/ResultWnd.h"
#include "effects/dialogs/MasterEQDlg.h"
#include "images/CoverPrintDlg.h"
#include "images/CoverViewDlg.h"
#include "images/PhotoPrintLayout.h"
#include "maintenance/DBCleanupDestFolderDlg.h"
#include "maintenance/DBCleanupMissingVolumesDlg.h"
#include "maintenance/DBCleanupSimpleDlg.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DBErrorWizardDlg.h"
#include "maintenance/DBPrintExportDlg.h"
#include "maintenance/DBRecoveryDlg.h"
#include "maintenance/DBScanDlg.h"
#include "maintenance/DBSearchDlg.h"
#include "maintenance/DuplicateResultDlg.h"
#include "maintenance/OVDBStats.h"
#include "maintenance/RequestDBDeleteDlg.h"
#include "mainwindow/JorvoNewsFeedDlg.h"
#include "mainwindow/NewsFeedDropdownDlg.h"
#include "mainwindow/PromotionScreen.h"
#include "mainwindow/SelectImportSource.h"
#include "mainwindow/detail/MainWindowResources.h"
#include "navigation/console/MiniModeDlg.h"
#include "navigation/console/TransportConsoleDlg.h"
#include "navigation/console/TransportConsoleTouchDlg.h"
#include "navigation/navigator/NavigatorTreeContainer.h"
#include "navigation/navigator/NavigatorTreeNodeButtons.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewBrimset.h"
#include "navigation/tabs/TabViewCD.h"
#include "navigation/tabs/TabViewKelmo.h"
#include "navigation/tabs/TabViewOnline.h"
#include "online/albums/GeneralGetNameDlg.h"
#include "online/albums/OvWebLogDlg.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/albums/ZomraGetQuestionDlg.h"
#include "online/albums/ZomraNewAlbumDlg.h"
#include "online/albums/ZomraSelectAlbumDlg.h"
#include "online/tabs/ZomraTabsDlg.h"
#include "platform/testing/LabelFit.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "app/tests/X11TestSupport.h"
#include "playback/dialogs/DSDeviceDescDlg.h"
#include "playback/dialogs/MissingFileDlg.h"
#include "playlists/ImportITunesDlg.h"
#include "playlists/KavrelMoodSelectDlg.h"
#include "playlists/PLGenParameters.h"
#include "playlists/PLGenEngineAsync.h"
#include "portable/dialogs/PortableDeviceSettings.h"
#include "recording/RecordAudioDlg.h"
#include "recording/RegionFileDlg.h"
#include "scanning/ExtMediaDataDlg.h"
#include "scanning/WatchFolderDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"
#include "tagtools/dialogs/AbbrevDlg.h"
#include "tagtools/dialogs/ArtistCleanDlg.h"
#include "tagtools/dialogs/AutoNumberingDlg.h"
#include "tagtools/dialogs/MultiRenameDlg.h"
#include "tagtools/dialogs/PresetListDlg.h"
#include "tagtools/dialogs/TagsFromFilenameDlg.h"
#include "tagtools/dialogs/TagsSearchXchgDlg.h"
#include "video/VideoMonitorSizeDlg.h"
#include "views/CopyToDlg.h"
#include "views/lists/DesktopTreeListbox.h"
#include "views/lists/FTFVFilterDlg.h"
#include "views/lists/FVFilesDlg.h"
#include "visuals/pictures/SlideShowDlg.h"
#include "webradio/recording/BrimsetDlg.h"
#include "webradio/recording/DlgJobWebRadio.h"
#include "webradio/ui/SelectStation.h"
#include "webradio/ui/WebRadioOptionDlg.h"
#include "webradio/ui/WebRadioRecListDlg.h"
#include "webradio/ui/WebRadioStationDlg.h"
#include "webradio/ui/WebRadioRecordOptionsDlg.h"
#include "webradio/ui/WebRadioSearchDialog.h"
#include "webradio/ui/WebRecOptionsDlg.h"
#include "webradio/ui/WebSenderFilterDlg.h"

using namespace infodlg_test;
using appx11::g_useDisplay;

namespace {

// A template opened as a skinned dialog of the default skin whose layout
// gives OK and Abbrechen the skin's button look without placing them, as
// most of the skin's dialog layouts do: every label stays the template's
// plain control, on the skin's dialog ground.
class GroundDialog : public CJorvoDlg {
 public:
  // Each template gets its own object of this class: the id goes to the base class here and again
  // to Create, and the layout file and the two buttons are the same for every template.
  GroundDialog(UINT id, CWnd* parent) : CJorvoDlg(id, parent) {}
  // This name has to match the file that GroundSkinFolder writes under the copied skin's OVGUI
  // folder. If one is renamed without the other, the dialogs no longer find the layout made for
  // them.
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\PlainLabelsOnTheGround.ini"; }
  void MapLayoutControls() override {
    // The registered names are the section names of the layout file, so IDOK here belongs to
    // [IDOK] there. Labels are left out on purpose: a label registered here would no longer be the
    // plain control this check is about.
    RegisterControl(L"IDOK", IDOK, nullptr, this);
    RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  }
};

// The default skin copied beside the tests' files with that layout added;
// the skin folder in the program's form.
std::wstring GroundSkinFolder() {
  // A function-local static runs the lambda once per process, so the skin is copied for the first
  // template list and later calls return the same path.
  static const std::wstring folder = [] {
    // The link /proc/self/exe leads to the running test binary, and the skin is looked for in
    // Skins/Default beside it, whatever the working directory is. A missing folder ends in a
    // filesystem exception from the copy.
    const std::filesystem::path from = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default";
    const std::filesystem::path to = std::filesystem::path(sonvera::testing::TestRoot()) / "ground-skin" / "Default";
    // Leftovers of an earlier run have to go first, because a copy without an overwrite option
    // reports an error on a file that already exists. Just the parent folder is created
    // afterwards; the recursive copy makes the last folder itself.
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a dialog can read it. An ofstream creates no folders: OVGUI/Dialogs has to come with
    // the copied skin.
    std::ofstream(to / "OVGUI" / "Dialogs" / "PlainLabelsOnTheGround.ini")
        << "[dialog]\nname = PlainLabelsOnTheGround\ntemplate = DefaultDialog\ncontrolTemplateFile = Controls.ini\n"
           "[IDOK]\ncreate = subclass\ntype = COV_UniButton\ntemplate = DefaultButton\n"
           "[IDCANCEL]\ncreate = subclass\ntype = COV_UniButton\ntemplate = DefaultButton\n";
    // The layout written above names COV_UniButton as the type of both buttons, so the class is
    // registered before the first dialog loads that layout.
    COV_UniButton::RegisterWithDesigner();
    // The Unix path becomes a drive path with backslashes: /tmp/t/ground-skin/Default turns into
    // Z:\tmp\t\ground-skin\Default.
    std::wstring text = L"Z:" + sonvera::win32::Utf8ToWide(to.string());
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text;
  }();
  return folder;
}

// A grey picture read through ImageMagick.
struct GreyPicture {
  // Both sizes are filled from the picture's header by Read, and pixels then holds width times
  // height bytes, row after row from the top.
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  // With a width of 10, the pixel at x 3, y 2 is entry 23. There is no range check, so callers
  // clip their rectangle to width and height first. The cast makes the product a size_t before it
  // can overflow an int.
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Converts the PNG to an 8-bit binary PGM file, whose short text header can be parsed without an
  // image library, and loads that. After a false return the sizes may already be set while the
  // pixels are not, so the object must not be used then.
  bool Read(const std::string& png, const std::string& pgm) {
    if (sonvera::testing::RunTool({"/usr/bin/convert", png, "-colorspace", "gray", "-depth", "8", pgm}).exitCode != 0)
      return false;
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte stands between the header's last number and the pixel data.
    // Without this read every pixel would be shifted by one.
    in.get();
    // P5 is the binary grey form, and a maximum of 255 means one byte per pixel; a larger maximum
    // would use two, and the buffer size below would be wrong. A file that could not be opened
    // leaves magic empty and is turned away here too.
    if (magic != "P5" || width <= 0 || height <= 0 || maximum != 255) return false;
    pixels.resize(static_cast<size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    // A file shorter than its header promises sets the stream's fail bit, so a truncated picture
    // counts as a failure.
    return static_cast<bool>(in);
  }
};

// The part of a plain label that its text lies on, in the control's client
// coordinates: a group box's caption band, else the whole control; empty
// for a control that is no text label.
RECT LabelTextArea(HWND control) {
  // Room for 15 characters and the terminating null. A longer class name is cut, which does no
  // harm, since a cut name of 15 characters can equal neither "Static" nor "Button".
  wchar_t name[16] = {};
  ::GetClassNameW(control, name, 16);
  const std::wstring cls = name;
  const LONG style = ::GetWindowLongW(control, GWL_STYLE);
  RECT r{};
  ::GetClientRect(control, &r);
  if (cls == L"Static") {
    // The type sits in the low style bits beside window flags such as WS_VISIBLE, so it has to be
    // masked out before comparing. Icons, bitmaps, frames and owner-drawn statics match none of
    // the text types and reach the empty rectangle at the end.
    const LONG type = style & SS_TYPEMASK;
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE)
      return r;
  } else if (cls == L"Button") {
    const LONG type = style & BS_TYPEMASK;
    // A group box's client area also covers the controls framed by it, so its whole rectangle
    // would mostly measure other windows. The caption's width and height are measured instead.
    if (type == BS_GROUPBOX) {
      wchar_t text[256] = {};
      const int n = ::GetWindowTextW(control, text, 256);
      HDC dc = ::GetDC(control);
      // The extent depends on the font selected into the device context, so the control's own font
      // is put in before measuring, and the old one goes back before the context is released.
      HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
      SIZE extent{};
      ::GetTextExtentPoint32W(dc, text, n, &extent);
      ::SelectObject(dc, old);
      ::ReleaseDC(control, dc);
      // The caption band starts 10 pixels in and stops at least 8 pixels before the right edge. A
      // caption 60 by 13 pixels in a box 200 wide gives 10 to 70 and 0 to 13; in a box 60 wide the
      // right side is held at 52.
      return RECT{r.left + 10, r.top, std::min<LONG>(r.left + 10 + extent.cx, r.right - 8), r.top + extent.cy};
    }
    // A push-like check box or radio is drawn as a button and has no label on the dialog's ground,
    // so it falls through to the empty rectangle, as real push buttons do.
    if ((style & BS_PUSHLIKE) == 0 &&
        (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)) {
      // Skips the check mark or radio circle, whose pixels are neither text nor ground. With a
      // mark 13 pixels wide the text area starts at 16.
      r.left += ::GetSystemMetrics(SM_CXMENUCHECK) + 3;
      return r;
    }
  }
  return RECT{};
}

// Opens each template as a skinned dialog and adds a line for each visible
// control that starts under the skin's caption bar and each visible plain
// label on a dark ground that is a light box (most of its pixels light) or
// whose text does not stand off its ground; returns the number of labels
// judged.
size_t LightLabelBoxesOfDialogTemplates(CWnd* parent, const std::vector<UINT>& ids, std::vector<std::wstring>& found) {
  // The skin folder is a setting shared by the whole process. It is set once for all ids and put
  // back with nullptr after the loop; the failures inside use continue, not return, so that reset
  // is reached.
  SetCurrentSkinFolder(GroundSkinFolder().c_str());
  size_t judged = 0;
  for (UINT id : ids) {
    GroundDialog dialog(id, parent);
    // A template that cannot be opened becomes a finding and the loop goes on, so one failure
    // doesn't hide the state of the others.
    if (!dialog.Create(id, parent)) {
      found.push_back(L"template " + std::to_wstring(id) + L" opens no skinned dialog");
      continue;
    }
    HWND hwnd = dialog.GetSafeHwnd();
    // Shown without being activated, then erased and painted at once with all children. The pumps
    // after it let messages that were posted meanwhile run before the picture is taken.
    dialog.ShowWindow(SW_SHOWNA);
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 3; ++i) infodlg_test::Pump();
    const std::string png = sonvera::testing::ScreenshotPath("plain-labels-" + std::to_string(id) + ".png");
    const std::string pgm = sonvera::testing::TestRoot() + "/ground-" + std::to_string(id) + ".pgm";
    GreyPicture picture;
    // The order matters: Read needs the PNG that SaveWindowPng has just written, and the short
    // circuit keeps it from running when that failed. The window is destroyed by hand on this
    // path, because continue skips the call at the loop's end.
    if (!sonvera::gdi::testing::SaveWindowPng(hwnd, png) || !picture.Read(png, pgm)) {
      found.push_back(L"template " + std::to_wstring(id) + L": no picture");
      dialog.DestroyWindow();
      continue;
    }
    // No control of a skinned pop-up starts under the skin's caption bar
    // (its own close box lies in it).
    if (const int bar = dialog.GetCaptionBarHeight(); bar > 0 && (::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0) {
      // May be null, and then no control is exempt from the check.
      CWnd* close = dialog.GetCaptionButton(32);
      for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child) || (close != nullptr && child == close->GetSafeHwnd())) continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        // Positions are in the dialog's client coordinates. With a bar 24 pixels high, a control
        // at 24 passes and one at 23 is reported.
        if (r.top >= bar) continue;
        wchar_t text[128] = {};
        ::GetWindowTextW(child, text, 128);
        found.push_back(L"template " + std::to_wstring(id) + L": control " + std::to_wstring(::GetDlgCtrlID(child)) +
                        L" \"" + text + L"\" starts " + std::to_wstring(r.top) + L" pixels down, under the caption bar");
      }
    }
    // The picture's pixels are addressed from the corner of the top-level window, frame included,
    // not from the dialog's client area. Label rectangles therefore go to screen coordinates first
    // and are then shifted by this window's corner: screen 140, 90 with the window at 100, 50 is
    // pixel 40, 40.
    HWND top = ::GetAncestor(hwnd, GA_ROOT);
    RECT topRect{};
    ::GetWindowRect(top, &topRect);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(child) || ::GetWindowTextLengthW(child) == 0) continue;
      RECT area = LabelTextArea(child);
      // This also drops every control for which LabelTextArea gave an empty rectangle, such as
      // push buttons, edit fields and pictures.
      if (area.right - area.left < 4 || area.bottom - area.top < 4) continue;
      ::MapWindowPoints(child, nullptr, reinterpret_cast<POINT*>(&area), 2);
      RECT inside{};
      // Only the part inside the dialog's client area is drawn, so a label reaching over the edge
      // is judged by what remains, and one wholly outside is passed over.
      if (!::IntersectRect(&inside, &area, &client)) continue;
      // Judged only where the label is the window seen at its middle.
      POINT middle{(inside.left + inside.right) / 2, (inside.top + inside.bottom) / 2};
      ::ScreenToClient(hwnd, &middle);
      // Siblings can overlap, and the pixels then belong to the one in front. If another control,
      // or the bare dialog, is found at the middle of the area, the label's colours can't be read
      // there and it is skipped.
      if (::ChildWindowFromPointEx(hwnd, middle, CWP_SKIPINVISIBLE) != child) continue;
      ::OffsetRect(&inside, -topRect.left, -topRect.top);
      // GreyPicture::At checks nothing, so the rectangle is clipped to the picture here.
      inside.left = std::max<LONG>(inside.left, 0), inside.top = std::max<LONG>(inside.top, 0);
      inside.right = std::min<LONG>(inside.right, picture.width), inside.bottom = std::min<LONG>(inside.bottom, picture.height);
      // Repeated because clipping may have shrunk the area. It also guarantees at least 16 values
      // below, so the median, front and back of the list exist.
      if (inside.right - inside.left < 4 || inside.bottom - inside.top < 4) continue;
      // The label's own pixels: a box is mostly light; text on the dark
      // ground leaves it mostly dark and spans dark to light.
      std::vector<int> values;
      for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x) values.push_back(picture.At(x, y));
      // Once sorted, the list gives the median in the middle and the darkest and brightest pixels
      // at its ends.
      std::sort(values.begin(), values.end());
      // Letters cover the smaller part of a label, so the median stands for the ground. Ground 40
      // with text 230 gives median 40 and a span of 190: good. A box of 240 with black text gives
      // median 240: a light box. Greys from 40 to 70 span 30: no text visible.
      const int median = values[values.size() / 2];
      const int brightest = values.back(), darkest = values.front();
      wchar_t text[128] = {};
      ::GetWindowTextW(child, text, 128);
      const std::wstring what = L"template " + std::to_wstring(id) + L": \"" + text + L"\" ";
      // Counted after all the skips, so the number returned tells how many labels were really
      // measured, good and bad ones alike.
      ++judged;
      if (median > 150)
        found.push_back(what + L"is a light box (median grey " + std::to_wstring(median) + L")");
      else if (brightest - darkest < 80)
        found.push_back(what + L"shows no text on its ground (grey " + std::to_wstring(darkest) + L" to " +
                        std::to_wstring(brightest) + L")");
    }
    // The window is destroyed and its remaining messages are handled before the next template
    // opens, so nothing of it lies in the next picture.
    dialog.DestroyWindow();
    infodlg_test::Pump();
  }
  SetCurrentSkinFolder(nullptr);
  return judged;
}

class DialogLabelsX11 : public appdlg_test::DialogTest {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    // A fatal failure in SetUp keeps the test body from running, so without a display the cause is
    // reported once and not as a row of layout failures.
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    appdlg_test::DialogTest::SetUp();
  }

  // Registers an area's templates and lays out the ones that were not
  // there before; at least `atLeast` must be new.
  void ExpectNoCutLabel(const std::function<void()>& registerTemplates, size_t atLeast) {
    // Registrations outlast a test, so the new templates are found by comparing the list before
    // and after. A template that an earlier test in the same process registered is not new here
    // and was judged there.
    std::vector<UINT> before = sonvera::testing::RegisteredDialogTemplates();
    registerTemplates();
    std::vector<UINT> added;
    for (UINT id : sonvera::testing::RegisteredDialogTemplates())
      if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
    RecordProperty("templates", static_cast<int>(added.size()));
    std::vector<std::wstring> cut;
    // The floor guards against an empty success: if the registration added nothing, both finding
    // lists would be empty and the test would pass without looking at a label. EXPECT rather than
    // ASSERT lets the check on the skin's ground run as well.
    EXPECT_GE(sonvera::testing::CutLabelsOfDialogTemplates(main.GetSafeHwnd(), added, cut), atLeast);
    std::wstring all;
    for (const std::wstring& line : cut) all += line + L"\n";
    EXPECT_TRUE(cut.empty()) << added.size() << " templates\n" << sonvera::win32::WideToUtf8(all);
    // On the skin's dark dialog ground each plain label shows its text on
    // that ground, not on a light box of the system's colours.
    std::vector<std::wstring> boxes;
    // Opens the same templates a second time, now as skinned dialogs. The number of labels judged
    // goes into the test report and the failure text; no minimum is demanded of it.
    const size_t judged = LightLabelBoxesOfDialogTemplates(&main, added, boxes);
    RecordProperty("labels", static_cast<int>(judged));
    std::wstring lines;
    for (const std::wstring& line : boxes) lines += line + L"\n";
    EXPECT_TRUE(boxes.empty()) << judged << " labels\n" << sonvera::win32::WideToUtf8(lines);
  }
};

TEST_F(DialogLabelsX11, TheApplicationsDialogs) {
  // The lambda runs inside ExpectNoCutLabel, between its two looks at the registered templates.
  // Registering anything before this call would put it in the first list and leave it unjudged.
  ExpectNoCutLabel(
      [] {
        CAboutBoxDlg::RegisterResources();
        CFirstStartWizard::RegisterResources();
        CFirstStartLirumFeedbackDlg::RegisterResources();
        CSelectLanguageDlg::RegisterResources();
        CSleepTimerConfigurationDlg::RegisterResources();
        CSleepTimerExecutionDlg::RegisterResources();
        CSystemMonitorDlg::RegisterResources();
        CTippOfTheDayDlg::RegisterResources();
        CExternWaveEditorDlg::RegisterResources();
      },
      9);
}

TEST_F(DialogLabelsX11, TheSharedDialogs) {
  ExpectNoCutLabel(
      [this] {
        CCRMDataPreviewDlg::RegisterTemplate();
        CChooseFolderDlg::RegisterResources();
        CColumnEditDlg::RegisterResources();
        CConfirmationDlg::RegisterResources();
        CBookmarkDlg::RegisterResources();
        CEmbeddedEmptyDlg::RegisterResources();
        CCrashDlg::RegisterResources();
        CInformationDlg::RegisterResources();
        CProgressMessageDlg::RegisterResources();
        CWizardDlgBase::RegisterResources();
        // Here the template is registered by building the dialog object; no window is opened. The
        // object is gone when the lambda returns, before any label is laid out, so it is the
        // registration that has to last.
        CFilenameDlg name(L"Name", &main, false);
      },
      10);
}

TEST_F(DialogLabelsX11, TheEncodersDialogs) {
  ExpectNoCutLabel(
      [] {
        CAACEncOptionsDlg::RegisterResources();
        CACMCodecDlg::RegisterResources();
        CEncoderOptionsNew::RegisterResources();
      },
      3);
}

TEST_F(DialogLabelsX11, TheDiscDialogs) {
  ExpectNoCutLabel(
      [this] {
        CPropPage_DAC::RegisterResources();
        CPropertyPageFreedb2 freedb;
        CResult result(&main);
        CAudioCDConvertDlg convert(&main);
        CAudioCDRequestDlg request(CAudioCDRequestDlg::IDD, &main);
        // The burn dialog receives pointers to mode and projects. Locals are destroyed in reverse
        // order, so declaring these two first keeps them alive as long as the dialog; config and
        // options below follow the same order.
        int mode = 0;
        TAryOfBurnArrays projects;
        CBurnModeDlg burn(&mode, &projects, CBurnModeDlg::IDD, &main);
        CSelDrv drives({}, &main);
        CdRecorderConfig config{};
        CRecOpt options(&main, 0xffff, &config, false);
        ProgressBar bar(&main);
      },
      6);
}

TEST_F(DialogLabelsX11, TheEffectsDialogs) {
  // One function registers the whole area, so the floor of 1 only demands that it adds something.
  ExpectNoCutLabel([] { RegisterEffectDialogResources(); }, 1);
}

TEST_F(DialogLabelsX11, TheLibraryMaintenanceDialogs) {
  ExpectNoCutLabel(
      [] {
        CDBCleanupDestFolderDlg::RegisterResources();
        CDBCleanupMissingVolumesDlg::RegisterResources();
        CDBCleanupSimpleDlg::RegisterResources();
        CDBErrorDlg::RegisterResources();
        CDBErrorWizardDlg::RegisterResources();
        CDBPrintExportDlg::RegisterResources();
        CDBRecoveryDlg::RegisterResources();
        CDBScanDlg::RegisterResources();
        CImportMusicDlg::RegisterResources();
        CDBSearchDlg::RegisterResources();
        CSearchExDoubletResultDlg::RegisterResources();
        COVDBStats::RegisterResources();
        CRequestDBDeleteDlg::RegisterResources();
      },
      12);
}

TEST_F(DialogLabelsX11, TheMainWindowsDialogs) {
  ExpectNoCutLabel(
      [] {
        CJorvoNewsFeedDlg::RegisterResources();
        CJorvoNewsFeedDropdownDlg::RegisterResources();
        CPromotionScreen::RegisterResources();
        CSelectImportSource::RegisterResources();
        mainwindow_detail::RegisterMainWindowResources();
      },
      5);
}

TEST_F(DialogLabelsX11, TheNavigationsPanels) {
  ExpectNoCutLabel(
      [this] {
        CNavigatorTreeContainer::RegisterResources();
        CTabContainer::RegisterResources();
        // Objects and static calls are mixed in this list: the node, the two consoles and the mini
        // mode are built with the main window as parent, the others are registered without an
        // object.
        CNavigatorTreePLMyListsNodeDlg node(&main);
        CTabViewCD::RegisterResources();
        CTabViewKelmo::RegisterResources();
        CTabViewOnline::RegisterResources();
        CTabViewBrimset::RegisterResources();
        CTransportConsoleDlg console(&main);
        CTransportConsoleTouchDlg touch(&main);
        CMiniModeDlg mini(false, &main);
      },
      6);
}

TEST_F(DialogLabelsX11, TheOnlineAlbumsDialogs) {
  ExpectNoCutLabel(
      [this] {
        CGeneralGetNameDlg name(0, 0, 0, L"", &main);
        COvWebLogDlg log(true, &main);
        CZomraDownloadDlg download(&main);
        CZomraNewAlbumDlg album(&main);
        CZomraSelectectAlbumDlg select(&main);
        CChooseAudioSourceDlg source(&main);
        CZomraUploadPage::RegisterResources();
        CZomraGetQuestionDlg::RegisterResources();
      },
      8);
}

TEST_F(DialogLabelsX11, ThePlaybackAndPlaylistDialogs) {
  ExpectNoCutLabel(
      [this] {
        CDSDeviceDescDlg::RegisterResources();
        CMissingFileDlg::RegisterResources();
        CMissingFileDlgEx::RegisterResources();
        CReportDlg::RegisterTemplate();
        CImportITunesDlg itunes(nullptr, &main);
        // Declared before the mood dialog, which takes its address, so that it is destroyed after
        // it.
        CPLGenParameters parameters;
        CKavrelMoodSelectDlg mood(&parameters, true, 0, nullptr, &main);
        RegisterRecordAudioDialogs();
        CRegionFileDlg regions(nullptr, 0, &main);
      },
      6);
}

TEST_F(DialogLabelsX11, ThePortableScanningVideoViewsAndPicturesDialogs) {
  ExpectNoCutLabel(
      [this] {
        CPortableDeviceSettings::RegisterResources();
        CWatchFolderDlg::RegisterResources();
        CExtMediaDataDlg media(&main);
        CVideoMonitorSizeDlg size(&main);
        CCopyToDlg copy(&main);
        CSlideShowDlg slides(&main);
        CFTFVFilterDlg filter(nullptr, &main);
        CDesktopTreeDlg desktop(&main);
        CPhotoPrintOptions print;
        CCoverPrintBookletDlg booklet(print, &main);
        // An empty cover pointer is enough, since the dialog object is built here and not opened;
        // the later checks open the bare template through their own dialog.
        CCoverViewDlg cover(CoverItemPtr(), false, &main);
        views_lists::EnsureFilesDialogResources();
      },
      9);
}

TEST_F(DialogLabelsX11, TheTagToolsDialogs) {
  ExpectNoCutLabel(
      [] {
        CAbbrevDlg::RegisterResources();
        CArtistCleanDlg::RegisterResources();
        CAutoNumberingDlg::RegisterResources();
        CMultiRenameDlg::RegisterResources();
        CNewMNameDlg::RegisterResources();
        CPresetListDlg::RegisterResources();
        CTagsFromFilenameDlg::RegisterResources();
        CTagsFromFilenameExpertOptions::RegisterResources();
        CID3TagsSearchXchgDlg::RegisterResources();
        CID3XhgListDlg::RegisterResources();
      },
      10);
}

TEST_F(DialogLabelsX11, TheWebRadioDialogs) {
  ExpectNoCutLabel(
      [] {
        CBrimsetDlg::RegisterResources();
        CBrimsetResultDlg::RegisterResources();
        CDlgJobWebRadio::RegisterResources();
        CDlgJobWebRadioLog::RegisterResources();
        CSelectStation::RegisterResources();
        // Unlike its neighbours this one is registered by building the object, and it needs no
        // parent for that.
        CWebRadioOptionDlg options;
        CWebRadioRecListDlg::RegisterResources();
        CWebRadioRecordOptionsDlg::RegisterResources();
        CWebRadioSearchDialog::RegisterResources();
        CWebRadioStationDlg::RegisterResources();
        CWebRecOptionsDlg::RegisterResources();
        CWebSenderFilterDlg::RegisterResources();
      },
      10);
}

TEST_F(DialogLabelsX11, TheThreeDViewsPanels) {
  ExpectNoCutLabel(
      [this] {
        CLirumPanoramaCoordXDlg x(&main);
        CLirumPanoramaNavigationDlg navigation(&main);
        CLirumPanoramaIntermissionDlg intermission(&main);
        CLirumPanoramaLegendDlg legend(&main);
        CLirumPanoramaMinimapDlg minimap(&main);
      },
      5);
}

// The feedback dialog as the default skin lays it out, its radios widened
// for their texts: each radio lies inside the dialog and beside the next,
// none over another.
TEST_F(DialogLabelsX11, TheFeedbackDialogsRadiosSitSideBySideInsideIt) {
  CCRMDataPreviewDlg dialog(&main, nullptr);
  ASSERT_TRUE(dialog.Create(CCRMDataPreviewDlg::IDD, &main));
  dialog.ShowWindow(SW_SHOW);
  ::RedrawWindow(dialog.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Twenty rounds with 10 milliseconds of sleep each give timers and late paints at least 200
  // milliseconds before the picture is taken.
  for (int i = 0; i < 20; ++i) {
    Pump();
    ::Sleep(10);
  }
  const std::string png = sonvera::testing::ScreenshotPath("feedback-dialog.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog.GetSafeHwnd(), png));
  appx11::ExpectPicture(png, 500, 300);
  RECT client{};
  ::GetClientRect(dialog.GetSafeHwnd(), &client);
  // Starting at 0 makes the first comparison also check that the first radio doesn't begin left of
  // the dialog. The ids have to be listed from left to right, since each radio is compared with
  // the right edge of the one before. A radio ending at 110 and the next starting at 110 pass: a
  // rectangle's right edge is exclusive.
  int lastRight = 0;
  for (int id : {CCRMDataPreviewDlg::IDC_RADIO_CRM, CCRMDataPreviewDlg::IDC_RADIO_HISTOGRAM,
                 CCRMDataPreviewDlg::IDC_RADIO_SONGLIST}) {
    HWND radio = ::GetDlgItem(dialog.GetSafeHwnd(), id);
    ASSERT_NE(radio, nullptr) << id;
    RECT r{};
    ::GetWindowRect(radio, &r);
    ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_GE(r.left, lastRight) << "radio " << id << " lies over the one before it";
    EXPECT_LE(r.right, client.right) << "radio " << id << " runs out of the dialog";
    lastRight = r.right;
  }
  // The group box's caption stands whole at its top, above the radios (it
  // was centred in the box, the radios covering all but "Au"), as tesseract
  // reads it from the picture.
  RECT window{}, group{};
  ::GetWindowRect(dialog.GetSafeHwnd(), &window);
  ::GetWindowRect(::GetDlgItem(dialog.GetSafeHwnd(), CCRMDataPreviewDlg::IDC_GRP_LISTBOX), &group);
  const std::string crop = sonvera::testing::TestRoot() + "/feedback-group-caption.png";
  // ImageMagick's form is width x height + x + y, counted from the picture's corner. A group box
  // 400 wide at screen 110, 90 in a window at 100, 50 gives 400x16+10+40. The strip is 16 pixels
  // high, so a caption further down in the box would not be read.
  const std::string geometry = std::to_string(group.right - group.left) + "x16+" +
                               std::to_string(group.left - window.left) + "+" + std::to_string(group.top - window.top);
  // The strip is prepared for text recognition: +repage drops the offset left by the crop, the
  // negation turns light text on dark into dark on light, and the enlargement makes 16 rows 64.
  ASSERT_EQ(sonvera::testing::RunTool({"/usr/bin/convert", png, "-crop", geometry, "+repage", "-colorspace", "Gray",
                                       "-negate", "-resize", "400%", crop})
                .exitCode,
            0);
  // Mode 7 treats the picture as a single line of text, and the German language data must be
  // installed. The result is searched, not compared whole, because it may carry line ends or stray
  // characters.
  const auto read = sonvera::testing::RunTool({"/usr/bin/tesseract", crop, "stdout", "-l", "deu", "--psm", "7"});
  EXPECT_NE(read.out.find("Auswahl der anzuzeigenden Daten"), std::string::npos) << "the group box's top reads \""
                                                                                  << read.out << "\"";
  // Each radio's caption begins right after its box: the first 92 pixels
  // of the widest one's box read its whole text (the skin drew it at the
  // box's right end).
  RECT songs{};
  ::GetWindowRect(::GetDlgItem(dialog.GetSafeHwnd(), CCRMDataPreviewDlg::IDC_RADIO_SONGLIST), &songs);
  const std::string start = std::to_string(92) + "x" + std::to_string(songs.bottom - songs.top) + "+" +
                            std::to_string(songs.left - window.left) + "+" + std::to_string(songs.top - window.top);
  // Writes over the caption's crop file. The assertion has to stop the test if this fails, or
  // tesseract would read the earlier picture again.
  ASSERT_EQ(sonvera::testing::RunTool({"/usr/bin/convert", png, "-crop", start, "+repage", "-colorspace", "Gray",
                                       "-negate", "-resize", "400%", crop})
                .exitCode,
            0);
  const auto radio = sonvera::testing::RunTool({"/usr/bin/tesseract", crop, "stdout", "-l", "deu", "--psm", "7"});
  // Tesseract prints UTF-8, so this literal matches only if the compiler stores narrow strings as
  // UTF-8 too, because of the ö.
  EXPECT_NE(radio.out.find("Gehörte Titel"), std::string::npos) << "the radio's start reads \"" << radio.out << "\"";
  dialog.DestroyWindow();
  Pump();
}

}  // namespace
