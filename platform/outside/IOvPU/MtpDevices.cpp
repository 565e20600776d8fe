/*
 * Presents each opened MTP player as a device with a current folder, objects and a playlist
 * recorder, working through the calls of IMtpLibrary. The manager detects and opens the players
 * and wraps each handle in a session; the device, its enumerators, objects and recorders hold that
 * session by shared_ptr, so the player is closed when the last of them goes. The session also
 * carries the storage id and the uploads a recording collects. Folder contents are fetched anew
 * for each lookup instead of being cached. The reference-counted objects add to one common count,
 * which tells the host when the plug-in may be unloaded.
 */
#include "platform/outside/IOvPU/MtpDevices.h"

#include <atomic>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::win32::Utf8ToWide;
using sonvera::win32::WideToUtf8;

namespace sonvera::outside {

namespace {

// Raised and lowered by the constructor and destructor of Counted, read by MtpObjectsAlive. It
// spans all classes built on Counted, so one object still held by the host keeps it above zero.
std::atomic<int> g_objects{0};

// Self is the deriving class, so that ReleaseImpl can delete the complete object. The count starts
// at one: whoever receives the result of new owns that reference and must not add another for it.
template <class Self>
class Counted {
 public:
  Counted() { ++g_objects; }
  virtual ~Counted() { --g_objects; }
  LONG AddRefImpl() { return ++m_refs; }
  LONG ReleaseImpl() {
    // The new count is kept in a local because m_refs no longer exists once the delete has run.
    LONG left = --m_refs;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 private:
  std::atomic<LONG> m_refs{1};
};

// Counted knows nothing of the interfaces, so this joins their virtual AddRef and Release to its
// counting. Each final class must expand it itself.
#define MTP_COUNTING                              \
  LONG AddRef() override { return AddRefImpl(); } \
  LONG Release() override { return ReleaseImpl(); }

#define MTP_NO_INTERFACES                                   \
  HRESULT QueryInterface(const GUID&, void** out) override { \
    if (out != nullptr) *out = nullptr;                      \
    return kOvPNoInterface;                                  \
  }

// Compares character by character, so texts of different length never match. towupper follows the
// current C locale, which decides whether letters outside ASCII are folded.
bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// Accepts a single path step only: "Party" passes, while "Music\Party", "..", an empty name and
// null are refused. Callers rely on it to keep a name within the current folder.
bool IsPlainName(const wchar_t* name) {
  if (name == nullptr || *name == 0) return false;
  std::wstring n = name;
  if (n == L"." || n == L"..") return false;
  return n.find_first_of(L"\\/") == std::wstring::npos;
}

// The text from the last dot on decides, in lower case and with the dot kept: "Song.MP3" becomes
// ".mp3" and gives 4. A name without a dot leaves ext empty, matches no entry and gives 1, like an
// unknown extension.
int TypeOfName(const std::wstring& name) {
  std::wstring ext;
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos)
    for (wchar_t c : name.substr(dot)) ext += static_cast<wchar_t>(std::towlower(c));
  struct Entry {
    const wchar_t* ext;
    int code;
  };
  static const Entry kTable[] = {
      {L".wav", 3},  {L".mp3", 4},  {L".m3u", 8},  {L".pla", 8},  {L".ogg", 24}, {L".wma", 26},
      {L".aac", 34}, {L".m4a", 34}, {L".flac", 36}, {L".jpg", 42}, {L".jpeg", 42}, {L".png", 51},
  };
  for (const Entry& e : kTable)
    if (ext == e.ext) return e.code;
  return 1;
}

// What the device objects of one player share.
struct MtpSession {
  IMtpLibrary& library;
  void* device;
  // Filled by the constructor of CMtpDevice and passed to later listings, uploads and creations;
  // it must be set before those calls.
  uint32_t storage = 0;
  // While true, UploadFile appends the id of each file it has sent to tracks.
  bool recording = false;
  std::vector<uint32_t> tracks;  // uploads since BeginPlaylist
  MtpSession(IMtpLibrary& l, void* d) : library(l), device(d) {}
  // The session owns the open handle. Share it through shared_ptr and never copy it, since each
  // copy would close the same handle again. The library must outlive it.
  ~MtpSession() { library.Close(device); }
};

// Works on a copy of the entry taken when it was looked up; later changes on the player don't show
// here. Copying and renaming go by the id in that copy.
class CMtpObject final : public IOvPObject, public Counted<CMtpObject> {
 public:
  CMtpObject(std::shared_ptr<MtpSession> session, MtpEntry entry, std::wstring devicePath)
      : m_session(std::move(session)), m_entry(std::move(entry)), m_devicePath(std::move(devicePath)) {}
  MTP_COUNTING
  MTP_NO_INTERFACES
  int GetFileInfo(IOvPFileInfo* target, int) override {
    if (target == nullptr) return kOvPInvalidPath;
    const std::wstring name = Utf8ToWide(m_entry.name);
    target->SetName(name.c_str());
    target->SetType(m_entry.folder ? 25 : TypeOfName(name));
    target->SetPath(m_devicePath.c_str());
    // A folder has no size to report, so the target's size field is left as it was.
    if (!m_entry.folder) target->SetFileSize(m_entry.size);
    return kOvPSuccess;
  }
  int CopyTo(IOvPFileInfo* destination, int, int) override {
    if (destination == nullptr || destination->GetPath() == nullptr) return kOvPInvalidPath;
    // GetFile fetches the data of one object into one host file, so a folder can't be copied this
    // way.
    if (m_entry.folder) return kOvPNotSupported;
    std::string target;
    if (!sonvera::win32::MapToHostPath(destination->GetPath(), sonvera::win32::MapPurpose::Create, target))
      return kOvPInvalidPath;
    return m_session->library.GetFile(m_session->device, m_entry.id, target) ? kOvPSuccess : kOvPFailure;
  }
  int Rename(const wchar_t* newName, int) override {
    if (!IsPlainName(newName)) return kOvPInvalidPath;
    if (!m_session->library.Rename(m_session->device, m_entry, WideToUtf8(newName))) return kOvPFailure;
    // The stored name changes only after the player accepted it, so a failed rename still reports
    // the old name.
    m_entry.name = WideToUtf8(newName);
    return kOvPSuccess;
  }
  int Reserved1() override { return kOvPNotSupported; }

