// The video track dialog, driven in its own modal loop: the title without
// a video, regions divided over the checked boxes, a typed start frame with
// thousands separators, a region spin switching the jump on, the root
// note, an AVI loaded through the chooser (flags, frames from ffprobe,
// Cancel locked for a track that had one), the block handed back on OK;
// and the streaming address dialog's OK and Cancel; the engine's address
// kept in the user's settings and shown again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/RegistrySettings.h"
#include "config/detail/SettingsIni.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/files/PathMapping.h"
#include "video/dialogs/VideoDlg.h"

using mfc_dialog_test::Owner;
using mfc_dialog_test::Press;
using mfc_dialog_test::TextOf;
using sonvera::testing::RunTool;

namespace {

// Names a folder that belongs to this process alone, so test runs side by side do not overwrite
// each other's files. It only builds the path; whoever writes there creates the folder first.
std::string Root() { return sonvera::testing::TestRoot() + "/videodlg-" + std::to_string(getpid()); }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

HWND Item(HWND d, UINT id) { return ::GetDlgItem(d, static_cast<int>(id)); }
// As a click does: an automatic box or radio changes its state, then tells the dialog.
void Click(HWND d, UINT id) { ::SendMessageW(Item(d, id), BM_CLICK, 0, 0); }
// A click toggles an automatic box, so one that is already checked is left alone; clicking it
// would clear it.
void CheckBox(HWND d, UINT id) {
  if (::SendMessageW(Item(d, id), BM_GETCHECK, 0, 0) != BST_CHECKED) Click(d, id);
}

// The path Choose answers with. SetUp does not clear it, so a test that clicks the load button
// sets it beforehand.
std::wstring g_choice;
// The chooser hook is a plain function pointer and can carry no captured state, which is why the
// answer travels through a global.
std::wstring Choose(HWND, const std::wstring&) { return g_choice; }

// The ids of the error boxes raised since SetUp, in order.
std::vector<UINT> g_boxes;
// Takes the place of the AVI error box: it notes the id, drops the text and returns at once, so no
// box waits for a user inside the modal loop.
void CatchBox(UINT id, const std::wstring&) { g_boxes.push_back(id); }

// Makes the clip on the first call and returns the same path afterwards, so ffmpeg runs once per
// process. The clip has one video stream of 4 s at 25 frames per second, nominally 100 frames. A
// failed ffmpeg run is reported in the test that called first; later callers get the path without
// another attempt.
const std::string& Clip() {
  static const std::string clip = [] {
    std::filesystem::create_directories(Root());
    const std::string path = Root() + "/track.avi";
    auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4",
                      "-c:v", "mjpeg", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
  }();
  return clip;
}

// Asks ffprobe for the frame count, so the expected value does not come from the AVI reader under
// test. std::stoi throws if the output does not begin with a number.
int ProbeFrames(const std::string& file) {
  auto r = RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=nb_frames", "-of",
                    "default=nw=1:nk=1", file});
  return std::stoi(r.out);
}

// A block whose other fields are all zero: no mode bits, no region enabled. Both frames are
// inclusive, so Block(0, 99) spans 100 frames.
SVideoTrackParams Block(int first, int last) {
  SVideoTrackParams p;
  p.Put(SVideoTrackParams::kFirstFrame, first);
  p.Put(SVideoTrackParams::kLastFrame, last);
  return p;
}

// Puts the error box and file chooser hooks in place for each test and restores the former ones
// afterwards, because both outlive a single test.
class VideoDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each setter hands back the hook it replaces, which TearDown needs to restore it.
    previousBox_ = SetAviErrorBox(CatchBox);
    previousChooser_ = SetVideoDlgFileChooser(Choose);
    g_boxes.clear();
  }
  void TearDown() override {
    SetAviErrorBox(previousBox_);
    SetVideoDlgFileChooser(previousChooser_);
  }
  AviErrorBox previousBox_ = nullptr;
  VideoDlgFileChooser previousChooser_ = nullptr;
};

