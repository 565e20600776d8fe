#pragma once
// What every part of the media-library engine shares for reporting and
// repeating failures: the engine's result codes, its own exception over the
// client library's exception base, the status record of one engine call, the
// repetition frame around database work, and the writers of SQL text.
//
// Values from outside never go into a statement's text: the writers below put
// a "?" into the text and append the value to the statement's parameter list
// (CSqlParameters), which ExecuteSql binds in order. Only program constants
// are quoted into the text (WriteSqlText), and numbers that must be part of
// the text are written in the C locale.

#include <bitset>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

using OvOSAL::OvString;

// ---- result codes ----------------------------------------------------------
// 0 success, negative failure, a few positive "did nothing" answers.
constexpr HRESULT OvdbCode(uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT OVDB_S_OK = 0;
constexpr HRESULT OVDB_E_FAIL = OvdbCode(0x80000000u);                 // general failure
constexpr HRESULT OVDB_E_CREATE_DBFOLDER = OvdbCode(0x80000001u);      // database folder not created / none configured
constexpr HRESULT OVDB_E_SERVER_START = OvdbCode(0x80000003u);         // server could not be started
constexpr HRESULT OVDB_E_NOTIMPL = OvdbCode(0x80000004u);              // not implemented
constexpr HRESULT OVDB_E_OUTOFMEMORY = OvdbCode(0x80000006u);          // object/transaction/statement not created
constexpr HRESULT OVDB_E_REG_ACCESSDENIED = OvdbCode(0x80000009u);     // engine registry key: access denied
constexpr HRESULT OVDB_E_ACCESSDENIED = OvdbCode(0x8000000Au);         // folder creation / server start refused
constexpr HRESULT OVDB_E_INVALIDARG = OvdbCode(0x8000000Bu);           // bad argument
constexpr HRESULT OVDB_E_SERVER_TIMEOUT = OvdbCode(0x8000000Eu);       // server did not reach "running" in time
constexpr HRESULT OVDB_E_CATEGORY_EXISTS = OvdbCode(0x8000000Fu);      // unique-key violation on a category
constexpr HRESULT OVDB_E_LOCK_TIMEOUT = OvdbCode(0x80000011u);         // lock conflicts for more than 8 s
constexpr HRESULT OVDB_E_FILE_LOCKED = OvdbCode(0x80000012u);          // database file locked during backup copy
constexpr HRESULT OVDB_E_ENGINE_336330797 = OvdbCode(0x80000013u);     // server reported engine code 336330797
constexpr HRESULT OVDB_E_VOLUME_ABSENT = OvdbCode(0x80000014u);        // volume or share not present
constexpr HRESULT OVDB_E_NOT_ON_NETWORK = OvdbCode(0x80000015u);       // row not on a network share
constexpr HRESULT OVDB_E_PARENT_EXCLUDED = OvdbCode(0x80000016u);      // parent directory excluded
constexpr HRESULT OVDB_E_SERVER_RESTART = OvdbCode(0x80000017u);       // connection failed, restart failed
constexpr HRESULT OVDB_E_DIR_NOT_IN_LIBRARY = OvdbCode(0x80000018u);   // directory not in the library
constexpr HRESULT OVDB_E_SERVICE_DISABLED = OvdbCode(0x80000019u);     // service disabled, not re-enabled
constexpr HRESULT OVDB_E_SERVICE_OPEN = OvdbCode(0x80000020u);         // service could not be created or opened
constexpr HRESULT OVDB_E_INVALID_ROI = OvdbCode(0x80000021u);          // region of interest not valid
constexpr HRESULT OVDB_E_SERVER_EXECUTABLE = OvdbCode(0x80000024u);    // server executable missing / not shut down
constexpr HRESULT OVDB_E_SERVICE_CONFIG = OvdbCode(0x80000025u);       // service configuration not changed
constexpr HRESULT OVDB_E_DBFOLDER_NOT_REGISTERED = OvdbCode(0x80000026u);
constexpr HRESULT OVDB_E_NO_HARD_LINK_BASE = OvdbCode(0x80000027u);
constexpr HRESULT OVDB_E_STREAM_MARKERS = OvdbCode(0x80000028u);
constexpr HRESULT OVDB_E_WRONG_ODS = OvdbCode(0x80000029u);
constexpr HRESULT OVDB_E_NOT_EXECUTED = OvdbCode(0x80000030u);         // row asked before execution
constexpr HRESULT OVDB_E_NO_MORE_ROWS = OvdbCode(0x80000031u);
constexpr HRESULT OVDB_E_LIRUMOS = OvdbCode(0x80000032u);              // online-service entry/login not written or found
constexpr HRESULT OVDB_E_UPLOAD_ID = OvdbCode(0x80000033u);            // upload identifier not overwritten
constexpr HRESULT OVDB_E_DELETE_SCHEDULED = OvdbCode(0x80000034u);     // deleted at next restart
constexpr HRESULT OVDB_E_NOT_A_DATABASE = OvdbCode(0x80000035u);

// SQL code of exceptions the engine raises itself (CIBPPExtensionException).
constexpr int DB_SELF_GENERATED_SQL_ERR = -99999;

// The engine's repetition limit: at most 20 repetitions follow the first run.
constexpr uint16_t OVDB_MAX_RETRIES = 20;

// ---- the engine's exception -----------------------------------------------
// Caught together with the client library's exceptions (same base). The
// base's queries answer: Origin = the context text, ErrorMessage = the
// message, SqlCode = -99999, EngineCode = the result code.
class CIBPPExtensionException : public IBPP::Exception {
 public:
  CIBPPExtensionException(const OvString& context, const OvString& message, HRESULT result);
  CIBPPExtensionException(const CIBPPExtensionException& other);
  CIBPPExtensionException& operator=(const CIBPPExtensionException& other);
  ~CIBPPExtensionException() override;

  const char* Origin() const noexcept override { return m_originUtf8.c_str(); }
  const char* ErrorMessage() const noexcept override { return m_messageUtf8.c_str(); }
  int SqlCode() const noexcept override { return m_sqlCode; }
  int EngineCode() const noexcept override { return static_cast<int>(m_result); }
  const char* what() const noexcept override { return m_what.c_str(); }

  HRESULT GetResult() const { return m_result; }
  const OvString& GetContext() const { return m_context; }
  const OvString& GetMessageText() const { return m_message; }

 private:
  void MakeNarrowTexts();

  HRESULT m_result;
  int m_sqlCode;
  OvString m_message;
  OvString m_context;
  std::string m_originUtf8, m_messageUtf8, m_what;
};

// Throws the allocation-failure exception: result 0x80000006, message
// "Unable to allocate memory from operating system", context
// "<sourceFile> line <line>" cut to 127 characters.
[[noreturn]] void ThrowOutOfMemory(const wchar_t* sourceFile, int line);
#define OVDB_THROW_OUT_OF_MEMORY(sourceFile) ::ovdba::ThrowOutOfMemory(sourceFile, __LINE__)
// Throws CIBPPExtensionException(context, message, result).
[[noreturn]] void ThrowEngineError(const wchar_t* context, const OvString& message, HRESULT result);

// The texts of any engine or client-library exception, as wide text.
OvString ExceptionOrigin(const IBPP::Exception& e);
OvString ExceptionMessage(const IBPP::Exception& e);
// The wide result code of an engine exception, or none (the exception is
// not one of ours, or it is ours but could not be read as such).
const CIBPPExtensionException* AsEngineException(const IBPP::Exception& e);

// ---- the status record of one engine call ---------------------------------
class CErrorStatus {
 public:
  // Recovery flags: the repairs already tried in this call.
  enum : uint16_t {
    rfDesignVerified = 0x2,
    rfDatabaseCreated = 0x4,
    rfIoRetryUsed = 0x8,
    rfServerShutDown = 0x10,
    rfCatAssignDoublesRemoved = 0x20,
    rfFolderRightsChecked = 0x40,
    rfReconnectTried = 0x80,
    rfPasswordResetTried = 0x100,
    rfConnectionTypeSwitched = 0x200,
    rfShortPathTried = 0x400,
  };

  // The argument is ignored: the result always starts at 0.
  explicit CErrorStatus(HRESULT initial = 0);
  virtual ~CErrorStatus();
  CErrorStatus(const CErrorStatus&) = delete;
  CErrorStatus& operator=(const CErrorStatus&) = delete;

  std::wostringstream& GetMessageStream();
  // context " :\n" message "--------------------------------\n"
  void AppendException(const IBPP::Exception& e);
  void GetMessages(OvString& out) const;
  OvString GetMessages() const;

  // Lock-conflict wait: result := 0x80000011; first call stores the tick and
  // sleeps 1 ms; later calls refuse (false) once more than 8000 ms passed
  // since that tick, else sleep the next wait (1, 2, 4 ... ms) and double it.
  bool WaitBeforeRetry();
  // Counts a repetition; true while fewer than 20 were granted before.
  bool MayRetry();

  HRESULT GetResult() const { return m_result; }
  void SetResult(HRESULT result) { m_result = result; }
  // Sets OVDB_E_FAIL unless the result is negative already.
  void EnsureFailure() {
    if (m_result >= 0) m_result = OVDB_E_FAIL;
  }

  bool HasFlag(uint16_t flag) const { return (m_wRecoveryFlags & flag) != 0; }
  void SetFlag(uint16_t flag) { m_wRecoveryFlags = static_cast<uint16_t>(m_wRecoveryFlags | flag); }
  void ClearFlag(uint16_t flag) { m_wRecoveryFlags = static_cast<uint16_t>(m_wRecoveryFlags & ~flag); }
  // Once-per-record guard: true (and the flag set) when it was not set.
  bool TryFlag(uint16_t flag) {
    if (HasFlag(flag)) return false;
    SetFlag(flag);
    return true;
  }
  uint16_t GetRecoveryFlags() const { return m_wRecoveryFlags; }
  uint16_t GetRetryCount() const { return m_wRetries; }
  // Counts one more retry without asking (creation retries count twice).
  void CountRetry() { ++m_wRetries; }
  uint16_t GetServerRestarts() const { return m_wServerRestarts; }
  // Counts a server restart and returns the count before it.
  uint16_t CountServerRestart() { return m_wServerRestarts++; }
  uint16_t GetNextWait() const { return m_wNextWait; }
  DWORD GetFirstWaitTime() const { return m_dwFirstWait; }

 private:
  uint16_t m_wRecoveryFlags = 0;
  uint16_t m_wRetries = 0;
  uint16_t m_wServerRestarts = 0;
  uint16_t m_wNextWait = 1;
  DWORD m_dwFirstWait = 0;
  HRESULT m_result = 0;
  std::wostringstream* m_pMessages = nullptr;
};

// ---- the repetition frame -------------------------------------------------
class CDBAccess;

// Runs work on the given connection: its result is returned when it
// finishes; when a client-library or engine exception escapes it, release
// runs first (let go of statements and transactions that must not be
// reused: they were rolled back by the connection's exception rule or are
// rolled back when released), then CDBAccess::HandleException decides:
// give up → the record's (negative) result; repeat → CErrorStatus::MayRetry
// and run work again. A connection that is null gives OVDB_E_FAIL.
HRESULT RunWithRetry(CDBAccess* access, CErrorStatus& status, const std::function<HRESULT()>& work,
                     const std::function<void()>& release = nullptr);

// The same on the calling thread's connection, taken from the process's
// access map and attached on demand; without one, the lookup's result.
HRESULT RunOnThreadConnection(CErrorStatus& status, const std::function<HRESULT(CDBAccess&)>& work,
                              const std::function<void()>& release = nullptr);

// ---- optional values ------------------------------------------------------
template <class T>
class COptional {
 public:
  COptional() = default;
  explicit COptional(const T& value) : m_bAbsent(false), m_value(value) {}
  void Reset() {
    m_bAbsent = true;
    m_value = T();
  }
  void Set(const T& value) {
    m_value = value;
    m_bAbsent = false;
  }
  COptional& operator=(const T& value) {
    Set(value);
    return *this;
  }
  bool IsAbsent() const { return m_bAbsent; }
  bool IsSet() const { return !m_bAbsent; }
  const T& Get() const { return m_value; }

 private:
  bool m_bAbsent = true;
  T m_value{};
};

// ---- statement parameters -------------------------------------------------
// What a parameter's value stands for where a statement names it more than
// once (a folder's text beside its index key, a volume in every lookup): a
// block that gives equal values of one kind a single input parameter
// (detail::ValueSharing::keyed) asks for it.
enum class ESqlValueKind : uint16_t {
  none = 0,
  // Per file: a folder's text (its own or its parent's), the file's name,
  // its genre, artist and album names (kept together: ScopeKeys scopes
  // directory to albumName to a record's slot).
  directory,
  fileName,
  genreName,
  artistName,
  albumName,
  // Per volume, or the same for most files of one scan.
  directoryType,
  location,
  volumeSerial,
  drive,
  volumeName,
  fileSystemName,
  volumeKey,   // a record's volume as one text (a block's kept folder)
  fieldFlags,  // a new file row's field-change flags
  count
};

// The ordered values of the "?" placeholders of one statement text. Texts are
// sent as UTF-8; a null wide pointer is NULL.
class CSqlParameters {
 public:
  // A null; with `declaration` (the declared type of a block's parameter,
  // as L"FLOAT") it stands where a value of that type stands in other
  // records, so that their statements keep one text.
  struct Null {
    const wchar_t* declaration = nullptr;
  };
  struct BlobText {
    std::string utf8;
  };
  using Value = std::variant<Null, int16_t, int32_t, int64_t, float, double, std::string, BlobText, IBPP::Timestamp>;

  void AddNull(const wchar_t* declaration = nullptr) { m_values.emplace_back(Null{declaration}); }
  void Add(int16_t v) { m_values.emplace_back(v); }
  void Add(int32_t v) { m_values.emplace_back(v); }
  void Add(uint32_t v) { m_values.emplace_back(static_cast<int64_t>(v)); }
  void Add(int64_t v) { m_values.emplace_back(v); }
  void Add(float v) { m_values.emplace_back(v); }
  void Add(double v) { m_values.emplace_back(v); }
  void Add(const wchar_t* text);
  void Add(const OvString& text) { Add(static_cast<const wchar_t*>(text)); }
  void Add(const std::wstring& text) { Add(text.c_str()); }
  void AddUtf8(const std::string& utf8) { m_values.emplace_back(utf8); }
  void AddBlobText(const std::string& utf8) { m_values.emplace_back(BlobText{utf8}); }
  void Add(const IBPP::Timestamp& ts) { m_values.emplace_back(ts); }
  void Append(const CSqlParameters& other);
  void Clear() {
    m_values.clear();
    m_keys.clear();
  }
  // Only the first `size` values are kept.
  void Truncate(size_t size) {
    if (size < m_values.size()) m_values.resize(size);
    if (size < m_keys.size()) m_keys.resize(size);
  }
  // The last value added stands for a value of this kind.
  void MarkLast(ESqlValueKind kind);
  // A value's sharing key: its kind (0 for none) and, for the kinds of one
  // file, the file's place among the records of a block (ScopeKeys).
  uint16_t KeyOf(size_t i) const { return i < m_keys.size() ? m_keys[i] : 0; }
  bool HasKeys() const { return !m_keys.empty(); }
  // The values of the kinds of one file (directory, fileName) keyed to
  // record `slot` of a block, so that only the same record's equal values
  // share a parameter; the other kinds are shared across records.
  void ScopeKeys(uint16_t slot);

  size_t Size() const { return m_values.size(); }
  bool Empty() const { return m_values.empty(); }
  const Value& At(size_t i) const { return m_values.at(i); }
  // Sets parameters first, first+1, ... of the prepared statement.
  void Bind(IBPP::IStatement& statement, int first = 1) const;
  const std::vector<Value>& Values() const { return m_values; }
  // A readable form for the trace log: v1, 'text', null ...
  std::wstring Describe() const;

 private:
  std::vector<Value> m_values;
  std::vector<uint16_t> m_keys;  // empty, or up to one per value (a missing one is 0)
};

// A statement text being built (C locale, so numbers have no grouping and a
// '.' decimal point) with its parameter list.
class CSqlStream : public std::wostringstream {
 public:
  CSqlStream();
  // Texts go straight into the buffer: a statement is written from many
  // short pieces, and the stream's formatted insertion (sentry, padding)
  // cost more than copying them. A field width, when one is set, is
  // honoured by the formatted insertion.
  using std::wostringstream::operator<<;
  CSqlStream& operator<<(std::wstring_view text) { return Append(text.data(), text.size()); }
  CSqlStream& operator<<(const std::wstring& text) { return Append(text.data(), text.size()); }
  CSqlStream& operator<<(const wchar_t* text) {
    if (text == nullptr || width() != 0) {
      static_cast<std::wostream&>(*this) << text;
      return *this;
    }
    return Append(text, std::char_traits<wchar_t>::length(text));
  }
  CSqlStream& operator<<(const OvOSAL::OvString& text) {
    return *this << std::wstring_view(static_cast<const wchar_t*>(text), static_cast<size_t>(text.GetLength()));
  }
  CSqlStream& operator<<(wchar_t c) { return Append(&c, 1); }
  CSqlParameters& Params() { return m_params; }
  const CSqlParameters& Params() const { return m_params; }
  std::wstring Text() const { return str(); }
  // The text without a copy; valid until the stream is written again.
  std::wstring_view TextView() const { return view(); }
  std::string Utf8() const;
  // Empties text and parameters; the text's room is kept for the next one.
  void Reset();

 private:
  CSqlStream& Append(const wchar_t* text, size_t length) {
    if (width() != 0) {
      static_cast<std::wostream&>(*this) << std::wstring_view(text, length);
    } else if (rdbuf()->sputn(text, static_cast<std::streamsize>(length)) != static_cast<std::streamsize>(length)) {
      setstate(std::ios_base::badbit);
    }
    return *this;
  }
  CSqlParameters m_params;
};

// Writes "?" and appends the value to the stream's parameters.
CSqlStream& WriteSqlParam(CSqlStream& s, const wchar_t* text);  // null → NULL
CSqlStream& WriteSqlParam(CSqlStream& s, const OvString& text);
CSqlStream& WriteSqlParam(CSqlStream& s, int16_t v);
CSqlStream& WriteSqlParam(CSqlStream& s, int32_t v);
CSqlStream& WriteSqlParam(CSqlStream& s, uint32_t v);
CSqlStream& WriteSqlParam(CSqlStream& s, int64_t v);
CSqlStream& WriteSqlParam(CSqlStream& s, float v);
CSqlStream& WriteSqlParam(CSqlStream& s, double v);

// Optional values: the literal null (no parameter) when absent, else "?"
// with the value as parameter.
template <class T>
CSqlStream& WriteOptional(CSqlStream& s, const COptional<T>& value) {
  if (value.IsAbsent()) {
    s << L"null";
    return s;
  }
  return WriteSqlParam(s, value.Get());
}

// The declared type of a block parameter of a value of type T (nullptr for
// texts, whose declaration goes by their length).
template <class T>
constexpr const wchar_t* BlockDeclarationOf() {
  if constexpr (std::is_same_v<T, int16_t>)
    return L"SMALLINT";
  else if constexpr (std::is_same_v<T, int32_t>)
    return L"INTEGER";
  else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint32_t>)
    return L"BIGINT";
  else if constexpr (std::is_same_v<T, float>)
    return L"FLOAT";
  else if constexpr (std::is_same_v<T, double>)
    return L"DOUBLE PRECISION";
  else
    return nullptr;
}

