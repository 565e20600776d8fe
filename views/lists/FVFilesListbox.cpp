/*
 * Draws, measures and edits the rows of a files list and removes them from the library, with an
 * optional cover mode that spreads one album cover over neighbouring rows of the same album. In
 * that mode two halves must agree: OnMeasureItem makes the last row of a group tall enough for the
 * cover, and the cover column paints it over the group's whole extent. OnBeforePaint gives a paint
 * pass its stamp before cells are drawn, which lets the column skip a group it has just painted.
 * Dialogs, messages and library changes go through a replaceable host, and covers come from a
 * replaceable cache. GetFileInfo hands rows' records out counted, so the code here releases them.
 */
#include "views/lists/FVFilesListbox.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>

#include "appgui/ColumnEditDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/PlaylistEntry.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "platform/crt/Strings.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/treelist/TreeListBase.h"
#include "views/ContentViewHost.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FavouriteSongColumnCtrl.h"
#include "views/lists/FilesListboxServices.h"

// ---- cover cache seam ----

namespace {

// Stands in while no cache is set, so callers of GetCoverCache need no null test. Its DrawCover
// reports false, which leaves the cover area as plain background without a frame.
class CNoCoverCache : public ICoverCache {
 public:
  bool DrawCover(HDC, const RECT&, const int*, CFVFileItem*) override { return false; }
  void AddListener(ICoverCacheListener*) override {}
  void RemoveListener(ICoverCacheListener*) override {}
};

CNoCoverCache g_noCoverCache;
// Null means that g_noCoverCache serves.
std::atomic<ICoverCache*> g_coverCache{nullptr};

// Serves whenever g_host is null, so GetFVFilesListboxHost can return a reference in every case.
IFVFilesListboxHost g_defaultHost;
IFVFilesListboxHost* g_host = nullptr;

const sonvera::win32::StringResource kStrings[] = {
    {CFVFilesListbox::IDS_REGION_NOT_DELETED,
     L"Der Titel, den Sie löschen möchten, ist Teil einer größeren Webradioaufnahme. Der Titel wird ausgeblendet, "
     L"aber nicht gelöscht. Es ist nur möglich, die gesamte Aufnahme zu löschen."},
    {CFVFilesListbox::IDS_NOT_IN_LIBRARY,
     L"Die Datei \"%s\" befindet sich nicht in der lokalen Sammlung und kann daher nicht bearbeitet werden."},
};

// Albums are compared by the address of their pooled text, not by content. Rows that are not
// CFVFileItem give null, just like file rows without an album.
const TFTFVString* AlbumOf(COV_OVTLCViewItem* item) {
  auto* file = dynamic_cast<CFVFileItem*>(item);
  return file != nullptr ? file->GetAlbum() : nullptr;
}

bool HasAlbumText(const TFTFVString* album) { return album != nullptr && !album->IsEmpty(); }

// A row is a region of a recording when its record says so.
bool IsRegionRow(CFVFileItem* item, CFileInfo** record) {
  *record = item->GetFileInfo(true);
  // The record is handed out on a false result too, so the caller must release it whenever it is
  // not null.
  return *record != nullptr && (*record)->IsRegion();
}

}  // namespace

// The pointer is loaded once, so the test and the dereference see the same cache even if
// SetCoverCache runs in between.
ICoverCache& GetCoverCache() {
  ICoverCache* cache = g_coverCache.load();
  return cache != nullptr ? *cache : g_noCoverCache;
}

ICoverCache* SetCoverCache(ICoverCache* cache) { return g_coverCache.exchange(cache); }

void IFVFilesListboxHost::ShowMessageText(const wchar_t* text, UINT flags) {
  ::MessageBoxW(nullptr, text != nullptr ? text : L"", L"", flags);
}

IFVFilesListboxHost& GetFVFilesListboxHost() { return g_host != nullptr ? *g_host : g_defaultHost; }

// Returns the raw previous pointer, null for the default host, which can be passed in again to
// restore that state.
IFVFilesListboxHost* SetFVFilesListboxHost(IFVFilesListboxHost* host) {
  IFVFilesListboxHost* before = g_host;
  g_host = host;
  return before;
}

