/*
 * Reads the version record embedded in an ELF file on disk and serves it through the Win32 version
 * calls. The two GetFileVersionInfo calls go through LoadVersion, which resolves the Windows name,
 * opens the file and lets ReadRecord check and copy the record; BuildBlock then lays out a
 * self-contained block with offsets in place of pointers. VerQueryValueW touches no file: it
 * recognises a block by its magic and answers with pointers into the caller's memory. Nothing is
 * cached here, so the size call and the read call each parse the file anew.
 */
#include "platform/win32/process/VersionInfo.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/detail/LibrarySearch.h"

namespace sonvera::win32 {

namespace {

// The record stays uninitialised until ReadRecord fills it, so use the contents only after a
// loader has returned true. ReadRecord also sets fileType, but fileName is left to the callers
// because the record carries no file name.
struct FileVersion {
  SonveraVersionRecord record;
  DWORD fileType = VFT_UNKNOWN;
  std::wstring fileName;  // the file's own name, for OriginalFilename and InternalName
};

// Loops because pread may return fewer bytes than asked. End of file counts as failure just like
// an error, so true means the whole range was filled; a size of 0 succeeds at once.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, static_cast<char*>(out) + done, size - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Finds the version record in the section headers of a 64-bit ELF file.
// Every offset is checked against the file's size: the file may be anything.
bool ReadRecord(int fd, FileVersion& out) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  Elf64_Ehdr header;
  if (fileSize < sizeof header || !ReadAt(fd, 0, &header, sizeof header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
  // The table is read straight into an array of Elf64_Shdr, so the entry size must match exactly.
  // The check of e_shstrndx is what makes the index into sections below valid.
  if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
    return false;
  uint64_t tableSize = static_cast<uint64_t>(header.e_shnum) * sizeof(Elf64_Shdr);
  // The offset is compared first so that the subtraction cannot wrap. With a 1000-byte file and
  // e_shoff 900, two 64-byte headers need 128 bytes but only 100 remain, so the file is refused.
  if (header.e_shoff > fileSize || tableSize > fileSize - header.e_shoff) return false;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(fd, header.e_shoff, sections.data(), tableSize)) return false;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  // The cap of 16 MiB bounds the memory taken for the name table, whatever size the header states.
  if (names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset || names.sh_size > (1u << 24))
    return false;
  std::string nameTable(names.sh_size, '\0');
  if (!ReadAt(fd, names.sh_offset, nameTable.data(), nameTable.size())) return false;
  for (const Elf64_Shdr& section : sections) {
    // std::string keeps a terminator after its last byte, so with this check strcmp stops inside
    // nameTable even when the last name in the file is unterminated.
    if (section.sh_name >= nameTable.size()) continue;
    if (std::strcmp(nameTable.c_str() + section.sh_name, SONVERA_VERSION_SECTION) != 0) continue;
    // The first section of this name settles the result: if it is malformed, no later one is
    // tried. A section longer than the record is accepted and its tail ignored.
    if (section.sh_type != SHT_PROGBITS || section.sh_size < sizeof(SonveraVersionRecord)) return false;
    if (section.sh_offset > fileSize || sizeof(SonveraVersionRecord) > fileSize - section.sh_offset) return false;
    if (!ReadAt(fd, section.sh_offset, &out.record, sizeof out.record)) return false;
    if (std::memcmp(out.record.magic, "SVVERS01", 8) != 0) return false;
    // Terminate every text field, whatever the file holds.
    out.record.product[sizeof out.record.product - 1] = 0;
    out.record.description[sizeof out.record.description - 1] = 0;
    out.record.company[sizeof out.record.company - 1] = 0;
    out.record.copyright[sizeof out.record.copyright - 1] = 0;
    // A program is an executable or a position-independent one with an interpreter.
    out.fileType = header.e_type == ET_EXEC ? VFT_APP : VFT_DLL;
    // Shared libraries and position-independent programs are both ET_DYN, so the interpreter entry
    // has to tell them apart. A program header table that does not fit or cannot be read leaves
    // VFT_DLL in place and does not reject the record.
    if (header.e_type == ET_DYN && header.e_phentsize == sizeof(Elf64_Phdr) && header.e_phoff < fileSize &&
        static_cast<uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr) <= fileSize - header.e_phoff) {
      std::vector<Elf64_Phdr> programs(header.e_phnum);
      if (ReadAt(fd, header.e_phoff, programs.data(), programs.size() * sizeof(Elf64_Phdr)))
        for (const Elf64_Phdr& p : programs)
          if (p.p_type == PT_INTERP) out.fileType = VFT_APP;
    }
    return true;
  }
  return false;
}

// Sets the last error for its callers: from errno when open fails, and
// ERROR_RESOURCE_TYPE_NOT_FOUND for every failure inside ReadRecord, so a read error or a file
// that is not ELF looks the same as a missing record.
bool LoadHostVersion(const std::string& hostPath, FileVersion& out) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FailWithErrno();
  bool found = ReadRecord(fd, out);
  close(fd);
  if (!found) return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return true;
}

