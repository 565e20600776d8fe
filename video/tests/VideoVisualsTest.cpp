// The visual list and the visual files: the display names, the "*.vis"
// files of the source folder in name order (case aside), the steps through
// the list with their wraps and the automatic change's return, the loading
// at the next frame's start through the installed loader, and the stored
// slot record with its version rule.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoMonitorDlg.h"
#include "video/VideoSlotRecord.h"
#include "visuals/effects/EffectCatalogue.h"

namespace {

using sonvera::testing::RunTool;

// The old folder goes first, so files left by an earlier run cannot turn up in the listing. The
// result is a host path with an empty "Visuals" folder inside it; the engine is given it through
// Win.
std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/visuals-" + name;
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder + "/Visuals"});
  return folder;
}

// Only the file's name matters to these tests, since the fixture's loader never reads the content.
// The temporary stream closes at the end of the statement, so the file is complete on return.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so a bare name such as
// "spectrum" comes back whole.
std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// A loaded visual; the built-in spectrum has its visualiser slot 16.
class CLoaded : public IVideoArrangement {
 public:
  explicit CLoaded(std::wstring path) : m_path(std::move(path)) {}
  int GetSlotKind(int n) override { return HasSlot(n) ? kVideoKind : 0; }
  int GetSlotUsed(int n) override { return HasSlot(n) ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int n) override { return HasSlot(n) ? &slot : nullptr; }
  // The three slot getters all ask here, so they cannot disagree. Only an arrangement whose path
  // is "spectrum" has the slot; a file's or "power"'s reports none.
  bool HasSlot(int n) const { return n == CVideoEngine::kVisualiserSlot && m_path == L"spectrum"; }
  // Public, so that FakeBuiltIn can fill it. GetVideoSlot hands out its address, which holds only
  // as long as this arrangement lives.
  SVideoSlot slot;
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return m_path; }

 private:
  std::wstring m_path;
};

// The paths given to FakeLoader, in order, refused ones included because they are noted before the
// check. The built-in visuals come through FakeBuiltIn and leave no entry.
std::vector<std::wstring> g_loads;
// Refuses every file whose name holds "broken".
std::unique_ptr<IVideoArrangement> FakeLoader(const std::wstring& path) {
  g_loads.push_back(path);
  if (path.find(L"broken") != std::wstring::npos) return nullptr;
  return std::make_unique<CLoaded>(path);
}
// The slot the next built-in spectrum starts with.
SVideoSlot& FakeBuiltInSlot() {
  // Static, so a test can set it before the engine asks for the spectrum. FakeBuiltIn copies it,
  // so what the engine then changes in the loaded slot does not come back here; what a test sets
  // stays for later loads.
  static SVideoSlot slot;
  return slot;
}
// The kind is turned into a word that serves as the path, which lets a test tell the built-in
// visuals apart through Own(). A kind other than the analyzer and the power display gives "none".
std::unique_ptr<IVideoArrangement> FakeBuiltIn(int kind) {
  auto loaded = std::make_unique<CLoaded>(kind == CVideoEngine::kVisualAnalyzer   ? L"spectrum"
                                          : kind == CVideoEngine::kVisualPowerOut ? L"power"
                                                                                  : L"none");
  loaded->slot = FakeBuiltInSlot();
  return loaded;
}

// The active deck: its song's path as the test sets it.
class CDeck : public IVideoArrangement {
 public:
  int GetSlotKind(int) override { return 0; }
  int GetSlotUsed(int) override { return 0; }
  SVideoSlot* GetVideoSlot(int) override { return nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 1; }
  std::wstring GetFilePath() override { return song; }
  std::wstring song;
};

// Milliseconds in a DWORD, so adding to it wraps modulo 2^32. Time moves only when a test changes
// it.
DWORD g_now = 5000;
DWORD FakeNow() { return g_now; }

// The engine's surroundings in plain members that a test sets directly. It belongs to the fixture
// rather than to an engine, so `disabled` outlives an engine and a second one finds the stored
// setting.
class CHost : public IVideoEngineHost {
 public:
  // "VideoEngine"/"DisableVisualizer" as the settings hold it; the
  // other settings have their defaults.
  int GetProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
    if (std::wstring(section) == L"VideoEngine" && std::wstring(key) == L"DisableVisualizer") return disabled;
    return def;
  }
  void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
    if (std::wstring(section) == L"VideoEngine" && std::wstring(key) == L"DisableVisualizer") {
      disabled = value;
      // Counts each write, even one that stores the same value, so a test can show that the
      // setting is not written again needlessly.
      ++disabledWrites;
    }
  }
  int disabled = 0;
  int disabledWrites = 0;
  // Not owned: the test's local deck. Null stands for no deck, and the playing song's path is then
  // empty.
  IVideoArrangement* deck = nullptr;
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return main; }
  HWND main = nullptr;
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 0; }
  int AlwaysShowVisualizer() override { return 0; }
  int GetActiveDeck() override { return 0; }
  // Deck 0 is the only one, matching GetActiveDeck.
  IVideoArrangement* GetDeckArrangement(int n) override { return n == 0 ? deck : nullptr; }
  std::wstring GetPlayingSongPath() override { return deck != nullptr ? deck->GetFilePath() : std::wstring(); }
};