namespace views_lists {
void EnsureFVFilesListboxStrings() {
  // The static's initialiser runs once per process, so the constructor and the message paths can
  // call this freely.
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    return true;
  }();
  (void)registered;
}
}  // namespace views_lists

// ---- album-cover column ----

void CAlbumCoverColumnControl::Reset() {
  // OnBeforePaint keeps its stamps below kNoStamp, so this value matches no real pass and the next
  // DrawCell paints afresh.
  m_nLastStamp = kNoStamp;
  m_pLastAlbum = nullptr;
  m_pLastItem = nullptr;
}

// The first cell of a group reached in a pass paints background, cover, frame and separator for
// the whole group, including rows above and below its own. The group's other cells then find album
// and stamp unchanged and leave the picture alone. The result is true when this controller or the
// next one has drawn.
bool CAlbumCoverColumnControl::DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) {
  bool drew = false;
  auto* file = dynamic_cast<CFVFileItem*>(item);
  COV_OVTLCView* view = list != nullptr ? list->GetView() : nullptr;
  if (file != nullptr && view != nullptr && dc != nullptr) {
    const TFTFVString* album = file->GetAlbum();
    // Just the last album is remembered. With runs A, B, A in one pass, B replaces A, so the
    // second run of A gets its own cover.
    if (album == m_pLastAlbum && m_nStamp == m_nLastStamp && m_pLastItem != nullptr) {
      // The cover of this pass already covers the row.
      drew = true;
    } else {
      // The group: the rows around this one with the same pooled album.
      COV_OVTLCViewItem* first = item;
      // Starting from the cell's own row matters, because a scrolled or partial repaint may reach
      // the group in its middle.
      for (COV_OVTLCViewItem* p = list->GetPrevVisibleItem(item); p != nullptr && AlbumOf(p) == album;
           p = list->GetPrevVisibleItem(p))
        first = p;
      COV_OVTLCViewItem* last = item;
      for (COV_OVTLCViewItem* n = list->GetNextVisibleItem(item); n != nullptr && AlbumOf(n) == album;
           n = list->GetNextVisibleItem(n))
        last = n;
      const int* coverId = nullptr;
      int id = 0;
      // The first member with a cover id decides for the group. If none has one, coverId stays
      // null and the cache is still asked, with the group's first row as its other clue.
      for (COV_OVTLCViewItem* g = first;; g = list->GetNextVisibleItem(g)) {
        auto* member = dynamic_cast<CFVFileItem*>(g);
        if (member != nullptr && member->GetCoverId(id)) {
          coverId = &id;
          break;
        }
        if (g == last || g == nullptr) break;
      }
      // The item rectangles give the group's extent relative to this cell.
      RECT own{}, top{}, bottom{};
      RECT group = cell;
      // Shifts the cell by the distance between rows. With the cell's top at 120, its row at 120
      // and the group's first row at 80, the group starts at 80. If one of the rectangles cannot
      // be had, the drawing stays within this cell.
      if (view->GetItemRect(item, &own) && view->GetItemRect(first, &top) && view->GetItemRect(last, &bottom)) {
        group.top = cell.top + (top.top - own.top);
        group.bottom = cell.bottom + (bottom.bottom - own.bottom);
      }
      HBRUSH fill = ::CreateSolidBrush(view->GetColor(OVTLCV_COL_BKG));
      ::FillRect(dc, &group, fill);
      ::DeleteObject(fill);
      // Leaves 4 pixels on either side: a column 100 wide gives a cover of 92, from left + 4 to
      // left + 96. Very narrow columns give zero or less and draw no cover.
      const int side = (group.right - group.left) - 8;
      if (side > 0) {
        const RECT square{group.left + 4, group.top + 4, group.left + 4 + side, group.top + 4 + side};
        if (GetCoverCache().DrawCover(dc, square, coverId, dynamic_cast<CFVFileItem*>(first))) {
          HBRUSH frame = ::CreateSolidBrush(kFrameColour);
          // Lies one pixel outside the cover at the left, top and right, but reaches down to the
          // end of the group, not of the square.
          const RECT inner{group.left + 3, group.top + 3, group.right - 3, group.bottom - 3};
          ::FrameRect(dc, &inner, frame);
          ::DeleteObject(frame);
        }
      }
      HBRUSH line = ::CreateSolidBrush(view->GetColor(OVTLCV_COL_SEPARATOR));
      // Spans far more than the column, so the line above the group also crosses the neighbouring
      // columns as far as the device context's clipping lets it.
      const RECT separator{0, group.top, 10000, group.top + 1};
      ::FillRect(dc, &separator, line);
      ::DeleteObject(line);
      m_pLastAlbum = album;
      m_pLastItem = static_cast<CMVJorvoItem*>(first);
      m_nLastStamp = m_nStamp;
      drew = true;
    }
  }
  // The chained controller draws last and therefore on top. It is called for every cell, also when
  // the cover was skipped as already painted.
  if (m_pNext != nullptr && m_pNext->DrawCell(dc, cell, item, list)) drew = true;
  return drew;
}

