/*
 * Writes audio into the .ovs container, supplies the ADPCM decoder that its reader uses, and fills
 * the settings record with keys, mode and bit rate. Open fixes the unit size and writes a
 * placeholder header, Encode gathers input in m_pending and writes each full unit enciphered, and
 * Close pads the rest and puts the real header over the placeholder. In ADPCM mode the input first
 * passes through an ACM stream, whose output is cut into units in the same way. m_header stays
 * unscrambled while the file is open because enciphering takes its key material from it.
 */
#include "conversion/OVCryptEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

#include "conversion/detail/SettingsBytes.h"
#include "foundation/OvcsContainer.h"
#include "platform/crypt/WinCrypt.h"
#include "platform/msacm/MsAcm.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

using conversion_detail::Get;
using conversion_detail::Put;
// Stores the low 16 bits of the value, low byte first.
void Put16(BYTE* p, int offset, unsigned v) {
  p[offset] = BYTE(v & 0xFF);
  p[offset + 1] = BYTE((v >> 8) & 0xFF);
}

// In mode order: index 0 is the rate of mode 1, index 3 that of mode 4. OvcsSetBitrate repeats
// these numbers, so the two must change together.
constexpr int kRates[] = {1411200, 354872, 160000, 80000};
constexpr int kOffCipher = 12, kOffCompression = 16, kOffSettings = 20, kOffLongKey = 68, kOffShortKey = 164,
              kOffChain = 196, kOffLongLength = 324, kOffShortLength = 326, kOffBlocks = 328, kOffLastLength = 332,
              kOffFormat = 336;
// From offset 68 this reaches to 195 and so covers both the 96-byte long key field and the 32-byte
// short key field behind it. From 196 it ends at 323, just before the key lengths.
constexpr int kKeyArea = 128;
// The header's cipher kind and its compressions (none, Microsoft ADPCM).
constexpr int32_t kCipherKind = 1, kCompressionNone = 0, kCompressionAdpcm = 2;
// Open multiplies smaller units up to about this many bytes; larger ones stay as they are.
constexpr int kUnitTarget = 8096;

bool SystemRandom(BYTE* buffer, DWORD size) {
  HCRYPTPROV provider = 0;
  // CRYPT_VERIFYCONTEXT asks for a temporary context, so no stored key container has to exist for
  // the user.
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return false;
  const bool ok = CryptGenRandom(provider, size, buffer) != FALSE;
  CryptReleaseContext(provider, 0);
  return ok;
}

// Stops at the last byte of the field even without a terminating zero, so a 96-byte field gives 95
// at most.
size_t KeyLength(const BYTE* params, int offset, int room) {
  const char* text = reinterpret_cast<const char*>(params + offset);
  size_t n = 0;
  while (n < size_t(room) - 1 && text[n] != 0) ++n;
  return n;
}

}  // namespace

int LeastCommonMultiple(int a, int b) {
  if (a == 0 || b == 0) return 0;
  return std::lcm(a, b);
}

WAVEFORMATEX* AcmGetAdpcmFormat() {
  ACMFORMATTAGDETAILSW tag{};
  tag.cbStruct = sizeof tag;
  tag.dwFormatTag = WAVE_FORMAT_ADPCM;
  DWORD size = 64;
  DWORD standard = 0;
  if (acmFormatTagDetailsW(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG) == MMSYSERR_NOERROR) {
    // The allocation must hold the largest format of the tag, extra bytes included, because
    // acmFormatDetailsW fills it in place.
    if (tag.cbFormatSize > size) size = tag.cbFormatSize;
    standard = tag.cStandardFormats;
  }
  if (standard == 0) return nullptr;
  auto* format = static_cast<WAVEFORMATEX*>(std::calloc(1, size));
  if (format == nullptr) return nullptr;
  ACMFORMATDETAILSW details{};
  details.cbStruct = sizeof details;
  // Indexes count from 0, so the last of `standard` formats is one less. Zero formats has already
  // returned null above, which keeps this from wrapping round.
  details.dwFormatIndex = standard - 1;
  details.dwFormatTag = WAVE_FORMAT_ADPCM;
  details.pwfx = format;
  details.cbwfx = size;
  if (acmFormatDetailsW(nullptr, &details, ACM_FORMATDETAILSF_INDEX) != MMSYSERR_NOERROR) {
    std::free(format);
    return nullptr;
  }
  return format;
}

