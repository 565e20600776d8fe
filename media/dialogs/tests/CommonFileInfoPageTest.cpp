// The file data page: sizes and times of one record and of a selection as
// the page shows them under the user's (German) locale, a file another
// handle holds open, mixed media types, and a folder counted in the
// background.
#include "media/dialogs/CommonFileInfoPage.h"

#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "appgui/OvAPCManagerGUIThread.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "media/dialogs/FileDataFormat.h"
#include "media/tests/TagTestUtil.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/system/Time.h"

namespace {

using mediatest::Mapped;

// Goes through a null-terminated pointer, so gtest compares and prints plain wide strings.
std::wstring S(const CString& s) { return static_cast<LPCWSTR>(s); }

// The using-declaration makes OnFolderContent callable from the tests, so a count's report can be
// given by hand, without a thread or a real folder.
class TestPage : public CCommonFileInfoPage {
 public:
  using CCommonFileInfoPage::OnFolderContent;
};

// The directory must already exist, and a file of the same name is overwritten. The temporary
// stream closes at the end of its statement, so the full size is on disk when the path is
// returned.
std::string MakeFile(const std::string& dir, const std::string& name, size_t bytes) {
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  return path;
}

// Local time → file time.
FILETIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  // Zeroed, so the milliseconds are 0. The weekday needs no value because SystemTimeToFileTime
  // ignores it.
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  FILETIME local{}, utc{};
  ::SystemTimeToFileTime(&st, &local);
  ::LocalFileTimeToFileTime(&local, &utc);
  return utc;
}

void SetTimes(const std::string& path, const FILETIME& access, const FILETIME& write) {
  // The right to write attributes is all SetFileTime needs; the contents stay untouched.
  HANDLE file = ::CreateFileW(Mapped(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  // In a helper, ASSERT leaves only the helper: the calling test is marked failed but runs on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The null pointer leaves the creation time as it is.
  EXPECT_TRUE(::SetFileTime(file, nullptr, &access, &write));
  ::CloseHandle(file);
}

// Hands out a bare new record without taking a reference. Tests that keep one pair AddRef with
// Release; the others pass it straight to a CFileInfoArray. A failed read is reported, yet the
// record is still returned.
CFileInfo* Record(const std::string& path) {
  auto* record = new CFileInfo;
  EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(path).c_str()), *record, 0, 0));
  return record;
}

class CommonFileInfoPage : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)mfc_dialog_test::g_headless;
    // A popup without WS_VISIBLE: the page gets a real parent window and nothing appears on
    // screen. A failed ASSERT in SetUp skips the test body.
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Eigenschaften", WS_POPUP, CRect(0, 0, 480, 520), nullptr,
                                0));
    ASSERT_TRUE(page.Create(CCommonFileInfoPage::IDD, &parent));
  }
  void TearDown() override {
    // The child goes before its parent. Tests that already destroyed the page may come here again,
    // since CWnd::DestroyWindow just returns FALSE without a window.
    page.DestroyWindow();
    parent.DestroyWindow();
  }
  std::wstring Label(UINT id) const { return mfc_dialog_test::TextOf(::GetDlgItem(page.GetSafeHwnd(), id)); }

  CWnd parent;
  TestPage page;
  std::string dir = mediatest::ScratchDir("file-data-page");
};

TEST_F(CommonFileInfoPage, OneFilesSizeUnderTheUserLocale) {
  struct Case {
    size_t bytes;
    const wchar_t* shown;
  } cases[] = {{3690496, L"3,52 MB (3690496 Bytes)"}, {1023, L"1023 Bytes"}};
  for (const Case& c : cases) {
    CFileInfo* record = Record(MakeFile(dir, "f" + std::to_string(c.bytes) + ".mp3", c.bytes));
    record->AddRef();
    page.SetSelection(record, nullptr);
    EXPECT_EQ(S(page.GetSizeText()), c.shown);
    EXPECT_EQ(Label(CCommonFileInfoPage::IDC_FILE_SIZE), c.shown);
    EXPECT_FALSE(S(page.GetChangedText()).empty());
    record->Release();
  }
  // The page left the program's locale as it found it.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  // A null locale only asks for the current setting. "C" is what a program starts with, so a
  // German locale left behind by the page's formatting would show here.
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
}

