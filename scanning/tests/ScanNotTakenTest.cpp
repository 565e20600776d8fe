// The scan engine on a private Firebird server with a tree that holds files
// the library cannot take: a name longer than its file-name column, a file
// 100 folders deep and one near the system's path limit, whose folder texts
// are longer than its folder column. Every ordinary file is stored once
// (isql-fb), the others are counted by reason on the engine and named with
// their paths and reasons in the engine log, and the scan's end tells how
// many were not taken. Further: files that change under the scan, and
// files and a folder the user may not read.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/tests/SchemaTestSupport.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;
using sonvera::testing::RunTool;

namespace {

bool HaveTools() {
  for (const char* tool : {"sox", "isql-fb"})
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

std::wstring DrivePath(const std::string& relative) {
  std::wstring path = L"D:\\" + std::wstring(relative.begin(), relative.end());
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::string DrivePathText(const std::string& relative) {
  const std::wstring wide = DrivePath(relative);
  return std::string(wide.begin(), wide.end());
}

std::string Mapped(const std::string& host) {
  std::string out = "Z:";
  for (char c : host) out += c == '/' ? '\\' : c;
  return out;
}

// The sizes of the library rows of a file name, read by isql-fb.
std::vector<long long> IsqlSizes(const std::string& fileName) {
  const std::string sql =
      "SET HEADING OFF;\n"
      "SELECT '#' || f.C_Filesize || '#' FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID\n"
      " WHERE n.C_Filename = '" + fileName + "';\n";
  const std::string out = ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(), sql);
  std::vector<long long> sizes;
  for (size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at)) {
    const size_t end = out.find('#', at + 1);
    if (end == std::string::npos) break;
    sizes.push_back(std::stoll(out.substr(at + 1, end - at - 1)));
    at = end + 1;
  }
  return sizes;
}

int IsqlCount(const std::string& fileName) { return static_cast<int>(IsqlSizes(fileName).size()); }

class EngineScope {
 public:
  explicit EngineScope(const std::string& jobsFile, int workers = 3) : m_library(Library::Get().access) {
    SetFileInfoLibrary(&m_library);
    CMediaScanEngine2::SetWorkerCountForTesting(workers);
    const std::string mapped = Mapped(jobsFile);
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(std::wstring(mapped.begin(), mapped.end()).c_str());
  }
  ~EngineScope() {
    CMediaScanEngine2::Shutdown();
    CMediaScanEngine2::ReleaseEngine();
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
    SetFileInfoLibrary(nullptr);
  }
  CMediaScanEngine2* Engine() {
    CMediaScanEngine2* engine = nullptr;
    EXPECT_TRUE(CMediaScanEngine2::GetEngine(&engine));
    if (engine) engine->Release();  // the singleton keeps it
    return engine;
  }

 private:
  CLibraryFileInfo m_library;
};

}  // namespace

