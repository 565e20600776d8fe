#pragma once
// OvString: the program's everyday wide string. One field, a pointer to the
// first character of a reference-counted character block whose header lies
// just before it; copies share the block until one of them changes it.
// Blocks up to 512 characters come from four fixed-block pools.

#include <cstdarg>
#include <list>

#include "platform/win32/base/Types.h"

template <typename XCHAR>
class CStringT;

namespace OvOSAL {

class OvString;
class OvStringList;

// Header of a character block; the characters follow it.
struct OvStringData {
  LONG refCount;     // -1: locked, or the shared empty block
  int dataLength;    // code units, without the terminator
  int allocLength;   // room for characters, without the terminator
  wchar_t* data() { return reinterpret_cast<wchar_t*>(this + 1); }
  const wchar_t* data() const { return reinterpret_cast<const wchar_t*>(this + 1); }
};

enum OvCodepages : int;

class OvString {
 public:
  OvString();
  OvString(const OvString& other);
  OvString(const wchar_t* text);
  OvString(const wchar_t* text, int count);
  OvString(wchar_t ch, int repeat);
  OvString(const char* text);
  OvString(const unsigned char* text);
  OvString(const char* text, int count);
  OvString(const char* text, OvCodepages codePage);
  ~OvString();

  const OvString& operator=(const OvString& other);
  const OvString& operator=(const wchar_t* text);
  // The characters of an application-framework string.
  const OvString& operator=(const CStringT<wchar_t>& text);
  const OvString& operator=(const char* text);
  const OvString& operator=(const unsigned char* text);
  const OvString& operator=(wchar_t ch);
  const OvString& operator=(char ch);

  const OvString& operator+=(const OvString& other);
  const OvString& operator+=(const wchar_t* text);
  const OvString& operator+=(wchar_t ch);
  const OvString& operator+=(char ch);

  int Compare(const wchar_t* text) const;
  int CompareNoCase(const wchar_t* text) const;
  int Collate(const wchar_t* text) const;
  int CollateNoCase(const wchar_t* text) const;

  int GetLength() const { return GetData()->dataLength; }
  int GetAllocLength() const { return GetData()->allocLength; }
  int IsEmpty() const { return GetData()->dataLength == 0; }
  operator const wchar_t*() const { return m_pchData; }
  wchar_t GetAt(int index) const { return m_pchData[index]; }
  wchar_t operator[](int index) const { return m_pchData[index]; }
  void SetAt(int index, wchar_t ch);
  int GetCharCount() const;
  unsigned int GetCharAt(int index) const;

  wchar_t* GetBuffer(int minLength);
  wchar_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void FreeExtra();
  wchar_t* LockBuffer();
  void UnlockBuffer();

  int Find(wchar_t ch) const;
  int Find(wchar_t ch, int start) const;
  int Find(const wchar_t* text) const;
  int Find(const wchar_t* text, int start) const;
  int ReverseFind(wchar_t ch) const;
  int FindOneOf(const wchar_t* set) const;
  int ReverseFindOneOf(const wchar_t* set) const;
  int FindNoCase(OvString text) const;
  int FindNoCase(OvString text, int start) const;

  OvString Mid(int first, int count) const;
  OvString Mid(int first) const;
  OvString Left(int count) const;
  OvString Right(int count) const;
  OvString SpanIncluding(const wchar_t* set) const;
  OvString SpanExcluding(const wchar_t* set) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  int Replace(wchar_t oldChar, wchar_t newChar);
  int Replace(const wchar_t* oldText, const wchar_t* newText);
  int Remove(wchar_t ch);
  int Insert(int index, wchar_t ch);
  int Insert(int index, const wchar_t* text);
  int Delete(int index, int count = 1);
  void Empty();

  void TrimLeft();
  void TrimRight();
  void Trim();
  void TrimLeft(wchar_t ch);
  void TrimRight(wchar_t ch);
  void Trim(wchar_t ch);
  void TrimLeft(const wchar_t* set);
  void TrimRight(const wchar_t* set);
  void Trim(const wchar_t* set);

  int ToInt(int base = 10) const;
  unsigned int ToUInt(int base = 10) const;
  LONGLONG ToInt64() const;
  float ToFloat() const;
  double ToDouble() const;
  void FromInt(int value);
  void FromUInt(unsigned int value);
  void FromInt64(LONGLONG value);
  void FromDouble(double value);
  void FromFloat(float value);

  void Format(const wchar_t* format, ...);
  void Format(unsigned int id, ...);
  void FormatV(const wchar_t* format, va_list args);
  void FormatMessageW(const wchar_t* format, ...);
  void FormatMessageW(unsigned int id, ...);
  bool FormatErrorCode(unsigned long code);
  int LoadStringW(unsigned int id);

  bool StartsWith(const wchar_t* text) const;
  bool EndsWith(const wchar_t* text) const;
  bool Tokenize(const wchar_t* delimiter, OvStringList& list) const;

 protected:
  wchar_t* m_pchData;

  void AllocBuffer(int length);
  static void FreeData(OvStringData* data);
  void Release();
  static void Release(OvStringData* data);
  void CopyBeforeWrite();
  void AllocBeforeWrite(int length);
  void AllocCopy(OvString& dest, int copyLength, int copyIndex, int extraLength) const;
  void AssignCopy(int length, const wchar_t* text);
  void ConcatCopy(int length1, const wchar_t* text1, int length2, const wchar_t* text2);
  void ConcatInPlace(int length, const wchar_t* text);
  OvStringData* GetData() const { return reinterpret_cast<OvStringData*>(m_pchData) - 1; }
  void Init();
  static int SafeStrlen(const wchar_t* text);

 private:
  void FormatMessageV(const wchar_t* format, va_list* args);
  // Makes the block unshared with room for `length` characters, keeping the text.
  void EnsureUnsharedRoom(int length);
  // True for a text pointer that stands for a string-resource id.
  static bool IsResourceId(const wchar_t* text);
};

static_assert(sizeof(OvString) == sizeof(void*), "OvString is one pointer");

class OvStringList : public std::list<OvString> {};

OvString operator+(const OvString& a, const OvString& b);
OvString operator+(const OvString& a, const wchar_t* b);
OvString operator+(const wchar_t* a, const OvString& b);
OvString operator+(const OvString& a, wchar_t b);
OvString operator+(wchar_t a, const OvString& b);
OvString operator+(const OvString& a, char b);
OvString operator+(char a, const OvString& b);

bool operator==(const OvString& a, const OvString& b);
bool operator==(const OvString& a, const wchar_t* b);
bool operator==(const wchar_t* a, const OvString& b);
bool operator!=(const OvString& a, const OvString& b);
bool operator!=(const OvString& a, const wchar_t* b);
bool operator!=(const wchar_t* a, const OvString& b);
bool operator<(const OvString& a, const OvString& b);
bool operator<(const OvString& a, const wchar_t* b);
bool operator<(const wchar_t* a, const OvString& b);
bool operator>(const OvString& a, const OvString& b);
bool operator>(const OvString& a, const wchar_t* b);
bool operator>(const wchar_t* a, const OvString& b);
bool operator<=(const OvString& a, const OvString& b);
bool operator<=(const OvString& a, const wchar_t* b);
bool operator<=(const wchar_t* a, const OvString& b);
bool operator>=(const OvString& a, const OvString& b);
bool operator>=(const OvString& a, const wchar_t* b);
bool operator>=(const wchar_t* a, const OvString& b);

}  // namespace OvOSAL
