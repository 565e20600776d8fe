/*
 * Parses the text of an audio CD layout sheet into elements placed by byte address. ReadTocLines
 * cleans and numbers the lines; ReadToc then runs one pass per kind of line, in a fixed order, and
 * the passes erase the lines they have used. The elements form a ring with the CdDataList itself
 * as its end marker, and the indexes are also chained by address, with lastIndex as the end.
 * Linked elements belong to the list and take themselves out of it when deleted. Errors go to an
 * optional sink.
 */
#include "disc/TocFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Compared with lines from ReadTocLine, where each gap has shrunk to one space, so both title
// lines must hold single spaces themselves.
const char kTocHeaderLine[] = "TABLE OF CONTENTS (TOC) FILE";
const char kTocKitHeaderLine[] = "SONVERA DISC RECORDER KIT - AUDIO CD LAYOUT";

namespace {

constexpr std::size_t kMaxLine = 511;
constexpr std::size_t kMaxText = 1023;
// The largest value that fits the 32-bit addresses and lengths. Products are formed in long long,
// so they can be compared with it before the cast.
constexpr long long kMaxBytes = 0xFFFFFFFFLL;

// An empty sink drops the message. Callers use that: they pass nullptr to ParseTocAddress and then
// report 8112 themselves, with the name of the token.
void Report(const TocMessageSink& sink, int number, int line, const std::string& argument = {},
            bool information = false) {
  if (sink) {
    sink(TocMessage{number, line, argument, information});
  }
}

void SkipBlanks(const char*& cursor) {
  while (*cursor == ' ' || *cursor == '\t') {
    ++cursor;
  }
}

// After the values of a keyword the line must end or go on as a comment.
bool AtLineEnd(const char* cursor, int line, const TocMessageSink& sink) {
  // The cursor is a copy here, so the caller's position does not move.
  SkipBlanks(cursor);
  if (*cursor == '\0' || *cursor == ';') {
    return true;
  }
  Report(sink, 8104, line);
  return false;
}

}  // namespace

std::string FormatTocMessage(const TocMessage& message) {
  const char* text = "";
  switch (message.number) {
    case 8104: text = "Illegal or unknown tokens found at end of line. Please check this line or generate the Table Of Contents again."; break;
    case 8106: text = "The format of an address value is illegal. Please check this line or generate the Table Of Contents again."; break;
    case 8108: text = "An address value is too big. Please check this line or generate the Table Of Contents again."; break;
    case 8112: text = "An illegal sample frame number is given behind token '%1'. Please check this line or generate the Table Of Contents again."; break;
    case 8114: text = "A file name is expected behind token '%1'. Please check this line or generate the Table Of Contents again."; break;
    case 8116: text = "File %1 overlaps with existing file and has been truncated."; break;
    case 8118: text = "Token '%1' is missing. Please check this line or generate the Table Of Contents again."; break;
    case 8120: text = "Illegal pause entry. Probably there is no index placed after the pause entry. Please check this line or generate the Table Of Contents again."; break;
    case 8124: text = "Illegal or missing catalog number. Catalog number must consist of 13 digits. Please check this line or generate the Table Of Contents again."; break;
    case 8126: text = "Illegal or missing ISRC. ISRC must consist of 12 characters. The first 5 characters may be upper case letters or digits, the last 7 characters must be digits."; break;
    case 8128: text = "Expected a quoted string."; break;
    case 8706: return "There's no index at the beginning of the TOC. Please add an index and retry the operation.";
    case 8132: return "This is not a valid TOC version.";
    case 8004: return "The program ran out of memory, execution of the current command can not be completed. Please terminate one or more applications and retry ..";
    default: return "Message " + std::to_string(message.number);
  }
  std::string body = text;
  const std::size_t at = body.find("%1");
  if (at != std::string::npos) {
    body.replace(at, 2, message.argument);
  }
  return "Line " + std::to_string(message.line) + " of Table Of Contents:\n\n" + body;
}

