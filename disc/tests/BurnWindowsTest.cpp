// The windows and messages of an audio-CD write: the message bars (range,
// position, cancel), the texts of the disc information dialog CCdInfo, the
// recorder choice CSelDrv, the kit's messages in boxes through the result
// window's call-back, the results log in the result window, and the
// sequence of messages a write through the image recorder shows.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/AudioCdToc.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnDiscInfoDlg.h"
#include "disc/BurnMessages.h"
#include "disc/CdRecorderDlgs.h"
#include "disc/KitMessages.h"
#include "disc/MsgBar.h"
#include "disc/ResultWnd.h"
#include "platform/testing/Tool.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/system/Dbt.h"
#include "skin/controls/SkinnedControls.h"

using namespace infodlg_test;
using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

// Runs during static initialisation, before gtest starts a test, so code that reads the variable
// later finds it set. The last argument 0 keeps a value the caller has already exported. The comma
// expression throws away setenv's result and gives the constant 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Gives each test a live main window, registered as the application's, and an empty folder of its
// own. The window also plays the user: functions handed to Script get the handle of a box while
// DoModal blocks the test, and click its buttons.
class BurnWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, because the configuration manager is handed its address and SetUp returns long
    // before the test body runs.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    // The running test's name makes the folder its own. It is emptied here and not in TearDown, so
    // a run starts clean and its files remain on disk afterwards.
    dir = HostPath(std::string("burnwin-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The application's pointer is cleared before the window goes, so that nothing reaches a
  // destroyed main window through it. The test may have destroyed the window already, hence the
  // check of the handle.
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  MainWindow main;
  std::string dir;
};

// Walks one bar through its life: created over an owner, filled, given a new range, cancelled,
// re-armed and destroyed. The steps build on each other, as each check starts from the position or
// range the one before left.
TEST_F(BurnWindowsTest, AProgressBarCountsWithinItsRangeAndDisablesItsOwner) {
  MsgBarRecord* bar = MsgBarCreate(main.GetSafeHwnd(), true);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(::IsWindowEnabled(main.GetSafeHwnd())) << "the owner is disabled while the bar exists";
  HWND window = MsgBarGetWindow(bar);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(::IsWindowVisible(window));
  MsgBarSetRange(bar, 200);
  MsgBarSetPos(bar, 50);
  EXPECT_EQ(MsgBarGetPos(bar), 50u);
  RECT client{};
  ::GetClientRect(::GetDlgItem(window, kMsgBarBar), &client);
  // The painted width is the position's share of the client width: 50 of 200 is a quarter.
  EXPECT_EQ(MsgBarGetPaintedWidth(bar), client.right / 4);
  // A step adds to the position: 50 + 500 would be 550, but the bar stops at its range of 200 and
  // is painted over its full width.
  MsgBarStep(bar, 500);
  EXPECT_EQ(MsgBarGetPos(bar), 200u) << "at most the range";
  EXPECT_EQ(MsgBarGetPaintedWidth(bar), client.right);
  MsgBarSetRange(bar, 0);
  EXPECT_EQ(MsgBarGetRange(bar), 200u) << "a range of 0 is refused";
  // The position was 200 and would lie outside a range of 10. It goes back to 0 and is not cut to
  // 10.
  MsgBarSetRange(bar, 10);
  EXPECT_EQ(MsgBarGetPos(bar), 0u) << "a new range empties the bar";
  EXPECT_EQ(MsgBarGetPaintedWidth(bar), 0);

  MsgBarSetTitle(bar, L"Writing CD");
  MsgBarSetText(bar, L"Writing track 2");
  wchar_t text[64] = {};
  ::GetDlgItemTextW(window, kMsgBarTitle, text, 64);
  EXPECT_STREQ(text, L"Writing CD");
  ::GetDlgItemTextW(window, kMsgBarText, text, 64);
  EXPECT_STREQ(text, L"Writing track 2");

  EXPECT_FALSE(MsgBarIsCancelled(bar));
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(MsgBarIsCancelled(bar));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDCANCEL))) << "Cancel is pressed once";
  // Enabling Cancel does two things: it forgets the earlier press and makes the button usable
  // again, so one bar can serve a further step that may be cancelled.
  MsgBarEnableCancel(bar, true);
  EXPECT_FALSE(MsgBarIsCancelled(bar));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDCANCEL)));

  MsgBarDestroy(bar);
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
  EXPECT_FALSE(::IsWindow(window));
  // A record that is no live bar does nothing.
  EXPECT_EQ(MsgBarGetWindow(bar), nullptr);
  EXPECT_FALSE(MsgBarIsCancelled(bar));
  MsgBarSetPos(bar, 3);
  MsgBarDestroy(bar);
}

// The second argument of MsgBarCreate decides whether there is a progress control. Without one,
// range and position calls are accepted and have no effect, so callers need not know which kind of
// bar they hold.
TEST_F(BurnWindowsTest, AMessageBarHasNoProgressAndAProgressBarNeedsAWindow) {
  MsgBarRecord* bar = MsgBarCreate(main.GetSafeHwnd(), false);
  ASSERT_NE(bar, nullptr);
  MsgBarSetRange(bar, 10);
  MsgBarSetPos(bar, 5);
  EXPECT_EQ(MsgBarGetPos(bar), 0u);
  EXPECT_EQ(::GetDlgItem(MsgBarGetWindow(bar), kMsgBarBar), nullptr);
  MsgBarDestroy(bar);
  // Without an owner ProgressBar creates no window. Its calls must still be harmless, so that a
  // write with no window can use the same code: SetText does nothing and IsCancelled says no.
  ProgressBar none(nullptr);
  EXPECT_EQ(none.GetSafeHwnd(), nullptr);
  none.SetText(kMsgWritingTrack, {1});
  EXPECT_FALSE(none.IsCancelled());
  {
    // The inner block ends the bar's life. Its destructor has to enable the owner again, which is
    // checked right after the block.
    ProgressBar progress(&main);
    ASSERT_NE(progress.GetSafeHwnd(), nullptr);
    // The three numbers are the copy, the number of copies and the errors so far: copy 1 of 2, no
    // errors.
    progress.SetTitle(kMsgWritingCd, {1, 2, 0});
    progress.SetText(kMsgWritingTrack, {7});
    wchar_t text[64] = {};
    ::GetDlgItemTextW(progress.GetSafeHwnd(), kMsgBarText, text, 64);
    EXPECT_STREQ(text, L"Writing track 7");
  }
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
}

// Builds a record with only a letter and a disc; other fields keep their defaults. The default
// letter is the one the image recorder has.
CdRecorderRecord Recorder(CdRecorderConfig config, char letter = 'I') {
  CdRecorderRecord r;
  r.driveLetter = letter;
  r.config = config;
  return r;
}

