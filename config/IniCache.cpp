// The process-wide cache of parsed ini contents and the scoped locks.
//
// Lock order: a content's lock before the cache lock. Open holds only the
// cache lock; a purge may run while its thread holds a content lock (a
// handle released while another content is locked); the flush collects the
// contents under the cache lock and saves each under its own lock after.

#include "config/IniFile.h"

#include <vector>
#include "config/WriteProtHandler.h"
#include "config/detail/IniFileIo.h"
#include "config/detail/IniState.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"

namespace {

// Purge uses this twice: as the age the cache must pass before an ordinary purge looks at its
// contents, and as the idle time after which an unused content goes. Both tests are strict, so
// exactly 30000 ms still keeps it.
constexpr DWORD kIdleMs = 30000;

DWORD DefaultClock() { return GetTickCount(); }
DWORD (*volatile g_clock)() = DefaultClock;

COVIniFile::CCache* volatile g_cache = nullptr;
DWORD g_cacheCreated = 0;

}  // namespace

void SetIniCacheClock(DWORD (*clock)()) { g_clock = clock ? clock : DefaultClock; }
DWORD IniCacheNow() { return g_clock(); }
bool IniCacheExists() { return g_cache != nullptr; }

// ---------------------------------------------------------------------------

COVIniFile::CBaseInternLock::CBaseInternLock(OvOSAL::OvCriticalSection* sync, bool alreadyHeld)
    : m_alreadyHeld(alreadyHeld), m_sync(sync) {
  if (!sync) return;
  if (!alreadyHeld) sync->Lock();
  m_locked = true;
}

COVIniFile::CBaseInternLock::~CBaseInternLock() { CBaseInternLock::Unlock(); }

// True only when this call released the lock. A hold that belongs to the handle is left alone and
// m_locked stays true; after a release m_sync is null, so the destructor's later call does
// nothing.
bool COVIniFile::CBaseInternLock::Unlock() {
  if (m_locked && m_sync && !m_alreadyHeld) {
    m_sync->Unlock();
    m_locked = false;
    m_sync = nullptr;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

CCacheContent::CCacheContent(COVIniFile::CCache* owner, const wchar_t* path, bool memoryOnly,
                             const SECURITY_ATTRIBUTES* security, int encoding, bool stripQuotes)
    : COVIniFileReader(security), cache(owner), saveEncoding(encoding) {
  cache->AddRef();
  if (!path || !*path || PathIsRelativeW(path)) return;
  SetQuoteMode(stripQuotes ? 1 : 0);
  if (memoryOnly) {
    flags |= eMemoryOnly;
    LoadFromFile(nullptr);
    AdoptPath(path);
  } else {
    DWORD attributes = GetFileAttributesW(path);
    bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (exists) {
      if ((attributes & FILE_ATTRIBUTE_READONLY) ||
          CheckFileAccess(path, eFileRightRead | eFileRightWrite) != eFileAccessGranted)
        flags |= eReadOnly;
      LoadFromFile(path);
    } else {
      // A missing file is judged by its folder: without read and write access there the content
      // starts read-only, and Save refuses it.
      std::wstring folder = ini_detail::FolderOfPath(path);
      if (CheckFileAccess(folder.c_str(), eFileRightRead | eFileRightWrite) != eFileAccessGranted) flags |= eReadOnly;
      LoadFromFile(nullptr);
      AdoptPath(path);
    }
  }
  lastUse = IniCacheNow();
}

CCacheContent::~CCacheContent() {
  Save();
  // A read-only or memory-only content is never written, also not by the
  // reader's own destructor.
  if (IsReadOnly() || IsMemoryOnly()) ClearChanged();
  cache->Release();
}

LONG CCacheContent::AddRef() { return InterlockedIncrement(&refs); }

LONG CCacheContent::Release() {
  // Read before the decrement, because once this reference is gone a purge in another thread may
  // delete the content. A count of 1 is what remains when only the cache's map holds it, so that
  // is the moment to purge.
  COVIniFile::CCache* owner = cache;
  LONG count = InterlockedDecrement(&refs);
  if (count == 0) {
    delete this;
  } else if (count == 1) {
    owner->Purge();
  }
  return count;
}

bool CCacheContent::Save() {
  if (IsReadOnly() || IsMemoryOnly()) return false;
  return COVIniFileReader::Save(state->hasSecurity ? &state->security : nullptr, saveEncoding, nullptr, false);
}

void CCacheContent::SetPinned(bool pinned) {
  if (pinned == IsPinned()) return;
  if (pinned) {
    AddRef();
    flags |= ePinned;
  } else {
    flags &= static_cast<WORD>(~ePinned);
    Release();
  }
}

bool CCacheContent::DeleteFile() {
  if (IsReadOnly()) return false;
  std::wstring path = state->path;
  Reset();
  if (IsMemoryOnly() || path.empty()) return true;
  ForgetIniFileText(path.c_str());
  ini_detail::NamedFileMutex fileMutex(path);
  return DeleteFileW(path.c_str()) != FALSE;
}

// ---------------------------------------------------------------------------

COVIniFile::CCache::CCache() = default;

COVIniFile::CCache::~CCache() = default;

LONG COVIniFile::CCache::AddRef() { return InterlockedIncrement(&refs); }

LONG COVIniFile::CCache::Release() {
  LONG count = InterlockedDecrement(&refs);
  if (count == 0) delete this;
  return count;
}

COVIniFile::CCache* COVIniFile::CCache::Acquire(bool create) {
  for (;;) {
    CCache* cache = g_cache;
    if (cache) {
      cache->AddRef();
      // A flush may have dropped this cache meanwhile; then start over.
      if (g_cache == cache) return cache;
      cache->Release();
      continue;
    }
    if (!create) return nullptr;
    // The new cache starts with one reference, for g_cache itself. The thread whose exchange
    // succeeds loops back and takes the caller's reference in the branch above, so a first call
    // returns with a count of 2; a losing thread deletes its own and tries again.
    CCache* fresh = new CCache();
    fresh->refs = 1;  // the process-wide pointer's reference
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_cache), fresh, nullptr) != nullptr) {
      delete fresh;
      Sleep(0);
      continue;
    }
    g_cacheCreated = IniCacheNow();
  }
}

