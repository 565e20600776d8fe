/*
 * Implements the engine's error reporting and its building and running of SQL statements. A
 * failure travels as an IBPP-based exception, is turned into wide text by the Exception functions,
 * and gathers in a CErrorStatus, which also keeps the limits on waiting and repeating. A statement
 * grows in a CSqlStream, where each question mark written into the text goes with one value in its
 * CSqlParameters. ExecuteSql then converts the text to UTF-8, prepares it, binds the values by
 * position and executes, so the order of text and values must never drift apart.
 */
#include "database/Errors.h"

#include <cwchar>
#include <locale>

#include "platform/win32/base/Text.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"

namespace ovdba {

// A null pointer gives an empty string here; callers that need SQL NULL must test for it first, as
// CSqlParameters::Add does.
std::string ToUtf8(const wchar_t* text) {
  if (!text) return std::string();
  // Most values of a statement are ASCII, which is its own UTF-8.
  const wchar_t* end = text;
  while (*end != 0 && static_cast<uint32_t>(*end) < 0x80) ++end;
  // Reached only when every character is below 0x80, so narrowing each one to a char loses
  // nothing.
  if (*end == 0) return std::string(text, end);
  return sonvera::win32::WideToUtf8(text);
}
std::string ToUtf8(const OvString& text) { return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(text)); }
OvString FromUtf8(const std::string& text) { return OvString(sonvera::win32::Utf8ToWide(text).c_str()); }

// ---- CIBPPExtensionException ---------------------------------------------
CIBPPExtensionException::CIBPPExtensionException(const OvString& context, const OvString& message, HRESULT result)
    : m_result(result), m_sqlCode(DB_SELF_GENERATED_SQL_ERR), m_message(message), m_context(context) {
  MakeNarrowTexts();
}

// Copying rebuilds the narrow texts from the wide ones, so each copy answers the base's queries
// from its own strings.
CIBPPExtensionException::CIBPPExtensionException(const CIBPPExtensionException& other)
    : IBPP::Exception(other),
      m_result(other.m_result),
      m_sqlCode(other.m_sqlCode),
      m_message(other.m_message),
      m_context(other.m_context) {
  MakeNarrowTexts();
}

CIBPPExtensionException& CIBPPExtensionException::operator=(const CIBPPExtensionException& other) {
  if (this != &other) {
    m_result = other.m_result;
    m_sqlCode = other.m_sqlCode;
    m_message = other.m_message;
    m_context = other.m_context;
    MakeNarrowTexts();
  }
  return *this;
}

CIBPPExtensionException::~CIBPPExtensionException() = default;

// The base's queries are noexcept and return bare pointers, so their UTF-8 texts are prepared here
// in advance and live as long as the object. It must run again whenever the context or message
// changes.
void CIBPPExtensionException::MakeNarrowTexts() {
  m_originUtf8 = ToUtf8(m_context);
  m_messageUtf8 = ToUtf8(m_message);
  m_what = m_originUtf8 + " :\n" + m_messageUtf8;
}

void ThrowOutOfMemory(const wchar_t* sourceFile, int line) {
  // The context is formatted into 128 wide characters, as the engine always did.
  wchar_t context[128];
  std::swprintf(context, 128, L"%ls line %i", sourceFile ? sourceFile : L"", line);
  // Makes sure the buffer ends in a terminator even when a long source name did not fit.
  context[127] = L'\0';
  throw CIBPPExtensionException(context, L"Unable to allocate memory from operating system", OVDB_E_OUTOFMEMORY);
}

void ThrowEngineError(const wchar_t* context, const OvString& message, HRESULT result) {
  throw CIBPPExtensionException(context ? context : L"", message, result);
}

// An engine exception hands out its wide text directly, with no detour through UTF-8. For other
// exceptions a null origin is read as an empty text; ExceptionMessage works the same way.
OvString ExceptionOrigin(const IBPP::Exception& e) {
  if (const auto* own = dynamic_cast<const CIBPPExtensionException*>(&e)) return own->GetContext();
  return FromUtf8(e.Origin() ? e.Origin() : "");
}

OvString ExceptionMessage(const IBPP::Exception& e) {
  if (const auto* own = dynamic_cast<const CIBPPExtensionException*>(&e)) return own->GetMessageText();
  return FromUtf8(e.ErrorMessage() ? e.ErrorMessage() : "");
}

// The pointer refers to the caller's exception and must not outlive it; it is null for a pure
// client-library exception.
const CIBPPExtensionException* AsEngineException(const IBPP::Exception& e) {
  return dynamic_cast<const CIBPPExtensionException*>(&e);
}

