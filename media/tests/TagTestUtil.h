#pragma once
// Helpers of the tag reader and writer tests: scratch folders inside the
// test program's private root, whole-file reads and writes, and public tools
// (sox, ffprobe, vorbiscomment, …) run with an argument vector.

#include <string>
#include <vector>

namespace mediatest {

struct ToolResult {
  bool started = false;
  unsigned long exitCode = 1;
  std::string output;  // standard output and error together
};

// Runs a program found on PATH; arguments[0] is its name.
ToolResult RunTool(const std::vector<std::string>& arguments);
bool HaveTool(const std::string& name);

// A new, empty folder below the test root (host path, no trailing slash).
std::string ScratchDir(const std::string& name);
// The Windows form of a host path (Z:\…).
std::wstring Mapped(const std::string& hostPath);

std::vector<unsigned char> ReadBytes(const std::string& hostPath);
void WriteBytes(const std::string& hostPath, const std::vector<unsigned char>& bytes);
bool Exists(const std::string& hostPath);
// Names in a folder (no "." and "..").
std::vector<std::string> ListDir(const std::string& hostPath);

}  // namespace mediatest
