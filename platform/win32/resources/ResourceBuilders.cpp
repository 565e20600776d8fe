/*
 * Serialises dialogs, menus, accelerators and dialog init strings into the byte layouts of Windows
 * resources, and parses dialog templates back. The Build functions append fields in order to a
 * Writer and hand over its buffer, while ParseDialogTemplate takes the dialog fields off a Reader
 * in the same order, so a change to one side needs the matching change on the other. The helper
 * functions only fill DialogItem and MenuItem values; no bytes exist until a Build function runs.
 * RegisterChildDialog joins both steps and registers the result in the program's own module.
 */
#include "platform/win32/resources/ResourceBuilders.h"

#include "platform/win32/resources/Resources.h"

#include <cstring>

namespace sonvera::win32::res {

namespace {

// Window and control styles the builder helpers use (the resource
// compiler's defaults for each statement).
constexpr DWORD kChild = 0x40000000u, kVisible = 0x10000000u, kTabStop = 0x00010000u, kGroup = 0x00020000u,
                kBorder = 0x00800000u, kVScroll = 0x00200000u;
constexpr DWORD kPushButton = 0x0, kDefPushButton = 0x1, kAutoCheckBox = 0x3, kGroupBox = 0x7,
                kAutoRadioButton = 0x9;
constexpr DWORD kStaticLeft = 0x0, kStaticCenter = 0x1, kStaticRight = 0x2;
constexpr DWORD kEditLeft = 0x0, kComboSimple = 0x1, kListNotify = 0x1;

// MF_ flags of MENU templates and their MENUEX counterparts.
constexpr UINT kMfGrayed = 0x1, kMfDisabled = 0x2, kMfChecked = 0x8, kMfPopup = 0x10, kMfMenuBarBreak = 0x20,
               kMfMenuBreak = 0x40, kMfEnd = 0x80, kMfOwnerDraw = 0x100, kMfSeparator = 0x800, kMfHelp = 0x4000,
               kMfHilite = 0x80, kMfDefault = 0x1000;
constexpr DWORD kMftSeparator = 0x800, kMftMenuBarBreak = 0x20, kMftMenuBreak = 0x40, kMftOwnerDraw = 0x100,
                kMftRightJustify = 0x4000;
constexpr DWORD kMfsGrayed = 0x3, kMfsChecked = 0x8;

// Append-only little-endian buffer. Alignment is counted from the start of `out`, so a template
// has to begin at offset 0 of its own Writer.
struct Writer {
  std::vector<BYTE> out;
  void Byte(BYTE b) { out.push_back(b); }
  void Word(WORD w) {
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
  }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d & 0xFFFF));
    Word(static_cast<WORD>(d >> 16));
  }
  void Short(short s) { Word(static_cast<WORD>(s)); }
  // Text as UTF-16 with its terminator; code points past the BMP become pairs.
  void String(const std::wstring& s) {
    for (wchar_t ch : s) {
      auto c = static_cast<char32_t>(ch);
      if (c >= 0x10000) {
        // U+1F600 leaves 0xF600 here, which is written as the pair 0xD83D 0xDE00.
        c -= 0x10000;
        Word(static_cast<WORD>(0xD800 + (c >> 10)));
        Word(static_cast<WORD>(0xDC00 + (c & 0x3FF)));
      } else {
        Word(static_cast<WORD>(c));
      }
    }
    Word(0);
  }
  void SzOrOrdinal(const SzOrOrd& v) {
    if (v.isOrdinal) {
      // 0xFFFF cannot be mistaken for text because it is not a valid UTF-16 character, so it marks
      // the next word as an ordinal.
      Word(0xFFFF);
      Word(v.ordinal);
    } else {
      String(v.text);
    }
  }
  void AlignDword() {
    while (out.size() % 4) out.push_back(0);
  }
};