namespace {

// The decoder's target, whatever the stored format says: 44100 samples of 4 bytes make the 176400
// bytes per second.
const WAVEFORMATEX kPcmOut = [] {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.nAvgBytesPerSec = 176400;
  f.nBlockAlign = 4;
  f.wBitsPerSample = 16;
  return f;
}();

// The container keeps the stored format without its extra bytes; a
// standard Microsoft ADPCM format is whole again with the standard
// coefficient sets and the samples a block of its size holds.
ADPCMWAVEFORMAT FullAdpcmFormat(const WAVEFORMATEX& stored) {
  static const ADPCMCOEFSET kCoefficients[7] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                {240, 0}, {460, -208}, {392, -232}};
  ADPCMWAVEFORMAT f{};
  f.wfx = stored;
  // The extra bytes are two 16-bit fields and seven coefficient pairs of 4 bytes: 4 + 28 = 32.
  f.wfx.cbSize = 32;
  const int channels = stored.nChannels ? stored.nChannels : 1;
  const int header = 7 * channels;
  // Each channel has a 7-byte block header that carries two samples; the rest holds 4 bits per
  // sample. A stereo block of 2048 bytes gives (2048 - 14) * 8 / 8 + 2 = 2036. A block no longer
  // than its headers gives 0.
  f.wSamplesPerBlock = WORD(stored.nBlockAlign > header ? (stored.nBlockAlign - header) * 8 / (4 * channels) + 2 : 0);
  f.wNumCoef = 7;
  std::memcpy(f.aCoef, kCoefficients, sizeof kCoefficients);
  return f;
}

}  // namespace

struct OvcsDecoder {
  HACMSTREAM stream = nullptr;
};

