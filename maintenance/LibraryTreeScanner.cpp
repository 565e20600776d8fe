/*
 * Walks the library level by level: a scanner turns its level into a query, each row becomes a
 * result, and a result makes the scanner one level deeper. The values chosen on the way down
 * travel in a CDBTSPath that is copied from scanner to result and turned back into conditions by
 * the next First. First has to run before Next, since it creates the read that Next fetches from.
 * Elements supply the conditions and columns along their parent chain, and scanners and results
 * hold them by plain pointer, so elements must outlive both. Abstract elements take part in the
 * same walk with their child list in place of a query.
 */
#include "maintenance/LibraryTreeScanner.h"

#include <cmath>
#include <cwchar>

#include "database/Errors.h"
#include "foundation/OvString.h"
#include "platform/mfc/String.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

namespace {

std::wstring Text(const CString& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

// The column whose text a grouped view shows for a level; the view adds the
// id column beside it.
int TextColumnOf(int code) {
  // Year is its own text. Tempo is missing here because First handles it earlier; for another
  // unlisted code the -1 makes First return null.
  switch (code) {
    case ovdba::ovdbciRefArtistID: return ovdba::ovdbciArtist;
    case ovdba::ovdbciRefGenreID: return ovdba::ovdbciGenre;
    case ovdba::ovdbciRefAlbumID: return ovdba::ovdbciAlbum;
    case ovdba::ovdbciRefSPInstrID: return ovdba::ovdbciSPInstr;
    case ovdba::ovdbciRefSPInstrGroupID: return ovdba::ovdbciSPInstrGroup;
    case ovdba::ovdbciRefSPStyleID: return ovdba::ovdbciSPStyle;
    case ovdba::ovdbciRefSPStyleGroupID: return ovdba::ovdbciSPStyleGroup;
    case ovdba::ovdbciYear: return ovdba::ovdbciYear;
    case ovdba::ovdbciRefDirectoryID: return ovdba::ovdbciDirectory;
    default: return -1;
  }
}

// The level code that selects the tempo branches; the queries themselves name the column
// ovdbciTempo.
constexpr int kTempoCode = 63;

// Empty when the engine cannot join the two; GetCondition reports that as an error, while First
// goes on with the condition it had.
TOVDBPtr<IOVDBCondition> And(IOVDBCondition* first, IOVDBCondition* second) {
  TOVDBPtr<IOVDBCondition> joined;
  if (IOVDBCondition::Combine(&joined, first, second, ovdba::ovdbopAnd) != 0) joined = nullptr;
  return joined;
}

// The id and the text of a level's code in one row; false for no id.
bool ReadLevel(IOVDBDataSet* record, int code, int& id, std::wstring& text) {
  CString s;
  // Starts as a failure, so a code without a case below is reported as having no id.
  HRESULT r = ovdba::OVDB_E_FAIL;
  switch (code) {
    case ovdba::ovdbciRefArtistID:
      // Text and id are read independently, and only the id decides the result: a row with an id
      // but no text still counts as known.
      if (record->GetArtist(s) == 0) text = Text(s);
      r = record->GetArtistID(id);
      break;
    case ovdba::ovdbciRefGenreID:
      if (record->GetGenre(s) == 0) text = Text(s);
      r = record->GetGenreID(id);
      break;
    case ovdba::ovdbciRefAlbumID:
      if (record->GetAlbum(s) == 0) text = Text(s);
      r = record->GetAlbumID(id);
      break;
    case ovdba::ovdbciRefSPInstrID:
      if (record->GetSPInstr(s) == 0) text = Text(s);
      r = record->GetSPInstrID(id);
      break;
    case ovdba::ovdbciRefSPInstrGroupID:
      if (record->GetSPInstrGroup(s) == 0) text = Text(s);
      r = record->GetSPInstrGroupID(id);
      break;
    case ovdba::ovdbciRefSPStyleID:
      if (record->GetSPStyle(s) == 0) text = Text(s);
      r = record->GetSPStyleID(id);
      break;
    case ovdba::ovdbciRefSPStyleGroupID:
      if (record->GetSPStyleGroup(s) == 0) text = Text(s);
      r = record->GetSPStyleGroupID(id);
      break;
    case ovdba::ovdbciYear:
      // The year serves as both id and text.
      r = record->GetYear(id);
      if (r == 0) text = std::to_wstring(id);
      break;
    case kTempoCode: {
      float tempo = 0;
      r = record->GetTempo(tempo);
      if (r == 0) {
        // The fraction is dropped: 128.7 gives the id 128 and the text "128 BPM".
        id = static_cast<int>(std::trunc(tempo));
        text = std::to_wstring(id) + L" BPM";
      }
      break;
    }
    case ovdba::ovdbciRefDirectoryID:
      if (record->GetDirectory(s) == 0) text = Text(s);
      r = record->GetDirectoryID(id);
      break;
    default:
      break;
  }
  return r == 0;
}

}  // namespace

// ---- CDBTSElement -------------------------------------------------------------

CDBTSElement::CDBTSElement(unsigned titleId, CDBTSElement* parent) : m_pParent(parent) {
  CString title;
  // With id 0 or a string resource that cannot be loaded the title stays empty.
  if (titleId != 0 && title.LoadString(titleId)) m_title = Text(title);
  // Only an abstract parent lists its children; another kind of parent just passes on its
  // condition and columns. The destructor does not take the entry back, so a child must live as
  // long as its parent is walked.
  if (auto* abstract = dynamic_cast<CDBTSAbstractElement*>(parent)) abstract->AddChild(this);
  // The default set covers the file name, location, write time, volume name and drive that
  // CDBFileResult reads in its constructor. File size is not among them. SetColumns replaces this
  // set, AddColumn extends it.
  for (int column : {ovdba::ovdbciFilename, ovdba::ovdbciDirectory, ovdba::ovdbciDrive, ovdba::ovdbciVolumeName,
                     ovdba::ovdbciVolumeSerial, ovdba::ovdbciLocation, ovdba::ovdbciLastWriteTime})
    m_columns.set(static_cast<size_t>(column));
}

CDBTSElement::~CDBTSElement() = default;

HRESULT CDBTSElement::GetCondition(IOVDBCondition** out) {
  *out = nullptr;
  // An element without its own condition hands on its parent's; the error arises when the chain
  // ends with none.
  if (!m_condition) return m_pParent != nullptr ? m_pParent->GetCondition(out) : ovdba::OVDB_E_FAIL;
  TOVDBPtr<IOVDBCondition> inherited;
  // A parent without a condition is no error here: the own condition is then returned alone.
  if (m_pParent != nullptr && m_pParent->GetCondition(&inherited) == 0 && inherited) {
    TOVDBPtr<IOVDBCondition> joined = And(m_condition.Get(), inherited.Get());
    // Reported as a failure instead of returning the own condition alone, which would select more
    // than the parent allows.
    if (!joined) return ovdba::OVDB_E_FAIL;
    *out = joined.Detach();
    return 0;
  }
  // The caller gets a reference of its own, as in the joined case, and has to release it.
  m_condition->AddRef();
  *out = m_condition.Get();
  return 0;
}

// An index outside the set is ignored. On an element with a parent the column is stored but
// GetColumns does not see it.
void CDBTSElement::AddColumn(int column) {
  if (column >= 0 && static_cast<size_t>(column) < m_columns.size()) m_columns.set(static_cast<size_t>(column));
}

const ovdba::TOVDBColumnsOfInterest& CDBTSElement::GetColumns() const {
  const CDBTSElement* root = this;
  while (root->m_pParent != nullptr) root = root->m_pParent;
  return root->m_columns;
}

std::wstring& CDBTSElement::UnknownText() {
  // One text for the whole process, changed through the returned reference. Results copy it when
  // they are made, so a change shows in later results only.
  static std::wstring text;
  return text;
}

std::wstring& CDBTSElement::DriveFolderText() {
  static std::wstring text;
  return text;
}

// ---- CDBTSDistinctElement -----------------------------------------------------

CDBTSDistinctElement::CDBTSDistinctElement(unsigned titleId, CDBTSElement* parent, int level0, int level1,
                                           int level2, int level3)
    : CDBTSElement(titleId, parent), m_levels{level0, level1, level2, level3} {}

int CDBTSDistinctElement::GetLevelColumn(int level) const {
  // Level 4 is a regular question: below four codes the scanner asks for it, and -1 tells it to
  // list files.
  if (level < 0 || level > 3) return -1;
  return m_levels[level];
}

// Starts at level 0 with no values fixed; if the first code is already -1, the files are listed at
// once.
IScanner* CDBTSDistinctElement::CreateScanner() { return new CDBDistinctScanner(this, 0, CDBTSPath()); }

// ---- CDBDistinctScanner -------------------------------------------------------

CDBDistinctScanner::CDBDistinctScanner(CDBTSDistinctElement* element, int level, const CDBTSPath& path)
    : m_pElement(element), m_nLevel(level), m_path(path) {}

IScannerResult* CDBDistinctScanner::First() {
  // First may be called again to restart the level: numbering of equal names and any read in
  // progress begin anew.
  m_names.clear();
  m_read = nullptr;
  TOVDBPtr<IOVDBCondition> condition;
  // Without an element condition the values of the path alone restrict the read.
  if (m_pElement->GetCondition(&condition) != 0) condition = nullptr;
  // The values of the levels above, nearest first, each in front of what is
  // built so far; a value that cannot be put into a condition leaves its
  // level out.
  for (int level = m_nLevel - 1; level >= 0; --level) {
    // With levels genre and artist and the path 5, 12, the scanner at level 2 first adds artist 12
    // to the element's condition, then puts genre 5 in front of that.
    const int code = m_pElement->GetLevelColumn(level);
    if (code < 0) break;
    TOVDBPtr<IOVDBCondition> fixed;
    HRESULT r;
    if (code == kTempoCode) {
      r = m_path.known[level]
              ? IOVDBCondition::ConstructFloatColumn(&fixed, ovdba::ovdbciTempo,
                                                     static_cast<float>(m_path.values[level]), ovdba::ovdbcmpEqual)
              : IOVDBCondition::ConstructNumberColumnOrNull(&fixed, ovdba::ovdbciTempo, nullptr,
                                                              ovdba::ovdbcmpEqual);
    } else if (m_path.known[level]) {
      r = IOVDBCondition::ConstructNumberColumn(&fixed, code, m_path.values[level], ovdba::ovdbcmpEqual);
    } else {
      // An unknown value asks for rows whose column is null, so the entry for missing values opens
      // those rows and not the ones with id 0.
      r = IOVDBCondition::ConstructNumberColumnOrNull(&fixed, code, nullptr, ovdba::ovdbcmpEqual);
    }
    if (r != 0 || !fixed) continue;
    if (!condition) {
      condition = fixed;
    } else if (TOVDBPtr<IOVDBCondition> joined = And(fixed.Get(), condition.Get())) {
      // Reached only when joining worked; otherwise the condition stays as it was before this
      // level.
      condition = joined;
    }
  }
  const int code = m_pElement->GetLevelColumn(m_nLevel);
  TOVDBPtr<IOVDBRead> read;
  ovdba::TOVDBColumnsOfInterest columns;
  HRESULT r = ovdba::OVDB_E_FAIL;
  // Past the last code come the files: each record is wanted, so the read is not distinct and
  // takes the top element's full column set.
  if (code < 0) {
    r = IOVDBRead::Construct(condition.Get(), &read);
    if (r == 0 && read) r = read->AddColumnOfInterest(m_pElement->GetColumns(), FALSE);
  } else if (code == kTempoCode) {
    r = IOVDBRead::Construct(condition.Get(), &read);
    columns.set(ovdba::ovdbciTempo);
    // A plain read does no grouping, so the distinct flag is what reduces it to one row per tempo.
    if (r == 0 && read) r = read->AddColumnOfInterest(columns, TRUE);
  } else if (TextColumnOf(code) >= 0) {
    // This view groups by itself, hence no distinct flag.
    r = IOVDBRead::ConstructEnhancedGroupedView(condition.Get(), &read);
    columns.set(static_cast<size_t>(TextColumnOf(code)));
    if (r == 0 && read) r = read->AddColumnOfInterest(columns, FALSE);
  }
  // The member is set only after Execute succeeded, so Next returns null after a failed First.
  if (r != 0 || !read || read->Execute(-1) != 0) return nullptr;
  m_read = read;
  return Next();
}

IScannerResult* CDBDistinctScanner::Next() {
  if (!m_read) return nullptr;
  TOVDBPtr<IOVDBDataSet> record;
  // The end of the rows and a failed fetch look the same to the caller. Dropping the read makes
  // further calls return null until First runs again.
  if (m_read->Fetch(&record) != 0 || !record) {
    m_read = nullptr;
    return nullptr;
  }
  if (m_pElement->GetLevelColumn(m_nLevel) < 0) return new CDBFileResultDistinct(m_pElement, m_path, record.Get());
  // The scanner is passed for numbering equal folder names and is used only during construction;
  // the result keeps no link to it.
  return new CDBDistinctResult(*this, m_pElement, m_path, m_nLevel, record.Get());
}

IScanner* CDBDistinctScanner::GetParentScanner() {
  if (m_nLevel <= 0) {
    // Above the top level lies the layout element, if the parent is an abstract one. The returned
    // scanner is not positioned, so its walk starts with First.
    auto* abstract = dynamic_cast<CDBTSAbstractElement*>(m_pElement->GetParent());
    return abstract != nullptr ? new CDBAbstractScanner(abstract) : nullptr;
  }
  if (m_pElement->GetLevelColumn(m_nLevel - 1) < 0) return nullptr;
  // The whole path can be passed because First uses only the values above its own level: going
  // from level 2 to 1 with the path 5, 12, just the 5 still counts.
  return new CDBDistinctScanner(m_pElement, m_nLevel - 1, m_path);
}

std::wstring CDBDistinctScanner::MakeUniqueName(const std::wstring& name) {
  // A new name is inserted with count 0, so its first use makes it 1 and returns it unchanged. The
  // counts belong to this scanner and last until the next First.
  int& count = m_names[name];
  if (++count == 1) return name;
  // Room for the longest int with its space and brackets.
  wchar_t suffix[32];
  std::swprintf(suffix, std::size(suffix), L" (%i)", count);
  return name + suffix;
}

// ---- CDBDistinctResult --------------------------------------------------------

CDBDistinctResult::CDBDistinctResult(CDBDistinctScanner& scanner, CDBTSDistinctElement* element,
                                     const CDBTSPath& path, int level, IOVDBDataSet* record)
    : m_pElement(element), m_path(path), m_nLevel(level) {
  const int code = element->GetLevelColumn(level);
  int id = 0;
  std::wstring text;
  // Adds this level's value to the copied path, which the scanner below turns into a condition.
  if (ReadLevel(record, code, id, text)) {
    m_path.values[level] = id;
    m_path.known[level] = true;
  } else {
    m_path.values[level] = 0;
    m_path.known[level] = false;
    // The text may have been read although the id was missing; clearing it lets the entry show the
    // unknown text.
    text.clear();
  }
  if (code == ovdba::ovdbciRefDirectoryID && m_path.known[level]) {
    // The folder's own name: the last part of its path.
    while (!text.empty() && text.back() == L'\\') text.pop_back();
    // "\Music\Live\" has lost its trailing backslash by now and is cut to "Live"; a root of
    // backslashes alone is already empty.
    const size_t cut = text.rfind(L'\\');
    if (cut != std::wstring::npos) text.erase(0, cut + 1);
    if (!text.empty()) {
      // Folders in different places can share a last part. The number only tells the shown texts
      // apart, the id in the path selects the folder.
      text = scanner.MakeUniqueName(text);
    } else {
      // A drive's root folder.
      DWORD location = 0;
      CString volume;
      CString drive;
      const std::wstring& format = CDBTSElement::DriveFolderText();
      // If the format is not loaded or the row lacks location or volume name, the text stays empty
      // and ends as the unknown text.
      if (!format.empty() && record->GetLocation(location) == 0 && record->GetVolumeName(volume) == 0) {
        std::wstring root = L"-";
        if (record->GetDrive(drive) == 0) root = Text(drive);
        OvOSAL::OvString filled;
        // The format must take two strings, volume name then drive. With "Laufwerksordner auf %s
        // (%s)", volume DATA and no drive, the text is "Laufwerksordner auf DATA (-)".
        filled.Format(format.c_str(), static_cast<const wchar_t*>(volume), root.c_str());
        text = std::wstring(static_cast<const wchar_t*>(filled));
      }
    }
  }
  // Also catches a known id whose text is empty; the path keeps the id, so the entry still opens
  // its own rows.
  if (text.empty()) text = CDBTSElement::UnknownText();
  m_text = text;
}

// One level deeper with this entry's value fixed; after the last code that scanner lists files.
IScanner* CDBDistinctResult::CreateScanner() { return new CDBDistinctScanner(m_pElement, m_nLevel + 1, m_path); }

// ---- CDBFileResult ------------------------------------------------------------

CDBFileResult::CDBFileResult(IOVDBDataSet* record) : m_record(record) {
  CString text;
  if (record->GetFilename(text) == 0) m_name = Text(text);
  // The results are not checked: the members start at 0, and location 0 answers no to each of the
  // four location questions.
  record->GetLocation(m_nLocation);
  record->GetLastWriteTime(m_nLastWrite);
  if (record->GetVolumeName(text) == 0) m_volumeName = Text(text);
  // Location 4 is a network volume, as in IsNetwork; for others the drive is left empty, which
  // GetNetworkDrive reports as false.
  if (m_nLocation == 4 && record->GetDrive(text) == 0) m_networkDrive = Text(text);
}

bool CDBFileResult::GetNetworkDrive(std::wstring& drive) const {
  drive = m_networkDrive;
  return !drive.empty();
}

bool CDBFileResult::GetFileSize(LONGLONG& size) { return m_record && m_record->GetFilesize(size) == 0; }

bool CDBFileResult::GetPath(std::wstring& path) {
  CString full;
  const bool available = m_record && m_record->GetFullPath(full) == 0;
  // Each call asks the row again and renews the state IsAvailable remembers; on failure the
  // caller's path is left alone.
  m_pathState = available ? PathState::kAvailable : PathState::kNotAvailable;
  if (available) path = Text(full);
  return available;
}

bool CDBFileResult::IsAvailable() {
  // Asks only if GetPath has not run yet, so repeated calls cost no further path building.
  if (m_pathState == PathState::kNotAsked) {
    std::wstring path;
    GetPath(path);
  }
  return m_pathState == PathState::kAvailable;
}

// ---- CDBTSAbstractElement, CDBAbstractScanner ------------------------------------

IScanner* CDBTSAbstractElement::CreateScanner() { return new CDBAbstractScanner(this); }

IScannerResult* CDBAbstractScanner::First() {
  // Rewinds, so the same scanner can be walked again.
  m_next = 0;
  return Next();
}

IScannerResult* CDBAbstractScanner::Next() {
  // Refers to the element's own list, so a child added during the walk is still reached.
  const auto& children = m_pElement->GetChildren();
  if (m_next >= children.size()) return nullptr;
  return new CDBTSElementResult(children[m_next++]);
}

IScanner* CDBAbstractScanner::GetParentScanner() {
  // The new scanner starts at the parent's first child, not at this element's place among its
  // siblings.
  auto* abstract = dynamic_cast<CDBTSAbstractElement*>(m_pElement->GetParent());
  return abstract != nullptr ? new CDBAbstractScanner(abstract) : nullptr;
}
