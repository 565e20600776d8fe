/*
 * Routes each encoder operation by its type number: fixed rates for WAV and FLAC, local tables and
 * byte offsets for AAC and ACM, and for other types the routines that RegisterType put into a
 * shared table. A settings record carries its type, which InitDefaultSettings stamps and
 * GetBitrate, SetBitrate and ShowOptionsDialog later switch on, so a record has to be initialised
 * first. Where no routine is registered, a call falls back to a plain result such as 0 or null,
 * and AAC and ACM use defaults built here.
 */
#include "conversion/AudioEncoder.h"

#include <array>
#include <atomic>
#include <cstring>

#include "media/WaveFile.h"
#include "platform/msacm/MsAcm.h"

namespace {

// Valid type numbers run from 0 to 31; RegisterType ignores others and Routines answers null for
// them.
constexpr int kMaxRegisteredType = 32;
// Holds borrowed pointers: a registered table has to stay alive as long as its slot or a running
// call refers to it. The release store in RegisterType pairs with the acquire load in Routines, so
// a reader that sees the pointer also sees the filled table.
std::array<std::atomic<const EncoderTypeRoutines*>, kMaxRegisteredType> g_routines{};
// Shared by all ACM settings records; 0 until ACM defaults or an ACM SetBitrate call set it.
std::atomic<int> g_acmBitrate{0};

const EncoderTypeRoutines* Routines(int type) {
  if (type < 0 || type >= kMaxRegisteredType) return nullptr;
  return g_routines[size_t(type)].load(std::memory_order_acquire);
}

// Copies the bytes because the parameter block is raw memory addressed by offset; a cast to
// int32_t would bring in alignment and aliasing rules. Offsets count from the start of the record,
// not from params.
int32_t ReadInt(const EncoderSettings* s, int offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(s) + offset, 4);
  return v;
}
void WriteInt(EncoderSettings* s, int offset, int32_t v) { std::memcpy(reinterpret_cast<BYTE*>(s) + offset, &v, 4); }

struct AacPreset {
  int bitRate, channels;
};
// Each rate appears once here, while the preset tables below repeat it per channel count. Every
// listed rate also needs a preset, or AacSetBitrate would refuse a rate that AacBitrateByIndex
// offers.
constexpr int kAacLcRates[] = {24000, 32000, 40000, 48000, 56000, 64000, 80000,
                               96000, 112000, 128000, 144000, 160000, 192000, 256000};
constexpr int kAacPlusRates[] = {14000, 16000, 18000, 20000, 24000, 28000, 32000,
                                 40000, 48000, 56000, 64000, 80000, 96000};
constexpr AacPreset kAacLcPresets[] = {
    {24000, 1}, {32000, 1}, {32000, 2}, {40000, 1}, {40000, 2}, {48000, 1}, {48000, 2},
    {56000, 1}, {56000, 2}, {64000, 1}, {64000, 2}, {80000, 1}, {80000, 2}, {96000, 1},
    {96000, 2}, {112000, 2}, {128000, 2}, {144000, 2}, {160000, 2}, {192000, 2}, {256000, 2}};
constexpr AacPreset kAacPlusPresets[] = {
    {14000, 1}, {16000, 1}, {18000, 1}, {20000, 1}, {24000, 1}, {24000, 2}, {28000, 1}, {28000, 2}, {32000, 1},
    {32000, 2}, {40000, 1}, {40000, 2}, {48000, 1}, {48000, 2}, {56000, 2}, {64000, 2}, {80000, 2}, {96000, 2}};

void SetPcmFormat(WAVEFORMATEX* f) {
  std::memset(f, 0, sizeof(*f));
  f->wFormatTag = 1;
  f->nChannels = 2;
  f->nSamplesPerSec = 44100;
  // 44100 samples of 4 bytes (2 channels of 16 bits) make 176400 bytes, or 1411200 bits, a second,
  // the rate the ACM defaults store.
  f->nAvgBytesPerSec = 176400;
  f->nBlockAlign = 4;
  f->wBitsPerSample = 16;
  f->cbSize = 0;
}

void ClearAcmHandles(EncoderSettings* s) {
  WriteInt(s, conversion::acm_block::kDriver, 0);
  WriteInt(s, conversion::acm_block::kPcmDriver, 0);
  WriteInt(s, conversion::acm_block::kReserved, 0);
}

WAVEFORMATEX* FormatAt(EncoderSettings* s, int offset) {
  return reinterpret_cast<WAVEFORMATEX*>(reinterpret_cast<BYTE*>(s) + offset);
}

}  // namespace

