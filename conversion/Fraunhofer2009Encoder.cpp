/*
 * Turns 16-bit PCM into an MP3 stream: samples become floats, go to the encoder kit, and the bytes
 * it returns are written straight to a file. Open or OpenOnHandle sets up kit, file and buffers;
 * Encode may then be called repeatedly, and Close drains the kit and finishes the file. Encode and
 * Close share a window of waiting floats in m_samples, bounded by m_offset and m_pending. The
 * static routines edit the parameter block that Open reads, and a table of them is registered for
 * the encoder type.
 */
#include "conversion/Fraunhofer2009Encoder.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "conversion/detail/SettingsBytes.h"
#include "platform/fhmp3/FhMp3.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

using conversion_detail::Get;
using conversion_detail::Put;

namespace {

struct RateRow {
  int bitRate, sampleRate, channels;
};
// Rates up to 64000 are mono, those from 80000 on stereo. GetBitrateAt's index is the position in
// this table, so a row inserted in the middle shifts the indices behind it.
constexpr RateRow kRates[] = {
    {8000, 8000, 1},     {16000, 11025, 1},   {24000, 16000, 1},   {32000, 22050, 1},   {40000, 22050, 1},
    {48000, 24000, 1},   {56000, 32000, 1},   {64000, 44100, 1},   {80000, 24000, 2},   {96000, 32000, 2},
    {112000, 44100, 2},  {128000, 44100, 2},  {144000, 44100, 2},  {160000, 44100, 2},  {192000, 44100, 2},
    {224000, 44100, 2},  {256000, 44100, 2},  {320000, 44100, 2}};

// Atomic, so that the dialog can be installed or removed on one thread while another reads the
// pointer.
std::atomic<CFraunhofer2009Encoder::OptionsDialog> g_optionsDialog{nullptr};

}  // namespace

// Nothing is drained here. Without a Close before it, the final kit calls and the Info frame are
// left out of the file.
CFraunhofer2009Encoder::~CFraunhofer2009Encoder() {
  if (m_file != INVALID_HANDLE_VALUE && m_ownsFile) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  ReleaseKit();
}

void CFraunhofer2009Encoder::ReleaseKit() {
  if (m_kit != nullptr) FhMp3EncFree(m_kit);
  m_kit = nullptr;
}

