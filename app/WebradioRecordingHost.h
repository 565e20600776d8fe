#pragma once
// The web-radio recordings as the program takes them: each file a
// recording job finished is read into the library (when one is open),
// registered there with the job's registration code (104: a web-radio
// recording, which the "Webradio-Aufnahmen" page lists), and the views hear
// of the new file.

void InstallWebradioRecordingHost();
void RemoveWebradioRecordingHost();
