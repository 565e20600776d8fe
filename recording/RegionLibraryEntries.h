#pragma once
// The library's entries of a recording's titles. The library shows every
// title of a recording that is not skipped as a region entry of its own, a
// virtual file "<recording>\region<nnn><ext>" numbered by the title's place
// in the recording's region list (the number the region records of the
// conversion side read back). When the region editor saved a new list, the
// entries follow it: an entry whose title moved to another place is renamed
// to its new number (so it keeps what the library knows of it), every title
// gets its tags, and entries of numbers no title uses any more (or of
// skipped titles) are removed. The recording is marked as having regions.

#include <string>
#include <vector>

class CWebRadioMetaInfoList;
namespace ovdba {
class CDBAccess;
}

namespace region_library {

// One rename of the renumbering: region entry `from` becomes `to`.
struct SMove {
  int from;
  int to;
  bool operator==(const SMove& other) const { return from == other.from && to == other.to; }
};

// The renames that give each title of the list its place as its number:
// `indexes` are the titles' numbers at the last load in list order (-1 for
// a new title), `held` the numbers the library holds. A title whose number
// is not held has nothing to rename. The renames are ordered so that none
// lands on an entry still to be renamed: a cycle goes through `spare`, a
// number no entry uses.
std::vector<SMove> PlanMoves(const std::vector<int>& indexes, const std::vector<int>& held, int spare);

// Brings the library's region entries of the recording in line with the
// list, on the given connection; false when the library refused a step
// (the steps before it stay).
bool SaveRegionEntriesOn(ovdba::CDBAccess& access, const wchar_t* recordingPath, const CWebRadioMetaInfoList& list);
// The same on the calling thread's connection of the program's library;
// false when the library is not open.
bool SaveRegionEntries(const wchar_t* recordingPath, const CWebRadioMetaInfoList& list);

// The recording's own row of the library comes under the recordings
// (source 105, "Andere Aufnahmen"), where its region entries show below it;
// false when the library holds no row of it or refused the write.
bool MarkAsRecordingOn(ovdba::CDBAccess& access, const wchar_t* recordingPath);
bool MarkAsRecording(const wchar_t* recordingPath);
// Shares the recording's row with all users of the library (it has no
// owning user then); false when the library holds no row of it or refused.
bool ShareWithAllUsersOn(ovdba::CDBAccess& access, const wchar_t* recordingPath);
bool ShareWithAllUsers(const wchar_t* recordingPath);

}  // namespace region_library
