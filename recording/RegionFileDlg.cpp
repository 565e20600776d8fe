/*
 * Runs the dialog in which a recording is cut into titles, played, tagged, exported and saved. The
 * region list holds the cuts and the visible ranges, while the overview and detail views draw it
 * and the dialog listens to both to keep its fields and buttons current. Buttons and shortcut keys
 * share command IDs that OnCommand hands to the handlers. Edits to the tag fields reach the
 * selected region only through SaveTagFields, so export and save call it first. Playback is
 * followed by a timer, and saving stops playback, the wave scan and the player decks before the
 * recording is written.
 */
#include "recording/RegionFileDlg.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <vector>

#include "appgui/FolderBrowser.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/ProgressDlg.h"
#include "appgui/RoutableCmd.h"
#include "config/CRMCounterTable.h"
#include "config/RegistrySettings.h"
#include "config/WriteProtHandler.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "recording/RegionExport.h"
#include "recording/RegionLibraryEntries.h"
#include "webradio/recording/JobWebRadio.h"

namespace res = sonvera::win32::res;

namespace {

// Ends in two spaces, and NumberTitle puts the number straight behind them.
constexpr const wchar_t* kPartSuffix = L" - Teil  ";
// Samples that must lie beyond the visible range before a scroll button is enabled. It isn't the
// scroll step, which is a quarter of the visible range.
constexpr int64_t kNudge = 4410;

// Builds the dialog's layout in code, in dialog units. Its height covers the expert part too;
// ApplyExpertMode later sets the window's real height for the chosen mode.
std::vector<BYTE> EditorTemplate() {
  using D = CRegionFileDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 440;
  d.cy = 296;
  d.title = L"Titel schneiden";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::LText(L"", D::IDC_REGION_FILENAME, 7, 5, 426, 10));
  d.items.push_back(res::LText(L"\u00dcbersicht", D::IDC_STC_NAVIGATOR, 7, 18, 100, 10));
  // A placeholder like IDC_STC_DETAIL below: CreateView takes its place and ID for the view that
  // draws the wave form.
  d.items.push_back(res::LText(L"", D::IDC_STC_OVERVIEW, 7, 29, 426, 30));
  d.items.push_back(res::PushButton(L"<--", D::IDC_BTN_OV_LEFT, 7, 62, 24, 13));
  d.items.push_back(res::PushButton(L"-->", D::IDC_BTN_OV_RIGHT, 33, 62, 24, 13));
  d.items.push_back(res::PushButton(L"+", D::IDC_BTN_OV_PLUS, 59, 62, 18, 13));
  d.items.push_back(res::PushButton(L"-", D::IDC_BTN_OV_MINUS, 79, 62, 18, 13));
  d.items.push_back(res::PushButton(L"Fit", D::IDC_OV_FIT, 99, 62, 24, 13));
  d.items.push_back(res::LText(L"Editor", D::IDC_STC_EDITOR, 7, 80, 100, 10));
  d.items.push_back(res::LText(L"", D::IDC_STC_DETAIL, 7, 91, 426, 80));
  d.items.push_back(res::LText(L"0:00:00,00", D::IDC_STC_REL_TIME_START, 7, 173, 60, 10));
  d.items.push_back(res::CText(L"0:00:00,00", D::IDC_STC_REL_TIME_MARKER, 190, 173, 60, 10));
  d.items.push_back(res::RText(L"0:00:00,00", D::IDC_STC_REL_TIME_END, 373, 173, 60, 10));
  d.items.push_back(res::PushButton(L"<--", D::IDC_BTN_LEFT, 7, 186, 24, 13));
  d.items.push_back(res::PushButton(L"-->", D::IDC_BTN_RIGHT, 33, 186, 24, 13));
  d.items.push_back(res::PushButton(L"+", D::IDC_BTN_PLUS, 59, 186, 18, 13));
  d.items.push_back(res::PushButton(L"-", D::IDC_BTN_MINUS, 79, 186, 18, 13));
  d.items.push_back(res::PushButton(L"S", D::IDC_BTN_SCROLLMODE, 99, 186, 18, 13));
  d.items.push_back(res::PushButton(L"<", D::IDC_BTN_PREV_MARKER, 125, 186, 18, 13));
  d.items.push_back(res::PushButton(L">", D::IDC_BTN_NEXT_MARKER, 145, 186, 18, 13));
  d.items.push_back(res::PushButton(L"Neu", D::IDC_BTN_NEW_MARKER, 165, 186, 30, 13));
  d.items.push_back(res::PushButton(L"End", D::IDC_BTN_NEW_MARKER_END, 197, 186, 30, 13));
  d.items.push_back(res::PushButton(L"X", D::IDC_BTN_DEL_MARKER, 229, 186, 18, 13));
  d.items.push_back(res::PushButton(L"Setze Pos.", D::IDC_BTN_SET_POS, 249, 186, 44, 13));
  d.items.push_back(res::PushButton(L"Abspielen", D::IDC_BTN_PLAY, 295, 186, 44, 13));
  d.items.push_back(res::PushButton(L"Stopp", D::IDC_BTN_STOP, 341, 186, 44, 13));
  d.items.push_back(res::AutoCheckBox(L"Titel ausblenden", D::IDC_CHK_SKIP, 7, 204, 90, 10));
  d.items.push_back(res::LText(L"Titelname", D::IDC_STC_STAT_TITLE, 100, 204, 200, 10));
  d.items.push_back(res::LText(L"0:00:00,00", D::IDC_STC_PLAY_CURSOR, 373, 204, 60, 10));
  // The buttons of both modes, then the expert part: the tag fields,
  // "apply to all" and "save all", shown only in expert mode.
  d.items.push_back(res::PushButton(L"Erweitert >>", D::IDC_BTN_EXPERT, 7, 218, 60, 13));
  d.items.push_back(res::PushButton(L"Ausgew\u00e4hlten Titel speichern", D::IDC_BTN_EXPORT, 129, 218, 104, 13));
  d.items.push_back(res::PushButton(L"Speichern && Schlie\u00dfen", D::IDC_BTN_CLOSE, 307, 218, 82, 13));
  d.items.push_back(res::PushButton(L"Abbrechen", D::IDC_MY_CANCEL_BUTTON, 391, 218, 42, 13));
  d.items.push_back(res::LText(L"Titel-Info", D::IDC_STC_TITLE_INFO, 7, 236, 100, 10));
  d.items.push_back(res::LText(L"Titel", D::IDC_STC_TITLE, 7, 250, 40, 10));
  d.items.push_back(res::EditText(D::IDC_EDIT_TITLE, 48, 248, 150, 12, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"K\u00fcnstler", D::IDC_STC_ARTIST, 205, 250, 40, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_ARTIST, 246, 248, 187, 12, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"Album", D::IDC_STC_ALBUM, 7, 264, 40, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_ALBUM, 48, 262, 150, 12, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"Genre", D::IDC_STC_GENRE, 205, 264, 40, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_GENRE, 246, 262, 100, 12, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"Jahr", D::IDC_STC_YEAR, 352, 264, 20, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_YEAR, 373, 262, 60, 12, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Auf alle folg. Titel anwenden", D::IDC_BTN_APPLY_TO_ALL, 7, 278, 120, 13));
  d.items.push_back(res::PushButton(L"Alle Titel speichern", D::IDC_BTN_EXPORT_ALL, 129, 278, 70, 13));
  return res::BuildDialogTemplate(d);
}

// Must run before the dialog window is created, since creation looks the template up by IDD. The
// once flag lets each constructor call it.
void RegisterEditorTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CRegionFileDlg::IDD), 0, EditorTemplate());
  });
}

