/*
** ch_zzadr.cpp: questions asked of character descriptions, and the "stroke"
** command.
**
** Stroke counts, clones, containment of a component, the descriptions using
** a component, component lists and stroke strings all walk a description and
** its components through the store: each component is loaded
** (NewMiaomiaoFromZinVar), walked and freed; nothing is cached. A store is
** outside input, so a description may name itself through its components:
** every walk keeps the path it is on (ZdlPath) and treats a description met
** again on that path as missing, so no walk is endless or exponential in the
** depth of such a loop.
**
** Drawing a stored character hands the description to the stroking engine.
*/
#include "zdl/ch_zz_int.h"

#include "base/ch_err.h"
#include "shell/ch_vis.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "text/ch_file.h"
#include "text/ch_w.h"

#include <cstring>
#include <string>

#define ZDL_MAX_COUNT_DEPTH 101

/* The component the last failing count found missing. */
static ZiNum problematicZin;
static VarSel problematicVar;

void
GetProblematicZinVar(ZiNum *zin, VarSel *var)
{
  *zin = problematicZin;
  *var = problematicVar;
}

static size_t
tooDeep(void)
{
  SorryDatabaseFileError("Recursion too deep in GetStrokeCountFromMiaomiao");
  return 0;
}

/* A component already on the path would be counted inside itself without
** end: that is the recursion the depth limit reports, found at once. */
static size_t
countInner(const Miaomiao *mm, int depth, ZdlPath *path)
{
  if (depth >= ZDL_MAX_COUNT_DEPTH) return tooDeep();
  size_t n = 0;
  if (mm->noodleCount == 0) return 0;
  for (const Noodle *noo = &mm->noo; noo != nullptr; noo = noo->next) {
    if (noo->isStroke) {
      n++;
      continue;
    }
    if (ZdlPathHas(path, noo->compZin, noo->compVar)) return tooDeep();
    Miaomiao *comp = ZdlLoadComponent(path, noo->compZin, noo->compVar);
    if (comp == nullptr) {
      problematicZin = noo->compZin;
      problematicVar = noo->compVar;
      return 0;
    }
    ZdlPathPush(path, noo->compZin, noo->compVar);
    size_t k = countInner(comp, depth + 1, path);
    path->n--;
    FreeMiaomiao(comp);
    if (k == 0) return 0;
    n += k;
  }
  return n;
}

size_t
GetStrokeCountFromMiaomiao(Miaomiao *mm)
{
  if (!MV_CHECK_READY(mm, "GetStrokeCountFromMiaomiao")) return 0;
  ZdlPath path;
  ZdlPathStart(&path, mm);
  return countInner(mm, 0, &path);
}

size_t
GetStrokeCountFromZinVar(ZiNum zin, VarSel var)
{
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return 0;
  size_t n = GetStrokeCountFromMiaomiao(mm);
  FreeMiaomiao(mm);
  return n;
}

size_t
GetStrokeCountFromNoodle(const Noodle *noo)
{
  return noo->isStroke ? 1 : GetStrokeCountFromZinVar(noo->compZin, noo->compVar);
}

/* Whether (zin, var) is one component and nothing else; its master then. */
static MVBool
oneLinkClone(ZiNum zin, VarSel var, ZiNum *masterZin, VarSel *masterVar)
{
  if (zin >= VARSEL_ZIN_BASE && zin <= VARSEL_ZIN_BASE + VARSEL_MAX_IN_TEXT) return 0;
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return 0;
  MVBool clone = mm->noodleCount == 1 && !mm->noo.isStroke;
  if (clone) *masterZin = mm->noo.compZin, *masterVar = mm->noo.compVar;
  FreeMiaomiao(mm);
  return clone;
}

/* Follows a chain of clones: with recurse 1 up to 21 links, with 0 one link;
** depth ends as the links followed minus 1. A master already met on the
** chain ends it there. */
MVBool
IsCloneGetMasterZinVar(ZiNum *zin, VarSel *var, u16 recurse, u16 *depth)
{
  ZdlPath path;
  path.n = 0;
  ZdlPathPush(&path, *zin, *var);
  MVBool any = 0;
  for (;;) {
    ZiNum mz;
    VarSel mv;
    if (!oneLinkClone(*zin, *var, &mz, &mv) || ZdlPathHas(&path, mz, mv)) break;
    *zin = mz;
    *var = mv;
    any = 1;
    ZdlPathPush(&path, mz, mv);
    if ((u16)(recurse - 1) > 19) break;
    if (depth != nullptr) *depth = (u16)(recurse - 1);
    recurse++;
  }
  return any;
}

