/*
** ch_tool.cpp: the toolbar of the main windows.
**
** The table toolArray holds the 20 tools in display order with their faces,
** option letters and hidden flags; the hidden flags, the current and the
** previous tool, the gender letter and the decoration are shared by every
** main window, while each main window keeps its toolbar's side, visibility,
** rectangle and first-tool offset (ch_qiang).
**
** Geometry, along the bar (x of a top bar, y of a side one): the first-tool
** offset is where the first grip begins, or the first tool when the bar is
** too short for grips; a grip is 16 long, a tool cell 32, so the tools take
** 32 x shown (+ 32 with grips). Across the bar the cells fill a 30-pixel band
** centred in the 32-pixel strip. The layout (ch_show) gives the bar its
** rectangle and calls ToolbarAdjustRect, which settles the offset and
** lengthens the rectangle to hold the tools; every drawing then limits the
** offset to the bar.
**
** Presses are tracked through ch_mouse with one static record per kind of
** press (push tools, the size tools that repeat while held, the grips);
** what a clicked tool does is ProcessToolbarChoice's.
**
** Decorations: "solid" or the name of a JPEG file in the pictures folder's
** "Toolbar" sub-folder (the pictures folder itself when that has none). The
** name can come from imported options, so it is a plain file name: one with
** "/" or ".." is refused. A picture that cannot be had leaves the bar in the
** toolbar colour without a message.
*/
#include "shell/ch_tool.h"

#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_path.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_pic.h"
#include "draw/ch_zi.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_feat.h"
#include "shell/ch_mouse.h"
#include "shell/ch_trid.h"
#include "shell/ch_vis.h"
#include "shell/ch_do.h"
#include "shell/ch_show.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"
#include "text/ch_w.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define N_TOOLS 20

/* ---- The icons: 16 rows of two bytes, most significant bit leftmost ---------- */

static const uc handBits[32] = {0x03, 0x80, 0x04, 0xc0, 0x04, 0xc0, 0x04, 0xc0, 0x04, 0xc0, 0x04,
                                0xf0, 0x64, 0xa8, 0x94, 0xac, 0x4c, 0xaa, 0x24, 0x0b, 0x24, 0x03,
                                0x10, 0x03, 0x10, 0x03, 0x08, 0x07, 0x04, 0x06, 0x04, 0x06};
static const uc iBeamBits[32] = {0x06, 0x30, 0x01, 0x40, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00,
                                 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80,
                                 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x01, 0x40, 0x06, 0x30};
static const uc grabBits[32] = {0x00, 0x00, 0x03, 0xe0, 0x0f, 0xf8, 0x1f, 0xfc, 0x3f, 0xfe, 0x3f,
                                0xfe, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xff,
                                0x3f, 0xfe, 0x3f, 0xfe, 0x1f, 0xfc, 0x0f, 0xf8, 0x03, 0xe0};
static const uc brushBits[32] = {0x00, 0x1c, 0x00, 0x14, 0x00, 0x24, 0x00, 0x28, 0x00, 0x48, 0x00,
                                 0x50, 0x00, 0x90, 0x00, 0xa0, 0x01, 0x20, 0x01, 0x40, 0x02, 0x40,
                                 0x02, 0x80, 0x06, 0x80, 0x0f, 0x00, 0x1e, 0x00, 0x38, 0x00};
static const uc mouthBits[32] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x3c, 0x41, 0xfe, 0x66,
                                 0x0f, 0x70, 0x0e, 0x30, 0x1c, 0x38, 0x1c, 0x38, 0xf8, 0x1f, 0xfc,
                                 0x1c, 0x0c, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
static const uc triangleLeftBits[32] = {0x00, 0x02, 0x00, 0x0e, 0x00, 0x32, 0x00, 0xc2, 0x03, 0x02, 0x0c,
                                        0x02, 0x30, 0x02, 0xc0, 0x02, 0x60, 0x02, 0x18, 0x02, 0x06, 0x02,
                                        0x01, 0x82, 0x00, 0x62, 0x00, 0x1a, 0x00, 0x06, 0x00, 0x02};
static const uc triangleRightBits[32] = {0x40, 0x00, 0x70, 0x00, 0x4c, 0x00, 0x43, 0x00, 0x40, 0xc0, 0x40,
                                         0x30, 0x40, 0x0c, 0x40, 0x03, 0x40, 0x06, 0x40, 0x18, 0x40, 0x60,
                                         0x41, 0x80, 0x46, 0x00, 0x58, 0x00, 0x60, 0x00, 0x40, 0x00};

/* ---- The table -------------------------------------------------------------------- */

