#include "platform/mapi/Mapi.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/HostProgram.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/profile/Profile.h"

namespace {

// An ANSI-code-page text as UTF-8 (null is empty).
std::string Utf8(LPCSTR ansi) {
  if (!ansi || !*ansi) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  return sonvera::win32::WideToUtf8(wide);
}

std::wstring Wide(LPCSTR ansi) {
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

// The address of a recipient: its address without the "SMTP:" type, else
// its name.
std::string Address(const MapiRecipDesc& r) {
  std::string a = Utf8(r.lpszAddress);
  if (a.size() >= 5 && strncasecmp(a.c_str(), "SMTP:", 5) == 0) a.erase(0, 5);
  if (a.empty()) a = Utf8(r.lpszName);
  return a;
}

// The composer's argument vector; false with the MAPI code in *error.
bool Arguments(const MapiMessage& m, std::vector<std::string>& argv, ULONG* error) {
  argv = {"xdg-email", "--utf8"};
  const std::string subject = Utf8(m.lpszSubject), note = Utf8(m.lpszNoteText);
  if (!subject.empty()) argv.insert(argv.end(), {"--subject", subject});
  if (!note.empty()) argv.insert(argv.end(), {"--body", note});
  if (m.nRecipCount && !m.lpRecips) {
    *error = MAPI_E_INVALID_RECIPS;
    return false;
  }
  std::vector<std::string> to;
  for (ULONG i = 0; i < m.nRecipCount; ++i) {
    const MapiRecipDesc& r = m.lpRecips[i];
    const std::string address = Address(r);
    if (address.empty()) {
      *error = MAPI_E_INVALID_RECIPS;
      return false;
    }
    // An address that looks like an option would be taken for one.
    if (address[0] == '-') {
      *error = MAPI_E_INVALID_RECIPS;
      return false;
    }
    switch (r.ulRecipClass) {
      case MAPI_TO: to.push_back(address); break;
      case MAPI_CC: argv.insert(argv.end(), {"--cc", address}); break;
      case MAPI_BCC: argv.insert(argv.end(), {"--bcc", address}); break;
      default: *error = MAPI_E_BAD_RECIPTYPE; return false;
    }
  }
  if (m.nFileCount && !m.lpFiles) {
    *error = MAPI_E_ATTACHMENT_NOT_FOUND;
    return false;
  }
  for (ULONG i = 0; i < m.nFileCount; ++i) {
    const MapiFileDesc& f = m.lpFiles[i];
    if (!f.lpszPathName || !*f.lpszPathName) {
      *error = MAPI_E_ATTACHMENT_NOT_FOUND;
      return false;
    }
    std::string host;
    struct stat st {};
    if (!sonvera::win32::MapToHostPath(Wide(f.lpszPathName), sonvera::win32::MapPurpose::Existing, host) ||
        stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      *error = MAPI_E_ATTACHMENT_NOT_FOUND;
      return false;
    }
    argv.insert(argv.end(), {"--attach", host});
  }
  argv.insert(argv.end(), to.begin(), to.end());
  return true;
}

template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct RegisterAtStart {
  RegisterAtStart() {
    static const sonvera::win32::BuiltinExport kExports[] = {
        {"MAPISendMail", Export(&MAPISendMail)},
    };
    sonvera::win32::RegisterBuiltinModule(L"MAPI32.DLL", kExports, sizeof kExports / sizeof kExports[0]);
    // win.ini's [Mail] MAPI=1 tells programs that a mail program takes
    // Simple MAPI; here that is so while xdg-email can be started.
    sonvera::win32::RegisterWinIniDefault(L"Mail", L"MAPI", [](std::wstring& value) {
      if (!sonvera::mapi::ComposerAvailable()) return false;
      value = L"1";
      return true;
    });
  }
} g_register;

}  // namespace

ULONG MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG) {
  if (!message) return MAPI_E_INVALID_MESSAGE;
  // Mail goes out only through the user's mail program.
  if (!(flags & MAPI_DIALOG)) return MAPI_E_FAILURE;
  std::vector<std::string> argv;
  ULONG error = SUCCESS_SUCCESS;
  if (!Arguments(*message, argv, &error)) return error;
  if (!sonvera::mapi::ComposerAvailable()) return MAPI_E_FAILURE;
  return sonvera::win32::RunHostProgram(argv, INFINITE) == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

namespace sonvera::mapi {
bool ComposerAvailable() { return !sonvera::win32::FindHostProgram("xdg-email").empty(); }
}  // namespace sonvera::mapi

extern "C" {
// Named by the link options of platform_mapi so this object is always linked.
int sonvera_mapi_anchor = 0;
}
