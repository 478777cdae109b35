/* Character drawing through the outline fonts on a 1920 x 1080 surface at
** row height 38: a screenful of mixed hanzi and pinyin (28 rows of 64
** characters) with the glyph cache warm, and the same with the cache
** emptied before each screen (every glyph rendered by FreeType again); the
** counters tell glyphs rendered and found per screen. Fonts: Gentium Plus
** and AR PL UMing, as installed by tools/setup.sh. */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_zi.h"

namespace {

constexpr i32 kW = 1920, kH = 1080, kRowhi = 38;

struct Screen {
  std::vector<u32> px;
  PlatSurface s{};
  MirvakRGB pair[2] = {MV_RGB(0, 0, 0), MV_RGB(255, 255, 255)};
  Disco *D;
  std::vector<ZiNum> text;
  bool ok;
  Screen() : px((size_t)kW * kH, 0x00FFFFFFu)
  {
    s = {px.data(), kW, kH, (size_t)kW};
    D = NewDisco(pair, kRowhi);
    DiscoSetSurface(D, &s);
    ok = OpenMirvakFT(&pyFTInfo, "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf", 0, 1) == 0 &&
         OpenMirvakFTFamily(&hzFTInfo, "/usr/share/fonts/truetype/arphic/uming.ttc", "AR PL UMing CN", 0) == 0 &&
         SetMirvakFreetypeNameHanzi("/usr/share/fonts/truetype/arphic/uming.ttc") == MV_OK;
    SetMirvakFontSettingHanzi('f');
    /* 400 distinct hanzi and the pinyin letters with tone marks, interleaved */
    const ZiNum pinyin[] = {0x101, 0xE1, 0x1CE, 0xE0, 0x113, 0xE9, 0x11B, 0xE8, 'n', 'g', 'h', 'a', 'o', ' '};
    for (int i = 0; i < 28 * 64; i++) text.push_back(i % 3 == 2 ? pinyin[i % 14] : 0x4E00 + (ZiNum)(i * 7 % 400));
  }
  ~Screen() { FreeDisco(D); }
  void Paint()
  {
    size_t k = 0;
    for (int row = 0; row < 28; row++) {
      DiscoSetXY(D, 0, row * kRowhi);
      for (int c = 0; c < 64 && k < text.size(); c++, k++) {
        MVXY x = D->x;
        MVXYi w = DrawC(D, text[k], 0);
        DrawC(D, text[k], w);
        DiscoSetX(D, x + w);
      }
    }
  }
};

void
BM_ScreenWarmCache(benchmark::State &state)
{
  Screen sc;
  if (!sc.ok) {
    state.SkipWithError("the fonts are not installed");
    return;
  }
  sc.Paint();
  u32 h0, r0, h1, r1;
  FreetypeCacheCounters(&h0, &r0);
  for (auto _ : state) {
    sc.Paint();
    benchmark::ClobberMemory();
  }
  FreetypeCacheCounters(&h1, &r1);
  state.counters["rendered/screen"] = (double)(r1 - r0) / (double)state.iterations();
  state.counters["found/screen"] = (double)(h1 - h0) / (double)state.iterations();
}
BENCHMARK(BM_ScreenWarmCache)->Unit(benchmark::kMillisecond);

void
BM_ScreenColdCache(benchmark::State &state)
{
  Screen sc;
  if (!sc.ok) {
    state.SkipWithError("the fonts are not installed");
    return;
  }
  u32 h0, r0, h1, r1;
  FreetypeCacheCounters(&h0, &r0);
  for (auto _ : state) {
    ClearFreetypeCache();
    sc.Paint();
    benchmark::ClobberMemory();
  }
  FreetypeCacheCounters(&h1, &r1);
  state.counters["rendered/screen"] = (double)(r1 - r0) / (double)state.iterations();
}
BENCHMARK(BM_ScreenColdCache)->Unit(benchmark::kMillisecond);

} /* namespace */

BENCHMARK_MAIN();
