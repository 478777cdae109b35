/*
** mvconvert: one transformation of "Make Transformed Copy", run inline from
** standard input to standard output.
**
**   mvconvert CODE        CODE: the number (1 simple forms, 0 full forms,
**                         6 segmentation, 7 pinyin, 8 {hanzi|pinyin}, 18
**                         sort, ...) or the name ("SIMPLE_FORM",
**                         "MTC_SIMPLE_FORM") or the menu text
**   mvconvert --list      the transformations, one "code<TAB>name<TAB>text"
**   mvconvert --best 6    segmentation with the preferred division only (no
**                         fix notation), as a pinyin copy segments
**   mvconvert --yibu 8    a pinyin copy (7 or 8) with the tone change of yi
**                         and bu, as the program makes it with that option on
**   mvconvert --ask 8     a pinyin copy (7 or 8) that shows every reading of
**                         a word in fix notation, as the program makes it
**                         when the segmentation is not shown first
**
** The exports of {hanzi|pinyin} text write their text (HTML 9, CJK-LaTeX
** 10, column 11, Lilypond 20, LyX 32, Title Case 48, flat 52); the office
** document (29) writes the whole .odt file to standard output.
**
** The dictionaries are those of the data folder ($MIRVAK_DATA, as for the
** program). Pinyin copies take the most likely reading of each word without
** asking, as the quick transformation does. Exit status 0; 1 when the
** output is degraded (a dictionary or table the transformation reads is
** missing, damaged or does not match: the reports are on standard error) or
** cannot be written; 2 on a usage error or an unknown code.
*/
#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "app/ch_init.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "convert/ch_cnvrt.h"
#include "convert/ch_xport.h"
#include "dict/ch_dict.h"
#include "plat.h"
#include "shell/ch_prog.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const char USAGE[] = "usage: mvconvert [--best] [--yibu] [--ask] CODE < in > out\n       mvconvert --list\n";