TEST(MediaScanEngineLimits, FilesTheLibraryCannotHoldAreCountedAndNamedWithTheirReasons) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string root = "Grenzen";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root);
  const std::string tone = HostPath('D', root + "-ton.wav");
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "440"})
                   .exitCode);

  std::string deep = root;
  for (int i = 0; i < 100; ++i) deep += "/ebene";
  // Folders of up to 200 characters to a host path of 4 050 characters
  // for the file, below the system's limit of 4 096.
  std::string nearLimit = root + "/grenze";
  auto left = [&] { return 4050 - static_cast<int>(HostPath('D', nearLimit + "/pfad.wav").size()); };
  while (left() > 201) nearLimit += "/" + std::string(200, 'p');
  if (left() > 1) nearLimit += "/" + std::string(static_cast<size_t>(left() - 1), 'q');
  struct Case {
    std::string relative;
    int reason;  // -1: taken
  } cases[] = {
      {root + "/eins.wav", -1},
      {root + "/Unter/zwei.wav", -1},
      {root + "/" + std::string(248, 'k') + ".wav", -1},  // 252: the longest name held
      {root + "/" + std::string(251, 'n') + ".wav", CMediaScanEngine2::ntNameTooLong},  // 255
      {deep + "/tief.wav", CMediaScanEngine2::ntFolderTooLong},
      {nearLimit + "/pfad.wav", CMediaScanEngine2::ntFolderTooLong},
  };
  for (const Case& c : cases) {
    MakeFolder('D', fs::path(c.relative).parent_path().string());
    fs::copy_file(tone, HostPath('D', c.relative));
  }
  fs::remove(tone);
  ASSERT_GE(HostPath('D', cases[5].relative).size(), 4049u);

  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-limits";
  fs::remove_all(dir);
  fs::create_directories(dir);
  LONG notTaken[CMediaScanEngine2::ntReasons] = {};
  LONG total = 0;
  const std::string log = ovdba::schematest::EngineLogOf([&] {
    EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    ASSERT_TRUE(engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(120000));
    for (int i = 0; i < CMediaScanEngine2::ntReasons; ++i)
      notTaken[i] = engine->GetNotTakenCount(static_cast<CMediaScanEngine2::ENotTaken>(i));
    total = engine->GetNotTakenCount();
  });

  EXPECT_EQ(1, notTaken[CMediaScanEngine2::ntNameTooLong]);
  EXPECT_EQ(2, notTaken[CMediaScanEngine2::ntFolderTooLong]);
  EXPECT_EQ(3, total);
  for (const Case& c : cases) {
    const std::string name = fs::path(c.relative).filename().string();
    SCOPED_TRACE(c.relative.substr(0, 60) + "... (" + std::to_string(c.relative.size()) + ")");
    if (c.reason < 0) {
      EXPECT_EQ(1, IsqlCount(name));
      continue;
    }
    EXPECT_EQ(0, IsqlCount(name));
    const char* reason = c.reason == CMediaScanEngine2::ntNameTooLong ? "file name too long" : "folder text too long";
    EXPECT_EQ(1u, ovdba::schematest::Occurrences(
                      log, std::string("not taken into the library (") + reason +
                               ", more than 252 characters): " + DrivePathText(c.relative) + "\n"));
  }
  EXPECT_EQ(1u, ovdba::schematest::Occurrences(
                    log, "scan ended, 3 file(s) not taken into the library (file name too long: 1, folder text "
                         "too long: 2)"));
  // The store itself is not asked for the files it cannot hold.
  EXPECT_EQ(0u, ovdba::schematest::Occurrences(log, "no extension"));
  EXPECT_EQ(0u, ovdba::schematest::Occurrences(log, "string right truncation"));
}

// What the library does not keep gets no row: a file of size 0 named like
// media, files of a type the library has no use for (a .nfo, a file
// without extension) and the AppleDouble companions in __MACOSX, which
// carry a media file's name and extension but no media.
TEST(MediaScanEngineLimits, EmptyUnknownAndAppleDoubleFilesGetNoRows) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string root = "Behalten";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root + "/__MACOSX");
  const std::string folder = HostPath('D', root);
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", folder + "/behalten.wav", "synth", "0.2",
                        "sine", "440"})
                   .exitCode);
  MakeFile('D', root + "/leer.mp3", "");
  MakeFile('D', root + "/leer.wav", "");
  MakeFile('D', root + "/info.nfo", "Release notes\r\n");
  MakeFile('D', root + "/ohne-endung", "text");
  // An AppleDouble header: magic 0x00051607, version 2, filler, no entries.
  MakeFile('D', root + "/__MACOSX/._behalten.mp3",
           std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(18, '\0'));

  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-kept";
  fs::remove_all(dir);
  fs::create_directories(dir);
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(1, IsqlCount("behalten.wav"));
  for (const char* name : {"leer.mp3", "leer.wav", "info.nfo", "ohne-endung", "._behalten.mp3"})
    EXPECT_EQ(0, IsqlCount(name)) << name;
  EXPECT_EQ(1, engine->GetStoredCount());
}

