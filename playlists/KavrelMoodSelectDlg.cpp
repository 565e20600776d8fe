/*
 * Asks the user what an automatic playlist should be based on, a selected title or one or more
 * moods, and writes the answers into a CPLGenParameters object. Values travel in a circle: the
 * constructor loads the members from the parameters, ShowValues puts them into the controls,
 * ReadControls takes them back and Apply stores them. Clicks on modes and options call Apply at
 * once, so the parameters change while the dialog is open, whatever result it ends with. The
 * simple and the advanced layout are two runs of the same dialog; RunMoodSelectDialog carries only
 * the layout and the mode between them, the rest passes through the parameters. m_bShowing marks
 * changes the code makes itself, so that their notices are not taken for the user's.
 */
#include "playlists/KavrelMoodSelectDlg.h"

#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "appgui/AutoComplete.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "playlists/PLGenParameters.h"
#include "scanning/OrvelFM.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// Set once at the program's start, read on the GUI thread.
KavrelMoodProgram g_program;

using Dlg = CKavrelMoodSelectDlg;

// The order of the units in the first string matters: FillCountTypes adds them in this order, and
// the index in the box is what Apply stores as SizeUnit. The placeholders of the other strings
// must keep their order and kind, as ShowReference formats with them.
const sonvera::win32::StringResource kStrings[] = {
    {Dlg::kStrCountTypes, L"Titel;Minuten;MBytes;Audio-CD;Daten-CD;Daten-DVD"},
    {Dlg::kStrNoTitle, L"Kein Titel ausgew\u00e4hlt"},
    {Dlg::kStrTitlesChosen, L"%d Titel ausgew\u00e4hlt"},
    {Dlg::kStrTitleOf, L"%s von %s"},
};

// The controls the simple layout does without.
const UINT kAdvancedOnly[] = {Dlg::IDC_BTN_EASY,       Dlg::IDC_STC_BOX1,         Dlg::IDC_STC_BOX2,
                              Dlg::IDC_STC_BOX3,       Dlg::IDC_STC_BOX4,         Dlg::IDC_STC_TXT5,
                              Dlg::IDC_STC_TXT6,       Dlg::IDC_STC_TXT7,         Dlg::IDC_SPIN_MIN,
                              Dlg::IDC_SPIN_MAX,       Dlg::IDC_EDT_MIN,          Dlg::IDC_EDT_MAX,
                              Dlg::IDC_CHK_MIN,        Dlg::IDC_CHK_MAX,          Dlg::IDC_CHK_CHANGE_MOOD_LIST,
                              Dlg::IDC_CHK_LAST_PLAYED, Dlg::IDC_RD_SIM_TO_FIRST, Dlg::IDC_RD_SIM_TO_PREV,
                              Dlg::IDC_RD_SIM_TO_PREV_MOOD, Dlg::IDC_CHK_IGNORE_ALBUM, Dlg::IDC_CHK_IGNORE_ARTIST,
                              Dlg::IDC_CHK_FILTER_GENRE, Dlg::IDC_GENRE};

// The template is the advanced layout; the simple one ends above the
// advanced part, its buttons moved up to there.
constexpr short kAdvancedTop = 138;
// The advanced part takes 178 dialog units, so the buttons stand at 138 + 178 = 316 and the whole
// dialog is 338 units high. ShowSimpleLayout takes the same difference off again, so both
// constants must follow any change to the height of the advanced part.
constexpr short kButtonsTop = kAdvancedTop + 178;

