/*
 * Enciphers and deciphers byte arrays in memory with an imported session key, and stores XML texts
 * in files enciphered whole. A CCrypt tries to get its provider on construction but has no key
 * until ImportKeys succeeds; Encrypt and Decrypt return false while m_hKey is 0. CCryptoEngine
 * makes the import part of Init, so one constructor call prepares it for use. WriteEnciphered and
 * ReadEnciphered each build an engine of their own, so no cipher state passes from one call to the
 * next.
 */
#include "foundation/Crypt.h"

#include <string>

#include "foundation/DataFileKeySet.h"
#include "platform/win32/base/Text.h"
#include "platform/crypt/WinCrypt.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/nls/CodePage.h"

using OvOSAL::OvString;

CCrypt::CCrypt(const wchar_t* containerName) {
  if (containerName != nullptr) m_containerName = containerName;
  // A virtual call from a constructor reaches CCrypt::Init, as in the
  // original class: a subclass's own Init runs when its constructor calls it.
  CCrypt::Init();
}

CCrypt::~CCrypt() {
  CCrypt::Close();
  m_containerName.Empty();
  m_keySet.clear();
}

void CCrypt::AcquireProvider() {
  // CryptoAPI takes a null name as the default container, so an empty member must not be passed on
  // as an empty string.
  const wchar_t* name = m_containerName.IsEmpty() ? nullptr : static_cast<const wchar_t*>(m_containerName);
  if (CryptAcquireContextW(&m_hProv, name, MS_DEF_PROV_W, PROV_RSA_FULL, 0)) return;
  if (CryptAcquireContextW(&m_hProv, name, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_NEWKEYSET)) return;
  // A verify context has no stored key container and must be asked for without a name. It is
  // enough here because the keys come from the key set, not from the container.
  if (CryptAcquireContextW(&m_hProv, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return;
  m_hProv = 0;
}

void CCrypt::Init() {
  CCrypt::Close();
  AcquireProvider();
}

// The keys go before the provider because they live in its context. Zeroing the handles lets Close
// run again without releasing anything twice, which the constructors and Init rely on.
void CCrypt::Close() {
  if (m_hKey != 0) CryptDestroyKey(m_hKey);
  if (m_hKeyPair != 0) CryptDestroyKey(m_hKeyPair);
  if (m_hProv != 0) CryptReleaseContext(m_hProv, 0);
  m_hKey = 0;
  m_hKeyPair = 0;
  m_hProv = 0;
}

bool CCrypt::ImportKeys(const std::vector<BYTE>& keySet, OvString& error) {
  if (m_hProv == 0 || keySet.size() < 4) return false;
  // Little-endian whatever the processor: the bytes 34 01 00 00 (hex) give 0x134, a key pair blob
  // of 308 bytes.
  const size_t first = static_cast<size_t>(keySet[0]) | (static_cast<size_t>(keySet[1]) << 8) |
                       (static_cast<size_t>(keySet[2]) << 16) | (static_cast<size_t>(keySet[3]) << 24);
  if (first + 4 > keySet.size()) return false;
  // The set is taken over only after the length check, so a malformed one leaves the present keys
  // in place. Once past this point the old keys are gone, even if an import below fails.
  m_keySet = keySet;

  // New keys replace the ones held.
  if (m_hKey != 0) CryptDestroyKey(m_hKey);
  if (m_hKeyPair != 0) CryptDestroyKey(m_hKeyPair);
  m_hKey = 0;
  m_hKeyPair = 0;
  // The key pair has to be imported first: its handle is what opens the sealed session key in the
  // second import.
  if (!CryptImportKey(m_hProv, m_keySet.data() + 4, static_cast<DWORD>(first), 0, CRYPT_EXPORTABLE, &m_hKeyPair)) {
    m_hKeyPair = 0;
    error = GetErrorText(GetLastError());
    return false;
  }
  // Everything after the first blob is the session key: a set of 400 bytes with a 308-byte pair
  // leaves 400 - 4 - 308 = 88 bytes.
  const size_t rest = m_keySet.size() - 4 - first;
  if (!CryptImportKey(m_hProv, m_keySet.data() + 4 + first, static_cast<DWORD>(rest), m_hKeyPair, CRYPT_EXPORTABLE,
                      &m_hKey)) {
    m_hKey = 0;
    error = GetErrorText(GetLastError());
    return false;
  }
  return true;
}

bool CCrypt::Encrypt(std::vector<BYTE>& data, OvString& error) {
  if (m_hKey == 0) return false;
  const size_t n = data.size();
  // CryptEncrypt works in place and needs room for the padding: 100 bytes get a buffer of 200,
  // come back as 104, and the array is then cut to that length.
  data.resize(2 * n);
  DWORD length = static_cast<DWORD>(n);
  // TRUE marks the data as the final block, which adds the padding and resets the chaining, so
  // each call stands alone.
  if (!CryptEncrypt(m_hKey, 0, TRUE, 0, data.empty() ? nullptr : data.data(), &length, static_cast<DWORD>(2 * n)) ||
      data.empty()) {
    // An empty array has no room for even the padding block.
    error = GetErrorText(data.empty() ? static_cast<DWORD>(ERROR_MORE_DATA) : GetLastError());
    return false;
  }
  data.resize(length);
  return true;
}

bool CCrypt::Decrypt(std::vector<BYTE>& data, OvString& error, bool appendTerminator) {
  if (m_hKey == 0) return false;
  const size_t n = data.size();
  // The plain data is no longer than the enciphered data, and the two extra bytes guarantee room
  // for the terminator. For example 104 bytes that decipher to 100 get zeros at 100 and 101 and
  // end with a size of 102.
  data.resize(2 * n + 2);
  DWORD length = static_cast<DWORD>(n);
  if (!CryptDecrypt(m_hKey, 0, TRUE, 0, data.data(), &length)) {
    data.resize(n);
    error = GetErrorText(GetLastError());
    return false;
  }
  if (appendTerminator) {
    data[length] = 0;
    data[length + 1] = 0;
    length += 2;
  }
  data.resize(length);
  return true;
}

OvString CCrypt::GetErrorText(DWORD code) {
  wchar_t buffer[1024];
  // No arguments are supplied, so inserts such as %1 must be left in the text instead of being
  // looked up.
  DWORD got = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             static_cast<DWORD>(sizeof buffer / sizeof buffer[0]), nullptr);
  if (got == 0) return OvString();
  return OvString(buffer, static_cast<int>(got));
}

// The base constructor has already acquired a provider without importing keys; this Init closes it
// and starts over with the import.
CCryptoEngine::CCryptoEngine(const wchar_t* containerName) : CCrypt(containerName) { CCryptoEngine::Init(); }

CCryptoEngine::~CCryptoEngine() = default;

void CCryptoEngine::Init() {
  CCrypt::Close();
  CCrypt::Init();
  m_importError.Empty();
  const std::vector<BYTE> keys = OvOSAL::GetDataFileKeySet();
  // ImportKeys leaves the text empty for a malformed set and also when there is no provider, so
  // this fallback text stands for both cases.
  if (!ImportKeys(keys, m_importError) && m_importError.IsEmpty()) m_importError = L"malformed key set";
}

namespace CryptDocument {

namespace {

bool ReadWholeFile(const wchar_t* path, std::vector<BYTE>& out, OvString& error) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = CCrypt::GetErrorText(GetLastError());
    return false;
  }
  LARGE_INTEGER size;
  size.QuadPart = 0;
  // The limit keeps the size within the DWORD count of a single ReadFile.
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = out.empty() || (ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == out.size());
  }
  if (!ok) error = CCrypt::GetErrorText(GetLastError());
  CloseHandle(h);
  return ok;
}

}  // namespace

