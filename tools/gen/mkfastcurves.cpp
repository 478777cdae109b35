/*
** mkfastcurves: writes the fast-curve tables of the plain stroke style as a
** C++ source file on standard output. The build runs it; it stands alone and
** links nothing of the program. With "--score" it instead reports, on
** standard output, how many of the fixed entries its own rule reproduces.
**
** Each table serves one curve family across every box of dx x dy pixels,
** 2..20 each: fc0 the "d" curve (walked flat first), fc1 the "n" curve, fc2
** the "N" curve and fc3 the quarter curve "c" (walked steep first). The curve
** of a box is a cubic Bezier from (0, 0) to (dx, dy) whose control points are
** fractions of the box in 128ths, rounded to whole pixels as the engine's
** Bezier fallback rounds its own. "d" and "N" use the fallback's fractions;
** "n" and "c" use fuller curves than the fallback's, which give the walks of
** the program's known entries (and still keep every walk within about a
** pixel of the fallback's curve).
**
** The rule: the walk follows the polygon the curve's tangents make at the
** slopes a one-pixel walk draws cleanly (k and 1/k for k = 1..20) and at its
** two ends, taken where they lie on the convex side of the curve (the
** largest of them below the curve for fc0, the smallest above it for the
** rest, kept inside the box). Each edge of that polygon is rasterised along
** its major axis, rounding halves up: a column per pixel where the edge is at
** most 45 degrees steep, a row per pixel where it is steeper. The walk then
** runs through those pixels from (0, 0) to (dx, dy), preferring the diagonal
** move. A 2 x 2 box is too small to show a bend: every family takes its two
** diagonal moves there. A few entries are known from the program's drawings;
** where the rule gives something else for such a box, the known entry is
** kept as fixed data ("--score" lists them).
**
** Layout: an entry is the walk's move bits (1 diagonal, 0 straight) from the
** top bit of its first byte, cut after its last 1 bit (later bits read as 0),
** at least one byte, and never shorter than the entry before it in its row,
** so that a row is described by its first length and four group sizes: the
** first group has the first length, each later group one byte more.
*/
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kMin = 2, kMax = 20, kSpan = kMax - kMin + 1;

/* Control points the tables were drawn with, as fractions of the box in
** 128ths: x1, y1, x2, y2. */
const int kFractions[4][4] = {
    {80, 36, 124, 80},  /* "d", as the fallback */
    {38, 88, 90, 116},  /* "n": fuller than the fallback's 22, 62, 72, 106 */
    {0, 76, 24, 98},    /* "N", as the fallback */
    {0, 90, 90, 128},   /* "c" right and down: fuller than the fallback's halves */
};

/* Entries known from the program's drawings (table, dx, dy, hex bytes). */
struct Fixed {
  int table, dx, dy;
  const char *hex;
};
const Fixed kFixed[] = {
    {2, 5, 2, "c0"}, {2, 5, 3, "e0"}, {2, 5, 4, "68"}, {2, 5, 5, "34"}, {2, 5, 6, "1a"}, {2, 5, 7, "1e"},
    {2, 5, 8, "0f"}, {2, 5, 9, "0b80"}, {2, 5, 10, "05c0"}, {2, 5, 11, "05e0"}, {2, 5, 12, "04f0"},
    {2, 5, 13, "0278"}, {2, 5, 14, "013c"}, {2, 5, 15, "012e"}, {2, 5, 16, "0097"}, {2, 5, 17, "008b80"},
    {2, 5, 18, "0045c0"}, {2, 5, 19, "004560"}, {2, 5, 20, "0022b0"},
    {0, 2, 2, "c0"}, {0, 5, 5, "78"}, {0, 8, 8, "5f00"}, {0, 11, 11, "57d0"}, {0, 14, 14, "55f5"},
    {0, 17, 17, "55fea0"}, {0, 20, 20, "557faa"},
    {1, 2, 2, "c0"}, {1, 5, 5, "78"}, {1, 8, 8, "5e80"}, {1, 11, 11, "57a8"}, {1, 14, 14, "57f5"},
    {1, 17, 17, "55fd50"}, {1, 20, 20, "557f55"},
    {2, 2, 2, "c0"}, {2, 8, 8, "1e80"}, {2, 11, 11, "0b54"}, {2, 14, 14, "09e940"},
    {2, 17, 17, "04fa94"}, {2, 20, 20, "047ea940"},
    {3, 4, 4, "70"},
    {3, 2, 2, "c0"}, {3, 5, 5, "78"}, {3, 8, 8, "2e80"}, {3, 11, 11, "17c8"},
    {3, 14, 14, "13f5"}, {3, 17, 17, "0abd48"}, {3, 20, 20, "095f5480"},
};

