/*
 * Moves numbers, strings and whole object graphs between memory and a CFile through one byte
 * buffer. The typed operators check the archive's direction, turn values into little-endian bytes
 * and hand them to PutBytes or take them from GetBytes, which touch the file only when the buffer
 * is full or empty. WriteObject and ReadObject sit on top and number classes and objects as they
 * are met, so a repeat is stored as an index. Both sides count in the same order, which means
 * loading code has to mirror the storing calls exactly. Stored bytes may stay in the buffer until
 * Flush or Close.
 */
#include "platform/mfc/Archive.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mfc/Geometry.h"
#include "platform/mfc/OleDateTime.h"
#include "platform/mfc/Time.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/nls/CodePage.h"

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// The class bit in its 32-bit position. ReadClass widens short tags to this form, so that one test
// covers short and big tags.
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr WORD kBigObjectTag = 0x7FFF;
// Upper limit for the index counter, well below bit 31, so an index can never run into
// kBigClassTag.
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;

// Indexed by the cause enum of CArchiveException, so the order here must follow it. The first two
// entries are the same because none and genericException share a text.
const wchar_t* const kArchiveTexts[] = {
    L"Unerwartetes Dateiformat.",
    L"Unerwartetes Dateiformat.",
    L"Es wurde versucht, in das zum Lesen geöffnete Archiv %1 zu schreiben.",
    L"Es wurde versucht, über das Ende von %1 hinaus zu lesen.",
    L"Es wurde versucht, aus dem zum Schreiben geöffneten Archiv %1 zu lesen.",
    L"%1 hat ein ungültiges Format.",
    L"%1 enthielt ein unerwartetes Objekt.",
    L"%1 enthält ein falsches Schema.",
    L"Der Puffer von %1 ist voll.",
};

// Converts in two passes: the first asks for the length, the second fills the string. The count is
// passed explicitly, so the bytes need no terminator and embedded zeros are kept. Zero has to be
// answered early because MultiByteToWideChar treats a count of 0 as an error, which would turn an
// empty string into an exception.
CStringW WideFromAnsi(const char* bytes, int count) {
  if (count == 0) return CStringW();
  int n = MultiByteToWideChar(CP_ACP, 0, bytes, count, nullptr, 0);
  if (n <= 0) AfxThrowArchiveException(CArchiveException::genericException);
  CStringW out;
  wchar_t* buffer = out.GetBufferSetLength(n);
  MultiByteToWideChar(CP_ACP, 0, bytes, count, buffer, n);
  out.ReleaseBufferSetLength(n);
  return out;
}

}  // namespace

// ---- CArchiveException ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CArchiveException, CException)

CArchiveException::CArchiveException(int cause, LPCWSTR archiveName) : m_cause(cause), m_strFileName(archiveName) {}

BOOL CArchiveException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!error || maxError == 0) return FALSE;
  // m_cause is a public int, so values outside the enum fall back to the generic text instead of
  // indexing past the table.
  int cause = (m_cause >= none && m_cause <= bufferFull) ? m_cause : genericException;
  CString text = kArchiveTexts[cause];
  text.Replace(L"%1", m_strFileName.IsEmpty() ? L"einer unbenannten Datei" : m_strFileName.GetString());
  // wcsncpy adds no terminator when the text is cut, hence the explicit zero in the last place.
  // With maxError 10 the caller gets at most 9 characters.
  std::wcsncpy(error, text.GetString(), maxError - 1);
  error[maxError - 1] = 0;
  return TRUE;
}

// Throws by pointer, as MFC does; whoever catches the exception and doesn't rethrow it must call
// Delete on it.
void AfxThrowArchiveException(int cause, LPCWSTR archiveName) { throw new CArchiveException(cause, archiveName); }

// ---- CArchive -------------------------------------------------------------------------

