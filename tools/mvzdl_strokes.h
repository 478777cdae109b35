/*
** mvzdl_strokes.h: every stroke of a description drawn as the program draws
** it, in each of its ways of drawing a character at a small and a large
** size, and measured against the outline the source draws around that
** stroke (included by mvzdl.cpp only).
**
** The ways (MVZDL_VIEWS), each through the engine's own calls with the
** context its caller builds:
**   - a text row in the outline style: DrawC with the hanzi setting "s" at
**     text size 8 (row height 38, a cell of 33, a square of 24 pixels, 256
**     grey levels), and an enlarged character (<big>) with a square of 256;
**   - the plain style: the same text row with the setting "p" (one-pixel
**     lines, one bit a pixel) and the enlarged character with "p" (its
**     square 256, the pen as thick as its stroke count allows);
**   - the stroking box in its outline style: the smallest window (a
**     character box of 245 pixels) and the window as it first opens (325),
**     each stroke drawn alone into the cleared stroke bitmap with the margin
**     of two vertical radii, as the box animates it.
** Each stroke is drawn alone (the engine adds coverage stroke by stroke, so
** the whole character is the strokes drawn one on another; the check makes
** sure of it for the text rows by drawing the whole character through
** StrokeThisMiaomiao too). The source's outline of the stroke is filled at
** the same scale, placed as the engine places the grid.
**
** A stroke is measured by cross-sections along its source median, a step of
** a pixel or less apart: at each, across the median, the source outline's
** width (its coverage summed along the cross-section) and the drawn
** stroke's (the same, over the source's width and MVZDL_ACROSS_TOL more on
** each side), and whether the drawn stroke has ink there (coverage of one
** half or more):
**   - inked: the share of the cross-sections (the median's ends, a twentieth
**     of its length each, left out) that have ink;
**   - thin: the least of the drawn width over the source width, each summed
**     over three neighbouring cross-sections with ink, away from the ends (a
**     tenth of the length each), from tapering tips (where the source is
**     under 0.4 of its middle width) and from the drawn stroke's own ends
**     (by the pen's half-width); thinPx is the drawn width there, pixels;
**   - outside: ink farther than the tolerance from the stroke's own outline
**     and outside every other stroke's (a join or a crossing is where the
**     character has ink).
** The figures of two stores are comparable: the same views, the same
** sources, the same measures.
*/
#ifndef MVZDL_STROKES_H
#define MVZDL_STROKES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "draw/ch_bitmap.h"
#include "zdl/ch_zz.h"

#include FT_OUTLINE_H

#include "mvzdl_fit.h"

/* One way the program draws a character. */
struct MvzdlView {
  const char *name;
  int side;       /* the character's square, pixels */
  bool song;      /* the outline style (else plain) */
  bool gray;      /* 256 grey levels (else one bit a pixel) */
  int thickness;  /* the plain pen, pixels; 0: by the stroke count, as an enlarged character */
  bool strokeBox; /* the stroking box: its margin of two vertical radii inside the square */
  double thinAt;  /* a stroke thinner than this share of its source width counts as thin */
};

/* The outline style draws horizontals at a third of a vertical's width by
** design (its radius factors 13 and 37), a third of a brush's or less: a
** stroke under MVZDL_THIN_LEAST of its source's width where it has ink (a
** pixel or two in the stroking box, where its neighbours have ten) is a
** hairline that has lost its shape. The plain pen is uniform: a stroke of
** it under MVZDL_THIN_PLAIN of the source's width is not as the pen draws. */
#define MVZDL_THIN_LEAST 0.12
#define MVZDL_THIN_PLAIN 0.3

#define MVZDL_NVIEWS 6
/* Small first, then large. At 24 pixels a stroke is a pixel or two wide,
** and the plain style's as wide as its source. */
static const MvzdlView MVZDL_VIEWS[MVZDL_NVIEWS] = {
    {"text outline 24", 24, true, true, 0, false, MVZDL_THIN_PLAIN},
    {"text plain 24", 24, false, false, 1, false, MVZDL_THIN_PLAIN},
    {"stroking box 245", 245, true, true, 0, true, MVZDL_THIN_LEAST},
    {"enlarged outline 256", 256, true, true, 0, false, MVZDL_THIN_LEAST},
    {"enlarged plain 256", 256, false, true, 0, false, MVZDL_THIN_PLAIN},
    {"stroking box 325", 325, true, true, 0, true, MVZDL_THIN_LEAST},
};

#define MVZDL_INKED_LEAST 0.8   /* a stroke with ink across less of its length is broken */
#define MVZDL_OUTSIDE_MOST 0.1  /* a stroke with more of its ink outside strays */

