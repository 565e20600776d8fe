#pragma once
// CStaticUrl: a static drawn as a link, as far as the empty-state panels use
// it: Init takes the address and title from the program's "WEB" settings
// and the look from a skin file. The settings come through a reader the
// application connects (SetWebSettingsReader); until then no address
// exists and Init fails, so the caller hides the link.

#include <string>

#include "platform/mfc/Controls.h"
#include "platform/mfc/String.h"

class CStaticUrl : public CStatic {
 public:
  CStaticUrl();
  ~CStaticUrl() override;

  // skinFile (in the active skin's "OVGUI\" folder) and webKey may be null.
  // False when the key gives neither address nor title, or the skin file
  // cannot be read.
  bool Init(const wchar_t* skinFile, const wchar_t* section, const wchar_t* webKey);
  void SetUrl(const wchar_t* url);
  void SetTitle(const wchar_t* title) { m_title = title != nullptr ? title : L""; }
  const CString& GetUrl() const { return m_url; }
  const CString& GetTitle() const { return m_title; }
  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF GetBackColor() const { return m_backColor; }

  // The value of key in section of the program's installation
  // configuration ("" when missing). Process-wide.
  using SettingsReader = std::wstring (*)(const wchar_t* section, const wchar_t* key);
  static void SetWebSettingsReader(SettingsReader reader);

 private:
  CString m_url;
  CString m_title;
  COLORREF m_textColor = RGB(0, 0, 255);
  COLORREF m_backColor = RGB(0, 0, 0);
  bool m_eraseBackground = false;
};
