// The host's arguments as the application's command line.

#include "app/HostCommandLine.h"

#include <filesystem>
#include <strings.h>

#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"

namespace {

// The switch "cfgentry" takes its section, key and value from the next three
// arguments.
constexpr int kConfigEntryValues = 3;

// Blanks as the Windows argument rules have them.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring CommandLinePathForm(const std::string& argument) {
  std::error_code error;
  std::string host = std::filesystem::absolute(argument, error).string();
  if (error) host = argument;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return sonvera::win32::HostToMappedPath(host);
}

bool IsConfigEntrySwitch(const std::string& argument) {
  size_t dashes = 0;
  while (dashes < argument.size() && argument[dashes] == '-') ++dashes;
  return dashes > 0 && strcasecmp(argument.c_str() + dashes, "cfgentry") == 0;
}

std::wstring BuildCommandLine(const std::vector<std::string>& arguments) {
  std::wstring line;
  int values = 0;  // arguments still owed to "cfgentry"
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += L' ';
    if (values > 0) {
      --values;
      line += sonvera::win32::QuoteArgument(sonvera::win32::Utf8ToWide(argument));
    } else if (!argument.empty() && argument[0] == '-') {
      line += sonvera::win32::Utf8ToWide(argument);
      if (IsConfigEntrySwitch(argument)) values = kConfigEntryValues;
    } else if (argument.empty()) {
      line += L"\"\"";
    } else {
      line += sonvera::win32::QuoteArgument(CommandLinePathForm(argument));
    }
  }
  return line;
}

bool ReadCommandLineWord(const std::wstring& text, size_t& at, std::wstring& word) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at >= text.size()) return false;
  word.clear();
  bool quoted = false;
  while (at < text.size()) {
    const wchar_t c = text[at];
    if (c == L'\\') {
      size_t backslashes = 0;
      while (at < text.size() && text[at] == L'\\') {
        ++backslashes;
        ++at;
      }
      if (at < text.size() && text[at] == L'"') {
        // 2n backslashes and a quote: n backslashes, and the quote groups;
        // 2n+1: n backslashes and a quote of the word.
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          word += L'"';
          ++at;
        }
      } else {
        word.append(backslashes, L'\\');
      }
      continue;
    }
    if (c == L'"') {
      // Inside quotes, "" is a quote of the word and ends the quoted part.
      if (quoted && at + 1 < text.size() && text[at + 1] == L'"') {
        word += L'"';
        at += 2;
        quoted = false;
        continue;
      }
      quoted = !quoted;
      ++at;
      continue;
    }
    if (!quoted && IsBlank(c)) break;
    word += c;
    ++at;
  }
  if (quoted) return false;
  if (at < text.size()) ++at;  // the character after the word
  return true;
}