MVBool
ZinVarIsZdlCLone(ZiNum zin, VarSel var)
{
  return IsCloneGetMasterZinVar(&zin, &var, 0, nullptr);
}

static MVBool
containsInner(ZiNum zin, VarSel var, ZiNum compZin, VarSel compVar, MVBool ignoreCompVar, MVBool recursive,
              ZdlPath *path)
{
  Miaomiao *mm = ZdlLoadComponent(path, zin, var);
  if (mm == nullptr) return 0;
  MVBool found = 0;
  if (ZdlPathPush(path, zin, var)) {
    for (const Noodle *noo = mm->noodleCount ? &mm->noo : nullptr; noo != nullptr && !found; noo = noo->next) {
      if (noo->isStroke) continue;
      if (noo->compZin == compZin && (ignoreCompVar || noo->compVar == compVar))
        found = 1;
      else if (recursive)
        found = containsInner(noo->compZin, noo->compVar, compZin, compVar, ignoreCompVar, 1, path);
    }
    path->n--;
  }
  FreeMiaomiao(mm);
  return found;
}

MVBool
MMZinVarContainsComp(ZiNum zin, VarSel var, ZiNum compZin, VarSel compVar, MVBool ignoreCompVar, MVBool recursive,
                     int)
{
  ZdlPath path;
  path.n = 0;
  return containsInner(zin, var, compZin, compVar, ignoreCompVar, recursive, &path);
}

static void
appendZinVar(Wenjian *w, ZiNum zin, VarSel var)
{
  WjAppendZin(w, zin);
  if (var >= 1 && var <= VARSEL_MAX_IN_TEXT) WjAppendZin(w, VARSEL_ZIN_BASE + var);
}

void
ListCharsWithZdlComp(Wenjian *w, ZiNum compZin, VarSel compVar, MVBool ignoreCompVar)
{
  char cs[16] = {0}, vs[16] = {0};
  ZinToMBCZero(compZin, cs);
  if (compVar >= 1 && compVar <= VARSEL_MAX_IN_TEXT) ZinToMBCZero(VARSEL_ZIN_BASE + compVar, vs);
  if (!ZinVarExistsInBinZDL(compZin, ignoreCompVar ? 0 : compVar)) {
    char msg[120];
    std::snprintf(msg, sizeof msg, "Sorry, %s[U+%04lX](V=%ld) is not a ZDL comp", cs, (unsigned long)compZin,
                  (long)compVar);
    SorryGenericError(msg);
    return;
  }
  if (w == nullptr) {
    w = OpenUntitledFileWindow();
    if (w == nullptr) return;
    if (compVar != 0)
      WjSetTitlePrintF(w, "ZDL with this comp: %s%s[U+%04lX](V=%lu)", cs, vs, (unsigned long)compZin,
                       (unsigned long)compVar);
    else
      WjSetTitlePrintF(w, "ZDL with this comp: %s[U+%04lX]", cs, (unsigned long)compZin);
  }
  /* the indirect users are gathered apart and written after the direct ones */
  std::string indirectText;
  int direct = 0, indirect = 0;
  BinZDL *s = GetTheBinZdl();
  WjAppendStr(w, "Direct: ");
  for (ZiNum z = s->minZin; s->minZin <= s->maxZin && z <= s->maxZin; z = NextZinCharacter(z)) {
    VarSel v;
    if (GetFirstVarWithDescription(s, z, &v) != MV_OK) continue;
    do {
      if (MMZinVarContainsComp(z, v, compZin, compVar, ignoreCompVar, 0, 0)) {
        appendZinVar(w, z, v);
        direct++;
      } else if (MMZinVarContainsComp(z, v, compZin, compVar, ignoreCompVar, 1, 0)) {
        char buf[16];
        int n = ZinToMBC(z, buf);
        if (v >= 1 && v <= VARSEL_MAX_IN_TEXT) n += ZinToMBC(VARSEL_ZIN_BASE + v, buf + n);
        indirectText.append(buf, (size_t)n);
        indirect++;
      }
    } while (GetNextVarWithDescription(s, z, &v) == MV_OK);
  }
  WjAppendWithNewline(w, nullptr);
  WjPrintF("a", w, "\t(Total Direct: %d)", direct);
  WjAppendHorizontalRule(w);
  WjAppendStr(w, "Indirect: ");
  WjAppendStr(w, indirectText.c_str());
  WjAppendWithNewline(w, nullptr);
  WjPrintF("a", w, "\t(Total Indirect: %d)", indirect);
  WjAppendHorizontalRule(w);
  WjPrintF("a", w, "\t(Total ZDL descriptions with this comp, Direct and Indirect: %d)", direct + indirect);
  InvalidateVindo(w);
}

