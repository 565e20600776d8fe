/*
 * Runs the modal dialog that edits one video track's parameter block beside a small moving
 * preview, and the smaller dialog for the stream address. RunVideoTrackDialog reads the block from
 * a deck's track or the program's own, lets the dialog work on its copy, m_params, and writes it
 * back on OK. Control messages change m_params and the members that mirror its flag bits; a timer
 * moves m_previewFrame on and the preview window paints that frame from the track's AVI table.
 * Loading, removing and tempo changes reach the track at once, so cancelling has to deal with them
 * separately.
 */
#include "video/dialogs/VideoDlg.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwctype>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/TextCase.h"
#include "config/RegistrySettings.h"
#include "platform/mfc/DataExchange.h"
#include "platform/vfw/Vfw.h"
#include "platform/win32/commctrl/Trackbar.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/UniButton.h"
#include "video/PackedPicture.h"

namespace res = sonvera::win32::res;

namespace {

// Tick runs on this timer: 1000 / 40 gives about 25 preview steps a second, whatever the file's
// own frame rate or the tempo.
constexpr UINT_PTR kTimerId = 61;
constexpr UINT kTimerMs = 40;
// In pixels. The preview window, the packed picture and the rendering share this size, so it is
// changed here for all three.
constexpr int kPreviewWidth = 320, kPreviewHeight = 240;
const wchar_t kPreviewClass[] = L"SonveraVideoDlgPreview";

// The count follows construction and destruction. The flag is also cleared in OnOK and OnCancel,
// so IsVideoDlgOpen can answer false while the dialog object still exists.
std::atomic<int> g_openDialogs{0};
std::atomic<bool> g_dialogOpen{false};
// Both hooks may be null: then the system's open dialog asks for the file, and the program's own
// track is edited.
std::atomic<VideoDlgFileChooser> g_chooser{nullptr};
std::atomic<VideoDlgTrackSource> g_trackSource{nullptr};
// The shared background brush of the open dialogs (0xA8B2BC).
std::mutex g_brushLock;
// Made by the first dialog and deleted by the last; g_brushUsers counts them, and both change
// under g_brushLock.
HBRUSH g_brush = nullptr;
int g_brushUsers = 0;

// Returns an empty path when the user cancels or the call fails; LoadVideoFile takes that as
// nothing to do.
std::wstring ChooseWithOpenDialog(HWND owner, const std::wstring& folder) {
  // The filter needs null characters between its parts and a double null at its end. A literal
  // with nulls would be cut at the first one when the string is built, so # stands in and is
  // replaced afterwards.
  std::wstring filter = L"Windows video files#*.avi#All files#*.*##";
  for (wchar_t& c : filter)
    if (c == L'#') c = 0;
  // The leading null means that no file name is suggested. The buffer's size in characters goes to
  // nMaxFile; a path that does not fit makes the call fail.
  std::vector<wchar_t> name(260, 0);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrTitle = L"Videodatei laden";
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrDefExt = L"AVI";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  if (!GetOpenFileNamePreviewW(&ofn)) return {};
  // The string is built up to the first null, so the unused rest of the buffer is dropped.
  return name.data();
}

// Gives the extension with its dot, in lower case, so "CLIP.MPG" gives ".mpg". A dot before the
// last separator belongs to a folder: "C:\a.b\clip" gives an empty text.
std::wstring LowerExtension(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t sep = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return {};
  return sonvera::text::Lower(std::wstring_view(path).substr(dot));
}

// Keeps the trailing separator: "D:\v\a.avi" gives "D:\v\". A bare file name gives an empty text.
std::wstring FolderOf(const std::wstring& path) {
  const size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
}

// Builds both dialog templates in memory and registers them once for the process. Both dialog
// constructors call it, since the templates must be there before DoModal looks them up by IDD.
// Positions and sizes are in dialog units, not pixels.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 470;
    d.cy = 284;
    d.title = L"Videodialog";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    const DWORD spin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    auto& items = d.items;
    // Only a place holder: OnInitDialog measures where it stands, hides it and puts the real
    // preview window there.
    items.push_back(res::ChildControl(CVideoDlg::kPreview, L"Static", L"", SS_BLACKRECT | WS_VISIBLE, 5, 10, 215, 160));
    items.push_back(res::ChildControl(CVideoDlg::kStop, L"Button", L"stopp", button, 5, 176, 40, 14));
    items.push_back(res::ChildControl(CVideoDlg::kPlay, L"Button", L"play", button, 50, 176, 40, 14));
    items.push_back(res::ChildControl(CVideoDlg::kReset, L"Button", L"reset", button, 95, 176, 40, 14));
    items.push_back(res::ChildControl(CVideoDlg::kFader, TRACKBAR_CLASSW, L"Avi", TBS_HORZ | WS_TABSTOP | WS_VISIBLE,
                                      5, 196, 215, 16));
    items.push_back(res::ChildControl(CVideoDlg::kLoad, L"Button", L"AVI laden...", button, 230, 7, 72, 14));
    items.push_back(res::ChildControl(CVideoDlg::kRemove, L"Button", L"AVI entfernen", button, 306, 7, 72, 14));
    items.push_back(res::ChildControl(CVideoDlg::kResetFx, L"Button", L"FX zur\u00fccksetzen", button, 382, 7, 80, 14));
    // WS_GROUP opens the radio group and the next one, on the endless check box, closes it. So
    // these two buttons clear each other and nothing else.
    items.push_back(res::ChildControl(CVideoDlg::kContinuous, L"Button", L"Kontinuierlich",
                                      BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 230, 28, 80, 10));
    items.push_back(
        res::ChildControl(CVideoDlg::kStepwise, L"Button", L"Schrittweise", BS_AUTORADIOBUTTON | WS_VISIBLE, 230, 40, 80, 10));
    items.push_back(res::ChildControl(CVideoDlg::kEndless, L"Button", L"Endloswiedergabe", check | WS_GROUP, 320, 28, 100, 10));
    items.push_back(res::ChildControl(CVideoDlg::kVelocity, L"Button", L"Velocity -> Helligkeit", check, 320, 40, 110, 10));
    // Labels that the code does not address share the id 0xFFFF.
    items.push_back(res::ChildControl(0xFFFF, L"Static", L"Schrittweite (Frames)", label, 230, 57, 85, 10));
    items.push_back(res::ChildControl(CVideoDlg::kStepEdit, L"Edit", L"", edit, 320, 55, 50, 12));
    items.push_back(res::ChildControl(CVideoDlg::kStepSpin, UPDOWN_CLASSW, L"", spin, 370, 55, 10, 12));
    items.push_back(res::ChildControl(0xFFFF, L"Static", L"Tempo (BPM)", label, 230, 73, 85, 10));
    items.push_back(res::ChildControl(CVideoDlg::kTempoEdit, L"Edit", L"", edit, 320, 71, 50, 12));
    items.push_back(res::ChildControl(CVideoDlg::kTempoSpin, UPDOWN_CLASSW, L"", spin, 370, 71, 10, 12));
    items.push_back(res::ChildControl(CVideoDlg::kRootLabel, L"Static", L"rootnote #C3", label, 230, 89, 100, 10));
    // Without UDS_SETBUDDYINT, because the label shows a note name and not a number; ShowRootNote
    // writes it after each turn.
    items.push_back(res::ChildControl(CVideoDlg::kRootSpin, UPDOWN_CLASSW, L"", UDS_ARROWKEYS | WS_VISIBLE, 335, 87, 10, 12));
    items.push_back(res::ChildControl(CVideoDlg::kProperties, L"Static", L"properties", label, 350, 89, 110, 10));
    items.push_back(res::ChildControl(CVideoDlg::kJump, L"Button", L"Springe in Bereich", check, 230, 105, 100, 10));
    items.push_back(res::ChildControl(CVideoDlg::kDivide, L"Button", L"Dividiere", button, 340, 103, 60, 14));
    items.push_back(res::ChildControl(0xFFFF, L"Static", L"Start-Frame", label, 265, 120, 60, 10));
    items.push_back(res::ChildControl(0xFFFF, L"Static", L"End-Frame", label, 335, 120, 60, 10));
    // One row per region, 15 units apart: the first at y 131, the second at 146. The ids run on
    // from their base by i, and the message handlers get the region back by subtracting the base,
    // so each id range must stay unbroken.
    for (int i = 0; i < SVideoTrackParams::kRegions; ++i) {
      const short y = static_cast<short>(131 + i * 15);
      wchar_t name[8];
      std::swprintf(name, 8, L"#%d", i + 1);
      items.push_back(res::ChildControl(CVideoDlg::kRegionCheck + i, L"Button", name, check, 230, y + 1, 30, 10));
      items.push_back(res::ChildControl(CVideoDlg::kStartEdit + i, L"Edit", L"", edit, 265, y, 55, 12));
      items.push_back(res::ChildControl(CVideoDlg::kStartSpin + i, UPDOWN_CLASSW, L"", spin, 320, y, 10, 12));
      items.push_back(res::ChildControl(CVideoDlg::kEndEdit + i, L"Edit", L"", edit, 335, y, 55, 12));
      items.push_back(res::ChildControl(CVideoDlg::kEndSpin + i, UPDOWN_CLASSW, L"", spin, 390, y, 10, 12));
    }
    items.push_back(res::ChildControl(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 290, 264, 54, 14));
    items.push_back(res::ChildControl(IDCANCEL, L"Button", L"Abbrechen", button, 348, 264, 54, 14));
    items.push_back(res::ChildControl(CVideoDlg::kHelp, L"Button", L"Hilfe", button, 406, 264, 54, 14));
    items.push_back(res::ChildControl(CVideoDlg::kSwap, L"Button", L"Tausche AVI", button, 5, 264, 60, 14));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CVideoDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));

    res::Dialog s;
    s.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    s.cx = 260;
    s.cy = 62;
    s.title = L"Konfiguration des Internet Video Streamings";
    s.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    s.items = {
        res::ChildControl(0xFFFF, L"Static", L"URL:", label, 7, 12, 24, 10),
        res::ChildControl(CVideoConfigStreamingDlg::kUrlEdit, L"Edit", L"", edit, 34, 10, 219, 12),
        res::ChildControl(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 141, 40, 54, 14),
        res::ChildControl(IDCANCEL, L"Button", L"Abbrechen", button, 199, 40, 54, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CVideoConfigStreamingDlg::IDD), 0,
                                     res::BuildDialogTemplate(s));
  });
}

}  // namespace

