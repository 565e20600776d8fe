/*
 * Translates between symbolic constant names and their integer values, in both directions. The
 * constructor gathers all names into one sorted index, which GetValue searches and ParseFlags uses
 * to turn text such as "WS_CHILD | WS_VISIBLE" into bits. The writers go the other way and walk
 * smaller tables, whose order decides the order of the names in the text. StyleToText combines the
 * general window styles with those of the control class of a given window. One table can be
 * published as the shared instance, which is a plain pointer without ownership.
 */
#include "skin/drawing/StringAndIntTable.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/Menu.h"

namespace {

// The text is the name as spelled, because # does not expand its argument, while the value is the
// expanded constant. High-bit styles such as WS_POPUP become negative in int32_t, so the writers
// cast back to DWORD before testing bits.
#define E(name) COVStringAndIntTable::Entry{L## #name, static_cast<int32_t>(name)}

const COVStringAndIntTable::Entry kFrameworkNames[] = {
#include "skin/drawing/detail/StringAndIntNames.inc"
};

// These names serve lookup only; no writer walks this table. It may therefore hold zero-valued
// names such as DT_LEFT and WS_EX_LEFT, which parse successfully and add no bits.
const COVStringAndIntTable::Entry kWindowsNames[] = {
    E(SRCCOPY),
    E(ANTIALIASED_QUALITY),
    E(DEFAULT_QUALITY),
    E(DRAFT_QUALITY),
    E(NONANTIALIASED_QUALITY),
    E(PROOF_QUALITY),
    E(CLEARTYPE_QUALITY),
    E(CLEARTYPE_NATURAL_QUALITY),
    E(DEFAULT_PITCH),
    E(FIXED_PITCH),
    E(VARIABLE_PITCH),
    E(FF_DECORATIVE),
    E(FF_DONTCARE),
    E(FF_MODERN),
    E(FF_ROMAN),
    E(FF_SCRIPT),
    E(FF_SWISS),
    E(DT_BOTTOM),
    E(DT_CENTER),
    E(DT_END_ELLIPSIS),
    E(DT_PATH_ELLIPSIS),
    E(DT_WORD_ELLIPSIS),
    E(DT_EXPANDTABS),
    E(DT_LEFT),
    E(DT_NOCLIP),
    E(DT_NOPREFIX),
    E(DT_RIGHT),
    E(DT_SINGLELINE),
    E(DT_TOP),
    E(DT_VCENTER),
    E(DT_WORDBREAK),
    E(TPM_LEFTALIGN),
    E(TPM_RIGHTALIGN),
    E(TPM_CENTERALIGN),
    E(TPM_LEFTBUTTON),
    E(TPM_NONOTIFY),
    E(TPM_RETURNCMD),
    E(WS_EX_ACCEPTFILES),
    E(WS_EX_APPWINDOW),
    E(WS_EX_CLIENTEDGE),
    E(WS_EX_CONTEXTHELP),
    E(WS_EX_CONTROLPARENT),
    E(WS_EX_DLGMODALFRAME),
    E(WS_EX_LEFT),
    E(WS_EX_LEFTSCROLLBAR),
    E(WS_EX_LTRREADING),
    E(WS_EX_MDICHILD),
    E(WS_EX_OVERLAPPEDWINDOW),
    E(WS_EX_PALETTEWINDOW),
    E(WS_EX_RIGHT),
    E(WS_EX_RIGHTSCROLLBAR),
    E(WS_EX_RTLREADING),
    E(WS_EX_STATICEDGE),
    E(WS_EX_TOOLWINDOW),
    E(WS_EX_TOPMOST),
    E(WS_EX_TRANSPARENT),
    E(WS_EX_WINDOWEDGE),
    E(WS_EX_NOPARENTNOTIFY),
};

// WS_OVERLAPPED is 0 and is left out, since a bit test against 0 holds for any style. Some bits
// have a second meaning in Windows: 0x00020000 is also WS_MINIMIZEBOX, but is written as WS_GROUP.
const COVStringAndIntTable::Entry kWindowStyles[] = {
    E(WS_POPUP),
    E(WS_CHILD),
    E(WS_MINIMIZE),
    E(WS_VISIBLE),
    E(WS_DISABLED),
    E(WS_CLIPSIBLINGS),
    E(WS_CLIPCHILDREN),
    E(WS_MAXIMIZE),
    E(WS_BORDER),
    E(WS_DLGFRAME),
    E(WS_VSCROLL),
    E(WS_HSCROLL),
    E(WS_SYSMENU),
    E(WS_THICKFRAME),
    E(WS_GROUP),
    E(WS_TABSTOP),
};
// The first 10 entries are button types, the rest are flags, and ButtonStyleToText passes that
// count, so a new type must go into the first group and raise it. BS_PUSHBUTTON is 0 and has no
// entry, so a plain push button gets no type name.
const COVStringAndIntTable::Entry kButtonStyles[] = {
    E(BS_DEFPUSHBUTTON),
    E(BS_CHECKBOX),
    E(BS_AUTOCHECKBOX),
    E(BS_RADIOBUTTON),
    E(BS_3STATE),
    E(BS_AUTO3STATE),
    E(BS_GROUPBOX),
    E(BS_USERBUTTON),
    E(BS_AUTORADIOBUTTON),
    E(BS_OWNERDRAW),
    E(BS_LEFTTEXT),
    E(BS_ICON),
    E(BS_BITMAP),
    E(BS_LEFT),
    E(BS_RIGHT),
    E(BS_CENTER),
    E(BS_TOP),
    E(BS_BOTTOM),
    E(BS_VCENTER),
    E(BS_PUSHLIKE),
    E(BS_MULTILINE),
    E(BS_NOTIFY),
    E(BS_FLAT),
};
// The first 19 entries are values of the type field and the rest are flags; StaticStyleToText
// relies on this split.
const COVStringAndIntTable::Entry kStaticStyles[] = {
    E(SS_CENTER),
    E(SS_RIGHT),
    E(SS_ICON),
    E(SS_BLACKRECT),
    E(SS_GRAYRECT),
    E(SS_WHITERECT),
    E(SS_BLACKFRAME),
    E(SS_GRAYFRAME),
    E(SS_WHITEFRAME),
    E(SS_USERITEM),
    E(SS_SIMPLE),
    E(SS_LEFTNOWORDWRAP),
    E(SS_OWNERDRAW),
    E(SS_BITMAP),
    E(SS_ENHMETAFILE),
    E(SS_ETCHEDHORZ),
    E(SS_ETCHEDVERT),
    E(SS_ETCHEDFRAME),
    E(SS_TYPEMASK),
    E(SS_NOPREFIX),
    E(SS_NOTIFY),
    E(SS_CENTERIMAGE),
    E(SS_RIGHTJUST),
    E(SS_REALSIZEIMAGE),
    E(SS_SUNKEN),
    E(SS_ENDELLIPSIS),
    E(SS_PATHELLIPSIS),
    E(SS_WORDELLIPSIS),
    E(SS_ELLIPSISMASK),
};
const COVStringAndIntTable::Entry kEditStyles[] = {
    E(ES_CENTER),
    E(ES_RIGHT),
    E(ES_MULTILINE),
    E(ES_UPPERCASE),
    E(ES_LOWERCASE),
    E(ES_PASSWORD),
    E(ES_AUTOVSCROLL),
    E(ES_AUTOHSCROLL),
    E(ES_NOHIDESEL),
    E(ES_OEMCONVERT),
    E(ES_READONLY),
    E(ES_WANTRETURN),
    E(ES_NUMBER),
};
// The first 3 entries are types. CBS_DROPDOWNLIST is 3, the bits of the two before it combined, so
// these need the exact comparison and not a bit test.
const COVStringAndIntTable::Entry kComboStyles[] = {
    E(CBS_SIMPLE),
    E(CBS_DROPDOWN),
    E(CBS_DROPDOWNLIST),
    E(CBS_OWNERDRAWFIXED),
    E(CBS_OWNERDRAWVARIABLE),
    E(CBS_AUTOHSCROLL),
    E(CBS_OEMCONVERT),
    E(CBS_SORT),
    E(CBS_HASSTRINGS),
    E(CBS_NOINTEGRALHEIGHT),
    E(CBS_DISABLENOSCROLL),
    E(CBS_UPPERCASE),
    E(CBS_LOWERCASE),
};
const COVStringAndIntTable::Entry kListStyles[] = {
    E(LBS_NOTIFY),
    E(LBS_SORT),
    E(LBS_NOREDRAW),
    E(LBS_MULTIPLESEL),
    E(LBS_OWNERDRAWFIXED),
    E(LBS_OWNERDRAWVARIABLE),
    E(LBS_HASSTRINGS),
    E(LBS_USETABSTOPS),
    E(LBS_NOINTEGRALHEIGHT),
    E(LBS_MULTICOLUMN),
    E(LBS_WANTKEYBOARDINPUT),
    E(LBS_EXTENDEDSEL),
    E(LBS_DISABLENOSCROLL),
    E(LBS_NODATA),
};
const COVStringAndIntTable::Entry kScrollStyles[] = {
    E(SBS_HORZ),
    E(SBS_VERT),
    E(SBS_TOPALIGN),
    E(SBS_LEFTALIGN),
    E(SBS_BOTTOMALIGN),
    E(SBS_RIGHTALIGN),
    E(SBS_SIZEBOXTOPLEFTALIGN),
    E(SBS_SIZEBOXBOTTOMRIGHTALIGN),
    E(SBS_SIZEBOX),
};

// The extended styles have their own order for the writer.
const COVStringAndIntTable::Entry kExStyleText[] = {
    E(WS_EX_ACCEPTFILES),
    E(WS_EX_CLIENTEDGE),
    E(WS_EX_CONTEXTHELP),
    E(WS_EX_CONTROLPARENT),
    E(WS_EX_DLGMODALFRAME),
    E(WS_EX_LEFTSCROLLBAR),
    E(WS_EX_MDICHILD),
    E(WS_EX_NOPARENTNOTIFY),
    E(WS_EX_OVERLAPPEDWINDOW),
    E(WS_EX_PALETTEWINDOW),
    E(WS_EX_RIGHT),
    E(WS_EX_RTLREADING),
    E(WS_EX_STATICEDGE),
    E(WS_EX_TOOLWINDOW),
    E(WS_EX_TOPMOST),
    E(WS_EX_TRANSPARENT),
    E(WS_EX_WINDOWEDGE),
};

#undef E

constexpr const wchar_t* kSeparator = L" | ";
// Must match the length of kSeparator, because DropTrailingSeparator cuts this many characters.
// ParseFlags splits at the bar and skips the spaces, so it can read what the writers produce.
constexpr size_t kSeparatorLength = 3;
// Counts characters of the input, spaces and bars included, not names.
constexpr size_t kParseLimit = 512;

std::atomic<COVStringAndIntTable*> g_instance{nullptr};

template <size_t N>
std::vector<COVStringAndIntTable::Entry> ToVector(const COVStringAndIntTable::Entry (&entries)[N]) {
  return std::vector<COVStringAndIntTable::Entry>(entries, entries + N);
}

// Leaves a separator after each name, so a finished list has to go through DropTrailingSeparator.
void AppendName(std::wstring& text, const wchar_t* name) {
  text += name;
  text += kSeparator;
}

void DropTrailingSeparator(std::wstring& text) {
  if (text.size() >= kSeparatorLength && text.compare(text.size() - kSeparatorLength, kSeparatorLength, kSeparator) == 0)
    text.erase(text.size() - kSeparatorLength);
}

// Type entries compare the masked type field exactly (the first match wins);
// flag entries match when all their bits are set.
bool ClassStyleToText(const std::vector<COVStringAndIntTable::Entry>& table, size_t typeCount, DWORD typeMask,
                      DWORD style, std::wstring* text) {
  // A null text is the only failure. A style that matches nothing returns true and leaves the text
  // as it was.
  if (text == nullptr) return false;
  std::wstring names;
  for (size_t i = 0; i < typeCount && i < table.size(); ++i) {
    if ((style & typeMask) == static_cast<DWORD>(table[i].value)) {
      AppendName(names, table[i].name);
      break;
    }
  }
  for (size_t i = typeCount; i < table.size(); ++i) {
    const DWORD bits = static_cast<DWORD>(table[i].value);
    // Combined values appear beside their parts: button bits 0x300 give BS_LEFT, BS_RIGHT and
    // BS_CENTER. Parsed again, the names still OR to 0x300.
    if ((style & bits) == bits) AppendName(names, table[i].name);
  }
  // The names are appended directly to what the caller's text already holds, with no separator in
  // between.
  DropTrailingSeparator(names);
  *text += names;
  return true;
}

}  // namespace