static const MirvakTool builtInTools[N_TOOLS] = {
    {TOOLBAR_HAND, handBits, 0, 'H', 0},
    {TOOLBAR_IBEAM, iBeamBits, 0, 'I', 0},
    {TOOLBAR_GRAB, grabBits, 0, 'G', 0},
    {TOOLBAR_BRUSH, brushBits, 0, 'B', 0},
    {TOOLBAR_MOUTH, mouthBits, 0, 'M', 0},
    {TOOLBAR_BIGGER, nullptr, 0x5927, 'b', 0},
    {TOOLBAR_SMALLER, nullptr, 0x5C0F, 's', 0},
    {TOOLBAR_INSTANT, nullptr, 0, 'i', 0},
    {TOOLBAR_LOOKUP, nullptr, 0x67E5, 'l', 0},
    {TOOLBAR_ZIFREQ, nullptr, 0x5B57, 'z', 0},
    {TOOLBAR_CIPY, nullptr, 0x8BCD, 'p', 0},
    {TOOLBAR_ENGABC, nullptr, 0x82F1, 'y', 0},
    {TOOLBAR_ARROW_LEFT, triangleLeftBits, 0x25C1, 'n', 1},
    {TOOLBAR_ARROW_RIGHT, triangleRightBits, 0x25B7, 'N', 1},
    {TOOLBAR_REVEAL, nullptr, 'C', 'c', 1},
    {TOOLBAR_BLUE, nullptr, 0x2587, '4', 1},
    {TOOLBAR_GREEN, nullptr, 0x2587, '2', 1},
    {TOOLBAR_RED, nullptr, 0x2587, '1', 1},
    {TOOLBAR_PURPLE, nullptr, 0x2587, '6', 1},
    {TOOLBAR_JUMP, nullptr, 0x2197, 'm', 0},
};
static MirvakTool toolArray[N_TOOLS];
static MVBool toolArrayReady;

static const char *const toolDescriptions[N_TOOLS] = {
    "Hand tool for looking up vocabulary",
    "I-beam tool for selecting text or moving insertion point",
    "Grabber for copying text to insertion point (Ctrl+B)",
    "Brush tool for Chinese handwriting recognition",
    "\xE5\x8F\xA3 k\xC7\x92u\xE2\x80\x94mouth tool for pronunciation",
    "\xE5\xA4\xA7 d\xC3\xA0\xE2\x80\x94make text bigger (shift-click for larger increments) (Ctrl +)",
    "\xE5\xB0\x8F xi\xC7\x8Eo\xE2\x80\x94make text smaller (shift-click for larger increments) (Ctrl -)",
    "IL\xE2\x80\x94show/hide Instant Look-up",
    "\xE6\x9F\xA5 ch\xC3\xA1\xE2\x80\x94look up word... (Ctrl+L)",
    "\xE5\xAD\x97 z\xC3\xAC\xE2\x80\x94list the most commonly used characters by frequency",
    nullptr, /* the word tool's: its first character is the tool's current one */
    "\xE8\x8B\xB1 Y\xC4\xABng\xE2\x80\x94list English words alphabetically",
    "\xE2\x97\x81\xE2\x80\x94go back (in the document button navigation history) (Alt+\xE2\x86\x90)",
    "\xE2\x96\xB7\xE2\x80\x94go forward (in the document button navigation history) (Alt+\xE2\x86\x92)",
    "C\xE2\x80\x94show/hide Codes in this window",
    "Set Colorize colour to blue",
    "Set Colorize colour to green",
    "Set Colorize colour to red",
    "Set Colorize colour to purple",
    "To move the toolbar to other side, click on the arrow",
};
static const char *const colorToolNames[4] = {"blue", "green", "red", "purple"};
static const MirvakRGB colorToolColors[4] = {MV_RGB(0, 0, 255), MV_RGB(0, 128, 0), MV_RGB(255, 0, 0),
                                             MV_RGB(128, 0, 128)};

/* ---- Module state ------------------------------------------------------------------- */

static struct {
  MVToolId currentTool;
  MVToolId prevTool;
  MVToolId currentlyPressedTool;
  MVBool toolIsCurrentlyPressed;
  char genderLetter;               /* 'M' or 'W' */
  std::string picName;             /* a file name, or "solid" */
  MVBool noToolbarFolder;          /* the decorations are in the pictures folder itself */
} tBar = {TOOLBAR_HAND, TOOLBAR_HAND, TOOLBAR_NOTHING, 0, 'M', "color01.jpg", 0};

static std::vector<std::string> decoList; /* the decoration list, sorted */
static size_t decoReadPos;                /* the list's reading position (next name) */
static MVBool decoListMade, decoListFailed;
static MVBool optionsRegistered;

static MirvakTool *
Tools(void)
{
  if (!toolArrayReady) {
    memcpy(toolArray, builtInTools, sizeof toolArray);
    toolArrayReady = 1;
  }
  return toolArray;
}

/* ---- The table's calls ------------------------------------------------------------------ */

int NumTools(void) { return N_TOOLS; }
MVToolId ToolIdentifierFromIndex(int index) { return index >= 0 && index < N_TOOLS ? Tools()[index].tool : -1; }

MirvakTool *
GetMirvakToolFromIdentifier(MVToolId tool)
{
  MirvakTool *t = Tools();
  for (int i = 0; i < N_TOOLS; i++)
    if (t[i].tool == tool) return &t[i];
  return nullptr;
}

char
CharOfToolForCfg(MVToolId tool)
{
  MirvakTool *t = GetMirvakToolFromIdentifier(tool);
  return t ? t->cfgChar : '?';
}

int
NumberOfToolsShown(void)
{
  int n = 0;
  for (int i = 0; i < N_TOOLS; i++) n += !Tools()[i].hidden;
  return n;
}

MVBool
IsToolHidden(MVToolId tool, MVBoolOp op)
{
  MirvakTool *t = GetMirvakToolFromIdentifier(tool);
  return t ? GetSetOrToggle(&t->hidden, op) : 1;
}

