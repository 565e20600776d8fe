/*
 * Feeds the decoded audio of one title to a similarity analyser and stores the result. Begin opens
 * the file and fixes the window to analyse; then ReadNextBlock, AddSamples and Advance repeat
 * until Advance returns false, as AnalyseFile shows. AddSamples regroups its input into one-second
 * blocks, and the last Advance flushes the remainder, adds or replaces the track and may write a
 * fingerprint file. Positions and lengths are frames of the analysis rate, while m_samples counts
 * single samples, two to a frame. A chamber from CreateForAnalyzer has no session and leaves its
 * result in the analyser.
 */
#include "playlists/KavrelAudioChamber.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conversion/ACMFile.h"
#include "foundation/Crc32.h"
#include "media/FileInfo.h"
#include "playback/AudioBuffer.h"
#include "platform/plexton/Plexton.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileSystem.h"
#include "playlists/KavrelPlexton.h"

namespace {

// Counts chambers constructed and not yet destroyed; atomic, so chambers on different threads can
// change it.
std::atomic<long> g_liveChambers{0};

// One second of stereo at the analysis rate, in samples.
constexpr size_t kBlockSamples = 2 * size_t{CKavrelAudioChamber::kAnalysisRate};

// Frames of the analysis rate in `seconds` and in `ms` milliseconds.
constexpr ULONGLONG Seconds(ULONGLONG seconds) { return seconds * CKavrelAudioChamber::kAnalysisRate; }
// Multiplies before dividing so that parts of a second survive: 1500 ms give one and a half times
// the rate, where dividing first would give one.
constexpr ULONGLONG FramesOfMs(ULONGLONG ms) { return ms * CKavrelAudioChamber::kAnalysisRate / 1000; }

// The automatic window leaves out the first and the last 5 seconds of a
// title of 20 seconds or more (the last 5 of one of 15 to 20) and takes at
// most 900 seconds; a window of a set scan length starts at second 55 when
// the title is long enough, else it ends 5 seconds before the end.
constexpr ULONGLONG kEdge = Seconds(5);
constexpr ULONGLONG kSetWindowStart = Seconds(55);
constexpr ULONGLONG kLongestWindow = Seconds(900);
constexpr ULONGLONG kBothEdgesFrom = Seconds(20);
constexpr ULONGLONG kEndEdgeFrom = Seconds(15);
// The shortest title analysed when the server names no minimum.
constexpr ULONGLONG kDefaultMinimum = Seconds(10);

}  // namespace

CKavrelAudioChamber::CKavrelAudioChamber() { ++g_liveChambers; }

CKavrelAudioChamber::~CKavrelAudioChamber() {
  // The decoder was opened with m_pFile, so it is closed and destroyed before that reference is
  // given up.
  if (m_pDecoder) m_pDecoder->Close();
  m_pDecoder.reset();
  --g_liveChambers;
  if (m_pFile != nullptr) m_pFile->Release();
  if (m_pSession != nullptr) m_pSession->Release();
  if (m_pOwner != nullptr) m_pOwner->Release();
  if (m_pAnalyzer != nullptr) m_pAnalyzer->Release();
}

ULONG CKavrelAudioChamber::AddRef() { return ++m_nRefs; }
ULONG CKavrelAudioChamber::Release() {
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}
long CKavrelAudioChamber::GetLiveInstances() { return g_liveChambers.load(); }

// `start` and `length` come in as the whole title and go out as the window. Automatic example: 100
// seconds become 90 starting at second 5, and 17 seconds become 12 starting at 0.
void CKavrelAudioChamber::ComputeWindow(DWORD scanLength, ULONGLONG rate, ULONGLONG& start, ULONGLONG& length) {
  const ULONGLONG first = start;
  if (scanLength != 0) {
    const ULONGLONG window = FramesOfMs(scanLength);
    if (length > window) {
      // With a scan length of 30 seconds, a title of 120 has 115 left, at least 30 + 55, so the
      // window runs from 55 to 85. A title of 70 has 65 left, so it runs from 35 to 65. A title of
      // 33 has 28 left, less than the window, and is taken whole.
      const ULONGLONG rest = length - kEdge;  // all but the last 5 seconds
      const ULONGLONG wanted = window + kSetWindowStart;
      if (rest >= wanted) {
        start += kSetWindowStart;
        length = window;
      } else if (rest >= window) {
        start += rest - window;  // the window that ends 5 seconds before the end
        length = window;
      }
    }
  } else {
    // The limit applies before the edges are cut, so a title of 2000 seconds ends up with 890
    // seconds from second 5.
    if (length > rate + kLongestWindow) length = kLongestWindow;
    if (length >= kBothEdgesFrom) {
      start += kEdge;
      length -= 2 * kEdge;
    } else if (length >= kEndEdgeFrom) {
      length -= kEdge;
    }
  }
  // Whole seconds of the stream.
  const ULONGLONG r = rate != 0 ? start % rate : 0;
  // Moves the start alone; the length stays. A start at 35.5 seconds goes down to 35. A start at
  // 0.6 would fall back onto the first frame, so it goes up to 1 instead; that shift of under a
  // second stays within the 5 seconds left out at the end.
  if (r != 0) {
    if (start > first + r)
      start -= r;
    else
      start += rate - r;
  }
}

