/*
 * Keeps the record's path equal to the share path of its connection: both setters change the
 * connection first, then set the path from it.
 */
#include "media/UNCShareFileInfo.h"

void CUNCShareFileInfo::SetPathText(const wchar_t* text) {
  m_connection.m_sharePath = OvOSAL::OvPath(OvOSAL::OvString(text ? text : L""));
  SetPath(m_connection.m_sharePath);
}

void CUNCShareFileInfo::SetConnection(const CUNCServerConnection& connection) {
  m_connection = connection;
  SetPath(m_connection.m_sharePath);
}

void CUNCShareFileInfo::CopyFrom(const CUNCShareFileInfo& other) {
  CFileInfo::CopyFrom(&other);
  m_connection = other.m_connection;
}
