#include "platform/win32/devicebroadcast/VolumeBroadcasts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/win32/files/CdImages.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/Dbt.h"
#include "platform/win32/user/WinUser.h"

namespace sonvera::win32 {

namespace {

struct MountInfoEntry {
  long id = -1;
  std::string target;
  std::string fsType;
};

// mountinfo writes space, tab, newline and backslash in paths as \040 style octal.
std::string DecodeField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

// "36 35 98:0 /root /mount/point options [optional fields] - fstype source super-options"
std::vector<MountInfoEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountInfoEntry> result;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, target, options, field;
    if (!(fields >> id >> parent >> device >> root >> target >> options)) continue;
    char* end = nullptr;
    const long number = std::strtol(id.c_str(), &end, 10);
    if (end == id.c_str() || *end != 0) continue;
    std::string fsType;
    while (fields >> field)
      if (field == "-") {
        fields >> fsType;
        break;
      }
    result.push_back({number, DecodeField(target), fsType});
  }
  return result;
}

// The mount that holds a host path: the longest mount point above it; of
// two mounts on one point the later hides the earlier.
const MountInfoEntry* Covering(const std::vector<MountInfoEntry>& mounts, const std::string& path) {
  const MountInfoEntry* best = nullptr;
  size_t bestLength = 0;
  for (const MountInfoEntry& m : mounts) {
    std::string_view t = m.target;
    while (t.size() > 1 && t.back() == '/') t.remove_suffix(1);
    const bool covers = t == "/" || path == t ||
                        (path.size() > t.size() && path.compare(0, t.size(), t) == 0 && path[t.size()] == '/');
    const size_t length = t == "/" ? 0 : t.size();
    if (covers && (best == nullptr || length >= bestLength)) {
      best = &m;
      bestLength = length;
    }
  }
  return best;
}

bool IsOpticalFileSystem(const std::string& t) { return t == "iso9660" || t == "udf"; }
bool IsNetworkFileSystem(const std::string& t) {
  return t == "cifs" || t == "smb3" || t == "smbfs" || t == "nfs" || t == "nfs4" || t == "fuse.sshfs" || t == "9p" ||
         t == "afs" || t == "ncpfs" || t == "davfs" || t == "fuse.davfs2";
}

// What one letter looked like at the last look.
struct LetterState {
  bool exists = false;     // mapped, and its folder is there
  std::string folder;      // the folder, links resolved
  long mount = -1;         // the mount that holds the folder
  std::string fsType;
  std::string disc;        // a disc image's letter: its sheet and disc id
  bool announced = false;  // the program was told the volume is there
};

struct Event {
  UINT code;
  int letter;
  WORD flags;
};

