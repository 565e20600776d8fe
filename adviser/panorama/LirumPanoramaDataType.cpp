/*
 * Turns a song into coordinates for a 3D view: an axis type takes a similarity value, a library
 * field or a constant and scales it to a number, for most fields around -1 to 1. GetPosition and
 * GetPositionFromRow choose the reading by the type's kind, so a caller can pass both a source and
 * an item and let the type pick. CLirumPanoramaDataDefinition owns counted references to the
 * types, and presets name axes by (value, kind) pairs of the sort FindIndex resolves to list
 * positions. The similarity source and the date reference source are process-wide pointers;
 * install them before the list is built, because names and date ranges are fixed in the
 * constructors.
 */
#include "adviser/panorama/LirumPanoramaDataType.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <cwctype>
#include <cwchar>

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "platform/win32/resources/StringTable.h"
#include "views/core/FTFVStringPool.h"
#include "platform/win32/system/Time.h"
#include "views/lists/FVFileItem.h"

namespace {

// Ids used by the library fields come as a name, a low-end label and a high-end label, such as 20,
// 21 and 22 for the album. The text with %s is handed out unformatted, so its user has to fill it
// in.
const sonvera::win32::StringResource kStrings[] = {
    {64676, L"Farbkreis"},
    {64677, L"Galaxis"},
    {64897, L"Die Datei \"%s\" konnte nicht gelesen werden. Bitte \u00fcberpr\u00fcfen Sie die Installation."},
    {16, L"K\u00fcnstlername"},     {17, L"K\u00fcnstler 0"},       {18, L"K\u00fcnstler Z"},
    {19, L"Datenbank"},             {20, L"Albumname"},             {21, L"Album 0"},
    {22, L"Album Z"},               {23, L"Titelname"},             {24, L"Titel 0"},
    {25, L"Titel Z"},               {27, L"Genre"},                 {28, L"Genre 0"},
    {29, L"Genre Z"},               {59513, L"Titell\u00e4nge"},    {64006, L"Wertung"},
    {64673, L"------------"},       {64690, L"Hinzugef\u00fcgt"},   {64691, L"Zuletzt gespielt"},
    {64696, L"Yellow Bubble"},      {64697, L"Blue Star"},          {64711, L"Rock Street"},
    {64712, L"Mixed Colours"},      {64713, L"Horizont"},           {64714, L"Vertical"},
    {64715, L"Jazz-Galaxis"},       {64716, L"Elektro-Wolke"},      {64858, L"vor langem"},
    {64859, L"vor kurzem"},         {64860, L"\u00e4lteste"},       {64861, L"neueste"},
    {64862, L"keine Sterne"},       {64863, L"5 Sterne"},           {64864, L"Erscheinungsjahr"},
    {64865, L"kurz"},               {64866, L"lang"},               {64867, L"selten"},
    {64868, L"oft"},                {64869, L"Abspielh\u00e4ufigkeit"},
};

// Without a source of the program's: no analysis object, so no songs.
class CNoSimilarity : public ILirumPanoramaSimilarity {
 public:
  bool HasSimilarityObject() override { return false; }
  // -1 is also what an installed source gives for a song without a value, so callers need no
  // separate case. The inherited GetAxisDimensions returns an empty list, which keeps similarity
  // axes out of the built list.
  float GetAxisValue(int, ULONG, ULONG) override { return -1.0f; }
};

// Static, so the pointer GetLirumPanoramaSimilarity falls back to stays valid while the program
// runs.
CNoSimilarity g_none;
std::atomic<ILirumPanoramaSimilarity*> g_similarity{nullptr};
std::atomic<LirumPanoramaReferenceSource> g_referenceSource{nullptr};

std::uint64_t NowFileTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The high half must be widened before the shift; shifting a 32-bit DWORD by 32 would be
  // undefined.
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// 1 January twenty years before the current UTC year, at the current UTC time of day.
std::uint64_t TwentyYearsBefore(std::uint64_t now) {
  // The reverse split: the first cast keeps the low 32 bits, the shift supplies the high ones.
  FILETIME nowTime{static_cast<DWORD>(now), static_cast<DWORD>(now >> 32)};
  SYSTEMTIME st{};
  FileTimeToSystemTime(&nowTime, &st);
  // Because month and day go back to 1 January, the span is between twenty and twenty-one years: a
  // time in mid-2024 gives 1 January 2004.
  st.wYear = static_cast<WORD>(st.wYear - 20);
  st.wMonth = 1;
  st.wDay = 1;
  st.wDayOfWeek = 0;
  FILETIME reference{};
  if (!SystemTimeToFileTime(&st, &reference)) return 0;
  return (static_cast<std::uint64_t>(reference.dwHighDateTime) << 32) | reference.dwLowDateTime;
}

// Gives null both for a null item and for an item of another class, so the callers' single null
// check covers both.
CFVFileItem* FileItem(CFTFVItem* item) { return dynamic_cast<CFVFileItem*>(item); }

}  // namespace

