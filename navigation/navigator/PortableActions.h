#pragma once
// The actions the portable nodes and the portable page queue on a device
// (IPortableDevice::QueueAction). The device runs them in order on its own
// thread; the nodes only build them. A listener an action carries is held
// shared, so that it outlives the node that queued the action: the node
// detaches it when it goes, and the device may still call it.

#include <memory>
#include <vector>

#include "navigation/navigator/DeviceNodesSeams.h"

class ISetupPlaylist;

// Told when a folder action ended (on the device's thread).
class IPDACreateDirectoryListener {
 public:
  virtual ~IPDACreateDirectoryListener() = default;
  virtual void DirectoryCreated(bool error, const wchar_t* parentPath, const wchar_t* name) = 0;
};

// Told when the device found its playlist recorder for a playlist file.
class IPDAGetPlaylistRecorderListener {
 public:
  virtual ~IPDAGetPlaylistRecorderListener() = default;
  virtual void RecordPlaylist(const wchar_t* file, const wchar_t* target, bool mtp) = 0;
};

// Told when a copy from the device ended (on the device's thread): 0 all
// copied, 1 nothing, 3 a part; the local path written.
class IPDACopyFromPortableListener {
 public:
  virtual ~IPDACopyFromPortableListener() = default;
  virtual void CopiedFromPortable(int result, const wchar_t* localPath) = 0;
};

// Told of each file a copy onto the device handed to it (on the device's
// thread): the device's result (1 copied, 2 the device does not play such
// a file, another code a failure), the device folder and the file's name.
class IPDAFileTransferListener {
 public:
  virtual ~IPDAFileTransferListener() = default;
  virtual void FileTransferred(int result, const wchar_t* folder, const wchar_t* name) = 0;
};

// Told when the device refused a rename (on the device's thread): the
// failure code (1) and the object's old name. A rename that went, or whose
// object was not found, is not told.
class IPDARenamePortableListener {
 public:
  virtual ~IPDARenamePortableListener() = default;
  virtual void OnRenameFailed(int result, const wchar_t* oldName) = 0;
};

// Told when a deletion ended (on the device's thread): 0 deleted, 1 not
// (the device refused, or still finds the object); the object's device
// path.
class IPDADeleteObjectListener {
 public:
  virtual ~IPDADeleteObjectListener() = default;
  virtual void OnObjectDeleted(int result, const wchar_t* path) = 0;
};

class CPortableDeviceAction {
 public:
  enum EKind {
    eCreateDirectory,
    eCopyFiles,
    eTransferPlaylist,
    eCreateMTPPlaylist,
    eDeleteObject,
    eRenameObject,
    eCopyFromPortable
  };
  virtual ~CPortableDeviceAction() = default;
  virtual EKind GetKind() const = 0;
};

// Makes the folder `name` in `parent`.
class CPDACreateDirectory : public CPortableDeviceAction {
 public:
  CPDACreateDirectory(const wchar_t* parent, const wchar_t* name,
                      std::shared_ptr<IPDACreateDirectoryListener> listener = nullptr)
      : m_parent(parent), m_name(name), m_listener(std::move(listener)) {}
  EKind GetKind() const override { return eCreateDirectory; }
  const CString& GetParent() const { return m_parent; }
  const CString& GetName() const { return m_name; }
  const std::shared_ptr<IPDACreateDirectoryListener>& GetListener() const { return m_listener; }

 private:
  CString m_parent, m_name;
  std::shared_ptr<IPDACreateDirectoryListener> m_listener;
};

// The action list's copy: host files into a device folder; the listener,
// when there is one, hears how each file went.
class CPDACopyFiles : public CPortableDeviceAction {
 public:
  CPDACopyFiles(std::vector<CString> files, const wchar_t* target,
                std::shared_ptr<IPDAFileTransferListener> listener = nullptr)
      : m_files(std::move(files)), m_target(target), m_listener(std::move(listener)) {}
  EKind GetKind() const override { return eCopyFiles; }
  const std::vector<CString>& GetFiles() const { return m_files; }
  const CString& GetTarget() const { return m_target; }
  const std::shared_ptr<IPDAFileTransferListener>& GetListener() const { return m_listener; }

 private:
  std::vector<CString> m_files;
  CString m_target;
  std::shared_ptr<IPDAFileTransferListener> m_listener;
};

