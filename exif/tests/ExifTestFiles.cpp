/*
 * Makes the JPEGs for the Exif tests and reads them back with tools independent of the library.
 * MakeTaggedJpeg, ExiftoolTags and Exiv2Value build shell commands, pass paths through Quote and
 * execute them with Run, whose captured output becomes the values to compare. The remaining
 * helpers move bytes to and from files, cut a JPEG down to its picture and convert between UTF-8
 * and wide text.
 */
#include "exif/tests/ExifTestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace exiftest {

std::string TempFolder() {
  const char* root = std::getenv("SONVERA_TEST_ROOT");
  std::string base = root && *root ? root : "/tmp";
  Run("mkdir -p " + Quote(base));
  std::string pattern = base + "/exif-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable copy that ends in zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) ADD_FAILURE() << "no temporary folder under " << base;
  return name.data();
}

// The output is read to its end even without `out`, so a command that prints much can't block on a
// full pipe. -1 means that the pipe couldn't be opened or the shell didn't exit normally.
int Run(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
  int status = pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string MakeTaggedJpeg(const std::string& folder, const std::string& name, const std::string& order,
                           const std::string& tags) {
  std::string path = folder + "/" + name;
  EXPECT_EQ(0, Run("convert -size 64x48 gradient:red-blue " + Quote(path)));
  // `tags` goes in unquoted because it may hold several arguments; a value with blanks must arrive
  // already quoted.
  EXPECT_EQ(0, Run("exiftool -q -q -overwrite_original -ExifByteOrder=" + order + " " + tags + " " + Quote(path)))
      << tags;
  return path;
}

std::map<std::pair<std::string, int>, std::string> ExiftoolTags(const std::string& path) {
  std::string out;
  static const char kFlatten[] =
      "import json,sys\n"
      "for k,v in json.load(sys.stdin)[0].items():\n"
      "  if isinstance(v,dict) and isinstance(v.get('id'),int):\n"
      "    print(k.split(':')[0]+'\\t'+str(v['id'])+'\\t'+str(v['val']).replace('\\n',' '))\n";
  // The status checked is that of python3, the last command of the pipe. It prints group, number
  // and value between tabs, such as IFD0, 271 and Camera, and drops entries without a numeric id.
  EXPECT_EQ(0, Run("exiftool -j -n -a -G1 -D " + Quote(path) + " | python3 -c " + Quote(kFlatten), &out));
  std::map<std::pair<std::string, int>, std::string> tags;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    tags[{line.substr(0, a), std::stoi(line.substr(a + 1, b - a - 1))}] = line.substr(b + 1);
  }
  return tags;
}

std::string Exiv2Value(const std::string& path, const std::string& key) {
  std::string out;
  // The exit status is ignored, so a key that prints nothing gives an empty text.
  Run("exiv2 -q -Pv -K " + Quote(key) + " " + Quote(path), &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ScanData(const std::vector<uint8_t>& jpeg) {
  // Starts behind SOI. A segment's length counts its own two bytes but not the marker, so a length
  // of 16 moves p by 18. A length that leads past the end gives an empty result.
  size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] >= 0xE0 && jpeg[p + 1] <= 0xEF)
    p += 2 + (size_t(jpeg[p + 2]) << 8 | jpeg[p + 3]);
  return p < jpeg.size() ? std::vector<uint8_t>(jpeg.begin() + long(p), jpeg.end()) : std::vector<uint8_t>();
}

// Each code point becomes one wchar_t, which needs a 32-bit wchar_t above 0xFFFF. C3 84 gives 3 <<
// 6 | 4 = 0xC4. Malformed input isn't rejected.
std::wstring Wide(const std::string& utf8) {
  std::wstring out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    unsigned code = c, extra = 0;
    if (c >= 0xF0) code = c & 7, extra = 3;
    else if (c >= 0xE0) code = c & 15, extra = 2;
    else if (c >= 0xC0) code = c & 31, extra = 1;
    ++i;
    for (unsigned k = 0; k < extra && i < utf8.size(); ++k, ++i) code = code << 6 | (utf8[i] & 0x3F);
    out += wchar_t(code);
  }
  return out;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t w : text) {
    unsigned c = unsigned(w);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // The way back for 0xC4: C0 | 3 is C3 and 80 | 4 is 84.
      out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F)),
          out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace exiftest
