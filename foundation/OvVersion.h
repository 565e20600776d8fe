#pragma once
// A four-part version number: parsed from "a.b.c.d", compared numerically,
// shown as "%u.%u.%u.%u".

#include <list>

#include "foundation/OvString.h"

namespace OvOSAL {

class OvVersion {
 public:
  enum EVersion { eMajor = 0, eMinor = 1, eThird = 2, eFourth = 3 };

  OvVersion();
  OvVersion(const OvVersion& other);
  OvVersion(unsigned long major, unsigned long minor, unsigned long third, unsigned long fourth);
  OvVersion(const OvString& text);
  virtual ~OvVersion();

  void Init();
  const OvVersion& operator=(const OvVersion& other);
  const OvVersion& operator=(const OvString& text);
  bool operator==(const OvVersion& other) const;
  bool operator>(const OvVersion& other) const;
  bool operator>=(const OvVersion& other) const;
  bool operator<(const OvVersion& other) const;
  bool operator<=(const OvVersion& other) const;
  unsigned long GetVersion(EVersion part) const;
  void SetVersion(EVersion part, unsigned long value);
  OvString GetDisplayName() const;

 protected:
  void ConvertFromString(const OvString& text);
  int CompareTo(const OvVersion& other) const;

  UINT32 m_nVersion[4];
};

// The greatest version of a list (the first of equal ones); 0.0.0.0 for none.
OvVersion GetHighestVersion(const std::list<OvVersion>& versions);

}  // namespace OvOSAL