/* An enlarged character's plain pen (as the enlarged character draws it): a
** twelfth of the square up to 14 strokes, thinner for more, below the
** margin (an eighth of the width). */
inline int
MvzdlEnlargedPlainPen(int square, size_t strokes)
{
  int div = strokes <= 14 ? 12 : strokes <= 18 ? 13 : strokes <= 20 ? 14 : strokes <= 22 ? 16 : 18;
  int margin = (square + square / 3) / 8; /* the width is the square and two eighths of itself */
  int t = std::min(square / div, margin - 1);
  return std::max(t, 1);
}

/* A source outline read once: FreeType's points in source units (1024 a
** side, y upwards, the top at 900), their tags and the contours' ends. */
struct MvzdlPath {
  std::vector<double> x, y;
  std::vector<char> tags;
  std::vector<short> ends;
};

/* Reads an SVG path of absolute M, L, Q, C and Z commands; false when it is
** none. */
inline bool
MvzdlReadPath(const std::string &svg, MvzdlPath *p)
{
  *p = MvzdlPath();
  const char *s = svg.c_str();
  auto num = [&](double *v) {
    const char *e = ZdlScanNumber(s, v);
    if (e == nullptr || !(*v > -1e5 && *v < 1e5)) return false;
    s = e;
    return true;
  };
  auto add = [&](int n, char tag) {
    for (int i = 0; i < n; i++) {
      double x, y;
      if (!num(&x) || !num(&y)) return false;
      p->x.push_back(x), p->y.push_back(y);
      p->tags.push_back(i == n - 1 ? FT_CURVE_TAG_ON : tag);
    }
    return true;
  };
  auto close = [&]() {
    if (!p->x.empty() && (p->ends.empty() || p->ends.back() != (short)(p->x.size() - 1)))
      p->ends.push_back((short)(p->x.size() - 1));
  };
  for (;;) {
    while (*s == ' ' || *s == ',') s++;
    char c = *s;
    if (c == 0) break;
    s++;
    bool ok = c == 'M'   ? (close(), add(1, FT_CURVE_TAG_ON))
              : c == 'L' ? add(1, FT_CURVE_TAG_ON)
              : c == 'Q' ? add(2, FT_CURVE_TAG_CONIC)
              : c == 'C' ? add(3, FT_CURVE_TAG_CUBIC)
              : c == 'Z' || c == 'z' ? (close(), true)
                                     : false;
    if (!ok || p->x.size() > 30000) return false;
  }
  close();
  return !p->x.empty();
}

/* The value at (x, y) between the pixels' values px(u, v), whose centres
** lie at halves. */
template <typename Px>
inline double
MvzdlBilinear(double x, double y, Px px)
{
  double fx = x - 0.5, fy = y - 0.5;
  int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
  double ax = fx - ix, ay = fy - iy;
  return (1 - ax) * (1 - ay) * px(ix, iy) + ax * (1 - ay) * px(ix + 1, iy) + (1 - ax) * ay * px(ix, iy + 1) +
         ax * ay * px(ix + 1, iy + 1);
}

/* An 8-bit canvas, side pixels square, top row first; dirty is the box
** that may hold coverage (left, top, right, bottom). */
struct MvzdlCanvas {
  int side = 0;
  std::vector<uc> px;
  int dirty[4] = {0, 0, -1, -1};
  void open(int s)
  {
    side = s;
    px.assign((size_t)s * s, 0);
    dirty[0] = dirty[1] = 0, dirty[2] = dirty[3] = -1;
  }
  void clear()
  {
    for (int y = std::max(0, dirty[1]); y <= std::min(side - 1, dirty[3]); y++)
      std::memset(px.data() + (size_t)y * side + dirty[0], 0, (size_t)(dirty[2] - dirty[0] + 1));
    dirty[0] = dirty[1] = 0, dirty[2] = dirty[3] = -1;
  }
  uc at(int x, int y) const { return x < 0 || y < 0 || x >= side || y >= side ? 0 : px[(size_t)y * side + x]; }
  /* coverage at (x, y), 0..1 */
  double sample(double x, double y) const
  {
    return MvzdlBilinear(x, y, [this](int u, int v) { return at(u, v) / 255.0; });
  }
};

inline void
MvzdlCanvasSpans(int y, int count, const FT_Span *spans, void *user)
{
  auto *c = (MvzdlCanvas *)user;
  int row = c->side - 1 - y;
  if (row < 0 || row >= c->side) return;
  uc *p = c->px.data() + (size_t)row * c->side;
  for (int i = 0; i < count; i++) {
    int x0 = std::max(0, (int)spans[i].x), x1 = std::min(c->side, spans[i].x + spans[i].len);
    for (int x = x0; x < x1; x++) p[x] = (uc)std::min(255, p[x] + spans[i].coverage);
    if (x0 < x1) {
      if (c->dirty[2] < c->dirty[0]) c->dirty[0] = x0, c->dirty[2] = x1 - 1, c->dirty[1] = c->dirty[3] = row;
      c->dirty[0] = std::min(c->dirty[0], x0), c->dirty[2] = std::max(c->dirty[2], x1 - 1);
      c->dirty[1] = std::min(c->dirty[1], row), c->dirty[3] = std::max(c->dirty[3], row);
    }
  }
}

