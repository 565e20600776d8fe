#pragma once
// Letter case of station texts: names, folders and addresses are compared
// without regard to case in every script (umlauts too), as the station
// lists' finders, the list boxes and the recording lists do.

#include <string>

#include "platform/win32/nls/Characters.h"

namespace webradio {

inline std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace webradio
