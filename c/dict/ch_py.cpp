/*
** ch_py.cpp: the two tone conversions over a range of a document: tone
** digits to tone marks and tone marks to digits (plain, Latin-1 and TeX);
** the transformations run them behind the progress dialog. They are built
** on the syllable codec (base/ch_pysyl).
**
** No state but constant tables and the TeX pattern compiled once: every call
** may run on the GUI thread or on a transformation's worker thread.
*/
#include "dict/ch_py.h"

#include <cstring>
#include <pcre.h>
#include <string>
#include <unicode/unorm2.h>

#include "base/ch_pymark.h"
#include "base/ch_zinum.h"
#include "shell/ch_prog.h"
#include "shell/ch_show.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

/* ==== Tone digits and tone marks ================================================
**
** Both workers read the source range whole, write into a local buffer that
** is handed to the destination in pieces, and call the progress check after
** every character. The last bytes stay in the buffer until the end, since
** the TeX variant may still move a digit back among them. */

#define DST_FLUSH_AT 65536
#define DST_KEEP 32 /* bytes a digit may still move back over */

typedef struct ToneOut {
  Wenjian *w;
  std::string buf;  /* bytes not yet in the destination */
} ToneOut;

static void
toneOutFlush(ToneOut *o, MVBool all)
{
  size_t n = all ? o->buf.size() : (o->buf.size() > DST_KEEP ? o->buf.size() - DST_KEEP : 0);
  if (!all) n = LegalizeUTF8Position(o->buf.c_str(), n, -1);
  if (n == 0) return;
  WjAppend(o->w, o->buf.data(), (WjPos)n);
  o->buf.erase(0, n);
}

static void
toneOutPut(ToneOut *o, const char *s, size_t n)
{
  o->buf.append(s, n);
  if (o->buf.size() >= DST_FLUSH_AT) toneOutFlush(o, 0);
}

/* The source range as bytes; false when it cannot be read. */
static MVBool
readRange(const PyToneRange *xf, std::string *text)
{
  if (xf == nullptr || xf->wSrc == nullptr || xf->wDst == nullptr || xf->start < 0 || xf->end < xf->start)
    return 0;
  WjPos end = xf->end < WjNBytes(xf->wSrc) ? xf->end : WjNBytes(xf->wSrc);
  if (end <= xf->start) return 1;
  text->resize((size_t)(end - xf->start) + 1);
  if (WjSetPos(xf->wSrc, xf->start) != MV_OK) return 0;
  WjPos got = TwxtRead(WjText(xf->wSrc), &(*text)[0], end - xf->start, end - xf->start + 1);
  text->resize(got > 0 ? (size_t)got : 0);
  return 1;
}

/* ---- Tone digits to tone marks ------------------------------------------------------ */

#define PENDING_SIZE 100

void
DigitsToTones(PyToneRange *xf, ProgressEventInfo *pei)
{
  std::string text;
  if (!readRange(xf, &text)) return;
  ToneOut out = {xf->wDst, std::string()};
  char buf[PENDING_SIZE];
  size_t blen = 0;
  MVBool closed = 0;
  char last = 0; /* the last byte kept */
  size_t i = 0;
  for (; i < text.size(); i++) {
    *xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
    char c = text[i];
    if (closed && strchr("aeoAEO", c) != nullptr && c != 0) buf[blen++] = '\'';
    closed = 0;
    if (c >= '1' && c <= '4') {
      buf[blen] = 0;
      size_t ofs = blen;
      if (AddTone(c - '0', buf, &ofs, blen, PENDING_SIZE) == MV_OK) {
        toneOutPut(&out, buf, strlen(buf));
        blen = 0;
        closed = 1;
        last = c;
        continue;
      }
    } else if ((c == '0' || c == '5') && last != 0 && strchr("aeiouvngAEIOUVNG", last) != nullptr) {
      closed = 1; /* neutral tone: no mark */
      last = c;
      continue;
    }
    if (c == 0) continue;
    buf[blen++] = c;
    last = c;
    if (blen > 75) {
      /* keep a tail for the syllable still being typed */
      size_t k = LegalizeUTF8Position(buf, 50, -1);
      if (k < 24) k = 50;
      toneOutPut(&out, buf, k);
      memmove(buf, buf + k, blen - k);
      blen -= k;
    }
  }
  if (i >= text.size()) *xf->pos = xf->start + (WjPos)text.size();
  toneOutPut(&out, buf, blen);
  toneOutFlush(&out, 1);
}

