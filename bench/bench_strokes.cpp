/*
** Characters drawn from their descriptions beside the same characters
** rendered by FreeType from an outline font: 20 common characters by
** StrokeThisZinVar at 64 and 512 pixels, outline (Song) style smoothed and
** plain style, and FT_Load_Char with rendering (no cache) from "AR PL UMing
** CN" (Debian fonts-arphic-uming, the face of the .ttc chosen by family).
** The store is the one prepare_data.sh builds (MIRVAK_DATA, else
** ./MirvakData); without it, or without the font, the benchmarks say so.
*/
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ch_path.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_draw.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"
#include "zdl/ch_zz.h"

namespace {

const ZiNum common[20] = {0x7684, 0x4E00, 0x662F, 0x4E0D, 0x4E86, 0x4EBA, 0x6211, 0x5728, 0x6709, 0x4ED6,
                          0x8FD9, 0x4E2D, 0x5927, 0x6765, 0x4E0A, 0x56FD, 0x4E2A, 0x5230, 0x8BF4, 0x4EEC};

bool
storeReady(void)
{
  static int ready = -1;
  if (ready < 0) {
    const char *data = std::getenv("MIRVAK_DATA");
    setenv("MIRVAK_DATA", data ? data : "MirvakData", 1);
    PathForget();
    InitializePath(nullptr);
    ready = ZZInitialize() == MV_OK && ZinVarExistsInBinZDL(0x4E00, 0);
  }
  return ready == 1;
}

void
strokes(benchmark::State &state, int32_t thickness, MVBool smooth)
{
  if (!storeReady()) {
    state.SkipWithError("no store: run tools/prepare_data.sh");
    return;
  }
  MVXY size = (MVXY)state.range(0);
  MVBitmap b;
  BitmapInit(&b, smooth ? 8 : 1, size, size);
  if (BitmapAllocatePixels(&b) != MV_OK) {
    state.SkipWithError("no memory");
    return;
  }
  for (auto _ : state) {
    for (ZiNum z : common) {
      BitmapClear(&b);
      StrokeThisZinVar(nullptr, z, 0, &b, 0, 0, size, size, nullptr, thickness, smooth);
    }
    benchmark::DoNotOptimize(b.baseAddr);
  }
  BitmapFreePixels(&b);
  state.SetItemsProcessed(state.iterations() * 20);
}

void
BM_StrokesOutlineSmoothed(benchmark::State &state)
{
  strokes(state, -1, 1);
}
BENCHMARK(BM_StrokesOutlineSmoothed)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

void
BM_StrokesPlain(benchmark::State &state)
{
  strokes(state, state.range(0) < 96 ? 1 : (int32_t)state.range(0) / 32, 0);
}
BENCHMARK(BM_StrokesPlain)->Arg(16)->Arg(20)->Arg(24)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

/* Every curved segment of 2..20 by 2..20 pixels of one letter into a 1-bit
** bitmap: from the fast-curve tables, and as the Bezier the engine falls
** back to (control points of the letter, midpoint subdivision). */
void
curves(benchmark::State &state, MVBool fast)
{
  MVBitmap b;
  BitmapInit(&b, 1, 32, 32);
  if (BitmapAllocatePixels(&b) != MV_OK) {
    state.SkipWithError("no memory");
    return;
  }
  CoCo cc;
  std::memset(&cc, 0, sizeof cc);
  cc.bitmap = &b;
  const char letters[] = "dBnpNPc";
  long drawn = 0;
  for (auto _ : state) {
    for (const char *l = letters; *l; l++)
      for (MVXY dx = 2; dx <= 20; dx++)
        for (MVXY dy = 2; dy <= 20; dy++) {
          MVXY xa = (*l == 'B' || *l == 'p' || *l == 'P') ? 24 : 4, xb = xa == 4 ? 4 + dx : 24 - dx;
          if (fast && DrawFastCurve(*l, xa, 4, xb, 4 + dy, &cc) == MV_OK) {
            drawn++;
            continue;
          }
          long x[4], y[4];
          MVXY px[4], py[4];
          InterpolateCurveXY(x, y, xa, 4, xb, 4 + dy, *l);
          for (int k = 0; k < 4; k++) px[k] = (MVXY)x[k], py[k] = (MVXY)y[k];
          DrawBigCurve(px, py, &cc);
        }
    benchmark::DoNotOptimize(b.baseAddr);
  }
  state.counters["fast share"] = fast ? (double)drawn / (double)(state.iterations() * 7 * 19 * 19) : 0;
  state.SetItemsProcessed(state.iterations() * 7 * 19 * 19);
  BitmapFreePixels(&b);
}

void
BM_SmallCurvesFromTables(benchmark::State &state)
{
  curves(state, 1);
}
BENCHMARK(BM_SmallCurvesFromTables)->Unit(benchmark::kMicrosecond);

void
BM_SmallCurvesAsBeziers(benchmark::State &state)
{
  curves(state, 0);
}
BENCHMARK(BM_SmallCurvesAsBeziers)->Unit(benchmark::kMicrosecond);

/* The face of the font file whose family is "AR PL UMing CN", or null. */
FT_Face
umingFace(FT_Library lib)
{
  const char *path = "/usr/share/fonts/truetype/arphic/uming.ttc";
  FT_Face face;
  if (FT_New_Face(lib, path, -1, &face) != 0) return nullptr;
  long n = face->num_faces;
  FT_Done_Face(face);
  for (long i = 0; i < n; i++) {
    if (FT_New_Face(lib, path, i, &face) != 0) continue;
    if (face->family_name != nullptr && std::strcmp(face->family_name, "AR PL UMing CN") == 0) return face;
    FT_Done_Face(face);
  }
  return nullptr;
}

void
BM_FreeTypeUMing(benchmark::State &state)
{
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) {
    state.SkipWithError("FreeType cannot start");
    return;
  }
  FT_Face face = umingFace(lib);
  if (face == nullptr) {
    state.SkipWithError("no AR PL UMing CN: install fonts-arphic-uming");
    FT_Done_FreeType(lib);
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, (FT_UInt)state.range(0));
  for (auto _ : state) {
    for (ZiNum z : common) FT_Load_Char(face, z, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  state.SetItemsProcessed(state.iterations() * 20);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeUMing)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

/* A full repaint of a 1920 x 1080 window of 30-pixel rows of hanzi in the
** stroke setting (outline style, smoothed): every cell through DrawC. */
void
BM_RepaintWindowOf30PixelHanzi(benchmark::State &state)
{
  if (!storeReady()) {
    state.SkipWithError("no store: run tools/prepare_data.sh");
    return;
  }
  SetMirvakFontSettingHanzi('s');
  std::vector<u32> pixels((size_t)1920 * 1080, 0x00FFFFFF);
  PlatSurface surface{};
  surface.width = 1920;
  surface.height = 1080;
  surface.stride = 1920;
  surface.pixels = pixels.data();
  MirvakRGB pair[2] = {MV_RGB(0, 0, 0), MV_RGB(255, 255, 255)};
  Disco *D = NewDisco(pair, 30);
  DiscoSetSurface(D, &surface);
  MVXYi wid = PwidHanzi(D);
  long cells = 0;
  for (auto _ : state) {
    size_t k = 0;
    for (MVXY y = 0; y + 30 <= 1080; y += 30)
      for (MVXY x = 0; x + wid <= 1920; x += wid) {
        DiscoSetXY(D, x, y);
        DrawC(D, common[k++ % 20], wid);
        cells++;
      }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["cells"] = (double)cells / (double)state.iterations();
  /* share of inked pixels: strokes drawn, not boxes */
  long ink = 0;
  for (u32 p : pixels) ink += p != 0x00FFFFFF;
  state.counters["inked"] = (double)ink / (double)pixels.size();
  FreeDisco(D);
}
BENCHMARK(BM_RepaintWindowOf30PixelHanzi)->Unit(benchmark::kMillisecond);

} /* namespace */

BENCHMARK_MAIN();