// Called by the constructor and by Text, since a string may be asked for before any dialog exists;
// call_once makes the later calls do nothing.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    constexpr auto& Item = res::ChildControl;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // These radios do not switch themselves when clicked: ChooseMode sets the marks, so a refused
    // choice leaves the old mark standing. The progression radios further down are automatic ones.
    const DWORD radio = BS_RADIOBUTTON | WS_VISIBLE | WS_TABSTOP;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    const DWORD text = SS_LEFT | WS_VISIBLE;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    // ES_NUMBER lets only digits be typed, but it sets no upper limit; ReadControls checks the
    // range of the minutes.
    const DWORD edit = ES_LEFT | ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    // UDS_SETBUDDYINT makes the spin write its position into the edit, which raises EN_CHANGE
    // there. There is no automatic buddy style, so SetUpLengthSpins has to pair each spin with its
    // edit.
    const DWORD spin = UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_VISIBLE;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = kButtonsTop + 22;
    d.title = L"Playliste automatisch erstellen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The skin's caption band takes the top of the client area.
    d.items = {
        Item(Dlg::IDC_STC_GROUP_MOOD, L"Button", L"Grundlage der Playliste", group, 7, 20, 286, 90),
        Item(Dlg::IDC_STC_TXT_SEL, L"Static", L"Titel, die der Auswahl \u00e4hneln:", text, 14, 32, 270, 9),
        Item(Dlg::IDC_RD_REF_TITLE, L"Button", L"\u00c4hnlich wie", radio | WS_GROUP, 14, 43, 66, 10),
        Item(Dlg::IDC_STC_TXT4, L"Static", L"", text | SS_ENDELLIPSIS, 84, 44, 202, 9),
        Item(Dlg::IDC_STC_TXT_MOOD, L"Static", L"Oder Titel einer Stimmung (Strg: mehrere Stimmungen):", text, 14,
             58, 270, 9),
        Item(Dlg::IDC_RD_CHEERFUL, L"Button", L"Fr\u00f6hlich", radio, 14, 70, 56, 10),
        Item(Dlg::IDC_STC_TEXT_CHEERFUL, L"Static", L"heitere, beschwingte Titel", text, 72, 71, 86, 9),
        Item(Dlg::IDC_RD_SAD, L"Button", L"Traurig", radio, 160, 70, 46, 10),
        Item(Dlg::IDC_STC_TXT_SAD, L"Static", L"melancholische Titel", text, 208, 71, 80, 9),
        Item(Dlg::IDC_RD_EXCITED, L"Button", L"Aufgeregt", radio, 14, 86, 56, 10),
        Item(Dlg::IDC_STC_TXT_EXCITED, L"Static", L"schnelle, kraftvolle Titel", text, 72, 87, 86, 9),
        Item(Dlg::IDC_RD_QUIET, L"Button", L"Ruhig", radio, 160, 86, 46, 10),
        Item(Dlg::IDC_STC_TXT_QUIET, L"Static", L"leise, entspannte Titel", text, 208, 87, 80, 9),
        Item(Dlg::IDC_STC_BOX5, L"Button", L"L\u00e4nge", group, 7, 112, 286, 26),
        Item(Dlg::IDC_STC_TXT1, L"Static", L"L\u00e4nge der Playliste:", text, 14, 123, 80, 9),
        Item(Dlg::IDC_EDT_COUNT, L"Edit", L"", edit, 96, 121, 40, 14),
        Item(Dlg::IDC_CB_COUNT_TYPE, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 140,
             121, 80, 80),
        // The advanced part.
        Item(Dlg::IDC_STC_BOX1, L"Button", L"Weitere Titel", group, 7, kAdvancedTop, 286, 58),
        Item(Dlg::IDC_RD_SIM_TO_FIRST, L"Button", L"\u00e4hnlich dem ersten Titel",
             BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 14, kAdvancedTop + 11, 130, 10),
        Item(Dlg::IDC_RD_SIM_TO_PREV, L"Button", L"\u00e4hnlich dem vorigen Titel", BS_AUTORADIOBUTTON | WS_VISIBLE,
             150, kAdvancedTop + 11, 136, 10),
        Item(Dlg::IDC_RD_SIM_TO_PREV_MOOD, L"Button", L"in der Stimmung des vorigen Titels",
             BS_AUTORADIOBUTTON | WS_VISIBLE, 14, kAdvancedTop + 24, 200, 10),
        Item(Dlg::IDC_CHK_CHANGE_MOOD_LIST, L"Button", L"Stimmungen abwechselnd w\u00e4hlen%s", check | WS_GROUP, 14,
             kAdvancedTop + 38, 270, 10),
        Item(Dlg::IDC_STC_BOX2, L"Button", L"Titell\u00e4nge", group, 7, kAdvancedTop + 60, 286, 42),
        Item(Dlg::IDC_CHK_MIN, L"Button", L"Mindestens", check, 14, kAdvancedTop + 72, 60, 10),
        Item(Dlg::IDC_EDT_MIN, L"Edit", L"", edit, 76, kAdvancedTop + 69, 30, 14),
        Item(Dlg::IDC_SPIN_MIN, UPDOWN_CLASSW, L"", spin, 106, kAdvancedTop + 69, 10, 14),
        Item(Dlg::IDC_STC_TXT5, L"Static", L"Minuten", text, 120, kAdvancedTop + 72, 40, 9),
        Item(Dlg::IDC_CHK_MAX, L"Button", L"H\u00f6chstens", check, 14, kAdvancedTop + 87, 60, 10),
        Item(Dlg::IDC_EDT_MAX, L"Edit", L"", edit, 76, kAdvancedTop + 84, 30, 14),
        Item(Dlg::IDC_SPIN_MAX, UPDOWN_CLASSW, L"", spin, 106, kAdvancedTop + 84, 10, 14),
        Item(Dlg::IDC_STC_TXT6, L"Static", L"Minuten", text, 120, kAdvancedTop + 87, 40, 9),
        Item(Dlg::IDC_STC_BOX3, L"Button", L"Abwechslung", group, 7, kAdvancedTop + 104, 286, 38),
        Item(Dlg::IDC_CHK_LAST_PLAYED, L"Button", L"Zuletzt gespielte Titel meiden", check, 14, kAdvancedTop + 113,
             270, 10),
        Item(Dlg::IDC_CHK_IGNORE_ARTIST, L"Button", L"K\u00fcnstler nicht wiederholen", check, 14,
             kAdvancedTop + 127, 130, 10),
        Item(Dlg::IDC_CHK_IGNORE_ALBUM, L"Button", L"Alben nicht wiederholen", check, 150, kAdvancedTop + 127, 130,
             10),
        Item(Dlg::IDC_STC_BOX4, L"Button", L"Genre", group, 7, kAdvancedTop + 144, 286, 30),
        Item(Dlg::IDC_CHK_FILTER_GENRE, L"Button", L"Nur das Genre", check, 14, kAdvancedTop + 157, 70, 10),
        Item(Dlg::IDC_GENRE, L"ComboBox", L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE,
             90, kAdvancedTop + 155, 130, 100),
        Item(Dlg::IDC_STC_TXT7, L"Static", L"", text, 224, kAdvancedTop + 157, 60, 9),
        // The buttons.
        Item(Dlg::IDC_BTN_ADVANCE, L"Button", L"Erweitert >>", push, 7, kButtonsTop, 60, 14),
        Item(Dlg::IDC_BTN_EASY, L"Button", L"<< Einfach", push, 7, kButtonsTop, 60, 14),
        Item(Dlg::IDC_BTN_OK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 180, kButtonsTop, 54, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 239, kButtonsTop, 54, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(Dlg::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The high bit tells that the key is down now; the other bits are masked out. The right control
// key does not count.
bool LeftControlHeld() { return (::GetAsyncKeyState(VK_LCONTROL) & 0x8000) != 0; }

// When set, this answers in place of the keyboard whether a mood is to be added to the ones
// already chosen.
Dlg::ControlKeyProbe g_controlProbe = nullptr;

void Count(OvCRM::CJorvoCrmInt& counter) {
  ++counter;
  counter.Save();
}

// In the order of the modes: OnInitDialog reads entry mode - 1, so a new mode needs its radio at
// the matching place.
const UINT kModeRadios[] = {Dlg::IDC_RD_REF_TITLE, Dlg::IDC_RD_CHEERFUL, Dlg::IDC_RD_SAD, Dlg::IDC_RD_EXCITED,
                            Dlg::IDC_RD_QUIET};

}  // namespace

OvString CKavrelMoodSelectDlg::Text(UINT id) {
  RegisterResources();
  OvString text;
  text.LoadStringW(id);
  return text;
}

void CKavrelMoodSelectDlg::SetControlKeyProbe(ControlKeyProbe probe) { g_controlProbe = probe; }

// Gives 0 for the modes that are no mood. The callers here pass only the four mood modes, so that
// 0 does not reach SetMood.
int CKavrelMoodSelectDlg::MoodKeyOfMode(int mode) {
  switch (mode) {
    case eModeCheerful: return PLGEN_MOOD_CHEERFUL;
    case eModeSad: return PLGEN_MOOD_SAD;
    case eModeExcited: return PLGEN_MOOD_EXCITED;
    case eModeQuiet: return PLGEN_MOOD_QUIET;
    default: return 0;
  }
}

// Takes the starting values from the parameters and looks for the reference title. The window does
// not exist yet, so nothing here may touch a control. Null parameters leave the members at their
// defaults, and Apply then stores nothing.
CKavrelMoodSelectDlg::CKavrelMoodSelectDlg(CPLGenParameters* parameters, bool simple, int mode,
                                           const CFileInfoArray* selection, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pParameters(parameters), m_bSimple(simple), m_nMode(mode) {
  RegisterResources();
  if (m_pParameters != nullptr) {
    const CPLGenParameters& p = *m_pParameters;
    m_nCount = p.Size > 0 ? static_cast<unsigned>(p.Size) : 0u;
    // Whole minutes only: 90000 ms becomes 1, which Apply writes back as 60000.
    m_nMinMinutes = p.MinTitleLen / 60000;
    m_nMaxMinutes = p.MaxTitleLen / 60000;
    m_bMinOn = (p.InternFlags & PLGEN_MIN_LENGTH) != 0;
    m_bMaxOn = (p.InternFlags & PLGEN_MAX_LENGTH) != 0;
    m_bRecentlyPlayed = (p.InternFlags & PLGEN_AVOID_RECENT) != 0;
    // Read from LastRule4Ref and not from ProgressionRule, because choosing a mood overwrites
    // ProgressionRule with eByMood; the progression the user had picked survives only here.
    m_nProgression = p.LastRule4Ref;
    m_bMoodListChanges = p.LirumMoodRandom;
    m_bIgnoreArtist = p.IgnoreArtist;
    m_bIgnoreAlbum = p.IgnoreAlbum;
    m_bFilterGenre = p.HasFilterGenre;
    m_strGenre = p.FilterGenre;
  }
  if (selection != nullptr && selection->GetCount() > 0) {
    // Counts the whole selection, also entries that cannot serve as the reference. The loop below
    // takes the first entry of media class 1; if there is none, m_pReference stays null and the
    // dialog offers moods only.
    m_nSelectedTitles = selection->GetCount();
    for (int i = 0; i < selection->GetCount(); ++i) {
      CFileInfo* entry = selection->GetAt(i);
      if (entry == nullptr) continue;
      const int type = COrvelFM::GetFileTypeOfPath(entry->GetPath());
      if (COrvelFM::GetMediaClass(static_cast<UINT>(type)) != 1) continue;
      m_pReference = entry;
      // This reference is held until the destructor, so the title stays valid even if the
      // selection lets go of it.
      m_pReference->AddRef();
      break;
    }
  }
  // Every dialog starts without moods, also one reopened after a change of layout. The mood of the
  // mode passed in comes back through ChooseMood or through the last step of Apply.
  if (m_pParameters != nullptr) m_pParameters->ClearMoods();
  EnableHelp(true);
  SetHelpTopicName(L"KavrelMoodSelect");
}

CKavrelMoodSelectDlg::~CKavrelMoodSelectDlg() {
  if (m_pReference != nullptr) m_pReference->Release();
}

const wchar_t* CKavrelMoodSelectDlg::GetLayoutFileName() const {
  return m_bSimple ? L"Dialogs\\LirumMoodSelectEasy.ini" : L"Dialogs\\LirumMoodSelect.ini";
}

// Registers each control under its name with its id. A control added to the template needs a row
// here as well, or it is not registered.
void CKavrelMoodSelectDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kNames[] = {
      {L"IDCANCEL", IDCANCEL},
      {L"IDC_RD_REF_TITLE", IDC_RD_REF_TITLE},
      {L"IDC_RD_CHEERFUL", IDC_RD_CHEERFUL},
      {L"IDC_RD_SAD", IDC_RD_SAD},
      {L"IDC_RD_EXCITED", IDC_RD_EXCITED},
      {L"IDC_RD_QUIET", IDC_RD_QUIET},
      {L"IDC_BTN_ADVANCE", IDC_BTN_ADVANCE},
      {L"IDC_BTN_EASY", IDC_BTN_EASY},
      {L"IDC_BTN_OK", IDC_BTN_OK},
      {L"IDC_STC_TXT1", IDC_STC_TXT1},
      {L"IDC_STC_TXT4", IDC_STC_TXT4},
      {L"IDC_STC_TXT5", IDC_STC_TXT5},
      {L"IDC_STC_TXT6", IDC_STC_TXT6},
      {L"IDC_STC_TXT7", IDC_STC_TXT7},
      {L"IDC_STC_BOX1", IDC_STC_BOX1},
      {L"IDC_STC_BOX2", IDC_STC_BOX2},
      {L"IDC_STC_BOX3", IDC_STC_BOX3},
      {L"IDC_STC_BOX4", IDC_STC_BOX4},
      {L"IDC_STC_BOX5", IDC_STC_BOX5},
      {L"IDC_STC_GROUP_MOOD", IDC_STC_GROUP_MOOD},
      {L"IDC_STC_TEXT_CHEERFUL", IDC_STC_TEXT_CHEERFUL},
      {L"IDC_STC_TXT_SAD", IDC_STC_TXT_SAD},
      {L"IDC_STC_TXT_EXCITED", IDC_STC_TXT_EXCITED},
      {L"IDC_STC_TXT_QUIET", IDC_STC_TXT_QUIET},
      {L"IDC_STC_TXT_SEL", IDC_STC_TXT_SEL},
      {L"IDC_STC_TXT_MOOD", IDC_STC_TXT_MOOD},
      {L"IDC_EDT_COUNT", IDC_EDT_COUNT},
      {L"IDC_CB_COUNT_TYPE", IDC_CB_COUNT_TYPE},
      {L"IDC_RD_SIM_TO_FIRST", IDC_RD_SIM_TO_FIRST},
      {L"IDC_RD_SIM_TO_PREV", IDC_RD_SIM_TO_PREV},
      {L"IDC_RD_SIM_TO_PREV_MOOD", IDC_RD_SIM_TO_PREV_MOOD},
      {L"IDC_CHK_CHANGE_MOOD_LIST", IDC_CHK_CHANGE_MOOD_LIST},
      {L"IDC_CHK_MIN", IDC_CHK_MIN},
      {L"IDC_CHK_MAX", IDC_CHK_MAX},
      {L"IDC_CHK_LAST_PLAYED", IDC_CHK_LAST_PLAYED},
      {L"IDC_EDT_MIN", IDC_EDT_MIN},
      {L"IDC_EDT_MAX", IDC_EDT_MAX},
      {L"IDC_SPIN_MIN", IDC_SPIN_MIN},
      {L"IDC_SPIN_MAX", IDC_SPIN_MAX},
      {L"IDC_CHK_IGNORE_ARTIST", IDC_CHK_IGNORE_ARTIST},
      {L"IDC_CHK_IGNORE_ALBUM", IDC_CHK_IGNORE_ALBUM},
      {L"IDC_CHK_FILTER_GENRE", IDC_CHK_FILTER_GENRE},
      {L"IDC_GENRE", IDC_GENRE},
  };
  for (const auto& name : kNames) RegisterControl(name.name, name.id, nullptr, this);
}

// A control that does not exist is passed over silently, here and in EnableItem, so callers need
// not check for it.
void CKavrelMoodSelectDlg::ShowItem(UINT id, bool show) {
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void CKavrelMoodSelectDlg::EnableItem(UINT id, bool enable) {
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::EnableWindow(item, enable ? TRUE : FALSE);
}

// The order of the steps matters. Values are shown before a mood is chosen, as ChooseMood reads
// the controls back through Apply. The unit box is filled after that, so no unit is selected
// during this first Apply and the stored SizeUnit is kept. m_bShowing stays set throughout, as
// filling the edits and setting the spins raises change notices.
BOOL CKavrelMoodSelectDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  HWND dialog = GetSafeHwnd();
  Count(g_crmPLAYLIST_GeneratePlaylist_Dialog_Open);
  if (m_bSimple)
    ShowSimpleLayout();
  else
    ShowItem(IDC_BTN_ADVANCE, false);
  // The values first, so that a mood chosen below reads them back.
  m_bShowing = true;
  ShowValues();
  if (m_pReference != nullptr)
    ShowReference();
  else
    ShowNoReference();
  // By now ShowReference or ShowNoReference has replaced eModeNone with a real mode, so the index
  // mode - 1 does not fall below 0.
  for (UINT id : kModeRadios)
    ::CheckDlgButton(dialog, static_cast<int>(id), id == kModeRadios[m_nMode - 1] ? BST_CHECKED : BST_UNCHECKED);
  ::SetDlgItemTextW(dialog, IDC_STC_TXT4, m_strSelection);
  LabelMoodListSwitch();
  SetUpLengthSpins();
  EnableLengthControls();
  FillCountTypes();
  // SizeUnit is used directly as an index into the box, so a value outside 0 to eDataDvds falls
  // back to titles before it is selected.
  if (m_pParameters != nullptr && (m_pParameters->SizeUnit > static_cast<int>(PLGenSizeUnit::eDataDvds) ||
                                   m_pParameters->SizeUnit < 0))
    m_pParameters->SizeUnit = static_cast<int>(PLGenSizeUnit::eTitles);
  if (m_pParameters != nullptr) {
    m_nCount = m_pParameters->Size > 0 ? static_cast<unsigned>(m_pParameters->Size) : 0u;
    ::SendDlgItemMessageW(dialog, IDC_CB_COUNT_TYPE, CB_SETCURSEL, static_cast<WPARAM>(m_pParameters->SizeUnit), 0);
  }
  EnableItem(IDC_GENRE, m_bFilterGenre);
  // Shown a second time because m_nCount was just read again and the spins have written into their
  // edits.
  ShowValues();
  m_bShowing = false;
  return TRUE;
}

// Hides the advanced controls and closes the gap they leave. It runs once on a freshly created
// dialog; a second call would move the buttons up again.
void CKavrelMoodSelectDlg::ShowSimpleLayout() {
  HWND dialog = GetSafeHwnd();
  for (UINT id : kAdvancedOnly) ShowItem(id, false);
  // The buttons move up to where the advanced part starts, and the
  // dialog ends below them.
  RECT units{0, kAdvancedTop, 0, kButtonsTop};
  ::MapDialogRect(dialog, &units);
  // MapDialogRect turned the units into pixels. A vertical unit is an eighth of the character
  // height, so with characters 16 pixels high the 178 units give 356 pixels.
  const int shift = units.bottom - units.top;
  for (UINT id : {static_cast<UINT>(IDC_BTN_ADVANCE), static_cast<UINT>(IDC_BTN_OK), static_cast<UINT>(IDCANCEL)}) {
    HWND button = ::GetDlgItem(dialog, static_cast<int>(id));
    RECT r{};
    ::GetWindowRect(button, &r);
    // GetWindowRect answers in screen coordinates, but a child window is placed in the client
    // coordinates of its parent.
    POINT origin{r.left, r.top};
    ::ScreenToClient(dialog, &origin);
    ::SetWindowPos(button, nullptr, origin.x, origin.y - shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT window{};
  ::GetWindowRect(dialog, &window);
  ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - shift,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs only with a reference title. Describes the selection, for one entry as title and artist ("X
// von Y") and otherwise by its count, then fills the genres to suit the reference's file type.
void CKavrelMoodSelectDlg::ShowReference() {
  HWND dialog = GetSafeHwnd();
  if (m_nSelectedTitles == 1) {
    OvString title = m_pReference->GetTitle();
    // A file without a title tag is shown by its name.
    if (title.IsEmpty()) title = m_pReference->GetName();
    const OvString& artist = m_pReference->GetArtist();
    if (artist.IsEmpty())
      m_strSelection = title;
    else
      m_strSelection.Format(static_cast<const wchar_t*>(Text(kStrTitleOf)), static_cast<const wchar_t*>(title),
                            static_cast<const wchar_t*>(artist));
  } else {
    m_strSelection.Format(static_cast<const wchar_t*>(Text(kStrTitlesChosen)), m_nSelectedTitles);
  }
  // Only an open choice becomes the reference; a mood brought along from the other layout stays
  // chosen.
  if (m_nMode == eModeNone) m_nMode = eModeReference;
  if (HWND genre = ::GetDlgItem(dialog, IDC_GENRE)) {
    // Completion has to be attached to the edit inside the combo box, which is its child window,
    // not to the box itself.
    HWND edit = ::GetWindow(genre, GW_CHILD);
    if (edit != nullptr)
      if (COvACManager* completion = COvACManager::GetInstance())
        completion->AttachAutoComplete(edit, 2, false, false);
  }
  ShowValues();
  FillGenres();
}

// Without a reference only moods can be chosen, so the reference radio and its text are disabled.
// An open or a reference mode becomes cheerful; a mood brought from the other layout is kept.
// ChooseMood then stores it, so that pressing OK without any click already gives a valid choice.
void CKavrelMoodSelectDlg::ShowNoReference() {
  m_strSelection = Text(kStrNoTitle);
  EnableItem(IDC_RD_REF_TITLE, false);
  EnableItem(IDC_STC_TXT4, false);
  if (m_nMode == eModeNone || m_nMode == eModeReference) m_nMode = eModeCheerful;
  ChooseMood(m_nMode);
}

// The text of the check box is itself the format, with one %s for the names, and the result
// replaces it. It therefore works once per dialog, and a changed text must keep exactly that one
// placeholder.
void CKavrelMoodSelectDlg::LabelMoodListSwitch() {
  HWND dialog = GetSafeHwnd();
  wchar_t format[256] = {};
  ::GetDlgItemTextW(dialog, IDC_CHK_CHANGE_MOOD_LIST, format, 256);
  const KavrelMoodProgram program = g_program;
  OvString names;
  if (program.featureString != nullptr)
    names.Format(L"%s %s", static_cast<const wchar_t*>(program.featureString(38)),
                 static_cast<const wchar_t*>(program.featureString(39)));
  OvString label;
  label.Format(format, static_cast<const wchar_t*>(names));
  // Takes off the blank that stays behind when there are no names to insert.
  label.TrimRight();
  ::SetDlgItemTextW(dialog, IDC_CHK_CHANGE_MOOD_LIST, label);
}

void CKavrelMoodSelectDlg::SetUpLengthSpins() {
  HWND dialog = GetSafeHwnd();
  // The spins get the range 0 to 60 that ReadControls accepts. Setting the position writes the
  // edit's text, so this relies on m_bShowing being set by OnInitDialog.
  for (const auto& [spinId, editId, minutes] :
       {std::tuple{IDC_SPIN_MIN, IDC_EDT_MIN, m_nMinMinutes}, std::tuple{IDC_SPIN_MAX, IDC_EDT_MAX, m_nMaxMinutes}}) {
    HWND spin = ::GetDlgItem(dialog, static_cast<int>(spinId));
    if (spin == nullptr) continue;
    ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, static_cast<int>(editId))), 0);
    ::SendMessageW(spin, UDM_SETRANGE32, 0, 60);
    ::SendMessageW(spin, UDM_SETPOS32, 0, minutes);
  }
}

// Splits the string at its semicolons and adds one entry for each part. With the entry inserted
// afterwards, titles, minutes and MBytes have the indexes 0 to 2 and the three kinds of disc 4 to
// 6, the numbers OnCountTypeChanged tests.
void CKavrelMoodSelectDlg::FillCountTypes() {
  HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_CB_COUNT_TYPE);
  if (box == nullptr) return;
  ::SendMessageW(box, CB_RESETCONTENT, 0, 0);
  const std::wstring all = static_cast<const wchar_t*>(Text(kStrCountTypes));
  size_t start = 0;
  // The last part ends at the end of the string, which puts start one past the size and ends the
  // loop.
  while (start <= all.size()) {
    size_t end = all.find(L';', start);
    if (end == std::wstring::npos) end = all.size();
    const std::wstring part = all.substr(start, end - start);
    ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(part.c_str()));
    start = end + 1;
  }
  // Index 3 is no unit: the indexes are the SizeUnit values.
  ::SendMessageW(box, CB_INSERTSTRING, 3, reinterpret_cast<LPARAM>(L""));
}

void CKavrelMoodSelectDlg::FillGenres() {
  HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_GENRE);
  if (box == nullptr) return;
  // Kept aside because emptying the box also clears its edit text; the last line puts it back.
  const std::wstring wanted = static_cast<const wchar_t*>(m_strGenre);
  ::SendMessageW(box, CB_RESETCONTENT, 0, 0);
  const UINT type = m_pReference != nullptr ? m_pReference->GetFileType() : static_cast<UINT>(CFileInfo::eTypeMp3);
  // The number of genres is not known beforehand; the first null name ends the list.
  for (UINT n = 0;; ++n) {
    const wchar_t* name = COrvelFM::GetGenreName(n, type);
    if (name == nullptr) break;
    ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // A genre of the user's own that the list lacks is added, so it can still be picked from the
  // box.
  if (!wanted.empty() &&
      ::SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str())) ==
          CB_ERR)
    ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wanted.c_str()));
  ::SetWindowTextW(box, wanted.c_str());
}

