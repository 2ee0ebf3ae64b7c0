// Runs a harness over files and folders of inputs without the fuzzing engine, so that the seed corpora are
// regression tests of every build. Every harness is linked in, its entry point renamed hoFuzz_<Reader>; the
// first argument names the harness, the others are files or folders (every file inside, in name order);
// arguments starting with '-' are the fuzzing engine's options and are ignored.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define HO_FUZZ_HARNESS(reader) extern "C" int hoFuzz_##reader(const uint8_t* data, size_t size);
#include "FuzzHarnesses.inc"
#undef HO_FUZZ_HARNESS

namespace {

using Harness = int (*)(const uint8_t* data, size_t size);

struct NamedHarness {
  const char* name;
  Harness run;
};

const NamedHarness kHarnesses[] = {
#define HO_FUZZ_HARNESS(reader) {#reader, hoFuzz_##reader},
#include "FuzzHarnesses.inc"
#undef HO_FUZZ_HARNESS
};

bool runFile(Harness harness, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "input %s (%zu bytes)\n", path.c_str(), bytes.size());
  // A copy of exactly the input's size, so that a read past its end is seen by the address checker.
  std::vector<uint8_t> input(bytes.begin(), bytes.end());
  uint8_t* data = input.empty() ? nullptr : input.data();
  harness(data, input.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Harness harness = nullptr;
  if (argc > 1)
    for (const NamedHarness& named : kHarnesses)
      if (std::strcmp(named.name, argv[1]) == 0) harness = named.run;
  if (!harness) {
    std::fprintf(stderr, "usage: %s HARNESS [FILE|FOLDER]...; harnesses:", argv[0]);
    for (const NamedHarness& named : kHarnesses) std::fprintf(stderr, " %s", named.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  int ran = 0;
  bool ok = true;
  for (int i = 2; i < argc; i++) {
    const std::string argument = argv[i];
    if (argument.rfind("-", 0) == 0) continue;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(argument)) {
      for (const auto& entry : std::filesystem::directory_iterator(argument))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(argument);
    }
    for (const auto& file : files) {
      ok = runFile(harness, file) && ok;
      ran++;
    }
  }
  std::printf("%d inputs run\n", ran);
  return ok && ran > 0 ? 0 : 1;
}