// The open mark follows the modal run, not the object: it is set inside the step and already gone
// after DoModal, while the dialog object still exists.
TEST_F(VideoDlgTest, WithoutAVideoTheTitleSaysSoAndTheDialogIsOpenMeanwhile) {
  Owner owner;
  CVideoDlgTrack track;
  CVideoDlg dialog(Block(0, 99), L"", 0, &track, owner.wnd());
  std::wstring title;
  bool open = false;
  // Steps are queued before DoModal because that call blocks until the dialog closes; they run
  // inside its loop, and the last one has to close it. Capturing locals by reference is fine,
  // since they outlive DoModal.
  owner.Steps({[&](HWND d) {
    title = TextOf(d);
    open = IsVideoDlgOpen();
    Press(VK_ESCAPE);
  }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(title, L"Videodialog Video: no AVI file loaded");
  EXPECT_TRUE(open);
  EXPECT_FALSE(IsVideoDlgOpen());
}

// 100 frames over three checked regions give 100 / 3 = 33 frames each: 0 to 32, 33 to 65 and 66 to
// 98. The remainder, frame 99, goes to no region, and the unchecked region 1 takes no share.
TEST_F(VideoDlgTest, DividingSplitsTheFramesOverTheCheckedRegions) {
  Owner owner;
  CVideoDlgTrack track;
  SVideoTrackParams block = Block(0, 99);
  block.SetFlags(CVideoDlg::kJumpBit);  // the region boxes enabled
  CVideoDlg dialog(block, L"", 0, &track, owner.wnd());
  owner.Steps({[&](HWND d) {
                 // The eight region boxes have consecutive ids, so the region's index is added to
                 // the first. They are checked before the click on divide, which looks at the
                 // boxes as they stand.
                 for (UINT box : {0u, 2u, 3u}) CheckBox(d, CVideoDlg::kRegionCheck + box);
                 Click(d, CVideoDlg::kDivide);
               },
               [&](HWND d) { Click(d, IDOK); }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  SVideoTrackParams out;
  dialog.GetTrackParams(out);
  const struct {
    int region, start, end;
  } expected[] = {{0, 0, 32}, {2, 33, 65}, {3, 66, 98}};
  for (const auto& e : expected) {
    // Region values are 4-byte integers in a row; region 3, for example, has its start at 60 + 12
    // = 72 and its end at 92 + 12 = 104.
    EXPECT_EQ(out.Get(SVideoTrackParams::kRegionStart + 4 * e.region), e.start) << e.region;
    EXPECT_EQ(out.Get(SVideoTrackParams::kRegionEnd + 4 * e.region), e.end) << e.region;
    EXPECT_EQ(out.Get(SVideoTrackParams::kRegionEnabled + 4 * e.region), 1);
  }
  EXPECT_EQ(out.Get(SVideoTrackParams::kRegionStart + 4 * 1), 0) << "an unchecked region keeps its frames";
}

TEST_F(VideoDlgTest, TypedFramesDropTheThousandsSeparators) {
  struct SCase {
    const wchar_t* text;
    int frame;
  };
  // Every dot goes, not just the first; an empty text counts as 0, and reading stops at the first
  // character that is no digit, so "7x" gives 7.
  const SCase cases[] = {{L"1.250", 1250}, {L"12", 12}, {L"1.000.000", 1000000}, {L"", 0}, {L"7x", 7}};
  for (const SCase& c : cases) EXPECT_EQ(CVideoDlg::ParseFrameText(c.text), c.frame) << c.text;

  Owner owner;
  CVideoDlgTrack track;
  SVideoTrackParams block = Block(0, 5000);
  block.SetFlags(CVideoDlg::kJumpBit);
  // Enables region 2, whose mark lies at 240 + 8 = 248. Its start field is the one typed into
  // below.
  block.Put(SVideoTrackParams::kRegionEnabled + 4 * 2, 1);
  CVideoDlg dialog(block, L"", 0, &track, owner.wnd());
  owner.Steps({[&](HWND d) { ::SetWindowTextW(Item(d, CVideoDlg::kStartEdit + 2), L"1.250"); },
               [&](HWND d) { Click(d, IDOK); }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // Offset 8 is region 2 again: two regions of 4 bytes each.
  EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kRegionStart + 8), 1250);
  EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kPositionOverride), 1) << "with the jump on the preview follows";
  EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kOverridePosition), 1250);
}