class Watch {
 public:
  bool Start() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_worker.joinable()) return true;
    if (pipe2(m_stop, O_CLOEXEC) != 0) return false;
    m_source = m_testFile;
    m_interval = m_testFile.empty() ? 2000 : m_testInterval;
    m_procFd = m_source.empty() ? open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC) : -1;
    // The table as it is now is the one the program starts with.
    Look(true);
    m_finished = false;
    m_worker = std::thread([this] { Run(); });
    return true;
  }

  void Stop() {
    std::thread worker;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_worker.joinable()) return;
      const char byte = 1;
      (void)!write(m_stop[1], &byte, 1);
      worker = std::move(m_worker);
    }
    // The worker may be sending to a window of this thread: its messages
    // are handled here meanwhile (nothing else of the queue is taken).
    while (!m_finished.load()) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
    }
    worker.join();
    std::lock_guard<std::mutex> guard(m_lock);
    close(m_stop[0]);
    close(m_stop[1]);
    if (m_procFd >= 0) close(m_procFd);
    m_procFd = -1;
  }

  bool Running() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_worker.joinable();
  }

  void SetTestFile(const std::string& path, DWORD interval) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_testFile = path;
    m_testInterval = interval == 0 ? 50 : interval;
  }

 private:
  void Run() {
    for (;;) {
      struct pollfd fds[2] = {{m_stop[0], POLLIN, 0}, {m_procFd, POLLPRI, 0}};
      const int n = poll(fds, m_procFd >= 0 ? 2 : 1, static_cast<int>(m_interval));
      if (n < 0 && errno != EINTR) break;
      if (fds[0].revents != 0) break;
      // A mount-table event, or the regular look for folders that came or
      // went without one.
      for (const Event& e : Look(false)) {
        struct pollfd stop {m_stop[0], POLLIN, 0};
        if (poll(&stop, 1, 0) > 0) break;
        Broadcast(e);
      }
    }
    m_finished = true;
  }

  std::string ReadTable() {
    std::string text;
    char buffer[8192];
    ssize_t got;
    if (m_procFd >= 0) {
      if (lseek(m_procFd, 0, SEEK_SET) != 0) return text;
      while ((got = read(m_procFd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
      return text;
    }
    const int fd = open(m_source.empty() ? "/proc/self/mountinfo" : m_source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
  }

  // Compares the letters with the last look. A letter loses its volume when
  // its folder went, or when the mount that held it is gone; it gains one
  // when its folder appeared or a mount that is new holds it (a disc or a
  // stick mounted on a drive's empty folder arrives without a removal
  // before it). A folder left behind by an unmount, on the file system
  // below, is no new volume: the program hears of the removal and nothing
  // else. A letter that drives.ini points at another folder (links
  // resolved) is reassigned: the old volume is removed and the new one
  // arrives, on the same mount or not.
  std::vector<Event> Look(bool first) {
    const std::vector<MountInfoEntry> mounts = ParseMountInfo(ReadTable());
    if (mounts.empty() && !first) return {};  // an unreadable table tells nothing
    std::set<long> ids;
    for (const MountInfoEntry& m : mounts) ids.insert(m.id);
    LetterState now[26];
    for (const MappedDrive& drive : MappedDrives()) {
      const int letter = drive.letter - L'A';
      if (letter < 0 || letter > 25) continue;
      struct stat st;
      std::string sheet;
      if (CdImageSheetOfDrive(drive.letter, &sheet)) {
        // A disc image's letter holds a disc while its sheet reads.
        CdImageDisc disc;
        if (!ReadCdImageDisc(sheet, disc)) continue;
        now[letter].exists = true;
        now[letter].disc = sheet + "\n" + std::to_string(disc.discId);
        continue;
      }
      if (stat(drive.hostRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      char resolved[PATH_MAX];
      const std::string path = realpath(drive.hostRoot.c_str(), resolved) != nullptr ? resolved : drive.hostRoot;
      LetterState& s = now[letter];
      s.exists = true;
      s.folder = path;
      if (const MountInfoEntry* m = Covering(mounts, path)) {
        s.mount = m->id;
        s.fsType = m->fsType;
      }
    }
    std::vector<Event> removals, arrivals;
    for (int letter = 0; letter < 26; ++letter) {
      const LetterState& before = m_letters[letter];
      LetterState& after = now[letter];
      if (first) {
        after.announced = after.exists;
        continue;
      }
      const bool otherMount = after.exists && before.exists && after.mount != before.mount;
      // Another disc behind the letter (its entry names another sheet, or
      // the sheet now describes another disc).
      const bool otherDisc = after.exists && before.exists && after.disc != before.disc;
      // drives.ini points the letter at another folder: the letter is
      // reassigned, whether or not the new folder lies on the same mount.
      const bool otherFolder = after.exists && before.exists && after.folder != before.folder;
      bool announced = before.announced;
      if (announced &&
          (!after.exists || (otherMount && ids.count(before.mount) == 0) || otherDisc || otherFolder)) {
        removals.push_back({DBT_DEVICEREMOVECOMPLETE, letter, FlagsOf(before)});
        announced = false;
      }
      if (after.exists &&
          (!before.exists || (otherMount && m_ids.count(after.mount) == 0) || otherDisc || otherFolder)) {
        arrivals.push_back({DBT_DEVICEARRIVAL, letter, FlagsOf(after)});
        announced = true;
      }
      after.announced = announced;
    }
    for (int letter = 0; letter < 26; ++letter) m_letters[letter] = now[letter];
    m_ids = std::move(ids);
    removals.insert(removals.end(), arrivals.begin(), arrivals.end());
    return removals;
  }

  static WORD FlagsOf(const LetterState& state) {
    if (!state.disc.empty() || IsOpticalFileSystem(state.fsType)) return DBTF_MEDIA;
    if (IsNetworkFileSystem(state.fsType)) return DBTF_NET;
    return 0;
  }

  // One letter per broadcast: receivers often look at the lowest bit only.
  void Broadcast(const Event& e) {
    auto record = std::make_unique<DEV_BROADCAST_VOLUME>();
    record->dbcv_size = sizeof(DEV_BROADCAST_VOLUME);
    record->dbcv_devicetype = DBT_DEVTYP_VOLUME;
    record->dbcv_reserved = 0;
    record->dbcv_unitmask = 1u << e.letter;
    record->dbcv_flags = e.flags;
    const LPARAM data = reinterpret_cast<LPARAM>(record.get());
    // A window busy with something else gets the broadcast when it looks
    // at its queue again, within half a minute; one that does not answer in
    // time may still read the record later, so the last records are kept.
    m_records.push_back(std::move(record));
    if (m_records.size() > 64) m_records.pop_front();
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, e.code, data, SMTO_NORMAL, 30000, &result);
  }

  std::mutex m_lock;
  std::thread m_worker;
  std::atomic<bool> m_finished{true};
  int m_stop[2] = {-1, -1};
  int m_procFd = -1;
  std::string m_testFile, m_source;
  DWORD m_testInterval = 50;
  DWORD m_interval = 2000;
  // Worker only (and Start before the worker runs).
  LetterState m_letters[26];
  std::set<long> m_ids;
  std::deque<std::unique_ptr<DEV_BROADCAST_VOLUME>> m_records;
};

Watch& TheWatch() {
  static Watch* watch = new Watch;
  return *watch;
}

}  // namespace

bool StartVolumeBroadcasts() { return TheWatch().Start(); }
void StopVolumeBroadcasts() { TheWatch().Stop(); }
bool AreVolumeBroadcastsRunning() { return TheWatch().Running(); }
void SetMountInfoFileForTesting(const std::string& path, DWORD intervalMs) { TheWatch().SetTestFile(path, intervalMs); }

}  // namespace sonvera::win32