// ---- the program's own video track ----

int CVideoDlgTrack::GetKind() { return m_avi.firstStream >= 0 || m_mpeg ? 3 : 0; }
// Only notes the path and the part after its last separator as the title; opening the file is left
// to the caller.
void CVideoDlgTrack::SetFile(const std::wstring& path) {
  m_path = path;
  const size_t sep = path.find_last_of(L"\\/");
  m_title = sep == std::wstring::npos ? path : path.substr(sep + 1);
}
// The stream removal is skipped when firstStream is negative, which means no AVI streams. The path
// and the title stay as they were.
void CVideoDlgTrack::ReleaseVideo() {
  SAviTrackParams& t = m_avi;
  if (t.firstStream >= 0) RemoveAviStreams(t, t.firstStream, t.endStream, m_table);
  m_mpeg = false;
}
CVideoDlgTrack::~CVideoDlgTrack() { ReleaseAviTable(m_table); }

// One track for the whole process, made at the first call; RunVideoTrackDialog falls back to it
// when no deck track is given.
CVideoDlgTrack& ProgramVideoTrack() {
  // Never destroyed: its streams and DrawDib handles go with the process
  // (at exit the libraries behind them may be gone already).
  static CVideoDlgTrack* track = new CVideoDlgTrack;
  return *track;
}

// Returns the source that was set before, so that a caller can put it back.
VideoDlgTrackSource SetVideoDlgTrackSource(VideoDlgTrackSource source) { return g_trackSource.exchange(source); }

// Shows the dialog for the slot's track and returns DoModal's result. The parameter block goes
// back to the track only for IDOK.
INT_PTR RunVideoTrackDialog(const wchar_t* videoFolder, short videoSlot, CWnd* parent) {
  const VideoDlgTrackSource source = g_trackSource.load();
  // The source may also answer null for a slot. A deck track is owned here and outlives the
  // dialog, which holds just a plain pointer to it.
  std::unique_ptr<IVideoDlgTrack> deckTrack = source != nullptr ? source(videoSlot) : nullptr;
  IVideoDlgTrack& track = deckTrack != nullptr ? *deckTrack : ProgramVideoTrack();
  // Without a folder the dialog starts where the last file came from.
  static std::wstring lastFolder;
  const std::wstring folder = videoFolder != nullptr && *videoFolder != 0 ? videoFolder : lastFolder;
  SVideoTrackParams block;
  track.ReadBlock(block);
  CVideoDlg dialog(block, folder.c_str(), videoSlot, &track, parent);
  const INT_PTR result = dialog.DoModal();
  // Taken after a cancel too, so the next dialog without a folder opens where the user last loaded
  // a file.
  lastFolder = dialog.GetVideoFolder();
  if (result == IDOK) {
    dialog.GetTrackParams(block);
    // Tempo keystrokes go straight to the track, so a half-typed or emptied field can leave 1, 12
    // or 0 there. At OK, anything below 20 becomes 120 before the block is written.
    if (track.GetTempo() < 20.0) track.SetTempo(120.0);
    track.WriteBlock(block, dialog.LoadedVideo());
  }
  return result;
}

