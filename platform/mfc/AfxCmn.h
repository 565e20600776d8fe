#pragma once
// The framework's common-control classes in one include.

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/HeaderCtrl.h"
#include "platform/mfc/ListCtrl.h"
#include "platform/mfc/RichEditCtrl.h"
#include "platform/mfc/TreeCtrl.h"
