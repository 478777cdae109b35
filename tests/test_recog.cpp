/*
** Handwriting recognition and the handwriting window: resampling, the
** ink-box normalisation, the threshold, look-alikes, stroke-count checks,
** real characters written with strokes joined, split and out of order,
** similar characters, and the window's layout, remembered rectangle,
** backspace gesture, automatic OK and a written character typed into the
** key queue.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/ch_zinum.h"
#include "draw/ch_color.h"
#include "draw/ch_font.h"
#include "draw/ch_south.h"
#include "shell/ch_event.h"
#include "windows_testutil.h"
#include "zdl_testutil.h"
#include "zdl/ch_zz.h"

namespace {

/* Small descriptions: 二, 三, 川, 口, and 永 with two other five-stroke
** characters to tell it from. */
const char *const descriptions[] = {
    "<zdl uni='4E8C'><stroke type='h' points='30,40 98,40'/><stroke type='h' points='14,100 114,100'/></zdl>",
    "<zdl uni='4E09'><stroke type='h' points='24,20 104,20'/><stroke type='h' points='34,64 94,64'/>"
    "<stroke type='h' points='14,110 114,110'/></zdl>",
    "<zdl uni='5DDD'><stroke type='p' points='34,14 14,110'/><stroke type='s' points='64,20 64,100'/>"
    "<stroke type='s' points='100,10 100,120'/></zdl>",
    "<zdl uni='53E3'><stroke type='s' points='24,24 24,104'/><stroke type='hz' points='24,24 104,24 104,104'/>"
    "<stroke type='h' points='24,104 104,104'/></zdl>",
    "<zdl uni='6C38'><stroke type='d' points='56,8 70,24'/><stroke type='sg' points='64,34 64,118 50,108'/>"
    "<stroke type='hp' points='22,46 50,46 16,84'/><stroke type='p' points='104,40 74,70'/>"
    "<stroke type='n' points='70,62 120,116'/></zdl>",
    "<zdl uni='6B63'><stroke type='h' points='14,14 114,14'/><stroke type='s' points='64,14 64,114'/>"
    "<stroke type='h' points='64,64 104,64'/><stroke type='s' points='30,50 30,114'/>"
    "<stroke type='h' points='4,114 124,114'/></zdl>",
    "<zdl uni='76EE'><stroke type='s' points='30,10 30,118'/><stroke type='hz' points='30,10 98,10 98,118'/>"
    "<stroke type='h' points='30,46 98,46'/><stroke type='h' points='30,82 98,82'/>"
    "<stroke type='h' points='30,118 98,118'/></zdl>",
};

std::vector<ZiNum> candidates;

/* The stroke index over `candidates`: those of the count asked for. */
size_t
TestCandidates(int strokeCount, ZiNum *array, size_t maxCount)
{
  size_t n = 0;
  for (ZiNum z : candidates) {
    Miaomiao *mm = NewMiaomiaoFromZinVar(z, 0);
    if (mm && (int)GetStrokeCountFromMiaomiao(mm) == strokeCount && n < maxCount) array[n++] = z;
    if (mm) FreeMiaomiao(mm);
  }
  return n;
}

/* The fitted descriptions of 47 real characters (tests/fixtures/zdl/recog). */
std::vector<std::string>
FixtureDescriptions(std::vector<ZiNum> *zins)
{
  std::ifstream f(MvTestFixtures() + "/zdl/recog/characters.zdl");
  std::stringstream ss;
  ss << f.rdbuf();
  std::string text = ss.str();
  std::vector<std::string> out;
  for (size_t at = text.find("<zdl"); at != std::string::npos; at = text.find("<zdl", at + 1)) {
    size_t end = text.find("</zdl>", at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end + 6 - at));
    size_t u = text.find("uni='", at);
    zins->push_back((ZiNum)std::stoul(text.substr(u + 5, 6), nullptr, 16));
  }
  return out;
}

