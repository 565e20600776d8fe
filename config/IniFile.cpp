/*
 * Forwards each handle's calls to a shared, reference-counted content, which Attach gets from the
 * process cache and Close or the destructor gives back. A handle owns one reference and, while
 * lockHeld is set, one hold on the content's lock; that hold must end before the reference does,
 * because the release may delete the content together with its lock. Typed writes are turned into
 * text and go through the virtual DoWriteString, so a derived class that redirects it redirects
 * them too. The list readers first ask for the needed size and then read into a buffer of that
 * size.
 */
#include "config/IniFile.h"

#include <functional>
#include "config/detail/IniLockedCall.h"

#include <cwchar>
#include <cwctype>
#include <memory>

#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Time.h"

using OvOSAL::OvString;

DWORD IniCacheNow();

COVIniFile::COVIniFile() = default;

COVIniFile::COVIniFile(const wchar_t* path, unsigned flags, const SECURITY_ATTRIBUTES* security) {
  Attach(path, true, flags, security);
}

COVIniFile::COVIniFile(const wchar_t* path, bool stripQuotes, unsigned flags, const SECURITY_ATTRIBUTES* security) {
  Attach(path, stripQuotes, flags, security);
}

// Open's result already carries the reference this handle owns. The cache reference can go right
// after, since a content holds one itself. An empty path or a failed open leaves the handle
// without content.
void COVIniFile::Attach(const wchar_t* path, bool stripQuotes, unsigned flags, const SECURITY_ATTRIBUTES* security) {
  if (!path || !*path) return;
  CCache* cache = CCache::Acquire(true);
  content = cache->Open(path, flags, security, stripQuotes);
  cache->Release();
  if (content && (flags & OVINI_LOCK)) Lock();
}

// The copy shares the content but not the hold on its lock; otherwise both handles would unlock
// what was locked once.
COVIniFile::COVIniFile(const COVIniFile& other) : content(other.content), lockHeld(false) {
  if (content) content->AddRef();
}

COVIniFile& COVIniFile::operator=(const COVIniFile& other) {
  if (this == &other) return *this;
  COVIniFile::Unlock();
  if (other.content) other.content->AddRef();
  CCacheContent* old = content;
  content = other.content;
  lockHeld = false;
  // Released last, when the handle already points elsewhere, because this can start a purge that
  // deletes the old content.
  if (old) old->Release();
  return *this;
}

COVIniFile::~COVIniFile() {
  // The fresh stamp comes first, so that the purge which the release may start does not take a
  // content used until now for one idle over 30 seconds.
  COVIniFile::Touch();
  COVIniFile::Unlock();
  if (content) {
    CCacheContent* old = content;
    content = nullptr;
    old->Release();
  }
}

bool COVIniFile::IsLoaded() const { return content && content->IsLoaded(); }

bool COVIniFile::MergeFrom(const COVIniFile& other) {
  // Passing on other's lockHeld avoids a second lock when that handle keeps one. Without a content
  // in other nothing gets locked and the merge fails.
  CBaseInternLock otherLock(other.content ? &other.content->lock : nullptr, other.lockHeld);
  if (!otherLock.IsLocked()) return false;
  return MergeFromReader(other.content);
}

bool COVIniFile::MergeFromReader(COVIniFileReader* source) {
  INI_LOCKED(false);
  if (!source) return false;
  return content->MergeFrom(*source);
}

unsigned COVIniFile::DoGetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                                 unsigned size) {
  INI_LOCKED(0);
  return static_cast<unsigned>(content->GetString(section, key, def, buffer, size));
}

OvString COVIniFile::DoGetString(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  wchar_t buffer[1024];
  unsigned n = DoGetString(section, key, def, buffer, 1024);
  return n ? OvString(buffer, static_cast<int>(n)) : OvString();
}

OvString COVIniFile::DoGetStringOv(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  // Reads the handle's own content only (a two-file ini does not overlay it).
  INI_LOCKED(OvString());
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[4096]);
  int n = content->GetString(section, key, def, buffer.get(), 4096);
  return n ? OvString(buffer.get(), n) : OvString();
}

OvString COVIniFile::ReadText(CCacheContent* from, const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  wchar_t buffer[1024];
  int n = from->GetString(section, key, def, buffer, 1024);
  return n ? OvString(buffer, n) : OvString();
}