namespace {

// Decodes stored ADPCM blocks for the container's reader. It keeps no state of its own; each
// decoder carries its ACM stream and has to come back through FreeDecoder.
class COvcsAcmCodec : public IOvcsCodec {
 public:
  int DecodedSize(const WAVEFORMATEX& stored, unsigned storedBytes) override {
    // The ACM can only size a conversion on an open stream, so a decoder is made for the question
    // and freed at once. 0 means that the size is not known.
    OvcsDecoder* d = MakeDecoder(stored, storedBytes);
    if (d == nullptr) return 0;
    DWORD out = 0;
    const bool ok = acmStreamSize(d->stream, storedBytes, &out, ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR;
    FreeDecoder(d);
    return ok ? int(out) : 0;
  }
  OvcsDecoder* MakeDecoder(const WAVEFORMATEX& stored, unsigned /*storedBytes*/) override {
    if (stored.wFormatTag != WAVE_FORMAT_ADPCM) return nullptr;
    ADPCMWAVEFORMAT source = FullAdpcmFormat(stored);
    WAVEFORMATEX out = kPcmOut;
    // The pointer owns the structure until the stream is open, so a failed open does not leak it.
    std::unique_ptr<OvcsDecoder> d(new (std::nothrow) OvcsDecoder());
    if (d == nullptr) return nullptr;
    if (acmStreamOpen(&d->stream, nullptr, &source.wfx, &out, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
        MMSYSERR_NOERROR)
      return nullptr;
    // The container's codec interface hands the decoder back to FreeDecoder.
    return d.release();
  }
  void FreeDecoder(OvcsDecoder* decoder) override {
    if (decoder == nullptr) return;
    if (decoder->stream != nullptr) acmStreamClose(decoder->stream, 0);
    delete decoder;
  }
  bool DecodeBlock(OvcsDecoder* decoder, BYTE* buffer, unsigned storedBytes, unsigned decodedBytes) override {
    if (decoder == nullptr || buffer == nullptr) return false;
    // The decoded bytes go back into the same buffer, which must have room for `decodedBytes`. The
    // input is copied first so that the output cannot overwrite what is still to be read.
    std::vector<BYTE> source(buffer, buffer + storedBytes);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = source.data();
    h.cbSrcLength = storedBytes;
    h.pbDst = buffer;
    h.cbDstLength = decodedBytes;
    if (acmStreamPrepareHeader(decoder->stream, &h, 0) != MMSYSERR_NOERROR) return false;
    const bool ok = acmStreamConvert(decoder->stream, &h, ACM_STREAMCONVERTF_BLOCKALIGN) == MMSYSERR_NOERROR;
    const DWORD used = h.cbDstLengthUsed;
    acmStreamUnprepareHeader(decoder->stream, &h, 0);
    if (!ok) return false;
    // A short result is filled up with zeros, silence in 16-bit PCM, so the caller never sees
    // leftover stored bytes.
    if (used < decodedBytes) std::memset(buffer + used, 0, decodedBytes - used);
    return true;
  }
};

COvcsAcmCodec g_codec;

}  // namespace

void conversion::RegisterOvcsCodec() { OvcsSetCodec(&g_codec); }

bool OvcsRandomFill(BYTE* buffer, unsigned size) {
  if (buffer == nullptr) return false;
  // A size of 0 succeeds without asking the random source.
  return size == 0 || SystemRandom(buffer, size);
}

bool OvcsRandomText(char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = 0;
  unsigned filled = 0;
  BYTE pool[64];
  // The last byte is kept for the terminator: a size of 32 gives 31 characters. Rejected bytes can
  // leave a pool short, so the loop draws new pools until the text is full.
  while (filled + 1 < size) {
    if (!SystemRandom(pool, sizeof pool)) {
      buffer[0] = 0;
      return false;
    }
    // 96 characters, 32..127; bytes above 191 are dropped so every
    // character is as likely as any other.
    for (BYTE b : pool) {
      if (filled + 1 >= size) break;
      // 192 is twice 96, so exactly two byte values lead to each character. Byte 100 gives 32 + 4
      // = 36, and so does byte 4.
      if (b < 192) buffer[filled++] = char(32 + b % 96);
    }
  }
  buffer[filled] = 0;
  return true;
}

void OvcsInitDefaultSettings(BYTE* params) {
  if (params == nullptr) return;
  // If the random source fails, the text is left empty; Open refuses a record in which both key
  // texts are empty.
  OvcsRandomText(reinterpret_cast<char*>(params + ovcs_block::kShortKey), ovcs_block::kShortKeySize);
  OvcsRandomText(reinterpret_cast<char*>(params + ovcs_block::kLongKey), ovcs_block::kLongKeySize);
  Put(params, ovcs_block::kMode, 1);
  Put(params, ovcs_block::kBitRate, 1411200);
}

int OvcsGetBitrateCount() { return 4; }

int OvcsGetBitrateByIndex(int index) { return index >= 0 && index < 4 ? kRates[index] : 0; }

int OvcsSetBitrate(int bitRate, BYTE* params) {
  if (params == nullptr) return 0;
  int mode = 1;
  switch (bitRate) {
    case 80000: mode = 4; break;
    case 160000: mode = 3; break;
    case 354872: mode = 2; break;
    // Unknown rates become mode 1, and the stored rate is replaced too, so that mode and rate
    // agree.
    default: bitRate = 1411200; break;
  }
  Put(params, ovcs_block::kMode, mode);
  Put(params, ovcs_block::kBitRate, bitRate);
  return 0;
}

// What one ADPCM encoding owns. The prepared header points into `source` and `destination`, so
// neither vector may be resized while it is in use. Copying is deleted because two owners would
// close the same stream and free the same format.
struct COVCryptEncoder::Adpcm {
  HACMSTREAM stream = nullptr;
  WAVEFORMATEX* format = nullptr;
  ACMSTREAMHEADER header{};
  bool prepared = false;
  std::vector<BYTE> source;       // one conversion's input
  std::vector<BYTE> destination;  // one conversion's output
  std::vector<BYTE> output;       // converted bytes not yet a whole unit
  DWORD sourceLength = 0;         // input bytes of one conversion
  DWORD inputPerUnit = 0;

