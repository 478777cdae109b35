/*
** ch_south.cpp: the markup renderer.
**
** A row of a document is UTF-8 in the program's markup. ParseIntoAtoms-
** AndMaybeDisplay cuts it into atoms (AtomFamily classifies each), decides
** where the row wraps and, with SOUTH_DRAW, draws it: background, highlight,
** each atom by its family, fake bold, strike-through and underline. The line
** array, the editing engine, mouse selection and the one-line editor use the
** offset and x arrays the parse fills. Characters are drawn and measured by
** ch_zi (DrawC), enlarged characters and shape buttons by ch_big.
**
** Bounds: an atom's end offset is a 16-bit AtomOfs. Every search for a far
** end (a <hide1> run, a stack's "}", a <zdl>'s end tag, a triangle button's
** "|", a tag's ">") stays within the row's line and within ATOM_OFS_MAX bytes
** of the row's start; an end that is not found there makes the opening show
** as text. An atom that would end past ATOM_OFS_MAX starts the next row.
**
** Module state (GUI thread only): the stack flag, the <center> measuring
** guard, leave-styles-alone (while a stack part is drawn), stacks-top and
** underline-off (between SetStacksTop and SetStacksBottom), the saved font
** stack, the blank-row count of stacks per row height, and the clocks.
*/
#include "draw/ch_south.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "draw/ch_drawhook.h"
#include "draw/ch_pic.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "draw/ch_big.h"
#include "draw/ch_bitmap.h"
#include "draw/ch_color.h"
#include "draw/ch_draw.h"
#include "draw/ch_font.h"
#include "draw/ch_printset.h"
#include "draw/ch_zi.h"

#define TRIANGLE_ZIN 0xEFFFu
#define VARSEL_FIRST 0xF0000u
#define VARSEL_LAST 0xFFFFDu
#define PART_MAX 2999 /* bytes of a stack part or a button value drawn */

static MVBool stackFlag;
static MVBool centerGuard;      /* a <center>'s rest of line is being measured */
static MVBool leaveStylesAlone; /* a stack part is being drawn */
static MVBool stacksTop;
static MVBool underlineOff;

/* ---- Small helpers ----------------------------------------------------------- */

static MVBool
TagsCount(const AtomFamilyParams *p)
{
  Disco *D = p->D;
  return !p->revealCodes && D != nullptr && (DiscoQiang(D) != nullptr || D->isPrinter || D->isSeparateInstantLookupWin);
}

/* Bytes from a that belong to the same line and lie within room: the length
** up to the first newline or NUL, at most room. */
static size_t
LineRoom(const char *a, size_t room)
{
  size_t i = 0;
  while (i < room && a[i] != 0 && a[i] != '\n') i++;
  return i;
}

/* The tag named name at a when it closes within the line and room. */
static size_t
BoundedTag(const char *a, const char *name, size_t lineRoom)
{
  size_t L = MatchTag(a, name);
  return L <= lineRoom ? L : 0;
}

/* The offset of needle (ASCII, case folded) in a[0..room), or -1. */
static long
FindWithin(const char *a, size_t room, const char *needle)
{
  size_t n = strlen(needle);
  for (size_t i = 0; i + n <= room; i++) {
    size_t k = 0;
    while (k < n && (a[i + k] | (('A' <= a[i + k] && a[i + k] <= 'Z') ? 0x20 : 0)) == needle[k]) k++;
    if (k == n) return (long)i;
  }
  return -1;
}

static MVBool
IsVariantSelector(ZiNum c)
{
  return c >= VARSEL_FIRST && c <= VARSEL_LAST;
}

static MVBool
RevealCodesOf(Wenjian *w)
{
  return w != nullptr && DrawRender()->codesRevealed(w);
}

/* Keeps the style bits and the stack flag across a nested measure or draw. */
struct NestGuard {
  Disco *D;
  Ubi ubi, startUbi;
  MVBool stack;
  explicit NestGuard(Disco *d) : D(d), ubi(d->ubi), startUbi(d->startUbi), stack(stackFlag) {}
  ~NestGuard()
  {
    D->ubi = ubi;
    D->startUbi = startUbi;
    stackFlag = stack;
  }
};

/* ---- Stacks ----------------------------------------------------------------- */

/* The "}" that closes a stack at a ("{"), within lineRoom bytes: its offset,
** or 0 when the text there is no stack ({x|} and {x} are not). */
static size_t
StackEnd(const char *a, size_t lineRoom)
{
  size_t bar = 0;
  for (size_t i = 1; i < lineRoom; i++) {
    if (a[i] == '{') return 0;
    if (a[i] == '|') {
      bar = i;
      break;
    }
  }
  if (bar == 0) return 0;
  for (size_t i = 1; i < lineRoom; i++) {
    if (a[i] == '}') return i >= bar + 2 ? i : 0;
  }
  return 0;
}

const char *
FindStackAttribute(const char *stack, MVBool top, size_t *strLen)
{
  const char *bar = strchr(stack, '|');
  const char *end = bar ? strchr(bar, '}') : nullptr;
  if (bar == nullptr || end == nullptr) {
    if (strLen) *strLen = 0;
    return stack;
  }
  const char *from = top ? bar + 1 : stack + 1;
  const char *to = top ? end : bar;
  if (strLen) *strLen = (size_t)(to - from);
  return from;
}

/* A part of a stack as a terminated copy, cut at PART_MAX bytes. */
static std::string
StackPart(const char *stack, MVBool top)
{
  size_t n;
  const char *from = FindStackAttribute(stack, top, &n);
  std::string part(from, std::min<size_t>(n, PART_MAX));
  part.resize(LegalizeUTF8Termination(part.data(), part.size()));
  return part;
}

MVXY
TopOrBottomWidth(AtomFamilyParams *p, const char *stack, MVBool top)
{
  return PixelsWideForWenjian(p->D, p->w, StackPart(stack, top).c_str());
}

void
ClearStackFlag(void)
{
  stackFlag = 0;
}

MVBool
GetStackFlag(void)
{
  return stackFlag;
}

/* ---- Measures of tags ----------------------------------------------------- */

static const struct UbiTag {
  const char *name;
  Ubi ubi;
} ubiTags[] = {{"b", 1}, {"i", 2}, {"em", 8}, {"u", 4}, {"del", 128}, {"s", 128}, {"strike", 128}};

/* The style tag at a (opening tried before closing): its length, the bit and
** whether it closes; 0 when there is none. */
static size_t
MatchUbiTag(const char *a, size_t lineRoom, Ubi *bit, MVBool *isEnd)
{
  char closing[16];
  for (const UbiTag &t : ubiTags) {
    size_t L = BoundedTag(a, t.name, lineRoom);
    if (L) {
      *bit = t.ubi;
      *isEnd = 0;
      return L;
    }
  }
  if (a[1] != '/') return 0;
  for (const UbiTag &t : ubiTags) {
    /* "</b>" is the name "b" after "</": match it as a tag of its own */
    snprintf(closing, sizeof closing, "/%s", t.name);
    size_t L = BoundedTag(a, closing, lineRoom);
    if (L) {
      *bit = t.ubi;
      *isEnd = 1;
      return L;
    }
  }
  return 0;
}