// The index tables: storing maps objects and classes to their indexes,
// loading keeps them by index (entry 0 is null). Versionable classes keep
// the schema that was read for them.
struct CArchive::ObjectMaps {
  // Keyed by address, so a stored object must stay alive until the archive is finished. Another
  // object created at a freed address would be written as a reference to the old one.
  std::unordered_map<const void*, DWORD> stored;
  // Untyped because classes and objects share the index space; isClass tells which cast is right.
  // The pointers are not owned, and deleting the tables frees no object.
  std::vector<void*> loaded;
  std::vector<bool> isClass;  // per loaded entry
  // Filled only when the schema read differs from the class's own. Later references by index carry
  // no schema and look it up here.
  std::unordered_map<const CRuntimeClass*, UINT> schemas;
};

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_pFile(file),
      m_nMode(mode),
      m_lpBufStart(nullptr),
      m_lpBufCur(nullptr),
      m_lpBufMax(nullptr),
      m_nBufSize(0),
      m_bUserBuf(buffer != nullptr),
      m_nObjectSchema(static_cast<UINT>(-1)),
      m_nMapCount(0),
      m_pMaps(nullptr) {
  if (!file) AfxThrowInvalidArgException();
  // Only an own buffer is raised to 128 bytes. A caller's buffer keeps its stated size, since
  // writing beyond it would overrun memory, and a size of zero or less is refused by the next
  // check.
  if (bufferSize < 128 && !buffer) bufferSize = 128;
  if (bufferSize <= 0) AfxThrowInvalidArgException();
  m_nBufSize = static_cast<UINT>(bufferSize);
  if (buffer) {
    m_lpBufStart = static_cast<BYTE*>(buffer);
  } else {
    m_lpBufStart = new (std::nothrow) BYTE[m_nBufSize];
    if (!m_lpBufStart) AfxThrowMemoryException();
  }
  // In both modes the bytes from m_lpBufCur to m_lpBufMax are what is left: unread data when
  // loading, free room when storing.
  m_lpBufCur = m_lpBufStart;
  // A loading archive starts empty; a storing one has the whole buffer free.
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
  m_strFileName = file->GetFilePath();
}

// Does nothing with the file after Close or Abort, because both clear m_pFile. A caller who must
// learn of a failed last write has to call Close itself, as the error is lost here.
CArchive::~CArchive() {
  if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
    // An exception leaving a destructor would end the program, so it is caught and its object
    // deleted.
    try {
      Close();
    } catch (CException* e) {
      e->Delete();
    }
  }
  if (!m_bUserBuf) delete[] m_lpBufStart;
  delete m_pMaps;
}

// Works once per object: a second call returns (UINT)-1, so a Serialize that needs the schema more
// than once should keep it in a local.
UINT CArchive::GetObjectSchema() {
  UINT schema = m_nObjectSchema;
  m_nObjectSchema = static_cast<UINT>(-1);
  return schema;
}

// Guards the storing calls. The detached case comes first, since PutBytes uses m_pFile without
// testing it; readOnly means that the archive was opened for loading.
void CArchive::CheckStoring() const {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
}

void CArchive::CheckLoading() const {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
}

