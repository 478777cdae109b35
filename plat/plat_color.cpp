/*
** plat_color.cpp: the desktop's colours and its colour chooser, for both back
** ends (chosen at run time through plat_backend()).
**
** GTK: button colours come from the theme of a button's style context, the
** chooser is a GtkColorChooserDialog run modally. Headless: the classic
** desktop button colours, and the chooser answers from a queue of scripted
** answers (cancel when none is queued), so tests can drive it.
*/
#include <deque>

#include <gtk/gtk.h>

#include "plat.h"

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

struct ScriptedColor {
  MVBool accept;
  u32 rgb;
};
static std::deque<ScriptedColor> scriptedColors;

void
plat_headless_script_color(MVBool accept, u32 rgb)
{
  scriptedColors.push_back({accept, rgb & 0x00FFFFFFu});
}

static MVStatus
ChooseGtk(u32 *rgbInOut)
{
  MVStatus st = MV_ERR_CANCELED;
  GtkWidget *dlg = gtk_color_chooser_dialog_new("Colour", nullptr);
  GdkRGBA c = {((*rgbInOut >> 16) & 0xFF) / 255.0, ((*rgbInOut >> 8) & 0xFF) / 255.0, (*rgbInOut & 0xFF) / 255.0, 1.0};
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dlg), FALSE);
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dlg), &c);
  gtk_window_set_modal(GTK_WINDOW(dlg), TRUE);
  if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_OK) {
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dlg), &c);
    *rgbInOut = plat_rgb_from_colorref(RefFromRGBA(&c));
    st = MV_OK;
  }
  gtk_widget_destroy(dlg);
  return st;
}

MVStatus
plat_choose_color(PlatWindow *owner, u32 *rgbInOut)
{
  (void)owner; /* GTK places the dialog over the application's windows */
  MVStatus st = MV_ERR_CANCELED;
  if (rgbInOut == nullptr) return MV_ERR_PARAM;
  if (OnGtk()) {
    st = ChooseGtk(rgbInOut);
  } else if (!scriptedColors.empty()) {
    ScriptedColor a = scriptedColors.front();
    scriptedColors.pop_front();
    if (a.accept) {
      *rgbInOut = a.rgb;
      st = MV_OK;
    }
  }
  return st;
}