namespace conversion {

int AacBitrateCount(int type) {
  if (type == eEncAacLc) return int(std::size(kAacLcRates));
  if (type == eEncAacPlus) return int(std::size(kAacPlusRates));
  return 0;
}

int AacBitrateByIndex(int type, int index) {
  // For a type other than the two AAC ones the count is 0, so every index is refused and the table
  // choice below only ever sees types 15 and 17.
  if (index < 0 || index >= AacBitrateCount(type)) return 0;
  return type == eEncAacLc ? kAacLcRates[index] : kAacPlusRates[index];
}

int AacSetBitrate(int type, int bitRate, EncoderSettings* settings) {
  const AacPreset* presets = type == eEncAacLc ? kAacLcPresets : kAacPlusPresets;
  const size_t count = type == eEncAacLc ? std::size(kAacLcPresets) : std::size(kAacPlusPresets);
  const AacPreset* best = nullptr;
  // A rate may occur with one and with two channels; the strict comparison keeps the wider one.
  // For type 15 and 32000 the mono entry is found first and the stereo entry replaces it; 24000
  // has only a mono entry.
  for (size_t i = 0; i < count; ++i)
    if (presets[i].bitRate == bitRate && (best == nullptr || presets[i].channels > best->channels)) best = &presets[i];
  if (best == nullptr || settings == nullptr) return 0;
  WriteInt(settings, aac_block::kBitRate, best->bitRate);
  WriteInt(settings, aac_block::kChannels, best->channels);
  WriteInt(settings, aac_block::kQuality, 2);
  WriteInt(settings, aac_block::kTransport, 0);
  return 1;
}

int AacPresetCount(int type) {
  if (type == eEncAacLc) return int(std::size(kAacLcPresets));
  if (type == eEncAacPlus) return int(std::size(kAacPlusPresets));
  return 0;
}

bool AacPresetAt(int type, int index, int* bitRate, int* channels) {
  if (index < 0 || index >= AacPresetCount(type)) return false;
  const AacPreset& p = type == eEncAacLc ? kAacLcPresets[index] : kAacPlusPresets[index];
  if (bitRate != nullptr) *bitRate = p.bitRate;
  if (channels != nullptr) *channels = p.channels;
  return true;
}

void AacInitDefaults(int type, EncoderSettings* settings) {
  WriteInt(settings, aac_block::kBitRate, type == eEncAacPlus ? 56000 : 96000);
  WriteInt(settings, aac_block::kChannels, 2);
  WriteInt(settings, aac_block::kQuality, 2);
  WriteInt(settings, aac_block::kTransport, 0);
}

int AcmCurrentBitrate() { return g_acmBitrate.load(); }

void AcmInitDefaults(EncoderSettings* settings) {
  ClearAcmHandles(settings);
  SetPcmFormat(FormatAt(settings, acm_block::kSourceFormat));
  // 274 bytes from offset 22 end at 296, exactly where the driver field begins. The clearing has
  // to come before SetPcmFormat, which fills just the first 18 bytes.
  std::memset(FormatAt(settings, acm_block::kDestinationFormat), 0, 274);
  SetPcmFormat(FormatAt(settings, acm_block::kDestinationFormat));
  WriteInt(settings, acm_block::kBitRate, 1411200);
  // Keeps the process-wide rate equal to the block's, since GetBitrateByIndex shows it as the
  // single ACM entry.
  g_acmBitrate = 1411200;
}

void AcmInitMp3Defaults(EncoderSettings* settings) {
  ClearAcmHandles(settings);
  SetPcmFormat(FormatAt(settings, acm_block::kSourceFormat));
  BYTE* dst = reinterpret_cast<BYTE*>(settings) + acm_block::kDestinationFormat;
  std::memset(dst, 0, 274);
  // MPEG-2 Layer III, 56 kbit/s at 22050 Hz: 576 samples a frame.
  MPEGLAYER3WAVEFORMAT mp3{};
  mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  mp3.wfx.nChannels = 2;
  mp3.wfx.nSamplesPerSec = 22050;
  mp3.wfx.nAvgBytesPerSec = 7000;
  mp3.wfx.nBlockAlign = 1;
  mp3.wfx.wBitsPerSample = 0;
  mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  mp3.wID = MPEGLAYER3_ID_MPEG;
  mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
  // 7000 bytes a second are 56000 bits; 72 * 56000 / 22050 is 182.86, cut to 182 bytes. The
  // division drops the fraction, and the ISO padding flag lets the encoder add a byte where the
  // average rate needs it.
  mp3.nBlockSize = WORD(72 * 7000 * 8 / 22050);
  mp3.nFramesPerBlock = 1;
  mp3.nCodecDelay = 1393;
  std::memcpy(dst, &mp3, sizeof(mp3));
  WriteInt(settings, acm_block::kBitRate, 1411200);
  g_acmBitrate = 1411200;
}

int AcmSetBitrate(int bitRate, EncoderSettings* settings) {
  if (settings != nullptr) WriteInt(settings, acm_block::kBitRate, bitRate);
  g_acmBitrate = bitRate;
  return 0;
}

}  // namespace conversion

