#pragma once
// CJorvoConfigIni: the installation configuration. "Install.cfg" beside the
// program (the installer's values) read under "Installation.ini" in the
// all-users configuration folder, which holds what was changed later and
// takes every write. Outside programs that change the configuration get an
// exported copy ("__ExtrnTmp_<id>.ini" in "__ExtXchg") and the changes they
// made are imported back from it.

#include <mutex>
#include <string>
#include <vector>

class COVIniFile;

// One exported copy.
struct INIExternItem {
  std::wstring path;
  int id = -1;
  bool pending = false;  // the copy may hold changes still to be imported
};

class CJorvoConfigIni {
 public:
  CJorvoConfigIni();
  // Imports and removes every copy still out.
  ~CJorvoConfigIni();
  CJorvoConfigIni(const CJorvoConfigIni&) = delete;
  CJorvoConfigIni& operator=(const CJorvoConfigIni&) = delete;

  // `programFile`: the file beside the program ("Install.cfg"); `overrideFile`:
  // "Installation.ini", created owner-only when missing.
  bool Open(const std::wstring& programFile, const std::wstring& overrideFile, const std::wstring& exchangeFolder);
  bool IsLoaded() const;
  // Reads both files again (after another process or a merge changed them).
  void Reload();
  // The configuration; never null after Open (an unloaded file answers
  // every read with its default).
  COVIniFile& File() { return *m_file; }
  const std::wstring& GetOverridePath() const { return m_overridePath; }

  // Merges a whole ini file into the configuration and saves it.
  bool MergeAndSave(const wchar_t* sourcePath);

  int AddExternItem(std::wstring& path);
  bool ImportExternItem(int id, bool remove);
  void RefreshCopies(int id);
  bool GetExternItemPath(int id, std::wstring& path);
  size_t GetCopyCount();

 private:
  bool WriteCopy(const std::wstring& path);
  bool ImportOne(INIExternItem& item);

  COVIniFile* m_file = nullptr;
  std::wstring m_programPath, m_overridePath, m_exchangeFolder;
  std::recursive_mutex m_lock;
  std::vector<INIExternItem> m_items;
  int m_nextId = 0;
};
