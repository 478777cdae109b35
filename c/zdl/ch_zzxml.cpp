/*
** ch_zzxml.cpp: ZDL, character descriptions written as XML, read with expat.
**
** <zdl char= uni= variant= points= radical=> holds <comp char= uni= variant=
** points=/> (another description placed into a box) and <stroke type=
** points= head= tail= path=/> elements. The text is outside input (typed by
** the user, pasted, built by tools): every value is bounded, every number is
** read in the C locale's form whatever locale the user runs in, no external
** entity is ever loaded, and every problem becomes a message while the parse
** goes on, so a caller can draw what was understood.
**
** Also here: the extent of a "zdl" element in text, the flattening of
** components into plain strokes, and the normaliser that rewrites ZDL text in
** canonical form.
*/
#include "zdl/ch_zz_int.h"

#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "text/ch_w.h"

#include <expat.h>
#include <unicode/unorm2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#define ZDL_LINE_MAX 3000
#define ZDL_SHORT_ATT_MAX 100  /* bytes of points, type, head, tail, radical, weights */
#define ZDL_PATH_ATT_MAX 2000

/* ---- Numbers --------------------------------------------------------------- */

const char *
ZdlScanNumber(const char *p, double *value)
{
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
  const char *start = p;
  double sign = 1, v = 0;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  int digits = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0'), digits++;
  if (*p == '.') {
    p++;
    for (double f = 0.1; *p >= '0' && *p <= '9'; f /= 10) v += (*p++ - '0') * f, digits++;
  }
  if (digits == 0) return nullptr;
  if ((*p == 'e' || *p == 'E') && ((p[1] >= '0' && p[1] <= '9') || ((p[1] == '-' || p[1] == '+') && p[2] >= '0' && p[2] <= '9'))) {
    p++;
    int es = 1, e = 0;
    if (*p == '+' || *p == '-') es = *p++ == '-' ? -1 : 1;
    while (*p >= '0' && *p <= '9') {
      if (e < 400) e = e * 10 + (*p - '0');
      p++;
    }
    v *= std::pow(10.0, es * e);
  }
  (void)start;
  *value = sign * v;
  return p;
}

/* Scans "x , y": the end, or null. */
static const char *
scanPair(const char *p, double *x, double *y)
{
  p = ZdlScanNumber(p, x);
  if (p == nullptr) return nullptr;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
  if (*p != ',') return nullptr;
  return ZdlScanNumber(p + 1, y);
}

/* A number as a grid coordinate: plus 0.5, truncated, clamped. */
static XYByte
gridValue(double v)
{
  double t = std::trunc(v + 0.5);
  if (!(t >= 0)) return 0;
  if (t > ZDL_GRID) return ZDL_GRID;
  return ClampCoordinateToZdlGrid((long)t);
}

/* Up to maxPoints pairs; the number read. */
static int
scanPoints(const char *p, XYByte *xy, int maxPoints, double *raw)
{
  int n = 0;
  while (n < maxPoints) {
    double x, y;
    const char *q = scanPair(p, &x, &y);
    if (q == nullptr) break;
    xy[2 * n] = gridValue(x);
    xy[2 * n + 1] = gridValue(y);
    if (raw) raw[2 * n] = x, raw[2 * n + 1] = y;
    n++;
    p = q;
  }
  return n;
}

/* ---- Attributes ------------------------------------------------------------ */

typedef struct ZdlAtts {
  const char *chr, *uni, *variant, *points, *type, *head, *tail, *radical, *path, *hweight, *sweight;
} ZdlAtts;