// ---- CErrorStatus ----------------------------------------------------------
CErrorStatus::CErrorStatus(HRESULT /*initial*/) {}

// The record cannot be copied, so it is the sole owner of the stream; deleting null is harmless
// when no message was ever written.
CErrorStatus::~CErrorStatus() { delete m_pMessages; }

// Creates the stream at the first message, so calls without failures do not pay for it. The
// classic locale keeps 1234 from being written with a group separator.
std::wostringstream& CErrorStatus::GetMessageStream() {
  if (!m_pMessages) {
    m_pMessages = new std::wostringstream;
    m_pMessages->imbue(std::locale::classic());
  }
  return *m_pMessages;
}

void CErrorStatus::AppendException(const IBPP::Exception& e) {
  std::wostringstream& s = GetMessageStream();
  WriteExceptionText(s, e);
  s << L"--------------------------------\n";
}

void CErrorStatus::GetMessages(OvString& out) const {
  // Reading does not create the stream: a record without messages gives an empty text.
  if (!m_pMessages) {
    out.Empty();
    return;
  }
  out = m_pMessages->str().c_str();
}

OvString CErrorStatus::GetMessages() const {
  OvString out;
  GetMessages(out);
  return out;
}

// Each refusal or grant leaves OVDB_E_LOCK_TIMEOUT as the result, so a caller that gives up
// already has its answer in place. The waits 1, 2, 4 up to 4096 ms add up to 8191, which means
// that about 13 waits are granted before the limit of 8000 is passed.
bool CErrorStatus::WaitBeforeRetry() {
  m_result = OVDB_E_LOCK_TIMEOUT;
  if (m_dwFirstWait == 0) {
    m_dwFirstWait = GetTickCount();
    if (m_dwFirstWait == 0) m_dwFirstWait = 1;  // 0 means "no wait yet"
  } else if (static_cast<DWORD>(GetTickCount() - m_dwFirstWait) > 8000) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, that is 512 ms.
    return false;
  }
  Sleep(m_wNextWait);
  m_wNextWait = static_cast<uint16_t>(m_wNextWait * 2);
  // Doubling 32768 wraps to 0 in 16 bits; starting again at 1 keeps the wait from staying at zero.
  if (m_wNextWait == 0) m_wNextWait = 1;
  return true;
}

// Compares the count before this call: 0 to 19 are granted and 20 is refused. CountRetry raises
// the same counter, so each use of it leaves one grant fewer.
bool CErrorStatus::MayRetry() {
  const uint16_t before = m_wRetries;
  ++m_wRetries;
  return before < OVDB_MAX_RETRIES;
}

// ---- parameters --------------------------------------------------------------
void CSqlParameters::Add(const wchar_t* text) {
  // A null pointer becomes an SQL NULL, but still takes its place in the list so that later values
  // keep their positions.
  if (!text) {
    AddNull();
    return;
  }
  m_values.emplace_back(ToUtf8(text));
}

void CSqlParameters::Append(const CSqlParameters& other) {
  if (!other.m_keys.empty()) {
    // Keys may be fewer than values, so this list is padded to its own value count before the
    // other's keys follow, and before the values grow below. Three values without keys plus two
    // with keys 1 and 2 give 0, 0, 0, 1, 2.
    m_keys.resize(m_values.size(), 0);
    m_keys.insert(m_keys.end(), other.m_keys.begin(), other.m_keys.end());
  }
  m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
}

void CSqlParameters::MarkLast(ESqlValueKind kind) {
  if (m_values.empty()) return;
  // Fills the gap left by earlier unmarked values, so that the last key belongs to the last value.
  m_keys.resize(m_values.size(), 0);
  m_keys.back() = static_cast<uint16_t>(kind);
}

// Packs kind and slot into one number as kind + 14 * (slot + 1), 14 being the value of
// ESqlValueKind::count: fileName (2) in slot 2 gives 44, and 44 % 14 is 2 again. Scoping a second
// time therefore replaces the slot. Adding 1 to the slot keeps scoped keys apart from the unscoped
// 1 to 13. Slots up to 4679 fit into 16 bits for all the scoped kinds.
void CSqlParameters::ScopeKeys(uint16_t slot) {
  constexpr uint16_t kinds = static_cast<uint16_t>(ESqlValueKind::count);
  for (uint16_t& key : m_keys) {
    const uint16_t kind = key % kinds;
    // The per-file kinds, directory to albumName (ESqlValueKind's first group).
    if (kind >= static_cast<uint16_t>(ESqlValueKind::directory) && kind <= static_cast<uint16_t>(ESqlValueKind::albumName))
      key = static_cast<uint16_t>(kind + kinds * (slot + 1));
  }
}