// Returns the next line with content. pos and lineNumber start at 0 and must be carried from call
// to call. Leading blanks go, and each later run of blanks or control characters becomes one
// space, inside quotes too.
bool ReadTocLine(const std::string& data, std::size_t& pos, std::string& line, int& lineNumber) {
  for (;;) {
    if (pos >= data.size() || data[pos] == '\0') {
      return false;  // the end of the data, or a zero where a line would begin
    }
    line.clear();
    bool blank = false;
    bool ended = false;
    while (pos < data.size()) {
      const unsigned char c = static_cast<unsigned char>(data[pos]);
      // A zero inside a line ends it like a newline, and reading goes on behind it. A second zero
      // directly after it stops the reading, as it stands where a line would begin.
      if (c == '\n' || c == '\0') {
        ++pos;
        ++lineNumber;
        ended = true;
        break;
      }
      ++pos;
      // Dropped without counting as a blank, so a line ending in CR LF gets no trailing space.
      if (c == '\r') {
        continue;
      }
      if (c >= 0x01 && c <= 0x20) {
        blank = true;
        continue;
      }
      // Text beyond 511 characters is dropped, but the loop still runs to the line's end, so the
      // rest is not taken for a new line.
      if (line.size() < kMaxLine) {
        if (blank && !line.empty()) {
          line.push_back(' ');
        }
        if (line.size() < kMaxLine) {
          line.push_back(static_cast<char>(c));
        }
      }
      blank = false;
    }
    if (!ended) {
      ++lineNumber;  // the last line without its end
    }
    if (blank && !line.empty() && line.size() < kMaxLine) {
      line.push_back(' ');
    }
    // Skipped lines have been counted already, so the numbers in messages match the sheet.
    if (line.empty() || line[0] == ';') {
      if (!ended) {
        return false;
      }
      continue;
    }
    return true;
  }
}

TocLineList ReadTocLines(const std::string& data) {
  TocLineList lines;
  std::size_t pos = 0;
  int number = 0;
  std::string text;
  while (ReadTocLine(data, pos, text, number)) {
    lines.push_back(TocLine{number, text});
  }
  return lines;
}

// The sheet's keywords are ASCII and the format matches them so, in any case.
bool MatchTocKeyword(const char* keyword, const char*& cursor) {
  // Compares the beginning of the text and does not ask whether the word ends there: FILE also
  // fits FILENAME, so callers test the longer keyword first. On a match the cursor moves past the
  // keyword and the blanks behind it; otherwise it stays.
  const char* p = cursor;
  SkipBlanks(p);
  const std::size_t n = std::strlen(keyword);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\0' || std::toupper(static_cast<unsigned char>(p[i])) !=
                            std::toupper(static_cast<unsigned char>(keyword[i]))) {
      return false;
    }
  }
  p += n;
  SkipBlanks(p);
  cursor = p;
  return true;
}

// Returns CD frames, or sample frames if samples is set; a plain number is taken as being in that
// unit already. Failure gives -1 and leaves the cursor alone. The token must end at a blank or at
// the line's end, so a comment directly behind the digits is an error.
long long ParseTocAddress(const char*& cursor, bool samples, int line, const TocMessageSink& sink) {
  const char* p = cursor;
  SkipBlanks(p);
  if (!std::isdigit(static_cast<unsigned char>(*p))) {
    Report(sink, 8106, line);
    return -1;
  }
  long long fields[3] = {0, 0, 0};
  int count = 0;
  bool digits = false;
  for (; *p != '\0' && *p != ' ' && *p != '\t'; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      fields[count] = fields[count] * 10 + (*p - '0');
      digits = true;
      // Checked after each digit, so a long row of digits cannot overflow the field.
      if (fields[count] > kMaxBytes) {
        Report(sink, 8108, line);
        return -1;
      }
    } else if (*p == ':' && count < 2 && digits) {
      // A colon needs a digit before it and may occur twice. 1::2 and 1:2:3:4 end in the branch
      // below, and 1: fails the check after the loop.
      ++count;
      digits = false;
    } else {
      Report(sink, 8106, line);
      return -1;
    }
  }
  if (!digits) {
    Report(sink, 8106, line);
    return -1;
  }
  long long value = fields[0];
  if (count > 0) {
    // minutes:seconds or minutes:seconds:frames
    const long long minutes = count == 2 ? fields[0] : 0;
    // Three fields are minutes, seconds and frames; two are seconds and frames. 01:02:10 gives
    // 4500 + 150 + 10 = 4660 frames, and 02:30 gives 150 + 30 = 180.
    const long long seconds = count == 2 ? fields[1] : fields[0];
    const long long frames = count == 2 ? fields[2] : fields[1];
    if (minutes > 65535 || seconds > 59 || frames > 74) {
      Report(sink, 8108, line);
      return -1;
    }
    value = minutes * 4500 + seconds * 75 + frames;
    if (samples) {
      value *= kSamplesPerCdFrame;
    }
  }
  SkipBlanks(p);
  cursor = p;
  return value;
}

