/*
** ch_recog.cpp: handwriting recognition. A written character is held as
** RecogData: every stroke resampled to 181 points on the 0..128 grid. The
** candidates are the characters of the same stroke count from the stroke
** index (ch_bihua); each is stroked on the spot by the stroking engine in
** recognition mode (ch_zzsfa, which hands every stroke to DoRecogStroke),
** its strokes reduced to 10 points and compared stroke by stroke with the
** written ones, in writing order or in any order. The running distance stops
** a candidate as soon as it exceeds the best so far (or the threshold).
**
** Callers: the handwriting window (ch_recog_msw.cpp), the "sim" command,
** the conversion bar and the flashcards (the most recently written
** character). One candidate record is allocated per recognition and reused
** for every candidate (the record is about 145 KB).
**
** Comparison in order: stroke k of a candidate against written stroke k, as
** ten moves each (the written stroke at every 20th point); the reference
** before a stroke's first point is the last point of the record's previous
** stroke, (0, 0) for the first. A candidate with more strokes than were
** written is rejected: there is nothing to compare its extra strokes with.
*/
#include "zdl/ch_zz.h"

#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_bihua.h"
#include "shell/ch_event.h"
#include "text/ch_file.h"
#include "text/ch_w.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static ZiNum mostRecentZin;
static RecogCandidateFn candidateSource = ZinArrayFromBihuaRecog;
static Wenjian *similarListWenjian; /* set only while ListSimilarCharacters runs */

ZiNum MostRecentlyWrittenZin(void) { return mostRecentZin; }
void RecogSetCandidateSource(RecogCandidateFn fn) { candidateSource = fn ? fn : ZinArrayFromBihuaRecog; }
void SetMostRecentlyWrittenZin(ZiNum zin) { mostRecentZin = zin; }

void CompletelyClearRecogData(RecogData *rd) { std::memset(rd, 0, sizeof *rd); }

void
RecogInkBoxClear(RecogInkBox *b)
{
  b->x = b->y = 30000;
  b->w = b->h = 0;
}

void
RecogInkBoxAdd(RecogInkBox *b, int gx, int gy)
{
  if (b->x == 30000 && b->w == 0 && b->y == 30000 && b->h == 0) {
    b->x = gx;
    b->y = gy;
    return;
  }
  int x1 = b->x + b->w, y1 = b->y + b->h;
  if (gx < b->x) b->x = gx;
  if (gy < b->y) b->y = gy;
  if (gx > x1) x1 = gx;
  if (gy > y1) y1 = gy;
  b->w = x1 - b->x;
  b->h = y1 - b->y;
}

/* ---- Resampling ----------------------------------------------------------- */

float
NormalizeStroke(size_t pn, const float *px, const float *py, size_t qn, float *qx, float *qy)
{
  if (pn > STROKE_DETAIL_MAX + 2 || pn == 0 || qn == 0) return -1;
  float L = 0;
  for (size_t i = 1; i < pn; i++) L += std::hypot(px[i] - px[i - 1], py[i] - py[i - 1]);
  qx[0] = px[0];
  qy[0] = py[0];
  if (qn == 1) return L;
  /* walk the segments once; seg is the segment reached, walked the length
  ** before it */
  size_t seg = 1;
  float walked = 0;
  for (size_t k = 1; k + 1 < qn; k++) {
    float want = (float)k * L / (float)(qn - 1);
    while (seg < pn) {
      float len = std::hypot(px[seg] - px[seg - 1], py[seg] - py[seg - 1]);
      if (walked + len >= want || seg + 1 == pn) {
        float t = len > 0 ? (want - walked) / len : 0;
        if (t < 0) t = 0;
        if (t > 1) t = 1;
        qx[k] = px[seg - 1] + t * (px[seg] - px[seg - 1]);
        qy[k] = py[seg - 1] + t * (py[seg] - py[seg - 1]);
        break;
      }
      walked += len;
      seg++;
    }
    if (seg >= pn) { /* a single point: every output is that point */
      qx[k] = px[pn - 1];
      qy[k] = py[pn - 1];
    }
  }
  qx[qn - 1] = px[pn - 1];
  qy[qn - 1] = py[pn - 1];
  return L;
}