namespace {
// Visitor that sets one value at one position. It has an overload for each alternative of
// CSqlParameters::Value; a new alternative needs one here and in Describer.
struct Binder {
  IBPP::IStatement& st;
  int index;
  void operator()(const CSqlParameters::Null&) const { st.SetNull(index); }
  void operator()(int16_t v) const { st.Set(index, v); }
  void operator()(int32_t v) const { st.Set(index, v); }
  void operator()(int64_t v) const { st.Set(index, v); }
  void operator()(float v) const { st.Set(index, v); }
  void operator()(double v) const { st.Set(index, v); }
  void operator()(const std::string& v) const { st.Set(index, v); }
  void operator()(const CSqlParameters::BlobText& v) const { st.Set(index, v.utf8); }
  void operator()(const IBPP::Timestamp& v) const { st.Set(index, v); }
};

// Visitor that writes one value for the log. Texts are quoted with apostrophes doubled, while a
// blob shows only its size, which keeps long contents out of the log.
struct Describer {
  std::wostringstream& out;
  void operator()(const CSqlParameters::Null&) const { out << L"null"; }
  void operator()(int16_t v) const { out << v; }
  void operator()(int32_t v) const { out << v; }
  void operator()(int64_t v) const { out << v; }
  void operator()(float v) const { out << static_cast<double>(v); }
  void operator()(double v) const { out << v; }
  void operator()(const std::string& v) const { WriteSqlText(out, FromUtf8(v)); }
  void operator()(const CSqlParameters::BlobText& v) const { out << L"<blob " << v.utf8.size() << L" bytes>"; }
  void operator()(const IBPP::Timestamp& v) const {
    int y, mo, d, h, mi, s, t;
    v.GetDate(y, mo, d);
    v.GetTime(h, mi, s, t);
    wchar_t buf[64];
    // IBPP counts the last part of a time in ten-thousandths of a second, hence four digits.
    std::swprintf(buf, 64, L"'%04d-%02d-%02d %02d:%02d:%02d.%04d'", y, mo, d, h, mi, s, t);
    out << buf;
  }
};
}  // namespace

// The nth value goes to position first + n - 1, so the list must be in the order of the question
// marks in the text.
void CSqlParameters::Bind(IBPP::IStatement& statement, int first) const {
  int index = first;
  for (const Value& v : m_values) {
    std::visit(Binder{statement, index}, v);
    ++index;
  }
}

// The values 5, NULL and it's are written as 5,null,'it''s'.
std::wstring CSqlParameters::Describe() const {
  std::wostringstream out;
  out.imbue(std::locale::classic());
  bool firstItem = true;
  for (const Value& v : m_values) {
    WriteListSeparator(out, firstItem);
    std::visit(Describer{out}, v);
  }
  return out.str();
}

CSqlStream::CSqlStream() {
  // Numbers go into statement texts in the C locale. A new stream has the
  // global locale, which is the classic one unless the program chose
  // another; imbuing caches every facet a second time, a good part of the
  // cost of a stream, of which the update object makes several per file.
  if (getloc() != std::locale::classic()) imbue(std::locale::classic());
}

std::string CSqlStream::Utf8() const { return sonvera::win32::WideToUtf8(str()); }

void CSqlStream::Reset() {
  // The buffer's string taken out, emptied and given back keeps its room.
  std::wstring text = std::move(*this).str();
  text.clear();
  str(std::move(text));
  // Clears the stream's error state, which replacing the text does not do; a failed earlier write
  // would otherwise block the next statement.
  clear();
  m_params.Clear();
}

