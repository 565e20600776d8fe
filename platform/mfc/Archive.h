#pragma once
// CArchive: the framework's binary serialisation over a CFile, with its own
// buffer, in MFC's byte format (little-endian numbers):
//   numbers     BYTE/char/bool 1 byte, WORD/short/wchar_t 2, LONG/DWORD/int/
//               UINT/float 4, LONGLONG/ULONGLONG/double 8 bytes
//   strings     a length prefix: BYTE (< 0xFF), else FF + WORD (< 0xFFFE),
//               else FF FFFF + DWORD, else FF FFFF FFFFFFFF + ULONGLONG;
//               wide strings start with the marker FF FEFF (bytes FF FE FF)
//               and count and store UTF-16 units (UTF-16LE; WCHAR is 32-bit
//               here, so characters beyond U+FFFF take two units). Narrow
//               strings have no marker and store their bytes. A narrow string
//               read into a CString is converted from the ANSI code page, a
//               wide one read into a CStringA to it.
//   counts      WORD (< 0xFFFF), else FFFF + DWORD, else FFFF FFFFFFFF + QWORD
//   objects     a WORD tag: 0 null; 0xFFFF a new class follows (WORD schema,
//               WORD name length, the name's bytes), then the object's data;
//               0x8000|n an object of the n-th class seen; n (< 0x7FFF) the
//               n-th object seen again. Indexes from 0x7FFF on are written as
//               0x7FFF and a DWORD (class indexes with bit 31 set). Classes
//               and objects share one index space starting at 1.
// Errors throw CArchiveException* (a wrong mode, the end of the data, a bad
// tag, class or schema) or the CFile's CFileException*.

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

