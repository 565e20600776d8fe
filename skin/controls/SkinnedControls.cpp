/*
 * Enters the skinned control classes in the dialog designer's factory table and takes them out
 * again. Registration goes through each class's own RegisterWithDesigner, with one combined call
 * for the fader and meter controls. Removal works from a plain list of names, so nothing but care
 * keeps the two functions in step.
 */
#include "skin/controls/SkinnedControls.h"

#include "skin/controls/ColorFrame.h"
#include "skin/controls/ColorTable.h"
#include "skin/controls/ColorWheel.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/DateTime.h"
#include "skin/controls/Edit.h"
#include "skin/controls/Knob.h"
#include "skin/controls/ListBox.h"
#include "skin/controls/ListCtrl.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/PointField.h"
#include "skin/controls/RichEdit.h"
#include "skin/controls/ScrollBar.h"
#include "skin/controls/SpinButton.h"
#include "skin/controls/Static.h"
#include "skin/controls/StatusBar.h"
#include "skin/controls/TabCtrl.h"
#include "skin/controls/UniButton.h"

void RegisterSkinnedControlsWithDesigner() {
  COV_UniButton::RegisterWithDesigner();
  COV_Static::RegisterWithDesigner();
  COV_ScrollBar::RegisterWithDesigner();
  RegisterFaderAndMeterControls();
  COV_Knob::RegisterWithDesigner();
  COV_Edit::RegisterWithDesigner();
  COV_ListBox::RegisterWithDesigner();
  COV_ComboBox::RegisterWithDesigner();
  COV_ColorFrame::RegisterWithDesigner();
  COV_ColorWheel::RegisterWithDesigner();
  COV_FarbTafelCtrl::RegisterWithDesigner();
  COV_PointField::RegisterWithDesigner();
  COV_SpinButtonCtrl::RegisterWithDesigner();
  COV_DateTimeCtrl::RegisterWithDesigner();
  COV_TabCtrl::RegisterWithDesigner();
  COV_StatusBarCtrl::RegisterWithDesigner();
  COV_ListCtrl::RegisterWithDesigner();
  COV_RichEditCtrlEx::RegisterWithDesigner();
}

void UnregisterSkinnedControlsWithDesigner() {
  // These strings must equal the names the classes register under, such as L"COV_SpinButtonCtrl"
  // in SpinButton.cpp and L"COV_Static" in Static.cpp. A class added above needs its name here
  // too, or its factory stays registered after this call.
  for (const wchar_t* name :
       {L"COV_UniButton", L"COV_Static", L"COV_ScrollBar", L"COV_Fader", L"COV_PeakMeterCtrl", L"COV_Knob", L"COV_Edit",
        L"COV_ListBox", L"COV_ComboBox", L"COV_ColorFrame", L"COV_ColorWheel", L"COV_FarbTafelCtrl", L"COV_PointField",
        L"COV_SpinButtonCtrl", L"COV_DateTimeCtrl", L"COV_TabCtrl", L"COV_StatusBarCtrl", L"COV_ListCtrl",
        L"COV_RichEditCtrlEx"})
    UnregisterControlFactory(name);
}
