/*
** ch_xform_text.cpp: the transformations that rewrite text character by
** character or line by line (compatible characters, [U+] and &#; codes,
** private-use hexagrams, tone change notation, tone digits and tone marks
** through the pinyin codec, NFC and NFD, bopomofo, Braille), and the script
** transformation, which hands the range to the
** user's own Perl or Python script.
**
** Part of the ch_xform module: every worker runs through XformWrapper over
** the run's XformOptions and writes through an XfOut.
**
** The script is outside input as much as the text: it runs as an argument
** vector {interpreter, script} without a shell, its input and output are
** private temporary files in the data folder, deleted on every path, and
** Cancel kills its whole process group.
*/
#include "convert/ch_cnvrt.h"
#include "convert/ch_xform_int.h"

#include "base/ch_cfg.h"
#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "dict/ch_icu.h"
#include "dict/ch_pin.h"
#include "dict/ch_py.h"
#include "shell/ch_dilog.h"
#include "shell/ch_prog.h"
#include "shell/ch_vis.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

#include <cstdio>
#include <cstring>
#include <string>

/* ---- Decoding and encoding code points --------------------------------------------- */

typedef struct DecodeInfo {
  char openShut[2];         /* "[]" or "&;" */
  TransformationCode num;
} DecodeInfo;

/* The value of the digits at p (hex or decimal, at most maxDigits) when
** they are directly followed by shut; -1 otherwise. *used gets the bytes. */
static long
readCode(const char *p, size_t n, MVBool hex, size_t maxDigits, char shut, size_t *used)
{
  unsigned long v = 0;
  size_t k = 0;
  for (; k < n && k < maxDigits; k++) {
    char c = p[k];
    int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = v * (hex ? 16 : 10) + (unsigned long)d;
  }
  if (k == 0 || k >= n || p[k] != shut) return -1;
  *used = k + 1;
  return (long)v;
}

static void
decodeInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  DecodeInfo *di = (DecodeInfo *)xf->foo;
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  char open = di->openShut[0], shut = di->openShut[1];
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] != open) {
      const char *next = (const char *)memchr(t.data() + i, open, t.size() - i);
      size_t stop = next ? (size_t)(next - t.data()) : t.size();
      XfPut(&out, t.data() + i, stop - i);
      i = stop;
    } else {
      const char *p = t.data() + i;
      size_t left = t.size() - i, used = 0;
      long v = -1;
      if (di->num == MTC_DECODE_UPLUS) {
        if (left > 3 && memcmp(p, "[U+", 3) == 0) v = readCode(p + 3, left - 3, 1, 7, shut, &used), used += 3;
      } else if (left > 2 && p[1] == '#') {
        if (left > 3 && (p[2] == 'x' || p[2] == 'X')) v = readCode(p + 3, left - 3, 1, 7, shut, &used), used += 3;
        else v = readCode(p + 2, left - 2, 0, 8, shut, &used), used += 2;
      }
      ZiNum z = v > 0 ? (ZiNum)v : 0;
      if (z != 0 && ZinIsNoncharacter(z) && CfgOptionReplaceNoncharacters(MV_ASK)) z = 0xFFFD;
      if (z != 0 && ZinIsLegal(z)) {
        XfPutZin(&out, z);
        i += used;
      } else {
        XfPut(&out, p, 1);
        i++;
      }
    }
    xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
  }
  XfFlush(&out);
}

static void
decodeWhatever(XformOptions *xf, const char *openShut, const char *progMsg)
{
  DecodeInfo di = {{openShut[0], openShut[1]}, xf->num};
  xf->foo = &di;
  XformWrapper(xf, progMsg, decodeInner);
  xf->foo = nullptr;
  InvalidateVindo(xf->wDst);
}

typedef struct EncodeInfo {
  const char *fmt;
  MVBool encodeEvenAscii;
  MVBool interleave;
} EncodeInfo;

static void
encodeInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  EncodeInfo *ei = (EncodeInfo *)xf->foo;
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  char buf[40];
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum z = XfZinAt(t, i, &len);
    size_t whole = (size_t)len;
    ZiNum var = 0;
    if (i + whole < t.size()) {
      int l2;
      ZiNum v = XfZinAt(t, i + whole, &l2);
      if (v > 0xF0000 && v < 0xF0000 + 0x100) {
        var = v;
        whole += (size_t)l2;
      }
    }
    if (z > 0x7E || (ei->encodeEvenAscii && z != '\n')) {
      if (ei->interleave) XfPut(&out, t.data() + i, whole);
      snprintf(buf, sizeof buf, ei->fmt, (unsigned long)z);
      XfPutStr(&out, buf);
      if (var) {
        snprintf(buf, sizeof buf, ei->fmt, (unsigned long)var);
        XfPutStr(&out, buf);
      }
    } else {
      XfPut(&out, t.data() + i, whole);
    }
    i += whole;
    xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
  }
  XfFlush(&out);
}

