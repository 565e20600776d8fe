#pragma once
// The call-stack walker over the debugging helper library.

#include "platform/win32/base/Types.h"
#include "platform/win32/seh/Seh.h"

// Walks the calling thread's stack from the given context (else from the
// caller's frame) and stores the instruction addresses of the frames one to
// n frames above that start frame into slots[1] to slots[n]: slots[1] is
// the return address of the function that called CaptureCallStack (or of
// the context's function), slots[n] the address n frames up. The caller
// provides n + 1 slots; slots[0] is left alone. Stops early at the end of
// the stack or at a frame whose address equals its return address; unused
// slots are 0.
// On first use binds "StackWalk64", "SymGetModuleBase64" and
// "SymFunctionTableAccess64" of "dbghelp.dll"; returns 0 when any of them
// is missing, else non-zero when the walk succeeded.
int CaptureCallStack(int frameCount, DWORD64* slots, const CONTEXT* context = nullptr);