 private:
  std::shared_ptr<MtpSession> m_session;
  MtpEntry m_entry;
  std::wstring m_devicePath;
};

// Walks over a listing taken when the enumerator was made. Files added or deleted afterwards don't
// disturb the position, but they don't appear or vanish here either.
class CMtpObjectEnum final : public IOvPObjectEnum, public Counted<CMtpObjectEnum> {
 public:
  CMtpObjectEnum(std::shared_ptr<MtpSession> session, std::vector<MtpEntry> entries, std::wstring folderPath)
      : m_session(std::move(session)), m_entries(std::move(entries)), m_folderPath(std::move(folderPath)) {}
  MTP_COUNTING
  MTP_NO_INTERFACES
  int First(IOvPObject** out) override {
    m_next = 0;
    return Next(out);
  }
  int Next(IOvPObject** out) override {
    if (out == nullptr) return kOvPInvalidPath;
    *out = nullptr;
    // The end of the list, or an empty folder, is reported as kOvPFailure with *out set to null.
    if (m_next >= m_entries.size()) return kOvPFailure;
    // m_folderPath already ends with a backslash, so "\Music\" and "a.mp3" join to "\Music\a.mp3".
    const MtpEntry& e = m_entries[m_next++];
    *out = new CMtpObject(m_session, e, m_folderPath + Utf8ToWide(e.name));
    return kOvPSuccess;
  }
  int Reset() override {
    m_next = 0;
    return kOvPSuccess;
  }