// The second argument of MakeCdInfoTexts is the room the planned disc needs, in frames of 1/75
// second. 360000 frames are 4800 seconds, so 80:00:00. 22500 frames are 5 minutes, which leaves
// 337500 frames or 75:00:00.
TEST(CdInfoTexts, TheDiscsStateAndRoomAsTheDialogShowsThem) {
  CdRecorderConfig empty = ImageRecorderConfig();
  CdInfoTexts t = MakeCdInfoTexts(Recorder(empty), 22500);
  EXPECT_EQ(t.heading, L"Information about compact disc in drive 'I:'");
  EXPECT_EQ(t.type, L"leere (neue) CD");
  EXPECT_EQ(t.tracks, L"0");
  EXPECT_EQ(t.sessions, L"0");
  EXPECT_EQ(t.status, L"disc is writable,\nsession 1 open and empty");
  EXPECT_EQ(t.total, L"360000 audio frames\n80:00:00 MSF");
  EXPECT_EQ(t.free, L"337500 audio frames\n75:00:00 MSF");
  // More than the disc holds.
  t = MakeCdInfoTexts(Recorder(empty), 360000 + 4520);
  // The shortfall is shown as a negative number, in both lines: 4520 frames are 60 seconds of 75
  // frames and 20 more, so 01:00:20. This form has a blank before the line break, which the
  // positive one lacks.
  EXPECT_EQ(t.free, L"-4520 audio frames \n-01:00:20 MSF");
  // With nothing planned there is nothing to subtract, and the free text stays empty instead of
  // repeating the total.
  t = MakeCdInfoTexts(Recorder(empty), 0);
  EXPECT_EQ(t.free, L"");

  CdRecorderConfig audio = empty;
  audio.discType = 1;
  audio.firstTrack = 1;
  audio.lastTrack = 12;
  audio.lastSession = 1;
  audio.closed = true;
  CdRecorderRecord r = Recorder(audio, 'E');
  r.hasTrackList = true;
  // The low four bits of this byte are the track's control field, where the bit of value 4 marks
  // data. 0x10 has it clear and reads as audio; 0x14 below has it set and reads as a data disc,
  // though discType is 1 in both.
  r.firstTrackControl = 0x10;
  t = MakeCdInfoTexts(r, 100);
  EXPECT_EQ(t.type, L"Digitale Audio-CD");
  EXPECT_EQ(t.tracks, L"12");
  EXPECT_EQ(t.status, L"disc is not writable,\neither write protected or closed");
  EXPECT_EQ(t.total, L"") << "a closed disc has no room";
  r.firstTrackControl = 0x14;
  EXPECT_EQ(MakeCdInfoTexts(r, 100).type, L"Daten-CD, unbekanntes Format");
  // Without a track list the control byte counts for nothing: a disc of type 1 is then called
  // empty, although its configuration still names twelve tracks.
  r.hasTrackList = false;
  EXPECT_EQ(MakeCdInfoTexts(r, 100).type, L"leere (neue) CD");

  CdRecorderConfig multi = empty;
  multi.discType = 2;
  multi.firstTrack = 1;
  multi.lastTrack = 3;
  multi.firstSession = 1;
  multi.lastSession = 2;
  multi.lastTrackInLastSession = true;
  // The total comes from roomFrames and not from a fixed disc size: 4520 frames give 01:00:20.
  multi.roomFrames = 4520;
  t = MakeCdInfoTexts(Recorder(multi), 0);
  EXPECT_EQ(t.type, L"Multisession-CD, unbekanntes Format");
  EXPECT_EQ(t.sessions, L"2");
  EXPECT_EQ(t.status, L"disc is writable,\nsession 2 not yet finalised");
  EXPECT_EQ(t.total, L"4520 audio frames\n01:00:20 MSF");
  // The remaining disc types. A number past the known ones, here 5, gives an empty text and not a
  // wrong name.
  for (const auto& [type, text] : std::vector<std::pair<int, std::wstring>>{{3, L"CD-BRIDGE"}, {4, L"CD-I CD"}, {5, L""}}) {
    multi.discType = static_cast<std::uint8_t>(type);
    EXPECT_EQ(MakeCdInfoTexts(Recorder(multi), 0).type, text) << type;
  }
}

// DoModal returns only when the dialog closes, so the script is queued first. It reads the texts
// from inside the dialog and then closes it with OK.
TEST_F(BurnWindowsTest, TheDiscInformationDialogShowsTheRecordersDisc) {
  // A copy, not a reference into the returned list, so that the pointer passed to CCdInfo stays
  // valid while the dialog is open.
  const CdRecorderRecord image = ListCdRecorders().front();
  CCdInfo info(&image, 22500, &main);
  std::wstring heading, free;
  main.Script({[&](HWND box) {
    wchar_t text[128] = {};
    ::GetDlgItemTextW(box, CCdInfo::IDC_HEADING, text, 128);
    heading = text;
    ::GetDlgItemTextW(box, CCdInfo::IDC_FREE, text, 128);
    free = text;
    ClickItem(box, IDOK);
  }});
  EXPECT_EQ(info.DoModal(), IDOK);
  EXPECT_EQ(heading, L"Information about compact disc in drive 'I:'");
  EXPECT_EQ(free, L"337500 audio frames\n75:00:00 MSF");
  CCdInfo without(nullptr, 22500, &main);
  main.Script({[&](HWND box) {
    // Starts as "x" so that an empty heading is proof that the control was read and is empty; a
    // buffer left untouched would still say "x".
    wchar_t text[128] = L"x";
    ::GetDlgItemTextW(box, CCdInfo::IDC_HEADING, text, 128);
    heading = text;
    ClickItem(box, IDOK);
  }});
  without.DoModal();
  EXPECT_EQ(heading, L"") << "without a recorder every text stays empty";
}

// The two addresses, 0/1/0 and 1/0/2, differ in each part, so a mix-up of adapter, target and LUN
// would show in the rows.
std::vector<CdRecorderRecord> TwoRecorders() {
  CdRecorderRecord a = Recorder(ImageRecorderConfig(), 'E');
  a.hostAdapter = 0;
  a.targetId = 1;
  a.vendor = "PLEXTOR";
  a.product = "CD-R PX-W4012A";
  CdRecorderRecord b = Recorder(ImageRecorderConfig(), 'F');
  b.hostAdapter = 1;
  b.targetId = 0;
  b.lun = 2;
  b.vendor = "TEAC";
  b.product = "CD-W552E";
  return {a, b};
}

// ChooseCdRecorder returns an index into the vector it is given, or -1 for none. First come the
// calls that open no dialog, then the ways a user can leave it: OK with and without a selection,
// Cancel, and a double click.
TEST_F(BurnWindowsTest, SeveralRecordersAreChosenInTheSelectionDialog) {
  const std::vector<CdRecorderRecord> recorders = TwoRecorders();
  // Adapter, target and LUN in two digits each. The tabs part the columns of the list box.
  EXPECT_EQ(FormatRecorderEntry(recorders[1]), L"01/00/02\tF:\tTEAC CD-W552E");
  // A letter or -1 asks nobody.
  EXPECT_EQ(ChooseCdRecorder(&main, recorders, 'F'), 1);
  // A letter no recorder has gives -1; it falls back neither to the first recorder nor to the
  // dialog. The letter argument -1 on the next line means the first recorder.
  EXPECT_EQ(ChooseCdRecorder(&main, recorders, 'G'), -1);
  EXPECT_EQ(ChooseCdRecorder(&main, recorders, -1), 0);
  EXPECT_EQ(ChooseCdRecorder(&main, {recorders[1]}), 0) << "the only recorder";

  // Filled inside the dialog and compared after it has closed. The order of the rows matters as
  // much as their text, as the selected row is returned as the index.
  std::vector<std::wstring> rows;
  main.Script({[&](HWND box) {
    HWND list = ::GetDlgItem(box, CSelDrv::IDC_LIST);
    const int n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t text[128] = {};
      ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    ClickItem(box, IDOK);
  }});
  EXPECT_EQ(ChooseCdRecorder(&main, recorders), 1);
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"00/01/00\tE:\tPLEXTOR CD-R PX-W4012A", L"01/00/02\tF:\tTEAC CD-W552E"}));
  // Nothing is selected when the dialog opens, so OK alone chooses no recorder and gives the same
  // -1 as Cancel.
  main.Script({[](HWND box) { ClickItem(box, IDOK); }});
  EXPECT_EQ(ChooseCdRecorder(&main, recorders), -1) << "OK without a selection";
  main.Script({[](HWND box) { ClickItem(box, IDCANCEL); }});
  EXPECT_EQ(ChooseCdRecorder(&main, recorders), -1);
  // LB_SETCURSEL sends no notification, so the script sends LBN_DBLCLK itself, as the list box
  // would on a real double click. The dialog must end on it without OK being pressed.
  main.Script({[](HWND box) {
    HWND list = ::GetDlgItem(box, CSelDrv::IDC_LIST);
    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CSelDrv::IDC_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
  }});
  EXPECT_EQ(ChooseCdRecorder(&main, recorders), 0) << "a double click chooses";
  EXPECT_FALSE(main.Exhausted());
}

