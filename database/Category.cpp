/*
 * Stores the tree of categories in a Firebird database through IBPP and links files to categories,
 * optionally with a region of the picture. Writes build their SQL in a CSqlStream, whose values
 * are bound as parameters, and run through RunWithRetry in a transaction of their own. Category
 * objects are reference counted and hold references to their connection, icon and parent. The list
 * of a file's categories keeps its transaction and statement open between calls, so Execute has to
 * come before Next.
 */
#include "database/Category.h"
#include "database/detail/EngineSlots.h"

#include <cstring>
#include <new>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/FileInfo.h"
#include "database/FileSysChange.h"

namespace ovdba {

namespace {

const wchar_t kSource[] = L"Source\\Category";
// The order of the columns is a contract: the CCategory constructor reads them by position, 1 to
// 5. The query in CCategoryListForFile::Execute repeats them in this order and appends the region
// from column 6, so a change here has to be made there too.
const wchar_t kSelectCategory[] =
    L"SELECT C_CategoryID,C_Category,C_ParentID,C_CategoryFlags,C_CategoryIcon FROM T_Category";

// Firebird 3 reports a violated unique constraint with 335544665 and a
// violated unique index with 335544349.
bool IsUniqueViolation(const IBPP::Exception& e) {
  // An exception marked DB_SELF_GENERATED_SQL_ERR is excluded first, whatever its engine code
  // says.
  return e.SqlCode() != DB_SELF_GENERATED_SQL_ERR && (e.EngineCode() == 335544665 || e.EngineCode() == 335544349);
}

void Trace(const wchar_t* prefix, const CSqlStream& sql) {
  // The level is tested before anything is formatted, so the parameters are not described when the
  // entry would not be logged.
  if (IsLogged(4)) CLogEntry(4) << prefix << sql.Text() << L" [" << sql.Params().Describe() << L"]";
}

// Prepares the text, binds its parameters and, as the last parameter, the
// icon's bytes as a new blob of the transaction; then executes.
void ExecuteWithIcon(IBPP::Statement& st, const CSqlStream& sql, IBPP::Database db, IBPP::Transaction tr,
                     IOVDBBuffer* icon) {
  st->Prepare(sql.Utf8());
  sql.Params().Bind(*st.intf());
  IBPP::Blob blob = IBPP::BlobFactory(db, tr);
  if (!blob) OVDB_THROW_OUT_OF_MEMORY(kSource);
  blob->Create();
  // An icon without data still produces a blob, an empty one, so the column is not NULL
  // afterwards.
  if (icon->GetSize() > 0 && icon->GetData() != nullptr) blob->Write(icon->GetData(), icon->GetSize());
  blob->Close();
  // The index follows from the parameters already bound. A new category below a parent has name,
  // parent and flags, so the icon is number 4; at the top level the parent is a literal null and
  // the icon is number 3.
  st->Set(static_cast<int>(sql.Params().Size()) + 1, blob);
  st->Execute();
}

void WriteCategorySelect(CSqlStream& sql, const OvString& name, IOVDBCategory* parent) {
  sql << kSelectCategory << L" WHERE C_Category=";
  WriteSqlParam(sql, name);
  sql << L" AND C_ParentID";
  if (parent) {
    sql << L"=";
    WriteSqlParam(sql, static_cast<int32_t>(parent->GetID()));
  } else {
    // Top-level categories have a NULL parent, and in SQL a comparison with = NULL matches no row.
    sql << L" IS NULL";
  }
}

HRESULT CreateCategoryOnMap(CDBAccessMap& map, IOVDBCategory** out, const wchar_t* name, IOVDBCategory* parent,
                            IOVDBBuffer* icon, int flags) {
  // The output is cleared before the arguments are checked, so a caller finds null there after any
  // early return.
  if (out) *out = nullptr;
  if (name == nullptr || name[0] == 0) return OVDB_E_INVALIDARG;
  CErrorStatus status;
  CDBAccess* access = map.GetDBAccessPtr(status);
  if (!access) return status.GetResult();
  return CCategory::CreateCategory(*access, out, name, parent, icon, flags);
}

}  // namespace

void RegisterCategorySlots() {
  // A function already in the slot stays, which makes repeated calls harmless.
  if (!OVDBAccessSlots().createCategory) OVDBAccessSlots().createCategory = &CreateCategoryOnMap;
}


// ---- CBlobBuffer ---------------------------------------------------------------------------
CBlobBuffer::CBlobBuffer(IBPP::Blob& blob) {
  blob->Open();
  int size = 0, largest = 0, segments = 0;
  blob->Info(&size, &largest, &segments);
  if (size < 0) size = 0;
  // At least one byte is allocated, so an empty blob still has a non-null data pointer.
  m_pData = new (std::nothrow) unsigned char[size > 0 ? size : 1];
  if (!m_pData) {
    // The destructor does not run for an object whose constructor throws, so the blob is closed
    // here by hand.
    blob->Close();
    OVDB_THROW_OUT_OF_MEMORY(kSource);
  }
  int read = 0;
  // A read may return less than was asked for, so the loop continues until the announced size is
  // reached or nothing more comes. m_nSize then records what really arrived.
  while (read < size) {
    const int n = blob->Read(m_pData + read, size - read);
    if (n <= 0) break;
    read += n;
  }
  m_nSize = read;
  blob->Close();
}

CBlobBuffer::CBlobBuffer(const void* data, int size) {
  if (size < 0) size = 0;
  m_pData = new (std::nothrow) unsigned char[size > 0 ? size : 1];
  if (!m_pData) OVDB_THROW_OUT_OF_MEMORY(kSource);
  if (size > 0 && data) std::memcpy(m_pData, data, static_cast<size_t>(size));
  // Without source data the size is 0 even if a positive one was passed, so the uninitialized
  // bytes are never reported as content.
  m_nSize = data ? size : 0;
}

CBlobBuffer::~CBlobBuffer() { delete[] m_pData; }

// ---- CROIAssing ----------------------------------------------------------------------------
CROIAssing::CROIAssing(IBPP::Statement& st, int file, int first) : fileId(file) {
  unsigned mask = 0;
  float* floats[5] = {&x1, &y1, &x2, &y2, &angle};
  for (int i = 0; i < 5; ++i) {
    // Get answers true for a NULL column, which sets that column's bit. If the angle alone is NULL
    // the mask is 16; if all six are NULL it is 63. A single NULL makes the whole region invalid.
    if (st->Get(first + i, *floats[i])) mask |= 1u << i;
  }
  if (st->Get(first + 5, flags)) mask |= 1u << 5;
  valid = mask == 0;
  if (!valid && IsLogged(4)) {
    CLogEntry(4) << L"CROIAssing::CROIAssing: Invalid. ValidationFlags " << mask << L" Value 0: " << x1
                 << L" Value 1: " << y1 << L" Value 2: " << x2 << L" Value 3: " << y2 << L" Value 4: " << angle
                 << L" Value 5: " << flags;
  }
}

// Copies without looking at valid; the callers here test that first.
void CROIAssing::CopyTo(TCategoryROI& region) const {
  region.x1 = x1;
  region.y1 = y1;
  region.x2 = x2;
  region.y2 = y2;
  region.angle = angle;
  region.flags = flags;
}

// ---- CCategory -----------------------------------------------------------------------------
CCategory::CCategory(CDBAccess* connection, IBPP::Statement& st, const int* fileId) : m_pConnection(connection) {
  if (m_pConnection) m_pConnection->AddRef();
  int32_t id = 0;
  // The identifier and the name are mandatory, so a NULL in either ends the construction with an
  // exception.
  if (st->Get(1, id)) ThrowEngineError(L"CCategory::CCategory", L"Error: could not get ID", OVDB_E_FAIL);
  std::string name;
  if (st->Get(2, name)) ThrowEngineError(L"CCategory::CCategory", L"Error: could not get Cat", OVDB_E_FAIL);
  m_nID = id;
  m_sName = FromUtf8(name);
  int32_t value = 0;
  // A NULL parent becomes 0, which GetParent() takes to mean a top-level category.
  m_nParentID = st->Get(3, value) ? 0 : value;
  value = 0;
  m_nFlags = st->Get(4, value) ? 0 : value;
  if (!st->IsNull(5)) {
    IBPP::Blob blob = IBPP::BlobFactory(st->DatabasePtr(), st->TransactionPtr());
    if (!blob) OVDB_THROW_OUT_OF_MEMORY(kSource);
    st->Get(5, blob);
    CBlobBuffer* icon = new (std::nothrow) CBlobBuffer(blob);
    if (!icon) OVDB_THROW_OUT_OF_MEMORY(kSource);
    // This is the category's own reference, given back in the destructor or when SetIcon replaces
    // the icon.
    icon->AddRef();
    m_pIcon = icon;
  }
  if (fileId) {
    // An incomplete region does not fail the construction. A file assigned without a region is
    // still listed with its category, and GetAssignROI reports the region as invalid.
    m_pROI = new (std::nothrow) CROIAssing(st, *fileId, 6);
    if (!m_pROI) OVDB_THROW_OUT_OF_MEMORY(kSource);
  }
  m_bValid = true;
}

CCategory::~CCategory() {
  if (m_pIcon) m_pIcon->Release();
  if (m_pParent) m_pParent->Release();
  delete m_pROI;
  if (m_pConnection) m_pConnection->Release();
}

void CCategory::SetParent(IOVDBCategory* parent) {
  // The new parent is referenced before the old one is released. If both are the same object, the
  // other order could destroy it in between.
  if (parent) parent->AddRef();
  if (m_pParent) m_pParent->Release();
  m_pParent = parent;
}

// Looks for the category first and inserts it if there is none. The result is 0 for a new row, 5
// for one that was already there and OVDB_E_CATEGORY_EXISTS if the insert hits a unique key. out
// may be null if the caller does not need the object; otherwise it receives a reference that the
// caller has to release.
HRESULT CCategory::CreateCategory(CDBAccess& access, IOVDBCategory** out, const wchar_t* name, IOVDBCategory* parent,
                                  IOVDBBuffer* icon, int flags) {
  if (out) *out = nullptr;
  if (name == nullptr || name[0] == 0) return OVDB_E_INVALIDARG;
  // The name is a bound parameter, so apostrophes stay single characters;
  // what does not fit the column is cut.
  OvString text(name);
  if (text.GetLength() > kMaxCategoryName) text = text.Left(kMaxCategoryName - 1);
  CErrorStatus status;
  // The handles live outside both lambdas, so the cleanup can reach what a failed attempt left
  // open.
  IBPP::Transaction tr;
  IBPP::Statement st;
  return RunWithRetry(
      &access, status,
      [&]() -> HRESULT {
        try {
          tr = access.StartWriteTransaction();
          st = access.CreateStatement(tr, kSource);
          CSqlStream select;
          WriteCategorySelect(select, text, parent);
          Trace(L"CCategoryList::Execute_intern: ", select);
          ExecuteSql(st, select);
          if (st->Fetch()) {
            if (out) {
              CCategory* found = new (std::nothrow) CCategory(&access, st, nullptr);
              if (!found) {
                st.clear();
                RollbackQuietly(tr);
                return OVDB_E_OUTOFMEMORY;
              }
              // The parent is already at hand, so storing it saves GetParent() a query later.
              found->SetParent(parent);
              found->AddRef();
              *out = found;
            }
            st.clear();
            // Nothing has been written on this path, so the transaction is rolled back and not
            // committed.
            RollbackQuietly(tr);
            tr.clear();
            return 5;
          }
          CSqlStream insert;
          insert << L"INSERT INTO T_Category( C_Category,C_ParentID,C_CategoryFlags" << (icon ? L",C_CategoryIcon" : L"")
                 << L") VALUES (";
          WriteSqlParam(insert, text);
          insert << L",";
          if (parent) {
            WriteSqlParam(insert, static_cast<int32_t>(parent->GetID()));
          } else {
            insert << L"null";
          }
          insert << L",";
          WriteSqlParam(insert, static_cast<int32_t>(flags));
          // The icon's placeholder is written as plain text and is not counted in Params().Size().
          // That is what makes size + 1 the right index in ExecuteWithIcon.
          insert << (icon ? L",?);" : L");");
          Trace(L"CCategory::CreateCategory: ", insert);
          if (icon) {
            ExecuteWithIcon(st, insert, access.GetDatabase(), tr, icon);
          } else {
            ExecuteSql(st, insert);
          }
          if (out) {
            // The insert does not return the new identifier, so the first query runs again. It has
            // to use the same transaction, since the row is not committed yet.
            ExecuteSql(st, select);
            if (!st->Fetch())
              ThrowEngineError(L"CCategory::CreateCategory", L"inserted category not found", OVDB_E_FAIL);
            CCategory* created = new (std::nothrow) CCategory(&access, st, nullptr);
            if (!created) {
              st.clear();
              RollbackQuietly(tr);
              return OVDB_E_OUTOFMEMORY;
            }
            created->SetParent(parent);
            created->AddRef();
            *out = created;
          }
          st.clear();
          // The commit comes after the object is built. If it fails, the object in *out stands for
          // a row that does not exist, and the handlers below release it.
          tr->Commit();
          tr.clear();
          return 0;
        } catch (const IBPP::Exception& e) {
          // The earlier query found no such row, but another transaction may have inserted it in
          // the meantime. Other errors go on to RunWithRetry.
          if (!IsUniqueViolation(e)) throw;
          if (out && *out) {
            (*out)->Release();
            *out = nullptr;
          }
          st.clear();
          RollbackQuietly(tr);
          tr.clear();
          return OVDB_E_CATEGORY_EXISTS;
        }
      },
      [&]() {
        // Puts everything back as it was before the first attempt, so that a repeated run neither
        // leaks the object nor works on an old transaction.
        if (out && *out) {
          (*out)->Release();
          *out = nullptr;
        }
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
      });
}

// Loads the parent on first use and keeps it. The returned pointer carries no extra reference: it
// belongs to this category, and a caller who wants to keep it longer has to call AddRef.
IOVDBCategory* CCategory::GetParent() {
  if (m_pParent || m_nParentID == 0 || !m_pConnection) return m_pParent;
  CErrorStatus status;
  // The first attempt is counted too, so there are at most OVDB_MAX_RETRIES + 1 runs.
  for (int run = 0; run <= OVDB_MAX_RETRIES; ++run) {
    IBPP::Transaction tr;
    IBPP::Statement st;
    try {
      tr = m_pConnection->StartReadNoWaitTransaction();
      st = m_pConnection->CreateStatement(tr, kSource);
      CSqlStream sql;
      sql << kSelectCategory << L" WHERE C_CategoryID=";
      WriteSqlParam(sql, static_cast<int32_t>(m_nParentID));
      Trace(L"CCategoryList::Execute_intern: ", sql);
      ExecuteSql(st, sql);
      if (st->Fetch()) {
        CCategory* parent = new (std::nothrow) CCategory(m_pConnection, st, nullptr);
        if (parent) SetParent(parent);
      }
      st.clear();
      tr->Commit();
      // A parent row that is not found is no error: the result is null, and the next call asks the
      // database again.
      return m_pParent;
    } catch (const IBPP::Exception& e) {
      st.clear();
      RollbackQuietly(tr);
      // HandleException decides whether another run makes sense; false ends the search with null.
      if (!m_pConnection->HandleException(e, status)) return nullptr;
    }
  }
  return m_pParent;
}

HRESULT CCategory::GetIcon(IOVDBBuffer** icon) {
  if (icon == nullptr) return OVDB_E_INVALIDARG;
  *icon = m_pIcon;
  // A category without an icon yields OVDB_E_FAIL and a null pointer. On success the caller owns
  // the reference added below.
  if (!m_pIcon) return OVDB_E_FAIL;
  m_pIcon->AddRef();
  return 0;
}

namespace {
// One statement in a write transaction of its own, committed; a unique-key
// violation answers 0x8000000F at once.
HRESULT RunWrite(CDBAccess* access, const wchar_t* trace, const std::function<void(CSqlStream&)>& build,
                 bool uniqueIsExists) {
  if (!access) return OVDB_E_FAIL;
  CErrorStatus status;
  IBPP::Transaction tr;
  IBPP::Statement st;
  return RunWithRetry(
      access, status,
      [&]() -> HRESULT {
        try {
          tr = access->StartWriteTransaction();
          st = access->CreateStatement(tr, kSource);
          CSqlStream sql;
          // The callback runs once per attempt on a fresh stream, so it has to give the same
          // statement each time and must not change any state.
          build(sql);
          Trace(trace, sql);
          ExecuteSql(st, sql);
          st.clear();
          tr->Commit();
          tr.clear();
          return 0;
        } catch (const IBPP::Exception& e) {
          // With uniqueIsExists false, a duplicate key takes the same path as other database
          // errors.
          if (!uniqueIsExists || !IsUniqueViolation(e)) throw;
          st.clear();
          RollbackQuietly(tr);
          tr.clear();
          return OVDB_E_CATEGORY_EXISTS;
        }
      },
      [&]() {
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
      });
}
}  // namespace

// The statement names this category's row alone. What happens to child categories and file
// assignments is left to the database, and the object itself keeps its fields.
HRESULT CCategory::Delete() {
  return RunWrite(
      m_pConnection, L"CCategory::Delete ",
      [&](CSqlStream& sql) {
        sql << L"DELETE FROM T_Category WHERE C_CategoryID=";
        WriteSqlParam(sql, static_cast<int32_t>(m_nID));
      },
      true);
}

HRESULT CCategory::Rename(const wchar_t* name) {
  if (name == nullptr || name[0] == 0) return OVDB_E_INVALIDARG;
  OvString text(name);
  HRESULT cut = 0;
  if (text.GetLength() > kMaxCategoryName - 1) {
    text = text.Left(kMaxCategoryName - 1);
    // The value 4 reports a rename that succeeded with a shortened name.
    cut = 4;
  }
  const HRESULT r = RunWrite(
      m_pConnection, L"CCategory::Rename ",
      [&](CSqlStream& sql) {
        sql << L"UPDATE T_Category SET C_Category=";
        WriteSqlParam(sql, text);
        sql << L" WHERE C_CategoryID=";
        WriteSqlParam(sql, static_cast<int32_t>(m_nID));
      },
      true);
  // An error takes precedence over the note about the cut name.
  return r == 0 ? cut : r;
}

// A null parent moves the category to the top level. Unlike Rename, this call does not translate a
// unique-key violation into OVDB_E_CATEGORY_EXISTS.
HRESULT CCategory::Relocate(IOVDBCategory* newParent) {
  return RunWrite(
      m_pConnection, L"CCategory::Relocate ",
      [&](CSqlStream& sql) {
        sql << L"UPDATE T_Category SET C_ParentID=";
        if (newParent) {
          WriteSqlParam(sql, static_cast<int32_t>(newParent->GetID()));
        } else {
          sql << L"null";
        }
        sql << L" WHERE C_CategoryID=";
        WriteSqlParam(sql, static_cast<int32_t>(m_nID));
      },
      false);
}

HRESULT CCategory::SetIcon(IOVDBBuffer* icon) {
  if (icon == nullptr) return OVDB_E_INVALIDARG;
  if (!m_pConnection) return OVDB_E_FAIL;
  CErrorStatus status;
  IBPP::Transaction tr;
  IBPP::Statement st;
  const HRESULT r = RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        tr = m_pConnection->StartWriteTransaction();
        st = m_pConnection->CreateStatement(tr, kSource);
        CSqlStream sql;
        sql << L"UPDATE T_Category SET C_CategoryIcon=? WHERE C_CategoryID=";
        // The icon is the first parameter here, the identifier the second.
        CSqlParameters after;
        // The identifier is kept in a separate parameter list because the blob has to take
        // position 1. The list is bound from index 2 further down.
        after.Add(static_cast<int32_t>(m_nID));
        sql << L"?";
        Trace(L"CCategory::CreateCategory: ", sql);
        st->Prepare(sql.Utf8());
        IBPP::Blob blob = IBPP::BlobFactory(m_pConnection->GetDatabase(), tr);
        if (!blob) OVDB_THROW_OUT_OF_MEMORY(kSource);
        blob->Create();
        if (icon->GetSize() > 0 && icon->GetData() != nullptr) blob->Write(icon->GetData(), icon->GetSize());
        blob->Close();
        st->Set(1, blob);
        after.Bind(*st.intf(), 2);
        st->Execute();
        st.clear();
        tr->Commit();
        tr.clear();
        return 0;
      },
      [&]() {
        st.clear();
        RollbackQuietly(tr);
        tr.clear();
      });
  // The member changes after the commit has succeeded, so a failed update leaves the old icon in
  // place. As in SetParent, AddRef comes before Release in case both are the same buffer.
  if (r == 0) {
    icon->AddRef();
    if (m_pIcon) m_pIcon->Release();
    m_pIcon = icon;
  }
  return r;
}