VideoDlgFileChooser SetVideoDlgFileChooser(VideoDlgFileChooser chooser) { return g_chooser.exchange(chooser); }

bool IsVideoDlgOpen() { return g_dialogOpen.load(); }

// Names are two characters wide and octaves start at -2. Note 60 has 60 % 12 = 0 and 60 / 12 - 2 =
// 3, so it reads "Note: C3"; 61 reads "Note:#C3" and 127 "Note: G8". Negative notes count as 0.
std::wstring CVideoDlg::RootNoteText(int note) {
  static const wchar_t* const kNames[12] = {L" C", L"#C", L" D", L"#D", L" E", L" F",
                                            L"#F", L" G", L"#G", L" A", L"#A", L" B"};
  if (note < 0) note = 0;
  wchar_t text[32];
  std::swprintf(text, 32, L"%ls%ls%d", L"Note:", kNames[note % 12], note / 12 - 2);
  return text;
}

// Reads a frame number as the edit fields show it. Dots are dropped as thousands separators, so
// "1.250" gives 1250. Reading stops at the first character that is no digit: "12x" gives 12, and
// an empty text 0.
int CVideoDlg::ParseFrameText(const std::wstring& text) {
  std::wstring digits;
  for (wchar_t c : text)
    if (c != L'.') digits.push_back(c);
  long long value = 0;
  bool negative = false;
  size_t i = 0;
  while (i < digits.size() && std::iswspace(digits[i])) ++i;
  if (i < digits.size() && (digits[i] == L'-' || digits[i] == L'+')) negative = digits[i++] == L'-';
  for (; i < digits.size() && digits[i] >= L'0' && digits[i] <= L'9'; ++i) {
    value = value * 10 + (digits[i] - L'0');
    // Capping after each digit also keeps the long long from overflowing, however many digits
    // follow.
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;  // a long number stays a frame number
  }
  return static_cast<int>(negative ? -value : value);
}

// Works on its own copy of the parameters, so the caller's block stays as it was until
// GetTrackParams is asked for the result. The track is not owned and may be null.
CVideoDlg::CVideoDlg(const SVideoTrackParams& params, const wchar_t* videoFolder, short videoSlot,
                     IVideoDlgTrack* track, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_params(params), m_folder(videoFolder != nullptr ? videoFolder : L""),
      m_slot(videoSlot), m_track(track) {
  RegisterTemplate();
  SetHelpTopicName(L"VideoDlg");
  // These members mirror bits of the block's flags, and the check boxes are drawn from the
  // members. Whoever changes one must change the other, or the display and the written block drift
  // apart.
  const uint32_t flags = m_params.Flags();
  m_endless = (flags & kEndlessBit) != 0;
  m_stepMode = (flags & kStepwiseBit) != 0;
  m_velocity = (flags & kVelocityBit) != 0;
  m_jump = (flags & kJumpBit) != 0;
  m_effectsOff = (flags & kEffectsOffBit) != 0;
  // Slot 1 passes 36 and 47, slot 2 passes 72 and 83: two spans of twelve notes that do not
  // overlap. They go to the track right here, before the dialog shows, and OnCancel does not take
  // them back.
  if (m_track != nullptr && (videoSlot == 1 || videoSlot == 2)) {
    m_params.Put(SVideoTrackParams::kVideoSlot, videoSlot);
    if (videoSlot == 1)
      m_track->SetNotes(36, 47, 47);
    else
      m_track->SetNotes(72, 83, 83);
    m_track->SetNoteMode(2);
  }
  {
    std::lock_guard<std::mutex> hold(g_brushLock);
    // A COLORREF holds red in its lowest byte, so this RGB value is 0xA8B2BC as a number.
    // WM_CTLCOLOR uses the same colour behind texts; change both together.
    if (g_brushUsers++ == 0) g_brush = ::CreateSolidBrush(RGB(0xBC, 0xB2, 0xA8));
  }
  ++g_openDialogs;
  g_dialogOpen = true;
}

CVideoDlg::~CVideoDlg() {
  // The picture exists only if the preview was painted at least once.
  if (m_picture != nullptr) ReleasePackedPicture(m_picture);
  {
    std::lock_guard<std::mutex> hold(g_brushLock);
    // Null afterwards, so the next dialog that becomes the first user makes a new brush.
    if (--g_brushUsers == 0 && g_brush != nullptr) {
      ::DeleteObject(g_brush);
      g_brush = nullptr;
    }
  }
  if (--g_openDialogs == 0) g_dialogOpen = false;
}

// Ties the layout's control names to the ids of the template. The name table is built once, but
// the registration runs for each dialog, as it binds the names to this one. The preview, the root
// note's label and spin, the properties label and the swap button have no entry.
void CVideoDlg::MapLayoutControls() {
  // The layout's names of the template's controls; the regions' are
  // numbered from 1.
  static const std::vector<std::pair<std::wstring, UINT>> kNames = [] {
    std::vector<std::pair<std::wstring, UINT>> names = {
        {L"IDC_VIDEO_STOP", kStop},         {L"IDC_VIDEO_PLAY", kPlay},
        {L"IDC_VIDEO_RESET", kReset},       {L"IDC_VIDEO_FADER", kFader},
        {L"IDC_VIDEO_LOAD", kLoad},
        {L"IDC_VIDEO_REMOVE", kRemove},     {L"IDC_VIDEO_RESET_FX", kResetFx},
        {L"IDC_VIDEO_CONTINUOUS", kContinuous}, {L"IDC_VIDEO_STEPWISE", kStepwise},
        {L"IDC_VIDEO_ENDLESS", kEndless},   {L"IDC_VIDEO_VELOCITY", kVelocity},
        {L"IDC_VIDEO_STEP", kStepEdit},     {L"IDC_VIDEO_STEP_SPIN", kStepSpin},
        {L"IDC_VIDEO_TEMPO", kTempoEdit},   {L"IDC_VIDEO_TEMPO_SPIN", kTempoSpin},
        {L"IDC_VIDEO_JUMP", kJump},         {L"IDC_VIDEO_DIVIDE", kDivide},
        {L"IDOK", IDOK},                    {L"IDCANCEL", IDCANCEL},
        {L"IDC_VIDEO_HELP", kHelp}};
    for (int i = 0; i < SVideoTrackParams::kRegions; ++i) {
      const std::wstring n = std::to_wstring(i + 1);
      names.emplace_back(L"IDC_VIDEO_REGION" + n, kRegionCheck + i);
      names.emplace_back(L"IDC_VIDEO_START" + n, kStartEdit + i);
      names.emplace_back(L"IDC_VIDEO_START_SPIN" + n, kStartSpin + i);
      names.emplace_back(L"IDC_VIDEO_END" + n, kEndEdit + i);
      names.emplace_back(L"IDC_VIDEO_END_SPIN" + n, kEndSpin + i);
    }
    return names;
  }();
  for (const auto& [name, id] : kNames) RegisterControl(name.c_str(), static_cast<int>(id), nullptr, this);
}

// Null when the dialog has no such control; the setters below then do nothing.
HWND CVideoDlg::Item(UINT id) const { return ::GetDlgItem(m_hWnd, static_cast<int>(id)); }

// The range goes first, because the control limits a position to the range it has at that moment.
// UDM_SETRANGE wants the upper end in the low word and the lower end in the high word.
void CVideoDlg::SetSpin(UINT id, int low, int high, int pos) {
  HWND spin = Item(id);
  if (spin == nullptr) return;
  ::SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(static_cast<short>(high), static_cast<short>(low)));
  ::SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(pos), 0));
}

