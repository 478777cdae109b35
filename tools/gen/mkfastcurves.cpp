/*
** mkfastcurves: writes the fast-curve tables of the plain stroke style as a
** C++ source file on standard output. The build runs it; it stands alone and
** links nothing of the program. With "--score" it instead reports, on
** standard output, how many of the fixed entries its own rule reproduces.
**
** Each table serves one curve family across every box of dx x dy pixels,
** 2..20 each: fc0 the "d" curve (walked flat first), fc1 the "n" curve, fc2
** the "N" curve and fc3 the quarter curve "c" (walked steep first). The curve
** of a box is the family's cubic Bezier with the control points the engine's
** own Bezier fallback uses (fractions in 128ths of the box; halves for "c").
**
** The rule: among the one-pixel walks from (0, 0) to (dx, dy) that the
** family's walker can express (straight moves of one kind all before those of
** the other: sideways first for fc0, downwards first for the rest), take the
** one whose pixel centres lie nearest the curve, summing each pixel's distance
** to it; a small dynamic program over (x, y, which straight kind is in use)
** finds it. A few entries are fixed data that the program's drawings were made
** with; they are kept as they are, whatever the rule gives for their boxes.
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

/* Control points as fractions of the box in 128ths: x1, y1, x2, y2. */
const double kFractions[4][4] = {
    {80, 36, 124, 80},  /* "d" */
    {22, 62, 72, 106},  /* "n" */
    {0, 76, 24, 98},    /* "N" */
    {0, 64, 64, 128},   /* "c" right and down: (xa, mid y), (mid x, yb) */
};

/* Entries the program's drawings were made with (table, dx, dy, hex bytes). */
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

/* Samples of the family's curve for one box, with x along the walker's
** sideways direction and y downwards. */
static std::vector<double>
curveSamples(int table, int dx, int dy, int n)
{
  const double *f = kFractions[table];
  double px[4] = {0, f[0] * dx / 128.0, f[2] * dx / 128.0, (double)dx};
  double py[4] = {0, f[1] * dy / 128.0, f[3] * dy / 128.0, (double)dy};
  std::vector<double> s;
  for (int i = 0; i <= n; i++) {
    double t = (double)i / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    s.push_back(a * px[0] + b * px[1] + c * px[2] + d * px[3]);
    s.push_back(a * py[0] + b * py[1] + c * py[2] + d * py[3]);
  }
  return s;
}

/* The walk of least summed pixel-to-curve distance that the walker can
** express. */
static Walk
bestWalk(int table, int dx, int dy)
{
  std::vector<double> s = curveSamples(table, dx, dy, 400);
  int W = dx + 1, H = dy + 1;
  std::vector<double> cost((size_t)W * H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      double best = 1e18;
      for (size_t i = 0; i < s.size(); i += 2) {
        double ex = s[i] - x, ey = s[i + 1] - y, q = ex * ex + ey * ey;
        if (q < best) best = q;
      }
      cost[(size_t)y * W + x] = std::sqrt(best);
    }
  bool sidewaysFirst = table == 0;
  /* state (x, y, phase): phase 1 once a straight move of the second kind is
  ** taken; from then on the first kind is spent and may not follow */
  const double INF = 1e18;
  std::vector<double> best((size_t)W * H * 2, INF);
  std::vector<char> how((size_t)W * H * 2, 0);
  std::vector<int> from((size_t)W * H * 2, -1);
  auto id = [&](int x, int y, int ph) { return ((size_t)y * W + x) * 2 + ph; };
  best[id(0, 0, 0)] = cost[0];
  for (int sum = 0; sum <= dx + dy; sum++)
    for (int ph = 0; ph < 2; ph++)
      for (int x = 0; x <= dx; x++) {
        int y = sum - x;
        if (y < 0 || y > dy) continue;
        double b = best[id(x, y, ph)];
        if (b >= INF) continue;
        const int mx[3] = {1, 1, 0}, my[3] = {1, 0, 1};
        for (int m = 0; m < 3; m++) {
          int nx = x + mx[m], ny = y + my[m];
          if (nx > dx || ny > dy) continue;
          char kind = 'D';
          int nph = ph;
          if (m != 0) {
            bool sideways = m == 1;
            kind = sideways == sidewaysFirst ? 'a' : 'b';
            if (kind == 'a' && ph == 1) continue;
            if (kind == 'b') nph = 1;
          }
          double v = b + cost[(size_t)ny * W + nx];
          size_t to = id(nx, ny, nph);
          if (v < best[to] - 1e-12) {
            best[to] = v;
            how[to] = kind;
            from[to] = (int)id(x, y, ph);
          }
        }
      }
  size_t at = best[id(dx, dy, 0)] <= best[id(dx, dy, 1)] ? id(dx, dy, 0) : id(dx, dy, 1);
  Walk w;
  while (at != id(0, 0, 0)) {
    w.insert(w.begin(), how[at]);
    at = (size_t)from[at];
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
      Bytes e = f ? fromHex(f->hex) : encode(bestWalk(t, dx, dy));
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

static int
score(void)
{
  int hit = 0, all = 0;
  for (const Fixed &f : kFixed) {
    all++;
    Bytes want = fromHex(f.hex), got = encode(bestWalk(f.table, f.dx, f.dy));
    got.resize(std::max(got.size(), want.size()), 0);
    want.resize(got.size(), 0);
    if (got == want) hit++;
    else std::printf("differs: fc%d %dx%d fixed %s\n", f.table, f.dx, f.dy, f.hex);
  }
  std::printf("the rule reproduces %d of %d fixed entries\n", hit, all);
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