// Works in the caller's transaction and leaves the commit to the caller, so the assignment and the
// change of the file's flags take effect together or not at all.
void CCategory::AssignFile_intern(IBPP::Transaction& tr, int fileId, const TCategoryROI* region) {
  IBPP::Statement st = m_pConnection->CreateStatement(tr, kSource);
  CSqlStream insert;
  insert << L"INSERT INTO T_CatAssign( C_RefCategoryID,C_RefFileID" << (region ? L",C_RefCatAssignDescID" : L"")
         << L") VALUES (";
  WriteSqlParam(insert, static_cast<int32_t>(m_nID));
  insert << L",";
  WriteSqlParam(insert, static_cast<int32_t>(fileId));
  if (region) {
    // The stored procedure takes the region's six values, and its RESULT becomes the reference
    // stored with the assignment. Without a region that column is left out of the insert.
    insert << L",(SELECT RESULT FROM SP_INS_FACE_DESC2(";
    WriteSqlParam(insert, region->x1);
    insert << L",";
    WriteSqlParam(insert, region->y1);
    insert << L",";
    WriteSqlParam(insert, region->x2);
    insert << L",";
    WriteSqlParam(insert, region->y2);
    insert << L",";
    WriteSqlParam(insert, region->angle);
    insert << L",";
    WriteSqlParam(insert, static_cast<int32_t>(region->flags));
    insert << L"))";
  }
  insert << L")";
  Trace(L"CCategory::AssignFile_intern ", insert);
  ExecuteSql(st, insert);
  // An assigned file is a visible one: clear bits 0x1 and 0x2.
  CSqlStream visible;
  // -4 has all bits set except the lowest two, so flags of 7 become 4 and higher bits are
  // untouched.
  visible << L"UPDATE T_Files SET C_FileFlags=bin_and(C_FileFlags,-4) WHERE C_FileID=";
  WriteSqlParam(visible, static_cast<int32_t>(fileId));
  visible << L";";
  Trace(L"CCategory::AssignFile_intern ", visible);
  ExecuteSql(st, visible);
}

