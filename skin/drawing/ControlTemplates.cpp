/*
 * Turns the sections of a skin's ini file into template records and keeps them, with the bitmaps,
 * fonts and aliases they name, for as long as someone uses the file. GetTemplateFileCache finds or
 * opens a file under one process-wide lock. Opening gathers bitmap names and aliases first, then
 * reads the sections in file order, and repeats those whose read failed because a reference may
 * point further down. The read context turns single keys into typed values and asks the file for
 * aliases, named fonts, pictures and other templates. Pictures are shared between files through a
 * second list with its own lock.
 */
#include "skin/drawing/ControlTemplates.h"

#include <algorithm>
#include <climits>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <mutex>

#include "config/IniFileReader.h"
#include "foundation/TextCase.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/TemplateClasses.h"

namespace {

using sonvera::text::Lower;

// Accepts a drive letter with a separator (C:\a.png) or a network path (\\server\a.png). Forms
// such as C:a.png or \a.png do not count as full, so GetNamedBitmap resolves them like relative
// names.
bool IsFullPath(const std::wstring& p) {
  return (p.size() > 2 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/')) ||
         (p.size() > 1 && p[0] == L'\\' && p[1] == L'\\');
}

// A full path from a skin is used only inside one of the given folders.
bool InsideAny(const std::wstring& path, const std::vector<std::wstring>& folders) {
  // Path and folder go through the same canonicalising and lower-casing, so that the plain prefix
  // test below compares like with like.
  OvOSAL::OvPath canonical(path.c_str());
  canonical.Canonicalize();
  const std::wstring c = Lower(static_cast<const wchar_t*>(canonical));
  for (std::wstring f : folders) {
    // An empty folder would become a lone backslash on the next line and match every network path.
    if (f.empty()) continue;
    // The closing separator keeps the match on a whole folder name: without it C:\skin would also
    // accept C:\skinny\a.png.
    if (f.back() != L'\\' && f.back() != L'/') f += L'\\';
    OvOSAL::OvPath folder(f.c_str());
    folder.Canonicalize();
    const std::wstring lf = Lower(static_cast<const wchar_t*>(folder));
    // The path must be longer than the folder, so the folder itself is not inside.
    if (c.size() > lf.size() && c.compare(0, lf.size(), lf) == 0) return true;
  }
  return false;
}

}  // namespace

// ---- values -----------------------------------------------------------------------

bool COVTemplateReadContext::Text(const std::wstring& key, std::wstring* out, size_t maxChars) const {
  return ReadIniText(m_reader, m_section, key.c_str(), out, maxChars);
}
bool COVTemplateReadContext::Has(const std::wstring& key) const {
  std::wstring text;
  return Text(key, &text);
}
int COVTemplateReadContext::Int(const std::wstring& key, int current) const {
  return ReadIniIntValue(m_reader, m_section, key.c_str(), current);
}
unsigned COVTemplateReadContext::Names(const std::wstring& key, unsigned current) const {
  return static_cast<unsigned>(ReadOptionValue(m_reader, m_section, key.c_str(), static_cast<int>(current)));
}
// Keeps the low 16 bits of the combined value: 0x12345 would come back as 0x2345.
unsigned short COVTemplateReadContext::Names16(const std::wstring& key, unsigned short current) const {
  return static_cast<unsigned short>(Names(key, current));
}
unsigned COVTemplateReadContext::Options(unsigned current) const {
  return ReadOptions(m_reader, m_section, L"options", L"optionsToAdd", L"optionsToRemove", current);
}
// False means either that the key is missing or that its text does not parse, so a caller cannot
// tell the two apart.
bool COVTemplateReadContext::Quad(const std::wstring& key, RECT* out) const {
  std::wstring text;
  if (!Text(key, &text)) return false;
  return ParseRect(text.c_str(), out);
}
// Uses the first two numbers of what Quad parses, through a local RECT, so *out stays untouched on
// failure.
bool COVTemplateReadContext::Pair(const std::wstring& key, POINT* out) const {
  RECT r;
  if (!Quad(key, &r)) return false;
  *out = POINT{r.left, r.top};
  return true;
}
bool COVTemplateReadContext::PairSize(const std::wstring& key, SIZE* out) const {
  RECT r;
  if (!Quad(key, &r)) return false;
  *out = SIZE{r.left, r.top};
  return true;
}
// An alias replaces the text once: the alias's own value goes to the parser and is not looked up
// again. The name is trimmed for the lookup, but without a match the text is parsed as written.
COLORREF COVTemplateReadContext::Color(const std::wstring& key, COLORREF current) const {
  std::wstring text;
  if (!Text(key, &text)) return current;
  if (m_file) {
    std::wstring name = text;
    // For text of blanks only, the first erase gets npos and empties the string; in the second,
    // npos + 1 wraps to 0, which is still a valid position in an empty string.
    name.erase(0, name.find_first_not_of(L" \t"));
    name.erase(name.find_last_not_of(L" \t") + 1);
    if (const std::wstring* alias = m_file->GetAlias(name)) text = *alias;
  }
  COLORREF c = current;
  ParseColor(text.c_str(), &c);
  return c;
}
COLORREF COVTemplateReadContext::ColorPlain(const std::wstring& key, COLORREF current) const {
  return ReadColorPlain(m_reader, m_section, key.c_str(), current);
}
// Unlike Color, this passes the text straight to the parser without looking for an alias.
COLORREF COVTemplateReadContext::ColorAlpha(const std::wstring& key, COLORREF current) const {
  std::wstring text;
  if (!Text(key, &text)) return current;
  COLORREF c = current;
  ParseColorAlpha(text.c_str(), &c);
  return c;
}

// The default name counts only when the key is missing and *current is still null, so a picture
// set earlier survives. A key that is present always overwrites *current, with null if the name is
// unknown. The picture stays owned by the file, so the pointer must not be deleted or outlive it.
void COVTemplateReadContext::Bitmap(const std::wstring& key, const wchar_t* defaultName, COV_DIB** current) const {
  if (current == nullptr || m_file == nullptr) return;
  std::wstring name;
  if (!Text(key, &name, 255)) {
    if (*current == nullptr && defaultName) *current = m_file->GetNamedBitmap(defaultName);
    return;
  }
  *current = m_file->GetNamedBitmap(name.c_str());
}

// The face name is the required key: without it nothing is changed and the result is false. Every
// other field falls back to what the caller already put into the font.
bool COVTemplateReadContext::ReadFontFields(const std::wstring& section, const std::wstring& prefix,
                                            LOGFONTW* font) const {
  COVTemplateReadContext at(m_reader, section.c_str(), m_file);
  std::wstring face;
  if (!at.Text(prefix + L".name", &face, 31)) return false;
  // The face was read with a limit of 31 characters, which leaves room for the terminator in the
  // 32 of lfFaceName. wcsncpy also fills the rest with zeros, so nothing of a longer earlier name
  // remains.
  std::wcsncpy(font->lfFaceName, face.c_str(), 32);
  font->lfFaceName[31] = 0;
  font->lfHeight = at.Int(prefix + L".height", font->lfHeight);
  font->lfWeight = at.Int(prefix + L".weight", font->lfWeight);
  font->lfWidth = at.Int(prefix + L".width", font->lfWidth);
  font->lfEscapement = at.Int(prefix + L".escapement", font->lfEscapement);
  font->lfOrientation = at.Int(prefix + L".orientation", font->lfOrientation);
  int charset = at.Int(prefix + L".charset", font->lfCharSet);
  // A charset of 0 (ANSI_CHARSET) is turned into 1 (DEFAULT_CHARSET), also when the 0 comes from a
  // zeroed LOGFONTW and not from the skin.
  font->lfCharSet = static_cast<BYTE>(charset == 0 ? 1 : charset);
  font->lfOutPrecision = static_cast<BYTE>(at.Int(prefix + L".precision", font->lfOutPrecision));
  font->lfClipPrecision = static_cast<BYTE>(at.Int(prefix + L".clip", font->lfClipPrecision));
  font->lfQuality = static_cast<BYTE>(at.Names(prefix + L".quality", font->lfQuality));
  font->lfPitchAndFamily = static_cast<BYTE>(at.Names(prefix + L".family", font->lfPitchAndFamily));
  font->lfUnderline = static_cast<BYTE>(at.Int(prefix + L".underline", font->lfUnderline));
  font->lfStrikeOut = static_cast<BYTE>(at.Int(prefix + L".strikeout", font->lfStrikeOut));
  font->lfItalic = static_cast<BYTE>(at.Int(prefix + L".italic", font->lfItalic));
  return true;
}

// Tries three sources in turn. With allowNamed, a value directly under the key names a font of the
// file. Otherwise the fields under the key are read, for example title.name and title.height, and
// if that face is not usable, the set under title.alternative.
bool COVTemplateReadContext::Font(const std::wstring& key, LOGFONTW* font, bool allowNamed) const {
  if (font == nullptr) return false;
  std::wstring name;
  if (allowNamed && Text(key, &name, 31)) {
    if (m_file == nullptr) return false;
    *font = m_file->GetNamedFont(name);
    return true;
  }
  LOGFONTW first = *font;
  if (!ReadFontFields(m_section, key, &first)) return false;
  if (IsFontFaceUsable(first.lfFaceName)) {
    *font = first;
    return true;
  }
  // Starts again from the caller's font, not from the first choice: a height given only as
  // title.height does not carry over to title.alternative.
  LOGFONTW alternative = *font;
  if (ReadFontFields(m_section, key + L".alternative", &alternative)) {
    *font = alternative;
    return true;
  }
  *font = first;
  // The first choice has been stored all the same, so false does not mean that the font is
  // unchanged.
  return false;
}

bool COVTemplateReadContext::Generic(const std::wstring& prefix, tagsOVGUIGenericOptions* o) const {
  if (o == nullptr) return false;
  bool present = false;
  std::wstring text;
  // The field's present value goes in as the starting value and the result is cast back to the
  // field's own type, so one lambda serves fields of different widths.
  auto names = [&](const wchar_t* suffix, auto* field) {
    if (Text(prefix + suffix, &text)) {
      *field = static_cast<std::remove_reference_t<decltype(*field)>>(ParseOptionValue(text.c_str(), *field));
      present = true;
    }
  };
  auto quad = [&](const wchar_t* suffix, RECT* field) {
    if (Quad(prefix + suffix, field)) present = true;
  };
  names(L".type", &o->type);
  names(L".flags", &o->flags);
  quad(L".source", &o->source);
  quad(L".inner", &o->inner);
  quad(L".borders", &o->borders);
  names(L".left", &o->left);
  names(L".top", &o->top);
  names(L".right", &o->right);
  names(L".bottom", &o->bottom);
  names(L".center", &o->center);
  o->quality = static_cast<SHORT>(Int(prefix + L".quality", o->quality));
  names(L".ROP", &o->ROP);
  if (Text(prefix + L".transparency", &text)) {
    ParseColor(text.c_str(), &o->transparency);
    present = true;
  }
  if (Text(prefix + L".centerColor", &text)) {
    // centerColor is an int while the parser wants a COLORREF, hence the detour. The local starts
    // at 0, not at the old centerColor.
    COLORREF c = 0;
    ParseColor(text.c_str(), &c);
    o->centerColor = static_cast<int>(c);
    present = true;
  }
  return present;
}

// Returns whether the skin says anything about the caption; fields without a key keep their
// values, so a caller can fill in defaults first.
bool COVTemplateReadContext::Caption(const std::wstring& prefix, COVCaptionStyle* c) const {
  bool present = false;
  std::wstring text;
  if (Text(prefix + L".flags", &text)) {
    c->flags = ParseOptionValue(text.c_str(), c->flags);
    present = true;
  }
  if (Text(prefix + L".path", &text, 259)) {
    // The bitmap font lives in the template folder; no other folder is reachable.
    std::wstring path = (m_file ? m_file->GetFolder() : std::wstring()) + text;
    // A path that leads out of the folder is stored as an empty string, but still counts as
    // present because the key was there.
    if (!m_file || !InsideAny(path, {m_file->GetFolder()})) path.clear();
    std::wcsncpy(c->bitmapFontPath, path.substr(0, 259).c_str(), 260);
    c->bitmapFontPath[259] = 0;
    present = true;
  }
  auto color = [&](const wchar_t* suffix, COLORREF* field) {
    if (Has(prefix + suffix)) {
      *field = ColorPlain(prefix + suffix, *field);
      present = true;
    }
  };
  color(L".fontcolor", &c->fontColor);
  color(L".inactivecolor", &c->inactiveColor);
  color(L".background", &c->backgroundColor);
  // Int returns the current value for a missing key, which looks the same as a key that repeats
  // it, so presence is asked for separately.
  if (Has(prefix + L".ID")) present = true;
  c->captionId = Int(prefix + L".ID", c->captionId);
  if (Has(prefix + L".height")) present = true;
  c->height = Int(prefix + L".height", c->height);
  if (Pair(prefix + L".position", &c->position)) present = true;
  if (Quad(prefix + L".area", &c->area)) present = true;
  if (Generic(prefix + L".generic", &c->generic)) present = true;
  return present;
}

bool COVTemplateReadContext::TextEntry(const std::wstring& prefix, COVTemplateTextFormatEntry* e) const {
  bool present = Font(prefix + L".font", &e->font);
  if (Has(prefix + L".color")) {
    e->color = ColorPlain(prefix + L".color", e->color);
    present = true;
  }
  if (Quad(prefix + L".offset", &e->offset)) present = true;
  if (Has(prefix + L".format")) {
    e->format = static_cast<int>(Names(prefix + L".format", static_cast<unsigned>(e->format)));
    present = true;
  }
  return present;
}

// One quad holds two points: 10, 20, 30, 40 gives first (10, 20) and second (30, 40). The cycle
// count is read even without the quad, but does not affect the result.
bool COVTemplateReadContext::Cycles(const std::wstring& prefix, COVCyclesEntry* e) const {
  RECT r;
  const bool present = Quad(prefix, &r);
  if (present) {
    e->first = POINT{r.left, r.top};
    e->second = POINT{r.right, r.bottom};
  }
  e->cycles = Int(prefix + L".cycles", e->cycles);
  return present;
}

// Null has several causes, which name and present help to separate: the key is missing, or the
// named template is not found, perhaps because its section comes later in the file. A record that
// is returned may itself be incomplete; IsComplete tells.
const COVTemplateRecord* COVTemplateReadContext::TemplateRef(const std::wstring& key, std::wstring* name,
                                                             bool* present) const {
  std::wstring text;
  const bool has = Text(key, &text, 255);
  if (present) *present = has;
  if (!has) return nullptr;
  if (name) *name = text;
  if (m_file == nullptr) return nullptr;
  const int i = m_file->FindTemplate(text.c_str());
  return i < 0 ? nullptr : m_file->GetTemplateEntry(i).record;
}

bool COVTemplateReadContext::IsComplete(const std::wstring& templateName) const {
  if (m_file == nullptr) return false;
  const int i = m_file->FindTemplate(templateName.c_str());
  return i >= 0 && m_file->GetTemplateEntry(i).status != 0;
}

// ---- the file ------------------------------------------------------------------------------

COVControlTemplateCacheEntry::COVControlTemplateCacheEntry() = default;

// The order matters. Templates go first, since their records may point to pictures of this file.
// The bitmaps must be let go before the last call, which drops shared pictures that nobody but the
// list holds.
COVControlTemplateCacheEntry::~COVControlTemplateCacheEntry() {
  m_templates.clear();
  if (m_reader) PinSharedIniReader(m_reader.get(), false);
  m_bitmaps.clear();
  ReleaseUnusedSharedDIBs();
}

// Folder and file name are joined as they are, so the folder must end with a separator.
bool COVControlTemplateCacheEntry::OpenTemplateFile(const wchar_t* folder, const wchar_t* file,
                                                    const COVEarlyTemplate* early) {
  m_folder = folder ? folder : L"";
  m_fileName = file ? file : L"";
  m_reader = OpenSharedIniReader((m_folder + m_fileName).c_str(), false);
  if (!m_reader) return false;
  return LoadTemplates(early);
}

// Succeeds as soon as there is a reader; the result of LoadTemplates is not passed on. The path
// serves as the folder for relative names.
bool COVControlTemplateCacheEntry::OpenWithReader(const wchar_t* path, SharedIniReader reader) {
  m_folder = path ? path : L"";
  m_fileName.clear();
  m_reader = std::move(reader);
  if (!m_reader) return false;
  LoadTemplates();
  return true;
}

// A template of an unknown class counts as read, so it does not keep the repeat passes going.
// False from the class's reader leaves the status at 0 and the template is tried again.
bool COVControlTemplateCacheEntry::ReadTemplate(Template& entry) {
  const COVTemplateClass* cls = FindTemplateClass(entry.className.c_str());
  if (cls == nullptr || !entry.record) return true;
  return cls->read(m_reader.get(), entry.name.c_str(), entry.record.get(), this);
}

// A section without controlClass is not a template. With an unknown class the entry is kept
// without a record; with a known one the class name takes the registered spelling.
bool COVControlTemplateCacheEntry::NewTemplate(const wchar_t* section, Template* out) const {
  std::wstring className;
  if (!ReadIniText(m_reader.get(), section, L"controlClass", &className, 255)) return false;
  out->name = section;
  out->className = className;
  out->status = 0;
  if (const COVTemplateClass* cls = FindTemplateClass(className.c_str())) {
    out->className = cls->name;
    out->record = cls->create();
  }
  return true;
}

// Reads a private copy of one template before the others. No other template is loaded yet, so
// references find nothing and the status may be 0. The record dies on return, so the callback must
// not keep its pointer. When called through GetTemplateFileCache the template lock is held: the
// callback must not call that function again, or it would deadlock.
void COVControlTemplateCacheEntry::ReadEarlyTemplate(const COVEarlyTemplate& early) {
  if (early.name.empty() || !early.ready || Lower(early.name) == L"general") return;
  Template ahead;
  if (!NewTemplate(early.name.c_str(), &ahead) || !ahead.record) return;
  ahead.status = ReadTemplate(ahead) ? 1 : 0;
  early.ready(COVTemplateEntry{ahead.record.get(), ahead.name, ahead.className, ahead.status});
}

bool COVControlTemplateCacheEntry::LoadTemplates(const COVEarlyTemplate* early) {
  COVIniFileReader* reader = m_reader.get();
  static const wchar_t* const kStandard[] = {L"dibStandard", L"dibPressed", L"dibHilite", L"dibDisabled"};
  std::wstring value;
  // Notes just the path; the picture is loaded when GetNamedBitmap first asks for it.
  auto named = [&](const std::wstring& key) {
    if (ReadIniText(reader, L"general", key.c_str(), &value, 259)) m_bitmaps[key] = NamedBitmap{value, 0, {}, false};
  };
  for (const wchar_t* key : kStandard) named(key);
  for (int i = 0; i <= 99; ++i) named(L"dib" + std::to_wstring(i));

  // Aliases: the [general] section through a buffer of 4,096 characters.
  std::vector<wchar_t> general(kGeneralBuffer + 2, 0);
  reader->GetSection(L"general", general.data(), static_cast<unsigned>(kGeneralBuffer));
  // Two zeros end the list of lines even if the section filled the whole buffer, so the loop below
  // cannot run past it.
  general[kGeneralBuffer] = 0;
  general[kGeneralBuffer + 1] = 0;
  for (const wchar_t* line = general.data(); *line; line += std::wcslen(line) + 1) {
    std::wstring text(line, std::min(std::wcslen(line), kGeneralLine));
    const size_t eq = text.find(L'=');
    // Lines without an equals sign or with nothing after it are skipped. "accent = 255,0,0" gives
    // the alias accent with the value 255,0,0; if a name occurs twice, the later line wins.
    if (eq == std::wstring::npos || eq + 1 >= text.size()) continue;
    std::wstring name = text.substr(0, eq);
    name.erase(name.find_last_not_of(L" \t") + 1);
    std::wstring v = text.substr(eq + 1);
    v.erase(0, v.find_first_not_of(L" \t"));
    if (!name.empty() && !v.empty()) m_aliases[name] = v;
  }

  // Stays pinned until the destructor, which also undoes this when loading fails below.
  PinSharedIniReader(reader, true);

  // A standard picture may be left out, but one that is named and does not exist fails the load
  // before any section is read, and before the early callback runs.
  for (int i = 0; i < 4; ++i) {
    if (!ReadIniText(reader, L"general", kStandard[i], &value, 259)) continue;
    m_standardPaths[i] = static_cast<const wchar_t*>(ResolveFilePath(m_folder.c_str(), value.c_str(), m_searchPaths));
    if (!SkinFileExists(m_standardPaths[i].c_str())) return false;
  }
  if (early != nullptr) ReadEarlyTemplate(*early);

  // Sections in file order.
  std::vector<wchar_t> names(1 << 16, 0);
  int n = reader->GetSectionNames(names.data(), static_cast<unsigned>(names.size()));
  // A result within two characters of the buffer size is taken as cut off. The buffer grows
  // fourfold from 65,536 characters and stops at 16,777,216, so the loop ends after at most four
  // rounds.
  while (n >= static_cast<int>(names.size()) - 2 && names.size() < (1u << 24)) {
    names.assign(names.size() * 4, 0);
    n = reader->GetSectionNames(names.data(), static_cast<unsigned>(names.size()));
  }
  names[names.size() - 1] = 0;
  names[names.size() - 2] = 0;
  for (const wchar_t* section = names.data(); *section; section += std::wcslen(section) + 1) {
    if (Lower(section) == L"general") continue;
    Template entry;
    if (!NewTemplate(section, &entry)) continue;
    // Kept sorted by exact name; a name already present goes after its
    // equals (what a stable sort after appending gives).
    auto at = std::upper_bound(m_templates.begin(), m_templates.end(), entry.name,
                               [](const std::wstring& n, const Template& t) { return n < t.name; });
    // Inserted before it is read, so that the read can already find it and the earlier sections by
    // name.
    Template& added = *m_templates.insert(at, std::move(entry));
    added.status = ReadTemplate(added) ? 1 : 0;
  }

  // Re-read unresolved templates while each pass resolves more of them.
  size_t previous = static_cast<size_t>(-1);
  // Suppose A needs B, B needs C, and they stand in that order. The first read completes C; the
  // first pass here completes B, the second A. If A and B need each other, a pass leaves the count
  // at 2 and the loop stops. They keep status 0 and the file still loads.
  for (;;) {
    size_t open = 0;
    for (Template& t : m_templates)
      if (t.status == 0) ++open;
    if (open == 0 || open == previous) break;
    previous = open;
    for (Template& t : m_templates)
      if (t.status == 0) t.status = ReadTemplate(t) ? 1 : 0;
  }
  return true;
}

// A binary search that relies on the sorted order and respects case. Of several templates with the
// same name it returns the first in the file. Indexes shift while sections are still being
// inserted, so they should not be kept during loading.
int COVControlTemplateCacheEntry::FindTemplate(const wchar_t* name) const {
  if (name == nullptr) return -1;
  const std::wstring key(name);
  auto it = std::lower_bound(m_templates.begin(), m_templates.end(), key,
                             [](const Template& t, const std::wstring& k) { return t.name < k; });
  if (it == m_templates.end() || it->name != key) return -1;
  return static_cast<int>(it - m_templates.begin());
}

// An index out of range, including the -1 of FindTemplate, gives an empty entry. The record
// pointer is borrowed and ends with the file.
COVTemplateEntry COVControlTemplateCacheEntry::GetTemplateEntry(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_templates.size()) return {};
  const Template& t = m_templates[static_cast<size_t>(index)];
  return COVTemplateEntry{t.record.get(), t.name, t.className, t.status};
}

