#pragma once
// The settings objects over the framework's value classes: the object is
// the CString, the CRect, the CTime.
// Kept apart from RegistrySettings.h so that users of the plain settings
// need not include the framework's headers.

#include "config/RegistrySettings.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"

class CRegCString : public CJorvoDRBase, public CString {
 public:
  CRegCString(const wchar_t* section, const wchar_t* key, const wchar_t* def, int flags);
  CRegCString(const wchar_t* section, const wchar_t* key, const CString& def, int flags);
  void Load() override;
  void Store() override;
  CRegCString& operator=(const wchar_t* text) {
    CString::operator=(text);
    return *this;
  }
  CRegCString& operator=(const CString& text) {
    CString::operator=(text);
    return *this;
  }

 private:
  CString m_strDefault;
};

// Stored "%i,%i,%i,%i" (left, top, right, bottom). A stored text from which
// not exactly four numbers convert leaves the rectangle as it was.
class CRegCRect : public CJorvoDRBase, public CRect {
 public:
  CRegCRect(const wchar_t* section, const wchar_t* key, const RECT* def, int flags);
  void Load() override;
  void Store() override;
  CRegCRect& operator=(const RECT& rect) {
    CRect::operator=(rect);
    return *this;
  }

 private:
  RECT m_rcDefault;
};

// Stored as the ini library's binary entry: the 8 bytes of the signed 64-bit
// seconds since 1970, little-endian, as 16 lower-case hexadecimal digits.
// An absent entry, one of odd length or one of fewer than 8 bytes leaves the
// time as it was; a longer one gives its first 8 bytes.
class CRegCTime : public CJorvoDRBase, public CTime {
 public:
  // Without a default time: 1 January 2000 00:00:00 local time, daylight
  // saving as the system decides (CInvalidArgException* when that cannot be
  // converted).
  CRegCTime(const wchar_t* section, const wchar_t* key, const CTime* def, int flags);
  void Load() override;
  void Store() override;
  CRegCTime& operator=(const CTime& time) {
    CTime::operator=(time);
    return *this;
  }

 private:
  __time64_t m_tDefault;
};
