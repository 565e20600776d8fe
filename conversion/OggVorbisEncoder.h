#pragma once
// The Ogg Vorbis encoder (type 9): libvorbisenc and libogg writing an
// ".ogg" file through the program's file layer, the source's tags as
// Vorbis comments.

#include <memory>

#include "media/detail/AudioEncoder.h"

// The Ogg Vorbis parameter block (type 9).
namespace ogg_block {
constexpr int kMinBitRate = 0, kMaxBitRate = 4, kNominalBitRate = 8, kVbrFlag = 12, kQuality = 16;
constexpr unsigned kSize = 20;
}  // namespace ogg_block

class COggVorbisEncoder : public CAudioEncoder {
 public:
  COggVorbisEncoder();
  ~COggVorbisEncoder() override;

  // The stream is always 2 channels at 44100 Hz; an input format given in
  // any other shape is refused.
  BOOL Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) override;
  BOOL Close() override;
  BOOL Encode(const BYTE* samples, DWORD bytes) override;
  int GetType() override { return eEncOggVorbis; }

  static void InitDefaults(BYTE* params);
  static int GetBitrateCount() { return 8; }
  static int GetBitrateAt(int index);
  static int SetBitrate(int bitRate, BYTE* params);

  // The serial number of the last stream opened.
  int GetSerialNumber() const;

 private:
  struct State;
  // The tags as Vorbis comments, with the source's cover when the tags are
  // a record of the source.
  void AddComments(CContentInfo& tags);
  bool WriteOut();
  bool WritePages(bool flush);
  std::unique_ptr<State> m_state;
};
