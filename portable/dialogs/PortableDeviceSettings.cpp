/*
 * Runs the dialog for transfers to portable devices from a template built in memory. Opening it
 * loads four stored settings into the controls, clicks on the renaming and play order boxes change
 * only controls and members, and OnOK reads the controls back and stores the result. The handlers
 * keep those two boxes from being ticked together. The mask list is rebuilt by FillMasks from
 * m_rename and m_maskIndex, so both have to be set before that call. Masks are matched by their
 * text, both when the list is filled and when the choice is read.
 */
#include "portable/dialogs/PortableDeviceSettings.h"

#include <iterator>
#include <mutex>
#include <utility>

#include "config/SettingsLibrary.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// The built-in masks by index (strings 62337, 62339, 62334, 62335, 62338,
// 62336, 62598, 62763); the entry of index 1 shows no text.
const wchar_t* const kMasks[CPortableDeviceSettings::kMaskCount] = {
    L"Originaler Dateiname", L"Neuer Dateiname:", L"Tracknummer - Titel", L"Albumtitel",
    L"Album-Tracknummer-Titel", L"K\u00fcnstler-Album-Tracknummer-Titel", L"Tracknummer-K\u00fcnstler-Titel",
    L"K\u00fcnstler-Titel"};

// A function-local static is constructed on first use, so an opener can be set even while other
// statics are still being initialised.
CPortableDeviceSettings::EncoderSettingsOpener& Opener() {
  static CPortableDeviceSettings::EncoderSettingsOpener opener;
  return opener;
}

// Positions are dialog units measured from the dialog's corner, not from the surrounding group
// box: the mask list at y 116 lies in the box that runs from 89 to 172 (89 + 83). Moving a group
// therefore means moving its controls too.
std::vector<BYTE> Template() {
  using D = CPortableDeviceSettings;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 290;
  d.cy = 199;
  d.title = L"Ger\u00e4teeinstellungen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"Konvertierung bei \u00dcbertragung auf portable Ger\u00e4te", D::IDC_CONVERT_SETTINGS, 7,
                                  7, 276, 42));
  // WS_GROUP opens the radio group here and on the encoder button below closes it. The second
  // radio button must stay without it, or a click on one would no longer clear the other.
  d.items.push_back(res::AutoRadioButton(L"Keine", D::IDC_NOCONVERT, 15, 19, 200, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"Immer konvertieren (sh. Encoder-Einstellungen)", D::IDC_CONVERT_ALWAYS, 15,
                                         32, 250, 10));
  d.items.push_back(res::GroupBox(L"Encoder-Einstellungen", D::IDC_STC_ENCODER_SETTINGS, 7, 53, 276, 32));
  d.items.push_back(
      res::PushButton(L"Encoder-Einstellungen", D::IDC_ENCODER_SETTINGS, 15, 65, 100, 14, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::GroupBox(L"Kopierverhalten bei \u00dcbertragung auf portable Ger\u00e4te", D::IDC_RENAME_SETTINGS,
                                  7, 89, 276, 83));
  d.items.push_back(res::AutoCheckBox(L"Umbenennen von Dateien bei Transport zum Portable Player", D::IDC_RENAME_FILES,
                                      15, 101, 262, 10, WS_TABSTOP));
  d.items.push_back(res::LText(L"Maske:", D::IDC_TEXT_MASK, 27, 118, 30, 10));
  d.items.push_back(res::ComboBox(D::IDC_RENAME_MASK, 60, 116, 160, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(
      L"Erhalten der Abspielreihenfolge f\u00fcr portable Ger\u00e4te, die nur das 8.3 Dateiformat unterst\u00fctzen",
      D::IDC_PRESERVE_FILEORDER, 15, 138, 262, 20, BS_MULTILINE | WS_TABSTOP));
  // The analysis-data choices are never shown.
  auto hidden = [](res::DialogItem item) {
    item.style &= ~static_cast<DWORD>(WS_VISIBLE);
    return item;
  };
  // The hidden group box starts at y 150, inside the play order box (138 to 158), and the two
  // hidden check boxes share one rectangle, so showing them would need new positions.
  d.items.push_back(hidden(res::GroupBox(
      L"Konfiguration der \u00dcbertragung von Lirum Daten auf portable Ger\u00e4te", D::IDC_CONFIG_LIRUMDATA, 7, 150, 276,
      20)));
  d.items.push_back(hidden(res::AutoCheckBox(L"Lirum Daten auf portable Ger\u00e4te \u00fcbertragen",
                                             D::IDC_TRANSFER_LIRUMDATA, 15, 160, 200, 10)));
  d.items.push_back(hidden(res::AutoCheckBox(L"Lirum Daten im Kompatibilit\u00e4tsmodus speichern",
                                             D::IDC_LIRUMDATA_LEGACY, 15, 160, 200, 10)));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 177, 178, 50, 14, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 233, 178, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

}  // namespace

CPortableDeviceSettings::CPortableDeviceSettings(CWnd* parent) : CJorvoDlg(IDD, parent) { RegisterResources(); }

void CPortableDeviceSettings::RegisterResources() {
  // Each constructor call comes through here; the flag lets the template be built and registered
  // once per process.
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, Template()); });
}

