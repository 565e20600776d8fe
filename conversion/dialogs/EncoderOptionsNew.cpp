/*
 * Builds the encoder options dialog from templates made in memory, runs it modally and hands the
 * user's choices back to the caller. The dialog edits private copies of the encoder settings and
 * the destination record; the caller's objects are written in OnOK, after its checks have passed.
 * Commit carries the controls into the record, while ShowRecord, FillMasks and ShowNamePreview go
 * the other way, so Commit has to run before anything that redraws or destroys the controls.
 * Switching between the simple and expert layouts ends the dialog with the next layout's id, and
 * ShowEncoderOptions then constructs a new dialog from the old one. In one-click mode the text
 * fields hold a placeholder, which must not reach the record.
 */
#include "conversion/dialogs/EncoderOptionsNew.h"

#include <mutex>
#include <vector>

#include "appgui/FolderBrowser.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsEncoding.h"
#include "conversion/EncsSetProc.h"
#include "conversion/FolderFunctions.h"
#include "conversion/MSAudioEncoder.h"
#include "conversion/dialogs/EncoderTypeDialogs.h"
#include "foundation/OvPath.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"
#include "tagtools/RenamePresets.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;
namespace res = sonvera::win32::res;

namespace {

using E = CEncoderOptionsNew;

// The naming modes in the order of the mask list, with their texts.
struct CNamingMode {
  int mode;
  const wchar_t* text;
};
// FillMasks adds these first and in this order, and takes the array's size as the list index of
// the first preset. Entries may be added here, but nothing may be inserted between them and the
// presets.
constexpr CNamingMode kModes[] = {
    {0, L"Originaler Dateiname"},
    {1, L"Neuer Dateiname:"},
    {2, L"Tracknummer - Titel"},
    {3, L"Albumtitel"},
    {4, L"Album-Tracknummer-Titel"},
    {5, L"K\u00fcnstler-Album-Tracknummer-Titel"},
    {6, L"Tracknummer-K\u00fcnstler-Titel"},
    {7, L"K\u00fcnstler-Titel"},
};
// Placeholder for fields whose values are left open in one-click mode. Commit returns before
// reading those fields, otherwise this text would end up as an album or folder name.
constexpr const wchar_t* kAutomatic = L"<automatisch>";
// The mask list's item data of the rename presets: this base plus the
// preset's place.
constexpr LRESULT kPresetEntry = 0x10000;
// Serves both as the folder name when no tags are given and as the marker by which OnOK recognises
// an album title that may be replaced.
constexpr const wchar_t* kNewPlaylist = L"Neue Playliste";

// The order in which the types are offered; 19 always follows.
constexpr int kTypeOrder[] = {4, 7, 5, 6, 10, 3, 15, 16, 17, 8, 2, 9, 13, 1, 11, 18};

// An unknown mode yields the first text, so the result is never null.
const wchar_t* ModeText(int mode) {
  for (const CNamingMode& m : kModes)
    if (m.mode == mode) return m.text;
  return kModes[0].text;
}

COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

// Common to every layout. The box ends at 57 dialog units, which is why Template continues at 64.
void AddSimplest(res::Dialog& d) {
  d.items.push_back(res::GroupBox(L"Encoder:", E::IDC_STC_ENC_BOX, 7, 7, 286, 50));
  d.items.push_back(res::ComboBox(E::IDC_ENCODERTYPE_COMBO, 14, 20, 140, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"Format:", E::IDC_STC_FORMAT, 160, 22, 30, 10));
  d.items.push_back(res::ComboBox(E::IDC_BITRATE_COMBO, 192, 20, 94, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Optionen...", E::IDC_ENCODER_OPTIONS, 14, 38, 70, 14));
}

// y is the top of the free area on entry and is moved below the added controls. Starting at 64 it
// becomes 134 after the path box and 160 after the two check boxes.
void AddSimple(res::Dialog& d, short& y) {
  d.items.push_back(res::GroupBox(L"Zielpfad:", E::IDC_STC_GOAL_BOX, 7, y, 286, 64));
  d.items.push_back(res::EditText(E::IDC_PATH_DESTINATION, 14, y + 12, 250, 13, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"...", E::IDC_BROWSE, 268, y + 12, 18, 13));
  d.items.push_back(res::AutoCheckBox(L"Automatisch Ordner generieren", E::IDC_USE_SUBPATH, 14, y + 30, 200, 10));
  d.items.push_back(res::LText(L"Dateiname:", E::IDC_STC_FILE_NAME, 14, y + 46, 50, 10));
  d.items.push_back(res::EditText(E::IDC_DESTNAME_EDIT, 66, y + 44, 220, 13, ES_AUTOHSCROLL | WS_TABSTOP));
  y += 70;
  d.items.push_back(res::AutoCheckBox(L"Klangeffekteinstellungen beim Konvertieren ber\u00fccksichtigen", E::IDC_ENABLE_FX, 7,
                                      y, 286, 10));
  d.items.push_back(res::AutoCheckBox(L"Normalisieren: Lautst\u00e4rke der Songs auf einen gemeinsamen Pegel anheben",
                                      E::IDC_ENABLE_AUTOLOUDNESS, 7, y + 12, 286, 10));
  y += 26;
}

// Continues at the y left by AddSimple and advances it by 132, from 160 to 292. Album, artist, sub
// folder and mask exist in this layout alone, so code touching them must cope with their absence.
void AddExpert(res::Dialog& d, short& y) {
  d.items.push_back(res::GroupBox(L"Titel-Infos:", E::IDC_STC_TITEL_BOX, 7, y, 286, 46));
  d.items.push_back(res::LText(L"Album:", E::IDC_STC_ALBUM, 14, y + 12, 40, 10));
  d.items.push_back(res::EditText(E::IDC_ALBUM, 60, y + 11, 226, 13, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"K\u00fcnstler:", E::IDC_STC_ARTIST, 14, y + 28, 40, 10));
  d.items.push_back(res::EditText(E::IDC_ARTIST, 60, y + 27, 226, 13, ES_AUTOHSCROLL | WS_TABSTOP));
  y += 52;
  d.items.push_back(res::LText(L"Ordner:", E::IDC_STC_SUBDIR, 7, y + 2, 40, 10));
  d.items.push_back(res::EditText(E::IDC_SUBPATH, 60, y, 233, 13, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"Maske:", E::IDC_STC_MASK, 7, y + 18, 40, 10));
  d.items.push_back(res::ComboBox(E::IDC_FNAME_MASK, 60, y + 16, 233, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  y += 34;
  d.items.push_back(res::AutoCheckBox(L"Automatisch den ersten Titel nach der Konvertierung starten",
                                      E::IDC_AUTOSTART_FIRST, 7, y, 286, 10));
  d.items.push_back(res::AutoCheckBox(L"In der Datenbank f\u00fcr alle Nutzer freigeben", E::IDC_MAKE_PUBLIC, 7, y + 12,
                                      286, 10));
  d.items.push_back(res::AutoCheckBox(L"Diesen Dialog nicht mehr zeigen. (Kann unter \"Optionen\" > \"Allgemeines\" "
                                      L"r\u00fcckg\u00e4ngig gemacht werden - Tastaturk\u00fcrzel \"Strg + ,\".)",
                                      E::IDC_ENABLE_ONECLICK, 7, y + 24, 286, 18, BS_MULTILINE));
  y += 46;
}

// The height follows from the running y: 84 + 24 = 108 units for the simplest layout, 160 + 24 =
// 184 for the simple one and 292 + 24 = 316 for the expert one. A control added to a section needs
// that section's y step enlarged, or the buttons will cover it.
std::vector<BYTE> Template(UINT layout) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 300;
  d.title = L"Encoder-Einstellungen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  AddSimplest(d);
  short y = 64;
  // The file name field comes either from here or from AddSimple, so its id occurs once in each
  // template; Item finds controls by id.
  if (layout == E::IDD_SIMPLEST) {
    d.items.push_back(res::EditText(E::IDC_DESTNAME_EDIT, 7, y, 286, 13, ES_AUTOHSCROLL | WS_TABSTOP));
    y += 20;
  } else {
    AddSimple(d, y);
  }
  if (layout == E::IDD_EXPERT) AddExpert(d, y);
  const bool expert = layout == E::IDD_EXPERT;
  d.items.push_back(res::PushButton(expert ? L"<< Einfach" : L"Erweitert >>", E::IDC_TOGGLE_EXPERT, 7, y + 4, 70, 14));
  d.items.push_back(res::DefPushButton(L"Start", IDOK, 169, y + 4, 60, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 233, y + 4, 60, 14));
  d.cy = static_cast<short>(y + 24);
  return res::BuildDialogTemplate(d);
}

// Has the signature that CConversionManager::SetOptionsDialog expects and passes its arguments on
// unchanged.
int ShowForManager(EncoderSettings& settings, CEncFileInfo& templ, const CEncTypeRestriction* restriction,
                   EncoderDialogOptions& options, const wchar_t* section, CWnd* parent, bool apply) {
  return CEncoderOptionsNew::ShowEncoderOptions(settings, templ, restriction, options, section, parent, apply);
}

}  // namespace

// Transfers the record field by field after CopyFrom, decoding the flag word into the separate
// setters. A new flag or text in CEncFileInfo that has to survive OnOK may need a line here as
// well.
void AssignDestination(CEncFileInfo& to, const CEncFileInfo& from) {
  to.CopyFrom(&from);
  to.SetDestinationFolder(from.GetDestinationFolderText());
  to.SetSubFolder(from.GetSubFolderText());
  to.SetFileName(from.GetFileNameText());
  to.SetNamingMode(from.GetNamingMode());
  to.SetPresetName(from.GetPresetName());
  to.SetBatchPosition(from.GetRunningNumber(), from.GetBatchSize());
  const DWORD flags = from.GetFlags();
  to.SetAutoStart((flags & CEncFileInfo::eFlagAutoStart) != 0);
  to.SetBypassFx((flags & CEncFileInfo::eFlagBypassFx) != 0);
  // This flag is stored negated: a set eFlagNoSubFolder means that no sub folder is used, so the
  // comparison is with == 0, unlike its neighbours.
  to.SetUseSubFolder((flags & CEncFileInfo::eFlagNoSubFolder) == 0);
  to.SetKeepSourceFolders((flags & CEncFileInfo::eFlagKeepSourceFolders) != 0);
  to.SetShareForAllUsers((flags & CEncFileInfo::eFlagShareForAllUsers) != 0);
  to.SetAutoLoudness((flags & CEncFileInfo::eFlagAutoLoudness) != 0);
}

void InstallEncoderOptionsDialog() { CConversionManager::SetOptionsDialog(&ShowForManager); }

// Turns the caller's layout number into a dialog id. 1 to 4 name a fixed layout, 0 asks for the
// remembered one, and other numbers give 0, which ShowEncoderOptions refuses.
UINT CEncoderOptionsNew::LayoutOf(int requested) {
  switch (requested) {
    case 1: return IDD_SIMPLEST;
    case 2: return IDD_SIMPLE;
    case 3: return IDD_STANDARD;
    case 4: return IDD_EXPERT;
    case 0: {
      g_regENCODE_LastDlgMode.Load();
      // The stored value is a dialog id, not a number from 1 to 4. Zero means nothing is
      // remembered and leads to the expert layout.
      const int last = g_regENCODE_LastDlgMode;
      return last != 0 ? static_cast<UINT>(last) : IDD_EXPERT;
    }
    default: return 0;
  }
}

// Must have run before a dialog is created from one of these ids. Both ShowEncoderOptions and the
// first constructor call it, and the once flag makes repeated calls harmless, also from several
// threads.
void CEncoderOptionsNew::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The standard layout has no template of its own.
    for (UINT id : {IDD_SIMPLEST, IDD_SIMPLE, IDD_EXPERT})
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, Template(id));
  });
}

