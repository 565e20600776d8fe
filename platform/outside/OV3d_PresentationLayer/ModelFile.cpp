#include "platform/outside/OV3d_PresentationLayer/ModelFile.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace ov3d {
namespace {

// The words of the text, comments ("#" to the end of the line) left out.
class CWords {
 public:
  explicit CWords(std::string_view text) : m_text(text) {}
  // The next word; false at the end.
  bool Next(std::string_view& word) {
    for (;;) {
      while (m_at < m_text.size() && IsSpace(m_text[m_at])) ++m_at;
      if (m_at < m_text.size() && m_text[m_at] == '#') {
        while (m_at < m_text.size() && m_text[m_at] != '\n') ++m_at;
        continue;
      }
      break;
    }
    if (m_at >= m_text.size()) return false;
    const size_t from = m_at;
    while (m_at < m_text.size() && !IsSpace(m_text[m_at]) && m_text[m_at] != '#') ++m_at;
    word = m_text.substr(from, m_at - from);
    return true;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
  std::string_view m_text;
  size_t m_at = 0;
};

bool ReadCount(CWords& words, std::string_view keyword, size_t bound, size_t& count, std::string& why) {
  std::string_view word;
  if (!words.Next(word) || word != keyword) {
    why = "\"" + std::string(keyword) + "\" expected";
    return false;
  }
  unsigned long long value = 0;
  if (!words.Next(word)) {
    why = "the number of " + std::string(keyword) + " is missing";
    return false;
  }
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value == 0 || value > bound) {
    why = "the number of " + std::string(keyword) + " must be 1 to " + std::to_string(bound);
    return false;
  }
  count = static_cast<size_t>(value);
  return true;
}

bool ReadFloat(CWords& words, float& value) {
  std::string_view word;
  if (!words.Next(word)) return false;
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

bool ReadIndex(CWords& words, size_t vertices, uint32_t& index) {
  std::string_view word;
  if (!words.Next(word)) return false;
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value >= vertices) return false;
  index = static_cast<uint32_t>(value);
  return true;
}

int Refuse(C3dMesh& mesh, std::string* why, const std::string& reason) {
  mesh = C3dMesh{};
  if (why != nullptr) *why = reason;
  return kBadModel;
}

}  // namespace

int ParseModelText(std::string_view text, C3dMesh& mesh, std::string* why) {
  mesh = C3dMesh{};
  CWords words(text);
  std::string reason;
  std::string_view word;
  if (!words.Next(word) || word != "ovm") return Refuse(mesh, why, "not a model file (\"ovm 1\" expected)");
  if (!words.Next(word) || word != "1") return Refuse(mesh, why, "unknown model file version");
  size_t vertices = 0, triangles = 0;
  if (!ReadCount(words, "vertices", kMaxModelVertices, vertices, reason)) return Refuse(mesh, why, reason);
  C3dMesh read;
  read.vertices.resize(vertices);
  for (size_t i = 0; i < vertices; ++i) {
    C3dMesh::CVertex& v = read.vertices[i];
    if (!ReadFloat(words, v.x) || !ReadFloat(words, v.y) || !ReadFloat(words, v.z) || !ReadFloat(words, v.u) ||
        !ReadFloat(words, v.v))
      return Refuse(mesh, why, "vertex " + std::to_string(i) + " needs five finite numbers");
  }
  if (!ReadCount(words, "triangles", kMaxModelTriangles, triangles, reason)) return Refuse(mesh, why, reason);
  read.triangles.resize(triangles);
  for (size_t i = 0; i < triangles; ++i)
    for (uint32_t& index : read.triangles[i])
      if (!ReadIndex(words, vertices, index))
        return Refuse(mesh, why, "triangle " + std::to_string(i) + " needs three vertex indices below " +
                                     std::to_string(vertices));
  if (words.Next(word)) return Refuse(mesh, why, "text after the last triangle");
  mesh = std::move(read);
  return kOk;
}

int ReadModelFile(const wchar_t* path, C3dMesh& mesh, std::string* why) {
  mesh = C3dMesh{};
  if (path == nullptr || *path == 0) {
    if (why != nullptr) *why = "no path";
    return kFailed;
  }
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (why != nullptr) *why = "cannot be opened";
    return kFailed;
  }
  LARGE_INTEGER size{};
  std::string text;
  bool read = GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= kMaxModelFileBytes;
  if (read) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = text.empty() || (ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr) &&
                            got == text.size());
  }
  CloseHandle(file);
  if (!read) {
    if (why != nullptr) *why = "cannot be read (or is larger than the bound)";
    return kFailed;
  }
  return ParseModelText(text, mesh, why);
}

}  // namespace ov3d