HRESULT CCategory::AssignFile(int fileId, const TCategoryROI* region) {
  if (!m_pConnection) return OVDB_E_FAIL;
  CErrorStatus status;
  IBPP::Transaction tr;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        tr = m_pConnection->StartWriteTransaction();
        AssignFile_intern(tr, fileId, region);
        tr->Commit();
        tr.clear();
        return 0;
      },
      [&]() {
        RollbackQuietly(tr);
        tr.clear();
      });
}

HRESULT CCategory::AssignFile(const wchar_t* path, const TCategoryROI* region) {
  if (path == nullptr || path[0] == 0) return OVDB_E_INVALIDARG;
  if (!m_pConnection) return OVDB_E_FAIL;
  CErrorStatus status;
  IBPP::Transaction tr;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        CDBFileInfo info(path, true);
        tr = m_pConnection->StartWriteTransaction();
        // The lookup is given the open transaction, so what it does there is committed or rolled
        // back along with the assignment. A result of 0 is an error here, unlike in RemoveFile.
        const int fileId = GetFileIDOfPath(*m_pConnection, info, true, &tr);
        if (fileId == 0) ThrowEngineError(L"CCategory::AssignFile", L"could not get file id", OVDB_E_FAIL);
        AssignFile_intern(tr, fileId, region);
        tr->Commit();
        tr.clear();
        return 0;
      },
      [&]() {
        RollbackQuietly(tr);
        tr.clear();
      });
}

