#pragma once
// The view core over the media library: fills a file view from the
// library's media files on "DBVCoreThread" and keeps it current. Each
// library change (through the process-wide change relay) asks for a
// throttled update, which reads the files deleted and written since the
// last update and applies them to the items in place. Values reach the
// statements as bound parameters only (the engine's conditions). A fill
// that cannot read the library is made again by the next update.
//
// Locks: the fill and the updates read on the worker under the core's lock
// (see CFTFVCore). m_relayLock guards only the relay and its join flags; it
// is taken after the core's lock and before the relay's listener list, and
// the relay is never asked to dispatch under it.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/win32/base/Types.h"
#include "views/core/FVCore.h"
#include "views/core/OVDBChangeListenerAccu.h"
#include "views/lists/FVFileItem.h"

namespace ovdba {
class CDBAccess;
class IOVDBCondition;
}  // namespace ovdba
namespace AsyncWorking {
class IProgressElement;
class IProgressManager;
}  // namespace AsyncWorking

// What the library knows of one volume, shared by every item on it. The
// items carry the file view's part (`GetFileViewVolume`).
class CDBVVolumeInfo {
 public:
  // Drive types of the volume's location.
  enum : int { eRemovable = 2, eFixed = 3, eNetwork = 4, eCdRom = 5 };

  CDBVVolumeInfo(LONG volumeId, DWORD location, int driveType);
  LONG AddRef();
  LONG Release();

  LONG GetVolumeId() const { return m_nVolumeId; }
  DWORD GetLocation() const { return m_dwLocation; }
  int GetDriveType() const { return m_nDriveType; }
  DWORD GetSerial() const { return m_dwSerial; }
  bool IsOffline() const { return m_bOffline; }
  const OvOSAL::OvString& GetVolumeName() const { return m_strVolumeName; }
  const OvOSAL::OvString& GetFileSystemName() const { return m_strFileSystem; }
  const OvOSAL::OvString& GetRoot() const { return m_strRoot; }
  // Made with the root on first use; the volume info keeps one reference.
  CFVolumeInfo* GetFileViewVolume();

  OvOSAL::OvString m_strVolumeName;
  OvOSAL::OvString m_strFileSystem;
  OvOSAL::OvString m_strRoot;
  DWORD m_dwSerial = 0;
  bool m_bOffline = false;

 private:
  ~CDBVVolumeInfo();
  LONG m_nRefCount = 1;
  LONG m_nVolumeId;
  DWORD m_dwLocation;
  int m_nDriveType;
  CFVolumeInfo* m_pFileViewVolume = nullptr;
};

// The item of every library view: a file of the library by its id.
class CDBVFileItem : public CFVFileItem {
 public:
  CDBVFileItem(int fileId, CDBVVolumeInfo* volume);
  // Where the file came from (the library's recording-source code: 103 a
  // song scan, 104 a web-radio recording...); 0 when the row tells none.
  int GetSourceCode() const { return m_nSourceCode; }
  void SetSourceCode(int code) { m_nSourceCode = code; }

 private:
  int m_nSourceCode = 0;
};

class CDBVCore : public CFVCore, public IOVDBChangeListener {
 public:
  // connection: the library connection the worker reads on; null takes the
  // worker thread's connection of the library. relay: the change relay to
  // follow; null takes the process-wide one, which the core joins on the
  // worker with its first fill (making the relay opens the library, which
  // is never done on the GUI thread).
  explicit CDBVCore(ovdba::CDBAccess* connection = nullptr, COVDBChangeListenerAccu* relay = nullptr);
  ~CDBVCore() override;

  // The engine's thread: asks for an update on the GUI thread.
  void OnDatabaseChanged() override;

