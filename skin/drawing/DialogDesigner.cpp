/*
 * Builds a dialog from an ini layout and writes the layout back. CreateFromLayoutFile reads the
 * [dialog] section, opens the template files and collects control entries; it then makes the
 * control objects, applies their templates and adds the alignment rules, in that order. m_controls
 * holds the entries these steps share, and m_registry maps control names to ids. Listeners are
 * told of each stage and may change the lists, so code after a notification looks its entry up
 * again. PrefetchDialogLayout reads the same files ahead, and the factory table lets a program
 * supply its own control classes.
 */
#include "skin/drawing/DialogDesigner.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "config/IniFileReader.h"
#include "foundation/TextCase.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/MulDiv.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/WinUser.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/HighPerformanceTimer.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/UILanguage.h"

namespace {

constexpr DWORD kDialogNoDpiAdaption = 0x40000000;  // OVBDLG_FLG_NO_DPI_ADAPTION
constexpr DWORD kDialogCloseButton = 0x20;          // OVBDLG_FLG_CLOSE_BUTTON

using sonvera::text::EqualsNoCase;

// ---- the control types -----------------------------------------------------------

enum class Notify { None, Button, Static, Edit, Fader };

// One row per control class the designer knows. Rows with hasTemplate false have null clone and
// options functions, so test hasTemplate before calling either.
struct TypeInfo {
  const wchar_t* name;
  const wchar_t* windowClass;  // the built-in entry's standard window class
  bool hasTemplate;
  // The bit values differ between types: COV_UniButton subclasses with 0x1 and creates with 0x2,
  // COV_ColorWheel the other way round, and moving is 0x4 or 0x8. Take them from the row, not from
  // constants.
  unsigned subclassBit, createBit, moveBit;
  Notify notify;
  bool show;          // a subclassed control with a style gets its show state
  bool text;          // the section's text becomes the window text
  bool textInRecord;  // button and static: the text goes with the record
  std::unique_ptr<COVTemplateRecord> (*clone)(const COVTemplateRecord* cached);
  unsigned* (*options)(COVTemplateRecord* record);
};

template <class R>
std::unique_ptr<COVTemplateRecord> Clone(const COVTemplateRecord* cached) {
  // The type's defaults, with the cached record copied over when it is one.
  auto record = std::make_unique<R>();
  // The result is a private copy that hooks and listeners may change without touching the cached
  // template. A null record or one of another type fails the cast and leaves the defaults.
  if (const R* typed = dynamic_cast<const R*>(cached)) *record = *typed;
  return record;
}
template <class R>
unsigned* OptionsOf(COVTemplateRecord* record) {
  // Null when the record is not an R; the caller then skips the merging of option bits.
  R* typed = dynamic_cast<R*>(record);
  return typed ? &typed->options : nullptr;
}
#define OV_RECORD(R) Clone<R>, OptionsOf<R>

// Both lookups below return pointers into this table, so its rows must stay where they are for the
// life of the program.
const TypeInfo kTypes[] = {
    {L"COV_UniButton", L"Button", true, 0x1, 0x2, 0x8, Notify::Button, true, true, true, OV_RECORD(COVButtonTemplate)},
    {L"COV_Static", L"Static", true, 0x1, 0x2, 0x8, Notify::Static, true, true, true, OV_RECORD(COVStaticTemplate)},
    {L"COV_ColorFrame", L"Static", true, 0x1, 0x2, 0x4, Notify::None, true, true, false,
     OV_RECORD(COVColorFrameTemplate)},
    {L"COV_Edit", L"Edit", true, 0x1, 0x2, 0x4, Notify::Edit, true, false, false, OV_RECORD(COVEditTemplate)},
    {L"COV_ComboBox", L"ComboBox", true, 0x1, 0x2, 0x4, Notify::None, false, false, false,
     OV_RECORD(COVComboBoxTemplate)},
    {L"COV_Fader", L"Static", true, 0x1, 0x2, 0x8, Notify::Fader, true, false, false, OV_RECORD(COVFaderTemplate)},
    {L"COV_ListBox", L"ListBox", true, 0x1, 0x2, 0x4, Notify::None, false, false, false,
     OV_RECORD(COVListBoxTemplate)},
    {L"COV_FarbTafelCtrl", L"Static", true, 0x2, 0x1, 0x4, Notify::None, false, false, false,
     OV_RECORD(COVColorTableTemplate)},
    {L"COV_Knob", L"Static", true, 0x1, 0x2, 0x4, Notify::None, false, false, false, OV_RECORD(COVKnobTemplate)},
    {L"COV_ListCtrl", nullptr, false, 0, 0, 0, Notify::None, false, false, false, nullptr, nullptr},
    {L"COV_PeakMeterCtrl", L"Static", true, 0x1, 0x2, 0x4, Notify::None, false, false, false,
     OV_RECORD(COVPeakMeterTemplate)},
    {L"COV_PointField", nullptr, false, 0, 0, 0, Notify::None, false, false, false, nullptr, nullptr},
    {L"COV_RichEditCtrlEx", L"Edit", true, 0x1, 0x2, 0x4, Notify::None, false, false, false,
     OV_RECORD(COVRichEditTemplate)},
    {L"COV_ScrollBar", L"ScrollBar", true, 0x1, 0x2, 0x4, Notify::None, false, false, false,
     OV_RECORD(COVScrollBarTemplate)},
    {L"COV_SpinButtonCtrl", L"Static", true, 0x1, 0x2, 0x4, Notify::None, false, false, false,
     OV_RECORD(COVSpinButtonTemplate)},
    {L"COV_StatusBarCtrl", nullptr, false, 0, 0, 0, Notify::None, false, false, false, nullptr, nullptr},
    {L"COV_TabCtrl", nullptr, false, 0, 0, 0, Notify::None, false, false, false, nullptr, nullptr},
    {L"COV_DateTimeCtrl", L"Static", true, 0x2, 0x1, 0x4, Notify::None, false, false, false,
     OV_RECORD(COVDateTimeTemplate)},
    {L"COV_ColorWheel", L"Static", true, 0x2, 0x1, 0x8, Notify::None, false, false, false,
     OV_RECORD(COVColorWheelTemplate)},
};
#undef OV_RECORD

// Allocation and deletion compare without case; templates are applied only
// to the exact class name.
const TypeInfo* FindTypeNoCase(const std::wstring& name) {
  for (const TypeInfo& t : kTypes)
    if (EqualsNoCase(name, t.name)) return &t;
  return nullptr;
}
const TypeInfo* FindTypeExact(const std::wstring& name) {
  for (const TypeInfo& t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

// The built-in control: a standard window class given the template's
// placement (no look of its own).
class COVStandardDesignerControl : public CWnd, public IOVDesignerControl {
 public:
  // A null class, as in the COV_ListCtrl row, becomes an empty string, which makes
  // ApplyDesignerTemplate refuse to create a window.
  explicit COVStandardDesignerControl(const wchar_t* windowClass) : m_class(windowClass ? windowClass : L"") {}
  CWnd* GetDesignerWnd() override { return this; }
  // Without a window the control creates one, or else takes over the dialog item with the given
  // id; create wins when both bits are set. With a window already there, just the move is done.
  // The record is ignored.
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord*, const COVDesignerApplyInfo& info) override {
    if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return false;
    if (GetSafeHwnd() == nullptr) {
      if (info.options & info.createBit) {
        if (m_class.empty()) return false;
        // CreateEx already places the window at info.position, so this path returns without
        // looking at the move bit.
        if (!CreateEx(0, m_class.c_str(), info.text.c_str(), info.style | WS_CHILD, info.position, parent,
                      static_cast<UINT>(id)))
          return false;
        return true;
      }
      if (info.options & info.subclassBit) {
        HWND item = ::GetDlgItem(parent->GetSafeHwnd(), id);
        // Fails when the parent has no item with this id, since there is then no window to take
        // over.
        if (item == nullptr || !SubclassWindow(item)) return false;
      } else {
        return false;
      }
    }
    // The rectangle is in the parent's client coordinates and holds edges, so width and height are
    // differences: 10, 20, 110, 45 gives 100 by 25.
    if (info.options & info.moveBit)
      MoveWindow(info.position.left, info.position.top, info.position.right - info.position.left,
                 info.position.bottom - info.position.top, TRUE);
    return true;
  }

 private:
  std::wstring m_class;
};

// The lock guards the map; the functions that read or change it take the lock first.
struct FactoryTable {
  std::mutex lock;
  std::map<std::wstring, COVDesignerControlFactory> factories;  // key: lower-cased class
};
FactoryTable& Factories() {
  // Built at the first call, so a factory can be registered from another file's static initialiser
  // without depending on the order of initialisation.
  static FactoryTable table;
  return table;
}
using sonvera::text::Lower;

// ---- reading layout files --------------------------------------------------------------

// The names of the sections in file order (the list cut at `limit`
// characters; a name longer than the format allows is dropped).
std::vector<std::wstring> SectionNames(COVIniFileReader* reader, size_t limit) {
  // The reader fills the buffer with names that each end in a zero, with an empty name after the
  // last: "dialog", 0, "ok", 0, 0 gives two names.
  std::vector<std::wstring> names;
  if (reader == nullptr) return names;
  // The two extra zeros lie beyond what the reader is told it may fill, so wcslen below finds an
  // end even when the list was cut.
  std::vector<wchar_t> buffer(limit + 2, 0);
  const int n = reader->GetSectionNames(buffer.data(), static_cast<unsigned>(limit));
  if (n <= 0) return names;
  const wchar_t* p = buffer.data();
  const wchar_t* end = buffer.data() + std::min<size_t>(static_cast<size_t>(n), limit);
  while (p < end && *p != 0) {
    const size_t len = std::wcslen(p);
    if (len <= COV_BeautyDialogDesigner::kSectionName) names.emplace_back(p, len);
    // Steps over the name and its zero. A dropped name is stepped over in the same way, so the
    // names after it are still found.
    p += len + 1;
  }
  return names;
}

// The key = value entries of a section in order, without comment lines,
// each value cut at maxValue characters.
std::vector<std::pair<std::wstring, std::wstring>> SectionEntries(COVIniFileReader* reader,
                                                                  const std::wstring& section, size_t maxValue) {
  // Reads in two passes: a call with a null buffer asks for the size, and a second call fills a
  // buffer of that size. A missing or empty section gives an empty list.
  std::vector<std::pair<std::wstring, std::wstring>> out;
  if (reader == nullptr) return out;
  const int needed = reader->GetSection(section.c_str(), nullptr, 0);
  // The bound 1u << 20 is 1,048,576 characters; entries beyond it are not returned.
  if (needed <= 0) return out;
  // Sections of a layout file are small; a huge one is read up to a bound.
  const size_t size = std::min<size_t>(static_cast<size_t>(needed) + 2, 1u << 20);
  std::vector<wchar_t> buffer(size, 0);
  const int n = reader->GetSection(section.c_str(), buffer.data(), static_cast<unsigned>(size));
  if (n <= 0) return out;
  const wchar_t* p = buffer.data();
  const wchar_t* end = buffer.data() + std::min<size_t>(static_cast<size_t>(n), size);
  while (p < end && *p != 0) {
    const size_t len = std::wcslen(p);
    const std::wstring line(p, len);
    p += len + 1;
    if (line.empty() || line[0] == L'#' || line[0] == L';') continue;
    const size_t eq = line.find(L'=');
    // A line without an equals sign is no entry and is passed over.
    if (eq == std::wstring::npos) continue;
    // The first equals sign splits the line, so "a=b=c" gives the key "a" and the value "b=c". An
    // empty value is kept.
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1, maxValue));
  }
  return out;
}

