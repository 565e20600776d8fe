#pragma once
// COVDuoIniFile: two ini files behind the COVIniFile interface, a base file
// and an overriding one. Reads take an entry from the override when it has
// one there, else from the base; writes go to the override only (mode 0).
// With mode 1 the first file overrides the second and nothing is written.

#include "config/IniFile.h"

class COVDuoIniFile : public COVIniFile {
 public:
  class CInternLock;

  COVDuoIniFile();
  COVDuoIniFile(const wchar_t* firstPath, const wchar_t* secondPath, int mode, bool lockAtOnce,
                const SECURITY_ATTRIBUTES* security = nullptr);
  COVDuoIniFile(const COVDuoIniFile& other);
  COVDuoIniFile& operator=(const COVDuoIniFile& other);
  ~COVDuoIniFile() override;

  bool IsLoaded() const override;
  bool MergeFrom(const COVIniFile& other) override;
  bool MergeFromReader(COVIniFileReader* source) override;
  bool GetRect(const wchar_t* section, const wchar_t* key, RECT* rect) override;
  bool WriteRect(const wchar_t* section, const wchar_t* key, const RECT& rect) override;
  bool GetLogFont(const wchar_t* section, const wchar_t* key, LOGFONTW* font, IniLogFontCallback callback) override;
  bool WriteLogFont(const wchar_t* section, const wchar_t* key, const LOGFONTW& font) override;
  bool HasSection(const wchar_t* section) override;
  bool Save() override;
  void Lock() override;
  void Unlock() override;
  bool Delete() override;
  void Close() override;
  void Touch() override;
  virtual bool GetFirstEntry(const wchar_t* section, wchar_t* keyBuffer, wchar_t* valueBuffer, unsigned size);
  virtual bool GetNextEntry(const wchar_t* section, wchar_t* keyBuffer, wchar_t* valueBuffer, unsigned size);

  const wchar_t* GetOverridePath();
  int GetMode() const { return mode; }

 protected:
  unsigned DoGetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                       unsigned size) override;
  int DoGetInt(const wchar_t* section, const wchar_t* key, int def) override;
  bool DoWriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) override;
  unsigned DoGetSectionNames(wchar_t* buffer, unsigned size) override;
  unsigned DoGetSection(const wchar_t* section, wchar_t* buffer, unsigned size) override;
  bool DoWriteSection(const wchar_t* section, const wchar_t* lines) override;
  unsigned DoGetUInt(const wchar_t* section, const wchar_t* key, unsigned def) override;
  LONGLONG DoGetInt64(const wchar_t* section, const wchar_t* key, LONGLONG def) override;
  double DoGetDouble(const wchar_t* section, const wchar_t* key, double def) override;
  OvOSAL::OvString DoGetString(const wchar_t* section, const wchar_t* key, const wchar_t* def) override;
  bool DoGetBinary(const wchar_t* section, const wchar_t* key, void* buffer, unsigned* size, const void* defaultData,
                   unsigned defaultSize) override;
  bool DoWriteBinary(const wchar_t* section, const wchar_t* key, const void* data, unsigned size) override;

  bool CanWrite() const { return mode <= 0 && override_ != nullptr; }

  CCacheContent* override_ = nullptr;  // the overriding file's content, or null
  int mode = 0;
};

// The scoped lock over both contents, the base's first.
class COVDuoIniFile::CInternLock : public COVIniFile::CBaseInternLock {
 public:
  CInternLock(OvOSAL::OvCriticalSection* first, OvOSAL::OvCriticalSection* second, int mode, bool alreadyHeld);
  ~CInternLock() override;
  bool Unlock() override;

 private:
  int m_mode;
  OvOSAL::OvCriticalSection* m_second;
};
