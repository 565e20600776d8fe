#pragma once
// The Fraunhofer MP3 encoder (type 19): 32-bit float samples through the
// Fraunhofer encoder kit (platform/fhmp3), whose MP3 stream the encoder
// writes to the file itself. Besides the conversion road it can write to a
// handle of its caller (OpenOnHandle). A stream written where it can be
// returned to (a disk file) starts with LAME's Info frame, written over the
// kit's empty first frame at Close, so that decoders drop the encoder's
// delay and padding and find the length.

#include <cstdint>
#include <vector>

#include "conversion/LameMP3Encoder.h"

struct FhMp3Encoder;
class CWnd;

// The type-19 parameter block: five little-endian 32-bit fields.
namespace fh_block {
constexpr int kSampleRate = 0, kBitRate = 4, kKitFlag = 8, kRateMode = 12, kChannels = 16;
constexpr unsigned kSize = 20;
}  // namespace fh_block

class CFraunhofer2009Encoder : public CMP3Encoder {
 public:
  static constexpr int kSampleCapacity = 18432;
  static constexpr int kOutputCapacity = 4096;

  CFraunhofer2009Encoder() = default;
  ~CFraunhofer2009Encoder() override;

  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  // Encodes into the caller's open file; with `closeAtEnd` the encoder
  // closes it at Close. No file is created.
  BOOL OpenOnHandle(HANDLE file, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format,
                    BOOL closeAtEnd);
  // Interleaved 16-bit PCM in whole frames.
  BOOL Encode(const BYTE* samples, DWORD bytes) override;
  // Drains the kit and closes an owned file; true when every write and
  // kit call succeeded.
  BOOL Close() override;
  int GetType() override { return eEncFraunhofer; }

  // What Open handed to the kit (tests and the time-shift's display).
  int GetKitSampleRate() const { return m_kitSampleRate; }
  int GetKitChannels() const { return m_kitChannels; }
  int GetKitBitRate() const { return m_kitBitRate; }
  int GetKitRateMode() const { return m_kitRateMode; }
  bool IsDownMixing() const { return m_downMix; }

  // ---- the type's routines ----
  static void InitDefaults(BYTE* params);
  static int GetBitrateCount();
  // 192000 for an index outside the list.
  static int GetBitrateAt(int index);
  // A listed rate sets bit rate, sample rate and channels (constant rate,
  // kit flag 1); any other rate puts the defaults back.
  static BOOL SetBitrate(int bitRate, BYTE* params);
  // The rate-mode dialog the dialogs library installs; false without one
  // or when the user cancels.
  static BOOL ShowOptions(CWnd* parent, BYTE* params);
  using OptionsDialog = bool (*)(CWnd* parent, int* rateMode);
  static void SetOptionsDialog(OptionsDialog dialog);

 private:
  bool WriteOut(int bytes);
  bool WriteInfoFrame();
  void ReleaseKit();

  FhMp3Encoder* m_kit = nullptr;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  bool m_ownsFile = true;
  bool m_externalHandle = false;
  bool m_downMix = false;
  std::vector<uint8_t> m_output;
  std::vector<float> m_samples;
  int m_offset = 0;
  int m_pending = 0;
  int64_t m_running = 0;
  // Where the stream's first frame lies in the file, the kit's empty frame
  // for the Info frame; -1 when the stream cannot be returned to.
  LONGLONG m_infoFrameAt = -1;
  int m_kitSampleRate = 0, m_kitChannels = 0, m_kitBitRate = 0, m_kitRateMode = 0;
};

namespace conversion {
// Installs type 19 with the encoder-type dispatch (RegisterEncoders calls it).
void RegisterFraunhoferEncoder();
void UnregisterFraunhoferEncoder();
}  // namespace conversion