// Looks up a text by id and returns an own copy; an id that is not found gives an empty string,
// not an error.
std::wstring LirumPanoramaString(UINT id) {
  static std::once_flag once;
  // Must come before the lookup. call_once makes threads that arrive together wait until the
  // registration is done.
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
  // its length. That text need not end in a zero, so the copy below is bounded by the length.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

ILirumPanoramaSimilarity* GetLirumPanoramaSimilarity() {
  ILirumPanoramaSimilarity* source = g_similarity.load();
  return source != nullptr ? source : &g_none;
}

// Only the pointer is stored and nothing here deletes it. The caller must keep the source alive
// while anyone may still use a pointer obtained from GetLirumPanoramaSimilarity, even after
// replacing it.
void SetLirumPanoramaSimilarity(ILirumPanoramaSimilarity* source) { g_similarity.store(source); }

// ---- base ----

CLirumPanoramaDataTypeBase::CLirumPanoramaDataTypeBase(std::wstring name, std::wstring minLabel,
                                                       std::wstring maxLabel, int kind)
    : m_strName(std::move(name)), m_strMinLabel(std::move(minLabel)), m_strMaxLabel(std::move(maxLabel)),
      m_nKind(kind) {}

// Objects start with a count of 1, held by whoever called new. The count is copied to a local
// because the member no longer exists after the delete.
ULONG CLirumPanoramaDataTypeBase::Release() {
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// Only the argument that fits the kind is used: a similarity axis ignores the item, a library axis
// ignores the source and the song id. Fixed types override this method, so the default branch is
// for a kind without a reading of its own.
float CLirumPanoramaDataTypeBase::GetPosition(ILirumPanoramaSimilarity* similarity, ULONG songLow, ULONG songHigh,
                                              CFTFVItem* item) const {
  switch (m_nKind) {
    case eKindSimilarity:
      return ValueFromSimilarity(similarity, songLow, songHigh);
    case eKindDatabase:
      return ValueFromItem(item);
    default:
      return 0.0f;
  }
}

// The same choice as GetPosition with a row in place of the item, so a song can be placed straight
// from a query result. The query must have asked for the columns AddColumns names.
float CLirumPanoramaDataTypeBase::GetPositionFromRow(ILirumPanoramaSimilarity* similarity, ULONG songLow,
                                                     ULONG songHigh, ovdba::IOVDBDataSet* row) const {
  switch (m_nKind) {
    case eKindSimilarity:
      return ValueFromSimilarity(similarity, songLow, songHigh);
    case eKindDatabase:
      return ValueFromRow(row);
    default:
      return 0.0f;
  }
}

CLirumPanoramaFixedData::CLirumPanoramaFixedData(std::wstring name, int id, float value)
    : CLirumPanoramaDataTypeBase(std::move(name), L"", L"", eKindFixed), m_nId(id), m_fValue(value) {}

// ---- similarity ----

CKavrelVisData::CKavrelVisData(ILirumPanoramaSimilarity* similarity, int dimension)
    : CLirumPanoramaDataTypeBase(L"", L"", L"", eKindSimilarity), m_nDimension(dimension) {
  // The source is used here for the texts only and is not kept; values come from the source passed
  // with each call. A failed lookup may have left some strings filled, so all three are set again
  // below.
  if (similarity == nullptr || !similarity->GetAxisTexts(dimension, m_strName, m_strMinLabel, m_strMaxLabel)) {
    wchar_t text[96];
    swprintf(text, std::size(text), L"AXIS %d - the name can't be found in the resource!", dimension);
    m_strName = text;
    m_strMinLabel.clear();
    m_strMaxLabel.clear();
  }
}

float CKavrelVisData::ValueFromSimilarity(ILirumPanoramaSimilarity* similarity, ULONG songLow,
                                          ULONG songHigh) const {
  // A missing source gives the same -1 as a song without a value.
  return similarity != nullptr ? similarity->GetAxisValue(m_nDimension, songLow, songHigh) : -1.0f;
}

// ---- library fields ----

CKavrelVisDBRating::CKavrelVisDBRating()
    : CLirumPanoramaDataTypeBase(LirumPanoramaString(64006), LirumPanoramaString(64862), LirumPanoramaString(64863),
                                 eKindDatabase),
      CKavrelVisDatebase(eRating) {}

float CKavrelVisDBRating::ValueFromItem(CFTFVItem* item) const {
  CFVFileItem* file = FileItem(item);
  BYTE rating = 0;
  if (file == nullptr || !file->GetRating(rating)) return -1.0f;
  // Maps the byte linearly: 0 gives -1, 128 gives 0 and 255 gives about 0.99, so 1 is never quite
  // reached. An unrated song lands at the low end, together with rating 0.
  return rating / 128.0f - 1.0f;
}

float CKavrelVisDBRating::ValueFromRow(ovdba::IOVDBDataSet* row) const {
  BYTE rating = 0;
  if (row == nullptr || FAILED(row->GetUserRating(rating))) return -1.0f;
  return rating / 128.0f - 1.0f;
}

bool CKavrelVisDBRating::AddColumns(CDBColumnIdSet& columns) const {
  columns.set(ovdba::ovdbciUserRating);
  return true;
}

CKavrelVisDBUseCount::CKavrelVisDBUseCount()
    : CLirumPanoramaDataTypeBase(LirumPanoramaString(64869), LirumPanoramaString(64867), LirumPanoramaString(64868),
                                 eKindDatabase),
      CKavrelVisDatebase(eUseCount) {}

// The square root spreads out low counts and squeezes high ones: 0 plays give -1, 36 give 0 and
// 144 give 1. The cap of 441 is 21 squared and gives 21 / 6 - 1 = 2.5, the highest value of this
// axis.
float CKavrelVisDBUseCount::ValueFromItem(CFTFVItem* item) const {
  CFVFileItem* file = FileItem(item);
  const unsigned count = file != nullptr ? file->GetPlayCount() : 0u;
  return std::sqrt(static_cast<float>(std::min(count, 441u))) / 6.0f - 1.0f;
}

float CKavrelVisDBUseCount::ValueFromRow(ovdba::IOVDBDataSet* row) const {
  int count = 0;
  // The row's counter is signed, so a negative one is treated like a failed read; the square root
  // would otherwise give NaN.
  if (row == nullptr || FAILED(row->GetUsageCounter(count)) || count < 0) count = 0;
  return std::sqrt(static_cast<float>(std::min(count, 441))) / 6.0f - 1.0f;
}

bool CKavrelVisDBUseCount::AddColumns(CDBColumnIdSet& columns) const {
  columns.set(ovdba::ovdbciUsageCounter);
  return true;
}

CKavrelVisDBYear::CKavrelVisDBYear(int currentYear)
    : CLirumPanoramaDataTypeBase(LirumPanoramaString(64864), LirumPanoramaString(64860), LirumPanoramaString(64861),
                                 eKindDatabase),
      CKavrelVisDatebase(eYear), m_nCurrentYear(currentYear) {
  // Read once here, so an object living past New Year keeps its old upper end.
  if (m_nCurrentYear == 0) {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    m_nCurrentYear = local.wYear;
  }
  // A clock before 1901 would divide by zero.
  m_nCurrentYear = std::max(m_nCurrentYear, 1901);
}

float CKavrelVisDBYear::ValueFromItem(CFTFVItem* item) const {
  CFVFileItem* file = FileItem(item);
  short year = 1900;
  // The year is set again after a failed read because the getter may have written to it. An
  // unknown year therefore lands at -1, together with 1900.
  if (file == nullptr || !file->GetYear(year)) year = 1900;
  // std::clamp needs its lower bound not above the upper one, which the minimum of 1901 in the
  // constructor ensures. With a current year of 2020, 1900 gives -1, 1960 gives 0 and 2020 gives
  // 1; later years are held at 1.
  const int clamped = std::clamp<int>(year, 1900, m_nCurrentYear);
  return static_cast<float>(clamped - 1900) * 2.0f / static_cast<float>(m_nCurrentYear - 1900) - 1.0f;
}

float CKavrelVisDBYear::ValueFromRow(ovdba::IOVDBDataSet* row) const {
  int year = 1900;
  if (row == nullptr || FAILED(row->GetYear(year))) year = 1900;
  const int clamped = std::clamp<int>(year, 1900, m_nCurrentYear);
  return static_cast<float>(clamped - 1900) * 2.0f / static_cast<float>(m_nCurrentYear - 1900) - 1.0f;
}

bool CKavrelVisDBYear::AddColumns(CDBColumnIdSet& columns) const {
  columns.set(ovdba::ovdbciYear);
  return true;
}

CKavrelVisDBInsertDate::CKavrelVisDBInsertDate(std::uint64_t reference, std::uint64_t now)
    : CKavrelVisDBInsertDate(eInsertDate, 64690, reference, now) {}

// Shared by both date axes, which differ in type id and name. Without an explicit reference each
// construction calls the installed source, so building a full axis list calls it twice, on the
// building thread.
CKavrelVisDBInsertDate::CKavrelVisDBInsertDate(int type, UINT nameId, std::uint64_t reference, std::uint64_t now)
    : CLirumPanoramaDataTypeBase(LirumPanoramaString(nameId), LirumPanoramaString(64858), LirumPanoramaString(64859),
                                 eKindDatabase),
      CKavrelVisDatebase(type) {
  if (now == 0) now = NowFileTime();
  if (reference == 0)
    if (LirumPanoramaReferenceSource source = g_referenceSource.load()) reference = source();
  // A reference after now would turn the axis round.
  m_nReference = reference != 0 && reference < now ? reference : TwentyYearsBefore(now);
  // Half the span from reference to now, so that the reference falls on -1 and now on 1. The check
  // for 0 below protects the division in ValueOfTime.
  const double half = (static_cast<double>(now) - static_cast<double>(m_nReference)) / 2.0;
  m_fHalfRange = half != 0.0 ? static_cast<float>(half) : 1.0f;
}

namespace {
// A row's time stamp as FILETIME ticks; 0 when the getter fails.
template <class Getter>
std::uint64_t RowTime(ovdba::IOVDBDataSet* row, Getter get) {
  SYSTEMTIME time{};
  FILETIME file{};
  if (row == nullptr || FAILED((row->*get)(time)) || !SystemTimeToFileTime(&time, &file)) return 0;
  return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}
}  // namespace

void SetLirumPanoramaReferenceSource(LirumPanoramaReferenceSource source) { g_referenceSource = source; }

// The library's visible titles (visibility mode 3) whose stream flags carry
// the audio bit (column 81 containing 1), oldest insert time first.
std::uint64_t QueryLibraryReferenceTime() {
  using namespace ovdba;
  // Each failing step returns 0, which the date axes take as no reference and answer with their
  // twenty-year fallback.
  TOVDBPtr<IOVDBCondition> visible, audio, both;
  if (FAILED(IOVDBCondition::ConstructVisibility(&visible, 3, FALSE)) || !visible) return 0;
  if (FAILED(IOVDBCondition::ConstructNumberColumn(&audio, ovdbciStreamFlags, 1, ovdbcmpContaining)) || !audio) return 0;
  if (FAILED(IOVDBCondition::Combine(&both, visible, audio, ovdbopAnd)) || !both) return 0;
  TOVDBPtr<IOVDBRead> read;
  if (FAILED(IOVDBRead::Construct(both, &read)) || !read) return 0;
  // The insert time has to be requested as well as sorted by, since it is read from the fetched
  // row afterwards.
  if (FAILED(read->AddColumnOfInterest(TOVDBColumnsOfInterest().set(ovdbciDBInsertTm), FALSE)) ||
      FAILED(read->AddSortOrder(ovdbciDBInsertTm, FALSE)) || FAILED(read->Execute(0)))
    return 0;
  // One fetch is enough: the sort puts the oldest title first. An empty library yields no row and
  // so 0.
  TOVDBPtr<IOVDBDataSet> row;
  if (FAILED(read->Fetch(&row)) || !row) return 0;
  return RowTime(row.Get(), &IOVDBDataSet::GetDBInsertTime);
}

float CKavrelVisDBInsertDate::ValueOfTime(std::uint64_t time) const {
  // Both times become doubles before the subtraction; as unsigned integers, a time before the
  // reference would wrap to a huge number. Nothing is clamped: with reference 1000 and now 3000
  // the half range is 1000, so 2000 gives 0, 4000 gives 2 and 0 gives -2.
  return static_cast<float>((static_cast<double>(time) - static_cast<double>(m_nReference)) / m_fHalfRange - 1.0);
}

float CKavrelVisDBInsertDate::ValueFromItem(CFTFVItem* item) const {
  CFVFileItem* file = FileItem(item);
  // An unknown insert time goes to the middle of the axis, unlike the last-use axis, which puts it
  // at the low end.
  if (file == nullptr || file->GetAdded() == 0) return 0.0f;
  return ValueOfTime(file->GetAdded());
}


float CKavrelVisDBInsertDate::ValueFromRow(ovdba::IOVDBDataSet* row) const {
  const std::uint64_t time = RowTime(row, &ovdba::IOVDBDataSet::GetDBInsertTime);
  return time != 0 ? ValueOfTime(time) : 0.0f;
}

bool CKavrelVisDBInsertDate::AddColumns(CDBColumnIdSet& columns) const {
  columns.set(ovdba::ovdbciDBInsertTm);
  return true;
}

CKavrelVisDBLastUseDate::CKavrelVisDBLastUseDate(std::uint64_t reference, std::uint64_t now)
    : CKavrelVisDBInsertDate(eLastUseDate, 64691, reference, now) {}

float CKavrelVisDBLastUseDate::ValueFromItem(CFTFVItem* item) const {
  CFVFileItem* file = FileItem(item);
  std::uint64_t time = 0;
  // A song without a last-use time counts as the oldest, so it sits at -1 and not in the middle.
  if (file == nullptr || !file->GetLastPlayed(time) || time == 0) return -1.0f;
  return ValueOfTime(time);
}

float CKavrelVisDBLastUseDate::ValueFromRow(ovdba::IOVDBDataSet* row) const {
  const std::uint64_t time = RowTime(row, &ovdba::IOVDBDataSet::GetLastUseTime);
  return time != 0 ? ValueOfTime(time) : -1.0f;
}

bool CKavrelVisDBLastUseDate::AddColumns(CDBColumnIdSet& columns) const {
  columns.set(ovdba::ovdbciLastUseTm);
  return true;
}

CKavrelVisDBDataPlaylen::CKavrelVisDBDataPlaylen()
    : CLirumPanoramaDataTypeBase(LirumPanoramaString(59513), LirumPanoramaString(64865), LirumPanoramaString(64866),
                                 eKindDatabase),
      CKavrelVisDatebase(ePlaylen) {
  // Play length is scaled by logarithm, from 1 second (10000000 units of 100 ns) to 3 hours. Half
  // the distance of the two logarithms is the scale, about 4.64, and the offset then shifts the
  // minimum to -1 and the maximum to 1. The middle, 0, is the geometric mean, about 104 seconds.
  m_fScale = static_cast<float>((std::log(static_cast<double>(m_nMaxLength)) -
                                 std::log(static_cast<double>(m_nMinLength))) / 2.0);
  m_fOffset = static_cast<float>(std::log(static_cast<double>(m_nMinLength)) / m_fScale + 1.0);
}

float CKavrelVisDBDataPlaylen::ValueOfLength(std::uint64_t length) const {
  // Clamping comes before the logarithm, which would be minus infinity for a length of 0. Such a
  // length gives -1, like one second.
  const std::uint64_t clamped = std::clamp(length, m_nMinLength, m_nMaxLength);
  return static_cast<float>(std::log(static_cast<double>(clamped)) / m_fScale - m_fOffset);
}

float CKavrelVisDBDataPlaylen::ValueFromItem(CFTFVItem* item) const {
  CFVFileItem* file = FileItem(item);
  std::uint64_t length = 0;
  if (file == nullptr || !file->GetLength(length)) return -1.0f;
  return ValueOfLength(length);
}

// A row's play length: its end less its start, each the first of the row's
// positions that it has (the in marker or the stream's start; the out
// marker, the stream's end or its length).
float CKavrelVisDBDataPlaylen::ValueFromRow(ovdba::IOVDBDataSet* row) const {
  if (row == nullptr) return -1.0f;
  LONGLONG start = 0, end = 0;
  // The && chain stops at the first getter that succeeds, so the order of the calls is the order
  // of preference. Only when all fail is the position set to 0.
  if (FAILED(row->GetInMarker(start)) && FAILED(row->GetStreamStart(start))) start = 0;
  if (FAILED(row->GetOutMarker(end)) && FAILED(row->GetStreamEnd(end)) && FAILED(row->GetStreamlen(end))) end = 0;
  const LONGLONG length = end - start;
  // An end at or before the start becomes 0 before the cast; a negative difference would otherwise
  // turn into a huge unsigned length and land at the high end.
  return ValueOfLength(length > 0 ? static_cast<std::uint64_t>(length) : 0);
}

bool CKavrelVisDBDataPlaylen::AddColumns(CDBColumnIdSet& columns) const {
  // All five are needed because ValueFromRow falls back from one to the next, depending on what
  // the row holds.
  for (int column : {ovdba::ovdbciStreamlen, ovdba::ovdbciInMarker, ovdba::ovdbciOutMarker, ovdba::ovdbciStreamStart,
                     ovdba::ovdbciStreamEnd})
    columns.set(static_cast<size_t>(column));
  return true;
}

CKavrelVisDBAlphabetBase::CKavrelVisDBAlphabetBase(int type, UINT nameId, UINT minId, UINT maxId)
    : CLirumPanoramaDataTypeBase(LirumPanoramaString(nameId), LirumPanoramaString(minId), LirumPanoramaString(maxId),
                                 eKindDatabase),
      CKavrelVisDatebase(type) {
  float power = 1.0f;
  // Gives the weights 1, 1/27, 1/729 and so on, each letter counting a 27th of the one before it.
  // Their sum, about 1.038, is kept to normalise the result in ValueOfText.
  for (float& weight : m_fWeights) {
    weight = 1.0f / power;
    m_fWeightSum += weight;
    power *= static_cast<float>(m_nBase);
  }
}

std::wstring CKavrelVisDBAlphabetBase::NormaliseKey(const wchar_t* text) {
  std::wstring key;
  for (int i = 0; text != nullptr && text[i] != 0 && i < 5; ++i) {
    wchar_t c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(text[i])));
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    // The lower-case umlauts upper-case to these (towupper may not know them).
    if (c == 0x00E4) c = 0x00C4;
    if (c == 0x00F6) c = 0x00D6;
    if (c == 0x00FC) c = 0x00DC;
    switch (c) {
      case 0x00C4: c = L'A'; break;
      case 0x00D6: c = L'O'; break;
      case 0x00DC: c = L'U'; break;
      case 0x00DF: c = L'S'; break;
      default: break;
    }
    key.push_back(c);
  }
  return key;
}