COVStringAndIntTable::COVStringAndIntTable() {
  m_index.reserve(800);
  m_windowStyles.reserve(20);
  // Insertion order matters for a name listed twice: the stable sort keeps it and the lookup takes
  // the first match, so the framework's value wins over the Windows one.
  m_index.insert(m_index.end(), std::begin(kFrameworkNames), std::end(kFrameworkNames));
  m_index.insert(m_index.end(), std::begin(kWindowsNames), std::end(kWindowsNames));
  m_windowStyles = ToVector(kWindowStyles);
  m_buttonStyles = ToVector(kButtonStyles);
  m_staticStyles = ToVector(kStaticStyles);
  m_editStyles = ToVector(kEditStyles);
  m_comboStyles = ToVector(kComboStyles);
  m_listStyles = ToVector(kListStyles);
  m_scrollStyles = ToVector(kScrollStyles);
  // Reads the member vectors, so they must be filled before this point. kExStyleText is not
  // indexed because kWindowsNames already has all its names; a name added to kExStyleText alone
  // would be written but not found by GetValue.
  for (const auto* table : {&m_windowStyles, &m_buttonStyles, &m_staticStyles, &m_editStyles, &m_comboStyles,
                            &m_listStyles, &m_scrollStyles})
    m_index.insert(m_index.end(), table->begin(), table->end());
  // Ordinal order of the code units, as wcscmp orders UTF-16 text; every
  // name here is ASCII, so wide-character comparison gives the same order.
  std::stable_sort(m_index.begin(), m_index.end(),
                   [](const Entry& a, const Entry& b) { return std::wcscmp(a.name, b.name) < 0; });
}