class Recog : public WindowsTest {
protected:
  BinZDL *s = nullptr;
  RecogData *rd = nullptr;
  void SetUp() override
  {
    WindowsTest::SetUp();
    s = ZdlTestStore(descriptions);
    ASSERT_NE(s, nullptr);
    RecogSetCandidateSource(TestCandidates);
    rd = new RecogData;
    CompletelyClearRecogData(rd);
    for (auto op : {RecogOptListCharacters, RecogOptIgnoreOrder, RecogOptAutoClose, RecogOptOKWhenPause})
      op(MV_SET_FALSE);
    SetMostRecentlyWrittenZin(0);
  }
  void TearDown() override
  {
    delete rd;
    DestroyRecogWindow();
    RecogSetCandidateSource(nullptr);
    RecogSetAlignedCandidates(0);
    SetTheBinZdl(nullptr);
    WindowsTest::TearDown();
  }
  /* A character's own strokes, 10 points each, fitted to their ink box as
  ** candidates are, as the written record; then moved dx to the right. */
  void WriteAsPattern(ZiNum z, float dx = 0)
  {
    CompletelyClearRecogData(rd);
    ASSERT_EQ(MMStrokeEndpoints(z, rd), MV_OK);
    RecogInkBox ink;
    RecogInkBoxClear(&ink);
    for (size_t i = 0; i < rd->nPoints; i++) RecogInkBoxAdd(&ink, (int)rd->x[i], (int)rd->y[i]);
    RecogNormalizeWritten(rd, &ink);
    for (size_t i = 0; i < rd->nPoints; i++) rd->x[i] += dx;
  }
  /* One written stroke of 181 points along a straight line. */
  void WriteLine(RecogData *r, float x0, float y0, float x1, float y1)
  {
    for (int i = 0; i < RECOG_WRITTEN_POINTS; i++) {
      float t = i / (float)(RECOG_WRITTEN_POINTS - 1);
      ASSERT_EQ(MMStrokeAddPoint(r, x0 + t * (x1 - x0), y0 + t * (y1 - y0), i == RECOG_WRITTEN_POINTS - 1), MV_OK);
    }
  }
  /* Dispatches everything queued; the keys meant for the main window are
  ** collected instead. */
  std::vector<MVKey> Pump()
  {
    std::vector<MVKey> keys;
    PlatMsg m = {};
    while (plat_peek_message(&m, 1, 0, 0)) {
      if (m.kind == MV_MSG_QUEUED_KEY) keys.push_back((MVKey)m.wparam);
      else plat_dispatch_message(&m);
      plat_msg_clear(&m);
    }
    return keys;
  }
  void Mouse(u32 kind, int x, int y)
  {
    PlatMsg m = {};
    m.win = RecogWindow();
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.mods = kind == PM_LBUTTONUP ? 0 : PLAT_MOD_LBUTTON;
    ASSERT_EQ(plat_headless_input(&m), MV_OK);
  }
  /* Writes a stroke through window points, in steps of a few pixels. */
  std::vector<MVKey> Stroke(const std::vector<std::pair<int, int>> &pts)
  {
    Mouse(PM_LBUTTONDOWN, pts[0].first, pts[0].second);
    std::vector<MVKey> keys = Pump();
    for (size_t i = 1; i < pts.size(); i++) {
      auto [x0, y0] = pts[i - 1];
      auto [x1, y1] = pts[i];
      for (int k = 1; k <= 8; k++) {
        Mouse(PM_MOUSEMOVE, x0 + (x1 - x0) * k / 8, y0 + (y1 - y0) * k / 8);
        for (MVKey key : Pump()) keys.push_back(key);
      }
    }
    Mouse(PM_LBUTTONUP, pts.back().first, pts.back().second);
    for (MVKey key : Pump()) keys.push_back(key);
    return keys;
  }
  void Open()
  {
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    RecogBegin(&e);
    ASSERT_NE(RecogWindow(), nullptr);
    Pump();
  }
};

/* ---- Resampling ---------------------------------------------------------------- */

