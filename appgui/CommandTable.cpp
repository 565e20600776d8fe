/*
 * Builds the program's shortcut commands from one constant table. InitCommandMap walks the rows in
 * order, MakeCommand turns each row into a command object according to its kind, and the object
 * goes into the caller's CKeyToCommandMap. Generic kinds take control ids from their row, while
 * the table's own kinds are bound to a free function that calls the main window host, the window's
 * key target aggregator or the performance dialog. Host and video command object are process-wide
 * pointers that can be exchanged after the map is built; without a host, the functions that need
 * one do nothing.
 */
#include "appgui/CommandTable.h"

#include <atomic>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/MultiCtrlAction.h"
#include "appgui/RoutableCmd.h"
#include "foundation/PerformanceDialog.h"
#include "platform/mfc/Wnd.h"

namespace {

// Set by SetMainWindowCommandHost and not owned here: nothing in this table deletes it, so whoever
// installs a host must take it out before destroying it. The atomic covers the pointer, not the
// object behind it.
std::atomic<IMainWindowCommandHost*> g_host{nullptr};

// Callers load the pointer once into a local and test that copy. Calling this twice, once to test
// and once to use, could yield null the second time if the host is taken out in between.
IMainWindowCommandHost* Host() { return g_host.load(); }

// The rows' object while the program has installed no shortcut manager:
// the toggle shows the main window's video window when hidden and hides it
// when shown; the bitmap export does nothing.
class CVideoFXShortcutStandIn final : public IVideoFXShortcutCommands {
 public:
  // Asks for the host at each call, so the toggle starts to work as soon as a host is installed
  // and is ignored until then.
  void OnToggleVideoMonitor() override {
    if (IMainWindowCommandHost* host = Host()) host->ToggleVideoWindow();
  }
  void OnExportBitmap() override {}
};
// One object for the whole run. Its address also marks the state in which nothing is installed:
// SetVideoFXShortcutCommands compares against it and reports null in its place.
CVideoFXShortcutStandIn g_videoFXStandIn;
// What the two video rows call (the rows hold its address).
IVideoFXShortcutCommands* g_pVideoFXShortcutManager = &g_videoFXStandIn;

// The table's own commands: each acts on a key press (trigger mask 1) with
// the window whose keyboard handler got the key.
using CommandAction = void (*)(CWnd* window);
// The function is a template argument, so each action yields a class of its own and the object
// needs no function pointer. A further command takes a function, an alias, an ERowKind value, a
// case in MakeCommand and a row.
template <CommandAction Action>
class CCallCommand : public CActionRoutableBase {
 public:
  // The last three arguments come as mask, text id, command id, but the base wants text id,
  // command id, 0, mask. All three are unsigned integers, so a swapped pair would compile and bind
  // the wrong numbers.
  CCallCommand(const wchar_t* name, const wchar_t* defaultKey, UINT category, DWORD triggerMask, UINT textId,
               UINT commandId)
      : CActionRoutableBase(name, defaultKey, category, textId, commandId, 0, triggerMask) {}
  // The window is handed on without a test. The actions either ignore it, cast it (a null stays
  // null) or pass it to the host, which therefore has to cope with whatever the keyboard handler
  // supplied.
  void Execute(int trigger, CWnd* window) override {
    // A bit test and not a comparison: one common bit is enough. If the mask is 1, triggers 1 and
    // 3 run the action, while 0 and 2 leave it alone.
    if ((static_cast<DWORD>(trigger) & m_dwWord) != 0) Action(window);
  }
};

// Uses the host's close call and not ToggleVideoWindow, so Escape can't ask for a hidden video
// window to be shown.
void VideomonitorESC(CWnd*) {
  if (IMainWindowCommandHost* host = Host()) host->CloseVideoWindow();
}
// Leaves the choice of deck to the host. The row of this command has no control ids, because the
// effect comes from this call and not from a button that would be pressed.
void StartStopSelected(CWnd*) {
  if (IMainWindowCommandHost* host = Host()) host->StartStopActiveDeck();
}
// A window with a keyboard handler is the aggregator of its targets.
void ActivateNextKeyTarget(CWnd* window) {
  // The cast gives null for a null window and for one that isn't an aggregator; the key press then
  // has no effect. No host is involved, so changing the target also works before one is installed.
  if (auto* handler = dynamic_cast<CActiveKeyTragetAggregator*>(window)) handler->ActivateNextTarget();
}
void ActivatePrevKeyTarget(CWnd* window) {
  // Same cast and same outcome for other windows as in the forward step; the two differ only in
  // the direction they ask for.
  if (auto* handler = dynamic_cast<CActiveKeyTragetAggregator*>(window)) handler->ActivatePrevTarget();
}
// The window goes along so that the host can tell where the key arrived. Both history functions
// pass it, unlike commands such as StartStopSelected that act on the program as a whole.
void HistoryBack(CWnd* window) {
  if (IMainWindowCommandHost* host = Host()) host->GoBackInHistory(window);
}
void HistoryFor(CWnd* window) {
  if (IMainWindowCommandHost* host = Host()) host->GoForwardInHistory(window);
}
// The second argument picks the pane: 1 is the navigator and 0 is Container2. The numbers run
// against the order one might expect from the names, so keep this pair in step with the host's
// TogglePane.
void NavigatorToggle(CWnd* window) {
  if (IMainWindowCommandHost* host = Host()) host->TogglePane(window, 1);
}
void Container2Toggle(CWnd* window) {
  if (IMainWindowCommandHost* host = Host()) host->TogglePane(window, 0);
}
// Works without a main window host, since it talks to the dialog object directly. The result of
// GetInstance is used without a test, here and in SavePerformanceDialog, so it has to return an
// object.
void ActivatePerformanceDialog(CWnd*) { CPerformanceDialog::GetInstance()->ToggleVisible(); }
void SavePerformanceDialog(CWnd*) { CPerformanceDialog::GetInstance()->DumpToFile(L""); }
// The argument is the direction: 0 asks for the next search result, and PrevDBSearchResult passes
// 1 for the previous one.
void NextDBSearchResult(CWnd*) {
  if (IMainWindowCommandHost* host = Host()) host->GotoLibrarySearchResult(0);
}
void PrevDBSearchResult(CWnd*) {
  if (IMainWindowCommandHost* host = Host()) host->GotoLibrarySearchResult(1);
}
// The host method has the same name as this function. The call goes through the host pointer, so
// it doesn't recurse; the same holds for NaviOpenNext and NaviOpenPrev.
void ActivateSearchOnFirstTab(CWnd* window) {
  if (IMainWindowCommandHost* host = Host()) host->ActivateSearchOnFirstTab(window);
}
// Despite the word Activate in the name, the host is asked to toggle, so the result of a press
// depends on the current state.
void ActivateVidDesc(CWnd*) {
  if (IMainWindowCommandHost* host = Host()) host->ToggleVideoDescription();
}
void NaviOpenNext(CWnd*) {
  if (IMainWindowCommandHost* host = Host()) host->NaviOpenNext();
}
void NaviOpenPrev(CWnd*) {
  if (IMainWindowCommandHost* host = Host()) host->NaviOpenPrev();
}

using CCallVideomonitorESC = CCallCommand<&VideomonitorESC>;
using CCallStartStopSelected = CCallCommand<&StartStopSelected>;
using CCallActivateNextKeyTarget = CCallCommand<&ActivateNextKeyTarget>;
using CCallActivatePrevKeyTarget = CCallCommand<&ActivatePrevKeyTarget>;
using CCallHistoryBack = CCallCommand<&HistoryBack>;
using CCallHistoryFor = CCallCommand<&HistoryFor>;
using CCallNavigatorToggle = CCallCommand<&NavigatorToggle>;
using CCallContainer2Toggle = CCallCommand<&Container2Toggle>;
using CCallActivatePerformanceDialog = CCallCommand<&ActivatePerformanceDialog>;
using CCallSavePerformanceDialog = CCallCommand<&SavePerformanceDialog>;
using CCallNextDBSearchResult = CCallCommand<&NextDBSearchResult>;
using CCallPrevDBSearchResult = CCallCommand<&PrevDBSearchResult>;
using CCallActivateSearchOnFirstTab = CCallCommand<&ActivateSearchOnFirstTab>;
using CCallActivateVidDesc = CCallCommand<&ActivateVidDesc>;
using CCallNaviOpenNext = CCallCommand<&NaviOpenNext>;
using CCallNaviOpenPrev = CCallCommand<&NaviOpenPrev>;

// The kind decides which class MakeCommand builds and which columns of the row it reads; a number
// in a column that the kind doesn't read is ignored without notice. Kinds up to kTableFader serve
// several rows that differ in their ids, and each later kind serves a single row.
enum ERowKind {
  kBtn,           // CActionRoutableBtn; value: repeat flag
  kHldBtn,        // CActionRoutableHldBtn
  kFadr,          // CActionRoutableFadr; value: step divisor
  kSuggested,     // CActiveKeyTargetSuggestedAction; value: action code
  kTableAction,   // CActiveTableAction; command id left deck, value right deck
  kTableHldBtn,   // CActiveTableHldBtn; likewise
  kTableFader,    // CActiveTableFader; likewise, with start value and step
  // This kind and the next build a CMultiCtrlAction. Their control ids are written in MakeCommand
  // and not in the row, whose id columns are 0.
  kVideoMonitorToggle,
  kExportBitmap,
  // From here on each kind stands for one CCallCommand alias. Kinds, aliases and the cases in
  // MakeCommand run in the same order, which makes a missing entry easy to spot.
  kVideomonitorESC,
  kStartStopSelected,
  kActivateNextKeyTarget,
  kActivatePrevKeyTarget,
  kHistoryBack,
  kHistoryFor,
  kNavigatorToggle,
  kContainer2Toggle,
  kActivatePerformanceDialog,
  kSavePerformanceDialog,
  kNextDBSearchResult,
  kPrevDBSearchResult,
  kActivateSearchOnFirstTab,
  kActivateVidDesc,
  kNaviOpenNext,
  kNaviOpenPrev,
};

// One line of the table, filled by position. The last seven fields are all plain integers, so a
// number that slips by one column mostly still compiles and changes the meaning of the row; count
// the columns when editing.
struct SCommandRow {
  ERowKind kind;
  // Not unique: ViewCD_Import appears twice, and so does PlaylistLoop, with command ids 7252 and
  // 7251. Since the shortcut file relies on names and places, keep the spelling as it is and don't
  // treat a name as a key to exactly one row.
  const wchar_t* name;
  // Text form of the default shortcut. The table mixes notations: the modifier may stand first
  // (Ctrl-X) or last (G-Ctrl), and the key may be a name (PageUp) or a hexadecimal code
  // (0x26-Shift).
  const wchar_t* defaultKey;
  // Passed to the constructor for every kind, so it counts even for rows that have no ids.
  UINT category;
  // Not read for the two video kinds. The table's own call kinds hand it to their base class, but
  // their action doesn't use it: HistoryBack carries 6771 and still works through the host.
  UINT commandId;  // the left deck's id for the active-deck kinds
  // Not read for the active-deck kinds and the two video kinds; the former have no place for a
  // text in their constructor call, the latter take their texts from the conditions in
  // MakeCommand.
  UINT textId;
  // Read for kBtn and kFadr only, where it becomes the last constructor argument. In a row of
  // another kind a number here has no effect.
  UINT dialogId;
  // Signed, because fader rows need both directions: SlowDownLeft has -100 and SpeedUpLeft has 100
  // for the same command id 6238. When it holds the right deck's id instead, MakeCommand casts it
  // to UINT.
  int value;  // by kind, see ERowKind
  // Read for kTableFader only: -100 for SlowDownActiveTable, 100 for SpeedUpActiveTable. A plain
  // fader has these numbers in value, which is taken by the second deck's id here.
  int start;
  // Read for kTableFader only, and 0 in both rows of that kind, so start is the number that tells
  // those two apart.
  int step;
};

// Rows without ids in this table have none known: they keep their name,
// category and place (for the shortcut file) and do nothing when run.
constexpr SCommandRow kRows[] = {
    {kBtn, L"ViewCD_Import", L"", 11, 0, 0, 0, 0, 0, 0},  // 1
    {kBtn, L"CoverToggle", L"", 11, 0, 0, 0, 0, 0, 0},  // 2
    {kBtn, L"ViewDB_Switch2List", L"", 11, 0, 0, 0, 0, 0, 0},  // 3
    {kBtn, L"ViewDB_Switch2Cover", L"", 11, 0, 0, 0, 0, 0, 0},  // 4
    {kBtn, L"ViewDB_Switch2Panorama", L"", 11, 0, 0, 0, 0, 0, 0},  // 5
    {kBtn, L"ViewDB_Switch2Touch", L"", 11, 0, 0, 0, 0, 0, 0},  // 6
    {kBtn, L"ViewDB_FilterToggle", L"", 11, 0, 0, 0, 0, 0, 0},  // 7
    {kBtn, L"ViewDB_FilterToggle_H", L"", 11, 0, 0, 0, 0, 0, 0},  // 8
    {kBtn, L"ViewDB_SearchStr", L"", 11, 0, 0, 0, 0, 0, 0},  // 9
    {kBtn, L"ViewDB_SearchClear", L"", 11, 0, 0, 0, 0, 0, 0},  // 10
    {kBtn, L"ViewDB_LirumReference", L"", 11, 0, 0, 0, 0, 0, 0},  // 11
    {kBtn, L"ViewDB_GotoQuelle", L"", 11, 0, 0, 0, 0, 0, 0},  // 12
    {kBtn, L"ViewDB_RemoveRef", L"", 11, 0, 0, 0, 0, 0, 0},  // 13
    {kBtn, L"ViewDB_LirumOptions", L"", 11, 0, 0, 0, 0, 0, 0},  // 14
    {kBtn, L"ViewOnline_Reload", L"", 11, 0, 0, 0, 0, 0, 0},  // 15
    {kBtn, L"ViewOnline_Stop", L"", 11, 0, 0, 0, 0, 0, 0},  // 16
    {kBtn, L"ViewOnline_Home", L"", 6, 0, 0, 0, 0, 0, 0},  // 17
    {kBtn, L"ViewOnline_URL", L"", 11, 0, 0, 0, 0, 0, 0},  // 18
    {kBtn, L"ViewOnline_Search", L"", 11, 0, 0, 0, 0, 0, 0},  // 19
    {kBtn, L"ViewOnline_Clear", L"", 11, 0, 0, 0, 0, 0, 0},  // 20
    {kBtn, L"ViewOnline_BookmarkAdd", L"", 11, 0, 0, 0, 0, 0, 0},  // 21
    {kBtn, L"ViewBurn_Burn", L"", 11, 0, 0, 0, 0, 0, 0},  // 22
    {kBtn, L"ViewBurn_Burn", L"", 11, 0, 0, 0, 0, 0, 0},  // 23
    {kBtn, L"ViewCD_Import", L"", 11, 0, 0, 0, 0, 0, 0},  // 24
    {kBtn, L"ViewBurn_ChooseMedia", L"", 11, 0, 0, 0, 0, 0, 0},  // 25
    {kBtn, L"ViewExplorer_Switch2List", L"", 11, 0, 0, 0, 0, 0, 0},  // 26
    {kBtn, L"ViewExplorer_Switch2Details", L"", 11, 0, 0, 0, 0, 0, 0},  // 27
    {kBtn, L"ViewExplorer_Switch2Cover", L"", 11, 0, 0, 0, 0, 0, 0},  // 28
    {kBtn, L"ViewExplorer_SearchClear", L"", 11, 0, 0, 0, 0, 0, 0},  // 29
    {kBtn, L"ViewExplorer_Parent", L"", 11, 0, 0, 0, 0, 0, 0},  // 30
    {kBtn, L"ViewExplorer_DestopTree", L"", 11, 0, 0, 0, 0, 0, 0},  // 31
    {kBtn, L"ViewRecorded_SearchClear", L"", 11, 0, 0, 0, 0, 0, 0},  // 32
    {kBtn, L"ViewRecorded_Cut", L"", 11, 0, 0, 0, 0, 0, 0},  // 33
    {kBtn, L"ViewRecorded_Delete", L"", 11, 0, 0, 0, 0, 0, 0},  // 34
    {kBtn, L"ViewRecorded_FilterToggle", L"", 11, 0, 0, 0, 0, 0, 0},  // 35
    {kBtn, L"Brimset_Start", L"", 11, 0, 0, 0, 0, 0, 0},  // 36
    {kBtn, L"Brimset_UseWhiteList", L"", 11, 0, 0, 0, 0, 0, 0},  // 37
    {kBtn, L"Brimset_WhiteList", L"", 11, 0, 0, 0, 0, 0, 0},  // 38
    {kBtn, L"ViewPortable_Parent", L"", 11, 0, 0, 0, 0, 0, 0},  // 39
    {kBtn, L"ViewPortable_NewFolder", L"", 11, 0, 0, 0, 0, 0, 0},  // 40
    {kBtn, L"ViewPortable_Settings", L"", 11, 0, 0, 0, 0, 0, 0},  // 41
    {kBtn, L"ViewPlaylist_Switch2List", L"", 11, 0, 0, 0, 0, 0, 0},  // 42
    {kBtn, L"ViewPlaylist_Switch2Cover", L"", 11, 0, 0, 0, 0, 0, 0},  // 43
    {kBtn, L"ViewPlaylist_Switch2Panorama", L"", 11, 0, 0, 0, 0, 0, 0},  // 44
    {kBtn, L"ViewPlaylist_Switch2Touch", L"", 11, 0, 0, 0, 0, 0, 0},  // 45
    {kBtn, L"ViewPlaylist_FilterToggle", L"", 11, 0, 0, 0, 0, 0, 0},  // 46
    {kBtn, L"ViewPlaylist_SearchStr", L"", 11, 0, 0, 0, 0, 0, 0},  // 47
    {kBtn, L"ViewPlaylist_SearchClear", L"", 11, 0, 0, 0, 0, 0, 0},  // 48
    {kBtn, L"ViewPlaylist_Burn", L"", 11, 0, 0, 0, 0, 0, 0},  // 49
    {kBtn, L"ViewTouch_Switch2List", L"", 11, 0, 0, 0, 0, 0, 0},  // 50
    {kBtn, L"ViewTouch_Switch2Cover", L"", 11, 0, 0, 0, 0, 0, 0},  // 51
    {kBtn, L"ViewTouch_Switch2Panorama", L"", 11, 0, 0, 0, 0, 0, 0},  // 52
    {kBtn, L"ViewTouch_Switch2Touch", L"", 11, 0, 0, 0, 0, 0, 0},  // 53
    {kBtn, L"ViewTouch_SearchClear", L"", 11, 0, 0, 0, 0, 0, 0},  // 54
    {kBtn, L"ViewTouch_Minimize", L"", 11, 0, 0, 0, 0, 0, 0},  // 55
    {kBtn, L"ViewTouch_Close", L"", 11, 0, 0, 0, 0, 0, 0},  // 56
    {kBtn, L"TCD_LIRUM", L"", 11, 0, 0, 0, 0, 0, 0},  // 57
    {kBtn, L"TCD_INFOTOUR", L"", 11, 0, 0, 0, 0, 0, 0},  // 58
    {kBtn, L"PlaylistSkipBack", L"PageUp", 11, 6559, 34050, 1616, 0, 0, 0},  // 59
    {kBtn, L"PlaylistSkipForward", L"PageDown", 11, 6560, 34052, 1616, 0, 0, 0},  // 60
    {kBtn, L"StartStopLeft", L"", 11, 0, 0, 0, 0, 0, 0},  // 61
    {kBtn, L"TransportKonsoleStop", L"0x39-LCtrl", 11, 6185, 34044, 1616, 0, 0, 0},  // 62
    {kBtn, L"TransportKonsoleRecord", L"", 11, 0, 0, 0, 0, 0, 0},  // 63
    {kBtn, L"TransportConsoleRecordOptions", L"", 11, 0, 0, 0, 0, 0, 0},  // 64
    {kBtn, L"CrossfadeTime", L"0x26-Shift", 11, 6265, 59465, 1616, 0, 0, 0},  // 65
    {kBtn, L"PlaylistShuffle", L"0x1f-RAlt", 11, 2304, 59446, 1616, 0, 0, 0},  // 66
    {kBtn, L"PlaylistLoop", L"0x26-RAlt", 11, 7252, 59447, 1616, 0, 0, 0},  // 67
    {kBtn, L"PlaylistLoop", L"0x26-RAlt", 11, 7251, 59447, 1616, 0, 0, 0},  // 68
    {kFadr, L"MainVolUp", L"0x4e", 11, 2312, 59467, 1616, 0, 0, 0},  // 69
    {kFadr, L"MainVolDown", L"0x4a", 11, 2312, 59467, 1616, 0, 0, 0},  // 70
    {kBtn, L"GotoPlayingSong", L"G-Ctrl", 11, 6832, 6832, 1616, 0, 0, 0},  // 71
    {kBtn, L"AbortProgress", L"", 11, 0, 0, 0, 0, 0, 0},  // 72
    {kBtn, L"DiscoverSong", L"", 11, 0, 0, 0, 0, 0, 0},  // 73
    {kBtn, L"FavouriteSong", L"", 11, 0, 0, 0, 0, 0, 0},  // 74
    {kBtn, L"SleepTimer", L"", 11, 0, 0, 0, 0, 0, 0},  // 75
    {kBtn, L"LirumLive_ToPlaylist", L"", 11, 0, 0, 0, 0, 0, 0},  // 76
    {kBtn, L"LirumLive_SearchLocal", L"", 11, 0, 0, 0, 0, 0, 0},  // 77
    {kBtn, L"Panorama x-axis", L"", 11, 0, 0, 0, 0, 0, 0},  // 78
    {kBtn, L"Panorama y-axis", L"", 11, 0, 0, 0, 0, 0, 0},  // 79
    {kBtn, L"Panorama z-axis", L"", 11, 0, 0, 0, 0, 0, 0},  // 80
    {kBtn, L"Panorama color", L"", 11, 0, 0, 0, 0, 0, 0},  // 81
    {kBtn, L"Panorama palette", L"", 11, 0, 0, 0, 0, 0, 0},  // 82
    {kBtn, L"Panorama size", L"", 11, 0, 0, 0, 0, 0, 0},  // 83
    {kBtn, L"Reset", L"", 11, 0, 0, 0, 0, 0, 0},  // 84
    {kBtn, L"Slider size", L"", 11, 0, 0, 0, 0, 0, 0},  // 85
    {kBtn, L"Slider color", L"", 11, 0, 0, 0, 0, 0, 0},  // 86
    {kBtn, L"BlobsState", L"", 11, 0, 0, 0, 0, 0, 0},  // 87
    {kBtn, L"GalaxyState", L"", 11, 0, 0, 0, 0, 0, 0},  // 88
    {kBtn, L"Zoom in", L"", 11, 0, 0, 0, 0, 0, 0},  // 89
    {kBtn, L"Zoom out", L"", 11, 0, 0, 0, 0, 0, 0},  // 90
    {kBtn, L"Reset view", L"", 11, 0, 0, 0, 0, 0, 0},  // 91
    {kBtn, L"Toggle legend", L"", 11, 0, 0, 0, 0, 0, 0},  // 92
    {kBtn, L"Toggle minimap", L"", 11, 0, 0, 0, 0, 0, 0},  // 93
    {kBtn, L"Toggle coords", L"", 11, 0, 0, 0, 0, 0, 0},  // 94
    {kBtn, L"Toggle similarity", L"", 11, 0, 0, 0, 0, 0, 0},  // 95
    {kBtn, L"Toggle album", L"", 11, 0, 0, 0, 0, 0, 0},  // 96
    {kBtn, L"Toggle artist", L"", 11, 0, 0, 0, 0, 0, 0},  // 97
    {kBtn, L"play_pause", L"", 11, 0, 0, 0, 0, 0, 0},  // 98
    {kBtn, L"CoverPreview_Selected", L"", 11, 0, 0, 0, 0, 0, 0},  // 99
    {kBtn, L"CoverPreview_Played", L"", 11, 0, 0, 0, 0, 0, 0},  // 100
    {kVideoMonitorToggle, L"CVideoFXShortcutManager::OnToggleVideoMonitor", L"0x2f", 0, 0, 0, 0, 0, 0, 0},  // 101
    {kVideomonitorESC, L"VideomonitorESC", L"ESC", 0, 0, 0, 0, 0, 0, 0},  // 102
    {kBtn, L"FX/MasterEQ", L"0x21", 0, 34222, 0, 0, 0, 0, 0},  // 103
    {kBtn, L"Options", L"0x2c", 0, 35184, 35184, 0, 0, 0, 0},  // 104
    {kBtn, L"Minimode", L"Ctrl-M", 0, 1399, 10299, 0, 0, 0, 0},  // 105
    {kBtn, L"PortableList", L"", 0, 0, 0, 0, 0, 0, 0},  // 106
    {kBtn, L"Nav_Explorer", L"", 0, 0, 0, 0, 0, 0, 0},  // 107
    {kBtn, L"Nav_Category", L"", 0, 0, 0, 0, 0, 0, 0},  // 108
    {kBtn, L"Nav_Database", L"", 0, 0, 0, 0, 0, 0, 0},  // 109
    {kBtn, L"Nav_Calendar", L"", 0, 0, 0, 0, 0, 0, 0},  // 110
    {kBtn, L"Nav_Fotoalbum", L"", 0, 0, 0, 0, 0, 0, 0},  // 111
    {kBtn, L"BrowseVisualization", L"", 0, 0, 0, 0, 0, 0, 0},  // 112
    {kBtn, L"Phones_On/OffLeft", L"0x35-LCtrl", 0, 6192, 59471, 0, 0, 0, 0},  // 113
    {kBtn, L"Phones_On/OffRight", L"0x35-RCtrl", 0, 6193, 59470, 0, 0, 0, 0},  // 114
    {kBtn, L"Phones_On/OffMain", L"", 0, 0, 0, 0, 0, 0, 0},  // 115
    {kBtn, L"StopLeft", L"", 1, 0, 0, 0, 0, 0, 0},  // 116
    {kHldBtn, L"RewindLeft", L"0x28-LCtrl", 1, 6184, 59461, 0, 0, 0, 0},  // 117
    {kHldBtn, L"ForwardLeft", L"0x2b-LCtrl", 1, 6187, 59462, 0, 0, 0, 0},  // 118
    {kBtn, L"PauseLeft", L"PAUSE-LCtrl", 1, 2503, 34049, 0, 0, 0, 0},  // 119
    {kStartStopSelected, L"StartStopSelected", L"0x39", 1, 0, 0, 0, 0, 0, 0},  // 120
    {kTableAction, L"StopActiveTable", L"", 1, 6185, 0, 0, 6189, 0, 0},  // 121
    {kTableHldBtn, L"RewindActiveTable", L"0x28", 1, 6184, 0, 0, 6188, 0, 0},  // 122
    {kTableHldBtn, L"ForwardActiveTable", L"0x2b", 1, 6187, 0, 0, 6191, 0, 0},  // 123
    {kTableAction, L"PauseActiveTable", L"PAUSE", 1, 2503, 0, 0, 2603, 0, 0},  // 124
    {kTableAction, L"Phones_On/OffActive", L"0x35", 1, 6192, 0, 0, 6193, 0, 0},  // 125
    {kBtn, L"EQPresetList", L"0", 1, 2309, 34055, 0, 0, 0, 0},  // 126
    {kBtn, L"RipAudioCD", L"", 1, 0, 0, 0, 0, 0, 0},  // 127
    {kBtn, L"Kavrel", L"", 0, 0, 0, 0, 0, 0, 0},  // 128
    {kBtn, L"ExcludeFromLocalZerezAV", L"", 6, 0, 0, 0, 0, 0, 0},  // 129
    {kFadr, L"SlowDownLeft", L"0x34-LCtrl", 3, 6238, 59466, 0, -100, 0, 0},  // 130
    {kFadr, L"SpeedUpLeft", L"0x27-LCtrl", 3, 6238, 59466, 0, 100, 0, 0},  // 131
    {kBtn, L"Pitch/TempoLeft", L"0", 3, 2538, 59442, 0, 0, 0, 0},  // 132
    {kFadr, L"SlowDownRight", L"0x34-RCtrl", 3, 6239, 59466, 0, -100, 0, 0},  // 133
    {kFadr, L"SpeedUpRight", L"0x27-RCtrl", 3, 6239, 59466, 0, 100, 0, 0},  // 134
    {kBtn, L"Pitch/TempoRight", L"0", 3, 2638, 59442, 0, 0, 0, 0},  // 135
    {kBtn, L"SetInMarkerLeft", L"", 4, 0, 0, 0, 0, 0, 0},  // 136
    {kBtn, L"SetOutMarkerLeft", L"", 4, 0, 0, 0, 0, 0, 0},  // 137
    {kBtn, L"MarkerEditorLeft", L"", 4, 0, 0, 0, 0, 0, 0},  // 138
    {kBtn, L"SetInMarkerRight", L"", 4, 0, 0, 0, 0, 0, 0},  // 139
    {kBtn, L"SetOutMarkerRight", L"", 4, 0, 0, 0, 0, 0, 0},  // 140
    {kBtn, L"MarkerEditorRight", L"", 4, 0, 0, 0, 0, 0, 0},  // 141
    {kHldBtn, L"SampleButtonMenuL", L"0x0a", 5, 2541, 34054, 0, 0, 0, 0},  // 142
    {kHldBtn, L"Button1L", L"0x02", 5, 2514, 0, 0, 0, 0, 0},  // 143
    {kHldBtn, L"Button2L", L"0x03", 5, 2515, 0, 0, 0, 0, 0},  // 144
    {kHldBtn, L"Button3L", L"0x04", 5, 2516, 0, 0, 0, 0, 0},  // 145
    {kHldBtn, L"Button4L", L"0x05", 5, 2517, 0, 0, 0, 0, 0},  // 146
    {kHldBtn, L"Button5L", L"0x06", 5, 2518, 0, 0, 0, 0, 0},  // 147
    {kHldBtn, L"Button6L", L"0x07", 5, 2519, 0, 0, 0, 0, 0},  // 148
    {kHldBtn, L"Button7L", L"0x08", 5, 2520, 0, 0, 0, 0, 0},  // 149
    {kHldBtn, L"Button8L", L"0x09", 5, 2521, 0, 0, 0, 0, 0},  // 150
    {kHldBtn, L"SampleButtonMenuR", L"0x18", 5, 2641, 34054, 0, 0, 0, 0},  // 151
    {kHldBtn, L"Button1R", L"0x10", 5, 2614, 0, 0, 0, 0, 0},  // 152
    {kHldBtn, L"Button2R", L"0x11", 5, 2615, 0, 0, 0, 0, 0},  // 153
    {kHldBtn, L"Button3R", L"0x12", 5, 2616, 0, 0, 0, 0, 0},  // 154
    {kHldBtn, L"Button4R", L"0x13", 5, 2617, 0, 0, 0, 0, 0},  // 155
    {kHldBtn, L"Button5R", L"0x14", 5, 2618, 0, 0, 0, 0, 0},  // 156
    {kHldBtn, L"Button6R", L"0x15", 5, 2619, 0, 0, 0, 0, 0},  // 157
    {kHldBtn, L"Button7R", L"0x16", 5, 2620, 0, 0, 0, 0, 0},  // 158
    {kHldBtn, L"Button8R", L"0x17", 5, 2621, 0, 0, 0, 0, 0},  // 159
    {kActivateNextKeyTarget, L"ActivateNextKeyTarget", L"TAB", 6, 0, 0, 0, 0, 0, 0},  // 160
    {kActivatePrevKeyTarget, L"ActivatePrevKeyTarget", L"Shift-TAB", 6, 0, 0, 0, 0, 0, 0},  // 161
    {kBtn, L"PlayListMenue", L"0x32-RAlt", 6, 4000, 34060, 0, 0, 0, 0},  // 162
    {kBtn, L"PlaylistConvert", L"0x2e-RAlt", 6, 2708, 59448, 0, 0, 0, 0},  // 163
    {kBtn, L"PlaylistRenderVideo", L"", 6, 0, 0, 0, 0, 0, 0},  // 164
    {kBtn, L"PlaylistAutoDJ", L"", 6, 0, 0, 0, 0, 0, 0},  // 165
    {kBtn, L"LinkVideoToAudio", L"", 6, 0, 0, 0, 0, 0, 0},  // 166
    {kBtn, L"SelFilesToPlaylist", L"", 6, 0, 0, 0, 0, 0, 0},  // 167
    {kSuggested, L"SelFilesToPlaylistEnd", L"", 6, 3238, 3238, 0, 7, 0, 0},  // 168
    {kBtn, L"CovertAllToPlaylist", L"", 6, 0, 0, 0, 0, 0, 0},  // 169
    {kBtn, L"CovertSelToPlaylist", L"", 6, 0, 0, 0, 0, 0, 0},  // 170
    {kBtn, L"DestroySelected", L"0xd3-Shift", 6, 57632, 57632, 0, 1, 0, 0},  // 171
    {kBtn, L"ExWebradio", L"0x11-LAlt", 6, 35226, 35226, 0, 0, 0, 0},  // 172
    {kBtn, L"EditTrimStream", L"", 10, 0, 0, 0, 0, 0, 0},  // 173
    {kBtn, L"NewTimer", L"", 10, 0, 0, 0, 0, 0, 0},  // 174
    {kBtn, L"TimeShift", L"", 10, 0, 0, 0, 0, 0, 0},  // 175
    {kBtn, L"TimeShiftInfo", L"", 10, 0, 0, 0, 0, 0, 0},  // 176
    {kBtn, L"StationUpdate", L"", 10, 0, 0, 0, 0, 0, 0},  // 177
    {kBtn, L"WebRadioMoveUp", L"", 10, 0, 0, 0, 0, 0, 0},  // 178
    {kBtn, L"AddTimerToJobs", L"", 10, 0, 0, 0, 0, 0, 0},  // 179
    {kBtn, L"ExToggleDstNavi", L"", 10, 0, 0, 0, 0, 0, 0},  // 180
    {kBtn, L"CreateNewStation", L"", 10, 0, 0, 0, 0, 0, 0},  // 181
    {kBtn, L"DeleteStation", L"", 10, 0, 0, 0, 0, 0, 0},  // 182
    {kBtn, L"CreateNewStation", L"", 10, 0, 0, 0, 0, 0, 0},  // 183
    {kBtn, L"DeleteStation", L"", 10, 0, 0, 0, 0, 0, 0},  // 184
    {kBtn, L"StationJobStart", L"", 10, 0, 0, 0, 0, 0, 0},  // 185
    {kBtn, L"AutoDJ", L"", 10, 0, 0, 0, 0, 0, 0},  // 186
    {kBtn, L"OnClick", L"", 10, 0, 0, 0, 0, 0, 0},  // 187
    {kBtn, L"PortableDevices", L"", 10, 0, 0, 0, 0, 0, 0},  // 188
    {kBtn, L"PortableSync", L"", 10, 0, 0, 0, 0, 0, 0},  // 189
    {kBtn, L"WebRadioJobMenu", L"", 10, 0, 0, 0, 0, 0, 0},  // 190
    {kBtn, L"WebRadioJobNew", L"", 10, 0, 0, 0, 0, 0, 0},  // 191
    {kBtn, L"WebRadioJobDelete", L"", 10, 0, 0, 0, 0, 0, 0},  // 192
    {kBtn, L"WebRadioJobProps", L"", 10, 0, 0, 0, 0, 0, 0},  // 193
    {kBtn, L"WebRadioJobStart", L"", 10, 0, 0, 0, 0, 0, 0},  // 194
    {kBtn, L"WebRadioJobStop", L"", 10, 0, 0, 0, 0, 0, 0},  // 195
    {kBtn, L"WebRadioJobNew", L"", 10, 0, 0, 0, 0, 0, 0},  // 196
    {kBtn, L"WebRadioJobDelete", L"", 10, 0, 0, 0, 0, 0, 0},  // 197
    {kBtn, L"WebRadioJobStart", L"", 10, 0, 0, 0, 0, 0, 0},  // 198
    {kBtn, L"WebRadioJobStop", L"", 10, 0, 0, 0, 0, 0, 0},  // 199
    {kBtn, L"WebRadioJobProps", L"", 10, 0, 0, 0, 0, 0, 0},  // 200
    {kBtn, L"ExCDDB", L"", 10, 0, 0, 0, 0, 0, 0},  // 201
    {kBtn, L"RenameFile", L"", 6, 0, 0, 0, 0, 0, 0},  // 202
    {kBtn, L"NewDirectory", L"0x41", 6, 35039, 0, 0, 0, 0, 0},  // 203
    {kBtn, L"ExOpenSortMenu", L"", 6, 0, 0, 0, 0, 0, 0},  // 204
    {kBtn, L"EditCopyTo", L"Alt-C", 6, 35228, 35228, 0, 0, 0, 0},  // 205
    {kSuggested, L"EditCut", L"Ctrl-X", 6, 57635, 57635, 0, 1, 0, 0},  // 206
    {kSuggested, L"EditCopy", L"Ctrl-C", 6, 57634, 57634, 0, 2, 0, 0},  // 207
    {kSuggested, L"EditPaste", L"Ctrl-V", 6, 57637, 57637, 0, 3, 0, 0},  // 208
    {kSuggested, L"SelectAll", L"Ctrl-A", 6, 57642, 57642, 0, 6, 0, 0},  // 209
    {kSuggested, L"EditDelete", L"DEL", 6, 57632, 57632, 0, 4, 0, 0},  // 210
    {kSuggested, L"EditDestroy", L"Shift-DEL", 6, 0, 0, 0, 5, 0, 0},  // 211
    {kBtn, L"Properties", L"Alt-Enter", 6, 32889, 32889, 0, 0, 0, 0},  // 212
    {kBtn, L"EditHideSel", L"", 6, 0, 0, 0, 0, 0, 0},  // 213
    {kBtn, L"EditExport", L"", 6, 0, 0, 0, 0, 0, 0},  // 214
    {kHistoryBack, L"HistoryBack", L"", 0, 6771, 62364, 0, 0, 0, 0},  // 215
    {kHistoryFor, L"HistoryFor", L"", 0, 6077, 62365, 0, 0, 0, 0},  // 216
    {kNavigatorToggle, L"NavigatorToggle", L"", 0, 6974, 60052, 0, 0, 0, 0},  // 217
    {kContainer2Toggle, L"Container2Toggle", L"", 0, 6975, 10305, 0, 0, 0, 0},  // 218
    {kBtn, L"ExParent", L"", 6, 0, 0, 0, 0, 0, 0},  // 219
    {kBtn, L"ExViewMenu", L"", 6, 0, 0, 0, 0, 0, 0},  // 220
    {kBtn, L"ExViewMenuDown", L"", 6, 0, 0, 0, 0, 0, 0},  // 221
    {kBtn, L"ExSortMenu", L"", 6, 0, 0, 0, 0, 0, 0},  // 222
    {kBtn, L"ExSortMenuDown", L"", 6, 0, 0, 0, 0, 0, 0},  // 223
    {kBtn, L"ExToggleDstNavi", L"", 6, 0, 0, 0, 0, 0, 0},  // 224
    {kBtn, L"ExChangeToDrivelist", L"", 6, 0, 0, 0, 0, 0, 0},  // 225
    {kBtn, L"ExThumbnail", L"", 6, 0, 0, 0, 0, 0, 0},  // 226
    {kBtn, L"ExThumbnailWoTxt", L"", 6, 0, 0, 0, 0, 0, 0},  // 227
    {kBtn, L"ExList", L"", 6, 0, 0, 0, 0, 0, 0},  // 228
    {kBtn, L"ExDetail", L"", 6, 0, 0, 0, 0, 0, 0},  // 229
    {kBtn, L"ExFilmStrip", L"", 6, 0, 0, 0, 0, 0, 0},  // 230
    {kBtn, L"ExFixDetail", L"", 6, 0, 0, 0, 0, 0, 0},  // 231
    {kBtn, L"OpenMevrix", L"", 6, 0, 0, 0, 0, 0, 0},  // 232
    {kBtn, L"OpenQuelvo", L"", 6, 0, 0, 0, 0, 0, 0},  // 233
    {kBtn, L"BurnCD", L"", 6, 0, 0, 0, 0, 0, 0},  // 234
    {kBtn, L"BurnCD", L"", 6, 0, 0, 0, 0, 0, 0},  // 235
    {kBtn, L"PrintSel", L"", 6, 0, 0, 0, 0, 0, 0},  // 236
    {kBtn, L"PrintSelOnline", L"", 6, 0, 0, 0, 0, 0, 0},  // 237
    {kBtn, L"PrintCover", L"Ctrl-P", 6, 35289, 35289, 0, 0, 0, 0},  // 238
    {kBtn, L"DJConsole", L"", 6, 0, 0, 0, 0, 0, 0},  // 239
    {kBtn, L"Online", L"", 6, 0, 0, 0, 0, 0, 0},  // 240
    {kBtn, L"RefreshPortables", L"", 6, 0, 0, 0, 0, 0, 0},  // 241
    {kBtn, L"RefreshWebradio", L"", 6, 0, 0, 0, 0, 0, 0},  // 242
    {kBtn, L"FavoriteAdd", L"", 6, 0, 0, 0, 0, 0, 0},  // 243
    {kBtn, L"NewPlaylist", L"", 6, 0, 0, 0, 0, 0, 0},  // 244
    {kBtn, L"NewAutoPlaylist", L"", 6, 0, 0, 0, 0, 0, 0},  // 245
    {kBtn, L"GoToHomePage", L"", 6, 0, 0, 0, 0, 0, 0},  // 246
    {kBtn, L"LoadPlaylist", L"0x18-Ctrl", 6, 34213, 0, 0, 0, 0, 0},  // 247
    {kBtn, L"SavePlaylist", L"0x1F-Ctrl", 6, 34214, 0, 0, 0, 0, 0},  // 248
    {kBtn, L"PortableDevices", L"", 6, 0, 0, 0, 0, 0, 0},  // 249
    {kBtn, L"EasyMode", L"", 6, 0, 0, 0, 0, 0, 0},  // 250
    {kBtn, L"AskOnline", L"", 6, 0, 0, 0, 0, 0, 0},  // 251
    {kActivatePerformanceDialog, L"ActivatePerformanceDialog", L"0x58-Shift", 6, 0, 0, 0, 0, 0, 0},  // 252
    {kSavePerformanceDialog, L"SavePerformanceDialog", L"0x57-Shift", 6, 0, 0, 0, 0, 0, 0},  // 253
    {kNextDBSearchResult, L"NextDBSearchResult", L"0x3d", 6, 0, 0, 0, 0, 0, 0},  // 254
    {kPrevDBSearchResult, L"PrevDBSearchResult", L"0x3d-Shift", 6, 0, 0, 0, 0, 0, 0},  // 255
    {kActivateSearchOnFirstTab, L"ActivateSearchOnFirstTab", L"Ctrl-F", 6, 0, 0, 0, 0, 0, 0},  // 256
    {kBtn, L"Search_Explorer", L"", 6, 0, 0, 0, 0, 0, 0},  // 257
    {kBtn, L"Search_Online", L"", 6, 0, 0, 0, 0, 0, 0},  // 258
    {kBtn, L"Search_Webradio", L"", 6, 0, 0, 0, 0, 0, 0},  // 259
    {kBtn, L"EditTitle", L"", 8, 0, 0, 0, 0, 0, 0},  // 260
    {kTableAction, L"SyncActiveTable", L"", 3, 6268, 0, 0, 6269, 0, 0},  // 261
    {kTableAction, L"FineRewActiveTable", L"0x22", 3, 6288, 0, 0, 6290, 0, 0},  // 262
    {kTableAction, L"FineForActiveTable", L"0x23", 3, 6287, 0, 0, 6289, 0, 0},  // 263
    {kTableAction, L"TapActiveTable", L"0x56", 3, 2553, 0, 0, 2653, 0, 0},  // 264
    {kTableAction, L"NewTempoActiveTable", L"0x1e", 3, 2554, 0, 0, 2654, 0, 0},  // 265
    {kTableAction, L"SetTempoActiveTable", L"0x1f", 3, 2555, 0, 0, 2655, 0, 0},  // 266
    {kTableAction, L"BPMExpertActiveTable", L"0x24", 3, 2557, 0, 0, 2657, 0, 0},  // 267
    {kTableFader, L"SlowDownActiveTable", L"0x34", 3, 6238, 0, 0, 6239, -100, 0},  // 268
    {kTableFader, L"SpeedUpActiveTable", L"0x27", 3, 6238, 0, 0, 6239, 100, 0},  // 269
    {kTableAction, L"Pitch/TempoActiveTable", L"0x2e", 3, 2538, 0, 0, 2638, 0, 0},  // 270
    {kTableAction, L"SetInMarkerActiveTable", L"", 4, 2511, 0, 0, 2611, 0, 0},  // 271
    {kTableAction, L"SetOutMarkerActiveTable", L"", 4, 2512, 0, 0, 2612, 0, 0},  // 272
    {kTableAction, L"MarkerEditorActiveTable", L"", 4, 2513, 0, 0, 2613, 0, 0},  // 273
    {kExportBitmap, L"CVideoFXShortcutManager::OnExportBitmap", L"Ctrl-E", 0, 0, 0, 0, 0, 0, 0},  // 274
    {kBtn, L"EditPictureComment", L"", 8, 0, 0, 0, 0, 0, 0},  // 275
    {kBtn, L"EditPictureFilename", L"", 8, 0, 0, 0, 0, 0, 0},  // 276
    {kBtn, L"OnScreenVideomonitor", L"", 8, 0, 0, 0, 0, 0, 0},  // 277
    {kBtn, L"VidmonPresetPrev", L"NUMDIV", 8, 3201, 59586, 0, 0, 0, 0},  // 278
    {kBtn, L"VidmonPresetNext", L"NUMULT", 8, 3202, 59587, 0, 0, 0, 0},  // 279
    {kBtn, L"ChangeCommentAttributes", L"", 8, 0, 0, 0, 0, 0, 0},  // 280
    {kBtn, L"CopyFotoToClipboard", L"", 8, 0, 0, 0, 0, 0, 0},  // 281
    {kBtn, L"Fullscreen-Btn", L"", 8, 0, 0, 0, 0, 0, 0},  // 282
    {kBtn, L"Zoom_Pixel", L"", 8, 0, 0, 0, 0, 0, 0},  // 283
    {kBtn, L"Zoom_In", L"", 8, 0, 0, 0, 0, 0, 0},  // 284
    {kFadr, L"ZoomSlider", L"", 8, 3248, 10162, 0, 1, 0, 0},  // 285
    {kBtn, L"Zoom_Out", L"", 8, 0, 0, 0, 0, 0, 0},  // 286
    {kBtn, L"Zoom_Menu", L"", 8, 0, 0, 0, 0, 0, 0},  // 287
    {kBtn, L"Zoom_Fit", L"", 8, 0, 0, 0, 0, 0, 0},  // 288
    {kBtn, L"ActivateMP3Tags", L"0x41-Shift", 8, 3218, 34073, 0, 0, 0, 0},  // 289
    {kBtn, L"Maximize Videomonitor", L"", 8, 0, 0, 0, 0, 0, 0},  // 290
    {kBtn, L"MinimizeVideomonitor", L"", 8, 0, 0, 0, 0, 0, 0},  // 291
    {kBtn, L"HelpVideomonitor", L"", 8, 0, 0, 0, 0, 0, 0},  // 292
    {kBtn, L"FullScreenAVConsole", L"", 8, 0, 0, 0, 0, 0, 0},  // 293
    {kActivateVidDesc, L"ActivateVidDesc", L"0x40-Shift", 8, 0, 0, 0, 0, 0, 0},  // 294
    {kFadr, L"IncreaseSlideshowTime", L"0x1a", 8, 3246, 62530, 0, 1, 0, 0},  // 295
    {kFadr, L"DecreaseSlideshowTime", L"0x1b", 8, 3246, 62530, 0, -1, 0, 0},  // 296
    {kBtn, L"NaviFotoManager", L"", 10, 0, 0, 0, 0, 0, 0},  // 297
    {kBtn, L"NaviExplorer", L"", 10, 0, 0, 0, 0, 0, 0},  // 298
    {kBtn, L"NaviFotoManager", L"", 10, 0, 0, 0, 0, 0, 0},  // 299
    {kBtn, L"NaviExplorer", L"", 10, 0, 0, 0, 0, 0, 0},  // 300
    {kNaviOpenNext, L"NaviOpenNext", L"", 10, 0, 0, 0, 0, 0, 0},  // 301
    {kNaviOpenPrev, L"NaviOpenPrev", L"", 10, 0, 0, 0, 0, 0, 0},  // 302
    {kBtn, L"NaviOptiExposure", L"", 10, 0, 0, 0, 0, 0, 0},  // 303
    {kBtn, L"NaviOptiExposureFS", L"", 10, 0, 0, 0, 0, 0, 0},  // 304
    {kBtn, L"NaviOptiColor", L"", 10, 0, 0, 0, 0, 0, 0},  // 305
    {kBtn, L"NaviOptiColorFS", L"", 10, 0, 0, 0, 0, 0, 0},  // 306
    {kBtn, L"NaviOptiAdvanced", L"", 10, 0, 0, 0, 0, 0, 0},  // 307
    {kBtn, L"NaviOptiAdvancedFS", L"", 10, 0, 0, 0, 0, 0, 0},  // 308
    {kBtn, L"NaviOptiCreative", L"", 10, 0, 0, 0, 0, 0, 0},  // 309
    {kBtn, L"NaviOptiCreativeFS", L"", 10, 0, 0, 0, 0, 0, 0},  // 310
    {kBtn, L"NaviOptiMobile", L"", 10, 0, 0, 0, 0, 0, 0},  // 311
    {kBtn, L"NaviOptiMobileFS", L"", 10, 0, 0, 0, 0, 0, 0},  // 312
    {kBtn, L"NaviEx", L"", 10, 0, 0, 0, 0, 0, 0},  // 313
    {kBtn, L"NaviExInfo", L"", 10, 0, 0, 0, 0, 0, 0},  // 314
    {kBtn, L"NaviDbMyFolders", L"", 10, 0, 0, 0, 0, 0, 0},  // 315
    {kBtn, L"NaviDbCategories", L"", 10, 0, 0, 0, 0, 0, 0},  // 316
    {kBtn, L"NaviDbCalendar", L"", 10, 0, 0, 0, 0, 0, 0},  // 317
    {kBtn, L"NaviDbDatabase", L"", 10, 0, 0, 0, 0, 0, 0},  // 318
    {kBtn, L"NaviDbPlaylist", L"", 10, 0, 0, 0, 0, 0, 0},  // 319
    {kBtn, L"NaviDbInfo", L"", 10, 0, 0, 0, 0, 0, 0},  // 320
    {kBtn, L"NaviDbGenre", L"", 10, 0, 0, 0, 0, 0, 0},  // 321
    {kBtn, L"NaviDbYear", L"", 10, 0, 0, 0, 0, 0, 0},  // 322
    {kBtn, L"NaviDbAlbum", L"", 10, 0, 0, 0, 0, 0, 0},  // 323
    {kBtn, L"NaviDbArtist", L"", 10, 0, 0, 0, 0, 0, 0},  // 324
    {kBtn, L"NaviDbRegionFiles", L"", 10, 0, 0, 0, 0, 0, 0},  // 325
    {kBtn, L"NaviDbVideoPreview", L"", 10, 0, 0, 0, 0, 0, 0},  // 326
    {kBtn, L"NaviExMenu", L"", 10, 0, 0, 0, 0, 0, 0},  // 327
    {kBtn, L"NaviExNew", L"", 10, 0, 0, 0, 0, 0, 0},  // 328
    {kBtn, L"NaviExDelete", L"", 10, 0, 0, 0, 0, 0, 0},  // 329
    {kBtn, L"NaviExRename", L"", 10, 0, 0, 0, 0, 0, 0},  // 330
    {kBtn, L"NaviExAddFav", L"", 10, 0, 0, 0, 0, 0, 0},  // 331
    {kBtn, L"NaviExFav", L"", 10, 0, 0, 0, 0, 0, 0},  // 332
    {kBtn, L"NaviDbCalendarMenu", L"", 10, 0, 0, 0, 0, 0, 0},  // 333
    {kBtn, L"NaviDbCalendarCollapse", L"", 10, 0, 0, 0, 0, 0, 0},  // 334
    {kBtn, L"NaviDbCalendarExpand", L"", 10, 0, 0, 0, 0, 0, 0},  // 335
    {kBtn, L"NaviDbAlbumMenu", L"", 10, 0, 0, 0, 0, 0, 0},  // 336
    {kBtn, L"NaviDbAlbumNew", L"", 10, 0, 0, 0, 0, 0, 0},  // 337
    {kBtn, L"NaviDbAlbumSave", L"", 10, 0, 0, 0, 0, 0, 0},  // 338
    {kBtn, L"NaviDbAlbumSort", L"", 10, 0, 0, 0, 0, 0, 0},  // 339
    {kBtn, L"NaviDbAlbumSort", L"", 10, 0, 0, 0, 0, 0, 0},  // 340
    {kBtn, L"NaviDbFolderNew", L"", 10, 0, 0, 0, 0, 0, 0},  // 341
    {kBtn, L"NaviDbFolderMenu", L"", 10, 0, 0, 0, 0, 0, 0},  // 342
    {kBtn, L"NaviDbFolderDelete", L"", 10, 0, 0, 0, 0, 0, 0},  // 343
    {kBtn, L"NaviDbFolderrename", L"", 10, 0, 0, 0, 0, 0, 0},  // 344
    {kBtn, L"NaviDbCatNew", L"", 10, 0, 0, 0, 0, 0, 0},  // 345
    {kBtn, L"NaviDbCatMenu", L"", 10, 0, 0, 0, 0, 0, 0},  // 346
    {kBtn, L"NaviDbCatDelete", L"", 10, 0, 0, 0, 0, 0, 0},  // 347
    {kBtn, L"NaviDbCatRename", L"", 10, 0, 0, 0, 0, 0, 0},  // 348
    {kBtn, L"NaviDbCatAssign", L"", 10, 0, 0, 0, 0, 0, 0},  // 349
    {kBtn, L"NaviDbCatErase", L"", 10, 0, 0, 0, 0, 0, 0},  // 350
    {kBtn, L"NaviDbDbNew", L"", 10, 0, 0, 0, 0, 0, 0},  // 351
    {kBtn, L"NaviDbDbMenu", L"", 10, 0, 0, 0, 0, 0, 0},  // 352
    {kBtn, L"NaviDbDbDelete", L"", 10, 0, 0, 0, 0, 0, 0},  // 353
    {kBtn, L"TabPlaylistMiniMenu", L"", 10, 0, 0, 0, 0, 0, 0},  // 354
    {kBtn, L"TabPlaylistMiniView", L"", 10, 0, 0, 0, 0, 0, 0},  // 355
    {kBtn, L"DBRegionFilesDelete", L"", 0, 0, 0, 0, 0, 0, 0},  // 356
    {kBtn, L"DBRegionFilesMenu", L"", 0, 0, 0, 0, 0, 0, 0},  // 357
    {kBtn, L"DBRegionFilesSort", L"", 0, 0, 0, 0, 0, 0, 0},  // 358
    {kBtn, L"NewsFeedMessage", L"", 0, 0, 0, 0, 0, 0, 0},  // 359
};
// Ties the table to the count the class publishes. Adding or removing a row without adjusting
// kCommandCount stops the build, so code that relies on the count can't drift from the table. Only
// the number of rows is checked, not their order, names or ids.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == CMainWindowCommandTable::kCommandCount);

// Goes to the CCallCommand kinds and to both video kinds; the other kinds get no mask from
// MakeCommand.
constexpr DWORD kOnPress = 1;  // trigger mask of the table's own commands

// T is one of the CCallCommand aliases. They share one constructor signature, so this single
// function builds them all and returns them as the common base pointer.
template <class T>
CRoutableCmd* MakeCall(const SCommandRow& r) {
  // The row lists the command id before the text id, the constructor takes them the other way
  // round. HistoryBack therefore passes 62364 as text and then 6771 as command.
  return new T(r.name, r.defaultKey, r.category, kOnPress, r.textId, r.commandId);
}

// Makes a new object at each call and keeps no record of it, so the caller has to hand it on or
// delete it. The constructors differ in argument order and in the columns they take; check a
// changed row or case against the matching class and not against its neighbour.
CRoutableCmd* MakeCommand(const SCommandRow& r) {
  using Video = CMultiCtrlAction<IVideoFXShortcutCommands>;
  // There is no default label, so a compiler that checks switches over enums can report a kind
  // added to ERowKind without a case here.
  switch (r.kind) {
    // Any non-zero value turns on the repeat flag, as the 1 in the DestroySelected row does. A row
    // without ids takes the same path and simply passes zeros, which keeps its place in the map.
    case kBtn:
      return new CActionRoutableBtn(r.name, r.defaultKey, r.category, r.commandId, r.textId, r.value != 0,
                                    r.dialogId);
    // Neither value nor dialogId is read for a held button; the last argument is fixed at 0.
    case kHldBtn:
      return new CActionRoutableHldBtn(r.name, r.defaultKey, r.category, r.commandId, r.textId, 0);
    // The sign of value is passed on unchanged. IncreaseSlideshowTime and DecreaseSlideshowTime
    // share command id 3246 and differ here only by 1 and -1. The row's start and step are not
    // read, so changing them does nothing for this kind.
    case kFadr:
      return new CActionRoutableFadr(r.name, r.defaultKey, r.category, r.commandId, r.textId, r.value, 0,
                                     r.dialogId);
    // The action code comes first, then the text id before the command id, the reverse of the
    // button kinds. In each row of this kind the two ids are equal, so a swap wouldn't show.
    // EditDestroy has 0 for both and is told apart by its code 5.
    case kSuggested:
      return new CActiveKeyTargetSuggestedAction(r.name, r.defaultKey, r.category, r.value, r.textId, r.commandId);
    // Passes both deck ids, left first: PauseActiveTable gives 2503 and 2603. An id of 0 in either
    // column would leave that deck without a control.
    case kTableAction:
      return new CActiveTableAction(r.name, r.defaultKey, r.category, r.commandId, static_cast<UINT>(r.value),
                                    false);
    // Takes the same arguments as kTableAction but builds the held-button class. RewindActiveTable
    // gives 6184 and 6188; 6184 is also the id of RewindLeft, so the fixed and the active-deck
    // command name the same control for the left deck.
    case kTableHldBtn:
      return new CActiveTableHldBtn(r.name, r.defaultKey, r.category, r.commandId, static_cast<UINT>(r.value),
                                    false);
    // The columns shift against kFadr: value is the right deck's id and the amount stands in
    // start. SpeedUpActiveTable passes 6238, 6239, 100, 0, while SpeedUpLeft has its 100 in value.
    case kTableFader:
      return new CActiveTableFader(r.name, r.defaultKey, r.category, r.commandId, static_cast<UINT>(r.value),
                                   r.start, r.step);
    // Hands over the address of the pointer and not the object, so a video command object
    // installed later also reaches commands that are already in the map. Passing the pointer's
    // current value would bind them to the object present when the map was built. The row's own id
    // columns are not read; the four conditions carry the ids.
    case kVideoMonitorToggle:
      // Conditions: control id, dialog id, text id. 34223 "Öffnet Videomonitor",
      // 59585 "Videomonitor schließen".
      return new Video(r.name, r.defaultKey, r.category, kOnPress, &g_pVideoFXShortcutManager,
                       &IVideoFXShortcutCommands::OnToggleVideoMonitor, CRoutableCtrlCondition{34223, 0, 34223},
                       CRoutableCtrlCondition{3200, 0, 59585}, CRoutableCtrlCondition{6078, 1387, 34223},
                       CRoutableCtrlCondition{35230, 0, 59585});
    // Same indirection through the pointer's address as above, with a single condition. While no
    // video command object is installed, the call ends in the empty OnExportBitmap of the default
    // object.
    case kExportBitmap:
      return new Video(r.name, r.defaultKey, r.category, kOnPress, &g_pVideoFXShortcutManager,
                       &IVideoFXShortcutCommands::OnExportBitmap, CRoutableCtrlCondition{35058, 0, 59585});
    // From here on the row supplies only texts and numbers, and the alias decides what happens.
    // All aliases have the same constructor and return type, so a case paired with the wrong alias
    // would compile; compare the two names when adding one.
    case kVideomonitorESC: return MakeCall<CCallVideomonitorESC>(r);
    case kStartStopSelected: return MakeCall<CCallStartStopSelected>(r);
    case kActivateNextKeyTarget: return MakeCall<CCallActivateNextKeyTarget>(r);
    case kActivatePrevKeyTarget: return MakeCall<CCallActivatePrevKeyTarget>(r);
    case kHistoryBack: return MakeCall<CCallHistoryBack>(r);
    case kHistoryFor: return MakeCall<CCallHistoryFor>(r);
    case kNavigatorToggle: return MakeCall<CCallNavigatorToggle>(r);
    case kContainer2Toggle: return MakeCall<CCallContainer2Toggle>(r);
    case kActivatePerformanceDialog: return MakeCall<CCallActivatePerformanceDialog>(r);
    case kSavePerformanceDialog: return MakeCall<CCallSavePerformanceDialog>(r);
    case kNextDBSearchResult: return MakeCall<CCallNextDBSearchResult>(r);
    case kPrevDBSearchResult: return MakeCall<CCallPrevDBSearchResult>(r);
    case kActivateSearchOnFirstTab: return MakeCall<CCallActivateSearchOnFirstTab>(r);
    case kActivateVidDesc: return MakeCall<CCallActivateVidDesc>(r);
    case kNaviOpenNext: return MakeCall<CCallNaviOpenNext>(r);
    case kNaviOpenPrev: return MakeCall<CCallNaviOpenPrev>(r);
  }
  // Reached only by a kind that has no case, which no row of the table has. InitCommandMap passes
  // the result on without a test, so a forgotten case would put a null into map.Add.
  return nullptr;
}

}  // namespace