 private:
  std::shared_ptr<MtpSession> m_session;
  std::vector<MtpEntry> m_entries;
  std::wstring m_folderPath;
  size_t m_next = 0;
};

// Keeps no recording state of its own: the flag and the ids sit in the session, where UploadFile
// of the device can reach them. Recorders of the same device therefore share one recording.
class CMtpPlaylistRecorder final : public IOvPPlaylistRecorder, public Counted<CMtpPlaylistRecorder> {
 public:
  explicit CMtpPlaylistRecorder(std::shared_ptr<MtpSession> session) : m_session(std::move(session)) {}
  MTP_COUNTING
  MTP_NO_INTERFACES
  int BeginPlaylist() override {
    m_session->recording = true;
    // A second BeginPlaylist without a save drops the ids gathered so far.
    m_session->tracks.clear();
    return kOvPSuccess;
  }
  // The record's path names the list from the device root
  // ("\Music\Party\Party.pla"): it is made in that folder under the name
  // without the extension.
  int SavePlaylist(IOvPFileInfo* file) override {
    // The ids are taken and the recording ended before the path is checked, so even a failed save
    // leaves nothing behind for the next list.
    std::vector<uint32_t> tracks;
    tracks.swap(m_session->tracks);
    m_session->recording = false;
    if (file == nullptr || file->GetPath() == nullptr) return kOvPInvalidPath;
    std::vector<std::wstring> parts;
    std::wstring part;
    for (const wchar_t* c = file->GetPath();; ++c) {
      // The closing zero is handled like a separator so that the last part is stored too. Empty
      // parts are skipped, so leading or doubled separators do no harm: "\Music\\Party.pla" gives
      // "Music" and "Party.pla".
      if (*c == 0 || *c == L'\\' || *c == L'/') {
        if (!part.empty()) parts.push_back(part);
        part.clear();
        if (*c == 0) break;
      } else {
        part += *c;
      }
    }
    if (parts.empty()) return kOvPInvalidPath;
    std::wstring name = parts.back();
    parts.pop_back();
    const size_t dot = name.rfind(L'.');
    // Only the last extension goes: "Party.v2.pla" becomes "Party.v2". A dot in first place is
    // kept, so ".pla" stays whole instead of becoming empty.
    if (dot != std::wstring::npos && dot > 0) name = name.substr(0, dot);
    // Checked after the cut, because the cut itself can produce such names: "..pla" turns into
    // ".".
    if (name.empty() || name == L"." || name == L"..") return kOvPInvalidPath;
    uint32_t folder = kMtpRoot;
    // Descends one folder per step, starting at the root and matching without regard to case.
    // Missing folders are not created; the save ends with kOvPNotFound. With no steps left, the
    // list goes into the root.
    for (const std::wstring& step : parts) {
      bool found = false;
      for (const MtpEntry& e : m_session->library.List(m_session->device, m_session->storage, folder))
        if (e.folder && EqualNoCase(Utf8ToWide(e.name), step)) {
          folder = e.id;
          found = true;
          break;
        }
      if (!found) return kOvPNotFound;
    }
    // The library answers with the id of the new list, and zero means failure. An empty recording
    // is passed on as well.
    return m_session->library.CreatePlaylist(m_session->device, WideToUtf8(name), tracks, folder,
                                             m_session->storage) != 0
               ? kOvPSuccess
               : kOvPFailure;
  }