const std::wstring* COVControlTemplateCacheEntry::GetAlias(const std::wstring& name) const {
  auto it = m_aliases.find(name);
  return it == m_aliases.end() ? nullptr : &it->second;
}

// The fallback covers a missing key, not bad text: text without a leading number gives 0. Values
// beyond int are clamped, so 3000000000 becomes 2147483647.
int COVControlTemplateCacheEntry::ReadMappedInt(const wchar_t* section, const wchar_t* key, int fallback) const {
  std::wstring text;
  if (!m_reader || section == nullptr || key == nullptr || !ReadIniText(m_reader.get(), section, key, &text, kGeneralLine))
    return fallback;
  std::wstring name = text;
  name.erase(0, name.find_first_not_of(L" \t"));
  name.erase(name.find_last_not_of(L" \t") + 1);
  if (const std::wstring* alias = GetAlias(name)) text = *alias;
  const long long value = std::wcstoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The result is remembered even if the section has no such font; the zeroed LOGFONTW is then
// returned each time without reading again.
LOGFONTW COVControlTemplateCacheEntry::GetNamedFont(const std::wstring& name) {
  auto it = m_fonts.find(name);
  if (it != m_fonts.end()) return it->second;
  LOGFONTW font{};
  COVTemplateReadContext general(m_reader.get(), L"general", this);
  // Inline fields only: a [general] line of the font's own name is an
  // alias, not another reference (which could name itself).
  general.Font(name, &font, false);
  m_fonts[name] = font;
  return font;
}

COV_DIB* COVControlTemplateCacheEntry::GetNamedBitmap(const wchar_t* name) {
  if (name == nullptr) return nullptr;
  auto it = m_bitmaps.find(name);
  if (it == m_bitmaps.end()) return nullptr;
  NamedBitmap& entry = it->second;
  if (!entry.tried) {
    // Set before the attempt, so a picture that fails to load is not tried again at every lookup.
    entry.tried = true;
    std::wstring path;
    if (IsFullPath(entry.path)) {
      // A full path must lie inside a search path, the template folder or the application folder;
      // otherwise path stays empty and the result is null.
      std::vector<std::wstring> allowed = m_searchPaths;
      allowed.push_back(m_folder);
      allowed.push_back(static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder)));
      if (InsideAny(entry.path, allowed)) path = entry.path;
    } else {
      path = static_cast<const wchar_t*>(ResolveFilePath(m_folder.c_str(), entry.path.c_str(), m_searchPaths));
    }
    if (!path.empty()) entry.bitmap = LoadSharedDIB(path.c_str());
  }
  return entry.bitmap.get();
}

