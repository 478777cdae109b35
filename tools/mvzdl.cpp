/*
** mvzdl: makes and inspects the store of character descriptions.
**
**   mvzdl import STORE FILE        reads ZDL text (one or more <zdl> elements)
**                                  and stores each description; the store is
**                                  made when it does not exist
**   mvzdl show STORE CHAR          prints the description as ZDL, its stroke
**                                  count and its stroke classes
**   mvzdl check STORE --unihan FILE [--source SRC]
**                                  counts: every description decodes and has
**                                  strokes; agreement with kTotalStrokes; with
**                                  the source, every count equals its medians
**   mvzdl check STORE --pixels --source SRC
**                                  geometry: every stroke drawn as a one-pixel
**                                  centre line at 256 pixels lies at least 90%
**                                  inside that stroke's source outline; lists
**                                  the characters and strokes that do not, and
**                                  fails when fewer than 95% of the characters
**                                  pass
**   mvzdl inkcompare DATA CHARS [--font FONT] [--rows R,R,..] [--pairs DIR] [--every]
**                                  draws each CJK character of the text file
**                                  CHARS (Text/mostused.mirvak: the 3,000 most
**                                  used) from its description in DATA's store
**                                  and from the outline font FONT ("path" or
**                                  "path%00family"; AR PL UMing CN by
**                                  default) as a text row of each height
**                                  (30, 38 and 54 pixels by default) draws it,
**                                  compares their ink (mvzdl_ink.h), lists
**                                  those that differ grossly (each pair as a
**                                  PGM into DIR; with --every, every pair)
**                                  and fails when any does
**   mvzdl build SRC STORE --unihan FILE [--xml OUT]
**                                  builds the store from stroke medians (one
**                                  JSON file per character in SRC), fitting
**                                  each median to a stroke type and keeping
**                                  its centre line inside the stroke's
**                                  outline where the file has one (mvzdl_fit)
**
** FILE is Unihan text with kTotalStrokes (and kRSUnicode) lines. The JSON is
** read as data only. Every description goes out as ZDL text and back in
** through the program's own reader before it is stored, so the store holds
** exactly what the reader makes of the text.
*/
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_bihua.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_font.h"
#include "zdl/ch_zz.h"

#include FT_OUTLINE_H

#include "mvtool_out.h"
#include "mvzdl_fit.h"
#include "mvzdl_ink.h"
#include "base/ch_cfg.h"
#include "base/ch_path.h"

