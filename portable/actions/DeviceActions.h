#pragma once
// The device actions: reading a folder, copying local files into a folder
// and device objects out to the computer, making a folder, deleting and
// renaming an object, asking the capacity and sending a playlist. Paths on
// the device start at its root ("\" or "\Music\Rock").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "portable/actions/PortableAction.h"

class CFileInfo;

class IOvPPlaylistRecorder;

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
  explicit CPDAScanDirectory(std::wstring path);
  const std::wstring& GetPath() const { return m_path; }
  // After the action succeeded.
  const std::vector<CDeviceObject>& GetObjects() const { return m_objects; }
  // Whether the cache's folder shows what the scan found when it has
  // found `count` objects: each of the first 25, then 50, every hundred
  // up to 1000 and every thousand above (a long folder fills in steps
  // while the scan goes on); the whole folder once more at the end.
  static bool IsNoticeCount(size_t count);

 protected:
  bool RunOnDevice(IOvPDevice* device) override;

 private:
  std::wstring m_path;
  std::vector<CDeviceObject> m_objects;
};

// Copies local files (program paths) into a device folder, each under its
// own file name. A folder that cannot be entered ends the copy before any
// file is sent; a file the device refuses fails the action, the others are
// still sent. A file of the same name (without regard to case) already in
// the folder is left as it is and not sent again.
class CPDAFileTransferer : public CPortableDeviceActionBase, public CActionListeners<IPDAFileTransferListener> {
 public:
  CPDAFileTransferer(std::vector<std::wstring> files, std::wstring target);
  // Told of every file the plug-in was asked to take, on the device's
  // thread, right after its upload: the plug-in's result (1 copied, 2 the
  // device does not play such a file, another code a failure), the device
  // folder and the file's name on the device. A file left alone because
  // the folder holds one of its name is not told. Set before queueing.
  using FileResult = std::function<void(int result, const std::wstring& folder, const std::wstring& name)>;
  void SetFileResultCallback(FileResult callback) { m_fileResult = std::move(callback); }
  int GetCopiedCount() const { return m_copied; }
  int GetSkippedCount() const { return m_skipped; }
  const std::wstring& GetTarget() const { return m_target; }
  // The file names the copy gives the files on the device.
  std::vector<std::wstring> GetFileNames() const;
  bool MustFollow(IPortableAction* other) override;
  // Its listeners hear of every file as the callback does, on the GUI thread.
  void DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) override;

 protected:
  bool RunOnDevice(IOvPDevice* device) override;
  std::vector<std::wstring> GetChangedFolders() const override { return {m_target}; }

 private:
  std::vector<std::wstring> m_files;
  std::wstring m_target;
  FileResult m_fileResult;
  int m_copied = 0;
  int m_skipped = 0;
};

// Its listeners hear when it ended: 0 made, 1 not (also when it never ran).
class CPDACreateDirectory : public CPortableDeviceActionBase, public CActionListeners<IPDACreateDirectoryListener> {
 public:
  CPDACreateDirectory(std::wstring parent, std::wstring name);
  // The parent, "\" and the name ("\Music\Neu").
  std::wstring GetFullPath() const;
  bool MustFollow(IPortableAction* other) override;
  void DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) override;

 protected:
  void PostResult(bool ok) override;
  bool RunOnDevice(IOvPDevice* device) override;
  std::vector<std::wstring> GetChangedFolders() const override { return {m_parent}; }

 private:
  std::wstring m_parent, m_name;
};

// Deletes an object; an object the device still finds afterwards counts as
// not deleted. Its listeners hear when it ended: 0 deleted, 1 not (also
// when it never ran), with the object's device path.
class CPDADeleteObject : public CPortableDeviceActionBase, public CActionListeners<IPDADeleteObjectListener> {
 public:
  CPDADeleteObject(std::wstring parent, std::wstring name);
  // The parent, "\" and the name.
  std::wstring GetObjectPath() const;
  void DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) override;

 protected:
  void PostResult(bool ok) override;
  bool RunOnDevice(IOvPDevice* device) override;
  std::vector<std::wstring> GetChangedFolders() const override { return {m_parent}; }

 private:
  std::wstring m_parent, m_name;
};

// Renames an object of a folder; waits behind the copy of a file of that
// name and behind the making of a folder on its way.
// Its listeners hear of a refusal only (1, with the old name).
class CPDARenameObject : public CPortableDeviceActionBase, public CActionListeners<IPDARenamePortableListener> {
 public:
  CPDARenameObject(std::wstring parent, std::wstring oldName, std::wstring newName);
  const std::wstring& GetOldName() const { return m_oldName; }
  const std::wstring& GetNewName() const { return m_newName; }
  // After the action ended: the object was there and the device refused
  // the new name (a name the folder holds already, a name it does not
  // take). An object that was not found is no refusal.
  bool IsRefused() const { return m_refused; }
  bool MustFollow(IPortableAction* other) override;
  void DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) override;

 protected:
  void PostResult(bool ok) override;
  bool RunOnDevice(IOvPDevice* device) override;
  std::vector<std::wstring> GetChangedFolders() const override { return {m_parent}; }

 private:
  std::wstring m_parent, m_oldName, m_newName;
  bool m_refused = false;
};

