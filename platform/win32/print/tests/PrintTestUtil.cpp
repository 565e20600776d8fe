/*
 * Gives the print tests clean output folders and runs poppler's command-line tools on finished PDF
 * files, turning their output into text, numbers or pixels. A tool that exits with an error yields
 * an empty string or false, which the calling test has to check. The page size is read through the
 * same pdfinfo parser as the other keys.
 */
#include "platform/win32/print/tests/PrintTestUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace sonvera::print::tests {

namespace {
// Before any printer is listed: CUPS asks this socket, which nobody serves.
const int g_noScheduler = setenv("CUPS_SERVER", "/nonexistent/sonvera-test-cups.sock", 1);
}  // namespace

std::string FreshFolder(const std::string& name) {
  (void)g_noScheduler;
  std::string dir = sonvera::testing::TestRoot() + "/print-" + name;
  // Clearing first keeps files of an earlier run from satisfying FileExists in this one.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::wstring WindowsPathOf(const std::string& host) { return win32::HostToMappedPath(host); }

bool FileExists(const std::string& host) { return ::access(host.c_str(), F_OK) == 0; }

std::string PdfInfo(const std::string& pdf, const std::string& key, int page) {
  std::vector<std::string> argv{"pdfinfo"};
  // Page 0 asks about the whole document; page 3 runs "pdfinfo -f 3 -l 3 file".
  if (page) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  argv.push_back(pdf);
  auto r = sonvera::testing::RunTool(argv);
  if (r.exitCode != 0) return {};
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string k = line.substr(0, colon);
    // With -f/-l the page's keys read "Page    N size".
    bool match = page ? k.rfind("Page", 0) == 0 && k.size() > key.size() + 1 &&
                            k.compare(k.size() - key.size() - 1, key.size() + 1, " " + key) == 0
                      : k == key;
    if (!match) continue;
    std::string v = line.substr(colon + 1);
    // A value of blanks only makes the search return npos, and erase then empties the string.
    v.erase(0, v.find_first_not_of(' '));
    return v;
  }
  return {};
}

bool PdfPageSize(const std::string& pdf, int page, double& width, double& height) {
  // "612 x 792 pts" gives 612 and 792; an empty answer converts nothing, so the result is false.
  std::string v = PdfInfo(pdf, "size", page);
  return std::sscanf(v.c_str(), "%lf x %lf", &width, &height) == 2;
}

std::string PdfText(const std::string& pdf, int page) {
  auto r = sonvera::testing::RunTool(
      {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), "-layout", pdf, "-"});
  return r.exitCode == 0 ? r.out : std::string();
}

bool RenderPage(const std::string& pdf, int page, int dpi, Raster& out) {
  // The process id keeps test processes that share the root from overwriting each other's picture.
  // With -singlefile the tool adds only ".ppm" to this name, no page number.
  std::string base = sonvera::testing::TestRoot() + "/print-render-" + std::to_string(::getpid());
  auto r = sonvera::testing::RunTool({"pdftoppm", "-f", std::to_string(page), "-l", std::to_string(page), "-r",
                                      std::to_string(dpi), "-singlefile", pdf, base});
  if (r.exitCode != 0) return false;
  std::ifstream f(base + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> out.width >> out.height >> maxval;
  // One white-space byte separates the 255 from the pixels; left unread, it would shift every
  // colour by a byte.
  f.get();
  if (magic != "P6" || maxval != 255 || out.width <= 0 || out.height <= 0) return false;
  std::vector<unsigned char> bytes(static_cast<size_t>(out.width) * out.height * 3);
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file with fewer than width * height * 3 pixel bytes makes the read fail and is refused here.
  if (!f) return false;
  out.px.resize(static_cast<size_t>(out.width) * out.height);
  for (size_t i = 0; i < out.px.size(); ++i)
    out.px[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
  std::remove((base + ".ppm").c_str());
  return true;
}

}  // namespace sonvera::print::tests
