// The about box: its version and date fields, its links in the order of
// their operations, and the focus given back after it closes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <fstream>

#include "app/AboutDlg.h"
#include "app/FeatureDefinition.h"
#include "app/tests/AppDialogsSupport.h"
#include "config/ProgramPath.h"
#include "config/TextFormat.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Modules.h"

using namespace appdlg_test;
using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::TextOf;

namespace {

// The initializer runs setenv during static initialization, before a test body starts. The comma
// operator drops its result and leaves 0, and the last argument 0 keeps a value that the
// environment already holds.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Replaces the dialog's outward steps, so that a clicked link ends as an entry in a vector instead
// of starting a browser or showing a message. The entries keep the order of the clicks, which lets
// a test compare the whole sequence at once.
class RecordingAboutBox : public CAboutBoxDlg {
 public:
  RecordingAboutBox() : CAboutBoxDlg(nullptr) {}
  std::vector<std::wstring> opened;
  std::vector<std::wstring> reported;
  std::wstring licence;  // empty: the program folder's

 protected:
  // With licence unset the base class answers, so the ordinary path lookup is what the link test
  // exercises.
  std::wstring LicenceTermsFile() const override { return licence.empty() ? CAboutBoxDlg::LicenceTermsFile() : licence; }
  void Open(const wchar_t* target) override { opened.emplace_back(target); }
  void ReportMissingFile(const wchar_t* text) override { reported.emplace_back(text); }
};

// The licence file in the program's folder.
void PlaceLicenceFile() {
  // CREATE_ALWAYS also accepts a file left by an earlier run and truncates it; the file's mere
  // presence is enough here.
  const std::wstring file = CAboutBoxDlg::LicenceFile();
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT returns from this helper only, so the caller wraps the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::CloseHandle(h);
}

class AboutBoxTest : public DialogTest {};

TEST(AboutBoxFields, TheDateReadsMonthNameTwoDigitDayAndYear) {
  const std::string file = HostPath("dated.exe");
  std::ofstream(file) << "x";
  std::tm noon{};
  // tm_year counts from 1900 and tm_mon from 0, so month 10 is November. Noon keeps the date away
  // from midnight, and tm_isdst -1 lets mktime work out daylight saving.
  noon.tm_year = 2015 - 1900;
  noon.tm_mon = 10;
  noon.tm_mday = 5;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const time_t when = mktime(&noon);
  utimbuf times{when, when};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  EXPECT_EQ(FormatFileDate(WinPath("dated.exe").c_str()), L"November 05 2015");
  // The month's name is the interface's German one.
  noon.tm_mon = 2;
  // mktime has written its own finding into tm_isdst, so it is set back to -1 before the struct is
  // used for another month.
  noon.tm_isdst = -1;
  const time_t march = mktime(&noon);
  utimbuf inMarch{march, march};
  ASSERT_EQ(utime(file.c_str(), &inMarch), 0);
  // November is spelled alike in German and English; only a month such as this one shows which
  // language is used.
  EXPECT_EQ(FormatFileDate(WinPath("dated.exe").c_str()), L"M\u00e4rz 05 2015");
  EXPECT_EQ(FormatFileDate(WinPath("missing.exe").c_str()), L"");
  EXPECT_EQ(FormatFileDate(nullptr), L"");
}

TEST(AboutBoxFields, TheVersionIsTwoLines) {
  EXPECT_EQ(FormatAboutVersion(L"Sonvera", L"5.0.0.12"), L"Sonvera\nVersion: 5.0.0.12");
}

TEST_F(AboutBoxTest, ShowsVersionAndDateOfTheProgramFileAndEndsWithOk) {
  RecordingAboutBox dialog;
  std::wstring version, date;
  // The steps run while DoModal is still active, so the texts are copied out there, while the
  // controls exist. The locals captured by reference outlive the modal call.
  main.Script({[&](HWND d) {
                 version = TextOf(::GetDlgItem(d, CAboutBoxDlg::IDC_ABOUT_VERSION));
                 date = TextOf(::GetDlgItem(d, CAboutBoxDlg::IDC_DATE_INFO));
               },
               [&](HWND d) { ClickItem(d, IDOK); }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(version, FormatAboutVersion(GetProductName(), GetProductVersion()));
  const std::wstring expectedDate = FormatFileDate(static_cast<const wchar_t*>(GetProgramFilePath()));
  // FormatFileDate gives an empty string on failure, and two empty strings would compare equal, so
  // the expected date is checked first.
  EXPECT_FALSE(expectedDate.empty());
  EXPECT_EQ(date, expectedDate);
  EXPECT_TRUE(dialog.opened.empty());
}

TEST_F(AboutBoxTest, EachLinkOpensItsTargetAndTheDialogStaysOpen) {
  ASSERT_NO_FATAL_FAILURE(PlaceLicenceFile());
  RecordingAboutBox dialog;
  std::vector<std::function<void(HWND)>> steps;
  // The order of these ids is the order of the expected targets below; a link added here needs its
  // target at the same place there.
  for (int id : {CAboutBoxDlg::IDC_URL_ORVEL, CAboutBoxDlg::IDC_URL_INFO_EUROPE, CAboutBoxDlg::IDC_POINT_HELP_LINK,
                 CAboutBoxDlg::IDC_IDMT_FH_LINK, CAboutBoxDlg::IDC_URL_BUTTON_LICENCE})
    steps.push_back([id](HWND d) { ClickItem(d, id); });
  steps.push_back([](HWND) { Press(VK_ESCAPE); });
  main.Script(steps);
  // Escape ends the dialog with IDCANCEL. It is the last step, so the dialog must have survived
  // all five clicks to receive it.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(main.Exhausted());
  const std::wstring licence = CAboutBoxDlg::LicenceFile();
  EXPECT_EQ(dialog.opened, (std::vector<std::wstring>{CAboutBoxDlg::kSupportUrl, CAboutBoxDlg::kInfoMail,
                                                       CAboutBoxDlg::kBurningKitUrl, CAboutBoxDlg::kCodecKitUrl,
                                                       licence}));
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(std::wstring(CAboutBoxDlg::kInfoMail).rfind(L"mailto:", 0), 0u);
  EXPECT_EQ(licence, std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"license.txt"))));
}