void
XformEncode(XformOptions *xf, const char *fmt, const char *progMsg)
{
  EncodeInfo ei = {fmt, xf->shift, xf->num == MTC_INTERLEAVE_ENCODE_XFORM};
  xf->foo = &ei;
  XformWrapper(xf, progMsg, encodeInner);
  xf->foo = nullptr;
  InvalidateVindo(xf->wDst);
}

/* ---- One character at a time ---------------------------------------------------------- */

static ZiNum
compatibleZin(ZiNum z)
{
  z = FFXlatCompatible(z);
  z = FFXlatCompatibleKangxiRadical(z);
  VarSel var = 0;
  u16 depth = 0;
  ZiNum m = z;
  if (ZinIsCJK(z) && IsCloneGetMasterZinVar(&m, &var, 1, &depth)) z = m;
  return z;
}

static ZiNum
guaZin(ZiNum z)
{
  if (z >= 0xF000 && z <= 0xF03F) {
    ZiNum h = NewHexagramFromOld(z);
    return h ? h : z;
  }
  if (z == 0xEFA0) return 0x268A;
  if (z == 0xEFA1) return 0x268B;
  return z;
}

typedef ZiNum (*ZinMapFn)(ZiNum z);

static void
mapInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  ZinMapFn fn = (ZinMapFn)xf->foo;
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum z = XfZinAt(t, i, &len);
    if (z < 0x80) XfPut(&out, t.data() + i, 1);
    else XfPutZin(&out, fn(z));
    i += (size_t)len;
    xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
  }
  XfFlush(&out);
}

/* ---- Line by line: tone change notation and normalisation ------------------------------ */

typedef struct XFormUnormInfo {
  int uNorm;      /* 4 NFC, 2 NFD; 0 removes tone change notation */
  MVStatus status;
} XFormUnormInfo;

static void
lineInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  XFormUnormInfo *ui = (XFormUnormInfo *)xf->foo;
  std::string t;
  if (!XfReadRange(xf, &t)) {
    ui->status = MV_ERR_READ;
    return;
  }
  XfOut out;
  XfOutInit(&out, xf->wDst);
  ExtenStr es;
  InitializeExtenStr(&es);
  for (size_t i = 0; i < t.size();) {
    const char *nl = (const char *)memchr(t.data() + i, '\n', t.size() - i);
    size_t n = nl ? (size_t)(nl - t.data() - i) + 1 : t.size() - i;
    std::string line = t.substr(i, n);
    MVStatus st = CopyToExtenStr(&es, line.c_str());
    if (st == MV_OK) st = ui->uNorm == 0 ? RemoveToneChangeNotationX(&es)
                                         : NormalizeStringToNFX(&es, ui->uNorm == 4 ? MV_NFC : MV_NFD);
    if (st != MV_OK) {
      ui->status = st;
      if (ui->uNorm == 0) SorryGenericWarning("Failure removing tone change notation (RemoveToneChangeNotationX)");
      break;
    }
    XfPutStr(&out, es.s);
    i += n;
    xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
  }
  FreeExtenStr(&es);
  XfFlush(&out);
  if (out.status != MV_OK && ui->status == MV_OK) {
    ui->status = out.status;
    if (ui->uNorm == 0) SorryGenericWarning("Failure removing tone change notation (WjAppendStr)");
  }
}

MVStatus
XformUnormX(XformOptions *xf, int uNorm)
{
  if (xf == nullptr || xf->wDst == nullptr) return MV_ERR_PARAM;
  XFormUnormInfo ui = {uNorm, MV_OK};
  xf->foo = &ui;
  MVBool progress = xf->doProgress;
  XformWrapper(xf, uNorm == 2 ? "Transforming to NFD..." : "Transforming to NFC...", lineInner);
  xf->foo = nullptr;
  if (progress) InvalidateVindo(xf->wDst);
  if (ui.status != MV_OK) SorryGenericWarning("MTC Failure in Unicode Normalization");
  return ui.status;
}