int
WjAppendZinVarMMCompParts(Wenjian *w, ZiNum zin, VarSel var, int mode)
{
  if (w == nullptr || !ZinIsCJK(zin) || (zin >= VARSEL_ZIN_BASE && zin <= VARSEL_ZIN_BASE + VARSEL_MAX_IN_TEXT) ||
      (zin >= 0xE7F3 && zin <= 0xE7FF) || zin == 0xE091)
    return 0;
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return 0;
  int count = 0;
  for (const Noodle *noo = mm->noodleCount ? &mm->noo : nullptr; noo != nullptr; noo = noo->next)
    if (!noo->isStroke) {
      count++;
      if (!ZinIsCJK(noo->compZin)) mode = 0;
    }
  if (count > 0) {
    if (mode == 1)
      WjAppendStr(w, "#c");
    else if (mode == 0 || mode == 2)
      WjPrintF("a", w, "%s%s %d ZDL comp element%s (V=%ld): (", mode == 2 ? " ; " : "",
               count == 1 ? "only" : "a total of", count, count == 1 ? "" : "s", (long)var);
    else if (mode == 3)
      WjAppendStr(w, " (");
    for (const Noodle *noo = &mm->noo; noo != nullptr; noo = noo->next)
      if (!noo->isStroke) appendZinVar(w, noo->compZin, noo->compVar);
    if (mode != 1) WjAppendStr(w, ")");
  }
  FreeMiaomiao(mm);
  return count;
}

void
AppendFiveTypeZhaAbbrStuff(Wenjian *w, ZiNum zin, VarSel var, MVBool doPrefix, MVBool doFive, MVBool doZha,
                           MVBool doAbbr)
{
  if (w == nullptr || (!doFive && !doZha && !doAbbr)) return;
  uc classes[256];
  size_t n = MMStrokeFiveTypes(zin, var, classes, sizeof classes);
  if (n == 0) return;
  if (doPrefix) {
    for (int i = 0; i < 7; i++) WjAppendZin(w, 0xA0);
    WjAppendZin(w, 0x3000);
    WjAppendZin(w, 0x21B3);
  }
  if (doFive) {
    if (doPrefix) WjAppendZin(w, 0xA0);
    for (size_t i = 0; i < n; i++) WjAppendZin(w, '1' + classes[i]);
  }
  if (doZha) {
    if (doPrefix) {
      if (doFive) WjAppendStr(w, " \xE2\x86\x92");
      WjAppendZin(w, 0xA0);
    }
    for (size_t i = 0; i < n; i++) WjAppendZin(w, ftZin[classes[i] % 5]);
  }
  if (doAbbr) {
    if (doPrefix) {
      if (doFive || doZha) WjAppendStr(w, " \xE2\x86\x92");
      WjAppendZin(w, 0xA0);
    }
    AppendStrokeAbbrStr(w, zin, var);
    WjAppendZinVarMMCompParts(w, zin, var, 3);
  }
}

void
AppendVarStrokeButtons(Wenjian *w, ZiNum zin)
{
  BinZDL *s = GetTheBinZdl();
  VarSel v = 0;
  if (w == nullptr || s == nullptr || GetFirstVarWithDescription(s, zin, &v) != MV_OK) return;
  char zs[8] = {0};
  ZinToMBCZero(zin, zs);
  while (GetNextVarWithDescription(s, zin, &v) == MV_OK) {
    if (v == 0) continue;
    char vs[8] = {0};
    if (v <= VARSEL_MAX_IN_TEXT) ZinToMBCZero(VARSEL_ZIN_BASE + v, vs);
    for (int i = 0; i < 3; i++) WjAppendZin(w, 0xA0);
    WjPrintF("a", w, "V=%lu:<wow gloss='press to open the Stroking Box' cmd='%s %s%s'/>%s%s (%d)", (unsigned long)v,
             "stroke", zs, vs, zs, vs, (int)GetStrokeCountFromZinVar(zin, v));
    WjPrintF("a", w, " <skdig zi='%s%s'/>", zs, vs);
    WjAppendWithNewline(w, nullptr);
    AppendFiveTypeZhaAbbrStuff(w, zin, v, 1, 1, 0, 1);
    WjAppendWithNewline(w, nullptr);
  }
}

