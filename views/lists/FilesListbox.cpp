/*
 * Carries out the commands on a list of media files: hiding, locking, clipboard, dragging, album
 * lookup and disc submission. A command arrives through OnCommand or a key action, gathers rows as
 * items or, through CollectFiles, as records, and hands the work to the list-box services or the
 * content-view host. TakeRecord sits under many of these paths and gives counted records, so
 * whoever takes one releases it. Flag changes are made on the record first, then stored, and put
 * back when storing fails. The navigator and the album-lookup adapter show the same list to other
 * components through their own interfaces.
 */
#include "views/lists/FilesListbox.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>
#include <vector>

#include "appgui/InformationDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvDragDrop.h"
#include "appgui/ProgressDlg.h"
#include "appgui/RCPtr.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FilesAccumulation.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/AfxOle.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/Menu.h"
#include "views/AlbumLookup.h"
#include "views/ContentViewHost.h"
#include "views/detail/SelectionHolder.h"
#include "views/lists/FTFVItem.h"
#include "views/lists/FilesListboxClipboard.h"
#include "views/lists/FilesListboxServices.h"

namespace views_lists {

namespace {
const sonvera::win32::StringResource kStrings[] = {
    {IDS_SELECT_FILES, L"Bitte markieren Sie Dateien!"},
    {IDS_COLLECTING_FILES, L"Die zu verarbeitenden Dateien werden gesammelt..."},
    {IDS_MANY_FILES, L"Diese Aktion betrifft %i Dateien. Fortfahren?"},
    {IDS_LOCK_QUESTION,
     L"Wenn Sie Dateien für andere Nutzer sperren, erscheinen diese nicht mehr in den Datenbankansichten anderer "
     L"Windows-Nutzer. Dies gilt für die Datenbankansichten in allen Orvel-Programmen.\n\nHinweis: Diese Dateien sind "
     L"dadurch nicht vor fremdem Zugriff geschützt! Sie können weiterhin von allen Nutzern im Dateisystem gefunden und "
     L"benutzt werden, solange die Windows-Dateirechte dies zulassen.\n\nMöchten Sie die Datei(en) jetzt für andere "
     L"Nutzer sperren?"},
    {IDS_SHARE_QUESTION,
     L"Wenn Sie Dateien für alle Nutzer freigeben, so können diese Dateien von allen Nutzern in den "
     L"Datenbankansichten gefunden werden.\n\nHinweis: Um die Dateien zu verwenden müssen die Nutzer auch die "
     L"erforderlichen Dateirechte haben.\n\nMöchten Sie die Datei(en) jetzt für alle Nutzer freigeben?"},
    {IDS_DISC_ONLY_FROM_AUDIO_CD, L"Die Übermittlung der Metadaten ist nur aus einer Audio-CD möglich."},
};
}  // namespace

// The initialiser of the function-local static runs once, so this may be called before each
// message at the cost of a flag test.
void EnsureStrings() {
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    return true;
  }();
  (void)registered;
}

}  // namespace views_lists