void CVideoDlg::SetCheck(UINT id, bool on) {
  if (HWND box = Item(id)) ::SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A missing box counts as not checked.
bool CVideoDlg::IsChecked(UINT id) const {
  HWND box = Item(id);
  return box != nullptr && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CVideoDlg::UpdateTitle() {
  std::wstring file = m_track != nullptr ? m_track->GetFileTitle() : std::wstring();
  // The text for no file shows only when there is neither a video nor a title left in the track.
  if (!m_hasVideo && file.empty()) file = L"no AVI file loaded";
  wchar_t title[600];
  std::swprintf(title, 600, L"%ls Video: %ls", L"Videodialog", file.c_str());
  ::SetWindowTextW(m_hWnd, title);
}

void CVideoDlg::ShowRootNote() {
  // Without a track the label keeps the template's text.
  if (m_track == nullptr) return;
  ::SetWindowTextW(Item(kRootLabel), RootNoteText(m_track->GetRootNote()).c_str());
}

// Draws the option boxes from the members. BM_SETCHECK sends no BN_CLICKED, so OnCommand is not
// entered and no option is toggled by this. Both radio buttons follow m_stepMode, so exactly one
// of them is set.
void CVideoDlg::RefreshOptionChecks() {
  SetCheck(kVelocity, m_velocity != 0);
  SetCheck(kJump, m_jump != 0);
  SetCheck(kEndless, m_endless != 0);
  SetCheck(kContinuous, m_stepMode == 0);
  SetCheck(kStepwise, m_stepMode != 0);
}

// A region's start and end can be edited only while that region is enabled. Its fields lie 4 apart
// in the block: region index 2 is read at kRegionEnabled + 8.
void CVideoDlg::RefreshRegionChecks() {
  for (int i = 0; i < SVideoTrackParams::kRegions; ++i) {
    const bool on = m_params.Get(SVideoTrackParams::kRegionEnabled + 4 * i) != 0;
    SetCheck(kRegionCheck + i, on);
    ::EnableWindow(Item(kStartEdit + i), on);
    ::EnableWindow(Item(kEndEdit + i), on);
  }
}

// Switches the whole region block with the jump option. The boxes follow enable alone, the edits
// need enable and their own region. When disabling, the boxes keep their marks and the block keeps
// its values.
void CVideoDlg::UpdateRegionControls(bool enable) {
  for (int i = 0; i < SVideoTrackParams::kRegions; ++i) {
    ::EnableWindow(Item(kRegionCheck + i), enable);
    const bool on = m_params.Get(SVideoTrackParams::kRegionEnabled + 4 * i) != 0;
    if (enable) SetCheck(kRegionCheck + i, on);
    ::EnableWindow(Item(kStartEdit + i), enable && on);
    ::EnableWindow(Item(kEndEdit + i), enable && on);
  }
}

// Turning a region's spin implies that the user wants the jump. Setting the box by message raises
// no click, so the flag bit, the member and the controls are brought along here.
void CVideoDlg::EnableJumpIntoRegion() {
  if (IsChecked(kJump)) return;
  SetCheck(kJump, true);
  m_params.SetFlag(kJumpBit, true);
  m_jump = 1;
  UpdateRegionControls(true);
}

// Moves the preview only. Callers that also want playback to jump set kPositionOverride and
// kOverridePosition in the block themselves.
void CVideoDlg::SetPlaybackPosition(LONG frame) {
  m_previewFrame = frame;
  if (m_preview != nullptr) ::InvalidateRect(m_preview, nullptr, FALSE);
}

// Fills the controls from the block and the track, makes the preview window and starts the timer.
// While m_initialising is set, OnCommand ignores edit changes, so filling the fields writes
// nothing back.
BOOL CVideoDlg::OnInitDialog() {
  const BOOL result = CJorvoDlg::OnInitDialog();
  // When the skin has taken over the OK button, its permanent window object is a COV_UniButton.
  // WindowProc then leaves the background colours to the base class.
  m_skinned = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(Item(IDOK))) != nullptr;
  // The skin's push buttons answer the dialog as buttons, so that Tab and
  // the arrows pass on from them and Enter presses the focused one.
  for (UINT id : std::initializer_list<UINT>{kStop, kPlay, kReset, kLoad, kRemove, kResetFx, kDivide, UINT(IDOK), UINT(IDCANCEL), kHelp, kSwap})
    if (auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(Item(id))))
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  m_bit10 = (m_params.Flags() & kBit10) != 0;
  const LONG first = m_params.Get(SVideoTrackParams::kFirstFrame);
  const LONG last = m_params.Get(SVideoTrackParams::kLastFrame);
  wchar_t text[32];
  // The field shows whole BPM: 120.7 appears as 120. The ignored edit changes keep this cut value
  // from replacing the track's exact one.
  const int tempo = m_track != nullptr ? static_cast<int>(m_track->GetTempo()) : 0;
  std::swprintf(text, 32, L"%i", tempo);
  ::SetWindowTextW(Item(kTempoEdit), text);
  SetSpin(kTempoSpin, 0, 300, tempo);
  std::swprintf(text, 32, L"%d", m_params.Get(SVideoTrackParams::kStepWidth));
  ::SetWindowTextW(Item(kStepEdit), text);
  SetSpin(kStepSpin, 0, last, m_params.Get(SVideoTrackParams::kStepWidth));
  for (int i = 0; i < SVideoTrackParams::kRegions; ++i) {
    SetSpin(kStartSpin + i, first, last, m_params.Get(SVideoTrackParams::kRegionStart + 4 * i));
    SetSpin(kEndSpin + i, first, last, m_params.Get(SVideoTrackParams::kRegionEnd + 4 * i));
  }
  SetSpin(kRootSpin, 0, 127, m_track != nullptr ? m_track->GetRootNote() : 0);

  // The preview: a window of our own, 320 × 240, over the static: at
  // (7, 15), or as far lower as the skin's caption bar moved the static.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CVideoDlg::PreviewProc;
    wc.lpszClassName = kPreviewClass;
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    ::RegisterClassW(&wc);
  });
  int previewTop = 15;
  // Compares where the static stands now with where the template put it; MapDialogRect turns the
  // planned 10 dialog units into pixels first. If it stands 30 pixels lower, the preview's top
  // becomes 15 + 30 = 45. A static that stands higher does not move the preview up.
  if (HWND frame = Item(kPreview)) {
    RECT placed{};
    ::GetWindowRect(frame, &placed);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&placed), 2);
    RECT planned{5, 10, 0, 0};
    ::MapDialogRect(m_hWnd, &planned);
    previewTop += std::max<int>(0, placed.top - planned.top);
  }
  ::ShowWindow(Item(kPreview), SW_HIDE);
  // The last argument hands this dialog to PreviewProc through WM_NCCREATE. The offset id keeps
  // the window apart from the hidden static.
  m_preview = ::CreateWindowExW(0, kPreviewClass, L"", WS_CHILD | WS_VISIBLE, 7, previewTop, kPreviewWidth,
                                kPreviewHeight,
                                m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPreview + 10000)), nullptr, this);
  if (m_track != nullptr) m_track->SetNoteMode(2);
  if (HWND fader = Item(kFader)) {
    ::SendMessageW(fader, TBM_SETRANGE, TRUE, MAKELPARAM(0, last > 0 ? last : 0));
    ::SendMessageW(fader, TBM_SETPOS, TRUE, 0);
  }
  // The track's present stream range replaces the one in the block, because PaintPreview renders
  // from the block's fields. m_hadVideo notes that a video was there before the dialog; cancelling
  // depends on it.
  if (m_track != nullptr && m_track->GetKind() == 3) {
    m_params.Put(SVideoTrackParams::kFirstStream, m_track->GetFirstStream());
    m_params.Put(SVideoTrackParams::kLastStream, m_track->GetLastStream());
    m_aviLoaded = m_hasVideo = m_hadVideo = 1;
    if ((m_params.Get(SVideoTrackParams::kStateFlags) & 4) == 0) m_rangesPending = 0;
  }
  UpdateTitle();
  // From here on, changes in the edit fields count as the user's.
  m_initialising = 0;
  ShowRootNote();
  RefreshOptionChecks();
  RefreshRegionChecks();
  // Needed only for the off case: RefreshRegionChecks has just set the edits as they should be
  // with the jump on.
  if (!m_jump) UpdateRegionControls(false);
  ::ShowWindow(Item(kRootSpin), SW_HIDE);
  ::ShowWindow(Item(kSwap), SW_HIDE);
  // Started last, so that Tick finds the fader and the preview in place. OnOK and OnCancel stop
  // it.
  SetTimer(kTimerId, kTimerMs, nullptr);
  return result;
}

