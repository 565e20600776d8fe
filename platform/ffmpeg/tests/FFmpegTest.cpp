/*
 * Checks how the FFmpeg libraries are found and loaded at run time into a table of functions. One
 * group of tests uses the default names and expects a full table; another swaps a single name and
 * expects a failed load, a message naming the culprit and an untouched table. The process-wide
 * table is made on first use, so its failure is tried in a child process. The last test reads the
 * test program's own dynamic section.
 */
#include "platform/ffmpeg/FFmpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/Tool.h"

namespace ff = sonvera::ffmpeg;

namespace {

// Names of the table's functions that are still null.
std::string Missing(const ff::Api& api) {
  std::string missing;
// Expanded once for each function in the list. Each null entry adds a space and its name, so an
// empty string means a full table.
#define SONVERA_FFMPEG_CHECK(library, name) \
  if (api.name == nullptr) missing += " " #name;
  SONVERA_FFMPEG_FUNCTIONS(SONVERA_FFMPEG_CHECK)
#undef SONVERA_FFMPEG_CHECK
  return missing;
}

TEST(FFmpegTest, DefaultLibrariesAreTheVersionedSonames) {
  const ff::Libraries l = ff::Libraries::Default();
  EXPECT_EQ(l.names[ff::kAvUtil], "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR));
  EXPECT_EQ(l.names[ff::kSwResample], "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR));
  EXPECT_EQ(l.names[ff::kSwScale], "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR));
  EXPECT_EQ(l.names[ff::kAvCodec], "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR));
  EXPECT_EQ(l.names[ff::kAvFormat], "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR));
}

TEST(FFmpegTest, FirstUseLoadsEveryFunction) {
  const ff::Api* av = ff::Av();
  ASSERT_NE(av, nullptr) << ff::LoadError();
  EXPECT_EQ(Missing(*av), "");
  EXPECT_EQ(ff::LoadError(), "");
  EXPECT_EQ(ff::Av(), av);
  // The functions are the libraries' own: they work and agree with the headers.
  EXPECT_EQ(av->av_rescale_q(1500, AVRational{1, 1000}, AVRational{1, 90000}), 135000);
  EXPECT_NE(av->avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS), nullptr);
  const AVOutputFormat* asf = av->av_guess_format("asf", nullptr, nullptr);
  ASSERT_NE(asf, nullptr);
  EXPECT_STREQ(asf->name, "asf");
}

TEST(FFmpegTest, MissingLibraryIsAnErrorNamingIt) {
  ff::Libraries l = ff::Libraries::Default();
  l.names[ff::kAvCodec] = "libavcodec.so.0-not-there";
  ff::Api api;
  std::string error;
  EXPECT_FALSE(ff::Load(l, api, error));
  EXPECT_NE(error.find("cannot load libavcodec.so.0-not-there"), std::string::npos) << error;
  // Nothing of a failed load reaches the table.
  EXPECT_EQ(api.av_calloc, nullptr);
}

TEST(FFmpegTest, MissingFunctionIsAnErrorNamingIt) {
  // libavutil in the place of libavformat: loads, but lacks its functions.
  ff::Libraries l = ff::Libraries::Default();
  l.names[ff::kAvFormat] = l.names[ff::kAvUtil];
  ff::Api api;
  std::string error;
  EXPECT_FALSE(ff::Load(l, api, error));
  EXPECT_EQ(error, l.names[ff::kAvUtil] + " has no function av_guess_format");
  // av_frame_alloc belongs to libavutil, which did load, and still its entry has to stay null.
  EXPECT_EQ(api.av_frame_alloc, nullptr);
}

TEST(FFmpegTest, ProcessWithoutTheLibrariesGetsNoTableAndOneMessage) {
  // This style runs the test program anew for the child, so no table loaded by an earlier test is
  // there when SetLibraries is called.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ff::Libraries l = ff::Libraries::Default();
        l.names[ff::kAvUtil] = "libavutil.so.0-not-there";
        ff::testing::SetLibraries(l);
        const bool none = ff::Av() == nullptr && ff::Av() == nullptr;
        const bool named = ff::LoadError().find("libavutil.so.0-not-there") != std::string::npos;
        std::exit(none && named ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "FFmpeg is not available \\(cannot load libavutil\\.so\\.0-not-there");
}

TEST(FFmpegTest, NothingLinksTheLibraries) {
  // Resolved here because /proc/self/exe, opened by readelf, would lead to readelf itself.
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const sonvera::testing::ToolResult r = sonvera::testing::RunTool({"readelf", "-d", self});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Shows that the output does list dependencies; without this, the searches below would pass on
  // empty text.
  EXPECT_NE(r.out.find("(NEEDED)"), std::string::npos);
  for (const char* library : {"libavutil", "libavcodec", "libavformat", "libswresample", "libswscale"})
    EXPECT_EQ(r.out.find(library), std::string::npos) << library << " linked:\n" << r.out;
}

}  // namespace