// The commands' descriptions: their tooltips and the shortcut lists' texts.
const sonvera::win32::StringResource kCommandTexts[] = {
    {64066, L"Objekte schneiden.\nSetzen Sie Schnitte an der aktuellen Abspielposition."},
    {64195, L"Neuen Endmarker einf\u00fcgen.\nDer Bereich nach dem Marker wird nicht mehr abgespielt und die "
            L"Informationen werden nicht in die Datenbank \u00fcbernommen.\nKlicken Sie bitte mit der Maus an die "
            L"entsprechende Stelle in der \u00dcbersicht/Detailansicht."},
    {64067, L"Objekte zusammenf\u00fcgen.\nMarkieren Sie vor dem Zusammenf\u00fcgen das zweite der zu klebenden "
            L"Objekte."},
    {64070, L"Objektgrenze verschieben.\nVersetzt die Grenze zwischen zwei Objekten an die Abspielposition."},
    {64071, L"Titel abspielen.\nErneuter Klick auf Play stoppt den Titel an der Abspielposition."},
    {64478, L"Titel stoppen.\nAbspielmarker springt zur\u00fcck."},
    {64072, L"Den aktuellen Titel als Datei exportieren."},
    {64073, L"Alle Titel werden in einzelne Dateien exportiert."},
    {64074, L"Verschieben Sie den Objektanfang eines markierten Titels. Der Zeitwert auf dem Button \u00e4ndert "
            L"sich. Mit einem Klick k\u00f6nnen Sie nun alle folgenden Objektgrenzen um exakt den selben Wert "
            L"versetzen."},
    {64075, L"Der Dialog wird geschlossen und die vorgenommenen \u00c4nderungen werden zur\u00fcck in die Datei "
            L"gespeichert."},
    {64196, L"Der Dialog wird geschlossen und die vorgenommenen \u00c4nderungen werden verworfen."},
    {64080, L"Objekte l\u00f6schen.\nGel\u00f6schte Titel werden beim Speichern ausgeschlossen."},
    {64197, L"Erweiterungen f\u00fcr Experten"},
    {64198, L"Zeigt das Video, welches Unterst\u00fctzung zur Bedienung gibt."},
    {64199, L"Schaltet zwischen Bl\u00e4ttern-Modi um: Entweder bewegt sich der Wiedergabemarker von links nach rechts "
            L"oder der Cursor bleibt an der momentanen Position und die Daten bewegen sich von rechts nach links."},
    {64168, L"Sichtbaren Ausschnitt nach links bewegen"},
    {64169, L"Sichtbaren Ausschnitt nach rechts bewegen"},
    {64170, L"Sichtbaren Ausschnitt nach links bewegen"},
    {64171, L"Sichtbaren Ausschnitt nach rechts bewegen"},
    {64068, L"Vorheriges Objekt ausw\u00e4hlen."},
    {64069, L"N\u00e4chstes Objekt ausw\u00e4hlen."},
    {64076, L"Zoom-In"},
    {64077, L"Zoom-Out"},
    {64174, L"Einen kleineren Ausschnitt der aktuellen Datei ausw\u00e4hlen und dadurch mehr Details anzeigen."},
    {64175, L"Einen gr\u00f6\u00dferen Ausschnitt der aktuellen Datei ausw\u00e4hlen und dabei weniger Details "
            L"anzeigen."},
    {64176, L"Gesamte Datei anzeigen"},
};

}  // namespace

void CRegionFileDlg::BuildKeyMap(CKeyToCommandMap& map) {
  static std::once_flag once;
  // The command entries below name their descriptions by string ID, so the strings are registered
  // before the entries are added.
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, kCommandTexts, std::size(kCommandTexts)); });
  using D = CRegionFileDlg;
  const UINT group = D::kCommandGroup;
  struct Command {
    const wchar_t* name;
    const wchar_t* key;
    UINT id;
    UINT text;
    // Set for scrolling, marker jumps and zoom steps, and clear for commands that toggle, edit,
    // play or save.
    bool repeats;
  };
  // Each ID here is also the ID of a control, so one handler per command is enough.
  static const Command kCommands[] = {
      {L"NewMarker", L"T", D::IDC_BTN_NEW_MARKER, 64066, false},
      {L"NewMarkerEnd", L"Ctrl-INSERT", D::IDC_BTN_NEW_MARKER_END, 64195, false},
      {L"DelMarker", L"G", D::IDC_BTN_DEL_MARKER, 64067, false},
      {L"SetPosition", L"ENTER", D::IDC_BTN_SET_POS, 64070, false},
      {L"Play", L"Space", D::IDC_BTN_PLAY, 64071, false},
      {L"Stop", L"Q", D::IDC_BTN_STOP, 64478, false},
      {L"Export", L"E", D::IDC_BTN_EXPORT, 64072, false},
      {L"ExportAll", L"Ctrl-E", D::IDC_BTN_EXPORT_ALL, 64073, false},
      {L"ApplyToAll", L"Ctrl-A", D::IDC_BTN_APPLY_TO_ALL, 64074, false},
      {L"SaveClose", L"Ctrl-S", D::IDC_BTN_CLOSE, 64075, false},
      {L"CancelClose", L"ESC", D::IDC_MY_CANCEL_BUTTON, 64196, false},
      {L"MarkBlackList", L"M", D::IDC_CHK_SKIP, 64080, false},
      {L"ExpertMode", L"X", D::IDC_BTN_EXPERT, 64197, false},
      {L"Tutorial", L"V", D::IDC_BTN_TUTORIAL, 64198, false},
      {L"ScrollMode", L"S", D::IDC_BTN_SCROLLMODE, 64199, false},
      {L"OverviewLeft", L"Ctrl-LeftArrow", D::IDC_BTN_OV_LEFT, 64168, true},
      {L"OverviewRight", L"Ctrl-RightArrow", D::IDC_BTN_OV_RIGHT, 64169, true},
      {L"DetailLeft", L"LeftArrow", D::IDC_BTN_LEFT, 64170, true},
      {L"DetailRight", L"RightArrow", D::IDC_BTN_RIGHT, 64171, true},
      {L"PrevMarker", L"PageUp", D::IDC_BTN_PREV_MARKER, 64068, true},
      {L"NextMarker", L"PageDown", D::IDC_BTN_NEXT_MARKER, 64069, true},
      {L"ZoomIn", L"+", D::IDC_BTN_PLUS, 64076, true},
      {L"ZoomOut", L"-", D::IDC_BTN_MINUS, 64077, true},
      {L"OverviewPlus", L"Ctrl-+", D::IDC_BTN_OV_PLUS, 64174, true},
      {L"OverviewMinus", L"Ctrl--", D::IDC_BTN_OV_MINUS, 64175, true},
      {L"OverviewFit", L"F", D::IDC_OV_FIT, 64176, false},
  };
  for (const Command& c : kCommands)
    map.Add(new CActionRoutableBtn(c.name, c.key, group, c.id, c.text, c.repeats, 0));
}