// Unlike an address, the number may be followed directly by other text, which is left to the
// caller. A second group of digits, as in 12 34, is refused.
long long ParseTocNumber(const char*& cursor, int line, const TocMessageSink& sink) {
  const char* p = cursor;
  SkipBlanks(p);
  if (!std::isdigit(static_cast<unsigned char>(*p))) {
    Report(sink, 8106, line);
    return -1;
  }
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    if (value > kMaxBytes) {
      Report(sink, 8108, line);
      return -1;
    }
  }
  SkipBlanks(p);
  if (std::isdigit(static_cast<unsigned char>(*p))) {
    Report(sink, 8106, line);
    return -1;
  }
  cursor = p;
  return value;
}

// A doubled quote stands for one: "a""b" yields a"b. If the string is not required and no quote
// follows, the call succeeds with out empty and the cursor unmoved.
bool ParseTocQuoted(const char*& cursor, std::string& out, int line, bool required, const TocMessageSink& sink) {
  const char* p = cursor;
  SkipBlanks(p);
  out.clear();
  if (*p != '"') {
    if (required) {
      Report(sink, 8128, line);
      return false;
    }
    return true;
  }
  ++p;
  for (;;) {
    if (*p == '\0') {
      Report(sink, 8128, line);  // no closing quote
      return false;
    }
    if (*p == '"') {
      if (p[1] == '"') {
        p += 2;
        out.push_back('"');
      } else {
        ++p;
        break;
      }
    } else {
      out.push_back(*p++);
    }
    if (out.size() > kMaxText) {
      Report(sink, 8128, line);
      return false;
    }
  }
  if (required && out.empty()) {
    Report(sink, 8128, line);
    return false;
  }
  SkipBlanks(p);
  cursor = p;
  return true;
}

// Takes the text up to the next blank, semicolons included. It reports nothing, so the caller
// chooses the message.
bool ParseTocWord(const char*& cursor, std::string& out, bool required) {
  const char* p = cursor;
  SkipBlanks(p);
  out.clear();
  while (*p != '\0' && *p != ' ' && *p != '\t') {
    if (out.size() >= kMaxText) {
      return false;
    }
    out.push_back(*p++);
  }
  if (required && out.empty()) {
    return false;
  }
  SkipBlanks(p);
  cursor = p;
  return true;
}

// Reverses the three-field address: 4660 becomes 01:02:10. From 100 minutes on, a plus sign and
// the last digit of the minutes keep the width at eight characters, so 105 minutes read +5:00:00.
std::string FormatTocAddress(std::uint32_t cdFrames) {
  const std::uint32_t minutes = cdFrames / 4500;
  const std::uint32_t seconds = cdFrames / 75 % 60;
  const std::uint32_t frames = cdFrames % 75;
  char text[32];
  if (minutes >= 100) {
    std::snprintf(text, sizeof text, "+%u:%02u:%02u", minutes % 10, seconds, frames);
  } else {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", minutes, seconds, frames);
  }
  return text;
}

// ---- the elements ----

CdData::CdData(CdDataList* o, std::int32_t k) : owner(o), kind(k) {}

CdData::~CdData() { Unlink(); }

// Also moves an element that is already linked. before may be the list itself, which puts the
// element at the front.
void CdData::LinkAfter(CdData* before) {
  Unlink();
  prev = before;
  next = before->next;
  before->next->prev = this;
  before->next = this;
}

// An unlinked element points to itself, so a second call changes nothing.
void CdData::Unlink() {
  prev->next = next;
  next->prev = prev;
  prev = next = this;
}

bool CdData::WriteTocLine(std::string&) { return true; }
bool CdData::ParseTocLine(const TocLine&, const TocMessageSink&) { return false; }
// nullptr says that the element cannot be cut at this address, which InsertMark takes as a
// failure.
CdData* CdData::SplitAt(std::uint32_t) { return nullptr; }

