#pragma once
// CPromotionScreen: the welcome screen of the first start, shown modally
// before the first-start wizard: a title, five feature lines, a link and a
// button to the online tutorial video, a close button and "Los geht´s!".
// Closing it in any way lets the start-up go on.

#include "appgui/StaticUrl.h"
#include "skin/drawing/BeautyDialog.h"

class CPromotionScreen : public COV_BeautyDialogTransparent {
 public:
  enum : UINT {
    IDD = 1652,
    IDC_BTN_VIDEO = 7204,
    IDC_PROMO_TITLE = 2027,
    IDC_TEXT_PROMO_1 = 2028,
    IDC_ICON_PROMO_1 = 2033,
    IDC_STC_LINK1 = 5906,
  };

  explicit CPromotionScreen(CWnd* parent);
  ~CPromotionScreen() override;

  virtual UINT GetDialogId() const { return IDD; }
  virtual const wchar_t* GetLayoutFileName() const { return L"Dialogs\\PromotionScreenSonvera.ini"; }
  virtual void RegisterControls();
  // The "Video" button: opens the link's address; the screen stays open.
  virtual void PlayVideo();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CStaticUrl& GetLink() { return m_link; }

  static void RegisterResources();
  // Runs the screen modally over parent (the caller's part at the first
  // start); the result is not used.
  static void Show(CWnd* parent);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CStaticUrl m_link;
};
