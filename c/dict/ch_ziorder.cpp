/*
** ch_ziorder.cpp: the order of a character entry's items and the window that
** changes it.
**
** Each item of an entry (ch_zidian) has a letter; the entry appends its items
** in the order of the effective order string, a permutation of the default
** "zapedsvbwinfkulrcy". A custom order is kept only when it differs from the
** default, always in its repaired, complete form (SetZidianOrderString), and
** is saved as the option "zidianOrder", whose owner this module is.
**
** The customisation window is an untitled document titled "Drag elements
** up/down to customize order": one line per item, "(letter)" first. A press
** on an item starts a drag (DragForZidianCustomization, offered each press by
** the main window); the release moves the dragged letter before the row it
** lands on. Every change rebuilds the open character entries (UURedoAnyWindow).
*/
#include "dict/ch_zidian.h"

#include <cstring>
#include <string>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "dict/ch_uses.h"
#include "draw/ch_big.h"
#include "draw/ch_disco.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_mouse.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_mov.h"
#include "text/ch_oswin.h"
#include "text/ch_point.h"
#include "text/ch_qiang.h"
#include "text/ch_track.h"
#include "text/ch_w.h"

static const char kDefault[] = ZIDIAN_DEFAULT_ORDER;
static std::string customOrder; /* empty: the default is in force */
static MVBool optionConnected;

/* ---- The option ------------------------------------------------------------------ */

static void
readOrderOption(const char *value, int)
{
  SetZidianOrderString(value);
}

static void
writeOrderOption(CfgStorage *cs, const char *key)
{
  CfgPrint(cs, key, GetZidianOrderString());
}

/* The option store hands its saved value over when the owner registers; the
** first use of the order does that, so nothing depends on start-up order. */
static void
connectOption(void)
{
  if (optionConnected) return;
  optionConnected = 1;
  CfgRegisterOwner("zidianOrder", readOrderOption, writeOrderOption);
}

/* ---- The order string ----------------------------------------------------------------- */

/* The effective order of a custom string: its known letters once each, in
** its order, then the missing default letters; the default when that fails
** the check. */
static std::string
effectiveOrder(const std::string &custom)
{
  if (custom.empty()) return kDefault;
  std::string r;
  for (char c : custom)
    if (c && strchr(kDefault, c) && r.find(c) == std::string::npos) r += c;
  for (const char *p = kDefault; *p; p++)
    if (r.find(*p) == std::string::npos) r += *p;
  bool ok = r.size() == sizeof kDefault - 1;
  for (const char *p = kDefault; ok && *p; p++) ok = r.find(*p) != std::string::npos;
  for (char c : r) ok = ok && c >= 'a' && c <= 'z';
  return ok ? r : std::string(kDefault);
}

void
SetupZidianOrder(char *order, size_t orderSize)
{
  connectOption();
  std::string r = effectiveOrder(customOrder);
  if (orderSize == 0) return;
  snprintf(order, orderSize, "%s", r.c_str());
}

void
SetZidianOrderString(const char *s)
{
  connectOption();
  customOrder.clear();
  if (s == nullptr || *s == 0 || strcmp(s, kDefault) == 0) return;
  std::string r = effectiveOrder(std::string(s).substr(0, 1023));
  if (r != kDefault) customOrder = r;
}

const char *
GetZidianOrderString(void)
{
  connectOption();
  return customOrder.empty() ? kDefault : customOrder.c_str();
}

void
MoveCodeBeforeCode(char c, char d)
{
  char order[1024];
  SetupZidianOrder(order, sizeof order);
  std::string r;
  for (const char *p = order; *p; p++) {
    if (*p == d && d) r += c;
    if (*p != c) r += *p;
  }
  if (d == 0) r += c;
  SetZidianOrderString(r.c_str());
}

/* ---- The customisation window ------------------------------------------------------------- */