bool ReadValue(COVIniFileReader* reader, const std::wstring& section, const wchar_t* key, size_t maxChars,
               std::wstring* out) {
  // maxChars counts the ending zero of a text buffer, so one character less is asked for.
  return ReadIniText(reader, section.c_str(), key, out, maxChars - 1);
}

// Leaves *out as it was when the text is empty, the table is missing or the text does not parse,
// so callers keep their default.
bool ParseStyle(const std::wstring& text, DWORD* out) {
  const COVStringAndIntTable* table = COVStringAndIntTable::GetInstance();
  if (table == nullptr || text.empty()) return false;
  DWORD v = 0;
  if (!table->ParseFlags(text.c_str(), &v)) return false;
  *out = v;
  return true;
}

bool ParsePosition(const std::wstring& text, RECT* out) {
  // A rectangle value holds at most 255 characters.
  return ParseRect(text.substr(0, COV_BeautyDialogDesigner::kRectValue).c_str(), out);
}

// One control section into an entry; valid only when complete.
void ReadControlEntry(COVIniFileReader* reader, const std::wstring& section, COVDesignerControlEntry* entry) {
  // Fills the entry from one section. Missing keys are not reported one by one; they end up in the
  // valid flag at the end, and an invalid entry is still added to the list by the callers.
  constexpr size_t kMax = COV_BeautyDialogDesigner::kControlValue;
  entry->name = section;
  std::wstring create, position, style, styleEx;
  const bool hasCreate = ReadValue(reader, section, L"create", kMax, &create);
  const bool hasType = ReadValue(reader, section, L"type", kMax, &entry->type);
  const bool hasTemplate = ReadValue(reader, section, L"template", kMax, &entry->templateName);
  const bool hasPosition = ReadValue(reader, section, L"position", kMax, &position);
  const bool hasStyle = ReadValue(reader, section, L"style", kMax, &style);
  const bool hasStyleEx = ReadValue(reader, section, L"styleEx", kMax, &styleEx);
  ReadValue(reader, section, L"text", kMax, &entry->text);
  // The cut applies to the exact class name; text for other types keeps the general value limit.
  if (entry->type == L"COV_UniButton" && entry->text.size() > COV_BeautyDialogDesigner::kButtonText)
    entry->text.resize(COV_BeautyDialogDesigner::kButtonText);
  if (hasPosition) ParsePosition(position, &entry->position);
  // A rectangle needs a positive width and height to count as placed: 10, 10, 10, 40 has no width
  // and gives 0.
  entry->placed = hasPosition && entry->position.right > entry->position.left &&
                          entry->position.bottom > entry->position.top
                      ? 1
                      : 0;
  // True needs both the key and a text that parses. A bad extended style, in contrast, does not
  // make the entry invalid.
  const bool styleOk = hasStyle && ParseStyle(style, &entry->style);
  if (hasStyleEx) ParseStyle(styleEx, &entry->styleEx);
  // Compared with case: "Create" is neither of the two words and leaves the entry invalid.
  const bool isCreate = hasCreate && create == L"create";
  const bool isSubclass = hasCreate && create == L"subclass";
  entry->create = isCreate ? 1 : 0;
  // A subclass entry needs the keys create, type and template. A create entry also needs a
  // position key and a style that parses, as no existing window can supply them. An empty
  // rectangle passes here; ApplyControlTemplate rejects it for a created control.
  entry->valid = (isCreate || isSubclass) && hasType && hasTemplate && (isSubclass || (hasPosition && styleOk)) ? 1 : 0;
}

// The [dialog] keys: a present key replaces its field. True when
// dialogIniFlags was present (its parsed value in *flags).
bool ReadDialogInfo(COVIniFileReader* reader, COVDesignerDialogInfo* info, DWORD* flags) {
  // Keys that are absent leave their fields alone, so values from an earlier layout, or set
  // beforehand by the caller, remain.
  constexpr size_t kMax = COV_BeautyDialogDesigner::kDialogValue;
  const std::wstring section = L"dialog";
  std::wstring v;
  if (ReadValue(reader, section, L"name", kMax, &v)) info->name = v;
  if (ReadValue(reader, section, L"text", kMax, &v)) info->text = v;
  if (ReadValue(reader, section, L"template", kMax, &v)) info->templateName = v;
  if (ReadValue(reader, section, L"position", kMax, &v)) ParsePosition(v, &info->position);
  if (ReadValue(reader, section, L"controlTemplateFile", kMax, &v)) info->controlTemplateFile = v;
  if (ReadValue(reader, section, L"dialogControlTemplateFile", kMax, &v)) info->dialogControlTemplateFile = v;
  if (ReadValue(reader, section, L"generalControlsFile", kMax, &v)) info->generalControlsFile = v;
  if (ReadValue(reader, section, L"dialogIniFlags", kMax, &v)) {
    info->dialogIniFlags = v;
    DWORD parsed = 0;
    // The result is not looked at: flags that do not parse count as 0, and the function still
    // returns true, so the caller's old flags are replaced.
    ParseStyle(v, &parsed);
    *flags = parsed;
    return true;
  }
  return false;
}