// Returns 1 for OK, 2 for cancel and -1 if the layout is unusable or the dialog could not be run.
// settings and dest are changed by OnOK through the pointers the dialog keeps; options is assigned
// here, likewise on OK alone.
int CEncoderOptionsNew::ShowEncoderOptions(EncoderSettings& settings, CEncFileInfo& dest,
                                           const CEncTypeRestriction* restriction, EncoderDialogOptions& options,
                                           const wchar_t* section, CWnd* parent, bool apply) {
  RegisterResources();
  const int requested = options.words[EncoderDialogOptions::eLayout];
  UINT layout = LayoutOf(requested);
  // Lets through just the layouts that have a registered template. A request of 3 maps to
  // IDD_STANDARD and therefore returns -1.
  if (layout != IDD_SIMPLEST && layout != IDD_SIMPLE && layout != IDD_EXPERT) return -1;
  auto dialog = std::make_unique<CEncoderOptionsNew>(layout, settings, dest, restriction, options, section, parent,
                                                     apply);
  // Each pass runs one dialog object. The modal result is either a standard code or the id of the
  // next layout, so the layout ids must stay distinct from IDOK, IDCANCEL and -1.
  for (;;) {
    const INT_PTR result = dialog->DoModal();
    if (result == IDOK || result == IDCANCEL || result == -1) {
      if (result == IDOK) {
        // With one-click confirmed the remembered layout is reset, so the next request for layout
        // 0 starts in the expert layout, where the one-click box can be found.
        if (dialog->IsOneClick()) {
          g_regENCODE_LastDlgMode = 0;
          g_regENCODE_LastDlgMode.Store();
        }
        options = dialog->GetOptions();
      }
      return result == IDOK ? 1 : (result == IDCANCEL ? 2 : -1);
    }
    UINT next = static_cast<UINT>(result);
    if (next != IDD_SIMPLE && next != IDD_EXPERT) {
      // Only the toggle ends the dialog with a layout; anything else
      // (a dialog ended from outside) counts as cancelled.
      return 2;
    }
    // A layout is remembered only if the caller left the choice open. With a fixed request the
    // same layout is opened again, whatever the dialog returned.
    if (requested == 0) {
      g_regENCODE_LastDlgMode = static_cast<int>(next);
      g_regENCODE_LastDlgMode.Store();
    } else {
      next = layout;
    }
    // The new dialog is fully built from the old one before the assignment destroys the old one,
    // so the copying constructor still reads a live object.
    dialog = std::make_unique<CEncoderOptionsNew>(next, *dialog);
  }
}