 private:
  std::shared_ptr<MtpSession> m_session;
};

// Name arguments are looked up in the current folder, which m_folders describes. The session is
// shared with whatever objects, enumerators and recorders this device hands out, so those may
// outlive it.
class CMtpDevice final : public IOvPDevice, public IOvPDeviceId, public IOvPDeviceIds, public Counted<CMtpDevice> {
 public:
  CMtpDevice(std::shared_ptr<MtpSession> session, const MtpFoundDevice& found)
      : m_session(std::move(session)), m_found(found) {
    const std::string model = m_session->library.ModelName(m_session->device);
    const std::string serial = m_session->library.SerialNumber(m_session->device);
    // The model name is preferred for display; without one, vendor V and product P give "V P".
    m_display = Utf8ToWide(!model.empty() ? model : found.vendor + " " + found.product);
    // The serial number tells players of the same model apart: serial 0A1B gives "MTP:0A1B".
    // Without one, vendor V and product P give "MTP:V:P".
    m_canonical = L"MTP:" + Utf8ToWide(serial.empty() ? m_found.vendor + ":" + m_found.product : serial);
    uint64_t total = 0, free = 0;
    // Called here for the storage id, which the session keeps; the two sizes are dropped, as
    // GetCapacity asks for them again.
    m_session->library.FirstStorage(m_session->device, &m_session->storage, &total, &free);
  }
  MTP_COUNTING
  HRESULT QueryInterface(const GUID& id, void** out) override {
    if (out == nullptr) return kOvPNoInterface;
    *out = nullptr;
    // No IOvPLocalPath: an MTP player is no drive of the host.
    if (id == IID_IOvPDeviceId)
      *out = static_cast<IOvPDeviceId*>(this);
    else if (id == IID_IOvPDeviceIds)
      *out = static_cast<IOvPDeviceIds*>(this);
    else
      return kOvPNoInterface;
    // The new reference belongs to the caller. The casts above are needed because each base has
    // its own place within the object, and a void pointer must carry the address of the requested
    // one.
    AddRef();
    return 0;
  }

