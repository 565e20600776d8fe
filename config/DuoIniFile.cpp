#include "config/DuoIniFile.h"
#include "foundation/TextCase.h"

#include <cwchar>
#include <memory>
#include <vector>

using OvOSAL::OvString;

DWORD IniCacheNow();

namespace {
const wchar_t kSentinel[] = L"{C631D264-921D-4efc-8CD5-DB2D00FDE3AF}_COVIniFile";
const wchar_t kNoEntry[] = L"{3BFC72A0-3298-4147-8863-343F1EFD4503}_noEntry";

bool IsSentinel(const wchar_t* text) { return wcscmp(text, kSentinel) == 0; }
}  // namespace

#define DUO_LOCKED(failure)                                                                                   \
  CInternLock scoped(content ? &content->lock : nullptr, override_ ? &override_->lock : nullptr, mode, lockHeld); \
  if (!scoped.IsLocked()) return failure

COVDuoIniFile::CInternLock::CInternLock(OvOSAL::OvCriticalSection* first, OvOSAL::OvCriticalSection* second,
                                        int lockMode, bool alreadyHeld)
    : CBaseInternLock(first, alreadyHeld), m_mode(lockMode), m_second(nullptr) {
  if (IsLocked() && second) {
    if (!alreadyHeld) second->Lock();
    m_second = second;
  }
}

COVDuoIniFile::CInternLock::~CInternLock() { CInternLock::Unlock(); }

bool COVDuoIniFile::CInternLock::Unlock() {
  bool alreadyHeld = m_alreadyHeld;
  bool released = CBaseInternLock::Unlock();
  if (released && !alreadyHeld && m_second) {
    m_second->Unlock();
    m_second = nullptr;
  }
  return released;
}

// ---------------------------------------------------------------------------

COVDuoIniFile::COVDuoIniFile() = default;

COVDuoIniFile::COVDuoIniFile(const wchar_t* firstPath, const wchar_t* secondPath, int duoMode, bool lockAtOnce,
                             const SECURITY_ATTRIBUTES* security)
    : mode(duoMode) {
  Attach(firstPath, true, 0, security);
  if (mode == 0 && !secondPath) return;
  if (!content || !content->IsLoaded()) return;
  if (secondPath && *secondPath) {
    CCache* cache = CCache::Acquire(true);
    override_ = cache->Open(secondPath, 0, security, true);
    cache->Release();
    if (!override_ && mode == 0) {
      CCacheContent* first = content;
      content = nullptr;
      first->Release();
      return;
    }
  }
  if (mode == 1 && content && override_) std::swap(content, override_);
  if (lockAtOnce) Lock();
}

COVDuoIniFile::COVDuoIniFile(const COVDuoIniFile& other)
    : COVIniFile(other), override_(other.override_), mode(other.mode) {
  if (override_) override_->AddRef();
}

COVDuoIniFile& COVDuoIniFile::operator=(const COVDuoIniFile& other) {
  if (this == &other) return *this;
  Unlock();
  if (other.override_) other.override_->AddRef();
  CCacheContent* old = override_;
  override_ = other.override_;
  mode = other.mode;
  COVIniFile::operator=(other);
  if (old) old->Release();
  return *this;
}

COVDuoIniFile::~COVDuoIniFile() {
  Touch();
  Unlock();
  if (override_) {
    CCacheContent* old = override_;
    override_ = nullptr;
    old->Release();
  }
}

bool COVDuoIniFile::IsLoaded() const {
  if (!override_ && mode == 0) return false;
  return content && content->IsLoaded() && (!override_ || override_->IsLoaded());
}

bool COVDuoIniFile::MergeFrom(const COVIniFile& other) {
  COVIniFile& source = const_cast<COVIniFile&>(other);
  source.Lock();
  bool ok = MergeFromReader(ContentOf(other));
  source.Unlock();
  return ok;
}

bool COVDuoIniFile::MergeFromReader(COVIniFileReader* source) {
  DUO_LOCKED(false);
  if (!source) return false;
  CCacheContent* target = override_ ? override_ : content;
  bool ok = target->MergeFrom(*source);
  if (target == content || mode > 0) target->ClearChanged();
  return ok;
}

unsigned COVDuoIniFile::DoGetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                                    unsigned size) {
  DUO_LOCKED(0);
  if (!override_) return static_cast<unsigned>(content->GetString(section, key, def, buffer, size));
  wchar_t probe[64];
  bool useCallers = buffer && size >= 64;
  wchar_t* room = useCallers ? buffer : probe;
  override_->GetString(section, key, kSentinel, room, useCallers ? size : 63);
  CCacheContent* from = IsSentinel(room) ? content : override_;
  return static_cast<unsigned>(from->GetString(section, key, def, buffer, size));
}

