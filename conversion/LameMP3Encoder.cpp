/*
 * Turns 16-bit PCM into an MP3 file through lame_enc.dll. Encoder objects share one loaded copy of
 * the library, which is freed when the last of them is destroyed. Open creates the file and the
 * stream, Encode regroups input of any length into blocks of the size the library reported, and
 * Close encodes the part block left over, writes the tail, closes the file and only then has the
 * VBR header written. The static routines fill and adjust the packed parameter block that Open
 * turns into the library's settings.
 */
#include "conversion/LameMP3Encoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "config/ProgramPath.h"
#include "conversion/EncsSetProc.h"
#include "conversion/detail/SettingsBytes.h"
#include "foundation/OvWString.h"
#include "platform/lame/LameEnc.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/process/Modules.h"

using OvOSAL::OvString;

namespace {

// These signatures must match the DLL's exports exactly: Bind casts the address it finds, so
// neither compiler nor linker would notice a difference.
typedef BE_ERR (*InitStreamFn)(PBE_CONFIG, DWORD*, DWORD*, PHBE_STREAM);
typedef BE_ERR (*EncodeChunkFn)(HBE_STREAM, DWORD, SHORT*, BYTE*, DWORD*);
typedef BE_ERR (*DeinitStreamFn)(HBE_STREAM, BYTE*, DWORD*);
typedef BE_ERR (*CloseStreamFn)(HBE_STREAM);
typedef VOID (*VersionFn)(PBE_VERSION);
typedef BE_ERR (*WriteVbrHeaderFn)(LPCSTR);

// LoadLame fills this whole or not at all, so a non-null module means that every pointer is set.
// Copies add no reference to the module; they stay usable only while some encoder object keeps it
// loaded.
struct LameLibrary {
  HMODULE module = nullptr;
  InitStreamFn initStream = nullptr;
  EncodeChunkFn encodeChunk = nullptr;
  DeinitStreamFn deinitStream = nullptr;
  CloseStreamFn closeStream = nullptr;
  VersionFn version = nullptr;
  WriteVbrHeaderFn writeVbrHeader = nullptr;
};

// Shared by every encoder object; encoders are made and destroyed on the
// threads that use them (conversion, recording), so the count and the
// module go under one lock.
std::mutex g_libraryLock;
LameLibrary g_library;
// Filled once after each successful load and not cleared when the library is freed, so readers
// check g_library.module first.
BE_VERSION g_version;
// Counts every live encoder, also one whose constructor could not load the library.
int g_objects = 0;

template <class F>
F Bind(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Loads the library from the program's folder and binds the six calls;
// false (nothing kept) when the file or one of the calls is missing.
bool LoadLame(LameLibrary& lib) {
  const OvString path = GetFilePathInProgramFolder(L"lame_enc.dll");
  if (path.IsEmpty()) return false;
  // With a full path, this flag makes Windows look for the DLL's own dependencies in the DLL's
  // folder instead of the executable's.
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return false;
  LameLibrary l;
  l.module = module;
  l.initStream = Bind<InitStreamFn>(module, "beInitStream");
  l.encodeChunk = Bind<EncodeChunkFn>(module, "beEncodeChunk");
  l.deinitStream = Bind<DeinitStreamFn>(module, "beDeinitStream");
  l.closeStream = Bind<CloseStreamFn>(module, "beCloseStream");
  l.version = Bind<VersionFn>(module, "beVersion");
  l.writeVbrHeader = Bind<WriteVbrHeaderFn>(module, "beWriteVBRHeader");
  if (!l.initStream || !l.encodeChunk || !l.deinitStream || !l.closeStream || !l.version || !l.writeVbrHeader) {
    FreeLibrary(module);
    return false;
  }
  // Handed out only when complete: after a failure g_library keeps its null module, and the next
  // encoder object tries to load again.
  lib = l;
  return true;
}

// Returns a copy so that the lock is not held during encoding and encoders on several threads do
// not wait for each other. The copy outlives the lock because the calling encoder is itself
// counted in g_objects.
LameLibrary Library() {
  std::lock_guard<std::mutex> guard(g_libraryLock);
  return g_library;
}

using conversion_detail::Get;
using conversion_detail::Put;

// A bit rate in bit/s and the class by which SetBitrate moves the sample rate: 0 to 32000 Hz or
// more, 1 to the rates between, 2 to 12000 Hz or less.
struct RateRow {
  int rate, mpegClass;
};
constexpr RateRow kRates[] = {{8000, 2},   {16000, 2},  {24000, 2},  {32000, 1},  {40000, 1},  {48000, 1},
                              {56000, 1},  {64000, 0},  {80000, 0},  {96000, 0},  {112000, 0}, {128000, 0},
                              {144000, 0}, {160000, 0}, {192000, 0}, {224000, 0}, {256000, 0}, {320000, 0}};
constexpr int kSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

}  // namespace

// ------------------------------------------------------------- CMP3Encoder

BOOL CMP3Encoder::Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* /*params*/, const WAVEFORMATEX* format) {
  m_byteCount = 0;
  if (fileName == nullptr || tags == nullptr || format == nullptr) {
    m_path.Empty();
    m_sampleRate = 44100;
    m_bitsPerSample = 16;
    m_channels = 2;
    return FALSE;
  }
  m_path = fileName;
  m_tags = *tags;
  m_sampleRate = int(format->nSamplesPerSec);
  m_bitsPerSample = format->wBitsPerSample;
  m_channels = format->nChannels;
  return TRUE;
}

