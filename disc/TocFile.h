#pragma once
// The table-of-contents file (".TCX") of an audio CD and the disc layout it
// describes: audio data placed at disc addresses, marked by track indexes,
// pauses and sub-indexes, with disc-wide settings. The reader is strict:
// the first error is reported with its line number and the reading stops.
//
// Addresses and lengths in the model are byte positions on the disc
// (44.1 kHz 16-bit stereo: 4 bytes per sample frame, 2352 per CD frame).
// In the file they are minutes:seconds:frames or plain numbers.
//
// This reader serves writing "on the fly": the files that FILE lines name
// are never opened (the player renders the audio), so only their sample
// ranges and places count.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr std::uint32_t kCdFrameBytes = 2352;
constexpr std::uint32_t kSampleFrameBytes = 4;
constexpr std::uint32_t kSamplesPerCdFrame = 588;

// The two header lines the reader accepts: the program's own first line and
// the recorder kit's line.
extern const char kTocHeaderLine[];
extern const char kTocKitHeaderLine[];

// Messages of the reader: the number, the line it concerns (0 none), the
// token or file name it names, and whether it is only information (8116).
struct TocMessage {
  int number = 0;
  int line = 0;
  std::string argument;
  bool information = false;
};
using TocMessageSink = std::function<void(const TocMessage&)>;
// The English text of a message, the line number and argument filled in.
std::string FormatTocMessage(const TocMessage& message);

// One significant line of the file with its line number (from 1).
struct TocLine {
  int number = 0;
  std::string text;
};
using TocLineList = std::vector<TocLine>;

// Reads the next significant line from `data` at `pos`: runs of blanks and
// control characters become one blank, leading blanks go, comments and
// empty lines are skipped, lines are cut to 511 characters. `lineNumber`
// counts every line end passed. False at the end of the data.
bool ReadTocLine(const std::string& data, std::size_t& pos, std::string& line, int& lineNumber);
// All significant lines of a file's bytes.
TocLineList ReadTocLines(const std::string& data);

// The line parsers. The cursor moves behind what they read (and the blanks
// after it) only when they succeed.
bool MatchTocKeyword(const char* keyword, const char*& cursor);
// -1 on error (8106 bad format, 8108 too big).
long long ParseTocAddress(const char*& cursor, bool samples, int line, const TocMessageSink& sink);
long long ParseTocNumber(const char*& cursor, int line, const TocMessageSink& sink);
bool ParseTocQuoted(const char*& cursor, std::string& out, int line, bool required, const TocMessageSink& sink);
bool ParseTocWord(const char*& cursor, std::string& out, bool required);
// "mm:ss:ff" of CD frames; from 100 minutes on the first minute digit is "+".
std::string FormatTocAddress(std::uint32_t cdFrames);

class CdDataList;

// The base of every element of a disc: one ring ordered by disc address,
// whose head is the CdDataList.
class CdData {
 public:
  enum : std::int32_t { eKindList = 0, eKindIndex = 1, eKindSubIndex = 2, eKindAudioFile = 3 };

  CdData(CdDataList* owner, std::int32_t kind);
  CdData(const CdData&) = delete;
  CdData& operator=(const CdData&) = delete;
  // Unlinks the element from the ring.
  virtual ~CdData();
  virtual bool WriteTocLine(std::string& out);
  virtual bool ParseTocLine(const TocLine& line, const TocMessageSink& sink);
  // Splits the element at `address`, returns the part before it (null: it
  // cannot be split there).
  virtual CdData* SplitAt(std::uint32_t address);

  std::uint32_t End() const { return address + length; }
  // Links this element into the ring behind `before`.
  void LinkAfter(CdData* before);
  void Unlink();

  CdData* prev = this;
  CdData* next = this;
  CdDataList* owner;
  std::int32_t kind;
  std::uint32_t length = 0;
  std::uint32_t address = 0;
};

class CdAudioFile : public CdData {
 public:
  explicit CdAudioFile(CdDataList* owner) : CdData(owner, eKindAudioFile) {}
  bool ParseTocLine(const TocLine& line, const TocMessageSink& sink) override;
  CdData* SplitAt(std::uint32_t address) override;

  std::string fileName;
  std::uint32_t dataEnd = 0;
  std::uint32_t dataOffset = 0;
  bool headerFound = false;
  bool msbFirst = false;
  std::uint32_t fromFrame = 0;
  std::uint32_t toFrame = 0;
  bool written = false;
};

class CdIndex : public CdData {
 public:
  explicit CdIndex(CdDataList* owner) : CdData(owner, eKindIndex) {}
  ~CdIndex() override;
  // INDEX lines; the address is taken, the options read.
  bool ParseTocLine(const TocLine& line, const TocMessageSink& sink) override;
  // Only at a CD frame: the pause ends there, the rest of it stays the gap
  // before the next element (written as silence).
  CdData* SplitAt(std::uint32_t address) override;