/* Where the engine puts the grid on a canvas: grid unit g lies at
** origin + g * unit pixels, across and down alike. */
struct MvzdlPlace {
  double ox = 0, oy = 0, unit = 1;
  double x(double g) const { return ox + g * unit; }
  double y(double g) const { return oy + g * unit; }
};

/* How a drawn stroke covers its source stroke, cross-section by
** cross-section along the source's median (see the top of this file). */
struct MvzdlAcross {
  bool measured = false;         /* the median crosses its outline: there is something to measure */
  double inked = 1;              /* share of the cross-sections with ink */
  double thin = 1;               /* least drawn width over source width where there is ink */
  double thinPx = 0;             /* the drawn width there, pixels */
  double thinX = -1, thinY = -1; /* where, canvas pixels */
  double width = 0;              /* the source's middle width, pixels */
  double length = 0;             /* the source median's length, pixels */
};

/* The drawn ink counted across a source stroke reaches this far (pixels)
** beyond the source's own width on each side: a grid unit at 128 pixels,
** a pixel at least. */
inline double
MvzdlAcrossTolerance(int side)
{
  return std::max(1.0, side / 64.0);
}

/* Measures drawn ink against a source stroke at a square of side pixels:
** src and drawn give the coverage (0..1) of the source stroke alone and of
** the drawn stroke alone at a point of the canvas (between pixels), pixel
** the drawn stroke's coverage of the pixel (x, y); median is the source's
** (grid units), placed by at. Cross-sections a pixel or less apart (half a
** pixel at the smallest sizes); across each, coverage summed in steps of a
** quarter pixel or more, each way from the median while the source has
** coverage, the drawn ink over that and the tolerance more. The thinnest
** place is sought away from the drawn stroke's own ends: penHalf (the
** pen's widest half-width, pixels) from any cross-section without ink. With
** coarse,
** the steps are that many times longer (the fit asks this of many
** candidates). */
template <typename Src, typename Drawn, typename Pixel>
inline MvzdlAcross
MvzdlCrossSections(const std::vector<MvzdlPoint> &median, const MvzdlPlace &at, int side, Src src, Drawn drawn,
                   Pixel pixel, double penHalf, double coarse = 1)
{
  MvzdlAcross m;
  const double step = coarse * std::max(0.5, side / 256.0), h = coarse * std::max(0.25, side / 512.0);
  const double tol = MvzdlAcrossTolerance(side), reach = side / 4.0;
  /* the median in canvas pixels, its length along */
  std::vector<MvzdlPoint> pts;
  for (auto &q : median) pts.push_back({at.x(q.x), at.y(q.y)});
  std::vector<double> along(pts.size(), 0);
  for (size_t i = 1; i < pts.size(); i++)
    along[i] = along[i - 1] + std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  const double L = pts.empty() ? 0 : along.back();
  struct Cut {
    double at, src, drawn, x, y;
    bool inked, present;
  };
  std::vector<Cut> cuts;
  size_t seg = 1;
  for (double u = step / 2; L > 0 && u < L; u += step) {
    while (seg + 1 < pts.size() && along[seg] < u) seg++;
    const MvzdlPoint a = pts[seg - 1], b = pts[seg];
    double len = along[seg] - along[seg - 1], t = len > 0 ? (u - along[seg - 1]) / len : 0;
    double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
    double tx = len > 0 ? (b.x - a.x) / len : 1, ty = len > 0 ? (b.y - a.y) / len : 0;
    double nx = -ty, ny = tx;
    Cut c{u, 0, 0, x, y, false, false};
    double here = src(x, y);
    if (here >= 0.3) {
      c.present = true;
      /* the source's run across the median, each way while it has coverage */
      double lo = 0, hi = 0;
      c.src = here * h;
      for (double s = h; s <= reach; s += h) {
        double cov = src(x + s * nx, y + s * ny);
        if (cov <= 0.02) break;
        c.src += cov * h, hi = s;
      }
      for (double s = h; s <= reach; s += h) {
        double cov = src(x - s * nx, y - s * ny);
        if (cov <= 0.02) break;
        c.src += cov * h, lo = s;
      }
      double peak = 0;
      for (double s = -lo - tol; s <= hi + tol + 1e-9; s += h) {
        double px = x + s * nx, py = y + s * ny;
        c.drawn += drawn(px, py) * h;
        peak = std::max(peak, pixel((int)std::floor(px), (int)std::floor(py)));
      }
      c.inked = peak >= 0.5; /* a pixel of ink: at the smallest sizes a line between pixels is grey on both */
    }
    cuts.push_back(c);
  }
  /* inked: away from the ends by a twentieth of the length */
  long counted = 0, inked = 0;
  std::vector<double> widths;
  for (auto &c : cuts) {
    if (!c.present) continue;
    widths.push_back(c.src);
    if (c.at < 0.05 * L || c.at > 0.95 * L) continue;
    counted++;
    inked += c.inked;
  }
  m.length = L;
  if (counted == 0) return m;
  m.measured = true;
  m.inked = (double)inked / (double)counted;
  /* thin: where the stroke has ink (a gap is the inked share's) and not
  ** at its own ends, away from the median's ends by a tenth and from tips
  ** under 0.4 of the middle width, over three neighbouring cross-sections */
  std::nth_element(widths.begin(), widths.begin() + (long)widths.size() / 2, widths.end());
  const double middle = widths[widths.size() / 2];
  m.width = middle;
  const size_t margin = (size_t)std::ceil(penHalf / step);
  for (size_t i = 0; i + 2 < cuts.size(); i++) {
    double s = 0, d = 0;
    bool ok = true;
    for (size_t j = i > margin ? i - margin : 0; j <= i + 2 + margin && j < cuts.size() && ok; j++)
      ok = !cuts[j].present || cuts[j].inked;
    for (size_t j = i; j < i + 3 && ok; j++) {
      const Cut &c = cuts[j];
      ok = c.present && c.inked && c.at >= 0.1 * L && c.at <= 0.9 * L && c.src >= 0.4 * middle;
      s += c.src, d += c.drawn;
    }
    if (!ok || s <= 0) continue;
    if (d / s < m.thin) {
      m.thin = d / s;
      m.thinPx = d / 3;
      m.thinX = cuts[i + 1].x, m.thinY = cuts[i + 1].y;
    }
  }
  return m;
}