// Loads into the track at once, not only at OK, then fits the block, the controls and the preview
// to the new file. An empty path, as from a cancelled choice, changes nothing.
void CVideoDlg::LoadVideoFile(const std::wstring& path) {
  if (path.empty() || m_track == nullptr) return;
  m_hasVideo = 1;
  m_loadedVideo = true;
  m_track->SetFile(path);
  // Only the extension .mpg, in any case, goes to LoadMpeg; every other name is tried as an AVI
  // file.
  if (LowerExtension(path) != L".mpg") {
    if (ProbeAviFile(path.c_str()) != 0) {
      SAviTrackParams& avi = m_track->GetAviTrack();
      // LoadAviFile takes these copies beside the track's own block; the result is read from avi
      // afterwards, not from them.
      int first = avi.firstStream, last = avi.endStream;
      LoadAviFile(path.c_str(), first, last, avi, m_track->GetAviTable());
      if (avi.firstStream >= 0) {  // the load gave the track its streams
        m_aviLoaded = 1;
        m_params.Put(SVideoTrackParams::kFirstStream, avi.firstStream);
        m_params.Put(SVideoTrackParams::kLastStream, avi.endStream);
        m_params.Put(SVideoTrackParams::kFirstFrame, avi.firstFrame);
        m_params.Put(SVideoTrackParams::kLastFrame, avi.lastFrame);
        // kLoadKeeps masks the flags that survive a new file; the source bit is then set afresh
        // for the kind just loaded.
        m_params.SetFlags((m_params.Flags() & kLoadKeeps) | kAviSource);
      }
    }
  } else if (m_track->LoadMpeg(path)) {
    m_hasVideo = 1;
    m_params.SetFlags((m_params.Flags() & kLoadKeeps) | kMpegSource);
  }
  // Each loaded file starts at 120 BPM. The field and its spin are set to match further down.
  m_track->SetTempo(120.0);
  m_folder = FolderOf(path);
  UpdateTitle();
  m_rangesPending = 1;
  m_params.Put(SVideoTrackParams::kByte20, 0);
  m_params.Put(SVideoTrackParams::kLoadedMark, 1);
  // If the track already had a video, cancelling could not bring it back, so Cancel is disabled.
  // If it had none, Cancel stays, and OnCancel releases the new video.
  if (m_hadVideo) ::EnableWindow(Item(IDCANCEL), FALSE);
  ::SetWindowTextW(Item(kTempoEdit), L"120");
  SetSpin(kTempoSpin, 0, 300, 120);
  const LONG last = m_params.Get(SVideoTrackParams::kLastFrame);
  if (HWND fader = Item(kFader)) ::SendMessageW(fader, TBM_SETRANGE, TRUE, MAKELPARAM(0, last > 0 ? last : 0));
  // A newly loaded video plays endlessly by default: box, member and flag bit are set together.
  SetCheck(kEndless, true);
  m_endless = 1;
  m_params.SetFlag(kEndlessBit, true);
  m_previewFrame = m_params.Get(SVideoTrackParams::kFirstFrame);
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  if (m_preview != nullptr) ::InvalidateRect(m_preview, nullptr, FALSE);
}