// The chained controller hears the click first, and its answer is ignored. The result is false on
// every path, including after an album was selected.
bool CAlbumCoverColumnControl::OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) {
  if (m_pNext != nullptr) m_pNext->OnCellClick(point, item, cell, list);
  auto* files = dynamic_cast<CFVFilesListbox*>(list);
  auto* file = dynamic_cast<CFVFileItem*>(item);
  if (files == nullptr || file == nullptr) return false;
  // The item carries the album of its record as the core read it.
  const TFTFVString* text = file->GetAlbum();
  const OvOSAL::OvString album(text != nullptr ? text->GetText() : L"");
  // An empty text would clear the selection and then match the rows whose album text is empty.
  if (!album.IsEmpty()) files->SelectAlbum(album);
  return false;
}

// ---- the list ----

CFVFilesListbox::CFVFilesListbox() {
  views_lists::EnsureFVFilesListboxStrings();
  m_pCoverController = new CAlbumCoverColumnControl;
  // The list keeps its own reference to both controllers until the destructor. The cover
  // controller can thus be taken off the column and put back as cover mode changes.
  m_pCoverController->AddRef();
  m_pCoverController->Reset();
  m_pFavouriteController = new CFavouriteSongColumnCtrl;
  m_pFavouriteController->AddRef();
  SetColumnController(kFavouriteColumn, m_pFavouriteController, true);
}

CFVFilesListbox::~CFVFilesListbox() {
  // Leaving the cache comes first, so that no OnCoverArrived is sent to a list that is being taken
  // apart. The controllers are detached from their columns before the list gives up its
  // references.
  if (m_bRegisteredAtCache) GetCoverCache().RemoveListener(this);
  m_bRegisteredAtCache = false;
  LeaveCore();
  RemoveColumnController(kAlbumColumn, true);
  RemoveColumnController(kFavouriteColumn, true);
  m_pCoverController->Release();
  m_pFavouriteController->Release();
}

int CFVFilesListbox::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  const int result = CFTFVItemListbox::Create(parent, id, left, top, right, bottom);
  // The view is asked for after the base has created the window; without one the base's result is
  // still passed on.
  if (CJorvoOVTLCView* view = GetJorvoView()) {
    view->SetFlatColumns(true);
    view->InvalidateItem(nullptr);
  }
  return result;
}

// Looks for the column id in the header item's lParam, since an item's position need not equal its
// id. Gives -1 without a view or when the header lacks the column, which OnMeasureItem tells apart
// from a width of 0.
int CFVFilesListbox::GetColumnWidthById(int column) {
  if (m_pView == nullptr) return -1;
  const int count = m_pView->GetHeaderItemCount();
  for (int i = 0; i < count; ++i) {
    HDITEMW item{};
    item.mask = HDI_LPARAM | HDI_WIDTH;
    if (m_pView->GetHeaderItem(i, &item) && static_cast<int>(item.lParam) == column) return item.cxy;
  }
  return -1;
}

