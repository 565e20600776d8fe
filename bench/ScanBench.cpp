// The library scan end to end: a generated corpus (a sox tone encoded by
// lame, flac, oggenc and ffmpeg, tagged by mutagen, in artist and album
// folders) scanned by the media scan engine into a fresh library on a
// private Firebird server, timed from the job to the last commit; beside
// it, in the same run and on the same files, a bare TagLib read (tags and
// audio properties). Then the rescan of the unchanged tree beside a bare
// stat walk of it.
//
// Printed: files/s of the scan, of TagLib and their ratio (goal: the scan
// at least half of TagLib's files/s), the commits made, the rescan's time
// beside the stat walk's.
//
// Run: build/bin/bench_scan [--gtest_filter=...]; SONVERA_BENCH_ALBUMS sets
// the number of album folders (four files each, default 150);
// the statements the scan executed (each a round trip) are counted;
// SONVERA_BENCH_ENGINE_LOG names a host file for the database engine's
// statement trace (level 4) of the run; SONVERA_BENCH_TRACE names a file for
// the Firebird server's own trace of the scan (fbtracemgr: every statement,
// procedure and trigger with its plan, time and table counts). The server's
// and this process's CPU time per file during the scan are printed too.

#include <gtest/gtest.h>

#include "bench/BenchTools.h"
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/EngineLog.h"
#include "database/testing/ServerFixture.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileInfoLibrary.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/testing/Tool.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/MediaScanEngine.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;
using Clock = std::chrono::steady_clock;
using bench::ProcessCpuSeconds;

namespace {

bool Run(const std::vector<std::string>& argv) {
  const auto r = sonvera::testing::RunTool(argv);
  if (r.exitCode != 0) std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), r.err.c_str());
  return r.exitCode == 0;
}


double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The corpus below drive D:'s "Bench": host paths of every file.
std::vector<std::string> MakeCorpus(int albums) {
  const std::string root = HostPath('D', "Bench");
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string wav = root + "/../bench-tone.wav";
  const std::string source = root + "/../bench-src";
  fs::create_directories(source);
  Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440"});
  Run({"lame", "--quiet", wav, source + "/t.mp3"});
  Run({"flac", "--silent", "-f", "-o", source + "/t.flac", wav});
  Run({"oggenc", "--quiet", "-o", source + "/t.ogg", wav});
  Run({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "96k", source + "/t.m4a"});
  std::vector<std::string> files;
  const char* formats[] = {"mp3", "flac", "ogg", "m4a"};
  for (int a = 0; a < albums; ++a) {
    const std::string folder = root + "/Interpret " + std::to_string(a % 25) + "/Album " + std::to_string(a);
    fs::create_directories(folder);
    int track = 0;
    for (const char* format : formats) {
      const std::string file = folder + "/" + std::to_string(a) + "-" + std::to_string(++track) + "." + format;
      fs::copy_file(source + "/t." + format, file);
      files.push_back(file);
    }
  }
  // One python run tags them all.
  const std::string list = root + "/../bench-files.txt";
  {
    FILE* out = std::fopen(list.c_str(), "w");
    for (const std::string& file : files) std::fprintf(out, "%s\n", file.c_str());
    std::fclose(out);
  }
  Run({"/usr/bin/python3", "-c",
       "import sys,os,mutagen\n"
       "for n,p in enumerate(open(sys.argv[1]).read().split('\\n')):\n"
       "  if not p: continue\n"
       "  f=mutagen.File(p,easy=True)\n"
       "  f.add_tags() if f.tags is None else None\n"
       "  d=os.path.dirname(p)\n"
       "  f['title']='Titel %d'%n; f['album']=os.path.basename(d); f['artist']=os.path.basename(os.path.dirname(d))\n"
       "  f.save(v1=2) if p.endswith('.mp3') else f.save()\n",
       list});
  fs::remove_all(source);
  fs::remove(wav);
  fs::remove(list);
  return files;
}

}  // namespace