// Bounds-checked counterpart of Writer. The first read past the end clears `ok`, and from then on
// reads give 0 without moving, so callers can read a run of fields and test `ok` once at the end.
// The bytes are borrowed and must outlive the Reader.
struct Reader {
  const BYTE* data;
  size_t size;
  size_t at = 0;
  bool ok = true;
  // Must come before every direct access to `data`; it never sets `ok` back to true.
  bool Need(size_t n) {
    if (!ok || at + n > size) ok = false;
    return ok;
  }
  BYTE Byte() { return Need(1) ? data[at++] : 0; }
  WORD Word() {
    if (!Need(2)) return 0;
    WORD w = static_cast<WORD>(data[at] | (data[at + 1] << 8));
    at += 2;
    return w;
  }
  DWORD Dword() {
    DWORD lo = Word();
    return lo | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  std::wstring String() {
    std::wstring s;
    for (;;) {
      WORD w = Word();
      if (!ok || w == 0) break;
      char32_t c = w;
      // Looks at the next word without consuming it: a high surrogate with no low one after it is
      // kept as a single character, and the next word is read normally.
      if (w >= 0xD800 && w < 0xDC00 && at + 2 <= size) {
        WORD low = static_cast<WORD>(data[at] | (data[at + 1] << 8));
        if (low >= 0xDC00 && low < 0xE000) {
          at += 2;
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00u);
        }
      }
      s.push_back(static_cast<wchar_t>(c));
    }
    return s;
  }
  SzOrOrd SzOrOrdinal() {
    if (!Need(2)) return {};
    // Peeked, not consumed, because a word other than 0xFFFF is already the first character of the
    // string, or its terminator.
    WORD first = static_cast<WORD>(data[at] | (data[at + 1] << 8));
    if (first == 0xFFFF) {
      at += 2;
      return SzOrOrd::Ord(Word());
    }
    return SzOrOrd(String());
  }
  // Rounds up to a multiple of 4: 5 becomes 8, 8 stays. The result may lie past the end, in which
  // case the next Need fails.
  void AlignDword() { at = (at + 3) & ~static_cast<size_t>(3); }
};

// Shared by the helpers for predefined classes. Styles are only OR'ed together, so a caller can
// add bits to a helper's defaults but not remove them; Control and ChildControl take the style
// without such defaults.
DialogItem Make(SzOrOrd text, DWORD id, WORD cls, DWORD style, short x, short y, short cx, short cy) {
  DialogItem item;
  item.style = style | kChild | kVisible;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.id = id;
  item.windowClass = SzOrOrd::Ord(cls);
  item.title = std::move(text);
  return item;
}

}  // namespace

std::vector<BYTE> BuildDialogTemplate(const Dialog& d) {
  Writer w;
  // A font forces DS_SETFONT, since a reader of the template looks for the font fields only when
  // that bit is set.
  DWORD style = d.style | (d.font ? DS_SETFONT : 0u);
  if (d.extended) {
    // Version 1 and the 0xFFFF signature mark the extended layout, which also puts exStyle before
    // style, the reverse of the classic one.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(d.helpId);
    w.Dword(d.exStyle);
    w.Dword(style);
  } else {
    w.Dword(style);
    w.Dword(d.exStyle);
  }
  // The count is a WORD, so a dialog can describe at most 65535 items.
  w.Word(static_cast<WORD>(d.items.size()));
  w.Short(d.x);
  w.Short(d.y);
  w.Short(d.cx);
  w.Short(d.cy);
  // An empty menu or class is the single 0x0000 word.
  w.SzOrOrdinal(d.menu);
  w.SzOrOrdinal(d.windowClass);
  w.String(d.title);
  if (style & DS_SETFONT) {
    // With DS_SETFONT set by the caller but no font given, the default font is written so that the
    // promised fields are there.
    DialogFont f = d.font.value_or(DialogFont{});
    w.Word(f.pointSize);
    if (d.extended) {
      w.Word(f.weight);
      w.Byte(f.italic);
      w.Byte(f.charset);
    }
    w.String(f.typeface);
  }
  for (const DialogItem& item : d.items) {
    // Each item starts on a DWORD boundary; the variable-length strings and creation data before
    // it can end anywhere.
    w.AlignDword();
    if (d.extended) {
      w.Dword(item.helpId);
      w.Dword(item.exStyle);
      w.Dword(item.style);
    } else {
      w.Dword(item.style);
      w.Dword(item.exStyle);
    }
    w.Short(item.x);
    w.Short(item.y);
    w.Short(item.cx);
    w.Short(item.cy);
    if (d.extended)
      w.Dword(item.id);
    else
      w.Word(static_cast<WORD>(item.id));
    w.SzOrOrdinal(item.windowClass);
    w.SzOrOrdinal(item.title);
    if (d.extended) {
      // DLGITEMTEMPLATEEX: the count of bytes that follow.
      w.Word(static_cast<WORD>(item.creationData.size()));
    } else {
      // DLGITEMTEMPLATE: a nonzero first word is the size including itself.
      w.Word(item.creationData.empty() ? 0 : static_cast<WORD>(item.creationData.size() + 2));
    }
    for (BYTE b : item.creationData) w.Byte(b);
  }
  // `out` is a member, not a local variable, so without std::move the return would copy the
  // buffer.
  return std::move(w.out);
}

