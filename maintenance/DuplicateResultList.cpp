/*
 * Holds the rows of a duplicate search in numbered groups, marks titles by rule and deletes the
 * chosen ones from the library or from the disk. Rows of a group stay together: CompareItems sorts
 * by group first, and the marking rule relies on it. A delete enters through OnDeleteMarked, which
 * may ask the dialog about the folder, and is carried out by DeleteItems. The row flagged as group
 * end is drawn taller with a line beneath, so KeepGroupEnd passes the flag on before a row goes.
 * Messages and questions reach the user through m_pDialog, which may be null.
 */
#include "maintenance/DuplicateResultList.h"

#include <cstring>
#include <set>

#include "appgui/JorvoMenu.h"
#include "appgui/ListColumnTable.h"
#include "config/CRMCounterTable.h"
#include "database/DBAccessMap.h"
#include "database/Write.h"
#include "maintenance/DuplicateFinder.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/user/WinUser.h"
#include "scanning/MediaFileOperation.h"

using OvOSAL::OvString;

namespace {

// A null file gives an empty path.
std::wstring PathOf(CFileInfo* file) {
  return file ? std::wstring(static_cast<const wchar_t*>(file->GetPath().ToString())) : std::wstring();
}

// Null for any other kind, including the 0 of a group's master. Callers must test for it: the info
// text then shows the path alone and the search column stays empty.
const wchar_t* KindLabel(int kind) {
  switch (kind) {
    case 2: return L"Titel exakt identisch";
    case 4: return L"\u00c4hnliche Metadaten";
    case 8: return L"Gleich klingender Titel";
    default: return nullptr;
  }
}

// Whether two files hold the same bytes (read now, not the search's digest).
bool SameBytes(const std::wstring& a, const std::wstring& b) {
  // Opened with read and write sharing, so a file that another program has open for writing can
  // still be compared. A file that cannot be opened counts as different, which keeps the title
  // from being deleted.
  HANDLE first = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (first == INVALID_HANDLE_VALUE) return false;
  HANDLE second = CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (second == INVALID_HANDLE_VALUE) {
    CloseHandle(first);
    return false;
  }
  // One block is 1,048,576 bytes. Two equal files of 1.5 MB are thus read in two blocks, and a
  // third read of 0 bytes ends the loop.
  constexpr DWORD kBlock = 1 << 20;
  std::vector<BYTE> x(kBlock), y(kBlock);
  bool same = true;
  for (;;) {
    DWORD readX = 0, readY = 0;
    // The order of the tests matters: memcmp runs only after both reads have succeeded with the
    // same length, so it never looks at bytes left from an earlier block. Files of different
    // length fail here at the latest when one of them runs out.
    if (!ReadFile(first, x.data(), kBlock, &readX, nullptr) || !ReadFile(second, y.data(), kBlock, &readY, nullptr) ||
        readX != readY || std::memcmp(x.data(), y.data(), readX) != 0) {
      same = false;
      break;
    }
    // The lengths were found equal above, so 0 here means that both files have ended.
    if (readX == 0) break;
  }
  CloseHandle(first);
  CloseHandle(second);
  return same;
}

// A title of a group found by identical content: a copy (kind 2), or the
// master of a group that holds copies.
bool IsContentCopy(CSearchExDoubletResultItem* item, const std::vector<CSearchExDoubletResultItem*>& items) {
  // In a group with a master (kind 0), a copy of kind 2 and a title of kind 4, the first two count
  // as content copies and the third does not. A master whose duplicates are all of kind 4 or 8 is
  // none either.
  const int kind = item->GetSearchKind();
  if (kind == 2) return true;
  if (kind != 0) return false;
  for (CSearchExDoubletResultItem* other : items)
    if (other->GetGroup() == item->GetGroup() && other->GetSearchKind() == 2) return true;
  return false;
}

}  // namespace

const wchar_t* const CSearchExDoubletResultList::kStrNothingMarked =
    L"Markieren Sie bitte den oder die Titel, die gel\u00f6scht werden sollen.";
