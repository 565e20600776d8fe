// PrintDlgW: the print and print setup dialog, drawn by the layer's dialog
// manager, and the default printer without a dialog (PD_RETURNDEFAULT).

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/detail/CommDlgInternal.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/print/detail/Printers.h"
#include "platform/win32/resources/ResourceBuilders.h"

using namespace sonvera;
using namespace sonvera::print;
namespace res = sonvera::win32::res;
using sonvera::win32::commdlg::SetExtendedError;

namespace {

// Shows the modal print or print setup dialog for a PRINTDLGW and gives the choices back through
// that structure. PrintDlgW checks the request, settles the starting printer and DEVMODE, and
// passes a PrintDialog on its own stack to Proc through the init parameter. Proc fills the
// controls and, on OK, has Collect copy them into that state; both only read the caller's
// structure, which PrintDlgW updates after IDOK. Hand then fills the DEVMODE and DEVNAMES blocks
// and creates the DC or IC if one was requested. PD_RETURNDEFAULT goes straight to Hand without a
// window.
struct PaperChoice {
  short id;
  const wchar_t* name;
};
// The order here is the order of the cmb2 list: ShowPrinter selects by array index and Collect
// turns the selected index back into an id, so index 3 means Letter both ways.
const PaperChoice kPapers[] = {{DMPAPER_A4, L"A4"},         {DMPAPER_A5, L"A5"},         {DMPAPER_A3, L"A3"},
                               {DMPAPER_LETTER, L"Letter"}, {DMPAPER_LEGAL, L"Legal"},   {DMPAPER_B5, L"B5 (JIS)"},
                               {DMPAPER_A6, L"A6"}};

struct PrintDialog {
  LPPRINTDLGW pd = nullptr;
  std::vector<PrinterEntry> printers;
  // Index into printers and also the selected index of cmb4, which is filled in the same order.
  size_t printer = 0;
  DEVMODEW devMode{};  // the chosen printer's, as the dialog shows it
  // from and to are written only when Collect accepts a page range; PrintDlgW reads them only when
  // range is PD_PAGENUMS.
  WORD from = 0, to = 0, copies = 1;
  DWORD range = PD_ALLPAGES;
};

// The setup template has no range or copies controls, so code touching rad1, rad3 or edt1 to edt3
// has to test this first.
bool Setup(const PrintDialog& d) { return (d.pd->Flags & PD_PRINTSETUP) != 0; }

void ShowPrinter(HWND dlg, PrintDialog& d) {
  SetDlgItemTextW(dlg, stc12, d.printers[d.printer].description.c_str());
  HWND paper = GetDlgItem(dlg, cmb2);
  // Index 0 stands when DM_PAPERSIZE is not set or the id is not in kPapers, so the list then
  // shows A4.
  int sel = 0;
  for (size_t i = 0; i < std::size(kPapers); ++i)
    if ((d.devMode.dmFields & DM_PAPERSIZE) && kPapers[i].id == d.devMode.dmPaperSize) sel = static_cast<int>(i);
  SendMessageW(paper, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
  CheckRadioButton(dlg, rad4, rad5, d.devMode.dmOrientation == DMORIENT_LANDSCAPE ? rad5 : rad4);
}

// The dialog's fields into the state; false (with a prompt) for a page
// range that makes no sense.
bool Collect(HWND dlg, PrintDialog& d) {
  int paper = static_cast<int>(SendDlgItemMessageW(dlg, cmb2, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL answers -1 without a selection; the paper in devMode then stays as it was.
  if (paper >= 0 && paper < static_cast<int>(std::size(kPapers))) {
    d.devMode.dmPaperSize = kPapers[paper].id;
    d.devMode.dmFields |= DM_PAPERSIZE;
    // PaperSize lets explicit dimensions win over the paper id, so their bits must go or the size
    // picked here would have no effect.
    d.devMode.dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
  }
  d.devMode.dmOrientation = IsDlgButtonChecked(dlg, rad5) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // Setup ends here because the controls read below exist only in the print template.
  if (Setup(d)) return true;
  BOOL ok = FALSE;
  UINT copies = GetDlgItemInt(dlg, edt3, &ok, FALSE);
  // ok is false for an empty field or a number too large for GetDlgItemInt. The upper bound also
  // keeps the value within the short that dmCopies holds.
  if (!ok || copies < 1 || copies > 9999) {
    MessageBoxW(dlg, L"Die Anzahl der Exemplare muss zwischen 1 und 9999 liegen.", L"Drucken",
                MB_OK | MB_ICONWARNING);
    return false;
  }
  d.copies = static_cast<WORD>(copies);
  d.range = IsDlgButtonChecked(dlg, rad3) == BST_CHECKED ? PD_PAGENUMS : PD_ALLPAGES;
  if (d.range == PD_PAGENUMS) {
    BOOL okFrom = FALSE, okTo = FALSE;
    UINT from = GetDlgItemInt(dlg, edt1, &okFrom, FALSE), to = GetDlgItemInt(dlg, edt2, &okTo, FALSE);
    WORD lo = d.pd->nMinPage, hi = d.pd->nMaxPage;
    // The UINT values are compared before they are narrowed to WORD, so 65537 is refused here and
    // cannot turn into page 1 below. With pages 1 to 10 allowed, 3 to 12 fails because 12 is above
    // hi.
    if (!okFrom || !okTo || from > to || from < lo || to > hi) {
      std::wstring text = L"Geben Sie eine Seitenzahl zwischen " + std::to_wstring(lo) + L" und " +
                          std::to_wstring(hi) + L" ein.";
      MessageBoxW(dlg, text.c_str(), L"Drucken", MB_OK | MB_ICONWARNING);
      return false;
    }
    d.from = static_cast<WORD>(from);
    d.to = static_cast<WORD>(to);
  }
  // Stored whoever makes the copies in the end; PrintDlgW sets it back to 1 when the program is to
  // repeat the pages itself.
  d.devMode.dmCopies = static_cast<short>(d.copies);
  d.devMode.dmFields |= DM_COPIES;
  return true;
}

// The state pointer arrives as lParam of WM_INITDIALOG and is kept in DWLP_USER; d is null for
// messages that come before that.
INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<PrintDialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<PrintDialog*>(lParam);
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      HWND list = GetDlgItem(dlg, cmb4);
      // The combo box has no CBS_SORT style, so each entry keeps its vector index and CB_GETCURSEL
      // can be used directly on printers.
      for (const PrinterEntry& e : d->printers) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
      SendMessageW(list, CB_SETCURSEL, d->printer, 0);
      HWND paper = GetDlgItem(dlg, cmb2);
      for (const PaperChoice& p : kPapers) SendMessageW(paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
      ShowPrinter(dlg, *d);
      if (!Setup(*d)) {
        SetDlgItemInt(dlg, edt3, d->copies, FALSE);
        // PD_NOPAGENUMS wins over PD_PAGENUMS: the range button and both page fields are disabled
        // and rad1 is checked.
        bool pages = !(d->pd->Flags & PD_NOPAGENUMS);
        CheckRadioButton(dlg, rad1, rad3, (d->pd->Flags & PD_PAGENUMS) && pages ? rad3 : rad1);
        EnableWindow(GetDlgItem(dlg, rad3), pages);
        EnableWindow(GetDlgItem(dlg, edt1), pages);
        EnableWindow(GetDlgItem(dlg, edt2), pages);
        SetDlgItemInt(dlg, edt1, d->pd->nFromPage, FALSE);
        SetDlgItemInt(dlg, edt2, d->pd->nToPage, FALSE);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == cmb4 && code == CBN_SELCHANGE) {
        int sel = static_cast<int>(SendDlgItemMessageW(dlg, cmb4, CB_GETCURSEL, 0, 0));
        // Choosing the printer already in use changes nothing, so settings merged from the
        // caller's DEVMODE survive it.
        if (sel >= 0 && static_cast<size_t>(sel) < d->printers.size() && static_cast<size_t>(sel) != d->printer) {
          // Another printer starts from its own defaults, keeping paper and orientation.
          DEVMODEW fresh;
          // The name is looked up again in a new printer list; if it is gone, devMode and printer
          // both keep their values and still belong together.
          if (DefaultDevMode(d->printers[static_cast<size_t>(sel)].name, fresh)) {
            fresh.dmOrientation = d->devMode.dmOrientation;
            fresh.dmPaperSize = d->devMode.dmPaperSize;
            d->devMode = fresh;
            d->printer = static_cast<size_t>(sel);
            ShowPrinter(dlg, *d);
          }
        }
        return TRUE;
      }
      // SetDlgItemInt also raises EN_CHANGE while the fields are being filled. The focus test lets
      // only the user's typing switch the choice to the page range.
      if ((id == edt1 || id == edt2) && code == EN_CHANGE && GetFocus() == GetDlgItem(dlg, id)) {
        CheckRadioButton(dlg, rad1, rad3, rad3);
        return TRUE;
      }
      if (id == IDOK) {
        // When Collect refuses the input it has already told the user why, and the dialog stays
        // open for a correction.
        if (Collect(dlg, *d)) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_ENTERIDLE:
      win32::commdlg::ForwardIdle(dlg, wParam, lParam);
      return FALSE;
    default:
      return FALSE;
  }
}

std::vector<BYTE> BuildTemplate(bool setup) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK;
  d.cx = 260;
  d.cy = setup ? 128 : 176;
  d.title = setup ? L"Druckeinrichtung" : L"Drucken";
  d.font = res::DialogFont{};
  d.items.push_back(res::GroupBox(L"Drucker", 0xFFFF, 4, 4, 252, 42));
  d.items.push_back(res::LText(L"&Name:", 0xFFFF, 10, 17, 34, 9));
  d.items.push_back(res::ComboBox(cmb4, 46, 15, 204, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"", stc12, 46, 31, 204, 9));
  d.items.push_back(res::GroupBox(L"Papier", 0xFFFF, 4, 50, 124, 36));
  d.items.push_back(res::LText(L"&Format:", 0xFFFF, 10, 64, 30, 9));
  d.items.push_back(res::ComboBox(cmb2, 42, 62, 80, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::GroupBox(L"Ausrichtung", 0xFFFF, 132, 50, 124, 36));
  // WS_GROUP on the first button only makes the two an exclusive group; rad1 and rad3 below are
  // paired the same way.
  d.items.push_back(res::AutoRadioButton(L"&Hochformat", rad4, 138, 61, 110, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"&Querformat", rad5, 138, 73, 110, 10));
  // y is where the button row starts, less its 12 unit gap: setup puts the buttons at 104 to 118
  // of 128, print at 156 to 170 of 176. A new row of controls has to move both y and cy.
  short y = 92;
  if (!setup) {
    d.items.push_back(res::GroupBox(L"Druckbereich", 0xFFFF, 4, 90, 160, 50));
    d.items.push_back(res::AutoRadioButton(L"&Alles", rad1, 10, 102, 60, 10, WS_GROUP | WS_TABSTOP));
    d.items.push_back(res::AutoRadioButton(L"&Seiten", rad3, 10, 118, 40, 10));
    d.items.push_back(res::LText(L"&von:", 0xFFFF, 52, 119, 18, 9));
    d.items.push_back(res::EditText(edt1, 70, 117, 30, 12, ES_NUMBER | WS_GROUP | WS_TABSTOP));
    d.items.push_back(res::LText(L"&bis:", 0xFFFF, 106, 119, 16, 9));
    d.items.push_back(res::EditText(edt2, 124, 117, 30, 12, ES_NUMBER | WS_TABSTOP));
    d.items.push_back(res::GroupBox(L"Exemplare", 0xFFFF, 168, 90, 88, 50));
    d.items.push_back(res::LText(L"An&zahl:", 0xFFFF, 174, 110, 32, 9));
    d.items.push_back(res::EditText(edt3, 208, 108, 40, 12, ES_NUMBER | WS_GROUP | WS_TABSTOP));
    y = 144;
  }
  d.items.push_back(res::DefPushButton(setup ? L"OK" : L"Drucken", IDOK, 134, static_cast<short>(y + 12), 58, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 198, static_cast<short>(y + 12), 58, 14));
  return res::BuildDialogTemplate(d);
}

// The blocks and DC the caller asked for, for a printer and its DEVMODEW.
// Blocks the caller passed in keep their handles (the program may share
// them); new ones are movable blocks the caller frees.
bool Hand(LPPRINTDLGW pd, const PrinterEntry& printer, const DEVMODEW& dm) {
  // Takes over fresh: its contents are copied into the caller's block and it is freed, or it
  // becomes the slot's block itself. The latter happens when the slot is empty, its handle is
  // invalid or it cannot be resized.
  auto put = [](HGLOBAL& slot, HGLOBAL fresh) {
    if (!fresh) return false;
    if (slot && (GlobalFlags(slot) != GMEM_INVALID_HANDLE)) {
      // The caller's block is resized to the new contents first, since a DEVNAMES block varies in
      // length with the printer's name.
      SIZE_T n = GlobalSize(fresh);
      if (GlobalReAlloc(slot, n, GMEM_MOVEABLE)) {
        void* dst = GlobalLock(slot);
        void* src = GlobalLock(fresh);
        if (dst && src) std::memcpy(dst, src, n);
        GlobalUnlock(fresh);
        GlobalUnlock(slot);
        GlobalFree(fresh);
        return dst && src;
      }
    }
    slot = fresh;
    return true;
  };
  bool isDefault = printer.name == DefaultPrinter().name;
  if (!put(pd->hDevMode, NewDevModeHandle(dm)) ||
      !put(pd->hDevNames, NewDevNamesHandle(L"winspool", printer.name, L"", isDefault))) {
    SetExtendedError(CDERR_MEMALLOCFAILURE);
    return false;
  }
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // PD_RETURNDC wins if both flags are set. The final DEVMODE goes along so that the DC's page
    // has the chosen paper and orientation.
    HDC dc = (pd->Flags & PD_RETURNDC) ? CreateDCW(L"WINSPOOL", printer.name.c_str(), nullptr, &dm)
                                       : CreateICW(L"WINSPOOL", printer.name.c_str(), nullptr, &dm);
    if (!dc) {
      SetExtendedError(PDERR_CREATEICFAILURE);
      return false;
    }
    pd->hDC = dc;
  }
  return true;
}

}  // namespace

BOOL PrintDlgW(LPPRINTDLGW pd) {
  // Cleared at the start so that FALSE with an extended error of 0 means the user cancelled, while
  // a failure leaves a code.
  SetExtendedError(0);
  if (!pd) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (pd->lStructSize != sizeof(PRINTDLGW) && pd->lStructSize != PRINTDLGW_SIZE_WIN32) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (pd->Flags & PD_RETURNDEFAULT) {
    // Both handles must be empty on this path, so Hand stores new blocks here and does not resize
    // any.
    if (pd->hDevMode || pd->hDevNames) {
      SetExtendedError(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    PrinterEntry def = DefaultPrinter();
    DEVMODEW dm;
    if (!DefaultDevMode(def.name, dm)) {
      SetExtendedError(PDERR_NODEFAULTPRN);
      return FALSE;
    }
    return Hand(pd, def, dm) ? TRUE : FALSE;
  }
  if (((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) ||
      ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook)) {
    SetExtendedError(CDERR_NOHOOK);
    return FALSE;
  }
  if (pd->hwndOwner && !IsWindow(pd->hwndOwner)) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  PrintDialog d;
  d.pd = pd;
  d.printers = Printers();
  // The caller's printer (its blocks checked before they are read), else the default one.
  std::wstring wanted = DefaultPrinter().name;
  // The printer is taken from hDevNames first, then from dmDeviceName, then from the default.
  // DEVNAMES holds the full name, while dmDeviceName has room for only CCHDEVICENAME - 1
  // characters.
  if (pd->hDevNames) {
    DevNamesInfo names;
    if (!ReadDevNamesHandle(pd->hDevNames, names)) {
      SetExtendedError(PDERR_INITFAILURE);
      return FALSE;
    }
    wanted = names.device;
  }
  DEVMODEW callerMode{};
  bool haveMode = false;
  if (pd->hDevMode) {
    if (!ReadDevModeHandle(pd->hDevMode, callerMode)) {
      SetExtendedError(PDERR_INITFAILURE);
      return FALSE;
    }
    haveMode = true;
    if (!pd->hDevNames && callerMode.dmDeviceName[0]) wanted = callerMode.dmDeviceName;
  }
  auto it = std::find_if(d.printers.begin(), d.printers.end(), [&](const PrinterEntry& e) { return e.name == wanted; });
  if (it == d.printers.end()) {
    SetExtendedError(PDERR_PRINTERNOTFOUND);
    return FALSE;
  }
  d.printer = static_cast<size_t>(it - d.printers.begin());
  // Defaults come first and the caller's valid fields go over them, so a short or sparse DEVMODE
  // still ends up as a complete one.
  DefaultDevMode(it->name, d.devMode);
  if (haveMode) MergeDevMode(d.devMode, callerMode);
  d.copies = pd->nCopies ? pd->nCopies : 1;
  // The starting range is checked only if it is in use. With pages 1 to 5 allowed, a range of 2 to
  // 7 ends in PDERR_INITFAILURE before any window appears.
  if (!(pd->Flags & PD_PRINTSETUP) && (pd->Flags & PD_PAGENUMS) &&
      (pd->nFromPage > pd->nToPage || pd->nFromPage < pd->nMinPage || pd->nToPage > pd->nMaxPage)) {
    SetExtendedError(PDERR_INITFAILURE);
    return FALSE;
  }
  std::vector<BYTE> bytes = BuildTemplate((pd->Flags & PD_PRINTSETUP) != 0);
  // A child window may be given as owner; its top-level window is used, so the modal dialog
  // disables that whole window.
  HWND owner = pd->hwndOwner ? GetAncestor(pd->hwndOwner, GA_ROOT) : nullptr;
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner, Proc,
                                      reinterpret_cast<LPARAM>(&d));
  if (r == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // On cancel the caller's structure is left as it came in.
  if (r != IDOK) return FALSE;
  if (!(pd->Flags & PD_PRINTSETUP)) {
    // PD_ALLPAGES is 0, so clearing both bits and adding range leaves neither set when all pages
    // are wanted.
    pd->Flags = (pd->Flags & ~(PD_PAGENUMS | PD_SELECTION)) | d.range;
    if (d.range == PD_PAGENUMS) {
      pd->nFromPage = d.from;
      pd->nToPage = d.to;
    }
    // With PD_USEDEVMODECOPIES the printer makes the copies (DEVMODE);
    // otherwise the program does and the DEVMODE says 1.
    if (pd->Flags & PD_USEDEVMODECOPIES) {
      // For 3 copies this branch gives nCopies 1 and dmCopies 3, the other one nCopies 3 and
      // dmCopies 1. The product is 3 either way; setting both to 3 would ask for 9.
      pd->nCopies = 1;
    } else {
      pd->nCopies = d.copies;
      d.devMode.dmCopies = 1;
    }
  }
  return Hand(pd, d.printers[d.printer], d.devMode) ? TRUE : FALSE;
}