// Copies everything it needs, so the result does not depend on `data` afterwards. Read errors are
// collected in the Reader and turn the whole result into nullopt, never a partial dialog.
std::optional<Dialog> ParseDialogTemplate(const void* data, size_t size) {
  if (!data) return std::nullopt;
  Reader r{static_cast<const BYTE*>(data), size};
  Dialog d;
  // The bytes 01 00 FF FF are the extended version and signature. Read as a classic style they
  // would be 0xFFFF0001, so that one value cannot be told apart from an extended template.
  if (size >= 4 && r.data[0] == 1 && r.data[1] == 0 && r.data[2] == 0xFF && r.data[3] == 0xFF) {
    d.extended = true;
    r.at = 4;
    d.helpId = r.Dword();
    d.exStyle = r.Dword();
    d.style = r.Dword();
  } else {
    d.style = r.Dword();
    d.exStyle = r.Dword();
  }
  WORD count = r.Word();
  d.x = r.Short();
  d.y = r.Short();
  d.cx = r.Short();
  d.cy = r.Short();
  d.menu = r.SzOrOrdinal();
  d.windowClass = r.SzOrOrdinal();
  d.title = r.String();
  // Tests the style just read, so a template without the bit leaves `font` empty and goes straight
  // to the items.
  if (d.style & DS_SETFONT) {
    DialogFont f;
    f.pointSize = r.Word();
    if (d.extended) {
      f.weight = r.Word();
      f.italic = r.Byte();
      f.charset = r.Byte();
    }
    f.typeface = r.String();
    d.font = f;
  }
  // Testing `ok` here stops a large count in a truncated template from adding empty items.
  for (WORD i = 0; i < count && r.ok; ++i) {
    r.AlignDword();
    DialogItem item;
    if (d.extended) {
      item.helpId = r.Dword();
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = d.extended ? r.Dword() : r.Word();
    item.windowClass = r.SzOrOrdinal();
    item.title = r.SzOrOrdinal();
    WORD extra = r.Word();
    // The classic size word includes itself: 6 means 4 data bytes, and 0 means none. The extended
    // one counts only the data.
    size_t bytes = d.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
    // Checked before the pointers are formed, because assign reads the whole range directly.
    if (r.Need(bytes)) {
      item.creationData.assign(r.data + r.at, r.data + r.at + bytes);
      r.at += bytes;
    }
    d.items.push_back(std::move(item));
  }
  if (!r.ok) return std::nullopt;
  return d;
}

DialogItem PushButton(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(text, id, kClassButton, kPushButton | kTabStop | style, x, y, cx, cy);
}
DialogItem DefPushButton(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(text, id, kClassButton, kDefPushButton | kTabStop | style, x, y, cx, cy);
}
// The three text helpers add WS_GROUP and no tab stop, so a label begins a new control group.
DialogItem LText(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(text, id, kClassStatic, kStaticLeft | kGroup | style, x, y, cx, cy);
}
DialogItem RText(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(text, id, kClassStatic, kStaticRight | kGroup | style, x, y, cx, cy);
}
DialogItem CText(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(text, id, kClassStatic, kStaticCenter | kGroup | style, x, y, cx, cy);
}
DialogItem EditText(DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(L"", id, kClassEdit, kEditLeft | kBorder | kTabStop | style, x, y, cx, cy);
}
DialogItem AutoCheckBox(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(text, id, kClassButton, kAutoCheckBox | kTabStop | style, x, y, cx, cy);
}
// No tab stop or group is added; the caller passes WS_GROUP or WS_TABSTOP in `style` where a set
// of radio buttons needs it.
DialogItem AutoRadioButton(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(text, id, kClassButton, kAutoRadioButton | style, x, y, cx, cy);
}
DialogItem GroupBox(const wchar_t* text, DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(text, id, kClassButton, kGroupBox | style, x, y, cx, cy);
}
DialogItem ComboBox(DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(L"", id, kClassComboBox, kComboSimple | kTabStop | style, x, y, cx, cy);
}
// Unlike the edit and combo helpers, this one adds no tab stop.
DialogItem ListBox(DWORD id, short x, short y, short cx, short cy, DWORD style) {
  return Make(L"", id, kClassListBox, kListNotify | kBorder | kVScroll | style, x, y, cx, cy);
}
DialogItem Control(SzOrOrd text, DWORD id, SzOrOrd windowClass, DWORD style, short x, short y, short cx, short cy,
                   DWORD exStyle) {
  DialogItem item;
  item.style = style | kChild | kVisible;
  item.exStyle = exStyle;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.id = id;
  item.windowClass = std::move(windowClass);
  item.title = std::move(text);
  return item;
}

DialogItem ChildControl(DWORD id, SzOrOrd windowClass, const wchar_t* text, DWORD style, short x, short y, short cx,
                        short cy) {
  DialogItem item;
  // WS_VISIBLE is left to the caller, which is the difference from Control.
  item.style = style | kChild;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.id = id;
  item.windowClass = std::move(windowClass);
  item.title = text != nullptr ? text : L"";
  return item;
}

Dialog ChildDialog(short cx, short cy, std::vector<DialogItem> items) {
  Dialog d;
  constexpr DWORD kClipChildren = 0x02000000u;  // WS_CLIPCHILDREN
  d.style = kChild | DS_CONTROL | kClipChildren;
  d.cx = cx;
  d.cy = cy;
  // `extended` stays false here, so only the point size and typeface reach the template; weight,
  // italic and charset are not written.
  d.font = DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = std::move(items);
  return d;
}

// When the id is taken, `items` is ignored and the existing dialog stays, so repeated calls are
// harmless. The closing lookup, not the registration call, decides the result.
bool RegisterChildDialog(WORD id, short cx, short cy, std::vector<DialogItem> items) {
  if (::FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG) != nullptr) return true;
  RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, BuildDialogTemplate(ChildDialog(cx, cy, std::move(items))));
  return ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG) != nullptr;
}