// Installs the fake clock, loader and built-in visuals around one engine and puts the earlier ones
// back afterwards. No real visual file is read, and time passes only through g_now.
class VideoVisuals : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is in place before the engine is made, since a new engine already answers by the
    // stored setting, as the start-up test checks.
    SetVideoEngineHost(&host);
    g_now = 5000;
    // Each of these setters returns what was installed before; it is kept for TearDown.
    m_clock = SetVideoEngineClock(&FakeNow);
    m_loader = SetVideoVisualLoader(&FakeLoader);
    m_builtIn = SetVideoBuiltInVisual(&FakeBuiltIn);
    g_loads.clear();
    engine = std::make_unique<CVideoEngine>();
    // The running test's name goes into the folder name, so two tests of this fixture do not share
    // files.
    root = Folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // The engine goes first, while its host, clock and loaders are still installed.
    engine.reset();
    SetVideoVisualLoader(m_loader);
    SetVideoBuiltInVisual(m_builtIn);
    SetVideoEngineClock(m_clock);
    SetVideoEngineHost(nullptr);
  }
  // The engine's frame start, `ms` after the last one.
  void FrameAfter(DWORD ms) {
    // The clock moves before the frame, so the frame already sees the full `ms` as passed.
    g_now += ms;
    engine->UpdateState();
  }
  // Three visuals, listed A, b, c.
  void ThreeVisuals() {
    // Created out of order, so the listing A, b, c comes from the engine's sorting and not from
    // the order of creation.
    for (const char* name : {"b.vis", "A.vis", "c.vis"}) Touch(root + "/Visuals/" + name);
    engine->EnumerateVisuals(Win(root));
    ASSERT_EQ(engine->GetVisualList().size(), 3u);
  }
  // "(none)" in brackets means that there is no arrangement at all. It differs from "none", the
  // path of the built-in visual shown when visuals are off.
  std::wstring Own() {
    IVideoArrangement* own = engine->GetOwnArrangement();
    return own != nullptr ? own->GetFilePath() : L"(none)";
  }

  CHost host;
  std::unique_ptr<CVideoEngine> engine;
  std::string root;
  VideoVisualLoader m_loader = nullptr;
  VideoBuiltInVisual m_builtIn = nullptr;
  VideoEngineClock m_clock = nullptr;
};

}  // namespace

TEST(VideoVisualNames, TheDisplayNameOfASetupFile) {
  // A leading number goes together with its underscore, but later underscores stay: "1_Big_Bang"
  // gives "Big_Bang". The dot in the folder "P.d" is not taken for an extension, and a name
  // without a folder works too.
  const struct {
    const wchar_t* path;
    const wchar_t* name;
  } cases[] = {{L"C:\\P\\Visuals\\03_Fire.vis", L"Fire"},
               {L"C:\\P\\Visuals\\Kaleidoscope.vis", L"Kaleidoscope"},
               {L"C:\\P\\Visuals\\1_Big_Bang.vis", L"Big_Bang"},
               {L"C:\\P.d\\Visuals\\plain", L"plain"},
               {L"Wave.vis", L"Wave"}};
  for (const auto& c : cases) EXPECT_EQ(CVideoEngine::VisualDisplayName(c.path), c.name) << c.path;
}

TEST(VideoVisualNames, TheSourceTypes) {
  EXPECT_EQ(CVideoEngine::SourceFolderOf(3), L"Visuals\\");
  EXPECT_EQ(CVideoEngine::SourceFolderOf(7), L"Visuals\\Fixed\\");
  EXPECT_EQ(CVideoEngine::SourceFolderOf(0), L"");
  EXPECT_EQ(CVideoEngine::SourceFolderOf(9), L"");
  // Only the visualisers and the film have a name among the menu's types.
  std::vector<std::wstring> named;
  // Empty names are skipped, so the single expected entry means that one of these six types has a
  // name and the other five give an empty string.
  for (int type : {3, 1, 5, 2, 4, 0})
    if (!CVideoEngine::SourceTypeNameOf(type).empty()) named.push_back(CVideoEngine::SourceTypeNameOf(type));
  EXPECT_EQ(named, std::vector<std::wstring>{L"Visualizer"});
}

TEST_F(VideoVisuals, SetupFilesAreListedInNameOrderCaseAside) {
  // "b.vis" comes before "B2.VIS" because '.' sorts before '2' once case is ignored. The
  // upper-case extension counts as well, while "d.txt" is left out.
  for (const char* name : {"b.vis", "A.vis", "c.vis", "d.txt", "B2.VIS"}) Touch(root + "/Visuals/" + name);
  // A folder whose name ends in ".vis" must not be listed as a visual.
  RunTool({"mkdir", "-p", root + "/Visuals/e.vis"});
  engine->EnumerateVisuals(Win(root));
  std::vector<std::wstring> names;
  for (const std::wstring& path : engine->GetVisualList()) names.push_back(NameOf(path));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A.vis", L"b.vis", L"B2.VIS", L"c.vis"}));
  // The list holds full mapped paths, not bare names.
  EXPECT_EQ(engine->GetVisualList().front(), Win(root + "/Visuals/A.vis"));
  // A folder without setup files gives no list.
  RunTool({"sh", "-c", "rm -f '" + root + "'/Visuals/*"});
  // The rm has no -r and so leaves the folder "e.vis" standing; the list must be empty all the
  // same. It also shows that a new enumeration replaces the old list instead of adding to it.
  engine->EnumerateVisuals(Win(root));
  EXPECT_TRUE(engine->GetVisualList().empty());
}