void CFVFilesListbox::SetCoverMode(bool on) {
  const int value = on ? 1 : 0;
  if (value == m_nCoverMode) return;
  m_nCoverMode = value;
  if (on) {
    SetViewType(kVariableDetailsView);
    m_pCoverController->Reset();
    SetColumnController(kAlbumColumn, m_pCoverController, true);
    // Makes the cached heights invalid. This must come before RemeasureRows, or rows would be
    // measured with the cover height of an earlier column width.
    m_nHeightMetric = -1;
    RemeasureRows();
    // The registration outlives a switch back to the plain view and ends in the destructor. The
    // flag keeps a second switch to cover mode from registering the list twice.
    if (!m_bRegisteredAtCache) {
      GetCoverCache().AddListener(this);
      m_bRegisteredAtCache = true;
    }
  } else {
    SetViewType(kDetailsView);
    RemoveColumnController(kAlbumColumn, true);
  }
  if (m_pView != nullptr) m_pView->InvalidateItem(nullptr);
}

void CFVFilesListbox::OnCoverArrived() {
  if (m_bRegisteredAtCache && m_pView != nullptr) m_pView->InvalidateItem(nullptr);
}

void CFVFilesListbox::OnBeforePaint() {
  // Each paint pass has its own stamp: a group's cover is drawn once a pass.
  if (++m_nDrawStamp >= CAlbumCoverColumnControl::kNoStamp) m_nDrawStamp = 0;
  // The stamp must be in place before cells are drawn; with the old one, a group painted last in
  // the previous pass would count as already done.
  m_pCoverController->SetDrawStamp(m_nDrawStamp);
  CFTFVItemListbox::OnBeforePaint();
}

// Rows keep the standard height except the last of a group, which takes up the rest of the cover.
// With rows of 20 and a cover height of 120, a group of three measures 20, 20 and 80, and a single
// row 120. From six rows on, all stay at 20. Rows without album text form no group here.
int CFVFilesListbox::CoverRowHeight(CFVFileItem* item, int standard, int coverHeight) {
  if (item == nullptr || standard <= 0) return standard;
  const TFTFVString* album = item->GetAlbum();
  if (!HasAlbumText(album)) return standard;
  COV_OVTLCViewItem* next = GetNextVisibleItem(item);
  if (next != nullptr && AlbumOf(next) == album) return standard;
  // The last row of its group takes what the rows before it leave of the cover.
  int remainder = coverHeight > 0 ? coverHeight : kGroupRowsWithoutAlbumColumn * standard;
  for (COV_OVTLCViewItem* p = GetPrevVisibleItem(item); p != nullptr && AlbumOf(p) == album; p = GetPrevVisibleItem(p)) {
    // Ends the walk once the rows above have used up the cover, so long groups are not followed to
    // their start.
    if (remainder < standard) return standard;
    remainder -= standard;
  }
  return std::max(remainder, standard);
}

LRESULT CFVFilesListbox::OnMeasureItem(TLCMEASUREINFO* record) {
  const LRESULT result = CFTFVItemListbox::OnMeasureItem(record);
  // Outside cover mode the height set by the base stands.
  if (!IsCoverMode() || record == nullptr || m_pView == nullptr) return result;
  COVTreeListBaseV1_19* control = m_pView->GetControl();
  const int metric = control != nullptr ? control->GetItemHeight() : 0;
  // The standard and cover heights are worked out again when the control's item height changes or
  // m_nHeightMetric was set to -1. Otherwise the cached pair serves all rows, so the header is not
  // searched for each one.
  if (metric != m_nHeightMetric || m_nStandardHeight <= 0) {
    m_nHeightMetric = metric;
    m_nStandardHeight = record->height > 0 ? record->height : metric;
    const int albumWidth = GetColumnWidthById(kAlbumColumn);
    // A standard height of 20 and a column 100 wide give 120. Without the album column the value
    // is 0, and CoverRowHeight falls back to a fixed number of standard rows.
    m_nCoverHeight = albumWidth >= 0 ? m_nStandardHeight + albumWidth : 0;
  }
  record->height = CoverRowHeight(dynamic_cast<CFVFileItem*>(ItemOf(record->item)), m_nStandardHeight, m_nCoverHeight);
  return 0;
}