void CAudioEncoder::RegisterType(int type, const EncoderTypeRoutines* routines) {
  if (type < 0 || type >= kMaxRegisteredType) return;
  g_routines[size_t(type)].store(routines, std::memory_order_release);
}

void CAudioEncoder::InitDefaultSettings(int type, EncoderSettings* settings, BOOL mp3) {
  if (settings == nullptr) return;
  const EncoderTypeRoutines* r = Routines(type);
  switch (type) {
    case eEncNone:
    case eEncReserved12:
    case eEncMp3Standard:
      // Clears the whole record, type included, which is why the type is written after the switch.
      std::memset(settings, 0, sizeof(*settings));
      break;
    case eEncWave:
      // A WAV file has no parameters.
      std::memset(settings->params, 0, sizeof(settings->params));
      break;
    case eEncAcm:
      // A request for MP3 defaults bypasses the registered routine, which is used just for the
      // plain ACM defaults.
      if (mp3)
        conversion::AcmInitMp3Defaults(settings);
      else if (r != nullptr && r->initDefaults != nullptr)
        r->initDefaults(settings->params);  // asks the settings store first
      else
        conversion::AcmInitDefaults(settings);
      break;
    case eEncAacLc:
    case eEncAacPlus:
      if (r != nullptr && r->initDefaults != nullptr)
        r->initDefaults(settings->params);
      else
        conversion::AacInitDefaults(type, settings);
      break;
    case eEncGogo:
      if (r != nullptr && r->initDefaults != nullptr) {
        r->initDefaults(settings->params);
        // Written after the routine, so a value it puts there does not survive.
        WriteInt(settings, 20, 1);
      }
      break;
    case eEncLame:
    case eEncWma:
    case eEncOggVorbis:
    case eEncOvs:
    case eEncFlac:
    case eEncFraunhofer:
      // Without a registered routine the parameters keep their former content and only the type
      // changes.
      if (r != nullptr && r->initDefaults != nullptr) r->initDefaults(settings->params);
      break;
    default:
      break;
  }
  settings->type = type;
}

int CAudioEncoder::GetBitrate(const EncoderSettings* settings) {
  if (settings == nullptr) return 0;
  switch (settings->type) {
    case eEncWave: return 1411200;
    case eEncLame:
    case eEncGogo:
    case eEncWma:
    // These offsets count from the start of the record and must follow the parameter layout of the
    // encoder concerned.
    case eEncFraunhofer: return ReadInt(settings, 8);
    case eEncOggVorbis: return ReadInt(settings, 12);
    case eEncOvs: return ReadInt(settings, 192);
    case eEncAcm: return ReadInt(settings, conversion::acm_block::kBitRate);
    case eEncAacLc:
    case eEncAac16:
    case eEncAacPlus: return ReadInt(settings, conversion::aac_block::kBitRate);
    // The nominal rate the program has always shown for FLAC.
    case eEncFlac: return 1441000;
    default: return 0;
  }
}

int CAudioEncoder::SetBitrate(int bitRate, EncoderSettings* settings) {
  if (settings == nullptr) return 0;
  const int type = settings->type;
  switch (type) {
    case eEncWave:
    case eEncFlac: return 1;
    // ACM answers 0 even though the rate has been stored, so 0 does not mean failure for this
    // type.
    case eEncAcm: return conversion::AcmSetBitrate(bitRate, settings);
    case eEncAacLc:
    case eEncAacPlus: return conversion::AacSetBitrate(type, bitRate, settings);
    case eEncLame:
    case eEncGogo:
    case eEncWma:
    case eEncOggVorbis:
    case eEncOvs:
    case eEncFraunhofer: {
      const EncoderTypeRoutines* r = Routines(type);
      return r != nullptr && r->setBitrate != nullptr ? r->setBitrate(bitRate, settings->params) : 0;
    }
    default: return 0;
  }
}

int CAudioEncoder::GetBitrateCount(int type) {
  switch (type) {
    // One entry each: the constant of WAV and FLAC, and for ACM whatever rate was set last in the
    // process.
    case eEncWave:
    case eEncAcm:
    case eEncFlac: return 1;
    case eEncAacLc:
    case eEncAacPlus: return conversion::AacBitrateCount(type);
    case eEncLame:
    case eEncGogo:
    case eEncWma:
    case eEncOggVorbis:
    case eEncOvs:
    case eEncFraunhofer: {
      // The lists belong to the encoders: a type whose encoder is not there
      // offers no bit rate rather than rates nobody can encode.
      const EncoderTypeRoutines* r = Routines(type);
      return r != nullptr && r->bitrateCount != nullptr ? r->bitrateCount() : 0;
    }
    default: return 0;
  }
}

