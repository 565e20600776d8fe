#pragma once
// CUserInterfaceCallback: the progress callback of long operations (the
// application interface base's progress framework). Only the three
// operations the media lists use are declared; the framework's progress
// dialogs implement them.
// Called on the thread that runs the operation; the implementation
// reaches its dialog from there.

#include "platform/win32/base/Types.h"

class CUserInterfaceCallback {
 public:
  virtual ~CUserInterfaceCallback() = default;
  virtual void ShowText(const wchar_t* text) = 0;
  // A percentage here.
  virtual void SetPosition(int position) = 0;
  // False once the user has cancelled.
  virtual bool GoOn() = 0;
};