/* Fills the path onto the canvas (which is not cleared first), in source
** units placed as the grid is: a source unit is an eighth of a grid unit,
** y = 900 at the grid's top. */
inline bool
MvzdlFillPath(FT_Library lib, const MvzdlPath &p, const MvzdlPlace &at, MvzdlCanvas *c)
{
  std::vector<FT_Vector> pts(p.x.size());
  for (size_t i = 0; i < pts.size(); i++) {
    double px = at.x(p.x[i] / 8.0), py = at.y((900.0 - p.y[i]) / 8.0);
    pts[i].x = std::lround(px * 64.0);
    pts[i].y = std::lround((c->side - py) * 64.0);
  }
  std::vector<char> tags = p.tags;
  std::vector<short> ends = p.ends;
  return MvzdlRenderSpans(lib, pts, tags, ends, c->side, MvzdlCanvasSpans, c);
}

/* How one drawn stroke covers its source stroke in one view. */
struct MvzdlStrokeDraw {
  double inked = 1;   /* share of the cross-sections with ink */
  double thin = 1;    /* least drawn width over source width */
  double thinPx = 0;  /* the drawn width there, pixels */
  long ink = 0;       /* pixels of ink (coverage of one half or more) */
  long outside = 0;   /* of them, outside the outlines (see above) */
  double thinX = -1, thinY = -1; /* where it is thinnest, canvas pixels */
  bool measured = false; /* the median crosses its outline: there is something to measure */
  int type = 0;          /* the drawn stroke's type */
  double width = 0, length = 0; /* the source stroke's middle width and its median's length, pixels */
  bool broken(const MvzdlView &) const { return measured && inked < MVZDL_INKED_LEAST; }
  bool thinned(const MvzdlView &v) const { return measured && thin < v.thinAt; }
  bool strays() const { return ink > 0 && outside > std::max<long>(2, (long)(MVZDL_OUTSIDE_MOST * (double)ink)); }
  bool fault(const MvzdlView &v) const { return broken(v) || thinned(v) || strays(); }
  /* whether this stroke is drawn worse than o, the same stroke of another
  ** store: at fault, and shorter of ink by more than a tenth of its length
  ** and a pixel and a half, thinner by more than a tenth of the mark and
  ** half a pixel, or with more ink outside by a twentieth of its ink and
  ** two pixels (a pixel more or less at the smallest sizes is not a stroke
  ** drawn worse) */
  bool worseThan(const MvzdlStrokeDraw &o, const MvzdlView &v) const
  {
    if (!fault(v) || !o.measured) return false;
    bool shorter = broken(v) && (o.inked - inked) * length > std::max(1.5, 0.1 * length);
    bool thinner = thinned(v) && (o.thin - thin) > std::max(0.1 * v.thinAt, width > 0 ? 0.5 / width : 0);
    bool out = strays() && outside - o.outside > std::max<long>(2, ink / 20);
    return shorter || thinner || out;
  }
  /* whether this stroke is drawn worse than o, the same stroke of another
  ** store, all things weighed (the composite, MvzdlWorseOverall) */
  bool worseOverall(const MvzdlStrokeDraw &o, const MvzdlView &v) const;
  /* how far below the marks it is, for ranking */
  double badness(const MvzdlView &v) const
  {
    if (!measured) return 0;
    double b = std::max(0.0, MVZDL_INKED_LEAST - inked) * 4 + std::max(0.0, v.thinAt - thin) / v.thinAt;
    if (strays()) b += (double)outside / (double)ink;
    return b;
  }
};

