/*
 * Loads INI text into sections and entries, answers lookups, and writes changed content back with
 * its comments and $include lines kept. Text comes from a process-wide cache that readers share,
 * and Parse splices included files into one section list, leaving a mark on the items that did not
 * come from the main file. BuildText uses those marks to write directives instead of included
 * content. Each write goes through DoWriteString, which edits the content and logs the change, so
 * that Save can replay the log if the file on disk has changed since it was read. Sections,
 * entries, marks, log and paths live in one IniState, and most calls need a successful load first.
 */
#include "config/IniFileReader.h"

#include <cstring>
#include <cwchar>
#include <mutex>

#include "config/detail/IniFileIo.h"
#include "config/detail/IniState.h"
#include "foundation/OvCriticalSection.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/security/Acl.h"

using OvOSAL::OvString;
using namespace ini_detail;

namespace ini_detail {

// The position is indexed before the push, while entries.size() is still the new entry's place.
// foldedKey must equal FoldName(key), because RemoveAt folds the stored key again to find the
// index item. Callers look the key up first: a duplicate would add a second entry while the index
// kept pointing at the first.
void IniSection::Append(std::wstring key, std::wstring value, std::wstring foldedKey) {
  index.emplace(std::move(foldedKey), entries.size());
  entries.push_back(IniEntry{std::move(key), std::move(value)});
}

void IniSection::RemoveAt(size_t position) {
  // The index item goes first, since its key is read from the entry about to be erased.
  index.erase(FoldName(entries[position].key));
  entries.erase(entries.begin() + static_cast<long>(position));
  // Entries behind the gap move down by one, so their positions must follow: after removing
  // position 1 of 3, the entry indexed as 2 is indexed as 1.
  for (auto& item : index)
    if (item.second > position) --item.second;
}

IniSection* IniState::AppendSection(const std::wstring& name, const std::wstring& folded) {
  // Sections are held by pointer, so an IniSection* stays valid when the vector grows. Parse
  // depends on this, as it keeps two such pointers while it appends more sections.
  sections.push_back(std::make_unique<IniSection>());
  sections.back()->name = name;
  sectionIndex.emplace(folded, sections.size() - 1);
  return sections.back().get();
}

// Destroys the section, so pointers to it end here. As in IniSection::RemoveAt, the name is folded
// before the erase and later positions shift down by one.
void IniState::RemoveSectionAt(size_t position) {
  sectionIndex.erase(FoldName(sections[position]->name));
  sections.erase(sections.begin() + static_cast<long>(position));
  for (auto& item : sectionIndex)
    if (item.second > position) --item.second;
}

// Drops the parsed content and the enumeration cursor, but leaves path, folder, encoding, line-end
// style and change log alone. Save needs them to survive when it parses the disk text again; Reset
// clears them itself.
void IniState::ClearContent() {
  header = IniSection();
  sections.clear();
  sectionIndex.clear();
  marks.clear();
  cursorSection.clear();
  cursorPosition = -1;
}

}  // namespace ini_detail

// ---------------------------------------------------------------------------
// The process's file text cache: every file a reader loads (main or
// included) is read and decoded once; saves replace the kept text.

namespace {

// Maps folded paths to decoded text, under one lock. The texts are shared and const: Put swaps the
// pointer rather than editing the string, so a reader that still holds the old text is not
// disturbed. A kept text is not compared with the disk again; it stays until Put or Forget.
class IniTextCache {
 public:
  static IniTextCache& Instance() {
    static IniTextCache cache;  // created once, safely, on first use
    return cache;
  }