BOOL CFraunhofer2009Encoder::Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params,
                                  const WAVEFORMATEX* format) {
  // A file left open by an earlier use that was never closed goes first
  // (a caller's handle that was opened for this call stays).
  if (!m_externalHandle && m_file != INVALID_HANDLE_VALUE) {
    if (m_ownsFile) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
  }
  // Kept in a local because the fail lambda clears m_externalHandle, yet must still know whose
  // handle m_file is.
  const bool external = m_externalHandle;
  // Common exit for failures: closes only a file that this call created, and an error of 0 leaves
  // the last error as the failed system call set it.
  auto fail = [this, external](DWORD error) {
    if (!external && m_file != INVALID_HANDLE_VALUE) {
      CloseHandle(m_file);
      m_file = INVALID_HANDLE_VALUE;
    }
    m_externalHandle = false;
    if (error != 0) SetLastError(error);
    return FALSE;
  };
  if (!CMP3Encoder::Open(fileName, tags, params, format) || params == nullptr)
    return fail(ERROR_INVALID_PARAMETER);
  // The conversion to floats below reads 16-bit samples of one or two
  // channels only.
  if (m_bitsPerSample != 16 || (m_channels != 1 && m_channels != 2) || m_sampleRate <= 0)
    return fail(ERROR_INVALID_PARAMETER);

  // A mono source stays mono whatever the block asks for. A stereo source is mixed down only when
  // the block's channel field is 1; other values there keep it stereo.
  int channels = 2;
  m_downMix = false;
  if (m_channels == 1) {
    channels = 1;
  } else if (Get(params, fh_block::kChannels) == 1) {
    channels = 1;
    m_downMix = true;
  }
  // Modes 1 to 5 go to the kit with bit rate 0. Anything else becomes mode 0 with the block's bit
  // rate: mode 3 gives (0, 3), while mode 7 with 128000 gives (128000, 0).
  int rateMode = Get(params, fh_block::kRateMode);
  int bitRate = 0;
  if (rateMode < 1 || rateMode > 5) {
    rateMode = 0;
    bitRate = Get(params, fh_block::kBitRate);
  }
  const int flag = Get(params, fh_block::kKitFlag) != 0 ? 1 : 0;

  // Close leaves the previous kit instance alive, so it has to be freed before FhMp3EncCreate
  // overwrites the pointer.
  ReleaseKit();
  m_kitSampleRate = m_sampleRate;
  m_kitChannels = channels;
  m_kitBitRate = bitRate;
  m_kitRateMode = rateMode;
  // The kit comes before the file because CREATE_ALWAYS empties an existing file; settings the kit
  // rejects thus leave the old file untouched. The sample rate is the source's m_sampleRate, not
  // the one in the block.
  if (FhMp3EncCreate(&m_kit, m_sampleRate, bitRate, channels, flag, rateMode) != FHMP3_OK) {
    m_kit = nullptr;
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (!external) {
    m_file = CreateFileW(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    m_ownsFile = true;
  }
  if (m_file == INVALID_HANDLE_VALUE) return fail(0);
  // The Info frame is written over the stream's first frame at Close, in a
  // disk file where the stream starts (a caller's handle: where it stands);
  // a pipe or a device is written as it comes, without one.
  m_infoFrameAt = -1;
  if (GetFileType(m_file) == FILE_TYPE_DISK) {
    LARGE_INTEGER here{};
    LARGE_INTEGER none{};
    // A move by zero from the current position changes nothing and only reports where the handle
    // stands.
    if (SetFilePointerEx(m_file, none, &here, FILE_CURRENT)) m_infoFrameAt = here.QuadPart;
  }
  // If the kit does not keep a frame for it, -1 makes WriteInfoFrame do nothing, and no audio is
  // overwritten at Close.
  if (m_infoFrameAt >= 0 && FhMp3EncKeepInfoFrame(m_kit) != FHMP3_OK) m_infoFrameAt = -1;
  if (FhMp3EncStart(m_kit, &m_running) != FHMP3_OK) return fail(ERROR_INVALID_FUNCTION);
  try {
    // Swapping with empty vectors gives the old memory back before the new buffers are allocated.
    std::vector<uint8_t>().swap(m_output);
    std::vector<float>().swap(m_samples);
    m_output.assign(kOutputCapacity, 0);
    m_samples.assign(kSampleCapacity, 0.0f);
  } catch (const std::bad_alloc&) {
    return fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  m_offset = 0;
  m_pending = 0;
  int info[6] = {};
  FhMp3EncGetStreamInfo(m_kit, info);  // read once, as the kit expects
  return TRUE;
}

// Stores the handle first and then runs the normal Open, which sees m_externalHandle and skips
// creating a file. The ownership flag is set before that call, but a failed Open never closes the
// handle, even with closeAtEnd.
BOOL CFraunhofer2009Encoder::OpenOnHandle(HANDLE file, CContentInfo* tags, const BYTE* params,
                                          const WAVEFORMATEX* format, BOOL closeAtEnd) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!m_externalHandle && m_file != INVALID_HANDLE_VALUE && m_ownsFile) CloseHandle(m_file);
  m_file = file;
  m_ownsFile = closeAtEnd != FALSE;
  m_externalHandle = true;
  if (Open(L"Dummy", tags, params, format)) return TRUE;
  // The caller's handle stays the caller's when the open fails.
  m_file = INVALID_HANDLE_VALUE;
  m_ownsFile = true;
  return FALSE;
}

bool CFraunhofer2009Encoder::WriteOut(int bytes) {
  // The kit may return no bytes for a call; that counts as success.
  if (bytes <= 0) return true;
  if (m_file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write is a failure too, since the stream would have a gap.
  return WriteFile(m_file, m_output.data(), DWORD(bytes), &written, nullptr) && written == DWORD(bytes);
}

bool CFraunhofer2009Encoder::WriteInfoFrame() {
  // Having no place for the frame is not an error, so Close can still succeed on a pipe.
  if (m_infoFrameAt < 0 || m_kit == nullptr || m_file == INVALID_HANDLE_VALUE) return true;
  std::vector<uint8_t> frame(2880);
  int bytes = 0;
  if (FhMp3EncGetInfoFrame(m_kit, frame.data(), int(frame.size()), &bytes) != FHMP3_OK) return false;
  if (bytes <= 0) return true;
  // Over the first frame, then back to the stream's end, where a caller
  // writing on behind it expects its handle.
  LARGE_INTEGER end{}, none{}, at{};
  at.QuadPart = m_infoFrameAt;
  if (!SetFilePointerEx(m_file, none, &end, FILE_CURRENT)) return false;
  // With a start of 0 and a frame of 417 bytes, for example, an end at 300 means the first frame
  // was never fully written.
  if (end.QuadPart < m_infoFrameAt + bytes) return false;  // the stream is not all there
  if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN)) return false;
  DWORD written = 0;
  const bool ok = WriteFile(m_file, frame.data(), DWORD(bytes), &written, nullptr) && written == DWORD(bytes);
  // The seek stands left of && so that the position is restored even when the write failed.
  return SetFilePointerEx(m_file, end, nullptr, FILE_BEGIN) && ok;
}