// Cuts the file at a whole sample frame strictly inside it. A file at address 0 that covers frames
// 0 to 100, cut at frame 40, keeps 0 to 40, and a new element linked behind it takes 40 to 100 of
// the same source file.
CdData* CdAudioFile::SplitAt(std::uint32_t at) {
  if (at <= address || at >= End() || (at - address) % kSampleFrameBytes != 0) {
    return nullptr;
  }
  auto* second = new CdAudioFile(owner);
  second->fileName = fileName;
  second->dataEnd = dataEnd;
  second->dataOffset = dataOffset;
  second->headerFound = headerFound;
  second->msbFirst = msbFirst;
  second->written = written;
  const std::uint32_t firstLength = at - address;
  second->address = at;
  second->length = length - firstLength;
  second->fromFrame = fromFrame + firstLength / kSampleFrameBytes;
  second->toFrame = toFrame;
  length = firstLength;
  toFrame = second->fromFrame;
  second->LinkAfter(this);
  return this;
}

CdIndex::~CdIndex() {
  // The index chain is separate from the ring and needs its own unlinking; the base destructor
  // then leaves the ring.
  if (owner != nullptr && owner != static_cast<CdData*>(this)) {
    owner->UnlinkIndex(this);
  }
}

// The cut only shortens the index so that it ends at the address; no second element is made.
CdData* CdIndex::SplitAt(std::uint32_t at) {
  if (at <= address || at >= End() || at % kCdFrameBytes != 0) {
    return nullptr;
  }
  length = at - address;
  return this;
}

// The options are tried once each in the order AT, OFFSET, FROM, TO, MSBFIRST; in another order a
// token is left over and AtLineEnd refuses the line. After a failure some fields may already be
// set, so the caller has to discard the object.
bool CdAudioFile::ParseTocLine(const TocLine& line, const TocMessageSink& sink) {
  const char* p = line.text.c_str();
  if (!MatchTocKeyword("FILENAME", p) && !MatchTocKeyword("FILE", p)) {
    return false;
  }
  SkipBlanks(p);
  if (*p == '"') {
    if (!ParseTocQuoted(p, fileName, line.number, true, sink)) {
      return false;
    }
  } else if (!ParseTocWord(p, fileName, true)) {
    Report(sink, 8114, line.number, "FILE");
    return false;
  }
  bool placed = false;
  long long at = 0;
  if (MatchTocKeyword("AT", p)) {
    at = ParseTocAddress(p, true, line.number, nullptr);
    if (at < 0 || at * kSampleFrameBytes > kMaxBytes) {
      Report(sink, 8112, line.number, "AT");
      return false;
    }
    placed = true;
  }
  if (MatchTocKeyword("OFFSET", p)) {
    const long long offset = ParseTocNumber(p, line.number, sink);
    if (offset < 0) {
      return false;
    }
    dataOffset = static_cast<std::uint32_t>(offset);
  }
  long long from = 0;
  if (MatchTocKeyword("FROM", p)) {
    from = ParseTocAddress(p, true, line.number, nullptr);
    // The file is not opened: it is known to hold no sample frames.
    if (from != 0) {
      Report(sink, 8112, line.number, "FROM");
      return false;
    }
  }
  long long to = from;
  if (MatchTocKeyword("TO", p)) {
    to = ParseTocAddress(p, true, line.number, nullptr);
    // A failed parse gives -1, which is below from and so caught by the same test. An end combined
    // with an offset above 0 is refused too.
    if (to < from || to * kSampleFrameBytes > kMaxBytes || dataOffset > 0) {
      Report(sink, 8112, line.number, "TO");
      return false;
    }
    dataEnd = static_cast<std::uint32_t>(to * kSampleFrameBytes);
  }
  if (MatchTocKeyword("MSBFIRST", p)) {
    msbFirst = true;
  }
  if (!AtLineEnd(p, line.number, sink)) {
    return false;
  }
  fromFrame = static_cast<std::uint32_t>(from);
  toFrame = static_cast<std::uint32_t>(to);
  length = static_cast<std::uint32_t>((to - from) * kSampleFrameBytes);
  if (placed) {
    address = static_cast<std::uint32_t>(at * kSampleFrameBytes);
  } else {
    // Without AT the file follows the last element in the ring. The file itself must still be
    // unlinked here, or it would count as its own predecessor.
    address = owner->prev == owner ? 0 : owner->prev->End();
  }
  return true;
}

