/*
 * Adapts the platform's tool runner to the plain ToolResult of these tests, joining both output
 * streams into one string, errors last.
 */
#include "id3server/tests/ToolRunner.h"

#include "platform/testing/Tool.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace id3test {

ToolResult RunTool(const std::vector<std::string>& arguments) {
  sonvera::testing::ToolResult run = sonvera::testing::RunTool(arguments);
  ToolResult result;
  result.started = run.started;
  // A negative exit code becomes 1, so it still reads as failure in the unsigned field.
  result.exitCode = run.exitCode < 0 ? 1ul : static_cast<unsigned long>(run.exitCode);
  result.output = run.out + run.err;
  return result;
}

bool ToolAvailable(const std::string& name) {
  // Only a successful start counts; a tool that rejects --version is still available.
  ToolResult result = RunTool({name, "--version"});
  return result.started;
}

}  // namespace id3test
