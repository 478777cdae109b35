/* A 1920 x 1080 window full of mixed hanzi, pinyin and markup, laid out and
** drawn by the markup renderer, beside Pango and Cairo laying out and drawing
** the same text into an image surface of the same size. "Warm" repaints with
** the glyph caches filled by earlier repaints. "Cold" starts each repaint as
** a program starting with its fonts does, on both sides alike: the fonts
** opened anew from their files and every glyph cache empty. For us that is
** both fonts opened again and the glyph caches emptied; for Pango a new font
** map (its fonts opened and matched anew) and Cairo's font and glyph caches
** reset (cairo_debug_reset_static_data, with no Cairo object alive, so that
** no glyph survives in the scaled fonts Cairo keeps for reuse). Making and
** freeing Pango's image surface around that reset is not timed. "Cold
** glyphs" empties only our glyph caches, the fonts staying open (Pango has
** no call that drops its glyphs but keeps its fonts, so it has no row).
** The counters say how many rows were drawn and whether real fonts were in
** use, so a figure taken without fonts is not mistaken for one with them. */
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "base/ch_cfg.h"
#include "draw/ch_big.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_font.h"
#include "draw/ch_south.h"

namespace {

constexpr i32 kW = 1920, kH = 1080, kRowhi = 38, kMargin = 8;

/* One paragraph in the program's markup and the same in Pango's. */
const char *const kMarkup[] = {
    "中文的字体显示 Zhōngwén de zìtǐ xiǎnshì: <b>粗体字</b> and <i>italic text</i>, {你|nǐ}{好|hǎo}{世|shì}{界|jiè}, "
    "<font color=blue>蓝色的字和 lánsè de zì</font> 汉字、拼音和标记混在一起。Mǎ mā mà má, lǜ lüè nǚ. "
    "<u>下划线</u> <del>删除线</del> 这是一个很长的句子，用来测试自动换行是否正确，并且检查中文标点符号的处理。",
    "学而时习之，不亦说乎？有朋自远方来，不亦乐乎？人不知而不愠，不亦君子乎？ Xué ér shí xí zhī, bù yì yuè hū? "
    "<wow value='按钮' cmd='x'> <font color=#800000>Yǒu péng zì yuǎnfāng lái</font>, bù yì lè hū? 1234567890 "
    "The quick brown fox jumps over the lazy dog. 天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。",
};
const char *const kPango[] = {
    "中文的字体显示 Zhōngwén de zìtǐ xiǎnshì: <b>粗体字</b> and <i>italic text</i>, 你(nǐ)好(hǎo)世(shì)界(jiè), "
    "<span foreground='blue'>蓝色的字和 lánsè de zì</span> 汉字、拼音和标记混在一起。Mǎ mā mà má, lǜ lüè nǚ. "
    "<u>下划线</u> <s>删除线</s> 这是一个很长的句子，用来测试自动换行是否正确，并且检查中文标点符号的处理。",
    "学而时习之，不亦说乎？有朋自远方来，不亦乐乎？人不知而不愠，不亦君子乎？ Xué ér shí xí zhī, bù yì yuè hū? "
    "[按钮] <span foreground='#800000'>Yǒu péng zì yuǎnfāng lái</span>, bù yì lè hū? 1234567890 "
    "The quick brown fox jumps over the lazy dog. 天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。",
};

/* Opens the pinned fonts of the tests (again). */
void
OpenFonts(void)
{
  UseFtHanziFont("/usr/share/fonts/truetype/arphic/uming.ttc");
  UseFtPinyinFont("/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf");
  SetMirvakFontSettingHanzi('f');
  SetMirvakFontSettingPinyin('f');
}

struct Screen {
  std::vector<u32> px;
  PlatSurface s{};
  Disco *D;
  Screen() : px((size_t)kW * kH, 0x00FFFFFFu)
  {
    static bool fontsStarted;
    if (!fontsStarted) {
      OpenFonts();
      fontsStarted = true;
    }
    s = {px.data(), kW, kH, (size_t)kW};
    D = NewDisco(BodyColor(), kRowhi);
    DiscoSetSurface(D, &s);
    D->isSeparateInstantLookupWin = 1; /* markup counts, as in a main window */
    DiscoSetTextXRange(D, kMargin, kW - kMargin);
    CfgOptionHPAsStacks(MV_SET_TRUE);
  }
  ~Screen() { FreeDisco(D); }
};

/* Lays out and draws rows until the window is full; the number of rows. */
int
RepaintSouth(Disco *D)
{
  int rows = 0;
  MVXY y = 0;
  for (size_t para = 0; y < kH; para++) {
    const char *s = kMarkup[para % 2];
    while (*s && y < kH) {
      ClearStackFlag();
      D->x = kMargin;
      D->y = y;
      SaveFontInfo(D);
      size_t next = DisplayableLen(D, nullptr, s); /* the layout: where the row ends */
      RestoreFontInfo(D);
      std::string row(s, next);
      if (GetStackFlag()) { /* a stacked row has its top parts on a row of their own */
        SetStacksTop(D);
        D->x = kMargin;
        D->y = y;
        DisplayStringEraseToMargin(D, nullptr, row.c_str(), nullptr);
        SetStacksBottom(D);
        y += kRowhi;
        rows++;
      }
      D->x = kMargin;
      D->y = y;
      DisplayStringEraseToMargin(D, nullptr, row.c_str(), nullptr);
      y += kRowhi;
      rows++;
      s += next;
    }
  }
  return rows;
}

void
Counters(benchmark::State &state, int rows)
{
  state.counters["rows"] = rows;
  state.counters["hanziFont"] = HanziFaceHasZin(0x4E2D) ? 1 : 0;
  state.counters["pinyinFont"] = PinyinFaceHasZin(0x01CE) ? 1 : 0;
}

void
BM_SouthWarmRepaint(benchmark::State &state)
{
  Screen sc;
  int rows = RepaintSouth(sc.D); /* fills the caches */
  for (auto _ : state) {
    rows = RepaintSouth(sc.D);
    benchmark::ClobberMemory();
  }
  Counters(state, rows);
}
BENCHMARK(BM_SouthWarmRepaint)->Unit(benchmark::kMillisecond);

/* fonts: open the fonts again as well as emptying the glyph caches */
void
BM_SouthColdRepaint(benchmark::State &state, bool fonts)
{
  Screen sc;
  int rows = 0;
  for (auto _ : state) {
    if (fonts) OpenFonts(); /* which empties the glyph cache too */
    ClearFreetypeCache();
    BigForgetRenderedCharacters();
    InvalidateBlankRowCount();
    rows = RepaintSouth(sc.D);
    benchmark::ClobberMemory();
  }
  Counters(state, rows);
}
BENCHMARK_CAPTURE(BM_SouthColdRepaint, fonts_and_glyphs, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SouthColdRepaint, glyphs_only, false)->Unit(benchmark::kMillisecond);

int
RepaintPango(cairo_t *cr, PangoLayout *layout)
{
  int lines = 0;
  double y = 0;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (size_t para = 0; y < kH; para++) {
    pango_layout_set_markup(layout, kPango[para % 2], -1);
    cairo_move_to(cr, kMargin, y);
    pango_cairo_show_layout(cr, layout);
    int w, h;
    pango_layout_get_pixel_size(layout, &w, &h);
    y += h;
    lines += pango_layout_get_line_count(layout);
  }
  return lines;
}

PangoLayout *
NewPangoLayout(cairo_t *cr, PangoFontMap *map)
{
  PangoContext *ctx = pango_font_map_create_context(map);
  pango_cairo_update_context(cr, ctx);
  PangoLayout *layout = pango_layout_new(ctx);
  g_object_unref(ctx);
  PangoFontDescription *fd = pango_font_description_from_string("Gentium Plus, AR PL UMing CN");
  pango_font_description_set_absolute_size(fd, (kRowhi * 7 / 8 - 4) * PANGO_SCALE);
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);
  pango_layout_set_width(layout, (kW - 2 * kMargin) * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  return layout;
}

/* Drops the last reference of a Pango font map and waits until it is gone.
** Pango sets up fontconfig for a new map on a thread of its own, which keeps
** the map (and the fonts it made) alive until it has finished and its
** completion has run on this thread's main context: resetting Cairo before
** then finds fonts still alive (an assertion in Cairo) on a loaded machine. */
void
FreeFontMap(PangoFontMap *map)
{
  gpointer alive = map;
  g_object_add_weak_pointer(G_OBJECT(map), &alive);
  g_object_unref(map);
  while (g_atomic_pointer_get(&alive) != nullptr) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
}

void
BM_PangoWarmRepaint(benchmark::State &state)
{
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t *cr = cairo_create(surface);
  /* a map of its own, freed afterwards, so that the cold runs' reset of
  ** Cairo finds no font of it alive */
  PangoFontMap *map = pango_cairo_font_map_new();
  PangoLayout *layout = NewPangoLayout(cr, map);
  int lines = RepaintPango(cr, layout);
  for (auto _ : state) {
    lines = RepaintPango(cr, layout);
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = lines;
  g_object_unref(layout);
  FreeFontMap(map);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoWarmRepaint)->Unit(benchmark::kMillisecond);

void
BM_PangoColdRepaint(benchmark::State &state)
{
  int lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t *cr = cairo_create(surface);
    state.ResumeTiming();
    PangoFontMap *map = pango_cairo_font_map_new();
    PangoLayout *layout = NewPangoLayout(cr, map);
    lines = RepaintPango(cr, layout);
    cairo_surface_flush(surface);
    g_object_unref(layout);
    benchmark::ClobberMemory();
    state.PauseTiming();
    FreeFontMap(map); /* untimed: Pango's set-up thread may still hold it */
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_debug_reset_static_data(); /* no Cairo object is alive here */
    state.ResumeTiming();
  }
  state.counters["rows"] = lines;
}
BENCHMARK(BM_PangoColdRepaint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