  Adpcm() = default;
  Adpcm(const Adpcm&) = delete;
  Adpcm& operator=(const Adpcm&) = delete;
  ~Adpcm() {
    // The header must be released while its stream is still open, hence before the close.
    if (prepared) acmStreamUnprepareHeader(stream, &header, 0);
    if (stream != nullptr) acmStreamClose(stream, 0);
    std::free(format);
  }
};

COVCryptEncoder::COVCryptEncoder() = default;
COVCryptEncoder::~COVCryptEncoder() { Close(); }

bool COVCryptEncoder::OpenAdpcm(const WAVEFORMATEX& input, int& storedStep, DWORD& inputStep) {
  std::unique_ptr<Adpcm> adpcm(new (std::nothrow) Adpcm());
  if (adpcm == nullptr) return false;
  adpcm->format = AcmGetAdpcmFormat();
  WAVEFORMATEX from = input;
  if (adpcm->format == nullptr || acmStreamOpen(&adpcm->stream, nullptr, &from, adpcm->format, nullptr, 0, 0,
                                                ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
    // Cleared so that the destructor does not close a stream that never opened.
    adpcm->stream = nullptr;
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  storedStep = adpcm->format->nBlockAlign;
  // The last check matters to BuildHeader, which copies the format with its extra bytes into the
  // end of the fixed-size header.
  if (storedStep == 0 ||
      acmStreamSize(adpcm->stream, DWORD(storedStep), &inputStep, ACM_STREAMSIZEF_DESTINATION) != MMSYSERR_NOERROR ||
      inputStep == 0 || 18u + adpcm->format->cbSize > unsigned(kOvcsHeaderSize - kOffFormat)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  // Handed over only after every check. From here on a non-null m_adpcm is what tells the other
  // methods to take the ADPCM path.
  m_adpcm = std::move(adpcm);
  return true;
}

bool COVCryptEncoder::PrepareAdpcm(DWORD unitSize, DWORD inputPerUnit) {
  Adpcm& a = *m_adpcm;
  a.inputPerUnit = inputPerUnit;
  // Asks how much input yields one unit of output. The answer, sourceLength, is the amount Encode
  // collects before each conversion.
  if (acmStreamSize(a.stream, unitSize, &a.sourceLength, ACM_STREAMSIZEF_DESTINATION) != MMSYSERR_NOERROR ||
      a.sourceLength == 0)
    return false;
  try {
    a.source.assign(std::max<DWORD>(a.sourceLength, inputPerUnit), 0);
    a.destination.assign(std::max<DWORD>(unitSize, inputPerUnit), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  a.header.cbStruct = sizeof a.header;
  a.header.pbSrc = a.source.data();
  a.header.cbSrcLength = DWORD(a.source.size());
  a.header.pbDst = a.destination.data();
  a.header.cbDstLength = DWORD(a.destination.size());
  if (acmStreamPrepareHeader(a.stream, &a.header, 0) != MMSYSERR_NOERROR) return false;
  // Set only after success, since the destructor unprepares the header on the strength of it.
  a.prepared = true;
  // Primed with an empty conversion that starts the stream.
  a.header.cbSrcLength = 0;
  acmStreamConvert(a.stream, &a.header, ACM_STREAMCONVERTF_START);
  return true;
}

bool COVCryptEncoder::BuildHeader(const BYTE* params, size_t longKey, size_t shortKey, unsigned blocksPerUnit,
                                  const WAVEFORMATEX& format, unsigned extra) {
  std::memset(m_header, 0, sizeof m_header);
  std::memcpy(m_header, "OVCS", 4);
  Put(m_header, 4, int32_t(kOvcsVersion));
  Put(m_header, 8, kOvcsHeaderSize);
  Put16(m_header, kOffLongLength, unsigned(longKey));
  Put16(m_header, kOffShortLength, unsigned(shortKey));
  // The random fill has to come before the key copies. It leaves random bytes instead of zeros
  // behind a key shorter than its field; the true lengths are stored separately.
  if (!OvcsRandomFill(m_header + kOffLongKey, kKeyArea) || !OvcsRandomFill(m_header + kOffChain, kKeyArea))
    return false;
  std::memcpy(m_header + kOffLongKey, params + ovcs_block::kLongKey, longKey);
  std::memcpy(m_header + kOffShortKey, params + ovcs_block::kShortKey, shortKey);
  // 48 bytes from offset 20 end at 67, right before the long key.
  std::memcpy(m_header + kOffSettings, params + ovcs_block::kHeaderCopy, ovcs_block::kHeaderCopySize);
  Put16(m_header, kOffBlocks, blocksPerUnit);
  Put(m_header, kOffCipher, kCipherKind);
  if (m_adpcm != nullptr) {
    Put(m_header, kOffCompression, kCompressionAdpcm);
    std::memcpy(m_header + kOffFormat, m_adpcm->format, 18u + m_adpcm->format->cbSize);
  } else {
    Put(m_header, kOffCompression, kCompressionNone);
    std::memcpy(m_header + kOffFormat, &format, 18u + extra);
    // Overwrites the size field just copied with the format, at its offset 16. For PCM `extra` is
    // 0, so a stray value there does not reach the file.
    Put16(m_header, kOffFormat + 16, extra);
  }
  return true;
}

BOOL COVCryptEncoder::Open(LPCWSTR fileName, CContentInfo* /*tags*/, const BYTE* params, const WAVEFORMATEX* format) {
  // Opening again finishes the previous file first, including its last unit and header.
  if (m_file != INVALID_HANDLE_VALUE) Close();
  if (fileName == nullptr || params == nullptr || format == nullptr) return FALSE;
  const int mode = Get(params, ovcs_block::kMode);
  if (mode < ovcs_block::eModePcm || mode > ovcs_block::eModeLastOffered) return FALSE;
  // Modes 3 and 4 are valid settings, so they get their own error instead of a plain refusal.
  if (mode > ovcs_block::eModeAdpcm) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const size_t n = KeyLength(params, ovcs_block::kLongKey, ovcs_block::kLongKeySize);
  const size_t s = KeyLength(params, ovcs_block::kShortKey, ovcs_block::kShortKeySize);
  const int L = int(n + s);
  // The stored format is the input's with its extra bytes (none for PCM,
  // whatever its size field says); they must fit the header.
  const unsigned extra = format->wFormatTag == WAVE_FORMAT_PCM ? 0u : format->cbSize;
  if (L == 0 || format->nBlockAlign == 0 || 18u + extra > unsigned(kOvcsHeaderSize - kOffFormat)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // d: the stored bytes of one step; `step` the input bytes that give them.
  int d = format->nBlockAlign;
  DWORD step = DWORD(d);
  if (mode == ovcs_block::eModeAdpcm && !OpenAdpcm(*format, d, step)) return FALSE;
  // A unit must hold whole blocks and whole repeats of the joined key length. With 4-byte blocks
  // and keys of 95 and 31 characters, L is 126 and the common multiple 252.
  int e = LeastCommonMultiple(d, L);
  // Rounds to the multiple nearest the target: (126 + 8096) / 252 = 32, so 252 becomes 8064. The
  // factor is at least 1, because e is below the target here.
  if (e < kUnitTarget) e = e * ((e / 2 + kUnitTarget) / e);
  // The header has 16 bits for this count; in the example it is 8064 / 126 = 64.
  if (e / L > 0xFFFF) {
    m_adpcm.reset();
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The product is formed in 64 bits so that it cannot overflow. The division leaves no remainder
  // because e is a multiple of d; for PCM the result equals e.
  const DWORD inputPerUnit = DWORD(uint64_t(e) * step / DWORD(d));
  if (m_adpcm != nullptr && !PrepareAdpcm(DWORD(e), inputPerUnit)) {
    m_adpcm.reset();
    return FALSE;
  }

  // CREATE_ALWAYS empties an existing file, so the settings, format and codec are checked before
  // this point.
  m_file = CreateFileW(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) {
    m_adpcm.reset();
    return FALSE;
  }
  if (!BuildHeader(params, n, s, unsigned(e / L), *format, extra)) {
    // m_total is still 0 and nothing is pending, so Close writes neither a unit nor a header here.
    Close();
    return FALSE;
  }
  m_mode = mode;
  m_unitSize = unsigned(e);
  m_inputPerUnit = unsigned(inputPerUnit);
  m_total = 0;
  m_failed = false;
  m_pending.clear();
  // Encode never holds more than this, so the buffer need not grow while encoding.
  m_pending.reserve(m_adpcm != nullptr ? m_adpcm->sourceLength : m_unitSize);

  // A placeholder until Close knows the last unit's length.
  const BYTE zeros[kOvcsHeaderSize] = {};
  DWORD written = 0;
  if (!WriteFile(m_file, zeros, kOvcsHeaderSize, &written, nullptr) || written != DWORD(kOvcsHeaderSize)) {
    Close();
    return FALSE;
  }
  return TRUE;
}

bool COVCryptEncoder::Convert(DWORD bytes, bool last) {
  Adpcm& a = *m_adpcm;
  // `bytes` must not exceed the pending input or the size of `source`. The copy is needed because
  // the prepared header points at `source`, not at m_pending.
  std::memcpy(a.source.data(), m_pending.data(), bytes);
  m_pending.erase(m_pending.begin(), m_pending.begin() + bytes);
  a.header.cbSrcLength = bytes;
  a.header.cbDstLengthUsed = 0;
  DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN;
  // Replaces the block-align flag instead of joining it, so the final conversion may also take
  // input that does not fill a block.
  if (last) flags = ACM_STREAMCONVERTF_END;
  if (acmStreamConvert(a.stream, &a.header, flags) != MMSYSERR_NOERROR) return false;
  a.output.insert(a.output.end(), a.destination.begin(), a.destination.begin() + a.header.cbDstLengthUsed);
  size_t from = 0;
  while (a.output.size() - from >= m_unitSize) {
    if (!WriteUnit(a.output.data() + from)) return false;
    from += m_unitSize;
  }
  // Less than a unit stays behind, to be joined by the next conversion or padded by Close.
  a.output.erase(a.output.begin(), a.output.begin() + from);
  return true;
}

// Enciphers in place, so the caller's buffer no longer holds the plain data afterwards. It must
// have m_unitSize bytes; a short write counts as failure.
bool COVCryptEncoder::WriteUnit(BYTE* unit) {
  if (OvcsEncipherBlock(m_header, unit, m_unitSize) != 0) return false;
  DWORD written = 0;
  return WriteFile(m_file, unit, m_unitSize, &written, nullptr) && written == m_unitSize;
}

BOOL COVCryptEncoder::Encode(const BYTE* samples, DWORD bytes) {
  if (samples == nullptr || bytes == 0 || m_file == INVALID_HANDLE_VALUE || m_failed) return FALSE;
  // Counts input bytes in both modes, before any conversion; Close derives the length of the last
  // unit from it.
  m_total += bytes;
  DWORD at = 0;
  if (m_adpcm != nullptr) {
    const DWORD chunk = m_adpcm->sourceLength;
    while (at < bytes) {
      const DWORD take = std::min<DWORD>(bytes - at, DWORD(chunk - m_pending.size()));
      m_pending.insert(m_pending.end(), samples + at, samples + at + take);
      at += take;
      if (m_pending.size() == chunk && !Convert(chunk, false)) {
        m_failed = true;
        return FALSE;
      }
    }
    return TRUE;
  }
  while (at < bytes) {
    // With units of 8064 bytes, a call with 10000 writes one unit and leaves 1936 pending for the
    // next call or Close.
    const DWORD take = std::min<DWORD>(bytes - at, DWORD(m_unitSize - m_pending.size()));
    m_pending.insert(m_pending.end(), samples + at, samples + at + take);
    at += take;
    if (m_pending.size() == m_unitSize) {
      if (!WriteUnit(m_pending.data())) {
        // The failure sticks: later calls are refused, and Close skips the remaining data and the
        // header, so the zero placeholder stays in the file.
        m_failed = true;
        return FALSE;
      }
      m_pending.clear();
    }
  }
  return TRUE;
}

BOOL COVCryptEncoder::Close() {
  if (m_file == INVALID_HANDLE_VALUE) {
    m_adpcm.reset();
    return TRUE;
  }
  bool ok = !m_failed;
  if (ok && m_adpcm != nullptr) {
    // The rest of the input as the end of the stream, then the last
    // converted bytes as one zero-padded unit.
    ok = m_pending.empty() || Convert(DWORD(m_pending.size()), true);
    std::vector<BYTE>& rest = m_adpcm->output;
    if (ok && !rest.empty()) {
      rest.resize(m_unitSize, 0);
      ok = WriteUnit(rest.data());
    }
  } else if (ok && !m_pending.empty()) {
    // The padding cannot be told from audio in the file itself; the last unit's length in the
    // header marks where the input ended.
    m_pending.resize(m_unitSize, 0);
    ok = WriteUnit(m_pending.data());
  }
  // With no input the placeholder stays and Close still succeeds.
  if (ok && m_total > 0) {
    const unsigned rest = unsigned(m_total % m_inputPerUnit);
    // Measured in input bytes: 10000 bytes in units of 8064 give 1936. A total of 16128 leaves no
    // remainder, which means a full last unit, so 8064 is stored instead of 0.
    Put(m_header, kOffLastLength, int32_t(rest == 0 ? m_inputPerUnit : rest));
    BYTE header[kOvcsHeaderSize];
    std::memcpy(header, m_header, sizeof header);
    // Scrambles a copy, and only now, because every WriteUnit call needed the plain header.
    OvcsHeaderScramble(header);
    LARGE_INTEGER start;
    start.QuadPart = 0;
    DWORD written = 0;
    ok = SetFilePointerEx(m_file, start, nullptr, FILE_BEGIN) &&
         WriteFile(m_file, header, kOvcsHeaderSize, &written, nullptr) && written == DWORD(kOvcsHeaderSize);
  }
  if (!CloseHandle(m_file)) ok = false;
  m_file = INVALID_HANDLE_VALUE;
  // Swapping with an empty vector gives the memory back, which clear would not do.
  std::vector<BYTE>().swap(m_pending);
  m_adpcm.reset();
  // Removes the key texts from the object, which can then be opened again.
  std::memset(m_header, 0, sizeof m_header);
  m_total = 0;
  m_unitSize = 0;
  m_failed = false;
  return ok ? TRUE : FALSE;
}