// Writes the buffer out only when it is full and more bytes are waiting. With a buffer of 128 and
// 300 bytes to store, it writes 128 twice and leaves 44 behind; a buffer filled exactly stays
// unwritten until the next byte or Flush. Callers must have run CheckStoring.
void CArchive::PutBytes(const void* data, size_t count) {
  const BYTE* p = static_cast<const BYTE*>(data);
  while (count > 0) {
    if (m_lpBufCur == m_lpBufMax) {
      m_pFile->Write(m_lpBufStart, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
      m_lpBufCur = m_lpBufStart;
    }
    size_t room = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    size_t n = count < room ? count : room;
    std::memcpy(m_lpBufCur, p, n);
    m_lpBufCur += n;
    p += n;
    count -= n;
  }
}

// Makes at least `needed` unread bytes available in the buffer, keeping the
// ones still unread; the end of the data throws endOfFile.
void CArchive::FillBuffer(size_t needed) {
  size_t left = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  if (left >= needed) return;
  // A request larger than the whole buffer could never be met, so it fails before any data is
  // moved.
  if (needed > m_nBufSize) AfxThrowArchiveException(CArchiveException::bufferFull, m_strFileName);
  // Moves the unread rest to the front to gain room behind it. The two ranges may overlap, which
  // rules out memcpy.
  std::memmove(m_lpBufStart, m_lpBufCur, left);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + left;
  // CFile::Read may answer fewer bytes than asked for, so it is repeated until enough are there.
  // It asks for all the free room, not just the missing bytes, to save later calls.
  while (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < needed) {
    UINT room = static_cast<UINT>(m_lpBufStart + m_nBufSize - m_lpBufMax);
    UINT got = m_pFile->Read(m_lpBufMax, room);
    if (got == 0) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
    m_lpBufMax += got;
  }
}

// Delivers exactly count bytes or throws endOfFile, in contrast to Read. Requests larger than the
// buffer are served piece by piece, so FillBuffer is never asked for more than one byte.
void CArchive::GetBytes(void* data, size_t count) {
  BYTE* p = static_cast<BYTE*>(data);
  while (count > 0) {
    if (m_lpBufCur == m_lpBufMax) FillBuffer(1);
    size_t left = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    size_t n = count < left ? count : left;
    std::memcpy(p, m_lpBufCur, n);
    m_lpBufCur += n;
    p += n;
    count -= n;
  }
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckLoading();
  if (count == 0) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  BYTE* p = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (m_lpBufCur == m_lpBufMax) {
      // Both pointers are reset before the file is read, so the buffer counts as empty if the read
      // brings nothing or throws.
      m_lpBufCur = m_lpBufMax = m_lpBufStart;
      UINT got = m_pFile->Read(m_lpBufStart, m_nBufSize);
      // The end of the data is no error here; the caller compares the returned count with the one
      // it asked for.
      if (got == 0) break;
      m_lpBufMax += got;
    }
    UINT left = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    UINT n = count - done < left ? count - done : left;
    std::memcpy(p + done, m_lpBufCur, n);
    m_lpBufCur += n;
    done += n;
  }
  return done;
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckStoring();
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  PutBytes(buffer, count);
}

void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsLoading()) {
    // The file is ahead of the reader by the bytes still unread. After 4096 bytes were buffered
    // and 100 taken, it seeks back by 3996.
    if (m_lpBufMax != m_lpBufCur) m_pFile->Seek(-static_cast<LONGLONG>(m_lpBufMax - m_lpBufCur), CFile::current);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
  } else {
    if (m_lpBufCur != m_lpBufStart) m_pFile->Write(m_lpBufStart, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
    m_lpBufCur = m_lpBufStart;
  }
}

// Flush has to come first because it needs the file. If it throws, m_pFile stays set and the
// archive remains attached.
void CArchive::Close() {
  Flush();
  m_pFile = nullptr;
}

// Afterwards Flush, Close and the destructor leave the file alone, and checked reads and writes
// throw genericException.
void CArchive::Abort() { m_pFile = nullptr; }

void CArchive::SetStoreParams(UINT hashSize, UINT blockSize) {
  (void)blockSize;
  // Reserving creates the tables if they don't exist yet; their contents and the indexes given out
  // later don't depend on it.
  if (IsStoring()) Maps().stored.reserve(hashSize);
}

void CArchive::SetLoadParams(UINT growBy) {
  if (IsLoading()) Maps().loaded.reserve(growBy);
}

// ---- numbers, little-endian --------------------------------------------------------

CArchive& CArchive::operator<<(BYTE value) {
  CheckStoring();
  PutBytes(&value, 1);
  return *this;
}

CArchive& CArchive::operator<<(WORD value) {
  CheckStoring();
  BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  PutBytes(b, 2);
  return *this;
}

CArchive& CArchive::operator<<(DWORD value) {
  CheckStoring();
  BYTE b[4];
  // Shifting instead of copying memory fixes the byte order whatever the host's is: 0x12345678
  // becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  PutBytes(b, 4);
  return *this;
}

CArchive& CArchive::operator<<(ULONGLONG value) {
  CheckStoring();
  BYTE b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  PutBytes(b, 8);
  return *this;
}

CArchive& CArchive::operator<<(float value) {
  DWORD bits;
  // Copies the bit pattern rather than converting the number, so every value comes back bit for
  // bit.
  std::memcpy(&bits, &value, 4);
  return *this << bits;
}

CArchive& CArchive::operator<<(double value) {
  ULONGLONG bits;
  std::memcpy(&bits, &value, 8);
  return *this << bits;
}

CArchive& CArchive::operator>>(BYTE& value) {
  CheckLoading();
  GetBytes(&value, 1);
  return *this;
}

