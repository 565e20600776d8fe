/*
 * Each object owns a heap block with a GUID and its narrow text. RewriteText renews the text after
 * a constructor or an assignment has set the GUID; the copy constructor copies the whole block
 * instead, text included.
 */
#include "foundation/OvUUID.h"

#include <cstring>

#include "platform/win32/nls/CodePage.h"
#include "platform/win32/system/Uuid.h"

namespace OvOSAL {

OvUUID::OvUUID() : m_pValue(new ValueBlock{}) { RewriteText(); }

OvUUID::OvUUID(UINT32 a, UINT32 b, UINT32 c, UINT32 d) : m_pValue(new ValueBlock{}) {
  UINT32 words[4] = {a, b, c, d};
  std::memcpy(&m_pValue->uuid, words, sizeof words);
  RewriteText();
}

OvUUID::OvUUID(const OvUUID& other) : m_pValue(new ValueBlock(*other.m_pValue)) {}

OvUUID::~OvUUID() { delete m_pValue; }

OvUUID& OvUUID::operator=(const OvUUID& other) {
  if (this != &other) std::memcpy(&m_pValue->uuid, &other.m_pValue->uuid, sizeof(GUID));
  RewriteText();
  return *this;
}

void OvUUID::RewriteText() {
  // The braced text takes 38 characters plus the terminator, so 40 leaves room to spare.
  wchar_t wide[40];
  // A failed conversion leaves the text as it was.
  if (StringFromGUID2(m_pValue->uuid, wide, 40) == 0) return;
  char narrow[40] = {};
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr) == 0) return;
  std::memcpy(m_pValue->text, narrow, sizeof narrow);
  m_pValue->text[sizeof m_pValue->text - 1] = 0;
}

}  // namespace OvOSAL