HRESULT CCategory::RemoveFile_intern(int fileId, bool withChildren) {
  IBPP::Transaction tr = m_pConnection->StartWriteTransaction();
  IBPP::Statement st = m_pConnection->CreateStatement(tr, kSource);
  CSqlStream sql;
  sql << L"DELETE FROM T_CatAssign WHERE C_RefFileID=";
  WriteSqlParam(sql, static_cast<int32_t>(fileId));
  if (withChildren) {
    // The procedure turns this category's identifier into the set of categories to clear, so one
    // statement covers the whole branch.
    sql << L" AND C_RefCategoryID IN (SELECT C_CatARefID FROM SP_GET_CAT_AND_CHILDREN(";
    WriteSqlParam(sql, static_cast<int32_t>(m_nID));
    sql << L"));";
  } else {
    sql << L" AND C_RefCategoryID=";
    WriteSqlParam(sql, static_cast<int32_t>(m_nID));
    sql << L";";
  }
  Trace(L"CCategory::RemoveFile ", sql);
  ExecuteSql(st, sql);
  st.clear();
  tr->Commit();
  return 0;
}

HRESULT CCategory::RemoveFile(int fileId, bool withChildren) {
  if (!m_pConnection) return OVDB_E_FAIL;
  CErrorStatus status;
  // No cleanup callback is needed: the transaction and statement are local to RemoveFile_intern,
  // and every attempt opens new ones.
  return RunWithRetry(m_pConnection, status, [&]() -> HRESULT { return RemoveFile_intern(fileId, withChildren); });
}

