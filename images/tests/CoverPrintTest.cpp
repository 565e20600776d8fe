// Booklets and title lists printed on the PDF printer, judged by poppler's
// pdfinfo, pdftotext and pdftoppm; the print-job manager's layouts and its
// stored printer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

#include "appgui/InformationDlg.h"
#include "images/CDCoverPrint.h"
#include "images/CDTitleList.h"
#include "images/CoverPrintDlg.h"
#include "images/CoverCache.h"
#include "images/OVC3Manager.h"
#include "images/PhotoPrint.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "platform/testing/TestEnv.h"
#include "skin/controls/UniButton.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/print/tests/PrintTestUtil.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;
namespace pt = sonvera::print::tests;

namespace {

// Turns a host path into the Windows form that the records and the picture option take.
// DocumentsFolder goes the other way, from a Windows path back to the host.
std::wstring Win(const fs::path& host) { return sonvera::win32::HostToMappedPath(host.string()); }

// Wipes the folder before making it again, so a second call with the same name deletes what the
// first one prepared. Give each test or case its own name, and call this before writing files into
// the folder.
fs::path Scratch(const std::string& name) {
  fs::path folder = fs::path(sonvera::testing::TestRoot()) / "coverprint" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The documents folder, where the PDF printer puts a job without a file.
fs::path DocumentsFolder() {
  // An empty path stands for a failed lookup or mapping. The directory iterators in ClearDocuments
  // and PrintedPdf throw on it, so such a failure ends the test instead of passing for an empty
  // folder. CSIDL_FLAG_CREATE makes the folder where it does not exist yet.
  WCHAR folder[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, folder) != S_OK) return {};
  std::string host;
  if (!sonvera::win32::MapToHostPath(folder, sonvera::win32::MapPurpose::Existing, host)) return {};
  return host;
}

// PrintedPdf counts every PDF in the folder, so a file left from an earlier job would spoil its
// answer. A test that prints several jobs one after the other has to call this between them.
void ClearDocuments() {
  for (const auto& entry : fs::directory_iterator(DocumentsFolder()))
    if (entry.path().extension() == ".pdf") fs::remove(entry.path());
}

// The one PDF a job left in the documents folder.
fs::path PrintedPdf() {
  // No PDF and more than one PDF both give an empty path. Tests that expect a print therefore
  // assert that the result is not empty before they read it.
  fs::path found;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(DocumentsFolder()))
    if (entry.path().extension() == ".pdf") {
      found = entry.path();
      ++count;
    }
  return count == 1 ? found : fs::path();
}

// Whole seconds; Record converts them to the unit the file record keeps.
struct Track {
  std::wstring artist, title, album;
  int seconds;
};

// A record of the file with its tags and length (as the playlist has them).
CFileInfo* Record(const fs::path& file, const Track& track) {
  // The file itself need not exist: several tests pass paths that were never written, since the
  // tags, length and size are all set here.
  auto* record = new CFileInfo();
  record->SetPathText(Win(file).c_str());
  record->SetArtist(track.artist.c_str());
  record->SetTitle(track.title.c_str());
  record->SetAlbum(track.album.c_str());
  // Stream lengths count in units of 100 ns, ten million to the second. The 3:02:00 track has
  // 10920 s and gives 109,200,000,000, which no longer fits 32 bits, hence the LONGLONG.
  record->SetStreamLength(static_cast<LONGLONG>(track.seconds) * 10000000LL);
  record->SetFileSize(1000000);
  return record;
}

// The PDF printer's setup on paper and orientation, as the print dialog
// leaves it: movable DEVMODE and DEVNAMES blocks and a DC.
void PdfSetup(CPhotoPrint& job, short paper, short orientation) {
  // The ASSERT macros leave this helper only, not the test that called it, so a failed setup is
  // reported here and the test still goes on to its next line.
  DEVMODEW mode{};
  ASSERT_TRUE(sonvera::print::DefaultDevMode(sonvera::print::kPdfPrinterName, mode));
  // A DEVMODE member counts only when its bit in dmFields is set, so both flags have to go along
  // with the paper and the orientation.
  mode.dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  mode.dmPaperSize = paper;
  mode.dmOrientation = orientation;
  PRINTDLGW& setup = job.GetPrinterSetup();
  setup.lStructSize = PRINTDLGW_SIZE_WIN32;
  setup.hDevMode = sonvera::print::NewDevModeHandle(mode);
  setup.hDevNames = sonvera::print::NewDevNamesHandle(L"WINSPOOL", sonvera::print::kPdfPrinterName, L"", false);
  // CreatePrinterDC takes no arguments and works from the job's own setup, so both handles must be
  // in place before this call. The DC then has the chosen paper and orientation.
  setup.hDC = job.CreatePrinterDC();
  ASSERT_NE(setup.hDC, nullptr);
}

// Selects the layout first, because Print draws whatever layout the job has selected. A refused
// selection gives -1; otherwise the result is Print's own code, which the tests compare with the
// photoprint constants.
int PrintJob(CPhotoPrint& job, int layout, const CPhotoPrintOptions& options) {
  if (job.SelectLayout(layout, &job.GetPrinterSetup()) != 0) return -1;
  CCriticalSection lock;
  return job.Print(job.GetPrinterSetup().hDC, &job.GetPrinterSetup(), RECT{0, 0, 1, 1}, &lock, options);
}

// Compares the three colour bytes one by one, so a large error in one channel cannot be hidden by
// the others. With the default of 40, the blue 20,40,220 still matches 60,80,180 but not white,
// whose red is 235 away. The slack takes up JPEG and scaling losses. Both values must have the
// same byte order, so a COLORREF has to be repacked as 0xRRGGBB first.
bool Near(uint32_t px, uint32_t want, int tolerance = 40) {
  for (int s : {0, 8, 16})
    if (std::abs(static_cast<int>((px >> s) & 0xFF) - static_cast<int>((want >> s) & 0xFF)) > tolerance) return false;
  return true;
}

// Millimetres on a page rendered at `dpi`.
int Px(double mm, int dpi) { return static_cast<int>(mm * dpi / 25.4); }

// Gives every test the same start: fresh cover singletons, no PDF in the documents folder and no
// stored printer. TearDown leaves the PDFs where they are, so the last test's output can be looked
// at until the next SetUp removes it.
class CoverPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::FreshFolder("cover");  // no CUPS scheduler: the PDF printer is the default
    CCoverCache::DestroyInstance();
    COVC3Manager::ResetInstance();
    ClearDocuments();
    // InitPrintSetup prefers a stored printer to the default one, so a record from an earlier test
    // would change paper and orientation here.
    ForgetStoredPrinter();
  }
  void TearDown() override {
    CCoverCache::DestroyInstance();
    COVC3Manager::ResetInstance();
    ForgetStoredPrinter();
  }
  static void ForgetStoredPrinter() {
    HKEY key = nullptr;
    // A missing key means nothing was stored, which is the wanted state, so the failure is passed
    // over. The same goes for the two deletions when a value does not exist.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, CPhotoPrint::kPrinterKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, CPhotoPrint::kDevModeValue);
    RegDeleteValueW(key, CPhotoPrint::kDevNamesValue);
    RegCloseKey(key);
  }
};