void
AddStrokeDetailPoint(StrokeDetail *sd, float x, float y)
{
  if (sd->n >= STROKE_DETAIL_MAX) {
    float qx[STROKE_DETAIL_MAX / 2], qy[STROKE_DETAIL_MAX / 2];
    NormalizeStroke(sd->n, sd->x, sd->y, STROKE_DETAIL_MAX / 2, qx, qy);
    std::memcpy(sd->x, qx, sizeof qx);
    std::memcpy(sd->y, qy, sizeof qy);
    sd->n = STROKE_DETAIL_MAX / 2;
  }
  sd->x[sd->n] = x;
  sd->y[sd->n] = y;
  sd->n++;
}

/* ---- Comparing one candidate stroke ----------------------------------------- */

/* Adds the ordered distance of the candidate's stroke k to written stroke k;
** MV_NOT_OK when the candidate is rejected. */
static MVStatus
CompareOrderedStrokeWithPattern(RecogData *cand, size_t k)
{
  RecogData *pat = cand->pattern;
  static MVBool stopWrong, stopWrongPattern;
  if (cand->nPointsInStroke[k] != RECOG_CANDIDATE_POINTS) {
    ReallySorryGenericWarning("CompareOrderedStrokeWithPattern: wrong number of points", &stopWrong);
    cand->delta = RECOG_REJECTED;
    return MV_ERR_PARAM;
  }
  if (k >= pat->nStrokes) { /* more strokes than were written */
    cand->delta = RECOG_REJECTED;
    return MV_NOT_OK;
  }
  u32 step;
  if (pat->nPointsInStroke[k] == RECOG_WRITTEN_POINTS) step = 20;
  else if (pat->nPointsInStroke[k] == RECOG_CANDIDATE_POINTS) step = 1;
  else {
    ReallySorryGenericWarning("CompareOrderedStrokeWithPattern: wrong number of points in pattern",
                              &stopWrongPattern);
    cand->delta = RECOG_REJECTED;
    return MV_ERR_PARAM;
  }
  size_t c = cand->firstPointInStroke[k], w = pat->firstPointInStroke[k];
  float pcx = c > 0 ? cand->x[c - 1] : 0, pcy = c > 0 ? cand->y[c - 1] : 0;
  float pwx = w > 0 ? pat->x[w - 1] : 0, pwy = w > 0 ? pat->y[w - 1] : 0;
  RecogDelta d = cand->delta;
  for (u32 i = 0; i < RECOG_CANDIDATE_POINTS; i++, c++, w += step) {
    float dxc = cand->x[c] - pcx, dyc = cand->y[c] - pcy;
    float dxw = pat->x[w] - pwx, dyw = pat->y[w] - pwy;
    d += (dxc - dxw) * (dxc - dxw) + (dyc - dyw) * (dyc - dyw);
    if (d > pat->delta) {
      cand->delta = RECOG_REJECTED;
      return MV_NOT_OK;
    }
    pcx = cand->x[c];
    pcy = cand->y[c];
    pwx = pat->x[w];
    pwy = pat->y[w];
  }
  cand->delta = d;
  return MV_OK;
}