// Reversed edges count as empty too, not just a zero width or height.
bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Folder of a path, with its trailing separator.
std::wstring FolderOf(const std::wstring& path) {
  // Both kinds of slash count. "skin\main.ini" gives "skin\", and "main.ini" alone gives an empty
  // text.
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

// ---- reading ahead ---------------------------------------------------------------------------

namespace {

// Keeps the reader, the template files and the fonts alive for whoever holds the prefetch result.
// It cannot be copied, since two copies would both delete the same font handles.
struct PrefetchedLayout {
  SharedIniReader layout;
  std::vector<COVTemplateFilePtr> templateFiles;
  std::vector<HFONT> fonts;  // realised on a DC: the font engine keeps what they use
  PrefetchedLayout() = default;
  PrefetchedLayout(const PrefetchedLayout&) = delete;
  PrefetchedLayout& operator=(const PrefetchedLayout&) = delete;
  ~PrefetchedLayout() {
    for (HFONT font : fonts) ::DeleteObject(font);
  }
};

// Reads the pictures it is given once, on a thread of its own started with
// it; gives itself none (and joins the thread) at the end of its scope.
class PictureReader {
 public:
  // The thread starts at once and waits on the future until Give supplies the list.
  PictureReader()
      : m_thread([known = m_known.get_future()]() mutable {
          // IsEmpty is called for its effect of reading the picture; the answer itself is thrown
          // away.
          for (COV_DIB* picture : known.get()) (void)picture->IsEmpty();
        }) {}
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;
  ~PictureReader() {
    // Releases a thread that was given nothing, for example after an early return; without this
    // the join would wait forever. After an earlier Give it has no effect.
    Give({});
    m_thread.join();
  }
  // The first call counts.
  void Give(std::vector<COV_DIB*> pictures) {
    // A promise takes one value, and a second set_value would throw, so later calls are ignored.
    // The flag is not guarded: call Give from one thread.
    if (m_given) return;
    m_given = true;
    m_known.set_value(std::move(pictures));
  }

 private:
  std::promise<std::vector<COV_DIB*>> m_known;
  bool m_given = false;
  std::thread m_thread;  // after m_known: it takes its future
};

}  // namespace

// Reads the files and makes the fonts that the designer will need for this layout, without
// creating a window. The caller keeps the returned pointer for as long as these should stay
// loaded; its type is hidden, but the shared pointer still runs the right destructor. Null means
// the layout could not be found or read.
std::shared_ptr<void> PrefetchDialogLayout(const wchar_t* directory, const wchar_t* fileName,
                                           const std::vector<std::wstring>& searchDirs) {
  if (fileName == nullptr || *fileName == 0) return nullptr;
  // Declared before the picture reader, so it is destroyed after it: the thread has ended before
  // the template files that hold the pictures can go.
  auto kept = std::make_shared<PrefetchedLayout>();
  // The dialog's pictures are drawn before anything else: they are read on
  // a thread of their own as soon as the dialog's template is known (read
  // ahead of the rest of its file), while the other templates are read and
  // the fonts are made here. The template files kept hold them. The thread
  // is started first, before the program's other start-up threads load
  // their libraries (a thread started meanwhile waits for the loader).
  PictureReader pictures;
  auto givePictures = [&pictures](const COVTemplateRecord* record) {
    std::vector<COV_DIB*> list;
    // A null record or one of another type gives an empty list, which also uses up the single Give
    // and lets the thread finish.
    if (const auto* dialog = dynamic_cast<const COVDialogTemplate*>(record)) {
      for (COV_DIB* picture : dialog->backgrounds)
        if (picture != nullptr) list.push_back(picture);
      if (dialog->regionBitmap != nullptr) list.push_back(dialog->regionBitmap);
    }
    pictures.Give(std::move(list));
  };
  OvOSAL::OvPath resolved = ResolveFilePath(directory, fileName, searchDirs);
  const wchar_t* resolvedText = static_cast<const wchar_t*>(resolved);
  const std::wstring path = resolvedText ? resolvedText : L"";
  // The font engine's configuration is read by the program's start
  // (StartFontEngine); the fonts below wait for it if it is still reading.
  kept->layout = path.empty() ? nullptr : OpenSharedIniReader(path.c_str(), false);
  if (!kept->layout) return nullptr;
  COVLayoutFileSummary summary;
  // Fills the summary without windows or listeners, so the entries here are those of the file
  // itself, before a listener has refused one.
  if (!ParseDialogLayout(kept->layout.get(), &summary)) return nullptr;

  // Called while a template file is still being read, as soon as the dialog's template is ready.
  // The later givePictures call is then ignored, because the reader takes its first list.
  const COVEarlyTemplate early{summary.dialog.templateName, [&](const COVTemplateEntry& entry) {
                                 if (entry.status == 1) givePictures(entry.record);
                               }};

  // The template files as the designer opens them.
  const std::wstring layoutFolder = FolderOf(path);
  for (const std::wstring& file : {summary.dialog.controlTemplateFile, summary.dialog.dialogControlTemplateFile}) {
    if (file.empty()) continue;
    OvOSAL::OvPath at = ResolveFilePath(layoutFolder.c_str(), file.c_str(), searchDirs);
    const wchar_t* text = static_cast<const wchar_t*>(at);
    const std::wstring templatePath = text ? text : L"";
    // A missing template file is passed over here, while ReadDialogSection lets the whole load
    // fail for it.
    if (templatePath.empty() || !SkinFileExists(templatePath.c_str())) continue;
    // Split in the way ReadDialogSection does it, so both ask the cache for the same folder and
    // file name.
    const std::wstring folder = FolderOf(templatePath);
    COVTemplateFilePtr entry;
    if (GetTemplateFileCache(&entry, folder.c_str(), templatePath.substr(folder.size()).c_str(), true, searchDirs,
                             &early) &&
        entry)
      kept->templateFiles.push_back(std::move(entry));
  }

  auto findTemplate = [&](const std::wstring& name) -> COVTemplateEntry {
    // Searches in the order in which the files were opened: the control template file wins over
    // the dialog's own when both define the name.
    for (const COVTemplateFilePtr& file : kept->templateFiles) {
      const int index = file->FindTemplate(name.c_str());
      if (index >= 0) return file->GetTemplateEntry(index);
    }
    return {};
  };
  // Files opened before were not read again: their record serves.
  givePictures(findTemplate(summary.dialog.templateName).record);
  // The controls' fonts, with the controls' texts measured once.
  HDC dc = ::CreateCompatibleDC(nullptr);
  // Without a memory device context the fonts are left out, and the rest of the prefetch is still
  // returned.
  if (dc != nullptr) {
    for (const COVDesignerControlEntry& control : summary.controls) {
      const auto* look = dynamic_cast<const COVStaticTemplate*>(findTemplate(control.templateName).record);
      // Only records based on the static template are looked at for a font, and an empty face name
      // means there is none to make.
      if (look == nullptr || look->font.lfFaceName[0] == 0) continue;
      // As the control makes it: adjusted to the interface language first.
      LOGFONTW adjusted = look->font;
      CreateSkinFont(nullptr, &adjusted, true, nullptr, 0);
      HFONT font = ::CreateFontIndirectW(&adjusted);
      if (font == nullptr) continue;
      // The old object is selected again after measuring; a font must not be deleted while it is
      // selected into a device context.
      HGDIOBJ old = ::SelectObject(dc, font);
      SIZE extent{};
      // Controls without text are measured with one letter, so that their font is realised as
      // well.
      const std::wstring text = control.text.empty() ? std::wstring(L"x") : control.text;
      ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      ::SelectObject(dc, old);
      // Deleted in the destructor of PrefetchedLayout, not here, so that the font engine keeps
      // what it loaded for them.
      kept->fonts.push_back(font);
    }
    ::DeleteDC(dc);
  }
  // The picture reader is destroyed on the way out and joins its thread, so the function returns
  // after the pictures have been read.
  return kept;
}

// ---- factory -------------------------------------------------------------------------------

void IOVDesignerControl::ShowControl(bool show) {
  // A control that has no window object yet is left alone.
  if (CWnd* wnd = GetDesignerWnd()) wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// A second registration under the same name replaces the first. Names are stored in lower case, so
// "COV_Edit" and "cov_edit" are one key.
bool RegisterControlFactory(const wchar_t* typeName, COVDesignerControlFactory factory) {
  if (typeName == nullptr || *typeName == 0 || !factory) return false;
  std::lock_guard<std::mutex> lock(Factories().lock);
  Factories().factories[Lower(typeName)] = std::move(factory);
  return true;
}

bool UnregisterControlFactory(const wchar_t* typeName) {
  if (typeName == nullptr) return false;
  std::lock_guard<std::mutex> lock(Factories().lock);
  // Erase returns the number of removed keys, 0 or 1, so false means that no factory had this
  // name.
  return Factories().factories.erase(Lower(typeName)) > 0;
}

// A registered factory comes first, even for the classes in the table, and the built-in control is
// the fallback. The caller owns the returned object; it usually has no window yet.
CWnd* CreateDesignerControl(const wchar_t* typeName) {
  if (typeName == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(Factories().lock);
    auto it = Factories().factories.find(Lower(typeName));
    // The factory runs while the lock is held. It must not register, unregister or create a
    // control through these functions, since the mutex is not recursive.
    if (it != Factories().factories.end()) return it->second();
  }
  const TypeInfo* type = FindTypeNoCase(typeName);
  if (type == nullptr) return nullptr;
  // Types without a standard window class also get an object, but it refuses to create a window
  // later.
  return new COVStandardDesignerControl(type->windowClass);
}

// Null stands for two cases: a name that is not in the table, and a known type that has no
// standard class.
const wchar_t* StandardWindowClassOf(const wchar_t* typeName) {
  const TypeInfo* type = typeName ? FindTypeNoCase(typeName) : nullptr;
  return type ? type->windowClass : nullptr;
}

bool IsDialogSectionName(const std::wstring& name) { return EqualsNoCase(name, L"dialog"); }

// Gives the number of an alignment section and 0 for other names. "ALIGNMENT12" gives 12;
// "ALIGNMENT", "ALIGNMENT2a" and "alignment1" give 0 and are then read as control sections by the
// callers.
int AlignmentSectionNumber(const std::wstring& name) {
  static const std::wstring prefix = L"ALIGNMENT";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  int n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < L'0' || name[i] > L'9') return 0;
    n = n * 10 + (name[i] - L'0');
    // Stops long before int could overflow: n is at most 100000 before a step, so the product plus
    // a digit stays at or below 1,000,009.
    if (n > 100000) return 0;
  }
  return n;
}

