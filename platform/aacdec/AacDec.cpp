// The AAC decoder kit over FAAD2.

#include "platform/aacdec/AacDec.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/codecs/Codecs.h"

namespace codecs = sonvera::codecs;

namespace sonvera::aacdec {

// Index fields are four bits wide, so 13 to 15 can arrive here; callers take the 0 as a refusal.
int SampleRateOfIndex(int index) {
  static const int kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};
  return index >= 0 && index < 13 ? kRates[index] : 0;
}

// Needs only the first seven bytes, even where the header has nine. The fields are already stored
// when the last length check fails, so the record means something only after true.
bool ParseAdtsHeader(const uint8_t* b, uint32_t available, AdtsHeader* h) {
  if (!b || !h || available < 7) return false;
  if (b[0] != 0xFF || (b[1] & 0xF0) != 0xF0 || ((b[1] >> 1) & 3) != 0) return false;
  // ADTS stores the object type less one: a field of 1 becomes 2, LC.
  h->objectType = (b[2] >> 6) + 1;
  h->samplingFrequencyIndex = (b[2] >> 2) & 15;
  h->channelConfiguration = ((b[2] & 1) << 2) | (b[3] >> 6);
  // Thirteen bits spread over three bytes, counting the header too. With low bits 1 in b[3], b[4]
  // = 0x10 and b[5] = 0x5F, the length is 2048 + 128 + 2 = 2178.
  h->frameLength = ((b[3] & 3) << 11) | (b[4] << 3) | (b[5] >> 5);
  // A set bit means no checksum; otherwise two CRC bytes follow the seven.
  h->headerLength = (b[1] & 1) ? 7 : 9;
  return h->frameLength >= h->headerLength;
}

}  // namespace sonvera::aacdec

using sonvera::aacdec::SampleRateOfIndex;

struct AacDecoder {
  NeAACDecHandle faad = nullptr;
  int channels = 0;      // as configured
  int faadChannels = 0;  // as FAAD2 delivers them: mono comes as two equal channels
  // Sizes the silence that AacDecDecode puts out for a unit without samples.
  uint32_t unitValues = 0;  // samples per channel of one decoded unit
};

namespace {

// Configuration 7 stands for eight channels; 0 and anything above 7 give 0, which AacDecOpen
// refuses as a channel count.
int ChannelsOfConfiguration(int configuration) {
  if (configuration >= 1 && configuration <= 6) return configuration;
  return configuration == 7 ? 8 : 0;
}

// A two-byte AudioSpecificConfig from the record's fields (ADTS streams
// carry none).
std::vector<uint8_t> AscOfFields(const AacStreamConfig& c) {
  // Packs five bits of type, four of index and four of channels, with the last three bits zero. LC
  // (2) at 44100 Hz (index 4) in stereo gives 0x12 0x10.
  const int type = c.objectType, index = c.samplingFrequencyIndex, channels = c.channelConfiguration;
  return {uint8_t((type << 3) | (index >> 1)), uint8_t(((index & 1) << 7) | (channels << 3))};
}

}  // namespace