// An album of three MP3 files with a blue folder picture.
CFileInfoArray SmallAlbum(const fs::path& folder) {
  // The three tracks cover three ways a line is printed: a plain one of 205 s as 03:25, one above
  // an hour with an umlaut as 3:02:00, and one without an artist, whose title stands alone.
  const std::vector<Track> tracks = {{L"Ensemble Nord", L"Erste Fahrt", L"Nordlichter", 205},
                                     {L"Ensemble Nord", L"Über den Fjord", L"Nordlichter", 3 * 3600 + 2 * 60},
                                     {L"", L"Ohne Künstler", L"Nordlichter", 240}};
  CFileInfoArray files;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const fs::path file = folder / ("0" + std::to_string(i + 1) + ".mp3");
    // The tone lasts 0.2 s, far shorter than the length in the record. The lengths the tests find
    // on paper can thus come only from the record, not from the audio file.
    auto r = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.string() + ".wav", "synth", "0.2",
                      "sine", "440"});
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = RunTool({"lame", "--quiet", "-b", "128", file.string() + ".wav", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Leaves only the MP3 files and the picture in the album folder.
    fs::remove(file.string() + ".wav");
    files.Add(Record(file, tracks[i]));
  }
  // The picture lies beside the tracks and no record names it. A blue front on the booklet shows
  // that the cover was found through the tracks' folder.
  auto r = RunTool({"convert", "-size", "200x200", "xc:rgb(20,40,220)", (folder / "folder.jpg").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return files;
}

TEST_F(CoverPrintTest, ABookletOfASmallAlbumPrintsOnOneLandscapePageWithItsTitlesCoverAndCutLines) {
  const fs::path folder = Scratch("album");
  CFileInfoArray files = SmallAlbum(folder);
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A4, DMORIENT_LANDSCAPE);
  job.SetJobFiles(files);
  CPhotoPrintOptions options;
  // Layout 9 is the booklet, layout 10 the title list; the other ids from 1 to 12 belong to photo
  // layouts.
  EXPECT_EQ(PrintJob(job, 9, options), 0);  // a finished booklet is a success

  const fs::path pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pt::PdfInfo(pdf.string(), "Pages"), "1");
  double w = 0, h = 0;
  ASSERT_TRUE(pt::PdfPageSize(pdf.string(), 1, w, h));
  // PDF sizes are in points of 1/72 inch: 297 mm / 25.4 × 72 = 841.9 and 210 mm gives 595.3.
  EXPECT_NEAR(w, 841.9, 1.0);  // A4 across
  EXPECT_NEAR(h, 595.3, 1.0);

  const std::string text = pt::PdfText(pdf.string(), 1);
  for (const char* line : {"Ensemble Nord - Erste Fahrt", "03:25", "Ensemble Nord - Über den Fjord", "3:02:00",
                           "Ohne Künstler", "04:00"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find(" - Ohne"), std::string::npos) << "no separator without an artist";
  // Built from the program's own name text, so the check follows a change of that name.
  const std::string footer =
      "Gedruckt mit " + sonvera::win32::WindowsNameToHost(static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText())) + ".";
  EXPECT_NE(text.find(footer), std::string::npos) << text;
  EXPECT_LT(text.find("Erste Fahrt"), text.find("Fjord"));
  EXPECT_LT(text.find("Fjord"), text.find("Ohne Künstler"));

  // The 240 × 120 mm booklet centred on 297 × 210 mm: from 28.5 mm to
  // 268.5 mm across, 45 mm to 165 mm down, the fold at 148.5 mm.
  // For a person to look at.
  const std::string shot = sonvera::testing::ScreenshotPath("cover-booklet");
  // The result is not looked at: this image serves the eye, and a failure to make it does not fail
  // the test.
  RunTool({"pdftoppm", "-r", "60", "-png", "-singlefile", pdf.string(), shot});

  constexpr int dpi = 300;
  pt::Raster page;
  ASSERT_TRUE(pt::RenderPage(pdf.string(), 1, dpi, page));
  // 297 mm at 300 dpi are 3508 pixels. The page has to have this width, or the millimetre
  // positions below would hit other spots.
  ASSERT_NEAR(page.width, 3508, 2);
  const uint32_t blue = 0x1428DC;
  // The front runs from 148.5 to 268.5 mm across and from 45 to 165 mm down. The points are its
  // centre and two spots 3.5 mm and 5 mm inside opposite corners, so a cover that is shifted or
  // too small shows up.
  for (auto [x, y] : {std::pair{152.0, 50.0}, {208.5, 105.0}, {265.0, 160.0}})
    EXPECT_TRUE(Near(page.At(Px(x, dpi), Px(y, dpi)), blue)) << x << "," << y << std::hex << " "
                                                             << page.At(Px(x, dpi), Px(y, dpi));
  // White has to be left of the fold, low on the back under the three titles, 7.5 mm right of the
  // booklet and 5 mm above it. Paper is not rescaled like a picture, so the tolerance is a tight
  // 10.
  for (auto [x, y] : {std::pair{144.0, 105.0}, {60.0, 140.0}, {276.0, 105.0}, {208.5, 40.0}})
    EXPECT_TRUE(Near(page.At(Px(x, dpi), Px(y, dpi)), 0xFFFFFF, 10)) << x << "," << y;

  // A grey line within a pixel or two of `mm` across (vertical) or down.
  auto greyNear = [&](bool vertical, double mm, double along) {
    // Seven pixels are about 0.6 mm at 300 dpi, enough for rounding in Px and in the printer's own
    // coordinates. The nearly equal channels rule out the blue cover, and the range from 165 to
    // 225 rules out black text and white paper.
    for (int d = -3; d <= 3; ++d) {
      const int x = vertical ? Px(mm, dpi) + d : Px(along, dpi);
      const int y = vertical ? Px(along, dpi) : Px(mm, dpi) + d;
      // RGB(175, 175, 175), a little lighter where the page's picture is
      // smoothed over two device pixels.
      const uint32_t px = page.At(x, y);
      const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
      if (std::abs(r - g) < 6 && std::abs(g - b) < 6 && r >= 165 && r <= 225) return true;
    }
    return false;
  };
  // The booklet starts at 28.5 mm, so a line reaching 10 mm further begins at 18.5 mm. The point
  // at 20 mm lies on it, while the one at 16 mm, checked below, lies beyond its end.
  EXPECT_TRUE(greyNear(false, 45.0, 20.0));    // the top edge reaches 10 mm to the left
  EXPECT_TRUE(greyNear(false, 165.0, 277.0));  // the bottom edge 10 mm to the right
  EXPECT_TRUE(greyNear(true, 28.5, 37.0));     // the left edge 10 mm above
  EXPECT_TRUE(greyNear(true, 148.5, 172.0));   // the fold 10 mm below
  EXPECT_TRUE(greyNear(true, 268.5, 100.0));
  EXPECT_FALSE(greyNear(false, 45.0, 16.0));   // and no further
  // The fold line ends 10 mm below the booklet, at 175 mm, so 178 mm must be bare paper.
  EXPECT_FALSE(greyNear(true, 148.5, 178.0));
}

TEST_F(CoverPrintTest, ABookletFoldsTheTitlesThatDoNotFitIntoOneLastLine) {
  const fs::path folder = Scratch("many");
  CFileInfoArray files;
  // Forty titles are more than one booklet side holds. The files are never created; with their
  // records alone the booklet prints, just without a cover of its own to check.
  for (int i = 1; i <= 40; ++i) {
    wchar_t title[32];
    std::swprintf(title, 32, L"Stück %02d", i);
    files.Add(Record(folder / ("t" + std::to_string(i) + ".mp3"), {L"Chor", title, L"Lieder", 60 + i}));
  }
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A4, DMORIENT_LANDSCAPE);
  job.SetJobFiles(files);
  CPhotoPrintOptions options;
  ASSERT_EQ(PrintJob(job, 9, options), 0);
  const std::string text = pt::PdfText(PrintedPdf().string(), 1);
  // How many titles fit depends on font and printer metrics, so the number is counted from the
  // page instead of being fixed. The count stops at the first title missing.
  int shown = 0;
  for (int i = 1; i <= 40; ++i) {
    char title[32];
    // The two digits matter for the search: without the leading zero, "Stück 1" would also be
    // found inside "Stück 10".
    std::snprintf(title, sizeof title, "Chor - Stück %02d", i);
    if (text.find(title) == std::string::npos) break;
    ++shown;
  }
  // With fewer than forty titles shown there must be a rest to sum up, and more than five prove
  // that a real list was printed before it.
  ASSERT_GT(shown, 5);
  ASSERT_LT(shown, 40);
  // Titles after the first gap must all be missing, so the printed ones are an unbroken run from
  // the start of the list.
  for (int i = shown + 1; i <= 40; ++i) {
    char title[32];
    std::snprintf(title, sizeof title, "Stück %02d", i);
    EXPECT_EQ(text.find(title), std::string::npos) << title;
  }
  // The number in the last line and the titles shown must add up to forty: with 30 shown, the line
  // reads "sowie weitere 10...".
  const std::string rest = "sowie weitere " + std::to_string(40 - shown) + "...";
  EXPECT_NE(text.find(rest), std::string::npos) << text;
}

