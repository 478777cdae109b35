/* The drawing context's hot primitives on a 1920 x 1080 surface, beside a
** plain memset and memcpy of the same surface (the floor any fill or copy
** can reach), and grey glyph blending of 10,000 glyphs of 16 x 16 pixels. */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"

namespace {

/* A brief run (MIRVAK_BENCH_BRIEF, as ctest runs it) draws the same on a
** surface of 480 x 270: each case sets up and clears two surfaces at each of
** its several runs, which costs more than the drawing itself. */
const bool kBrief = std::getenv("MIRVAK_BENCH_BRIEF") != nullptr;
const i32 kW = kBrief ? 480 : 1920, kH = kBrief ? 270 : 1080;
const size_t kBytes = (size_t)kW * kH * 4;

struct Screen {
  std::vector<u32> px, other;
  PlatSurface s{};
  MirvakRGB pair[2] = {MV_RGB(0, 0, 0), MV_RGB(255, 255, 255)};
  Disco *D;
  Screen() : px((size_t)kW * kH, 0x00FFFFFFu), other((size_t)kW * kH, 0x00123456u)
  {
    s = {px.data(), kW, kH, (size_t)kW};
    D = NewDisco(pair, 38);
    DiscoSetSurface(D, &s);
  }
  ~Screen() { FreeDisco(D); }
};

void
BM_Memset(benchmark::State &state)
{
  Screen sc;
  for (auto _ : state) {
    memset(sc.px.data(), 0x5A, kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}
BENCHMARK(BM_Memset);

void
BM_Fill(benchmark::State &state)
{
  Screen sc;
  const MirvakRGB c = MV_RGB(10, 20, 30);
  for (auto _ : state) {
    DiscoFillXYWH(sc.D, 0, 0, kW, kH, &c);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}
BENCHMARK(BM_Fill);

void
BM_Invert(benchmark::State &state)
{
  Screen sc;
  for (auto _ : state) {
    DiscoHighlightXYWH(sc.D, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}
BENCHMARK(BM_Invert);

void
BM_Memcpy(benchmark::State &state)
{
  Screen sc;
  for (auto _ : state) {
    memcpy(sc.px.data(), sc.other.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}
BENCHMARK(BM_Memcpy);

/* A full-surface copy: a 32-bit bitmap the size of the screen drawn onto it. */
void
BM_CopyRGBBitmap(benchmark::State &state)
{
  Screen sc;
  MVBitmap b{};
  BitmapInit(&b, 32, kW, kH);
  b.baseAddr = (uc *)(void *)sc.other.data();
  for (auto _ : state) {
    DiscoDrawRGBBitmap(sc.D, &b);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBytes);
}
BENCHMARK(BM_CopyRGBBitmap);

/* Lines: the surface's two diagonals and its middle row and column. */
void
BM_Lines(benchmark::State &state)
{
  Screen sc;
  const MirvakRGB c = MV_RGB(200, 0, 0);
  for (auto _ : state) {
    DiscoDrawLine(sc.D, 0, 0, kW - 1, kH - 1, &c);
    DiscoDrawLine(sc.D, kW - 1, 0, 0, kH - 1, &c);
    DiscoDrawLine(sc.D, 0, kH / 2, kW - 1, kH / 2, &c);
    DiscoDrawLine(sc.D, kW / 2, 0, kW / 2, kH - 1, &c);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (2 * kW + kW + kH)); /* pixels */
}
BENCHMARK(BM_Lines);

/* A long diagonal that mostly lies outside: only the visible part costs. */
void
BM_LineMostlyOutside(benchmark::State &state)
{
  Screen sc;
  const MirvakRGB c = MV_RGB(0, 0, 200);
  for (auto _ : state) {
    DiscoDrawLine(sc.D, -100000000, -50000000, 100000000, 50000000, &c);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LineMostlyOutside);

/* 10,000 anti-aliased glyphs of 16 x 16 pixels, drawn transparently over
** what is there, as text is. */
void
BM_GlyphBlend(benchmark::State &state)
{
  Screen sc;
  std::vector<uc> cov(16 * 16);
  for (size_t i = 0; i < cov.size(); i++) cov[i] = (uc)((i * 53) % 5 == 0 ? 0 : (i * 29) & 0xFF);
  MVBitmap g{};
  BitmapInit(&g, 8, 16, 16);
  g.baseAddr = cov.data();
  const bool overlap = state.range(0) != 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; i++) {
      DiscoSetXY(sc.D, (i * 16) % (kW - 16), ((i * 16) / (kW - 16)) * 18 % (kH - 16));
      DiscoDrawGrayscaleBitmap(sc.D, &g, overlap);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed((int64_t)state.iterations() * 10000); /* glyphs */
}
BENCHMARK(BM_GlyphBlend)->Arg(1)->Arg(0);

/* The same 10,000 glyphs as 1-bit masks, transparent on a screen. */
void
BM_GlyphMask(benchmark::State &state)
{
  Screen sc;
  MVBitmap m{};
  BitmapInit(&m, 1, 16, 16);
  std::vector<uc> bits(m.rowBytes * 16);
  for (size_t i = 0; i < bits.size(); i++) bits[i] = (uc)(i * 37);
  m.baseAddr = bits.data();
  for (auto _ : state) {
    for (int i = 0; i < 10000; i++) {
      DiscoSetXY(sc.D, (i * 16) % (kW - 16), ((i * 16) / (kW - 16)) * 18 % (kH - 16));
      DiscoDrawBitMap(sc.D, &m);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed((int64_t)state.iterations() * 10000);
}
BENCHMARK(BM_GlyphMask);

} // namespace

BENCHMARK_MAIN();
