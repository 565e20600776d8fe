#pragma once
// The one cover cache of the program: it finds the cover of a media file
// (the picture in the file's own tag, else the folder's picture), keeps the
// decoded covers of recently used files in memory, keeps the encoded covers
// in the cover store under their cover id (the file's library id), and
// draws a cover into a device context. Lists, panels and the tag writer ask
// it; listeners hear when a cover changed.
//
// A file without a library id has no place in the store: its cover is
// found and decoded the same way but kept in memory only.
//
// The library keeps which files have a cover of their own and whose cover
// search is done (images/CoverLibrary.h); background scans of folders and
// of the whole library fill the store from tag and folder pictures so that
// lists find the albums' covers without opening each file.
//
// Lock order: the store lock before the map lock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Singleton.h"
#include "foundation/ThreadSynchronizer.h"
#include "images/OVC3Objects.h"
#include "platform/win32/Windows.h"
#include "skin/drawing/DIB.h"

class CFileInfo;
class COvID3v2Core;

class CCoverCacheItem {
 public:
  std::uint64_t GetKey() const { return m_key; }
  const std::wstring& GetSourcePath() const { return m_sourcePath; }
  bool HasBitmap() const { return !m_bitmap.IsEmpty(); }
  bool IsDefault() const { return m_default; }
  // A placeholder whose picture is still being loaded in the background.
  bool IsLoading() const { return m_loading; }
  // (0, 0) without a picture.
  void GetSize(LONG& width, LONG& height) const;
  // Draws into (left, top, right, bottom). With keepAspect a picture that
  // fits keeps its size, a larger one is scaled to fit, and it is centred;
  // without, it is drawn at the top left no larger than the area (its
  // width also no larger than the area's height). The rectangle drawn goes
  // to `drawn` when given.
  bool Draw(HDC dc, int left, int top, int right, int bottom, RECT* drawn, bool keepAspect) const;
  // The picture as a packed DIB (header, then bottom-up 24-bit rows).
  bool GetPackedDib(std::vector<BYTE>& dib) const;

 private:
  friend class CCoverCache;
  std::uint64_t m_key = 0;
  std::wstring m_mediaPath;  // the file asked for (memory-only items)
  std::wstring m_sourcePath;
  COV_DIB m_bitmap;
  std::uint32_t m_useStamp = 0;
  bool m_default = false;
  bool m_loading = false;
  bool m_evicted = false;  // under the map lock
  // The file the picture came from as it was when it was read: a cached
  // picture whose file changed since is read again.
  std::wstring m_checkPath;
  std::uint64_t m_checkSize = 0, m_checkTime = 0;
  DWORD m_checkedAt = 0;
};

// The cache's own view of an item: the placeholder of a background load
// and the loaded picture that replaces it.
using CCoverCacheItemInt = CCoverCacheItem;

using CoverItemPtr = std::shared_ptr<const CCoverCacheItem>;

// (The file lists have their own, smaller listener of the same cache:
// views/lists/CoverCache.h.)
class ICoverCacheItemListener {
 public:
  virtual ~ICoverCacheItemListener() = default;
  // A cover was stored, replaced or withdrawn; the item is the new one, or
  // null when the cover went away. Listeners drop what they hold and ask
  // again.
  virtual void OnCoverItemChanged(const CoverItemPtr& item) = 0;
};

// Listeners are told on the GUI thread: a change made on another thread
// (a tag write on the thread pool) is posted there.
class CCoverCache : public IBitmapAllocatorCover, private CThreadSynchronizer {
 public:
  static constexpr std::size_t kCapacity = 50;
  // How long a cached picture is trusted before its file is looked at again.
  static constexpr DWORD kRecheckMs = 1000;

  // The process's cache, made on first use.
  static CCoverCache* GetInstance();
  // The picture objects the cover store fills on a load: a new picture of
  // `bytes` bytes (at most the store's largest object), false when none.
  bool Allocate(IBitmapAbstractionCover** out, std::size_t bytes) override;
  // Drops the cache (application closing, tests).
  static void DestroyInstance();

