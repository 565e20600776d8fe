#pragma once
// CArtistCleanDlg: "Künstlernamen korrigieren". Walks the library's groups
// of artist names that are written differently (ArtistMatching.h) one
// after the other; the user keeps the spellings to correct selected, types
// or picks the correct name, and "Übernehmen" writes it into every audio
// file of those spellings and into the library.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyboardHandler.h"
#include "skin/treelist/TreeListBaseListbox.h"

class CContentView;
class CID3ArtistList;
class CID3ArtistCollection;
class CID3BaseCollection;
class CID3Item;
class CKeyToCommandMap;

class CArtistCleanDlg : public CJorvoDlg, public CKeyboardHandler<CArtistCleanDlg> {
 public:
  enum : UINT {
    IDD = 1422,
    IDC_STC_TXT1 = 5830, IDC_STC_TXT2 = 5832, IDC_STC_BOX1 = 5867, IDC_NEW_ARTIST_NAME = 6257,
    IDC_SKIP_PREV = 6259, IDC_SKIP_NEXT = 6260, IDC_ARTIST_LIST = 6261, ID_HELP_BUTTON = 57670
  };
  // The message texts by their numbers.
  static const wchar_t* MessageText(UINT id);
  // Questions and notes of the dialog; by default the program's message box.
  using MessageShower = int (*)(const wchar_t* text, UINT id, UINT flags);
  static void SetMessageShower(MessageShower shower);

  // `all` (the library's artists) is taken (counted); `startArtist` null or empty: start at the
  // first group in name order.
  CArtistCleanDlg(CID3BaseCollection* all, const wchar_t* startArtist, CWnd* parent);
  ~CArtistCleanDlg() override;
  static void RegisterResources();
  // "SkipLeft" (LeftArrow) and "SkipRight" (RightArrow) post "<<" and
  // ">>", "CloseSelectedItem" (ESC) closes, "EnterOnActSel" (ENTER)
  // applies the name.
  static void FillKeyMap(CKeyToCommandMap& map);
  static CKeyToCommandMap& GetStaticKeyToCommandMap();

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ArtistCleaningDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // direction 0 the previous group, 1 the next, else the group shown anew.
  bool ShowGroup(int direction);
  CID3Item* FindNextGroup(CID3Item* start, bool makeCurrent);
  CID3Item* FindPrevGroup(CID3Item* start, bool makeCurrent);
  bool IsShown(const CID3Item* item, bool lookInList) const;
  bool ApplyName(bool& stay);
  const std::wstring& GetNewName() const { return m_sNewName; }
  // The list of the group's spellings (made with the dialog's window).
  CID3ArtistList* GetArtistList() const { return m_pList; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The arrow keys (also those the list hands on) take the focus row's
  // name once the list has moved.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CID3Item* FindGroup(CID3Item* start, bool makeCurrent, bool forward);
  void SetCurrent(CID3Item* item);
  void ClearList();
  void OnArtistSelChange();
  // "<<" and ">>": the group before or after (closing after the last).
  void OnSkipPrev();
  void OnSkipNext();
  void ReadControls();
  void WriteControls();
  void CreateList();

  // The list's selection notice: the focus row's name becomes the new name.
  class CListEvents : public COV_OVTLCBaseListboxListener {
   public:
    explicit CListEvents(CArtistCleanDlg& dialog) : m_dialog(dialog) {}
    bool OnSelectionChanged(COV_Sender&, int) override {
      if (!m_dialog.m_bFilling) m_dialog.OnArtistSelChange();
      return false;
    }

   private:
    CArtistCleanDlg& m_dialog;
  };

  CID3BaseCollection* m_pAll = nullptr;    // counted
  CID3Item* m_pCurrent = nullptr;          // counted
  CID3BaseCollection* m_pGroup = nullptr;  // counted
  CID3ArtistList* m_pList = nullptr;       // counted
  CListEvents m_events{*this};
  std::wstring m_sNewName;
  bool m_bVisited = false;
  bool m_bStartFound = false;
  bool m_bFailed = false;
  bool m_bFilling = false;
};

// Command 32667 ("Künstlernamen korrigieren..."): on the active files view's
// selection (its first artist starts the walk), modal over `mainWindow`.
// Nothing without a files view or selection, or when the library's artists
// cannot be loaded.
void OpenArtistCleanup(CContentView* activeView, CWnd* mainWindow);
