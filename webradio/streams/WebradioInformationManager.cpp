#include "webradio/streams/WebradioInformationManager.h"

#include <atomic>
#include <cmath>
#include <cwchar>

#include "platform/mfc/OleDateTime.h"
#include "playback/PlayerHost.h"

namespace {

bool WithConnectedPlayer(IPlaylistPlayerListener* listener, bool add) {
  CPlaylistPlayer* player = GetPlaylistPlayer();
  if (player == nullptr) return false;
  if (add)
    player->AddListener(listener);
  else
    player->RemoveListener(listener);
  return true;
}

std::atomic<WebradioPlayerRegistration> g_registration{&WithConnectedPlayer};

std::wstring Trimmed(const std::wstring& text) {
  const wchar_t* blanks = L" \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

WebradioPlayerRegistration SetWebradioPlayerRegistration(WebradioPlayerRegistration registration) {
  return g_registration.exchange(registration != nullptr ? registration : &WithConnectedPlayer);
}

CWebradioInformationManager::CWebradioInformationManager() = default;

CWebradioInformationManager::~CWebradioInformationManager() {
  std::lock_guard<std::mutex> hold(m_registration);
  if (m_registered) g_registration.load()(this, false);
  m_registered = false;
}

void CWebradioInformationManager::AddListener(IWebradioRuntimeListener* listener) {
  CListenerAccu<IWebradioRuntimeListener>::AddListener(listener);
  std::lock_guard<std::mutex> hold(m_registration);
  if (IsEmpty() || m_registered) return;
  m_registered = g_registration.load()(this, true);
}

void CWebradioInformationManager::RemoveListener(IWebradioRuntimeListener* listener) {
  CListenerAccu<IWebradioRuntimeListener>::RemoveListener(listener);
  std::lock_guard<std::mutex> hold(m_registration);
  if (!IsEmpty() || !m_registered) return;
  g_registration.load()(this, false);
  m_registered = false;
}

void CWebradioInformationManager::SetClock(std::function<double()> now) { m_clock = std::move(now); }

double CWebradioInformationManager::Now() const {
  if (m_clock) return m_clock();
  return static_cast<double>(COleDateTime::GetCurrentTime());
}

bool CWebradioInformationManager::Post(std::unique_ptr<CWebRadioMetaInfo> record) {
  if (record == nullptr) return false;
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    // The decoders post on every block: while the GUI thread is busy only
    // the newest records wait.
    while (m_queue.size() >= kQueueLimit) m_queue.pop_front();
    m_queue.push_back(std::move(record));
  }
  if (InvokeInGUIThread(0)) return true;
  // Nobody takes it: the record is dropped with the queue's others.
  std::lock_guard<std::mutex> hold(m_queueLock);
  m_queue.clear();
  return false;
}

void CWebradioInformationManager::OnSynchronize(DWORD) {
  for (;;) {
    std::unique_ptr<CWebRadioMetaInfo> record;
    {
      std::lock_guard<std::mutex> hold(m_queueLock);
      if (m_queue.empty()) return;
      record = std::move(m_queue.front());
      m_queue.pop_front();
    }
    OnMetaInfoPosted(record.release(), 0);
  }
}

LRESULT CWebradioInformationManager::OnMetaInfoPosted(CWebRadioMetaInfo* posted, LPARAM) {
  std::unique_ptr<CWebRadioMetaInfo> record(posted);
  if (record == nullptr) return 0;
  const std::wstring station = record->stationAddress;
  record->title = Trimmed(record->title);
  record->author = Trimmed(record->author);
  const double now = Now();
  const double elapsed = std::round((now - m_lastTime) * 86400.0);
  if (m_lastTime != 0 && record->title == m_last.title && record->author == m_last.author && elapsed <= 1) return 0;
  m_lastTime = now;
  m_last = *record;
  const std::wstring text = m_last.author.empty() ? m_last.title : m_last.title + L" - " + m_last.author;
  Tell([&](IWebradioRuntimeListener* l) { l->OnTitleChanged(station.c_str(), text.c_str()); });
  if (m_last.isTimeShift) {
    const int64_t position = m_last.sampleFilePos, length = m_last.sampleLength;
    Tell([&](IWebradioRuntimeListener* l) { l->OnPositionChanged(station.c_str(), position, length); });
  } else {
    const int64_t position = static_cast<int64_t>(std::llround(m_last.timeSpan * 86400.0)) * 44100;
    Tell([&](IWebradioRuntimeListener* l) { l->OnPositionChanged(station.c_str(), position, kOpenLength); });
  }
  if (m_last.bitRate > 1000) m_last.bitRate /= 1000;
  const std::wstring rate = std::to_wstring(m_last.bitRate);
  Tell([&](IWebradioRuntimeListener* l) { l->OnBitRateChanged(station.c_str(), rate.c_str()); });
  return 0;
}

void CWebradioInformationManager::OnDeckStarted(int deck) {
  Tell([&](IWebradioRuntimeListener* l) { l->OnDeckStarted(deck); });
}

void CWebradioInformationManager::OnDeckStopped(int deck) {
  Tell([&](IWebradioRuntimeListener* l) { l->OnDeckStopped(deck); });
}

void CWebradioInformationManager::OnDeckPauseToggled(int deck) {
  Tell([&](IWebradioRuntimeListener* l) { l->OnDeckPauseToggled(deck); });
}
