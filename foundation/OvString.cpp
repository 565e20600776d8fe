/*
 * Implements a reference-counted, copy-on-write wide string whose characters follow a small header
 * in one block. Copying a string usually just raises the block's count, and a method about to
 * write first gets a block of its own. The count also carries state: above one means shared, one
 * means a single owner, and negative means either the static empty block or a block pinned by
 * LockBuffer, so code checks for the empty block's address before reading a negative count as a
 * lock. Formatting and text replacement build their result apart and then assign it, so their
 * arguments may point into the string being changed.
 */
#include "foundation/OvString.h"
#include "foundation/ResString.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>
#include <vector>

#include "foundation/OvFixedBlockPool.h"
#include "foundation/OvWString.h"
#include "foundation/TextCase.h"
#include "platform/crt/Printf.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/resources/StringTable.h"

namespace OvOSAL {

namespace {

// The shared empty block: never counted, written or freed.
struct EmptyBlock {
  OvStringData header;
  wchar_t terminator;
};
// The negative count keeps this block out of the "shared" tests (> 1), so CopyBeforeWrite does not
// replace it; writers must compare the address instead. Its zero allocLength makes a request for
// one or more characters fail the fit tests and lead to a real block.
EmptyBlock g_empty = {{-1, 0, 0}, 0};
wchar_t* EmptyChars() { return g_empty.header.data(); }

// These lengths, the order of the pools in Pool() and the loops bound of 4 belong together. The
// lengths must stay ascending, because AllocBuffer takes the first one that fits.
constexpr int kPoolLengths[] = {64, 128, 256, 512};

// Lengths count characters without the terminator, so the one extra unit is added here: a length
// of 64 reserves the header plus 65 units.
size_t BlockBytes(int length) { return sizeof(OvStringData) + (static_cast<size_t>(length) + 1) * sizeof(wchar_t); }

OvFixedBlockPool& Pool(int index) {
  // Made on first use and never destroyed (see OvFixedBlockPool).
  static OvFixedBlockPool* pools[4] = {new OvFixedBlockPool(BlockBytes(64)), new OvFixedBlockPool(BlockBytes(128)),
                                       new OvFixedBlockPool(BlockBytes(256)), new OvFixedBlockPool(BlockBytes(512))};
  return *pools[index];
}

// The allocLength stored in a block tells where the block came from. Blocks from malloc are longer
// than 512, so they cannot match a pool length and give -1.
int PoolIndexForAlloc(int allocLength) {
  for (int i = 0; i < 4; ++i)
    if (allocLength == kPoolLengths[i]) return i;
  return -1;
}

// Both return the new value, which the release code compares with zero. The acquire-release order
// lets the owner that drops the last reference see the other owners' work before it frees the
// block. Only the count is protected: two threads using the same OvString object still need their
// own locking.
LONG AtomicIncrement(LONG* value) { return __atomic_add_fetch(value, 1, __ATOMIC_ACQ_REL); }
LONG AtomicDecrement(LONG* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_ACQ_REL); }
LONG AtomicLoad(const LONG* value) { return __atomic_load_n(value, __ATOMIC_ACQUIRE); }

// wcschr also finds the terminator of the set, so a zero character is ruled out first. A null set
// contains nothing.
bool InSet(wchar_t ch, const wchar_t* set) { return set && ch != 0 && std::wcschr(set, ch) != nullptr; }

// A char taken as a signed byte and widened to 16 bits (0xE4 -> U+FFE4).
wchar_t WidenChar(char ch) {
  return static_cast<wchar_t>(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(ch))));
}

