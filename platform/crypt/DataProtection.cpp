// CryptProtectData / CryptUnprotectData over AES-256-GCM.
//
// Blob: "SVDP", version 1, scope (0 user, 1 machine), two reserved bytes,
// the description's length in bytes (32-bit little endian), the
// description as UTF-16LE, a 12-byte nonce, the ciphertext and the 16-byte
// tag. Everything before the nonce is authenticated with the data.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/gcm.h>
#include <crypto++/hmac.h>
#include <crypto++/sha.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crypt/DpApi.h"
#include "platform/crypt/detail/CryptObjects.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"

using namespace sonvera::crypt::detail;

namespace {

// A blob starts with these four bytes; CryptUnprotectData compares them before it interprets
// anything else.
constexpr BYTE kMagic[4] = {'S', 'V', 'D', 'P'};
// Four magic bytes, version, scope, two reserved bytes and the four-byte description length; the
// description therefore starts at offset 12.
constexpr size_t kHeader = 12;
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
constexpr size_t kMasterSize = 32;

std::mutex g_masterMutex;

// read() may deliver fewer bytes than asked for, so the loop goes on until size bytes are in. An
// interrupted call is retried; end of file before that counts as failure, so a key file that is
// too short is refused.
bool ReadAll(int fd, BYTE* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The master key of the scope, made on first use. Created with O_EXCL so
// that two processes racing to make it end up with the same one.
bool MasterKey(bool machine, std::vector<BYTE>& key) {
  // The temporary name below differs by process id but not by thread, so this lock keeps two
  // threads from writing the same temporary file.
  std::lock_guard<std::mutex> lock(g_masterMutex);
  std::string dir = (machine ? sonvera::win32::HostAllUsersDir() : sonvera::win32::HostConfigDir()) + "/crypto";
  if (!sonvera::win32::EnsureHostDir(dir, machine ? 0755 : 0700)) return false;
  std::string file = dir + "/protect.key";
  key.assign(kMasterSize, 0);
  // The first pass reads the key or tries to create it. If another process links its key first,
  // the second pass opens that file and overwrites the bytes generated here.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      bool ok = ReadAll(fd, key.data(), key.size());
      close(fd);
      // A key file that exists but cannot be read in full ends in failure and is not replaced,
      // since a new master key could not open blobs sealed under the old one.
      return ok;
    }
    std::string tmp = file + ".tmp" + std::to_string(getpid());
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, machine ? 0644 : 0600);
    if (fd < 0) return false;
    // The key is written in full and flushed before link() gives it its final name, so another
    // process opening protect.key does not find a half-written key.
    bool ok = RandomBytes(key.data(), key.size()) &&
              write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    close(fd);
    // link() fails if another process made the key meanwhile; then read theirs.
    if (ok && link(tmp.c_str(), file.c_str()) == 0) {
      unlink(tmp.c_str());
      return true;
    }
    unlink(tmp.c_str());
  }
  return false;
}

// HMAC-SHA256 keyed with the master key, over a fixed label and then the entropy; its 32 bytes are
// the AES-256 key. Null and empty entropy add nothing and so give the same key. Changing the label
// would make existing blobs impossible to open.
std::vector<BYTE> DeriveKey(const std::vector<BYTE>& master, const DATA_BLOB* entropy) {
  CryptoPP::HMAC<CryptoPP::SHA256> mac(master.data(), master.size());
  static const char label[] = "sonvera data protection v1";
  mac.Update(reinterpret_cast<const BYTE*>(label), sizeof label - 1);
  if (entropy && entropy->cbData && entropy->pbData) mac.Update(entropy->pbData, entropy->cbData);
  std::vector<BYTE> key(CryptoPP::SHA256::DIGESTSIZE);
  mac.Final(key.data());
  return key;
}