static void
collectAtts(const XML_Char **atts, ZdlAtts *a)
{
  std::memset(a, 0, sizeof *a);
  for (int i = 0; atts[i] != nullptr && atts[i + 1] != nullptr; i += 2) {
    const char *n = atts[i], *v = atts[i + 1];
    size_t len = std::strlen(v);
    if (len == 0) continue;
    MVBool shortOk = len < ZDL_SHORT_ATT_MAX;
    if (std::strcmp(n, "char") == 0) a->chr = v;
    else if (std::strcmp(n, "uni") == 0) a->uni = v;
    else if (std::strcmp(n, "variant") == 0 || std::strcmp(n, "var") == 0) a->variant = v;
    else if (std::strcmp(n, "points") == 0) a->points = shortOk ? v : nullptr;
    else if (std::strcmp(n, "type") == 0) a->type = shortOk ? v : nullptr;
    else if (std::strcmp(n, "head") == 0) a->head = shortOk ? v : nullptr;
    else if (std::strcmp(n, "tail") == 0) a->tail = shortOk ? v : nullptr;
    else if (std::strcmp(n, "radical") == 0) a->radical = shortOk ? v : nullptr;
    else if (std::strcmp(n, "hweight") == 0) a->hweight = shortOk ? v : nullptr;
    else if (std::strcmp(n, "sweight") == 0) a->sweight = shortOk ? v : nullptr;
    else if (std::strcmp(n, "path") == 0) a->path = len < ZDL_PATH_ATT_MAX ? v : nullptr;
  }
}

/* The character and variant the attributes name; 0 when "char" holds
** anything but one character and at most one variant character after it. */
static MVBool
charAndVariant(const ZdlAtts *a, ZiNum *zin, VarSel *var)
{
  *zin = ZI_NONE;
  *var = 0;
  MVBool ok = 1;
  if (a->chr != nullptr) {
    const char *p = a->chr;
    *zin = ZiNumberAdvance(&p);
    if (*p != 0) {
      ZiNum second = ZiNumberAdvance(&p);
      if (second >= VARSEL_ZIN_BASE && second <= VARSEL_ZIN_BASE + VARSEL_MAX_IN_TEXT && *p == 0)
        *var = second - VARSEL_ZIN_BASE;
      else
        ok = 0;
    }
  }
  if (a->uni != nullptr) *zin = (ZiNum)std::strtoul(a->uni, nullptr, 16);
  if (a->variant != nullptr) *var = (VarSel)std::strtoul(a->variant, nullptr, 10);
  return ok;
}

static void
setWeights(Noodle *noo, const ZdlAtts *a)
{
  double w;
  if (a->hweight != nullptr && ZdlScanNumber(a->hweight, &w) != nullptr && w > 0) noo->weight[0] = (float)w;
  if (a->sweight != nullptr && ZdlScanNumber(a->sweight, &w) != nullptr && w > 0) noo->weight[1] = (float)w;
}

/* Reads the four numbers of a box; how many were read. */
static int
scanBox(const char *v, XYByte *xy)
{
  double n[4];
  const char *p = v;
  int got = 0;
  for (int i = 0; i < 4; i++) {
    while (*p == ' ' || *p == '\t') p++;
    if (i == 1 || i == 3) {
      if (*p != ',') break;
      p++;
    }
    p = ZdlScanNumber(p, &n[i]);
    if (p == nullptr) break;
    got++;
  }
  for (int i = 0; i < got; i++) xy[i] = gridValue(n[i]);
  return got;
}

/* ---- Radical codes ---------------------------------------------------------- */

static MVBool
radicalBytes(const char *value, uc *out, size_t *outLen, MessageList *m)
{
  size_t n = 0;
  const char *p = value;
  while (*p && n <= 252) {
    char c = *p;
    if (c == ' ' || c == '\t') {
      p++;
      continue;
    }
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (c == 'M' || c == 'Q') {
      out[n++] = c == 'M' ? 253 : 251;
      p++;
      continue;
    }
    if (c != 'D' && c != 'K' && c != 'X' && c != 'Z') {
      int len = 0;
      ZiNum z = ZiNumberLen(p, &len);
      std::string one(p, len > 0 ? (size_t)len : 1);
      MessageListPrintF(m, "Invalid radical attribute (%s): character %s (U+%04lX) is not recognized.", value,
                        one.c_str(), (unsigned long)z);
      return 0;
    }
    p++;
    if (c == 'K' && *p == 0) {
      MessageListPrintF(m, "Invalid radical attribute (%s): %c must be followed by number.", value, c);
      return 0;
    }
    long num = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      if (num < 100000) num = num * 10 + (*p - '0');
      p++, digits++;
    }
    if (c != 'K' && (digits == 0 || num == 0)) {
      MessageListPrintF(m, "Invalid radical attribute (%s): %c must be followed by number > 1.", value, c);
      return 0;
    }
    if (c == 'D' && num >= 152) {
      MessageListPrintF(m, "Invalid radical attribute (%s): number %ld is too large.", value, num);
      return 0;
    }
    if ((c == 'K' && num >= 215) || (c == 'Z' && num >= 51)) {
      MessageListPrintF(m, "Invalid radical attribute (%s): after %c, number %ld is too large.", value, c, num);
      return 0;
    }
    if (c == 'X' && (num < 2 || num > 49)) {
      MessageListPrintF(m, "Invalid radical attribute (%s): after %c, number %ld is out of range.", value, c, num);
      return 0;
    }
    switch (c) {
      case 'D': out[n++] = (uc)num; break;
      case 'K': out[n++] = 252, out[n++] = (uc)num; break;
      case 'X': out[n++] = (uc)(150 + num); break;
      default: out[n++] = (uc)(200 + num); break;
    }
  }
  *outLen = n;
  return 1;
}

