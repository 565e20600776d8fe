#pragma once
// The reader of audio-CD tracks for the conversions and the file-system
// manager: a path "D:\Track01.cda" becomes a CAudioCDFile of that drive and
// track, once the drive manager has paired the drive with the extraction
// library.

class CFMFile;
namespace OvOSAL {
class OvString;
}

namespace cdimport {
// The track number of a "TrackNN.cda" path and its drive number (0 for A:),
// or false when the path names no CD track.
bool ParseTrackPath(const wchar_t* path, int& drive, int& track);
// A new CAudioCDFile for the path, or null when the path names no track of
// a paired drive.
CFMFile* CreateTrackReader(const OvOSAL::OvString& path);
// Offers the reader to the conversions (file type 2); RemoveTrackReader
// takes it back.
void InstallTrackReader();
void RemoveTrackReader();
}  // namespace cdimport

class CFileInfoArray;
class CProgressMessageUI;
struct EncoderSettings;

namespace cdimport {
// Converts the tracks at once into `destination` (made when missing) with
// the encoder settings (the conversion's when null): each new file is named
// by its tags below a folder of the album's artist and title, or by
// `fileNameMask` (a rename mask such as "D01_[R0]-[T]") when one is given.
// The new records go to `converted` and the new files to the library's
// scan. False when the folder cannot be made or written, or when no file
// was written (a cancelled track leaves no file behind).
bool ConvertTracks(CFileInfoArray& tracks, const wchar_t* destination, const wchar_t* fileNameMask,
                   CFileInfoArray& converted, CProgressMessageUI* sink, const EncoderSettings* settings = nullptr);
}  // namespace cdimport
