#pragma once
// Connects the video engine to the application: its start-up stage (the
// thread "VideoEngine"), its end with the application, and what the engine
// asks of the program (settings, the main window, the play engine).

void InstallVideoEngine();