namespace {

// The names of the files opened in watched folders (inotify IN_OPEN).
class OpenedNames {
 public:
  OpenedNames() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenedNames() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Watch(const std::string& folder) {
    const int watch = inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
    if (watch < 0) return false;
    m_folders[watch] = folder;
    return true;
  }
  // Waits up to `milliseconds` for an open; true when one came.
  bool WaitForOpen(int milliseconds) {
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, milliseconds) > 0;
  }
  // The host paths opened since the watch began (queued events read now).
  const std::set<std::string>& Take() {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
          m_opened.insert(m_folders[event->wd] + "/" + event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return m_opened;
  }

 private:
  int m_fd;
  std::map<int, std::string> m_folders;
  std::set<std::string> m_opened;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Files and folders that change between the scan's listing and its open of
// a file: the scan is held (its workers stand still) right after its first
// open in the folder, then of the files it has not opened yet one is
// replaced by another, one removed, one grown and one cut short, and a
// folder it has not read yet is removed with its files. The scan then ends,
// and the library holds each file that is there once, with the size it has
// now, and none that went away.
TEST(MediaScanEngineLimits, FilesAndFoldersChangedBetweenListingAndOpenEndWithAClearResult) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string root = "Wandel";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root + "/A");
  MakeFolder('D', root + "/B/B1");
  const std::string a = HostPath('D', root + "/A");
  const std::string b = HostPath('D', root + "/B");
  const std::string tone = HostPath('D', root + "-ton.wav");
  const std::string longer = HostPath('D', root + "-lang.wav");
  for (const auto& [path, seconds] : {std::pair{tone, "0.3"}, std::pair{longer, "0.7"}})
    ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", seconds, "sine", "440"})
                     .exitCode);
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) {
    files.push_back(a + "/a" + std::to_string(i) + ".wav");
    fs::copy_file(tone, files.back());
  }
  fs::copy_file(tone, b + "/b0.wav");
  fs::copy_file(tone, b + "/B1/b1.wav");

  OpenedNames opened;
  ASSERT_TRUE(opened.Watch(a));
  ASSERT_TRUE(opened.Watch(b));
  ASSERT_TRUE(opened.Watch(b + "/B1"));
  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-changes";
  fs::remove_all(dir);
  fs::create_directories(dir);
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini", 2);
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false));
  bool held = false;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !held && std::chrono::steady_clock::now() < end;) {
    if (!opened.WaitForOpen(100)) continue;
    for (const std::string& path : opened.Take())
      if (path.rfind(a + "/", 0) == 0) held = true;
  }
  ASSERT_TRUE(held) << "the scan opened no file of " << a;
  ASSERT_TRUE(engine->ApplyActivityLevel(0, 20000));
  const std::set<std::string> before = opened.Take();

  // What the scan has not opened yet changes.
  std::vector<std::string> waiting;
  for (const std::string& file : files)
    if (before.count(file) == 0) waiting.push_back(file);
  ASSERT_GE(waiting.size(), 4u) << "the scan went on past its hold";
  const std::string& replaced = waiting[0];
  const std::string& removed = waiting[1];
  const std::string& grown = waiting[2];
  const std::string& shortened = waiting[3];
  fs::copy_file(longer, replaced + ".neu");
  fs::rename(replaced + ".neu", replaced);
  fs::remove(removed);
  std::ofstream(grown, std::ios::app | std::ios::binary) << std::string(40000, '\0');
  fs::resize_file(shortened, fs::file_size(shortened) / 2);
  const bool folderRead = before.count(b + "/b0.wav") > 0 || before.count(b + "/B1/b1.wav") > 0;
  fs::remove_all(b);

  ASSERT_TRUE(engine->ApplyActivityLevel(2, 10000));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    const std::vector<long long> sizes = IsqlSizes(name);
    if (file == removed) {
      EXPECT_TRUE(sizes.empty()) << name << " was removed before its open";
      continue;
    }
    ASSERT_EQ(1u, sizes.size()) << name;
    EXPECT_EQ(static_cast<long long>(fs::file_size(file)), sizes[0]) << name;
  }
  EXPECT_EQ(folderRead ? 1 : 0, IsqlCount("b0.wav"));
  EXPECT_EQ(folderRead ? 1 : 0, IsqlCount("b1.wav"));
  fs::remove(tone);
  fs::remove(longer);
}