bool WriteEnciphered(const wchar_t* path, const OvString& xml, OvString& error) {
  std::vector<BYTE> data;
  const int length = xml.GetLength();
  if (length > 0) {
    // The first call only measures, the second fills the array. The explicit length means that no
    // terminator is counted or written.
    int bytes = WideCharToMultiByte(CP_ACP, 0, xml, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
      error = CCrypt::GetErrorText(GetLastError());
      return false;
    }
    data.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_ACP, 0, xml, length, reinterpret_cast<char*>(data.data()), bytes, nullptr, nullptr);
  }
  data.push_back(0);
  // Enciphering comes before CREATE_ALWAYS, which would empty an existing file; a failing engine
  // thus leaves the old document intact.
  CCryptoEngine engine;
  if (!engine.Encrypt(data, error)) return false;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = CCrypt::GetErrorText(GetLastError());
    return false;
  }
  DWORD wrote = 0;
  bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &wrote, nullptr) && wrote == data.size();
  if (!ok) error = CCrypt::GetErrorText(GetLastError());
  CloseHandle(h);
  return ok;
}

bool ReadEnciphered(const wchar_t* path, OvString& xml, OvString& error) {
  std::vector<BYTE> data;
  if (!ReadWholeFile(path, data, error)) return false;
  CCryptoEngine engine;
  if (!engine.Decrypt(data, error, true)) return false;
  if (data.size() >= 4 && data[0] == '<' && data[1] == 0 && data[2] == 'd' && data[3] == 0) {
    std::wstring wide = sonvera::win32::Utf16LeTextToWide(data.data(), data.size());
    xml = OvString(wide.c_str(), static_cast<int>(wide.size()));
    return true;
  }
  const char* text = reinterpret_cast<const char*>(data.data());
  // The text ends at the first zero byte, normally the one WriteEnciphered added: "<a/>" arrives
  // here as 4 characters, that zero and the 2 terminator bytes, and 4 is counted.
  int bytes = 0;
  while (static_cast<size_t>(bytes) < data.size() && text[bytes] != 0) ++bytes;
  if (bytes == 0) {
    xml.Empty();
    return true;
  }
  int chars = MultiByteToWideChar(1252, 0, text, bytes, nullptr, 0);
  std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0) MultiByteToWideChar(1252, 0, text, bytes, wide.data(), chars);
  xml = OvString(wide.c_str(), static_cast<int>(wide.size()));
  return true;
}

}  // namespace CryptDocument
