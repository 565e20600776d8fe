#pragma once
// Control-template files: ini files with one section per named template
// (its `controlClass` says which control reads it), shared bitmaps, fonts
// and colour aliases in `[general]`, and inheritance through `baseTemplate`.
// COVControlTemplateCacheEntry is one loaded file with a typed record per
// template; the process-wide list shares loaded files by folder and name.
//
// Template files come with skins and are outside input: every value is read
// through a bounded buffer, bitmap paths are resolved inside the template
// folder or the search folders, and a point file is opened only inside the
// template folder.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/LogFont.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/SkinServices.h"

class COV_DIB;
class COVControlTemplateCacheEntry;

// The base of every typed template record.
struct COVTemplateRecord {
  virtual ~COVTemplateRecord() = default;
};

struct COVTemplateEntry {
  COVTemplateRecord* record = nullptr;  // owned by the file; null for unknown classes
  std::wstring name;                    // the section name
  std::wstring className;
  BYTE status = 0;  // 1 read completely; 0 a referenced template was missing
};

// Caption (text style) entry.
enum : int {
  OVBDLG_CFM_NONE = 0,
  OVBDLG_CFM_USECONTROLTEXT = 0,
  OVBDLG_CFM_USEDIALOGTEXT = 1,
  OVBDLG_CFM_ERASECTRLBKGND = 2,
  OVBDLG_CFM_SETBACKGROUND = 4,
};
struct COVCaptionStyle {
  int flags = 0;
  int reserved = 0;
  wchar_t bitmapFontPath[260] = {};
  COLORREF fontColor = 0, inactiveColor = 0, backgroundColor = 0;
  int captionId = 0;
  int height = 0;
  POINT position = {0, 0};
  COV_DIB* bitmap = nullptr;  // not read from the file
  RECT area = {0, 0, 0, 0};
  tagsOVGUIGenericOptions generic;
};

// One text format (font, colour, offset, DrawText format).
struct COVTemplateTextFormatEntry {
  LOGFONTW font{};
  COLORREF color = 0;
  RECT offset = {0, 0, 0, 0};
  int format = 0;
};

// Icon animation: x, y and a second pair from a quadruple, plus cycles.
struct COVCyclesEntry {
  POINT first = {0, 0};
  POINT second = {0, 0};
  int cycles = 0;
};

// Reads the values of one template section: the kinds of the file format.
// "Absent" keeps the current value everywhere.
class COVTemplateReadContext {
 public:
  COVTemplateReadContext(COVIniFileReader* reader, const wchar_t* section, COVControlTemplateCacheEntry* file)
      : m_reader(reader), m_section(section), m_file(file) {}

  bool Has(const std::wstring& key) const;
  bool Text(const std::wstring& key, std::wstring* out, size_t maxChars = 511) const;
  int Int(const std::wstring& key, int current) const;
  unsigned Names(const std::wstring& key, unsigned current) const;
  unsigned short Names16(const std::wstring& key, unsigned short current) const;
  // options / optionsToAdd / optionsToRemove.
  unsigned Options(unsigned current) const;
  bool Quad(const std::wstring& key, RECT* out) const;
  bool Pair(const std::wstring& key, POINT* out) const;
  bool PairSize(const std::wstring& key, SIZE* out) const;
  // With the [general] alias of the value's name.
  COLORREF Color(const std::wstring& key, COLORREF current) const;
  COLORREF ColorPlain(const std::wstring& key, COLORREF current) const;
  COLORREF ColorAlpha(const std::wstring& key, COLORREF current) const;
  void Bitmap(const std::wstring& key, const wchar_t* defaultName, COV_DIB** current) const;
  // The font reference rule; true when a font was taken. Without
  // allowNamed only the inline form (key.name, key.height ...) is read.
  bool Font(const std::wstring& key, LOGFONTW* font, bool allowNamed = true) const;
  // True when any key of the entry was present.
  bool Generic(const std::wstring& prefix, tagsOVGUIGenericOptions* options) const;
  bool Caption(const std::wstring& prefix, COVCaptionStyle* caption) const;
  bool TextEntry(const std::wstring& prefix, COVTemplateTextFormatEntry* entry) const;
  bool Cycles(const std::wstring& prefix, COVCyclesEntry* entry) const;
  // A template of the same file by name; null when absent (or not of class R).
  const COVTemplateRecord* TemplateRef(const std::wstring& key, std::wstring* name, bool* present) const;
  // baseTemplate: copies the base's record of the same type over *record.
  // False when the key names a template that does not exist (yet).
  template <class R>
  bool Base(R* record) const {
    std::wstring name;
    bool present = false;
    const COVTemplateRecord* base = TemplateRef(L"baseTemplate", &name, &present);
    if (!present) return true;
    const R* typed = dynamic_cast<const R*>(base);
    if (typed == nullptr) return false;
    if (typed != record) *record = *typed;
    // A base that is itself still incomplete makes this one incomplete too,
    // so that chains of bases defined later are read again.
    return IsComplete(name);
  }

  bool IsComplete(const std::wstring& templateName) const;
  COVIniFileReader* Reader() const { return m_reader; }
  const wchar_t* Section() const { return m_section; }
  COVControlTemplateCacheEntry* File() const { return m_file; }

