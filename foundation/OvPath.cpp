#include "foundation/OvPath.h"

#include <cwctype>
#include <vector>

#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/WideCrt.h"

namespace OvOSAL {

namespace {

bool IsSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/'; }

bool EndsWithSeparator(const OvString& text) {
  return !text.IsEmpty() && IsSeparator(text[text.GetLength() - 1]);
}

bool BeginsWithSeparator(const OvString& text) { return !text.IsEmpty() && IsSeparator(text[0]); }

bool EndsWithBackSlash(const OvString& text) { return !text.IsEmpty() && text[text.GetLength() - 1] == L'\\'; }

void RemoveTrailingBackSlashes(OvString& text) { text.TrimRight(L'\\'); }

// PathCanonicalizeW into the MAX_PATH buffer the shell works with.
bool CanonicalizeText(const OvString& text, OvString& result) {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!PathCanonicalizeW(buffer, text)) return false;
  result = buffer;
  return true;
}

}  // namespace

// ---- drive numbers ---------------------------------------------------------

EDriveNumber& operator++(EDriveNumber& drive) {
  if (drive <= eDriveZ) drive = static_cast<EDriveNumber>(drive + 1);
  return drive;
}

EDriveNumber& operator--(EDriveNumber& drive) {
  if (drive >= 0) drive = static_cast<EDriveNumber>(drive - 1);
  return drive;
}

// ---- construction, assignment ----------------------------------------------

OvPath::OvPath()
    : m_bAllComponents(false), m_bDirValid(false), m_bFileNameValid(false), m_bExtValid(false),
      m_bRootValid(false) {}

OvPath::OvPath(const wchar_t* path) : OvPath() { operator=(path); }

OvPath::OvPath(const OvString& path) : OvPath() { operator=(path); }

OvPath::OvPath(const OvPath& other)
    : m_bAllComponents(other.m_bAllComponents), m_bDirValid(other.m_bDirValid),
      m_bFileNameValid(other.m_bFileNameValid), m_bExtValid(other.m_bExtValid),
      m_bRootValid(other.m_bRootValid), m_sRoot(other.m_sRoot), m_sDir(other.m_sDir),
      m_sFileName(other.m_sFileName), m_sExt(other.m_sExt), m_sFullPath(other.m_sFullPath) {}

OvPath::OvPath(EDriveNumber drive) : OvPath() { SetRoot(GetRootFromDriveNumber(drive)); }

OvPath::~OvPath() = default;

OvPath& OvPath::operator=(const OvPath& other) {
  if (this == &other) return *this;
  m_bAllComponents = other.m_bAllComponents;
  m_bDirValid = other.m_bDirValid;
  m_bFileNameValid = other.m_bFileNameValid;
  m_bExtValid = other.m_bExtValid;
  m_bRootValid = other.m_bRootValid;
  m_sRoot = other.m_sRoot;
  m_sDir = other.m_sDir;
  m_sFileName = other.m_sFileName;
  m_sExt = other.m_sExt;
  m_sFullPath = other.m_sFullPath;
  return *this;
}

OvPath& OvPath::operator=(const OvString& path) {
  OvString text(path);  // the argument may be one of our own components
  Reset();
  m_sFullPath = text;
  // A bare "C:" means the drive's root here, not its current folder.
  if (PathIsValidDriveLetter(m_sFullPath)) m_sFullPath += L'\\';
  return *this;
}

OvPath& OvPath::operator=(const wchar_t* const path) { return operator=(OvString(path)); }

// ---- comparison ------------------------------------------------------------

bool OvPath::operator==(const OvPath& other) const {
  if (IsCanonicalized() && other.IsCanonicalized()) return m_sFullPath.CompareNoCase(other.m_sFullPath) == 0;
  OvPath a(*this), b(other);
  a.Canonicalize();
  b.Canonicalize();
  return a.m_sFullPath.CompareNoCase(b.m_sFullPath) == 0;
}

