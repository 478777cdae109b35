/*
** ch_clip.cpp: the clipboard's Rich Text Format reader.
**
** RTF comes from other programs and is outside input: every read checks the
** data's end (its length or a NUL byte), groups nest at most RTF_MAX_DEPTH
** deep (deeper ones are skipped without recursion), font numbers of any
** sign land in one of the 20 font slots, and Unicode escapes that are not
** scalar values become U+FFFD. The reader keeps text, breaks and three
** styles and drops everything else; destinations such as the font table,
** headers and pictures switch output off for the rest of their group.
**
** Style bits: the bits written so far (shared by all groups) and the bits
** each group wants. Before each character written the tags are brought up
** to date (RtfUpdateTextState). Byte escapes decode in the current font's
** character set through the codecs' memory reader.
*/
#include "text/ch_clip.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "text/ch_above.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

enum { RTF_NORMAL = 0, RTF_BOLD = 1, RTF_ITALIC = 2, RTF_UNDERLINE = 4, RTF_SUPERSCRIPT = 8 };
#define RTF_TAG_BITS (RTF_BOLD | RTF_ITALIC | RTF_UNDERLINE)
#define RTF_FONTS 20

/* What each group copies from its parent. */
typedef struct RtfGroup {
  int wanted;   /* style bits this group wants */
  int fallback; /* characters after a Unicode escape to skip */
  int font;     /* 0 .. RTF_FONTS - 1 */
  MVBool output;
} RtfGroup;

/* What all groups share. */
typedef struct RtfState {
  Twxt *t;
  const char *p, *end; /* the data not yet read */
  int written;         /* style bits whose tags are open in t */
  MirvakFileFormat fontSet[RTF_FONTS];
  uc pending[6];       /* a multibyte character's bytes so far */
  int nPending;
  ZiNum highSurrogate; /* waiting for its low half, or 0 */
  MVStatus status;     /* the first failed append */
} RtfState;

static int
Peek(RtfState *st)
{
  return st->p < st->end ? (uc)*st->p : 0;
}

static void
Put(RtfState *st, const char *s, size_t n)
{
  if (st->status == MV_OK && TwxtAppend(st->t, s, (WjPos)n) != MV_OK) st->status = MV_ERR_DISK_FULL;
}

static void
PutStr(RtfState *st, const char *s)
{
  Put(st, s, strlen(s));
}

/* Writes the tags that turn the written styles into the wanted ones. */
static void
RtfUpdateTextState(RtfState *st, int wanted)
{
  int w = st->written & RTF_TAG_BITS;
  if (w == (wanted & RTF_TAG_BITS)) return;
  if (w & RTF_UNDERLINE) PutStr(st, "</u>");
  if (w & RTF_ITALIC) PutStr(st, "</i>");
  if (w & RTF_BOLD) PutStr(st, "</b>");
  if (wanted & RTF_BOLD) PutStr(st, "<b>");
  if (wanted & RTF_ITALIC) PutStr(st, "<i>");
  if (wanted & RTF_UNDERLINE) PutStr(st, "<u>");
  st->written = wanted & RTF_TAG_BITS;
}

static void
PutZinNow(RtfState *st, const RtfGroup *g, ZiNum z)
{
  if (!g->output) return;
  RtfUpdateTextState(st, g->wanted);
  if ((g->wanted & RTF_SUPERSCRIPT) && z >= '0' && z <= '9') z = ConvertDigitToSuperscript(z);
  char mbc[4];
  Put(st, mbc, (size_t)ZinToMBC(z, mbc));
}

/* A high surrogate that no low half followed is written as U+FFFD, as the
** codecs write any lone surrogate. */
static void
EndLoneSurrogate(RtfState *st, const RtfGroup *g)
{
  if (st->highSurrogate == 0) return;
  st->highSurrogate = 0;
  PutZinNow(st, g, 0xFFFD);
}

static void
PutZin(RtfState *st, const RtfGroup *g, ZiNum z)
{
  EndLoneSurrogate(st, g);
  PutZinNow(st, g, z);
}

