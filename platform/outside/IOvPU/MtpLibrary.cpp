/*
 * Puts the C calls of libmtp behind IMtpLibrary and turns its linked lists and allocated strings
 * into values the callers own. Detect stores the raw device array that Open indexes, so it has to
 * run first, and each new Detect replaces the positions of the one before. An opened device
 * travels as a void pointer, which Dev turns back for each call, until Close releases it. Failures
 * come back as false, null, zero or an empty result instead of exceptions or error codes.
 */
#include "platform/outside/IOvPU/MtpLibrary.h"

#include <libmtp.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sonvera::outside {

namespace {

LIBMTP_filetype_t TypeOfName(const std::string& name) {
  std::string ext;
  const size_t dot = name.rfind('.');
  // Takes the text after the last dot and folds only ASCII letters: "Song.MP3" gives "mp3".
  // Without a dot ext stays empty and the type is unknown.
  if (dot != std::string::npos)
    for (char c : name.substr(dot + 1)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == "mp3") return LIBMTP_FILETYPE_MP3;
  if (ext == "wma") return LIBMTP_FILETYPE_WMA;
  if (ext == "ogg") return LIBMTP_FILETYPE_OGG;
  if (ext == "wav") return LIBMTP_FILETYPE_WAV;
  if (ext == "flac") return LIBMTP_FILETYPE_FLAC;
  if (ext == "m4a" || ext == "mp4") return LIBMTP_FILETYPE_MP4;
  if (ext == "aac") return LIBMTP_FILETYPE_AAC;
  if (ext == "jpg" || ext == "jpeg") return LIBMTP_FILETYPE_JPEG;
  if (ext == "png") return LIBMTP_FILETYPE_PNG;
  return LIBMTP_FILETYPE_UNKNOWN;
}

// For strings that libmtp allocates and leaves to the caller to free. Null becomes an empty
// string, and free accepts null.
std::string Taken(char* text) {
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

class CRealMtpLibrary final : public IMtpLibrary {
 public:
  std::vector<MtpFoundDevice> Detect() override {
    Init();
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_raw != nullptr) std::free(m_raw);
    // Cleared before detecting, so that Open refuses every index if detection fails.
    m_raw = nullptr;
    m_count = 0;
    std::vector<MtpFoundDevice> found;
    // libmtp also reports an error code when no player is attached, so that case ends here with an
    // empty list.
    if (LIBMTP_Detect_Raw_Devices(&m_raw, &m_count) != LIBMTP_ERROR_NONE) return found;
    for (int i = 0; i < m_count; ++i) {
      MtpFoundDevice d;
      d.vendorId = m_raw[i].device_entry.vendor_id;
      d.productId = m_raw[i].device_entry.product_id;
      d.vendor = m_raw[i].device_entry.vendor != nullptr ? m_raw[i].device_entry.vendor : "";
      d.product = m_raw[i].device_entry.product != nullptr ? m_raw[i].device_entry.product : "";
      found.push_back(std::move(d));
    }
    return found;
  }
  void* Open(size_t index) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_raw == nullptr || index >= static_cast<size_t>(m_count)) return nullptr;
    // The uncached form is required: LIBMTP_Get_Files_And_Folders, which List uses, works only on
    // devices opened this way.
    return LIBMTP_Open_Raw_Device_Uncached(&m_raw[index]);
  }
  void Close(void* device) override {
    if (device != nullptr) LIBMTP_Release_Device(static_cast<LIBMTP_mtpdevice_t*>(device));
  }
  std::string ModelName(void* device) override { return Taken(LIBMTP_Get_Modelname(Dev(device))); }
  std::string SerialNumber(void* device) override { return Taken(LIBMTP_Get_Serialnumber(Dev(device))); }
  bool FirstStorage(void* device, uint32_t* storage, uint64_t* total, uint64_t* free) override {
    LIBMTP_mtpdevice_t* d = Dev(device);
    // Reads the storage list afresh, so the free space is current. On failure the three outputs
    // are not written.
    if (LIBMTP_Get_Storage(d, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0 || d->storage == nullptr) return false;
    *storage = d->storage->id;
    *total = d->storage->MaxCapacity;
    *free = d->storage->FreeSpaceInBytes;
    return true;
  }
  std::vector<MtpEntry> List(void* device, uint32_t storage, uint32_t parent) override {
    std::vector<MtpEntry> out;
    LIBMTP_file_t* files = LIBMTP_Get_Files_And_Folders(Dev(device), storage, parent);
    while (files != nullptr) {
      MtpEntry e;
      e.id = files->item_id;
      e.parent = files->parent_id;
      e.storage = files->storage_id;
      e.name = files->filename != nullptr ? files->filename : "";
      e.size = files->filesize;
      e.folder = files->filetype == LIBMTP_FILETYPE_FOLDER;
      out.push_back(std::move(e));
      // The link must be read before the node is destroyed; LIBMTP_destroy_file_t frees this one
      // node and not those after it.
      LIBMTP_file_t* next = files->next;
      LIBMTP_destroy_file_t(files);
      files = next;
    }
    return out;
  }
  uint32_t SendFile(void* device, const std::string& hostPath, const std::string& name, uint64_t size,
                    uint32_t parent, uint32_t storage) override {
    LIBMTP_file_t* file = LIBMTP_new_file_t();
    // The record owns its name and LIBMTP_destroy_file_t frees it, so it needs a heap copy, not
    // the buffer of the string.
    file->filename = strdup(name.c_str());
    file->filesize = size;
    // Creating calls are given 0 for the root, while List passes kMtpRoot through unchanged.
    file->parent_id = parent == kMtpRoot ? 0 : parent;
    file->storage_id = storage;
    file->filetype = TypeOfName(name);
    const int rc = LIBMTP_Send_File_From_File(Dev(device), hostPath.c_str(), file, nullptr, nullptr);
    // libmtp writes the new id into the record, so it must be read before the record is destroyed.
    const uint32_t id = rc == 0 ? file->item_id : 0;
    LIBMTP_destroy_file_t(file);
    return id;
  }
  bool GetFile(void* device, uint32_t id, const std::string& hostPath) override {
    return LIBMTP_Get_File_To_File(Dev(device), id, hostPath.c_str(), nullptr, nullptr) == 0;
  }
  bool Delete(void* device, uint32_t id) override { return LIBMTP_Delete_Object(Dev(device), id) == 0; }
  uint32_t CreateFolder(void* device, const std::string& name, uint32_t parent, uint32_t storage) override {
    // LIBMTP_Create_Folder takes a writable name and may alter it, so it gets a copy.
    std::string copy = name;
    return LIBMTP_Create_Folder(Dev(device), copy.data(), parent == kMtpRoot ? 0 : parent, storage);
  }
  bool Rename(void* device, const MtpEntry& entry, const std::string& name) override {
    // libmtp has separate records and rename calls for folders and files. Each record is filled
    // from the known entry, old name included, and serves for this one call.
    if (entry.folder) {
      LIBMTP_folder_t* folder = LIBMTP_new_folder_t();
      folder->folder_id = entry.id;
      folder->parent_id = entry.parent;
      folder->storage_id = entry.storage;
      folder->name = strdup(entry.name.c_str());
      const int rc = LIBMTP_Set_Folder_Name(Dev(device), folder, name.c_str());
      LIBMTP_destroy_folder_t(folder);
      return rc == 0;
    }
    LIBMTP_file_t* file = LIBMTP_new_file_t();
    file->item_id = entry.id;
    file->parent_id = entry.parent;
    file->storage_id = entry.storage;
    file->filename = strdup(entry.name.c_str());
    const int rc = LIBMTP_Set_File_Name(Dev(device), file, name.c_str());
    LIBMTP_destroy_file_t(file);
    return rc == 0;
  }
  uint32_t CreatePlaylist(void* device, const std::string& name, const std::vector<uint32_t>& tracks,
                          uint32_t parent, uint32_t storage) override {
    LIBMTP_playlist_t* list = LIBMTP_new_playlist_t();
    list->name = strdup(name.c_str());
    list->parent_id = parent == kMtpRoot ? 0 : parent;
    list->storage_id = storage;
    list->no_tracks = static_cast<uint32_t>(tracks.size());
    // Allocated with malloc because destroying the playlist frees it. Three tracks take 12 bytes;
    // an empty list still gets room for one, as malloc(0) may return null.
    list->tracks = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (tracks.empty() ? 1 : tracks.size())));
    if (!tracks.empty()) std::memcpy(list->tracks, tracks.data(), sizeof(uint32_t) * tracks.size());
    const int rc = LIBMTP_Create_New_Playlist(Dev(device), list);
    const uint32_t id = rc == 0 ? list->playlist_id : 0;
    LIBMTP_destroy_playlist_t(list);
    return id;
  }

 private:
  static LIBMTP_mtpdevice_t* Dev(void* device) { return static_cast<LIBMTP_mtpdevice_t*>(device); }
  static void Init() {
    static std::once_flag once;
    // libmtp must be initialised before its other calls, and once is enough however often Detect
    // runs.
    std::call_once(once, [] { LIBMTP_Init(); });
  }

  // Guards m_raw and m_count, so Open can't index an array that a Detect on another thread is
  // replacing.
  std::mutex m_lock;
  LIBMTP_raw_device_t* m_raw = nullptr;
  int m_count = 0;
};

}  // namespace

IMtpLibrary& RealMtpLibrary() {
  // Built on the first call and kept until the program's static objects are destroyed, so
  // references to it may be stored.
  static CRealMtpLibrary library;
  return library;
}

}  // namespace sonvera::outside
