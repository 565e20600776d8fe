#pragma once
// COV_ToolTip: the framework's own skinned tooltip. A topmost pop-up beside
// the cursor for a region ("tool") of an owner window, with up to three
// stacked regions (header, body, footer), decoration pictures and clickable
// links. Tip texts carry a small markup that pulls link, style and picture
// definitions out of the tooltip skin file (an ini file). One window timer
// drives the show delay, the polling while shown and the auto-hide.

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/drawing/DIB.h"

// Placeholders of links inside a parsed tip text, one per link in link order.
constexpr wchar_t OVTIP_GRAPHIC_LINK = L'\x0001';
constexpr wchar_t OVTIP_TEXT_LINK = L'\x0002';

enum : DWORD {
  OVTIP_VISIBLE = 0x02,
  OVTIP_PENDING = 0x04,
  OVTIP_GROWONLY = 0x08,
  OVTIP_ABOVE = 0x10,
  OVTIP_SINGLELINE = 0x20,
  OVTIP_MULTILINE = 0x40,
};
enum : DWORD { OVTIP_STYLE_ROUNDED = 0x01, OVTIP_STYLE_BALLOON = 0x02 };
enum : int { OVTIP_REGION_HEADER = 1, OVTIP_REGION_BODY = 2, OVTIP_REGION_FOOTER = 4, OVTIP_REGION_ALL = 8 };
enum : UINT {
  OVTIP_TIMER_ID = 739314,
  OVTIP_LINK_MESSAGE = 0x9025,
  OVTIP_DEFAULT_DELAY = 600,
};

// Indices of the process-wide colour table.
enum : int {
  OVTIP_CLR_LINK_PLAIN = 0,
  OVTIP_CLR_LINK_PRESS,
  OVTIP_CLR_LINK_MOVER,
  OVTIP_CLR_BKG_FOOT,
  OVTIP_CLR_BKG_HEAD,
  OVTIP_CLR_BKG_BODY,
  OVTIP_CLR_TXT_FOOT,
  OVTIP_CLR_TXT_HEAD,
  OVTIP_CLR_TXT_BODY,
  OVTIP_CLR_BORDER,
  OVTIP_CLR_COUNT
};

struct TipRegion {
  COLORREF background = 0;
  COLORREF text = 0;
  int height = 0;
  int lineCount = 0;
  int alignment = 6;  // 0 left, 2 right, 6 centred
  COLORREF borderColor = 0;
  int borderSize = 0;
  RECT spacing{3, 3, 3, 3};
};

struct TipLink {
  RECT rect{};
  bool graphic = false;
  COV_DIB pictures[3];  // 0 mouse-over, 1 pressed, 2 plain
  std::wstring text;
  COLORREF colors[3] = {0, 0, 0};  // plain, mouse-over, pressed
  int stretchLeft = -1;
  int stretchRight = -1;
  int actionFlag = 0;
  std::wstring action;
  int font = 0;
  int state = 1;  // 1 plain, 2 mouse over, 3 pressed
  const COV_DIB& PictureOfState() const;
};

struct TipPicture {
  COV_DIB picture;
  int region = OVTIP_REGION_ALL;
  int startX = -1;
  int startY = -1;
  int alignment = 4;
  int hstretchLeft = -1;
  int hstretchRight = -1;
  int vstretchTop = -1;
  int vstretchBottom = -1;
};

struct TipFont {
  std::wstring name;  // at most 99 characters are kept
  std::unique_ptr<CFont> font;
};

// The style part of a tool: what the template hands to a tool whenever its text is set.
struct TipStyle {
  DWORD style = 0;
  COLORREF borderColor = 0;
  int borderSize = 2;
  RECT spacing{3, 3, 3, 3};
  SIZE corner{11, 11};
  TipRegion header, body, footer;
  int forcedWidth = -1;
  // Defaults from the current colour table.
  void ResetToDefaults();
};

struct TipTool : TipStyle {
  RECT rect{};
  int id = -1;
  std::wstring text;
  std::vector<SIZE> lineExtents;
  unsigned lineCount = 0;
  std::vector<TipLink> links;
  std::vector<TipPicture> pictures;
  TipRegion* Region(int which);
};

class COV_ToolTip : public CWnd {
 public:
  COV_ToolTip();
  ~COV_ToolTip() override;

