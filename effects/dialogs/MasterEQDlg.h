#pragma once
// The player's ten-band equaliser window: ten faders on the bands of the
// graphic equaliser inside the play engine's master effect, its preset
// list and a reset button; the DirectX variant adds the plug-in group of
// the same master effect. Neither touches an effect: both go through the
// engine's master-effect operations.

#include "appgui/JorvoDialog.h"
#include "skin/controls/ColorFrame.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/Fader.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CPlayEngine;
class CWnd;
struct EffectControlRequest;
class CAudioEffect;

// The engine the effect windows work on: the program's engine unless a
// test sets another (null: the program's again).
CPlayEngine* GetEffectWindowsEngine();
void SetEffectWindowsEngine(CPlayEngine* engine);

// Prepares a request for the chain, command and control: parameter id -1,
// effect id, value, flags and results cleared.
void InitControlRequest(EffectControlRequest* request, CAudioEffect* chain, int command, int controlId);
// Fills the combo with the presets of the control's effect, item data
// base + index (the base advances past a preset without a name).
void FillControlPresetCombo(int control, CComboBox* combo, int itemDataBase);
// Shows preset `index` of the control's effect as the window's text (-1:
// the effect's current preset); "User" (string 40300) when there is none.
void ShowControlPresetName(int control, CWnd* window, int index);
// Counts one use of a feature of the effect windows.
void CountEffectWindowUsage(const wchar_t* name);
int GetEffectWindowUsage(const wchar_t* name);

class CMasterEQDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1398,
    IDC_MAIN_EQ_PRESET = 6116,
    IDC_MAIN_EQ_RESET = 6117,
    IDC_STATIC_PRESETS = 6119,
    IDC_STATIC_VOLUME = 6120,
    IDC_EQ_FADER_1 = 6121,
    IDC_EQ_FADER_10 = 6130,
    IDC_CLOSE = 1590,
    kCmdToggleEqualizer = 34222,
    kEqPresetItemBase = 33860,
    kEqControl = 4,
  };
  static constexpr int kBands = 10;
  CMasterEQDlg(UINT templateId, CWnd* parent);
  ~CMasterEQDlg() override;

  BOOL OnInitDialog() override;
  void MapLayoutControls() override;

  void InitFaders();
  void RefreshFaders();
  // A scroll message from control `id` at position `position`.
  virtual void OnFaderMoved(UINT id, int position);
  void OnPresetChosen(DWORD_PTR itemData);
  void OnReset();

  // Band gain of a fader position and back (the engine's band mapping).
  static float BandGainOfPosition(int position);
  static int PositionOfBandGain(float gain);

  COV_ComboBox& GetPresetCombo() { return m_presetCombo; }
  COV_Fader& GetBandFader(int band) { return m_bandFaders[band]; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A command from a control or a menu; true when handled.
  virtual bool HandleCommand(UINT id, UINT code);
  virtual void OnCloseWindow();

  COV_ComboBox m_presetCombo;
  COV_UniButton m_btnReset;
  COV_UniButton m_btnClose;
  COV_Static m_presetsLabel;
  COV_Fader m_bandFaders[kBands];
  COV_Static m_bandLabels[kBands];
};

class CMasterEQDirectxDlg : public CMasterEQDlg {
 public:
  enum : UINT {
    IDD = 32709,
    IDC_GROUP_DIRECTX1 = 6203,
    IDC_PRESET_DIRECTX1 = 6214,
    IDC_EDIT_DIRECTX1 = 6215,
    kPluginItemBase = 1000,
  };
  CMasterEQDirectxDlg(UINT templateId, CWnd* parent);
  ~CMasterEQDirectxDlg() override;

  BOOL OnInitDialog() override;
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\MasterEQDirectX.ini"; }
  void MapLayoutControls() override;
  void SelectCurrentPlugin();
  int GetPluginSlot() const { return m_nPluginSlot; }
  COV_ComboBox& GetPluginCombo() { return m_pluginCombo; }

 protected:
  bool HandleCommand(UINT id, UINT code) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  COV_ComboBox m_pluginCombo;
  COV_UniButton m_btnEditPlugin;
  COV_ColorFrame m_pluginGroup;
  int m_nPluginSlot = 0;
};

// Registers the dialog templates of the equaliser windows and the effects
// page (once per process).
void RegisterEffectDialogResources();
