#pragma once
// The COM layer in one include: IUnknown/IClassFactory and GUID constants,
// apartments and in-process activation, IStream and the stream helpers,
// BSTR/VARIANT, the task allocator and GUID text forms.

#include "platform/com/ComApi.h"
#include "platform/com/Malloc.h"
#include "platform/com/OleAuto.h"
#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"
#include "platform/win32/system/Uuid.h"