// Reads a layout into plain data, for callers that have no dialog. Controls and alignments are
// appended to *out, so pass an empty summary. False means a null argument or a reader that is not
// loaded, not a faulty section.
bool ParseDialogLayout(COVIniFileReader* reader, COVLayoutFileSummary* out) {
  if (reader == nullptr || out == nullptr || !reader->IsLoaded()) return false;
  DWORD flags = 0;
  ReadDialogInfo(reader, &out->dialog, &flags);
  for (const std::wstring& name : SectionNames(reader, COV_BeautyDialogDesigner::kSectionList)) {
    if (IsDialogSectionName(name) || AlignmentSectionNumber(name) > 0) continue;
    COVDesignerControlEntry entry;
    ReadControlEntry(reader, name, &entry);
    out->controls.push_back(std::move(entry));
  }
  const std::vector<std::wstring> names = SectionNames(reader, COV_BeautyDialogDesigner::kAlignmentSectionList);
  for (int n = 1;; ++n) {
    const std::wstring section = L"ALIGNMENT" + std::to_wstring(n);
    // Numbers must run without a gap from 1: with sections 1, 2 and 4 the fourth is not read.
    if (std::find(names.begin(), names.end(), section) == names.end()) break;
    std::vector<std::wstring> values;
    for (auto& [key, value] : SectionEntries(reader, section, COV_BeautyDialogDesigner::kAlignmentValue - 1))
      values.push_back(value);
    out->alignments.push_back(std::move(values));
  }
  return true;
}

// ---- the designer ------------------------------------------------------------------------------

COV_BeautyDialogDesigner::COV_BeautyDialogDesigner() : m_layout(std::make_unique<COVLayoutManager>()) {}

COV_BeautyDialogDesigner::~COV_BeautyDialogDesigner() {
  // Runs while the layout manager and the template files still exist. Listeners for controls of
  // type "unknown" are told from here as well.
  DestroyAllControls(false);
  m_layout.reset();
  m_controlTemplates.reset();
  m_dialogControlTemplates.reset();
}

// Null when there is no dialog or the dialog does not implement the interface; ApplyDialogTemplate
// then skips the template and just sizes the window.
IOVDesignerDialogHost* COV_BeautyDialogDesigner::Host() const {
  return dynamic_cast<IOVDesignerDialogHost*>(m_dialog);
}

std::wstring COV_BeautyDialogDesigner::LayoutFolder() const { return FolderOf(m_layoutPath); }

// Ties a name of the layout file to a control id, before loading for existing dialog items. Names
// are unique and compared with case. The id -1 is refused because GetControlId returns it for a
// name it does not find.
bool COV_BeautyDialogDesigner::RegisterControl(const wchar_t* name, int id, CWnd* window, CWnd* parent) {
  if (name == nullptr || id == -1) return false;
  for (const auto& e : m_registry)
    if (e.name == name) return false;
  m_registry.push_back({name, id, window, parent});
  return true;
}

// Both name and id must match the same registration, so a name that now stands for another id is
// not removed.
bool COV_BeautyDialogDesigner::UnregisterControl(const wchar_t* name, int id) {
  if (name == nullptr) return false;
  for (auto it = m_registry.begin(); it != m_registry.end(); ++it) {
    if (it->name == name && it->id == id) {
      m_registry.erase(it);
      return true;
    }
  }
  return false;
}

int COV_BeautyDialogDesigner::GetControlId(const std::wstring& name) const {
  for (const auto& e : m_registry)
    if (e.name == name) return e.id;
  return -1;
}

// The pointer is into the registry and lasts until the registry changes. When several names share
// an id, the first registered is returned.
const wchar_t* COV_BeautyDialogDesigner::GetControlName(int id) const {
  for (const auto& e : m_registry)
    if (e.id == id) return e.name.c_str();
  return nullptr;
}

// A window given at registration comes first; otherwise the dialog is searched for the registered
// id. Registered names without either give null, and so do unknown names.
CWnd* COV_BeautyDialogDesigner::GetControlWindow(const std::wstring& name) const {
  for (const auto& e : m_registry) {
    if (e.name != name) continue;
    if (e.window) return e.window;
    if (e.id > 0 && m_dialog && m_dialog->GetSafeHwnd()) {
      HWND item = ::GetDlgItem(m_dialog->GetSafeHwnd(), e.id);
      // FromHandlePermanent finds a window object that exists already and makes none. A plain
      // dialog item therefore gives null, and CreateControl then makes an object to subclass it
      // with.
      return item ? CWnd::FromHandlePermanent(item) : nullptr;
    }
    return nullptr;
  }
  return nullptr;
}

std::wstring COV_BeautyDialogDesigner::GetControlEntryName(CWnd* window) const {
  for (const auto& e : m_controls)
    if (window != nullptr && e.window == window) return e.name;
  return {};
}

// Null also means that the control was registered without a parent; ApplyControlTemplate then uses
// the dialog.
CWnd* COV_BeautyDialogDesigner::GetControlParent(const std::wstring& name) const {
  for (const auto& e : m_registry)
    if (e.name == name) return e.parent;
  return nullptr;
}

void COV_BeautyDialogDesigner::ReleaseLayout() {
  m_layout.reset();
  m_controlTemplates.reset();
  m_dialogControlTemplates.reset();
  // Must come after the resets above: a template file that is still referenced here would not
  // count as unused.
  ReleaseUnusedTemplateFiles();
}

// Returns the lowest free id from 101 to 57343 and 0 when there is none: with 101 and 102 taken it
// gives 103. An id counts as taken once a child window has it, so create the control before asking
// for the next.
int COV_BeautyDialogDesigner::NewControlId(CWnd* parent, const std::wstring&) {
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return 0;
  for (int id = 101; id < 0xE000; ++id)
    if (::GetDlgItem(parent->GetSafeHwnd(), id) == nullptr) return id;
  return 0;
}