// --------------------------------------------------------- CLameMP3Encoder

CLameMP3Encoder::CLameMP3Encoder() {
  std::lock_guard<std::mutex> guard(g_libraryLock);
  if (g_library.module == nullptr && LoadLame(g_library)) g_library.version(&g_version);
  // A missing library is not shown here: Open fails and the caller reports
  // the failed conversion.
  ++g_objects;
}

CLameMP3Encoder::~CLameMP3Encoder() {
  // Close comes before the lock: it calls Library(), which takes the same non-recursive mutex, and
  // it still needs the module to end the stream.
  Close();
  std::lock_guard<std::mutex> guard(g_libraryLock);
  if (--g_objects == 0 && g_library.module != nullptr) {
    FreeLibrary(g_library.module);
    // Back to a null module, so that IsLibraryLoaded turns false and the next constructor loads
    // afresh.
    g_library = LameLibrary();
  }
}

bool CLameMP3Encoder::IsLibraryLoaded() { return Library().module != nullptr; }

bool CLameMP3Encoder::GetLibraryVersion(BE_VERSION* version) {
  if (version == nullptr) return false;
  std::lock_guard<std::mutex> guard(g_libraryLock);
  if (g_library.module == nullptr) {
    std::memset(version, 0, sizeof *version);
    return false;
  }
  *version = g_version;
  return true;
}

bool CLameMP3Encoder::IsAvailable() {
  LameLibrary lib;
  // Works on a local set and leaves g_library alone, so it needs no lock. Windows counts the loads
  // of a module, so the FreeLibrary below gives back only this load and does not pull the library
  // from under a running encoder.
  if (!LoadLame(lib)) return false;
  FreeLibrary(lib.module);
  return true;
}

