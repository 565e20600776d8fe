#pragma once
// Shared pieces of the GDI+ tests: a fixture that starts GDI+, running an
// outside tool (identify, convert) by argument vector, temporary paths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"

namespace sonvera::gdiplus::testing {

class GdiPlusTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ULONG_PTR token_ = 0;
};

// Runs argv[0] found on PATH; true when it exited with 0. Standard output goes to *out.
bool RunTool(const std::vector<std::string>& argv, std::string* out = nullptr);
bool HaveTool(const std::string& name);
// A fresh host path in the test's private folder, and its Windows form.
std::string HostTemp(const std::string& name);
std::wstring WindowsPath(const std::string& host);
// The CLSID of the encoder with that MIME type (GUID_NULL when none).
CLSID EncoderClsid(const wchar_t* mime);
// Pixels of a bitmap as straight ARGB, row by row.
std::vector<Gdiplus::ARGB> Pixels(Gdiplus::Bitmap& b);
// Straight ARGB premultiplied with the layer's rounding.
Gdiplus::ARGB Premul(Gdiplus::ARGB c);

}  // namespace sonvera::gdiplus::testing
