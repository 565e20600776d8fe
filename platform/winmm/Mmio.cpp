/*
 * Reads, writes and walks RIFF files through HMMIO handles, backed by a file handle or by caller
 * memory. An HMMIO is the address of an MmioFile listed in g_open, and calls taking one look it up
 * there before using it. When reading, mmioDescend finds a chunk and mmioAscend moves behind it.
 * When writing, mmioCreateChunk marks the chunk dirty and mmioAscend fills in its size, so nested
 * chunks must be ascended innermost first. g_lock covers the set, not the files, so callers must
 * keep mmioClose apart from other calls on the same handle.
 */
#include "platform/winmm/Mmio.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <new>
#include <set>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

// One open mmio file: a layer file handle or caller memory.
class MmioFile {
 public:
  // Virtual because mmioClose deletes through this type.
  virtual ~MmioFile() = default;
  // Reads or writes at the position and moves it; bytes done or -1.
  virtual LONG Read(void* buffer, LONG count) = 0;
  virtual LONG Write(const void* buffer, LONG count) = 0;
  // Absolute position; false if it cannot be reached.
  virtual bool SeekTo(LONGLONG position) = 0;
  virtual LONGLONG Position() const = 0;
  virtual LONGLONG Size() = 0;
  // Kept apart from the destructor so that mmioClose can report a failure to close.
  virtual bool Close() { return true; }
};

class HandleFile final : public MmioFile {
 public:
  explicit HandleFile(HANDLE h) : h_(h) {}
  // Close() clears h_, so the destructor does not close the handle a second time after mmioClose
  // has done so.
  ~HandleFile() override { Close(); }
  LONG Read(void* buffer, LONG count) override {
    DWORD done = 0;
    if (!ReadFile(h_, buffer, DWORD(count), &done, nullptr)) return -1;
    pos_ += done;
    return LONG(done);
  }
  LONG Write(const void* buffer, LONG count) override {
    DWORD done = 0;
    if (!WriteFile(h_, buffer, DWORD(count), &done, nullptr) || done != DWORD(count)) return -1;
    pos_ += done;
    return LONG(done);
  }
  bool SeekTo(LONGLONG position) override {
    // Positions stay within a LONG, the type in which mmioSeek returns them.
    if (position < 0 || position > 0x7FFFFFFF) return false;
    LARGE_INTEGER to{};
    to.QuadPart = position;
    if (!SetFilePointerEx(h_, to, nullptr, FILE_BEGIN)) return false;
    pos_ = position;
    return true;
  }
  LONGLONG Position() const override { return pos_; }
  LONGLONG Size() override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(h_, &size) ? size.QuadPart : -1;
  }
  bool Close() override {
    if (!h_) return true;
    const bool ok = CloseHandle(h_);
    h_ = nullptr;
    return ok;
  }

 private:
  HANDLE h_;
  // Follows the handle's own file pointer, so reads, writes and seeks on it must go through this
  // class.
  LONGLONG pos_ = 0;
};

class MemoryFile final : public MmioFile {
 public:
  MemoryFile(char* data, LONG size, bool writable) : data_(data), size_(size), writable_(writable) {}
  LONG Read(void* buffer, LONG count) override {
    // Cuts the request to what is left: 10 bytes asked for with 4 remaining give 4, and at the end
    // the result is 0, not an error.
    const LONG n = std::max<LONG>(0, std::min<LONG>(count, LONG(size_ - pos_)));
    std::memcpy(buffer, data_ + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  LONG Write(const void* buffer, LONG count) override {
    // A memory file of the caller's cannot grow.
    if (!writable_ || count > size_ - pos_) return -1;
    std::memcpy(data_ + pos_, buffer, size_t(count));
    pos_ += count;
    return count;
  }
  bool SeekTo(LONGLONG position) override {
    // The end itself is a valid position; mmioAscend goes there after a last chunk.
    if (position < 0 || position > size_) return false;
    pos_ = position;
    return true;
  }
  LONGLONG Position() const override { return pos_; }
  LONGLONG Size() override { return size_; }

 private:
  // The buffer stays the caller's: it must outlive the handle and is not freed here.
  char* data_;
  LONGLONG size_;
  LONGLONG pos_ = 0;
  bool writable_;
};

std::mutex g_lock;  // guards g_open
std::set<MmioFile*> g_open;

MmioFile* FromHandle(HMMIO mmio) {
  auto* f = reinterpret_cast<MmioFile*>(mmio);
  std::lock_guard<std::mutex> lock(g_lock);
  return g_open.count(f) ? f : nullptr;
}

HMMIO Register(MmioFile* f) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_open.insert(f);
  return reinterpret_cast<HMMIO>(f);
}

UINT OpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return MMIOERR_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND:
      return MMIOERR_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED:
      return MMIOERR_ACCESSDENIED;
    case ERROR_SHARING_VIOLATION:
      return MMIOERR_SHARINGVIOLATION;
    default:
      return MMIOERR_CANNOTOPEN;
  }
}

