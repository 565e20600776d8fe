#pragma once
// Letter case of station texts: names, folders and addresses are compared
// without regard to case in every script (umlauts too), as the station
// lists' finders, the list boxes and the recording lists do.

#include <string>

#include "foundation/TextCase.h"
#include "platform/win32/nls/Characters.h"

namespace webradio {

using sonvera::text::Lower;

}  // namespace webradio