const wchar_t* const CSearchExDoubletResultList::kStrSingleOnly =
    L"Sie k\u00f6nnen diese Funktion nicht auf eine Mehrfachauswahl anwenden. Bitte markieren Sie nur einen Titel "
    L"und f\u00fchren anschlie\u00dfend diese Funktion erneut aus.";
const wchar_t* const CSearchExDoubletResultList::kStrSortInGroups =
    L"Die Sortierung der Titel erfolgt nur innerhalb der Gruppen.";

// ---- items ----

int CSearchExDoubletResultItem::GetSearchKind() { return GetSearchKindOf(CMVJorvoItem::GetFileInfo()); }

// The size is in characters and includes the terminator. wcsncpy leaves a full buffer
// unterminated, so the last place is always set to zero and a long path is cut.
bool CSearchExDoubletResultItem::GetInfoText(wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  const std::wstring path = PathOf(CMVJorvoItem::GetFileInfo());
  const wchar_t* label = KindLabel(GetSearchKind());
  const std::wstring text = label ? std::wstring(label) + L"\n" + path : path;
  wcsncpy(buffer, text.c_str(), static_cast<size_t>(size) - 1);
  buffer[size - 1] = 0;
  return true;
}

// ---- the list ----

CSearchExDoubletResultList::CSearchExDoubletResultList() = default;

std::wstring CSearchExDoubletResultList::FolderOf(CFileInfo* file) {
  return file ? std::wstring(static_cast<const wchar_t*>(file->GetPath().GetRootAndDir())) : std::wstring();
}

// A snapshot in list order, so a caller can remove rows while it walks its own copy. Rows of
// another type are left out.
std::vector<CSearchExDoubletResultItem*> CSearchExDoubletResultList::GetResultItems() {
  std::vector<CSearchExDoubletResultItem*> items;
  for (COV_OVTLCViewItem* item = GetItemByIndex(0); item != nullptr; item = GetNextItem(item))
    if (auto* result = dynamic_cast<CSearchExDoubletResultItem*>(item)) items.push_back(result);
  return items;
}

bool CSearchExDoubletResultList::IsMarked(COV_OVTLCViewItem* item) {
  return item != nullptr && GetView() != nullptr && GetView()->IsItemSelected(item);
}

// First in list order, not the one marked first.
CSearchExDoubletResultItem* CSearchExDoubletResultList::GetFirstSelectedResultItem() {
  for (CSearchExDoubletResultItem* item : GetResultItems())
    if (IsMarked(item)) return item;
  return nullptr;
}

void CSearchExDoubletResultList::OnMarkAll() {
  for (CSearchExDoubletResultItem* item : GetResultItems()) CJorvoBaseListbox::SelectItem(item, true, true);
}

void CSearchExDoubletResultList::OnMarkNone() { CJorvoBaseListbox::SelectAll(false); }

// Leaves the first row of each group unmarked and marks the rest: rows of groups 1, 1, 1, 2, 2 end
// as unmarked, marked, marked, unmarked, marked. Earlier marks on a first row are taken away. It
// works because the rows of a group are adjacent and group numbers start at 1, so the initial 0
// matches no group.
void CSearchExDoubletResultList::OnMarkDuplicates() {
  int last = 0;
  for (CSearchExDoubletResultItem* item : GetResultItems()) {
    if (item->GetGroup() == last) {
      CJorvoBaseListbox::SelectItem(item, true, true);
    } else {
      CJorvoBaseListbox::SelectItem(item, false, true);
      last = item->GetGroup();
    }
  }
}

void CSearchExDoubletResultList::MarkFocusedFile() {
  if (auto* current = dynamic_cast<CSearchExDoubletResultItem*>(GetCurrentItem()))
    CJorvoBaseListbox::SelectItem(current, true, true);
}

