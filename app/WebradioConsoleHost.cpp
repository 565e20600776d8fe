#include "app/WebradioConsoleHost.h"

#include <string>

#include "mainwindow/JorvoMain.h"
#include "navigation/console/TransportConsoleState.h"
#include "platform/win32/base/Text.h"
#include "webradio/streams/StreamDecoder.h"
#include "webradio/streams/TimeShift.h"
#include "webradio/streams/WebradioInformationManager.h"

namespace {

// The information side the console listens to while a station plays: the
// web radio's information manager.
class CStationTitles final : public IWebradioInformationSource {
 public:
  void AddRuntimeListener(IWebradioRuntimeListener* listener) override {
    CWebradioInformationManager::GetInstance()->AddListener(listener);
  }
  void RemoveRuntimeListener(IWebradioRuntimeListener* listener) override {
    if (CWebradioInformationManager* manager = CWebradioInformationManager::PeekInstance())
      manager->RemoveListener(listener);
  }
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

}  // namespace

void InstallWebradioConsole() {
  SetStreamPlayReceiver(&OnStationPlay);
}

void RemoveWebradioConsole() {
  SetStreamPlayReceiver(nullptr);
  if (CTransportConsoleState* console = CTransportConsoleState::PeekInstance()) {
    console->ConnectHost(nullptr);
    console->ConnectWebradio(nullptr);
  }
}
