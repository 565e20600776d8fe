#include "database/Extension.h"
#include "database/detail/EngineSlots.h"

#include <new>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/detail/WriteSupport.h"

namespace ovdba {

namespace {

constexpr const wchar_t* kSource = L"Source\\Extension";

HRESULT CreateExtensionOnMap(CDBAccessMap& map, IOVDBExtension** out, const wchar_t* extension) {
  if (out) *out = nullptr;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return CExtension::Create(*access, out, extension);
}

HRESULT CreateExtensionsOnMap(CDBAccessMap& map, IOVDBExtensions** out) {
  if (out) *out = nullptr;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return CExtensions::Create(*access, out);
}

}  // namespace

void RegisterExtensionSlots() {
  COVDBAccessSlots& slots = OVDBAccessSlots();
  if (!slots.createExtension) slots.createExtension = &CreateExtensionOnMap;
  if (!slots.createExtensions) slots.createExtensions = &CreateExtensionsOnMap;
}


// ---- CExtension ----------------------------------------------------------------
CExtension::CExtension(CDBAccess* access, const wchar_t* extension)
    : m_sExtension(extension ? extension : L""), m_mediatypeFlags(0), m_pAccess(access) {
  if (m_pAccess) m_pAccess->AddRef();
}

CExtension::~CExtension() {
  if (m_pAccess) m_pAccess->Release();
}

HRESULT CExtension::Create(CDBAccess& access, IOVDBExtension** out, const wchar_t* extension) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CExtension* object = new (std::nothrow) CExtension(&access, extension);
  if (!object) return OVDB_E_OUTOFMEMORY;
  object->AddRef();
  *out = object;
  return 0;
}

HRESULT IOVDBExtension::Construct(IOVDBExtension** out, const wchar_t* extension) {
  if (out) *out = nullptr;
  RegisterExtensionSlots();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return map->CreateExtension(out, extension);
}

void CExtension::FillFromRow(IBPP::Statement& row) {
  OvString text;
  if (!detail::GetText(row, 1, text)) m_sExtension = text;
  int32_t value = 0;
  if (!detail::GetInt32(row, 2, value)) m_id = value;
  if (!detail::GetInt32(row, 3, value)) m_extensionFlags = value;
  m_mediatypeFlags = detail::GetInt32(row, 4, value) ? 0 : value;
}

HRESULT CExtension::GetExtension(CString& extension) {
  extension = static_cast<const wchar_t*>(m_sExtension);
  return 0;
}
HRESULT CExtension::GetExtensionID(DWORD& id) {
  if (m_id.IsAbsent()) return OVDB_E_FAIL;
  id = static_cast<DWORD>(m_id.Get());
  return 0;
}
HRESULT CExtension::GetExtensionFlags(DWORD& flags) {
  flags = m_extensionFlags.IsSet() ? static_cast<DWORD>(m_extensionFlags.Get()) : 0;
  return 0;
}
HRESULT CExtension::SetExtensionFlags(DWORD flags) {
  m_extensionFlags = static_cast<int32_t>(flags);
  return 0;
}
HRESULT CExtension::GetMediatypeFlags(DWORD& flags) {
  flags = static_cast<DWORD>(m_mediatypeFlags.Get());
  return 0;
}
HRESULT CExtension::SetMediatypeFlags(DWORD flags) {
  m_mediatypeFlags = static_cast<int32_t>(flags);
  return 0;
}