/* ---- TeX ------------------------------------------------------------------------------ */

const char validTexPinyinRegexp[] =
    "([bpmBPM](i|ie|ia[on]|ing?|u)|[bpmBPM]?([aoAO]|[aeAE]i|[Aa]o|[aeAE]ng?)|[mM][oi]u|[fF]([ao]|ei|ou|[ae]ng?|u)|"
    "[dtnlgkhDTNLGKH]([ae]|a[io]|ou|ang?|eng|uo?|uan|ong)|[dnlghDNLGH]ei|[ngkhNGKH]en|[dtnlDTNL]i(e|ao|an|ng)?|"
    "[dnlDNL]iu|[nlNL](in|iang|v|ve)|[gkhGKH]u([ain]|ai|ang)|[dtDT]ui|[dtlDTL]un|[lL](ia|va?n)|"
    "[jqxJQX](i[aeun]?|ia[on]g?|ing|ue?|ua?n)|([zcsZCS]h?)([aieu]|a[io]|ou|[ae]ng?|u[oi]|ua?n)|"
    "[rR]([ieuIEU]|ao|ou|[ae]ng?|u[oi]|ua?n)|([zsZS]h|[zZ])ei|[zcsZCS]hua(i|ng)?|([zcZC]h|[rzcsRZCS])ong|"
    "[yY]([iaoeu]|a[ion]|ou|in|[aio]ng|ue|ua?n)|[wW]([uao]|[ae]i|[ae]ng?)|[eE]r?|[pP]?[oO]u)[1-4]";

/* The pattern compiled once (and studied, so PCRE can compile it to machine
** code), anchored at both ends of a stretch. Made on first use; C++ makes
** that safe when two workers get there together. */
typedef struct TexPattern {
  pcre *re;
  pcre_extra *extra;
} TexPattern;

static const TexPattern *
texPinyinPattern(void)
{
  static const TexPattern p = [] {
    const char *err = nullptr;
    int errOfs = 0;
    std::string anchored = std::string("^(?:") + validTexPinyinRegexp + ")$";
    TexPattern t = {pcre_compile(anchored.c_str(), 0, &err, &errOfs, nullptr), nullptr};
    if (t.re) t.extra = pcre_study(t.re, PCRE_STUDY_JIT_COMPILE, &err);
    return t;
  }();
  return &p;
}

static MVBool
texStretchMatches(const char *s, size_t len)
{
  const TexPattern *p = texPinyinPattern();
  int ov[30];
  return p->re != nullptr && pcre_exec(p->re, p->extra, s, (int)len, 0, 0, ov, 30) >= 0;
}

/* The digit at the end of s moves back past the letters after backupLimit
** until one of the stretches ending with it is a valid TeX syllable. */
static void
backupDigit(std::string *s, size_t base, size_t backupLimit)
{
  if (s->empty()) return;
  size_t d = s->size() - 1;
  for (;;) {
    for (size_t back = 1; back <= 5 && back <= d - base; back++) {
      size_t st = d - back;
      if (st > backupLimit) continue;
      if (texStretchMatches(s->c_str() + st, back + 1)) return;
    }
    if (d == base || d - 1 <= backupLimit) return;
    std::swap((*s)[d - 1], (*s)[d]);
    d--;
  }
}

void
MaybeBackupToneDigit(MVBool texMode, Wenjian *w, WjPos backupLimit)
{
  if (!texMode || w == nullptr) return;
  WjPos n = WjNBytes(w), from = n > 16 ? n - 16 : 0;
  if (backupLimit < from) return;
  std::string tail((size_t)(n - from) + 1, 0);
  WjSetPos(w, from);
  WjPos got = TwxtRead(WjText(w), &tail[0], n - from, n - from + 1);
  if (got != n - from) return;
  tail.resize((size_t)got);
  std::string before = tail;
  backupDigit(&tail, 0, (size_t)(backupLimit - from));
  if (tail != before) {
    WjSetPos(w, from);
    WjReplace(w, tail.data(), n - from, n - from);
  }
}

static void
romanianComma(std::string *s, char letter)
{
  *s += "\\makebox[0pt]{\\raisebox{-0.3ex}[0pt][0pt]{\\kern ";
  *s += letter == 'S' ? "1.2" : letter == 'T' ? "1.5" : "0.8";
  *s += "ex ,}}";
  *s += letter;
}

