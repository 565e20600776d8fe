/*
 * Turns an AAC file into 16-bit PCM that can be read from any position. Opening tries the MP4
 * transport first and the ADTS one after it; either reduces the file to a table of unit positions,
 * from which ReadFrame later fetches a unit by its index. Read converts a byte offset into a unit
 * index, and DecodeUnit keeps the decoded unit in m_unit, so small consecutive reads decode it
 * once. The decoder carries state from unit to unit, which is why m_nNextUnit records the unit
 * that can follow without a reset. Reads deliver nothing before a successful Open.
 */
#include "conversion/AACFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "config/CRMCounterTable.h"
#include "conversion/detail/FileSource.h"
#include "conversion/detail/Pcm16.h"
#include "media/FileInfo.h"
#include "media/TagRecord.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "conversion/detail/AvFileIo.h"

using conversion_detail::CFileSource;

namespace {

// The search for the first ADTS frame covers this many bytes, or the whole file when it is
// smaller; a stream that starts further in is refused.
constexpr uint32_t kFirstBlock = 65536;
// The largest access unit either transport hands to the decoder: 6144 bits
// per channel for the eight channels an AAC stream can have, and the
// longest ADTS frame (13 bits of length).
constexpr uint32_t kMaxUnit = 8192;

// Configurations 1 to 6 are the channel count itself, while 7 stands for eight channels. All other
// values, 0 included, give 0, which CAACFile::Open later refuses with eAacChannels.
int ChannelsOfConfiguration(int configuration) {
  if (configuration >= 1 && configuration <= 6) return configuration;
  return configuration == 7 ? 8 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// ADTS

CADTSTransportFile::CADTSTransportFile() = default;
CADTSTransportFile::~CADTSTransportFile() { Close(); }

void CADTSTransportFile::Close() {
  m_pFile.reset();
  // clear alone would keep the capacity; shrink_to_fit asks for the memory of a long file's index
  // to be given back too.
  m_offsets.clear();
  m_offsets.shrink_to_fit();
  m_frame.clear();
  m_nFirst = 0;
}

// Works on local variables and fills the members at the very end, so a failed attempt leaves the
// transport closed.
int CADTSTransportFile::Open(LPCWSTR fileName, DWORD* bitRate, DWORD* frameCount, AacStreamConfig* config) {
  Close();
  if (fileName == nullptr || config == nullptr) return eAacNoArgument;
  auto file = std::make_unique<CFileSource>();
  if (!file->Open(fileName)) return eAacOpen;
  const uint64_t size = file->Size();
  const uint32_t want = uint32_t(std::min<uint64_t>(size, kFirstBlock));
  if (want == 0) return eAacOpen;
  std::vector<uint8_t> block(want);
  if (file->ReadAt(0, block.data(), want) != want) return eAacOpen;
  const long first = conversion_detail::FindFirstAdtsFrame(block.data(), want);
  if (first < 0) return eAacOpen;
  std::vector<uint64_t> offsets;
  const int status = conversion_detail::BuildAdtsIndex(*file, uint64_t(first), offsets);
  if (status != 0) return status;
  if (offsets.empty()) return eAacIndex;

  // The configuration comes from the first frame's fixed header and is taken to hold for the whole
  // stream. With h[2] = 0x50 and h[3] = 0x80 the object type is 1 + 1 = 2, the frequency index 4
  // and the channel configuration 2.
  const uint8_t* h = block.data() + first;
  std::memset(config, 0, sizeof(*config));
  config->objectType = (h[2] >> 6) + 1;
  config->samplingFrequencyIndex = (h[2] >> 2) & 15;
  config->coreSampleRate = sonvera::aacdec::SampleRateOfIndex(config->samplingFrequencyIndex);
  config->channelConfiguration = ((h[2] & 1) << 2) | (h[3] >> 6);
  config->channelCount = ChannelsOfConfiguration(config->channelConfiguration);
  config->frameLength = 1024;
  // An ADTS header has no field that announces band replication, so units are counted as 1024
  // samples at the core rate.
  config->sbr = 0;
  config->extensionSampleRate = 0;
  config->transport = AACDEC_TRANSPORT_ADTS;
  config->ascBytes = 0;

  // The average over the whole file, including bytes in front of the first frame: 2000 frames at
  // 48000 Hz last 42.67 s, so a file of 1024000 bytes gives 192000 bits per second. A reserved
  // frequency index without a rate gives 0 instead of a division by zero.
  const double seconds =
      config->coreSampleRate > 0 ? double(offsets.size()) * 1024.0 / config->coreSampleRate : 0.0;
  if (bitRate != nullptr) *bitRate = seconds > 0 ? DWORD(std::llround(double(size) * 8.0 / seconds)) : 0;
  if (frameCount != nullptr) *frameCount = DWORD(offsets.size());
  m_nFirst = uint64_t(first);
  m_offsets = std::move(offsets);
  m_frame.resize(kMaxUnit);
  m_pFile = std::move(file);
  return eAacOk;
}

bool CADTSTransportFile::ReadFrame(DWORD index, AacDecInput* input) {
  if (input == nullptr || m_pFile == nullptr || index >= m_offsets.size()) return false;
  uint8_t header[9];
  const uint64_t at = m_offsets[index];
  // Nine bytes are the longest header, the one with a checksum; without it the header has seven
  // and the last two bytes read already belong to the payload.
  if (m_pFile->ReadAt(at, header, 9) != 9) return false;
  const uint32_t length = conversion_detail::AdtsFrameLength(header);
  const uint32_t headerLength = conversion_detail::AdtsHeaderLength(header);
  // Without this check the unsigned subtraction below would wrap around to a huge payload.
  if (length < headerLength) return false;
  const uint32_t payload = length - headerLength;
  if (payload > m_frame.size()) return false;
  if (m_pFile->ReadAt(at + headerLength, m_frame.data(), payload) != payload) return false;
  AacDecInputReset(input);
  return AacDecInputFill(input, m_frame.data(), payload);
}

// ---------------------------------------------------------------------------
// MP4

CMP4TransportFile::CMP4TransportFile() = default;
CMP4TransportFile::~CMP4TransportFile() { Close(); }

void CMP4TransportFile::Close() {
  m_pFile.reset();
  m_samples.clear();
  m_samples.shrink_to_fit();
  m_sample.clear();
  m_nDuration = 0;
  m_nTimeScale = 0;
  m_trim = conversion_detail::Mp4Trim();
}

// The library's context lives only inside this call; later reads go through m_pFile. On failure
// `config` may already be partly filled, which does no harm in CAACFile::Open: the ADTS attempt
// clears it before filling it, and a final failure ends in Close.
int CMP4TransportFile::Open(LPCWSTR fileName, DWORD* bitRate, DWORD* frameCount, AacStreamConfig* config) {
  Close();
  if (fileName == nullptr || config == nullptr) return eAacNoArgument;
  auto file = std::make_unique<CFileSource>();
  if (!file->Open(fileName)) return eAacOpen;
  // An MP4 file begins with a box of the file format; anything else (an
  // ADTS stream above all) is not handed to the library to guess at.
  uint8_t box[8];
  if (file->ReadAt(0, box, 8) != 8) return eAacOpen;
  static const char* const kFirstBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pdin"};
  bool known = false;
  // The box type stands in bytes 4 to 7, behind the 32-bit box size.
  for (const char* type : kFirstBoxes) known = known || std::memcmp(box + 4, type, 4) == 0;
  if (!known) return eAacOpen;
  // The MPEG-4 file-format library reads the boxes (through the file
  // layer); the samples are read here from the table it built. The edit
  // list is not applied to it: the table stays the track's own, one entry
  // a sample, and the reader passes over what the edit leaves out.
  conversion_detail::CAvFile io;
  if (!io.Open(fileName, media_detail::CTagFile::eRead)) return eAacOpen;
  const sonvera::ffmpeg::Api* av = &conversion_detail::Av();
  // A damaged file is answered with a status; the library's complaints
  // would only go to the standard error.
  av->av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* context = av->avformat_alloc_context();
  if (context == nullptr) return eAacMemory;
  context->pb = io.Context();
  // Marks the byte source as the caller's: closing the context then leaves it to the destructor of
  // `io`.
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av->av_dict_set(&options, "ignore_editlist", "1", 0);
  const int opened = av->avformat_open_input(&context, nullptr, nullptr, &options);  // frees it on failure
  av->av_dict_free(&options);
  if (opened < 0 || context == nullptr) return eAacOpen;
  // Declared after `io` and therefore destroyed before it, so that on every return below the
  // context is closed while its byte source still exists.
  struct Closer {
    const sonvera::ffmpeg::Api* av;
    AVFormatContext*& context;
    ~Closer() { av->avformat_close_input(&context); }
  } closer{av, context};
  // The library names this demuxer with a comma-separated list of formats, hence the search for a
  // part of the name.
  if (context->iformat == nullptr || std::strstr(context->iformat->name, "mp4") == nullptr) return eAacOpen;
  AVStream* track = nullptr;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      track = context->streams[i];
      break;
    }
  }
  if (track == nullptr) return eAacNoSoundTrack;
  const AVCodecParameters* par = track->codecpar;
  // An AudioSpecificConfig needs at least two bytes for its object type, frequency index and
  // channel configuration.
  if (par->codec_id != AV_CODEC_ID_AAC || par->extradata == nullptr || par->extradata_size < 2) return eAacTrack;
  std::memset(config, 0, sizeof(*config));
  if (AacDecConfigFromAsc(par->extradata, uint32_t(par->extradata_size), config) != AACDEC_OK) return eAacTrack;