bool CKavrelAudioChamber::Begin(CFileInfo& file, int /*flag*/, ULONGLONG& windowLength) {
  // m_pFile also marks the chamber as used: once a file was accepted here, a second Begin is
  // refused, even if the first one failed further down.
  if (m_pFile != nullptr || file.IsStreamType() || m_pAnalyzer == nullptr || !file.HasFileID()) return false;
  m_pFile = new CFileInfo;
  m_pFile->AddRef();
  m_pFile->CopyFrom(&file);
  // Looked up now and used in the last Advance: a non-zero id makes it replace that track instead
  // of adding another.
  m_nExistingTuid = CKavrelPlextonImpl::GetAnalysedTuid(static_cast<DWORD>(file.GetFileID()));
  // The common source reader serves every source as 16-bit stereo at the
  // analysis rate, so the window is counted in frames of that rate.
  m_pDecoder = std::make_unique<CACMFile>();
  const OvOSAL::OvString path(file.GetPath().ToString());
  if (m_pDecoder->Open(-1, static_cast<const wchar_t*>(path), 0, nullptr, nullptr, 0, 0, 0, m_pFile) != 0) {
    m_pDecoder.reset();
    return false;
  }
  m_nRate = CACMFile::kOutputRate;
  m_nBlock = m_nRate;
  ULONGLONG length = m_pDecoder->GetLengthInFrames();
  ULONGLONG start = 0;
  ULONGLONG minimum = kDefaultMinimum;
  ULONG ms = 0;
  IPlextonRoot* root = m_pOwner != nullptr ? m_pOwner->GetRoot() : nullptr;
  if (root != nullptr && root->GetMinimumLength(&ms) == S_OK) minimum = FramesOfMs(ms);
  // The minimum is compared with the whole title, before the window is cut. The decoder stays open
  // on this return and is closed by the destructor.
  if (length < minimum) return false;
  m_nStep = static_cast<DWORD>(std::min(m_nBlock, length));
  m_readBuffer.assign(static_cast<size_t>(m_nStep) * 2, 0);
  ComputeWindow(m_nScanLength, m_nRate, start, length);
  m_nStart = start;
  m_nLength = length;
  m_nPosition = 0;
  windowLength = length;
  return true;
}

bool CKavrelAudioChamber::ReadNextBlock(const SHORT*& samples, DWORD& frames) {
  if (!m_pDecoder || m_nPosition >= m_nLength) return false;
  // The last block is shorter: with 10.4 seconds in the window, ten full blocks are followed by
  // one of 0.4. Advance later adds this m_nStep to the position, so the two calls have to
  // alternate.
  m_nStep = static_cast<DWORD>(std::min(m_nBlock, m_nLength - m_nPosition));
  m_readBuffer.assign(static_cast<size_t>(m_nStep) * 2, 0);
  if (m_pDecoder->ReadFrames(m_nStart + m_nPosition, m_nStep, reinterpret_cast<BYTE*>(m_readBuffer.data())) != 0)
    return false;
  samples = m_readBuffer.data();
  frames = m_nStep;
  return true;
}

// Collects interleaved stereo until a second is complete; of two half-second calls, the first is
// just kept and the second passes one block on. A null `samples` means the end of the input and
// sends the incomplete rest as well.
HRESULT CKavrelAudioChamber::AddSamples(const SHORT* samples, DWORD frames) {
  if (m_pAnalyzer == nullptr) return E_FAIL;
  if (m_samples.capacity() == 0) m_samples.reserve(2 * std::max<size_t>(2 * static_cast<size_t>(frames), kBlockSamples));
  if (samples != nullptr) m_samples.insert(m_samples.end(), samples, samples + 2 * static_cast<size_t>(frames));
  if (m_samples.size() < kBlockSamples && samples != nullptr) return S_OK;
  size_t at = 0;
  HRESULT result = S_OK;
  while (result == S_OK) {
    const size_t left = m_samples.size() - at;
    if (left == 0 || (left < kBlockSamples && samples != nullptr)) break;
    const size_t n = std::min(left, kBlockSamples);
    // The analyser is given frames, hence half the sample count. A result other than S_OK stops
    // the loop before `at` moves, so the refused block stays in the buffer.
    result = m_pAnalyzer->AddSamples(m_samples.data() + at, static_cast<LONG>(n / 2));
    if (result != S_OK) break;
    at += n;
  }
  // Drops what the analyser took; an incomplete second moves to the front for the next call.
  m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(at));
  return result;
}

