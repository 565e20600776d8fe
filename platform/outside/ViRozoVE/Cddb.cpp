/*
 * Computes CDDB disc ids and query lines, reads a server's replies, and converts disc entries from
 * and to the xmcd text format. Track offsets and the lead-out go through CddbDiscId into
 * CddbQueryLine, and ParseQueryLine takes such a line apart again. A reply goes through ParseReply
 * into a code, a status and a list of lines, from which MatchesOf takes the candidate discs.
 * ParseEntry and WriteEntry are counterparts, so a change to escaping, line splitting or the
 * artist rule in one needs the same change in the other. The parsers that return bool build their
 * result locally and assign it to out only on success.
 */
#include "platform/outside/ViRozoVE/Cddb.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <map>

#include "platform/win32/base/Text.h"

namespace sonvera::virozove {

const wchar_t kCategories[] = L"blues,classical,country,data,folk,jazz,misc,newage,reggae,rock,soundtrack";

// Compares whole names between the commas and minds case. A plain search in the list would also
// accept "roc" or "folk,jazz". An empty name matches nothing.
bool IsCategory(std::string_view name) {
  const std::string all = win32::WideToUtf8(kCategories);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(',', start);
    if (end == std::string::npos) end = all.size();
    if (std::string_view(all).substr(start, end - start) == name) return true;
    start = end + 1;
  }
  return false;
}

// Offsets are in frames, 75 to the second. For offsets 150 and 15000 and lead-out 30000 the tracks
// start at 2 s and 200 s, with digit sums 2 + 2 = 4. The length is 400 - 2 = 398 (0x18e) and there
// are 2 tracks, so the id is 04018e02.
uint32_t CddbDiscId(const std::vector<int>& offsets, int leadOut) {
  uint32_t checksum = 0;
  for (int offset : offsets) {
    for (int seconds = offset / 75; seconds > 0; seconds /= 10) checksum += seconds % 10;
  }
  // Both ends are cut to whole seconds before they are subtracted. Subtracting frames first can
  // differ: from 149 to 300 it would give 2 seconds, not 4 - 1 = 3, and so another id.
  const int first = offsets.empty() ? 0 : offsets.front() / 75;
  const uint32_t length = static_cast<uint32_t>(leadOut / 75 - first);
  return ((checksum % 255) << 24) | ((length & 0xFFFF) << 8) | (static_cast<uint32_t>(offsets.size()) & 0xFF);
}

// The discs of the example above give "04018e02 2 150 15000 400". The last number is the lead-out
// itself in seconds, not the length of 398 used in the id.
std::string CddbQueryLine(const std::vector<int>& offsets, int leadOut) {
  char id[16];
  // Leading zeros are kept, because ParseQueryLine takes only ids of exactly eight digits.
  std::snprintf(id, sizeof(id), "%08x", CddbDiscId(offsets, leadOut));
  std::string line = std::string(id) + " " + std::to_string(offsets.size()) + " ";
  for (int offset : offsets) line += std::to_string(offset) + " ";
  return line + std::to_string(leadOut / 75);
}

namespace {

// Takes digits only, with no sign or blank. Nine digits is the limit because 999999999 still fits
// an int. On failure *out keeps its value, and callers rely on that for their defaults.
bool ParseNumber(std::string_view text, int* out) {
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *out = value;
  return true;
}

// The words are views into text, so text must outlive them. Runs of blanks give no empty words.
std::vector<std::string_view> SplitBlanks(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// Takes both \n and \r\n. Empty lines in between are kept, but a final newline adds none:
// "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(i, end - i);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    i = last ? end : end + 1;
  }
  return lines;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// An unknown escape keeps its backslash, and so does a single backslash at the end, so text that
// was not escaped loses nothing there.
std::string Unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char c = value[++i];
      if (c == 'n') out += '\n';
      else if (c == 't') out += '\t';
      else if (c == '\\') out += '\\';
      else {
        out += '\\';
        out += c;
      }
    } else {
      out += value[i];
    }
  }
  return out;
}