/* The composite comparison of a stroke s with the same stroke o of another
** store in one view, everything in pixels of that view: the length of the
** source's median without ink lost, (o.inked - s.inked) times its length
** L, counts beyond MVZDL_ROUND_LENGTH; the width lost where the stroke is
** thinnest, (o.thin - s.thin) times the source's width W, counts beyond
** MVZDL_ROUND_WIDTH; either only where s is below that mark (broken or
** thinned: a stroke drawn within the marks is not drawn badly). A loss is
** weighed as area, the length lost times W or the width lost times L (as
** though the whole stroke were that much thinner), against the stray ink
** s no longer has, the pixels of ink outside the outlines that o has more:
** s is worse where the loss is larger. The other way round, s is worse
** where it strays and has more ink outside than o, beyond two pixels and a
** twentieth of its ink, by more than the area it has gained in length or
** width. Not drawn where o is drawn is worse too (the callers see it). */
#define MVZDL_ROUND_LENGTH 1.5 /* pixels along the stroke */
#define MVZDL_ROUND_WIDTH 0.5  /* pixels across it */

struct MvzdlWeighed {
  double lost = 0;    /* area lost, pixels (0 when within rounding or the marks) */
  double removed = 0; /* stray ink removed, pixels (negative: added) */
  double added = 0;   /* stray ink added beyond rounding where s strays, pixels */
  double gained = 0;  /* area gained in length or width, pixels */
  bool worse() const { return (lost > 0 && lost > removed) || (added > 0 && added > gained); }
};

inline MvzdlWeighed
MvzdlWeigh(const MvzdlStrokeDraw &s, const MvzdlStrokeDraw &o, const MvzdlView &v)
{
  MvzdlWeighed w;
  if (!s.measured || !o.measured) return w;
  const double L = s.length, W = s.width;
  const double shorter = (o.inked - s.inked) * L, thinner = (o.thin - s.thin) * W;
  if (s.broken(v) && shorter > MVZDL_ROUND_LENGTH) w.lost = std::max(w.lost, shorter * W);
  if (s.thinned(v) && thinner > MVZDL_ROUND_WIDTH) w.lost = std::max(w.lost, thinner * L);
  w.removed = (double)(o.outside - s.outside);
  w.gained = std::max({0.0, -shorter * W, -thinner * L});
  const long more = s.outside - o.outside;
  if (s.strays() && more > std::max<long>(2, s.ink / 20)) w.added = (double)more;
  return w;
}

inline bool
MvzdlStrokeDraw::worseOverall(const MvzdlStrokeDraw &o, const MvzdlView &v) const
{
  return MvzdlWeigh(*this, o, v).worse();
}

/* A canvas and the drawing context for a view, and the sources at its scale. */
struct MvzdlViewPen {
  MvzdlView view{};
  int pad = 0;
  MVBitmap bm{};            /* what the engine draws into */
  MvzdlCanvas drawn;        /* the stroke as coverage */
  MvzdlCanvas whole;        /* the strokes one on another */
  MvzdlCanvas program;      /* the whole character as the program's own call draws it */
  std::vector<MvzdlCanvas> source; /* each source stroke */
  MvzdlCanvas others;       /* all source strokes' union */
  std::vector<int> sums;    /* scratch: the own outline's coverage summed */
  MvzdlPlace place;
  double penHalf = 0;       /* the widest half-width the view's pen draws, pixels */
};

inline bool
MvzdlViewPenOpen(MvzdlViewPen *p, const MvzdlView &v)
{
  p->view = v;
  p->pad = v.side / 8 + 4;
  int S = v.side + 2 * p->pad;
  BitmapInit(&p->bm, v.gray ? 8 : 1, S, S);
  if (BitmapAllocatePixels(&p->bm) != MV_OK) return false;
  BitmapClear(&p->bm);
  p->drawn.open(S);
  p->whole.open(S);
  p->program.open(S);
  p->others.open(S);
  return true;
}

inline void
MvzdlViewPenClose(MvzdlViewPen *p)
{
  BitmapFreePixels(&p->bm);
}

/* The context a view's caller builds for a character of n strokes, drawing
** into the pen's bitmap; od is filled. */
inline CoCo
MvzdlViewContext(MvzdlViewPen *p, size_t n, MVOutlineData *od)
{
  const MvzdlView &v = p->view;
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.c = {p->pad, p->pad, v.side, v.side};
  cc.bitmap = &p->bm;
  cc.style = v.song ? STROKE_STYLE_SONG : STROKE_STYLE_PLAIN;
  cc.thickness = v.song ? 0 : v.thickness > 0 ? v.thickness : MvzdlEnlargedPlainPen(v.side, n);
  MMInitializeOutlineData(od, n, v.side, cc.style, v.gray);
  cc.outlineData = od;
  return cc;
}

