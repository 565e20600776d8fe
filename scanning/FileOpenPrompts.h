#pragma once
// What the file-system manager's opening and service operations need of the
// program's windows and workers, as seams that those parts install. Without
// an installed one, no prompt is shown (questions answer as cancelled), no
// conversion is queued and no region tag is written.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

class IFileOpenPrompts {
 public:
  enum EMissingFileAnswer { eMissingCancelled = 0, eMissingFound = 1, eMissingRemoved = 2, eMissingOther = 3 };
  virtual ~IFileOpenPrompts() = default;
  // The main window exists and shows its full-screen mode: no prompt then.
  virtual bool IsScreenMode() = 0;
  virtual bool IsGuiThread() = 0;
  // The program's message box; answers the button (IDOK, IDCANCEL, IDRETRY,
  // IDYES, IDNO).
  virtual int MessageBox(const OvOSAL::OvString& text, UINT flags) = 0;
  // The missing-file dialog on the GUI thread; on eMissingFound `found`
  // holds the path.
  virtual int RunMissingFileDialog(CFileInfo& record, const wchar_t* searchFolder, OvOSAL::OvString& found) = 0;
  // The library was told that a file is gone (removed in the dialog).
  virtual void FileRemoved(const OvOSAL::OvString& /*path*/) {}
  // A record's file moved: the main window and the library follow.
  virtual void FileMoved(const OvOSAL::OvString& /*from*/, const OvOSAL::OvString& /*to*/, bool /*updateLibrary*/) {}
};

// A progress display woken while loudness is measured.
class IMeasureProgress {
 public:
  virtual ~IMeasureProgress() = default;
  virtual void SetPercent(int percent) = 0;
};

// The conversion worker's queue; the job number, 0 when not queued.
class IConversionQueue {
 public:
  virtual ~IConversionQueue() = default;
  virtual int QueueJob(void* conversionInfo, int notificationMode, DWORD value1, DWORD value2) = 0;
};

// The region list of the recording that holds a region record.
class IRegionTagWriter {
 public:
  virtual ~IRegionTagWriter() = default;
  // The file carries its regions appended to its data.
  virtual bool HasAppendedMetaData(const CFileInfo& record) = 0;
  virtual bool WriteRegion(const CFileInfo& region) = 0;
};