void CFVFilesListbox::EndUpdate(int code, CFTFVCore* core) {
  // Dropped before the base runs, so any measuring it triggers already works with fresh heights.
  // Code 3 takes both this step and the sort update below; code 0 takes just the latter.
  if (code == 1 || code == 3) m_nHeightMetric = -1;
  CFTFVItemListbox::EndUpdate(code, core);
  if ((code == 0 || code == 3) && core != nullptr) {
    CFTFVSortingState* state = nullptr;
    core->GetRequestedSortState(&state);
    if (state != nullptr) {
      m_sortColumn = state->m_nColumn;
      m_sortDescending = state->m_bReverse;
      // The header gets 1 for descending and 2 for ascending. The state is counted and is released
      // once its values are copied.
      SetSortColumnById(state->m_nColumn, state->m_bReverse ? 1 : 2, 0);
      state->Release();
    }
  }
}

bool CFVFilesListbox::GetCurrentFileInfo(CFileInfo& out, bool, bool mustBeAvailable) {
  // The caller's second argument is ignored and true is passed in its place.
  return CFTFVItemListbox::GetCurrentFileInfo(out, true, mustBeAvailable);
}

void CFVFilesListbox::GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) {
  CFTFVItemListbox::GetCommandStates(states, defaultState);
  // Set after the base has filled the states, so that its value is not the one that remains.
  states[kNewSubmenuState] = eCommandRemoved;
}

int CFVFilesListbox::OnCellDrawn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item) {
  // The row's record is not loaded for the type icon: the core's values serve.
  if (column == kFileTypeColumn) return 0;
  return CFTFVItemListbox::OnCellDrawn(dc, rect, column, item);
}

void CFVFilesListbox::LoadListSettings(const wchar_t* section, const wchar_t* prefix) {
  CFTFVItemListbox::LoadListSettings(section, prefix);
  // Without a settings section there is no place to read from, and the cover mode stays as it is.
  if (m_settingsSection.IsEmpty()) return;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile user = manager->OpenUserProgramIni();
    SetCoverMode(user.GetInt(SettingsApp(), L"ShowCover", 0) != 0);
  }
}

void CFVFilesListbox::SaveListSettings(const wchar_t* section, const wchar_t* prefix) {
  CFTFVItemListbox::SaveListSettings(section, prefix);
  if (m_settingsSection.IsEmpty()) return;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile user = manager->OpenUserProgramIni();
    user.WriteInt(SettingsApp(), L"ShowCover", m_nCoverMode);
    user.Save();
  }
}

// ---- lookups and selection ----

bool CFVFilesListbox::GetItemStatistics(int* folders, int* files, int* selectedFiles, ULONGLONG* totalSize,
                                        ULONGLONG* selectedSize, ULONGLONG* totalLength) {
  // The base supplies the counts, while its three sums are discarded and added up again below from
  // the values the rows carry.
  ULONGLONG size = 0, selected = 0, length = 0;
  CFTFVItemListbox::GetItemStatistics(folders, files, selectedFiles, &size, &selected, &length);
  if (m_pView == nullptr) return true;
  size = selected = length = 0;
  COV_OVTLCViewItem* item = GetChildItem(nullptr);
  // The first child may itself be hidden, and the loop's step would not filter out its starting
  // row.
  if (item != nullptr && (m_pView->GetItemState(item) & TLIS_VISIBLE) == 0) item = GetNextVisibleItem(item);
  for (; item != nullptr; item = GetNextVisibleItem(item)) {
    auto* player = dynamic_cast<CMVJorvoItem*>(item);
    if (player == nullptr || player->IsFolder()) continue;
    std::uint64_t bytes = 0, hundredNs = 0;
    if (auto* file = dynamic_cast<CFVFileItem*>(item)) {
      if (!file->GetFileSize(bytes)) bytes = 0;
      if (!file->GetLength(hundredNs)) hundredNs = 0;
    } else {
      bytes = player->GetFileSize();
    }
    size += bytes;
    // Converts units of 100 ns to milliseconds: three minutes are 1,800,000,000 units and give
    // 180,000. Rows that are not CFVFileItem add their size but no length.
    length += hundredNs / 10000;
    if (m_pView->IsItemSelected(item)) selected += bytes;
  }
  if (totalSize) *totalSize = size;
  if (selectedSize) *selectedSize = selected;
  if (totalLength) *totalLength = length;
  return true;
}