// Splits "Artist / Title"; without the separator both are the whole text.
void SplitArtistTitle(const std::wstring& text, std::wstring* artist, std::wstring* title, bool* split) {
  // The first separator decides: "A / B / C" becomes artist "A" and title "B / C".
  const size_t at = text.find(L" / ");
  *split = at != std::wstring::npos;
  if (!*split) {
    *artist = text;
    *title = text;
    return;
  }
  *artist = text.substr(0, at);
  *title = text.substr(at + 3);
}

}  // namespace

bool ParseQueryLine(std::string_view text, QueryLine* out) {
  const std::vector<std::string_view> words = SplitBlanks(text);
  // Four words is the shortest line: id, count, one offset and the seconds. Further down the count
  // must agree with the words found, so that words[2 + i] stays in range.
  if (words.size() < 4 || words[0].size() != 8) return false;
  for (char c : words[0]) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  int count = 0;
  if (!ParseNumber(words[1], &count) || count < 1 || count > 99) return false;
  if (words.size() != static_cast<size_t>(count) + 3) return false;
  QueryLine q;
  // Hex letters are made lower case, the form CddbQueryLine writes.
  for (char c : words[0]) q.discId += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  for (int i = 0; i < count; ++i) {
    int offset = 0;
    if (!ParseNumber(words[2 + i], &offset)) return false;
    q.offsets.push_back(offset);
  }
  if (!ParseNumber(words.back(), &q.seconds)) return false;
  *out = std::move(q);
  return true;
}

bool ParseReply(std::string_view text, Reply* out) {
  std::vector<std::string> lines = SplitLines(text);
  if (lines.empty()) return false;
  const std::string& first = lines[0];
  // Three digits are required, then nothing, a blank or a hyphen. "200" alone passes with an empty
  // status, while "2000" is refused.
  if (first.size() < 3 || !std::isdigit(static_cast<unsigned char>(first[0])) ||
      !std::isdigit(static_cast<unsigned char>(first[1])) || !std::isdigit(static_cast<unsigned char>(first[2])) ||
      (first.size() > 3 && first[3] != ' ' && first[3] != '-'))
    return false;
  Reply reply;
  reply.code = std::atoi(first.substr(0, 3).c_str());
  reply.status = first.size() > 4 ? first.substr(4) : std::string();
  // x1x codes are followed by a list ended by ".".
  if ((reply.code / 10) % 10 == 1) {
    // For code 210 the middle digit is 1, so a list must follow; for 200 it is 0 and further lines
    // are ignored.
    bool ended = false;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (lines[i] == ".") {
        ended = true;
        break;
      }
      reply.lines.push_back(std::move(lines[i]));
    }
    // Without the closing "." the list was cut short, and the whole reply is refused rather than
    // returned in part.
    if (!ended) return false;
  }
  *out = std::move(reply);
  return true;
}

// Code 200 carries its one match in the status line, 210 and 211 carry one on each list line.
// Other codes give an empty result.
std::vector<Match> MatchesOf(const Reply& reply) {
  std::vector<Match> matches;
  auto parse = [&](const std::string& line) {
    const size_t a = line.find(' ');
    if (a == std::string::npos || a == 0) return;
    // In "rock 04018e02 A / B" the first two blanks end the category and the id. The rest, blanks
    // included, is the title, which may be missing.
    const size_t b = line.find(' ', a + 1);
    Match m;
    m.category = line.substr(0, a);
    m.discId = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    m.title = b == std::string::npos ? std::string() : line.substr(b + 1);
    // Both go into a request line: only plain words are taken.
    for (char c : m.category + m.discId) {
      // This leaves the lambda only, so one odd line is dropped and the others still count.
      if (!std::isalnum(static_cast<unsigned char>(c))) return;
    }
    if (m.discId.empty()) return;
    matches.push_back(std::move(m));
  };
  if (reply.code == 200) parse(reply.status);
  else if (reply.code == 210 || reply.code == 211)
    for (const std::string& line : reply.lines) parse(line);
  return matches;
}

