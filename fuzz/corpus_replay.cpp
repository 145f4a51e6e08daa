// Runs the fuzz target once on every file of the given folders or files, as a
// test in every build: the seed corpus and each crash reproducer kept with its
// fix. A violated invariant aborts with its message.
//
//   fuzz_corpus_replay PATH...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size);

namespace {

bool replay(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz_corpus_replay: cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::filesystem::path> files;
  for (int k = 1; k < argc; ++k) {
    const std::filesystem::path path = argv[k];
    if (std::filesystem::is_directory(path)) {
      for (const auto &entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) {
          files.push_back(entry.path());
        }
      }
    } else {
      files.push_back(path);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: fuzz_corpus_replay PATH...  (no input files found)\n");
    return 1;
  }
  int failed = 0;
  for (const auto &file : files) {
    failed += replay(file) ? 0 : 1;
  }
  std::printf("replayed %zu inputs, %d unreadable\n", files.size() - failed, failed);
  return failed == 0 ? 0 : 1;
}
