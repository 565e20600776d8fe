// The slide-show options dialog driven by keys: it opens with the
// parameter set's interval, cross-fade and path; the answer goes back into
// the set (and from there into the settings, read back by python's
// configparser); the all-photos switch enables the timing controls and
// makes the path a folder; OK with an empty path and Escape change nothing.

#include <gtest/gtest.h>

#include <string>

#include "config/IniFile.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "visuals/pictures/SlideShowDlg.h"

namespace {

using mfc_dialog_test::Owner;
using mfc_dialog_test::Press;
using mfc_dialog_test::TextOf;

HWND Item(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)); }
// Only BST_CHECKED counts as on; an indeterminate box would read as off.
bool Checked(HWND dialog, UINT id) { return ::SendMessageW(Item(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Replaces an edit's text by typing digits into it.
void TypeInto(HWND dialog, UINT id, const char* digits) {
  ::SetFocus(Item(dialog, id));
  ::SendMessageW(Item(dialog, id), EM_SETSEL, 0, -1);
  // The codes of '0' to '9' are also their virtual-key codes, so the cast gives the right key.
  // That does not hold for lower-case letters, so pass digits only. The first key replaces the
  // text selected above.
  for (const char* c = digits; *c != 0; ++c) Press(static_cast<UINT>(*c));
}
// Space goes to the control with the focus, hence the SetFocus first. This flips the box rather
// than setting it, so the caller must know its state beforehand.
void Toggle(HWND dialog, UINT id) {
  ::SetFocus(Item(dialog, id));
  Press(VK_SPACE);
}

// The duration is 7 x 44,100 = 308,700 samples. The fade time is left to the caller because it
// decides whether the dialog opens with the cross-fade on (250) or off (0).
CSlideshowParameter Stored(int fadeTime) {
  CSlideshowParameter p;
  p.fadeBetweenPictures = 1;
  p.keepProportions = 1;
  p.fadeTime = fadeTime;
  p.selectedCrossfadeId = 1;
  p.durationInSamples = 308700;
  return p;
}

TEST(SlideShowDlg, OpensWithTheSetAndStoresTheKeyedAnswer) {
  Owner owner;
  CSlideshowParameter parameter = Stored(250);
  std::wstring path = L"C:\\Bilder\\urlaub.jpg";
  std::wstring caption, interval, crossfade, shownPath;
  bool crossfadeOn = false, proportions = false, allPhotos = false, saved = false;
  // The steps are handed over before the dialog opens, as the edit call below returns only once it
  // has closed. What they read goes into locals, since the controls can no longer be asked by the
  // time of the checks.
  owner.Steps({[&](HWND d) {
    caption = TextOf(d);
    interval = TextOf(Item(d, CSlideShowDlg::kEditInterval));
    crossfade = TextOf(Item(d, CSlideShowDlg::kEditCrossfade));
    shownPath = TextOf(Item(d, CSlideShowDlg::kEditPath));
    crossfadeOn = Checked(d, CSlideShowDlg::kCheckCrossfade);
    proportions = Checked(d, CSlideShowDlg::kCheckProportions);
    allPhotos = Checked(d, CSlideShowDlg::kCheckAllPhotos);
    ::RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Taken after the forced repaint and before any typing, so the picture shows the dialog as it
    // opened.
    saved = sonvera::gdi::testing::SaveWindowPng(d, sonvera::testing::ScreenshotPath("slideshow-dialog.png"));
    TypeInto(d, CSlideShowDlg::kEditInterval, "10");
    TypeInto(d, CSlideShowDlg::kEditCrossfade, "400");
    Toggle(d, CSlideShowDlg::kCheckCrossfade);  // off: the duration typed is not kept
    Press(VK_RETURN);
  }});
  // Starts at -1, neither of the two answers, so the check for 1 also proves that the call wrote
  // it.
  int allPhotosAnswer = -1;
  EXPECT_EQ(EditSlideshowParameter(owner.wnd(), parameter, path, 0, &allPhotosAnswer), 1);
  EXPECT_TRUE(saved);
  EXPECT_EQ(caption, L"Fotoshow");
  EXPECT_EQ(interval, L"7") << "308,700 samples are seven seconds";
  EXPECT_EQ(crossfade, L"250");
  EXPECT_TRUE(crossfadeOn) << "a fade time above 0 opens with the cross-fade on";
  EXPECT_TRUE(proportions);
  EXPECT_TRUE(allPhotos);
  EXPECT_EQ(shownPath, L"C:\\Bilder\\urlaub.jpg");

  // The typed 10 seconds come back as 10 x 44,100 samples.
  EXPECT_EQ(parameter.durationInSamples, 441000);
  // The 400 typed is dropped: a cross-fade switched off is stored as fade time 0.
  EXPECT_EQ(parameter.fadeTime, 0);
  EXPECT_EQ(parameter.keepProportions, 1);
  EXPECT_EQ(allPhotosAnswer, 1);
  // The file name is cut off and the trailing backslash stays.
  EXPECT_EQ(path, L"C:\\Bilder\\") << "all photos: the folder of the picture";

  const std::string host = sonvera::testing::TestRoot() + "/slideshow-dialog.ini";
  {
    // The ini class takes a Windows path, while the reader below takes the host path of the same
    // file.
    const std::wstring mapped = sonvera::win32::HostToMappedPath(host);
    COVIniFile ini(mapped.c_str());
    parameter.Save(ini, L"Slideshow");
    // Must succeed before the values are read back from the file, so a failure ends the test here.
    ASSERT_TRUE(ini.Save());
  }
  using sonvera::testing::IniValue;
  EXPECT_EQ(IniValue(host, "Slideshow", "DurationInSamples"), "441000");
  EXPECT_EQ(IniValue(host, "Slideshow", "FadeTime"), "0");
  EXPECT_EQ(IniValue(host, "Slideshow", "KeepProportions"), "1");
}

// The all-photos switch: off disables the interval, the cross-fade and its
// duration and keeps the file's path; on again enables them.
TEST(SlideShowDlg, AllPhotosSwitchEnablesTheTimingAndChoosesFolderOrFile) {
  Owner owner;
  CSlideshowParameter parameter = Stored(0);
  std::wstring path = L"C:\\Bilder\\urlaub.jpg";
  // Each flag starts as the opposite of what is expected, so a step that never ran fails the test.
  // crossfadeDurationAtStart receives the state of the cross-fade check box.
  bool enabledAtStart[3] = {}, enabledWhenOff[3] = {true, true, true}, crossfadeDurationAtStart = true;
  const UINT timing[3] = {CSlideShowDlg::kEditInterval, CSlideShowDlg::kCheckCrossfade, CSlideShowDlg::kEditCrossfade};
  owner.Steps({[&](HWND d) {
                 crossfadeDurationAtStart = Checked(d, CSlideShowDlg::kCheckCrossfade);
                 for (int i = 0; i < 3; ++i) enabledAtStart[i] = ::IsWindowEnabled(Item(d, timing[i])) != FALSE;
                 Toggle(d, CSlideShowDlg::kCheckAllPhotos);
               },
               [&](HWND d) {
                 for (int i = 0; i < 3; ++i) enabledWhenOff[i] = ::IsWindowEnabled(Item(d, timing[i])) != FALSE;
                 Press(VK_RETURN);
               }});
  int allPhotos = -1;
  EXPECT_EQ(EditSlideshowParameter(owner.wnd(), parameter, path, 0, &allPhotos), 1);
  EXPECT_FALSE(crossfadeDurationAtStart) << "fade time 0 opens with the cross-fade off";
  for (int i = 0; i < 3; ++i) {
    // The duration edit is enabled here too, although the cross-fade is off: its state follows the
    // all-photos switch, not the cross-fade box.
    EXPECT_TRUE(enabledAtStart[i]) << timing[i];
    EXPECT_FALSE(enabledWhenOff[i]) << timing[i];
  }
  EXPECT_EQ(allPhotos, 0);
  EXPECT_EQ(path, L"C:\\Bilder\\urlaub.jpg") << "one picture keeps its file path";
  // Disabling the interval does not lose it: the seven seconds are still stored on OK.
  EXPECT_EQ(parameter.durationInSamples, 308700);
}

// OK with an empty path keeps the dialog open; Escape then changes nothing.
TEST(SlideShowDlg, EmptyPathAndEscapeChangeNothing) {
  Owner owner;
  CSlideshowParameter parameter = Stored(250);
  std::wstring path;
  bool openAfterOk = false;
  owner.Steps({[&](HWND d) {
                 // Three seconds would be 132,300 samples, so the unchanged 308,700 below shows
                 // that the typed value was discarded.
                 TypeInto(d, CSlideShowDlg::kEditInterval, "3");
                 ::SetFocus(Item(d, IDOK));
                 Press(VK_RETURN);
               },
               [&](HWND d) {
                 // Runs as a step of its own, after the Return on OK has been handled, and so sees
                 // whether the dialog survived it.
                 openAfterOk = ::IsWindowVisible(d) != FALSE;
                 Press(VK_ESCAPE);
               }});
  // Escape gives 0 where OK gave 1. The all-photos answer is optional and is left out here.
  EXPECT_EQ(EditSlideshowParameter(owner.wnd(), parameter, path, 0), 0);
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(parameter.durationInSamples, 308700);
  EXPECT_EQ(parameter.fadeTime, 250);
  EXPECT_TRUE(path.empty());
}

}  // namespace
