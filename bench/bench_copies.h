/* What the benchmarks of the transformed copies share: the start-up of the
** core with the prepared data folder, and a copy made as mvconvert makes it. */
#ifndef BENCH_COPIES_H
#define BENCH_COPIES_H

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/ch_init.h"
#include "convert/ch_cnvrt.h"
#include "shell/ch_prog.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

/* Starts what a copy needs once: the dictionaries of $MIRVAK_DATA, or else
** of the prepared data folder beside this program (build/MirvakData), and
** the headless platform, with long jobs run inline; false when no prepared
** data folder is found. */
static inline bool
BenchCopiesReady(void)
{
  static int ready = -1;
  if (ready >= 0) return ready;
  if (getenv("MIRVAK_DATA") == nullptr) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, (size_t)n) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1) + "MirvakData";
    setenv("MIRVAK_DATA", dir.c_str(), 1);
  }
  std::string db = std::string(getenv("MIRVAK_DATA")) + "/M4DB/cidian.mirvakdb";
  setenv("MIRVAK_PLATFORM", "headless", 0);
  ready = access(db.c_str(), R_OK) == 0 && MirvakStartCore(CORE_PATH | CORE_TREE | CORE_STORE | CORE_DICT) == MV_OK;
  if (ready) ProgressRunInline(MV_SET_TRUE);
  return ready;
}

/* The quick transformation code of text, as mvconvert makes it (for
** segmentation, the preferred division alone, as a pinyin copy divides):
** the result's text. */
static inline std::string
BenchCopy(const std::string &text, TransformationCode code)
{
  Wenjian *src = WjTemp(), *dst = WjTemp();
  WjAppend(src, text.data(), (WjPos)text.size());
  SetCurrentTransformByNumber(code);
  SetQuickPinyinAutoMode(1);
  XformOptions xf = {};
  if (code == MTC_SEGMENT_HANZI) {
    xf = {src, dst, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_SEGMENT_HANZI};
    MakeSegmentedCopy(&xf, 1, 0);
  } else {
    ReallyMakeTransformedCopy(src, dst, &xf);
  }
  SetQuickPinyinAutoMode(0);
  std::string out((size_t)WjNBytes(dst) + 1, '\0');
  WjGoToTop(dst);
  out.resize((size_t)TwxtRead(WjText(dst), out.data(), WjNBytes(dst), WjNBytes(dst) + 1));
  WjFree(src);
  WjFree(dst);
  return out;
}

#endif /* BENCH_COPIES_H */
