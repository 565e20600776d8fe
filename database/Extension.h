#pragma once
// File-name extensions of the library (T_Extension) with their extension
// and media-type flags: one extension (CExtension) and the list of all of
// them (CExtensions).

#include <cstdint>

#include "database/Errors.h"
#include "database/OVDBABase.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;
class CDBAccessMap;

class IOVDBExtension : public IOVDBABase {
 public:
  virtual HRESULT GetExtension(CString& extension) = 0;    // 3
  // 0x80000000 while the identifier is not known (before Store).
  virtual HRESULT GetExtensionID(DWORD& id) = 0;           // 4
  // The flags, 0 when they are not known.
  virtual HRESULT GetExtensionFlags(DWORD& flags) = 0;     // 5
  virtual HRESULT SetExtensionFlags(DWORD flags) = 0;      // 6
  virtual HRESULT GetMediatypeFlags(DWORD& flags) = 0;     // 7
  virtual HRESULT SetMediatypeFlags(DWORD flags) = 0;      // 8
  // Writes the row (inserting it when the text has none yet); 0x8000000B
  // for an empty text.
  virtual HRESULT Store() = 0;                             // 9

  // A new extension object for the text (IOVDBAccess::CreateExtension).
  static HRESULT Construct(IOVDBExtension** out, const wchar_t* extension);
};

class IOVDBExtensions : public IOVDBABase {
 public:
  virtual HRESULT Execute() = 0;                            // 3
  // 0x80000030 before Execute, 0x80000031 after the last row.
  virtual HRESULT Fetch(IOVDBExtension** out) = 0;          // 4

  static HRESULT Construct(IOVDBExtensions** out);
};

class CExtension : public TOVDBRefCounted<IOVDBExtension> {
 public:
  // Unknown identifier and extension flags, media-type flags 0.
  CExtension(CDBAccess* access, const wchar_t* extension);
  ~CExtension() override;

  static HRESULT Create(CDBAccess& access, IOVDBExtension** out, const wchar_t* extension);
  // Fills the object from a row of C_Extension, C_ExtensionID,
  // C_ExtensionFlags, C_MediatypeFlags.
  void FillFromRow(IBPP::Statement& row);

  HRESULT GetExtension(CString& extension) override;
  HRESULT GetExtensionID(DWORD& id) override;
  HRESULT GetExtensionFlags(DWORD& flags) override;
  HRESULT SetExtensionFlags(DWORD flags) override;
  HRESULT GetMediatypeFlags(DWORD& flags) override;
  HRESULT SetMediatypeFlags(DWORD flags) override;
  HRESULT Store() override;

 private:
  OvString m_sExtension;
  COptional<int32_t> m_id;
  COptional<int32_t> m_extensionFlags;
  COptional<int32_t> m_mediatypeFlags;
  CDBAccess* m_pAccess;  // counted
};

class CExtensions : public TOVDBRefCounted<IOVDBExtensions> {
 public:
  explicit CExtensions(CDBAccess* access);
  ~CExtensions() override;

  static HRESULT Create(CDBAccess& access, IOVDBExtensions** out);

  HRESULT Execute() override;
  HRESULT Fetch(IOVDBExtension** out) override;

 private:
  CDBAccess* m_pAccess;  // counted
  IBPP::Transaction m_transaction;
  IBPP::Statement m_statement;
  bool m_bAtEnd = false;
};

}  // namespace ovdba
