// Decoding a 2048x1536 PNG and JPEG, and reading a 50 MB entry from an encrypted archive.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KResourceArchiveZipWriter.h"
#include "platform/KSystem.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536;

// A picture with gradients and some noise, encoded once as `type`.
const std::vector<unsigned char>& encodedPicture(int type) {
  // One cached file per type, so type must be 0 to 7; the first call for a type encodes and later
  // calls return the cached bytes, while a failed encode leaves the entry empty and the next call
  // encodes again.
  static std::vector<unsigned char> files[8];
  std::vector<unsigned char>& file = files[type];
  if (!file.empty()) return file;
  KPixelImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.hasAlpha = type == 3;
  image.pixels = new uint32_t[(size_t)kWidth * kHeight];
  // The fixed seed gives the same noise, and so the same encoded file, on every run.
  std::mt19937 random(7);
  // Alpha is 0xC0 plus (x + y) % 64, so 0xC0 to 0xFF; red is x / 8 (0 to 255 over 2048 columns),
  // green y / 6 (0 to 255 over 1536 rows) and blue 5 random bits.
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      image.pixels[(size_t)y * kWidth + x] = (uint32_t)(0xC0 + (x + y) % 64) << 24 | (uint32_t)(x / 8) << 16 |
                                              (uint32_t)(y / 6) << 8 | (random() & 0x1F);
  unsigned char* data = nullptr;
  size_t size = 0;
  // Only a successful encode fills the cache; the buffer it handed out is freed with delete[]
  // either way.
  if (image.encode(&data, &size, type)) file.assign(data, data + size);
  delete[] data;
  return file;
}

void decodePicture(benchmark::State& state, int type) {
  const std::vector<unsigned char>& file = encodedPicture(type);
  for (auto _ : state) {
    KPixelImage image;
    if (!image.decode(type, file.data(), file.size())) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels);
  }
  // Throughput counts the decoded pixels, 2048 x 1536 x 4 = 12,582,912 bytes per iteration, not
  // the size of the file.
  state.SetBytesProcessed(state.iterations() * (int64_t)kWidth * kHeight * 4);
}

// Type 3 is the only one the source picture gets alpha for; type 1 reuses the same pixels without
// it.
void BM_DecodePng(benchmark::State& state) { decodePicture(state, 3); }
void BM_DecodeJpeg(benchmark::State& state) { decodePicture(state, 1); }

// 50 << 20 = 52,428,800 bytes, which the read must return in full.
constexpr size_t kEntrySize = 50u << 20;

// An archive holding a 50 MB entry of moderately compressible bytes, encrypted with a throwaway key;
// written once per run and removed at exit.
struct EncryptedArchive {
  // A random number in the file name and in the key gives each run its own archive and key.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("ho_bench_" + std::to_string(std::random_device{}()) + ".pak");
  std::string key = std::to_string(std::random_device{}()) + "-bench";
  bool written = false;
  EncryptedArchive() {
    std::vector<unsigned char> bytes(kEntrySize);
    std::mt19937 random(11);
    // Letters come from a 16-letter set and every 97th byte (i = 0, 97, 194, ...) is raised by
    // one; seed 11 keeps the bytes the same each run.
    for (size_t i = 0; i < kEntrySize; i++) bytes[i] = (unsigned char)("abcdefghijklmnop"[random() & 15] + (i % 97 == 0));
    KResourceArchiveZipWriter writer;
    // The && chain stops at the first step that fails, leaving written false.
    written = writer.create(path.c_str()) &&
              writer.addFile("data/big.bin", bytes.data(), bytes.size(), key.c_str(), 1700000000) && writer.close();
  }
  ~EncryptedArchive() { std::filesystem::remove(path); }
};

void BM_ReadEncryptedEntry(benchmark::State& state) {
  // Static, so the 50 MB archive is built on the first call only and its destructor removes the
  // file at program exit.
  static EncryptedArchive archive;
  initDirectArchive();
  unmountArchives();
  // A write or mount failure skips the benchmark before any timed read.
  if (!archive.written || mountArchive(archive.path.c_str(), archive.key.c_str()) != K_RES_OK) {
    state.SkipWithError("cannot write or mount the archive");
    return;
  }
  for (auto _ : state) {
    char* data = nullptr;
    uint32_t got = 0;
    // A short read counts as a failure; every returned buffer is freed with delete[] inside the
    // loop.
    if (!readWholeResource("data/big.bin", &data, &got) || got != kEntrySize) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data);
    delete[] data;
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)kEntrySize);
  unmountArchives();
}

BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEncryptedEntry)->Unit(benchmark::kMillisecond);

}  // namespace