// Orders by the unsigned value of each unit, without regard to locale, and returns -1, 0 or 1. It
// stops at the first zero, so characters behind an embedded zero play no part.
int CompareUnits(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    uint32_t ca = static_cast<uint32_t>(*a), cb = static_cast<uint32_t>(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// Lets assignment, appending and comparison treat a null pointer as an empty text.
const wchar_t* Safe(const wchar_t* text) { return text ? text : L""; }

}  // namespace

// ---- block management ------------------------------------------------------

void OvString::Init() { m_pchData = EmptyChars(); }

int OvString::SafeStrlen(const wchar_t* text) { return text ? static_cast<int>(std::wcslen(text)) : 0; }

// A pointer whose value is 1 to 0xFFFF is taken as a string resource number, in the manner of
// MAKEINTRESOURCE. Null is not an id and stays an empty text.
bool OvString::IsResourceId(const wchar_t* text) {
  uintptr_t value = reinterpret_cast<uintptr_t>(text);
  return value >= 1 && value <= 0xFFFF;
}

// Points the string at a new block with a count of one and does not release the one it held, so
// the caller must have saved or released that first. The characters are left unset except for the
// terminator, while dataLength already claims the full length.
void OvString::AllocBuffer(int length) {
  if (length <= 0) {
    Init();
    return;
  }
  OvStringData* data;
  int allocLength = length;
  int pool = -1;
  for (int i = 0; i < 4; ++i) {
    if (length <= kPoolLengths[i]) {
      pool = i;
      allocLength = kPoolLengths[i];
      break;
    }
  }
  // A short text is rounded up to a pool length, which leaves room to grow: 65 characters get a
  // block for 128. Above 512 the block fits exactly, so each append that lengthens such a full
  // block allocates again.
  if (pool >= 0) {
    data = static_cast<OvStringData*>(Pool(pool).Alloc());
  } else {
    data = static_cast<OvStringData*>(std::malloc(BlockBytes(length)));
    if (!data) AfxThrowMemoryException();
  }
  data->refCount = 1;
  data->dataLength = length;
  data->allocLength = allocLength;
  data->data()[length] = 0;
  m_pchData = data->data();
}

// Does not look at the count; the caller must know that no other string still uses the block.
void OvString::FreeData(OvStringData* data) {
  int pool = PoolIndexForAlloc(data->allocLength);
  if (pool >= 0)
    Pool(pool).Free(data);
  else
    std::free(data);
}

// Drops one reference to a block that the string has already stopped pointing at.
void OvString::Release(OvStringData* data) {
  if (data == &g_empty.header) return;
  if (AtomicDecrement(&data->refCount) <= 0) FreeData(data);
}

// Gives up the current block and leaves the string on the empty block, so it remains usable and
// may be released again without effect.
void OvString::Release() {
  OvStringData* data = GetData();
  if (data != &g_empty.header) {
    // A locked block belongs to this string alone.
    if (AtomicLoad(&data->refCount) < 0 || AtomicDecrement(&data->refCount) <= 0) FreeData(data);
  }
  Init();
}

// Must run before characters are changed in place. A count of one or a negative count means nobody
// else sees the block, so it is kept.
void OvString::CopyBeforeWrite() {
  OvStringData* data = GetData();
  if (AtomicLoad(&data->refCount) > 1) {
    int length = data->dataLength;
    const wchar_t* old = m_pchData;
    AllocBuffer(length);
    // One unit more than the length is copied so that the terminator comes along. The old block
    // stays valid until the Release below, because this string still holds its reference.
    std::wmemcpy(m_pchData, old, static_cast<size_t>(length) + 1);
    Release(data);
  }
}

// Makes room for text that will be overwritten completely: when the block has to be replaced, the
// old characters are dropped and not copied.
void OvString::AllocBeforeWrite(int length) {
  OvStringData* data = GetData();
  if (data == &g_empty.header || AtomicLoad(&data->refCount) > 1 || length > data->allocLength) {
    Release();
    AllocBuffer(length);
  }
}

// Gives the string a block of its own with room for the given length while keeping its text and
// dataLength. Insert and GetBuffer rely on this to write past the present end.
void OvString::EnsureUnsharedRoom(int length) {
  OvStringData* data = GetData();
  bool shared = AtomicLoad(&data->refCount) > 1;
  if (data != &g_empty.header && !shared && length <= data->allocLength) return;
  int oldLength = data->dataLength;
  const wchar_t* old = m_pchData;
  // A shared string may ask for less room than its text needs; the copy must still hold all of it.
  if (length < oldLength) length = oldLength;
  if (length == 0) return;  // nothing to hold: stays the empty block
  bool locked = AtomicLoad(&data->refCount) < 0 && data != &g_empty.header;
  AllocBuffer(length);
  std::wmemcpy(m_pchData, old, static_cast<size_t>(oldLength) + 1);
  GetData()->dataLength = oldLength;
  // The lock mark moves to the new block, so the string stays locked although its address has
  // changed. Pointers taken from the old block are no longer valid.
  if (locked) GetData()->refCount = -1;
  if (locked)
    FreeData(data);
  else
    Release(data);
}

// Fills dest with a part of this string and leaves extraLength units unset behind it, already
// counted in dataLength. The block dest held is not released, so dest must be on the empty block
// when this is called.
void OvString::AllocCopy(OvString& dest, int copyLength, int copyIndex, int extraLength) const {
  int newLength = copyLength + extraLength;
  if (newLength == 0) {
    dest.Init();
    return;
  }
  dest.AllocBuffer(newLength);
  std::wmemcpy(dest.m_pchData, m_pchData + copyIndex, static_cast<size_t>(copyLength));
}

// The common path for assigning characters by count, so embedded zeros are kept. An unlocked
// string may change blocks, while a locked one stays locked and moves only when the text does not
// fit.
void OvString::AssignCopy(int length, const wchar_t* text) {
  OvStringData* data = GetData();
  bool locked = data != &g_empty.header && AtomicLoad(&data->refCount) < 0;
  if (locked) {
    // A locked string keeps its own block; it grows only when it must.
    if (length > data->allocLength) {
      // The text may point into the block that is freed two lines below, so it is saved first.
      std::vector<wchar_t> copy(text, text + length);
      AllocBuffer(length);
      FreeData(data);
      std::wmemcpy(m_pchData, copy.data(), static_cast<size_t>(length));
      GetData()->refCount = -1;
    } else {
      std::wmemmove(m_pchData, text, static_cast<size_t>(length));
    }
    GetData()->dataLength = length;
    m_pchData[length] = 0;
    return;
  }
  if (length == 0) {
    Release();
    return;
  }
  // The text may live in this string's own block.
  OvStringData* old = GetData();
  // The present block is reused only with a single owner and enough room. Otherwise the new block
  // is filled before the old one is released, since the text may lie in the old one.
  bool reuse = old != &g_empty.header && AtomicLoad(&old->refCount) == 1 && length <= old->allocLength;
  if (reuse) {
    std::wmemmove(m_pchData, text, static_cast<size_t>(length));
  } else {
    AllocBuffer(length);
    std::wmemcpy(m_pchData, text, static_cast<size_t>(length));
    Release(old);
  }
  GetData()->dataLength = length;
  m_pchData[length] = 0;
}

// Does not release the present block, so it is meant for a fresh string, as in ConcatInPlace. With
// both lengths zero the string is left as it is.
void OvString::ConcatCopy(int length1, const wchar_t* text1, int length2, const wchar_t* text2) {
  int newLength = length1 + length2;
  if (newLength == 0) return;
  AllocBuffer(newLength);
  std::wmemcpy(m_pchData, text1, static_cast<size_t>(length1));
  std::wmemcpy(m_pchData + length1, text2, static_cast<size_t>(length2));
}

// Appends within the block when this string alone owns it and the result fits, and otherwise
// builds a joined string and swaps blocks. With 60 characters in a block for 64, adding 4 stays in
// place and adding 10 moves to a block for 128.
void OvString::ConcatInPlace(int length, const wchar_t* text) {
  if (length == 0) return;
  OvStringData* data = GetData();
  LONG count = AtomicLoad(&data->refCount);
  bool own = data != &g_empty.header && (count == 1 || count < 0);
  if (own && data->dataLength + length <= data->allocLength) {
    // The text may be part of this same block, hence the overlapping-capable move; the terminator
    // is written only afterwards.
    std::wmemmove(m_pchData + data->dataLength, text, static_cast<size_t>(length));
    data->dataLength += length;
    m_pchData[data->dataLength] = 0;
    return;
  }
  bool locked = data != &g_empty.header && count < 0;
  OvString joined;
  joined.ConcatCopy(data->dataLength, m_pchData, length, text);
  wchar_t* old = m_pchData;
  m_pchData = joined.m_pchData;
  joined.m_pchData = old;  // joined releases the old block
  // After the swap the old block belongs to the temporary. Its lock mark is turned back into a
  // plain count of one, and the new block takes over the mark.
  if (locked) {
    joined.GetData()->refCount = 1;
    GetData()->refCount = -1;
  }
}

// ---- construction ----------------------------------------------------------

OvString::OvString() { Init(); }

// Normally shares the block and raises its count. A locked block is copied instead, because its
// holder may write to it through a raw pointer at any time and its count cannot record a second
// owner.
OvString::OvString(const OvString& other) {
  OvStringData* data = other.GetData();
  if (data == &g_empty.header) {
    Init();
  } else if (AtomicLoad(&data->refCount) < 0) {
    Init();
    other.AllocCopy(*this, data->dataLength, 0, 0);
  } else {
    AtomicIncrement(&data->refCount);
    m_pchData = other.m_pchData;
  }
}

// Accepts a text or a resource number disguised as a pointer. Assignment from the same pointer
// type has no such rule and reads the pointer as text.
OvString::OvString(const wchar_t* text) {
  Init();
  if (IsResourceId(text)) {
    LoadStringW(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(text)));
    return;
  }
  int length = SafeStrlen(text);
  if (length) {
    AllocBuffer(length);
    std::wmemcpy(m_pchData, text, static_cast<size_t>(length));
  }
}