namespace {

// ABC123456789 passes: five capitals or digits, then seven digits. Lower case is refused, not
// converted.
bool ValidIsrc(const std::string& code) {
  if (code.size() != 12) {
    return false;
  }
  for (std::size_t i = 0; i < 12; ++i) {
    const char c = code[i];
    const bool digit = c >= '0' && c <= '9';
    const bool upper = c >= 'A' && c <= 'Z';
    if (i < 5 ? !(digit || upper) : !digit) {
      return false;
    }
  }
  return true;
}

// "AT" address in CD frames, as bytes; -1 after the message.
long long ParseMarkAddress(const char*& p, int line, const TocMessageSink& sink) {
  if (!MatchTocKeyword("AT", p)) {
    Report(sink, 8118, line, "AT");
    return -1;
  }
  // Marks are given in CD frames, so their byte addresses fall on the frame borders that
  // CdIndex::SplitAt asks for.
  const long long frames = ParseTocAddress(p, false, line, nullptr);
  if (frames < 0 || frames * kCdFrameBytes > kMaxBytes) {
    Report(sink, 8112, line, "AT");
    return -1;
  }
  return frames * kCdFrameBytes;
}

}  // namespace

bool CdIndex::ParseTocLine(const TocLine& line, const TocMessageSink& sink) {
  const char* p = line.text.c_str();
  if (!MatchTocKeyword("INDEX", p)) {
    return false;
  }
  const long long at = ParseMarkAddress(p, line.number, sink);
  if (at < 0) {
    return false;
  }
  address = static_cast<std::uint32_t>(at);
  // The attributes may come in any order; a repeated ISRC or title replaces the former one.
  for (;;) {
    SkipBlanks(p);
    if (*p == '\0' || *p == ';') {
      return true;
    }
    if (MatchTocKeyword("COPYPROT", p)) {
      copyPermitted = true;
    } else if (MatchTocKeyword("COPYGEN", p)) {
      copyGeneration = true;
    } else if (MatchTocKeyword("PREEMPHASIS", p)) {
      preEmphasis = true;
    } else if (MatchTocKeyword("ISRC", p)) {
      std::string code;
      if (!ParseTocWord(p, code, true) || !ValidIsrc(code)) {
        Report(sink, 8126, line.number);
        return false;
      }
      // The 12 checked characters and the closing zero.
      std::memcpy(isrc, code.c_str(), 13);
    } else if (*p == '"') {
      if (!ParseTocQuoted(p, title, line.number, false, sink)) {
        return false;
      }
    } else {
      Report(sink, 8104, line.number);
      return false;
    }
  }
}

bool CdSubIndex::ParseTocLine(const TocLine& line, const TocMessageSink& sink) {
  const char* p = line.text.c_str();
  if (!MatchTocKeyword("SUBINDEX", p) && !MatchTocKeyword("SUB-INDEX", p)) {
    return false;
  }
  const long long at = ParseMarkAddress(p, line.number, sink);
  if (at < 0) {
    return false;
  }
  address = static_cast<std::uint32_t>(at);
  if (!ParseTocQuoted(p, title, line.number, false, sink)) {
    return false;
  }
  return AtLineEnd(p, line.number, sink);
}

// ---- the disc ----

CdDataList::~CdDataList() { Clear(); }

void CdDataList::Clear() {
  // Deleting an element unlinks it and so moves next on, which ends the loop. Indexes call back
  // into this list through owner while they go, so it must still be intact.
  while (next != this) {
    delete next;
  }
  lastIndex = nullptr;
}

CdIndex* CdDataList::FirstIndex() const {
  CdIndex* index = lastIndex;
  while (index != nullptr && index->prevIndex != nullptr) {
    index = index->prevIndex;
  }
  return index;
}

// Keeps the chain in rising address order; an index with an equal address goes behind the one
// already there. The address must be set before the call.
void CdDataList::LinkIndex(CdIndex* index) {
  CdIndex* before = lastIndex;
  while (before != nullptr && before->address > index->address) {
    before = before->prevIndex;
  }
  index->prevIndex = before;
  index->nextIndex = before != nullptr ? before->nextIndex : FirstIndex();
  if (before != nullptr) {
    before->nextIndex = index;
  }
  if (index->nextIndex != nullptr) {
    index->nextIndex->prevIndex = index;
  } else {
    lastIndex = index;
  }
}