class CTime;
class CTimeSpan;
class COleDateTime;
class COleDateTimeSpan;
class CPoint;
class CSize;
class CRect;

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)

 public:
  enum {
    none,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema,
    bufferFull
  };

  explicit CArchiveException(int cause = none, LPCWSTR archiveName = nullptr);
  // The framework's German text for the cause, with the archive's file name.
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCWSTR archiveName = nullptr);

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // The file stays the caller's; its position moves as the buffer is filled
  // or written. A buffer of the caller's (`buffer`, `bufferSize` bytes) is
  // used as it is; otherwise one of bufferSize (at least 128) is allocated.
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Closes (flushes a storing archive) unless bNoFlushOnDelete was given;
  // errors are swallowed.
  ~CArchive();

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
  CFile* GetFile() const { return m_pFile; }

  // The schema of the object being loaded (read from its class reference);
  // reading it resets it to (UINT)-1, as MFC does.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

  // Raw bytes. Read answers fewer bytes at the end of the data.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Storing: writes the buffer to the file. Loading: moves the file back to
  // the first byte not yet taken from the buffer and empties the buffer.
  void Flush();
  // Flushes and detaches from the file.
  void Close();
  // Detaches without writing the buffer.
  void Abort();

  // Text lines as WCHAR units (UTF-16LE here). WriteString writes the text
  // without a terminator. ReadString reads up to a line feed or a carriage
  // return (which takes the next character, its line feed, along) and
  // drops that line end; the buffer form reads at most maxChars characters
  // into a buffer of maxChars + 1, as MFC's does. FALSE / null at the end
  // of the data with nothing read.
  void WriteString(LPCWSTR text);
  LPWSTR ReadString(LPWSTR buffer, UINT maxChars);
  BOOL ReadString(CString& text);

  // Objects of serializable classes (DECLARE_SERIAL); ReadObject creates the
  // object with its class's CreateObject and calls Serialize. `requested`
  // (may be null) must be the class of the object or a base of it, else
  // CArchiveException::badClass.
  CObject* ReadObject(const CRuntimeClass* requested);
  void WriteObject(const CObject* object);
  // A class reference alone. A class that is not serializable (schema
  // 0xFFFF) throws CNotSupportedException*.
  void WriteClass(const CRuntimeClass* classRef);
  CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr, DWORD* objectTag = nullptr);
  void SerializeClass(const CRuntimeClass* classRef);
  // Enters an object in the index table without writing it, so later
  // references to it are written as indexes.
  void MapObject(const CObject* object);

  void WriteCount(DWORD_PTR count);
  DWORD_PTR ReadCount();

  // Tuning only (MFC's hash and growth sizes); kept for source compatibility.
  void SetStoreParams(UINT hashSize = 2053, UINT blockSize = 128);
  void SetLoadParams(UINT growBy = 1024);

  CArchive& operator<<(BYTE value);
  CArchive& operator<<(char value) { return *this << static_cast<BYTE>(value); }
  CArchive& operator<<(signed char value) { return *this << static_cast<BYTE>(value); }
  CArchive& operator<<(bool value) { return *this << static_cast<BYTE>(value ? 1 : 0); }
  CArchive& operator<<(WORD value);
  CArchive& operator<<(short value) { return *this << static_cast<WORD>(value); }
  CArchive& operator<<(wchar_t value) { return *this << static_cast<WORD>(value); }
  CArchive& operator<<(DWORD value);
  CArchive& operator<<(LONG value) { return *this << static_cast<DWORD>(value); }
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  CArchive& operator<<(LONGLONG value) { return *this << static_cast<ULONGLONG>(value); }
  CArchive& operator<<(ULONGLONG value);
  CArchive& operator<<(long long value) { return *this << static_cast<ULONGLONG>(value); }
  CArchive& operator<<(unsigned long long value) { return *this << static_cast<ULONGLONG>(value); }
  CArchive& operator<<(const CStringW& text);
  CArchive& operator<<(const CStringA& text);
  CArchive& operator<<(LPCWSTR text) { return *this << CStringW(text); }
  CArchive& operator<<(LPCSTR text) { return *this << CStringA(text); }

  CArchive& operator>>(BYTE& value);
  CArchive& operator>>(char& value) { return *this >> reinterpret_cast<BYTE&>(value); }
  CArchive& operator>>(signed char& value) { return *this >> reinterpret_cast<BYTE&>(value); }
  CArchive& operator>>(bool& value);
  CArchive& operator>>(WORD& value);
  CArchive& operator>>(short& value) { return *this >> reinterpret_cast<WORD&>(value); }
  CArchive& operator>>(wchar_t& value);
  CArchive& operator>>(DWORD& value);
  CArchive& operator>>(LONG& value) { return *this >> reinterpret_cast<DWORD&>(value); }
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(LONGLONG& value) { return *this >> reinterpret_cast<ULONGLONG&>(value); }
  CArchive& operator>>(ULONGLONG& value);
  CArchive& operator>>(long long& value) { return *this >> reinterpret_cast<ULONGLONG&>(value); }
  CArchive& operator>>(unsigned long long& value) { return *this >> reinterpret_cast<ULONGLONG&>(value); }
  CArchive& operator>>(CStringW& text);
  CArchive& operator>>(CStringA& text);

  // MFC's value types: CTime/CTimeSpan as 64-bit seconds, COleDateTime as
  // LONG status + DATE, COleDateTimeSpan as LONG status + double, CPoint and
  // CSize as two LONGs, CRect as four.
  CArchive& operator<<(const CTime& time);
  CArchive& operator>>(CTime& time);
  CArchive& operator<<(const CTimeSpan& span);
  CArchive& operator>>(CTimeSpan& span);
  CArchive& operator<<(const COleDateTime& date);
  CArchive& operator>>(COleDateTime& date);
  CArchive& operator<<(const COleDateTimeSpan& span);
  CArchive& operator>>(COleDateTimeSpan& span);
  CArchive& operator<<(const CPoint& point);
  CArchive& operator>>(CPoint& point);
  CArchive& operator<<(const CSize& size);
  CArchive& operator>>(CSize& size);
  CArchive& operator<<(const CRect& rect);
  CArchive& operator>>(CRect& rect);

  friend CArchive& operator<<(CArchive& ar, const CObject* object) {
    ar.WriteObject(object);
    return ar;
  }
  friend CArchive& operator>>(CArchive& ar, CObject*& object) {
    object = ar.ReadObject(nullptr);
    return ar;
  }
  friend CArchive& operator>>(CArchive& ar, const CObject*& object) {
    object = ar.ReadObject(nullptr);
    return ar;
  }

  CString m_strFileName;  // for error messages: the file's path

 private:
  struct ObjectMaps;

  void CheckStoring() const;
  void CheckLoading() const;
  void PutBytes(const void* data, size_t count);
  void GetBytes(void* data, size_t count);
  void FillBuffer(size_t needed);
  bool ReadUnit(WORD& unit);
  void WriteStringLength(ULONGLONG length, bool unicode);
  ULONGLONG ReadStringLength(int& charSize);
  ObjectMaps& Maps();
  void CheckCount();

  CFile* m_pFile;
  UINT m_nMode;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  UINT m_nBufSize;
  bool m_bUserBuf;
  UINT m_nObjectSchema;
  DWORD m_nMapCount;
  ObjectMaps* m_pMaps;
};
