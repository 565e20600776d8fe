/*
 * Passes the sound of a video file through from an outside importer's audio stream. Open needs a
 * controller to be installed first; it has the controller identify the file, creates the importer,
 * gets its stream, and copies the stream information into m_Info, from which format and length are
 * taken. Read and GetBuffer then forward to that stream until Close gives it back.
 */
#include "conversion/OVVAudioFile.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/CodePage.h"

const GUID kIID_VideoImportAudioStream = {0x22F6D80A, 0xE484, 0x4212, {0xB2, 0xCE, 0xFF, 0x71, 0x78, 0xA5, 0x35, 0xFF}};

namespace {

std::atomic<IVideoImportController*> gController{nullptr};

template <typename T>
T Field(const BYTE* info, size_t offset) {
  // Copied rather than cast, since an offset into the byte block need not suit the alignment of T.
  T value;
  std::memcpy(&value, info + offset, sizeof value);
  return value;
}

}  // namespace

IVideoImportController* GetVideoImportController() { return gController.load(); }
void SetVideoImportController(IVideoImportController* controller) { gController.store(controller); }

COVVAudioFile::COVVAudioFile(const OvOSAL::OvString& path) : CFMFile(path) {
  // 18 bytes are a WAVEFORMATEX without extra data; it stays zeroed until Open fills it.
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, 18));
}

COVVAudioFile::~COVVAudioFile() { Close(); }

int COVVAudioFile::Open(int /*mode*/, BOOL /*loadIntoMemory*/, DWORD /*value*/) {
  IVideoImportController* controller = GetVideoImportController();
  if (controller == nullptr || m_pFormat == nullptr) return 2;
  // The path in the ANSI code page, two characters of room beyond the text.
  const int length = m_strPath.GetLength();
  // Ten characters give 24 bytes, of which 22 are offered to the conversion. With an explicit
  // length no terminator is written, so the zero fill supplies it.
  std::vector<char> path(size_t(length) * 2 + 2 + 2, 0);
  if (length > 0 &&
      WideCharToMultiByte(CP_ACP, 0, m_strPath, length, path.data(), int(path.size()) - 2, nullptr, nullptr) == 0)
    return 2;
  GUID classId{};
  if (controller->Identify(path.data(), &classId) <= 0) return 2;
  // What was made stays held until Close, also when a later step fails.
  if (m_pImporter == nullptr && (FAILED(controller->CreateImporter(classId, 1, &m_pImporter)) || m_pImporter == nullptr))
    return 2;
  if (m_pStream == nullptr) {
    void* stream = nullptr;
    if (FAILED(m_pImporter->QueryInterface(kIID_VideoImportAudioStream, &stream)) || stream == nullptr) return 2;
    m_pStream = static_cast<IVideoImportAudioStream*>(stream);
  }
  if (FAILED(m_pStream->Open(path.data(), 0, 0))) return 2;
  // Stricter than FAILED: a positive success code such as S_FALSE is refused too.
  if (m_pStream->Prepare(0, 0) != 0) return 2;
  if (FAILED(m_pStream->GetInfo(m_Info))) return 2;
  m_pFormat->wFormatTag = Field<WORD>(m_Info, kInfoFormat);
  m_pFormat->nChannels = Field<WORD>(m_Info, kInfoFormat + 2);
  m_pFormat->nSamplesPerSec = Field<DWORD>(m_Info, kInfoFormat + 4);
  m_pFormat->nAvgBytesPerSec = Field<DWORD>(m_Info, kInfoFormat + 8);
  m_pFormat->nBlockAlign = Field<WORD>(m_Info, kInfoFormat + 12);
  m_pFormat->wBitsPerSample = Field<WORD>(m_Info, kInfoFormat + 14);
  m_pFormat->cbSize = 0;
  return 0;
}

void COVVAudioFile::Close() {
  // The stream came from the importer, so it is closed and released first.
  if (m_pStream != nullptr) {
    m_pStream->Close();
    m_pStream->Release();
    m_pStream = nullptr;
  }
  if (m_pImporter != nullptr) {
    m_pImporter->Release();
    m_pImporter = nullptr;
  }
}

ULONGLONG COVVAudioFile::GetLength() { return Field<ULONGLONG>(m_Info, kInfoLength); }

DWORD COVVAudioFile::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  return DWORD(Read(LONGLONG(offset), int(count), destination));
}

int COVVAudioFile::Read(LONGLONG position, int count, void* buffer) {
  if (m_pStream == nullptr || buffer == nullptr || count <= 0 || position < 0) return 0;
  // All or nothing: the stream reports no partial count.
  return SUCCEEDED(m_pStream->Read(position, count, buffer)) ? count : 0;
}
