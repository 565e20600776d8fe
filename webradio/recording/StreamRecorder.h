#pragma once
// CStreamRecorder: writes the MP3 bytes of a station's stream into files,
// one file per title: at each title change of the stream the running file
// ends and a new one begins, named "Artist - Title.mp3" in the recording
// folder (separators and ".." taken out of the name; a name already there
// gets " (2)", " (3)" ... up to 1000 tries), led by an ID3v2.4 tag with
// the year, the station as album, the artist, the title and the genre, and
// ended by a meta trailer holding the file's title mark. The audio before
// the stream's first title is not written. A title the job marks as
// skipped gets no file. Without cutting the recording is one file (its
// path given) with a title mark in its trailer for each title.

#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "webradio/streams/WebRadioMetaInfoList.h"
#include "webradio/streams/WebRadioStreamBase.h"

class CStreamRecorder : public IWebRadioStreamDataConsumer {
 public:
  CStreamRecorder(std::wstring folder, std::wstring station);
  // One file at `path` with a mark per title instead of a file per title.
  CStreamRecorder(std::wstring folder, std::wstring station, std::wstring path);
  ~CStreamRecorder() override;
  CStreamRecorder(const CStreamRecorder&) = delete;
  CStreamRecorder& operator=(const CStreamRecorder&) = delete;

  // Ends the running file.
  void Close();
  // The files written, in order.
  std::vector<std::wstring> GetFiles() const;
  // The files ended since the last call (at a title change or by Close),
  // in order: each is whole, its trailer written and its handle closed.
  std::vector<std::wstring> TakeFinishedFiles();
  // A file could not be made or written.
  bool HasFailed() const;

  // The file name a title gets (no folder, no extension).
  static std::wstring MakeFileName(const CWebRadioMetaInfo& info);
  // The ID3v2 tag that leads a file.
  static std::string MakeTag(const CWebRadioMetaInfo& info, const std::wstring& album);

  void OnRawDataReceived(int value, const BYTE* data, DWORD length) override;
  void OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) override;
  void OnNewStationInfoRecord(const CWebRadioStationInfo&) override {}
  void OnStatusChanged(int, int) override {}

 private:
  void CloseLocked();
  bool OpenLocked(const std::wstring& path, const CWebRadioMetaInfo& info);
  void AddMarkLocked(const CWebRadioMetaInfo& info);

  mutable std::mutex m_Lock;
  std::wstring m_strFolder;
  std::wstring m_strStation;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  bool m_bHasTitle = false;
  CWebRadioMetaInfo m_Current;
  CWebRadioMetaInfoList m_Marks;  // the running file's title marks
  bool m_bCut = true;
  std::wstring m_strPath;  // the one file when not cutting
  int64_t m_nFileBytes = 0;
  std::vector<std::wstring> m_Files;
  std::vector<std::wstring> m_Finished;  // ended, not taken yet
  bool m_bFailed = false;
};
