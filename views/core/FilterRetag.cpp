// Retagging by drop: titles dragged from the player lists (or values of a
// filter list) onto a genre, artist or album value take that value into
// their tags.

#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/Windows.h"
#include "views/ContentViewHost.h"
#include "views/core/FTFVFilter.h"
#include "views/lists/DBVFilesListbox.h"
#include "views/lists/FVFileItem.h"

namespace {

// The filter columns by their name ids.
enum : int { kGenreColumn = 59490, kArtistColumn = 33452, kAlbumColumn = 59488 };
// Lists whose titles may be retagged by a drop: the main playlist and the library.
constexpr int kMainPlaylistId = 2951;
constexpr int kLibraryListId = 2972;
// Up to this many titles nothing is asked; above the second limit the
// question cannot be switched off.
constexpr int kSilentLimit = 40;
constexpr int kAlwaysAskLimit = 200;
constexpr UINT kManyFilesQuestion = 62377;

// eNone stands for a drag without a provider and for a provider of another kind. Both methods
// below refuse it.
enum class ESource { eNone, ePlayerList, eFilterList };

// The filter list is tried first, so a provider that is both kinds counts as a filter list. listId
// is written only for a player list; the callers preset it to 0, which is not the id of a retagged
// list.
ESource SourceOf(COvDataObject& reader, int* listId) {
  COvDataSourceProvider* provider = nullptr;
  if (!reader.GetSourceProvider(&provider) || provider == nullptr) return ESource::eNone;
  if (dynamic_cast<CFTFVFilterListbox*>(provider) != nullptr) return ESource::eFilterList;
  if (auto* list = dynamic_cast<CJorvoBaseListbox*>(provider)) {
    if (listId != nullptr) *listId = list->GetControlId();
    return ESource::ePlayerList;
  }
  return ESource::eNone;
}

bool IsRetaggedList(int listId) { return listId == kMainPlaylistId || listId == kLibraryListId; }

bool IsAllEntry(CFTFVFilterItem* target) { return dynamic_cast<CFTFVFilterItemAll*>(target) != nullptr; }

// The media records the data carries (counted; the caller releases them).
std::vector<CFileInfo*> CollectRecords(COvDataObject& reader) {
  // Each pointer in the result carries one reference that the caller must release.
  // GetFileInfo(true) already returns a counted record, while the other two ways only lend theirs
  // and need the AddRef; mixing them up would leak a record or free it too early. Elements without
  // a record are skipped, so the result can be shorter than the element list.
  std::vector<CFileInfo*> records;
  for (const COvElementPtr& element : reader.GetElements()) {
    if (auto* held = element->GetValueAs<CRCPtr<CMVJorvoItem>>()) {
      if (auto* file = dynamic_cast<CFVFileItem*>(held->get())) {
        if (CFileInfo* record = file->GetFileInfo(true)) records.push_back(record);  // counted
      } else if (held->get() != nullptr) {
        if (CFileInfo* record = held->get()->GetFileInfo()) {
          record->AddRef();
          records.push_back(record);
        }
      }
    } else if (CFileInfo* record = element->GetValueAs<CFileInfo>()) {
      record->AddRef();
      records.push_back(record);
    }
  }
  return records;
}

}  // namespace

// Judges the source and the target only and does not collect records. A drop that is accepted here
// can therefore still be refused by DropOnValue, for instance when no element holds a record.
HRESULT CStringFilterDefinition::DragOverValue(CFTFVFilterListbox*, COvDataObject_Jorvo* data, CFTFVFilterItem* target,
                                               DWORD* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  if (data == nullptr || target == nullptr || IsAllEntry(target)) return E_FAIL;
  COvDataObject reader(data->GetInterface());
  int listId = 0;
  const ESource source = SourceOf(reader, &listId);
  // DropOnValue collects records under the same condition. The two must stay alike, or the cursor
  // would promise a drop that is then refused.
  if (source == ESource::eFilterList || (source == ESource::ePlayerList && IsRetaggedList(listId))) {
    if (effect != nullptr) *effect = DROPEFFECT_MOVE;
    return S_OK;
  }
  return E_FAIL;
}