void
TeXRomanianCommaHack(Wenjian *wDst, char letter)
{
  std::string s;
  romanianComma(&s, letter);
  WjAppendStr(wDst, s.c_str());
}

/* Greek letters by their base letter, U+0391..U+03C9. */
static const char *const greekTex[57] = {
    "$A$", "$B$", "$\\Gamma$", "$\\Delta$", "$E$", "$Z$", "$H$", "$\\Theta$", "$I$", "$K$", "$\\Lambda$", "$M$",
    "$N$", "$\\PYdeactivate\\Xi\\PYactivate$", "$O$", "$\\PYdeactivate\\Pi\\PYactivate$", "$P$", nullptr,
    "$\\Sigma$", "$T$", "$\\Upsilon$", "$\\Phi$", "$X$", "$\\Psi$", "$\\Omega$", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "$\\alpha$", "$\\beta$", "$\\gamma$", "$\\delta$", "$\\epsilon$",
    "$\\zeta$", "$\\eta$", "$\\theta$", "$\\iota$", "$\\kappa$", "$\\lambda$", "$\\PYdeactivate\\mu\\PYactivate$",
    "$\\PYdeactivate\\nu\\PYactivate$", "$\\PYdeactivate\\xi\\PYactivate$", "$o$",
    "$\\PYdeactivate\\pi\\PYactivate$", "$\\rho$", "$\\varsigma$", "$\\sigma$", "$\\tau$", "$\\upsilon$",
    "$\\phi$", "$\\PYdeactivate\\chi\\PYactivate$", "$\\psi$", "$\\omega$",
};

/* The base letter of a Greek letter with tonos, dialytika or the marks of
** the extended block; 0 for anything else. */
static ZiNum
greekBase(ZiNum z)
{
  static const struct { ZiNum from, base; } tonos[] = {
      {0x386, 0x391}, {0x388, 0x395}, {0x389, 0x397}, {0x38A, 0x399}, {0x38C, 0x39F}, {0x38E, 0x3A5},
      {0x38F, 0x3A9}, {0x390, 0x3B9}, {0x3AA, 0x399}, {0x3AB, 0x3A5}, {0x3AC, 0x3B1}, {0x3AD, 0x3B5},
      {0x3AE, 0x3B7}, {0x3AF, 0x3B9}, {0x3B0, 0x3C5}, {0x3CA, 0x3B9}, {0x3CB, 0x3C5}, {0x3CC, 0x3BF},
      {0x3CD, 0x3C5}, {0x3CE, 0x3C9}, {0x2129, 0x3B9},
  };
  /* the letters with marks first: U+03AA..U+03B0 lie inside the plain run */
  for (auto &t : tonos)
    if (t.from == z) return t.base;
  if (z >= 0x391 && z <= 0x3C9) return z;
  if (z >= 0x1F00 && z <= 0x1FFC) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&err);
    UChar dec[8];
    if (U_FAILURE(err)) return 0;
    int32_t n = unorm2_getDecomposition(nfd, (UChar32)z, dec, 8, &err);
    if (U_FAILURE(err) || n < 1) return 0;
    ZiNum b = dec[0];
    return (b >= 0x391 && b <= 0x3C9) ? b : 0;
  }
  return 0;
}