namespace {

const char *USAGE =
    "usage: mvzdl import STORE FILE\n"
    "       mvzdl show STORE CHAR\n"
    "       mvzdl check STORE --unihan FILE [--source SRC]\n"
    "       mvzdl check STORE --pixels --source SRC\n"
    "       mvzdl inkcompare DATA CHARS [--font FONT] [--rows R,R,..] [--pairs DIR] [--every]\n"
    "       mvzdl build SRC STORE --unihan FILE [--xml OUT]\n"
    "       mvzdl radforms CJKRADICALS EQUIVALENTS OUT [--unihan FILE]\n"
    "       mvzdl bushou RADFORMS UNIHAN OUT\n"
    "       mvzdl strokeindex FOLDER\n";

int
failed(const std::string &what)
{
  std::fprintf(stderr, "mvzdl: %s\n", what.c_str());
  return 1;
}

bool
readWhole(const std::string &path, std::string *out)
{
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

/* Opens the store at path (an empty one when the file does not exist) and
** makes it the loaded one, so that component look-ups see it. */
BinZDL *
openStore(const std::string &path, bool mustExist)
{
  FILE *f = std::fopen(path.c_str(), "rb");
  BinZDL *s;
  if (f == nullptr) {
    if (mustExist) return nullptr;
    s = LoadBinZdlFile(nullptr, nullptr, 0);
  } else {
    s = LoadBinZdlFile(f, nullptr, 0);
    std::fclose(f);
  }
  if (s != nullptr) SetTheBinZdl(s);
  return s;
}

std::string
utf8(ZiNum z)
{
  char b[8];
  int n = ZinToMBC(z, b);
  return std::string(b, n > 0 ? (size_t)n : 0);
}

/* ---- ZDL text of a description -------------------------------------------- */

std::string
pointsText(const XYByte *xy, u32 n)
{
  std::string s;
  for (u32 i = 0; i < n; i++) {
    if (i) s += ' ';
    s += std::to_string(xy[2 * i]) + "," + std::to_string(xy[2 * i + 1]);
  }
  return s;
}

/* Radical bytes back as the attribute's letters. */
std::string
radicalText(const uc *b, size_t n)
{
  std::string s;
  for (size_t i = 0; i < n; i++) {
    uc c = b[i];
    if (c >= 1 && c <= 151) s += "D" + std::to_string(c);
    else if (c >= 152 && c <= 199) s += "X" + std::to_string(c - 150);
    else if (c >= 201 && c <= 250) s += "Z" + std::to_string(c - 200);
    else if (c == 251) s += "Q";
    else if (c == 253) s += "M";
    else if (c == 252 && i + 1 < n) s += "K" + std::to_string(b[++i]);
    else break;
  }
  return s;
}

const char *HEADS[] = {"", "cut", "corner", "vertical"};
const char *TAILS[] = {"", "cut", "long"};

std::string
zdlText(const Miaomiao *mm)
{
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04lX", (unsigned long)mm->zin);
  std::string s = "<zdl char='" + utf8(mm->zin) + "' uni='" + hex + "'";
  if (mm->var) s += " variant='" + std::to_string(mm->var) + "'";
  if (mm->scaled) s += " points='" + pointsText(mm->scalexy, 2) + "'";
  if (mm->radInfoLen) s += " radical='" + radicalText(mm->radInfo, mm->radInfoLen) + "'";
  s += ">\n";
  for (const Noodle *noo = mm->noodleCount ? &mm->noo : nullptr; noo != nullptr; noo = noo->next) {
    if (noo->isStroke) {
      s += "\t<stroke type='" + std::string(MMStrokeName(noo->strokeType)) + "' points='" +
           pointsText(noo->xy, noo->nPoints) + "'";
      if (noo->head > 0 && noo->head < 4) s += std::string(" head='") + HEADS[noo->head] + "'";
      if (noo->tail > 0 && noo->tail < 3) s += std::string(" tail='") + TAILS[noo->tail] + "'";
      if (noo->pathData) s += std::string(" path='") + noo->pathData + "'";
      s += "/>\n";
    } else {
      std::snprintf(hex, sizeof hex, "%04lX", (unsigned long)noo->compZin);
      s += "\t<comp char='" + utf8(noo->compZin) + "' uni='" + hex + "'";
      if (noo->compVar) s += " variant='" + std::to_string(noo->compVar) + "'";
      s += " points='" + pointsText(noo->xy, 2) + "'/>\n";
    }
  }
  return s + "</zdl>\n";
}

/* Reads one <zdl> element of text into the store; the reader's status. */
MVStatus
storeZdl(BinZDL *s, const std::string &text, ZiNum *zin)
{
  Miaomiao *mm = NewEmptyMiaomiao();
  if (mm == nullptr) return MV_ERR_MEM_FULL;
  MVStatus st = ConvertXmlStringToMiaomiao(text.c_str(), mm);
  *zin = mm->zin;
  if (st == MV_OK) st = SaveMiaomiaoToBinZDL(mm, s);
  FreeMiaomiao(mm);
  return st;
}

int
cmdImport(const std::string &storePath, const std::string &file)
{
  std::string text;
  if (!readWhole(file, &text)) return failed("cannot read " + file);
  BinZDL *s = openStore(storePath, false);
  if (s == nullptr) return failed("Can't load BinZDL: " + storePath);
  int stored = 0, errors = 0;
  for (size_t at = 0;;) {
    size_t start = text.find("<zdl", at);
    if (start == std::string::npos) break;
    size_t end = text.find("</zdl>", start);
    if (end == std::string::npos) {
      std::fprintf(stderr, "mvzdl: %s: a <zdl> element is not closed\n", file.c_str());
      errors++;
      break;
    }
    end += 6;
    ZiNum z = 0;
    MVStatus st = storeZdl(s, text.substr(start, end - start), &z);
    if (st == MV_OK)
      stored++;
    else {
      std::fprintf(stderr, "mvzdl: %s: U+%04lX: %s\n", file.c_str(), (unsigned long)z, MVStatusMessage(st));
      errors++;
    }
    at = end;
  }
  if (errors > 0) return failed("nothing written: " + std::to_string(errors) + " description(s) refused");
  plat_replace_leftovers(storePath.c_str(), 1, nullptr, nullptr); /* what a killed run left */
  errno = 0;
  MVStatus st = SaveBinZdlFilePath(s, storePath.c_str());
  if (st != MV_OK)
    return failed("cannot write " + storePath + ": " + (errno ? std::strerror(errno) : MVStatusMessage(st)));
  std::printf("stored %d\n", stored);
  return 0;
}

int
cmdShow(const std::string &storePath, const std::string &chr)
{
  if (openStore(storePath, true) == nullptr) return failed("Can't load BinZDL: " + storePath);
  const char *p = chr.c_str();
  ZiNum z = ZiNumberAdvance(&p);
  VarSel v = 0;
  if (*p) {
    ZiNum next = ZiNumberAdvance(&p);
    if (next >= VARSEL_ZIN_BASE && next <= VARSEL_ZIN_BASE + VARSEL_MAX_IN_TEXT) v = next - VARSEL_ZIN_BASE;
  }
  Miaomiao *mm = NewMiaomiaoFromZinVar(z, v);
  if (mm == nullptr) return failed("no description of " + chr);
  std::fputs(zdlText(mm).c_str(), stdout);
  uc classes[256];
  size_t n = MMStrokeFiveTypesMiaomiao(mm, classes, sizeof classes);
  std::string digits;
  for (size_t i = 0; i < n; i++) digits += (char)('1' + classes[i]);
  std::printf("strokes %zu\nclasses %s\n", GetStrokeCountFromMiaomiao(mm), digits.c_str());
  FreeMiaomiao(mm);
  return 0;
}

/* ---- Unihan ------------------------------------------------------------------ */

struct Unihan {
  std::unordered_map<ZiNum, int> totalStrokes; /* first value */
};

bool
readUnihan(const std::string &path, Unihan *u)
{
  FILE *f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "U+", 2) != 0) continue;
    char *tab = std::strchr(line, '\t');
    if (tab == nullptr || std::strncmp(tab + 1, "kTotalStrokes\t", 14) != 0) continue;
    ZiNum z = (ZiNum)std::strtoul(line + 2, nullptr, 16);
    u->totalStrokes[z] = std::atoi(tab + 15);
  }
  std::fclose(f);
  return !u->totalStrokes.empty();
}