namespace {

using views_lists::EnsureStrings;

int Message(UINT textId, UINT flags) {
  EnsureStrings();
  return GetContentViewHost().ShowMessage(textId, flags);
}

bool ConfirmCount(int count) {
  EnsureStrings();
  return GetContentViewHost().ConfirmManyFiles(count, CFilesListbox::kQuietLimit, CFilesListbox::kOptionLimit,
                                               views_lists::IDS_MANY_FILES);
}

OvOSAL::OvString PathOf(const CFileInfo& record) { return record.GetPath().ToString(); }

// The selected items in list order.
std::vector<CMVJorvoItem*> SelectedItems(CFilesListbox& list) {
  // The rows are gathered before a command acts on them, so a command may delete a row, as
  // SetSelectedHidden does, without losing its place in the selection. Rows of another item type
  // are left out.
  std::vector<CMVJorvoItem*> items;
  for (COV_OVTLCViewItem* i = list.GetFirstSelectedItem(); i != nullptr; i = list.GetNextSelectedItem(i))
    if (auto* item = dynamic_cast<CMVJorvoItem*>(i)) items.push_back(item);
  return items;
}

// Shows the wait cursor while a command runs over many items.
class CWaitCursorScope {
 public:
  // SetCursor answers the cursor shown before, and the destructor puts it back on early returns
  // too.
  CWaitCursorScope() : m_before(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
  ~CWaitCursorScope() { ::SetCursor(m_before); }
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

 private:
  HCURSOR m_before;
};

}  // namespace

CFilesListbox::CFilesListbox() = default;

// A progress panel still open belongs to the list and is destroyed with it.
CFilesListbox::~CFilesListbox() { CloseProgressPanel(); }

// ---- records ---------------------------------------------------------------------------------

CFileInfo* CFilesListbox::TakeRecord(CMVJorvoItem* item, bool withoutVerification) {
  // Gives the caller one reference to release, or null without an item or record. The two item
  // families differ: file-view items already count the record they hand out, while the base item
  // only lends it, so the reference is added below. Without that AddRef the caller's Release would
  // take away the item's own reference.
  if (item == nullptr) return nullptr;
  // The file-view items load their record and hand it out counted.
  if (auto* viewItem = dynamic_cast<CFTFVItem*>(item)) return viewItem->GetFileInfo(withoutVerification);
  CFileInfo* record = item->GetFileInfo(withoutVerification ? TRUE : FALSE);
  if (record != nullptr) record->AddRef();
  return record;
}

CFileInfo* CFilesListbox::TakeItemRecord(void* item) {
  // The void pointer must have been made from a COV_OVTLCViewItem pointer, since the cast back
  // from void adjusts nothing. An item of another kind becomes null in the dynamic_cast, which
  // TakeRecord answers with null.
  return TakeRecord(dynamic_cast<CMVJorvoItem*>(static_cast<COV_OVTLCViewItem*>(item)), false);
}

// Compares the name kept with the lock against the current user, ignoring case: a file locked by
// "user1" is the own file of "USER1" but not of "user2". A file without a lock name, or with an
// empty one, counts as own, so that it can still be released.
bool CFilesListbox::IsOwnRecord(const CFileInfo& record) {
  // The lock bit keeps the name of the user who locked the file.
  if (!record.HasLibraryText()) return true;
  const CString& owner = record.GetLibraryText();
  if (owner.IsEmpty()) return true;
  const OvOSAL::OvString user = GetFilesListboxServices().GetCurrentUserName();
  return sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(owner), static_cast<const wchar_t*>(user));
}

// ---- list operations -------------------------------------------------------------------------

void CFilesListbox::DeleteSelectedFiles(bool permanently) { DeleteSelection(permanently); }

// The Shift key is read when the command runs and chooses permanent deletion. The answer is TRUE
// whether or not anything was deleted.
BOOL CFilesListbox::DeleteSelectedItems() {
  DeleteSelectedFiles(GetContentViewHost().IsShiftDown());
  return TRUE;
}

// The current row comes first, and the first selected row stands in when there is none. `out` is
// written only when the answer is true; with mustBeAvailable set, a file the host cannot reach
// leaves it untouched.
bool CFilesListbox::GetCurrentFileInfo(CFileInfo& out, bool withoutVerification, bool mustBeAvailable) {
  COV_OVTLCViewItem* current = CJorvoBaseListbox::GetCurrentItem();
  if (current == nullptr) current = GetFirstSelectedItem();
  auto* item = dynamic_cast<CMVJorvoItem*>(current);
  CFileInfo* record = TakeRecord(item, withoutVerification);
  if (record == nullptr) return false;
  const bool ok = !mustBeAvailable || GetContentViewHost().IsReachable(*record);
  if (ok) out = *record;
  record->Release();
  return ok;
}

namespace {

// The album lookup's view of a files list: its items in screen order.
class CListAlbumLookup : public IAlbumLookupList {
 public:
  // Takes a snapshot of the rows, so an index stays the same row for the adapter's lifetime.
  // Parent entries are left out: a list of parent, A, B has A at index 0 and B at 1. The pointers
  // are not counted, so the rows must outlive the adapter.
  explicit CListAlbumLookup(CFilesListbox& list) : m_list(list) {
    for (COV_OVTLCViewItem* i = list.GetChildItem(nullptr); i != nullptr; i = list.GetNextItem(i))
      if (auto* item = dynamic_cast<CMVJorvoItem*>(i); item != nullptr && !item->IsParentEntry()) m_items.push_back(i);
  }
  int GetItemCount() override { return static_cast<int>(m_items.size()); }
  bool GetItemRecord(int index, CFileInfo& out) override {
    // An index outside the snapshot makes at() throw std::out_of_range instead of reading past the
    // end.
    CFileInfo* record = CFilesListbox::TakeRecord(dynamic_cast<CMVJorvoItem*>(m_items.at(index)), true);
    if (record == nullptr) return false;
    out = *record;
    record->Release();
    return true;
  }
  bool IsItemSelected(int index) override {
    return m_list.GetView() != nullptr && m_list.GetView()->IsItemSelected(m_items.at(index));
  }
  // Without a view the navigator answers -1 here, not 0.
  int GetSelectedCount() override { return m_list.GetNavigatorEngine().GetSelectedCount(); }
  void ClearSelection() override { m_list.GetNavigatorEngine().SelectAll(0); }
  void SelectItem(int index) override { m_list.CJorvoBaseListbox::SelectItem(m_items.at(index), true, true); }
  void CollectFiles(CFileInfoArray& files, bool wholeList) override {
    // With eCollectNoCheck and no expand flag, CollectFiles opens no progress panel during the
    // lookup.
    m_list.CollectFiles(files, CFilesListbox::eCollectNoCheck | (wholeList ? CFilesListbox::eCollectAllItems : 0));
  }
  bool IsLibraryView() override { return m_list.IsLibraryList(); }
  bool IsExplorerList() override { return m_list.IsExplorerList(); }
  void Refresh() override { m_list.RefreshAfterAlbumLookup(); }

