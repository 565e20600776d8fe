#include "views/core/OVDBChangeListenerAccu.h"

#include "database/ColumnIds.h"
#include "database/DBAccess.h"
#include "database/EngineLog.h"
#include "database/Read.h"

using namespace ovdba;

BOOL COVDBChangeListenerAccuFactory::Create(COVDBChangeListenerAccu*& object) {
  object = new COVDBChangeListenerAccu();
  object->AddRef();
  return TRUE;
}

void COVDBChangeListenerAccuFactory::Destroy(COVDBChangeListenerAccu*& object) {
  if (object != nullptr) {
    object->StopWatching();
    object->Release();
  }
  object = nullptr;
}

COVDBChangeListenerAccu::COVDBChangeListenerAccu(CDBAccess* connection) {
  IOVDBRead* read = nullptr;
  HRESULT result = 0;
  if (connection != nullptr) {
    read = new CRead(connection, nullptr);
    read->AddRef();
  } else {
    result = IOVDBRead::Construct(nullptr, &read);
  }
  if (result >= 0 && read != nullptr) {
    TOVDBColumnsOfInterest columns;
    columns.set(ovdbciLastDBWriteTime);
    result = read->AddColumnOfInterest(columns, FALSE);
    if (result >= 0) result = read->WatchEvent(ovdbevtAll, this);
  }
  if (result < 0 || read == nullptr) {
    if (connection != nullptr) m_strError = static_cast<const wchar_t*>(connection->GetLastErrorText());
    CLogEntry(1) << L"COVDBChangeListenerAccu: the library's changes cannot be watched (" << m_strError << L")";
    if (read != nullptr) read->Release();
    return;
  }
  m_pRead = read;
}

COVDBChangeListenerAccu::~COVDBChangeListenerAccu() { StopWatching(); }

void COVDBChangeListenerAccu::StopWatching() {
  IOVDBRead* read = m_pRead;
  m_pRead = nullptr;
  if (read != nullptr) read->Release();
}

void COVDBChangeListenerAccu::OnEvent(int, IOVDBRead*) {
  CGuardedWalk walk(*this);
  for (IOVDBChangeListener* listener : walk) listener->OnDatabaseChanged();
}
