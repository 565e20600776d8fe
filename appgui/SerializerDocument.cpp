#include "appgui/SerializerDocument.h"

#include <cwchar>
#include <string>
#include <vector>

#include "foundation/Crypt.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

namespace win32 = sonvera::win32;

namespace {

constexpr const wchar_t* kRoot = L"document";

bool ReadBytes(const wchar_t* path, std::string& bytes) {
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  bool ok = true;
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
      ok = false;
      break;
    }
    if (read == 0) break;
    bytes.append(buffer, read);
  }
  ::CloseHandle(file);
  return ok;
}

// Writes the bytes into a new file beside the destination and moves it
// over the destination once everything is written and flushed.
bool WriteReplacing(const wchar_t* path, const void* data, size_t size) {
  const std::wstring temp = std::wstring(path) + L".new";
  HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    DWORD written = 0;
    const DWORD chunk = left > 0x100000 ? 0x100000u : static_cast<DWORD>(left);
    ok = ::WriteFile(file, p, chunk, &written, nullptr) && written == chunk;
    p += written;
    left -= written;
  }
  ok = ok && ::FlushFileBuffers(file);
  ::CloseHandle(file);
  if (ok) ok = ::MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

// The text of a plain file: UTF-16 by its byte-order mark, else UTF-8 (a
// mark is dropped); bytes that are no UTF-8 are read as Windows-1252.
std::wstring DecodeText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    return win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(bytes.data()) + 2, bytes.size() - 2);
  std::string_view text(bytes);
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::wstring wide;
  if (win32::Utf8ToWideStrict(text, wide)) return wide;
  static const wchar_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  wide.clear();
  for (unsigned char c : text) wide.push_back(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : static_cast<wchar_t>(c));
  return wide;
}

}  // namespace

CSerializerDocument::CSerializerDocument() = default;

CSerializerDocument::~CSerializerDocument() {
  root = Node();
  document.reset();
}

bool CSerializerDocument::TakeRoot() {
  Node found;
  for (Node n = document->GetFirstChild(); !n.IsNull(); n = n.GetNextSibling())
    if (n.IsElement()) {
      found = n;
      break;
    }
  if (found.IsNull() || found.GetNodeName() != kRoot) return false;
  root = found;
  std::wstring value;
  if (root.GetAttribute(L"versionMajor", &value)) versionMajor = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
  if (root.GetAttribute(L"versionMinor", &value)) versionMinor = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
  return true;
}

bool CSerializerDocument::LoadXml(const wchar_t* text) {
  document = std::make_unique<Document>();
  if (text == nullptr || !document->LoadXML(text)) return false;
  return TakeRoot();
}

bool CSerializerDocument::Load(const wchar_t* path, bool enciphered) {
  if (path == nullptr) return false;
  document = std::make_unique<Document>();
  std::wstring text;
  if (enciphered) {
    OvOSAL::OvString xml, error;
    if (!CryptDocument::ReadEnciphered(path, xml, error)) return false;
    text = static_cast<const wchar_t*>(xml);
  } else {
    std::string bytes;
    if (!ReadBytes(path, bytes) || bytes.empty()) return false;
    text = DecodeText(bytes);
  }
  if (text.empty() || !document->LoadXML(text)) return false;
  return TakeRoot();
}

bool CSerializerDocument::CreateDocument() {
  root = Node();
  document = std::make_unique<Document>();
  try {
    Node element = CSerializer::CreateElement(*document, CString(kRoot));
    CSerializer::AppendChild(document->GetDocumentNode(), element);
    if (!CSerializer::SetAttributeInt(element, L"versionMajor", versionMajor) ||
        !CSerializer::SetAttributeInt(element, L"versionMinor", versionMinor))
      return false;
    root = element;
    return true;
  } catch (const CSerializerComError&) {
    return false;
  }
}

std::string CSerializerDocument::GetXml() const { return document != nullptr ? document->GetXML() : std::string(); }

bool CSerializerDocument::Save(const wchar_t* path, bool encipher) {
  if (document == nullptr || path == nullptr) return false;
  const std::string xml = document->GetXML();
  if (xml.empty()) return false;
  if (!encipher) return WriteReplacing(path, xml.data(), xml.size());
  OvOSAL::OvString error;
  return CryptDocument::WriteEnciphered(path, OvOSAL::OvString(win32::Utf8ToWide(xml).c_str()), error);
}