HRESULT CCategory::RemoveFile(const wchar_t* path, bool withChildren) {
  if (path == nullptr || path[0] == 0) return OVDB_E_INVALIDARG;
  if (!m_pConnection) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(m_pConnection, status, [&]() -> HRESULT {
    CDBFileInfo info(path, true);
    const int fileId = GetFileIDOfPath(*m_pConnection, info, false, nullptr);
    if (fileId == 0) return 0;  // not in the library: nothing assigned
    return RemoveFile_intern(fileId, withChildren);
  });
}

HRESULT CCategory::GetAssignROI_intern(int fileId, TCategoryROI* region) {
  // The old region goes first, so a failure below cannot leave another file's values in the cache.
  delete m_pROI;
  m_pROI = nullptr;
  IBPP::Transaction tr = m_pConnection->StartWriteTransaction();
  IBPP::Statement st = m_pConnection->CreateStatement(tr, kSource);
  CSqlStream sql;
  // The left join keeps assignments that have no description. Such a row arrives with NULLs and
  // ends as OVDB_E_INVALID_ROI, while a file not assigned to the category gives no row and ends as
  // OVDB_E_FAIL.
  sql << L"SELECT C_FID_Desc_X1,C_FID_Desc_Y1,C_FID_Desc_X2,C_FID_Desc_Y2,C_FID_Desc_Angle,C_FID_AssignFlags FROM "
         L"T_CatAssign LEFT JOIN T_CatAssignDesc ON C_CatAssignDescID=C_RefCatAssignDescID WHERE C_RefFileID=";
  WriteSqlParam(sql, static_cast<int32_t>(fileId));
  sql << L" AND C_RefCategoryID=";
  WriteSqlParam(sql, static_cast<int32_t>(m_nID));
  Trace(L"CCategory::GetAssignROI_intern ", sql);
  ExecuteSql(st, sql);
  if (!st->Fetch()) ThrowEngineError(L"CCategory::GetAssignROI_intern(", L"could not get ROI", OVDB_E_FAIL);
  // The region starts at column 1 because this query selects no category columns. The object is
  // stored before its validity is tested, so an invalid region is remembered as well.
  m_pROI = new (std::nothrow) CROIAssing(st, fileId, 1);
  if (!m_pROI) ThrowEngineError(L"CCategory::GetAssignROI_intern(", L"could alloc ROI", OVDB_E_OUTOFMEMORY);
  if (!m_pROI->valid) ThrowEngineError(L"CCategory::GetAssignROI_intern(", L"ROI invalid", OVDB_E_INVALID_ROI);
  if (region) m_pROI->CopyTo(*region);
  st.clear();
  tr->Commit();
  return 0;
}

