// The device plug-in for mass-storage players: a player is a folder of the
// host, either a mapped drive that the file layer reports removable, or a
// folder named in the plug-in's setting file "IOvPU_MassStorage.ini" in the
// configuration folder ("[Folders]", one "Display name=/host/folder" per
// line). Each is reported as one device whose root is that folder; names
// handed in by the program are single path components and never leave it.
// A folder player may name the kinds of file it plays ("[Formats]", one
// "Display name=mp3,wma" per line, the extensions without dots): a file of
// another kind is refused with "not supported" and not copied, as a player
// that cannot play it refuses it.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/outside/IOvPU/OvPInterfaces.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"

namespace fs = std::filesystem;
using sonvera::win32::Utf8ToWide;
using sonvera::win32::WideToUtf8;

namespace {

// Objects alive in the library; it may be unloaded when none is.
std::atomic<int> g_objects{0};

// The counting part that each object's final class shares.
template <class Self>
class Counted {
 public:
  // Each object counts itself in and out of g_objects, which is what IOvPCanUnloadNow looks at.
  Counted() { ++g_objects; }
  virtual ~Counted() { --g_objects; }
  LONG AddRefImpl() { return ++m_refs; }
  // The new count is kept in a local because m_refs no longer exists after the delete. The caller
  // that brings it to 0 destroys the object, so no pointer to it may be used after that.
  LONG ReleaseImpl() {
    LONG left = --m_refs;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 private:
  // An object is born with one reference, the one its creator hands out. Code that returns a `new`
  // object therefore does not call AddRef; QueryInterface, which hands out an existing object,
  // does.
  std::atomic<LONG> m_refs{1};
};

// Put into each final class, so that one pair of overrides serves all the interfaces it derives
// from and they share one count.
#define OVP_COUNTING                                          \
  LONG AddRef() override { return AddRefImpl(); }             \
  LONG Release() override { return ReleaseImpl(); }

// Compares character by character after upper-casing, so names of different length are unequal at
// once.
bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// One name inside a folder: no separators, not "." or "..", not empty.
bool IsPlainName(const wchar_t* name) {
  // These checks come before a name is joined to a folder. With std::filesystem an absolute
  // right-hand side replaces the left one, and ".." climbs out, so a name that skipped them could
  // leave the player's folder.
  if (name == nullptr || *name == 0) return false;
  std::wstring n = name;
  if (n == L"." || n == L"..") return false;
  // Both separators are refused: the backslash of Windows names and the slash of the host.
  return n.find_first_of(L"\\/") == std::wstring::npos && n.find(L'\0') == std::wstring::npos;
}

// The host entry of `name` in `folder`: the exact name, else one that
// matches without regard to case (the program's names are Windows names).
bool FindEntry(const fs::path& folder, const wchar_t* name, fs::path& out) {
  std::error_code error;
  // The exact spelling is tried first, so on a host that holds both "song.mp3" and "Song.mp3" each
  // can be reached by its own name. symlink_status does not follow links, so a link whose target
  // is missing is still found.
  fs::path exact = folder / fs::path(sonvera::win32::WindowsNameToHost(name));
  if (fs::symlink_status(exact, error).type() != fs::file_type::not_found && !error) {
    out = exact;
    return true;
  }
  // If several entries differ from `name` in case alone, the first one the directory yields wins,
  // and that order is not specified. An error while listing ends the search as not found.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (EqualNoCase(sonvera::win32::HostNameToWindows(it->path().filename().string()), name)) {
      out = it->path();
      return true;
    }
  }
  return false;
}

