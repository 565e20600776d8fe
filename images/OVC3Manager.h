#pragma once
// The configuration of the cover and photo-preview store, the one manager
// that hands out a media folder's container pair (COVC3Files), and the
// naming of the global-folder containers.
//
// The store belongs to the user: its folders lie below the user's local
// application data ("ORVEL\Common\Cache", "...\Database", "...\Cover") and
// are made readable by the user only; its values live in the user's part of
// the registry. Nothing of it is shared with other users of the machine.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "images/OVC3File.h"

class ICRM_OVC3;

class COVC3Config {
 public:
  COVC3Config();

  // Index 0 writes all values in index order, 1..14 one value.
  bool WriteDefaults(int index);
  void Load();

  bool IsEnabled() const { return m_enabled; }
  bool GetGlobalCacheMode() const { return m_globalCacheMode; }
  bool GetAutoClean() const { return m_autoClean; }
  std::uint16_t GetAutoCleanMaxDirSize() const { return m_maxDirSize; }
  const OvPath& GetGlobalCacheDir() const { return m_globalCacheDir; }
  const OvPath& GetDatabaseDir() const { return m_databaseDir; }
  void GetCoverSize(unsigned& width, unsigned& height) const {
    width = m_coverWidth;
    height = m_coverHeight;
  }
  void GetPhotoPreviewSize(unsigned& width, unsigned& height) const {
    width = m_previewWidth;
    height = m_previewHeight;
  }
  unsigned GetPhotoPreviewQuality() const { return m_previewQuality; }

  void SetEnabled(bool enabled);
  void SetAutoClean(bool autoClean);
  void SetGlobalCacheMode(bool mode, bool store);
  void SetGlobalCacheDir(const OvPath& folder);
  void SetAutoCleanMaxDirSize(std::uint16_t gib);
  // The usage statistics the setters tell of their changes (null: none).
  void SetUsageStatistics(ICRM_OVC3* statistics) { m_pStatistics = statistics; }

  // The default folders of the store (with a trailing backslash).
  static OvPath DefaultFolder(const wchar_t* leaf);
  // Creates ORVEL, Common and the leaf below the user's local application
  // data, each owner-only; true when the leaf exists afterwards.
  static bool CreateStoreFolder(const wchar_t* leaf);

 private:
  bool m_enabled = true;
  OvPath m_databaseDir;
  OvPath m_globalCacheDir;
  bool m_globalCacheMode = false;
  bool m_autoClean = true;
  std::uint16_t m_maxDirSize = 2;
  unsigned m_coverWidth = 512;
  unsigned m_coverHeight = 512;
  unsigned m_previewQuality = 80;
  unsigned m_previewWidth = 1024;
  unsigned m_previewHeight = 768;
  unsigned m_thumbQuality = 75;
  unsigned m_thumbWidth = 150;
  unsigned m_thumbHeight = 150;
  ICRM_OVC3* m_pStatistics = nullptr;
};

// One media folder's pair of containers (global-folder and folder-local),
// shared by the manager and every entry object that uses it.
class COVC3Files {
 public:
  COVC3Files(const OvPath& globalPath, const OvPath& localPath, unsigned driveType, std::uint32_t volumeSerial,
             bool globalFirst, unsigned fileLimit, unsigned bufferMode, int openKind,
             ICRM_OVC3* statistics = nullptr);
  ~COVC3Files();
  COVC3Files(const COVC3Files&) = delete;
  COVC3Files& operator=(const COVC3Files&) = delete;

  void AddRef();
  void Release();
  long GetUseCount() const { return m_useCount.load(); }
  std::uint32_t GetLastUse() const { return m_lastUse.load(); }
  bool IsValid() const { return m_valid; }

  int RemoveEntry(const OvPath& media);
  int ReadObject(const OvPath& media, void* buffer, std::uint16_t type, std::uint64_t& count);
  int GetObjectSize(const OvPath& media, std::uint16_t type, std::uint64_t& size);
  int GetFirstStamp(const OvPath& media, std::uint16_t type, std::uint64_t& value);
  int GetSecondStamp(const OvPath& media, std::uint16_t type, std::uint64_t& value);
  int WriteObject(const OvPath& media, const void* data, std::uint16_t type, std::uint64_t size,
                  std::uint64_t firstStamp, std::uint64_t secondStamp);
  int BeginEnumeration(std::uint16_t type);
  int NextEntry(std::wstring& name);
  int SetUnusable(bool unusable);
  void FlushAll();
  void CloseAll();
  void SetBufferMode(unsigned mode);
  unsigned GetBufferMode() const { return m_bufferMode; }
  const OvPath& GetGlobalPath() const { return m_globalPath; }
  const OvPath& GetLocalPath() const { return m_localPath; }

 private:
  void Touch();
  template <typename Op>
  int ForEach(bool write, bool all, Op op);

  bool m_valid = false;
  bool m_usesGlobal = false;
  bool m_usesLocal = false;
  bool m_globalFirst = false;
  COVC3File m_global;
  COVC3File m_local;
  std::list<COVC3File*> m_search;
  COVC3File* m_enumeration = nullptr;
  OvPath m_globalPath;
  OvPath m_localPath;
  unsigned m_bufferMode = 0;
  int m_openKind = 0;
  std::atomic<long> m_useCount{0};
  std::atomic<std::uint32_t> m_lastUse{0};
};

class COVC3Manager {
 public:
  // The one manager of the process, made on first use.
  static std::shared_ptr<COVC3Manager> GetInstance();
  // For tests: drops the process's manager (its pairs are flushed and closed
  // once the last holder lets go); the next GetInstance loads anew.
  static void ResetInstance();

  COVC3Manager();
  ~COVC3Manager();

  COVC3Files* GetFiles(const OvPath& media, unsigned driveType, std::uint32_t volumeSerial, int openKind);
  void RegisterFolder(const OvPath& folder, unsigned driveType, std::uint32_t volumeSerial, unsigned bufferMode);
  int FreeUnusedObjects();
  void PurgeGlobalCache();

  COVC3Config& Config() { return m_config; }
  // The usage statistics of the cache, for the configuration and every
  // container opened from now on; set once at start-up.
  void SetUsageStatistics(ICRM_OVC3* statistics);

  static std::wstring MakeContainerName(const OvPath& folder, unsigned driveType, std::uint32_t volumeSerial);
  void MakeContainerPaths(const OvPath& media, unsigned driveType, std::uint32_t volumeSerial, OvPath& globalPath,
                          OvPath& localPath) const;

  std::size_t OpenPairs() const;

 private:
  struct TOVC3FileNames {
    OvPath globalPath;
    OvPath localPath;
    unsigned driveType = 0;
    std::uint32_t volumeSerial = 0;
    unsigned bufferMode = 0;
  };

  // The files of the global cache folder, least recently accessed first,
  // and their sizes added up (the purge's list).
  struct COVC3GlobalFilesList {
    struct File {
      std::wstring path;
      std::uint64_t size = 0;
      std::uint64_t access = 0;
    };
    std::vector<File> files;
    std::uint64_t total = 0;
    // Before the first listed file whose access is not earlier.
    void Add(File file);
  };

  static std::wstring FolderKey(const OvPath& path);
  void MakeRoom();

  COVC3Config m_config;
  ICRM_OVC3* m_pStatistics = nullptr;
  mutable std::recursive_mutex m_lock;
  std::list<COVC3Files*> m_pairs;
  std::map<std::wstring, TOVC3FileNames> m_folders;
  static constexpr std::size_t kOpenPairLimit = 5;
};
