/*
 * Translates between genre numbers and names through one constant table. A number is used directly
 * as an index, while a name is found by a linear, case-insensitive search. Neither direction
 * allocates, and the returned names point into the table.
 */
#include "media/detail/Genres.h"

#include <cwctype>

namespace media_detail {
namespace {

// The position of a name is its number, "Blues" being 0 and "Rock" 17, so entries must not be
// reordered or removed. The search dereferences each slot, so none may be left null.
const wchar_t* const kGenres[126] = {
    L"Blues", L"Classic Rock", L"Country", L"Dance", L"Disco", L"Funk", L"Grunge", L"Hip-Hop", L"Jazz",
    L"Metal", L"New Age", L"Oldies", L"Other", L"Pop", L"R&B", L"Rap", L"Reggae", L"Rock", L"Techno",
    L"Industrial", L"Alternative", L"Ska", L"Death Metal", L"Pranks", L"Soundtrack", L"Euro-Techno",
    L"Ambient", L"Trip-Hop", L"Vocal", L"Jazz+Funk", L"Fusion", L"Trance", L"Classical", L"Instrumental",
    L"Acid", L"House", L"Game", L"Sound Clip", L"Gospel", L"Noise", L"AlternRock", L"Bass", L"Soul",
    L"Punk", L"Space", L"Meditative", L"Instrumental Pop", L"Instrumental Rock", L"Ethnic", L"Gothic",
    L"Darkwave", L"Techno-Industrial", L"Electronic", L"Pop-Folk", L"Eurodance", L"Dream",
    L"Southern Rock", L"Comedy", L"Cult", L"Gangsta", L"Top 40", L"Christian Rap", L"Pop/Funk", L"Jungle",
    L"Native American", L"Cabaret", L"New Wave", L"Psychadelic", L"Rave", L"Showtunes", L"Trailer",
    L"Lo-Fi", L"Tribal", L"Acid Punk", L"Acid Jazz", L"Polka", L"Retro", L"Musical", L"Rock & Roll",
    L"Hard Rock", L"Folk", L"Folk-Rock", L"National Folk", L"Swing", L"Fast Fusion", L"Bebob", L"Latin",
    L"Revival", L"Celtic", L"Bluegrass", L"Avantgarde", L"Gothic Rock", L"Progressive Rock",
    L"Psychedelic Rock", L"Symphonic Rock", L"Slow Rock", L"Big Band", L"Chorus", L"Easy Listening",
    L"Acoustic", L"Humour", L"Speech", L"Chanson", L"Opera", L"Chamber Music", L"Sonata", L"Symphony",
    L"Booty Bass", L"Primus", L"Porn Groove", L"Satire", L"Slow Jam", L"Club", L"Tango", L"Samba",
    L"Folklore", L"Ballad", L"Power Ballad", L"Rhythmic Soul", L"Freestyle", L"Duet", L"Punk Rock",
    L"Drum Solo", L"Acapella", L"Euro-House", L"Dance Hall",
};

}  // namespace

const wchar_t* StandardGenreName(int number) { return number < 0 || number > 125 ? nullptr : kGenres[number]; }

WORD StandardGenreNumber(const wchar_t* name) {
  if (!name) return 0xFFFF;
  for (WORD i = 0; i < 126; ++i) {
    const wchar_t* a = kGenres[i];
    const wchar_t* b = name;
    while (*a && *b && std::towlower(*a) == std::towlower(*b)) ++a, ++b;
    // Both strings must end together. "Pop" against "Pop-Folk" stops with only the name at its
    // end, so a prefix does not match; an empty name matches no entry and ends in 0xFFFF.
    if (*a == 0 && *b == 0) return i;
  }
  return 0xFFFF;
}

}  // namespace media_detail