// Copies settings and dest for editing and keeps pointers to the originals for OnOK; both
// originals, and a restriction passed in, must outlive the dialog. Without a restriction
// m_pRestriction points at the dialog's own member, so it is never null. m_nCallerMode keeps the
// original naming mode, to which OnNameEdited returns when the name is emptied.
CEncoderOptionsNew::CEncoderOptionsNew(UINT layout, EncoderSettings& settings, CEncFileInfo& dest,
                                       const CEncTypeRestriction* restriction, const EncoderDialogOptions& options,
                                       const wchar_t* section, CWnd* parent, bool apply)
    : COVJorvoDialog(layout, parent),
      m_nLayout(layout),
      m_Settings(settings),
      m_pCallerSettings(&settings),
      m_pDest(std::make_unique<CEncFileInfo>(dest)),
      m_pCallerDest(&dest),
      m_pRestriction(restriction != nullptr ? restriction : &m_OwnRestriction),
      m_Options(options),
      m_sSection(section != nullptr ? section : L"Convert"),
      m_bApply(apply),
      m_nCallerMode(dest.GetNamingMode()) {
  RegisterResources();
}

// Takes over the editing state when the layout changes, including the edit marks and the pointers
// to the caller's objects. If the old dialog used its own restriction, the pointer is redirected
// to the new object's copy; copying it as it is would leave it pointing into a destroyed dialog.
CEncoderOptionsNew::CEncoderOptionsNew(UINT layout, const CEncoderOptionsNew& from)
    : COVJorvoDialog(layout, nullptr),
      m_nLayout(layout),
      m_Settings(from.m_Settings),
      m_pCallerSettings(from.m_pCallerSettings),
      m_pDest(std::make_unique<CEncFileInfo>(*from.m_pDest)),
      m_pCallerDest(from.m_pCallerDest),
      m_OwnRestriction(from.m_OwnRestriction),
      m_pRestriction(from.m_pRestriction == &from.m_OwnRestriction ? &m_OwnRestriction : from.m_pRestriction),
      m_Options(from.m_Options),
      m_sSection(from.m_sSection),
      m_bApply(from.m_bApply),
      m_nCallerMode(from.m_nCallerMode),
      m_bOneClick(from.m_bOneClick),
      m_bFolderEdited(from.m_bFolderEdited),
      m_bTagsEdited(from.m_bTagsEdited),
      m_bOptionsChanged(from.m_bOptionsChanged),
      m_bMaskChanged(from.m_bMaskChanged) {
  // The base was constructed without a parent, so the old dialog's parent is set here, before
  // DoModal creates the window.
  m_pParentWnd = from.m_pParentWnd;
}

// Destroys a window that still exists while this class's members are still alive, since messages
// sent during destruction can reach its handlers.
CEncoderOptionsNew::~CEncoderOptionsNew() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// ---- control helpers -----------------------------------------------------------------------