  // ---- GUI thread ----
  // The item of a file id (after a finished job), or null.
  CDBVFileItem* FindItem(int fileId) const;
  // Selects and shows the first item of the attached list with the id. When
  // there is none and `remember` is set, the id waits as the pending
  // selection (an update is requested) and is selected when it appears.
  CDBVFileItem* SelectFileID(int fileId, bool remember);
  bool HasPendingSelection() const { return m_bPendingSelection; }
  // Rejects the rows of files the views never show (file flags 1 and 2),
  // then the base reads the row.
  bool FillItem(CFVFileItem* item, ovdba::IOVDBDataSet* row) override;
  // Hides the files of other users of the machine (they stay items); a
  // change after the fill filters the items again.
  void SetOwnFilesOnly(bool on);
  bool IsOwnFilesOnly() const { return m_bOwnFilesOnly.load(); }
  // Where the fill reports its progress (none by default).
  void SetProgressManager(AsyncWorking::IProgressManager* manager) { m_pProgressManager = manager; }
  AsyncWorking::IProgressManager* GetProgressManager() const { return m_pProgressManager; }
  bool IsFilled() const { return m_bFilled; }
  // The relay whose changes the core follows (not counted), or null before
  // the first fill joined the process-wide one.
  COVDBChangeListenerAccu* GetRelay();
  // The view's base condition (files in folders of type 0 on volumes of
  // location 1 to 4, of the audio media type), with one reference.
  static bool BuildCondition(ovdba::IOVDBCondition** out);
  // Time of the last update's reading and sorting, in milliseconds.
  float GetUpdateMilliseconds() const { return m_fUpdateMilliseconds; }
  float GetSortMilliseconds() const { return m_fSortMilliseconds; }

 protected:
  // ---- worker ----
  void LoadItems(CFTFVSortingState* state) override;
  int CollectChanges(CFVChangeMap& map, CUpdateJob* job) override;
  bool MatchesItemFilter(CFTFVItem* item) override;
  int Refilter(int firstChanged, CFTFVCoreFilter* filter) override;
  void IndexItem(CFVFileItem* item) override;
  void UnindexItem(CFVFileItem* item) override;
  bool UpdateItem(CFVFileItem* fresh, CFVFileItem* existing, const CFTFVFilterMask& mask, CFVChangeMap& map) override;

  // Reads every file of the view once; the core counts as filled only when
  // the read succeeded. With a map the files enter as an update's new
  // items (the list is attached already). The number of items made.
  virtual int FillFromDatabase(CFVChangeMap* map);
  // The condition of the rows this view shows; the base condition here.
  virtual bool BuildViewCondition(ovdba::IOVDBCondition** out) { return BuildCondition(out); }
  // The cached volume info (the cache keeps one reference; not counted for
  // the caller), or null when the library's volume row does not give one.
  virtual CDBVVolumeInfo* GetVolumeInfo(LONG volumeId);
  // A new item of the row with one reference, or null.
  virtual CDBVFileItem* CreateItem(ovdba::IOVDBDataSet* row);
  // The library connection of the calling thread (not counted), or null.
  ovdba::CDBAccess* GetConnection();
  void RehashIfNeeded();
  void SetProgress(float percent);
  // The worker: joins the process-wide relay once (the core was made without one).
  void JoinProcessRelay();

  // ---- GUI thread ----
  void OnContentViewAttached(CContentViewAttachJob* job) override;
  void ApplyUpdate(CUpdateJob* job) override;
  void TakePendingSelection();

  std::unordered_map<int, CDBVFileItem*> m_itemMap;
  bool m_bFilled = false;
  std::map<LONG, CDBVVolumeInfo*> m_volumeCache;
  int m_nPendingSelectionId = 0;
  bool m_bPendingSelection = false;
  std::atomic<bool> m_bOwnFilesOnly{false};  // set on the GUI thread, read by the worker's filter
  std::atomic<bool> m_bRecheckOwners{false};  // the next filter run tests every item again
  float m_fSortMilliseconds = 0;
  float m_fUpdateMilliseconds = 0;

 private:
  class CChangeCall;
  ovdba::CDBAccess* m_pConnection = nullptr;  // counted, may be null
  // Counted; set by the constructor or, for the process-wide relay, by the
  // worker's first fill, and taken away by the destructor: under m_relayLock.
  COVDBChangeListenerAccu* m_pRelay = nullptr;
  std::mutex m_relayLock;
  bool m_bJoinRelay = false;     // under m_relayLock
  bool m_bRelayClosed = false;   // under m_relayLock
  AsyncWorking::IProgressManager* m_pProgressManager = nullptr;
  AsyncWorking::IProgressElement* m_pProgress = nullptr;
};