TEST_F(VideoVisuals, StepsWrapAtBothEndsOfTheList) {
  ThreeVisuals();
  // From the last position, 2, the next step wraps to 0, and from there the previous step wraps
  // back to 2. The requests are served by TakeVisualRequests directly, so no frame or clock is
  // needed.
  engine->LoadVisualAt(2);
  engine->RequestNextVisual();
  engine->TakeVisualRequests();
  EXPECT_EQ(engine->GetVisualPosition(), 0);
  EXPECT_EQ(NameOf(Own()), L"A.vis");
  engine->RequestPreviousVisual();
  engine->TakeVisualRequests();
  EXPECT_EQ(engine->GetVisualPosition(), 2);
  EXPECT_EQ(NameOf(Own()), L"c.vis");
  EXPECT_EQ(engine->GetVisualKind(), CVideoEngine::kVisualFile);
  EXPECT_EQ(engine->GetVisualPath(), Own());
}

TEST_F(VideoVisuals, BrowsingBackToTheStartSwitchesTheAutomaticChangeOnAgain) {
  ThreeVisuals();
  // Position 1 is where the browsing starts. The manual steps go 1 to 2, 2 to 0 and 0 to 1; the
  // first switches the automatic change off, and only the arrival back at 1 switches it on.
  engine->LoadVisualAt(1);
  engine->SetAutoChange(1);
  engine->NextVisual(0);
  EXPECT_EQ(engine->IsAutoChange(), 0) << "a manual step stops it";
  engine->NextVisual(0);
  EXPECT_EQ(engine->IsAutoChange(), 0);
  engine->NextVisual(0);  // back at b
  EXPECT_EQ(engine->GetVisualPosition(), 1);
  EXPECT_EQ(engine->IsAutoChange(), 1);
  // Backwards the same, in any source type.
  engine->PreviousVisual(0);
  // The way back is 1 to 0, 0 to 2 and 2 to 1, again a full round of the three visuals.
  engine->PreviousVisual(0);
  engine->PreviousVisual(0);
  EXPECT_EQ(engine->IsAutoChange(), 1);
  // An automatic step leaves it on.
  engine->NextVisual(1);
  // The argument tells the two kinds of step apart: 1 is an automatic step, 0 a manual one that
  // stops the automatic change.
  EXPECT_EQ(engine->IsAutoChange(), 1);
}

TEST_F(VideoVisuals, RequestsAreLoadedAtTheNextFramesStart) {
  ThreeVisuals();
  engine->RequestVisual(1);
  EXPECT_TRUE(g_loads.empty()) << "nothing loads on the asking thread";
  engine->UpdateState();
  ASSERT_EQ(g_loads.size(), 1u);
  EXPECT_EQ(NameOf(g_loads[0]), L"b.vis");
  EXPECT_EQ(NameOf(Own()), L"b.vis");
  // A position outside the list loads nothing.
  engine->RequestVisual(7);
  // The list has positions 0 to 2, so the request for 7 is dropped and the loader is not even
  // asked.
  engine->UpdateState();
  EXPECT_EQ(g_loads.size(), 1u);
  // A chosen file.
  engine->RequestVisualFile(L"C:\\Setups\\Mine.vis");
  engine->UpdateState();
  EXPECT_EQ(Own(), L"C:\\Setups\\Mine.vis");
  // Choosing a file by hand stops the automatic change, which was on when the engine started.
  EXPECT_EQ(engine->IsAutoChange(), 0);
}

TEST_F(VideoVisuals, AFileThatCannotBeReadLeavesNoOwnArrangement) {
  engine->RequestVisualFile(L"C:\\Setups\\Mine.vis");
  engine->UpdateState();
  EXPECT_EQ(Own(), L"C:\\Setups\\Mine.vis");
  // A visual is already loaded at this point, so the checks show that a failed load does not fall
  // back to it: both the arrangement and the path are gone.
  EXPECT_EQ(engine->LoadVisual(L"C:\\Setups\\broken.vis"), 0);
  EXPECT_EQ(engine->GetOwnArrangement(), nullptr);
  EXPECT_EQ(engine->GetVisualPath(), L"");
  // No path, or no list to step through: the spectrum.
  EXPECT_EQ(engine->LoadVisual(std::wstring()), 0);
  // The 0 returned for an empty path does not mean that nothing shows: the spectrum has been
  // loaded. The list was never filled in this test, so the step below ends at the spectrum too.
  EXPECT_EQ(Own(), L"spectrum");
  engine->NextVisual(0);
  EXPECT_EQ(Own(), L"spectrum");
  EXPECT_EQ(engine->GetVisualKind(), CVideoEngine::kVisualAnalyzer);
}

// A real window, since PeekMessageW needs a handle whose message queue it can look into. It is a
// popup without a parent and is never shown.
class CMainStandIn : public CWnd {
 public:
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  }
};

