#pragma once
// COVIniFileReader: the parsed content of one ini file (header lines,
// sections with their entries in order, the marks of lines that came from
// included files), the profile-style queries on it, its changes, and saving
// it back in the encoding it was read in. IniTextCache keeps the decoded
// text of every file any reader loaded, once per process.
//
// Text syntax: "[section]" headers, "key=value" lines, comments starting
// with "#" or ";", "$include <file>" directives; names compare without
// regard to case. Lines that are neither headers nor key lines are kept
// verbatim (as entries "#<n>") and written back where they stood.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

namespace ini_detail {
struct IniSection;
struct IniState;
}  // namespace ini_detail

// Drops the kept text of one file, so that the next load reads it again.
void ForgetIniFileText(const wchar_t* path);
// Characters held by the process's text cache.
size_t GetIniTextCacheSize();

class COVIniFileReader {
 public:
  // Encodings (GetEncoding, Save): 0 unknown, 1 the system code page,
  // 2 UTF-16 LE with mark, 3 UTF-16 BE with mark, 4 UTF-8 with mark,
  // 5 UTF-8 without mark.
  explicit COVIniFileReader(const SECURITY_ATTRIBUTES* security = nullptr);
  virtual ~COVIniFileReader();
  COVIniFileReader(const COVIniFileReader&) = delete;
  COVIniFileReader& operator=(const COVIniFileReader&) = delete;

  virtual bool LoadFromText(const wchar_t* text, int length = -1);
  virtual bool LoadFromText(const char* text, int length = -1);
  virtual bool LoadFromFile(const wchar_t* path);
  virtual bool IsLoaded() const;
  virtual bool IsReady() const { return IsLoaded(); }
  virtual const wchar_t* GetFilePath() const;
  virtual const wchar_t* GetFileFolder() const;
  virtual bool MergeFrom(const COVIniFileReader& other);
  // Writes the content when it changed (or with `force`): to a temporary
  // file beside the target, renamed over it, under the file's machine-wide
  // mutex. When another process saved the file since this content read it,
  // its text is taken again and this content's own changes are applied on
  // top, so neither process loses the other's entries. False when the file
  // could not be written (the content then stays changed).
  virtual bool Save(const SECURITY_ATTRIBUTES* security, int encoding, const wchar_t* nameSuffix, bool force);
  virtual int GetEncoding() const;
  virtual int GetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, OvOSAL::OvString& out);
  // The `CString` form: room for the whole value.
  virtual bool GetStringFull(const wchar_t* section, const wchar_t* key, const wchar_t* def,
                             OvOSAL::OvString& out) const;
  virtual int GetString(const wchar_t* section, const wchar_t* key, const wchar_t* def, wchar_t* buffer,
                        unsigned size) const;
  virtual int GetInt(const wchar_t* section, const wchar_t* key, int def) const;
  virtual bool WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value);
  virtual int GetSectionNames(wchar_t* buffer, unsigned size) const;
  virtual int GetSection(const wchar_t* section, wchar_t* buffer, unsigned size) const;
  virtual bool WriteSection(const wchar_t* section, const wchar_t* lines);
  virtual void SetQuoteMode(int mode);

  bool HasSection(const wchar_t* section) const;
  bool HasEntry(const wchar_t* section, const wchar_t* key) const;
  bool GetFirstEntry(const wchar_t* section, wchar_t* keyBuffer, wchar_t* valueBuffer, unsigned size);
  bool GetNextEntry(const wchar_t* section, wchar_t* keyBuffer, wchar_t* valueBuffer, unsigned size);
  void Reset();
  unsigned GetTextSize() const;
  unsigned GetMemoryUse(bool withTextCache) const;
  void ClearChanged();
  bool IsChanged() const;
  int GetQuoteMode() const { return quoteMode; }

  // The text Save would write (CR LF line ends unless the file used LF).
  std::wstring BuildText() const;

 protected:
  // Takes `path` as the file path without reading it (a content created
  // for a missing file, or one kept in memory only).
  void AdoptPath(const wchar_t* path);

  std::unique_ptr<ini_detail::IniState> state;
  int quoteMode = 1;

 private:
  bool Parse(const wchar_t* text, size_t length);
  bool DoWriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value, bool log);
  bool WriteTextToDisk(const std::wstring& target, const SECURITY_ATTRIBUTES* security, int encoding);
};
