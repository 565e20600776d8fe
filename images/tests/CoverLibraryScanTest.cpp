// The cover cache's library side on the engine's own private server: a
// folder scan stores the tag pictures of MP3 files (made by sox and lame,
// tagged by mutagen) and the folder's picture (made by ImageMagick) under
// the files' ids, the library's flags as isql-fb reads them follow, the
// folder-picture rules hold, the library scan finds the folders by itself,
// and stored covers that no file claims are purged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/Write.h"
#include "images/CoverAlbumFiles.h"
#include "images/CoverCache.h"
#include "images/CoverLibrary.h"
#include "images/OVC3Manager.h"
#include "images/OVC3Objects.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/tests/PrivateServerEnvironment.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

constexpr long kOwn = 0x2000000;
constexpr long kSearch = 0x5C000000;

HRESULT Open() {
  return CDatabaseHandler::GetInstance().Open([] {
    const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/covers-engine.log");
    const HRESULT r = Map()->Login(4, log.c_str(), false);
    if (r == 0) scanning::SyncLibraryExtensions(Map().Get());
    return r;
  });
}

sonvera::testing::ToolResult Isql(const std::string& statements) {
  auto map = Map();
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(map->GetDatabaseFile().ToString()),
                                sonvera::win32::MapPurpose::Create, host);
  return RunTool({"isql-fb", "-q", "-ch", "UTF8", map->GetIbppServerName() + ":" + host}, statements + "\nQUIT;\n",
                 {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())});
}

bool Have(const char* tool) { return RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode == 0; }

std::wstring Win(const fs::path& host) { return sonvera::win32::HostToMappedPath(host.string()); }

fs::path Root() { return fs::path(sonvera::testing::TestRoot()) / "libscan"; }  // no "cover" in the folder paths

void MakePng(const fs::path& file, const char* colour, int size = 40) {
  auto r = RunTool({"convert", "-size", std::to_string(size) + "x" + std::to_string(size), std::string("xc:") + colour,
                    file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// An MP3 of a short tone, once; copies for the others.
fs::path PlainMp3() {
  static const fs::path made = [] {
    fs::create_directories(Root());
    const fs::path wave = Root() / "tone.wav", mp3 = Root() / "tone.mp3.src";
    RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave.string(), "synth", "0.2", "sine", "440"});
    RunTool({"lame", "--quiet", "-b", "128", wave.string(), mp3.string()});
    return mp3;
  }();
  return made;
}

// The MP3 with APIC frames (type, colour) in order.
void MakeMp3(const fs::path& file, const std::vector<std::pair<int, const char*>>& pictures = {}) {
  ASSERT_TRUE(fs::exists(PlainMp3()));
  fs::copy_file(PlainMp3(), file, fs::copy_options::overwrite_existing);
  if (pictures.empty()) return;
  std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                   "import sys\n"
                                   "from mutagen.id3 import ID3, APIC\n"
                                   "tags = ID3()\n"
                                   "for i in range(2, len(sys.argv), 2):\n"
                                   "    tags.add(APIC(encoding=3, mime='image/png', type=int(sys.argv[i]),\n"
                                   "                  desc=str(i), data=open(sys.argv[i + 1], 'rb').read()))\n"
                                   "tags.save(sys.argv[1], v2_version=3)\n",
                                   file.string()};
  int n = 0;
  for (const auto& [type, colour] : pictures) {
    const fs::path png = file.string() + "." + std::to_string(n++) + ".apic.png";
    MakePng(png, colour);
    argv.push_back(std::to_string(type));
    argv.push_back(png.string());
  }
  auto r = RunTool(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int i = 0; i < n; ++i) fs::remove(file.string() + "." + std::to_string(i) + ".apic.png");
}

// A library row for the file; its id.
int WriteRow(const fs::path& file, const wchar_t* album = nullptr) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return 0;
  const std::wstring path = Win(file);
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(static_cast<LONGLONG>(fs::file_size(file)));
  write->SetArtist(L"Künstler");
  if (album != nullptr) write->SetAlbum(album);
  if (write->Execute() != 0 || write->Commit() != 0) return 0;
  int id = 0;
  write->GetFileID(id);
  return id;
}