// The spectrum's slot becomes a visualiser slot on the automatic visual; the
// main window hears no note of it (it would hand it to the playing deck).
TEST_F(VideoVisuals, TheBuiltInSpectrumsSlotIsSwitchedToTheVisualiserAndNoNoteGoesToTheMainWindow) {
  CMainStandIn main;
  ASSERT_TRUE(main.Make());
  host.main = main.GetSafeHwnd();
  // Set before LoadVisual, because the slot is copied while the spectrum loads. The 0x2C0 bits are
  // there to be cleared and the one-frame bit to be kept.
  FakeBuiltInSlot().flags1 = 0x2C0 | kVideoSlotOneFrame;
  engine->LoadVisual(std::wstring());
  ASSERT_EQ(Own(), L"spectrum");
  SVideoSlot* slot = engine->GetOwnArrangement()->GetVideoSlot(CVideoEngine::kVisualiserSlot);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->flags1, kVideoSlotVisualiser | kVideoSlotOneFrame) << "bits 0x2C0 go, the visualiser comes";
  EXPECT_EQ(slot->flags2 & kVideoSlotActive, kVideoSlotActive);
  for (int w = 0; w < SVideoSlot::kKeyWords; ++w) {
    // A key's number splits into word and bit: number / 32 is the word and number % 32 the bit.
    // Key 110, for example, would be word 3, bit 14, the value 0x4000. Every other word must be
    // zero, so no second key may be held.
    const DWORD want = w == kVidEffKeyAutomaticVisual / 32 ? 1u << (kVidEffKeyAutomaticVisual % 32) : 0u;
    EXPECT_EQ(slot->effectKeys[w], want) << "word " << w;
    EXPECT_EQ(slot->heldKeys[w], want) << "word " << w;
  }
  EXPECT_EQ(slot->baseNote, kVideoVisualiserBaseNote);
  // The slot came without a base note and gets the default range, 47 down to 47 - 11 = 36.
  EXPECT_EQ(slot->highNote, 47);
  EXPECT_EQ(slot->lowNote, 36);
  MSG message{};
  // The same message as lower and upper limit filters out all others. The call does not wait, so
  // false means that no such message is queued for the window.
  EXPECT_FALSE(::PeekMessageW(&message, main.GetSafeHwnd(), kMsgVideoVisualiserNote, kMsgVideoVisualiserNote,
                              PM_REMOVE))
      << "the spectrum's note would reach the playing deck";
  // A visual file brings none either.
  engine->RequestVisualFile(L"C:\\Setups\\Mine.vis");
  engine->UpdateState();
  EXPECT_FALSE(::PeekMessageW(&message, main.GetSafeHwnd(), kMsgVideoVisualiserNote, kMsgVideoVisualiserNote,
                              PM_REMOVE));
  // The engine lives on until TearDown, so the host stops handing out the handle before the window
  // goes.
  host.main = nullptr;
  main.DestroyWindow();
}

TEST(VideoVisualiserSwitch, ASlotWithItsOwnBaseNoteAnswersTheElevenNotesBelowIt) {
  SVideoSlot slot;
  // The slot's own base note becomes the upper end and the lower end is 72 - 11 = 61, twelve notes
  // counting both ends. The default range is not used here.
  slot.baseNote = 72;
  slot.rendererIndex = 4;
  SwitchSlotToVisualizer(&slot);
  EXPECT_EQ(slot.highNote, 72);
  EXPECT_EQ(slot.lowNote, 61);
  EXPECT_EQ(slot.rendererIndex, 4) << "the renderer the slot was made with draws on";
  // A null slot is accepted and nothing is done; the check is that the call returns.
  SwitchSlotToVisualizer(nullptr);
}

// ---- the automatic change -----------------------------------------------------

TEST_F(VideoVisuals, TheAutomaticChangeStepsEveryHalfHourWithoutANewSong) {
  ThreeVisuals();
  ASSERT_EQ(engine->IsAutoChange(), 1) << "an engine starts with the automatic change on";
  engine->LoadVisualAt(0);
  // The half hour counts from LoadVisualAt. One millisecond short must not step; the next frame
  // brings the sum to exactly the interval, which is enough.
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs - 1);
  EXPECT_EQ(engine->GetVisualPosition(), 0) << "a millisecond early";
  FrameAfter(1);
  EXPECT_EQ(engine->GetVisualPosition(), 1);
  EXPECT_EQ(NameOf(Own()), L"b.vis");
  EXPECT_EQ(engine->IsAutoChange(), 1) << "an automatic step leaves it on";
  // The next half hour counts from that change, and the list wraps.
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs / 2);
  // Half an interval after the change at b nothing may step, and the second half completes the
  // interval. Had the count not restarted at that change, the times would not fit.
  EXPECT_EQ(engine->GetVisualPosition(), 1);
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs / 2);
  EXPECT_EQ(engine->GetVisualPosition(), 2);
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs);
  EXPECT_EQ(engine->GetVisualPosition(), 0);
  // The clock's wrap after 49.7 days is no jump.
  g_now = 0xFFFFFF00u;
  engine->LoadVisualAt(0);
  // 0xFFFFFF00 + 0x200 wraps to 0x100, a smaller number than the start. The unsigned difference is
  // still 0x200, that is 512 ms, far below the interval. Comparing the two times directly instead
  // of their difference would go wrong here.
  FrameAfter(0x200);
  EXPECT_EQ(engine->GetVisualPosition(), 0);
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs);
  EXPECT_EQ(engine->GetVisualPosition(), 1);
}