bool OvPath::operator==(const OvString& other) const { return operator==(OvPath(other)); }
bool OvPath::operator==(const wchar_t* other) const { return operator==(OvPath(other)); }
bool OvPath::operator!=(const OvPath& other) const { return !operator==(other); }
bool OvPath::operator!=(const OvString& other) const { return !operator==(other); }
bool OvPath::operator!=(const wchar_t* other) const { return !operator==(other); }

bool OvPath::IsEmpty() const { return m_sFullPath.IsEmpty(); }
const OvString& OvPath::ToString() const { return m_sFullPath; }
OvPath::operator const wchar_t*() const { return m_sFullPath; }

// ---- splitting -------------------------------------------------------------

void OvPath::Reset() {
  ResetFlags();
  m_sRoot.Empty();
  m_sDir.Empty();
  m_sFileName.Empty();
  m_sExt.Empty();
}

void OvPath::ResetFlags() {
  m_bAllComponents = m_bDirValid = m_bFileNameValid = m_bExtValid = m_bRootValid = false;
}

void OvPath::SplitLocalPath(const OvString& text, bool wantRoot, bool wantDir, bool wantNameAndExt) const {
  OvString copy(text);
  CheckAndRepairLocalPath(copy);
  wchar_t drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
  // A component over its limit empties all four, as the runtime does.
  _wsplitpath(copy, drive, dir, name, ext);
  if (wantRoot) {
    m_sRoot = drive;
    m_bRootValid = true;
  }
  if (wantDir) {
    m_sDir = dir;
    if (wantRoot && !m_sRoot.IsEmpty() && m_sDir.IsEmpty()) m_sDir = L"\\";
    m_bDirValid = true;
  }
  if (wantNameAndExt) {
    m_sFileName = name;
    m_sExt = ext;
    m_bFileNameValid = m_bExtValid = true;
  }
}

void OvPath::SplitUNCPath(const OvString& text) const {
  m_sRoot.Empty();
  m_sDir.Empty();
  m_sFileName.Empty();
  m_sExt.Empty();
  if (PathIsUNCServerW(text)) {
    m_sRoot = text;
  } else if (PathIsUNCServerShareW(text)) {
    m_sRoot = text;
    m_sDir = L"\\";
  } else {
    const wchar_t* start = text;
    const wchar_t* afterRoot = PathSkipRootW(text);
    OvString rest;
    if (afterRoot && afterRoot > start && IsSeparator(afterRoot[-1])) {
      int rootLength = static_cast<int>(afterRoot - start) - 1;
      m_sRoot = text.Left(rootLength);
      rest = text.Mid(rootLength);
    } else {
      rest = text;
    }
    // The local splitter does directory, name and extension; a drive it
    // might find in the rest is no part of a network path.
    OvString root(m_sRoot);
    SplitLocalPath(rest, false, true, true);
    m_sRoot = root;
  }
  m_bRootValid = m_bDirValid = m_bFileNameValid = m_bExtValid = true;
}

void OvPath::SplitURLPath(const OvString& text) const {
  m_sRoot.Empty();
  m_sDir.Empty();
  m_sFileName.Empty();
  m_sExt.Empty();
  m_bRootValid = m_bDirValid = m_bFileNameValid = m_bExtValid = true;
  int scheme = text.Find(L"://");
  int prefix = scheme >= 0 ? scheme + 3 : 2;
  if (prefix > text.GetLength()) prefix = text.GetLength();
  OvString rest = text.Mid(prefix);
  int first = rest.FindOneOf(L"/\\");
  int last = rest.ReverseFindOneOf(L"/\\");
  int dot = rest.ReverseFind(L'.');
  if (first < 0) {
    m_sRoot = text;
    return;
  }
  m_sRoot = text.Left(prefix + first);
  m_sDir = rest.Mid(first, last - first + 1);
  if (last + 1 < rest.GetLength()) {
    m_sFileName = dot > last ? rest.Mid(last + 1, dot - last - 1) : rest.Mid(last + 1);
  }
  if (last + 1 < dot) m_sExt = rest.Mid(dot);
}

