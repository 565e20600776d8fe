/*
 * Implements a reference-counted, copy-on-write string for wide and ANSI characters. The
 * characters follow a CStringData header in one heap block, and an empty string points at a static
 * block that is shared by all. Copies share a block by raising its count; changes go through
 * GetBuffer and PrepareWrite, which make the block the string's own and large enough, and end in
 * SetLength, which stores the length and terminator. A negative count marks a locked buffer, which
 * assignment copies instead of sharing. Text of the other character type is converted through the
 * ANSI code page and then assigned or appended like native text.
 */
#include "platform/mfc/String.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>

#include "platform/com/OleAuto.h"
#include "platform/crt/Printf.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/ModuleState.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/resources/StringTable.h"

using sonvera::mfc::detail::CStringData;

namespace {

// The per-character-type operations, named after the runtime calls MFC's
// string traits make.
template <typename XCHAR>
struct Traits;

// Lets the template bodies below serve both character types. The search and compare calls work on
// null-terminated text, so they stop at the first null even when the string's stored length goes
// further.
template <>
struct Traits<wchar_t> {
  static size_t Length(const wchar_t* s) { return std::wcslen(s); }
  static const wchar_t* FindString(const wchar_t* s, const wchar_t* sub) { return std::wcsstr(s, sub); }
  static const wchar_t* FindChar(const wchar_t* s, wchar_t c) { return std::wcschr(s, c); }
  static const wchar_t* FindCharReverse(const wchar_t* s, wchar_t c) { return std::wcsrchr(s, c); }
  static const wchar_t* FindOneOf(const wchar_t* s, const wchar_t* set) { return std::wcspbrk(s, set); }
  static size_t SpanIncluding(const wchar_t* s, const wchar_t* set) { return std::wcsspn(s, set); }
  static size_t SpanExcluding(const wchar_t* s, const wchar_t* set) { return std::wcscspn(s, set); }
  static int Compare(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b); }
  static int CompareNoCase(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }
  static int Collate(const wchar_t* a, const wchar_t* b) { return _wcscoll(a, b); }
  static int CollateNoCase(const wchar_t* a, const wchar_t* b) { return _wcsicoll(a, b); }
  static wchar_t Upper(wchar_t c) { return sonvera::crt::ToUpperW(c); }
  static wchar_t Lower(wchar_t c) { return sonvera::crt::ToLowerW(c); }
  static bool IsSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
  static bool TryFormat(std::wstring& out, const wchar_t* format, va_list args) {
    return sonvera::crt::TryFormatV(out, format, args);
  }
};

template <>
struct Traits<char> {
  static size_t Length(const char* s) { return std::strlen(s); }
  static const char* FindString(const char* s, const char* sub) { return std::strstr(s, sub); }
  static const char* FindChar(const char* s, char c) { return std::strchr(s, c); }
  static const char* FindCharReverse(const char* s, char c) { return std::strrchr(s, c); }
  static const char* FindOneOf(const char* s, const char* set) { return std::strpbrk(s, set); }
  static size_t SpanIncluding(const char* s, const char* set) { return std::strspn(s, set); }
  static size_t SpanExcluding(const char* s, const char* set) { return std::strcspn(s, set); }
  static int Compare(const char* a, const char* b) { return std::strcmp(a, b); }
  static int CompareNoCase(const char* a, const char* b) { return _stricmp(a, b); }
  static int Collate(const char* a, const char* b) { return std::strcoll(a, b); }
  static int CollateNoCase(const char* a, const char* b) { return _stricoll(a, b); }
  static char Upper(char c) { return sonvera::crt::ToUpperA(c); }
  static char Lower(char c) { return sonvera::crt::ToLowerA(c); }
  // The cast matters because isspace is undefined for negative values, which bytes from 0x80 up
  // would be where char is signed.
  static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
  static bool TryFormat(std::string& out, const char* format, va_list args) {
    return sonvera::crt::TryFormatVA(out, format, args);
  }
};

// The shared empty string. Its count never reaches zero, so it is never freed
// and never locked; every write replaces it with real data first.
struct NilW {
  CStringData header{LONG_MAX / 2, 0, 0};
  wchar_t text[1] = {0};
};
struct NilA {
  CStringData header{LONG_MAX / 2, 0, 0};
  char text[1] = {0};
};
NilW g_nilW;
NilA g_nilA;

// The count is changed by every thread that copies or drops a shared
// string, so every access goes through an atomic reference.
std::atomic_ref<long> Refs(CStringData* data) { return std::atomic_ref<long>(data->nRefs); }
// The acquire load pairs with the release half of the decrement in Release: a thread that sees
// itself as sole owner also sees what former owners did with the block.
long RefsOf(CStringData* data) { return Refs(data).load(std::memory_order_acquire); }

// Text conversion between the two character types, through the ANSI code page.
std::wstring Widen(const char* text, int length) {
  // The guard also keeps a length of -1 from reaching the API, where it would mean null-terminated
  // text. A conversion that fails gives an empty string, not an exception.
  if (length <= 0) return {};
  int needed = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  std::wstring out(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) MultiByteToWideChar(CP_ACP, 0, text, length, out.data(), needed);
  return out;
}
std::string Narrow(const wchar_t* text, int length) {
  if (length <= 0) return {};
  int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), needed, nullptr, nullptr);
  return out;
}
// The return type follows the input: char gives std::wstring, wchar_t gives std::string. The
// result owns its characters, so callers may change the source string afterwards.
template <typename YCHAR>
auto Convert(const YCHAR* text, int length) {
  if constexpr (std::is_same_v<YCHAR, char>)
    return Widen(text, length);
  else
    return Narrow(text, length);
}

