#pragma once
// A stored network share as an item of a file list: a media-file record
// (a folder, file type 25) that carries the share's connection, so that
// opening the item can connect with the stored user and password.
// No lock: as CFileInfo, only the reference count is thread-safe.

#include "foundation/UNCConnection.h"
#include "media/FileInfo.h"

class CUNCShareFileInfo : public CFileInfo {
 public:
  CUNCShareFileInfo() = default;
  CUNCShareFileInfo(const CUNCShareFileInfo& other) : CFileInfo(&other), m_connection(other.m_connection) {}
  ~CUNCShareFileInfo() override = default;

  CFileInfo* Clone() const override { return new CUNCShareFileInfo(*this); }
  // The share path becomes the text, and the record's path its copy.
  void SetPathText(const wchar_t* text) override;

  CUNCServerConnection GetConnection() const { return m_connection; }
  // Copies the connection, then the record's path becomes its share path.
  void SetConnection(const CUNCServerConnection& connection);
  void CopyFrom(const CUNCShareFileInfo& other);

 private:
  CUNCServerConnection m_connection;
};
