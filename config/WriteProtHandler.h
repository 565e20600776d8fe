#pragma once
// The write-protection handler: before the program writes into an existing
// media or data file it asks whether the file may be written. Files on
// CD-ROM drives and read-only volumes are refused, the user's rights on the
// file (or, for a file still to be created, its nearest existing folder)
// are checked, and read-only and system attributes in the way are cleared
// -- but only after the user agreed through the IWriteProtHandlerUI. Every
// attribute cleared is set again when the handler is destroyed.
//
// IWriteProtHandlerUI is the seam to the window layer: the application's
// implementation asks with the program's message box. Without one every
// question counts as refused.

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

// Results of CheckFileAccess.
enum : int {
  eFileAccessGranted = 0,
  eFileAccessDenied = 1,
  eFileAccessUnknown = 2,
  eFileAccessNoSuchPath = 3,
};
// Rights of CheckFileAccess (bit set).
enum : int {
  eFileRightRead = 1,
  eFileRightWrite = 2,
  eFileRightExecute = 4,
  eFileRightWriteData = 8,  // used when eFileRightWrite is clear
};

// Whether the calling process's token holds `rights` on the file or folder.
// As on Windows the read-only attribute is not part of this answer: here a
// file's read-only attribute is its owner's write bit, so for a read-only
// file the check looks at the rights the file has without that attribute.
int CheckFileAccess(const wchar_t* path, int rights);

class IWriteProtHandlerUI {
 public:
  // The path is the drive root. True: retry.
  virtual bool AskWriteProtectedMedia(const wchar_t* root, int multipleFiles, int* skipAll, int* cancelAll) = 0;
  // True: retry.
  virtual bool AskAccessDenied(const wchar_t* path, int multipleFiles, int* skipAll, int* cancelAll) = 0;
  // True: clear the attribute.
  virtual bool AskClearReadOnly(const wchar_t* path, int multipleFiles, int* noToAll, int* yesToAll,
                                int* cancelAll) = 0;
  virtual bool AskClearSystem(const wchar_t* path, int multipleFiles, int* noToAll, int* yesToAll,
                              int* cancelAll) = 0;
  virtual ~IWriteProtHandlerUI() = default;
};

class CWriteProtHandler {
 public:
  // One decision: the attributes it cleared are set again on destruction.
  class CCheckedFileOnStack {
   public:
    CCheckedFileOnStack(const wchar_t* path, DWORD removedAttributes, int result);
    virtual ~CCheckedFileOnStack();
    CCheckedFileOnStack(const CCheckedFileOnStack&) = delete;
    CCheckedFileOnStack& operator=(const CCheckedFileOnStack&) = delete;

    std::wstring path;
    DWORD removedAttributes;
    int result;
  };

  CWriteProtHandler(int multipleFiles, IWriteProtHandlerUI* ui);
  virtual ~CWriteProtHandler();
  CWriteProtHandler(const CWriteProtHandler&) = delete;
  CWriteProtHandler& operator=(const CWriteProtHandler&) = delete;

  bool CheckWriteAccess(const wchar_t* path, int multipleFiles, bool noAsk);
  bool CheckWriteAccess(const wchar_t* path);
  IWriteProtHandlerUI* SetUI(IWriteProtHandlerUI* ui);
  bool FindChecked(const wchar_t* path, int* result) const;

  // Read access for the answers the run collected.
  int IsCancelled() const { return cancelled; }

 protected:
  int yesToAllReadOnly = 0;
  int noToAllReadOnly = 0;
  int yesToAllSystem = 0;
  int noToAllSystem = 0;
  int cancelled = 0;
  int skipAllAccessDenied = 0;
  int skipAllProtectedMedia = 0;
  int multipleFiles;
  IWriteProtHandlerUI* ui;
  std::vector<std::shared_ptr<CCheckedFileOnStack>> checkedFiles;

 private:
  bool Record(const wchar_t* path, DWORD removed, bool decision);
};

namespace write_prot_detail {
// Whether the drive of `root` is protected media (a CD-ROM drive or a
// read-only volume). Replaceable so that tests can stand in a CD-ROM drive,
// which no test machine can mount; null restores the real probe.
using ProtectedMediaProbe = bool (*)(const wchar_t* root);
void SetProtectedMediaProbe(ProtectedMediaProbe probe);
}  // namespace write_prot_detail