// A device list as the device layer fills it: count, then 51-byte records
// (address at 0-2, vendor at 4, product at 13, drive letter at 35).
std::vector<std::uint8_t> DeviceList(std::uint32_t count, const std::vector<std::vector<std::uint8_t>>& records) {
  // The count is stored low byte first, in four bytes. It is the caller's number and is not
  // compared with the records that follow, so a test can build a list whose count is wrong.
  std::vector<std::uint8_t> list = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                    static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
  for (const auto& r : records) list.insert(list.end(), r.begin(), r.end());
  return list;
}
// Vendor has the 9 bytes 4 to 12 and product the 17 bytes 13 to 29. A shorter text is followed by
// zeros from the initial fill; one of exactly 9 or 17 characters has no zero after it. Longer
// texts must not be passed, as they would run into the next field.
std::vector<std::uint8_t> DeviceRecord(std::uint8_t adapter, std::uint8_t id, std::uint8_t lun, const std::string& vendor,
                                       const std::string& product, char letter) {
  std::vector<std::uint8_t> r(51, 0);
  r[0] = adapter;
  r[1] = id;
  r[2] = lun;
  r[3] = 0xEE;  // bytes the list does not describe
  std::copy(vendor.begin(), vendor.end(), r.begin() + 4);
  std::copy(product.begin(), product.end(), r.begin() + 13);
  // These bytes lie directly behind the product. A reader that looks for a zero past the end of a
  // full product field would pick up the "x" and fail the comparison.
  for (int i = 30; i < 35; ++i) r[static_cast<std::size_t>(i)] = 'x';
  r[35] = static_cast<std::uint8_t>(letter);
  for (int i = 36; i < 51; ++i) r[static_cast<std::size_t>(i)] = 0xEE;
  return r;
}

// Takes one device list through each step: read into records, written back to bytes, and shown as
// rows of the dialog. The third record has both texts at full length, where reader, writer and
// rows each treat the last character differently.
TEST_F(BurnWindowsTest, TheRecordersOfTheDeviceListAreTheRowsOfTheSelectionDialog) {
  const std::vector<std::vector<std::uint8_t>> records = {
      DeviceRecord(0, 1, 0, "PLEXTOR", "CD-R PX-W4012A", 'E'), DeviceRecord(1, 0, 2, "TEAC", "CD-W552E", 'F'),
      // Both texts fill their fields without a zero.
      DeviceRecord(2, 5, 1, "ABCDEFGHI", "0123456789ABCDEFG", 'G'), DeviceRecord(3, 6, 0, "HP", "CD-Writer+", 'H')};
  const std::vector<std::uint8_t> four = DeviceList(4, records);
  // 4 bytes of count and 4 records of 51 bytes: 208 in all.
  ASSERT_EQ(four.size(), kCdRecorderListBytes);
  std::vector<CdRecorderRecord> recorders = ReadCdRecorderList(four.data(), four.size());
  ASSERT_EQ(recorders.size(), 4u);
  EXPECT_EQ(recorders[2].vendor, "ABCDEFGHI") << "a full field ends at its end";
  EXPECT_EQ(recorders[2].product, "0123456789ABCDEFG");
  EXPECT_EQ(recorders[3].driveLetter, 'H');
  // What the list holds whole, at most four, whatever its count says.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> list;
    // Passed apart from the list's own size, so that a case can announce fewer bytes than it
    // holds: in the third one 75 of 106, which is one whole record and 20 bytes of the next.
    std::size_t bytes;
    std::size_t records;
  };
  const std::vector<std::uint8_t> five = DeviceList(5, {records[0], records[1], records[2], records[3], records[0]});
  const std::vector<std::uint8_t> big = DeviceList(0xFFFFFFFFu, records);
  // The number of records read is the least of three: the count, the four places and the whole
  // records within the given bytes. With fewer than 4 bytes even the count cannot be read, and the
  // list is empty.
  for (const Case& c : std::vector<Case>{{"a count of five", five, five.size(), 4},
                                         {"a count past any list", big, big.size(), 4},
                                         {"two announced, one and a half there", DeviceList(2, records), 4 + 51 + 20, 1},
                                         {"none", DeviceList(0, records), four.size(), 0},
                                         {"no room for the count", four, 3, 0}})
    EXPECT_EQ(ReadCdRecorderList(c.list.data(), c.bytes).size(), c.records) << c.name;
  // A null pointer gives an empty list, even when the size claims a full one.
  EXPECT_TRUE(ReadCdRecorderList(nullptr, 208).empty());

  // The device layer's own list of the same recorders is byte for byte the
  // one described, less the bytes it does not describe, and each text
  // keeps its zero inside its field.
  std::vector<std::uint8_t> expected = four;
  // Record 2 begins at 4 + 2 * 51 = 106. The writer ends each text with a zero inside its field,
  // so the ninth vendor character (byte 12) and the seventeenth product character (byte 29) give
  // way to it.
  expected[4 + 2 * 51 + 12] = 0;
  expected[4 + 2 * 51 + 29] = 0;
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t at : {std::size_t{3}, std::size_t{30}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                           std::size_t{34}})
      expected[4 + i * 51 + at] = 0;
  // Bytes 36 to 50 were filled with 0xEE by DeviceRecord. They are not kept in the records read,
  // so the written list has zeros there.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t at = 36; at < 51; ++at) expected[4 + i * 51 + at] = 0;
  EXPECT_EQ(MakeCdRecorderList(recorders), expected);
  EXPECT_EQ(MakeCdRecorderList({recorders[0], recorders[1], recorders[2], recorders[3], recorders[0]}), expected)
      << "a fifth recorder has no place";
  recorders[0].vendor = "LONGER THAN ITS FIELD";
  // The vendor field has 9 bytes, so 8 characters and the zero remain: "LONGER T". The temporary
  // list lives until the end of the whole expression, so its data pointer is valid during the
  // read.
  EXPECT_EQ(ReadCdRecorderList(MakeCdRecorderList(recorders).data(), kCdRecorderListBytes)[0].vendor, "LONGER T")
      << "cut to the field with its zero";

  // Read anew, since the first recorder's vendor was overwritten above.
  recorders = ReadCdRecorderList(four.data(), four.size());
  std::vector<std::wstring> rows;
  main.Script({[&](HWND box) {
    HWND list = ::GetDlgItem(box, CSelDrv::IDC_LIST);
    // The count is asked for on each turn. The script only reads, so it does not change in
    // between.
    for (int i = 0; i < static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); ++i) {
      wchar_t text[128] = {};
      ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    ::SendMessageW(list, LB_SETCURSEL, 2, 0);
    ClickItem(box, IDOK);
  }});
  EXPECT_EQ(ChooseCdRecorder(&main, recorders), 2);
  // The third row shows 8 and 16 characters, although recorders[2] holds 9 and 17: the rows follow
  // the cut of the written list, not the texts as read.
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"00/01/00\tE:\tPLEXTOR CD-R PX-W4012A", L"01/00/02\tF:\tTEAC CD-W552E",
                                             L"02/05/01\tG:\tABCDEFGH 0123456789ABCDEF",
                                             L"03/06/00\tH:\tHP CD-Writer+"}));
  // A row is selected before Cancel, so the -1 comes from the button and not from an empty
  // selection.
  main.Script({[](HWND box) {
    ::SendDlgItemMessageW(box, CSelDrv::IDC_LIST, LB_SETCURSEL, 3, 0);
    ClickItem(box, IDCANCEL);
  }});
  EXPECT_EQ(ChooseCdRecorder(&main, recorders), -1) << "Cancel chooses none";
  EXPECT_FALSE(main.Exhausted());

  // This machine's list: the image recorder alone.
  const std::vector<CdRecorderRecord> machine = ListCdRecorders();
  ASSERT_EQ(machine.size(), 1u);
  EXPECT_EQ(FormatRecorderEntry(machine[0]), L"00/00/00\tI:\tSonvera CD-Abbild");
}

