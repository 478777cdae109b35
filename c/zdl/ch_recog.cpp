/*
** ch_recog.cpp: handwriting recognition. A written character is held as
** RecogData: every stroke resampled to 181 points on the 0..128 grid. The
** candidates are the characters of the written stroke count and of the
** counts around it (from two fewer to three more) from the stroke index
** (ch_bihua); each is stroked on the spot by the stroking engine in
** recognition mode (ch_zzsfa, which hands every stroke to DoRecogStroke),
** its strokes reduced to 10 points, fitted to its own ink box as the
** writing is, and compared with the written strokes.
**
** Callers: the handwriting window (ch_recog_os.cpp), the "sim" command,
** the conversion bar and the flashcards (the most recently written
** character). One candidate record and one work space are allocated per
** recognition and reused for every candidate.
**
** Comparison: strokes are compared as sequences of ten moves (the written
** stroke at every 20th point); the reference before a stroke's first move is
** the end of the stroke compared before it, (0, 0) for the first, so a part
** of the character written a little out of place costs one move, not ten.
** People do not write as the description does, so the comparison is an
** alignment (AlignUnits) that walks both stroke sequences and may, each at a
** price, take two neighbouring candidate strokes as one written line (a
** join), two written strokes as one candidate stroke (a split), or two
** neighbours in each other's place (a swap). A candidate whose order fits
** the writing badly is also compared in the order that fits it best
** (FittingOrder: written and candidate strokes paired by where they lie),
** paying for each stroke out of place unless stroke order is ignored. With
** the same stroke count, in order and no departure, the distance is the sum
** of the moves' squared differences stroke by stroke. The running distance
** stops a candidate as soon as no alignment can stay within the best so far
** (or the threshold, or the 30th of a list).
**
** Aligning is too slow to do for the thousands of candidates of six stroke
** counts, so a first pass ranks them all by a coarse shape that neither the
** stroke order nor where a stroke is lifted changes much, and only the
** nearest few hundred are stroked again and aligned; when there are no more
** than that, all are. The coarse shapes are learnt once per character and
** kept until the descriptions change (BinZdlGeneration). Of two candidates
** at the same distance the one listed first wins, whatever order they were
** aligned in.
*/
#include "zdl/ch_zz.h"

#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "zdl/ch_zdlhook.h"
#include "shell/ch_event.h"
#include "text/ch_file.h"
#include "text/ch_w.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <algorithm>
#include <cstddef>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static ZiNum mostRecentZin;
static size_t alignKeep = RECOG_ALIGN_KEEP; /* candidates aligned in full, the best by shape */
static RecogCandidateFn candidateSource; /* null: the stroke index, through the hook */
static Wenjian *similarListWenjian; /* set only while ListSimilarCharacters runs */

ZiNum MostRecentlyWrittenZin(void) { return mostRecentZin; }
void RecogSetCandidateSource(RecogCandidateFn fn) { candidateSource = fn; }
void RecogSetAlignedCandidates(size_t n) { alignKeep = n ? n : RECOG_ALIGN_KEEP; }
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

/* The length of a step; plain square root, as the points are grid units and
** this runs for every stroke of every candidate. */
static inline float
StepLength(float dx, float dy)
{
  return std::sqrt(dx * dx + dy * dy);
}

float
NormalizeStroke(size_t pn, const float *px, const float *py, size_t qn, float *qx, float *qy)
{
  if (pn > STROKE_DETAIL_MAX + 2 || pn == 0 || qn == 0) return -1;
  float L = 0, step[STROKE_DETAIL_MAX + 2]; /* step[i]: from point i - 1 to point i */
  for (size_t i = 1; i < pn; i++) L += step[i] = StepLength(px[i] - px[i - 1], py[i] - py[i - 1]);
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
      float len = step[seg];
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

/* ---- Storing points ----------------------------------------------------------- */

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
  if (isLast) rd->nStrokes++;
  return MV_OK;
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
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.c = {0, 0, ZDL_GRID, ZDL_GRID};
  cc.recogData = cand;
  return StrokeZinVarForRecog(zin, 0, &cc);
}

/* ---- Comparing a candidate with the writing ----------------------------------- */

/* What the alignment forgives, each at a price in the units of the move
** distance (squared grid units): two neighbouring strokes written as one, one
** stroke written as two, two neighbouring strokes written in each other's
** place, and (unless stroke order is ignored) each stroke that a reordered
** comparison takes out of its place in the description. */
#define RECOG_JOIN_PENALTY 2500.0f
#define RECOG_SPLIT_PENALTY 2500.0f
#define RECOG_SWAP_PENALTY 2500.0f
#define RECOG_ORDER_PENALTY 4000.0f
#define RECOG_BAND 3 /* |written units - candidate units| any alignment may drift by */