  const int entries = av->avformat_index_get_entries_count(track);
  if (entries <= 0) return eAacTrack;
  std::vector<conversion_detail::SampleEntry> samples;
  try {
    samples.reserve(size_t(entries));
    for (int i = 0; i < entries; ++i) {
      const AVIndexEntry* e = av->avformat_index_get_entry(track, i);
      // Stops at the first bad entry instead of skipping it: a gap would shift all later units
      // against their place in time.
      if (e == nullptr || e->pos < 0 || e->size < 0) break;
      samples.push_back({uint64_t(e->pos), uint32_t(e->size)});
    }
  } catch (const std::bad_alloc&) {
    return eAacMemory;
  }
  // A file cut short of what its table says keeps the samples it holds.
  samples.resize(conversion_detail::UsableSamples(samples, file->Size(), kMaxUnit));
  if (samples.empty()) return eAacTrack;

  // A time base of 1/44100 gives the scale 44100. Any other numerator leaves 0, and GetSize then
  // relies on the unit count alone.
  m_nTimeScale = track->time_base.num == 1 ? track->time_base.den : 0;
  // The library marks an unknown duration with a negative number, which becomes 0 here.
  m_nDuration = track->duration > 0 ? track->duration : 0;
  m_trim = conversion_detail::FindMp4Trim(*file);
  if (bitRate != nullptr) *bitRate = par->bit_rate > 0 ? DWORD(par->bit_rate) : 0;
  if (frameCount != nullptr) *frameCount = DWORD(samples.size());
  m_samples = std::move(samples);
  m_sample.resize(kMaxUnit);
  m_pFile = std::move(file);
  return eAacOk;
}