float CKavrelVisDBAlphabetBase::ValueOfText(const wchar_t* text) const {
  if (text == nullptr || text[0] == 0) return -1.0f;
  const std::wstring key = NormaliseKey(text);
  float sum = 0.0f;
  for (size_t i = 0; i < key.size() && i < static_cast<size_t>(m_nSignificant); ++i) {
    // Anything below A, such as a digit or space, counts as 64 and adds 0; anything above Z counts
    // as 91 and adds 27. A to Z add 1 to 26. A missing position also adds nothing, so "AB" comes
    // before "ABA".
    int code = static_cast<int>(key[i]);
    if (code < m_nLowest) code = m_nBelow;
    if (code > m_nHighest) code = m_nAbove;
    sum += static_cast<float>(code - m_nBelow) * m_fWeights[i];
  }
  // Dividing by the largest possible sum, 27 times the weight sum, maps to the range -1 to 1.
  // "AAAAA" gives 2/27 - 1, about -0.93, "ZZZZZ" about 0.93, and only five characters above Z
  // reach 1.
  return sum / (static_cast<float>(m_nBase) * m_fWeightSum) * 2.0f - 1.0f;
}

float CKavrelVisDBAlphabetBase::ValueOfColumn(CFTFVItem* item, int column) const {
  CFVFileItem* file = FileItem(item);
  if (file == nullptr) return -1.0f;
  // A negative column stands for the title, which is kept apart from the pooled texts. A song with
  // no title is placed by its name instead, while other missing texts go to -1.
  const TFTFVString* text = column < 0 ? file->GetTitle() : file->GetPooledText(column);
  if (column < 0 && (text == nullptr || text->IsEmpty())) return ValueOfText(file->GetName());
  return text != nullptr ? ValueOfText(text->GetText()) : -1.0f;
}