TEST(ScanBench, CorpusIntoAFreshLibraryBesideTagLib) {
  const char* env = std::getenv("SONVERA_BENCH_ALBUMS");
  const int albums = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 150;
  const std::vector<std::string> files = MakeCorpus(albums);
  ASSERT_EQ(static_cast<size_t>(albums) * 4, files.size());

  if (const char* log = std::getenv("SONVERA_BENCH_ENGINE_LOG"); log != nullptr && *log != 0) {
    const std::wstring path(log, log + std::strlen(log));
    ASSERT_TRUE(ovdba::OpenEngineLog(4, path.c_str(), false)) << log;
  }
  CLibraryFileInfo library(Library::Get().access);
  SetFileInfoLibrary(&library);
  CMediaScanEngine2::SetUnfinishedJobsPathForTesting(L"Z:\\nonexistent\\UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));

  // TagLib first, so that both read from a warm cache.
  int taglibFailed = 0;
  const auto taglibStart = Clock::now();
  for (const std::string& file : files) {
    TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || ref.tag() == nullptr || ref.audioProperties() == nullptr ||
        ref.tag()->title().isEmpty())
      ++taglibFailed;
  }
  const double taglib = Seconds(taglibStart);

  // The server's trace of the scan (statements, procedures and triggers
  // with their plans, times and table counts), when asked for.
  pid_t tracer = 0;
  if (const char* trace = std::getenv("SONVERA_BENCH_TRACE"); trace != nullptr && *trace != 0) {
    const std::string config = sonvera::dbtest::Server().Root() + "/bench-trace.conf";
    std::ofstream(config) << "database\n{\n enabled = true\n log_statement_finish = true\n"
                             " log_procedure_finish = true\n log_trigger_finish = true\n print_plan = true\n"
                             " print_perf = true\n time_threshold = 0\n max_sql_length = 3000\n}\n";
    const std::string service = sonvera::dbtest::Server().ServerName() + ":service_mgr";
    const std::string password = sonvera::dbtest::Server().Password();
    tracer = fork();
    if (tracer == 0) {
      if (std::freopen(trace, "w", stdout) == nullptr) _exit(1);
      execlp("fbtracemgr", "fbtracemgr", "-se", service.c_str(), "-user", "SYSDBA", "-pass", password.c_str(),
             "-start", "-config", config.c_str(), static_cast<char*>(nullptr));
      _exit(1);
    }
    sleep(2);  // the session starts before the scan
  }
  const pid_t server = sonvera::dbtest::Server().Pid();
  const double serverCpuBefore = ProcessCpuSeconds(server), ownCpuBefore = ProcessCpuSeconds(getpid());
  const auto scanStart = Clock::now();
  const uint64_t executionsBefore = IBPP::StatementExecutions();
  ASSERT_TRUE(engine->AddFolderCheck(L"D:\\Bench", 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(600000));
  const double scan = Seconds(scanStart);
  const double serverCpu = ProcessCpuSeconds(server) - serverCpuBefore;
  const double ownCpu = ProcessCpuSeconds(getpid()) - ownCpuBefore;
  const uint64_t executions = IBPP::StatementExecutions() - executionsBefore;
  if (tracer > 0) {
    sleep(1);  // the last events reach the file
    kill(tracer, SIGTERM);
    waitpid(tracer, nullptr, 0);
  }
  const LONG stored = engine->GetStoredCount();
  const LONG commits = engine->GetCommitCount();
  EXPECT_EQ(static_cast<LONG>(files.size()), stored);
  EXPECT_EQ(0, taglibFailed);

  const auto statStart = Clock::now();
  size_t statted = 0;
  for (const auto& entry : fs::recursive_directory_iterator(HostPath('D', "Bench"))) {
    struct stat data {};
    if (::stat(entry.path().c_str(), &data) == 0) ++statted;
  }
  const double statWalk = Seconds(statStart);
  // The rescan, SONVERA_BENCH_RESCANS times (default once; the best time
  // counts), with the statements it executed.
  const char* rescansEnv = std::getenv("SONVERA_BENCH_RESCANS");
  const int rescans = rescansEnv != nullptr && std::atoi(rescansEnv) > 0 ? std::atoi(rescansEnv) : 1;
  double rescan = 0, rescanServerCpu = 0, rescanOwnCpu = 0;
  uint64_t rescanExecutions = 0;
  for (int i = 0; i < rescans; ++i) {
    const uint64_t before = IBPP::StatementExecutions();
    const double serverBefore = ProcessCpuSeconds(server), ownBefore = ProcessCpuSeconds(getpid());
    const auto rescanStart = Clock::now();
    ASSERT_TRUE(engine->AddFolderCheck(L"D:\\Bench", 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(600000));
    const double took = Seconds(rescanStart);
    if (i == 0 || took < rescan) {
      rescan = took;
      rescanServerCpu = ProcessCpuSeconds(server) - serverBefore;
      rescanOwnCpu = ProcessCpuSeconds(getpid()) - ownBefore;
    }
    rescanExecutions = IBPP::StatementExecutions() - before;
  }
  EXPECT_EQ(stored, engine->GetStoredCount()) << "the rescan stored nothing again";

  const double n = static_cast<double>(files.size());
  std::printf("files                 %8zu (%d album folders)\n", files.size(), albums);
  std::printf("scan into library     %8.1f files/s  (%.2f s to the last commit, %ld commits)\n", n / scan, scan,
              static_cast<long>(commits));
  std::printf("statement executions  %8llu          (%.2f per file, %.2f per album folder)\n",
              static_cast<unsigned long long>(executions), executions / n, executions / static_cast<double>(albums));
  std::printf("CPU during the scan   %8.1f us/file server, %.1f us/file this process\n", serverCpu * 1e6 / n,
              ownCpu * 1e6 / n);
  std::printf("bare TagLib read      %8.1f files/s  (%.2f s)\n", n / taglib, taglib);
  std::printf("scan / TagLib         %8.2f          (goal: at least 0.50)\n", (n / scan) / (n / taglib));
  std::printf("rescan, unchanged     %8.1f files/s  (%.2f s)\n", n / rescan, rescan);
  std::printf("bare stat walk        %8.1f entries/s (%.3f s, %zu entries)\n", statted / statWalk, statWalk, statted);
  std::printf("rescan statements     %8llu          (%.2f per folder)\n",
              static_cast<unsigned long long>(rescanExecutions),
              rescanExecutions / static_cast<double>(statted - files.size() + 1));
  std::printf("CPU during the rescan  %8.1f us/folder server, %.1f us/folder this process\n",
              rescanServerCpu * 1e6 / static_cast<double>(statted - files.size() + 1),
              rescanOwnCpu * 1e6 / static_cast<double>(statted - files.size() + 1));
  std::printf("rescan / stat walk    %8.2f          (entries/s against entries/s; goal: at least 0.25)\n",
              (static_cast<double>(statted) / rescan) / (statted / statWalk));

  engine->Release();
  CMediaScanEngine2::Shutdown();
  CMediaScanEngine2::ReleaseEngine();
  CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
  SetFileInfoLibrary(nullptr);
}
