#pragma once
// CKavrelPlextonImpl: the process's one owner of the music-analysis server.
// It binds the server, checks its version, opens (or creates) the session
// file, guards the session against other programs through a machine-wide
// mutex and answers similarity queries over it. The instance is created,
// initialised and dropped only on the thread "Plexton SDK HotFix"; every
// other thread reaches it through Acquire and the scoped CKavrelPlextonLock.
//
// Lock order: the acquire lock, then the instance lock; the removal lock
// only inside the instance lock (flush) or alone (queue), never the other
// way round. The copy lock guards only the published session copy, so
// Abort reaches the server while another thread holds the instance lock.
// The thread lock guards the thread's handle and the process's instance
// pointer; it is taken last and only for those, never while waiting for
// the thread or while an instance initialises.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/OvCriticalSection.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CKavrelAudioChamber;
class CKavrelParameters2;
class CKavrelRespond2;
struct CKavrelVisCache;
struct IPlextonAttributeValues;
struct IPlextonCallback;
struct IPlextonRoot;
struct IPlextonSession;
struct IPlextonTrackEnumerator;
struct IPlextonTrackList;

// Answers of a query, appended in the server's order (each with one
// reference the list's owner releases).
using TKavrelRespondList = std::vector<CKavrelRespond2*>;

// The owner of a search callback: a counted object asked about every
// candidate of a filtered query (true keeps it; the weight, 1.0 on entry,
// scales its similarity).
class IKavrelSearchOwner {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual bool OnSearchCandidate(ULONG tuidLow, ULONG tuidHigh, float* weight) = 0;

 protected:
  ~IKavrelSearchOwner() = default;
};

// A restriction holder: the candidate TUIDs of a query.
struct CKavrelRestriction {
  IPlextonTrackList* m_pTrackList = nullptr;
};

// Notices the owner posts without waiting for an answer: 60058 when an
// older program holds the older session, 60134 when an older session could
// not be taken over and a fresh one was started. By default the program's
// information box, posted from any thread; null restores that.
using KavrelNoticeSink = void (*)(UINT id, const wchar_t* text, UINT flags);
void SetKavrelNoticeSink(KavrelNoticeSink sink);

class CKavrelPlextonImpl {
 public:
  enum { kModeNormal = 0, kModeExclusive = 1 };

  HRESULT QueryInterface(const void* iid, void** out);
  ULONG AddRef();
  ULONG Release();

  // ---- owner ----
  bool Initialise();
  bool AcquireDatabaseAccess();
  bool OpenSession();
  void Unload();
  void DiscardSession();
  void CleanUpSession();
  void Abort();
  static void GetSessionFilePath(OvOSAL::OvString& path);
  // The machine-wide guard of the session file: the programs that share the
  // file (one library) take turns on it.
  static void GetSessionGuardName(OvOSAL::OvString& name);
  static ULONGLONG GetSdkVersion();
  static DWORD GetScanLength();
  static void SetScanLength(DWORD milliseconds);
  // Forgets every analysis: under the exclusive guard the session is
  // discarded and its file deleted, then every file the library marks
  // analysed loses the mark (bits 0 and 1 of its stream flags). False when
  // the library could not be read or a mark stayed. The scan engine's part
  // (its jobs stopped first, a library check queued after) is
  // ResetAllSimilarityAnalyses's (KavrelAnalyseSelection.h).
  static bool ResetAllAnalyses();
  bool IsReady() const { return m_bReady != 0; }
  bool IsChanged() const { return m_bChanged != 0; }

  // ---- thread, shared instance, scoped access ----
  // A new reference to the ready instance in `out` (true); in exclusive
  // mode with no ready instance: true, `out` null, the acquire lock held.
  // The GUI thread serves what other threads send it while it waits (the
  // thread's questions to the user need that).
  static bool Acquire(CKavrelPlextonImpl** out, int mode);
  bool LockIfReady();
  void UnlockIfReady(bool force);
  static bool IsAlive();
  bool ClearChanged();
  // At program exit: ends the thread and drops the instance; no thread is
  // started again. The thread is given kShutdownWaitMs: one that has not
  // ended by then (a create request still waiting for the instance lock or
  // for the user's answer) is logged and keeps the instance, false; a later
  // call finishes the shut-down.
  static bool Shutdown();
  static constexpr DWORD kShutdownWaitMs = 5000;
  // Lets a shut-down instance start again on the next request, as in a
  // fresh process (its first open compares the session with the library
  // again): for tests that begin with no instance in a process that
  // already had one.
  static void AllowRestartAfterShutdown();
  void FlushPendingRemovals();
  static void QueueTrackRemoval(ULONGLONG tuid);
  static void QueueFileForAnalysis(CFileInfo& file);