void CKavrelMoodSelectDlg::ShowValues() {
  HWND dialog = GetSafeHwnd();
  if (dialog == nullptr) return;
  // The old state is restored at the end instead of clearing it, because OnInitDialog calls this
  // while it has the flag set itself. Without the flag, the first edit's notice would run
  // ReadControls and overwrite members not yet shown with what the controls held before.
  const bool showing = m_bShowing;
  m_bShowing = true;  // the edits' change notices below are ours
  ::SetDlgItemInt(dialog, IDC_EDT_COUNT, m_nCount, FALSE);
  ::SetDlgItemInt(dialog, IDC_EDT_MIN, static_cast<UINT>(m_nMinMinutes), FALSE);
  ::SetDlgItemInt(dialog, IDC_EDT_MAX, static_cast<UINT>(m_nMaxMinutes), FALSE);
  auto check = [&](UINT id, bool on) { ::CheckDlgButton(dialog, static_cast<int>(id), on ? BST_CHECKED : BST_UNCHECKED); };
  check(IDC_CHK_MIN, m_bMinOn);
  check(IDC_CHK_MAX, m_bMaxOn);
  check(IDC_CHK_CHANGE_MOOD_LIST, m_bMoodListChanges);
  check(IDC_CHK_LAST_PLAYED, m_bRecentlyPlayed);
  check(IDC_CHK_IGNORE_ARTIST, m_bIgnoreArtist);
  check(IDC_CHK_IGNORE_ALBUM, m_bIgnoreAlbum);
  check(IDC_CHK_FILTER_GENRE, m_bFilterGenre);
  const UINT progression[] = {IDC_RD_SIM_TO_FIRST, IDC_RD_SIM_TO_PREV, IDC_RD_SIM_TO_PREV_MOOD};
  // A progression of -1 leaves all three radios off.
  for (int i = 0; i < 3; ++i) check(progression[i], m_nProgression == i);
  if (HWND genre = ::GetDlgItem(dialog, IDC_GENRE)) ::SetWindowTextW(genre, m_strGenre);
  m_bShowing = showing;
}