static const struct {
  char letter;
  const char *text;
} kDescriptions[] = {
    {'a', "\xE7\x8E\xB0[\xE7\x8F\xBE] \xC2\xB3xi\xC3\xA0n v. \xE2\x80\x98show\xE2\x80\x99 \xE2\x97\x86" "b.f. "
          "\xE2\x80\x98present\xE2\x80\x99 ... (ZOZ C\xC3\xAD" "di\xC7\x8En entry)"},
    {'b', "list characters containing \xE7\x8E\xB0 as a component"},
    {'c', "components: \xE7\x8E\x8B\xE8\xA7\x81"},
    {'e', "From \xE7\x8E\x8B(\xE7\x8E\x89 y\xC3\xB9) \xE2\x80\x98jade\xE2\x80\x99 and \xE8\xA7\x81(\xE8\xA6\x8B) "
          "ji\xC3\xA0n \xE2\x80\x98see\xE2\x80\x99 ... (Explanation)"},
    {'f', "search files/dictionary for \xE7\x8E\xB0"},
    {'i', "list words starting with \xE7\x8E\xB0 (in alphabetical order)"},
    {'k', "radical 96 \xE7\x8E\x89 ... (K\xC4\x81ngx\xC4\xAB radical)"},
    {'l', "web links for \xE7\x8E\xB0"},
    {'n', "list words ending with \xE7\x8E\xB0 (most common words first)"},
    {'p', "... Picture or big character"},
    {'r', "references: K\xC4\x81ngx\xC4\xAB Z\xC3\xAC" "di\xC7\x8En: 0733.010; H\xC3\xA0ny\xC7\x94 D\xC3\xA0 "
          "Z\xC3\xAC" "di\xC7\x8En: 2.1124.4"},
    {'s', "stroke \xE7\x8E\xB0 (8 strokes) <skdig zi='\xE7\x8E\xB0'/>"},
    {'u', nullptr}, /* built with the triangle character */
    {'w', "list words containing \xE7\x8E\xB0 (most common words first)"},
    {'y', "Cantonese: yihn-"},
    {'z', "82   \xE7\x8E\xB0(F\xE7\x8F\xBE) [xi\xC3\xA0n] \xE2\x80\x98" "appear\xE2\x80\x99; \xE7\x8E\xB0\xE5\x9C\xA8 "
          "\xE2\x80\x98now\xE2\x80\x99 ... (Z\xC3\xAC" "di\xC7\x8En top line)"},
};

static std::string
describe(char letter, bool *found)
{
  *found = false;
  for (const auto &d : kDescriptions) {
    if (d.letter != letter) continue;
    *found = true;
    if (d.text) return d.text;
    return std::string("encodings: ") + TriangleButtonString() +
           "\xE7\x8E\xB0[U+73B0] {CJK, Unicode 1.1} ... (character encoding)";
  }
  return "";
}

MVBool
WindowIsForZidianCustomization(Wenjian *w)
{
  return w != nullptr && strcmp(WjTitle(w), ZIDIAN_CUSTOMIZE_TITLE) == 0;
}

void
FillCustomZidianWenjian(Wenjian *w)
{
  char order[1024];
  SetupZidianOrder(order, sizeof order);
  WjWipe(w);
  for (const char *p = order; *p; p++) {
    bool found;
    std::string d = describe(*p, &found);
    if (!found) continue;
    const char *tri = strchr("aepz", *p) ? "" : TriangleButtonString();
    WjPrintF("N", w, "<wow value=\"(%c)\t%s%s\"/>", *p, tri, d.c_str());
  }
  WjPrintF("N", w, "<wow cmd='%s %s'/>restore standard order", "zicu", "r");
  WjPrintF("N", w, "<wow cmd='%s %s'/>edit code string [%s]", "zicu", "s", order);
  WjHasUnsavedChanges(w, MV_SET_FALSE);
}

void
RefreshZidianCustomizationWindow(Wenjian *w)
{
  if (!WindowIsForZidianCustomization(w)) return;
  FillCustomZidianWenjian(w);
  InvalidateVindo(w);
}

void
RefreshZidianCustomizationWindowGlobal(void)
{
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v))
    if (WindowIsForZidianCustomization(VVWenjian(v))) {
      RefreshZidianCustomizationWindow(VVWenjian(v));
      return;
    }
}

/* After any change: the window given is refilled, every entry rebuilt. */
static void
orderChanged(Wenjian *w)
{
  RefreshZidianCustomizationWindow(w);
  UURedoAnyWindow(UU_ZI);
}

typedef struct ZicuDialogData {
  Wenjian *w;
} ZicuDialogData;

void
CustomizeZidianOrderDialogCallback(MVStatus status, const char *buf, void *userData)
{
  ZicuDialogData *data = (ZicuDialogData *)userData;
  Wenjian *w = data ? data->w : nullptr;
  MirvakFree(data);
  if (status != MV_OK) return;
  std::string s = buf ? buf : "";
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t b = s.find_first_not_of(" \t");
  SetZidianOrderString(b == std::string::npos ? "" : s.c_str() + b);
  /* the window may have closed while the dialog was up */
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v))
    if (VVWenjian(v) == w) RefreshZidianCustomizationWindow(w);
  UURedoAnyWindow(UU_ZI);
}

