/*
** plat_color.cpp: the desktop's colours and its colour chooser, for both back
** ends (chosen at run time through plat_backend()).
**
** GTK: button colours come from the theme of a button's style context, the
** chooser is GTK's colour chooser dialog over the owner window, offering
** the basic colours and the program's custom colours. Headless: the classic
** desktop button colours, and the chooser answers from a queue of scripted
** answers (cancel when none is queued) and remembers what it was shown, so
** tests can drive it. Both back ends keep the custom colours the same way.
*/
#include <cstring>
#include <deque>

#include <gtk/gtk.h>

#include "plat_int.h"
#include "plat_test.h"

static MVBool
OnGtk(void)
{
  return plat_backend() == PLAT_BACKEND_GTK;
}

/* Colour references (0x00BBGGRR) of the classic desktop's button shades. */
#define REF(r, g, b) ((u32)(r) | ((u32)(g) << 8) | ((u32)(b) << 16))

static u32
ClassicColor(PlatSysColor which)
{
  switch (which) {
  case PLAT_COLOR_BTNFACE: return REF(192, 192, 192);
  case PLAT_COLOR_BTNTEXT: return REF(0, 0, 0);
  case PLAT_COLOR_BTNSHADOW: return REF(128, 128, 128);
  case PLAT_COLOR_BTNHIGHLIGHT: return REF(255, 255, 255);
  case PLAT_COLOR_3DDKSHADOW: return REF(0, 0, 0);
  case PLAT_COLOR_3DLIGHT: return REF(223, 223, 223);
  }
  return 0;
}

static u32
RefFromRGBA(const GdkRGBA *c)
{
  auto ch = [](double v) { return (u32)(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0 + 0.5); };
  return REF(ch(c->red), ch(c->green), ch(c->blue));
}

/* Mixes a colour reference with white (toward > 0) or black (toward < 0) by
** |toward| percent. */
static u32
Shade(u32 ref, int toward)
{
  u32 out = 0;
  for (int k = 0; k < 3; k++) {
    int v = (int)((ref >> (8 * k)) & 0xFF);
    int target = toward > 0 ? 255 : 0, p = toward > 0 ? toward : -toward;
    v = (v * (100 - p) + target * p) / 100;
    out |= (u32)v << (8 * k);
  }
  return out;
}

static u32
ThemeColor(PlatSysColor which)
{
  GtkWidget *button = gtk_button_new();
  g_object_ref_sink(button);
  GtkStyleContext *ctx = gtk_widget_get_style_context(button);
  GdkRGBA bg, fg;
  u32 face = ClassicColor(PLAT_COLOR_BTNFACE), text = ClassicColor(PLAT_COLOR_BTNTEXT);
  if (gtk_style_context_lookup_color(ctx, "theme_bg_color", &bg)) face = RefFromRGBA(&bg);
  if (gtk_style_context_lookup_color(ctx, "theme_fg_color", &fg)) text = RefFromRGBA(&fg);
  g_object_unref(button);
  switch (which) {
  case PLAT_COLOR_BTNFACE: return face;
  case PLAT_COLOR_BTNTEXT: return text;
  case PLAT_COLOR_BTNSHADOW: return Shade(face, -33);
  case PLAT_COLOR_BTNHIGHLIGHT: return REF(255, 255, 255);
  case PLAT_COLOR_3DDKSHADOW: return Shade(face, -75);
  case PLAT_COLOR_3DLIGHT: return Shade(face, 50);
  }
  return 0;
}

u32
plat_system_color(PlatSysColor which)
{
  return OnGtk() ? ThemeColor(which) : ClassicColor(which);
}

/* ---- The chooser ------------------------------------------------------------ */

/* The basic colours offered beside the custom ones (0x00RRGGBB): the sixteen
** of the classic desktop palette. */
static const u32 basicColors[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

struct ScriptedColor {
  MVBool accept;
  u32 rgb;
};
static std::deque<ScriptedColor> scriptedColors;
static int choosersOpened;           /* headless: choosers opened so far */
static PlatWindow *lastChooserOwner; /* headless: owner of the last one */
static u32 lastChooserCustom[16];    /* headless: custom colours it offered */

void
plat_headless_script_color(MVBool accept, u32 rgb)
{
  scriptedColors.push_back({accept, rgb & 0x00FFFFFFu});
}

int
plat_headless_color_choosers(PlatWindow **lastOwner, u32 customOut[16])
{
  if (lastOwner != nullptr) *lastOwner = lastChooserOwner;
  if (customOut != nullptr) memcpy(customOut, lastChooserCustom, sizeof lastChooserCustom);
  return choosersOpened;
}

static MVStatus
ChooseHeadless(PlatWindow *owner, u32 *rgbInOut, const u32 *custom)
{
  MVStatus st = MV_ERR_CANCELED;
  choosersOpened++;
  lastChooserOwner = owner;
  if (custom != nullptr) memcpy(lastChooserCustom, custom, sizeof lastChooserCustom);
  else memset(lastChooserCustom, 0, sizeof lastChooserCustom);
  if (!scriptedColors.empty()) {
    ScriptedColor a = scriptedColors.front();
    scriptedColors.pop_front();
    if (a.accept) {
      *rgbInOut = a.rgb;
      st = MV_OK;
    }
  }
  return st;
}

/* A colour the user mixed, offered by neither palette, is remembered first
** among the custom colours, as the desktop's chooser keeps its own. */
static void
RememberMixedColor(u32 rgb, u32 custom[16])
{
  for (u32 b : basicColors) {
    if (b == rgb) return;
  }
  for (int i = 0; i < 16; i++) {
    if (custom[i] == rgb) return;
  }
  memmove(custom + 1, custom, 15 * sizeof custom[0]);
  custom[0] = rgb;
}

MVStatus
plat_choose_color(PlatWindow *owner, u32 *rgbInOut, u32 custom[16])
{
  MVStatus st;
  if (rgbInOut == nullptr) return MV_ERR_PARAM;
  if (!plat_window_exists(owner)) owner = nullptr;
  u32 rgb = *rgbInOut & 0x00FFFFFFu;
  if (OnGtk()) st = plat_gtk_choose_color(owner, &rgb, basicColors, 16, custom, custom != nullptr ? 16 : 0);
  else st = ChooseHeadless(owner, &rgb, custom);
  if (st == MV_OK) {
    *rgbInOut = rgb;
    if (custom != nullptr) RememberMixedColor(rgb, custom);
  }
  return st;
}
