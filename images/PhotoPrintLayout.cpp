/*
 * Carries a photo job from the file list to the paper or the preview. Print opens a document,
 * calls PrintPage for one page after another and closes or aborts the document; PrintPage asks
 * GetCellRect for each cell and DrawCell for its content, and opens a document of its own when
 * called directly. The page size in pixels is set by BeginDocument and is what the cells are
 * scaled to, so it has to run before any cell is placed. Layouts of a physical size work in
 * millimetres of the printer's area. The title-list options are separate from this and live in
 * per-user settings.
 */
#include "images/PhotoPrintLayout.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>

#include "appgui/InformationDlg.h"
#include "appgui/ProgressDlg.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "config/RegistrySettings.h"
#include "images/CoverImaging.h"
#include "images/OVC3Objects.h"
#include "media/FileInfo.h"
#include "platform/mfc/WinThread.h"
#include "platform/win32/Windows.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/Window.h"

namespace {

// The seven title-list settings, loaded once on first use (they are made
// after the start-up load of all settings).
enum TitlelistSetting { eTitle, eTime, eArtist, eAlbum, eFileName, eGridCell, eGridTable, eSettingCount };

// The entries must stay in the order of the enum, which indexes them. The five content settings
// default to on, the two grids to off. Whichever thread comes first loads all seven, and the
// others wait for it.
CRegBOOL& TitlelistSettingOf(TitlelistSetting which) {
  static CRegBOOL settings[eSettingCount] = {
      {L"PhotoPrintOptions", L"Titlelist_Title", 1, CJorvoDRBase::ePerUser},
      {L"PhotoPrintOptions", L"Titlelist_Time", 1, CJorvoDRBase::ePerUser},
      {L"PhotoPrintOptions", L"Titlelist_Artist", 1, CJorvoDRBase::ePerUser},
      {L"PhotoPrintOptions", L"Titlelist_Album", 1, CJorvoDRBase::ePerUser},
      {L"PhotoPrintOptions", L"Titlelist_FileName", 1, CJorvoDRBase::ePerUser},
      {L"PhotoPrintOptions", L"Titlelist_GridCell", 0, CJorvoDRBase::ePerUser},
      {L"PhotoPrintOptions", L"Titlelist_GridTable", 0, CJorvoDRBase::ePerUser},
  };
  static std::once_flag once;
  std::call_once(once, [] {
    for (CRegBOOL& setting : settings) setting.Load();
  });
  return settings[which];
}

bool IsOn(TitlelistSetting which) { return static_cast<int>(TitlelistSettingOf(which)) == 1; }
void SetOn(TitlelistSetting which, bool on) {
  // The change is written to the store at once, so no later save step is needed.
  CRegBOOL& setting = TitlelistSettingOf(which);
  setting = on ? 1 : 0;
  setting.Store();
}

// Centres `window` over `owner` (the MFC window's CenterWindow with an owner).
void CenterWindow(HWND window, HWND owner) {
  RECT outer{}, inner{};
  if (!GetWindowRect(owner, &outer) || !GetWindowRect(window, &inner)) return;
  const int w = inner.right - inner.left, h = inner.bottom - inner.top;
  // With an owner 800 wide at 100 and a window 300 wide, the left edge becomes 100 + (800 - 300) /
  // 2 = 350. Size, z-order and activation stay as they are.
  SetWindowPos(window, nullptr, outer.left + ((outer.right - outer.left) - w) / 2,
               outer.top + ((outer.bottom - outer.top) - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

constexpr UINT kTextPrintingPhotos = 62293;  // "Drucken der Fotos"

}  // namespace

bool CPhotoPrintOptions::IsTitlelistTitle() { return IsOn(eTitle); }
bool CPhotoPrintOptions::IsTitlelistTime() { return IsOn(eTime); }
bool CPhotoPrintOptions::IsTitlelistArtist() { return IsOn(eArtist); }
bool CPhotoPrintOptions::IsTitlelistAlbum() { return IsOn(eAlbum); }
bool CPhotoPrintOptions::IsTitlelistFileName() { return IsOn(eFileName); }
bool CPhotoPrintOptions::IsTitlelistGridCell() { return IsOn(eGridCell); }
bool CPhotoPrintOptions::IsTitlelistGridTable() { return IsOn(eGridTable); }
void CPhotoPrintOptions::SetTitlelistTitle(bool on) { SetOn(eTitle, on); }
void CPhotoPrintOptions::SetTitlelistTime(bool on) { SetOn(eTime, on); }
void CPhotoPrintOptions::SetTitlelistArtist(bool on) { SetOn(eArtist, on); }
void CPhotoPrintOptions::SetTitlelistAlbum(bool on) { SetOn(eAlbum, on); }
void CPhotoPrintOptions::SetTitlelistFileName(bool on) { SetOn(eFileName, on); }
void CPhotoPrintOptions::SetTitlelistGridCell(bool on) { SetOn(eGridCell, on); }
void CPhotoPrintOptions::SetTitlelistGridTable(bool on) { SetOn(eGridTable, on); }

// ---------------------------------------------------------------- base

CPhotoLayoutBase::~CPhotoLayoutBase() = default;

// The list is emptied before the new one is appended, so a caller must not pass the layout's own
// list.
int CPhotoLayoutBase::SetFiles(const CFileInfoArray& files) {
  m_Files.RemoveAll();
  m_Files.Append(files);
  m_Files.SetPath(files.GetPath());
  m_Files.SetName(files.GetName());
  return photoprint::kOk;
}

// Init runs on the first call and again for every setup given, since the paper can change the
// count. The record handed out is the layout's own: it changes with the next Init and ends with
// the layout.
int CPhotoLayoutBase::GetLayoutInfos(const PhotoPrintLayoutInfo*& infos, int& count, const PRINTDLGW* setup) {
  if (!m_bInitialised || setup != nullptr) {
    Init(setup);
    m_bInitialised = true;
  }
  infos = &m_Info;
  count = 1;
  return photoprint::kOk;
}

void CPhotoLayoutBase::CountPrint(const PRINTDLGW* setup) const {
  // The layouts' counters; the CD layouts have none.
  OvCRM::CJorvoCrmInt* const byLayout[] = {nullptr,
                                           &g_crmPRINT_Page01,
                                           &g_crmPRINT_Page02,
                                           &g_crmPRINT_Page04,
                                           &g_crmPRINT_Page08,
                                           &g_crmPRINT_Size09x13,
                                           &g_crmPRINT_Size10x15,
                                           &g_crmPRINT_Size13x18,
                                           &g_crmPRINT_Size20x30,
                                           nullptr,
                                           nullptr,
                                           &g_crmPRINT_Page36,
                                           &g_crmPRINT_PageIndex};
  // The table is indexed by layout id, with an unused entry at 0 because the ids start at 1. An id
  // past its end or one without a counter is passed over.
  if (m_nLayoutId < std::size(byLayout) && byLayout[m_nLayoutId] != nullptr) ++*byLayout[m_nLayoutId];
  // The paper as "Format" followed by its height and width in millimetres.
  const SIZE paper = GetPrinterSizeMm(setup);
  wchar_t size[32];
  // An area 287 mm high and 200 mm wide gives "00287x00200"; an unknown paper is counted as zeros.
  std::swprintf(size, 32, L"%05dx%05d", static_cast<int>(paper.cy), static_cast<int>(paper.cx));
  g_crmMapPhotoprintLayout.Add(size, 1);
  DEVMODEW mode{};
  if (setup != nullptr && setup->hDevMode != nullptr && sonvera::print::ReadDevModeHandle(setup->hDevMode, mode)) {
    if (mode.dmOrientation == DMORIENT_PORTRAIT) ++g_crmPRINT_Orientation_Portrait;
    if (mode.dmOrientation == DMORIENT_LANDSCAPE) ++g_crmPRINT_Orientation_Landscape;
  }
}

// Sets the page size in pixels and marks the document as started. Only a raster printer gets a
// real StartDoc; for a window or a memory DC the started flag alone stands for the document, and
// m_bPrinterDocument tells the two apart when it is ended.
int CPhotoLayoutBase::BeginDocument(const PRINTDLGW* setup, HDC dc, const RECT& rect) {
  if (dc == nullptr) return photoprint::kFailed;
  if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) {
    m_nPageWidth = GetDeviceCaps(dc, HORZRES);
    m_nPageHeight = GetDeviceCaps(dc, VERTRES);
    const OvOSAL::OvString name = CBaseInformationDlg<>::GetProgramText();
    DOCINFOW info{};
    info.cbSize = DOCINFOW_SIZE_WIN32;
    info.lpszDocName = static_cast<const wchar_t*>(name);
    const bool started = StartDocW(dc, &info) > 0;
    // Counted whether or not the printer took the job.
    CountPrint(setup);
    if (!started) return photoprint::kFailed;
    m_bDocumentStarted = true;
    m_bPrinterDocument = true;
    return photoprint::kOk;
  }
  RECT page = rect;
  // The size comes from the window's client area, else from the bitmap in the DC, else from the
  // caller's rectangle. A new memory DC holds a bitmap of 1 by 1, which says nothing about the
  // page and is therefore ignored.
  if (HWND owner = WindowFromDC(dc)) {
    GetClientRect(owner, &page);
  } else if (const SIZE bitmap = PageSizeOf(dc); GetCurrentObject(dc, OBJ_BITMAP) != nullptr && bitmap.cx > 1) {
    // The preview's page: the printer-sized bitmap of its memory DC.
    page = RECT{0, 0, bitmap.cx, bitmap.cy};
  }
  m_nPageWidth = page.right - page.left;
  m_nPageHeight = page.bottom - page.top;
  SetStretchBltMode(dc, COLORONCOLOR);
  m_bDocumentStarted = true;
  m_bPrinterDocument = false;
  return photoprint::kOk;
}

void CPhotoLayoutBase::EndDocument(HDC dc) {
  if (m_bDocumentStarted && m_bPrinterDocument && dc != nullptr) EndDoc(dc);
  m_bDocumentStarted = false;
  m_bPrinterDocument = false;
}

// Prints all pages and owns the document from start to end. The layout must know its count per
// page first, so Init runs here if no one has asked for the infos yet.
int CPhotoLayoutBase::Print(HDC dc, const PRINTDLGW* setup, const RECT& rect, CCriticalSection* lock,
                            const CPhotoPrintOptions& options) {
  if (m_Files.GetCount() == 0) return photoprint::kNoFiles;
  if (dc == nullptr) return photoprint::kNoDc;
  if (!m_bInitialised) {
    Init(nullptr);
    m_bInitialised = true;
  }
  const int perPage = m_Info.itemsPerPage;
  // Nothing fits the paper: no document is begun, so the printer is given
  // no empty one.
  if (perPage > 0 && !m_bDocumentStarted) BeginDocument(setup, dc, rect);
  if (!m_bDocumentStarted || perPage <= 0) {
    EndDocument(dc);
    return photoprint::kFailed;
  }
  const int files = m_Files.GetCount();
  // The index of the last page, counted from 0: with 4 per page, 10 files give (10 - 1) / 4 = 2
  // and so three pages, 8 files give 1 and so two.
  const int last = (files - 1) / perPage;
  if (m_nLayoutId == 12) {
    if (options.m_bIndexFileName) ++g_crmPRINT_Index_FileName;
    if (options.m_bIndexFolder) ++g_crmPRINT_Index_Directory;
    if (options.m_bIndexFileSize) ++g_crmPRINT_Index_FileSize;
    if (options.m_bIndexDate) ++g_crmPRINT_Index_Date;
  }
  g_crmPRINT_CountPhotos += files;
  ++(files == 1 ? g_crmPRINT_CountPhotos1 : g_crmPRINT_CountPhotosX);
  g_crmPRINT_CountPages += last;

  // The progress dialog over the main window, when there is one.
  CProgressMessageDlg* progress = nullptr;
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr) {
    progress = new CProgressMessageDlg(main, IDD_PROGRESS_1BAR_2TXT);
    if (progress->Create(IDD_PROGRESS_1BAR_2TXT, main)) {
      CenterWindow(progress->GetSafeHwnd(), main->GetSafeHwnd());
      progress->ShowWindow(SW_SHOW);
      progress->EnableCancel(TRUE);
      progress->ShowCancel(SW_SHOW);
      progress->PumpMessages();
      progress->SetText1(kTextPrintingPhotos);
      progress->SetProgress(0);
      // From here PrintPage reports to the dialog and asks it for a cancel. The pointer is only
      // lent and is cleared below once the dialog is deleted.
      m_pProgress = progress;
    } else {
      delete progress;
      progress = nullptr;
    }
  }

  int result = photoprint::kOk;
  // This flag stays false; during a print the user cancels through the progress dialog, which
  // PrintPage checks after each picture.
  const std::atomic<bool> cancel{false};
  for (int page = 1; page <= last + 1; ++page) {
    StartPage(dc);
    const int pageResult = PrintPage(dc, setup, &cancel, rect, lock, false, options, page, nullptr);
    EndPage(dc);
    if (pageResult != photoprint::kOk) {
      // A layout that prints the whole job in one call ends it with 1.
      if (pageResult == photoprint::kFailed && EndsJobAfterPage()) break;
      result = pageResult == photoprint::kCancelled ? photoprint::kCancelled : photoprint::kFailed;
      break;
    }
  }

  if (progress != nullptr) {
    progress->Destroy();
    delete progress;
  }
  m_pProgress = nullptr;
  // A document the printer could not finish (the file not written) failed.
  const bool printer = m_bPrinterDocument;
  // EndDoc is called here and not through EndDocument, which drops its result. The flags are
  // cleared first, as the document is over whether EndDoc succeeds or not.
  if (printer && result == photoprint::kOk) {
    m_bDocumentStarted = false;
    m_bPrinterDocument = false;
    if (EndDoc(dc) <= 0) result = photoprint::kFailed;
  } else {
    if (printer && result != photoprint::kOk) {
      // A failed or cancelled job is aborted, not ended. With the flags cleared, the EndDocument
      // below does not call EndDoc on it again.
      AbortDoc(dc);
      m_bDocumentStarted = false;
      m_bPrinterDocument = false;
    }
    EndDocument(dc);
  }
  return result;
}

// Draws one page, counted from 1. Within Print the document is already open and stays open; a
// direct call, as for a preview, opens one and closes it again at the end. A page below 1 or a
// count of 0 draws nothing and is no failure.
int CPhotoLayoutBase::PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT& rect,
                                CCriticalSection* lock, bool quick, const CPhotoPrintOptions& options, int page,
                                HWND notify) {
  if (m_Files.GetCount() == 0) return photoprint::kNoFiles;
  if (dc == nullptr) return photoprint::kNoDc;
  bool began = false;
  if (!m_bDocumentStarted) began = BeginDocument(setup, dc, rect) == photoprint::kOk;
  if (!m_bInitialised) {
    Init(nullptr);
    m_bInitialised = true;
  }
  int result = photoprint::kOk;
  const int perPage = m_Info.itemsPerPage;
  const int files = m_Files.GetCount();
  if (perPage > 0 && page > 0) {
    const int end = perPage * page;
    // m runs through the files, k through the cells of this page. With 4 per page and 10 files,
    // page 3 covers m = 8 and 9 in cells 0 and 1; the end of the list stops it before 12.
    for (int m = perPage * (page - 1), k = 0; m < end && m < files; ++m, ++k) {
      // A cancel from outside ends the page early without changing the result, unlike one from the
      // dialog, which returns kCancelled.
      if (cancel != nullptr && cancel->load()) break;
      RECT cell{};
      if (GetCellRect(cell, dc, setup, page, k) != photoprint::kOk) {
        result = photoprint::kFailed;
        break;
      }
      CFileInfo* file = m_Files.GetAt(m);
      if (m_pProgress != nullptr) {
        m_pProgress->SetProgress(m * 100 / files);
        m_pProgress->SetText2(static_cast<const wchar_t*>(file->GetPath().GetFileNameAndExt()));
      }
      if (DrawCell(file, cell, dc, options, lock, quick, 0) != photoprint::kOk) {
        result = photoprint::kFailed;
        break;
      }
      if (m_pProgress != nullptr) {
        m_pProgress->PumpMessages();
        if (m_pProgress->IsCancelled()) {
          result = photoprint::kCancelled;
          break;
        }
      }
      if (notify != nullptr) PostMessageW(notify, photoprint::kMsgItemDrawn, 0, 0);
    }
  }
  if (began) EndDocument(dc);
  return result;
}