/* The first pass ranks every candidate by its coarse shape: where its ink
** lies and which way it runs. Each move of a stroke (10 points a stroke, as
** they are compared) is spread over the nearest of RECOG_SHAPE_GRID x
** RECOG_SHAPE_GRID cells of the 128-unit box and the nearest of
** RECOG_SHAPE_DIRS directions, each cell and direction holding the length
** of ink in it (half units, at most 255); a second such grid holds every
** stroke's chord, the straight line from its start to its end, which keeps
** a stroke written straight (a corner cut, a hook left out) near the stroke
** it stands for. Where a stroke is lifted and in what order the strokes come
** change the shape little, so the characters a hand may have meant rank near
** the top, and only the best RECOG_ALIGN_KEEP are aligned in full; a stroke
** count other than the written one costs RECOG_SHAPE_STROKE_COST a stroke,
** as a join or a split costs in the alignment. */
#define RECOG_SHAPE_GRID 5
#define RECOG_SHAPE_DIRS 8
#define RECOG_SHAPE_PART (RECOG_SHAPE_GRID * RECOG_SHAPE_GRID * RECOG_SHAPE_DIRS)
#define RECOG_SHAPE_SIZE (2 * RECOG_SHAPE_PART) /* the ink, then the chords */
#define RECOG_SHAPE_STROKE_COST 200 /* shape units per stroke more or fewer than written */

/* Strokes as the units of comparison, 10 points each, in the order they are
** compared: one unit per stroke, and one per pair of neighbours drawn as one
** line (the first stroke, a straight move to the start of the second, the
** second), resampled to 10 points by arc length; a pair's unit is made when
** an alignment first needs it (an alignment cut off early needs few). */
typedef struct RecogUnits {
  size_t n;                                                    /* strokes */
  float x[RECOG_MAX_STROKES][RECOG_CANDIDATE_POINTS], y[RECOG_MAX_STROKES][RECOG_CANDIDATE_POINTS];
  float jx[RECOG_MAX_STROKES][RECOG_CANDIDATE_POINTS], jy[RECOG_MAX_STROKES][RECOG_CANDIDATE_POINTS];
  MVBool joinMade[RECOG_MAX_STROKES]; /* whether jx, jy of a pair are made */
} RecogUnits;

/* Work space of one recognition, allocated once for all its candidates. */
typedef struct RecogScratch {
  RecogUnits written, cand, ordered;
  float cost[(RECOG_MAX_STROKES + 1) * (RECOG_MAX_STROKES + 1) * 2];
  float later[3][RECOG_MAX_STROKES * RECOG_MAX_STROKES]; /* LaterMoves met so far, -1 for none */
  float pair[RECOG_MAX_STROKES * RECOG_MAX_STROKES]; /* squared distances for the assignment */
  double rowPot[RECOG_MAX_STROKES + 1], colPot[RECOG_MAX_STROKES + 1], slack[RECOG_MAX_STROKES + 1];
  int rowOfCol[RECOG_MAX_STROKES + 1], via[RECOG_MAX_STROKES + 1], paired[RECOG_MAX_STROKES];
  MVBool done[RECOG_MAX_STROKES + 1];
  float key[RECOG_MAX_STROKES];
  uc order[RECOG_MAX_STROKES];
  uc shape[RECOG_SHAPE_SIZE]; /* the writing's coarse shape */
  uc entry[1 + RECOG_SHAPE_SIZE]; /* a candidate's count and shape being learnt */
} RecogScratch;

/* The units of a record's strokes, taken in the given order (null: as
** written); their pairs' units are not made yet. Written strokes of 181
** points are read at every 20th point; a candidate's strokes must have 10.
** MV_ERR_PARAM (with the warning) when the counts are not those. */
static MVStatus
UnitsFromRecord(const RecogData *rd, const uc *order, RecogUnits *u)
{
  static MVBool stopWrong, stopWrongPattern;
  u->n = rd->nStrokes;
  for (size_t k = 0; k < u->n; k++) {
    size_t s = order ? order[k] : k, step;
    if (rd->nPointsInStroke[s] == RECOG_CANDIDATE_POINTS) step = 1;
    else if (rd->nPointsInStroke[s] == RECOG_WRITTEN_POINTS && rd->pattern == nullptr) step = 20;
    else {
      if (rd->pattern) ReallySorryGenericWarning("CompareOrderedStrokeWithPattern: wrong number of points", &stopWrong);
      else
        ReallySorryGenericWarning("CompareOrderedStrokeWithPattern: wrong number of points in pattern",
                                  &stopWrongPattern);
      return MV_ERR_PARAM;
    }
    for (size_t i = 0, p = rd->firstPointInStroke[s]; i < RECOG_CANDIDATE_POINTS; i++, p += step) {
      u->x[k][i] = rd->x[p];
      u->y[k][i] = rd->y[p];
    }
  }
  std::memset(u->joinMade, 0, u->n * sizeof u->joinMade[0]);
  return MV_OK;
}