OvString COVDuoIniFile::DoGetString(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  DUO_LOCKED(OvString());
  if (!override_) return ReadText(content, section, key, def);
  OvString text = ReadText(override_, section, key, kSentinel);
  if (text.Compare(kSentinel) == 0) return ReadText(content, section, key, def);
  return text;
}

int COVDuoIniFile::DoGetInt(const wchar_t* section, const wchar_t* key, int def) {
  DUO_LOCKED(0);
  if (!override_) return content->GetInt(section, key, def);
  // Two probes with different defaults tell a stored value from a default.
  int first = override_->GetInt(section, key, 12345);
  if (first != 12345) return first;
  int second = override_->GetInt(section, key, 54321);
  if (second != 54321) return second;
  return content->GetInt(section, key, def);
}

unsigned COVDuoIniFile::DoGetUInt(const wchar_t* section, const wchar_t* key, unsigned def) {
  return static_cast<unsigned>(DoGetInt(section, key, static_cast<int>(def)));
}

LONGLONG COVDuoIniFile::DoGetInt64(const wchar_t* section, const wchar_t* key, LONGLONG def) {
  DUO_LOCKED(0);
  if (!override_) return ReadInt64(content, section, key, def);
  LONGLONG first = ReadInt64(override_, section, key, 12345);
  if (first != 12345) return first;
  LONGLONG second = ReadInt64(override_, section, key, 54321);
  if (second != 54321) return second;
  return ReadInt64(content, section, key, def);
}

double COVDuoIniFile::DoGetDouble(const wchar_t* section, const wchar_t* key, double def) {
  DUO_LOCKED(0);
  if (!override_) return ReadDouble(content, section, key, def);
  double first = ReadDouble(override_, section, key, 12345.0);
  if (first != 12345.0) return first;
  double second = ReadDouble(override_, section, key, 54321.0);
  if (second != 54321.0) return second;
  return ReadDouble(content, section, key, def);
}

bool COVDuoIniFile::DoGetBinary(const wchar_t* section, const wchar_t* key, void* buffer, unsigned* size,
                                const void* defaultData, unsigned defaultSize) {
  DUO_LOCKED(false);
  CCacheContent* from = content;
  if (override_ && key) {
    OvString numbered;
    numbered.Format(L"%s_0", key);
    if (ReadText(override_, section, key, kNoEntry).Compare(kNoEntry) != 0 ||
        ReadText(override_, section, numbered, kNoEntry).Compare(kNoEntry) != 0)
      from = override_;
  }
  return ReadBinary(from, section, key, buffer, size, defaultData, defaultSize);
}

bool COVDuoIniFile::GetRect(const wchar_t*, const wchar_t*, RECT*) { return false; }
bool COVDuoIniFile::WriteRect(const wchar_t*, const wchar_t*, const RECT&) { return false; }

bool COVDuoIniFile::GetLogFont(const wchar_t* section, const wchar_t* key, LOGFONTW* font,
                               IniLogFontCallback callback) {
  DUO_LOCKED(false);
  ReadLogFont(override_ ? override_ : content, section, key, font, callback);
  return true;
}

bool COVDuoIniFile::DoWriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  DUO_LOCKED(false);
  if (!CanWrite()) return false;
  return override_->WriteString(section, key, value);
}

bool COVDuoIniFile::DoWriteSection(const wchar_t* section, const wchar_t* lines) {
  DUO_LOCKED(false);
  if (!CanWrite()) return false;
  return override_->WriteSection(section, lines);
}

bool COVDuoIniFile::DoWriteBinary(const wchar_t* section, const wchar_t* key, const void* data, unsigned size) {
  DUO_LOCKED(false);
  if (!CanWrite()) return false;
  return WriteBinaryTo(override_, section, key, data, size);
}

bool COVDuoIniFile::WriteLogFont(const wchar_t* section, const wchar_t* key, const LOGFONTW& font) {
  DUO_LOCKED(false);
  if (!CanWrite()) return false;
  return WriteLogFontEntries(section, key, font);
}

namespace {
// The zero-terminated strings of a multi-string of `length` characters.
std::vector<std::wstring> SplitList(const wchar_t* list, unsigned length) {
  std::vector<std::wstring> items;
  for (const wchar_t* p = list; p < list + length && *p; p += wcslen(p) + 1) items.emplace_back(p);
  return items;
}
using sonvera::text::EqualsNoCase;
}  // namespace