MVStatus
XformUnormXZero(Wenjian *wSrc, Wenjian *wDst, int uNorm)
{
  if (wSrc == nullptr || wDst == nullptr) return MV_NOT_OK;
  XformOptions xf = {wSrc, wDst, 0, WjNBytes(wSrc), 0, nullptr, 0, 0, uNorm == 2 ? MTC_NORMALIZE_NFD : MTC_NORMALIZE_NFC};
  return XformUnormX(&xf, uNorm);
}

/* ---- Bopomofo ------------------------------------------------------------------------------ */

static void
bopomofoInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  for (size_t i = 0; i < t.size();) {
    size_t lineLeft = t.size() - i;
    const char *nl = (const char *)memchr(t.data() + i, '\n', lineLeft);
    if (nl) lineLeft = (size_t)(nl - t.data()) - i;
    size_t look = lineLeft < 29 ? lineLeft : 29;
    size_t ofs = 0, lens[FIND_PINYIN_MAX];
    PySyl spy[FIND_PINYIN_MAX];
    char bpmf[64];
    if (look > 0 && FindPinyin(t.data() + i, look, &ofs, lens, spy) > 0 && ofs == 0 && lens[0] > 0 &&
        GetBopomofo(bpmf, spy[0]) == MV_OK) {
      XfPutStr(&out, bpmf);
      i += lens[0];
    } else {
      /* a syllable without a spelling, or no syllable: copied as it is */
      int len;
      XfZinAt(t, i, &len);
      XfPut(&out, t.data() + i, (size_t)len);
      i += (size_t)len;
    }
    xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
  }
  XfFlush(&out);
}

/* ---- Braille ---------------------------------------------------------------------------------- */

/* North American Braille ASCII for the cells U+2800..U+283F. */
static const char brailleAscii[65] = " A1B'K2L@CIF/MSP\"E3H9O6R^DJG>NTQ,*5<-U8V.%[$+X!&;:4\\0Z7(_?W]#Y)=";

ZiNum
BrailleAscii2Unicode(int c)
{
  if (c >= 'a' && c <= 'z') c -= 32;
  for (int i = 0; i < 64; i++)
    if (brailleAscii[i] == c) return 0x2800 + (ZiNum)i;
  return (ZiNum)c;
}

typedef struct BrailleFinal {
  const char *spell;
  ZiNum cell;
} BrailleFinal;

static const BrailleFinal brailleFinals[] = {
    {"ai", 0x282A},   {"ang", 0x2826},  {"an", 0x2827},   {"ao", 0x2816},  {"a", 0x2814},    {"ei", 0x282E},
    {"eng", 0x283C},  {"en", 0x2834},   {"er", 0x2817},   {"e", 0x2822},   {"iang", 0x282D}, {"ian", 0x2829},
    {"iao", 0x281C},  {"ia", 0x282B},   {"ie", 0x2811},   {"ing", 0x2821}, {"in", 0x2823},   {"iong", 0x2839},
    {"iu", 0x2833},   {"i", 0x280A},    {"ong", 0x2832},  {"ou", 0x2837},  {"o", 0x2822},    {"uai", 0x283D},
    {"uang", 0x2836}, {"uan", 0x283B},  {"ua", 0x283F},   {"ui", 0x283A},  {"un", 0x2812},   {"uo", 0x2815},
    {"u", 0x2825},    {"van", 0x282F},  {"ve", 0x283E},   {"vn", 0x2838},  {"v", 0x282C},    {"wai", 0x283D},
    {"wang", 0x2836}, {"wan", 0x283B},  {"wa", 0x283F},   {"wei", 0x283A}, {"weng", 0x2832}, {"wen", 0x2812},
    {"wo", 0x2815},   {"wu", 0x2825},   {"yang", 0x282D}, {"yan", 0x2829}, {"yao", 0x281C},  {"ya", 0x282B},
    {"ye", 0x2811},   {"ying", 0x2821}, {"yin", 0x2823},  {"yi", 0x280A},  {"yo", 0x2822},   {"yong", 0x2839},
    {"you", 0x2833},  {"yuan", 0x282F}, {"yue", 0x283E},  {"yun", 0x2838}, {"yu", 0x282C},
};

static MVBool
startsWithCI(const char *p, const char *s)
{
  for (; *s; s++, p++)
    if (*p == 0 || (*p | 0x20) != *s) return 0;
  return 1;
}