/* Makes the unit of strokes k and k + 1 drawn as one, unless it is made. */
static void
MakeJoin(RecogUnits *u, size_t k)
{
  if (u->joinMade[k]) return;
  float px[2 * RECOG_CANDIDATE_POINTS], py[2 * RECOG_CANDIDATE_POINTS];
  std::memcpy(px, u->x[k], sizeof u->x[k]);
  std::memcpy(px + RECOG_CANDIDATE_POINTS, u->x[k + 1], sizeof u->x[k]);
  std::memcpy(py, u->y[k], sizeof u->y[k]);
  std::memcpy(py + RECOG_CANDIDATE_POINTS, u->y[k + 1], sizeof u->y[k]);
  NormalizeStroke(2 * RECOG_CANDIDATE_POINTS, px, py, RECOG_CANDIDATE_POINTS, u->jx[k], u->jy[k]);
  u->joinMade[k] = 1;
}

/* Two 10-point units are compared as sequences of moves: the first move of
** each starts at its reference point (the end of what came before it), and
** every pair of moves adds the square of their difference. The first move's
** part depends on the references; the nine later moves' part depends on the
** two units alone, so an alignment works it out once for each pair. */
static inline float
FirstMove(const float *ax, const float *ay, float rax, float ray, const float *bx, const float *by, float rbx,
          float rby)
{
  float ex = (ax[0] - rax) - (bx[0] - rbx), ey = (ay[0] - ray) - (by[0] - rby);
  return ex * ex + ey * ey;
}

static float
LaterMoves(const float *ax, const float *ay, const float *bx, const float *by)
{
  float d = 0;
  for (int i = 1; i < RECOG_CANDIDATE_POINTS; i++) {
    float ex = (ax[i] - ax[i - 1]) - (bx[i] - bx[i - 1]), ey = (ay[i] - ay[i - 1]) - (by[i] - by[i - 1]);
    d += ex * ex + ey * ey;
  }
  return d;
}

static inline void
Relax(float *slot, float v)
{
  if (v < *slot) *slot = v;
}

/* The least distance over the alignments of the written units w with the
** candidate's units c, or RECOG_REJECTED when none stays within limit.
**
** An alignment walks both sequences in order. Each step compares the next
** written unit with the next candidate unit as moves (the distance above,
** each side's reference being the end of the stroke it compared last), or
** pays a penalty to compare one written stroke with two candidate strokes
** joined, two written strokes joined with one candidate stroke, or the next
** two written strokes with the next two candidate strokes crossed. State
** (i, j, f): i written and j candidate strokes used; the candidate's
** reference is the end of its stroke j - 1, or after a crossing (f = 1) of
** stroke j - 2, which was compared last. With equal stroke counts and no
** departures this is the comparison in writing order stroke by stroke. */
static float
AlignUnits(RecogUnits *w, RecogUnits *c, float limit, RecogScratch *s)
{
  const size_t n = w->n, m = c->n, row = 2 * (m + 1), e = RECOG_CANDIDATE_POINTS - 1;
  if (n == 0 || m == 0) return RECOG_REJECTED;
  float *cost = s->cost;
  for (size_t k = 0; k < (n + 1) * row; k++) cost[k] = RECOG_REJECTED;
  for (size_t k = 0; k < n * m; k++) s->later[0][k] = s->later[1][k] = s->later[2][k] = -1;
  /* the later moves of written stroke i with candidate stroke j, with the
  ** candidate's strokes j and j + 1 joined, or the written i and i + 1 */
  auto strokes = [&](size_t i, size_t j) {
    float *v = &s->later[0][i * m + j];
    return *v >= 0 ? *v : (*v = LaterMoves(w->x[i], w->y[i], c->x[j], c->y[j]));
  };
  auto joined = [&](size_t i, size_t j) {
    float *v = &s->later[1][i * m + j];
    if (*v < 0) MakeJoin(c, j), *v = LaterMoves(w->x[i], w->y[i], c->jx[j], c->jy[j]);
    return *v;
  };
  auto split = [&](size_t i, size_t j) {
    float *v = &s->later[2][i * m + j];
    if (*v < 0) MakeJoin(w, i), *v = LaterMoves(w->jx[i], w->jy[i], c->x[j], c->y[j]);
    return *v;
  };
  cost[0] = 0;
  for (size_t i = 0; i < n; i++) {
    size_t j0 = i > RECOG_BAND ? i - RECOG_BAND : 0, j1 = std::min(m, i + RECOG_BAND);
    /* every alignment passes through row i or jumps from row i - 1 to i + 1 */
    float low = RECOG_REJECTED;
    for (size_t k = i * row; k < (i + 2) * row && k < (n + 1) * row; k++) low = std::min(low, cost[k]);
    if (low > limit) return RECOG_REJECTED;
    float rwx = i ? w->x[i - 1][e] : 0, rwy = i ? w->y[i - 1][e] : 0;
    for (size_t j = j0; j <= j1; j++)
      for (size_t f = 0; f < 2; f++) {
        float base = cost[i * row + 2 * j + f];
        if (base >= RECOG_REJECTED || base > limit) continue;
        long r = (long)j - 1 - (long)f;
        float rcx = r >= 0 ? c->x[r][e] : 0, rcy = r >= 0 ? c->y[r][e] : 0;
        float *next = cost + (i + 1) * row, *skip = cost + (i + 2) * row;
        /* a join or a split starts where its first stroke does */
        float first = j < m ? FirstMove(w->x[i], w->y[i], rwx, rwy, c->x[j], c->y[j], rcx, rcy) : 0;
        if (j < m) Relax(next + 2 * (j + 1), base + first + strokes(i, j));
        if (j + 1 < m) Relax(next + 2 * (j + 2), base + RECOG_JOIN_PENALTY + first + joined(i, j));
        if (i + 1 < n && j < m) Relax(skip + 2 * (j + 1), base + RECOG_SPLIT_PENALTY + first + split(i, j));
        if (i + 1 < n && j + 1 < m) {
          float d = FirstMove(w->x[i], w->y[i], rwx, rwy, c->x[j + 1], c->y[j + 1], rcx, rcy) + strokes(i, j + 1) +
                    FirstMove(w->x[i + 1], w->y[i + 1], w->x[i][e], w->y[i][e], c->x[j], c->y[j], c->x[j + 1][e],
                              c->y[j + 1][e]) +
                    strokes(i + 1, j);
          Relax(skip + 2 * (j + 2) + 1, base + RECOG_SWAP_PENALTY + d);
        }
      }
  }
  float best = std::min(cost[n * row + 2 * m], cost[n * row + 2 * m + 1]);
  return best <= limit ? best : RECOG_REJECTED;
}