HWND CEncoderOptionsNew::Item(UINT id) const {
  return GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)) : nullptr;
}
// A missing control reads as unchecked. Commit therefore asks Has first, or a layout without the
// box would switch the option off.
bool CEncoderOptionsNew::Checked(UINT id) const {
  HWND item = Item(id);
  return item != nullptr && ::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void CEncoderOptionsNew::Check(UINT id, bool on) {
  if (HWND item = Item(id)) ::SendMessageW(item, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
// Yields an empty text for a missing control and cuts longer texts off after 1023 characters.
OvString CEncoderOptionsNew::Text(UINT id) const {
  HWND item = Item(id);
  if (item == nullptr) return OvString();
  wchar_t buffer[1024] = {};
  ::GetWindowTextW(item, buffer, 1024);
  return OvString(buffer);
}
// Setting the text of an edit control sends EN_CHANGE while the call is still running. m_bUpdating
// marks that change as the program's own, so OnCommand does not take it for typing. The former
// value is restored instead of false, so nested updates stay marked until the outermost one ends.
void CEncoderOptionsNew::SetText(UINT id, const wchar_t* text) {
  HWND item = Item(id);
  if (item == nullptr) return;
  const bool was = m_bUpdating;
  m_bUpdating = true;
  ::SetWindowTextW(item, text != nullptr ? text : L"");
  m_bUpdating = was;
}
// Keeps the result in m_nResult in either case, but ends the dialog only if it is in its modal
// loop.
void CEncoderOptionsNew::Finish(int result) {
  m_nResult = result;
  if (IsRunningModally()) EndDialog(result);
}

// ---- opening -------------------------------------------------------------------------------

BOOL CEncoderOptionsNew::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  const int32_t* w = m_Options.words;
  // Hiding leaves the control in the dialog. ShowRecord still fills it and Commit still reads it
  // back, so the value of a hidden option passes through.
  auto show = [this](UINT id, bool on) {
    if (HWND item = Item(id)) ::ShowWindow(item, on ? SW_SHOW : SW_HIDE);
  };
  show(IDC_AUTOSTART_FIRST, w[EncoderDialogOptions::eShowAutoStart] != 0);
  show(IDC_ENABLE_FX, w[EncoderDialogOptions::eShowFx] != 0);
  show(IDC_ENABLE_ONECLICK, w[EncoderDialogOptions::eShowOneClick] != 0);
  show(IDC_BROWSE, w[EncoderDialogOptions::eShowBrowse] != 0);
  // Without the browse button the destination is fixed by the caller, so the path stays visible
  // but cannot be edited.
  if (HWND path = Item(IDC_PATH_DESTINATION)) ::EnableWindow(path, w[EncoderDialogOptions::eShowBrowse] != 0);
  const bool hideSub = w[EncoderDialogOptions::eHideSubFolder] != 0;
  for (UINT id : {IDC_USE_SUBPATH, IDC_SUBPATH, IDC_STC_SUBDIR}) show(id, !hideSub);
  show(IDC_ENABLE_AUTOLOUDNESS, w[EncoderDialogOptions::eShowAutoLoudness] != 0);
  // A single-user installation has nothing to share.
  show(IDC_MAKE_PUBLIC, false);

  // Type 0 means the caller has not chosen an encoder, so the last choice of this section is
  // loaded. The type's defaults come first and the stored bit rate is then applied on top of them.
  if (m_Settings.type == 0) {
    COVIniFile ini = UserIni();
    const int type = ini.GetInt(m_sSection, L"EncSet", CConversionManager::DefaultEncoderType());
    CAudioEncoder::InitDefaultSettings(type, &m_Settings);
    m_Settings.type = type;
    CAudioEncoder::SetBitrate(ini.GetInt(m_sSection, L"EncBitRate", CConversionManager::kDefaultBitRate),
                              &m_Settings);
  }
  // The order matters. FillTypes may replace the encoder type, on which the bit rate list depends,
  // and FillMasks may change the naming mode, which the preview shows. ShowRecord runs while the
  // mask list is still empty; FillMasks makes the selection afterwards.
  FillTypes();
  ShowRecord();
  RefreshEncoderControls();
  FillMasks();
  ShowNamePreview();
  // Relies on ShowRecord having set the check box already.
  if (HWND sub = Item(IDC_SUBPATH)) ::EnableWindow(sub, Checked(IDC_USE_SUBPATH));
  // True here if one-click was on when the layout was switched. The new window's fields were just
  // filled normally and have to be locked and replaced again.
  if (m_bOneClick) {
    Check(IDC_ENABLE_ONECLICK, true);
    SetOneClick(true);
  }
  // A caller that fixed the layout does not let the user switch it.
  if (w[EncoderDialogOptions::eLayout] != 0) {
    show(IDC_TOGGLE_EXPERT, false);
    if (m_nLayout == IDD_SIMPLEST || m_nLayout == IDD_STANDARD) show(IDC_USE_SUBPATH, false);
  }
  if (m_bApply) SetText(IDOK, L"\u00dcbernehmen");
  // Only the expert layout has this field. FALSE tells the dialog manager that the focus is
  // already set; with TRUE it would move it to its own default control.
  if (HWND album = Item(IDC_ALBUM)) {
    ::SetFocus(album);
    return FALSE;
  }
  return TRUE;
}

// Offers the permitted types and selects the one in m_Settings. The type number is kept as item
// data, so later code does not depend on list positions.
void CEncoderOptionsNew::FillTypes() {
  HWND combo = Item(IDC_ENCODERTYPE_COMBO);
  if (combo == nullptr) return;
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  auto add = [combo](int type) {
    CString name;
    // A type without a name is listed by its number, for example "18".
    if (!CAudioEncoder::GetTypeName(name, type) || name.IsEmpty()) name.Format(L"%d", type);
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name)));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), type);
  };
  for (int type : kTypeOrder)
    if (m_pRestriction->IsTypeAllowed(type)) add(type);
  // Added without asking the restriction, so the list has an entry even if everything in
  // kTypeOrder is ruled out.
  add(eEncFraunhofer);
  auto select = [combo](int type) {
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      if (::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == type) {
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return true;
      }
    return false;
  };
  // The current type is not on offer. The settings are rebuilt for the default encoder with the
  // section's stored bit rate, as parameters of one type mean nothing to another.
  if (!select(m_Settings.type)) {
    const int type = CConversionManager::DefaultEncoderType();
    CAudioEncoder::InitDefaultSettings(type, &m_Settings);
    m_Settings.type = type;
    CAudioEncoder::SetBitrate(UserIni().GetInt(m_sSection, L"EncBitRate", CConversionManager::kDefaultBitRate),
                              &m_Settings);
    select(type);
  }
}

