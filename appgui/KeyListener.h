#pragma once
// Key listeners see every key of the windows that take shortcuts before
// the keyboard handler looks for a command (the transport console, the
// navigator tree, the online tab view).

#include "platform/win32/base/Types.h"

class CKeyListener {
 public:
  // Appends the listener, then enables it or not.
  explicit CKeyListener(bool enable = true);
  // Takes every entry of the listener off the list.
  virtual ~CKeyListener();
  CKeyListener(const CKeyListener&) = delete;
  CKeyListener& operator=(const CKeyListener&) = delete;

  // True to consume the key.
  virtual bool OnKey(UINT virtualKey, UINT repeat, UINT keyFlags, bool down) = 0;
  // Enabling lists the listener when it is not listed; disabling takes it off.
  void Enable(bool enable);
  bool IsEnabled() const;
};

// Offers the key to the listeners in list order; true when one consumed it.
// A listener that a call takes off the list is not asked any more.
bool DispatchToKeyListeners(UINT virtualKey, UINT repeat, UINT keyFlags, bool down);