/* ---- Conversion ------------------------------------------------------------- */

typedef struct XML_ZDL_MM_Data {
  Miaomiao *mm;
  MessageList *m;
  Wenjian *w;
  MVStatus status;
  BinZDL *store;
  MVBool zdlList, endSeen, skipStore;
} XML_ZDL_MM_Data;

static void
setStatus(XML_ZDL_MM_Data *d, MVStatus st)
{
  if (d->status == MV_OK) d->status = st;
}

static void
startZdl(XML_ZDL_MM_Data *d, const ZdlAtts *a, ZiNum zin, VarSel var)
{
  Miaomiao *mm = d->mm;
  mm->zin = zin == ZI_NONE ? 0xFFFD : zin;
  mm->var = var;
  if (a->points != nullptr) {
    XYByte box[4];
    if (scanBox(a->points, box) != 4) {
      MessageListPrintF(d->m, "Invalid points attribute in zdl tag: %s", a->points);
    } else if (!(box[0] == 0 && box[1] == 0 && box[2] == 128 && box[3] == 128)) {
      std::memcpy(mm->scalexy, box, 4);
      mm->scaled = 1;
    }
  }
  if (a->radical != nullptr) {
    uc bytes[ZDL_MAX_RADINFO + 2];
    size_t n = 0;
    MirvakFreeIfNotNull(mm->radInfo);
    mm->radInfo = nullptr;
    mm->radInfoLen = 0;
    if (radicalBytes(a->radical, bytes, &n, d->m) && n > 0) {
      mm->radInfo = (uc *)MirvakAlloc(n);
      if (mm->radInfo == nullptr) {
        setStatus(d, MV_ERR_MEM_FULL);
        return;
      }
      std::memcpy(mm->radInfo, bytes, n);
      mm->radInfoLen = (uc)n;
    }
  }
}

static void
startComp(XML_ZDL_MM_Data *d, const ZdlAtts *a, ZiNum zin, VarSel var)
{
  Miaomiao *mm = d->mm;
  if (zin == mm->zin && var == mm->var) {
    MessageListPrintF(d->m, "Character (U+%04lX V+%04lX) can't contain itself as a component!", (unsigned long)zin,
                      (unsigned long)var);
    zin = mm->zin == 0xFFFD ? (ZiNum)'x' : 0xFFFD;
  }
  Noodle *noo = AddNoodleToMiaomiao(mm);
  if (noo == nullptr) {
    setStatus(d, MV_ERR_MEM_FULL);
    return;
  }
  XYByte box[4] = {0, 0, ZDL_GRID, ZDL_GRID};
  if (a->points == nullptr) {
    MessageListPrintF(d->m, "Missing points for comp U+%04lX.", (unsigned long)zin);
    setStatus(d, MV_ERR_PARAM);
  } else if (scanBox(a->points, box) != 4) {
    MessageListPrintF(d->m, "Invalid points for comp: %s", a->points);
    setStatus(d, MV_ERR_PARAM);
  }
  std::memcpy(noo->xy, box, 4);
  noo->nPoints = 2;
  IsCloneGetMasterZinVar(&zin, &var, 1, nullptr);
  noo->compZin = zin;
  noo->compVar = var;
  setWeights(noo, a);
}

