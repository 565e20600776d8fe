// Provider contexts, key containers and random numbers.

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwctype>
#include <filesystem>
#include <fstream>

#include "platform/crypt/WinCrypt.h"
#include "platform/crypt/detail/CryptObjects.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"

namespace sonvera::crypt::detail {

namespace {

// The three providers of type PROV_RSA_FULL. The Strong provider is the
// default one: it keeps the Base provider's defaults but allows longer keys.
const ProviderProfile kBase{MS_DEF_PROV_W, 40, 56, 512};
const ProviderProfile kStrong{MS_STRONG_PROV_W, 40, 128, 1024};
// Has the numbers of the Strong provider but for the first: a session key made without a stated
// length gets 128 bits here and 40 there.
const ProviderProfile kEnhanced{MS_ENHANCED_PROV_W, 128, 128, 1024};

bool EqualNoCase(const std::wstring& a, const wchar_t* b) {
  size_t n = wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Tries USER, then the password database, then a fixed name, so the result is never empty on
// account of a missing variable. Since USER comes first, changing it selects another default
// container.
std::wstring DefaultContainerName() {
  // Windows names the default container after the logged-on user.
  if (const char* user = getenv("USER"); user && *user) return win32::Utf8ToWide(user);
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return win32::Utf8ToWide(pw->pw_name);
  return L"default";
}

// Machine-wide and per-user containers lie in separate directories, so the same name can exist
// once in each.
std::string ContainerDir(bool machine) {
  return (machine ? win32::HostAllUsersDir() : win32::HostConfigDir()) + "/crypto/keys";
}

// Container file names: the lower-cased name (container names ignore case)
// with everything but letters, digits, '-', '_' and '.' written as %XX of
// its UTF-8 bytes, so any name maps to one safe file name and back.
std::string EncodeName(const std::wstring& name) {
  std::wstring lower(name);
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  std::string utf8 = win32::WideToUtf8(lower);
  std::string out;
  static const char hex[] = "0123456789ABCDEF";
  // "My Keys" becomes "my%20keys.key". A dot is kept except in first place, where it becomes %2E,
  // so the file name never starts with a dot. The loop variable is unsigned so that c >> 4 stays a
  // valid index into hex for bytes above 127.
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && !out.empty())) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + ".key";
}

// Expects a name that ends in ".key", which ContainerList checks first. The case is not recovered:
// a container made as "My Keys" is listed as "my keys".
std::wstring DecodeName(const std::string& file) {
  std::string base = file.substr(0, file.size() - 4);
  std::string out;
  for (size_t i = 0; i < base.size(); ++i) {
    // The bytes are gathered first and converted together at the end, because one character may be
    // spread over several escapes, such as %C3%A4.
    if (base[i] == '%' && i + 2 < base.size()) {
      out += static_cast<char>(std::stoi(base.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += base[i];
    }
  }
  return win32::Utf8ToWide(out);
}

// Container file: "SVKC", version 1, entry count, then per entry key spec,
// algorithm, flags, blob length and the PRIVATEKEYBLOB (all little endian).
constexpr char kMagic[4] = {'S', 'V', 'K', 'C'};

void PutDword(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// The top byte is widened to DWORD before the shift; as a plain int it would be moved into the
// sign bit. Reading byte by byte also lets p point to an unaligned position.
DWORD GetDword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// Fills the map entry by entry and returns false at the first thing that does not fit. A missing
// file gives false as well, so a caller cannot tell the two apart.
bool ReadContainer(const std::string& file, std::map<DWORD, StoredPair>& pairs) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header is 12 bytes: the magic at 0, the version at 4 and the count at 8. The size is
  // tested first, so the reads after it stay inside the data.
  if (data.size() < 12 || memcmp(data.data(), kMagic, 4) != 0 || GetDword(&data[4]) != 1) return false;
  DWORD count = GetDword(&data[8]);
  size_t pos = 12;
  for (DWORD i = 0; i < count; ++i) {
    // Both the 16-byte entry header and the blob it announces are checked against the file size
    // before they are read, so a false count or length ends in a refusal.
    if (pos + 16 > data.size()) return false;
    DWORD spec = GetDword(&data[pos]);
    DWORD flags = GetDword(&data[pos + 8]);
    DWORD len = GetDword(&data[pos + 12]);
    pos += 16;
    if (pos + len > data.size()) return false;
    StoredPair sp;
    sp.pair = std::make_shared<RsaKeyPair>();
    // The algorithm comes from the blob itself; the copy at offset 4 of the entry is written but
    // not used here.
    if (RsaFromBlob(&data[pos], len, *sp.pair, sp.alg) != S_OK) return false;
    sp.flags = flags;
    pairs[spec] = sp;
    pos += len;
  }
  return true;
}

// Writes the whole container anew, so the map must hold every pair that is to survive, not just a
// changed one.
bool WriteContainer(const std::string& file, const std::map<DWORD, StoredPair>& pairs) {
  std::vector<BYTE> data(kMagic, kMagic + 4);
  PutDword(data, 1);
  PutDword(data, static_cast<DWORD>(pairs.size()));
  for (const auto& [spec, sp] : pairs) {
    std::vector<BYTE> blob = RsaToPrivateBlob(*sp.pair, sp.alg);
    PutDword(data, spec);
    PutDword(data, sp.alg);
    PutDword(data, sp.flags);
    PutDword(data, static_cast<DWORD>(blob.size()));
    data.insert(data.end(), blob.begin(), blob.end());
  }
  // Written beside and renamed over, so a reader never sees half a file;
  // owner-only from the start because it holds private keys.
  std::string tmp = file + ".tmp" + std::to_string(getpid());
  // The process id in the name keeps other processes from using the same temporary file, and
  // O_TRUNC clears one left behind by an earlier run with that id.
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  // write may take only part of the data or be interrupted by a signal, so it is repeated from
  // where it stopped.
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The order matters: the data is forced to disk before the rename, so that after a crash the
  // container's name does not lead to contents that were never written.
  if (fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), file.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Gives 0x10000, 0x10008 and so on. The counter is atomic, so two threads never get the same
// value, and starting above zero leaves 0 free to mean "no handle".
ULONG_PTR NewHandleValue() {
  static std::atomic<ULONG_PTR> next{0x10000};
  return next.fetch_add(8);
}

// The three tables are created on first use, so they do not depend on the order in which static
// objects of different source files are set up.
HandleTable<Provider>& Providers() {
  static HandleTable<Provider> table;
  return table;
}
HandleTable<Key>& Keys() {
  static HandleTable<Key> table;
  return table;
}
HandleTable<Hash>& Hashes() {
  static HandleTable<Hash> table;
  return table;
}

// The size protocol shared by the query functions: a null buffer reports the size and succeeds, a
// short one reports it and fails with ERROR_MORE_DATA, and a large enough one gets the data. In
// all three cases pdwDataLen ends up holding the true size.
BOOL CopyOut(const void* src, size_t size, BYTE* pbData, DWORD* pdwDataLen) {
  if (!pdwDataLen) return FailError(ERROR_INVALID_PARAMETER);
  if (!pbData) {
    *pdwDataLen = static_cast<DWORD>(size);
    return TRUE;
  }
  if (*pdwDataLen < size) {
    *pdwDataLen = static_cast<DWORD>(size);
    return FailError(ERROR_MORE_DATA);
  }
  // An empty vector, such as the salt of a key without one, may hand in a null source, which
  // memcpy does not allow even for zero bytes.
  if (size) memcpy(pbData, src, size);
  *pdwDataLen = static_cast<DWORD>(size);
  return TRUE;
}

// getrandom may deliver less than asked for or be interrupted by a signal, so the loop goes on
// until the buffer is full. A size of 0 succeeds without touching the buffer. On false, part of it
// may already be filled.
bool RandomBytes(BYTE* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(buffer + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string ContainerFileFor(const std::wstring& name, bool machine) {
  return ContainerDir(machine) + "/" + EncodeName(name);
}

std::vector<std::wstring> ContainerList(bool machine) {
  std::vector<std::wstring> names;
  std::error_code ec;
  // With the error_code form a directory that does not exist yet gives an empty list and no
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(ContainerDir(machine), ec)) {
    std::string file = entry.path().filename().string();
    // Temporary files end in ".tmp" and a process id, so this test leaves them out.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".key") == 0) names.push_back(DecodeName(file));
  }
  // Directories are read in no particular order. PP_ENUMCONTAINERS keeps just an index between
  // calls, so the list must come out in the same order each time.
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the file again on each call, so a pair stored by another context or process is seen. A
// verify context looks in its own memory instead. False covers both an unreadable container and a
// missing pair.
bool ContainerLoad(Provider& provider, DWORD keySpec, StoredPair& out) {
  std::lock_guard<std::mutex> lock(provider.mutex);
  std::map<DWORD, StoredPair> pairs;
  if (provider.verifyContext) {
    pairs = provider.ephemeral;
  } else if (!ReadContainer(provider.containerFile, pairs)) {
    return false;
  }
  auto it = pairs.find(keySpec);
  if (it == pairs.end()) return false;
  out = it->second;
  return true;
}

// The lock spans reading, changing and writing, so two threads that store through the same context
// do not lose each other's pair. The other key spec's pair is read first and written back along
// with the new one.
bool ContainerStore(Provider& provider, DWORD keySpec, const StoredPair& pair) {
  std::lock_guard<std::mutex> lock(provider.mutex);
  if (provider.verifyContext) {
    provider.ephemeral[keySpec] = pair;
    return true;
  }
  std::map<DWORD, StoredPair> pairs;
  ReadContainer(provider.containerFile, pairs);
  pairs[keySpec] = pair;
  return WriteContainer(provider.containerFile, pairs);
}

}  // namespace sonvera::crypt::detail

using namespace sonvera::crypt::detail;

// Opens, creates or deletes a container, or makes a context without one, depending on the flags.
// Flags, type and provider name are checked before the disk is touched, and phProv is written only
// on success.
BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider, DWORD dwProvType,
                          DWORD dwFlags) {
  if (!phProv) return FailError(ERROR_INVALID_PARAMETER);
  const DWORD known = CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET | CRYPT_MACHINE_KEYSET | CRYPT_SILENT;
  if (dwFlags & ~known) return Fail(NTE_BAD_FLAGS);
  if (dwProvType != PROV_RSA_FULL) return Fail(NTE_PROV_TYPE_NOT_DEF);

  // A null provider name selects the Strong provider; a name that matches none of the three is
  // refused.
  const ProviderProfile* profile = &kStrong;
  if (szProvider) {
    std::wstring name(szProvider);
    if (EqualNoCase(name, kBase.name)) profile = &kBase;
    else if (EqualNoCase(name, kStrong.name)) profile = &kStrong;
    else if (EqualNoCase(name, kEnhanced.name)) profile = &kEnhanced;
    else return Fail(NTE_KEYSET_NOT_DEF);
  }

  auto provider = std::make_shared<Provider>();
  provider->profile = *profile;
  provider->machine = (dwFlags & CRYPT_MACHINE_KEYSET) != 0;

  // CRYPT_VERIFYCONTEXT consists of several bits, so the whole mask is compared. A value with just
  // some of them set falls through to the refusal below.
  if ((dwFlags & CRYPT_VERIFYCONTEXT) == CRYPT_VERIFYCONTEXT) {
    // A verify context has no container: its key pairs live as long as it does.
    if (dwFlags & (CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET)) return Fail(NTE_BAD_FLAGS);
    if (szContainer && *szContainer) return Fail(NTE_BAD_FLAGS);
    provider->verifyContext = true;
    *phProv = Providers().Add(provider);
    return TRUE;
  }
  if (dwFlags & CRYPT_VERIFYCONTEXT) return Fail(NTE_BAD_FLAGS);
  if ((dwFlags & CRYPT_NEWKEYSET) && (dwFlags & CRYPT_DELETEKEYSET)) return Fail(NTE_BAD_FLAGS);

  provider->containerName = (szContainer && *szContainer) ? std::wstring(szContainer) : DefaultContainerName();
  provider->containerFile = ContainerFileFor(provider->containerName, provider->machine);
  struct stat st{};
  bool exists = stat(provider->containerFile.c_str(), &st) == 0;

  if (dwFlags & CRYPT_DELETEKEYSET) {
    // Deleting yields no context: the handle is set to 0 and there is nothing to release
    // afterwards.
    if (!exists) return Fail(NTE_BAD_KEYSET);
    if (unlink(provider->containerFile.c_str()) != 0) return Fail(NTE_BAD_KEYSET);
    *phProv = 0;
    return TRUE;
  }
  if (dwFlags & CRYPT_NEWKEYSET) {
    if (exists) return Fail(NTE_EXISTS);
    std::string dir = provider->containerFile.substr(0, provider->containerFile.rfind('/'));
    if (!sonvera::win32::EnsureHostDir(dir, 0700)) return Fail(NTE_BAD_KEYSET);
    // O_EXCL makes creation the deciding step: if another process makes the file after the stat
    // above, this open fails and reports NTE_EXISTS instead of emptying the other's container.
    int fd = open(provider->containerFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(errno == EEXIST ? NTE_EXISTS : NTE_BAD_KEYSET);
    // A header with version 1 and count 0, which ReadContainer accepts as a container without
    // keys.
    static const BYTE empty[12] = {'S', 'V', 'K', 'C', 1, 0, 0, 0, 0, 0, 0, 0};
    bool ok = write(fd, empty, sizeof empty) == static_cast<ssize_t>(sizeof empty);
    close(fd);
    if (!ok) {
      // Removed so that a partly written header does not remain and make a later attempt fail with
      // NTE_EXISTS.
      unlink(provider->containerFile.c_str());
      return Fail(NTE_BAD_KEYSET);
    }
  } else if (!exists) {
    // Opening does not create: the caller has to ask again with CRYPT_NEWKEYSET.
    return Fail(NTE_BAD_KEYSET);
  }
  *phProv = Providers().Add(provider);
  return TRUE;
}

BOOL CryptContextAddRef(HCRYPTPROV hProv, DWORD* pdwReserved, DWORD dwFlags) {
  if (pdwReserved || dwFlags) return FailError(ERROR_INVALID_PARAMETER);
  auto provider = Providers().Find(hProv);
  if (!provider) return Fail(NTE_BAD_UID);
  std::lock_guard<std::mutex> lock(provider->mutex);
  ++provider->refs;
  return TRUE;
}

// Each CryptContextAddRef needs a release of its own. The count drops under the lock, so exactly
// one caller sees it reach zero and takes the handle out of the table. A call with flags is
// refused before the count changes.
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  auto provider = Providers().Find(hProv);
  if (!provider) return Fail(NTE_BAD_UID);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  bool last;
  {
    std::lock_guard<std::mutex> lock(provider->mutex);
    last = --provider->refs == 0;
  }
  if (last) Providers().Remove(hProv);
  return TRUE;
}

BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
  auto provider = Providers().Find(hProv);
  if (!provider) return Fail(NTE_BAD_UID);
  if (!pdwDataLen) return FailError(ERROR_INVALID_PARAMETER);
  auto text = [&](const std::wstring& s) {
    // These parameters are ANSI strings with their terminator.
    std::string a = sonvera::win32::WideToUtf8(s);
    return CopyOut(a.c_str(), a.size() + 1, pbData, pdwDataLen);
  };
  auto dword = [&](DWORD v) { return CopyOut(&v, sizeof v, pbData, pdwDataLen); };
  switch (dwParam) {
    case PP_NAME: return text(provider->profile.name);
    case PP_CONTAINER:
    case PP_UNIQUE_CONTAINER:
      if (provider->verifyContext) return Fail(NTE_BAD_KEYSET);
      return text(provider->containerName);
    case PP_PROVTYPE: return dword(PROV_RSA_FULL);
    case PP_VERSION: return dword(0x200);
    case PP_IMPTYPE: return dword(CRYPT_IMPL_SOFTWARE);
    case PP_KEYSET_TYPE: return dword(provider->machine ? CRYPT_MACHINE_KEYSET : 0);
    case PP_ENUMCONTAINERS: {
      // The position of the enumeration is kept per context, as Windows does.
      static thread_local std::map<HCRYPTPROV, size_t> positions;
      auto names = ContainerList(provider->machine);
      size_t& pos = positions[hProv];
      if (dwFlags & CRYPT_FIRST) pos = 0;
      if (pos >= names.size()) return FailError(ERROR_NO_MORE_ITEMS);
      std::string a = sonvera::win32::WideToUtf8(names[pos]);
      // The position moves on only after a name was really delivered. Asking for the size, or
      // passing a buffer that is too small, leaves it in place, so the next call gets the same
      // name.
      if (!CopyOut(a.c_str(), a.size() + 1, pbData, pdwDataLen)) return FALSE;
      if (pbData) ++pos;
      return TRUE;
    }
    default: return Fail(NTE_BAD_TYPE);
  }
}

BOOL CryptGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE* pbBuffer) {
  if (!Providers().Find(hProv)) return Fail(NTE_BAD_UID);
  // A null buffer is accepted for a length of 0, where there is nothing to write.
  if (!pbBuffer && dwLen) return FailError(ERROR_INVALID_PARAMETER);
  if (!RandomBytes(pbBuffer, dwLen)) return Fail(NTE_FAIL);
  return TRUE;
}