TEST_F(CoverPrintTest, ABookletInAlbumModePrintsEachAlbumOnceAndAChosenPictureFillsTheFront) {
  const fs::path folder = Scratch("albums");
  CFileInfoArray files = SmallAlbum(folder);
  // The fourth record brings a second artist and album, so four files must shrink to one line for
  // each album.
  files.Add(Record(folder / "x.mp3", {L"Anna", L"Lied", L"Sommer", 100}));
  const fs::path red = folder / "eigenes.png";
  // The picture is twice as wide as high, while the front is a square of 120 mm. Merely fitted in,
  // it would be 60 mm high and leave bands from 45 to 75 mm and from 135 to 165 mm. The points at
  // 50 and 160 mm further down lie in those bands and must be red, so the picture has to fill the
  // square.
  auto r = RunTool({"convert", "-size", "60x30", "xc:rgb(230,20,20)", red.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A4, DMORIENT_LANDSCAPE);
  job.SetJobFiles(files);
  CPhotoPrintOptions options;
  // Content 1 lists albums in place of titles; the options dialog's album button yields the same
  // value.
  options.SetBookletContent(1);
  // The album's blue folder picture is still there, so red on the page also proves that the chosen
  // picture goes before the one found with the files.
  options.SetPicturePath(OvOSAL::OvPath(Win(red).c_str()));
  ASSERT_EQ(PrintJob(job, 9, options), 0);
  const fs::path pdf = PrintedPdf();
  const std::string text = pt::PdfText(pdf.string(), 1);
  const auto first = text.find("Ensemble Nord - Nordlichter");
  ASSERT_NE(first, std::string::npos) << text;
  // Searches again from one character after the first hit, so any second mention of the album on
  // the page would be found.
  EXPECT_EQ(text.find("Ensemble Nord - Nordlichter", first + 1), std::string::npos);
  EXPECT_NE(text.find("Anna - Sommer"), std::string::npos);
  EXPECT_EQ(text.find("03:25"), std::string::npos) << "albums carry no length";
  pt::Raster page;
  ASSERT_TRUE(pt::RenderPage(pdf.string(), 1, 100, page));
  for (auto [x, y] : {std::pair{152.0, 50.0}, {208.5, 105.0}, {265.0, 160.0}})
    EXPECT_TRUE(Near(page.At(Px(x, 100), Px(y, 100)), 0xE61414)) << x << "," << y;
}

TEST_F(CoverPrintTest, ABookletOnAPageTooSmallIsRefusedAndAJobWithoutFilesPrintsNothing) {
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A5, DMORIENT_LANDSCAPE);  // 210 × 148 mm
  CPhotoPrintOptions options;
  // The paper is already too small here, yet the answer is kNoFiles: the missing files are noticed
  // before the size. The same job with one file then gives kFailed, as the booklet needs 240 mm
  // and the page is 210 mm wide.
  EXPECT_EQ(PrintJob(job, 9, options), photoprint::kNoFiles);
  CFileInfoArray files;
  files.Add(Record(Scratch("small") / "a.mp3", {L"A", L"B", L"C", 10}));
  job.SetJobFiles(files);
  EXPECT_EQ(PrintJob(job, 9, options), photoprint::kFailed);
  EXPECT_TRUE(PrintedPdf().empty()) << "no page of a booklet that does not fit";
  const PhotoPrintLayoutInfo* infos = nullptr;
  int count = 0;
  ASSERT_EQ(job.GetLayoutInfos(infos, count, &job.GetPrinterSetup()), 0);
  bool found = false;
  for (int i = 0; i < count; ++i)
    if (infos[i].layoutId == 9) {
      found = true;
      // A layout that does not fit the paper stays in the list and reports zero items per page.
      EXPECT_EQ(infos[i].itemsPerPage, 0);
    }
  EXPECT_TRUE(found);
}

TEST_F(CoverPrintTest, ATitleListPrintsItsRowsInOrderOverAsManyPagesAsItNeeds) {
  // These two settings are static and so outlive the options object of this test; the last lines
  // of the test set the opposite values for whatever runs next.
  CPhotoPrintOptions::SetTitlelistFileName(false);
  CPhotoPrintOptions::SetTitlelistGridCell(true);
  const fs::path folder = Scratch("titlelist");
  CFileInfoArray files;
  constexpr int kRows = 90;
  for (int i = 1; i <= kRows; ++i) {
    wchar_t title[32];
    std::swprintf(title, 32, L"Titel Nummer %03d", i);
    // Ninety rows of 360 s make 32400 s, exactly nine hours, which is the total the page header
    // must show.
    files.Add(Record(folder / ("t" + std::to_string(i) + ".mp3"), {L"Sängerin", title, L"Album Eins", 360}));
  }
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A4, DMORIENT_PORTRAIT);
  job.SetJobFiles(files);
  CPhotoPrintOptions options;
  ASSERT_EQ(PrintJob(job, 10, options), 0);
  const fs::path pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  RunTool({"pdftoppm", "-r", "60", "-f", "1", "-l", "1", "-png", "-singlefile", pdf.string(),
           sonvera::testing::ScreenshotPath("cover-titlelist")});
  const int pages = std::stoi(pt::PdfInfo(pdf.string(), "Pages"));
  // One page alone would not test the page break, the repeated header or the page numbers.
  ASSERT_GE(pages, 2);
  double w = 0, h = 0;
  ASSERT_TRUE(pt::PdfPageSize(pdf.string(), 1, w, h));
  EXPECT_NEAR(w, 595.3, 1.0);
  EXPECT_NEAR(h, 841.9, 1.0);

  // Every row once, in order, page after page; each page with its header.
  int next = 1;
  // The row number runs on across the pages while the search position starts anew on each. A page
  // that ends after some row leaves `next` at the following one, and the next page must continue
  // with exactly that.
  for (int p = 1; p <= pages; ++p) {
    const std::string text = pt::PdfText(pdf.string(), p);
    EXPECT_NE(text.find("Titelliste"), std::string::npos);
    const std::string summary = std::to_string(kRows) + " Titel, 9 Stunden : 00 Minuten";
    EXPECT_NE(text.find(summary), std::string::npos) << text;
    EXPECT_NE(text.find("Seite " + std::to_string(p) + " von " + std::to_string(pages)), std::string::npos) << text;
    for (const char* caption : {"Titel", "Titellänge", "Künstler", "Album"})
      EXPECT_NE(text.find(caption), std::string::npos) << caption;
    // A caption appears only for a column in use; the path column was switched off at the top of
    // the test.
    EXPECT_EQ(text.find("Pfad"), std::string::npos) << "the path column is off";
    std::size_t at = 0;
    for (;; ++next) {
      char title[32];
      std::snprintf(title, sizeof title, "Titel Nummer %03d", next);
      const auto found = text.find(title, at);
      if (found == std::string::npos) break;
      // The search for the next row begins at this one, so a row printed above its predecessor is
      // not found and stops the count early.
      at = found;
      EXPECT_NE(text.find("06:00", found), std::string::npos);
    }
  }
  // After the last row the counter stands at 91. Any lower value names the first row that was
  // missing or misplaced.
  EXPECT_EQ(next, kRows + 1) << "a row is missing or out of order";
  CPhotoPrintOptions::SetTitlelistFileName(true);
  CPhotoPrintOptions::SetTitlelistGridCell(false);
}

// Works on the geometry alone, without a printer or a page: FitColumns reads the body, the gap and
// the column kinds and changes the widths in place.
TEST(CoverPrintColumns, WideColumnsShareTheBodyWhileTheLengthKeepsItsWidth) {
  CMPLCDTitleList::Geometry g;
  g.body = RECT{0, 0, 1000, 2000};
  g.columnGap = 20;
  g.columns = {CMPLCDTitleList::eTitle, CMPLCDTitleList::eLength, CMPLCDTitleList::eArtist,
               CMPLCDTitleList::eAlbum, CMPLCDTitleList::ePath};
  // The wanted widths add up to 3260 in a body of 1000, so the columns have to shrink.
  g.widths = {800, 60, 400, 400, 1600};
  g.FitColumns();
  EXPECT_EQ(g.widths[1], 60);
  int sum = 0;
  for (int w : g.widths) sum += w;
  EXPECT_LE(sum, 1000);
  EXPECT_GT(sum, 850);
  // Without the 60 of the length column 940 remain, and a quarter of that is 235. The path column
  // asks for 1600 and may get at most that, plus one for rounding.
  EXPECT_LE(g.widths[4], (1000 - 60) * 25 / 100 + 1) << "the widest column is capped at its share";
  // Columns that fit stay as they are.
  g.widths = {300, 60, 200, 200, 100};
  g.FitColumns();
  EXPECT_EQ(g.widths, (std::vector<int>{300, 60, 200, 200, 100}));
}

// No fixture and no printer setup are needed, as selecting a layout works with a null setup.
TEST(CoverPrintJob, TheManagerSelectsTheBookletAndTheTitleListAndKeepsTheLastOnAnUnknownId) {
  CPhotoPrint job;
  EXPECT_EQ(job.SelectLayout(9, nullptr), 0);
  ASSERT_NE(job.GetSelectedLayout(), nullptr);
  EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 9);
  EXPECT_EQ(job.SelectLayout(10, nullptr), 0);
  EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 10);
  // An unknown id counts as a success when a layout is already selected, and that layout stays. On
  // a fresh job there is nothing to keep, so the same id is reported with 1 below.
  EXPECT_EQ(job.SelectLayout(77, nullptr), 0);
  EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 10);
  CPhotoPrint fresh;
  EXPECT_EQ(fresh.SelectLayout(77, nullptr), 1);
  CCriticalSection lock;
  // The lack of files is reported even with a null DC and a null setup, so neither is needed to
  // get this answer.
  EXPECT_EQ(fresh.Print(nullptr, nullptr, RECT{}, &lock, CPhotoPrintOptions()), photoprint::kNoFiles);
}

