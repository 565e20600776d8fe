#pragma once
// The keyboard handler of window class T: T's static key-to-command map
// (T::GetStaticKeyToCommandMap()) and the shortcut set name T gives it.
// It lives as a member of its owner window.

#include "appgui/KeyboardHandlerBase.h"

class CKeyToCommandMap;

template <class T>
class CKeyboardHandler : public CKeyboardHandlerBase {
 public:
  explicit CKeyboardHandler(const wchar_t* setName) : m_pSetName(setName) {}
  CKeyToCommandMap* GetKeyToCommandMap() override { return &T::GetStaticKeyToCommandMap(); }
  const wchar_t* GetShortcutSetName() override { return m_pSetName; }

 private:
  const wchar_t* m_pSetName;
};