// Returns the index in m_controls, or -1. The entry handed out is a copy, so changes to it do not
// reach the designer.
int COV_BeautyDialogDesigner::FindControlEntry(const std::wstring& name, COVDesignerControlEntry* entryOut) const {
  for (size_t i = 0; i < m_controls.size(); ++i) {
    if (m_controls[i].name == name) {
      if (entryOut) *entryOut = m_controls[i];
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Finds the template file that has a section of this name, asking the control template file first.
// The reader belongs to that file and must not be kept beyond it.
COVIniFileReader* COV_BeautyDialogDesigner::GetTemplateReader(const std::wstring& templateName) const {
  for (const COVTemplateFilePtr& file : {m_controlTemplates, m_dialogControlTemplates}) {
    COVIniFileReader* reader = file ? file->GetReader() : nullptr;
    if (reader && reader->HasSection(templateName.c_str())) return reader;
  }
  return nullptr;
}

// The general controls are shared by several steps of the load: their entries are read first and
// their alignment rules later, each time through this function. Null means that the key is missing
// or the file cannot be opened, and the load goes on without it.
SharedIniReader COV_BeautyDialogDesigner::OpenGeneralControlsFile() {
  if (m_info.generalControlsFile.empty()) return nullptr;
  // There is no glass frame here, so the plain general file is always the
  // one (the glass variant would be "generalControls_vistaDialog.ini").
  OvOSAL::OvPath path = ResolveFilePath(LayoutFolder().c_str(), m_info.generalControlsFile.c_str(), m_searchDirs);
  const wchar_t* p = static_cast<const wchar_t*>(path);
  if (p == nullptr || *p == 0) return nullptr;
  return OpenSharedIniReader(p, false);
}

bool COV_BeautyDialogDesigner::ResizeLayout(int cx, int cy) {
  // False after ReleaseLayout, until another layout is loaded.
  if (!m_layout) return false;
  return m_layout->UpdateLayout(cx, cy);
}

// ---- loading ------------------------------------------------------------------------------------------

bool COV_BeautyDialogDesigner::CreateFromLayoutFile(const wchar_t* directory, const wchar_t* fileName, CWnd* dialog) {
  // Runs the whole load: read the entries, make the control objects, apply the templates, then add
  // the alignment rules. Failures of single controls are ignored, so true does not mean that every
  // control was made.
  COVHighPerformanceTimer timer;
  if (fileName == nullptr || *fileName == 0 || dialog == nullptr || dialog->GetSafeHwnd() == nullptr) return false;
  OvOSAL::OvPath resolved = ResolveFilePath(directory, fileName, m_searchDirs);
  const wchar_t* resolvedText = static_cast<const wchar_t*>(resolved);
  const std::wstring path = resolvedText ? resolvedText : L"";
  SharedIniReader reader = path.empty() ? nullptr : OpenSharedIniReader(path.c_str(), false);
  if (!reader) return false;
  // Set before the sections are read, because LayoutFolder derives from it the folder in which
  // template files are looked up.
  m_layoutPath = path;
  // From here on each way out has to release the pin again.
  PinSharedIniReader(reader.get(), true);

  m_dialog = dialog;
  m_layout = std::make_unique<COVLayoutManager>();
  m_layout->SetDialog(dialog);
  m_loaded = 1;

  if (!ReadDialogSection(reader.get())) {
    PinSharedIniReader(reader.get(), false);
    return false;
  }
  // First the objects for all entries, then the templates in a second loop, so that the hooks and
  // listeners called there find the other controls' objects already made. The size is read afresh
  // in each round because listeners may change the list.
  for (size_t i = 0; i < m_controls.size(); ++i) CreateControl(i);
  for (size_t i = 0; i < m_controls.size(); ++i) ApplyControlTemplate(i);
  OnControlTemplatesApplied();

  if (m_layout) {
    // Rules of the general file are added before those of the layout itself.
    if (SharedIniReader general = OpenGeneralControlsFile()) ApplyAlignment(general.get());
    // Keeps the layout's own rules for WriteLayoutFile; those of the general file are not
    // collected, so they are not copied into the layout.
    CollectAlignmentLines(reader.get());
    ApplyAlignment(reader.get());
    // Uses the position after the scaling done in ApplyDialogTemplate, so the first arrangement
    // matches the dialog's scaled size.
    ResizeLayout(m_info.position.right - m_info.position.left, m_info.position.bottom - m_info.position.top);
  }

  COV_Sender sender(this, 0);
  FireVoid(OVBDD_N_LAYOUT_LOADED, [&](COV_BeautyDialogDesignerListener* l) { l->OnLayoutLoaded(&sender, reader.get()); });
  PinSharedIniReader(reader.get(), false);

  // Comes after the templates, since ApplyControlTemplate registers the controls it creates;
  // earlier, these would be hidden as not listed.
  if (m_flags & OVBDD_FLAG_HIDE_NOT_LISTED_CONTROLS) {
    for (HWND child = ::GetWindow(dialog->GetSafeHwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (GetControlName(::GetDlgCtrlID(child)) == nullptr) ::ShowWindow(child, SW_HIDE);
    }
  }
  (void)timer.Lap();
  return true;
}

// Replaces the entries of an earlier load with those of this file. The listener sees m_info before
// it is used, so it can still change the template file names, the position or the template name.
bool COV_BeautyDialogDesigner::ReadDialogSection(COVIniFileReader* reader) {
  if (reader == nullptr || !reader->IsLoaded()) return false;
  DestroyAllControls(true);
  DWORD flags = 0;
  // Without the dialogIniFlags key the flags set before the load stay in force.
  if (ReadDialogInfo(reader, &m_info, &flags)) m_flags = flags;

  COV_Sender sender(this, 0);
  FireVoid(OVBDD_N_DIALOG_SECTION, [&](COV_BeautyDialogDesignerListener* l) {
    l->OnDialogSectionRead(&sender, &m_info, reader);
  });

  auto openTemplates = [this](const std::wstring& file, COVTemplateFilePtr* out) {
    out->reset();
    // A file that is not named is no failure and leaves the pointer null; a named file that cannot
    // be found or read makes the load fail.
    if (file.empty()) return true;
    OvOSAL::OvPath resolved = ResolveFilePath(LayoutFolder().c_str(), file.c_str(), m_searchDirs);
    const wchar_t* text = static_cast<const wchar_t*>(resolved);
    const std::wstring path = text ? text : L"";
    if (path.empty() || !SkinFileExists(path.c_str())) return false;
    const std::wstring folder = FolderOf(path);
    return GetTemplateFileCache(out, folder.c_str(), path.substr(folder.size()).c_str(), true, m_searchDirs) &&
           *out != nullptr;
  };
  if (!openTemplates(m_info.controlTemplateFile, &m_controlTemplates)) return false;
  if (!openTemplates(m_info.dialogControlTemplateFile, &m_dialogControlTemplates)) return false;

  FireVoid(OVBDD_N_TEMPLATE_FILES, [&](COV_BeautyDialogDesignerListener* l) {
    l->OnTemplateFilesOpened(&sender, reader, m_controlTemplates, m_dialogControlTemplates);
  });

  // Without a control template file this step is left out, and with it the sizing of the dialog
  // and the OVBDD_N_DIALOG_TEMPLATE notification.
  if (m_controlTemplates) ApplyDialogTemplate();

  // General entries come first in m_controls and are therefore also created first.
  if (SharedIniReader general = OpenGeneralControlsFile()) {
    PinSharedIniReader(general.get(), true);
    CreateControls(general.get(), 1);
    PinSharedIniReader(general.get(), false);
  }
  CreateControls(reader, 0);
  return true;
}

// Appends an entry for each section that is neither [dialog] nor an alignment. Invalid entries are
// added too; the later steps pass over them.
void COV_BeautyDialogDesigner::CreateControls(COVIniFileReader* reader, BYTE fromGeneral) {
  COV_Sender sender(this, 0);
  for (const std::wstring& name : SectionNames(reader, kSectionList)) {
    if (IsDialogSectionName(name) || AlignmentSectionNumber(name) > 0) continue;
    COVDesignerControlEntry entry;
    ReadControlEntry(reader, name, &entry);
    // WriteLayoutFile leaves marked entries out, so that shared controls are not copied into this
    // layout.
    entry.fromGeneral = fromGeneral;
    // One listener that refuses the type is enough to keep the entry out of the list.
    const bool accepted = FireAllAgree(OVBDD_N_ACCEPT_TYPE, [&](COV_BeautyDialogDesignerListener* l) {
      return l->OnAcceptControlType(&sender, entry.type);
    });
    if (!accepted) continue;
    m_controls.push_back(std::move(entry));
    // The pointer holds until the vector grows again, so a listener must not keep it after the
    // call.
    COVDesignerControlEntry* added = &m_controls.back();
    FireVoid(OVBDD_N_ENTRY_ADDED, [&](COV_BeautyDialogDesignerListener* l) {
      l->OnControlEntryAdded(&sender, added, reader);
    });
  }
}

// Finds the dialog's template, scales the position to the screen's resolution, lets the host apply
// the record and then sets the window size. A dialog that is no host, or has no matching template,
// still gets its size and the notification.
void COV_BeautyDialogDesigner::ApplyDialogTemplate() {
  if (m_dialog == nullptr || m_dialog->GetSafeHwnd() == nullptr) return;
  HWND hwnd = m_dialog->GetSafeHwnd();
  if (IOVDesignerDialogHost* host = Host()) {
    const COVDialogTemplate* cached = nullptr;
    COVTemplateFilePtr cachedFile;
    for (const COVTemplateFilePtr& file : {m_controlTemplates, m_dialogControlTemplates}) {
      if (!file || cached) continue;
      const int index = file->FindTemplate(m_info.templateName.c_str());
      if (index < 0) continue;
      COVTemplateEntry entry = file->GetTemplateEntry(index);
      // The class name and the record type must both fit. If they do not, the search goes on in
      // the second file.
      if (entry.className == L"COV_BeautyDialog") cached = dynamic_cast<const COVDialogTemplate*>(entry.record);
      // Holds the file alive while its record is used, and tells ApplyCloseButton in which file
      // the button's template is named.
      if (cached) cachedFile = file;
    }
    if (cached) {
      COVDialogTemplate record = *cached;
      // No template key carries the window rectangle: the record takes the
      // [dialog] position (a window rectangle, also with the client-position
      // flag), so that the move-window option sizes the dialog to it.
      record.windowRect = WindowRectOfPosition(hwnd);
      // Remembered in order to notice below whether the hook set a rectangle of its own.
      const RECT filled = record.windowRect;
      OnApplyDialogTemplate(m_dialog, &record, &m_info);
      // The template's flags must be with the host before the test below, since the flag that
      // forbids scaling can come from the template itself.
      host->AddDialogFlags(record.flags);
      int dpiX = 96, dpiY = 96;
      GetFrameworkDpi(&dpiX, &dpiY);
      if ((dpiX != 96 || dpiY != 96) && (host->GetDialogFlags() & kDialogNoDpiAdaption) == 0) {
        RECT r = m_info.position;
        // Without a [dialog] position the window's present rectangle is scaled instead.
        if (RectEmpty(r)) ::GetWindowRect(hwnd, &r);
        // 96 stands for 100 percent: at 144 a dialog of 400 by 300 becomes 600 by 450. With its
        // corner at 100, 100 the stored position is then 100, 100, 700, 550.
        const int cx = ::MulDiv(r.right - r.left, dpiX, 96), cy = ::MulDiv(r.bottom - r.top, dpiY, 96);
        ::SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_info.position.right = r.left + cx;
        m_info.position.bottom = r.top + cy;
        m_info.position.left = r.left;
        m_info.position.top = r.top;
        // The scaled size is the one the record sizes the dialog to, unless
        // the hook gave the record a rectangle of its own.
        if (::EqualRect(&record.windowRect, &filled)) record.windowRect = WindowRectOfPosition(hwnd);
      }
      host->ApplyDialogTemplate(record);
      if (!m_info.text.empty()) m_dialog->SetWindowText(m_info.text.c_str());
      if (host->GetDialogFlags() & kDialogCloseButton) ApplyCloseButton(host, cachedFile.get());
    }
  }
  // Sets the size and not the place: SWP_NOMOVE keeps the dialog where it is. The size is set
  // again here because the host may have changed it or there may be no host.
  if (!RectEmpty(m_info.position)) {
    const RECT r = WindowRectOfPosition(hwnd);
    ::SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  }
  COV_Sender sender(this, 0);
  FireVoid(OVBDD_N_DIALOG_TEMPLATE, [&](COV_BeautyDialogDesignerListener* l) {
    l->OnDialogTemplateApplied(&sender, &m_info);
  });
}

// Turns the stored position into an outer window rectangle. With the client-position flag the
// rectangle describes the client area and grows by the frame, caption and menu that the window's
// styles call for. An empty position gives four zeros, which callers treat as none.
RECT COV_BeautyDialogDesigner::WindowRectOfPosition(HWND hwnd) const {
  RECT r = m_info.position;
  if (RectEmpty(r)) return RECT{0, 0, 0, 0};
  if (m_flags & OVBDD_FLAG_USE_DIALOG_CLIENT_POSITION)
    ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)), ::GetMenu(hwnd) != nullptr,
                         static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_EXSTYLE)));
  return r;
}