/* Pairs each of `rows` items with a distinct one of `cols` (rows <= cols) at
** the least total of pair[r * cols + c]: shortest augmenting paths with a
** potential on every row and column. s->rowOfCol[c + 1] is the row paired
** with column c plus one, 0 for none. */
static void
AssignRows(const float *pair, size_t rows, size_t cols, RecogScratch *s)
{
  const double inf = 1e30;
  for (size_t c = 0; c <= cols; c++) s->colPot[c] = 0, s->rowOfCol[c] = 0;
  for (size_t r = 0; r <= rows; r++) s->rowPot[r] = 0;
  for (size_t r = 1; r <= rows; r++) {
    size_t col = 0; /* column 0 stands for the row being added */
    s->rowOfCol[0] = (int)r;
    for (size_t c = 0; c <= cols; c++) s->slack[c] = inf, s->done[c] = 0;
    do {
      s->done[col] = 1;
      size_t cur = (size_t)s->rowOfCol[col], nextCol = 0;
      double delta = inf;
      for (size_t c = 1; c <= cols; c++) {
        if (s->done[c]) continue;
        double reduced = pair[(cur - 1) * cols + c - 1] - s->rowPot[cur] - s->colPot[c];
        if (reduced < s->slack[c]) s->slack[c] = reduced, s->via[c] = (int)col;
        if (s->slack[c] < delta) delta = s->slack[c], nextCol = c;
      }
      for (size_t c = 0; c <= cols; c++) {
        if (s->done[c]) {
          s->rowPot[s->rowOfCol[c]] += delta;
          s->colPot[c] -= delta;
        } else {
          s->slack[c] -= delta;
        }
      }
      col = nextCol;
    } while (s->rowOfCol[col] != 0);
    while (col != 0) { /* flip the path back to column 0 */
      size_t prev = (size_t)s->via[col];
      s->rowOfCol[col] = s->rowOfCol[prev];
      col = prev;
    }
  }
}