 private:
  CFilesListbox& m_list;
  std::vector<COV_OVTLCViewItem*> m_items;
};

}  // namespace

bool CFilesListbox::LookUpAlbumOnline() { return LookUpAlbumOnList(nullptr); }

bool CFilesListbox::LookUpAlbumOnList(std::vector<int>* fileIds) {
  // The adapter lives on the stack for this one call, so the lookup must be done with it when it
  // returns.
  CListAlbumLookup adapter(*this);
  return CContentViewFiles::LookUpAlbumOnline(fileIds, &adapter);
}

void CFilesListbox::SubmitDiscInfo() {
  views_detail::SelectionHolder selection;
  // The selection must be obtainable and gives the number for the question; the tracks themselves
  // are gathered from all rows of the list further down.
  if (!GetSelection(selection.array, 0)) return;
  if (!ConfirmCount(selection.array->GetCount())) return;
  IFilesListboxServices& services = GetFilesListboxServices();
  OvOSAL::OvString drivePath;
  bool discFile = false;
  std::vector<CFileInfo*> collected;  // counted
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) {
    auto* item = dynamic_cast<CMVJorvoItem*>(i);
    CFileInfo* record = TakeRecord(item, true);
    if (record == nullptr) continue;
    const int drive = record->GetDriveNumber();
    // The range 0 to 25 keeps the drive letter between A and Z: drive 3 becomes "D:\". The range
    // test also comes before the service is asked about the drive.
    if (!record->IsFolder() && drive >= 0 && drive <= 25 && services.IsAudioCdDrive(drive)) {
      if (!discFile) {
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
        drivePath = root;
      }
      discFile = true;
      // The copy has a reference of its own, released at once when the file cannot be reached or
      // has no track number, otherwise after it has gone into the array. The row's record is
      // released separately below.
      auto* copy = new CFileInfo(record);
      copy->AddRef();
      if (GetContentViewHost().IsReachable(*copy) && copy->GetTrackNumber() != 0)
        collected.push_back(copy);
      else
        copy->Release();
    }
    record->Release();
  }
  if (discFile && !drivePath.IsEmpty() && !collected.empty()) {
    // Sorted by track number, so rows shown as 3, 1, 2 are submitted as 1, 2, 3. The stable sort
    // keeps rows with equal numbers in list order.
    std::stable_sort(collected.begin(), collected.end(),
                     [](CFileInfo* a, CFileInfo* b) { return a->GetTrackNumber() < b->GetTrackNumber(); });
    CFileInfoArray files;
    // The array has to hold references of its own, because the collected ones are released before
    // the files are submitted.
    for (CFileInfo* record : collected) files.Add(record);
    for (CFileInfo* record : collected) record->Release();
    services.SubmitDiscInfo(drivePath, files);
    return;
  }
  // Reached when no audio CD row was found or none of its tracks could be used. Copies that were
  // made are released before the message opens.
  for (CFileInfo* record : collected) record->Release();
  Message(views_lists::IDS_DISC_ONLY_FROM_AUDIO_CD, MB_OK | MB_ICONWARNING);
}