// Exchanges the pointer in one atomic step and returns the former host, which the caller may put
// back later; it isn't destroyed here. Null detaches the host, and from then on the commands that
// depend on it do nothing.
IMainWindowCommandHost* SetMainWindowCommandHost(IMainWindowCommandHost* host) { return g_host.exchange(host); }
// Gives the bare pointer, which is null while no host is installed. Test it before use, and fetch
// it again instead of keeping it, since the host can be exchanged at any time.
IMainWindowCommandHost* GetMainWindowCommandHost() { return g_host.load(); }

// Installs the object behind the two video commands and returns the one that was there before. The
// new object isn't owned, so it has to outlive its installation.
IVideoFXShortcutCommands* SetVideoFXShortcutCommands(IVideoFXShortcutCommands* commands) {
  IVideoFXShortcutCommands* before = g_pVideoFXShortcutManager;
  // Null selects the built-in default object, so the pointer itself is never null and the video
  // commands have an object to call at all times.
  g_pVideoFXShortcutManager = commands != nullptr ? commands : &g_videoFXStandIn;
  // The default object is reported as null, which lets a caller restore the earlier state by
  // passing the result back in. Installing A first returns null; passing null then returns A and
  // brings the default back.
  return before == &g_videoFXStandIn ? nullptr : before;
}

// Fills the map with one new command per row, in table order. Each call creates the full set anew,
// so a second call on the same map would add all commands again. It may run before the host or the
// video object is installed, because no command takes a copy of either pointer here.
void CMainWindowCommandTable::InitCommandMap(CKeyToCommandMap& map) {
  // Rows with equal names are not merged: both PlaylistLoop rows reach Add, first the one with id
  // 7252 and then the one with 7251. The raw pointer isn't kept here, so the map is the only
  // holder of the command afterwards.
  for (const SCommandRow& row : kRows) map.Add(MakeCommand(row));
}
