/*
 * Makes a drive whose host root is a cue sheet look like an audio CD, with one small read-only
 * file per audio track. The sheet is parsed into tracks with their sector positions, and the disc
 * id is worked out from those. A path is first split into sheet and rest by OnCdImageDrive;
 * FindCdImageEntries and CdImageItem then answer for a listing or a single item. Both get the disc
 * from ReadCdImageDisc, which keeps parsed sheets in a process-wide cache under a mutex and parses
 * again when the sheet or a file it names has changed.
 */
#include "platform/win32/files/CdImages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/detail/CdImageFiles.h"

namespace sonvera::win32 {

namespace {

std::string Lower(std::string text) {
  // The cast matters: tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWithCue(const std::string& path) { return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".cue"; }

// "mm:ss:ff" in sectors; false for anything else.
bool ParseMsf(const std::string& text, DWORD& sectors) {
  unsigned m = 0, s = 0, f = 0;
  char rest = 0;
  // The trailing %c catches extra text, which would make the count 4. "02:30:10" gives (2 * 60 +
  // 30) * 75 + 10 = 11260 sectors.
  if (std::sscanf(text.c_str(), "%u:%u:%u%c", &m, &s, &f, &rest) != 3 || s > 59 || f > 74) return false;
  sectors = (m * 60 + s) * 75 + f;
  return true;
}

// Bytes per sector of a track mode in a BINARY file.
DWORD SectorBytes(const std::string& mode) {
  const std::string m = Lower(mode);
  if (m == "mode1/2048" || m == "mode2/2048") return 2048;
  if (m == "mode2/2336") return 2336;
  if (m == "cdg") return 2448;
  // Audio and every mode not listed above count as full raw sectors.
  return 2352;
}

// The next word of a sheet line: a quoted text or a run of non-blanks.
std::string Word(std::istringstream& in) {
  in >> std::ws;
  // Quotes let a file name hold blanks. Without a closing quote the rest of the line is taken, and
  // at the end of the line the word is empty.
  if (in.peek() == '"') {
    in.get();
    std::string text;
    std::getline(in, text, '"');
    return text;
  }
  std::string word;
  in >> word;
  return word;
}

// Tells whether a file is still the one that was read; the inode also catches a file replaced by
// another of the same size and time.
struct SheetStamp {
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  bool operator==(const SheetStamp& o) const {
    return ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

bool StampOf(const std::string& path, SheetStamp& stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp = {st.st_ino, st.st_size, st.st_mtim};
  return true;
}

// There is one stamp more than there are files: file f has stamps[f + 1].
struct ParsedSheet {
  std::vector<std::string> files;  // host paths, in order
  std::vector<SheetStamp> stamps;  // the sheet's, then each file's
  CdImageDisc disc;
};

struct ParseTrack {
  int number = 0;
  bool audio = true;
  DWORD bytes = 2352;
  bool haveIndex = false;
  DWORD index01 = 0;  // in the track's file
  size_t file = 0;
};

// Works in two passes: the lines are collected into tracks, then the files' sizes turn positions
// within a file into positions on the disc. On failure the result may be partly filled and must be
// dropped.
bool ParseSheet(const std::string& sheet, ParsedSheet& out) {
  SheetStamp own;
  // Taken before reading, so a change made during the parse shows as a different stamp at the next
  // lookup.
  if (!StampOf(sheet, own)) return false;
  std::ifstream in(sheet, std::ios::binary);
  if (!in) return false;
  // Without a slash, rfind gives npos, and adding 1 wraps it to 0: the folder is then empty.
  const std::string folder = sheet.substr(0, sheet.rfind('/') + 1);
  std::vector<ParseTrack> tracks;
  std::vector<std::string> files;
  std::vector<bool> wave;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    const std::string keyword = Lower(Word(words));
    if (keyword == "file") {
      const std::string name = Word(words);
      const std::string type = Lower(Word(words));
      if (name.empty()) return false;
      files.push_back(name[0] == '/' ? name : folder + name);
      wave.push_back(type == "wave");
    } else if (keyword == "track") {
      if (files.empty()) return false;
      ParseTrack t;
      t.number = std::atoi(Word(words).c_str());
      const std::string mode = Word(words);
      t.audio = Lower(mode) == "audio";
      t.bytes = SectorBytes(mode);
      t.file = files.size() - 1;
      // Also refuses a number that is no number, which atoi reads as 0.
      if (t.number < 1 || t.number > 99) return false;
      tracks.push_back(t);
    } else if (keyword == "index") {
      if (tracks.empty()) return false;
      const int number = std::atoi(Word(words).c_str());
      DWORD at = 0;
      if (!ParseMsf(Word(words), at)) return false;
      // Other indexes must be well formed but are not kept; a track starts at its index 01.
      if (number == 1) {
        tracks.back().index01 = at;
        tracks.back().haveIndex = true;
      }
    }
  }
  if (tracks.empty()) return false;
  out.stamps = {own};
  // Each file's place on the disc: the sectors of the files before it.
  DWORD fileStart = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    SheetStamp stamp;
    if (!StampOf(files[f], stamp)) return false;
    out.stamps.push_back(stamp);
    ULONGLONG bytes = static_cast<ULONGLONG>(stamp.size);
    // Leaves out 44 bytes for the wave header.
    if (wave[f]) bytes = bytes > 44 ? bytes - 44 : 0;
    DWORD sectors = 0;
    const ParseTrack* previous = nullptr;
    for (const ParseTrack& t : tracks) {
      if (t.file != f) continue;
      if (!t.haveIndex) return false;
      if (previous != nullptr) {
        if (t.index01 < previous->index01) return false;
        // The stretch up to this track is measured in the previous track's sector size, since a
        // file may mix modes.
        const ULONGLONG used = ULONGLONG(t.index01 - previous->index01) * previous->bytes;
        if (used > bytes) return false;
        bytes -= used;
      } else {
        const ULONGLONG used = ULONGLONG(t.index01) * t.bytes;
        if (used > bytes) return false;
        bytes -= used;
      }
      CdImageTrack track;
      track.number = t.number;
      track.audio = t.audio;
      track.start = fileStart + t.index01;
      out.disc.tracks.push_back(track);
      sectors = t.index01;
      previous = &t;
    }
    // The bytes left after the last index 01 fill the last track. For 23520000 bytes of audio with
    // a second track at 4000, 14112000 bytes remain, or 6000 sectors, and the file has 10000.
    if (previous != nullptr) sectors += static_cast<DWORD>(bytes / previous->bytes);
    fileStart += sectors;
  }
  out.disc.leadOut = fileStart;
  std::vector<CdImageTrack>& list = out.disc.tracks;
  for (size_t i = 0; i < list.size(); ++i) {
    // A track reaches to the start of the next one, so any gap before that start counts towards
    // the earlier track.
    const DWORD end = i + 1 < list.size() ? list[i + 1].start : out.disc.leadOut;
    if (end < list[i].start) return false;
    list[i].sectors = end - list[i].start;
  }
  out.disc.discId = FreedbDiscId(list, out.disc.leadOut);
  out.files = std::move(files);
  return true;
}

struct SheetCache {
  std::mutex lock;
  std::map<std::string, ParsedSheet> sheets;
};

SheetCache& Sheets() {
  // Never deleted, so the cache can still be used while other static objects are being destroyed.
  static SheetCache* cache = new SheetCache;
  return *cache;
}

bool StillSame(const std::string& sheet, const ParsedSheet& parsed) {
  SheetStamp stamp;
  if (!StampOf(sheet, stamp) || !(stamp == parsed.stamps[0])) return false;
  for (size_t f = 0; f < parsed.files.size(); ++f)
    if (!StampOf(parsed.files[f], stamp) || !(stamp == parsed.stamps[f + 1])) return false;
  return true;
}

// Data tracks have no file and never match. The track handed back points into the disc, so it is
// valid only as long as that is.
bool IsTrackFileName(const std::wstring& name, const CdImageDisc& disc, bool caseSensitive,
                     const CdImageTrack*& track) {
  for (const CdImageTrack& t : disc.tracks) {
    if (!t.audio) continue;
    const std::wstring own = CdTrackFileName(t.number);
    if (caseSensitive ? own == name : WindowsNamesEqual(own, name)) {
      track = &t;
      return true;
    }
  }
  return false;
}

void FillTrackData(const CdImageTrack& track, WIN32_FIND_DATAW& data) {
  // Also supplies the end of the name copied below and the high half of the size.
  std::memset(&data, 0, sizeof data);
  data.dwFileAttributes = FILE_ATTRIBUTE_READONLY;
  data.ftCreationTime = data.ftLastAccessTime = data.ftLastWriteTime = CdTrackFileTime();
  data.nFileSizeLow = kCdTrackFileSize;
  const std::wstring name = CdTrackFileName(track.number);
  std::copy(name.begin(), name.end(), data.cFileName);
}

}  // namespace

FILETIME CdTrackFileTime() {
  FILETIME time;
  time.dwHighDateTime = 0x1B9B90B;
  time.dwLowDateTime = 0xA39AA880;
  return time;
}

// A sheet that does not exist still counts as an image drive, and reading it then fails as not
// ready. A folder whose name ends in ".cue" stays an ordinary root.
bool CdImageSheetOfDrive(WCHAR letter, std::string* sheet) {
  std::string root;
  if (!HostRootOfDrive(letter, root) || !EndsWithCue(root)) return false;
  struct stat st;
  if (stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  if (sheet != nullptr) *sheet = root;
  return true;
}

bool ReadCdImageDisc(const std::string& sheet, CdImageDisc& disc) {
  SheetCache& cache = Sheets();
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    auto it = cache.sheets.find(sheet);
    if (it != cache.sheets.end() && StillSame(sheet, it->second)) {
      disc = it->second.disc;
      return true;
    }
  }
  // Parsed without the lock, so slow files do not hold up other threads. Two threads may parse the
  // same sheet, and the later result is kept.
  ParsedSheet parsed;
  if (!ParseSheet(sheet, parsed)) return false;
  disc = parsed.disc;
  std::lock_guard<std::mutex> guard(cache.lock);
  // At 16 sheets the whole cache is emptied; a dropped sheet is simply parsed again.
  if (cache.sheets.size() >= 16) cache.sheets.clear();
  cache.sheets[sheet] = std::move(parsed);
  return true;
}

std::wstring CdTrackFileName(int number) {
  wchar_t name[16];
  std::swprintf(name, 16, L"Track%02d.cda", number);
  return name;
}

// Adds 150 sectors, two seconds, to each position and sums the decimal digits of the start
// seconds. One track at 0 with the lead-out at 10000 starts at second 2 and lasts 135 - 2 = 133
// seconds, which gives 0x02008501.
DWORD FreedbDiscId(const std::vector<CdImageTrack>& tracks, DWORD leadOut) {
  if (tracks.empty()) return 0;
  DWORD digits = 0;
  for (const CdImageTrack& t : tracks)
    for (DWORD seconds = (t.start + 150) / 75; seconds > 0; seconds /= 10) digits += seconds % 10;
  const DWORD length = (leadOut + 150) / 75 - (tracks.front().start + 150) / 75;
  return (digits % 0xFF) << 24 | length << 8 | static_cast<DWORD>(tracks.size());
}

namespace detail {

// Drops the long-path prefix, the drive and the outer backslashes: "\\?\E:\Track01.cda\" leaves
// "Track01.cda". An empty rest means the root.
bool OnCdImageDrive(const std::wstring& full, std::string& sheet, std::wstring& rest) {
  std::wstring path = full;
  if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
  if (path.size() < 2 || path[1] != L':' || !CdImageSheetOfDrive(path[0], &sheet)) return false;
  size_t from = 2;
  while (from < path.size() && path[from] == L'\\') ++from;
  rest = path.substr(from);
  while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  return true;
}

// The vector should come in empty, because an empty one at the end is what counts as nothing
// found.
bool FindCdImageEntries(const std::string& sheet, const std::wstring& rest, const std::wstring& pattern,
                        bool caseSensitive, std::vector<WIN32_FIND_DATAW>& entries) {
  CdImageDisc disc;
  if (!ReadCdImageDisc(sheet, disc)) return FailWith(ERROR_NOT_READY);
  // The disc has no folders, so only its root can be listed.
  if (!rest.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  for (const CdImageTrack& t : disc.tracks) {
    if (!t.audio || !MatchesWindowsPattern(pattern, CdTrackFileName(t.number), caseSensitive)) continue;
    WIN32_FIND_DATAW data;
    FillTrackData(t, data);
    entries.push_back(data);
  }
  if (entries.empty()) return FailWith(ERROR_FILE_NOT_FOUND);
  return true;
}

bool CdImageItem(const std::string& sheet, const std::wstring& rest, WIN32_FIND_DATAW& data) {
  CdImageDisc disc;
  if (!ReadCdImageDisc(sheet, disc)) return FailWith(ERROR_NOT_READY);
  if (rest.empty()) {
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
    data.ftCreationTime = data.ftLastAccessTime = data.ftLastWriteTime = CdTrackFileTime();
    return true;
  }
  // A backslash inside the rest asks for something in a subfolder, which is a path error and not a
  // missing file.
  if (rest.find(L'\\') != std::wstring::npos) return FailWith(ERROR_PATH_NOT_FOUND);
  const CdImageTrack* track = nullptr;
  if (!IsTrackFileName(rest, disc, false, track)) return FailWith(ERROR_FILE_NOT_FOUND);
  FillTrackData(*track, data);
  return true;
}

}  // namespace detail

}  // namespace sonvera::win32
