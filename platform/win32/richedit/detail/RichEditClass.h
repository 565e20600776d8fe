#pragma once
// Between the control's source and the module registration.

namespace sonvera::richedit::detail {
// Registers "RichEdit20W" and "RichEdit20A" with the control's procedure.
void RegisterClasses();
}  // namespace sonvera::richedit::detail