// Needs exactly one marked title to know the folder. With no mark the focused row is marked and
// used; if there is none either, the count stays 0 and the user gets the same message as for
// several marks.
void CSearchExDoubletResultList::OnMarkFolder() {
  if (GetFirstSelectedResultItem() == nullptr) MarkFocusedFile();
  const auto items = GetResultItems();
  CSearchExDoubletResultItem* marked = nullptr;
  int count = 0;
  for (CSearchExDoubletResultItem* item : items) {
    if (!IsMarked(item)) continue;
    ++count;
    marked = item;
  }
  if (count != 1) {
    Message(kStrSingleOnly);
    return;
  }
  const std::wstring folder = FolderOf(marked->CMVJorvoItem::GetFileInfo());
  for (CSearchExDoubletResultItem* item : items)
    CJorvoBaseListbox::SelectItem(item, FolderOf(item->CMVJorvoItem::GetFileInfo()) == folder, true);
}

// Goes by the focused row, not by the marks.
void CSearchExDoubletResultList::OnOpenExplorer() {
  auto* item = dynamic_cast<CSearchExDoubletResultItem*>(GetCurrentItem());
  if (item == nullptr || item->CMVJorvoItem::GetFileInfo() == nullptr) return;
  const std::wstring folder = FolderOf(item->CMVJorvoItem::GetFileInfo());
  ::ShellExecuteW(GetSafeHwnd(), L"explore", folder.c_str(), L"", folder.c_str(), SW_SHOWNORMAL);
}

bool CSearchExDoubletResultList::HasMoreInFolder() {
  CSearchExDoubletResultItem* first = GetFirstSelectedResultItem();
  if (first == nullptr) return false;
  const std::wstring folder = FolderOf(first->CMVJorvoItem::GetFileInfo());
  int same = 0, other = 0;
  for (CSearchExDoubletResultItem* item : GetResultItems()) {
    CFileInfo* file = item->CMVJorvoItem::GetFileInfo();
    if (file == nullptr) continue;
    if (FolderOf(file) != folder) {
      ++other;
      continue;
    }
    if (++same == 2 && other > 0) return true;
  }
  return false;
}

// With a single mark and more results in its folder the dialog asks first, and its answer then
// decides both questions; declining deletes nothing. In the other cases the checkbox of the result
// dialog applies.
void CSearchExDoubletResultList::OnDeleteMarked() {
  int marked = 0;
  for (CSearchExDoubletResultItem* item : GetResultItems())
    if (IsMarked(item)) ++marked;
  if (marked == 0) {
    Message(kStrNothingMarked);
    return;
  }
  const bool fromComputer = m_pDialog != nullptr && m_pDialog->IsDeleteFromDiskChecked();
  // Counted as soon as something is marked, even if the question is then declined.
  ++g_crmSEARCH_DoubletResultDeleteWant;
  if (marked == 1 && HasMoreInFolder()) {
    bool askedFromComputer = false, sameFolder = false;
    if (m_pDialog == nullptr || !m_pDialog->AskDeleteSameFolder(askedFromComputer, sameFolder)) return;
    DeleteItems(askedFromComputer, sameFolder);
    return;
  }
  DeleteItems(fromComputer, false);
}

// Must be called before the row at this path is removed. If that row ends its group, the row above
// inherits the flag, unless it carries one already: then it closes the previous group, and the
// removed row was the last of its own. With A and B in group 1 and C alone in group 2, removing B
// gives A the flag, and removing C afterwards changes nothing. The row above is redrawn for its
// line.
void CSearchExDoubletResultList::KeepGroupEnd(const std::wstring& path) {
  CSearchExDoubletResultItem* above = nullptr;
  for (CSearchExDoubletResultItem* item : GetResultItems()) {
    if (PathOf(item->CMVJorvoItem::GetFileInfo()) == path) {
      if (item->IsGroupEnd() && above != nullptr && !above->IsGroupEnd()) {
        above->SetGroupEnd(true);
        InvalidateItem(above);
      }
      return;
    }
    above = item;
  }
}