// Rebuilds the bit rate list for the current type and brings list and settings into agreement. It
// has to be called after every change of m_Settings.type or of the encoder's own parameters.
void CEncoderOptionsNew::RefreshEncoderControls() {
  HWND combo = Item(IDC_BITRATE_COMBO);
  if (combo != nullptr) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const int type = m_Settings.type;
    const int current = CAudioEncoder::GetBitrate(&m_Settings);
    // Windows Media: the entry of the settings' whole format.
    const int wanted = type == eEncWma ? WmaFindFormat(m_Settings.params) : -1;
    LRESULT selected = -1;
    // Maps list positions to entries of the encoder's table, which differ as soon as the
    // restriction skips one. If entry 1 of 0 to 3 is not allowed, positions 0, 1, 2 stand for
    // entries 0, 2, 3. This needs a list without sorting.
    m_BitrateEntries.clear();
    for (int i = 0; i < CAudioEncoder::GetBitrateCount(type); ++i) {
      CString text;
      const int rate = CAudioEncoder::GetBitrateEntry(type, i, text);
      if (!m_pRestriction->IsAllowed(rate, type)) continue;
      // The entry's own text is preferred; otherwise a rate of 128000 is shown as "128 kBit".
      if (text.IsEmpty()) text.Format(L"%d kBit", rate / 1000);
      const LRESULT index =
          ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(text)));
      ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), rate);
      m_BitrateEntries.push_back(i);
      // Windows Media formats can share a bit rate, so a known format is matched by its table
      // index, everything else by rate. The selected < 0 test keeps the first match.
      if ((wanted >= 0 ? i == wanted : rate == current) && selected < 0) selected = index;
    }
    // With a single entry there is nothing to choose and the list is disabled.
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    ::EnableWindow(combo, count != 1);
    if (selected >= 0) {
      ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    } else if (count > 0) {
      ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
      // The settings matched no offered entry, so the first one is shown and must also be written
      // to them, or the encoder would run with a rate other than the one displayed. For Windows
      // Media the whole format is set, with the plain bit rate as the fallback.
      if (type != eEncWma || !WmaSelectFormat(m_BitrateEntries[0], m_Settings.params))
        CAudioEncoder::SetBitrate(static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, 0, 0)), &m_Settings);
    }
  }
  SetText(IDC_ENCODER_OPTIONS, L"Optionen...");
  if (HWND options = Item(IDC_ENCODER_OPTIONS)) ::EnableWindow(options, m_Settings.type != eEncWave);
}

// Reads the presets once per dialog. The mask list stores positions in m_Presets as item data, so
// the list must not be reloaded while those entries are in use.
void CEncoderOptionsNew::ReadPresets() {
  if (m_bPresetsRead) return;
  m_bPresetsRead = true;
  CRenamePresetList presets;
  presets.SetNoSave(true);
  m_Presets = presets.Entries();
}

// Returns the position of the first preset with this name, or -1 if there is none or name is null.
int CEncoderOptionsNew::FindPreset(const wchar_t* name) const {
  for (size_t i = 0; name != nullptr && i < m_Presets.size(); ++i)
    if (m_Presets[i].first == name) return static_cast<int>(i);
  return -1;
}

// Moves the list to the record's naming mode without touching the record. CB_SETCURSEL sends no
// selection notice to the parent, so this does not lead back into OnMaskChosen.
void CEncoderOptionsNew::SelectMaskOfRecord() {
  HWND combo = Item(IDC_FNAME_MASK);
  if (combo == nullptr || m_bOneClick) return;
  LRESULT wanted = m_pDest->GetNamingMode();
  if (wanted == CEncFileInfo::eNameByRenamePreset) {
    const int preset = FindPreset(m_pDest->GetPresetName());
    // An unknown preset leaves the selection as it is.
    if (preset < 0) return;
    // The preset at place 2 has the item data 0x10002, far above the plain naming modes, so the
    // two kinds of entry cannot be confused.
    wanted = kPresetEntry + preset;
  }
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == wanted)
      ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

// Fills the list with the fixed modes followed by the presets and selects the record's entry. If
// nothing matches, the record is changed to fit the list, so callers should read the naming mode
// afterwards, not before.
void CEncoderOptionsNew::FillMasks() {
  HWND combo = Item(IDC_FNAME_MASK);
  if (combo == nullptr) return;
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // One-click shows a single placeholder entry. SelectMaskOfRecord and Commit leave the list alone
  // in this mode.
  if (m_bOneClick) {
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAutomatic));
    ::SendMessageW(combo, CB_SETITEMDATA, 0, m_pDest->GetNamingMode());
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return;
  }
  ReadPresets();
  LRESULT selected = -1;
  for (const CNamingMode& m : kModes) {
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.text));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), m.mode);
    if (m.mode == m_pDest->GetNamingMode()) selected = index;
  }
  const bool presetMode = m_pDest->GetNamingMode() == CEncFileInfo::eNameByRenamePreset;
  for (size_t i = 0; i < m_Presets.size(); ++i) {
    const LRESULT index =
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(m_Presets[i].first)));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), kPresetEntry + static_cast<LRESULT>(i));
    if (presetMode && m_Presets[i].first == m_pDest->GetPresetName()) selected = index;
  }
  if (selected < 0 && !m_Presets.empty()) {
    // Nothing matches: the first preset, and its entry is shown.
    m_pDest->SetNamingMode(CEncFileInfo::eNameByRenamePreset);
    m_pDest->SetPresetName(m_Presets[0].first);
    // The presets follow the eight fixed modes, so the first one is at index 8.
    selected = static_cast<LRESULT>(std::size(kModes));
  } else if (selected < 0) {
    m_pDest->SetNamingMode(CEncFileInfo::eNameBySource);
    selected = 0;
  }
  ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Puts the text for the current naming mode into the name field and into the record. Mode 2, for
