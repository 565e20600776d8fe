// The recorder information dialog: the texts and check boxes of recorder
// descriptions, and the dialog run over recorder lists (the rows, a
// recorder chosen, "Neu laden", discs arriving in the chosen recorder and
// in others, AutoPlay refused, the boxes that only show, no recorder).

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/CdRecorderDlgs.h"
#include "disc/RecorderInfoDlg.h"
#include "platform/win32/system/Dbt.h"
#include "skin/controls/SkinnedControls.h"

using namespace infodlg_test;

namespace {

// Follows a recorder record on its way to the screen: ReadRecorderInfo turns it into a
// BurnRecorderInfo, MakeRecorderInfoTexts turns that into texts and box states, and the dialog
// shows them. The first tests call these functions directly; the dialog tests work inside a script
// step while DoModal runs and compare most results afterwards. The dialog's Refreshes counter
// tells whether an event caused a new reading, so the tests compare its value before and after.
// The box table is shared by both kinds of test and ties a control to its capability bit. The
// headless setting has to be in the environment before the first window is made.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The check boxes as the dialog lays them out: control and the bit it
// shows.
const std::vector<std::pair<int, int>> kBoxBits = {
    {4959, 0},  {4960, 2},  {4961, 3},  {4962, 4},  {4963, 5},  {4964, 6},  {4965, 7},  {4966, 8},  {4967, 9},
    {4968, 10}, {4969, 12}, {4970, 13}, {1003, 14}, {4974, 15}, {4975, 16}, {4976, 17}, {1035, 18}, {4363, 19},
};

// A recorder with the bits 0 to 19 all set, which the tests copy and then vary. Adapter, id and
// lun have different values so that fields mixed up on the way would be noticed, and the drive
// letter is lower case to show that the texts raise it.
CdRecorderRecord Plextor() {
  CdRecorderRecord r;
  r.hostAdapter = 1;
  r.targetId = 3;
  r.lun = 2;
  r.vendor = "PLEXTOR";
  r.product = "CD-R PX-W4012A";
  r.revision = "1.05";
  r.driveLetter = 'e';
  r.cacheBytes = 2 * 1024 * 1024;
  r.capabilities = 0xFFFFF;
  r.config = ImageRecorderConfig();
  return r;
}

// Makes the boxes comparable with the plain lists of 0 and 1 in the tests, and readable in a
// failure message.
std::vector<int> Boxes(const RecorderInfoTexts& t) { return std::vector<int>(t.boxes.begin(), t.boxes.end()); }

TEST(RecorderInfoTexts, ARecordersDescriptionInTheDialogsWords) {
  struct Case {
    const char* name;
    CdRecorderRecord recorder;
    bool opens;
    std::vector<std::wstring> texts;  // maker, model, firmware, cache, drive, adapter, id, lun
    std::vector<int> boxes;
  };
  CdRecorderRecord unnamed = Plextor();
  // Without a drive letter ReadRecorderInfo returns false and leaves an empty description,
  // although the record still has its maker and model.
  unnamed.driveLetter = 0;
  CdRecorderRecord odd = Plextor();
  // 1587 bytes are 1.5498 KB, just under the point where rounding to one digit would give 1.6, so
  // 1.5 KB is expected.
  odd.cacheBytes = 1536 + 51;  // 1.55 KB
  // The first three of these have no box. What remains is kRecorderCdText, bit 19, which is the
  // last box.
  odd.capabilities = kRecorderAudioInfo | (1u << 11) | (1u << 20) | kRecorderCdText;
  odd.driveLetter = 'Z';
  const std::vector<Case> cases = {
      {"the image recorder", ListCdRecorders().front(), true,
       {L"Sonvera", L"CD-Abbild", L"1.0", L"147.0 KB", L"I:", L"0", L"0", L"0"},
       {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"a recorder that can do everything", Plextor(), true,
       {L"PLEXTOR", L"CD-R PX-W4012A", L"1.05", L"2048.0 KB", L"E:", L"1", L"3", L"2"},
       std::vector<int>(18, 1)},
      {"bits without a box show nothing", odd, true,
       {L"PLEXTOR", L"CD-R PX-W4012A", L"1.05", L"1.5 KB", L"Z:", L"1", L"3", L"2"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"a record that names no drive cannot be opened", unnamed, false,
       {L"", L"", L"", L"0.0 KB", L"", L"0", L"0", L"0"}, std::vector<int>(18, 0)},
  };
  for (const Case& c : cases) {
    BurnRecorderInfo info;
    // Old contents must not survive, even when the reading fails. The 7 would otherwise check the
    // boxes of the bits 0 and 2.
    info.vendor = L"left over";
    info.capabilities = 7;
    EXPECT_EQ(ReadRecorderInfo(c.recorder, info), c.opens) << c.name;
    const RecorderInfoTexts t = MakeRecorderInfoTexts(info);
    EXPECT_EQ((std::vector<std::wstring>{t.maker, t.model, t.firmware, t.cache, t.drive, t.adapter, t.id, t.lun}),
              c.texts)
        << c.name;
    EXPECT_EQ(Boxes(t), c.boxes) << c.name;
  }
}

TEST(RecorderInfoTexts, EachCapabilityBitChecksItsOwnBox) {
  // The loop uses one index for both tables, so their sizes have to agree before it starts.
  ASSERT_EQ(kRecorderCapabilityBoxTable.size(), kBoxBits.size());
  for (std::size_t i = 0; i < kBoxBits.size(); ++i) {
    BurnRecorderInfo info;
    // One bit at a time shows that no box reacts to another's bit. For i = 12 the mask is 1 << 14,
    // box 12 alone is expected, and its control is 1003.
    info.capabilities = 1u << kBoxBits[i].second;
    const RecorderInfoTexts t = MakeRecorderInfoTexts(info);
    std::vector<int> expected(18, 0);
    expected[i] = 1;
    EXPECT_EQ(Boxes(t), expected) << "bit " << kBoxBits[i].second;
    EXPECT_EQ(static_cast<int>(kRecorderCapabilityBoxTable[i].control), kBoxBits[i].first) << i;
  }
}

// The case of the record's letter makes no difference: 'e' and 'E' are both kept as 'e', and the
// list entry for 'e' begins with "E:".
TEST(RecorderInfoTexts, TheDriveLetterIsKeptInLowerCaseAndListedInUpperCase) {
  BurnRecorderInfo info;
  ASSERT_TRUE(ReadRecorderInfo(Plextor(), info));
  EXPECT_EQ(info.driveLetter, 'e');
  CdRecorderRecord upper = Plextor();
  upper.driveLetter = 'E';
  ASSERT_TRUE(ReadRecorderInfo(upper, info));
  EXPECT_EQ(info.driveLetter, 'e');
  EXPECT_EQ(RecorderListEntry(Plextor()), L"E: PLEXTOR - CD-R PX-W4012A");
  EXPECT_EQ(RecorderListEntry(ListCdRecorders().front()), L"I: Sonvera - CD-Abbild");
}

class RecorderInfoDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    // Comes before any dialog is made, since a window class must be registered before a window of
    // that class can be created.
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    // Make may have failed in SetUp, and then there is no window to destroy.
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  static std::wstring Text(HWND box, UINT id) {
    // The buffer starts as zeros, so a control that is missing reads as an empty text. Longer
    // texts are cut at 199 characters.
    wchar_t out[200] = {};
    ::GetDlgItemTextW(box, static_cast<int>(id), out, 200);
    return out;
  }
  // The nine texts beside their labels, from the maker to the disc.
  static std::vector<std::wstring> Texts(HWND box) {
    std::vector<std::wstring> texts;
    // The order is the order of the expected lists, and the disc line has to stay last: a test
    // below reads it as element 8.
    for (UINT id : {CRecorderInfoDlg::IDC_MAKER, CRecorderInfoDlg::IDC_MODEL, CRecorderInfoDlg::IDC_FIRMWARE,
                    CRecorderInfoDlg::IDC_CACHE, CRecorderInfoDlg::IDC_DRIVE, CRecorderInfoDlg::IDC_ADAPTER,
                    CRecorderInfoDlg::IDC_ID, CRecorderInfoDlg::IDC_LUN, CRecorderInfoDlg::IDC_DISC})
      texts.push_back(Text(box, id));
    return texts;
  }
  // The bits whose boxes are checked.
  static std::vector<int> CheckedBits(HWND box) {
    std::vector<int> bits;
    // The table is sorted by bit, so the result is in ascending order and can be compared directly
    // with a list such as 0, 7, 14, 19.
    for (const auto& [control, bit] : kBoxBits)
      if (::IsDlgButtonChecked(box, control) == BST_CHECKED) bits.push_back(bit);
    return bits;
  }
  // Plays the system's part in announcing a volume. The unit mask has bit 0 for A, so 'E' gives 1
  // << 4 and the letter must be upper case. SendMessage returns after the dialog has handled the
  // message, so the local structure lives long enough and Refreshes can be read straight
  // afterwards.
  static void Arrive(HWND box, char letter, WPARAM event = DBT_DEVICEARRIVAL, WORD flags = DBTF_MEDIA) {
    DEV_BROADCAST_VOLUME volume{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 1u << (letter - 'A'), flags};
    ::SendMessageW(box, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume));
  }
  MainWindow main;
};

// The image recorder and a second one: the rows of the list, the image
// recorder's description and disc, the other chosen in the list; "Neu
// laden" and a disc arriving in or leaving the chosen recorder describe it
// again, a disc in the recorder not chosen, another drive or a volume
// without media do not; a click on a box changes nothing; AutoPlay is
// refused; "Schließen" ends with OK.
TEST_F(RecorderInfoDlgTest, TheImageRecorderAndAnotherAreDescribedAndReadAgainOnTheirDiscs) {
  CdRecorderRecord other = Plextor();
  // Fewer capabilities than the image recorder's in some places and more in others, so boxes left
  // standing from the first recorder would show. These four are the bits 3, 7, 8 and 18.
  other.capabilities = kRecorderCdR | kRecorderCdRw | kRecorderEraseDisc | kRecorderIsrc;
  other.config.roomFrames = 0;  // no disc in it
  CRecorderInfoDlg dialog(&main, {ListCdRecorders().front(), other});
  // Nothing is selected until the dialog has been opened.
  EXPECT_EQ(dialog.SelectedIndex(), -1);
  std::wstring title;
  std::vector<std::wstring> rows, imageTexts, otherTexts;
  std::vector<int> imageBits, otherBits;
  int atStart = 0, afterReload = 0, afterOtherDrives = 0, afterOwnDisc = 0, afterRemoval = 0, selected = -1;
  UINT clickedState = 0;
  LRESULT autoPlay = 0, autoPlayResult = 0;
  main.Script({[&](HWND box) {
    wchar_t text[64] = {};
    ::GetWindowTextW(box, text, 64);
    title = text;
    HWND combo = ::GetDlgItem(box, CRecorderInfoDlg::IDC_RECORDER);
    // Each row is noted with its item data behind it, which holds the drive letter in upper case:
    // 'e' in the record becomes "/ E".
    for (int i = 0; i < static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i) {
      wchar_t row[128] = {};
      ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
      rows.push_back(row + std::wstring(L" / ") +
                     static_cast<wchar_t>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    }
    imageTexts = Texts(box);
    imageBits = CheckedBits(box);
    atStart = dialog.Refreshes();
    ClickItem(box, 4965);  // "CD-R": shows only
    Pump();
    // Bit 0 takes the state of CD-R and bit 1 that of CD-RW. Checked and clear give 1; if the
    // clicks had turned both over, the result would be 2.
    clickedState = ::IsDlgButtonChecked(box, 4965);
    ClickItem(box, 4966);  // "CD-RW"
    Pump();
    clickedState |= ::IsDlgButtonChecked(box, 4966) << 1;
    ClickItem(box, CRecorderInfoDlg::IDC_RELOAD);
    // The button's work may need several rounds of messages. The limit of 50 lets a button that
    // does nothing fail the test instead of hanging it.
    for (int i = 0; i < 50 && dialog.Refreshes() == atStart; ++i) Pump();
    afterReload = dialog.Refreshes();

    ::SendMessageW(combo, CB_SETCURSEL, 1, 0);
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CRecorderInfoDlg::IDC_RECORDER, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(combo));
    // CB_SETCURSEL does not notify the parent window, so the selection message was sent by hand
    // above. Without it the dialog would still describe the first recorder.
    selected = dialog.SelectedIndex();
    otherTexts = Texts(box);
    otherBits = CheckedBits(box);
    // Choosing a recorder may itself count as a reading, so the counts that follow are taken
    // relative to this one.
    const int chosen = dialog.Refreshes();
    Arrive(box, 'I');  // the recorder not chosen
    Arrive(box, 'D');
    // The right drive letter, but the flags lack DBTF_MEDIA, so this is not a disc being inserted.
    Arrive(box, 'E', DBT_DEVICEARRIVAL, 0);  // no media
    afterOtherDrives = dialog.Refreshes() - chosen;
    Arrive(box, 'E');
    afterOwnDisc = dialog.Refreshes() - chosen;
    Arrive(box, 'E', DBT_DEVICEREMOVECOMPLETE);
    // Counted from the same start as the arrival, so one reading for each of the two events makes
    // 2.
    afterRemoval = dialog.Refreshes() - chosen;
    autoPlay = ::SendMessageW(box, ::RegisterWindowMessageW(L"QueryCancelAutoPlay"), 0, 0);
    // A dialog procedure hands back a message's result through DWLP_MSGRESULT. It is read at once,
    // before another message can overwrite it.
    autoPlayResult = ::GetWindowLongPtrW(box, DWLP_MSGRESULT);
    ClickItem(box, CRecorderInfoDlg::IDC_CLOSE);
  }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted()) << "Schließen did not end the dialog";
  EXPECT_EQ(title, L"Recorder-Information");
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"I: Sonvera - CD-Abbild / I", L"E: PLEXTOR - CD-R PX-W4012A / E"}));
  EXPECT_EQ(imageTexts, (std::vector<std::wstring>{L"Sonvera", L"CD-Abbild", L"1.0", L"147.0 KB", L"I:", L"0", L"0",
                                                   L"0", L"CD-R: 703.1 MB frei"}));
  EXPECT_EQ(imageBits, (std::vector<int>{0, 7, 14, 19}));
  EXPECT_EQ(clickedState, 1u) << "a click changed a box (CD-R stays checked, CD-RW clear)";
  EXPECT_EQ(atStart, 1) << "the first recorder is described once at the start";
  EXPECT_EQ(afterReload, 2) << "Neu laden";
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(otherTexts, (std::vector<std::wstring>{L"PLEXTOR", L"CD-R PX-W4012A", L"1.05", L"2048.0 KB", L"E:", L"1",
                                                   L"3", L"2", L""}))
      << "no disc, no disc line";
  EXPECT_EQ(otherBits, (std::vector<int>{3, 7, 8, 18}));
  EXPECT_EQ(afterOtherDrives, 0) << "another recorder's or drive's disc, or a volume without media";
  EXPECT_EQ(afterOwnDisc, 1);
  EXPECT_EQ(afterRemoval, 2);
  EXPECT_EQ(autoPlay, 1);
  EXPECT_EQ(autoPlayResult, 1);
  EXPECT_EQ(dialog.SelectedIndex(), 1);
}