/* The value of attribute in the tag at tag as a terminated copy (at most
** max bytes); false when it is absent. */
static MVBool
TagValue(const char *tag, const char *attribute, std::string *out, size_t max = PART_MAX)
{
  size_t len = 0;
  const char *v = FindTagAttributeEquals(tag, attribute, &len);
  if (v == nullptr) return 0;
  out->assign(v, std::min(len, max));
  out->resize(LegalizeUTF8Termination(out->data(), out->size()));
  return 1;
}

/* A decimal number without locale ("2", "0.5", "12.25"); false when the text
** is not one. */
static MVBool
ParseDecimal(const std::string &s, double *out)
{
  double v = 0, scale = 1;
  MVBool dot = 0, digits = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digits = 1;
      if (dot) {
        scale /= 10;
        v += (c - '0') * scale;
      } else if (v < 1e6) {
        v = v * 10 + (c - '0');
      }
    } else if (c == '.' && !dot) {
      dot = 1;
    } else {
      return 0;
    }
  }
  *out = v;
  return digits;
}

static MVXY
WowWidth(AtomFamilyParams *p, const char *tag)
{
  Disco *D = p->D;
  std::string v;
  double ems;
  if (TagValue(tag, "ems", &v) && ParseDecimal(v, &ems) && ems >= 0.1 && ems <= 100) return (MVXY)(ems * D->rowhi);
  if (TagValue(tag, "value", &v)) return PixelsWideForWenjian(D, p->w, v.c_str());
  if (TagValue(tag, "src", &v)) return PicWid(D, p->w, tag);
  return PwidButton(D);
}

/* The clocks: start time (0 until started), the shared total and the
** running flag. */
static time_t clockStart;
static i32 totalSecs = 600;
static MVBool clocksRunning;

/* "m:s" gives m x 60 + s; "x/y" gives x x total / y (y 0 counts as 1). With
** anyNumber a plain number counts as seconds. False for any other form. */
static MVBool
ClockSeconds(const std::string &v, MVBool anyNumber, i64 *secs, i64 total = -1)
{
  if (total < 0) total = totalSecs;
  char *end;
  long a = strtol(v.c_str(), &end, 10);
  if (end == v.c_str()) return 0;
  if (*end == ':' || *end == '/') {
    char sep = *end;
    const char *q = end + 1;
    long b = strtol(q, &end, 10);
    if (end == q) return 0;
    a = std::clamp(a, -1000000L, 1000000L);
    b = std::clamp(b, -1000000L, 1000000L);
    if (sep == ':') *secs = (i64)a * 60 + b;
    else *secs = (i64)a * total / (b == 0 ? 1 : b);
    return 1;
  }
  if (!anyNumber) return 0;
  *secs = std::clamp(a, -100000000L, 100000000L);
  return 1;
}

/* The message a clock shows in place of its time when an attribute is not
** in its form, or null. */
static const char *
ClockAttributeMessage(const char *tag)
{
  std::string v;
  i64 secs;
  int h, m;
  if (TagValue(tag, "total", &v, 50) && (v.find(':') == std::string::npos || !ClockSeconds(v, 0, &secs)))
    return "total=m:s";
  if (TagValue(tag, "finish", &v, 50) &&
      (v.find(':') == std::string::npos || sscanf(v.c_str(), "%d:%d", &h, &m) != 2))
    return "finish=h:m";
  if (TagValue(tag, "value", &v, 50) && !ClockSeconds(v, 0, &secs)) return "val=m:s or x/y";
  return nullptr;
}

MVXY
ClockTagWidth(Disco *D, const char *tag)
{
  std::string v;
  i64 secs;
  /* a message takes the room it needs, not the room of the time */
  if (const char *message = ClockAttributeMessage(tag)) return PixelsWide(D, message);
  /* x/y of the tag's own total, which its drawing sets before it shows the time */
  i64 total = -1;
  if (TagValue(tag, "total", &v, 50) && ClockSeconds(v, 0, &secs)) total = std::clamp<i64>(secs, 0, INT32_MAX);
  if (!TagValue(tag, "value", &v) || !ClockSeconds(v, 1, &secs, total)) return PixelsWide(D, "88:88:88");
  char minutes[24];
  snprintf(minutes, sizeof minutes, "%lld", (long long)std::max<i64>(secs, 0) / 60);
  /* every digit after the first becomes 0; a one-digit minute is 0 */
  if (minutes[1] == 0) minutes[0] = '0';
  for (char *m = minutes + 1; *m; m++) *m = '0';
  std::string tmpl = std::string(minutes) + ":88";
  return PixelsWide(D, tmpl.c_str());
}

static MVXY MeasureUpTo(Disco *D, Wenjian *w, const char *s, i64 limit);

/* The <center> blank: half of what the rest of the line leaves. */
static MVXY
CenterWidth(AtomFamilyParams *p, const char *rest)
{
  Disco *D = p->D;
  if (centerGuard) return 0;
  centerGuard = 1;
  /* a rest wider than the text range leaves no room to centre: stop there */
  MVXY R = MeasureUpTo(D, p->w, rest, (i64)D->textRightX - D->textLeftX + 1);
  centerGuard = 0;
  i64 w = ((i64)D->textRightX - D->textLeftX - R + 1) / 2 + D->textLeftX - p->x;
  return w < 0 ? 0 : (MVXY)std::min<i64>(w, INT32_MAX);
}

/* ---- Classification ----------------------------------------------------------- */

