#pragma once
// Shared by the print tests: no CUPS scheduler can answer (the tests see
// only the layer's own printers), and a look at finished PDF files through
// poppler's tools.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/print/Print.h"

namespace sonvera::print::tests {

// A fresh host folder under the test root.
std::string FreshFolder(const std::string& name);
std::wstring WindowsPathOf(const std::string& host);
bool FileExists(const std::string& host);

// "Pages", "Page size" ... of `pdfinfo`; empty when the tool failed.
std::string PdfInfo(const std::string& pdf, const std::string& key, int page = 0);
// The page size in points (pdfinfo -f page -l page).
bool PdfPageSize(const std::string& pdf, int page, double& width, double& height);
std::string PdfText(const std::string& pdf, int page);
// One page rendered by pdftoppm at `dpi`, as 0xRRGGBB pixels.
struct Raster {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};
bool RenderPage(const std::string& pdf, int page, int dpi, Raster& out);

}  // namespace sonvera::print::tests