namespace {



// Declared here because DefaultExportFolder needs it before its definition further down.
std::wstring LoadExportFolder();

bool MakeFolder(const std::wstring& folder) {
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  // A plain file of that name counts as failure, an existing folder as success.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t cut = folder.find_last_of(L"\\/");
  // Makes the parents first. For "C:\A\B" the cut at 4 leads to "C:\A", whose own cut at 2 stops
  // the recursion before the bare drive. The parent's result isn't needed, as creating the child
  // fails without it.
  if (cut != std::wstring::npos && cut > 2) MakeFolder(folder.substr(0, cut));
  return ::CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
}

// The folder of web-radio recordings without a trailing separator, made
// when missing; empty when there is none or it cannot be made.
std::wstring GetWebRadioRecordingFolder() {
  // Trailing separators are stripped only while more than three characters remain, so that a drive
  // root such as "C:\" keeps its own.
  std::wstring folder = CJobWebRadio::GetRecordFolder();
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  if (folder.empty() || !MakeFolder(folder)) return std::wstring();
  return folder;
}

// Until a first export chose a folder, the exports start in the folder of
// web-radio recordings.
void DefaultExportFolder() {
  // A folder that is already stored is left alone, so this has an effect only until the setting is
  // filled.
  if (!LoadExportFolder().empty()) return;
  const std::wstring folder = GetWebRadioRecordingFolder();
  if (folder.empty()) return;
  CRegString setting(L"RegionEditor", L"ExportPath", L"", 0);
  // Stored without a trailing separator, which is why OnExport passes the loaded folder through
  // WithSeparator.
  setting = folder.c_str();
  setting.Store();
}

// A folder as the start of a path, with its separator.
std::wstring WithSeparator(std::wstring folder) {
  // An empty folder stays empty; a lone separator would mean the root of the current drive.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

}  // namespace

CKeyToCommandMap& CRegionFileDlg::GetKeyMap() {
  // One map for all editors, made at the first call from the entries BuildKeyMap adds.
  static CKeyToCommandMap keys(&CRegionFileDlg::BuildKeyMap);
  return keys;
}

CKeyToCommandMap& CRegionFileDlg::GetStaticKeyToCommandMap() { return GetKeyMap(); }

// Names the second half of a title that is cut in two. "Song" becomes "Song - Teil  2", and
// cutting that one again gives "Song - Teil  3". An empty title stays empty instead of becoming a
// bare part number.
std::wstring CRegionFileDlg::NumberTitle(const std::wstring& title) {
  if (title.empty()) return title;
  const std::wstring suffix = kPartSuffix;
  // The last suffix counts, so a title that holds the suffix twice has only its final number
  // raised.
  const size_t at = title.rfind(suffix);
  if (at != std::wstring::npos) {
    const wchar_t* digits = title.c_str() + at + suffix.size();
    wchar_t* end = nullptr;
    const long n = std::wcstol(digits, &end, 10);
    // wcstol also takes leading spaces and signs, so the first character must be a digit itself.
    // Without a number behind it the suffix is treated as part of the title, and a new one is
    // appended.
    if (end != digits && *digits >= L'0' && *digits <= L'9') {
      return title.substr(0, at) + suffix + std::to_wstring(n + 1);
    }
  }
  return title + suffix + L"2";
}

// An editor without a deck: cutting, tagging and export work, while the playing code tests the
// null pointer and leaves the deck out.
CRegionFileDlg::CRegionFileDlg(CFileInfo* file, int selectIndex, CWnd* parent)
    : CRegionFileDlg(file, nullptr, selectIndex, parent) {}

CRegionFileDlg::CRegionFileDlg(CFileInfo* file, IRegionEditorDeck* deck, int selectIndex, CWnd* parent)
    : COVJorvoDialog(IDD, parent),
      CKeyboardHandler<CRegionFileDlg>(L"RegionFileDlg"),
      m_pFile(file),
      m_nSelectIndex(selectIndex),
      m_pDeck(deck) {
  RegisterEditorTemplate();
  SetKeyboardHandler(this);
  // The reference is held until the destructor, because the list, both views and the exporter are
  // given the same pointer.
  if (m_pFile != nullptr) m_pFile->AddRef();
  // The list can report to the dialog from here on, before there is a window. The handlers it
  // calls therefore check the window handle or use helpers that accept a missing control.
  m_List.AddListener(this);
  // The regions stored with the recording; one that does not open leaves
  // the editor without regions and without a wave form.
  CWebRadioMetaInfoList stored;
  if (m_pFile != nullptr && CRegionMetaInfoList::ReadStored(GetRecordingPath().c_str(), stored)) {
    m_List.FromWebRadioMetaInfoList(stored);
    m_List.SetFile(m_pFile);
    // Filling the list is no edit by the user; a set flag would make OnCancel ask about changes
    // nobody made.
    m_List.SetModified(false);
    m_List.StartWaveScan();
  }
  m_Overview.SetFileAndList(m_pFile, &m_List);
  m_Detail.SetFileAndList(m_pFile, &m_List);
  m_Detail.AddDetailListener(this);
  m_List.SetDialog(this);
  m_Detail.SetDialog(this);
  m_Overview.SetDialog(this);
  m_Detail.SetOptions(SRegionDetailOptions::Load());
  DefaultExportFolder();
  // Playing gives the deck each title's range; the range it had comes back
  // when the editor goes.
  if (m_pDeck != nullptr) {
    // Read before anything plays, since Play overwrites both values with the range of a title.
    m_nDeckStart = m_pDeck->GetPlayStartSamples();
    m_nDeckEnd = m_pDeck->GetPlayEndSamples();
  }
}

std::wstring CRegionFileDlg::GetRecordingPath() const {
  if (m_pFile == nullptr) return {};
  // The text is copied into the returned string before the temporary path object goes.
  return static_cast<const wchar_t*>(m_pFile->GetPath().ToString());
}

std::unique_ptr<CRegionExport> CRegionFileDlg::CreateExport() {
  IJorvoDialogHost* host = GetJorvoDialogHost();
  // Without a dialog host the program's name is empty, and it ends up only in the comment tag of
  // exported files.
  const OvOSAL::OvString program = host != nullptr ? host->GetProgramText() : OvOSAL::OvString();
  return std::make_unique<CRegionExport>(m_pFile, static_cast<const wchar_t*>(program));
}

CRegionExport& CRegionFileDlg::GetExport() {
  // Made at the first export and then kept, so GetMessage and GetWrittenPath speak of this
  // editor's last export.
  if (!m_pExport) m_pExport = CreateExport();
  return *m_pExport;
}

void CRegionFileDlg::ShowMessage(const std::wstring& text, UINT type) {
  ::MessageBoxW(GetSafeHwnd(), text.c_str(), L"Titel schneiden", type);
}

// Takes the dialog out of everything that could still call it before its members go. The deck gets
// its old range back, the scan ends while the list still exists, and the views drop the list and
// file before the file reference is released.
CRegionFileDlg::~CRegionFileDlg() {
  if (m_pDeck != nullptr) {
    m_pDeck->SetPlayStart(m_nDeckStart);
    m_pDeck->SetPlayEnd(m_nDeckEnd);
  }
  m_List.StopWaveScan();
  m_List.RemoveListener(this);
  m_Detail.RemoveDetailListener(this);
  m_Detail.SetFileAndList(nullptr, nullptr);
  m_Overview.SetFileAndList(nullptr, nullptr);
  m_List.SetDialog(nullptr);
  // Destroys the window while this class's WindowProc still handles its messages, so that
  // WM_DESTROY can stop the play timer.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_pFile != nullptr) m_pFile->Release();
}

void CRegionFileDlg::CreateView(COV_Static& view, UINT id) {
  // Used only when the template has no control with this ID.
  CRect rect(0, 0, 100, 30);
  if (CWnd* placeholder = GetDlgItem(id)) {
    placeholder->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // Removed before the view is created, so that the ID belongs to one child window and
    // GetDlgItem finds the view.
    placeholder->DestroyWindow();
  }
  // SS_NOTIFY is needed because a static control otherwise lets mouse clicks pass through to its
  // parent.
  view.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rect, this, id);
  view.Init(id, L"", 10, RGB(0, 0, 0), OVS_USER_BACKGRND, nullptr, RECT{}, true);
  view.SetBackgroundColorRef(RGB(255, 255, 255));
}