void
CustomizeZidianOrderEditString(Wenjian *w)
{
  static RoverDialog rover;
  static char longPrompt[80];
  ZicuDialogData *data = (ZicuDialogData *)MirvakAlloc(sizeof *data);
  if (data == nullptr) return;
  data->w = w;
  snprintf(longPrompt, sizeof longPrompt, "(blank = default = %s):", kDefault);
  RoverInitialize(&rover);
  rover.prompt = "Order for Z\xC3\xAC" "di\xC7\x8En entry items";
  rover.longPrompt = longPrompt;
  rover.defaultValue = GetZidianOrderString();
  rover.callback = CustomizeZidianOrderDialogCallback;
  rover.callbackData = data;
  RoverEdit(&rover);
}

void
CustomizeZidianOrder(Wenjian *w, const char *arg)
{
  char c = arg ? arg[0] : 0;
  if (c == 'r') {
    SetZidianOrderString(nullptr);
    orderChanged(w);
  } else if (c == 's') {
    CustomizeZidianOrderEditString(w);
  } else {
    Wenjian *nw = OpenUntitledFileWindow();
    if (nw == nullptr) return;
    WjSetTitle(nw, ZIDIAN_CUSTOMIZE_TITLE);
    FillCustomZidianWenjian(nw);
    InvalidateVindo(nw);
  }
}

/* ---- Dragging ------------------------------------------------------------------------------- */

static struct ZidianCustomizationData {
  Qiang *q;
  Vindo *v;
  MVXY x, y;      /* the press */
  MVXY lineY;     /* the row boundary nearest the pointer, -1 at start */
  char code;      /* the letter being dragged */
  MirvakEvent *E;
} zcd;

char
ReadZidianCustomizationCode(Disco *D, MVXY x, MVXY y)
{
  static MVBool stop;
  std::string row;
  (void)x;
  if (ReadOneRowFromScreen(D, D->textLeftX, y, &row, nullptr) != MV_OK) return 0;
  size_t p = row.find('(');
  if (p == std::string::npos || p + 1 >= row.size()) return 0;
  char c = row[p + 1];
  if (c < 'a' || c > 'z') {
    ReallySorryGenericWarning("ReadZidianCustomizationCode(error)", &stop);
    return 0;
  }
  return c;
}

static int32_t
ZidianCustomizationCallback(MirvakEvent *E, void *)
{
  Disco *D = QiangDisco(zcd.q);
  if (D == nullptr || !VVExists(zcd.v)) return 0;
  bool inColumns = E->x >= D->textLeftX && E->x <= D->textRightX;
  if (E->what == MV_EV_MOUSE_DRAGGED && inColumns) {
    MVRow row = YRow(D, E->y);
    if (row <= VVTitlebarRow(zcd.v)) MoveUp(VVWenjian(zcd.v));
    else if (row > VVBottomRow(zcd.v)) MoveDown(VVWenjian(zcd.v));
    else zcd.lineY = RowY(D, YRow(D, E->y + D->rowhi / 2));
    return 0;
  }
  if (E->what != MV_EV_MOUSE_UP) return 0;
  MVRow row = YRow(D, E->y + D->rowhi / 2);
  if (inColumns && VVRowOwner(D, YRow(D, E->y)) == zcd.v && row > VVTitlebarRow(zcd.v)) {
    /* the drop lands on the boundary above row: between the item shown
    ** there and the one shown above it */
    char d = ReadZidianCustomizationCode(D, E->x, E->y + D->rowhi / 2);
    char above = row - 1 > VVTitlebarRow(zcd.v) ? ReadZidianCustomizationCode(D, E->x, RowY(D, row - 1) + 1) : 0;
    std::string before = GetZidianOrderString();
    /* On either boundary of its own row the item stays where it stands.
    ** Moved before the item under it, it would pass the letters that have
    ** no row (d, v) lying between the two, and the entries would change
    ** their order while the window shows none. */
    if (d != zcd.code && above != zcd.code) MoveCodeBeforeCode(zcd.code, d);
    if (before != GetZidianOrderString()) {
      FillCustomZidianWenjian(VVWenjian(zcd.v));
      UURedoAnyWindow(UU_ZI);
    }
  }
  MouseMayNeedRedrawing(MV_SET_TRUE);
  if (D->osWin) OSWinInvalidateContentRect(D->osWin);
  return 0;
}

MVStatus
DragForZidianCustomization(MirvakEvent *E, Qiang *q, Vindo *v, MVXY x, MVXY y)
{
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  if (!WindowIsForZidianCustomization(w)) return MV_NOT_OK;
  Disco *D = QiangDisco(q);
  if (D == nullptr) return MV_NOT_OK;
  PointSelectMinimal(v, x, y);
  MouseArrowShape();
  InvalidateVindo(w);
  zcd = {q, v, x, y, -1, 0, E};
  zcd.code = ReadZidianCustomizationCode(D, x, y);
  if (zcd.code == 0) return MV_NOT_OK;
  MirvakWaitForMouseUp(E, ZidianCustomizationCallback, D->osWin, nullptr);
  return MV_OK;
}