HRESULT CKavrelAudioChamber::AddAudioBuffer(CAudioBuffer* buffer, DWORD frames, DWORD first) {
  if (buffer == nullptr) return E_FAIL;
  const uint32_t available = buffer->GetFrameCount();
  // Nothing is left from `first` on, which is an error unless no frames were asked for.
  if (first >= available) return frames == 0 ? S_OK : E_FAIL;
  const void* start = buffer->GetFramePointer(static_cast<int>(first));
  // A null pointer must not get through to AddSamples, which would take it for the end of the
  // input.
  if (start == nullptr) return E_FAIL;
  // What the buffer holds from the first frame on, whatever its channels.
  const uint64_t held = buffer->BytesOf(available - first);
  switch (buffer->GetFormat()) {
    case CAudioBuffer::eFormat16: {
      // The request is clipped to what the buffer holds. AddSamples counts stereo frames, and one
      // of 16-bit samples takes 4 bytes; in the float case it takes 8.
      uint64_t bytes = static_cast<uint64_t>(buffer->GetChannels()) * buffer->GetBytesPerSample() * frames;
      bytes = std::min(bytes, held);
      return AddSamples(static_cast<const SHORT*>(start), static_cast<DWORD>(bytes / 4));
    }
    case CAudioBuffer::eFormatFloat: {
      // Converts in pieces through a fixed stack array: 12000 frames go on as 5000, 5000 and 2000.
      constexpr DWORD kChunk = 5000;
      SHORT converted[2 * kChunk];
      const float* in = static_cast<const float*>(start);
      frames = static_cast<DWORD>(std::min<uint64_t>(frames, held / 8));
      HRESULT result = S_OK;
      for (DWORD done = 0; done < frames && result == S_OK;) {
        const DWORD n = std::min(kChunk, frames - done);
        for (DWORD i = 0; i < 2 * n; ++i) {
          double v = static_cast<double>(in[2 * static_cast<size_t>(done) + i]) * 32767.0;
          // The negated comparison is true for a NaN as well, which a plain "less than" would let
          // through to the integer conversion. An ordinary 0.5 becomes 16383.5 and is cut to
          // 16383.
          if (!(v >= -32768.0)) v = -32768.0;  // also a NaN
          if (v > 32767.0) v = 32767.0;
          converted[i] = static_cast<SHORT>(v);  // toward zero
        }
        result = AddSamples(converted, n);
        done += n;
      }
      return result;
    }
    default:
      return E_FAIL;
  }
}

CKavrelAudioChamber* CKavrelAudioChamber::CreateForAnalyzer(IPlextonAnalyzer* analyzer) {
  if (analyzer == nullptr) return nullptr;
  CKavrelAudioChamber* chamber = new CKavrelAudioChamber;
  // The chamber takes its own reference, which its destructor releases; the caller keeps the one
  // it had.
  analyzer->AddRef();
  chamber->m_pAnalyzer = analyzer;
  chamber->AddRef();
  return chamber;
}

