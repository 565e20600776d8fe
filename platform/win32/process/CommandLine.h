#pragma once
// Windows command lines: one string that the started program splits itself.
// CommandLineToArgvW splits by the documented rules of the Microsoft C
// start-up code; the layer never hands a command line to a shell.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/base/Types.h"

// The command line of this process: the program's mapped path followed by
// its arguments, each quoted so that CommandLineToArgvW gives them back.
// The pointer stays valid for the life of the process.
LPWSTR GetCommandLineW();

// Splits a command line. The result is one LocalAlloc'ed block (free it with
// one LocalFree); *numArgs receives the count. An empty command line gives
// the path of the running program; a line that starts with white space has
// an empty first argument, as on Windows.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs);

namespace sonvera::win32 {

// The same split into a vector. The first argument (the program) follows
// its own rule: it runs to the next white space, or is quoted as a whole,
// and backslashes in it are taken as they are.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);
// Splits argument text that has no program name in front (for example the
// parameters of ShellExecuteW): every token follows the argument rules.
std::vector<std::wstring> SplitArguments(std::wstring_view arguments);

// Quotes one argument so that SplitArguments gives it back unchanged.
std::wstring QuoteArgument(std::wstring_view argument);
// Joins a program and arguments into a command line.
std::wstring JoinCommandLine(const std::vector<std::wstring>& argv);

}  // namespace sonvera::win32
