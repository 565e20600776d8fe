// The engine's own choice of visuals and sources: the visual menu's rows by
// source type, the tie to the playing song and its two messages, the video
// file's dialog (what it is asked with and what it keeps), asking again for
// the source of a type, the player's video cleared through the host and the
// start-up's interactive visuals before the first visual.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoMonitorDlg.h"

namespace {

// Gives the engine fixed answers and notes what it asks. The answer fields are set by a test
// beforehand; the counters and linkedWith are read afterwards.
class CHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 0; }
  int AlwaysShowVisualizer() override { return 0; }
  int ClearDeckVideo() override {
    ++clears;
    return clearAnswer;
  }
  int LinkOwnSetupToSong(IVideoArrangement* own) override {
    linkedWith = own;
    return linkAnswer;
  }
  // Notes whether the engine still had no arrangement of its own at the moment of the call: 1 if
  // so, 0 if not. It stays -1 when the call never comes.
  void CreateInteractiveVisuals() override { interactiveBeforeOwn = engine != nullptr && engine->GetOwnArrangement() == nullptr ? 1 : 0; ++interactive; }
  std::wstring GetDefaultFolder() override { return L"C:\\Videos"; }
  int clears = 0, clearAnswer = 1, linkAnswer = 0, interactive = 0, interactiveBeforeOwn = -1;
  IVideoArrangement* linkedWith = nullptr;
  CVideoEngine* engine = nullptr;
};

// An arrangement with nothing in its slots; the tests need only an object that is there and can be
// told by its address.
class CArrangement : public IVideoArrangement {
 public:
  int GetSlotKind(int) override { return 0; }
  int GetSlotUsed(int) override { return 0; }
  SVideoSlot* GetVideoSlot(int) override { return nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return L"own.vis"; }
};

std::vector<std::wstring> g_messages;
// Takes the place of the message box and answers at once. The low four bits of the type hold the
// button set, so the check ignores icon and other flags.
int RecordMessage(HWND, const wchar_t* text, const wchar_t*, UINT type) {
  EXPECT_EQ(type & 0xF, static_cast<UINT>(MB_OK));
  g_messages.push_back(text);
  return IDOK;
}

// What the file dialog was asked with, and its answer.
struct SAsked {
  int calls = 0;
  std::wstring filter, file, folder, title, extension;
  DWORD maxFile = 0, flags = 0;
  std::wstring answer;  // empty: cancelled
} g_asked;
// Records the request before it answers. The order matters because lpstrFile carries the starting
// name in and the chosen name out through the same buffer.
BOOL FakeFileDialog(tagOFNW* ofn) {
  ++g_asked.calls;
  const wchar_t* f = ofn->lpstrFilter;
  std::wstring filter;
  // The filter is a run of zero-terminated strings closed by an empty one. Each is rewritten with
  // a bar behind it, so the whole list compares as one string.
  while (f != nullptr && *f != 0) {
    filter += f;
    filter += L'|';
    f += std::wcslen(f) + 1;
  }
  g_asked.filter = filter;
  g_asked.file = ofn->lpstrFile;
  g_asked.folder = ofn->lpstrInitialDir != nullptr ? ofn->lpstrInitialDir : L"";
  g_asked.title = ofn->lpstrTitle;
  g_asked.extension = ofn->lpstrDefExt;
  g_asked.maxFile = ofn->nMaxFile;
  g_asked.flags = ofn->Flags;
  // FALSE is what a cancelled dialog returns, and the buffer is left as it was.
  if (g_asked.answer.empty()) return FALSE;
  // A name shorter than nMaxFile is padded with zeros; a longer one fills the buffer and leaves no
  // closing zero, which is the state the long-name check hands to the engine.
  std::wcsncpy(ofn->lpstrFile, g_asked.answer.c_str(), ofn->nMaxFile);
  return TRUE;
}