  virtual BOOL Create(CWnd* owner, UINT classStyle, const wchar_t* styleSection);
  virtual bool ShowTip(int toolId, const POINT* point, DWORD flags);
  virtual bool ShowText(const wchar_t* text, const POINT* point, DWORD flags);
  // Reads r,g,b; stores only when each is 0..255 and no fourth value follows.
  // 1 when the key exists, 0 otherwise.
  virtual int ReadColor(const wchar_t* file, const wchar_t* section, const wchar_t* key, COLORREF* color);
  // Four integers of the tooltip skin file; absent: (0,0,1,1) and 0.
  virtual int ReadRect(const wchar_t* section, const wchar_t* key, RECT* rect, bool useSectionOffset);
  virtual void ResolveSkinFile(std::wstring* path, int kind);
  virtual void ResolveBitmapFile(std::wstring* path, int kind);
  virtual bool HitTestItem(int* result, int x, int y, COV_ToolTip* tip, int itemData);
  virtual bool AcceptWindowAtCursor(int* itemData, HWND window);
  virtual bool CanShow(bool forRelay);
  virtual void GetItemColors(COLORREF* text, COLORREF* background);
  virtual UINT GetLinkMessage(UINT message) { return message; }

  // Content.
  int AddTool(const wchar_t* text, const RECT* rect);
  int UpdateToolText(const wchar_t* text, int toolId, const RECT* rect);
  int SetRegionLineCount(int which, int count, int toolId);
  void LoadStyle(const wchar_t* section, const wchar_t* skinFile);
  bool ApplyStyle(const wchar_t* section, int toolId, const wchar_t* skinFile);
  static void SetSkinFile(const wchar_t* path);
  static const std::wstring& GetSkinFile();
  static void SetColor(int index, COLORREF color);
  static COLORREF GetColor(int index);
  static void ResetColors();
  static void SetLinkPictures(COV_DIB* plain, COV_DIB* pressed, COV_DIB* mouseOver);
  static void LoadColors(const wchar_t* file, const wchar_t* section);
  static bool LoadLinkPictures(COV_ToolTip* tip);
  static const COV_DIB* GetSharedLinkPicture(int which);  // 0 plain, 1 pressed, 2 mouse-over
  // The action text of a posted link message: the link message carries an
  // id instead of an address; the owner resolves it here once (false when
  // unknown or already taken).
  static bool TakePostedAction(LPARAM id, std::wstring* action);

  // Timing and mouse.
  void SetInitialDelay(UINT ms) { m_initialDelay = ms; }
  void RelayMouseMove(int x, int y, int itemData);
  void StopTimers(bool alsoTimer);
  void Hide();
  void Deactivate();
  static void DeactivateAll();

  // Queries.
  TipTool* FindTool(int id);
  TipTool* CurrentTool() { return FindTool(m_currentTool); }
  int GetCurrentToolId() const { return m_currentTool; }
  DWORD GetFlags() const { return m_flags; }
  POINT GetContentOffset() const { return m_contentOffset; }
  const TipTool& GetTemplate() const { return m_template; }
  const std::vector<TipFont>& GetFonts() const { return m_fonts; }
  int GetPollCount() const { return m_pollCount; }
  static HFONT GetDefaultFont();
  static std::wstring ProgramFolder();

  // Markup into the tool's text (used by AddTool and UpdateToolText).
  std::wstring ParseMarkup(const std::wstring& raw, TipTool& tool);

  // Paints the whole tip (background, pictures, text) into dc; the window's
  // WM_ERASEBKGND and WM_PAINT use it.
  void PaintBackground(HDC dc);
  void PaintText(HDC dc);

 protected:
  static std::vector<COV_ToolTip*> LiveToolTips();
  static LPARAM RegisterPostedAction(const std::wstring& action);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Layout(TipTool& tool, const std::wstring& text);
  void OnTipMouseMove(POINT pt);
  void OnTipButtonDown(POINT pt);
  void OnTipButtonUp(POINT pt);
  void OnTipTimer();
  void StartDelay();
  bool HitTest(int x, int y, int itemData);
  int LinkWidth(HDC dc, const TipLink& link, int textHeightOut[1]);
  HFONT LinkFont(const TipLink& link) const;

  void AppendPlainText(std::wstring& out, const std::wstring& stretch);
  bool LoadGraphicLink(const std::wstring& section, const std::wstring& content, TipTool& tool);
  bool LoadTextLink(const std::wstring& section, const std::wstring& content, TipTool& tool);
  bool LoadStaticPicture(const std::wstring& section, TipTool& tool);
  void AssignLinkFont(const std::wstring& section, TipTool& tool, const wchar_t* file);
  bool ReadLinkAction(const std::wstring& section, TipLink& link);

  HWND m_hOwner = nullptr;
  DWORD m_flags = 0;
  CWnd* m_pOwner = nullptr;
  HWND m_hAnchor = nullptr;
  POINT m_anchor{};
  int m_pollCount = 0;
  std::vector<TipTool> m_tools;
  int m_currentTool = -1;
  bool m_itemTip = false;
  int m_itemData = 0;
  UINT m_initialDelay = OVTIP_DEFAULT_DELAY;
  POINT m_lastRelayed{-1, -1};
  std::vector<TipFont> m_fonts;
  TipTool m_template;
  POINT m_contentOffset{};
  bool m_buttonDown = false;
};
