#pragma once
// Runs a public tool for a test to judge the program's output with: an
// argument vector (never a shell), optional standard input, extra
// environment entries ("NAME=value"); standard output and error captured.

#include <string>
#include <vector>

namespace sonvera::testing {

struct ToolResult {
  bool started = false;
  int exitCode = -1;  // -1 when the tool could not be started or was killed
  std::string out;
  std::string err;
};

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = {},
                   const std::vector<std::string>& environment = {});

// One value of an ini file the program wrote (UTF-16 with its byte-order
// mark, or UTF-8), read by python3's configparser as an outside judge: the
// value without its line end, "<missing>" when the section or key is not
// there; `ok` (when given) is false when python could not read the file.
std::string IniValue(const std::string& file, const std::string& section, const std::string& key,
                     bool* ok = nullptr);

// The share of a picture's pixels whose grey level is at most `percent` of
// white (`darker`) or above it, as ImageMagick counts them, over the part
// at `x`, `y` of `width` × `height` (the whole picture when `width` is 0);
// -1 when it could not tell.
double GreyShare(const std::string& png, int percent, bool darker, int x = 0, int y = 0, int width = 0,
                 int height = 0);

}  // namespace sonvera::testing