void
CustomizeToolbarFromCfg(const char *text)
{
  if (text == nullptr) return;
  for (int i = 0; i < N_TOOLS; i++) {
    MirvakTool *t = &Tools()[i];
    const char *p = strchr(text, t->cfgChar);
    if (p) t->hidden = p[1] == '-';
  }
}

void
ShowNavigationTools(void)
{
  if (!IsToolHidden(TOOLBAR_ARROW_LEFT, MV_ASK) && !IsToolHidden(TOOLBAR_ARROW_RIGHT, MV_ASK)) return;
  IsToolHidden(TOOLBAR_ARROW_LEFT, MV_SET_FALSE);
  IsToolHidden(TOOLBAR_ARROW_RIGHT, MV_SET_FALSE);
  /* the bar holds two tools more: laid out again and repainted */
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q))
    if (QiangDisco(q)) SetToolbarDimensions(QiangDisco(q));
  ShowAllToolbars();
}

void
ToolbarCustomString(char *buf, size_t bufSize)
{
  if (bufSize == 0) return;
  size_t n = 0;
  for (int i = 0; i < N_TOOLS && n + 2 < bufSize; i++) {
    buf[n++] = Tools()[i].cfgChar;
    buf[n++] = Tools()[i].hidden ? '-' : '+';
  }
  buf[n] = 0;
}

/* ---- Current tool and gender ------------------------------------------------------------------ */

MVToolId ToolbarGetCurrentTool(void) { return tBar.currentTool; }

void
ToolbarSetCurrentTool(MVToolId tool)
{
  if (tool == TOOLBAR_GRAB && tBar.currentTool != TOOLBAR_GRAB) tBar.prevTool = tBar.currentTool;
  tBar.currentTool = tool;
}

void ToolbarRevertToPreviousTool(void) { tBar.currentTool = tBar.prevTool; }

void
ToolbarToggleGender(void)
{
  tBar.genderLetter = tBar.genderLetter == 'W' ? 'M' : 'W';
}

char ToolbarGetGenderLetter(void) { return tBar.genderLetter == 'W' ? 'W' : 'M'; }

/* ---- Geometry ------------------------------------------------------------------------------------ */

typedef struct BarAxes {
  MVBool top;
  MVXY start, length;       /* along the bar */
  MVXY acrossStart, thick;  /* across it */
} BarAxes;

static MVBool
GetAxes(Qiang *q, BarAxes *a)
{
  MVRect *r = q ? QiangToolbarRect(q) : nullptr;
  if (r == nullptr) return 0;
  a->top = QiangToolbarSide(q) == TOOLBAR_TOP;
  a->start = a->top ? r->x : r->y;
  a->length = a->top ? r->w : r->h;
  a->acrossStart = a->top ? r->y : r->x;
  a->thick = a->top ? r->h : r->w;
  return 1;
}

/* The tools' length along the bar, with the grips when there is room. */
static MVXY
ToolsLength(MVXY barLength, MVBool *grips)
{
  MVXY n = NumberOfToolsShown() * TOOL_CELL;
  *grips = barLength >= n + 2 * TOOL_GRIP;
  return *grips ? n + 2 * TOOL_GRIP : n;
}

MVBool
ToolbarHasGrips(Qiang *q)
{
  BarAxes a;
  MVBool grips = 0;
  if (GetAxes(q, &a)) ToolsLength(a.length, &grips);
  return grips;
}

MVXY
ToolbarOffset(Qiang *q)
{
  return QiangToolbarSide(q) == TOOLBAR_TOP ? QiangToolbarX(q) : QiangToolbarY(q);
}

static void
SetOffset(Qiang *q, MVXY off)
{
  if (QiangToolbarSide(q) == TOOLBAR_TOP) QiangSetToolbarX(q, off);
  else QiangSetToolbarY(q, off);
}

MVXY
ToolbarAdjustRect(Qiang *q, MVRect *r)
{
  if (q == nullptr || r == nullptr) return 0;
  MVBool top = QiangToolbarSide(q) == TOOLBAR_TOP, grips = 0;
  MVXY start = top ? r->x : r->y, *length = top ? &r->w : &r->h;
  MVXY need = ToolsLength(*length, &grips);
  if (ToolbarOffset(q) == 0) SetOffset(q, start + (grips ? 2 * TOOL_GRIP : 0));
  if (*length < need) *length = need;
  return need;
}

/* The lowest and highest offsets on the bar. */
static void
OffsetRange(const BarAxes *a, MVXY len, MVXY *lo, MVXY *hi)
{
  *lo = a->start + 2;
  *hi = std::max(*lo, a->start + a->length - len - 2);
}

static void
LimitOffset(Qiang *q)
{
  BarAxes a;
  MVBool grips;
  if (!GetAxes(q, &a)) return;
  MVXY lo, hi, off = ToolbarOffset(q);
  OffsetRange(&a, ToolsLength(a.length, &grips), &lo, &hi);
  SetOffset(q, std::clamp(off, lo, hi));
}

/* The shown position (from 0) of tool, -1 when hidden or unknown. */
static int
ShownIndex(MVToolId tool)
{
  int k = 0;
  for (int i = 0; i < N_TOOLS; i++) {
    if (Tools()[i].hidden) continue;
    if (Tools()[i].tool == tool) return k;
    k++;
  }
  return -1;
}