TEST_F(CommonFileInfoPage, ASelectionShowsTheRangeOfItsTimesAndItsTotalSize) {
  CFileInfoArray close, apart;
  const FILETIME early = At(2026, 3, 14, 12, 41, 29), sameSecond = At(2026, 3, 14, 12, 41, 30),
                 later = At(2026, 3, 14, 12, 42, 29);
  for (int i = 0; i < 3; ++i) {
    const std::string a = MakeFile(dir, "close" + std::to_string(i) + ".mp3", 1000);
    // Only the first file is a second older: 12:41:29, 12:41:30, 12:41:30. The single time
    // expected below is therefore the earliest one.
    SetTimes(a, i == 0 ? early : sameSecond, i == 0 ? early : sameSecond);
    close.Add(Record(a));
    const std::string b = MakeFile(dir, "apart" + std::to_string(i) + ".mp3", 2000);
    // Here the last file is a minute newer, so the span is 12:41:29 to 12:42:29 and must appear as
    // a range.
    SetTimes(b, i == 2 ? later : early, i == 2 ? later : early);
    apart.Add(Record(b));
  }
  CFileInfo merged;
  merged.SetFileType(CFileInfo::eTypeMp3);
  page.SetSelection(&merged, &close);
  // One second apart counts as the same time.
  EXPECT_EQ(S(page.GetChangedText()), L"Samstag, 14. M\u00e4rz 2026 12:41:29");
  // 3 × 1000 bytes; 3000 / 1024 = 2.93.
  EXPECT_EQ(S(page.GetSizeText()), L"2,93 kB (3000 Bytes)");
  EXPECT_EQ(S(page.GetMediaTypeText()), L"");

  page.SetSelection(&merged, &apart);
  // Both ends carry the full date although they fall on the same day.
  EXPECT_EQ(S(page.GetChangedText()),
            L"Samstag, 14. M\u00e4rz 2026 12:41:29 - \nSamstag, 14. M\u00e4rz 2026 12:42:29");
  // The access range starts with the date alone.
  EXPECT_EQ(S(page.GetLastAccessText()), L"Samstag, 14. M\u00e4rz 2026 - \nSamstag, 14. M\u00e4rz 2026 12:42:29");
  EXPECT_EQ(Label(CCommonFileInfoPage::IDC_WRITE_TIME), S(page.GetChangedText()));
}

