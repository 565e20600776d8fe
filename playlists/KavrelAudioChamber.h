#pragma once
// CKavrelAudioChamber: analyses one audio file with the analysis server and
// stores the profile in the session under the file's TUID. It picks the
// analysis window from the scan length, decodes it through the common
// source reader (16-bit stereo at 44100 Hz) block by block and feeds the
// analyzer in blocks of one second. A chamber belongs to one thread.
//
// The loop: CKavrelPlextonImpl::CreateAudioChamber, Begin; then ReadNextBlock,
// AddSamples with that block and Advance with the code until Advance answers
// false; a code of 0 or more then means the track is stored and the TUID is
// valid. AnalyseFile runs that loop.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CACMFile;
class CAudioBuffer;
class CFileInfo;
class CKavrelPlextonImpl;
struct IPlextonAnalyzer;
struct IPlextonSession;

class CKavrelAudioChamber {
 public:
  // The analyzer's rate: every chamber feeds it 16-bit stereo frames of
  // this rate, and windows and lengths are counted in them.
  static constexpr DWORD kAnalysisRate = 44100;

  ULONG AddRef();
  ULONG Release();

  // False for a second file, a stream, a record without library file id, a
  // file the decoder cannot open or one shorter than the server's minimum.
  bool Begin(CFileInfo& file, int flag, ULONGLONG& windowLength);
  bool ReadNextBlock(const SHORT*& samples, DWORD& frames);
  // Null samples flush a partial last block.
  HRESULT AddSamples(const SHORT* samples, DWORD frames);
  // The play engine's way in: `frames` frames of `buffer` from frame
  // `first`. A 16-bit buffer goes to the analyzer as it is (its bytes taken
  // as 16-bit stereo frames); a float buffer is read as interleaved stereo,
  // each sample x 32767 held to -32768 .. 32767 and cut toward zero, in
  // runs of 5000 frames. E_FAIL for any other format or no buffer; frames
  // past the buffer's end are not read.
  HRESULT AddAudioBuffer(CAudioBuffer* buffer, DWORD frames, DWORD first);
  bool Advance(HRESULT& code, ULONGLONG& position, ULONGLONG& tuid, bool& flag);

  IPlextonAnalyzer* GetAnalyzer() const { return m_pAnalyzer; }
  // The tempo the analyzer found in the samples added so far, in beats per
  // minute; 0 when it found no steady beat.
  float GetTempo() const;
  ULONGLONG GetStart() const { return m_nStart; }
  ULONGLONG GetLength() const { return m_nLength; }
  ULONGLONG GetExistingTuid() const { return m_nExistingTuid; }

  // The analysis window of a file of `length` frames starting at `start`
  // (44100 Hz) for a scan length in ms (0: automatic).
  static void ComputeWindow(DWORD scanLength, ULONGLONG rate, ULONGLONG& start, ULONGLONG& length);

  // Acquires the instance and runs the whole loop for one file: 0 or more
  // with the stored TUID, else the failing code (E_FAIL when refused).
  // `tempo`, when given, receives the window's tempo (0 without a beat).
  static HRESULT AnalyseFile(CFileInfo& file, ULONGLONG& tuid, float* tempo = nullptr);

  static long GetLiveInstances();

  // A chamber over an analyzer of the caller's, bound to no owner and no
  // session: an analysis that only serves queries (Advance flushes it and
  // stores nothing). Handed out with one reference; null without analyzer.
  static CKavrelAudioChamber* CreateForAnalyzer(IPlextonAnalyzer* analyzer);

  // Fingerprint files: with the automatic scan length (0) every stored
  // analysis also writes the analyzer's profile with the file's tags into
  // the folder this source names ("LIRUM" "SaveFPPath" of the program's
  // configuration, which the program's main installs), as
  // "<crc>_<TUID, 16 hex digits>_OvFPv2.afp"; <crc> is the CRC-32 of the
  // session's identity in UTF-16. An empty or missing folder writes nothing;
  // a failed write leaves "<same name>.err" with the code. Never affects
  // the analysis.
  using FingerprintFolderSource = OvOSAL::OvString (*)();
  static void SetFingerprintFolderSource(FingerprintFolderSource source);
  void SaveFingerprint(ULONGLONG tuid);

 private:
  friend class CKavrelPlextonImpl;
  CKavrelAudioChamber();
  ~CKavrelAudioChamber();
  CKavrelAudioChamber(const CKavrelAudioChamber&) = delete;
  CKavrelAudioChamber& operator=(const CKavrelAudioChamber&) = delete;

  std::atomic<ULONG> m_nRefs{0};
  IPlextonAnalyzer* m_pAnalyzer = nullptr;
  CKavrelPlextonImpl* m_pOwner = nullptr;
  IPlextonSession* m_pSession = nullptr;
  CFileInfo* m_pFile = nullptr;
  ULONGLONG m_nExistingTuid = 0;
  std::vector<SHORT> m_samples;  // buffered until a full second
  std::unique_ptr<CACMFile> m_pDecoder;
  ULONGLONG m_nStart = 0;
  DWORD m_nScanLength = 0;
  ULONGLONG m_nBlock = 0;
  ULONGLONG m_nRate = 0;
  ULONGLONG m_nLength = 0;
  DWORD m_nStep = 0;
  std::vector<SHORT> m_readBuffer;
  ULONGLONG m_nPosition = 0;
};