// Loops until the input is converted and the kit has taken every waiting float, so nothing stays
// pending after TRUE. After FALSE, part of the input may already be in the file.
BOOL CFraunhofer2009Encoder::Encode(const BYTE* samples, DWORD bytes) {
  if (samples == nullptr || bytes == 0 || m_kit == nullptr || m_samples.empty() || m_output.empty()) return FALSE;
  const int16_t* in = reinterpret_cast<const int16_t*>(samples);
  size_t remaining = bytes / 2;  // 16-bit values not converted yet
  while (remaining > 0 || m_pending > 0) {
    // Waiting floats occupy m_offset up to m_offset + m_pending; new ones are appended behind
    // them, and room is what remains up to the end of the buffer.
    const int room = kSampleCapacity - (m_offset + m_pending);
    float* to = m_samples.data() + m_offset + m_pending;
    int converted = 0;
    if (!m_downMix) {
      const int n = int(std::min<size_t>(remaining, size_t(room)));
      // Scales to -1.0 up to just below 1.0: 16384 becomes 0.5.
      for (int i = 0; i < n; ++i) to[i] = float(in[i]) * (1.0f / 32768.0f);
      in += n;
      remaining -= size_t(n);
      converted = n;
    } else {
      const int n = int(std::min<size_t>(remaining, size_t(room))) / 2;
      // Average and scaling in one division: left 16384 and right 0 give 0.25. The sum is formed
      // as int, so two full-scale samples cannot overflow 16 bits.
      for (int i = 0; i < n; ++i) to[i] = float(int(in[2 * i]) + int(in[2 * i + 1])) / 65536.0f;
      in += 2 * n;
      remaining -= size_t(2 * n);
      converted = n;
    }
    m_pending += converted;

    int left = m_pending;
    int produced = 0;
    if (FhMp3EncEncode(m_kit, m_samples.data() + m_offset, &left, &m_running, kOutputCapacity, m_output.data(),
                       &produced) != FHMP3_OK)
      return FALSE;
    // The kit changes left to the number of floats it did not take; the window moves on by the
    // difference.
    const int taken = m_pending - left;
    m_offset += taken;
    m_pending = left;
    if (m_pending == 0) m_offset = 0;
    if (!WriteOut(produced)) return FALSE;
    // The kit neither took nor gave anything and no room is left for new
    // samples: it would never move again.
    if (taken == 0 && produced == 0 && converted == 0) {
      // Moving the rest to the front makes room again: with offset 18000 and 432 pending, room is
      // 0 before and 18000 after. With the offset already 0 nothing can be gained, and the call
      // fails.
      if (m_offset > 0 && m_pending > 0) {
        std::copy(m_samples.begin() + m_offset, m_samples.begin() + m_offset + m_pending, m_samples.begin());
        m_offset = 0;
      } else {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
      }
    }
  }
  // Counts source bytes, not MP3 bytes, and only for calls that succeeded.
  m_byteCount += bytes;
  return TRUE;
}