TEST(RecogResample, EvenSpacingKeepsTheEndsAndRefusesTooManyPoints)
{
  float px[3] = {0, 10, 10}, py[3] = {0, 0, 10}, qx[5], qy[5];
  EXPECT_FLOAT_EQ(NormalizeStroke(3, px, py, 5, qx, qy), 20);
  float wantX[5] = {0, 5, 10, 10, 10}, wantY[5] = {0, 0, 0, 5, 10};
  for (int i = 0; i < 5; i++) {
    EXPECT_NEAR(qx[i], wantX[i], 1e-4) << i;
    EXPECT_NEAR(qy[i], wantY[i], 1e-4) << i;
  }
  float one[1] = {7}, ox[4], oy[4];
  EXPECT_FLOAT_EQ(NormalizeStroke(1, one, one, 4, ox, oy), 0); /* a dot stays a dot */
  EXPECT_FLOAT_EQ(ox[2], 7);
  std::vector<float> many(303, 1.0f);
  qx[0] = -5;
  EXPECT_EQ(NormalizeStroke(303, many.data(), many.data(), 5, qx, qy), -1);
  EXPECT_EQ(qx[0], -5);
}

TEST(RecogResample, TheThreeHundredAndFirstPointHalvesTheStroke)
{
  StrokeDetail sd = {};
  for (int i = 0; i < 300; i++) AddStrokeDetailPoint(&sd, (float)i, 0);
  EXPECT_EQ(sd.n, 300u);
  AddStrokeDetailPoint(&sd, 1000, 5);
  ASSERT_EQ(sd.n, 151u);
  EXPECT_FLOAT_EQ(sd.x[0], 0);
  EXPECT_FLOAT_EQ(sd.x[149], 299); /* the last of the 300 kept */
  EXPECT_FLOAT_EQ(sd.x[150], 1000);
}

/* ---- Normalisation ------------------------------------------------------------- */

TEST_F(Recog, TheInkBoxStretchesTheWritingToTheGrid)
{
  WriteLine(rd, 10, 20, 60, 120);
  WriteLine(rd, 10, 20, 60, 120);
  RecogInkBox ink = {10, 20, 50, 100};
  EXPECT_TRUE(RecogNormalizeWritten(rd, &ink)); /* taller than wide */
  EXPECT_FLOAT_EQ(rd->x[0], 0);
  EXPECT_FLOAT_EQ(rd->y[0], 0);
  EXPECT_NEAR(rd->x[180], 125.5, 0.05);
  EXPECT_NEAR(rd->y[180], 126.7, 0.05);
}