HRESULT CCategory::GetAssignROI(int fileId, TCategoryROI* region) {
  // A region already loaded for this file, by the list or by an earlier call, is answered without
  // a query. That includes the invalid ones.
  if (m_pROI && m_pROI->fileId == fileId) {
    if (m_pROI->valid) {
      if (region) m_pROI->CopyTo(*region);
      return 0;
    }
    if (IsLogged(4)) CLogEntry(4) << L"CCategory::GetAssignROI( " << fileId << L", ...) is not Valid";
    return OVDB_E_INVALID_ROI;
  }
  if (!m_pConnection) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(m_pConnection, status, [&]() -> HRESULT { return GetAssignROI_intern(fileId, region); });
}

HRESULT CCategory::GetAssignROI(const wchar_t* path, TCategoryROI* region) {
  if (path == nullptr || path[0] == 0) return OVDB_E_INVALIDARG;
  if (!m_pConnection) return OVDB_E_FAIL;
  int fileId = 0;
  CErrorStatus status;
  const HRESULT r = RunWithRetry(m_pConnection, status, [&]() -> HRESULT {
    CDBFileInfo info(path, true);
    fileId = GetFileIDOfPath(*m_pConnection, info, false, nullptr);
    return 0;
  });
  // The path is resolved in a retry loop of its own; the call below then uses the cache or starts
  // a second one.
  if (r != 0) return r;
  return GetAssignROI(fileId, region);
}

