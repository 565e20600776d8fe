#pragma once
// The switches "register" and "unregister" also enter or remove the
// program as a receiver of the use cases of the media hand-over between
// applications; the part that does it is installed by the program.

using UseCaseRegistration = void (*)(bool registering);

void SetUseCaseRegistration(UseCaseRegistration registration);
// Nothing while none is installed.
void RunUseCaseRegistration(bool registering);