// Searches hidden rows as well. A row without an id never matches, whatever number is asked for.
CFVFileItem* CFVFilesListbox::FindItemById(int fileId) {
  for (COV_OVTLCViewItem* row = GetChildItem(nullptr); row != nullptr; row = GetNextItem(row)) {
    auto* file = dynamic_cast<CFVFileItem*>(row);
    int id = 0;
    if (file != nullptr && file->GetId(id) && id == fileId) return file;
  }
  return nullptr;
}

CMVJorvoItem* CFVFilesListbox::GetDeckItem(int deck) {
  if (!IsValidDeck(deck)) return nullptr;
  // Held to the end, so the deck's entry cannot be exchanged under this lock while its record is
  // in use. The mutex is recursive, so code called from here may lock it again on the same thread.
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  CPlaylistEntry* entry = m_decks[deck].get();
  CFileInfo* record = entry != nullptr ? entry->GetFileInfo(true) : nullptr;
  if (record == nullptr) return nullptr;
  // Matching by library id finds this list's own row for a title. Records without an id, or with
  // one not listed here, go to the base's lookup.
  if (record->HasFileID())
    if (CFVFileItem* row = FindItemById(record->GetFileID())) return row;
  return CFTFVItemListbox::GetDeckItem(deck);
}

// Splits the lowered path at its last backslash: "C:\Musik\Lied.mp3" gives the name "lied.mp3" and
// the directory "c:\musik\". Name, folder tail and volume must all fit. The search does not stop
// at a hit, so the last of several matching rows is returned.
CFVFileItem* CFVFilesListbox::FindItemByPath(const wchar_t* path, LONG volumeId) {
  if (path == nullptr) return nullptr;
  // Lowered as the string pool lowers its texts, or umlauts would never meet.
  const OvOSAL::OvString lower(sonvera::text::Lower(path).c_str());
  const wchar_t* text = lower;
  const wchar_t* slash = wcsrchr(text, L'\\');
  const OvOSAL::OvString name(slash != nullptr ? slash + 1 : text);
  const OvOSAL::OvString directory = slash != nullptr ? lower.Left(static_cast<int>(slash - text) + 1) : OvOSAL::OvString();
  CFVFileItem* match = nullptr;
  for (COV_OVTLCViewItem* row = GetChildItem(nullptr); row != nullptr; row = GetNextItem(row)) {
    auto* file = dynamic_cast<CFVFileItem*>(row);
    if (file == nullptr || file->GetFileNameText() == nullptr) continue;
    if (wcscmp(file->GetFileNameText()->GetLowerText(), name) != 0) continue;
    const TFTFVString* folder = file->GetDirectory();
    const wchar_t* folderText = folder != nullptr ? folder->GetLowerText() : L"";
    // The pooled folder may carry the volume's root or not: compare its tail.
    const size_t folderLength = wcslen(folderText), wanted = wcslen(directory);
    // A pooled "\musik\" of 7 characters is compared with "c:\musik\" of 9 from offset 2 and fits.
    // The length test comes first because the unsigned subtraction would wrap for a longer folder.
    if (folderLength > wanted || wcscmp(static_cast<const wchar_t*>(directory) + (wanted - folderLength), folderText) != 0)
      continue;
    CFVolumeInfo* volume = file->GetVolume();
    // On network volumes the full path decides and volumeId is not looked at. Elsewhere the
    // volume's id must match, and a row without a volume never does.
    if (volume != nullptr && volume->GetKind() == CFVolumeInfo::eNetwork) {
      if (sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(file->GetFullPath()), path)) match = file;
    } else if (volume != nullptr && volume->GetId() == volumeId) {
      match = file;
    }
  }
  return match;
}

// Stops counting at kManyRows, so a long list is not walked to its end.
bool CFVFilesListbox::HasManyRows() {
  int count = 0;
  for (COV_OVTLCViewItem* row = GetChildItem(nullptr); row != nullptr; row = GetNextVisibleItem(row))
    if (IsRowShown(row) && ++count >= kManyRows) return true;
  return false;
}