 private:
  bool ReadFontFields(const std::wstring& section, const std::wstring& prefix, LOGFONTW* font) const;

  COVIniFileReader* m_reader;
  const wchar_t* m_section;
  COVControlTemplateCacheEntry* m_file;
};

// A template a caller wants before the rest of its file: the file reads it
// ahead of its own order into a record of its own and hands that to `ready`
// (status as in COVTemplateEntry), so that the caller can start on what it
// names, its pictures, while the other templates are read. The file's own
// record of the template is read in the file's order as always; the record
// handed over lives only for the call.
struct COVEarlyTemplate {
  std::wstring name;
  std::function<void(const COVTemplateEntry&)> ready;
};

class COVControlTemplateCacheEntry {
 public:
  COVControlTemplateCacheEntry();
  virtual ~COVControlTemplateCacheEntry();
  COVControlTemplateCacheEntry(const COVControlTemplateCacheEntry&) = delete;
  COVControlTemplateCacheEntry& operator=(const COVControlTemplateCacheEntry&) = delete;

  void SetSearchPaths(const std::vector<std::wstring>& paths) { m_searchPaths = paths; }
  // folder + file (no separator inserted) through the shared reader cache.
  bool OpenTemplateFile(const wchar_t* folder, const wchar_t* file, const COVEarlyTemplate* early = nullptr);
  // With a reader of the caller's; true for any non-null reader.
  bool OpenWithReader(const wchar_t* path, SharedIniReader reader);

  int FindTemplate(const wchar_t* name) const;
  COVTemplateEntry GetTemplateEntry(int index) const;
  size_t GetTemplateCount() const { return m_templates.size(); }
  // The record of the named template when it is of type R.
  template <class R>
  const R* FindRecord(const wchar_t* name) const {
    const int i = FindTemplate(name);
    return i < 0 ? nullptr : dynamic_cast<const R*>(m_templates[static_cast<size_t>(i)].record.get());
  }

  // Loaded on first use through the shared bitmap list; null for an
  // unknown name or a file that does not load.
  COV_DIB* GetNamedBitmap(const wchar_t* name);
  // The alias text of a [general] name; null when none.
  const std::wstring* GetAlias(const std::wstring& name) const;
  // An integer key of a section, its value first replaced by the
  // [general] alias of that name when there is one; a decimal with an
  // optional sign (no digits: 0). `fallback` when the key is absent.
  int ReadMappedInt(const wchar_t* section, const wchar_t* key, int fallback) const;
  // The [general] font of that name, read once (all zero when undefined).
  LOGFONTW GetNamedFont(const std::wstring& name);
  const std::wstring& GetStandardBitmapPath(int index) const { return m_standardPaths[index & 3]; }

  COVIniFileReader* GetReader() const { return m_reader.get(); }
  const std::wstring& GetFolder() const { return m_folder; }
  const std::wstring& GetFileName() const { return m_fileName; }
  const std::vector<std::wstring>& GetSearchPaths() const { return m_searchPaths; }

  // Bounds of the file format.
  static constexpr size_t kGeneralBuffer = 4096;
  static constexpr size_t kGeneralLine = 255;

 private:
  struct Template {
    std::unique_ptr<COVTemplateRecord> record;
    std::wstring name;
    std::wstring className;
    BYTE status = 0;
  };
  struct NamedBitmap {
    std::wstring path;
    int flags = 0;
    std::shared_ptr<COV_DIB> bitmap;
    bool tried = false;
  };

  bool LoadTemplates(const COVEarlyTemplate* early = nullptr);
  bool ReadTemplate(Template& entry);
  // The entry of a section with a controlClass (its record made when the
  // class is known, not yet read); false for a section without one.
  bool NewTemplate(const wchar_t* section, Template* out) const;
  void ReadEarlyTemplate(const COVEarlyTemplate& early);

  SharedIniReader m_reader;
  std::vector<Template> m_templates;
  std::wstring m_standardPaths[4];
  std::wstring m_folder, m_fileName;
  std::map<std::wstring, std::wstring> m_aliases;
  std::map<std::wstring, NamedBitmap> m_bitmaps;
  std::map<std::wstring, LOGFONTW> m_fonts;
  std::vector<std::wstring> m_searchPaths;
};

using COVTemplateFilePtr = std::shared_ptr<COVControlTemplateCacheEntry>;

// The shared entry of folder + file (compared without regard to case);
// with create a new one is opened and kept only when opening succeeds.
// A new entry reads `early` (when given) ahead of its other templates; an
// entry already open does not call it.
bool GetTemplateFileCache(COVTemplateFilePtr* out, const wchar_t* folder, const wchar_t* file, bool create,
                          const std::vector<std::wstring>& searchPaths, const COVEarlyTemplate* early = nullptr);
// Drops the entries nobody else holds.
void ReleaseUnusedTemplateFiles();
size_t TemplateFileCacheCount();

// The process-wide list of loaded skin bitmaps, shared between users. A
// listed picture's pixels are read on its first use (a file whose first
// bytes are no picture of its kind is not listed); with
// SetSharedDIBsDeferred(false) at once, as before. Answers the former
// setting.
std::shared_ptr<COV_DIB> LoadSharedDIB(const wchar_t* path);
bool SetSharedDIBsDeferred(bool deferred);
void ReleaseUnusedSharedDIBs();
