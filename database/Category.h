#pragma once
// Categories of the media library: named entries of a tree (T_Category)
// with flags and an optional icon, and their assignments to files
// (T_CatAssign), each optionally with a region of interest of a picture
// (T_CatAssignDesc, stored through SP_INS_FACE_DESC2).
//
// Category objects are snapshots of one row: Rename and Relocate change the
// database, not the object. Names and every other value reach the
// statements as bound parameters; the icon travels as a blob parameter.

#include <cstdint>
#include <string>

#include "database/OVDBABase.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;
class CDBAccessMap;

// A block of bytes held in memory (the icon of a category). Any object with
// these two operations may be passed as an icon.
class IOVDBBuffer : public IOVDBABase {
 public:
  virtual const void* GetData() = 0;  // 3
  virtual int GetSize() = 0;          // 4: bytes
};

// A region of interest of a picture (two corners, an angle and flags).
struct TCategoryROI {
  float x1 = 0;
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;
  float angle = 0;
  int32_t flags = 0;
};

class IOVDBCategory : public IOVDBABase {
 public:
  virtual const wchar_t* GetName() = 0;                                          // 3
  virtual int GetID() = 0;                                                       // 4
  virtual int GetParentID() = 0;                                                 // 5: 0 at top level
  // Loaded on first call and kept; none at top level or when it cannot be
  // read. No reference is added for the caller.
  virtual IOVDBCategory* GetParent() = 0;                                        // 6
  // 0 with one added reference, or 0x80000000 without icon.
  virtual HRESULT GetIcon(IOVDBBuffer** icon) = 0;                               // 7
  virtual int GetFlags() = 0;                                                    // 8
  virtual bool IsValid() = 0;                                                    // 9
  virtual HRESULT Delete() = 0;                                                  // 10
  // 4 when the name was cut to 179 characters.
  virtual HRESULT Rename(const wchar_t* name) = 0;                               // 11
  virtual HRESULT Relocate(IOVDBCategory* newParent) = 0;                        // 12
  virtual HRESULT SetIcon(IOVDBBuffer* icon) = 0;                                // 13
  virtual HRESULT AssignFile(const wchar_t* path, const TCategoryROI* region) = 0;  // 14
  virtual HRESULT RemoveFile(const wchar_t* path, bool withChildren) = 0;        // 15
  virtual HRESULT AssignFile(int fileId, const TCategoryROI* region) = 0;        // 16
  virtual HRESULT RemoveFile(int fileId, bool withChildren) = 0;                 // 17
  virtual HRESULT GetAssignROI(int fileId, TCategoryROI* region) = 0;            // 18
  virtual HRESULT GetAssignROI(const wchar_t* path, TCategoryROI* region) = 0;   // 19
};

class IOVDBCategoryList : public IOVDBABase {
 public:
  virtual HRESULT Execute(int unused) = 0;                // 3
  // 0 with the next category (one reference for the caller); 0x80000000
  // without a further row, before Execute, or on a database error.
  virtual HRESULT Next(IOVDBCategory** category) = 0;     // 4
  virtual HRESULT Reserved5() = 0;                        // 5: 0x80000004
  virtual HRESULT Reserved6() = 0;                        // 6: 0x80000004
};

// The icon of a category held in memory.
class CBlobBuffer : public TOVDBRefCounted<IOVDBBuffer> {
 public:
  // Reads the whole blob (opened here); raises the allocation-failure
  // exception when the memory cannot be had.
  explicit CBlobBuffer(IBPP::Blob& blob);
  // A copy of the given bytes.
  CBlobBuffer(const void* data, int size);
  ~CBlobBuffer() override;
  CBlobBuffer(const CBlobBuffer&) = delete;
  CBlobBuffer& operator=(const CBlobBuffer&) = delete;

  const void* GetData() override { return m_pData; }
  int GetSize() override { return m_nSize; }

 private:
  unsigned char* m_pData = nullptr;
  int m_nSize = 0;
};

