#include "platform/codecs/Codecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace sonvera::codecs;

// Whether the process has mapped a library of this soname.
bool Mapped(const char* soname) {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(std::string("/") + soname) != std::string::npos;
}

struct Case {
  const char* name;
  const char* const* sonames;
  bool (*load)();
};

const char* const kFaad[] = {kFaadLibrary, nullptr};
const char* const kFftw[] = {kFftwLibrary, nullptr};
const char* const kMpg123[] = {kMpg123Library, nullptr};
const char* const kLame[] = {kLameLibrary, nullptr};
const char* const kOggVorbis[] = {kOggLibrary, kVorbisLibrary, nullptr};
const char* const kVorbisEnc[] = {kVorbisEncLibrary, nullptr};
const char* const kVorbisFile[] = {kVorbisFileLibrary, nullptr};

const Case kCases[] = {
    {"FAAD2", kFaad, [] { return LoadFaad() != nullptr; }},
    {"FFTW3", kFftw, [] { return LoadFftw() != nullptr; }},
    {"mpg123", kMpg123, [] { return LoadMpg123() != nullptr; }},
    {"LAME", kLame, [] { return LoadLame() != nullptr; }},
    {"Ogg Vorbis", kOggVorbis, [] { return LoadOggVorbis() != nullptr; }},
    {"Vorbis encoder", kVorbisEnc, [] { return LoadVorbisEnc() != nullptr; }},
    {"Vorbis file reader", kVorbisFile, [] { return LoadVorbisFile() != nullptr; }},
};

// Nothing links the codec libraries: each is mapped only once its table is
// asked for, and then every function of the table is found. Other tests of
// the program open tables too, so this runs in a fresh process of its own.
TEST(CodecTables, EachLibraryIsOpenedByItsFirstUseAndFillsItsTable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string faults;
        for (const Case& c : kCases)
          for (const char* const* soname = c.sonames; *soname != nullptr; ++soname)
            if (Mapped(*soname)) faults += std::string(*soname) + " is loaded before any table was asked for\n";
        for (const Case& c : kCases) {
          if (!c.load()) faults += std::string(c.name) + " table not loaded\n";
          for (const char* const* soname = c.sonames; *soname != nullptr; ++soname)
            if (!Mapped(*soname)) faults += std::string(*soname) + " not mapped after the " + c.name + " table\n";
          if (!c.load()) faults += std::string(c.name) + " table not loaded when asked again\n";
        }
        std::fputs(faults.c_str(), stderr);
        std::exit(faults.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// The tables are usable: an encoder and a decoder made through them work.
TEST(CodecTables, FunctionsCalledThroughTheTablesWork) {
  const LameApi* lame = LoadLame();
  ASSERT_NE(lame, nullptr);
  lame_t encoder = lame->lame_init();
  ASSERT_NE(encoder, nullptr);
  lame->lame_set_in_samplerate(encoder, 44100);
  lame->lame_set_num_channels(encoder, 1);
  lame->lame_set_mode(encoder, MONO);
  EXPECT_GE(lame->lame_init_params(encoder), 0);
  EXPECT_EQ(lame->lame_get_out_samplerate(encoder), 44100);
  lame->lame_close(encoder);

  const OggVorbisApi* vorbis = LoadOggVorbis();
  ASSERT_NE(vorbis, nullptr);
  vorbis_comment comment;
  vorbis->vorbis_comment_init(&comment);
  vorbis->vorbis_comment_add_tag(&comment, "TITLE", "x");
  EXPECT_EQ(comment.comments, 1);
  vorbis->vorbis_comment_clear(&comment);
}

}  // namespace