TEST_F(VideoVisuals, ANewSongStepsToTheNextVisualTheFirstSongShowsTheFirst) {
  ThreeVisuals();
  // The song is empty at first, which counts as no song, so the first frame steps nowhere.
  CDeck deck;
  host.deck = &deck;
  engine->LoadVisualAt(2);
  FrameAfter(40);
  EXPECT_EQ(engine->GetVisualPosition(), 2) << "no song yet";
  deck.song = L"C:\\Music\\One.mp3";
  FrameAfter(40);
  EXPECT_EQ(engine->GetVisualPosition(), 0) << "the first song of the run shows the first visual";
  FrameAfter(40);
  EXPECT_EQ(engine->GetVisualPosition(), 0) << "the same song changes nothing";
  // The rows build on each other, starting from position 0 with "One" as the last song. Only the
  // last song is remembered, not a history, and an empty path does not replace it. That is why
  // "Two" after the empty deck is no change, while "One" after "Three" is.
  const struct {
    const wchar_t* song;
    int position;  // after the frame
    const char* why;
  } steps[] = {
      {L"C:\\Music\\Two.mp3", 1, "a new song: the next visual"},
      {L"c:\\music\\TWO.MP3", 1, "the same path, case aside"},
      {L"", 1, "a deck without a song brings none"},
      {L"C:\\Music\\Two.mp3", 1, "the song after the empty deck is the same as before"},
      {L"C:\\Music\\Three.mp3", 2, "a new song"},
      {L"C:\\Music\\One.mp3", 0, "a song played before is new after another, and the list wraps"},
  };
  for (const auto& step : steps) {
    deck.song = step.song;
    FrameAfter(40);
    EXPECT_EQ(engine->GetVisualPosition(), step.position) << step.why;
  }
  // The song's change restarts the half hour.
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs - 100);
  // The last row of the table changed the visual, so the count began at that frame. 100 ms are
  // still missing here, and the next frame completes the interval exactly.
  EXPECT_EQ(engine->GetVisualPosition(), 0);
  FrameAfter(100);
  EXPECT_EQ(engine->GetVisualPosition(), 1);
  // Only the active deck's song counts.
  host.deck = nullptr;
  // Without a deck the host gives an empty song path, which steps nothing.
  FrameAfter(40);
  EXPECT_EQ(engine->GetVisualPosition(), 1);
}

TEST_F(VideoVisuals, NoAutomaticChangeWhenItIsOffOrNoVisualShows) {
  ThreeVisuals();
  CDeck deck;
  host.deck = &deck;
  // A visual chosen from the menu stops the automatic change.
  engine->RequestVisual(1);
  FrameAfter(40);
  ASSERT_EQ(engine->IsAutoChange(), 0);
  deck.song = L"C:\\Music\\One.mp3";
  FrameAfter(40);
  // Neither a new song nor a full interval moves the visual while the change is off.
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs);
  EXPECT_EQ(engine->GetVisualPosition(), 1);
  // "Automatic" switches it on again (the visual shown is loaded again) ...
  const size_t loads = g_loads.size();
  engine->ToggleAutoChange();
  EXPECT_EQ(engine->IsAutoChange(), 1);
  // The frame serves the reload that the toggle asked for. Exactly one more load, of b at position
  // 1, shows that nothing stepped along with it.
  FrameAfter(40);
  ASSERT_EQ(g_loads.size(), loads + 1);
  EXPECT_EQ(NameOf(g_loads.back()), L"b.vis");
  deck.song = L"C:\\Music\\Two.mp3";
  FrameAfter(40);
  // From position 1 a plain step would have led to 2, so 0 shows that the first visual was chosen.
  // "One" came while the change was off and did not use up the first song.
  EXPECT_EQ(engine->GetVisualPosition(), 0) << "the first song of the run, with the change on";
  // ... and off.
  engine->ToggleAutoChange();
  EXPECT_EQ(engine->IsAutoChange(), 0);
  deck.song = L"C:\\Music\\Three.mp3";
  FrameAfter(40);
  EXPECT_EQ(engine->GetVisualPosition(), 0);
  // "Spektrum" stops it too; with visuals off nothing steps even when on.
  engine->SetAutoChange(1);
  // The change is switched on just before, so that the request can be seen to stop it.
  engine->RequestAnalyzer();
  FrameAfter(40);
  EXPECT_EQ(engine->IsAutoChange(), 0);
  EXPECT_EQ(Own(), L"spectrum");
  engine->SwitchVisualOff();
  FrameAfter(40);
  // Switched on only after the frame has served the switching off, so it is really on for the next
  // frame. That frame brings a new song and a full interval together, and still "none" stays.
  engine->SetAutoChange(1);
  deck.song = L"C:\\Music\\Four.mp3";
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs);
  EXPECT_EQ(Own(), L"none");
  EXPECT_EQ(engine->GetVisualKind(), CVideoEngine::kVisualNone);
}

