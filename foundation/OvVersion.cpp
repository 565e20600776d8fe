/*
 * Holds a version as four 32-bit numbers and orders two versions from the first part down. Text
 * becomes numbers in ConvertFromString, which the text constructor and the text assignment share,
 * and all five comparison operators rest on CompareTo.
 */
#include "foundation/OvVersion.h"

#include "platform/crt/Strings.h"

namespace OvOSAL {

OvVersion::OvVersion() { Init(); }
OvVersion::OvVersion(const OvVersion& other) { *this = other; }
OvVersion::OvVersion(unsigned long major, unsigned long minor, unsigned long third, unsigned long fourth)
    : m_nVersion{static_cast<UINT32>(major), static_cast<UINT32>(minor), static_cast<UINT32>(third),
                 static_cast<UINT32>(fourth)} {}
OvVersion::OvVersion(const OvString& text) { ConvertFromString(text); }
OvVersion::~OvVersion() = default;

void OvVersion::Init() {
  for (UINT32& v : m_nVersion) v = 0;
}

const OvVersion& OvVersion::operator=(const OvVersion& other) {
  for (int i = 0; i < 4; ++i) m_nVersion[i] = other.m_nVersion[i];
  return *this;
}

const OvVersion& OvVersion::operator=(const OvString& text) {
  ConvertFromString(text);
  return *this;
}

void OvVersion::ConvertFromString(const OvString& text) {
  // Zeroing first gives missing parts the value 0, so "7.2" becomes 7.2.0.0.
  Init();
  OvStringList parts;
  text.Tokenize(L".", parts);
  int i = 0;
  for (const OvString& part : parts) {
    // Parts after the fourth are dropped, which also keeps i inside the array: "1.2.3.4.5" gives
    // 1.2.3.4.
    if (i == 4) break;
    // Leading digits count; anything else reads as 0.
    m_nVersion[i++] = static_cast<UINT32>(sonvera::crt::wcstoul_win(part, nullptr, 10));
  }
}

int OvVersion::CompareTo(const OvVersion& other) const {
  for (int i = 0; i < 4; ++i)
    if (m_nVersion[i] != other.m_nVersion[i]) return m_nVersion[i] < other.m_nVersion[i] ? -1 : 1;
  return 0;
}

bool OvVersion::operator==(const OvVersion& other) const { return CompareTo(other) == 0; }
bool OvVersion::operator>(const OvVersion& other) const { return CompareTo(other) > 0; }
bool OvVersion::operator>=(const OvVersion& other) const { return CompareTo(other) >= 0; }
bool OvVersion::operator<(const OvVersion& other) const { return CompareTo(other) < 0; }
bool OvVersion::operator<=(const OvVersion& other) const { return CompareTo(other) <= 0; }

// The part is used directly as an array index without a range check, so it must be 0 to 3; the
// same goes for SetVersion.
unsigned long OvVersion::GetVersion(EVersion part) const { return m_nVersion[part]; }
void OvVersion::SetVersion(EVersion part, unsigned long value) { m_nVersion[part] = static_cast<UINT32>(value); }

OvString OvVersion::GetDisplayName() const {
  OvString text;
  text.Format(L"%u.%u.%u.%u", m_nVersion[0], m_nVersion[1], m_nVersion[2], m_nVersion[3]);
  return text;
}

OvVersion GetHighestVersion(const std::list<OvVersion>& versions) {
  OvVersion highest;
  bool first = true;
  for (const OvVersion& v : versions) {
    if (first || v > highest) highest = v;
    first = false;
  }
  return highest;
}

}  // namespace OvOSAL