// Takes exactly count units without looking for a terminator, so the source must have that many.
// With a count of zero or less the text is not read.
OvString::OvString(const wchar_t* text, int count) {
  Init();
  if (count > 0) {
    AllocBuffer(count);
    std::wmemcpy(m_pchData, text, static_cast<size_t>(count));
  }
}

OvString::OvString(wchar_t ch, int repeat) {
  Init();
  if (repeat > 0) {
    AllocBuffer(repeat);
    for (int i = 0; i < repeat; ++i) m_pchData[i] = ch;
  }
}

OvString::OvString(const char* text) {
  // The assignment that follows reads the current header, so the string must already be on the
  // empty block.
  Init();
  OvWString wide(text, eCodepageAnsi);
  *this = static_cast<const wchar_t*>(wide);
}

OvString::OvString(const unsigned char* text) : OvString(reinterpret_cast<const char*>(text)) {}

OvString::OvString(const char* text, int count) {
  Init();
  if (!text || count <= 0) return;
  // The count is in bytes of the code page, not in characters. The copy supplies the terminator
  // that the source may lack, since only a pointer is handed to the conversion.
  std::string part(text, static_cast<size_t>(count));
  OvWString wide(part.c_str(), eCodepageAnsi);
  *this = static_cast<const wchar_t*>(wide);
}

OvString::OvString(const char* text, OvCodepages codePage) {
  Init();
  OvWString wide(text, codePage);
  *this = static_cast<const wchar_t*>(wide);
}

OvString::~OvString() { Release(); }

// ---- assignment and concatenation -------------------------------------------

const OvString& OvString::operator=(const OvString& other) {
  // Two strings on the same block already have the same text; this also covers assigning a string
  // to itself.
  if (m_pchData == other.m_pchData) return *this;
  OvStringData* mine = GetData();
  OvStringData* theirs = other.GetData();
  // A lock on either side rules out sharing: a locked target must keep a block of its own, and a
  // locked source must not gain a second owner. The characters are then copied.
  bool mineLocked = mine != &g_empty.header && AtomicLoad(&mine->refCount) < 0;
  bool theirsLocked = theirs != &g_empty.header && AtomicLoad(&theirs->refCount) < 0;
  if (mineLocked || theirsLocked) {
    AssignCopy(theirs->dataLength, other.m_pchData);
  } else {
    if (theirs != &g_empty.header) AtomicIncrement(&theirs->refCount);
    Release();
    m_pchData = other.m_pchData;
  }
  return *this;
}

const OvString& OvString::operator=(const wchar_t* text) {
  AssignCopy(SafeStrlen(text), Safe(text));
  return *this;
}

// Uses the stored length of the source, so embedded zeros survive, unlike in assignment from a
// plain pointer.
const OvString& OvString::operator=(const CStringT<wchar_t>& text) {
  AssignCopy(text.GetLength(), text.GetString());
  return *this;
}

const OvString& OvString::operator=(const char* text) {
  OvWString wide(text, eCodepageAnsi);
  return *this = static_cast<const wchar_t*>(wide);
}

const OvString& OvString::operator=(const unsigned char* text) {
  return *this = reinterpret_cast<const char*>(text);
}

const OvString& OvString::operator=(wchar_t ch) {
  // The length is given as one, so a zero character yields a string of length 1 and not an empty
  // one.
  AssignCopy(1, &ch);
  return *this;
}

const OvString& OvString::operator=(char ch) {
  wchar_t wide = WidenChar(ch);
  AssignCopy(1, &wide);
  return *this;
}

const OvString& OvString::operator+=(const OvString& other) {
  // Appending a string to itself: hold a reference while the block moves.
  OvString keep(other);
  // For s += s the extra reference raises the count to 2, so the text is joined in a new block. If
  // the string is locked, keep is a separate copy instead.
  ConcatInPlace(keep.GetLength(), keep.m_pchData);
  return *this;
}

const OvString& OvString::operator+=(const wchar_t* text) {
  ConcatInPlace(SafeStrlen(text), Safe(text));
  return *this;
}

const OvString& OvString::operator+=(wchar_t ch) {
  ConcatInPlace(1, &ch);
  return *this;
}

const OvString& OvString::operator+=(char ch) {
  wchar_t wide = WidenChar(ch);
  ConcatInPlace(1, &wide);
  return *this;
}

namespace {
// The lengths are passed in, so embedded zeros in either string operand are kept, and the counted
// constructor avoids the resource-number rule. The result is a new string without a lock, even if
// an operand is locked.
OvString Join(const wchar_t* a, int la, const wchar_t* b, int lb) {
  OvString s;
  s += OvString(a, la);
  s += OvString(b, lb);
  return s;
}
}  // namespace