void
StrokeCommandZinVar(const char *arg1, const char *arg2, ZiNum *zin, VarSel *var)
{
  const char *text = (arg2 != nullptr && arg2[0] != 0 && arg2[0] != '!') ? arg2 : (arg1 != nullptr ? arg1 : "");
  const char *p = text;
  *zin = ZiNumberAdvance(&p);
  *var = 0;
  if (*zin != 0 && ZinIsCJK(*zin) && *p != 0) {
    ZiNum next = ZiNumberAdvance(&p);
    if (next >= VARSEL_ZIN_BASE && next <= VARSEL_ZIN_BASE + VARSEL_MAX_IN_TEXT) *var = next - VARSEL_ZIN_BASE;
  }
}

MVStatus
DoStrokeCommand(MirvakEvent *, const char *arg1, const char *arg2)
{
  ZiNum zin;
  VarSel var;
  StrokeCommandZinVar(arg1, arg2, &zin, &var);
  StartStrokingBox(zin, var);
  return MV_OK;
}

Wenjian *
CreateCodeWindow(void)
{
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) return nullptr;
  WjEditingIsEnabled(w, MV_SET_TRUE);
  WjIsDiscardable(w, MV_SET_TRUE);
  WjCodesAreRevealed(w, MV_SET_TRUE);
  return w;
}

MVStatus
StrokeThisZinVar(Disco *d, ZiNum zin, VarSel var, MVBitmap *b, MVXY x, MVXY y, MVXY w, MVXY h, Yanse color,
                 int32_t thickness, MVBool antialias)
{
  if (w <= 0 || h <= 0) return MV_NOT_OK;
  Miaomiao *mm = NewMiaomiaoFromZinVar(zin, var);
  if (mm == nullptr) return MV_NOT_OK;
  MVStatus st = StrokeThisMiaomiao(d, mm, b, x, y, w, h, color, thickness, antialias);
  FreeMiaomiao(mm);
  return st;
}

/* ---- SVG and EPS ---------------------------------------------------------- */

/* The character line of an export's header: "%s (U+%04lX)" and the variant. */
static void
appendCharLine(Wenjian *w, const char *prefix, const Miaomiao *mm)
{
  char zs[8] = {0};
  ZinToMBCZero(mm->zin, zs);
  WjPrintF("a", w, "%s%s (U+%04lX)", prefix, zs, (unsigned long)mm->zin);
  if (mm->var != 0) WjPrintF("a", w, " variant %ld", (long)mm->var);
  WjAppendWithNewline(w, nullptr);
}

/* Outline data for the description in a 128-unit box, and the margin in 1/64
** units: 64 x the pen thickness (1 when unset) in the plain style, twice the
** vertical stroke radius in the outline style. */
static long
exportSetUp(Miaomiao *mm, MVBool plainStyle, MVOutlineData *od, int32_t *thickness)
{
  MMInitializeOutlineData(od, GetStrokeCountFromMiaomiao(mm), 128, plainStyle ? STROKE_STYLE_PLAIN : STROKE_STYLE_SONG,
                          0);
  *thickness = GetStrokingThickness();
  if (plainStyle) return 64L * (*thickness > 0 ? *thickness : 1);
  return 2L * od->radius[1];
}