// Takes the video out of the track at once. Playing is stopped first, and the region spins go back
// to a plain range of 0 to 1000 with start 0 and end 1000.
void CVideoDlg::RemoveVideo() {
  if (!m_hasVideo) return;
  m_params.Put(SVideoTrackParams::kStateFlags, m_params.Get(SVideoTrackParams::kStateFlags) & ~int32_t(kAnimating));
  if (m_track != nullptr) m_track->ReleaseVideo();
  m_hasVideo = 0;
  for (int i = 0; i < SVideoTrackParams::kRegions; ++i) {
    SetSpin(kStartSpin + i, 0, 1000, 0);
    SetSpin(kEndSpin + i, 0, 1000, 1000);
  }
  if (HWND fader = Item(kFader)) ::SendMessageW(fader, TBM_SETPOS, TRUE, 50);
  m_aviLoaded = 0;
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  if (m_preview != nullptr) ::InvalidateRect(m_preview, nullptr, TRUE);
  // As after loading: a video the track had before the dialog cannot be restored by cancelling.
  if (m_hadVideo) ::EnableWindow(Item(IDCANCEL), FALSE);
}

// Splits the video evenly among the checked regions, in order. Unchecked regions keep their range
// and take no share: with frames 0 to 99 and only #1 and #3 checked, they get 0-49 and 50-99.
void CVideoDlg::DivideRegions() {
  int checked = 0;
  for (int i = 0; i < SVideoTrackParams::kRegions; ++i) checked += IsChecked(kRegionCheck + i) ? 1 : 0;
  // Also keeps the division below from dividing by zero.
  if (checked == 0) return;
  const LONG first = m_params.Get(SVideoTrackParams::kFirstFrame);
  // The last frame belongs to the video, hence the + 1. The division drops the remainder: 100
  // frames over three regions give 33 each, 0-32, 33-65 and 66-98, and frame 99 is in none.
  const LONG length = (m_params.Get(SVideoTrackParams::kLastFrame) - first + 1) / checked;
  LONG frame = first;
  for (int i = 0; i < SVideoTrackParams::kRegions; ++i) {
    if (!IsChecked(kRegionCheck + i)) continue;
    m_params.Put(SVideoTrackParams::kRegionStart + 4 * i, frame);
    m_params.Put(SVideoTrackParams::kRegionEnd + 4 * i, frame + length - 1);
    ::SendMessageW(Item(kStartSpin + i), UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(frame), 0));
    ::SendMessageW(Item(kEndSpin + i), UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(frame + length - 1), 0));
    frame += length;
  }
}

// Sets the effect flags to their reset value and turns the jump and velocity options off. The
// regions' ranges and enabled marks stay in the block.
void CVideoDlg::ResetEffects() {
  m_endless = 1;
  RefreshOptionChecks();
  m_params.Put(SVideoTrackParams::kEffectFlags, kEffectsReset);
  if (m_jump) {
    m_jump = 0;
    m_params.SetFlag(kJumpBit, false);
  }
  if (m_velocity) {
    m_velocity = 0;
    m_params.SetFlag(kVelocityBit, false);
  }
  // Drawn again, since the jump and velocity members may have changed since the first call.
  RefreshOptionChecks();
  RefreshRegionChecks();
  // Must come after RefreshRegionChecks, which enables the edits of enabled regions; with the jump
  // off they have to end up disabled.
  UpdateRegionControls(m_jump != 0);
}

void CVideoDlg::Tick() {
  // The open dialog's window goes after its answer: the parts it covered
  // are drawn again once it is gone.
  if (m_redrawTicks > 0 && --m_redrawTicks == 0)
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The animating bit is what Play and Stop change; without it the timer still runs but the frame
  // stands.
  if (!IsAnimating() || !m_hasVideo) return;
  const LONG first = m_params.Get(SVideoTrackParams::kFirstFrame);
  const LONG last = m_params.Get(SVideoTrackParams::kLastFrame);
  // At least 1 in step mode: a typed width of 0 would hold the preview still and a negative one
  // would run it backwards.
  const LONG step = m_stepMode ? std::max<LONG>(1, m_params.Get(SVideoTrackParams::kStepWidth)) : 1;
  LONG next = m_previewFrame + step;
  // The wrap goes to the first frame and carries no remainder: frames 0 to 99 with a width of 30
  // show 0, 30, 60, 90 and then 0. Without endless play the preview stops and keeps showing 90.
  if (next > last) {
    if (!m_endless) {
      m_params.Put(SVideoTrackParams::kStateFlags, m_params.Get(SVideoTrackParams::kStateFlags) & ~int32_t(kAnimating));
      return;
    }
    next = first;
  }
  m_previewFrame = next;
  // TBM_SETPOS sends no WM_HSCROLL, so this move is not taken for the user's and requests no
  // position override.
  if (HWND fader = Item(kFader)) ::SendMessageW(fader, TBM_SETPOS, TRUE, next);
  if (m_preview != nullptr) ::InvalidateRect(m_preview, nullptr, FALSE);
}

// The picture is made at the first paint and kept for later ones; if it cannot be made, nothing is
// drawn.
void CVideoDlg::PaintPreview(HDC dc) {
  if (m_picture == nullptr) CreatePackedPicture(&m_picture, kPreviewWidth, kPreviewHeight, 24);
  if (m_picture == nullptr) return;
  // Cleared for each paint, so that without a video the preview is black and no earlier frame
  // shows through.
  std::memset(PackedPicturePixels(m_picture), 0, m_picture->biSizeImage);
  if (m_hasVideo && m_aviLoaded && m_track != nullptr) {
    SAviTrackState state;
    // A state for this one paint, built from the block's stream range and the preview's own frame.
    state.firstStream = m_params.Get(SVideoTrackParams::kFirstStream);
    state.endStream = m_params.Get(SVideoTrackParams::kLastStream);
    state.currentFrame = m_previewFrame;
    if ((m_params.Flags() & kBit10) != 0) state.flags |= SAviTrackState::kQuarterSize;
    RenderAviFrames(m_picture, kPreviewWidth, kPreviewHeight, state, m_track->GetAviTable(), false);
  }
  DrawDibBits(dc, kPreviewWidth, kPreviewHeight, m_picture, 0, 0);
}