OvString operator+(const OvString& a, const OvString& b) { return Join(a, a.GetLength(), b, b.GetLength()); }
OvString operator+(const OvString& a, const wchar_t* b) {
  return Join(a, a.GetLength(), Safe(b), static_cast<int>(std::wcslen(Safe(b))));
}
OvString operator+(const wchar_t* a, const OvString& b) {
  return Join(Safe(a), static_cast<int>(std::wcslen(Safe(a))), b, b.GetLength());
}
OvString operator+(const OvString& a, wchar_t b) { return Join(a, a.GetLength(), &b, 1); }
OvString operator+(wchar_t a, const OvString& b) { return Join(&a, 1, b, b.GetLength()); }
OvString operator+(const OvString& a, char b) {
  wchar_t w = WidenChar(b);
  return Join(a, a.GetLength(), &w, 1);
}
OvString operator+(char a, const OvString& b) {
  wchar_t w = WidenChar(a);
  return Join(&w, 1, b, b.GetLength());
}

// ---- comparison -------------------------------------------------------------

int OvString::Compare(const wchar_t* text) const { return CompareUnits(m_pchData, Safe(text)); }

// Up to the terminator, as Compare.
int OvString::CompareNoCase(const wchar_t* text) const {
  return sonvera::text::CompareNoCase(std::wstring_view(m_pchData), std::wstring_view(Safe(text)));
}

// The order depends on the current C locale, unlike Compare, which goes by code unit.
int OvString::Collate(const wchar_t* text) const { return std::wcscoll(m_pchData, Safe(text)); }

// Works on lowered copies. The first copy may share this string's block, but MakeLower separates
// it before writing, so this string does not change.
int OvString::CollateNoCase(const wchar_t* text) const {
  OvString a(*this), b(Safe(text));
  a.MakeLower();
  b.MakeLower();
  return std::wcscoll(a, b);
}

// Defines each operator for string with string, string with pointer and pointer with string. A
// null pointer equals an empty string, and two strings of different length compare equal if they
// match up to their first zero.
#define OVSTRING_COMPARE(op)                                                                            \
  bool operator op(const OvString& a, const OvString& b) { return CompareUnits(a, b) op 0; }          \
  bool operator op(const OvString& a, const wchar_t* b) { return CompareUnits(a, Safe(b)) op 0; }     \
  bool operator op(const wchar_t* a, const OvString& b) { return CompareUnits(Safe(a), b) op 0; }
OVSTRING_COMPARE(==)
OVSTRING_COMPARE(!=)
OVSTRING_COMPARE(<)
OVSTRING_COMPARE(>)
OVSTRING_COMPARE(<=)
OVSTRING_COMPARE(>=)
#undef OVSTRING_COMPARE

// ---- characters and buffers ------------------------------------------------------

void OvString::SetAt(int index, wchar_t ch) {
  // The index is not checked: it must lie between 0 and GetLength() - 1. An empty string therefore
  // has no valid index, as its characters are the block shared by all empty strings.
  CopyBeforeWrite();
  m_pchData[index] = ch;
}

// Counts up to the first zero, so it can be smaller than GetLength() when zeros are embedded or a
// buffer is being filled.
int OvString::GetCharCount() const { return static_cast<int>(std::wcslen(m_pchData)); }

// Apart from the empty string, the index is not checked. An index equal to the length reads the
// terminator and gives 0.
unsigned int OvString::GetCharAt(int index) const {
  if (IsEmpty()) return 0;
  return static_cast<unsigned int>(m_pchData[index]);
}

// Returns characters that may be written, in an unshared block with room for at least minLength.
// The stored length is not changed, so after writing the caller must call ReleaseBuffer. The
// pointer holds only until an operation replaces the block.
wchar_t* OvString::GetBuffer(int minLength) {
  OvStringData* data = GetData();
  if (AtomicLoad(&data->refCount) > 1 || minLength > data->allocLength) {
    int oldLength = data->dataLength;
    if (minLength < oldLength) minLength = oldLength;
    if (minLength == 0) return m_pchData;  // the empty block: nothing may be written
    EnsureUnsharedRoom(minLength);
  }
  return m_pchData;
}

// Sets the length at once, so no ReleaseBuffer is needed if exactly that many units are written.
// Units beyond the old text are unset until the caller fills them.
wchar_t* OvString::GetBufferSetLength(int length) {
  GetBuffer(length);
  if (GetData() != &g_empty.header) {
    GetData()->dataLength = length;
    m_pchData[length] = 0;
  }
  return m_pchData;
}

// Ends direct writing through GetBuffer by storing the new length and terminator. A given length
// must not exceed the allocated one; -1 measures the text, which then must be terminated by the
// writer.
void OvString::ReleaseBuffer(int newLength) {
  CopyBeforeWrite();
  if (GetData() == &g_empty.header) return;
  if (newLength == -1) newLength = static_cast<int>(std::wcslen(m_pchData));
  GetData()->dataLength = newLength;
  m_pchData[newLength] = 0;
}

// Moves the text into the smallest block that holds it. For 70 characters in a block for 512 that
// is a block for 128, while in a block for 128 nothing is gained and the string is left alone.
void OvString::FreeExtra() {
  OvStringData* data = GetData();
  if (data == &g_empty.header || data->dataLength == data->allocLength) return;
  OvString copy;
  AllocCopy(copy, data->dataLength, 0, 0);
  if (copy.GetAllocLength() == data->allocLength) return;  // the pool size would not change
  bool locked = AtomicLoad(&data->refCount) < 0;
  std::swap(m_pchData, copy.m_pchData);
  // The old block goes away with the local copy and needs a plain count again; the lock passes to
  // the new block.
  if (locked) {
    copy.GetData()->refCount = 1;
    GetData()->refCount = -1;
  }
}

