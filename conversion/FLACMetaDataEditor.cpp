/*
 * Reads and writes the tags and cover pictures of FLAC files through libFLAC's metadata chain,
 * with its I/O routed to the program's own file classes. A write loads the chain, edits comments
 * and cover in memory, then saves to a temporary file beside the target that takes the target's
 * place; whether the file's layout can stay decides between two ways of doing so. Reading goes
 * through a cache and turns comment entries into CTagValues. Until the final replacement the
 * original keeps its contents, so a failed edit costs nothing but the temporary file.
 */
#include "conversion/FLACMetaDataEditor.h"

#include <FLAC++/metadata.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>

#include "conversion/CoverCarry.h"
#include "media/EasyPicViewer.h"
#include "media/FileInfo.h"
#include "media/TagRecord.h"
#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"

using media_detail::CTagFile;

namespace {

// libFLAC's I/O callbacks over a Win32 file of the file layer.
size_t IoRead(void* buffer, size_t size, size_t count, FLAC__IOHandle handle) {
  // Follows fread: the result counts whole items, not bytes. The test also keeps the division at
  // the end from dividing by zero.
  if (size == 0 || count == 0) return 0;
  size_t total = size * count, done = 0;
  auto* file = static_cast<CTagFile*>(handle);
  while (done < total) {
    // Pieces of at most 1 MiB keep the length within a DWORD, however large the request is.
    DWORD want = DWORD(std::min<size_t>(total - done, 1u << 20));
    DWORD got = file->Read(static_cast<BYTE*>(buffer) + done, want);
    if (got == 0) break;
    done += got;
  }
  // An incomplete last item is dropped: with items of 4 bytes and 10 bytes read, the result is 2.
  return done / size;
}

size_t IoWrite(const void* buffer, size_t size, size_t count, FLAC__IOHandle handle) {
  if (size == 0 || count == 0) return 0;
  size_t total = size * count, done = 0;
  auto* file = static_cast<CTagFile*>(handle);
  while (done < total) {
    DWORD want = DWORD(std::min<size_t>(total - done, 1u << 20));
    DWORD put = file->Write(static_cast<const BYTE*>(buffer) + done, want);
    // A short write ends the loop and its piece is not counted, so the result falls below count,
    // which tells libFLAC that the write failed.
    if (put != want) break;
    done += put;
  }
  return done / size;
}

// Follows fseek: 0 for success, -1 for failure. With a file of 1000 bytes, SEEK_END and -128 lead
// to position 872.
int IoSeek(FLAC__IOHandle handle, FLAC__int64 offset, int whence) {
  auto* file = static_cast<CTagFile*>(handle);
  LONGLONG base = 0;
  if (whence == SEEK_CUR) {
    base = file->Tell();
  } else if (whence == SEEK_END) {
    base = file->Size();
  } else if (whence != SEEK_SET) {
    return -1;
  }
  // The first test catches a Tell or Size that failed with a negative value, the second a target
  // before the start of the file.
  if (base < 0 || base + offset < 0) return -1;
  return file->Seek(base + offset) ? 0 : -1;
}

FLAC__int64 IoTell(FLAC__IOHandle handle) { return static_cast<CTagFile*>(handle)->Tell(); }

// True as soon as the position reaches the size, without a read past the end as feof needs. A
// failed query also counts as the end, so a reading loop stops.
int IoEof(FLAC__IOHandle handle) {
  auto* file = static_cast<CTagFile*>(handle);
  LONGLONG at = file->Tell(), size = file->Size();
  return at < 0 || size < 0 || at >= size;
}

// The order is that of libFLAC's struct: read, write, seek, tell, eof, close. Close is null
// because the CTagFile belongs to the caller, who closes it.
const ::FLAC__IOCallbacks kCallbacks = {&IoRead, &IoWrite, &IoSeek, &IoTell, &IoEof, nullptr};

// Reading only: the same over the read cache of the file, so that the
// chain's many small block reads become one read of the file's head.
using media_detail::CTagReadCache;

// The handle is an untyped pointer: this set of callbacks must be given a CTagReadCache and the
// set above a CTagFile, as the casts check nothing.
size_t CacheRead(void* buffer, size_t size, size_t count, FLAC__IOHandle handle) {
  if (size == 0 || count == 0) return 0;
  size_t total = size * count, done = 0;
  auto* cache = static_cast<CTagReadCache*>(handle);
  while (done < total) {
    DWORD want = DWORD(std::min<size_t>(total - done, 1u << 20));
    DWORD got = cache->Read(static_cast<BYTE*>(buffer) + done, want);
    if (got == 0) break;
    done += got;
  }
  return done / size;
}

int CacheSeek(FLAC__IOHandle handle, FLAC__int64 offset, int whence) {
  auto* cache = static_cast<CTagReadCache*>(handle);
  LONGLONG base = 0;
  if (whence == SEEK_CUR) {
    base = cache->Tell();
  } else if (whence == SEEK_END) {
    base = cache->Size();
  } else if (whence != SEEK_SET) {
    return -1;
  }
  if (base < 0 || base + offset < 0) return -1;
  return cache->Seek(base + offset) ? 0 : -1;
}

FLAC__int64 CacheTell(FLAC__IOHandle handle) { return static_cast<CTagReadCache*>(handle)->Tell(); }

int CacheEof(FLAC__IOHandle handle) {
  auto* cache = static_cast<CTagReadCache*>(handle);
  LONGLONG at = cache->Tell(), size = cache->Size();
  return at < 0 || size < 0 || at >= size;
}

// Without a write callback this table serves for chain.read and not for chain.write.
const ::FLAC__IOCallbacks kCacheCallbacks = {&CacheRead, nullptr, &CacheSeek, &CacheTell, &CacheEof, nullptr};

// One tag field this editor manages: its comment name, whether the values carry it, and its text.
// A field the values lack is removed from the file, not left alone.
struct OwnedField {
  const char* name;
  bool (*has)(const CTagValues&);
  std::string (*value)(const CTagValues&);
};

// Vorbis comments hold UTF-8 text.
std::string Utf8(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

// In the order the fields are written.
const OwnedField kOwnedFields[] = {
    {"album", [](const CTagValues& v) { return v.hasAlbum; }, [](const CTagValues& v) { return Utf8(v.album); }},
    {"title", [](const CTagValues& v) { return v.hasTitle; }, [](const CTagValues& v) { return Utf8(v.title); }},
    {"artist", [](const CTagValues& v) { return v.hasArtist; }, [](const CTagValues& v) { return Utf8(v.artist); }},
    {"genre", [](const CTagValues& v) { return v.hasGenre; }, [](const CTagValues& v) { return Utf8(v.genre); }},
    {"date", [](const CTagValues& v) { return v.hasYear; },
     [](const CTagValues& v) { return std::to_string(int(v.year)); }},
    {"description", [](const CTagValues& v) { return v.hasComment; },
     [](const CTagValues& v) { return Utf8(v.comment); }},
    {"tracknumber", [](const CTagValues& v) { return v.hasTrack; },
     [](const CTagValues& v) { return std::to_string(int(v.track)); }},
};

// Field names are ASCII 0x20-0x7D without '='; compared without regard to
// case.
bool SameName(const std::string& comment, const char* name) {
  // Compares the part before the first '=' as a whole: "ARTIST=x" matches "artist", "artistsort=x"
  // does not. An entry without '=' is compared in full, as substr then takes the whole string.
  size_t eq = comment.find('=');
  std::string field = comment.substr(0, eq);
  size_t n = std::strlen(name);
  if (field.size() != n) return false;
  // Folds ASCII letters by hand, so the result does not depend on the locale.
  for (size_t i = 0; i < n; ++i) {
    char a = field[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Returns the whole "name=value" entry. Passing the length keeps text behind an embedded zero
// byte.
std::string CommentText(const FLAC::Metadata::VorbisComment::Entry& entry) {
  return std::string(entry.get_field(), entry.get_field_length());
}

// The comment block of the chain: its iterator position, or none.
std::unique_ptr<FLAC::Metadata::VorbisComment> FindComments(FLAC::Metadata::Chain& chain,
                                                            FLAC::Metadata::Iterator& iterator) {
  // Starts from the first block, wherever the caller's iterator stood before. On success the
  // iterator is left on the block found.
  iterator.init(chain);
  if (!iterator.is_valid()) return nullptr;
  do {
    if (iterator.get_block_type() == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
      // get_block returns a new wrapper that the caller must delete. The wrapper refers to the
      // chain's own block, so deleting it leaves the chain intact while edits through it change
      // the chain.
      std::unique_ptr<FLAC::Metadata::Prototype> block(iterator.get_block());
      auto* comments = dynamic_cast<FLAC::Metadata::VorbisComment*>(block.get());
      if (comments != nullptr) {
        // Ownership moves to the pointer of the derived type; without the release both pointers
        // would delete the same wrapper.
        block.release();
        return std::unique_ptr<FLAC::Metadata::VorbisComment>(comments);
      }
    }
  } while (iterator.next());
  return nullptr;
}

// Replaces the front-cover blocks of the chain by a new one with the
// values' picture; true when the chain holds it.
bool PutFrontCover(FLAC::Metadata::Chain& chain, const CTagValues& values) {
  const char* mime = values.pictureFormat == CEasyPicViewer::ePng    ? "image/png"
                     : values.pictureFormat == CEasyPicViewer::eJpeg ? "image/jpeg"
                                                                     : nullptr;
  // Other formats are not written as picture blocks here (as the ID3v2
  // writer keeps only JPEG and PNG): the file keeps the pictures it has.
  if (mime == nullptr) return true;
  // 0xFFFFFF (16,777,215) is the largest length the 24-bit field of a FLAC block header can hold.
  // Testing before the loop below means a refused picture leaves the old covers in the chain.
  if (values.picture.empty() || values.picture.size() > 0xFFFFFF) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  FLAC::Metadata::Iterator iterator;
  iterator.init(chain);
  bool more = iterator.is_valid();
  while (more) {
    if (iterator.get_block_type() == FLAC__METADATA_TYPE_PICTURE) {
      std::unique_ptr<FLAC::Metadata::Prototype> block(iterator.get_block());
      auto* picture = dynamic_cast<FLAC::Metadata::Picture*>(block.get());
      // Pictures of other types, such as a back cover, stay. The false argument removes the block
      // instead of turning it into padding.
      if (picture != nullptr && picture->get_type() == FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER) {
        // Deleting moves the iterator to the block before.
        if (!iterator.delete_block(false)) return false;
      }
    }
    // After a deletion this steps to the block behind the deleted one. With STREAMINFO, cover A,
    // picture B, deleting A puts the iterator on STREAMINFO and next() reaches B, so no block is
    // skipped.
    more = iterator.next();
  }
  auto picture = std::make_unique<FLAC::Metadata::Picture>();
  uint32_t width, height, depth;
  conversion::PictureDimensions(values.picture, width, height, depth);
  // The description is a zero-terminated string, so a single zero byte stands for an empty one.
  const FLAC__byte empty[1] = {0};
  if (!picture->is_valid() || !picture->set_mime_type(mime) || !picture->set_description(empty) ||
      !picture->set_data(const_cast<FLAC__byte*>(values.picture.data()), FLAC__uint32(values.picture.size()))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  picture->set_type(FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER);
  picture->set_width(width);
  picture->set_height(height);
  picture->set_depth(depth);
  // Zero is the format's value for a picture without a colour palette.
  picture->set_colors(0);
  iterator.init(chain);
  // next() returns false on the last block and stays there, so the empty loop ends where the new
  // block is to follow.
  while (iterator.next()) {
  }
  // On success the library takes over the block and deletes the wrapper itself, hence the release
  // below; on failure the unique_ptr still frees it.
  if (!iterator.insert_block_after(picture.get())) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  picture.release();  // the chain owns it now
  return true;
}

// The file is the caller's and stays open after the read, because WriteWholeFile later copies the
// audio from it.
bool ReadChain(const std::wstring& path, CTagFile::EMode mode, CTagFile& file, FLAC::Metadata::Chain& chain) {
  if (!file.Open(path, mode)) return false;  // the last error as CreateFileW set it
  // Any parse failure is reported as ERROR_BAD_FORMAT, which sets it apart from a file that could
  // not be opened.
  if (!chain.is_valid() || !chain.read(&file, kCallbacks)) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  return true;
}

}  // namespace

// Works on text alone, without a file. Given "ARTIST=Old", "GENRE=Pop", "ENCODER=x" and values
// with artist New and title Song but no genre, the result is "ARTIST=New", "ENCODER=x",
// "title=Song". Entries with names outside kOwnedFields pass through unchanged and in their order.
std::vector<std::string> CFLACMetaDataEditor::BuildComments(const CTagValues& values,
                                                            const std::vector<std::string>& existing) {
  std::vector<std::string> comments = existing;
  for (const OwnedField& field : kOwnedFields) {
    if (field.has(values)) {
      const std::string value = field.value(values);
      bool found = false;
      // The loop does not stop at the first match: if a file has two artist entries, both get the
      // new value.
      for (std::string& comment : comments) {
        if (SameName(comment, field.name)) {
          comment = comment.substr(0, comment.find('=')) + "=" + value;  // the entry keeps its name
          found = true;
        }
      }
      // A field that is present but empty is still written, as "name=" with nothing behind it.
      if (!found) comments.push_back(std::string(field.name) + "=" + value);
    } else {
      // Removes all entries of that name, duplicates included.
      std::erase_if(comments, [&](const std::string& comment) { return SameName(comment, field.name); });
    }
  }
  return comments;
}

namespace {

// The comment block of the chain (one is added after the last block when
// there is none) takes the values' fields; false with the last error set.
bool PutComments(FLAC::Metadata::Chain& chain, const CTagValues& values) {
  FLAC::Metadata::Iterator iterator;
  std::unique_ptr<FLAC::Metadata::VorbisComment> block = FindComments(chain, iterator);
  const bool isNew = block == nullptr;
  if (isNew) {
    block = std::make_unique<FLAC::Metadata::VorbisComment>();
    if (!block->is_valid()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  // The entries are copied into strings of their own before the deletion below removes them from
  // the block.
  std::vector<std::string> existing;
  for (unsigned i = 0; i < block->get_num_comments(); ++i) existing.push_back(CommentText(block->get_comment(i)));
  const std::vector<std::string> comments = CFLACMetaDataEditor::BuildComments(values, existing);

  // The block of an existing chain is edited where it is (the wrapper
  // works on the chain's own object); the entries are replaced as a whole.
  for (unsigned i = block->get_num_comments(); i > 0; --i) {
    if (!block->delete_comment(i - 1)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  for (const std::string& comment : comments) {
    // Splits at the first '=', so a value may contain more of them: "description=a=b" has its '='
    // at 11 and a size of 15, which leaves the 3 characters "a=b" as the value.
    size_t eq = comment.find('=');
    FLAC::Metadata::VorbisComment::Entry entry(comment.substr(0, eq).c_str(), comment.c_str() + eq + 1,
                                               comment.size() - eq - 1);
    if (!entry.is_valid() || !block->append_comment(entry)) {
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
  }
  // An existing block was edited inside the chain, so there is nothing to insert.
  if (!isNew) return true;
  // After the last metadata block.
  iterator.init(chain);
  while (iterator.next()) {
  }
  // As with the cover, the block belongs to the chain after success and to the unique_ptr after
  // failure.
  if (!iterator.insert_block_after(block.get())) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  block.release();  // the chain owns it now
  return true;
}

// The layout test and both writes must use the same value: libFLAC refuses a write call that does
// not fit the answer of check_if_tempfile_needed.
constexpr bool kUsePadding = true;

// The padding absorbs the change, so the blocks could be rewritten where
// they are; that is done on a copy, which then replaces the original, so an
// interrupted write never damages the file.
bool WriteOnCopy(FLAC::Metadata::Chain& chain, CTagFile& file, const std::wstring& target) {
  // The chain holds the metadata in memory by now, so the original can be closed before it is
  // copied and replaced.
  file.Close();
  std::wstring temp;
  if (!media_detail::CopyToSiblingTemp(target, temp)) return false;
  CTagFile copy;
  // The steps run in order and stop at the first failure. Flushing before the close lets a late
  // write error still count as a failure.
  bool ok = copy.Open(temp, CTagFile::eUpdate) && chain.write(kUsePadding, &copy, kCallbacks) && copy.Flush();
  // Saved here because Close and DeleteFileW can change the last error. The write fault stands in
  // when the library failed without leaving a code.
  DWORD error = ok ? 0 : (GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
  copy.Close();
  if (!ok) {
    DeleteFileW(temp.c_str());
    SetLastError(error);
    return false;
  }
  return media_detail::ReplaceWithTemp(temp, target);
}

// The whole file, its audio copied, into a new file beside it, which then
// replaces it.
bool WriteWholeFile(FLAC::Metadata::Chain& chain, CTagFile& file, const std::wstring& target) {
  // Unlike WriteOnCopy, this keeps the original open during chain.write, which reads the audio
  // frames from it and writes them behind the new metadata.
  std::wstring temp;
  if (!media_detail::MakeSiblingTempPath(target, temp)) return false;
  CTagFile output;
  bool ok = output.Open(temp, CTagFile::eCreate);
  // A failed Open keeps its own error code; a failure of the chain or the flush is reported as a
  // write fault.
  if (ok && !(chain.write(kUsePadding, &file, kCallbacks, &output, kCallbacks) && output.Flush())) {
    SetLastError(ERROR_WRITE_FAULT);
    ok = false;
  }
  output.Close();
  // Both files are closed before the temporary one is deleted or takes the target's place.
  file.Close();
  if (!ok) {
    // DeleteFileW may change the last error, so the code is held across it and set again.
    DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(error);
    return false;
  }
  return media_detail::ReplaceWithTemp(temp, target);
}

}  // namespace

// The chain is edited in memory, so a failure before the two write functions leaves the file as it
// was. m_bRewritten becomes true after a successful WriteWholeFile and stays false on the other
// paths.
bool CFLACMetaDataEditor::Write(LPCWSTR path, const CTagValues& values) {
  m_bRewritten = false;
  if (path == nullptr || *path == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::wstring target = path;
  // Opened for update from the start: a file that may not be written is
  // refused before anything is done, whichever way it would be written.
  CTagFile file;
  FLAC::Metadata::Chain chain;
  if (!ReadChain(target, CTagFile::eUpdate, file, chain)) return false;
  if (!PutComments(chain, values)) return false;
  // Picture blocks are touched when the values bring a changed picture with data; otherwise the
  // file's pictures stay.
  if (values.pictureChanged && !values.picture.empty() && !PutFrontCover(chain, values)) return false;
  // The layout stays as it was when the padding takes the change.
  if (!chain.check_if_tempfile_needed(kUsePadding)) return WriteOnCopy(chain, file, target);
  if (!WriteWholeFile(chain, file, target)) return false;
  m_bRewritten = true;
  return true;
}

// Writes the record's values to the record's own path. Through BuildComments, a managed field that
// the record lacks is removed from the file.
bool CFLACMetaDataEditor::WriteTags(const CFileInfo* record) {
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return Write(static_cast<const wchar_t*>(record->GetPath()), TagValuesFromRecord(*record));
}

// The outputs are reset first, so they hold defined values after a failure too. A file without a
// comment block is a success with an empty list and hasBlock false; playLength stays -1 when the
// length is not known.
bool CFLACMetaDataEditor::ReadComments(LPCWSTR path, std::vector<std::string>& comments, bool* hasBlock,
                                       LONGLONG* playLength) {
  comments.clear();
  if (hasBlock != nullptr) *hasBlock = false;
  if (playLength != nullptr) *playLength = -1;
  if (path == nullptr || *path == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  CTagFile file;
  if (!file.Open(path, CTagFile::eRead)) return false;  // the last error as CreateFileW set it
  // The cache reads from the file, so the file must be declared first and outlive it.
  CTagReadCache cache(file, 0);
  FLAC::Metadata::Chain chain;
  if (!chain.is_valid() || !chain.read(&cache, kCacheCallbacks)) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  FLAC::Metadata::Iterator iterator;
  if (playLength != nullptr) {
    // STREAMINFO, the first block: total samples over the sample rate (0
    // samples: not known).
    iterator.init(chain);
    if (iterator.is_valid() && iterator.get_block_type() == FLAC__METADATA_TYPE_STREAMINFO) {
      std::unique_ptr<FLAC::Metadata::Prototype> block(iterator.get_block());
      auto* info = dynamic_cast<FLAC::Metadata::StreamInfo*>(block.get());
      // The rate test also guards the division below.
      if (info != nullptr && info->get_sample_rate() != 0 && info->get_total_samples() != 0) {
        // The length is in units of 100 ns, 10,000,000 per second. Whole seconds and the remainder
        // are scaled apart to keep the products small: 1,000,000 samples at 44,100 Hz give 22
        // seconds (220,000,000) plus 29,800 samples (6,757,369), together 226,757,369.
        const LONGLONG samples = LONGLONG(info->get_total_samples());
        const LONGLONG rate = LONGLONG(info->get_sample_rate());
        *playLength = samples / rate * 10000000 + samples % rate * 10000000 / rate;
      }
    }
  }
  std::unique_ptr<FLAC::Metadata::VorbisComment> block = FindComments(chain, iterator);
  if (block == nullptr) return true;
  if (hasBlock != nullptr) *hasBlock = true;
  for (unsigned i = 0; i < block->get_num_comments(); ++i) comments.push_back(CommentText(block->get_comment(i)));
  return true;
}

// Sets the fields the file has and leaves the others in values as they were, so the caller should
// pass a fresh object. On failure values is not touched.
bool ReadFlacTags(LPCWSTR path, CTagValues& values) {
  std::vector<std::string> comments;
  LONGLONG length = -1;
  if (!CFLACMetaDataEditor::ReadComments(path, comments, nullptr, &length)) return false;
  if (length >= 0) {
    values.hasLength = true;
    values.length = length;
  }
  // Takes the first match in file order: with "artist=A" and "artist=B" the result is A. The value
  // is left alone when nothing matches.
  auto first = [&](const char* name, std::string& value) {
    for (const std::string& comment : comments) {
      if (SameName(comment, name)) {
        value = comment.substr(comment.find('=') + 1);
        return true;
      }
    }
    return false;
  };
  // Reads the number at the start of a text: "2009-05-01" gives 2009, "7/12" gives 7, and "abc"
  // fails. At most 9 digits are taken, as 999,999,999 still fits a 32-bit long.
  auto leadingNumber = [](const std::string& text, long& number) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    number = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 9) number = number * 10 + (text[i++] - '0');
    return i > start;
  };
  std::string value;
  if (first("title", value)) values.SetTitle(sonvera::win32::Utf8ToWide(value));
  if (first("artist", value)) values.SetArtist(sonvera::win32::Utf8ToWide(value));
  if (first("album", value)) values.SetAlbum(sonvera::win32::Utf8ToWide(value));
  if (first("genre", value)) values.SetGenre(sonvera::win32::Utf8ToWide(value));
  if (first("description", value)) values.SetComment(sonvera::win32::Utf8ToWide(value));
  long number = 0;
  // Years outside 1 to 9999 are ignored. yearOnly records that month and day were not taken, even
  // if the date has them.
  if (first("date", value) && leadingNumber(value, number) && number > 0 && number < 10000) {
    values.SetYear(WORD(number));
    values.yearOnly = true;
  }
  // Track 0 is accepted; the upper limit keeps the number within a SHORT.
  if (first("tracknumber", value) && leadingNumber(value, number) && number < 0x7FFF) values.SetTrack(SHORT(number));
  return true;
}

// Reads into separate values first, so a failed read leaves the record unchanged.
bool ReadFlacTags(CFileInfo* record) {
  if (record == nullptr) return false;
  CTagValues values;
  if (!ReadFlacTags(static_cast<const wchar_t*>(record->GetPath()), values)) return false;
  ApplyReadValues(*record, values);
  return true;
}

// Prefers the first front cover and falls back to the first picture with data. False when the file
// cannot be read or has no such picture.
bool ReadFlacCover(LPCWSTR path, CEasyPicViewer& cover) {
  if (path == nullptr || *path == 0) return false;
  CTagFile file;
  if (!file.Open(path, CTagFile::eRead)) return false;
  CTagReadCache cache(file, 0);
  FLAC::Metadata::Chain chain;
  if (!chain.is_valid() || !chain.read(&cache, kCacheCallbacks)) return false;
  FLAC::Metadata::Iterator iterator;
  iterator.init(chain);
  if (!iterator.is_valid()) return false;
  std::unique_ptr<FLAC::Metadata::Picture> chosen;
  do {
    // In a do-while loop continue jumps to the condition, so next() still runs and the loop moves
    // on.
    if (iterator.get_block_type() != FLAC__METADATA_TYPE_PICTURE) continue;
    std::unique_ptr<FLAC::Metadata::Prototype> block(iterator.get_block());
    auto* picture = dynamic_cast<FLAC::Metadata::Picture*>(block.get());
    if (picture == nullptr || picture->get_data_length() == 0) continue;
    const bool front = picture->get_type() == FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
    // With a back cover followed by a front cover the front one replaces it; of two other pictures
    // the first is kept.
    if (chosen == nullptr || front) {
      // Released before reset so that block no longer deletes the wrapper. The reset frees the
      // earlier choice's wrapper, not its picture in the chain.
      block.release();
      chosen.reset(picture);
      if (front) break;
    }
  } while (iterator.next());
  if (chosen == nullptr) return false;
  // The picture's data lives in the chain, which is declared before chosen and so is destroyed
  // after it. The converted strings are kept in locals so their pointers last through the call
  // below.
  const std::wstring mime = sonvera::win32::Utf8ToWide(chosen->get_mime_type());
  const std::wstring description =
      sonvera::win32::Utf8ToWide(reinterpret_cast<const char*>(chosen->get_description()));
  return cover.SetFromTagData(BYTE(chosen->get_type()), description.c_str(), mime.c_str(), chosen->get_data(),
                              DWORD(chosen->get_data_length()));
}