// The string resource `id`: the resource module first, then the program's
// own table (MFC searches its chain of resource modules the same way).
const wchar_t* FindStringResource(HINSTANCE instance, bool fallBack, UINT id, int* length) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
  // its length. That text need not be null-terminated, so callers must use the length.
  int n = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  // The second search is skipped for a null instance, as it would repeat the first.
  if (n <= 0 && fallBack && instance != nullptr)
    n = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return nullptr;
  *length = n;
  return text;
}

}  // namespace

// ---- Data management ----------------------------------------------------------

template <typename XCHAR>
CStringData* CStringT<XCHAR>::NilData() {
  if constexpr (std::is_same_v<XCHAR, wchar_t>)
    return &g_nilW.header;
  else
    return &g_nilA.header;
}

// Returns a block with count 1 and an empty text; the caller sets the length and attaches it. Room
// goes up to a multiple of 8 that is greater than length: 0 and 7 give 8, 8 gives 16. One more
// character is allocated for the terminator and is not counted in nAllocLength.
template <typename XCHAR>
CStringData* CStringT<XCHAR>::Allocate(int length) {
  if (length < 0) AfxThrowInvalidArgException();
  // Room is rounded up as the framework's string manager does, so short
  // appends do not reallocate every time.
  int alloc = (length + 8) & ~7;
  if (alloc <= length) AfxThrowMemoryException();
  size_t bytes = sizeof(CStringData) + (static_cast<size_t>(alloc) + 1) * sizeof(XCHAR);
  auto* data = static_cast<CStringData*>(std::malloc(bytes));
  if (!data) AfxThrowMemoryException();
  data->nRefs = 1;
  data->nDataLength = 0;
  data->nAllocLength = alloc;
  static_cast<XCHAR*>(data->data())[0] = 0;
  return data;
}

// Drops one reference and frees the block with the last one. From 2 the count falls to 1 and the
// block stays; from 1 it reaches 0 and from a locked -1 it reaches -2, and both free it. The
// caller must attach other data afterwards.
template <typename XCHAR>
void CStringT<XCHAR>::Release(CStringData* data) {
  if (data == NilData()) return;
  // A locked buffer (count -1) has one owner; the decrement makes it <= 0.
  if (Refs(data).fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) std::free(data);
}

// Does not release what the string held before, so it is for constructors and for callers that
// have released or handed over the block.
template <typename XCHAR>
void CStringT<XCHAR>::SetNil() {
  Attach(NilData());
}

// Gives the string a copy of a shared block, with room for at least the present text even when
// length is smaller. The new block is allocated first, so if that throws the string is unchanged.
template <typename XCHAR>
void CStringT<XCHAR>::Fork(int length) {
  CStringData* old = Data();
  int copy = old->nDataLength;
  CStringData* fresh = Allocate(length > old->nDataLength ? length : old->nDataLength);
  // Copies one character more than the length to bring the terminator along, and must come before
  // Release, since m_pszData still points into the old block.
  std::memcpy(fresh->data(), m_pszData, (static_cast<size_t>(copy) + 1) * sizeof(XCHAR));
  fresh->nDataLength = old->nDataLength;
  Release(old);
  Attach(fresh);
}

// Resizes the block in place or moves it, so no other string may share it. The room becomes
// exactly length, without the rounding in Allocate, and must not be less than the text already
// held.
template <typename XCHAR>
void CStringT<XCHAR>::Reallocate(int length) {
  CStringData* old = Data();
  // The static empty block did not come from malloc and cannot be passed to realloc.
  if (old == NilData()) {
    Attach(Allocate(length));
    return;
  }
  long refs = RefsOf(old);
  size_t bytes = sizeof(CStringData) + (static_cast<size_t>(length) + 1) * sizeof(XCHAR);
  auto* data = static_cast<CStringData*>(std::realloc(old, bytes));
  // When realloc fails the old block is still valid and attached, so the string keeps its text.
  if (!data) AfxThrowMemoryException();
  data->nRefs = refs;
  data->nAllocLength = length;
  Attach(data);
}

// Makes the data the string's own with room for `length` characters. The
// growth follows MFC: one and a half times the old room, at least `length`.
template <typename XCHAR>
typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::PrepareWrite(int length) {
  if (length < 0) AfxThrowInvalidArgException();
  CStringData* old = Data();
  // Even a length of 0 leaves the shared empty block here, so the caller always gets memory it may
  // write to.
  if (old == NilData()) {
    Attach(Allocate(length));
  } else if (RefsOf(old) > 1) {
    Fork(length);
  } else if (old->nAllocLength < length) {
    int grown = old->nAllocLength;
    // Room for 16 grows to 24 when 17 is needed, but to 40 when 40 is needed. Past 1024 * 1024 *
    // 1024 a fixed step is used, because adding half again could exceed the int range.
    grown = grown > 1024 * 1024 * 1024 ? grown + 1024 * 1024 : grown + grown / 2;
    if (grown < length) grown = length;
    Reallocate(grown);
  }
  return m_pszData;
}

// Ends each change to the buffer. The block must already be the string's own, because the
// terminator is written into it, and length may not exceed the room.
template <typename XCHAR>
void CStringT<XCHAR>::SetLength(int length) {
  if (length < 0 || length > Data()->nAllocLength) AfxThrowInvalidArgException();
  // The empty block has room 0, so only length 0 gets this far; returning avoids a write to memory
  // that other threads may be reading.
  if (Data() == NilData()) return;  // length 0 of the empty string
  Data()->nDataLength = length;
  m_pszData[length] = 0;
}