// Pins the string's block: with the count at -1, later copies of the string duplicate the
// characters instead of sharing them. An empty string without a block of its own cannot be locked.
// Growth can still move the text to another block.
wchar_t* OvString::LockBuffer() {
  wchar_t* chars = GetBuffer(0);
  if (GetData() != &g_empty.header) GetData()->refCount = -1;
  return chars;
}

// Restoring the count to 1 is right only because a locked block has a single owner. On a block
// that is shared, the other owners' references would be lost, so call it only after LockBuffer.
void OvString::UnlockBuffer() {
  if (GetData() != &g_empty.header) GetData()->refCount = 1;
}

// ---- search -----------------------------------------------------------------

int OvString::Find(wchar_t ch) const { return Find(ch, 0); }

// Searches the full stored length, so it also looks behind embedded zeros. A negative start counts
// as 0.
int OvString::Find(wchar_t ch, int start) const {
  int length = GetLength();
  if (start < 0) start = 0;
  if (start >= length) return -1;
  const wchar_t* hit = std::wmemchr(m_pchData + start, ch, static_cast<size_t>(length - start));
  return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int OvString::Find(const wchar_t* text) const { return Find(text, 0); }

// The search ends at the first zero behind start. A start equal to the length is allowed, and an
// empty or null text is found right at start: in a string of 3 characters, start 3 gives 3.
int OvString::Find(const wchar_t* text, int start) const {
  int length = GetLength();
  if (start < 0) start = 0;
  if (start > length) return -1;
  const wchar_t* hit = std::wcsstr(m_pchData + start, Safe(text));
  return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int OvString::ReverseFind(wchar_t ch) const {
  for (int i = GetLength() - 1; i >= 0; --i)
    if (m_pchData[i] == ch) return i;
  return -1;
}

int OvString::FindOneOf(const wchar_t* set) const {
  int length = GetLength();
  for (int i = 0; i < length; ++i)
    if (InSet(m_pchData[i], set)) return i;
  return -1;
}

// Finds the first match in a reversed copy and maps the index back: with length 5, a match at 1 in
// the copy is at 5 - 1 - 1 = 3 here.
int OvString::ReverseFindOneOf(const wchar_t* set) const {
  OvString reversed(*this);
  reversed.MakeReverse();
  int k = reversed.FindOneOf(set);
  return k < 0 ? -1 : GetLength() - k - 1;
}

int OvString::FindNoCase(OvString text) const { return FindNoCase(text, 0); }

int OvString::FindNoCase(OvString text, int start) const {
  int length = GetLength();
  if (start < 0) start = 0;
  if (start > length) return -1;
  // As Find: both texts up to their terminators.
  const size_t hit = sonvera::text::FindNoCase(std::wstring_view(m_pchData + start), std::wstring_view(text));
  // The hit counts from start, so start is added to get an index into the whole string.
  return hit == std::wstring_view::npos ? -1 : start + static_cast<int>(hit);
}

// ---- substrings -----------------------------------------------------------------

OvString OvString::Mid(int first, int count) const {
  int length = GetLength();
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first > length) first = length;
  // Comparing with the remaining length avoids adding first and count, which could overflow for a
  // very large count. For "abcdef", Mid(4, 10) becomes first 4, count 2 and gives "ef".
  if (count > length - first) count = length - first;
  // The whole text is returned as a copy of this string, which shares the block unless it is
  // locked.
  if (first == 0 && count == length) return *this;
  OvString result;
  AllocCopy(result, count, first, 0);
  return result;
}

// A start past the end makes the count negative here; the other overload turns that into an empty
// result.
OvString OvString::Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }

OvString OvString::Left(int count) const { return Mid(0, count); }

// A count at or above the length returns the whole string, so the start computed below cannot be
// negative.
OvString OvString::Right(int count) const {
  int length = GetLength();
  if (count < 0) count = 0;
  if (count >= length) return *this;
  return Mid(length - count, count);
}

// Takes the longest leading part made of characters from the set. A null set gives an empty
// result, and a zero character ends the run because InSet rejects it.
OvString OvString::SpanIncluding(const wchar_t* set) const {
  int n = 0;
  while (n < GetLength() && InSet(m_pchData[n], set)) ++n;
  return Left(n);
}

// The counterpart stops at the first character in the set; with a null set the whole string is
// returned.
OvString OvString::SpanExcluding(const wchar_t* set) const {
  int n = 0;
  while (n < GetLength() && !InSet(m_pchData[n], set)) ++n;
  return Left(n);
}

// ---- changes ------------------------------------------------------------------

void OvString::MakeUpper() {
  // Strings sharing this block must not see the change, so the copy comes before the conversion.
  CopyBeforeWrite();
  sonvera::text::UpperInPlace(m_pchData, static_cast<size_t>(GetLength()));
}

void OvString::MakeLower() {
  CopyBeforeWrite();
  sonvera::text::LowerInPlace(m_pchData, static_cast<size_t>(GetLength()));
}

void OvString::MakeReverse() {
  CopyBeforeWrite();
  int length = GetLength();
  for (int i = 0, j = length - 1; i < j; ++i, --j) std::swap(m_pchData[i], m_pchData[j]);
}

int OvString::Replace(wchar_t oldChar, wchar_t newChar) {
  if (oldChar == newChar) return 0;
  int count = 0;
  for (int i = 0; i < GetLength(); ++i) {
    if (m_pchData[i] == oldChar) {
      // The block is separated at the first hit only, so a string without the character stays
      // shared.
      if (count == 0) CopyBeforeWrite();
      m_pchData[i] = newChar;
      ++count;
    }
  }
  return count;
}

// Builds the result from left to right in a separate buffer and returns the number of
// replacements. Inserted text is not searched again: replacing "aa" by "b" in "aaa" gives "ba" and
// 1. A null or empty old text replaces nothing, and a null new text deletes the matches.
int OvString::Replace(const wchar_t* oldText, const wchar_t* newText) {
  int oldLength = SafeStrlen(oldText);
  if (oldLength == 0) return 0;
  int newLength = SafeStrlen(newText);
  int length = GetLength();
  std::wstring result;
  int count = 0;
  int i = 0;
  while (i < length) {
    const wchar_t* hit = std::wcsstr(m_pchData + i, oldText);
    if (!hit || hit - m_pchData > length - oldLength) break;
    int at = static_cast<int>(hit - m_pchData);
    result.append(m_pchData + i, static_cast<size_t>(at - i));
    result.append(Safe(newText), static_cast<size_t>(newLength));
    // Continuing behind the match keeps matches from overlapping and guarantees progress.
    i = at + oldLength;
    ++count;
  }
  if (count == 0) return 0;
  result.append(m_pchData + i, static_cast<size_t>(length - i));
  AssignCopy(static_cast<int>(result.size()), result.c_str());
  return count;
}

