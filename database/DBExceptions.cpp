/*
 * Turns a fixed table of names, messages and result codes into the database's exception objects,
 * and turns a raised one back into its code. The constructor registers one object per row with the
 * named-object base; Create then adds a missing one to the database, and GetErrorCode searches an
 * error's text for the same name and message.
 */
#include "database/DBExceptions.h"

#include <cwctype>

#include "database/detail/SchemaSupport.h"

namespace ovdba {

namespace {

struct ExceptionEntry {
  const wchar_t* name;
  const wchar_t* message;
  HRESULT code;
};

// Changing a message breaks the mapping for databases that already hold the exception: they go on
// raising the old text, which GetErrorCode no longer finds. A single quote in a message would end
// the SQL literal that Create builds.
const ExceptionEntry kExceptionList[] = {
    {L"E_UNIQUE_T_Directory", L" violation of UNIQUE KEY constraint on table \"T_Directory\".", static_cast<HRESULT>(0x80000000u)},
    {L"E_NO_HARD_LINK_BASE", L" tried to create a hard link to a file that is not in the DB", static_cast<HRESULT>(0x80000027u)},
    {L"E_UNKNOWN_VOL_LOCATION", L" cannot insert unknown volume location check triggers on T_Volume", static_cast<HRESULT>(0x80000000u)},
    {L"E_INSERT_BELOW_EXCLUSION", L" cannot insert files or folders below excluded dir", static_cast<HRESULT>(0x80000000u)},
    {L"E_INVAL_STREAM_START", L" Streamstart < 0", static_cast<HRESULT>(0x80000028u)},
    {L"E_INVAL_IN_MARKER", L" In-Marker < (Streamstart or 0)", static_cast<HRESULT>(0x80000028u)},
    {L"E_INVAL_OUT_MARKER", L" Out-Marker < preceeding Markers", static_cast<HRESULT>(0x80000028u)},
    {L"E_INVAL_STREAM_END", L" Stream-Marker < preceeding Markers", static_cast<HRESULT>(0x80000028u)},
    {L"E_INVAL_STREAMLEN", L" StreamEnd < preceeding Markers", static_cast<HRESULT>(0x80000028u)},
    {L"E_INVAL_OUT_MARKER_ZERO", L" zero Out-Marker", static_cast<HRESULT>(0x80000028u)},
    {L"E_OVERWRITE_LIRUM_OS_UPID", L" attempt to overwrite T_LirumOS.C_UploadID", static_cast<HRESULT>(0x80000033u)},
};

constexpr int kUserException = 335544517;

std::wstring Upper(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) out += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

}  // namespace

void CDBException::Create(IBPP::Statement& statement, CDBAccess* /*connection*/) {
  if (IsFound()) return;
  // Name and message are the program's own constants.
  const std::wstring sql = std::wstring(L"CREATE EXCEPTION ") + m_name + L" '" + m_message + L"';";
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CDBException::Create: " + sql);
  detail::ExecuteSql(statement, sql);
}

CDBExceptions::CDBExceptions() : CNamedObjects(L"SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS") {
  for (const ExceptionEntry& e : kExceptionList) {
    m_exceptions.push_back(std::make_unique<CDBException>(e.name, e.message, e.code));
    // The base gets a raw pointer while m_exceptions owns the object; growth of the vector moves
    // only the unique_ptrs, so the pointer stays valid.
    Add(m_exceptions.back().get());
  }
}

CDBExceptions::~CDBExceptions() = default;

HRESULT CDBExceptions::GetErrorCode(const IBPP::Exception& error) const {
  const std::wstring text = detail::ToWide(error.ErrorMessage());
  if (error.EngineCode() == kUserException) {
    // The server writes the name in upper case; the message as stored.
    const std::wstring upperText = Upper(text);
    for (const auto& [name, member] : m_byName) {
      // The unchecked cast relies on the constructor registering nothing but CDBException objects.
      const auto* exception = static_cast<const CDBException*>(member);
      // The name alone is ambiguous: E_INVAL_OUT_MARKER is also found inside
      // E_INVAL_OUT_MARKER_ZERO, and only the message tells them apart.
      if (upperText.find(Upper(name)) != std::wstring::npos && text.find(exception->GetMessage()) != std::wstring::npos)
        return exception->GetCode();
    }
  }
  // Errors with any other engine code also end here. Three table rows share the fallback code, so
  // only the log shows that nothing matched.
  if (detail::SchemaLogEnabled(3))
    detail::SchemaLog(3, L"Unknown self defined exception!\n" + detail::ToWide(error.Origin()) + L" :\n" + text);
  return static_cast<HRESULT>(0x80000000u);
}

}  // namespace ovdba