TEST_F(CoverPrintTest, TheLastPrinterIsStoredPerUserAndADamagedRecordFallsBackToTheDefault) {
  PRINTDLGW setup{};
  {
    CPhotoPrint job;
    ASSERT_EQ(job.InitPrintSetup(setup), 0);  // nothing stored: the default printer
    sonvera::print::DevNamesInfo names;
    ASSERT_TRUE(sonvera::print::ReadDevNamesHandle(setup.hDevNames, names));
    EXPECT_EQ(names.device, sonvera::print::kPdfPrinterName);
    // Copies the structure with its handles, not the memory behind them. Both setups now name the
    // same DEVMODE block, so the changes made below through `setup` are also what StorePrinter
    // sees in the job.
    job.GetPrinterSetup() = setup;
    // The block is movable, so its address holds only between GlobalLock and GlobalUnlock. All
    // changes are made in between, before the printer is stored.
    DEVMODEW* mode = static_cast<DEVMODEW*>(GlobalLock(setup.hDevMode));
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    mode->dmPaperSize = DMPAPER_A5;
    mode->dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
    GlobalUnlock(setup.hDevMode);
    ASSERT_TRUE(job.StorePrinter(job.GetPrinterSetup()));
  }
  {
    // A new job shares nothing with the first one, so the values it finds must have come from the
    // registry.
    CPhotoPrint job;
    ASSERT_EQ(job.InitPrintSetup(job.GetPrinterSetup()), 0);
    DEVMODEW mode{};
    ASSERT_TRUE(sonvera::print::ReadDevModeHandle(job.GetPrinterSetup().hDevMode, mode));
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.dmPaperSize, DMPAPER_A5);
    // A stored printer and the default one differ here: the stored one leaves the DC to the
    // caller, while the fallback at the end of this test brings one along.
    EXPECT_EQ(job.GetPrinterSetup().hDC, nullptr) << "the stored printer comes without a DC";
    HDC dc = job.CreatePrinterDC();
    ASSERT_NE(dc, nullptr);
    // A5 measures 148 × 210 mm. A width of 210 shows that the new DC follows the stored
    // orientation as well as the paper.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
    DeleteDC(dc);
  }
  // A record cut short (a DEVMODE whose size reaches past its block) is
  // not handed out.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, CPhotoPrint::kPrinterKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  // A DEVMODEW has 220 bytes, and 70 do not even reach its paper size. Only this value is damaged;
  // the device names stored beside it are still whole, yet LoadPrinter has to refuse the record as
  // one.
  const BYTE cut[70] = {'s', 0, 0, 0};
  ASSERT_EQ(RegSetValueExW(key, CPhotoPrint::kDevModeValue, 0, REG_BINARY, cut, sizeof cut), ERROR_SUCCESS);
  RegCloseKey(key);
  {
    CPhotoPrint job;
    EXPECT_FALSE(job.LoadPrinter());
    // The damaged record is no error for the caller: the setup succeeds with the default printer.
    ASSERT_EQ(job.InitPrintSetup(job.GetPrinterSetup()), 0);
    DEVMODEW mode{};
    ASSERT_TRUE(sonvera::print::ReadDevModeHandle(job.GetPrinterSetup().hDevMode, mode));
    EXPECT_NE(mode.dmPaperSize, DMPAPER_A5) << "the default printer's own paper";
    EXPECT_NE(job.GetPrinterSetup().hDC, nullptr);
  }
}

// The program's binary values: found only as REG_BINARY with a size; the
// size is told with or without a buffer, a short buffer still counts as
// found; a missing value or one of another type is not.
TEST_F(CoverPrintTest, ProgramBinaryValuesAreFoundOnlyAsNonEmptyBinaries) {
  // Six bytes, so that the cases can offer a buffer that is larger, one that is smaller and none.
  const BYTE data[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(WriteProgramRegistryBinary(L"TestBlock", data, sizeof data));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, CPhotoPrint::kPrinterKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const wchar_t text[] = L"abc";
  ASSERT_EQ(RegSetValueExW(key, L"TestText", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  // A value of the right type but with no bytes in it, which must be treated as not found.
  ASSERT_EQ(RegSetValueExW(key, L"TestEmpty", 0, REG_BINARY, data, 0), ERROR_SUCCESS);
  RegCloseKey(key);
  struct Case {
    const wchar_t* name;
    // Bytes offered to the call; 0 stands for a null buffer, the way to ask for the size alone.
    DWORD buffer;
    bool found;
    DWORD size;
    // How many bytes to compare afterwards. It is 0 for the buffer of 3: the value is found and
    // its full size of 6 is told, but nothing is checked about what the buffer then holds.
    int bytesRead;
  } cases[] = {
      {L"TestBlock", 0, true, 6, 0},   {L"TestBlock", 16, true, 6, 6}, {L"TestBlock", 3, true, 6, 0},
      {L"TestText", 16, false, 0, 0},  {L"TestEmpty", 16, false, 0, 0}, {L"TestMissing", 16, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " buffer " << c.buffer);
    BYTE buffer[16] = {};
    // Starts at a value no case expects, so the zero for a value not found must have been written
    // by the call.
    DWORD size = 99;
    EXPECT_EQ(ReadProgramRegistryBinary(c.name, c.buffer != 0 ? buffer : nullptr, c.buffer, &size), c.found);
    EXPECT_EQ(size, c.size);
    for (int i = 0; i < c.bytesRead; ++i) EXPECT_EQ(buffer[i], data[i]);
  }
}

// Stands in for the message loop that a running program would have. It empties the queue, rests 10
// ms and repeats until the time is up, so timers and posted messages reach the dialog. A slow
// handler can make it last longer than asked.
void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Waits for at most 300 rounds of about 20 ms, roughly six seconds, before giving up with false.
// It pumps before it asks, so a rendering that the last command starts through a message has a
// chance to begin before the first look.
bool WaitForPreview(CCoverPrintDlg& dialog) {
  for (int i = 0; i < 300; ++i) {
    Pump(20);
    if (!dialog.GetPreview().IsRendering()) return true;
  }
  return false;
}

// Reads the block anew at every call and so sees changes the dialog has made to it. An unreadable
// block gives 0, which is neither DMORIENT_PORTRAIT nor DMORIENT_LANDSCAPE and therefore fails
// either comparison.
short Orientation(const PRINTDLGW& setup) {
  DEVMODEW mode{};
  return sonvera::print::ReadDevModeHandle(setup.hDevMode, mode) ? mode.dmOrientation : 0;
}

TEST_F(CoverPrintTest, ThePrintDialogPreviewsTheBookletAndTurnsThePageForTheTitleList) {
  const fs::path folder = Scratch("dialog");
  CFileInfoArray files = SmallAlbum(folder);
  CPhotoPrint job;
  job.SetJobFiles(files);
  // Starts from the default printer, since SetUp has removed the stored one. The test never sets
  // an orientation itself; each one it sees was set by the dialog.
  ASSERT_EQ(job.InitPrintSetup(job.GetPrinterSetup()), 0);
  {
    CCoverPrintDlg dialog(&job, &job.GetPrinterSetup(), CPhotoPrintOptions(), nullptr);
    ASSERT_TRUE(dialog.Create(CCoverPrintDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitForPreview(dialog));
    Pump(200);
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, CCoverPrintDlg::IDC_RADIO_BOOKLET), static_cast<UINT>(BST_CHECKED));
    // The booklet is 240 mm wide and fits A4 only across, so choosing it must turn the page.
    EXPECT_EQ(Orientation(job.GetPrinterSetup()), DMORIENT_LANDSCAPE);
    ASSERT_NE(job.GetSelectedLayout(), nullptr);
    EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 9);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, IDOK)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, CCoverPrintDlg::IDC_BTN_PROPERTIES_TITLELIST)));
    wchar_t printer[128] = {};
    ::GetDlgItemTextW(hwnd, CCoverPrintDlg::IDC_TXT_PRINTER_SETTINGS, printer, 128);
    EXPECT_EQ(std::wstring(printer), sonvera::print::kPdfPrinterName);

    // The preview's page: the booklet's front (from 148.5 to 268.5 mm of
    // 297 mm across) carries the album's blue cover, the back is white.
    HDC page = dialog.GetPreview().GetPageDC();
    ASSERT_NE(page, nullptr);
    // The page DC is measured in the printer's pixels, so a position in millimetres becomes a
    // share of the page: 208 of 297 across is the middle of the front.
    const int width = GetDeviceCaps(job.GetPrinterSetup().hDC, HORZRES);
    const int height = GetDeviceCaps(job.GetPrinterSetup().hDC, VERTRES);
    EXPECT_GT(width, height);
    const COLORREF front = GetPixel(page, width * 208 / 297, height / 2);
    // A COLORREF keeps red in its lowest byte, so the channels are put together again as 0xRRGGBB
    // for Near.
    EXPECT_TRUE(Near(GetRValue(front) << 16 | GetGValue(front) << 8 | GetBValue(front), 0x1428DC)) << std::hex << front;
    // 60 mm across and 140 mm down is on the back, below the few titles of this album.
    const COLORREF back = GetPixel(page, width * 60 / 297, height * 140 / 210);
    EXPECT_EQ(back & 0xFFFFFF, 0xFFFFFFu);
    RECT preview{};
    ::GetWindowRect(dialog.GetPreview().GetSafeHwnd(), &preview);
    EXPECT_GT(preview.right - preview.left, preview.bottom - preview.top) << "the preview is landscape";
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(100);
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(hwnd, sonvera::testing::ScreenshotPath("cover-print-dlg.png")));

    // "Titelliste": portrait, layout 10, a portrait preview.
    ::CheckRadioButton(hwnd, CCoverPrintDlg::IDC_RADIO_BOOKLET, CCoverPrintDlg::IDC_RADIO_TITLELIST,
                       CCoverPrintDlg::IDC_RADIO_TITLELIST);
    // CheckRadioButton only moves the mark and tells the dialog nothing. The click has to be sent
    // by hand for the dialog to change the layout and render again.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_RADIO_TITLELIST, BN_CLICKED), 0);
    ASSERT_TRUE(WaitForPreview(dialog));
    Pump(200);
    EXPECT_EQ(Orientation(job.GetPrinterSetup()), DMORIENT_PORTRAIT);
    EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 10);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, CCoverPrintDlg::IDC_BTN_PROPERTIES_TITLELIST)));
    ::GetWindowRect(dialog.GetPreview().GetSafeHwnd(), &preview);
    EXPECT_LT(preview.right - preview.left, preview.bottom - preview.top) << "the preview is portrait";
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(100);
    EXPECT_TRUE(
        sonvera::gdi::testing::SaveWindowPng(hwnd, sonvera::testing::ScreenshotPath("cover-print-dlg-titlelist.png")));
    // Back to the booklet: landscape again.
    ::CheckRadioButton(hwnd, CCoverPrintDlg::IDC_RADIO_BOOKLET, CCoverPrintDlg::IDC_RADIO_TITLELIST,
                       CCoverPrintDlg::IDC_RADIO_BOOKLET);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_RADIO_BOOKLET, BN_CLICKED), 0);
    ASSERT_TRUE(WaitForPreview(dialog));
    EXPECT_EQ(Orientation(job.GetPrinterSetup()), DMORIENT_LANDSCAPE);
    dialog.DestroyWindow();
  }
  // The orientation chosen was stored for the next print command.
  CPhotoPrint next;
  ASSERT_EQ(next.InitPrintSetup(next.GetPrinterSetup()), 0);
  EXPECT_EQ(Orientation(next.GetPrinterSetup()), DMORIENT_LANDSCAPE);
}