// Low byte first: 0x00000102 is appended as 02 01 00 00.
void PutDword(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

bool PromptAsked(const CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD which) {
  return prompt && (prompt->dwPromptFlags & which);
}

// Copies the result into LocalAlloc memory that the caller owns. An empty result still allocates
// one byte, so pbData is non-null while cbData is 0. On failure out is left unchanged.
bool GiveOut(const BYTE* data, size_t size, DATA_BLOB* out) {
  auto* memory = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size ? size : 1));
  if (!memory) return false;
  if (size) memcpy(memory, data, size);
  out->pbData = memory;
  out->cbData = static_cast<DWORD>(size);
  return true;
}

}  // namespace

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                      CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut) {
  if (!pDataIn || !pDataOut || pvReserved || (pDataIn->cbData && !pDataIn->pbData))
    return FailError(ERROR_INVALID_PARAMETER);
  if (PromptAsked(pPromptStruct, CRYPTPROTECT_PROMPT_ON_PROTECT)) return FailError(ERROR_NOT_SUPPORTED);
  bool machine = (dwFlags & CRYPTPROTECT_LOCAL_MACHINE) != 0;
  std::vector<BYTE> master;
  if (!MasterKey(machine, master)) return Fail(NTE_FAIL);

  std::vector<BYTE> blob(kMagic, kMagic + 4);
  blob.push_back(1);
  blob.push_back(machine ? 1 : 0);
  blob.push_back(0);
  blob.push_back(0);
  std::vector<BYTE> descr = sonvera::win32::WideToUtf16LeBytes(szDataDescr ? szDataDescr : L"");
  PutDword(blob, static_cast<DWORD>(descr.size()));
  blob.insert(blob.end(), descr.begin(), descr.end());
  // Taken before the nonce is appended, so it covers header and description. With the description
  // "Hi" (4 bytes) it is 16, the nonce takes offsets 16 to 27 and the ciphertext starts at 28.
  size_t aadSize = blob.size();
  BYTE nonce[kNonce];
  // The same master key and entropy give the same AES key on each call, so the nonce must be new
  // every time; GCM loses its protection when a nonce repeats under one key.
  if (!RandomBytes(nonce, sizeof nonce)) return Fail(NTE_FAIL);
  blob.insert(blob.end(), nonce, nonce + kNonce);

  std::vector<BYTE> key = DeriveKey(master, pOptionalEntropy);
  try {
    CryptoPP::GCM<CryptoPP::AES>::Encryption gcm;
    gcm.SetKeyWithIV(key.data(), key.size(), nonce, kNonce);
    std::string sealed;
    // The filter owns the sink and appends the 16-byte tag to the ciphertext in sealed.
    CryptoPP::AuthenticatedEncryptionFilter filter(gcm, new CryptoPP::StringSink(sealed), false, kTag);
    // GCM needs the authenticated bytes complete before the first data byte, so this channel is
    // fed and ended first. CryptUnprotectData must feed the same bytes in the same order.
    filter.ChannelPut(CryptoPP::AAD_CHANNEL, blob.data(), aadSize);
    filter.ChannelMessageEnd(CryptoPP::AAD_CHANNEL);
    filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, pDataIn->pbData, pDataIn->cbData);
    filter.ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);
    blob.insert(blob.end(), sealed.begin(), sealed.end());
  } catch (const CryptoPP::Exception&) {
    return Fail(NTE_FAIL);
  }
  if (!GiveOut(blob.data(), blob.size(), pDataOut)) return FailError(ERROR_NOT_ENOUGH_MEMORY);
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                        CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut) {
  (void)dwFlags;  // the scope is recorded in the blob
  if (!pDataIn || !pDataOut || pvReserved || (pDataIn->cbData && !pDataIn->pbData))
    return FailError(ERROR_INVALID_PARAMETER);
  if (PromptAsked(pPromptStruct, CRYPTPROTECT_PROMPT_ON_UNPROTECT)) return FailError(ERROR_NOT_SUPPORTED);
  const BYTE* data = pDataIn->pbData;
  size_t size = pDataIn->cbData;
  // The size test comes first because the others read fixed offsets. The smallest blob is 40
  // bytes: header, nonce and tag with no description and no data.
  if (size < kHeader + kNonce + kTag || memcmp(data, kMagic, 4) != 0 || data[4] != 1 || data[5] > 1)
    return FailError(ERROR_INVALID_DATA);
  // The top byte is cast before the shift because 0x80 or more shifted by 24 does not fit a signed
  // int.
  DWORD descrSize = data[8] | (data[9] << 8) | (data[10] << 16) | (static_cast<DWORD>(data[11]) << 24);
  // The subtraction cannot wrap, as size is at least 40 here. A 50-byte blob allows a description
  // of at most 10 bytes; an odd length cannot be UTF-16.
  if (descrSize % 2 || descrSize > size - kHeader - kNonce - kTag) return FailError(ERROR_INVALID_DATA);
  size_t aadSize = kHeader + descrSize;
  const BYTE* nonce = data + aadSize;
  const BYTE* sealed = nonce + kNonce;
  size_t sealedSize = size - aadSize - kNonce;

  std::vector<BYTE> master;
  // The scope byte is not yet verified when it selects the master key, but it is part of the
  // authenticated bytes, so a changed scope fails at the tag.
  if (!MasterKey(data[5] == 1, master)) return Fail(NTE_BAD_KEY_STATE);
  std::vector<BYTE> key = DeriveKey(master, pOptionalEntropy);
  std::string plain;
  try {
    CryptoPP::GCM<CryptoPP::AES>::Decryption gcm;
    gcm.SetKeyWithIV(key.data(), key.size(), nonce, kNonce);
    // The default flags expect the tag at the end and throw when it does not match, so wrong
    // entropy or altered bytes end in the catch below.
    CryptoPP::AuthenticatedDecryptionFilter filter(gcm, new CryptoPP::StringSink(plain),
                                                   CryptoPP::AuthenticatedDecryptionFilter::DEFAULT_FLAGS, kTag);
    filter.ChannelPut(CryptoPP::AAD_CHANNEL, data, aadSize);
    filter.ChannelMessageEnd(CryptoPP::AAD_CHANNEL);
    filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, sealed, sealedSize);
    filter.ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);
    if (!filter.GetLastResult()) return Fail(NTE_BAD_KEY_STATE);
  } catch (const CryptoPP::Exception&) {
    return Fail(NTE_BAD_KEY_STATE);
  }
  // Reached after the tag has been verified, so no unauthenticated plaintext gets to the caller.
  if (!GiveOut(reinterpret_cast<const BYTE*>(plain.data()), plain.size(), pDataOut))
    return FailError(ERROR_NOT_ENOUGH_MEMORY);
  if (ppszDataDescr) {
    std::wstring descr = sonvera::win32::Utf16LeBytesToWide(data + kHeader, descrSize);
    auto* text = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (descr.size() + 1) * sizeof(WCHAR)));
    if (!text) {
      // The call fails as a whole, so the data buffer already handed out is taken back and the
      // caller has nothing to free.
      LocalFree(pDataOut->pbData);
      pDataOut->pbData = nullptr;
      pDataOut->cbData = 0;
      return FailError(ERROR_NOT_ENOUGH_MEMORY);
    }
    wmemcpy(text, descr.c_str(), descr.size() + 1);
    *ppszDataDescr = text;
  }
  return TRUE;
}