/* The order of the candidate's strokes c that best fits where the strokes
** were written: written and candidate strokes are paired one to one by the
** least total squared distance of their points (each stroke of the side with
** fewer), the candidate's strokes are put in the order of the written
** strokes they are paired with, and a candidate stroke left unpaired (the
** writer joined it to a neighbour) follows the stroke before it in the
** description, or precedes the one after it. The order goes to s->order;
** returns how many strokes it takes out of their place (the stroke count
** less its longest run in ascending order). */
static size_t
FittingOrder(const RecogUnits *w, const RecogUnits *c, RecogScratch *s)
{
  const size_t n = w->n, m = c->n;
  const bool writtenRows = n <= m;
  const size_t rows = writtenRows ? n : m, cols = writtenRows ? m : n;
  for (size_t a = 0; a < n; a++)
    for (size_t b = 0; b < m; b++) {
      float d = 0;
      for (int i = 0; i < RECOG_CANDIDATE_POINTS; i++) {
        float dx = w->x[a][i] - c->x[b][i], dy = w->y[a][i] - c->y[b][i];
        d += dx * dx + dy * dy;
      }
      s->pair[writtenRows ? a * m + b : b * n + a] = d;
    }
  AssignRows(s->pair, rows, cols, s);
  for (size_t b = 0; b < m; b++) s->paired[b] = -1; /* written stroke of each candidate stroke */
  for (size_t col = 1; col <= cols; col++) {
    int r = s->rowOfCol[col];
    if (r == 0) continue;
    if (writtenRows) s->paired[col - 1] = r - 1;
    else s->paired[r - 1] = (int)col - 1;
  }
  for (size_t b = 0; b < m; b++) s->key[b] = s->paired[b] >= 0 ? (float)s->paired[b] : -1;
  for (size_t b = 1; b < m; b++)
    if (s->paired[b] < 0 && s->key[b - 1] >= 0) s->key[b] = s->key[b - 1] + 0.01f;
  for (size_t b = m; b-- > 0;)
    if (s->key[b] < 0) s->key[b] = b + 1 < m ? s->key[b + 1] - 0.01f : (float)n;
  for (size_t b = 0; b < m; b++) s->order[b] = (uc)b;
  std::stable_sort(s->order, s->order + m, [s](uc a, uc b) { return s->key[a] < s->key[b]; });
  /* longest ascending run (not necessarily contiguous), by patience */
  size_t tails[RECOG_MAX_STROKES], len = 0;
  for (size_t k = 0; k < m; k++) {
    size_t at = (size_t)(std::lower_bound(tails, tails + len, (size_t)s->order[k]) - tails);
    tails[at] = s->order[k];
    if (at == len) len++;
  }
  return m - len;
}

/* Spreads the move from (x0, y0) to (x1, y1) over a shape grid: its length
** over the four cells whose centres are nearest its middle and the two
** directions nearest its own. */
static void
AddMoveToShape(float *grid, float x0, float y0, float x1, float y1)
{
  const float cell = (float)RECOG_SHAPE_GRID / 128, turn = (float)RECOG_SHAPE_DIRS / 6.28318531f;
  float dx = x1 - x0, dy = y1 - y0, len = StepLength(dx, dy);
  if (!(len > 0)) return;
  float a = std::atan2(dy, dx) * turn;
  if (a < 0) a += RECOG_SHAPE_DIRS;
  int d0 = std::min((int)a, RECOG_SHAPE_DIRS - 1), d1 = (d0 + 1) % RECOG_SHAPE_DIRS;
  float fd = std::min(a - (float)d0, 1.0f);
  float gx = std::clamp((x0 + x1) / 2 * cell - 0.5f, 0.0f, RECOG_SHAPE_GRID - 1.0f);
  float gy = std::clamp((y0 + y1) / 2 * cell - 0.5f, 0.0f, RECOG_SHAPE_GRID - 1.0f);
  int ix = std::min((int)gx, RECOG_SHAPE_GRID - 2), iy = std::min((int)gy, RECOG_SHAPE_GRID - 2);
  float fx = gx - (float)ix, fy = gy - (float)iy;
  for (int cy = 0; cy < 2; cy++)
    for (int cx = 0; cx < 2; cx++) {
      float w = len * (cx ? fx : 1 - fx) * (cy ? fy : 1 - fy);
      float *at = grid + ((iy + cy) * RECOG_SHAPE_GRID + ix + cx) * RECOG_SHAPE_DIRS;
      at[d0] += w * (1 - fd);
      at[d1] += w * fd;
    }
}

/* The coarse shape of units (their strokes; joins are not read). */
static void
ShapeOfUnits(const RecogUnits *u, uc *shape)
{
  float ink[RECOG_SHAPE_SIZE] = {}, *chords = ink + RECOG_SHAPE_PART;
  const int e = RECOG_CANDIDATE_POINTS - 1;
  for (size_t k = 0; k < u->n; k++) {
    const float *x = u->x[k], *y = u->y[k];
    for (int i = 1; i <= e; i++) {
      AddMoveToShape(ink, x[i - 1], y[i - 1], x[i], y[i]);
      float t0 = (float)(i - 1) / e, t1 = (float)i / e; /* the chord in as many moves */
      AddMoveToShape(chords, x[0] + (x[e] - x[0]) * t0, y[0] + (y[e] - y[0]) * t0, x[0] + (x[e] - x[0]) * t1,
                     y[0] + (y[e] - y[0]) * t1);
    }
  }
  for (int c = 0; c < RECOG_SHAPE_SIZE; c++) shape[c] = (uc)std::min(255.0f, ink[c] * 2 + 0.5f);
}