void CFilesListbox::SetSelectedHidden(bool hidden) {
  CWaitCursorScope wait;
  const std::vector<CMVJorvoItem*> items = SelectedItems(*this);
  // Up to kQuietLimit rows go through without a question; a refusal above it leaves the files
  // unchanged.
  if (static_cast<int>(items.size()) > kQuietLimit && !ConfirmCount(static_cast<int>(items.size()))) return;
  IFilesListboxServices& services = GetFilesListboxServices();
  for (CMVJorvoItem* item : items) {
    // A hidden-files folder row without a record has nothing to store. Hiding passes over it;
    // unhiding releases all it holds and deletes the row. The item is gone after that, so the loop
    // must not reach the InvalidateItem at its end.
    if (auto* hiddenFolder = dynamic_cast<CMVHiddenFilesFolder*>(item); hiddenFolder != nullptr && !item->HasRecord()) {
      if (hidden) continue;
      hiddenFolder->UnhideAll();
      DeleteItemAndObject(item);
      continue;
    }
    CFileInfo* record = TakeRecord(item, true);
    if (record == nullptr) continue;
    // Both flag bytes are noted before SetHidden changes the record, since they are what a failed
    // store is undone with.
    const BYTE stateBefore = record->GetStateFlags();
    const BYTE kindBefore = record->GetKindFlags();
    record->SetHidden(hidden);
    const OvOSAL::OvString path = PathOf(*record);
    bool stored = false;
    if (record->IsFolder()) {
      stored = services.StoreHiddenFolder(*record, hidden);
      if (stored) services.PostFileChange(path, path, 4);
    } else if (record->IsRegion()) {
      // For a region the hidden state is also carried by one kind bit, and the record goes out
      // through the tag writer. Only that bit is set or cleared, the other kind bits stay as they
      // were.
      const BYTE kind = hidden ? static_cast<BYTE>(kindBefore | CFileInfo::eKind80)
                               : static_cast<BYTE>(kindBefore & ~CFileInfo::eKind80);
      record->SetKindFlags(kind);
      stored = services.WriteRegionTags(*record);
    } else {
      stored = services.StoreFile(*record);
      if (stored) services.PostFileChange(path, path, 0);
    }
    // A state that could not be stored is not shown as if it were.
    if (!stored) {
      record->SetStateFlags(stateBefore);
      record->SetKindFlags(kindBefore);
    }
    record->Release();
    InvalidateItem(item);
  }
}

void CFilesListbox::SetSelectedLockedForOthers(bool locked) {
  EnsureStrings();
  const UINT question = locked ? views_lists::IDS_LOCK_QUESTION : views_lists::IDS_SHARE_QUESTION;
  // Any answer but yes ends the command before a record is touched. The count question follows
  // separately and only above kQuietLimit.
  if (Message(question, MB_YESNO | MB_ICONQUESTION | MBX_OFFERDONTSHOW) != IDYES) return;
  const std::vector<CMVJorvoItem*> items = SelectedItems(*this);
  if (static_cast<int>(items.size()) > kQuietLimit && !ConfirmCount(static_cast<int>(items.size()))) return;
  // The wait cursor starts only once both questions have been answered.
  CWaitCursorScope wait;
  IFilesListboxServices& services = GetFilesListboxServices();
  for (CMVJorvoItem* item : items) {
    CFileInfo* record = TakeRecord(item, true);
    if (record == nullptr) continue;
    // Only the user who locked a file may release it.
    if (!locked && !IsOwnRecord(*record)) {
      record->Release();
      continue;
    }
    const BYTE before = record->GetLibraryFlags();
    const BYTE after = locked ? static_cast<BYTE>(before | CFileInfo::eLibTextValid)
                              : static_cast<BYTE>(before & ~CFileInfo::eLibTextValid);
    // The store is handed the record with the wanted bit already in place. If it fails, the whole
    // earlier byte comes back; if it succeeds, only the lock bit is set again, so that other bits
    // the store may have refreshed are kept.
    record->SetLibraryFlags(after);
    if (services.StoreLockState(*record, locked)) {
      // The store may have re-read the record: the new state stands.
      record->SetLibraryFlags(static_cast<BYTE>((record->GetLibraryFlags() & ~CFileInfo::eLibTextValid) |
                                                (after & CFileInfo::eLibTextValid)));
    } else {
      record->SetLibraryFlags(before);
    }
    record->Release();
    InvalidateItem(item);
  }
}

// ---- collecting ------------------------------------------------------------------------------