// C_FileFlags and C_FACFlags of a file by isql-fb, as "own search" bits.
std::pair<long, long> FlagsOf(int id) {
  const auto run = Isql("SET LIST ON;\nSELECT bin_and(C_FileFlags, " + std::to_string(kOwn) +
                        ") AS O, bin_and(C_FACFlags, " + std::to_string(kSearch) +
                        ") AS S FROM T_Files WHERE C_FileID=" + std::to_string(id) + ";");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  long own = -1, search = -1;
  std::istringstream lines(run.out);
  std::string key;
  while (lines >> key) {
    if (key == "O") lines >> own;
    if (key == "S") lines >> search;
  }
  return {own, search};
}

// The colour of the stored cover of the id, as ImageMagick reads its
// middle pixel ("#RRGGBB"); empty without one.
std::string StoredColour(int id, std::wstring* source = nullptr) {
  CBitmapCover stored;
  {
    COVC3ObjectCover cover(static_cast<std::uint64_t>(id));
    if (cover.Load(stored) != ovc3::kOk) return {};
  }
  if (source != nullptr) *source = stored.GetPath();
  const fs::path file = Root() / ("stored-" + std::to_string(id) + ".png");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(stored.Data().data()), static_cast<std::streamsize>(stored.GetSize()));
  const auto r = RunTool({"convert", file.string(), "-gravity", "center", "-crop", "1x1+0+0", "-depth", "8", "txt:-"});
  // The first line is the format's heading ("# ImageMagick pixel enumeration").
  const std::size_t hash = r.out.find('#', r.out.find('\n'));
  return hash == std::string::npos ? std::string() : r.out.substr(hash, 7);
}

bool Tools() { return Have("isql-fb") && Have("convert") && Have("lame") && Have("sox"); }

struct Session {
  Session() {
    core = std::make_unique<COvID3v2Core>(
        sonvera::win32::HostToMappedPath(std::string(SONVERA_TEST_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
    CCoverCache::SetId3Core(core.get());
    CCoverCache::DestroyInstance();
    COVC3Manager::ResetInstance();
  }
  ~Session() {
    CCoverCache::DestroyInstance();
    COVC3Manager::ResetInstance();
    CCoverCache::SetId3Core(nullptr);
    ovdba::CDBAccessMap::LogoutGlobalMap();
  }
  std::unique_ptr<COvID3v2Core> core;
};

}  // namespace

// A folder of tagged and untagged MP3 files with two pictures: the front
// cover of a tag wins over its back cover, files without a picture take the
// folder's "cover" picture, a file whose album cover is one of the folder's
// own gets nothing stored, and every row ends with its search done.
TEST(CoverLibraryScan, AFolderScanStoresTagAndFolderPicturesAndSetsTheFlags) {
  if (!Tools()) GTEST_SKIP() << "isql-fb, ImageMagick, sox and lame are needed";
  fs::remove_all(Root() / "Album");
  const fs::path album = Root() / "Album";
  fs::create_directories(album);
  MakeMp3(album / "01 Tagged.mp3", {{4, "#00FF00"}, {3, "#0000FF"}});
  MakeMp3(album / "02 Same album.mp3");
  MakeMp3(album / "03 Alone.mp3");
  MakeMp3(album / "04 Back only.mp3", {{4, "#FFFF00"}});
  MakePng(album / "cover.png", "#FF0000");
  MakePng(album / "zzz.png", "#FFFFFF");
  Session session;
  ASSERT_EQ(Open(), 0);
  const int tagged = WriteRow(album / "01 Tagged.mp3", L"Eins");
  const int same = WriteRow(album / "02 Same album.mp3", L"Eins");
  const int alone = WriteRow(album / "03 Alone.mp3");
  const int back = WriteRow(album / "04 Back only.mp3", L"Zwei");
  ASSERT_GT(tagged, 0);
  ASSERT_GT(same, 0);
  ASSERT_GT(alone, 0);
  ASSERT_GT(back, 0);
  // Before the scan the search is not done: no cover of its own.
  EXPECT_EQ(FlagsOf(tagged), std::make_pair(0L, 0L));

  CCoverCache* cache = CCoverCache::GetInstance();
  cache->ScanFolder(Win(album) + L"\\");

  std::wstring source;
  EXPECT_EQ(StoredColour(tagged, &source), "#0000FF");
  EXPECT_EQ(source, Win(album / "01 Tagged.mp3"));
  EXPECT_EQ(StoredColour(back), "#FFFF00");
  EXPECT_EQ(StoredColour(alone, &source), "#FF0000");
  EXPECT_EQ(source, Win(album / "cover.png"));
  // The album's cover file is the first title: the second stores nothing.
  EXPECT_EQ(StoredColour(same), "");
  for (int id : {tagged, back, alone}) EXPECT_EQ(FlagsOf(id), std::make_pair(kOwn, kSearch)) << id;
  EXPECT_EQ(FlagsOf(same), std::make_pair(0L, kSearch));

  // The library's cover ids as the cache reads them.
  CFileInfo record;
  ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoById(same, record));
  std::uint64_t coverId = 0;
  bool fromAlbum = false, done = false;
  ASSERT_TRUE(cache->ReadCoverRecord(record, coverId, fromAlbum, done));
  EXPECT_EQ(coverId, static_cast<std::uint64_t>(tagged));
  EXPECT_TRUE(fromAlbum);
  EXPECT_TRUE(done);
  ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoById(alone, record));
  ASSERT_TRUE(cache->ReadCoverRecord(record, coverId, fromAlbum, done));
  EXPECT_EQ(coverId, static_cast<std::uint64_t>(alone));
  EXPECT_FALSE(fromAlbum);