/* The bytes a character of set ff needs, judged from those pending. */
static int
BytesNeeded(const uc *b, int n, MirvakFileFormat ff)
{
  if (b[0] < 0x80) return 1;
  if (ff == FF_BIG5) return 2;
  if (ff == FF_GB) return n >= 2 && b[1] <= '9' ? 4 : 2;
  return 1;
}

/* Adds a byte of the font's set to the pending character: its code point
** when complete (U+FFFD when it does not decode), 0 while incomplete. */
static ZiNum
RtfAddMBCByte(RtfState *st, int byte, MirvakFileFormat set)
{
  if (st->nPending >= 5) return 0xFFFD; /* cannot happen: no set needs five */
  st->pending[st->nPending++] = (uc)byte;
  st->pending[st->nPending] = 0;
  if (st->nPending < BytesNeeded(st->pending, st->nPending, set)) return 0;
  int len;
  int32_t z = FFGetRAMXlatToUnicode((const char *)st->pending, &len, set);
  if (st->pending[0] == 0 || z <= 0 || len != st->nPending) z = 0xFFFD; /* a NUL byte, or a partial decode */
  st->nPending = 0;
  return (ZiNum)z;
}

static void
PutByteOfFont(RtfState *st, const RtfGroup *g, int byte)
{
  ZiNum z = RtfAddMBCByte(st, byte, st->fontSet[g->font]);
  if (z) PutZin(st, g, z);
}

/* A code point from a "\u" escape. */
static void
PutUnicodeEscape(RtfState *st, const RtfGroup *g, long n)
{
  if (n < 0) n += 65536;
  ZiNum z = (ZiNum)n;
  if (z >= 0xD800 && z <= 0xDBFF) {
    EndLoneSurrogate(st, g);
    st->highSurrogate = z;
    return;
  }
  if (z >= 0xDC00 && z <= 0xDFFF && st->highSurrogate) {
    z = CombineSurrogates((u16)st->highSurrogate, (u16)z);
    st->highSurrogate = 0;
  }
  if (z == 0x2028 || z == 0x2029) z = '\n';
  if (z == 0 || !ZinIsLegal(z)) z = 0xFFFD;
  PutZin(st, g, z);
}

MVBool
TwxtEndsWithNewParagraph(Twxt *t, MVBool del)
{
  WjPos n = TwxtNBytes(t);
  char two[3];
  if (n < 2 || TwxtSetPos(t, n - 2) != MV_OK || TwxtRead(t, two, 2, 3) != 2) return 0;
  if (two[0] != '\n' || two[1] != '\n') return 0;
  if (del && TwxtSetPos(t, n - 2) == MV_OK) TwxtDelete(t, 2);
  return 1;
}

/* Reads a decimal number with an optional sign; none gives 0 with *got 0. */
static long
ReadNumber(RtfState *st, MVBool *got)
{
  MVBool neg = 0;
  long v = 0;
  *got = 0;
  if (Peek(st) == '-') {
    neg = 1;
    st->p++;
  }
  while (Peek(st) >= '0' && Peek(st) <= '9') {
    if (v < 100000000) v = v * 10 + (*st->p - '0');
    st->p++;
    *got = 1;
  }
  return neg ? -v : v;
}

