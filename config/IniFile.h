#pragma once
// COVIniFile: the handle through which the program reads and writes ini
// files. All handles of one path share one parsed content, cached per
// process (COVIniFile::CCache) and guarded by its own recursive lock; the
// handle adds the locked call, the refusal of writes to read-only files and
// the typed values (integers, 64-bit, floating point, hexadecimal,
// rectangles, binary data, fonts).
//
// Strings: the `CString` forms of the original interface return OvString
// here (GetString, 1024 characters of room); the `OvString` form is
// GetStringOv (4096). String arrays are IniStringArray.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/IniFileReader.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/LogFont.h"

using IniStringArray = std::vector<OvOSAL::OvString>;
typedef void (*IniLogFontCallback)(LOGFONTW* font);

// Open flags of COVIniFile.
enum : unsigned {
  OVINI_PIN = 0x1,          // stays cached after its last handle, until a flush with drop
  OVINI_MEMORY_ONLY = 0x2,  // never read from nor written to the file; a cache entry of its own
  OVINI_LOCK = 0x4,         // the handle takes the content lock at once and keeps it
  OVINI_CACHED_ONLY = 0x8,  // attach only to a content already cached
  OVINI_SAVE_UTF16LE = 0x10,
  OVINI_SAVE_UTF16BE = 0x20,
  OVINI_SAVE_ANSI = 0x40,
};

class CCacheContent;

class COVIniFile {
 public:
  class CCache;
  class CBaseInternLock;

  COVIniFile();
  explicit COVIniFile(const wchar_t* path, unsigned flags = 0, const SECURITY_ATTRIBUTES* security = nullptr);
  COVIniFile(const wchar_t* path, bool stripQuotes, unsigned flags, const SECURITY_ATTRIBUTES* security = nullptr);
  COVIniFile(const COVIniFile& other);
  COVIniFile& operator=(const COVIniFile& other);
  virtual ~COVIniFile();