// A window procedure has no this pointer, so the dialog travels in the creation parameter and is
// kept in GWLP_USERDATA. Messages that arrive before WM_NCCREATE find null there, hence the checks
// of self.
LRESULT CALLBACK CVideoDlg::PreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Goes on to DefWindowProc afterwards, whose answer lets the creation continue.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<CVideoDlg*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even without a dialog: they validate the window, and without
      // them WM_PAINT would come again and again.
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (self != nullptr) self->PaintPreview(dc);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased: PaintPreview covers the whole area, and erasing it first
      // would flicker.
      return 1;
    // Sets the same bit as the Play button, so the preview can also be started by message. The
    // values sent along are not read.
    case kMsgAnimate:
      if (self != nullptr)
        self->m_params.Put(SVideoTrackParams::kStateFlags,
                           self->m_params.Get(SVideoTrackParams::kStateFlags) | int32_t(kAnimating));
      return 0;
    case kMsgStopAnimate:
      if (self != nullptr)
        self->m_params.Put(SVideoTrackParams::kStateFlags,
                           self->m_params.Get(SVideoTrackParams::kStateFlags) & ~int32_t(kAnimating));
      return 0;
    default:
      return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Takes edit changes first, then clicks; other notifications, and clicks on ids not listed here,
// go to the base class. That is how OK and Cancel get through.
BOOL CVideoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Changes the animating bit alone and leaves the other state bits as they are.
  auto stateFlags = [&](bool animating) {
    int32_t s = m_params.Get(SVideoTrackParams::kStateFlags);
    m_params.Put(SVideoTrackParams::kStateFlags, animating ? (s | int32_t(kAnimating)) : (s & ~int32_t(kAnimating)));
  };
  if (code == EN_CHANGE) {
    // These changes come from OnInitDialog filling the fields and must not be written back.
    if (m_initialising) return TRUE;
    wchar_t text[64] = {};
    ::GetWindowTextW(Item(id), text, 64);
    if (id == kStepEdit) {
      m_params.Put(SVideoTrackParams::kStepWidth, ParseFrameText(text));
    } else if (id == kTempoEdit) {
      // Takes effect on the track with each keystroke; RunVideoTrackDialog corrects a tempo that
      // is too low at OK.
      if (m_track != nullptr) m_track->SetTempo(ParseFrameText(text));
    } else if (id >= kStartEdit && id < kStartEdit + SVideoTrackParams::kRegions) {
      const LONG frame = ParseFrameText(text);
      m_params.Put(SVideoTrackParams::kRegionStart + 4 * int(id - kStartEdit), frame);
      // With the jump on, typing a range's start or end moves both playback, by the override
      // fields, and the preview to that frame.
      if (m_jump) {
        m_params.Put(SVideoTrackParams::kPositionOverride, 1);
        m_params.Put(SVideoTrackParams::kOverridePosition, frame);
        SetPlaybackPosition(frame);
      }
    } else if (id >= kEndEdit && id < kEndEdit + SVideoTrackParams::kRegions) {
      const LONG frame = ParseFrameText(text);
      m_params.Put(SVideoTrackParams::kRegionEnd + 4 * int(id - kEndEdit), frame);
      if (m_jump) {
        m_params.Put(SVideoTrackParams::kPositionOverride, 1);
        m_params.Put(SVideoTrackParams::kOverridePosition, frame);
        SetPlaybackPosition(frame);
      }
    }
    return TRUE;
  }
  if (code != BN_CLICKED) return CJorvoDlg::OnCommand(wParam, lParam);
  // The box has already flipped itself, so its new state is read and stored. The distance from
  // kRegionCheck is the region's index.
  if (id >= kRegionCheck && id < kRegionCheck + SVideoTrackParams::kRegions) {
    const bool on = IsChecked(id);
    m_params.Put(SVideoTrackParams::kRegionEnabled + 4 * int(id - kRegionCheck), on ? 1 : 0);
    ::EnableWindow(Item(kStartEdit + (id - kRegionCheck)), on);
    ::EnableWindow(Item(kEndEdit + (id - kRegionCheck)), on);
    return TRUE;
  }
  switch (id) {
    case kLoad: {
      // An installed chooser takes the place of the system's open dialog.
      VideoDlgFileChooser chooser = g_chooser.load();
      const std::wstring path = chooser != nullptr ? chooser(m_hWnd, m_folder) : ChooseWithOpenDialog(m_hWnd, m_folder);
      LoadVideoFile(path);
      // Tick counts this down: 5 ticks of 40 ms, about 0.2 seconds, until the full redraw. It is
      // set after a cancelled choice as well.
      m_redrawTicks = 5;
      return TRUE;
    }
    case kRemove:
      RemoveVideo();
      return TRUE;
    case kDivide:
      DivideRegions();
      return TRUE;
    case kResetFx:
      ResetEffects();
      return TRUE;
    case kPlay:
      if (m_hasVideo) {
        // The bit is set here at once; the posted message sets it once more when the preview
        // window handles it.
        stateFlags(true);
        ::PostMessageW(m_preview, kMsgAnimate, 60, 100);
      }
      return TRUE;
    case kStop:
      if (m_hasVideo) {
        stateFlags(false);
        ::PostMessageW(m_preview, kMsgStopAnimate, 0, 0);
      }
      return TRUE;
    // Requests position 0, shows the first frame in the preview, stops playing and puts the effect
    // flags back to their reset value.
    case kReset:
      if (m_hasVideo) {
        m_params.Put(SVideoTrackParams::kPositionOverride, 1);
        m_params.Put(SVideoTrackParams::kOverridePosition, 0);
        SetPlaybackPosition(m_params.Get(SVideoTrackParams::kFirstFrame));
        stateFlags(false);
        m_params.Put(SVideoTrackParams::kEffectFlags, kEffectsReset);
        RefreshOptionChecks();
      }
      return TRUE;
    case kContinuous:
      m_params.SetFlag(kStepwiseBit, false);
      m_stepMode = 0;
      RefreshOptionChecks();
      return TRUE;
    // The width standing in the field is taken over together with the mode.
    case kStepwise: {
      m_params.SetFlag(kStepwiseBit, true);
      m_stepMode = 1;
      wchar_t text[64] = {};
      ::GetWindowTextW(Item(kStepEdit), text, 64);
      m_params.Put(SVideoTrackParams::kStepWidth, ParseFrameText(text));
      RefreshOptionChecks();
      return TRUE;
    }
    // The box flips itself while the member is flipped here. The two agree because
    // RefreshOptionChecks set them equal beforehand; the same holds for the velocity and jump
    // boxes.
    case kEndless:
      m_endless = !m_endless;
      m_params.SetFlag(kEndlessBit, m_endless != 0);
      return TRUE;
    case kVelocity:
      m_velocity = !m_velocity;
      m_params.SetFlag(kVelocityBit, m_velocity != 0);
      return TRUE;
    case kJump:
      m_jump = !m_jump;
      m_params.SetFlag(kJumpBit, m_jump != 0);
      UpdateRegionControls(m_jump != 0);
      return TRUE;
    case kHelp:
      // Without an installed host the button does nothing.
      if (IJorvoDialogHost* host = GetJorvoDialogHost()) host->ShowHelpTopic(*this, 67079, 1);
      return TRUE;
    default:
      return CJorvoDlg::OnCommand(wParam, lParam);
  }
}

