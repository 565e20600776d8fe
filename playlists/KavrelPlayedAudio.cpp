/*
 * Analyses a title while it plays. A worker thread copies newly played frames from the tap ring of
 * the engine's unit 0, feeds them to an audio chamber and advances it about once per second heard,
 * until the chamber reports its end. The ring is touched only under the engine lock, because
 * playback goes on meanwhile. A successful run posts a copy of the record to the window; Wait
 * joins the worker and hands out the result.
 */
#include "playlists/KavrelPlayedAudio.h"

#include <algorithm>
#include <chrono>

#include "media/FileInfo.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/WinUser.h"
#include "playback/AudioBuffer.h"
#include "playback/PlayEngine.h"
#include "playback/PlayUnit.h"
#include "playlists/KavrelAudioChamber.h"
#include "playlists/KavrelPlexton.h"

namespace {

// Frames taken per look at most: the ring holds half the engine's buffer,
// and the worker looks every 20 ms, long before the engine comes round.
constexpr int kBlockFrames = static_cast<int>(CKavrelAudioChamber::kAnalysisRate);
constexpr auto kLookEvery = std::chrono::milliseconds(20);

}  // namespace

std::unique_ptr<CKavrelPlayedAudioAnalysis> CKavrelPlayedAudioAnalysis::Start(CFileInfo& record, HWND notify, CPlayEngine* engine) {
  if (engine == nullptr) return nullptr;
  {
    CEngineLockHold hold(engine);
    const WAVEFORMATEX* format = engine->GetUnitFormat(0);
    CPlayUnit* unit = engine->GetPlayUnit(0);
    // The rates must match because nothing here resamples.
    if (format == nullptr || format->nSamplesPerSec != CKavrelAudioChamber::kAnalysisRate || unit == nullptr || unit->GetTapRing() == nullptr ||
        unit->GetTapRing()->GetFrameCount() == 0)
      return nullptr;
  }
  // From here on an early return destroys the half-built object; its destructor releases what was
  // acquired so far and skips the join, as no thread runs yet.
  std::unique_ptr<CKavrelPlayedAudioAnalysis> analysis(new CKavrelPlayedAudioAnalysis);
  analysis->m_pEngine = engine;
  analysis->m_hNotify = notify;
  ULONGLONG window = 0;
  if (!CKavrelPlextonImpl::Acquire(&analysis->m_pOwner, CKavrelPlextonImpl::kModeNormal) ||
      analysis->m_pOwner == nullptr || !analysis->m_pOwner->CreateAudioChamber(&analysis->m_pChamber) ||
      !analysis->m_pChamber->Begin(record, 0, window) || window == 0)
    return nullptr;
  analysis->m_nWindow = window;
  analysis->m_nStep = std::min<uint64_t>(CKavrelAudioChamber::kAnalysisRate, window);  // one second
  analysis->m_pRecord = new CFileInfo;
  analysis->m_pRecord->AddRef();
  analysis->m_pRecord->CopyFrom(&record);
  analysis->m_pBlock = std::make_unique<CAudioBuffer>();
  if (analysis->m_pBlock->Allocate(kBlockFrames, CAudioBuffer::eFormat16) != 1) return nullptr;
  {
    // Only what is played from now on.
    CEngineLockHold hold(engine);
    CPlayUnit* unit = engine->GetPlayUnit(0);
    analysis->m_pRing = unit->GetTapRing();
    analysis->m_nRingRead = unit->GetTapWritePosition();
  }
  CKavrelPlayedAudioAnalysis* running = analysis.get();
  // Started last, since Run uses the fields set above. The bare pointer stays valid because the
  // destructor joins the thread.
  analysis->m_worker = std::thread([running] { running->Run(); });
  return analysis;
}

CKavrelPlayedAudioAnalysis::~CKavrelPlayedAudioAnalysis() {
  // Cancel and join come before the releases: the worker still uses the chamber and the record.
  // The engine is not owned and must outlive the worker.
  Cancel();
  if (m_worker.joinable()) m_worker.join();
  if (m_pChamber != nullptr) m_pChamber->Release();
  if (m_pOwner != nullptr) m_pOwner->Release();
  if (m_pRecord != nullptr) m_pRecord->Release();
}

void CKavrelPlayedAudioAnalysis::Cancel() { m_bCancel = true; }

HRESULT CKavrelPlayedAudioAnalysis::Wait(ULONGLONG& tuid) {
  if (m_worker.joinable()) m_worker.join();
  tuid = m_nResult >= 0 ? m_nTuid : 0;
  return m_nResult;
}

int CKavrelPlayedAudioAnalysis::TakeNewFrames() {
  CEngineLockHold hold(m_pEngine);
  CPlayUnit* unit = m_pEngine->GetPlayUnit(0);
  CAudioBuffer* ring = unit != nullptr ? unit->GetTapRing() : nullptr;
  if (ring == nullptr || ring->GetFrameCount() == 0) return -1;  // the devices went
  const int size = static_cast<int>(ring->GetFrameCount());
  const int write = unit->GetTapWritePosition() % size;
  if (ring != m_pRing) {
    // The devices were opened again: a new ring, read from its start.
    m_pRing = ring;
    m_nRingRead = 0;
  }
  // With size 1000, read 900 and write 100 this gives 200, copied as 100 frames from 900 and 100
  // from 0. Equal positions mean nothing new.
  int fresh = (write - m_nRingRead % size + size) % size;
  fresh = std::min(fresh, kBlockFrames);
  int done = 0;
  while (done < fresh) {
    const int at = (m_nRingRead + done) % size;
    const int n = std::min(fresh - done, size - at);
    m_pBlock->CopyFrom(done, ring, at, n);
    done += n;
  }
  m_nRingRead = (m_nRingRead + fresh) % size;
  return fresh;
}

void CKavrelPlayedAudioAnalysis::Run() {
  HRESULT code = S_OK;
  ULONGLONG tuid = 0;
  uint64_t advanced = 0;  // steps the chamber was advanced
  bool more = true;
  while (more) {
    if (m_bCancel) {
      code = E_ABORT;
      break;
    }
    const int fresh = TakeNewFrames();
    if (fresh < 0) {
      code = E_FAIL;
      break;
    }
    const uint64_t heard = m_nHeard;
    // Frames past the window's end are dropped, so m_nHeard never exceeds m_nWindow.
    const DWORD take = static_cast<DWORD>(std::min<uint64_t>(static_cast<uint64_t>(fresh), m_nWindow - heard));
    if (take > 0) {
      code = m_pChamber->AddAudioBuffer(m_pBlock.get(), take, 0);
      m_nHeard = heard + take;
    }
    // One step of the chamber for each second heard, the last one at the
    // window's end.
    while (more && (code < 0 || (advanced + 1) * m_nStep <= m_nHeard || m_nHeard >= m_nWindow)) {
      ULONGLONG position = 0;
      bool flag = true;
      more = m_pChamber->Advance(code, position, tuid, flag);
      ++advanced;
    }
    if (more && take == 0) std::this_thread::sleep_for(kLookEvery);
  }
  m_nTuid = code >= 0 ? tuid : 0;
  m_nResult = code;
  if (code >= 0 && m_hNotify != nullptr) {
    // This reference travels with the message and is taken back if posting fails.
    m_pRecord->AddRef();  // the window's
    if (!::PostMessageW(m_hNotify, kMsgPlaylistFromSeed, reinterpret_cast<WPARAM>(m_pRecord), static_cast<LPARAM>(-1)))
      m_pRecord->Release();
  }
  m_bDone = true;
}