CArchive& CArchive::operator>>(bool& value) {
  BYTE b;
  *this >> b;
  value = b != 0;
  return *this;
}

CArchive& CArchive::operator>>(WORD& value) {
  CheckLoading();
  BYTE b[2];
  GetBytes(b, 2);
  value = static_cast<WORD>(b[0] | (b[1] << 8));
  return *this;
}

CArchive& CArchive::operator>>(wchar_t& value) {
  WORD w;
  *this >> w;
  value = static_cast<wchar_t>(w);
  return *this;
}

CArchive& CArchive::operator>>(DWORD& value) {
  CheckLoading();
  BYTE b[4];
  // Read into a local array first, so value keeps its old content if the data ends early and
  // GetBytes throws.
  GetBytes(b, 4);
  value = 0;
  // Starts at the last byte, the most significant one: 78 56 34 12 grows from 0x12 over 0x1234 and
  // 0x123456 to 0x12345678.
  for (int i = 3; i >= 0; --i) value = (value << 8) | b[i];
  return *this;
}

CArchive& CArchive::operator>>(ULONGLONG& value) {
  CheckLoading();
  BYTE b[8];
  GetBytes(b, 8);
  value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | b[i];
  return *this;
}

CArchive& CArchive::operator>>(float& value) {
  DWORD bits;
  *this >> bits;
  std::memcpy(&value, &bits, 4);
  return *this;
}

CArchive& CArchive::operator>>(double& value) {
  ULONGLONG bits;
  *this >> bits;
  std::memcpy(&value, &bits, 8);
  return *this;
}

// ---- counts and strings -------------------------------------------------------------

void CArchive::WriteCount(DWORD_PTR count) {
  // The largest value of each width is the escape to the next one, so it can't be stored as a
  // count in that width. 0xFFFE becomes FE FF, while 0xFFFF becomes FF FF FF FF 00 00.
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
    return;
  }
  *this << static_cast<WORD>(0xFFFF);
  if (count < 0xFFFFFFFFu) {
    *this << static_cast<DWORD>(count);
    return;
  }
  *this << static_cast<DWORD>(0xFFFFFFFFu);
  *this << static_cast<ULONGLONG>(count);
}

DWORD_PTR CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD d;
  *this >> d;
  if (d != 0xFFFFFFFFu) return d;
  ULONGLONG q;
  *this >> q;
  return static_cast<DWORD_PTR>(q);
}

void CArchive::WriteStringLength(ULONGLONG length, bool unicode) {
  // The wide marker comes before the length and doesn't replace it. Three wide units give FF FE FF
  // 03, and a narrow length of 300 gives FF 2C 01.
  if (unicode) {
    *this << static_cast<BYTE>(0xFF);
    *this << static_cast<WORD>(0xFFFE);
  }
  // The WORD form stops below 0xFFFE, not 0xFFFF as in WriteCount, because FF followed by 0xFFFE
  // would be read as the wide marker. A length of 0xFFFE therefore takes the DWORD form.
  if (length < 0xFF) {
    *this << static_cast<BYTE>(length);
  } else if (length < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF);
    *this << static_cast<WORD>(length);
  } else if (length < 0xFFFFFFFFu) {
    *this << static_cast<BYTE>(0xFF);
    *this << static_cast<WORD>(0xFFFF);
    *this << static_cast<DWORD>(length);
  } else {
    *this << static_cast<BYTE>(0xFF);
    *this << static_cast<WORD>(0xFFFF);
    *this << static_cast<DWORD>(0xFFFFFFFFu);
    *this << length;
  }
}

// Sets charSize to 1 or 2 and returns the length in characters of that size, not in bytes.
// StringBytes does the multiplication.
ULONGLONG CArchive::ReadStringLength(int& charSize) {
  charSize = 1;
  BYTE b;
  *this >> b;
  if (b < 0xFF) return b;
  WORD w;
  *this >> w;
  if (w == 0xFFFE) {
    // The marker of a wide string; its length follows in the same forms.
    charSize = 2;
    *this >> b;
    if (b < 0xFF) return b;
    *this >> w;
  }
  if (w < 0xFFFF) return w;
  DWORD d;
  *this >> d;
  if (d < 0xFFFFFFFFu) return d;
  ULONGLONG q;
  *this >> q;
  return q;
}