// Builds the value low byte first, the order RIFF uses, whatever the machine's own. After a short
// read *value is untouched.
bool ReadDword(MmioFile* f, DWORD* value) {
  BYTE b[4];
  if (f->Read(b, 4) != 4) return false;
  *value = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
  return true;
}

bool WriteDword(MmioFile* f, DWORD value) {
  const BYTE b[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  return f->Write(b, 4) == 4;
}

}  // namespace

HMMIO mmioOpenW(LPWSTR fileName, LPMMIOINFO info, DWORD flags) {
  // A failure shows as a null handle, with the reason in wErrorRet when the caller passed an info
  // struct.
  auto fail = [&](UINT error) -> HMMIO {
    if (info) info->wErrorRet = error;
    return nullptr;
  };
  if (info) info->wErrorRet = MMSYSERR_NOERROR;
  if (flags & (MMIO_PARSE | MMIO_DELETE | MMIO_EXIST | MMIO_GETTEMP)) return fail(MMSYSERR_INVALFLAG);
  if (info && info->pIOProc) return fail(MMSYSERR_INVALPARAM);  // own I/O procedures: not here
  const DWORD access = flags & 3;
  if (access > MMIO_READWRITE) return fail(MMSYSERR_INVALFLAG);
  if (info && info->fccIOProc == FOURCC_MEM) {
    if (fileName || !info->pchBuffer || info->cchBuffer <= 0) return fail(MMSYSERR_INVALPARAM);
    auto* f = new (std::nothrow) MemoryFile(info->pchBuffer, info->cchBuffer, access != MMIO_READ);
    if (!f) return fail(MMIOERR_OUTOFMEMORY);
    return info->hmmio = Register(f);
  }
  if (info && info->fccIOProc && info->fccIOProc != FOURCC_DOS) return fail(MMSYSERR_INVALPARAM);
  if (!fileName) return fail(MMSYSERR_INVALPARAM);
  DWORD desired = access == MMIO_READ ? GENERIC_READ : access == MMIO_WRITE ? GENERIC_WRITE
                                                                             : GENERIC_READ | GENERIC_WRITE;
  // Without an exclusive or deny flag others may both read and write; each deny flag leaves only
  // the opposite right.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  switch (flags & 0x70) {
    case MMIO_EXCLUSIVE:
      share = 0;
      break;
    case MMIO_DENYWRITE:
      share = FILE_SHARE_READ;
      break;
    case MMIO_DENYREAD:
      share = FILE_SHARE_WRITE;
      break;
  }
  const DWORD disposition = (flags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE h = CreateFileW(fileName, desired, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(OpenError(GetLastError()));
  auto* f = new (std::nothrow) HandleFile(h);
  if (!f) {
    // No HandleFile took over the handle, so it has to be closed here.
    CloseHandle(h);
    return fail(MMIOERR_OUTOFMEMORY);
  }
  HMMIO handle = Register(f);
  if (info) info->hmmio = handle;
  return handle;
}

MMRESULT mmioClose(HMMIO mmio, UINT) {
  MmioFile* f = FromHandle(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  {
    // Taken out of the set before deletion, so a later lookup cannot return a freed object. The
    // handle is gone even when Close() fails and MMIOERR_CANNOTCLOSE is returned.
    std::lock_guard<std::mutex> lock(g_lock);
    g_open.erase(f);
  }
  const bool ok = f->Close();
  delete f;
  return ok ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}

LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG count) {
  MmioFile* f = FromHandle(mmio);
  // A null buffer is accepted only with a count of 0, which returns 0 without touching the file.
  if (!f || count < 0 || (!buffer && count)) return -1;
  return count ? f->Read(buffer, count) : 0;
}

LONG mmioWrite(HMMIO mmio, const char* buffer, LONG count) {
  MmioFile* f = FromHandle(mmio);
  if (!f || count < 0 || (!buffer && count)) return -1;
  return count ? f->Write(buffer, count) : 0;
}

LONG mmioSeek(HMMIO mmio, LONG offset, int origin) {
  MmioFile* f = FromHandle(mmio);
  if (!f) return -1;
  LONGLONG base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = f->Position();
      break;
    case 2:
      base = f->Size();
      if (base < 0) return -1;
      break;
    default:
      return -1;
  }
  // Added in 64 bits, so the sum cannot overflow, and SeekTo refuses what a LONG cannot hold. On a
  // 100-byte file, origin 2 with offset -4 gives 96.
  const LONGLONG to = base + offset;
  if (!f->SeekTo(to)) return -1;
  return LONG(to);
}