TEST_F(CoverPrintTest, TheBookletOptionsKeepAnEarlierPictureUnlessTheFilesCoversAreChosen) {
  struct Case {
    UINT choice;
    const wchar_t* expected;
  } cases[] = {{CCoverPrintBookletDlg::IDC_RADIO_COVER_FROM_SELECTION, L"C:\\Bilder\\alt.jpg"},
               {CCoverPrintBookletDlg::IDC_RADIO_COVER_FROM_FILES, L""}};
  for (const Case& c : cases) {
    CPhotoPrintOptions options;
    // The path is only carried through the options here; no such picture has to exist.
    options.SetPicturePath(OvOSAL::OvPath(L"C:\\Bilder\\alt.jpg"));
    CCoverPrintBookletDlg dialog(options, nullptr);
    ASSERT_TRUE(dialog.Create(CCoverPrintBookletDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    // An earlier picture in the options must preselect "from selection", otherwise a plain OK
    // would lose it.
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, CCoverPrintBookletDlg::IDC_RADIO_COVER_FROM_SELECTION),
              static_cast<UINT>(BST_CHECKED));
    ::CheckRadioButton(hwnd, CCoverPrintBookletDlg::IDC_RADIO_COVER_FROM_FILES,
                       CCoverPrintBookletDlg::IDC_RADIO_COVER_FROM_SELECTION, c.choice);
    ::CheckRadioButton(hwnd, CCoverPrintBookletDlg::IDC_RADIO_TITLE, CCoverPrintBookletDlg::IDC_RADIO_ALBUMS,
                       CCoverPrintBookletDlg::IDC_RADIO_ALBUMS);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(c.choice, BN_CLICKED), 0);
    // The button that picks a file makes sense only while a chosen picture is wanted, so it must
    // follow the choice at once.
    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(hwnd, CCoverPrintBookletDlg::IDC_BTN_COVER_PATH)) != FALSE,
              c.choice == CCoverPrintBookletDlg::IDC_RADIO_COVER_FROM_SELECTION);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The dialog object outlives its window, so its options can be read after OK.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dialog.GetOptions().GetPicturePath().ToString())),
              std::wstring(c.expected));
    EXPECT_EQ(dialog.GetOptions().GetBookletContent(), 1);
    // Destroys the window only if OK has left it standing.
    if (::IsWindow(hwnd)) dialog.DestroyWindow();
  }
}

// The skinned buttons tell the dialog of their press and their release as
// commands of their own before the click: neither chooses a kind nor opens
// the file dialog, the click that follows does.
int g_browsed = 0;
// Takes the place of the file dialog: it counts the call and answers at once with a path, so no
// window waits for a user during the test.
bool CountingBrowser(CWnd*, std::wstring& path) {
  ++g_browsed;
  path = L"C:\\Bilder\\neu.jpg";
  return true;
}

TEST_F(CoverPrintTest, ASkinnedButtonsPressAndReleaseDoNotActOnlyItsClickDoes) {
  const fs::path folder = Scratch("press");
  CFileInfoArray files = SmallAlbum(folder);
  CPhotoPrint job;
  job.SetJobFiles(files);
  ASSERT_EQ(job.InitPrintSetup(job.GetPrinterSetup()), 0);
  {
    CCoverPrintDlg dialog(&job, &job.GetPrinterSetup(), CPhotoPrintOptions(), nullptr);
    ASSERT_TRUE(dialog.Create(CCoverPrintDlg::IDD, nullptr));
    ASSERT_TRUE(WaitForPreview(dialog));
    // The button's own notifications arrive as WM_COMMAND with the same control id as a click and
    // differ only in the high word. A handler that looked at the id alone would act three times
    // for one press.
    for (WORD code : {WORD(OVB_NOTIFY_PRESSED), WORD(OVB_NOTIFY_RELEASED)}) {
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_RADIO_TITLELIST, code), 0);
      ASSERT_TRUE(WaitForPreview(dialog));
      EXPECT_EQ(dialog.GetKind(), CCoverPrintDlg::eBooklet) << std::hex << code;
      // Both the dialog's kind and the job's layout are checked, since the page is printed from
      // the layout.
      EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 9) << std::hex << code;
    }
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_RADIO_TITLELIST, BN_CLICKED), 0);
    ASSERT_TRUE(WaitForPreview(dialog));
    EXPECT_EQ(dialog.GetKind(), CCoverPrintDlg::eTitleList);
    EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 10);
    dialog.DestroyWindow();
  }
  // The browser is one setting for all dialogs of this class, so the previous one is kept and put
  // back at the end of the test.
  const CCoverPrintBookletDlg::Browser previous = CCoverPrintBookletDlg::SetBrowser(&CountingBrowser);
  g_browsed = 0;
  {
    CPhotoPrintOptions options;
    options.SetPicturePath(OvOSAL::OvPath(L"C:\\Bilder\\alt.jpg"));
    CCoverPrintBookletDlg dialog(options, nullptr);
    ASSERT_TRUE(dialog.Create(CCoverPrintBookletDlg::IDD, nullptr));
    for (WORD code : {WORD(OVB_NOTIFY_PRESSED), WORD(OVB_NOTIFY_RELEASED)})
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintBookletDlg::IDC_BTN_COVER_PATH, code), 0);
    // Checked before the click is sent, so that the single call counted afterwards can only come
    // from the click.
    EXPECT_EQ(g_browsed, 0) << "a press or a release opened the file dialog";
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintBookletDlg::IDC_BTN_COVER_PATH, BN_CLICKED), 0);
    EXPECT_EQ(g_browsed, 1);
    dialog.DestroyWindow();
  }
  CCoverPrintBookletDlg::SetBrowser(previous);
}

}  // namespace