// example, gives "(Tracknummer - Titel)", the brackets marking a description instead of a typed
// name.
void CEncoderOptionsNew::ShowNamePreview() {
  // Layouts without the mask list still name files by the record's preset.
  ReadPresets();
  OvString text;
  const int mode = m_pDest->GetNamingMode();
  if (m_bOneClick) {
    text = L"Variable Zuweisung";
  } else if (mode == 1) {
    // A new name starts with the one last stored by the user, or with "Titel" if there is none.
    g_regENCODE_LastUserFName.Load();
    text = static_cast<const wchar_t*>(g_regENCODE_LastUserFName);
    if (text.IsEmpty()) text = L"Titel";
  } else if (mode == CEncFileInfo::eNameByRenamePreset && FindPreset(m_pDest->GetPresetName()) >= 0) {
    // The preset's mask names the files.
    text = m_Presets[static_cast<size_t>(FindPreset(m_pDest->GetPresetName()))].second;
  } else {
    // A preset that no longer exists is replaced by naming after the source, so that the record
    // agrees with the text shown.
    if (mode == CEncFileInfo::eNameByRenamePreset) m_pDest->SetNamingMode(CEncFileInfo::eNameBySource);
    text.Format(L"(%s)", ModeText(m_pDest->GetNamingMode()));
  }
  // Goes through SetText because a normal change notice would make OnNameEdited treat the preview
  // as a typed name and switch the record to a fixed name.
  SetText(IDC_DESTNAME_EDIT, text);
  m_pDest->SetFileName(text);
}

void CEncoderOptionsNew::ShowRecord() {
  const DWORD flags = m_pDest->GetFlags();
  Check(IDC_AUTOSTART_FIRST, (flags & CEncFileInfo::eFlagAutoStart) != 0);
  // The box says that effects are applied, the flag that they are bypassed, so the two are
  // opposites. Commit inverts the value again.
  Check(IDC_ENABLE_FX, (flags & CEncFileInfo::eFlagBypassFx) == 0);
  Check(IDC_ENABLE_AUTOLOUDNESS, (flags & CEncFileInfo::eFlagAutoLoudness) != 0);
  // These two boxes show the user's stored preference, not the flags of the record.
  g_regENCODE_UseSubDir.Load();
  g_regENCODE_MakeResultPublic.Load();
  Check(IDC_USE_SUBPATH, g_regENCODE_UseSubDir != 0);
  Check(IDC_MAKE_PUBLIC, g_regENCODE_MakeResultPublic != 0);
  SetText(IDC_PATH_DESTINATION, m_pDest->GetDestinationFolderText());
  // The remaining fields show the placeholder in one-click mode and must keep it.
  if (m_bOneClick) return;
  SetText(IDC_SUBPATH, m_pDest->GetSubFolderText());
  SetText(IDC_ALBUM, m_pDest->GetAlbum());
  SetText(IDC_ARTIST, m_pDest->GetArtist());
  SelectMaskOfRecord();
}

// Copies the controls into the private record. Fields the layout lacks keep their value in the
// record, which is how expert entries survive a switch to the simple layout. The sub folder and
// sharing preferences are stored at once and so remain even if the dialog is cancelled later.
void CEncoderOptionsNew::Commit() {
  if (Has(IDC_AUTOSTART_FIRST)) m_pDest->SetAutoStart(Checked(IDC_AUTOSTART_FIRST));
  if (Has(IDC_ENABLE_FX)) m_pDest->SetBypassFx(!Checked(IDC_ENABLE_FX));
  if (Has(IDC_ENABLE_AUTOLOUDNESS)) m_pDest->SetAutoLoudness(Checked(IDC_ENABLE_AUTOLOUDNESS));
  if (Has(IDC_USE_SUBPATH)) {
    g_regENCODE_UseSubDir = Checked(IDC_USE_SUBPATH) ? 1 : 0;
    g_regENCODE_UseSubDir.Store();
  }
  if (Has(IDC_MAKE_PUBLIC)) {
    g_regENCODE_MakeResultPublic = Checked(IDC_MAKE_PUBLIC) ? 1 : 0;
    g_regENCODE_MakeResultPublic.Store();
    m_pDest->SetShareForAllUsers(Checked(IDC_MAKE_PUBLIC));
  }
  if (Has(IDC_PATH_DESTINATION)) m_pDest->SetDestinationFolder(Text(IDC_PATH_DESTINATION));
  // From here on the fields hold the placeholder in one-click mode; the record keeps what it had
  // before that mode was switched on.
  if (m_bOneClick) return;
  if (Has(IDC_SUBPATH)) m_pDest->SetSubFolder(Text(IDC_SUBPATH));
  if (Has(IDC_DESTNAME_EDIT)) m_pDest->SetFileName(Text(IDC_DESTNAME_EDIT));
  if (Has(IDC_ALBUM)) {
    const OvString album = Text(IDC_ALBUM);
    // An emptied field removes the tag through ClearAlbum instead of setting an empty text; the
    // artist is handled alike.
    if (album.IsEmpty()) m_pDest->ClearAlbum(); else m_pDest->SetAlbum(album);
  }
  if (Has(IDC_ARTIST)) {
    const OvString artist = Text(IDC_ARTIST);
    if (artist.IsEmpty()) m_pDest->ClearArtist(); else m_pDest->SetArtist(artist);
  }
  if (HWND combo = Item(IDC_FNAME_MASK)) {
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // Without a selection the data is -1, which fails both tests below and leaves the naming mode
    // unchanged.
    const LRESULT data = index >= 0 ? ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0) : -1;
    // Reverses the coding of FillMasks: 0x10002 becomes place 2, which is checked against the list
    // before use. Smaller values are the naming modes themselves.
    if (data >= kPresetEntry && static_cast<size_t>(data - kPresetEntry) < m_Presets.size()) {
      m_pDest->SetNamingMode(CEncFileInfo::eNameByRenamePreset);
      m_pDest->SetPresetName(m_Presets[static_cast<size_t>(data - kPresetEntry)].first);
    } else if (data >= 0) {
      m_pDest->SetNamingMode(static_cast<int>(data));
    }
  }
}

// Switching on overwrites the fields, so the user's entries must have been committed before;
// switching off restores them from the record. m_bOneClick is set first because FillMasks,
// ShowRecord and ShowNamePreview all depend on it.
void CEncoderOptionsNew::SetOneClick(bool on) {
  m_bOneClick = on;
  for (UINT id : {IDC_ALBUM, IDC_ARTIST, IDC_SUBPATH, IDC_DESTNAME_EDIT})
    if (HWND item = Item(id)) {
      ::SendMessageW(item, EM_SETREADONLY, on ? TRUE : FALSE, 0);
      if (on) SetText(id, kAutomatic);
    }
  FillMasks();
  if (!on) {
    ShowRecord();
    ShowNamePreview();
  }
}

