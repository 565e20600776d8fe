#pragma once
// The play engine's stage of the application's start-up ("Load DirectSound
// devices"): the device list with the stored choice, the engine made with
// the "DSound" settings and its buffers, connected to the player clock and
// the render state; at the end the refill statistics go into the
// troubleshooting log and everything is taken down again.

// Installs the stage on the application object (before its start-up).
void InstallPlayEngine();
void RemovePlayEngine();

#include <string>

class CDSDeviceManager;
class CPlayEngine;

// Section "PlayEngine" of the troubleshooting log `file` (a program path):
// the refill statistics and the read-ahead failure counts.
void WritePlayEngineLog(const std::wstring& file, const CPlayEngine& engine);
// The device list while the engine runs (null otherwise).
CDSDeviceManager* GetDSDeviceManager();
class CDSCaptureEngine;
// The one capture engine, the play engine's input, while the engine runs
// (null otherwise).
CDSCaptureEngine* GetCaptureEngine();

class IAudioOptionsEngine;
// The options' view of the running engine (null while no engine runs); the
// program installs it with SetAudioOptionsEngineSource.
IAudioOptionsEngine* GetPlayEngineAudioOptions();
