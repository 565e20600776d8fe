#pragma once
// What the delayed start-up work takes from the program: the portable-device
// search, the navigator trees' refresh of a CD drive, the main window for
// the library change watcher, whether the start was silent, the check of
// the file associations with its restore question (62204) and the
// question about per-user settings left over from a switched-off
// multi-user support (text 64453 with their size), the first start's
// registration of the file types and the others' automatic update check.

void InstallDelayedStartupHooks();
void RemoveDelayedStartupHooks();