/* The tag at a, when tags count: its family, length and width; 0 when the
** "<" is an ordinary character. */
static AtomFam
ClassifyTag(AtomFamilyParams *p, const char *a, size_t lineRoom)
{
  Disco *D = p->D;
  size_t L;
  Ubi bit;
  MVBool isEnd;

  p->wid = 0;
  if ((L = MatchUbiTag(a, lineRoom, &bit, &isEnd)) != 0) {
    p->len = L;
    if (!isEnd) {
      D->ubi |= bit;
    } else {
      if (!(D->ubi & bit)) D->startUbi |= bit; /* open since before this row */
      D->ubi &= (Ubi)~bit;
    }
    return AF_STYLE;
  }
  if ((L = BoundedTag(a, "font", lineRoom)) || (L = BoundedTag(a, "/font", lineRoom))) {
    p->len = L;
    return AF_FONT;
  }
  if (((L = BoundedTag(a, "/", lineRoom)) || (L = BoundedTag(a, "!", lineRoom))) && !MatchTag(a, "/zdl") &&
      !MatchTag(a, "/zdl-list")) {
    p->len = L;
    return AF_INVISIBLE;
  }
  if ((L = BoundedTag(a, "hr", lineRoom))) {
    p->len = L;
    p->wid = D->textRightX - D->textLeftX;
    return AF_RULE;
  }
  if ((L = BoundedTag(a, "a", lineRoom))) {
    p->len = L;
    if (FindTagAttributeEquals(a, "href", nullptr) == nullptr) return AF_INVISIBLE;
    p->wid = PwidButton(D);
    return AF_BUTTON;
  }
  if ((L = BoundedTag(a, "center", lineRoom))) {
    p->len = L;
    p->wid = CenterWidth(p, a + L);
    return AF_BLANK;
  }
  if ((L = BoundedTag(a, "skdig", lineRoom))) {
    p->len = L;
    std::string tag(a, L);
    MVXYi limit = D->textRightX - p->x - 1;
    if (limit <= 99) limit = D->textRightX - D->textLeftX;
    p->wid = DrawStrokes()->diagramWidth(D, tag.c_str(), limit);
    return AF_SKDIG;
  }
  if ((L = BoundedTag(a, "img", lineRoom))) {
    p->len = L;
    p->wid = PicWid(D, p->w, a);
    return AF_PICTURE;
  }
  if ((L = BoundedTag(a, "hide0", lineRoom))) {
    p->len = L;
    p->wid = PwidButton(D);
    return AF_BUTTON;
  }
  if ((L = BoundedTag(a, "hide1", lineRoom))) {
    long end = FindWithin(a + L, lineRoom - L, "</hide>");
    p->len = end < 0 ? L : L + (size_t)end + 7;
    p->wid = PwidButton(D);
    return AF_BUTTON;
  }
  if ((L = BoundedTag(a, "zdl", lineRoom))) {
    long end = FindWithin(a + L, lineRoom - L, "</zdl>");
    if (end >= 0) {
      p->len = L + (size_t)end + 6;
      p->wid = PwidHanzi(D);
      return AF_ZDL;
    }
  }
  if ((L = MatchBigTag(a)) != 0 && L <= lineRoom) {
    p->len = L;
    p->wid = BigWid(D, a);
    return AF_BIG;
  }
  if ((L = BoundedTag(a, "wow", lineRoom))) {
    p->len = L;
    p->wid = WowWidth(p, a);
    return AF_WOW;
  }
  if ((L = BoundedTag(a, "clock", lineRoom))) {
    p->len = L;
    p->wid = ClockTagWidth(D, a);
    return AF_CLOCK;
  }
  return 0;
}

/* The triangle button at a: through the first "|" of the line, unless the
** line ends or another U+EFFF comes first; then the character alone (with a
** "!" after it). */
static size_t
TriangleLen(const char *a, size_t lineRoom)
{
  for (size_t i = 3; i < lineRoom; i++) {
    if (a[i] == '|') return i + 1;
    if ((uc)a[i] == 0xEE && (uc)a[i + 1] == 0xBF && (uc)a[i + 2] == 0xBF) break;
  }
  return a[3] == '!' && lineRoom > 3 ? 4 : 3;
}

/* Bytes from the atom at p->ofs to the end of its line (within room): looked
** up once per row and kept in the record, since only an atom that may span
** the line (a tag, a stack, a button) asks, and a long line asked for every
** such atom would be scanned over and over. */
static size_t
AtomLineRoom(AtomFamilyParams *p, size_t room)
{
  /* past the end kept (a parse that goes on over newlines): the next line's */
  if (p->lineEnd == 0 || p->ofs > p->lineEnd - 1) p->lineEnd = 1 + (size_t)p->ofs + LineRoom(p->s + p->ofs, room);
  return p->lineEnd - 1 - p->ofs;
}

AtomFam
AtomFamily(AtomFamilyParams *p)
{
  Disco *D = p->D;
  const char *a = p->s + p->ofs;
  size_t room = ATOM_OFS_MAX - p->ofs;
  int n;
  ZiNum c = ZiNumberLen(a, &n);
  AtomFam fam;

  p->len = (size_t)n;
  p->wid = 0;
  if (c == '\t') {
    if (DiscoQiang(D) == nullptr && !D->isPrinter) {
      p->wid = PwidSpace(D);
    } else {
      i64 T = (i64)CfgGetTabWidth() * PwidSpace(D);
      i64 off = (i64)p->x - D->textLeftX;
      p->wid = T > 0 ? (MVXY)(T - ((off % T) + T) % T) : 0;
    }
    return AF_BLANK;
  }
  if (c == ' ') {
    p->wid = PwidSpace(D);
    return AF_BLANK;
  }
  if (c == '<' && TagsCount(p) && (fam = ClassifyTag(p, a, AtomLineRoom(p, room))) != 0) return fam;
  if (c == '{' && TagsCount(p) && DrawRender()->stacksShown(p->w)) {
    size_t end = StackEnd(a, AtomLineRoom(p, room));
    if (end) {
      p->len = end + 1;
      MVXY top = TopOrBottomWidth(p, a, 1), bottom = TopOrBottomWidth(p, a, 0);
      p->wid = std::min<MVXY>(std::max(top, bottom), D->textRightX - D->textLeftX);
      stackFlag = 1;
      return AF_STACK;
    }
  }
  if (c == 0x3000) {
    p->wid = PwidHanzi(D);
    return AF_BLANK;
  }
  if (c == TRIANGLE_ZIN) {
    if (!p->revealCodes) p->len = TriangleLen(a, AtomLineRoom(p, room));
    p->wid = PwidButton(D);
    return AF_BUTTON;
  }
  if (ZinIsDiacritic(c)) return AF_DIACRITIC;
  if (IsVariantSelector(c) && !p->revealCodes) return AF_VARIANT;
  if (c == 0x200B && p->revealCodes) {
    p->wid = PwidSpace(D);
    return AF_CHAR;
  }
  p->wid = PwidChar(D, c);
  return AF_CHAR;
}

/* ---- Widths of whole strings ------------------------------------------------- */

/* The width of s up to its end or first newline, from x 0; the measure stops
** once it passes limit. */
static MVXY
MeasureUpTo(Disco *D, Wenjian *w, const char *s, i64 limit)
{
  if (D == nullptr || s == nullptr) return 0;
  NestGuard keep(D);
  AtomFamilyParams p{};
  p.D = D;
  p.w = w;
  p.revealCodes = RevealCodesOf(w);
  i64 x = 0;
  /* rebased every atom, so that strings longer than an AtomOfs are measured */
  while (*s && *s != '\n' && x <= limit) {
    p.lineEnd = 0; /* a new base: looked up again when an atom asks */
    p.s = s;
    p.ofs = 0;
    p.x = (MVXY)std::clamp<i64>(x, INT32_MIN, INT32_MAX);
    AtomFamily(&p);
    x += p.wid;
    s += p.len;
  }
  return (MVXY)std::clamp<i64>(x, INT32_MIN, INT32_MAX);
}

MVXY
PixelsWideForWenjian(Disco *D, Wenjian *w, const char *s)
{
  return MeasureUpTo(D, w, s, INT64_MAX);
}

MVXY
PixelsWide(Disco *D, const char *s)
{
  return PixelsWideForWenjian(D, nullptr, s);
}

/* ---- Breaks -------------------------------------------------------------------- */