namespace {

// Pictures of 400 × 300 pixels, each of one colour, made by ImageMagick, as
// picture records of a list.
const uint32_t kPhotoColours[] = {0xE61414, 0x14B428, 0x1428DC, 0xE6C814, 0xC814C8, 0x14C8C8, 0xF08C14, 0x6E3C14};

// Picture i has colour i modulo 8, so the colours start again at the ninth, while file names count
// from 1: "foto1.jpg" has colour 0. Calls that share a folder need different prefixes, or the
// later files overwrite the earlier ones.
CFileInfoArray Photos(const fs::path& folder, int count, const std::string& prefix = "foto") {
  CFileInfoArray files;
  for (int i = 0; i < count; ++i) {
    const uint32_t c = kPhotoColours[i % 8];
    char colour[32];
    std::snprintf(colour, sizeof colour, "xc:rgb(%u,%u,%u)", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    const fs::path file = folder / (prefix + std::to_string(i + 1) + ".jpg");
    const auto r = RunTool({"convert", "-size", "400x300", colour, "-quality", "95", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto* record = new CFileInfo();
    record->SetPathText(Win(file).c_str());
    // Marks the record as a picture by hand; the print dialog separates photos from titles by
    // their class.
    record->SetFileType(CFileInfo::eTypePicture);
    files.Add(record);
  }
  return files;
}

}  // namespace

TEST_F(CoverPrintTest, ThePhotoLayoutsPrintEachPictureInItsCellOnAsManyPagesAsTheyNeed) {
  struct Spot {
    int picture;  // its colour; -1 the paper's white
    // Mostly the middle of a cell. On the contact sheet a cell is 210/6 = 35 mm by 297/6 = 49.5
    // mm, so the first has its middle at 17.5, 24.75. The seventh picture opens the second row at
    // 74.25 mm, and the cell beside it must be white.
    double x, y;  // millimetres on page 1
  };
  struct Case {
    const char* what;
    int layout;
    short orientation;
    int pictures;
    // The pictures divided by the cells per page, rounded up: five pictures at four per page need
    // two.
    int pages;
    std::vector<Spot> spots;
  } cases[] = {
      // A 4:3 picture across the portrait page, centred: from 69.75 to
      // 227.25 mm down, white above and below.
      {"one per page", 1, DMORIENT_PORTRAIT, 2, 2, {{0, 105, 148.5}, {0, 10, 75}, {-1, 105, 30}, {-1, 105, 270}}},
      {"two on a landscape page: left and right halves", 2, DMORIENT_LANDSCAPE, 2, 1,
       {{0, 74, 105}, {1, 223, 105}}},
      {"four per page", 3, DMORIENT_PORTRAIT, 5, 2, {{0, 52, 74}, {1, 157, 74}, {2, 52, 222}, {3, 157, 222}}},
      {"eight on a portrait page: 2 columns, 4 rows", 4, DMORIENT_PORTRAIT, 8, 1,
       {{0, 52, 37}, {1, 157, 37}, {2, 52, 111}, {5, 157, 185}, {7, 157, 260}}},
      {"the contact sheet: 6 by 6", 11, DMORIENT_PORTRAIT, 7, 1,
       {{0, 17.5, 24.75}, {5, 192.5, 24.75}, {6, 17.5, 74.25}, {-1, 52.5, 74.25}}},
      // 10 × 15 cm on A4: two per page, the long side across, packed from
      // the top left corner.
      {"10 x 15 cm", 6, DMORIENT_PORTRAIT, 3, 2, {{0, 75, 50}, {1, 75, 150}, {-1, 180, 50}, {-1, 75, 250}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so the PDF of the previous case has to go first; with
    // two in the folder PrintedPdf would return nothing.
    ClearDocuments();
    const fs::path folder = Scratch("photos" + std::to_string(n++));
    CPhotoPrint job;
    PdfSetup(job, DMPAPER_A4, c.orientation);
    job.SetJobFiles(Photos(folder, c.pictures));
    EXPECT_EQ(PrintJob(job, c.layout, CPhotoPrintOptions()), photoprint::kOk);
    const fs::path pdf = PrintedPdf();
    ASSERT_FALSE(pdf.empty()) << "no PDF";
    EXPECT_EQ(pt::PdfInfo(pdf.string(), "Pages"), std::to_string(c.pages));
    // For a person to look at.
    RunTool({"pdftoppm", "-r", "30", "-png", "-singlefile", pdf.string(),
             sonvera::testing::ScreenshotPath("photo-layout-" + std::to_string(c.layout))});
    // A pixel of about half a millimetre is enough here, as the spots keep well away from the
    // edges of the pictures.
    constexpr int dpi = 50;
    pt::Raster page;
    ASSERT_TRUE(pt::RenderPage(pdf.string(), 1, dpi, page));
    for (const Spot& s : c.spots) {
      const uint32_t want = s.picture < 0 ? 0xFFFFFF : kPhotoColours[s.picture];
      const uint32_t got = page.At(Px(s.x, dpi), Px(s.y, dpi));
      EXPECT_TRUE(Near(got, want)) << s.x << "," << s.y << std::hex << " " << got << " not " << want;
    }
  }
}

// The drawer the application installs (the pictures with their edits)
// draws the layouts' pictures instead of their own plain drawing: here a
// drawer that paints its cells grey and notes the paths it was given.
std::vector<std::wstring>& DrawnPaths() {
  // A drawer is a plain function pointer and cannot carry data of its own, so it shares this list
  // with the test. The list lasts for the whole run, and a test has to clear it before use.
  static std::vector<std::wstring> paths;
  return paths;
}
// Paints the full target it is given and returns true to say that the picture is drawn. The brush
// can be deleted as soon as FillRect is done.
bool GreyDrawer(HDC dc, const wchar_t* path, const RECT& target) {
  DrawnPaths().push_back(path);
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &target, grey);
  DeleteObject(grey);
  return true;
}

TEST_F(CoverPrintTest, AnInstalledPictureDrawerDrawsThePhotoLayoutsPictures) {
  DrawnPaths().clear();
  const fs::path folder = Scratch("drawer");
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A4, DMORIENT_PORTRAIT);
  job.SetJobFiles(Photos(folder, 2));
  const PhotoPictureDrawer old = SetPhotoPictureDrawer(&GreyDrawer);
  EXPECT_EQ(PrintJob(job, 1, CPhotoPrintOptions()), photoprint::kOk);
  // Put back right after the print and before the first ASSERT, since the drawer is shared and a
  // failing check would leave the test with the grey one still installed.
  SetPhotoPictureDrawer(old);
  // Two pictures at one per page give two calls, so the drawer is asked once for each picture.
  ASSERT_EQ(DrawnPaths().size(), 2u);
  EXPECT_NE(DrawnPaths()[0].find(L"foto"), std::wstring::npos);
  const fs::path pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  pt::Raster page;
  ASSERT_TRUE(pt::RenderPage(pdf.string(), 1, 50, page));
  // The first picture is red, 230,20,20, more than 100 away from this grey in every channel, so
  // plain drawing could not pass here.
  EXPECT_TRUE(Near(page.At(Px(105, 50), Px(148.5, 50)), 0x808080)) << std::hex << page.At(Px(105, 50), Px(148.5, 50));
}

TEST_F(CoverPrintTest, APhotoSizeLargerThanThePaperPrintsNothing) {
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A5, DMORIENT_PORTRAIT);  // 148 × 210 mm
  job.SetJobFiles(Photos(Scratch("large"), 2));
  const PhotoPrintLayoutInfo* infos = nullptr;
  int count = 0;
  ASSERT_EQ(job.GetLayoutInfos(infos, count, &job.GetPrinterSetup()), 0);
  std::vector<UINT> ids;
  // Walks through the whole list: it gathers the ids for the order check and looks at one size
  // that is too large and one that fits.
  for (int i = 0; i < count; ++i) {
    ids.push_back(infos[i].layoutId);
    if (infos[i].layoutId == 8) {
      EXPECT_EQ(infos[i].itemsPerPage, 0) << "20 x 30 cm on A5";
    }
    if (infos[i].layoutId == 5) {
      // Laid across, two photos of 130 × 90 mm take 130 × 180 mm, within the 148 × 210 mm of the
      // page.
      EXPECT_EQ(infos[i].itemsPerPage, 2) << "9 x 13 cm on A5";
    }
  }
  // All twelve layouts, in the manager's order.
  EXPECT_EQ(ids, (std::vector<UINT>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // A size that does not fit must fail before any document is started, so that no empty PDF is
  // left behind.
  EXPECT_EQ(PrintJob(job, 8, CPhotoPrintOptions()), photoprint::kFailed);
  EXPECT_TRUE(PrintedPdf().empty()) << "an empty document for a photo that does not fit";
}

TEST_F(CoverPrintTest, TheIndexPrintCaptionsEachPictureWithItsNameShortenedAtTheStart) {
  const fs::path folder = Scratch("index");
  CFileInfoArray files = Photos(folder, 2, "bild");
  // A name far wider than a sixth of the page.
  CFileInfoArray more = Photos(folder, 1, "ein_sehr_langer_name_eines_urlaubsbildes_vom_strand_");
  files.Append(more);
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A4, DMORIENT_PORTRAIT);
  job.SetJobFiles(files);
  CPhotoPrintOptions options;
  // The captions are switched on for this job through its options.
  options.m_bIndexFileName = 1;
  EXPECT_EQ(PrintJob(job, 12, options), photoprint::kOk);
  const fs::path pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  RunTool({"pdftoppm", "-r", "60", "-png", "-singlefile", pdf.string(),
           sonvera::testing::ScreenshotPath("photo-indexprint")});
  const std::string text = pt::PdfText(pdf.string(), 1);
  EXPECT_NE(text.find("bild1.jpg"), std::string::npos) << text;
  EXPECT_NE(text.find("bild2.jpg"), std::string::npos) << text;
  // The long one ends as its file name ends, behind "...".
  const size_t dots = text.find("...");
  ASSERT_NE(dots, std::string::npos) << text;
  // Searched from the dots on: the end of the name, with its number and extension, is what tells
  // similar files apart, so the start is what gets cut.
  EXPECT_NE(text.find("strand_1.jpg", dots), std::string::npos) << text;
  EXPECT_EQ(text.find("ein_sehr_langer"), std::string::npos) << text;
  // The caption takes the cell's bottom: the picture stays above it.
  pt::Raster page;
  ASSERT_TRUE(pt::RenderPage(pdf.string(), 1, 100, page));
  // The middles of the first two columns, each 35 mm wide, at a height where the picture and not
  // its caption must be.
  EXPECT_TRUE(Near(page.At(Px(17.5, 100), Px(20, 100)), kPhotoColours[0]));
  EXPECT_TRUE(Near(page.At(Px(52.5, 100), Px(20, 100)), kPhotoColours[1]));
}

TEST_F(CoverPrintTest, ThePrintDialogPrintsTheListsPicturesThroughTheChosenPhotoLayout) {
  const fs::path folder = Scratch("dialog-photos");
  CFileInfoArray files = SmallAlbum(folder);
  CFileInfoArray pictures = Photos(folder, 5);
  // Three titles and five pictures in one list, so the dialog has to sort them out itself.
  files.Append(pictures);
  CPhotoPrint job;
  job.SetJobFiles(files);
  ASSERT_EQ(job.InitPrintSetup(job.GetPrinterSetup()), 0);
  {
    CCoverPrintDlg dialog(&job, &job.GetPrinterSetup(), CPhotoPrintOptions(), nullptr);
    ASSERT_TRUE(dialog.Create(CCoverPrintDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitForPreview(dialog));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, CCoverPrintDlg::IDC_RADIO_PHOTOS)));
    // The ten photo layouts by name; "4 Fotos -> 1 Seite" chosen.
    const HWND combo = ::GetDlgItem(hwnd, CCoverPrintDlg::IDC_COMBO_PHOTO_LAYOUT);
    // The manager's twelve layouts without the booklet and the title list.
    ASSERT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), 10);
    int four = -1;
    // Looks the entry up by the layout id kept as its item data, so the test does not depend on
    // the order of the list.
    for (int i = 0; i < 10; ++i)
      if (::SendMessageW(combo, CB_GETITEMDATA, i, 0) == 3) four = i;
    ASSERT_GE(four, 0);
    wchar_t name[64] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, four, reinterpret_cast<LPARAM>(name));
    EXPECT_EQ(std::wstring(name), L"4 Fotos -> 1 Seite");
    ::SendMessageW(combo, CB_SETCURSEL, four, 0);
    // CB_SETCURSEL sends no notification, so the change is reported by hand. Choosing a layout
    // must also move the choice from the booklet to the photos, which the checks below confirm.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_COMBO_PHOTO_LAYOUT, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(combo));
    ASSERT_TRUE(WaitForPreview(dialog));
    Pump(200);
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, CCoverPrintDlg::IDC_RADIO_PHOTOS), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, CCoverPrintDlg::IDC_RADIO_BOOKLET), static_cast<UINT>(BST_UNCHECKED));
    ASSERT_NE(job.GetSelectedLayout(), nullptr);
    EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 3);
    EXPECT_EQ(Orientation(job.GetPrinterSetup()), DMORIENT_PORTRAIT);
    // The dialog changes the job's own file list to what the chosen kind prints, so the later
    // Print needs no filter.
    EXPECT_EQ(job.GetJobFiles().GetCount(), 5) << "the photos print the list's pictures only";
    wchar_t description[256] = {};
    ::GetDlgItemTextW(hwnd, CCoverPrintDlg::IDC_TXT_PHOTOS, description, 256);
    // rfind with position 0 looks only at the start of the text, so this tests how the description
    // begins.
    EXPECT_EQ(std::wstring(description).rfind(L"Ausdruck von 4 Fotos", 0), 0u) << description;
    // The preview's page 1: the first four pictures in the page's quarters.
    HDC page = dialog.GetPreview().GetPageDC();
    ASSERT_NE(page, nullptr);
    const int width = GetDeviceCaps(job.GetPrinterSetup().hDC, HORZRES);
    const int height = GetDeviceCaps(job.GetPrinterSetup().hDC, VERTRES);
    // x and y are quarters of the page: 1 and 3 give the middles of the two columns and of the two
    // rows, filled row by row.
    for (auto [index, x, y] : {std::tuple{0, 1, 1}, {1, 3, 1}, {2, 1, 3}, {3, 3, 3}}) {
      const COLORREF c = GetPixel(page, width * x / 4, height * y / 4);
      EXPECT_TRUE(Near(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c), kPhotoColours[index]))
          << index << std::hex << " " << c;
    }
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(100);
    EXPECT_TRUE(
        sonvera::gdi::testing::SaveWindowPng(hwnd, sonvera::testing::ScreenshotPath("cover-print-dlg-photos.png")));
    dialog.DestroyWindow();
  }
  // What "Drucken" prints: the five pictures on two pages.
  CCriticalSection lock;
  // The dialog is gone by now. The layout, files, orientation and DC it left in the job are what
  // gets printed.
  EXPECT_EQ(job.Print(job.GetPrinterSetup().hDC, &job.GetPrinterSetup(), RECT{0, 0, 1, 1}, &lock,
                      CPhotoPrintOptions()),
            photoprint::kOk);
  const fs::path pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pt::PdfInfo(pdf.string(), "Pages"), "2");
  pt::Raster second;
  ASSERT_TRUE(pt::RenderPage(pdf.string(), 2, 50, second));
  // The fifth picture opens page 2, and 52 × 74 mm is the middle of the upper left quarter.
  EXPECT_TRUE(Near(second.At(Px(52, 50), Px(74, 50)), kPhotoColours[4]));

  // A list without pictures offers no photos.
  CPhotoPrint songs;
  songs.SetJobFiles(SmallAlbum(Scratch("dialog-songs")));
  ASSERT_EQ(songs.InitPrintSetup(songs.GetPrinterSetup()), 0);
  CCoverPrintDlg dialog(&songs, &songs.GetPrinterSetup(), CPhotoPrintOptions(), nullptr);
  ASSERT_TRUE(dialog.Create(CCoverPrintDlg::IDD, nullptr));
  ASSERT_TRUE(WaitForPreview(dialog));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), CCoverPrintDlg::IDC_RADIO_PHOTOS)));
  // A sent command reaches the dialog even though the button is disabled, so the handler itself
  // has to turn it down and keep the booklet.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_RADIO_PHOTOS, BN_CLICKED), 0);
  ASSERT_TRUE(WaitForPreview(dialog));
  EXPECT_EQ(songs.GetSelectedLayout()->GetLayoutId(), 9);
  EXPECT_EQ(songs.GetJobFiles().GetCount(), 3);
  dialog.DestroyWindow();
}