// Writes go straight to the file or memory with no buffer in between, so only the handle is
// checked.
MMRESULT mmioFlush(HMMIO mmio, UINT) { return FromHandle(mmio) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE; }

MMRESULT mmioDescend(HMMIO mmio, LPMMCKINFO chunk, LPCMMCKINFO parent, UINT flags) {
  MmioFile* f = FromHandle(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  const LONGLONG fileSize = f->Size();
  if (fileSize < 0) return MMIOERR_CANNOTSEEK;
  // Where the search must stop: the end of the parent's data and of the file.
  LONGLONG end = fileSize;
  if (parent) end = std::min<LONGLONG>(end, LONGLONG(parent->dwDataOffset) + parent->cksize);
  // The search terms come from the caller's own struct: ckid for MMIO_FINDCHUNK, fccType for a
  // RIFF or LIST search. It is overwritten only on a match.
  const FOURCC wantId = chunk->ckid, wantType = chunk->fccType;
  LONGLONG at = f->Position();
  if (parent && at < LONGLONG(parent->dwDataOffset)) at = parent->dwDataOffset;
  for (;;) {
    if (at + 8 > end || !f->SeekTo(at)) return MMIOERR_CHUNKNOTFOUND;
    // Zeroed flags mean no MMIO_DIRTY, so ascending from a found chunk only seeks and does not
    // write a size.
    MMCKINFO ck{};
    if (!ReadDword(f, &ck.ckid) || !ReadDword(f, &ck.cksize)) return MMIOERR_CHUNKNOTFOUND;
    const LONGLONG data = at + 8;
    const bool form = ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST;
    if (form) {
      if (data + 4 > end || !ReadDword(f, &ck.fccType)) return MMIOERR_CHUNKNOTFOUND;
    }
    // A size running past the parent or the file is cut to what is there,
    // so reading and ascending stay inside both.
    const LONGLONG room = end - data;
    LONGLONG size = ck.cksize;
    if (size > room) size = room;
    ck.cksize = DWORD(size);
    if (form && ck.cksize < 4) ck.cksize = 4;
    ck.dwDataOffset = DWORD(data);
    bool match = true;
    if (flags & MMIO_FINDCHUNK) match = ck.ckid == wantId;
    else if (flags & MMIO_FINDRIFF) match = ck.ckid == FOURCC_RIFF && ck.fccType == wantType;
    else if (flags & MMIO_FINDLIST) match = ck.ckid == FOURCC_LIST && ck.fccType == wantType;
    if (match) {
      *chunk = ck;
      // Behind a RIFF or LIST header the position skips the form type, ready for the first inner
      // chunk, while dwDataOffset still points at the form type, which cksize includes.
      if (!f->SeekTo(data + (form ? 4 : 0))) return MMIOERR_CANNOTSEEK;
      return MMSYSERR_NOERROR;
    }
    // The next header lies behind the data and its pad byte: data at 20 with size 5 leads to 26.
    // Chunks nested inside a skipped RIFF or LIST are not searched.
    at = data + size + (size & 1);
  }
}

MMRESULT mmioAscend(HMMIO mmio, LPMMCKINFO chunk, UINT) {
  MmioFile* f = FromHandle(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  if (chunk->dwFlags & MMIO_DIRTY) {
    // The size is what was written since the chunk was created; an odd size
    // gets the pad byte that keeps the next chunk on an even offset.
    const LONGLONG here = f->Position();
    // The current position defines the size, so the caller must be at the end of the chunk's data
    // when ascending.
    if (here < LONGLONG(chunk->dwDataOffset) || chunk->dwDataOffset < 4) return MMIOERR_CANNOTSEEK;
    const LONGLONG size = here - chunk->dwDataOffset;
    if (size > 0xFFFFFFFFll) return MMIOERR_CANNOTWRITE;
    if (size & 1) {
      const char pad = 0;
      if (f->Write(&pad, 1) != 1) return MMIOERR_CANNOTWRITE;
    }
    // The size field lies 4 bytes before the data. For a chunk created at 12 with 5 bytes written,
    // data starts at 20, the pad goes to 25, the size 5 to 16, and the final position is 26.
    if (!f->SeekTo(LONGLONG(chunk->dwDataOffset) - 4)) return MMIOERR_CANNOTSEEK;
    if (!WriteDword(f, DWORD(size))) return MMIOERR_CANNOTWRITE;
    chunk->cksize = DWORD(size);
    chunk->dwFlags &= ~MMIO_DIRTY;
  }
  LONGLONG behind = LONGLONG(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
  // A chunk that ends the file without its pad byte: stop at the end.
  const LONGLONG fileSize = f->Size();
  if (fileSize >= 0 && behind > fileSize) behind = fileSize;
  if (!f->SeekTo(behind)) return MMIOERR_CANNOTSEEK;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioCreateChunk(HMMIO mmio, LPMMCKINFO chunk, UINT flags) {
  MmioFile* f = FromHandle(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  if ((flags & MMIO_CREATERIFF) && (flags & MMIO_CREATELIST)) return MMSYSERR_INVALFLAG;
  if (flags & MMIO_CREATERIFF) chunk->ckid = FOURCC_RIFF;
  if (flags & MMIO_CREATELIST) chunk->ckid = FOURCC_LIST;
  const bool form = flags & (MMIO_CREATERIFF | MMIO_CREATELIST);
  const LONGLONG at = f->Position();
  if (at + 8 > 0x7FFFFFFF) return MMIOERR_CANNOTSEEK;
  chunk->dwDataOffset = DWORD(at + 8);
  // The caller's cksize is only provisional; mmioAscend replaces it with the length really
  // written.
  if (!WriteDword(f, chunk->ckid) || !WriteDword(f, chunk->cksize)) return MMIOERR_CANNOTWRITE;
  if (form && !WriteDword(f, chunk->fccType)) return MMIOERR_CANNOTWRITE;
  chunk->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}

// Short texts are padded with spaces, "fmt" becoming "fmt ", and characters after the fourth are
// ignored. A null text gives four spaces.
FOURCC mmioStringToFOURCCW(LPCWSTR text, UINT flags) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; text && i < 4 && text[i]; ++i) {
    wchar_t w = text[i];
    if (flags & MMIO_TOUPPER) w = wchar_t(std::towupper(w));
    c[i] = char(w);
  }
  return mmioFOURCC(c[0], c[1], c[2], c[3]);
}
