/*
 * Starts the external disc-writing program for a data disc and reports how its image came out.
 * StartDataDisc finds the program, writes the file list, builds the arguments and spawns the
 * process, then returns at once. A detached thread per process drains its error output, waits for
 * it, shows the notice and calls the caller's callback. A count under g_runningLock links these
 * threads with WaitForPrograms.
 */
#include "disc/CDWriterLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "config/CRMCounterTable.h"
#include "disc/AudioBurnPlayer.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnManager.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Guards g_programPath, which is empty until a path is set.
std::mutex g_pathLock;
std::string g_programPath;

std::string Utf8(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

// The programs started and not yet reported on.
std::mutex g_runningLock;
std::condition_variable g_runningEnded;
// Processes whose report is still due; changed and read under g_runningLock.
int g_running = 0;

// Reads the program's error output to its end, waits for it and tells the
// user how the image came out: the image's path, or the program's reasons.
void ReportWhenEnded(pid_t child, int errorOutput, std::wstring image, std::function<void()> ended) {
  std::string reasons;
  char buffer[4096];
  for (;;) {
    // The pipe is drained before waitpid: a program that fills it would block on its writes and
    // never end. 0 is the end of output, and an interrupted read is tried again.
    const ssize_t got = read(errorOutput, buffer, sizeof buffer);
    if (got > 0) {
      reasons.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(errorOutput);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit code and counts as not written.
  const bool written = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  while (!reasons.empty() && (reasons.back() == '\n' || reasons.back() == '\r')) reasons.pop_back();
  std::wstring text = std::wstring(kAudioBurnEndedText) + L"\n\n";
  if (written) {
    text += L"Das Abbild wurde geschrieben: " + image;
  } else {
    text += L"Das Abbild \"" + image + L"\" wurde nicht geschrieben.";
    if (!reasons.empty()) text += L"\n\n" + sonvera::win32::Utf8ToWide(reasons);
  }
  ShowAudioBurnNotice(text);
  // Runs on this thread, not the caller's, and before the count drops, so WaitForPrograms returns
  // only after the callbacks have finished.
  if (ended) ended();
  std::lock_guard<std::mutex> hold(g_runningLock);
  --g_running;
  g_runningEnded.notify_all();
}

// Starts the program with its error output on a pipe; false when it did not
// start. A thread of its own waits for its end.
bool StartObserved(const std::vector<std::string>& argv, const std::wstring& image, std::function<void()> ended) {
  int pipeFds[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; one that inherited the
  // write end would hold off the end of output. The copy made on the error output does not carry
  // the flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  std::vector<char*> args;
  // These pointers lead into argv's strings, which must stay unchanged until the spawn has
  // returned.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Our own write end must go, or the reading thread would never see the end of output.
  close(pipeFds[1]);
  if (failed != 0) {
    close(pipeFds[0]);
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(g_runningLock);
    // Raised before the thread exists, so its decrement cannot come first and a waiter cannot miss
    // this program.
    ++g_running;
  }
  std::thread(ReportWhenEnded, child, pipeFds[0], image, std::move(ended)).detach();
  return true;
}

// "ovcdr/ovcdr" in the running program's folder.
std::string BesideTheProgram() {
  const std::string program = sonvera::win32::HostProgramDir() + "/ovcdr/ovcdr";
  return access(program.c_str(), X_OK) == 0 ? program : std::string();
}

}  // namespace

std::string COVCDRManager::GetProgramPath() {
  {
    std::lock_guard<std::mutex> hold(g_pathLock);
    // A path that was set is final: if it cannot be executed the result is empty, with no fallback
    // to the program's folder.
    if (!g_programPath.empty()) return access(g_programPath.c_str(), X_OK) == 0 ? g_programPath : std::string();
  }
  return BesideTheProgram();
}

void COVCDRManager::SetProgramPath(const std::string& hostPath) {
  std::lock_guard<std::mutex> hold(g_pathLock);
  // An empty path brings back the search beside the program.
  g_programPath = hostPath;
}

bool COVCDRManager::WriteExchangeFile(const std::wstring& path, const cdwriter::ExchangeEntries& entries) {
  std::string host;
  // The file usually does not exist yet, so a "not found" error is accepted as long as the mapping
  // has filled in a host path.
  if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Create, host) &&
      GetLastError() != ERROR_FILE_NOT_FOUND)
    return false;
  if (host.empty()) return false;
  const std::string bytes = cdwriter::EncodeExchange(entries);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the state is tested, so a failure while flushing the last bytes is noticed too.
  out.close();
  return out.good();
}

std::vector<std::string> COVCDRManager::BuildArguments(const std::vector<std::string>& switches,
                                                        const Request& request, const std::wstring& exchangeFile) {
  std::vector<std::string> args = switches;
  if (!request.programTitle.empty()) args.push_back("/apptitle=" + Utf8(request.programTitle));
  if (!request.tempFolder.empty()) args.push_back("/tempdir=" + Utf8(request.tempFolder));
  // The list and the switch for deleting it go together: without a list neither is passed.
  if (!exchangeFile.empty()) {
    args.push_back("/loadfilesfrom=" + Utf8(exchangeFile));
    args.push_back("/deletetextfile");
  }
  args.push_back(kApplicationName);
  args.push_back("/appkey=" + Utf8(request.appKey));
  if (!request.volume.empty()) args.push_back("/volume=" + Utf8(request.volume));
  args.push_back("/image=" + Utf8(request.image));
  return args;
}

// True means that the program was started, not that the image was written; the outcome comes later
// through the notice. The callback is called only for a started program, so a caller must clean up
// itself on false.
bool COVCDRManager::StartDataDisc(const cdwriter::ExchangeEntries& files, int mode, const Request& request,
                                  std::function<void()> ended) {
  if (mode != 1 && mode != 2) return false;
  const std::string program = GetProgramPath();
  if (program.empty()) {
    ShowAudioBurnNotice(CBurnManager::kProgramMissingText);
    return false;
  }
  ++g_crmEXPORT_BurnOVCDR;
  // The program reads the files while it writes: nothing of ours plays them.
  if (IAudioBurnPlayer* players = GetAudioBurnPlayer()) players->StopAllPlayers();
  std::wstring exchange;
  if (!files.empty()) {
    std::wstring folder = request.tempFolder;
    // "C:\Temp" becomes "C:\Temp\" before the name is added; an empty folder leaves the bare file
    // name.
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    exchange = folder + kExchangeFileName;
    // Without its list the program would write no disc of these files.
    if (!WriteExchangeFile(exchange, files)) {
      ShowAudioBurnNotice(L"Die Dateiliste f\u00fcr das Brennprogramm konnte nicht geschrieben werden: " + exchange);
      return false;
    }
  }
  // The program's path is the first argument, and StartObserved also takes it as the file to run.
  std::vector<std::string> argv{program};
  for (std::string& a : BuildArguments({"/dirMode=2"}, request, exchange)) argv.push_back(std::move(a));
  // Not waited for here: its end is reported when it comes.
  if (!StartObserved(argv, request.image, std::move(ended))) {
    ShowAudioBurnNotice(CBurnManager::kProgramMissingText);
    return false;
  }
  return true;
}

void COVCDRManager::WaitForPrograms() {
  std::unique_lock<std::mutex> hold(g_runningLock);
  // The condition is tested under the lock before waiting, so the call returns at once when
  // nothing is running. Programs started during the wait prolong it.
  g_runningEnded.wait(hold, [] { return g_running == 0; });
}