  bool copyPermitted = false;
  bool copyGeneration = false;
  bool preEmphasis = false;
  char isrc[13] = {};
  bool pauseWithAudio = false;
  std::string title;
  CdIndex* prevIndex = nullptr;
  CdIndex* nextIndex = nullptr;
};

class CdSubIndex : public CdData {
 public:
  explicit CdSubIndex(CdDataList* owner) : CdData(owner, eKindSubIndex) {}
  bool ParseTocLine(const TocLine& line, const TocMessageSink& sink) override;

  std::string title;
};

// The recorder's track table of a session: 43 208 bytes, the disc part
// (byte 0 255 when the session mode is handed over, the mode at 2, the
// catalogue number at 4, the lead-in, lead-out, program and free sectors
// the recorder answers at 20, 24, 28 and 32, the start index at 40, the
// number of tracks at 41) and 99 track records of 436 bytes from 44 (the
// length and pause in sectors at 0 and 8, the control byte at 16 with its
// flags word, 98 sub-index offsets from 20, the ISRC at 412, the recorder's
// change bits at 428 and track number at 429).
constexpr std::size_t kCdTrackTableBytes = 43208;
constexpr std::size_t kCdTrackRecordBytes = 436;
constexpr std::size_t kCdTrackRecordsAt = 44;
constexpr std::size_t kCdTrackRecordsMax = 99;
// The recorder's configuration flags the table asks for.
enum CdRecorderConfigFlag : std::uint32_t {
  eConfigPartialSessions = 0x80,
  eConfigIsrc = 0x100,
  eConfigCatalog = 0x200,
  eConfigCopyProtection = 0x400,
  eConfigSecondGeneration = 0x800,
  eConfigSubIndexes = 0x1000,
  eConfigLeadOutOffset = 0x2000,
  eConfigMoreSessions = 0x4000,
};
// What building the table tells and asks: `tell` gets a message number and
// its arguments (8700, 8702, 8710); `ask` a question (8161, 8156 to 8160),
// true for OK; none: OK.
struct CdTrackTableChoices {
  std::uint32_t recorderFlags = 0;
  std::function<void(int message, const std::vector<std::string>& args)> tell;
  std::function<bool(int message)> ask;
};
// A 32-bit little-endian value of the table.
std::uint32_t CdTrackTableWord(const std::vector<std::uint8_t>& table, std::size_t at);

// The ring's head and the disc.
class CdDataList : public CdData {
 public:
  enum : std::uint8_t { eSessionFinalised = 0, eSessionFixed = 1, eSessionOpen = 2 };

  CdDataList() : CdData(this, eKindList) {}
  ~CdDataList() override;

  // Builds the ring from the lines of a file; the lines it understands are
  // taken out of the list. The first error is reported and ends the reading
  // (false; the elements read so far stay); 8132 follows every failure.
  bool ReadToc(TocLineList& lines, bool requireHeader, const TocMessageSink& sink);

  CdData* First() const { return next == this ? nullptr : next; }
  // The first index in address order.
  CdIndex* FirstIndex() const;
  // Links an index into the index list in address order.
  void LinkIndex(CdIndex* index);
  void UnlinkIndex(CdIndex* index);
  // Puts an element into the ring at `address`, splitting the element that
  // it falls into; false when that element cannot be split there.
  bool InsertMark(CdData* mark);
  // Removes and frees every element.
  void Clear();
  // The track table of the disc for a recorder with the configuration
  // flags given: false (the table empty) for more than 99 indexes, 98
  // sub-indexes in one track, or a question cancelled. Features the
  // recorder lacks are dropped once asked.
  bool BuildTrackTable(const CdTrackTableChoices& choices, std::vector<std::uint8_t>& table) const;

  void* document = nullptr;
  std::uint16_t startIndex = 1;
  std::uint8_t flag = 0;
  std::uint32_t lastSector = 0;
  std::uint8_t sessionMode = eSessionFinalised;
  CdIndex* lastIndex = nullptr;
  std::string discTitle;
  char catalog[14] = {};

 private:
  bool ReadSettings(TocLineList& lines, bool& header, const TocMessageSink& sink);
  bool ReadFiles(TocLineList& lines, const TocMessageSink& sink);
  bool ReadIndexes(TocLineList& lines, const TocMessageSink& sink);
  bool ReadPauses(TocLineList& lines, const TocMessageSink& sink);
  bool ReadSubIndexes(TocLineList& lines, const TocMessageSink& sink);
  bool Complete(const TocMessageSink& sink);
  void PlaceFile(CdAudioFile* file, int line, const TocMessageSink& sink);
};