/* Moves the pen's bitmap into canvas c (adding coverage) and clears it. */
inline void
MvzdlTakeBitmap(MvzdlViewPen *p, MvzdlCanvas *c)
{
  const int S = p->drawn.side;
  const size_t bytes = p->bm.depth == 8 ? (size_t)S : ((size_t)S + 7) / 8;
  for (int y = 0; y < S; y++) {
    uc *row = p->bm.baseAddr + (size_t)y * p->bm.rowBytes;
    /* most rows hold nothing: a look at eight bytes at a time */
    u64 any = 0;
    size_t k = 0;
    for (; k + 8 <= bytes; k += 8) {
      u64 v;
      std::memcpy(&v, row + k, sizeof v);
      any |= v;
    }
    for (; k < bytes; k++) any |= row[k];
    if (any == 0) continue;
    for (int x = 0; x < S; x++) {
      uc v = p->bm.depth == 8 ? row[x] : (row[x >> 3] >> (7 - (x & 7)) & 1) ? 255 : 0;
      if (v == 0) continue;
      uc &o = c->px[(size_t)y * S + x];
      o = (uc)std::min(255, o + v);
      if (c->dirty[2] < c->dirty[0]) c->dirty[0] = c->dirty[2] = x, c->dirty[1] = c->dirty[3] = y;
      c->dirty[0] = std::min(c->dirty[0], x), c->dirty[2] = std::max(c->dirty[2], x);
      c->dirty[1] = std::min(c->dirty[1], y), c->dirty[3] = std::max(c->dirty[3], y);
    }
    std::memset(row, 0, p->bm.rowBytes);
  }
}

/* Measures the pen's drawn stroke against source stroke k and its median
** (grid units). */
inline MvzdlStrokeDraw
MvzdlMeasureDrawn(MvzdlViewPen *p, size_t k, const std::vector<MvzdlPoint> &median)
{
  MvzdlStrokeDraw m;
  const MvzdlCanvas &src = p->source[k], &dr = p->drawn;
  const MvzdlView &v = p->view;
  MvzdlAcross a = MvzdlCrossSections(
      median, p->place, v.side, [&](double x, double y) { return src.sample(x, y); },
      [&](double x, double y) { return dr.sample(x, y); }, [&](int x, int y) { return dr.at(x, y) / 255.0; },
      p->penHalf);
  m.measured = a.measured, m.inked = a.inked, m.thin = a.thin, m.thinPx = a.thinPx, m.thinX = a.thinX,
  m.thinY = a.thinY, m.width = a.width, m.length = a.length;
  /* ink outside: farther than the tolerance (a square), and what the pen's
  ** half-width exceeds the source's, from the own outline's coverage, and
  ** outside every other outline (the styles' widths are their own); the
  ** own coverage is summed over the drawn box grown by that, so each
  ** square is one look */
  const double tol = MvzdlAcrossTolerance(v.side) + std::max(0.0, p->penHalf - a.width / 2);
  const int r = (int)std::ceil(tol);
  if (dr.dirty[2] >= dr.dirty[0]) {
    const int x0 = dr.dirty[0] - r, y0 = dr.dirty[1] - r, w = dr.dirty[2] - dr.dirty[0] + 2 * r + 1,
              hgt = dr.dirty[3] - dr.dirty[1] + 2 * r + 1;
    std::vector<int> &sum = p->sums;
    sum.assign((size_t)(w + 1) * (hgt + 1), 0);
    for (int j = 0; j < hgt; j++)
      for (int i = 0; i < w; i++)
        sum[(size_t)(j + 1) * (w + 1) + i + 1] = (src.at(x0 + i, y0 + j) > 0) + sum[(size_t)j * (w + 1) + i + 1] +
                                                 sum[(size_t)(j + 1) * (w + 1) + i] - sum[(size_t)j * (w + 1) + i];
    auto area = [&](int i0, int j0, int i1, int j1) { /* inclusive, in the grown box */
      return sum[(size_t)(j1 + 1) * (w + 1) + i1 + 1] - sum[(size_t)j0 * (w + 1) + i1 + 1] -
             sum[(size_t)(j1 + 1) * (w + 1) + i0] + sum[(size_t)j0 * (w + 1) + i0];
    };
    for (int y = dr.dirty[1]; y <= dr.dirty[3]; y++)
      for (int x = dr.dirty[0]; x <= dr.dirty[2]; x++) {
        if (dr.at(x, y) < 128) continue;
        m.ink++;
        int i = x - x0, j = y - y0;
        m.outside += area(i - r, j - r, i + r, j + r) == 0 && p->others.at(x, y) == 0;
      }
  }
  return m;
}