// The counterpart of ShowValues. An empty or unreadable number leaves its member as it was, and
// without a window nothing changes.
void CKavrelMoodSelectDlg::ReadControls() {
  HWND dialog = GetSafeHwnd();
  if (dialog == nullptr) return;
  BOOL ok = FALSE;
  const UINT count = ::GetDlgItemInt(dialog, IDC_EDT_COUNT, &ok, FALSE);
  if (ok) m_nCount = count;
  // The limits must lie in 0 to 60 minutes, the maximum checked first; a
  // value outside keeps the one before.
  const UINT maximum = ::GetDlgItemInt(dialog, IDC_EDT_MAX, &ok, FALSE);
  // With 5 stored and 75 typed, the first digit makes it 7 and the second is refused, so 7 stays.
  if (ok && maximum <= 60) m_nMaxMinutes = static_cast<int>(maximum);
  const UINT minimum = ::GetDlgItemInt(dialog, IDC_EDT_MIN, &ok, FALSE);
  if (ok && minimum <= 60) m_nMinMinutes = static_cast<int>(minimum);
  auto checked = [&](UINT id) { return ::IsDlgButtonChecked(dialog, static_cast<int>(id)) == BST_CHECKED; };
  m_bMinOn = checked(IDC_CHK_MIN);
  m_bMaxOn = checked(IDC_CHK_MAX);
  m_bMoodListChanges = checked(IDC_CHK_CHANGE_MOOD_LIST);
  m_bRecentlyPlayed = checked(IDC_CHK_LAST_PLAYED);
  m_bIgnoreArtist = checked(IDC_CHK_IGNORE_ARTIST);
  m_bIgnoreAlbum = checked(IDC_CHK_IGNORE_ALBUM);
  m_bFilterGenre = checked(IDC_CHK_FILTER_GENRE);
  // Stays -1 when no progression radio is marked, which Apply turns into the rule eByMood.
  m_nProgression = -1;
  const UINT progression[] = {IDC_RD_SIM_TO_FIRST, IDC_RD_SIM_TO_PREV, IDC_RD_SIM_TO_PREV_MOOD};
  for (int i = 0; i < 3; ++i)
    if (checked(progression[i])) m_nProgression = i;
  wchar_t genre[256] = {};
  ::GetDlgItemTextW(dialog, IDC_GENRE, genre, 256);
  m_strGenre = genre;
}

