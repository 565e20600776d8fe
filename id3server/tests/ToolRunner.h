#pragma once
// Runs a public tool (found on PATH) with an argument vector and collects
// what it prints, for the interoperability tests.

#include <string>
#include <vector>

namespace id3test {

struct ToolResult {
  bool started = false;
  unsigned long exitCode = 1;
  std::string output;  // standard output and error together
};

ToolResult RunTool(const std::vector<std::string>& arguments);
bool ToolAvailable(const std::string& name);

}  // namespace id3test