// Follows a message from the kit to the screen: KitReportMessage calls the registered
// CResult::MsgCBFunc, which picks the caption by kind and passes caption and text to the handler.
// The handler set here collects them in place of opening boxes.
TEST_F(BurnWindowsTest, KitMessagesAreShownInBoxesOfTheirKind) {
  std::vector<std::pair<std::wstring, std::wstring>> shown;
  // The former handler is kept and put back at the end, because this one refers to a local vector.
  const KitMessageHandler previous = SetKitMessageHandler(
      [&](int, const std::wstring& caption, const std::wstring& text) { shown.emplace_back(caption, text); });
  const struct {
    int kind;
    const char* caption;
  } kinds[] = {{0, "Hinweis"}, {1, "Warnung"}, {2, "Fehler"}, {3, "SCHWERER AUSNAHMEFEHLER"}, {4, nullptr}, {-1, nullptr}};
  ASSERT_TRUE(RegisterKitMessageCallback(&CResult::MsgCBFunc, "Sonvera"));
  for (const auto& k : kinds) {
    shown.clear();
    // The kit's text is in single bytes: 0xE4 must arrive as U+00E4, and the line break must stay.
    // Kinds without a caption, 4 and -1, are still reported as delivered, but show nothing.
    ASSERT_TRUE(KitReportMessage(k.kind, {"Zeile 1\r\nZeile \xE4"}));
    if (k.caption == nullptr) {
      EXPECT_TRUE(shown.empty()) << k.kind;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << k.kind;
    // The captions are plain ASCII, so widening them character by character is enough.
    EXPECT_EQ(shown[0].first, std::wstring(k.caption, k.caption + std::strlen(k.caption)));
    EXPECT_EQ(shown[0].second, L"Zeile 1\r\nZeile \u00e4");
  }
  shown.clear();
  // Calls the call-back directly with a kind that has a caption, so the missing texts alone are
  // the reason that nothing is shown.
  MsgStruct empty;
  empty.kind = 2;
  EXPECT_EQ(CResult::MsgCBFunc(&empty), 0);
  EXPECT_TRUE(shown.empty()) << "a record without texts shows nothing";
  // A null function is accepted too, which leaves the kit without this call-back for the tests
  // that follow.
  EXPECT_TRUE(RegisterKitMessageCallback(nullptr, nullptr));
  SetKitMessageHandler(previous);
}

// The window is created hidden and shows itself at the first line of severity 2. Closing it must
// not destroy it, since the log goes on taking lines and may have to appear again.
TEST_F(BurnWindowsTest, TheResultWindowShowsTheLogAndOnlyHidesWhenClosed) {
  CResult result(&main);
  HWND window = result.GetSafeHwnd();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(::IsWindowVisible(window));
  wchar_t title[64] = {};
  ::GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Resultat Fenster");
  result.AddLine(0, L"Loading disc 0");
  EXPECT_FALSE(::IsWindowVisible(window)) << "a log without errors stays hidden";
  result.AddLine(2, L"the image folder names no drive");
  EXPECT_TRUE(::IsWindowVisible(window)) << "the first error shows the log";
  // Enough lines to overflow the window; otherwise the scroll position would stay 0 whether or not
  // the view follows the newest line.
  for (int i = 0; i < 40; ++i) result.AddLine(2, L"Zeile " + std::to_wstring(i));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS | SIF_RANGE;
  ::GetScrollInfo(window, SB_VERT, &info);
  EXPECT_GT(info.nPos, 0) << "the newest line is in view";
  ::SendMessageW(window, WM_VSCROLL, SB_TOP, 0);
  ::GetScrollInfo(window, SB_VERT, &info);
  EXPECT_EQ(info.nPos, 0);
  ::SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(::IsWindow(window)) << "closing only hides it";
  EXPECT_FALSE(::IsWindowVisible(window));
  ::SendMessageW(window, WM_COMMAND, CResult::ID_CLEAR, 0);
  // The clear command works on the hidden window as well.
  EXPECT_TRUE(result.Lines().empty());
}

// The window's menu: "Inhalt löschen" (5005) grayed while the log is empty,
// "Schließen" (5008) hides the window and gives the focus to the owner.
TEST_F(BurnWindowsTest, TheResultWindowsMenuClearsTheLogAndClosesTheWindow) {
  CResult result(&main);
  HWND window = result.GetSafeHwnd();
  ASSERT_NE(window, nullptr);
  HMENU bar = ::GetMenu(window);
  ASSERT_NE(bar, nullptr) << "no menu bar";
  ASSERT_EQ(::GetMenuItemCount(bar), 1);
  HMENU file = ::GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  wchar_t text[64] = {};
  ::GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"&Datei");
  ::GetMenuStringW(file, CResult::ID_CLEAR, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"Inhalt &l\u00f6schen");
  ::GetMenuStringW(file, CResult::ID_CLOSE, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"&Schlie\u00dfen");
  // Asks the menu afresh at each call. GetMenuState returns -1 for an item that does not exist,
  // which has the MF_GRAYED bit set as well; the expectation of "not grayed" after the first line
  // therefore also proves that the item is there.
  const auto grayed = [&] { return (::GetMenuState(file, CResult::ID_CLEAR, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  EXPECT_TRUE(grayed()) << "an empty log has nothing to clear";
  result.AddLine(0, L"Loading disc 0");
  EXPECT_FALSE(grayed()) << "a log with a line can be cleared";
  // Many lines and long ones, so that the log is larger than the window in both directions before
  // it is cleared.
  for (int i = 0; i < 40; ++i) result.AddLine(2, L"Zeile " + std::to_wstring(i) + std::wstring(80, L'x'));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  ::GetScrollInfo(window, SB_VERT, &info);
  ASSERT_GT(info.nPos, 0);
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(CResult::ID_CLEAR, 0), 0);
  // Clearing must also take the scroll positions back to 0, or the first new line would lie
  // outside the view.
  EXPECT_TRUE(result.Lines().empty());
  EXPECT_TRUE(grayed()) << "a cleared log grays its item again";
  ::GetScrollInfo(window, SB_VERT, &info);
  EXPECT_EQ(info.nPos, 0);
  ::GetScrollInfo(window, SB_HORZ, &info);
  EXPECT_EQ(info.nPos, 0);
  EXPECT_TRUE(::IsWindowVisible(window)) << "clearing leaves the window open";
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(CResult::ID_CLOSE, 0), 0);
  EXPECT_TRUE(::IsWindow(window));
  EXPECT_FALSE(::IsWindowVisible(window)) << "5008 hides the window";
  // Without handing the focus back, hiding the window would leave the keyboard with a window no
  // one can see.
  EXPECT_EQ(::GetFocus(), main.GetSafeHwnd()) << "the owner has the focus again";
}

// The texts of the disc information for a table of discs.
TEST(BurnDiscInfoTexts, EachDiscIsShownInItsWords) {
  const struct {
    // The order of the numbers: medium, disc type, finalisation, capacity in bytes and sectors,
    // free bytes and sectors, first track, last track, sessions.
    BurnDiscInfo info;
    const wchar_t *medium, *discType, *finalisation, *capacity, *free;
  } cases[] = {
      {{2, 1, 0, 359849ull * 2048, 359849, 359849ull * 2048, 359849, 0, 0, 0}, L"CD-R", L"Unbeschriebene Disc",
       L"Nicht finalisiert", L"702.8 MB (entspricht 79:57:74 min Audio)", L"702.8 MB (entspricht 79:57:74 min Audio)"},
      {{1, 7, 1, 300000ull * 2048, 300000, 0, 0, 1, 12, 1}, L"CD-ROM", L"Audio-CD", L"Finalisiert",
       L"585.9 MB (entspricht 66:40:00 min Audio)", L"0.0 MB"},
      {{7, 2, 2, 2295104ull * 2048, 2295104, 0, 0, 1, 1, 1}, L"DVD-RW", L"Single Session", L"Abgeschlossen",
       L"4482.6 MB", L"0.0 MB"},
      {{6, 4, 0, 0, 0, 0, 0, 1, 3, 2}, L"DVD-RW", L"Multi Session", L"Nicht finalisiert", L"0.0 MB", L"0.0 MB"},
      {{9, 9, 3, 0, 0, 0, 0, 0, 0, 0}, L"DVD+RW", L"XA", L"", L"0.0 MB", L"0.0 MB"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, L"Kein Rohling", L"", L"Nicht finalisiert", L"0.0 MB", L"0.0 MB"},
      {{10, 10, 0, 0, 0, 0, 0, 0, 0, 0}, L"Kein Rohling", L"", L"Nicht finalisiert", L"0.0 MB", L"0.0 MB"},
  };
  // Sizes are in MB of 1048576 bytes: 359849 sectors of 2048 give 702.8. The CD rows add the
  // playing time at 75 sectors a second: 359849 is 4797 seconds and 74 frames, so 79:57:74. DVDs
  // and sizes of 0 get no time. Numbers out of range, such as medium 10 or finalisation 3, fall
  // back to "Kein Rohling" or an empty text.
  for (const auto& c : cases) {
    const BurnDiscInfoTexts t = MakeBurnDiscInfoTexts(c.info);
    // Names the row by its medium and disc type when a check fails, as the rows have no names.
    SCOPED_TRACE(::testing::PrintToString(c.info.mediumType) + "/" + ::testing::PrintToString(c.info.discType));
    EXPECT_EQ(t.medium, c.medium);
    EXPECT_EQ(t.discType, c.discType);
    EXPECT_EQ(t.finalisation, c.finalisation);
    EXPECT_EQ(t.capacity, c.capacity);
    EXPECT_EQ(t.free, c.free);
    EXPECT_EQ(t.lastTrack, std::to_wstring(c.info.lastTrack));
    EXPECT_EQ(t.sessions, std::to_wstring(c.info.sessions));
  }
}

// In a BurnDiscInfo 0 stands for "not known". The merge goes field by field, from the second
// record into the first.
TEST(BurnDiscInfoTexts, AMergeFillsOnlyTheEmptyFields) {
  BurnDiscInfo record{2, 0, 0, 0, 1000, 5, 0, 0, 0, 1};
  const BurnDiscInfo other{3, 7, 1, 4096, 2000, 6, 3, 1, 9, 2};
  EXPECT_FALSE(MergeDiscInfo(nullptr, &other));
  EXPECT_FALSE(MergeDiscInfo(&record, nullptr));
  ASSERT_TRUE(MergeDiscInfo(&record, &other));
  EXPECT_EQ(record.mediumType, 2u) << "a known value stays";
  EXPECT_EQ(record.discType, 7u);
  EXPECT_EQ(record.finalisation, 1u);
  EXPECT_EQ(record.capacityBytes, 4096u);
  EXPECT_EQ(record.capacitySectors, 1000u);
  EXPECT_EQ(record.freeBytes, 5u) << "a 64-bit count with either half set stays";
  // The free sectors come from the other record while the free bytes stay at 5. Each field is
  // judged alone, so bytes and sectors of a merged record need not describe the same amount.
  EXPECT_EQ(record.freeSectors, 3u);
  EXPECT_EQ(record.firstTrack, 1);
  EXPECT_EQ(record.lastTrack, 9);
  EXPECT_EQ(record.sessions, 1);
}

// The dialog over the image recorder: its row in the list, its disc (an
// empty CD-R of 80 minutes); "Neu laden" and a disc arriving in the
// recorder's drive read it again, one in another drive does not; AutoPlay
// is refused while it is open. Without a recorder it says so and ends.
TEST_F(BurnWindowsTest, TheDiscInformationDialogShowsTheImageRecordersDisc) {
  std::vector<std::wstring> texts;
  // The dialog's count of reads at three moments: on opening, after the two events that must read
  // the disc again, and after the two that must not.
  int refreshesBefore = 0, refreshesAfter = 0, refreshesOther = 0;
  LRESULT autoPlay = 0;
  CBurnDiscInfoDlg dialog(&main);
  const auto text = [](HWND box, UINT id) {
    wchar_t out[160] = {};
    ::GetDlgItemTextW(box, static_cast<int>(id), out, 160);
    return std::wstring(out);
  };
  main.Script({[&](HWND box) {
    wchar_t title[64] = {};
    ::GetWindowTextW(box, title, 64);
    texts.push_back(title);
    wchar_t row[128] = {};
    ::SendDlgItemMessageW(box, CBurnDiscInfoDlg::IDC_RECORDER, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(row));
    texts.push_back(row);
    // The order of these controls is the order of the expected texts below, after the title and
    // the recorder's row.
    for (UINT id : {CBurnDiscInfoDlg::IDC_SUMMARY, CBurnDiscInfoDlg::IDC_MEDIUM, CBurnDiscInfoDlg::IDC_DISCTYPE,
                    CBurnDiscInfoDlg::IDC_FINALISATION, CBurnDiscInfoDlg::IDC_CAPACITY, CBurnDiscInfoDlg::IDC_FREE,
                    CBurnDiscInfoDlg::IDC_FIRSTTRACK, CBurnDiscInfoDlg::IDC_LASTTRACK, CBurnDiscInfoDlg::IDC_SESSIONS})
      texts.push_back(text(box, id));
    refreshesBefore = dialog.Refreshes();
    ClickItem(box, CBurnDiscInfoDlg::IDC_RELOAD);
    // The reload may finish only after further messages, so they are pumped until the count moves.
    // The limit of 50 turns makes a reload that never comes fail the check instead of hanging the
    // test.
    for (int i = 0; i < 50 && dialog.Refreshes() == refreshesBefore; ++i) Pump();
    DEV_BROADCAST_VOLUME volume{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 1u << ('I' - 'A'), DBTF_MEDIA};
    ::SendMessageW(box, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    refreshesAfter = dialog.Refreshes();
    // First the right event for the wrong drive, D. Then the recorder's own drive again, but with
    // a removal and without the media flag. Neither may raise the count.
    volume.dbcv_unitmask = 1u << ('D' - 'A');
    ::SendMessageW(box, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    volume.dbcv_unitmask = 1u << ('I' - 'A');
    volume.dbcv_flags = 0;
    ::SendMessageW(box, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume));
    refreshesOther = dialog.Refreshes();
    // Windows asks the foreground window with this registered message before it starts AutoPlay;
    // an answer other than 0 stops it.
    autoPlay = ::SendMessageW(box, ::RegisterWindowMessageW(L"QueryCancelAutoPlay"), 0, 0);
    ClickItem(box, IDOK);
  }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());
  // 80 minutes are 360000 sectors; at 2048 bytes each that is 703.125 MB, shown as 703.1.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Disc-Informationen", L"I: Sonvera - CD-Abbild", L"CD-R: 703.1 MB frei",
                                              L"CD-R", L"Unbeschriebene Disc", L"Nicht finalisiert",
                                              L"703.1 MB (entspricht 80:00:00 min Audio)",
                                              L"703.1 MB (entspricht 80:00:00 min Audio)", L"0", L"0", L"0"}));
  EXPECT_EQ(refreshesBefore, 1) << "the first recorder is read once at the start";
  EXPECT_EQ(refreshesAfter, 3) << "Neu laden and the recorder's disc read it again";
  EXPECT_EQ(refreshesOther, 3) << "another drive, or a volume without media, reads nothing";
  EXPECT_EQ(autoPlay, 1);

  std::wstring said;
  // An empty list is passed explicitly, as the default would find the image recorder.
  CBurnDiscInfoDlg none(&main, {});
  main.Script({[&](HWND box) {
    // The text sits in one of the box's child controls, so the texts of all children are joined
    // and searched, whatever the control's number.
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      wchar_t t[128] = {};
      ::GetWindowTextW(child, t, 128);
      said += t;
    }
    ClickItem(box, IDOK);
  }});
  EXPECT_EQ(none.DoModal(), IDCANCEL);
  EXPECT_NE(said.find(L"Kein Brennerlaufwerk gefunden."), std::wstring::npos) << ::testing::PrintToString(said.size());
}

