/*
 * Carries the list's drag and drop, its album lookup and the commands on the selected rows. A drag
 * packs the selection into a data source marked with this list, and the same mark lets a later
 * drop recognise its own rows; other data goes to the installed library handler. A lookup that
 * finds several titles turns their ids into a filter for the core. Analysis and mouse releases
 * fetch column 39's controller anew at each call, so a list without that column gets the base
 * behaviour.
 */
#include "views/lists/DBVFilesListbox.h"

#include <algorithm>

#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "config/SettingsLibrary.h"
#include "views/core/DBVCore.h"
#include "views/lists/DBVSimilarityColumn.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FilesListboxServices.h"

namespace {
IDBVLibraryDropHandler g_defaultDropHandler;
// Not owned: whoever installs a handler keeps it alive until another one, or null, takes its
// place.
IDBVLibraryDropHandler* g_dropHandler = nullptr;
}  // namespace

IDBVLibraryDropHandler& GetDBVLibraryDropHandler() {
  return g_dropHandler != nullptr ? *g_dropHandler : g_defaultDropHandler;
}

IDBVLibraryDropHandler* SetDBVLibraryDropHandler(IDBVLibraryDropHandler* handler) {
  IDBVLibraryDropHandler* before = g_dropHandler;
  g_dropHandler = handler;
  return before;
}

// ---- album-lookup result filter ----

CDBVFreeDBResultFilter::CDBVFreeDBResultFilter(const std::vector<int>& fileIds) : m_ids(fileIds) {
  // Matches searches by halving, which needs ascending order; duplicate ids do no harm.
  std::sort(m_ids.begin(), m_ids.end());
}

bool CDBVFreeDBResultFilter::Matches(CFTFVItem* item) {
  // Runs on the core's worker: the item's own library id decides, no record
  // is loaded there.
  auto* file = dynamic_cast<CFVFileItem*>(item);
  int id = 0;
  // A row that is no file item, or has no library id, is filtered out.
  if (file == nullptr || !file->GetId(id)) return false;
  return std::binary_search(m_ids.begin(), m_ids.end(), id);
}

// ---- list box ----

CDBVFilesListbox::CDBVFilesListbox() = default;
CDBVFilesListbox::~CDBVFilesListbox() = default;

bool CDBVFilesListbox::IsOwnDragData(IDataObject* data) {
  if (data == nullptr) return false;
  COvDataObject reader(data);
  CDBVFilesListbox* source = nullptr;
  // The pointer comparison matters: data dragged from another list of this class can yield a
  // source too, but not this one.
  return reader.GetSourceAs(&source) && source == this;
}

HRESULT CDBVFilesListbox::GetDropEffect(IDataObject* data, POINT, COV_OVTLCViewItem*, DWORD, int,
                                        DROPEFFECT* effect) {
  if (IsOwnDragData(data)) {
    if (effect != nullptr) *effect = DROPEFFECT_MOVE;
    return S_OK;
  }
  DROPEFFECT answer = DROPEFFECT_NONE;
  // The handler's effect counts only together with its acceptance; a refusal reports
  // DROPEFFECT_NONE and E_FAIL, whatever was written to answer.
  const bool accepted = GetDBVLibraryDropHandler().CanDropOnLibrary(data, &answer);
  if (effect != nullptr) *effect = accepted ? answer : DROPEFFECT_NONE;
  return accepted ? S_OK : E_FAIL;
}

int CDBVFilesListbox::OnDropData(IDataObject* data, POINT, COV_OVTLCViewItem*) {
  return GetDBVLibraryDropHandler().ImportDroppedFiles(data) ? 1 : 0;
}

int CDBVFilesListbox::FillDragSource(COvDataSource*& source) {
  if (source == nullptr) {
    source = new COvDataSource(this, L"");
    if (source == nullptr) return 1;
  }
  int count = 0;
  for (COV_OVTLCViewItem* row = GetFirstSelectedItem(); row != nullptr && count < kMaxDragItems;
       row = GetNextSelectedItem(row)) {
    auto* item = dynamic_cast<CFVFileItem*>(row);
    // Skipped rows use up no index: file row, other row, file row gives the elements 0 and 1.
    if (item == nullptr) continue;
    const std::wstring path = static_cast<const wchar_t*>(item->GetFullPath());
    source->AddFileElement(new CRCPtr<CMVJorvoItem>(item), path, count);
    ++count;
  }
  return 1;
}