// Proposes a folder such as "Artist - Album", or just the tag that is present. Once the user has
// typed a folder of their own, m_bFolderEdited stops the proposals. The proposal itself does not
// set that mark, since SetText suppresses the change notice.
void CEncoderOptionsNew::SubFolderFromTags() {
  if (m_bFolderEdited || !Has(IDC_SUBPATH)) return;
  const OvString album = Text(IDC_ALBUM), artist = Text(IDC_ARTIST);
  OvString folder;
  if (!artist.IsEmpty() && !album.IsEmpty()) {
    folder = artist;
    folder += L" - ";
    folder += album;
  } else if (!artist.IsEmpty()) {
    folder = artist;
  } else if (!album.IsEmpty()) {
    folder = album;
  } else {
    folder = kNewPlaylist;
  }
  // Tags may contain characters that are not allowed in a folder name, hence the conversion, with
  // the new playlist name as its fallback.
  SetText(IDC_SUBPATH, MakeSafePathComponent(folder, kNewPlaylist));
}

// ---- handlers ------------------------------------------------------------------------------

void CEncoderOptionsNew::OnTypeChosen() {
  HWND combo = Item(IDC_ENCODERTYPE_COMBO);
  const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  const int type = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  // The store keeps what was chosen for the type being left.
  CEncsSetProc::Save(&m_Settings);
  Commit();
  // Starts from an empty structure so that no parameters of the previous type remain, then fills
  // in the defaults of the new one. The save above has to come before this.
  m_Settings = EncoderSettings{};
  CAudioEncoder::InitDefaultSettings(type, &m_Settings);
  m_Settings.type = type;
  RefreshEncoderControls();
}

// For Windows Media the list position is translated through m_BitrateEntries and the whole format
// is set. If that does not succeed, or for other types, the rate in the item data is used.
void CEncoderOptionsNew::OnBitRateChosen() {
  HWND combo = Item(IDC_BITRATE_COMBO);
  const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  Commit();
  if (m_Settings.type == eEncWma && size_t(index) < m_BitrateEntries.size() &&
      WmaSelectFormat(m_BitrateEntries[size_t(index)], m_Settings.params))
    return;
  CAudioEncoder::SetBitrate(static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0)),
                            &m_Settings);
}

// Commit first brings the chosen mask into the record, from which ShowNamePreview then takes the
// new text. Reversed, the preview would still show the previous mask.
void CEncoderOptionsNew::OnMaskChosen() {
  Commit();
  ShowNamePreview();
  // The whole text is selected so that typing replaces the preview.
  if (HWND name = Item(IDC_DESTNAME_EDIT)) {
    ::SetFocus(name);
    ::SendMessageW(name, EM_SETSEL, 0, -1);
  }
  m_bMaskChanged = true;
}

void CEncoderOptionsNew::OnBrowse() {
  Commit();
  // Tries the folder in the field, then the record's, then the general conversion path, so that
  // the browser opens in an existing folder where possible. start also receives the chosen folder.
  OvString start = Text(IDC_PATH_DESTINATION);
  if (!FolderExists(OvPath(start))) start = m_pDest->GetDestinationFolderText();
  if (!FolderExists(OvPath(start))) start = CConversionManager::GetConversionPath();
  if (ShowFolderBrowser(L"W\u00e4hlen Sie einen Ordner...", start, this, 0)) {
    m_pDest->SetDestinationFolder(start);
    SetText(IDC_PATH_DESTINATION, start);
  }
}

// Reacts to typing in the name field. A typed name switches the record to a fixed name, except in
// preset mode, where the text may be edited without leaving the preset.
void CEncoderOptionsNew::OnNameEdited() {
  const OvString text = Text(IDC_DESTNAME_EDIT);
  const bool preset = m_pDest->GetNamingMode() == CEncFileInfo::eNameByRenamePreset;
  if (!text.IsEmpty()) {
    if (!preset) m_pDest->SetNamingMode(CEncFileInfo::eNameFixed);
  } else {
    // An emptied field goes back to the caller's naming mode. If that was 0, "(Originaler
    // Dateiname)" appears again, selected, so that further typing replaces it.
    m_pDest->SetNamingMode(m_nCallerMode);
    ShowNamePreview();
    if (HWND name = Item(IDC_DESTNAME_EDIT)) ::SendMessageW(name, EM_SETSEL, 0, -1);
  }
  // The mask list has to follow the mode that was just changed.
  SelectMaskOfRecord();
}