/* ---- Source ---------------------------------------------------------------- */

/* The JSON files of the source folder by character. */
bool
listSource(const std::string &dir, std::map<ZiNum, std::string> *files)
{
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (struct dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
    std::string stem = name.substr(0, name.size() - 5);
    const char *p = stem.c_str();
    ZiNum z = ZiNumberAdvance(&p);
    if (*p != 0 || !ZinCanHaveZdlDescription(z)) continue;
    (*files)[z] = dir + "/" + name;
  }
  closedir(d);
  return true;
}

int
cmdCheck(const std::string &storePath, const std::string &unihanPath, const std::string &source)
{
  BinZDL *s = openStore(storePath, true);
  if (s == nullptr) return failed("Can't load BinZDL: " + storePath);
  Unihan u;
  if (!readUnihan(unihanPath, &u)) return failed("no kTotalStrokes in " + unihanPath);
  std::map<ZiNum, std::string> files;
  if (!source.empty() && !listSource(source, &files)) return failed("cannot read " + source);
  long records = 0, empty = 0, withTotal = 0, agree = 0, srcTotal = 0, srcAgree = 0, mismatch = 0, inSource = 0;
  for (ZiNum z = s->minZin; s->minZin <= s->maxZin && z <= s->maxZin; z = NextZinCharacter(z)) {
    VarSel v;
    if (GetFirstVarWithDescription(s, z, &v) != MV_OK) continue;
    do {
      records++;
      size_t n = GetStrokeCountFromZinVar(z, v);
      if (n == 0) {
        empty++;
        std::fprintf(stderr, "mvzdl: U+%04lX V=%lu: no strokes\n", (unsigned long)z, (unsigned long)v);
        continue;
      }
      if (v != 0) continue;
      auto t = u.totalStrokes.find(z);
      if (t != u.totalStrokes.end()) {
        withTotal++;
        if ((int)n == t->second) agree++;
      }
      auto f = files.find(z);
      if (f != files.end()) {
        std::string json;
        MvzdlSource src;
        inSource++;
        if (readWhole(f->second, &json) && MvzdlParseSource(json, &src) && src.medians.size() != n) {
          mismatch++;
          std::fprintf(stderr, "mvzdl: %s: %zu strokes, the source has %zu\n", utf8(z).c_str(), n,
                       src.medians.size());
        }
      }
    } while (GetNextVarWithDescription(s, z, &v) == MV_OK);
  }
  for (auto &f : files) {
    auto t = u.totalStrokes.find(f.first);
    std::string json;
    MvzdlSource src;
    if (t == u.totalStrokes.end() || !readWhole(f.second, &json) || !MvzdlParseSource(json, &src)) continue;
    srcTotal++;
    if ((int)src.medians.size() == t->second) srcAgree++;
  }
  std::printf("descriptions %ld, without strokes %ld\n", records, empty);
  std::printf("agree with kTotalStrokes %ld of %ld (%.1f%%)\n", agree, withTotal,
              withTotal ? 100.0 * agree / withTotal : 0.0);
  bool ok = empty == 0;
  if (!files.empty()) {
    double ours = withTotal ? (double)agree / withTotal : 0, theirs = srcTotal ? (double)srcAgree / srcTotal : 0;
    std::printf("source agrees with kTotalStrokes %ld of %ld (%.1f%%)\n", srcAgree, srcTotal, 100.0 * theirs);
    std::printf("counts unlike the source's medians %ld of %ld\n", mismatch, inSource);
    /* agreement is judged as shown, to a tenth of a percent */
    ok = ok && mismatch == 0 && std::lround(ours * 1000) >= std::lround(theirs * 1000);
  }
  return ok ? 0 : 1;
}