// Handles the timer, fader, spins and background colours. Scroll messages still go on to the base
// class after their values are taken.
LRESULT CVideoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kTimerId) {
        Tick();
        return 0;
      }
      break;
    case WM_HSCROLL:
      // Dragging leaves the animating bit alone, so a running preview carries on from the frame
      // the fader was moved to.
      if (reinterpret_cast<HWND>(lParam) == Item(kFader)) {
        const bool animating = IsAnimating();
        const LONG pos = static_cast<LONG>(::SendMessageW(Item(kFader), TBM_GETPOS, 0, 0));
        m_params.Put(SVideoTrackParams::kPositionOverride, 1);
        m_params.Put(SVideoTrackParams::kOverridePosition, pos);
        SetPlaybackPosition(pos);
        (void)animating;
      }
      break;
    case WM_VSCROLL: {
      HWND spin = reinterpret_cast<HWND>(lParam);
      const int id = ::GetDlgCtrlID(spin);
      // The high word of the answer is an error mark, so only the low word is taken, as a signed
      // number: 0xFFFF reads as -1.
      const int pos = static_cast<short>(LOWORD(::SendMessageW(spin, UDM_GETPOS, 0, 0)));
      if (id == static_cast<int>(kStepSpin)) {
        m_params.Put(SVideoTrackParams::kStepWidth, pos);
      } else if (id == static_cast<int>(kTempoSpin)) {
        if (m_track != nullptr) m_track->SetTempo(pos);
      } else if (id >= static_cast<int>(kStartSpin) && id < static_cast<int>(kStartSpin) + SVideoTrackParams::kRegions) {
        m_params.Put(SVideoTrackParams::kRegionStart + 4 * (id - int(kStartSpin)), pos);
        // Unlike typing a frame, turning a region's spin switches the jump on, but it does not
        // move the position.
        EnableJumpIntoRegion();
      } else if (id >= static_cast<int>(kEndSpin) && id < static_cast<int>(kEndSpin) + SVideoTrackParams::kRegions) {
        m_params.Put(SVideoTrackParams::kRegionEnd + 4 * (id - int(kEndSpin)), pos);
        EnableJumpIntoRegion();
      } else if (id == static_cast<int>(kRootSpin)) {
        if (m_track != nullptr) m_track->SetRootNote(pos);
        ShowRootNote();
      }
      break;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // With a skin the base class colours the controls; otherwise all open dialogs share one
      // brush.
      if (g_brush != nullptr && !m_skinned) {
        ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0xBC, 0xB2, 0xA8));
        return reinterpret_cast<LRESULT>(g_brush);
      }
      break;
    default:
      break;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// Ends the dialog directly, without the base class's OnOK. The block stays in the dialog object,
// where RunVideoTrackDialog fetches it after DoModal.
void CVideoDlg::OnOK() {
  KillTimer(kTimerId);
  g_dialogOpen = false;
  m_params.Put(SVideoTrackParams::kLoadedMark, 0);
  EndDialog(IDOK);
}

void CVideoDlg::OnCancel() {
  KillTimer(kTimerId);
  g_dialogOpen = false;
  // A video loaded into a track that had none is given back.
  if (m_track != nullptr && !m_hadVideo && m_hasVideo) m_track->ReleaseVideo();
  CJorvoDlg::OnCancel();
}

CVideoConfigStreamingDlg::CVideoConfigStreamingDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterTemplate();
  SetHelpTopicName(L"VideoConfigStream");
}

// Runs in both directions: it fills the field from m_url when the dialog opens and reads it back
// on OK.
void CVideoConfigStreamingDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_Text(pDX, kUrlEdit, m_url);
}

// Changes url only on OK; after a cancel it returns false and the caller's text is untouched. An
// emptied field counts as an answer and gives an empty url.
bool EditStreamAddress(std::wstring& url, CWnd* parent) {
  CVideoConfigStreamingDlg dialog(parent);
  dialog.m_url = url.c_str();
  if (dialog.DoModal() != IDOK) return false;
  url = static_cast<const wchar_t*>(dialog.m_url);
  return true;
}

namespace {
// Guards the setting's value. StreamUrlSetting does not lock by itself, so its callers hold this
// first.
std::mutex g_urlLock;

// The stored address, read from the user's settings at its first use.
CRegString& StreamUrlSetting() {
  static CRegString* setting = [] {
    auto* s = new CRegString(L"VideoEngine", L"StreamURL", L"", CJorvoDRBase::ePerUser);  // lives for the process
    s->Load();
    return s;
  }();
  return *setting;
}
}  // namespace

std::wstring GetVideoStreamUrl() {
  std::lock_guard<std::mutex> hold(g_urlLock);
  // Copied while the lock is held, so the result does not depend on later changes.
  return static_cast<const wchar_t*>(StreamUrlSetting());
}

void SetVideoStreamUrl(const std::wstring& url) {
  std::lock_guard<std::mutex> hold(g_urlLock);
  CRegString& setting = StreamUrlSetting();
  // The new value and its storing stay under one lock, so two callers cannot mix their steps.
  setting = url.c_str();
  setting.Store();
}

// The lock is not held while the dialog is open, since reading and storing each take it for
// themselves. Other threads can read the address meanwhile; if two edits overlap, the one
// confirmed last stays.
bool EditVideoStreamAddress(CWnd* parent) {
  std::wstring url = GetVideoStreamUrl();
  if (!EditStreamAddress(url, parent)) return false;
  SetVideoStreamUrl(url);
  return true;
}