static int
HexValue(int c)
{
  if (c >= '0' && c <= '9') return c - '0';
  c |= 0x20;
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/* "\'" and two hex digits: the byte, or -1 when the digits are not there. */
static int
ReadHexByte(RtfState *st)
{
  int a = HexValue(Peek(st));
  if (a < 0) return -1;
  st->p++;
  int b = HexValue(Peek(st));
  if (b < 0) return a;
  st->p++;
  return a * 16 + b;
}

/* Skips the fallback characters of a Unicode escape. */
static void
SkipFallback(RtfState *st, int count)
{
  while (Peek(st) == ' ' || Peek(st) == '\r' || Peek(st) == '\n') st->p++;
  for (int i = 0; i < count; i++) {
    int c = Peek(st);
    if (c == 0 || c == '{' || c == '}') return;
    if (c == '\\' && st->p + 1 < st->end && st->p[1] == '\'') {
      st->p += 2;
      ReadHexByte(st);
    } else if (c == '\\') return; /* a control word ends the fallback */
    else st->p++;
  }
}

/* A font number "f" or "af" followed by a number of any sign. */
static MVBool
FontWord(const char *w, int *font)
{
  const char *d = w[0] == 'f' ? w + 1 : (w[0] == 'a' && w[1] == 'f') ? w + 2 : nullptr;
  if (d == nullptr) return 0;
  const char *q = d + (*d == '-');
  if (*q < '0' || *q > '9') return 0;
  for (const char *r = q; *r; r++)
    if (*r < '0' || *r > '9') return 0;
  long n = strtol(d, nullptr, 10) % RTF_FONTS;
  *font = (int)(n < 0 ? n + RTF_FONTS : n);
  return 1;
}

static void
ControlWord(RtfState *st, RtfGroup *g, const char *w)
{
  static const char *const destinations[] = {"footnote", "header", "footer", "pict", "info",
                                             "fonttbl", "stylesheet", "colortbl", "*"};
  for (const char *d : destinations)
    if (strcmp(w, d) == 0) {
      g->output = 0;
      return;
    }
  int font;
  if (strcmp(w, "b") == 0) g->wanted |= RTF_BOLD;
  else if (strcmp(w, "i") == 0) g->wanted |= RTF_ITALIC;
  else if (strcmp(w, "b0") == 0) g->wanted &= ~RTF_BOLD;
  else if (strcmp(w, "i0") == 0) g->wanted &= ~RTF_ITALIC;
  else if (strcmp(w, "ul") == 0) g->wanted |= RTF_UNDERLINE;
  else if (strcmp(w, "ul0") == 0 || strcmp(w, "ulnone") == 0) g->wanted &= ~RTF_UNDERLINE;
  else if (strcmp(w, "super") == 0) g->wanted |= RTF_SUPERSCRIPT;
  else if (strcmp(w, "nosupersub") == 0) g->wanted &= ~RTF_SUPERSCRIPT;
  else if (strcmp(w, "pard") == 0) g->wanted = RTF_NORMAL;
  else if (strcmp(w, "par") == 0) {
    if (g->output && !TwxtEndsWithNewParagraph(st->t, 0)) {
      RtfUpdateTextState(st, RTF_NORMAL);
      PutStr(st, "\n\n");
    }
  } else if (strcmp(w, "row") == 0 || strcmp(w, "cell") == 0) {
    if (g->output) {
      RtfUpdateTextState(st, RTF_NORMAL);
      PutStr(st, w[0] == 'r' ? "\n" : "\t");
    }
  } else if (strncmp(w, "fcharset", 8) == 0) {
    long n = strtol(w + 8, nullptr, 10);
    st->fontSet[g->font] = n == 134 ? FF_GB : n == 136 ? FF_BIG5 : n == 77 ? FF_MACROMAN : FF_LATIN1;
  } else if (FontWord(w, &font)) g->font = font;
}

/* After a backslash: one escape or control word. */
static void
Escape(RtfState *st, RtfGroup *g)
{
  int c = Peek(st);
  if (c == 0) return;
  if (c == '\\' || c == '{' || c == '}' || c == '\n') {
    st->p++;
    PutZin(st, g, (ZiNum)c);
    return;
  }
  if (c == '\'') {
    st->p++;
    int b = ReadHexByte(st);
    if (b >= 0) PutByteOfFont(st, g, b);
    return;
  }
  if (c == 'u' && st->p + 1 < st->end && (st->p[1] == '-' || (st->p[1] >= '0' && st->p[1] <= '9'))) {
    st->p++;
    MVBool got;
    long n = ReadNumber(st, &got);
    if (got) {
      PutUnicodeEscape(st, g, n);
      SkipFallback(st, g->fallback);
    }
    return;
  }
  if (c == 'u' && st->p + 2 < st->end && st->p[1] == 'c' && st->p[2] >= '0' && st->p[2] <= '9') {
    st->p += 2;
    MVBool got;
    long n = ReadNumber(st, &got);
    g->fallback = n < 0 ? 0 : n > 16 ? 16 : (int)n;
    if (Peek(st) == ' ') st->p++;
    return;
  }
  char word[40];
  size_t n = 0;
  while ((c = Peek(st)) != 0 && c != ' ' && c != '\n' && c != '\\' && c != '{' && c != '}') {
    if (n + 1 < sizeof word) word[n++] = (char)c;
    st->p++;
  }
  word[n] = 0;
  if (c == ' ' || c == '\n') st->p++;
  ControlWord(st, g, word);
}

/* Skips a group too deep to read, without recursion. */
static void
SkipGroup(RtfState *st)
{
  int depth = 1;
  while (depth > 0 && Peek(st) != 0) {
    int c = (uc)*st->p++;
    if (c == '\\' && Peek(st) != 0) st->p++;
    else if (c == '{') depth++;
    else if (c == '}') depth--;
  }
}

/* Reads one group, up to and including its closing brace. */
static void
ReallyGetRtfClip(RtfState *st, RtfGroup g, int depth)
{
  int c;
  while ((c = Peek(st)) != 0) {
    st->p++;
    if (c == '}') return;
    if (c == '{') {
      if (depth >= RTF_MAX_DEPTH) SkipGroup(st);
      else ReallyGetRtfClip(st, g, depth + 1);
    } else if (c == '\r' || c == '\n') continue;
    else if (c == '\\') Escape(st, &g);
    else if (st->nPending > 0 || c >= 0x80) PutByteOfFont(st, &g, c);
    else PutZin(st, &g, (ZiNum)c);
  }
}

MVStatus
GetRtfClip(Twxt *t, const char *rtf, size_t len)
{
  if (t == nullptr || rtf == nullptr) return MV_ERR_PARAM;
  RtfState st;
  memset(&st, 0, sizeof st);
  st.t = t;
  st.p = rtf;
  st.end = rtf + len;
  st.status = MV_OK;
  RtfGroup g = {RTF_NORMAL, 1, 0, 1};
  while (Peek(&st) != 0) ReallyGetRtfClip(&st, g, 0); /* text after a stray "}" goes on */
  EndLoneSurrogate(&st, &g);
  if (TwxtNBytes(t) > 2) TwxtEndsWithNewParagraph(t, 1);
  RtfUpdateTextState(&st, RTF_NORMAL);
  return st.status;
}

/* ---- The clipboard ------------------------------------------------------- */

namespace {

Twxt *theClipText; /* the clipboard */
Twxt *clipUndoText; /* what the last operation replaced */
struct ClipUndo {
  int kind;
  WjPos r0a, r0b; /* the range the operation changed */
  WjPos r1a, r1b; /* the selection to restore */
} clipUndo;

Twxt *
UndoText(void)
{
  if (clipUndoText == nullptr) clipUndoText = TwxtNew();
  return clipUndoText;
}

/* dst's text becomes src's whole text. */
MVStatus
TwxtCopyAll(Twxt *dst, Twxt *src)
{
  TwxtWipe(dst);
  TwxtSeekStart(src);
  WjPos n = TwxtNBytes(src);
  return n ? TwxtCopy(dst, src, n) : MV_OK;
}

/* Whether the '<' at s[i] begins a tag: a name (a '/' may lead it) ended by
** '>' or white space. */
bool
BeginsTag(const std::string &s, size_t i)
{
  if (i + 1 >= s.size()) return false;
  unsigned char b = (unsigned char)s[i + 1];
  if (b > 0x7E || strchr("-.0123456789", b) || b == 0) return false;
  size_t j = i + 1;
  for (; j < s.size(); j++) {
    unsigned char c = (unsigned char)s[j];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
    if (ispunct(c) && !strchr("-.:_", c) && !(c == '/' && j == i + 1)) break;
  }
  if (j == i + 1 || j >= s.size()) return false;
  return strchr("> \t\n\r", s[j]) != nullptr;
}

} /* namespace */

Twxt *
ClipGetText(void)
{
  if (theClipText == nullptr) theClipText = TwxtNew();
  return theClipText;
}

void
ClipFinish(void)
{
  if (theClipText) TwxtFree(theClipText);
  if (clipUndoText) TwxtFree(clipUndoText);
  theClipText = clipUndoText = nullptr;
  clipUndo = {};
}

WjPos
ClipSize(void)
{
  if (ClipboardMayNeedRefreshing(MV_ASK)) ClipFromOS();
  return TwxtNBytes(ClipGetText());
}

int ClipLastKind(void) { return clipUndo.kind; }

/* StripMarkupCodes, with the removed-codes warning only when warn is set. */
static MVStatus
StripCodes(Twxt *dst, Twxt *src, WjPos length, MVBool keepWow, MVBool keepOther, MVBool warn)
{
  if (dst == nullptr || src == nullptr || length <= 0) return MV_OK;
  std::string s((size_t)length + 1, '\0');
  WjPos got = TwxtRead(src, s.data(), length, length + 1);
  s.resize(got > 0 ? (size_t)got : 0);
  std::string out;
  bool removed = false;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '<' || !BeginsTag(s, i)) {
      out += s[i++];
      continue;
    }
    size_t limit = s.size() - i < 2048 ? s.size() - i : 2048;
    size_t close = s.find('>', i);
    if (close == std::string::npos || close - i >= limit) { /* no end in reach: as it is */
      out.append(s, i, limit);
      i += limit;
      continue;
    }
    std::string tag = s.substr(i, close - i + 1);
    /* a tag of a name the markup does not know is shown as text ("<file>"
    ** in a usage line, a word in angle brackets): it is the user's text */
    bool markup = TagIsMarkup(s.c_str() + i);
    i = close + 1;
    bool wow = MatchTag(tag.c_str(), "wow") != 0;
    if (!markup || (wow ? keepWow : keepOther)) {
      out += tag;
      continue;
    }
    if (wow) {
      std::string value(tag.size() + 1, '\0');
      if (CopyTagAttributeEquals(tag.c_str(), "value", value.data(), value.size()) > 0) out += value.c_str();
    }
    removed = true;
  }
  if (removed && warn && CfgOptionWarnIfCopyingRemovedCodes(MV_ASK))
    SorryGenericWarning2("Codes in <angle brackets> were removed in the copy. You can",
                         "copy with codes by choosing Reveal Codes before copying.");
  return TwxtAppend(dst, out.data(), (WjPos)out.size());
}