TEST_F(VideoDlgTest, MovingARegionSpinSwitchesTheJumpOn) {
  Owner owner;
  CVideoDlgTrack track;
  CVideoDlg dialog(Block(0, 200), L"", 0, &track, owner.wnd());
  // Both start at the opposite of what is expected, so a step that never ran cannot pass the test.
  bool checkedBefore = true, checkedAfter = false;
  owner.Steps({[&](HWND d) {
                 checkedBefore = ::SendMessageW(Item(d, CVideoDlg::kJump), BM_GETCHECK, 0, 0) == BST_CHECKED;
                 // The end spin of region 4. UDM_SETPOS places it, and the WM_VSCROLL sent
                 // afterwards tells the dialog of the move as a user's action would, with the
                 // spin's handle in lParam to say which one moved.
                 HWND spin = Item(d, CVideoDlg::kEndSpin + 4);
                 ::SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(77, 0));
                 ::SendMessageW(d, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 77), reinterpret_cast<LPARAM>(spin));
                 checkedAfter = ::SendMessageW(Item(d, CVideoDlg::kJump), BM_GETCHECK, 0, 0) == BST_CHECKED;
               },
               [&](HWND d) { Click(d, IDOK); }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(checkedBefore);
  EXPECT_TRUE(checkedAfter);
  EXPECT_NE(dialog.Params().Flags() & CVideoDlg::kJumpBit, 0u);
  // Region 4's end, at 92 + 4 * 4 = 108.
  EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kRegionEnd + 16), 77);
}

TEST_F(VideoDlgTest, TheSlotSetsTheNotesAndTheRootNoteIsNamed) {
  struct SCase {
    int note;
    const wchar_t* text;
  };
  // The octave is note / 12 - 2 and the name comes from note % 12: 47 gives 3 - 2 = 1 and
  // remainder 11, hence B1. The name is two characters wide, with either a blank or "#" in front,
  // so "Note:#C3" has no space after the colon.
  const SCase cases[] = {{60, L"Note: C3"}, {47, L"Note: B1"}, {61, L"Note:#C3"}, {0, L"Note: C-2"}, {127, L"Note: G8"}};
  for (const SCase& c : cases) EXPECT_EQ(CVideoDlg::RootNoteText(c.note), c.text) << c.note;

  // The constructor alone sets slot and notes, so no dialog is run and no parent is needed. Slots
  // 1 and 2 each get one octave, with the root on its highest note. Slot 5 is out of range: the
  // block gets 0 and the track keeps its initial root of 60.
  for (short slot : {1, 2, 5}) {
    CVideoDlgTrack track;
    CVideoDlg dialog(Block(0, 10), L"", slot, &track, nullptr);
    if (slot == 5) {
      EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kVideoSlot), 0);
      EXPECT_EQ(track.GetRootNote(), 60);
    } else {
      EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kVideoSlot), slot);
      EXPECT_EQ(track.GetLowNote(), slot == 1 ? 36 : 72);
      EXPECT_EQ(track.GetHighNote(), slot == 1 ? 47 : 83);
      EXPECT_EQ(track.GetRootNote(), slot == 1 ? 47 : 83);
    }
  }
}