// A list of titles and photos: the booklet and the title list take the
// titles only (a photo has no title or length to list), "Fotos" the photos;
// a list of photos alone opens on its photos.
TEST_F(CoverPrintTest, TheBookletListsTheTitlesOfAListWithPhotosAndAListOfPhotosOpensOnThem) {
  const fs::path folder = Scratch("mixed");
  CFileInfoArray files = SmallAlbum(folder);
  CFileInfoArray pictures = Photos(folder, 3, "bild");
  files.Append(pictures);
  CPhotoPrint job;
  job.SetJobFiles(files);
  ASSERT_EQ(job.InitPrintSetup(job.GetPrinterSetup()), 0);
  {
    CCoverPrintDlg dialog(&job, &job.GetPrinterSetup(), CPhotoPrintOptions(), nullptr);
    ASSERT_TRUE(dialog.Create(CCoverPrintDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    ASSERT_TRUE(WaitForPreview(dialog));
    EXPECT_EQ(::IsDlgButtonChecked(hwnd, CCoverPrintDlg::IDC_RADIO_BOOKLET), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 9);
    // There are three titles and three photos, so the count shows that the list was filtered but
    // not to which half. The media class checked below settles that for the photos.
    EXPECT_EQ(job.GetJobFiles().GetCount(), 3) << "the booklet lists the photos as titles";
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_RADIO_TITLELIST, BN_CLICKED), 0);
    ASSERT_TRUE(WaitForPreview(dialog));
    EXPECT_EQ(job.GetSelectedLayout()->GetLayoutId(), 10);
    EXPECT_EQ(job.GetJobFiles().GetCount(), 3) << "the title list lists the photos";
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_RADIO_PHOTOS, BN_CLICKED), 0);
    ASSERT_TRUE(WaitForPreview(dialog));
    EXPECT_EQ(job.GetJobFiles().GetCount(), 3);
    EXPECT_EQ(job.GetJobFiles().GetAt(0)->GetMediaClass(), CFileInfo::eMediaPicture);
    // Back from the photos to the booklet: the titles must return although the job's list held
    // only photos a moment ago. The print below relies on this choice.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPrintDlg::IDC_RADIO_BOOKLET, BN_CLICKED), 0);
    ASSERT_TRUE(WaitForPreview(dialog));
    dialog.DestroyWindow();
  }
  // What "Drucken" prints with the booklet chosen: the three titles with
  // their lengths, no empty line of a photo.
  CCriticalSection lock;
  ASSERT_EQ(job.Print(job.GetPrinterSetup().hDC, &job.GetPrinterSetup(), RECT{0, 0, 1, 1}, &lock,
                      CPhotoPrintOptions()),
            photoprint::kOk);
  const fs::path pdf = PrintedPdf();
  ASSERT_FALSE(pdf.empty());
  const std::string text = pt::PdfText(pdf.string(), 1);
  EXPECT_NE(text.find("Erste Fahrt"), std::string::npos) << text;
  EXPECT_NE(text.find("03:25"), std::string::npos) << text;
  // A photo has no length, so a line made from one would show up with 00:00, and its file name
  // would bring the word "bild" onto the page.
  EXPECT_EQ(text.find("00:00"), std::string::npos) << "a photo printed as a title: " << text;
  EXPECT_EQ(text.find("bild"), std::string::npos) << text;
  ClearDocuments();

  // Photos alone: the dialog opens on "Fotos" with the first photo layout,
  // upright.
  CPhotoPrint photos;
  // The same picture records again, this time without any title in the list.
  photos.SetJobFiles(pictures);
  ASSERT_EQ(photos.InitPrintSetup(photos.GetPrinterSetup()), 0);
  CCoverPrintDlg dialog(&photos, &photos.GetPrinterSetup(), CPhotoPrintOptions(), nullptr);
  ASSERT_TRUE(dialog.Create(CCoverPrintDlg::IDD, nullptr));
  ASSERT_TRUE(WaitForPreview(dialog));
  EXPECT_EQ(::IsDlgButtonChecked(dialog.GetSafeHwnd(), CCoverPrintDlg::IDC_RADIO_PHOTOS),
            static_cast<UINT>(BST_CHECKED));
  ASSERT_NE(photos.GetSelectedLayout(), nullptr);
  EXPECT_EQ(photos.GetSelectedLayout()->GetLayoutId(), 1);
  EXPECT_EQ(Orientation(photos.GetPrinterSetup()), DMORIENT_PORTRAIT);
  EXPECT_EQ(photos.GetJobFiles().GetCount(), 3);
  dialog.DestroyWindow();
}