/* Matches the candidate's stroke k with the nearest unmatched written stroke
** by its end points (the later of equals). */
static MVStatus
CompareUnorderedStroke(RecogData *cand, size_t k)
{
  RecogData *pat = cand->pattern;
  size_t c0 = cand->firstPointInStroke[k], c1 = c0 + cand->nPointsInStroke[k] - 1;
  long best = -1;
  float bestD = 0;
  for (size_t s = 0; s < pat->nStrokes; s++) {
    if (pat->strokeUsed[s]) continue;
    size_t w0 = pat->firstPointInStroke[s], w1 = w0 + pat->nPointsInStroke[s] - 1;
    float d = (cand->x[c0] - pat->x[w0]) * (cand->x[c0] - pat->x[w0]) +
              (cand->y[c0] - pat->y[w0]) * (cand->y[c0] - pat->y[w0]) +
              (cand->x[c1] - pat->x[w1]) * (cand->x[c1] - pat->x[w1]) +
              (cand->y[c1] - pat->y[w1]) * (cand->y[c1] - pat->y[w1]);
    if (best < 0 || d <= bestD) {
      best = (long)s;
      bestD = d;
    }
  }
  if (best < 0) {
    cand->delta = RECOG_REJECTED;
    return MV_NOT_OK;
  }
  pat->strokeUsed[best] = 1;
  cand->delta += bestD;
  if (cand->delta > pat->delta) {
    cand->delta = RECOG_REJECTED;
    return MV_NOT_OK;
  }
  return MV_OK;
}

MVStatus
MMStrokeAddPoint(RecogData *rd, float x, float y, MVBool isLast)
{
  static MVBool stopTooMany;
  if (rd->nStrokes >= RECOG_MAX_STROKES) return MV_NOT_OK;
  size_t k = rd->nStrokes;
  if (rd->nPointsInStroke[k] >= RECOG_WRITTEN_POINTS) {
    ReallySorryGenericWarning("MMStrokeAddPoint np >= PPS_TOTAL", &stopTooMany);
    return MV_ERR_PARAM;
  }
  if (rd->nPointsInStroke[k] == 0) rd->firstPointInStroke[k] = (u32)rd->nPoints;
  rd->x[rd->nPoints] = x;
  rd->y[rd->nPoints] = y;
  rd->nPoints++;
  rd->nPointsInStroke[k]++;
  if (!isLast) return MV_OK;
  rd->nStrokes++;
  if (rd->pattern == nullptr) return MV_OK;
  if (rd->delta >= RECOG_REJECTED) return MV_NOT_OK;
  if (!rd->pattern->ignoreOrder) return CompareOrderedStrokeWithPattern(rd, k);
  return CompareUnorderedStroke(rd, k);
}

MVStatus
DoRecogStroke(RecogData *rd, float *x, float *y, int last)
{
  if (rd == nullptr || last < 0) return MV_OK;
  StrokeDetail *sd = &rd->strokeDetail;
  sd->n = 0;
  for (int i = 0; i <= last; i++) AddStrokeDetailPoint(sd, x[i], y[i]);
  float qx[RECOG_CANDIDATE_POINTS], qy[RECOG_CANDIDATE_POINTS];
  if (NormalizeStroke(sd->n, sd->x, sd->y, RECOG_CANDIDATE_POINTS, qx, qy) < 0) return MV_OK;
  for (int i = 0; i < RECOG_CANDIDATE_POINTS; i++)
    if (MMStrokeAddPoint(rd, qx[i], qy[i], i == RECOG_CANDIDATE_POINTS - 1) != MV_OK) break;
  sd->n = 0;
  return MV_OK;
}

MVStatus
MMStrokeEndpoints(ZiNum zin, RecogData *cand)
{
  cand->nStrokes = cand->nPoints = 0;
  cand->delta = 0;
  std::memset(cand->nPointsInStroke, 0, sizeof cand->nPointsInStroke);
  RecogData *pat = cand->pattern;
  if (pat && pat->ignoreOrder) std::memset(pat->strokeUsed, 0, sizeof pat->strokeUsed);
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.c = {0, 0, ZDL_GRID, ZDL_GRID};
  cc.recogData = cand;
  return StrokeZinVarForRecog(zin, 0, &cc);
}

/* ---- Recognition ------------------------------------------------------------ */

