/*
 * Makes paths from file information and offers path helpers for existence tests, valid file names,
 * numbered names and comparison. Text passes between CString, OvString and std::wstring because
 * OvPath does the parsing while callers hand in CString or raw pointers. A trailing separator is
 * what marks a path as a folder, so several helpers add, keep or ignore it deliberately.
 */
#include "appgui/JorvoPath.h"

#include <string>

#include "foundation/OvFileSystemItem.h"
#include "media/FileInfo.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

CJorvoPath::CJorvoPath(const CFileInfo& file) { SetFromFileInfo(file); }

void CJorvoPath::SetFromFileInfo(const CFileInfo& file) {
  OvString text = file.GetPath().ToString();
  // The folder "C:\Music" becomes "C:\Music\", so that its last part is not taken for a file name.
  // The empty test also protects the index of the last character below.
  if (file.IsFolder() && !text.IsEmpty()) {
    const wchar_t last = static_cast<const wchar_t*>(text)[text.GetLength() - 1];
    if (last != L'\\' && last != L'/') text += L"\\";
  }
  OvPath::operator=(text);
}

bool CJorvoPath::IsFileNotFolder() const { return !IsDirectory() && !IsRoot(); }

bool CJorvoPath::Exists(const OvPath& path) { return !path.IsEmpty() && OvOSAL::OvFileSystemItem(path).IsValid(); }

bool CJorvoPath::Exists(const wchar_t* path) { return path != nullptr && *path != 0 && Exists(OvPath(path)); }

bool CJorvoPath::MakeValidFileName(CString& name) {
  const CString before = name;
  OvString text(static_cast<const wchar_t*>(name));
  OvPath::CorrectPathComponentForFileSystem(text);
  std::wstring value = static_cast<const wchar_t*>(text);
  // The limit of 64 includes the extension: 70 characters plus ".mp3" are cut to 60 plus 4.
  // Whatever follows the last dot counts as the extension, even in a title that merely contains a
  // dot.
  if (value.size() > 64) {
    const size_t dot = value.find_last_of(L'.');
    const std::wstring ext = dot == std::wstring::npos ? L"" : value.substr(dot);
    std::wstring stem = dot == std::wstring::npos ? value : value.substr(0, dot);
    // An extension of 64 characters or more leaves no room for a name: the
    // whole text is cut instead.
    if (ext.size() >= 64) {
      value.resize(64);
    } else {
      // The subtraction is unsigned and cannot wrap, because this branch has an extension shorter
      // than 64.
      stem.resize(std::min(stem.size(), 64 - ext.size()));
      value = stem + ext;
    }
  }
  name = value.c_str();
  return name != before;
}

void CJorvoPath::MakeUnique(CString& path, UINT formatId, bool file) {
  if (!Exists(static_cast<const wchar_t*>(path))) return;
  CString format;
  // A format from the resources must take the name first and the number second. The fallback pads
  // the number to two places, so "Song.mp3" is followed by "Song ( 2).mp3".
  if (formatId == 0 || !format.LoadString(formatId) || format.IsEmpty()) format = L"%s (%2d)";
  std::wstring base = static_cast<const wchar_t*>(path);
  // A folder's trailing separator stays where it was.
  std::wstring tail;
  if (!file && !base.empty() && (base.back() == L'\\' || base.back() == L'/')) {
    tail = base.substr(base.size() - 1);
    base.pop_back();
  }
  OvPath original(base.c_str());
  CString candidate;
  // Numbering starts at 2, as the existing path counts as the first, and stops at the first
  // candidate that does not exist.
  for (int n = 2; n <= 99; ++n) {
    OvPath next(original);
    CString part;
    if (file) {
      part.Format(format, static_cast<const wchar_t*>(original.GetFileName()), n);
      next.SetFileName(OvString(static_cast<const wchar_t*>(part)));
      next.SetExt(original.GetExt());
    } else {
      // Without its separator a folder parses like a file, so "Vol.1" would lose ".1" if only the
      // file name were used; name and extension together give "Vol.1 ( 2)".
      const OvString last = original.GetFileName().IsEmpty() ? original.GetDirLastComponent()
                                                             : original.GetFileNameAndExt();
      part.Format(format, static_cast<const wchar_t*>(last), n);
      std::wstring text = static_cast<const wchar_t*>(original.GetRootAndDir());
      if (!original.GetFileName().IsEmpty()) {
        text += static_cast<const wchar_t*>(part);
      } else {
        next.SetDirLastComponent(OvString(static_cast<const wchar_t*>(part)));
        text = static_cast<const wchar_t*>(next.ToString());
      }
      next = OvPath(text.c_str());
    }
    candidate = static_cast<const wchar_t*>(next.ToString());
    if (!Exists(static_cast<const wchar_t*>(candidate))) break;
  }
  path = candidate + tail.c_str();
}

bool CJorvoPath::IsSamePath(const wchar_t* a, const wchar_t* b) {
  // Two null pointers are the same path, but null and an empty string are not.
  if (a == nullptr || b == nullptr) return a == b;
  const std::wstring x = a, y = b;
  auto equalNoCase = [](const std::wstring& p, const std::wstring& q, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (towlower(p[i]) != towlower(q[i])) return false;
    return true;
  };
  if (x.size() == y.size()) return equalNoCase(x, y, x.size());
  const std::wstring& longer = x.size() > y.size() ? x : y;
  const std::wstring& shorter = x.size() > y.size() ? y : x;
  // Beyond letter case, only one extra separator at the end is forgiven: "C:\Music" equals
  // "c:\music\", but not "C:\Musics". Separators inside are compared as characters, so "C:/Music"
  // and "C:\Music" differ.
  if (longer.size() != shorter.size() + 1) return false;
  const wchar_t last = longer.back();
  return (last == L'\\' || last == L'/') && equalNoCase(longer, shorter, shorter.size());
}

bool CJorvoPath::IsFileName(const wchar_t* path) { return path != nullptr && CJorvoPath(path).IsFileNotFolder(); }

void CJorvoPath::AddTrailingSeparator(CString& text) {
  OvString value(static_cast<const wchar_t*>(text));
  // The check works in place on an OvString, so the text is copied out and written back
  // afterwards.
  OvPath::VerifyTrailingPathSeparator(value);
  text = static_cast<const wchar_t*>(value);
}