int
main(int argc, char **argv)
{
  MVBool best = 0, yibu = 0, ask = 0;
  for (; argc > 2 && strncmp(argv[1], "--", 2) == 0; argv++, argc--) {
    if (strcmp(argv[1], "--best") == 0) best = 1;
    else if (strcmp(argv[1], "--yibu") == 0) yibu = 1;
    else if (strcmp(argv[1], "--ask") == 0) ask = 1;
    else break;
  }
  if (argc != 2) {
    fputs(USAGE, stderr);
    return 2;
  }
  if (strcmp(argv[1], "--list") == 0) {
    for (int i = 0; i < NumTransformations(); i++)
      printf("%d\t%s\t%s\n", (int)TransformCode(i), TransformName(i), TransformDescription(i));
    return 0;
  }
  int row = FindTransformation(argv[1]);
  if (row < 0) {
    fprintf(stderr, "mvconvert: no transformation \"%s\"\n", argv[1]);
    fputs(USAGE, stderr);
    return 2;
  }
  setenv("MIRVAK_PLATFORM", "headless", 0);
  SorrySetEchoName("mvconvert");
  if (MirvakStartCore(0) != MV_OK) {
    fputs("mvconvert: the platform cannot start\n", stderr);
    return 1;
  }
  if (MirvakStartCore(CORE_PATH | CORE_TREE | CORE_STORE | CORE_DICT) != MV_OK) {
    fputs("mvconvert: the block store cannot be opened\n", stderr);
    return 1;
  }
  /* the Big5 and GB tables, as the program reads them at start-up: the
  ** CJK-LaTeX writer puts a character that only the other script's table
  ** has into that script's font */
  bool wantsTables = TransformCode(row) == MTC_PINYIN_TEX;
  if (wantsTables) FFInitialize();
  /* what is wrong with the data folder matters when the work reads it */
  int folderErrors = SorryErrorCount();
  u32 opensBefore = MirvakTreeOpenAttempts();
  ProgressRunInline(MV_SET_TRUE);
  CfgOptionYibuSandhi(yibu ? MV_SET_TRUE : MV_SET_FALSE);
  std::string in;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) in.append(buf, n);
  int rc = 0;
  Wenjian *src = WjTemp(), *dst = WjTemp();
  if (src == nullptr || dst == nullptr || WjAppend(src, in.data(), (WjPos)in.size()) != MV_OK) {
    fputs("mvconvert: the text does not fit in memory\n", stderr);
    rc = 1;
  } else {
    SetCurrentTransform(TransformDescription(row));
    SetQuickPinyinAutoMode(1);
    XformOptions xf = {};
    std::string odt;
    if (TransformCode(row) == MTC_PINYIN_OPENOFFICE) {
      std::string content;
      OpenOfficeContentText(in, &content);
      OpenOfficeContainer(content, &odt); /* binary: written as it is, below */
    } else if (ask && (TransformCode(row) == MTC_PINYIN_TRANSC || TransformCode(row) == MTC_PINYIN_HANZI)) {
      /* the hidden segmentation into a scratch copy, then the copy with
      ** the readings shown; a text already segmented (it begins with "|")
      ** or of one character is read as it is, as the program reads it */
      int firstLen = 0;
      if (!in.empty()) ZiNumberLen(in.c_str(), &firstLen);
      MVBool asItIs = !in.empty() && (in[0] == '|' || in.size() <= (size_t)(firstLen > 0 ? firstLen : 1) + 2);
      Wenjian *seg = WjTemp();
      MVBool hide = CfgOptionHideAmbiguities(MV_ASK);
      CfgOptionHideAmbiguities(MV_SET_FALSE);
      SetQuickPinyinAutoMode(0);
      XformOptions sx = {src, seg, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_SEGMENT_HANZI};
      if (seg != nullptr && asItIs) WjAppend(seg, in.data(), (WjPos)in.size());
      else if (seg != nullptr) MakeSegmentedCopy(&sx, 1, 0);
      XformOptions px = {seg, dst, 0, seg != nullptr ? WjNBytes(seg) : 0, 0, nullptr, 0, 0, (TransformationCode)TransformCode(row)};
      MVBool keep = TransformCode(row) == MTC_PINYIN_HANZI;
      if (seg != nullptr) ReallyMakePinyinCopy(&px, keep, !keep);
      CfgOptionHideAmbiguities(hide ? MV_SET_TRUE : MV_SET_FALSE);
      if (seg) WjFree(seg);
    } else if (best && TransformCode(row) == MTC_SEGMENT_HANZI) {
      XformOptions sx = {src, dst, 0, WjNBytes(src), 0, nullptr, 0, 0, MTC_SEGMENT_HANZI};
      MakeSegmentedCopy(&sx, 1, 0);
    } else {
      ReallyMakeTransformedCopy(src, dst, &xf);
    }
    SetQuickPinyinAutoMode(0);
    WjPos len = WjNBytes(dst);
    std::string out((size_t)len + 1, '\0');
    WjGoToTop(dst);
    out.resize((size_t)TwxtRead(WjText(dst), &out[0], len, len + 1));
    if (!odt.empty()) out = odt;
    if (fwrite(out.data(), 1, out.size(), stdout) != out.size() || fflush(stdout) != 0) rc = 1;
  }
  /* a report (an unreadable dictionary, stamps that do not match) means
  ** the copy lacks what the data would have given it */
  bool readData = MirvakTreeOpenAttempts() != opensBefore;
  if (rc == 0 && wantsTables && !(FFGBAvailable() && FFBig5Available())) {
    fputs("mvconvert: the output is incomplete: the Big5 and GB code tables could not be read\n", stderr);
    rc = 1;
  }
  if (rc == 0 && (SorryErrorCount() > folderErrors || (readData && folderErrors > 0))) {
    fputs("mvconvert: the output is incomplete: the data folder's files could not all be read (see above)\n", stderr);
    rc = 1;
  }
  if (src) WjFree(src);
  if (dst) WjFree(dst);
  BlwckFinish();
  MirvakTreeFinish();
  return rc;
}
