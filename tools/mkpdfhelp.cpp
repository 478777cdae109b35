/*
** mkpdfhelp: lays a plain-text help document out as a PDF with Pango and
** cairo's PDF surface (both come with GTK), for the help that Mirvak hands
** to the desktop's PDF reader (Help > ZOZ Dictionary Help).
**
**   mkpdfhelp INPUT.txt OUTPUT.pdf
**
** The text: a line "# Title" is a heading (the first one also the PDF's
** title); lines separated by an empty line make a paragraph, wrapped to the
** page; a line beginning with two blanks is an indented line of its own,
** wrapped when long, whose first run of two or more blanks inside becomes a
** tab to one column (two-column tables). A4 pages, Gentium Plus for Latin and pinyin (Pango finds a
** CJK font for the characters). The PDF is made in memory and written
** through the tools' safe replace (mvtool_out.h), so a failed or killed run
** leaves OUTPUT as it was.
*/
#include <cairo-pdf.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

#include "mvtool_out.h"

namespace {

const double kPageW = 595.28, kPageH = 841.89, kMargin = 62.0; /* A4 in points */

enum Kind { PARAGRAPH, HEADING, VERBATIM };

struct Block {
  Kind kind;
  std::string text;
};

bool
readBlocks(const char *path, std::vector<Block> *blocks, std::string *title)
{
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return false;
  std::string line, para;
  auto flush = [&]() {
    if (!para.empty()) blocks->push_back({PARAGRAPH, para});
    para.clear();
  };
  char buf[4096];
  while (fgets(buf, sizeof buf, f)) {
    line = buf;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 2, "# ") == 0) {
      flush();
      blocks->push_back({HEADING, line.substr(2)});
      if (title->empty()) *title = line.substr(2);
    } else if (line.compare(0, 2, "  ") == 0) {
      flush();
      std::string row = line.substr(2);
      size_t gap = row.find("  ");
      if (gap != std::string::npos) {
        size_t next = row.find_first_not_of(' ', gap);
        row = row.substr(0, gap) + "\t" + (next == std::string::npos ? "" : row.substr(next));
      }
      blocks->push_back({VERBATIM, row});
    } else if (line.empty()) {
      flush();
    } else {
      para += (para.empty() ? "" : " ") + line;
    }
  }
  flush();
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