TEST_F(VideoVisuals, ASlideShowIsNotReplacedByANewSong) {
  ThreeVisuals();
  CDeck deck;
  host.deck = &deck;
  engine->LoadVisualAt(0);
  ASSERT_EQ(engine->IsAutoChange(), 1);
  engine->ShowSlideFolder(L"C:\\Bilder\\");
  FrameAfter(40);
  ASSERT_EQ(engine->GetSourceType(), 5);
  // The pointer is kept because the check below is about the very same arrangement, not merely one
  // of the same kind.
  IVideoArrangement* show = engine->GetOwnArrangement();
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(engine->IsAutoChange(), 0);
  deck.song = L"C:\\Music\\One.mp3";
  FrameAfter(40);
  deck.song = L"C:\\Music\\Two.mp3";
  // The second song and the full interval fall into one frame, so both reasons for a step are
  // tried at once.
  FrameAfter(CVideoEngine::kAutoChangeIntervalMs);
  EXPECT_EQ(engine->GetOwnArrangement(), show) << "the slide show gave way to a visual";
}

TEST_F(VideoVisuals, AVisualRequestedInAFrameIsNotSteppedAwayFromInTheSame) {
  ThreeVisuals();
  engine->LoadVisualAt(0);
  // The clock moves without a frame, so the request and the end of the half hour meet in the same
  // UpdateState. Position 1 means one step; if both had been served it would be 2.
  g_now += CVideoEngine::kAutoChangeIntervalMs;
  // The half hour is over, but the frame serves the manual step first and
  // the automatic change waits for a frame without a request.
  engine->RequestNextVisual();
  engine->UpdateState();
  EXPECT_EQ(engine->GetVisualPosition(), 1);
}

TEST_F(VideoVisuals, TheFirstVisualAtStartUpAndTheSettingThatKeepsVisualsOff) {
  // A folder without setup files: the spectrum.
  engine->LoadFirstVisual(Win(root));
  EXPECT_EQ(Own(), L"spectrum");
  EXPECT_EQ(engine->GetVisualKind(), CVideoEngine::kVisualAnalyzer);
  // With them, the first of the list.
  engine = std::make_unique<CVideoEngine>();
  // Assigning to `engine` destroyed the old one only after the new one was built, so two engines
  // exist for a moment at each such replacement.
  for (const char* name : {"b.vis", "A.vis", "c.vis"}) Touch(root + "/Visuals/" + name);
  engine->LoadFirstVisual(Win(root));
  EXPECT_EQ(NameOf(Own()), L"A.vis");
  EXPECT_EQ(engine->GetVisualKind(), CVideoEngine::kVisualFile);
  // An engine that already has an arrangement of its own keeps it.
  engine->LoadVisualAt(2);
  // Position 2 is chosen so that a fresh start, which would show A, could be told from keeping c.
  engine->LoadFirstVisual(Win(root));
  EXPECT_EQ(NameOf(Own()), L"c.vis");
  // "No Visualizer" is kept in the settings ...
  engine->SwitchVisualOff();
  FrameAfter(40);
  EXPECT_EQ(host.disabled, 1);
  // ... and a new engine starts with visuals off.
  engine = std::make_unique<CVideoEngine>();
  EXPECT_EQ(engine->IsVisualizerDisabled(), 1);
  // Called without a folder here. The stored setting wins over the start-up visual, and not even
  // the spectrum is shown.
  engine->LoadFirstVisual();
  FrameAfter(40);
  EXPECT_EQ(Own(), L"none");
  EXPECT_EQ(engine->GetVisualKind(), CVideoEngine::kVisualNone);
  // A visual shown again clears it, written once.
  const int writes = host.disabledWrites;
  // The first visual shown again writes 0. The power display then finds the setting cleared
  // already and must not write it once more, hence `writes + 1` for both requests.
  engine->RequestAnalyzer();
  FrameAfter(40);
  EXPECT_EQ(host.disabled, 0);
  engine->RequestPowerOut();
  FrameAfter(40);
  EXPECT_EQ(engine->GetVisualKind(), CVideoEngine::kVisualPowerOut);
  EXPECT_EQ(host.disabledWrites, writes + 1);
  EXPECT_EQ(Own(), L"power");
}

// ---- the stored slot record ---------------------------------------------------

namespace {

// P, the position of the five ints after the ten lists, of a written block.
int ListsEnd(const SVideoSlotRecord& r) {
  // The lists begin at byte 280, each a 4-byte count followed by that many 4-byte values. With ten
  // empty lists the result is 280 + 10 * 4 = 320; three entries in one list make it 332.
  // Everything behind the lists moves with it, so the tests give later positions relative to this
  // one.
  int p = 280;
  for (int k = 0; k < 10; ++k) p += 4 + 4 * r.listCounts[k];
  return p;
}

// The version follows the five ints: 5 * 4 = 20 bytes after the lists' end.
void PutVersion(std::vector<uint8_t>& block, int p, int32_t version) { std::memcpy(&block[p + 20], &version, 4); }

}  // namespace

