#pragma once
// Small helpers of the conversion tests: scratch folders inside the test
// root, the Windows form of their paths, whole-file reads and writes, and
// the public tools that judge the files.

#include <string>
#include <vector>

#include "platform/testing/Tool.h"

namespace convtest {

using sonvera::testing::RunTool;
using sonvera::testing::ToolResult;

// A new, empty folder (host path) for one test.
std::string ScratchDir(const std::string& name);
// The Windows path of a host path, as the program sees it.
std::wstring WinPath(const std::string& hostPath);
std::string ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);
// The names in a folder, sorted.
std::vector<std::string> ListDir(const std::string& dir);
// Whether the tool can be started at all.
bool HaveTool(const std::string& name);
// A stereo 16-bit 44.1 kHz sine WAV file of `seconds` made by sox.
bool MakeWav(const std::string& path, double seconds);
// The lines of a text.
std::vector<std::string> Lines(const std::string& text);
// Puts the conversion choices kept in the per-user ini (naming mode, last
// dialog layout or one-click mode, auto start, effects, loudness, sub
// folder, public results) back to their first values, whatever an earlier
// case of the program stored.
void ForgetConversionChoices();
// Removes every encoder type's stored parameter block from every set of the
// per-user ini and forgets the store's process-wide marks, so that a case
// starts from the types' defaults whatever an earlier case stored (or left
// marked to be saved by the next holder of a block). The current set is 0
// afterwards.
void ForgetStoredEncoderBlocks();

}  // namespace convtest