// Copies `from` into `to` a part at a time, telling the position (0 to
// 100) after each part and asking whether to go on: 1 copied, 0 stopped
// by the callback, -1 a read or write error. What was written stays for
// the caller to remove.
int CopyInParts(const fs::path& from, const fs::path& to, CUserInterfaceCallback* callback) {
  constexpr std::streamsize kPart = 1 << 20;
  std::error_code error;
  // The size serves the percentage alone; the copy itself runs until the input ends.
  const uintmax_t size = fs::file_size(from, error);
  if (error) return -1;
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) return -1;
  std::vector<char> buffer(static_cast<size_t>(kPart));
  uintmax_t done = 0;
  for (;;) {
    in.read(buffer.data(), kPart);
    const std::streamsize got = in.gcount();
    // A full part is written before its position is told. After the end of the input `got` may be
    // 0, and then nothing is written.
    if (got > 0 && !out.write(buffer.data(), got)) return -1;
    done += static_cast<uintmax_t>(got);
    // Reaching the end of the file sets eof and fail but not bad, so this catches real read errors
    // without mistaking a short last part for one.
    if (in.bad()) return -1;
    if (callback != nullptr) {
      // A 3 MiB file reports 33, 66 and 100. The min keeps the value at 100 if the file grows
      // during the copy, and an empty file is skipped to avoid dividing by zero.
      if (size > 0) callback->SetPosition(static_cast<int>(std::min<uintmax_t>(done, size) * 100 / size));
      if (callback->Continue() == 0) return 0;
    }
    // A short part means the input is used up. A file of exactly 1 MiB needs a second round that
    // reads 0 bytes, so the callback is asked twice.
    if (got < kPart) break;
  }
  // The stream may still hold buffered bytes; flushing here lets a full disk show in the result
  // instead of being lost in the destructor.
  out.flush();
  return out ? 1 : -1;
}

// Plug-in type codes by extension.
int TypeOfExtension(std::wstring ext) {
  // The extension is the function's own copy, lower-cased to match the table, dot included: ".MP3"
  // gives 4. An unknown or empty extension falls through to 1.
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  struct Entry {
    const wchar_t* ext;
    int code;
  };
  static const Entry kTable[] = {
      {L".wav", 3},  {L".mp3", 4},  {L".m3u", 8},  {L".pls", 8},  {L".ogg", 24}, {L".wma", 26},
      {L".aac", 34}, {L".m4a", 34}, {L".flac", 36}, {L".jpg", 42}, {L".jpeg", 42}, {L".bmp", 45},
      {L".gif", 47}, {L".png", 51}, {L".asf", 41}, {L".aif", 40}, {L".aiff", 40},
  };
  for (const Entry& e : kTable)
    if (ext == e.ext) return e.code;
  return 1;
}

FILETIME ToFileTime(fs::file_time_type time) {
  // Windows file times count 100 ns from 1601; the host clock from 1970.
  auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::file_clock::to_sys(time).time_since_epoch());
  // The constant is the 11,644,473,600 seconds between 1601 and 1970 in units of 100 ns. Midnight
  // of 2 January 1970 adds 864,000,000,000 ticks and becomes 116445600000000000. Times between
  // 1601 and 1970 come out right too, since the negative count wraps in unsigned arithmetic and
  // the sum wraps it back.
  uint64_t ticks = static_cast<uint64_t>(since.count() / 100) + 116444736000000000ull;
  FILETIME out;
  out.dwLowDateTime = static_cast<DWORD>(ticks);
  out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return out;
}

