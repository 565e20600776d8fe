// Opens, reads and closes one file through the file layer, and takes its
// attributes, between two marker calls that the system-call test finds in
// strace's output. The same is done twice before, so that what the layer
// caches is in place, as it is in a scan.
//
// Usage: platform_win32_files_syscall_driver <Windows path of a file>
//        platform_win32_files_syscall_driver --list <Windows path of a folder>
// The second form lists the folder ("*") twice, each between markers.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/files/Volumes.h"

namespace {

bool OpenReadClose(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  bool ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0;
  return CloseHandle(h) && ok;
}

bool Attributes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
}

bool Volume(const std::wstring& path) {
  wchar_t root[4] = {path[0], L':', L'\\', 0};
  wchar_t name[MAX_PATH + 1], fs[MAX_PATH + 1];
  DWORD serial = 0;
  return GetVolumeInformationW(root, name, MAX_PATH + 1, &serial, nullptr, nullptr, fs, MAX_PATH + 1) &&
         GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
}

void Mark(const char* what) { access(what, F_OK); }

int ListTwice(const std::wstring& folder) {
  const std::wstring pattern = folder + L"\\*";
  size_t counts[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    Mark(pass == 0 ? "/sonvera-mark/list-begin" : "/sonvera-mark/list-again");
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 1;
    do ++counts[pass];
    while (FindNextFileW(find, &data));
    FindClose(find);
  }
  Mark("/sonvera-mark/list-end");
  std::printf("ok %zu %zu\n", counts[0], counts[1]);
  return counts[0] == counts[1] ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--list") return ListTwice(sonvera::win32::Utf8ToWide(argv[2]));
  if (argc != 2) return 2;
  const std::wstring path = sonvera::win32::Utf8ToWide(argv[1]);
  for (int i = 0; i < 2; ++i)
    if (!OpenReadClose(path) || !Attributes(path) || !Volume(path)) return 1;
  Mark("/sonvera-mark/open-begin");
  bool ok = OpenReadClose(path);
  Mark("/sonvera-mark/open-end");
  ok = ok && Attributes(path);
  Mark("/sonvera-mark/attributes-end");
  ok = ok && Volume(path);
  Mark("/sonvera-mark/volume-end");
  ok = ok && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  Mark("/sonvera-mark/plain-attributes-end");
  std::puts(ok ? "ok" : "failed");
  return ok ? 0 : 1;
}