MVStatus
StripMarkupCodes(Twxt *dst, Twxt *src, WjPos length, MVBool keepWow, MVBool keepOther)
{
  return StripCodes(dst, src, length, keepWow, keepOther, 1);
}

/* ---- The primary selection ------------------------------------------------ */

/* The selection last offered: its text and range, so that the same
** selection is not offered again at every key and click. */
static Twxt *offeredText;
static WjPos offeredStart = -1, offeredEnd = -1, offeredBytes = -1;

void
ClipOfferSelection(Twxt *t, MVBool keepWow, MVBool keepOther)
{
  WjPos a, b;
  if (t == nullptr || TwxtGetHighlightRange(t, &a, &b) <= 0) return; /* nothing selected: keep what was offered */
  if (t == offeredText && a == offeredStart && b == offeredEnd && TwxtNBytes(t) == offeredBytes) return;
  if (b - a > CLIP_PRIMARY_MAX) return; /* a selection that large is copied, not offered at every move */
  offeredText = t, offeredStart = a, offeredEnd = b, offeredBytes = TwxtNBytes(t);
  Twxt *sel = TwxtNew();
  if (sel == nullptr) return;
  WjPos keep = TwxtGetPos(t);
  TwxtSetPos(t, a);
  MVStatus st = keepWow && keepOther ? TwxtCopy(sel, t, b - a) : StripCodes(sel, t, b - a, keepWow, keepOther, 0);
  TwxtSetPos(t, keep);
  WjPos n = TwxtNBytes(sel);
  std::string text((size_t)n + 1, '\0');
  TwxtSeekStart(sel);
  if (st == MV_OK) text.resize((size_t)TwxtRead(sel, text.data(), n, n + 1));
  TwxtFree(sel);
  if (st == MV_OK) ClipSelectionToOS(text.data(), text.size());
}