size_t
BrailleSyllable(const char **pp, ZiNum *cells)
{
  static const struct {
    const char *ini;
    ZiNum cell;
  } initials[] = {{"zh", 0x280C}, {"ch", 0x281F}, {"sh", 0x2831}, {"b", 0x2803}, {"p", 0x280F}, {"m", 0x280D},
                  {"f", 0x280B},  {"d", 0x2819},  {"t", 0x281E},  {"n", 0x281D}, {"l", 0x2807}, {"g", 0x281B},
                  {"j", 0x281B},  {"k", 0x2805},  {"q", 0x2805},  {"h", 0x2813}, {"x", 0x2813}, {"r", 0x281A},
                  {"z", 0x2835},  {"c", 0x2809},  {"s", 0x280E}};
  const char *p = *pp;
  size_t n = 0;
  char ini = 0;
  MVBool sibilant = 0;
  for (auto &in : initials)
    if (startsWithCI(p, in.ini)) {
      cells[n++] = in.cell;
      ini = (char)(p[0] | 0x20);
      sibilant = strchr("zcsr", ini) != nullptr;
      p += strlen(in.ini);
      break;
    }
  if (ini == 'd' && (p[0] | 0x20) == 'e' && !((p[1] | 0x20) >= 'a' && (p[1] | 0x20) <= 'z')) {
    p++; /* "de" alone is the single cell of d */
  } else {
    char uBuf[8];
    const char *f = p;
    if ((ini == 'j' || ini == 'q' || ini == 'x') && (p[0] | 0x20) == 'u') {
      /* after j, q and x a written u is ü */
      size_t k = 0;
      uBuf[k++] = 'v';
      for (size_t j = 1; j < 5 && p[j]; j++) uBuf[k++] = p[j];
      uBuf[k] = 0;
      f = uBuf;
    }
    const BrailleFinal *hit = nullptr;
    for (auto &bf : brailleFinals)
      if (startsWithCI(f, bf.spell)) {
        hit = &bf;
        break;
      }
    if (hit == nullptr) return 0;
    if (!(sibilant && strcmp(hit->spell, "i") == 0)) cells[n++] = hit->cell;
    p += strlen(hit->spell);
  }
  if (n == 0) return 0;
  if (*p >= '1' && *p <= '4') {
    static const ZiNum tones[4] = {0x2801, 0x2802, 0x2804, 0x2806};
    cells[n++] = tones[*p - '1'];
    p++;
  }
  *pp = p;
  return n;
}

static MVBool
braillePunct(ZiNum z, XfOut *o)
{
  static const struct {
    ZiNum a, b;
    const char *cells;
  } punct[] = {{'!', 0xFF01, "\xE2\xA0\xB0\xE2\xA0\x82"}, {'(', 0xFF08, "\xE2\xA0\xB0\xE2\xA0\x84"},
               {')', 0xFF09, "\xE2\xA0\xA0\xE2\xA0\x86"}, {',', 0xFF0C, "\xE2\xA0\x90"},
               {'-', 0xFF0D, "\xE2\xA0\xA0\xE2\xA0\xA4"}, {'.', 0x3002, "\xE2\xA0\x90\xE2\xA0\x86"},
               {':', 0xFF1A, "\xE2\xA0\x92"},             {';', 0xFF1B, "\xE2\xA0\xB0"},
               {'[', 0xFF3B, "\xE2\xA0\xB0\xE2\xA0\x86"}, {']', 0xFF3D, "\xE2\xA0\xB0\xE2\xA0\x86"},
               {'?', 0xFF1F, "\xE2\xA0\x90\xE2\xA0\x84"}, {0xB7, 0xB7, "\xE2\xA0\xA0\xE2\xA0\x84"},
               {0x2026, 0x2026, "\xE2\xA0\x90\xE2\xA0\x90\xE2\xA0\x90"}};
  for (auto &p : punct)
    if (z == p.a || z == p.b) {
      XfPutStr(o, p.cells);
      return 1;
    }
  return 0;
}