// Commands of the controls handled here end with TRUE, even for notices that need no action; all
// other ids go to the base class. The lists react to CBN_SELENDOK, which is sent when a choice is
// accepted, not when the list is closed without one.
BOOL CEncoderOptionsNew::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  switch (id) {
    case IDC_ENCODERTYPE_COMBO:
      if (code == CBN_SELENDOK) OnTypeChosen();
      return TRUE;
    case IDC_BITRATE_COMBO:
      if (code == CBN_SELENDOK) OnBitRateChosen();
      return TRUE;
    case IDC_FNAME_MASK:
      if (code == CBN_SELENDOK && !m_bOneClick) OnMaskChosen();
      return TRUE;
    case IDC_ENCODER_OPTIONS:
      if (code == BN_CLICKED) {
        // The type's dialog of this folder, else the type's own routine.
        if (!ShowEncoderTypeOptions(this, m_Settings)) CAudioEncoder::ShowOptionsDialog(this, &m_Settings);
        // The options dialog may have changed the bit rate or format, so the list has to be
        // matched to the settings again.
        RefreshEncoderControls();
        m_bOptionsChanged = true;
      }
      return TRUE;
    case IDC_TOGGLE_EXPERT:
      if (code == BN_CLICKED) {
        // The next dialog is built from the record, not from these controls, so their contents
        // must be saved before the window goes away.
        Commit();
        Finish(static_cast<int>(m_nLayout == IDD_SIMPLE ? IDD_EXPERT : IDD_SIMPLE));
      }
      return TRUE;
    case IDC_BROWSE:
      if (code == BN_CLICKED) OnBrowse();
      return TRUE;
    case IDC_USE_SUBPATH:
      if (code == BN_CLICKED) {
        // Stored immediately, as OnOK loads this preference again when it decides about the sub
        // folder.
        g_regENCODE_UseSubDir = Checked(IDC_USE_SUBPATH) ? 1 : 0;
        g_regENCODE_UseSubDir.Store();
        if (HWND sub = Item(IDC_SUBPATH)) ::EnableWindow(sub, Checked(IDC_USE_SUBPATH));
      }
      return TRUE;
    case IDC_ENABLE_ONECLICK:
      if (code == BN_CLICKED) {
        // Has to precede SetOneClick, which replaces the fields with the placeholder. m_bOneClick
        // is still false here, so Commit saves all of them.
        if (Checked(IDC_ENABLE_ONECLICK)) Commit();
        SetOneClick(Checked(IDC_ENABLE_ONECLICK));
      }
      return TRUE;
    case IDC_ALBUM:
    case IDC_ARTIST:
    case IDC_SUBPATH:
    case IDC_DESTNAME_EDIT:
      // The fields are read-only in one-click mode, so entering one is taken as the wish to edit
      // it: the mode is switched off and the real values return.
      if (code == EN_SETFOCUS && m_bOneClick) {
        Check(IDC_ENABLE_ONECLICK, false);
        SetOneClick(false);
        if (id == IDC_SUBPATH || id == IDC_DESTNAME_EDIT) ::SendMessageW(Item(id), EM_SETSEL, 0, -1);
      } else if (code == EN_CHANGE && !m_bUpdating && !m_bOneClick) {
        if (id == IDC_SUBPATH) {
          m_bFolderEdited = true;
        } else if (id == IDC_DESTNAME_EDIT) {
          OnNameEdited();
        } else {
          m_bTagsEdited = true;
          SubFolderFromTags();
        }
      }
      return TRUE;
    default:
      return COVJorvoDialog::OnCommand(wParam, lParam);
  }
}

// ---- ending --------------------------------------------------------------------------------

void CEncoderOptionsNew::OnOK() {
  Commit();
  const OvString fileName = m_pDest->GetFileNameText();
  if (!m_bOneClick && m_pDest->GetNamingMode() == CEncFileInfo::eNameFixed) {
    const OvString album = m_pDest->GetAlbum(), artist = m_pDest->GetArtist();
    // A typed name also replaces a missing or generic album title. With the name "Mix" and no
    // album, both album and sub folder become "Mix".
    if (album.IsEmpty() || album.Find(kNewPlaylist) >= 0) {
      m_pDest->SetAlbum(fileName);
      m_pDest->SetSubFolder(fileName);
    }
    // The same for the artist. The search finds "Diverse" anywhere in the text, so "Diverse
    // Interpreten" is replaced too.
    if (artist.IsEmpty() || artist.Find(L"Diverse") >= 0) {
      m_pDest->SetArtist(fileName);
      m_pDest->SetSubFolder(fileName);
    }
  }
  g_regENCODE_UseSubDir.Load();
  // Must come before GetTargetFolder, so that the folder created below is the one without a sub
  // folder.
  if (g_regENCODE_UseSubDir == 0) m_pDest->SetSubFolder(L"");
  OvPath folder;
  m_pDest->GetTargetFolder(folder);
  // Creating the folder is also the test of the path, so it already exists by the time the name is
  // checked.
  if (!CreateFolderPath(folder.ToString())) {
    OvString text;
    text.Format(L"Ung\u00fcltiger Pfad!\n\"%s\"", static_cast<const wchar_t*>(folder.ToString()));
    CConversionManager::ShowMessage(text, MB_ICONEXCLAMATION);
    return;
  }
  if (m_pDest->GetNamingMode() == CEncFileInfo::eNameFixed && fileName.IsEmpty()) {
    CConversionManager::ShowMessage(
        L"Bitte geben Sie einen Namen f\u00fcr die Zieldatei ein oder w\u00e4hlen Sie eine Maske!", MB_ICONQUESTION);
    if (HWND name = Item(IDC_DESTNAME_EDIT)) ::SetFocus(name);
    return;
  }
  *m_pCallerSettings = m_Settings;
  // In one-click mode the caller's album, artist and sub folder stay as they were, since the user
  // left them open. The options, the destination folder and, where one is set, the preset with its
  // name text are handed over.
  if (m_bOneClick) {
    const DWORD flags = m_pDest->GetFlags();
    m_pCallerDest->SetAutoStart((flags & CEncFileInfo::eFlagAutoStart) != 0);
    m_pCallerDest->SetBypassFx((flags & CEncFileInfo::eFlagBypassFx) != 0);
    m_pCallerDest->SetAutoLoudness((flags & CEncFileInfo::eFlagAutoLoudness) != 0);
    m_pCallerDest->SetDestinationFolder(m_pDest->GetDestinationFolderText());
    if (m_pDest->GetNamingMode() == CEncFileInfo::eNameByRenamePreset) {
      m_pCallerDest->SetFileName(fileName);
      m_pCallerDest->SetPresetName(m_pDest->GetPresetName());
      m_pCallerDest->SetNamingMode(CEncFileInfo::eNameByRenamePreset);
    }
  } else {
    AssignDestination(*m_pCallerDest, *m_pDest);
  }
  // OnInitDialog reads these values back when a caller opens the same section without an encoder
  // type.
  COVIniFile ini = UserIni();
  ini.WriteInt(m_sSection, L"EncSet", m_Settings.type);
  ini.WriteInt(m_sSection, L"EncBitRate", CAudioEncoder::GetBitrate(&m_Settings));
  // Only a typed name is remembered; a preset's mask or a bracketed description would be no use as
  // the next proposal.
  if (m_pDest->GetNamingMode() == CEncFileInfo::eNameFixed) {
    g_regENCODE_LastUserFName = static_cast<const wchar_t*>(fileName);
    g_regENCODE_LastUserFName.Store();
  }
  Finish(IDOK);
}

// Drops the private copies without a Commit, so the caller's settings and record stay as they
// were.
void CEncoderOptionsNew::OnCancel() { Finish(IDCANCEL); }