MenuItem Item(const wchar_t* text, UINT id, UINT flags) {
  MenuItem m;
  m.text = text ? text : L"";
  m.id = id;
  m.flags = flags;
  return m;
}

MenuItem Separator() {
  MenuItem m;
  m.separator = true;
  return m;
}

MenuItem Popup(const wchar_t* text, std::vector<MenuItem> items, UINT flags) {
  MenuItem m;
  m.text = text ? text : L"";
  m.flags = flags;
  m.popup = true;
  m.items = std::move(items);
  return m;
}

namespace {

// Recurses depth first: a popup's children follow its text directly, and the end flag on the last
// child is the only sign that the level is over.
void WriteMenuItems(Writer& w, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    // These bits follow from the item's kind and position. A stray end flag from the caller would
    // cut the menu short.
    UINT flags = m.flags & ~(kMfPopup | kMfEnd | kMfSeparator);
    if (i + 1 == items.size()) flags |= kMfEnd;
    if (m.popup) {
      // A popup entry has no id word, so its text comes straight after the flags.
      w.Word(static_cast<WORD>(flags | kMfPopup));
      w.String(m.text);
      WriteMenuItems(w, m.items);
    } else if (m.separator) {
      // MENUITEM SEPARATOR: no flags, id 0, empty text.
      w.Word(static_cast<WORD>(flags & kMfEnd));
      w.Word(0);
      w.Word(0);
    } else {
      w.Word(static_cast<WORD>(flags));
      w.Word(static_cast<WORD>(m.id));
      w.String(m.text);
    }
  }
}

