// Jobs on the PDF printer, judged by poppler's pdfinfo, pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/system/MulDiv.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/print/tests/PrintTestUtil.h"

namespace sonvera::print::tests {
namespace {

// Prints small jobs to PDF files and examines the results from outside: page count, title, paper
// size, text and the colour of rendered pixels. A job follows a fixed order: CreateDCW, StartDocW,
// then StartPage and EndPage around each page's drawing, EndDoc and DeleteDC. The file is examined
// only after EndDoc. Further tests break this order, abort the job or name a printer or folder
// that does not exist. This helper sets the bits for paper and orientation only, so the printer's
// defaults supply the rest.
DEVMODEW Mode(short paper, short orientation) {
  DEVMODEW dm{};
  dm.dmSize = sizeof(dm);
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = paper;
  dm.dmOrientation = orientation;
  return dm;
}

// A point is 1/72 inch, so 14 points at 300 dpi give 14 * 300 / 72 = 58 pixels. The negative sign
// asks for character height without internal leading. The caller deletes the font after selecting
// it out of the DC.
HFONT Font(HDC dc, int points) {
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  wcscpy(lf.lfFaceName, L"Arial");
  return CreateFontIndirectW(&lf);
}

// Compares red, green and blue separately, each within 40 of 255, because rendering may shift
// colours a little. The top byte is ignored.
bool Near(uint32_t px, uint32_t want) {
  for (int s : {0, 8, 16})
    if (std::abs(static_cast<int>((px >> s) & 0xFF) - static_cast<int>((want >> s) & 0xFF)) > 40) return false;
  return true;
}

TEST(PrintJob, TwoPagesOnThePdfPrinterKeepTextPicturesAndPaper) {
  std::string dir = FreshFolder("two-pages");
  std::string out = dir + "/Liste.pdf";
  DEVMODEW dm = Mode(DMPAPER_A4, DMORIENT_PORTRAIT);
  HDC dc = CreateDCW(L"WINSPOOL", kPdfPrinterName, nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  // A4 is 210 by 297 mm: 210 / 25.4 * 300 = 2480 and 297 / 25.4 * 300 = 3508.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3508);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2480);
  // No unprintable margin: the printable area is the whole sheet, so device pixel 0,0 is the
  // corner of the paper.
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
  EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 297);

  // StartDocW takes a Windows path, while the checks below open the file by its host path.
  std::wstring target = WindowsPathOf(out);
  DOCINFOW di{DOCINFOW_SIZE_WIN32, L"Wiedergabeliste", target.c_str(), nullptr, 0};  // as the program sets it
  ASSERT_GT(StartDocW(dc, &di), 0);
  HFONT font = Font(dc, 14);
  // The old font is kept to be selected again before the new one is deleted, since a font must not
  // be deleted while a DC holds it.
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);

  ASSERT_GT(StartPage(dc), 0);
  TextOutW(dc, 300, 200, L"Erste Seite mit Umlauten: äöü", 29);
  RECT red{300, 600, 900, 900};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &red, brush);
  // The brush is gone before the page ends, yet the rectangle must still come out red.
  DeleteObject(brush);
  ASSERT_GT(EndPage(dc), 0);