void OvPath::SplitFullPathIntoComponents(bool wantRoot, bool wantDir, bool wantNameAndExt) const {
  if (PathIsUNCW(m_sFullPath)) {
    SplitUNCPath(m_sFullPath);
  } else if (PathIsURLW(m_sFullPath)) {
    SplitURLPath(m_sFullPath);
  } else {
    SplitLocalPath(m_sFullPath, wantRoot, wantDir, wantNameAndExt);
  }
}

void OvPath::AssignAndSplit(const OvString& text) {
  operator=(text);
  SplitFullPathIntoComponents(true, true, true);
  RebuildFullPath();
}

void OvPath::RebuildFullPath() {
  if (!m_bAllComponents) {
    bool root = !m_bRootValid, dir = !m_bDirValid, name = !m_bFileNameValid || !m_bExtValid;
    if (root || dir || name) SplitFullPathIntoComponents(root, dir, name);
  }
  m_sFullPath = m_sRoot + m_sDir + m_sFileName + m_sExt;
}

// ---- components ------------------------------------------------------------

const OvString& OvPath::GetRoot() const {
  if (!m_bAllComponents && !m_bRootValid) SplitFullPathIntoComponents(true, false, false);
  return m_sRoot;
}

const OvString& OvPath::GetDir() const {
  if (!m_bAllComponents && !m_bDirValid) SplitFullPathIntoComponents(false, true, false);
  return m_sDir;
}

const OvString& OvPath::GetFileName() const {
  if (!m_bAllComponents && !m_bFileNameValid) SplitFullPathIntoComponents(false, false, true);
  return m_sFileName;
}

const OvString& OvPath::GetExt() const {
  if (!m_bAllComponents && !m_bExtValid) SplitFullPathIntoComponents(false, false, true);
  return m_sExt;
}

bool OvPath::SplitPath(OvString& root, OvString& dir, OvString& fileName, OvString& ext) const {
  root = GetRoot();
  dir = GetDir();
  fileName = GetFileName();
  ext = GetExt();
  return true;
}

bool OvPath::SplitPath(const OvPath& path, OvString& root, OvString& dir, OvString& fileName, OvString& ext) {
  return path.SplitPath(root, dir, fileName, ext);
}

OvString OvPath::GetRootAndDir() const {
  OvString dir = GetDir();
  if (dir.IsEmpty() && HasRoot()) dir = L"\\";
  return GetRoot() + dir;
}

OvString OvPath::GetFileNameAndExt() const { return GetFileName() + GetExt(); }
OvString OvPath::GetPathWithoutExtension() const { return GetRoot() + GetDir() + GetFileName(); }
OvString OvPath::GetPathWithoutRoot() const { return GetDir() + GetFileName() + GetExt(); }
bool OvPath::HasRoot() const { return !GetRoot().IsEmpty(); }
bool OvPath::HasDirectory() const { return !GetDir().IsEmpty(); }
bool OvPath::HasFilename() const { return !GetFileName().IsEmpty(); }
bool OvPath::HasExtension() const { return !GetExt().IsEmpty(); }

OvString OvPath::GetDirLastComponent() const {
  OvString dir = GetDir();
  RemoveTrailingBackSlashes(dir);
  int slash = dir.ReverseFind(L'\\');
  if (slash < 0 || slash + 1 >= dir.GetLength()) return OvString();
  return dir.Mid(slash + 1);
}

bool OvPath::SetDirLastComponent(const OvString& name) {
  OvString text(name);
  if (!text.IsEmpty() && !EndsWithSeparator(text)) text += L'\\';
  if (GetDir().IsEmpty()) return SetDir(text);
  if (!text.IsEmpty() && !BeginsWithSeparator(text)) text.Insert(0, L'\\');
  OvString joined;
  joined.Format(L"%s..%s", static_cast<const wchar_t*>(GetDir()), static_cast<const wchar_t*>(text));
  SetDir(joined);
  return Canonicalize();
}

EDriveNumber OvPath::GetDriveNumber() const {
  if (IsUNC()) return eDriveNetwork;
  return GetDriveNumberFromRoot(GetRoot());
}

EPathType OvPath::GetPathType() const {
  if (IsUNC()) return ePathTypeUNC;
  if (IsURL()) return ePathTypeURL;
  if (!HasRoot()) return ePathTypeRelative;
  return GetDriveNumberFromRoot(GetRoot()) != eDriveNone ? ePathTypeDrive : ePathTypeOtherRoot;
}

