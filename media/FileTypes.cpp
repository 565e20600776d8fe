/*
 * Holds the constant table that ties file extensions to type codes and display data, and searches
 * it by extension. A lookup walks the rows from the top and compares each with SameExtension,
 * which ignores case and an absent leading dot. Other code can also walk the table itself through
 * the row pointer and the count. Everything handed out points into static storage, so callers
 * neither free it nor need to copy it.
 */
#include "media/FileTypes.h"

#include <cwctype>

namespace scanning {

namespace {

// The program's own playlist format is ".jvl" everywhere else in the
// program (lists, explorer, playlist files), so its row uses that name.
// ".flac" has a ProgID of its own: with the Ogg Vorbis one, registering
// either association would take over the other's.
const FileTypeRow kRows[] = {
    {L".wav", 3, 1, 59521, 0x101, L"wav_auto_file", L"WAVE-Audio", L"Wave-Audio.ico", 0xB},
    {L".mp3", 4, 1, 59522, 0x101, L"mp3_auto_file", L"MP3-Audio", L"MP3-Audio.ico", 0xB},
    {L".mpg", 18, 1, 59651, 0x101, L"mpg_auto_file", L"MP2-Audio", L"MP2-Audio.ico", 0xB},
    {L".mpeg", 18, 1, 59651, 0x101, L"mpeg_auto_file", L"MP2-Audio", L"MP2-Audio.ico", 0xB},
    {L".wma", 26, 1, 59524, 0x101, L"wma_auto_file", L"Win-Media-Audio", L"Windows Media Audio.ico", 0xB},
    {L".ogg", 24, 1, 59525, 0x101, L"ogg_auto_file", L"Ogg Vorbis", L"OggVorbis-Audio.ico", 0xB},
    {L".cda", 2, 1, 59526, 0x1, L"cda_auto_file", L"CD-Audio", L"CD Audio.ico", 0xB},
    {L".aac", 34, 1, 62590, 0x101, L"aac_auto_file", L"AAC-Audio", L"AAC-Audio.ico", 0xB},
    {L".mp4", 34, 1, 62590, 0x101, L"aac_auto_file", L"AAC-Audio", L"MP4-Audio.ico", 0xB},
    {L".m4a", 34, 1, 62590, 0x101, L"aac_auto_file", L"AAC-Audio", L"M4A-Audio.ico", 0xB},
    {L".au", 5, 1, 59529, 0x101, L"au_auto_file", L"Sun-Audio", nullptr, 0xB},
    {L".aif", 5, 1, 59530, 0x101, L"aif_auto_file", L"Apple AIF", nullptr, 0xB},
    {L".snd", 5, 1, 59531, 0x101, L"snd_auto_file", L"SND-File", nullptr, 0xB},
    {L".asf", 5, 1, 59532, 0x101, L"asf_auto_file", L"Windows-ASF", nullptr, 0x4},
    {L".avi", 6, 0, 59534, 0x101, L"avi_auto_file", L"Windows Video", nullptr, 0x4},
    {L".ovv", 16, 0, 59535, 0x101, L"ovv_auto_file", L"ORVEL Video", nullptr, 0x4},
    {L".wmv", 17, 0, 59536, 0x101, L"wmv_auto_file", L"Win-Media_Video", nullptr, 0x4},
    {L".mp2", 19, 1, 59523, 0x101, L"mp2_auto_file", L"MP2-Audio", L"MP2-Audio.ico", 0xB},
    {L".mpa", 19, 1, 59523, 0x101, L"mpa_auto_file", L"MP2-Audio", L"MP2-Audio.ico", 0xB},
    {L".jpg", 27, 0, 59583, 0x100, L"jpg_auto_file", L"JPG-Bilder", L"JPEG.ico", 0x4},
    {L".jfif", 27, 0, 59583, 0x100, L"jpg_auto_file", L"JPG-Bilder", L"JPEG.ico", 0x4},
    {L".jpeg", 27, 0, 59583, 0x100, L"jpg_auto_file", L"JPG-Bilder", L"JPEG.ico", 0x4},
    {L".jpe", 27, 0, 59583, 0x100, L"jpg_auto_file", L"JPG-Bilder", L"JPEG.ico", 0x4},
    {L".jpx", 28, 0, 59583, 0x0, L"jpx_auto_file", L"JPX-Bildeffekte", nullptr, 0x4},
    {L".bmp", 27, 0, 59583, 0x100, L"bmp_auto_file", L"BMP-Bilder", L"Bitmap.ico", 0x4},
    {L".dib", 27, 0, 59583, 0x100, L"bmp_auto_file", L"DIB-Bilder", L"Bitmap.ico", 0x4},
    {L".rle", 27, 0, 59583, 0x100, L"bmp_auto_file", L"RLE-Bilder", L"Bitmap.ico", 0x4},
    {L".jvl", 8, 0, 59538, 0x101, L"jvl_auto_file", L"ORVEL Playlist", nullptr, 0xB},
    {L".m3u", 8, 0, 59539, 0x1, L"m3u_auto_file", L"WinAmp-Playlist", L"Playlist.ico", 0xB},
    {L".pls", 8, 0, 10125, 0x1, L"pls_auto_file", L"WinAmp-Playlist", nullptr, 0xB},
    {L".pla", 8, 0, 64902, 0x0, L"pla_auto_file", L"MTP-Playlist", L"Playlist.ico", 0xB},
    {L".txt", 8, 0, 10128, 0x0, L"txt_auto_file", L"iTunes-Playlist", nullptr, 0x10},
    {L".xml", 8, 0, 10131, 0x0, L"xml_auto_file", L"iTunes-Playlist", nullptr, 0x10},
    {L".aus", 14, 0, 59541, 0x0, L"aus_auto_file", L"ORVEL-AudioFX", nullptr, 0xB},
    {L".vis", 15, 0, 59542, 0x0, L"vis_auto_file", L"ORVEL-VideoFX", nullptr, 0x4},
    {L".ovs", 7, 1, 59527, 0x100, L"ovs_auto_file", L"ORVEL Sound", nullptr, 0x10},
    {L".cue", 8, 0, 59753, 0x1, L"cue_auto_file", L"Cue-Sheet", nullptr, 0xB},
    {L".mov", 37, 1, 64212, 0x101, L"mov_auto_file", L"Quicktime-Video", nullptr, 0x4},
    {L".flac", 38, 1, 64534, 0x101, L"flac_auto_file", L"FLAC Audio", L"Free Lossless Audio.ico", 0xB},
    {L".ovpl", 8, 0, 10257, 0x101, L"ovpl_auto_file", L"ORVEL Playlist", nullptr, 0xB},
    {L".xspf", 8, 0, 10258, 0x101, L"xspf_auto_file", L"XML Shareable Playlist Format", nullptr, 0xB},
};
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
// Adding or removing a row stops the build here until the number is updated, which is the moment
// to correct the count stated in the header too.
static_assert(kRowCount == 41, "the file-type table has 41 rows");

// Both arguments must be null-terminated, and the row's text must have at least one character,
// because its first one is skipped unread.
bool SameExtension(const wchar_t* row, const wchar_t* ext) {
  // `row` starts with its dot; `ext` may or may not.
  ++row;
  // Only one dot is skipped: "mp3" and ".mp3" both match the row ".mp3", but "..mp3" does not.
  if (*ext == L'.') ++ext;
  // An empty extension or a lone dot matches no row.
  if (*ext == 0) return false;
  // The loop stops at the first end of either text, so a shared beginning is not yet a match. Case
  // folding by towlower follows the current C locale.
  for (; *row && *ext; ++row, ++ext)
    if (std::towlower(static_cast<wint_t>(*row)) != std::towlower(static_cast<wint_t>(*ext))) return false;
  // Equal only when both texts ended together. For the row ".jpeg" and the argument ".jpe", the
  // loop ends with 'g' against the terminator, so the result is false and the search goes on to
  // the row ".jpe".
  return *row == *ext;
}

}  // namespace

// Points at the first row; valid indexes run from 0 to FileTypeRowCount() - 1.
const FileTypeRow* FileTypeRows() { return kRows; }
int FileTypeRowCount() { return kRowCount; }

// Takes an extension, not a file name: "song.mp3" fails at 's' against 'm' and finds nothing.
// Callers have to test for null before reading the row, since an unlisted extension is an ordinary
// result.
const FileTypeRow* FindFileTypeRow(const wchar_t* extension) {
  if (extension == nullptr) return nullptr;
  // Returning the address is sound because the loop variable is a reference to the table's row,
  // not a copy of it.
  for (const FileTypeRow& row : kRows)
    if (SameExtension(row.extension, extension)) return &row;
  return nullptr;
}

}  // namespace scanning
