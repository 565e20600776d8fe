#include "platform/win32/process/CommandLine.h"

#include <cstring>
#include <mutex>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/detail/ProcFs.h"

namespace sonvera::win32 {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Parses arguments from position i to the end by the argument rules:
//   2n backslashes + quote   -> n backslashes, the quote opens or closes quoting
//   2n+1 backslashes + quote -> n backslashes and a literal quote
//   backslashes before anything else stay as they are
//   inside quotes, "" is a literal quote and ends the quoted part.
void ParseArguments(std::wstring_view text, size_t i, std::vector<std::wstring>& out) {
  const size_t n = text.size();
  for (;;) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) return;
    std::wstring argument;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(text[i]))) {
      wchar_t c = text[i];
      if (c == L'\\') {
        size_t count = 0;
        while (i < n && text[i] == L'\\') {
          ++count;
          ++i;
        }
        if (i < n && text[i] == L'"') {
          argument.append(count / 2, L'\\');
          if (count % 2 == 1) {
            argument += L'"';
            ++i;
          }
          // An even count leaves the quote to the code below.
        } else {
          argument.append(count, L'\\');
        }
        continue;
      }
      if (c == L'"') {
        if (quoted && i + 1 < n && text[i + 1] == L'"') {
          argument += L'"';
          i += 2;
          quoted = false;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument += c;
      ++i;
    }
    out.push_back(std::move(argument));
  }
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view text) {
  std::vector<std::wstring> out;
  const size_t n = text.size();
  size_t i = 0;
  std::wstring program;
  if (n > 0 && text[0] == L'"') {
    size_t close = text.find(L'"', 1);
    if (close == std::wstring_view::npos) close = n;
    program.assign(text.substr(1, close - 1));
    i = close < n ? close + 1 : n;
    // Anything glued to the closing quote still belongs to the first token.
    while (i < n && !IsBlank(text[i])) program += text[i++];
  } else {
    while (i < n && !IsBlank(text[i])) program += text[i++];
  }
  out.push_back(std::move(program));
  ParseArguments(text, i, out);
  return out;
}

std::vector<std::wstring> SplitArguments(std::wstring_view arguments) {
  std::vector<std::wstring> out;
  ParseArguments(arguments, 0, out);
  return out;
}

std::wstring QuoteArgument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote must not escape it.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& argv) {
  std::wstring line;
  for (size_t k = 0; k < argv.size(); ++k) {
    if (k > 0) line += L' ';
    if (k == 0) {
      // The program's token takes no backslash escapes: quote it whole when needed.
      const std::wstring& program = argv[0];
      bool needs = program.empty() || program.find_first_of(L" \t") != std::wstring::npos;
      line += needs ? L"\"" + program + L"\"" : program;
    } else {
      line += QuoteArgument(argv[k]);
    }
  }
  return line;
}

}  // namespace sonvera::win32

using namespace sonvera::win32;

LPWSTR GetCommandLineW() {
  static std::once_flag once;
  static std::wstring* line = nullptr;
  std::call_once(once, [] {
    std::string raw;
    std::vector<std::wstring> argv;
    if (detail::ReadWholeFile("/proc/self/cmdline", raw)) {
      size_t start = 0;
      while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        argv.push_back(Utf8ToWide(std::string_view(raw).substr(start, end - start)));
        start = end + 1;
      }
    }
    // The program is named by its Windows path, as the program's own code
    // expects to find it there.
    std::string program = HostProgramPath();
    if (!program.empty()) {
      if (argv.empty())
        argv.push_back(HostToMappedPath(program));
      else
        argv[0] = HostToMappedPath(program);
    }
    line = new std::wstring(JoinCommandLine(argv));  // lives until exit
  });
  return line->data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs) {
  if (!numArgs || !commandLine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::wstring> argv;
  if (*commandLine == 0)
    argv.push_back(HostToMappedPath(HostProgramPath()));
  else
    argv = SplitCommandLine(commandLine);
  // One block: the pointer array (with a null after the last), then the texts.
  size_t bytes = (argv.size() + 1) * sizeof(LPWSTR);
  for (const std::wstring& a : argv) bytes += (a.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* text = reinterpret_cast<WCHAR*>(block + argv.size() + 1);
  for (size_t k = 0; k < argv.size(); ++k) {
    block[k] = text;
    std::memcpy(text, argv[k].c_str(), (argv[k].size() + 1) * sizeof(WCHAR));
    text += argv[k].size() + 1;
  }
  block[argv.size()] = nullptr;
  *numArgs = static_cast<int>(argv.size());
  return block;
}