// A recorder that cannot be opened shows an empty description with no disc
// line; choosing the image recorder afterwards fills everything again.
TEST_F(RecorderInfoDlgTest, ARecorderThatCannotBeOpenedShowsNothing) {
  CdRecorderRecord broken = ListCdRecorders().front();
  broken.driveLetter = 0;
  // The broken record comes first because the dialog opens on the first recorder, so the empty
  // description is seen without anything having been shown before it.
  CRecorderInfoDlg dialog(&main, {broken, ListCdRecorders().front()});
  std::vector<std::wstring> brokenTexts, imageTexts;
  std::vector<int> brokenBits, imageBits;
  main.Script({[&](HWND box) {
    brokenTexts = Texts(box);
    brokenBits = CheckedBits(box);
    HWND combo = ::GetDlgItem(box, CRecorderInfoDlg::IDC_RECORDER);
    ::SendMessageW(combo, CB_SETCURSEL, 1, 0);
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CRecorderInfoDlg::IDC_RECORDER, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(combo));
    imageTexts = Texts(box);
    imageBits = CheckedBits(box);
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CRecorderInfoDlg::IDC_RECORDER, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(combo));
    // Going back from a full description to the empty one is the harder direction: each text and
    // box has to be cleared, not just left unset.
    EXPECT_EQ(Texts(box), brokenTexts) << "nothing of the image recorder is left behind";
    EXPECT_TRUE(CheckedBits(box).empty());
    ClickItem(box, CRecorderInfoDlg::IDC_CLOSE);
  }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(brokenTexts, (std::vector<std::wstring>{L"", L"", L"", L"0.0 KB", L"", L"0", L"0", L"0", L""}));
  EXPECT_TRUE(brokenBits.empty());
  EXPECT_EQ(imageTexts[8], L"CD-R: 703.1 MB frei");
  EXPECT_EQ(imageBits, (std::vector<int>{0, 7, 14, 19}));
}

TEST_F(RecorderInfoDlgTest, WithoutARecorderItSaysSoAndDoesNotOpen) {
  std::wstring said;
  int boxes = 0;
  CRecorderInfoDlg none(&main, {});
  main.Script({[&](HWND box) {
    // Counts the boxes that appear. Exactly one is expected, the message, and its title must
    // differ from the dialog's.
    ++boxes;
    wchar_t title[64] = {};
    ::GetWindowTextW(box, title, 64);
    EXPECT_STRNE(title, L"Recorder-Information");
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      wchar_t t[128] = {};
      ::GetWindowTextW(child, t, 128);
      // The texts of all children are joined, so the message is found without knowing which
      // control holds it.
      said += t;
    }
    ClickItem(box, IDOK);
  }});
  // -1 is the result of a dialog that was never opened, which the refresh count of 0 confirms.
  EXPECT_EQ(none.DoModal(), -1);
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(said.find(L"Kein Brennerlaufwerk gefunden."), std::wstring::npos);
  EXPECT_EQ(none.Refreshes(), 0);
}

}  // namespace
