#pragma once
// Hashed keys of the duplicate detection: CHashString (a text pointer, not
// owned, and a hash), CCIHashString (case-insensitive hash) and
// CHashFileInfo (the key of one record: its path and volume).
// No lock: a key is built and compared on the thread of the list it
// checks; the record's reference it holds is counted interlocked.

#include "platform/win32/base/Types.h"

class CFileInfo;

class CHashString {
 public:
  explicit CHashString(const wchar_t* text = nullptr, DWORD hash = 0) : m_pszKey(text), m_dwHash(hash) {}
  virtual ~CHashString() = default;
  // Both null: equal; one null: different; else identical characters.
  virtual bool Equals(const CHashString& other) const;
  const wchar_t* GetKey() const { return m_pszKey; }
  DWORD GetHash() const { return m_dwHash; }

 protected:
  const wchar_t* m_pszKey;
  DWORD m_dwHash;
};

class CCIHashString : public CHashString {
 public:
  // hash += towupper(c) << ((i & 3) * 8) over the characters; 0 for null.
  explicit CCIHashString(const wchar_t* text);
  bool EqualsNoCase(const CCIHashString& other) const;
  static DWORD ComputeHash(const wchar_t* text);
};

class CHashFileInfo : public CCIHashString {
 public:
  // Takes a reference on the record (none for null).
  explicit CHashFileInfo(CFileInfo* record);
  CHashFileInfo(const CHashFileInfo& other);
  CHashFileInfo& operator=(const CHashFileInfo&) = delete;
  ~CHashFileInfo() override;
  // Same path (case-insensitive) and, by the drive type of this key's
  // volume, the same serial number (2, 3, 5) or UNC root (4).
  bool IsSameFile(const CHashFileInfo& other) const;
  CFileInfo* GetFileInfo() const { return m_pRecord; }

 private:
  CFileInfo* m_pRecord;
};