HRESULT CExtension::Store() {
  if (m_sExtension.IsEmpty()) return OVDB_E_INVALIDARG;
  if (!m_pAccess) return OVDB_E_FAIL;
  const COptional<int32_t> idBefore = m_id;
  CErrorStatus status;
  return RunWithRetry(
      m_pAccess, status,
      [&]() -> HRESULT {
        status.SetResult(0);
        IBPP::Transaction tr = m_pAccess->StartWriteTransaction();
        IBPP::Statement st = m_pAccess->CreateStatement(tr, kSource);
        if (m_id.IsAbsent()) {
          // The procedure returns the row of the text, inserting it first
          // when there is none.
          CSqlStream sql;
          sql << L"EXECUTE PROCEDURE SP_GET_EXTENSIONID(";
          WriteSqlParam(sql, m_sExtension);
          sql << L");";
          detail::LogStatement(4, L"IOVDBExtension::Store ", sql);
          ExecuteSql(st, sql);
          int32_t id = 0;
          if (!detail::GetInt32(st, 1, id)) m_id = id;
        }
        CSqlStream update;
        update << L"UPDATE T_Extension SET ";
        if (m_extensionFlags.IsSet()) {
          update << L"C_ExtensionFlags=";
          WriteSqlParam(update, m_extensionFlags.Get());
          update << L", ";
        }
        update << L"C_MediatypeFlags=";
        WriteOptional(update, m_mediatypeFlags);
        update << L" WHERE C_ExtensionID=";
        WriteOptional(update, m_id);
        detail::LogStatement(4, L"IOVDBExtension::Store ", update);
        ExecuteSql(st, update);
        st.clear();
        tr->Commit();
        return 0;
      },
      // A repeated attempt asks the procedure again: what it inserted was
      // rolled back with the failed attempt.
      [&]() { m_id = idBefore; });
}

// ---- CExtensions -----------------------------------------------------------------
CExtensions::CExtensions(CDBAccess* access) : m_pAccess(access) {
  if (m_pAccess) m_pAccess->AddRef();
}

CExtensions::~CExtensions() {
  ReleaseIBPPPtr(m_transaction, m_statement, L"CExtensions", m_pAccess, false);
  if (m_pAccess) m_pAccess->Release();
}

HRESULT CExtensions::Create(CDBAccess& access, IOVDBExtensions** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CExtensions* object = new (std::nothrow) CExtensions(&access);
  if (!object) return OVDB_E_OUTOFMEMORY;
  object->AddRef();
  *out = object;
  return 0;
}

HRESULT IOVDBExtensions::Construct(IOVDBExtensions** out) {
  if (out) *out = nullptr;
  RegisterExtensionSlots();
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  return map->CreateExtensions(out);
}

HRESULT CExtensions::Execute() {
  if (!m_pAccess) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(
      m_pAccess, status,
      [&]() -> HRESULT {
        if (m_transaction) {
          if (m_transaction->Started()) m_transaction->Commit();
        } else {
          try {
            m_transaction =
                IBPP::TransactionFactory(m_pAccess->GetDatabase(), IBPP::amRead, IBPP::ilConcurrency, IBPP::lrWait);
          } catch (const std::bad_alloc&) {
          }
          if (!m_transaction) OVDB_THROW_OUT_OF_MEMORY(kSource);
        }
        m_transaction->Start();
        if (!m_statement) m_statement = m_pAccess->CreateStatement(m_transaction, kSource);
        m_bAtEnd = false;
        m_statement->Execute("SELECT C_Extension,C_ExtensionID,C_extensionFlags,C_MediatypeFlags FROM T_Extension");
        return 0;
      },
      [&]() { ReleaseIBPPPtr(m_transaction, m_statement, L"CExtensions", m_pAccess, false); });
}

HRESULT CExtensions::Fetch(IOVDBExtension** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  if (!m_statement) return OVDB_E_NOT_EXECUTED;
  if (m_bAtEnd) return OVDB_E_NO_MORE_ROWS;
  try {
    if (!m_statement->Fetch()) {
      m_bAtEnd = true;
      return OVDB_E_NO_MORE_ROWS;
    }
    TOVDBPtr<CExtension> extension(new (std::nothrow) CExtension(m_pAccess, nullptr));
    if (!extension) return OVDB_E_OUTOFMEMORY;
    extension->FillFromRow(m_statement);
    *out = extension.Detach();
    return 0;
  } catch (const IBPP::Exception& e) {
    CErrorStatus status;
    m_pAccess->HandleException(e, status);
    CLogEntry(3) << L"CRead::Fetch" << e;
    status.EnsureFailure();
    return status.GetResult();
  }
}

}  // namespace ovdba