MVStatus
WriteMiaomiaoSVG(Wenjian *w, Miaomiao *mm, MVBool plainStyle)
{
  if (w == nullptr || !MV_CHECK_READY(mm, "WriteMiaomiaoSVG")) return MV_ERR_PARAM;
  char now[40];
  MirvakZuluTimeStringNow(now, sizeof now);
  WjAppendWithNewline(w, "<?xml version='1.0'?>");
  WjAppendWithNewline(w, "<!-- ZDL (Zi Description Language)");
  WjAppendWithNewline(w, "\tconverted to SVG (Scalable Vector Graphics)");
  appendCharLine(w, "\t", mm);
  WjPrintF("N", w, "\t%s", now);
  WjAppendWithNewline(w, "-->");
  WjPrintF("N", w, "<svg width='%ld' height='%ld' xmlns='http://www.w3.org/2000/svg'>", 148L, 148L);
  MVOutlineData od;
  int32_t thickness;
  long m = exportSetUp(mm, plainStyle, &od, &thickness);
  WjPrintF("N", w, "<g transform='translate(%.4f %.4f) scale(%.4f)'", (m + 640) / 64.0, (m + 640) / 64.0,
           8192.0 / (2 * m + 8192));
  MirvakRGB c = StrokingForegroundRGB();
  char rgb[8];
  std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", (unsigned)(c & 0xFF), (unsigned)((c >> 8) & 0xFF),
                (unsigned)((c >> 16) & 0xFF));
  if (plainStyle) {
    WjPrintF("N", w, "\tfill='none' stroke='%s'", rgb);
    WjAppendWithNewline(w, "\tstroke-width='10'");
    WjAppendWithNewline(w, "\tstroke-linecap='round' stroke-linejoin='round'");
  } else {
    WjPrintF("N", w, "\tfill='%s'", rgb);
  }
  WjAppendWithNewline(w, "\t>");
  MVStatus st = StrokeMiaomiaoText(mm, w, OUTPUT_SVG, plainStyle, thickness, &od, 0);
  WjAppendWithNewline(w, "</g>");
  WjAppendWithNewline(w, "</svg>");
  return st;
}

MVStatus
WriteMiaomiaoEPS(Wenjian *w, Miaomiao *mm, MVBool plainStyle)
{
  if (w == nullptr || !MV_CHECK_READY(mm, "WriteMiaomiaoEPS")) return MV_ERR_PARAM;
  char now[40];
  MirvakZuluTimeStringNow(now, sizeof now);
  static const char *const head[] = {"%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 180 612 792",
                                     "% Mirvak ZDL (Zi Description Language)",
                                     "% converted to EPS (Encapsulated Postscript)"};
  for (const char *line : head) WjAppendWithNewline(w, line);
  appendCharLine(w, "%% ", mm);
  WjPrintF("N", w, "%%%% %s", now);
  static const char *const middle[] = {".3 setgray", "% (x,y) between 0 and 8192 (=128*64).",
                                       "% Make character 6.5in (468pt) square.", "% Translate before scaling."};
  for (const char *line : middle) WjAppendWithNewline(w, line);
  static const char *const plain[] = {"% Plain style requires flipping, so y has negative scale.",
                                      "% Top left corner: x = 1in (72pt), y = 10in (720pt) from bottom.",
                                      "72 720 translate", ".05713 -.05713 scale", "400 setlinewidth",
                                      "1 setlinejoin 1 setlinecap"};
  static const char *const outline[] = {"% Bottom left corner: x = 1in (72pt), y = 3.5in (252pt) from bottom.",
                                        "72 252 translate", ".05713 .05713 scale"};
  if (plainStyle)
    for (const char *line : plain) WjAppendWithNewline(w, line);
  else
    for (const char *line : outline) WjAppendWithNewline(w, line);
  MVOutlineData od;
  int32_t thickness;
  exportSetUp(mm, plainStyle, &od, &thickness);
  MVStatus st = StrokeMiaomiaoText(mm, w, OUTPUT_POSTSCRIPT, plainStyle, thickness, &od, 1);
  WjAppendWithNewline(w, "showpage");
  WjAppendWithNewline(w, "%%EOF");
  return st;
}

/* A new untitled window showing its markup codes, filled by an export. */
static Wenjian *
exportWindow(MVStatus (*write)(Wenjian *, Miaomiao *, MVBool), Miaomiao *mm, MVBool plainStyle)
{
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) return nullptr;
  WjCodesAreRevealed(w, MV_SET_TRUE);
  write(w, mm, plainStyle);
  InvalidateVindo(w);
  return w;
}

Wenjian *
StrokeWithSVG(Miaomiao *mm, MVBool plainStyle)
{
  return exportWindow(WriteMiaomiaoSVG, mm, plainStyle);
}

Wenjian *
StrokeWithPostScript(Miaomiao *mm, MVBool plainStyle)
{
  return exportWindow(WriteMiaomiaoEPS, mm, plainStyle);
}
