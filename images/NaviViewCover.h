#pragma once
// The cover panel below the navigator: the cover of one title (the title
// that plays), drawn from the cover cache keeping its aspect and centred in
// a black frame, or a caption when there is no title or no cover. The panel
// follows the cache: a changed cover is asked for again.
//
// Records may be handed over from any thread (SetRecordFromAnyThread); the
// panel takes them on its own thread.
//
// A picture becomes the title's cover from a file (the menu or a file
// dropped onto the panel), from the clipboard or from dropped picture
// data: an MP3 or MP4 title gets it in its tag as well, and the cover
// cache keeps it. The panel is its own drop target once its window exists.

#include <cstdint>
#include <memory>
#include <string>
#include <mutex>

#include "appgui/OvDropTarget.h"
#include "images/CoverCache.h"
#include "media/FileInfoEx.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"

// The online cover lookup the program installs (none: the lookup is not
// offered, and a click that would start it is told so).
class ICoverLookup {
 public:
  // Whether the title can be looked up; with `tell` the user hears why not.
  virtual bool CanLookUpCover(const CFileInfo& record, bool tell, CWnd* owner) = 0;
  // The lookup's window for the title: true with the downloaded picture
  // file, and whether the user wants it in the title's file as well.
  virtual bool LookUpCover(const CFileInfo& record, CWnd* owner, std::wstring& picture, bool& saveInFile) = 0;
  // Whether a service is there to ask now (an installed lookup without one
  // counts as none).
  virtual bool IsAvailable() const { return true; }

 protected:
  ~ICoverLookup() = default;
};

class CNaviViewCover : public CWnd, public COvDropTarget_Jorvo, public ICoverCacheItemListener {
 public:
  enum : UINT {
    WM_TAKE_RECORD = WM_APP + 0x3C1,
    // The panel's menu: "Cover aus Zwischenablage einfügen", "Bilddatei als
    // Cover auswählen...".
    ID_COVER_FROM_CLIPBOARD = 32803,
    ID_COVER_FROM_FILE = 32804,
    ID_COVER_LOOKUP = 32901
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

  // After file operations: the panels that show the library file of that
  // path look at it again when it changed in place (same path), and are
  // cleared when it was deleted (no new path). Renames change nothing.
  static void UpdateCoverPanelsForPath(const wchar_t* oldPath, const wchar_t* newPath);
  // The installed lookup (not owned; null for none).
  static ICoverLookup* SetCoverLookup(ICoverLookup* lookup);
  // Whether the title can be looked up online now: false without a service
  // (with `tell` the user hears there is none) or when the lookup refuses
  // the title.
  static bool CanLookUpOnline(const CFileInfo& record, bool tell, CWnd* owner);
  // The lookup while it has a service to ask (null for none).
  static ICoverLookup* GetAvailableLookup();
  // Whether the record's file carries tags with a picture (MP3, MP4).
  static bool HasTagFile(const CFileInfo& record);
  // The file's tags into `tags` (its picture in the holder).
  static bool ReadFileTags(const CFileInfo& record, CFileInfoEx& tags);
  // Command 32901 for the shown title: the lookup's picture becomes the
  // cover (in the file too when the user asked so, and then in the other
  // files of its album); false when nothing changed.
  bool LookUpCover();

  // ---- the drop target (screen points) ----
  HRESULT OnDragEnter(DWORD keyState, COvDataObject* data, DWORD* effect) override;
  HRESULT OnDragOver(DWORD keyState, LONG x, LONG y, DWORD* effect, COvDataObject* data) override;
  void OnDragLeave() override;
  void OnDrop(COvDataObject* data, POINT* pt) override;
  bool IsDragHover() const { return m_bDragHover; }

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
  // The caption shown, empty while a cover is shown and nothing is
  // dragged over it; while a picture is dragged over a title, the title
  // it would go to.
  const wchar_t* GetCaption() const;
  // Whether a library title's own cover is shown (a click opens it
  // enlarged; an MP3 or MP4 title's tag picture opens it too).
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
  // Encoded picture bytes (a BMP file's, a PNG's …) become the cover the
  // same way; `format` is the picture holder's.
  bool SetCoverFromPicture(const std::vector<BYTE>& bytes, DWORD format);
  using Asker = int (*)(CWnd* owner, const std::wstring& text, UINT flags);
  static Asker SetAsker(Asker asker);
  using PictureChooser = bool (*)(CWnd* owner, std::wstring& path);
  static PictureChooser SetPictureChooser(PictureChooser chooser);
  // Opens the enlarged cover window (modal) with the cover item, the
  // title's tag picture (null for none) and whether the item is the
  // title's own cover; replaced by tests.
  using EnlargedViewer = void (*)(const CoverItemPtr& item, const CEasyPicViewer* tagPicture, bool hasCover,
                                  CWnd* owner);
  static EnlargedViewer SetEnlargedViewer(EnlargedViewer viewer);

  // The panel's colours: background, frame around the picture, text.
  static constexpr COLORREF kBackground = RGB(38, 43, 54);
  static constexpr COLORREF kText = RGB(170, 178, 196);
  // The ground the panel fills itself with (the skin may give another).
  void SetBackgroundColor(COLORREF colour);
  COLORREF GetBackgroundColor() const { return m_background; }

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg LRESULT OnTakeRecord(WPARAM wParam, LPARAM lParam);
  // A click on a library title's own cover opens it enlarged.
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  // The menu of a library title's panel.
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void Paint(HDC dc, const RECT& client);
  // Whether a cover may be set on the shown title now: false when the user
  // keeps its own cover.
  // `tagPicture`: the title's file already holds one.
  bool ConfirmReplace(bool tagPicture);
  // The record a new cover goes to: the shown library title, or the kept
  // one while the panel was cleared with keep; null for none.
  const CFileInfo* WorkRecord() const;
  // The common steps of a new cover: the tags read, the question, the
  // picture written into the tag, then `store` into the cache.
  bool ApplyCover(const CFileInfo& record, const CEasyPicViewer& picture, bool (*store)(const CFileInfo&, const void*),
                  const void* context);
  // Whether a drag carries a picture file or picture data the panel takes.
  bool AcceptsDrag(COvDataObject* data, std::wstring* file) const;

  CFileInfo m_record;
  bool m_hasRecord = false;
  CFileInfo m_kept;
  bool m_hasKept = false;
  bool m_bNoLibrary = false;
  bool m_bDefaultShown = true;
  CoverItemPtr m_item;
  RECT m_drawn{};
  bool m_bDragHover = false;
  mutable std::wstring m_dragCaption;
  COLORREF m_background = kBackground;

  std::mutex m_pendingLock;
  CFileInfo m_pending;
  bool m_pendingClear = false;
};
