/*
** plain_gtk_window: the reference for the start-up and quit measurement
** (bench/startquit.sh): the smallest ordinary GTK 3 program, a top-level
** window with one line of text, which ends on Ctrl+Q as the program does.
** With --empty the window holds nothing (no text, so no font is loaded).
*/
#include <gtk/gtk.h>
#include <string.h>

static gboolean
onKey(GtkWidget *widget, GdkEventKey *event, gpointer data)
{
  (void)widget;
  (void)data;
  if ((event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_Q)) {
    gtk_main_quit();
    return TRUE;
  }
  return FALSE;
}

int
main(int argc, char **argv)
{
  int empty = argc > 1 && strcmp(argv[1], "--empty") == 0;
  gtk_init(&argc, &argv);
  GtkWidget *win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "Plain GTK window");
  gtk_window_set_default_size(GTK_WINDOW(win), 640, 480);
  if (!empty) gtk_container_add(GTK_CONTAINER(win), gtk_label_new("Plain GTK window"));
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(win, "key-press-event", G_CALLBACK(onKey), NULL);
  gtk_widget_show_all(win);
  gtk_main();
  return 0;
}
