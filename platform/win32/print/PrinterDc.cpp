// Printer DCs and print jobs: a printer DC is a memory DC of the drawing
// layer; StartPage selects a page-sized raster into it and opens a vector
// layer for its text, EndPage puts both on a cairo PDF page (the raster as
// one picture of the part that was drawn, then the text as text).

#include <cairo-pdf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/detail/Objects.h"
#include "platform/win32/gdi/detail/PrinterHooks.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/print/detail/Printers.h"

#include "platform/win32/print/detail/Cups.h"

using namespace sonvera;
using namespace sonvera::print;

namespace sonvera::gdi {

// Turns GDI print jobs into PDF files written by cairo, which are then renamed to their target or
// handed to CUPS. Hooks::CreateDc attaches a shared PrinterDc with the merged DEVMODE and page
// size to a DC, and DeviceCaps answers from it. StartDocW opens the PDF under a work path,
// StartPage and EndPage enclose each page, and EndDoc or AbortDoc closes the job after ending a
// page still open. mu guards the job and page fields; it is not recursive and is released before
// SelectObject or EndPage is called.
struct PrinterDc {
  PrinterEntry printer;
  DEVMODEW devMode{};
  int widthPx = 0, heightPx = 0;    // the page after orientation
  // Tenths of a millimetre, 254 to the inch, after orientation: A4 landscape is 2970 by 2100.
  int widthMm10 = 0, heightMm10 = 0;

  std::mutex mu;
  cairo_surface_t* pdf = nullptr;
  std::string workPath;   // what cairo writes
  std::string finalPath;  // where a finished file goes (empty: to CUPS)
  std::wstring title;
  // 0 means that no job is open; this is what StartDocW, StartPage, AbortDoc and EndDoc test.
  int job = 0;
  // While true, page, oldBitmap and text belong to the open page; they are set and cleared
  // together with it under mu.
  bool inPage = false;
  HBITMAP page = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  cairo_surface_t* text = nullptr;  // the page's vector layer, in device pixels

  // A job left open when the DC goes is thrown away. Runs with the drawing
  // layer's table lock held: nothing here may call back into the layer.
  ~PrinterDc() { Discard(); }
  // Takes no lock itself: AbortDoc calls it with mu held, and in the destructor no other owner is
  // left. Only workPath is removed, so a file already standing at finalPath stays.
  void Discard() {
    if (text) cairo_surface_destroy(text);
    text = nullptr;
    if (pdf) {
      cairo_surface_finish(pdf);
      cairo_surface_destroy(pdf);
      pdf = nullptr;
      if (!workPath.empty()) ::unlink(workPath.c_str());
    }
    workPath.clear();
    job = 0;
  }
};

}  // namespace sonvera::gdi

namespace sonvera::print {

// Takes over only fields that in.dmFields marks and, where a range is tested, whose value is in
// it; other values are passed over without an error and dm keeps its own.
void MergeDevMode(DEVMODEW& dm, const DEVMODEW& in) {
  DWORD f = in.dmFields;
  if ((f & DM_ORIENTATION) && (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE))
    dm.dmOrientation = in.dmOrientation;
  if (f & DM_PAPERSIZE) {
    dm.dmPaperSize = in.dmPaperSize;
    // A paper size drops older explicit dimensions, and dimensions from the same block are put
    // back just below, so this order matters. A5 with a width of 1000 ends as 1000 by 2100: the
    // given width and the length of A5.
    dm.dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
  }
  if ((f & DM_PAPERWIDTH) && in.dmPaperWidth > 0) {
    dm.dmPaperWidth = in.dmPaperWidth;
    dm.dmFields |= DM_PAPERWIDTH;
  }
  if ((f & DM_PAPERLENGTH) && in.dmPaperLength > 0) {
    dm.dmPaperLength = in.dmPaperLength;
    dm.dmFields |= DM_PAPERLENGTH;
  }
  if ((f & DM_COPIES) && in.dmCopies > 0) dm.dmCopies = in.dmCopies;
  if ((f & DM_COLOR) && (in.dmColor == DMCOLOR_MONOCHROME || in.dmColor == DMCOLOR_COLOR)) dm.dmColor = in.dmColor;
  if ((f & DM_COLLATE)) dm.dmCollate = in.dmCollate;
  if ((f & DM_DUPLEX) && in.dmDuplex >= 1 && in.dmDuplex <= 3) dm.dmDuplex = in.dmDuplex;
}

}  // namespace sonvera::print

