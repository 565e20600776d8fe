/*
 * Holds what identifies a device and decides whether two descriptions mean the same one. Init
 * reads the names, device id, drive letter and numeric ids from the plug-in's device, while Set
 * takes the first three directly. IsSame then compares by the mode the caller picks, using
 * EqualNoCase for text.
 */
#include "portable/devices/PortableInfo.h"

#include <cwctype>

#include "platform/outside/IOvPU/OvPInterfaces.h"

namespace portable {

// The length test also keeps b[i] in range. Characters are compared one to one through towlower,
// so spellings of different length never match.
bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

bool CPortableInfo::Init(IOvPDevice* device) {
  if (device == nullptr) return false;
  const wchar_t* first = nullptr;
  const wchar_t* second = nullptr;
  // Only the names are required; each of the interfaces asked for below may be absent and Init
  // still succeeds.
  if (device->GetNames(&first, &second) != kOvPSuccess) return false;
  m_canonical = first != nullptr ? first : L"";
  m_display = second != nullptr ? second : L"";
  m_driveLetter = 0;
  m_id1 = m_id2 = m_id3 = 0;
  void* face = nullptr;
  // A successful QueryInterface hands over a reference, so each face is released once its values
  // have been copied.
  if (device->QueryInterface(IID_IOvPDeviceId, &face) == 0 && face != nullptr) {
    auto* id = static_cast<IOvPDeviceId*>(face);
    const wchar_t* text = nullptr;
    if (id->GetDeviceId(0, 0, 0, &text) == kOvPSuccess && text != nullptr) m_deviceId = text;
    id->Release();
  }
  face = nullptr;
  if (device->QueryInterface(IID_IOvPLocalPath, &face) == 0 && face != nullptr) {
    auto* local = static_cast<IOvPLocalPath*>(face);
    wchar_t letter = 0;
    if (local->GetDriveLetter(&letter) == kOvPSuccess) m_driveLetter = letter;
    local->Release();
  }
  face = nullptr;
  if (device->QueryInterface(IID_IOvPDeviceIds, &face) != 0 || face == nullptr) return true;
  auto* ids = static_cast<IOvPDeviceIds*>(face);
  int16_t a = 0, b = 0, c = 0;
  // The three ids are taken together or not at all, through locals.
  if (ids->GetIds(&a, &b, &c, 0, 0, 0) == kOvPSuccess) {
    m_id1 = a;
    m_id2 = b;
    m_id3 = c;
  }
  ids->Release();
  return true;
}

// Leaves the three numeric ids as they were.
void CPortableInfo::Set(std::wstring canonical, std::wstring display, wchar_t letter, std::wstring deviceId) {
  m_canonical = std::move(canonical);
  m_display = std::move(display);
  m_driveLetter = letter;
  m_deviceId = std::move(deviceId);
}

void CPortableInfo::GetIds(int16_t* id1, int16_t* id2, int16_t* id3) const {
  if (id1 != nullptr) *id1 = m_id1;
  if (id2 != nullptr) *id2 = m_id2;
  if (id3 != nullptr) *id3 = m_id3;
}

// Ignores what stands before the first colon: "x:AB1" equals "y:ab1" and also plain "AB1", while
// "x:y:1" is compared as "y:1".
bool CPortableInfo::CompareIds(const std::wstring& a, const std::wstring& b) {
  auto rest = [](const std::wstring& s) {
    size_t colon = s.find(L':');
    return colon == std::wstring::npos ? s : s.substr(colon + 1);
  };
  return EqualNoCase(rest(a), rest(b));
}

bool CPortableInfo::IsSame(const IPortableInfo* other, int mode) const {
  if (other == nullptr) return false;
  // Mode 1 goes by drive letter: different letters never match and an equal one is enough. Only
  // when neither side has a letter do the canonical names decide, without their prefixes.
  if (mode == 1) {
    if (other->GetDriveLetter() != m_driveLetter) return false;
    if (m_driveLetter != 0) return true;
    return CompareIds(m_canonical, other->GetCanonicalName());
  }
  if (mode == 3) {
    int16_t a = 0, b = 0, c = 0;
    other->GetIds(&a, &b, &c);
    return a == m_id1 && b == m_id2 && c == m_id3;
  }
  // Any other mode, such as the 0 the action list uses, needs both names and the drive letter to
  // agree, prefixes included.
  return EqualNoCase(m_canonical, other->GetCanonicalName()) && EqualNoCase(m_display, other->GetDisplayName()) &&
         m_driveLetter == other->GetDriveLetter();
}

}  // namespace portable
