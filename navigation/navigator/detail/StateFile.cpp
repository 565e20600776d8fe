/*
 * Loads and saves an XML state document. Loading collects the raw bytes up to a cap, then decodes,
 * screens and parses them, and a failure at any stage yields a result code with a reason text.
 * Saving serializes the document first, writes it to a neighbouring temporary file, flushes that
 * and renames it over the target, so an early failure leaves the target untouched.
 */
#include "navigation/navigator/detail/StateFile.h"

#include <algorithm>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace navigator_detail {

// Writes `reason` only on failure; after eLoaded it still holds whatever the caller had in it.
LoadResult ParseStateText(const std::string& bytes, sonvera::xml::Document& document, std::wstring& reason) {
  std::string_view view(bytes);
  if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  std::wstring text;
  if (!sonvera::win32::Utf8ToWideStrict(view, text)) {
    reason = L"the file is not UTF-8";
    return LoadResult::eDamaged;
  }
  // No document type: nothing of the file may expand or fetch entities.
  if (text.find(L"<!DOCTYPE") != std::wstring::npos || text.find(L"<!ENTITY") != std::wstring::npos) {
    reason = L"the file declares a document type";
    return LoadResult::eDamaged;
  }
  if (!document.LoadXML(text)) {
    const sonvera::xml::ParseError& e = document.GetParseError();
    reason = e.reason + L" (line " + std::to_wstring(e.line) + L", column " + std::to_wstring(e.linepos) + L")";
    return LoadResult::eDamaged;
  }
  if (GetStateRoot(document).IsNull()) {
    reason = L"the root element is not \"document\"";
    return LoadResult::eDamaged;
  }
  return LoadResult::eLoaded;
}

LoadResult LoadStateFile(const wchar_t* path, sonvera::xml::Document& document, std::wstring& reason) {
  if (path == nullptr || *path == 0) {
    reason = L"no path";
    return LoadResult::eMissing;
  }
  // Sharing only for reading makes the open fail while another handle has the file open for
  // writing; that counts as eDamaged below, since eMissing is kept for a file or folder that is
  // absent.
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      reason = L"the file does not exist";
      return LoadResult::eMissing;
    }
    reason = L"the file cannot be opened (error " + std::to_wstring(error) + L")";
    return LoadResult::eDamaged;
  }
  std::string bytes;
  char buffer[16384];
  DWORD got = 0;
  bool ok = true;
  while (true) {
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      ok = false;
      reason = L"the file cannot be read";
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
    // Tested after the append, so `bytes` passes the cap by at most one buffer. A file of exactly
    // 8388608 bytes is accepted; one byte more is refused.
    if (bytes.size() > kMaxStateFileBytes) {
      ok = false;
      reason = L"the file is too large";
      break;
    }
  }
  ::CloseHandle(file);
  if (!ok) return LoadResult::eDamaged;
  return ParseStateText(bytes, document, reason);
}

sonvera::xml::Node CreateStateDocument(sonvera::xml::Document& document) {
  document.LoadXML(L"<document versionMajor=\"1\" versionMinor=\"0\"/>");
  return GetStateRoot(document);
}

sonvera::xml::Node GetStateRoot(const sonvera::xml::Document& document) {
  // Comments or other nodes may stand before the root at the top level, so the siblings are walked
  // instead of taking the first child.
  for (sonvera::xml::Node n = document.GetFirstChild(); !n.IsNull(); n = n.GetNextSibling())
    if (n.GetNodeName() == L"document") return n;
  return {};
}

sonvera::xml::Node FindChildElement(const sonvera::xml::Node& parent, const std::wstring& name) {
  for (sonvera::xml::Node n = parent.GetFirstChild(); !n.IsNull(); n = n.GetNextSibling())
    if (n.GetNodeName() == name) return n;
  return {};
}

bool SaveStateFile(const wchar_t* path, const sonvera::xml::Document& document) {
  if (path == nullptr || *path == 0) return false;
  const std::string text = document.GetXML();
  if (text.empty()) return false;
  const std::wstring target(path);
  // Process and thread id keep simultaneous savers apart: for state.xml, process 120 and thread 7
  // give state.xml.tmp120_7. Staying in the target's folder lets the final step be a plain rename.
  const std::wstring temporary =
      target + L".tmp" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(::GetCurrentThreadId());
  HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    DWORD written = 0;
    // Capped at 1 MiB so the size fits a DWORD: 2.5 MiB of text takes at least three writes. A
    // short write just advances `done`, and a write of zero bytes counts as failure because the
    // loop would never end.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 20));
    if (!::WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0) {
      ok = false;
      break;
    }
    done += written;
  }
  // Flushed before the rename, so that the target's name does not come to stand for data still
  // waiting in the cache.
  if (ok) ok = ::FlushFileBuffers(file) != FALSE;
  ::CloseHandle(file);
  if (ok) ok = ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) ::DeleteFileW(temporary.c_str());
  return ok;
}

}  // namespace navigator_detail
