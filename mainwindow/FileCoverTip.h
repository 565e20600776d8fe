#pragma once
// CFileCoverTip: the cover tip of the program's file lists. The lists ask
// it through IListCoverTip with the hovered title's record; it hands the
// requests to CSpeedCoverView under a small id of its own per file and, as
// that view's ISpeedCoverSource, answers the worker thread with the file's
// name and the picture embedded in its tag.
//
// Threads: the list calls come on the GUI thread, the source calls on the
// tip's worker; the table of files is guarded by its own lock, which is
// never held while a tag is read.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "appgui/ListCoverTip.h"
#include "mainwindow/SpeedCoverView.h"

class COvID3v2Core;

class CFileCoverTip : public IListCoverTip, public ISpeedCoverSource {
 public:
  // `core` null: the process's tag server.
  explicit CFileCoverTip(COvID3v2Core* core = nullptr);
  ~CFileCoverTip() override;

  // Installs a process-wide tip as the lists' tip and the view's source.
  static void Install();

  // ---- IListCoverTip ----
  void Request(CFileInfo* record, POINT screen) override;
  int GetState() override;
  bool HandOver() override;
  bool Poll(HWND list) override;
  void Reset() override;
  bool HideUnlessShowing(CFileInfo* record) override;

  // ---- ISpeedCoverSource ----
  bool ReadRecord(int itemId, CSpeedCoverRecord& record) override;
  ECover LookUpCover(int itemId, std::shared_ptr<COV_DIB>& cover) override;
  void GetDefaultCover(std::shared_ptr<COV_DIB>& cover) override;

  // The id the tip knows the record's file by (the same for the same path,
  // case ignored); -1 for a record without path.
  int IdOf(CFileInfo* record);
  // The picture in the file's tag (the front cover, else the first one)
  // as a 24-bit bitmap; null when the file has none or it cannot be read.
  static std::shared_ptr<COV_DIB> ReadEmbeddedCover(const wchar_t* path, COvID3v2Core& core);

 private:
  struct SFile {
    std::wstring path;
    std::wstring name;
  };
  bool FileOf(int itemId, SFile& file);

  COvID3v2Core* m_pCore;
  std::mutex m_lock;
  std::map<std::wstring, int> m_ids;  // by the lower-case path
  std::map<int, SFile> m_files;
  int m_nextId = 1;
};