// One file or folder on a player. It holds the host path it works on and the device path it
// reports, both as its own copies, so it can outlive the enumerator or device that made it.
class CMassStorageObject final : public IOvPObject, public Counted<CMassStorageObject> {
 public:
  CMassStorageObject(fs::path host, std::wstring devicePath) : m_host(std::move(host)), m_devicePath(std::move(devicePath)) {}
  OVP_COUNTING
  HRESULT QueryInterface(const GUID&, void** out) override {
    // No further interface is offered; the pointer is cleared so that the caller is not left with
    // an old value.
    if (out != nullptr) *out = nullptr;
    return kOvPNoInterface;
  }
  int GetFileInfo(IOvPFileInfo* target, int) override {
    if (target == nullptr) return kOvPInvalidPath;
    std::error_code error;
    // status follows links, so a link is described as what it points to, and one whose target is
    // missing is reported as not found.
    fs::file_status status = fs::status(m_host, error);
    if (error) return kOvPNotFound;
    std::wstring name = sonvera::win32::HostNameToWindows(m_host.filename().string());
    target->SetName(name.c_str());
    bool folder = fs::is_directory(status);
    // Folders have the type code 25; files are classed by their extension alone, not by their
    // content.
    target->SetType(folder ? 25 : TypeOfExtension(Utf8ToWide(m_host.extension().string())));
    target->SetPath(m_devicePath.c_str());
    if (!folder) {
      // A size or time that cannot be read is left unset in the target, and the call still
      // succeeds.
      uint64_t size = fs::file_size(m_host, error);
      if (!error) target->SetFileSize(size);
    }
    fs::file_time_type written = fs::last_write_time(m_host, error);
    if (!error) {
      // The last write time is the one time read here, so it stands for all three.
      FILETIME t = ToFileTime(written);
      target->SetFileTimes(t, t, t);
    }
    return kOvPSuccess;
  }
  // Copies the file, or the folder with its content, to the local path the
  // destination names.
  int CopyTo(IOvPFileInfo* destination, int, int) override {
    // The path is a Windows path of the program and is mapped to the host before use. The
    // destination need not exist yet, hence the Create purpose, where UploadFile asks for an
    // existing source.
    if (destination == nullptr || destination->GetPath() == nullptr) return kOvPInvalidPath;
    std::string target;
    if (!sonvera::win32::MapToHostPath(destination->GetPath(), sonvera::win32::MapPurpose::Create, target))
      return kOvPInvalidPath;
    std::error_code error;
    if (fs::is_directory(m_host, error)) {
      // The folder's content goes straight into the target, not into a subfolder of it: copying
      // \Music to C:\Out puts \Music\a.mp3 at C:\Out\a.mp3. Files already there under the same
      // names are overwritten.
      fs::create_directories(target, error);
      if (!error)
        fs::copy(m_host, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
      return error ? kOvPFailure : kOvPSuccess;
    }
    // A missing entry ends here, as does anything that is neither folder nor regular file.
    if (!fs::is_regular_file(m_host, error)) return kOvPNotFound;
    fs::copy_file(m_host, target, fs::copy_options::overwrite_existing, error);
    return error ? kOvPFailure : kOvPSuccess;
  }
  int Rename(const wchar_t* newName, int) override {
    if (!IsPlainName(newName)) return kOvPInvalidPath;
    fs::path to = m_host.parent_path() / sonvera::win32::WindowsNameToHost(newName);
    std::error_code error;
    // Checked first because a rename on the host would silently replace an existing file.
    if (fs::exists(to, error)) return kOvPFailure;
    // Names are told apart without regard to case, as on the players' own
    // file systems: a name another entry holds in other letters is taken.
    fs::path taken;
    // Changing "song.mp3" to "Song.mp3" finds the object itself, which is allowed; any other entry
    // found means the name is taken.
    if (FindEntry(m_host.parent_path(), newName, taken) && taken != m_host) return kOvPFailure;
    fs::rename(m_host, to, error);
    if (error) return kOvPFailure;
    // The object follows its file, so later calls on it work on the new name.
    m_host = to;
    return kOvPSuccess;
  }
  int Reserved1() override { return kOvPNotSupported; }

 private:
  fs::path m_host;
  std::wstring m_devicePath;
};

// Walks a list of entries fixed when the enumerator was made. Files added later do not appear, and
// one deleted since is still handed out, with its GetFileInfo then reporting not found.
class CMassStorageObjectEnum final : public IOvPObjectEnum, public Counted<CMassStorageObjectEnum> {
 public:
  CMassStorageObjectEnum(std::vector<fs::path> entries, std::wstring folderPath)
      : m_entries(std::move(entries)), m_folderPath(std::move(folderPath)) {}
  OVP_COUNTING
  HRESULT QueryInterface(const GUID&, void** out) override {
    if (out != nullptr) *out = nullptr;
    return kOvPNoInterface;
  }
  // Rewinds, so it can be called at any point of a walk.
  int First(IOvPObject** out) override {
    m_next = 0;
    return Next(out);
  }
  int Next(IOvPObject** out) override {
    if (out == nullptr) return kOvPInvalidPath;
    *out = nullptr;
    // The end of the list is reported as a failure with a null object, which is how a caller's
    // loop knows to stop.
    if (m_next >= m_entries.size()) return kOvPFailure;
    // Each call makes a new object, and the caller owns its one reference and must release it.
    const fs::path& host = m_entries[m_next++];
    *out = new CMassStorageObject(host, m_folderPath + sonvera::win32::HostNameToWindows(host.filename().string()));
    return kOvPSuccess;
  }
  int Reset() override {
    m_next = 0;
    return kOvPSuccess;
  }