/* The sum of the absolute differences of two shapes. */
static u32
ShapeDistance(const uc *a, const uc *b)
{
  u32 d = 0;
  int c = 0;
#if defined(__SSE2__)
  __m128i sum = _mm_setzero_si128(); /* two sums of 8 differences each */
  for (; c + 16 <= RECOG_SHAPE_SIZE; c += 16)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_loadu_si128((const __m128i *)(a + c)),
                                          _mm_loadu_si128((const __m128i *)(b + c))));
  d = (u32)_mm_cvtsi128_si32(sum) + (u32)_mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
#endif
  for (; c < RECOG_SHAPE_SIZE; c++) d += (u32)std::abs(a[c] - b[c]);
  return d;
}

/* The candidates' stroke counts and shapes, kept from one recognition to the
** next while the descriptions stay as they were (BinZdlGeneration). Each
** entry is the stroke count (0: the description cannot be drawn) followed by
** the shape; the entry of a character is found through its page of 256 code
** points, which holds one more than the entry's number (0: not yet learnt). */
#define RECOG_SHAPE_ENTRY (1 + RECOG_SHAPE_SIZE)
#define RECOG_SHAPE_PAGES (0x110000 >> 8)
typedef struct RecogShapes {
  u32 generation;
  std::vector<std::vector<u32>> page;
  std::vector<uc> entries;
} RecogShapes;
static RecogShapes knownShapes;

/* The entry of zin, learnt the first time it is asked for: its description
** drawn into cand and fitted to its own ink box, as when it is compared. */
static const uc *
CandidateShape(ZiNum zin, RecogData *cand, RecogScratch *s)
{
  RecogShapes *k = &knownShapes;
  if (k->generation != BinZdlGeneration() || k->page.empty()) {
    k->page.assign(RECOG_SHAPE_PAGES, std::vector<u32>());
    k->entries.clear();
    k->generation = BinZdlGeneration();
  }
  u32 *slot = nullptr;
  if (zin < 0x110000) {
    std::vector<u32> &page = k->page[zin >> 8];
    if (page.empty()) page.assign(256, 0);
    slot = &page[zin & 255];
    if (*slot) return k->entries.data() + (size_t)(*slot - 1) * RECOG_SHAPE_ENTRY;
  }
  uc *entry = s->entry;
  std::memset(entry, 0, RECOG_SHAPE_ENTRY);
  RecogData *pattern = cand->pattern;
  std::memset(cand, 0, offsetof(RecogData, x));
  cand->pattern = pattern;
  if (MMStrokeEndpoints(zin, cand) == MV_OK && cand->nStrokes > 0) {
    RecogInkBox ink;
    RecogInkBoxClear(&ink);
    for (size_t i = 0; i < cand->nPoints; i++) RecogInkBoxAdd(&ink, (int)cand->x[i], (int)cand->y[i]);
    RecogNormalizeWritten(cand, &ink);
    if (UnitsFromRecord(cand, nullptr, &s->cand) == MV_OK) {
      entry[0] = (uc)cand->nStrokes;
      ShapeOfUnits(&s->cand, entry + 1);
    }
  }
  if (slot == nullptr) return entry;
  k->entries.insert(k->entries.end(), entry, entry + RECOG_SHAPE_ENTRY);
  *slot = (u32)(k->entries.size() / RECOG_SHAPE_ENTRY);
  return k->entries.data() + k->entries.size() - RECOG_SHAPE_ENTRY;
}

