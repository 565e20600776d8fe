#pragma once
// The window half of the framework in one include: command targets and
// message maps, CWnd, CWinThread and CWinApp, device contexts, drawing
// objects, image lists and menus (plus everything of Afx.h).

#include "platform/mfc/Afx.h"
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/MsgMapDraw.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/Wnd.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/mfc/CommonDialogs.h"
