#pragma once
// IFilesAccumulation: the files a command works on (a list's selection,
// all its entries, or the records a content view collected), counted by
// kind incrementally and lazily: a presence query examines entries only
// until the answer is known, and the next query continues there.
// Reference counted (starting at 0); used on the interface thread.

#include <vector>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "media/FileInfoArray.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class IProgressDlg;

class IFilesAccumulation {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  virtual bool IsEmpty() = 0;
  virtual int GetCount() = 0;
  virtual void GetPath(OvOSAL::OvPath& out, int index) = 0;
  virtual void GetItemPath(OvOSAL::OvString& out, int index) = 0;
  // The entry's record with a reference, replacing (and releasing) what
  // `record` held; false and null when there is none.
  virtual bool GetFileInfo(int index, CFileInfo*& record) = 0;
  virtual bool PeekFileInfo(int index, CFileInfo*& record) = 0;

  virtual int GetFileCount() = 0;
  virtual bool HasFiles() = 0;
  virtual int GetParentEntry() = 0;
  virtual bool HasParentEntry() = 0;
  virtual int GetFolderCount() = 0;
  virtual bool HasFolders() = 0;
  virtual int GetAudioCount() = 0;
  virtual bool HasAudio() = 0;
  virtual int GetVideoCount() = 0;
  virtual bool HasVideo() = 0;
  virtual int GetPictureCount() = 0;
  virtual bool HasPictures() = 0;
  virtual int GetVirtualCount() = 0;
  virtual bool HasVirtual() = 0;
  virtual int GetPlainAudioCount() = 0;
  virtual bool HasPlainAudio() = 0;
  virtual int GetNonState5AudioCount() = 0;
  virtual bool HasNonState5Audio() = 0;
  virtual int GetType33Count() = 0;
  virtual bool HasType33() = 0;
  virtual int GetCDTrackCount() = 0;
  virtual bool HasCDTracks() = 0;
  virtual int GetAudioStreamCount() = 0;
  virtual bool HasAudioStreams() = 0;
  virtual int GetAudioRegionCount() = 0;
  virtual bool HasAudioRegions() = 0;
  virtual int GetPlaylistCount() = 0;
  virtual bool HasPlaylists() = 0;
  virtual int GetLibraryTextCount() = 0;
  virtual bool HasLibraryText() = 0;
  virtual int GetFolderWithoutFlagACount() = 0;
  virtual bool HasFolderWithoutFlagA() = 0;

  virtual int RemoveFolders() = 0;
  virtual int ExpandPlaylists() = 0;
  virtual int ExpandFolders(HWND owner) = 0;
  // Checks that every entry's file can be reached (removing the others
  // when asked); true when not stopped and the list is not empty.
  virtual bool CheckAvailability(bool remove, HWND owner) = 0;
  virtual bool CopyTo(CFileInfoArray& target, HWND owner) = 0;
  virtual void Reset() = 0;
  virtual void AccumulateAll() = 0;
  // Counts until *stop is non-zero or every entry is counted; returns
  // whether *stop is non-zero.
  virtual bool Accumulate(const int* stop) = 0;

 protected:
  virtual ~IFilesAccumulation() = default;
};

class CFilesAccumulationImpl : public IFilesAccumulation {
 public:
  LONG AddRef() override;
  LONG Release() override;
  bool IsEmpty() override { return GetCount() == 0; }

  int GetFileCount() override { return All(m_nFiles); }
  bool HasFiles() override { return Any(m_nFiles); }
  int GetParentEntry() override { return All(m_nParentEntry); }
  bool HasParentEntry() override { return Any(m_nParentEntry); }
  int GetFolderCount() override { return All(m_nFolders); }
  bool HasFolders() override { return Any(m_nFolders); }
  int GetAudioCount() override { return All(m_nAudio); }
  bool HasAudio() override { return Any(m_nAudio); }
  int GetVideoCount() override { return All(m_nVideo); }
  bool HasVideo() override { return Any(m_nVideo); }
  int GetPictureCount() override { return All(m_nPictures); }
  bool HasPictures() override { return Any(m_nPictures); }
  int GetVirtualCount() override { return All(m_nVirtual); }
  bool HasVirtual() override { return Any(m_nVirtual); }
  int GetPlainAudioCount() override { return All(m_nPlainAudio); }
  bool HasPlainAudio() override { return Any(m_nPlainAudio); }
  int GetNonState5AudioCount() override { return All(m_nNonState5Audio); }
  bool HasNonState5Audio() override { return Any(m_nNonState5Audio); }
  int GetType33Count() override { return All(m_nType33); }
  bool HasType33() override { return Any(m_nType33); }
  int GetCDTrackCount() override { return All(m_nCDTracks); }
  bool HasCDTracks() override { return Any(m_nCDTracks); }
  int GetAudioStreamCount() override { return All(m_nAudioStreams); }
  bool HasAudioStreams() override { return Any(m_nAudioStreams); }
  int GetAudioRegionCount() override { return All(m_nAudioRegions); }
  bool HasAudioRegions() override { return Any(m_nAudioRegions); }
  int GetPlaylistCount() override { return All(m_nPlaylists); }
  bool HasPlaylists() override { return Any(m_nPlaylists); }
  int GetLibraryTextCount() override { return All(m_nLibraryText); }
  bool HasLibraryText() override { return Any(m_nLibraryText); }
  int GetFolderWithoutFlagACount() override { return All(m_nFoldersWithoutFlagA); }
  bool HasFolderWithoutFlagA() override { return Any(m_nFoldersWithoutFlagA); }

