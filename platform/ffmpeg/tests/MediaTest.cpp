// The shared open and convert steps on ffmpeg-made files: files that are no
// media refused, pictures converted as ffmpeg's own bgr24 (both row orders),
// a converter never used on a picture it was not made for, and sound
// resampled to 44.1 kHz stereo judged by sox.

#include "platform/ffmpeg/Media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

namespace ff = sonvera::ffmpeg;
using sonvera::testing::RunTool;

namespace {

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

// Aborts the whole test program without a table: a reference cannot stand for a missing one, and
// ASSERT cannot be used in a function that returns a value.
const ff::Api& Av() {
  const ff::Api* av = ff::Av();
  if (av == nullptr) std::abort();
  return *av;
}

// `args` come before the path, which ffmpeg takes as its output; -y replaces a file left by an
// earlier run. A failing command is recorded but the path is still returned, so the caller goes
// on.
std::string MakeFile(const std::string& name, const std::vector<std::string>& args) {
  const std::string path = Root(name);
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  const auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// Every decoded frame of the first stream of `type` handed to `take`.
void DecodeAll(const std::string& path, AVMediaType type, const std::function<void(const AVFrame*)>& take) {
  // A failing ASSERT here or in `take` leaves only that function, not the test. The callers
  // therefore also check how many frames or samples arrived.
  const ff::Api& av = Av();
  AVFormatContext* ctx = ff::OpenInput(av, path);
  ASSERT_NE(ctx, nullptr) << path;
  int index = -1;
  for (unsigned i = 0; i < ctx->nb_streams && index < 0; ++i)
    if (ctx->streams[i]->codecpar->codec_type == type) index = int(i);
  ASSERT_GE(index, 0);
  AVCodecContext* codec = ff::OpenDecoder(av, ctx->streams[index]);
  ASSERT_NE(codec, nullptr);
  AVPacket* packet = av.av_packet_alloc();
  AVFrame* frame = av.av_frame_alloc();
  // One packet may give no frame, one or several, so frames are taken until the decoder reports an
  // error, which includes needing more input. The same frame is reused each time: `take` has to
  // copy what it wants to keep.
  auto drain = [&] {
    while (av.avcodec_receive_frame(codec, frame) >= 0) {
      take(frame);
      av.av_frame_unref(frame);
    }
  };
  while (av.av_read_frame(ctx, packet) >= 0) {
    // Packets of other streams are passed over, but they are unreferenced below all the same.
    if (packet->stream_index == index && av.avcodec_send_packet(codec, packet) >= 0) drain();
    av.av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input has ended, so the second drain gets the frames
  // it was still holding.
  av.avcodec_send_packet(codec, nullptr);
  drain();
  av.av_frame_free(&frame);
  av.av_packet_free(&packet);
  av.avcodec_free_context(&codec);
  av.avformat_close_input(&ctx);
}

TEST(FFmpegMedia, FilesThatAreNoMediaDoNotOpen) {
  {
    std::ofstream(Root("notes.txt")) << "These lines are not a media file at all.\n";
    // Nothing is written to it; the end of the block closes it, leaving a file of zero bytes
    // before the opens below.
    std::ofstream empty(Root("empty.mp4"));
  }
  for (const std::string name : {"missing.avi", "notes.txt", "empty.mp4"})
    EXPECT_EQ(ff::OpenInput(Av(), Root(name)), nullptr) << name;
  EXPECT_EQ(ff::OpenDecoder(Av(), nullptr), nullptr);

  const std::string clip = MakeFile("tone.wav", {"-f", "lavfi", "-i", "sine=f=440:d=0.2"});
  AVFormatContext* ctx = ff::OpenInput(Av(), clip);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(ctx->nb_streams, 1u);
  // The command names no rate: 44100 is the default of FFmpeg's sine source.
  EXPECT_EQ(ctx->streams[0]->codecpar->sample_rate, 44100);
  AVCodecContext* codec = ff::OpenDecoder(Av(), ctx->streams[0], 1);
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(codec->thread_count, 1);
  Av().avcodec_free_context(&codec);
  Av().avformat_close_input(&ctx);
}

// Has to agree with the 64x48 written in the ffmpeg commands below.
constexpr int kW = 64, kH = 48;

TEST(FFmpegMedia, PicturesBecomeFfmpegsOwnBgr24InEitherRowOrder) {
  // Lossless 4:2:0 frames, so only the colour conversion differs.
  const std::string clip = MakeFile(
      "bars.nut", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=5:d=1", "-pix_fmt", "yuv420p", "-c:v", "ffv1"});
  const auto ref = RunTool({"ffmpeg", "-v", "error", "-i", clip, "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
  ASSERT_EQ(ref.exitCode, 0) << ref.err;
  // 64 * 48 * 3 = 9216 bytes without row padding, so five frames make 46080.
  const size_t frameBytes = size_t(kW) * kH * 3;
  ASSERT_EQ(ref.out.size(), frameBytes * 5);

  // Lives outside the callback, so the first frame builds the converter and the four alike after
  // it reuse it.
  ff::Scaler scaler;
  int n = 0, worst = 0;
  DecodeAll(clip, AVMEDIA_TYPE_VIDEO, [&](const AVFrame* f) {
    ASSERT_TRUE(scaler.Prepare(Av(), f, kW, kH, AV_PIX_FMT_BGR24, SWS_BICUBIC));
    std::vector<uint8_t> topDown(frameBytes), bottomUp(frameBytes);
    ASSERT_TRUE(scaler.Scale(f, topDown.data(), kW * 3));
    // The pointer is still the start of the block; Scale itself moves to the last row when the
    // stride is negative.
    ASSERT_TRUE(scaler.Scale(f, bottomUp.data(), -kW * 3));
    // Frame n of the reference starts at 9216 * n, which holds because n grows once per decoded
    // frame, at the end of the callback.
    const auto* expected = reinterpret_cast<const uint8_t*>(ref.out.data()) + frameBytes * n;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW * 3; ++x) {
        const int e = expected[size_t(y) * kW * 3 + x];
        worst = std::max(worst, std::abs(topDown[size_t(y) * kW * 3 + x] - e));
        // Picture row 0 is expected in row 47 of the bottom-up block, row 47 in row 0.
        worst = std::max(worst, std::abs(bottomUp[size_t(kH - 1 - y) * kW * 3 + x] - e));
      }
    ++n;
  });
  EXPECT_EQ(n, 5);
  // The largest difference of any byte in both row orders; up to 3 levels is accepted rather than
  // exact equality.
  EXPECT_LE(worst, 3);
}

TEST(FFmpegMedia, AConverterIsNeverUsedOnAPictureItWasNotMadeFor) {
  // The same size in two layouts: a converter made for one would read the
  // other's chroma planes past their end.
  const std::string big = MakeFile(
      "full.nut", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=5:d=0.2", "-frames:v", "1", "-pix_fmt", "yuv444p",
                   "-c:v", "ffv1"});
  const std::string small = MakeFile(
      "sub.nut", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=5:d=0.2", "-frames:v", "1", "-pix_fmt", "yuv420p",
                  "-c:v", "ffv1"});
  int checked = 0;
  // The second decode runs inside the callback of the first, so both frames are alive together and
  // one scaler can be offered either.
  DecodeAll(big, AVMEDIA_TYPE_VIDEO, [&](const AVFrame* bigFrame) {
    DecodeAll(small, AVMEDIA_TYPE_VIDEO, [&](const AVFrame* smallFrame) {
      ASSERT_EQ(bigFrame->format, AV_PIX_FMT_YUV444P);
      ASSERT_EQ(smallFrame->format, AV_PIX_FMT_YUV420P);
      ff::Scaler scaler;
      std::vector<uint8_t> out(size_t(kW) * kH * 4);
      EXPECT_FALSE(scaler.Scale(bigFrame, out.data(), kW * 4));  // nothing prepared
      ASSERT_TRUE(scaler.Prepare(Av(), bigFrame, kW, kH, AV_PIX_FMT_BGRA, SWS_BILINEAR));
      // Width and height agree, so only the format comparison in Scale can refuse this frame.
      EXPECT_FALSE(scaler.Scale(smallFrame, out.data(), kW * 4));
      ASSERT_TRUE(scaler.Prepare(Av(), smallFrame, kW, kH, AV_PIX_FMT_BGRA, SWS_BILINEAR));
      EXPECT_TRUE(scaler.Scale(smallFrame, out.data(), kW * 4));
      // The second Prepare replaced the converter, so the frame that fitted first is now the
      // stranger.
      EXPECT_FALSE(scaler.Scale(bigFrame, out.data(), kW * 4));
      // Sizes that make no picture are refused.
      EXPECT_FALSE(scaler.Prepare(Av(), bigFrame, 0, kH, AV_PIX_FMT_BGRA, SWS_BILINEAR));
      // The refused Prepare had already dropped the converter for the small frame, so there is
      // nothing left to scale with.
      EXPECT_FALSE(scaler.Scale(bigFrame, out.data(), kW * 4));
      ++checked;
    });
  });
  EXPECT_EQ(checked, 1);
}

// sox's "stat" value named `key` of the left channel of 16-bit stereo at
// 44.1 kHz.
double SoxStat(const std::string& raw, const std::string& key) {
  // The raw file has no header, so rate, encoding and channels are spelled out. "remix 1" picks
  // the left channel, and sox prints its statistics on standard error, hence r.err below.
  const auto r = RunTool(
      {"sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", raw, "-n", "remix", "1", "stat"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t at = r.err.find(key);
  // A missing key gives -1, which lies outside the range of both checks that use this.
  if (at == std::string::npos) return -1;
  return std::atof(r.err.c_str() + r.err.find(':', at) + 1);
}

TEST(FFmpegMedia, SoundIsResampledToStereoAtTheOutputRateWithItsPitch) {
  const std::string tone = Root("tone48.wav");
  // A sine of amplitude 0.5 has an RMS of 0.5 / 1.414 = 0.354; sent to both sides 3 dB down it
  // becomes 0.25, the value checked further on.
  const auto made = RunTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", tone, "synth", "2", "sine", "1000",
                             "vol", "0.5"});
  ASSERT_EQ(made.exitCode, 0) << made.err;

  ff::Resampler resampler;
  std::vector<int16_t> pcm;
  SwrContext* first = nullptr;
  DecodeAll(tone, AVMEDIA_TYPE_AUDIO, [&](const AVFrame* f) {
    ASSERT_TRUE(resampler.Prepare(Av(), f, 2, 44100));
    if (!first) first = resampler.Get();
    EXPECT_EQ(resampler.Get(), first);  // the same input keeps its converter
    const int room = Av().swr_get_out_samples(resampler.Get(), f->nb_samples);
    // `room` counts frames, and each takes two interleaved samples. Packed output needs just one
    // plane pointer, however many channels it has.
    std::vector<int16_t> out(size_t(room) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const int got = Av().swr_convert(resampler.Get(), planes, room, const_cast<const uint8_t**>(f->extended_data),
                                     f->nb_samples);
    ASSERT_GE(got, 0);
    pcm.insert(pcm.end(), out.begin(), out.begin() + got * 2);
  });
  // Two seconds at 44.1 kHz, less what the converter still holds back.
  EXPECT_NEAR(double(pcm.size() / 2), 88200.0, 200.0);
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) ASSERT_EQ(pcm[i], pcm[i + 1]) << "frame " << i / 2;
  const std::string raw = Root("tone441.raw");
  // Two bytes per sample. The temporary stream closes at the end of the statement, so the file is
  // complete when sox reads it.
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
  EXPECT_NEAR(SoxStat(raw, "Rough   frequency"), 1000.0, 15.0);
  // A mono centre goes to both sides 3 dB down (FFmpeg's centre mix level).
  EXPECT_NEAR(SoxStat(raw, "RMS     amplitude"), 0.5 / std::sqrt(2.0) / std::sqrt(2.0), 0.01);

  // Another output asks for a new converter; a frame without a rate none.
  AVFrame* probe = Av().av_frame_alloc();
  // Prepare looks only at the format, rate and layout, so the probe needs no sample buffers.
  probe->format = AV_SAMPLE_FMT_S16;
  probe->sample_rate = 48000;
  Av().av_channel_layout_default(&probe->ch_layout, 1);
  ASSERT_TRUE(resampler.Prepare(Av(), probe, 2, 22050));
  // Only non-null is asked for, since a new converter may be placed at the address of the freed
  // one.
  EXPECT_NE(resampler.Get(), nullptr);
  // A rate of 0 no longer matches the recorded 48000, so Prepare resets first and then refuses,
  // which leaves Get null.
  probe->sample_rate = 0;
  EXPECT_FALSE(resampler.Prepare(Av(), probe, 2, 22050));
  EXPECT_EQ(resampler.Get(), nullptr);
  Av().av_frame_free(&probe);
}

// sox's "stat" value named `key` of channel `channel` of 32-bit float sound.
double SoxFloatStat(const std::string& raw, int rate, int channels, int channel, const std::string& key) {
  // `channel` counts from 1, as sox's remix does, and the raw file must hold interleaved samples.
  const auto r = RunTool({"sox", "-t", "raw", "-r", std::to_string(rate), "-e", "floating-point", "-b", "32", "-c",
                          std::to_string(channels), raw, "-n", "remix", std::to_string(channel), "stat"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t at = r.err.find(key);
  if (at == std::string::npos) return -1;
  return std::atof(r.err.c_str() + r.err.find(':', at) + 1);
}

TEST(FFmpegMedia, TheProgramsPcmGoesIntoAnEncodersPlanesWithAnEvenMix) {
  // One second of a 1000 Hz tone at half scale, 48 kHz 16-bit, the same on
  // both sides when there are two.
  auto tone = [](int channels) {
    // One period is 48000 / 1000 = 48 frames, so frame 12 is the crest at about 16384. The inner
    // loop repeats each value for every channel, giving interleaved PCM.
    std::vector<int16_t> pcm;
    for (int i = 0; i < 48000; ++i)
      for (int c = 0; c < channels; ++c)
        pcm.push_back(int16_t(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 1000 * i / 48000.0))));
    return pcm;
  };
  using Mix = ff::Resampler::Mix;
  // The input RMS is 0.354. The mean of two equal sides keeps it, as does an even copy to both
  // sides, while FFmpeg's mix gives 0.25. Two channels into two need no matrix.
  struct Case {
    int in, out;
    Mix mix;
    double rms;  // of every output channel
  } cases[] = {
      {2, 1, Mix::kEven, 0.5 / std::sqrt(2.0)},               // the mean of the two sides
      {1, 2, Mix::kEven, 0.5 / std::sqrt(2.0)},               // both sides at full level
      {1, 2, Mix::kFfmpeg, 0.5 / std::sqrt(2.0) / std::sqrt(2.0)},  // 3 dB down
      {2, 2, Mix::kEven, 0.5 / std::sqrt(2.0)},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.in) + " to " + std::to_string(c.out);
    ff::Resampler r;
    ASSERT_TRUE(r.Prepare(Av(), AV_SAMPLE_FMT_S16, 48000, c.in, AV_SAMPLE_FMT_FLTP, c.out, 44100, c.mix)) << what;
    SwrContext* made = r.Get();
    ASSERT_TRUE(r.Prepare(Av(), AV_SAMPLE_FMT_S16, 48000, c.in, AV_SAMPLE_FMT_FLTP, c.out, 44100, c.mix));
    EXPECT_EQ(r.Get(), made) << what << ": the same input keeps its converter";
    const std::vector<int16_t> input = tone(c.in);
    std::vector<std::vector<float>> planes(size_t(c.out));
    // In blocks of 1000 frames, then what the converter holds back.
    for (int at = 0; at <= 48000; at += 1000) {
      // The loop makes 48 rounds with input, at 0 to 47000, and one more at 48000 that only
      // drains.
      const bool drain = at == 48000;
      const int frames = drain ? 0 : 1000;
      // An upper bound that includes input still buffered: 1000 frames at 48 kHz come to 918.75 at
      // 44.1 kHz, so the count varies from block to block.
      const int room = r.Room(frames);
      ASSERT_GE(room, 0);
      // The 16 extra frames are offered to Convert as well, and they keep the buffers non-empty
      // when `room` is 0.
      std::vector<std::vector<float>> out(size_t(c.out), std::vector<float>(size_t(room) + 16));
      // Planar output wants one pointer per channel; the second is unused for mono.
      uint8_t* outPlanes[2] = {reinterpret_cast<uint8_t*>(out[0].data()),
                               c.out > 1 ? reinterpret_cast<uint8_t*>(out[1].data()) : nullptr};
      // `at` counts frames, so it is multiplied by the channels. In the draining round this points
      // just past the input, but null is passed instead.
      const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(input.data() + size_t(at) * size_t(c.in))};
      const int got = r.Convert(outPlanes, room + 16, drain ? nullptr : in, frames);
      ASSERT_GE(got, 0) << what;
      for (int ch = 0; ch < c.out; ++ch)
        planes[size_t(ch)].insert(planes[size_t(ch)].end(), out[size_t(ch)].begin(), out[size_t(ch)].begin() + got);
    }
    // 48000 input frames become 44100. The margin is tight because this test drains the converter,
    // unlike the one above.
    EXPECT_NEAR(double(planes[0].size()), 44100.0, 2.0) << what;
    std::vector<float> interleaved;
    // sox reads raw sound interleaved, so the planes are woven together: left 0, right 0, left 1,
    // right 1.
    for (size_t i = 0; i < planes[0].size(); ++i)
      for (int ch = 0; ch < c.out; ++ch) interleaved.push_back(planes[size_t(ch)][i]);
    const std::string raw = Root("planes.raw");
    // Each case overwrites the same file, which is why it is judged before the next case starts.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(interleaved.size() * 4));
    for (int ch = 1; ch <= c.out; ++ch) {
      EXPECT_NEAR(SoxFloatStat(raw, 44100, c.out, ch, "Rough   frequency"), 1000.0, 15.0) << what;
      EXPECT_NEAR(SoxFloatStat(raw, 44100, c.out, ch, "RMS     amplitude"), c.rms, 0.01) << what << " channel " << ch;
    }
  }
  // Nothing is made for input without a rate or channels.
  ff::Resampler none;
  EXPECT_FALSE(none.Prepare(Av(), AV_SAMPLE_FMT_S16, 0, 2, AV_SAMPLE_FMT_FLTP, 2, 44100));
  EXPECT_FALSE(none.Prepare(Av(), AV_SAMPLE_FMT_S16, 48000, 0, AV_SAMPLE_FMT_FLTP, 2, 44100));
  EXPECT_EQ(none.Get(), nullptr);
  // Without a converter Convert returns AVERROR(EINVAL), a negative value, before it looks at the
  // null pointers.
  EXPECT_LT(none.Convert(nullptr, 0, nullptr, 0), 0);
}

}  // namespace
