#pragma once
// The basic device actions: reading a folder, copying local files into a
// folder, making a folder, deleting an object and asking the capacity.
// Paths on the device start at its root ("\" or "\Music\Rock").

#include <cstdint>
#include <string>
#include <vector>

#include "portable/actions/PortableAction.h"

namespace portable {

// One object of a device folder as the plug-in described it.
struct CDeviceObject {
  std::wstring name;
  std::wstring path;
  UINT fileType = 0;  // the program's type code (25 a folder)
  uint64_t size = 0;
  bool IsFolder() const { return fileType == 25; }
};

// Reads the objects of one folder through file records the plug-in fills.
class CPDAScanDirectory : public CPortableDeviceActionBase {
 public:
  explicit CPDAScanDirectory(std::wstring path) : m_path(std::move(path)) {}
  const std::wstring& GetPath() const { return m_path; }
  // After the action succeeded.
  const std::vector<CDeviceObject>& GetObjects() const { return m_objects; }

 protected:
  bool RunOnDevice(IOvPDevice* device) override;

 private:
  std::wstring m_path;
  std::vector<CDeviceObject> m_objects;
};

// Copies local files (program paths) into a device folder, each under its
// own file name. A folder that cannot be entered ends the copy before any
// file is sent; a file the device refuses fails the action, the others are
// still sent.
class CPDACopyToDevice : public CPortableDeviceActionBase {
 public:
  CPDACopyToDevice(std::vector<std::wstring> files, std::wstring target)
      : m_files(std::move(files)), m_target(std::move(target)) {}
  int GetCopiedCount() const { return m_copied; }

 protected:
  bool RunOnDevice(IOvPDevice* device) override;

 private:
  std::vector<std::wstring> m_files;
  std::wstring m_target;
  int m_copied = 0;
};

class CPDACreateDirectory : public CPortableDeviceActionBase {
 public:
  CPDACreateDirectory(std::wstring parent, std::wstring name) : m_parent(std::move(parent)), m_name(std::move(name)) {}

 protected:
  bool RunOnDevice(IOvPDevice* device) override;

 private:
  std::wstring m_parent, m_name;
};

class CPDADeleteObject : public CPortableDeviceActionBase {
 public:
  CPDADeleteObject(std::wstring parent, std::wstring name) : m_parent(std::move(parent)), m_name(std::move(name)) {}

 protected:
  bool RunOnDevice(IOvPDevice* device) override;

 private:
  std::wstring m_parent, m_name;
};

class CPDAGetCapacity : public CPortableDeviceActionBase {
 public:
  uint64_t GetTotal() const { return m_total; }
  uint64_t GetUsed() const { return m_used; }

 protected:
  bool RunOnDevice(IOvPDevice* device) override;

 private:
  uint64_t m_total = 0, m_used = 0;
};

}  // namespace portable
