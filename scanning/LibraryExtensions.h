#pragma once
// The library's extension table made to agree with the file-type table: a
// row for every handled type, its media-type flag set, so that the library
// views (which select titles by the flags of their extension) show what a
// scan stored.

namespace ovdba {
class CDBAccess;
class IOVDBAccess;
}

namespace scanning {

// Creates the missing rows and adds the media-class flag where it lacks;
// other flags are kept. Errors of single rows are skipped. Returns how many
// rows were created or changed.
int SyncLibraryExtensions(ovdba::CDBAccess* access);
// The same over a connection of the library (its engine access).
int SyncLibraryExtensions(ovdba::IOVDBAccess* access);

// The media-type flag of a file type's media class (0 for none).
unsigned MediatypeFlagOfType(int typeCode);

}  // namespace scanning
