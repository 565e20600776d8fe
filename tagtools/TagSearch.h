#pragma once
// The tag search and replace: one tag field of audio files searched for a
// text (whole words only, case-sensitive by choice), each match replaced
// or all of a field's matches at once, and the walk over the library's
// audio files whose field the database finds containing the text.
//
// Threads: the GUI thread only.

#include <string>

#include "database/OVDBAccess.h"

class CFileInfo;
namespace ovdba {
class IOVDBRead;
}

// The searchable tag fields (the combo box's order).
enum ID3XchgField : int {
  eXchgTitle = 0,
  eXchgArtist = 1,
  eXchgAlbum = 2,
  eXchgTrack = 3,
  eXchgGenre = 4,
  eXchgYear = 5,
  eXchgComment = 6,
  eXchgFieldCount = 7
};

// "Titel", "Künstler", "Album", "Track", "Genre", "Jahr", "Kommentar".
const wchar_t* XchgFieldName(int field);
// The field's text of the record: track as "%u" and year as "%d", empty
// when not set.
std::wstring GetXchgFieldText(const CFileInfo& record, int field);
// The field set from the text (track: the text's integer value; year: the
// year read from the text).
void SetXchgFieldText(CFileInfo& record, int field, const std::wstring& text);

struct STagMatchOptions {
  bool wholeWordsOnly = false;
  bool caseSensitive = false;
};

// The first match of `pattern` in `text`: position and end, both -1 when
// there is none. Without case-sensitive both are compared lower-cased;
// with whole words only a match must start the text or follow a blank and
// end the text or stand before one (only the blank separates words).
void FindTagMatch(const STagMatchOptions& options, const std::wstring& pattern, const std::wstring& text,
                  int& position, int& end);
// The text with every match replaced, each search going on after the text
// put in (so a replacement that holds the pattern is not replaced again).
std::wstring ReplaceAllTagMatches(const STagMatchOptions& options, const std::wstring& pattern,
                                  const std::wstring& text, const std::wstring& replacement);

// The walk over the library's audio files whose field holds the pattern:
// the database filters the rows ("contains", or the track or year equal to
// the pattern's number), the whole-word and case rules are checked here.
// The query stays open between two calls.
class CTagLibrarySearch {
 public:
  CTagLibrarySearch() = default;
  ~CTagLibrarySearch();
  CTagLibrarySearch(const CTagLibrarySearch&) = delete;
  CTagLibrarySearch& operator=(const CTagLibrarySearch&) = delete;

  // The next matching record (counted; the caller releases it) with the
  // match's place in the field's text; null at the end, which releases the
  // query (the next call starts again). Null for an empty pattern, a track
  // outside 1..255 or a year outside 1..3000.
  CFileInfo* Next(const std::wstring& pattern, int field, const STagMatchOptions& options, int& position, int& end);
  void Reset();
  bool IsRunning() const { return m_pRead != nullptr; }

 private:
  bool Start(const std::wstring& pattern, int field, const STagMatchOptions& options);
  ovdba::IOVDBRead* m_pRead = nullptr;  // counted
};