/* The TeX form of a character, or null when it is written unchanged. */
static const char *
texFor(ZiNum z)
{
  static const struct { ZiNum z; const char *tex; } table[] = {
      {0xB5, "$\\PYdeactivate\\mu\\PYactivate$"}, {0x3BC, "$\\PYdeactivate\\mu\\PYactivate$"},
      {0xF0, "\\textipa{D}"},
      {0x106, "\\'{C}"}, {0x107, "\\'{c}"}, {0x10C, "\\v{C}"}, {0x10D, "\\v{c}"}, {0x10E, "\\v{D}"},
      {0x139, "\\'{L}"}, {0x13A, "\\'{l}"}, {0x141, "\\L{}"}, {0x142, "\\l{}"}, {0x14B, "\\textipa{N}"},
      {0x152, "\\OE{}"}, {0x153, "\\oe{}"}, {0x154, "\\'{R}"}, {0x155, "\\'{r}"}, {0x158, "\\v{R}"},
      {0x159, "\\v{r}"}, {0x15A, "\\'{S}"}, {0x15B, "\\'{s}"}, {0x15F, "\\c{s}"}, {0x160, "\\v{S}"},
      {0x161, "\\v{s}"}, {0x163, "\\c{t}"}, {0x164, "\\v{T}"}, {0x179, "\\'{Z}"}, {0x17A, "\\'{z}"},
      {0x17B, "\\.{Z}"}, {0x17C, "\\.{z}"}, {0x17D, "\\v{Z}"}, {0x17E, "\\v{z}"},
      {0x250, "\\textipa{5}"}, {0x251, "\\textipa{A}"}, {0x252, "\\textipa{6}"}, {0x254, "\\textipa{O}"},
      {0x258, "\\textipa{9}"}, {0x259, "\\textipa{@}"}, {0x25B, "\\textipa{E}"}, {0x25C, "\\textipa{3}"},
      {0x261, "\\textipa{g}"}, {0x265, "\\textipa{4}"}, {0x266, "\\textipa{H}"}, {0x268, "\\textipa{1}"},
      {0x26A, "\\textipa{I}"}, {0x26F, "\\textipa{W}"}, {0x271, "\\textipa{M}"}, {0x275, "\\textipa{8}"},
      {0x278, "\\textipa{F}"}, {0x279, "\\textipa{\\textturnr{}}"}, {0x27E, "\\textipa{R}"},
      {0x281, "\\textipa{K}"}, {0x283, "\\textipa{S}"}, {0x289, "\\textipa{0}"}, {0x28A, "\\textipa{U}"},
      {0x28B, "\\textipa{V}"}, {0x28C, "\\textipa{2}"}, {0x28E, "\\textipa{L}"}, {0x28F, "\\textipa{Y}"},
      {0x292, "\\textipa{Z}"}, {0x294, "\\textipa{P}"}, {0x295, "\\textipa{Q}"}, {0x2C8, "\\textipa{\"}"},
      {0x2CC, "\\textipa{\\textsecstress{}}"}, {0x2D0, "\\textipa{:}"}, {0x2D1, "\\textipa{;}"},
  };
  for (auto &t : table)
    if (t.z == z) return t.tex;
  ZiNum g = greekBase(z);
  return g ? greekTex[g - 0x391] : nullptr; /* null for the unassigned U+03A2 */
}

/* ---- Tone marks to tone digits ------------------------------------------------------- */

static inline MVBool
isPlainVowel(ZiNum c)
{
  return c < 0x80 && c != 0 && strchr("aeiouAEIOUvV", (int)c) != nullptr;
}

/* The state of one run of tone marks to digits. */
typedef struct ToneToDigitRun {
  ToneOut out;
  MVBool texMode, latinOne;
  int pending;         /* 0, or the tone waiting for its digit */
  char held[2];        /* a letter held back: 'n', 'g' or 'r' in its case, or 0 */
  size_t markAt;       /* buffer index of the letter that carried the mark */
  MVBool markOnN;      /* that letter was an n (ňg: the digit goes after the g) */
} ToneToDigitRun;

static void
putDigit(ToneToDigitRun *r)
{
  char d = (char)('0' + r->pending);
  r->pending = 0;
  toneOutPut(&r->out, &d, 1);
  if (r->texMode) backupDigit(&r->out.buf, 0, r->markAt);
}

static void
putHeld(ToneToDigitRun *r)
{
  if (r->held[0]) toneOutPut(&r->out, r->held, 1);
  r->held[0] = 0;
}

/* With a tone pending, the character c decides where the digit goes; true
** when c has been written and needs no further handling. c 0 is the end. */
static MVBool
placePendingDigit(ToneToDigitRun *r, ZiNum c)
{
  MVBool vowelOrMarked = isPlainVowel(c) || (c >= 0x80 && UniPyChar(c, nullptr) != 0);
  char h = r->held[0];
  if (h == 0) {
    std::string &b = r->out.buf;
    char just = b.empty() ? 0 : b.back();
    if (c == 'n' || c == 'N' || ((c == 'g' || c == 'G') && r->markOnN)) {
      r->held[0] = (char)c;
      return 1;
    }
    if ((c == 'r' || c == 'R') && (just == 'e' || just == 'E') &&
        !(b.size() >= 2 && ((b[b.size() - 2] | 0x20) >= 'a' && (b[b.size() - 2] | 0x20) <= 'z'))) {
      r->held[0] = (char)c;
      return 1;
    }
    if (isPlainVowel(c) && (char)c != just) {
      char v = (char)c;
      toneOutPut(&r->out, &v, 1);
      putDigit(r);
      return 1;
    }
    putDigit(r);
    return 0;
  }
  if ((h == 'n' || h == 'N') && (c == 'g' || c == 'G')) {
    putHeld(r);
    r->held[0] = (char)c;
    return 1;
  }
  /* a held n, g or r: before a vowel it begins the next syllable */
  if (vowelOrMarked) {
    putDigit(r);
    putHeld(r);
  } else {
    putHeld(r);
    putDigit(r);
  }
  return 0;
}