/* One word of the source (up to the next separator) in tone digits. */
static std::string
wordToDigits(const std::string &word)
{
  Wenjian *src = WjTemp(), *dst = WjTemp();
  std::string r = word;
  if (src && dst) {
    WjAppend(src, word.data(), (WjPos)word.size());
    XformOptions xf = {src, dst, 0, (WjPos)word.size(), 0, nullptr, 0, 0, MTC_TONE_DIGIT};
    TransformToneMarksToDigits(&xf, nullptr, 0, 0);
    WjPos n = WjNBytes(dst);
    r.assign((size_t)n + 1, '\0');
    WjGoToTop(dst);
    r.resize((size_t)TwxtRead(WjText(dst), &r[0], n, n + 1));
  }
  if (src) WjFree(src);
  if (dst) WjFree(dst);
  return r;
}

static MVBool
isWordSeparator(ZiNum z)
{
  return z < 0x80 ? strchr(".,?!:;-()[] \n{}", (int)z) != nullptr && z != 0 : z == 0xB7;
}

static void
brailleInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  MVBool stacks = xf->wSrc && LooksLikeHanziPinyinNotation(xf->wSrc, xf->start, xf->end);
  MVBool skipSpace = 0;
  const char *blank = "\xE2\xA0\x80";
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum z = XfZinAt(t, i, &len);
    if (stacks && z == '{') {
      size_t bar = t.find('|', i), close = t.find('}', i), nl = t.find('\n', i);
      if (bar != std::string::npos && bar < close && close != std::string::npos && close < nl) {
        i = bar + 1;
        continue;
      }
    }
    if (stacks && z == '}') {
      i++;
      continue;
    }
    if (z == '\n') {
      XfPut(&out, "\n", 1);
      i++;
    } else if (z == ' ') {
      if (!skipSpace) XfPutStr(&out, blank);
      skipSpace = 0;
      i++;
    } else if (braillePunct(z, &out)) {
      i += (size_t)len;
      skipSpace = 0;
    } else if (z > 0x1FFF) {
      XfPut(&out, t.data() + i, (size_t)len);
      i += (size_t)len;
    } else {
      size_t j = i;
      while (j < t.size()) {
        int l2;
        ZiNum y = XfZinAt(t, j, &l2);
        if (isWordSeparator(y) || y > 0x1FFF) break;
        j += (size_t)l2;
      }
      std::string w = wordToDigits(t.substr(i, j - i));
      MVBool pinyin = StringIsPinyinNotEnglish(w.c_str(), w.size()) || AllPinyin(w.c_str(), w.size());
      const char *p = w.c_str();
      MVBool foreign = 0, first = 1;
      while (*p) {
        ZiNum cells[8];
        const char *q = p;
        size_t nc = pinyin ? BrailleSyllable(&q, cells) : 0;
        if (nc > 0) {
          if (foreign) XfPutStr(&out, blank);
          foreign = 0;
          for (size_t k = 0; k < nc; k++) XfPutZin(&out, cells[k]);
          p = q;
        } else if (*p >= '0' && *p <= '9') {
          if (!first) XfPutStr(&out, blank);
          XfPutZin(&out, 0x283C);
          while (*p >= '0' && *p <= '9') {
            XfPutZin(&out, BrailleAscii2Unicode(*p == '0' ? 'j' : 'a' + (*p - '1')));
            p++;
          }
          XfPutStr(&out, blank);
          if (*p == 0) skipSpace = 1;
        } else {
          if (((*p | 0x20) >= 'a' && (*p | 0x20) <= 'z') && !foreign) {
            if (!first) XfPutStr(&out, blank);
            foreign = 1;
          }
          if ((unsigned char)*p >= 0x80 || pinyin) XfPut(&out, p, 1);
          else XfPutZin(&out, BrailleAscii2Unicode((unsigned char)*p));
          p++;
        }
        first = 0;
      }
      i = j;
      if (!skipSpace) continue;
      /* the next space of the source is the number's end */
      if (i < t.size() && t[i] == ' ') i++;
      skipSpace = 0;
      continue;
    }
    xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
  }
  XfFlush(&out);
}

static void
brailleToAscii(XformOptions *xf)
{
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  WjCodesAreRevealed(xf->wDst, MV_SET_TRUE);
  size_t converted = 0;
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum z = XfZinAt(t, i, &len);
    if (z >= 0x2800 && z <= 0x283F) {
      XfPut(&out, &brailleAscii[z - 0x2800], 1);
      converted++;
    } else {
      XfPut(&out, t.data() + i, (size_t)len);
    }
    i += (size_t)len;
  }
  XfFlush(&out);
  if (converted == 0)
    DialogAck2("No Unicode Braille patterns were found to convert,", "so no change was made to the text.");
}

