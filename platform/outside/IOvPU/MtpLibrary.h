#pragma once
// The calls of libmtp the MTP plug-in makes, behind a narrow interface of
// plain values: the plug-in's device objects work against it, the plug-in
// library binds it to libmtp (RealMtpLibrary), and tests to a fake that
// records the calls.

#include <cstdint>
#include <string>
#include <vector>

namespace sonvera::outside {

// A device libmtp detected (LIBMTP_Detect_Raw_Devices).
struct MtpFoundDevice {
  uint16_t vendorId = 0, productId = 0;
  std::string vendor, product;  // the device table's names
};

// One object of a folder (LIBMTP_Get_Files_And_Folders).
struct MtpEntry {
  uint32_t id = 0, parent = 0, storage = 0;
  std::string name;  // UTF-8
  uint64_t size = 0;
  bool folder = false;
};

class IMtpLibrary {
 public:
  virtual ~IMtpLibrary() = default;
  virtual std::vector<MtpFoundDevice> Detect() = 0;
  // An opened device (LIBMTP_Open_Raw_Device_Uncached), null when it
  // cannot be opened; given back through Close.
  virtual void* Open(size_t index) = 0;
  virtual void Close(void* device) = 0;
  virtual std::string ModelName(void* device) = 0;
  virtual std::string SerialNumber(void* device) = 0;
  // The first storage: its id, total and free bytes (LIBMTP_Get_Storage).
  virtual bool FirstStorage(void* device, uint32_t* storage, uint64_t* total, uint64_t* free) = 0;
  // The objects of a folder; parent 0xFFFFFFFF is the storage's root.
  virtual std::vector<MtpEntry> List(void* device, uint32_t storage, uint32_t parent) = 0;
  // The new object's id, 0 when the device refused.
  virtual uint32_t SendFile(void* device, const std::string& hostPath, const std::string& name, uint64_t size,
                            uint32_t parent, uint32_t storage) = 0;
  virtual bool GetFile(void* device, uint32_t id, const std::string& hostPath) = 0;
  virtual bool Delete(void* device, uint32_t id) = 0;
  virtual uint32_t CreateFolder(void* device, const std::string& name, uint32_t parent, uint32_t storage) = 0;
  virtual bool Rename(void* device, const MtpEntry& entry, const std::string& name) = 0;
  virtual uint32_t CreatePlaylist(void* device, const std::string& name, const std::vector<uint32_t>& tracks,
                                  uint32_t parent, uint32_t storage) = 0;
};

constexpr uint32_t kMtpRoot = 0xFFFFFFFFu;

// libmtp itself (initialised on first use).
IMtpLibrary& RealMtpLibrary();

}  // namespace sonvera::outside
