#pragma once
// Texts of string resources by their ids.

#include "foundation/OvString.h"

// The text of string resource `id` from the module that holds it
// (`OvString::LoadStringW`); "RC String <id> not found." when none does.
OvOSAL::OvString LoadResString(unsigned int id);
