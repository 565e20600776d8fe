/*
 * Checks the readers for M3U, PLS and cue sheets and the M3U writer against real files in the test
 * folder. A typical test writes a list file, loads it through a document attached to a
 * RecordingPlaylist, and compares the recorded inserts with the expected paths and positions.
 * Messages and consent questions arrive through static hooks on CPlaylistenDocument, so they are
 * collected in file-level variables that the fixture resets before each of its tests. Some tests
 * also swap the process-wide library or file manager for a local object, which has to be taken out
 * again before that object goes away. Written lists and real audio lengths are judged by outside
 * tools (python, ffprobe) rather than by the code under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/OrvelFM.h"
#include "media/PlaylistSource.h"
#include "media/ProgressDialogHost.h"
#include "media/detail/OrvelFM.h"
#include "playlists/CueSheetDocument.h"
#include "playlists/PlaylistM3U.h"
#include "playlists/PlaylistPLS.h"
#include "playlists/tests/PlaylistTestUtil.h"

using pltest::HostPath;
using pltest::ReadBytes;
using pltest::W;
using pltest::WinPath;
using pltest::WriteBytes;

namespace {

// A player playlist that records what the readers insert.
class RecordingPlaylist : public ISetupPlaylist {
 public:
  // One file taken from a reader. The texts are copies, so they stay valid after the reader has
  // dropped its CFileInfo. An empty title or artist stands for a record without one, and fileId -1
  // for a record without an id.
  struct Insert {
    int position;
    DWORD flags;
    std::wstring path;
    std::wstring title, artist;
    int fileId = -1;
  };
  // Reference counting does nothing because the tests keep the playlist on the stack: its scope
  // alone decides its lifetime. Declare it before the document that points to it, so that it is
  // destroyed after that document.
  void AddRef() override {}
  void Release() override {}
  int GetEntryCount() override { return static_cast<int>(inserts.size()); }
  CFileInfo* GetEntryFileInfo(int) override { return nullptr; }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(); }
  // A refusal is decided by the exact insert position and comes before anything is recorded, so a
  // refused call leaves no trace in inserts. All files of one call are recorded with the position
  // of the call; the tests see rising positions only because the readers pass a new one for each
  // title.
  bool InsertFiles(int position, CFileInfoArray& files, DWORD flags) override {
    if (refusing.count(position) != 0) return false;
    for (int i = 0; i < files.GetCount(); ++i)
      inserts.push_back({position, flags, W(files.GetAt(i)->GetPath().ToString()),
                         files.GetAt(i)->HasTitle() ? W(files.GetAt(i)->GetTitle()) : std::wstring(),
                         files.GetAt(i)->HasArtist() ? W(files.GetAt(i)->GetArtist()) : std::wstring(),
                         files.GetAt(i)->HasFileID() ? files.GetAt(i)->GetFileID() : -1});
    return true;
  }
  std::vector<std::wstring> Paths() const {
    std::vector<std::wstring> out;
    for (const auto& insert : inserts) out.push_back(insert.path);
    return out;
  }
  std::vector<Insert> inserts;
  std::set<int> refusing;  // insert positions at which the playlist refuses
};

// The hook is a plain function pointer and cannot carry a target object, hence the file-level
// list. The text is copied into a wstring, so the pointer needs to be valid only during the call.
std::vector<std::pair<UINT, std::wstring>> g_messages;
void CollectMessage(UINT id, const wchar_t* text) { g_messages.emplace_back(id, text); }

// Consent is refused unless a test sets g_consent, so a network location cannot slip into a result
// unnoticed. g_asked counts the questions whatever the answer is.
bool g_consent = false;
int g_asked = 0;
bool AskConsent(const wchar_t*) {
  ++g_asked;
  return g_consent;
}

class TextPlaylistTest : public ::testing::Test {
 protected:
  // The hooks are static and outlive a single test, so the collected state is cleared first and
  // the hooks are installed afterwards. A test that loads several lists has to clear g_messages or
  // g_asked itself if it wants counts per list.
  void SetUp() override {
    g_messages.clear();
    g_asked = 0;
    g_consent = false;
    CPlaylistenDocument::SetMessageReport(CollectMessage);
    CPlaylistenDocument::SetNetworkConsentAsker(AskConsent);
  }
  // Takes the hooks out again, so that code running outside this fixture does not report into
  // these globals.
  void TearDown() override {
    CPlaylistenDocument::SetMessageReport(nullptr);
    CPlaylistenDocument::SetNetworkConsentAsker(nullptr);
  }
  // A small audio file in the test folder; its Windows path.
  static std::wstring Audio(const std::string& name) {
    // The name may contain subfolders ("pls_sub/drei.mp3"), which have to exist before the file
    // can be written. The content is just the three bytes "ID3": enough for a file that exists,
    // but it has no playing time, so tests that need a length install LengthManager or create real
    // audio.
    std::filesystem::create_directories(std::filesystem::path(HostPath(name)).parent_path());
    WriteBytes(HostPath(name), "ID3");
    return WinPath(name);
  }
  // Keeps the low byte of each character, which is right only up to U+00FF: U+00E4 becomes the
  // single byte E4, as in Latin-1. A path with characters beyond that would be cut to wrong bytes,
  // so such lists are written through the M3U writer or as UTF-16 instead.
  static std::string Narrow(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) out += static_cast<char>(c);
    return out;
  }
  static CFileInfo SourceRecord(const std::wstring& path) {
    CFileInfo record;
    record.SetPath(OvOSAL::OvPath(path.c_str()));
    return record;
  }
};

// ---- M3U writing, judged by a reader in python ----

// Reads an M3U the way common players do: the encoding from the byte-order
// mark (UTF-8 with one, else cp1252), "#EXTINF:<sec>,<title>" before each
// location. Prints "<sec>|<title>|<location>" per entry, escaped.
const char* kPythonM3uReader = R"(
import sys
data = open(sys.argv[1], 'rb').read()
if data.startswith(b'\xef\xbb\xbf'):
    text = data[3:].decode('utf-8'); enc = 'utf-8-bom'
else:
    text = data.decode('cp1252'); enc = 'ansi'
if text and not text.endswith('\r\n'): sys.exit('last line without CR LF')
lines = text.split('\r\n')[:-1] if text else []
if lines and lines[0] != '#EXTM3U': sys.exit('no header')
print(enc)
info = None
for line in lines[1:]:
    if line.startswith('#EXTINF:'):
        sec, title = line[8:].split(',', 1); info = (int(sec), title)
    else:
        if info is None: sys.exit('location without EXTINF')
        print(('%d|%s|%s' % (info[0], info[1], line)).encode('unicode_escape').decode('ascii'))
        info = None
)";

// Returns the script's output line by line: first the encoding name, then one element per entry.
// The line break at the end adds no empty element, since from then equals the size and the loop
// ends. A failing script is reported with its error text, but the lines printed so far are still
// returned, so the caller's comparison runs as well.
std::vector<std::string> PythonEntries(const std::string& file) {
  const std::string script = HostPath("m3u_reader.py");
  WriteBytes(script, kPythonM3uReader);
  auto result = sonvera::testing::RunTool({"/usr/bin/python3", script, file});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < result.out.size()) {
    size_t end = result.out.find('\n', from);
    if (end == std::string::npos) end = result.out.size();
    lines.push_back(result.out.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// The length is given in milliseconds and stored in 100-ns units, so 59999 becomes 599990000. A
// null title leaves the record without a title, which is not the same as setting an empty one. The
// region flag is added to the kind flags already present instead of replacing them.
CFileInfo* NewRecord(const wchar_t* path, const wchar_t* title, long long ms, UINT type = 4, bool region = false) {
  auto* record = new CFileInfo();
  record->SetPath(OvOSAL::OvPath(path));
  if (title) record->SetTitle(title);
  record->SetStreamLength(ms * 10000);
  record->SetFileType(type);
  if (region) record->SetKindFlags(record->GetKindFlags() | CFileInfo::eKindRegion);
  return record;
}

TEST_F(TextPlaylistTest, WrittenM3uIsReadByPythonWithSecondsTitlesAndPaths) {
  CFileInfoArray records;
  // The lengths show that seconds are cut off and not rounded: 59999 ms is written as 59 and
  // 3600500 ms as 3600. The second record has no title and must still get its EXTINF line, with
  // nothing after the comma. In the third, the literal is split before the "e" because a hex
  // escape takes in every hex digit that follows and would otherwise read \xdfe.
  records.Add(NewRecord(L"C:\\Musik\\a.mp3", L"Erster", 59999));
  records.Add(NewRecord(L"C:\\Musik\\b b.mp3", nullptr, 1000));
  records.Add(NewRecord(L"C:\\Musik\\\xe4.mp3", L"Gr\xfc\xdf" L"e", 3600500));
  std::vector<UINT> messages;
  const std::string file = HostPath("written.m3u");
  ASSERT_TRUE(CPlaylistM3U::Write(WinPath("written.m3u").c_str(), records, false, &messages));
  EXPECT_TRUE(messages.empty());
  // Each backslash in the list appears four times here: python's unicode_escape doubles it, and
  // the C++ literal doubles it again. The same escaping turns the byte FC, read as cp1252, into
  // the visible text \xfc.
  const std::vector<std::string> expected = {"ansi", "59|Erster|C:\\\\Musik\\\\a.mp3", "1||C:\\\\Musik\\\\b b.mp3",
                                             "3600|Gr\\xfc\\xdfe|C:\\\\Musik\\\\\\xe4.mp3"};
  EXPECT_EQ(PythonEntries(file), expected);
}

TEST_F(TextPlaylistTest, NonAnsiTitleWritesUtf8WithMarkAndReadsBack) {
  CFileInfoArray records;
  // The two Chinese characters have no place in cp1252, which forces the writer to UTF-8; the euro
  // sign alone would not, as cp1252 has it. With true as the third argument the location is
  // written as plain x.mp3, while false keeps the whole path, as the test before shows.
  records.Add(NewRecord(L"C:\\Musik\\x.mp3", L"\x4e2d\x6587 \x20ac", 2000));
  const std::string file = HostPath("utf8.m3u");
  ASSERT_TRUE(CPlaylistM3U::Write(WinPath("utf8.m3u").c_str(), records, true, nullptr));
  EXPECT_EQ(ReadBytes(file).substr(0, 3), "\xEF\xBB\xBF");
  const std::vector<std::string> expected = {"utf-8-bom", "2|\\u4e2d\\u6587 \\u20ac|x.mp3"};
  EXPECT_EQ(PythonEntries(file), expected);

  // The program's own reader takes the marked file: the location line is
  // not spoilt by the mark.
  const std::wstring audio = Audio("\xe6\x96\x87.mp3");
  CFileInfoArray one;
  one.Add(NewRecord(audio.c_str(), L"\x4e2d", 1000));
  ASSERT_TRUE(CPlaylistM3U::Write(WinPath("utf8b.m3u").c_str(), one, false, nullptr));
  RecordingPlaylist target;
  CPlaylistM3U doc(&target, 0, 0, 0);
  EXPECT_TRUE(doc.Load(SourceRecord(WinPath("utf8b.m3u")), 0, nullptr, false));
  EXPECT_EQ(target.Paths(), std::vector<std::wstring>{audio});
}

// The skipped records come in pairs, two regions and two pictures, so a message per record instead
// of per kind would show up as a longer list.
TEST_F(TextPlaylistTest, RegionsAndPicturesAreSkippedWithOneMessageEach) {
  CFileInfoArray records;
  records.Add(NewRecord(L"C:\\a.wav\\region000.wav", L"r1", 1000, 3, true));
  records.Add(NewRecord(L"C:\\a.wav\\region001.wav", L"r2", 1000, 3, true));
  records.Add(NewRecord(L"C:\\p.jpg", L"p", 0, 27));
  records.Add(NewRecord(L"C:\\q.bmp", L"q", 0, 13));
  std::vector<UINT> messages;
  // When no record is left to write, the result is empty: not even the #EXTM3U header is produced.
  EXPECT_EQ(CPlaylistM3U::Format(records, false, &messages), "");
  EXPECT_EQ(messages, (std::vector<UINT>{CPlaylistM3U::kStrRegionsSkipped, CPlaylistM3U::kStrPicturesSkipped}));
  // The CR and the LF in the title each become a blank, hence the two blanks in the expected text.
  // If they were written as they are, the rest of the title would stand on a line of its own and
  // be read as a location. The four skipped records are still in the array, and a null message
  // list is accepted.
  records.Add(NewRecord(L"C:\\s.mp3", L"line\r\nC:\\evil.mp3", 1000));
  EXPECT_EQ(CPlaylistM3U::Format(records, false, nullptr),
            "#EXTM3U\r\n#EXTINF:1,line  C:\\evil.mp3\r\nC:\\s.mp3\r\n");
}

// ---- M3U reading ----

TEST_F(TextPlaylistTest, M3uReadsLocationsSkipsCommentsAndMissingFiles) {
  const std::wstring a = Audio("m3u_a.mp3");
  const std::wstring hash = Audio("m3u_a#b.mp3");
  // Each line tests one rule: blanks and a tab before a location are dropped, an empty line is
  // passed over, and "#" starts a comment only at the beginning of a line. So "#m3u_a.mp3" is
  // ignored although that file exists, while "m3u_a#b.mp3" is a relative location. One line ends
  // with LF alone and the last with nothing at all; the first file is named twice and must arrive
  // twice.
  const std::string text = "#EXTM3U\r\n#EXTINF:12,x\r\n  \t" + Narrow(a) + "\r\n\r\n#m3u_a.mp3\r\n" + "m3u_a#b.mp3\n" +
                           Narrow(WinPath("missing.mp3")) + "\r\n" + Narrow(a);
  WriteBytes(HostPath("read.m3u"), text);
  RecordingPlaylist target;
  CPlaylistM3U doc(&target, 5, 9, 0);
  ASSERT_TRUE(doc.Load(SourceRecord(WinPath("read.m3u")), 0, nullptr, false));
  EXPECT_EQ(target.Paths(), (std::vector<std::wstring>{a, hash, a}));
  ASSERT_EQ(target.inserts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(target.inserts[i].position, 5 + i);  // no gap for the missing file
    EXPECT_EQ(target.inserts[i].flags, 9u);
  }
  EXPECT_EQ(doc.GetCount(), 3);
  EXPECT_TRUE(doc.IsRelativePathResolved());
  EXPECT_TRUE(doc.CheckNotEmpty());
  EXPECT_TRUE(g_messages.empty());
  CFileInfo out;
  EXPECT_FALSE(doc.GetEntry(0, out));  // the text readers keep no items
  EXPECT_FALSE(doc.IsExcluded(0));
}

// A title the player playlist refuses has not arrived: the count says only
// what the playlist took (the caller's empty-list message hangs on it), and
// the next title still goes one place further on.
TEST_F(TextPlaylistTest, TitlesThePlaylistRefusesAreNotCountedAsTaken) {
  const std::wstring a = Audio("refused_a.mp3");
  const std::wstring b = Audio("refused_b.mp3");
  WriteBytes(HostPath("refused.m3u"), Narrow(a) + "\r\n" + Narrow(b) + "\r\n");
  struct Case {
    std::set<int> refusing;
    std::vector<std::wstring> taken;
    int count;
  };
  // Insertion starts at 3, so the two titles are offered at 3 and 4. With 3 refused, the second
  // title still goes to 4 and the count is 1; if a refusal held the position back, the second
  // would be offered at 3 again and be refused too.
  for (const Case& c : {Case{{}, {a, b}, 2}, Case{{3}, {b}, 1}, Case{{3, 4}, {}, 0}}) {
    g_messages.clear();
    RecordingPlaylist target;
    target.refusing = c.refusing;
    CPlaylistM3U doc(&target, 3, 0, 0);
    ASSERT_TRUE(doc.Load(SourceRecord(WinPath("refused.m3u")), 0, nullptr, false));
    EXPECT_EQ(target.Paths(), c.taken);
    EXPECT_EQ(doc.GetCount(), c.count);
    if (!target.inserts.empty()) {
      // Whenever something was taken, the last insert is the second title at 4, whether the first
      // one was accepted or not.
      EXPECT_EQ(target.inserts.back().position, 4);
    }
    // CheckNotEmpty does more than answer: with a count of 0 it also sends the message. That is
    // why it is called exactly once per pass and the messages are counted after it.
    EXPECT_EQ(doc.CheckNotEmpty(), c.count > 0);
    EXPECT_EQ(g_messages.size(), c.count > 0 ? 0u : 1u);
  }
}

// The library's entries of the listed files, as the program's library
// answers: the file read from the disk with the entry's id and tags.
class EntryLibrary : public IFileInfoLibrary {
 public:
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return false; }
  bool IsOpen() override { return true; }
  // The lookup needs the exact path text, including case. An unknown path returns false before the
  // record is touched. For a known one the file is read first and the id, title and artist are set
  // afterwards, so the library's values win over those from the disk.
  bool ReadFileInfo(const wchar_t* path, CFileInfo& record) override {
    const auto at = entries.find(path);
    if (at == entries.end()) return false;
    if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path), record, 0, 0)) return false;
    record.SetFileID(at->second.id);
    record.SetTitle(at->second.title.c_str());
    record.SetArtist(at->second.artist.c_str());
    return true;
  }
  struct Entry {
    int id;
    std::wstring title, artist;
  };
  std::map<std::wstring, Entry> entries;
};

TEST_F(TextPlaylistTest, M3uEntriesOfLibraryFilesTakeTheLibrarysTitleAndArtist) {
  const std::wstring known = Audio("m3u_lib/01 - Erster Schein.mp3");
  const std::wstring other = Audio("m3u_lib/fremd.mp3");
  WriteBytes(HostPath("library.m3u"), "#EXTM3U\r\n" + Narrow(known) + "\r\n" + Narrow(other) + "\r\n");
  EntryLibrary library;
  library.entries[known] = {41, L"Erster Schein", L"Anna Berg"};
  IFileInfoLibrary* before = GetFileInfoLibrary();
  SetFileInfoLibrary(&library);
  RecordingPlaylist target;
  CPlaylistM3U doc(&target, 0, 0, 0);
  const bool loaded = doc.Load(SourceRecord(WinPath("library.m3u")), 0, nullptr, false);
  SetFileInfoLibrary(before);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(target.Paths(), (std::vector<std::wstring>{known, other}));
  EXPECT_EQ(target.inserts[0].title, L"Erster Schein");
  EXPECT_EQ(target.inserts[0].artist, L"Anna Berg");
  EXPECT_EQ(target.inserts[0].fileId, 41);
  // A file the library does not hold stays as the disk has it.
  EXPECT_EQ(target.inserts[1].fileId, -1);
  EXPECT_NE(target.inserts[1].title, L"Erster Schein");
}

// With the file-system manager's check installed, a location that is not
// there is handed to it with the list's folder, without a window: a file it
// finds is taken from its new place, one it finds nowhere is left out.
TEST_F(TextPlaylistTest, AMissingLocationIsTakenWhereTheInstalledCheckFindsIt) {
  struct FindingCheck final : media_detail::COrvelFM {
    bool ChecksFilesBeforePlay() const override { return true; }
    int CheckFileBeforePlay(CFileInfo* record, bool mayAsk, bool, const wchar_t* baseFolder) override {
      ++calls;
      // Stays true once a call allowed a question, so the check after the load covers all calls
      // and not just the last one.
      asked = asked || mayAsk;
      base = baseFolder;
      // Only the path in moved counts as found, and the record itself is changed to the new place:
      // the reader must insert the path it finds in the record after the call, not the one from
      // the list. For the other missing path the answer is ePlayNotUsable and the title is
      // dropped.
      if (std::wstring(static_cast<const wchar_t*>(record->GetPath())) != moved) return ePlayNotUsable;
      record->SetPathText(found.c_str());
      return ePlayUsable;
    }
    std::wstring moved, found, base;
    int calls = 0;
    bool asked = false;
  } check;
  const std::wstring here = Audio("check_here.mp3");
  check.found = Audio("Alt/check_moved.mp3");
  check.moved = WinPath("check_moved.mp3");
  WriteBytes(HostPath("check.m3u"), "#EXTM3U\r\n" + Narrow(here) + "\r\n" + Narrow(check.moved) + "\r\n" +
                                        Narrow(WinPath("check_gone.mp3")) + "\r\n");
  // Set and cleared around the load alone, with the result kept in loaded, so that no ASSERT can
  // leave the function while the instance still points to this local object.
  media_detail::COrvelFM::SetInstance(&check);
  RecordingPlaylist target;
  CPlaylistM3U doc(&target, 0, 0, 0);
  const bool loaded = doc.Load(SourceRecord(WinPath("check.m3u")), 0, nullptr, false);
  media_detail::COrvelFM::SetInstance(nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(target.Paths(), (std::vector<std::wstring>{here, check.found}));
  EXPECT_EQ(check.calls, 2);  // the two that are not there
  EXPECT_FALSE(check.asked);
  const std::wstring list = WinPath("check.m3u");
  // The folder is expected with its closing backslash, hence the + 1 in the cut.
  EXPECT_EQ(check.base, list.substr(0, list.find_last_of(L'\\') + 1));
}

// A NUL inside a line ends its text: the location is what comes before it,
// both when the reader decides what the line names and when it is kept (the
// file is written back as it was read and reads back the same).
TEST_F(TextPlaylistTest, M3uLineEndsAtANul) {
  const std::wstring a = Audio("m3u_nul.mp3");
  const std::wstring b = Audio("m3u_nul_b.mp3");
  // Consent is given so that the http line can be dropped only because of its name, not because
  // the network was refused.
  g_consent = true;
  // The length 12 is given because a literal turned into a string without it would end at the
  // first NUL: two NULs, eight characters of "junk.wav" and CR LF.
  const std::string text = Narrow(a) + std::string("\0\0junk.wav\r\n", 12) + "http://radio.example/x." +
                           std::string("\0", 1) + "b.mp3\r\n" + Narrow(b) + "\r\n";
  WriteBytes(HostPath("zero_byte.m3u"), text);
  RecordingPlaylist target;
  CPlaylistM3U doc(&target, 0, 0, 0);
  ASSERT_TRUE(doc.Load(SourceRecord(WinPath("zero_byte.m3u")), 0, nullptr, false));
  // The second line names no known file type before its NUL (".mp3" comes
  // after it): it is left out, as it would be when read back once written.
  EXPECT_EQ(target.Paths(), (std::vector<std::wstring>{a, b}));

  std::string utf16 = "\xff\xfe";
  // Writes the text as little-endian UTF-16, low byte first, to match the mark FF FE. The braces
  // build a string of two characters; in parentheses the two values would mean a count and a fill
  // character. The length 8 again keeps the leading NUL: one NUL, "z.wav" and CR LF.
  for (wchar_t c : a + std::wstring(L"\0z.wav\r\n", 8)) utf16 += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  WriteBytes(HostPath("zero_byte16.m3u"), utf16);
  RecordingPlaylist wide;
  CPlaylistM3U doc16(&wide, 0, 0, 0);
  ASSERT_TRUE(doc16.Load(SourceRecord(WinPath("zero_byte16.m3u")), 0, nullptr, false));
  EXPECT_EQ(wide.Paths(), (std::vector<std::wstring>{a}));
}

TEST_F(TextPlaylistTest, M3uWithOnlyCommentsShowsTheMessageOnce) {
  WriteBytes(HostPath("empty.m3u"), "#EXTM3U\r\n#EXTINF:1,a\r\n");
  RecordingPlaylist target;
  CPlaylistM3U doc(&target, 0, 0, 0);
  // Load answers whether the list could be read, not whether it gave any title: this list loads
  // with true and stays empty, while the file that does not exist further down gives false.
  EXPECT_TRUE(doc.Load(SourceRecord(WinPath("empty.m3u")), 0, nullptr, false));
  EXPECT_FALSE(doc.CheckNotEmpty());
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, CPlaylistenDocument::kStrNothingTaken);
  EXPECT_EQ(g_messages[0].second, L"Es konnten keine Titel übernommen werden.");

  CPlaylistM3U missing(&target, 0, 0, 0);
  EXPECT_FALSE(missing.Load(SourceRecord(WinPath("no such.m3u")), 0, nullptr, false));
  EXPECT_EQ(missing.GetCount(), 0);
}

TEST_F(TextPlaylistTest, M3uRelativeLocationResolvesInThePlaylistFolderAndReportsMoved) {
  const std::wstring audio = Audio("sub/rel.mp3");
  WriteBytes(HostPath("rel.m3u"), "sub\\rel.mp3\r\nsub\\gone.mp3\r\n");
  RecordingPlaylist target;
  CPlaylistM3U doc(&target, 0, 0, 0);
  ASSERT_TRUE(doc.Load(SourceRecord(WinPath("rel.m3u")), 0, nullptr, false));
  EXPECT_EQ(target.Paths(), std::vector<std::wstring>{audio});
  EXPECT_TRUE(doc.IsRelativePathResolved());

  // The only location here is relative and its file is missing, so the empty result is reported
  // with the message for a moved list instead of the general one. One message in all is expected,
  // since the first document was never asked through CheckNotEmpty.
  WriteBytes(HostPath("rel2.m3u"), "sub\\gone.mp3\r\n");
  RecordingPlaylist none;
  CPlaylistM3U empty(&none, 0, 0, 0);
  ASSERT_TRUE(empty.Load(SourceRecord(WinPath("rel2.m3u")), 0, nullptr, false));
  EXPECT_FALSE(empty.CheckNotEmpty());
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, CPlaylistenDocument::kStrNothingTakenMoved);
}

TEST_F(TextPlaylistTest, M3uUtf16InBothOrdersReadsAsItsAnsiForm) {
  const std::wstring audio = Audio("u16_\xc3\xa4.mp3");
  const std::wstring text = L"#EXTM3U\r\n" + audio + L"\r\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF", ansi;
  // Builds the same text three ways. The character U+00E4 becomes E4 00 in the first, 00 E4 in the
  // second and the single byte E4 in the third, which carries no mark. All three must lead to the
  // same path.
  for (wchar_t c : text) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>((c >> 8) & 0xFF);
    be += static_cast<char>((c >> 8) & 0xFF);
    be += static_cast<char>(c & 0xFF);
    ansi += static_cast<char>(c);  // the test path is Latin-1
  }
  for (const std::string& bytes : {le, be, ansi}) {
    WriteBytes(HostPath("u16.m3u"), bytes);
    RecordingPlaylist target;
    CPlaylistM3U doc(&target, 0, 0, 0);
    ASSERT_TRUE(doc.Load(SourceRecord(WinPath("u16.m3u")), 0, nullptr, false));
    EXPECT_EQ(target.Paths(), std::vector<std::wstring>{audio});
  }
}

TEST_F(TextPlaylistTest, NetworkLocationsNeedConsentAskedOncePerFile) {
  // Three network locations, two by http and one on a share, must lead to a single question, and a
  // refusal holds for all of them.
  WriteBytes(HostPath("net.m3u"), "http://radio.example/a.mp3\r\n\\\\server\\share\\b.mp3\r\nhttp://radio.example/c.mp3\r\n");
  RecordingPlaylist refused;
  CPlaylistM3U doc(&refused, 0, 0, 0);
  ASSERT_TRUE(doc.Load(SourceRecord(WinPath("net.m3u")), 0, nullptr, false));
  EXPECT_TRUE(refused.inserts.empty());
  EXPECT_EQ(g_asked, 1);

  // A new document asks again: the earlier refusal is not remembered. Even with consent the file
  // on the share is left out, while the http locations are taken as they are written.
  g_consent = true;
  g_asked = 0;
  RecordingPlaylist agreed;
  CPlaylistM3U again(&agreed, 0, 0, 0);
  ASSERT_TRUE(again.Load(SourceRecord(WinPath("net.m3u")), 0, nullptr, false));
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(agreed.Paths(),
            (std::vector<std::wstring>{L"http://radio.example/a.mp3", L"http://radio.example/c.mp3"}));
}

// ---- PLS ----

// Writes the PLS fixture with python: mixed-case keys, a left-out number,
// a missing file in the middle, relative and absolute locations, lines that
// are not entries, and text before the header.
std::string WritePlsWithPython(const std::string& name, const std::string& absolute) {
  const std::string script = HostPath("pls_writer.py");
  // In this raw literal the backslashes reach python unchanged, where '\\' in a string means one.
  // The lines are joined with plain LF, and newline='\r\n' turns each into CR LF when the file is
  // written.
  WriteBytes(script, R"(
import sys
lines = ['; written by a test', 'File1=ignored before the header', '[PlayList]',
         'NumberOfEntries=5', 'File1=' + sys.argv[2], 'Title1=Eins',
         'FILE2=pls_sub\\Zwei.MP3', 'Length2=12', 'file3=pls_sub\\fehlt.mp3',
         '  File4=pls_sub\\blank.mp3', 'fIlE5=pls_sub\\Zwei.MP3', 'File6pls_sub\\x.mp3',
         'File7=pls_sub\\drei.mp3', 'Version=2']
open(sys.argv[1], 'w', encoding='cp1252', newline='\r\n').write('\n'.join(lines) + '\n')
)");
  const std::string file = HostPath(name);
  auto result = sonvera::testing::RunTool({"/usr/bin/python3", script, file, absolute});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return file;
}

TEST_F(TextPlaylistTest, PlsFromPythonGivesItsEntriesInOrder) {
  const std::wstring first = Audio("pls_eins.mp3");
  const std::wstring second = Audio("pls_sub/Zwei.MP3");
  const std::wstring third = Audio("pls_sub/drei.mp3");
  // This file exists on purpose. Its absence from the result then shows that the blanks before the
  // key dropped the entry, and not a missing file.
  Audio("pls_sub/blank.mp3");
  WritePlsWithPython("fixture.pls", Narrow(first));
  RecordingPlaylist target;
  CPlaylistPLS doc(&target, 0, 0, 0);
  ASSERT_TRUE(doc.Load(SourceRecord(WinPath("fixture.pls")), 0, nullptr, false));
  // file3 is missing and drops only itself; the key with blanks before it
  // is no entry; file5 repeats file2's location; file6 has no "=".
  EXPECT_EQ(target.Paths(), (std::vector<std::wstring>{first, second, second, third}));
  // The matched count covers the entry lines recognised after the header, whether or not the file
  // exists: File1, FILE2, file3, fIlE5 and File7. GetCount covers only what the playlist took, so
  // it is one less because of file3.
  EXPECT_EQ(doc.GetMatchedCount(), 5);
  EXPECT_EQ(doc.GetCount(), 4);
  EXPECT_TRUE(doc.IsRelativePathResolved());
}

TEST_F(TextPlaylistTest, PlsHeaderIsNeededAtTheStartOfALine) {
  const std::wstring audio = Audio("pls_h.mp3");
  // Case does not matter and text after the closing bracket is allowed, but a blank before the
  // opening bracket or missing brackets make the line no header. Without a header Load returns
  // false and the entry line below is not used.
  const struct {
    std::string header;
    bool found;
  } cases[] = {{"[playlist]", true}, {"[Playlist]", true}, {"[PLAYLIST] x", true}, {" [playlist]", false},
               {"playlist", false}};
  for (const auto& c : cases) {
    WriteBytes(HostPath("h.pls"), c.header + "\r\nfile1=" + Narrow(audio) + "\r\n");
    RecordingPlaylist target;
    CPlaylistPLS doc(&target, 0, 0, 0);
    EXPECT_EQ(doc.Load(SourceRecord(WinPath("h.pls")), 0, nullptr, false), c.found) << c.header;
    EXPECT_EQ(target.inserts.size(), c.found ? 1u : 0u) << c.header;
    if (!c.found) {
      EXPECT_FALSE(doc.CheckNotEmpty());
      // Messages from earlier cases stay in the list, so only the newest one is looked at.
      EXPECT_EQ(g_messages.back().first, CPlaylistenDocument::kStrNothingTaken);
    }
  }
}

// A progress dialog whose cancel button is pressed after a number of lines.
class CancellingDialog : public IProgressDlg {
 public:
  explicit CancellingDialog(int linesBeforeCancel) : m_left(linesBeforeCancel) {}
  // The position itself is ignored; each report counts down by one. With 4 at the start, the
  // cancel button counts as pressed from the fourth report on and stays so.
  void SetPos(int) override { --m_left; }
  void PumpMessages() override {}
  bool IsCancelled() override { return m_left <= 0; }
  void SetTextId(UINT) override {}

 private:
  int m_left;
};

TEST_F(TextPlaylistTest, PlsCancelStopsAfterTheCurrentLineAndKeepsWhatWasTaken) {
  const std::wstring a = Audio("pls_c1.mp3");
  const std::wstring b = Audio("pls_c2.mp3");
  const std::wstring c = Audio("pls_c3.mp3");
  WriteBytes(HostPath("c.pls"), "[playlist]\r\nfile1=" + Narrow(a) + "\r\nfile2=" + Narrow(b) + "\r\nfile3=" +
                                    Narrow(c) + "\r\n");
  CancellingDialog dialog(4);  // pressed while the second entry line is read
  CProgressMessageUI progress(&dialog);
  RecordingPlaylist target;
  {
    // The inner block destroys the document before the progress is used again. If the document had
    // freed the borrowed progress, the call after the block would work on a dead object.
    // Cancelling is not a failed load: Load returns true and the titles taken so far stay.
    CPlaylistPLS doc(&target, 0, 0, 0);
    EXPECT_TRUE(doc.Load(SourceRecord(WinPath("c.pls")), 0, &progress, true));
    EXPECT_EQ(target.Paths(), (std::vector<std::wstring>{a, b}));
  }
  progress.SetPosition(0);  // the borrowed progress outlives the document
  EXPECT_TRUE(dialog.IsCancelled());
}

// A progress handed in while no progress is to be shown stays the
// caller's: the document neither reports to it nor frees it.
TEST_F(TextPlaylistTest, AProgressHandedInWithoutShowingProgressStaysTheCallers) {
  const std::wstring a = Audio("pls_q1.mp3");
  const std::wstring b = Audio("pls_q2.mp3");
  WriteBytes(HostPath("q.pls"), "[playlist]\r\nfile1=" + Narrow(a) + "\r\nfile2=" + Narrow(b) + "\r\n");
  // With 100 reports to go, the button cannot be pressed during a list of three lines, so both
  // titles have to arrive.
  CancellingDialog dialog(100);
  CProgressMessageUI progress(&dialog);
  RecordingPlaylist target;
  {
    CPlaylistPLS doc(&target, 0, 0, 0);
    EXPECT_TRUE(doc.Load(SourceRecord(WinPath("q.pls")), 0, &progress, false));
    EXPECT_EQ(target.Paths(), (std::vector<std::wstring>{a, b}));
  }
  progress.SetPosition(0);
  EXPECT_FALSE(dialog.IsCancelled());
}

// ---- cue sheets ----

// Describes audio files with a known length and title, as the scanner's
// manager does after reading the stream.
class LengthManager : public media_detail::COrvelFM {
 public:
  // The base class reads the file first, so a missing file still fails here and a sheet naming one
  // is refused. Length and title are set afterwards and replace what was read. The LL matters:
  // 600000 * 10000 is 6000000000, too large for 32 bits.
  bool GetFileInfo(const OvOSAL::OvPath& path, CFileInfo& record, int mode, int flags) override {
    if (!COrvelFM::GetFileInfo(path, record, mode, flags)) return false;
    record.SetStreamLength(600000LL * 10000);  // 10 minutes
    record.SetTitle(L"Aufnahme");
    return true;
  }
};

// Installs m_manager as the process-wide manager for the length of one test. TearDown clears it
// first, while the member still exists, and then undoes the base fixture, in the reverse order of
// SetUp.
class CueSheetTest : public TextPlaylistTest {
 protected:
  void SetUp() override {
    TextPlaylistTest::SetUp();
    media_detail::COrvelFM::SetInstance(&m_manager);
  }
  void TearDown() override {
    media_detail::COrvelFM::SetInstance(nullptr);
    TextPlaylistTest::TearDown();
  }
  static std::wstring Sheet(const std::string& name, const std::string& text) {
    WriteBytes(HostPath(name), text);
    return WinPath(name);
  }
  LengthManager m_manager;
};

constexpr LONGLONG kMs = 10000;  // 100-ns units per millisecond

// Times are minutes:seconds:frames, and fractions of a unit are cut off: 37 frames are 370000000 /
// 75 = 4933333 units, one frame is 133333. Text without a number gives 0 instead of an error. The
// upper limit of a million minutes is 6 * 10^14 units, which fits well into 64 bits.
TEST(CueTime, FramesAreSeventyFifthsOfASecond) {
  const struct {
    const wchar_t* text;
    LONGLONG units;
  } cases[] = {
      {L"00:00:00", 0},
      {L"00:00:75", kMs * 1000},               // 75 frames make a second
      {L"03:20:37", 200LL * 10000000 + 37LL * 10000000 / 75},
      {L"00:01:01", 10000000LL + 133333},      // a frame is 13.33 ms, not 13
      {L"04:10", 250LL * 10000000},            // missing frames count as 0
      {L"x", 0},
      {L"99999999999:00:00", 1000000LL * 60 * 10000000},  // held at a million minutes
      {L"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CCueSheetDocument::ParseIndexTime(c.text), c.units) << W(c.text);
}

// Contains the cases the track test relies on: a performer without quotes, a TITLE after the INDEX
// lines, the word TRACK inside a quoted title, which must not open a new track, an INDEX 00 before
// INDEX 01, and a third track with neither title nor performer.
const char* kSheet =
    "REM GENRE Pop\r\n"
    "PERFORMER \"Die Band\"\r\n"
    "TITLE \"Das Album\"\r\n"
    "FILE \"cue album.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Eins\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    PERFORMER Gast\r\n"
    "    INDEX 00 04:10:00\r\n"
    "    INDEX 01 04:12:00\r\n"
    "    TITLE \"Zwei TRACK\"\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    INDEX 01 08:00:30\r\n";

TEST_F(CueSheetTest, TracksBecomeRegionsWithStartsAndEnds) {
  const std::wstring audio = Audio("cue album.wav");
  CCueSheetDocument doc;
  ASSERT_TRUE(doc.LoadSheet(SourceRecord(Sheet("album.cue", kSheet)), 0));
  EXPECT_EQ(doc.GetCount(), 3);
  EXPECT_EQ(W(doc.GetAudioPath()), audio);
  EXPECT_EQ(W(doc.GetTitle()), L"Das Album");
  EXPECT_EQ(W(doc.GetPerformer()), L"Die Band");
  EXPECT_EQ(doc.GetAudioLength(), 600000);

  // A track starts at its INDEX 01 and ends at the next track's INDEX 00 if there is one,
  // otherwise at its INDEX 01. So the first ends at 04:10 (250000 ms) although the second starts
  // at 04:12, and the second ends at 08:00:30, which is 480 s and 30/75 s or 480400 ms. The third
  // has no title of its own and takes that of the audio file; tracks without a performer take the
  // sheet's.
  const struct {
    const wchar_t* title;
    const wchar_t* artist;
    LONGLONG in;
    LONGLONG out;
  } tracks[] = {
      {L"Eins", L"Die Band", 0, 250000 * kMs},
      {L"Zwei TRACK", L"Gast", 252000 * kMs, 480400 * kMs},
      {L"Aufnahme", L"Die Band", 480400 * kMs, 600000 * kMs},  // the last ends with the file
  };
  for (int i = 0; i < 3; ++i) {
    CFileInfo track;
    ASSERT_TRUE(doc.GetTrack(i, track)) << i;
    wchar_t suffix[32];
    // Region names count from 0 with three digits, while the track number counts from 1: the
    // second track is \region001.wav with number 2.
    swprintf(suffix, 32, L"\\region%.3d.wav", i);
    EXPECT_EQ(W(track.GetPath().ToString()), audio + suffix);
    EXPECT_EQ(W(track.GetTitle()), tracks[i].title) << i;
    EXPECT_EQ(W(track.GetArtist()), tracks[i].artist) << i;
    EXPECT_EQ(W(track.GetAlbum()), L"Das Album");
    EXPECT_EQ(track.GetInMarker(), tracks[i].in) << i;
    EXPECT_EQ(track.GetOutMarker(), tracks[i].out) << i;
    // The stream length stays that of the whole audio file; the track's own length is the distance
    // between its two markers.
    EXPECT_EQ(track.GetStreamLength(), 600000 * kMs);
    EXPECT_EQ(track.GetTrackNumber(), i + 1);
    EXPECT_TRUE(track.IsRegion());
    EXPECT_EQ(track.GetKindFlags() & CFileInfo::eKindHasRegions, 0);
    EXPECT_EQ(track.GetFileType(), CFileInfo::eTypeWav);
  }
  CFileInfo none;
  EXPECT_FALSE(doc.GetTrack(3, none));
}

TEST_F(CueSheetTest, SheetsThatAreRefused) {
  Audio("cue_a.wav");
  Audio("cue_b.flac");
  // Only cue_a.wav and cue_b.flac exist, so a sheet naming anything else fails for want of its
  // file. A TRACK line is required but an INDEX line is not, as the second case shows.
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {"FILE cue_a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", true},
      {"FILE \"cue_a.wav\" WAVE\nTRACK 01 AUDIO\n", true},
      {"FILE cue_b.flac WAVE\nTRACK 01 AUDIO\n", true},  // the declared type counts
      {"FILE cue_a.wav BINARY\nTRACK 01 AUDIO\n", false},
      {"FILE cue_a.wav WAVEFORM\nTRACK 01 AUDIO\n", false},  // whole words only
      {"FILE cue_a.wav WAVE\n", false},                       // no track
      {"TRACK 01 AUDIO\n", false},                            // no FILE
      {"FILE gone.wav WAVE\nTRACK 01 AUDIO\n", false},        // no audio file
      {"REM FILE cue_a.wav WAVE\nTRACK 01 AUDIO\n", false},   // a keyword inside a remark
      {"FILE \"cue a.wav\" WAVE\nTRACK 01 AUDIO\n", false},   // quoted blanks stay in the name
      {"FILE cue a.wav WAVE\nTRACK 01 AUDIO\n", false},       // unquoted ends at the blank
  };
  for (const auto& c : cases) {
    CCueSheetDocument doc;
    EXPECT_EQ(doc.LoadSheet(SourceRecord(Sheet("case.cue", c.text)), 0), c.accepted) << c.text;
  }
  CCueSheetDocument missing;
  EXPECT_FALSE(missing.LoadSheet(SourceRecord(WinPath("no such.cue")), 0));
}

TEST_F(CueSheetTest, FileStaysInTheSheetsFolder) {
  const std::wstring inside = Audio("cue_dir/inner.wav");
  Audio("outside.wav");
  CCueSheetDocument doc;
  // The steps upwards do not lead out of the sheet's folder: this name ends at inner.wav beside
  // the sheet. The second sheet is refused although outside.wav does exist one folder up, because
  // there is none in cue_dir.
  ASSERT_TRUE(doc.LoadSheet(SourceRecord(Sheet("cue_dir/s.cue", "FILE \"..\\..\\inner.wav\" WAVE\nTRACK 01 AUDIO\n")), 0));
  EXPECT_EQ(W(doc.GetAudioPath()), inside);
  CCueSheetDocument up;
  EXPECT_FALSE(up.LoadSheet(SourceRecord(Sheet("cue_dir/t.cue", "FILE ..\\outside.wav WAVE\nTRACK 01 AUDIO\n")), 0));
}

TEST_F(CueSheetTest, WithoutSheetTitleTheAlbumIsTheAudioTitleAndTracksAreInserted) {
  Audio("cue_mp3.mp3");
  RecordingPlaylist target;
  // Inserts start at 7, one place per track, and InsertTracks returns the number the playlist
  // took. The sheet has no TITLE, so the album comes from the audio file's title, and the first
  // track ends at the second one's INDEX 01, 60000 ms.
  CJorvoCueSheetDocument doc(&target, 7, 1, 0);
  EXPECT_EQ(doc.InsertTracks(SourceRecord(Sheet("mp3.cue", "FILE cue_mp3.mp3 MP3\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n"
                                                           "TRACK 2 AUDIO\nINDEX 01 01:00:00\n")),
                             0),
            2);
  ASSERT_EQ(target.inserts.size(), 2u);
  EXPECT_EQ(target.inserts[0].position, 7);
  EXPECT_EQ(target.inserts[1].position, 8);
  EXPECT_EQ(target.inserts[1].path, WinPath("cue_mp3.mp3") + L"\\region001.mp3");
  CFileInfo track;
  ASSERT_TRUE(doc.GetTrack(0, track));
  EXPECT_EQ(W(track.GetAlbum()), L"Aufnahme");
  EXPECT_EQ(track.GetFileType(), CFileInfo::eTypeMp3);
  EXPECT_EQ(track.GetOutMarker(), 60000 * kMs);

  // A track the playlist refuses is not counted; the next keeps its place.
  RecordingPlaylist refusing;
  refusing.refusing = {7};
  CJorvoCueSheetDocument again(&refusing, 7, 1, 0);
  EXPECT_EQ(again.InsertTracks(SourceRecord(WinPath("mp3.cue")), 0), 1);
  ASSERT_EQ(refusing.inserts.size(), 1u);
  EXPECT_EQ(refusing.inserts[0].position, 8);
}

// The media layer's own manager (no stand-in): the sheet's last track ends
// where ffprobe says the audio file ends, for a WAV and a CBR MP3 made by
// sox and lame, so its length is the file's length less its start.
TEST_F(TextPlaylistTest, LastCueTrackEndsWithTheRealAudioFile) {
  // Uses the plain fixture, not CueSheetTest, so that LengthManager's fixed ten minutes do not
  // hide the real length. Each tool has to succeed before its file is used; lame encodes the
  // 7.3-second tone that sox has just written.
  const std::string wav = HostPath("cue_real.wav");
  const std::string mp3 = HostPath("cue_real.mp3");
  ASSERT_EQ(sonvera::testing::RunTool({"/usr/bin/sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                                       "7.3", "sine", "440"})
                .exitCode,
            0);
  ASSERT_EQ(sonvera::testing::RunTool({"/usr/bin/lame", "--quiet", "-b", "128", wav, mp3}).exitCode, 0);
  const struct {
    const char* file;
    const char* type;
    const std::string host;
    double tolerance;  // seconds: a sample for WAV, an MPEG frame for MP3
  } cases[] = {
      {"cue_real.wav", "WAVE", wav, 0.001},
      {"cue_real.mp3", "MP3", mp3, 1152.0 / 44100},
  };
  for (const auto& c : cases) {
    const auto probe = sonvera::testing::RunTool(
        {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", c.host});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    // stod stops at the line break ffprobe prints after the number.
    const double seconds = std::stod(probe.out);
    WriteBytes(HostPath("real.cue"), std::string("FILE ") + c.file + " " + c.type +
                                         "\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:03:00\n");
    CCueSheetDocument doc;
    ASSERT_TRUE(doc.LoadSheet(SourceRecord(WinPath("real.cue")), 0)) << c.file;
    CFileInfo first, last;
    ASSERT_TRUE(doc.GetTrack(0, first));
    ASSERT_TRUE(doc.GetTrack(1, last));
    // Markers that come from the sheet are compared exactly, since they do not depend on the
    // audio. Only values derived from the file's length get a tolerance; dividing by 1e7 turns
    // 100-ns units into seconds, so the last track should run about 7.3 - 3.0 = 4.3 seconds.
    EXPECT_EQ(first.GetOutMarker(), 3000 * kMs) << c.file;
    EXPECT_EQ(last.GetInMarker(), 3000 * kMs) << c.file;
    EXPECT_NEAR(last.GetOutMarker() / 1e7, seconds, c.tolerance) << c.file;
    EXPECT_NEAR((last.GetOutMarker() - last.GetInMarker()) / 1e7, seconds - 3.0, c.tolerance) << c.file;
    EXPECT_NEAR(last.GetStreamLength() / 1e7, seconds, c.tolerance) << c.file;
  }
}

}  // namespace