// A block's declaration of its texts up to 255 characters.
inline constexpr const wchar_t kShortTextDeclaration[] = L"VARCHAR(255) CHARACTER SET UTF8";

// Optional values as a parameter either way: "?" with the value, or with a
// null of the value's type when absent (a text's: that of a short text), so
// that the text is the same for both.
template <class T>
CSqlStream& WriteOptionalParam(CSqlStream& s, const COptional<T>& value) {
  static_assert(BlockDeclarationOf<T>() != nullptr, "numbers only");
  if (value.IsSet()) return WriteSqlParam(s, value.Get());
  s << L'?';
  s.Params().AddNull(BlockDeclarationOf<T>());
  return s;
}
inline CSqlStream& WriteOptionalParam(CSqlStream& s, const COptional<OvString>& value) {
  if (value.IsSet()) return WriteSqlParam(s, value.Get());
  s << L'?';
  s.Params().AddNull(kShortTextDeclaration);
  return s;
}

// The same, the value standing for one of `kind` (CSqlParameters::MarkLast).
template <class T>
CSqlStream& WriteSqlParam(CSqlStream& s, const T& v, ESqlValueKind kind) {
  WriteSqlParam(s, v);
  s.Params().MarkLast(kind);
  return s;
}
template <class T>
CSqlStream& WriteOptional(CSqlStream& s, const COptional<T>& value, ESqlValueKind kind) {
  if (value.IsAbsent()) return WriteOptional(s, value);
  return WriteSqlParam(s, value.Get(), kind);
}

