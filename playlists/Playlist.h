#pragma once
// CPlaylist: the playlist document, an ordered list of items with a few
// document values, loaded and saved by format id (1 the own XML format,
// 2 XSPF, 3 the debug dump). CFormatBase is the interface of a format,
// CPerformanceLogger times a load or save into the document.

#include <vector>

#include "playlists/Item.h"

namespace OvPlaylist {

class CPlaylist;

class CFormatBase {
 public:
  virtual ~CFormatBase() = default;
  virtual bool Read(const OvOSAL::OvURL& url, CPlaylist& playlist) = 0;
  virtual bool Write(const OvOSAL::OvURL& url, CPlaylist& playlist) = 0;
  virtual WORD GetVersion() const { return 0; }
};

class CPlaylist {
 public:
  enum EFormat { eFormatOv = 1, eFormatXSPF = 2, eFormatDebug = 3 };

  CPlaylist() = default;
  virtual ~CPlaylist() = default;

  // Hooks for derived documents; AddItem stores an item only when
  // AcceptItem answers true.
  virtual bool OnItemHook(CItem&) { return true; }
  virtual bool AcceptItem(const CItem&) { return true; }
  virtual bool OnItemHook2(CItem&) { return true; }

  // `path` is a Windows path or a file URL. Records the format, empties
  // the list and reads; an unknown format gives an empty list and true.
  // False when the file cannot be read.
  bool Load(const wchar_t* path, int format);
  // An unknown format writes nothing and answers true. False when the file
  // could not be written; an existing file then stays as it was.
  bool Save(const wchar_t* path, int format);
  int GetFormat() const { return m_nFormat; }

  int GetCount() const { return static_cast<int>(m_Items.size()); }
  // A copy of item `index` in the scratch item (valid until the next call);
  // past the end the scratch item is cleared.
  const CItem& GetItem(int index);
  // Appends for -1, any negative position and positions past the end;
  // inserts before a position inside the list. A rejected item is skipped
  // with true; position 0 on an empty list stores nothing and gives false.
  bool AddItem(const CItem& item, int position);
  void RemoveAll() { m_Items.clear(); }

  const OvOSAL::OvString& GetCreator() const { return m_sCreator; }
  void SetCreator(const OvOSAL::OvString& creator) { m_sCreator = creator; }
  const OvOSAL::OvString& GetDatabaseId() const { return m_sDatabaseId; }
  void SetDatabaseId(const OvOSAL::OvString& id) { m_sDatabaseId = id; }
  const OvOSAL::OvString& GetTitle() const { return m_sTitle; }
  void SetTitle(const OvOSAL::OvString& title) { m_sTitle = title; }
  LONGLONG GetLength() const { return m_nLength; }
  void SetLength(LONGLONG length) { m_nLength = length; }
  DWORD GetStoredCount() const { return m_dwCount; }
  void SetStoredCount(DWORD count) { m_dwCount = count; }
  WORD GetVersion() const { return m_wVersion; }
  DWORD GetLastDuration() const { return m_dwLastDuration; }
  void SetLastDuration(DWORD ms) { m_dwLastDuration = ms; }

 private:
  CItem m_Scratch;
  DWORD m_dwLastDuration = 0;
  int m_nFormat = eFormatOv;
  OvOSAL::OvString m_sCreator;
  OvOSAL::OvString m_sDatabaseId;
  OvOSAL::OvString m_sTitle;
  std::vector<CItem> m_Items;
  LONGLONG m_nLength = 0;
  DWORD m_dwCount = 0;
  WORD m_wVersion = 0;
};

// Stores the milliseconds between its construction and its end as the
// document's last duration.
class CPerformanceLogger {
 public:
  explicit CPerformanceLogger(CPlaylist& playlist);
  ~CPerformanceLogger();
  CPerformanceLogger(const CPerformanceLogger&) = delete;
  CPerformanceLogger& operator=(const CPerformanceLogger&) = delete;

 private:
  CPlaylist& m_Playlist;
  DWORD m_dwStart;
};

}  // namespace OvPlaylist