TEST_F(CommonFileInfoPage, AFileAnotherProgramWritesStillCounts) {
  CFileInfoArray list;
  const std::string held = MakeFile(dir, "held.mp3", 5000), free = MakeFile(dir, "free.mp3", 1000);
  // The records are read before the second handle exists, so only the page's own look at the files
  // happens while one is held.
  list.Add(Record(held));
  list.Add(Record(free));
  // As a player or an editor holds it: writing, others may read and write.
  HANDLE other = ::CreateFileW(Mapped(held).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  CFileInfo merged;
  merged.SetFileType(CFileInfo::eTypeMp3);
  page.SetSelection(&merged, &list);
  // 5000 + 1000 bytes; 6000 / 1024 = 5.86. Leaving out the held file would give 1000 bytes.
  EXPECT_EQ(S(page.GetSizeText()), L"5,86 kB (6000 Bytes)");
  // The other program can still write while the page looked.
  DWORD written = 0;
  EXPECT_TRUE(::WriteFile(other, "y", 1, &written, nullptr));
  ::CloseHandle(other);
}

TEST_F(CommonFileInfoPage, DifferentMediaClassesAreNamedSo) {
  CFileInfoArray list;
  // Both files hold the same 100 bytes, so only their names tell the classes apart.
  list.Add(Record(MakeFile(dir, "lied.mp3", 100)));
  list.Add(Record(MakeFile(dir, "bild.jpg", 100)));
  CFileInfo merged;  // the selection's merged record: type 0 for mixed classes
  page.SetSelection(&merged, &list);
  EXPECT_EQ(S(page.GetMediaTypeText()), L"Verschiedene Dateitypen");
  EXPECT_EQ(Label(CCommonFileInfoPage::IDC_MEDIATYPE), L"Verschiedene Dateitypen");
  // A single record afterwards does not keep it.
  CFileInfo* one = Record(MakeFile(dir, "allein.mp3", 100));
  one->AddRef();
  page.SetSelection(one, nullptr);
  EXPECT_EQ(S(page.GetMediaTypeText()), L"");
  one->Release();
}

TEST_F(CommonFileInfoPage, FolderCountsShowInParenthesesUntilTheyAreDone) {
  // Only the size goes into the outer parentheses; the line with files and folders stays outside
  // them.
  page.OnFolderContent(3690496, 0, 2, 5, FALSE);
  EXPECT_EQ(S(page.GetSizeText()), L"(3,52 MB (3690496 Bytes))\n5 Dateien, 2 Ordner");
  page.OnFolderContent(3690496, 0, 2, 5, TRUE);
  EXPECT_EQ(S(page.GetSizeText()), L"3,52 MB (3690496 Bytes)\n5 Dateien, 2 Ordner");
  EXPECT_EQ(Label(CCommonFileInfoPage::IDC_FILE_SIZE), L"3,52 MB (3690496 Bytes)\n5 Dateien, 2 Ordner");
}

TEST_F(CommonFileInfoPage, AFolderIsCountedInTheBackground) {
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  // Set before the selection, so that the background count finds a manager to report through.
  SetGuiCallManager(calls);
  const std::string folder = dir + "/ordner";
  std::filesystem::create_directories(folder + "/unter");
  MakeFile(folder, "a.mp3", 3000);
  MakeFile(folder, "b.mp3", 2000);
  // Together 6000 bytes in three files. The one folder counted is "unter"; the selected folder
  // itself is not included.
  MakeFile(folder + "/unter", "c.mp3", 1000);
  CFileInfo* record = Record(folder);
  record->AddRef();
  ASSERT_TRUE(record->IsFolder());
  // A record with a size of its own would not show that the total came from counting.
  ASSERT_FALSE(record->HasFileSize());
  page.SetSelection(record, nullptr);
  EXPECT_EQ(S(page.GetSizeText()), L"0 Bytes");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::wstring done = L"5,86 kB (6000 Bytes)\n3 Dateien, 1 Ordner";
  // Reports arrive only while this thread dispatches messages, hence the pumping. The loop ends at
  // the expected text or after 20 seconds, and the check after it then prints what was shown.
  while (S(page.GetSizeText()) != done && std::chrono::steady_clock::now() < until) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
  EXPECT_EQ(S(page.GetSizeText()), done);
  EXPECT_EQ(Label(CCommonFileInfoPage::IDC_FILE_SIZE), done);
  record->Release();
  // The page goes first, then the manager is unregistered before its shutdown and release, so the
  // global setting never names a released object.
  page.DestroyWindow();
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
}

// A folder count posts its last report as its thread ends. A record shown
// before the GUI thread has run that report keeps its own size: the
// folder's total does not replace it.
TEST_F(CommonFileInfoPage, AnEndedFolderCountsLastReportDoesNotLandOnTheNextRecord) {
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  SetGuiCallManager(calls);
  const std::string folder = dir + "/ordner";
  std::filesystem::create_directories(folder);
  // 3000 bytes against the single file's 1023, so a total landing on the wrong record is visible.
  MakeFile(folder, "a.mp3", 3000);
  CFileInfo* counted = Record(folder);
  counted->AddRef();
  CFileInfo* file = Record(MakeFile(dir, "einzeln.mp3", 1023));
  file->AddRef();
  page.SetSelection(counted, nullptr);
  // The count ends without the GUI thread running its report.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (page.IsRunning() && std::chrono::steady_clock::now() < until) ::Sleep(5);
  // The wait above dispatches nothing, so the ended count's last report is still undelivered when
  // the next record is selected.
  ASSERT_FALSE(page.IsRunning());
  page.SetSelection(file, nullptr);
  EXPECT_EQ(S(page.GetSizeText()), L"1023 Bytes");
  // That nothing happens cannot be waited for, so messages are pumped for a fixed 300 ms to let
  // the old report arrive.
  const auto pumped = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < pumped) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
  // The decisive check: the same text was already right before the pumping, and the late report
  // must not have changed it.
  EXPECT_EQ(S(page.GetSizeText()), L"1023 Bytes");
  EXPECT_EQ(Label(CCommonFileInfoPage::IDC_FILE_SIZE), L"1023 Bytes");
  file->Release();
  counted->Release();
  page.DestroyWindow();
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
}

}  // namespace