unsigned COVDuoIniFile::DoGetSectionNames(wchar_t* buffer, unsigned size) {
  DUO_LOCKED(0);
  if (!override_) return static_cast<unsigned>(content->GetSectionNames(buffer, size));
  if (!buffer || size == 0)
    return static_cast<unsigned>(content->GetSectionNames(nullptr, 0) + override_->GetSectionNames(nullptr, 0));
  unsigned d = static_cast<unsigned>(content->GetSectionNames(buffer, size));
  std::unique_ptr<wchar_t[]> temporary(new (std::nothrow) wchar_t[size]());
  if (!temporary) return 0;
  unsigned c = static_cast<unsigned>(override_->GetSectionNames(temporary.get(), size));
  if (c == 0 && d == 0) return 0;
  if (c + d > size) return size - 2;
  if (c + d == size) {
    std::vector<std::wstring> names = d ? SplitList(buffer, d) : std::vector<std::wstring>();
    for (const auto& name : SplitList(temporary.get(), c)) {
      bool known = false;
      for (const auto& have : names) known = known || EqualsNoCase(have, name);
      if (!known) names.push_back(name);
    }
    std::wstring list;
    for (const auto& name : names) list += name + L'\0';
    list += L'\0';
    wmemcpy(buffer, list.data(), std::min<size_t>(list.size(), size));
  }
  return c + d;
}

unsigned COVDuoIniFile::DoGetSection(const wchar_t* section, wchar_t* buffer, unsigned size) {
  DUO_LOCKED(0);
  if (!override_) return static_cast<unsigned>(content->GetSection(section, buffer, size));
  if (!buffer || size == 0)
    return static_cast<unsigned>(content->GetSection(section, nullptr, 0) + override_->GetSection(section, nullptr, 0));
  unsigned d = static_cast<unsigned>(content->GetSection(section, buffer, size));
  std::unique_ptr<wchar_t[]> temporary(new (std::nothrow) wchar_t[size]());
  if (!temporary) return 0;
  unsigned c = static_cast<unsigned>(override_->GetSection(section, temporary.get(), size));
  if (c == 0 && d == 0) return 0;
  if (c + d > size) return size - 2;
  if (c + d == size) {
    if (d == 0) {
      wmemcpy(buffer, temporary.get(), c);
    } else {
      // Each base line in order, replaced by the first override line that
      // equals it without regard to case.
      std::vector<std::wstring> overrides = SplitList(temporary.get(), c);
      std::wstring list;
      for (const auto& line : SplitList(buffer, d)) {
        const std::wstring* pick = &line;
        for (const auto& other : overrides)
          if (EqualsNoCase(other, line)) {
            pick = &other;
            break;
          }
        list += *pick + L'\0';
      }
      list += L'\0';
      wmemcpy(buffer, list.data(), std::min<size_t>(list.size(), size));
    }
  }
  return c + d;
}

bool COVDuoIniFile::HasSection(const wchar_t* section) {
  DUO_LOCKED(false);
  if (override_ && override_->HasSection(section)) return true;
  return content->HasSection(section);
}

bool COVDuoIniFile::Save() {
  DUO_LOCKED(false);
  if (!override_) return mode != 0;
  return override_->Save();
}

void COVDuoIniFile::Lock() {
  if (!content || lockHeld) return;
  content->lock.Lock();
  if (override_) override_->lock.Lock();
  lockHeld = true;
}

void COVDuoIniFile::Unlock() {
  if (!content || !lockHeld) return;
  lockHeld = false;
  if (override_) override_->lock.Unlock();
  content->lock.Unlock();
}

void COVDuoIniFile::Touch() {
  DWORD now = IniCacheNow();
  if (content) content->lastUse = now;
  if (override_) override_->lastUse = now;
}

bool COVDuoIniFile::Delete() {
  bool result = false;
  {
    DUO_LOCKED(false);
    auto deleteOne = [](CCacheContent* c) {
      bool wasPinned = c->IsPinned();
      c->SetPinned(false);
      c->MarkStale();
      if (!c->IsReadOnly()) c->DeleteFile();
      c->ClearChanged();
      return wasPinned;
    };
    result = deleteOne(content);
    if (override_) result = deleteOne(override_) && result;
  }
  Close();
  return result;
}

void COVDuoIniFile::Close() {
  if (!content) return;
  Touch();
  Unlock();
  CCacheContent* first = content;
  CCacheContent* second = override_;
  content = nullptr;
  override_ = nullptr;
  if (second) second->Release();
  first->Release();
}

bool COVDuoIniFile::GetFirstEntry(const wchar_t* section, wchar_t* keyBuffer, wchar_t* valueBuffer, unsigned size) {
  DUO_LOCKED(false);
  if (override_ && override_->GetFirstEntry(section, keyBuffer, valueBuffer, size)) return true;
  return content->GetFirstEntry(section, keyBuffer, valueBuffer, size);
}

bool COVDuoIniFile::GetNextEntry(const wchar_t* section, wchar_t* keyBuffer, wchar_t* valueBuffer, unsigned size) {
  DUO_LOCKED(false);
  if (override_ && override_->GetNextEntry(section, keyBuffer, valueBuffer, size)) return true;
  return content->GetNextEntry(section, keyBuffer, valueBuffer, size);
}

const wchar_t* COVDuoIniFile::GetOverridePath() {
  if (!override_) return nullptr;
  COVIniFile::CBaseInternLock scoped(&override_->lock, lockHeld);
  return override_->GetFilePath();
}
