#pragma once
// One file converted into FLAC on the conversion road, as the program's
// converter does it (no effects, no loudness levelling), and the checks a
// FLAC result passes: `flac -t` and ffprobe's codec, rate and channels.

#include <gtest/gtest.h>

#include <string>

#include "conversion/AudioEncoder.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"

namespace convtest {

// Converts `record` into folder `out`; `name` names the result (null: the
// source's name). ConvertFileNow's answer (1: converted).
inline int ConvertIntoFlac(const CFileInfo& record, const std::string& out, const wchar_t* name = nullptr) {
  conversion::RegisterEncoders();
  media_detail::COrvelFM fm;
  media_detail::COrvelFM::SetInstance(&fm);
  EncoderSettings settings{};
  CAudioEncoder::InitDefaultSettings(eEncFlac, &settings);
  settings.type = eEncFlac;
  CEncFileInfo templ;
  templ.SetDestinationFolder(WinPath(out).c_str());
  templ.SetUseSubFolder(false);
  templ.SetBypassFx(true);
  templ.SetAutoLoudness(false);
  if (name != nullptr) {
    templ.SetNamingMode(1);
    templ.SetFileName(name);
  }
  CFileInfo created;
  const int result = ConvertFileNow(record, settings, templ, &created, nullptr);
  media_detail::COrvelFM::SetInstance(nullptr);
  conversion::ShutdownConversion();
  conversion::UnregisterEncoders();
  return result;
}

// A sound FLAC file of 44.1 kHz stereo.
inline void ExpectCdFlac(const std::string& flac) {
  EXPECT_EQ(0, RunTool({"flac", "-s", "-t", flac}).exitCode) << flac;
  const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                              "-of", "default=nw=1:nk=1", flac});
  EXPECT_EQ("flac\n44100\n2\n", probe.out) << flac;
}

}  // namespace convtest
