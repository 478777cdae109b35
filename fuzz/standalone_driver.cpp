/*
** Runs a fuzz target over files without libFuzzer: each argument is a file or
** a folder of files, fed one at a time to LLVMFuzzerTestOneInput. ctest uses
** it to replay the seed corpora under the sanitizers.
*/
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static int
runFile(const std::filesystem::path &p)
{
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    fprintf(stderr, "cannot read %s\n", p.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}

int
main(int argc, char **argv)
{
  int failures = 0, runs = 0;
  for (int i = 1; i < argc; i++) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (auto &e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) { failures += runFile(e.path()); runs++; }
    } else {
      failures += runFile(p);
      runs++;
    }
  }
  printf("%d inputs replayed\n", runs);
  return failures ? 1 : 0;
}