void CdDataList::UnlinkIndex(CdIndex* index) {
  if (index->prevIndex != nullptr) {
    index->prevIndex->nextIndex = index->nextIndex;
  }
  if (index->nextIndex != nullptr) {
    index->nextIndex->prevIndex = index->prevIndex;
  }
  if (lastIndex == index) {
    lastIndex = index->prevIndex;
  }
  index->prevIndex = index->nextIndex = nullptr;
}

// Links a mark in address order and cuts an element that runs across it. If the cut is refused,
// the ring is unchanged, no message is sent and the mark is still the caller's to delete.
bool CdDataList::InsertMark(CdData* mark) {
  const std::uint32_t at = mark->address;
  for (CdData* e = next; e != this; e = e->next) {
    if (e->address < at && at < e->End()) {
      if (e->SplitAt(at) == nullptr) {
        return false;
      }
      break;
    }
  }
  // Behind every element that starts before the mark, in front of those at
  // or behind it.
  CdData* before = this;
  for (CdData* e = next; e != this && e->address < at; e = e->next) {
    before = e;
  }
  mark->LinkAfter(before);
  return true;
}

// Trims the file to the room between its neighbours; this is reported as information and reading
// goes on. With a neighbour at frames 0 to 100, a file of 80 frames at 60 overlaps by 40: it moves
// to 100, skips its first 40 frames and keeps 40. If the next element starts at 120, only 20
// remain.
void CdDataList::PlaceFile(CdAudioFile* file, int line, const TocMessageSink& sink) {
  CdData* before = this;
  for (CdData* e = next; e != this && e->address <= file->address; e = e->next) {
    before = e;
  }
  if (before != this && before->End() > file->address) {
    // The element in front ends inside the new file: its beginning goes.
    const std::uint32_t overlap = before->End() - file->address;
    Report(sink, 8116, line, file->fileName, true);
    // Limited to the file's length, so a file wholly covered by its neighbour ends with length 0
    // and the subtraction does not wrap.
    const std::uint32_t cut = overlap < file->length ? overlap : file->length;
    file->address += overlap;
    file->fromFrame += cut / kSampleFrameBytes;
    file->length -= cut;
  }
  CdData* after = before->next;
  if (after != this && after->address < file->End()) {
    Report(sink, 8116, line, file->fileName, true);
    // The moved file may now begin behind the next element; then nothing is kept.
    const std::uint32_t keep = after->address > file->address ? after->address - file->address : 0;
    file->length = keep;
    file->toFrame = file->fromFrame + keep / kSampleFrameBytes;
  }
  file->LinkAfter(before);
}