 private:
  std::vector<fs::path> m_entries;
  std::wstring m_folderPath;  // "\" or "\Music\" with the trailing separator
  size_t m_next = 0;
};

// One player. The current folder is state of the device: ChangeDirectory moves it, and
// enumerating, finding, deleting, uploading and creating folders all work in it, so a caller sets
// the folder first. Objects and enumerators handed out keep their own paths and are not affected
// by a later change.
class CMassStorageDevice final : public IOvPDevice,
                                 public IOvPLocalPath,
                                 public IOvPDeviceId,
                                 public IOvPDeviceIds,
                                 public Counted<CMassStorageDevice> {
 public:
  CMassStorageDevice(fs::path root, std::wstring canonical, std::wstring display, wchar_t letter,
                     std::vector<std::wstring> playable)
      : m_root(std::move(root)),
        m_canonical(std::move(canonical)),
        m_display(std::move(display)),
        m_letter(letter),
        m_playable(std::move(playable)) {}
  OVP_COUNTING
  HRESULT QueryInterface(const GUID& id, void** out) override {
    if (out == nullptr) return kOvPNoInterface;
    *out = nullptr;
    // The local-path interface is offered just for players with a drive letter; a folder player
    // has none to give. Each base has its own address inside the object, so the casts are needed
    // before the pointer goes into a void*.
    if (id == IID_IOvPLocalPath && m_letter != 0)
      *out = static_cast<IOvPLocalPath*>(this);
    else if (id == IID_IOvPDeviceId)
      *out = static_cast<IOvPDeviceId*>(this);
    else if (id == IID_IOvPDeviceIds)
      *out = static_cast<IOvPDeviceIds*>(this);
    else
      return kOvPNoInterface;
    // The caller gets a reference of its own and must release it, whichever interface it asked
    // for.
    AddRef();
    return 0;
  }

  int GetCurrentDirectory(const wchar_t** path) override {
    // The text is kept in a member so that the returned pointer outlives the call; it holds until
    // the next call of this method.
    m_currentText = CurrentDevicePath();
    if (path != nullptr) *path = m_currentText.c_str();
    return kOvPSuccess;
  }
  int ChangeDirectory(const wchar_t* path) override {
    if (path == nullptr) return kOvPInvalidPath;
    // An empty path or a lone backslash goes back to the root. Any other path moves down by one
    // level, and since ".." is refused, the way to a sibling folder leads over the root.
    if (*path == 0 || std::wstring(path) == L"\\") {
      m_current.clear();
      return kOvPSuccess;
    }
    if (!IsPlainName(path)) return kOvPInvalidPath;
    fs::path entry;
    std::error_code error;
    if (!FindEntry(Current(), path, entry) || !fs::is_directory(entry, error)) return kOvPNotFound;
    // The host's own spelling is stored, not the caller's: asked for "music" with a folder
    // "Music", the path becomes "\Music\".
    m_current.push_back(entry.filename());
    return kOvPSuccess;
  }
  int SetRootDirectory(const wchar_t* path) override {
    // The root is fixed when the device is made, so only the root itself is accepted, which also
    // resets the current folder.
    if (path == nullptr || (std::wstring(path) != L"\\" && *path != 0)) return kOvPNotSupported;
    m_current.clear();
    return kOvPSuccess;
  }
  int EnumObjects(IOvPObjectEnum** out) override {
    if (out == nullptr) return kOvPInvalidPath;
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(Current(), error), end; !error && it != end; it.increment(error))
      entries.push_back(it->path());
    // An error part-way through refuses the whole listing instead of passing off a partial one as
    // complete.
    if (error) return kOvPFailure;
    // The host lists a folder in no particular order; sorting makes the enumeration repeatable.
    std::sort(entries.begin(), entries.end());
    *out = new CMassStorageObjectEnum(std::move(entries), CurrentDevicePath());
    return kOvPSuccess;
  }
  int GetObject(IOvPObject** out, const wchar_t* name) override {
    if (out == nullptr) return kOvPInvalidPath;
    *out = nullptr;
    // An empty name is answered with a plain failure, unlike one with separators, which is an
    // invalid path.
    if (name == nullptr || *name == 0) return kOvPFailure;
    if (!IsPlainName(name)) return kOvPInvalidPath;
    fs::path entry;
    if (!FindEntry(Current(), name, entry)) return kOvPNotFound;
    *out = new CMassStorageObject(entry, CurrentDevicePath() + sonvera::win32::HostNameToWindows(entry.filename().string()));
    return kOvPSuccess;
  }
  int Reserved1() override { return kOvPNotSupported; }
  int Reserved2() override { return kOvPNotSupported; }
  int Reserved3() override { return kOvPNotSupported; }
  int Reserved4() override { return kOvPNotSupported; }
  int DeleteObject(const wchar_t* name) override {
    // Without this check "." would name the current folder itself, and the removal below would
    // take all of it.
    if (!IsPlainName(name)) return kOvPInvalidPath;
    fs::path entry;
    if (!FindEntry(Current(), name, entry)) return kOvPNotFound;
    std::error_code error;
    // A folder goes with its content; a link is removed itself and its target stays.
    fs::remove_all(entry, error);
    return error ? kOvPFailure : kOvPSuccess;
  }
  int UploadFile(IOvPFileInfo* file, int) override {
    if (file == nullptr || file->GetPath() == nullptr) return kOvPInvalidPath;
    std::string source;
    if (!sonvera::win32::MapToHostPath(file->GetPath(), sonvera::win32::MapPurpose::Existing, source))
      return kOvPNotFound;
    std::wstring name = file->GetName() != nullptr ? file->GetName() : L"";
    // Without a name from the caller, the file keeps the one it has on the host.
    if (name.empty()) name = sonvera::win32::HostNameToWindows(fs::path(source).filename().string());
    if (!IsPlainName(name.c_str())) return kOvPInvalidPath;
    // Decided by the name the file will have on the player, before the callback is told or a byte
    // is written.
    if (!Plays(name)) return kOvPNotSupported;
    if (m_callback != nullptr) m_callback->SetItem(name.c_str(), 0, 100);
    fs::path target = Current() / sonvera::win32::WindowsNameToHost(name);
    // The copy grows under a ".part" name in the same folder and gets its real name when complete.
    // An interrupted upload thus does not show up as a finished file, and an older file of that
    // name stays whole until the rename replaces it.
    fs::path partial = target;
    partial += ".part";
    std::error_code error;
    // A part at a time: the position moves through a large file, and a
    // cancel stops the copy at the next part.
    const int copied = CopyInParts(source, partial, m_callback);
    // A cancel by the user and a copy error give the caller the same failure; in both cases the
    // partial file is removed.
    if (copied != 1) {
      fs::remove(partial, error);
      return kOvPFailure;
    }
    fs::rename(partial, target, error);
    if (error) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      return kOvPFailure;
    }
    // An empty file reports no position while copying, so this is its only one.
    if (m_callback != nullptr) m_callback->SetPosition(100);
    return kOvPSuccess;
  }
  int CreateDirectory(const wchar_t* name) override {
    if (!IsPlainName(name)) return kOvPFailure;
    std::error_code error;
    // create_directory returns false for a folder that already exists, so that counts as a failure
    // too.
    return fs::create_directory(Current() / sonvera::win32::WindowsNameToHost(name), error) ? kOvPSuccess : kOvPFailure;
  }
  int GetDeviceCaps(IOvPDeviceCap** out) override {
    if (out != nullptr) *out = nullptr;
    return kOvPNotSupported;
  }
  int GetNames(const wchar_t** first, const wchar_t** second) override {
    // Both names are set at construction and not changed, so the pointers hold as long as the
    // device does.
    if (first != nullptr) *first = m_canonical.c_str();
    if (second != nullptr) *second = m_display.c_str();
    return kOvPSuccess;
  }
  // Answers yes for any file; the kinds a player accepts are enforced in UploadFile.
  int CanTransfer(IOvPFileInfo*) override { return kOvPSuccess; }
  int GetCapacity(uint64_t* total, uint64_t* used) override {
    std::error_code error;
    // These are the figures of the file system that holds the root, so a folder player reports the
    // whole volume and not the size of its folder.
    fs::space_info space = fs::space(m_root, error);
    if (error) return kOvPFailure;
    if (total != nullptr) *total = space.capacity;
    // With a capacity of 100 and 30 free, 70 is used. `free` includes blocks reserved for the
    // system, so they do not count as used.
    if (used != nullptr) *used = space.capacity - space.free;
    return kOvPSuccess;
  }
  int GetPlaylistRecorder(IOvPPlaylistRecorder** out) override {
    if (out != nullptr) *out = nullptr;
    return kOvPNotSupported;
  }
  int SetProgressCallback(CUserInterfaceCallback* callback) override {
    // The device keeps the bare pointer and does not own it. The callback must live until it is
    // replaced or set to null, which turns progress reports off.
    m_callback = callback;
    return kOvPSuccess;
  }

  int GetDriveLetter(wchar_t* letter) override {
    if (letter == nullptr || m_letter == 0) return kOvPFailure;
    *letter = static_cast<wchar_t>(std::towupper(m_letter));
    return kOvPSuccess;
  }
  int GetRootPath(const wchar_t** path) override {
    // Held in a member for the same reason as the current path: the pointer stays good until the
    // next call.
    m_rootText = Utf8ToWide(m_root.string());
    if (path != nullptr) *path = m_rootText.c_str();
    return kOvPSuccess;
  }
  // Mass storage has no vendor or product number: the first id marks the
  // plug-in, the other two are a hash of the canonical name, so that two
  // players are told apart by their ids as well.
  int GetIds(int16_t* id1, int16_t* id2, int16_t* id3, int, int, int) override {
    // An FNV-1a hash over whole lower-cased characters, so the case of the name does not change
    // the ids; the multiplication wraps at 32 bits on purpose. A hash of 0x12345678 is handed out
    // as 0x1234 and 0x5678, and halves above 0x7FFF appear as negative numbers.
    uint32_t hash = 2166136261u;
    for (wchar_t c : m_canonical) hash = (hash ^ static_cast<uint32_t>(std::towlower(c))) * 16777619u;
    if (id1 != nullptr) *id1 = 0x4D53;
    if (id2 != nullptr) *id2 = static_cast<int16_t>(hash >> 16);
    if (id3 != nullptr) *id3 = static_cast<int16_t>(hash & 0xFFFF);
    return kOvPSuccess;
  }
  int GetDeviceId(int, int, int, const wchar_t** id) override {
    if (id == nullptr) return kOvPInvalidPath;
    *id = m_canonical.c_str();
    return kOvPSuccess;
  }

 private:
  // Whether the player plays a file of that name (every file when it names
  // no kinds).
  bool Plays(const std::wstring& name) const {
    if (m_playable.empty()) return true;
    // The last dot counts, so "a.b.MP3" is tested as "MP3" and matches "mp3". With kinds given, a
    // name without a dot is refused, and so is "song.", whose extension is empty.
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    const std::wstring extension = name.substr(dot + 1);
    return std::any_of(m_playable.begin(), m_playable.end(),
                       [&](const std::wstring& kind) { return EqualNoCase(kind, extension); });
  }
  fs::path Current() const {
    // Rebuilt from the root on each call, so clearing m_current is all it takes to return there.
    fs::path p = m_root;
    for (const fs::path& part : m_current) p /= part;
    return p;
  }
  std::wstring CurrentDevicePath() const {
    // Ends in a backslash even at the root, so callers append a name directly: "\Music\" and
    // "a.mp3" make "\Music\a.mp3".
    std::wstring out = L"\\";
    for (const fs::path& part : m_current) out += sonvera::win32::HostNameToWindows(part.string()) + L"\\";
    return out;
  }

  fs::path m_root;
  std::wstring m_canonical, m_display;
  wchar_t m_letter;
  std::vector<std::wstring> m_playable;  // extensions without dots; empty: all
  // The folders below the root, outermost first, in the host's spelling; empty at the root.
  std::vector<fs::path> m_current;
  std::wstring m_currentText, m_rootText;
  CUserInterfaceCallback* m_callback = nullptr;
};