bool CKavrelAudioChamber::Advance(HRESULT& code, ULONGLONG& position, ULONGLONG& tuid, bool& flag) {
  // Counts the block just read. True means that another block is due; false means the end, where
  // `code` tells success from failure.
  m_nPosition += m_nStep;
  if (m_nPosition < m_nLength && code >= 0) {
    position = m_nPosition;
    return true;
  }
  if (code < 0) return false;
  // Sends the last incomplete second, without which the analysis would miss the end of the window.
  code = AddSamples(nullptr, 0);
  if (code < 0) return false;
  if (m_pSession == nullptr || m_pOwner == nullptr || m_pFile == nullptr) return false;  // a query analysis
  IPlextonProfile* profile = nullptr;
  code = m_pAnalyzer->GetProfile(&profile);
  if (code >= 0 && profile != nullptr) {
    // The profile gets the id derived from the file before the track is stored. The interface
    // takes ids as two halves, low first: 0x0000000500000007 is passed as 7 and 5.
    const ULONGLONG own = CKavrelPlextonImpl::FileIdToTuid(static_cast<DWORD>(m_pFile->GetFileID()));
    code = profile->SetTrackId(static_cast<ULONG>(own), static_cast<ULONG>(own >> 32));
  }
  if (profile != nullptr) profile->Release();
  if (code < 0) return false;
  if (m_nExistingTuid != 0) {
    // Replacing keeps the id the track already has, while AddTrack below hands out the id to
    // report.
    code = m_pSession->ReplaceTrack(static_cast<ULONG>(m_nExistingTuid), static_cast<ULONG>(m_nExistingTuid >> 32),
                                    m_pAnalyzer);
    if (code == S_OK) tuid = m_nExistingTuid;
  } else {
    ULONGLONG added = 0;
    code = m_pSession->AddTrack(m_pAnalyzer, &added);
    if (code >= 0) tuid = added;
  }
  // The bookkeeping and the fingerprint file are done under the owner's lock. If it can't be had,
  // the result is a failure although the session already took the track.
  if (code >= 0 && m_pOwner->LockIfReady()) {
    flag = false;
    m_pOwner->NoteTrackStored(tuid);
    SaveFingerprint(tuid);
    m_pOwner->UnlockIfReady(false);
  } else {
    code = E_FAIL;
  }
  return false;
}