void CFVFilesListbox::SelectAlbum(const wchar_t* album) {
  if (album == nullptr || m_pView == nullptr) return;
  // With Shift or Ctrl held the album is added to the selection; otherwise it replaces it.
  if (!Shift() && !Ctrl()) CFilesListboxPlayable::SelectAll(false);
  bool any = false;
  for (COV_OVTLCViewItem* row = GetChildItem(nullptr); row != nullptr; row = GetNextItem(row)) {
    const TFTFVString* text = AlbumOf(row);
    // Compares texts without regard to case, since the caller passes a plain string and not a
    // pooled one. Hidden rows are left unselected.
    if (text == nullptr || !IsRowShown(row) || !sonvera::text::EqualsNoCase(text->GetText(), album)) continue;
    CFilesListboxPlayable::SelectItem(row, true, true);
    any = true;
  }
  if (!any) return;
  m_selectionNotified = true;
  IFVFilesListboxHost& host = GetFVFilesListboxHost();
  // Sent once for the whole album, and just for the list the host regards as current.
  if (host.IsCurrentList(this)) host.PostToMainWindow(kMsgSelectionByAlbum, 1, static_cast<LPARAM>(-1));
}

// ---- in-place editing ----

bool CFVFilesListbox::EditCell(int column, CFVFileItem* item) {
  // Returns true when the editor window was created. Rows without a library id get a message; the
  // other refusals are silent.
  if (item == nullptr) return false;
  int id = 0;
  if (!item->GetId(id)) {
    views_lists::EnsureFVFilesListboxStrings();
    CString format;
    format.LoadString(IDS_NOT_IN_LIBRARY);
    CString text;
    text.Format(static_cast<const wchar_t*>(format), item->GetName());
    GetFVFilesListboxHost().ShowMessageText(text, MB_ICONINFORMATION | MB_OK);
    return false;
  }
  if (column < 0) return false;
  CFileInfo* record = item->GetFileInfo(true);
  if (record == nullptr) return false;
  const bool region = (record->GetKindFlags() & (CFileInfo::eKindRegion | CFileInfo::eKindHasRegions)) != 0;
  const int drive = record->GetDriveNumber();
  // Drive numbers 0 to 25 stand for the letters A to Z. Others, such as a negative number, never
  // reach the service.
  const bool audioCd = drive >= 0 && drive <= 25 && GetFilesListboxServices().IsAudioCdDrive(drive);
  bool opened = false;
  if (!region && !record->IsVirtual() && !audioCd) {
    // The editor opens over the cell, in screen coordinates.
    RECT cell{};
    RECT row{};
    if (GetItemRectInView(item, &row)) {
      cell = row;
      // Probes along the row's top edge for the cell of the wanted column. If it is not found, the
      // editor gets the whole row's rectangle.
      for (int x = row.left; x < row.right + 2000; ++x) {
        int kind = -1;
        RECT hit{};
        if (!HitTestCell(POINT{x, row.top}, item, &kind, &hit)) break;
        if (kind == column) {
          cell = hit;
          break;
        }
        // Jumps to the cell's last pixel, and the loop's increment enters the next cell: after a
        // cell from 0 to 50, x becomes 49 and then 50. The maximum keeps x from moving backwards.
        x = std::max<int>(x, hit.right - 1);
      }
      ::MapWindowPoints(GetViewHwnd(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
    }
    CColumnEditDlg::RegisterResources();
    auto* editor = new CCEOnFileInfoDlg(column, record, cell, column == 1 ? 1 : 0, this);
    // The modeless editor ends itself (PostNcDestroy), also when its
    // window is destroyed during creation; its template is registered above.
    opened = editor->Create(CColumnEditDlg::IDD, this) != FALSE;
  }
  // Gives back the reference taken by GetFileInfo above, whether or not an editor was opened.
  record->Release();
  return opened;
}

// ---- removing from the library ----

void CFVFilesListbox::RemoveFromLibrary(bool permanently) {
  if (m_pView == nullptr) return;
  // The selection is copied first, because hiding rows and selecting another one further down
  // would disturb a walk over it.
  std::vector<CFVFileItem*> selected;
  for (COV_OVTLCViewItem* row = GetFirstSelectedItem(); row != nullptr; row = GetNextSelectedItem(row))
    if (auto* file = dynamic_cast<CFVFileItem*>(row)) selected.push_back(file);
  if (selected.empty()) return;
  IFVFilesListboxHost& host = GetFVFilesListboxHost();
  bool deleteFiles = false;
  // The host also fills in deleteFiles, which chooses between the two branches below. Any answer
  // but IDYES leaves everything as it was.
  if (host.ConfirmLibraryRemoval(static_cast<int>(selected.size()), deleteFiles) != IDYES) return;

  std::vector<CFileInfo*> files;    // counted
  std::vector<CFileInfo*> regions;  // counted
  auto releaseAll = [](std::vector<CFileInfo*>& records) {
    for (CFileInfo* record : records) record->Release();
    records.clear();
  };
  if (deleteFiles) {
    // A region cannot be deleted on its own: it is left out (and hidden by
    // the file operation) while the other files are still deleted.
    bool regionMet = false;
    for (CFVFileItem* item : selected) {
      CFileInfo* record = nullptr;
      // Ownership of the record moves into one of the two vectors, which are released after the
      // host calls that use them. Rows without a record are passed over.
      if (IsRegionRow(item, &record)) {
        regions.push_back(record);
        regionMet = true;
      } else if (record != nullptr) {
        files.push_back(record);
      }
    }
    if (regionMet) {
      views_lists::EnsureFVFilesListboxStrings();
      GetContentViewHost().ShowMessage(IDS_REGION_NOT_DELETED, MB_ICONWARNING | MB_OK);
    }
    if (!regions.empty()) host.HideRegions(regions);
    if (!files.empty()) host.DeleteFiles(files, permanently);
    releaseAll(files);
    releaseAll(regions);
    // This branch leaves the rows' visibility to others; the hiding and reselecting below belong
    // to removal from the library alone.
    return;
  }

  std::vector<int> ids;
  std::vector<CFVFileItem*> handled;
  for (CFVFileItem* item : selected) {
    CFileInfo* record = nullptr;
    int id = 0;
    if (IsRegionRow(item, &record)) {
      regions.push_back(record);
    } else {
      // The record was needed just for the region test; the library is addressed by id.
      if (record != nullptr) record->Release();
      // A row without a library id has nothing to remove.
      if (!item->GetId(id)) continue;
      ids.push_back(id);
    }
    handled.push_back(item);
  }
  // When nothing but regions is selected there are no ids, and the host's RemoveFromLibrary is not
  // called. If it reports failure, the rows stay visible and selected.
  bool removed = ids.empty() || host.RemoveFromLibrary(ids);
  if (removed) {
    COV_OVTLCViewItem* after = nullptr;
    if (!handled.empty()) {
      std::set<COV_OVTLCViewItem*> gone(handled.begin(), handled.end());
      COV_OVTLCViewItem* last = handled.back();
      // The next selection is sought before any row is hidden, while the neighbours can still be
      // walked. With rows A to E and B and D handled, it is E. With D and E handled nothing
      // follows, so the walk back from E finds C.
      for (after = GetNextVisibleItem(last); after != nullptr && (gone.count(after) != 0 || !IsRowShown(after));
           after = GetNextVisibleItem(after)) {
      }
      if (after == nullptr)
        for (after = GetPrevVisibleItem(last); after != nullptr && (gone.count(after) != 0 || !IsRowShown(after));
             after = GetPrevVisibleItem(after)) {
        }
    }
    for (CFVFileItem* item : handled) {
      // The rows stay in the list as objects: they are marked as filtered out and hidden, not
      // deleted.
      item->SetPassesItemFilter(false);
      ShowItem(item, false);
    }
    // The casts are unchecked and rely on the list's rows being CFTFVItem objects.
    if (after != nullptr) CFTFVItemListbox::SelectItem(static_cast<CFTFVItem*>(static_cast<CMVJorvoItem*>(after)), true, false);
  }
  if (!regions.empty()) host.HideRegions(regions);
  releaseAll(regions);
}