/* ---- Pixel check ------------------------------------------------------------ */

int
cmdCheckPixels(const std::string &storePath, const std::string &source)
{
  BinZDL *s = openStore(storePath, true);
  if (s == nullptr) return failed("Can't load BinZDL: " + storePath);
  std::map<ZiNum, std::string> files;
  if (!listSource(source, &files)) return failed("cannot read " + source);
  FT_Library lib;
  MvzdlPen pen;
  if (const char *why = MvzdlPenOpen(&pen, &lib)) return failed(why);
  long chars = 0, passed = 0, strokesChecked = 0, strokesPassed = 0;
  MvzdlCover cover;
  for (auto &f : files) {
    ZiNum z = f.first;
    std::string json;
    MvzdlSource src;
    if (!ZinVarExistsInBinZDL(z, 0) || !readWhole(f.second, &json) || !MvzdlParseSource(json, &src)) continue;
    Miaomiao *mm = NewMiaomiaoFromZinVar(z, 0);
    if (mm == nullptr) continue;
    size_t n = GetStrokeCountFromMiaomiao(mm);
    if (n == 0 || n != src.outlines.size()) {
      FreeMiaomiao(mm);
      continue;
    }
    chars++;
    std::string bad;
    for (size_t i = 0; i < n; i++) {
      CoCo cc = MvzdlPenContext(&pen);
      MVStatus st = StrokeMiaomiaoAZ(mm, &cc, 0, i, i, 0);
      bool filled = MvzdlFillOutline(lib, src.outlines[i], &cover);
      long ink, inside;
      MvzdlCountLine(&pen, cover, 0, MVZDL_PIXELS - 1, &ink, &inside);
      strokesChecked++;
      if (st == MV_OK && filled && ink > 0 && inside * 10 >= ink * 9) {
        strokesPassed++;
      } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %zu (%ld%%)", i + 1, ink ? inside * 100 / ink : 0L);
        bad += buf;
      }
    }
    if (bad.empty()) passed++;
    else std::fprintf(stderr, "mvzdl: %s: strokes outside their outline:%s\n", utf8(z).c_str(), bad.c_str());
    FreeMiaomiao(mm);
  }
  MvzdlPenClose(&pen);
  std::printf("characters %ld, all strokes inside their outlines %ld (%.1f%%)\n", chars, passed,
              chars ? 100.0 * passed / chars : 0.0);
  std::printf("strokes %ld, inside %ld (%.1f%%)\n", strokesChecked, strokesPassed,
              strokesChecked ? 100.0 * strokesPassed / strokesChecked : 0.0);
  return chars > 0 && passed * 100 >= chars * 95 ? 0 : 1;
}

/* ---- Descriptions against an outline font --------------------------------- */

