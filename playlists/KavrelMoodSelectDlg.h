#pragma once
// CKavrelMoodSelectDlg: where the user sets up a similarity playlist before
// the generator runs: like the selected titles (with a progression rule) or
// by one of four moods, with the list's length, the title length limits,
// artist and album variety, the recently-played rule and a genre filter.
// The dialog edits a CPLGenParameters in place; every change is applied at
// once, so the parameters keep it also when the user cancels (the caller
// then does not store them). It has a simple and an advanced layout;
// switching ends the dialog and RunMoodSelectDialog opens it again in the
// other one with the same mode.

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class CFileInfo;
class CFileInfoArray;
class CPLGenParameters;

class CKavrelMoodSelectDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32612,
    IDC_RD_REF_TITLE = 7097,
    IDC_RD_CHEERFUL = 7098,
    IDC_RD_SAD = 7099,
    IDC_RD_EXCITED = 7100,
    IDC_RD_QUIET = 7101,
    IDC_BTN_ADVANCE = 7087,
    IDC_BTN_EASY = 7113,
    IDC_BTN_OK = 7049,
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT4 = 5835,
    IDC_STC_TXT5 = 5836,
    IDC_STC_TXT6 = 5837,
    IDC_STC_TXT7 = 5839,
    IDC_STC_BOX1 = 5867,
    IDC_STC_BOX2 = 5868,
    IDC_STC_BOX3 = 5869,
    IDC_STC_BOX4 = 6093,
    IDC_STC_BOX5 = 6094,
    IDC_STC_GROUP_MOOD = 7046,
    IDC_STC_TEXT_CHEERFUL = 7043,
    IDC_STC_TXT_SAD = 7044,
    IDC_STC_TXT_EXCITED = 7045,
    IDC_STC_TXT_QUIET = 7042,
    IDC_STC_TXT_SEL = 7048,
    IDC_STC_TXT_MOOD = 7047,
    IDC_EDT_COUNT = 7093,
    IDC_CB_COUNT_TYPE = 7094,
    IDC_RD_SIM_TO_FIRST = 7102,
    IDC_RD_SIM_TO_PREV = 7103,
    IDC_RD_SIM_TO_PREV_MOOD = 7104,
    IDC_CHK_CHANGE_MOOD_LIST = 7105,
    IDC_CHK_MIN = 7106,
    IDC_CHK_MAX = 7107,
    IDC_EDT_MIN = 7108,
    IDC_EDT_MAX = 7109,
    IDC_SPIN_MIN = 7110,
    IDC_SPIN_MAX = 7111,
    IDC_CHK_LAST_PLAYED = 7112,
    IDC_CHK_IGNORE_ARTIST = 7221,
    IDC_CHK_IGNORE_ALBUM = 7222,
    IDC_CHK_FILTER_GENRE = 7231,
    IDC_GENRE = 1876,
  };
  enum : UINT {
    kStrCountTypes = 60133,   // "Titel;Minuten;MBytes;Audio-CD;Daten-CD;Daten-DVD"
    kStrNoTitle = 60140,      // "Kein Titel ausgewählt"
    kStrTitlesChosen = 60167, // "%d Titel ausgewählt"
    kStrTitleOf = 60168,      // "%s von %s"
  };
  // The modes: none chosen yet, like the reference title, one of the moods.
  enum EMode : int { eModeNone = 0, eModeReference = 1, eModeCheerful = 2, eModeSad = 3, eModeExcited = 4,
                     eModeQuiet = 5 };

  // `parameters` is edited in place and not owned; `selection` (or null)
  // gives the reference title: its first audio entry.
  CKavrelMoodSelectDlg(CPLGenParameters* parameters, bool simple, int mode, const CFileInfoArray* selection,
                       CWnd* parent);
  ~CKavrelMoodSelectDlg() override;

  // Runs the dialog, reopening it in the other layout on the switch
  // buttons; the result of the last run (IDOK, IDCANCEL).
  static INT_PTR RunMoodSelectDialog(CPLGenParameters& parameters, const CFileInfoArray* selection, CWnd* parent);

  const wchar_t* GetLayoutFileName() const override;
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  int GetMode() const { return m_nMode; }
  bool IsSimple() const { return m_bSimple; }
  CFileInfo* GetReferenceFile() const { return m_pReference; }
  const OvOSAL::OvString& GetSelectionText() const { return m_strSelection; }

  // Reads the controls into the dialog's values and those into the
  // parameters.
  void Apply();
  // One of the mood radios (IDC_RD_CHEERFUL..IDC_RD_QUIET) or the reference
  // radio, as a click on it does.
  void ChooseMode(UINT radio);
  // The key of a mood mode (2..5) in the parameter set; 0 for others.
  static int MoodKeyOfMode(int mode);
  static OvOSAL::OvString Text(UINT id);

  // Whether the left Ctrl key is held (combines moods); replaced by tests.
  using ControlKeyProbe = bool (*)();
  static void SetControlKeyProbe(ControlKeyProbe probe);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ReadControls();
  void ShowValues();
  // The steps of OnInitDialog: the simple layout without the advanced part,
  // the reference title's text, genres and completion (or the mood chosen
  // without one), the mood-list switch's label and the length spins.
  void ShowSimpleLayout();
  void ShowReference();
  void ShowNoReference();
  void LabelMoodListSwitch();
  void SetUpLengthSpins();
  void EnableLengthControls();
  void OnCountTypeChanged();
  void OnMinutesChanged(UINT edit);
  void ChooseMood(int mode);
  void FillCountTypes();
  void FillGenres();
  void ShowItem(UINT id, bool show);
  void EnableItem(UINT id, bool enable);
  void EndWith(int result);

  CPLGenParameters* m_pParameters;
  bool m_bSimple;
  int m_nMode;
  CFileInfo* m_pReference = nullptr;
  OvOSAL::OvString m_strGenre;
  OvOSAL::OvString m_strSelection;
  unsigned m_nCount = 25;
  int m_nMinMinutes = 2;
  int m_nMaxMinutes = 8;
  bool m_bMinOn = false;
  bool m_bMaxOn = false;
  int m_nSelectedTitles = 0;
  bool m_bMoodListChanges = false;
  int m_nProgression = -1;
  bool m_bRecentlyPlayed = false;
  bool m_bIgnoreArtist = false;
  bool m_bIgnoreAlbum = false;
  bool m_bFilterGenre = false;
  bool m_bShowing = false;
};

// What the dialog takes from the program above it: the main window that
// the generator's dialog opens over, and the product's feature strings
// (38 and 39 name the mood list on its switch). The program installs them
// at start; without them the generator's dialog has no owner and the
// switch names no product.
struct KavrelMoodProgram {
  CWnd* (*mainWindow)() = nullptr;
  OvOSAL::OvString (*featureString)(int id) = nullptr;
};
void SetKavrelMoodProgram(const KavrelMoodProgram& program);

// The generator's dialog as the main window's generate command runs it
// (SetPLGenSettingsDialog in the program's main), over the main window:
// true for OK.
bool RunPLGenMoodDialog(CPLGenParameters& parameters, const CFileInfoArray* selection);