// Copies a device file or folder (with its content) into a local folder
// (a program path). A music player's file under "ipod_control" that has an
// artist or title is saved as "Artist - Title" with its extension, the
// names cleaned of separators and "..".
// Its listeners hear when it ended (also when it never ran): the result and
// the local path.
class CPDACopyFromPortable : public CPortableDeviceActionBase, public CActionListeners<IPDACopyFromPortableListener> {
 public:
  enum EResult { eCopied = 0, eFailed = 1, eNotFound = 2, ePartial = 3 };
  CPDACopyFromPortable(std::wstring folder, std::wstring name, bool isFolder, std::wstring localFolder);
  // After the action ended: the result and the local path written.
  int GetResult() const { return m_result; }
  const std::wstring& GetLocalPath() const { return m_localPath; }
  void DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) override;

 protected:
  bool RunOnDevice(IOvPDevice* device) override;
  void PostResult(bool ok) override;

 private:
  std::wstring m_folder, m_name, m_localFolder, m_localPath;
  bool m_isFolder;
  int m_result = eFailed;
};

// Its listeners hear the device's total and used bytes when the device
// told them.
class CPDAGetCapacity : public CPortableDeviceActionBase, public CActionListeners<IPDAGetCapacityListener> {
 public:
  CPDAGetCapacity();
  uint64_t GetTotal() const { return m_total; }
  uint64_t GetUsed() const { return m_used; }
  // A newer query of the same device takes the place of a queued one.
  bool IsSameAs(IPortableAction* other) override;
  void DispatchToListeners(IPortableDeviceActionListenerParameter* parameter) override;

 protected:
  bool RunOnDevice(IOvPDevice* device) override;

 private:
  uint64_t m_total = 0, m_used = 0;
};

// One entry of a playlist sent to a device that records playlists itself
// (its plug-in offers a playlist recorder): the first entry begins the
// device's playlist, each is uploaded into the folder, the last one saves
// the playlist as "<folder name>.pla" there and lets the recorder go.
class CPDACreateMTPPlaylist : public CPortableDeviceActionBase {
 public:
  // Takes over one reference of `recorder` when `last` is set.
  CPDACreateMTPPlaylist(std::wstring entry, std::wstring folder, IOvPPlaylistRecorder* recorder, bool first,
                        bool last);
  ~CPDACreateMTPPlaylist() override;
  CPDACreateMTPPlaylist(const CPDACreateMTPPlaylist&) = delete;
  CPDACreateMTPPlaylist& operator=(const CPDACreateMTPPlaylist&) = delete;
  bool MustFollow(IPortableAction* other) override;

 protected:
  bool RunOnDevice(IOvPDevice* device) override;
  std::vector<std::wstring> GetChangedFolders() const override { return {m_folder}; }

 private:
  std::wstring m_entry, m_folder;
  IOvPPlaylistRecorder* m_recorder;
  bool m_first, m_last;
};

// One entry of a playlist to send: the local file, its title and length.
struct CPlaylistEntry {
  std::wstring path;  // a program path; empty for a slot without a file
  std::wstring title;
  int64_t lengthMs = 0;
};

// Sends a playlist into a device folder. A device with a playlist recorder
// gets one CPDACreateMTPPlaylist per entry. The others get each entry as a
// file renamed with its place in front ("01_", ..., "a001_" for lists of a
// hundred and more), and an M3U list of these names, written into the
// folder "Orvel Portable Sync" of the user's music folder and sent beside
// them. The follow-up actions go into the device's queue, whose order
// keeps every rename behind its copy.
class CPDATransferPlaylist : public CPortableDeviceActionBase {
 public:
  CPDATransferPlaylist(std::vector<CPlaylistEntry> entries, std::wstring name, std::wstring folder);
  bool MustFollow(IPortableAction* other) override;

  // The device name of entry `index` (from 1) of a list of `count`.
  static std::wstring NumberedName(int index, int count, const std::wstring& fileName);
  // The M3U text (CR LF lines, no header for an empty list).
  static std::wstring M3UText(const std::vector<CPlaylistEntry>& entries);
  // The local M3U file of a playlist name (program path).
  static std::wstring M3UPath(const std::wstring& name);
  // Deletes the M3U files the sends of this run wrote into the sync folder
  // (and only those: the folder may hold the user's own files); the
  // number deleted.
  static int RemoveWrittenLists();

 protected:
  bool RunOnDevice(IOvPDevice* device) override;

 private:
  std::vector<CPlaylistEntry> m_entries;
  std::wstring m_name, m_folder;
};

// A name from a device's tags made fit for one local file name: path
// separators and ".." go; empty when nothing is left.
std::wstring CleanTagFileName(const std::wstring& name);

class IPortable;

// The numbered form of sending a playlist, on the GUI thread: the entries
// of the playlist file `playlist` names (a record of media class 4; any
// other record sends nothing) are queued on `device` as copies into
// `folder`, each followed by its rename to its numbered name (the play
// order, see NumberedName; an empty slot of the list counts). With
// `createFolder` the entries go into a new sub-folder of `folder` named
// after the list (or, for a list without a name, after the folder it lies
// in). True when the copies were queued.
bool TransferPlaylistFiles(IPortable* device, const CFileInfo& playlist, const std::wstring& folder, bool createFolder);

}  // namespace portable
