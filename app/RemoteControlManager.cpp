#include "app/RemoteControlManager.h"

#include <cwchar>
#include <cwctype>

#include "app/detail/IntegrationLog.h"
#include "appgui/RemoteControl.h"
#include "platform/win32/user/Messages.h"

namespace {

// The X10 buttons by command, 1 to 44, ending with command 0 and no name.
const wchar_t* const kButtons[] = {
    L"",          L"power",     L"pc",          L"lbuttondown", L"rbuttondown", L"filledhand",  L"mouseright",
    L"mouserightup", L"mouserightdown", L"mouseleft", L"mouseleftup", L"mouseleftdown", L"mouseup",
    L"mousedown", L"volumeup",  L"volumedown",  L"channelup",   L"channeldown", L"mute",        L"zero",
    L"one",       L"two",       L"three",       L"four",        L"five",        L"six",         L"seven",
    L"eight",     L"nine",      L"enter",       L"abswitch",    L"menu",        L"exit",        L"left",
    L"right",     L"up",        L"down",        L"display",     L"return",      L"play",        L"rewind",
    L"forward",   L"pause",     L"stop",        L"record",
};
constexpr int kButtonCount = 44;

bool EqualsNoCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

CRemoteControlManager* g_manager = nullptr;  // GUI thread only

}  // namespace

int LookUpRemoteButton(const wchar_t* name, int value) {
  if (name == nullptr) return 0;
  for (int command = 1; command <= kButtonCount; ++command)
    if (EqualsNoCase(name, kButtons[command])) return command;
  // The end row matches only an empty name and gives 0.
  if (value == -1 && (EqualsNoCase(name, L"rbuttonup") || EqualsNoCase(name, L"lbuttonup"))) return 3;
  return 0;
}

void CRemoteControl::Dispatch(int command, int value) {
  if (CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetExisting()) list->Dispatch(command, value);
}

CX10RemoteControl::CX10RemoteControl() {
  // No X10 bridge exists here, and nothing is registered or started to
  // make one.
  app_detail::LogIntegration("RemoteControl", L"X10 remote control: not available");
}

void CX10RemoteControl::OnBridgeEvent(const wchar_t* kind, const wchar_t* button, const wchar_t* value) {
  if (kind == nullptr || !EqualsNoCase(kind, L"recvrf") || button == nullptr || value == nullptr) return;
  const int number = static_cast<int>(std::wcstol(value, nullptr, 10));
  const int command = LookUpRemoteButton(button, number);
  if (command != 0) Dispatch(command, number);
}

CRemoteControlManager::CRemoteControlManager() {
  CRemoteControlConsumerList::GetInstance();
  m_source = new CX10RemoteControl();
  if (!m_source->IsAvailable()) {
    delete m_source;
    m_source = nullptr;
  }
}

CRemoteControlManager::~CRemoteControlManager() {
  delete m_source;
  // The list goes only when nobody is in it any more.
  CRemoteControlConsumerList::Release();
}

CRemoteControlManager* CRemoteControlManager::GetInstance() {
  if (g_manager == nullptr) g_manager = new CRemoteControlManager();
  return g_manager;
}

void CRemoteControlManager::DestroyInstance() {
  delete g_manager;
  g_manager = nullptr;
}

bool CRemoteControlManager::Exists() { return g_manager != nullptr; }

bool CRemoteControlManager::AddConsumer(CRemoteControlConsumer* consumer) {
  if (consumer == nullptr) return false;
  // The list may have been let go by another user of it meanwhile.
  CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetInstance();
  const int before = list->GetConsumerCount();
  list->AddConsumer(consumer);
  return list->GetConsumerCount() != before;
}

bool CRemoteControlManager::RemoveConsumer(CRemoteControlConsumer* consumer) {
  CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetExisting();
  return list != nullptr && list->RemoveConsumer(consumer);
}

int CRemoteControlManager::GetConsumerCount() const {
  CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetExisting();
  return list != nullptr ? list->GetConsumerCount() : 0;
}

bool CRemoteControlManager::IsAvailable() const { return m_source != nullptr && m_source->IsAvailable(); }

bool CRemoteControlManager::OnAppCommand(UINT message, WPARAM wParam, LPARAM lParam) {
  // The list does the work; the message is never marked handled here.
  if (CRemoteControlConsumerList* list = CRemoteControlConsumerList::GetExisting())
    list->OnAppCommand(message, wParam, lParam);
  return false;
}