  virtual bool IsLoaded() const;
  virtual bool MergeFrom(const COVIniFile& other);
  virtual bool MergeFromReader(COVIniFileReader* source);
  OvOSAL::OvString GetString(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
    return DoGetString(section, key, def);
  }
  unsigned GetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                     unsigned size) {
    return DoGetString(section, key, def, buffer, size);
  }
  int GetInt(const wchar_t* section, const wchar_t* key, int def) { return DoGetInt(section, key, def); }
  bool WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    return DoWriteString(section, key, value);
  }
  virtual bool GetSectionNames(IniStringArray& names);
  unsigned GetSectionNames(wchar_t* buffer, unsigned size) { return DoGetSectionNames(buffer, size); }
  virtual bool GetSectionEntries(const wchar_t* section, IniStringArray& keys, IniStringArray& values);
  virtual bool GetSection(const wchar_t* section, IniStringArray& lines);
  unsigned GetSection(const wchar_t* section, wchar_t* buffer, unsigned size) {
    return DoGetSection(section, buffer, size);
  }
  virtual bool WriteSection(const wchar_t* section, const IniStringArray& lines);
  bool WriteSection(const wchar_t* section, const wchar_t* lines) { return DoWriteSection(section, lines); }
  unsigned GetUInt(const wchar_t* section, const wchar_t* key, unsigned def) { return DoGetUInt(section, key, def); }
  LONGLONG GetInt64(const wchar_t* section, const wchar_t* key, LONGLONG def) {
    return DoGetInt64(section, key, def);
  }
  double GetDouble(const wchar_t* section, const wchar_t* key, double def) { return DoGetDouble(section, key, def); }
  OvOSAL::OvString GetStringOv(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
    return DoGetStringOv(section, key, def);
  }
  bool GetBinary(const wchar_t* section, const wchar_t* key, void* buffer, unsigned* size, const void* defaultData,
                 unsigned defaultSize) {
    return DoGetBinary(section, key, buffer, size, defaultData, defaultSize);
  }
  virtual bool GetRect(const wchar_t* section, const wchar_t* key, RECT* rect);
  virtual bool GetLogFont(const wchar_t* section, const wchar_t* key, LOGFONTW* font, IniLogFontCallback callback);
  virtual ULONGLONG GetInt64Hex(const wchar_t* section, const wchar_t* key, ULONGLONG def);
  bool WriteUInt(const wchar_t* section, const wchar_t* key, unsigned value) { return DoWriteUInt(section, key, value); }
  bool WriteInt64(const wchar_t* section, const wchar_t* key, LONGLONG value) {
    return DoWriteInt64(section, key, value);
  }
  bool WriteInt(const wchar_t* section, const wchar_t* key, int value) { return DoWriteInt(section, key, value); }
  bool WriteDouble(const wchar_t* section, const wchar_t* key, double value) {
    return DoWriteDouble(section, key, value);
  }
  bool WriteBinary(const wchar_t* section, const wchar_t* key, const void* data, unsigned size) {
    return DoWriteBinary(section, key, data, size);
  }
  virtual bool WriteRect(const wchar_t* section, const wchar_t* key, const RECT& rect);
  virtual bool WriteLogFont(const wchar_t* section, const wchar_t* key, const LOGFONTW& font);
  virtual bool WriteInt64Hex(const wchar_t* section, const wchar_t* key, ULONGLONG value);

  virtual bool HasSection(const wchar_t* section);
  // Writes the content to its file when it changed. False for a read-only
  // or memory-only content and when the file could not be written.
  virtual bool Save();
  virtual void Lock();
  virtual void Unlock();
  // Deletes the file and detaches; the result is the content's pinned state
  // from before the call (its callers' measure of success).
  virtual bool Delete();
  virtual void Close();
  virtual void Touch();

  const wchar_t* GetFilePath();
  bool IsContentLoaded() const { return IsLoaded(); }
  bool HasEntry(const wchar_t* section, const wchar_t* key);
  bool IsReadOnly();

 protected:
  virtual unsigned DoGetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                               unsigned size);
  virtual int DoGetInt(const wchar_t* section, const wchar_t* key, int def);
  virtual bool DoWriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value);
  virtual unsigned DoGetSectionNames(wchar_t* buffer, unsigned size);
  virtual unsigned DoGetSection(const wchar_t* section, wchar_t* buffer, unsigned size);
  virtual bool DoWriteSection(const wchar_t* section, const wchar_t* lines);
  virtual unsigned DoGetUInt(const wchar_t* section, const wchar_t* key, unsigned def);
  virtual LONGLONG DoGetInt64(const wchar_t* section, const wchar_t* key, LONGLONG def);
  virtual double DoGetDouble(const wchar_t* section, const wchar_t* key, double def);
  virtual OvOSAL::OvString DoGetString(const wchar_t* section, const wchar_t* key, const wchar_t* def);
  virtual OvOSAL::OvString DoGetStringOv(const wchar_t* section, const wchar_t* key, const wchar_t* def);
  virtual bool DoGetBinary(const wchar_t* section, const wchar_t* key, void* buffer, unsigned* size,
                           const void* defaultData, unsigned defaultSize);
  virtual bool DoWriteUInt(const wchar_t* section, const wchar_t* key, unsigned value);
  virtual bool DoWriteInt64(const wchar_t* section, const wchar_t* key, LONGLONG value);
  virtual bool DoWriteInt(const wchar_t* section, const wchar_t* key, int value);
  virtual bool DoWriteDouble(const wchar_t* section, const wchar_t* key, double value);
  virtual bool DoWriteBinary(const wchar_t* section, const wchar_t* key, const void* data, unsigned size);

  // Reads of one given content (the caller holds its lock): the text form
  // with 1024 characters of room, and the typed reads built on it.
  static OvOSAL::OvString ReadText(CCacheContent* from, const wchar_t* section, const wchar_t* key,
                                   const wchar_t* def);
  static LONGLONG ReadInt64(CCacheContent* from, const wchar_t* section, const wchar_t* key, LONGLONG def);
  static double ReadDouble(CCacheContent* from, const wchar_t* section, const wchar_t* key, double def);
  // Decodes the stored hexadecimal text of a binary value (all numbered
  // parts); without a buffer only counts. False when nothing is stored or a
  // part has an odd length.
  static bool DecodeBinary(CCacheContent* from, const wchar_t* section, const wchar_t* key, BYTE* buffer,
                           unsigned capacity, unsigned& count);
  static bool ReadBinary(CCacheContent* from, const wchar_t* section, const wchar_t* key, void* buffer,
                         unsigned* size, const void* defaultData, unsigned defaultSize);
  // Writes a binary value into `to` (no read-only check).
  static bool WriteBinaryTo(CCacheContent* to, const wchar_t* section, const wchar_t* key, const void* data,
                            unsigned size);
  static void ReadLogFont(CCacheContent* from, const wchar_t* section, const wchar_t* key, LOGFONTW* font,
                          IniLogFontCallback callback);
  // The fifteen font entries through WriteString; false at the first failure.
  bool WriteLogFontEntries(const wchar_t* section, const wchar_t* key, const LOGFONTW& font);

  static CCacheContent* ContentOf(const COVIniFile& handle) { return handle.content; }
  void Attach(const wchar_t* path, bool stripQuotes, unsigned flags, const SECURITY_ATTRIBUTES* security);

  CCacheContent* content = nullptr;
  bool lockHeld = false;
};