BOOL CRegionFileDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  CreateView(m_Overview, IDC_STC_OVERVIEW);
  CreateView(m_Detail, IDC_STC_DETAIL);
  {
    // In fromSkin a set bit marks a value the skin gave: 1 the box insets, 2 the top of the
    // stripe, 4 its bottom. The defaults below fill in for clear bits only.
    SRegionOverviewSkin skin = m_Overview.GetSkin();
    CRect client;
    m_Overview.GetClientRect(&client);
    // What the skin leaves open fits this dialog's overview.
    if ((skin.fromSkin & 1) == 0) skin.boxInsets = RECT{0, 2, 0, 2};
    if ((skin.fromSkin & 2) == 0) skin.stripeTop = 16;
    // Measured from the real control, so it follows the font's scaling: a client height of 60 puts
    // the bottom at 56.
    if ((skin.fromSkin & 4) == 0) skin.stripeBottom = client.Height() - 4;
    m_Overview.SetSkin(skin);
  }
  m_Detail.SetTextOffsetRect(RECT{0, 18, 0, 2});
  if (m_pFile != nullptr) {
    const int64_t length = m_List.GetDuration();
    m_List.SetOverviewRange(0, length);
    // Repairs a range that is empty or reaches past the recording. It restarts at 0 with the
    // list's span cut to the length: a span of 1000000 on 600000 samples shows all 600000, and so
    // does a span of 0.
    if (m_List.GetDetailEnd() <= m_List.GetDetailStart() || m_List.GetDetailEnd() > length) {
      m_List.SetDetailRange(0, std::min<int64_t>(length, m_List.GetDetailSpan() > 0 ? m_List.GetDetailSpan() : length));
    }
  }
  // The skin may set both window heights. Only a positive first value replaces the built-in one,
  // and this has to come before ApplyExpertMode, which uses them.
  if (IJorvoDialogHost* host = GetJorvoDialogHost()) {
    std::vector<int> values;
    if (host->GetSkinIntValues(L"TitelEditor", L"DlgHeightExpert", values) && !values.empty() && values[0] > 0)
      m_nHeightExpert = values[0];
    values.clear();
    if (host->GetSkinIntValues(L"TitelEditor", L"DlgHeightEasy", values) && !values.empty() && values[0] > 0)
      m_nHeightEasy = values[0];
  }
  ApplyExpertMode();
  Enable(IDC_BTN_SET_POS, true);
  Enable(IDC_BTN_OV_LEFT, false);
  Enable(IDC_BTN_OV_RIGHT, false);
  Enable(IDC_BTN_LEFT, m_List.GetDetailStart() >= kNudge);
  Enable(IDC_BTN_RIGHT, true);
  // Comes before the selection below, because OnRegionSelected enables the fields again for a
  // title that isn't skipped.
  EnableTagFields(false);
  m_List.SelectIndex(m_nSelectIndex, true);
  SetText(IDC_REGION_FILENAME, m_pFile != nullptr ? std::wstring(static_cast<const wchar_t*>(m_pFile->GetName())) : std::wstring());
  UpdateTimeDisplays();
  // The cuts are written into the recording: one that may not be written is
  // not edited.
  if (m_pFile != nullptr) {
    m_pWriteProt = std::make_unique<CWriteProtHandler>(0, CWriteContentInfo::GetRegisteredPrompt());
    // Ending a dialog inside OnInitDialog closes it before it is shown.
    if (!m_pWriteProt->CheckWriteAccess(GetRecordingPath().c_str())) EndDialog(IDCANCEL);
  }
  return TRUE;
}

void CRegionFileDlg::SetText(UINT id, const std::wstring& text) {
  // GetDlgItem answers null for a missing window as well as for a missing control, so calls made
  // before the window exists do nothing.
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), id)) ::SetWindowTextW(item, text.c_str());
}

std::wstring CRegionFileDlg::GetText(UINT id) const {
  HWND item = ::GetDlgItem(GetSafeHwnd(), id);
  if (item == nullptr) return {};
  // Room for 1023 characters and the terminator, which limits what a tag field can hand back.
  wchar_t text[1024] = {};
  ::GetWindowTextW(item, text, 1024);
  return text;
}

void CRegionFileDlg::Enable(UINT id, bool enable) {
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), id)) ::EnableWindow(item, enable ? TRUE : FALSE);
}

bool CRegionFileDlg::IsExpertMode() {
  // Read from the registry at each call and not kept in a member, so the stored value is the only
  // state of the mode. The default is the simple mode.
  CRegBOOL expert(L"RegionEditor", L"ExpertMode", 0, 0);
  expert.Load();
  return static_cast<int>(expert) != 0;
}

// Hides or shows the expert controls and then changes only the window's height; position and width
// stay. Called when the dialog opens and after each switch of the mode.
void CRegionFileDlg::ApplyExpertMode() {
  const bool expert = IsExpertMode();
  static const UINT kExpertControls[] = {5936,          IDC_STC_TITLE, IDC_STC_ARTIST, IDC_STC_ALBUM,
                                         IDC_STC_GENRE, IDC_STC_YEAR,  IDC_EDIT_TITLE, IDC_EDT_ARTIST,
                                         IDC_EDT_ALBUM, IDC_EDT_GENRE, IDC_EDT_YEAR,   IDC_BTN_EXPORT_ALL,
                                         IDC_BTN_APPLY_TO_ALL, IDC_STC_TITLE_INFO};
  for (UINT id : kExpertControls)
    if (HWND item = ::GetDlgItem(GetSafeHwnd(), id)) ::ShowWindow(item, expert ? SW_SHOW : SW_HIDE);
  RECT window{};
  if (::GetWindowRect(GetSafeHwnd(), &window))
    ::SetWindowPos(GetSafeHwnd(), nullptr, window.left, window.top, window.right - window.left,
                   expert ? m_nHeightExpert : m_nHeightEasy, SWP_NOZORDER | SWP_NOACTIVATE);
  SetText(IDC_BTN_EXPERT, expert ? L"<< Einfach" : L"Erweitert >>");
  ::InvalidateRect(GetSafeHwnd(), nullptr, TRUE);
}

void CRegionFileDlg::OnExpert() {
  CRegBOOL expert(L"RegionEditor", L"ExpertMode", 0, 0);
  expert.Load();
  // Flips the value just loaded and stores it first, as ApplyExpertMode reads the setting again.
  expert = static_cast<int>(expert) != 0 ? 0 : 1;
  expert.Store();
  ApplyExpertMode();
  // Takes the focus off the clicked button and gives it to the dialog.
  SetFocus();
}

void CRegionFileDlg::OnPrevMarker() { m_List.JumpToMarker(false, false); }

void CRegionFileDlg::OnNextMarker() { m_List.JumpToMarker(true, false); }

void CRegionFileDlg::EnableTagFields(bool enable) {
  // The box for skipping a title isn't in this list, so a skipped title can still be brought back
  // after its fields are disabled.
  for (UINT id : {IDC_EDIT_TITLE, IDC_EDT_ARTIST, IDC_EDT_ALBUM, IDC_EDT_GENRE, IDC_EDT_YEAR, IDC_STC_TITLE,
                  IDC_STC_ARTIST, IDC_STC_ALBUM, IDC_STC_GENRE, IDC_STC_YEAR})
    Enable(id, enable);
}

