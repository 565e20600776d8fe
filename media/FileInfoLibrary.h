#pragma once
// IFileInfoLibrary: what the media record needs of the library's database
// handler. A record destroyed with pending plays hands them to the
// registered library; the library side implements this over its engine
// (CDatabaseHandler::EnsureOpen, IOVDBWrite::Construct, FlushFileInfo and
// the release of the write object). With none registered there is no
// library and the pending plays are not stored.

class CFileInfo;

class IFileInfoLibrary {
 public:
  virtual ~IFileInfoLibrary() = default;
  // Opens the library on first use; false when it is not open.
  virtual bool EnsureOpen() = 0;
  // Writes the record's pending changes (the pending play count among them)
  // through a new write object, which it releases afterwards; reports its
  // own errors. False when no write object could be made or writing failed.
  virtual bool FlushFileInfo(CFileInfo& record) = 0;
};

// The library the records flush into (not owned); null for none.
void SetFileInfoLibrary(IFileInfoLibrary* library);
IFileInfoLibrary* GetFileInfoLibrary();
