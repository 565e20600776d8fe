#pragma once
// COVStringAndIntTable: the process-wide dictionary of the skin's symbolic
// names (control options and flags, layout anchors, a selection of Windows
// constants, window styles by class) and the conversion of window styles
// back into text for the dialog-layout writer.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/user/WinUser.h"

class COVStringAndIntTable {
 public:
  struct Entry {
    const wchar_t* name;
    int32_t value;
  };

  COVStringAndIntTable();
  virtual ~COVStringAndIntTable();

  // The value of the entry named exactly `name`; -1 when there is none.
  int GetValue(const wchar_t* name) const;
  // ORs the values of the "|"-joined names of `text` into *target (blanks
  // are dropped, unknown names add nothing; only the first 512 characters
  // count). False for an empty text or a null target.
  bool ParseFlags(const wchar_t* text, DWORD* target) const;
  bool ParseFlags16(const wchar_t* text, WORD* target) const;

  // Append " | "-joined names to *text; false when text is null.
  bool StyleToText(DWORD style, std::wstring* text, HWND hwnd) const;
  bool ExStyleToText(DWORD exStyle, std::wstring* text) const;
  bool ButtonStyleToText(DWORD style, std::wstring* text) const;
  bool StaticStyleToText(DWORD style, std::wstring* text) const;
  bool EditStyleToText(DWORD style, std::wstring* text) const;
  bool ComboBoxStyleToText(DWORD style, std::wstring* text) const;
  bool ListBoxStyleToText(DWORD style, std::wstring* text) const;
  bool ScrollBarStyleToText(DWORD style, std::wstring* text) const;

  size_t GetEntryCount() const { return m_index.size(); }

  // The process-wide instance, made and dropped by the GUI utilities;
  // null while there is none. Every user checks it first.
  static COVStringAndIntTable* GetInstance();
  static void SetInstance(COVStringAndIntTable* table);

 private:
  std::vector<Entry> m_index;  // sorted by name (ordinal) after construction
  std::vector<Entry> m_windowStyles, m_buttonStyles, m_staticStyles, m_editStyles, m_comboStyles, m_listStyles,
      m_scrollStyles;
};