/* Draws stroke index of mm (the strokes of a character of n strokes) alone
** in the pen's view, as the view's caller draws it, into the pen's drawn
** canvas, and measures it against source stroke k and its median; drawn
** tells whether the engine drew it. */
inline MvzdlStrokeDraw
MvzdlDrawAndMeasure(MvzdlViewPen *p, Miaomiao *mm, size_t n, size_t index, size_t k,
                    const std::vector<MvzdlPoint> &median, bool *drawn)
{
  const MvzdlView &v = p->view;
  MVOutlineData od;
  CoCo cc = MvzdlViewContext(p, n, &od);
  p->penHalf = v.song ? od.radius[1] / 64.0 : cc.thickness / 2.0;
  *drawn = StrokeMiaomiaoAZ(mm, &cc, 0, index, index, v.strokeBox) == MV_OK;
  p->drawn.clear();
  MvzdlTakeBitmap(p, &p->drawn);
  return MvzdlMeasureDrawn(p, k, median);
}

/* One character measured in one view. */
struct MvzdlViewDraw {
  std::vector<MvzdlStrokeDraw> strokes;
  bool drawn = true;       /* the engine drew every stroke */
  bool asProgram = true;   /* the strokes one on another are what the program's own call draws */
};

/* Fills each of the source's strokes at the pen's scale; false when an
** outline cannot be read. */
inline bool
MvzdlViewSources(FT_Library lib, MvzdlViewPen *p, const std::vector<MvzdlPath> &paths, size_t n)
{
  const MvzdlView &v = p->view;
  MVOutlineData od;
  CoCo cc = MvzdlViewContext(p, n, &od);
  /* the grid's place: the square, less the stroking box's margin, in 1/64
  ** pixel as the engine has it */
  double x = 64.0 * cc.c.x, y = 64.0 * cc.c.y, w = 64.0 * cc.c.w;
  if (v.strokeBox) {
    double m = 2.0 * od.radius[1];
    x += m, y += m, w -= 2 * m;
  }
  p->place.ox = x / 64.0, p->place.oy = y / 64.0, p->place.unit = w / 64.0 / 128.0;
  p->source.resize(paths.size());
  p->others.clear();
  bool ok = true;
  for (size_t i = 0; i < paths.size(); i++) {
    MvzdlCanvas &c = p->source[i];
    if (c.side != p->drawn.side) c.open(p->drawn.side);
    else c.clear();
    ok = MvzdlFillPath(lib, paths[i], p->place, &c) && ok;
    MvzdlFillPath(lib, paths[i], p->place, &p->others);
  }
  return ok;
}

/* Draws mm's strokes one by one in the pen's view and measures each against
** the source (its strokes filled by MvzdlViewSources). With keep, the
** strokes drawn one on another are left in p->whole. */
inline MvzdlViewDraw
MvzdlMeasureView(MvzdlViewPen *p, Miaomiao *mm, const MvzdlSource &src, bool keep = false)
{
  MvzdlViewDraw d;
  const size_t n = src.medians.size();
  const MvzdlView &v = p->view;
  p->whole.clear();
  for (size_t i = 0; i < n; i++) {
    bool drawn = true;
    d.strokes.push_back(MvzdlDrawAndMeasure(p, mm, n, i, i, src.medians[i], &drawn));
    d.drawn = d.drawn && drawn;
    /* the strokes one on another, as the engine adds them */
    for (int y = p->drawn.dirty[1]; y <= p->drawn.dirty[3]; y++)
      for (int x = p->drawn.dirty[0]; x <= p->drawn.dirty[2]; x++) {
        size_t k = (size_t)y * p->drawn.side + x;
        uc a = p->whole.px[k], b = p->drawn.px[k];
        p->whole.px[k] = v.gray ? (uc)std::min(255, a + b) : (uc)(a | b);
      }
    if (p->drawn.dirty[2] >= p->drawn.dirty[0]) {
      MvzdlCanvas &w = p->whole;
      if (w.dirty[2] < w.dirty[0]) std::memcpy(w.dirty, p->drawn.dirty, sizeof w.dirty);
      w.dirty[0] = std::min(w.dirty[0], p->drawn.dirty[0]), w.dirty[1] = std::min(w.dirty[1], p->drawn.dirty[1]);
      w.dirty[2] = std::max(w.dirty[2], p->drawn.dirty[2]), w.dirty[3] = std::max(w.dirty[3], p->drawn.dirty[3]);
    }
  }
  /* the text rows' own call: the whole character at once */
  if (!v.strokeBox) {
    i32 thickness = v.song ? -1 : v.thickness > 0 ? v.thickness : MvzdlEnlargedPlainPen(v.side, n);
    StrokeThisMiaomiao(nullptr, mm, &p->bm, p->pad, p->pad, v.side, v.side, nullptr, thickness, v.gray);
    p->program.clear();
    MvzdlTakeBitmap(p, &p->program);
    const MvzdlCanvas &a = p->program, &b = p->whole;
    d.asProgram = std::memcmp(a.dirty, b.dirty, sizeof a.dirty) == 0;
    for (int y = a.dirty[1]; y <= a.dirty[3] && d.asProgram; y++)
      d.asProgram = std::memcmp(&a.px[(size_t)y * a.side + a.dirty[0]], &b.px[(size_t)y * b.side + a.dirty[0]],
                                (size_t)(a.dirty[2] - a.dirty[0] + 1)) == 0;
  }
  if (!keep) p->whole.clear();
  return d;
}