TEST(VideoSlotRecord, AWrittenRecordReadsBackAsTheSlot) {
  SVideoSlot slot;
  slot.flags1 = kVideoSlotVisualiser | kVideoSlotFadeByLevel;
  slot.flags2 = kVideoSlotActive;
  slot.fadeLevel = 40000;
  slot.rendererIndex = 5;
  slot.rendererFlags = 0x30;
  slot.effectKeys[3] = 0x4000;  // key 110
  // Bit 16 of word 0, so keys in two different words have to survive.
  slot.effectKeys[0] = 1u << 16;
  slot.envelopeMode = 2;
  slot.visualExplicit = 1;
  slot.visualMask = 5;
  slot.visualIndex = 3;
  // The character outside ASCII matters: the record holds the path as narrow text, so it is
  // converted on the way in and back again.
  slot.picture.picturePath = L"C:\\Bilder\\Urlaub\\Strand \u00fcber.jpg";
  slot.picture.displaySeconds = 9;
  slot.rendererPath = L"Visuals\\Fire.bmp";
  SVideoSlotRecord record;
  RecordFromSlot(slot, &record);
  // The lists are set on the record itself, after RecordFromSlot, which could otherwise overwrite
  // them. The entry between the two set ones keeps its initial value.
  record.listCounts[2] = 3;
  record.lists[2][0] = 7;
  record.lists[2][2] = -9;
  const std::vector<uint8_t> block = WriteVideoSlotRecord(record);
  // One list has three entries, so the lists end at 332 and the block is 332 + 856 = 1188 bytes
  // long.
  EXPECT_EQ(static_cast<int>(block.size()), ListsEnd(record) + 856);
  SVideoSlotRecord read;
  ASSERT_EQ(ReadVideoSlotRecord(block.data(), static_cast<int>(block.size()), &read), 1);
  EXPECT_EQ(read.version, kVideoSlotRecordVersion);
  EXPECT_EQ(read.listCounts[2], 3);
  EXPECT_EQ(read.lists[2][2], -9);
  // The entry just past the count of 3 reads as 0.
  EXPECT_EQ(read.lists[2][3], 0);
  SVideoSlot back;
  SlotFromRecord(read, &back);
  EXPECT_EQ(back.flags1, slot.flags1);
  EXPECT_EQ(back.flags2, slot.flags2);
  EXPECT_EQ(back.fadeLevel, 40000);
  EXPECT_EQ(back.rendererIndex, 5);
  EXPECT_EQ(back.rendererFlags, 0x30u);
  EXPECT_EQ(std::vector<DWORD>(back.effectKeys, back.effectKeys + 8),
            std::vector<DWORD>(slot.effectKeys, slot.effectKeys + 8));
  EXPECT_EQ(back.envelopeMode, 2);
  EXPECT_EQ(back.visualMask, 5);
  EXPECT_EQ(back.visualIndex, 3);
  EXPECT_EQ(back.picture.picturePath, slot.picture.picturePath);
  EXPECT_EQ(back.picture.displaySeconds, 9);
  EXPECT_EQ(back.rendererPath, slot.rendererPath);
}

TEST(VideoSlotRecord, ShortBlocksByTheirVersion) {
  SVideoSlotRecord record;
  std::vector<uint8_t> block = WriteVideoSlotRecord(record);
  const int p = ListsEnd(record);
  SVideoSlotRecord read;
  // Up to the five ints after the lists is required.
  EXPECT_EQ(ReadVideoSlotRecord(block.data(), p + 19, &read), 0);
  // 20 bytes after the lists are just the five ints, so this is the shortest block that reads. It
  // ends before the version, which then counts as 0.
  EXPECT_EQ(ReadVideoSlotRecord(block.data(), p + 20, &read), 1);
  EXPECT_EQ(read.version, 0);
  // Each row is one cut of the block: long enough for the version in `accepted`, too short for the
  // next one. At p + 800, for example, version 7 has everything it needs, while version 8 asks for
  // more.
  const struct {
    int end;
    int32_t accepted, refused;
  } cases[] = {{p + 500, 6, 7},  {p + 800, 7, 8},  {p + 825, 8, 9},
               {p + 830, 11, 12}, {p + 838, 12, 13}, {p + 850, 14, 15}};
  for (const auto& c : cases) {
    // Only the version in the block changes. The cut is made by the length passed to the reader,
    // not by shortening the block.
    PutVersion(block, p, c.accepted);
    EXPECT_EQ(ReadVideoSlotRecord(block.data(), c.end, &read), 1) << c.end - p << " version " << c.accepted;
    PutVersion(block, p, c.refused);
    EXPECT_EQ(ReadVideoSlotRecord(block.data(), c.end, &read), 0) << c.end - p << " version " << c.refused;
  }
  // A version number above those in the table is no reason to refuse: the full 856 bytes are
  // enough.
  PutVersion(block, p, 99);
  EXPECT_EQ(ReadVideoSlotRecord(block.data(), p + 856, &read), 1);
}