// A player playlist's entries into a device folder; holds a reference.
class CPDATransferPlaylist : public CPortableDeviceAction {
 public:
  CPDATransferPlaylist(ISetupPlaylist* playlist, const wchar_t* target);
  ~CPDATransferPlaylist() override;
  CPDATransferPlaylist(const CPDATransferPlaylist&) = delete;
  CPDATransferPlaylist& operator=(const CPDATransferPlaylist&) = delete;
  EKind GetKind() const override { return eTransferPlaylist; }
  ISetupPlaylist* GetPlaylist() const { return m_playlist; }
  const CString& GetTarget() const { return m_target; }

 private:
  ISetupPlaylist* m_playlist;
  CString m_target;
};

// One entry of a playlist the device records itself (MTP): the first
// entry starts it, the last one closes it.
class CPDACreateMTPPlaylist : public CPortableDeviceAction {
 public:
  CPDACreateMTPPlaylist(const wchar_t* entry, const wchar_t* target, bool flag, bool start, bool last)
      : m_entry(entry), m_target(target), m_flag(flag), m_start(start), m_last(last) {}
  EKind GetKind() const override { return eCreateMTPPlaylist; }
  const CString& GetEntry() const { return m_entry; }
  const CString& GetTarget() const { return m_target; }
  bool GetFlag() const { return m_flag; }
  bool IsStart() const { return m_start; }
  bool IsLast() const { return m_last; }

 private:
  CString m_entry, m_target;
  bool m_flag, m_start, m_last;
};

class CPDADeleteObject : public CPortableDeviceAction {
 public:
  CPDADeleteObject(CPortableObject object, const wchar_t* parent,
                   std::shared_ptr<IPDADeleteObjectListener> listener = nullptr)
      : m_object(std::move(object)), m_parent(parent), m_listener(std::move(listener)) {}
  EKind GetKind() const override { return eDeleteObject; }
  const CPortableObject& GetObject() const { return m_object; }
  const CString& GetParent() const { return m_parent; }
  const std::shared_ptr<IPDADeleteObjectListener>& GetListener() const { return m_listener; }

 private:
  CPortableObject m_object;
  CString m_parent;
  std::shared_ptr<IPDADeleteObjectListener> m_listener;
};

class CPDARenameObject : public CPortableDeviceAction {
 public:
  CPDARenameObject(CPortableObject object, const wchar_t* parent, const wchar_t* newName,
                   std::shared_ptr<IPDARenamePortableListener> listener = nullptr)
      : m_object(std::move(object)), m_parent(parent), m_newName(newName), m_listener(std::move(listener)) {}
  EKind GetKind() const override { return eRenameObject; }
  const CPortableObject& GetObject() const { return m_object; }
  const CString& GetParent() const { return m_parent; }
  const CString& GetNewName() const { return m_newName; }
  const std::shared_ptr<IPDARenamePortableListener>& GetListener() const { return m_listener; }

 private:
  CPortableObject m_object;
  CString m_parent, m_newName;
  std::shared_ptr<IPDARenamePortableListener> m_listener;
};

// A device file or folder (with its content) into a local folder (a
// program path).
class CPDACopyFromPortable : public CPortableDeviceAction {
 public:
  CPDACopyFromPortable(const wchar_t* folder, CPortableObject object, const wchar_t* localFolder,
                       std::shared_ptr<IPDACopyFromPortableListener> listener = nullptr)
      : m_folder(folder), m_object(std::move(object)), m_localFolder(localFolder), m_listener(std::move(listener)) {}
  EKind GetKind() const override { return eCopyFromPortable; }
  const CString& GetFolder() const { return m_folder; }
  const CPortableObject& GetObject() const { return m_object; }
  const CString& GetLocalFolder() const { return m_localFolder; }
  const std::shared_ptr<IPDACopyFromPortableListener>& GetListener() const { return m_listener; }

 private:
  CString m_folder;
  CPortableObject m_object;
  CString m_localFolder;
  std::shared_ptr<IPDACopyFromPortableListener> m_listener;
};

// The device settings dialog "Geräteeinstellungen" (how files are converted
// and named when they are sent to a device).
void RunPortableDeviceSettings(IPortableDevice* device);