typedef std::vector<unsigned char> Bytes;

/* A walk as moves: 'D' diagonal, 'a' the straight kind spent first, 'b' the
** other straight kind. For fc0 'a' is sideways, else downwards. */
typedef std::string Walk;

/* The Bezier of a box in whole pixels, with x along the walker's sideways
** direction and y downwards. */
static void
controlPoints(int table, int dx, int dy, double *X, double *Y)
{
  const int *f = kFractions[table];
  X[0] = Y[0] = 0;
  X[1] = (f[0] * dx + 64) >> 7, Y[1] = (f[1] * dy + 64) >> 7;
  X[2] = (f[2] * dx + 64) >> 7, Y[2] = (f[3] * dy + 64) >> 7;
  X[3] = dx, Y[3] = dy;
}

/* A tangent of the curve: through (px, py) with slope s (dy/dx). */
struct Tangent {
  double px, py, s;
};

/* The curve's tangents at the slopes k and 1/k (k = 1..20) that it takes,
** and at its two ends. */
static std::vector<Tangent>
tangents(const double *X, const double *Y)
{
  const int N = 400;
  double slope[N + 1];
  for (int i = 0; i <= N; i++) {
    double t = (double)i / N, u = 1 - t;
    double a = 3 * u * u * (X[1] - X[0]) + 6 * u * t * (X[2] - X[1]) + 3 * t * t * (X[3] - X[2]);
    double b = 3 * u * u * (Y[1] - Y[0]) + 6 * u * t * (Y[2] - Y[1]) + 3 * t * t * (Y[3] - Y[2]);
    slope[i] = a > 1e-12 ? std::min(b / a, 1e6) : 1e6;
  }
  std::vector<double> wanted;
  for (int k = 20; k >= 2; k--) wanted.push_back(1.0 / k);
  for (int k = 1; k <= 20; k++) wanted.push_back(k);
  std::vector<Tangent> L;
  for (double s : wanted)
    for (int i = 0; i < N; i++) {
      double m0 = slope[i], m1 = slope[i + 1];
      if ((m0 - s) * (m1 - s) > 0 || m0 == m1) continue;
      double t = (i + (s - m0) / (m1 - m0)) / N, u = 1 - t;
      double x = u * u * u * X[0] + 3 * u * u * t * X[1] + 3 * u * t * t * X[2] + t * t * t * X[3];
      double y = u * u * u * Y[0] + 3 * u * u * t * Y[1] + 3 * u * t * t * Y[2] + t * t * t * Y[3];
      L.push_back({x, y, s});
      break;
    }
  L.push_back({X[0], Y[0], slope[0]});
  L.push_back({X[3], Y[3], slope[N]});
  return L;
}

/* The polygon at x: the largest tangent (flat-first curves bulge up, their
** tangents lie below them) or the smallest (the rest), kept in 0..dy; *edge
** is the tangent that gives it. */
static double
polygonAt(const std::vector<Tangent> &L, bool largest, double x, double dy, int *edge)
{
  double v = largest ? -1e18 : 1e18;
  int w = 0;
  for (int i = 0; i < (int)L.size(); i++) {
    double y = L[i].py + L[i].s * (x - L[i].px);
    if (largest ? y > v : y < v) v = y, w = i;
  }
  if (edge) *edge = w;
  return std::clamp(v, 0.0, dy);
}