int
cmdInkCompare(const std::string &data, const std::string &charsPath, const std::string &font,
              const std::string &rowsText, const std::string &pairs, bool every)
{
  std::string text;
  if (!readWhole(charsPath, &text)) return failed("cannot read " + charsPath);
  std::vector<MVXYi> rows;
  for (const char *p = rowsText.c_str(); *p;) {
    char *end;
    long r = std::strtol(p, &end, 10);
    if (end == p || r < 8 || r > 400) return failed("row heights: " + rowsText);
    rows.push_back((MVXYi)r);
    p = *end == ',' ? end + 1 : end;
  }
  setenv("MIRVAK_DATA", data.c_str(), 1);
  InitializePath(nullptr);
  std::string spec = font;
  size_t sep = spec.find("%00");
  std::string path = sep == std::string::npos ? spec : spec.substr(0, sep);
  if (SetMirvakFreetypeNameHanzi(spec.c_str()) != MV_OK) return failed("font name: " + font);
  FontInitialize();
  if (!FontStrokesAvailable()) return failed("no description store in " + data);
  char inUse[600];
  if (GetMirvakFreetypeNameHanzi(inUse, sizeof inUse) != MV_OK || std::string(inUse).find(path) != 0)
    return failed("cannot open the font " + font);
  std::vector<ZiNum> chars;
  std::unordered_set<ZiNum> seen;
  for (const char *p = text.c_str(); *p;) {
    ZiNum z = ZiNumberAdvance(&p);
    if (ZinIsCJK(z) && seen.insert(z).second) chars.push_back(z);
  }
  long undescribed = 0, noGlyph = 0, gross = 0;
  std::vector<ZiNum> compared;
  for (ZiNum z : chars) {
    if (!ZinVarExistsInBinZDL(z, 0)) undescribed++;
    else if (!HanziFaceHasZin(z)) noGlyph++;
    else compared.push_back(z);
  }
  std::vector<double> strays, missings, blots;
  std::map<ZiNum, std::string> worst;
  for (MVXYi r : rows) {
    for (ZiNum z : compared) {
      MvzdlInk d = MvzdlDrawCell(z, r, false), g = MvzdlDrawCell(z, r, true);
      MvzdlInkScore sc = MvzdlCompareInk(d, g);
      strays.push_back(sc.stray);
      missings.push_back(sc.missing);
      if (r >= MVZDL_BLOT_ROWHI) blots.push_back(sc.blotted);
      if (!pairs.empty() && (every || sc.gross())) {
        char name[64];
        std::snprintf(name, sizeof name, "/%04X-%d.pgm", (unsigned)z, (int)r);
        MvzdlWritePair(pairs + name, d, g);
      }
      if (!sc.gross()) continue;
      char buf[120];
      std::snprintf(buf, sizeof buf, " %d: stray %.0f%%, missing %.0f%%, blotted %.0f%%", (int)r, 100 * sc.stray,
                    100 * sc.missing, 100 * sc.blotted);
      worst[z] += buf;
    }
  }
  for (ZiNum z : compared)
    if (worst.count(z)) {
      gross++;
      std::printf("%s U+%04X%s\n", utf8(z).c_str(), (unsigned)z, worst[z].c_str());
    }
  auto share = [](std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[(size_t)(q * (double)(v.size() - 1))];
  };
  std::printf("characters %zu: compared %zu, without description %ld, without glyph %ld\n", chars.size(),
              compared.size(), undescribed, noGlyph);
  std::printf("stray ink: median %.1f%%, 99th percentile %.1f%%, largest %.1f%%\n", 100 * share(strays, 0.5),
              100 * share(strays, 0.99), 100 * share(strays, 1));
  std::printf("missing ink: median %.1f%%, 99th percentile %.1f%%, largest %.1f%%\n", 100 * share(missings, 0.5),
              100 * share(missings, 0.99), 100 * share(missings, 1));
  std::printf("blotted ink: median %.1f%%, 99th percentile %.1f%%, largest %.1f%%\n", 100 * share(blots, 0.5),
              100 * share(blots, 0.99), 100 * share(blots, 1));
  std::printf("differing grossly at some row height: %ld\n", gross);
  return !compared.empty() && gross == 0 ? 0 : 1;
}

/* ---- Build ---------------------------------------------------------------- */

