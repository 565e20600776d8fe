// The library side of the artist items: loading every distinct artist text
// and writing a new name into the files of one spelling.

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/mfc/String.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/Cursor.h"
#include "tagtools/ArtistMatching.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

namespace {

// Holds the wait cursor for its own lifetime; the destructor puts the earlier cursor back, so an
// early return of the owner restores it too.
class WaitCursor {
 public:
  WaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_previous); }

 private:
  HCURSOR m_previous;
};

// The audio files the library shows: media type 1 and the shown locations,
// without hidden or flagged rows. Null when a part cannot be built.
TOVDBPtr<IOVDBCondition> ShownAudioCondition() {
  TOVDBPtr<IOVDBCondition> audio, location;
  if (IOVDBCondition::ConstructMediatype(&audio, 1) != 0 || !audio) return {};
  if (IOVDBCondition::ConstructLocation(&location, 2, 3) != 0 || !location) return {};
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(audio.Get(), location.Get(), ovdba::ovdbopAnd);
  if (!condition || !CDatabaseHandler::AddVisibilityCondition(condition, true, true)) return {};
  return condition;
}

}  // namespace

// IsLoaded stays false when the database does not open, the condition cannot be built or an item
// cannot be added. A query that cannot be set up or run counts as loaded with no names.
CID3ArtistCollection::CID3ArtistCollection() {
  WaitCursor wait;
  if (!CDatabaseHandler::GetInstance().EnsureOpen()) return;
  TOVDBPtr<IOVDBCondition> condition = ShownAudioCondition();
  if (!condition) return;
  TOVDBPtr<IOVDBRead> read;
  ovdba::TOVDBColumnsOfInterest columns;
  columns.set(ovdba::ovdbciArtist);
  if (IOVDBRead::ConstructEnhancedGroupedView(condition.Get(), &read) != 0 || !read ||
      read->AddColumnOfInterest(columns, FALSE) != 0 || read->Execute(-1) != 0) {
    m_bLoaded = true;
    return;
  }
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) break;
    CString text;
    // Add sorts with Compare, which throws for an item without a name, so empty artists must be
    // left out before that.
    if (row->GetArtist(text) != 0 || text.IsEmpty()) continue;
    auto* item = new CID3ArtistItem;
    // A new item has a count of 0. This reference keeps it alive through Add, which takes one of
    // its own for the list; the Release below then leaves the list as owner, or deletes the item
    // when Add refused it.
    item->AddRef();
    item->SetName(static_cast<const wchar_t*>(text));
    const bool added = Add(item);
    item->Release();
    if (!added) {
      // All or nothing: a partly filled list is not kept.
      RemoveAll();
      return;
    }
  }
  m_bLoaded = true;
}

bool CID3ArtistItem::WriteName(const wchar_t* newName, CWriteContentInfo& writer) {
  if (newName == nullptr) throw CID3ItemFailure();
  // The comparison is exact, so a new name that differs only in case is still written.
  if (m_sName == newName) return true;
  TOVDBPtr<IOVDBCondition> shown = ShownAudioCondition();
  if (!shown) return false;
  TOVDBPtr<IOVDBCondition> artist;
  if (IOVDBCondition::ConstructTextColumn(&artist, ovdba::ovdbciArtist, m_sName.c_str(), ovdba::ovdbcmpEqual, TRUE) !=
          0 ||
      !artist)
    return false;
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(shown.Get(), artist.Get(), ovdba::ovdbopAnd);
  if (!condition) return false;
  TOVDBPtr<IOVDBRead> read;
  // A query that cannot be run is answered like one without rows.
  if (IOVDBRead::Construct(condition.Get(), &read) != 0 || !read ||
      read->AddColumnOfInterest(CDatabaseHandler::GetFileColumns(), FALSE) != 0 || read->Execute(-1) != 0)
    return true;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) break;
    auto* record = new CFileInfo;
    record->AddRef();
    // A row that cannot be turned into a record is passed over, and the loop goes on with the next
    // one.
    if (CDatabaseHandler::FillFileInfo(*record, *row)) {
      record->SetArtist(newName);
      writer.WriteTags(record, true, true, false);
    }
    record->Release();
  }
  return true;
}

// The group must be another collection than this one, since Remove erases from this list while the
// loop walks the group's. The group's own references keep the members alive meanwhile. After a
// failure the members already written stay removed, and OnGroupReplaced is not called.
bool CID3BaseCollection::ReplaceGroup(CID3BaseCollection& group, const wchar_t* newName) {
  CWriteContentInfo writer(group.GetCount() > 1, true);
  for (const auto& member : group.Items()) {
    if (!member.Get()->WriteName(newName, writer)) return false;
    Remove(member.Get());
  }
  OnGroupReplaced(group, newName);
  return true;
}