/* The first x (within 0..dx) where the polygon reaches y. */
static double
polygonReaches(const std::vector<Tangent> &L, bool largest, double y, double dx, double dy, int *edge)
{
  double lo = 0, hi = dx;
  if (polygonAt(L, largest, hi, dy, edge) >= y)
    for (int k = 0; k < 40; k++) {
      double m = (lo + hi) / 2;
      if (polygonAt(L, largest, m, dy, nullptr) < y) lo = m;
      else hi = m;
    }
  polygonAt(L, largest, hi, dy, edge);
  return hi;
}

static int
roundHalfUp(double v)
{
  return (int)std::floor(v + 0.5);
}

/* The walk of a box by the rule above. */
static Walk
ruleWalk(int table, int dx, int dy)
{
  if (dx == 2 && dy == 2) return "DD";
  double X[4], Y[4];
  controlPoints(table, dx, dy, X, Y);
  std::vector<Tangent> L = tangents(X, Y);
  bool largest = table == 0;
  std::vector<char> on((size_t)(dx + 1) * (dy + 1), 0);
  auto put = [&](int x, int y) {
    if (x >= 0 && x <= dx && y >= 0 && y <= dy) on[(size_t)y * (dx + 1) + x] = 1;
  };
  for (int x = 0; x <= dx; x++) {
    int e;
    double y = polygonAt(L, largest, x, dy, &e);
    if (y <= 0 || y >= dy || L[e].s <= 1) put(x, roundHalfUp(y));
  }
  for (int y = 0; y <= dy; y++) {
    int e;
    double x = polygonReaches(L, largest, y, dx, dy, &e);
    if (L[e].s > 1) put(roundHalfUp(x), y);
  }
  put(0, 0);
  put(dx, dy);
  auto at = [&](int x, int y) { return x <= dx && y <= dy && on[(size_t)y * (dx + 1) + x]; };
  Walk w;
  bool sidewaysFirst = table == 0;
  int x = 0, y = 0;
  while (x != dx || y != dy) {
    bool side, down;
    if (at(x + 1, y + 1)) side = down = true;
    else if (at(x + 1, y)) side = true, down = false;
    else if (at(x, y + 1)) side = false, down = true;
    else side = x < dx, down = y < dy; /* a gap: head for the corner */
    x += side, y += down;
    w += side && down ? 'D' : (side == sidewaysFirst ? 'a' : 'b');
  }
  return w;
}

/* The entry bits of a walk, cut after the last 1 bit (at least one byte). */
static Bytes
encode(const Walk &w)
{
  size_t last = 0;
  for (size_t k = 0; k < w.size(); k++)
    if (w[k] == 'D') last = k + 1;
  Bytes b(last == 0 ? 1 : (last + 7) / 8, 0);
  for (size_t k = 0; k < w.size(); k++)
    if (w[k] == 'D') b[k / 8] |= (unsigned char)(0x80 >> (k % 8));
  return b;
}

static Bytes
fromHex(const char *h)
{
  Bytes b;
  for (; h[0] && h[1]; h += 2) b.push_back((unsigned char)std::strtoul(std::string(h, 2).c_str(), nullptr, 16));
  return b;
}

/* The walk the walker takes on an entry, as its own code does it: nDiag is
** the number of 1 bits; straight moves spend the first kind while any remain. */
static Walk
decode(int table, int dx, int dy, const Bytes &b)
{
  int nDiag = 0;
  for (unsigned char c : b)
    for (int k = 0; k < 8; k++) nDiag += (c >> k) & 1;
  bool sidewaysFirst = table == 0;
  int spare = (sidewaysFirst ? dx : dy) - nDiag;
  int moves = sidewaysFirst ? spare + dy : dx + spare;
  Walk w;
  for (int k = 0; k < moves; k++) {
    bool one = k / 8 < (int)b.size() && ((b[k / 8] >> (7 - k % 8)) & 1);
    if (one) w += 'D';
    else if (spare > 0) spare--, w += 'a';
    else w += 'b';
  }
  return w;
}