CArchive& CArchive::operator<<(const CStringW& text) {
  std::vector<BYTE> bytes =
      sonvera::win32::WideToUtf16LeBytes(std::wstring_view(text.GetString(), static_cast<size_t>(text.GetLength())));
  // The length is taken from the converted bytes, since one character of the string may become two
  // UTF-16 units. The marker is written even for an empty string: FF FE FF 00.
  WriteStringLength(bytes.size() / 2, true);
  if (!bytes.empty()) PutBytes(bytes.data(), bytes.size());
  return *this;
}

CArchive& CArchive::operator<<(const CStringA& text) {
  WriteStringLength(static_cast<ULONGLONG>(text.GetLength()), false);
  if (text.GetLength()) PutBytes(text.GetString(), static_cast<size_t>(text.GetLength()));
  return *this;
}

namespace {
// The bytes of a stored string (its length already read); lengths beyond
// what a string can hold are a damaged archive.
std::vector<BYTE> StringBytes(CArchive& ar, ULONGLONG length, int charSize, const CString& name) {
  ULONGLONG bytes = length * static_cast<ULONGLONG>(charSize);
  // At this limit a wide string has 0x7FFFFFFE bytes, which still fits the UINT and int casts used
  // on the size. The check comes before the product is used, so a wrapped product does no harm.
  if (length > 0x3FFFFFFFu) AfxThrowArchiveException(CArchiveException::badIndex, name);
  std::vector<BYTE> data(static_cast<size_t>(bytes));
  if (bytes && ar.Read(data.data(), static_cast<UINT>(bytes)) != bytes)
    AfxThrowArchiveException(CArchiveException::endOfFile, name);
  return data;
}
}  // namespace