// Reads the controls first, so a member changed in code must be shown with ShowValues before this
// call or the old text of its control wins.
void CKavrelMoodSelectDlg::Apply() {
  if (m_pParameters == nullptr) return;
  ReadControls();
  CPLGenParameters& p = *m_pParameters;
  const LRESULT unit = ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CB_COUNT_TYPE, CB_GETCURSEL, 0, 0);
  // Without a selected unit, as during OnInitDialog before the box is filled, the stored one is
  // kept.
  if (unit != CB_ERR) p.SizeUnit = static_cast<int>(unit);
  p.Size = static_cast<int>(m_nCount);
  p.SetInternFlag(PLGEN_AVOID_RECENT, m_bRecentlyPlayed);
  p.SetInternFlag(PLGEN_MIN_LENGTH, m_bMinOn);
  p.SetInternFlag(PLGEN_MAX_LENGTH, m_bMaxOn);
  p.MinTitleLen = m_nMinMinutes * 60000;
  p.MaxTitleLen = m_nMaxMinutes * 60000;
  p.LirumMoodRandom = m_bMoodListChanges;
  p.ProgressionRule = m_nProgression >= 0 ? m_nProgression : static_cast<int>(PLGenProgression::eByMood);
  // Remembers the progression apart from the rule in force, for the next dialog; "none" is
  // remembered as 0.
  p.LastRule4Ref = m_nProgression >= 0 ? m_nProgression : 0;
  p.IgnoreAlbum = m_bIgnoreAlbum;
  p.IgnoreArtist = m_bIgnoreArtist;
  p.HasFilterGenre = m_bFilterGenre;
  p.FilterGenre = m_strGenre;
  // A mood mode overrides the progression picked above. Its mood is set only if no mood is stored
  // yet, so a combination made with the control key survives each further Apply.
  if (m_nMode >= eModeCheerful && m_nMode <= eModeQuiet) {
    p.ProgressionRule = static_cast<int>(PLGenProgression::eByMood);
    std::map<int, int> moods;
    if (!p.GetMoods(moods) || moods.empty()) p.SetMood(MoodKeyOfMode(m_nMode), 100);
  }
}