std::wstring DecodeEntryText(std::string_view bytes) {
  std::wstring wide;
  // Strict UTF-8 has to come first, because the fallback accepts any bytes. The fallback reads
  // them as Latin-1, where each byte is its own code point: a lone 0xE4 becomes U+00E4.
  if (win32::Utf8ToWideStrict(bytes, wide)) return wide;
  wide.clear();
  for (unsigned char c : bytes) wide += static_cast<wchar_t>(c);
  return wide;
}

// Works in two passes: first it gathers the raw pieces of each key, then it unescapes and decodes
// the joined values. DTITLE is the one key that must be present; a missing other key leaves its
// field empty or at its default.
bool ParseEntry(const std::vector<std::string>& lines, Entry* out) {
  Entry entry;
  std::map<std::string, std::string> values;
  std::vector<std::string> order;
  bool inOffsets = false;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == '#') {
      const std::string comment = Trim(std::string_view(line).substr(1));
      int number = 0;
      // Numbers count as offsets only directly below the "Track frame offsets" comment. The first
      // comment that is not a number ends the block.
      if (inOffsets && ParseNumber(comment, &number)) {
        entry.offsets.push_back(number);
        continue;
      }
      inOffsets = false;
      if (comment.rfind("Track frame offsets", 0) == 0) inOffsets = true;
      else if (comment.rfind("Revision:", 0) == 0) ParseNumber(Trim(comment.substr(9)), &entry.revision);
      else if (comment.rfind("Disc length:", 0) == 0) {
        std::string rest = Trim(comment.substr(12));
        // "400 seconds" is cut at the blank to "400". Without a blank the whole rest is tried.
        ParseNumber(rest.substr(0, rest.find(' ')), &entry.seconds);
      }
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    // Only the key is trimmed. A blank at the edge of a value may belong to the text where it was
    // cut into pieces.
    const std::string key = Trim(std::string_view(line).substr(0, eq));
    auto [it, inserted] = values.try_emplace(key);
    if (inserted) order.push_back(key);
    // A key on several lines is one value in pieces.
    it->second += line.substr(eq + 1);
  }
  auto text = [&](const std::string& key) {
    auto it = values.find(key);
    // This must run on the joined value, since a character or escape split between two lines is
    // whole only then.
    return it == values.end() ? std::wstring() : DecodeEntryText(Unescape(it->second));
  };
  if (!values.count("DTITLE")) return false;
  entry.discId = Trim(values.count("DISCID") ? values["DISCID"] : std::string());
  // A disc listed under several ids names them all; the first is its own.
  entry.discId = entry.discId.substr(0, entry.discId.find(','));
  bool split = false;
  SplitArtistTitle(text("DTITLE"), &entry.artist, &entry.title, &split);
  int year = 0;
  // A missing DYEAR reads as an empty string, which ParseNumber refuses, so the year keeps its
  // default.
  if (ParseNumber(Trim(values["DYEAR"]), &year)) entry.year = year;
  entry.genre = text("DGENRE");
  entry.extendedData = text("EXTD");
  int trackCount = 0;
  for (const std::string& key : order) {
    int n = 0;
    // The highest title number sets the count, not the number of titles: TTITLE0 and TTITLE4 alone
    // give five tracks, three of them with empty titles. The bound on n keeps the count at 99 or
    // below.
    if (key.rfind("TTITLE", 0) == 0 && ParseNumber(key.substr(6), &n) && n < 99 && n + 1 > trackCount)
      trackCount = n + 1;
  }
  for (int i = 0; i < trackCount; ++i) {
    EntryTrack track;
    const std::wstring whole = text("TTITLE" + std::to_string(i));
    SplitArtistTitle(whole, &track.artist, &track.title, &split);
    if (!split) {
      // Without a separator SplitArtistTitle has put the title into the artist as well, so the
      // disc's artist replaces it.
      track.artist = entry.artist;
      track.title = whole;
    }
    track.extendedData = text("EXTT" + std::to_string(i));
    entry.tracks.push_back(std::move(track));
  }
  *out = std::move(entry);
  return true;
}