// The default travels as text, so a missing entry parses back to it. Text that starts with no
// number also gives the default, while "12abc" gives 12.
LONGLONG COVIniFile::ReadInt64(CCacheContent* from, const wchar_t* section, const wchar_t* key, LONGLONG def) {
  OvString defText;
  defText.Format(L"%I64d", def);
  OvString text = ReadText(from, section, key, defText);
  const wchar_t* p = text;
  wchar_t* end = nullptr;
  long long value = wcstoll(p, &end, 10);
  return end == p ? def : value;
}

double COVIniFile::ReadDouble(CCacheContent* from, const wchar_t* section, const wchar_t* key, double def) {
  OvString defText;
  defText.Format(L"%lf", def);
  OvString text = ReadText(from, section, key, defText);
  const wchar_t* p = text;
  wchar_t* end = nullptr;
  double value = wcstod(p, &end);
  return end == p ? def : value;
}

int COVIniFile::DoGetInt(const wchar_t* section, const wchar_t* key, int def) {
  INI_LOCKED(0);
  return content->GetInt(section, key, def);
}

unsigned COVIniFile::DoGetUInt(const wchar_t* section, const wchar_t* key, unsigned def) {
  INI_LOCKED(0);
  // The casts keep the bits: a default of 4294967295 goes in as -1 and comes back unchanged.
  return static_cast<unsigned>(content->GetInt(section, key, static_cast<int>(def)));
}

LONGLONG COVIniFile::DoGetInt64(const wchar_t* section, const wchar_t* key, LONGLONG def) {
  INI_LOCKED(0);
  return ReadInt64(content, section, key, def);
}

double COVIniFile::DoGetDouble(const wchar_t* section, const wchar_t* key, double def) {
  INI_LOCKED(0);
  return ReadDouble(content, section, key, def);
}

bool COVIniFile::DoWriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  INI_WRITE_LOCKED(false);
  return content->WriteString(section, key, value);
}

bool COVIniFile::DoWriteInt(const wchar_t* section, const wchar_t* key, int value) {
  OvString text;
  text.Format(L"%d", value);
  return DoWriteString(section, key, text);
}

bool COVIniFile::DoWriteUInt(const wchar_t* section, const wchar_t* key, unsigned value) {
  OvString text;
  text.Format(L"%u", value);
  return DoWriteString(section, key, text);
}

bool COVIniFile::DoWriteInt64(const wchar_t* section, const wchar_t* key, LONGLONG value) {
  OvString text;
  text.Format(L"%I64i", value);
  return DoWriteString(section, key, text);
}

bool COVIniFile::DoWriteDouble(const wchar_t* section, const wchar_t* key, double value) {
  OvString text;
  // Six digits follow the point, so 1.23456789 is stored as 1.234568.
  text.Format(L"%lf", value);
  return DoWriteString(section, key, text);
}

unsigned COVIniFile::DoGetSectionNames(wchar_t* buffer, unsigned size) {
  INI_LOCKED(0);
  return static_cast<unsigned>(content->GetSectionNames(buffer, size));
}

unsigned COVIniFile::DoGetSection(const wchar_t* section, wchar_t* buffer, unsigned size) {
  INI_LOCKED(0);
  return static_cast<unsigned>(content->GetSection(section, buffer, size));
}

bool COVIniFile::DoWriteSection(const wchar_t* section, const wchar_t* lines) {
  INI_WRITE_LOCKED(false);
  return content->WriteSection(section, lines);
}

namespace {
// Splits a list of null-terminated strings that ends with an empty one, and appends to `out`
// without clearing it. For "a", "bc" and the end mark the steps are 2 and 3 characters, and the
// null at offset 5 stops the walk.
bool ReadMultiString(unsigned needed, const std::function<unsigned(wchar_t*, unsigned)>& read,
                     IniStringArray& out) {
  if (needed == 0) return false;
  // Exactly the size asked for: a two-file ini merges its lists only then.
  std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[needed]());
  if (!buffer) return false;
  unsigned got = read(buffer.get(), needed);
  if (got == 0) return false;
  for (const wchar_t* p = buffer.get(); *p && p < buffer.get() + got; p += wcslen(p) + 1) out.emplace_back(p);
  return true;
}
}  // namespace

