#pragma once
// The identity of one found device: canonical and display name, drive
// letter, device id and three 16-bit ids. Written once by Init before it is
// shared, only read afterwards.

#include <cstdint>
#include <string>

#include "portable/devices/RCPtr.h"

class IOvPDevice;

namespace portable {

class IPortableInfo : public CRefCounted {
 public:
  virtual std::wstring GetCanonicalName() const = 0;
  virtual std::wstring GetDisplayName() const = 0;
  // 0 when the device has no drive.
  virtual wchar_t GetDriveLetter() const = 0;
  virtual std::wstring GetDeviceId() const = 0;
  virtual void GetIds(int16_t* id1, int16_t* id2, int16_t* id3) const = 0;
  // Mode 1: by drive letter, or without letters by the canonical names
  // after their first ":"; mode 3: by the three ids; any other mode: equal
  // names (ignoring case) and equal drive letters.
  virtual bool IsSame(const IPortableInfo* other, int mode) const = 0;
  bool IsSame(const IPortableInfo* other) const { return IsSame(other, 0); }
};

class CPortableInfo : public IPortableInfo {
 public:
  // False when the device gives no names.
  bool Init(IOvPDevice* device);
  // For devices the program makes itself (tests, known devices).
  void Set(std::wstring canonical, std::wstring display, wchar_t letter, std::wstring deviceId);

  std::wstring GetCanonicalName() const override { return m_canonical; }
  std::wstring GetDisplayName() const override { return m_display; }
  wchar_t GetDriveLetter() const override { return m_driveLetter; }
  std::wstring GetDeviceId() const override { return m_deviceId; }
  void GetIds(int16_t* id1, int16_t* id2, int16_t* id3) const override;
  bool IsSame(const IPortableInfo* other, int mode) const override;
  using IPortableInfo::IsSame;
  static bool CompareIds(const std::wstring& a, const std::wstring& b);

 private:
  std::wstring m_canonical;
  std::wstring m_display;
  wchar_t m_driveLetter = 0;
  std::wstring m_deviceId;
  int16_t m_id1 = 0, m_id2 = 0, m_id3 = 0;
};

bool EqualNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace portable