MVStatus
GetToolRect(Qiang *q, MVToolId tool, MVRect *r)
{
  BarAxes a;
  MVBool grips;
  int k = ShownIndex(tool);
  if (r == nullptr || k < 0 || !GetAxes(q, &a)) return MV_NOT_OK;
  ToolsLength(a.length, &grips);
  MVXY along = ToolbarOffset(q) + (grips ? TOOL_GRIP : 0) + TOOL_CELL * k;
  MVXY across = a.acrossStart + (a.thick - TOOL_BAND) / 2;
  *r = a.top ? MVRect{along, across, TOOL_CELL, TOOL_BAND} : MVRect{across, along, TOOL_BAND, TOOL_CELL};
  return MV_OK;
}

void
GetGenderXY(Disco *D, MVXY *x, MVXY *y)
{
  Qiang *q = DiscoQiang(D);
  BarAxes a;
  MVBool grips;
  *x = *y = 0;
  if (!GetAxes(q, &a)) return;
  MVXY off = ToolbarOffset(q), end = off + ToolsLength(a.length, &grips);
  MVXY across = a.acrossStart + (a.thick - 16) / 2;
  MVXY along = a.start + a.length - end > 20 ? end + 2 : off - 18;
  *x = a.top ? along : across;
  *y = a.top ? across : along;
}

MVToolId
ToolbarPointingToWhat(Disco *D, MVXY x, MVXY y)
{
  Qiang *q = DiscoQiang(D);
  BarAxes a;
  MVBool grips;
  if (!GetAxes(q, &a)) return TOOLBAR_NOTHING;
  if (tBar.currentTool == TOOLBAR_MOUTH) {
    MVXY gx, gy;
    GetGenderXY(D, &gx, &gy);
    if (x >= gx && x <= gx + 16 && y >= gy && y <= gy + 16) return TOOLBAR_GENDER;
  }
  MVXY along = a.top ? x : y, across = a.top ? y : x;
  MVXY band = a.acrossStart + (a.thick - TOOL_BAND) / 2;
  MVXY off = ToolbarOffset(q);
  ToolsLength(a.length, &grips);
  if (across < band || across > band + TOOL_BAND || along < off) return TOOLBAR_NOTHING;
  MVXY p = along - off;
  if (grips) {
    if (p < TOOL_GRIP) return TOOLBAR_DRAGGER;
    p -= TOOL_GRIP;
  }
  int k = p / TOOL_CELL, shown = 0;
  for (int i = 0; i < N_TOOLS; i++) {
    if (Tools()[i].hidden) continue;
    if (shown++ == k) return Tools()[i].tool;
  }
  p -= shown * TOOL_CELL;
  return grips && p < TOOL_GRIP ? TOOLBAR_DRAGGER : TOOLBAR_NOTHING;
}

/* ---- Drawing ------------------------------------------------------------------------------------------ */

static void
InvalidateBar(Qiang *q)
{
  MVRect *r = q ? QiangToolbarRect(q) : nullptr;
  if (r && QiangToolbarIsVisible(q, MV_ASK)) plat_window_invalidate(QiangOSWin(q), r);
}

static void
InvalidateAllBars(void)
{
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q)) InvalidateBar(q);
}

/* The file of the decoration under the pictures folder. */
static std::string
DecorationPath(void)
{
  return tBar.noToolbarFolder ? tBar.picName : "Toolbar/" + tBar.picName;
}

static void
DisplayToolbarPattern(Disco *D, Qiang *q)
{
  MVRect *r = QiangToolbarRect(q);
  if (tBar.picName != "solid" && !tBar.picName.empty()) {
    std::string path = DecorationPath();
    /* a missing picture is no error here: the bar is simply solid */
    if (FilePathExists(path.c_str(), PICPATH) &&
        TileRectWithPicture(D, r, path.c_str(), QiangToolbarSide(q) != TOOLBAR_TOP, 0) == MV_OK)
      return;
  }
  DiscoFillMVRect(D, r, ToolbarColor());
}

static void
DisplayToolbarDragger(Disco *D, MVBool top, MVXY along, MVXY across, MVBool first)
{
  MVRect r = top ? MVRect{along, across, TOOL_GRIP, TOOL_BAND} : MVRect{across, along, TOOL_BAND, TOOL_GRIP};
  if (Use3DShading(MV_ASK)) {
    MVButton b;
    InitializeMVButton(&b, D);
    b.r = &r;
    DrawMVButton(&b);
    return;
  }
  Yanse body = BodyColor();
  DiscoFillMVRect(D, &r, &body[1]);
  DiscoOutlineMVRect(D, &r, body);
  for (int i = 0; i < 6; i++) {
    MVXY at = 2 + 2 * i + (first ? 1 : 0);
    if (top) DiscoDrawLine(D, r.x + at, r.y + 2, r.x + at, r.y + 27, body);
    else DiscoDrawLine(D, r.x + 2, r.y + at, r.x + 27, r.y + at, body);
  }
}