// Program constants only: 'text' with every apostrophe doubled.
std::wostream& WriteSqlText(std::wostream& s, const wchar_t* text);
std::wostream& WriteSqlText(std::wostream& s, const OvString& text);
// The same doubling without the quotes (for texts put into a format).
OvString DoubleApostrophes(const OvString& text);

// Numbers as the engine writes them into a text: decimal, C locale; floats
// with 6 significant digits (as %g) from the value widened to double.
std::wostream& WriteSqlNumber(std::wostream& s, int16_t v);
std::wostream& WriteSqlNumber(std::wostream& s, int32_t v);
std::wostream& WriteSqlNumber(std::wostream& s, uint32_t v);
std::wostream& WriteSqlNumber(std::wostream& s, int64_t v);
std::wostream& WriteSqlNumber(std::wostream& s, float v);

// Nothing the first time (sets first := false), "," afterwards.
std::wostream& WriteListSeparator(std::wostream& s, bool& first);

// Trace-log writers.
std::wostream& AppendStatementText(std::wostream& log, const std::wostringstream& statement);
std::wostream& WriteExceptionText(std::wostream& s, const IBPP::Exception& e);  // context " :\n" message

// A statement on the database and transaction with an empty text; null when
// it could not be made (callers raise the allocation-failure exception).
IBPP::Statement CreateStatement(IBPP::Database db, IBPP::Transaction tr);

// Prepares the stream's text (UTF-8), binds its parameters and executes it.
void ExecuteSql(IBPP::Statement& statement, const CSqlStream& sql);
// The same for a text and a separate list.
void ExecuteSql(IBPP::Statement& statement, const std::wstring& text, const CSqlParameters& params);
// The same for a statement of at most one row, fetched with its execution
// (IStatement::ExecuteOneRow): true when there was one.
bool ExecuteSqlOneRow(IBPP::Statement& statement, const CSqlStream& sql);

// UTF-8 <-> wide for statement texts and fetched values.
std::string ToUtf8(const wchar_t* text);
std::string ToUtf8(const OvString& text);
OvString FromUtf8(const std::string& text);

}  // namespace ovdba