/* The figures of one character in every view as one line of text ("zin
** ; drawn asProgram , measured type inked thin thinPx ink outside width
** length , ... ;
** ..." a view at a time), and
** back. */
inline std::string
MvzdlDrawLine(ZiNum z, const std::vector<MvzdlViewDraw> &views)
{
  std::string s = std::to_string(z);
  char buf[96];
  for (auto &v : views) {
    s += " ; " + std::to_string(v.drawn) + " " + std::to_string(v.asProgram);
    for (auto &k : v.strokes) {
      std::snprintf(buf, sizeof buf, " , %d %d %.4f %.4f %.3f %ld %ld %.2f %.2f", k.measured, k.type, k.inked, k.thin,
                    k.thinPx, k.ink, k.outside, k.width, k.length);
      s += buf;
    }
  }
  return s;
}

inline bool
MvzdlReadDrawLine(const std::string &line, ZiNum *z, std::vector<MvzdlViewDraw> *views)
{
  views->clear();
  size_t at = line.find(" ; ");
  if (at == std::string::npos) return false;
  *z = (ZiNum)std::strtoul(line.c_str(), nullptr, 10);
  while (at != std::string::npos) {
    size_t next = line.find(" ; ", at + 3);
    std::string part = line.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3);
    MvzdlViewDraw v;
    int drawn = 0, asProgram = 0;
    if (std::sscanf(part.c_str(), "%d %d", &drawn, &asProgram) != 2) return false;
    v.drawn = drawn, v.asProgram = asProgram;
    for (size_t c = part.find(" , "); c != std::string::npos; c = part.find(" , ", c + 3)) {
      MvzdlStrokeDraw k;
      int measured = 0;
      if (std::sscanf(part.c_str() + c + 3, "%d %d %lf %lf %lf %ld %ld %lf %lf", &measured, &k.type, &k.inked,
                      &k.thin, &k.thinPx, &k.ink, &k.outside, &k.width, &k.length) != 9)
        return false;
      k.measured = measured;
      v.strokes.push_back(k);
    }
    views->push_back(v);
    at = next;
  }
  return views->size() == MVZDL_NVIEWS;
}

/* A view's drawing for a look: the source grey, the drawn strokes black,
** those at fault red, the thinnest place of a thin stroke marked blue;
** scaled by zoom, as RGB rows of canvas side x zoom pixels. */
inline std::vector<uc>
MvzdlViewPicture(MvzdlViewPen *p, const MvzdlViewDraw &d, int zoom)
{
  const int S = p->drawn.side, Z = S * zoom;
  std::vector<uc> rgb((size_t)Z * Z * 3, 255);
  const MvzdlView &v = p->view;
  /* red where a faulty stroke's source is */
  std::vector<uc> faulty((size_t)S * S, 0);
  for (size_t i = 0; i < d.strokes.size() && i < p->source.size(); i++)
    if (d.strokes[i].fault(v))
      for (size_t k = 0; k < faulty.size(); k++) faulty[k] |= p->source[i].px[k] >= 128;
  for (int y = 0; y < Z; y++)
    for (int x = 0; x < Z; x++) {
      size_t k = (size_t)(y / zoom) * S + (size_t)(x / zoom);
      int base = p->others.px[k] >= 128 ? (faulty[k] ? 0 : 205) : 255;
      int ink = p->whole.px[k];
      uc *o = &rgb[((size_t)y * Z + x) * 3];
      /* the square's edge, a pixel wide */
      bool edge = x == p->pad * zoom - 1 || x == (S - p->pad) * zoom || y == p->pad * zoom - 1 || y == (S - p->pad) * zoom;
      if (faulty[k]) {
        o[0] = (uc)(255 - ink * 35 / 255), o[1] = (uc)(190 - ink * 190 / 255), o[2] = (uc)(190 - ink * 190 / 255);
      } else {
        int g = base == 255 && edge ? 170 : base;
        o[0] = o[1] = o[2] = (uc)(g - ink * g / 255);
      }
    }
  for (auto &k : d.strokes) {
    if (!k.thinned(v) || k.thinX < 0) continue;
    int cx = (int)(k.thinX * zoom), cy = (int)(k.thinY * zoom), r = std::max(3, zoom * S / 100);
    for (int a = -r; a <= r; a++)
      for (int b : {-r, r}) {
        for (auto [x, y] : {std::pair<int, int>{cx + a, cy + b}, {cx + b, cy + a}})
          if (x >= 0 && y >= 0 && x < Z && y < Z) {
            uc *o = &rgb[((size_t)y * Z + x) * 3];
            o[0] = 0, o[1] = 80, o[2] = 255;
          }
      }
  }
  return rgb;
}

#endif /* MVZDL_STROKES_H */