  int GetCurrentDirectory(const wchar_t** path) override {
    // The text is kept in a member so that the returned pointer outlives the call; it holds until
    // the next call or the end of the device.
    m_currentText = CurrentPath();
    if (path != nullptr) *path = m_currentText.c_str();
    return kOvPSuccess;
  }
  int ChangeDirectory(const wchar_t* path) override {
    if (path == nullptr) return kOvPInvalidPath;
    // An empty path or a lone backslash returns to the root. Anything else must be one step down,
    // so "\Music\Party\" is reached by "Music" and then "Party"; ".." is refused.
    if (*path == 0 || std::wstring(path) == L"\\") {
      m_folders.clear();
      return kOvPSuccess;
    }
    if (!IsPlainName(path)) return kOvPInvalidPath;
    MtpEntry entry;
    if (!Find(path, entry) || !entry.folder) return kOvPNotFound;
    m_folders.push_back(entry);
    return kOvPSuccess;
  }
  int SetRootDirectory(const wchar_t* path) override {
    // The root can't be moved: only an empty path or a backslash is accepted, and both also reset
    // the current folder.
    if (path == nullptr || (std::wstring(path) != L"\\" && *path != 0)) return kOvPNotSupported;
    m_folders.clear();
    return kOvPSuccess;
  }
  int EnumObjects(IOvPObjectEnum** out) override {
    if (out == nullptr) return kOvPInvalidPath;
    *out = new CMtpObjectEnum(m_session, List(), CurrentPath());
    return kOvPSuccess;
  }
  int GetObject(IOvPObject** out, const wchar_t* name) override {
    if (out == nullptr) return kOvPInvalidPath;
    *out = nullptr;
    if (name == nullptr || *name == 0) return kOvPFailure;
    if (!IsPlainName(name)) return kOvPInvalidPath;
    MtpEntry entry;
    if (!Find(name, entry)) return kOvPNotFound;
    *out = new CMtpObject(m_session, entry, CurrentPath() + Utf8ToWide(entry.name));
    return kOvPSuccess;
  }
  int Reserved1() override { return kOvPNotSupported; }
  int Reserved2() override { return kOvPNotSupported; }
  int Reserved3() override { return kOvPNotSupported; }
  int Reserved4() override { return kOvPNotSupported; }
  int DeleteObject(const wchar_t* name) override {
    if (!IsPlainName(name)) return kOvPInvalidPath;
    MtpEntry entry;
    // The player deletes by id, so the name is first resolved in the current folder, regardless of
    // case. Folders are found as well as files.
    if (!Find(name, entry)) return kOvPNotFound;
    return m_session->library.Delete(m_session->device, entry.id) ? kOvPSuccess : kOvPFailure;
  }
  int UploadFile(IOvPFileInfo* file, int) override {
    if (file == nullptr || file->GetPath() == nullptr) return kOvPInvalidPath;
    std::string source;
    if (!sonvera::win32::MapToHostPath(file->GetPath(), sonvera::win32::MapPurpose::Existing, source))
      return kOvPNotFound;
    std::wstring name = file->GetName() != nullptr ? file->GetName() : L"";
    // Without a given name the host file's own name is used. The check below comes after this, so
    // it covers both sources.
    if (name.empty()) name = Utf8ToWide(fs::path(source).filename().string());
    if (!IsPlainName(name.c_str())) return kOvPInvalidPath;
    std::error_code error;
    // The error_code form reports a missing or unreadable file through error instead of throwing
    // across the plug-in boundary.
    const uint64_t size = fs::file_size(source, error);
    if (error) return kOvPNotFound;
    // The callback hears of the upload before the transfer and again after success; a failed
    // transfer returns without the second call.
    if (m_callback != nullptr) m_callback->SetItem(name.c_str(), 0, 100);
    const uint32_t id =
        m_session->library.SendFile(m_session->device, source, WideToUtf8(name), size, Parent(), m_session->storage);
    if (id == 0) return kOvPFailure;
    // Ids are stored in upload order, which becomes the track order of the playlist.
    if (m_session->recording) m_session->tracks.push_back(id);
    if (m_callback != nullptr) m_callback->SetPosition(100);
    return kOvPSuccess;
  }
  int CreateDirectory(const wchar_t* name) override {
    if (!IsPlainName(name)) return kOvPFailure;
    MtpEntry there;
    // Any entry of that name blocks the folder, whether file or folder and in whatever case:
    // "music" fails beside "Music".
    if (Find(name, there)) return kOvPFailure;
    return m_session->library.CreateFolder(m_session->device, WideToUtf8(name), Parent(), m_session->storage) != 0
               ? kOvPSuccess
               : kOvPFailure;
  }
  int GetDeviceCaps(IOvPDeviceCap** out) override {
    if (out != nullptr) *out = nullptr;
    return kOvPNotSupported;
  }
  int GetNames(const wchar_t** first, const wchar_t** second) override {
    // Both pointers lead into members set by the constructor and stay valid as long as the device
    // lives.
    if (first != nullptr) *first = m_canonical.c_str();
    if (second != nullptr) *second = m_display.c_str();
    return kOvPSuccess;
  }
  int CanTransfer(IOvPFileInfo*) override { return kOvPSuccess; }
  int GetCapacity(uint64_t* total, uint64_t* used) override {
    uint32_t storage = 0;
    uint64_t t = 0, free = 0;
    // Asks the player again, so space taken by uploads since opening is counted.
    if (!m_session->library.FirstStorage(m_session->device, &storage, &t, &free)) return kOvPFailure;
    if (total != nullptr) *total = t;
    // With 16000 in total and 6000 free, 10000 is used. The test prevents the unsigned subtraction
    // from wrapping to a huge number if the player reports more free than total.
    if (used != nullptr) *used = t >= free ? t - free : 0;
    return kOvPSuccess;
  }
  int GetPlaylistRecorder(IOvPPlaylistRecorder** out) override {
    if (out == nullptr) return kOvPInvalidPath;
    *out = new CMtpPlaylistRecorder(m_session);
    return kOvPSuccess;
  }
  int SetProgressCallback(CUserInterfaceCallback* callback) override {
    // The pointer is borrowed: the caller must keep the callback alive, or pass null here before
    // it goes.
    m_callback = callback;
    return kOvPSuccess;
  }

  int GetIds(int16_t* id1, int16_t* id2, int16_t* id3, int, int, int) override {
    uint32_t hash = 2166136261u;
    // Lower case keeps the id the same when the canonical name differs only in case. The product
    // wraps at 32 bits, which is well defined for unsigned values, and the low 16 bits become id3.
    for (wchar_t c : m_canonical) hash = (hash ^ static_cast<uint32_t>(std::towlower(c))) * 16777619u;
    // The cast keeps the bits, not the sign: a vendor id of 0x8123 arrives as -32477.
    if (id1 != nullptr) *id1 = static_cast<int16_t>(m_found.vendorId);
    if (id2 != nullptr) *id2 = static_cast<int16_t>(m_found.productId);
    if (id3 != nullptr) *id3 = static_cast<int16_t>(hash & 0xFFFF);
    return kOvPSuccess;
  }
  int GetDeviceId(int, int, int, const wchar_t** id) override {
    if (id == nullptr) return kOvPInvalidPath;
    *id = m_canonical.c_str();
    return kOvPSuccess;
  }

