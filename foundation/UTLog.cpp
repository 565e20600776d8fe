#include "foundation/UTLog.h"

#include <cstdarg>
#include <cwchar>
#include <unordered_map>
#include <vector>

#include "foundation/detail/ConfigFolders.h"
#include "platform/crt/Printf.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/system/Time.h"

namespace {

struct UTLogBlock {
  HANDLE file = INVALID_HANDLE_VALUE;
  int depth = 0;
};

// Lock order: the table mutex before the write mutex (only UTLogEndAll
// holds both); everywhere else each is taken alone for its own step.
HANDLE g_tableMutex = nullptr;
HANDLE g_writeMutex = nullptr;
std::unordered_map<DWORD, UTLogBlock>* g_channels = nullptr;

struct Hold {
  HANDLE mutex;
  explicit Hold(HANDLE m) : mutex(m) { WaitForSingleObject(mutex, INFINITE); }
  ~Hold() { ReleaseMutex(mutex); }
};

bool EnsureMutexes() {
  if (g_tableMutex && g_writeMutex) return true;
  HANDLE table = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE write = CreateMutexW(nullptr, FALSE, nullptr);
  if (!table || !write) {
    if (table) CloseHandle(table);
    if (write) CloseHandle(write);
    return false;
  }
  g_tableMutex = table;
  g_writeMutex = write;
  if (!g_channels) g_channels = new std::unordered_map<DWORD, UTLogBlock>;
  return true;
}

bool LookupBlock(DWORD channel, UTLogBlock* block) {
  Hold hold(g_tableMutex);
  auto it = g_channels->find(channel);
  if (it == g_channels->end()) return false;
  if (it->second.file == INVALID_HANDLE_VALUE) {
    g_channels->erase(it);
    return false;
  }
  *block = it->second;
  return true;
}

void StoreBlock(DWORD channel, const UTLogBlock& block) {
  Hold hold(g_tableMutex);
  (*g_channels)[channel] = block;
}

// Writes UTF-16LE text; the caller holds the write mutex. Each write goes
// to the file at once, so the file is complete when the program dies.
void WriteText(HANDLE file, const std::wstring& text) {
  std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(text);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Blanks(int depth) { return std::wstring(static_cast<size_t>(depth > 0 ? depth : 0) * 4, L' '); }

}  // namespace

UTLogScope::UTLogScope(DWORD channelId, const wchar_t* logName, const wchar_t* functionText,
                       const wchar_t* parameterText)
    : m_channelId(channelId), m_active(false) {
  if (!logName) return;
  if (!EnsureMutexes()) return;
  UTLogBlock block;
  if (!LookupBlock(channelId, &block)) {
    std::wstring folder = OvOSAL::detail::CommonConfigDir();
    if (folder.empty()) return;
    std::wstring path = folder + logName + L".log";
    Hold hold(g_writeMutex);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t header[96];
    sonvera::crt::swprintf_win(header, 96, L"Logging started at %02d-%02d-%04d %02d:%02d:%02d", now.wDay,
                               now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond);
    WriteText(file, std::wstring(1, L'\xFEFF') + header + L"\r\n" + std::wstring(48, L'=') + L"\r\n\r\n");
    block.file = file;
    block.depth = 0;
  }
  m_active = true;
  std::wstring indent = Blanks(block.depth);
  std::wstring text = indent + L"FUNCTION:\"" + (functionText ? functionText : L"") + L"\"\r\n";
  if (parameterText) text += indent + L"PARAM:\"" + parameterText + L"\"\r\n";
  text += indent + L"{\r\n";
  {
    Hold hold(g_writeMutex);
    WriteText(block.file, text);
  }
  block.depth += 1;
  StoreBlock(channelId, block);
  m_indentation = Blanks(block.depth);
}

UTLogScope::~UTLogScope() {
  if (!m_active || !g_tableMutex) return;
  UTLogBlock block;
  if (!LookupBlock(m_channelId, &block)) return;
  if (block.depth > 0) --block.depth;
  {
    Hold hold(g_writeMutex);
    WriteText(block.file, Blanks(block.depth) + L"}\r\n");
  }
  StoreBlock(m_channelId, block);
}

void UTLogPrintf(UTLogScope& scope, const wchar_t* format, ...) {
  if (!scope.m_active || !format || !g_tableMutex) return;
  size_t capacity = std::wcslen(format) * 100 + 1;
  std::vector<wchar_t> buffer(capacity, L'\0');
  va_list args;
  va_start(args, format);
  sonvera::crt::vswprintf_win(buffer.data(), capacity, format, args);  // cut at the buffer's end
  va_end(args);
  UTLogBlock block;
  if (!LookupBlock(scope.m_channelId, &block)) return;
  Hold hold(g_writeMutex);
  WriteText(block.file, Blanks(block.depth) + buffer.data() + L"\r\n");
}

void UTLogEndAll() {
  if (!g_tableMutex || !g_writeMutex) return;
  {
    Hold table(g_tableMutex);
    for (auto& [channel, block] : *g_channels) {
      if (block.file == INVALID_HANDLE_VALUE) continue;
      Hold write(g_writeMutex);
      WriteText(block.file, L"\r\n==============\r\nEnd of Logging\r\n");
      CloseHandle(block.file);
      // The entry stays, with its handle closed: the next lookup drops it.
      block.file = INVALID_HANDLE_VALUE;
    }
  }
  CloseHandle(g_tableMutex);
  CloseHandle(g_writeMutex);
  g_tableMutex = nullptr;
  g_writeMutex = nullptr;
}