CProgressMessageDlg* CFilesListbox::ShowProgressPanel(UINT templateId, UINT textId) {
  // One panel exists at a time, so an earlier one is closed first. Null means that the list has no
  // window or the dialog could not be created, and CollectFiles then works without a panel. The
  // member is set only after creation succeeded.
  CloseProgressPanel();
  if (GetSafeHwnd() == nullptr) return nullptr;
  auto* panel = new CProgressMessageDlg(this, templateId);
  if (!panel->Create(templateId, this)) {
    delete panel;
    return nullptr;
  }
  EnsureStrings();
  panel->SetText1(textId);
  m_pProgressPanel = panel;
  return panel;
}

void CFilesListbox::CloseProgressPanel() {
  if (m_pProgressPanel == nullptr) return;
  CProgressMessageDlg* panel = m_pProgressPanel;
  // Cleared before the panel is destroyed, so a second call arriving meanwhile returns at the top
  // and the panel is deleted once.
  m_pProgressPanel = nullptr;
  panel->Destroy();
  delete panel;
}

// Appends the records of the selected rows, or of all rows with eCollectAllItems, to `files`
// without emptying it first. False means a missing selection, an unreachable file, a cancel or an
// expansion without files; records added before the stop stay in the array. Without the expand and
// selection flags an empty selection still answers true, so callers who need files must look at
// the count.
bool CFilesListbox::CollectFiles(CFileInfoArray& files, int flags) {
  const bool expand = (flags & eCollectExpandFolders) != 0;
  const bool all = (flags & eCollectAllItems) != 0;
  const bool noCheck = (flags & eCollectNoCheck) != 0;
  const bool requireSelection = (flags & eCollectRequireSelection) != 0;
  CProgressMessageDlg* panel = nullptr;
  // Checking files or expanding a whole list can take long, so these show the panel: flags of 0
  // open it, eCollectNoCheck alone does not, eCollectNoCheck with the expand and all-items flags
  // does.
  if (!noCheck || (expand && all)) panel = ShowProgressPanel(3101, views_lists::IDS_COLLECTING_FILES);

  COV_OVTLCViewItem* start = all ? GetChildItem(nullptr) : GetFirstSelectedItem();
  int count = 0;
  // The rows are counted beforehand as the base of the percentage and for the test of a lone
  // parent entry.
  for (COV_OVTLCViewItem* i = start; i != nullptr; i = all ? GetNextItem(i) : GetNextSelectedItem(i)) ++count;
  auto next = [&](COV_OVTLCViewItem* i) { return all ? GetNextItem(i) : GetNextSelectedItem(i); };

  if (requireSelection) {
    auto* only = dynamic_cast<CMVJorvoItem*>(start);
    // A selection of only the parent entry counts as none. The panel is closed before the message,
    // so that it does not stand open beside it.
    if (start == nullptr || (count == 1 && only != nullptr && only->IsParentEntry())) {
      CloseProgressPanel();
      Message(views_lists::IDS_SELECT_FILES, MB_OK | MB_ICONINFORMATION);
      return false;
    }
  }

  bool ok = true;
  int done = 0;
  for (COV_OVTLCViewItem* i = start; i != nullptr && ok; i = next(i), ++done) {
    auto* item = dynamic_cast<CMVJorvoItem*>(i);
    if (item == nullptr || item->IsParentEntry()) continue;
    CFileInfo* record = TakeRecord(item, noCheck);
    if (record == nullptr) continue;
    // A folder stays one record here; with the expand flag its files take
    // its place below.
    if (requireSelection && !GetContentViewHost().IsReachable(*record)) {
      record->Release();
      ok = false;
      break;
    }
    files.Add(record);
    if (panel != nullptr) {
      panel->SetText2(PathOf(*record));
      // `done` is the number of rows already passed, skipped ones included: four rows show 0, 25,
      // 50 and 75 percent.
      panel->SetProgress(count > 0 ? done * 100 / count : 100);
      // Messages are handled here so that a press of the cancel button gets through; without it
      // IsCancelled could not change during the loop.
      panel->PumpMessages();
      if (panel->IsCancelled()) ok = false;
    }
    record->Release();
  }
  // Folders are expanded only after a complete pass. A result of 0 files turns the answer to
  // false.
  if (ok && expand) ok = files.ExpandFolders(nullptr) > 0;
  CloseProgressPanel();
  return ok;
}

int CFilesListbox::GetSelectedFiles(CFileInfoArray& files) {
  files.RemoveAll();
  // The result can be ignored: with eCollectNoCheck alone nothing can be cancelled or found
  // unreachable, so the count tells it all.
  CollectFiles(files, eCollectNoCheck);
  return files.GetCount();
}