MVBool
RecogNormalizeWritten(RecogData *rd, const RecogInkBox *ink)
{
  float x0 = (float)ink->x, y0 = (float)ink->y, w1 = (float)ink->w + 1, h1 = (float)ink->h + 1;
  MVBool taller = 0;
  if (rd->nStrokes == 1) {
    if (8 * w1 < h1) {
      for (size_t i = 0; i < rd->nPoints; i++) {
        rd->x[i] = 64;
        rd->y[i] = (rd->y[i] - y0) * 128 / h1;
      }
      taller = 1;
    } else if (8 * h1 < w1) {
      for (size_t i = 0; i < rd->nPoints; i++) {
        rd->y[i] = 64;
        rd->x[i] = (rd->x[i] - x0) * 128 / w1;
      }
    }
    return taller;
  }
  for (size_t i = 0; i < rd->nPoints; i++) {
    rd->x[i] = (rd->x[i] - x0) * 128 / w1;
    rd->y[i] = (rd->y[i] - y0) * 128 / h1;
  }
  return ink->w < ink->h;
}

ZiNum
RecogSteerLookAlike(ZiNum best, const RecogInkBox *ink, MVBool tallerThanWide)
{
  switch (best) {
  case 0x5344:
  case 0x8279: return tallerThanWide ? 0x5344 : 0x8279;
  case 0x53E3:
  case 0x56D7: return ink->x < 11 ? 0x56D7 : 0x53E3;
  case 0x66F0: return tallerThanWide ? 0x65E5 : 0x66F0;
  case 0x2011E:
  case 0x20120: return 0x4E8C;
  case 0x8A01: return 0x8A00;
  case 0x21B54: return 0x5C0F;
  default: return best;
  }
}

/* Puts (zin, d) into the ascending list of at most RECOG_LIST_MAX, after
** every entry of equal distance. */
static void
InsertIntoList(ZiNum *list, RecogDelta *dists, size_t *count, ZiNum zin, RecogDelta d)
{
  if (*count == RECOG_LIST_MAX && !(d < dists[RECOG_LIST_MAX - 1])) return;
  size_t at = *count < RECOG_LIST_MAX ? *count : RECOG_LIST_MAX - 1;
  while (at > 0 && dists[at - 1] > d) {
    if (at < RECOG_LIST_MAX) {
      list[at] = list[at - 1];
      dists[at] = dists[at - 1];
    }
    at--;
  }
  list[at] = zin;
  dists[at] = d;
  if (*count < RECOG_LIST_MAX) (*count)++;
}

long
RecogCompareCandidates(RecogData *rd, const ZiNum *cands, size_t nCands, ZiNum *list, RecogDelta *dists,
                       size_t *listCount)
{
  *listCount = 0;
  RecogData *cand = new (std::nothrow) RecogData;
  if (cand == nullptr) {
    SorryNoMemory(2401);
    return -1;
  }
  long best = -1;
  for (size_t i = 0; i < nCands; i++) {
    std::memset(cand, 0, offsetof(RecogData, x)); /* the counts; points are written before read */
    cand->pattern = rd;
    if (MMStrokeEndpoints(cands[i], cand) != MV_OK || cand->delta >= RECOG_REJECTED) continue;
    if (cand->nStrokes != rd->nStrokes && cand->nStrokes < 30) {
      char msg[80];
      std::snprintf(msg, sizeof msg, "Stroke index mismatch: U+%04lX (%d %d)", (unsigned long)cands[i],
                    (int)cand->nStrokes, (int)rd->nStrokes);
      SorryDatabaseFileError(msg);
      continue;
    }
    if (rd->giveChoices) {
      if (list && dists) InsertIntoList(list, dists, listCount, cands[i], cand->delta);
    } else if (cand->delta < rd->delta) {
      best = (long)cands[i];
      rd->delta = cand->delta;
    }
  }
  delete cand;
  return best;
}