CKavrelVisDBAlphabetAlbum::CKavrelVisDBAlphabetAlbum() : CKavrelVisDBAlphabetBase(eAlbum, 20, 21, 22) {}
float CKavrelVisDBAlphabetAlbum::ValueFromItem(CFTFVItem* item) const { return ValueOfColumn(item, 3); }
CKavrelVisDBAlphabetArtist::CKavrelVisDBAlphabetArtist() : CKavrelVisDBAlphabetBase(eArtist, 16, 17, 18) {}
float CKavrelVisDBAlphabetArtist::ValueFromItem(CFTFVItem* item) const { return ValueOfColumn(item, 0); }
CKavrelVisDBAlphabetGenre::CKavrelVisDBAlphabetGenre() : CKavrelVisDBAlphabetBase(eGenre, 27, 28, 29) {}
float CKavrelVisDBAlphabetGenre::ValueFromItem(CFTFVItem* item) const { return ValueOfColumn(item, 6); }
CKavrelVisDBAlphabetTitle::CKavrelVisDBAlphabetTitle() : CKavrelVisDBAlphabetBase(eTitle, 23, 24, 25) {}
float CKavrelVisDBAlphabetTitle::ValueFromItem(CFTFVItem* item) const { return ValueOfColumn(item, -1); }