/* The distance of the candidate cand (its strokes drawn, on the grid) from
** the written units, or RECOG_REJECTED beyond limit. The candidate is fitted
** to its own ink box as the writing is; it is compared in its own stroke
** order and, when that costs more than a reordering would, in the order that
** fits the writing (free when stroke order is ignored). */
static float
ScoreCandidate(RecogData *cand, RecogScratch *s, float limit)
{
  RecogInkBox ink;
  RecogInkBoxClear(&ink);
  for (size_t i = 0; i < cand->nPoints; i++) RecogInkBoxAdd(&ink, (int)cand->x[i], (int)cand->y[i]);
  RecogNormalizeWritten(cand, &ink);
  if (UnitsFromRecord(cand, nullptr, &s->cand) != MV_OK) return RECOG_REJECTED;
  float best = AlignUnits(&s->written, &s->cand, limit, s);
  float penalty = cand->pattern->ignoreOrder ? 0 : RECOG_ORDER_PENALTY;
  if (best <= penalty || limit <= penalty) return best;
  size_t moved = FittingOrder(&s->written, &s->cand, s);
  if (moved == 0) return best;
  penalty *= (float)moved;
  float bound = std::min(best, limit);
  if (bound <= penalty || UnitsFromRecord(cand, s->order, &s->ordered) != MV_OK) return best;
  float reordered = AlignUnits(&s->written, &s->ordered, bound - penalty, s);
  return reordered < RECOG_REJECTED && reordered + penalty < best ? reordered + penalty : best;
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

/* Puts (zin, d) into the ascending list of at most RECOG_LIST_MAX; of equal
** distances the one with the smaller key (the place in the candidate list)
** comes first. */
static void
InsertIntoList(ZiNum *list, RecogDelta *dists, size_t *keys, size_t *count, ZiNum zin, RecogDelta d, size_t key)
{
  auto before = [&](size_t k) { return d < dists[k] || (d == dists[k] && key < keys[k]); };
  if (*count == RECOG_LIST_MAX && !before(RECOG_LIST_MAX - 1)) return;
  size_t at = *count < RECOG_LIST_MAX ? *count : RECOG_LIST_MAX - 1;
  while (at > 0 && before(at - 1)) {
    if (at < RECOG_LIST_MAX) {
      list[at] = list[at - 1];
      dists[at] = dists[at - 1];
      keys[at] = keys[at - 1];
    }
    at--;
  }
  list[at] = zin;
  dists[at] = d;
  keys[at] = key;
  if (*count < RECOG_LIST_MAX) (*count)++;
}

size_t
RecogGatherCandidates(int written, ZiNum *cands, uc *counts, size_t capacity, MVBool *full)
{
  /* the written count first, then outwards: fewer strokes (split when
  ** written) and more (joined) */
  static const int offsets[] = {0, 1, -1, 2, -2, 3};
  RecogCandidateFn source = candidateSource ? candidateSource : ZdlHooks()->strokeCountCharacters;
  static std::vector<u64> seen; /* a bit per code point, clear between calls */
  if (seen.empty()) seen.assign(0x110000 / 64, 0);
  size_t n = 0;
  *full = 0;
  for (int off : offsets) {
    int count = written + off;
    if (off < -RECOG_FEWER_STROKES || off > RECOG_MORE_STROKES || count < 1 || count > 255 || n >= capacity)
      continue;
    size_t from = n, got = source(count, cands + from, capacity - from);
    if (got == capacity - from) *full = 1;
    for (size_t i = from; i < from + got; i++) {
      ZiNum z = cands[i];
      if (z < 0x110000) {
        u64 bit = (u64)1 << (z % 64);
        if (seen[z / 64] & bit) continue;
        seen[z / 64] |= bit;
      }
      cands[n] = z;
      counts[n++] = (uc)count;
    }
  }
  for (size_t i = 0; i < n; i++)
    if (cands[i] < 0x110000) seen[cands[i] / 64] = 0;
  return n;
}

/* Whether a candidate listed under the stroke count indexed has another
** count (30 or more counts as one): reported as a fault of the index. */
static bool
StrokeIndexMismatch(ZiNum zin, int strokes, int indexed)
{
  if (strokes == indexed || (indexed >= 30 && strokes >= 30)) return false;
  char msg[80];
  std::snprintf(msg, sizeof msg, "Stroke index mismatch: U+%04lX (%d %d)", (unsigned long)zin, strokes, indexed);
  SorryDatabaseFileError(msg);
  return true;
}

/* The candidates to align in full, in the order to align them: all of them
** in list order when they are few; otherwise the RECOG_ALIGN_KEEP of least
** coarse distance from the writing (stroke counts that differ from the
** written one adding to it), nearest first. Candidates that cannot be drawn
** or are indexed under another stroke count are left out. */
static size_t
CandidatesToAlign(RecogData *rd, const ZiNum *cands, const uc *counts, size_t nCands, RecogData *cand,
                  RecogScratch *s, std::vector<u64> *order)
{
  order->clear();
  if (nCands <= alignKeep) {
    for (size_t i = 0; i < nCands; i++) order->push_back(i);
    return nCands;
  }
  ShapeOfUnits(&s->written, s->shape);
  for (size_t i = 0; i < nCands; i++) {
    const uc *entry = CandidateShape(cands[i], cand, s);
    int strokes = entry[0], indexed = counts ? counts[i] : (int)rd->nStrokes;
    if (strokes == 0 || StrokeIndexMismatch(cands[i], strokes, indexed)) continue;
    u64 d = ShapeDistance(s->shape, entry + 1) +
            (u64)RECOG_SHAPE_STROKE_COST * (u64)std::abs(strokes - (int)rd->nStrokes);
    order->push_back(d << 32 | i);
  }
  size_t keep = std::min(order->size(), alignKeep);
  std::partial_sort(order->begin(), order->begin() + (long)keep, order->end());
  order->resize(keep);
  for (u64 &k : *order) k &= 0xFFFFFFFFu;
  return keep;
}

long
RecogCompareCandidates(RecogData *rd, const ZiNum *cands, const uc *counts, size_t nCands, ZiNum *list,
                       RecogDelta *dists, size_t *listCount)
{
  *listCount = 0;
  RecogData *cand = new (std::nothrow) RecogData;
  RecogScratch *s = new (std::nothrow) RecogScratch;
  if (cand == nullptr || s == nullptr) {
    delete cand;
    delete s;
    SorryNoMemory(2401);
    return -1;
  }
  long best = -1;
  size_t bestAt = 0, keys[RECOG_LIST_MAX];
  ZiNum spareList[RECOG_LIST_MAX];
  RecogDelta spareDists[RECOG_LIST_MAX];
  if (list == nullptr || dists == nullptr) list = spareList, dists = spareDists;
  std::vector<u64> order;
  cand->pattern = rd;
  if (UnitsFromRecord(rd, nullptr, &s->written) != MV_OK) nCands = 0;
  nCands = CandidatesToAlign(rd, cands, counts, nCands, cand, s, &order);
  /* The result does not depend on the order the candidates are aligned in:
  ** equal distances are decided by the place in the candidate list. */
  for (size_t k = 0; k < nCands; k++) {
    size_t i = (size_t)order[k];
    std::memset(cand, 0, offsetof(RecogData, x)); /* the counts; points are written before read */
    cand->pattern = rd;
    if (MMStrokeEndpoints(cands[i], cand) != MV_OK || cand->nStrokes == 0) continue;
    if (StrokeIndexMismatch(cands[i], (int)cand->nStrokes, counts ? counts[i] : (int)rd->nStrokes)) continue;
    float limit = rd->giveChoices ? (*listCount == RECOG_LIST_MAX ? dists[RECOG_LIST_MAX - 1] : RECOG_REJECTED)
                                  : rd->delta;
    cand->delta = ScoreCandidate(cand, s, limit);
    if (cand->delta >= RECOG_REJECTED) continue;
    if (rd->giveChoices) {
      InsertIntoList(list, dists, keys, listCount, cands[i], cand->delta, i);
    } else if (cand->delta < rd->delta || (best >= 0 && cand->delta == rd->delta && i < bestAt)) {
      best = (long)cands[i];
      bestAt = i;
      rd->delta = cand->delta;
    }
  }
  delete s;
  delete cand;
  return best;
}

/* Recognition over a candidate list; -1 when nothing is typed. */
static long
ReallyRecognizeChar(RecogData *rd, const RecogInkBox *ink, ZiNum *cands, uc *counts, size_t capacity)
{
  rd->giveChoices = RecogOptListCharacters(MV_ASK);
  rd->ignoreOrder = RecogOptIgnoreOrder(MV_ASK);
  MVBool full = 0;
  size_t n = RecogGatherCandidates((int)rd->nStrokes, cands, counts, capacity, &full);
  if (n == 0) return -1;
  if (full) {
    static MVBool stop;
    ReallySorryGenericWarning("Need to increase allocation for characters by stroke count", &stop);
  }
  RecogDelta limit = rd->giveChoices ? RECOG_REJECTED : (RecogDelta)rd->nStrokes * 15000;
  rd->delta = rd->giveChoices ? RECOG_REJECTED : limit + 1;
  MVBool taller = RecogNormalizeWritten(rd, ink);
  ZiNum list[RECOG_LIST_MAX];
  RecogDelta dists[RECOG_LIST_MAX];
  size_t count = 0;
  long best = RecogCompareCandidates(rd, cands, counts, n, list, dists, &count);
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
    if (count > 0) ZdlHooks()->chooseFromList(list, count);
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
  uc *counts = (uc *)std::malloc(RECOG_MAX_CANDIDATES);
  long z = -1;
  if (cands == nullptr || counts == nullptr) SorryNoMemory(2401);
  else z = ReallyRecognizeChar(rd, ink, cands, counts, RECOG_MAX_CANDIDATES);
  std::free(cands);
  std::free(counts);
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
    RecogInkBox ink; /* the description is fitted to its ink as candidates are */
    RecogInkBoxClear(&ink);
    for (size_t i = 0; i < rd->nPoints; i++) RecogInkBoxAdd(&ink, (int)rd->x[i], (int)rd->y[i]);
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