int
cmdBuild(const std::string &srcDir, const std::string &storePath, const std::string &unihanPath,
         const std::string &xmlPath)
{
  std::map<ZiNum, std::string> files;
  if (!listSource(srcDir, &files) || files.empty()) return failed("no character files in " + srcDir);
  Unihan u;
  if (!readUnihan(unihanPath, &u)) return failed("no kTotalStrokes in " + unihanPath);
  FT_Library lib;
  MvzdlPen pen;
  if (const char *why = MvzdlPenOpen(&pen, &lib)) return failed(why);
  MvzdlCover cover;
  std::vector<MvzdlChar> chars;
  std::vector<std::string> unfitted;
  for (auto &f : files) {
    std::string json;
    MvzdlSource src;
    if (!readWhole(f.second, &json) || !MvzdlParseSource(json, &src) || src.medians.empty()) {
      unfitted.push_back(utf8(f.first) + " (unreadable)");
      continue;
    }
    MvzdlChar c;
    c.zin = f.first;
    c.radStrokes = src.radStrokes;
    bool ok = true, outlined = src.outlines.size() == src.medians.size();
    for (size_t i = 0; i < src.medians.size(); i++) {
      MvzdlStroke st;
      if (!MvzdlFitMedian(src.medians[i], &st)) {
        ok = false;
        break;
      }
      /* the median's points are then moved inside the outline the source
      ** draws around them, when it has one */
      if (outlined && MvzdlFillOutline(lib, src.outlines[i], &cover)) {
        double share = MvzdlKeepInside(&pen, cover, st.type, &st.pts, src.medians[i], st.first, st.last);
        if (share * 10 < 9) MvzdlCutToInside(&pen, cover, src.medians[i], &st, share);
      }
      c.strokes.push_back(st);
    }
    if (ok)
      chars.push_back(c);
    else
      unfitted.push_back(utf8(f.first));
  }
  MvzdlFindComponents(&chars);
  /* the class glyphs: one stroke of each class */
  const struct {
    ZiNum z;
    StrokeType t;
    std::vector<int> pts;
  } glyphs[] = {{0xF100, 1, {16, 64, 112, 64}},
                {0xF101, 3, {64, 16, 64, 112}},
                {0xF102, 5, {88, 16, 32, 112}},
                {0xF103, 8, {52, 40, 76, 88}},
                {0xF104, 14, {24, 30, 100, 30, 100, 104}}};
  std::string xmlAll;
  BinZDL *s = LoadBinZdlFile(nullptr, nullptr, 0);
  if (s == nullptr) {
    MvzdlPenClose(&pen);
    return failed("out of memory");
  }
  SetTheBinZdl(s);
  for (auto &g : glyphs) {
    MvzdlChar c;
    c.zin = g.z;
    MvzdlStroke st;
    st.type = g.t;
    st.pts = g.pts;
    c.strokes.push_back(st);
    chars.push_back(c);
  }
  /* components first, so that each reads clones of stored descriptions */
  std::sort(chars.begin(), chars.end(),
            [](const MvzdlChar &a, const MvzdlChar &b) { return a.strokes.size() < b.strokes.size() ||
                                                              (a.strokes.size() == b.strokes.size() && a.zin < b.zin); });
  long refused = 0;
  size_t withComps = 0;
  for (auto &c : chars) {
    if (!c.comps.empty()) {
      std::string json;
      MvzdlSource src;
      if (readWhole(files[c.zin], &json) && MvzdlParseSource(json, &src))
        MvzdlKeepComponentsInside(lib, &pen, &cover, src, &c);
      if (!c.comps.empty()) withComps++;
    }
    std::string text = MvzdlCharZdl(c);
    ZiNum z;
    MVStatus st = storeZdl(s, text, &z);
    if (st != MV_OK) {
      refused++;
      std::fprintf(stderr, "mvzdl: %s refused by the reader: %s\n", utf8(c.zin).c_str(), MVStatusMessage(st));
      continue;
    }
    if (!xmlPath.empty()) xmlAll += text;
  }
  MvzdlPenClose(&pen);
  plat_replace_leftovers(storePath.c_str(), 1, nullptr, nullptr); /* what a killed run left */
  errno = 0;
  MVStatus st = SaveBinZdlFilePath(s, storePath.c_str());
  if (st != MV_OK)
    return failed("cannot write " + storePath + ": " + (errno ? std::strerror(errno) : MVStatusMessage(st)));
  if (!xmlPath.empty()) {
    std::string why = ToolWriteFile(xmlPath, xmlAll.data(), xmlAll.size());
    if (!why.empty()) return failed("cannot write " + xmlPath + ": " + why);
  }
  if (!unfitted.empty()) {
    std::string list;
    for (auto &n : unfitted) list += n + " ";
    std::fprintf(stderr, "mvzdl: not fitted: %s\n", list.c_str());
  }
  std::printf("fitted %zu, not fitted %zu, with components %zu\n", chars.size() - 5 - (size_t)refused,
              unfitted.size() + (size_t)refused, withComps);
  return 0;
}


/* ---- Radical data ------------------------------------------------------------ */

/* The fields of a data line of a Unicode text file (before "#"), split at
** ";" and trimmed. */
std::vector<std::string>
unicodeFields(const std::string &line)
{
  std::vector<std::string> out;
  std::string body = line.substr(0, line.find('#'));
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find(';', start);
    if (end == std::string::npos) end = body.size();
    std::string f = body.substr(start, end - start);
    size_t a = f.find_first_not_of(" \t\r"), b = f.find_last_not_of(" \t\r");
    out.push_back(a == std::string::npos ? "" : f.substr(a, b - a + 1));
    start = end + 1;
  }
  return out;
}

