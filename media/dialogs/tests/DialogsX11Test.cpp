// The properties dialogs and the file data page on a real X server (the
// test command starts Xvfb) with the default skin: a user clicks into the
// fields, types, presses the buttons (XTest), and the record holds what was
// typed; a year out of range brings the message and keeps the dialog open.
// Each dialog is saved as a picture for a person to look at.
#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/dialogs/CommonFileInfoPage.h"
#include "media/dialogs/EasyViewStatic.h"
#include "media/dialogs/ImageInfoPage.h"
#include "media/dialogs/MultiInfoPage.h"
#include "media/dialogs/FileInfoDlgEx.h"
#include "appgui/TabCtrl.h"
#include "media/FileInfoEx.h"
#include "media/dialogs/FileProperties.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/LabelFit.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/Static.h"
#include "skin/controls/StaticLook.h"

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::XClickAt;
using sonvera::testing::XTypeText;

// The windows live on the test's own thread, so nothing happens in them unless this loop
// dispatches their messages. The condition is tested before the deadline, so one that already
// holds returns at once and one met by the last message still counts. False means the time ran
// out.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    // The null window takes the messages of every window of the thread and also those without a
    // window. The timer of BoxCloser has no window, so a filter here would stop its ticks.
    if (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  // When the queue is empty the loop sleeps for at most 5 ms or until input comes, so the
  // condition is also polled when no message arrives.
  return true;
}

// The condition never holds, so this runs for the full time and the result is dropped. It serves
// waits where no state can be asked for, such as a repaint.
void Pump(int milliseconds) { PumpUntil([] { return false; }, milliseconds); }