extern "C" {

int AacDecConfigFromAsc(const uint8_t* asc, uint32_t bytes, AacStreamConfig* config) {
  // Two bytes are the least the field reads below need, and the upper bound keeps the final copy
  // inside the record.
  if (!asc || !config || bytes < 2 || bytes > sizeof config->asc) return AACDEC_INVALID_ARGUMENT;
  // Without FAAD2 no configuration can be read.
  if (codecs::LoadFaad() == nullptr) return AACDEC_BAD_CONFIGURATION;
  std::vector<uint8_t> copy(asc, asc + bytes);
  mp4AudioSpecificConfig parsed;
  std::memset(&parsed, 0, sizeof parsed);
  if (codecs::Faad().NeAACDecAudioSpecificConfig(copy.data(), bytes, &parsed) < 0) return AACDEC_BAD_CONFIGURATION;
  const int channels = ChannelsOfConfiguration(parsed.channelsConfiguration);
  // FAAD2 reports the output (extension) rate; the core rate and object
  // type are the configuration's own first fields. Escaped object types
  // and explicit rates are outside the standard table: refused.
  const int objectType = asc[0] >> 3;
  // The index straddles the two bytes: 0x12 0x10 gives (2 << 1) | 0 = 4, which is 44100 Hz.
  const int coreIndex = ((asc[0] & 7) << 1) | (asc[1] >> 7);
  const int core = SampleRateOfIndex(coreIndex);
  if (objectType == 31 || core == 0 || parsed.samplingFrequency == 0) return AACDEC_BAD_CONFIGURATION;
  // The record is touched only after every check has passed, so a failed call leaves the caller's
  // data as it was.
  std::memset(config, 0, sizeof *config);
  config->objectType = objectType;
  config->samplingFrequencyIndex = coreIndex;
  config->coreSampleRate = core;
  config->frameLength = parsed.frameLengthFlag ? 960 : 1024;
  config->sbr = parsed.sbr_present_flag == 1 ? 1 : 0;
  // With SBR, a core of 22050 and a reported 44100 give 44100; if FAAD2 reports only the core
  // rate, twice the core is taken, again 44100.
  config->extensionSampleRate =
      !config->sbr ? core : int32_t(parsed.samplingFrequency) > core ? int32_t(parsed.samplingFrequency) : 2 * core;
  config->channelConfiguration = parsed.channelsConfiguration;
  config->channelCount = channels;
  config->transport = AACDEC_TRANSPORT_RAW;
  // A count above 0 makes AacDecOpen use these bytes instead of rebuilding them from the fields.
  config->ascBytes = int32_t(bytes);
  std::memcpy(config->asc, asc, bytes);
  return AACDEC_OK;
}

// The caller owns the result and hands it back through AacDecClose.
AacDecoder* AacDecOpen(const AacStreamConfig* config) {
  if (!config) return nullptr;
  const int channels = config->channelCount;
  if (channels < 1 || channels > 8 || SampleRateOfIndex(config->samplingFrequencyIndex) == 0) return nullptr;
  if (config->ascBytes < 0 || config->ascBytes > int32_t(sizeof config->asc)) return nullptr;
  // Without stored bytes the fields must fit the two-byte form, and the channel configuration must
  // agree with the count.
  if (config->ascBytes == 0 && (config->objectType < 1 || config->objectType > 4 ||
                                ChannelsOfConfiguration(config->channelConfiguration) != channels))
    return nullptr;
  std::vector<uint8_t> asc = config->ascBytes ? std::vector<uint8_t>(config->asc, config->asc + config->ascBytes)
                                              : AscOfFields(*config);
  if (codecs::LoadFaad() == nullptr) return nullptr;
  auto* d = new (std::nothrow) AacDecoder;
  if (!d) return nullptr;
  d->faad = codecs::Faad().NeAACDecOpen();
  if (!d->faad) {
    delete d;
    return nullptr;
  }
  // The settings must be in place before NeAACDecInit2, which sets the decoder up by them.
  NeAACDecConfigurationPtr c = codecs::Faad().NeAACDecGetCurrentConfiguration(d->faad);
  c->outputFormat = FAAD_FMT_FLOAT;
  // Folding several channels down to stereo would break the channel check below.
  c->downMatrix = 0;
  // Without SBR in the configuration (ADTS) the stream is decoded at its
  // core rate, as the reader serves it.
  c->dontUpSampleImplicitSBR = config->sbr ? 0 : 1;
  codecs::Faad().NeAACDecSetConfiguration(d->faad, c);
  unsigned long rate = 0;
  unsigned char ch = 0;
  // FAAD2 gives mono streams two channels (room for parametric stereo).
  if (codecs::Faad().NeAACDecInit2(d->faad, asc.data(), asc.size(), &rate, &ch) < 0 ||
      !(ch == channels || (channels == 1 && ch == 2))) {
    codecs::Faad().NeAACDecClose(d->faad);
    delete d;
    return nullptr;
  }
  d->channels = channels;
  d->faadChannels = ch;
  // A 1024 frame with SBR gives 2048 values per channel; a length outside 1 to 2048 counts as
  // 1024.
  d->unitValues = uint32_t(config->frameLength > 0 && config->frameLength <= 2048 ? config->frameLength : 1024) *
                  (config->sbr ? 2u : 1u);
  return d;
}

void AacDecClose(AacDecoder* d) {
  if (!d) return;
  codecs::Faad().NeAACDecClose(d->faad);
  delete d;
}

// The configuration stays, so decoding goes on without reopening; the next unit may come out as
// silence.
void AacDecReset(AacDecoder* d) {
  if (d) codecs::Faad().NeAACDecPostSeekReset(d->faad, 0);
}

AacDecInput* AacDecInputCreate(uint32_t capacity) {
  if (capacity == 0) return nullptr;
  auto* in = new (std::nothrow) AacDecInput{nullptr, capacity, 0};
  if (!in) return nullptr;
  in->data = new (std::nothrow) uint8_t[capacity];
  if (!in->data) {
    delete in;
    return nullptr;
  }
  return in;
}

void AacDecInputFree(AacDecInput* in) {
  if (!in) return;
  delete[] in->data;
  delete in;
}

// Fill appends, so this must come between two units or the next one lands behind the last.
void AacDecInputReset(AacDecInput* in) {
  if (in) in->size = 0;
}

bool AacDecInputFill(AacDecInput* in, const uint8_t* data, uint32_t bytes) {
  // Comparing with the room left avoids the overflow that adding size and bytes could cause. Null
  // data is accepted for zero bytes.
  if (!in || (!data && bytes) || bytes > in->capacity - in->size) return false;
  if (bytes) std::memcpy(in->data + in->size, data, bytes);
  in->size += bytes;
  return true;
}

AacDecOutput* AacDecOutputCreate(uint32_t channels, uint32_t valuesPerChannel) {
  // These limits keep the product below at 8 × 65536 = 524288 at most, well within 32 bits.
  if (channels == 0 || channels > 8 || valuesPerChannel == 0 || valuesPerChannel > 65536) return nullptr;
  auto* out = new (std::nothrow) AacDecOutput{nullptr, channels * valuesPerChannel, 0, channels, 0};
  if (!out) return nullptr;
  out->samples = new (std::nothrow) float[out->capacity];
  if (!out->samples) {
    delete out;
    return nullptr;
  }
  return out;
}

void AacDecOutputFree(AacDecOutput* out) {
  if (!out) return;
  delete[] out->samples;
  delete out;
}

int AacDecDecode(AacDecoder* d, const AacDecInput* in, AacDecOutput* out) {
  if (!d || !in || !out) return AACDEC_INVALID_ARGUMENT;
  // Cleared first, so after any error the output holds no valid samples, whatever an earlier unit
  // left there.
  out->count = 0;
  if (in->size == 0) return AACDEC_DECODE_ERROR;
  NeAACDecFrameInfo info;
  std::memset(&info, 0, sizeof info);
  // The samples stay in FAAD2's own buffer, so they are copied out here and never freed.
  void* pcm = codecs::Faad().NeAACDecDecode(d->faad, &info, in->data, in->size);
  if (info.error != 0) return AACDEC_DECODE_ERROR;
  if (info.samples == 0) {
    // The first unit after opening or a reset gives no samples: it stands
    // for one unit of silence, so that units and sample positions keep
    // their one-to-one relation.
    const uint32_t values = d->unitValues * uint32_t(d->channels);
    if (values > out->capacity) return AACDEC_OUTPUT_TOO_SMALL;
    std::memset(out->samples, 0, values * sizeof(float));
    out->count = values;
    out->channels = uint32_t(d->channels);
    // No rate comes with a silent unit, so callers must not take 0 for a change of rate.
    out->sampleRate = 0;
    return AACDEC_OK;
  }
  if (!pcm) return AACDEC_DECODE_ERROR;
  // Compared with FAAD2's own count, not the configured one, or mono streams delivered as two
  // channels would fail here.
  if (int(info.channels) != d->faadChannels) return AACDEC_CHANNELS_CHANGED;
  const float* values = static_cast<const float*>(pcm);
  if (d->channels == 1 && d->faadChannels == 2) {
    // FAAD2 counts samples over all channels: 2048 here are 1024 mono frames.
    const unsigned long frames = info.samples / 2;
    if (frames > out->capacity) return AACDEC_OUTPUT_TOO_SMALL;
    // The mean of both channels times 32768, in one factor: 0.5 and 0.5 give 16384.
    for (unsigned long f = 0; f < frames; ++f) out->samples[f] = (values[2 * f] + values[2 * f + 1]) * 16384.0f;
    out->count = uint32_t(frames);
  } else {
    if (info.samples > out->capacity) return AACDEC_OUTPUT_TOO_SMALL;
    // FAAD2's floats have full scale at 1.0; they are scaled without clipping, so a peak above it
    // passes 32768.
    for (unsigned long i = 0; i < info.samples; ++i) out->samples[i] = values[i] * 32768.0f;
    out->count = uint32_t(info.samples);
  }
  out->channels = uint32_t(d->channels);
  out->sampleRate = uint32_t(info.samplerate);
  return AACDEC_OK;
}

}  // extern "C"