/* ---- The dispatch of this file ------------------------------------------------------------------ */

void
XformText(XformOptions *xf, TransformationCode code)
{
  if (xf == nullptr || xf->wDst == nullptr) return;
  switch (code) {
  case MTC_COMPATIBLE:
    xf->foo = (void *)compatibleZin;
    XformWrapper(xf, "Making compatible copy...", mapInner);
    break;
  case MTC_PUA_GUA:
    xf->foo = (void *)guaZin;
    XformWrapper(xf, "Converting private-use gua to standard Unicode...", mapInner);
    WjHasUnsavedChanges(xf->wDst, MV_SET_FALSE);
    InvalidateVindo(xf->wSrc);
    break;
  case MTC_DECODE_UPLUS: decodeWhatever(xf, "[]", "Decoding [U+]..."); break;
  case MTC_DECODE_CHREF: decodeWhatever(xf, "&;", "Decoding &#;..."); break;
  case MTC_REMOVE_TONE_CHANGE: {
    XFormUnormInfo ui = {0, MV_OK};
    xf->foo = &ui;
    XformWrapper(xf, "Removing tone change notation...", lineInner);
    break;
  }
  case MTC_BOPOMOFO: XformWrapper(xf, "Converting Pinyin to Bopomofo...", bopomofoInner); break;
  case MTC_BRAILLE: XformWrapper(xf, "Converting Pinyin to Braille...", brailleInner); break;
  case MTC_BRAILLE_TO_ASCII: brailleToAscii(xf); break;
  case MTC_FANTI_BAND_NOTATION: XformFantiBands(xf); break;
  default: break;
  }
  xf->foo = nullptr;
  InvalidateVindo(xf->wDst);
}

/* ---- The script -------------------------------------------------------------------------------------- */

typedef struct PerlXfInfo {
  XformOptions *xf;
  char scriptFileName[512];
  const char *interpreter; /* "perl" or "python3" */
  int pseudoPercentage;
  ProgressEventInfo *pei;
} PerlXfInfo;

static int32_t
perlPercentage(ProgressEventInfo *pei)
{
  PerlXfInfo *pi = (PerlXfInfo *)pei->info;
  return pi->pseudoPercentage;
}

static void
perlCancel(ProgressEventInfo *pei)
{
  PerlXfInfo *pi = (PerlXfInfo *)pei->info;
  AppendInterruptedString(pi->xf->wDst);
}

static MVBool
perlCancelled(void *data)
{
  ProgressEventInfo *pei = (ProgressEventInfo *)data;
  return pei->cancel.load() || (pei->finish.load() && pei->doProgress);
}

static void
perlLine(Wenjian *w, const char *a, const char *b = nullptr)
{
  WjAppendWithNewline(w, a);
  if (b) WjAppendWithNewline(w, b);
}

