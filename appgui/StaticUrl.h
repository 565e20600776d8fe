#pragma once
// CStaticUrl: a static drawn as an underlined link. A click shows its help
// text in a pop-up (CStaticTopTextWnd), opens a help topic or tells its
// listeners (help mode), or opens its address (OpenLinkTarget: web
// addresses and files inside the program folder only). Init takes the
// address and title from the program's "WEB" settings and the look from a
// skin file. The settings come through a reader the application connects
// (SetWebSettingsReader); until then no address exists and Init fails, so
// the caller hides the link.

#include <memory>
#include <string>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/String.h"

class CStaticTopTextWnd;

class IStaticUrl {
 public:
  virtual ~IStaticUrl() = default;
  virtual void OnStaticUrlClicked(UINT controlId, UINT dialogId) = 0;
};

class CStaticUrl : public CStatic, public CListenerAccu<IStaticUrl> {
 public:
  CStaticUrl();
  ~CStaticUrl() override;

  // skinFile (in the active skin's "OVGUI\" folder) and webKey may be null.
  // False when the key gives neither address nor title, the skin file
  // cannot be read or its font cannot be made.
  bool Init(const wchar_t* skinFile, const wchar_t* section, const wchar_t* webKey);
  void SetUrl(const wchar_t* url);
  void SetTitle(const wchar_t* title) { m_title = title != nullptr ? title : L""; }
  // Help mode with that topic id; -1 is the control's own id, 0 tells the
  // listeners instead of opening a topic.
  void SetHelpId(UINT id);
  void ShowHelpText(const wchar_t* text);
  // The text of `path` (UTF-16), or of its part between "[section]" and
  // "[\section]", as the help text.
  void LoadHelpTextFile(const wchar_t* path, const wchar_t* section);

  const CString& GetUrl() const { return m_url; }
  const CString& GetTitle() const { return m_title; }
  const std::wstring& GetHelpText() const { return m_helpText; }
  bool IsHelpMode() const { return m_helpMode; }
  // The topic a click opens in help mode (the control's own id resolved).
  UINT GetHelpId() const;
  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF GetBackColor() const { return m_backColor; }
  COLORREF GetHelpTextColor() const { return m_helpTextColor; }
  COLORREF GetHelpBackColor() const { return m_helpBackColor; }
  bool ErasesBackground() const { return m_eraseBackground; }
  const LOGFONTW& GetLinkLogFont() const { return m_linkLogFont; }
  CStaticTopTextWnd* GetPopup() const { return m_popup.get(); }

  // What a click does (the left button's release).
  void OnClick();

  // The value of key in section of the program's installation
  // configuration ("" when missing). Process-wide.
  using SettingsReader = std::wstring (*)(const wchar_t* section, const wchar_t* key);
  static void SetWebSettingsReader(SettingsReader reader);

  // The part of a help file's text between "[section]" and "[\section]"
  // (line breaks next to the markers dropped); the whole text when a
  // marker is missing or they are out of order.
  static std::wstring ExtractHelpSection(const std::wstring& text, const wchar_t* section);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ApplyAddressForm();
  void Paint(HDC dc);
  void HidePopup();

  CString m_url;
  CString m_title;
  std::wstring m_helpText;
  bool m_helpMode = false;
  UINT m_helpId = 0;
  LOGFONTW m_linkLogFont{};
  LOGFONTW m_helpLogFont{};
  HFONT m_linkFont = nullptr;
  COLORREF m_textColor = RGB(0, 0, 255);
  COLORREF m_backColor = RGB(0, 0, 0);
  bool m_eraseBackground = false;
  COLORREF m_helpTextColor;
  COLORREF m_helpBackColor;
  std::unique_ptr<CStaticTopTextWnd> m_popup;
};