// ---- definition ----

CLirumPanoramaDataDefinition::~CLirumPanoramaDataDefinition() { Clear(); }

ULONG CLirumPanoramaDataDefinition::Release() {
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// Gives back the list's own reference on each type; a type someone else has also referenced lives
// on. Entries may be null, since SetAt accepts null.
void CLirumPanoramaDataDefinition::Clear() {
  for (ILirumPanoramaDataType* type : m_types)
    if (type != nullptr) type->Release();
  m_types.clear();
}

// Takes over the reference that new created, so it must not add another. Use SetAt for a type the
// caller goes on holding.
void CLirumPanoramaDataDefinition::Append(ILirumPanoramaDataType* adopted) {
  if (adopted != nullptr) m_types.push_back(adopted);
}

void CLirumPanoramaDataDefinition::SetAt(size_t index, ILirumPanoramaDataType* type) {
  // The new reference is taken before the old one is released. Setting an entry to the type it
  // already holds could otherwise delete that type in between.
  if (type != nullptr) type->AddRef();
  // An index past the end appends without filling the gap: in a list of two, index 9 puts the type
  // at position 2.
  if (index >= m_types.size()) {
    m_types.push_back(type);
    return;
  }
  if (m_types[index] != nullptr) m_types[index]->Release();
  m_types[index] = type;
}

// Rebuilds the list from scratch, so types the list alone held are deleted and earlier positions
// may no longer match. The order is not that of the database type ids: without similarity axes,
// play length has id 5 but position 4. Look positions up with FindIndex.
int CLirumPanoramaDataDefinition::BuildAxisTypes(bool includeSimilarityAxes) {
  Clear();
  Append(new CLirumPanoramaFixedData(LirumPanoramaString(64673), 0, 0.0f));
  if (includeSimilarityAxes) {
    ILirumPanoramaSimilarity* similarity = GetLirumPanoramaSimilarity();
    for (int dimension : similarity->GetAxisDimensions())
      if (dimension != 2270) Append(new CKavrelVisData(similarity, dimension));
  }
  Append(new CKavrelVisDBRating());
  Append(new CKavrelVisDBUseCount());
  Append(new CKavrelVisDBYear());
  Append(new CKavrelVisDBDataPlaylen());
  Append(new CKavrelVisDBInsertDate());
  Append(new CKavrelVisDBLastUseDate());
  Append(new CKavrelVisDBAlphabetArtist());
  Append(new CKavrelVisDBAlphabetAlbum());
  Append(new CKavrelVisDBAlphabetTitle());
  Append(new CKavrelVisDBAlphabetGenre());
  return 1;
}

int CLirumPanoramaDataDefinition::BuildPlaceholders() {
  Clear();
  // The six entries share name and value and differ only in their id, by which FindIndex can tell
  // them apart.
  for (int id = 0; id < 6; ++id) Append(new CLirumPanoramaFixedData(LirumPanoramaString(64673), id, 0.0f));
  return 1;
}

// What value means depends on kind, so both must match: 5 is play length for kind 2 but an entry's
// own id for kind 3. The loop runs to the end, so a later match replaces an earlier one.
int CLirumPanoramaDataDefinition::FindIndex(int value, int kind) const {
  int found = -1;
  for (size_t i = 0; i < m_types.size(); ++i) {
    ILirumPanoramaDataType* type = m_types[i];
    if (type == nullptr || type->GetKind() != kind) continue;
    int id = -1;
    if (kind == ILirumPanoramaDataType::eKindSimilarity) {
      if (auto* vis = dynamic_cast<CKavrelVisData*>(type)) id = vis->GetDimension();
    } else if (kind == ILirumPanoramaDataType::eKindDatabase) {
      // The database type id sits in a second base class unrelated to ILirumPanoramaDataType, so
      // only dynamic_cast can get across to it.
      if (auto* field = dynamic_cast<CKavrelVisDatebase*>(type)) id = field->GetDatabaseType();
    } else if (kind == ILirumPanoramaDataType::eKindFixed) {
      if (auto* fixed = dynamic_cast<CLirumPanoramaFixedData*>(type)) id = fixed->GetId();
    }
    if (id == value) found = static_cast<int>(i);
  }
  return found;
}

// ---- presets ----

CLirumPanoramaDesignTemplate::CLirumPanoramaDesignTemplate(int paletteEntry, int renderer, std::wstring name,
                                                           std::vector<CLirumVisTemplateParameter> parameters)
    : m_nPaletteEntry(paletteEntry), m_nRenderer(renderer), m_strName(std::move(name)),
      m_parameters(std::move(parameters)) {}

// The pointer leads into the template's own vector and must not be used after the template is
// gone. A preset with fewer than five pairs gives null for the missing slots.
const CLirumVisTemplateParameter* CLirumPanoramaDesignTemplate::GetParameter(int axisSlot) const {
  const size_t index = axisSlot >= 0 && axisSlot <= 4 ? static_cast<size_t>(axisSlot) : 0;
  return index < m_parameters.size() ? &m_parameters[index] : nullptr;
}

void CLirumPanoramaDesignTemplate::BuildPresets(std::vector<CLirumPanoramaDesignTemplate>& presets) {
  // The pairs are read as (value, kind) with the kinds of ILirumPanoramaDataType: {1020, 1} is
  // similarity dimension 1020, {7, 2} the artist field and {0, 3} the fixed entry with id 0. Name
  // ids may repeat, so a name does not identify a preset.
  struct Row {
    UINT name;
    CLirumVisTemplateParameter axes[5];
    int palette, renderer;
  };
  static const Row kRows[] = {
      {64696, {{2730, 1}, {2090, 1}, {2280, 1}, {0, 3}, {2750, 1}}, 2, 0},
      {19, {{7, 2}, {0, 3}, {5, 2}, {9, 2}, {7, 2}}, 2, 0},
      {64696, {{1150, 1}, {0, 2}, {2, 2}, {1150, 1}, {1120, 1}}, 4, 0},
      {64697, {{1020, 1}, {5, 2}, {1140, 1}, {1000, 1}, {1120, 1}}, 0, 1},
      {64711, {{1160, 1}, {5, 2}, {5, 2}, {1170, 1}, {1120, 1}}, 3, 0},
      {64712, {{1170, 1}, {5, 2}, {1160, 1}, {1020, 1}, {1000, 1}}, 6, 1},
      {64713, {{1130, 1}, {5, 2}, {4, 2}, {1130, 1}, {1000, 1}}, 6, 0},
      {64714, {{1120, 1}, {1140, 1}, {5, 2}, {1000, 1}, {1120, 1}}, 6, 1},
      {64715, {{1020, 1}, {5, 2}, {1140, 1}, {1000, 1}, {1080, 1}}, 6, 1},
      {64716, {{1020, 1}, {5, 2}, {1140, 1}, {1000, 1}, {1090, 1}}, 9, 1},
  };
  // Clearing first makes a repeated call give the same ten presets and not append to the old ones.
  presets.clear();
  for (const Row& row : kRows)
    presets.emplace_back(row.palette, row.renderer, LirumPanoramaString(row.name),
                         std::vector<CLirumVisTemplateParameter>(std::begin(row.axes), std::end(row.axes)));
}