// Index 1 yields its real text here although its list row is blank, which is why FillMasks finds
// no row for a stored 1.
OvString CPortableDeviceSettings::MaskText(int index) {
  if (index < 0 || index >= kMaskCount) index = 0;
  return kMasks[index];
}

// Covers every item of Template(), the hidden ones included. A control added there needs a row
// here with the same id, or it is created without a registered name.
void CPortableDeviceSettings::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kNames[] = {{L"IDOK", IDOK},
                {L"IDCANCEL", IDCANCEL},
                {L"IDC_CONVERT_SETTINGS", IDC_CONVERT_SETTINGS},
                {L"IDC_NOCONVERT", IDC_NOCONVERT},
                {L"IDC_CONVERT_ALWAYS", IDC_CONVERT_ALWAYS},
                {L"IDC_STC_ENCODER_SETTINGS", IDC_STC_ENCODER_SETTINGS},
                {L"IDC_ENCODER_SETTINGS", IDC_ENCODER_SETTINGS},
                {L"IDC_RENAME_SETTINGS", IDC_RENAME_SETTINGS},
                {L"IDC_RENAME_FILES", IDC_RENAME_FILES},
                {L"IDC_TEXT_MASK", IDC_TEXT_MASK},
                {L"IDC_RENAME_MASK", IDC_RENAME_MASK},
                {L"IDC_PRESERVE_FILEORDER", IDC_PRESERVE_FILEORDER},
                {L"IDC_CONFIG_LIRUMDATA", IDC_CONFIG_LIRUMDATA},
                {L"IDC_TRANSFER_LIRUMDATA", IDC_TRANSFER_LIRUMDATA},
                {L"IDC_LIRUMDATA_LEGACY", IDC_LIRUMDATA_LEGACY}};
  for (const auto& entry : kNames) RegisterControl(entry.name, static_cast<int>(entry.id), nullptr, this);
}

void CPortableDeviceSettings::SetEncoderSettingsOpener(EncoderSettingsOpener opener) { Opener() = std::move(opener); }