void CRegionFileDlg::LoadTagFields() {
  if (m_pEdited == nullptr || GetSafeHwnd() == nullptr) return;
  // Remembers where the title started when it was selected. OnApplyToAll and the caption of its
  // button measure the shift from here.
  m_nReferenceStart = m_pEdited->sampleFilePos;
  SetText(IDC_EDIT_TITLE, m_pEdited->title);
  SetText(IDC_EDT_ARTIST, m_pEdited->author);
  SetText(IDC_EDT_ALBUM, m_pEdited->album);
  SetText(IDC_EDT_GENRE, m_pEdited->genre);
  SetText(IDC_EDT_YEAR, m_pEdited->year > 0 ? std::to_wstring(m_pEdited->year) : std::wstring());
  ::CheckDlgButton(GetSafeHwnd(), IDC_CHK_SKIP, m_pEdited->skipFile ? BST_CHECKED : BST_UNCHECKED);
  // An untitled region shows a blank, so the name of the title selected before it doesn't stay on
  // the screen.
  SetText(IDC_STC_STAT_TITLE, m_pEdited->title.empty() ? std::wstring(L" ") : m_pEdited->title);
}

// Copies the fields into the edited region and marks the list as modified only when a value really
// differs, so that looking at titles doesn't count as a change. Returns true on both paths, also
// with nothing selected.
bool CRegionFileDlg::SaveTagFields() {
  if (m_pEdited == nullptr || GetSafeHwnd() == nullptr) return true;
  bool written = false;
  const auto store = [&](UINT id, std::wstring& value) {
    const std::wstring text = GetText(id);
    if (text != value) {
      value = text;
      written = true;
    }
  };
  store(IDC_EDIT_TITLE, m_pEdited->title);
  store(IDC_EDT_ARTIST, m_pEdited->author);
  store(IDC_EDT_ALBUM, m_pEdited->album);
  store(IDC_EDT_GENRE, m_pEdited->genre);
  const bool skip = ::IsDlgButtonChecked(GetSafeHwnd(), IDC_CHK_SKIP) == BST_CHECKED;
  if (skip != m_pEdited->skipFile) {
    m_pEdited->skipFile = skip;
    written = true;
  }
  // The field shows no year below 1; text that is no year stores 0.
  const std::wstring yearText = GetText(IDC_EDT_YEAR);
  // Compares with the text LoadTagFields would show, so an empty field and a year of 0 are equal
  // and nothing is written. "1999 live" is stored as 1999, since the number ends at the first
  // character that isn't a digit.
  if (yearText != (m_pEdited->year > 0 ? std::to_wstring(m_pEdited->year) : std::wstring())) {
    const int year = static_cast<int>(std::wcstol(yearText.c_str(), nullptr, 10));
    m_pEdited->year = year < 1 ? 0 : year;
    written = true;
  }
  if (written) m_List.SetModified(true);
  return true;
}

void CRegionFileDlg::UpdateTimeDisplays() {
  if (GetSafeHwnd() == nullptr) return;
  // Times are shown relative to the middle of the detail view: a view of 441000 samples runs from
  // -220500 to 220500 around a marker time of 0.
  const int64_t half = (m_List.GetDetailEnd() - m_List.GetDetailStart()) / 2;
  SetText(IDC_STC_REL_TIME_START, CRegionDetailCtrl::FormatSampleTime(-half, false));
  SetText(IDC_STC_REL_TIME_END, CRegionDetailCtrl::FormatSampleTime(half, false));
  SetText(IDC_STC_REL_TIME_MARKER, CRegionDetailCtrl::FormatSampleTime(0, false));
  std::wstring caption = L"+ 00:00";
  if (m_pEdited != nullptr && m_List.GetDuration() > 0) {
    // Shows in advance what the button would add to the following titles: a start moved from
    // 100000 to 120000 gives 20000 samples.
    const int64_t shift = m_pEdited->sampleFilePos - m_nReferenceStart;
    caption = (shift < 0 ? L" " : L"+ ") + CRegionDetailCtrl::FormatSampleTime(shift, false);
  }
  SetText(IDC_BTN_APPLY_TO_ALL, caption + L"    Auf alle folgenden ");
}

// ---- the list's and the detail view's news ----

void CRegionFileDlg::OnRegionSelected(CRegionMetaInfo* region, bool selected) {
  if (selected) {
    m_pEdited = region;
    LoadTagFields();
    EnableTagFields(region != nullptr && !region->skipFile);
  } else {
    // The fields must be saved while m_pEdited still points at the region; afterwards there is
    // nowhere to store them.
    if (m_pEdited == region) SaveTagFields();
    m_pEdited = nullptr;
    SetText(IDC_STC_STAT_TITLE, L" ");
  }
  UpdateTimeDisplays();
  if (GetSafeHwnd() != nullptr) SetFocus();
}

void CRegionFileDlg::OnRegionChanged(CRegionMetaInfo* region) {
  // Moving the edited title changes the shift shown on the button; a change to another region
  // doesn't affect these displays.
  if (region == m_pEdited) UpdateTimeDisplays();
}

void CRegionFileDlg::OnRegionRemoved(CRegionMetaInfo* region) {
  // A kept pointer would let SaveTagFields write into a region that is gone. A null region drops
  // the edited one as well.
  if (region == nullptr || region == m_pEdited) m_pEdited = nullptr;
}

void CRegionFileDlg::OnDetailRangeChanged(int64_t start, int64_t end) {
  UpdateTimeDisplays();
  // Disabled while less than 4410 samples lie in front of the view: a start of 4000 disables the
  // button, 4410 enables it.
  Enable(IDC_BTN_LEFT, start >= kNudge);
  Enable(IDC_BTN_RIGHT, end + kNudge <= m_List.GetDuration());
}

void CRegionFileDlg::OnPlayPositionChanged(int64_t position) {
  SetText(IDC_STC_PLAY_CURSOR, CRegionDetailCtrl::FormatSampleTime(position, false));
}

void CRegionFileDlg::OnOverviewRangeChanged(int64_t start, int64_t end) {
  // Strict here, unlike for the detail view: a start of exactly 4410 keeps this button disabled.
  Enable(IDC_BTN_OV_LEFT, start > kNudge);
  Enable(IDC_BTN_OV_RIGHT, end + kNudge < m_List.GetDuration());
}

void CRegionFileDlg::OnUserInput() {
  // Gives the dialog the keyboard focus back after input in a view.
  if (GetSafeHwnd() != nullptr) SetFocus();
}

// ---- commands ----

void CRegionFileDlg::Play(bool start) {
  ::CheckDlgButton(GetSafeHwnd(), IDC_BTN_PLAY, start ? BST_CHECKED : BST_UNCHECKED);
  // Export and shifting are off while a title plays and come back when it stops.
  for (UINT id : {IDC_BTN_EXPORT_ALL, IDC_BTN_EXPORT, IDC_BTN_APPLY_TO_ALL}) Enable(id, !start);
  // Stopping may be asked for when nothing plays: the timer is tested first and the rest only
  // resets state. Export, save and cancel rely on that and call it without checking.
  if (!start) {
    if (m_nPlayTimer != 0 && GetSafeHwnd() != nullptr) KillTimer(m_nPlayTimer);
    m_nPlayTimer = 0;
    if (m_pDeck != nullptr) m_pDeck->StopPlayingSetups();
    m_bPlaying = false;
    return;
  }
  m_bPlaying = true;
  if (m_pDeck == nullptr) return;
  // From the play position to the end of the title there (or of the
  // recording); a range too short to play moves only the start.
  m_nPlayStart = m_List.GetPlayPosition();
  int64_t rangeStart = 0, rangeEnd = 0;
  if (m_List.GetPlaybackRange(rangeStart, rangeEnd)) {
    m_pDeck->SetPlayStart(rangeStart);
    m_pDeck->SetPlayEnd(rangeEnd);
  } else {
    m_pDeck->SetPlayStart(m_nPlayStart);
  }
  // The result isn't needed here. If nothing plays, the first tick of the timer notices and puts
  // the buttons back.
  m_pDeck->PlayRange();
  // Ten times a second OnPlayTimer moves the play marker and looks for the end.
  if (GetSafeHwnd() != nullptr) m_nPlayTimer = SetTimer(kPlayTimer, 100, nullptr);
  // Until the user moves the cursor, positions the deck reports before the start are raised to it,
  // so the marker doesn't jump back.
  m_bKeepAfterStart = true;
}