int g_slideEditorCalls = 0;
int g_slideEditorStart = -1;
int FakeSlideEditor(CWnd*, int start) {
  ++g_slideEditorCalls;
  g_slideEditorStart = start;
  return 1;
}

class VideoVisualChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is in place before the engine is built and goes only after it is destroyed, so
    // calls made at either end of its life still find it.
    SetVideoEngineHost(&host);
    // Each setter returns the hook it replaces; TearDown puts those back.
    m_box = SetVideoMessageBox(&RecordMessage);
    m_dialog = SetVideoOpenFileDialog(&FakeFileDialog);
    m_editor = SetVideoSlideShowEditor(&FakeSlideEditor);
    g_messages.clear();
    g_asked = SAsked{};
    g_slideEditorCalls = 0;
    g_slideEditorStart = -1;
    engine = std::make_unique<CVideoEngine>();
    host.engine = engine.get();
  }
  void TearDown() override {
    engine.reset();
    SetVideoSlideShowEditor(m_editor);
    SetVideoOpenFileDialog(m_dialog);
    SetVideoMessageBox(m_box);
    SetVideoEngineHost(nullptr);
  }
  CHost host;
  std::unique_ptr<CVideoEngine> engine;
  VideoMessageBox m_box = nullptr;
  VideoOpenFileDialog m_dialog = nullptr;
  VideoSlideShowEditor m_editor = nullptr;
};

// Gives paths such as C:\P\Visuals\0_V0.vis, with a number in front of the name, so the menu tests
// can see that folder, number and extension are cut off.
std::vector<std::wstring> Visuals(int count) {
  std::vector<std::wstring> visuals;
  for (int n = 0; n < count; ++n) visuals.push_back(L"C:\\P\\Visuals\\" + std::to_wstring(n) + L"_V" + std::to_wstring(n) + L".vis");
  return visuals;
}

}  // namespace

// The head lists the commands expected before the visuals, with 0 for a separator. Type 3 leads
// with six rows and the other types with two.
TEST(VideoVisualMenuRows, TheVisualsTypeLeadsWithItsOwnCommandsOtherTypesWithTheWayBack) {
  const struct {
    int type, autoChange;
    std::vector<UINT> head;
    bool automaticChecked;
  } cases[] = {
      {3, 0, {1998, 1999, 0, 1995, 1996, 0}, false},
      {3, 1, {1998, 1999, 0, 1995, 1996, 0}, true},
      {5, 1, {35096, 0}, false},
      {6, 0, {35096, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type * 10 + c.autoChange);
    const auto rows = CVideoEngine::BuildVisualMenu(c.type, c.autoChange, Visuals(3));
    // Three visuals are too few for a separator among them, so the rows are just the head and one
    // for each visual.
    ASSERT_EQ(rows.size(), c.head.size() + 3);
    for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(rows[i].command, c.head[i]) << i;
    for (const auto& row : rows)
      if (row.command == CVideoEngine::kCmdAutomatic) {
        EXPECT_EQ(row.checked, c.automaticChecked);
      }
    // Visual commands count up from 2020 in list order, so the third is 2022.
    EXPECT_EQ(rows[c.head.size()].command, 2020u);
    EXPECT_EQ(rows[c.head.size()].text, L"V0");
    EXPECT_EQ(rows.back().command, 2022u);
  }
  EXPECT_EQ(CVideoEngine::BuildVisualMenu(3, 0, Visuals(1))[0].text, L"No Visualizer");
  EXPECT_EQ(CVideoEngine::BuildVisualMenu(3, 0, Visuals(1))[3].text, L"Pegelanzeige");
  EXPECT_EQ(CVideoEngine::BuildVisualMenu(3, 0, Visuals(1))[4].text, L"Spektrum");
  EXPECT_EQ(CVideoEngine::BuildVisualMenu(1, 0, Visuals(1))[0].text, L"Visuals");
}

TEST(VideoVisualMenuRows, AHundredVisualsShowTheFirst79WithASeparatorAfterEveryEighth) {
  const auto rows = CVideoEngine::BuildVisualMenu(3, 0, Visuals(100));
  std::vector<int> entries, separatorsAfter;
  // The first six rows are the head of type 3, so the visuals start at row 6.
  for (size_t i = 6; i < rows.size(); ++i) {
    if (rows[i].command == 0) {
      // Notes the entry just above the separator. It relies on an entry coming first, as back() of
      // an empty vector is undefined.
      separatorsAfter.push_back(entries.back());
      continue;
    }
    entries.push_back(static_cast<int>(rows[i].command - CVideoEngine::kCmdFirstVisual));
    EXPECT_EQ(rows[i].text, L"V" + std::to_wstring(entries.back()));
  }
  ASSERT_EQ(entries.size(), 79u);
  for (int n = 0; n < 79; ++n) EXPECT_EQ(entries[n], n);
  // The first separator comes after entry 8, the ninth row of visuals, as entry 0 gets none. The
  // last comes after 72, since 80 lies beyond the final entry, 78.
  EXPECT_EQ(separatorsAfter, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 64, 72}));
}