// The messages of writes through the image recorder, as the progress bar,
// the results log and the boxes show them.
class BurnWriteMessages : public BurnWindowsTest {
 protected:
  // Two tracks of 2 and 3 seconds. A second is 44100 samples of 4 bytes, so they have 352800 and
  // 529200 bytes, or 150 and 225 sectors of 2352. The disc is 375 sectors long.
  std::wstring Toc() {
    AudioCdTocSource source;
    AudioCdTocEntry a, b;
    a.title = L"Eins";
    a.byteLength = 2 * 44100 * 4;
    a.lengthMs = 2000;
    b.title = L"Zwei";
    b.byteLength = 3 * 44100 * 4;
    b.lengthMs = 3000;
    source.entries = {a, b};
    const std::wstring path = sonvera::win32::HostToMappedPath(dir + "/Liste.tcx");
    // EXPECT and not ASSERT: an ASSERT can only stand in a function that returns nothing.
    EXPECT_TRUE(WriteAudioCdToc(path, source));
    return path;
  }
  // Silence for the whole disc, `limit` bytes at most.
  std::function<std::size_t(std::uint8_t*, std::size_t)> Silence(std::size_t limit = static_cast<std::size_t>(-1)) {
    // The counter belongs to the fixture and each call of Silence resets it. A source is therefore
    // good for one run, and two must not be in use at the same time.
    given = 0;
    return [this, limit](std::uint8_t* buffer, std::size_t bytes) -> std::size_t {
      // Gives what is left up to the limit, then 0, which tells the writer that the player has
      // ended. The default limit is the largest size_t and so has no effect here.
      const std::size_t n = std::min(bytes, limit - given);
      std::memset(buffer, 0, n);
      given += n;
      return n;
    };
  }
  std::size_t given = 0;
};