  // ---- queries ----
  static bool TuidToFileId(ULONGLONG tuid, DWORD& fileId);
  static ULONGLONG FileIdToTuid(DWORD fileId);
  bool FindSimilar(CFileInfo* source, CKavrelParameters2& parameters, TKavrelRespondList& results,
                   CKavrelRestriction* restriction, ULONGLONG tuid, IPlextonCallback* filter);
  bool FindSimilarToAnalysis(CKavrelAudioChamber* source, CKavrelParameters2& parameters,
                             TKavrelRespondList& results, CKavrelRestriction* restriction, IPlextonCallback* filter);
  bool FindByParameters(CKavrelParameters2& parameters, TKavrelRespondList& results, CKavrelRestriction* restriction,
                        IPlextonCallback* filter);
  int GetHalfTrackCount();
  // The session's tracks (0 without a ready session): no query answers more.
  int GetMaxResults();
  // A filter callback for `owner`, handed out with one reference; false
  // when `out` is missing or set, without owner or ready instance.
  bool CreateSearchCallback(IKavrelSearchOwner* owner, IPlextonCallback** out);
  // The library file ids of the session's tracks that the library knows as
  // analysed; the session's track count, or -1.
  int CollectAnalysedFiles(std::vector<DWORD>* fileIds);
  static bool IsTrackAnalysedInLibrary(ULONGLONG tuid, DWORD& fileId);
  // After the first open of a process: library files marked analysed whose
  // track the session lacks lose the mark; session tracks the library does
  // not know as analysed leave the session.
  void SynchronizeWithLibrary();
  // The profiles of the tracks the session accepts into the first free
  // "PUs_<n>.ses3" of the temporary folder, whose path `path` receives.
  bool ExportProfiles(const ULONGLONG* tuids, int count, OvOSAL::OvString& path, IPlextonCallback* filter);
  // The library's word on a file: its TUID when the library marks it
  // analysed, else 0.
  static ULONGLONG GetAnalysedTuid(DWORD fileId);

  // ---- analysis of one file ----
  bool CreateAudioChamber(CKavrelAudioChamber** out);
  // The chamber stored a track: its visualisation row is stale.
  void NoteTrackStored(ULONGLONG tuid);

  // ---- attribute axes and the visualisation cache ----
  // The ten axes, ascending by id: 1010 and 1011 (genre and style, not
  // shown), then the visual ones 2090 to 2760. The index of an id, or -1.
  static int GetAxisIndex(int axisId);
  // For a negative id the first axis (visual-only: the first visual one);
  // otherwise the one after the given (visual-only: -1 when that one is not
  // visual); -1 for an unknown or the last id.
  static int NextKavrelAxis(int axisId, bool visualOnly);
  // The axis's name and the texts of its two ends; for an unknown id the
  // text "AXIS <id> - the name can't be found in the resource!" and false.
  static bool GetKavrelAxisName(int axisId, OvOSAL::OvString& name);
  static bool GetKavrelAxisLabels(int axisId, OvOSAL::OvString& low, OvOSAL::OvString& high);
  // The track's value on the axis from the cache (filled on first use:
  // from the file when it fits the session, else from the server); -1.0
  // for an unknown axis or track, or when the cache cannot be filled.
  float GetKavrelAxisValue(int axisId, ULONGLONG tuid);
  // A track analysed since the cache was filled (under the instance lock).
  void AddPendingAddition(ULONGLONG tuid);
  // The cache file "VisSavedCache.dat" beside the session file, when that
  // is a full path and exists (its last-write time is kept); else none.
  void BindVisCache(const OvOSAL::OvString& sessionPath);
  // The file may be loaded at the next use, when it exists and `enable`.
  void MarkVisCacheForLoad(bool enable, int expectedRows);
  // Writes the rows and the session file's current time when they changed;
  // a write that fails leaves no file.
  void SaveVisCache(const OvOSAL::OvString& sessionPath);
  void ResetVisCache();
  void RemoveVisCacheRow(ULONGLONG tuid);
  // Fills the cache when it is not (under the instance lock); its validity.
  bool EnsureVisCache();
  const OvOSAL::OvString& GetVisCachePath() const;
  int GetVisCacheRowCount() const;

