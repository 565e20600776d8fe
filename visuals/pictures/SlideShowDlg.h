#pragma once
// The slide-show options dialog (787, "Fotoshow"): the picture or folder,
// whether the folder's photos all show, the proportions, the time a photo
// stays and the cross-fade with its duration. `EditSlideshowParameter`
// fills it from a parameter set and takes the answer back on OK.

#include <string>

#include "appgui/JorvoDialog.h"
#include "visuals/pictures/SlideShowParameter.h"

class CSlideShowDlg : public CJorvoDlg {
 public:
  static constexpr UINT IDD = 787;
  static constexpr UINT kCheckAllPhotos = 4409, kEditPath = 4408, kCheckProportions = 4410, kEditInterval = 4246,
                        kCheckCrossfade = 4411, kEditCrossfade = 4412, kButtonBrowse = 1836;

  explicit CSlideShowDlg(CWnd* parent);

  int m_allPhotos = 1;
  CString m_path;
  int m_keepProportions = 0;
  int m_intervalSeconds = 0;
  int m_crossfade = 0;
  UINT m_crossfadeMilliseconds = 0;
  int m_browseAtOnce = 0;
  int m_pictureChosen = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnAllPhotos();
  afx_msg void OnBrowse();
  void ApplyEnabling();
  DECLARE_MESSAGE_MAP()
};

// The dialog over a parameter set and the current picture path: the
// interval from the duration (whole seconds), the cross-fade on when the
// fade time is above 0. On OK: duration = seconds x 44,100, fade time =
// the duration entered when the cross-fade is on (else 0), the
// proportions and the path (a folder with its trailing backslash when all
// photos show); `allPhotos` (when given) receives the all-photos flag.
// 1 on OK, 0 otherwise (nothing changed).
int EditSlideshowParameter(CWnd* parent, CSlideshowParameter& parameter, std::wstring& path, int browseAtOnce,
                           int* allPhotos = nullptr);