// Moves the kept characters forward over the removed ones and returns how many were dropped:
// removing 'a' from "banana" leaves "bnn" and returns 3. The write position never passes the read
// position, so one pass in the same block is enough.
int OvString::Remove(wchar_t ch) {
  CopyBeforeWrite();
  int length = GetLength();
  int out = 0;
  for (int i = 0; i < length; ++i)
    if (m_pchData[i] != ch) m_pchData[out++] = m_pchData[i];
  int removed = length - out;
  if (removed && GetData() != &g_empty.header) {
    GetData()->dataLength = out;
    m_pchData[out] = 0;
  }
  return removed;
}

// A zero character makes an empty text, so nothing is inserted and the present length is returned.
int OvString::Insert(int index, wchar_t ch) {
  wchar_t text[2] = {ch, 0};
  return Insert(index, text);
}

// Returns the new length. The index is clamped to the text, so a negative one inserts in front and
// one past the end appends.
int OvString::Insert(int index, const wchar_t* text) {
  int insertLength = SafeStrlen(text);
  int length = GetLength();
  if (insertLength == 0) return length;
  if (index < 0) index = 0;
  if (index > length) index = length;
  std::wstring copy(text, static_cast<size_t>(insertLength));  // the text may be part of this string
  EnsureUnsharedRoom(length + insertLength);
  // The tail moves with its terminator. Inserting "XY" at 1 into "abcd" moves four units, "bcd"
  // and the zero, from 1 to 3, and the copy below then gives "aXYbcd".
  std::wmemmove(m_pchData + index + insertLength, m_pchData + index, static_cast<size_t>(length - index) + 1);
  std::wmemcpy(m_pchData + index, copy.data(), static_cast<size_t>(insertLength));
  GetData()->dataLength = length + insertLength;
  return length + insertLength;
}

// Returns the length from before the deletion, also when nothing is deleted. A negative index
// counts as 0.
int OvString::Delete(int index, int count) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (count <= 0 || index >= length) return length;
  // A count past the end deletes up to the end.
  if (count > length - index) count = length - index;
  CopyBeforeWrite();
  // The extra unit brings the terminator along, so none has to be written afterwards.
  std::wmemmove(m_pchData + index, m_pchData + index + count, static_cast<size_t>(length - index - count) + 1);
  GetData()->dataLength = length - count;
  return length;
}

void OvString::Empty() {
  OvStringData* data = GetData();
  // A locked string keeps its block and lock and only drops its text; others return to the empty
  // block.
  if (data != &g_empty.header && AtomicLoad(&data->refCount) < 0) {
    data->dataLength = 0;
    m_pchData[0] = 0;
    return;
  }
  Release();
}

// ---- trimming -----------------------------------------------------------------

namespace {
// Gives the number of leading characters that match, which is also the index of the first one to
// keep.
template <class Match>
int LeadingRun(const wchar_t* chars, int length, Match match) {
  int n = 0;
  while (n < length && match(chars[n])) ++n;
  return n;
}
// Gives the index behind the last character to keep; it is 0 if all characters match.
template <class Match>
int TrailingStart(const wchar_t* chars, int length, Match match) {
  int end = length;
  while (end > 0 && match(chars[end - 1])) --end;
  return end;
}
}  // namespace

// Defines a TrimLeft and TrimRight pair for one kind of matcher. Both return before Delete when
// there is nothing to trim, so an unaffected string stays shared. For "  ab" the leading run is 2,
// and Delete(0, 2) leaves "ab".
#define OVSTRING_TRIM(suffix, param, matcher)                                        \
  void OvString::TrimLeft(param) {                                                   \
    auto match = matcher;                                                            \
    int n = LeadingRun(m_pchData, GetLength(), match);                               \
    if (n == 0) return;                                                              \
    Delete(0, n);                                                                    \
  }                                                                                  \
  void OvString::TrimRight(param) {                                                  \
    auto match = matcher;                                                            \
    int end = TrailingStart(m_pchData, GetLength(), match);                          \
    if (end == GetLength()) return;                                                  \
    Delete(end, GetLength() - end);                                                  \
  }

// What counts as white space is decided by iswspace and thus by the C locale.
OVSTRING_TRIM(, , [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; })
OVSTRING_TRIM(, wchar_t ch, [ch](wchar_t c) { return c == ch; })
OVSTRING_TRIM(, const wchar_t* set, [set](wchar_t c) { return InSet(c, set); })
#undef OVSTRING_TRIM

void OvString::Trim() {
  // If every character matches, this step already empties the string and the second finds nothing
  // to do.
  TrimLeft();
  TrimRight();
}
void OvString::Trim(wchar_t ch) {
  TrimLeft(ch);
  TrimRight(ch);
}
void OvString::Trim(const wchar_t* set) {
  TrimLeft(set);
  TrimRight(set);
}

// ---- numbers ----------------------------------------------------------------------

// The Windows runtime's LONG is 32 bits: out-of-range values saturate there.
int OvString::ToInt(int base) const { return static_cast<int>(sonvera::crt::wcstol_win(m_pchData, nullptr, base)); }
unsigned int OvString::ToUInt(int base) const {
  return static_cast<unsigned int>(sonvera::crt::wcstoul_win(m_pchData, nullptr, base));
}
// Reads decimal digits up to the first character that does not belong to the number; a text
// without a number gives 0.
LONGLONG OvString::ToInt64() const { return static_cast<LONGLONG>(std::wcstoll(m_pchData, nullptr, 10)); }
float OvString::ToFloat() const { return static_cast<float>(std::wcstod(m_pchData, nullptr)); }
double OvString::ToDouble() const { return std::wcstod(m_pchData, nullptr); }
void OvString::FromInt(int value) { Format(L"%i", value); }
void OvString::FromUInt(unsigned int value) { Format(L"%u", value); }
void OvString::FromInt64(LONGLONG value) { Format(L"%I64i", value); }
void OvString::FromDouble(double value) { Format(L"%f", value); }
void OvString::FromFloat(float value) { Format(L"%f", static_cast<double>(value)); }

