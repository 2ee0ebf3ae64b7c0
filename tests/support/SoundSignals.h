// Test helpers for sound: generated tones, WAV and Ogg Vorbis files made in memory, and tone analysis of
// captured 16-bit samples. Header only.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest {

// Interleaved 16-bit frames of a sine of `hz`, the same on every channel.
inline std::vector<int16_t> sineFrames(double hz, int rate, int frames, int channels, double amplitude) {
  // The buffer size is computed in size_t so that frames times channels cannot overflow int, and
  // each frame repeats one value across all channels.
  std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    // The phase advances by hz/rate of a cycle per frame, so 441 Hz at 44100 Hz repeats every 100
    // frames; the product is rounded to the nearest integer before the 16-bit cast.
    const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
    for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = value;
  }
  return out;
}

// Writes the low byte first: 0x1234 with two bytes gives 0x34 then 0x12.
inline void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A chunk is its four-character id, the body size as four little-endian bytes, then the body; the
// size excludes the pad byte that keeps an odd body from leaving the next chunk on an odd offset.
inline void putChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
  out.insert(out.end(), id, id + 4);
  putLe(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);  // pad byte
}

// The 16-byte PCM format body: tag, channels, rate, bytes per second, bytes per frame, bits; two
// channels at 44100 Hz and 16 bits give 176400 and 4.
inline std::vector<uint8_t> fmtChunk(int channels, int rate, int bits, int tag = 1) {
  std::vector<uint8_t> fmt;
  putLe(fmt, tag, 2);
  putLe(fmt, channels, 2);
  putLe(fmt, rate, 4);
  putLe(fmt, rate * channels * bits / 8, 4);
  putLe(fmt, channels * bits / 8, 2);
  putLe(fmt, bits, 2);
  return fmt;
}

// A RIFF WAVE file of the given chunks (each already framed with putChunk).
inline std::vector<uint8_t> riffWave(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts the "WAVE" tag and the chunks, but not the eight bytes of "RIFF" and the
  // size itself.
  putLe(out, static_cast<uint32_t>(chunks.size() + 4), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

// A WAV file of PCM bytes; with `listChunk` a LIST chunk of odd size sits between "fmt " and "data".
inline std::vector<uint8_t> wavFile(int channels, int rate, int bits, const std::vector<uint8_t>& pcm,
                                    bool listChunk = false) {
  std::vector<uint8_t> chunks;
  putChunk(chunks, "fmt ", fmtChunk(channels, rate, bits));
  // The LIST body is 13 bytes, so putChunk adds a pad byte that a reader must skip to find "data".
  if (listChunk) putChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 1, 0, 0, 0, 'x'});
  putChunk(chunks, "data", pcm);
  return riffWave(chunks);
}

// The bytes are copied in host order, which matches WAV's little-endian samples only on
// little-endian hosts.
inline std::vector<uint8_t> pcmBytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  memcpy(out.data(), samples.data(), out.size());
  return out;
}

// Ogg Vorbis of interleaved 16-bit frames, encoded with libvorbisenc at `quality` (-0.1 to 1).
inline std::vector<uint8_t> oggVorbisFile(const std::vector<int16_t>& samples, int channels, int rate,
                                          float quality = 0.4f) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // An empty result means libvorbisenc refused the channel count, rate or quality.
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // Any fixed serial number works here, since the file holds a single logical stream.
  ogg_stream_init(&stream, 0x50d);
  ogg_page page;
  ogg_packet packet;
  const auto writePage = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, headerComment, headerCode;
  // The three header packets are flushed before any audio, so they end up on pages of their own.
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  while (ogg_stream_flush(&stream, &page)) writePage();

  // Pulls every complete block from the analysis state, encodes it, and writes pages as soon as
  // enough packets fill them.
  const auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) writePage();
      }
    }
  };
  const size_t frames = samples.size() / channels;
  // Feeds at most 1024 frames per call, splitting interleaved samples into per-channel floats
  // scaled by 1/32768 into the range -1 to just under 1.
  for (size_t start = 0; start < frames; start += 1024) {
    const int count = static_cast<int>(std::min<size_t>(1024, frames - start));
    float** buffer = vorbis_analysis_buffer(&dsp, count);
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(start + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&dsp, count);
    drain();
  }
  // Writing zero frames marks the end of the stream, so the last blocks come out; the final flush
  // writes the partly filled page.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page)) writePage();

  // Releases the encoder state in the reverse order of its set-up.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  // The result is true only if every byte was written and fclose also succeeded, since buffered
  // data can still fail to write at close.
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

// An unreadable file gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(file);
  return bytes;
}

// Energy of one frequency in channel `channel` of interleaved frames (Goertzel).
inline double toneEnergy(const int16_t* samples, size_t frames, int channels, int channel, double hz, double rate) {
  // The Goertzel coefficient is 2cos(2*pi*hz/rate); 1000 Hz at 8000 Hz gives about 1.414.
  const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double s0 = samples[i * channels + channel] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The squared magnitude of the single DFT bin at hz, unnormalised, so it grows with the square
  // of the frame count.
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The frequency from `low` to `high` in steps of `step` Hz with the most energy.
inline double strongestTone(const int16_t* samples, size_t frames, int channels, int channel, double rate,
                            double low = 50, double high = 4000, double step = 10) {
  // Starting from -1 lets the first frequency always win; the strict comparison keeps the lower
  // frequency on a tie, and the defaults try 396 frequencies.
  double best = low, bestEnergy = -1;
  for (double hz = low; hz <= high; hz += step) {
    const double energy = toneEnergy(samples, frames, channels, channel, hz, rate);
    if (energy > bestEnergy) {
      bestEnergy = energy;
      best = hz;
    }
  }
  return best;
}

// Largest absolute difference of neighbouring samples of one channel.
inline int largestStep(const int16_t* samples, size_t frames, int channels, int channel) {
  int largest = 0;
  for (size_t i = 1; i < frames; ++i) {
    // The subtraction is done in int, so a jump from -32768 to 32767 gives 65535 without overflow.
    const int step = std::abs(samples[i * channels + channel] - samples[(i - 1) * channels + channel]);
    if (step > largest) largest = step;
  }
  return largest;
}

// Longest run of frames whose channel sample stays within +-`threshold`.
inline size_t longestQuietRun(const int16_t* samples, size_t frames, int channels, int channel, int threshold) {
  size_t longest = 0, run = 0;
  for (size_t i = 0; i < frames; ++i) {
    // A loud sample resets the run: with threshold 10, the samples 0, 5, 20, 3, 2, 1 give runs of
    // 1, 2, 0, 1, 2, 3 and a result of 3.
    run = std::abs(samples[i * channels + channel]) <= threshold ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

}  // namespace soundtest