/* Recognition over a candidate list; -1 when nothing is typed. */
static long
ReallyRecognizeChar(RecogData *rd, const RecogInkBox *ink, ZiNum *cands, size_t capacity)
{
  rd->giveChoices = RecogOptListCharacters(MV_ASK);
  rd->ignoreOrder = RecogOptIgnoreOrder(MV_ASK);
  size_t n = candidateSource((int)rd->nStrokes, cands, capacity);
  if (n == 0) return -1;
  if (n == capacity) {
    static MVBool stop;
    ReallySorryGenericWarning("Need to increase allocation for characters by stroke count", &stop);
  }
  RecogDelta limit = rd->giveChoices ? RECOG_REJECTED : (RecogDelta)rd->nStrokes * 15000;
  rd->delta = rd->giveChoices ? RECOG_REJECTED : limit + 1;
  MVBool taller = similarListWenjian ? 0 : RecogNormalizeWritten(rd, ink);
  ZiNum list[RECOG_LIST_MAX];
  RecogDelta dists[RECOG_LIST_MAX];
  size_t count = 0;
  long best = RecogCompareCandidates(rd, cands, n, list, dists, &count);
  if (similarListWenjian) {
    for (size_t i = 0; i < count && i < 10; i++) {
      char mbc[8], buf[64];
      ZinToMBCZero(list[i], mbc);
      double scale = rd->nStrokes ? (double)rd->nStrokes * 4 * 128 * 128 : 1;
      std::snprintf(buf, sizeof buf, " %s(%.3f)", mbc, std::sqrt((double)dists[i] / scale));
      WjAppendStr(similarListWenjian, buf);
    }
    return -1;
  }
  if (rd->giveChoices) {
    if (count > 0) ChooseFromListOfHanzi(list, count);
    else plat_beep();
    return -1;
  }
  if (best >= 0 && rd->delta <= limit) return (long)RecogSteerLookAlike((ZiNum)best, ink, taller);
  plat_beep();
  return -1;
}

long
RecognizeChar(RecogData *rd, const RecogInkBox *ink)
{
  ZiNum *cands = (ZiNum *)std::malloc(RECOG_MAX_CANDIDATES * sizeof(ZiNum));
  if (cands == nullptr) {
    SorryNoMemory(2401);
    return -1;
  }
  long z = ReallyRecognizeChar(rd, ink, cands, RECOG_MAX_CANDIDATES);
  std::free(cands);
  return z;
}

/* ---- Similar characters ------------------------------------------------------ */

MVStatus
ListSimilarCharactersInto(Wenjian *w, ZiNum zin)
{
  if (w == nullptr || !ZinIsCJK(zin)) return MV_ERR_PARAM;
  RecogData *rd = new (std::nothrow) RecogData;
  if (rd == nullptr) {
    SorryNoMemory(2401);
    return MV_ERR_MEM_FULL;
  }
  CompletelyClearRecogData(rd);
  MVStatus st = MMStrokeEndpoints(zin, rd); /* the character itself as the written pattern */
  char mbc[8], head[16];
  ZinToMBCZero(zin, mbc);
  std::snprintf(head, sizeof head, "%s:", mbc);
  WjAppendStr(w, head);
  if (st == MV_OK && rd->nStrokes > 0) {
    MVBool was = RecogOptListCharacters(MV_ASK);
    RecogOptListCharacters(MV_SET_TRUE);
    similarListWenjian = w;
    RecogInkBox ink;
    RecogInkBoxClear(&ink);
    RecognizeChar(rd, &ink);
    similarListWenjian = nullptr;
    RecogOptListCharacters(was ? MV_SET_TRUE : MV_SET_FALSE);
  }
  WjAppendWithNewline(w, nullptr);
  delete rd;
  return MV_OK;
}

MVStatus
ListSimilarCharacters(ZiNum zin)
{
  if (!ZinIsCJK(zin)) return MV_ERR_PARAM;
  Wenjian *w = OpenUntitledFileWindow();
  if (w == nullptr) return MV_NOT_OK;
  char mbc[8];
  ZinToMBCZero(zin, mbc);
  WjSetTitlePrintF(w, "Characters similar to %s", mbc);
  return ListSimilarCharactersInto(w, zin);
}