  // The server's objects, for the chamber (under the rules above).
  IPlextonRoot* GetRoot() const { return m_pRoot; }
  IPlextonSession* GetSession() const { return m_pSession; }
  void SetChanged() { m_bChanged = 1; }

  // Live objects (the check at exit).
  static long GetLiveInstances();

 private:
  CKavrelPlextonImpl();
  ~CKavrelPlextonImpl();
  CKavrelPlextonImpl(const CKavrelPlextonImpl&) = delete;
  CKavrelPlextonImpl& operator=(const CKavrelPlextonImpl&) = delete;

  enum class ESource { kFile, kAnalysis, kParameters };
  bool QueryCore(ESource kind, CFileInfo* file, CKavrelAudioChamber* chamber, CKavrelParameters2& parameters,
                 TKavrelRespondList& results, CKavrelRestriction* restriction, ULONGLONG tuid,
                 IPlextonCallback* filter);
  void DropSessionCopy();
  // An older session beside the session path: converted under the older
  // programs' mutex with the migration callback, opened into m_pSession;
  // false (and no session, the half-written file deleted) otherwise.
  bool ConvertOlderSession(const OvOSAL::OvString& older, const OvOSAL::OvString& path, BSTR session,
                           BSTR configuration);
  // Makes the server's root through its class factory, checks its version
  // against the module's and gives it its data folder; false (the module
  // freed) otherwise.
  bool BindServerRoot();
  bool AppendVisRows(IPlextonTrackList* list);
  bool FillVisAxis(IPlextonAttributeValues* values, int index);
  bool LoadVisCacheFile();
  void FreeModule();

  static UINT ThreadProc(LPVOID);
  // The thread's answer to a create request: the instance made when there
  // is none, initialised, and dropped again when that failed.
  static void ServeCreateRequest();
  static void StartThread();
  friend class CKavrelPlextonLock;

  HANDLE m_hDatabaseMutex = nullptr;
  std::atomic<ULONG> m_nRefs{0};
  std::atomic<BYTE> m_bReady{0};
  OvOSAL::OvCriticalSection m_lock;  // the instance lock
  IPlextonRoot* m_pRoot = nullptr;
  IPlextonSession* m_pSession = nullptr;
  OvOSAL::OvCriticalSection m_copyLock;
  IPlextonSession* m_pSessionCopy = nullptr;
  std::atomic<BYTE> m_bChanged{0};
  std::vector<ULONGLONG> m_pendingAdditions;
  bool m_bCacheValid = false;
  std::unique_ptr<CKavrelVisCache> m_pVisCache;
  bool m_bEnumerating = false;
  IPlextonTrackEnumerator* m_pEnumerator = nullptr;
};

// The scoped access: non-null Get() means a ready instance whose lock is
// held until the guard ends. In exclusive mode the session is discarded
// (its file deleted) and nobody can open one until the guard ends.
class CKavrelPlextonLock {
 public:
  explicit CKavrelPlextonLock(int mode = CKavrelPlextonImpl::kModeNormal);
  ~CKavrelPlextonLock();
  CKavrelPlextonLock(const CKavrelPlextonLock&) = delete;
  CKavrelPlextonLock& operator=(const CKavrelPlextonLock&) = delete;
  CKavrelPlextonImpl* Get() const { return m_pInstance; }
  CKavrelPlextonImpl* operator->() const { return m_pInstance; }

 private:
  CKavrelPlextonImpl* m_pInstance = nullptr;
  bool m_bLocked = false;
  int m_nMode;
};