TEST_F(VideoVisualChoice, TheTieToTheSongSaysHowItWentAndMarksTheChange) {
  // Without an own arrangement nothing can be tied, whatever the host says.
  host.linkAnswer = 1;
  // The host is not even asked here, which is why linkedWith stays null although it would have
  // agreed.
  EXPECT_EQ(engine->LinkSetupToSong(), 59374);
  EXPECT_EQ(host.linkedWith, nullptr);
  auto own = std::make_unique<CArrangement>();
  // Kept for the comparison below, as ownership moves to the engine in the next step.
  IVideoArrangement* ownPointer = own.get();
  engine->SetOwnArrangement(std::move(own));
  for (int answer : {1, 0}) {
    host.linkAnswer = answer;
    // Empties the change word, so the bit found after the call was set by this call. It is
    // expected even when the host refuses.
    engine->FinishFrame();
    EXPECT_EQ(engine->LinkSetupToSong(), answer != 0 ? 59373 : 59374);
    EXPECT_EQ(host.linkedWith, ownPointer);
    EXPECT_EQ(engine->GetChangeWord() & 1, 1);
  }
  // One message from the call without an arrangement and two from the loop, so index 1 is the
  // success and 2 the refusal.
  ASSERT_EQ(g_messages.size(), 3u);
  EXPECT_EQ(g_messages[1], L"Aktuelles Video-Setup wurde erfolgreich mit dem aktuell spielenden Song verbunden.");
  EXPECT_EQ(g_messages[2],
            L"Das aktuelle Video-Setup kann nur mit spielenden Audiotracks in der Playliste verbunden werden!");
}

TEST_F(VideoVisualChoice, TheVideoFileDialogStartsAtTheLastFileAndKeepsItOnCancel) {
  g_asked.answer = L"C:\\Videos\\clip.avi";
  engine->ChooseVideoFile();
  EXPECT_EQ(g_asked.calls, 1);
  EXPECT_EQ(g_asked.filter, L"Windows Video Dateien (*.avi)|*.avi|Alle Dateien (*.*)|*.*|");
  EXPECT_EQ(g_asked.file, L"");
  EXPECT_EQ(g_asked.folder, L"C:\\Videos");
  EXPECT_EQ(g_asked.title, L"Load Video Setup");
  EXPECT_EQ(g_asked.extension, L"AVI");
  EXPECT_EQ(g_asked.maxFile, 2048u);
  EXPECT_EQ(g_asked.flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY));
  EXPECT_EQ(engine->GetVideoFile(), L"C:\\Videos\\clip.avi");
  // Cancelled: the file stays; the dialog started with it.
  g_asked.answer.clear();
  engine->ChooseVideoFile();
  // The file chosen before is the starting name now, and cancelling has not changed it.
  EXPECT_EQ(g_asked.file, L"C:\\Videos\\clip.avi");
  EXPECT_EQ(engine->GetVideoFile(), L"C:\\Videos\\clip.avi");
  // A name longer than the buffer starts cut to 2047 characters and a
  // chosen one as long is kept whole within it.
  g_asked.answer = L"C:\\" + std::wstring(3000, L'a');
  engine->ChooseVideoFile();
  // The chosen path has 3003 characters; the buffer of 2048 keeps one for the closing zero, which
  // leaves 2047.
  EXPECT_EQ(engine->GetVideoFile().size(), 2047u);
  // Called again only to see the starting name: the kept 2047 characters go in without a further
  // cut.
  engine->ChooseVideoFile();
  EXPECT_EQ(g_asked.file.size(), 2047u);
}

