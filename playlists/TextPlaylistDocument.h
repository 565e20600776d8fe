#pragma once
// CPlaylistenDocument: the base of the readers of foreign text playlists
// (M3U, PLS, cue sheets). A document is made for one load: it opens the
// file, shows progress, turns each usable line into a media record, checks
// it and inserts it into the target player playlist at a running position.
// Used on one thread.
//
// Files are read whole and decoded once: UTF-16 with a byte-order mark in
// either order, UTF-8 with its byte-order mark, otherwise 8-bit ANSI text.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "media/FileInfo.h"
#include "platform/win32/base/Types.h"

class CProgressMessageUI;
class IProgressDlg;
class ISetupPlaylist;

// One record kept by readers that need random access.
struct CPlaylistenDocumentListItem {
  bool excluded = false;
  int index = 0;
  int trackId = 0;
  CFileInfo record;
  OvOSAL::OvPath artworkPath;
};

class CPlaylistenDocument {
 public:
  // Message ids of the empty-result message box.
  static constexpr UINT kStrNothingTaken = 10150;
  static constexpr UINT kStrNothingTakenMoved = 10151;

  CPlaylistenDocument();
  // target: not owned, may be null. insertFlags go with every insertion.
  CPlaylistenDocument(ISetupPlaylist* target, int insertPosition, DWORD insertFlags, DWORD insertContext);
  CPlaylistenDocument(const CPlaylistenDocument&) = delete;
  CPlaylistenDocument& operator=(const CPlaylistenDocument&) = delete;
  virtual ~CPlaylistenDocument();

  // Opens the file the record names; progress (not owned, may be null) is
  // used when showProgress is set. Readers override this to open and read.
  virtual bool Load(const CFileInfo& source, UINT openFlags, CProgressMessageUI* progress, bool showProgress);
  virtual void Close();
  // Number of records inserted.
  virtual int GetCount() const { return m_nAdded; }
  virtual bool GetEntry(int position, CFileInfo& out) const;
  virtual bool IsExcluded(int position) const;
  // Shows message 10150 (10151 after a relative path was resolved) when
  // nothing was taken, and answers false then.
  virtual bool CheckNotEmpty();
  virtual ULONGLONG GetFileSize() const { return m_ullFileSize; }
  // The base part opens the progress display.
  virtual bool Read();
  virtual bool IsCancelled() const { return m_bCancelled; }
  virtual void SetCancelled(bool cancelled) { m_bCancelled = cancelled; }
  virtual void ResetCounters();
  virtual void ClearItems();
  virtual bool OpenFile(const wchar_t* path, UINT openFlags);
  virtual void EndProgress();
  // Checks the record against its file and inserts it; false when rejected.
  virtual bool AddFile(CFileInfo record);
  virtual void ResetIndices();

  bool IsRelativePathResolved() const { return m_bRelativeResolved; }
  int GetInsertPosition() const { return m_nInsertPosition; }
  const OvOSAL::OvPath& GetFolder() const { return m_Folder; }

  // Network locations (URLs, shares) of a read playlist are used only after
  // the user agreed, asked once per document with the playlist's path.
  // Without an asker they are refused.
  static void SetNetworkConsentAsker(bool (*ask)(const wchar_t* playlistPath));
  // Sends the empty-result message elsewhere (tests); null restores the
  // message box.
  static void SetMessageReport(void (*report)(UINT id, const wchar_t* text));
  // The German text of one of this library's message ids.
  static std::wstring MessageText(UINT id);

 protected:
  void ResetState();
  // Next line without its line end (CR and LF removed); false at the end.
  bool ReadLine(OvOSAL::OvString& line);
  void SeekToBegin() { m_nReadPos = m_nTextStart; }
  ULONGLONG GetReadPosition() const { return m_nReadPos; }
  // Reports the read position; true when the user cancelled meanwhile.
  bool ReportPosition();
  void SetProgressText(const wchar_t* text);
  // The playlist's folder, then the location.
  OvOSAL::OvString InFolder(const OvOSAL::OvString& location) const;

  bool m_bCancelled = false;
  bool m_bITunesMode = false;
  bool m_bRelativeResolved = false;
  bool m_bShowProgress = true;
  std::vector<std::unique_ptr<CPlaylistenDocumentListItem>> m_items;
  std::unordered_map<int, CPlaylistenDocumentListItem*> m_indexMap;
  DWORD m_dwInsertContext = 0;
  CProgressMessageUI* m_pProgress = nullptr;  // in use: the caller's or m_pOwnProgress
  std::unique_ptr<CProgressMessageUI> m_pOwnProgress;  // made by Read over the host's dialog
  ISetupPlaylist* m_pTarget = nullptr;
  OvOSAL::OvPath m_Folder;
  OvOSAL::OvPath m_File;
  int m_nInsertPosition = 0;
  ULONGLONG m_ullFileSize = 0;
  DWORD m_dwInsertFlags = 0;
  int m_nAdded = 0;
  IProgressDlg* m_pDialog = nullptr;

 private:
  enum class ETextForm { eAnsi, eUtf8, eUtf16Le, eUtf16Be };
  bool m_bOpen = false;
  std::string m_bytes;
  ETextForm m_form = ETextForm::eAnsi;
  size_t m_nTextStart = 0;
  size_t m_nReadPos = 0;
  int m_nNetworkConsent = -1;  // -1 not asked yet
};
