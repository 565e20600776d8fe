#pragma once
// The writer of the program's own audio container ".ovs" (type 11): PCM in
// fixed-size units, each obfuscated with the key material of the file's
// header (see foundation/OvcsContainer.h for the layout). The key texts of
// a settings record come from the system's random source. This is
// obfuscation, not protection: the key travels in the file.

#include <memory>
#include <vector>

#include "media/detail/AudioEncoder.h"

// The container part of the settings record (type 11), offsets from its
// start.
namespace ovcs_block {
constexpr int kHeaderCopy = 0, kHeaderCopySize = 48, kShortKey = 56, kShortKeySize = 32, kLongKey = 88,
              kLongKeySize = 96, kMode = 184, kBitRate = 188;
// The modes at kMode: PCM as given, Microsoft ADPCM; 3 and 4 are offered
// by the bit-rate list and cannot be written.
enum EMode : int { eModePcm = 1, eModeAdpcm = 2, eModeLastOffered = 4 };
}  // namespace ovcs_block

class COVCryptEncoder : public CAudioEncoder {
 public:
  COVCryptEncoder();
  ~COVCryptEncoder() override;

  // Modes: 1 PCM as given; 2 Microsoft ADPCM through the ACM (the input's
  // rate and channels must be those of the codec's format); 3 and 4 are
  // offered by the bit-rate list but cannot be written and fail.
  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  // Writes the zero-padded last unit and the header over its placeholder.
  BOOL Close() override;
  BOOL Encode(const BYTE* samples, DWORD bytes) override;
  int GetType() override { return eEncOvs; }

  unsigned GetUnitSize() const { return m_unitSize; }

 private:
  struct Adpcm;
  // Mode 2: the ACM stream from the input format to the ADPCM format;
  // `storedStep` becomes its block alignment, `inputStep` the input bytes
  // that give one block. False (nothing kept) when either is missing.
  bool OpenAdpcm(const WAVEFORMATEX& input, int& storedStep, DWORD& inputStep);
  // Mode 2: the buffers of one conversion of `unitSize` output bytes and
  // the prepared, primed stream header.
  bool PrepareAdpcm(DWORD unitSize, DWORD inputPerUnit);
  // The header as Close writes it, but for the last unit's length; false
  // when the random source fails.
  bool BuildHeader(const BYTE* params, size_t longKey, size_t shortKey, unsigned blocksPerUnit,
                   const WAVEFORMATEX& format, unsigned extra);
  bool WriteUnit(BYTE* unit);
  // Mode 2: converts `bytes` of pending input (the end of the stream when
  // `last`) and writes every whole unit of the result.
  bool Convert(DWORD bytes, bool last);

  HANDLE m_file = INVALID_HANDLE_VALUE;
  BYTE m_header[420] = {};
  int m_mode = 0;
  std::vector<BYTE> m_pending;
  unsigned m_unitSize = 0;
  unsigned m_inputPerUnit = 0;
  unsigned long long m_total = 0;
  bool m_failed = false;
  std::unique_ptr<Adpcm> m_adpcm;
};

// The type's routines.
// Fresh key texts (31 and 95 characters, each 32..127) from the system's
// random source, mode 1, 1411200 bit/s.
void OvcsInitDefaultSettings(BYTE* params);
int OvcsGetBitrateCount();
int OvcsGetBitrateByIndex(int index);
// 80000 mode 4, 160000 mode 3, 354872 mode 2, any other rate mode 1 at
// 1411200; the rate is stored; 0.
int OvcsSetBitrate(int bitRate, BYTE* params);
// `size` - 1 random characters 32..127 and a terminating zero; false when
// the random source fails (the buffer then holds an empty text).
bool OvcsRandomText(char* buffer, unsigned size);
bool OvcsRandomFill(BYTE* buffer, unsigned size);
int LeastCommonMultiple(int a, int b);
// The last standard Microsoft ADPCM format the ACM offers (malloc'ed with
// room for the tag's largest format; the caller frees it); null without one.
WAVEFORMATEX* AcmGetAdpcmFormat();

namespace conversion {
// Installs the ACM as the codec of ADPCM containers for their reader.
void RegisterOvcsCodec();
}  // namespace conversion
