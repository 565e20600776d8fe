/*
 * Shows the groups of a finished duplicate search in a list dialog, previews one title on an
 * installed player and asks a second dialog about deleting further titles of the same folder. Both
 * dialogs run on templates built in memory, which their constructors register before a window
 * exists. The result dialog creates the list, fills it from the search and listens to it through
 * m_events; the list calls back through SetDialog for messages, the disk checkbox and the folder
 * question. Deleting itself is done by the list. m_previewing, the watch timer and the player
 * belong together and change in StartPreview and StopPreview.
 */
#include "maintenance/DuplicateResultDlg.h"

#include <iterator>
#include <mutex>

#include "appgui/KeyToCommandMap.h"
#include "appgui/ListColumnTable.h"
#include "appgui/RoutableCmd.h"
#include "config/CRMCounterTable.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "media/FileInfoArray.h"
#include "skin/drawing/SkinServices.h"
#include "config/SettingsEncoding.h"
#include "maintenance/DuplicateSearch.h"
#include "platform/win32/Windows.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/SystemMetrics.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// Identifies the timer that StartPreview sets to 100 ms and StopPreview kills; WindowProc uses it
// to notice that a previewed title has ended by itself.
constexpr UINT_PTR kWatchTimer = 1;
// Short name for the template helper. The arguments run id, window class, caption, style, then x,
// y, width and height in dialog units.
constexpr auto& Item = res::ChildControl;
// Not owned, and null until SetDoubletPreviewPlayer is called, so each use in this dialog tests it
// first. Without a player the list and the delete functions still work.
IDoubletPreviewPlayer* g_player = nullptr;

const wchar_t kCaption[] = L"Suchergebnisse";

// A null file gives an empty string. Folders are later compared as plain std::wstring, so two
// spellings that differ in case count as different folders.
std::wstring FolderOf(CFileInfo* file) {
  return file ? std::wstring(static_cast<const wchar_t*>(file->GetPath().GetRootAndDir())) : std::wstring();
}

// Does nothing when the dialog has no control with this id.
void SetControlText(HWND dialog, UINT id, const std::wstring& text) {
  if (HWND control = ::GetDlgItem(dialog, static_cast<int>(id))) ::SetWindowTextW(control, text.c_str());
}

}  // namespace

// Keeps the bare pointer: the player must stay alive until it is replaced here or cleared with
// null.
void SetDoubletPreviewPlayer(IDoubletPreviewPlayer* player) { g_player = player; }

const wchar_t* const CSearchExDoubletResultDlg::kStrNoneFound = L"Es wurden keine doppelten Titel gefunden.";
const wchar_t* const CSearchExDoubletResultDlg::kStrCommon =
    L"In der Liste finden Sie die Titel, die mehrmals vorhanden sind. Die Duplikate werden jeweils in Gruppen "
    L"zusammengefasst und Titel k\u00f6nnen aus der Datenbank und von der Festplatte entfernt werden.";
const wchar_t* const CSearchExDoubletResultDlg::kStrMarkToPlay =
    L"Bitte markieren Sie zuerst eine Mediadatei f\u00fcr die Wiedergabe!";