COVStringAndIntTable::~COVStringAndIntTable() {
  // The exchange needs a modifiable variable for the expected value, hence the copy of this. The
  // shared pointer is cleared only if it still refers to this table; another table set since then
  // stays.
  COVStringAndIntTable* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
}

// A binary search that depends on the constructor's wcscmp order, so names match exactly and case
// counts. The result -1 means not found, so an entry with the value -1 could not be told apart
// from a missing one.
int COVStringAndIntTable::GetValue(const wchar_t* name) const {
  if (name == nullptr || m_index.empty()) return -1;
  auto it = std::lower_bound(m_index.begin(), m_index.end(), name,
                             [](const Entry& e, const wchar_t* n) { return std::wcscmp(e.name, n) < 0; });
  if (it == m_index.end() || std::wcscmp(it->name, name) != 0) return -1;
  return it->value;
}

// Adds bits to those already in the target and clears none, so the caller must initialise it.
// "WS_CHILD | WS_VISIBLE" on 0 gives 0x50000000. Unknown names and plain numbers are ignored and
// the result is still true; false means only a null or empty text or a null target.
bool COVStringAndIntTable::ParseFlags(const wchar_t* text, DWORD* target) const {
  if (text == nullptr || *text == 0 || target == nullptr) return false;
  wchar_t name[kParseLimit + 1];
  size_t length = 0;
  auto lookUp = [&] {
    name[length] = 0;
    const int value = GetValue(name);
    // Without this test an unknown name would set all 32 bits.
    if (value != -1) *target |= static_cast<DWORD>(value);
    length = 0;
  };
  size_t i = 0;
  // The name buffer has room for the limit plus a terminator, so even a text without any bar fits.
  // A text of exactly 512 characters still has its last name looked up, because the terminator is
  // found right at the limit.
  for (; i < kParseLimit && text[i] != 0; ++i) {
    const wchar_t c = text[i];
    // Spaces are dropped wherever they stand, even within a name, so "WS_ CHILD" reads as
    // WS_CHILD.
    if (c == L' ') continue;
    if (c == L'|') {
      lookUp();
      continue;
    }
    name[length++] = c;
  }
  // A text cut at the limit drops the name that was still open there.
  if (text[i] == 0) lookUp();
  return true;
}