namespace {

std::atomic<CKavrelAudioChamber::FingerprintFolderSource> g_fingerprintFolder{nullptr};

// Owns a BSTR for one scope; copying is deleted because two owners would free the same string. A
// null text becomes an empty BSTR.
struct ScopedBstr {
  explicit ScopedBstr(const wchar_t* text) : value(::SysAllocString(text != nullptr ? text : L"")) {}
  ~ScopedBstr() { ::SysFreeString(value); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  BSTR value;
};

bool IsFolder(const OvOSAL::OvString& path) {
  const DWORD attributes = ::GetFileAttributesW(static_cast<const wchar_t*>(path));
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The CRC-32 of a text's UTF-16 code units (little-endian), as the name of
// a fingerprint file uses it.
ULONG Utf16Crc(const wchar_t* text, size_t length) {
  std::vector<unsigned char> bytes;
  auto unit = [&](uint32_t u) {
    bytes.push_back(static_cast<unsigned char>(u & 0xFF));
    bytes.push_back(static_cast<unsigned char>(u >> 8));
  };
  for (size_t i = 0; i < length; ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    // Applies where wchar_t is wider than 16 bits. Such a character is split into a surrogate
    // pair, 0x1F600 into 0xD83D and 0xDE00, so the checksum equals that of the UTF-16 text.
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return OvOSAL::CCrc32().Update(bytes.data(), static_cast<ULONG>(bytes.size()));
}

void WriteFailure(const OvOSAL::OvString& fingerprint, HRESULT code) {
  OvOSAL::OvString path = fingerprint;
  // The report gets the fingerprint's name with ".err" for ".afp". It is written as UTF-16 without
  // a byte order mark and replaces an earlier report of that name.
  const int dot = path.ReverseFind(L'.');
  if (dot >= 0) path = path.Left(dot);
  path += L".err";
  wchar_t text[64];
  std::swprintf(text, 64, L"Save() failed, error code = 0x%08X", static_cast<unsigned>(code));
  std::vector<unsigned char> bytes;
  for (const wchar_t* p = text; *p != 0; ++p) {
    bytes.push_back(static_cast<unsigned char>(*p & 0xFF));
    bytes.push_back(static_cast<unsigned char>((*p >> 8) & 0xFF));
  }
  HANDLE file = ::CreateFileW(static_cast<const wchar_t*>(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace

void CKavrelAudioChamber::SetFingerprintFolderSource(FingerprintFolderSource source) { g_fingerprintFolder = source; }

void CKavrelAudioChamber::SaveFingerprint(ULONGLONG tuid) {
  const FingerprintFolderSource source = g_fingerprintFolder.load();
  // Fingerprint files are written for the automatic window alone, and only with a folder source
  // set. These early returns are silent and don't affect the result of the analysis.
  if (m_nScanLength != 0 || source == nullptr || m_pAnalyzer == nullptr || m_pFile == nullptr) return;
  OvOSAL::OvString folder = source();
  while (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == L'\\') folder = folder.Left(folder.GetLength() - 1);
  if (folder.GetLength() == 0 || !IsFolder(folder)) return;
  IPlextonProfile* profile = nullptr;
  if (m_pAnalyzer->GetProfile(&profile) != S_OK || profile == nullptr) return;
  const CFileInfo& file = *m_pFile;
  // The setters' results are ignored: a tag that can't be set does not keep the fingerprint from
  // being saved.
  auto set = [&](HRESULT (STDMETHODCALLTYPE IPlextonProfile::*setter)(BSTR), const OvOSAL::OvString& text) {
    ScopedBstr value(static_cast<const wchar_t*>(text));
    (profile->*setter)(value.value);
  };
  auto tag = [&](const wchar_t* key, const OvOSAL::OvString& text) {
    ScopedBstr k(key), v(static_cast<const wchar_t*>(text));
    profile->SetTag(k.value, v.value);
  };
  if (file.HasTitle()) set(&IPlextonProfile::SetTitle, file.GetTitle());
  if (file.HasArtist()) set(&IPlextonProfile::SetArtist, file.GetArtist());
  if (file.HasAlbum()) set(&IPlextonProfile::SetAlbum, file.GetAlbum());
  profile->SetLength(static_cast<LONG>(file.GetStreamLengthMs()));
  if (file.HasComment()) tag(L"COMM", file.GetComment());
  if (file.HasTrackNumber()) tag(L"TRCK", file.GetTrackNumberText());
  if (file.HasGenre()) tag(L"TCON", file.GetGenre());
  if (file.GetYear() != 0) {
    wchar_t year[16];
    std::swprintf(year, 16, L"%d", static_cast<int>(file.GetYear()));
    tag(L"TYER", OvOSAL::OvString(year));
  }
  set(&IPlextonProfile::SetFilePath, OvOSAL::OvString(file.GetPath().ToString()));
  profile->Release();
  ULONG crc = 0;
  // The session's identity goes into the file name as a checksum; without one a random number
  // takes its place. SysFreeString accepts null, so one call serves both branches.
  BSTR identity = nullptr;
  if (m_pSession != nullptr && m_pSession->GetIdentity(&identity) == S_OK && identity != nullptr)
    crc = Utf16Crc(identity, ::SysStringLen(identity));
  else
    crc = static_cast<ULONG>(std::rand());
  ::SysFreeString(identity);
  wchar_t name[64];
  // The name brings its own backslash, which is why trailing ones were cut from the folder.
  // Checksum 1234 and id 0x500000007 give "\1234_0000000500000007_OvFPv2.afp".
  std::swprintf(name, 64, L"\\%u_%016llX_OvFPv2.afp", static_cast<unsigned>(crc), static_cast<unsigned long long>(tuid));
  OvOSAL::OvString path = folder;
  path += name;
  ::DeleteFileW(static_cast<const wchar_t*>(path));
  ScopedBstr target(static_cast<const wchar_t*>(path));
  const HRESULT code = m_pAnalyzer->SaveFingerprint(target.value);
  if (code != S_OK) WriteFailure(path, code);
}

float CKavrelAudioChamber::GetTempo() const {
  float bpm = 0.0f;
  if (m_pAnalyzer == nullptr || m_pAnalyzer->GetTempo(&bpm) != S_OK) return 0.0f;
  return bpm;
}

HRESULT CKavrelAudioChamber::AnalyseFile(CFileInfo& file, ULONGLONG& tuid, float* tempo) {
  tuid = 0;
  if (tempo != nullptr) *tempo = 0.0f;
  CKavrelPlextonImpl* owner = nullptr;
  // The owner is acquired for the whole analysis and released after the chamber on the common path
  // below.
  if (!CKavrelPlextonImpl::Acquire(&owner, CKavrelPlextonImpl::kModeNormal) || owner == nullptr) return E_FAIL;
  CKavrelAudioChamber* chamber = nullptr;
  HRESULT code = E_FAIL;
  ULONGLONG window = 0;
  if (owner->CreateAudioChamber(&chamber) && chamber->Begin(file, 0, window)) {
    code = S_OK;
    ULONGLONG position = 0;
    bool flag = true;
    bool more = true;
    while (more) {
      const SHORT* samples = nullptr;
      DWORD frames = 0;
      if (!chamber->ReadNextBlock(samples, frames)) {
        // Advance is still called after this; seeing the negative code, it ends the loop without
        // storing a track.
        code = E_FAIL;  // a decoder error ends the analysis
      } else {
        code = chamber->AddSamples(samples, frames);
      }
      more = chamber->Advance(code, position, tuid, flag);
    }
    // Advance may have set an id before a later step failed, so it is cleared here: a failed
    // analysis reports 0.
    if (code < 0) tuid = 0;
    if (code >= 0 && tempo != nullptr) *tempo = chamber->GetTempo();
  }
  if (chamber != nullptr) chamber->Release();
  owner->Release();
  return code;
}