bool COVIniFile::GetSectionNames(IniStringArray& names) {
  unsigned needed = DoGetSectionNames(nullptr, 0);
  return ReadMultiString(
      needed, [&](wchar_t* b, unsigned n) { return DoGetSectionNames(b, n); }, names);
}

bool COVIniFile::GetSection(const wchar_t* section, IniStringArray& lines) {
  unsigned needed = DoGetSection(section, nullptr, 0);
  return ReadMultiString(
      needed, [&](wchar_t* b, unsigned n) { return DoGetSection(section, b, n); }, lines);
}

// Both arrays should come in empty: values left from before make the call fail after keys has been
// filled, and the loop splits whatever keys holds. The first equals sign divides a line, so
// "a=1=2" gives "a" and "1=2". A line without one ends the call with false, the lines after it
// still whole.
bool COVIniFile::GetSectionEntries(const wchar_t* section, IniStringArray& keys, IniStringArray& values) {
  bool valuesWereEmpty = values.empty();
  if (!GetSection(section, keys)) return false;
  if (!valuesWereEmpty) return false;
  for (auto& line : keys) {
    int eq = line.Find(L'=');
    if (line.IsEmpty() || eq < 0) return false;
    values.push_back(line.Mid(eq + 1));
    line = line.Left(eq);
  }
  return true;
}

bool COVIniFile::WriteSection(const wchar_t* section, const IniStringArray& lines) {
  // An empty list is refused, so this form cannot empty a section. Otherwise "a=1" and "b=2"
  // become one block, each followed by a null, with one more null as the end mark.
  if (lines.empty()) return false;
  std::wstring block;
  for (const auto& line : lines) {
    block.append(static_cast<const wchar_t*>(line), static_cast<size_t>(line.GetLength()));
    block += L'\0';
  }
  block += L'\0';
  return DoWriteSection(section, block.c_str());
}

bool COVIniFile::HasSection(const wchar_t* section) {
  INI_LOCKED(false);
  return content->HasSection(section);
}

bool COVIniFile::HasEntry(const wchar_t* section, const wchar_t* key) {
  INI_LOCKED(false);
  return content->HasEntry(section, key);
}

bool COVIniFile::IsReadOnly() {
  INI_LOCKED(false);
  return content->IsReadOnly();
}

const wchar_t* COVIniFile::GetFilePath() {
  INI_LOCKED(nullptr);
  return content->GetFilePath();
}

bool COVIniFile::Save() {
  INI_LOCKED(false);
  return content->Save();
}

void COVIniFile::Lock() {
  // Holds do not nest: a second Lock does nothing, and a single Unlock lets go.
  if (!content || lockHeld) return;
  content->lock.Lock();
  lockHeld = true;
}

void COVIniFile::Unlock() {
  if (content && lockHeld) {
    lockHeld = false;
    content->lock.Unlock();
  }
}

void COVIniFile::Touch() {
  if (content) content->lastUse = IniCacheNow();
}

bool COVIniFile::Delete() {
  bool wasPinned = false;
  {
    INI_LOCKED(false);
    wasPinned = content->IsPinned();
    // Dropping the pin leaves the handle's own reference, so the content outlives this block. The
    // stale mark lets a later purge drop it without the idle wait.
    content->SetPinned(false);
    content->MarkStale();
    if (!content->IsReadOnly()) content->DeleteFile();
    // Otherwise the content's destructor could save pending changes and bring the deleted file
    // back.
    content->ClearChanged();
  }
  Close();
  return wasPinned;
}

void COVIniFile::Close() {
  CBaseInternLock scoped(content ? &content->lock : nullptr, lockHeld);
  if (!scoped.IsLocked()) return;
  Touch();
  // One Unlock of the scoped lock now releases the hold the handle kept.
  if (lockHeld) {
    // The handle's hold passes to the scoped lock. The explicit Unlock below then has to come
    // before the release, which may delete the lock; it also clears the scoped lock's pointer, so
    // its destructor does not touch that memory.
    lockHeld = false;
    scoped.SetAlreadyHeld(false);
  }
  scoped.Unlock();
  CCacheContent* old = content;
  content = nullptr;
  old->Release();
}