/* Whether a walk runs from (0, 0) to (dx, dy) without leaving the box. */
static bool
walkIsSound(int table, int dx, int dy, const Walk &w)
{
  bool sidewaysFirst = table == 0;
  int x = 0, y = 0;
  for (char c : w) {
    bool side = c == 'D' || (c == 'a') == sidewaysFirst;
    bool down = c == 'D' || (c == 'a') != sidewaysFirst;
    x += side, y += down;
    if (x > dx || y > dy) return false;
  }
  return x == dx && y == dy;
}

static const Fixed *
fixedEntry(int table, int dx, int dy)
{
  for (const Fixed &f : kFixed)
    if (f.table == table && f.dx == dx && f.dy == dy) return &f;
  return nullptr;
}

struct Table {
  Bytes bytes;
  int rowOfs[kSpan], startLen[kSpan], groups[kSpan][4];
};

static bool
buildTable(int t, Table *out)
{
  for (int r = 0; r < kSpan; r++) {
    int dx = r + kMin;
    std::vector<Bytes> row;
    for (int c = 0; c < kSpan; c++) {
      int dy = c + kMin;
      const Fixed *f = fixedEntry(t, dx, dy);
      Bytes e;
      if (f) {
        e = fromHex(f->hex);
      } else {
        Walk w = ruleWalk(t, dx, dy);
        e = encode(w);
        if (decode(t, dx, dy, e) != w) {
          std::fprintf(stderr, "mkfastcurves: fc%d %dx%d has a walk its walker cannot take\n", t, dx, dy);
          return false;
        }
      }
      if (!walkIsSound(t, dx, dy, decode(t, dx, dy, e))) {
        std::fprintf(stderr, "mkfastcurves: fc%d %dx%d does not reach its corner\n", t, dx, dy);
        return false;
      }
      row.push_back(e);
    }
    /* lengths never shrink along a row: pad with zero bytes */
    for (int c = 1; c < kSpan; c++)
      if (row[c].size() < row[c - 1].size()) row[c].resize(row[c - 1].size(), 0);
    int L = (int)row[0].size(), top = (int)row[kSpan - 1].size();
    if (top - L > 3) {
      std::fprintf(stderr, "mkfastcurves: fc%d row dx = %d needs more than four lengths\n", t, dx);
      return false;
    }
    out->rowOfs[r] = (int)out->bytes.size();
    out->startLen[r] = L;
    for (int g = 0; g < 4; g++) out->groups[r][g] = 0;
    for (int c = 0; c < kSpan; c++) {
      out->groups[r][(int)row[c].size() - L]++;
      out->bytes.insert(out->bytes.end(), row[c].begin(), row[c].end());
    }
  }
  return true;
}

/* The look-up as the program does it: the entry of column c in row r. */
static Bytes
lookUp(const Table &T, int r, int c)
{
  int ofs = T.rowOfs[r], L = T.startLen[r], g = 0, k = T.groups[r][0];
  while (k <= c) {
    ofs += L * T.groups[r][g];
    L++;
    g++;
    k += T.groups[r][g];
  }
  ofs += (c + T.groups[r][g] - k) * L;
  return Bytes(T.bytes.begin() + ofs, T.bytes.begin() + ofs + L);
}

/* The layout the program's own tables have: their sizes and two rows. */
const int kKnownSize[4] = {748, 762, 794, 767};
struct KnownRow {
  int table, dx, ofs, startLen, groups[4];
};
const KnownRow kKnownRows[] = {{0, 2, 0, 1, {14, 5, 0, 0}}, {2, 20, 740, 1, {1, 5, 9, 4}}};