// ---- shared lists ------------------------------------------------------------------------------

namespace {

// The shared pictures come first: they outlive the template files, whose
// entries let go of their pictures when the files go at the program's end.
std::mutex g_dibLock;
std::map<std::wstring, std::shared_ptr<COV_DIB>> g_dibs;  // lower-case path

struct TemplateFileRow {
  std::wstring file, folder;
  COVTemplateFilePtr entry;
};
// Opening a file can load pictures, so g_dibLock may be taken while this lock is held. Code
// holding g_dibLock must therefore never take this one.
std::mutex g_templateLock;
std::vector<TemplateFileRow> g_templateFiles;
std::atomic<bool> g_deferSharedDIBs{true};

}  // namespace

// A file is recognised by name and folder without regard to case. On a hit the search paths and
// the early callback are ignored: the entry keeps the paths it was opened with.
bool GetTemplateFileCache(COVTemplateFilePtr* out, const wchar_t* folder, const wchar_t* file, bool create,
                          const std::vector<std::wstring>& searchPaths, const COVEarlyTemplate* early) {
  if (out == nullptr) return false;
  out->reset();
  const std::wstring f = folder ? folder : L"", n = file ? file : L"";
  // Held through the whole opening, so two threads asking for the same file do not both read it;
  // other callers wait meanwhile.
  std::lock_guard<std::mutex> lock(g_templateLock);
  for (const TemplateFileRow& row : g_templateFiles) {
    if (Lower(row.file) == Lower(n) && Lower(row.folder) == Lower(f)) {
      *out = row.entry;
      return true;
    }
  }
  if (!create) return false;
  auto entry = std::make_shared<COVControlTemplateCacheEntry>();
  entry->SetSearchPaths(searchPaths);
  // A failed file is not listed, so the next call tries it afresh.
  if (!entry->OpenTemplateFile(f.c_str(), n.c_str(), early)) return false;
  g_templateFiles.push_back(TemplateFileRow{n, f, entry});
  *out = entry;
  return true;
}

