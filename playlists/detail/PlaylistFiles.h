#pragma once
// File access shared by the playlist formats: the local path a playlist
// URL names, the file URL the XML reader is given, and whole-file reads and
// replacing writes.

#include <string>

namespace OvOSAL {
class OvURL;
}

namespace OvPlaylist::detail {

// A file URL gives its path with the escapes decoded; any other text
// without a scheme is taken as a path as it stands (so "#" and "%" in a
// plain path stay what they are). False for other schemes and empty text.
bool LocalPathOfUrl(const OvOSAL::OvURL& url, std::wstring& path);

// "file://localhost/" and the full form of `path` with every character
// outside letters, digits, "-._~:\/" percent-encoded as UTF-8 bytes.
std::wstring FileUrlOfPath(const std::wstring& path);

// A location as a URI: a text with a scheme as it stands; a Windows path as
// a "file:" URI ("Z:\a b" "file:///Z:/a%20b", "\\srv\s\x" "file://srv/s/x"),
// a relative path with "/" for "\", escaped alike.
std::wstring UriOfLocation(const std::wstring& location);
// The Windows path of a "file:" URI or of a relative URI reference
// (escapes decoded as UTF-8); other schemes and texts that are Windows paths
// already (a drive, a backslash) as they stand.
std::wstring LocationOfUri(const std::wstring& uri);

// False with the last error set when the file cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
// Writes a temporary file beside `path` and renames it over the old one:
// the file is either the old or the new one. False with the last error set
// (the old file, if any, untouched).
bool ReplaceFile(const std::wstring& path, const std::string& bytes);

}  // namespace OvPlaylist::detail
