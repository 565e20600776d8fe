#pragma once
// Helpers over the multimedia file functions (mmio) that several features
// share: opening RIFF files with the old name fallbacks, exact reads,
// seeks, writes and ascends that warn, the texts of mmio errors, and the
// reader and writer of the effects setup file (RIFF form "AUFX", the
// ".afx" files and "Recent.afx").
//
// Effects setup file, chunks in this order:
//   "FXHD"  version 0x00010000, number of additional chains, number of
//           "STDX" chunks (32-bit each)
//   "FXEQ"  count N, then N 32-bit equaliser values
//   "FXST"  the main chain, then one per additional chain: entry count E,
//           per entry four 32-bit values (the fourth is M) and M pairs
//   "STDX"  one per stored plug-in state, its bytes as the host wrote them

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/winmm/Mmio.h"

// One entry of an effect chain: four values (the fourth, M, is the number
// of pairs) and its pairs.
struct SEffectEntry {
  DWORD values[4] = {0, 0, 0, 0};
  std::vector<DWORD> pairs;  // 2 x M values
};
struct SEffectChain {
  std::vector<SEffectEntry> entries;
};

constexpr DWORD kEffectsSetupVersion = 0x00010000;

void CloseRiffFile(HMMIO handle);
// Opens with fallbacks: the path with the flags, then for reading; a path
// ending in "h0", "h1", "s0", "s1" (either case) with the code unit 0xFFB0
// appended (flags, then reading); a path ending in 0xFFB0 or "x" without
// that last character (flags, then reading). `path` keeps the form that
// was tried last.
HMMIO OpenRiffFile(std::wstring& path, DWORD flags);
// The file's size in bytes (the position of its end); 0 when it cannot be
// opened.
int GetRiffFileSize(std::wstring& path);
// `count` when all of it was read, else -1.
int ReadExact(HMMIO handle, void* buffer, LONG count);
// Origin 1 from the start, 2 from the current position, 3 from the end:
// the new position; any other origin is returned as it is, nothing moves.
int SeekFrom(HMMIO handle, LONG offset, int origin);
// mmioWrite; a short write warns "Schreibfehler". What mmioWrite returned.
int WriteOrWarn(HMMIO handle, const void* data, LONG count);
// mmioAscend; a failure warns "Ascend". Always 0.
int AscendOrWarn(HMMIO handle, MMCKINFO* chunk);
// The text of an mmio error code ("MIOERROR:\tFILENOTFOUND" ...).
const wchar_t* MmioErrorText(UINT code);
// Warns with that text; 0.
int ShowMmioError(UINT code);

// Where the warnings go: a message box with an OK button unless a handler
// is set (null restores the box).
typedef void (*RiffWarningHandler)(const wchar_t* text);
void SetRiffWarningHandler(RiffWarningHandler handler);

// Reads a setup into what the caller provides: the main chain, up to
// `chainCapacity` additional chains, up to `equaliserCapacity` equaliser
// values (places beyond the file's count keep their values) and up to
// `stateCapacity` plug-in states. False for a file that is not an effects
// setup of this version or is damaged; counts and sizes in the file are
// checked against the chunks that hold them before anything is allocated,
// and a file cut short (its form or a chunk read larger than what the file
// holds) is damaged.
bool ReadEffectsSetup(LPCWSTR path, SEffectChain& main, int chainCapacity, SEffectChain* chains, int equaliserCapacity,
                      DWORD* equaliser, int stateCapacity, std::vector<BYTE>* states);
// Writes a setup: the header counts the states actually present (an empty
// slot is not written). The setup is written beside the file and replaces
// it once whole, so that a write that fails or is ended midway leaves the
// file as it was. True when the file was replaced.
bool WriteEffectsSetup(LPCWSTR path, const SEffectChain& main, int chainCount, const SEffectChain* chains,
                       int equaliserCount, const DWORD* equaliser, int stateCount, const std::vector<BYTE>* states);
// One "FXST" chunk: the next one in the form, read and left (ascended).
bool ReadEffectChain(HMMIO handle, MMCKINFO* form, SEffectChain& chain);
bool WriteEffectChain(HMMIO handle, const SEffectChain& chain);