/* The face of one tool at (u, v) in the pair. */
static void
DrawToolFace(Disco *D, Qiang *q, const MirvakTool *t, MVXY u, MVXY v, Yanse pair)
{
  static MirvakRGB colorPair[2];
  if (t->icon) {
    MVBitmap b = {(uc *)t->icon, 2, 16, 16, 1};
    DiscoSetColor(D, pair);
    DiscoSetXY(D, u, v);
    DiscoDrawBitMap(D, &b);
    return;
  }
  if (t->tool == TOOLBAR_INSTANT) {
    DiscoSetColor(D, pair);
    DiscoSetRowhi(D, 19);
    DiscoSetXY(D, u + 8, v - 4);
    DrawC(D, 'I', 6);
    DrawC(D, 'L', 6);
    if (QiangInstantLookupIsOn(q, MV_ASK)) {
      DiscoDrawLine(D, u - 3, v + 8, u - 1, v + 10, pair);
      DiscoDrawLine(D, u - 2, v + 8, u, v + 10, pair);
      DiscoDrawLine(D, u + 1, v + 11, u + 6, v + 3, pair);
      DiscoDrawLine(D, u, v + 11, u + 5, v + 3, pair);
    }
    return;
  }
  Yanse color = pair;
  if (t->tool >= TOOLBAR_BLUE && t->tool <= TOOLBAR_PURPLE) {
    colorPair[0] = colorToolColors[t->tool - TOOLBAR_BLUE];
    colorPair[1] = BodyColor()[1];
    color = colorPair;
  }
  DiscoSetColor(D, color);
  DiscoSetRowhi(D, 22);
  DiscoSetXY(D, u - 2, v - 3);
  DrawC(D, t->zin, PwidHanzi(D));
}

/* The jump tool's arrow follows the side, the word tool's character the
** simple-form option. */
static void
SetVariableFaces(Qiang *q)
{
  MirvakTool *jump = GetMirvakToolFromIdentifier(TOOLBAR_JUMP);
  MirvakTool *word = GetMirvakToolFromIdentifier(TOOLBAR_CIPY);
  int side = QiangToolbarSide(q);
  jump->zin = side == TOOLBAR_TOP ? 0x2198 : side == TOOLBAR_RIGHT ? 0x2190 : 0x2197;
  word->zin = CfgOptionSimpleForm(MV_ASK) ? 0x8BCD : 0x8A5E;
}

void
ToolbarDisplay(Disco *D)
{
  Qiang *q = DiscoQiang(D);
  BarAxes a;
  MVBool grips;
  if (!GetAxes(q, &a) || !QiangToolbarIsVisible(q, MV_ASK)) return;
  Yanse savedColor = D->color;
  MVXYi savedRowhi = D->rowhi;
  MVXY savedX = D->x, savedY = D->y;
  SetVariableFaces(q);
  LimitOffset(q);
  DisplayToolbarPattern(D, q);
  ToolsLength(a.length, &grips);
  MVXY along = ToolbarOffset(q), across = a.acrossStart + (a.thick - TOOL_BAND) / 2;
  if (grips) {
    DisplayToolbarDragger(D, a.top, along, across, 1);
    along += TOOL_GRIP;
  }
  Yanse body = BodyColor(), high = HighlightColor();
  const char *colorize = GetColorizeColor();
  for (int i = 0; i < N_TOOLS; i++) {
    const MirvakTool *t = &Tools()[i];
    if (t->hidden) continue;
    MVRect cell = a.top ? MVRect{along, across, TOOL_CELL, TOOL_BAND} : MVRect{across, along, TOOL_BAND, TOOL_CELL};
    MVBool lit = t->tool == tBar.currentTool || (tBar.toolIsCurrentlyPressed && t->tool == tBar.currentlyPressedTool);
    Yanse pair = lit ? high : body;
    MVRect inside = {cell.x + 1, cell.y + 1, cell.w - 2, cell.h - 2};
    DiscoFillMVRect(D, &inside, &pair[1]);
    const MirvakRGB *frame = pair;
    if (t->tool >= TOOLBAR_BLUE && t->tool <= TOOLBAR_PURPLE &&
        strcmp(colorize, colorToolNames[t->tool - TOOLBAR_BLUE]) == 0)
      frame = body[1] == high[0] ? TitlebarColor() : high;
    DiscoOutlineMVRect(D, &cell, frame);
    MVXY u = a.top ? cell.x + 8 : cell.x + 7, v = a.top ? cell.y + 7 : cell.y + 8;
    DrawToolFace(D, q, t, u, v, pair);
    DiscoSetRowhi(D, savedRowhi);
    along += TOOL_CELL;
  }
  if (grips) DisplayToolbarDragger(D, a.top, along, across, 0);
  if (tBar.currentTool == TOOLBAR_MOUTH) {
    MVXY gx, gy;
    GetGenderXY(D, &gx, &gy);
    DiscoFillXYWH(D, gx - 4, gy - 4, 24, 24, &high[1]);
    DiscoSetColor(D, high);
    DiscoSetRowhi(D, 19);
    DiscoSetXY(D, gx - 4, gy - 3);
    DrawC(D, ToolbarGetGenderLetter() == 'W' ? 0x5973 : 0x7537, 22);
  }
  DiscoSetRowhi(D, savedRowhi);
  DiscoSetColor(D, savedColor);
  DiscoSetXY(D, savedX, savedY);
}

/* ---- What a clicked tool does ---------------------------------------------------------------------------- */

void
ShowAllToolbars(void)
{
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q)) InvalidateQiang(QiangDisco(q));
}