static void
startStroke(XML_ZDL_MM_Data *d, const ZdlAtts *a)
{
  Noodle *noo = AddNoodleToMiaomiao(d->mm);
  if (noo == nullptr) {
    setStatus(d, MV_ERR_MEM_FULL);
    return;
  }
  noo->isStroke = 1;
  StrokeType t = 0;
  if (a->type == nullptr) {
    MessageListAppend(d->m, "Missing type for stroke.");
    setStatus(d, MV_ERR_PARAM);
  } else if ((t = MMGetStrokeTypeFromName(a->type)) == 0) {
    MessageListPrintF(d->m, "Invalid stroke type: %s", a->type);
    setStatus(d, MV_ERR_PARAM);
  }
  noo->strokeType = t;
  const char *name = a->type != nullptr ? a->type : "";
  if (a->points == nullptr) {
    MessageListPrintF(d->m, "Missing points for stroke %s.", name);
    setStatus(d, MV_ERR_PARAM);
  }
  int n = a->points != nullptr ? scanPoints(a->points, noo->xy, ZDL_MAX_POINTS, nullptr) : 0;
  if (t != 0) {
    int want = (int)MMStrokeNPoints(t);
    if (n != want && a->points != nullptr)
      MessageListPrintF(d->m, "Stroke type %s should have %d points, not %d; corrected.", name, want, n);
    for (int i = n; i < want; i++) noo->xy[2 * i] = noo->xy[2 * i + 1] = 0;
    n = want;
  }
  noo->nPoints = (u32)n;
  if (a->path != nullptr && StrokeTypeIsPath(t)) {
    for (const char *c = a->path; *c; c++)
      if ((uc)*c >= 128) {
        MessageListPrintF(d->m, "Path text must be plain ASCII: %s", a->path);
        setStatus(d, MV_ERR_PARAM);
        return;
      }
    if (noo->pathData != nullptr) {
      SorryGenericWarning("MMStartElementHandler noo->pathData != NULL");
      MirvakFree(noo->pathData);
    }
    noo->pathData = MirvakStrDup(a->path);
    if (noo->pathData == nullptr) setStatus(d, MV_ERR_MEM_FULL);
  } else {
    if (a->head != nullptr)
      noo->head = std::strcmp(a->head, "cut") == 0 ? 1 : std::strcmp(a->head, "corner") == 0 ? 2
                                                      : std::strcmp(a->head, "vertical") == 0 ? 3 : 0;
    if (a->tail != nullptr) noo->tail = std::strcmp(a->tail, "cut") == 0 ? 1 : std::strcmp(a->tail, "long") == 0 ? 2 : 0;
  }
  setWeights(noo, a);
}

static void XMLCALL
MMStartElementHandler(void *userData, const XML_Char *name, const XML_Char **atts)
{
  XML_ZDL_MM_Data *d = (XML_ZDL_MM_Data *)userData;
  MVBool isZdl = std::strcmp(name, "zdl") == 0, isComp = std::strcmp(name, "comp") == 0;
  MVBool isStroke = std::strcmp(name, "stroke") == 0;
  if (!isZdl && !isComp && !isStroke) return;
  ZdlAtts a;
  collectAtts(atts, &a);
  ZiNum zin;
  VarSel var;
  if (!charAndVariant(&a, &zin, &var)) {
    MessageListAppend(d->m, "Illegal Character(s) in char value Variation Selector slot!");
    setStatus(d, MV_ERR_PARAM);
    return;
  }
  if (isZdl)
    startZdl(d, &a, zin, var);
  else if (isComp)
    startComp(d, &a, zin, var);
  else
    startStroke(d, &a);
}

static void XMLCALL
MMEndElementHandler(void *userData, const XML_Char *name)
{
  XML_ZDL_MM_Data *d = (XML_ZDL_MM_Data *)userData;
  if (std::strcmp(name, "zdl") == 0) d->endSeen = 1;
}

/* A parser that loads no external entity and expands no parameter entity. */
static XML_Parser
newParser(void *userData)
{
  XML_Parser p = XML_ParserCreate("UTF-8");
  if (p == nullptr) return nullptr;
  XML_SetUserData(p, userData);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  return p;
}