// ---- formatting ---------------------------------------------------------------------

namespace {

// The upper estimate of a formatted length, walking the format and a copy
// of the arguments: literal characters count their remaining format length,
// conversions by their kind.
int EstimateFormatLength(const wchar_t* format, va_list args) {
  // For "ab%d" the format length is 4: 'a' adds 4, 'b' adds 3 and the conversion adds 32, so the
  // estimate is 39. Literals are overcounted on purpose of the estimate being an upper one.
  int total = 0;
  int formatLength = static_cast<int>(std::wcslen(format));
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%' || *(p + 1) == L'%') {
      if (*p == L'%') ++p;  // of "%%" only the second counts
      total += formatLength - static_cast<int>(p - format);
      continue;
    }
    ++p;
    int width = 0;
    for (; *p == L'#' || *p == L'*' || *p == L'-' || *p == L'+' || *p == L'0' || *p == L' '; ++p) {
      if (*p == L'#') total += 2;
      // A width given by '*' comes from the arguments and must be taken here, or the following
      // va_arg calls would read the wrong ones.
      if (*p == L'*') width = va_arg(args, int);
    }
    if (width == 0) {
      width = static_cast<int>(std::wcstol(p, nullptr, 10));
      while (*p >= L'0' && *p <= L'9') ++p;
    }
    // A negative width argument means left alignment by its absolute value, so only the size
    // matters here.
    if (width < 0) width = -width;
    int precision = 0;
    // Tells "%.0f" from "%f": both leave precision at 0, but the second prints six decimals.
    bool hasPrecision = false;
    if (*p == L'.') {
      hasPrecision = true;
      ++p;
      if (*p == L'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        precision = static_cast<int>(std::wcstol(p, nullptr, 10));
        while (*p >= L'0' && *p <= L'9') ++p;
      }
      if (precision < 0) precision = 0;
    }
    enum { kNone, kNarrow, kWide, kInt64, kPointerSized } size = kNone;
    // Size prefixes decide which type va_arg must fetch below. The three-character forms are
    // tested before the single 'I', which would otherwise match first.
    for (;;) {
      if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
        size = kInt64;
        p += 3;
      } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
        p += 3;
      } else if (p[0] == L'l' && p[1] == L'l') {
        size = kInt64;
        p += 2;
      } else if (*p == L'I' || *p == L'z' || *p == L't' || *p == L'j') {
        size = kPointerSized;
        ++p;
      } else if (*p == L'h') {
        size = kNarrow;
        ++p;
      } else if (*p == L'l' || *p == L'w') {
        size = kWide;
        ++p;
      } else if (*p == L'F' || *p == L'L' || *p == L'N') {
        ++p;
      } else {
        break;
      }
    }
    int item = 0;
    switch (*p) {
      case L'c':
      case L'C':
        (void)va_arg(args, int);
        item = 2;
        break;
      case L's':
      case L'S': {
        // In this wide format "%s" takes a wide string unless marked 'h', and "%S" takes a narrow
        // one unless marked 'l' or 'w'.
        bool wide = (*p == L's') ? size != kNarrow : size == kWide;
        if (wide) {
          const wchar_t* s = va_arg(args, const wchar_t*);
          item = s ? static_cast<int>(std::wcslen(s)) : 6;
        } else {
          const char* s = va_arg(args, const char*);
          item = s ? static_cast<int>(std::strlen(s)) : 6;
        }
        if (item < 1) item = 1;
        break;
      }
      case L'd':
      case L'i':
      case L'o':
      case L'u':
      case L'x':
      case L'X':
        // The value does not matter, but it must be fetched with its real type to keep the later
        // arguments in step.
        if (size == kInt64)
          (void)va_arg(args, long long);
        else if (size == kPointerSized)
          (void)va_arg(args, intptr_t);
        else
          (void)va_arg(args, int);
        item = std::max(32, width + precision);
        break;
      case L'e':
      case L'E':
      case L'g':
      case L'G':
      case L'a':
      case L'A':
        (void)va_arg(args, double);
        item = std::max(128, width + precision);
        break;
      case L'f': {
        double value = va_arg(args, double);
        // Measured and not estimated, as "%f" writes out all integer digits: 1e300 alone needs 301
        // of them.
        item = std::snprintf(nullptr, 0, "%*.*f", width, hasPrecision ? precision : 6, value) + 6;
        break;
      }
      case L'p':
        (void)va_arg(args, void*);
        item = std::max(32, width + precision);
        break;
      case L'n':
        (void)va_arg(args, void*);
        break;
      default:
        // Not a supported conversion; the exact count below takes over.
        return total;
    }
    if ((*p == L'c' || *p == L'C' || *p == L's' || *p == L'S')) {
      // Precision cuts a string and width then pads it: a 10-character text under "%8.3s" is cut
      // to 3 and padded to 8.
      if (precision > 0 && item > precision) item = precision;
      if (item < width) item = width;
    }
    total += item;
    if (!*p) break;
  }
  return total;
}

}  // namespace