static int
score(void)
{
  int hit = 0, all = 0, tableHit[4] = {0, 0, 0, 0}, tableAll[4] = {0, 0, 0, 0};
  for (const Fixed &f : kFixed) {
    all++, tableAll[f.table]++;
    Bytes want = fromHex(f.hex), got = encode(ruleWalk(f.table, f.dx, f.dy));
    got.resize(std::max(got.size(), want.size()), 0);
    want.resize(got.size(), 0);
    if (got == want) hit++, tableHit[f.table]++;
    else std::printf("kept as fixed data: fc%d %dx%d %s\n", f.table, f.dx, f.dy, f.hex);
  }
  for (int t = 0; t < 4; t++) std::printf("fc%d: the rule reproduces %d of %d known entries\n", t, tableHit[t], tableAll[t]);
  std::printf("the rule reproduces %d of %d known entries\n", hit, all);
  Table T[4];
  int facts = 0, nFacts = 0;
  for (int t = 0; t < 4; t++) {
    if (!buildTable(t, &T[t])) return 1;
    bool same = (int)T[t].bytes.size() == kKnownSize[t];
    facts += same, nFacts++;
    std::printf("fc%d: %zu bytes, the program's %d%s\n", t, T[t].bytes.size(), kKnownSize[t], same ? "" : " (differs)");
  }
  for (const KnownRow &k : kKnownRows) {
    const Table &X = T[k.table];
    int r = k.dx - kMin;
    bool same = X.rowOfs[r] == k.ofs && X.startLen[r] == k.startLen;
    for (int g = 0; g < 4; g++) same = same && X.groups[r][g] == k.groups[g];
    facts += same, nFacts++;
    std::printf("fc%d row dx = %d: start %d, length %d, groups %d, %d, %d, %d%s\n", k.table, k.dx, X.rowOfs[r],
                X.startLen[r], X.groups[r][0], X.groups[r][1], X.groups[r][2], X.groups[r][3],
                same ? "" : " (differs from the program's)");
  }
  std::printf("the layout matches %d of %d known facts\n", facts, nFacts);
  return 0;
}

} // namespace

int
main(int argc, char **argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--score") == 0) return score();
  Table T[4];
  for (int t = 0; t < 4; t++)
    if (!buildTable(t, &T[t])) return 1;
  /* every fixed entry must read back through the layout unchanged */
  for (const Fixed &f : kFixed) {
    Bytes got = lookUp(T[f.table], f.dx - kMin, f.dy - kMin), want = fromHex(f.hex);
    want.resize(got.size(), 0);
    if (got != want) {
      std::fprintf(stderr, "mkfastcurves: fc%d %dx%d does not read back\n", f.table, f.dx, f.dy);
      return 1;
    }
  }
  std::printf("/* Generated by tools/gen/mkfastcurves: the fast-curve tables. Do not edit. */\n");
  std::printf("#include \"zdl/ch_zz.h\"\n\n");
  for (int t = 0; t < 4; t++) {
    std::printf("static const uc fc%d[%zu] = {", t, T[t].bytes.size());
    for (size_t i = 0; i < T[t].bytes.size(); i++)
      std::printf("%s0x%02x,", i % 16 ? " " : "\n    ", T[t].bytes[i]);
    std::printf("\n};\n");
  }
  std::printf("\nconst uc *const fastcurves[4] = {fc0, fc1, fc2, fc3};\n");
  std::printf("const unsigned short fc_size[4] = {%zu, %zu, %zu, %zu};\n", T[0].bytes.size(), T[1].bytes.size(),
              T[2].bytes.size(), T[3].bytes.size());
  std::printf("const unsigned short fc_row_ofs[4][19] = {");
  for (int t = 0; t < 4; t++) {
    std::printf("\n    {");
    for (int r = 0; r < kSpan; r++) std::printf("%s%d", r ? ", " : "", T[t].rowOfs[r]);
    std::printf("},");
  }
  std::printf("\n};\nconst uc fc_row_start_nbytes[4][19] = {");
  for (int t = 0; t < 4; t++) {
    std::printf("\n    {");
    for (int r = 0; r < kSpan; r++) std::printf("%s%d", r ? ", " : "", T[t].startLen[r]);
    std::printf("},");
  }
  std::printf("\n};\nconst uc fc_row_group_size[4][19][4] = {");
  for (int t = 0; t < 4; t++) {
    std::printf("\n    {");
    for (int r = 0; r < kSpan; r++)
      std::printf("%s{%d, %d, %d, %d}", r ? (r % 6 ? ", " : ",\n     ") : "", T[t].groups[r][0], T[t].groups[r][1],
                  T[t].groups[r][2], T[t].groups[r][3]);
    std::printf("},");
  }
  std::printf("\n};\n");
  return 0;
}