bool LoadVersion(LPCWSTR fileName, FileVersion& out) {
  if (!fileName || !*fileName) return FailWith(ERROR_INVALID_PARAMETER);
  // Found as LoadLibraryW finds it, so "x.dll" also reads the layer's "libx.so".
  std::string hostPath;
  if (!detail::ResolveLibrary(fileName, hostPath, 0)) return false;
  if (!LoadHostVersion(hostPath, out)) return false;
  // Keeps the name the caller asked for, not the resolved one: "x.dll" found as "libx.so" still
  // reports OriginalFilename "x.dll" and InternalName "x".
  out.fileName = detail::FileNamePart(fileName);
  return true;
}

// The block: a header, the fixed part, the translation, then the string
// table (offsets from the block's start) and the wide texts.
struct BlockHeader {
  char magic[8];  // "SVVBLK01"
  // Size of the whole block in bytes, string table and texts included.
  DWORD size;
  DWORD stringCount;
  VS_FIXEDFILEINFO fixed;
  WORD translation[2];
};

struct StringEntry {
  DWORD keyOffset;
  DWORD valueOffset;
  DWORD valueLength;  // characters with the terminator
};

// The order matters when a buffer is short: BuildBlock cuts from the end, so ProductVersion is
// lost first.
std::vector<std::pair<std::wstring, std::wstring>> StringsOf(const FileVersion& v) {
  const auto& r = v.record;
  std::wstring version = std::to_wstring(r.version[0]) + L"." + std::to_wstring(r.version[1]) + L"." +
                         std::to_wstring(r.version[2]) + L"." + std::to_wstring(r.version[3]);
  std::wstring internal = v.fileName;
  size_t dot = internal.rfind(L'.');
  // Drops only the last extension, and a leading dot is not taken for one: "a.b.dll" becomes
  // "a.b", while ".x" stays whole.
  if (dot != std::wstring::npos && dot > 0) internal.resize(dot);
  std::vector<std::pair<std::wstring, std::wstring>> strings;
  if (*r.company) strings.emplace_back(L"CompanyName", Utf8ToWide(r.company));
  strings.emplace_back(L"FileDescription", Utf8ToWide(r.description));
  strings.emplace_back(L"FileVersion", version);
  strings.emplace_back(L"InternalName", internal);
  if (*r.copyright) strings.emplace_back(L"LegalCopyright", Utf8ToWide(r.copyright));
  strings.emplace_back(L"OriginalFilename", v.fileName);
  strings.emplace_back(L"ProductName", Utf8ToWide(r.product));
  strings.emplace_back(L"ProductVersion", version);
  return strings;
}