bool
readLines(const std::string &path, std::vector<std::string> *lines)
{
  std::string text;
  if (!readWhole(path, &text)) return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines->push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

ZiNum
hexZin(const std::string &s)
{
  char *end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 16);
  return s.empty() || *end != 0 || v > 0x10FFFF ? 0 : (ZiNum)v;
}

/* "radforms.mirvak": for each Kangxi radical, the unified ideographs of its
** traditional and simplified forms (CJKRadicals.txt, "149" and "149'"),
** then the ideographs equivalent to its radical characters
** (EquivalentUnifiedIdeograph.txt). */
int
cmdRadforms(const std::string &radicalsPath, const std::string &equivPath, const std::string &unihanPath,
            const std::string &out)
{
  std::vector<std::string> radLines, eqLines, unihan;
  if (!unihanPath.empty() && !readLines(unihanPath, &unihan)) return failed("cannot read " + unihanPath);
  /* With Unihan, a supplement radical's ideograph whose radical-stroke
  ** index is "R.0" (no residual strokes) is a form of radical R. */
  std::map<ZiNum, int> radicalOnly;
  for (const std::string &line : unihan) {
    size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (line.compare(0, 2, "U+") != 0 || t2 == std::string::npos ||
        line.compare(t1 + 1, t2 - t1 - 1, "kRSUnicode") != 0)
      continue;
    std::string v = line.substr(t2 + 1);
    v = v.substr(0, v.find(' '));
    size_t dot = v.find('.');
    if (dot != std::string::npos && v.substr(dot + 1) == "0")
      radicalOnly[hexZin(line.substr(2, t1 - 2))] = std::atoi(v.c_str());
  }
  if (!readLines(radicalsPath, &radLines)) return failed("cannot read " + radicalsPath);
  if (!readLines(equivPath, &eqLines)) return failed("cannot read " + equivPath);
  std::vector<std::vector<ZiNum>> forms(215);
  std::map<ZiNum, int> radicalOfChar;
  auto add = [&](int r, ZiNum z) {
    if (z == 0 || (z >= 0x2F00 && z <= 0x2FD5)) return;
    for (ZiNum have : forms[(size_t)r])
      if (have == z) return;
    forms[(size_t)r].push_back(z);
  };
  for (const std::string &line : radLines) {
    std::vector<std::string> f = unicodeFields(line);
    if (f.size() < 3 || f[0].empty()) continue;
    int r = std::atoi(f[0].c_str());
    if (r < 1 || r > 214) continue;
    ZiNum radChar = hexZin(f[1]);
    if (radChar != 0) radicalOfChar[radChar] = r;
    add(r, hexZin(f[2]));
  }
  for (const std::string &line : eqLines) {
    std::vector<std::string> f = unicodeFields(line);
    if (f.size() < 2) continue;
    auto it = radicalOfChar.find(hexZin(f[0]));
    if (it != radicalOfChar.end()) {
      add(it->second, hexZin(f[1]));
      continue;
    }
    auto only = radicalOnly.find(hexZin(f[1]));
    if (only != radicalOnly.end() && only->second >= 1 && only->second <= 214) add(only->second, only->first);
  }
  std::string text = "# Forms of the 214 Kangxi radicals, from Unicode's CJKRadicals.txt and\n"
                     "# EquivalentUnifiedIdeograph.txt (Unicode License).\n";
  for (int r = 1; r <= 214; r++) {
    text += std::to_string(r) + ":";
    for (ZiNum z : forms[(size_t)r]) text += utf8(z);
    text += "\n";
  }
  std::string why = ToolWriteFile(out, text.data(), text.size());
  if (!why.empty()) return failed("cannot write " + out + ": " + why);
  return 0;
}