TEST_F(Recog, ASingleStrokeIsCentredOnlyWhenStraight)
{
  struct Case {
    float x0, y0, x1, y1;
    RecogInkBox ink;
    float wantX0, wantY0;
    MVBool taller;
  } cases[] = {
      {40, 10, 42, 110, {40, 10, 2, 100}, 64, 0, 1},    /* vertical: x 64 */
      {10, 50, 110, 52, {10, 50, 100, 2}, 0, 64, 0},    /* horizontal: y 64 */
      {10, 10, 100, 110, {10, 10, 90, 100}, 10, 10, 0}, /* slanted: as written */
  };
  for (const Case &c : cases) {
    CompletelyClearRecogData(rd);
    WriteLine(rd, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(RecogNormalizeWritten(rd, &c.ink), c.taller);
    EXPECT_FLOAT_EQ(rd->x[0], c.wantX0);
    EXPECT_FLOAT_EQ(rd->y[0], c.wantY0);
    if (c.wantX0 == 64) EXPECT_FLOAT_EQ(rd->x[180], 64);
  }
}

/* ---- Recognition --------------------------------------------------------------- */

TEST_F(Recog, ThreeStrokesAreAcceptedUpToFortyFiveThousand)
{
  candidates = {0x4E09};
  RecogInkBox identity = {0, 0, 127, 127}; /* normalising changes nothing */
  WriteAsPattern(0x4E09, 212);              /* only the first move differs: 212 x 212 = 44,944 */
  EXPECT_EQ(RecognizeChar(rd, &identity), 0x4E09);
  int beeps = plat_headless_beeps();
  WriteAsPattern(0x4E09, 213); /* 45,369 */
  EXPECT_EQ(RecognizeChar(rd, &identity), -1);
  EXPECT_EQ(plat_headless_beeps(), beeps + 1);
}

TEST_F(Recog, LookAlikesAreSteeredByTheInk)
{
  RecogInkBox left5 = {5, 0, 100, 100}, left20 = {20, 0, 100, 100};
  struct Case {
    ZiNum best;
    const RecogInkBox *ink;
    MVBool taller;
    ZiNum want;
  } cases[] = {
      {0x53E3, &left5, 0, 0x56D7},  {0x53E3, &left20, 0, 0x53E3}, {0x56D7, &left20, 0, 0x53E3},
      {0x8279, &left20, 1, 0x5344}, {0x5344, &left20, 0, 0x8279}, {0x66F0, &left20, 1, 0x65E5},
      {0x20120, &left20, 0, 0x4E8C}, {0x8A01, &left20, 0, 0x8A00}, {0x21B54, &left20, 0, 0x5C0F},
      {0x6C38, &left5, 1, 0x6C38},
  };
  for (const Case &c : cases) EXPECT_EQ(RecogSteerLookAlike(c.best, c.ink, c.taller), c.want) << std::hex << c.best;
}

TEST_F(Recog, ACandidateIndexedUnderAnotherStrokeCountIsReported)
{
  RecogInkBox identity = {0, 0, 127, 127};
  /* an index that lists 二 among the three-stroke characters */
  RecogSetCandidateSource([](int, ZiNum *array, size_t maxCount) -> size_t {
    if (maxCount > 0) array[0] = 0x4E8C;
    return maxCount > 0 ? 1 : 0;
  });
  WriteAsPattern(0x4E09);
  EXPECT_EQ(RecognizeChar(rd, &identity), -1);
  EXPECT_NE(MvTestNextReport().find("Stroke index mismatch: U+4E8C (2 3)"), std::string::npos);
}

TEST_F(Recog, AnyOrderComparesInTheOrderThatFitsTheWriting)
{
  candidates = {0x5DDD};
  WriteAsPattern(0x5DDD);
  /* written in reverse order: only the unordered comparison finds no distance */
  RecogData *rev = new RecogData;
  CompletelyClearRecogData(rev);
  for (int s = 2; s >= 0; s--)
    for (u32 i = 0; i < rd->nPointsInStroke[s]; i++) {
      size_t p = rd->firstPointInStroke[s] + i;
      MMStrokeAddPoint(rev, rd->x[p], rd->y[p], i + 1 == rd->nPointsInStroke[s]);
    }
  RecogDelta found[2];
  for (int ignore = 0; ignore < 2; ignore++) {
    ZiNum list[RECOG_LIST_MAX];
    RecogDelta dists[RECOG_LIST_MAX];
    size_t count = 0;
    rev->giveChoices = 1;
    rev->ignoreOrder = (MVBool)ignore;
    rev->delta = RECOG_REJECTED;
    RecogCompareCandidates(rev, candidates.data(), nullptr, 1, list, dists, &count);
    ASSERT_EQ(count, 1u);
    found[ignore] = dists[0];
  }
  /* in order, the reordered comparison pays for the strokes out of place */
  EXPECT_GT(found[0], 1000);
  EXPECT_EQ(found[1], 0);
  delete rev;
}

TEST_F(Recog, ADescriptionChangedInPlaceIsComparedAsItIsNow)
{
  candidates = {0x4E09, 0x5DDD};
  RecogSetAlignedCandidates(1); /* only the nearest by shape is aligned */
  RecogInkBox identity = {0, 0, 127, 127};
  WriteAsPattern(0x5DDD);
  RecogData *written = new RecogData;
  std::memcpy(written, rd, sizeof *rd);
  EXPECT_EQ(RecognizeChar(rd, &identity), 0x5DDD);
  /* the two descriptions trade places in the loaded store */
  Miaomiao *san = NewMiaomiaoFromZinVar(0x4E09, 0), *chuan = NewMiaomiaoFromZinVar(0x5DDD, 0);
  ASSERT_TRUE(san && chuan);
  san->zin = 0x5DDD;
  chuan->zin = 0x4E09;
  EXPECT_EQ(SaveMiaomiao(san), MV_OK);
  EXPECT_EQ(SaveMiaomiao(chuan), MV_OK);
  FreeMiaomiao(san);
  FreeMiaomiao(chuan);
  std::memcpy(rd, written, sizeof *rd);
  EXPECT_EQ(RecognizeChar(rd, &identity), 0x4E09);
  delete written;
}

/* ---- Real characters written as hands write them ------------------------------- */

/* The store of 47 fitted characters, all of them candidates. */
class RecogWriting : public Recog {
protected:
  void SetUp() override
  {
    Recog::SetUp();
    candidates.clear();
    ASSERT_NE(ZdlTestStoreOf(FixtureDescriptions(&candidates)), nullptr);
    ASSERT_EQ(candidates.size(), 47u);
  }

  enum Change { JOIN, SPLIT, SWAP, MOVE };
  typedef std::vector<std::vector<std::pair<float, float>>> Lines;

  /* The character's strokes as drawn for recognition, stretched and slanted
  ** a little as a hand would write them. */
  Lines Strokes(ZiNum z)
  {
    RecogData *d = new RecogData;
    CompletelyClearRecogData(d);
    EXPECT_EQ(MMStrokeEndpoints(z, d), MV_OK);
    Lines out;
    for (size_t s = 0; s < d->nStrokes; s++) {
      out.emplace_back();
      for (u32 i = 0; i < d->nPointsInStroke[s]; i++) {
        float x = d->x[d->firstPointInStroke[s] + i], y = d->y[d->firstPointInStroke[s] + i];
        out.back().push_back({64 + 1.08f * (x - 64) + 0.08f * (y - 64), 66 + 0.94f * (y - 64)});
      }
    }
    delete d;
    return out;
  }

  /* Writes the lines into rd as the window does (181 points a stroke) and
  ** recognises them: the character typed, or -1. */
  long Recognise(const Lines &lines)
  {
    CompletelyClearRecogData(rd);
    RecogInkBox ink;
    RecogInkBoxClear(&ink);
    float qx[RECOG_WRITTEN_POINTS], qy[RECOG_WRITTEN_POINTS];
    for (const auto &l : lines) {
      std::vector<float> px, py;
      for (auto [x, y] : l) {
        px.push_back(x);
        py.push_back(y);
        RecogInkBoxAdd(&ink, (int)x, (int)y);
      }
      EXPECT_GE(NormalizeStroke(px.size(), px.data(), py.data(), RECOG_WRITTEN_POINTS, qx, qy), 0);
      for (int i = 0; i < RECOG_WRITTEN_POINTS; i++)
        EXPECT_EQ(MMStrokeAddPoint(rd, qx[i], qy[i], i == RECOG_WRITTEN_POINTS - 1), MV_OK);
    }
    return RecognizeChar(rd, &ink);
  }
};

TEST_F(RecogWriting, StrokesJoinedSplitOrOutOfOrderAreRecognised)
{
  struct Case {
    const char *ch;
    Change change;
    size_t stroke, to; /* 0-based; `to` only for MOVE */
  } cases[] = {
      /* two strokes in one line of ink, as a running hand joins them */
      {"口", JOIN, 1, 0}, {"日", JOIN, 1, 0}, {"田", JOIN, 1, 0}, {"王", JOIN, 1, 0}, {"马", JOIN, 0, 0},
      /* one stroke lifted halfway and finished as a second */
      {"口", SPLIT, 1, 0}, {"马", SPLIT, 1, 0}, {"女", SPLIT, 0, 0}, {"己", SPLIT, 2, 0}, {"申", SPLIT, 0, 0},
      /* neighbours swapped, or one stroke written well out of its place */
      {"田", SWAP, 2, 0}, {"王", SWAP, 1, 0}, {"火", SWAP, 0, 0}, {"大", SWAP, 1, 0},
      {"日", MOVE, 0, 3}, {"自", MOVE, 0, 5}, {"由", MOVE, 3, 1},
  };
  /* every candidate aligned, and only the four nearest by coarse shape */
  for (size_t aligned : {0, 4})
  for (MVBool anyOrder : {0, 1}) {
    RecogSetAlignedCandidates(aligned);
    RecogOptIgnoreOrder(anyOrder ? MV_SET_TRUE : MV_SET_FALSE);
    for (const Case &c : cases) {
      ZiNum z = ZiNumber(c.ch);
      Lines l = Strokes(z);
      ASSERT_LT(c.stroke + (c.change == JOIN || c.change == SWAP), l.size()) << c.ch;
      if (c.change == JOIN) {
        l[c.stroke].insert(l[c.stroke].end(), l[c.stroke + 1].begin(), l[c.stroke + 1].end());
        l.erase(l.begin() + (long)c.stroke + 1);
      } else if (c.change == SPLIT) {
        auto &whole = l[c.stroke];
        std::vector<float> px, py, qx(40), qy(40);
        for (auto [x, y] : whole) px.push_back(x), py.push_back(y);
        NormalizeStroke(px.size(), px.data(), py.data(), 40, qx.data(), qy.data());
        whole.clear();
        std::vector<std::pair<float, float>> second;
        for (int i = 0; i < 40; i++) (i < 20 ? whole : second).push_back({qx[i], qy[i]});
        l.insert(l.begin() + (long)c.stroke + 1, second);
      } else if (c.change == SWAP) {
        std::swap(l[c.stroke], l[c.stroke + 1]);
      } else {
        auto moved = l[c.stroke];
        l.erase(l.begin() + (long)c.stroke);
        l.insert(l.begin() + (long)c.to, moved);
      }
      long got = Recognise(l);
      char mbc[8] = "-";
      if (got > 0) ZinToMBCZero((ZiNum)got, mbc);
      EXPECT_EQ(got, (long)z) << c.ch << " change " << c.change << " stroke " << c.stroke << " any order "
                              << (int)anyOrder << " aligned " << aligned << ": got " << mbc;
    }
  }
}

TEST_F(RecogWriting, CandidatesComeFromTheStrokeCountsAroundTheWrittenOne)
{
  std::vector<ZiNum> cands(RECOG_MAX_CANDIDATES);
  std::vector<uc> counts(RECOG_MAX_CANDIDATES);
  MVBool full = 1;
  size_t n = RecogGatherCandidates(4, cands.data(), counts.data(), cands.size(), &full);
  EXPECT_FALSE(full);
  std::vector<int> seen(9, 0);
  for (size_t i = 0; i < n; i++) {
    ASSERT_GE(counts[i], 2);
    ASSERT_LE(counts[i], 7);
    seen[counts[i]]++;
    if (i > 0) {
      EXPECT_TRUE(counts[i] != 4 || counts[i - 1] == 4) << "the written count comes first";
    }
  }
  for (int c = 2; c <= 6; c++) EXPECT_GT(seen[c], 0) << c; /* the fixture has none of 7 */
  /* a full buffer is said */
  EXPECT_EQ(RecogGatherCandidates(4, cands.data(), counts.data(), 3, &full), 3u);
  EXPECT_TRUE(full);
}

TEST_F(Recog, SimilarCharactersListTheCharacterItselfAtZero)
{
  candidates = {0x5DDD, 0x4E09, 0x53E3};
  Vindo *v = WindowsTest::Open(0);
  ASSERT_NE(v, nullptr);
  Wenjian *w = VVWenjian(v);
  ASSERT_EQ(ListSimilarCharactersInto(w, 0x4E09), MV_OK);
  char line[400] = "";
  WjGoToTop(w);
  WjReadLineAndMove(w, line, sizeof line);
  std::string text = line;
  EXPECT_EQ(text.rfind("\xE4\xB8\x89: \xE4\xB8\x89(0.000)", 0), 0u) << text;
  EXPECT_NE(text.find("\xE5\xB7\x9D("), std::string::npos) << text;
  EXPECT_FALSE(RecogOptListCharacters(MV_ASK)); /* put back */
  EXPECT_EQ(ListSimilarCharactersInto(w, 'A'), MV_ERR_PARAM);
}

/* ---- The window ------------------------------------------------------------------ */

TEST_F(Recog, ButtonLayoutOfTheStartingSquare)
{
  MVRect sq, ok, clear, close, options;
  RecogLayout(156, &sq, &ok, &clear, &close, &options);
  EXPECT_EQ(sq.x, 24);
  EXPECT_EQ(sq.w, 156);
  EXPECT_EQ(ok.x, 196);
  EXPECT_EQ(ok.y, 16);
  EXPECT_EQ(ok.h, 37);
  int ys[3] = {clear.y, close.y, options.y}, hs[3] = {clear.h, close.h, options.h};
  int wantY[3] = {59, 98, 137};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(ys[i], wantY[i]);
    EXPECT_EQ(hs[i], 35);
  }
  MVXY w = 400, h = 200;
  RecogReviseWidthHeight(&w, &h); /* square (400 + 200 - 174) / 2 = 213 */
  EXPECT_EQ(w, 213 + 134);
  EXPECT_EQ(h, 213 + 40);
  RecogMinWidthHeight(&w, &h);
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 146);
}