TEST(VideoSlotRecord, ABadListCountOrAnUnendedTextIsHandled) {
  SVideoSlotRecord record;
  std::vector<uint8_t> block = WriteVideoSlotRecord(record);
  const int32_t nine = 9;
  std::vector<uint8_t> bad = block;
  // The four empty lists before it are 4 bytes each, so the fifth count sits at 280 + 16 = 296. A
  // count of 9 refuses the whole block.
  std::memcpy(&bad[280 + 4 * 4], &nine, 4);  // the fifth list's count
  SVideoSlotRecord read;
  EXPECT_EQ(ReadVideoSlotRecord(bad.data(), static_cast<int>(bad.size()), &read), 0);
  // A text of 260 characters without its zero keeps 259 of them.
  const int p = ListsEnd(record);
  std::memset(&block[p + 28], 'a', 260);
  // Unlike a bad count, a text without its end does not refuse the block; it is cut to 259
  // characters so that the closing zero fits.
  ASSERT_EQ(ReadVideoSlotRecord(block.data(), static_cast<int>(block.size()), &read), 1);
  EXPECT_EQ(std::strlen(read.picturePath), 259u);
  // The members of a group cut in the middle before the cut are filled.
  SVideoSlotRecord cut;
  cut.visual[1] = 77;
  std::vector<uint8_t> withMask = WriteVideoSlotRecord(cut);
  SVideoSlotRecord partial;
  // Set beforehand to show that a member behind the cut keeps the value it had.
  partial.visual[2] = 5;
  // Version 15 with members missing: refused, but what came is read.
  EXPECT_EQ(ReadVideoSlotRecord(withMask.data(), p + 768, &partial), 0);
  // The cut at p + 768 falls between these two members. `p` still fits because this record's lists
  // are empty as well. A caller that gets 0 must not expect its record to be untouched.
  EXPECT_EQ(partial.visual[1], 77);
  EXPECT_EQ(partial.visual[2], 5);
}

// ---- the monitor's menu of visuals ---------------------------------------------

TEST(VideoVisualMenu, AHundredVisualsShowTheirFirst79InGroupsOfEight) {
  std::vector<std::wstring> visuals;
  // The number in front makes the display name differ from the file name: "5_V5.vis" must appear
  // as "V5".
  for (int n = 0; n < 100; ++n) visuals.push_back(L"C:\\P\\Visuals\\" + std::to_wstring(n) + L"_V" + std::to_wstring(n) + L".vis");
  const auto rows = CVideoMonitorDlg::BuildVisualMenu(visuals, CVideoEngine::kVisualFile, visuals[5]);
  std::vector<int> separatorsAfter;
  int entries = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Commands in this range stand for list positions, command minus kCmdFirstVisual. Comparing
    // that with the running count shows that no visual is missing, doubled or out of order.
    if (rows[i].command >= CVideoMonitorDlg::kCmdFirstVisual &&
        rows[i].command < CVideoMonitorDlg::kCmdFirstVisual + CVideoMonitorDlg::kVisualMenuEntries) {
      const int n = static_cast<int>(rows[i].command - CVideoMonitorDlg::kCmdFirstVisual);
      EXPECT_EQ(n, entries);
      EXPECT_EQ(rows[i].text, L"V" + std::to_wstring(n));
      EXPECT_EQ(rows[i].checked, n == 5) << n;
      ++entries;
      // A row with command 0 is a separator; the number of the visual before it is noted.
      if (i + 1 < rows.size() && rows[i + 1].command == 0) separatorsAfter.push_back(n);
    }
  }
  EXPECT_EQ(entries, 79);
  // A separator follows each position divisible by 8 except 0, so the first group holds nine
  // visuals, 0 to 8, and the next ones eight. The last group, 73 to 78, is closed by a separator
  // of its own before the file rows.
  EXPECT_EQ(separatorsAfter, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 64, 72, 78}));
  // The file rows and the built-in visuals close the menu.
  ASSERT_GE(rows.size(), 10u);
  // Counted from the end, so these positions do not depend on how many visuals come before.
  const size_t end = rows.size();
  EXPECT_EQ(rows[end - 10].command, CVideoMonitorDlg::kCmdLoadVisual);
  EXPECT_EQ(rows[end - 9].command, CVideoMonitorDlg::kCmdSaveVisual);
  EXPECT_FALSE(rows[end - 9].enabled);
  EXPECT_EQ(rows[end - 7].command, CVideoMonitorDlg::kCmdSlideShowOptions);
  EXPECT_EQ(rows[end - 5].command, CVideoMonitorDlg::kCmdVisualOff);
  EXPECT_EQ(rows[end - 4].command, CVideoMonitorDlg::kCmdVisualAutomatic);
  EXPECT_EQ(rows[end - 4].text, L"Automatic");
  EXPECT_FALSE(rows[end - 4].checked);
  EXPECT_EQ(rows[end - 3].command, 0u);
  EXPECT_EQ(rows[end - 2].command, CVideoMonitorDlg::kCmdVisualPowerOut);
  EXPECT_EQ(rows[end - 2].text, L"Pegelanzeige");
  EXPECT_EQ(rows[end - 1].command, CVideoMonitorDlg::kCmdVisualAnalyzer);
  // Without a list: the file rows and the built-in visuals only; the
  // checks follow the automatic change and the visual shown.
  const auto bare = CVideoMonitorDlg::BuildVisualMenu({}, CVideoEngine::kVisualAnalyzer, L"", 1);
  // The ten rows are the same ones that close the long menu, so index 9 is the spectrum, 8 the
  // power display and 6 "Automatic". The last argument is the state of the automatic change; left
  // out, as above, it counts as off.
  ASSERT_EQ(bare.size(), 10u);
  EXPECT_TRUE(bare[9].checked);
  EXPECT_FALSE(bare[8].checked);
  EXPECT_TRUE(bare[6].checked);
  const auto power = CVideoMonitorDlg::BuildVisualMenu({}, CVideoEngine::kVisualPowerOut, L"", 0);
  EXPECT_TRUE(power[8].checked);
  EXPECT_FALSE(power[9].checked);
  EXPECT_FALSE(power[6].checked);
}
