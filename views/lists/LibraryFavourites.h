#pragma once
// The favourite mark of a library file: a row of T_FavouriteSongs that
// names the file. Setting the mark replaces the file's rows by one new row
// (flags 0, so the favourite-songs condition counts it), clearing it
// removes them, both in one transaction; the record takes the new state
// only when that committed.

class CFileInfo;
namespace ovdba {
class CDBAccess;
}

namespace views_lists {

// On `connection`, or on the calling thread's connection when null. False
// for a record without library id or when the statement failed.
bool StoreFavouriteInLibrary(ovdba::CDBAccess* connection, CFileInfo& record, bool favourite);

}  // namespace views_lists
