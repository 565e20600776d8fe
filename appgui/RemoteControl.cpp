#include "appgui/RemoteControl.h"

#include <algorithm>

#include "platform/win32/user/Messages.h"

namespace {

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

bool CRemoteControlConsumerList::OnAppCommand(UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_APPCOMMAND) return false;
  // GET_APPCOMMAND_LPARAM: the command without the device bits.
  const UINT command = static_cast<UINT>((static_cast<DWORD>(lParam) >> 16) & 0x0FFF);
  int button = 0;
  switch (command) {
    case 9: button = 15; break;   // volume down
    case 10: button = 14; break;  // volume up
    case 11: button = 41; break;  // next track
    case 12: button = 40; break;  // previous track
    case 13: button = 43; break;  // stop
    case 14: button = 42; break;  // play/pause
    default: return false;
  }
  Dispatch(button, 0);
  if (g_list == this) Dispatch(button, -1);
  return true;
}