// Both dialog constructors call this, so either dialog can be the first one opened. The once_flag
// makes later calls return without registering the templates again.
void CSearchExDoubletResultDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Style of the ordinary push buttons in both templates. The default button of each dialog
    // spells out BS_DEFPUSHBUTTON instead, so that Enter has one target.
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Dialog units, which scale with the font. They give the starting geometry: OnInitDialog
    // resizes the window and Arrange then places the controls in pixels.
    d.cx = 500;
    d.cy = 300;
    d.title = kCaption;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The controls are listed in tab order. The two Static texts that receive file data at run
    // time, here the detail text and later the delete question, carry SS_NOPREFIX, so an ampersand
    // in a title or path is shown instead of underlining the next letter.
    d.items = {
        Item(IDC_TXT_COMMON, L"Static", L"Allgemeiner Text", SS_LEFT | WS_VISIBLE, 8, 6, 484, 20),
        Item(IDC_GRP_RESULTS, L"Button", L"Ergebnisse", BS_GROUPBOX | WS_VISIBLE, 4, 28, 492, 190),
        Item(IDC_GRP_DETAIL, L"Button", L"Informationen zum ausgew\u00e4hlten Titel", BS_GROUPBOX | WS_VISIBLE, 4,
             220, 492, 34),
        Item(IDC_TXT_DETAIL, L"Static", L"Text", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 10, 230, 480, 22),
        Item(IDC_TXT_LEGEND_EQUAL, L"Static", L"Exakt identische Titel", SS_LEFT | WS_VISIBLE, 20, 258, 100, 10),
        Item(IDC_TXT_LEGEND_ID3, L"Static", L"\u00c4hnliche Metadaten", SS_LEFT | WS_VISIBLE, 140, 258, 100, 10),
        Item(IDC_TXT_LEGEND_KAVREL, L"Static", L"Gleich klingende Titel", SS_LEFT | WS_VISIBLE, 260, 258, 100, 10),
        Item(IDC_BTN_PRESELECT, L"Button", L"Duplikate markieren", push, 8, 280, 80, 14),
        Item(IDC_BTN_UNSELECT, L"Button", L"Auswahl aufheben", push, 92, 280, 80, 14),
        Item(IDC_BTN_PLAY, L"Button", L"", push, 176, 280, 30, 14),
        Item(IDC_CHECK_DELETE_2TRASH, L"Button", L"Titel auch vom Computer l\u00f6schen",
             BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 212, 282, 130, 10),
        Item(IDC_BTN_DELETE, L"Button", L"Markierte Titel l\u00f6schen", push, 346, 280, 90, 14),
        Item(IDOK, L"Button", L"Schlie\u00dfen", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 440, 280, 52, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));

    // The delete question. Unlike the result dialog it keeps the geometry of its template and is
    // merely centred later. Its list box has neither LBS_SORT nor LBS_NOTIFY, so names stay in the
    // order they are added and clicks on them send no notifications.
    res::Dialog q;
    q.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    q.cx = 300;
    q.cy = 190;
    q.title = L"L\u00f6schen von doppelten Titeln";
    q.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    using D = CSearchExDoubletResultDeleteDlg;
    // The skin draws the dialog's name in the top rows.
    q.items = {
        Item(D::IDC_TXT_MSG, L"Static", L"Static", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 8, 20, 284, 20),
        Item(D::IDC_GRP_DELETE_DOUBLET, L"Button", L"Automatische Auswahl", BS_GROUPBOX | WS_VISIBLE, 4, 42, 292, 118),
        Item(D::IDC_CHECK_DELETE, L"Button",
             L"Folgende weitere doppelte Titel aus dem gleichen Ordner ebenfalls l\u00f6schen",
             BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 10, 54, 280, 10),
        Item(D::IDC_TXT_DIRECTORY, L"Static", L"Ordner", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 10, 68, 220, 10),
        Item(D::IDC_BTN_OPEN_EXPLORER, L"Button", L"Explorer", push, 236, 66, 54, 14),
        Item(D::IDC_LIST_DOUBLET, L"ListBox", L"", LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_VISIBLE, 10,
             84, 280, 70),
        Item(IDC_CHECK_DELETE_2TRASH, L"Button", L"Titel auch vom Computer l\u00f6schen",
             BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 8, 168, 150, 10),
        Item(D::IDC_BTN_DELETE, L"Button", L"L\u00f6schen", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 184, 168, 52, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 240, 168, 52, 14),
    };
    // Registered under its own IDD, 1430, beside the 1424 of the result dialog. Control ids may
    // repeat between the two, as 5220 and 6544 do, because each window handles its own commands.
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(q));
  });
}

namespace {

// Help texts of the keyboard commands. Each id here is passed to a CActionRoutableBtn in one of
// the two FillKeyMap functions; a new button command with a text needs an entry in this table too.
const sonvera::win32::StringResource kKeyTexts[] = {
    {10140, L"L\u00f6schen der ausgew\u00e4hlten Titel. Sie k\u00f6nnen mehrere Titel gleichzeitig ausw\u00e4hlen. "
            L"Im Kontextmen\u00fc der Titelliste finden Sie Funktionen zur automatischen Vorauswahl von Titeln."},
    {10142, L"Gibt den ausgew\u00e4hlten Titel wieder oder stoppt dessen Wiedergabe. Wenn mehrere Titel "
            L"ausgew\u00e4hlt sind, wird der erste Titel der Auswahl abgespielt."},
    {10143, L"Beendet den Dialog. Es werden keine Aktionen mit den eventuell ausgew\u00e4hlten Titeln "
            L"durchgef\u00fchrt."},
    {10144, L"Beendet den Dialog. Es werden keine Titel gel\u00f6scht."},
    {10145, L"Beendet den Dialog. Die ausgew\u00e4hlten Titel werden in den Papierkorb verschoben."},
    {10147, L"\u00d6ffnet den angegebenen Ordner im Windows Explorer. Damit haben Sie die M\u00f6glichkeit, den "
            L"Inhalt des gesamten Ordners einzusehen."},
};

// Called from both constructors for the same reason as RegisterResources: whichever dialog comes
// first brings the texts along, and the flag keeps it to one registration.
void RegisterKeyTexts() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kKeyTexts), std::size(kKeyTexts)); });
}

