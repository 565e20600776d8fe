#pragma once
// The decks' files opened through the file-system manager: the record's
// availability is checked (moved files, missing volumes) and the reader
// gets its drive's read-ahead worker. Installed with the manager.

class IDeckAudioFile;

namespace scanning {

// A deck file over COrvelFM::OpenAudioFile and CloseAudioFile.
IDeckAudioFile* CreateManagerDeckFile();

}  // namespace scanning