namespace {
std::atomic<PhotoPictureDrawer> g_pictureDrawer{nullptr};
}  // namespace

// Returns the drawer that was set before, so a caller can put it back. Null brings back the
// built-in drawing.
PhotoPictureDrawer SetPhotoPictureDrawer(PhotoPictureDrawer drawer) { return g_pictureDrawer.exchange(drawer); }

// A drawer that has been set replaces everything after the checks, including the reading of the
// file. Otherwise the picture is decoded, fitted and stretched onto the DC.
bool CPhotoLayoutBase::DrawPictureFile(HDC dc, const wchar_t* path, const RECT& target) {
  if (dc == nullptr || path == nullptr) return false;
  const LONG tw = target.right - target.left, th = target.bottom - target.top;
  if (tw <= 0 || th <= 0) return false;
  if (PhotoPictureDrawer drawer = g_pictureDrawer.load()) return drawer(dc, path, target);
  CBitmapCover file;
  COV_DIB picture;
  if (!file.ReadFile(path) || !covers::DecodePicture(file.Data().data(), file.Data().size(), picture)) return false;
  const LONG w = picture.GetWidth(), h = picture.GetHeight();
  if (w <= 0 || h <= 0) return false;
  // The whole picture, as large as the cell lets it be, centred; its
  // aspect is kept.
  const double scale = std::min(static_cast<double>(tw) / w, static_cast<double>(th) / h);
  // A picture of 4000 by 3000 in a cell of 1000 by 1000 gets the scale 0.25 and becomes 1000 by
  // 750, with 125 left free above and below. Very thin pictures would round down to 0 and are kept
  // at one pixel.
  const LONG dw = std::max<LONG>(1, static_cast<LONG>(w * scale)), dh = std::max<LONG>(1, static_cast<LONG>(h * scale));
  const RECT placed{target.left + (tw - dw) / 2, target.top + (th - dh) / 2, target.left + (tw - dw) / 2 + dw,
                    target.top + (th - dh) / 2 + dh};
  // A larger picture is shrunk by the resampler first, not by dropping
  // pixels while it is stretched.
  COV_DIB shrunk;
  const COV_DIB* drawn = &picture;
  // If shrinking fails, the full picture is drawn and StretchDIBits does the scaling. The source
  // size is read from the packed header, so it fits either case.
  if ((w > dw || h > dh) && covers::ShrinkToFit(picture, dw, dh, shrunk)) drawn = &shrunk;
  std::vector<BYTE> dib;
  if (!covers::PackDib(*drawn, dib)) return false;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  // The pixels are taken to start right behind the header, which holds only for a DIB without a
  // colour table or masks.
  return StretchDIBits(dc, placed.left, placed.top, dw, dh, 0, 0, info->bmiHeader.biWidth, info->bmiHeader.biHeight,
                       dib.data() + sizeof(BITMAPINFOHEADER), info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

// The margin narrows only the picture, while the frame goes round the whole cell and is drawn
// last, so the picture cannot cover it. A file that cannot be drawn returns an error, which makes
// PrintPage stop the page.
int CPhotoLayoutBase::DrawCell(CFileInfo* file, const RECT& cell, HDC dc, const CPhotoPrintOptions& options,
                               CCriticalSection*, bool, int) {
  if (file == nullptr || file->GetPath().GetFileNameAndExt().GetLength() == 0) return photoprint::kNoDc;
  RECT target = cell;
  if (options.m_bMargin) ApplyMargin(dc, target, options);
  const OvOSAL::OvString path = file->GetPath().ToString();
  if (!DrawPictureFile(dc, static_cast<const wchar_t*>(path), target)) return photoprint::kFailed;
  if (options.m_bFrame) DrawFrame(dc, cell);
  return photoprint::kOk;
}

int CPhotoLayoutBase::DrawFrame(HDC dc, const RECT& rect) {
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, rect.left, rect.top, nullptr);
  // The right and bottom edges lie outside a RECT, so the lines run one pixel inside them. The
  // stock pen needs no deleting.
  LineTo(dc, rect.right - 1, rect.top);
  LineTo(dc, rect.right - 1, rect.bottom - 1);
  LineTo(dc, rect.left, rect.bottom - 1);
  LineTo(dc, rect.left, rect.top);
  SelectObject(dc, old);
  return photoprint::kOk;
}

void CPhotoLayoutBase::ApplyMargin(HDC dc, RECT& rect, const CPhotoPrintOptions&) {
  const int margin = GetPhotoMargin(dc);
  InflateRect(&rect, -margin, -margin);
}

int CPhotoLayoutBase::GetPhotoMargin(HDC dc) {
  if (dc == nullptr) return 0;
  // 40 / 254 of an inch is 4 mm: at 600 dpi this gives 600 * 40 / 254 = 94 pixels.
  return GetDeviceCaps(dc, LOGPIXELSX) * 40 / 254;
}

// For a memory DC the device size would be that of the screen, so the selected bitmap is asked
// first, unless it is the 1 by 1 one of a new DC.
SIZE CPhotoLayoutBase::PageSizeOf(HDC dc) {
  if (dc == nullptr) return SIZE{0, 0};
  if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) return SIZE{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  BITMAP bitmap{};
  if (HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
      selected != nullptr && GetObjectW(selected, sizeof(bitmap), &bitmap) == sizeof(bitmap) && bitmap.bmWidth > 1)
    return SIZE{bitmap.bmWidth, bitmap.bmHeight};
  return SIZE{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
}

// While a preview is drawn, dc is no printer; the setup's DC then gives the printer's resolution,
// so sizes come out in the same dots as on paper. Without any DC, 96 is assumed.
int CPhotoLayoutBase::ResolutionOf(HDC dc, const PRINTDLGW* setup) {
  if (dc != nullptr && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) return GetDeviceCaps(dc, LOGPIXELSY);
  if (setup != nullptr && setup->hDC != nullptr) return GetDeviceCaps(setup->hDC, LOGPIXELSY);
  return dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
}

// Opens a short-lived DC with the setup's DEVMODE, so the size follows the chosen paper and
// orientation. HORZSIZE and VERTSIZE give the printable area, not the sheet. Zeros mean unknown,
// and callers must test for them before dividing.
SIZE CPhotoLayoutBase::GetPrinterSizeMm(const PRINTDLGW* setup) {
  SIZE size{0, 0};
  if (setup == nullptr || setup->hDevMode == nullptr || setup->hDevNames == nullptr) return size;
  DEVMODEW mode{};
  sonvera::print::DevNamesInfo names;
  if (!sonvera::print::ReadDevModeHandle(setup->hDevMode, mode) ||
      !sonvera::print::ReadDevNamesHandle(setup->hDevNames, names))
    return size;
  HDC dc = CreateDCW(names.driver.c_str(), names.device.c_str(), names.output.empty() ? nullptr : names.output.c_str(),
                     &mode);
  if (dc == nullptr) return size;
  size.cx = GetDeviceCaps(dc, HORZSIZE);
  size.cy = GetDeviceCaps(dc, VERTSIZE);
  DeleteDC(dc);
  return size;
}

// ---------------------------------------------------------------- physical sizes

SIZE CPhotoDynamicLayoutBase::GetPaperSizeMm(const PRINTDLGW* setup) {
  if (setup != nullptr) {
    PRINTDLGW copy = *setup;
    return GetPrinterSizeMm(&copy);
  }
  // Without a setup the default printer is asked, with no dialog shown. PrintDlg hands over a DC
  // and two blocks that are freed here. A setup without handles does not lead here but gives
  // zeros.
  PRINTDLGW defaults{};
  defaults.lStructSize = PRINTDLGW_SIZE_WIN32;
  defaults.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  if (!PrintDlgW(&defaults)) return SIZE{0, 0};
  const SIZE size = GetPrinterSizeMm(&defaults);
  if (defaults.hDC != nullptr) DeleteDC(defaults.hDC);
  if (defaults.hDevMode != nullptr) GlobalFree(defaults.hDevMode);
  if (defaults.hDevNames != nullptr) GlobalFree(defaults.hDevNames);
  return size;
}

// Counts whole photos for both orientations and takes the better. For 130 by 90 on 200 by 287 mm,
// upright gives 2 * 2 = 4 and lying 3 * 1 = 3, so 4. Photos are not mixed in orientation; 0 means
// that none fits.
std::uint16_t CPhotoDynamicLayoutBase::CountPerPage(SIZE paper, int longSide, int shortSide) {
  if (paper.cx <= 0 || paper.cy <= 0 || longSide <= 0 || shortSide <= 0) return 0;
  const auto a = static_cast<std::uint16_t>((paper.cx / shortSide) * (paper.cy / longSide));
  const auto b = static_cast<std::uint16_t>((paper.cy / shortSide) * (paper.cx / longSide));
  return std::max(a, b);
}

std::uint16_t CPhotoDynamicLayoutBase::CountPerPage(const PRINTDLGW* setup) const {
  return CountPerPage(GetPaperSizeMm(setup), m_nLongSideMm, m_nShortSideMm);
}

// Finds the cell in millimetres and scales it to pixels, so the preview and the printer share one
// arrangement. The paper is asked anew on each call and must be the one the count was made for, or
// cells and count disagree.
int CPhotoDynamicLayoutBase::GetCellRect(RECT& cell, HDC, const PRINTDLGW* setup, int, int index) {
  const SIZE paper = GetPaperSizeMm(setup);
  const int w = paper.cx, h = paper.cy, l = m_nLongSideMm, s = m_nShortSideMm;
  if ((l > w && l > h) || (s > w && s > h) || w <= 0 || h <= 0 || l <= 0 || s <= 0) return photoprint::kTooLarge;
  const auto colsLong = static_cast<std::uint16_t>(w / l);
  const auto colsShort = static_cast<std::uint16_t>(w / s);
  int width = s, height = l, columns = colsShort;
  // Must choose the orientation that CountPerPage counted. For the 130 by 90 photo above, 3 * 1 is
  // less than 2 * 2, so it stands upright in two columns. On a tie the photo lies.
  if ((h / s) * colsLong >= (h / l) * colsShort) {
    width = l;
    height = s;
    columns = colsLong;
  }
  if (columns <= 0) return photoprint::kTooLarge;
  const int c = index % columns, r = index / columns;
  // On a page 4724 pixels wide for 200 mm, column 1 of 90 mm cells runs from 2125 to 4251. Each
  // edge is computed from the page's start, so rounding does not add up and neighbouring cells
  // share an edge.
  cell.left = static_cast<LONG>(static_cast<double>(width) * c * m_nPageWidth / w);
  cell.right = static_cast<LONG>(static_cast<double>(width) * (c + 1) * m_nPageWidth / w);
  cell.top = static_cast<LONG>(static_cast<double>(height) * r * m_nPageHeight / h);
  cell.bottom = static_cast<LONG>(static_cast<double>(height) * (r + 1) * m_nPageHeight / h);
  return photoprint::kOk;
}