// Looks up the button template named in the dialog template's own section and applies it to the
// host's caption button. Without the key or the template, neither the look nor the offset is
// touched.
void COV_BeautyDialogDesigner::ApplyCloseButton(IOVDesignerDialogHost* host, COVControlTemplateCacheEntry* file) {
  if (host == nullptr || file == nullptr) return;
  std::wstring name;
  if (!ReadIniText(file->GetReader(), m_info.templateName.c_str(), L"closeButtonTemplate", &name, kDialogValue - 1))
    return;
  const COVButtonTemplate* cached = file->FindRecord<COVButtonTemplate>(name.c_str());
  if (cached == nullptr) return;
  COVButtonTemplate record = *cached;
  CWnd* button = host->GetCaptionButton(0x20);
  // A missing button or one that is no designer control is passed over, and the offset below is
  // still set.
  if (auto* control = dynamic_cast<IOVDesignerControl*>(button)) {
    COVDesignerApplyInfo info;
    info.subclassBit = 0x1;
    info.createBit = 0x2;
    info.moveBit = 0x8;
    // Passes on the four lowest bits, which include the three set above; the record keeps its full
    // options.
    info.options = record.options & 0xFu;
    // No layout places the close box: it takes its picture's size, and the
    // offset below puts it at the caption bar's right end.
    info.position = RECT{0, 0, record.placement.right - record.placement.left,
                         record.placement.bottom - record.placement.top};
    control->ApplyDesignerTemplate(m_dialog, button->GetSafeHwnd() ? button->GetDlgCtrlID() : 0, &record, info);
  }
  host->SetCloseButtonOffset(3, 4);
}

// Does nothing here. It is called with a copy of the template before its flags and rectangle are
// used, so changes made to the record or to the dialog info take effect.
void COV_BeautyDialogDesigner::OnApplyDialogTemplate(CWnd*, COVDialogTemplate*, COVDesignerDialogInfo*) {}

// Does nothing here. It gets a copy of the template before id, style and position are worked out,
// so changes to the entry still count.
void COV_BeautyDialogDesigner::OnApplyControlTemplate(const COVTemplateEntry&, COVTemplateRecord*,
                                                      COVDesignerControlEntry*) {}

// Gives an entry its window object, without creating the window itself. The owned flag records
// whether DestroyControl has to delete the object.
bool COV_BeautyDialogDesigner::CreateControl(size_t index) {
  if (index >= m_controls.size()) return false;
  COVDesignerControlEntry& e = m_controls[index];
  CWnd* window = GetControlWindow(e.name);
  if (e.valid && e.type != L"unknown") {
    e.owned = 0;
    // The type must be in the table even when a factory for it is registered.
    if (FindTypeNoCase(e.type) == nullptr) return false;
    // A registered window is used as it is and stays the property of whoever registered it.
    if (window == nullptr) {
      window = CreateDesignerControl(e.type.c_str());
      if (window == nullptr) return false;
      e.owned = 1;
    }
    e.window = window;
    return true;
  }
  if (e.type == L"unknown" && window == nullptr) {
    CWnd* supplied = nullptr;
    // Copied because a listener may change m_controls, which would leave the reference e dangling.
    // For the same reason the entry is reached by its index afterwards.
    const std::wstring name = e.name;
    const RECT position = e.position;
    const BYTE create = e.create;
    FireSlot6(name, position, create, &supplied);
    if (supplied == nullptr) return false;
    m_controls[index].window = supplied;
    m_controls[index].owned = 1;
    return true;
  }
  // Reached by invalid entries and by those of type "unknown" whose window is registered. The
  // window is noted, and false says that nothing was made.
  e.window = window;
  return false;
}

void COV_BeautyDialogDesigner::FireSlot6(const std::wstring& name, const RECT& position, BYTE create, CWnd** window) {
  if (window == nullptr) return;
  COV_Sender sender(this, 0);
  CWnd* supplied = *window;
  FireVoid(OVBDD_N_CREATE_UNKNOWN, [&](COV_BeautyDialogDesignerListener* l) {
    // The first listener that supplies a window settles it; the others are not asked.
    if (supplied == nullptr) l->OnCreateUnknownControl(&sender, name, position, create, &supplied);
  });
  *window = supplied;
}

