#pragma once
// Test JPEGs made by ImageMagick and tagged by exiftool, and what exiftool
// and exiv2 read in them.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace exiftest {

// A fresh folder for one test.
std::string TempFolder();
// Runs a shell command; its standard output goes to `out` when given.
int Run(const std::string& command, std::string* out = nullptr);
std::string Quote(const std::string& text);
// A 64 x 48 JPEG made by convert, then tagged by exiftool with `tags`
// (exiftool arguments) in the byte order "II" or "MM".
std::string MakeTaggedJpeg(const std::string& folder, const std::string& name, const std::string& order,
                           const std::string& tags);
// exiftool -j -n -G1 -D: the value of every tag by group and tag number.
std::map<std::pair<std::string, int>, std::string> ExiftoolTags(const std::string& path);
// exiv2's value of one key ("Exif.Image.Make").
std::string Exiv2Value(const std::string& path, const std::string& key);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The JPEG's data after SOI and every APPn segment: the picture itself.
std::vector<uint8_t> ScanData(const std::vector<uint8_t>& jpeg);

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& text);

}  // namespace exiftest