// Files that change while the scan reads them: one grows all the time and
// one is cut short and written again over and over, until the scan ends.
// The scan ends while they go on changing (a read bounded by the file's
// size, not by its end), and each has one row with a size it had.
TEST(MediaScanEngineLimits, FilesChangingWhileTheyAreReadEndTheScan) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  if (RunTool({"sh", "-c", "command -v lame"}).exitCode != 0) GTEST_SKIP() << "lame missing";
  const std::string root = "Fluss";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root);
  const std::string folder = HostPath('D', root);
  const std::string wav = folder + "-ton.wav";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"}).exitCode);
  // Without the Info frame: the play length is found by the frames.
  const std::string growing = folder + "/waechst.mp3";
  const std::string shrinking = folder + "/schrumpft.mp3";
  ASSERT_EQ(0, RunTool({"lame", "--quiet", "-t", "--nohist", wav, growing}).exitCode);
  fs::remove(wav);
  fs::copy_file(growing, shrinking);
  const std::string frames = ReadAll(growing);
  const long long initial = static_cast<long long>(frames.size());

  // At most about 160 MB in 12 s: the scan must end long before.
  std::atomic<bool> stop{false};
  std::atomic<long long> grownTo{initial};
  std::thread writer([&] {
    std::ofstream out(growing, std::ios::app | std::ios::binary);
    for (int i = 0; i < 12000 && !stop; ++i) {
      out.write(frames.data() + 0, static_cast<std::streamsize>(frames.size()));
      out.flush();
      grownTo += static_cast<long long>(frames.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread cutter([&] {
    for (int i = 0; i < 100000 && !stop; ++i) {
      // Never empty: cut to a third, then written whole over it in place.
      fs::resize_file(shrinking, frames.size() / 3);
      std::fstream(shrinking, std::ios::in | std::ios::out | std::ios::binary) << frames;
    }
  });

  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-flux";
  fs::remove_all(dir);
  fs::create_directories(dir);
  bool idle = false;
  {
    EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2* engine = scope.Engine();
    if (engine != nullptr && engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false))
      idle = engine->WaitUntilIdle(8000);
    stop = true;
    writer.join();
    cutter.join();
  }
  EXPECT_TRUE(idle) << "the scan did not end while the files changed";
  const std::vector<long long> grownSizes = IsqlSizes("waechst.mp3");
  ASSERT_EQ(1u, grownSizes.size());
  EXPECT_GE(grownSizes[0], initial);
  EXPECT_LE(grownSizes[0], grownTo.load());
  const std::vector<long long> cutSizes = IsqlSizes("schrumpft.mp3");
  ASSERT_EQ(1u, cutSizes.size());
  EXPECT_GT(cutSizes[0], 0);
  EXPECT_LE(cutSizes[0], initial);
  fs::remove_all(folder);
}

namespace {

// The effective user of the whole process (every thread) is nobody while
// it lives, when the test runs as root; a user who is not root already is
// one whom a mode of 000 keeps out.
class UnprivilegedScope {
 public:
  UnprivilegedScope() {
    if (geteuid() != 0) {
      m_ok = true;
      return;
    }
    if (setegid(65534) != 0) return;
    if (seteuid(65534) != 0) {
      (void)setegid(0);
      return;
    }
    m_dropped = true;
    m_ok = true;
  }
  ~UnprivilegedScope() { Restore(); }
  void Restore() {
    if (!m_dropped) return;
    m_dropped = false;
    EXPECT_EQ(0, seteuid(0));
    EXPECT_EQ(0, setegid(0));
  }
  bool Ok() const { return m_ok; }

 private:
  bool m_ok = false;
  bool m_dropped = false;
};

}  // namespace

// Files and a folder the user may not read (mode 000) and a folder the
// user may list but not enter (mode 444: its names, but none of its
// entries can be looked at), scanned as a user who is not root: the scan
// ends, the readable files are stored once, the others are counted by
// reason and named in the engine log, and the tree keeps its modes.
TEST(MediaScanEngineLimits, UnreadableFilesAndFoldersAreCountedAndNamedAsNotTaken) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string root = "Gesperrt";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root + "/Offen");
  MakeFolder('D', root + "/Zu");
  MakeFolder('D', root + "/Blind");
  const std::string folder = HostPath('D', root);
  const std::string tone = folder + "/lesbar.wav";
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "440"})
                   .exitCode);
  const std::string mp3 = folder + "/gesperrt.mp3";
  if (RunTool({"sh", "-c", "command -v lame"}).exitCode == 0) {
    ASSERT_EQ(0, RunTool({"lame", "--quiet", tone, mp3}).exitCode);
  } else {
    fs::copy_file(tone, mp3);
  }
  fs::copy_file(tone, folder + "/gesperrt.wav");
  fs::copy_file(tone, folder + "/Offen/offen.wav");
  fs::copy_file(tone, folder + "/Zu/drin.wav");
  fs::copy_file(tone, folder + "/Blind/blind.wav");
  for (const std::string& path : {mp3, folder + "/gesperrt.wav", folder + "/Zu"})
    fs::permissions(path, fs::perms::none);
  fs::permissions(folder + "/Blind", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto modes = [&] {
    std::map<std::string, unsigned> out;
    for (const auto& entry : fs::directory_iterator(folder))
      out[entry.path().filename().string()] = static_cast<unsigned>(entry.symlink_status().permissions());
    return out;
  };
  const std::map<std::string, unsigned> before = modes();
  // The test's private folders above the drive may be closed to other
  // users (a temporary folder of mode 0700): they are opened to passing
  // through while the scan runs, and closed again.
  std::vector<fs::path> opened;
  for (fs::path up = fs::path(folder).parent_path(); up.has_relative_path(); up = up.parent_path()) {
    const fs::perms mode = fs::status(up).permissions();
    if ((mode & fs::perms::others_exec) != fs::perms::none) continue;
    fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
    opened.push_back(up);
  }
  struct CloseAgain {
    ~CloseAgain() {
      for (const fs::path& path : paths) fs::permissions(path, fs::perms::others_exec, fs::perm_options::remove);
    }
    const std::vector<fs::path>& paths;
  } closeAgain{opened};

  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-unreadable";
  fs::remove_all(dir);
  fs::create_directories(dir);
  LONG unreadableFiles = 0, unreadableFolders = 0;
  bool idle = false;
  const std::string log = ovdba::schematest::EngineLogOf([&] {
    EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    UnprivilegedScope user;
    if (!user.Ok()) GTEST_SKIP() << "cannot take the user nobody (seteuid 65534)";
    // (faccessat with AT_EACCESS asks as the effective user; access as the real one.)
    auto may = [](const std::string& path, int mode) { return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; };
    if (!may(folder, R_OK | X_OK) || !may(folder + "/Offen", R_OK | X_OK)) {
      user.Restore();
      GTEST_SKIP() << "the user nobody cannot reach " << folder;
    }
    ASSERT_FALSE(may(mp3, R_OK)) << "the user still reads a file of mode 000";
    if (engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false)) idle = engine->WaitUntilIdle(60000);
    user.Restore();
    unreadableFiles = engine->GetNotTakenCount(CMediaScanEngine2::ntUnreadableFile);
    unreadableFolders = engine->GetNotTakenCount(CMediaScanEngine2::ntUnreadableFolder);
  });
  for (const std::string& path : {mp3, folder + "/gesperrt.wav", folder + "/Zu", folder + "/Blind"})
    fs::permissions(path, fs::perms::owner_all);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(idle) << "the scan did not end";
  EXPECT_EQ(1, IsqlCount("lesbar.wav"));
  EXPECT_EQ(1, IsqlCount("offen.wav"));
  for (const char* name : {"gesperrt.mp3", "gesperrt.wav", "drin.wav", "blind.wav"})
    EXPECT_EQ(0, IsqlCount(name)) << name;
  EXPECT_EQ(2, unreadableFiles);
  EXPECT_EQ(2, unreadableFolders);
  for (const char* name : {"gesperrt.mp3", "gesperrt.wav"})
    EXPECT_EQ(1u, ovdba::schematest::Occurrences(log, std::string("not taken into the library (file cannot be read): ") +
                                                          DrivePathText(root + "/" + name) + "\n"))
        << log;
  for (const char* name : {"Zu", "Blind"})
    EXPECT_EQ(1u, ovdba::schematest::Occurrences(log, std::string("folder not taken into the library (folder cannot be "
                                                                  "read): ") +
                                                          DrivePathText(root + "/" + name) + "\n"))
        << log;
  EXPECT_EQ(1u, ovdba::schematest::Occurrences(log, "file cannot be read: 2, folder cannot be read: 2)")) << log;
  // The tree is as it was (the modes are put back after the check above).
  for (const std::string& path : {mp3, folder + "/gesperrt.wav", folder + "/Zu"})
    fs::permissions(path, fs::perms::none);
  fs::permissions(folder + "/Blind", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(before, modes());
  for (const std::string& path : {mp3, folder + "/gesperrt.wav", folder + "/Zu", folder + "/Blind"})
    fs::permissions(path, fs::perms::owner_all);
  fs::remove_all(folder);
}