// "Delete1" and "Delete2": the delete of the result list of the dialog the
// key was pressed in, on the press only.
class CDoubletListDeleteCmd : public CActionRoutableBase {
 public:
  CDoubletListDeleteCmd(const wchar_t* name, const wchar_t* key) : CActionRoutableBase(name, key, 0, 0, 0) {}
  // Climbs from the window that had the key to its parents until one is the result dialog, so it
  // works with the focus in the list or in a button. Without such a parent nothing happens. The
  // preview is stopped before the delete, in the same order as for a click on IDC_BTN_DELETE.
  void Execute(int trigger, CWnd* window) override {
    if ((trigger & 1) == 0) return;
    for (CWnd* at = window; at != nullptr; at = at->GetParent()) {
      if (auto* dialog = dynamic_cast<CSearchExDoubletResultDlg*>(at)) {
        dialog->StopPreview();
        if (dialog->GetList() != nullptr) dialog->GetList()->OnDeleteMarked();
        return;
      }
    }
  }
  bool Matches(UINT, CWnd*) const override { return false; }
};

// One map for each dialog class, shared by its instances, with the class's FillKeyMap supplying
// the entries.
CKeyToCommandMap g_resultKeys(&CSearchExDoubletResultDlg::FillKeyMap);
CKeyToCommandMap g_deleteKeys(&CSearchExDoubletResultDeleteDlg::FillKeyMap);

}  // namespace

void CSearchExDoubletResultDlg::FillKeyMap(CKeyToCommandMap& map) {
  map.Add(new CActionRoutableBtn(L"DELETE", L"", 0, IDC_BTN_DELETE, 10140, false, 0));
  map.Add(new CActionRoutableBtn(L"PLAY_STOP", L"ENTER", 0, IDC_BTN_PLAY, 10142, false, 0));
  // ESC leads to IDOK, not to a cancel: WindowProc does not handle this id itself, so it reaches
  // OnOK through the base. Leaving by ESC therefore saves the settings just as the close button
  // does.
  map.Add(new CActionRoutableBtn(L"OK", L"ESC", 0, IDOK, 10143, false, 0));
  map.Add(new CDoubletListDeleteCmd(L"Delete1", L"DEL"));
  map.Add(new CDoubletListDeleteCmd(L"Delete2", L"Shift-DEL"));
  map.Add(new CActionRoutableBase(L"Select1", L"Shift-UpArrow", 0, 0, 0));
  map.Add(new CActionRoutableBase(L"Select2", L"Shift-DownArrow", 0, 0, 0));
}

CKeyToCommandMap& CSearchExDoubletResultDlg::GetStaticKeyToCommandMap() { return g_resultKeys; }

void CSearchExDoubletResultDeleteDlg::FillKeyMap(CKeyToCommandMap& map) {
  map.Add(new CActionRoutableBtn(L"CANCEL", L"ESC", 0, IDCANCEL, 10144, false, 0));
  map.Add(new CActionRoutableBtn(L"DELETE_BIN", L"DEL", 0, IDC_BTN_DELETE, 10145, false, 0));
  map.Add(new CActionRoutableBtn(L"EXPLORER", L"E", 0, IDC_BTN_OPEN_EXPLORER, 10147, false, 0));
}

CKeyToCommandMap& CSearchExDoubletResultDeleteDlg::GetStaticKeyToCommandMap() { return g_deleteKeys; }

// The search is kept as a bare pointer and read in FillList, so it must outlive the dialog's
// initialisation. The list object is made here, long before its window, which lets GetList and the
// destructor work even if the dialog is never shown. The AddRef is the dialog's own reference and
// is given back in the destructor.
CSearchExDoubletResultDlg::CSearchExDoubletResultDlg(CFileSearchDescriptionDoublet* search, CWnd* parent)
    : CJorvoDlg(IDD, parent), CKeyboardHandler<CSearchExDoubletResultDlg>(L"SearchExDoubletResultDlg"), m_pSearch(search) {
  RegisterResources();
  RegisterKeyTexts();
  SetKeyboardHandler(this);
  SetHelpTopicName(L"Search_DoubletResult");
  m_pList = new CSearchExDoubletResultList();
  m_pList->AddRef();
}

// The order matters. m_events is a member and dies with the dialog, so the list must stop
// notifying it first; SetDialog(nullptr) then cuts the list's way back to this object. Someone
// else may still hold a reference, so the list can live on after the Release.
CSearchExDoubletResultDlg::~CSearchExDoubletResultDlg() {
  if (m_pList != nullptr) {
    m_pList->RemoveListener(static_cast<COV_Listener*>(&m_events));
    m_pList->SetDialog(nullptr);
    CSearchExDoubletResultList* list = m_pList;
    // Cleared before the Release, so that a message arriving while the list goes down finds null
    // and not a dying object; WindowProc tests for this on WM_SIZE.
    m_pList = nullptr;
    list->Release();
  }
}