// Each message becomes one line: T for the bar's text, H for its title, L for the log, B for a
// box, followed by the severity unless it is 0. An expected line ending in ":*" stands for any
// reason the recorder gives.
TEST_F(BurnWriteMessages, EachWriteTellsItsStepsInOrder) {
  const std::vector<std::string> one = {
      "T:Waiting for CD-R drive...", "H:Writing CD", "T:Checking TOC",
      "L:------------------------------------------------------------\nLoading disc 0",
      "H:Total time: 01 minutes", "T:Writing track 1", "T:Writing track 2", "T:Writing lead-in and lead-out area",
      "T:Writing ended", "L:Writing of TOC has successfully been completed."};
  // The second copy does not wait for the drive again, and its log line comes before the check of
  // the table of contents, where the first copy has it after.
  std::vector<std::string> two = one;
  for (const char* line : {"H:Writing CD", "L:------------------------------------------------------------\nLoading disc 1",
                           "T:Checking TOC", "H:Total time: 01 minutes", "T:Writing track 1", "T:Writing track 2",
                           "T:Writing lead-in and lead-out area", "T:Writing ended",
                           "L:Writing of TOC has successfully been completed."})
    two.push_back(line);
  // A simulation writes no lead-in and lead-out, so that line is absent, and its closing line says
  // it was simulated.
  std::vector<std::string> simulated = {
      "T:Waiting for CD-R drive...", "H:Writing CD", "T:Checking TOC",
      "L:------------------------------------------------------------\nLoading disc 0",
      "H:Total time: 01 minutes", "T:Writing track 1", "T:Writing track 2", "T:Writing ended",
      "L:Simulated writing of TOC has successfully been completed."};
  // The case offers 300 frames, 4 seconds, and the disc needs 375, so the text asks for 00:05:00.
  // The check comes before the loading of the disc, so neither that line nor "Writing ended"
  // appears.
  const std::vector<std::string> tooSmall = {
      "T:Waiting for CD-R drive...", "H:Writing CD", "T:Checking TOC",
      "L2:Es existiert nicht gen\xC3\xBCgend freier Platz auf der eingelegten CD-R. Legen Sie bitte ein Medium mit "
      "mindestens 00:05:00 freien Frames ein und wiederholen Sie den Vorgang noch einmal."};
  // The image cannot be opened, so a box takes the place of the track lines. "Writing ended" still
  // comes, then the reason and the closing line in the log.
  const std::vector<std::string> unwritable = {
      "T:Waiting for CD-R drive...", "H:Writing CD", "T:Checking TOC",
      "L:------------------------------------------------------------\nLoading disc 0",
      "H:Total time: 01 minutes", "B2:*", "T:Writing ended", "L2:*", "L2:Writing of TOC has been completed with errors."};
  // The player gives 44100 * 4 bytes, one second of the first track's two. The second track is
  // never begun, so it is not announced.
  const std::vector<std::string> dry = {
      "T:Waiting for CD-R drive...", "H:Writing CD", "T:Checking TOC",
      "L:------------------------------------------------------------\nLoading disc 0",
      "H:Total time: 01 minutes", "T:Writing track 1", "T:Writing ended",
      "L2:the player delivered less audio than the table of contents holds",
      "L2:Writing of TOC has been completed with errors."};
  const struct {
    const char* name;
    int copies;
    bool simulate;
    int speed;
    // 0 keeps the room the recorder itself reports.
    std::uint32_t room;
    bool unwritableFolder;
    std::size_t limit;
    const std::vector<std::string>* expected;
    // Also tells whether the write counts as done: the result is true exactly in the rows with
    // images. The simulation has none and returns false, although it ends without errors.
    std::size_t images;
  } cases[] = {
      {"one copy", 1, false, 1, 0, false, static_cast<std::size_t>(-1), &one, 1},
      {"two copies", 2, false, 1, 0, false, static_cast<std::size_t>(-1), &two, 2},
      {"simulation at 16x", 1, true, 16, 0, false, static_cast<std::size_t>(-1), &simulated, 0},
      {"a disc too small", 1, false, 1, 300, false, static_cast<std::size_t>(-1), &tooSmall, 0},
      {"an image that cannot be made", 1, false, 1, 0, true, static_cast<std::size_t>(-1), &unwritable, 0},
      {"a player that runs dry", 1, false, 1, 0, false, 44100 * 4, &dry, 0},
  };
  const std::wstring toc = Toc();
  std::vector<std::wstring> notices;
  const AudioBurnNotice previous = SetAudioBurnNotice([&](const std::wstring& text) { notices.push_back(text); });
  for (const auto& c : cases) {
    // Images of the case before would otherwise still be there.
    fs::remove_all(dir + "/images");
    // A plain file stands where a folder would be needed, so "blocked/images" cannot be created,
    // whatever rights the test runs with.
    std::ofstream(dir + "/blocked") << "a file";
    AudioCdImageTarget target;
    target.folder = sonvera::win32::HostToMappedPath(c.unwritableFolder ? dir + "/blocked/images" : dir + "/images");
    target.name = L"Liste";
    AudioBurnChoices choices;
    // Stands in for the options dialog: it fills in the case's choices and returns true to go on.
    choices.ask = [&c](AudioBurnOptions& options) {
      options.copies = c.copies;
      options.simulate = c.simulate;
      options.speed = c.speed;
      return true;
    };
    // Answers no to writing the disc for real after the simulation; otherwise that case would
    // leave an image.
    choices.afterSimulation = [] { return false; };
    choices.roomFrames = c.room;
    std::vector<std::string> got;
    choices.message = [&got](const AudioBurnMessage& m) {
      // Indexed by the value of `where`, so the letters must stay in the order of its enumerators.
      const char* where[] = {"T", "H", "L", "B"};
      std::string line = where[m.where];
      if (m.severity != 0) line += std::to_string(m.severity);
      std::string text;
      // Turns the text into UTF-8 for characters below 0x800, enough for the umlauts: U+00FC gives
      // 0xC0 | 3 = C3 and 0x80 | 0x3C = BC, as in the expected text. Higher characters are left
      // out.
      for (wchar_t ch : m.text) {
        if (ch < 0x80) text += static_cast<char>(ch);
        else if (ch < 0x800) { text += static_cast<char>(0xC0 | (ch >> 6)); text += static_cast<char>(0x80 | (ch & 0x3F)); }
      }
      got.push_back(line + ":" + text);
    };
    notices.clear();
    const bool written = WriteAudioCdFromToc(toc, Silence(c.limit), nullptr, "Liste", "", {}, target, nullptr, nullptr, &choices);
    EXPECT_EQ(written, c.images > 0) << c.name;
    EXPECT_EQ(choices.images.size(), c.images) << c.name;
    // Must stop the test on a difference, as the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), c.expected->size()) << c.name << "\n" << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::string& want = (*c.expected)[i];
      // For "B2:*" the part up to the colon, "B2:", has to match. The line must also be longer
      // than the pattern itself, so an empty reason fails.
      if (want.size() >= 2 && want.substr(want.size() - 2) == ":*") {
        EXPECT_EQ(got[i].substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << c.name << " at " << i;
        EXPECT_GT(got[i].size(), want.size()) << c.name << ": the recorder's reason at " << i;
      } else {
        EXPECT_EQ(got[i], want) << c.name << " at " << i;
      }
    }
    // One notice for each run, however many copies it has and however it ends.
    ASSERT_EQ(notices.size(), 1u) << c.name;
  }
  // The notice refers to the local vector, so the former one goes back before the function
  // returns.
  SetAudioBurnNotice(previous);
}