// The track outlives the first dialog, so the second part opens on a track that already has a
// video. That difference decides whether Cancel stays available after a load.
TEST_F(VideoDlgTest, AnAviLoadedThroughTheChooserFillsTheBlock) {
  const int frames = ProbeFrames(Clip());
  ASSERT_GT(frames, 10);
  CVideoDlgTrack track;
  SVideoTrackParams block = Block(0, 0);
  // Every bit is set except endless, so bits the load must drop show up if they survive, and
  // endless can only come from the load itself.
  block.SetFlags(0xFFFFFFFFu & ~CVideoDlg::kEndlessBit);
  g_choice = Win(Clip());
  std::wstring title;
  BOOL cancelEnabled = FALSE;
  {
    Owner owner;
    CVideoDlg dialog(block, L"", 1, &track, owner.wnd());
    // Loading and looking are separate steps: the first click finishes before the title and the
    // Cancel button are read.
    owner.Steps({[&](HWND d) { Click(d, CVideoDlg::kLoad); },
                 [&](HWND d) {
                   title = TextOf(d);
                   cancelEnabled = ::IsWindowEnabled(Item(d, IDCANCEL));
                   Click(d, IDOK);
                 }});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const SVideoTrackParams& p = dialog.Params();
    EXPECT_EQ(p.Get(SVideoTrackParams::kFirstFrame), 0);
    // The last frame is inclusive, so a clip of 100 frames ends at 99.
    EXPECT_EQ(p.Get(SVideoTrackParams::kLastFrame), frames - 1);
    EXPECT_EQ(p.Get(SVideoTrackParams::kFirstStream), 0);
    // The last stream is an exclusive end: 0 to 1 means one stream.
    EXPECT_EQ(p.Get(SVideoTrackParams::kLastStream), 1);
    // Worked out: the kept bits 0xFFF0004F without endless are 0xFFF0004D; adding the AVI source
    // bit 0x800 and endless gives 0xFFF0084F. The MPEG source bit 0x8000, set beforehand, is gone.
    EXPECT_EQ(p.Flags(), (0xFFFFFFFFu & CVideoDlg::kLoadKeeps & ~CVideoDlg::kEndlessBit) | CVideoDlg::kAviSource |
                             CVideoDlg::kEndlessBit);
    EXPECT_EQ(p.Get(SVideoTrackParams::kLoadedMark), 0) << "OK clears the mark";
    EXPECT_EQ(track.GetTempo(), 120.0);
    // The folder is the path of the loaded file up to and including its last backslash, although
    // the dialog was given none.
    EXPECT_EQ(dialog.GetVideoFolder(), g_choice.substr(0, g_choice.find_last_of(L'\\') + 1));
  }
  EXPECT_EQ(title, L"Videodialog Video: track.avi");
  EXPECT_TRUE(cancelEnabled) << "the track had no video before";
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(track.GetKind(), 3);

  // Loading again into the track that has one now locks Cancel.
  Owner owner;
  // Starts from the same old block; that a video is there is known from the track, not from the
  // block.
  CVideoDlg again(block, L"", 1, &track, owner.wnd());
  owner.Steps({[&](HWND d) {
                 // Read before the load, so the title here comes from the file the track already
                 // holds.
                 title = TextOf(d);
                 Click(d, CVideoDlg::kLoad);
               },
               [&](HWND d) {
                 cancelEnabled = ::IsWindowEnabled(Item(d, IDCANCEL));
                 Click(d, IDOK);
               }});
  ASSERT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(title, L"Videodialog Video: track.avi");
  EXPECT_FALSE(cancelEnabled);
  EXPECT_EQ(track.GetAviTable().count, 1) << "the track's streams were replaced, not added";
}