// Works in stages: choose the titles, open the library if it is needed, refuse copies that no
// longer match, then remove row by row. Problems are collected in m_errors and shown together at
// the end, so one failing title does not stop the others.
void CSearchExDoubletResultList::DeleteItems(bool fromComputer, bool sameFolder) {
  m_errors.clear();
  auto report = [&](const std::wstring& line) {
    if (!m_errors.empty()) m_errors += L"\n";
    m_errors += line;
  };
  const auto items = GetResultItems();
  std::wstring folder;
  if (sameFolder) {
    CSearchExDoubletResultItem* first = GetFirstSelectedResultItem();
    if (first == nullptr) return;
    folder = FolderOf(first->CMVJorvoItem::GetFileInfo());
  }
  std::vector<CSearchExDoubletResultItem*> chosen;
  // Same content as chosen, which keeps the list order; the set answers quickly whether a given
  // row is to go.
  std::set<CSearchExDoubletResultItem*> isChosen;
  for (CSearchExDoubletResultItem* item : items) {
    CFileInfo* file = item->CMVJorvoItem::GetFileInfo();
    if (file == nullptr) continue;
    if (sameFolder ? FolderOf(file) == folder : IsMarked(item)) {
      chosen.push_back(item);
      isChosen.insert(item);
    }
  }
  // The same-folder delete takes titles whether they are marked or not:
  // where it would take every title of a group, the group's first title
  // stays, so that no title is lost altogether.
  if (sameFolder) {
    // Holds the groups from which at least one title stays. Example: A in group 1 and both C and D
    // of group 2 lie in the folder, B of group 1 elsewhere. Group 1 is kept through B, so A goes;
    // group 2 is new to the set, so C is spared, and D goes.
    std::set<int> kept;
    for (CSearchExDoubletResultItem* item : items)
      if (isChosen.count(item) == 0) kept.insert(item->GetGroup());
    for (auto it = chosen.begin(); it != chosen.end();) {
      if (kept.insert((*it)->GetGroup()).second) {
        isChosen.erase(*it);
        it = chosen.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Filled only for a removal from the library. With fromComputer both stay null, which the test
  // before the Commit relies on.
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (!fromComputer && (!ovdba::CDBAccessMap::GetInstance(map, false) || !map ||
                        ovdba::IOVDBWrite::Construct(&write) != 0 || !write)) {
    report(L"The library is not open!");
    return;
  }
  // A copy by content goes only while a copy of its group that stays
  // still holds its bytes: a file may have changed since the search.
  // Decided for every chosen title before any leaves the list.
  std::set<CSearchExDoubletResultItem*> refused;
  for (CSearchExDoubletResultItem* item : chosen) {
    if (!fromComputer || !IsContentCopy(item, items)) continue;
    const std::wstring path = PathOf(item->CMVJorvoItem::GetFileInfo());
    // staying tells whether a content copy remains in the group at all. Of the copies A, B and C
    // with A and B marked, each of the two is compared with C. If the user marked all three,
    // nothing stays, nothing is compared and none is refused.
    bool staying = false, equal = false;
    for (CSearchExDoubletResultItem* other : items) {
      if (other == item || other->GetGroup() != item->GetGroup() || isChosen.count(other) != 0 ||
          !IsContentCopy(other, items))
        continue;
      staying = true;
      if (SameBytes(path, PathOf(other->CMVJorvoItem::GetFileInfo()))) {
        equal = true;
        break;
      }
    }
    if (staying && !equal) {
      refused.insert(item);
      report(L"\"" + path + L"\" no longer equals the copy that stays and is not deleted.");
    }
  }

  CMediaFileOperation operation;
  for (CSearchExDoubletResultItem* item : chosen) {
    if (refused.count(item) != 0) continue;
    // Copied now, because the texts below still need the path after the row's flag and record have
    // been worked on.
    const std::wstring path = PathOf(item->CMVJorvoItem::GetFileInfo());
    KeepGroupEnd(path);
    if (fromComputer) {
      operation.DeleteWithConfirmation(path.c_str());
    } else {
      // The row of the record's id goes, wherever its volume is now; a
      // title the library knows by its path only goes by its path.
      CFileInfo* record = item->CMVJorvoItem::GetFileInfo();
      // A negative HRESULT is a failure and is reported with the library's own error text.
      HRESULT result = 0;
      if (record->HasFileID() && record->GetFileID() > 0) {
        write->SetFileID(record->GetFileID());
        write->AddOperationFlags(ovdba::ovdbwoRemove);
        result = write->Execute();
      } else {
        result = map->LocalFileChange(path.c_str(), nullptr, 1);
      }
      if (result < 0) {
        OvString text;
        map->GetLastError(text);
        report(L"\"" + path + L"\" could not be removed from the library: " +
               std::wstring(static_cast<const wchar_t*>(text)));
      }
    }
    DeleteItem(item, false);
  }
  // What was removed is kept together; a failed removal was undone alone.
  if (write && write->Commit() < 0) report(L"The library did not keep the removals.");
  // Also run once for all titles handed over in the loop, and skipped when the operation holds no
  // sources.
  if (fromComputer && !operation.GetSources().empty()) operation.Execute(4, nullptr, nullptr);
  if (!m_errors.empty()) Message(m_errors.c_str());
}

// Silent while no dialog is connected, which is the case until the dialog has filled the list and
// again once it is being destroyed.
void CSearchExDoubletResultList::Message(const wchar_t* text) {
  if (m_pDialog != nullptr) m_pDialog->ShowMessage(text);
}

// Within one group the base compares by column. Between groups the number decides: group 1 against
// group 2 gives -1, or 1 when reverse is set, which the base turns back into -1.
int CSearchExDoubletResultList::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) {
  auto* x = dynamic_cast<CSearchExDoubletResultItem*>(a);
  auto* y = dynamic_cast<CSearchExDoubletResultItem*>(b);
  if (x != nullptr && y != nullptr && x->GetGroup() != y->GetGroup()) {
    // The base turns the result round for the descending order: groups
    // stay in their order whatever the direction.
    const int lower = x->GetGroup() < y->GetGroup() ? -1 : 1;
    return reverse ? -lower : lower;
  }
  return CFilesListbox::CompareItems(a, b, kind, reverse);
}

// Sends a sort set by the program the same way as one from OnSortColumn. That method must call the
// base by its qualified name, since an unqualified call would come back here without end.
void CSearchExDoubletResultList::SetSortColumn(int column, bool descending) { OnSortColumn(column, descending); }

void CSearchExDoubletResultList::OnSortColumn(int column, bool descending) {
  if (!m_loading) Message(kStrSortInGroups);
  CFilesListbox::SetSortColumn(column, descending);
}

// The base draws a group's end row in a rectangle shortened by the extra height, so its content
// does not spread into the gap. With an extra height of 4 and a row from 0 to 24 the content ends
// at 20 and the line lies at 23. A row too low for the gap keeps its full rectangle.
LRESULT CSearchExDoubletResultList::DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  auto* resultItem = dynamic_cast<CSearchExDoubletResultItem*>(item);
  RECT own = rect;
  if (resultItem != nullptr && resultItem->IsGroupEnd() && own.bottom - own.top > s_extraSeparatorHeight + 1)
    own.bottom -= s_extraSeparatorHeight;
  const LRESULT result = CFilesListbox::DrawItem(dc, own, flags, item);
  if (resultItem != nullptr && resultItem->IsGroupEnd()) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_separator);
    // The old pen is selected again before the new one is deleted, because a pen must not be
    // deleted while a device context uses it.
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, rect.left + 1, rect.bottom - 1, nullptr);
    ::LineTo(dc, rect.right - 1, rect.bottom - 1);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  }
  return result;
}