// Takes the disc-wide lines out of the list and leaves the others for the later passes. header is
// set when one of the two title lines is met.
bool CdDataList::ReadSettings(TocLineList& lines, bool& header, const TocMessageSink& sink) {
  for (auto it = lines.begin(); it != lines.end();) {
    const char* p = it->text.c_str();
    const int number = it->number;
    if (MatchTocKeyword("STARTINDEX", p)) {
      const long long value = ParseTocNumber(p, number, sink);
      if (value < 0) {
        return false;
      }
      if (!AtLineEnd(p, number, sink)) {
        return false;
      }
      startIndex = static_cast<std::uint16_t>(value);
    } else if (MatchTocKeyword("CATALOG", p)) {
      std::string digits;
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        digits.push_back(*p++);
      }
      if (digits.empty() || digits.size() > 13) {
        Report(sink, 8124, number);
        return false;
      }
      if (!AtLineEnd(p, number, sink)) {
        return false;
      }
      // Short numbers get zeros in front: 123 becomes 0000000000123. The 14 bytes copied include
      // the closing zero.
      const std::string padded = std::string(13 - digits.size(), '0') + digits;
      std::memcpy(catalog, padded.c_str(), 14);
    } else if (MatchTocKeyword(kTocHeaderLine, p) || MatchTocKeyword(kTocKitHeaderLine, p)) {
      if (!AtLineEnd(p, number, sink)) {
        return false;
      }
      header = true;
    } else if (MatchTocKeyword("LASTSESSION", p)) {
      if (MatchTocKeyword("OPEN", p)) {
        sessionMode = eSessionOpen;
      } else if (MatchTocKeyword("FIXED", p)) {
        sessionMode = eSessionFixed;
      } else if (MatchTocKeyword("FINALISED", p)) {
        sessionMode = eSessionFinalised;
      } else {
        Report(sink, 8104, number);
        return false;
      }
      if (!AtLineEnd(p, number, sink)) {
        return false;
      }
    } else if (MatchTocKeyword("LASTSECTOR", p)) {
      if (!MatchTocKeyword("AT", p)) {
        Report(sink, 8118, number, "AT");
        return false;
      }
      // Kept in CD frames, unlike the marks, whose addresses become bytes.
      const long long frames = ParseTocAddress(p, false, number, nullptr);
      if (frames < 0) {
        Report(sink, 8112, number, "AT");
        return false;
      }
      if (!AtLineEnd(p, number, sink)) {
        return false;
      }
      lastSector = static_cast<std::uint32_t>(frames);
    } else if (MatchTocKeyword("TITLE", p)) {
      std::string title;
      // A TITLE without a usable text is no error, but this line and those behind it stay in the
      // list unread by this pass.
      if (!ParseTocQuoted(p, title, number, false, nullptr) || title.empty()) {
        return true;  // the settings end here
      }
      if (!AtLineEnd(p, number, sink)) {
        return false;
      }
      discTitle = title;
    } else {
      ++it;
      continue;
    }
    it = lines.erase(it);
  }
  return true;
}

bool CdDataList::ReadFiles(TocLineList& lines, const TocMessageSink& sink) {
  for (auto it = lines.begin(); it != lines.end();) {
    const char* p = it->text.c_str();
    if (!MatchTocKeyword("FILENAME", p) && !MatchTocKeyword("FILE", p)) {
      ++it;
      continue;
    }
    auto* file = new CdAudioFile(this);
    if (!file->ParseTocLine(*it, sink)) {
      // Not linked yet, so the list would not free it; after PlaceFile it does.
      delete file;
      return false;
    }
    PlaceFile(file, it->number, sink);
    it = lines.erase(it);
  }
  return true;
}

bool CdDataList::ReadIndexes(TocLineList& lines, const TocMessageSink& sink) {
  for (auto it = lines.begin(); it != lines.end();) {
    const char* p = it->text.c_str();
    // The match is at the start of the line, so SUBINDEX lines are left for ReadSubIndexes.
    if (!MatchTocKeyword("INDEX", p)) {
      ++it;
      continue;
    }
    auto* index = new CdIndex(this);
    if (!index->ParseTocLine(*it, sink) || !InsertMark(index)) {
      delete index;
      return false;
    }
    LinkIndex(index);
    it = lines.erase(it);
  }
  return true;
}

// A pause has no element of its own: it becomes the length of the next index, which moves back to
// the pause's start. With an index at frame 300, PAUSE AT 150 gives it address 150 and length 150,
// so it still ends at 300. The indexes must therefore be read before.
bool CdDataList::ReadPauses(TocLineList& lines, const TocMessageSink& sink) {
  for (auto it = lines.begin(); it != lines.end();) {
    const char* p = it->text.c_str();
    const int number = it->number;
    if (!MatchTocKeyword("PAUSE", p)) {
      ++it;
      continue;
    }
    const long long at = ParseMarkAddress(p, number, sink);
    if (at < 0 || !AtLineEnd(p, number, sink)) {
      return false;
    }
    it = lines.erase(it);
    const std::uint32_t pause = static_cast<std::uint32_t>(at);
    CdData* first = First();
    if (first == nullptr || pause < first->address) {
      continue;  // before the disc: dropped
    }
    bool insidePause = false;
    for (CdIndex* i = FirstIndex(); i != nullptr; i = i->nextIndex) {
      if (i->length > 0 && i->address <= pause && pause < i->End()) {
        insidePause = true;
      }
    }
    // A pause that starts inside one already recorded adds nothing.
    if (insidePause) {
      continue;
    }
    // The first index at or behind the pause takes it; a pause with none behind it is an error.
    CdIndex* target = FirstIndex();
    while (target != nullptr && target->address < pause) {
      target = target->nextIndex;
    }
    if (target == nullptr) {
      Report(sink, 8120, number);
      return false;
    }
    // An element that runs across the start of the pause is cut there, so that the index can stand
    // between its halves.
    for (CdData* e = next; e != this; e = e->next) {
      if (e->address < pause && pause < e->End() && e->SplitAt(pause) == nullptr) {
        Report(sink, 8120, number);
        return false;
      }
    }
    // Sub-indexes inside the pause go; audio inside it is played under it.
    bool audio = false;
    CdData* before = this;
    for (CdData* e = next; e != this;) {
      // Fetched first, as e may be deleted below.
      CdData* following = e->next;
      if (e->address < pause) {
        before = e;
      } else if (e != target && e->address < target->address) {
        if (e->kind == eKindSubIndex) {
          delete e;
        } else if (e->kind == eKindAudioFile) {
          audio = true;
        }
      }
      e = following;
    }
    target->length = target->address - pause;
    // The index chain stays in order, because the indexes in front of target start before the
    // pause.
    target->address = pause;
    if (audio) {
      target->pauseWithAudio = true;
    }
    // Moves the index in front of the audio that lies under the pause.
    target->LinkAfter(before);
  }
  return true;
}