bool COVStringAndIntTable::ParseFlags16(const wchar_t* text, WORD* target) const {
  if (target == nullptr) return false;
  // Parses into a 32-bit copy that starts with the current bits, then keeps the low 16. Names with
  // higher bits, such as WS_CHILD, therefore add nothing, and a failed parse writes the old value
  // back.
  DWORD wide = *target;
  const bool ok = ParseFlags(text, &wide);
  *target = static_cast<WORD>(wide & 0xFFFF);
  return ok;
}

// The general styles listed here all lie in the upper 16 bits, while the lower ones depend on the
// control class and need a window to be named. For a Button, 0x50010001 gives "WS_CHILD |
// WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON"; with a null window the last name is missing.
bool COVStringAndIntTable::StyleToText(DWORD style, std::wstring* text, HWND hwnd) const {
  if (text == nullptr) return false;
  std::wstring general;
  for (const Entry& e : m_windowStyles) {
    const DWORD bits = static_cast<DWORD>(e.value);
    if ((style & bits) == bits) AppendName(general, e.name);
  }
  DropTrailingSeparator(general);
  std::wstring specific;
  if (hwnd != nullptr) {
    // Zeroed, so that if the class name cannot be read it stays empty, matches no class and only
    // the general styles are written.
    wchar_t className[513] = {};
    GetClassNameW(hwnd, className, 513);
    const std::wstring cls = className;
    if (cls == L"Button") ButtonStyleToText(style, &specific);
    else if (cls == L"Static") StaticStyleToText(style, &specific);
    else if (cls == L"Edit") EditStyleToText(style, &specific);
    else if (cls == L"ComboBox") ComboBoxStyleToText(style, &specific);
    else if (cls == L"ListBox") ListBoxStyleToText(style, &specific);
    else if (cls == L"ScrollBar") ScrollBarStyleToText(style, &specific);
  }
  // Both parts come without a trailing separator, so one is put between them only when neither is
  // empty.
  if (!general.empty()) {
    if (!specific.empty()) {
      general += kSeparator;
      general += specific;
    }
  } else {
    general = specific;
  }
  *text += general;
  return true;
}