size_t COVIniFile::CCache::Count() {
  OvOSAL::OvCriticalSectionLock hold(lock, true);
  return contents.size();
}

CCacheContent* COVIniFile::CCache::Open(const wchar_t* path, unsigned flags, const SECURITY_ATTRIBUTES* security,
                                        bool stripQuotes) {
  // Held through the load as well, so two threads opening the same path parse it once and share
  // the result.
  OvOSAL::OvCriticalSectionLock hold(lock, true);
  bool memoryOnly = (flags & OVINI_MEMORY_ONLY) != 0;
  std::pair<bool, std::wstring> key(memoryOnly, path);
  auto it = contents.find(key);
  // A hit returns the content as it was first opened; the security, encoding, quote and pin
  // arguments of this call do not change it.
  if (it != contents.end()) {
    it->second->AddRef();
    return it->second;
  }
  if (flags & OVINI_CACHED_ONLY) return nullptr;
  int encoding = (flags & OVINI_SAVE_UTF16LE) ? 2 : (flags & OVINI_SAVE_ANSI) ? 1 : (flags & OVINI_SAVE_UTF16BE) ? 3 : 0;
  CIniContent* content = new CIniContent(this, path, memoryOnly, security, encoding, stripQuotes);
  content->AddRef();
  if (!content->IsLoaded()) {
    content->Release();
    return nullptr;
  }
  // A plain new content leaves here with a count of 2, the caller's and the map's. Pinning makes
  // it 3, so it stays above the 1 that Purge looks for after its last handle goes.
  content->AddRef();  // the map's own reference
  contents.emplace(std::move(key), content);
  if (flags & (OVINI_PIN | OVINI_MEMORY_ONLY)) content->SetPinned(true);
  return content;
}

void COVIniFile::CCache::Purge() {
  // Unpinning below can bring a content to a count of 1 and so call Purge again; the guard makes
  // that call return at once, and likewise a call from another thread meanwhile.
  if (InterlockedCompareExchange(&purgeGuard, 1, 0) != 0) return;
  // Deleted contents give back their references to the cache, so this one keeps it alive until the
  // guard is reset.
  AddRef();
  {
    OvOSAL::OvCriticalSectionLock hold(lock, true);
    if (!contents.empty()) {
      DWORD now = IniCacheNow();
      // The unsigned difference stays right when the tick count wraps: created at 4294967290 and
      // now at 10 gives 16 ms.
      if (forced || now - g_cacheCreated > kIdleMs) {
        for (auto it = contents.begin(); it != contents.end();) {
          CIniContent* content = it->second;
          // A pin is a reference of its own, so it must go before the count is tested.
          if (forced) content->SetPinned(false);
          if (content->RefCount() == 1 && (content->IsStale() || now - content->lastUse > kIdleMs)) {
            it = contents.erase(it);
            content->Release();
          } else {
            ++it;
          }
        }
      }
    }
  }
  InterlockedDecrement(&purgeGuard);
  Release();
}

void COVIniFile::CCache::Flush(bool drop) {
  // Each content is saved under its own lock, taken after the cache lock is
  // let go again (the lock order is content lock before cache lock); a
  // reference keeps every content alive meanwhile.
  std::vector<CIniContent*> held;
  {
    OvOSAL::OvCriticalSectionLock hold(lock, true);
    held.reserve(contents.size());
    for (auto& item : contents) {
      item.second->AddRef();
      if (drop) item.second->MarkStale();
      held.push_back(item.second);
    }
  }
  for (CIniContent* content : held) {
    content->lock.Lock();
    content->Save();
    content->lock.Unlock();
    content->Release();
  }
  if (drop) {
    // Forcing skips the age test and the stale marks set above skip the idle test, so unused
    // contents can go at once. Those still in use stay in the map, unpinned and stale.
    forced = true;
    Purge();
    forced = false;
  }
}

void FlushIniCache(bool drop) {
  COVIniFile::CCache* cache = COVIniFile::CCache::Acquire(false);
  if (!cache) return;
  cache->Flush(drop);
  // Contents still in use keep the cache in place. The exchange succeeds for one caller only, so
  // the pointer's reference is given back once.
  if (drop && cache->Count() == 0) {
    // Let go of the process-wide pointer's reference; the next open creates
    // a new cache.
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_cache), nullptr, cache) == cache)
      cache->Release();
  }
  cache->Release();
}
