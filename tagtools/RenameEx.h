#pragma once
// CRenameEx: the multi-rename engine. A mask, a text with placeholders in
// square brackets, becomes a new file name for each record of a list: from
// the record's name, its tags, its creation or modification time, its
// library categories, a running counter and the user's abbreviation list.
// The engine never touches a file; it builds names and full paths, and its
// callers rename.
//
// Placeholders (letters in any case; the letter right after "[" selects):
//   [N] name without extension   [T] title   [A] artist   [B] album
//   [G] genre   [P] year   [R] track ([R0], [R00] zero-padded)   [C] counter
//   [O] library categories ([O,] joined by ",")   [K...] abbreviations
//   [hms] time of day ([hms-] 13-05-09)   [YMD], [D.M.Y] date
// A second letter equal to the field letter changes the case ([TT] capitals,
// [Tt] small letters). Numbers and dashes choose a part: [N5], [N5-], [N-5],
// [N3-17], [N-20-xyz]. "[[" is kept as it stands; "]]" inside a placeholder
// or a "[" without "]" is a syntax error.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "tagtools/HashOrderMap.h"

class CFileInfo;
class CFileInfoArray;

// One item whose name the engine builds.
class CRenameCB {
 public:
  virtual CFileInfo* GetFileInfo() = 0;
  virtual void SetFileInfo(const std::shared_ptr<CFileInfo>& record) = 0;
  virtual void SetFileInfo(CFileInfo* record) = 0;
  // The index the counter placeholder reads; the owner may rewrite it.
  virtual int& Index() = 0;
  // The engine is done with the item.
  virtual void Release() = 0;

 protected:
  virtual ~CRenameCB() = default;
};

// The engine's own item: a copy of the caller's record, taken when the item
// is made, and its index.
class CRenameFileItem : public CRenameCB {
 public:
  CRenameFileItem(const CFileInfo& record, int index);
  CFileInfo* GetFileInfo() override { return m_pRecord.get(); }
  void SetFileInfo(const std::shared_ptr<CFileInfo>& record) override { m_pRecord = record; }
  void SetFileInfo(CFileInfo* record) override;
  int& Index() override { return m_nIndex; }
  void Release() override { delete this; }

 private:
  ~CRenameFileItem() override = default;
  std::shared_ptr<CFileInfo> m_pRecord;
  int m_nIndex;
};

// The built-in masks by preset type: 0 "[N]", 2 "[R0]-[T]", 3 "[B]-[T]",
// 4 "[B]-[R0]-[T]", 5 "[A]-[B]-[R0]-[T]", 6 "[R0]-[A]-[T]", 7 "[A]-[T]"; any
// other type leaves the text as it is.
void GetDefaultRenameMask(OvOSAL::OvString& text, int type);

class CRenameEx {
 public:
  // Result codes of BuildName, NextName and NextRename.
  enum : int {
    eNameBuilt = 0,
    eUnknownPlaceholder = 1,  // the name holds the placeholder's text
    eMaskSyntaxError = 2,     // the name is empty
    eNoFurtherItem = 3,
    eNoStem = 4,  // NextRename: nothing before the extension; NextName: a counter for a name without "."
  };
  // The dialog link's message number (a request is sent, the result posted).
  static constexpr UINT kDialogLinkMessage = 32868;
  static constexpr int kChoiceBufferEntries = 256;

  // One item per record, index = position in the list.
  explicit CRenameEx(const CFileInfoArray& records);
  // No items (the owner appends its own); the dialog's button table when
  // `withButtons` is true.
  explicit CRenameEx(bool withButtons);
  CRenameEx(const CRenameEx&) = delete;
  CRenameEx& operator=(const CRenameEx&) = delete;
  // Saves a changed abbreviation list and releases every item.
  ~CRenameEx();

  // Always true; an empty text for none. Parses the mask and clears the
  // names-unique mark.
  bool SetMask(const wchar_t* text);
  const OvOSAL::OvString& GetMask() const { return m_sMask; }
  bool HasSyntaxError() const { return m_bSyntaxError; }
  // The mask's placeholders, brackets included, in their order.
  const std::vector<OvOSAL::OvString>& GetPlaceholders() const { return m_Placeholders; }
  OvOSAL::OvString SetDefaultMask(int type);

