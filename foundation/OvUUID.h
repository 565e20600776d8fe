#pragma once
// A UUID value that keeps its text form beside it: the 16 bytes, then the
// braced upper-case text as StringFromGUID2 writes it, converted to the
// ANSI code page, in a 40-byte field.

#include "platform/win32/base/Types.h"

namespace OvOSAL {

class OvUUID {
 public:
  struct ValueBlock {
    GUID uuid;
    char text[40];
  };

  OvUUID();
  // Four 32-bit values that are the UUID's 16 bytes in memory order.
  OvUUID(UINT32 a, UINT32 b, UINT32 c, UINT32 d);
  OvUUID(const OvUUID& other);
  virtual ~OvUUID();
  OvUUID& operator=(const OvUUID& other);

  const GUID& GetUUID() const { return m_pValue->uuid; }
  const char* GetText() const { return m_pValue->text; }

 private:
  void RewriteText();

  ValueBlock* m_pValue;
};

}  // namespace OvOSAL
