#pragma once
// The write-protection prompts of the program: the questions of the
// write-protection handler asked with the program's message box. The
// application makes one at start-up and registers it as the prompt of the
// tag write-back (CWriteContentInfo::RegisterPrompt); every other user of
// the handler may hand it the same object.

#include "config/WriteProtHandler.h"

class CWriteProtHandlerJorvoUI : public IWriteProtHandlerUI {
 public:
  // Retry (true), or with several files also Ignore, Ignore All (skip all)
  // and Cancel (cancel all).
  bool AskWriteProtectedMedia(const wchar_t* root, int multipleFiles, int* skipAll, int* cancelAll) override;
  bool AskAccessDenied(const wchar_t* path, int multipleFiles, int* skipAll, int* cancelAll) override;
  // Yes (true), No, and with several files Yes All (true, yes to all) and
  // No All (no to all).
  bool AskClearReadOnly(const wchar_t* path, int multipleFiles, int* noToAll, int* yesToAll, int* cancelAll) override;
  bool AskClearSystem(const wchar_t* path, int multipleFiles, int* noToAll, int* yesToAll, int* cancelAll) override;
};
