#pragma once
// The cover tip as the list base drives it from its hover timer (1995).
// The window that shows the tip lives above the interface base, so the
// program installs it here; without one the lists show no cover tip.

#include "platform/win32/Windows.h"

class CFileInfo;

class IListCoverTip {
 public:
  enum EState { eIdle = 0, eRequested = 1, eHandedOver = 2 };
  virtual ~IListCoverTip() = default;
  // Asks for the tip of `record`'s file at the screen point.
  virtual void Request(CFileInfo* record, POINT screen) = 0;
  virtual int GetState() = 0;
  // False when the request could not be handed to the worker.
  virtual bool HandOver() = 0;
  // True when the list is to poll again.
  virtual bool Poll(HWND list) = 0;
  virtual void Reset() = 0;
  // Hides the tip unless it shows `record`'s file; whether it shows it.
  virtual bool HideUnlessShowing(CFileInfo* record) = 0;
};

// Not owned; answers the one before.
IListCoverTip* SetListCoverTip(IListCoverTip* tip);
IListCoverTip* GetListCoverTip();