// ---- building and changing -------------------------------------------------

bool OvPath::MakePath(const OvString& root, const OvString& dir, const OvString& fileName, const OvString& ext) {
  OvString r(root), d(dir), n(fileName), e(ext);
  if (!d.IsEmpty()) {
    if (EndsWithBackSlash(d)) RemoveTrailingBackSlashes(d);
    d.TrimRight();
    if (!EndsWithSeparator(d)) d += L'\\';
  }
  if (!r.IsEmpty()) {
    if (d.IsEmpty()) d = L"\\";
    else if (!BeginsWithSeparator(d)) d.Insert(0, L'\\');
    VerifyRootColon(r);
    if (PathIsUNCW(r) && EndsWithBackSlash(r)) RemoveTrailingBackSlashes(r);
  }
  if (!e.IsEmpty() && e[0] != L'.') e.Insert(0, L'.');
  if (!e.IsEmpty()) e.TrimRight();
  else n.TrimRight();
  OvString joined;
  joined.Format(L"%s%s%s%s", static_cast<const wchar_t*>(r), static_cast<const wchar_t*>(d),
                static_cast<const wchar_t*>(n), static_cast<const wchar_t*>(e));
  operator=(joined);
  return true;
}

bool OvPath::MakePath(const wchar_t* root, const wchar_t* dir, const wchar_t* fileName, const wchar_t* ext) {
  return MakePath(OvString(root), OvString(dir), OvString(fileName), OvString(ext));
}

bool OvPath::MakePath(EDriveNumber drive, const wchar_t* dir, const wchar_t* fileName, const wchar_t* ext) {
  return MakePath(GetRootFromDriveNumber(drive), OvString(dir), OvString(fileName), OvString(ext));
}

bool OvPath::MakePath(OvPath& path, const OvString& root, const OvString& dir, const OvString& fileName,
                      const OvString& ext) {
  return path.MakePath(root, dir, fileName, ext);
}

bool OvPath::SetRoot(const OvString& root) {
  OvString r(root), d(GetDir()), n(GetFileName()), e(GetExt());
  return MakePath(r, d, n, e);
}

bool OvPath::SetDir(const OvString& dir) {
  OvString r(GetRoot()), d(dir), n(GetFileName()), e(GetExt());
  return MakePath(r, d, n, e);
}

bool OvPath::SetFileName(const OvString& fileName) {
  OvString r(GetRoot()), d(GetDir()), n(fileName), e(GetExt());
  if (n.IsEmpty()) e.Empty();
  return MakePath(r, d, n, e);
}

bool OvPath::SetExt(const OvString& ext) {
  OvString r(GetRoot()), d(GetDir()), n(GetFileName()), e(ext);
  return MakePath(r, d, n, e);
}

bool OvPath::SetFileNameAndExt(const OvString& nameAndExt) {
  OvString r(GetRoot()), d(GetDir()), n(nameAndExt), e;
  int dot = n.ReverseFind(L'.');
  if (dot >= 0) {
    e = n.Mid(dot);
    n = n.Left(dot);
  }
  return MakePath(r, d, n, e);
}

bool OvPath::SetRootAndDir(const OvString& rootAndDir) {
  OvString text(rootAndDir);
  if (!EndsWithSeparator(text)) text += L'\\';
  OvString nameAndExt = GetFileNameAndExt();
  operator=(text + nameAndExt);
  return true;
}

bool OvPath::AppendDir(const OvPath& subDir) {
  if (subDir.HasRoot() || subDir.HasFilename() || subDir.HasExtension()) return false;
  OvString sub(subDir.GetDir());
  if (!BeginsWithSeparator(sub)) sub.Insert(0, L'\\');
  OvString joined, canonical;
  joined.Format(L"%s.%s", static_cast<const wchar_t*>(GetDir()), static_cast<const wchar_t*>(sub));
  if (!CanonicalizeText(joined, canonical)) return false;
  OvString r(GetRoot()), n(GetFileName()), e(GetExt());
  return MakePath(r, canonical, n, e);
}