static void
perlInner(ProgressEventInfo *pei)
{
  PerlXfInfo *pi = (PerlXfInfo *)pei->info;
  XformOptions *xf = pi->xf;
  char folder[512], srcName[512], dstName[512];
  srcName[0] = dstName[0] = 0;
  PlatFile in = -1, outFd = -1;
  std::string t;
  MVBool ok = GetMirvakPath(folder, sizeof folder, MAINPATH) == MV_OK;
  if (ok && plat_file_create_temp(folder, "perl_src", ".tmp", srcName, sizeof srcName, &in) != MV_OK) {
    perlLine(xf->wDst, "Can't create file:", folder);
    return;
  }
  if (!ok || !XfReadRange(xf, &t)) {
    if (in >= 0) plat_file_close(in);
    if (srcName[0]) plat_path_unlink(srcName);
    return;
  }
  MVStatus st = plat_file_write(in, t.data(), t.size());
  if (plat_file_close(in) != MV_OK && st == MV_OK) st = MV_ERR_WRITE;
  if (st != MV_OK) perlLine(xf->wDst, "Can't create file:", srcName);
  pi->pseudoPercentage = 10;
  if (st == MV_OK && !GenericProgressShouldStop(pei) &&
      plat_file_create_temp(folder, "perl_dst", ".tmp", dstName, sizeof dstName, &outFd) == MV_OK) {
    plat_file_close(outFd);
    const char *argv[] = {pi->interpreter, pi->scriptFileName, nullptr};
    int exitCode = 0;
    /* the interpreter runs without the job's lock, so that the GUI can
    ** show the dialog and take a Cancel meanwhile */
    if (pei->doProgress) MirvakMutexUnlockWorker(pei->mutex);
    MVStatus rs = plat_run_process_until(argv, srcName, dstName, perlCancelled, pei, &exitCode);
    if (pei->doProgress) MirvakMutexLockWorker(pei->mutex);
    if (rs == MV_ERR_FNF) exitCode = 127; /* no such interpreter */
    std::string cmd = std::string(pi->interpreter) + " " + pi->scriptFileName;
    if (rs == MV_ERR_CANCELED) {
      GenericProgressShouldStop(pei);
    } else if (rs != MV_OK && rs != MV_ERR_FNF) {
      perlLine(xf->wDst, "The script could not be started:", cmd.c_str());
    } else if (exitCode != 0) {
      char msg[200];
      snprintf(msg, sizeof msg, "system() returned %d (maybe your script died, or maybe P%s is not installed)",
               exitCode, pi->interpreter + 1);
      perlLine(xf->wDst, msg, cmd.c_str());
    } else {
      pi->pseudoPercentage = 90;
      FILE *f = MVFileOpen(dstName, "rb");
      if (f == nullptr) {
        perlLine(xf->wDst, "Can't open file:", dstName);
      } else {
        FFBooBoo boo = {};
        FFReadStatus rd = FFRead(xf->wDst, f, FF_UTF8, -1, 0, &boo, 1); /* inline: this is the worker */
        fclose(f);
        if (rd == FFREAD_ERROR) perlLine(xf->wDst, "Can't read file:", dstName);
      }
      pi->pseudoPercentage = 100;
    }
  }
  if (dstName[0]) plat_path_unlink(dstName);
  plat_path_unlink(srcName);
}

void
TransformRunPerl(XformOptions *xf)
{
  if (xf == nullptr || xf->wDst == nullptr) return;
  char pl[512], py[512];
  if (GetMirvakFilePath(pl, sizeof pl, MAINPATH, "mirvak-mtc.pl") != MV_OK ||
      GetMirvakFilePath(py, sizeof py, MAINPATH, "mirvak-mtc.py") != MV_OK)
    return;
  PerlXfInfo pi = {};
  pi.xf = xf;
  const char *msg = "Running perl script...";
  FILE *f = MVFileOpen(pl, "rb");
  if (f != nullptr) {
    MirvakStrCpy(pi.scriptFileName, pl, sizeof pi.scriptFileName);
    pi.interpreter = "perl";
  } else if ((f = MVFileOpen(py, "rb")) != nullptr) {
    MirvakStrCpy(pi.scriptFileName, py, sizeof pi.scriptFileName);
    pi.interpreter = "python3";
    msg = "Running Python script...";
  } else {
    perlLine(xf->wDst, "Can't open script", pl);
    perlLine(xf->wDst, "or", py);
    InvalidateVindo(xf->wDst);
    return;
  }
  fclose(f);
  GenericProgressWrapper(&pi, 1, msg, nullptr, perlInner, perlPercentage, perlCancel, nullptr, nullptr);
  InvalidateVindo(xf->wDst);
}

/* ---- Tone digits and tone marks ----------------------------------------------- */

static PyToneRange
ToneRangeOf(XformOptions *xf)
{
  return {xf->wSrc, xf->wDst, xf->start, xf->end, &xf->pos};
}

static void
DigitsToToneInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  if (xf == nullptr) return;
  PyToneRange r = ToneRangeOf(xf);
  DigitsToTones(&r, pei);
}

void
TransformDigitsToToneMarks(XformOptions *xf)
{
  XformWrapper(xf, "Changing 1-4 to tone marks...", DigitsToToneInner);
  InvalidateVindo(xf->wDst);
}

/* The run's ToneToDigitInfo rides in xf->foo. */
static void
ToneToDigitInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  if (xf == nullptr) return;
  PyToneRange r = ToneRangeOf(xf);
  TonesToDigits(&r, (const ToneToDigitInfo *)xf->foo, pei);
}

void
TransformToneMarksToDigits(XformOptions *xf, const char *stopCharacters, MVBool texMode, MVBool latinOne)
{
  ToneToDigitInfo info = {stopCharacters, texMode, latinOne};
  void *was = xf->foo;
  xf->foo = &info;
  XformWrapper(xf, "Changing tone marks to 1-4...", ToneToDigitInner);
  xf->foo = was;
  InvalidateVindo(xf->wDst);
}