  ASSERT_GT(StartPage(dc), 0);
  TextOutW(dc, 300, 200, L"Zweite Seite", 12);
  RECT cell{300, 400, 1500, 700};
  DrawTextW(dc, L"Titelliste in einer Zelle", -1, &cell, DT_LEFT | DT_TOP | DT_SINGLELINE);
  // A 2x2 picture (bottom-up DIB): blue, green over red, white, stretched to 400x400.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 2;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  // Each value is 0x00RRGGBB, so the bottom row is red, white and the top row blue, green. A
  // positive biHeight means the rows run from the bottom up; a picture printed upside down would
  // swap the colours checked below.
  uint32_t pixels[4] = {0x00FF0000, 0x00FFFFFF, 0x000000FF, 0x0000FF00};  // bottom row first
  ASSERT_GT(StretchDIBits(dc, 1200, 1500, 400, 400, 0, 0, 2, 2, pixels, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
  ASSERT_GT(EndPage(dc), 0);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  ASSERT_TRUE(FileExists(out));
  // No partial file may remain beside the finished one.
  EXPECT_FALSE(FileExists(out + ".part"));
  EXPECT_EQ(PdfInfo(out, "Pages"), "2");
  EXPECT_EQ(PdfInfo(out, "Title"), "Wiedergabeliste");
  for (int page : {1, 2}) {
    double w = 0, h = 0;
    ASSERT_TRUE(PdfPageSize(out, page, w, h));
    // The PDF measures in points: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72 = 841.9.
    EXPECT_NEAR(w, 595.3, 0.5);
    EXPECT_NEAR(h, 841.9, 0.5);
  }
  EXPECT_NE(PdfText(out, 1).find("Erste Seite mit Umlauten: äöü"), std::string::npos) << PdfText(out, 1);
  EXPECT_NE(PdfText(out, 2).find("Zweite Seite"), std::string::npos) << PdfText(out, 2);
  // Each page must carry its own text only, with nothing repeated from the page before.
  EXPECT_EQ(PdfText(out, 2).find("Erste"), std::string::npos);
  EXPECT_NE(PdfText(out, 2).find("Titelliste in einer Zelle"), std::string::npos) << PdfText(out, 2);

  // At 30 dpi, device pixels divide by 10.
  Raster p1, p2;
  ASSERT_TRUE(RenderPage(out, 1, 30, p1));
  ASSERT_TRUE(RenderPage(out, 2, 30, p2));
  EXPECT_NEAR(p1.width, 248, 1);
  // The red rectangle covers 30 to 90 across and 60 to 90 down at this scale. The sample is its
  // centre; the next two lie just left and right of it.
  EXPECT_TRUE(Near(p1.At(60, 75), 0xFF0000)) << std::hex << p1.At(60, 75);
  EXPECT_TRUE(Near(p1.At(20, 75), 0xFFFFFF)) << std::hex << p1.At(20, 75);
  EXPECT_TRUE(Near(p1.At(100, 75), 0xFFFFFF)) << std::hex << p1.At(100, 75);
  // The picture covers 120 to 160 across and 150 to 190 down, so each source pixel becomes a 20 by
  // 20 square. The four samples are the centres of those squares, away from the blended edges.
  EXPECT_TRUE(Near(p2.At(130, 160), 0x0000FF)) << std::hex << p2.At(130, 160);  // top left
  EXPECT_TRUE(Near(p2.At(150, 160), 0x00FF00)) << std::hex << p2.At(150, 160);  // top right
  EXPECT_TRUE(Near(p2.At(130, 180), 0xFF0000)) << std::hex << p2.At(130, 180);  // bottom left
  EXPECT_TRUE(Near(p2.At(150, 180), 0xFFFFFF)) << std::hex << p2.At(150, 180);
  EXPECT_TRUE(Near(p2.At(60, 75), 0xFFFFFF)) << std::hex << p2.At(60, 75);  // page 1's rectangle stayed there
}

TEST(PrintJob, PaperAndOrientationOfTheDevMode) {
  struct Case {
    short paper, orientation;
    // Pixels at 300 dpi, then the same paper in points. Letter is 8.5 by 11 inches, giving 2550 by
    // 3300 pixels and 612 by 792 points; landscape swaps both pairs.
    int horzres, vertres;
    double wPt, hPt;
  } cases[] = {{DMPAPER_A4, DMORIENT_LANDSCAPE, 3508, 2480, 841.9, 595.3},
               {DMPAPER_LETTER, DMORIENT_PORTRAIT, 2550, 3300, 612, 792},
               {DMPAPER_LETTER, DMORIENT_LANDSCAPE, 3300, 2550, 792, 612},
               {DMPAPER_A5, DMORIENT_PORTRAIT, 1748, 2480, 419.5, 595.3}};
  std::string dir = FreshFolder("paper");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    DEVMODEW dm = Mode(c.paper, c.orientation);
    // The driver name may be null as long as the printer is named.
    HDC dc = CreateDCW(nullptr, kPdfPrinterName, nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horzres);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vertres);
    std::string out = dir + "/p" + std::to_string(n++) + ".pdf";
    std::wstring target = WindowsPathOf(out);
    DOCINFOW di{sizeof(DOCINFOW), L"Papier", target.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    Rectangle(dc, 100, 100, 400, 400);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    double w = 0, h = 0;
    ASSERT_TRUE(PdfPageSize(out, 1, w, h));
    EXPECT_NEAR(w, c.wPt, 0.6);
    EXPECT_NEAR(h, c.hPt, 0.6);
  }
}

TEST(PrintJob, WithoutOutputNameTheJobGoesToTheDocumentsFolderUnderItsName) {
  WCHAR folder[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, folder), S_OK);
  std::string hostFolder;
  ASSERT_TRUE(win32::MapToHostPath(folder, win32::MapPurpose::Existing, hostFolder));
  // The document name "Cover: A/B" holds two characters that cannot stay in a file name; each
  // becomes an underscore. The second job must take a numbered name instead of overwriting the
  // first.
  std::string first = hostFolder + "/Cover_ A_B.pdf", second = hostFolder + "/Cover_ A_B (2).pdf";
  // This is the user's documents folder, not a fresh one. Files left by an earlier run would push
  // the new jobs on to other numbers, and the checks would then read the old files.
  std::remove(first.c_str());
  std::remove(second.c_str());
  for (int i = 0; i < 2; ++i) {
    HDC dc = CreateDCW(L"winspool", kPdfPrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"Cover: A/B", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
  }
  EXPECT_EQ(PdfInfo(first, "Pages"), "1");
  EXPECT_EQ(PdfInfo(second, "Pages"), "1");
}

TEST(PrintJob, AbortedOrAbandonedJobsLeaveNoFile) {
  std::string dir = FreshFolder("abort");
  // The first round ends the job with AbortDoc, the second just deletes the DC while a page is
  // still open. Neither may leave the target or its partial file.
  for (bool abort : {true, false}) {
    std::string out = dir + (abort ? "/aborted.pdf" : "/abandoned.pdf");
    std::wstring target = WindowsPathOf(out);
    HDC dc = CreateDCW(L"WINSPOOL", kPdfPrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), L"x", target.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    Rectangle(dc, 10, 10, 100, 100);
    if (abort) {
      EXPECT_GT(AbortDoc(dc), 0);
      EXPECT_EQ(EndDoc(dc), SP_ERROR);  // nothing left to end
    }
    DeleteDC(dc);
    EXPECT_FALSE(FileExists(out));
    EXPECT_FALSE(FileExists(out + ".part"));
  }
}

TEST(PrintJob, CallsOutOfOrderAndOnOtherDcsFail) {
  HDC dc = CreateDCW(L"WINSPOOL", kPdfPrinterName, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // No document has been started yet, so there is nothing to open a page in or to end.
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(StartDocW(dc, nullptr), SP_ERROR);
  // A cbSize of 12 is too small for the structure, so the job is refused.
  DOCINFOW small{12, L"x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocW(dc, &small), SP_ERROR);
  DeleteDC(dc);
  // A memory DC belongs to the display and cannot carry a print job, even with a valid DOCINFOW.
  HDC mem = CreateCompatibleDC(nullptr);
  DOCINFOW di{sizeof(DOCINFOW), L"x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocW(mem, &di), SP_ERROR);
  EXPECT_EQ(GetDeviceCaps(mem, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(mem);
  // An output folder that does not exist: the job does not start.
  std::wstring missing = WindowsPathOf(FreshFolder("missing") + "/no/such/folder/x.pdf");
  dc = CreateDCW(L"WINSPOOL", kPdfPrinterName, nullptr, nullptr);
  DOCINFOW bad{sizeof(DOCINFOW), L"x", missing.c_str(), nullptr, 0};
  EXPECT_EQ(StartDocW(dc, &bad), SP_ERROR);
  DeleteDC(dc);
}

TEST(PrintJob, UnknownPrintersAreRefused) {
  // Cleared so that the error code checked below is known to come from this CreateDCW call.
  SetLastError(0);
  EXPECT_EQ(CreateDCW(L"WINSPOOL", L"Kein Drucker", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  // The driver name alone does not fall back to the default printer.
  EXPECT_EQ(CreateDCW(L"WINSPOOL", nullptr, nullptr, nullptr), nullptr);
  // An information context answers GetDeviceCaps like a printer DC, and is released with DeleteDC
  // too.
  HDC ic = CreateICW(nullptr, kPdfPrinterName, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, HORZSIZE), 210);
  DeleteDC(ic);
}

}  // namespace
}  // namespace sonvera::print::tests
