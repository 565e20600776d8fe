#include "conversion/RiffHelpers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Processes.h"

namespace {

RiffWarningHandler g_warningHandler = nullptr;

void Warn(const wchar_t* text) {
  if (g_warningHandler != nullptr)
    g_warningHandler(text);
  else
    MessageBoxW(nullptr, text, L"", MB_OK);
}

HMMIO Open(std::wstring& path, DWORD flags) {
  std::vector<wchar_t> buffer(path.begin(), path.end());
  buffer.push_back(0);
  return mmioOpenW(buffer.data(), nullptr, flags);
}

const FOURCC kAufx = mmioFOURCC('A', 'U', 'F', 'X');
const FOURCC kFxhd = mmioFOURCC('F', 'X', 'H', 'D');
const FOURCC kFxeq = mmioFOURCC('F', 'X', 'E', 'Q');
const FOURCC kFxst = mmioFOURCC('F', 'X', 'S', 'T');
const FOURCC kStdx = mmioFOURCC('S', 'T', 'D', 'X');

// Bytes of the chunk's data from the current position on.
LONG Left(HMMIO handle, const MMCKINFO& chunk) {
  const LONG at = mmioSeek(handle, 0, SEEK_CUR);
  if (at < 0) return 0;
  const LONG end = LONG(chunk.dwDataOffset + chunk.cksize);
  return end > at ? end - at : 0;
}

bool ReadDword(HMMIO handle, DWORD& value) { return ReadExact(handle, &value, 4) == 4; }

// Whether the file holds the whole chunk: the descent cuts a size that runs
// past the file's end (or its form's) to what is there, so a cut file would
// otherwise read as whole. The size its header states is read back and
// compared; the position is kept.
bool IsWholeChunk(HMMIO handle, const MMCKINFO& chunk) {
  if (chunk.dwDataOffset < 4) return false;
  const LONG at = mmioSeek(handle, 0, SEEK_CUR);
  if (at < 0 || mmioSeek(handle, LONG(chunk.dwDataOffset - 4), SEEK_SET) < 0) return false;
  DWORD stated = 0;
  const bool read = ReadDword(handle, stated);
  if (mmioSeek(handle, at, SEEK_SET) != at) return false;
  return read && stated == chunk.cksize;
}

// The next chunk of the id in the form, whole.
bool DescendWhole(HMMIO handle, MMCKINFO& chunk, const MMCKINFO* form, FOURCC id) {
  chunk = MMCKINFO{};
  chunk.ckid = id;
  return mmioDescend(handle, &chunk, form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && IsWholeChunk(handle, chunk);
}

bool WriteAll(HMMIO handle, const void* data, LONG count) {
  return count == 0 || mmioWrite(handle, static_cast<const char*>(data), count) == count;
}

}  // namespace

void SetRiffWarningHandler(RiffWarningHandler handler) { g_warningHandler = handler; }

void CloseRiffFile(HMMIO handle) {
  if (handle != nullptr) mmioClose(handle, 0);
}

HMMIO OpenRiffFile(std::wstring& path, DWORD flags) {
  if (HMMIO h = Open(path, flags)) return h;
  if (HMMIO h = Open(path, MMIO_READ)) return h;
  const size_t n = path.size();
  if (n > 2 && (path[n - 1] == L'0' || path[n - 1] == L'1') &&
      (path[n - 2] == L'h' || path[n - 2] == L'H' || path[n - 2] == L's' || path[n - 2] == L'S')) {
    path.push_back(wchar_t(0xFFB0));
    if (HMMIO h = Open(path, flags)) return h;
  }
  if (HMMIO h = Open(path, MMIO_READ)) return h;
  if (!path.empty() && (path.back() == wchar_t(0xFFB0) || path.back() == L'x')) {
    path.pop_back();
    if (HMMIO h = Open(path, flags)) return h;
  }
  return Open(path, MMIO_READ);
}

int GetRiffFileSize(std::wstring& path) {
  HMMIO h = OpenRiffFile(path, 0);
  if (h == nullptr) return 0;
  const LONG size = mmioSeek(h, 0, SEEK_END);
  CloseRiffFile(h);
  return int(size);
}

int ReadExact(HMMIO handle, void* buffer, LONG count) {
  if (count < 0) return -1;
  return mmioRead(handle, static_cast<HPSTR>(buffer), count) == count ? int(count) : -1;
}

int SeekFrom(HMMIO handle, LONG offset, int origin) {
  switch (origin) {
    case 1:
      return int(mmioSeek(handle, offset, SEEK_SET));
    case 2:
      return int(mmioSeek(handle, offset, SEEK_CUR));
    case 3:
      return int(mmioSeek(handle, offset, SEEK_END));
    default:
      return origin;
  }
}

int WriteOrWarn(HMMIO handle, const void* data, LONG count) {
  const LONG written = mmioWrite(handle, static_cast<const char*>(data), count);
  if (written < count) Warn(L"Schreibfehler");
  return int(written);
}

int AscendOrWarn(HMMIO handle, MMCKINFO* chunk) {
  if (mmioAscend(handle, chunk, 0) != MMSYSERR_NOERROR) Warn(L"Ascend");
  return 0;
}

const wchar_t* MmioErrorText(UINT code) {
  switch (code) {
    case 257: return L"MIOERROR:\tFILENOTFOUND";
    case 258: return L"MIOERROR:\tOUTOFMEMORY";
    case 259: return L"MIOERROR:\tCANNOTOPEN";
    case 260: return L"MIOERROR:\tCANNOTCLOSE";
    case 261: return L"MIOERROR:\tCANNOTREAD";
    case 262: return L"MIOERROR: CANNOTWRITE";
    case 263: return L"MIOERROR:\tCANNOTSEEK";
    case 264: return L"MIOERROR:\tCANNOTEXPAND";
    case 265: return L"MIOERROR:\tCHUNKNOTFOUND";
    case 266: return L"MIOERROR:\tUNBUFFERED";
    default: return L"MIOERROR:\tUNKNOWN";
  }
}

int ShowMmioError(UINT code) {
  Warn(MmioErrorText(code));
  return 0;
}

bool ReadEffectChain(HMMIO handle, MMCKINFO* form, SEffectChain& chain) {
  MMCKINFO chunk{};
  if (!DescendWhole(handle, chunk, form, kFxst)) return false;
  DWORD count = 0;
  if (!ReadDword(handle, count)) return false;
  // Each entry needs at least its four values.
  if (count > DWORD(Left(handle, chunk)) / 16) return false;
  try {
    chain.entries.assign(count, SEffectEntry());
    for (SEffectEntry& entry : chain.entries) {
      if (ReadExact(handle, entry.values, 16) != 16) return false;
      const DWORD pairs = entry.values[3];
      if (pairs > DWORD(Left(handle, chunk)) / 8) return false;
      entry.pairs.resize(size_t(pairs) * 2);
      if (pairs != 0 && ReadExact(handle, entry.pairs.data(), LONG(pairs * 8)) != LONG(pairs * 8)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Out of the chunk, so that the next search starts behind it whatever
  // it holds beyond the entries.
  return mmioAscend(handle, &chunk, 0) == MMSYSERR_NOERROR;
}

bool WriteEffectChain(HMMIO handle, const SEffectChain& chain) {
  MMCKINFO chunk{};
  chunk.ckid = kFxst;
  if (mmioCreateChunk(handle, &chunk, 0) != MMSYSERR_NOERROR) return false;
  const DWORD count = DWORD(chain.entries.size());
  if (!WriteAll(handle, &count, 4)) return false;
  for (const SEffectEntry& entry : chain.entries) {
    DWORD values[4] = {entry.values[0], entry.values[1], entry.values[2], DWORD(entry.pairs.size() / 2)};
    if (!WriteAll(handle, values, 16) || !WriteAll(handle, entry.pairs.data(), LONG(values[3] * 8))) return false;
  }
  return mmioAscend(handle, &chunk, 0) == MMSYSERR_NOERROR;
}

bool ReadEffectsSetup(LPCWSTR path, SEffectChain& main, int chainCapacity, SEffectChain* chains, int equaliserCapacity,
                      DWORD* equaliser, int stateCapacity, std::vector<BYTE>* states) {
  if (path == nullptr) return false;
  std::vector<wchar_t> name(path, path + std::wcslen(path) + 1);
  HMMIO h = mmioOpenW(name.data(), nullptr, MMIO_READ | MMIO_DENYWRITE);
  if (h == nullptr) return false;
  struct SCloser {
    HMMIO h;
    ~SCloser() { CloseRiffFile(h); }
  } closer{h};

  MMCKINFO form{};
  form.fccType = kAufx;
  // A form the file holds only in part is a cut file, whatever of it the
  // caller's capacities would read.
  if (mmioDescend(h, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR || !IsWholeChunk(h, form)) return false;

  MMCKINFO chunk{};
  DWORD header[3] = {0, 0, 0};
  if (!DescendWhole(h, chunk, &form, kFxhd) || chunk.cksize < 12 ||
      ReadExact(h, header, 12) != 12 ||
      header[0] != kEffectsSetupVersion || mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR)
    return false;
  const DWORD fileChains = header[1], fileStates = header[2];

  DWORD count = 0;
  if (!DescendWhole(h, chunk, &form, kFxeq) || chunk.cksize < 4 || !ReadDword(h, count)) return false;
  // Reads never leave a chunk: a count its chunk cannot hold is damage.
  if (count > (chunk.cksize - 4) / 4) return false;
  const DWORD take = std::min<DWORD>(count, DWORD(std::max(equaliserCapacity, 0)));
  if (take != 0 && (equaliser == nullptr || ReadExact(h, equaliser, LONG(take * 4)) != LONG(take * 4))) return false;
  if (mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR) return false;

  if (!ReadEffectChain(h, &form, main)) return false;
  const DWORD chainCount = std::min<DWORD>(fileChains, DWORD(std::max(chainCapacity, 0)));
  for (DWORD i = 0; i < chainCount; ++i)
    if (chains == nullptr || !ReadEffectChain(h, &form, chains[i])) return false;

  const DWORD stateCount = std::min<DWORD>(fileStates, DWORD(std::max(stateCapacity, 0)));
  for (DWORD i = 0; i < stateCount; ++i) {
    // A state the file holds only in part (a cut file) is damage, not a
    // shorter state.
    if (states == nullptr || !DescendWhole(h, chunk, &form, kStdx)) return false;
    try {
      states[i].assign(chunk.cksize, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (chunk.cksize != 0 && ReadExact(h, states[i].data(), LONG(chunk.cksize)) != LONG(chunk.cksize)) return false;
    if (mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR) return false;
  }
  return true;
}

namespace {

bool WriteEffectsForm(HMMIO h, const SEffectChain& main, int chainCount, const SEffectChain* chains,
                      int equaliserCount, const DWORD* equaliser, int stateCount, const std::vector<BYTE>* states) {
  DWORD present = 0;
  for (int i = 0; i < stateCount && states != nullptr; ++i) present += states[i].empty() ? 0 : 1;

  MMCKINFO form{};
  form.fccType = kAufx;
  if (mmioCreateChunk(h, &form, MMIO_CREATERIFF) != MMSYSERR_NOERROR) return false;
  MMCKINFO chunk{};
  chunk.ckid = kFxhd;
  const DWORD header[3] = {kEffectsSetupVersion, DWORD(chainCount), present};
  if (mmioCreateChunk(h, &chunk, 0) != MMSYSERR_NOERROR || !WriteAll(h, header, 12) ||
      mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR)
    return false;
  chunk = MMCKINFO{};
  chunk.ckid = kFxeq;
  const DWORD count = DWORD(equaliserCount);
  if (mmioCreateChunk(h, &chunk, 0) != MMSYSERR_NOERROR || !WriteAll(h, &count, 4) ||
      !WriteAll(h, equaliser, LONG(count * 4)) || mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR)
    return false;
  if (!WriteEffectChain(h, main)) return false;
  for (int i = 0; i < chainCount; ++i)
    if (!WriteEffectChain(h, chains[i])) return false;
  for (int i = 0; i < stateCount && states != nullptr; ++i) {
    if (states[i].empty()) continue;
    chunk = MMCKINFO{};
    chunk.ckid = kStdx;
    if (mmioCreateChunk(h, &chunk, 0) != MMSYSERR_NOERROR || !WriteAll(h, states[i].data(), LONG(states[i].size())) ||
        mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR)
      return false;
  }
  return mmioAscend(h, &form, 0) == MMSYSERR_NOERROR;
}

}  // namespace

bool WriteEffectsSetup(LPCWSTR path, const SEffectChain& main, int chainCount, const SEffectChain* chains,
                       int equaliserCount, const DWORD* equaliser, int stateCount, const std::vector<BYTE>* states) {
  if (path == nullptr || chainCount < 0 || equaliserCount < 0 || stateCount < 0) return false;
  if ((chainCount > 0 && chains == nullptr) || (equaliserCount > 0 && equaliser == nullptr)) return false;
  // The setup is written beside the file and takes its place once whole, so
  // that a run ended during the write (the program's own settings at its
  // end, say) leaves the last complete setup and never a torn one.
  static std::atomic<unsigned> counter{0};
  wchar_t suffix[64];
  std::swprintf(suffix, 64, L".~%lx.%x.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                counter.fetch_add(1) + 1u);
  const std::wstring temporary = std::wstring(path) + suffix;
  std::vector<wchar_t> name(temporary.begin(), temporary.end());
  name.push_back(0);
  HMMIO h = mmioOpenW(name.data(), nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_DENYWRITE);
  if (h == nullptr) return false;
  bool written = WriteEffectsForm(h, main, chainCount, chains, equaliserCount, equaliser, stateCount, states);
  written = mmioClose(h, 0) == MMSYSERR_NOERROR && written;
  if (written && MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileW(temporary.c_str());
  return false;
}