void
ProcessToolbarChoice(Disco *D, MVToolId tool, MirvakEvent *e)
{
  switch (tool) {
  case TOOLBAR_GRAB:
    if (StartTheGrabber() != MV_OK) {
      ToolbarRevertToPreviousTool();
      ShowAllToolbars();
    }
    break;
  case TOOLBAR_BRUSH: ShellFeatures()->recogBegin(e); break;
  case TOOLBAR_INSTANT:
    ShowChangeInstantLookup(MV_TOGGLE);
    break;
  case TOOLBAR_LOOKUP: ShellFeatures()->lookupWordDialog(); break;
  case TOOLBAR_ZIFREQ: VVOpenDataDocumentReadOnly("Text/mostused.mirvak"); break;
  case TOOLBAR_CIPY: ShellFeatures()->newWindowForUnparsedCommand(D, ROW_ANY, UU_PYCI, "ci2dian3", e); break;
  case TOOLBAR_ENGABC: ShellFeatures()->newWindowForUnparsedCommand(D, ROW_ANY, UU_ENGABC, "English", e); break;
  case TOOLBAR_JUMP:
    ShowFlipToolbar(e, D);
    break;
  default: break;
  }
}

/* ---- Mouse ---------------------------------------------------------------------------------------------------- */

static MVBool
InRect(const MVRect *r, MVXY x, MVXY y)
{
  return x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h;
}

typedef struct ToolPress {
  Disco *D;
  Qiang *q;
  MVToolId tool;
  MVRect cell;
  MVBool inside;
  MVBool shift;
  MVCLOCK nextRepeat;
} ToolPress;
static ToolPress press;

static void
ShowPressed(MVBool pressed)
{
  tBar.toolIsCurrentlyPressed = pressed;
  tBar.currentlyPressedTool = pressed ? press.tool : TOOLBAR_NOTHING;
  if (QiangExists(press.q)) InvalidateBar(press.q);
}

static int32_t
TrackToolbarCallback(MirvakEvent *e, void *)
{
  if (!QiangExists(press.q)) return 0;
  switch (e->what) {
  case MV_EV_MOUSE_DOWN: ShowPressed(1); break;
  case MV_EV_MOUSE_DRAGGED: {
    MVBool inside = InRect(&press.cell, e->x, e->y);
    if (inside != press.inside) {
      press.inside = inside;
      ShowPressed(inside);
    }
    break;
  }
  case MV_EV_MOUSE_UP:
    ShowPressed(0);
    if (!InRect(&press.cell, e->x, e->y)) break;
    if (press.tool <= TOOLBAR_GRAB || press.tool == TOOLBAR_MOUTH) ToolbarSetCurrentTool(press.tool);
    ProcessToolbarChoice(press.D, press.tool, e);
    if (QiangExists(press.q)) InvalidateBar(press.q);
    break;
  case MV_EV_WAIT_MOUSE_FREE: ShowPressed(0); break;
  default: break;
  }
  return 0;
}

static void
SizeStep(void)
{
  MirvakEvent e;
  InitializeMirvakEvent(&e);
  e.shift = press.shift;
  ShowSizeAdjust(&e, press.tool == TOOLBAR_BIGGER ? SIZE_BIGGER : SIZE_SMALLER);
}

/* The size tools act at the press, then repeat while held in the cell:
** after 250 ms, then every 125 ms. The tracking ticks every 125 ms from the
** press on, so that each step comes when it is due. */
#define SIZE_FIRST_MS 250
#define SIZE_REPEAT_MS 125

static int32_t
BiggerSmallerCallback(MirvakEvent *e, void *)
{
  if (!QiangExists(press.q)) return 0;
  MVCLOCK now = plat_tick_ms();
  switch (e->what) {
  case MV_EV_MOUSE_DOWN:
    ShowPressed(1);
    SizeStep();
    press.nextRepeat = now + SIZE_FIRST_MS;
    MirvakTrackingTicks(SIZE_REPEAT_MS); /* the application timer's 250 ms would be too slow */
    break;
  case MV_EV_MOUSE_DRAGGED:
    if (InRect(&press.cell, e->x, e->y) != press.inside) {
      press.inside = !press.inside;
      ShowPressed(press.inside);
    }
    break;
  case MV_EV_TIMER:
    if (press.inside && now >= press.nextRepeat) {
      SizeStep();
      press.nextRepeat = now + SIZE_REPEAT_MS;
    }
    break;
  case MV_EV_MOUSE_UP:
  case MV_EV_WAIT_MOUSE_FREE:
    ShowPressed(0);
    InvalidateQiang(QiangDisco(press.q));
    break;
  default: break;
  }
  return 0;
}

typedef struct GripDrag {
  Qiang *q;
  MVBool top;
  MVXY distance, lo, hi;
} GripDrag;
static GripDrag grip;

static int32_t
DragToolsCallback(MirvakEvent *e, void *)
{
  if (!QiangExists(grip.q) || (e->what != MV_EV_MOUSE_DRAGGED && e->what != MV_EV_MOUSE_UP)) return 0;
  MVXY off = std::clamp((grip.top ? e->x : e->y) - grip.distance, grip.lo, grip.hi);
  if (off != ToolbarOffset(grip.q)) {
    SetOffset(grip.q, off);
    InvalidateBar(grip.q);
  }
  return 0;
}

static void
StartGripDrag(MirvakEvent *e, Qiang *q)
{
  BarAxes a;
  MVBool grips;
  if (!GetAxes(q, &a)) return;
  grip.q = q;
  grip.top = a.top;
  grip.distance = (a.top ? e->x : e->y) - ToolbarOffset(q);
  OffsetRange(&a, ToolsLength(a.length, &grips), &grip.lo, &grip.hi);
  MirvakWaitForMouseUp(e, DragToolsCallback, QiangOSWin(q), &grip);
}

