/*
 * Shows the library's watched folders and lets the user edit them as a working copy.
 * CWatchFolderList holds that copy: filled from the library when the dialog opens, changed by the
 * two buttons, and compared with the library again on OK, where the differences are written and
 * handed to the folder monitor. Paths are kept in the monitor's key form, which the prefix and
 * equality tests here rely on. The list box mirrors the copy row by row, so a row number is also
 * an index into it.
 */
#include "scanning/WatchFolderDlg.h"

#include <mutex>

#include "appgui/FolderBrowser.h"
#include "disc/DriveManager.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "scanning/WatchFolders.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

enum : UINT { kStrChoose = 33282, kStrNote = 60194, kStrNotFixed = 64855, kStrCovered = 62824 };

// kStrCovered is a format string for AddFolder: its one %s takes the covering folder's path, and a
// changed text must keep it.
const sonvera::win32::StringResource kStrings[] = {
    {kStrChoose, L"W\u00e4hlen Sie einen Ordner..."},
    {kStrNote,
     L"Hinweis: Vermeiden Sie das \u00dcberwachen von vielen Ordnern oder ganzen Festplatten, um eine optimale "
     L"Leistung zu erzielen.\nOrdner, die Sie mit der Explorer-Funktion aufsuchen werden dabei automatisch "
     L"abgeglichen."},
    {kStrNotFixed,
     L"Es k\u00f6nnen nur Ordner auf lokalen Festplatten \u00fcberwacht werden.\nDas \u00dcberwachen von "
     L"Netzlaufwerken und mobilen Laufwerken ist leider nicht m\u00f6glich!"},
    {kStrCovered, L"Der Ordner \"%s\" inklusive aller Unterordner wird bereits \u00fcberwacht."},
};

// The texts are registered on the first call, before any of them is loaded; call_once keeps that
// to a single time.
OvString LoadText(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  OvString text;
  text.LoadStringW(id);
  return text;
}

bool StartsWithNoCase(const OvString& text, const OvString& prefix) {
  return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

}  // namespace

// The key form has backslashes and a trailing separator: "D:/Music" is kept as "D:\Music\".
CWatchFolderItem::CWatchFolderItem(const OvString& folder) : m_path(CWatchFolderMonitor::FolderKey(folder)) {}

void CWatchFolderList::Fill() {
  // Read from the library's rows, not from the monitor's running watches, so a folder whose watch
  // could not be started is listed too. Earlier edits are lost.
  m_items.clear();
  for (const OvString& folder : CWatchFolderMonitor::GetInstance().ReadWatchedRows()) m_items.emplace_back(folder);
}

// The trailing separator makes the plain prefix test respect folder borders: "D:\Music\" covers
// itself and "D:\Music\Jazz\", but not "D:\Musicals\". The pointer leads into m_items and must not
// be used after the list has changed.
const CWatchFolderItem* CWatchFolderList::FindCovering(const OvString& path) const {
  const OvString key = CWatchFolderMonitor::FolderKey(path);
  for (const CWatchFolderItem& item : m_items)
    if (StartsWithNoCase(key, item.GetPath())) return &item;
  return nullptr;
}

// The drive type is tested first, so a folder off the fixed disks gets that refusal whatever is
// listed. `covering` is written only with eCovered. Cover is checked one way: with
// "D:\Music\Jazz\" listed, "D:\Music\" is still added beside it.
CWatchFolderList::EAddResult CWatchFolderList::Add(const OvString& folder, OvString* covering) {
  if (CDriveManager::GetDriveTypeOfPath(folder) != DRIVE_FIXED) return eNotFixedDisk;
  if (const CWatchFolderItem* item = FindCovering(folder)) {
    if (covering != nullptr) *covering = item->GetPath();
    return eCovered;
  }
  m_items.emplace_back(folder);
  return eAdded;
}

