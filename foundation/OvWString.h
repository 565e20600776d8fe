/*
 * Declares a wide and a narrow string class over a small base that offers length and emptiness.
 * The wide class keeps one code page, used when 8-bit text comes in. The narrow class keeps a
 * source page for incoming 8-bit text and a target page for the text it stores. The wide class is
 * a friend of the narrow one, so that it can read the stored text and its page when built from it.
 */
#pragma once
// Text moved between wide characters and 8-bit code pages. Unlike OvString
// these strings are not shared: each object owns a heap copy of its text.

#include "platform/win32/base/Types.h"

namespace OvOSAL {

// A Windows code-page number handed to the system's conversion, except
// 65002, plain 7-bit ASCII that the classes convert themselves.
enum OvCodepages : int {
  // 0 is the system's own ANSI code page, so its meaning depends on the machine.
  eCodepageAnsi = 0,
  eCodepageWestern = 1252,
  eCodepageUtf8 = 65001,
  eCodepageAscii7 = 65002,
};

class OvBaseString {
 public:
  OvBaseString() = default;
  OvBaseString(const OvBaseString&) {}
  OvBaseString& operator=(const OvBaseString&) { return *this; }
  virtual ~OvBaseString();
  virtual int GetLength() const = 0;
  bool IsEmpty() const { return GetLength() < 1; }
};

class OvAString;

class OvWString : public OvBaseString {
 public:
  OvWString(OvCodepages codePage = eCodepageAnsi);
  OvWString(const wchar_t* text);
  OvWString(const char* text, OvCodepages codePage);
  OvWString(OvAString* other);
  OvWString(const OvWString& other);
  ~OvWString() override;

  OvWString& operator=(const wchar_t* text);
  OvWString& operator=(const char* text);
  OvWString& operator=(const OvWString& other);
  // Never null: empty text yields the shared empty array. The pointer is good only until the
  // string is assigned, released from a buffer or destroyed.
  operator const wchar_t*() const { return m_pwszText ? m_pwszText : m_gwszEmpty; }
  wchar_t* GetBuffer(unsigned int length);
  void ReleaseBuffer();
  int GetLength() const override;

  // Shared by the empty strings of the class, so nobody may write to it through a cast pointer.
  static wchar_t m_gwszEmpty[1];

 protected:
  static wchar_t* Convert(const wchar_t* text);
  static wchar_t* Convert(const char* text, OvCodepages codePage);

  wchar_t* m_pwszText = nullptr;
  OvCodepages m_eCodepage = eCodepageAnsi;
  // Set only between GetBuffer and ReleaseBuffer; the destructor frees it if it was never
  // released.
  wchar_t* m_pwszBuffer = nullptr;
};

class OvAString : public OvBaseString {
 public:
  OvAString(OvCodepages target = eCodepageAnsi, OvCodepages source = eCodepageAnsi);
  OvAString(const wchar_t* text, OvCodepages codePage);
  OvAString(const char* text, OvCodepages target, OvCodepages source);
  OvAString(OvAString* other, OvCodepages codePage);
  OvAString(const OvAString& other);
  ~OvAString() override;

  OvAString& operator=(const wchar_t* text);
  OvAString& operator=(const char* text);
  OvAString& operator=(const OvAString& other);
  operator const char*() const { return m_pszText ? m_pszText : m_gszEmpty; }
  char* GetBuffer(unsigned int length);
  void ReleaseBuffer();
  int GetLength() const override;

  OvCodepages GetTargetCodepage() const { return m_eTargetCodepage; }

  static char m_gszEmpty[1];

 protected:
  static char* Convert(const wchar_t* text, OvCodepages codePage);
  static char* Convert(const char* text, OvCodepages from, OvCodepages to);

  char* m_pszText = nullptr;
  OvCodepages m_eTargetCodepage = eCodepageAnsi;
  OvCodepages m_eSourceCodepage = eCodepageAnsi;
  char* m_pszBuffer = nullptr;

  friend class OvWString;
};

}  // namespace OvOSAL