static void
ColorToolPressed(MVToolId tool)
{
  SetColorizeColor(colorToolNames[tool - TOOLBAR_BLUE]);
  Disco *D = DefaultDiscoOrNULL();
  if (D) InvalidateBar(DiscoQiang(D));
  InvalidateAllBars();
  Vindo *v = VVCurrent();
  if (v && WjGetHighlightLength(VVWenjian(v)) > 0) {
    CfgOptionUnderlineColorize(MV_SET_TRUE);
    AddKeyToQueue(MV_KEY_COLORIZE);
  }
}

void
ToolbarDoMouseLimited(MirvakEvent *e, Disco *D, MVToolId onlyTool)
{
  Qiang *q = DiscoQiang(D);
  if (e == nullptr || q == nullptr) return;
  MVToolId tool = ToolbarPointingToWhat(D, e->x, e->y);
  if (onlyTool != -1 && tool != onlyTool && tool != TOOLBAR_DRAGGER) return;
  press = ToolPress{D, q, tool, {}, 1, e->shift, 0};
  GetToolRect(q, tool, &press.cell);
  switch (tool) {
  case TOOLBAR_BLUE:
  case TOOLBAR_GREEN:
  case TOOLBAR_RED:
  case TOOLBAR_PURPLE: ColorToolPressed(tool); break;
  case TOOLBAR_BIGGER:
  case TOOLBAR_SMALLER: MirvakWaitForMouseUp(e, BiggerSmallerCallback, QiangOSWin(q), &press); break;
  case TOOLBAR_ARROW_LEFT:
  case TOOLBAR_ARROW_RIGHT:
    DoLocal(e, tool == TOOLBAR_ARROW_LEFT ? MV_KEY_BACK : MV_KEY_FORWARD);
    break;
  case TOOLBAR_REVEAL:
    ShowChangeRevealCodesOption(MV_TOGGLE);
    break;
  case TOOLBAR_GENDER:
    ToolbarToggleGender();
    InvalidateAllBars();
    break;
  case TOOLBAR_DRAGGER: StartGripDrag(e, q); break;
  case TOOLBAR_NOTHING:
    if (e->clickCount >= 2) ToolbarCycleDecoration();
    else plat_window_begin_move_drag(QiangOSWin(q));
    break;
  default: MirvakWaitForMouseUp(e, TrackToolbarCallback, QiangOSWin(q), &press); break;
  }
}

void ToolbarDoMouse(MirvakEvent *e, Disco *D) { ToolbarDoMouseLimited(e, D, -1); }

/* ---- Hints --------------------------------------------------------------------------------------------------------- */

const char *
GetToolDescriptionFromIdentifier(MVToolId tool)
{
  static std::string word;
  if (tool == TOOLBAR_GENDER)
    return "To switch between male and female voices, click on \xE7\x94\xB7 n\xC3\xA1n or \xE5\xA5\xB3 n\xC7\x9A";
  if (tool < 0 || tool >= N_TOOLS) return "";
  if (tool == TOOLBAR_CIPY) {
    word = CfgOptionSimpleForm(MV_ASK) ? "\xE8\xAF\x8D" : "\xE8\xA9\x9E";
    word += " c\xC3\xAD\xE2\x80\x94list Chinese words alphabetically by pinyin";
    return word.c_str();
  }
  return toolDescriptions[tool];
}

const char *
ToolbarGetDescription(Disco *D, MVXY x, MVXY y)
{
  static std::string hint;
  MVToolId tool = ToolbarPointingToWhat(D, x, y);
  if (tool == TOOLBAR_DRAGGER)
    return QiangToolbarSide(DiscoQiang(D)) == TOOLBAR_TOP ? "To move tools left or right, drag on handle"
                                                          : "To move tools up or down, drag on handle";
  if (tool != TOOLBAR_NOTHING) return GetToolDescriptionFromIdentifier(tool);
  if (tBar.picName.empty()) return "Toolbar";
  hint = "Toolbar\xE2\x80\x94" "double-click to cycle through decorations [" + tBar.picName + "]; right-click for menu";
  return hint.c_str();
}

/* ---- Decorations ----------------------------------------------------------------------------------------------------- */

const char *ToolbarGetDecoration(void) { return tBar.picName.empty() ? "solid" : tBar.picName.c_str(); }

MVStatus
ToolbarSetDecoration(const char *name)
{
  if (name == nullptr || *name == 0) return MV_ERR_PARAM;
  if (strcmp(name, "?") == 0) name = "solid";
  /* a plain file name only: the value may come from imported options */
  if (strchr(name, '/') || strstr(name, "..")) return MV_ERR_NAME;
  tBar.picName = name;
  return MV_OK;
}

static int
CollectJpeg(const char *name, MVBool isDir, void *)
{
  if (!isDir && PicFileType(name) == 'J' && strchr(name, '/') == nullptr) decoList.push_back(name);
  return 1;
}