TEST_F(VideoDlgTest, AFileThatIsNoAviLoadsNothing) {
  std::filesystem::create_directories(Root());
  // 500 letters "z" have no RIFF header, so the file opens but cannot be read as an AVI. Its
  // stream is a temporary and is closed before the dialog opens the file.
  const std::string bad = Root() + "/bad.avi";
  { std::ofstream(bad) << std::string(500, 'z'); }
  g_choice = Win(bad);
  CVideoDlgTrack track;
  SVideoTrackParams block = Block(0, 0);
  Owner owner;
  CVideoDlg dialog(block, L"", 0, &track, owner.wnd());
  owner.Steps({[&](HWND d) { Click(d, CVideoDlg::kLoad); }, [&](HWND d) { Click(d, IDOK); }});
  // A failed load does not end the dialog or block OK.
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.Params().Flags() & CVideoDlg::kAviSource, 0u);
  EXPECT_EQ(track.GetAviTable().count, 0);
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes[0], 12093u);
  EXPECT_EQ(track.GetFileTitle(), L"bad.avi") << "the file stays in the slot";
}

// Each option's click and the block's mode bits afterwards, from a block
// whose bits are all clear.
TEST_F(VideoDlgTest, TheOptionsSetTheirModeBits) {
  // A stepWidth of 0 means the width is not compared in that case. Going back to continuous play
  // clears only the mode bit; the typed width of 4 stays in the block.
  struct SCase {
    const char* name;
    std::vector<UINT> clicks;
    uint32_t flags;
    int stepWidth;
  };
  const SCase cases[] = {
      {"step-wise takes the step width", {CVideoDlg::kStepwise}, CVideoDlg::kStepwiseBit, 4},
      {"and continuous clears it", {CVideoDlg::kStepwise, CVideoDlg::kContinuous}, 0, 4},
      {"endless", {CVideoDlg::kEndless}, CVideoDlg::kEndlessBit, 0},
      {"endless twice", {CVideoDlg::kEndless, CVideoDlg::kEndless}, 0, 0},
      {"velocity", {CVideoDlg::kVelocity}, CVideoDlg::kVelocityBit, 0},
      {"jump", {CVideoDlg::kJump}, CVideoDlg::kJumpBit, 0},
      {"the effects reset clears jump and velocity",
       {CVideoDlg::kJump, CVideoDlg::kVelocity, CVideoDlg::kResetFx}, 0, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    CVideoDlgTrack track;
    CVideoDlg dialog(Block(0, 50), L"", 0, &track, owner.wnd());
    bool jumpChecked = true;
    // The step width is typed before the clicks in every case, and EN_CHANGE is sent explicitly so
    // the dialog takes the new text.
    owner.Steps({[&](HWND d) {
                   ::SetWindowTextW(Item(d, CVideoDlg::kStepEdit), L"4");
                   ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(CVideoDlg::kStepEdit, EN_CHANGE),
                                  reinterpret_cast<LPARAM>(Item(d, CVideoDlg::kStepEdit)));
                   for (UINT id : c.clicks) Click(d, id);
                   // The box is read as well as the bit, because the effects reset changes the
                   // jump from code and both have to agree afterwards.
                   jumpChecked = ::SendMessageW(Item(d, CVideoDlg::kJump), BM_GETCHECK, 0, 0) == BST_CHECKED;
                 },
                 [&](HWND d) { Click(d, IDOK); }});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Limits the comparison to the four options clicked here; other mode bits are not judged.
    const uint32_t mask = CVideoDlg::kStepwiseBit | CVideoDlg::kEndlessBit | CVideoDlg::kVelocityBit | CVideoDlg::kJumpBit;
    EXPECT_EQ(dialog.Params().Flags() & mask, c.flags);
    EXPECT_EQ(jumpChecked, (c.flags & CVideoDlg::kJumpBit) != 0);
    if (c.stepWidth != 0) {
      EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kStepWidth), c.stepWidth);
    }
    // back() needs at least one click in each case, which the table keeps to.
    if (c.clicks.back() == CVideoDlg::kResetFx) {
      EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kEffectFlags), 0x4000000);
    }
  }
}