bool OvPath::AppendDir(const OvString& subDir) {
  OvPath sub;
  sub.SetDir(subDir);
  return AppendDir(sub);
}

bool OvPath::AppendDir(const wchar_t* subDir) { return AppendDir(OvString(subDir)); }

bool OvPath::CombinePath(const OvPath& a, const OvPath& b, OvPath& result) {
  bool aRoot = a.HasRoot(), bRoot = b.HasRoot();
  if (aRoot && bRoot) {
    result = OvString();
    return false;
  }
  if (!aRoot && !bRoot) return result.MakePath(a.GetRoot(), a.GetDir() + b.GetDir(), b.GetFileName(), b.GetExt());
  if (aRoot) {
    OvString dir = a.GetDir() + b.GetDir();
    CheckAndRepairLocalPath(dir);
    return result.MakePath(a.GetRoot(), dir, b.GetFileName(), b.GetExt());
  }
  OvString dir = b.GetDir() + a.GetDir();
  CheckAndRepairLocalPath(dir);
  return result.MakePath(b.GetRoot(), dir, a.GetFileName(), a.GetExt());
}

bool OvPath::GotoParent() {
  SplitFullPathIntoComponents(true, true, true);
  m_bAllComponents = true;
  if (m_sDir.IsEmpty() || m_sDir == L"\\") return false;
  OvString dir(m_sDir);
  if (!EndsWithSeparator(dir)) dir += L'\\';
  OvString joined, canonical;
  joined.Format(L"%s..", static_cast<const wchar_t*>(dir));
  if (!CanonicalizeText(joined, canonical)) return false;
  if (!EndsWithSeparator(canonical)) canonical += L'\\';
  m_sDir = canonical;
  RebuildFullPath();
  return true;
}

bool OvPath::Canonicalize() {
  const OvString& dir = GetDir();
  if (dir.IsEmpty() || dir == L"\\" || IsCanonicalized()) return false;
  OvString canonical;
  if (!CanonicalizeText(dir, canonical)) return false;
  if (!EndsWithSeparator(canonical)) canonical += L'\\';
  m_sDir = canonical;
  m_bDirValid = true;
  RebuildFullPath();
  return true;
}

bool OvPath::IsCanonicalized() const { return m_sFullPath.Find(sPathLeading) < 0; }

bool OvPath::MakePretty() {
  Canonicalize();
  m_sFullPath.MakeLower();
  if (!m_bAllComponents) {
    Reset();
    SplitFullPathIntoComponents(true, true, true);
  }
  return true;
}

// ---- relations -------------------------------------------------------------

OvString OvPath::GetCommonPath(const OvPath& other) const {
  OvPath a(*this), b(other);
  a.Canonicalize();
  b.Canonicalize();
  int longer = a.m_sFullPath.GetLength() > b.m_sFullPath.GetLength() ? a.m_sFullPath.GetLength()
                                                                       : b.m_sFullPath.GetLength();
  // The shell writes at most MAX_PATH characters; room for the longer path
  // keeps long inputs safe as well.
  std::vector<wchar_t> buffer(static_cast<size_t>(longer > MAX_PATH ? longer : MAX_PATH) + 1, L'\0');
  PathCommonPrefixW(a.m_sFullPath, b.m_sFullPath, buffer.data());
  OvString prefix(buffer.data());
  if (prefix.IsEmpty()) return prefix;
  OvString nameAndExt = GetFileNameAndExt();
  int at = nameAndExt.IsEmpty() ? 0 : prefix.Find(nameAndExt);
  if (!nameAndExt.IsEmpty() && at >= 0 && at + nameAndExt.GetLength() == prefix.GetLength()) return prefix;
  if (!EndsWithSeparator(prefix)) prefix += L'\\';
  return prefix;
}

OvString OvPath::GetCommonPath(const OvString& other) const { return GetCommonPath(OvPath(other)); }
OvString OvPath::GetCommonPath(const wchar_t* other) const { return GetCommonPath(OvPath(other)); }