static MVBool
IsAsciiAlnum(ZiNum c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static MVBool
IsBreakableKana(ZiNum c)
{
  static const ZiNum small[] = {0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3,
                                0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6};
  if (c < 0x3041 || c > 0x30FA) return 0;
  for (ZiNum k : small)
    if (c == k) return 0;
  return 1;
}

/* Whether a row may end between atom k - 1 (first code point c1, family f1)
** and atom k (c2); after is the number of atoms from k to the row's end. */
static MVBool
BreakAllowed(AtomFam f1, ZiNum c1, ZiNum c2, int after)
{
  if (f1 == AF_BLANK) return 1;
  if (f1 == AF_BUTTON) return 0;
  if (c1 == 0x2800 || c1 == '-' || c1 == '/' || (c1 >= 0x3000 && c1 <= 0x3002)) return 1;
  if ((c1 == ',' || (c1 == '.' && after > 10)) && !(c2 >= '0' && c2 <= '9')) return 1;
  if ((ZinIsCJK(c1) || IsVariantSelector(c1)) && IsAsciiAlnum(c2)) return 1;
  if ((IsAsciiAlnum(c1) || IsVariantSelector(c1)) && ZinIsCJK(c2)) return 1;
  if ((c1 == ')' || c1 == ']' || c1 == '}') && c2 != ',' && c2 != '.') return 1;
  if (ZinIsCJK(c1) && ZinIsCJK(c2)) return 1;
  if (IsBreakableKana(c2)) return 1;
  return 0;
}

/* ---- Highlight colours ----------------------------------------------------------- */

static MirvakRGB afhcPair[2];

/* The highlight pair for a row of w, by how active its window is: the
** current sub-window of the main window in front (the program active, no
** own dialog open) shows the highlight pair itself; the current sub-window
** of a main window behind gets the normal foreground on 25% highlight
** background + 75% normal background; any other sub-window the normal
** foreground on 15% normal foreground + 85% normal background. Rows of no
** document, or of a document without a sub-window, use the highlight pair. */
static Yanse
DiscoSetAFHCColor(Disco *D, Wenjian *w)
{
  (void)D;
  Yanse h = HighlightColor(), body = BodyColor();
  MVShownIn shown = w ? DrawRender()->shownIn(w) : SHOWN_NOWHERE;
  afhcPair[0] = h[0];
  afhcPair[1] = h[1];
  if (shown == SHOWN_NOWHERE || shown == SHOWN_FOCUSED) return afhcPair;
  afhcPair[0] = body[0];
  if (shown == SHOWN_CURRENT) BlendTwoColors(body[1], h[1], 25, &afhcPair[1]);
  else BlendTwoColors(body[1], body[0], 15, &afhcPair[1]);
  return afhcPair;
}

static MVBool
SamePair(const MirvakRGB *a, const MirvakRGB *b)
{
  return a[0] == b[0] && a[1] == b[1];
}

/* ---- Font tags ------------------------------------------------------------------ */

/* <font color=...> saves the pair and installs (colour, background);
** </font> brings back one saved level, else the body colour. rest is the
** text after the tag. */
static void
DrawFontTag(Disco *D, const char *tag, const char *rest)
{
  if (MatchTag(tag, "/font")) {
    if (D->colorWasSaved) {
      const MirvakRGB *saved = D->savedColor;
      if (SamePair(saved, HighlightColor()) || SamePair(saved, BodyColor())) {
        D->color = BodyColor();
      } else {
        DiscoSetChangedColor(D, D->savedColor);
        D->color = D->changedColor;
      }
      D->colorWasSaved = 0;
    } else {
      D->color = BodyColor();
    }
    return;
  }
  if (MatchTag(rest, "/font")) return;
  if (D->isPrinter && !ColorsArePrinted(MV_ASK)) return;
  char buf[51];
  MirvakRGB c;
  if (CopyTagAttributeEquals(tag, "color", buf, sizeof buf) == 0 || GetColorFromTagAttribute(buf, &c) != MV_OK) return;
  MirvakRGB pair[2] = {D->color[0], D->color[1]};
  DiscoSetSavedColor(D, pair);
  D->colorWasSaved = 1;
  MirvakRGB changed[2] = {c, pair[1]};
  DiscoSetChangedColor(D, changed);
  D->color = D->changedColor;
}

/* ---- Saved font state -------------------------------------------------------------- */

struct SavedFont {
  Yanse color;
  MirvakRGB savedColor[2], changedColor[2];
  MVBool colorWasSaved;
  Ubi ubi, startUbi;
};
static SavedFont savedFonts[SAVED_FONT_STACK_SIZE];
static int nSavedFonts;

void
SaveFontInfo(Disco *D)
{
  if (D == nullptr || nSavedFonts >= SAVED_FONT_STACK_SIZE) return;
  SavedFont &f = savedFonts[nSavedFonts++];
  f.color = D->color;
  memcpy(f.savedColor, D->savedColor, sizeof f.savedColor);
  memcpy(f.changedColor, D->changedColor, sizeof f.changedColor);
  f.colorWasSaved = D->colorWasSaved;
  f.ubi = D->ubi;
  f.startUbi = D->startUbi;
}

void
RestoreFontInfo(Disco *D)
{
  if (D == nullptr || nSavedFonts == 0) return;
  SavedFont &f = savedFonts[--nSavedFonts];
  memcpy(D->savedColor, f.savedColor, sizeof f.savedColor);
  memcpy(D->changedColor, f.changedColor, sizeof f.changedColor);
  /* a colour that pointed into the context points into it again */
  D->color = f.color;
  D->colorWasSaved = f.colorWasSaved;
  D->ubi = f.ubi;
  D->startUbi = f.startUbi;
}

void
ForgetSavedFontInfo(void)
{
  if (nSavedFonts > 0) nSavedFonts--;
}

void
SetStacksTop(Disco *D)
{
  stacksTop = 1;
  underlineOff = 1;
  SaveFontInfo(D);
}

void
SetStacksBottom(Disco *D)
{
  stacksTop = 0;
  underlineOff = 0;
  RestoreFontInfo(D);
}

/* ---- Drawing atoms ----------------------------------------------------------------- */

/* Draws text as markup at the pen with flags, leaving the caller's style
** bits, stack flag and stacks-top state as they were. */
static void
DrawNestedMarkup(Disco *D, Wenjian *w, const char *text, u16 flags)
{
  NestGuard keep(D);
  MVBool top = stacksTop, alone = leaveStylesAlone;
  stacksTop = 0;
  leaveStylesAlone = 1;
  ParseIntoAtomsAndMaybeDisplay(D, w, text, flags, nullptr, nullptr, nullptr, nullptr);
  stacksTop = top;
  leaveStylesAlone = alone;
}

/* The character drawn with its foreground faded toward the background. */
static void
DrawGrayHound(Disco *D, ZiNum zin, MVXY wid)
{
  Yanse was = D->color;
  double k = D->rowhi < 41 ? 0.7 : 0.8;
  MirvakRGB pair[2] = {BlendForegroundBackground(was[0], was[1], 1 - k), was[1]};
  D->color = pair;
  DrawC(D, zin, wid);
  D->color = was;
}

static MVXYi blankRowCount = -1, blankRowCountFor;

/* Empty pixel rows under "g" plus one: how far the top part of a stack is
** moved down so that it sits just above the row's letters. */
static MVXYi
BlankRowCount(Disco *D)
{
  if (blankRowCount >= 0 && blankRowCountFor == D->rowhi) return blankRowCount;
  MVXYi count = 0;
  MVXYi w = std::max<MVXYi>(PwidChar(D, 'g'), 1);
  MVBitmap b{};
  BitmapInit(&b, 1, w, D->rowhi);
  if (BitmapAllocatePixels(&b) != MV_OK) {
    SorryNoMemory(3700);
    return 0;
  }
  Disco *G = NewDisco(BodyColor(), D->rowhi);
  if (G != nullptr) {
    DiscoSetBitmap(G, &b);
    G->asciiFixedWidth = D->asciiFixedWidth;
    DrawC(G, 'g', w);
    FreeDisco(G);
    count = D->rowhi;
    for (MVXYi y = D->rowhi - 1; y >= 0; y--) {
      MVBool ink = 0;
      for (MVXYi x = 0; x < w && !ink; x++) ink = BitmapReadPixel(&b, x, y);
      if (ink) {
        count = D->rowhi - 1 - y + 1;
        break;
      }
    }
  }
  BitmapFreePixels(&b);
  blankRowCount = count;
  blankRowCountFor = D->rowhi;
  return count;
}

void
InvalidateBlankRowCount(void)
{
  blankRowCount = -1;
  BigForgetRenderedCharacters();
}

static void
DrawStack(AtomFamilyParams *p, const char *stack, MVXY W)
{
  Disco *D = p->D;
  std::string part = StackPart(stack, stacksTop);
  if (part.empty()) return;
  MVXY x0 = D->x, y0 = D->y;
  MVXYi rowhi0 = D->rowhi;
  if (stacksTop) {
    MVXYi down = BlankRowCount(D);
    if (CfgOptionSmoothText(MV_ASK) && !D->isPrinter) down = std::max<MVXYi>(down - 2, 0);
    D->y += down;
  }
  MVXY pw = PixelsWideForWenjian(D, p->w, part.c_str());
  while (pw > W && D->rowhi > 22) {
    D->rowhi--;
    pw = PixelsWideForWenjian(D, p->w, part.c_str());
  }
  if (pw < W) D->x += (W - pw) / 2;
  DrawNestedMarkup(D, p->w, part.c_str(), SOUTH_DRAW | SOUTH_NO_CLEAR | SOUTH_NO_WRAP);
  D->x = x0;
  D->y = y0;
  D->rowhi = rowhi0;
}

static void
DrawWowTag(AtomFamilyParams *p, const char *tag, MVXY wid)
{
  Disco *D = p->D;
  std::string v;
  Yanse was = D->color;
  MirvakRGB pair[2] = {was[0], was[1]};
  MVBool colored = 0;
  if (TagValue(tag, "color", &v, 50)) {
    MirvakRGB c;
    if (v == "invert") {
      std::swap(pair[0], pair[1]);
      colored = 1;
    } else if (GetColorFromTagAttribute(v.c_str(), &c) == MV_OK) {
      pair[0] = c;
      colored = 1;
    }
    if (colored) D->color = pair;
  }
  if (TagValue(tag, "value", &v)) {
    if (colored && !v.empty() && v.back() == ' ') v.pop_back();
    DrawNestedMarkup(D, p->w, v.c_str(), SOUTH_DRAW | SOUTH_NO_WRAP);
  } else if (FindTagAttributeEquals(tag, "src", nullptr)) {
    DrawPic(D, p->w, tag, wid);
  } else {
    DrawTriangleButton(D, wid, tag);
  }
  D->color = was;
}

/* ---- Clocks ---------------------------------------------------------------------- */

static void
ClockText(const char *tag, std::string *text, MirvakRGB *fore, MirvakRGB *back)
{
  static const MirvakRGB white = MV_RGB(255, 255, 255), red = MV_RGB(255, 0, 0);
  std::string v;
  char buf[64];
  MVBool validTotal = 0;
  *fore = white;
  *back = red;
  if (TagValue(tag, "total", &v, 50)) {
    i64 t;
    if (v.find(':') == std::string::npos || !ClockSeconds(v, 0, &t)) {
      *text = "total=m:s";
      return;
    }
    totalSecs = (i32)std::clamp<i64>(t, 0, INT32_MAX);
    validTotal = 1;
  }
  if (TagValue(tag, "finish", &v, 50)) {
    int h, m;
    if (v.find(':') == std::string::npos || sscanf(v.c_str(), "%d:%d", &h, &m) != 2) {
      *text = "finish=h:m";
      return;
    }
    if (clockStart != 0) {
      struct tm st;
      time_t start = clockStart;
      localtime_r(&start, &st);
      if (h < 12 && st.tm_hour > 12) h += 12;
      if (h == 12 && st.tm_hour == 0) h = 0;
      struct tm fin = st;
      fin.tm_hour = h;
      fin.tm_min = m;
      fin.tm_sec = 0;
      i64 secs = (i64)difftime(mktime(&fin), start);
      if (!validTotal || (secs > 0 && secs < totalSecs)) totalSecs = (i32)std::clamp<i64>(secs, 0, INT32_MAX);
    }
  }
  if (TagValue(tag, "value", &v, 50)) {
    i64 secs;
    if (!ClockSeconds(v, 0, &secs)) {
      *text = "val=m:s or x/y";
      return;
    }
    if (clockStart == 0) {
      *fore = MV_RGB(0x50, 0, 0);
      *back = MV_RGB(0xb0, 0xb0, 0xb0);
    } else {
      secs -= (i64)difftime(time(nullptr), clockStart);
      if (secs > 0) clocksRunning = 1;
      if (secs < 0) secs = 0;
      if (secs > 10) {
        *fore = MV_RGB(0x80, 0, 0);
        *back = MV_RGB(0xc7, 0xc3, 0xc7);
      }
    }
    snprintf(buf, sizeof buf, "%lld:%02lld", (long long)(secs / 60), (long long)(secs % 60));
    *text = buf;
    return;
  }
  *fore = MV_RGB(0, 0, 0x80);
  *back = MV_RGB(0xc7, 0xc3, 0xc7);
  clocksRunning = 1;
  time_t now = time(nullptr);
  if (clockStart != 0 && difftime(now, clockStart) < 1) {
    *text = "Starting";
    return;
  }
  struct tm lt;
  localtime_r(&now, &lt);
  snprintf(buf, sizeof buf, "%d:%02d:%02d", lt.tm_hour, lt.tm_min, lt.tm_sec);
  *text = buf;
}

static void
DrawClockTag(AtomFamilyParams *p, const char *tag, MVXY wid)
{
  Disco *D = p->D;
  std::string text;
  MirvakRGB pair[2];
  ClockText(tag, &text, &pair[0], &pair[1]);
  Yanse was = D->color;
  MVXY x0 = D->x;
  D->color = pair;
  DrawNestedMarkup(D, p->w, text.c_str(), SOUTH_DRAW | SOUTH_NO_WRAP);
  MVXY used = PixelsWideForWenjian(D, p->w, text.c_str());
  if (wid - used >= PwidSpace(D)) DiscoFillXYWH(D, x0 + used, D->y, wid - used, D->rowhi, &pair[1]);
  D->color = was;
  D->x = x0;
}

void
StartInlineClocks(void)
{
  time_t now = time(nullptr);
  if (clockStart != 0 && difftime(now, clockStart) > 2 && !HookConfirm("Start the clocks again?")) return;
  clockStart = now;
  clocksRunning = 1;
  DrawRender()->invalidateClocks();
}

MVBool
InlineClocksAreRunning(MVBoolOp op)
{
  if (op == MV_SET_FALSE || op == MV_SET_TRUE) clocksRunning = op;
  else if (op == MV_TOGGLE) clocksRunning = !clocksRunning;
  return clocksRunning;
}

MVBool
HaveAnyInlineCountdownClocksStarted(void)
{
  return clockStart != 0;
}

void
SouthSetClockStateForTests(i64 startTime, i32 total)
{
  clockStart = (time_t)startTime;
  totalSecs = total;
  clocksRunning = 0;
}

/* ---- One atom ----------------------------------------------------------------------- */

void
DrawAtom(AtomFamilyParams *p, const char *atom, size_t len, AtomFam fam, MVXY wid)
{
  Disco *D = p->D;
  MVBool gray = p->revealCodes && CfgOptionGrayInvisibles(MV_ASK);
  ZiNum c = ZiNumber(atom);

  if (stacksTop && fam != AF_STYLE && fam != AF_FONT && fam != AF_STACK) return;
  if (DrawRender()->invalidatingClocksOnly()) {
    if (fam == AF_CLOCK && D->osWin) {
      MVRect r = {D->x, D->y, wid, D->rowhi};
      plat_window_invalidate(D->osWin, &r);
    }
    return;
  }
  /* tags and stacks are handed on as terminated copies of their bytes */
  std::string tag;
  if (fam != AF_CHAR && fam != AF_BLANK && fam != AF_INVISIBLE) tag.assign(atom, len);
  switch (fam) {
  case AF_CHAR:
    if (gray && (c == 0xA0 || c == 0x200B)) DrawGrayHound(D, '~', wid);
    else DrawC(D, c, wid);
    break;
  case AF_BLANK:
    if (gray) DrawGrayHound(D, c == ' ' ? '*' : c == '\t' ? '+' : c == 0x3000 ? '#' : '_', wid);
    break;
  case AF_INVISIBLE: break;
  case AF_RULE: DrawHorizontalRule(D, wid); break;
  case AF_BUTTON: DrawTriangleButton(D, wid, c == TRIANGLE_ZIN ? nullptr : tag.c_str()); break;
  case AF_PICTURE: DrawPic(D, p->w, tag.c_str(), wid); break;
  case AF_BIG: DrawBig(D, tag.c_str(), wid); break;
  case AF_SKDIG: DrawStrokes()->drawDiagram(D, tag.c_str(), wid); break;
  case AF_DIACRITIC: DrawBaseAndDiacriticString(D, tag.c_str(), wid); break;
  case AF_STYLE: {
    Ubi bit;
    MVBool isEnd;
    if (MatchUbiTag(tag.c_str(), len, &bit, &isEnd)) D->ubi = isEnd ? (Ubi)(D->ubi & ~bit) : (Ubi)(D->ubi | bit);
    break;
  }
  case AF_WOW: DrawWowTag(p, tag.c_str(), wid); break;
  case AF_FONT: DrawFontTag(D, tag.c_str(), atom + len); break;
  case AF_ZDL: DrawZDL(D, tag.c_str(), wid); break;
  case AF_VARIANT: {
    int n;
    ZiNumberLen(atom, &n);
    ZiNum sel = ZiNumber(atom + n);
    if (IsVariantSelector(c)) DrawC(D, c, wid); /* a lone selector shown as a code */
    else DrawCharWithVariantSelector(D, c, IsVariantSelector(sel) ? sel - VARSEL_FIRST : 0, wid);
    break;
  }
  case AF_CLOCK: DrawClockTag(p, tag.c_str(), wid); break;
  case AF_STACK: DrawStack(p, tag.c_str(), wid); break;
  default: break;
  }
}

/* ---- Drawing a parsed row ------------------------------------------------------------- */

struct ParsedRow {
  const char *s;
  AtomOfs *ofs;  /* n + 1 entries */
  MVXY *x;       /* n + 1 entries */
  AtomFam *fam;  /* n entries */
  int n;
  MVBool endedByNewline;
};

/* The first atom whose start is at or after offset o (n when none). */
static int
AtomAtOrAfter(const ParsedRow &r, WjPos o)
{
  int i = 0;
  while (i < r.n && (WjPos)r.ofs[i] < o) i++;
  return i;
}

static void
DrawDecorations(AtomFamilyParams *p, const ParsedRow &r, int i, const char *atom, size_t len)
{
  Disco *D = p->D;
  AtomFam fam = r.fam[i];
  MVXY x0 = r.x[i], wid = r.x[i + 1] - r.x[i];
  MVBool fakeBold = (D->ubi & UBI_BOLD) && CfgOptionFakeBold(MV_ASK) && fam != AF_STACK;
  MVBool boldPasses = fakeBold && (D->bitmap != nullptr || !D->isPrinter);
  if (boldPasses) {
    MVXYi rr = std::max<MVXYi>(2, D->rowhi / 12);
    MVXYi step = (D->isPrinter || rr / 3 == 0) ? 1 : rr / 3;
    MVBool overlap = DrawGlyphAlwaysOverlap(MV_ASK), smooth = CfgOptionSmoothText(MV_ASK);
    DrawGlyphAlwaysOverlap(MV_SET_TRUE);
    CfgOptionSmoothText(MV_SET_FALSE);
    Ubi ubi = D->ubi;
    for (MVXYi off = (1 - rr) / 2; off <= rr / 2; off += step) {
      if (off == 0) continue;
      D->x = x0 + off;
      if (fam != AF_BLANK && fam != AF_STYLE && fam != AF_FONT) DrawAtom(p, atom, len, fam, wid);
    }
    D->ubi = ubi;
    DrawGlyphAlwaysOverlap(overlap);
    CfgOptionSmoothText(smooth);
  }
  MVBool strike = (D->ubi & UBI_STRIKE) && fam != AF_STACK && !stacksTop;
  if (strike) {
    MVXYi t = std::max<MVXYi>(1, D->rowhi / 50) * (fakeBold ? 2 : 1);
    CoCo cc{};
    cc.disco = D;
    cc.color = D->color;
    cc.thickness = t;
    RectFill(x0, D->y + D->rowhi * 19 / 32 - 1 - t / 2, wid, t, &cc);
  }
  Ubi rest = D->ubi;
  if (fakeBold) rest &= (Ubi)~UBI_BOLD;
  if (strike) rest &= (Ubi)~UBI_STRIKE;
  if (rest && !underlineOff) {
    MVXY y = D->y + D->rowhi * 15 / 16 - 1;
    DiscoDrawLine(D, x0, y, x0 + wid - 1, y, D->color);
  }
}

static void
DisplayParsedRow(AtomFamilyParams *p, const ParsedRow &r, u16 flags, const WjPos *highOfs)
{
  Disco *D = p->D;
  MVXY y = D->y;
  const MirvakRGB *before = nullptr;
  Yanse hiPair = nullptr;
  int hiStart = -1, hiEnd = -1;

  if (!(flags & SOUTH_NO_CLEAR) && !DrawRender()->invalidatingClocksOnly()) {
    MVXY end = (flags & SOUTH_CLEAR_TO_MARGIN) ? D->textRightX + 1 : r.x[r.n];
    D->x = r.x[0];
    DrawBlankNoMove(D, end - r.x[0]);
  }
  WjPos rowEnd = r.ofs[r.n];
  if (highOfs && highOfs[0] < highOfs[1] && highOfs[0] <= rowEnd && highOfs[1] > 0) {
    hiStart = AtomAtOrAfter(r, highOfs[0]);
    hiEnd = highOfs[1] > rowEnd ? r.n + 1 : AtomAtOrAfter(r, highOfs[1]);
    MVXY x1 = r.x[hiStart], x2 = hiEnd > r.n ? D->textRightX : r.x[hiEnd];
    if (x2 > D->textRightX || x2 - x1 < 1) {
      hiStart = hiEnd = -1;
    } else {
      hiPair = DiscoSetAFHCColor(D, p->w);
      DiscoFillXYWH(D, x1, y, x2 - x1, D->rowhi, &hiPair[1]);
    }
  }
  MirvakRGB beforePair[2] = {0, 0};
  for (int i = 0; i < r.n; i++) {
    const char *atom = r.s + r.ofs[i];
    size_t len = (size_t)r.ofs[i + 1] - r.ofs[i];
    if (i == hiStart && hiPair) {
      beforePair[0] = D->color[0];
      beforePair[1] = D->color[1];
      before = D->color;
      D->color = hiPair;
    }
    if (i == hiEnd && before) {
      D->color = SamePair(beforePair, hiPair) ? BodyColor() : (Yanse)before;
      before = nullptr;
      if (r.fam[i] == AF_FONT) D->colorWasSaved = 0;
    }
    MVXY wid = r.x[i + 1] - r.x[i];
    if (wid < 0) {
      SorryGenericError("DisplayParsedString wid < 0");
      break;
    }
    if (D->isPrinter && D->bitmap == nullptr)
      DiscoBoldPrinting((D->ubi & UBI_BOLD) && CfgOptionFakeBold(MV_ASK) && r.fam[i] != AF_STACK);
    D->x = r.x[i];
    D->y = y;
    DrawAtom(p, atom, len, r.fam[i], wid);
    D->y = y;
    if (wid > 0) DrawDecorations(p, r, i, atom, len);
  }
  if (D->isPrinter) DiscoBoldPrinting(MV_SET_FALSE);
  if (p->revealCodes && CfgOptionGrayInvisibles(MV_ASK) && r.endedByNewline) {
    MVXY pw = PwidChar(D, 0xB6);
    if (r.x[r.n] + pw <= D->textRightX) {
      Yanse was = D->color;
      if (hiStart == r.n && hiPair) D->color = hiPair;
      D->x = r.x[r.n];
      DrawGrayHound(D, 0xB6, pw);
      D->color = was;
    }
  }
  if (before) D->color = SamePair(beforePair, hiPair) ? BodyColor() : (Yanse)before;
  D->x = r.x[r.n];
  D->y = y;
}

/* ---- The parse ------------------------------------------------------------------------ */

size_t
ParseIntoAtomsAndMaybeDisplay(Disco *D, Wenjian *w, const char *s, u16 flags, const WjPos *highOfs,
                              AtomOfs *ofsArray, MVXY *xArray, AtomOfs *nAtomsP)
{
  AtomOfs ofsLocal[SOUTH_ARRAY_SIZE];
  MVXY xLocal[SOUTH_ARRAY_SIZE];
  AtomFam fam[SOUTH_ARRAY_SIZE];
  uc stackBefore[SOUTH_ARRAY_SIZE]; /* the stack flag before each atom */
  AtomOfs *ofs = ofsArray ? ofsArray : ofsLocal;
  MVXY *x = xArray ? xArray : xLocal;
  AtomFamilyParams p{};
  int n = 0;
  size_t pos = 0;
  MVBool endedByNewline = 0, overflow = 0;

  if (D == nullptr || s == nullptr) {
    if (nAtomsP) *nAtomsP = 0;
    return 0;
  }
  p.D = D;
  p.w = w;
  p.s = s;
  p.revealCodes = RevealCodesOf(w);
  if (!leaveStylesAlone) D->ubi = D->startUbi = 0;
  ofs[0] = 0;
  x[0] = D->x;
  while (s[pos] != 0 && n < SOUTH_MAX_ATOMS) {
    if (s[pos] == '\n' && !(flags & SOUTH_ONE_LINE)) {
      endedByNewline = 1;
      break;
    }
    p.ofs = (AtomOfs)pos;
    p.x = x[n];
    MVBool stackWas = stackFlag;
    AtomFam f = AtomFamily(&p);
    if (pos + p.len > ATOM_OFS_MAX) { /* the atom starts the next row */
      stackFlag = stackWas;
      break;
    }
    if (f == AF_RULE && n > 0 && !(flags & SOUTH_ONE_LINE)) break;
    if (f == AF_DIACRITIC || f == AF_VARIANT) {
      AtomFam prev = n > 0 ? fam[n - 1] : 0;
      if (prev == AF_CHAR || prev == AF_DIACRITIC || prev == AF_VARIANT) {
        /* the mark joins the atom before it, whose width stays */
        if (prev == AF_CHAR || f == AF_VARIANT) fam[n - 1] = f;
        pos += p.len;
        ofs[n] = (AtomOfs)pos;
        continue;
      }
      /* a mark or selector with nothing to join stands as a character */
      f = AF_CHAR;
      p.wid = PwidHanzi(D);
    }
    fam[n] = f;
    stackBefore[n] = (uc)stackWas;
    pos += p.len;
    ofs[n + 1] = (AtomOfs)pos;
    x[n + 1] = (MVXY)std::clamp<i64>((i64)x[n] + p.wid, INT32_MIN, INT32_MAX);
    n++;
    if (n == SOUTH_MAX_ATOMS) {
      overflow = 1;
      break;
    }
    if (x[n] > D->textRightX && !D->isPrinter && !(flags & SOUTH_NO_WRAP)) {
      if (n > 1) overflow = 1;
      break;
    }
  }

  if (overflow) {
    int last = n - 1;
    if (fam[last] == AF_BLANK) {
      fam[last] = AF_INVISIBLE;
      x[n] = x[last];
    } else if (flags & SOUTH_CUT) {
      n--;
    } else if (fam[0] == AF_RULE) {
      n = 1;
    } else {
      int k;
      for (k = n - 1; k >= 2; k--) {
        ZiNum c1 = ZiNumber(s + ofs[k - 1]), c2 = ZiNumber(s + ofs[k]);
        if (BreakAllowed(fam[k - 1], c1, c2, n - k)) break;
      }
      n = k >= 2 ? k : n - 1;
      /* a blank that ends the row takes no room */
      if (fam[n - 1] == AF_BLANK) {
        fam[n - 1] = AF_INVISIBLE;
        x[n] = x[n - 1];
      }
    }
    if (n < last + 1) stackFlag = stackBefore[n];
    endedByNewline = 0;
  }
  size_t next = ofs[n];
  if (s[next] == '\n' && !(flags & SOUTH_ONE_LINE)) {
    next++;
    endedByNewline = 1;
  }
  if (nAtomsP) *nAtomsP = (AtomOfs)n;

  if (!leaveStylesAlone) D->ubi = D->startUbi;
  ParsedRow row = {s, ofs, x, fam, n, endedByNewline};
  if (flags & SOUTH_DRAW) {
    DisplayParsedRow(&p, row, flags, highOfs);
  } else if ((flags & SOUTH_REPLAY_FONTS) && !p.revealCodes) {
    for (int i = 0; i < n; i++)
      if (fam[i] == AF_FONT) {
        std::string tag(s + ofs[i], (size_t)ofs[i + 1] - ofs[i]);
        DrawFontTag(D, tag.c_str(), s + ofs[i + 1]);
      }
  }
  if (!leaveStylesAlone) D->ubi = 0;
  return next;
}

/* ---- Entry points -------------------------------------------------------------------- */

size_t
SouthOne(Disco *D, Wenjian *w, const char *s, u16 flags, const WjPos *highOfs)
{
  return ParseIntoAtomsAndMaybeDisplay(D, w, s, flags, highOfs, nullptr, nullptr, nullptr);
}

size_t
DisplayString(Disco *D, const char *s)
{
  return SouthOne(D, nullptr, s, SOUTH_DRAW, nullptr);
}

size_t
DisplayStringFromWenjian(Disco *D, Wenjian *w, const char *s)
{
  return SouthOne(D, w, s, SOUTH_DRAW, nullptr);
}

size_t
DisplayStringEraseToMargin(Disco *D, Wenjian *w, const char *s, const WjPos *highOfs)
{
  return SouthOne(D, w, s, SOUTH_DRAW | SOUTH_CLEAR_TO_MARGIN, highOfs);
}

size_t
DisplayableLen(Disco *D, Wenjian *w, const char *s)
{
  return SouthOne(D, w, s, SOUTH_REPLAY_FONTS, nullptr);
}

size_t
DisplayStringTruncate(Disco *D, const char *s)
{
  return SouthOne(D, nullptr, s, SOUTH_DRAW | SOUTH_CUT, nullptr);
}

void
DrawStrThisHigh(Disco *D, const char *s, MVXYi height)
{
  if (D == nullptr) return;
  MVXY y0 = D->y;
  MVXYi rowhi0 = D->rowhi;
  if (height <= 25) {
    D->y -= (26 - height) / 2;
    D->rowhi = 26;
  } else {
    D->rowhi = height;
  }
  SouthOne(D, nullptr, s, SOUTH_DRAW | SOUTH_NO_CLEAR, nullptr);
  D->y = y0;
  D->rowhi = rowhi0;
}

void
DrawLabelThisHigh(Disco *D, const char *s, MVXYi height)
{
  if (D == nullptr) return;
  MVXYi keepAscii = D->asciiFixedWidth;
  D->asciiFixedWidth = 0;
  DrawStrThisHigh(D, s, height);
  D->asciiFixedWidth = keepAscii;
}

MVXY
LabelWidthThisHigh(Disco *D, const char *s, MVXYi height)
{
  if (D == nullptr || s == nullptr) return 0;
  MVXYi keepAscii = D->asciiFixedWidth, keepRow = D->rowhi;
  D->asciiFixedWidth = 0;
  D->rowhi = height <= 25 ? 26 : height; /* the row DrawStrThisHigh draws in */
  MVXY w = PixelsWide(D, s);
  D->asciiFixedWidth = keepAscii;
  D->rowhi = keepRow;
  return w;
}

AtomOfs
DisplayStringForEditDialog(Disco *D, const char *s, const WjPos *highOfs, AtomOfs *ofsArray, MVXY *xArray)
{
  AtomOfs n = 0;
  ParseIntoAtomsAndMaybeDisplay(D, nullptr, s, SOUTH_DRAW | SOUTH_ONE_LINE | SOUTH_CLEAR_TO_MARGIN, highOfs, ofsArray,
                                xArray, &n);
  return n;
}

AtomOfs
ParseStringForEditDialog(Disco *D, const char *s, const WjPos *highOfs, AtomOfs *ofsArray, MVXY *xArray)
{
  AtomOfs n = 0;
  ParseIntoAtomsAndMaybeDisplay(D, nullptr, s, SOUTH_ONE_LINE | SOUTH_CLEAR_TO_MARGIN, highOfs, ofsArray, xArray, &n);
  return n;
}

AtomOfs
ParseStringFillOfsXArrays(Disco *D, Wenjian *w, const char *s, AtomOfs *ofsArray, MVXY *xArray)
{
  AtomOfs n = 0;
  ParseIntoAtomsAndMaybeDisplay(D, w, s, 0, nullptr, ofsArray, xArray, &n);
  return n;
}

/* ---- Buttons --------------------------------------------------------------------------- */

int
SouthAtomAt(Disco *D, Wenjian *w, const char *s, MVXY x)
{
  AtomOfs ofs[SOUTH_ARRAY_SIZE];
  MVXY xs[SOUTH_ARRAY_SIZE];
  if (D == nullptr || s == nullptr) return -1;
  NestGuard keep(D);
  AtomOfs n = ParseStringFillOfsXArrays(D, w, s, ofs, xs);
  for (int i = 0; i < n; i++)
    if (xs[i] <= x && x < xs[i + 1]) return i;
  return -1;
}

MVStatus
SouthButtonCommandAt(Disco *D, Wenjian *w, const char *s, MVXY x, char *buf, size_t bufSize, MVBool *triangle)
{
  AtomOfs ofs[SOUTH_ARRAY_SIZE];
  MVXY xs[SOUTH_ARRAY_SIZE];
  if (D == nullptr || s == nullptr || buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  NestGuard keep(D);
  AtomOfs n = ParseStringFillOfsXArrays(D, w, s, ofs, xs);
  for (int i = 0; i < n; i++) {
    if (!(xs[i] <= x && x < xs[i + 1])) continue;
    const char *a = s + ofs[i];
    size_t len = (size_t)ofs[i + 1] - ofs[i];
    std::string atom(a, len);
    if (MatchTag(atom.c_str(), "wow") == len && CopyTagAttributeEquals(atom.c_str(), "cmd", buf, bufSize) > 0) {
      if (triangle) *triangle = 0;
      return MV_OK;
    }
    if (ZiNumber(a) == TRIANGLE_ZIN && len > 4 && a[len - 1] == '|') {
      MirvakStrCpy(buf, std::string(a + 3, len - 4).c_str(), bufSize);
      LegalizeUTF8Termination(buf, strlen(buf));
      if (triangle) *triangle = 1;
      return MV_OK;
    }
    return MV_NOT_OK;
  }
  return MV_NOT_OK;
}

MVStatus
SouthClick(MirvakEvent *e, Disco *D, Wenjian *w, const char *s, MVRow row, MVXY x)
{
  char cmd[3001];
  MVBool triangle = 0;
  MVStatus st = SouthButtonCommandAt(D, w, s, x, cmd, sizeof cmd, &triangle);
  if (st != MV_OK) return st;
  return DrawRender()->pressButton(e, w, cmd, row, triangle);
}