bool CMP4TransportFile::ReadFrame(DWORD index, AacDecInput* input) {
  if (input == nullptr || m_pFile == nullptr || index >= m_samples.size()) return false;
  const conversion_detail::SampleEntry& s = m_samples[index];
  // The size is not compared with the buffer here; m_sample has kMaxUnit bytes, the limit Open
  // passes to UsableSamples.
  if (m_pFile->ReadAt(s.offset, m_sample.data(), s.size) != s.size) return false;
  AacDecInputReset(input);
  return AacDecInputFill(input, m_sample.data(), s.size);
}

// ---------------------------------------------------------------------------
// Reader

CAACFile::CAACFile(const OvOSAL::OvString& path) : CFMFile(path) {}

CAACFile::~CAACFile() { Close(); }

// m_pTransport only points at one of the two transports, so it is cleared before their owners are
// reset. Every handle is set to null after its release, which lets Open, its failure paths and the
// destructor call this in any state.
void CAACFile::Close() {
  if (m_pTransport != nullptr) m_pTransport->Close();
  m_pTransport = nullptr;
  m_pMp4.reset();
  m_pAdts.reset();
  if (m_pDecoder != nullptr) AacDecClose(m_pDecoder);
  m_pDecoder = nullptr;
  if (m_pOutput != nullptr) AacDecOutputFree(m_pOutput);
  m_pOutput = nullptr;
  if (m_pInput != nullptr) AacDecInputFree(m_pInput);
  m_pInput = nullptr;
  if (m_pFormat != nullptr) std::free(m_pFormat);
  m_pFormat = nullptr;
  m_nSamplesPerUnit = m_nBitRate = m_nFrameCount = m_nNextUnit = 0;
  m_nSkip = m_nPlayed = 0;
  m_unit.clear();
  m_nUnitIndex = -1;
  std::memset(&m_config, 0, sizeof(m_config));
}