namespace {

// The examinations of each file name, and for how many more of them the
// file grows right after its examination (before the reader looks at its
// entry again).
std::mutex g_examinedLock;
std::map<std::string, int> g_examined;
std::map<std::string, int> g_growthsLeft;
std::string g_growFolder;

void GrowAfterExamination(const wchar_t* path) {
  std::wstring wide(path);
  const std::wstring::size_type slash = wide.rfind(L'\\');
  const std::string name(wide.begin() + (slash == std::wstring::npos ? 0 : slash + 1), wide.end());
  std::lock_guard<std::mutex> guard(g_examinedLock);
  ++g_examined[name];
  auto left = g_growthsLeft.find(name);
  if (left == g_growthsLeft.end() || left->second == 0) return;
  --left->second;
  std::ofstream(g_growFolder + "/" + name, std::ios::app | std::ios::binary) << std::string(4096, '\0');
}

}  // namespace

// A file that changes while it is read is read once more: one that changed
// during its first read only is stored with its size now; one that changes
// during every read is read twice, stored with the second read (the size
// seen at its start), reported, and read again by the next scan, which
// opens none of the others.
TEST(MediaScanEngineLimits, AFileChangedWhileReadIsReadOnceMoreThenReported) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string root = "Schwanken";
  fs::remove_all(HostPath('D', root));
  fs::remove_all(HostPath('D', root + "-ziel"));
  MakeFolder('D', root);
  const std::string folder = HostPath('D', root);
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", folder + "/fest.wav", "synth", "0.2",
                        "sine", "440"})
                   .exitCode);
  const long long initial = static_cast<long long>(fs::file_size(folder + "/fest.wav"));
  struct Case {
    const char* name;
    int growths;           // after how many examinations the file grows
    int reads;             // examinations of the first scan
    long long storedGrowth;  // the row's size less the initial size
    bool reported;
  } cases[] = {
      {"fest.wav", 0, 1, 0, false},
      {"einmal.wav", 1, 2, 4096, false},
      {"immer.wav", 1000, 2, 4096, true},
      {"verweis.wav", 0, 1, 0, false},  // a link to a file counts as that file
  };
  {
    std::lock_guard<std::mutex> guard(g_examinedLock);
    g_examined.clear();
    g_growthsLeft.clear();
    g_growFolder = folder;
    for (const Case& c : cases) {
      if (std::string(c.name) == "verweis.wav") {
        MakeFolder('D', root + "-ziel");
        fs::copy_file(folder + "/fest.wav", HostPath('D', root + "-ziel/ziel.wav"));
        fs::create_symlink(HostPath('D', root + "-ziel/ziel.wav"), folder + "/" + c.name);
      } else if (std::string(c.name) != "fest.wav") {
        fs::copy_file(folder + "/fest.wav", folder + "/" + c.name);
      }
      g_growthsLeft[c.name] = c.growths;
    }
  }

  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-changing";
  fs::remove_all(dir);
  fs::create_directories(dir);
  COrvelFM::SetExaminedHookForTesting(&GrowAfterExamination);
  LONG changed = -1;
  std::map<std::string, int> firstReads, secondReads;
  const std::string log = ovdba::schematest::EngineLogOf([&] {
    EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    ASSERT_TRUE(engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    changed = engine->GetChangedWhileReadCount();
    {
      std::lock_guard<std::mutex> guard(g_examinedLock);
      firstReads = g_examined;
      g_examined.clear();
      g_growthsLeft.clear();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<long long> sizes = IsqlSizes(c.name);
      ASSERT_EQ(1u, sizes.size());
      EXPECT_EQ(initial + c.storedGrowth, sizes[0]);
    }
    // The next scan: the file reported is read again.
    ASSERT_TRUE(engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    std::lock_guard<std::mutex> guard(g_examinedLock);
    secondReads = g_examined;
  });
  COrvelFM::SetExaminedHookForTesting(nullptr);
  if (HasFatalFailure()) return;
  EXPECT_EQ(1, changed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reads, firstReads[c.name]);
    EXPECT_EQ(c.reported ? 1 : 0, secondReads[c.name]);
    EXPECT_EQ(c.reported ? 1u : 0u,
              ovdba::schematest::Occurrences(log, "file changed while read twice, taken as last read and read again "
                                                  "by the next scan: " +
                                                      DrivePathText(root + "/" + c.name) + "\n"));
    const std::vector<long long> sizes = IsqlSizes(c.name);
    ASSERT_EQ(1u, sizes.size());
    EXPECT_EQ(static_cast<long long>(fs::file_size(folder + "/" + c.name)), sizes[0]);
  }
  EXPECT_EQ(1u, ovdba::schematest::Occurrences(log, "scan ended, 1 file(s) changed while read, to be read again by "
                                                    "the next scan"));
  fs::remove_all(folder);
  fs::remove_all(HostPath('D', root + "-ziel"));
}