namespace {

// The reverse of Unescape, except that carriage returns are dropped. A raw newline would end the
// line and let the rest be read as another key.
std::string Escape(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c == L'\\') out += "\\\\";
    else if (c == L'\n') out += "\\n";
    else if (c == L'\t') out += "\\t";
    else if (c == L'\r') continue;
    else win32::AppendUtf8(out, static_cast<char32_t>(c));
  }
  return out;
}

// One key's value on as many lines as it needs, none longer than 256
// bytes; a cut never falls inside a character or an escape.
void AppendKey(std::string& out, const std::string& key, const std::string& value) {
  // The 256 bytes include the key and the equals sign but not the newline: DTITLE leaves 249 bytes
  // for the value.
  const size_t room = 256 - key.size() - 1;
  size_t i = 0;
  // The body runs at least once, so an empty value still writes its "KEY=" line.
  do {
    size_t end = std::min(value.size(), i + room);
    // A cut before a UTF-8 continuation byte (10xxxxxx) moves back to the start of that character.
    if (end < value.size()) {
      while (end > i && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
      size_t backslashes = 0;
      // An even run of backslashes before the cut is made of complete pairs. With an odd run the
      // last one begins an escape whose second half lies behind the cut, so it moves to the next
      // line.
      for (size_t k = end; k > i && value[k - 1] == '\\'; --k) ++backslashes;
      if (backslashes % 2) --end;
    }
    out += key + "=" + value.substr(i, end - i) + "\n";
    i = end;
  } while (i < value.size());
}

}  // namespace

std::string WriteEntry(const Entry& entry, std::string_view submittedVia) {
  std::string out = "# xmcd\n#\n# Track frame offsets:\n";
  for (int offset : entry.offsets) out += "#\t" + std::to_string(offset) + "\n";
  // The bare "#" is the first comment that is no number, and there ParseEntry stops collecting
  // offsets.
  out += "#\n# Disc length: " + std::to_string(entry.seconds) + " seconds\n#\n";
  out += "# Revision: " + std::to_string(entry.revision) + "\n";
  out += "# Submitted via: " + std::string(submittedVia) + "\n#\n";
  AppendKey(out, "DISCID", entry.discId);
  AppendKey(out, "DTITLE", Escape(entry.artist + L" / " + entry.title));
  // A year of 0 or below is written as an empty value, which ParseEntry reads back as no year.
  AppendKey(out, "DYEAR", entry.year > 0 ? std::to_string(entry.year) : std::string());
  AppendKey(out, "DGENRE", Escape(entry.genre));
  for (size_t i = 0; i < entry.tracks.size(); ++i) {
    const EntryTrack& t = entry.tracks[i];
    // The artist is written only where it differs from the disc's, as ParseEntry fills in the
    // disc's artist for titles without a separator.
    const std::wstring title = t.artist.empty() || t.artist == entry.artist ? t.title : t.artist + L" / " + t.title;
    AppendKey(out, "TTITLE" + std::to_string(i), Escape(title));
  }
  // The xmcd format puts all titles before EXTD and the EXTT keys after it, hence a second loop
  // over the tracks.
  AppendKey(out, "EXTD", Escape(entry.extendedData));
  for (size_t i = 0; i < entry.tracks.size(); ++i)
    AppendKey(out, "EXTT" + std::to_string(i), Escape(entry.tracks[i].extendedData));
  AppendKey(out, "PLAYORDER", std::string());
  return out;
}

}  // namespace sonvera::virozove