// Placeholder and value are added in the same call, here and in the overloads below; that is what
// keeps the text and the list in step.
CSqlStream& WriteSqlParam(CSqlStream& s, const wchar_t* text) {
  s << L'?';
  s.Params().Add(text);
  return s;
}
CSqlStream& WriteSqlParam(CSqlStream& s, const OvString& text) { return WriteSqlParam(s, static_cast<const wchar_t*>(text)); }
CSqlStream& WriteSqlParam(CSqlStream& s, int16_t v) {
  s << L'?';
  s.Params().Add(v);
  return s;
}
CSqlStream& WriteSqlParam(CSqlStream& s, int32_t v) {
  s << L'?';
  s.Params().Add(v);
  return s;
}
CSqlStream& WriteSqlParam(CSqlStream& s, uint32_t v) {
  s << L'?';
  s.Params().Add(v);
  return s;
}
CSqlStream& WriteSqlParam(CSqlStream& s, int64_t v) {
  s << L'?';
  s.Params().Add(v);
  return s;
}
CSqlStream& WriteSqlParam(CSqlStream& s, float v) {
  s << L'?';
  s.Params().Add(v);
  return s;
}
CSqlStream& WriteSqlParam(CSqlStream& s, double v) {
  s << L'?';
  s.Params().Add(v);
  return s;
}

// ---- text writers --------------------------------------------------------------
std::wostream& WriteSqlText(std::wostream& s, const wchar_t* text) {
  s << L'\'';
  if (text) {
    // A text without apostrophes is written in one piece; only the others take the path character
    // by character. A null text gives just the two quotes.
    if (!std::wcschr(text, L'\'')) {
      s << text;
    } else {
      for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\'') s << L'\'';
        s << *p;
      }
    }
  }
  s << L'\'';
  return s;
}

std::wostream& WriteSqlText(std::wostream& s, const OvString& text) {
  return WriteSqlText(s, static_cast<const wchar_t*>(text));
}

OvString DoubleApostrophes(const OvString& text) {
  OvString out(text);
  out.Replace(L"'", L"''");
  return out;
}

namespace {
// Writes through a C-locale copy of the number text so a stream imbued with
// another locale still writes plain digits.
template <class T>
std::wostream& WritePlain(std::wostream& s, T v) {
  std::wostringstream tmp;
  tmp.imbue(std::locale::classic());
  tmp << v;
  s << tmp.str();
  return s;
}
}  // namespace

std::wostream& WriteSqlNumber(std::wostream& s, int16_t v) { return WritePlain(s, static_cast<int>(v)); }
std::wostream& WriteSqlNumber(std::wostream& s, int32_t v) { return WritePlain(s, v); }
std::wostream& WriteSqlNumber(std::wostream& s, uint32_t v) { return WritePlain(s, v); }
std::wostream& WriteSqlNumber(std::wostream& s, int64_t v) { return WritePlain(s, static_cast<long long>(v)); }
// Six significant digits hide the noise of widening: 0.1f is written as 0.1. Larger values are
// rounded, so 1234567 becomes 1.23457e+06.
std::wostream& WriteSqlNumber(std::wostream& s, float v) { return WritePlain(s, static_cast<double>(v)); }

// The caller keeps the flag and starts it as true for each list, so three items come out as a,b,c
// with no comma at either end.
std::wostream& WriteListSeparator(std::wostream& s, bool& first) {
  if (first) {
    first = false;
  } else {
    s << L',';
  }
  return s;
}

std::wostream& AppendStatementText(std::wostream& log, const std::wostringstream& statement) {
  log << statement.str();
  return log;
}

std::wostream& WriteExceptionText(std::wostream& s, const IBPP::Exception& e) {
  // The wide pointers come from temporary strings that live until the end of this statement, so
  // the output must stay a single expression.
  s << static_cast<const wchar_t*>(ExceptionOrigin(e)) << L" :\n" << static_cast<const wchar_t*>(ExceptionMessage(e));
  return s;
}

IBPP::Statement CreateStatement(IBPP::Database db, IBPP::Transaction tr) {
  try {
    // The text is empty because ExecuteSql prepares the real one later. Only an allocation failure
    // becomes a null statement; client-library exceptions pass on to the caller.
    return IBPP::StatementFactory(db, tr, "");
  } catch (const std::bad_alloc&) {
    return IBPP::Statement();
  }
}

void ExecuteSql(IBPP::Statement& statement, const CSqlStream& sql) { ExecuteSql(statement, sql.str(), sql.Params()); }

void ExecuteSql(IBPP::Statement& statement, const std::wstring& text, const CSqlParameters& params) {
  // Preparing comes first because the parameters to bind belong to the prepared statement;
  // executing needs all of them set.
  statement->Prepare(sonvera::win32::WideToUtf8(text));
  params.Bind(*statement.intf());
  statement->Execute();
}

bool ExecuteSqlOneRow(IBPP::Statement& statement, const CSqlStream& sql) {
  statement->Prepare(sonvera::win32::WideToUtf8(sql.str()));
  sql.Params().Bind(*statement.intf());
  return statement->ExecuteOneRow();
}

}  // namespace ovdba
