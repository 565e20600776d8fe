#pragma once
// Dragging media out of the album manager's media list.
//
// CZomraMediaSource: the drag's data, one entry per selected medium (album
// id, media id, local path once downloaded). It offers CF_HDROP for delayed
// rendering: only after the drop and only once, it downloads the entries
// into its drag folder (<temporary folder>\DDZomraDN, the temporary folder
// itself when that cannot be made) under the album lock, with the manager's
// progress window, and hands the paths as a DROPFILES block.
// CZomraDropData: the drag's drop source; it marks the data dropped when
// the drag ends in a drop. CZomraMediaTarget: the tree list's drop target,
// which refuses everything.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/OvDropTarget.h"
#include "platform/mfc/AfxOle.h"

class CZomraMediaSource : public COvDataObject_Jorvo {
 public:
  struct Entry {
    long albumId = 0;
    long mediaId = 0;
    std::wstring path;  // empty until downloaded
  };
  // One medium into the folder: a status (negative on failure) and the
  // downloaded file's path.
  using Download = std::function<long(long albumId, long mediaId, const std::wstring& folder, std::wstring& path)>;
  // After a failed download: true to go on with the next medium.
  using ReportError = std::function<bool()>;

  // dialog: the album manager, asked for its progress window (0x8066);
  // may be null.
  CZomraMediaSource(std::recursive_mutex& albumLock, Download download, ReportError reportError, HWND dialog);

  void AddEntry(long albumId, long mediaId);
  const std::vector<Entry>& GetEntries() const { return m_entries; }
  const std::wstring& GetDragFolder() const { return m_dragFolder; }
  void SetDropped() { m_dropped = true; }
  bool IsDropped() const { return m_dropped; }

  // CF_HDROP: see above; false before the drop, on a second request, when
  // no medium arrived and when no memory can be had.
  BOOL OnRenderGlobalData(LPFORMATETC format, HGLOBAL* global) override;

  // The DROPFILES block of the paths as the shell lays it out: the list at
  // offset 20, wide names, each ended by one terminator and the list by one
  // more.
  static std::vector<BYTE> BuildDropFiles(const std::vector<std::wstring>& paths);
  // <temporary folder>\DDZomraDN, made when missing; the temporary folder
  // when it cannot be made.
  static std::wstring MakeDragFolder();

 private:
  std::recursive_mutex& m_albumLock;
  Download m_download;
  ReportError m_reportError;
  HWND m_dialog;
  std::vector<Entry> m_entries;
  std::wstring m_dragFolder;
  bool m_dropped = false;
  bool m_rendered = false;
};

class CZomraDropData : public COleDropSource {
 public:
  explicit CZomraDropData(CZomraMediaSource& source) : m_source(source) {}
  SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;

 private:
  CZomraMediaSource& m_source;
};

class CZomraMediaTarget : public COleDropTarget {
 public:
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_NONE; }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_NONE; }
  BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) override { return FALSE; }
  DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) override {
    return static_cast<DROPEFFECT>(-1);  // no OnDropEx: OnDrop refuses
  }
};