int CAACFile::Open(int, BOOL, DWORD) {
  Close();
  m_pMp4 = std::make_unique<CMP4TransportFile>();
  m_pAdts = std::make_unique<CADTSTransportFile>();
  int status = m_pMp4->Open(m_strPath, &m_nBitRate, &m_nFrameCount, &m_config);
  if (status == eAacOk) {
    m_pTransport = m_pMp4.get();
  } else {
    // The status of the MP4 attempt is dropped here; when both fail, the caller gets the one from
    // the ADTS attempt.
    status = m_pAdts->Open(m_strPath, &m_nBitRate, &m_nFrameCount, &m_config);
    if (status != eAacOk) {
      Close();
      return status;
    }
    m_pTransport = m_pAdts.get();
  }
  auto fail = [this](int code) {
    Close();
    return code;
  };
  // Band replication doubles the output of a unit: a core frame of 1024 samples at 24000 Hz comes
  // out as 2048 samples at 48000 Hz.
  m_nSamplesPerUnit = DWORD(m_config.frameLength) * (m_config.sbr ? 2 : 1);
  if (m_config.channelCount != 1 && m_config.channelCount != 2) return fail(eAacChannels);
  m_pDecoder = AacDecOpen(&m_config);
  if (m_pDecoder == nullptr) return fail(eAacDecoder);
  const int channels = m_config.channelCount;
  const int rate = m_config.sbr ? m_config.extensionSampleRate : m_config.coreSampleRate;
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (m_pFormat == nullptr) return fail(eAacMemory);
  m_pFormat->wFormatTag = WAVE_FORMAT_PCM;
  m_pFormat->nChannels = WORD(channels);
  m_pFormat->nSamplesPerSec = DWORD(rate);
  m_pFormat->wBitsPerSample = 16;
  m_pFormat->nBlockAlign = WORD(channels * 2);
  m_pFormat->nAvgBytesPerSec = DWORD(m_pFormat->nBlockAlign) * DWORD(rate);
  // Room for the doubled frame length is made whether or not band replication is announced;
  // DecodeUnit copies no more than m_unit holds.
  m_pOutput = AacDecOutputCreate(uint32_t(channels), 2 * uint32_t(m_config.frameLength));
  m_pInput = AacDecInputCreate(kMaxUnit);
  if (m_pOutput == nullptr || m_pInput == nullptr) return fail(eAacMemory);
  try {
    // As 16-bit values this is exactly GetBlockAlign bytes, the size Read relies on when it copies
    // out of the buffer.
    m_unit.assign(size_t(channels) * m_nSamplesPerUnit, 0);
  } catch (const std::bad_alloc&) {
    return fail(eAacMemory);
  }
  m_nNextUnit = 0;
  m_nUnitIndex = -1;
  // The stretch the track plays, in the decoder's output samples (an edit
  // counts in the track's time scale, which may be the core rate of a
  // stream with band replication).
  if (IsMp4() && m_pMp4->GetTrim().present) {
    const conversion_detail::Mp4Trim& trim = m_pMp4->GetTrim();
    // A skip of 1024 in a scale of 22050 becomes 2048 samples at an output rate of 44100. The
    // 128-bit product keeps large values from overflowing before the division; a scale of 0 passes
    // the value on unchanged.
    auto output = [&](uint64_t value) {
      return trim.scale == 0 ? value : uint64_t((unsigned __int128)value * uint32_t(rate) / trim.scale);
    };
    m_nSkip = output(trim.skip);
    m_nPlayed = output(trim.length);
  }
  return eAacOk;
}

ULONGLONG CAACFile::GetSize() {
  if (m_pFormat == nullptr) return 0;
  ULONGLONG samples = ULONGLONG(m_nSamplesPerUnit) * ULONGLONG(m_nFrameCount);
  // An MP4 track tells its exact length (without the padding of its last
  // access unit) in its media header; a file cut short holds less.
  if (IsMp4() && m_pMp4->GetMediaDuration() > 0 && m_pMp4->GetTimeScale() > 0) {
    // The media duration is converted to the output rate, since with band replication its scale
    // may be the core rate.
    const ULONGLONG media = ULONGLONG(double(m_pMp4->GetMediaDuration()) * m_pFormat->nSamplesPerSec /
                                      m_pMp4->GetTimeScale());
    samples = std::min(samples, media);
  }
  // 100 units of 1024 make 102400 samples; a media length of 101000 lowers that to 101000, a skip
  // of 2112 leaves 98888, and a played length of 98000 ends at 98000, or 392000 bytes in stereo.
  samples = samples > m_nSkip ? samples - m_nSkip : 0;
  if (m_nPlayed > 0) samples = std::min(samples, m_nPlayed);
  return ULONGLONG(m_pFormat->nChannels) * 2 * samples;
}