// Registers the same five buttons that OnInitDialog later fetches with GetUniButton. The result
// list is not among them, because OnCreateControl makes it.
void CSearchExDoubletResultDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDC_BTN_DELETE", IDC_BTN_DELETE, nullptr, this);
  RegisterControl(L"IDC_BTN_PLAY", IDC_BTN_PLAY, nullptr, this);
  RegisterControl(L"IDC_BTN_PRESELECT", IDC_BTN_PRESELECT, nullptr, this);
  RegisterControl(L"IDC_BTN_UNSELECT", IDC_BTN_UNSELECT, nullptr, this);
}

// True means that the control was made here, false that it is not this dialog's business or that
// the window could not be created. Once the list exists the answer stays true even if its look or
// the layout file cannot be read, since those are decoration.
bool CSearchExDoubletResultDlg::OnCreateControl(const wchar_t* name, const RECT& rect) {
  if (name == nullptr || wcscmp(name, L"IDC_LIST") != 0) return false;
  // Create reports success as 0. A list that already has a window is not created a second time.
  if (m_pList->GetSafeHwnd() == nullptr &&
      m_pList->Create(this, IDC_LIST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top) != 0)
    return false;
  struct Column {
    int kind;
    int width;
    const wchar_t* fallback;
  };
  // In display order. The width is in pixels, and the German caption stands in when the shared
  // column table has no header text for the kind.
  static const Column kColumns[] = {{eColName, 240, L"Name"},     {eColArtist, 160, L"K\u00fcnstler"},
                                    {eColAlbum, 160, L"Album"},   {eColPlayTime, 70, L"L\u00e4nge"},
                                    {eColBitrate, 70, L"Bitrate"}, {eColSearch, 150, L"Suche"},
                                    {eColPath, 400, L"Pfad"}};
  if (COV_OVTLCView* view = m_pList->GetView()) {
    for (const Column& c : kColumns) {
      CString caption;
      if (!CListColumnTable::Instance().GetHeaderText(caption, c.kind) || caption.IsEmpty()) caption = c.fallback;
      // Zero-filled and given at most 63 characters, so the text stays terminated however long the
      // caption is.
      wchar_t text[64] = {};
      wcsncpy(text, static_cast<const wchar_t*>(caption), 63);
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
      column.cxy = c.width;
      column.pszText = text;
      column.cchTextMax = 64;
      // The kind travels in lParam because the position of a column says nothing about its
      // content; the list's drawing code compares this kind with eColSearch.
      column.lParam = c.kind;
      // Inserting at the current count appends, so the columns keep the order of the table above.
      view->InsertColumn(view->GetHeaderItemCount(), &column);
    }
  }
  // Lets m_events receive selection changes and double clicks. The cast names the same base as the
  // one in the destructor, so that RemoveListener is given the same pointer.
  m_pList->AddListener(static_cast<COV_Listener*>(&m_events));
  m_pList->ShowWindow(SW_SHOW);
  if (!m_pList->ApplyLayoutLook(*this, name)) return true;
  // The line under each group: its colour (red, green and blue of four
  // numbers) and the height it adds to the group's last row.
  const std::wstring layout =
      std::wstring(static_cast<const wchar_t*>(GetSkinSubPath(GetSkinSubFolder()))) + GetLayoutFileName();
  COVIniFileReader reader;
  if (!reader.LoadFromFile(layout.c_str())) return true;
  // A RECT serves as a holder for four numbers: left is red, top green, right blue, and bottom is
  // ignored. Values 200, 60, 20, 0 give RGB(200, 60, 20). A missing key gives black, and the mask
  // keeps the low byte, so 256 would turn into 0.
  RECT colour{0, 0, 0, 0};
  ReadIniRectValue(&reader, name, L"columnSeparatorColor", &colour, RECT{0, 0, 0, 0});
  m_pList->SetSeparatorColor(RGB(colour.left & 0xFF, colour.top & 0xFF, colour.right & 0xFF));
  // A static setting, so it applies to the class and not to this one list. Without the key it is 0
  // and the rows get no extra height.
  CSearchExDoubletResultList::SetAdditionalSeparatorHeight(
      ReadIniIntValue(&reader, name, L"additionalSeparatorHeight", 0));
  return true;
}