// Without its file the licence link opens nothing and tells the user, naming
// the file; the dialog stays open.
TEST_F(AboutBoxTest, TheLicenceLinkReportsAMissingFile) {
  RecordingAboutBox dialog;
  // The path points to a name this test never creates, because the licence file of the link test
  // may still lie in the program folder.
  dialog.licence = WinPath("no-licence.txt");
  main.Script({[](HWND d) { ClickItem(d, CAboutBoxDlg::IDC_URL_BUTTON_LICENCE); },
               [](HWND) { Press(VK_ESCAPE); }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(dialog.opened.empty());
  ASSERT_EQ(dialog.reported.size(), 1u);
  EXPECT_NE(dialog.reported[0].find(L"Lizenzbedingungen"), std::wstring::npos);
  EXPECT_NE(dialog.reported[0].find(dialog.licence), std::wstring::npos);
}

TEST_F(AboutBoxTest, TheFocusGoesBackToTheControlThatHadIt) {
  HWND edit = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, main.GetSafeHwnd(),
                                nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  ::SetFocus(edit);
  // Without this precondition the final comparison would say nothing about the focus being given
  // back.
  ASSERT_EQ(::GetFocus(), edit);
  HWND focusInside = nullptr;
  main.Script({[&](HWND d) {
    focusInside = ::GetFocus();
    ClickItem(d, IDOK);
  }});
  EXPECT_EQ(ShowAboutBox(&main), IDOK);
  // Shows that the focus really left the edit control while the box was open; otherwise the next
  // check would pass without anything having been restored.
  EXPECT_NE(focusInside, edit);
  EXPECT_EQ(::GetFocus(), edit);
}

TEST_F(AboutBoxTest, TheProductsAboutBoxIsTheProgramsOwn) {
  bool shown = false;
  // The box is opened by the feature definition here, so the step recognises it only by its OK
  // button and closes it through the same button.
  main.Script({[&](HWND d) {
    shown = ::GetDlgItem(d, IDOK) != nullptr;
    ClickItem(d, IDOK);
  }});
  EXPECT_TRUE(CFeatureDefinition::GetInstance()->ShowAboutBox());
  EXPECT_TRUE(shown);
}

// The program's icon (resource 110 of the program's module, as the main
// window registers it) stands in its box; the burning kit's logo, for which
// there is no picture, shows no empty box.
TEST_F(AboutBoxTest, TheProgramsIconIsShownAndTheMissingLogoLeavesNoEmptyBox) {
  // A 16 x 16 icon file of one 32-bit image.
  std::vector<BYTE> file(6 + 16 + 40 + 16 * 16 * 4 + 16 * 4, 0);
  // Both helpers write little-endian: put32 splits its value into two 16-bit halves, so put32(14,
  // 1128) stores 68 04 00 00.
  auto put16 = [&](size_t at, int v) { file[at] = static_cast<BYTE>(v), file[at + 1] = static_cast<BYTE>(v >> 8); };
  auto put32 = [&](size_t at, int v) { put16(at, v), put16(at + 2, v >> 16); };
  put16(2, 1), put16(4, 1);
  file[6] = 16, file[7] = 16;
  // The directory entry gives the image's size, 40 + 1024 + 64 = 1128 bytes, and its offset 22,
  // which is the 6-byte header plus this 16-byte entry.
  put16(10, 1), put16(12, 32), put32(14, 40 + 16 * 16 * 4 + 16 * 4), put32(18, 22);
  // The bitmap header states a height of 32 for 16 rows, because an icon's height counts the
  // colour rows and the mask rows together.
  put32(22, 40), put32(26, 16), put32(30, 32), put16(34, 1), put16(36, 32);
  // Pixels start at 22 + 40 = 62 and take four bytes each: blue 0x80 and alpha 0xFF, thus opaque.
  // The 64 mask bytes behind them stay zero.
  for (size_t i = 62; i < 62 + 16 * 16 * 4; i += 4) file[i] = 0x80, file[i + 3] = 0xFF;
  sonvera::gdi::RegisterIconResource(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(110), false, file.data(),
                                     file.size());
  RecordingAboutBox dialog;
  LRESULT icon = 0;
  // Both results start at their failing values, so a step that never ran cannot pass the checks
  // below.
  bool logoShown = true;
  main.Script({[&](HWND d) {
                 icon = ::SendDlgItemMessageW(d, CAboutBoxDlg::IDC_STATIC_LOGO, STM_GETICON, 0, 0);
                 logoShown = ::IsWindowVisible(::GetDlgItem(d, CAboutBoxDlg::IDB_POINT_LOGO)) != FALSE;
               },
               [&](HWND d) { ClickItem(d, IDOK); }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_NE(icon, 0) << "no program icon in the about box";
  EXPECT_FALSE(logoShown) << "an empty box stands where the burning kit's logo would be";
}

}  // namespace
