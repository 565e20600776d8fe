#pragma once
// The variables a Windows program finds in its environment, derived from
// the host (user, computer, folders) in their mapped Windows forms.

#include <string>
#include <utility>
#include <vector>

namespace sonvera::win32::detail {

std::vector<std::pair<std::wstring, std::wstring>> WindowsDefaultVariables();

}  // namespace sonvera::win32::detail
