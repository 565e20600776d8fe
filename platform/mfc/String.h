#pragma once
// The framework's string class: CStringT over wchar_t (CStringW, CString)
// and char (CStringA, text in the ANSI code page).
//
// Layout as in MFC: the object is one pointer to the characters, and a
// header (reference count, length, allocated length) sits right before them.
// Copies share the data; the first write to shared data gives the writer its
// own copy. A buffer locked with LockBuffer (reference count -1) is never
// shared: copies of a locked string get their own data.
//
// Errors are reported as the framework reports them: an index out of range
// or an invalid format throws CInvalidArgException*, a failed allocation
// CMemoryException* (both thrown by pointer, see Exceptions.h).
//
// Resource ids: a pointer argument whose value fits in 16 bits
// (MAKEINTRESOURCE(id)) given to a constructor or assignment loads string
// `id` of AfxGetResourceHandle() (falling back to the program's own table),
// as CString's implicit loading does.

#include <cstdarg>
#include <type_traits>

#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Types.h"

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#endif

namespace sonvera::mfc::detail {

// The header before the characters. nRefs: > 0 shared by that many strings,
// -1 (or less) locked.
struct CStringData {
  long nRefs;
  int nDataLength;
  int nAllocLength;
  void* data() { return this + 1; }
};

}  // namespace sonvera::mfc::detail

template <typename XCHAR>
class CStringT;

template <typename XCHAR>
class CStringT {
 public:
  using XCHAR_T = XCHAR;
  using YCHAR = std::conditional_t<std::is_same_v<XCHAR, wchar_t>, char, wchar_t>;
  using PXSTR = XCHAR*;
  using PCXSTR = const XCHAR*;
  using PYSTR = YCHAR*;
  using PCYSTR = const YCHAR*;

  CStringT();
  CStringT(const CStringT& other);
  CStringT(CStringT&& other) noexcept;
  // A null pointer gives an empty string; MAKEINTRESOURCE(id) loads string id.
  CStringT(PCXSTR text);
  CStringT(PCYSTR text);
  CStringT(PCXSTR text, int length);
  CStringT(PCYSTR text, int length);
  explicit CStringT(const CStringT<YCHAR>& other);
  explicit CStringT(XCHAR ch, int repeat = 1);
  ~CStringT();

  CStringT& operator=(const CStringT& other);
  CStringT& operator=(CStringT&& other) noexcept;
  CStringT& operator=(PCXSTR text);
  CStringT& operator=(PCYSTR text);
  CStringT& operator=(const CStringT<YCHAR>& other);
  CStringT& operator=(XCHAR ch);

  CStringT& operator+=(const CStringT& other);
  CStringT& operator+=(PCXSTR text);
  CStringT& operator+=(PCYSTR text);
  CStringT& operator+=(XCHAR ch);

  // ---- Length and characters ----
  int GetLength() const { return Data()->nDataLength; }
  int GetAllocLength() const { return Data()->nAllocLength; }
  bool IsEmpty() const { return GetLength() == 0; }
  void Empty();
  // Index 0..GetLength() (the terminator may be read); beyond: CInvalidArgException.
  XCHAR GetAt(int index) const;
  XCHAR operator[](int index) const { return GetAt(index); }
  // Index 0..GetLength()-1.
  void SetAt(int index, XCHAR ch);
  PCXSTR GetString() const { return m_pszData; }
  operator PCXSTR() const { return m_pszData; }

  void SetString(PCXSTR text);
  void SetString(PCXSTR text, int length);
  void Append(PCXSTR text);
  void Append(PCXSTR text, int length);
  void Append(const CStringT& other) { Append(other.m_pszData, other.GetLength()); }
  void AppendChar(XCHAR ch);
  void Truncate(int length);

