#pragma once
// The switches "register" and "unregister" also enter or remove the
// program as a receiver of the use cases of the media hand-over between
// applications; the part that does it is installed by the program.

#include <string>

using UseCaseRegistration = void (*)(bool registering);

void SetUseCaseRegistration(UseCaseRegistration registration);
// Nothing while none is installed.
void RunUseCaseRegistration(bool registering);

// The hand-over's configuration from the application object's installation
// configuration ("install"/"regkey", "UseCases"/"Sender" and "Receiver");
// false without an application object.
bool ReadMediaExchangeConfiguration(std::wstring& appKey, std::wstring& senders, std::wstring& receivers);
