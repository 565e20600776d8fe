#pragma once
// The unit words of the byte counts and durations (German texts),
// registered with the program's string table on first use unless a language
// library already supplied them.

#include "foundation/OvString.h"

namespace textformat_detail {

// The program's string `id` (the unit words registered first), or an empty
// text when it does not exist.
OvOSAL::OvString LoadFormatString(unsigned id);

}  // namespace textformat_detail