void ReleaseUnusedTemplateFiles() {
  std::vector<COVTemplateFilePtr> dropped;  // destroyed outside the lock
  {
    std::lock_guard<std::mutex> lock(g_templateLock);
    for (auto it = g_templateFiles.begin(); it != g_templateFiles.end();) {
      // A count of 1 means that the list alone holds the entry. New holders get their copy from
      // the list under this same lock, so the entry cannot gain one while it is being removed.
      if (it->entry.use_count() == 1) {
        dropped.push_back(std::move(it->entry));
        it = g_templateFiles.erase(it);
      } else {
        ++it;
      }
    }
  }
}

size_t TemplateFileCacheCount() {
  std::lock_guard<std::mutex> lock(g_templateLock);
  return g_templateFiles.size();
}

// The existence test comes before the list, so a deleted file gives null even if its picture is
// still loaded. Failed loads are not stored and can be retried.
std::shared_ptr<COV_DIB> LoadSharedDIB(const wchar_t* path) {
  if (path == nullptr || !SkinFileExists(path)) return nullptr;
  const std::wstring key = Lower(path);
  std::lock_guard<std::mutex> lock(g_dibLock);
  auto it = g_dibs.find(key);
  if (it != g_dibs.end()) return it->second;
  auto dib = std::make_shared<COV_DIB>();
  // A skin names far more pictures than one window draws: each is read on
  // its first use, not when a template naming it is read.
  const bool ok = g_deferSharedDIBs.load(std::memory_order_relaxed) ? dib->DeferLoadFromFile(path, 6)
                                                                    : dib->LoadFromFile(path, 6);
  if (!ok) return nullptr;
  g_dibs[key] = dib;
  return dib;
}

// Returns the previous setting so that a caller can restore it. Pictures already in the list are
// not affected.
bool SetSharedDIBsDeferred(bool deferred) { return g_deferSharedDIBs.exchange(deferred); }

// A template file's bitmap entries hold a reference, so a picture stays until each such file is
// gone and no other holder is left.
void ReleaseUnusedSharedDIBs() {
  std::lock_guard<std::mutex> lock(g_dibLock);
  for (auto it = g_dibs.begin(); it != g_dibs.end();) {
    if (it->second.use_count() == 1)
      it = g_dibs.erase(it);
    else
      ++it;
  }
}
