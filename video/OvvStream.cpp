/*
 * Plays a chunked video file whose header gives size, rate and frame count and whose index gives
 * the byte offset of each frame, a JPEG behind a short prefix. Open and OpenAs store the name,
 * Reset opens the file and reads the header, and Start adds the index and the read buffer, without
 * which GetFrame answers that the stream is not ready. GetFrame turns a time into a frame number,
 * ReadFrameBytes fetches the bytes and Decode unpacks them into one picture that the stream owns
 * and reuses. Free drops all of this but the name, so Reset can open the file again.
 */
#include "video/OvvStream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "foundation/TextCase.h"
#include "platform/crt/Strings.h"
#include "platform/ijl/Ijl.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/kernel/Interlocked.h"
#include "tagtools/ChunkWalker64.h"
#include "video/PackedPicture.h"

namespace {

// One OVV frame is read and decoded at a time in the whole program.
std::mutex g_frameLock;

// Counted in UTF-8 bytes, of which at most 259 are accepted; a letter outside ASCII takes two or
// more.
constexpr size_t kNameBytes = 260;

bool IsId(const ChunkHeader64& chunk, const char* id) { return std::memcmp(chunk.id, id, 8) == 0; }

// Copies the bytes out because a value inside the header need not be aligned for its type. The
// caller makes sure that offset plus size stays within the buffer.
template <class T> T At(const uint8_t* bytes, int offset) {
  T v{};
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

// ReadFile takes a 32-bit count and reports success for a short read at the end of the file, hence
// the range check and the comparison with the bytes received.
bool ReadExactly(HANDLE file, void* out, uint64_t bytes) {
  if (bytes > std::numeric_limits<DWORD>::max()) return false;
  DWORD got = 0;
  return ::ReadFile(file, out, static_cast<DWORD>(bytes), &got, nullptr) && got == bytes;
}

// Puts the file position back after measuring; a negative result means failure.
int64_t FileSize(HANDLE file) {
  const int64_t here = SeekFile64(file, 0, FILE_CURRENT);
  const int64_t end = SeekFile64(file, 0, FILE_END);
  if (here < 0 || SeekFile64(file, here, FILE_BEGIN) != here) return -1;
  return end;
}

}  // namespace

CJpegVideoStream::~CJpegVideoStream() { Free(); }

// Also releases the picture last handed out by GetFrame, so callers must not use that pointer
// afterwards. The name and the open and start counts stay.
void CJpegVideoStream::Free() {
  if (m_file != INVALID_HANDLE_VALUE) ::CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  m_header.reset();
  m_index.clear();
  m_indexRead = false;
  m_buffer.reset();
  m_bufferSize = 0;
  if (m_picture != nullptr) ReleasePackedPicture(m_picture);
  m_picture = nullptr;
  m_nextOffset = -1;
}

HRESULT CJpegVideoStream::Open(const std::wstring& path, int* a, int* b) {
  // A name that does not fit is refused: a cut one would name another file.
  std::string name = sonvera::win32::WideToUtf8(path);
  if (name.size() >= kNameBytes) return E_FAIL;
  m_fileName = std::move(name);
  if (a != nullptr) *a = 0;
  if (b != nullptr) *b = -2;
  return Reset();
}

// Stores the name without touching the file; the first Reset does the opening. Once the open count
// is above 1, only the name already held is accepted, ignoring case.
HRESULT CJpegVideoStream::OpenAs(const std::wstring& path, const GUID*, DWORD) {
  const LONG count = InterlockedIncrement(&m_openCount);
  std::string name = sonvera::win32::WideToUtf8(path);
  if (count > 1 && _stricmp(name.c_str(), m_fileName.c_str()) != 0) return E_FAIL;
  if (name.size() >= kNameBytes) return E_FAIL;
  m_fileName = std::move(name);
  return S_OK;
}

// Returns at once when the file is open with its header read, so GetInfo, GetLength and Start can
// each call it first.
HRESULT CJpegVideoStream::Reset() {
  if (m_file != INVALID_HANDLE_VALUE && m_header) return S_OK;
  Free();
  if (m_fileName.empty()) return E_FAIL;
  const std::wstring path = sonvera::win32::Utf8ToWide(m_fileName);
  m_file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (m_file == INVALID_HANDLE_VALUE || !ReadHeaderAndIndex(false)) {
    Free();
    return E_FAIL;
  }
  return S_OK;
}

// Walks the top chunk's children: the first header chunk gives exactly 64
// bytes, the first index chunk (when asked for) the frame count + 1
// offsets. The header's values are checked here, so that nothing later
// divides by a rate of 0 or sizes a buffer or an index from a damaged count.
bool CJpegVideoStream::ReadHeaderAndIndex(bool index) {
  const int64_t fileSize = FileSize(m_file);
  if (fileSize <= 0) return false;
  ChunkHeader64 root{};
  if (ReadNextChunk(m_file, root, nullptr) == 0 || !IsId(root, "OVRIFF64") ||
      std::memcmp(root.form, "OVJVID64", 8) != 0)
    return false;
  // When Start asks for the index the header is usually loaded already; it is then kept and the
  // walk looks for the index alone.
  bool haveHeader = m_header != nullptr;
  bool haveIndex = false;
  ChunkHeader64 child{};
  while ((!haveHeader || (index && !haveIndex)) && ReadNextChunk(m_file, child, &root) != 0) {
    if (!haveHeader && IsId(child, "OVJVHD64")) {
      if (child.size < uint64_t(kHeaderBytes)) return false;
      std::unique_ptr<uint8_t[]> header(new (std::nothrow) uint8_t[kHeaderBytes]);
      if (!header || !ReadExactly(m_file, header.get(), kHeaderBytes)) return false;
      // The index needs 8 bytes for each frame plus one more entry: a file of 800 bytes can hold
      // at most 99 frames, as 100 offsets fill it completely.
      const int64_t count = At<int64_t>(header.get(), 16);
      const int32_t largest = At<int32_t>(header.get(), 24);
      const double rate = At<double>(header.get(), 40);
      const int32_t width = At<int32_t>(header.get(), 48);
      const int32_t height = At<int32_t>(header.get(), 52);
      // A count whose index could not be in the file, a rate that is no
      // positive number and sizes that are none are refused.
      if (count < 0 || count >= fileSize / 8 || largest < 0 || largest > fileSize || !std::isfinite(rate) ||
          rate <= 0.0 || width <= 0 || height <= 0)
        return false;
      m_frameCount = count;
      m_largestFrame = static_cast<uint32_t>(largest);
      m_framesPerSecond = rate;
      m_width = width;
      m_height = height;
      m_header = std::move(header);
      haveHeader = true;
    } else if (index && !haveIndex && IsId(child, "OVJVFT64")) {
      // The index length is derived from the header's frame count, so the header chunk has to come
      // first.
      if (!haveHeader) return false;
      // Frame n runs from offset n to offset n + 1; the extra entry ends the last frame. The
      // product below cannot overflow because the count was checked against the file size.
      const uint64_t entries = static_cast<uint64_t>(m_frameCount) + 1;
      const uint64_t bytes = entries * 8;
      if (child.size < bytes) return false;
      std::vector<uint64_t> offsets;
      try {
        offsets.resize(entries);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (!ReadExactly(m_file, offsets.data(), bytes)) return false;
      // The frames follow each other in the file: every offset lies in the
      // file, none is before its predecessor, and no frame is longer than
      // the header's largest frame with its prefix.
      for (uint64_t i = 0; i < entries; ++i) {
        if (offsets[i] > static_cast<uint64_t>(fileSize)) return false;
        if (i > 0 && (offsets[i] < offsets[i - 1] ||
                      offsets[i] - offsets[i - 1] > uint64_t(m_largestFrame) + kFramePrefix))
          return false;
      }
      m_index = std::move(offsets);
      haveIndex = true;
    }
  }
  // The walk has moved the file position, so the next frame read must seek.
  m_nextOffset = -1;
  return haveHeader && (!index || haveIndex);
}

HRESULT CJpegVideoStream::GetInfo(SVideoStreamInfo* info) {
  const HRESULT reset = Reset();
  if (reset != S_OK) return reset;
  if (info == nullptr) return E_POINTER;
  info->kind = kKind;
  info->width = m_width;
  info->height = m_height;
  info->framesPerSecond = m_framesPerSecond;
  info->frameCount = m_frameCount;
  return S_OK;
}

HRESULT CJpegVideoStream::Start() {
  bool ok = InterlockedIncrement(&m_startCount) == 1 && Reset() == S_OK;
  if (ok && At<int64_t>(m_header.get(), 8) != 16) ok = ReadHeaderAndIndex(true);
  if (ok) ok = !m_index.empty();
  if (ok) {
    // Large enough for every frame, since the index check limits each one to this size; no frame
    // needs a new allocation.
    m_bufferSize = size_t(m_largestFrame) + kFramePrefix;
    m_buffer.reset(new (std::nothrow) uint8_t[m_bufferSize]);
    ok = m_buffer != nullptr;
  }
  if (ok) {
    m_indexRead = true;
    return S_OK;
  }
  InterlockedDecrement(&m_startCount);
  Free();
  return E_FAIL;
}

// Balances a successful Start; when the count reaches 0 the file, index, buffer and picture go.
HRESULT CJpegVideoStream::Stop() {
  if (InterlockedDecrement(&m_startCount) == 0) Free();
  return S_OK;
}

// Kind 1 gives 0 and kind 2 the whole duration in milliseconds, cut to an integer: 100 frames at
// 30 per second give 3333.
HRESULT CJpegVideoStream::GetLength(int kind, int format, int64_t* out) {
  if (out == nullptr) return E_POINTER;
  if (format != kVideoTimeFormatMs) return kVideoStreamBadTimeFormat;
  const HRESULT reset = Reset();
  if (reset != S_OK) return reset;
  if (kind == 1) {
    *out = 0;
  } else if (kind == 2) {
    *out = static_cast<int64_t>(static_cast<double>(m_frameCount) / m_framesPerSecond * 1000.0);
  } else {
    return E_FAIL;
  }
  return S_OK;
}

// Needs the index and buffer from Start and n from 0 to the frame count minus 1.
bool CJpegVideoStream::ReadFrameBytes(int64_t n, uint32_t* size) {
  const uint64_t offset = m_index[size_t(n)];
  const uint64_t bytes = m_index[size_t(n) + 1] - offset;
  // A frame shorter than its prefix would make the JPEG size computed in Decode wrap around.
  if (bytes < kFramePrefix || bytes > m_bufferSize) return false;
  // Frames played in sequence lie one behind the other, so a seek is needed only after a jump or a
  // failed read.
  if (m_nextOffset != static_cast<int64_t>(offset)) {
    ++m_seeks;
    if (SeekFile64(m_file, static_cast<int64_t>(offset), FILE_BEGIN) != static_cast<int64_t>(offset)) {
      m_nextOffset = -1;
      return false;
    }
  }
  // Marked unknown until the read succeeds, because a failed read can leave the file position
  // anywhere.
  m_nextOffset = -1;
  if (!ReadExactly(m_file, m_buffer.get(), bytes)) return false;
  m_nextOffset = static_cast<int64_t>(offset + bytes);
  *size = static_cast<uint32_t>(bytes);
  return true;
}

bool CJpegVideoStream::Decode(uint32_t size) {
  JPEG_CORE_PROPERTIES props{};
  if (ijlInit(&props) != IJL_OK) return false;
  props.JPGBytes = m_buffer.get() + kFramePrefix;
  props.JPGSizeBytes = size - kFramePrefix;
  // The parameters are read first because the picture must have the JPEG's own size before pixels
  // can be written. The upper limits keep the casts to signed integers positive.
  bool ok = ijlRead(&props, IJL_JBUFF_READPARAMS) == IJL_OK && props.JPGWidth > 0 && props.JPGHeight > 0 &&
            props.JPGWidth <= 0x7FFFFFFF && props.JPGHeight <= 0x7FFFFFFF;
  // A picture of the same size is overwritten by the next frame; another size releases it, and the
  // pointer given out before becomes invalid.
  if (ok && (m_picture == nullptr || m_picture->biWidth != LONG(props.JPGWidth) ||
             m_picture->biHeight != LONG(props.JPGHeight))) {
    if (m_picture != nullptr) ReleasePackedPicture(m_picture);
    m_picture = nullptr;
    // The picture's bytes are counted in 64 bits; one that does not fit a
    // bitmap's 32-bit size is refused by the allocation.
    ok = CreatePackedPicture(&m_picture, int(props.JPGWidth), int(props.JPGHeight), 24) != 0 && m_picture != nullptr;
  }
  if (ok) {
    const uint32_t stride = PackedPictureStride(m_picture->biWidth, 24);
    props.DIBBytes = PackedPicturePixels(m_picture);
    props.DIBWidth = props.JPGWidth;
    // The bitmap's rows go bottom up.
    props.DIBHeight = -static_cast<int>(props.JPGHeight);
    props.DIBChannels = 3;
    props.DIBColor = IJL_BGR;
    // The filler at the end of each row: a width of 5 uses 15 bytes of a 16-byte stride and leaves
    // 1.
    props.DIBPadBytes = stride - props.JPGWidth * 3;
    ok = ijlRead(&props, IJL_JBUFF_READWHOLEIMAGE) == IJL_OK;
  }
  ijlFree(&props);
  return ok;
}

// The returned frame still belongs to the stream and holds its content only until the next decode
// or Free.
HRESULT CJpegVideoStream::GetFrame(int format, int64_t* time, int64_t* duration, const BITMAPINFOHEADER** frame) {
  (void)duration;
  if (frame == nullptr || time == nullptr) return E_POINTER;
  if (m_file == INVALID_HANDLE_VALUE || !m_indexRead || m_index.empty() || !m_buffer) return kVideoStreamNotReady;
  if (format != kVideoTimeFormatMs) return kVideoStreamBadTimeFormat;
  std::lock_guard<std::mutex> hold(g_frameLock);
  // Checked before the conversion, which cuts towards zero and would turn a slightly negative time
  // into frame 0.
  if (*time < 0) return E_FAIL;
  int64_t n = static_cast<int64_t>(static_cast<double>(*time) * m_framesPerSecond / 1000.0);
  // A time exactly at the end shows the last frame: with 250 frames at 25 per second, 10000 ms
  // gives 250 and becomes 249, while 10001 ms also gives 250 but is refused.
  if (n == m_frameCount) {
    int64_t length = 0;
    if (GetLength(2, kVideoTimeFormatMs, &length) == S_OK && length == *time) n = m_frameCount - 1;
  }
  if (n < 0 || n >= m_frameCount) return E_FAIL;
  // An empty frame repeats the nearest earlier one with data.
  while (n >= 0 && m_index[size_t(n) + 1] == m_index[size_t(n)]) --n;
  // Reached when no frame from the start up to the requested one has data.
  if (n < 0) return E_FAIL;
  uint32_t size = 0;
  if (!ReadFrameBytes(n, &size) || !Decode(size)) return E_FAIL;
  *frame = m_picture;
  return S_OK;
}

HRESULT CJpegVideoStream::GetPlugInInfo(SVideoPlugInInfo* info) {
  if (info == nullptr) return E_POINTER;
  info->size = 36;
  info->id = GUID{0xDF8BD175, 0x3A0C, 0x4F58, {0xAA, 0x52, 0x98, 0x61, 0xED, 0x72, 0xD3, 0xF8}};
  info->count = 1;
  info->spare.clear();
  info->formatName = L"OVV";
  info->description = L"Internal OVV Import";
  return S_OK;
}

// Judges by the name's ending alone, ignoring case; the file is not opened.
bool IsOvvPath(const std::wstring& path) {
  return sonvera::text::EndsWithNoCase(path, L".ovv");
}