MVStatus
ConvertXmlStringToMiaomiaoMessages(const char *text, Miaomiao *mm, MessageList *m)
{
  const char *endTag = "</zdl>";
  const char *end = std::strstr(text, endTag);
  if (end == nullptr) return MV_ERR_PARAM;
  XML_ZDL_MM_Data d = {mm, m, nullptr, MV_OK, nullptr, 0, 0, 0};
  XML_Parser p = newParser(&d);
  if (p == nullptr) return MV_ERR_MEM_FULL;
  XML_SetElementHandler(p, MMStartElementHandler, MMEndElementHandler);
  size_t len = (size_t)(end - text) + std::strlen(endTag);
  MVStatus st = d.status;
  if (XML_Parse(p, text, (int)len, 1) == XML_STATUS_ERROR) {
    MessageListPrintF(m, "XML parse error at line %lu: %s", (unsigned long)XML_GetCurrentLineNumber(p),
                      XML_ErrorString(XML_GetErrorCode(p)));
    st = MV_ERR_PARAM;
  } else {
    st = d.status;
  }
  XML_ParserFree(p);
  return st;
}

MVStatus
ConvertXmlStringToMiaomiaoList(const char *text, Miaomiao *mm, MVBool zdlList, BinZDL *store)
{
  if (!zdlList) return ConvertXmlStringToMiaomiaoMessages(text, mm, nullptr);
  /* a list of descriptions for a store: the same reader, up to "</zdl-list>" */
  const char *end = std::strstr(text, "</zdl-list>");
  if (end == nullptr) return MV_ERR_PARAM;
  XML_ZDL_MM_Data d = {mm, nullptr, nullptr, MV_OK, store, 1, 0, 1};
  XML_Parser p = newParser(&d);
  if (p == nullptr) return MV_ERR_MEM_FULL;
  XML_SetElementHandler(p, MMStartElementHandler, MMEndElementHandler);
  MVStatus st = XML_Parse(p, text, (int)(end - text + 11), 1) == XML_STATUS_ERROR ? MV_ERR_PARAM : d.status;
  XML_ParserFree(p);
  return st;
}

MVStatus
ConvertXmlStringToMiaomiao(const char *text, Miaomiao *mm)
{
  return ConvertXmlStringToMiaomiaoList(text, mm, 0, nullptr);
}

/* Reads the document from its first line, each line up to and including
** "</zdl>" when it holds it, and stops after that line. */
MVStatus
ConvertOneXmlToMiaomiao(Wenjian *w, Miaomiao *mm, MessageList *m)
{
  XML_ZDL_MM_Data d = {mm, m, w, MV_OK, nullptr, 0, 0, 0};
  XML_Parser p = newParser(&d);
  if (p == nullptr) {
    MessageListAppend(m, "Couldn't allocate memory for XML parser");
    return MV_ERR_MEM_FULL;
  }
  XML_SetElementHandler(p, MMStartElementHandler, MMEndElementHandler);
  static char line[ZDL_LINE_MAX];
  MVStatus st = MV_OK;
  WjGoToTop(w);
  for (;;) {
    int n = WjReadLineAndMove(w, line, sizeof line);
    if (n <= 0) break;
    char *end = std::strstr(line, "</zdl>");
    if (end != nullptr) n = (int)(end - line) + 6;
    if (XML_Parse(p, line, n, end != nullptr) == XML_STATUS_ERROR) {
      MessageListAppend(m, line);
      MessageListPrintF(m, "XML parse error at line %lu: %s", (unsigned long)XML_GetCurrentLineNumber(p),
                        XML_ErrorString(XML_GetErrorCode(p)));
      st = MV_ERR_PARAM;
      break;
    }
    if (end != nullptr) break;
  }
  if (st == MV_OK) st = d.endSeen ? d.status : MV_ERR_PARAM;
  XML_ParserFree(p);
  return st;
}

/* ---- Extent of a zdl element -------------------------------------------------- */

typedef struct XML_ZDL_Find_End_Data {
  size_t length;
  XML_Parser parser;
  MVBool failed, finished, startSeen;
} XML_ZDL_Find_End_Data;