TEST_F(Recog, ARememberedRectangleIsKeptOnlyWhenItIsTheWindowsShape)
{
  struct Case {
    int w, h;
    bool kept;
  } cases[] = {{290, 196, true}, {300, 196, false}};
  for (const Case &c : cases) {
    DestroyRecogWindow();
    BrushSetXYWHFromCfg(300, 200, c.w, c.h);
    i32 px, py;
    plat_pointer_position(&px, &py);
    Open();
    MVRect r, f;
    ASSERT_EQ(plat_window_get_client_rect(RecogWindow(), &r), MV_OK);
    ASSERT_EQ(plat_window_get_frame_rect(RecogWindow(), &f), MV_OK);
    EXPECT_EQ(r.w, 290) << c.w;
    EXPECT_EQ(r.h, 196);
    if (c.kept) { /* the client where it was */
      EXPECT_EQ(r.x, 300);
      EXPECT_EQ(r.y, 200);
    } else { /* near the mouse: a quarter of the square up and left of it */
      EXPECT_EQ(f.x, std::max(0, px - 39));
      EXPECT_EQ(f.y, std::max(0, py - 39));
    }
  }
}

/* The options' labels are words, each drawn whole: every letter at its own
** advance in the font it is drawn in, never cut to the fixed cells the
** stroke count's digits keep ("Close autonatically", "Auto CK"), and the
** whole label inside the window, at its smallest as at its start. */
TEST_F(Recog, OptionLabelsAreDrawnWhole)
{
  const char *gentium = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf";
  if (access(gentium, R_OK) != 0) GTEST_SKIP() << "Gentium Plus is not installed";
  ASSERT_EQ(OpenMirvakFT(&pyFTInfo, gentium, 0, 1), 0);
  const char *labels[4] = {"List characters to choose", "Ignore stroke order", "Close automatically",
                           "Auto OK when pause"};
  Disco *words = NewDisco(ButtonTextColor(), 25); /* as the window's: ASCII in 8-pixel cells */
  DiscoFixAsciiWidth(words, 8);
  for (MVXY side : {156, 106}) {
    SCOPED_TRACE(side);
    DestroyRecogWindow();
    BrushSetXYWHFromCfg(300, 200, side + 134, side + 40);
    Open();
    MVRect sq, ok, clear, close, options, client;
    RecogLayout(side, &sq, &ok, &clear, &close, &options);
    Mouse(PM_LBUTTONDOWN, options.x + options.w / 2, options.y + options.h / 2);
    Mouse(PM_LBUTTONUP, options.x + options.w / 2, options.y + options.h / 2);
    Pump();
    ASSERT_EQ(plat_window_get_client_rect(RecogWindow(), &client), MV_OK);
    ASSERT_EQ(client.w, side + 134);
    PlatSurface *sf = plat_window_surface(RecogWindow());
    for (int k = 0; k < 4; k++) {
      MVXY x0 = options.x + options.w - 224 + 23, top = options.y - 99 + 25 * k - 5;
      u32 bg = sf->pixels[(size_t)(top + 13) * sf->stride + (size_t)(x0 - 2)];
      MVXY first = -1, last = -1;
      for (MVXY y = std::max<MVXY>(top + 1, 0); y < top + 25; y++)
        for (MVXY x = x0; x < client.w; x++)
          if (sf->pixels[(size_t)y * sf->stride + (size_t)x] != bg) {
            if (first < 0 || x < first) first = x;
            last = std::max(last, x);
          }
      MVXY natural = LabelWidthThisHigh(words, labels[k], 25);
      EXPECT_LE(x0 + natural, client.w) << labels[k] << ": past the window's edge";
      ASSERT_GE(first, x0) << labels[k] << ": nothing drawn";
      EXPECT_LE(first, x0 + 3) << labels[k];
      EXPECT_LE(last - x0 + 1, natural + 1) << labels[k] << " spreads over " << last - x0 + 1 << " pixels, not " << natural;
      EXPECT_GE(last - x0 + 1, natural - 4) << labels[k] << " takes " << last - x0 + 1 << " pixels, not " << natural;
    }
  }
  FreeDisco(words);
  FontResetForTests();
}