// Formats into a separate string sized by the estimate and falls back to an exact count if that
// was too small. Each walk over the arguments uses its own va_copy, because a va_list cannot be
// read again once consumed. A null or empty format empties the string.
void OvString::FormatV(const wchar_t* format, va_list args) {
  if (!format || !*format) {
    Empty();
    return;
  }
  va_list estimateArgs;
  va_copy(estimateArgs, args);
  int estimate = EstimateFormatLength(format, estimateArgs);
  va_end(estimateArgs);
  // The format's arguments may point into this string's own block.
  OvString result;
  va_list formatArgs;
  va_copy(formatArgs, args);
  // At least one character is requested, since asking for none would return the shared empty
  // block, which must not be written.
  wchar_t* buffer = result.GetBuffer(estimate > 0 ? estimate : 1);
  int written = _vsnwprintf(buffer, static_cast<size_t>(result.GetAllocLength()) + 1, format, formatArgs);
  va_end(formatArgs);
  // A count above the allocated length is rejected too, because then no room was left for the
  // terminator.
  if (written < 0 || written > result.GetAllocLength()) {
    // The estimate was short (a conversion it does not know): count exactly.
    va_list countArgs;
    va_copy(countArgs, args);
    int needed = _vscwprintf(format, countArgs);
    va_end(countArgs);
    if (needed < 0) {
      Empty();
      return;
    }
    va_list again;
    va_copy(again, args);
    buffer = result.GetBuffer(needed);
    _vsnwprintf(buffer, static_cast<size_t>(needed) + 1, format, again);
    va_end(again);
  }
  // The length is measured up to the first zero, so a zero written by "%c" ends the result there.
  result.ReleaseBuffer(-1);
  *this = result;
}

void OvString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// If the resource is missing, the loaded format is empty and the string ends up empty.
void OvString::Format(unsigned int id, ...) {
  OvString format;
  format.LoadStringW(id);
  va_list args;
  va_start(args, id);
  FormatV(format, args);
  va_end(args);
}

// Uses the system's numbered inserts such as %1, not printf conversions. The system allocates the
// buffer, which is why its address is passed in place of a buffer and why it must go back through
// LocalFree after the text is copied.
void OvString::FormatMessageV(const wchar_t* format, va_list* args) {
  LPWSTR buffer = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, format, 0, 0,
                             reinterpret_cast<LPWSTR>(&buffer), 0, args);
  // A result of no characters also ends here, so a message that formats to nothing raises the
  // exception too.
  if (n == 0 || !buffer) AfxThrowMemoryException();
  *this = buffer;
  LocalFree(buffer);
}

void OvString::FormatMessageW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageV(format, &args);
  va_end(args);
}

void OvString::FormatMessageW(unsigned int id, ...) {
  OvString format;
  format.LoadStringW(id);
  va_list args;
  va_start(args, id);
  FormatMessageV(format, &args);
  va_end(args);
}

bool OvString::FormatErrorCode(unsigned long code) {
  LPWSTR buffer = nullptr;
  // No arguments are supplied, so inserts in the system text must be left unexpanded.
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             nullptr, static_cast<DWORD>(code), MAKELANGID(0, 1), reinterpret_cast<LPWSTR>(&buffer),
                             0, nullptr);
  // On failure the string keeps its former text.
  if (n == 0 || !buffer) return false;
  *this = buffer;
  LocalFree(buffer);
  return true;
}

// Tries a local buffer first and reads into the string's own block only for long texts. Returns
// nonzero if text was loaded; otherwise the string is emptied.
int OvString::LoadStringW(unsigned int id) {
  HINSTANCE module = AfxGetResourceHandle();
  wchar_t buffer[256];
  int count = ::LoadStringW(module, id, buffer, 256);
  // A buffer of 256 holds at most 255 characters, so a smaller count proves that the text was not
  // cut.
  if (count < 255) {
    *this = count > 0 ? buffer : L"";
    return count > 0;
  }
  // The buffer was full: the text may be longer.
  for (int size = 512;; size += 256) {
    // GetBuffer takes a length without the terminator, so size - 1 yields room for size units.
    wchar_t* chars = GetBuffer(size - 1);
    count = ::LoadStringW(module, id, chars, size);
    // A count this close to the limit may mean a cut text, so a larger buffer is tried. A text of
    // 300 characters ends the loop in the first round, as 300 is below 510.
    if (count < size - 2) break;
  }
  // The text was written straight into the block, so its length is stored only here.
  ReleaseBuffer(-1);
  return count > 0;
}

}  // namespace OvOSAL

// Gives a visible placeholder for a missing or empty resource, so callers do not get an empty
// string: id 7 yields "RC String 7 not found."
OvOSAL::OvString LoadResString(unsigned int id) {
  OvOSAL::OvString text;
  if (text.LoadStringW(id) == 0 || text.IsEmpty()) text.Format(L"RC String %i not found.", static_cast<int>(id));
  return text;
}

namespace OvOSAL {

// ---- tests and splitting ------------------------------------------------------------

bool OvString::StartsWith(const wchar_t* text) const {
  OvString prefix(text);  // follows the resource-id rule
  int n = prefix.GetLength();
  // An empty or null prefix does not match. The comparison is exact in case and uses the stored
  // lengths, so embedded zeros are compared as well.
  return n > 0 && n <= GetLength() && std::wmemcmp(m_pchData, prefix, static_cast<size_t>(n)) == 0;
}

bool OvString::EndsWith(const wchar_t* text) const {
  // Built like the prefix in StartsWith, so a resource number is accepted here too, and an empty
  // suffix does not match.
  OvString suffix(text);
  int n = suffix.GetLength();
  return n > 0 && n <= GetLength() && std::wmemcmp(m_pchData + GetLength() - n, suffix, static_cast<size_t>(n)) == 0;
}

// Replaces the content of the list with the parts between delimiters and returns true in every
// case. "a,,b" split at "," gives "a", an empty part and "b".
bool OvString::Tokenize(const wchar_t* delimiter, OvStringList& list) const {
  list.clear();
  int position = 0;
  int length = GetLength();
  while (position <= length) {
    int i = Find(delimiter, position);
    if (i < 0) break;
    // A delimiter at the very start makes no empty first part: ",a" gives only "a".
    if (!(i == 0 && position == 0)) list.push_back(Mid(position, i - position));
    position = i + 1;  // one past the start of the match, not its end
    if (position > length) break;
  }
  // Adds the rest behind the last delimiter, or the whole text if none was found. With nothing
  // left no part is added, so "a," gives only "a".
  if (position < length) list.push_back(Mid(position));
  return true;
}

}  // namespace OvOSAL