MVStatus
ClipCopy(Twxt *t, MVBool keepWow, MVBool keepOther)
{
  WjPos a, b;
  Twxt *clip = ClipGetText(), *undo = UndoText();
  if (t == nullptr || clip == nullptr || undo == nullptr || TwxtGetHighlightRange(t, &a, &b) <= 0) return MV_NOT_OK;
  /* The store may be unable to take the text (a full disk): the clipboard
  ** is kept aside whole first, and a copy that cannot be whole puts it
  ** back, so that no cut-short copy is kept or offered to the desktop. */
  if (TwxtCopyAll(undo, clip) != MV_OK) {
    TwxtWipe(undo);
    SorryDiskFull(3410);
    return MV_ERR_DISK_FULL;
  }
  TwxtWipe(clip);
  WjPos keep = TwxtGetPos(t);
  TwxtSetPos(t, a);
  MVStatus st;
  int kind = keepWow && keepOther ? 7 : keepWow ? 6 : keepOther ? 5 : 4;
  if (kind == 7) st = TwxtCopy(clip, t, b - a);
  else st = StripMarkupCodes(clip, t, b - a, keepWow, keepOther);
  TwxtSetPos(t, keep);
  if (st != MV_OK) {
    /* the old text fits in the blocks the part freed; were it not to, an
    ** empty clipboard is still better than a cut-short one */
    if (TwxtCopyAll(clip, undo) != MV_OK) TwxtWipe(clip);
    SorryDiskFull(3410);
    return MV_ERR_DISK_FULL;
  }
  clipUndo.kind = kind;
  clipUndo.r0a = clipUndo.r1a = a;
  clipUndo.r0b = clipUndo.r1b = b;
  ClipToOS();
  WatchLocalClipboardChanged(t);
  return st;
}

