/*
 * Encodes PCM through the Windows Audio Compression Manager into a WAV file of the chosen codec,
 * or a bare stream for MP3. Encode collects input in one ring and converts it in blocks of the
 * size the codec asked for; ConvertBlock puts the result in a second ring, which WritePieces
 * empties in pieces of fixed size. Close converts the remainder, drains the codec and completes
 * the chunk sizes, so a file is finished only after it. Release frees everything without finishing
 * the file and serves the failure paths of Open as well.
 */
#include "conversion/ACMEncoder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "conversion/EncsSetProc.h"

namespace {

constexpr size_t kRingSize = 65535;

// Record offsets count from the start of the settings record, but `params` begins behind its
// 4-byte type word: record offset 4 is params[0].
const WAVEFORMATEX* FormatAt(const BYTE* params, int recordOffset) {
  return reinterpret_cast<const WAVEFORMATEX*>(params + (recordOffset - 4));
}

// The block as a settings record: the routines of AudioEncoder.cpp work on
// records, the dispatch hands the encoders the block behind the type word.
EncoderSettings* RecordOf(BYTE* params) {
  // Valid only for a block that really lies inside an EncoderSettings record; a separate copy of
  // the block has no record in front of it.
  return reinterpret_cast<EncoderSettings*>(params - offsetof(EncoderSettings, params));
}

}  // namespace

void CACMEncoder::InitDefaultSettings(BYTE* params) {
  if (params == nullptr) return;
  // The store keeps only the dialog's last codec and format for this
  // type; it restores them into the process-wide pair.
  CEncsSetProc::Load(eEncAcm, params);
  conversion::AcmInitDefaults(RecordOf(params));
  CEncsSetProc::MarkToSave(eEncAcm);
}

void CACMEncoder::InitMp3DefaultSettings(BYTE* params) {
  if (params != nullptr) conversion::AcmInitMp3Defaults(RecordOf(params));
}

// The index plays no part: the answer is the current bit rate for every value.
int CACMEncoder::GetBitrateByIndex(int) { return conversion::AcmCurrentBitrate(); }

int CACMEncoder::SetBitrate(int bitRate, BYTE* params) {
  // Null must be passed on as null, since RecordOf would turn it into a meaningless address in
  // front of it.
  return conversion::AcmSetBitrate(bitRate, params != nullptr ? RecordOf(params) : nullptr);
}

CACMEncoder::~CACMEncoder() { Close(); }