int CAudioEncoder::GetBitrateByIndex(int type, int index) {
  switch (type) {
    // WAV, FLAC and ACM ignore the index, so even one past their count of 1 gets the same rate.
    case eEncWave: return 1411200;
    case eEncFlac: return 1441000;
    case eEncAcm: return conversion::AcmCurrentBitrate();
    case eEncAacLc:
    case eEncAacPlus: return conversion::AacBitrateByIndex(type, index);
    case eEncLame:
    case eEncGogo:
    case eEncWma:
    case eEncOggVorbis:
    case eEncOvs:
    case eEncFraunhofer: {
      const EncoderTypeRoutines* r = Routines(type);
      return r != nullptr && r->bitrateByIndex != nullptr ? r->bitrateByIndex(index) : 0;
    }
    default: return 0;
  }
}

int CAudioEncoder::GetBitrateEntry(int type, int index, CString& text) {
  if (type == eEncWma) {
    const EncoderTypeRoutines* r = Routines(type);
    // A WMA routine supplies both rate and text. Every other type gets an empty text and just the
    // number.
    if (r != nullptr && r->bitrateEntry != nullptr) return r->bitrateEntry(index, text);
  }
  text.Empty();
  return GetBitrateByIndex(type, index);
}

BOOL CAudioEncoder::GetTypeName(CString& text, int type) {
  switch (type) {
    case eEncNone: text = L"no encoder selected"; break;
    case eEncWave: text = L"Wavefile (*.WAV)"; break;
    case eEncMp3Standard: text = L"MP3 Standard (*.mp3)"; break;
    case eEncLame: text = L"MP3 L.A.M.E. (*.mp3)"; break;
    case eEncGogo: text = L"MP3 GOGO (*.mp3)"; break;
    case eEncWma: text = L"MS Audio (*.WMA)"; break;
    case eEncOggVorbis: text = L"Ogg Vorbis (*.OGG)"; break;
    case eEncOvs: text = L"Orvel Sound (*.OVS)"; break;
    case eEncAcm: text = L"Microsoft ACM (*.WAV)"; break;
    case eEncAacLc: text = L"AAC (*.MP4/*.AAC)"; break;
    case eEncAacPlus: text = L"AAC PLUS (*.MP4)"; break;
    case eEncFlac: text = L"Free Lossless Audio (*.FLAC)"; break;
    // The Fraunhofer kit's type encodes through LAME (platform/fhmp3): its
    // name says what encodes.
    case eEncFraunhofer: text = L"mp3 [LAME] (*.mp3)"; break;
    // An unknown type still gets a text, and the result is TRUE for every input.
    default: text = L"unknown encoder"; break;
  }
  return TRUE;
}

CAudioEncoder* CAudioEncoder::Create(int type) {
  switch (type) {
    case eEncWave: return new (std::nothrow) CWaveEncoder();
    case eEncLame:
    case eEncGogo:
    case eEncWma:
    case eEncOggVorbis:
    case eEncOvs:
    case eEncAcm:
    case eEncAacLc:
    case eEncAacPlus:
    case eEncFlac:
    case eEncFraunhofer: {
      const EncoderTypeRoutines* r = Routines(type);
      // Null covers three cases alike: no routines, no create routine, or a create routine that
      // fails. Nothing here keeps the new object, so it is the caller's.
      return r != nullptr && r->create != nullptr ? r->create() : nullptr;
    }
    default: return nullptr;
  }
}

BOOL CAudioEncoder::ShowOptionsDialog(CWnd* parent, EncoderSettings* settings) {
  if (settings == nullptr) return FALSE;
  const int type = settings->type;
  if (type == eEncWave) return TRUE;
  // Answered before the lookup, so a dialog registered for this type is never opened from here.
  if (type == eEncOvs) return FALSE;
  switch (type) {
    case eEncAcm:
    case eEncAacLc:
    case eEncAacPlus:
    case eEncLame:
    case eEncGogo:
    case eEncWma:
    case eEncOggVorbis:
    case eEncFlac:
    case eEncFraunhofer: {
      const EncoderTypeRoutines* r = Routines(type);
      if (r != nullptr && r->showOptionsDialog != nullptr) {
        const BOOL ok = r->showOptionsDialog(parent, settings->params);
        return type == eEncAcm ? TRUE : ok;
      }
      // The ACM dialog confirms whatever the user chose.
      return type == eEncAcm ? TRUE : FALSE;
    }
    default: return FALSE;
  }
}