// A missing control reads as unchecked, because SendMessageW returns 0 for a null window.
bool CPortableDeviceSettings::IsChecked(UINT id) const {
  return ::SendMessageW(ControlWindow(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CPortableDeviceSettings::Check(UINT id, bool on) {
  ::SendMessageW(ControlWindow(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

BOOL CPortableDeviceSettings::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  g_regPORTABLE_ENCODER_UseEncoder.Load();
  g_regPORTABLE_RENAME_UseRenameMask.Load();
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder.Load();
  g_regPORTABLE_RENAMEMASK_RenameMask.Load();
  m_rename = g_regPORTABLE_RENAME_UseRenameMask != 0;
  m_preserve = g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder != 0;
  m_maskIndex = g_regPORTABLE_RENAMEMASK_RenameMask;
  // With both settings stored as 1, only the renaming box is ticked and m_preserve drops to false,
  // so the next OK stores 1 for renaming and 0 for the play order.
  if (m_rename) {
    Check(IDC_RENAME_FILES, true);
    m_preserve = false;
  }
  ::EnableWindow(ControlWindow(IDC_RENAME_MASK), m_rename ? TRUE : FALSE);
  FillMasks();
  if (m_preserve) {
    Check(IDC_PRESERVE_FILEORDER, true);
    m_rename = false;
  }
  const bool convert = g_regPORTABLE_ENCODER_UseEncoder != 0;
  ::ShowWindow(ControlWindow(IDC_NOCONVERT), SW_SHOW);
  ::ShowWindow(ControlWindow(IDC_CONVERT_ALWAYS), SW_SHOW);
  // Both buttons are set explicitly, since BM_SETCHECK, unlike a click, does not clear the other
  // button of the group.
  Check(IDC_NOCONVERT, !convert);
  Check(IDC_CONVERT_ALWAYS, convert);
  return TRUE;
}

// Also runs when renaming is ticked later, so it starts from an empty list; a choice not yet
// stored by OnOK falls back to m_maskIndex.
void CPortableDeviceSettings::FillMasks() {
  HWND list = ControlWindow(IDC_RENAME_MASK);
  ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // An index out of range becomes mask 0 here: a stored 9 selects "Originaler Dateiname", while
  // m_maskIndex stays 9 until OnOK.
  const OvString current = MaskText(m_maskIndex);
  bool selected = false;
  for (int i = 0; i < kMaskCount; ++i) {
    const wchar_t* text = i == 1 ? L"" : kMasks[i];
    const LRESULT at = ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // A negative result means the row was not added, so there is nothing to tag or select.
    if (at < 0) continue;
    ::SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
    if (!selected && current == OvString(text)) {
      ::SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
      selected = true;
    }
  }
  // With renaming on, some row must be chosen, so a stored 1 opens on row 0. With renaming off the
  // list may stay without a selection, and OnOK then leaves the stored index alone.
  if (m_rename && !selected) ::SendMessageW(list, CB_SETCURSEL, 0, 0);
}

// The boxes are read afresh, so it does not matter that the click handlers leave m_rename and
// m_preserve partly out of date.
void CPortableDeviceSettings::OnOK() {
  m_rename = IsChecked(IDC_RENAME_FILES);
  m_preserve = IsChecked(IDC_PRESERVE_FILEORDER);
  // Only the "always" button is asked; if neither button were set, that would count as no
  // conversion.
  g_regPORTABLE_ENCODER_UseEncoder = IsChecked(IDC_CONVERT_ALWAYS) ? TRUE : FALSE;
  g_regPORTABLE_RENAME_UseRenameMask = m_rename ? TRUE : FALSE;
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = m_preserve ? TRUE : FALSE;
  HWND list = ControlWindow(IDC_RENAME_MASK);
  if (list != nullptr) {
    OvString text;
    const LRESULT at = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (at >= 0) {
      const LRESULT length = ::SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(at), 0);
      // The reported length excludes the terminator that CB_GETLBTEXT also writes: "Albumtitel"
      // reports 10 and needs 11 characters. A blank row or an error still gets room for one.
      std::wstring buffer(length > 0 ? size_t(length) + 1 : 1, L'\0');
      ::SendMessageW(list, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(buffer.data()));
      text = buffer.c_str();
    }
    if (text.Find(kMasks[1]) >= 0) text = kMasks[1];
    // An entry that is no built-in mask (the empty one) keeps the stored
    // index.
    for (int i = 0; i < kMaskCount; ++i)
      if (text == OvString(kMasks[i])) {
        m_maskIndex = i;
        g_regPORTABLE_RENAMEMASK_RenameMask = i;
        break;
      }
  }
  // Storing comes after all four values are assigned and before the dialog ends.
  g_regPORTABLE_ENCODER_UseEncoder.Store();
  g_regPORTABLE_RENAME_UseRenameMask.Store();
  g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder.Store();
  g_regPORTABLE_RENAMEMASK_RenameMask.Store();
  EndIfModal(IDOK);
}

void CPortableDeviceSettings::OnCancel() { EndIfModal(IDCANCEL); }

BOOL CPortableDeviceSettings::OnCommand(WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, the code that Enter and Esc also arrive with as IDOK and IDCANCEL, so keys
  // and buttons share these cases.
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDOK:
        OnOK();
        return TRUE;
      case IDCANCEL:
        OnCancel();
        return TRUE;
      case IDC_ENCODER_SETTINGS:
        // An empty std::function throws when called, hence the test.
        if (Opener()) Opener()(this);
        return TRUE;
      case IDC_RENAME_FILES: {
        const bool on = IsChecked(IDC_RENAME_FILES);
        ::EnableWindow(ControlWindow(IDC_RENAME_MASK), on ? TRUE : FALSE);
        // m_rename has to be true before FillMasks, otherwise a stored mask without a row would
        // leave the newly enabled list with nothing selected.
        if (on) {
          m_rename = true;
          FillMasks();
        }
        // Setting a check by message sends no BN_CLICKED, so the two handlers cannot set each
        // other off. Unticking one box leaves both off, which is allowed.
        Check(IDC_PRESERVE_FILEORDER, false);
        return TRUE;
      }
      case IDC_PRESERVE_FILEORDER:
        // Clearing is right for both directions of the click: when the play order box was ticked,
        // renaming was already off.
        Check(IDC_RENAME_FILES, false);
        ::EnableWindow(ControlWindow(IDC_RENAME_MASK), FALSE);
        return TRUE;
      default:
        break;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