// Places everything in pixels from the client size, working up from the bottom. With a client of
// 1200 by 700 the buttons start at y 664 and the detail group at 572. The results frame then runs
// from 74 to 566 and the list inside it from 92 to 560, which leaves 6 pixels at each edge. A
// change to one height has to be carried through the offsets of the others.
void CSearchExDoubletResultDlg::Arrange() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int w = client.right, h = client.bottom;
  // Skips a control that does not exist, so the arrangement goes on with the rest.
  auto place = [&](UINT id, int x, int y, int cx, int cy) {
    if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
      ::MoveWindow(control, x, y, cx, cy, TRUE);
  };
  const int margin = 10, button = 26, bottom = h - margin - button;
  // The skin draws the dialog's name in its top left corner.
  place(IDC_TXT_COMMON, margin, 34, w - 2 * margin, 34);
  const int detailTop = bottom - 92;
  place(IDC_GRP_RESULTS, margin / 2, 74, w - margin, detailTop - 80);
  // The list is moved through its view window and not by id, and only once it has been created.
  if (m_pList->GetSafeHwnd()) ::MoveWindow(m_pList->GetViewHwnd(), margin, 92, w - 2 * margin, detailTop - 104, TRUE);
  place(IDC_GRP_DETAIL, margin / 2, detailTop, w - margin, 58);
  place(IDC_TXT_DETAIL, margin, detailTop + 18, w - 2 * margin, 36);
  place(IDC_TXT_LEGEND_EQUAL, margin, detailTop + 64, 200, 18);
  place(IDC_TXT_LEGEND_ID3, margin + 220, detailTop + 64, 200, 18);
  place(IDC_TXT_LEGEND_KAVREL, margin + 440, detailTop + 64, 200, 18);
  // Left group of the bottom row: each step is the width of the button plus a gap of 10, giving x
  // values of 10, 180, 340 and 460.
  int x = margin;
  place(IDC_BTN_PRESELECT, x, bottom, 160, button);
  x += 170;
  place(IDC_BTN_UNSELECT, x, bottom, 150, button);
  x += 160;
  place(IDC_BTN_PLAY, x, bottom, 110, button);
  x += 120;
  place(IDC_CHECK_DELETE_2TRASH, x, bottom + 4, 260, 20);
  // The right group hangs on the right edge. At a width of 1200 the close button starts at 1080,
  // and the delete button runs from 870 to 1070, again with a gap of 10.
  place(IDOK, w - margin - 110, bottom, 110, button);
  place(IDC_BTN_DELETE, w - margin - 120 - 200, bottom, 200, button);
}