// Expects m_sampleRate to be set already, which the base class's Open does, and a non-null params.
void CLameMP3Encoder::MakeConfig(const BYTE* params, BE_CONFIG& config) {
  // Fields not set below reach the library as zero.
  std::memset(&config, 0, sizeof config);
  config.dwConfig = BE_CONFIG_LAME;
  auto& l = config.format.LHV1;
  l.dwStructVersion = CURRENT_STRUCT_VERSION;
  l.dwStructSize = CURRENT_STRUCT_SIZE;
  l.dwSampleRate = DWORD(m_sampleRate);
  l.dwReSampleRate = DWORD(Get(params, lame_block::kSampleRate));
  m_downMix = false;
  // Mode 2 and unknown values end up as joint stereo.
  switch (Get(params, lame_block::kMode)) {
    case 0:
      l.nMode = BE_MP3_MODE_MONO;
      m_downMix = true;
      break;
    case 1: l.nMode = BE_MP3_MODE_STEREO; break;
    case 3: l.nMode = BE_MP3_MODE_DUALCHANNEL; break;
    default: l.nMode = BE_MP3_MODE_JSTEREO; break;
  }
  // Follows the requested mode, not the input: mono input for a stereo mode still makes a
  // two-channel stream, and Store doubles the samples.
  m_streamChannels = m_downMix ? 1 : 2;
  // The block holds bit/s and this field takes kbit/s: 192000 becomes 192.
  l.dwBitrate = DWORD(Get(params, lame_block::kBitRate) / 1000);
  l.dwMaxBitrate = DWORD(Get(params, lame_block::kMaxBitRate) / 1000);
  l.nPreset = LQP_NOPRESET;
  l.bPrivate = Get(params, lame_block::kPrivate);
  l.bCRC = Get(params, lame_block::kCrc);
  l.bCopyright = Get(params, lame_block::kCopyright);
  l.bOriginal = Get(params, lame_block::kOriginal);
  const int rateMode = Get(params, lame_block::kRateMode);
  // Mode 1 is variable by quality, mode 2 aims at an average bit rate, and any other value gives a
  // constant rate.
  if (rateMode == 1) {
    l.bEnableVBR = TRUE;
    l.nVBRQuality = Get(params, lame_block::kVbrQuality);
    l.nVbrMethod = VBR_METHOD_NEW;
  } else if (rateMode == 2) {
    l.bEnableVBR = TRUE;
    l.nVBRQuality = 0;
    l.dwVbrAbr_bps = DWORD(Get(params, lame_block::kAverageBitRate) / 1000);
    l.nVbrMethod = VBR_METHOD_ABR;
  } else {
    l.bEnableVBR = FALSE;
    l.nVBRQuality = 0;
    l.dwVbrAbr_bps = 0;
  }
  // A constant rate stream gets no VBR header, whatever the block asks for. The choice is kept in
  // a member because Close acts on it after config is gone.
  l.bWriteVBRHeader = (rateMode == 1 || rateMode == 2) ? Get(params, lame_block::kWriteVbrHeader) : 0;
  m_writeVbrHeader = l.bWriteVBRHeader != 0;
  l.bNoRes = Get(params, lame_block::kNoReservoir);
}

