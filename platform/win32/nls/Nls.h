#pragma once
// Everything of this folder at once: code pages, locales, character case.

#include "platform/win32/nls/Characters.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/nls/Locale.h"