// A region read from the database: six consecutive columns of a row, in
// the order of TCategoryROI.
class CROIAssing {
 public:
  CROIAssing(IBPP::Statement& statement, int fileId, int firstColumn);

  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, angle = 0;
  int32_t flags = 0;
  int fileId = 0;
  bool valid = false;

  void CopyTo(TCategoryROI& region) const;
};

class CCategory : public TOVDBRefCounted<IOVDBCategory> {
 public:
  // The statement is positioned on a row whose columns 1 to 5 are
  // C_CategoryID, C_Category, C_ParentID, C_CategoryFlags, C_CategoryIcon;
  // with a file identifier columns 6 to 11 are that file's region.
  CCategory(CDBAccess* connection, IBPP::Statement& statement, const int* fileId);
  ~CCategory() override;
  CCategory(const CCategory&) = delete;
  CCategory& operator=(const CCategory&) = delete;

  // Finds or creates a category by name under the parent: 5 when it
  // exists, 0 when it was created (IOVDBAccess::CreateCategory).
  static HRESULT CreateCategory(CDBAccess& access, IOVDBCategory** out, const wchar_t* name, IOVDBCategory* parent,
                                IOVDBBuffer* icon, int flags);

  const wchar_t* GetName() override { return m_sName; }
  int GetID() override { return m_nID; }
  int GetParentID() override { return m_nParentID; }
  IOVDBCategory* GetParent() override;
  HRESULT GetIcon(IOVDBBuffer** icon) override;
  int GetFlags() override { return m_nFlags; }
  bool IsValid() override { return m_bValid; }
  HRESULT Delete() override;
  HRESULT Rename(const wchar_t* name) override;
  HRESULT Relocate(IOVDBCategory* newParent) override;
  HRESULT SetIcon(IOVDBBuffer* icon) override;
  HRESULT AssignFile(const wchar_t* path, const TCategoryROI* region) override;
  HRESULT RemoveFile(const wchar_t* path, bool withChildren) override;
  HRESULT AssignFile(int fileId, const TCategoryROI* region) override;
  HRESULT RemoveFile(int fileId, bool withChildren) override;
  HRESULT GetAssignROI(int fileId, TCategoryROI* region) override;
  HRESULT GetAssignROI(const wchar_t* path, TCategoryROI* region) override;

  // Holds the parent (one reference) in place of the loaded one.
  void SetParent(IOVDBCategory* parent);

 private:
  void AssignFile_intern(IBPP::Transaction& tr, int fileId, const TCategoryROI* region);
  HRESULT RemoveFile_intern(int fileId, bool withChildren);
  HRESULT GetAssignROI_intern(int fileId, TCategoryROI* region);

  int m_nID = 0;
  int m_nParentID = 0;
  OvOSAL::OvString m_sName;
  int m_nFlags = 0;
  bool m_bValid = false;
  IOVDBBuffer* m_pIcon = nullptr;      // one reference
  IOVDBCategory* m_pParent = nullptr;  // one reference
  CROIAssing* m_pROI = nullptr;        // owned
  CDBAccess* m_pConnection = nullptr;  // counted
};

// The categories of one file (IOVDBDataSet::GetCategoryList).
class CCategoryListForFile : public TOVDBRefCounted<IOVDBCategoryList> {
 public:
  CCategoryListForFile(CDBAccess* connection, int fileId);
  ~CCategoryListForFile() override;
  CCategoryListForFile(const CCategoryListForFile&) = delete;
  CCategoryListForFile& operator=(const CCategoryListForFile&) = delete;

  HRESULT Execute(int unused) override;
  HRESULT Next(IOVDBCategory** category) override;
  HRESULT Reserved5() override;
  HRESULT Reserved6() override;

 private:
  CDBAccess* m_pConnection = nullptr;  // counted
  IBPP::Transaction m_transaction;
  IBPP::Statement m_statement;
  int m_nFileID = 0;
};

// Fills the access map's createCategory slot (also done at start-up).
void RegisterCategorySlots();

// The longest name T_Category takes (VARCHAR(180)) as CreateCategory cuts it.
constexpr int kMaxCategoryName = 180;

}  // namespace ovdba