// What the two searches below gather about a player before a device is made from it. A letter of 0
// marks a player named by folder.
struct FoundDevice {
  fs::path root;
  std::wstring canonical, display;
  wchar_t letter = 0;
  std::vector<std::wstring> playable;
};

std::wstring Trim(std::wstring s) {
  while (!s.empty() && std::iswspace(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && std::iswspace(s[start])) ++start;
  return s.substr(start);
}

// The folders of the setting file, in its order, with the kinds of file
// each plays.
void AddSettingFolders(std::vector<FoundDevice>& out) {
  // A missing file is no error: the loop does not run and no folders are added.
  std::ifstream in(fs::path(sonvera::win32::HostConfigDir()) / "IOvPU_MassStorage.ini");
  std::string line;
  enum { eOther, eFolders, eFormats } section = eOther;
  // Kept aside until the whole file is read, so [Formats] may stand before [Folders].
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> formats;
  // Marks where this file's own entries begin, so that kinds are not applied to drives already in
  // the list.
  const size_t first = out.size();
  while (std::getline(in, line)) {
    std::wstring text = Trim(Utf8ToWide(line));
    if (text.empty() || text[0] == L';') continue;
    if (text.front() == L'[') {
      // The whole trimmed line has to be the heading. An unknown heading turns the lines below it
      // off until the next known one.
      section = EqualNoCase(text, L"[Folders]") ? eFolders : EqualNoCase(text, L"[Formats]") ? eFormats : eOther;
      continue;
    }
    // The first "=" divides the line, so a folder path may contain more of them but a display name
    // cannot.
    size_t eq = text.find(L'=');
    if (section == eOther || eq == std::wstring::npos) continue;
    std::wstring display = Trim(text.substr(0, eq));
    if (section == eFormats) {
      std::vector<std::wstring> kinds;
      // The added comma closes the last kind like the others: "mp3, .wma" becomes "mp3, .wma," and
      // yields "mp3" and "wma".
      std::wstring rest = text.substr(eq + 1) + L",";
      for (size_t start = 0, comma; (comma = rest.find(L',', start)) != std::wstring::npos; start = comma + 1) {
        std::wstring kind = Trim(rest.substr(start, comma - start));
        while (!kind.empty() && kind.front() == L'.') kind.erase(kind.begin());
        // Blank pieces are dropped. If none remain, the list is empty, which Plays takes as every
        // kind.
        if (!kind.empty()) kinds.push_back(kind);
      }
      formats.emplace_back(display, std::move(kinds));
      continue;
    }
    fs::path root = WideToUtf8(Trim(text.substr(eq + 1)));
    std::error_code error;
    // A folder that does not exist at the moment is skipped, so a player whose folder is not
    // mounted is simply not listed.
    if (!root.is_absolute() || !fs::is_directory(root, error)) continue;
    // Links and ".." are resolved, so a folder written in two ways gets the same canonical name
    // and hence the same ids.
    root = fs::weakly_canonical(root, error);
    FoundDevice d;
    d.root = root;
    d.canonical = L"MSC:" + Utf8ToWide(root.string());
    // A line without a display name, "=/mnt/player", is shown under its folder's name, "player".
    d.display = display.empty() ? Utf8ToWide(root.filename().string()) : display;
    out.push_back(std::move(d));
  }
  // Kinds are matched to folders by display name, ignoring case. Two folders with the same name
  // both get them, and of several lines for one name the last counts.
  for (size_t i = first; i < out.size(); ++i)
    for (auto& [display, kinds] : formats)
      if (EqualNoCase(display, out[i].display)) out[i].playable = kinds;
}

// Mapped drives that the file layer reports removable and that hold a
// medium (their folder exists).
void AddRemovableDrives(std::vector<FoundDevice>& out) {
  for (const sonvera::win32::MappedDrive& drive : sonvera::win32::MappedDrives()) {
    // These two letters are left out whatever type the file layer reports for them.
    if (drive.letter == L'C' || drive.letter == L'Z') continue;
    wchar_t root[4] = {drive.letter, L':', L'\\', 0};
    if (GetDriveTypeW(root) != DRIVE_REMOVABLE) continue;
    std::error_code error;
    if (!fs::is_directory(drive.hostRoot, error)) continue;
    FoundDevice d;
    d.root = drive.hostRoot;
    d.letter = drive.letter;
    // The canonical name is built from the letter and not the folder, "MSC:F:", so it and the ids
    // stay the same when the letter is mapped to another folder.
    d.canonical = std::wstring(L"MSC:") + drive.letter + L":";
    // A drive F: on /media/STICK is shown as "STICK (F:)".
    d.display = Utf8ToWide(fs::path(drive.hostRoot).filename().string()) + L" (" + drive.letter + L":)";
    out.push_back(std::move(d));
  }
}

// Hands out devices from a list gathered once; players that come or go later are seen by a new
// EnumDevices call.
class CMassStorageDeviceEnum final : public IOvPDeviceEnum, public Counted<CMassStorageDeviceEnum> {
 public:
  explicit CMassStorageDeviceEnum(std::vector<FoundDevice> devices) : m_devices(std::move(devices)) {}
  OVP_COUNTING
  HRESULT QueryInterface(const GUID&, void** out) override {
    if (out != nullptr) *out = nullptr;
    return kOvPNoInterface;
  }
  int Next(IOvPDevice** out) override {
    if (out == nullptr) return kOvPInvalidPath;
    *out = nullptr;
    if (m_next >= m_devices.size()) return kOvPFailure;
    // After a Reset the same entry yields a second, separate device with its own current folder
    // and callback.
    const FoundDevice& d = m_devices[m_next++];
    *out = new CMassStorageDevice(d.root, d.canonical, d.display, d.letter, d.playable);
    return kOvPSuccess;
  }
  int Reset() override {
    m_next = 0;
    return kOvPSuccess;
  }

 private:
  std::vector<FoundDevice> m_devices;
  size_t m_next = 0;
};

class CMassStorageManager final : public IOvPDeviceManager, public Counted<CMassStorageManager> {
 public:
  OVP_COUNTING
  HRESULT QueryInterface(const GUID&, void** out) override {
    if (out != nullptr) *out = nullptr;
    return kOvPNoInterface;
  }
  IOvPDeviceEnum* EnumDevices(int) override {
    // Both searches run anew on each call, and drives come before folders.
    std::vector<FoundDevice> devices;
    AddRemovableDrives(devices);
    AddSettingFolders(devices);
    // With no player found there is no enumerator at all, so the caller has to check for null
    // before using it.
    if (devices.empty()) return nullptr;
    return new CMassStorageDeviceEnum(std::move(devices));
  }
  int Reserved1(int, int) override { return kOvPSuccess; }
  int Reserved2() override { return kOvPSuccess; }
};

// The plug-in's half of the version exchange in IOvPInitialize, where each side can read the
// other's version.
class CMassStorageInfo final : public IOvPAppInfo, public Counted<CMassStorageInfo> {
 public:
  OVP_COUNTING
  HRESULT QueryInterface(const GUID&, void** out) override {
    if (out != nullptr) *out = nullptr;
    return kOvPNoInterface;
  }
  int GetVersion(int* version, const wchar_t** name) override {
    if (version != nullptr) *version = kOvPInterfaceVersion;
    if (name != nullptr) *name = L"IOvPU_MassStorage";
    return kOvPSuccess;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int IOvPInitialize(IOvPAppInfo** pluginInfo, IOvPAppInfo* hostInfo) {
  if (pluginInfo == nullptr) return 0;
  *pluginInfo = nullptr;
  // Stays 0 if the host leaves it unset. Only the upper 16 bits must agree: 0x00010005 and
  // 0x00010002 would go together, 0x00020000 would not. On a mismatch the caller gets 0 and a null
  // info object.
  int version = 0;
  if (hostInfo == nullptr || hostInfo->GetVersion(&version, nullptr) != kOvPSuccess ||
      (version & 0xFFFF0000) != (kOvPInterfaceVersion & 0xFFFF0000))
    return 0;
  *pluginInfo = new CMassStorageInfo;
  return 1;
}

extern "C" __attribute__((visibility("default"))) int GetDeviceManager(IOvPDeviceManager** manager) {
  // Unlike the other methods here, the exported functions return 1 for success and 0 for failure.
  // The manager comes with one reference that the caller releases.
  if (manager == nullptr) return 0;
  *manager = new CMassStorageManager;
  return 1;
}

// The info object, manager, enumerators, devices and file objects all count, so one unreleased
// reference to any of them keeps the library loaded.
extern "C" __attribute__((visibility("default"))) int IOvPCanUnloadNow() { return g_objects.load() == 0 ? 1 : 0; }

// There is nothing to undo: the library's one global is the object count, and objects go away
// through Release.
extern "C" __attribute__((visibility("default"))) void IOvPExit() {}