TEST_F(CoverPrintTest, APrintOnThePrinterIsCountedByLayoutPaperOrientationAndPhotosButAPreviewIsNot) {
  const fs::path folder = Scratch("counted");
  // One reading of all counters concerned. They are global and keep growing through the whole run,
  // so the test compares differences between two readings and not absolute values.
  struct Before {
    int page04, index, portrait, landscape, photos, one, many, pages, indexNames, paper;
  };
  const auto now = [] {
    return Before{g_crmPRINT_Page04.GetValue(),           g_crmPRINT_PageIndex.GetValue(),
                  g_crmPRINT_Orientation_Portrait.GetValue(), g_crmPRINT_Orientation_Landscape.GetValue(),
                  g_crmPRINT_CountPhotos.GetValue(),      g_crmPRINT_CountPhotos1.GetValue(),
                  g_crmPRINT_CountPhotosX.GetValue(),     g_crmPRINT_CountPages.GetValue(),
                  g_crmPRINT_Index_FileName.GetValue(),   g_crmMapPhotoprintLayout.GetAmount(L"00297x00210")};
  };
  CPhotoPrint job;
  PdfSetup(job, DMPAPER_A4, DMORIENT_PORTRAIT);
  job.SetJobFiles(Photos(folder, 6));
  const Before before = now();
  EXPECT_EQ(PrintJob(job, 3, CPhotoPrintOptions()), photoprint::kOk);
  Before after = now();
  EXPECT_EQ(after.page04 - before.page04, 1);
  EXPECT_EQ(after.index - before.index, 0);
  EXPECT_EQ(after.portrait - before.portrait, 1);
  EXPECT_EQ(after.landscape - before.landscape, 0);
  EXPECT_EQ(after.photos - before.photos, 6);
  EXPECT_EQ(after.many - before.many, 1);
  EXPECT_EQ(after.one - before.one, 0);
  // Six photos at four per page take two pages, and this counter leaves out the first, so it grows
  // by one.
  EXPECT_EQ(after.pages - before.pages, 1);  // the pages after the first
  EXPECT_EQ(after.paper - before.paper, 1) << "the paper as height x width in millimetres";

  // One picture through the index print with its names.
  CPhotoPrint single;
  PdfSetup(single, DMPAPER_A4, DMORIENT_PORTRAIT);
  single.SetJobFiles(Photos(folder, 1, "einzeln"));
  CPhotoPrintOptions named;
  named.m_bIndexFileName = 1;
  EXPECT_EQ(PrintJob(single, 12, named), photoprint::kOk);
  const Before third = now();
  EXPECT_EQ(third.index - after.index, 1);
  EXPECT_EQ(third.indexNames - after.indexNames, 1);
  // A job with a single photo has a counter of its own, apart from the one for several photos that
  // the first job raised.
  EXPECT_EQ(third.one - after.one, 1);

  // A page drawn into a memory DC, as the preview draws it, counts nothing.
  HDC memory = CreateCompatibleDC(nullptr);
  // Made for the printer's DC, because a new memory DC holds a monochrome bitmap of one pixel and
  // would yield only another monochrome one. One pixel stands for a millimetre of A4.
  HBITMAP bitmap = CreateCompatibleBitmap(job.GetPrinterSetup().hDC, 210, 297);
  HGDIOBJ old = SelectObject(memory, bitmap);
  CCriticalSection lock;
  EXPECT_EQ(job.PrintPage(memory, &job.GetPrinterSetup(), nullptr, RECT{0, 0, 210, 297}, &lock, false,
                          CPhotoPrintOptions(), 1, nullptr),
            photoprint::kOk);
  // A bitmap cannot be deleted while it is selected in a DC, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  const Before preview = now();
  // Compared with the reading after the second print, the last one that may count.
  EXPECT_EQ(preview.page04, third.page04);
  EXPECT_EQ(preview.portrait, third.portrait);
  EXPECT_EQ(preview.paper, third.paper);
}
