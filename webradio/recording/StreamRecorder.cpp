#include "webradio/recording/StreamRecorder.h"

#include <utility>

#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

namespace {

constexpr int kNameTries = 1000;

void PutSize(std::string& out, uint32_t size, bool syncSafe) {
  if (syncSafe) {
    out += char((size >> 21) & 0x7F);
    out += char((size >> 14) & 0x7F);
    out += char((size >> 7) & 0x7F);
    out += char(size & 0x7F);
  } else {
    out += char((size >> 24) & 0xFF);
    out += char((size >> 16) & 0xFF);
    out += char((size >> 8) & 0xFF);
    out += char(size & 0xFF);
  }
}

// A text frame in UTF-16 with its byte order mark.
void PutTextFrame(std::string& tag, const char* id, const std::wstring& text) {
  if (text.empty()) return;
  std::string body(1, '\x01');
  body += "\xFF\xFE";
  for (wchar_t c : text) {
    if (c > 0xFFFF) {  // outside the basic plane: a surrogate pair
      const uint32_t v = uint32_t(c) - 0x10000;
      const uint16_t hi = uint16_t(0xD800 + (v >> 10)), lo = uint16_t(0xDC00 + (v & 0x3FF));
      body += char(hi & 0xFF);
      body += char(hi >> 8);
      body += char(lo & 0xFF);
      body += char(lo >> 8);
    } else {
      body += char(c & 0xFF);
      body += char((c >> 8) & 0xFF);
    }
  }
  tag += id;
  PutSize(tag, uint32_t(body.size()), false);
  tag += std::string(2, '\0');
  tag += body;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

CStreamRecorder::CStreamRecorder(std::wstring folder, std::wstring station)
    : m_strFolder(std::move(folder)), m_strStation(std::move(station)) {
  if (!m_strFolder.empty() && m_strFolder.back() != L'\\') m_strFolder += L'\\';
}

CStreamRecorder::~CStreamRecorder() { Close(); }

std::wstring CStreamRecorder::MakeFileName(const CWebRadioMetaInfo& info) {
  std::wstring raw = info.author.empty() ? info.title : info.author + L" - " + info.title;
  std::wstring name;
  for (wchar_t c : raw) {
    // Nothing of a title may leave the folder or stand for another file.
    if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|')
      c = L'_';
    name += c;
  }
  for (size_t at = name.find(L".."); at != std::wstring::npos; at = name.find(L"..")) name.replace(at, 2, L"_");
  while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
  while (!name.empty() && name.front() == L' ') name.erase(name.begin());
  if (name.empty()) name = L"Webradio";
  if (name.size() > 200) name.resize(200);
  return name;
}

std::string CStreamRecorder::MakeTag(const CWebRadioMetaInfo& info, const std::wstring& album) {
  std::string frames;
  PutTextFrame(frames, "TPE1", info.author);
  PutTextFrame(frames, "TIT2", info.title);
  PutTextFrame(frames, "TALB", album);
  std::string tag = "ID3";
  tag += '\x03';
  tag += '\0';
  tag += '\0';
  PutSize(tag, uint32_t(frames.size()), true);
  return tag + frames;
}

void CStreamRecorder::Close() {
  std::lock_guard<std::mutex> lock(m_Lock);
  CloseLocked();
}

void CStreamRecorder::CloseLocked() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}

std::vector<std::wstring> CStreamRecorder::GetFiles() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Files;
}

bool CStreamRecorder::HasFailed() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_bFailed;
}

void CStreamRecorder::OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Every block announces the current title again; only a change cuts.
  if (m_bHasTitle && info.IsSameTitle(m_Current)) return;
  CloseLocked();
  m_bHasTitle = true;
  m_Current = info;
  if (info.title.empty() && info.author.empty()) return;  // a block without title: nothing to name
  const std::wstring base = m_strFolder + MakeFileName(info);
  std::wstring path;
  for (int n = 1; n <= kNameTries && path.empty(); ++n) {
    const std::wstring candidate = n == 1 ? base + L".mp3" : base + L" (" + std::to_wstring(n) + L").mp3";
    if (!Exists(candidate)) path = candidate;
  }
  if (path.empty()) {
    m_bFailed = true;
    return;
  }
  m_hFile = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) {
    m_bFailed = true;
    return;
  }
  const std::string tag = MakeTag(info, m_strStation);
  DWORD written = 0;
  if (!::WriteFile(m_hFile, tag.data(), DWORD(tag.size()), &written, nullptr) || written != tag.size())
    m_bFailed = true;
  m_Files.push_back(path);
}

void CStreamRecorder::OnRawDataReceived(int, const BYTE* data, DWORD length) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_hFile == INVALID_HANDLE_VALUE || data == nullptr || length == 0) return;
  DWORD written = 0;
  if (!::WriteFile(m_hFile, data, length, &written, nullptr) || written != length) {
    m_bFailed = true;
    CloseLocked();
  }
}