// ---- CCategoryListForFile --------------------------------------------------------------------
CCategoryListForFile::CCategoryListForFile(CDBAccess* connection, int fileId)
    : m_pConnection(connection), m_nFileID(fileId) {
  if (m_pConnection) m_pConnection->AddRef();
}

CCategoryListForFile::~CCategoryListForFile() {
  // The statement and transaction are released while the connection is still referenced, because
  // the call is passed the connection.
  ReleaseIBPPPtr(m_transaction, m_statement, L"CCategoryListForFile", m_pConnection, true);
  if (m_pConnection) m_pConnection->Release();
}

HRESULT CCategoryListForFile::Execute(int /*unused*/) {
  if (!m_pConnection) return OVDB_E_FAIL;
  CErrorStatus status;
  return RunWithRetry(
      m_pConnection, status,
      [&]() -> HRESULT {
        // When Execute is called again, the previous result set is dropped before its transaction
        // is committed. The same transaction object is then started anew, and the list begins from
        // the first row.
        if (m_transaction) {
          m_statement.clear();
          if (m_transaction->Started()) m_transaction->Commit();
          m_transaction->Start();
        } else {
          m_transaction = m_pConnection->StartReadTransaction();
        }
        if (!m_statement) m_statement = m_pConnection->CreateStatement(m_transaction, kSource);
        CSqlStream sql;
        sql << L"SELECT C_CategoryID,C_Category,C_ParentID,C_CategoryFlags,C_CategoryIcon,C_FID_Desc_X1,"
               L"C_FID_Desc_Y1,C_FID_Desc_X2,C_FID_Desc_Y2,C_FID_Desc_Angle,C_FID_AssignFlags FROM T_CatAssign "
               L"LEFT JOIN T_CatAssignDesc ON C_CatAssignDescID=C_RefCatAssignDescID LEFT JOIN T_Category ON "
               L"C_CategoryID=C_RefCategoryID WHERE C_RefFileID=";
        WriteSqlParam(sql, static_cast<int32_t>(m_nFileID));
        Trace(L"CCategoryListForFile::Execute_intern: ", sql);
        ExecuteSql(m_statement, sql);
        return 0;
      },
      [&]() {
        // Clearing the transaction sends the next attempt down the branch that asks the connection
        // for a new one.
        m_statement.clear();
        RollbackQuietly(m_transaction);
        m_transaction.clear();
      });
}

