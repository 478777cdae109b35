/* A smoke test of drawing on the GTK back end: a window's surface is drawn
** through a drawing context during its paint, presented in a real window
** (under xvfb-run), and the pixels read back from the screen are the ones
** drawn; the colour chooser opens over that window. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <gtk/gtk.h>

#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "shell/ch_dilog.h"
#include "gtk_testutil.h"
#include "plat.h"

namespace {

MirvakRGB gtkPair[2] = {MV_RGB(0, 0, 255), MV_RGB(255, 255, 0)};
Disco *gtkDisco;
int gtkPaints;

intptr_t
GtkPaintProc(PlatWindow *, PlatMsg *m)
{
  if (m->kind == PM_PAINT) {
    gtkPaints++;
    const MirvakRGB red = MV_RGB(255, 0, 0);
    DiscoPaintBegin(gtkDisco);
    DiscoFillXYWH(gtkDisco, 0, 0, 160, 120, &gtkPair[1]); /* yellow ground */
    DiscoFillXYWH(gtkDisco, 20, 20, 40, 30, &red);
    DiscoFillDownPointingTriangle(gtkDisco, 110, 40, 20);  /* blue */
    DiscoPaintEnd(gtkDisco);
  }
  return 0;
}

/* The screen's pixel at (x, y) as 0x00RRGGBB, or 0xFFFFFFFF when it cannot be
** read. */
u32
ScreenPixel(i32 x, i32 y)
{
  GdkWindow *root = gdk_get_default_root_window();
  GdkPixbuf *pb = root ? gdk_pixbuf_get_from_window(root, x, y, 1, 1) : nullptr;
  if (pb == nullptr) return 0xFFFFFFFFu;
  const guchar *p = gdk_pixbuf_read_pixels(pb);
  u32 v = ((u32)p[0] << 16) | ((u32)p[1] << 8) | p[2];
  g_object_unref(pb);
  return v;
}

/* Answers the colour chooser once it shows: notes the title of the window
** it belongs to, picks a colour of no palette and accepts. */
gboolean
AnswerChooser(gpointer data)
{
  std::string *owner = (std::string *)data;
  GList *tops = gtk_window_list_toplevels();
  gboolean again = G_SOURCE_CONTINUE;
  for (GList *l = tops; l != nullptr; l = l->next) {
    GtkWidget *w = GTK_WIDGET(l->data);
    if (!GTK_IS_COLOR_CHOOSER_DIALOG(w) || !gtk_widget_get_visible(w)) continue;
    GtkWindow *parent = gtk_window_get_transient_for(GTK_WINDOW(w));
    *owner = parent != nullptr ? gtk_window_get_title(parent) : "(none)";
    GdkRGBA c = {0.25, 0.5, 0.75, 1.0};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(w), &c);
    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_OK);
    again = G_SOURCE_REMOVE;
    break;
  }
  g_list_free(tops);
  return again;
}

} // namespace

TEST(DiscoGtk, PresentsADrawnSurfaceInARealWindow)
{
  if (getenv("DISPLAY") == nullptr || *getenv("DISPLAY") == '\0') GTEST_SKIP() << "no X display: run under xvfb-run";
  unsetenv("MIRVAK_PLATFORM"); /* the tests' default is the headless back end */
  setenv("GSETTINGS_BACKEND", "memory", 1); /* the chooser's own settings stay in the test */
  char arg0[] = "test_disco_gtk";
  char *args[] = {arg0, nullptr};
  char **argv = args;
  int argc = 1;
  MVStatus st = plat_init(&argc, &argv, 0);
  if (st != MV_OK || plat_backend() != PLAT_BACKEND_GTK) {
    plat_shutdown();
    GTEST_SKIP() << "the platform layer's GTK back end is not available (plat_init: " << MVStatusMessage(st) << ")";
  }
  /* The button shades come from the desktop's theme. */
  ColorInitialize();
  EXPECT_EQ(ButtonTextColor()[1], ButtonFaceColor()[0]);
  EXPECT_EQ(plat_system_color(PLAT_COLOR_BTNHIGHLIGHT), MV_RGB(255, 255, 255));

  gtkDisco = NewDisco(gtkPair, 20);
  PlatWindowSpec spec = {"Mirvak drawing", 40, 40, 160, 120, nullptr, 0, GtkPaintProc, nullptr};
  PlatWindow *win = plat_window_create(&spec);
  ASSERT_NE(win, nullptr);
  DiscoSetWindow(gtkDisco, win);
  plat_window_show(win, PLAT_SHOW_NORMAL);
  plat_window_invalidate(win, nullptr);

  /* Pump until the window is painted and its pixels reach the screen. */
  struct Probe {
    i32 x, y;
    u32 want;
  } probes[] = {{5, 5, 0x00FFFF00u}, {30, 30, 0x00FF0000u}, {110, 50, 0x000000FFu}};
  bool onScreen = false;
  MVRect client{};
  for (int tries = 0; tries < 300 && !onScreen; tries++) {
    PumpAndUpdate(win);
    plat_window_get_client_rect(win, &client);
    onScreen = gtkPaints > 0;
    for (const auto &p : probes) onScreen = onScreen && ScreenPixel(client.x + p.x, client.y + p.y) == p.want;
    if (!onScreen) plat_sleep_ms(10);
  }
  EXPECT_GT(gtkPaints, 0);
  PlatSurface *s = plat_window_surface(win);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pixels[30 * s->stride + 30], 0x00FF0000u);
  for (const auto &p : probes)
    EXPECT_EQ(ScreenPixel(client.x + p.x, client.y + p.y), p.want) << "at " << p.x << "," << p.y;

  /* Drawing outside a paint is presented as well. */
  const MirvakRGB green = MV_RGB(0, 255, 0);
  DiscoFillXYWH(gtkDisco, 0, 100, 160, 20, &green);
  bool greenShown = false;
  for (int tries = 0; tries < 300 && !greenShown; tries++) {
    PumpAndUpdate(win);
    greenShown = ScreenPixel(client.x + 80, client.y + 110) == 0x0000FF00u;
    if (!greenShown) plat_sleep_ms(10);
  }
  EXPECT_TRUE(greenShown);

  /* The colour chooser belongs to the context's window; a mixed colour the
  ** user accepts comes back and joins the custom colours. */
  std::string owner;
  guint answer = g_timeout_add(20, AnswerChooser, &owner);
  MirvakRGB chosen = MV_RGB(1, 2, 3);
  EXPECT_EQ(MirvakChooseColor(&chosen, gtkDisco), MV_OK);
  if (owner.empty()) g_source_remove(answer);
  EXPECT_EQ(owner, "Mirvak drawing");
  EXPECT_EQ(chosen, MV_RGB(0x40, 0x80, 0xBF));
  EXPECT_EQ(MirdowsCustomColors()[0], chosen);
  ColorResetToDefaults();
  plat_window_destroy(win);
  FreeDisco(gtkDisco);
  plat_shutdown();
}
