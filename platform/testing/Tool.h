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

}  // namespace sonvera::testing
