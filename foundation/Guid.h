#pragma once
// A UUID holder over the RPC UUID functions, for the identifiers of jobs,
// stations and similar records.

#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

class CGuid {
 public:
  CGuid();
  CGuid(const CGuid& other);
  virtual ~CGuid();

  static CGuid Create();
  CGuid& operator=(const CGuid& other);
  bool operator==(const CGuid& other) const;
  bool IsNil() const;
  // False, with the value unchanged, for a text that is no UUID.
  bool FromString(const wchar_t* text);
  // Without braces; empty when the conversion fails.
  CString ToString() const;

  const UUID& GetUUID() const { return m_uuid; }

 private:
  UUID m_uuid;
};