// Hands out one category per call, with a reference that the caller has to release. The end of the
// list and a failure both return OVDB_E_FAIL with a null pointer, so a loop stops at either.
HRESULT CCategoryListForFile::Next(IOVDBCategory** category) {
  if (category == nullptr) return OVDB_E_INVALIDARG;
  *category = nullptr;
  if (!m_statement) return OVDB_E_FAIL;
  try {
    if (!m_statement->Fetch()) return OVDB_E_FAIL;
    // Passing the file's identifier makes the constructor read the region from column 6, so
    // GetAssignROI on the result needs no further query for this file.
    CCategory* next = new (std::nothrow) CCategory(m_pConnection, m_statement, &m_nFileID);
    if (!next) return OVDB_E_FAIL;
    next->AddRef();
    *category = next;
    return 0;
  } catch (const IBPP::Exception& e) {
    // A failed fetch is logged and not retried, since a new attempt would have to run the query
    // again from its first row.
    if (IsLogged(3)) CLogEntry(3) << L"CRead::Fetch" << e;
    return OVDB_E_FAIL;
  }
}

HRESULT CCategoryListForFile::Reserved5() { return OVDB_E_NOTIMPL; }
HRESULT CCategoryListForFile::Reserved6() { return OVDB_E_NOTIMPL; }

}  // namespace ovdba