template <typename XCHAR>
int CStringT<XCHAR>::Length(PCXSTR text) {
  return text ? static_cast<int>(Traits<XCHAR>::Length(text)) : 0;
}

// Treats a pointer value that fits in 16 bits as a string resource id, as MAKEINTRESOURCE makes
// them. True means the argument has been dealt with and must not be read as text; an id that is
// not found leaves the string empty. Null gives false and is left to the caller.
template <typename XCHAR>
bool CStringT<XCHAR>::CheckImplicitLoad(const void* text) {
  if (text == nullptr || !IS_INTRESOURCE(text)) return false;
  UINT id = LOWORD(reinterpret_cast<ULONG_PTR>(text));
  if (!LoadString(id)) Empty();
  return true;
}

template <typename XCHAR>
void CStringT<XCHAR>::AssignConverted(PCYSTR text, int length) {
  auto converted = Convert(text, length);
  SetString(converted.data(), static_cast<int>(converted.size()));
}

// ---- Construction -------------------------------------------------------------

template <typename XCHAR>
CStringT<XCHAR>::CStringT() {
  SetNil();
}

// The string must hold valid data before the assignment runs, because operator= reads the count of
// the old block and releases it.
template <typename XCHAR>
CStringT<XCHAR>::CStringT(const CStringT& other) {
  SetNil();
  *this = other;
}