  // A stored cover whose source changed is taken again by the next scan.
  MakeMp3(album / "01 Tagged.mp3", {{3, "#00FFFF"}});
  cache->ScanFolder(Win(album) + L"\\");
  EXPECT_EQ(StoredColour(tagged), "#00FFFF");
  EXPECT_EQ(StoredColour(alone), "#FF0000");
}

// The folder-picture rules: only with audio files, at most 3 videos and
// fewer than the audio files, no more pictures than audio files, fewer
// than 30 audio files.
TEST(CoverLibraryScan, TheFolderPictureRules) {
  if (!Tools()) GTEST_SKIP() << "isql-fb, ImageMagick, sox and lame are needed";
  struct Case {
    int audio, videos, pictures;
    bool stored;
  } cases[] = {
      {2, 0, 1, true},   {4, 3, 1, true},   {4, 4, 1, false}, {3, 3, 1, false},
      {2, 0, 2, true},   {2, 0, 3, false},  {29, 0, 1, true}, {30, 0, 1, false},
  };
  Session session;
  ASSERT_EQ(Open(), 0);
  int n = 0;
  for (const Case& c : cases) {
    const fs::path folder = Root() / ("Rules" + std::to_string(n++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<int> ids;
    for (int i = 0; i < c.audio; ++i) {
      const fs::path file = folder / ("t" + std::to_string(i) + ".mp3");
      MakeMp3(file);
      ids.push_back(WriteRow(file));
      ASSERT_GT(ids.back(), 0);
    }
    for (int i = 0; i < c.videos; ++i) std::ofstream(folder / ("v" + std::to_string(i) + ".avi")) << "x";
    for (int i = 0; i < c.pictures; ++i) MakePng(folder / ("p" + std::to_string(i) + ".png"), "#FF0000");
    CCoverCache::GetInstance()->ScanFolder(Win(folder) + L"\\");
    const std::string label = std::to_string(c.audio) + " audio, " + std::to_string(c.videos) + " videos, " +
                              std::to_string(c.pictures) + " pictures";
    for (int id : {ids.front(), ids.back()}) {
      EXPECT_EQ(StoredColour(id), c.stored ? "#FF0000" : "") << label;
      EXPECT_EQ(FlagsOf(id), std::make_pair(c.stored ? kOwn : 0L, kSearch)) << label;
    }
  }
}

// The library scan finds the folders whose files wait for their search on
// its own thread; stored covers of files that no longer claim them (and of
// ids the library does not know) are purged before the first folder scan.
TEST(CoverLibraryScan, TheLibraryScanFindsTheFoldersAndOrphansArePurged) {
  if (!Tools()) GTEST_SKIP() << "isql-fb, ImageMagick, sox and lame are needed";
  const fs::path one = Root() / "Lib/One", two = Root() / "Lib/Two";
  fs::remove_all(Root() / "Lib");
  fs::create_directories(one);
  fs::create_directories(two);
  MakeMp3(one / "a.mp3", {{3, "#0000FF"}});
  MakeMp3(two / "b.mp3");
  MakePng(two / "front.png", "#FF0000");
  // Searched already, and hidden: the library scan leaves their folders alone.
  const fs::path done = Root() / "Lib/Done", hidden = Root() / "Lib/Hidden";
  fs::create_directories(done);
  fs::create_directories(hidden);
  MakeMp3(done / "c.mp3", {{3, "#00FF00"}});
  MakeMp3(hidden / "d.mp3", {{3, "#00FF00"}});
  Session session;
  ASSERT_EQ(Open(), 0);
  const int a = WriteRow(one / "a.mp3");
  const int b = WriteRow(two / "b.mp3");
  const int c = WriteRow(done / "c.mp3");
  const int d = WriteRow(hidden / "d.mp3");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_TRUE(covers::ChangeCoverFlags(c, 0, 0, covers::kCoverSearchMask, 0));
  ASSERT_TRUE(covers::ChangeCoverFlags(d, 0x2, 0, 0, 0));
  // Orphans: a cover under an id the library does not know, and one under
  // a file without the own-cover flag.
  CBitmapCover picture;
  ASSERT_TRUE(picture.ReadFile(Win(two / "front.png")));
  for (std::uint64_t id : {std::uint64_t{987654}, static_cast<std::uint64_t>(b)}) {
    COVC3ObjectCover cover(id);
    ASSERT_EQ(cover.Store(picture, 1, 2), ovc3::kOk);
  }
  COVC3Manager::GetInstance()->FreeUnusedObjects();
  ASSERT_TRUE(CCoverCache::IsInStore(987654));

  CCoverCache* cache = CCoverCache::GetInstance();
  ASSERT_TRUE(cache->QueueLibraryScan());
  ASSERT_TRUE(cache->WaitUntilIdle(120000));
  EXPECT_TRUE(cache->IsIdle());
  EXPECT_FALSE(CCoverCache::IsInStore(987654));
  EXPECT_EQ(StoredColour(a), "#0000FF");
  std::wstring source;
  EXPECT_EQ(StoredColour(b, &source), "#FF0000");
  EXPECT_EQ(source, Win(two / "front.png"));
  EXPECT_EQ(FlagsOf(a), std::make_pair(kOwn, kSearch));
  EXPECT_EQ(FlagsOf(b), std::make_pair(kOwn, kSearch));
  EXPECT_EQ(StoredColour(c), "");
  EXPECT_EQ(StoredColour(d), "");
  EXPECT_EQ(FlagsOf(d), std::make_pair(0L, 0L));
  // Nothing is left for a second library scan.
  const auto run = Isql("SET LIST ON;\nSELECT COUNT(*) AS N FROM T_Files WHERE bin_and(C_FACFlags, " +
                        std::to_string(kSearch) + ") <> " + std::to_string(kSearch) +
                        " AND bin_and(C_FileFlags, 2) = 0;");
  EXPECT_NE(run.out.find("N                               0"), std::string::npos) << run.out;
}

// A file whose own cover is withdrawn (its flag cleared) loses its stored
// cover at the next purge; one that keeps the flag keeps it.
TEST(CoverLibraryScan, APurgeKeepsTheCoversFilesClaim) {
  if (!Tools()) GTEST_SKIP() << "isql-fb, ImageMagick, sox and lame are needed";
  const fs::path folder = Root() / "Purge";
  fs::remove_all(folder);
  fs::create_directories(folder);
  MakeMp3(folder / "a.mp3", {{3, "#0000FF"}});
  MakeMp3(folder / "b.mp3", {{3, "#00FF00"}});
  Session session;
  ASSERT_EQ(Open(), 0);
  const int a = WriteRow(folder / "a.mp3"), b = WriteRow(folder / "b.mp3");
  CCoverCache* cache = CCoverCache::GetInstance();
  cache->ScanFolder(Win(folder) + L"\\");
  ASSERT_EQ(StoredColour(a), "#0000FF");
  ASSERT_EQ(StoredColour(b), "#00FF00");
  ASSERT_TRUE(covers::ChangeCoverFlags(b, 0, covers::kOwnCoverFlag, 0, 0));
  cache->PurgeOrphans();
  EXPECT_EQ(StoredColour(a), "#0000FF");
  EXPECT_EQ(StoredColour(b), "");
}

// A cover whose store entry vanished: asking for it by id finds nothing,
// the row loses its own-cover flag and its folder is scanned again, which
// stores the cover anew; a row whose album cover was never searched has
// its folder scanned when a list asks for that cover.
TEST(CoverLibraryScan, AVanishedOrUnsearchedCoverHasItsFolderScannedAgain) {
  if (!Tools()) GTEST_SKIP() << "isql-fb, ImageMagick, sox and lame are needed";
  const fs::path folder = Root() / "Vanished", later = Root() / "Later";
  fs::remove_all(folder);
  fs::remove_all(later);
  fs::create_directories(folder);
  fs::create_directories(later);
  MakeMp3(folder / "a.mp3", {{3, "#0000FF"}});
  MakeMp3(later / "b.mp3", {{3, "#00FF00"}});
  Session session;
  ASSERT_EQ(Open(), 0);
  const int a = WriteRow(folder / "a.mp3"), b = WriteRow(later / "b.mp3");
  CCoverCache* cache = CCoverCache::GetInstance();
  cache->ScanFolder(Win(folder) + L"\\");
  ASSERT_EQ(StoredColour(a), "#0000FF");
  {
    COVC3ObjectCover cover(static_cast<std::uint64_t>(a));
    ASSERT_EQ(cover.Remove(), ovc3::kOk);
  }
  COVC3Manager::GetInstance()->FreeUnusedObjects();
  CoverItemPtr item;
  EXPECT_FALSE(cache->GetOrLoadItem(static_cast<std::uint64_t>(a), item));
  ASSERT_TRUE(cache->WaitUntilIdle(60000));
  EXPECT_EQ(StoredColour(a), "#0000FF");
  EXPECT_EQ(FlagsOf(a), std::make_pair(kOwn, kSearch));
  // Never searched: asked for, its folder is scanned.
  EXPECT_EQ(FlagsOf(b), std::make_pair(0L, 0L));
  EXPECT_FALSE(cache->GetOrLoadItem(static_cast<std::uint64_t>(b), item));
  ASSERT_TRUE(cache->WaitUntilIdle(60000));
  EXPECT_EQ(StoredColour(b), "#00FF00");
  EXPECT_EQ(FlagsOf(b), std::make_pair(kOwn, kSearch));
  // The store holds the cover now: the next request loads it.
  EXPECT_TRUE(cache->GetOrLoadItem(static_cast<std::uint64_t>(b), item));
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->HasBitmap());
}

// The scan queue: an empty folder is refused, a queued scan ends (with the
// library closed it finds nothing to do), and once the scans were stopped
// (the program closes) nothing more is queued.
TEST(CoverLibraryScan, NothingIsQueuedAfterTheScansStopped) {
  Session session;
  ASSERT_FALSE(CDatabaseHandler::GetInstance().IsOpen());
  CCoverCache* cache = CCoverCache::GetInstance();
  const std::wstring folder = Win(Root()) + L"\\";
  EXPECT_FALSE(cache->QueueFolderScan(L""));
  EXPECT_TRUE(cache->QueueFolderScan(folder));
  EXPECT_TRUE(cache->QueueLibraryScan());
  EXPECT_TRUE(cache->WaitUntilIdle(30000));
  EXPECT_TRUE(cache->IsIdle());
  cache->StopScans();
  EXPECT_FALSE(cache->QueueFolderScan(folder));
  EXPECT_FALSE(cache->QueueLibraryScan());
  EXPECT_TRUE(cache->IsIdle());
}

// Looking up a record's cover: a title whose album cover (a file that
// claims its own cover, not yet searched) waits for its search has its
// folder scanned; a record without album and own cover has no cover id and
// queues nothing.
TEST(CoverLibraryScan, LookingUpAnUnsearchedAlbumCoverScansItsFolder) {
  if (!Tools()) GTEST_SKIP() << "isql-fb, ImageMagick, sox and lame are needed";
  const fs::path folder = Root() / "Lookup";
  fs::remove_all(folder);
  fs::create_directories(folder);
  MakeMp3(folder / "e.mp3", {{3, "#FF00FF"}});
  MakeMp3(folder / "f.mp3");
  MakeMp3(folder / "g.mp3");
  Session session;
  ASSERT_EQ(Open(), 0);
  const int e = WriteRow(folder / "e.mp3", L"Drei");
  const int f = WriteRow(folder / "f.mp3", L"Drei");
  const int g = WriteRow(folder / "g.mp3");
  // The own-cover flag makes e the album's cover file (the library's triggers).
  ASSERT_TRUE(covers::ChangeCoverFlags(e, covers::kOwnCoverFlag, 0, 0, 0));
  CCoverCache* cache = CCoverCache::GetInstance();
  CFileInfo record;
  std::uint64_t coverId = 0;
  ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoById(g, record));
  EXPECT_FALSE(cache->LookUpCover(record, coverId));
  EXPECT_EQ(coverId, 0u);
  EXPECT_TRUE(cache->IsIdle());
  ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoById(f, record));
  ASSERT_TRUE(cache->LookUpCover(record, coverId));
  EXPECT_EQ(coverId, static_cast<std::uint64_t>(e));
  ASSERT_TRUE(cache->WaitUntilIdle(60000));
  EXPECT_EQ(StoredColour(e), "#FF00FF");
  EXPECT_EQ(FlagsOf(e), std::make_pair(kOwn, kSearch));
  // f's album cover is e, one of the folder's own: nothing stored for it.
  EXPECT_EQ(StoredColour(f), "");
  EXPECT_EQ(FlagsOf(f), std::make_pair(0L, kSearch));
}