bool CDBVFilesListbox::GetDragDataObject(COvDataObject_Jorvo** data, int) {
  if (data == nullptr) return false;
  *data = nullptr;
  if (GetFirstSelectedItem() == nullptr) return false;
  COvDataSource* source = nullptr;
  // The null pointer makes FillDragSource create the source for this list, which is how
  // IsOwnDragData knows it later.
  FillDragSource(source);
  if (source == nullptr) return false;
  source->SetPreferredDropEffect(DROPEFFECT_MOVE);
  *data = new COvSourceDragData_Jorvo(source);
  return true;
}

bool CDBVFilesListbox::RunAlbumLookup(std::vector<int>* fileIds) { return LookUpAlbumOnList(fileIds); }

bool CDBVFilesListbox::LookUpAlbumOnline() {
  std::vector<int> ids;
  const bool collect = g_regLIRUM_FreeDBResultNode != 0;
  const bool found = RunAlbumLookup(collect ? &ids : nullptr);
  // A single title still answers true but leaves the view unfiltered; without the setting ids
  // stays empty, so no filter is made either.
  if (found && collect && ids.size() > 1) {
    if (auto* core = dynamic_cast<CDBVCore*>(GetCore())) {
      auto* filter = new CDBVFreeDBResultFilter(ids);
      core->SetItemFilter(filter);
      filter->Release();
    }
  }
  return found;
}

COV_OVTLCViewItem* CDBVFilesListbox::PickRowAfterSelection() {
  COV_OVTLCViewItem* first = GetFirstSelectedItem();
  if (first == nullptr || m_pView == nullptr) return nullptr;
  // With rows A to D, selecting B and C gives D; selecting C and D finds nothing below and walks
  // back from C to B.
  for (COV_OVTLCViewItem* row = GetNextItem(first); row != nullptr; row = GetNextItem(row))
    if (!m_pView->IsItemSelected(row)) return row;
  for (COV_OVTLCViewItem* row = GetPrevItem(first); row != nullptr; row = GetPrevItem(row))
    if (!m_pView->IsItemSelected(row)) return row;
  return nullptr;
}

void CDBVFilesListbox::ExcludeFromSimilarity() {
  // Picked before the base runs, while the selection still marks the place in the list.
  COV_OVTLCViewItem* next = PickRowAfterSelection();
  CFVFilesListbox::ExcludeFromSimilarity();
  if (next != nullptr) {
    SelectItemAndCheck(next, true, false);
    SetCurrentItem(next);
  }
}

void CDBVFilesListbox::AnalyseSelection() {
  ILBColumnController* controller = nullptr;
  if (GetColumnController(kSimilarityColumn, &controller) && controller != nullptr) {
    if (auto* column = dynamic_cast<CDBVSimilarityColumn*>(controller)) {
      for (COV_OVTLCViewItem* row = GetFirstSelectedItem(); row != nullptr; row = GetNextSelectedItem(row))
        if (auto* item = dynamic_cast<CDBVFileItem*>(row)) column->AnalyseItem(item, this);
      // GetColumnController hands out a counted controller, so both ways out of this block release
      // it.
      controller->Release();
      return;
    }
    controller->Release();
  }
  CFVFilesListbox::AnalyseSelection();
}

void CDBVFilesListbox::SetSortIndicator(int column, bool descending, int) {
  SetSortColumnById(column, descending ? 1 : 2, 0);
}

void CDBVFilesListbox::OnLeftButtonUp(POINT point, COV_OVTLCViewItem* item) {
  int kind = -1;
  RECT cell{};
  if (item != nullptr && HitTestCell(point, item, &kind, &cell) && kind == static_cast<int>(kSimilarityColumn)) {
    ILBColumnController* controller = nullptr;
    if (GetColumnController(kSimilarityColumn, &controller) && controller != nullptr) {
      if (auto* column = dynamic_cast<CDBVSimilarityColumn*>(controller))
        column->OnCellReleased(dynamic_cast<CMVJorvoItem*>(item), this);
      controller->Release();
    }
  }
  CFVFilesListbox::OnLeftButtonUp(point, item);
}