// Tests by opening a real stream. No driver is named, so the system looks for an installed codec,
// and the flag admits codecs slower than real time, as in Open.
bool CACMEncoder::CanConvert(const WAVEFORMATEX* destination, const WAVEFORMATEX* source) {
  HACMSTREAM stream = nullptr;
  if (acmStreamOpen(&stream, nullptr, const_cast<LPWAVEFORMATEX>(source), const_cast<LPWAVEFORMATEX>(destination),
                    nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
    return false;
  acmStreamClose(stream, 0);
  return true;
}

BOOL CACMEncoder::Open(LPCWSTR fileName, CContentInfo* /*tags*/, const BYTE* params, const WAVEFORMATEX* format) {
  Close();
  if (fileName == nullptr || params == nullptr || format == nullptr) return FALSE;
  m_InputRing.Reset(kRingSize);
  m_OutputRing.Reset(kRingSize);
  m_nInputBytes = 0;
  m_bWriteFailed = false;

  const WAVEFORMATEX* destination = FormatAt(params, conversion::acm_block::kDestinationFormat);
  // The format as far as its extra size says, never past the block's 274
  // bytes.
  const size_t size = destination->wFormatTag == 1 ? 18 : std::min<size_t>(18 + destination->cbSize, 274);
  // The copy keeps the format independent of the caller's block. A PCM format is taken as 18 bytes
  // with its extra size set to 0; an MP3 format with 12 extra bytes takes 30.
  m_DestinationCopy.assign(reinterpret_cast<const BYTE*>(destination), reinterpret_cast<const BYTE*>(destination) + size);
  if (destination->wFormatTag == 1) reinterpret_cast<WAVEFORMATEX*>(m_DestinationCopy.data())->cbSize = 0;
  m_pDestination = reinterpret_cast<const WAVEFORMATEX*>(m_DestinationCopy.data());

  WAVEFORMATEX source = *format;
  if (source.wFormatTag == 1) source.cbSize = 0;
  if (acmStreamOpen(&m_hStream, nullptr, &source, const_cast<LPWAVEFORMATEX>(m_pDestination), nullptr, 0, 0,
                    ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
    m_hStream = nullptr;
    Release();
    return FALSE;
  }
  DWORD sourceBytes = 0;
  // Asks how much source fits one output piece. The answer becomes the size of m_Source and thus
  // the amount Encode waits for before converting.
  if (acmStreamSize(m_hStream, kOutputPiece, &sourceBytes, ACM_STREAMSIZEF_DESTINATION) != MMSYSERR_NOERROR ||
      sourceBytes == 0) {
    Release();
    return FALSE;
  }
  m_Source.assign(sourceBytes, 0);
  m_Output.assign(kOutputPiece, 0);
  m_Header = ACMSTREAMHEADER{};
  m_Header.cbStruct = sizeof(m_Header);
  m_Header.pbSrc = m_Source.data();
  m_Header.cbSrcLength = sourceBytes;
  m_Header.pbDst = m_Output.data();
  m_Header.cbDstLength = kOutputPiece;
  // The prepared header refers to both buffers, so they must not be resized or freed until Release
  // has unprepared it.
  if (acmStreamPrepareHeader(m_hStream, &m_Header, 0) != MMSYSERR_NOERROR) {
    Release();
    return FALSE;
  }
  m_bPrepared = true;
  // Every file begins with the codec's encoding of one block of silence.
  ConvertBlock(sourceBytes, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_BLOCKALIGN);

  // Created only once the codec is ready, so an unusable format does not truncate an existing
  // file. The encoded silence waits in m_OutputRing until the first write.
  m_hFile = mmioOpenW(const_cast<LPWSTR>(fileName), nullptr, MMIO_CREATE | MMIO_WRITE);
  if (m_hFile == nullptr) {
    Release();
    return FALSE;
  }
  // MP3 frames are written without a container. Other formats get a RIFF header whose data chunk
  // stays open, its size being unknown until Close.
  if (m_pDestination->wFormatTag != WAVE_FORMAT_MPEGLAYER3) {
    m_Riff = MMCKINFO{};
    m_Riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    const LONG fmtSize = LONG(18 + m_pDestination->cbSize);
    m_Data = MMCKINFO{};
    m_Data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioCreateChunk(m_hFile, &m_Riff, MMIO_CREATERIFF) != MMSYSERR_NOERROR ||
        mmioCreateChunk(m_hFile, &fmt, 0) != MMSYSERR_NOERROR ||
        mmioWrite(m_hFile, reinterpret_cast<const char*>(m_pDestination), fmtSize) != fmtSize ||
        mmioAscend(m_hFile, &fmt, 0) != MMSYSERR_NOERROR || mmioCreateChunk(m_hFile, &m_Data, 0) != MMSYSERR_NOERROR) {
      Release();
      return FALSE;
    }
    m_bRiff = true;
  }
  return TRUE;
}

// The header is reused, so its lengths and used counts are set anew for each call.
bool CACMEncoder::ConvertBlock(DWORD length, DWORD flags) {
  m_Header.cbSrcLength = length;
  m_Header.cbSrcLengthUsed = 0;
  m_Header.cbDstLength = kOutputPiece;
  m_Header.cbDstLengthUsed = 0;
  if (acmStreamConvert(m_hStream, &m_Header, flags) != MMSYSERR_NOERROR) {
    // A failed conversion is not fatal: encoding goes on without its output.
    return false;
  }
  if (m_Header.cbDstLengthUsed != 0) m_OutputRing.Append(m_Output.data(), m_Header.cbDstLengthUsed);
  return true;
}

// With two and a half pieces in the ring, two are written and the half stays; with `pad` a third
// follows, filled up with zeros. A failed write is remembered so that Close reports it too.
bool CACMEncoder::WritePieces(bool pad) {
  BYTE piece[kOutputPiece];
  while (m_OutputRing.Size() >= kOutputPiece || (pad && m_OutputRing.Size() != 0)) {
    std::memset(piece, 0, sizeof piece);
    m_OutputRing.Take(piece, kOutputPiece);
    if (mmioWrite(m_hFile, reinterpret_cast<const char*>(piece), LONG(kOutputPiece)) != LONG(kOutputPiece)) {
      m_bWriteFailed = true;
      return false;
    }
  }
  return true;
}

BOOL CACMEncoder::Encode(const BYTE* bytes, DWORD count) {
  if (bytes == nullptr || count == 0 || m_hFile == nullptr) return FALSE;
  m_InputRing.Append(bytes, count);
  m_nInputBytes += count;
  const size_t block = m_Source.size();
  // With a block of 4608 bytes and an empty ring, 10000 bytes give two conversions and leave 784
  // for the next call or for Close.
  while (m_InputRing.Size() >= block) {
    if (m_InputRing.Take(m_Source.data(), block) != block) {
      return FALSE;
    }
    ConvertBlock(DWORD(block), ACM_STREAMCONVERTF_BLOCKALIGN);
    if (!WritePieces(false)) return FALSE;
  }
  return TRUE;
}

BOOL CACMEncoder::Close() {
  // Without an open file there is nothing to finish, so a repeated Close succeeds.
  if (m_hFile == nullptr) {
    Release();
    return TRUE;
  }
  bool ok = !m_bWriteFailed;
  if (m_hStream != nullptr && m_bPrepared && (m_InputRing.Size() != 0 || m_OutputRing.Size() != 0)) {
    std::fill(m_Source.begin(), m_Source.end(), BYTE(0));
    // Only the bytes really taken are passed as the length, so the last short block is not
    // extended with silence.
    const size_t rest = m_InputRing.Take(m_Source.data(), m_Source.size());
    ConvertBlock(DWORD(rest), ACM_STREAMCONVERTF_END);
  }
  // A codec may hold more than one piece at the end (an MP3 encoder's
  // last frames); a conversion without source drains it.
  for (int guard = 0; guard < 64 && m_hStream != nullptr && m_bPrepared; ++guard) {
    // A ring that no longer grows shows that the codec is empty; the limit of 64 rounds ends the
    // loop for one that keeps delivering.
    const size_t before = m_OutputRing.Size();
    if (!ConvertBlock(0, ACM_STREAMCONVERTF_END) || m_OutputRing.Size() == before) break;
  }
  if (!WritePieces(true)) ok = false;
  if (m_bRiff) {
    // The audio must be written by now, because ascending takes the chunk size from the file
    // position. The data chunk is closed before the RIFF chunk that encloses it.
    m_Data.dwFlags |= MMIO_DIRTY;
    if (mmioAscend(m_hFile, &m_Data, 0) != MMSYSERR_NOERROR) ok = false;
    m_Riff.dwFlags |= MMIO_DIRTY;
    if (mmioAscend(m_hFile, &m_Riff, 0) != MMSYSERR_NOERROR) ok = false;
  }
  if (mmioClose(m_hFile, 0) != MMSYSERR_NOERROR) ok = false;
  // Cleared so that Release does not close the handle a second time.
  m_hFile = nullptr;
  Release();
  return ok ? TRUE : FALSE;
}

// The header is unprepared while its stream is still open and its buffers still exist; the buffers
// are cleared last.
void CACMEncoder::Release() {
  if (m_hStream != nullptr) {
    if (m_bPrepared) acmStreamUnprepareHeader(m_hStream, &m_Header, 0);
    acmStreamClose(m_hStream, 0);
  }
  m_bPrepared = false;
  m_hStream = nullptr;
  if (m_hFile != nullptr) mmioClose(m_hFile, 0);
  m_hFile = nullptr;
  m_bRiff = false;
  m_InputRing.Clear();
  m_OutputRing.Clear();
  m_Source.clear();
  m_Output.clear();
}
