// Pictures with their edits burnt in: the export load beside identify and
// ImageMagick's -resize, the tone and channel edits handed to the
// photo-effect runner (left out of an unedited export), the tiles, and the
// drawing onto the PDF printer judged by pdftoppm.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/print/tests/PrintTestUtil.h"
#include "visuals/pictures/PhotoEdits.h"
#include "visuals/pictures/PictureExport.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

using sonvera::testing::RunTool;
namespace pt = sonvera::print::tests;

std::string MakeJpeg(const std::string& name, const std::vector<std::string>& picture) {
  const std::string path = sonvera::testing::TestRoot() + "/" + name + ".jpg";
  std::vector<std::string> argv = {"convert"};
  argv.insert(argv.end(), picture.begin(), picture.end());
  argv.insert(argv.end(), {"-quality", "95", path});
  const auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// The packed picture as a BMP file.
void WriteBmp(const BITMAPINFOHEADER* header, const std::string& path) {
  const int stride = (3 * header->biWidth + 3) & ~3;
  const uint32_t bits = static_cast<uint32_t>(stride * header->biHeight);
  std::ofstream out(path, std::ios::binary);
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  out.put('B');
  out.put('M');
  put(14 + 40 + bits, 4);
  put(0, 4);
  put(54, 4);
  out.write(reinterpret_cast<const char*>(header), 40);
  out.write(reinterpret_cast<const char*>(header) + 40, bits);
}

std::string Identify(const std::string& path) {
  const auto r = RunTool({"identify", "-format", "%wx%h", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// The export fits into the target box keeping the aspect: a 3000 x 2000
// picture into 1000 x 1000 is 1000 x 666 (identify of the written file),
// ImageMagick's -resize of the same file; a smaller picture keeps its size
// unless enlarging is allowed; a request that is not enabled fails.
TEST(PictureExport, TheExportFitsIntoTheTargetBox) {
  const std::string big = MakeJpeg("export-big", {"-size", "3000x2000", "gradient:red-blue"});
  const std::string small = MakeJpeg("export-small", {"-size", "300x200", "gradient:yellow-navy"});
  struct {
    const std::string* file;
    int enlarge, enabled;
    int result;
    const char* size;
  } const cases[] = {
      {&big, 0, 1, 1, "1000x666"},
      {&small, 0, 1, 1, "300x200"},
      {&small, 1, 1, 1, "1000x666"},
      {&big, 0, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.file + " enlarge " + std::to_string(c.enlarge));
    CPictureExportOptions request;
    EXPECT_EQ(request.unedited, 1);
    EXPECT_EQ(request.jpegQuality, 90);
    const std::wstring path = sonvera::win32::HostToMappedPath(*c.file);
    wcsncpy(request.sourcePath, path.c_str(), 259);
    request.enabled = c.enabled;
    request.allowEnlarging = c.enlarge;
    request.targetWidth = request.targetHeight = 1000;
    CTzRef<CTzBitmap> bitmap(new CTzBitmap);
    const BITMAPINFOHEADER* header = nullptr;
    ASSERT_EQ(LoadPictureForExport(bitmap.Get(), &request, &header), c.result);
    if (c.result == 0) {
      EXPECT_EQ(header, nullptr);
      continue;
    }
    ASSERT_NE(header, nullptr);
    const std::string bmp = sonvera::testing::TestRoot() + "/export-result.bmp";
    WriteBmp(header, bmp);
    EXPECT_EQ(Identify(bmp), c.size);
    EXPECT_EQ(std::to_string(request.resultWidth) + "x" + std::to_string(request.resultHeight), c.size);
    // Beside ImageMagick's resize of the same file: the mean error.
    const auto compared = RunTool({"compare", "-metric", "MAE", bmp,
                                   "(", *c.file, "-resize", std::string(c.size) + "!", ")", "null:"});
    const double error = std::atof(compared.err.c_str());  // in quantum units
    EXPECT_LT(error, 65535 * 0.03) << compared.err;
  }
}

struct SRunnerCall {
  DWORD keys[8];
  int count, code;
  std::vector<SPhotoEffectEntry> entries;
};
std::vector<SRunnerCall>& Calls() {
  static std::vector<SRunnerCall> calls;
  return calls;
}
int RecordingRunner(const DWORD* keys, const SPhotoEffectEntry* entries, int count, BYTE*, int, int, int, int code) {
  SRunnerCall call;
  std::memcpy(call.keys, keys, sizeof call.keys);
  call.count = count;
  call.code = code;
  call.entries.assign(entries, entries + count);
  Calls().push_back(call);
  return 1;
}

// The side-car's tone and channel values go to the effect chain as one
// list of thirteen entries under the union of their keys; an unedited
// export leaves them out, as it leaves out the other edits.
TEST(PictureExport, TheToneEditsGoToTheChainUnlessTheExportIsUnedited) {
  const std::string jpeg = MakeJpeg("export-tone", {"-size", "64x48", "gradient:red-blue"});
  std::ofstream(sonvera::testing::TestRoot() + "/export-tone.jpx")
      << "[BrightnessTrafos]\nBrightness=11\nContrast=12\nGamma=13\n[SelectiveBrightness]\nGammaOnShadows=16\n"
         "GammaOnMidtones=17\nGammaOnLights=18\n";
  const PhotoEffectRunner old = SetPhotoEffectRunner(&RecordingRunner);
  for (const int unedited : {0, 1}) {
    SCOPED_TRACE(unedited);
    Calls().clear();
    CPictureExportOptions request;
    wcsncpy(request.sourcePath, sonvera::win32::HostToMappedPath(jpeg).c_str(), 259);
    request.enabled = 1;
    request.unedited = unedited;
    request.targetWidth = 64;
    request.targetHeight = 48;
    CTzRef<CTzBitmap> bitmap(new CTzBitmap);
    const BITMAPINFOHEADER* header = nullptr;
    ASSERT_EQ(LoadPictureForExport(bitmap.Get(), &request, &header), 1);
    if (unedited) {
      EXPECT_TRUE(Calls().empty());
      continue;
    }
    ASSERT_EQ(Calls().size(), 1u);
    const SRunnerCall& call = Calls()[0];
    EXPECT_EQ(call.code, kPhotoEffectCodeEdits);
    EXPECT_EQ(call.keys[0], 0x7000u);
    EXPECT_EQ(call.keys[3], 0x400000u);
    EXPECT_EQ(call.keys[4], 0x1Fu);
    ASSERT_EQ(call.count, 13);
    const int values[13] = {13, 16, 17, 18, 12, 11, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(call.entries[i].value, values[i]) << i;
    EXPECT_EQ(call.entries[6].index, 1);
    EXPECT_EQ(call.entries[11].index, 3);
    EXPECT_EQ(call.entries[11].count, 4);
  }
  // A picture without a side-car has no tone edits: the chain is not run
  // over it (its tone entries of 0 tinted printed photos red).
  {
    const std::string plain = MakeJpeg("export-plain", {"-size", "64x48", "xc:rgb(30,160,60)"});
    Calls().clear();
    CPictureExportOptions request;
    wcsncpy(request.sourcePath, sonvera::win32::HostToMappedPath(plain).c_str(), 259);
    request.enabled = 1;
    request.targetWidth = 64;
    request.targetHeight = 48;
    CTzRef<CTzBitmap> bitmap(new CTzBitmap);
    const BITMAPINFOHEADER* header = nullptr;
    ASSERT_EQ(LoadPictureForExport(bitmap.Get(), &request, &header), 1);
    EXPECT_TRUE(Calls().empty());
  }
  SetPhotoEffectRunner(old);
}

// Tiles of a bottom-up 1000 x 800 source: tile 0 is the top left of the
// visible picture (the upper rows of the DIB), tile 3 the bottom right; a
// count of 5 makes 2 x 2 cells, index 4 outside; below 2 nothing changes.
TEST(PictureExport, TilesAreNumberedFromTheTopLeft) {
  struct {
    int count, index;
    RECT want;
  } const cases[] = {
      {4, 0, {0, 400, 500, 800}}, {4, 1, {500, 400, 1000, 800}}, {4, 2, {0, 0, 500, 400}},
      {4, 3, {500, 0, 1000, 400}}, {5, 4, {0, -400, 500, 0}},  {9, 4, {333, 266, 666, 533}},
      {1, 0, {0, 0, 1000, 800}},
  };
  for (const auto& c : cases) {
    RECT r{0, 0, 1000, 800};
    SelectPictureTile(&r, c.count, c.index);
    EXPECT_EQ(r.left, c.want.left) << c.count << "/" << c.index;
    EXPECT_EQ(r.top, c.want.top) << c.count << "/" << c.index;
    EXPECT_EQ(r.right, c.want.right) << c.count << "/" << c.index;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.count << "/" << c.index;
  }
}

// Drawn onto the PDF printer: a landscape picture (red left, blue right)
// in a portrait cell keeps its proportions between white bands; with the
// automatic turn it is turned a quarter clockwise first (red on top) and
// fills the cell; filling the cell with a second tile shows its right half
// only (blue). A picture that does not load draws nothing and answers 0.
TEST(PictureExport, DrawingOntoThePdfPrinter) {
  const std::string jpeg = MakeJpeg("print-halves", {"-size", "400x300", "xc:red", "(", "-size", "200x300",
                                                     "xc:blue", ")", "-geometry", "+200+0", "-composite"});
  const std::string folder = pt::FreshFolder("picture-print");
  const std::string pdf = folder + "/pictures.pdf";
  DEVMODEW mode{};
  ASSERT_TRUE(sonvera::print::DefaultDevMode(sonvera::print::kPdfPrinterName, mode));
  HDC dc = CreateDCW(L"WINSPOOL", sonvera::print::kPdfPrinterName, nullptr, &mode);
  ASSERT_NE(dc, nullptr);
  const std::wstring output = pt::WindowsPathOf(pdf);
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = L"pictures";
  doc.lpszOutput = output.c_str();
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  const int W = GetDeviceCaps(dc, HORZRES);
  // Three portrait cells of 3 : 4 side by side.
  const int cw = W / 4, ch = cw * 4 / 3, top = cw / 4;
  const RECT cells[3] = {{cw / 4, top, cw / 4 + cw, top + ch},
                         {cw / 2 + cw, top, cw / 2 + 2 * cw, top + ch},
                         {3 * cw / 4 + 2 * cw, top, 3 * cw / 4 + 3 * cw, top + ch}};
  const std::wstring path = sonvera::win32::HostToMappedPath(jpeg);
  EXPECT_EQ(DrawPictureFile(dc, cells[0], path, nullptr), 1);
  SPictureDrawOptions turn;
  turn.autoRotate = 1;
  EXPECT_EQ(DrawPictureFile(dc, cells[1], path, &turn), 1);
  SPictureDrawOptions tile;
  tile.fillCell = 1;
  tile.tileCount = 4;
  tile.tileIndex = 1;
  EXPECT_EQ(DrawPictureFile(dc, cells[2], path, &tile), 1);
  EXPECT_EQ(DrawPictureFile(dc, cells[2], path + L"-missing.jpg", &tile), 0);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);

  pt::Raster page;
  ASSERT_TRUE(pt::RenderPage(pdf, 1, 50, page));
  RunTool({"pdftoppm", "-r", "50", "-png", "-singlefile", pdf, sonvera::testing::ScreenshotPath("picture-print")});
  const double k = static_cast<double>(page.width) / W;
  auto at = [&](const RECT& cell, double fx, double fy) {
    return page.At(static_cast<int>((cell.left + fx * (cell.right - cell.left)) * k),
                   static_cast<int>((cell.top + fy * (cell.bottom - cell.top)) * k));
  };
  auto near = [](uint32_t px, uint32_t want) {
    for (int s : {0, 8, 16})
      if (std::abs(static_cast<int>((px >> s) & 0xFF) - static_cast<int>((want >> s) & 0xFF)) > 60) return false;
    return true;
  };
  const uint32_t red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;
  // Kept proportions: 4 : 3 in a 3 : 4 cell leaves white above and below.
  EXPECT_TRUE(near(at(cells[0], 0.5, 0.1), white)) << std::hex << at(cells[0], 0.5, 0.1);
  EXPECT_TRUE(near(at(cells[0], 0.25, 0.5), red)) << std::hex << at(cells[0], 0.25, 0.5);
  EXPECT_TRUE(near(at(cells[0], 0.75, 0.5), blue)) << std::hex << at(cells[0], 0.75, 0.5);
  EXPECT_TRUE(near(at(cells[0], 0.5, 0.9), white));
  // Turned clockwise: the left (red) half on top, filling the cell.
  EXPECT_TRUE(near(at(cells[1], 0.5, 0.1), red)) << std::hex << at(cells[1], 0.5, 0.1);
  EXPECT_TRUE(near(at(cells[1], 0.5, 0.9), blue)) << std::hex << at(cells[1], 0.5, 0.9);
  // The filled cell's second tile: the top right of the cut picture, blue.
  EXPECT_TRUE(near(at(cells[2], 0.5, 0.1), blue)) << std::hex << at(cells[2], 0.5, 0.1);
  EXPECT_TRUE(near(at(cells[2], 0.5, 0.9), blue)) << std::hex << at(cells[2], 0.5, 0.9);
}

}  // namespace