void CWatchFolderList::Remove(size_t index) {
  if (index < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

// Compares the list with the library. With A and B watched and A and C listed, A is struck from
// `fresh`, B has no cover and is unwatched, and C is left over to be watched and walked: one of
// each is counted.
void CWatchFolderList::Apply(int* watched, int* unwatched) {
  CWatchFolderMonitor& monitor = CWatchFolderMonitor::GetInstance();
  // A copy, because matched items are struck from it while FindCovering still needs the whole
  // list.
  std::vector<CWatchFolderItem> fresh = m_items;
  int watchedCount = 0, unwatchedCount = 0;
  for (const OvString& row : monitor.ReadWatchedRows()) {
    // A folder still listed stays watched as it is; so does one inside a
    // listed folder. Only a folder no item covers is unwatched.
    bool listed = false;
    for (auto it = fresh.begin(); it != fresh.end(); ++it) {
      if (it->GetPath().CompareNoCase(row) == 0) {
        fresh.erase(it);
        listed = true;
        // The erase has invalidated the iterator, so the loop must end here.
        break;
      }
    }
    if (listed || FindCovering(row) != nullptr) continue;
    // Zero means the library took the change. On failure the monitor keeps its watch as well, so
    // the two still agree, and the folder is not counted.
    if (monitor.MarkWatched(row, false) == 0) {
      monitor.Unwatch(row);
      ++unwatchedCount;
    }
  }
  for (const CWatchFolderItem& item : fresh) {
    // Watched in the library also when the scan engine is not there.
    if (monitor.MarkWatched(item.GetPath(), true) != 0) continue;
    // The watch comes before the walk, so that a change made while the walk is under way is
    // already being notified.
    monitor.Watch(item.GetPath());
    monitor.QueueWalk(item.GetPath());
    ++watchedCount;
  }
  if (watched != nullptr) *watched = watchedCount;
  if (unwatched != nullptr) *unwatched = unwatchedCount;
}

// ---- CWatchFolderDlg -------------------------------------------------------------

void CWatchFolderDlg::RegisterResources() {
  // The template has to be registered before the dialog window is created, since it is then looked
  // up by IDD; the constructor sees to that.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 210;
    d.title = L"Ordner \u00fcberwachen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // The list box has no LBS_SORT: its rows stay in the order they were added, and RemoveSelected
    // depends on that. IDC_STATIC2 starts empty and gets the note in OnInitDialog.
    d.items = {
        res::ChildControl(IDC_STATIC1, L"Static", L"Diese Ordner werden \u00fcberwacht:", SS_LEFT | WS_VISIBLE, 8, 6,
                          284, 10),
        res::ChildControl(IDC_GRP_FOLDERS, L"Button", L"Ordner", BS_GROUPBOX | WS_VISIBLE, 4, 18, 292, 112),
        res::ChildControl(IDC_LIST, L"ListBox", L"",
                          LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 10,
                          30, 280, 94),
        res::ChildControl(IDC_BUTTON1, L"Button", L"Hinzuf\u00fcgen...", push, 10, 134, 70, 14),
        res::ChildControl(IDC_BUTTON2, L"Button", L"Entfernen", push, 84, 134, 70, 14),
        res::ChildControl(IDC_STATIC2, L"Static", L"", SS_LEFT | WS_VISIBLE, 8, 152, 284, 34),
        res::ChildControl(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 188, 190, 50, 14),
        res::ChildControl(IDCANCEL, L"Button", L"Abbrechen", push, 242, 190, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// A null start folder is taken as an empty text.
CWatchFolderDlg::CWatchFolderDlg(const wchar_t* startFolder, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_startFolder(startFolder != nullptr ? startFolder : L"") {
  RegisterResources();
  m_note = LoadText(kStrNote);
  SetHelpTopicName(L"WatchFolder");
}

BOOL CWatchFolderDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  ::SetDlgItemTextW(m_hWnd, IDC_STATIC2, m_note);
  m_list.Fill();
  ShowList();
  // TRUE leaves the setting of the first focus to the system.
  return TRUE;
}

// Rebuilds all rows after each change, which also clears the selection: a second removal needs a
// new choice.
void CWatchFolderDlg::ShowList() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIST);
  if (list == nullptr) return;
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const CWatchFolderItem& item : m_list.GetItems())
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(item.GetPath())));
}

// The list decides and this method reports. The box is redrawn only after an addition, as a
// refusal leaves the list unchanged.
void CWatchFolderDlg::AddFolder(const OvString& folder) {
  OvString covering;
  switch (m_list.Add(folder, &covering)) {
    case CWatchFolderList::eNotFixedDisk: AfxMessageBox(LoadText(kStrNotFixed), MB_OK | MB_ICONEXCLAMATION); return;
    case CWatchFolderList::eCovered: {
      OvString text;
      text.Format(LoadText(kStrCovered), static_cast<const wchar_t*>(covering));
      AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
      return;
    }
    case CWatchFolderList::eAdded: ShowList(); return;
  }
}

void CWatchFolderDlg::RemoveSelected() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIST);
  // A missing list box is treated like no selection, and both end the call before the value is
  // used as an index.
  const LRESULT selected = list != nullptr ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (selected == LB_ERR) return;
  m_list.Remove(static_cast<size_t>(selected));
  ShowList();
}

void CWatchFolderDlg::OnAdd() {
  const OvString title = LoadText(kStrChoose);
  CBrowseForFolder browser(m_hWnd, title, 0x50);
  browser.SetStartFolder(m_startFolder);
  // A cancelled choice changes nothing. Each browse begins at the folder given to the constructor,
  // not at the one chosen last.
  if (browser.Browse() != IDOK) return;
  AddFolder(browser.GetPath());
}

BOOL CWatchFolderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The high word is the notification and the low word the control's id. Clicks on other controls,
  // OK and Cancel among them, go on to the base class.
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_BUTTON1) {
      OnAdd();
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_BUTTON2) {
      RemoveSelected();
      return TRUE;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CWatchFolderDlg::OnOK() {
  // Applied before the base class closes the dialog. Until here the edits live in m_list alone, so
  // cancelling leaves the library as it was.
  m_list.Apply();
  CJorvoDlg::OnOK();
}
