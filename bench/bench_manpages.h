/* The text the benchmarks run on: the lines of Debian's manpages-zh. */
#ifndef BENCH_MANPAGES_H
#define BENCH_MANPAGES_H

#include <algorithm>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/ch_zinum.h"
#include "plat.h"

/* The lines holding hanzi of every man page of a language ("zh_CN" or
** "zh_TW"), sections 1 to 8 and their files in name order, without their
** line feeds; none when manpages-zh is not installed. */
static inline std::vector<std::string>
BenchManLines(const char *lang)
{
  std::vector<std::string> lines;
  for (int sec = 1; sec <= 8; sec++) {
    std::string dir = std::string("/usr/share/man/") + lang + "/man" + std::to_string(sec);
    std::vector<std::string> names;
    plat_dir_list(dir.c_str(), [](const char *name, MVBool, void *d) {
      ((std::vector<std::string> *)d)->push_back(name);
      return 1;
    }, &names);
    std::sort(names.begin(), names.end());
    for (auto &n : names) {
      gzFile f = gzopen((dir + "/" + n).c_str(), "rb");
      if (f == nullptr) continue;
      char buf[4096];
      while (gzgets(f, buf, sizeof buf) != nullptr) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        for (const char *q = line.c_str(); *q;)
          if (ZinIsCJK(ZiNumberAdvance(&q))) {
            lines.push_back(line);
            break;
          }
      }
      gzclose(f);
    }
  }
  return lines;
}

#endif /* BENCH_MANPAGES_H */