// Holds up to 511 characters plus the terminating zero. Longer text comes back cut, and an empty
// or failing read gives an empty string.
std::wstring TextOf(HWND window) {
  wchar_t buffer[512] = {};
  const int n = ::GetWindowTextW(window, buffer, 512);
  return std::wstring(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// The result is in screen coordinates, which the XTest pointer needs. A field from 100 to 180
// across gives x = 140.
POINT CentreOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Clicks a control until it has the focus (the first clicks may come before
// the server maps the window).
bool ClickIntoField(HWND field) {
  // Twenty tries of up to 500 ms each make about ten seconds at most. The position is read anew
  // for each try, because the window may still be moving to its place.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const POINT p = CentreOf(field);
    // A click the server refuses ends the loop at once; only a click without effect is repeated.
    if (!XClickAt(p.x, p.y)) return false;
    if (PumpUntil([&] { return ::GetFocus() == field; }, 500)) return true;
  }
  return false;
}

// Replaces a field's text as a user does: click, select all, type.
::testing::AssertionResult TypeInto(HWND field, const std::string& text) {
  // The result carries a message, so a failing ASSERT_TRUE names the field and the control that
  // holds the focus instead, or -1 when none has it.
  if (!ClickIntoField(field)) {
    HWND focus = ::GetFocus();
    return ::testing::AssertionFailure() << "no focus on field " << ::GetDlgCtrlID(field) << "; the focus is on "
                                         << (focus != nullptr ? ::GetDlgCtrlID(focus) : -1);
  }
  // The rest of the click (the button's release) places the caret; the
  // whole text is selected after it, as a double click would.
  Pump(150);
  ::SendMessageW(field, EM_SETSEL, 0, -1);
  // The keys replace the selection made above. They go through the X server and come back as
  // messages, so the field holds the text only after pumping.
  if (!XTypeText(text)) return ::testing::AssertionFailure() << "XTest refused the keys";
  // Each char is widened on its own, which is right for plain ASCII text only.
  const std::wstring wanted(text.begin(), text.end());
  // The whole text is compared, so a rest of the old text fails as well as a missing key.
  if (PumpUntil([&] { return TextOf(field) == wanted; })) return ::testing::AssertionSuccess();
  const std::wstring got = TextOf(field);
  return ::testing::AssertionFailure() << "field " << ::GetDlgCtrlID(field) << " holds \""
                                       << std::string(got.begin(), got.end()) << "\"";
}

// A skinned button takes a click once the pointer has come over it.
bool ClickButton(HWND button) {
  const POINT p = CentreOf(button);
  // The move comes on its own and is pumped, so that the button has handled the pointer's arrival
  // before the press reaches it.
  if (!sonvera::testing::XMoveTo(p.x, p.y)) return false;
  Pump(150);
  if (!sonvera::testing::XLeftButton(true)) return false;
  Pump(100);
  // The release is only sent here, not yet dispatched. The button's action runs in the caller's
  // next pumping, so callers wait for the effect with PumpUntil.
  return sonvera::testing::XLeftButton(false);
}

// The visible skinned labels under a window whose text needs more room than
// the label gives it (measured with the label's own font and format inside
// its text margins): such a label shows its text cut at its edge.
std::vector<std::wstring> LabelsCutAtTheirEdge(HWND root) {
  std::vector<std::wstring> cut;
  // EnumChildWindows takes a plain function and one number, so the callback is static and gets the
  // address of this object through that number.
  struct Walk {
    std::vector<std::wstring>* cut;
    static BOOL CALLBACK Each(HWND window, LPARAM data) {
      auto* walk = reinterpret_cast<Walk*>(data);
      // The permanent map holds only windows attached to a CWnd object. For others the pointer is
      // null, the cast gives null too, and the window is passed over.
      auto* label = dynamic_cast<COV_Static*>(CWnd::FromHandlePermanent(window));
      // TRUE tells the enumeration to go on; no path here ends it early, so one skipped child does
      // not hide the rest.
      if (label == nullptr || !::IsWindowVisible(window) || label->GetLook() == nullptr) return TRUE;
      const std::wstring text = static_cast<const wchar_t*>(label->GetText());
      if (text.empty()) return TRUE;
      RECT client{};
      ::GetClientRect(window, &client);
      const COVRect<int> offset = label->GetLook()->GetTextOffset();
      // The text margins come off both sides: a client width of 100 with offsets of 4 and 4 leaves
      // 92 for the text.
      const int width = client.right - offset.left - offset.right;
      const int height = client.bottom - offset.top - offset.bottom;
      UINT format = label->GetLook()->GetTextFormat();
      // A format with all bits set cannot go to DrawText, where it would switch on every flag. It
      // is measured as a single line.
      if (format == 0xFFFFFFFFu) format = DT_SINGLELINE;
      HDC dc = ::GetDC(window);
      COVFontPtr font = label->GetLook()->GetFont();
      // A label without a usable font is measured in the font the device context already has, and
      // then there is nothing to put back.
      HGDIOBJ old = font && font->GetSafeHandle() ? ::SelectObject(dc, font->GetSafeHandle()) : nullptr;
      // DT_CALCRECT draws nothing and only sets this rectangle. The width given is where wrapped
      // text breaks; a single line may grow beyond it. The height starts at 0 and becomes the
      // height needed. The vertical alignment flags are taken out, as only the size matters.
      RECT need{0, 0, width, 0};
      ::DrawTextW(dc, text.c_str(), -1, &need, (format & ~static_cast<UINT>(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
      // The old font must be selected again before the context is released, since the label's font
      // belongs to its look.
      if (old != nullptr) ::SelectObject(dc, old);
      ::ReleaseDC(window, dc);
      // Either direction is enough. Text that needs 120x16 in a space of 100x20 is listed with
      // both sizes, so the failure message shows how much is lacking.
      if (need.right - need.left > width || need.bottom - need.top > height)
        walk->cut->push_back(text + L" (" + std::to_wstring(need.right - need.left) + L"x" +
                             std::to_wstring(need.bottom - need.top) + L" in " + std::to_wstring(width) + L"x" +
                             std::to_wstring(height) + L")");
      return TRUE;
    }
  } walk{&cut};
  ::EnumChildWindows(root, &Walk::Each, reinterpret_cast<LPARAM>(&walk));
  return cut;
}

// The window and its children are redrawn at once and then pumped for 200 ms, so that the picture
// shows the present state. Messages are dispatched meanwhile, so timers and handlers can run
// inside this call.
void Save(HWND window, const std::string& name) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  const std::string png = sonvera::testing::ScreenshotPath(name);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, png)) << name;
  EXPECT_TRUE(std::filesystem::exists(png)) << name;
}

// Closes the next message box of this thread with its OK button, keeping
// its text and a picture of it.
class BoxCloser {
 public:
  // The dialog under test is of the same window class as a message box, so it is passed in to be
  // left alone. Only one object may live at a time, because the callbacks find it through one
  // static pointer.
  explicit BoxCloser(HWND except) {
    Self() = this;
    except_ = except;
    // A timer without a window calls Tick from whichever loop dispatches on this thread. It
    // therefore still runs while a modal box holds up the test's own code.
    timer_ = ::SetTimer(nullptr, 0, 50, &BoxCloser::Tick);
  }
  // The timer is stopped before the pointer is cleared, so no new ticks are produced for an object
  // that is gone.
  ~BoxCloser() {
    ::KillTimer(nullptr, timer_);
    Self() = nullptr;
  }
  // A copy would stop the same timer and clear the shared pointer a second time.
  BoxCloser(const BoxCloser&) = delete;
  BoxCloser& operator=(const BoxCloser&) = delete;
  // One entry for each box closed, in the order they appeared.
  std::vector<std::wstring> texts;

 private:
  // The timer callback has no parameter for user data, so the living object is kept here.
  static BoxCloser*& Self() {
    static BoxCloser* self = nullptr;
    return self;
  }
  // Looks at one top-level window. TRUE goes on to the next, FALSE ends the search once a box was
  // handled, so one tick closes at most one box.
  static BOOL CALLBACK Find(HWND window, LPARAM) {
    BoxCloser* self = Self();
    wchar_t cls[32] = {};
    ::GetClassNameW(window, cls, 32);
    if (self == nullptr || std::wstring(cls) != L"#32770" || window == self->except_ || !::IsWindowVisible(window) ||
        window == self->seen_)
      return TRUE;
    for (HWND c = ::GetWindow(window, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
      // 0xFFFF is IDC_STATIC cut to 16 bits, the id of the message's text. A child with that id
      // but no text, such as an icon, is passed over.
      if (::GetDlgCtrlID(c) == 0xFFFF && !TextOf(c).empty()) {
        self->texts.push_back(TextOf(c));
        // Marked before the picture is saved, because Save pumps messages and another tick may
        // come in the middle of it. Without the mark the same box would be recorded twice.
        self->seen_ = window;
        // The picture is taken while the box still stands. The OK after it is posted, not sent, so
        // the box ends in its own message loop and not inside this enumeration.
        Save(window, "properties-year-message.png");
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return FALSE;
      }
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &BoxCloser::Find, 0);
  }
  HWND except_ = nullptr;
  // The last box handled, known by its handle; it may stay visible for some ticks until the posted
  // OK arrives.
  HWND seen_ = nullptr;
  // The id SetTimer made up, as there is no window to tie one to; KillTimer needs it.
  UINT_PTR timer_ = 0;
};

// The starting values that later checks rely on: an album still "Erstes" after OK shows that an
// untouched field was kept.
void FillSong(CFileInfo& r) {
  r.SetPathText(L"C:\\Musik\\lied.mp3");
  r.SetFileType(CFileInfo::eTypeMp3);
  r.SetTitle(L"Lied");
  r.SetArtist(L"Anna");
  r.SetAlbum(L"Erstes");
  r.SetComment(L"gut");
  r.SetGenre(L"Rock");
  r.SetYear(1999);
  r.SetBitrate(192000.0f);
}

HWND Item(CWnd& dialog, UINT id) { return ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id)); }

// How many pixels of the check-mark boxes (12 x 14 inside the 16 x 16 cell
// at the buttons' top left corners, clear of the text beside them) of two
// buttons differ in a picture saved of their window,
// as ImageMagick's compare counts them; -1 when the tools failed.
int DifferingCheckPixels(const std::string& picture, HWND a, HWND b, const std::string& name) {
  // All three rectangles are in screen coordinates. The saved picture begins at the corner of the
  // root window, so subtracting that corner gives the place in the picture.
  RECT top{}, ra{}, rb{};
  ::GetWindowRect(::GetAncestor(a, GA_ROOT), &top);
  ::GetWindowRect(a, &ra);
  ::GetWindowRect(b, &rb);
  // A button at 150,90 in a window at 100,40 gives "12x14+51+51": the distance of 50 each way plus
  // the one pixel that skips the cell's edge.
  auto crop = [&](const RECT& r, const std::string& out) {
    const std::string geometry =
        "12x14+" + std::to_string(r.left - top.left + 1) + "+" + std::to_string(r.top - top.top + 1);
    // The +repage drops the offset a crop keeps from its source, so both pieces are compared as
    // plain 12 x 14 images.
    return sonvera::testing::RunTool({"convert", picture, "-crop", geometry, "+repage", out}).exitCode == 0;
  };
  const std::string first = sonvera::testing::ScreenshotPath(name + "-a.png");
  const std::string second = sonvera::testing::ScreenshotPath(name + "-b.png");
  if (!crop(ra, first) || !crop(rb, second)) return -1;
  // compare answers 0 (same) or 1 (different) and writes the count.
  const auto compared = sonvera::testing::RunTool({"compare", "-metric", "AE", first, second, "null:"});
  if (compared.exitCode > 1) return -1;
  // The count is normally written to the error stream; the standard output is used when that is
  // empty. Only the leading number is read.
  const std::string& text = compared.err.empty() ? compared.out : compared.err;
  return std::atoi(text.c_str());
}

// All blocks share one owner window and run in turn, each with its own record and dialog. The
// dialogs are created modeless, so the test's own pumping drives them. A failing ASSERT ends the
// whole test, and later blocks do not run; a failing EXPECT lets it go on.
TEST(MediaDialogsX11, PropertiesDialogsAndFileDataPageUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  // Owns every dialog and frame below, so it is created first and destroyed last.
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Sonvera", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 900,
                             700, nullptr, nullptr));

  // "Titel-Info (ID)": title and year typed, a year out of range first.
  {
    CFileInfo record;
    FillSong(record);
    // The dialog works on the address of the record, so the checks below read the record directly
    // to see when it was written.
    CFileProperties dialog(&record, &owner, CFileProperties::IDD_SINGLE);
    dialog.SetPosition(60, 60);
    ASSERT_TRUE(dialog.Create(CFileProperties::IDD_SINGLE, &owner));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(TypeInto(Item(dialog, CFileProperties::IDC_SONGTITLE), "Neuer Titel"));
    ASSERT_TRUE(TypeInto(Item(dialog, CFileProperties::IDC_ARTIST), "Berta"));
    // Five digits, above the limit of 9999. The field itself accepts them, as TypeInto confirms;
    // the range is checked only on OK.
    ASSERT_TRUE(TypeInto(Item(dialog, CFileProperties::IDC_YEAR), "12345"));
    Save(dialog.GetSafeHwnd(), "properties-single.png");
    {
      // Must exist before the click. The message box opens during the pumping below and keeps that
      // call from returning, so only the timer can close it.
      BoxCloser closer(dialog.GetSafeHwnd());
      ASSERT_TRUE(ClickButton(Item(dialog, IDOK)));
      // When no box comes within three seconds, the windows of the thread are printed with class,
      // visibility and text before the test fails.
      if (!PumpUntil([&] { return !closer.texts.empty(); }, 3000)) {
        ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND w, LPARAM) -> BOOL {
          wchar_t cls[64] = {};
          ::GetClassNameW(w, cls, 64);
          fprintf(stderr, "window %p class %ls visible %d text %ls\n", (void*)w, cls, ::IsWindowVisible(w),
                  TextOf(w).c_str());
          return TRUE;
        }, 0);
        // A new title here tells that the record was written despite the year, and the old one
        // that the OK had no such effect.
        fprintf(stderr, "title now %ls focus %d\n", static_cast<const wchar_t*>(record.GetTitle()),
                ::GetDlgCtrlID(::GetFocus()));
        FAIL();
      }
      // Gives the posted OK time to close the box and the button's handler time to return while
      // the closer is still there.
      Pump(300);
      // Comparing the whole list also proves that there was just one message.
      EXPECT_EQ(closer.texts, std::vector<std::wstring>{L"Geben Sie eine ganze Zahl zwischen 0 und 9999 ein."});
    }
    EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog stays open";
    // The typed title was valid by itself, but one bad field keeps all of them out of the record.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetTitle())), L"Lied") << "nothing was taken";
    // Only the year is typed again. The title and artist checked below must have survived in their
    // fields through the refused OK.
    ASSERT_TRUE(TypeInto(Item(dialog, CFileProperties::IDC_YEAR), "2004"));
    ASSERT_TRUE(ClickButton(Item(dialog, IDOK)));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetTitle())), L"Neuer Titel");
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetArtist())), L"Berta");
    EXPECT_EQ(record.GetYear(), 2004);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetAlbum())), L"Erstes");
    // OK has only been waited for until the dialog was hidden. The window is destroyed here, while
    // its record and owner still exist.
    dialog.DestroyWindow();
  }

  // "CD-Info": the album's artist typed, then "Einzeltitel".
  {
    CFileInfo record;
    FillSong(record);
    // Replaces the MP3 type that FillSong set; the other values stay.
    record.SetFileType(CFileInfo::eTypeCDTrack);
    CFileProperties dialog(&record, &owner, CFileProperties::IDD_AUDIOCD);
    ASSERT_TRUE(dialog.Create(CFileProperties::IDD_AUDIOCD, &owner));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(TypeInto(Item(dialog, CFileProperties::IDC_ARTIST), "Die Band"));
    ASSERT_TRUE(TypeInto(Item(dialog, CFileProperties::IDC_ALBUM), "Live 2001"));
    Save(dialog.GetSafeHwnd(), "properties-audiocd.png");
    // This button stores the fields and closes the dialog by itself, so no OK follows.
    ASSERT_TRUE(ClickButton(Item(dialog, CFileProperties::IDC_SINGLE_TRACK)));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetArtist())), L"Die Band");
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetAlbum())), L"Live 2001");
    dialog.DestroyWindow();
  }

  // "Eigenschaften von...": a playlist's album typed and ticked for its entries.
  {
    CFileInfo record;
    record.SetPathText(L"C:\\Listen\\beste.m3u");
    record.SetFileType(CFileInfo::eTypePlaylist);
    CPlaylistProperties dialog(&record, &owner);
    ASSERT_TRUE(dialog.Create(CFileProperties::IDD_PLAYLIST, &owner));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(TypeInto(Item(dialog, CFileProperties::IDC_ALBUM), "Sammlung"));
    HWND tick = Item(dialog, CFileProperties::IDC_CHK_ALBUM);
    ASSERT_TRUE(ClickButton(tick));
    // ClickButton returns before the release is handled, so the tick is waited for. Without this
    // the OK could be pressed too early to count it.
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageW(tick, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    EXPECT_FALSE(::IsWindowEnabled(Item(dialog, CFileProperties::IDC_GENRE))) << "a playlist file has no genre";
    Save(dialog.GetSafeHwnd(), "properties-playlist.png");
    ASSERT_TRUE(ClickButton(Item(dialog, IDOK)));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }));
    // The ticks are left in the dialog's members while the text goes into the record. The artist
    // was not ticked and stays 0.
    EXPECT_EQ(dialog.m_bAlbum, 1);
    EXPECT_EQ(dialog.m_bArtist, 0);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetAlbum())), L"Sammlung");
    dialog.DestroyWindow();
  }

  // "Allgemein" of one file, in a frame as the information dialog holds it.
  {
    const std::string folder = sonvera::testing::TestRoot() + "/x11-filedata";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/lied.mp3";
    // 3690496 / 1048576 is 3.5195, shown as "3,52 MB" below. The unnamed stream closes at the end
    // of this statement, so the file is complete before it is read.
    std::ofstream(file, std::ios::binary) << std::string(3690496, 'x');
    CFileInfo* record = new CFileInfo;
    // This reference is given back by the Release at the end of the block, after the page and
    // frame windows are gone.
    record->AddRef();
    // The record takes a Windows path, so the host's path is translated first.
    const std::wstring mapped = sonvera::win32::HostToMappedPath(file);
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(mapped.c_str()), *record, 0, 0));
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Eigenschaften von ...", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                               100, 100, 420, 440, owner.GetSafeHwnd(), nullptr));
    CCommonFileInfoPage page(&frame);
    ASSERT_TRUE(page.Create(CCommonFileInfoPage::IDD, &frame));
    page.SetWindowPos(nullptr, 0, 0, 400, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
    // Set once the controls exist. The texts can be read right after this call, without pumping.
    page.SetSelection(record, nullptr);
    EXPECT_EQ(TextOf(Item(page, CCommonFileInfoPage::IDC_FILE_SIZE)), L"3,52 MB (3690496 Bytes)");
    // The time differs from run to run, so only its presence is checked.
    EXPECT_FALSE(TextOf(Item(page, CCommonFileInfoPage::IDC_WRITE_TIME)).empty());
    Pump(300);
    Save(frame.GetSafeHwnd(), "file-data-page.png");
    page.DestroyWindow();
    frame.DestroyWindow();
    record->Release();
  }
  // "Inhalte" of a picture: the title typed, four stars clicked.
  {
    CFileInfo record;
    record.SetPathText(L"C:\\Bilder\\urlaub.jpg");
    record.SetFileType(CFileInfo::eTypePicture);
    record.SetTitle(L"Strand");
    record.SetArtist(L"Anna");
    SYSTEMTIME taken{};
    taken.wYear = 2024;
    taken.wMonth = 7;
    taken.wDay = 14;
    taken.wHour = 18;
    taken.wMinute = 30;
    record.SetDate(taken);
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Eigenschaften von ...", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                               100, 100, 440, 380, owner.GetSafeHwnd(), nullptr));
    CImageInfoPage page(&frame);
    ASSERT_TRUE(page.Create(CImageInfoPage::IDD, &frame));
    page.SetWindowPos(nullptr, 0, 0, 420, 340, SWP_NOZORDER | SWP_SHOWWINDOW);
    page.SetFileInfo(&record);
    ASSERT_TRUE(TypeInto(Item(page, CImageInfoPage::IDC_SONGTITLE), "Meer"));
    // The first star counts as one, so an offset of 3 is the fourth star and stands for a rating
    // of four.
    ASSERT_TRUE(ClickButton(Item(page, CImageInfoPage::IDC_STAR_FIRST + 3)));
    ASSERT_TRUE(PumpUntil([&] { return page.GetRating().GetStars() == 4; }));
    // A rating fills all stars up to the clicked one: the first four must read 1 and those after
    // them 0.
    for (UINT id = CImageInfoPage::IDC_STAR_FIRST; id <= CImageInfoPage::IDC_STAR_LAST; ++id)
      EXPECT_EQ(page.GetUniButtonCheck(id), id <= CImageInfoPage::IDC_STAR_FIRST + 3 ? 1 : 0) << id;
    Save(frame.GetSafeHwnd(), "image-page.png");
    // The stars as drawn: a checked star differs from an unchecked one,
    // two checked ones (away from the pointer) are alike.
    if (sonvera::testing::RunTool({"sh", "-c", "command -v convert && command -v compare"}).exitCode == 0) {
      const std::string shot = sonvera::testing::ScreenshotPath("image-page.png");
      // The pointer still rests on the fourth star after the click, which may draw it differently,
      // so it is none of these three.
      const HWND first = Item(page, CImageInfoPage::IDC_STAR_FIRST), second = Item(page, CImageInfoPage::IDC_STAR_FIRST + 1),
                 last = Item(page, CImageInfoPage::IDC_STAR_LAST);
      // Of the 168 pixels in a box more than 8 must differ. The -1 of a failed tool is below that
      // and fails too, as it does in the check for 0.
      EXPECT_GT(DifferingCheckPixels(shot, first, last, "star-checked-unchecked"), 8)
          << "a checked star is drawn as an unchecked one";
      EXPECT_EQ(DifferingCheckPixels(shot, first, second, "star-checked-checked"), 0);
    } else {
      // Missing tools count as a failure, so the drawing is not left unchecked unnoticed.
      ADD_FAILURE() << "ImageMagick's convert and compare are needed";
    }
    // First the controls are read into the page's members, then ApplyToFileInfo carries those to
    // the record. Without the first step the typed title would not arrive.
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.ApplyToFileInfo(&record, IDOK), 1);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetTitle())), L"Meer");
    EXPECT_EQ(record.GetRating().GetStars(), 4);
    EXPECT_EQ(record.GetDate().wDay, 14) << "the untouched date stays";
    page.DestroyWindow();
    frame.DestroyWindow();
  }

  // "Inhalte" of one MP3: the title and the track typed.
  {
    auto* record = new CFileInfoEx;
    record->AddRef();
    record->SetPathText(L"C:\\Musik\\lied.mp3");
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetTitle(L"Lied");
    record->SetArtist(L"Anna");
    record->SetAlbum(L"Erstes");
    record->SetGenre(L"Rock");
    record->SetYear(1999);
    record->SetBitrate(192000.0f);
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Eigenschaften von lied.mp3",
                               WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 470, 420, owner.GetSafeHwnd(), nullptr));
    CID3InfoPage page(&frame);
    ASSERT_TRUE(page.Create(CID3InfoPage::IDD, &frame));
    page.SetWindowPos(nullptr, 0, 0, 450, 390, SWP_NOZORDER | SWP_SHOWWINDOW);
    page.SetFileInfo(record);
    ASSERT_TRUE(TypeInto(Item(page, CMultiInfoPage::IDC_SONGTITLE), "Anderes Lied"));
    // The record has no track set before, so the 3 can come only from the typing.
    ASSERT_TRUE(TypeInto(Item(page, CMultiInfoPage::IDC_TRACK), "3"));
    Save(frame.GetSafeHwnd(), "tag-page.png");
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.ApplyToFileInfo(record, IDOK), 1);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetTitle())), L"Anderes Lied");
    EXPECT_EQ(record->GetTrackNumber(), 3);
    // The genre was shown but not touched, and applying the page must not lose it.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetGenre())), L"Rock");
    page.DestroyWindow();
    frame.DestroyWindow();
    record->Release();
  }

  // "Eigenschaften von ...": the title typed on "Inhalte", the tabs clicked
  // through, each saved, then OK.
  {
    auto* record = new CFileInfoEx;
    record->AddRef();
    record->SetPathText(L"C:\\Musik\\lied.mp3");
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetTitle(L"Lied");
    record->SetArtist(L"Anna");
    // The size is set by hand, and the general page is expected to show it later without a file of
    // that length.
    record->SetFileSize(3690496);
    CFileInfoDlgEx dialog(record, CFileInfoDlgEx::IDD, &owner);
    ASSERT_TRUE(dialog.Create(CFileInfoDlgEx::IDD, &owner));
    dialog.LoadFileInfo(record, nullptr);
    dialog.ShowWindow(SW_SHOW);
    // These are the dialog's own numbers for its tabs, not positions: the tab at position 2 is
    // number 6.
    ASSERT_EQ(dialog.GetTabs(), (std::vector<int>{1, 3, 6, 7}));
    // The title field is a child of the page, not of the dialog, so it has to be looked up there.
    HWND page = dialog.GetID3Page().GetSafeHwnd();
    ASSERT_TRUE(TypeInto(::GetDlgItem(page, CMultiInfoPage::IDC_SONGTITLE), "Neu"));
    Save(dialog.GetSafeHwnd(), "file-info-contents.png");
    // Comparing with an empty list makes a failure print the labels that are cut, with their
    // sizes.
    EXPECT_EQ(LabelsCutAtTheirEdge(dialog.GetSafeHwnd()), std::vector<std::wstring>{}) << "file-info-contents.png";
    HWND tabs = ::GetDlgItem(dialog.GetSafeHwnd(), CFileInfoDlgEx::IDC_TAB);
    const char* names[] = {"file-info-contents.png", "file-info-general.png", "file-info-id3-1.png",
                           "file-info-id3-2.png"};
    const int params[] = {1, 3, 6, 7};
    // Starts at 1 because the first tab is open from the beginning and was saved above. Here i is
    // the position in the tab control and params[i] the number the dialog reports.
    for (int i = 1; i < 4; ++i) {
      RECT item{};
      ::SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      ::MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&item), 2);
      // The item's rectangle was given in the tab control's coordinates and turned into screen
      // coordinates as two points, so its middle can be clicked.
      ASSERT_TRUE(XClickAt((item.left + item.right) / 2, (item.top + item.bottom) / 2));
      ASSERT_TRUE(PumpUntil([&] { return dialog.GetSelectedTab() == params[i]; })) << names[i];
      Save(dialog.GetSafeHwnd(), names[i]);
      EXPECT_EQ(LabelsCutAtTheirEdge(dialog.GetSafeHwnd()), std::vector<std::wstring>{}) << names[i];
    }
    EXPECT_EQ(TextOf(::GetDlgItem(dialog.GetCommonPage().GetSafeHwnd(), CCommonFileInfoPage::IDC_FILE_SIZE)),
              L"3,52 MB (3690496 Bytes)");
    ASSERT_TRUE(ClickButton(Item(dialog, IDOK)));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsWindowVisible(); }));
    // The title was typed on the first tab and had to outlast three changes of tab before OK
    // stored it.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetTitle())), L"Neu");
    EXPECT_TRUE(dialog.IsChanged());
    dialog.DestroyWindow();
    record->Release();
  }

  // The picture view with a picture ffmpeg drew, then empty with its hint.
  {
    const std::string folder = sonvera::testing::TestRoot() + "/x11-picture";
    std::filesystem::create_directories(folder);
    const std::string png = folder + "/testbild.png";
    // Draws one frame of 240 x 180 pixels; -y overwrites a picture left by an earlier run without
    // asking.
    const auto made = sonvera::testing::RunTool(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=240x180", "-frames:v", "1", png});
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Bild", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 120, 320,
                               260, owner.GetSafeHwnd(), nullptr));
    HWND child = ::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 290, 210,
                                   frame.GetSafeHwnd(), reinterpret_cast<HMENU>(CEasyViewStatic::IDC_PICTURE), nullptr,
                                   nullptr);
    // There is no page to tell about a chosen picture here.
    CEasyViewStatic view(nullptr);
    // The view takes over the messages of the plain static control, so it paints in that control's
    // window.
    ASSERT_TRUE(view.SubclassWindow(child));
    // Without ffmpeg the loading is left out, and the empty view with its hint is still checked.
    if (made.exitCode == 0) {
      ASSERT_TRUE(view.LoadFromFile(sonvera::win32::HostToMappedPath(png).c_str()));
      Pump(200);
      Save(frame.GetSafeHwnd(), "picture-view.png");
      // The picture reached the screen: more than the background's colour.
      RECT client{};
      ::GetClientRect(view.GetSafeHwnd(), &client);
      int differing = 0;
      const COLORREF background = sonvera::gdi::testing::ClientPixel(view.GetSafeHwnd(), 1, 1);
      // Takes a pixel every 10 across the middle row. In the 290 pixels of the control that is x =
      // 30 to 250, or 23 samples, of which more than 5 must differ from the corner's colour.
      for (int x = client.left + 30; x < client.right - 30; x += 10)
        if (sonvera::gdi::testing::ClientPixel(view.GetSafeHwnd(), x, client.bottom / 2) != background) ++differing;
      EXPECT_GT(differing, 5);
    }
    view.ResetPicture();
    Pump(200);
    Save(frame.GetSafeHwnd(), "picture-view-hint.png");
    view.DestroyWindow();
    frame.DestroyWindow();
  }

  // Every template these dialogs registered, laid out by the dialog manager
  // in its own font on the X server: no label is cut at its control's edge.
  {
    std::vector<std::wstring> cut;
    const size_t templates = sonvera::testing::CutLabelsOfRegisteredDialogs(owner.GetSafeHwnd(), cut);
    // With no templates found the list of cut labels would be empty as well, so a minimum count
    // keeps the check from passing on nothing.
    EXPECT_GE(templates, 3u);
    std::wstring all;
    // One label per line, so a failure shows them all together.
    for (const std::wstring& line : cut) all += line + L"\n";
    EXPECT_TRUE(cut.empty()) << templates << " templates\n" << sonvera::win32::WideToUtf8(all);
  }
  owner.DestroyWindow();
}

}  // namespace