static void XMLCALL
findStart(void *userData, const XML_Char *name, const XML_Char **)
{
  XML_ZDL_Find_End_Data *d = (XML_ZDL_Find_End_Data *)userData;
  if (std::strcmp(name, "zdl") == 0) d->startSeen = 1;
}

static void XMLCALL
findEnd(void *userData, const XML_Char *name)
{
  XML_ZDL_Find_End_Data *d = (XML_ZDL_Find_End_Data *)userData;
  if (d->finished || std::strcmp(name, "zdl") != 0) return;
  d->length = (size_t)XML_GetCurrentByteIndex(d->parser) + (size_t)XML_GetCurrentByteCount(d->parser);
  d->finished = 1;
}

size_t
StrokeCodeFindZdlEndTag(const char *text)
{
  const char *end = std::strstr(text, "</zdl>");
  if (end == nullptr) return 0;
  XML_ZDL_Find_End_Data d = {0, nullptr, 0, 0, 0};
  XML_Parser p = newParser(&d);
  if (p == nullptr) return 0;
  d.parser = p;
  XML_SetElementHandler(p, findStart, findEnd);
  if (XML_Parse(p, text, (int)(end - text + 6), 0) == XML_STATUS_ERROR &&
      XML_GetErrorCode(p) != XML_ERROR_JUNK_AFTER_DOC_ELEMENT) {
    char msg[200];
    std::snprintf(msg, sizeof msg, "XML parse error at line %lu: %s", (unsigned long)XML_GetCurrentLineNumber(p),
                  XML_ErrorString(XML_GetErrorCode(p)));
    SorryGenericError(msg);
    d.failed = 1;
  }
  XML_Parse(p, "", 0, 1);
  XML_ParserFree(p);
  return d.finished && !d.failed && d.startSeen ? d.length : 0;
}

/* ---- Flattening ------------------------------------------------------------- */

/* Copies the strokes of mm, placed into rect (grid units, origin and size),
** into out; components recurse. 0 when a component is missing (or met again
** on its own path) or memory runs out. */
static MVBool
flattenInto(Miaomiao *out, const Miaomiao *mm, const MVRect *rect, MVBool top, ZdlPath *path)
{
  if (mm->noodleCount == 0) return 1;
  for (const Noodle *noo = &mm->noo; noo != nullptr; noo = noo->next) {
    if (noo->isStroke) {
      Noodle *copy = AddNoodleToMiaomiao(out);
      if (copy == nullptr) {
        SorryNoMemory(top ? 6548 : 6549);
        return 0;
      }
      copy->isStroke = 1;
      copy->strokeType = noo->strokeType;
      copy->head = noo->head;
      copy->tail = noo->tail;
      copy->compZin = noo->compZin;
      copy->compVar = noo->compVar;
      copy->nPoints = noo->nPoints;
      for (u32 i = 0; i < noo->nPoints && i < ZDL_MAX_POINTS; i++) {
        long x = top ? noo->xy[2 * i] : rect->x + ((noo->xy[2 * i] * (long)rect->w + 64) >> 7);
        long y = top ? noo->xy[2 * i + 1] : rect->y + ((noo->xy[2 * i + 1] * (long)rect->h + 64) >> 7);
        copy->xy[2 * i] = ClampCoordinateToZdlGrid(x);
        copy->xy[2 * i + 1] = ClampCoordinateToZdlGrid(y);
      }
      continue;
    }
    Miaomiao *comp = ZdlLoadComponent(path, noo->compZin, noo->compVar);
    if (comp == nullptr) return 0;
    MVRect r;
    if (top)
      ScaleCoordsFromBasic(&r, noo->xy);
    else
      ScaleCoords(&r, rect, noo->xy);
    MVBool ok = ZdlPathPush(path, noo->compZin, noo->compVar);
    if (ok) {
      ok = flattenInto(out, comp, &r, 0, path);
      path->n--;
    }
    FreeMiaomiao(comp);
    if (!ok) return 0;
  }
  return 1;
}

