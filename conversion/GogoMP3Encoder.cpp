/*
 * Manages the settings block of an MP3 encoder type and tests whether its library can be loaded;
 * no audio is encoded here. InitDefaults fills a block, SetBitrate then adjusts it, and the count
 * and index routines list the selectable rates from two constant tables.
 */
#include "conversion/GogoMP3Encoder.h"

#include <cstring>

#include "config/ProgramPath.h"
#include "conversion/EncsSetProc.h"
#include "conversion/detail/SettingsBytes.h"
#include "foundation/OvString.h"
#include "media/detail/AudioEncoder.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"

namespace {

struct RateRow {
  int rate;
  int mpegClass;  // 1: doubles a sample rate below 32000; 0: halves one of 32000 or more
};
constexpr RateRow kRates[] = {{8000, 0},   {16000, 0},  {24000, 0},  {32000, 0},  {40000, 0},  {48000, 0},
                              {56000, 0},  {64000, 0},  {80000, 1},  {96000, 1},  {112000, 1}, {128000, 1},
                              {144000, 0}, {160000, 1}, {192000, 1}, {224000, 1}, {256000, 1}, {320000, 1}};
constexpr int kRateCount = static_cast<int>(sizeof kRates / sizeof kRates[0]);
constexpr int kSampleRates[] = {16000, 22050, 24000, 32000, 44100, 48000};

using conversion_detail::Get;
using conversion_detail::Put;

}  // namespace

void CGogoMP3Encoder::InitDefaults(BYTE* params) {
  if (params == nullptr) return;
  // A stored block wins and is left as loaded; only freshly made defaults are marked for saving.
  if (CEncsSetProc::Load(eEncGogo, params)) return;
  // Also sets the fields not written below (emphasis, VBR and its quality) to 0.
  std::memset(params, 0, gogo_block::kSize);
  Put(params, gogo_block::kSampleRate, 44100);
  Put(params, gogo_block::kBitRate, 192000);
  Put(params, gogo_block::kReserved, 2);
  Put(params, gogo_block::kMode, 1);
  Put(params, gogo_block::kPsychoAcoustic, 1);
  Put(params, gogo_block::kLowPass, 1);
  CEncsSetProc::MarkToSave(eEncGogo);
}

int CGogoMP3Encoder::GetBitrateCount() { return kRateCount; }

int CGogoMP3Encoder::GetBitrateAt(int index) { return index >= 0 && index < kRateCount ? kRates[index].rate : 0; }

// 128000 turns a stored 22050 into 44100, and 64000 turns 44100 into 22050; a sample rate already
// on the right side of 32000 stays. An unlisted bit rate changes nothing and still returns TRUE.
BOOL CGogoMP3Encoder::SetBitrate(int bitRate, BYTE* params) {
  if (params == nullptr) return FALSE;
  for (const RateRow& row : kRates) {
    if (row.rate != bitRate) continue;
    Put(params, gogo_block::kBitRate, bitRate);
    const int sampleRate = Get(params, gogo_block::kSampleRate);
    if (row.mpegClass == 1 && sampleRate < 32000) Put(params, gogo_block::kSampleRate, sampleRate * 2);
    if (row.mpegClass == 0 && sampleRate >= 32000) Put(params, gogo_block::kSampleRate, sampleRate / 2);
    break;
  }
  return TRUE;
}

// Must match the length of kSampleRates, as must the bound in GetSampleRateAt.
int CGogoMP3Encoder::GetSampleRateCount() { return 6; }

int CGogoMP3Encoder::GetSampleRateAt(int index) { return index >= 0 && index < 6 ? kSampleRates[index] : 0; }

bool CGogoMP3Encoder::IsAvailable() {
  const OvOSAL::OvString path = GetFilePathInProgramFolder(L"gogo.dll");
  if (path.IsEmpty()) return false;
  // Really loads the library, so a file that is present but cannot be loaded counts as
  // unavailable. The flag makes Windows look for its dependent DLLs in the library's own folder.
  HMODULE module = ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return false;
  ::FreeLibrary(module);
  return true;
}