// The scoped lock around one call on a content.
class COVIniFile::CBaseInternLock {
 public:
  CBaseInternLock(OvOSAL::OvCriticalSection* sync, bool alreadyHeld);
  virtual ~CBaseInternLock();
  virtual bool Unlock();
  bool IsLocked() const { return m_locked; }
  void SetAlreadyHeld(bool held) { m_alreadyHeld = held; }

 protected:
  bool m_alreadyHeld;
  bool m_locked = false;
  OvOSAL::OvCriticalSection* m_sync;
};

// The shared content of one file: the parsed reader, its lock, flags,
// last-use stamp and reference count.
class CCacheContent : public COVIniFileReader {
 public:
  enum : WORD { eReadOnly = 1, eMemoryOnly = 2, ePinned = 4, eStale = 8 };
  CCacheContent(COVIniFile::CCache* cache, const wchar_t* path, bool memoryOnly, const SECURITY_ATTRIBUTES* security,
                int saveEncoding, bool stripQuotes);
  ~CCacheContent() override;

  virtual LONG AddRef();
  virtual LONG Release();
  // False for a read-only or memory-only content; otherwise the result of
  // writing the file (true when nothing changed).
  virtual bool Save();

  bool IsReadOnly() const { return flags & eReadOnly; }
  bool IsMemoryOnly() const { return flags & eMemoryOnly; }
  bool IsPinned() const { return flags & ePinned; }
  bool IsStale() const { return flags & eStale; }
  void SetPinned(bool pinned);
  void MarkStale() { flags |= eStale; }
  bool DeleteFile();
  LONG RefCount() const { return refs; }

  OvOSAL::OvCriticalSection lock;
  WORD flags = 0;
  COVIniFile::CCache* cache;
  DWORD lastUse = 0;
  int saveEncoding = 0;
  volatile LONG refs = 0;
};

class COVIniFile::CCache {
 public:
  typedef CCacheContent CIniContent;
  CCache();
  virtual ~CCache();
  virtual LONG AddRef();
  virtual LONG Release();

  // The process's cache, created on first use (with a reference for the
  // caller), or null with `create` false and no cache.
  static CCache* Acquire(bool create);
  CIniContent* Open(const wchar_t* path, unsigned flags, const SECURITY_ATTRIBUTES* security, bool stripQuotes);
  void Purge();
  void Flush(bool drop);
  size_t Count();

  volatile LONG purgeGuard = 0;
  OvOSAL::OvCriticalSection lock;
  std::map<std::pair<bool, std::wstring>, CIniContent*> contents;
  bool forced = false;
  volatile LONG refs = 0;
};

// Saves every changed content of the process; with `drop`, unpins every
// content and forgets those no handle uses (and the cache when it is empty).
void FlushIniCache(bool drop);

// The clock of the cache's 30-second windows (GetTickCount); tests replace it.
void SetIniCacheClock(DWORD (*clock)());
bool IniCacheExists();
