#pragma once
// Two small skinned panels of the 3D collection view.
//
// `CLirumPanoramaNavigationDlg` lies in the host's top right corner, left of
// the toggles: a selection switch (on from the start) and three size
// switches, all hidden in the template, and the border line at its left.
//
// `CLirumPanoramaIntermissionDlg` is what the library page's overlay shows
// while the 3D view starts: "Starte" and "panorama..." around a turning
// animation, the first text ending 30 pixels left of the middle, the
// second beginning 26.5 pixels left of it, the animation centred.

#include "appgui/JorvoDialog.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CLirumPanoramaNavigationDlg : public CJorvoDlg {
 public:
  static constexpr UINT IDD = 2026;
  static constexpr UINT kSelectionId = 6871, kSmallId = 6873, kMediumId = 6874, kLargeId = 6875, kLabelId = 7014,
                        kBorderId = 6906;
  explicit CLirumPanoramaNavigationDlg(CWnd* parent = nullptr);
  ~CLirumPanoramaNavigationDlg() override;
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LirumPanoramaNavigationDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  COV_UniButton& GetSelectionSwitch() { return m_selection; }
  COV_UniButton& GetSizeSwitch(int which) { return which == 0 ? m_small : which == 1 ? m_medium : m_large; }

 private:
  COV_UniButton m_selection, m_small, m_medium, m_large;
  COV_Static m_label, m_border;
};

class CLirumPanoramaIntermissionDlg : public CJorvoDlg, public COV_StaticListener {
 public:
  static constexpr UINT IDD = 2249;
  static constexpr UINT kAnimationId = 7114, kFirstTextId = 7115, kSecondTextId = 7116;
  // The animation's steps: one of this many dots is lit in turn.
  static constexpr int kDots = 8;
  static constexpr UINT kTimerId = 7114, kTimerMs = 120;

  explicit CLirumPanoramaIntermissionDlg(CWnd* parent = nullptr);
  ~CLirumPanoramaIntermissionDlg() override;
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LirumPanoramaIntermissionDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // The texts "Starte" and "panorama..." and the animation from its start.
  void StartIntermission();
  void StopIntermission();
  // Starts (`running`) or stops the panel `content`, one of these: what an
  // overlay that hosts the panel is told.
  static void Run(CDialog& content, bool running);
  bool IsAnimating() const { return m_bAnimating; }
  int GetAnimationStep() const { return m_nStep; }

  // The left edge of a control `width` wide for the room `room`
  // (max(0, room / 2 - width / 2), truncated); -1 when the room is not above 0.
  static int LeftFor(int room, int width);
  // Moves the three controls for a client `cx` pixels wide: the first text
  // in the room cx - its width - 60, the second in cx + its width - 53,
  // the animation in cx; each keeps its top and size.
  void LayOutFor(int cx);

  COV_Static& GetAnimation() { return m_animation; }
  COV_Static& GetFirstText() { return m_first; }
  COV_Static& GetSecondText() { return m_second; }

  // ---- COV_StaticListener: the animation draws its dots ----
  void OnStaticDrawn(COV_Sender& sender, CDC* dc) override;
  // "Starte" ends at its label's right edge.
  bool OnStaticDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) override;
  void OnStaticButtonDown(COV_Sender&, UINT, POINT*) override {}
  void OnStaticButtonUp(COV_Sender&, UINT, POINT*) override {}
  void OnStaticDoubleClick(COV_Sender&, UINT, POINT*) override {}
  void OnStaticMouseMove(COV_Sender&, POINT*) override {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COV_Static m_animation, m_first, m_second;
  bool m_bAnimating = false;
  int m_nStep = 0;
};