/* Fills the list from "Toolbar", else the pictures folder itself. */
static void
MakeDecorationList(void)
{
  if (decoListMade || decoListFailed) return;
  char folder[1024];
  if (GetMirvakPath(folder, sizeof folder, PICPATH) != MV_OK) {
    decoListFailed = 1;
    return;
  }
  std::string sub = std::string(folder) + "Toolbar";
  decoList.clear();
  plat_dir_list(sub.c_str(), CollectJpeg, nullptr);
  if (decoList.empty()) {
    plat_dir_list(folder, CollectJpeg, nullptr);
    tBar.noToolbarFolder = 1;
  }
  std::sort(decoList.begin(), decoList.end());
  decoListMade = 1;
  decoReadPos = 0;
  for (size_t i = 0; i < decoList.size(); i++)
    if (decoList[i] == tBar.picName) decoReadPos = i + 1;
}

int
ToolbarDecorationCount(void)
{
  MakeDecorationList();
  return (int)decoList.size();
}

const char *
ToolbarDecorationName(int i)
{
  MakeDecorationList();
  return i >= 0 && (size_t)i < decoList.size() ? decoList[(size_t)i].c_str() : nullptr;
}

void
ToolbarCycleDecoration(void)
{
  MakeDecorationList();
  if (decoList.empty()) return;
  if (decoReadPos >= decoList.size()) decoReadPos = 0;
  tBar.picName = decoList[decoReadPos++];
  ShellFeatures()->setInstantLookupString("");
  InvalidateAllBars();
}

void
SetToolbarMenuItemIndex(Disco *D, int index)
{
  if (index == 1) {
    tBar.picName = "solid";
  } else if (index == 2) {
    if (MirvakChooseColor(ToolbarColor(), D) == MV_OK) tBar.picName = "solid";
  } else if (index >= 3 && index - 3 < ToolbarDecorationCount()) {
    tBar.picName = decoList[(size_t)(index - 3)];
    decoReadPos = (size_t)(index - 2);
  }
  InvalidateAllBars();
}

/* ---- Options ---------------------------------------------------------------------------------------------------------- */

static void ReadCustom(const char *value, int) { CustomizeToolbarFromCfg(value); }
static void
WriteCustom(CfgStorage *cs, const char *key)
{
  char buf[48];
  ToolbarCustomString(buf, sizeof buf);
  CfgPrint(cs, key, buf);
}
static void ReadDeco(const char *value, int) { ToolbarSetDecoration(value); }
static void WriteDeco(CfgStorage *cs, const char *key) { CfgPrint(cs, key, ToolbarGetDecoration()); }
static void ReadTool(const char *value, int) { tBar.currentTool = atol(value) == 1 ? TOOLBAR_IBEAM : TOOLBAR_HAND; }
static void WriteTool(CfgStorage *cs, const char *key) { CfgPrNum(cs, key, tBar.currentTool == TOOLBAR_IBEAM); }

static void
ReadWhere(const char *value, int)
{
  Qiang *q = QiangCurrentOrHidden();
  if (q) QiangSetToolbarSide(q, !strcmp(value, "left") ? TOOLBAR_LEFT : !strcmp(value, "right") ? TOOLBAR_RIGHT : TOOLBAR_TOP);
}
static void
WriteWhere(CfgStorage *cs, const char *key)
{
  Qiang *q = QiangCurrentOrHidden();
  int side = q ? QiangToolbarSide(q) : TOOLBAR_LEFT;
  CfgPrint(cs, key, side == TOOLBAR_LEFT ? "left" : side == TOOLBAR_RIGHT ? "right" : "top");
}
static void
ReadXOffset(const char *value, int)
{
  if (QiangCurrentOrHidden()) QiangSetToolbarX(QiangCurrentOrHidden(), (MVXY)atol(value));
}
static void
ReadYOffset(const char *value, int)
{
  if (QiangCurrentOrHidden()) QiangSetToolbarY(QiangCurrentOrHidden(), (MVXY)atol(value));
}
static void WriteXOffset(CfgStorage *cs, const char *key) { CfgPrNum(cs, key, QiangToolbarX(QiangCurrentOrHidden())); }
static void WriteYOffset(CfgStorage *cs, const char *key) { CfgPrNum(cs, key, QiangToolbarY(QiangCurrentOrHidden())); }
static MVBool
ToolbarVisibleOption(MVBoolOp op)
{
  Qiang *q = QiangCurrentOrHidden();
  return q ? QiangToolbarIsVisible(q, op) : 1;
}

void
ToolbarInitialize(void)
{
  if (optionsRegistered) return;
  optionsRegistered = 1;
  CfgRegisterOwner("toolbarCustom", ReadCustom, WriteCustom);
  CfgRegisterOwner("toolbarDeco", ReadDeco, WriteDeco);
  CfgRegisterOwner("toolbarTool", ReadTool, WriteTool);
  CfgRegisterOwner("toolbarWhere", ReadWhere, WriteWhere);
  CfgRegisterOwner("toolbarXOffset", ReadXOffset, WriteXOffset);
  CfgRegisterOwner("toolbarYOffset", ReadYOffset, WriteYOffset);
  CfgRegisterFlag("optToolbar", ToolbarVisibleOption);
}

void
ToolbarResetForTests(void)
{
  toolArrayReady = 0;
  tBar.currentTool = tBar.prevTool = TOOLBAR_HAND;
  tBar.currentlyPressedTool = TOOLBAR_NOTHING;
  tBar.toolIsCurrentlyPressed = 0;
  tBar.genderLetter = 'M';
  tBar.picName = "color01.jpg";
  tBar.noToolbarFolder = 0;
  decoList.clear();
  decoReadPos = 0;
  decoListMade = decoListFailed = 0;
}