// With cheerful stored, a plain click on quiet leaves quiet alone; with the control key held both
// stay, each with 100. The moods are cleared only after Apply, which may itself have set one, and
// the new mood is then set in either case.
void CKavrelMoodSelectDlg::ChooseMood(int mode) {
  Count(g_crmPLAYLIST_GeneratePlaylist_Dialog_OK);
  m_nMode = mode;
  Apply();
  if (m_pParameters == nullptr) return;
  m_pParameters->ProgressionRule = static_cast<int>(PLGenProgression::eByMood);
  const bool combine = g_controlProbe != nullptr ? g_controlProbe() : LeftControlHeld();
  if (!combine) m_pParameters->ClearMoods();
  m_pParameters->SetMood(MoodKeyOfMode(mode), 100);
}

// Turns the clicked radio into a mode, stores it and moves the mark. Any other id, or the
// reference radio without a reference, returns before the marks are touched.
void CKavrelMoodSelectDlg::ChooseMode(UINT radio) {
  if (radio == IDC_RD_REF_TITLE) {
    if (m_pReference == nullptr) return;
    Count(g_crmPLAYLIST_GeneratePlaylist_Dialog_OK);
    m_nMode = eModeReference;
    Apply();
    // Apply stored eByMood because no progression was marked; a reference title needs a rule of
    // likeness, so eLikeStart replaces it.
    if (m_pParameters != nullptr && m_nProgression < 0)
      m_pParameters->ProgressionRule = static_cast<int>(PLGenProgression::eLikeStart);
  } else if (radio >= IDC_RD_CHEERFUL && radio <= IDC_RD_QUIET) {
    // Relies on the four mood radios having consecutive ids in the same order as the mood modes.
    ChooseMood(static_cast<int>(radio - IDC_RD_CHEERFUL) + eModeCheerful);
  } else {
    return;
  }
  HWND dialog = GetSafeHwnd();
  if (dialog != nullptr)
    for (UINT id : kModeRadios)
      ::CheckDlgButton(dialog, static_cast<int>(id), id == radio ? BST_CHECKED : BST_UNCHECKED);
}