CArchive& CArchive::operator>>(CStringW& text) {
  CheckLoading();
  int charSize;
  ULONGLONG length = ReadStringLength(charSize);
  std::vector<BYTE> data = StringBytes(*this, length, charSize, m_strFileName);
  // The stored form decides the conversion, not the target type: a wide string is decoded from
  // UTF-16, a narrow one goes through the ANSI code page.
  if (charSize == 2) {
    std::wstring wide = sonvera::win32::Utf16LeBytesToWide(data.data(), data.size());
    text.SetString(wide.c_str(), static_cast<int>(wide.size()));
  } else {
    text = WideFromAnsi(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
  }
  return *this;
}

CArchive& CArchive::operator>>(CStringA& text) {
  CheckLoading();
  int charSize;
  ULONGLONG length = ReadStringLength(charSize);
  std::vector<BYTE> data = StringBytes(*this, length, charSize, m_strFileName);
  if (charSize == 2) {
    std::wstring wide = sonvera::win32::Utf16LeBytesToWide(data.data(), data.size());
    text = CStringA(CStringW(wide.c_str(), static_cast<int>(wide.size())));
  } else {
    text.SetString(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
  }
  return *this;
}

void CArchive::WriteString(LPCWSTR text) {
  CheckStoring();
  // Null writes nothing at all, and neither a length nor a line end is added. Text meant for
  // ReadString must bring its own line feed.
  if (!text) return;
  std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(text);
  if (!bytes.empty()) PutBytes(bytes.data(), bytes.size());
}

// Takes one UTF-16 unit and answers false at the end of the data instead of throwing. On failure
// unit is unchanged, and a single last byte is consumed and dropped.
bool CArchive::ReadUnit(WORD& unit) {
  BYTE b[2];
  if (Read(b, 2) != 2) return false;
  unit = static_cast<WORD>(b[0] | (b[1] << 8));
  return true;
}

// MFC's rules: at most maxChars characters (the buffer holds one more for
// the terminator); a line feed ends the line, and so does a carriage
// return, which takes the character after it (the line feed) along. A
// "negative" maxChars ((UINT)-n) keeps that line end in the buffer.
LPWSTR CArchive::ReadString(LPWSTR buffer, UINT maxChars) {
  CheckLoading();
  if (!buffer) AfxThrowInvalidArgException();
  bool keepNewline = static_cast<int>(maxChars) < 0;
  // The limit counts UTF-16 units before conversion, so a surrogate pair uses up two. A kept line
  // end counts too, which leaves room for the terminator.
  size_t stop = keepNewline ? static_cast<size_t>(-static_cast<int>(maxChars)) : maxChars;
  std::u16string units;
  bool any = false;
  // Reaching the limit leaves the line end unread. For "abc" and a line end with maxChars 3, the
  // first call gives "abc" and the next an empty string, not null.
  while (units.size() < stop) {
    WORD unit;
    if (!ReadUnit(unit)) break;
    any = true;
    if (unit == '\n' || unit == '\r') {
      // The unit after the carriage return replaces it, so with keepNewline "ab\r\n" yields
      // "ab\n". If the data ends right after the carriage return, that one is kept.
      if (unit == '\r' && !ReadUnit(unit)) unit = '\r';
      if (keepNewline) units.push_back(static_cast<char16_t>(unit));
      break;
    }
    units.push_back(static_cast<char16_t>(unit));
  }
  // Null means that no unit was read, either at the end of the data or with maxChars 0. A blank
  // line returns an empty string.
  if (!any) return nullptr;
  std::wstring wide = sonvera::win32::Utf16ToWide(units);
  std::wmemcpy(buffer, wide.data(), wide.size());
  buffer[wide.size()] = 0;
  return buffer;
}

BOOL CArchive::ReadString(CString& text) {
  CheckLoading();
  text.Empty();
  std::u16string units;
  bool any = false;
  WORD unit;
  while (ReadUnit(unit)) {
    any = true;
    if (unit == '\n') break;
    if (unit == '\r') {
      ReadUnit(unit);  // the line feed after it
      break;
    }
    units.push_back(static_cast<char16_t>(unit));
  }
  std::wstring wide = sonvera::win32::Utf16ToWide(units);
  text.SetString(wide.c_str(), static_cast<int>(wide.size()));
  // A blank line gives TRUE with an empty text, so a reading loop must go by the return value and
  // not by the text.
  return any ? TRUE : FALSE;
}

// ---- objects ---------------------------------------------------------------------------

CArchive::ObjectMaps& CArchive::Maps() {
  // Created on first use, with index 0 taken by null, so counting starts at 1. When loading,
  // m_nMapCount and the sizes of loaded and isClass must grow together, since an entry's position
  // is its index.
  if (!m_pMaps) {
    m_pMaps = new ObjectMaps;
    m_nMapCount = 1;
    if (IsStoring())
      m_pMaps->stored[nullptr] = kNullTag;
    else
    {
      m_pMaps->loaded.push_back(nullptr);
      m_pMaps->isClass.push_back(false);
    }
  }
  return *m_pMaps;
}

void CArchive::CheckCount() {
  if (m_nMapCount >= kMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
}

// Uses up an index without writing a byte, so the loading side must map its counterpart at the
// same point or all later indexes shift. Null is ignored, having index 0 already.
void CArchive::MapObject(const CObject* object) {
  ObjectMaps& maps = Maps();
  if (IsStoring()) {
    if (object && maps.stored.find(object) == maps.stored.end()) {
      CheckCount();
      maps.stored[object] = m_nMapCount++;
    }
  } else if (object) {
    CheckCount();
    maps.loaded.push_back(const_cast<CObject*>(object));
    maps.isClass.push_back(false);
    ++m_nMapCount;
  }
}

void CArchive::WriteClass(const CRuntimeClass* classRef) {
  CheckStoring();
  if (!classRef) AfxThrowInvalidArgException();
  if (classRef->m_wSchema == 0xFFFFu) AfxThrowNotSupportedException();
  ObjectMaps& maps = Maps();
  auto found = maps.stored.find(classRef);
  if (found != maps.stored.end()) {
    DWORD index = found->second;
    // The short form ends at 0x7FFE. Index 0x7FFF with the class bit would be 0xFFFF, the tag for
    // a new class, and without that bit it is the big tag itself.
    if (index < kBigObjectTag) {
      *this << static_cast<WORD>(kClassTag | index);
    } else {
      *this << kBigObjectTag;
      *this << static_cast<DWORD>(kBigClassTag | index);
    }
    return;
  }
  *this << kNewClassTag;
  // The class gets its index before the object that needs it. For two new objects of one class,
  // the class is 1 and the objects are 2 and 3; the second is written with tag 0x8001.
  classRef->Store(*this);
  CheckCount();
  maps.stored[classRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* object) {
  CheckStoring();
  ObjectMaps& maps = Maps();
  if (!object) {
    *this << kNullTag;
    return;
  }
  // Identity is the address, not the content: two equal objects are both written in full, while
  // one object reached over two paths is written once.
  auto found = maps.stored.find(object);
  if (found != maps.stored.end()) {
    DWORD index = found->second;
    if (index < kBigObjectTag) {
      *this << static_cast<WORD>(index);
    } else {
      *this << kBigObjectTag;
      *this << index;
    }
    return;
  }
  WriteClass(object->GetRuntimeClass());
  CheckCount();
  // Entered before Serialize runs, so an object that leads back to itself is written as an index
  // instead of recursing without end.
  maps.stored[object] = m_nMapCount++;
  const_cast<CObject*>(object)->Serialize(*this);
}

// Reads one tag and sorts it. A class, new or known, is returned with its schema; an object
// reference or null gives nullptr and its index in objectTag, which ReadObject then resolves.
// Without objectTag only a class is acceptable.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* objectTag) {
  CheckLoading();
  ObjectMaps& maps = Maps();
  WORD tag;
  *this >> tag;
  DWORD obTag;
  // Brings both forms to 32 bits by moving the class bit from 15 to 31: 0x8001 becomes 0x80000001,
  // and 0x0002 stays 2.
  if (tag == kBigObjectTag)
    *this >> obTag;
  else
    obTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);

  if (!(obTag & kBigClassTag)) {
    // An object reference where a class was expected.
    if (!objectTag) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    *objectTag = obTag;
    return nullptr;
  }

  CRuntimeClass* classRef;
  UINT readSchema;
  // Tests the raw tag, because 0xFFFF widens to 0x80007FFF, which is also what a big reference to
  // class index 0x7FFF looks like.
  if (tag == kNewClassTag) {
    classRef = CRuntimeClass::Load(*this, &readSchema);
    // Only serializable classes can be read (MFC finds no others by name).
    if (!classRef || classRef->m_wSchema == 0xFFFFu)
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // A differing schema is accepted only for classes marked versionable; their Serialize can ask
    // GetObjectSchema which layout it faces.
    if ((classRef->m_wSchema & ~VERSIONABLE_SCHEMA) != readSchema) {
      if (!(classRef->m_wSchema & VERSIONABLE_SCHEMA))
        AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
      maps.schemas[classRef] = readSchema;
    }
    CheckCount();
    maps.loaded.push_back(classRef);
    maps.isClass.push_back(true);
    ++m_nMapCount;
  } else {
    DWORD index = obTag & ~kBigClassTag;
    // Index 0 is the null entry and never a class; anything from the table's size on hasn't been
    // read yet.
    if (index == 0 || index >= maps.loaded.size())
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    classRef = static_cast<CRuntimeClass*>(maps.loaded[index]);
    // An index that names an object rather than a class is a damaged archive.
    if (!maps.isClass[index]) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    auto versioned = maps.schemas.find(classRef);
    readSchema = versioned != maps.schemas.end() ? versioned->second : (classRef->m_wSchema & ~VERSIONABLE_SCHEMA);
  }
  if (requested && !classRef->IsDerivedFrom(requested))
    AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  // With no place given for the schema, it goes into the archive's own field, where
  // GetObjectSchema finds it.
  if (schema)
    *schema = readSchema;
  else
    m_nObjectSchema = readSchema;
  if (objectTag) *objectTag = obTag;
  return classRef;
}

// When loading, classRef is the class or base expected, and the schema read ends up in
// m_nObjectSchema.
void CArchive::SerializeClass(const CRuntimeClass* classRef) {
  if (IsStoring())
    WriteClass(classRef);
  else
    ReadClass(classRef);
}

// A reference returns the same pointer as the first read, so a caller may receive one object
// several times and must delete it only once.
CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
  CheckLoading();
  UINT schema;
  DWORD obTag;
  CRuntimeClass* classRef = ReadClass(requested, &schema, &obTag);
  ObjectMaps& maps = Maps();
  if (!classRef) {
    // Null comes this way too: tag 0 finds entry 0, a null pointer not marked as a class, and is
    // returned without a type check.
    if (obTag >= maps.loaded.size() || maps.isClass[obTag])
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    CObject* object = static_cast<CObject*>(maps.loaded[obTag]);
    if (object && requested && !object->IsKindOf(requested))
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    return object;
  }
  CObject* object = classRef->CreateObject();
  if (!object) AfxThrowMemoryException();
  // Entered before it reads itself, so objects inside it may refer to it.
  CheckCount();
  maps.loaded.push_back(object);
  maps.isClass.push_back(false);
  ++m_nMapCount;
  // Objects read inside Serialize set their own schema, so the outer value is put back afterwards
  // and the enclosing object can still ask for its own.
  UINT saved = m_nObjectSchema;
  m_nObjectSchema = schema;
  object->Serialize(*this);
  m_nObjectSchema = saved;
  return object;
}

namespace sonvera::mfc::detail {
CObject* ReadObjectOf(CArchive& ar, const CRuntimeClass* runtimeClass) { return ar.ReadObject(runtimeClass); }
}  // namespace sonvera::mfc::detail

// Writes the part after the new-class tag: schema, name length, then the name without a
// terminator. Load must read the same order.
void CRuntimeClass::Store(CArchive& ar) const {
  WORD length = static_cast<WORD>(std::strlen(m_lpszClassName));
  ar << static_cast<WORD>(m_wSchema) << length;
  ar.Write(m_lpszClassName, length);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* schemaNumber) {
  WORD schema, length;
  ar >> schema >> length;
  if (schemaNumber) *schemaNumber = schema;
  char name[64];
  // Names of up to 63 bytes fit with the terminator. The length is tested before Read so the array
  // can't overrun; a null result, also for an unknown name, becomes badClass in ReadClass.
  if (length >= sizeof(name) || ar.Read(name, length) != length) return nullptr;
  name[length] = 0;
  return FromName(name);
}

// ---- value types ------------------------------------------------------------------------

CArchive& CArchive::operator<<(const CTime& time) { return *this << static_cast<LONGLONG>(time.GetTime()); }
CArchive& CArchive::operator>>(CTime& time) {
  LONGLONG value;
  *this >> value;
  time = CTime(static_cast<__time64_t>(value));
  return *this;
}
CArchive& CArchive::operator<<(const CTimeSpan& span) { return *this << static_cast<LONGLONG>(span.GetTimeSpan()); }
CArchive& CArchive::operator>>(CTimeSpan& span) {
  LONGLONG value;
  *this >> value;
  span = CTimeSpan(static_cast<__time64_t>(value));
  return *this;
}
CArchive& CArchive::operator<<(const COleDateTime& date) {
  return *this << static_cast<LONG>(date.m_status) << date.m_dt;
}
// The status passes through a LONG, as stored, and is set only after both reads have succeeded.
CArchive& CArchive::operator>>(COleDateTime& date) {
  LONG status;
  *this >> status >> date.m_dt;
  date.m_status = static_cast<COleDateTime::DateTimeStatus>(status);
  return *this;
}
CArchive& CArchive::operator<<(const COleDateTimeSpan& span) {
  return *this << static_cast<LONG>(span.m_status) << span.m_span;
}
CArchive& CArchive::operator>>(COleDateTimeSpan& span) {
  LONG status;
  *this >> status >> span.m_span;
  span.m_status = static_cast<COleDateTimeSpan::DateTimeSpanStatus>(status);
  return *this;
}
CArchive& CArchive::operator<<(const CPoint& point) { return *this << point.x << point.y; }
CArchive& CArchive::operator>>(CPoint& point) { return *this >> point.x >> point.y; }
CArchive& CArchive::operator<<(const CSize& size) { return *this << size.cx << size.cy; }
CArchive& CArchive::operator>>(CSize& size) { return *this >> size.cx >> size.cy; }
// The order left, top, right, bottom is part of the format, and the matching >> must keep it.
CArchive& CArchive::operator<<(const CRect& rect) { return *this << rect.left << rect.top << rect.right << rect.bottom; }
CArchive& CArchive::operator>>(CRect& rect) { return *this >> rect.left >> rect.top >> rect.right >> rect.bottom; }
