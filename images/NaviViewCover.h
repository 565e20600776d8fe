#pragma once
// The cover panel below the navigator: the cover of one title (the title
// that plays), drawn from the cover cache keeping its aspect and centred in
// a black frame, or a caption when there is no title or no cover. The panel
// follows the cache: a changed cover is asked for again.
//
// Records may be handed over from any thread (SetRecordFromAnyThread); the
// panel takes them on its own thread.

#include <cstdint>
#include <memory>
#include <string>
#include <mutex>

#include "images/CoverCache.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"

class CNaviViewCover : public CWnd, public ICoverCacheItemListener {
 public:
  enum : UINT {
    WM_TAKE_RECORD = WM_APP + 0x3C1,
    // The panel's menu: "Cover aus Zwischenablage einfügen", "Bilddatei als
    // Cover auswählen...".
    ID_COVER_FROM_CLIPBOARD = 32803,
    ID_COVER_FROM_FILE = 32804
  };
  // Pictures larger than this are refused as covers.
  static constexpr std::uint64_t kMaxPictureFile = 0xA00000;

  CNaviViewCover();
  ~CNaviViewCover() override;

  // A child window of `parent` at `rect`; a window that exists is moved.
  bool Make(CWnd* parent, UINT id, const RECT& rect);

  void SetRecord(const CFileInfo& record);
  // Drops the record; with keep it stays for the caption.
  void ClearRecord(bool keep);
  void Refresh();
  void SetRecordFromAnyThread(const CFileInfo& record);
  void ClearRecordFromAnyThread();

  // ---- ICoverCacheItemListener ----
  void OnCoverItemChanged(const CoverItemPtr& item) override;

  // What the panel shows (for its owner and tests).
  bool HasRecord() const { return m_hasRecord; }
  // Whether the shown record is the file of that path (case ignored).
  bool ShowsPath(const wchar_t* path) const;
  bool IsDefaultShown() const { return m_bDefaultShown; }
  const CoverItemPtr& GetItem() const { return m_item; }
  // The rectangle the cover was last drawn into (empty when none).
  const RECT& GetDrawnRect() const { return m_drawn; }
  // The caption shown, empty while a cover is shown.
  const wchar_t* GetCaption() const;
  // Whether a click opens the enlarged cover: a library title's own cover
  // is shown.
  bool CanShowEnlarged() const;
  // The picture file becomes the shown library title's cover: refused
  // (with a message) when it is larger than 10 MiB, asked first when the
  // title already shows a cover of its own; false when nothing changed.
  bool SetCoverFromPictureFile(const std::wstring& path);
  // The questions and messages of the panel (MessageBoxW's answer), and
  // the file dialog of "Bilddatei als Cover auswählen..."; replaced by
  // tests.
  // The clipboard's picture (a DIB) becomes the cover the same way; without
  // one the user is told.
  bool PasteCover();
  using Asker = int (*)(CWnd* owner, const std::wstring& text, UINT flags);
  static Asker SetAsker(Asker asker);
  using PictureChooser = bool (*)(CWnd* owner, std::wstring& path);
  static PictureChooser SetPictureChooser(PictureChooser chooser);
  // Opens the enlarged cover window (modal); replaced by tests.
  using EnlargedViewer = void (*)(const CoverItemPtr& item, CWnd* owner);
  static EnlargedViewer SetEnlargedViewer(EnlargedViewer viewer);

  // The panel's colours: background, frame around the picture, text.
  static constexpr COLORREF kBackground = RGB(38, 43, 54);
  static constexpr COLORREF kText = RGB(170, 178, 196);

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg LRESULT OnTakeRecord(WPARAM wParam, LPARAM lParam);
  // A click on a library title's own cover opens it enlarged.
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  // The menu of a library title's panel.
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Paint(HDC dc, const RECT& client);
  // Whether a cover may be set on the shown title now: false when the user
  // keeps its own cover.
  bool MayReplaceCover();

  CFileInfo m_record;
  bool m_hasRecord = false;
  CFileInfo m_kept;
  bool m_hasKept = false;
  bool m_bNoLibrary = false;
  bool m_bDefaultShown = true;
  CoverItemPtr m_item;
  RECT m_drawn{};

  std::mutex m_pendingLock;
  CFileInfo m_pending;
  bool m_pendingClear = false;
};