int CFilesListbox::CollectSelectedFiles(CFileInfoArray& files, void*, int flags, int, int append) {
  // A non-zero `append` keeps what the array holds and adds to it. Of the flags only
  // eCollectAllItems is passed on below, so a request to expand folders or to require a selection
  // has no effect here.
  if (append == 0) files.RemoveAll();
  // The command states ask often: no check of the files and no panel.
  const int collect = eCollectNoCheck | ((flags & eCollectAllItems) != 0 ? eCollectAllItems : 0);
  return CollectFiles(files, collect) ? 1 : 0;
}

// ---- base list -------------------------------------------------------------------------------

bool CFilesListbox::OnContextMenu(POINT point) {
  // Comes before either menu opens, so a click on the column header activates the list as well.
  GetFilesListboxServices().ActivatePlaylist(GetControlId());
  // The base answers over the column header (its column menu); anywhere
  // else the list's file-command menu opens at the point.
  if (CJorvoBaseListbox::OnContextMenu(point)) return true;
  ShowContextMenu(point.x, point.y, GetParent(), 0);
  return true;
}

void CFilesListbox::ActivateAsPlaylist() { GetFilesListboxServices().ActivatePlaylist(GetControlId()); }

CMenu* CFilesListbox::GetColumnMenu() {
  CListColumnSet kinds(1);
  kinds.Add(eColFavourite, false);
  // Plain entries: the list box numbers them and reads their texts back
  // as the new columns' titles.
  auto* menu = new COV_Menu(nullptr, 0);
  kinds.FillMenu(menu);
  return menu;
}

OvOSAL::OvString CFilesListbox::SettingsApp() const {
  // Prefix and section are joined without a separator: "Main" and "Files" give "MainFiles".
  // Loading and saving both use this name, so a change here loses the values already stored.
  OvOSAL::OvString app = m_settingsPrefix;
  app += m_settingsSection;
  return app;
}

void CFilesListbox::LoadListSettings(const wchar_t* section, const wchar_t* prefix) {
  CJorvoBaseListbox::LoadListSettings(section, prefix);
  if (m_settingsSection.IsEmpty()) return;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile user = manager->OpenUserProgramIni();
    // The present value is also the default, so a missing key changes nothing.
    m_nShowRatingDlg = user.GetInt(SettingsApp(), L"ShowRatingDlg", m_nShowRatingDlg);
  }
}

void CFilesListbox::SaveListSettings(const wchar_t* section, const wchar_t* prefix) {
  CJorvoBaseListbox::SaveListSettings(section, prefix);
  // Without a section name there is no place for the value, and only the base's part is stored.
  if (m_settingsSection.IsEmpty()) return;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile user = manager->OpenUserProgramIni();
    user.WriteInt(SettingsApp(), L"ShowRatingDlg", m_nShowRatingDlg);
    user.Save();
  }
}

// The range test relies on the enum keeping copy, paste and delete between eCut and eDestroy.
bool CFilesListbox::IsEditActionEnabled(int action) { return action >= eCut && action <= eDestroy; }

bool CFilesListbox::OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) {
  if (action >= eCut && action <= eDestroy && IsEditActionEnabled(action)) {
    // The key's release is reported as handled but does nothing, so the action runs on the press
    // alone.
    if (!pressed) return true;
    switch (action) {
      // Cut, copy and paste answer false when they did nothing, and the base is not asked in that
      // case. The two delete actions answer true regardless of the outcome.
      case eCut: return CopyToClipboard(true) != 0;
      case eCopy: return CopyToClipboard(false) != 0;
      case ePaste: return PasteFromClipboard() != 0;
      case eDelete: DeleteSelectedFiles(false); return true;
      case eDestroy: DeleteSelectedFiles(true); return true;
      default: break;
    }
  }
  return CJorvoBaseListbox::OnTargetAction(key, repeat, flags, pressed, action);
}

// ---- command states and menu -----------------------------------------------------------------

bool CFilesListbox::ClipboardAcceptedOnSelection() {
  // Asks the list's own drop test about the clipboard's data, as if it were dropped on the first
  // selected row. An empty clipboard ends it early. GetIDataObject(FALSE) lends the interface
  // without a reference, so it is not released here.
  COleDataObject clipboard;
  if (!clipboard.AttachClipboard()) return false;
  IDataObject* data = clipboard.GetIDataObject(FALSE);
  if (data == nullptr) return false;
  DROPEFFECT effect = DROPEFFECT_NONE;
  const HRESULT hr = GetDropEffect(data, POINT{0, 0}, GetFirstSelectedItem(), 0, 0, &effect);
  // Only asked, not dragged: no row stays marked as the drop target.
  if (COV_OVTLCView* view = GetView()) view->SetDropHighlight(nullptr, nullptr);
  return SUCCEEDED(hr);
}

