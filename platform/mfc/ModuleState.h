#pragma once
// The module state of the framework as far as resources go: the module
// whose resources are used (the language resource library when one is in
// use), and the program's instance.

#include "platform/win32/base/Types.h"

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
HINSTANCE AfxGetInstanceHandle();