MVStatus
ClipCut(Twxt *t)
{
  WjPos a, b;
  if (t == nullptr || TwxtGetHighlightRange(t, &a, &b) <= 0) return MV_NOT_OK;
  MVStatus st = ClipCopy(t, 1, 1);
  if (st != MV_OK) return st;
  TwxtSetPos(t, a);
  st = TwxtDelete(t, b - a);
  TwxtSetHighlightRange(t, a, a);
  clipUndo = {2, a, a, a, b};
  return st;
}

MVStatus
ClipPaste(Twxt *t)
{
  WjPos a, b;
  if (t == nullptr) return MV_NOT_OK;
  if (ClipboardMayNeedRefreshing(MV_ASK)) ClipFromOS();
  Twxt *clip = ClipGetText(), *undo = UndoText();
  WjPos n = clip ? TwxtNBytes(clip) : 0;
  if (n == 0 || undo == nullptr) return MV_NOT_OK;
  TwxtGetHighlightRange(t, &a, &b);
  TwxtWipe(undo);
  TwxtSetPos(t, a);
  /* The store may be unable to take the text (a full disk): the selection
  ** is kept aside first, and a paste that cannot be whole is taken out
  ** again with the selection put back, so that the text is never left with
  ** part of the clipboard in it. */
  if (b > a && TwxtCopy(undo, t, b - a) != MV_OK) {
    TwxtWipe(undo);
    SorryDiskFull(3411);
    return MV_ERR_DISK_FULL;
  }
  if (b > a) {
    TwxtSetPos(t, a);
    TwxtDelete(t, b - a);
  }
  WjPos without = TwxtNBytes(t);
  TwxtSeekStart(clip);
  MVStatus st = TwxtCopy(t, clip, n);
  if (st != MV_OK) {
    TwxtSetPos(t, a);
    TwxtDelete(t, TwxtNBytes(t) - without);
    TwxtSeekStart(undo);
    MVStatus back = b > a ? TwxtCopy(t, undo, b - a) : MV_OK;
    TwxtSetHighlightRange(t, a, b);
    TwxtSetPos(t, a);
    SorryDiskFull(3412);
    return back == MV_OK ? MV_ERR_DISK_FULL : MV_ERR_WRITE;
  }
  clipUndo = {3, a, a + n, a, b};
  TwxtSetHighlightRange(t, a + n, a + n);
  TwxtSetPos(t, a + n);
  return st;
}

/* After an undo put n bytes back at range 0: range 0 becomes them, range 1
** the selection as it is, and the selection the old range 1. */
static void
AfterUndo(Twxt *t, WjPos n)
{
  WjPos a, b;
  TwxtGetHighlightRange(t, &a, &b);
  WjPos oldA = clipUndo.r1a, oldB = clipUndo.r1b;
  clipUndo.r0b = clipUndo.r0a + n;
  clipUndo.r1a = a;
  clipUndo.r1b = b;
  TwxtSetHighlightRange(t, oldA, oldB);
}