// Same depth-first order as WriteMenuItems, but items are DWORD-aligned, and the MF_ flags are
// split into separate type and state values.
void WriteMenuExItems(Writer& w, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    w.AlignDword();
    DWORD type = m.exType;
    // Either the `separator` member or the flag makes a separator here; the MENU writer goes by
    // the member alone.
    if (m.separator || (m.flags & kMfSeparator)) type |= kMftSeparator;
    if (m.flags & kMfMenuBarBreak) type |= kMftMenuBarBreak;
    if (m.flags & kMfMenuBreak) type |= kMftMenuBreak;
    if (m.flags & kMfOwnerDraw) type |= kMftOwnerDraw;
    if (m.flags & kMfHelp) type |= kMftRightJustify;
    DWORD state = m.exState;
    // MENUEX has one state for both, so disabled and grayed items come out the same.
    if (m.flags & (kMfGrayed | kMfDisabled)) state |= kMfsGrayed;
    if (m.flags & kMfChecked) state |= kMfsChecked;
    // The default bit has the same value in both flag sets, so it is carried over unchanged.
    if (m.flags & kMfDefault) state |= kMfDefault;
    (void)kMfHilite;
    w.Dword(type);
    w.Dword(state);
    w.Dword(m.id);
    // 0x80 marks the last item of a level and 0x01 a popup, so a popup in last place gets 0x81.
    WORD resInfo = static_cast<WORD>((i + 1 == items.size() ? 0x80 : 0) | (m.popup ? 0x01 : 0));
    w.Word(resInfo);
    w.String(m.separator ? std::wstring() : m.text);
    w.AlignDword();
    if (m.popup) {
      // Only popups carry a help id, placed after the aligned text and before the children.
      w.Dword(m.helpId);
      WriteMenuExItems(w, m.items);
    }
  }
}

}  // namespace

std::vector<BYTE> BuildMenuTemplate(const std::vector<MenuItem>& items) {
  Writer w;
  w.Word(0);  // version
  w.Word(0);  // header size
  WriteMenuItems(w, items);
  return std::move(w.out);
}

std::vector<BYTE> BuildMenuExTemplate(const std::vector<MenuItem>& items, DWORD helpId) {
  Writer w;
  w.Word(1);  // version
  // The 4 bytes skipped are the help id below, so the first item starts at offset 8, already
  // aligned.
  w.Word(4);  // offset of the items from the end of these two words
  w.Dword(helpId);
  WriteMenuExItems(w, items);
  return std::move(w.out);
}

std::vector<BYTE> BuildAcceleratorTable(const std::vector<ACCEL>& entries) {
  Writer w;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Masking clears any 0x80 from the caller, so that only the last entry ends the table. An
    // empty list gives an empty result with no end mark.
    WORD flags = static_cast<WORD>(entries[i].fVirt & 0x7F);
    if (i + 1 == entries.size()) flags |= 0x80;
    w.Word(flags);
    w.Word(entries[i].key);
    w.Word(entries[i].cmd);
    w.Word(0);
  }
  return std::move(w.out);
}

// Entries are packed without alignment, so a reader has to step by the stored length.
std::vector<BYTE> BuildDlgInit(const std::vector<DlgInitEntry>& entries) {
  Writer w;
  for (const DlgInitEntry& e : entries) {
    w.Word(e.controlId);
    w.Word(e.message);
    // The length counts the terminator: "One" is stored as 4.
    w.Dword(static_cast<DWORD>(e.ansiText.size() + 1));
    for (char c : e.ansiText) w.Byte(static_cast<BYTE>(c));
    w.Byte(0);
  }
  // This word stands where the next control id would be, so an entry with id 0 would read as the
  // end of the list.
  w.Word(0);
  return std::move(w.out);
}

std::vector<BYTE> BitmapResourceFromBmpFile(const std::vector<BYTE>& file) {
  // The size test comes first, which keeps the two index reads in range, and it also rejects a
  // file that is nothing but the 14-byte header. The DIB itself is not checked here.
  if (file.size() <= 14 || file[0] != 'B' || file[1] != 'M') return {};
  return std::vector<BYTE>(file.begin() + 14, file.end());
}

}  // namespace sonvera::win32::res