// The second press stops the deck but leaves the play marker where the last tick put it, so the
// next press goes on from there.
void CRegionFileDlg::OnPlay() { Play(!m_bPlaying); }

void CRegionFileDlg::OnStop() {
  // Read before Play clears the flag. With nothing playing the marker must stay, as m_nPlayStart
  // then belongs to an earlier playback.
  const bool wasPlaying = m_bPlaying;
  Play(false);
  if (wasPlaying) m_List.SetPlayPosition(m_nPlayStart);
}

void CRegionFileDlg::OnPlayTimer() {
  if (m_pDeck == nullptr) return;
  int64_t position = 0;
  // The range has ended or the deck was stopped from elsewhere, so the buttons are reset and the
  // marker goes back to the start.
  if (m_pDeck->IsNothingPlaying()) {
    Play(false);
    position = m_nPlayStart;
  } else {
    position = m_pDeck->GetCurrentPosition();
    if (m_bKeepAfterStart) position = std::max(position, m_nPlayStart);
  }
  m_List.SetPlayPosition(position);
}

void CRegionFileDlg::OnCursorSet(int64_t position) {
  if (m_pDeck == nullptr) return;
  const int state = m_pDeck->GetPlayState();
  if (state != 1 && state != 7) return;
  // The deck takes a distance, not a target: at 100000, a click on 150000 seeks by 50000.
  m_pDeck->SeekRelative(position - m_pDeck->GetCurrentPosition());
  // The user may seek to a point before the start of playback, and the lower bound in OnPlayTimer
  // would hide that.
  m_bKeepAfterStart = false;
}

