/*
 * Turns a Windows library name into the host path of an existing file. ResolveLibrary picks the
 * folder, then tries the spellings from LibraryNameVariants in order, and the first regular file
 * wins.
 */
#include "platform/win32/process/detail/LibrarySearch.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cwctype>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"

namespace sonvera::win32::detail {

std::wstring Lower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == Lower(tail);
}

// A path that ends in a separator gives an empty name.
std::wstring FileNamePart(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

bool IsBareName(const std::wstring& name) { return name.find_first_of(L"\\/:") == std::wstring::npos; }

// The file names a library name may stand for, in order.
std::vector<std::wstring> LibraryNameVariants(const std::wstring& fileName) {
  std::vector<std::wstring> variants;
  std::wstring name = fileName;
  // A trailing dot means "no extension, do not add one" on Windows.
  bool noDefault = !name.empty() && name.back() == L'.';
  // "x." therefore yields the single variant "x", with neither ".dll" nor the ".so" forms tried.
  if (noDefault) name.pop_back();
  bool hasExtension = name.find(L'.') != std::wstring::npos;
  if (!hasExtension && !noDefault) name += L".dll";
  variants.push_back(name);
  // The layer's programs carry no extension: "x.exe" is the file "x".
  if (EndsWithNoCase(name, L".exe")) variants.push_back(name.substr(0, name.size() - 4));
  if (EndsWithNoCase(name, L".dll")) {
    std::wstring stem = name.substr(0, name.size() - 4);
    variants.push_back(stem + L".so");
    variants.push_back(L"lib" + stem + L".so");
  }
  // The layer's programs have no extension: "x" also names the file "x".
  if (!hasExtension && !noDefault) variants.push_back(fileName);
  return variants;
}

// Falls back to the path as given when realpath fails, so the result is not canonical in every
// case.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  return path;
}

bool ResolveLibrary(const std::wstring& name, std::string& hostPath, DWORD missingError) {
  std::wstring folder;
  std::wstring file = name;
  if (IsBareName(name)) {
    folder = HostToMappedPath(HostProgramDir());
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  } else {
    size_t cut = name.find_last_of(L"\\/");
    // IsBareName was false, so a colon must exist when no slash does. "C:x.dll" splits into folder
    // "C:" and file "x.dll".
    if (cut == std::wstring::npos) cut = name.find(L':');  // "C:x.dll"
    folder = name.substr(0, cut + 1);
    file = name.substr(cut + 1);
  }
  DWORD firstError = ERROR_SUCCESS;
  for (const std::wstring& variant : LibraryNameVariants(file)) {
    std::string candidate;
    if (!MapToHostPath(folder + variant, MapPurpose::Existing, candidate)) {
      // Only the first mapping error is kept, since later variants are guesses the caller never
      // wrote. A variant that maps but is no regular file records nothing, which leads to
      // ERROR_FILE_NOT_FOUND if no mapping failed.
      if (firstError == ERROR_SUCCESS) firstError = GetLastError();
      continue;
    }
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts, and RealPath then yields
    // its target.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      hostPath = RealPath(candidate);
      return true;
    }
  }
  return FailWith(missingError ? missingError : (firstError ? firstError : ERROR_FILE_NOT_FOUND));
}

}  // namespace sonvera::win32::detail