/* "bushou.mirvak": every radical with its forms, grouped by the forms' own
** total stroke counts (Unihan kTotalStrokes, the first value), each form a
** button opening the radical's page. */
int
cmdBushou(const std::string &radformsPath, const std::string &unihanPath, const std::string &out)
{
  std::vector<std::string> unihan;
  if (RadFormsLoadFile(radformsPath.c_str()) != MV_OK) return failed("cannot read " + radformsPath);
  if (!readLines(unihanPath, &unihan)) return failed("cannot read " + unihanPath);
  std::map<ZiNum, int> strokes;
  for (const std::string &line : unihan) {
    if (line.compare(0, 2, "U+") != 0) continue;
    size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos || line.compare(t1 + 1, t2 - t1 - 1, "kTotalStrokes") != 0) continue;
    strokes[hexZin(line.substr(2, t1 - 2))] = std::atoi(line.c_str() + t2 + 1);
  }
  std::map<int, std::string> groups;
  ZiNum forms[RAD_MAX_FORMS];
  for (int r = 1; r <= 214; r++) {
    u16 n = GetRadForms(forms, r);
    for (u16 i = 1; i < n; i++) {
      auto it = strokes.find(forms[i]);
      if (it == strokes.end() || it->second <= 0) continue;
      groups[it->second] += "<wow cmd='bs " + std::to_string(r) + "' value='" + std::to_string(r) + utf8(forms[i]) +
                            "'> ";
    }
  }
  std::string text = "Radicals by Stroke Count\n";
  for (auto &g : groups) text += "\n(" + std::to_string(g.first) + "): " + g.second + "\n";
  std::string why = ToolWriteFile(out, text.data(), text.size());
  if (!why.empty()) return failed("cannot write " + out + ": " + why);
  return 0;
}

/* Builds FOLDER/bihua.mirvaktree from FOLDER/zdl.mirvakbin and
** FOLDER/radforms.mirvak on this thread. */
int
cmdStrokeIndex(const std::string &folder)
{
  if (openStore(folder + "/zdl.mirvakbin", true) == nullptr) return failed("cannot load " + folder + "/zdl.mirvakbin");
  RadFormsLoadFile((folder + "/radforms.mirvak").c_str());
  MirvakTreeInitialize();
  FiveIndexInfo job = {};
  MVStatus st = FiveIndexInFolder(folder.c_str(), &job);
  std::printf("indexed %u, without description %u, not CJK %u\n", job.indexedCount, job.totalNoZdlCount,
              job.totalNonCjkCount);
  MirvakTreeFinish();
  return st == MV_OK ? 0 : failed("stroke index not built");
}

}  // namespace

int
main(int argc, char **argv)
{
  std::vector<std::string> a(argv + 1, argv + argc);
  auto option = [&](const char *name, std::string *value) {
    for (size_t i = 0; i + 1 < a.size(); i++)
      if (a[i] == name) {
        *value = a[i + 1];
        a.erase(a.begin() + (long)i, a.begin() + (long)i + 2);
        return true;
      }
    return false;
  };
  std::string unihan, source, xml;
  auto flag = [&](const char *name) {
    for (size_t i = 0; i < a.size(); i++)
      if (a[i] == name) {
        a.erase(a.begin() + (long)i);
        return true;
      }
    return false;
  };
  bool pixels = flag("--pixels"), every = flag("--every");
  option("--unihan", &unihan);
  option("--source", &source);
  option("--xml", &xml);
  std::string font, rows, pairs;
  option("--font", &font);
  option("--rows", &rows);
  option("--pairs", &pairs);
  int rc;
  if (a.size() == 3 && a[0] == "import")
    rc = cmdImport(a[1], a[2]);
  else if (a.size() == 3 && a[0] == "show")
    rc = cmdShow(a[1], a[2]);
  else if (a.size() == 2 && a[0] == "check" && pixels && !source.empty())
    rc = cmdCheckPixels(a[1], source);
  else if (a.size() == 2 && a[0] == "check" && !unihan.empty())
    rc = cmdCheck(a[1], unihan, source);
  else if (a.size() == 3 && a[0] == "build" && !unihan.empty())
    rc = cmdBuild(a[1], a[2], unihan, xml);
  else if (a.size() == 4 && a[0] == "radforms")
    rc = cmdRadforms(a[1], a[2], unihan, a[3]);
  else if (a.size() == 4 && a[0] == "bushou")
    rc = cmdBushou(a[1], a[2], a[3]);
  else if (a.size() == 3 && a[0] == "inkcompare")
    rc = cmdInkCompare(a[1], a[2], font.empty() ? "/usr/share/fonts/truetype/arphic/uming.ttc%00AR PL UMing CN" : font,
                       rows.empty() ? "30,38,54" : rows, pairs, every);
  else if (a.size() == 2 && a[0] == "strokeindex")
    rc = cmdStrokeIndex(a[1]);
  else {
    std::fputs(USAGE, stderr);
    rc = 2;
  }
  SetTheBinZdl(nullptr);
  return rc;
}
