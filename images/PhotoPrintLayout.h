#pragma once
// The print layouts' common ground: the layout interface that every layout
// and the print-job manager implement, the options of a print job, and the
// bases with the page size, the document state (StartDocW/EndDoc on a
// printer DC, or a memory DC for the preview), the files to print and the
// page loop with its progress dialog.
//
// Results are small integers: 0 success, 1 failure or stop, 2 cancelled by
// the user, 3 no files, 4 not supported, 7 no layout selected, 8 no device
// context or unnamed file, 9 item larger than the paper.

#include <atomic>
#include <cstdint>

#include "foundation/OvPath.h"
#include "media/FileInfoArray.h"
#include "platform/mfc/Sync.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/user/Messages.h"

class IProgressMessageDlg;

namespace photoprint {
enum : int {
  kOk = 0, kFailed = 1, kCancelled = 2, kNoFiles = 3, kNotSupported = 4, kNoLayout = 7, kNoDc = 8, kTooLarge = 9
};
// Posted to a preview window after each item a page drew.
constexpr UINT kMsgItemDrawn = WM_USER + 1;
}  // namespace photoprint

// One layout's description: name and description texts, its id (1 to 12)
// and how many items fit on one page of the chosen paper (0: none fits).
struct PhotoPrintLayoutInfo {
  UINT nameId = 0;
  UINT descriptionId = 0;
  UINT layoutId = 0;
  std::uint16_t itemsPerPage = 0;
};

class CPhotoPrintOptions {
 public:
  CPhotoPrintOptions() = default;
  CPhotoPrintOptions(const CPhotoPrintOptions& other) = default;
  CPhotoPrintOptions& operator=(const CPhotoPrintOptions& other) = default;
  virtual ~CPhotoPrintOptions() = default;

  const OvOSAL::OvPath& GetPicturePath() const { return m_PicturePath; }
  void SetPicturePath(const OvOSAL::OvPath& path) { m_PicturePath = path; }
  bool IsQuickPreview() const { return m_bQuickPreview != 0; }
  void SetQuickPreview(bool quick) { m_bQuickPreview = quick ? 1 : 0; }
  // Dots per inch of the screen the print dialog opened on: the divisor of
  // the CD layouts' font heights (0: the printer's own resolution).
  int GetLogPixelsY() const { return m_nLogPixelsY; }
  void SetLogPixelsY(int dpi) { m_nLogPixelsY = dpi; }
  // 0 titles, 1 albums.
  int GetBookletContent() const { return m_nBookletContent; }
  void SetBookletContent(int content) { m_nBookletContent = content; }

  // The title list's columns and grid lines: global per-user settings of
  // section "PhotoPrintOptions", not part of one job's options.
  static bool IsTitlelistTitle();
  static bool IsTitlelistTime();
  static bool IsTitlelistArtist();
  static bool IsTitlelistAlbum();
  static bool IsTitlelistFileName();
  static bool IsTitlelistGridCell();
  static bool IsTitlelistGridTable();
  static void SetTitlelistTitle(bool on);
  static void SetTitlelistTime(bool on);
  static void SetTitlelistArtist(bool on);
  static void SetTitlelistAlbum(bool on);
  static void SetTitlelistFileName(bool on);
  static void SetTitlelistGridCell(bool on);
  static void SetTitlelistGridTable(bool on);

  // Passed through to the picture renderer.
  std::int32_t m_nRender1 = 0, m_nRender2 = 0, m_nRender3 = 0, m_nRender4 = 0;
  std::int32_t m_bFrame = 0;
  std::int32_t m_bMargin = 0;
  std::int32_t m_nRender5 = 0;
  std::int32_t m_bIndexFileName = 0, m_bIndexFolder = 0, m_bIndexFileSize = 0, m_bIndexDate = 0;

 private:
  std::uint8_t m_bQuickPreview = 1;
  std::int32_t m_nLogPixelsY = 0;
  std::int32_t m_nBookletContent = 0;
  OvOSAL::OvPath m_PicturePath;
};

// Draws a picture file with its photo edits into a rectangle of a device
// context, its aspect kept and centred; false when it cannot. The
// application installs the picture bitmaps' drawing; null: the layouts
// draw the plain picture themselves.
using PhotoPictureDrawer = bool (*)(HDC dc, const wchar_t* path, const RECT& target);
PhotoPictureDrawer SetPhotoPictureDrawer(PhotoPictureDrawer drawer);

class IPhotoPrintLayoutInterface {
 public:
  virtual ~IPhotoPrintLayoutInterface() = default;
  // Takes a copy of the list (the records are shared).
  virtual int SetFiles(const CFileInfoArray& files) = 0;
  virtual const PhotoPrintLayoutInfo* GetInfo() = 0;
  // Initialises for the printer setup (or, once, for the default printer)
  // and hands out the info records with their count.
  virtual int GetLayoutInfos(const PhotoPrintLayoutInfo*& infos, int& count, const PRINTDLGW* setup) = 0;
  virtual int SelectLayout(int id, const PRINTDLGW* setup) = 0;
  virtual int GetLayoutId() = 0;
  // The whole job, page by page, with the progress dialog.
  virtual int Print(HDC dc, const PRINTDLGW* setup, const RECT& rect, CCriticalSection* lock,
                    const CPhotoPrintOptions& options) = 0;
  // One page (counted from 1). `cancel` is set by another thread to stop;
  // `notify` receives photoprint::kMsgItemDrawn after each item.
  virtual int PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT& rect,
                        CCriticalSection* lock, bool quick, const CPhotoPrintOptions& options, int page,
                        HWND notify) = 0;
  virtual int InitPrintSetup(PRINTDLGW& setup) = 0;
};