namespace {

using gdi::DcObj;
using gdi::PrinterDc;

bool IsWinspool(const wchar_t* s) {
  static const wchar_t k[] = L"winspool";
  if (!s) return false;
  // A shorter string fails at its terminator, so nothing behind it is read, and s[8] is reached
  // only after eight matching characters.
  for (int i = 0; k[i]; ++i)
    if (std::towlower(static_cast<wint_t>(s[i])) != static_cast<wint_t>(k[i])) return false;
  return s[8] == 0;
}

// Rounds to the nearest pixel, 127 being half of 254; 254 tenths of a millimetre give exactly
// kDpi. The product is formed in long long so that it cannot overflow int.
int PixelsOf(int mm10) { return static_cast<int>((static_cast<long long>(mm10) * kDpi + 127) / 254); }

// The returned shared_ptr keeps the printer state alive for the whole call, even if the DC is
// deleted meanwhile. A DC without a printer gives ERROR_INVALID_HANDLE.
std::shared_ptr<PrinterDc> PrinterOf(HDC dc) {
  auto d = gdi::LookupDc(dc);
  if (!d) return nullptr;
  if (!d->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return d->printer;
}

class Hooks : public gdi::PrinterHooks {
 public:
  HDC CreateDc(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void* devMode, bool info) override {
    // The device name counts first. Without one, the driver argument is taken as the printer's
    // name unless it is "winspool", which names no printer.
    const wchar_t* name = device && *device ? device : (driver && !IsWinspool(driver) ? driver : nullptr);
    auto p = std::make_shared<PrinterDc>();
    if (!name || !FindPrinter(name, p->printer) || !DefaultDevMode(p->printer.name, p->devMode)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return nullptr;
    }
    if (devMode) {
      // A block of the global heap is read within its size; a caller's own
      // structure within its dmSize.
      size_t available = SIZE_MAX;
      // GlobalHandle may set the last error for a pointer outside the global heap, which is a
      // normal case here, so the caller's value is put back.
      DWORD err = GetLastError();
      if (HGLOBAL h = GlobalHandle(devMode)) available = GlobalSize(h);
      SetLastError(err);
      DEVMODEW in;
      if (!CopyDevMode(devMode, available, in)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      MergeDevMode(p->devMode, in);
    }
    int w = 0, l = 0;
    PaperSize(p->devMode, w, l);
    // PaperSize answers for the upright sheet; landscape exchanges the sides before the pixel
    // sizes are derived.
    if (p->devMode.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, l);
    p->widthMm10 = w;
    p->heightMm10 = l;
    p->widthPx = PixelsOf(w);
    p->heightPx = PixelsOf(l);
    return gdi::RegisterPrinterDc(p, info);
  }

  int DeviceCaps(const DcObj& dc, int index) override {
    const PrinterDc& p = *dc.printer;
    switch (index) {
      case DRIVERVERSION: return 0x4000;
      case TECHNOLOGY: return DT_RASPRINTER;
      // Rounded to whole millimetres: a Letter width of 2159 tenths is reported as 216.
      case HORZSIZE: return (p.widthMm10 + 5) / 10;
      case VERTSIZE: return (p.heightMm10 + 5) / 10;
      case HORZRES:
      case PHYSICALWIDTH:
      case DESKTOPHORZRES: return p.widthPx;
      case VERTRES:
      case PHYSICALHEIGHT:
      case DESKTOPVERTRES: return p.heightPx;
      // A PDF page has no unprintable margin.
      case PHYSICALOFFSETX:
      case PHYSICALOFFSETY: return 0;
      case LOGPIXELSX:
      case LOGPIXELSY: return kDpi;
      case BITSPIXEL: return 24;
      case PLANES: return 1;
      case NUMBRUSHES:
      case NUMPENS:
      case NUMCOLORS: return -1;
      case CURVECAPS: return 0xFF;
      case LINECAPS: return 0xFE;
      case POLYGONALCAPS: return 0xFF;
      case TEXTCAPS: return 0x7E07;
      case CLIPCAPS: return CP_RECTANGLE;
      case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      case ASPECTX:
      case ASPECTY: return kDpi;
      // Pixels along the diagonal, the square root of 2 taken as 1.414 and rounded; a kDpi of 300
      // would give 424.
      case ASPECTXY: return (kDpi * 1414 + 500) / 1000;
      case COLORRES: return 24;
      case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_PREMULT_ALPHA;
      default: return 0;
    }
  }

  // Gives a new context on the page's text layer, which the caller has to destroy, or null outside
  // a page. The context holds its own reference to the surface.
  cairo_t* TextContext(DcObj& dc) override {
    PrinterDc& p = *dc.printer;
    std::lock_guard<std::mutex> g(p.mu);
    if (!p.inPage || !p.text) return nullptr;
    return cairo_create(p.text);
  }
};

// Must stay above g_install, whose constructor registers this object during static initialisation.
Hooks g_hooks;

struct Install {
  Install() { gdi::SetPrinterHooks(&g_hooks); }
} g_install;

// "a/b:c" -> "a_b_c": a document name as a file name.
std::wstring FileNameOf(const wchar_t* docName) {
  std::wstring n = docName && *docName ? docName : L"Dokument";
  for (wchar_t& c : n)
    if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) c = L'_';
  while (!n.empty() && (n.back() == L'.' || n.back() == L' ')) n.pop_back();
  if (n.size() > 120) n.resize(120);
  // A name made only of dots or spaces is empty by now and becomes "Dokument", like a missing one.
  return n.empty() ? L"Dokument" : n;
}

bool HostFileExists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

// Where the PDF printer keeps a job without an output name: the user's
// documents folder, under the document's name, never over an older file.
bool DocumentsTarget(const wchar_t* docName, std::string& host) {
  WCHAR folder[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, folder) != S_OK) return false;
  std::wstring base = std::wstring(folder) + L"\\" + FileNameOf(docName);
  // The first try has no number: if "Brief.pdf" exists, the next is "Brief (2).pdf". After 9999
  // names the search ends with ERROR_FILE_EXISTS.
  for (int i = 1; i < 10000; ++i) {
    std::wstring name = base + (i == 1 ? std::wstring() : L" (" + std::to_wstring(i) + L")") + L".pdf";
    std::string candidate;
    if (win32::MapToHostPath(name, win32::MapPurpose::Create, candidate)) {
      if (!HostFileExists(candidate)) {
        host = candidate;
        return true;
      }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      return false;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

// Atomic because jobs on different DCs hold different mutexes. It starts at 1, as 0 stands for no
// job.
std::atomic<int> g_nextJob{1};

}  // namespace

int StartDocW(HDC dc, const DOCINFOW* info) {
  auto p = PrinterOf(dc);
  if (!p) return SP_ERROR;
  // A structure that ends before lpszDatatype is accepted too; only lpszDocName and lpszOutput are
  // read from it.
  if (!info || (info->cbSize != DOCINFOW_SIZE_WIN32 && info->cbSize < static_cast<int>(offsetof(DOCINFOW, lpszDatatype)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // Held to the end of the function, so two calls on one DC cannot both find it without a job.
  std::lock_guard<std::mutex> g(p->mu);
  if (p->job) {
    SetLastError(ERROR_INVALID_PARAMETER);  // one job at a time on a DC
    return SP_ERROR;
  }
  std::string final;
  // An output name wins over the printer's kind, so a CUPS printer can print to a file as well.
  // For CUPS without a name, final stays empty, which is how EndDoc knows where to send the job.
  const bool toFile = info->lpszOutput && *info->lpszOutput;
  if (toFile) {
    if (!win32::MapToHostPath(info->lpszOutput, win32::MapPurpose::Create, final) &&
        GetLastError() != ERROR_FILE_NOT_FOUND)
      return SP_ERROR;
  } else if (p->printer.kind == PrinterKind::Pdf) {
    if (!DocumentsTarget(info->lpszDocName, final)) return SP_ERROR;
  }
  // The file is written beside its place (or in the temporary folder for
  // CUPS) and only becomes the output when the job ends well.
  std::string work;
  if (!final.empty()) {
    // The same folder as the target keeps the later rename within one file system.
    work = final + ".part";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string tpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/sonvera-print-XXXXXX";
    // mkstemp puts the unique name into tpl and creates the file; the descriptor is closed because
    // cairo opens the file by name.
    int fd = ::mkstemp(tpl.data());
    if (fd < 0) {
      SetLastError(ERROR_CANNOT_MAKE);
      return SP_ERROR;
    }
    ::close(fd);
    work = tpl;
  }
  // PDF points, 72 to the inch: A4 upright, 2100 by 2970, becomes about 595.28 by 841.89.
  double wPt = p->widthMm10 * 72.0 / 254.0, hPt = p->heightMm10 * 72.0 / 254.0;
  cairo_surface_t* pdf = cairo_pdf_surface_create(work.c_str(), wPt, hPt);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    ::unlink(work.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return SP_ERROR;
  }
  p->title = info->lpszDocName ? info->lpszDocName : L"";
  std::string title = win32::WideToUtf8(p->title);
  if (!title.empty()) cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "sonvera");
  // The job fields are set only after the last step that can fail, so a failed call leaves the DC
  // without a job.
  p->pdf = pdf;
  p->workPath = work;
  p->finalPath = final;
  p->job = g_nextJob.fetch_add(1);
  return p->job;
}

int StartPage(HDC dc) {
  auto p = PrinterOf(dc);
  if (!p) return SP_ERROR;
  {
    // mu covers only this test. The calls below enter the drawing layer, which takes mu itself
    // through TextContext.
    std::lock_guard<std::mutex> g(p->mu);
    if (!p->job || p->inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
  }
  // The page: a 32-bit raster of the page, white paper.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = p->widthPx;
  // A negative height makes the rows run from the top down, the order in which PaintRaster and
  // cairo count them.
  bi.bmiHeader.biHeight = -p->heightPx;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP page = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!page) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(p->widthPx) * p->heightPx, 0xFFFFFFFFu);
  HGDIOBJ old = SelectObject(dc, page);
  if (!old) {
    DeleteObject(page);
    return SP_ERROR;
  }
  {
    // The page goes with its DC even when the job is never ended.
    std::lock_guard<std::mutex> t(gdi::TableLock());
    // Done only once the bitmap is selected. EndPage therefore just deselects the page and does
    // not call DeleteObject.
    if (auto o = gdi::LookupLocked(page, gdi::Kind::Bitmap)) o->deletePending = true;
  }
  std::lock_guard<std::mutex> g(p->mu);
  p->page = page;
  p->oldBitmap = old;
  cairo_rectangle_t extents{0, 0, static_cast<double>(p->widthPx), static_cast<double>(p->heightPx)};
  // A recording surface keeps drawing operations instead of pixels, so text replayed on the PDF
  // stays text. Its alpha channel leaves the raster visible where nothing was written.
  p->text = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  p->inPage = true;
  return 1;
}

namespace {

// The part of the page's raster that is not white paper, as one opaque
// picture. (Alpha means nothing on paper: 32-bit pictures without alpha
// leave 0 there.)
void PaintRaster(cairo_t* cr, const uint32_t* px, int width, int height, int strideBytes) {
  auto row = [&](int y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const BYTE*>(px) + static_cast<ptrdiff_t>(y) * strideBytes);
  };
  // The bounds start inverted; x1 is still -1 after the scan if the page is blank, and then no
  // picture is made.
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y) {
    const uint32_t* r = row(y);
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
      if ((r[x] & 0xFFFFFFu) != 0xFFFFFFu) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  if (x1 < 0) return;
  // Both ends are inclusive: marks at (10,20) and (14,22) give a picture 5 wide and 3 high.
  int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // RGB24 uses 4 bytes a pixel and ignores the top one, so rows can be copied as they are and come
  // out opaque.
  cairo_surface_t* pic = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(pic) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pic);
    return;
  }
  auto* dst = cairo_image_surface_get_data(pic);
  int dstStride = cairo_image_surface_get_stride(pic);
  // Copied row by row because the source rows are page-wide and cairo chooses its own stride.
  for (int y = 0; y < h; ++y) std::memcpy(dst + y * dstStride, row(y0 + y) + x0, static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(pic);
  cairo_save(cr);
  cairo_set_source_surface(cr, pic, x0, y0);
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(pic);
}

}  // namespace

int EndPage(HDC dc) {
  auto p = PrinterOf(dc);
  if (!p) return SP_ERROR;
  HBITMAP page;
  HGDIOBJ old;
  cairo_surface_t* text;
  {
    std::lock_guard<std::mutex> g(p->mu);
    if (!p->inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    page = p->page;
    old = p->oldBitmap;
    text = p->text;
    // The page is taken out of the shared state under the lock, so a second EndPage fails and
    // TextContext gives out no more contexts for it.
    p->inPage = false;
    p->page = nullptr;
    p->oldBitmap = nullptr;
    p->text = nullptr;
  }
  // Must come before SelectObject: the bitmap is marked for deletion, and this reference keeps its
  // pixels until they are painted.
  auto bitmap = gdi::LookupAs<gdi::BitmapObj>(page, gdi::Kind::Bitmap);
  SelectObject(dc, old);
  int result = 1;
  {
    std::lock_guard<std::mutex> g(p->mu);
    cairo_t* cr = cairo_create(p->pdf);
    cairo_scale(cr, 72.0 / kDpi, 72.0 / kDpi);
    if (bitmap && bitmap->pixmap) {
      cairo_surface_flush(bitmap->pixmap->surface);
      PaintRaster(cr, bitmap->pixmap->data, bitmap->pixmap->width, bitmap->pixmap->height,
                  bitmap->pixmap->stride * 4);
    }
    // The text goes on after the raster; the other way round the opaque picture would cover it.
    cairo_set_source_surface(cr, text, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    // A cairo context keeps its first error, so this one test covers the drawing calls above.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      SetLastError(ERROR_WRITE_FAULT);
      result = SP_ERROR;
    }
    cairo_destroy(cr);
  }
  cairo_surface_destroy(text);
  return result;
}

namespace {
void EndPageIfOpen(HDC dc, PrinterDc& p) {
  bool open;
  {
    std::lock_guard<std::mutex> g(p.mu);
    open = p.inPage;
  }
  // The lock is released by now because EndPage takes it again.
  if (open) EndPage(dc);
}
}  // namespace

int AbortDoc(HDC dc) {
  auto p = PrinterOf(dc);
  if (!p) return SP_ERROR;
  // An aborted page is ended as well, since that puts the old bitmap back into the DC; its output
  // goes with the work file.
  EndPageIfOpen(dc, *p);
  std::lock_guard<std::mutex> g(p->mu);
  if (!p->job) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  p->Discard();
  return 1;
}

int EndDoc(HDC dc) {
  auto p = PrinterOf(dc);
  if (!p) return SP_ERROR;
  EndPageIfOpen(dc, *p);
  std::lock_guard<std::mutex> g(p->mu);
  if (!p->job) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // Finishing writes what is left and closes the file, so the status has to be read after this and
  // before the surface is destroyed.
  cairo_surface_finish(p->pdf);
  bool ok = cairo_surface_status(p->pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(p->pdf);
  p->pdf = nullptr;
  std::string work = p->workPath;
  p->workPath.clear();
  // The job is over whatever follows: a new StartDocW may come even after a failure. With workPath
  // cleared, each path from here renames or removes the work file itself.
  p->job = 0;
  if (!ok) {
    ::unlink(work.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  if (!p->finalPath.empty()) {
    if (std::rename(work.c_str(), p->finalPath.c_str()) != 0) {
      ::unlink(work.c_str());
      SetLastError(ERROR_ACCESS_DENIED);
      return SP_ERROR;
    }
    return 1;
  }
#ifdef SONVERA_HAVE_CUPS
  const detail::CupsApi* cups = detail::Cups();
  if (cups == nullptr) {
    ::unlink(work.c_str());
    SetLastError(ERROR_NOT_SUPPORTED);
    return SP_ERROR;
  }
  cups_option_t* options = nullptr;
  int n = 0;
  if (p->devMode.dmCopies > 1) n = cups->addOption("copies", std::to_string(p->devMode.dmCopies).c_str(), n, &options);
  n = cups->addOption("media", p->devMode.dmPaperSize == DMPAPER_LETTER ? "Letter" : "A4", n, &options);
  std::string title = win32::WideToUtf8(p->title);
  int id = cups->printFile(p->printer.cupsName.c_str(), work.c_str(), title.empty() ? "sonvera" : title.c_str(), n,
                         options);
  // Freed before id is tested, so a refused job does not leak the options.
  cups->freeOptions(n, options);
  ::unlink(work.c_str());
  if (id <= 0) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return SP_ERROR;
  }
  return 1;
#else
  ::unlink(work.c_str());
  SetLastError(ERROR_NOT_SUPPORTED);
  return SP_ERROR;
#endif
}

extern "C" {
// Named by the link options of platform_win32_print so the hooks are always linked.
int sonvera_print_anchor = 0;
}
