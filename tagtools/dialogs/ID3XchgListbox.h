#pragma once
// The comparison list of "Alle ersetzen...": one row per file the tag search
// found, with the field's value before and after the replacement and the
// file's folder, on the player's list base. Each row keeps its own copy of
// the file's record. GUI thread only.

#include <string>
#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"

class CID3XchgItem : public CMVJorvoItem {
 public:
  enum : int { kBefore = 0, kAfter = 1, kFolder = 2 };
  // Copies the record.
  CID3XchgItem(const CFileInfo& record, const std::wstring& newValue, int field);
  const std::wstring& GetNewValue() const { return m_newValue; }
  int GetField() const { return m_field; }
  // 0 the field's present value, 1 the new value, 2 the record's folder;
  // nothing without a record.
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  // The folder ends with a path ellipsis, the others with an end ellipsis.
  UINT GetColumnFormat(int kind) override;
  // A column sorts by its cell text.
  bool GetSortKey(int kind, wchar_t* buffer, int size) override;
  std::wstring GetCellText(int kind);

 private:
  std::wstring m_newValue;
  int m_field;
};

class CID3XchgListbox : public CJorvoBaseListbox {
 public:
  // The hidden first column, "Vorher" (300), "Nachher" (300) and "Pfad"
  // (390); view style 2, the skin's image list 0, the main window's font.
  void SetupColumns();
  std::vector<CID3XchgItem*> GetXchgItems();
  // Takes the selected rows out (and destroys them); the number taken.
  int RemoveSelectedRows();
};
