// The dialog base's host and keyboard-handler seams have no code of their
// own beyond JorvoDialog.cpp; this unit keeps the handler's vtable in one
// place.
#include "appgui/KeyboardHandlerBase.h"
