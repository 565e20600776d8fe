/*
 * Pairs each stored value with a bit in one flags word: a setter stores the value and raises its
 * bit. The getters return what is stored without testing the bit, so ask the matching Has method
 * first.
 */
#pragma once
// CVisualInfo: picture dimensions and the time stamp of a picture's ".jpx"
// effect companion file.

#include "platform/win32/base/Types.h"

class CVisualInfo {
 public:
  enum : WORD { eDimensions = 0x01, eCompanionTime = 0x02 };

  CVisualInfo() = default;
  CVisualInfo(const CVisualInfo&) = default;
  CVisualInfo& operator=(const CVisualInfo&) = default;
  void CopyFrom(const CVisualInfo& other) { *this = other; }
  virtual ~CVisualInfo() = default;

  // Lowers the bits but keeps the values: after SetDimensions(640, 480) and Clear, HasDimensions
  // is false while GetWidth still returns 640.
  void Clear() { m_wVisualFlags = 0; }
  void SetDimensions(DWORD width, DWORD height) {
    m_dwWidth = width;
    m_dwHeight = height;
    m_wVisualFlags |= eDimensions;
  }
  void SetCompanionTime(const FILETIME& time) { m_ftCompanion = time; m_wVisualFlags |= eCompanionTime; }
  bool HasDimensions() const { return (m_wVisualFlags & eDimensions) != 0; }
  bool HasCompanionTime() const { return (m_wVisualFlags & eCompanionTime) != 0; }
  DWORD GetWidth() const { return m_dwWidth; }
  DWORD GetHeight() const { return m_dwHeight; }
  const FILETIME& GetCompanionTime() const { return m_ftCompanion; }
  WORD GetVisualFlags() const { return m_wVisualFlags; }

 protected:
  FILETIME m_ftCompanion{};
  DWORD m_dwWidth = 0;
  DWORD m_dwHeight = 0;
  WORD m_wVisualFlags = 0;
};
