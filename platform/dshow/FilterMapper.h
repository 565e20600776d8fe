#pragma once
// What the filter mapper finds: no filter is registered with it here, so
// its searches hand out enumerators that are empty from the start.

#include "platform/dshow/DShow.h"

namespace sonvera::dshow {

// An enumerator without entries (S_OK; E_POINTER for a null `out`).
HRESULT CreateEmptyRegFilterEnum(IEnumRegFilters** out);
HRESULT CreateEmptyMonikerEnum(IEnumMoniker** out);

}  // namespace sonvera::dshow
