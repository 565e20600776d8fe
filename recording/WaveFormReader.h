#pragma once
// The wave form of a recording for the region editor: the file is decoded in
// chunks of 460800 frames, each reduced to 1200 columns of the smallest and
// largest sample (both channels folded together, one column per 384 frames).
// The region list's wave-scan thread reads chunks (Read); the GUI thread asks
// for the peaks between two frames (GetPeaks) and gets what was read so far.
// Positions are 64-bit frame numbers at 44.1 kHz.

#include <cstdint>
#include <vector>

#include "platform/win32/base/Types.h"

class CACMFile;
class CAudioBuffer;
class CFileInfo;

// Status codes of GetPeaks and Read.
enum EWaveFormStatus : int {
  eWaveComplete = 0,   // every chunk merged, or read (or already read)
  eWavePartial = 1,    // a chunk of the range is missing or was locked
  eWaveNotReady = 2,   // unread chunk, no table, no file or no buffer
  eWaveNothing = 3,    // nothing merged; min and max stay 0
  eWaveDecodeError = 4,
};

class IReadWaveForm {
 public:
  virtual ~IReadWaveForm() = default;
  virtual int GetPeaks(int64_t from, int64_t to, int16_t* min, int16_t* max) = 0;
};

// The reader's partner while it reads: asked after each chunk whether to stop,
// and told of each chunk that was handled.
class IAbortWaveScan {
 public:
  virtual ~IAbortWaveScan() = default;
  virtual bool ShouldAbort() = 0;
  virtual void OnDataRead(int64_t from, int64_t to) = 0;
};

// One chunk: its frame range and 1200 {min, max} columns.
class CWaveFormInfo : public IReadWaveForm {
 public:
  static constexpr int64_t kChunkFrames = 460800;
  static constexpr int kColumns = 1200;
  static constexpr int kColumnFrames = 384;

  CWaveFormInfo(int64_t start, int64_t end);
  // 0, or 2 while the chunk is unread.
  int GetPeaks(int64_t from, int64_t to, int16_t* min, int16_t* max) override;
  // 16-bit stereo frames starting at `start`; false when `start` is not the
  // chunk's start. The chunk counts as read afterwards.
  virtual bool AddSamples(const int16_t* frames, int64_t bytes, int64_t start);

  int64_t GetStart() const { return m_nStart; }
  int64_t GetEnd() const { return m_nEnd; }
  bool IsRead() const { return m_nRead != 0; }

 private:
  int64_t m_nStart;
  int64_t m_nEnd;
  int16_t m_Columns[kColumns][2] = {};
  int m_nRead = 0;
};

// The chunks of one file.
class CWaveFormFileInfo : public IReadWaveForm {
 public:
  CWaveFormFileInfo();
  ~CWaveFormFileInfo() override;
  CWaveFormFileInfo(const CWaveFormFileInfo&) = delete;
  CWaveFormFileInfo& operator=(const CWaveFormFileInfo&) = delete;

  // Takes the record's length and opens its audio file through the
  // file-system manager (a file that does not open leaves no audio file);
  // drops all chunks. Always 1.
  int Open(CFileInfo* record);
  void Close();

  int GetPeaks(int64_t from, int64_t to, int16_t* min, int16_t* max) override;
  // Decodes the chunks of [from, to) that are not read yet, asking `abort`
  // after each chunk.
  virtual int Read(int64_t from, int64_t to, IAbortWaveScan* abort);
  bool IsRangeRead(int64_t from, int64_t to);
  virtual CWaveFormInfo* CreateChunk(int64_t start, int64_t end);

  int64_t GetLength() const { return m_nLength; }
  size_t GetChunkCount() const { return m_Table.size(); }

 protected:
  // The decoder of the audio file: 0 when the frames were read. A test
  // reader may answer from memory.
  virtual int DecodeChunk(int64_t position, CAudioBuffer* buffer, DWORD frames);
  void SetLength(int64_t length) { m_nLength = length; }

 private:
  bool EnsureTable();
  void FreeChunks();
  // The chunk range of [from, to), raised and lowered into the table; the
  // peaks ask for the wider clamp.
  void ChunkRange(int64_t from, int64_t to, bool forPeaks, int64_t& first, int64_t& last) const;
  bool Lock();
  void Unlock();

  std::vector<CWaveFormInfo*> m_Table;
  bool m_bHasTable = false;
  CAudioBuffer* m_pBuffer = nullptr;
  DWORD m_nBufferFrames = 0;
  HANDLE m_hLock = nullptr;
  CACMFile* m_pAudioFile = nullptr;
  int64_t m_nLength = 0;
};