  // The cover of a record: its own picture or its folder's; false when the
  // record is a stream or URL or has no cover. With wantDefault the default
  // cover answers when there is none.
  bool GetCoverItem(const CFileInfo& record, CoverItemPtr& item, bool wantDefault = false);
  //
  // With `background` a cover not yet in memory is loaded on one of the
  // cache's load threads (the newest request first) and the call answers at
  // once: the default cover on the first request when wanted, nothing while
  // the load runs; the listeners hear when the picture is there. Painting
  // code asks so; callers that need the picture now (printing) do not.
  bool GetCoverItemForPath(const std::wstring& mediaPath, std::uint64_t coverId, CoverItemPtr& item,
                           bool wantDefault = false, bool background = false);
  // A stored cover by its id, without looking at any file.
  bool GetOrLoadItem(std::uint64_t coverId, CoverItemPtr& item, bool wantDefault = false, bool background = false);
  // "Versatile\Cover-default.png" of the skin folder; false while there is none.
  bool GetDefaultItem(CoverItemPtr& item);
  // The default cover's picture size, (0, 0) without one.
  void GetDefaultCoverSize(LONG& width, LONG& height);
  // The room list cells keep for a cover.
  static SIZE GetCoverCellSize() { return SIZE{64, 64}; }
  bool DrawDefaultCover(HDC dc, const RECT& area, RECT* drawn, bool keepAspect);
  // Whether the record (or the library record of the path) has a cover
  // and the store holds its picture.
  bool HasCover(const CFileInfo& record);
  bool HasCoverForPath(const std::wstring& path);
  // Drops the cached picture of a cover id; its holders are told (on the
  // GUI thread) and ask again.
  void InvalidateCover(std::uint64_t coverId);
  // Whether the cache knows the cover: the store holds a picture for the id.
  static bool IsInStore(std::uint64_t coverId);

  bool DrawCover(const CFileInfo& record, HDC dc, const RECT& area, RECT* drawn, bool keepAspect, bool useDefault);
  bool DrawCoverById(std::uint64_t coverId, HDC dc, const RECT& area, RECT* drawn, bool keepAspect, bool useDefault,
                     bool background = false);

  // A picture file as the own cover of a record (audio files with a
  // library id); the picture file's size and time are its stamps.
  bool SetCoverFromFile(const CFileInfo& record, const std::wstring& picturePath);
  // Encoded picture bytes (a tag picture just written) as the own cover.
  bool SetCoverFromPicture(const CFileInfo& record, const std::vector<BYTE>& bytes, std::uint32_t format);
  bool RemoveCover(const CFileInfo& record);
  // The stored, undecoded picture of the record's cover.
  bool GetCoverData(const CFileInfo& record, std::vector<BYTE>& bytes);
  // Drops cached items taken from or made for this path (after file
  // operations) so that the next request looks again.
  void ForgetSourcePath(const std::wstring& path);

  void AddListener(ICoverCacheItemListener* listener);
  void RemoveListener(ICoverCacheItemListener* listener);

  // The folder picture among the pictures of a folder (in listing order):
  // a single one as it is; else the last whose full path contains "front",
  // "cover" or "!" (case ignored); else the first.
  static std::wstring PickFolderImage(const std::vector<std::wstring>& pictures);
  // The picture of the media file's folder that may stand as its cover, or
  // empty: only in folders that hold audio files, at most 3 videos, fewer
  // videos than audio files and no more pictures than audio files, and
  // fewer than 30 audio files.
  static std::wstring FolderPictureFor(const std::wstring& mediaPath);
  // The front cover (else the first picture) of an MP3 file's ID3v2 tag,
  // or the cover atom of an MP4 file.
  static bool ReadTagPicture(const std::wstring& mediaPath, CBitmapCover& picture);

  // The tag library the cache reads with (the program's own by default).
  static void SetId3Core(COvID3v2Core* core);

  // The cover id of a record: its library file id, 0 without one.
  static std::uint64_t CoverIdOf(const CFileInfo& record);

  // ---- the library's cover ids and the background scans ----
  // The record's cover as the library keeps it: its own id when its
  // own-cover flag is set, else its album's cover file (fromAlbum). The
  // search is done unless the row's cover-search flags lack a bit. False
  // (no cover id) when the library has no row or no cover for it.
  bool ReadCoverRecord(const CFileInfo& record, std::uint64_t& coverId, bool& fromAlbum, bool& searchDone);
  // ReadCoverRecord; a cover whose search is not done queues a scan of
  // the record's folder (MP3 and MP4 files that are not regions).
  bool LookUpCover(const CFileInfo& record, std::uint64_t& coverId);
  // Queues a scan of one folder (false for an empty path or after the
  // scans were stopped); a folder already waiting is not queued twice.
  bool QueueFolderScan(const std::wstring& folder);
  // Queues the library scan: every folder with MP3 or AAC files whose
  // cover search is not done is scanned.
  bool QueueLibraryScan();
  // No scan or background load is waiting or running.
  bool IsIdle();
  // Waits until IsIdle, at most `milliseconds`; false when time ran out.
  bool WaitUntilIdle(DWORD milliseconds);
  // Ends the scans: the waiting ones are dropped, the running one ends,
  // and no new one is queued (the program closes).
  void StopScans();

  // The scans' steps, run on the scan thread (and by tests directly).
  // One folder: the tag pictures of its files whose search is not done
  // are stored as their own covers; files without one take the folder's
  // picture (the rules of FolderPictureFor) unless their album's cover is
  // already one of the folder's; the library's flags follow.
  void ScanFolder(const std::wstring& folder);
  void ScanLibrary();
  // Removes the stored covers of files that no longer claim their own.
  void PurgeOrphans();
  // Sets the own-cover and cover-search flags of the record (registering
  // the file in the library first when it has no id); the id in fileId.
  bool PrepareOwnCover(CFileInfo& record, int& fileId);
  // Stores the tag picture of an MP3 or MP4 file as its own cover; the
  // cover-search flags are set in every case. True when a picture was stored.
  bool ExtractTagCover(CFileInfo& record);

