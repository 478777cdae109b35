#include "mvtest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

std::string
MvTestBin(void)
{
  const char *b = getenv("MIRVAK_BIN");
  return b ? b : ".";
}

std::string
MvTestFixtures(void)
{
  const char *f = getenv("MIRVAK_FIXTURES");
  return f ? f : "tests/fixtures";
}

std::string
MvTestDir(const std::string &name)
{
  namespace fs = std::filesystem;
  /* one area per process, so test programs run in parallel never share */
  fs::path p = fs::path(MvTestBin()) / "testtmp" / (std::to_string(getpid()) + "-" + name);
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p);
  return p.string();
}

std::string
MvTestReadFile(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void
MvTestWriteFile(const std::string &path, const std::string &bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}
