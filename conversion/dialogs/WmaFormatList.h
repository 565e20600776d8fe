#pragma once
// The Windows Media options dialog's formats: the installed codec's list,
// enumerated afresh for each dialog.

#include <vector>

#include "conversion/dialogs/EncoderTypeDialogs.h"

std::vector<WmaFormatEntry> WmaCodecFormatEntries();