// Takes over the block without touching its count, since the number of owners stays the same. The
// source is left empty and can still be used or destroyed.
template <typename XCHAR>
CStringT<XCHAR>::CStringT(CStringT&& other) noexcept {
  m_pszData = other.m_pszData;
  other.SetNil();
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(PCXSTR text) {
  SetNil();
  if (!CheckImplicitLoad(text)) SetString(text);
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(PCYSTR text) {
  // For null text the string simply stays empty.
  SetNil();
  if (!CheckImplicitLoad(text) && text) AssignConverted(text, CStringT<YCHAR>::Length(text));
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(PCXSTR text, int length) {
  SetNil();
  SetString(text, length);
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(PCYSTR text, int length) {
  SetNil();
  if (length < 0 || (length > 0 && !text)) AfxThrowInvalidArgException();
  AssignConverted(text, length);
}

template <typename XCHAR>
CStringT<XCHAR>::CStringT(const CStringT<YCHAR>& other) {
  SetNil();
  AssignConverted(other.GetString(), other.GetLength());
}

// A repeat of zero or less gives an empty string rather than an error.
template <typename XCHAR>
CStringT<XCHAR>::CStringT(XCHAR ch, int repeat) {
  SetNil();
  if (repeat > 0) {
    PXSTR buffer = GetBuffer(repeat);
    for (int i = 0; i < repeat; ++i) buffer[i] = ch;
    ReleaseBufferSetLength(repeat);
  }
}

template <typename XCHAR>
CStringT<XCHAR>::~CStringT() {
  Release(Data());
}

// ---- Assignment -----------------------------------------------------------------

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(const CStringT& other) {
  CStringData* src = other.Data();
  CStringData* old = Data();
  // Covers self-assignment and two strings that already share one block, the empty one included.
  if (src == old) return *this;
  if (RefsOf(old) < 0 || RefsOf(src) < 0) {
    // Locked buffers are never shared: copy into (or out of) them.
    SetString(other.m_pszData, other.GetLength());
    return *this;
  }
  // Relaxed order is enough, because other already holds a reference that keeps the block alive.
  // The count of the empty block is left alone.
  if (src != NilData()) Refs(src).fetch_add(1, std::memory_order_relaxed);
  Release(old);
  Attach(src);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(CStringT&& other) noexcept {
  if (this != &other) {
    if (RefsOf(Data()) < 0 || RefsOf(other.Data()) < 0) {
      // Keep a locked buffer where it is.
      SetString(other.m_pszData, other.GetLength());
    } else {
      // The old block is released before the pointer is overwritten; the count of the block taken
      // over stays as it is, because ownership just changes hands.
      Release(Data());
      m_pszData = other.m_pszData;
      other.SetNil();
    }
  }
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(PCXSTR text) {
  if (!CheckImplicitLoad(text)) SetString(text);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(PCYSTR text) {
  if (!CheckImplicitLoad(text)) {
    if (text)
      AssignConverted(text, CStringT<YCHAR>::Length(text));
    else
      Empty();
  }
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(const CStringT<YCHAR>& other) {
  AssignConverted(other.GetString(), other.GetLength());
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator=(XCHAR ch) {
  SetString(&ch, 1);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator+=(const CStringT& other) {
  Append(other.m_pszData, other.GetLength());
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator+=(PCXSTR text) {
  Append(text);
  return *this;
}

// Null text adds nothing. The text is converted into a separate buffer before Append can move this
// string's own.
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator+=(PCYSTR text) {
  if (text) {
    auto converted = Convert(text, CStringT<YCHAR>::Length(text));
    Append(converted.data(), static_cast<int>(converted.size()));
  }
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::operator+=(XCHAR ch) {
  AppendChar(ch);
  return *this;
}

// ---- Basic operations -------------------------------------------------------------

template <typename XCHAR>
void CStringT<XCHAR>::Empty() {
  CStringData* data = Data();
  if (data->nDataLength == 0 && data->nAllocLength == 0) return;
  if (RefsOf(data) < 0) {
    SetLength(0);  // a locked buffer stays where it is
  } else {
    Release(data);
    SetNil();
  }
}

// An index equal to the length is accepted and gives the terminator; SetAt refuses it.
template <typename XCHAR>
XCHAR CStringT<XCHAR>::GetAt(int index) const {
  if (index < 0 || index > GetLength()) AfxThrowInvalidArgException();
  return m_pszData[index];
}

template <typename XCHAR>
void CStringT<XCHAR>::SetAt(int index, XCHAR ch) {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  // The length is taken before GetBuffer and set again afterwards, so text with embedded nulls
  // keeps its full length.
  int length = GetLength();
  PXSTR buffer = GetBuffer();
  buffer[index] = ch;
  ReleaseBufferSetLength(length);
}

template <typename XCHAR>
void CStringT<XCHAR>::SetString(PCXSTR text) {
  SetString(text, Length(text));
}

// Replaces the text, which may be part of this string. GetBuffer keeps the old characters at the
// same offsets even when it forks or moves the block, so the source is found again through its
// offset. With "abcdef", offset 2 and length 3, memmove shifts "cde" to the front.
template <typename XCHAR>
void CStringT<XCHAR>::SetString(PCXSTR text, int length) {
  if (length < 0 || (length > 0 && !text)) AfxThrowInvalidArgException();
  if (length == 0) {
    Empty();
    return;
  }
  // The text may lie inside our own buffer (s = s.Mid(...) written by hand).
  const XCHAR* oldBuffer = m_pszData;
  // Used only if the range test that follows shows that text lies in this string's buffer.
  size_t offset = static_cast<size_t>(text - oldBuffer);
  bool inside = text >= oldBuffer && text <= oldBuffer + GetLength();
  PXSTR buffer = GetBuffer(length);
  if (inside)
    std::memmove(buffer, buffer + offset, static_cast<size_t>(length) * sizeof(XCHAR));
  else
    std::memcpy(buffer, text, static_cast<size_t>(length) * sizeof(XCHAR));
  ReleaseBufferSetLength(length);
}

template <typename XCHAR>
void CStringT<XCHAR>::Append(PCXSTR text) {
  Append(text, Length(text));
}

// Room grows through PrepareWrite, so a run of short appends does not reallocate each time. Null
// text is accepted with length 0 and changes nothing.
template <typename XCHAR>
void CStringT<XCHAR>::Append(PCXSTR text, int length) {
  if (length < 0 || (length > 0 && !text)) AfxThrowInvalidArgException();
  if (length == 0) return;
  // Appending a piece of ourselves: the buffer may move.
  size_t offset = static_cast<size_t>(text - m_pszData);
  bool inside = text >= m_pszData && text <= m_pszData + GetLength();
  int oldLength = GetLength();
  int newLength = oldLength + length;
  PXSTR buffer = GetBuffer(newLength);
  // GetBuffer may have freed the old block, so a source within this string is pointed at its copy
  // in the new one.
  if (inside) text = buffer + offset;
  std::memmove(buffer + oldLength, text, static_cast<size_t>(length) * sizeof(XCHAR));
  ReleaseBufferSetLength(newLength);
}

template <typename XCHAR>
void CStringT<XCHAR>::AppendChar(XCHAR ch) {
  int oldLength = GetLength();
  PXSTR buffer = GetBuffer(oldLength + 1);
  buffer[oldLength] = ch;
  ReleaseBufferSetLength(oldLength + 1);
}

// Can only shorten. GetBuffer comes first so that a shared block is copied before the new
// terminator is written into it; the spare room is kept.
template <typename XCHAR>
void CStringT<XCHAR>::Truncate(int length) {
  if (length < 0 || length > GetLength()) AfxThrowInvalidArgException();
  GetBuffer(length);
  ReleaseBufferSetLength(length);
}

// Allocates once for both parts. Each copy is skipped at length 0, so a null pointer may go with a
// zero length.
template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Concat(PCXSTR a, int lengthA, PCXSTR b, int lengthB) {
  CStringT result;
  int length = lengthA + lengthB;
  if (length == 0) return result;
  PXSTR buffer = result.GetBuffer(length);
  if (lengthA) std::memcpy(buffer, a, static_cast<size_t>(lengthA) * sizeof(XCHAR));
  if (lengthB) std::memcpy(buffer + lengthA, b, static_cast<size_t>(lengthB) * sizeof(XCHAR));
  result.ReleaseBufferSetLength(length);
  return result;
}

// ---- Buffers ------------------------------------------------------------------------

template <typename XCHAR>
typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBuffer() {
  PrepareWrite(GetLength());
  return m_pszData;
}

// Never asks for less than the present length, so the existing text stays in the buffer whatever
// minLength is.
template <typename XCHAR>
typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBuffer(int minLength) {
  int length = GetLength();
  return PrepareWrite(minLength > length ? minLength : length);
}

// When the string grows, the characters between the old and new length are not filled in; the
// caller has to write them.
template <typename XCHAR>
typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::GetBufferSetLength(int length) {
  PXSTR buffer = GetBuffer(length);
  SetLength(length);
  return buffer;
}

template <typename XCHAR>
void CStringT<XCHAR>::ReleaseBuffer(int newLength) {
  // -1 means the length is found from the first null, so "ab", null, "cd" becomes length 2. The
  // scan stops at the allocated room, and a completely filled buffer gets its terminator in the
  // extra slot. Other negative values are refused by SetLength.
  if (newLength == -1) {
    int alloc = Data()->nAllocLength;
    int n = 0;
    while (n < alloc && m_pszData[n] != 0) ++n;
    newLength = n;
  }
  SetLength(newLength);
}

template <typename XCHAR>
void CStringT<XCHAR>::ReleaseBufferSetLength(int newLength) {
  SetLength(newLength);
}

// While the count is negative, assignments copy characters in or out instead of sharing the block.
// Locking a string that is already locked changes nothing.
template <typename XCHAR>
typename CStringT<XCHAR>::PXSTR CStringT<XCHAR>::LockBuffer() {
  // The empty string too gets data of its own, so the lock has somewhere to live.
  if (Data() == NilData()) Attach(Allocate(0));
  PXSTR buffer = GetBuffer();
  CStringData* data = Data();
  // The data is this string's own here (GetBuffer made it so): 1 becomes -1.
  long refs = RefsOf(data);
  if (refs > 0) Refs(data).store(refs - 1 == 0 ? -1 : refs - 1, std::memory_order_release);
  return buffer;
}

template <typename XCHAR>
void CStringT<XCHAR>::UnlockBuffer() {
  CStringData* data = Data();
  long refs = RefsOf(data);
  if (refs < 0) Refs(data).store(refs + 1 == 0 ? 1 : refs + 1, std::memory_order_release);
}

// Cuts the room down to the text. The empty block, a block with no spare room and a locked buffer
// are left alone, the last because shrinking could move it.
template <typename XCHAR>
void CStringT<XCHAR>::FreeExtra() {
  CStringData* old = Data();
  int length = old->nDataLength;
  if (old == NilData() || length == old->nAllocLength || RefsOf(old) < 0) return;
  if (length == 0) {
    Release(old);
    SetNil();
    return;
  }
  if (RefsOf(old) > 1) {
    // Shared data: give this string an exact copy and leave the others alone.
    CStringData* fresh = Allocate(length);
    std::memcpy(fresh->data(), m_pszData, (static_cast<size_t>(length) + 1) * sizeof(XCHAR));
    fresh->nDataLength = length;
    Release(old);
    Attach(fresh);
  }
  // This also runs after a shared block was copied: Allocate rounds up, so a copy of 10 characters
  // has room for 16 and is cut to 10 here.
  Reallocate(length);
}

// Makes room in advance and leaves the text unchanged. A length below the present one does not
// shrink anything.
template <typename XCHAR>
void CStringT<XCHAR>::Preallocate(int length) {
  int current = GetLength();
  PrepareWrite(length > current ? length : current);
}

// ---- Searching ------------------------------------------------------------------------

template <typename XCHAR>
int CStringT<XCHAR>::Find(XCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  const XCHAR* found = Traits<XCHAR>::FindChar(m_pszData + start, ch);
  return found ? static_cast<int>(found - m_pszData) : -1;
}

// Unlike the single-character search, start may equal the length, where an empty sub is found.
template <typename XCHAR>
int CStringT<XCHAR>::Find(PCXSTR sub, int start) const {
  if (!sub) AfxThrowInvalidArgException();
  if (start < 0 || start > GetLength()) return -1;
  const XCHAR* found = Traits<XCHAR>::FindString(m_pszData + start, sub);
  return found ? static_cast<int>(found - m_pszData) : -1;
}

template <typename XCHAR>
int CStringT<XCHAR>::ReverseFind(XCHAR ch) const {
  const XCHAR* found = Traits<XCHAR>::FindCharReverse(m_pszData, ch);
  return found ? static_cast<int>(found - m_pszData) : -1;
}

template <typename XCHAR>
int CStringT<XCHAR>::FindOneOf(PCXSTR charSet) const {
  if (!charSet) AfxThrowInvalidArgException();
  const XCHAR* found = Traits<XCHAR>::FindOneOf(m_pszData, charSet);
  return found ? static_cast<int>(found - m_pszData) : -1;
}

// ---- Extraction -------------------------------------------------------------------------

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Mid(int first) const {
  return Mid(first, GetLength() - first);
}

// Out-of-range arguments are clamped, not refused: Mid(3, 10) of "hello" gives "lo". first is
// limited before count, so that length - first cannot be negative.
template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Mid(int first, int count) const {
  int length = GetLength();
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first > length) first = length;
  if (count > length - first) count = length - first;
  // The whole string is returned as a copy of the object, which shares the block unless it is
  // locked.
  if (first == 0 && count == length) return *this;
  return CStringT(m_pszData + first, count);
}

template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Left(int count) const {
  if (count < 0) count = 0;
  if (count >= GetLength()) return *this;
  return CStringT(m_pszData, count);
}

// Right(2) of "hello" starts at 5 - 2 = 3 and gives "lo".
template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Right(int count) const {
  if (count < 0) count = 0;
  int length = GetLength();
  if (count >= length) return *this;
  return CStringT(m_pszData + length - count, count);
}

// Gives the leading run of characters found in the set: "123abc" with "0123456789" yields "123".
// If the first character is not in the set, the result is empty.
template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::SpanIncluding(PCXSTR charSet) const {
  if (!charSet) AfxThrowInvalidArgException();
  return Left(static_cast<int>(Traits<XCHAR>::SpanIncluding(m_pszData, charSet)));
}

// Gives the text before the first character of the set: "key=val" with "=" yields "key". If there
// is no such character, the whole string comes back.
template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::SpanExcluding(PCXSTR charSet) const {
  if (!charSet) AfxThrowInvalidArgException();
  return Left(static_cast<int>(Traits<XCHAR>::SpanExcluding(m_pszData, charSet)));
}

// Returns the next token and moves start past the delimiter that ends it. Runs of delimiters are
// skipped, so there are no empty tokens: "a,,b" with "," gives "a" with start 2, then "b" with
// start 5, then an empty string with start -1. A caller should stop at -1, since passing it in
// again throws.
template <typename XCHAR>
CStringT<XCHAR> CStringT<XCHAR>::Tokenize(PCXSTR tokens, int& start) const {
  if (start < 0) AfxThrowInvalidArgException();
  int length = GetLength();
  if (tokens == nullptr || *tokens == 0) {
    // Without delimiters the rest of the string is one token, and start is left as it was.
    if (start < length) return Mid(start);
  } else if (start < length) {
    int including = static_cast<int>(Traits<XCHAR>::SpanIncluding(m_pszData + start, tokens));
    if (start + including < length) {
      int from = start + including;
      int excluding = static_cast<int>(Traits<XCHAR>::SpanExcluding(m_pszData + from, tokens));
      start = from + excluding + 1;
      return Mid(from, excluding);
    }
  }
  start = -1;
  return CStringT();
}

// ---- Changing ---------------------------------------------------------------------------

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::MakeUpper() {
  int length = GetLength();
  // Leaves before GetBuffer, which would give an empty string a block of its own for nothing.
  if (length == 0) return *this;
  PXSTR buffer = GetBuffer();
  for (int i = 0; i < length; ++i) buffer[i] = Traits<XCHAR>::Upper(buffer[i]);
  ReleaseBufferSetLength(length);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::MakeLower() {
  int length = GetLength();
  if (length == 0) return *this;
  PXSTR buffer = GetBuffer();
  for (int i = 0; i < length; ++i) buffer[i] = Traits<XCHAR>::Lower(buffer[i]);
  ReleaseBufferSetLength(length);
  return *this;
}

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::MakeReverse() {
  int length = GetLength();
  if (length < 2) return *this;
  PXSTR buffer = GetBuffer();
  // The indexes meet in the middle, so the middle character of an odd length stays in place.
  for (int i = 0, j = length - 1; i < j; ++i, --j) std::swap(buffer[i], buffer[j]);
  ReleaseBufferSetLength(length);
  return *this;
}

template <typename XCHAR>
int CStringT<XCHAR>::Replace(XCHAR oldCh, XCHAR newCh) {
  if (oldCh == newCh) return 0;
  int length = GetLength();
  int count = 0;
  PXSTR buffer = nullptr;
  for (int i = 0; i < length; ++i) {
    if (m_pszData[i] != oldCh) continue;
    if (!buffer) buffer = GetBuffer();  // copy shared data only when something changes
    // After GetBuffer the buffer and m_pszData are the same memory, so the loop goes on reading
    // the right text.
    buffer[i] = newCh;
    ++count;
  }
  if (buffer) ReleaseBufferSetLength(length);
  return count;
}

// Builds the result in a separate buffer, so oldText and newText may point into this string. Null
// or empty oldText replaces nothing, and null newText deletes the matches.
template <typename XCHAR>
int CStringT<XCHAR>::Replace(PCXSTR oldText, PCXSTR newText) {
  int oldLength = Length(oldText);
  if (oldLength == 0) return 0;
  int newLength = Length(newText);
  int length = GetLength();
  // Count first, scanning from left to right past each match, so that
  // "aaa" with "aa" matches once.
  int count = 0;
  for (const XCHAR* p = Traits<XCHAR>::FindString(m_pszData, oldText); p;
       p = Traits<XCHAR>::FindString(p + oldLength, oldText))
    ++count;
  if (count == 0) return 0;
  std::basic_string<XCHAR> result;
  // "aXXbXXc" with "XX" replaced by "-" needs 7 + (1 - 2) * 2 = 5 characters.
  result.reserve(static_cast<size_t>(length + (newLength - oldLength) * count));
  const XCHAR* from = m_pszData;
  for (const XCHAR* p = Traits<XCHAR>::FindString(from, oldText); p;
       p = Traits<XCHAR>::FindString(from, oldText)) {
    result.append(from, static_cast<size_t>(p - from));
    if (newLength) result.append(newText, static_cast<size_t>(newLength));
    // The search goes on behind the match in the old text, so inserted text is never searched
    // again, even if it contains oldText.
    from = p + oldLength;
  }
  // The tail is measured by the stored length, so characters behind an embedded null are kept
  // although the search stops at it.
  result.append(from, static_cast<size_t>(m_pszData + length - from));
  SetString(result.data(), static_cast<int>(result.size()));
  return count;
}

// Closes the gaps in one pass. Nothing is written before the first match, so a string without ch
// stays shared. "a-b-c" without '-' ends with kept 3 and removed 2.
template <typename XCHAR>
int CStringT<XCHAR>::Remove(XCHAR ch) {
  int length = GetLength();
  int kept = 0;
  int removed = 0;
  PXSTR buffer = nullptr;
  for (int i = 0; i < length; ++i) {
    if (m_pszData[i] == ch) {
      if (!buffer) buffer = GetBuffer();
      ++removed;
      continue;
    }
    // kept is never ahead of i, so no character is overwritten before it has been read.
    if (buffer) buffer[kept] = buffer[i];
    ++kept;
  }
  if (buffer) ReleaseBufferSetLength(kept);
  return removed;
}

template <typename XCHAR>
int CStringT<XCHAR>::Insert(int index, XCHAR ch) {
  return Insert(index, CStringT(ch).GetString());
}

// An index out of range is moved to the nearer end. Null or empty text changes nothing. The result
// is the length after the insertion.
template <typename XCHAR>
int CStringT<XCHAR>::Insert(int index, PCXSTR text) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (index > length) index = length;
  int insert = Length(text);
  if (insert == 0) return length;
  CStringT copy(text, insert);  // the text may be part of this string
  int newLength = length + insert;
  PXSTR buffer = GetBuffer(newLength);
  // Opens the gap: for "XY" at index 2 of "abcd", "cd" moves from 2 to 4, giving "abXYcd". The
  // ranges can overlap, hence memmove.
  std::memmove(buffer + index + insert, buffer + index, static_cast<size_t>(length - index) * sizeof(XCHAR));
  std::memcpy(buffer + index, copy.GetString(), static_cast<size_t>(insert) * sizeof(XCHAR));
  ReleaseBufferSetLength(newLength);
  return newLength;
}

template <typename XCHAR>
int CStringT<XCHAR>::Delete(int index, int count) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (count < 0) count = 0;
  // An index past the end makes the count negative here, so nothing is deleted.
  if (count > length - index) count = length - index;
  if (count > 0) {
    PXSTR buffer = GetBuffer();
    int tail = length - (index + count);
    // Delete(1, 2) on "abcdef" has a tail of 3 characters and moves "def" to index 1, giving
    // "adef".
    std::memmove(buffer + index, buffer + index + count, static_cast<size_t>(tail) * sizeof(XCHAR));
    ReleaseBufferSetLength(length - count);
  }
  return GetLength();
}

namespace {

// Finds both ends before it changes anything, so the characters move at most once. A string with
// nothing to trim is not touched and stays shared. "  ab " gives begin 2 and end 4. The bounds
// checks between begin and end stop both loops when every character is trimmed.
template <typename XCHAR, typename Pred>
void TrimWith(CStringT<XCHAR>& s, bool left, bool right, Pred trimmed) {
  int length = s.GetLength();
  const XCHAR* text = s.GetString();
  int begin = 0;
  int end = length;
  if (left)
    while (begin < end && trimmed(text[begin])) ++begin;
  if (right)
    while (end > begin && trimmed(text[end - 1])) --end;
  if (begin == 0 && end == length) return;
  if (begin == end) {
    s.Empty();
    return;
  }
  // text points into s itself, which SetString allows for.
  s.SetString(text + begin, end - begin);
}

}  // namespace

template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::Trim() {
  TrimWith(*this, true, true, [](XCHAR c) { return Traits<XCHAR>::IsSpace(c); });
  return *this;
}
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::Trim(XCHAR target) {
  TrimWith(*this, true, true, [target](XCHAR c) { return c == target; });
  return *this;
}
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::Trim(PCXSTR targets) {
  if (!targets || !*targets) return *this;
  // FindChar also finds the terminator of targets, so without the c != 0 test an embedded null
  // would be trimmed as if it were listed. targets may be part of this string, because it is read
  // only before the change.
  TrimWith(*this, true, true, [targets](XCHAR c) { return c != 0 && Traits<XCHAR>::FindChar(targets, c); });
  return *this;
}
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft() {
  TrimWith(*this, true, false, [](XCHAR c) { return Traits<XCHAR>::IsSpace(c); });
  return *this;
}
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft(XCHAR target) {
  TrimWith(*this, true, false, [target](XCHAR c) { return c == target; });
  return *this;
}
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimLeft(PCXSTR targets) {
  if (!targets || !*targets) return *this;
  TrimWith(*this, true, false, [targets](XCHAR c) { return c != 0 && Traits<XCHAR>::FindChar(targets, c); });
  return *this;
}
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimRight() {
  TrimWith(*this, false, true, [](XCHAR c) { return Traits<XCHAR>::IsSpace(c); });
  return *this;
}
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimRight(XCHAR target) {
  TrimWith(*this, false, true, [target](XCHAR c) { return c == target; });
  return *this;
}
template <typename XCHAR>
CStringT<XCHAR>& CStringT<XCHAR>::TrimRight(PCXSTR targets) {
  if (!targets || !*targets) return *this;
  TrimWith(*this, false, true, [targets](XCHAR c) { return c != 0 && Traits<XCHAR>::FindChar(targets, c); });
  return *this;
}

// ---- Comparing ------------------------------------------------------------------------

template <typename XCHAR>
int CStringT<XCHAR>::Compare(PCXSTR other) const {
  if (!other) AfxThrowInvalidArgException();
  return Traits<XCHAR>::Compare(m_pszData, other);
}
template <typename XCHAR>
int CStringT<XCHAR>::CompareNoCase(PCXSTR other) const {
  if (!other) AfxThrowInvalidArgException();
  return Traits<XCHAR>::CompareNoCase(m_pszData, other);
}
// Orders by the rules of the current locale, whereas Compare goes by character values.
template <typename XCHAR>
int CStringT<XCHAR>::Collate(PCXSTR other) const {
  if (!other) AfxThrowInvalidArgException();
  return Traits<XCHAR>::Collate(m_pszData, other);
}
template <typename XCHAR>
int CStringT<XCHAR>::CollateNoCase(PCXSTR other) const {
  if (!other) AfxThrowInvalidArgException();
  return Traits<XCHAR>::CollateNoCase(m_pszData, other);
}

// ---- Formatting -------------------------------------------------------------------------

template <typename XCHAR>
void CStringT<XCHAR>::FormatV(PCXSTR format, va_list args) {
  if (!format) AfxThrowInvalidArgException();
  std::basic_string<XCHAR> out;
  if (!Traits<XCHAR>::TryFormat(out, format, args)) AfxThrowInvalidArgException();
  SetString(out.data(), static_cast<int>(out.size()));
}

template <typename XCHAR>
void CStringT<XCHAR>::AppendFormatV(PCXSTR format, va_list args) {
  if (!format) AfxThrowInvalidArgException();
  std::basic_string<XCHAR> out;
  if (!Traits<XCHAR>::TryFormat(out, format, args)) AfxThrowInvalidArgException();
  Append(out.data(), static_cast<int>(out.size()));
}

template <typename XCHAR>
void CStringT<XCHAR>::Format(PCXSTR format, ...) {
  va_list args;
  va_start(args, format);
  try {
    FormatV(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

template <typename XCHAR>
void CStringT<XCHAR>::Format(UINT formatId, ...) {
  CStringT format;
  // The format goes into a local string, so this one is unchanged when the resource is missing.
  if (!format.LoadString(formatId)) AfxThrowResourceException();
  va_list args;
  va_start(args, formatId);
  try {
    FormatV(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

template <typename XCHAR>
void CStringT<XCHAR>::AppendFormat(PCXSTR format, ...) {
  va_list args;
  va_start(args, format);
  try {
    AppendFormatV(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

template <typename XCHAR>
void CStringT<XCHAR>::AppendFormat(UINT formatId, ...) {
  CStringT format;
  if (!format.LoadString(formatId)) AfxThrowResourceException();
  va_list args;
  va_start(args, formatId);
  try {
    AppendFormatV(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

// Fills in the numbered inserts of FormatMessage (%1, %2), not printf fields. The system allocates
// the result, which has to be released with LocalFree on each way out.
template <typename XCHAR>
void CStringT<XCHAR>::FormatMessageV(PCXSTR format, va_list* args) {
  if (!format) AfxThrowInvalidArgException();
  XCHAR* buffer = nullptr;
  DWORD length;
  if constexpr (std::is_same_v<XCHAR, wchar_t>)
    length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, format, 0, 0,
                            reinterpret_cast<LPWSTR>(&buffer), 0, args);
  else
    length = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, format, 0, 0,
                            reinterpret_cast<LPSTR>(&buffer), 0, args);
  // MFC reports any failure of FormatMessage as out of memory.
  if (length == 0 || !buffer) {
    if (buffer) LocalFree(buffer);
    AfxThrowMemoryException();
  }
  // SetString can throw when it allocates, and the system's buffer must not leak then.
  try {
    SetString(buffer, static_cast<int>(length));
  } catch (...) {
    LocalFree(buffer);
    throw;
  }
  LocalFree(buffer);
}

template <typename XCHAR>
void CStringT<XCHAR>::FormatMessage(PCXSTR format, ...) {
  va_list args;
  va_start(args, format);
  try {
    // FormatMessage takes a pointer to the argument list, so the address of the local va_list is
    // passed on.
    FormatMessageV(format, &args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

template <typename XCHAR>
void CStringT<XCHAR>::FormatMessage(UINT formatId, ...) {
  CStringT format;
  if (!format.LoadString(formatId)) AfxThrowResourceException();
  va_list args;
  va_start(args, formatId);
  try {
    FormatMessageV(format, &args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

// ---- Automation strings ------------------------------------------------------------

template <typename XCHAR>
BSTR CStringT<XCHAR>::AllocSysString() const {
  BSTR result;
  if constexpr (std::is_same_v<XCHAR, wchar_t>) {
    result = SysAllocStringLen(m_pszData, static_cast<UINT>(GetLength()));
  } else {
    std::wstring wide = Widen(m_pszData, GetLength());
    result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  if (!result) AfxThrowMemoryException();
  return result;
}

// Replaces the BSTR that the caller already holds and returns the new one. It is the same string
// as *bstr, so it must be freed once, not twice.
template <typename XCHAR>
BSTR CStringT<XCHAR>::SetSysString(BSTR* bstr) const {
  if (!bstr) AfxThrowInvalidArgException();
  INT ok;
  if constexpr (std::is_same_v<XCHAR, wchar_t>) {
    ok = SysReAllocStringLen(bstr, m_pszData, static_cast<UINT>(GetLength()));
  } else {
    std::wstring wide = Widen(m_pszData, GetLength());
    ok = SysReAllocStringLen(bstr, wide.data(), static_cast<UINT>(wide.size()));
  }
  if (!ok) AfxThrowMemoryException();
  return *bstr;
}

// ---- Resources --------------------------------------------------------------------------

template <typename XCHAR>
BOOL CStringT<XCHAR>::LoadString(UINT id) {
  int length = 0;
  const wchar_t* text = FindStringResource(AfxGetResourceHandle(), true, id, &length);
  if (!text) return FALSE;
  if constexpr (std::is_same_v<XCHAR, wchar_t>)
    SetString(text, length);
  else
    AssignConverted(text, length);
  return TRUE;
}

// Searches the given module alone, without falling back to the program's table.
template <typename XCHAR>
BOOL CStringT<XCHAR>::LoadString(HINSTANCE instance, UINT id) {
  int length = 0;
  const wchar_t* text = FindStringResource(instance, false, id, &length);
  if (!text) return FALSE;
  if constexpr (std::is_same_v<XCHAR, wchar_t>)
    SetString(text, length);
  else
    AssignConverted(text, length);
  return TRUE;
}

// The member bodies are in this source file, so other source files can link only against the two
// character types instantiated here.
template class CStringT<wchar_t>;
template class CStringT<char>;
