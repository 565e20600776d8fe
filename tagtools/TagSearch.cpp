/*
 * Finds and replaces text in one tag field of a record, and walks the library's audio records for
 * such matches. CTagLibrarySearch::Next opens a query through Start when none is open, then reads
 * rows, turns each into a record, takes its field text and applies FindTagMatch, the matcher
 * ReplaceAllTagMatches uses as well. The query only narrows the rows; the match rules decide here.
 * It stays open in m_pRead between calls, until the rows run out or Reset releases it.
 */
#include "tagtools/TagSearch.h"

#include <cwchar>
#include <cwctype>

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "foundation/TextCase.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "platform/win32/Windows.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

namespace {

std::wstring Text(const OvOSAL::OvString& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

// The pattern's whole integer value, as the C run-time reads it.
long Number(const std::wstring& text) { return std::wcstol(text.c_str(), nullptr, 10); }

}  // namespace

const wchar_t* XchgFieldName(int field) {
  // Indexed by the field constants, so the order must follow ID3XchgField. The array is static, so
  // the returned pointer stays valid.
  static const wchar_t* const kNames[] = {L"Titel", L"K\u00fcnstler", L"Album", L"Track",
                                          L"Genre", L"Jahr",          L"Kommentar"};
  return field >= 0 && field < eXchgFieldCount ? kNames[field] : L"";
}

std::wstring GetXchgFieldText(const CFileInfo& record, int field) {
  switch (field) {
    case eXchgTitle: return record.HasTitle() ? Text(record.GetTitle()) : std::wstring();
    case eXchgArtist: return record.HasArtist() ? Text(record.GetArtist()) : std::wstring();
    case eXchgAlbum: return record.HasAlbum() ? Text(record.GetAlbum()) : std::wstring();
    case eXchgTrack:
      return record.HasTrackNumber() ? std::to_wstring(unsigned(WORD(record.GetTrackNumber()))) : std::wstring();
    case eXchgGenre: return record.HasGenre() ? Text(record.GetGenre()) : std::wstring();
    case eXchgYear: return record.HasDate() ? std::to_wstring(int(record.GetYear())) : std::wstring();
    case eXchgComment: return record.HasComment() ? Text(record.GetComment()) : std::wstring();
    default: return std::wstring();
  }
}

void SetXchgFieldText(CFileInfo& record, int field, const std::wstring& text) {
  switch (field) {
    case eXchgTitle: record.SetTitle(text.c_str()); break;
    case eXchgArtist: record.SetArtist(text.c_str()); break;
    case eXchgAlbum: record.SetAlbum(text.c_str()); break;
    // The number reader stops at the first character behind the digits: "7/12" gives 7, and a text
    // that doesn't start with a number gives 0.
    case eXchgTrack: record.SetTrackNumber(SHORT(Number(text))); break;
    case eXchgGenre: record.SetGenre(text.c_str()); break;
    case eXchgYear: record.SetYearFromText(text.c_str()); break;
    case eXchgComment: record.SetComment(text.c_str()); break;
    default: break;
  }
}

void FindTagMatch(const STagMatchOptions& options, const std::wstring& pattern, const std::wstring& text,
                  int& position, int& end) {
  position = -1;
  end = -1;
  // An empty pattern would be found at each position, so it counts as no match.
  if (pattern.empty()) return;
  const std::wstring what = options.caseSensitive ? pattern : sonvera::text::Lower(pattern);
  const std::wstring in = options.caseSensitive ? text : sonvera::text::Lower(text);
  size_t from = 0;
  for (;;) {
    const size_t at = in.find(what, from);
    if (at == std::wstring::npos) return;
    const size_t stop = at + what.size();
    const bool counts = !options.wholeWordsOnly ||
                        ((at == 0 || in[at - 1] == L' ') && (stop == in.size() || in[stop] == L' '));
    if (counts) {
      position = int(at);
      end = int(stop);
      return;
    }
    // A rejected place moves the search on by one character only, so overlapping places are tried
    // too. Whole words, "art" in "start art": the place at 2 follows a "t", the next at 6 follows
    // the blank and ends the text, giving 6 and 9.
    from = at + 1;
  }
}

std::wstring ReplaceAllTagMatches(const STagMatchOptions& options, const std::wstring& pattern,
                                  const std::wstring& text, const std::wstring& replacement) {
  std::wstring result = text;
  int position = -1, end = -1;
  FindTagMatch(options, pattern, result, position, end);
  while (position >= 0 && end > position) {
    result.replace(size_t(position), size_t(end - position), replacement);
    const size_t after = size_t(position) + replacement.size();
    // The rest counts as a text of its own: its start is a word start.
    FindTagMatch(options, pattern, result.substr(after), position, end);
    if (position < 0) break;
    // The match was counted from the start of the rest, so both ends are shifted to fit the whole
    // text. Replacing "a" by "ba" in "aa" gives "baa", goes on at 2, finds the second "a" there
    // and ends with "baba".
    position += int(after);
    end += int(after);
  }
  return result;
}

// ---- CTagLibrarySearch ----------------------------------------------------------

CTagLibrarySearch::~CTagLibrarySearch() { Reset(); }

void CTagLibrarySearch::Reset() {
  if (m_pRead != nullptr) m_pRead->Release();
  m_pRead = nullptr;
}

bool CTagLibrarySearch::Start(const std::wstring& pattern, int field, const STagMatchOptions& options) {
  if (!CDatabaseHandler::GetInstance().EnsureOpen()) return false;
  TOVDBPtr<IOVDBCondition> location, audio;
  if (IOVDBCondition::ConstructLocation(&location, 0, 3) != 0 || !location) return false;
  if (IOVDBCondition::ConstructMediatype(&audio, 1) != 0 || !audio) return false;
  TOVDBPtr<IOVDBCondition> base = CDatabaseHandler::CombineConditions(location.Get(), audio.Get(), ovdba::ovdbopAnd);
  if (!base) return false;
  TOVDBPtr<IOVDBCondition> match;
  HRESULT r = ovdba::OVDB_E_FAIL;
  if (field == eXchgTrack) {
    const long track = Number(pattern);
    if (track < 1 || track > 255) return false;
    r = IOVDBCondition::ConstructNumberColumn(&match, ovdba::ovdbciTrackNr, LONG(track), ovdba::ovdbcmpEqual);
  } else if (field == eXchgYear) {
    const long year = Number(pattern);
    if (year < 1 || year > 3000) return false;
    SYSTEMTIME time{};
    time.wYear = WORD(year);
    // Month and day of a SYSTEMTIME count from 1, so the zeroed fields need values to form a date.
    time.wMonth = 1;
    time.wDay = 1;
    r = IOVDBCondition::ConstructTimeColumn(&match, ovdba::ovdbciYear, &time, ovdba::ovdbcmpEqual, ovdba::ovdbtresYear);
  } else {
    // Indexed by field. The two -1 entries stand for track and year, which the branches above have
    // already taken.
    static const int kColumns[] = {ovdba::ovdbciTitle, ovdba::ovdbciArtist, ovdba::ovdbciAlbum, -1,
                                   ovdba::ovdbciGenre, -1,                  ovdba::ovdbciComment};
    if (field < 0 || field >= eXchgFieldCount) return false;
    r = IOVDBCondition::ConstructTextColumn(&match, kColumns[field], pattern.c_str(), ovdba::ovdbcmpContaining,
                                            options.caseSensitive ? TRUE : FALSE);
  }
  if (r != 0 || !match) return false;
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(match.Get(), base.Get(), ovdba::ovdbopAnd);
  if (!condition) return false;
  IOVDBRead* read = nullptr;
  if (IOVDBRead::Construct(condition.Get(), &read) != 0 || read == nullptr) return false;
  if (read->AddColumnOfInterest(CDatabaseHandler::GetFileColumns(), FALSE) != 0 || read->Execute(-1) != 0) {
    // m_pRead is set only after the query has run, so a failed start leaves no query open and
    // gives this local reference back here.
    read->Release();
    return false;
  }
  m_pRead = read;
  return true;
}

CFileInfo* CTagLibrarySearch::Next(const std::wstring& pattern, int field, const STagMatchOptions& options,
                                   int& position, int& end) {
  position = -1;
  end = 0;
  if (pattern.empty()) return nullptr;
  // Pattern, field and options enter the query only here. While it is open they serve just the
  // check of each row, so a caller that changes them has to call Reset first.
  if (m_pRead == nullptr && !Start(pattern, field, options)) return nullptr;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    if (m_pRead->Fetch(&row) != 0 || !row) break;
    auto* record = new CFileInfo;
    // This reference goes to the caller with a match; for other rows the Release at the end of the
    // loop body gives it back.
    record->AddRef();
    if (CDatabaseHandler::FillFileInfo(*record, *row)) {
      const std::wstring text = GetXchgFieldText(*record, field);
      if (!text.empty()) {
        FindTagMatch(options, pattern, text, position, end);
        if (position >= 0) return record;
      }
    }
    record->Release();
  }
  Reset();
  position = -1;
  end = 0;
  return nullptr;
}