class CPhotoLayoutBase : public IPhotoPrintLayoutInterface {
 public:
  CPhotoLayoutBase() = default;
  ~CPhotoLayoutBase() override;

  int SetFiles(const CFileInfoArray& files) override;
  const PhotoPrintLayoutInfo* GetInfo() override { return &m_Info; }
  int GetLayoutInfos(const PhotoPrintLayoutInfo*& infos, int& count, const PRINTDLGW* setup) override;
  int SelectLayout(int id, const PRINTDLGW*) override { return id == 0 ? photoprint::kOk : photoprint::kNotSupported; }
  int GetLayoutId() override { return static_cast<int>(m_nLayoutId); }
  int Print(HDC dc, const PRINTDLGW* setup, const RECT& rect, CCriticalSection* lock,
            const CPhotoPrintOptions& options) override;
  int PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT& rect,
                CCriticalSection* lock, bool quick, const CPhotoPrintOptions& options, int page,
                HWND notify) override;
  int InitPrintSetup(PRINTDLGW&) override { return photoprint::kNotSupported; }

  // Printer DC: page size from HORZRES/VERTRES and StartDocW under the
  // program's name. Any other DC (the preview): the page is `rect` (the
  // owning window's client area when there is one). 0 or 1.
  virtual int BeginDocument(const PRINTDLGW* setup, HDC dc, const RECT& rect);
  virtual void EndDocument(HDC dc);
  virtual int GetCellRect(RECT& cell, HDC dc, const PRINTDLGW* setup, int page, int index) = 0;
  // The file's picture, whole and centred in the cell (inside the photo
  // margin when the options ask for it), framed when they ask for it.
  virtual int DrawCell(CFileInfo* file, const RECT& cell, HDC dc, const CPhotoPrintOptions& options,
                       CCriticalSection* lock, bool quick, int tile);
  virtual int Init(const PRINTDLGW* setup) = 0;
  virtual int DrawFrame(HDC dc, const RECT& rect);
  virtual void ApplyMargin(HDC dc, RECT& rect, const CPhotoPrintOptions& options);

  // The picture file (BMP, GIF, JPEG, PNG, at most 10 MiB) as large as it
  // fits into `target`, its aspect kept, centred; false when it cannot be
  // read or drawn.
  // The installed picture drawer draws it instead when there is one.
  static bool DrawPictureFile(HDC dc, const wchar_t* path, const RECT& target);
  // LOGPIXELSX × 40 ÷ 254 (4 mm); 0 without a DC.
  static int GetPhotoMargin(HDC dc);
  // The page a DC draws on: a printer's printable area, else the bitmap
  // selected into a memory DC (the preview's printer-sized page).
  static SIZE PageSizeOf(HDC dc);
  // The resolution text is sized for: the printer's own, and for the
  // preview's memory DC that of the setup's printer DC.
  static int ResolutionOf(HDC dc, const PRINTDLGW* setup);
  // True for layouts whose PrintPage prints the whole job and answers 1
  // when done (the CD layouts): Print then counts that as success.
  virtual bool EndsJobAfterPage() const { return false; }
  // Paper in millimetres of a printer setup through a DC made from its
  // DEVNAMES and DEVMODE; 0 × 0 when either is missing or no DC is made.
  static SIZE GetPrinterSizeMm(const PRINTDLGW* setup);

  // The usage counters of a print on a printer: the layout's, the paper's
  // size and the orientation (section "PRINT").
  void CountPrint(const PRINTDLGW* setup) const;

  int GetPageWidth() const { return m_nPageWidth; }
  int GetPageHeight() const { return m_nPageHeight; }
  bool IsDocumentStarted() const { return m_bDocumentStarted; }
  const CFileInfoArray& GetFiles() const { return m_Files; }

 protected:
  int m_nPageWidth = 0;
  int m_nPageHeight = 0;
  bool m_bDocumentStarted = false;
  bool m_bPrinterDocument = false;
  bool m_bInitialised = false;
  PhotoPrintLayoutInfo m_Info;
  IProgressMessageDlg* m_pProgress = nullptr;
  UINT m_nLayoutId = 0;
  CFileInfoArray m_Files;
};

// Items of a physical size (long side × short side in millimetres) packed
// from the page's top-left corner.
class CPhotoDynamicLayoutBase : public CPhotoLayoutBase {
 public:
  int GetCellRect(RECT& cell, HDC dc, const PRINTDLGW* setup, int page, int index) override;
  // The setup's paper (or the default printer's) in millimetres.
  static SIZE GetPaperSizeMm(const PRINTDLGW* setup);
  // The larger of the two orientations' counts; 0 when nothing fits or the
  // paper size cannot be had.
  std::uint16_t CountPerPage(const PRINTDLGW* setup) const;
  static std::uint16_t CountPerPage(SIZE paperMm, int longSide, int shortSide);

 protected:
  int m_nLongSideMm = 0;
  int m_nShortSideMm = 0;
};
