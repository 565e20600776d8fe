#pragma once
// The 19 generators (sequences) from which procedures, triggers and writers
// draw identifiers. A missing generator is created; an existing one is never
// changed. Only G_CategoryID has an initial value (1): 0 stands for "no
// category" and must never be handed out.

#include <cstdint>

#include "database/NamedObject.h"

namespace ovdba {

class CGenerator : public CNamedObject {
 public:
  CGenerator(const wchar_t* name, int64_t initialValue = 0, bool setInitialValue = false)
      : CNamedObject(name), m_initialValue(initialValue), m_setInitialValue(setInitialValue) {}
  // CREATE GENERATOR when missing, then SET GENERATOR ... TO value when it
  // has an initial value.
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  int64_t GetInitialValue() const { return m_initialValue; }
  bool HasInitialValue() const { return m_setInitialValue; }

 private:
  int64_t m_initialValue;
  bool m_setInitialValue;
};

class CGenerators : public CNamedObjects {
 public:
  CGenerators();

  CGenerator m_G_PrimFileID{L"G_PrimFileID"};
  CGenerator m_G_FilenameID{L"G_FilenameID"};
  CGenerator m_G_DirectoryID{L"G_DirectoryID"};
  CGenerator m_G_VolumeID{L"G_VolumeID"};
  CGenerator m_G_ExtensionID{L"G_ExtensionID"};
  CGenerator m_G_ArtistID{L"G_ArtistID"};
  CGenerator m_G_GenreID{L"G_GenreID"};
  CGenerator m_G_AlbumID{L"G_AlbumID"};
  CGenerator m_G_CategoryID{L"G_CategoryID", 1, true};
  CGenerator m_G_DynamicObjects{L"G_DynamicObjects"};
  CGenerator m_G_UserID{L"G_UserID"};
  CGenerator m_G_SPInstrID{L"G_SPInstrID"};
  CGenerator m_G_SPInstrGroupID{L"G_SPInstrGroupID"};
  CGenerator m_G_SPStyleID{L"G_SPStyleID"};
  CGenerator m_G_SPStyleGroupID{L"G_SPStyleGroupID"};
  CGenerator m_G_CatAssignDescID{L"G_CatAssignDescID"};
  CGenerator m_G_SourceDescID{L"G_SourceDescID"};
  CGenerator m_G_FavouriteID{L"G_FavouriteID"};
  CGenerator m_G_LirumOSLoginID{L"G_LirumOSLoginID"};
};

}  // namespace ovdba