bool COVStringAndIntTable::ExStyleToText(DWORD exStyle, std::wstring* text) const {
  if (text == nullptr) return false;
  std::wstring names;
  for (const Entry& e : kExStyleText) {
    // WS_EX_OVERLAPPEDWINDOW is made of two other styles, so 0x300 gives WS_EX_CLIENTEDGE,
    // WS_EX_OVERLAPPEDWINDOW and WS_EX_WINDOWEDGE, in table order.
    const DWORD bits = static_cast<DWORD>(e.value);
    if ((exStyle & bits) == bits) AppendName(names, e.name);
  }
  DropTrailingSeparator(names);
  *text += names;
  return true;
}

bool COVStringAndIntTable::ButtonStyleToText(DWORD style, std::wstring* text) const {
  // The mask isolates the type field: 0xB gives BS_OWNERDRAW alone, although its bits also contain
  // those of BS_CHECKBOX and BS_AUTOCHECKBOX.
  return ClassStyleToText(m_buttonStyles, 10, 0xF, style, text);
}
bool COVStringAndIntTable::StaticStyleToText(DWORD style, std::wstring* text) const {
  return ClassStyleToText(m_staticStyles, 19, 0x1F, style, text);
}
bool COVStringAndIntTable::ComboBoxStyleToText(DWORD style, std::wstring* text) const {
  return ClassStyleToText(m_comboStyles, 3, 0x3, style, text);
}
bool COVStringAndIntTable::EditStyleToText(DWORD style, std::wstring* text) const {
  // A type count of 0 skips the type comparison, so each entry is tested as a flag.
  return ClassStyleToText(m_editStyles, 0, 0, style, text);
}
bool COVStringAndIntTable::ListBoxStyleToText(DWORD style, std::wstring* text) const {
  return ClassStyleToText(m_listStyles, 0, 0, style, text);
}
bool COVStringAndIntTable::ScrollBarStyleToText(DWORD style, std::wstring* text) const {
  return ClassStyleToText(m_scrollStyles, 0, 0, style, text);
}

// Null until SetInstance has been called, and again once the published table is destroyed.
COVStringAndIntTable* COVStringAndIntTable::GetInstance() { return g_instance.load(); }
// Takes no ownership and does not delete the table set before; the caller keeps the new one alive
// while it is in use.
void COVStringAndIntTable::SetInstance(COVStringAndIntTable* table) { g_instance.store(table); }