OvPath OvPath::GetCommonPath(const OvString& a, const OvString& b) { return OvPath(OvPath(a).GetCommonPath(b)); }

bool OvPath::RelativePathTo(const OvPath& to, OvPath& result) const {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD fromAttr = IsFile() ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
  DWORD toAttr = to.IsFile() ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
  if (!PathRelativePathToW(buffer, m_sFullPath, fromAttr, to.m_sFullPath, toAttr)) {
    result = OvString();
    return false;
  }
  result = OvString(buffer);
  return true;
}

bool OvPath::RelativePathTo(const OvString& to, OvString& result) const {
  OvPath relative;
  if (!RelativePathTo(OvPath(to), relative)) return false;
  result = relative.ToString();
  return true;
}

bool OvPath::RelativePathTo(const wchar_t* to, OvString& result) const { return RelativePathTo(OvString(to), result); }

bool OvPath::IsSameRoot(const OvPath& other) const {
  bool mine = HasDirectory(), theirs = other.HasDirectory();
  if (mine && theirs) return PathIsSameRootW(m_sFullPath, other.m_sFullPath) != FALSE;
  if (!mine) {
    OvPath copy(*this);
    copy.AppendDir(L"\\");
    if (!copy.HasDirectory()) return PathIsSameRootW(m_sFullPath, other.m_sFullPath) != FALSE;
    return copy.IsSameRoot(other);
  }
  OvPath copy(other);
  copy.AppendDir(L"\\");
  if (!copy.HasDirectory()) return PathIsSameRootW(m_sFullPath, other.m_sFullPath) != FALSE;
  return IsSameRoot(copy);
}

bool OvPath::IsSameRoot(const OvString& other) const { return IsSameRoot(OvPath(other)); }
bool OvPath::IsSameRoot(const wchar_t* other) const { return IsSameRoot(OvPath(other)); }

bool OvPath::IsSubPath(const OvPath& folder) const {
  if (*this == folder) return false;
  return OvPath(GetCommonPath(folder)) == folder;
}

bool OvPath::IsDirectSubDir(const OvPath& folder) const {
  OvPath copy(*this);
  return copy.GotoParent() && copy == folder;
}

// ---- classification --------------------------------------------------------

bool OvPath::IsUNC() const { return PathIsUNCW(m_sFullPath) != FALSE; }
bool OvPath::IsURL() const { return PathIsURLW(m_sFullPath) != FALSE; }
bool OvPath::IsNetwork() const { return IsURL() || IsUNC(); }

bool OvPath::IsUNCServer() const {
  OvString text(m_sFullPath);
  if (GetDir() == L"\\") RemoveTrailingBackSlashes(text);
  return PathIsUNCServerW(text) != FALSE;
}

bool OvPath::IsUNCServerShare() const {
  OvString text(m_sFullPath);
  if (GetDir() == L"\\") RemoveTrailingBackSlashes(text);
  return PathIsUNCServerShareW(text) != FALSE;
}

bool OvPath::IsRelative() const { return !HasRoot(); }
bool OvPath::IsRelative(const OvString& path) { return OvPath(path).IsRelative(); }

bool OvPath::IsRoot() const {
  if (PathIsRootW(m_sFullPath)) return true;
  return HasRoot() && !HasDirectory() && !HasFilename() && !HasExtension();
}

bool OvPath::IsDirectory() const {
  return !m_sFullPath.IsEmpty() && HasDirectory() && !HasFilename() && !HasExtension();
}

bool OvPath::IsFile() const { return HasFilename() || HasExtension(); }
bool OvPath::IsFullPath() const { return HasRoot() && HasDirectory() && HasFilename(); }

// ---- text helpers ----------------------------------------------------------

void OvPath::VerifyTrailingPathSeparator(OvString& text) {
  if (!text.IsEmpty() && !EndsWithSeparator(text)) text += L'\\';
}

void OvPath::VerifyTrailingBackSlash(OvString& text) { VerifyTrailingPathSeparator(text); }

void OvPath::RemoveTrailingPathSeparator(OvString& text) { RemoveTrailingBackSlashes(text); }