// The base sets the height first, then the gap is added. DrawItem takes the same amount off again,
// so the two must use the same value.
LRESULT CSearchExDoubletResultList::OnMeasureItem(TLCMEASUREINFO* record) {
  const LRESULT result = CFilesListbox::OnMeasureItem(record);
  if (record == nullptr || s_extraSeparatorHeight == 0) return result;
  auto* item = dynamic_cast<CSearchExDoubletResultItem*>(ItemOf(record->item));
  if (item != nullptr && item->IsGroupEnd()) record->height += s_extraSeparatorHeight;
  return result;
}

BOOL CSearchExDoubletResultList::DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) {
  // `column` is the column's kind.
  auto* resultItem = dynamic_cast<CSearchExDoubletResultItem*>(item);
  // Only the search column is drawn here; other columns and other rows go to the base.
  if (resultItem == nullptr || column != eColSearch) return CFilesListbox::DrawColumn(dc, rect, column, item, flags);
  DrawSearchKindCell(dc, rect, resultItem);
  return TRUE;
}

void CSearchExDoubletResultList::DrawSearchKindCell(HDC dc, const RECT& rect, CSearchExDoubletResultItem* item) {
  if (const wchar_t* label = KindLabel(item->GetSearchKind())) {
    RECT text = rect;
    // A small indent, so the label does not touch the column's edge.
    text.left += 3;
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, label, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
}

bool CSearchExDoubletResultList::OnContextMenu(POINT point) {
  // Over the column header the base offers its column menu.
  if (CJorvoBaseListbox::OnContextMenu(point)) return true;
  HMENU menu = CreateItemMenu();
  if (menu == nullptr) return false;
  // With TPM_RETURNCMD the choice comes back as the result and is not posted as a message; 0 means
  // that nothing was chosen.
  const UINT id = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, GetSafeHwnd(), nullptr));
  ::DestroyMenu(menu);
  if (id != 0) OnCommand(id);
  return true;
}