// A copy that fails after the first one went through counts as an error
// and the next copy follows (the title of each copy carries the errors so
// far); a failing first copy ends the run. The image recorder fails a copy
// whose bin cannot be made: a folder of its name stands in the way.
TEST_F(BurnWriteMessages, ALaterFailingCopyIsCountedAndTheNextCopyFollows) {
  const std::wstring toc = Toc();
  const std::size_t discBytes = 5 * 44100 * 4;
  std::string audio(discBytes, '\0');
  // Not silence, which would match at any offset. i * 7 repeats every 256 bytes, and i / 4096 adds
  // one more every 4096, so audio that is shifted or begun again in the wrong place does not
  // compare equal.
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  std::ofstream(dir + "/audio.raw", std::ios::binary) << audio;
  std::vector<std::wstring> notices;
  const AudioBurnNotice previous = SetAudioBurnNotice([&](const std::wstring& text) { notices.push_back(text); });
  // In the second row the third title is {3, 3, 1}, as copy 2 had failed by then. When copy 3
  // fails no title follows, so its error appears in none of them.
  const struct {
    int failing;
    std::vector<int> written;               // the copies whose images are there
    std::vector<std::vector<int>> titles;  // the arguments of each copy's title
    const wchar_t* says;
  } cases[] = {
      {1, {}, {{1, 3, 0}}, L"Das CD-Abbild wurde nicht geschrieben: "},
      {2, {1, 3}, {{1, 3, 0}, {2, 3, 0}, {3, 3, 1}}, L"Kopie 2 von 3 wurde nicht geschrieben: "},
      {3, {1, 2}, {{1, 3, 0}, {2, 3, 0}, {3, 3, 0}}, L"Kopie 3 von 3 wurde nicht geschrieben: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("failing copy " + std::to_string(c.failing));
    fs::remove_all(dir + "/images");
    fs::create_directories(dir + "/images/Liste (" + std::to_string(c.failing) + ").bin");
    AudioCdImageTarget target;
    target.folder = sonvera::win32::HostToMappedPath(dir + "/images");
    target.name = L"Liste";
    AudioBurnChoices choices;
    choices.ask = [](AudioBurnOptions& options) {
      options.copies = 3;
      return true;
    };
    // Puts the copy's number into the name, which is how the folder made above blocks exactly one
    // copy.
    choices.nameOfCopy = [](int copy, const std::wstring&) { return L"Liste (" + std::to_wstring(copy) + L")"; };
    std::vector<std::vector<int>> titles;
    int failedLogs = 0;
    choices.message = [&](const AudioBurnMessage& m) {
      // Other titles, such as the total time, pass here too; the id picks out the one that opens a
      // copy.
      if (m.where == AudioBurnMessage::eTitle && m.id == kMsgWritingCd) {
        std::vector<int> args;
        for (const TypedArg& a : m.args) args.push_back(static_cast<int>(a.number));
        titles.push_back(args);
      }
      if (m.where == AudioBurnMessage::eLog && m.id == kMsgWriteDoneWithErrors) ++failedLogs;
    };
    // Every copy renders the whole disc from its start.
    std::size_t at = 0;
    AudioBurnPass pass;
    // Called before each copy. Without the rewind, `at` would still be at the end of the audio
    // after the first copy, and render would have nothing to give to the second.
    pass.start = [&at](bool) {
      at = 0;
      return true;
    };
    const auto render = [&](std::uint8_t* buffer, std::size_t bytes) {
      const std::size_t n = std::min(bytes, audio.size() - at);
      std::memcpy(buffer, audio.data() + at, n);
      at += n;
      return n;
    };
    notices.clear();
    const bool written = WriteAudioCdFromToc(toc, render, nullptr, "Liste", "", {}, target, nullptr, &pass, &choices);
    // One written copy is enough for success; only the run whose first copy fails returns false.
    EXPECT_EQ(written, !c.written.empty());
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(failedLogs, 1);
    ASSERT_EQ(choices.images.size(), c.written.size());
    // The images are listed without a gap for the failed copy: with copy 2 failing, images[1]
    // belongs to copy 3.
    for (std::size_t i = 0; i < c.written.size(); ++i) {
      const std::string name = dir + "/images/Liste (" + std::to_string(c.written[i]) + ")";
      EXPECT_EQ(choices.images[i], sonvera::win32::HostToMappedPath(name + ".cue"));
      // Compares the first 882000 bytes, the length of the audio.
      const auto same = RunTool({"cmp", "-n", std::to_string(discBytes), dir + "/audio.raw", name + ".bin"});
      EXPECT_EQ(same.exitCode, 0) << name << same.out << same.err;
      const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", name + ".cue"});
      ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
      // Track 2 starts at sector 150, after 2 seconds of audio. The time shown counts the 2
      // seconds before sector 0, so it is 00:04:00, and the lead-out at sector 375 is at 00:07:00.
      EXPECT_NE(info.out.find("  2: 00:04:00  000150 audio"), std::string::npos) << info.out;
      EXPECT_NE(info.out.find("170: 00:07:00  000375 leadout"), std::string::npos) << info.out;
    }
    EXPECT_FALSE(fs::exists(dir + "/images/Liste (" + std::to_string(c.failing) + ").cue"))
        << "a failed copy leaves no cue sheet";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(c.says), std::wstring::npos) << notices[0].size();
  }
  SetAudioBurnNotice(previous);
}

}  // namespace