void OvPath::VerifyLeadingPathSeparator(OvString& text) {
  if (!text.IsEmpty() && !BeginsWithSeparator(text)) text.Insert(0, L'\\');
}

void OvPath::VerifyLeadingBackSlash(OvString& text) { VerifyLeadingPathSeparator(text); }

void OvPath::VerifyLeadingPeriod(OvString& text) {
  if (!text.IsEmpty() && text[0] != L'.') text.Insert(0, L'.');
}

void OvPath::VerifyRootColon(OvString& text) {
  if (text.IsEmpty() || PathIsUNCW(text) || PathIsURLW(text)) return;
  text.TrimRight(L"\\/");
  int colon = text.Find(L':');
  if (colon < 0 || colon != text.GetLength() - 1) text += m_sRootColon;
}

void OvPath::TrimTrailingSpaces(OvString& text) {
  if (EndsWithBackSlash(text)) RemoveTrailingBackSlashes(text);
  text.TrimRight();
}

void OvPath::TrimTrailingDots(OvString& text) {
  bool slash = EndsWithBackSlash(text);
  if (slash) text.Delete(text.GetLength() - 1);
  text.TrimRight(L'.');
  if (slash) text += L'\\';
}

bool OvPath::CorrectPathForFileSystem(OvString& text) {
  if (text.IsEmpty()) return false;
  bool replaced = false;
  OvString result;
  int start = 0;
  if (text.GetLength() >= 2 && text[1] == L':') {
    result = text.Left(2);
    start = 2;
  }
  for (int i = start; i < text.GetLength(); ++i) {
    wchar_t ch = text[i];
    if (ch < 256) {
      if (ch < 0x20 || ch == L'?' || ch == 0x7F) continue;
      wchar_t replacement = 0;
      switch (ch) {
        case L'"': replacement = L'\''; break;
        case L'*': replacement = L'-'; break;
        case L'/': replacement = L'-'; break;
        case L':': replacement = L';'; break;
        case L'<': replacement = L'('; break;
        case L'>': replacement = L')'; break;
        case L'|': replacement = L'!'; break;
        default: break;
      }
      if (replacement) {
        ch = replacement;
        replaced = true;
      }
    }
    result += ch;
  }
  TrimTrailingDots(result);
  text = result;
  return replaced;
}

bool OvPath::CorrectPathForFileSystem(OvPath& path) {
  if (path.IsURL() || path.IsUNC()) return false;
  OvString text(path.m_sFullPath);
  bool replaced = CorrectPathForFileSystem(text);
  path = text;
  return replaced;
}

bool OvPath::CorrectPathComponentForFileSystem(OvString& name) {
  OvString before(name);
  name.TrimRight();
  name.Replace(L':', L' ');
  name.Replace(L'\\', L'-');
  name.Replace(L'/', L'-');
  bool changed = name != before;
  CorrectPathForFileSystem(name);
  return changed;
}

bool OvPath::CheckAndRepairLocalPath(OvString& text) {
  bool any = false;
  while (text.Find(L"\\\\") >= 0) {
    text.Replace(L"\\\\", L"\\");
    any = true;
  }
  return any;
}

OvString OvPath::GetRootFromDriveNumber(EDriveNumber drive) {
  OvString root;
  if (drive >= eDriveA && drive <= eDriveZ) root.Format(L"%c:", static_cast<int>(L'A' + drive));
  return root;
}

EDriveNumber OvPath::GetDriveNumberFromRoot(const OvString& root) {
  int length = root.GetLength();
  if (length < 1 || length > 2 || root.Find(L"\\\\") >= 0) return eDriveNone;
  wchar_t first = root[0];
  if (first >= L'A' && first <= L'Z') return static_cast<EDriveNumber>(first - L'A');
  if (first >= L'a' && first <= L'z') return static_cast<EDriveNumber>(first - L'a');
  return eDriveNone;
}

bool OvPath::PathIsValidDriveLetter(const OvString& text) {
  return text.GetLength() == 2 && text.Find(L':') == 1 && GetDriveNumberFromRoot(text) != eDriveNone;
}

}  // namespace OvOSAL