/* Writes c as the variant wants it, making a tone pending for a marked letter. */
static void
writeToneChar(ToneToDigitRun *r, ZiNum c, const char *src, int len)
{
  int tone = 0;
  char base = c >= 0x80 ? UniPyChar(c, &tone) : 0;
  if (base) {
    char lb = (char)(base | 0x20);
    MVBool latinShows = (tone == 2 || tone == 4) ? strchr("aeiou", lb) != nullptr : (tone == 0 && lb == 'v');
    if (!(r->latinOne && latinShows)) {
      toneOutPut(&r->out, &base, 1);
      if (tone) {
        r->pending = tone;
        r->markAt = r->out.buf.size() - 1;
        r->markOnN = lb == 'n';
      }
      return;
    }
  }
  if (c == ZI_BAD) {
    toneOutPut(&r->out, src, (size_t)len); /* malformed bytes pass through as they are */
    return;
  }
  if (r->texMode) {
    if (c >= 0x218 && c <= 0x21B) {
      std::string s;
      romanianComma(&s, "SsTt"[c - 0x218]);
      toneOutPut(&r->out, s.data(), s.size());
      return;
    }
    const char *tex = texFor(c);
    if (tex) {
      toneOutPut(&r->out, tex, strlen(tex));
      return;
    }
  }
  char mbc[4];
  int n = ZinToMBC(c, mbc);
  toneOutPut(&r->out, mbc, (size_t)n);
}

void
TonesToDigits(PyToneRange *xf, const ToneToDigitInfo *info, ProgressEventInfo *pei)
{
  std::string text;
  if (!readRange(xf, &text)) return;
  ToneToDigitRun r;
  r.out.w = xf->wDst;
  r.texMode = info ? info->texMode : 0;
  r.latinOne = info ? info->latinOne : 0;
  r.pending = 0;
  r.held[0] = r.held[1] = 0;
  r.markAt = 0;
  r.markOnN = 0;
  const char *stops = info ? info->stopCharacters : nullptr;
  const char *s = text.c_str();
  size_t i = 0, n = text.size();
  while (i < n) {
    *xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
    int len = 1;
    ZiNum c = (uc)s[i] < 0x80 ? (ZiNum)(uc)s[i] : ZiNumberLen(s + i, &len);
    if (len < 1) len = 1;
    if (stops && (c > 0x1FFF || (c <= 0xFF && c != 0 && strchr(stops, (int)c) != nullptr))) break;
    i += (size_t)len;
    if (c == 0x0320 || c == 0x0323) continue; /* tone-change marks */
    ZiNum plain = c >= 0x80 ? VowelWithDotBelow(c) : ZI_NONE;
    if (plain != ZI_NONE) {
      c = plain;
      if ((c == 'u' || c == 'U') && i + 1 < n && (uc)s[i] == 0xCC && (uc)s[i + 1] == 0x88) {
        c = c == 'u' ? 'v' : 'V'; /* a dotted u with a diaeresis */
        i += 2;
      }
    }
    int mark = c >= 0x80 ? PinyinDiacritic(c) : 0;
    if (mark) {
      if (r.pending == 0 && !r.out.buf.empty()) {
        r.pending = mark;
        r.markAt = r.out.buf.size() - 1;
        r.markOnN = (r.out.buf.back() | 0x20) == 'n';
      }
      continue;
    }
    if (r.pending && placePendingDigit(&r, c)) continue;
    if (c == 0) continue;
    writeToneChar(&r, c, s + i - len, len);
  }
  if (i >= n) *xf->pos = xf->start + (WjPos)n;
  if (r.pending) placePendingDigit(&r, 0);
  putHeld(&r);
  toneOutFlush(&r.out, 1);
}