void CKavrelMoodSelectDlg::EnableLengthControls() {
  EnableItem(IDC_EDT_MIN, m_bMinOn);
  EnableItem(IDC_SPIN_MIN, m_bMinOn);
  EnableItem(IDC_EDT_MAX, m_bMaxOn);
  EnableItem(IDC_SPIN_MAX, m_bMaxOn);
}

// Replaces a count that makes no sense in the new unit with a usual one. Going from 80 minutes to
// audio CDs gives 1, as 80 is more than 9; going on from there to titles gives 25, as 1 is less
// than 10.
void CKavrelMoodSelectDlg::OnCountTypeChanged() {
  ReadControls();
  const LRESULT unit = ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CB_COUNT_TYPE, CB_GETCURSEL, 0, 0);
  switch (unit) {
    case 0:
      if (m_nCount < 10 || m_nCount > 1000) m_nCount = 25;
      break;
    case 1:
      if (m_nCount < 10 || m_nCount > 180) m_nCount = 80;
      break;
    case 2:
      if (m_nCount >= 4000) m_nCount = 700;
      break;
    case 4:
    case 5:
    case 6:
      if (m_nCount > 9) m_nCount = 1;
      break;
    default:
      break;
  }
  // Before Apply, which would otherwise read the old count back from the edit.
  ShowValues();
  Apply();
}