BOOL CLameMP3Encoder::Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) {
  // An encoder kept for the next file may still hold the last one.
  if (m_file != INVALID_HANDLE_VALUE || m_stream != 0) Close();
  const LameLibrary lib = Library();
  if (lib.module == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!CMP3Encoder::Open(fileName, tags, params, format) || params == nullptr) return FALSE;
  // The block arithmetic below is for 16-bit mono or stereo input only.
  if (m_bitsPerSample != 16 || (m_channels != 1 && m_channels != 2) || m_sampleRate <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) return FALSE;

  // Only the fixed part of the format is copied, so cbSize must not announce extra bytes behind
  // it.
  std::memcpy(&m_format, format, sizeof(WAVEFORMATEX));
  m_format.cbSize = 0;

  BE_CONFIG config;
  MakeConfig(params, config);

  DWORD blockFrames = 0, outputSize = 0;
  HBE_STREAM stream = 0;
  // A failure from here on closes the file made above: a caller that
  // deletes what a failed Open left finds nothing held.
  if (lib.initStream(&config, &blockFrames, &outputSize, &stream) != BE_ERR_SUCCESSFUL || blockFrames == 0) {
    // Cleared first, or Close would ask for a VBR header in a file without audio.
    m_writeVbrHeader = false;
    Close();
    return FALSE;
  }
  m_stream = stream;
  m_blockFrames = blockFrames;
  m_bufferedFrames = 0;
  try {
    // Two samples per frame, enough for either channel count.
    m_input.assign(size_t(blockFrames) * 2, 0);
    // The library writes here without being told the length, so the buffer must have the size it
    // asked for.
    m_output.assign(outputSize, 0);
  } catch (const std::bad_alloc&) {
    m_writeVbrHeader = false;
    Close();
    // Set after Close, whose own system calls could replace the error code.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

// Does no bounds check: callers keep frameOffset + frames within m_blockFrames.
void CLameMP3Encoder::Store(const int16_t* source, DWORD frames, DWORD frameOffset) {
  int16_t* to = m_input.data() + size_t(frameOffset) * size_t(m_streamChannels);
  if (m_streamChannels == 1) {
    if (m_channels == 2) {
      // The sum is made in int, so two samples of 32767 give 65534 and then 32767 instead of
      // overflowing.
      for (DWORD i = 0; i < frames; ++i) to[i] = int16_t((int(source[2 * i]) + int(source[2 * i + 1])) / 2);
    } else {
      std::memcpy(to, source, size_t(frames) * 2);
    }
  } else if (m_channels == 1) {
    // A one-channel input goes to both sides of a two-channel stream.
    for (DWORD i = 0; i < frames; ++i) to[2 * i] = to[2 * i + 1] = source[i];
  } else {
    std::memcpy(to, source, size_t(frames) * 4);
  }
}

bool CLameMP3Encoder::WriteAll(const BYTE* data, DWORD count) {
  // The encoder may take in a block and return no bytes yet, which is no failure.
  if (count == 0) return true;
  DWORD written = 0;
  return WriteFile(m_file, data, count, &written, nullptr) && written == count;
}

bool CLameMP3Encoder::EncodeBlock(DWORD frames) {
  const LameLibrary lib = Library();
  if (lib.encodeChunk == nullptr) return false;
  DWORD written = 0;
  // The library counts samples, not frames: 1152 stereo frames are passed as 2304.
  if (lib.encodeChunk(m_stream, frames * DWORD(m_streamChannels), m_input.data(), m_output.data(), &written) !=
      BE_ERR_SUCCESSFUL)
    return false;
  return WriteAll(m_output.data(), written);
}

// Tops up the waiting part block, encodes whole blocks, then keeps the rest. With blocks of 1152,
// 1000 frames waiting and 3000 arriving, total is 4000 and rest 544: 152 frames fill the first
// block, two more blocks follow, and the last 544 frames wait for the next call.
BOOL CLameMP3Encoder::Encode(const BYTE* samples, DWORD bytes) {
  if (m_stream == 0 || m_file == INVALID_HANDLE_VALUE || m_blockFrames == 0) return FALSE;
  if (bytes == 0) return TRUE;
  if (samples == nullptr) return FALSE;
  const int16_t* source = reinterpret_cast<const int16_t*>(samples);
  // Callers pass whole frames; a broken one at the end is cut off, so 10 bytes of stereo give 2
  // frames.
  const DWORD frames = bytes / DWORD(m_channels * 2);
  const uint64_t total = uint64_t(m_bufferedFrames) + frames;
  const DWORD rest = DWORD(total % m_blockFrames);
  // m_bufferedFrames stays below m_blockFrames between calls, so this subtraction cannot wrap.
  const DWORD first = std::min<DWORD>(frames, m_blockFrames - m_bufferedFrames);
  Store(source, first, m_bufferedFrames);
  if (total < m_blockFrames) {
    m_bufferedFrames = DWORD(total);
    m_byteCount += bytes;
    return TRUE;
  }
  bool ok = EncodeBlock(m_blockFrames);
  DWORD position = first;
  while (ok && frames - position >= m_blockFrames) {
    Store(source + size_t(position) * size_t(m_channels), m_blockFrames, 0);
    ok = EncodeBlock(m_blockFrames);
    position += m_blockFrames;
  }
  if (ok) Store(source + size_t(frames - rest) * size_t(m_channels), rest, 0);
  m_bufferedFrames = rest;
  if (ok) m_byteCount += bytes;
  return ok ? TRUE : FALSE;
}

// A second call finds neither stream nor file and returns TRUE without doing anything.
BOOL CLameMP3Encoder::Close() {
  const LameLibrary lib = Library();
  bool ok = true;
  if (lib.module != nullptr && m_stream != 0) {
    if (m_file != INVALID_HANDLE_VALUE) {
      if (m_bufferedFrames > 0) ok = EncodeBlock(m_bufferedFrames) && ok;
      DWORD written = 0;
      // Fetches what the encoder still holds back, so it must follow the last block and precede
      // closeStream.
      if (lib.deinitStream(m_stream, m_output.data(), &written) == BE_ERR_SUCCESSFUL)
        ok = WriteAll(m_output.data(), written) && ok;
      else
        ok = false;
    }
    lib.closeStream(m_stream);
  }
  m_stream = 0;
  // Swapping with an empty vector gives the memory back; clear() would keep it.
  std::vector<int16_t>().swap(m_input);
  std::vector<BYTE>().swap(m_output);
  m_blockFrames = 0;
  m_bufferedFrames = 0;
  const bool hadFile = m_file != INVALID_HANDLE_VALUE;
  if (hadFile && m_ownsFile) {
    if (!CloseHandle(m_file)) ok = false;
  }
  m_file = INVALID_HANDLE_VALUE;
  // Must wait for CloseHandle: Open shares the file with nobody, so the library could not open it
  // earlier.
  if (m_writeVbrHeader && hadFile && lib.writeVbrHeader != nullptr) {
    // The library opens the closed file by an 8-bit name; one the code page
    // cannot show is reached through its short form.
    const OvOSAL::OvAString ansi = MakeAnsiFilePath(m_path, false);
    const char* name = ansi;
    if (name == nullptr || *name == 0 || lib.writeVbrHeader(name) != BE_ERR_SUCCESSFUL) ok = false;
  }
  m_writeVbrHeader = false;
  return ok ? TRUE : FALSE;
}

// ------------------------------------------------------ the type's routines

void CLameMP3Encoder::InitDefaults(BYTE* params) {
  if (params == nullptr) return;
  if (CEncsSetProc::Load(eEncLame, params)) return;
  // All 13 fields are written, so nothing of the buffer's former content survives. The result is
  // 192 kbit/s constant stereo at 44.1 kHz with CRC.
  Put(params, lame_block::kSampleRate, 44100);
  Put(params, lame_block::kBitRate, 192000);
  Put(params, lame_block::kMode, 1);
  Put(params, lame_block::kMaxBitRate, 192000);
  Put(params, lame_block::kPrivate, 0);
  Put(params, lame_block::kCrc, 1);
  Put(params, lame_block::kCopyright, 0);
  Put(params, lame_block::kOriginal, 0);
  Put(params, lame_block::kRateMode, 0);
  Put(params, lame_block::kWriteVbrHeader, 0);
  Put(params, lame_block::kVbrQuality, 0);
  Put(params, lame_block::kAverageBitRate, 192000);
  Put(params, lame_block::kNoReservoir, 0);
  CEncsSetProc::MarkToSave(eEncLame);
}

int CLameMP3Encoder::GetBitrateCount() { return int(std::size(kRates)); }

int CLameMP3Encoder::GetBitrateAt(int index) {
  return index >= 0 && index < GetBitrateCount() ? kRates[index].rate : 0;
}

// Also fits the sample rate to the new bit rate by doubling or halving, which keeps it in its
// family (11025, 22050, 44100). A bit rate missing from the table changes nothing and still
// returns TRUE.
BOOL CLameMP3Encoder::SetBitrate(int bitRate, BYTE* params) {
  if (params == nullptr) return FALSE;
  for (const RateRow& row : kRates) {
    if (row.rate != bitRate) continue;
    Put(params, lame_block::kBitRate, bitRate);
    int rate = Get(params, lame_block::kSampleRate);
    switch (row.mpegClass) {
      // 320000 with 11025 Hz goes through 22050 to 44100. The test for a positive rate matters:
      // zero would double forever.
      case 0:
        while (rate > 0 && rate < 32000) rate *= 2;
        break;
      // One step is enough for the listed rates: 44100 becomes 22050, 8000 becomes 16000, and
      // 16000 to 24000 stay.
      case 1:
        if (rate >= 32000)
          rate /= 2;
        else if (rate <= 12000)
          rate *= 2;
        break;
      // 48000 goes through 24000 to 12000.
      default:
        while (rate > 12000) rate /= 2;
        break;
    }
    Put(params, lame_block::kSampleRate, rate);
    break;
  }
  return TRUE;
}

int CLameMP3Encoder::GetSampleRateCount() { return int(std::size(kSampleRates)); }

int CLameMP3Encoder::GetSampleRateAt(int index) {
  return index >= 0 && index < GetSampleRateCount() ? kSampleRates[index] : 0;
}