  bool CheckAvailability(bool remove, HWND owner) override;
  bool CopyTo(CFileInfoArray& target, HWND owner) override;
  void Reset() override;
  void AccumulateAll() override;
  bool Accumulate(const int* stop) override;

  // How many entries the counters describe (the next index to count).
  int GetCountedIndex() const { return m_nNext; }

 protected:
  CFilesAccumulationImpl() = default;
  // Counts entry `index` into the counters.
  virtual void CountEntry(int index);
  // The record to check for entry `index` with a reference (a copy where a
  // correction must not stick); null when the entry yields none.
  virtual CFileInfo* GetRecordForCheck(int index);
  virtual void RemoveEntry(int index) = 0;
  void CountRecord(const CFileInfo& record);
  // Opens the progress dialog (dialog 3094, text 17047) through the host.
  static IProgressDlg* OpenProgressDialog(IProgressDlg* existing, HWND owner);
  static void CloseProgressDialog(IProgressDlg* dialog);

  int m_nFiles = 0;
  int m_nParentEntry = 0;
  int m_nFolders = 0;
  int m_nAudio = 0;
  int m_nVideo = 0;
  int m_nPictures = 0;
  int m_nVirtual = 0;
  int m_nPlainAudio = 0;
  int m_nNonState5Audio = 0;
  int m_nType33 = 0;
  int m_nCDTracks = 0;
  int m_nAudioStreams = 0;
  int m_nAudioRegions = 0;
  int m_nPlaylists = 0;
  int m_nLibraryText = 0;
  int m_nFoldersWithoutFlagA = 0;
  volatile LONG m_lRefCount = 0;
  int m_nNext = 0;

 private:
  int All(const int& counter) { AccumulateAll(); return counter; }
  bool Any(const int& counter) { Accumulate(&counter); return counter != 0; }
};

// Over a CFileInfoArray that a content view fills through GetArray.
class CFileInfoArrayEx : public CFilesAccumulationImpl {
 public:
  CFileInfoArrayEx() = default;
  // Resets the counters and hands out the list to fill.
  CFileInfoArray& GetArray();

  int GetCount() override { return m_Array.GetCount(); }
  void GetPath(OvOSAL::OvPath& out, int index) override;
  void GetItemPath(OvOSAL::OvString& out, int index) override;
  bool GetFileInfo(int index, CFileInfo*& record) override;
  bool PeekFileInfo(int index, CFileInfo*& record) override { return GetFileInfo(index, record); }
  int RemoveFolders() override;
  int ExpandPlaylists() override;
  int ExpandFolders(HWND owner) override;
  // Shares the records (no copies); true when the target then holds as
  // many records as this list.
  bool CopyTo(CFileInfoArray& target, HWND owner) override;

 protected:
  void RemoveEntry(int index) override { m_Array.RemoveAt(index); }

 private:
  CFileInfoArray m_Array;
};

// What the accumulation needs of a file list's item (CFVFileItem).
class IFileListItem {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  // The item's record with a new reference; null when it has none (the
  // library has no entry for it).
  virtual CFileInfo* GetFileInfo() = 0;
  // The type code of the file name's extension; 0 without one.
  virtual UINT GetFileType() = 0;
  virtual void GetPath(OvOSAL::OvPath& out) = 0;
  virtual void GetItemPath(OvOSAL::OvString& out) = 0;
  virtual bool IsFolder() = 0;  // false for every file-list item
  virtual bool IsParentEntry() = 0;
  virtual bool IsVirtual() = 0;
  virtual bool IsRegion() = 0;
  virtual bool HasLibraryText() = 0;
  // The first flag byte (bit 0x04 clear: an analysis state other than 5).
  virtual BYTE GetItemFlags() = 0;

 protected:
  virtual ~IFileListItem() = default;
};

// Over list items of a file list; records are fetched only when asked for.
class CFVFilesAccumulation : public CFilesAccumulationImpl {
 public:
  CFVFilesAccumulation() = default;
  ~CFVFilesAccumulation() override;
  void Add(IFileListItem* item);

  int GetCount() override { return static_cast<int>(m_Entries.size()); }
  void GetPath(OvOSAL::OvPath& out, int index) override;
  void GetItemPath(OvOSAL::OvString& out, int index) override;
  bool GetFileInfo(int index, CFileInfo*& record) override;
  bool PeekFileInfo(int index, CFileInfo*& record) override;
  int RemoveFolders() override { return 0; }
  int ExpandPlaylists() override { return 0; }
  int ExpandFolders(HWND) override { return 0; }

 protected:
  void CountEntry(int index) override;
  CFileInfo* GetRecordForCheck(int index) override;
  void RemoveEntry(int index) override;

 private:
  struct Entry {
    IFileListItem* item;
    CFileInfo* record;
  };
  std::vector<Entry> m_Entries;
};