Miaomiao *
ConvertCompMiaomiaoToStrokeMiaomiao(const Miaomiao *mm)
{
  Miaomiao *out = NewEmptyMiaomiao();
  if (out == nullptr) {
    SorryNoMemory(6547);
    return nullptr;
  }
  out->zin = mm->zin;
  out->var = mm->var;
  out->scaled = mm->scaled;
  std::memcpy(out->scalexy, mm->scalexy, 4);
  ZdlPath path;
  ZdlPathStart(&path, mm);
  MVRect whole = {0, 0, ZDL_GRID, ZDL_GRID};
  if (!flattenInto(out, mm, &whole, 1, &path)) {
    FreeMiaomiao(out);
    return nullptr;
  }
  return out;
}

/* ---- Normaliser ------------------------------------------------------------- */

typedef struct XML_ZDL_Normalize_Data {
  MessageList *m;
  Wenjian *out;
  MVBool endSeen;
  MVStatus status;
  MVBool addTimestamp;
  XML_Parser parser;
} XML_ZDL_Normalize_Data;

/* Appends an attribute, its value escaped for XML. */
static void
appendAttribute(Wenjian *w, const char *name, const char *value)
{
  std::string s = " ";
  s += name;
  s += "='";
  for (const char *c = value; *c; c++) switch (*c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '\'': s += "&apos;"; break;
      case '"': s += "&quot;"; break;
      case '\n': s += "&#10;"; break;
      case '\t': s += "&#9;"; break;
      default: s += *c; break;
    }
  s += "'";
  WjAppendStr(w, s.c_str());
}

/* Whether NFC leaves the character as it is (yes when it cannot be told). */
static MVBool
isNfcStable(ZiNum zin)
{
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2 *nfc = unorm2_getNFCInstance(&err);
  if (U_FAILURE(err) || nfc == nullptr) return 1;
  UChar u[2];
  int32_t n = 0;
  if (zin > 0xFFFF)
    u[n++] = HighSurrogate(zin), u[n++] = LowSurrogate(zin);
  else
    u[n++] = (UChar)zin;
  UBool ok = unorm2_isNormalized(nfc, u, n, &err);
  return U_FAILURE(err) ? 1 : (ok ? 1 : 0);
}

static MVBool
pointsAreOnGrid(const char *v)
{
  const char *p = v;
  for (;;) {
    double x, y;
    const char *q = scanPair(p, &x, &y);
    if (q == nullptr) break;
    if ((double)gridValue(x) != x || (double)gridValue(y) != y) return 0;
    p = q;
  }
  return 1;
}

static void XMLCALL
normStart(void *userData, const XML_Char *name, const XML_Char **atts)
{
  XML_ZDL_Normalize_Data *d = (XML_ZDL_Normalize_Data *)userData;
  for (int i = 0; atts[i] != nullptr; i += 2)
    if (std::strcmp(atts[i], "points") == 0 && !pointsAreOnGrid(atts[i + 1])) {
      MessageListPrintF(d->m, "Invalid points attribute in zdl tag (or XML disconnect): %s", atts[i + 1]);
      d->status = MV_ERR_PARAM;
      return;
    }
  MVBool isZdl = std::strcmp(name, "zdl") == 0, isComp = std::strcmp(name, "comp") == 0;
  WjAppendStr(d->out, "<");
  WjAppendStr(d->out, name);
  if (!isZdl && !isComp) {
    for (int i = 0; atts[i] != nullptr; i += 2) appendAttribute(d->out, atts[i], atts[i + 1]);
  } else {
    ZdlAtts a;
    collectAtts(atts, &a);
    ZiNum zin;
    VarSel var;
    charAndVariant(&a, &zin, &var);
    if (isComp && zin != ZI_NONE) IsCloneGetMasterZinVar(&zin, &var, 1, nullptr);
    if (zin != ZI_NONE) {
      if (zin > 31 && !ZinIsCJKCompat(zin) && isNfcStable(zin)) {
        char buf[16];
        int n = ZinToMBC(zin, buf);
        if (var >= 1 && var <= VARSEL_MAX_IN_TEXT) n += ZinToMBC(VARSEL_ZIN_BASE + var, buf + n);
        buf[n] = 0;
        appendAttribute(d->out, "char", buf);
      }
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04lX", (unsigned long)zin);
      appendAttribute(d->out, "uni", hex);
      if (var != 0) {
        std::snprintf(hex, sizeof hex, "%lu", (unsigned long)var);
        appendAttribute(d->out, "variant", hex);
      }
    }
    for (int i = 0; atts[i] != nullptr; i += 2) {
      const char *n = atts[i];
      if (!std::strcmp(n, "char") || !std::strcmp(n, "uni") || !std::strcmp(n, "variant") || !std::strcmp(n, "var"))
        continue;
      if (isZdl && !std::strcmp(n, "points") && !std::strcmp(atts[i + 1], "0,0 128,128")) continue;
      appendAttribute(d->out, n, atts[i + 1]);
    }
  }
  WjAppendStr(d->out, (isComp || std::strcmp(name, "stroke") == 0) ? " />" : ">");
}