  // ---- Buffer access ----
  // Makes the data the string's own with room for minLength characters and
  // the terminator; the caller writes, then calls ReleaseBuffer.
  PXSTR GetBuffer();
  PXSTR GetBuffer(int minLength);
  PXSTR GetBufferSetLength(int length);
  // -1: the length up to the first terminator within the allocation.
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength);
  PXSTR LockBuffer();
  void UnlockBuffer();
  void FreeExtra();
  void Preallocate(int length);

  // ---- Searching ----
  int Find(XCHAR ch, int start = 0) const;
  int Find(PCXSTR sub, int start = 0) const;
  int ReverseFind(XCHAR ch) const;
  int FindOneOf(PCXSTR charSet) const;

  // ---- Extraction ----
  CStringT Mid(int first) const;
  CStringT Mid(int first, int count) const;
  CStringT Left(int count) const;
  CStringT Right(int count) const;
  CStringT SpanIncluding(PCXSTR charSet) const;
  CStringT SpanExcluding(PCXSTR charSet) const;
  // Skips leading delimiters and returns the next token, setting start past
  // its delimiter; at the end returns an empty string and sets start to -1.
  // With no delimiters it returns the rest and leaves start alone, as MFC does.
  CStringT Tokenize(PCXSTR tokens, int& start) const;

  // ---- Changing ----
  CStringT& MakeUpper();
  CStringT& MakeLower();
  CStringT& MakeReverse();
  int Replace(XCHAR oldCh, XCHAR newCh);
  // Replaces non-overlapping matches from left to right; returns the count.
  int Replace(PCXSTR oldText, PCXSTR newText);
  int Remove(XCHAR ch);
  int Insert(int index, XCHAR ch);
  int Insert(int index, PCXSTR text);
  int Delete(int index, int count = 1);
  CStringT& Trim();
  CStringT& Trim(XCHAR target);
  CStringT& Trim(PCXSTR targets);
  CStringT& TrimLeft();
  CStringT& TrimLeft(XCHAR target);
  CStringT& TrimLeft(PCXSTR targets);
  CStringT& TrimRight();
  CStringT& TrimRight(XCHAR target);
  CStringT& TrimRight(PCXSTR targets);

  // ---- Comparing: the C runtime's results (sign matters, not size) ----
  int Compare(PCXSTR other) const;
  int CompareNoCase(PCXSTR other) const;
  int Collate(PCXSTR other) const;
  int CollateNoCase(PCXSTR other) const;

  // ---- Formatting (Windows printf conventions; %s is XCHAR text) ----
  void Format(PCXSTR format, ...);
  void Format(UINT formatId, ...);
  void FormatV(PCXSTR format, va_list args);
  void AppendFormat(PCXSTR format, ...);
  void AppendFormat(UINT formatId, ...);
  void AppendFormatV(PCXSTR format, va_list args);
  // FormatMessage's %1..%99 inserts; a failure throws CMemoryException.
  void FormatMessage(PCXSTR format, ...);
  void FormatMessage(UINT formatId, ...);
  void FormatMessageV(PCXSTR format, va_list* args);

  // ---- Automation strings ----
  // A new BSTR (wide, converted through the ANSI code page for CStringA) that
  // the caller frees with SysFreeString; CMemoryException when memory is short.
  BSTR AllocSysString() const;
  // Replaces *bstr with this text (the old BSTR is freed).
  BSTR SetSysString(BSTR* bstr) const;

  // ---- Resources ----
  // False (the string unchanged) when the string does not exist.
  BOOL LoadString(UINT id);
  BOOL LoadString(HINSTANCE instance, UINT id);

  // ---- Operators ----
  friend CStringT operator+(const CStringT& a, const CStringT& b) { return Concat(a.m_pszData, a.GetLength(), b.m_pszData, b.GetLength()); }
  friend CStringT operator+(const CStringT& a, PCXSTR b) { return Concat(a.m_pszData, a.GetLength(), b, Length(b)); }
  friend CStringT operator+(PCXSTR a, const CStringT& b) { return Concat(a, Length(a), b.m_pszData, b.GetLength()); }
  friend CStringT operator+(const CStringT& a, XCHAR b) { return Concat(a.m_pszData, a.GetLength(), &b, 1); }
  friend CStringT operator+(XCHAR a, const CStringT& b) { return Concat(&a, 1, b.m_pszData, b.GetLength()); }

  friend bool operator==(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) == 0; }
  friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
  friend bool operator==(PCXSTR a, const CStringT& b) { return b.Compare(a) == 0; }
  friend bool operator==(const CStringT& a, XCHAR b) { return a.GetLength() == 1 && a.m_pszData[0] == b; }
  friend bool operator!=(const CStringT& a, const CStringT& b) { return !(a == b); }
  friend bool operator!=(const CStringT& a, PCXSTR b) { return !(a == b); }
  friend bool operator!=(PCXSTR a, const CStringT& b) { return !(b == a); }
  friend bool operator!=(const CStringT& a, XCHAR b) { return !(a == b); }
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) < 0; }
  friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
  friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) > 0; }
  friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) <= 0; }
  friend bool operator<=(const CStringT& a, PCXSTR b) { return a.Compare(b) <= 0; }
  friend bool operator<=(PCXSTR a, const CStringT& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CStringT& a, const CStringT& b) { return a.Compare(b.m_pszData) >= 0; }
  friend bool operator>=(const CStringT& a, PCXSTR b) { return a.Compare(b) >= 0; }
  friend bool operator>=(PCXSTR a, const CStringT& b) { return b.Compare(a) <= 0; }

  // The length of a terminated text (0 for null).
  static int Length(PCXSTR text);
  // For tests and diagnostics: whether two strings share one buffer.
  bool SharesDataWith(const CStringT& other) const { return m_pszData == other.m_pszData; }

 private:
  using CStringData = sonvera::mfc::detail::CStringData;
  CStringData* Data() const { return reinterpret_cast<CStringData*>(m_pszData) - 1; }
  static CStringData* Allocate(int length);
  static CStringData* NilData();
  static CStringT Concat(PCXSTR a, int lengthA, PCXSTR b, int lengthB);
  void Attach(CStringData* data) { m_pszData = static_cast<PXSTR>(data->data()); }
  static void Release(CStringData* data);
  void SetNil();
  PXSTR PrepareWrite(int length);
  void Fork(int length);
  void Reallocate(int length);
  void SetLength(int length);
  bool CheckImplicitLoad(const void* text);
  void AssignConverted(PCYSTR text, int length);

  PXSTR m_pszData;
};

extern template class CStringT<wchar_t>;
extern template class CStringT<char>;

using CStringW = CStringT<wchar_t>;
using CStringA = CStringT<char>;
using CString = CStringW;