// Brings the spin in line with the typed minutes. If ReadControls refused the text, the position
// is the value before, and the spin writes that back into the edit. Only called while m_bShowing
// is off, so it may simply clear the flag at the end.
void CKavrelMoodSelectDlg::OnMinutesChanged(UINT edit) {
  ReadControls();
  HWND spin = ::GetDlgItem(GetSafeHwnd(), edit == IDC_EDT_MIN ? IDC_SPIN_MIN : IDC_SPIN_MAX);
  if (spin == nullptr) return;
  // The spin writes its buddy's text again: that change is ours.
  m_bShowing = true;
  ::SendMessageW(spin, UDM_SETPOS32, 0, edit == IDC_EDT_MIN ? m_nMinMinutes : m_nMaxMinutes);
  m_bShowing = false;
}

// The count and the genre raise no notice that is handled here, so this last Apply is what stores
// them if nothing else was clicked after typing.
void CKavrelMoodSelectDlg::EndWith(int result) {
  Apply();
  EndDialog(result);
}

void CKavrelMoodSelectDlg::OnOK() { EndWith(IDOK); }

BOOL CKavrelMoodSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_RD_REF_TITLE:
      case IDC_RD_CHEERFUL:
      case IDC_RD_SAD:
      case IDC_RD_EXCITED:
      case IDC_RD_QUIET:
        ChooseMode(id);
        return TRUE;
      case IDC_BTN_ADVANCE:
        Count(g_crmPLAYLIST_GeneratePlaylist_Dialog_Expert_On);
        EndWith(IDC_BTN_ADVANCE);
        return TRUE;
      case IDC_BTN_EASY:
        Count(g_crmPLAYLIST_GeneratePlaylist_Dialog_Expert_Off);
        EndWith(IDC_BTN_EASY);
        return TRUE;
      case IDC_BTN_OK:
        EndWith(IDOK);
        return TRUE;
      case IDC_CHK_MIN:
      case IDC_CHK_MAX:
        // Apply reads the new state of the check box into the member that the enabling below looks
        // at, so the order must stay. The genre filter works the same way.
        Apply();
        EnableLengthControls();
        return TRUE;
      case IDC_CHK_FILTER_GENRE:
        Apply();
        EnableItem(IDC_GENRE, m_bFilterGenre);
        return TRUE;
      case IDC_CHK_IGNORE_ARTIST:
      case IDC_CHK_IGNORE_ALBUM:
      case IDC_CHK_CHANGE_MOOD_LIST:
      case IDC_CHK_LAST_PLAYED:
      case IDC_RD_SIM_TO_FIRST:
      case IDC_RD_SIM_TO_PREV:
      case IDC_RD_SIM_TO_PREV_MOOD:
        Apply();
        return TRUE;
      default:
        break;
    }
  }
  if (id == IDC_CB_COUNT_TYPE && code == CBN_SELCHANGE) {
    OnCountTypeChanged();
    return TRUE;
  }
  if ((id == IDC_EDT_MIN || id == IDC_EDT_MAX) && code == EN_CHANGE) {
    // Changes made by ShowValues or by a spin position set in code end here.
    if (!m_bShowing) OnMinutesChanged(id);
    return TRUE;
  }
  // Ids without a case above, such as IDCANCEL, are left to the base class.
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// Starts with the simple layout and opens a new dialog each time the user switches. A switch ends
// the old dialog with the id of the button, after Apply has stored its values for the next
// constructor to load. Any other result ends the loop and goes to the caller.
INT_PTR CKavrelMoodSelectDlg::RunMoodSelectDialog(CPLGenParameters& parameters, const CFileInfoArray* selection,
                                                  CWnd* parent) {
  bool simple = true;
  int mode = eModeNone;
  for (;;) {
    CKavrelMoodSelectDlg dialog(&parameters, simple, mode, selection, parent);
    const INT_PTR result = dialog.DoModal();
    // Taken before the dialog goes out of scope at the end of this pass; without it the next
    // layout would start with no choice made.
    mode = dialog.GetMode();
    if (result == IDC_BTN_EASY)
      simple = true;
    else if (result == IDC_BTN_ADVANCE)
      simple = false;
    else
      return result;
  }
}

void SetKavrelMoodProgram(const KavrelMoodProgram& program) { g_program = program; }

// True only for IDOK. An empty selection is passed on as none, and without a mainWindow function
// the dialog has no owner.
bool RunPLGenMoodDialog(CPLGenParameters& parameters, const CFileInfoArray* selection) {
  const bool any = selection != nullptr && selection->GetCount() > 0;
  const KavrelMoodProgram program = g_program;
  CWnd* owner = program.mainWindow != nullptr ? program.mainWindow() : nullptr;
  return CKavrelMoodSelectDlg::RunMoodSelectDialog(parameters, any ? selection : nullptr, owner) == IDOK;
}