/* Draws the blocks from the top of the first page, turning pages as the lines
** need them. */
void
drawBlocks(cairo_t *cr, const std::vector<Block> &blocks)
{
  PangoLayout *layout = pango_cairo_create_layout(cr);
  PangoFontDescription *body = pango_font_description_from_string("Gentium Plus, AR PL UMing CN 11");
  PangoFontDescription *head = pango_font_description_from_string("Gentium Plus, AR PL UMing CN Bold 15");
  const double indent = 14, column = 230; /* an indented line, and its tab stop */
  PangoTabArray *tabs = pango_tab_array_new_with_positions(1, FALSE, PANGO_TAB_LEFT, (int)(column * PANGO_SCALE));
  double y = kMargin, width = kPageW - 2 * kMargin;
  for (size_t b = 0; b < blocks.size(); b++) {
    const Block &block = blocks[b];
    bool heading = block.kind == HEADING, indented = block.kind == VERBATIM;
    pango_layout_set_font_description(layout, heading ? head : body);
    pango_layout_set_tabs(layout, indented ? tabs : nullptr);
    /* a table row that wraps goes on in its second column */
    bool tabbed = indented && block.text.find('\t') != std::string::npos;
    pango_layout_set_indent(layout, tabbed ? (int)(-column * PANGO_SCALE) : 0);
    pango_layout_set_width(layout, (int)((width - (indented ? indent : 0)) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, block.text.c_str(), -1);
    double before = heading ? (b == 0 ? 0 : 14) : (block.kind == VERBATIM ? 0 : 6);
    /* a heading keeps at least its first lines of text with it */
    if (heading && y + before + 80 > kPageH - kMargin && y > kMargin) {
      cairo_show_page(cr);
      y = kMargin;
    } else if (y > kMargin) {
      y += before;
    }
    /* line by line, each placed where the layout put it across (indents and
    ** tabs included), so that a page can end between any two lines */
    PangoLayoutIter *it = pango_layout_get_iter(layout);
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      double h = logical.height / (double)PANGO_SCALE * 1.2;
      double ascent = (pango_layout_iter_get_baseline(it) - logical.y) / (double)PANGO_SCALE;
      if (y + h > kPageH - kMargin) {
        cairo_show_page(cr);
        y = kMargin;
      }
      cairo_move_to(cr, kMargin + (indented ? indent : 0) + logical.x / (double)PANGO_SCALE, y + ascent);
      pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
      y += h;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    if (heading) y += 4;
  }
  pango_tab_array_free(tabs);
  pango_font_description_free(body);
  pango_font_description_free(head);
  g_object_unref(layout);
}

/* The end of the default font map. Pango sets fontconfig up for the map on
** a thread of its own, which holds the map until it has finished and its
** completion has run: the end may come in that thread or in a dispatch of
** this thread's main context, after our last use of the map. The map's data
** are let go at the very end of its finalisation, after its fonts and
** fontconfig patterns. */
std::atomic<bool> mapGone;

void
fontMapGone(gpointer)
{
  mapGone = true;
  g_main_context_wakeup(nullptr);
}

/* Lets the font caches go, so that a leak checker sees nothing left. cairo's
** static data and fontconfig's caches may only be reset once nothing holds a
** cairo font or a fontconfig pattern any more: resetting them under one still
** alive aborts the program. So the default font map, which holds them, is
** let go and the end of its finalisation awaited; should it not end (a
** holder that never lets go), the caches stay as they are. */
void
releaseFontCaches(void)
{
  /* (a null datum would set nothing: the datum is only a mark) */
  g_object_set_data_full(G_OBJECT(pango_cairo_font_map_get_default()), "mkpdfhelp-end", &mapGone, fontMapGone);
  pango_cairo_font_map_set_default(nullptr);
  bool late = false;
  guint timer = g_timeout_add_seconds(60, [](gpointer p) -> gboolean { return *(bool *)p = true, G_SOURCE_REMOVE; }, &late);
  while (!mapGone && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(timer);
  if (mapGone) {
    cairo_debug_reset_static_data();
    FcFini();
  }
}

} // namespace

int
main(int argc, char **argv)
{
  if (argc != 3) {
    fprintf(stderr, "usage: mkpdfhelp INPUT.txt OUTPUT.pdf\n");
    return 2;
  }
  std::vector<Block> blocks;
  std::string title;
  if (!readBlocks(argv[1], &blocks, &title) || blocks.empty()) {
    fprintf(stderr, "mkpdfhelp: nothing to lay out in %s\n", argv[1]);
    return 1;
  }
  std::string pdf;
  cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
      [](void *out, const unsigned char *data, unsigned int n) {
        ((std::string *)out)->append((const char *)data, n);
        return CAIRO_STATUS_SUCCESS;
      },
      &pdf, kPageW, kPageH);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "mkpdfhelp: cannot make the PDF for %s\n", argv[2]);
    cairo_surface_destroy(surface);
    return 1;
  }
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Mirvak mkpdfhelp");
  cairo_t *cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  drawBlocks(cr, blocks);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  releaseFontCaches();
  std::string why = status == CAIRO_STATUS_SUCCESS ? ToolWriteFile(argv[2], pdf.data(), pdf.size())
                                                   : std::string(cairo_status_to_string(status));
  if (!why.empty()) {
    fprintf(stderr, "mkpdfhelp: %s not written: %s\n", argv[2], why.c_str());
    return 1;
  }
  return 0;
}
