#include "app/WebradioConsoleHost.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "mainwindow/JorvoMain.h"
#include "navigation/console/TransportConsoleState.h"
#include "platform/win32/base/Text.h"
#include "webradio/streams/StreamDecoder.h"
#include "webradio/streams/TimeShift.h"

namespace {

// The information side the console listens to while a station plays.
class CStationTitles final : public IWebradioInformationSource {
 public:
  void AddRuntimeListener(IWebradioRuntimeListener* listener) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
      m_listeners.push_back(listener);
  }
  void RemoveRuntimeListener(IWebradioRuntimeListener* listener) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
  }
  void Title(const std::wstring& station, const std::wstring& text) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (IWebradioRuntimeListener* l : m_listeners) l->OnStreamTitle(station.c_str(), text.c_str());
  }
  void Position(int64_t position, int64_t length) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (IWebradioRuntimeListener* l : m_listeners) l->OnStreamPosition(0, position, length);
  }

 private:
  std::mutex m_lock;
  std::vector<IWebradioRuntimeListener*> m_listeners;
};

CStationTitles g_titles;

// The main window's side of the consoles: the deck the main window shows,
// and the option "TimeShift", under which the position fader of a station
// played through its time shift moves within the time shift.
class CConsoleHost final : public ITransportConsoleHost {
 public:
  int GetCurrentDeck() override {
    if (!CJorvoMain::IsCreated()) return -1;
    IJorvoMainWindow* window = CJorvoMain::GetInstance()->GetMainWindow();
    return window != nullptr ? window->GetConsoleDeck() : -1;
  }
  bool IsTimeShiftEnabled() override { return IsWebRadioTimeShiftOn(); }
};

CConsoleHost g_host;

std::wstring Address(const CRadioDef& station) { return sonvera::win32::Utf8ToWide(station.address); }

// The console's state is made once the main controller runs (it follows the
// controller from its making on), so the station titles join it with the
// first station that plays, not at the program's start.
void OnStationPlay(const CRadioDef& station, bool playing) {
  CTransportConsoleState* console = CTransportConsoleState::GetInstance();
  console->ConnectWebradio(&g_titles);
  console->ConnectHost(&g_host);
  if (playing)
    console->WebradioStarted(Address(station).c_str());
  else
    console->WebradioEnded(Address(station).c_str());
}

void OnStationTitle(const CRadioDef& station, const CWebRadioMetaInfo& info) {
  const std::wstring title = info.author.empty() ? info.title : info.author + L" - " + info.title;
  g_titles.Title(Address(station), L"Station: " + station.name + L" Titel: " + title);
}

// Where the time shift of the station that plays reads and how long it is:
// the console's time, fader and the fader's preview while it is dragged.
void OnStationPosition(const CRadioDef&, int64_t readSamples, int64_t lengthSamples) {
  g_titles.Position(readSamples, lengthSamples);
}

}  // namespace

void InstallWebradioConsole() {
  SetStreamPlayReceiver(&OnStationPlay);
  SetStreamTitleReceiver(&OnStationTitle);
  SetStreamPositionReceiver(&OnStationPosition);
}

void RemoveWebradioConsole() {
  SetStreamPositionReceiver(nullptr);
  SetStreamTitleReceiver(nullptr);
  SetStreamPlayReceiver(nullptr);
  if (CTransportConsoleState* console = CTransportConsoleState::PeekInstance()) {
    console->ConnectHost(nullptr);
    console->ConnectWebradio(nullptr);
  }
}
