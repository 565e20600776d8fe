#pragma once
// Sending a disc's data to the online CD database: the disc is looked up
// first (its known data, or the chosen one of several discs, fill the
// form), else the form starts from the tracks' tags; the user checks it in
// the submission form, and the client library prepares the entry and hands
// it to the user's mail program, behind the progress window.

#include <string>

#include "disc/FreedbSubmitDlg.h"
#include "foundation/OvString.h"
#include "media/FileInfoArray.h"

class CWnd;

namespace cdimport {

struct SDiscMatch;

// The record of a disc the database knows (revision and all texts).
FreeDBSubmission SubmissionFromMatch(const SDiscMatch& disc);
// The record from the tracks' tags: the disc id is the query up to its
// first blank and the track count the number after it; the genre and
// year of the first track; one entry (artist, title, comment) per track.
// False when the query gives no count or there are more tracks than the
// disc has.
bool SubmissionFromTracks(const std::string& query, const CFileInfoArray& tracks, FreeDBSubmission& out);

enum : unsigned {
  IDS_SUBMIT_DONE = 60153,
  IDS_SUBMIT_FAILED = 60154,
  IDS_SUBMIT_NO_CONNECTION = 59236,
};

// The whole submission of the disc of `query` with the tracks' tags; the
// outcome is said in a message box (or to the handler of the tests). False
// when nothing was sent (also when the user cancelled the form).
bool SubmitDisc(const std::string& query, const CFileInfoArray& tracks, CWnd* owner);

using SubmissionMessage = void (*)(unsigned id, const wchar_t* text, CWnd* owner);
void SetSubmissionMessage(SubmissionMessage handler);

}  // namespace cdimport