// The caller owns the menu and has to destroy it.
HMENU CSearchExDoubletResultList::CreateItemMenu() {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  ::AppendMenuW(menu, MF_STRING, ID_DOUBLET_DELETE, L"Markierte Titel l\u00f6schen...");
  ::AppendMenuW(menu, MF_STRING, ID_DOUBLET_EDIT_PROPERTIES, L"&Eigenschaften (Titel-Info) bearbeiten...");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, ID_DOUBLET_MARK_ALL, L"Alle Titel markieren");
  ::AppendMenuW(menu, MF_STRING, ID_DOUBLET_MARK_FOLDER, L"Alle Titel im gleichen Ordner markieren");
  ::AppendMenuW(menu, MF_STRING, ID_DOUBLET_MARK_DUPLICATES, L"Duplikate markieren");
  ::AppendMenuW(menu, MF_STRING, ID_DOUBLET_MARK_NONE, L"Keinen Titel markieren");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // The title's folder opens in the desktop's file manager (as the file
  // lists' "Im Dateimanager öffnen" does).
  ::AppendMenuW(menu, MF_STRING, ID_DOUBLET_OPEN_EXPLORER, L"Im Dateimanager \u00f6ffnen");
  return menu;
}

// The focused title is marked first, so that it is among the marked ones when the editor opens.
void CSearchExDoubletResultList::OnEditProperties() {
  MarkFocusedFile();
  EditTitleInfo();
}

COV_Menu* CSearchExDoubletResultList::CreateHeaderMenu() {
  // The search column is added to the set so that the header menu can offer it along with the
  // others.
  CListColumnSet kinds(1);
  kinds.Add(eColSearch, false);
  auto* menu = new COV_Menu(nullptr, 0);
  ApplySkinToMenu(menu, static_cast<CMenu*>(nullptr), L"MAINMENU");
  kinds.FillMenu(menu);
  return menu;
}

// Returns 1 for the commands handled here; other ids are passed on to the base.
int CSearchExDoubletResultList::OnCommand(UINT id) {
  switch (id) {
    case ID_DOUBLET_DELETE: OnDeleteMarked(); return 1;
    case ID_DOUBLET_MARK_ALL: OnMarkAll(); return 1;
    case ID_DOUBLET_MARK_FOLDER: OnMarkFolder(); return 1;
    case ID_DOUBLET_MARK_DUPLICATES: OnMarkDuplicates(); return 1;
    case ID_DOUBLET_MARK_NONE: OnMarkNone(); return 1;
    case ID_DOUBLET_OPEN_EXPLORER: OnOpenExplorer(); return 1;
    case ID_DOUBLET_EDIT_PROPERTIES: OnEditProperties(); return 1;
    default: return CFilesListbox::OnCommand(id);
  }
}

// Overrides the delete of the base, so that this way too runs through the folder question and the
// group rules. The result is TRUE even when nothing was deleted.
BOOL CSearchExDoubletResultList::DeleteSelectedItems() {
  OnDeleteMarked();
  return TRUE;
}