// Runs after the pauses, so the indexes already begin where their pauses do.
bool CdDataList::ReadSubIndexes(TocLineList& lines, const TocMessageSink& sink) {
  for (auto it = lines.begin(); it != lines.end();) {
    const char* p = it->text.c_str();
    if (!MatchTocKeyword("SUBINDEX", p) && !MatchTocKeyword("SUB-INDEX", p)) {
      ++it;
      continue;
    }
    auto* sub = new CdSubIndex(this);
    if (!sub->ParseTocLine(*it, sink) || !InsertMark(sub)) {
      delete sub;
      return false;
    }
    it = lines.erase(it);
  }
  return true;
}

bool CdDataList::Complete(const TocMessageSink& sink) {
  // Marks that carry no audio.
  for (CdData* e = next; e != this;) {
    CdData* following = e->next;
    const bool mark = e->kind == eKindIndex || e->kind == eKindSubIndex;
    if (mark && following == this) {
      delete e;  // a mark at the very end
    } else if (e->kind == eKindSubIndex && following->kind == eKindIndex && following->address == e->End()) {
      delete e;
    } else if (mark && following->kind == e->kind && following->address == e->End()) {
      // Marks of one kind that touch become one: the first keeps its own title and takes over the
      // length.
      e->length += following->length;
      delete following;
      continue;  // look at the merged mark again
    }
    e = following;
  }
  CdData* first = First();
  // A sheet without an index gets one at the first element, rounded down to a whole CD frame; the
  // step below then stretches it back to address 0.
  if (lastIndex == nullptr) {
    auto* index = new CdIndex(this);
    index->address = first != nullptr ? first->address / kCdFrameBytes * kCdFrameBytes : 0;
    index->LinkAfter(this);
    LinkIndex(index);
    first = index;
  } else if (first == nullptr || first->kind != eKindIndex) {
    Report(sink, 8706, 0);
    return false;
  }
  // The gap before the first index becomes part of its length, and its end stays put: address 150
  // and length 0, in frames, become address 0 and length 150.
  if (first->address != 0) {
    first->length += first->address;
    first->address = 0;
  }
  return true;
}

// The passes depend on this order: files come first because marks cut them, then indexes, which
// the pauses lengthen, then sub-indexes. Lines that no pass knows remain in lines. After a failure
// the elements linked so far stay in the list.
bool CdDataList::ReadToc(TocLineList& lines, bool requireHeader, const TocMessageSink& sink) {
  bool header = false;
  bool ok = ReadSettings(lines, header, sink);
  if (ok && requireHeader && !header) {
    ok = false;
  }
  ok = ok && ReadFiles(lines, sink) && ReadIndexes(lines, sink) && ReadPauses(lines, sink) &&
       ReadSubIndexes(lines, sink) && Complete(sink);
  if (!ok) {
    // Sent as information after the specific message; a missing title line or a cut refused by
    // InsertMark leads to this one alone.
    Report(sink, 8132, 0, {}, true);
  }
  return ok;
}
