#pragma once
// The freedesktop.org shared-mime-info database, read from "mime" below
// $XDG_DATA_HOME and each folder of $XDG_DATA_DIRS (the first folder wins):
// the file-name globs (globs2), the types' comments (<type>.xml) and icon
// names (icons, generic-icons). Only names are matched, never contents,
// as the Windows shell decides a file's type by its extension alone.
// Everything is read once and kept; the calls are safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace sonvera::shell::detail {

// The MIME type of a file name ("audio/mpeg"); empty when no glob matches.
// Literal names first, then the glob of the highest weight, the longest
// pattern among equal weights; globs match without regard to case unless
// the database marks them case-sensitive.
std::string MimeTypeOfName(std::wstring_view fileName);
// The comment of a type in one language ("de"); empty when there is none.
std::wstring MimeComment(const std::string& type, const std::string& language);
// Icon names to try for a type, best first: the database's own icon, the
// type's name with '/' as '-', its generic icon, "<media>-x-generic".
std::vector<std::string> MimeIconNames(const std::string& type);

}  // namespace sonvera::shell::detail
