/*
 * Runs a generated sine through the whole libvorbis and libogg chain in memory. Samples enter the
 * analysis buffer, come back as blocks, become packets through the bitrate manager, and leave as
 * pages whose bytes are appended to the result.
 */
#pragma once
// A short Ogg Vorbis stream (mono, 22.05 kHz, a sine) made in memory with
// libvorbisenc, with a TITLE and a REPLAYGAIN comment: the seed of the Ogg
// fuzz target and the Ogg files of the tag-reading benchmark.

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mediatest {

inline std::vector<unsigned char> EncodeVorbis(int serial, double seconds, const char* title) {
  std::vector<unsigned char> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // A setup that the encoder refuses shows up as an empty vector.
  if (vorbis_encode_init_vbr(&vi, 1, 22050, 0.1f) != 0) return out;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", title);
  vorbis_comment_add_tag(&vc, "REPLAYGAIN_TRACK_GAIN", "-1.00 dB");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  // The page points into memory owned by the stream state, so its bytes are copied out before the
  // next libogg call.
  auto put = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&os, &og)) put(og);
  long total = long(seconds * 22050);
  // The <= gives one extra pass with step 0, and writing 0 samples is what tells libvorbis that
  // the stream ends. For 2205 samples the steps are 1024, 1024, 157 and 0; the last adds 1 to
  // done, which ends the loop.
  for (long done = 0; done <= total;) {
    long step = std::min<long>(1024, total - done);
    float** buffer = vorbis_analysis_buffer(&vd, 1024);
    for (long i = 0; i < step; ++i) buffer[0][i] = float(0.3 * std::sin(double(done + i) * 0.05));
    vorbis_analysis_wrote(&vd, int(step));
    done += step == 0 ? 1 : step;
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) put(og);
      }
    }
  }
  while (ogg_stream_flush(&os, &og)) put(og);
  // The info goes last because the analysis state still refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}


}  // namespace mediatest