TEST_F(Recog, StrokeFromLowerRightToUpperLeftIsABackspace)
{
  Open();
  std::vector<MVKey> keys = Stroke({{150, 150}, {60, 60}});
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], 8u);
  /* as a second stroke it is ink */
  Stroke({{40, 100}, {160, 100}});
  keys = Stroke({{150, 150}, {60, 60}});
  EXPECT_TRUE(keys.empty());
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.what = MV_EV_KEY_PRESSED;
  e.key = 127; /* Delete clears the ink */
  EXPECT_EQ(HandleRecogEvent(&e), MV_OK);
  e.key = 13; /* Enter without ink is not used */
  EXPECT_EQ(HandleRecogEvent(&e), MV_NOT_OK);
}

TEST_F(Recog, AutomaticOKAfterAPauseIsCancelledByANewPress)
{
  candidates = {0x4E8C};
  RecogOptOKWhenPause(MV_SET_TRUE);
  Open();
  Stroke({{50, 50}, {150, 50}});
  plat_headless_advance(500);
  Mouse(PM_LBUTTONDOWN, 50, 120); /* a new press before the second is up */
  Pump();
  plat_headless_advance(700);
  EXPECT_TRUE(Pump().empty());
  Mouse(PM_MOUSEMOVE, 100, 120);
  Mouse(PM_MOUSEMOVE, 170, 120);
  Mouse(PM_LBUTTONUP, 170, 120);
  EXPECT_TRUE(Pump().empty());
  plat_headless_advance(900);
  EXPECT_TRUE(Pump().empty());
  plat_headless_advance(200);
  std::vector<MVKey> keys = Pump();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], 0x4E8Cu);
  EXPECT_EQ(MostRecentlyWrittenZin(), 0x4E8Cu);
}

TEST_F(Recog, YongWrittenIntoTheWindowIsTyped)
{
  candidates = {0x6B63, 0x76EE, 0x6C38};
  Open();
  /* the description's own points, on the 156-pixel square at (24, 16) */
  auto P = [](int gx, int gy) { return std::make_pair(24 + gx * 156 / 128, 16 + gy * 156 / 128); };
  Stroke({P(56, 8), P(70, 24)});
  Stroke({P(64, 34), P(64, 118), P(50, 108)});
  Stroke({P(22, 46), P(50, 46), P(16, 84)});
  Stroke({P(104, 40), P(74, 70)});
  Stroke({P(70, 62), P(120, 116)});
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.what = MV_EV_KEY_PRESSED;
  e.key = 13;
  EXPECT_EQ(HandleRecogEvent(&e), MV_OK);
  std::vector<MVKey> keys = Pump();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], 0x6C38u);
}

} // namespace