void CFilesListbox::GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) {
  // The base fills the states first; the steps below only take commands away, they never enable
  // one.
  CContentViewFiles::GetCommandStates(states, defaultState);
  constexpr int kPaste = 2, kSimilaritySort = 62;
  // The clipboard is opened only when the base would allow pasting.
  if (states[kPaste] == eCommandEnabled && !ClipboardAcceptedOnSelection()) states[kPaste] = eCommandGrayed;
  ILBColumnController* similarity = nullptr;
  // The controller is handed out with a reference. Only its presence matters, so it is released at
  // once; without the column the similarity sort disappears from the commands.
  if (GetColumnController(kSimilarityColumn, &similarity) && similarity != nullptr)
    similarity->Release();
  else
    states[kSimilaritySort] = eCommandRemoved;
  // Releasing is for the user who locked the files.
  if (states[eStateShareWithAll] == eCommandEnabled) {
    // One row locked by another user is enough to gray the command, and the search stops there.
    // The command itself also passes over such rows, in SetSelectedLockedForOthers.
    for (CMVJorvoItem* item : SelectedItems(*this)) {
      CFileInfo* record = TakeRecord(item, true);
      const bool foreign = record != nullptr && record->HasLibraryText() && !IsOwnRecord(*record);
      if (record != nullptr) record->Release();
      if (foreign) {
        states[eStateShareWithAll] = eCommandGrayed;
        break;
      }
    }
  }
}

void CFilesListbox::BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags) {
  // The base must build the menu first, since the lines below find its entries by their command
  // ids.
  CContentViewFiles::BuildContextMenu(menu, holders, x, y, flags);
  if (menu == nullptr) return;
  if (GetView() != nullptr && GetFirstSelectedItem() == nullptr)
    SetMenuItemState(menu, ID_FILES_SET_FOLDER_PICTURE, eCommandGrayed);
  if (GetViewMode() == eModeDetails) SetMenuItemState(menu, ID_FILES_NEW_FOLDER, eCommandGrayed);
  // Only the list with the explorer's control id keeps this command.
  if (GetControlId() != kExplorerListId) content_view_menu::RemoveCommand(menu, ID_FILES_SHOW_IN_EXPLORER);
}

// Tries the list's own commands, then those of the content view, and at last passes the id to the
// parent window, or to the main window when there is no parent. The answer is 1 once a command was
// handled or passed on, whatever the receiver made of it.
int CFilesListbox::OnCommand(UINT id) {
  switch (id) {
    case ID_FILES_LOOKUP_ALBUM: LookUpAlbumOnline(); return 1;
    case ID_FILES_PROPERTIES: OpenFileProperties(); return 1;
    case ID_FILES_SUBMIT_DISC_INFO: SubmitDiscInfo(); return 1;
    case ID_EDIT_SELECT_ALL: CJorvoBaseListbox::SelectAll(true); return 1;
    case ID_FILES_HIDE: SetSelectedHidden(true); return 1;
    case ID_FILES_UNHIDE: SetSelectedHidden(false); return 1;
    case ID_FILES_LOCK_FOR_OTHERS: SetSelectedLockedForOthers(true); return 1;
    case ID_FILES_SHARE_WITH_ALL: SetSelectedLockedForOthers(false); return 1;
    case ID_FILES_FIND_DUPLICATES:
    case ID_FILES_ARTIST_CLEANUP:
      // The duplicate search and the artist clean-up run over the whole
      // library: commands of the main window.
      GetFilesListboxServices().SendCommandToMainWindow(id);
      return 1;
    default: break;
  }
  if (const int handled = CContentViewFiles::OnCommand(id)) return handled;
  // Id 0 is no command and must not travel on as a WM_COMMAND.
  if (id == 0) return 0;
  if (CWnd* parent = GetSafeHwnd() != nullptr ? GetParent() : nullptr)
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  else
    GetFilesListboxServices().SendCommandToMainWindow(id);
  return 1;
}

// ---- clipboard -------------------------------------------------------------------------------

