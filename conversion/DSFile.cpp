#include "conversion/DSFile.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/com/ComApi.h"
#include "platform/dshow/AmStream.h"
#include "platform/dshow/DShowUtil.h"
#include "platform/win32/files/FileSystem.h"

namespace {

constexpr int kErrNoSound = 5;
// Sample frames per block handed to the common source reader.
constexpr DWORD kFramesPerBlock = 4096;

template <class T>
void ReleaseOf(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace

CDSFile::~CDSFile() { Close(); }

void CDSFile::Close() {
  ReleaseOf(m_pSample);
  ReleaseOf(m_pData);
  ReleaseOf(m_pAudio);
  ReleaseOf(m_pStream);
  if (m_bComInitialised) CoUninitialize();
  m_bComInitialised = false;
  if (m_pFormat != nullptr) std::free(m_pFormat);
  m_pFormat = nullptr;
  m_nSize = m_nNext = 0;
  m_bEnded = false;
  m_dBitRate = 0.0;
}

int CDSFile::Open(int, BOOL useAsyncSource, DWORD) {
  Close();
  static std::once_flag registered;
  std::call_once(registered, [] { sonvera::dshow::RegisterMultiMediaStreams(); });
  m_bComInitialised = SUCCEEDED(CoInitialize(nullptr));
  auto fail = [this] {
    Close();
    return kErrNoSound;
  };
  if (FAILED(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                              reinterpret_cast<void**>(&m_pStream))) ||
      FAILED(m_pStream->Initialize(STREAMTYPE_READ, 0, nullptr)) ||
      FAILED(m_pStream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, 0, nullptr)) ||
      FAILED(m_pStream->OpenFile(static_cast<const wchar_t*>(m_strPath), AMMSF_NOCLOCK)))
    return fail();
  // The asynchronous file source in place of the graph's file source. A
  // stream that stands on no graph (the layer's stream decodes the file
  // itself) has no file source to replace.
  HRESULT replaced = S_OK;
  if (useAsyncSource) {
    IGraphBuilder* graph = nullptr;
    if (SUCCEEDED(m_pStream->GetFilterGraph(&graph)) && graph != nullptr) {
      replaced = ReplaceWithAsyncSource(graph);
      graph->Release();
    }
  }
  if (FAILED(m_pStream->SetState(STREAMSTATE_RUN)) || FAILED(replaced)) return fail();
  IMediaStream* media = nullptr;
  if (FAILED(m_pStream->GetMediaStream(MSPID_PrimaryAudio, &media)) || media == nullptr) return fail();
  const HRESULT asked = media->QueryInterface(IID_IAudioMediaStream, reinterpret_cast<void**>(&m_pAudio));
  media->Release();
  WAVEFORMATEX format{};
  if (FAILED(asked) || FAILED(m_pAudio->GetFormat(&format)) || format.wFormatTag != WAVE_FORMAT_PCM ||
      format.wBitsPerSample != 16 || format.nChannels == 0 || format.nSamplesPerSec == 0 || format.nBlockAlign == 0)
    return fail();
  if (FAILED(CoCreateInstance(CLSID_AMAudioData, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioData,
                              reinterpret_cast<void**>(&m_pData))) ||
      FAILED(m_pData->SetFormat(&format)) || FAILED(m_pAudio->CreateSample(m_pData, 0, &m_pSample)))
    return fail();
  STREAM_TIME duration = 0;
  if (FAILED(m_pStream->GetDuration(&duration)) || duration <= 0) return fail();
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (m_pFormat == nullptr) return fail();
  *m_pFormat = format;
  m_pFormat->cbSize = 0;
  // The stated duration in whole sample frames; the decoding may end a
  // little earlier, and the common source reader fills that with silence.
  const ULONGLONG frames = ULONGLONG(duration) * format.nSamplesPerSec / 10000000ull;
  m_nSize = frames * format.nBlockAlign;
  // The bit rate of the file, not of the decoded sound: its size over the
  // stated duration (the decoded rate when the size cannot be read).
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const ULONGLONG bytes = GetFileAttributesExW(static_cast<const wchar_t*>(m_strPath), GetFileExInfoStandard, &data)
                              ? ULONGLONG(data.nFileSizeHigh) << 32 | data.nFileSizeLow
                              : 0;
  m_dBitRate = bytes > 0 ? double(bytes) * 8.0 * 1e7 / double(duration) : double(format.nAvgBytesPerSec) * 8.0;
  return 0;
}

DWORD CDSFile::GetBlockAlign() { return m_pFormat != nullptr ? m_pFormat->nBlockAlign * kFramesPerBlock : 0; }

double CDSFile::GetBitRate() { return m_pFormat != nullptr ? m_dBitRate : 0.0; }

bool CDSFile::SeekTo(ULONGLONG offset) {
  const ULONGLONG frame = offset / m_pFormat->nBlockAlign;
  const ULONGLONG rate = m_pFormat->nSamplesPerSec;
  // The first time that lies in the frame (rounded up, so that it maps to
  // the frame and not the one before).
  const STREAM_TIME time = STREAM_TIME((frame * 10000000ull + rate - 1) / rate);
  if (FAILED(m_pStream->Seek(time))) return false;
  m_nNext = frame * m_pFormat->nBlockAlign;
  m_bEnded = false;
  return true;
}

DWORD CDSFile::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (m_pSample == nullptr || destination == nullptr || count == 0 || offset >= m_nSize) return 0;
  const DWORD align = m_pFormat->nBlockAlign;
  if (offset % align != 0) return 0;
  if (ULONGLONG(count) > m_nSize - offset) count = DWORD(m_nSize - offset);
  count -= count % align;
  if (offset != m_nNext && !SeekTo(offset)) return 0;
  DWORD done = 0;
  while (done < count && !m_bEnded) {
    if (FAILED(m_pData->SetBuffer(count - done, destination + done, 0))) break;
    const HRESULT hr = m_pSample->Update(0, nullptr, nullptr, 0);
    if (hr != S_OK) {
      m_bEnded = true;
      break;
    }
    DWORD actual = 0;
    m_pData->GetInfo(nullptr, nullptr, &actual);
    if (actual == 0) {
      m_bEnded = true;
      break;
    }
    done += actual;
  }
  m_nNext = offset + done;
  return done;
}
