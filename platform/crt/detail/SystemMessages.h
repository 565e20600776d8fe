#pragma once
// The system message table: the texts FormatMessage(FROM_SYSTEM) gives for
// the error codes and HRESULTs this layer uses, in German (the user's
// language) and US English. The texts are stored without the "\r\n" the
// message compiler ends every entry with; FormatMessage adds it.

#include "platform/win32/base/Types.h"

namespace sonvera::crt::detail {

enum class MessageLanguage { German, English };

// nullptr when the table has no text for the code.
const wchar_t* FindSystemMessage(DWORD code, MessageLanguage language);

}  // namespace sonvera::crt::detail