// The steps depend on each other: the list window must exist before its settings are loaded and
// before Arrange can place it, and the rows come last, when columns and look are settled.
BOOL CSearchExDoubletResultDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  SetControlText(m_hWnd, IDC_TXT_COMMON, kStrCommon);
  SetControlText(m_hWnd, IDC_TXT_DETAIL, L"");
  ::CheckDlgButton(m_hWnd, IDC_CHECK_DELETE_2TRASH,
                   g_regSearchExDoubletResultDlg_Delete2Trash != 0 ? BST_CHECKED : BST_UNCHECKED);
  for (UINT id : {UINT(IDOK), UINT(IDC_BTN_DELETE), UINT(IDC_BTN_PLAY), UINT(IDC_BTN_PRESELECT), UINT(IDC_BTN_UNSELECT)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  // The result list has no template control: it is made in the list's
  // place among the others.
  OnCreateControl(L"IDC_LIST", RECT{10, 92, 490, 250});
  // While loading is set, a sort order restored from the settings does not bring up the list's
  // note about sorting within groups, which is meant for the user's own clicks.
  m_pList->SetLoading(true);
  m_pList->LoadListSettings(CSearchExDoubletResultList::kSettingsName);
  // Set after the stored settings are loaded, so this value has the last word on the view type.
  m_pList->SetViewType(3);
  m_pList->SetLoading(false);

  // Nine tenths of the primary screen: 1920 by 1080 gives a window of 1728 by 972.
  const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  ::MoveWindow(m_hWnd, 0, 0, cx - cx / 10, cy - cy / 10, TRUE);
  // The move alone is not enough, since WM_SIZE comes only when the size really changes.
  Arrange();
  // Silences whatever the player was doing before the dialog opened. StopPreview would not do it,
  // as no preview of this dialog is running yet.
  if (g_player != nullptr) g_player->StopAll();

  // With nothing to show the dialog ends while it is still initialising. This path goes round
  // OnOK, so neither the checkbox nor the list settings are stored.
  if (!FillList()) {
    ShowMessage(kStrNoneFound);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (HWND view = m_pList->GetViewHwnd()) ::SetFocus(view);
  // FALSE tells Windows that the focus has been set here; TRUE would move it to the first control.
  return FALSE;
}

// Adds the master of each group, then its duplicates, all with the same group number. m_inserted
// starts at the number of groups, which accounts for the masters, and grows by one per duplicate:
// two groups with three and one duplicates give 2 + 4 = 6 rows. OnOK needs this total to tell how
// many rows have gone.
bool CSearchExDoubletResultDlg::FillList() {
  if (m_pSearch == nullptr || m_pSearch->GetResult() == nullptr) return false;
  const auto& groups = m_pSearch->GetResult()->CollectGroups();
  if (groups.empty()) return false;
  m_inserted = static_cast<int>(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) ++g_crmSEARCH_DoubletResultCount;
  int number = 0;
  for (CSearchExDoubletResultData* group : groups) {
    ++number;
    // Points to the row added most recently, so that after the inner loop it is the last one of
    // the group. In a group without duplicates the master itself gets the group end.
    CSearchExDoubletResultItem* last = new CSearchExDoubletResultItem(group->GetMaster(), number);
    m_pList->AddItem(last);
    for (const CFileRef& file : group->GetDuplicates()) {
      last = new CSearchExDoubletResultItem(file.Get(), number);
      m_pList->AddItem(last);
      ++m_inserted;
      ++g_crmSEARCH_DoubletResultCount;
    }
    last->SetGroupEnd(true);
  }
  // Connected after the rows are in. From here on the list can show messages and ask its question
  // through this dialog.
  m_pList->SetDialog(this);
  return true;
}

// Fills the detail text for exactly one marked title. With no mark the previous text stays; with
// several it is blanked.
void CSearchExDoubletResultDlg::OnSelectionChanged() {
  CFileInfoArray marked;
  m_pList->GetSelectedFiles(marked);
  if (marked.GetCount() == 0) return;
  if (marked.GetCount() > 1) {
    // Comparing with m_detail avoids setting the blank again for each title added to a growing
    // selection. The assignment inside the call keeps the stored and the shown text equal.
    if (m_detail != L" ") SetControlText(m_hWnd, IDC_TXT_DETAIL, m_detail = L" ");
    return;
  }
  CFileInfo* file = marked.GetAt(0);
  // Whole seconds, with the rest cut off: 215900 ms becomes 215 and shows as 03:35. From one hour
  // on the hours are added, so 3725 seconds show as 01:02:05.
  const LONGLONG seconds = file->GetPlayLengthMs() / 1000;
  CString length, bitrate, text;
  if (seconds >= 3600)
    length.Format(L"%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
  else
    length.Format(L"%02d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
  bitrate.Format(L"%d", static_cast<int>(file->GetBitrate() / 1000));
  // Format takes variable arguments, so each string object has to be cast to a plain pointer. The
  // line break puts the path on the second line of the control.
  text.Format(L"Titel: %s\tK\u00fcnster: %s\tAlbum: %s\tL\u00e4nge: %s\tBitrate: %s kBit\nPfad: %s",
              static_cast<const wchar_t*>(file->GetTitle()), static_cast<const wchar_t*>(file->GetArtist()),
              static_cast<const wchar_t*>(file->GetAlbum()), static_cast<const wchar_t*>(length),
              static_cast<const wchar_t*>(bitrate), static_cast<const wchar_t*>(file->GetPath().ToString()));
  SetControlText(m_hWnd, IDC_TXT_DETAIL, m_detail = static_cast<const wchar_t*>(text));
}

// Plays the first marked title in list order. m_previewing is set last, after the load has
// succeeded and the timer runs, so each early return leaves the dialog in the state of no preview.
void CSearchExDoubletResultDlg::StartPreview() {
  CFileInfoArray marked;
  m_pList->GetSelectedFiles(marked);
  if (marked.GetCount() == 0 || marked.GetAt(0) == nullptr) {
    ShowMessage(kStrMarkToPlay);
    return;
  }
  if (g_player == nullptr) return;
  // The playlist player must not load the next title on the other deck
  // while the preview holds the first one.
  g_player->SetPrepareOtherDeck(false);
  // A title that cannot be loaded ends the attempt here, and the next click on the play button
  // tries again.
  if (!g_player->LoadFileToDeck(0, *marked.GetAt(0), 0, 1, kPreviewLoadReason)) return;
  g_player->SetPlaylist(nullptr);
  // The result is not looked at: if the deck does not start, the watch timer finds it not playing
  // and ends the preview.
  g_player->PlayFrom(0, kPreviewStart);
  ::SetTimer(m_hWnd, kWatchTimer, 100, nullptr);
  m_previewing = true;
  ++g_crmSEARCH_DoubletResultPlay;
}

void CSearchExDoubletResultDlg::OnPreselect() {
  if (m_pList == nullptr) return;
  m_pList->OnMarkDuplicates();
  // The rule marks without the list's own notice: the details follow here.
  OnSelectionChanged();
}

void CSearchExDoubletResultDlg::OnUnselect() {
  if (m_pList != nullptr) m_pList->OnMarkNone();
}

// May be called at any time. The guard matters: closing or deleting without a preview must not
// stop playback that this dialog did not start.
void CSearchExDoubletResultDlg::StopPreview() {
  if (!m_previewing) return;
  if (g_player != nullptr) g_player->StopAll();
  ::KillTimer(m_hWnd, kWatchTimer);
  m_previewing = false;
}

// Reads the box as it is now; the stored setting follows only in OnOK.
bool CSearchExDoubletResultDlg::IsDeleteFromDiskChecked() {
  return ::IsDlgButtonChecked(m_hWnd, IDC_CHECK_DELETE_2TRASH) == BST_CHECKED;
}

// The two results are written only when the question was confirmed, so after false the caller must
// not rely on them. fromComputer comes from the setting that the question stores before it closes,
// because its checkbox no longer exists when DoModal returns.
bool CSearchExDoubletResultDlg::AskDeleteSameFolder(bool& fromComputer, bool& sameFolder) {
  CSearchExDoubletResultDeleteDlg question(m_pList, this);
  if (question.DoModal() != IDOK) return false;
  fromComputer = CSearchExDoubletResultDeleteDlg::IsDelete2TrashSet();
  sameFolder = question.GetDeleteSameFolder();
  return true;
}

void CSearchExDoubletResultDlg::ShowMessage(const wchar_t* text) {
  ::MessageBoxW(m_hWnd != nullptr ? m_hWnd : nullptr, text, kCaption, MB_OK | MB_ICONINFORMATION);
}

// Also the way out for OnCancel. The list is read and its settings are saved before EndDialog,
// while its window still exists.
void CSearchExDoubletResultDlg::OnOK() {
  StopPreview();
  const int left = static_cast<int>(m_pList->GetResultItems().size());
  // Counts the rows that left the list while the dialog was open: with 6 inserted and 4 left it
  // runs twice.
  for (int i = left; i < m_inserted; ++i) ++g_crmSEARCH_DoubletResultDeleteCount;
  g_regSearchExDoubletResultDlg_Delete2Trash = IsDeleteFromDiskChecked() ? 1 : 0;
  g_regSearchExDoubletResultDlg_Delete2Trash.Store();
  m_pList->SaveListSettings(CSearchExDoubletResultList::kSettingsName);
  EndDialog(IDOK);
}

LRESULT CSearchExDoubletResultDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kWatchTimer) {
    // Bit 0 of the play state means playing. Once it is clear the title has ended or was stopped
    // elsewhere, and StopPreview kills the timer and resets the button's meaning.
    if (g_player == nullptr || (g_player->GetPlayState(0) & 1) == 0) StopPreview();
    return 0;
  }
  // WM_SIZE can arrive before the list has its window, hence the tests. The message still goes on
  // to the base.
  if (message == WM_SIZE && m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) Arrange();
  // BN_CLICKED is 0, so a command sent with a zero high word, without a real click, is taken here
  // too.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BTN_DELETE:
        // Stopped first, because a title still loaded on the deck could be held open while its
        // file is to be deleted.
        StopPreview();
        m_pList->OnDeleteMarked();
        return 0;
      case IDC_BTN_PLAY:
        // One button does both: it stops a running preview and otherwise starts one.
        if (m_previewing)
          StopPreview();
        else
          StartPreview();
        return 0;
      case IDC_BTN_PRESELECT:
        OnPreselect();
        return 0;
      case IDC_BTN_UNSELECT:
        OnUnselect();
        return 0;
      // IDOK and IDCANCEL are left to the base, which leads to OnOK and OnCancel.
      default:
        break;
    }
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// ---- the same-folder question ----

CSearchExDoubletResultDeleteDlg::CSearchExDoubletResultDeleteDlg(CSearchExDoubletResultList* list, CWnd* parent)
    : CJorvoDlg(IDD, parent),
      CKeyboardHandler<CSearchExDoubletResultDeleteDlg>(L"SearchExDoubletResultDeleteDlg"),
      m_pList(list) {
  CSearchExDoubletResultDlg::RegisterResources();
  RegisterKeyTexts();
  SetKeyboardHandler(this);
  SetHelpTopicName(L"Search_DoubletResultDelete");
}

// A stored setting of this question, separate from the one of the result dialog. It serves twice:
// for the initial state of the box and, after the dialog has closed, for the user's answer.
bool CSearchExDoubletResultDeleteDlg::IsDelete2TrashSet() {
  return g_regSearchExDoubletResultDeleteDlg_Delete2Trash != 0;
}

void CSearchExDoubletResultDeleteDlg::MapLayoutControls() {
  RegisterControl(L"IDC_BTN_DELETE", IDC_BTN_DELETE, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_BTN_OPEN_EXPLORER", IDC_BTN_OPEN_EXPLORER, nullptr, this);
}

BOOL CSearchExDoubletResultDeleteDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {UINT(IDC_BTN_DELETE), UINT(IDCANCEL), UINT(IDC_BTN_OPEN_EXPLORER)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  // The first marked title, the same one from which the list's DeleteItems takes the folder, so
  // the folder shown is the folder deleted from.
  CSearchExDoubletResultItem* item = m_pList ? m_pList->GetFirstSelectedResultItem() : nullptr;
  if (item != nullptr && item->CMVJorvoItem::GetFileInfo() != nullptr) {
    CFileInfo* file = item->CMVJorvoItem::GetFileInfo();
    CString text;
    text.Format(L"Wollen Sie den Titel %s wirklich l\u00f6schen?", static_cast<const wchar_t*>(file->GetPath().ToString()));
    SetControlText(m_hWnd, IDC_TXT_MSG, static_cast<const wchar_t*>(text));
    m_folder = FolderOf(file);
    text.Format(L"Ordner: %s", m_folder.c_str());
    SetControlText(m_hWnd, IDC_TXT_DIRECTORY, static_cast<const wchar_t*>(text));
    HWND names = ::GetDlgItem(m_hWnd, IDC_LIST_DOUBLET);
    // Collects the names of all results in this folder, the marked title included. Rows without a
    // file are passed over.
    for (CSearchExDoubletResultItem* other : m_pList->GetResultItems()) {
      CFileInfo* record = other->CMVJorvoItem::GetFileInfo();
      if (record == nullptr || FolderOf(record) != m_folder) continue;
      // The local keeps the text alive during the call; the list box makes its own copy.
      const OvString name = record->GetPath().GetFileNameAndExt();
      ::SendMessageW(names, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name)));
    }
  }
  ::CheckDlgButton(m_hWnd, IDC_CHECK_DELETE_2TRASH, IsDelete2TrashSet() ? BST_CHECKED : BST_UNCHECKED);
  // The same-folder box starts unchecked, so the folder text and the explorer button start
  // disabled.
  UpdateEnabled();
  // Over the middle of the result dialog.
  RECT owner{}, own{};
  if (HWND parent = ::GetParent(m_hWnd); parent != nullptr && ::GetWindowRect(parent, &owner) &&
                                         ::GetWindowRect(m_hWnd, &own)) {
    // Halves the sum of the owner's edges less the own size: an owner from 0 to 1728 and a width
    // of 600 give x = 564.
    const int cx = own.right - own.left, cy = own.bottom - own.top;
    ::MoveWindow(m_hWnd, (owner.left + owner.right - cx) / 2, (owner.top + owner.bottom - cy) / 2, cx, cy, TRUE);
  }
  return TRUE;
}

void CSearchExDoubletResultDeleteDlg::UpdateEnabled() {
  const bool same = ::IsDlgButtonChecked(m_hWnd, IDC_CHECK_DELETE) == BST_CHECKED;
  for (UINT id : {UINT(IDC_BTN_OPEN_EXPLORER), UINT(IDC_TXT_DIRECTORY)})
    if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::EnableWindow(control, same);
  // The names are for reading only and stay disabled whatever the box says.
  if (HWND names = ::GetDlgItem(m_hWnd, IDC_LIST_DOUBLET)) ::EnableWindow(names, FALSE);
}

void CSearchExDoubletResultDeleteDlg::OnSameFolderToggled() { UpdateEnabled(); }

void CSearchExDoubletResultDeleteDlg::OnExplorer() {
  ::ShellExecuteW(m_hWnd, L"explore", m_folder.c_str(), L"", m_folder.c_str(), SW_SHOWNORMAL);
}

LRESULT CSearchExDoubletResultDeleteDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_CHECK_DELETE:
        OnSameFolderToggled();
        return 0;
      case IDC_BTN_OPEN_EXPLORER:
        OnExplorer();
        return 0;
      case IDC_BTN_DELETE:
        // Both boxes are read before EndDialog takes the window away. Cancelling skips this case,
        // so m_sameFolder stays false and the stored setting is untouched.
        m_sameFolder = ::IsDlgButtonChecked(m_hWnd, IDC_CHECK_DELETE) == BST_CHECKED;
        if (m_sameFolder) ++g_crmSEARCH_DoubletResultDeleteDir;
        g_regSearchExDoubletResultDeleteDlg_Delete2Trash =
            ::IsDlgButtonChecked(m_hWnd, IDC_CHECK_DELETE_2TRASH) == BST_CHECKED ? 1 : 0;
        g_regSearchExDoubletResultDeleteDlg_Delete2Trash.Store();
        // The button has its own id, but the result must be IDOK, which AskDeleteSameFolder tests
        // for.
        EndDialog(IDOK);
        return 0;
      default:
        break;
    }
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