DWORD CAACFile::GetBlockAlign() {
  if (m_pFormat == nullptr) return 0;
  return DWORD(m_pFormat->nChannels) * 2 * m_nSamplesPerUnit;
}

// The index is recorded before anything can fail, so a broken unit counts as decoded and stays
// silent instead of being tried again on each read. The buffer is zeroed first because the decoder
// may also deliver fewer values than a full unit.
void CAACFile::DecodeUnit(DWORD index) {
  m_nUnitIndex = LONGLONG(index);
  m_nNextUnit = index + 1;
  std::fill(m_unit.begin(), m_unit.end(), int16_t(0));
  if (!m_pTransport->ReadFrame(index, m_pInput)) return;
  if (AacDecDecode(m_pDecoder, m_pInput, m_pOutput) != AACDEC_OK) return;
  const size_t values = std::min<size_t>(m_pOutput->count, m_unit.size());
  for (size_t i = 0; i < values; ++i) m_unit[i] = conversion_detail::ScaledFloatToPcm16(m_pOutput->samples[i]);
}

DWORD CAACFile::Read(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (m_pTransport == nullptr || destination == nullptr || m_nSamplesPerUnit == 0) return 0;
  const ULONGLONG unitBytes = GetBlockAlign();
  const ULONGLONG size = GetSize();
  if (offset >= size) return 0;
  // Bounding the count by the remaining bytes also makes the narrowing cast lossless.
  if (ULONGLONG(count) > size - offset) count = DWORD(size - offset);
  // Positions of the decoded stream lie behind the samples passed over.
  const ULONGLONG skipped = m_nSkip * m_pFormat->nChannels * 2;
  DWORD written = 0;
  while (written < count) {
    // With 2112 samples skipped in stereo, offset 0 lies at byte 8448; units of 4096 bytes put
    // that in unit 2, at byte 256.
    const ULONGLONG at = skipped + offset + written;
    const ULONGLONG unit = at / unitBytes;
    if (unit >= m_nFrameCount) break;
    if (LONGLONG(unit) != m_nUnitIndex) {
      if (unit != m_nNextUnit) {
        // A jump: the decoder starts afresh two units before, so that the
        // unit asked for comes out as a sequential decode gives it; the
        // first units played behind passed-over priming units are decoded
        // from the track's start, as the sequential decode has them.
        AacDecReset(m_pDecoder);
        // Rounded up to whole units: a skip of 2112 with 1024 samples a unit gives 3. Unit 5 is
        // then decoded from unit 0, unit 6 from unit 4. The units decoded on the way only build up
        // decoder state; each overwrites the last in m_unit.
        const ULONGLONG primingUnits = (m_nSkip + m_nSamplesPerUnit - 1) / m_nSamplesPerUnit;
        const ULONGLONG from = unit > 2 + primingUnits ? unit - 2 : 0;
        for (ULONGLONG u = from; u < unit; ++u) DecodeUnit(DWORD(u));
      }
      DecodeUnit(DWORD(unit));
    }
    const ULONGLONG inUnit = at - unit * unitBytes;
    const DWORD n = DWORD(std::min<ULONGLONG>(unitBytes - inUnit, count - written));
    std::memcpy(destination + written, reinterpret_cast<const BYTE*>(m_unit.data()) + inUnit, n);
    written += n;
  }
  return written;
}

bool CAACFile::ReadTags(CFileInfo* record) {
  if (record == nullptr || m_strPath.CompareNoCase(static_cast<const wchar_t*>(record->GetPath())) != 0) return false;
  bool delivered = false;
  const bool ok = ReadAacTags(record, &delivered);
  // Counted even if reading the tags failed, but not for a record of another file, which returned
  // above.
  if (delivered)
    ++g_crmID3_AAC_Metadata_Available_Yes;
  else
    ++g_crmID3_AAC_Metadata_Available_No;
  return ok;
}
