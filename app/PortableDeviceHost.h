#pragma once
// The portable-device manager as the navigator and the device page see it:
// the manager of the portable folder behind the navigator's device seam,
// the plug-ins' refusal message in the program's message box, and the
// delayed start-up work's plug-in scan.

void InstallPortableDevices();
// The delayed start-up work: one device thread per plug-in file, then a
// device scan on every thread. False without the manager.
bool StartPortableDeviceScan();
void RemovePortableDevices();