  // Told on the GUI thread when a scan changed the covers of a folder's files.
  using FolderCoversChanged = void (*)(const wchar_t* folder);
  static void SetFolderCoversChanged(FolderCoversChanged notice);

 private:
  CCoverCache();
  ~CCoverCache() override;
  void OnSynchronize(DWORD argument) override;
  void Tell(const CoverItemPtr& item);
  // Tells the listeners of an item, on the GUI thread.
  void Announce(const CoverItemPtr& item);
  // Looks at the picture's file now.
  static void Stamp(CCoverCacheItem& item);
  // Finds or loads the cover under `key`: the stored one by id (checked
  // against its file when mediaPath is given), else the file's own.
  std::shared_ptr<CCoverCacheItem> LoadItem(const std::string& key, std::uint64_t coverId,
                                            const std::wstring& mediaPath);
  // A background load of one placeholder (on a load thread).
  struct SLoadTask {
    std::string key;
    std::uint64_t coverId = 0;
    std::wstring mediaPath;
    std::shared_ptr<CCoverCacheItem> placeholder;
  };
  void LoadItemTask(const SLoadTask& task);
  void LoadThread();
  bool PostLoad(SLoadTask task);
  // Puts a loaded item in place of its placeholder (false when the
  // placeholder was evicted or withdrawn meanwhile) and tells the listeners.
  bool PublishItem(const SLoadTask& task, const std::shared_ptr<CCoverCacheItem>& item);

  // Finds the cover of a file, stores it under the id (when not 0) and
  // decodes it; null when the file has none.
  std::shared_ptr<CCoverCacheItem> Extract(const std::wstring& mediaPath, std::uint64_t coverId);
  std::shared_ptr<CCoverCacheItem> LoadStored(std::uint64_t coverId, const std::wstring& mediaPath);
  static std::shared_ptr<CCoverCacheItem> Decode(const IBitmapAbstractionCover& picture, std::uint64_t key);
  CoverItemPtr Publish(const std::string& key, std::shared_ptr<CCoverCacheItem> item);
  // known: the key is in memory; loading: it is a placeholder; stale: a
  // picture whose file changed was dropped.
  bool Lookup(const std::string& key, CoverItemPtr& item, bool& known, bool* loading = nullptr,
              bool* stale = nullptr);
  void Invalidate(const std::string& key, const CoverItemPtr& replacement);
  bool StoreOwnCover(const CFileInfo& record, CBitmapCover& picture, std::uint64_t size, std::uint64_t time);
  static std::string IdKey(std::uint64_t coverId);
  static std::string PathKey(const std::wstring& path);

  std::recursive_mutex m_storeLock;
  std::recursive_mutex m_mapLock;
  // Known covers by key; a null item means "looked, has no cover".
  std::map<std::string, std::shared_ptr<CCoverCacheItem>> m_items;
  std::shared_ptr<CCoverCacheItem> m_default;
  std::uint32_t m_clock = 0;
  std::mutex m_listenerLock;
  std::vector<ICoverCacheItemListener*> m_listeners;
  std::vector<CoverItemPtr> m_untold;  // under m_listenerLock

  // The scan queue (folder scans and library scans), served one at a
  // time, in order, by the cache's scan thread.
  struct SScanTask {
    bool library = false;
    std::wstring folder;
  };
  void ScanThread();
  bool Queue(SScanTask task);
  void TellFolderChanged(const std::wstring& folder);
  // The program closes: a running scan ends between two files.
  bool Stopping();
  // A stored cover that cannot be loaded: a row claiming it loses its
  // own-cover flag, and a row whose search is not done has its folder scanned.
  void RepairMissing(std::uint64_t coverId);
  std::mutex m_scanLock;
  std::condition_variable m_scanWake;
  std::deque<SScanTask> m_scans;  // under m_scanLock
  int m_pending = 0;              // queued and running, under m_scanLock
  bool m_stopScans = false;       // under m_scanLock
  bool m_purgeDone = false;       // under m_scanLock
  std::thread m_scanThread;
  std::deque<SLoadTask> m_loads;  // under m_scanLock, the newest at the front
  std::vector<std::thread> m_loadThreads;
  static constexpr std::size_t kLoadThreads = 2;
  // The scans end when the program closes, before the library does.
  struct SClosing : IApplicationClosingListener {
    CCoverCache* cache = nullptr;
    void OnApplicationClosing() override { cache->StopScans(); }
  } m_closing;
  std::vector<std::wstring> m_changedFolders;  // under m_listenerLock
};