BOOL CFraunhofer2009Encoder::Close() {
  bool ok = true;
  if (m_kit != nullptr && !m_output.empty()) {
    // Whatever is pending, then the stream's end, until the kit gives no
    // more bytes.
    for (int rounds = 0;; ++rounds) {
      int left = m_pending;
      int produced = 0;
      if (FhMp3EncEncode(m_kit, m_samples.empty() ? nullptr : m_samples.data() + m_offset, &left, &m_running,
                         kOutputCapacity, m_output.data(), &produced) != FHMP3_OK) {
        ok = false;
        break;
      }
      m_offset += m_pending - left;
      m_pending = left;
      if (m_pending == 0) m_offset = 0;
      if (!WriteOut(produced)) {
        ok = false;
        break;
      }
      // Both must be zero: a call may return bytes with nothing pending, or take samples without
      // returning any.
      if (produced == 0 && m_pending == 0) break;
    }
    // Has to follow the drain, because the current position is taken as the stream's end. It is
    // skipped after an error.
    if (ok && !WriteInfoFrame()) ok = false;
  } else if (m_file == INVALID_HANDLE_VALUE) {
    ok = false;
  }
  // Back to the initial file state, so that the object can be opened again.
  m_offset = m_pending = 0;
  if (m_file != INVALID_HANDLE_VALUE && m_ownsFile) {
    if (!CloseHandle(m_file)) ok = false;
  }
  m_file = INVALID_HANDLE_VALUE;
  m_ownsFile = true;
  m_externalHandle = false;
  m_infoFrameAt = -1;
  // The kit instance stays until the next Open or the destructor.
  return ok ? TRUE : FALSE;
}

// ------------------------------------------------------ the type's routines

void CFraunhofer2009Encoder::InitDefaults(BYTE* params) {
  if (params == nullptr) return;
  Put(params, fh_block::kSampleRate, 44100);
  Put(params, fh_block::kBitRate, 160000);
  Put(params, fh_block::kKitFlag, 1);
  Put(params, fh_block::kRateMode, 0);
  Put(params, fh_block::kChannels, 2);
}

int CFraunhofer2009Encoder::GetBitrateCount() { return int(std::size(kRates)); }

int CFraunhofer2009Encoder::GetBitrateAt(int index) {
  return index >= 0 && index < GetBitrateCount() ? kRates[index].bitRate : 192000;
}

// 64000, for example, stores 44100 Hz and one channel. An unlisted rate such as 100000 ends with
// the defaults (160000, 44100 Hz, stereo) and still returns TRUE.
BOOL CFraunhofer2009Encoder::SetBitrate(int bitRate, BYTE* params) {
  if (params == nullptr) return FALSE;
  for (const RateRow& row : kRates) {
    if (row.bitRate != bitRate) continue;
    Put(params, fh_block::kBitRate, row.bitRate);
    Put(params, fh_block::kSampleRate, row.sampleRate);
    Put(params, fh_block::kChannels, row.channels);
    Put(params, fh_block::kRateMode, 0);
    Put(params, fh_block::kKitFlag, 1);
    return TRUE;
  }
  InitDefaults(params);
  return TRUE;
}

BOOL CFraunhofer2009Encoder::ShowOptions(CWnd* parent, BYTE* params) {
  // Loaded once, so that the null test and the call use the same pointer.
  OptionsDialog dialog = g_optionsDialog.load();
  if (dialog == nullptr || params == nullptr) return FALSE;
  // The dialog works on a copy; the block changes only when it returns true. The stored bit rate
  // is left alone and counts again once the mode is outside 1 to 5.
  int mode = Get(params, fh_block::kRateMode);
  if (!dialog(parent, &mode)) return FALSE;
  Put(params, fh_block::kRateMode, mode);
  return TRUE;
}

void CFraunhofer2009Encoder::SetOptionsDialog(OptionsDialog dialog) { g_optionsDialog = dialog; }

namespace {
// RegisterType is given this table's address, so it has static lifetime.
const EncoderTypeRoutines kFraunhofer = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &CFraunhofer2009Encoder::InitDefaults;
  r.bitrateCount = &CFraunhofer2009Encoder::GetBitrateCount;
  r.bitrateByIndex = &CFraunhofer2009Encoder::GetBitrateAt;
  r.setBitrate = [](int bitRate, BYTE* params) -> int { return CFraunhofer2009Encoder::SetBitrate(bitRate, params); };
  r.showOptionsDialog = &CFraunhofer2009Encoder::ShowOptions;
  // Gives null instead of throwing when memory runs out.
  r.create = []() -> CAudioEncoder* { return new (std::nothrow) CFraunhofer2009Encoder(); };
  return r;
}();
}  // namespace

namespace conversion {
void RegisterFraunhoferEncoder() { CAudioEncoder::RegisterType(eEncFraunhofer, &kFraunhofer); }
void UnregisterFraunhoferEncoder() { CAudioEncoder::RegisterType(eEncFraunhofer, nullptr); }
}  // namespace conversion
