/*
 * Converts text between wide characters and 8-bit code pages for two string classes. The static
 * Convert functions do the work, and constructors and assignments take over the array they return.
 * A null text pointer stands for empty text throughout. GetBuffer hands out a separate writable
 * copy, which becomes the text only when ReleaseBuffer is called. Assignments build the new text
 * before they free the old one, so the source may point into the object's own text, and a failed
 * allocation leaves the old text in place.
 */
#include "foundation/OvWString.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "platform/mfc/Exceptions.h"
#include "platform/win32/nls/CodePage.h"

namespace OvOSAL {

wchar_t OvWString::m_gwszEmpty[1] = {0};
char OvAString::m_gszEmpty[1] = {0};

namespace {

// Never returns null: a failed allocation ends in the MFC memory exception. The caller owns the
// array and must free it with delete[].
template <class T>
T* Allocate(size_t count) {
  T* p = new (std::nothrow) T[count];
  if (!p) AfxThrowMemoryException();
  return p;
}

// The length excludes the terminator, which is added here, so the source needs no zero at that
// position.
wchar_t* CopyWide(const wchar_t* text, size_t length) {
  wchar_t* p = Allocate<wchar_t>(length + 1);
  std::wmemcpy(p, text, length);
  p[length] = 0;
  return p;
}

char* CopyNarrow(const char* text, size_t length) {
  char* p = Allocate<char>(length + 1);
  std::memcpy(p, text, length);
  p[length] = 0;
  return p;
}

}  // namespace

OvBaseString::~OvBaseString() = default;

// ---- OvWString ------------------------------------------------------------------

wchar_t* OvWString::Convert(const wchar_t* text) {
  // Null and empty text both give null, so an empty string costs no allocation.
  if (!text || !*text) return nullptr;
  return CopyWide(text, std::wcslen(text));
}

wchar_t* OvWString::Convert(const char* text, OvCodepages codePage) {
  if (!text || !*text) return nullptr;
  // Each byte is handled by itself, so a two-byte UTF-8 character such as C3 A9 becomes two
  // question marks.
  if (codePage == eCodepageAscii7) {
    size_t length = std::strlen(text);
    wchar_t* p = Allocate<wchar_t>(length + 1);
    for (size_t i = 0; i < length; ++i) {
      // Where char is signed, a byte such as 0xE9 would be negative and pass the test below as
      // ASCII without this cast.
      unsigned char b = static_cast<unsigned char>(text[i]);
      p[i] = b < 0x80 ? static_cast<wchar_t>(b) : L'?';
    }
    p[length] = 0;
    return p;
  }
  // The length -1 makes the system count the terminator too, so "abc" in a single-byte code page
  // needs 4 and the allocation adds nothing. A failed conversion gives null, which callers see as
  // empty text.
  int needed = MultiByteToWideChar(static_cast<UINT>(codePage), 0, text, -1, nullptr, 0);
  if (needed <= 0) return nullptr;
  wchar_t* p = Allocate<wchar_t>(static_cast<size_t>(needed));
  if (MultiByteToWideChar(static_cast<UINT>(codePage), 0, text, -1, p, needed) == 0) {
    delete[] p;
    return nullptr;
  }
  return p;
}

OvWString::OvWString(OvCodepages codePage) : m_eCodepage(codePage) {}

OvWString::OvWString(const wchar_t* text) : m_pwszText(Convert(text)) {}

OvWString::OvWString(const char* text, OvCodepages codePage)
    : m_pwszText(Convert(text, codePage)), m_eCodepage(codePage) {}

// A null pointer leaves the string empty with the default code page. The other's stored text is in
// its target code page, so that page is taken over first and then used for the conversion.
OvWString::OvWString(OvAString* other) {
  if (!other) return;
  m_eCodepage = other->m_eTargetCodepage;
  m_pwszText = Convert(other->m_pszText, m_eCodepage);
}

// A buffer that the other has handed out and not yet released is not copied; only its committed
// text is.
OvWString::OvWString(const OvWString& other)
    : OvBaseString(other), m_pwszText(Convert(other.m_pwszText)), m_eCodepage(other.m_eCodepage) {}

OvWString::~OvWString() {
  delete[] m_pwszText;
  delete[] m_pwszBuffer;
}

OvWString& OvWString::operator=(const wchar_t* text) {
  wchar_t* copy = Convert(text);
  delete[] m_pwszText;
  m_pwszText = copy;
  return *this;
}

OvWString& OvWString::operator=(const char* text) {
  wchar_t* copy = Convert(text, m_eCodepage);
  delete[] m_pwszText;
  m_pwszText = copy;
  return *this;
}

// Also discards a buffer that was not released, so a pointer from an earlier GetBuffer is dead
// after this call.
OvWString& OvWString::operator=(const OvWString& other) {
  if (this == &other) return *this;
  wchar_t* copy = Convert(other.m_pwszText);
  delete[] m_pwszText;
  delete[] m_pwszBuffer;
  m_pwszBuffer = nullptr;
  m_pwszText = copy;
  m_eCodepage = other.m_eCodepage;
  return *this;
}

// The length is in characters without the terminator, and 0 asks for the current length. While a
// buffer is out, the same one comes back whatever length is passed, so its size is fixed until
// ReleaseBuffer.
wchar_t* OvWString::GetBuffer(unsigned int length) {
  if (m_pwszBuffer) return m_pwszBuffer;
  if (length == 0) length = static_cast<unsigned int>(GetLength());
  m_pwszBuffer = Allocate<wchar_t>(static_cast<size_t>(length) + 1);
  // wcsncpy writes no terminator when the text fills the length, so the extra zeroed element ends
  // the string: length 3 on "abcdef" gives "abc".
  std::wmemset(m_pwszBuffer, 0, static_cast<size_t>(length) + 1);
  if (m_pwszText) std::wcsncpy(m_pwszBuffer, m_pwszText, length);
  return m_pwszBuffer;
}

// The text is taken up to the first zero in the buffer, and the pointer from GetBuffer is invalid
// afterwards. Without a buffer out, nothing changes.
void OvWString::ReleaseBuffer() {
  if (!m_pwszBuffer) return;
  wchar_t* copy = Convert(m_pwszBuffer);
  delete[] m_pwszText;
  m_pwszText = copy;
  delete[] m_pwszBuffer;
  m_pwszBuffer = nullptr;
}

int OvWString::GetLength() const { return m_pwszText ? static_cast<int>(std::wcslen(m_pwszText)) : 0; }

// ---- OvAString ----------------------------------------------------------------------

char* OvAString::Convert(const wchar_t* text, OvCodepages codePage) {
  if (!text || !*text) return nullptr;
  if (codePage == eCodepageAscii7) {
    size_t length = std::wcslen(text);
    char* p = Allocate<char>(length + 1);
    for (size_t i = 0; i < length; ++i) {
      uint32_t c = static_cast<uint32_t>(text[i]);
      p[i] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    p[length] = 0;
    return p;
  }
  // Both trailing arguments stay null because the system rejects other values for UTF-8. With
  // other code pages, characters that do not exist there become the system's default character.
  int needed = WideCharToMultiByte(static_cast<UINT>(codePage), 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return nullptr;
  char* p = Allocate<char>(static_cast<size_t>(needed));
  if (WideCharToMultiByte(static_cast<UINT>(codePage), 0, text, -1, p, needed, nullptr, nullptr) == 0) {
    delete[] p;
    return nullptr;
  }
  return p;
}

// Equal pages give a byte copy without any check, so even for 7-bit ASCII bytes from 0x80 up stay
// as they are. Different pages go through a temporary wide string; if that first step fails, it is
// empty and the result is null.
char* OvAString::Convert(const char* text, OvCodepages from, OvCodepages to) {
  if (!text || !*text) return nullptr;
  if (from == to) return CopyNarrow(text, std::strlen(text));
  OvWString wide(text, from);
  return Convert(static_cast<const wchar_t*>(wide), to);
}

OvAString::OvAString(OvCodepages target, OvCodepages source) : m_eTargetCodepage(target), m_eSourceCodepage(source) {}

OvAString::OvAString(const wchar_t* text, OvCodepages codePage)
    : m_pszText(Convert(text, codePage)), m_eTargetCodepage(codePage), m_eSourceCodepage(codePage) {}

OvAString::OvAString(const char* text, OvCodepages target, OvCodepages source)
    : m_pszText(Convert(text, source, target)), m_eTargetCodepage(target), m_eSourceCodepage(source) {}

// The other's text is read in its target code page, the one it is stored in. A null pointer gives
// an empty string.
OvAString::OvAString(OvAString* other, OvCodepages codePage) : m_eTargetCodepage(codePage), m_eSourceCodepage(codePage) {
  if (other) m_pszText = Convert(other->m_pszText, other->m_eTargetCodepage, codePage);
}

// The other's text is taken as text of the source code page, converted into
// the target one: a plain copy when both are equal.
OvAString::OvAString(const OvAString& other)
    : OvBaseString(other),
      m_pszText(Convert(other.m_pszText, other.m_eSourceCodepage, other.m_eTargetCodepage)),
      m_eTargetCodepage(other.m_eTargetCodepage),
      m_eSourceCodepage(other.m_eSourceCodepage) {}

OvAString::~OvAString() {
  delete[] m_pszText;
  delete[] m_pszBuffer;
}

OvAString& OvAString::operator=(const wchar_t* text) {
  char* copy = Convert(text, m_eTargetCodepage);
  delete[] m_pszText;
  m_pszText = copy;
  return *this;
}

OvAString& OvAString::operator=(const char* text) {
  char* copy = Convert(text, m_eSourceCodepage, m_eTargetCodepage);
  delete[] m_pszText;
  m_pszText = copy;
  return *this;
}

OvAString& OvAString::operator=(const OvAString& other) {
  if (this == &other) return *this;
  char* copy = Convert(other.m_pszText, other.m_eSourceCodepage, other.m_eTargetCodepage);
  delete[] m_pszText;
  delete[] m_pszBuffer;
  m_pszBuffer = nullptr;
  m_pszText = copy;
  m_eTargetCodepage = other.m_eTargetCodepage;
  m_eSourceCodepage = other.m_eSourceCodepage;
  return *this;
}

char* OvAString::GetBuffer(unsigned int length) {
  if (m_pszBuffer) return m_pszBuffer;
  if (length == 0) length = static_cast<unsigned int>(GetLength());
  m_pszBuffer = Allocate<char>(static_cast<size_t>(length) + 1);
  std::memset(m_pszBuffer, 0, static_cast<size_t>(length) + 1);
  if (m_pszText) std::strncpy(m_pszBuffer, m_pszText, length);
  return m_pszBuffer;
}

void OvAString::ReleaseBuffer() {
  if (!m_pszBuffer) return;
  char* copy = Convert(m_pszBuffer, m_eSourceCodepage, m_eTargetCodepage);
  delete[] m_pszText;
  m_pszText = copy;
  delete[] m_pszBuffer;
  m_pszBuffer = nullptr;
}

// Counts bytes, not characters: a two-byte UTF-8 character adds 2.
int OvAString::GetLength() const { return m_pszText ? static_cast<int>(std::strlen(m_pszText)) : 0; }

}  // namespace OvOSAL
