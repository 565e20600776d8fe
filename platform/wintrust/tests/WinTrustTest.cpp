/*
 * Builds small files on the host, passes their mapped paths to WinVerifyTrust and compares the
 * status and, where it is part of the answer, the last error. PeImage and Put32 make the images,
 * HostFile writes them under the test root, and Verify fills the request structures. A second test
 * covers a missing file, another action, another subject choice and null arguments.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wintrust/WinTrust.h"

namespace {

// The counter keeps names apart when a tag is used again in the process. The temporary stream
// closes the file at the end of its statement, so the content is written out before the path is
// returned.
std::string HostFile(const std::string& tag, const std::vector<unsigned char>& bytes) {
  static std::atomic<int> counter{0};
  std::string path = sonvera::testing::TestRoot() + "/wintrust-" + tag + "-" + std::to_string(counter++);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// Lowest byte first: 0x80 becomes 80 00 00 00.
void Put32(std::vector<unsigned char>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A minimal PE image: DOS header, "PE\0\0", file header, optional header
// of the given magic with 16 data directories; the certificate table
// (directory 4) is filled when `signed` is set.
std::vector<unsigned char> PeImage(unsigned magic, bool withCertificates) {
  std::vector<unsigned char> b(1024, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x80);
  std::memcpy(&b[0x80], "PE\0\0", 4);
  size_t optional = 0x80 + 24;
  b[optional] = static_cast<unsigned char>(magic & 0xFF);
  b[optional + 1] = static_cast<unsigned char>(magic >> 8);
  // For PE32 the directories start at 128 + 24 + 96 = 248, for PE32+ at 264. Entry 4 is 32 bytes
  // further on, its offset field first and its size after it.
  size_t directories = optional + (magic == 0x20B ? 112 : 96);
  Put32(b, directories - 4, 16);
  if (withCertificates) {
    // The table range 0x300 + 0x100 ends exactly at the 1024 bytes of the image.
    Put32(b, directories + 32, 0x300);
    Put32(b, directories + 36, 0x100);
  }
  return b;
}

// The action is taken by value because WinVerifyTrust wants a pointer to a non-const GUID.
LONG Verify(const std::wstring& path, GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2,
            DWORD choice = WTD_CHOICE_FILE) {
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = choice;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_IGNORE;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  return WinVerifyTrust(reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
}

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

}  // namespace

TEST(WinTrustVerify, NoFileIsEverTrusted) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    LONG result;
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, TRUST_E_SUBJECT_FORM_UNKNOWN},
      {"empty", {}, TRUST_E_SUBJECT_FORM_UNKNOWN},
      {"mz-only", {'M', 'Z', 0, 0}, TRUST_E_SUBJECT_FORM_UNKNOWN},
      {"pe32", PeImage(0x10B, false), TRUST_E_NOSIGNATURE},
      {"pe32plus", PeImage(0x20B, false), TRUST_E_NOSIGNATURE},
      {"pe32-signed", PeImage(0x10B, true), CERT_E_UNTRUSTEDROOT},
      {"pe32plus-signed", PeImage(0x20B, true), CERT_E_UNTRUSTEDROOT},
  };
  for (const Case& c : cases) {
    std::wstring path = Win(HostFile(c.what, c.bytes));
    // Cleared so that the check below passes only when the call itself sets the error.
    SetLastError(0);
    EXPECT_EQ(Verify(path), c.result) << c.what;
    if (c.result == TRUST_E_NOSIGNATURE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(TRUST_E_NOSIGNATURE)) << c.what;
    }
  }
  // The running ELF program is no Authenticode subject.
  EXPECT_EQ(Verify(Win("/proc/self/exe")), TRUST_E_SUBJECT_FORM_UNKNOWN);
}

TEST(WinTrustVerify, MissingFileAndBadCalls) {
  EXPECT_EQ(Verify(Win(sonvera::testing::TestRoot() + "/wintrust-missing.exe")), TRUST_E_NOSIGNATURE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::wstring text = Win(HostFile("calls", {'x'}));
  GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(Verify(text, other), TRUST_E_PROVIDER_UNKNOWN);
  EXPECT_EQ(Verify(text, WINTRUST_ACTION_GENERIC_VERIFY_V2, WTD_CHOICE_CATALOG), TRUST_E_SUBJECT_FORM_UNKNOWN);
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  EXPECT_EQ(WinVerifyTrust(nullptr, &action, nullptr), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
  // A null action is reported before the equally null data is looked at.
  EXPECT_EQ(WinVerifyTrust(nullptr, nullptr, nullptr), TRUST_E_PROVIDER_UNKNOWN);
}
