#pragma once
// The CDDB protocol pieces of the disc-lookup client: disc ids, the query
// line, the server's query and read replies, and xmcd entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonvera::virozove {

// Disc id of a table of contents: track start offsets in frames (with the
// 150-frame lead-in) and the lead-out offset.
uint32_t CddbDiscId(const std::vector<int>& offsets, int leadOut);
// "%08x n off1 ... offn seconds", the line the query command carries.
std::string CddbQueryLine(const std::vector<int>& offsets, int leadOut);

struct QueryLine {
  std::string discId;  // eight lower-case hexadecimal digits
  std::vector<int> offsets;
  int seconds = 0;
};
// Reads a query line; false unless it is exactly an id, a track count of
// 1..99, that many offsets and the length, all separated by blanks.
bool ParseQueryLine(std::string_view text, QueryLine* out);

// One reply of the server: the status code and the lines up to the "."
// that ends a list (none for a one-line reply).
struct Reply {
  int code = 0;
  std::string status;  // the status line without its code
  std::vector<std::string> lines;
};
// False when the text does not start with a three-digit status code, or a
// list reply is cut before its ".".
bool ParseReply(std::string_view text, Reply* out);

struct Match {
  std::string category;
  std::string discId;
  std::string title;  // "Artist / Title" as the server sent it
};
// The matches of a query reply: 200 gives one, 210 and 211 their lists;
// other codes none.
std::vector<Match> MatchesOf(const Reply& reply);

struct EntryTrack {
  std::wstring artist;
  std::wstring title;
  std::wstring extendedData;
};
struct Entry {
  std::string discId;
  int revision = 0;
  std::wstring artist;
  std::wstring title;
  int year = 0;  // 0 unknown
  std::wstring genre;
  std::wstring extendedData;
  std::vector<EntryTrack> tracks;
  std::vector<int> offsets;  // from the comment block, when given
  int seconds = 0;
};
// Text of an entry: UTF-8 (protocol level 6) when it is valid UTF-8, else
// Latin-1 as older servers send it.
std::wstring DecodeEntryText(std::string_view bytes);
// Reads the lines of an xmcd entry: keys repeated on several lines are
// joined, values are unescaped (\n, \t, \\), "DTITLE" and "TTITLEn" split
// at the first " / " into artist and title. False when it has no DTITLE.
bool ParseEntry(const std::vector<std::string>& lines, Entry* out);
// The entry as xmcd text in UTF-8, lines cut to 256 bytes (the rest on
// continued lines), ended by a line feed per line.
std::string WriteEntry(const Entry& entry, std::string_view submittedVia);

// The categories an entry may be filed under, comma-separated.
extern const wchar_t kCategories[];
bool IsCategory(std::string_view name);

}  // namespace sonvera::virozove