  // The kept text of `path`, reading the file on first use, and the
  // encoding the file had when it was read or last written. (Keeping the
  // encoding with the text means a file loaded a second time is saved in
  // its own encoding, not converted to UTF-16.)
  bool Get(const wchar_t* path, std::shared_ptr<const std::wstring>& text, int& readEncoding) {
    readEncoding = 0;
    std::wstring key = FoldName(path, wcslen(path));
    // The lock is held across the file read too, so two threads asking for the same new file do
    // not both read it.
    OvOSAL::OvCriticalSectionLock hold(m_lock, true);
    auto it = m_texts.find(key);
    if (it != m_texts.end()) {
      text = it->second;
      auto known = m_encodings.find(key);
      if (known != m_encodings.end()) readEncoding = known->second;
      return true;
    }
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    auto decoded = std::make_shared<std::wstring>();
    if (!DecodeIniBytes(bytes, *decoded, readEncoding)) {
      // A file that was read but cannot be decoded leaves nothing in the cache, so a later call
      // tries again.
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    m_chars += decoded->size();
    // This must come before the next line, which moves key away.
    m_encodings[key] = readEncoding;
    m_texts.emplace(std::move(key), decoded);
    text = std::move(decoded);
    return true;
  }

  void Put(const std::wstring& path, std::shared_ptr<const std::wstring> text, int encoding) {
    std::wstring key = FoldName(path);
    OvOSAL::OvCriticalSectionLock hold(m_lock, true);
    // Encoding 0 means not known, and then the encoding recorded earlier stays.
    if (encoding) m_encodings[key] = encoding;
    auto it = m_texts.find(key);
    if (it != m_texts.end()) {
      // The old length is taken off before the swap, which keeps m_chars equal to the sum of the
      // kept texts. Replacing 100 characters by 120 changes it by 20.
      m_chars -= it->second->size();
      it->second = text;
    } else {
      m_texts.emplace(std::move(key), text);
    }
    m_chars += text->size();
  }

  // The next Get for this path reads the disk again. Readers that already hold the text keep it
  // alive through their own shared pointer.
  void Forget(const wchar_t* path) {
    std::wstring key = FoldName(path, wcslen(path));
    OvOSAL::OvCriticalSectionLock hold(m_lock, true);
    auto it = m_texts.find(key);
    if (it != m_texts.end()) {
      m_chars -= it->second->size();
      m_texts.erase(it);
    }
    m_encodings.erase(key);
  }

  size_t Chars() {
    OvOSAL::OvCriticalSectionLock hold(m_lock, true);
    return m_chars;
  }

 private:
  OvOSAL::OvCriticalSection m_lock;
  std::unordered_map<std::wstring, std::shared_ptr<const std::wstring>> m_texts;
  std::unordered_map<std::wstring, int> m_encodings;
  size_t m_chars = 0;
};

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\b' || c == L'\f' || c == L'\v' || c == L'\a';
}
bool IsLineEnd(wchar_t c) { return c == L'\r' || c == L'\n'; }

// Stands in for a section name when the marks of lines before the first section are keyed.
const wchar_t* const kHeaderItem = L"[??]";

// Builds the key under which an entry's mark is stored: section "Net" and key "Port" give the
// folded form of "Net[]Port". A section header's mark is keyed by the folded section name alone.
// Parse, BuildText and the write methods must all build it the same way, or marks are not found.
std::wstring EntryItem(const std::wstring& sectionName, const std::wstring& key) {
  std::wstring item;
  item.reserve(sectionName.size() + key.size() + 2);
  item += sectionName;
  item += L"[]";
  item += key;
  return FoldName(item);
}

// A leading slash or a drive letter makes a name absolute: "sub\a.ini" is relative, "C:a.ini" and
// "\a.ini" are not.
bool IsRelativeIncludeName(const std::wstring& name) {
  if (name.empty()) return true;
  if (name[0] == L'\\' || name[0] == L'/') return false;
  if (name.size() >= 2 && name[1] == L':') return false;
  return true;
}

// Copies up to size - 1 characters and a terminator; returns the count.
int CopyValue(const wchar_t* text, size_t length, wchar_t* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  // Text that is too long is cut silently: 10 characters into a buffer of 4 store 3 and a
  // terminator, and the result is 3.
  size_t n = std::min<size_t>(length, size - 1);
  if (n) wmemcpy(buffer, text, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// A multi-string list: whole when it fits (the result counts every zero),
// else cut with its last two characters zero (the result is size - 2).
int CopyList(const std::wstring& list, wchar_t* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  if (list.size() <= size) {
    wmemcpy(buffer, list.data(), list.size());
    return static_cast<int>(list.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  // Example: the list "a", "b" takes 5 characters with its zeros. In a buffer of 4 the copy holds
  // a, 0, b, 0, then the last two are zeroed, which leaves only "a" and a result of 2.
  wmemcpy(buffer, list.data(), size);
  buffer[size - 1] = 0;
  buffer[size - 2] = 0;
  return static_cast<int>(size - 2);
}

// Removes one pair of quotes by moving the view, not the text. The character after the new end is
// still the closing quote, so callers must use the length and not look for a terminator. A lone
// quote is left as it is, because it cannot be both ends of a pair.
void StripQuotes(const wchar_t*& text, size_t& length) {
  if (length >= 2 && text[0] == L'"' && text[length - 1] == L'"') {
    ++text;
    length -= 2;
  }
}

void CopySecurity(IniState& state, const SECURITY_ATTRIBUTES* security) {
  state.hasSecurity = false;
  state.securityDescriptor.clear();
  if (!security) return;
  state.hasSecurity = true;
  state.security = *security;
  state.security.nLength = sizeof(SECURITY_ATTRIBUTES);
  // The caller's pointer is not kept. It is set again below, once there is a copy to point at.
  state.security.lpSecurityDescriptor = nullptr;
  if (!security->lpSecurityDescriptor) return;
  // Keep a self-relative copy: the caller's descriptor may be gone when the
  // content is finally written.
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  PSECURITY_DESCRIPTOR source = security->lpSecurityDescriptor;
  if (GetSecurityDescriptorControl(source, &control, &revision) && (control & SE_SELF_RELATIVE)) {
    DWORD length = GetSecurityDescriptorLength(source);
    state.securityDescriptor.assign(static_cast<const BYTE*>(source), static_cast<const BYTE*>(source) + length);
  } else {
    DWORD length = 0;
    // This first call has no buffer and serves only to learn the length. An absolute descriptor
    // holds pointers to its parts, so it has to be packed into one block before it can be kept.
    MakeSelfRelativeSD(source, nullptr, &length);
    if (length) {
      state.securityDescriptor.resize(length);
      if (!MakeSelfRelativeSD(source, state.securityDescriptor.data(), &length)) state.securityDescriptor.clear();
    }
  }
  // The pointer leads into the vector's own storage, so the vector must not be resized or replaced
  // while state.security is in use.
  if (!state.securityDescriptor.empty()) state.security.lpSecurityDescriptor = state.securityDescriptor.data();
}

}  // namespace

void ForgetIniFileText(const wchar_t* path) {
  if (path) IniTextCache::Instance().Forget(path);
}

// Counts characters, not bytes, over all texts in the process's cache.
size_t GetIniTextCacheSize() { return IniTextCache::Instance().Chars(); }

// ---------------------------------------------------------------------------

COVIniFileReader::COVIniFileReader(const SECURITY_ATTRIBUTES* security) : state(std::make_unique<IniState>()) {
  // The attributes are copied because the destructor may be the first to use them, long after the
  // constructor's caller has gone on.
  CopySecurity(*state, security);
}

COVIniFileReader::~COVIniFileReader() {
  // Unsaved changes are written when the reader goes away, in the content's own encoding. The
  // result is dropped, so a caller that must know about a failure has to call Save itself;
  // ClearChanged beforehand prevents the write.
  if (state && state->loaded && state->changed)
    Save(state->hasSecurity ? &state->security : nullptr, 0, nullptr, false);
}

bool COVIniFileReader::IsLoaded() const { return state->loaded; }
int COVIniFileReader::GetEncoding() const { return state->encoding; }
// Only mode 1 has an effect. Set before loading, it makes Parse store values without their outer
// quotes, and a later save then writes them without quotes; set afterwards, it affects only what
// GetString and GetStringFull return.
void COVIniFileReader::SetQuoteMode(int mode) { quoteMode = mode; }
// Clears only the flag. The content and the change log stay, so a later write followed by Save
// still carries the earlier changes.
void COVIniFileReader::ClearChanged() { state->changed = false; }
bool COVIniFileReader::IsChanged() const { return state->changed; }

// The pointer belongs to the reader and holds only until the path is changed or reset.
const wchar_t* COVIniFileReader::GetFilePath() const { return state->loaded ? state->path.c_str() : nullptr; }
const wchar_t* COVIniFileReader::GetFileFolder() const { return state->loaded ? state->folder.c_str() : nullptr; }

void COVIniFileReader::Reset() {
  state->ClearContent();
  state->path.clear();
  state->folder.clear();
  state->encoding = 0;
  state->loaded = false;
  state->changed = false;
  state->baseText.reset();
  state->changes.clear();
  state->changesOverflow = false;
  state->lfLineEnds = false;
}

// Must run before Parse, which resolves relative include names against the folder.
void COVIniFileReader::AdoptPath(const wchar_t* path) {
  state->path = path ? path : L"";
  state->folder = FolderOfPath(state->path);
}

// Loading again discards the earlier content together with any unsaved changes. A path whose file
// does not exist still counts as loaded, with no content, so that values can be written and saved
// to create it. A null path loads an empty content that Save refuses, as it has no target.
bool COVIniFileReader::LoadFromFile(const wchar_t* path) {
  if (state->loaded) Reset();
  int readEncoding = 0;
  if (path) {
    AdoptPath(path);
    if (FileExists(path)) {
      std::shared_ptr<const std::wstring> text;
      if (!IniTextCache::Instance().Get(path, text, readEncoding)) return false;
      if (!text->empty() && !Parse(text->c_str(), text->size())) return false;
      // Remembers which text this content was built from. Save compares it with the disk to learn
      // whether someone else has written the file meanwhile.
      state->baseText = text;
    }
  }
  if (state->encoding == 0) state->encoding = readEncoding;
  state->loaded = true;
  return true;
}

// A reader that is already loaded keeps its content, and the call returns true without looking at
// the text. A negative length means the text is zero-terminated; with a given length, the text is
// still cut at its first zero.
bool COVIniFileReader::LoadFromText(const wchar_t* text, int length) {
  if (state->loaded) return true;
  if (!text) return false;
  size_t n = length < 0 ? wcslen(text) : static_cast<size_t>(length);
  std::wstring copy(text, n);
  copy.resize(wcsnlen(copy.c_str(), copy.size()));
  state->encoding = eEncUtf16LE;
  // Parse copies names and values out of the text, so the local string may go when this returns.
  state->loaded = Parse(copy.c_str(), copy.size());
  return state->loaded;
}

bool COVIniFileReader::LoadFromText(const char* text, int length) {
  if (state->loaded) return true;
  if (!text) return false;
  int n = length < 0 ? static_cast<int>(strlen(text)) : length;
  std::wstring wide;
  if (n > 0) {
    // The first call only measures: the number of wide characters can differ from the number of
    // bytes in a multi-byte code page.
    int needed = MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<size_t>(needed));
    MultiByteToWideChar(CP_ACP, 0, text, n, wide.data(), needed);
  }
  wide.resize(wcsnlen(wide.c_str(), wide.size()));
  state->encoding = eEncAnsi;
  state->loaded = Parse(wide.c_str(), wide.size());
  return state->loaded;
}

// ---------------------------------------------------------------------------
// Parsing

bool COVIniFileReader::Parse(const wchar_t* text, size_t length) {
  IniState& s = *state;
  struct Frame {
    const wchar_t* pos;
    const wchar_t* end;
    std::shared_ptr<const std::wstring> keep;  // holds an included text alive
    std::wstring name;
  };
  // Ends a chain of files that include each other or themselves. Going one level down leaves one
  // more frame on the stack, so includes open down to depth 255.
  constexpr size_t kStackLimit = 256;
  std::vector<Frame> stack;
  stack.push_back(Frame{text, text + length, nullptr, L"??"});

  // The main text's first line end decides how the file is written back.
  if (const wchar_t* lf = std::wmemchr(text, L'\n', length)) s.lfLineEnds = lf == text || lf[-1] != L'\r';

  // These survive a change of frame on purpose: a key at the top of an included file joins the
  // section open in the including file, and after the include, keys go on into the last section it
  // opened.
  IniSection* current = nullptr;  // receives key lines
  IniSection* owner = nullptr;    // receives verbatim lines: the section created last
  bool continued = false;
  std::wstring originName;
  std::wstring originLine;
  unsigned counter = 0;
  // Numbering starts above the numbers already used in the sections: with "#0" and "#4" present,
  // the next line becomes "#5".
  for (const auto& section : s.sections)
    for (const auto& entry : section->entries)
      if (entry.IsVerbatim()) counter = std::max<unsigned>(counter, wcstoul(entry.key.c_str() + 1, nullptr, 10) + 1);

  while (!stack.empty()) {
    // The frame is moved out before anything is pushed, as a push may reallocate the stack. What
    // remains below it is the nesting depth: 0 for the main text, 1 for a file it includes.
    Frame frame = std::move(stack.back());
    stack.pop_back();
    const int depth = static_cast<int>(stack.size());
    const wchar_t* p = frame.pos;
    const wchar_t* end = frame.end;

    // Items of the main text get no mark, which is how BuildText knows to write them. emplace
    // keeps an existing mark, so the first origin of an item stands.
    auto mark = [&](const std::wstring& item) {
      if (depth >= 1) s.marks.emplace(item, IniMark{depth, originName, originLine});
    };
    // Keeps a line as an entry with a made-up key such as "#7" and the whole line as its value. It
    // goes to the section created last, not to the current one, so that the line comes out at the
    // place where it was read.
    auto verbatim = [&](const wchar_t* lineStart, const wchar_t* lineEnd) {
      // "#" and the number (std::to_wstring formats through swprintf).
      wchar_t digits[16];
      // Digits are filled in from the end, lowest first: 42 stores 2, then 4 before it. The loop
      // tests at the bottom so that 0 still gives one digit.
      wchar_t* d = digits + 16;
      unsigned n = counter++;
      do {
        *--d = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
      } while (n != 0);
      std::wstring key(1, L'#');
      key.append(d, digits + 16);
      IniSection* target = owner ? owner : &s.header;
      std::wstring item = owner ? EntryItem(owner->name, key) : EntryItem(kHeaderItem, key);
      target->Append(key, std::wstring(lineStart, lineEnd), key);
      mark(item);
    };

    bool descended = false;
    while (p < end && *p && !descended) {
      while (p < end && IsBlank(*p)) ++p;
      if (p >= end || !*p) break;
      // Blanks before a line are already skipped here, so an indented line loses its indent when
      // it is kept.
      const wchar_t* lineStart = p;
      const wchar_t* lineEnd = p;
      while (lineEnd < end && *lineEnd && !IsLineEnd(*lineEnd)) ++lineEnd;
      const wchar_t* next = lineEnd;
      if (next < end && IsLineEnd(*next)) {
        // A run of line ends is one line end, up to a repetition of its first
        // character (so "\r\n\r\n" is two).
        wchar_t first = *next++;
        while (next < end && IsLineEnd(*next) && *next != first) ++next;
      }
      p = next;
      wchar_t c = *lineStart;
      if (IsLineEnd(c)) continue;  // empty line

      if (c == L'#' || c == L';') {
        verbatim(lineStart, lineEnd);
        continue;
      }

      if (c == L'$') {
        // "$" [blanks] "include" ("<" | white space [blanks] "<") name ">"
        const wchar_t* q = lineStart + 1;
        while (q < lineEnd && IsBlank(*q)) ++q;
        // The word is matched with its case: "$Include" is kept as a plain line.
        bool ok = lineEnd - q >= 7 && wmemcmp(q, L"include", 7) == 0;
        if (ok) {
          q += 7;
          if (q < lineEnd && *q != L'<') {
            if (!iswspace(static_cast<wint_t>(*q))) ok = false;
            ++q;
            while (q < lineEnd && IsBlank(*q)) ++q;
          }
          ok = ok && q < lineEnd && *q == L'<';
        }
        std::wstring name;
        if (ok) {
          ++q;
          while (q < lineEnd && IsBlank(*q)) ++q;
          // Searches from the right, so the last ">" of the line closes the name. Without one,
          // close comes back to q, the name stays empty and the line is kept as it is.
          const wchar_t* close = lineEnd;
          while (close > q && close[-1] != L'>') --close;
          if (close > q) {
            const wchar_t* nameEnd = close - 1;
            while (nameEnd > q && IsBlank(nameEnd[-1])) --nameEnd;
            name.assign(q, nameEnd);
          }
          ok = !name.empty();
        }
        if (ok) {
          std::wstring file = name;
          // Relative names start from the main file's folder at every depth, not from the folder
          // of the file that holds the directive.
          if (IsRelativeIncludeName(name) && !s.folder.empty()) {
            file = s.folder;
            if (file.back() != L'\\' && file.back() != L'/' && file.back() != L':') file += L'\\';
            file += name;
          }
          std::shared_ptr<const std::wstring> included;
          int ignored = 0;
          // An include that cannot be read, or is empty, falls through to the verbatim call below,
          // so its directive is still there after a save.
          if (IniTextCache::Instance().Get(file.c_str(), included, ignored) && !included->empty()) {
            if (stack.size() + 2 <= kStackLimit) {
              // Only a directive of the main file is recorded. Items from deeper files carry the
              // name and line of the outermost include, the one BuildText has to write back.
              if (depth == 0) {
                originName = name;
                originLine.assign(lineStart, lineEnd);
              }
              // The rest of the current text goes below the included text and is therefore taken
              // up again after it. Copying keep matters when this text is itself an include: next
              // points into it, and the cache may drop it in the meantime.
              stack.push_back(Frame{next, end, frame.keep, frame.name});
              const wchar_t* begin = included->c_str();
              stack.push_back(Frame{begin, begin + included->size(), included, name});
              descended = true;
            }
            // Beyond the nesting limit the directive is dropped.
            continue;
          }
        }
        verbatim(lineStart, lineEnd);
        continue;
      }

      if (c == L'[') {
        const wchar_t* q = lineStart + 1;
        while (q < lineEnd && IsBlank(*q)) ++q;
        // The last "]" ends the name, and blanks around it are cut: "[ Net ]" gives "Net". With no
        // "]" or an empty name the line is kept verbatim and the current section does not change.
        const wchar_t* close = lineEnd;
        while (close > q && close[-1] != L']') --close;
        const wchar_t* nameEnd = close > q ? close - 1 : q;
        while (nameEnd > q && IsBlank(nameEnd[-1])) --nameEnd;
        if (nameEnd > q) {
          std::wstring name(q, nameEnd);
          std::wstring folded = FoldName(name);
          if (IniSection* existing = s.FindSection(folded)) {
            // A repeated section merges into the first one for lookups, while its header line is
            // kept verbatim. owner stays as it was, so the lines that follow keep their place in
            // the file.
            current = existing;
            continued = true;
            verbatim(lineStart, lineEnd);
          } else {
            current = owner = s.AppendSection(name, folded);
            continued = false;
            mark(folded);
          }
          continue;
        }
        verbatim(lineStart, lineEnd);
        continue;
      }

      if (current) {
        const wchar_t* eq = std::wmemchr(lineStart, L'=', static_cast<size_t>(lineEnd - lineStart));
        // A line needs at least one character before "=" to be a key line: "=x" is kept verbatim,
        // and so is any key line that comes before the first section.
        if (eq && eq > lineStart) {
          const wchar_t* keyEnd = eq;
          while (keyEnd > lineStart && (IsBlank(keyEnd[-1]) || IsLineEnd(keyEnd[-1]))) --keyEnd;
          const wchar_t* v = eq + 1;
          const wchar_t* vEnd = lineEnd;
          while (v < vEnd && IsBlank(*v)) ++v;
          while (vEnd > v && IsBlank(vEnd[-1])) --vEnd;
          size_t vLength = static_cast<size_t>(vEnd - v);
          if (quoteMode == 1) StripQuotes(v, vLength);
          std::wstring key(lineStart, keyEnd);
          std::wstring folded = FoldName(key);
          long position = current->Find(folded);
          if (position >= 0) {
            // The last value wins; the line stays where it stood.
            current->entries[static_cast<size_t>(position)].value.assign(v, vLength);
            verbatim(lineStart, lineEnd);
          } else {
            // Built before Append, which takes the key by move.
            std::wstring item = EntryItem(current->name, key);
            current->Append(std::move(key), std::wstring(v, vLength), std::move(folded));
            if (continued) {
              // The entry exists for lookups only. Its mark makes BuildText pass over it, since
              // the verbatim copy on the next line already carries the text and would otherwise
              // double it.
              s.marks.emplace(item, IniMark{2, L"??", L""});
              verbatim(lineStart, lineEnd);
            } else {
              mark(item);
            }
          }
          continue;
        }
      }
      verbatim(lineStart, lineEnd);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Building the text

unsigned COVIniFileReader::GetTextSize() const {
  const IniState& s = *state;
  size_t longestInclude = 0;
  for (const auto& item : s.marks)
    longestInclude = std::max(longestInclude, std::max(item.second.name.size(), item.second.directive.size()));
  // Allows one directive per item. A rebuilt directive takes 11 characters around the name and up
  // to 2 for the line end, and a section header after it may need a blank line of 2 more: 15,
  // within the 16 added here.
  const size_t perItemExtra = s.marks.empty() ? 0 : longestInclude + 16;
  size_t total = 0;
  // The 2 is for a line end; in the sections below, the 4 is two brackets and a line end, and the
  // 3 is "=" and a line end.
  for (const auto& entry : s.header.entries) total += entry.value.size() + 2 + perItemExtra;
  if (!s.header.entries.empty()) total += 2;
  for (const auto& section : s.sections) {
    if (section->entries.empty()) continue;
    total += section->name.size() + 4 + 2 + perItemExtra;
    for (const auto& entry : section->entries) total += entry.key.size() + entry.value.size() + 3 + perItemExtra;
  }
  if (total) total += perItemExtra + 2;
  return static_cast<unsigned>(std::min<size_t>(total, 0xFFFFFFF0u));
}

// Writes the main file's text from the content. Unmarked items are written; runs of marked ones
// are passed over and, where they came from an include, replaced by its directive. Blank lines are
// not kept by Parse, so the spacing here is made anew: one after the header lines and one after a
// section.
std::wstring COVIniFileReader::BuildText() const {
  const IniState& s = *state;
  const wchar_t* nl = s.lfLineEnds ? L"\n" : L"\r\n";
  std::wstring out;
  out.reserve(GetTextSize() + 4);
  const bool withMarks = !s.marks.empty();

  // What the items just passed over belong to: nothing, a repeated section whose lines are kept
  // verbatim elsewhere, or an include whose directive is still owed.
  enum class Block { None, Merge, Include } block = Block::None;
  std::wstring blockName;
  std::wstring blockLine;
  // The directive goes back as the user wrote it.
  auto directive = [&](const std::wstring& name) {
    if (!blockLine.empty()) {
      out += blockLine;
    } else {
      out += L"$include <";
      out += name;
      out += L">";
    }
    out += nl;
  };
  auto open = [&](const IniMark& m) {
    if (m.name == L"??") {
      block = Block::Merge;
    } else {
      block = Block::Include;
      blockName = m.name;
      // Only a mark of depth 1 supplies the user's own line. A block that opens on a deeper item
      // has its directive rebuilt from the name.
      blockLine = m.depth == 1 ? m.directive : std::wstring();
    }
  };
  // Visits one item; returns whether it was written.
  auto visit = [&](const std::wstring* itemName, bool sectionHeader, auto&& write) -> bool {
    // For "[A]", "x=1", "$include <b.ini>", "[C]", with b.ini holding "y=2": A and x have no mark
    // and are written, y opens an Include block and is skipped, then C has no mark, so the
    // directive, a blank line and "[C]" follow.
    const IniMark* m = nullptr;
    if (withMarks) {
      auto it = s.marks.find(*itemName);
      if (it != s.marks.end()) m = &it->second;
    }
    switch (block) {
      case Block::None:
        if (!m) {
          write();
          return true;
        }
        open(*m);
        return false;
      case Block::Merge:
        // A merged run owes no directive, so the first unmarked item simply ends it.
        if (!m) {
          block = Block::None;
          if (sectionHeader) out += nl;
          write();
          return true;
        }
        if (m->depth == 1 && m->name != L"??") open(*m);
        return false;
      case Block::Include:
        if (!m) {
          // The directive is written when the block ends, not when it starts, and has to come
          // before the item that ended it.
          directive(blockName);
          if (sectionHeader) out += nl;
          block = Block::None;
          write();
          return true;
        }
        // Deeper items and items of the same file stay in the block. Another file's name at depth
        // 1 means that two includes follow each other, so the first directive is written and a new
        // block opens.
        if (m->depth != 1 || ini_detail::FoldName(m->name) == ini_detail::FoldName(blockName)) return false;
        directive(blockName);
        open(*m);
        return false;
    }
    return false;
  };

  std::wstring item;
  bool lastWritten = false;
  for (const auto& entry : s.header.entries) {
    if (withMarks) item = EntryItem(kHeaderItem, entry.key);
    lastWritten = visit(&item, false, [&] {
      out += entry.value;
      out += nl;
    });
  }
  if (lastWritten) out += nl;
  for (const auto& section : s.sections) {
    // A section without entries is not written, so a header standing alone in the file is gone
    // after a save. GetTextSize skips the same sections.
    if (section->entries.empty()) continue;
    if (withMarks) item = ini_detail::FoldName(section->name);
    visit(&item, true, [&] {
      out += L'[';
      out += section->name;
      out += L']';
      out += nl;
    });
    lastWritten = false;
    for (const auto& entry : section->entries) {
      if (withMarks) item = EntryItem(section->name, entry.key);
      lastWritten = visit(&item, false, [&] {
        if (entry.IsVerbatim()) {
          out += entry.value;
        } else {
          out += entry.key;
          out += L'=';
          out += entry.value;
        }
        out += nl;
      });
    }
    if (lastWritten) out += nl;
  }
  // An include at the very end has no item after it to trigger its directive, so it is written
  // here.
  if (block == Block::Include) directive(blockName);
  return out;
}

// ---------------------------------------------------------------------------
// Queries

int COVIniFileReader::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                                unsigned size) const {
  const IniState& s = *state;
  auto copyDefault = [&]() -> int {
    if (!def) {
      if (buffer && size) buffer[0] = 0;
      return 0;
    }
    return CopyValue(def, wcslen(def), buffer, size);
  };
  if (!s.loaded || !buffer || size == 0 || s.sections.empty()) return copyDefault();
  if (!section) {
    std::wstring list;
    for (const auto& sec : s.sections) {
      list += sec->name;
      list += L'\0';
    }
    list += L'\0';
    return CopyList(list, buffer, size);
  }
  const IniSection* sec = s.FindSection(FoldName(section, wcslen(section)));
  if (sec && !sec->entries.empty()) {
    if (!key) {
      std::wstring list;
      // Verbatim lines are listed too, under their "#" keys; GetFirstEntry and GetNextEntry leave
      // them out.
      for (const auto& entry : sec->entries) {
        list += entry.key;
        list += L'\0';
      }
      list += L'\0';
      return CopyList(list, buffer, size);
    }
    long position = sec->Find(FoldName(key, wcslen(key)));
    if (position >= 0) {
      const std::wstring& value = sec->entries[static_cast<size_t>(position)].value;
      const wchar_t* v = value.c_str();
      size_t n = value.size();
      // Parse strips quotes only from text it loads in this mode, while WriteString stores values
      // as given, so they are stripped on reading as well.
      if (quoteMode == 1) StripQuotes(v, n);
      return CopyValue(v, n, buffer, size);
    }
  }
  return copyDefault();
}

// With a section and a key given, the value is returned whole, with no buffer size to cut it. The
// list forms go through GetString with a buffer sized from the text. The result is always true,
// also when the default was used.
bool COVIniFileReader::GetStringFull(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                                     OvString& out) const {
  const IniState& s = *state;
  if (section && key) {
    if (s.loaded) {
      if (const IniSection* sec = s.FindSection(FoldName(section, wcslen(section)))) {
        long position = sec->Find(FoldName(key, wcslen(key)));
        if (position >= 0) {
          const std::wstring& value = sec->entries[static_cast<size_t>(position)].value;
          const wchar_t* v = value.c_str();
          size_t n = value.size();
          if (quoteMode == 1) StripQuotes(v, n);
          out = OvString(v, static_cast<int>(n));
          return true;
        }
      }
    }
    out = def ? def : L"";
    return true;
  }
  unsigned room = GetTextSize() + 4;
  std::vector<wchar_t> buffer(room, 0);
  int n = GetString(section, key, def, buffer.data(), room);
  out = OvString(buffer.data(), std::max(0, n));
  return true;
}

int COVIniFileReader::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, OvString& out) {
  // The reader's own scratch buffer limits a single value to 259 characters and a terminator;
  // GetStringFull has no such limit. Since the buffer is shared, two threads must not call this on
  // one reader at the same time.
  int n = GetString(section, key, def, state->scratch, 260);
  out = OvString(state->scratch, n);
  return n;
}

// The default stands for a missing entry only. A value that is there but does not start with a
// number gives 0, and "12abc" gives 12.
int COVIniFileReader::GetInt(const wchar_t* section, const wchar_t* key, int def) const {
  const IniState& s = *state;
  if (!s.loaded || !section || !key) return def;
  const IniSection* sec = s.FindSection(FoldName(section, wcslen(section)));
  if (!sec || sec->entries.empty()) return def;
  long position = sec->Find(FoldName(key, wcslen(key)));
  if (position < 0) return def;
  // wcstol of a 32-bit long: clamp to the 32-bit range.
  long long value = wcstoll(sec->entries[static_cast<size_t>(position)].value.c_str(), nullptr, 10);
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483647LL - 1) return -2147483647 - 1;
  return static_cast<int>(value);
}

int COVIniFileReader::GetSectionNames(wchar_t* buffer, unsigned size) const {
  const IniState& s = *state;
  if (!s.loaded || s.sections.empty()) return 0;
  std::wstring list;
  for (const auto& sec : s.sections) {
    list += sec->name;
    list += L'\0';
  }
  list += L'\0';
  // Without a buffer the call returns the room needed, zeros included: sections "A" and "BC" need
  // 2 + 3 + 1 = 6.
  if (!buffer || size == 0) return static_cast<int>(list.size());
  return CopyList(list, buffer, size);
}

int COVIniFileReader::GetSection(const wchar_t* section, wchar_t* buffer, unsigned size) const {
  const IniState& s = *state;
  if (!s.loaded || s.sections.empty() || !section) return 0;
  const IniSection* sec = s.FindSection(FoldName(section, wcslen(section)));
  // Unlike GetString, a missing or empty section has no default here and gives 0, with the buffer
  // left untouched.
  if (!sec || sec->entries.empty()) return 0;
  std::wstring list;
  for (const auto& entry : sec->entries) {
    list += entry.key;
    list += L'=';
    list += entry.value;
    list += L'\0';
  }
  list += L'\0';
  if (!buffer || size == 0) return static_cast<int>(list.size());
  return CopyList(list, buffer, size);
}

// A section that has a header but no entries counts as present here, though HasEntry without a key
// returns false for it.
bool COVIniFileReader::HasSection(const wchar_t* section) const {
  return state->loaded && section && state->FindSection(FoldName(section, wcslen(section)));
}

bool COVIniFileReader::HasEntry(const wchar_t* section, const wchar_t* key) const {
  if (!state->loaded || !section) return false;
  const IniSection* sec = state->FindSection(FoldName(section, wcslen(section)));
  if (!sec) return false;
  if (!key || !*key) return !sec->entries.empty();
  return sec->Find(FoldName(key, wcslen(key))) >= 0;
}

namespace {
// Returns the first position from `from` onwards that holds a real key, or -1 if only verbatim
// lines remain.
long NextNonVerbatim(const IniSection& section, long from) {
  for (long i = from; i < static_cast<long>(section.entries.size()); ++i)
    if (!section.entries[static_cast<size_t>(i)].IsVerbatim()) return i;
  return -1;
}
}  // namespace

// Starts an enumeration for GetNextEntry. The reader has a single cursor, so starting a second
// enumeration ends the first, and a failed start leaves none. Both buffers must have room for
// `size` characters; longer text is cut.
bool COVIniFileReader::GetFirstEntry(const wchar_t* section, wchar_t* keyBuffer, wchar_t* valueBuffer,
                                     unsigned size) {
  IniState& s = *state;
  s.cursorPosition = -1;
  s.cursorSection.clear();
  if (!s.loaded || s.sections.empty() || !section || !keyBuffer || !valueBuffer || size == 0) return false;
  std::wstring folded = FoldName(section, wcslen(section));
  const IniSection* sec = s.FindSection(folded);
  if (!sec || sec->entries.empty()) return false;
  long position = NextNonVerbatim(*sec, 0);
  if (position < 0) return false;
  const IniEntry& entry = sec->entries[static_cast<size_t>(position)];
  CopyValue(entry.key.c_str(), entry.key.size(), keyBuffer, size);
  CopyValue(entry.value.c_str(), entry.value.size(), valueBuffer, size);
  s.cursorSection = folded;
  // The cursor already points at the following entry, or is -1 after the last one, so GetNextEntry
  // needs no search before it copies.
  s.cursorPosition = NextNonVerbatim(*sec, position + 1);
  return true;
}

bool COVIniFileReader::GetNextEntry(const wchar_t* section, wchar_t* keyBuffer, wchar_t* valueBuffer,
                                    unsigned size) {
  IniState& s = *state;
  if (s.cursorPosition < 0 || !section || !keyBuffer || !valueBuffer || size == 0) return false;
  // The section passed in must still exist and have entries, but the walk itself goes on in the
  // section that GetFirstEntry stored.
  const IniSection* checked = s.FindSection(FoldName(section, wcslen(section)));
  const IniSection* sec = s.FindSection(s.cursorSection);
  // The content may have changed since the enumeration started: an entry
  // that is gone ends it rather than being read.
  if (!checked || checked->entries.empty() || !sec ||
      s.cursorPosition >= static_cast<long>(sec->entries.size())) {
    s.cursorPosition = -1;
    return false;
  }
  const IniEntry& entry = sec->entries[static_cast<size_t>(s.cursorPosition)];
  CopyValue(entry.key.c_str(), entry.key.size(), keyBuffer, size);
  CopyValue(entry.value.c_str(), entry.value.size(), valueBuffer, size);
  s.cursorPosition = NextNonVerbatim(*sec, s.cursorPosition + 1);
  return true;
}

unsigned COVIniFileReader::GetMemoryUse(bool withTextCache) const {
  size_t total = state->loaded ? GetTextSize() : 0;
  if (withTextCache) total += GetIniTextCacheSize();
  // The sizes count characters, and a Windows wchar_t takes two bytes. With the cache included,
  // the figure also covers texts loaded by other readers.
  return static_cast<unsigned>(std::min<size_t>(2 * total, 0xFFFFFFF0u));
}

// ---------------------------------------------------------------------------
// Changes

namespace {

// The item after entry `position` of section `sectionPosition`: the next
// entry, or after the last one the header of the next section.
std::wstring NextItem(const IniState& s, long sectionPosition, size_t position) {
  const IniSection& sec = sectionPosition < 0 ? s.header : *s.sections[static_cast<size_t>(sectionPosition)];
  if (position + 1 < sec.entries.size())
    return EntryItem(sectionPosition < 0 ? kHeaderItem : sec.name, sec.entries[position + 1].key);
  size_t nextSection = static_cast<size_t>(sectionPosition + 1);
  if (nextSection < s.sections.size()) return FoldName(s.sections[nextSection]->name);
  return std::wstring();
}

// Removes the mark of one entry; a removed mark of depth 0 or 1 passes to
// the next item when that one came from a nested or merged part.
void RemoveEntryMark(IniState& s, long sectionPosition, size_t position) {
  // Needs the entry still in place, as both its key and its follower are read by position; callers
  // therefore remove the entry afterwards.
  const IniSection& sec = *s.sections[static_cast<size_t>(sectionPosition)];
  auto it = s.marks.find(EntryItem(sec.name, sec.entries[position].key));
  if (it == s.marks.end()) return;
  IniMark removed = it->second;
  s.marks.erase(it);
  if (removed.depth > 1) return;
  std::wstring next = NextItem(s, sectionPosition, position);
  if (next.empty()) return;
  auto nextMark = s.marks.find(next);
  // Only a mark of depth 1 brings back the directive as the user wrote it. If the first item of an
  // include goes and a nested one follows, that one has to take over the mark; a follower with its
  // own depth 1 mark needs nothing.
  if (nextMark != s.marks.end() && nextMark->second.depth != 1) nextMark->second = removed;
}

}  // namespace

bool COVIniFileReader::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  return DoWriteString(section, key, value, true);
}

// One call covers four operations: key and value set an entry and create the section if needed, a
// key with a null value removes the entry, and a null key removes the whole section. Removing what
// is not there also succeeds, and it is logged and marks the content as changed like the others.
bool COVIniFileReader::DoWriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value, bool log) {
  IniState& s = *state;
  if (!s.loaded || !section) return false;
  std::wstring foldedSection = FoldName(section, wcslen(section));
  long sectionPosition = s.SectionPosition(foldedSection);
  if (key && value) {
    IniSection* sec = sectionPosition >= 0 ? s.sections[static_cast<size_t>(sectionPosition)].get()
                                           : s.AppendSection(section, foldedSection);
    std::wstring foldedKey = FoldName(key, wcslen(key));
    long position = sec->Find(foldedKey);
    if (position >= 0) {
      sec->entries[static_cast<size_t>(position)].value = value;
    } else {
      sec->Append(key, value, std::move(foldedKey));
      if (!s.marks.empty()) {
        // A new key belongs to the block of the item before it: an entry
        // added to an included section stays out of the main file.
        std::wstring before = sec->entries.size() >= 2 ? EntryItem(sec->name, sec->entries[sec->entries.size() - 2].key)
                                                       : FoldName(sec->name);
        auto it = s.marks.find(before);
        if (it != s.marks.end()) {
          IniMark copy = it->second;
          s.marks[EntryItem(sec->name, key)] = copy;
        }
      }
    }
  } else if (key) {
    if (sectionPosition >= 0) {
      IniSection* sec = s.sections[static_cast<size_t>(sectionPosition)].get();
      long position = sec->Find(FoldName(key, wcslen(key)));
      if (position >= 0) {
        // The mark has to go before the entry, because RemoveEntryMark finds it and its successor
        // through the entry's position.
        if (!s.marks.empty()) RemoveEntryMark(s, sectionPosition, static_cast<size_t>(position));
        sec->RemoveAt(static_cast<size_t>(position));
      }
    }
  } else if (sectionPosition >= 0) {
    IniSection* sec = s.sections[static_cast<size_t>(sectionPosition)].get();
    if (!s.marks.empty()) {
      auto it = s.marks.find(foldedSection);
      if (it != s.marks.end()) {
        IniMark removed = it->second;
        s.marks.erase(it);
        if (removed.depth == 1) {
          // The item after a section header is its first entry, or the next section's header if it
          // has none, or nothing at the end of the file.
          std::wstring next = !sec->entries.empty() ? EntryItem(sec->name, sec->entries[0].key)
                              : static_cast<size_t>(sectionPosition + 1) < s.sections.size()
                                  ? FoldName(s.sections[static_cast<size_t>(sectionPosition + 1)]->name)
                                  : std::wstring();
          auto nextMark = next.empty() ? s.marks.end() : s.marks.find(next);
          if (nextMark != s.marks.end() && nextMark->second.depth != 1) {
            nextMark->second = removed;
            // The header's mark now sits on the first entry, which is about to go too. Each entry
            // in turn hands it to its follower, so the mark can travel past the section to the
            // next header.
            for (size_t i = 0; i < sec->entries.size(); ++i) RemoveEntryMark(s, sectionPosition, i);
          }
        }
      }
      for (const auto& entry : sec->entries) s.marks.erase(EntryItem(sec->name, entry.key));
    }
    // Comes last because it destroys the section that sec points to.
    s.RemoveSectionAt(static_cast<size_t>(sectionPosition));
  }
  s.changed = true;
  if (log) {
    // After 1048576 logged changes no more are recorded. The log is then incomplete, so Save does
    // not replay it and writes this content over whatever is on disk.
    constexpr size_t kChangeLimit = 1u << 20;
    if (s.changes.size() >= kChangeLimit) {
      s.changesOverflow = true;
    } else {
      IniChange change;
      change.section = section;
      // The flags keep a null key or value apart from an empty one. When replayed, null means
      // remove, while an empty value is stored as such.
      change.hasKey = key != nullptr;
      if (key) change.key = key;
      change.hasValue = value != nullptr;
      if (value) change.value = value;
      s.changes.push_back(std::move(change));
    }
  }
  return true;
}

bool COVIniFileReader::WriteSection(const wchar_t* section, const wchar_t* lines) {
  if (!state->loaded || !section || !lines || !*lines) return false;
  // All lines are split before the first write, so a line without "=" fails the call with the
  // content unchanged. Only the first "=" separates: "a=b=c" gives key "a" and value "b=c". Keys
  // of the section that are not in the list stay.
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  // The list is a multi-string: the step goes past each line's zero, and an empty line ends it.
  for (const wchar_t* line = lines; *line; line += wcslen(line) + 1) {
    const wchar_t* eq = wcschr(line, L'=');
    if (!eq) return false;
    pairs.emplace_back(std::wstring(line, eq), std::wstring(eq + 1));
  }
  for (const auto& pair : pairs) DoWriteString(section, pair.first.c_str(), pair.second.c_str(), true);
  return true;
}

bool COVIniFileReader::MergeFrom(const COVIniFileReader& other) {
  if (!state->loaded || !other.state->loaded) return false;
  for (const auto& sec : other.state->sections) {
    for (const auto& entry : sec->entries) DoWriteString(sec->name.c_str(), entry.key.c_str(), entry.value.c_str(), true);
  }
  // Sections without entries cause no DoWriteString call, so the flag is set here for them.
  if (!other.state->sections.empty()) state->changed = true;
  return true;
}

// ---------------------------------------------------------------------------
// Saving

bool COVIniFileReader::WriteTextToDisk(const std::wstring& target, const SECURITY_ATTRIBUTES* security,
                                       int encoding) {
  std::wstring text = BuildText();
  std::string bytes;
  // Encoding is done before the file is touched, so text that cannot be encoded leaves the old
  // file as it was.
  if (!EncodeIniText(text, encoding, bytes)) return false;
  if (!WriteFileAtomically(target.c_str(), bytes, security)) return false;
  auto written = std::make_shared<const std::wstring>(std::move(text));
  // Cache and baseText are updated only after the write has succeeded. They share one string, and
  // the next Save compares the disk with it.
  IniTextCache::Instance().Put(target, written, encoding);
  if (target == state->path) state->baseText = written;
  return true;
}

// Writes the content to its own file, or to a sibling if a suffix is given. Without changes it
// returns true and writes nothing unless forced. An encoding of 0 means the content's own, or
// UTF-16 if it has none.
bool COVIniFileReader::Save(const SECURITY_ATTRIBUTES* security, int encoding, const wchar_t* nameSuffix,
                            bool force) {
  IniState& s = *state;
  if (!s.loaded) return false;
  if (!s.changed && !force) return true;
  int useEncoding = encoding ? encoding : (s.encoding ? s.encoding : eEncUtf16LE);
  if (s.path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::wstring target = s.path;
  if (nameSuffix && *nameSuffix) {
    size_t nameStart = s.folder.size();
    // The suffix goes before the extension: "app.ini" with "_old" becomes "app_old.ini". A dot
    // inside the folder part is no extension, so for "C:\v1.2\app" the suffix goes to the end.
    size_t dot = target.rfind(L'.');
    if (dot == std::wstring::npos || dot < nameStart) dot = target.size();
    target = target.substr(0, dot) + nameSuffix + target.substr(dot);
  }
  // Taken before the disk is read and held until the method returns, so reading, replaying and
  // writing form one step for all who use the same mutex.
  NamedFileMutex fileMutex(target);
  if (!fileMutex.Acquired()) return false;

  if (target == s.path && !s.changesOverflow) {
    // Another process may have saved the file since this content read it:
    // stand on its text and apply this content's own changes again.
    std::string bytes;
    if (FileExists(target.c_str()) && ReadFileBytes(target.c_str(), bytes)) {
      auto disk = std::make_shared<std::wstring>();
      int diskEncoding = 0;
      // A missing baseText means that no file was read at load, so a file found now was made by
      // someone else and its text has to be taken in as well.
      if (DecodeIniBytes(bytes, *disk, diskEncoding) && (!s.baseText || *s.baseText != *disk)) {
        // The log is moved out because the replay logs each change again, and looping over the
        // vector it appends to would break the loop. After the replay the log is complete once
        // more, so the changes are still there for another try if the write fails.
        std::vector<IniChange> changes = std::move(s.changes);
        s.changes.clear();
        s.ClearContent();
        // Happens when the file did not exist at load: the encoding now found on disk is adopted,
        // and useEncoding is worked out again below.
        if (s.encoding == 0) s.encoding = diskEncoding;
        if (!disk->empty()) Parse(disk->c_str(), disk->size());
        for (const auto& change : changes)
          DoWriteString(change.section.c_str(), change.hasKey ? change.key.c_str() : nullptr,
                        change.hasValue ? change.value.c_str() : nullptr, true);
        // From here on the content stands on the disk text, so if the write fails, a second Save
        // does not replay unless the file has changed again.
        s.baseText = disk;
        IniTextCache::Instance().Put(target, disk, diskEncoding);
        if (!encoding) useEncoding = s.encoding ? s.encoding : eEncUtf16LE;
      }
    }
  }
  if (!WriteTextToDisk(target, security, useEncoding)) return false;
  // After writing a sibling the log stays, because the main file does not hold those changes yet.
  if (target == s.path) {
    s.changes.clear();
    s.changesOverflow = false;
  }
  s.changed = false;
  return true;
}