  int BuildName(CRenameCB* item, OvOSAL::OvString& name);
  // With a counter above 0 the name becomes stem_NN.ext, NN padded to the
  // digits of the item count. A null item takes the one under the cursor
  // and moves the cursor on.
  int NextName(CRenameCB* item, OvOSAL::OvString& name, int counter);
  // The new and the old full path of an item (the new name replaces file
  // name and extension of the record's path).
  int NextRename(CRenameCB* item, OvOSAL::OvString& newPath, OvOSAL::OvString& oldPath, int counter);
  // The new name of a record for a job: the counter -1 for none, else the
  // number goes, zero-padded, before the extension.
  int BuildNumberedName(CRenameCB* item, OvOSAL::OvString& name, int number);
  void ResetIteration();
  // The first item whose record's path equals the record's, ignoring case;
  // the cursor is left behind it. Null when none.
  CRenameCB* FindItem(const CFileInfo* record);

  // True when every item gets a name and no two names are equal (exact
  // comparison); the result is also kept as the names-unique mark.
  bool CheckNamesUnique();
  bool NamesUnique() const { return m_bNamesUnique; }
  bool PrepareNames() { return CheckNamesUnique(); }
  bool HasDistinctNames() const { return NamesUnique(); }

  // Inserts the placeholder of a dialog button at the caret; returns the
  // mask.
  OvOSAL::OvString InsertPlaceholder(UINT buttonId, int caret);

  void AppendItem(CRenameCB* item);
  int GetFileCount() const { return static_cast<int>(m_Items.size()); }
  const std::list<CRenameCB*>& GetItems() const { return m_Items; }

  int GetCounterStart() const { return m_nCounterStart; }
  void SetCounterStart(int start) { m_nCounterStart = start; }
  int GetCounterDigits() const { return m_nCounterDigits; }
  void SetCounterDigits(int digits) { m_nCounterDigits = digits; }
  bool GetUseCreationTime() const { return m_bUseCreationTime; }
  void SetUseCreationTime(bool on) { m_bUseCreationTime = on; }
  void SetDialogLink(HWND window, UINT message) {
    m_hLinkWindow = window;
    m_nLinkMessage = message;
  }

  // ---- abbreviations ----
  CHashOrderMap& GetAbbreviations() { return m_Abbreviations; }
  void SetAbbreviationsModified(bool modified) { m_bAbbreviationsModified = modified; }
  bool AreAbbreviationsModified() const { return m_bAbbreviationsModified; }
  const OvOSAL::OvString& GetAbbreviationSelection() const { return m_sAbbreviationSelection; }
  int GetFirstAbbreviationIndex() const { return m_nFirstAbbreviation; }
  // Section "MRAbbrevList" of the per-user program ini.
  void LoadAbbreviations();
  void SaveAbbreviations();
  // "1,2,...,n" for n entries; empty for none.
  OvOSAL::OvString AllAbbreviations() const;
  void SelectAbbreviations();
  void ApplyAbbreviations(OvOSAL::OvString& name) const;
  // An abbreviation entry and the order in which chosen entries apply: the
  // longer replaced text first.
  struct SAbbreviationEntry {
    OvOSAL::OvString abbreviation, text;
  };
  static bool CompareAbbreviationLength(const SAbbreviationEntry& a, const SAbbreviationEntry& b);
  // Where the phrase's words occur one after the other in the text
  // (ignoring case, runs of delimiters between them allowed); -1 for none.
  static int FindPhrase(const wchar_t* text, const wchar_t* phrase, int& length);

  // ---- placeholders ----
  // The library categories of a file for [O]; without a source a file has
  // none.
  using CategorySource = std::vector<OvOSAL::OvString> (*)(const OvOSAL::OvString& path);
  static void SetCategorySource(CategorySource source);

 private:
  void Init();
  void ParseMask();
  // false for an unrecognised placeholder.
  bool ExpandPlaceholder(CRenameCB* item, const OvOSAL::OvString& placeholder, OvOSAL::OvString& value) const;
  static OvOSAL::OvString GetPlaceholderRange(const OvOSAL::OvString& placeholder, int from,
                                              const OvOSAL::OvString& value);
  int AdjustInsertPosition(int caret) const;
  CRenameCB* TakeItem(CRenameCB* item);
  int CounterDigitsOfItems() const;

  std::map<UINT, OvOSAL::OvString> m_Buttons;
  std::list<CRenameCB*> m_Items;
  std::list<CRenameCB*>::iterator m_Cursor;
  OvOSAL::OvString m_sMask;
  std::vector<OvOSAL::OvString> m_Placeholders;
  CHashOrderMap m_Abbreviations;
  bool m_bAbbreviationsModified = false;
  OvOSAL::OvString m_sAbbreviationSelection;
  int m_nFirstAbbreviation = -1;
  HWND m_hLinkWindow = nullptr;
  UINT m_nLinkMessage = 0;
  bool m_bUseCreationTime = false;
  bool m_bSyntaxError = false;
  int m_nCounterStart = 1;
  int m_nCounterDigits = 2;
  bool m_bNamesUnique = false;
};