// A cover found for one title of an album goes into the tags of the
// album's other MP3 files in the library: a file without a picture gets it,
// one with a picture only after "Ja" to the question, the title itself
// (left out) and another album's file stay as they were; mutagen reads the
// pictures.
namespace {
int g_replaceAnswer = IDNO;
int g_replaceAsked = 0;
int AnswerReplace(const std::wstring& text) {
  ++g_replaceAsked;
  EXPECT_NE(text.find(L"bereits ein Cover"), std::wstring::npos);
  return g_replaceAnswer;
}
int NoBatch(const std::wstring&, int) {
  ADD_FAILURE() << "a small album asked for a batch";
  return IDNO;
}
// The tag's pictures as "mime type size" lines, the first one's bytes in
// `dump`.
std::string TagPictures(const fs::path& file, const fs::path& dump) {
  const auto r = RunTool({"/usr/bin/python3", "-c",
                          "import sys\nfrom mutagen.id3 import ID3\n"
                          "try:\n    pics = ID3(sys.argv[1]).getall('APIC')\n"
                          "except Exception:\n    pics = []\n"
                          "print(''.join('%s %d %d\\n' % (p.mime, p.type, len(p.data)) for p in pics), end='')\n"
                          "open(sys.argv[2], 'wb').write(pics[0].data if pics else b'')\n",
                          file.string(), dump.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(CoverLibraryScan, AFoundCoverGoesIntoTheOtherFilesOfItsAlbum) {
  if (!Tools()) GTEST_SKIP() << "isql-fb, ImageMagick, sox and lame are needed";
  const fs::path album = Root() / "Nordlicht";
  fs::remove_all(album);
  fs::create_directories(album);
  MakeMp3(album / "01 Selbst.mp3");
  MakeMp3(album / "02 Ohne.mp3");
  MakeMp3(album / "03 Rot.mp3", {{3, "#FF0000"}});
  MakeMp3(album / "04 Anderes Album.mp3");
  const fs::path found = album / "found.png", dump = album / "dump.bin";
  MakePng(found, "#20C040", 50);
  Session session;
  CWriteContentInfo::SetId3Core(session.core.get());
  ASSERT_EQ(Open(), 0);
  ASSERT_GT(WriteRow(album / "01 Selbst.mp3", L"Nordlicht"), 0);
  ASSERT_GT(WriteRow(album / "02 Ohne.mp3", L"Nordlicht"), 0);
  ASSERT_GT(WriteRow(album / "03 Rot.mp3", L"Nordlicht"), 0);
  ASSERT_GT(WriteRow(album / "04 Anderes Album.mp3", L"Anders"), 0);
  const std::string red = TagPictures(album / "03 Rot.mp3", dump);
  ASSERT_EQ(red.rfind("image/png 3 ", 0), 0u) << red;

  CEasyPicViewer picture;
  ASSERT_TRUE(picture.SetFromFile(Win(found).c_str()));
  CFileInfo record;
  record.SetPathText(Win(album / "01 Selbst.mp3").c_str());
  record.SetFileType(CFileInfo::eTypeMp3);
  record.SetArtist(L"Künstler");
  record.SetAlbum(L"Nordlicht");
  const SAlbumFilesQuestions before = SetAlbumFilesQuestions({&AnswerReplace, &NoBatch});
  const std::string green = "image/png 3 " + std::to_string(fs::file_size(found)) + "\n";

  g_replaceAnswer = IDNO;
  g_replaceAsked = 0;
  EXPECT_TRUE(WriteCoverToAlbumFiles(picture, record, Win(album / "01 Selbst.mp3").c_str()));
  EXPECT_EQ(g_replaceAsked, 1);
  EXPECT_EQ(TagPictures(album / "02 Ohne.mp3", dump), green);
  EXPECT_EQ(Bytes(dump), Bytes(found));
  EXPECT_EQ(TagPictures(album / "03 Rot.mp3", dump), red);
  EXPECT_EQ(TagPictures(album / "01 Selbst.mp3", dump), "");
  EXPECT_EQ(TagPictures(album / "04 Anderes Album.mp3", dump), "");

  g_replaceAnswer = IDYES;
  EXPECT_TRUE(WriteCoverToAlbumFiles(picture, record, Win(album / "01 Selbst.mp3").c_str()));
  EXPECT_EQ(TagPictures(album / "03 Rot.mp3", dump), green);
  EXPECT_EQ(Bytes(dump), Bytes(found));
  EXPECT_EQ(TagPictures(album / "01 Selbst.mp3", dump), "");
  EXPECT_EQ(TagPictures(album / "04 Anderes Album.mp3", dump), "");
  // The audio is still there for a decoder.
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", (album / "03 Rot.mp3").string()}).exitCode, 0);

  // Without an album only the title's own file, and not when it is the
  // one left out.
  CFileInfo single;
  single.SetPathText(Win(album / "04 Anderes Album.mp3").c_str());
  single.SetFileType(CFileInfo::eTypeMp3);
  single.SetArtist(L"Künstler");
  EXPECT_FALSE(WriteCoverToAlbumFiles(picture, single, Win(album / "04 Anderes Album.mp3").c_str()));
  EXPECT_EQ(TagPictures(album / "04 Anderes Album.mp3", dump), "");
  EXPECT_TRUE(WriteCoverToAlbumFiles(picture, single, nullptr));
  EXPECT_EQ(TagPictures(album / "04 Anderes Album.mp3", dump), green);

  SetAlbumFilesQuestions(before);
  CWriteContentInfo::SetId3Core(nullptr);
}