int CFilesListbox::CopyToClipboard(bool cut) {
  CFileInfoArray files;
  // CollectFiles answers true for an empty selection too, so the count is tested as well; what is
  // on the clipboard then stays there.
  if (!CollectFiles(files, eCollectNoCheck) || files.GetCount() == 0) return 0;
  // Made at the first copy and kept by the list for later ones.
  if (!m_pClipboardProvider) m_pClipboardProvider = views_lists_detail::MakeClipboardProvider();
  // Cutting differs from copying only in the drop effect put on the clipboard; no row or file is
  // removed here.
  return views_lists_detail::PutOnClipboard(*m_pClipboardProvider, files, cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY)
             ? 1
             : 0;
}

bool CFilesListbox::GetDragDataObject(COvDataObject_Jorvo** data, int) {
  if (data == nullptr) return false;
  *data = nullptr;
  // The rows themselves, each with its file's path: receivers of the
  // program take the rows' records, others the paths.
  auto* source = new COvDataSource(this, typeid(*this).name(), L"Files");
  // Counts the rows taken, not those visited, so it serves both as the limit and as the element
  // index without gaps: with A, a parent entry and B selected, A gets 0 and B gets 1.
  int count = 0;
  for (COV_OVTLCViewItem* row = GetFirstSelectedItem(); row != nullptr && count < kMaxDragItems;
       row = GetNextSelectedItem(row)) {
    auto* item = dynamic_cast<CMVJorvoItem*>(row);
    if (item == nullptr || item->IsParentEntry()) continue;
    CFileInfo* record = TakeRecord(item, true);
    if (record == nullptr) continue;
    // The path is copied into a string of its own, as it is still needed after the record has been
    // released.
    const std::wstring path = static_cast<const wchar_t*>(record->GetPath().ToString());
    record->Release();
    if (path.empty()) continue;
    source->AddFileElement(new CRCPtr<CMVJorvoItem>(item), path, count++);
  }
  if (count == 0) {
    // Nothing could be dragged: the source is given up and `*data` stays null.
    source->ExternalRelease();
    return false;
  }
  // A drop that goes by the preferred effect copies: moving the files is
  // for the target to choose, never what a drag out of a list assumes.
  source->SetPreferredDropEffect(DROPEFFECT_COPY);
  *data = views_lists_detail::MakeDragData(source);
  return true;
}

int CFilesListbox::PasteFromClipboard() {
  COleDataObject clipboard;
  if (!clipboard.AttachClipboard()) return 0;
  IDataObject* data = clipboard.GetIDataObject(FALSE);
  if (data == nullptr) return 0;
  // Pasting is a drop on the current row, or on the first selected one without it. With neither,
  // the drop handler gets a null target.
  COV_OVTLCViewItem* target = CJorvoBaseListbox::GetCurrentItem();
  if (target == nullptr) target = GetFirstSelectedItem();
  return OnDropData(data, POINT{0, 0}, target) != 0 ? 1 : 0;
}

// ---- keyboard navigation ---------------------------------------------------------------------

bool CFilesListbox::CNavigator::CanNavigate() { return m_list.GetView() != nullptr; }

int CFilesListbox::CNavigator::GetSelectedCount() {
  // The answer -1 for a missing view keeps it apart from 0, a view with nothing selected.
  return m_list.GetView() != nullptr ? m_list.COV_OVTLCBaseListbox::GetSelectedCount() : -1;
}

void* CFilesListbox::CNavigator::GetCurrentItem() { return m_list.CJorvoBaseListbox::GetCurrentItem(); }

// Exactly 1000 elements are not yet large, 1001 are.
bool CFilesListbox::CNavigator::IsListLarge() { return m_list.GetElementCount() > 1000; }

void* CFilesListbox::CNavigator::FindItemByFileId(int fileId) { return m_list.CJorvoBaseListbox::FindItemByFileId(fileId); }

void* CFilesListbox::CNavigator::GetAdjacentItem(int backwards, int flag1, int flag2) {
  return m_list.SelectAdjacentItem(backwards != 0, flag1 != 0, flag2 != 0);
}

void CFilesListbox::CNavigator::SelectItem(void* item, int flag1, int flag2) {
  // The pointer must come from a COV_OVTLCViewItem, such as one this navigator handed out, because
  // the cast from void cannot check it.
  m_list.CJorvoBaseListbox::SelectItem(static_cast<COV_OVTLCViewItem*>(item), flag1 != 0, flag2 != 0);
}

// A flag of 0 clears the selection, which the album lookup's ClearSelection relies on.
void CFilesListbox::CNavigator::SelectAll(int flag) { m_list.CJorvoBaseListbox::SelectAll(flag != 0); }