 private:
  uint32_t Parent() const { return m_folders.empty() ? kMtpRoot : m_folders.back().id; }
  std::vector<MtpEntry> List() { return m_session->library.List(m_session->device, m_session->storage, Parent()); }
  // Copies the entry out because the listing is gone after the loop. If several names differ only
  // in case, the first listed wins; out is untouched when nothing matches.
  bool Find(const wchar_t* name, MtpEntry& out) {
    for (MtpEntry& e : List())
      if (EqualNoCase(Utf8ToWide(e.name), name)) {
        out = e;
        return true;
      }
    return false;
  }
  // The result ends with a backslash even at the root, so callers append a name directly.
  std::wstring CurrentPath() const {
    std::wstring out = L"\\";
    for (const MtpEntry& f : m_folders) out += Utf8ToWide(f.name) + L"\\";
    return out;
  }

  std::shared_ptr<MtpSession> m_session;
  MtpFoundDevice m_found;
  std::wstring m_canonical, m_display, m_currentText;
  // The way from the root to the current folder, outermost first; empty means the root.
  std::vector<MtpEntry> m_folders;
  CUserInterfaceCallback* m_callback = nullptr;
};

// Takes over the creation reference of each device and releases it at the end. Next adds one for
// the caller, so a device handed out survives the enumerator.
class CMtpDeviceEnum final : public IOvPDeviceEnum, public Counted<CMtpDeviceEnum> {
 public:
  explicit CMtpDeviceEnum(std::vector<IOvPDevice*> devices) : m_devices(std::move(devices)) {}
  ~CMtpDeviceEnum() override {
    for (IOvPDevice* d : m_devices) d->Release();
  }
  MTP_COUNTING
  MTP_NO_INTERFACES
  int Next(IOvPDevice** out) override {
    if (out == nullptr) return kOvPInvalidPath;
    *out = nullptr;
    if (m_next >= m_devices.size()) return kOvPFailure;
    *out = m_devices[m_next++];
    (*out)->AddRef();
    return kOvPSuccess;
  }
  int Reset() override {
    m_next = 0;
    return kOvPSuccess;
  }

 private:
  std::vector<IOvPDevice*> m_devices;
  size_t m_next = 0;
};

class CMtpDeviceManager final : public IOvPDeviceManager, public Counted<CMtpDeviceManager> {
 public:
  explicit CMtpDeviceManager(IMtpLibrary& library) : m_library(library) {}
  MTP_COUNTING
  MTP_NO_INTERFACES
  IOvPDeviceEnum* EnumDevices(int) override {
    const std::vector<MtpFoundDevice> found = m_library.Detect();
    std::vector<IOvPDevice*> devices;
    for (size_t i = 0; i < found.size(); ++i) {
      void* device = m_library.Open(i);
      // Open goes by position in the latest Detect, so i has to keep counting past a player that
      // won't open; otherwise found[i] would describe another one.
      if (device == nullptr) continue;
      devices.push_back(new CMtpDevice(std::make_shared<MtpSession>(m_library, device), found[i]));
    }
    // No usable player gives null, not an empty enumerator, so callers must test the result.
    if (devices.empty()) return nullptr;
    return new CMtpDeviceEnum(std::move(devices));
  }
  int Reserved1(int, int) override { return kOvPSuccess; }
  int Reserved2() override { return kOvPSuccess; }

 private:
  IMtpLibrary& m_library;
};

}  // namespace

IOvPDeviceManager* CreateMtpDeviceManager(IMtpLibrary& library) { return new CMtpDeviceManager(library); }

int MtpObjectsAlive() { return g_objects.load(); }

}  // namespace sonvera::outside