LRESULT CRegionFileDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kPlayTimer) {
    // Handled here and not passed on to the base class.
    OnPlayTimer();
    return 0;
  }
  // The timer belongs to the window, so it is stopped while the window still exists. Clearing the
  // ID keeps a later Play(false) from stopping it twice.
  if (message == WM_DESTROY && m_nPlayTimer != 0) {
    KillTimer(m_nPlayTimer);
    m_nPlayTimer = 0;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

void CRegionFileDlg::OnNewMarker() {
  const int64_t position = m_List.GetPlayPosition();
  const int64_t length = m_List.GetDuration();
  // Both ends count as valid: a cut may sit at 0 or exactly at the recording's length.
  if (position < 0 || position > length) {
    ::MessageBoxW(GetSafeHwnd(), L"Das Schneiden ist an der aktuellen Abspielposition nicht m\u00f6glich.\n",
                  L"Titel schneiden", MB_OK | MB_ICONINFORMATION);
    return;
  }
  auto* region = new CRegionMetaInfo();
  region->sampleFilePos = position;
  if (m_pFile != nullptr && length > 0)
    region->filePos = static_cast<int64_t>(static_cast<double>(m_pFile->GetFileSize()) * position / length);
  CRegionMetaInfo* current = nullptr;
  // The new title starts as a copy of the one it is cut from, with the part number raised, so the
  // first half keeps its name.
  if (m_List.FindRegionAt(position, &current, nullptr) && current != nullptr) {
    region->CopyTagsFrom(*current);
    region->title = NumberTitle(region->title);
  }
  // On success the list keeps the region; on failure it is still owned here and must be deleted.
  if (m_List.InsertSorted(region, false)) {
    m_List.SelectOnly(region);
  } else {
    delete region;
  }
}

void CRegionFileDlg::OnNewEndMarker() {
  const int64_t position = m_List.GetPlayPosition();
  const int64_t length = m_List.GetDuration();
  auto* region = new CRegionMetaInfo();
  // An end marker is an ordinary region that is skipped: it ends the title before it, and export
  // leaves out what follows up to the next region.
  region->skipFile = true;
  region->sampleFilePos = position;
  if (m_pFile != nullptr && length > 0)
    region->filePos = static_cast<int64_t>(static_cast<double>(m_pFile->GetFileSize()) * position / length);
  if (m_List.InsertSorted(region, false)) {
    // A skipped region takes no tags, so the fields are disabled as they are when one is selected.
    EnableTagFields(false);
  } else {
    delete region;
  }
}

void CRegionFileDlg::OnDelMarker() {
  // Joins the selected title with its neighbour first; the jump then selects from the markers that
  // are left.
  m_List.MergeSelected();
  m_List.JumpToMarker(false, true);
}

void CRegionFileDlg::OnSetPosition() { m_Detail.SetActiveRegionStart(); }

void CRegionFileDlg::OnApplyToAll() {
  // With no shift there is nothing to pass on, and playback goes on undisturbed.
  if (m_pEdited == nullptr || m_pEdited->sampleFilePos == m_nReferenceStart) return;
  Play(false);
  // Example: a title moved from 100000 to 120000 gives 20000, so a following start of 500000
  // becomes 520000.
  const int64_t delta = m_pEdited->sampleFilePos - m_nReferenceStart;
  const int64_t length = m_List.GetDuration();
  if (m_List.Lock()) {
    // The following titles keep their distance to the edited one.
    const auto& regions = m_List.GetRegions();
    auto it = std::find(regions.begin(), regions.end(), m_pEdited);
    if (it != regions.end()) {
      // Begins behind the edited title, which has moved already. One shift for all and the same
      // limits keep the starts in order, so the list needs no sorting.
      for (++it; it != regions.end(); ++it)
        (*it)->sampleFilePos = std::clamp<int64_t>((*it)->sampleFilePos + delta, 0, length);
    }
    m_List.Unlock();
  }
  m_List.SetModified(true);
  // The moved start becomes the new reference, so a second press doesn't shift the titles again.
  // It must be set before the notification, which makes the button show a shift of 0.
  m_nReferenceStart = m_pEdited->sampleFilePos;
  m_pEdited->NotifyChanged();
}

void CRegionFileDlg::OnSkip() {
  CRegionMetaInfo* region = m_List.GetFirstSelected();
  if (region == nullptr) return;
  // The region's flag is flipped and the box follows it, so a shortcut and a click on the box have
  // the same result.
  region->skipFile = !region->skipFile;
  ::CheckDlgButton(GetSafeHwnd(), IDC_CHK_SKIP, region->skipFile ? BST_CHECKED : BST_UNCHECKED);
  m_Detail.Refresh();
  m_Overview.Refresh();
}

void CRegionFileDlg::OnDetailLeft() {
  const int64_t s = m_List.GetDetailStart();
  const int64_t e = m_List.GetDetailEnd();
  // A quarter of the view, or less near the start so that the width is kept: 400 to 4400 moves by
  // 400 to 0 to 4000.
  const int64_t shift = std::min((e - s) / 4, s);
  m_List.SetDetailRange(s - shift, e - shift);
}

void CRegionFileDlg::OnDetailRight() {
  const int64_t s = m_List.GetDetailStart();
  const int64_t e = m_List.GetDetailEnd();
  // The same at the other end: the shift is cut to what is left of the recording behind the view.
  const int64_t shift = std::min((e - s) / 4, m_List.GetDuration() - e);
  m_List.SetDetailRange(s + shift, e + shift);
}

void CRegionFileDlg::OnZoomIn() { m_Detail.Zoom(1.5); }
// Close to the reciprocal of the other step, so one zoom in and one zoom out nearly cancel.
void CRegionFileDlg::OnZoomOut() { m_Detail.Zoom(0.666); }
void CRegionFileDlg::OnOverviewFit() { m_List.SetOverviewRange(0, m_List.GetDuration()); }

void CRegionFileDlg::OnOverviewLeft() {
  const int64_t a = m_List.GetOverviewStart();
  const int64_t b = m_List.GetOverviewEnd();
  const int64_t q = (b - a) / 4;
  // Both ends are limited on their own, so the range gets narrower at the edge: 100 to 4100 moved
  // left becomes 0 to 3100.
  m_List.SetOverviewRange(std::max<int64_t>(a - q, 0), std::min(b - q, m_List.GetDuration()));
}

void CRegionFileDlg::OnOverviewRight() {
  const int64_t a = m_List.GetOverviewStart();
  const int64_t b = m_List.GetOverviewEnd();
  const int64_t q = (b - a) / 4;
  m_List.SetOverviewRange(std::max<int64_t>(a + q, 0), std::min(b + q, m_List.GetDuration()));
}

void CRegionFileDlg::OnOverviewPlus() {
  const int64_t a = m_List.GetOverviewStart();
  const int64_t b = m_List.GetOverviewEnd();
  const int64_t length = m_List.GetDuration();
  CRegionMetaInfo* selected = m_List.GetFirstSelected();
  // The zoom is centred on the start of the selected title, or on the middle of the range without
  // a selection.
  const int64_t c = selected != nullptr ? selected->sampleFilePos : (a + b) / 2;
  // Both distances from the centre shrink to three quarters: 0 to 4000 around 1000 becomes 250 to
  // 3250.
  const int64_t start = std::max<int64_t>(c - 3 * (c - a) / 4, 0);
  const int64_t end = std::min(c + 3 * (b - c) / 4, length);
  // Refuses to go down to a tenth of the recording or less.
  if (end - start > length / 10) m_List.SetOverviewRange(start, end);
}

void CRegionFileDlg::OnOverviewMinus() {
  const int64_t a = m_List.GetOverviewStart();
  const int64_t b = m_List.GetOverviewEnd();
  const int64_t length = m_List.GetDuration();
  CRegionMetaInfo* selected = m_List.GetFirstSelected();
  const int64_t c = selected != nullptr ? selected->sampleFilePos : (a + b) / 2;
  // The inverse step, four thirds: 250 to 3250 around 1000 goes back to 0 to 4000. The limits keep
  // the range inside the recording.
  m_List.SetOverviewRange(std::max<int64_t>(c - 4 * (c - a) / 3, 0), std::min(c + 4 * (b - c) / 3, length));
}

void CRegionFileDlg::OnScrollMode() {
  m_Detail.SetScrollMode(m_Detail.GetScrollMode() == 0 ? 1 : 0);
  ::CheckDlgButton(GetSafeHwnd(), IDC_BTN_SCROLLMODE, m_Detail.GetScrollMode() != 0 ? BST_CHECKED : BST_UNCHECKED);
}

namespace {

// The folder of the last export, with a trailing separator.
std::wstring LoadExportFolder() {
  CRegString folder(L"RegionEditor", L"ExportPath", L"", 0);
  folder.Load();
  return static_cast<const wchar_t*>(folder);
}

void StoreExportFolder(const std::wstring& folder) {
  CRegString setting(L"RegionEditor", L"ExportPath", L"", 0);
  // The separator is added here, so callers may pass a folder with or without one.
  setting = WithSeparator(folder).c_str();
  setting.Store();
}

void CenterOver(CWnd& window, CWnd& over) {
  RECT outer{}, own{};
  if (::GetWindowRect(over.GetSafeHwnd(), &outer) && ::GetWindowRect(window.GetSafeHwnd(), &own)) {
    const int width = own.right - own.left, height = own.bottom - own.top;
    ::SetWindowPos(window.GetSafeHwnd(), nullptr, outer.left + (outer.right - outer.left - width) / 2,
                   outer.top + (outer.bottom - outer.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
}

std::wstring FolderOfPath(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/");
  // Keeps the separator at the end; a bare file name has no folder and gives an empty text.
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

}  // namespace

bool CRegionFileDlg::ExportSelectedTo(const std::wstring& path) {
  if (m_pEdited == nullptr) return false;
  const auto& regions = m_List.GetRegions();
  // The title ends where its neighbour in the list starts, so the position is looked up for each
  // export. A region that is no longer in the list isn't exported.
  const auto it = std::find(regions.begin(), regions.end(), m_pEdited);
  if (it == regions.end()) return false;
  const auto next = std::next(it);
  CRegionExport& exporter = GetExport();
  const int result = exporter.ExportRegion(OvOSAL::OvPath(path.c_str()), *m_pEdited,
                                           next != regions.end() ? *next : nullptr);
  // Only a failure with a message is shown; a title that wasn't written for another reason is
  // reported by the false result alone.
  if (result == CRegionExport::eFailed) ShowMessage(exporter.GetMessage(), MB_OK | MB_ICONERROR);
  return result == CRegionExport::eWritten;
}

int CRegionFileDlg::ExportAllTo(const std::wstring& folder, IProgressMessageDlg* progress) {
  const auto& regions = m_List.GetRegions();
  // Counts the titles to be exported, which sets the width of the number in the names. It can't be
  // 0 in the division below, because only a title that isn't skipped gets that far.
  const int count = static_cast<int>(std::count_if(regions.begin(), regions.end(),
                                                   [](const CRegionMetaInfo* r) { return !r->skipFile; }));
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  CRegionExport& exporter = GetExport();
  int number = 1;
  int written = 0;
  for (auto it = regions.begin(); it != regions.end(); ++it) {
    const CRegionMetaInfo* region = *it;
    if (progress != nullptr) {
      // The export runs on the GUI thread, so without this the progress window wouldn't repaint or
      // notice its cancel button. Titles already written stay.
      progress->PumpMessages();
      if (progress->IsCancelled()) break;
    }
    // Takes no number, but still serves as the end of the title before it.
    if (region->skipFile) continue;
    if (progress != nullptr) {
      // Set before the title is copied: the third of four shows 75 percent while it is being
      // written.
      progress->SetProgress(number * 100 / count);
      wchar_t text[1024] = {};
      if (!region->title.empty()) {
        std::swprintf(text, std::size(text), L"Der Titel %ls (%d / %d) wird exportiert.", region->title.c_str(),
                      number, count);
      } else {
        std::swprintf(text, std::size(text), L"Der Titel %d von %d wird exportiert.", number, count);
      }
      progress->SetText2(text);
    }
    const auto next = std::next(it);
    const CRegionMetaInfo* following = next != regions.end() ? *next : nullptr;
    const int64_t end = following != nullptr ? following->sampleFilePos : m_List.GetDuration();
    // A title too short to be one keeps its number.
    if (end - region->sampleFilePos > CRegionExport::kShortestTitle) {
      const std::wstring path = base + exporter.GetExportName(region, number, count);
      const int result = exporter.ExportRegion(OvOSAL::OvPath(path.c_str()), *region, following);
      if (result == CRegionExport::eWritten) ++written;
      if (result == CRegionExport::eFailed) ShowMessage(exporter.GetMessage(), MB_OK | MB_ICONERROR);
    }
    ++number;
  }
  return written;
}

void CRegionFileDlg::OnExport() {
  Play(false);
  if (m_pEdited == nullptr) {
    ShowMessage(L"Es wurde kein Marker ausgew\u00e4hlt bzw. es sind keine Marker vorhanden. F\u00fcr einen Export "
                L"ist es jedoch notwendig, die einzelnen Titel der Aufnahme mit Markern zu kennzeichnen und den "
                L"gew\u00fcnschten Titel durch Anklicken des entsprechenden Markers auszuw\u00e4hlen.",
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The name proposed below and the tags of the new file come from the region, so text just typed
  // must be stored first.
  SaveTagFields();
  const bool mp3 = m_pFile != nullptr && m_pFile->GetFileType() == CFileInfo::eTypeMp3;
  const std::wstring proposed = WithSeparator(LoadExportFolder()) + GetExport().GetExportName(m_pEdited);
  CFileDialog dialog(FALSE, mp3 ? L"mp3" : L"wma", proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     mp3 ? L"MP3-Dateien (*.mp3)|*.mp3|Alle Dateien (*.*)|*.*||"
                         : L"WMA-Dateien (*.wma)|*.wma|Alle Dateien (*.*)|*.*||",
                     this);
  if (dialog.DoModal() != IDOK) return;
  std::wstring path = static_cast<const wchar_t*>(dialog.GetPathName());
  std::replace(path.begin(), path.end(), L'/', L'\\');
  // Stored before the export runs, so the chosen folder is offered again whatever the result.
  StoreExportFolder(FolderOfPath(path));
  ExportSelectedTo(path);
  SetFocus();
}

void CRegionFileDlg::OnExportAll() {
  const auto& regions = m_List.GetRegions();
  // True for an empty list as well as for one in which each title is skipped.
  if (std::none_of(regions.begin(), regions.end(), [](const CRegionMetaInfo* r) { return !r->skipFile; })) {
    ShowMessage(L"Es wurden keine Marker gesetzt. F\u00fcr einen Export ist es jedoch notwendig, die einzelnen "
                L"Titel der Aufnahme mit Markern zu kennzeichnen.",
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  Play(false);
  SaveTagFields();
  CFolderPicker picker(LoadExportFolder().c_str(), 0);
  if (picker.DoModal() != IDOK) return;
  const std::wstring folder = static_cast<const wchar_t*>(picker.GetFolderPath());
  StoreExportFolder(folder);
  // The progress of the titles, cancelled before the next title; the
  // editor waits behind it.
  CProgressMessageDlg progress(this, IDD_PROGRESS_1BAR_2TXT);
  // The progress window is a convenience: if it can't be created, the titles are exported without
  // it and can't be cancelled.
  if (progress.Create(IDD_PROGRESS_1BAR_2TXT, this)) {
    progress.SetText1(L"Export");
    CenterOver(progress, *this);
    progress.ShowWindow(SW_SHOW);
    ExportAllTo(folder, &progress);
    progress.SetProgress(100);
    progress.Destroy();
  } else {
    ExportAllTo(folder);
  }
  SetFocus();
}

BOOL CRegionFileDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, which lets button clicks and menu commands through, while a zero lParam also
  // admits accelerators. Other notifications, such as a changed edit field, go to the base class.
  if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
    switch (LOWORD(wParam)) {
      case IDC_BTN_NEW_MARKER: OnNewMarker(); return TRUE;
      case IDC_BTN_NEW_MARKER_END: OnNewEndMarker(); return TRUE;
      case IDC_BTN_DEL_MARKER: OnDelMarker(); return TRUE;
      case IDC_BTN_SET_POS: OnSetPosition(); return TRUE;
      case IDC_BTN_APPLY_TO_ALL: OnApplyToAll(); return TRUE;
      case IDC_BTN_EXPORT: OnExport(); return TRUE;
      case IDC_BTN_EXPORT_ALL: OnExportAll(); return TRUE;
      case IDC_BTN_PREV_MARKER: OnPrevMarker(); return TRUE;
      case IDC_BTN_NEXT_MARKER: OnNextMarker(); return TRUE;
      case IDC_BTN_EXPERT: OnExpert(); return TRUE;
      case IDC_BTN_PLAY: OnPlay(); return TRUE;
      case IDC_BTN_STOP: OnStop(); return TRUE;
      case IDC_BTN_PLUS: OnZoomIn(); return TRUE;
      case IDC_BTN_MINUS: OnZoomOut(); return TRUE;
      case IDC_BTN_LEFT: OnDetailLeft(); return TRUE;
      case IDC_BTN_RIGHT: OnDetailRight(); return TRUE;
      case IDC_BTN_OV_PLUS: OnOverviewPlus(); return TRUE;
      case IDC_BTN_OV_MINUS: OnOverviewMinus(); return TRUE;
      case IDC_BTN_OV_LEFT: OnOverviewLeft(); return TRUE;
      case IDC_BTN_OV_RIGHT: OnOverviewRight(); return TRUE;
      case IDC_OV_FIT: OnOverviewFit(); return TRUE;
      case IDC_BTN_SCROLLMODE: OnScrollMode(); return TRUE;
      case IDC_CHK_SKIP: OnSkip(); return TRUE;
      case IDC_BTN_CLOSE: OnOK(); return TRUE;
      case IDC_MY_CANCEL_BUTTON: OnCancel(); return TRUE;
      default: break;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

void CRegionFileDlg::OnOK() {
  m_Detail.SetScrollMode(0);
  Play(false);
  // The fields are stored before the list is converted, or the last typed tags would be missing
  // from the file.
  if (!SaveTagFields()) return;
  // A separate copy of the regions, which both the recording and the library entries are written
  // from, so the two agree.
  const std::unique_ptr<CWebRadioMetaInfoList> regions = m_List.ToWebRadioMetaInfoList();
  // The scan reads the recording, so it has to end before the file is written.
  m_List.StopWaveScan();
  // The decks let go of the recording before it is written.
  if (m_pDeck != nullptr) m_pDeck->StopAllPlayers();
  const std::wstring path = GetRecordingPath();
  DWORD error = 0;
  const CRegionMetaInfoList::EStoreResult stored = CRegionMetaInfoList::Store(path.c_str(), *regions, &error);
  // The library's entries of the titles follow the regions the recording
  // now holds; regions that could not be stored leave them alone, so the
  // library never shows titles the file does not have.
  if (stored == CRegionMetaInfoList::eStored) region_library::SaveRegionEntries(path.c_str(), *regions);
  if (stored == CRegionMetaInfoList::eNotUpdated) {
    ShowMessage(L"Es konnte kein Update der Meta-Information durchgef\u00fchrt werden. Bitte \u00fcberpr\u00fcfen Sie "
                L"die Attribute der Datei.",
                MB_OK | MB_ICONERROR);
  } else if (stored == CRegionMetaInfoList::eFileError) {
    const std::wstring text = L"Es ist ein Fehler beim Update der Aufnahmedatei " + path +
                              L" aufgetreteten!\nDie Fehlermeldung ist: " +
                              CRegionExport::FormatSystemError(error).substr(0, 4096);
    if (::MessageBoxW(GetSafeHwnd(), text.c_str(), L"Titel schneiden", MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY) {
      // The regions stay unsaved in the editor, which goes on showing the
      // wave form, and a second save writes again.
      m_List.StartWaveScan();
      // Leaves the dialog open with the list untouched; the user starts the next try with the save
      // button.
      return;
    }
  }
  ++g_crmRegionFile_SaveCuts;
  EndDialog(IDOK);
}

void CRegionFileDlg::OnCancel() {
  // Playback stops before the question is asked and isn't resumed when the user chooses to stay.
  Play(false);
  if (m_List.IsModified()) {
    const int answer = ::MessageBoxW(
        GetSafeHwnd(),
        L"Es wurden \u00c4nderungen an der Vorlage vorgenommen. Diese gehen verloren, wenn die Datei nicht gespeichert "
        L"wird.\nM\u00f6chten Sie die \u00c4nderungen jetzt speichern?",
        L"Titel schneiden", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    if (answer == IDYES) {
      // Saving decides for itself how to end: after a file error with a retry the editor stays
      // open, so nothing here may close it.
      OnOK();
      return;
    }
  }
  EndDialog(IDCANCEL);
}