TEST_F(VideoVisualChoice, AskingAgainForTheSourceFollowsTheType) {
  // Types 1 and 6 ask for a file and 5 opens the slide show editor; each of these then requests a
  // reload. Types 3, 0 and 4 have no source to ask for and request nothing.
  const struct {
    int type;
    int fileDialogs, slideEditors;
    bool reload;
  } cases[] = {{1, 1, 0, true}, {6, 1, 0, true}, {5, 0, 1, true}, {3, 0, 0, false}, {0, 0, 0, false},
               {4, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    g_asked = SAsked{};
    // A filled answer means the dialog is accepted; an empty one would count as cancelled.
    g_asked.answer = L"C:\\Videos\\x.avi";
    g_slideEditorCalls = 0;
    // Taking the requests also clears them, so one left over from earlier cannot be counted for
    // this round.
    engine->TakeVisualRequests();
    engine->SetSourceType(c.type);
    engine->ChooseSourceFile();
    EXPECT_EQ(g_asked.calls, c.fileDialogs);
    EXPECT_EQ(g_slideEditorCalls, c.slideEditors);
    if (c.slideEditors != 0) {
      EXPECT_EQ(g_slideEditorStart, 0);
    }
    EXPECT_EQ(engine->TakeVisualRequests(), c.reload ? 1 : 0);
  }
}

TEST_F(VideoVisualChoice, ThePlayersVideoIsClearedThroughTheHost) {
  for (int answer : {1, 0}) {
    host.clearAnswer = answer;
    EXPECT_EQ(ClearPlayerVideo(), answer);
  }
  EXPECT_EQ(host.clears, 2);
  // With no host there is nobody to ask: the answer is 0 and the host's count stays at 2.
  SetVideoEngineHost(nullptr);
  EXPECT_EQ(ClearPlayerVideo(), 0);
  // The engine lives on until TearDown, so its host is put back.
  SetVideoEngineHost(&host);
  EXPECT_EQ(host.clears, 2);
}

// Both hooks deliver an arrangement, so the start-up ends up with a visual whether it takes the
// built-in one or loads a file.
std::unique_ptr<IVideoArrangement> BuiltIn(int) { return std::make_unique<CArrangement>(); }
std::unique_ptr<IVideoArrangement> Loader(const std::wstring&) { return std::make_unique<CArrangement>(); }

TEST_F(VideoVisualChoice, TheInteractiveVisualsComeBeforeTheFirstVisual) {
  const VideoBuiltInVisual builtIn = SetVideoBuiltInVisual(&BuiltIn);
  const VideoVisualLoader loader = SetVideoVisualLoader(&Loader);
  ASSERT_EQ(engine->GetOwnArrangement(), nullptr);
  engine->CreateInteractiveVisuals();
  // The earlier hooks return right after the one call that needs the fakes, so that later tests do
  // not get them.
  SetVideoBuiltInVisual(builtIn);
  SetVideoVisualLoader(loader);
  EXPECT_EQ(host.interactive, 1);
  // The host was called while the engine had no arrangement yet, which proves the order; the count
  // alone would not.
  EXPECT_EQ(host.interactiveBeforeOwn, 1);
  // The first visual (the built-in spectrum without a list) was loaded.
  EXPECT_NE(engine->GetOwnArrangement(), nullptr);
}