// Keeps at most stringLimit strings from the front of the list; SIZE_MAX keeps them all and 0
// leaves the header alone.
std::vector<BYTE> BuildBlock(const FileVersion& v, size_t stringLimit) {
  auto strings = StringsOf(v);
  if (strings.size() > stringLimit) strings.resize(stringLimit);
  size_t size = sizeof(BlockHeader) + strings.size() * sizeof(StringEntry);
  std::vector<BYTE> block(size);
  // Hands back an offset because each resize may move the storage, which would leave a pointer
  // dangling.
  auto append = [&](const std::wstring& text) {
    size_t at = block.size();
    block.resize(at + (text.size() + 1) * sizeof(WCHAR));
    std::memcpy(block.data() + at, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(at);
  };
  std::vector<StringEntry> entries;
  for (const auto& [key, value] : strings) {
    DWORD keyAt = append(key);
    DWORD valueAt = append(value);
    entries.push_back(StringEntry{keyAt, valueAt, static_cast<DWORD>(value.size() + 1)});
  }
  BlockHeader header{};
  std::memcpy(header.magic, "SVVBLK01", 8);
  header.size = static_cast<DWORD>(block.size());
  header.stringCount = static_cast<DWORD>(entries.size());
  const auto& r = v.record;
  header.fixed.dwSignature = VS_FFI_SIGNATURE;
  header.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  header.fixed.dwFileVersionMS = (static_cast<DWORD>(r.version[0]) << 16) | r.version[1];
  header.fixed.dwFileVersionLS = (static_cast<DWORD>(r.version[2]) << 16) | r.version[3];
  header.fixed.dwProductVersionMS = header.fixed.dwFileVersionMS;
  header.fixed.dwProductVersionLS = header.fixed.dwFileVersionLS;
  header.fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
  header.fixed.dwFileOS = VOS_UNKNOWN;
  header.fixed.dwFileType = v.fileType;
  header.translation[0] = r.language;
  header.translation[1] = r.codePage;
  std::memcpy(block.data(), &header, sizeof header);
  // Fills the gap reserved after the header; the entries could not be written earlier because
  // their offsets were known only once the texts were appended.
  if (!entries.empty())
    std::memcpy(block.data() + sizeof header, entries.data(), entries.size() * sizeof(StringEntry));
  return block;
}

// Returns null for a null pointer or a wrong magic. At least eight readable bytes are required, as
// the Win32 call passes no block length to check against.
const BlockHeader* HeaderOf(LPCVOID block) {
  auto* header = static_cast<const BlockHeader*>(block);
  if (!header || std::memcmp(header->magic, "SVVBLK01", 8) != 0) return nullptr;
  return header;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Splits "\A\B\C" into its parts, ignoring empty ones.
std::vector<std::wstring_view> PartsOf(std::wstring_view path) {
  std::vector<std::wstring_view> parts;
  size_t start = 0;
  // When no backslash is left, end becomes path.size() and start moves one past it, which ends the
  // loop. "\" yields no parts and "\VarFileInfo\Translation" yields two. The views point into the
  // caller's text.
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool ReadHostFileVersionBlock(const std::string& hostPath, std::vector<BYTE>* block) {
  FileVersion version;
  if (block == nullptr || !LoadHostVersion(hostPath, version)) return false;
  // Here the strings carry the host file's own name, so "libx.so" gives InternalName "libx".
  version.fileName = detail::FileNamePart(Utf8ToWide(hostPath));
  *block = BuildBlock(version, SIZE_MAX);
  return true;
}

}  // namespace sonvera::win32

using namespace sonvera::win32;

// Builds the complete block just to measure it; 0 means failure, with the last error set by
// LoadVersion.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  FileVersion version;
  if (!LoadVersion(fileName, version)) return 0;
  return static_cast<DWORD>(BuildBlock(version, SIZE_MAX).size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data) {
  (void)handle;
  if (!data) return FailWith(ERROR_INVALID_PARAMETER);
  FileVersion version;
  if (!LoadVersion(fileName, version)) return FALSE;
  std::vector<BYTE> block = BuildBlock(version, SIZE_MAX);
  // At each test, limit is the number of strings in the current block. Each round rebuilds with
  // one fewer until the block fits; if it is still too large with none left, even the header does
  // not fit.
  for (size_t limit = StringsOf(version).size(); block.size() > length; --limit) {
    if (limit == 0) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    block = BuildBlock(version, limit - 1);
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

// Answers point into the given block and stay valid only as long as it does. A rejected argument
// leaves the outputs untouched, whereas an unknown path sets them to null and 0.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
  if (!buffer || !subBlock) return FailWith(ERROR_INVALID_PARAMETER);
  const BlockHeader* header = HeaderOf(block);
  if (!header) return FailWith(ERROR_INVALID_PARAMETER);
  auto* base = static_cast<const BYTE*>(block);
  std::vector<std::wstring_view> parts = PartsOf(subBlock);
  auto answer = [&](const void* at, UINT size) {
    *buffer = const_cast<void*>(at);
    if (length) *length = size;
    return TRUE;
  };
  if (parts.empty()) return answer(&header->fixed, sizeof(VS_FIXEDFILEINFO));
  if (parts.size() == 2 && EqualsNoCase(parts[0], L"VarFileInfo") && EqualsNoCase(parts[1], L"Translation"))
    return answer(header->translation, sizeof header->translation);
  if (parts.size() == 3 && EqualsNoCase(parts[0], L"StringFileInfo")) {
    wchar_t code[16];
    // Language 0x0407 and code page 1200 (0x04b0) give "040704b0", the middle part a string query
    // must name.
    std::swprintf(code, 16, L"%04x%04x", header->translation[0], header->translation[1]);
    if (EqualsNoCase(parts[1], code)) {
      auto* entries = reinterpret_cast<const StringEntry*>(base + sizeof(BlockHeader));
      for (DWORD i = 0; i < header->stringCount; ++i) {
        auto* key = reinterpret_cast<const WCHAR*>(base + entries[i].keyOffset);
        if (EqualsNoCase(parts[2], key))
          return answer(base + entries[i].valueOffset, entries[i].valueLength);
      }
    }
  }
  *buffer = nullptr;
  if (length) *length = 0;
  return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
}