// Applies the named template to one control: copy the record, work out id, style, position and
// option bits, let the listeners adjust them, then create or subclass the window. Afterwards the
// entry is brought in line with the real window. False leaves the entry in the list without a
// template applied.
bool COV_BeautyDialogDesigner::ApplyControlTemplate(size_t index) {
  if (index >= m_controls.size() || m_dialog == nullptr) return false;
  COV_Sender sender(this, 0);
  COVDesignerControlEntry& e = m_controls[index];
  CWnd* parent = GetControlParent(e.name);
  if (parent == nullptr) parent = m_dialog;
  HWND parentHwnd = parent->GetSafeHwnd();

  // Exact comparison: an entry of type "cov_edit" gets an object in CreateControl but no template
  // here.
  const TypeInfo* type = FindTypeExact(e.type);
  if (e.valid && type != nullptr && type->hasTemplate) {
    COVTemplateFilePtr file;
    int found = -1;
    for (const COVTemplateFilePtr& f : {m_controlTemplates, m_dialogControlTemplates}) {
      // The test of found keeps a hit in the first file from being overwritten by the second.
      if (f && found < 0 && (found = f->FindTemplate(e.templateName.c_str())) >= 0) file = f;
    }
    if (found < 0) return false;
    const COVTemplateEntry templateEntry = file->GetTemplateEntry(found);
    std::unique_ptr<COVTemplateRecord> record = type->clone(templateEntry.record);
    OnApplyControlTemplate(templateEntry, record.get(), &e);

    COVDesignerApplyInfo info;
    info.subclassBit = type->subclassBit;
    info.createBit = type->createBit;
    info.moveBit = type->moveBit;
    int id;
    if (e.create) {
      info.options |= type->createBit;
      id = GetControlId(e.name);
      // A created control without a registered id gets a free one; it is registered further down,
      // once the window exists.
      if (id == -1) id = NewControlId(parent, e.name);
    } else {
      info.options |= type->subclassBit;
      id = GetControlId(e.name);
      // An existing dialog item can be found only by its id, so it has to be registered before the
      // load.
      if (id == -1) return false;
    }
    // A new window cannot do without style and rectangle. An existing one keeps its own where the
    // entry has none.
    if (e.style != 0) {
      info.style = e.style;
    } else if (e.create) {
      return false;
    }
    if (!RectEmpty(e.position)) {
      info.options |= type->moveBit;
      info.position = e.position;
    } else if (e.create) {
      return false;
    }
    // Just buttons and statics take their text along at creation; other types with text get it
    // after the window exists.
    if (type->textInRecord && !e.text.empty()) info.text = e.text;

    IOVDesignerControl* control = dynamic_cast<IOVDesignerControl*>(e.window);
    if (control == nullptr) return false;
    // A control that already has a window must not be subclassed again. In the merge below, a
    // button template with options 0x17 and info.options 0x9 loses 0xB, which leaves 0x14, and
    // ends as 0x1D.
    if (e.window->GetSafeHwnd() != nullptr) info.options &= ~type->subclassBit;
    // The designer decides create, subclass and move; every other option of
    // the template (initialisation among them) stays as the skin gives it.
    if (unsigned* options = type->options(record.get()))
      *options = (*options & ~(type->createBit | type->subclassBit | type->moveBit)) | info.options;

    const std::wstring name = e.name;
    COVTemplateRecord* raw = record.get();
    // Listeners get the record and a pointer to the id, so what they change is used when the
    // window is made. The name goes along as a copy, independent of the entry.
    auto before = [&](DWORD bit, auto member) {
      FireVoid(bit, [&](COV_BeautyDialogDesignerListener* l) { (l->*member)(&sender, raw, &id, name); });
    };
    switch (type->notify) {
      case Notify::Button: before(OVBDD_N_BEFORE_BUTTON, &COV_BeautyDialogDesignerListener::OnBeforeButtonTemplate); break;
      case Notify::Static: before(OVBDD_N_BEFORE_STATIC, &COV_BeautyDialogDesignerListener::OnBeforeStaticTemplate); break;
      case Notify::Edit: before(OVBDD_N_BEFORE_EDIT, &COV_BeautyDialogDesignerListener::OnBeforeEditTemplate); break;
      case Notify::Fader: before(OVBDD_N_BEFORE_FADER, &COV_BeautyDialogDesignerListener::OnBeforeFaderTemplate); break;
      case Notify::None: break;
    }
    // A listener may have changed the list: the entry must still be there.
    if (index >= m_controls.size() || m_controls[index].name != name) return false;
    // Taken anew, because the vector may have moved its elements during the notification.
    COVDesignerControlEntry& entry = m_controls[index];
    CWnd* wnd = entry.window;
    if (wnd == nullptr || !control->ApplyDesignerTemplate(parent, id, raw, info)) return false;
    HWND hwnd = wnd->GetSafeHwnd();
    if (hwnd == nullptr) return false;

    RECT r;
    ::GetWindowRect(hwnd, &r);
    ::MapWindowPoints(nullptr, parentHwnd, reinterpret_cast<POINT*>(&r), 2);
    // Reads back where the control really stands, in the parent's client coordinates, since a
    // control may choose another size than asked. WriteLayoutFile writes this rectangle.
    entry.position = r;

    if (entry.create) {
      // Makes the id known under the entry's name for the alignment rules and for the hiding of
      // unlisted controls. If the name is registered already, the call changes nothing.
      RegisterControl(entry.name.c_str(), id, nullptr, nullptr);
    } else if (entry.style != 0) {
      // Removes all present style bits and sets those of the entry, so the layout's style replaces
      // the old one completely.
      wnd->ModifyStyle(wnd->GetStyle(), entry.style);
      // Changing the visible bit alone does not show or hide a window properly, so the control is
      // told as well.
      if (type->show) control->ShowControl((entry.style & WS_VISIBLE) != 0);
    }
    // A control made with its text (the text goes with the record) already
    // shows it: setting it again would only draw the control once more.
    if (type->text && !entry.text.empty()) {
      CString shown;
      wnd->GetWindowText(shown);
      if (entry.text != static_cast<const wchar_t*>(shown)) wnd->SetWindowText(entry.text.c_str());
    }
    if (entry.styleEx != 0) wnd->ModifyStyleEx(wnd->GetExStyle(), entry.styleEx);
    entry.hwnd = hwnd;
    // Each control goes to the bottom in turn, so the first in the file ends on top: after A, B
    // and C the order from the top is A, B, C.
    if (m_flags & OVBDD_FLAG_USE_INI_Z_ORDER)
      ::SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    return true;
  }

  // Controls the designer has no class for. An existing dialog item is adjusted directly through
  // its handle, and then the listeners are called to do the rest, also when no item was found.
  if (e.type == L"unknown") {
    const int id = GetControlId(e.name);
    HWND item = (id != -1 && parentHwnd) ? ::GetDlgItem(parentHwnd, id) : nullptr;
    if (item != nullptr) {
      e.hwnd = item;
      if (!RectEmpty(e.position))
        ::MoveWindow(item, e.position.left, e.position.top, e.position.right - e.position.left,
                     e.position.bottom - e.position.top, TRUE);
      if (!e.text.empty()) ::SetWindowTextW(item, e.text.c_str());
      // Sets the whole style word, so the entry must name each bit the window is to keep.
      if (e.style != 0) ::SetWindowLongW(item, GWL_STYLE, static_cast<LONG>(e.style));
      if (e.styleEx != 0) ::SetWindowLongW(item, GWL_EXSTYLE, static_cast<LONG>(e.styleEx));
      if (m_flags & OVBDD_FLAG_USE_INI_Z_ORDER)
        ::SetWindowPos(item, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
    // The last two members point into the entry: a listener can store a window handle and a value
    // there. The alignment rules and WriteLayoutFile use that handle when there is no window
    // object.
    COV_BeautyDialogDesignerListener::UnknownControlRecord record{e.name, e.templateName, e.position, e.create,
                                                                   &m_controls[index].hwnd, &m_controls[index].value};
    COVIniFileReader* templateReader = GetTemplateReader(e.templateName);
    FireVoid(OVBDD_N_APPLY_UNKNOWN, [&](COV_BeautyDialogDesignerListener* l) {
      l->OnApplyUnknownControl(&sender, &record, templateReader);
    });
    return true;
  }
  return false;
}

// Takes down one control and clears its window and handle, but leaves the entry in the list.
// Windows that were registered by others are neither destroyed nor deleted.
bool COV_BeautyDialogDesigner::DestroyControl(size_t index, bool unsubclass) {
  (void)unsubclass;  // a living subclassed window is always handed back (below)
  if (index >= m_controls.size()) return false;
  COVDesignerControlEntry& e = m_controls[index];
  if (e.valid && e.type != L"unknown") {
    if (FindTypeNoCase(e.type) == nullptr) return true;
    if (e.owned && e.window != nullptr) {
      HWND hwnd = e.window->GetSafeHwnd();
      // A window this object still drives must not outlive it attached: a
      // created one goes with it, a subclassed dialog item is handed back
      // (also from the destructor, where the dialog may still be open).
      if (hwnd != nullptr && ::IsWindow(hwnd)) {
        if (e.create) e.window->DestroyWindow();
        else e.window->UnsubclassWindow();
      }
      delete e.window;
    }
  } else if (e.type != L"unknown") {
    return true;
  } else {
    // For type "unknown" the listeners are told and nothing is deleted here, so whoever supplied
    // the window has to release it.
    COV_Sender sender(this, 0);
    const std::wstring name = e.name;
    const RECT position = e.position;
    const BYTE create = e.create;
    FireVoid(OVBDD_N_DESTROY_UNKNOWN, [&](COV_BeautyDialogDesignerListener* l) {
      l->OnDestroyUnknownControl(&sender, name, position, create);
    });
  }
  // Uses the index and not e, since a listener may have changed the vector.
  m_controls[index].window = nullptr;
  m_controls[index].hwnd = nullptr;
  return true;
}

void COV_BeautyDialogDesigner::DestroyAllControls(bool unsubclass) {
  // Entries are removed after the loop, so the indices stay valid while listeners are called.
  for (size_t i = 0; i < m_controls.size(); ++i) DestroyControl(i, unsubclass);
  m_controls.clear();
}

// ---- alignments ---------------------------------------------------------------------------------------

void COV_BeautyDialogDesigner::ApplyAlignment(COVIniFileReader* reader) {
  // Turns the lines of the ALIGNMENT sections into rules of the layout manager. The controls must
  // exist by now, because the names in a rule are resolved to window handles.
  if (!m_layout || reader == nullptr) return;
  const std::vector<std::wstring> names = SectionNames(reader, kAlignmentSectionList);
  HWND dialog = m_dialog ? m_dialog->GetSafeHwnd() : nullptr;
  auto resolve = [this, dialog](const std::wstring& name) -> HWND {
    if (name.empty()) return nullptr;
    const int id = GetControlId(name);
    // The registered id is tried first. Controls that are not found that way, such as those a
    // listener made, are taken from their entry: the window object's handle, or else the stored
    // one.
    HWND window = (id > -666 && id != -1 && dialog) ? ::GetDlgItem(dialog, id) : nullptr;
    if (window == nullptr) {
      const int at = FindControlEntry(name, nullptr);
      if (at >= 0) {
        const COVDesignerControlEntry& e = m_controls[static_cast<size_t>(at)];
        window = e.window && e.window->GetSafeHwnd() ? e.window->GetSafeHwnd() : e.hwnd;
      }
    }
    return window;
  };
  for (int n = 1;; ++n) {
    const std::wstring section = L"ALIGNMENT" + std::to_wstring(n);
    if (std::find(names.begin(), names.end(), section) == names.end()) break;
    for (auto& [key, value] : SectionEntries(reader, section, kAlignmentValue - 1)) {
      // A field of a rule holds at most 127 characters; longer ones are cut.
      std::wstring bounded;
      size_t field = 0;
      for (wchar_t c : value) {
        // A comma starts a new field and is kept itself. A field of 130 characters is cut to 127,
        // and the field after the comma is complete again.
        if (c == L',') field = 0;
        else if (++field > kSectionName) continue;
        bounded.push_back(c);
      }
      // Fields 1 to 7 must all be there; the margins may be missing.
      const std::wstring line = bounded.substr(0, bounded.find_first_of(L"\r\n"));
      // Seven fields are separated by six commas, so a line such as "a,b,c,d,e,f" with five is
      // passed over.
      if (std::count(line.begin(), line.end(), L',') < 6) continue;
      // Groups count from 0, so the rules of ALIGNMENT1 go to group 0.
      m_layout->AddAlignmentFromText(static_cast<unsigned>(n - 1), bounded, resolve);
    }
  }
}

// Keeps the rules as text for writing them back. Numbers 1 to 9 are tried one by one and a gap
// does not end the search. Comment lines are lost, since SectionEntries leaves them out.
void COV_BeautyDialogDesigner::CollectAlignmentLines(COVIniFileReader* reader) {
  m_alignmentLines.clear();
  for (int n = 1; n <= 9; ++n) {
    const std::wstring section = L"ALIGNMENT" + std::to_wstring(n);
    auto entries = SectionEntries(reader, section, 10240);
    if (entries.empty()) continue;
    m_alignmentLines.push_back(L"[" + section + L"]");
    for (auto& [key, value] : entries) m_alignmentLines.push_back(key.substr(0, 10240) + L" = " + value);
  }
}

// ---- writing ----------------------------------------------------------------------------------------------

std::wstring COV_BeautyDialogDesigner::BackupNameFor(const std::wstring& layoutPath, const SYSTEMTIME& t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The asctime text ("Sun Dec 20 13:21:35 2026", the day padded to two
  // places with a blank) with ':' and ' ' turned into '_'.
  char text[64];
  // Months count from 1 in SYSTEMTIME: (1 + 11) % 12 is 0 for January and (12 + 11) % 12 is 11 for
  // December. A one-digit day gets a blank in front, so day 5 gives "Dec__5".
  std::snprintf(text, sizeof(text), "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[t.wDayOfWeek % 7],
                kMonths[(t.wMonth + 11) % 12], t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
  std::wstring stamp;
  for (const char* p = text; *p; ++p) stamp.push_back(*p == ':' || *p == ' ' ? L'_' : static_cast<wchar_t>(*p));
  const size_t slash = layoutPath.find_last_of(L"\\/");
  const size_t dot = layoutPath.find_last_of(L'.');
  // A dot in a folder name is no extension: "a.b\main" has none, and the stamp goes at its end.
  const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  const std::wstring stem = hasExtension ? layoutPath.substr(0, dot) : layoutPath;
  const std::wstring extension = hasExtension ? layoutPath.substr(dot) : L"";
  // The stamp goes before the extension: "main.ini" becomes "main_", the stamp and ".ini".
  return stem + L"_" + stamp + extension;
}

// Tells by the first two bytes whether a file is UTF-16, in either byte order. Files shorter than
// two bytes, unreadable files and those without such a mark give false, which WriteLayoutFile
// takes as the ANSI code page.
bool COV_BeautyDialogDesigner::DetectUnicodeFile(const wchar_t* path, std::wstring* encodingOut) {
  if (path == nullptr) return false;
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BYTE mark[2] = {0, 0};
  DWORD read = 0;
  const BOOL ok = ::ReadFile(file, mark, 2, &read, nullptr);
  ::CloseHandle(file);
  if (!ok || read != 2) return false;
  if ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)) {
    if (encodingOut) *encodingOut = L"UNICODE";
    return true;
  }
  return false;
}

namespace {

// Replaces %s and knows no other format. The value is not scanned, so a percent sign in a
// control's text is copied unchanged.
std::wstring Format(const wchar_t* format, const std::wstring& value) {
  std::wstring out;
  for (const wchar_t* p = format; *p; ++p) {
    if (p[0] == L'%' && p[1] == L's') {
      out += value;
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}
// Left, top, right, bottom, so a rectangle at 10, 20 of 100 by 25 gives "10, 20, 110, 45".
std::wstring RectText(const RECT& r) {
  return std::to_wstring(r.left) + L", " + std::to_wstring(r.top) + L", " + std::to_wstring(r.right) + L", " +
         std::to_wstring(r.bottom);
}

}  // namespace

// Writes the file anew from the designer's present state, so comments and unknown keys of the old
// file do not survive in it. The old file is kept as a backup with a time stamp. The out paths are
// set on success and left alone on failure.
bool COV_BeautyDialogDesigner::WriteLayoutFile(std::wstring* layoutPathOut, std::wstring* backupPathOut) {
  if (!m_loaded || m_layoutPath.empty()) return false;
  SharedIniReader reader = OpenSharedIniReader(m_layoutPath.c_str(), false);
  if (!reader || !reader->IsLoaded()) return false;
  PinSharedIniReader(reader.get(), true);

  std::wstring t;
  t += L"########################################################\n";
  t += L"# generated by COV_BeautyDialogDesigner, do not modify #\n";
  t += L"########################################################\n\n";
  t += L"# dialog related information \n\n";
  t += L"[dialog]\n\n";
  t += Format(L"name\t\t\t\t\t\t= %s\n", m_info.name);
  t += Format(L"text\t\t\t\t\t\t= %s\n", m_info.text);
  t += Format(L"template\t\t\t\t\t= %s\n", m_info.templateName);
  t += Format(L"position\t\t\t\t\t= %s\n",
              RectText((m_flags & OVBDD_FLAG_USE_DIALOG_CLIENT_POSITION) ? m_info.clientPosition : m_info.position));
  t += Format(L"controlTemplateFile\t\t\t= %s\n", m_info.controlTemplateFile);
  if (!m_info.dialogControlTemplateFile.empty())
    t += Format(L"dialogControlTemplateFile\t= %s\n\n", m_info.dialogControlTemplateFile);
  if (!m_info.generalControlsFile.empty())
    t += Format(L"generalControlsFile\t\t\t= %s\n\n", m_info.generalControlsFile);
  if (!m_info.dialogIniFlags.empty()) t += Format(L"dialogIniFlags\t\t\t\t= %s\n\n", m_info.dialogIniFlags);
  t += L"# control information \n";

  const COVStringAndIntTable* table = COVStringAndIntTable::GetInstance();
  for (COVDesignerControlEntry& e : m_controls) {
    // Entries without a window object and without a handle are left out as well, so a control that
    // could not be made disappears from the written file.
    if (e.fromGeneral || (e.window == nullptr && e.hwnd == nullptr)) continue;
    t += Format(L"\n[%s]\n\n", e.name);
    // Called before the values are written, with the entry itself, so what it changes goes into
    // the file.
    if (e.type == L"unknown") OnWriteUnknownControl(&e);
    t += Format(L"type            =             %s\n", e.type);
    t += Format(L"template        =             %s\n", e.templateName);
    t += Format(L"text            =             %s\n", e.text);
    std::wstring style, styleEx;
    // Without the table both style values are written empty.
    if (table) {
      table->StyleToText(e.style, &style, e.hwnd);
      table->ExStyleToText(e.styleEx, &styleEx);
    }
    t += Format(L"style           =             %s\n", style);
    t += Format(L"styleEx         =             %s\n", styleEx);
    t += Format(L"position        =             %s\n", RectText(e.position));
    t += e.create ? L"create          =             create\n" : L"create          =             subclass\n";
  }
  if (m_layout && !m_alignmentLines.empty()) {
    t += L"\n################################################\n";
    t += L"#\n";
    t += L"#                  Alignment infos\n";
    t += L"#\n";
    t += L"################################################\n";
    for (const std::wstring& line : m_alignmentLines) t += line + L"\n";
  }

  // The file is written as a text-mode stream would: CR LF line ends, UTF-16
  // LE with one mark when the old file was UTF-16, else the ANSI code page.
  std::wstring crlf;
  crlf.reserve(t.size() + t.size() / 16);
  for (wchar_t c : t) {
    // The file is written as raw bytes, with no translation on the way, so each carriage return is
    // added here.
    if (c == L'\n') crlf.push_back(L'\r');
    crlf.push_back(c);
  }
  std::string bytes;
  if (DetectUnicodeFile(m_layoutPath.c_str(), nullptr)) {
    bytes = "\xFF\xFE";
    for (wchar_t c : crlf) {
      // Low byte first, matching the mark FF FE written before the text.
      auto put = [&](unsigned u) { bytes.push_back(static_cast<char>(u & 0xFF)), bytes.push_back(static_cast<char>(u >> 8)); };
      const unsigned v = static_cast<unsigned>(c);
      // Applies where wchar_t is wider than 16 bits. 0x1F600 leaves 0xF600, which gives the pair
      // 0xD83D and 0xDE00.
      if (v >= 0x10000) {
        put(0xD800 + ((v - 0x10000) >> 10));
        put(0xDC00 + ((v - 0x10000) & 0x3FF));
      } else {
        put(v);
      }
    }
  } else {
    // The first call measures and the second converts. The length is passed explicitly, so the
    // size contains no ending zero.
    const int n = ::WideCharToMultiByte(CP_ACP, 0, crlf.c_str(), static_cast<int>(crlf.size()), nullptr, 0, nullptr,
                                        nullptr);
    bytes.resize(static_cast<size_t>(std::max(n, 0)));
    if (n > 0)
      ::WideCharToMultiByte(CP_ACP, 0, crlf.c_str(), static_cast<int>(crlf.size()), bytes.data(), n, nullptr, nullptr);
  }

  // Written beside the layout first; the layout is replaced only once the
  // new text is complete, so a failure leaves the old file in place.
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  const std::wstring backup = BackupNameFor(m_layoutPath, now);
  // In the same folder as the layout, so the later move replaces the file without crossing to
  // another volume. The process id keeps two programs from sharing one temporary file.
  const std::wstring temporary = m_layoutPath + L".new" + std::to_wstring(::GetCurrentProcessId());
  bool ok = false;
  HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // A short write counts as a failure too, since a cut layout must not replace the complete one.
    ok = bytes.empty() || (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                           written == bytes.size());
    // CloseHandle stands first so that it runs after a failed write as well, and the file has to
    // be closed before it can be moved.
    ok = ::CloseHandle(file) && ok;
    // The backup is made before the replacement; if it fails, the layout is not touched. FALSE
    // allows overwriting a backup from the same second.
    if (ok) ok = ::CopyFileW(m_layoutPath.c_str(), backup.c_str(), FALSE) != FALSE;
    if (ok) ok = ::MoveFileExW(temporary.c_str(), m_layoutPath.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    // The layout is still the old one in this case, so just the temporary file has to go.
    if (!ok) ::DeleteFileW(temporary.c_str());
  }
  PinSharedIniReader(reader.get(), false);
  if (!ok) return false;
  if (layoutPathOut) *layoutPathOut = m_layoutPath;
  if (backupPathOut) *backupPathOut = backup;
  OpenSharedIniReader(m_layoutPath.c_str(), true);
  return true;
}
