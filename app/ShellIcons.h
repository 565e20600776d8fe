#pragma once
// Icons of the shell for the program's lists and trees (CShellIcon): stock
// icons of the skin and of the shell, and file-type icons cached by
// extension (without regard to case) with a pale variant for disabled or
// hidden entries; and the one setting of the Explorer extension that the
// program keeps sane at exit (CShellExtAddManually).

#include <string>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

class CShellIcon {
 public:
  static constexpr int kStockIconCount = 69;

  // Takes ownership of the icon.
  CShellIcon(HICON icon, int size);
  virtual ~CShellIcon();
  CShellIcon(const CShellIcon&) = delete;
  CShellIcon& operator=(const CShellIcon&) = delete;
  virtual LONG AddRef();
  virtual LONG Release();

  HICON GetIcon() const { return m_icon; }
  int GetSize() const { return m_size; }
  const std::wstring& GetText() const { return m_text; }

  // Each returns one reference for the caller, or null.
  static CShellIcon* GetStockIcon(int index, bool pale);
  static CShellIcon* GetForPath(const wchar_t* path, bool large, bool open, bool pale);
  // Lets go of both caches (the views are torn down).
  static void ReleaseCaches();
  // The file-type cache's key: "%i.%s" with 1 large + 2 open + 4 pale.
  static std::wstring MakeCacheKey(const wchar_t* path, bool large, bool open, bool pale);

 private:
  static CShellIcon* CreateStock(int index, bool pale);
  static CShellIcon* CreateForPath(const wchar_t* path, const std::wstring& text, bool large, bool open, bool pale);

  HICON m_icon = nullptr;
  int m_size = 0;
  std::wstring m_text;
  LONG m_refs = 0;
};

// The shell's icon `index` (the "Shell Icons" override first), small or large.
HICON LoadShellIcon(int index, bool small);
// A new icon whose opaque pixels are halfway to white (channel / 2 + 127);
// the source stays as it is. Null when the icon cannot be read.
HICON MakePaleIcon(HICON icon);
int GetSystemIconSize(bool large);
// The size of stock icon 0 or 1.
int GetStockIconSize(int which);
// The picture of stock icon `index` (normal form) for callers that draw it
// and keep no reference: the stock cache holds it until ReleaseCaches.
// Null outside the stock icons.
HICON GetStockIconPicture(int index);

class CShellExtAddManually {
 public:
  enum EMode { eModeNone = 0, eModeAudio = 1, eModeImage = 2 };
  // Reads "MODE"/"APPLICATION_MODE" of "IOvPShellExt.ini" beside the
  // program (or of `iniFile` when given).
  explicit CShellExtAddManually(const wchar_t* iniFile = nullptr);
  virtual ~CShellExtAddManually() = default;
  int GetMode() const { return m_mode; }
  const std::wstring& GetIniFile() const { return m_iniFile; }
  // At program end: "SUPRESS_AUTOCONNECT" above 1 becomes 1.
  void LimitSuppressAutoConnect();

 private:
  int m_mode = eModeNone;
  std::wstring m_iniFile;
};
