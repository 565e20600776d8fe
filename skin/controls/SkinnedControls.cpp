#include "skin/controls/SkinnedControls.h"

#include "skin/controls/Knob.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/ScrollBar.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

void RegisterSkinnedControlsWithDesigner() {
  COV_UniButton::RegisterWithDesigner();
  COV_Static::RegisterWithDesigner();
  COV_ScrollBar::RegisterWithDesigner();
  RegisterFaderAndMeterControls();
  COV_Knob::RegisterWithDesigner();
}