/* Whether the output's last line already stamps this time (the same first 15
** characters, to the ten minutes). */
static MVBool
lastLineIsStampOfThisTime(Wenjian *w, const char *now)
{
  static char line[ZDL_LINE_MAX];
  std::string last;
  WjPos keep = WjGetPos(w);
  WjGoToTop(w);
  while (WjReadChompLineAndMove(w, line, sizeof line) > 0) last = line;
  WjSetPos(w, keep);
  if (last.compare(0, 6, "\t<!-- ") != 0 || last.size() < 6 + 20) return 0;
  std::string stamp = last.substr(6, 20);
  MirvakTimeData td;
  return ZuluTimeStringIsOK(stamp.c_str(), &td) && stamp.compare(0, 15, now, 15) == 0;
}

static void XMLCALL
normEnd(void *userData, const XML_Char *name)
{
  XML_ZDL_Normalize_Data *d = (XML_ZDL_Normalize_Data *)userData;
  MVBool isZdl = std::strcmp(name, "zdl") == 0;
  if (isZdl && d->addTimestamp) {
    char now[40];
    MirvakZuluTimeStringNow(now, sizeof now);
    if (!lastLineIsStampOfThisTime(d->out, now)) {
      WjAppendWithNewline(d->out, nullptr);
      char line[80];
      std::snprintf(line, sizeof line, "\t<!-- %s -->", now);
      WjAppendStr(d->out, line);
      WjAppendWithNewline(d->out, nullptr);
    }
  }
  if (isZdl) d->endSeen = 1;
  if (std::strcmp(name, "comp") == 0 || std::strcmp(name, "stroke") == 0) return;
  WjAppendStr(d->out, "</");
  WjAppendStr(d->out, name);
  WjAppendStr(d->out, ">");
}

static void XMLCALL
normDefault(void *userData, const XML_Char *s, int len)
{
  XML_ZDL_Normalize_Data *d = (XML_ZDL_Normalize_Data *)userData;
  WjAppend(d->out, s, len);
}

MVStatus
NormalizeZDL(Wenjian *in, Wenjian *out, MessageList *m, MVBool addTimestamp)
{
  XML_ZDL_Normalize_Data d = {m, out, 0, MV_OK, addTimestamp, nullptr};
  XML_Parser p = newParser(&d);
  if (p == nullptr) return MV_ERR_MEM_FULL;
  d.parser = p;
  XML_SetElementHandler(p, normStart, normEnd);
  XML_SetDefaultHandler(p, normDefault);
  static char line[ZDL_LINE_MAX];
  WjGoToTop(in);
  for (;;) {
    int n = WjReadLineAndMove(in, line, sizeof line);
    if (n <= 0) break;
    if (XML_Parse(p, line, n, 0) == XML_STATUS_ERROR) {
      MessageListAppend(m, line);
      MessageListPrintF(m, "XML parse error at line %lu: %s", (unsigned long)XML_GetCurrentLineNumber(p),
                        XML_ErrorString(XML_GetErrorCode(p)));
      d.status = MV_ERR_PARAM;
      break;
    }
    if (d.endSeen) break;
  }
  if (d.status == MV_OK && !d.endSeen) {
    MessageListAppend(m, "Missing </zdl> end tag");
    d.status = MV_ERR_PARAM;
  }
  XML_ParserFree(p);
  return d.status;
}

void
GetExpatVersion(Wenjian *w)
{
  WjPrintF("a", w, "Expat library version %s", XML_ExpatVersion());
}