// Collects the records, may move the selection, asks when there are many, then sets the value in
// each record and queues its tags. An unsuitable source, an empty collection and a declined
// question all end in E_FAIL with no record changed, though by the time of the question the
// selection may already have moved.
HRESULT CStringFilterDefinition::DropOnValue(CFTFVFilterListbox* list, COvDataObject_Jorvo* data,
                                             CFTFVFilterItem* target) {
  if (data == nullptr || target == nullptr || IsAllEntry(target)) return E_FAIL;
  COvDataObject reader(data->GetInterface());
  int listId = 0;
  const ESource source = SourceOf(reader, &listId);
  std::vector<CFileInfo*> records;
  if (source == ESource::eFilterList || (source == ESource::ePlayerList && IsRetaggedList(listId)))
    records = CollectRecords(reader);
  // Gives back the references from CollectRecords on every way out, early returns included. It
  // refers to the vector instead of copying it, so it is declared after it and the vector must
  // keep its entries until the end.
  struct Releaser {
    std::vector<CFileInfo*>& records;
    ~Releaser() {
      for (CFileInfo* r : records) r->Release();
    }
  } releaser{records};
  if (source == ESource::eFilterList && !records.empty() && list != nullptr) {
    CFTFVFilterListbox* from = nullptr;
    reader.GetSourceAs(&from);
    COV_OVTLCViewItem* selected = list->GetFirstSelectedItem();
    const bool allSelected = selected != nullptr && selected == list->GetAllRow();
    // A drag within this list moves the selection to the target. One from another list does so
    // too, unless the all row is the first selected item here. If the source list cannot be told,
    // from stays null and only the second test decides.
    if (from == list || !allSelected) list->SelectItemNotify(target, true, false);
  }
  if (records.empty()) return E_FAIL;

  const CString value = target->GetKeyText();
  const int count = static_cast<int>(records.size());
  if (!GetContentViewHost().ConfirmManyFiles(count, kSilentLimit, kAlwaysAskLimit, kManyFilesQuestion)) return E_FAIL;

  // The inner block ends the writer, and with it the wait for the queued writes, before the old
  // cursor comes back.
  HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  (void)media_detail::COrvelFM::GetInstance();
  {
    // The writer's end waits for the writes it queued.
    CWriteContentInfo writer(count > 1, true);
    for (CFileInfo* record : records) {
      // The column is the same for all records, so one without a tag field ends the loop at the
      // first record and nothing is written.
      const int column = GetNameId();
      if (column == kAlbumColumn)
        record->SetAlbum(value);
      else if (column == kArtistColumn)
        record->SetArtist(value);
      else if (column == kGenreColumn)
        record->SetGenre(value);
      else
        break;  // a column without a tag field
      writer.WriteTags(record, true, true, false);
    }
  }
  ::SetCursor(before);
  return S_OK;
}

// Appends to what out already holds. False means that there are no values and out is unchanged.
bool CStringFilterDefinition::CopyValues(CStringArray& out) {
  if (m_values.empty()) return false;
  for (CFTFVFilterItem* value : m_values) out.Add(value->GetKeyText());
  return true;
}

HRESULT CFTFVFilterListbox::GetDropEffect(IDataObject* data, POINT, COV_OVTLCViewItem* item, DWORD, int,
                                          DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  COvDataObject_Jorvo* own = COvDataObject_Jorvo::FromDataObject(data);
  // The cast of a null item gives null, so a point over no row is refused by the same test as a
  // row of another kind.
  auto* target = dynamic_cast<CFTFVFilterItem*>(item);
  if (m_pDefinition == nullptr || own == nullptr || target == nullptr) return E_FAIL;
  DWORD answer = DROPEFFECT_NONE;
  const HRESULT hr = m_pDefinition->DragOverValue(this, own, target, &answer);
  if (effect != nullptr) *effect = answer;
  return hr;
}

// Repeats the checks of GetDropEffect, since the drop arrives by a call of its own, and reports 1
// only for S_OK.
int CFTFVFilterListbox::OnDropData(IDataObject* data, POINT, COV_OVTLCViewItem* item) {
  COvDataObject_Jorvo* own = COvDataObject_Jorvo::FromDataObject(data);
  auto* target = dynamic_cast<CFTFVFilterItem*>(item);
  if (m_pDefinition == nullptr || own == nullptr || target == nullptr) return 0;
  return m_pDefinition->DropOnValue(this, own, target) == S_OK ? 1 : 0;
}