// The counterpart to the locked Cancel: with a track that was empty on opening, Cancel undoes the
// load and leaves no streams and kind 0.
TEST_F(VideoDlgTest, CancelAfterLoadingIntoAnEmptyTrackGivesTheStreamsBack) {
  g_choice = Win(Clip());
  CVideoDlgTrack track;
  Owner owner;
  CVideoDlg dialog(Block(0, 0), L"", 0, &track, owner.wnd());
  int loadedStreams = 0;
  owner.Steps({[&](HWND d) { Click(d, CVideoDlg::kLoad); },
               [&](HWND) {
                 // Counted while the dialog is still open, to show that the stream was there
                 // before Cancel took it away.
                 loadedStreams = track.GetAviTable().count;
                 Press(VK_ESCAPE);
               }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(loadedStreams, 1);
  EXPECT_EQ(track.GetAviTable().count, 0);
  EXPECT_EQ(track.GetKind(), 0);
}

TEST_F(VideoDlgTest, RemovingTheVideoResetsTheSpinsAndLocksCancelForATrackThatHadOne) {
  g_choice = Win(Clip());
  CVideoDlgTrack track;
  {
    // A first run loads the clip and confirms it, so the dialog under test opens on a track with a
    // video.
    Owner owner;
    CVideoDlg first(Block(0, 0), L"", 0, &track, owner.wnd());
    owner.Steps({[&](HWND d) { Click(d, CVideoDlg::kLoad); }, [&](HWND d) { Click(d, IDOK); }});
    ASSERT_EQ(first.DoModal(), IDOK);
  }
  ASSERT_EQ(track.GetKind(), 3);
  Owner owner;
  CVideoDlg dialog(Block(0, 99), L"", 0, &track, owner.wnd());
  int endPos = 0;
  BOOL cancel = TRUE;
  owner.Steps({[&](HWND d) {
                 Click(d, CVideoDlg::kRemove);
                 // UDM_GETPOS returns the position in the low word only; the high word is an error
                 // mark and has to be cut off. The block ended at frame 99, so 1000 shows the spin
                 // was reset.
                 endPos = static_cast<short>(LOWORD(::SendMessageW(Item(d, CVideoDlg::kEndSpin + 3), UDM_GETPOS, 0, 0)));
                 cancel = ::IsWindowEnabled(Item(d, IDCANCEL));
               },
               [&](HWND d) { Click(d, IDOK); }});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(endPos, 1000);
  EXPECT_FALSE(cancel);
  EXPECT_EQ(track.GetAviTable().count, 0);
}

// Records the help topics asked for and answers everything else with nothing: no skin values, no
// keyboard handler.
class CHelpHost : public IJorvoDialogHost {
 public:
  void ShowHelpTopic(CCRMHelp&, DWORD helpId, UINT) override { topics.push_back(helpId); }
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return nullptr; }
  std::vector<DWORD> topics;
};

TEST_F(VideoDlgTest, HelpOpensItsTopicAndTheHiddenControlsStayHidden) {
  CHelpHost host;
  IJorvoDialogHost* previous = GetJorvoDialogHost();
  // The host is installed for the whole process and is a local here, so it must be put back before
  // the test returns.
  SetJorvoDialogHost(&host);
  Owner owner;
  CVideoDlgTrack track;
  CVideoDlg dialog(Block(0, 10), L"", 0, &track, owner.wnd());
  bool swapShown = true, rootSpinShown = true;
  owner.Steps({[&](HWND d) {
                 swapShown = ::IsWindowVisible(Item(d, CVideoDlg::kSwap)) != FALSE;
                 rootSpinShown = ::IsWindowVisible(Item(d, CVideoDlg::kRootSpin)) != FALSE;
                 Click(d, CVideoDlg::kHelp);
               },
               [&](HWND d) { Click(d, IDOK); }});
  // EXPECT rather than ASSERT: a failed ASSERT would leave the function before the next line and
  // keep a pointer to the destroyed host installed.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  SetJorvoDialogHost(previous);
  // Compares the whole list, so the topic must have been opened exactly once.
  EXPECT_EQ(host.topics, std::vector<DWORD>{67079});
  EXPECT_FALSE(swapShown);
  EXPECT_FALSE(rootSpinShown);
}

TEST_F(VideoDlgTest, TheStreamAddressIsTakenOnlyOnOk) {
  struct SCase {
    const char* name;
    const wchar_t* typed;
    UINT key;
    const wchar_t* after;
    bool taken;
  };
  // An empty address is a valid answer: it is the key, not the text, that decides whether the
  // address is taken.
  const SCase cases[] = {
      {"an empty address confirmed", L"", VK_RETURN, L"", true},
      {"a new address confirmed", L"http://127.0.0.1:8080/live", VK_RETURN, L"http://127.0.0.1:8080/live", true},
      {"cancel after editing", L"http://elsewhere/", VK_ESCAPE, L"http://old/stream", false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    std::wstring url = L"http://old/stream";
    std::wstring shown, caption;
    owner.Steps({[&](HWND d) {
      caption = TextOf(d);
      // Read before the field is overwritten, so this is the address the dialog opened with.
      shown = TextOf(Item(d, CVideoConfigStreamingDlg::kUrlEdit));
      ::SetWindowTextW(Item(d, CVideoConfigStreamingDlg::kUrlEdit), c.typed);
      Press(c.key);
    }});
    EXPECT_EQ(EditStreamAddress(url, owner.wnd()), c.taken);
    EXPECT_EQ(shown, L"http://old/stream");
    EXPECT_EQ(caption, L"Konfiguration des Internet Video Streamings");
    EXPECT_EQ(url, c.after);
  }
}

TEST_F(VideoDlgTest, TheEnginesStreamAddressIsTheUsersSettingAndShowsAgain) {
  std::filesystem::create_directories(Root());
  const std::wstring ini = Win(Root() + "/user-stream.ini");
  // Sends the settings to a file in the test's own folder. It has to come before the first store,
  // or the user's real setting would be changed.
  settings_detail::SetSettingsIniPathsForTesting(ini, L"");
  // Reads the setting through a fresh object rather than the engine's getter, so it sees what was
  // really stored. The default "-unset-" tells a missing entry from a stored empty address, which
  // the last case depends on.
  auto stored = [] {
    CRegString setting(L"VideoEngine", L"StreamURL", L"-unset-", CJorvoDRBase::ePerUser);
    setting.Load();
    return std::wstring(static_cast<const wchar_t*>(setting));
  };
  SetVideoStreamUrl(L"http://old/stream");
  EXPECT_EQ(stored(), L"http://old/stream");
  struct SCase {
    const char* name;
    const wchar_t* typed;
    UINT key;
    const wchar_t* after;
  };
  // The order matters: each case starts from the address the one before left, so the cancelled
  // case expects the first case's address.
  const SCase cases[] = {
      {"a new address confirmed", L"http://127.0.0.1:8080/live", VK_RETURN, L"http://127.0.0.1:8080/live"},
      {"cancel after editing", L"http://elsewhere/", VK_ESCAPE, L"http://127.0.0.1:8080/live"},
      {"an empty address confirmed", L"", VK_RETURN, L""},
  };
  std::wstring before = L"http://old/stream";
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    std::wstring shown;
    owner.Steps({[&](HWND d) {
      shown = TextOf(Item(d, CVideoConfigStreamingDlg::kUrlEdit));
      ::SetWindowTextW(Item(d, CVideoConfigStreamingDlg::kUrlEdit), c.typed);
      Press(c.key);
    }});
    EXPECT_EQ(EditVideoStreamAddress(owner.wnd()), c.key == VK_RETURN);
    EXPECT_EQ(shown, before) << "the dialog does not show the stored address";
    EXPECT_EQ(GetVideoStreamUrl(), c.after);
    // The store is checked after each case, as a confirmed address has to be written at once and a
    // cancelled one not at all.
    EXPECT_EQ(stored(), c.after);
    // Carries the result over as the text the next dialog must show.
    before = c.after;
  }
  settings_detail::SetSettingsIniPathsForTesting(L"", L"");
}

}  // namespace
