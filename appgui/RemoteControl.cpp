#include "appgui/RemoteControl.h"

#include <algorithm>

#include "platform/win32/user/Messages.h"

namespace {

// Application commands 1 to 52 → remote command (0: ignored).
const int kAppCommands[53] = {
    0,                                      // (none)
    0,  0,  0,  0,  0,  0,  0,  0,          // 1..8 browser and volume mute
    15, 14, 41, 40, 43, 42,                 // 9..14 volume down/up, next, previous, stop, play/pause
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 15..24
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 25..34
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 35..44
    0,                                      // 45
    39, 42, 44, 41, 40, 16, 17,             // 46..52 play, pause, record, fast forward, rewind, channel up/down
};

// Everything here runs on the GUI thread (the buttons are delivered there).
CRemoteControlConsumerList* g_list = nullptr;
CRemoteControlConsumerList::AvailabilityProbe g_probe = nullptr;

}  // namespace

CRemoteControlConsumerList* CRemoteControlConsumerList::GetInstance() {
  if (g_list == nullptr) g_list = new CRemoteControlConsumerList();
  return g_list;
}

CRemoteControlConsumerList* CRemoteControlConsumerList::GetExisting() { return g_list; }

void CRemoteControlConsumerList::Release() {
  if (g_list == nullptr || !g_list->m_consumers.empty()) return;
  delete g_list;
  g_list = nullptr;
}

bool CRemoteControlConsumerList::IsRemoteControlAvailable() { return g_probe != nullptr && g_probe(); }

CRemoteControlConsumerList::AvailabilityProbe CRemoteControlConsumerList::SetAvailabilityProbe(
    AvailabilityProbe probe) {
  AvailabilityProbe previous = g_probe;
  g_probe = probe;
  return previous;
}

void CRemoteControlConsumerList::AddConsumer(CRemoteControlConsumer* consumer) {
  if (consumer == nullptr) return;
  if (std::find(m_consumers.begin(), m_consumers.end(), consumer) == m_consumers.end())
    m_consumers.push_back(consumer);
}

bool CRemoteControlConsumerList::RemoveConsumer(CRemoteControlConsumer* consumer) {
  auto it = std::find(m_consumers.begin(), m_consumers.end(), consumer);
  if (it == m_consumers.end()) return false;
  m_consumers.erase(it);
  return true;
}

void CRemoteControlConsumerList::Dispatch(int button, int state) {
  const std::vector<CRemoteControlConsumer*> snapshot = m_consumers;
  for (CRemoteControlConsumer* consumer : snapshot) {
    // A command may close a dialog, whose handler then leaves the list.
    if (g_list != this) return;
    if (std::find(m_consumers.begin(), m_consumers.end(), consumer) == m_consumers.end()) continue;
    consumer->OnRemoteControlButton(button, state);
  }
}

int MapAppCommandToRemote(int appCommand) {
  if (appCommand < 1 || appCommand > 52) return 0;
  return kAppCommands[appCommand];
}

bool CRemoteControlConsumerList::OnAppCommand(UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_APPCOMMAND) return false;
  // GET_APPCOMMAND_LPARAM: the command without the device bits.
  const UINT command = static_cast<UINT>((static_cast<DWORD>(lParam) >> 16) & 0x0FFF);
  const int button = MapAppCommandToRemote(static_cast<int>(command));
  if (button == 0) return false;
  Dispatch(button, 0);
  if (g_list == this) Dispatch(button, -1);
  return true;
}