MVStatus
ClipUndoCopy(void)
{
  Twxt *clip = ClipGetText(), *undo = UndoText();
  if (clip == nullptr || undo == nullptr) return MV_NOT_OK;
  TwxtCopyAll(clip, undo);
  TwxtWipe(undo);
  ClipToOS();
  return MV_OK;
}

MVStatus
ClipUndoCut(Twxt *t)
{
  Twxt *clip = ClipGetText();
  if (t == nullptr || clip == nullptr) return MV_NOT_OK;
  WjPos n = TwxtNBytes(clip);
  TwxtSetPos(t, clipUndo.r0a);
  TwxtSeekStart(clip);
  MVStatus st = TwxtCopy(t, clip, n);
  ClipUndoCopy();
  AfterUndo(t, n);
  return st;
}

MVStatus
ClipUndoPaste(Twxt *t)
{
  Twxt *undo = UndoText();
  if (t == nullptr || undo == nullptr) return MV_NOT_OK;
  WjPos n = TwxtNBytes(undo);
  TwxtSetPos(t, clipUndo.r0a);
  MVStatus st = TwxtDelete(t, clipUndo.r0b - clipUndo.r0a);
  TwxtSeekStart(undo);
  if (st == MV_OK && n) st = TwxtCopy(t, undo, n);
  TwxtWipe(undo);
  AfterUndo(t, n);
  return st;
}

MVStatus
ClipRedoCCP(Twxt *t)
{
  if (t == nullptr || clipUndo.kind == 0) return MV_NOT_OK;
  ClipUndo was = clipUndo;
  WjPos a, b;
  TwxtGetHighlightRange(t, &a, &b);
  /* the operation is done again on the range it changed (range 0); the
  ** selection then goes back to where it was when it was undone */
  TwxtSetHighlightRange(t, was.r0a, was.r0b);
  MVStatus st;
  switch (was.kind) {
  case 2: st = ClipCut(t); break;
  case 3: st = ClipPaste(t); break;
  default: st = ClipCopy(t, was.kind == 7 || was.kind == 6, was.kind == 7 || was.kind == 5); break;
  }
  if (st == MV_OK) TwxtSetHighlightRange(t, was.r1a, was.r1b);
  else TwxtSetHighlightRange(t, a, b);
  clipUndo.r1a = a;
  clipUndo.r1b = b;
  return st;
}

MVStatus
ClipCopyWenjianSelection(Wenjian *w)
{
  return w ? ClipCopy(WjText(w), 1, 1) : MV_NOT_OK;
}

/* ---- The format chooser ---------------------------------------------------- */

static const MirvakFileFormat *chooserList; /* the list the open chooser shows */

/* The index of ff in a list ended by 0; 0 when absent. */
static u16
IndexIn(const MirvakFileFormat *list, MirvakFileFormat ff)
{
  for (u16 i = 0; list[i]; i++)
    if (list[i] == ff) return i;
  return 0;
}

static void
ClipboardChosen(u16 index, MVBool checkbox, MirvakEvent *)
{
  SetMirvakClipboardFormatAndDisableUnicode(chooserList[index], checkbox);
}

void
ChooseClipboardFormat(void)
{
  static const char *names[25];
  static u16 value;
  int n = 0;
  chooserList = FFListForClipboard();
  for (; chooserList[n] && n < 25; n++)
    names[n] = chooserList[n] == FF_UNI_BIG ? "Disable non-Unicode clipboard" : FFDescriptionString(chooserList[n], FF_CONTEXT_OPEN_AS);
  MVBool disabled;
  value = IndexIn(chooserList, GetMirvakClipboardFormatAndDisableUnicode(&disabled));
  const MVChoice choice = {
      .prompt = "Clipboard format for cut/copy/paste:",
      .count = n,
      .names = names,
      .value = &value,
      .checkboxPrompt = "Disable Unicode clipboard",
      .checkboxOn = disabled,
      .chosen = ClipboardChosen,
  };
  HookChoose(&choice);
}