namespace {

// A further image recorder named in the settings: the machine lists two
// recorders, the write asks CSelDrv for one, and the chosen one's folder
// takes the image (read by cd-info); Cancel writes nothing anywhere.
TEST_F(BurnWriteMessages, AFurtherImageRecorderIsChosenInTheSelectionAndTakesTheImage) {
  const std::wstring second = sonvera::win32::HostToMappedPath(dir + "/second");
  // Stands in for the folders of the settings. The former source is put back at the end, as this
  // one refers to local strings.
  const ImageRecorderFolderSource previousSource = SetImageRecorderFolderSource([&] {
    // Only absolute folders count, and the list holds four recorders.
    return std::vector<std::wstring>{L"relative\\folder", second + L"\\", L"X:\\c", L"X:\\d", L"X:\\e"};
  });
  const std::vector<CdRecorderRecord> machine = ListCdRecorders();
  // The built-in recorder takes the first place, so three of the four absolute folders fit and the
  // last is dropped. The relative one is skipped without using up a place or a letter: the others
  // are J, K and L.
  ASSERT_EQ(machine.size(), 4u);
  EXPECT_EQ(FormatRecorderEntry(machine[0]), L"00/00/00\tI:\tSonvera CD-Abbild");
  EXPECT_EQ(FormatRecorderEntry(machine[1]), L"00/01/00\tJ:\tSonvera CD-Abbild 2");
  EXPECT_EQ(RecorderListEntry(machine[3]), L"L: Sonvera - CD-Abbild 4");
  EXPECT_TRUE(machine[0].imageFolder.empty()) << "the first writes where the burn says";
  EXPECT_EQ(machine[1].imageFolder, second) << "its closing back slash goes";
  EXPECT_EQ(machine[2].imageFolder, L"X:\\c");
  // Now one folder only, so that the machine lists exactly two recorders and the write has to ask.
  SetImageRecorderFolderSource([&] { return std::vector<std::wstring>{second}; });

  const std::wstring toc = Toc();
  std::vector<std::wstring> notices;
  const AudioBurnNotice previous = SetAudioBurnNotice([&](const std::wstring& text) { notices.push_back(text); });
  AudioCdImageTarget target{sonvera::win32::HostToMappedPath(dir + "/images"), L"Liste"};
  const struct {
    int row;  // -1: Cancel
    const char* folder;
  } cases[] = {{1, "/second"}, {0, "/images"}, {-1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    fs::remove_all(dir + "/images");
    fs::remove_all(dir + "/second");
    std::vector<std::wstring> rows;
    main.Script({[&](HWND box) {
      wchar_t title[64] = {};
      ::GetWindowTextW(box, title, 64);
      EXPECT_STREQ(title, L"Auswahl CD-R-Laufwerk");
      const LRESULT count = ::SendDlgItemMessageW(box, CSelDrv::IDC_LIST, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        wchar_t row[128] = {};
        ::SendDlgItemMessageW(box, CSelDrv::IDC_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
        rows.push_back(row);
      }
      if (c.row < 0) {
        ClickItem(box, IDCANCEL);
        return;
      }
      ::SendDlgItemMessageW(box, CSelDrv::IDC_LIST, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
      ClickItem(box, IDOK);
    }});
    AudioBurnChoices choices;
    // Gives the selection dialog a window to open over.
    choices.owner = &main;
    notices.clear();
    const bool written = WriteAudioCdFromToc(toc, Silence(), nullptr, "Liste", "", {}, target, nullptr, nullptr, &choices);
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"00/00/00\tI:\tSonvera CD-Abbild", L"00/01/00\tJ:\tSonvera CD-Abbild 2"}));
    EXPECT_FALSE(main.Exhausted());
    // A cancelled choice is reported as well, with a notice that no recorder is there.
    ASSERT_EQ(notices.size(), 1u);
    if (c.folder == nullptr) {
      EXPECT_FALSE(written);
      EXPECT_FALSE(fs::exists(dir + "/images")) << "a cancelled choice writes nothing";
      EXPECT_FALSE(fs::exists(dir + "/second"));
      EXPECT_NE(notices[0].find(L"kein Brenner"), std::wstring::npos);
      continue;
    }
    ASSERT_TRUE(written) << std::string(notices[0].begin(), notices[0].end());
    // The folder depends on the recorder: the first has none of its own and uses the target's
    // "/images", the second uses its own "/second". The name comes from the target in both cases.
    const std::string cue = dir + c.folder + "/Liste.cue";
    ASSERT_EQ(choices.images, std::vector<std::wstring>{sonvera::win32::HostToMappedPath(cue)});
    const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
    ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
    EXPECT_NE(info.out.find("  2: 00:04:00  000150 audio"), std::string::npos) << info.out;
    // Both folders were removed before the write, so one that exists now was made by it.
    EXPECT_FALSE(fs::exists(dir + (c.row == 1 ? "/images" : "/second"))) << "the other recorder wrote nothing";
  }
  SetAudioBurnNotice(previous);
  SetImageRecorderFolderSource(previousSource);
}

}  // namespace

namespace {

// The device options of the system's profile go into the program's
// settings as the device layer takes them; a write applies them when it
// opens its recorder.
TEST_F(BurnWriteMessages, TheDeviceOptionsOfTheSystemsProfileAreStoredAsTheyAreTaken) {
  std::vector<std::pair<std::wstring, int>> stored;
  const DeviceIoSettingsWriter previous =
      SetDeviceIoSettingsWriter([&](const wchar_t* key, int value) { stored.emplace_back(key, value); });
  const struct {
    const wchar_t* buffer;  // nullptr: none in the profile
    const wchar_t* polled;
    std::uint32_t bytes;
    int kept;
    bool polledKept;
  } cases[] = {{nullptr, nullptr, 3145728u, 3072, false},
               {L"0", L"1", 3145728u, 3072, true},
               {L"-5", L"0", 3145728u, 3072, false},
               {L"512", L"2", 524288u, 512, true}};
  // A null string given to WriteProfileStringW deletes the key, so the first row reads a profile
  // without either. A buffer that is missing, 0 or negative becomes 3072 KB, so 3145728 bytes; 512
  // KB is taken as it is and gives 524288. For polling any number but 0 means on, and "2" is
  // stored as 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ::WriteProfileStringW(L"DeviceIO", L"MaxBufferMemKB", c.buffer);
    ::WriteProfileStringW(L"DeviceIO", L"PolledScsiIO", c.polled);
    stored.clear();
    const DeviceIoParms parms = ApplyDeviceIoOptions();
    EXPECT_EQ(parms.bufferBytes, c.bytes);
    EXPECT_EQ(parms.polled, c.polledKept);
    // The values are not only returned but stay in force for later callers.
    EXPECT_EQ(CurrentDeviceIoParms().bufferBytes, c.bytes);
    // Compares the order too. UseAspiWin is stored as 1 in each row, though the test puts no such
    // key into the profile.
    EXPECT_EQ(stored, (std::vector<std::pair<std::wstring, int>>{
                          {L"UseAspiWin", 1}, {L"PolledScsiIO", c.polledKept ? 1 : 0}, {L"MaxBufferMemKB", c.kept}}));
  }
  ::WriteProfileStringW(L"DeviceIO", L"AllowTaoRecording", L"1");
  stored.clear();
  EXPECT_EQ(ApplyTrackAtOnceOption(), 1);
  EXPECT_EQ(stored, (std::vector<std::pair<std::wstring, int>>{{L"AllowTaoRecording", 1}}));

  // A write opens its recorder with them.
  ::WriteProfileStringW(L"DeviceIO", L"MaxBufferMemKB", L"1024");
  // Emptied so that the pairs found below can only come from the write.
  stored.clear();
  const AudioBurnNotice notice = SetAudioBurnNotice([](const std::wstring&) {});
  AudioCdImageTarget target{sonvera::win32::HostToMappedPath(dir + "/images"), L"Liste"};
  EXPECT_TRUE(WriteAudioCdFromToc(Toc(), Silence(), nullptr, "Liste", "", {}, target, nullptr));
  SetAudioBurnNotice(notice);
  // Searches for single pairs, since the write stores other options along with them.
  EXPECT_NE(std::find(stored.begin(), stored.end(), std::pair<std::wstring, int>{L"MaxBufferMemKB", 1024}), stored.end());
  EXPECT_NE(std::find(stored.begin(), stored.end(), std::pair<std::wstring, int>{L"AllowTaoRecording", 1}), stored.end());
  // Deletes the keys again, so that later tests do not find these options in the profile.
  for (const wchar_t* key : {L"MaxBufferMemKB", L"PolledScsiIO", L"AllowTaoRecording"})
    ::WriteProfileStringW(L"DeviceIO", key, nullptr);
  SetDeviceIoSettingsWriter(previous);
}

}  // namespace
