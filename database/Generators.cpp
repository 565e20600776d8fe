/*
 * Creates the database's missing number sequences and collects them in one list that is checked
 * against the names in RDB$GENERATORS.
 */
#include "database/Generators.h"

#include <sstream>

#include "database/detail/SchemaSupport.h"

namespace ovdba {

// A generator already found is left alone, since setting it back would hand out identifiers
// already in use.
void CGenerator::Create(IBPP::Statement& statement, CDBAccess* /*connection*/) {
  if (IsFound()) return;
  const std::wstring create = std::wstring(L"CREATE GENERATOR ") + m_name + L";";
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CGenerator::Create: " + create);
  detail::ExecuteSql(statement, create);
  // For G_CategoryID the text becomes "SET GENERATOR G_CategoryID TO 1;", so the next draw with
  // step 1 gives 2.
  if (m_setInitialValue) {
    // A number written into the text: std::to_wstring is locale-independent.
    const std::wstring set =
        std::wstring(L"SET GENERATOR ") + m_name + L" TO " + std::to_wstring(m_initialValue) + L";";
    if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CGenerator::Create: " + set);
    // The generator must be committed before it can be set.
    detail::CommitAndStart(statement);
    detail::ExecuteSql(statement, set);
  }
}

CGenerators::CGenerators() : CNamedObjects(L"SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS") {
  // The members are constructed before this body runs, so their addresses are valid; a new
  // generator member needs an entry here too.
  for (CGenerator* g : {&m_G_PrimFileID, &m_G_FilenameID, &m_G_DirectoryID, &m_G_VolumeID, &m_G_ExtensionID,
                        &m_G_ArtistID, &m_G_GenreID, &m_G_AlbumID, &m_G_CategoryID, &m_G_DynamicObjects,
                        &m_G_UserID, &m_G_SPInstrID, &m_G_SPInstrGroupID, &m_G_SPStyleID, &m_G_SPStyleGroupID,
                        &m_G_CatAssignDescID, &m_G_SourceDescID, &m_G_FavouriteID, &m_G_LirumOSLoginID})
    Add(g);
}

}  // namespace ovdba
