#include "appgui/WriteBackMessages.h"

void CFileInfoMessagesJorvo::AddMessage(const wchar_t* text, UINT flags) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_collector.AddMessage(text, flags);
}

bool CFileInfoMessagesJorvo::GetAnswer(int id, int* answer) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_collector.GetAnswer(id, answer);
}

void CFileInfoMessagesJorvo::SetAnswer(int id, int answer) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_collector.SetAnswer(id, answer);
}

IFileInfoMessages* CFileInfoMessagesJorvo::Create() { return new CFileInfoMessagesJorvo; }
