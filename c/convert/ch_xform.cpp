/*
** ch_xform.cpp: "Make Transformed Copy": the table of 43 transformations,
** the popup that chooses one, the dispatch from a code to its worker, the
** wrapper that runs a worker inline or on the progress worker thread, the
** replacement of the source by the result, and the options that remember
** the choice ("editTransform") and which rows the popup shows
** ("transformCustom"). The line transformations (sort, shuffle, number) and
** paragraph mending and breaking live here too; the character-level ones
** and the script are in ch_xform_text.cpp.
**
** Records: XformOptions (one run, owned by whoever starts it), the row table
** mtc and the current row. Callers: the menu command, the options window
** (rows and visibility), the directory listing (SortWenjian), the
** conversion bar (sorted convert table). Leans on the progress module
** (ch_prog) for the worker thread and on the text module for documents.
**
** Threads: a worker body runs either inline or on the worker thread while it
** holds the job's lock; module state (current row, visibility) changes only
** on the GUI thread before or after a run.
*/
#include "convert/ch_cnvrt.h"
#include "convert/ch_xform_int.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_ci.h"
#include "dict/ch_lb.h"
#include "dict/ch_py.h"
#include "dict/ch_feathook.h"
#include "dict/ch_uses.h"
#include "dict/ch_zidian.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_show.h"
#include "shell/ch_mouse.h"
#include "shell/ch_prog.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_mov.h"
#include "text/ch_undo.h"
#include "text/ch_w.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

/* ---- Shared helpers ---------------------------------------------------------- */

MVBool
XfReadRange(XformOptions *xf, std::string *text)
{
  text->clear();
  if (xf == nullptr || xf->wSrc == nullptr || xf->start < 0 || xf->end < xf->start) return 0;
  WjPos n = WjNBytes(xf->wSrc);
  WjPos end = xf->end < n ? xf->end : n;
  if (end <= xf->start) return 1;
  text->resize((size_t)(end - xf->start) + 1);
  if (WjSetPos(xf->wSrc, xf->start) != MV_OK) return 0;
  WjPos got = TwxtRead(WjText(xf->wSrc), &(*text)[0], end - xf->start, end - xf->start + 1);
  text->resize(got > 0 ? (size_t)got : 0);
  WjSetPos(xf->wSrc, xf->start);
  return 1;
}

#define XFOUT_FLUSH_AT 8192

void
XfOutInit(XfOut *o, Wenjian *w)
{
  o->w = w;
  o->buf.clear();
  o->status = MV_OK;
}

void
XfFlush(XfOut *o)
{
  if (o->buf.empty() || o->w == nullptr) {
    o->buf.clear();
    return;
  }
  MVStatus st = WjAppend(o->w, o->buf.data(), (WjPos)o->buf.size());
  if (st != MV_OK && o->status == MV_OK) o->status = st;
  o->buf.clear();
}

void
XfPut(XfOut *o, const char *s, size_t n)
{
  o->buf.append(s, n);
  if (o->buf.size() >= XFOUT_FLUSH_AT) {
    /* keep the last character back so that XfLastZin still sees it */
    size_t keep = o->buf.size() - LegalizeUTF8Position(o->buf.c_str(), o->buf.size() - 1, -1);
    std::string tail = o->buf.substr(o->buf.size() - keep);
    o->buf.resize(o->buf.size() - keep);
    XfFlush(o);
    o->buf = tail;
  }
}

void XfPutStr(XfOut *o, const char *s) { XfPut(o, s, strlen(s)); }

void
XfPutZin(XfOut *o, ZiNum zin)
{
  char b[8];
  int n = ZinToMBC(zin, b);
  if (n > 0) XfPut(o, b, (size_t)n);
}

ZiNum
XfLastZin(XfOut *o)
{
  if (!o->buf.empty()) {
    int len;
    return PreviousZin(o->buf.c_str(), o->buf.size(), &len);
  }
  if (o->w == nullptr || WjNBytes(o->w) == 0) return 0;
  char b[8] = {0};
  WjPos n = WjNBytes(o->w), from = n > 4 ? n - 4 : 0;
  WjPos keep = WjGetPos(o->w);
  WjSetPos(o->w, from);
  TwxtRead(WjText(o->w), b, n - from, sizeof b);
  WjSetPos(o->w, keep);
  int len;
  return PreviousZin(b, (size_t)(n - from), &len);
}

ZiNum
XfZinAt(const std::string &s, size_t i, int *len)
{
  unsigned char c = (unsigned char)s[i];
  if (c < 0x80) {
    *len = 1;
    return c;
  }
  /* the common case of Chinese text, three bytes whose second byte has
  ** the whole continuation range (not after E0 or ED), read here */
  if (c >= 0xE1 && c <= 0xEF && c != 0xED && i + 3 <= s.size()) {
    unsigned char c1 = (unsigned char)s[i + 1], c2 = (unsigned char)s[i + 2];
    if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80) {
      *len = 3;
      return (ZiNum)(c & 0x0F) << 12 | (ZiNum)(c1 & 0x3F) << 6 | (c2 & 0x3F);
    }
  }
  int n = MBCLenFromFirstByte(c);
  if (n <= 1 || i + (size_t)n > s.size()) {
    *len = 1;
    return c;
  }
  ZiNum z = ZiNumberLen(s.c_str() + i, len);
  if (*len <= 0) {
    *len = 1;
    return c;
  }
  return z;
}

static std::atomic<unsigned long long> bytesLooked;

void
XfLooked(size_t bytes)
{
  bytesLooked.fetch_add(bytes, std::memory_order_relaxed);
}

unsigned long long
XfBytesLooked(void)
{
  return bytesLooked.load(std::memory_order_relaxed);
}

size_t
XfTagLength(const std::string &t, size_t i)
{
  size_t lim = i + XF_TAG_LOOK < t.size() ? i + XF_TAG_LOOK : t.size();
  const char *nl = (const char *)memchr(t.data() + i, '\n', lim - i);
  std::string line(t.data() + i, nl ? (size_t)(nl - t.data()) - i : lim - i);
  return MatchTag(line.c_str(), "");
}

size_t
XfStackLength(const std::string &t, size_t i)
{
  size_t lim = i + XF_TAG_LOOK < t.size() ? i + XF_TAG_LOOK : t.size();
  MVBool bar = 0;
  for (size_t k = i + 1; k < lim; k++) {
    if (t[k] == '\n') return 0;
    if (t[k] == '|') bar = 1;
    if (t[k] == '}') return bar ? k - i + 1 : 0;
  }
  return 0;
}

size_t
XfReadHanzi(const std::string &t, size_t *i, ZiNum *z, size_t max, size_t *ofs)
{
  size_t k = 0;
  while (k < max && *i < t.size()) {
    int len;
    ZiNum y = XfZinAt(t, *i, &len);
    if (!ZinIsCJK(y)) break;
    if (ofs) ofs[k] = *i;
    z[k++] = FFXlatCompatible(y);
    *i += (size_t)len;
  }
  if (ofs) ofs[k] = *i;
  return k;
}

MVBool
XfCiPrefixExists(MirvakTree **tree, const ZiNum *w, size_t n)
{
  if (*tree == nullptr) {
    MirvakItem item;
    CiaAskIndexKeepOpen(w, n, &item, tree); /* opens the index */
    if (*tree == nullptr) return 0;
  }
  MVBool prefix = 0;
  GetCiFreqAndPrefixFromCia(*tree, w, n, nullptr, &prefix);
  return prefix;
}

MVBool
XfWordKeyOf(XfWordKey *k, const ZiNum *w, size_t n)
{
  if (n == 0 || n > XF_KEY_ZI) return 0;
  k->n = (u32)n;
  memcpy(k->z, w, n * sizeof(ZiNum));
  return 1;
}

size_t
XfWordKeyHash::operator()(const XfWordKey &k) const
{
  unsigned long long h = 0x9E3779B97F4A7C15ull ^ k.n;
  for (u32 i = 0; i < k.n; i++) h = (h ^ k.z[i]) * 0x100000001B3ull;
  return (size_t)(h ^ (h >> 29));
}

bool
XfWordKeyEq::operator()(const XfWordKey &a, const XfWordKey &b) const noexcept
{
  return a.n == b.n && memcmp(a.z, b.z, a.n * sizeof(ZiNum)) == 0;
}

/* ---- The table ------------------------------------------------------------------ */

typedef struct TransformationEntry {
  TransformationCode num;
  const char *shortStr; /* the code's name, "MTC_..." */
  const char *str;      /* the menu text and description */
  MVBool visible;       /* shown in the popup now */
  MVBool visibleDefault;
} TransformationEntry;

#define ROW(code, text, def) {code, #code, text, def, def}
static TransformationEntry mtc[] = {
    ROW(MTC_FULL_FORM, "Full form characters", 1),
    ROW(MTC_SIMPLE_FORM, "Simple form characters", 1),
    ROW(MTC_FANTI_BAND_NOTATION, "Full form characters in band notation", 0),
    ROW(MTC_DIGIT_TONE, "Replace 1-4 with tone marks", 1),
    ROW(MTC_TONE_DIGIT, "Replace tone marks with 1-4", 1),
    ROW(MTC_REMOVE_TONE_CHANGE, "Remove tone change notation (dots/lines below vowels)", 1),
    ROW(MTC_TONE_DIGIT_LATIN1, "Replace non-Latin1 tone marks with 1-4", 0),
    ROW(MTC_SEGMENT_HANZI, "Segment Hanzi", 1),
    ROW(MTC_PINYIN_TRANSC, "Pinyin transcription", 1),
    ROW(MTC_PINYIN_QUICKSTACKS, "Quick pinyin-over-hanzi (best guess)", 0),
    ROW(MTC_PINYIN_HANZI, "{hanzi|pinyin} transcription", 0),
    ROW(MTC_PINYIN_HTML, "{hanzi|pinyin} to HTML", 0),
    ROW(MTC_PINYIN_TEX, "{hanzi|pinyin} to CJK-LaTeX", 0),
    ROW(MTC_PINYIN_LILYPOND, "{hanzi|pinyin} to Lilypond lyrics", 0),
    ROW(MTC_PINYIN_COLUMN, "{hanzi|pinyin} to column of text", 0),
    ROW(MTC_PINYIN_OPENOFFICE, "{hanzi|pinyin} to .odt document", 0),
    ROW(MTC_PINYIN_LYX, "{hanzi|pinyin} to LyX 2 for XeTeX", 0),
    ROW(MTC_HANZI_PINYIN_FLATTEN, "{hanzi|pinyin} to hanzi", 0),
    ROW(MTC_TITLE_CASE, "Title Case", 0),
    ROW(MTC_BOPOMOFO, "Pinyin to Bopomofo", 0),
    ROW(MTC_BRAILLE, "Pinyin or {hanzi|pinyin} to Braille", 0),
    ROW(MTC_BRAILLE_TO_ASCII, "Unicode Braille to ASCII Braille", 0),
    ROW(MTC_COMPATIBLE, "Compatible characters", 1),
    ROW(MTC_NORMALIZE_NFC, "Unicode NFC (Normalization Form Composed)", 0),
    ROW(MTC_NORMALIZE_NFD, "Unicode NFD (Normalization Form Decomposed)", 0),
    ROW(MTC_PUA_GUA, "Mirvak PUA Hexagrams/Monograms to Unicode", 0),
    ROW(MTC_ENCODE_UPLUS, "Encode [U+]", 1),
    ROW(MTC_DECODE_UPLUS, "Decode [U+]", 1),
    ROW(MTC_INTERLEAVE_ENCODE_XFORM, "Interleave Encode [U+]", 0),
    ROW(MTC_DECODE_CHREF, "Decode &#;", 1),
    ROW(MTC_ENCODE_CHREF_HEX, "Encode &#; (hexadecimal)", 1),
    ROW(MTC_ENCODE_CHREF_DEC, "Encode &#; (decimal)", 1),
    ROW(MTC_MEND_PARA, "Mend broken paragraphs", 1),
    ROW(MTC_BREAK_PARA, "Break paragraphs into lines", 1),
    ROW(MTC_SORT_LINES, "Sort lines (A-Z; with shift key A=a)", 1),
    ROW(MTC_SORT_LINES_DESC, "Sort lines (Z-A; with shift key A=a)", 0),
    ROW(MTC_SORT_NUMCMP, "Sort lines numeric (0-9)", 0),
    ROW(MTC_SORT_NUMCMP_DSC, "Sort lines numeric (9-0)", 0),
    ROW(MTC_SORT_NUMCMP_PREF, "Sort prefix length (UTF-8 bytes, to first TAB)", 0),
    ROW(MTC_SORT_NUMCMP_PREF_DSC, "Sort prefix length (descending)", 0),
    ROW(MTC_SHUFFLE_LINES, "Shuffle lines", 1),
    ROW(MTC_NUMBER_LINES, "Number lines", 0),
    ROW(MTC_RUN_PERL, "Run a Perl/Python script on this text", 0),
};
#undef ROW
#define N_MTC ((int)(sizeof mtc / sizeof mtc[0]))

static unsigned currentTransformIndex; /* the row chosen last */
static MVBool optionsConnected;

static void connectOptions(void);

static const char *
nameWithoutPrefix(const TransformationEntry *e)
{
  return strncmp(e->shortStr, "MTC_", 4) == 0 ? e->shortStr + 4 : e->shortStr;
}


int
NumTransformations(void)
{
  connectOptions();
  return N_MTC;
}

const char *
TransformDescription(int index)
{
  return index >= 0 && index < N_MTC ? mtc[index].str : "";
}

const char *TransformName(int index) { return index >= 0 && index < N_MTC ? mtc[index].shortStr : ""; }
TransformationCode TransformCode(int index) { return index >= 0 && index < N_MTC ? mtc[index].num : -1; }

int
FindTransformation(const char *text)
{
  if (text == nullptr || *text == 0) return -1;
  char *end = nullptr;
  long num = strtol(text, &end, 10);
  MVBool numeric = *end == 0;
  for (int i = 0; i < N_MTC; i++) {
    if (numeric ? mtc[i].num == num
                : strcmp(text, mtc[i].shortStr) == 0 || strcmp(text, nameWithoutPrefix(&mtc[i])) == 0 ||
                      strcmp(text, mtc[i].str) == 0)
      return i;
  }
  return -1;
}

MVBool
IsTransformationHidden(int index, int value)
{
  connectOptions();
  if (index < 0 || index >= N_MTC) return 1;
  if (value == 0) mtc[index].visible = 1;
  else if (value == 1) mtc[index].visible = 0;
  return !mtc[index].visible;
}

const char *
GetCurrentTransform(void)
{
  return mtc[currentTransformIndex < (unsigned)N_MTC ? currentTransformIndex : 0].str;
}

void
SetCurrentTransform(const char *text)
{
  if (text == nullptr) return;
  for (int i = 0; i < N_MTC; i++)
    if (strcmp(mtc[i].shortStr, text) == 0 || strcmp(mtc[i].str, text) == 0) {
      currentTransformIndex = (unsigned)i;
      return;
    }
}

void
SetCurrentTransformByNumber(TransformationCode code)
{
  for (int i = 0; i < N_MTC; i++)
    if (mtc[i].num == code) {
      currentTransformIndex = (unsigned)i;
      return;
    }
}

char *
CustomTransformVisibilities(void)
{
  std::string s;
  for (int i = 0; i < N_MTC; i++) {
    if (!mtc[i].visible == !mtc[i].visibleDefault) continue;
    s += mtc[i].visible ? '+' : '-';
    s += nameWithoutPrefix(&mtc[i]);
  }
  if (s.empty()) return nullptr;
  char *out = (char *)MirvakAlloc(s.size() + 1);
  if (out != nullptr) memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

void
LoadCustomTransformVisibilities(const char *text)
{
  if (text == nullptr) return;
  if (text[0] == '+' || text[0] == '-') {
    const char *p = text;
    while (*p == '+' || *p == '-') {
      MVBool on = *p++ == '+';
      char name[100];
      size_t n = 0;
      while (*p && *p != '+' && *p != '-' && n < sizeof name - 1) name[n++] = *p++;
      name[n] = 0;
      for (int i = 0; i < N_MTC; i++)
        if (strcmp(nameWithoutPrefix(&mtc[i]), name) == 0) {
          mtc[i].visible = on;
          break;
        }
    }
    return;
  }
  /* the older form: the codes to hide, separated by commas */
  for (int i = 0; i < N_MTC; i++) mtc[i].visible = 1;
  const char *p = text;
  while (*p) {
    long code = strtol(p, nullptr, 10);
    if (!(*p >= '0' && *p <= '9') && *p != '-' && *p != '+') code = 0;
    for (int i = 0; i < N_MTC; i++)
      if (mtc[i].num == code) {
        mtc[i].visible = 0;
        break;
      }
    const char *comma = strchr(p, ',');
    if (comma == nullptr) break;
    p = comma + 1;
  }
}

/* ---- Options ----------------------------------------------------------------------- */

static void readEditTransform(const char *value, int) { SetCurrentTransform(value); }
static void writeEditTransform(CfgStorage *cs, const char *key) { CfgPrint(cs, key, GetCurrentTransform()); }
static void readTransformCustom(const char *value, int) { LoadCustomTransformVisibilities(value); }

static void
writeTransformCustom(CfgStorage *cs, const char *key)
{
  char *s = CustomTransformVisibilities();
  if (s == nullptr) return;
  CfgPrint(cs, key, s);
  MirvakFree(s);
}

/* Connects the two options to the store once; saved values arrive at once. */
static void
connectOptions(void)
{
  if (optionsConnected) return;
  optionsConnected = 1;
  CfgRegisterOwner("editTransform", readEditTransform, writeEditTransform);
  CfgRegisterOwner("transformCustom", readTransformCustom, writeTransformCustom);
}

/* ---- Running a worker --------------------------------------------------------------- */

/* Ranges shorter than this run inline on the GUI thread. */
#define XFORM_PROGRESS_MIN 250

XformOptions *ProgressXformOptions(ProgressEventInfo *pei) { return pei ? (XformOptions *)pei->info : nullptr; }

static int32_t
xformPercentage(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  if (xf == nullptr || xf->pos <= xf->start || xf->pos > xf->end) return 0;
  return CalcPercentage((u32)(xf->pos - xf->start), (u32)(xf->end - xf->start));
}

static void
xformCancel(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  if (xf) AppendInterruptedString(xf->wDst);
}

/* Painting moves the source's read position while the worker waits. */
static void
xformAfterGui(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  if (xf && xf->wSrc) WjSetPos(xf->wSrc, xf->pos);
}

void
XformWrapper(XformOptions *xf, const char *progMsg, XformInnerWorker inner)
{
  if (xf == nullptr || inner == nullptr) return;
  MVBool doProgress = xf->doProgress && xf->end - xf->start >= XFORM_PROGRESS_MIN;
  GenericProgressWrapper(xf, doProgress, progMsg, xf->wSrc ? WjVindo(xf->wSrc) : nullptr, inner, xformPercentage,
                         xformCancel, xformAfterGui, nullptr);
}

/* ---- The dispatch ---------------------------------------------------------------------- */

static MVBool
rangeOf(Wenjian *w, WjPos *start, WjPos *end)
{
  WjPos s = 0, e = 0;
  if (WjGetHighlightRange(w, &s, &e) > 0 && e > s) {
    *start = s;
    *end = e;
    return 1;
  }
  *start = 0;
  *end = WjNBytes(w);
  return 0;
}

static void
encodeRun(XformOptions *xf, TransformationCode code)
{
  switch (code) {
  case MTC_ENCODE_UPLUS: XformEncode(xf, "[U+%04lX]", "Encoding [U+]..."); break;
  case MTC_ENCODE_CHREF_HEX: XformEncode(xf, "&#x%lx;", "Encoding &#; (hexadecimal)..."); break;
  case MTC_ENCODE_CHREF_DEC: XformEncode(xf, "&#%lu;", "Encoding &#; (decimal)..."); break;
  default: XformEncode(xf, "[U+%04lX]", "Interleaving \xE5\xAD\x97[U+]..."); break;
  }
}

static void
dispatch(XformOptions *xf, TransformationCode code)
{
  switch (code) {
  case MTC_FULL_FORM:
  case MTC_SIMPLE_FORM: FanJian(xf, code == MTC_SIMPLE_FORM, 1, nullptr); break;
  case MTC_DIGIT_TONE: TransformDigitsToToneMarks(xf); break;
  case MTC_TONE_DIGIT:
  case MTC_TONE_DIGIT_LATIN1: TransformToneMarksToDigits(xf, nullptr, 0, code == MTC_TONE_DIGIT_LATIN1); break;
  case MTC_MEND_PARA:
  case MTC_BREAK_PARA: TransformParagraphs(xf, code == MTC_BREAK_PARA); break;
  case MTC_SEGMENT_HANZI: MakeSegmentedCopy(xf, 0, 0); break;
  case MTC_PINYIN_TRANSC:
  case MTC_PINYIN_HANZI: XformPinyin(xf, code == MTC_PINYIN_HANZI); break;
  case MTC_PINYIN_HTML:
  case MTC_PINYIN_TEX:
  case MTC_PINYIN_COLUMN:
  case MTC_PINYIN_LILYPOND:
  case MTC_PINYIN_OPENOFFICE:
  case MTC_PINYIN_LYX:
  case MTC_TITLE_CASE:
  case MTC_HANZI_PINYIN_FLATTEN: XformStackWriter(xf, code); break;
  case MTC_COMPATIBLE:
  case MTC_DECODE_UPLUS:
  case MTC_DECODE_CHREF:
  case MTC_PUA_GUA:
  case MTC_REMOVE_TONE_CHANGE:
  case MTC_BRAILLE:
  case MTC_BRAILLE_TO_ASCII:
  case MTC_BOPOMOFO:
  case MTC_FANTI_BAND_NOTATION: XformText(xf, code); break;
  case MTC_ENCODE_UPLUS:
  case MTC_ENCODE_CHREF_HEX:
  case MTC_ENCODE_CHREF_DEC:
  case MTC_INTERLEAVE_ENCODE_XFORM: encodeRun(xf, code); break;
  case MTC_SORT_LINES:
  case MTC_SHUFFLE_LINES:
  case MTC_SORT_LINES_DESC:
  case MTC_SORT_NUMCMP:
  case MTC_SORT_NUMCMP_DSC:
  case MTC_SORT_NUMCMP_PREF:
  case MTC_SORT_NUMCMP_PREF_DSC: TransformSortLines(xf); break;
  case MTC_RUN_PERL: TransformRunPerl(xf); break;
  case MTC_NORMALIZE_NFC: XformUnormX(xf, 4); break;
  case MTC_NORMALIZE_NFD: XformUnormX(xf, 2); break;
  case MTC_NUMBER_LINES: MtcNumberLines(xf); break;
  case MTC_PINYIN_QUICKSTACKS: {
    WjPos n = WjNBytes(xf->wSrc);
    AutoPinyinMode mode = 1;
    if ((xf->start > 0 || xf->end < n) && CfgOptionTransformToSameDoc(MV_ASK) && WjEditingIsEnabled(xf->wSrc, MV_ASK))
      mode = 2;
    unsigned before = currentTransformIndex;
    SetQuickPinyinAutoMode(mode);
    SetCurrentTransformByNumber(MTC_PINYIN_HANZI);
    xf->num = MTC_PINYIN_HANZI;
    dispatch(xf, MTC_PINYIN_HANZI);
    SetQuickPinyinAutoMode(0);
    currentTransformIndex = before;
    break;
  }
  default: break; /* reserved codes do nothing */
  }
}

void
ReallyMakeTransformedCopy(Wenjian *wSrc, Wenjian *wDst, XformOptions *xf)
{
  if (wSrc == nullptr || xf == nullptr) return;
  WjPos start, end;
  rangeOf(wSrc, &start, &end);
  if (end - start < XFORM_PROGRESS_MIN) xf->doProgress = 0;
  xf->wSrc = wSrc;
  xf->wDst = wDst;
  xf->start = start;
  xf->end = end;
  xf->pos = start;
  TransformationCode code = mtc[currentTransformIndex < (unsigned)N_MTC ? currentTransformIndex : 0].num;
  xf->num = code;
  ZiCanKeepTreeOpen(MV_SET_TRUE);
  LBCacheCanStartUsingTable();
  dispatch(xf, code);
  ZiCloseTheKeptOpenTree();
  LBCacheStopUsingTable();
}

/* ---- The menu command and the popup --------------------------------------------------------- */

static int popupRows[64]; /* popup position -> row */
static int popupCount;

/* The key that opens the chooser does not count: the Shift held as the
** transformation is chosen does (MakeChosenTransformedCopy). */
void
MakeTransformedCopy(MirvakEvent *)
{
  connectOptions();
  Vindo *v = VVCurrent();
  if (v == nullptr) return;
  Wenjian *w = VVWenjian(v);
  if (w == nullptr || !UUMayCopy(w)) return;
  if (WjNBytes(w) == 0) {
    DialogAck("Some text is needed to transform.");
    return;
  }
  const char *names[64];
  u16 value = 0;
  popupCount = 0;
  for (int i = 0; i < N_MTC; i++) {
    if (!mtc[i].visible) continue;
    if ((unsigned)i == currentTransformIndex) value = (u16)popupCount;
    popupRows[popupCount] = i;
    names[popupCount++] = mtc[i].str;
  }
  if (popupCount == 0) {
    DialogAck2("To use the \xE2\x80\x9CMake Transformed Copy\xE2\x80\x9D option, ",
               "check a transformation to appear in the menu.");
    const MVUsageRecord *options = UURecordOfCommand("xforms"); /* the option window */
    if (options && options->commandOps && options->commandOps->inPlace)
      options->commandOps->inPlace(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  DialogChooseFromPopup("Make transformed copy:", popupCount, names, &value, MakeChosenTransformedCopy);
}

/* Puts the destination's text in place of the source's range as one undo
** record of kind "Transform". */
static void
replaceInPlace(Wenjian *src, Wenjian *dst, WjPos start, WjPos end, MVBool hadSelection)
{
  WjPos n = WjNBytes(dst);
  if (n <= 0) return;
  std::string text((size_t)n + 1, '\0');
  WjGoToTop(dst);
  text.resize((size_t)TwxtRead(WjText(dst), &text[0], n, n + 1));
  WjSetHighlightRange(src, start, end);
  if (ReplaceSelectedText(src, text.data(), (WjPos)text.size(), 0, 0) != MV_OK) return;
  UndoSetStatusSource(UNDO_TRANSFORM, WjText(src));
  UndoSetRange(1, start, end);
  UndoSetRange(0, start, start + (WjPos)text.size());
  if (WjCodesAreRevealed(dst, MV_ASK)) WjCodesAreRevealed(src, MV_SET_TRUE);
  WjHasUnsavedChanges(dst, MV_SET_FALSE);
  WjHasUnsavedChanges(src, MV_SET_TRUE);
  if (hadSelection) WjSetHighlightRange(src, start, start + (WjPos)text.size());
  else WjSetHighlightRange(src, start, start);
}

/* The exports that read {hanzi|pinyin} stacks. */
static MVBool
readsStacks(TransformationCode c)
{
  return c == MTC_PINYIN_HTML || c == MTC_PINYIN_TEX || c == MTC_PINYIN_COLUMN || c == MTC_PINYIN_LILYPOND ||
         c == MTC_PINYIN_OPENOFFICE || c == MTC_PINYIN_LYX;
}

void
MakeChosenTransformedCopy(u16 popupIndex, MVBool, MirvakEvent *e)
{
  Vindo *v = VVCurrent();
  if (v == nullptr) return;
  Wenjian *src = VVWenjian(v);
  XformOptions *xf = (XformOptions *)MirvakAlloc(sizeof *xf);
  if (src == nullptr || xf == nullptr) {
    MirvakFree(xf);
    return;
  }
  xf->shift = e ? e->shift : 0; /* Shift as the transformation was chosen */
  xf->doProgress = 1;
  if (popupIndex < popupCount) currentTransformIndex = (unsigned)popupRows[popupIndex];
  unsigned remembered = currentTransformIndex;
  TransformationCode code = mtc[currentTransformIndex].num;
  xf->num = code;
  MVBool switched = 0;
  WjPos start, end;
  MVBool hadSelection = rangeOf(src, &start, &end);
  if (readsStacks(code) && end - start >= 16 && !LooksLikeHanziPinyinNotation(src, start, end)) {
    MVKey k = DialogYesNoCancelV(v, "Make {hanzi|pinyin} copy first?");
    if (k != 'y' && k != 'n') {
      MirvakFree(xf);
      return;
    }
    if (k == 'y') {
      SetCurrentTransformByNumber(MTC_PINYIN_HANZI);
      code = MTC_PINYIN_HANZI;
      switched = 1;
    }
  }
  MVBool inPlace = code != MTC_PINYIN_OPENOFFICE && code != MTC_PINYIN_LYX && CfgOptionTransformToSameDoc(MV_ASK) &&
                   WjEditingIsEnabled(src, MV_ASK) && !(code == MTC_PINYIN_TEX && hadSelection);
  Wenjian *dst = nullptr;
  if (code != MTC_PINYIN_OPENOFFICE) {
    MVBool sep = CfgOptionSeparateWin(MV_ASK);
    if (inPlace) CfgOptionSeparateWin(MV_SET_FALSE);
    dst = OpenUntitledFileWindow();
    if (inPlace) CfgOptionSeparateWin(sep ? MV_SET_TRUE : MV_SET_FALSE);
    if (dst == nullptr) {
      MirvakFree(xf);
      return;
    }
    WjEditingIsEnabled(dst, MV_SET_TRUE);
  }
  Qiang *srcQiang = VVQiang(v);
  ReallyMakeTransformedCopy(src, dst, xf);
  /* nothing came when a question on the way was cancelled */
  MVBool received = dst == nullptr || WjNBytes(dst) > 0;
  if (!inPlace && dst != nullptr && (IsEmptyUntitledFileWindow(dst) || xf->wDst == nullptr)) {
    /* nothing came (a question cancelled, a job stopped), or the export is
    ** saved and opened elsewhere (LyX): no window is left for it, nor the
    ** main window opened for it */
    Vindo *dv = WjVindo(dst);
    if (dv) VVCloseNoSave(dv, 0, VVQiang(dv) != srcQiang);
    dst = nullptr;
    if (VVExists(v)) VVSetCurrent(v);
  }
  if (inPlace && dst != nullptr) {
    WjPos dstSelStart = 0, dstSelEnd = 0;
    WjGetHighlightRange(dst, &dstSelStart, &dstSelEnd);
    replaceInPlace(src, dst, start, end, hadSelection);
    Vindo *dv = WjVindo(dst);
    if (dv) VVCloseNoSave(dv, 0, VVQiang(dv) != srcQiang);
    if (VVExists(v)) {
      VVSetCurrent(v);
      if (VVCountRows(v) == 0) MaximizeSubWindow(v);
    }
    if (!hadSelection && received && dstSelEnd > 0)
      WjSetHighlightRange(src, start + dstSelStart, start + dstSelEnd);
    InvalidateVindo(src);
    if (code == MTC_PINYIN_QUICKSTACKS && WjCodesAreRevealed(src, MV_ASK)) {
      static MVBool stopRevealWarning;
      WjCodesAreRevealed(src, MV_SET_FALSE);
      ReallySorryGenericWarning2("Reveal Codes has been turned off", "to make the stacks visible", &stopRevealWarning);
    }
  }
  if (switched && received) {
    DialogAck2("After making any changes you like to the {hanzi|pinyin}",
               "you may repeat the command to get the final format.");
  }
  if (switched) currentTransformIndex = remembered;
  MirvakFree(xf);
}

Wenjian *
QuickPinyinGlossToTempWenjian(void)
{
  Vindo *v = VVCurrent();
  if (v == nullptr) return nullptr;
  XformOptions *xf = (XformOptions *)MirvakAlloc(sizeof *xf);
  if (xf == nullptr) return nullptr;
  Wenjian *dst = WjTemp();
  if (dst == nullptr) {
    MirvakFree(xf);
    return nullptr;
  }
  unsigned before = currentTransformIndex;
  SetQuickPinyinAutoMode(2);
  SetCurrentTransformByNumber(MTC_PINYIN_TRANSC);
  xf->doProgress = 1;
  ReallyMakeTransformedCopy(VVWenjian(v), dst, xf);
  SetQuickPinyinAutoMode(0);
  currentTransformIndex = before;
  MirvakFree(xf);
  return dst;
}

/* ---- Lines: sorting and shuffling ---------------------------------------------------------------- */

/* A line is compared by its first 2,999 bytes (whole characters) and, unlike
** the older program, written whole, however long. */
#define LINE_CMP_MAX 2999

/* The job of one sort or shuffle, shared by its four steps (each a worker
** body of its own behind the progress dialog): counting the lines, taking
** their starts, sorting or shuffling the starts, writing the lines. A step
** runs only when no step before it was cancelled. */
typedef struct SortLinesInfo {
  u32 nLines;
  MVBool canceled;
  MVBool ignoreCase;
  TransformationCode sortMode;
  u32 *lineStarts;    /* offsets into text, nLines of them */
  std::string *text;  /* the range, its last line read whole */
  ProgressEventInfo *pei;
} SortLinesInfo;

/* The comparable part of the line at ofs: its length up to the newline,
** at most LINE_CMP_MAX bytes cut back to a whole character. */
static size_t
lineCmpLen(const std::string &t, u32 ofs, size_t *wholeLen)
{
  const char *p = t.data() + ofs;
  const char *nl = (const char *)memchr(p, '\n', t.size() - ofs);
  size_t n = nl ? (size_t)(nl - p) : t.size() - ofs;
  if (wholeLen) *wholeLen = n;
  if (n > LINE_CMP_MAX) n = LegalizeUTF8Position(p, LINE_CMP_MAX, -1);
  return n;
}

static int
cmpBytes(const char *a, size_t na, const char *b, size_t nb, MVBool fold)
{
  size_t n = na < nb ? na : nb;
  for (size_t i = 0; i < n; i++) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (fold) {
      if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
      if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return na < nb ? -1 : na > nb ? 1 : 0;
}

static double
leadingNumber(const char *p, size_t n)
{
  char buf[64];
  size_t k = n < sizeof buf - 1 ? n : sizeof buf - 1;
  memcpy(buf, p, k);
  buf[k] = 0;
  return strtod(buf, nullptr);
}

static int
compareLines(SortLinesInfo *si, u32 a, u32 b)
{
  const std::string &t = *si->text;
  size_t na = lineCmpLen(t, a, nullptr), nb = lineCmpLen(t, b, nullptr);
  const char *pa = t.data() + a, *pb = t.data() + b;
  switch (si->sortMode) {
  case MTC_SORT_LINES_DESC: return -cmpBytes(pa, na, pb, nb, si->ignoreCase);
  case MTC_SORT_NUMCMP:
  case MTC_SORT_NUMCMP_DSC: {
    double x = leadingNumber(pa, na), y = leadingNumber(pb, nb);
    int r = x < y ? -1 : x > y ? 1 : 0;
    return si->sortMode == MTC_SORT_NUMCMP ? r : -r;
  }
  case MTC_SORT_NUMCMP_PREF:
  case MTC_SORT_NUMCMP_PREF_DSC: {
    const char *ta = (const char *)memchr(pa, '\t', na), *tb = (const char *)memchr(pb, '\t', nb);
    size_t la = ta ? (size_t)(ta - pa) : na, lb = tb ? (size_t)(tb - pb) : nb;
    int r = la < lb ? -1 : la > lb ? 1 : 0;
    if (si->sortMode == MTC_SORT_NUMCMP_PREF_DSC) r = -r;
    /* equal prefixes keep their order in the text */
    return r != 0 ? r : (a < b ? -1 : a > b ? 1 : 0);
  }
  default: return cmpBytes(pa, na, pb, nb, si->ignoreCase);
  }
}

static void
swapRun(u32 *a, u32 *b, size_t n)
{
  for (size_t i = 0; i < n; i++) {
    u32 t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

static u32 *
med3(SortLinesInfo *si, u32 *a, u32 *b, u32 *c)
{
  return compareLines(si, *a, *b) < 0 ? (compareLines(si, *b, *c) < 0 ? b : (compareLines(si, *a, *c) < 0 ? c : a))
                                       : (compareLines(si, *b, *c) > 0 ? b : (compareLines(si, *a, *c) < 0 ? a : c));
}

static MVBool
sortStop(SortLinesInfo *si)
{
  return si->pei && GenericProgressShouldStop(si->pei);
}

static MVStatus
insertionSort(SortLinesInfo *si, u32 *a, size_t n)
{
  for (size_t i = 1; i < n; i++) {
    if (sortStop(si)) return MV_NOT_OK;
    for (size_t j = i; j > 0 && compareLines(si, a[j - 1], a[j]) > 0; j--) swapRun(&a[j], &a[j - 1], 1);
  }
  return MV_OK;
}

/* The three-way quicksort of Bentley and McIlroy over line offsets; the
** stop flag is polled at each pass; MV_NOT_OK when it was set. */
static MVStatus
MirvakQuickSort(u32 *a, size_t n, SortLinesInfo *si)
{
  for (;;) {
    if (sortStop(si)) return MV_NOT_OK;
    if (n < 7) return insertionSort(si, a, n);
    u32 *pm = a + n / 2;
    if (n > 7) {
      u32 *pl = a, *pn = a + n - 1;
      if (n > 40) {
        size_t d = n / 8;
        pl = med3(si, pl, pl + d, pl + 2 * d);
        pm = med3(si, pm - d, pm, pm + d);
        pn = med3(si, pn - 2 * d, pn - d, pn);
      }
      pm = med3(si, pl, pm, pn);
    }
    swapRun(a, pm, 1);
    u32 *pa = a + 1, *pb = a + 1, *pc = a + n - 1, *pd = a + n - 1;
    MVBool swapped = 0;
    for (;;) {
      if (sortStop(si)) return MV_NOT_OK;
      int r;
      while (pb <= pc && (r = compareLines(si, *pb, *a)) <= 0) {
        if (r == 0) {
          swapped = 1;
          swapRun(pa++, pb, 1);
        }
        pb++;
      }
      while (pb <= pc && (r = compareLines(si, *pc, *a)) >= 0) {
        if (r == 0) {
          swapped = 1;
          swapRun(pc, pd--, 1);
        }
        pc--;
      }
      if (pb > pc) break;
      swapRun(pb++, pc--, 1);
      swapped = 1;
    }
    if (!swapped) return insertionSort(si, a, n);
    u32 *pn = a + n;
    size_t r = (size_t)(pa - a) < (size_t)(pb - pa) ? (size_t)(pa - a) : (size_t)(pb - pa);
    swapRun(a, pb - r, r);
    r = (size_t)(pd - pc) < (size_t)(pn - pd - 1) ? (size_t)(pd - pc) : (size_t)(pn - pd - 1);
    swapRun(pb, pn - r, r);
    size_t less = (size_t)(pb - pa), greater = (size_t)(pd - pc);
    if (less > 1 && MirvakQuickSort(a, less, si) != MV_OK) return MV_NOT_OK;
    if (greater <= 1) return MV_OK;
    a = pn - greater;
    n = greater;
  }
}

/* A uniform number in [0, span): rejection over one draw of 0..32767, or
** two draws joined into 30 bits for a span past 32,768. */
static u32
uniformBelow(u32 span)
{
  if (span <= 1) return 0;
  if (span <= 32768) {
    u32 limit = 32768 - 32768 % span, r;
    do r = (u32)MirvakRand();
    while (r >= limit);
    return r % span;
  }
  u32 limit = (1u << 30) - (1u << 30) % span, r;
  do r = ((u32)MirvakRand() << 15) | (u32)MirvakRand();
  while (r >= limit);
  return r % span;
}

/* The end of the line that holds the byte before end: just past its newline,
** or the end of the document. A range that ends inside a line takes that
** line whole, so that sorting never cuts it. */
static WjPos
endOfLastLine(Wenjian *w, WjPos start, WjPos end)
{
  WjPos n = WjNBytes(w);
  if (end >= n) return n;
  if (end <= start || WjSetPos(w, end - 1) != MV_OK) return end;
  Twxt *t = WjText(w);
  if (TwxtGetByte(t) == '\n') return end;
  WjPos rest = TwxtLengthToByte(t, '\n');
  return rest > 0 ? end + rest : n;
}

/* Polls the stop flag; a stop marks the whole job cancelled. */
static MVBool
sortStepStopped(SortLinesInfo *si, ProgressEventInfo *pei)
{
  if (GenericProgressShouldStop(pei)) si->canceled = 1;
  return si->canceled;
}

/* Step 1: the range is read, its last line whole, and its lines counted. */
static void
countLinesInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  SortLinesInfo *si = (SortLinesInfo *)xf->foo;
  XformOptions whole = *xf;
  whole.end = endOfLastLine(xf->wSrc, xf->start, xf->end);
  if (!XfReadRange(&whole, si->text)) return;
  const std::string &text = *si->text;
  si->nLines = text.empty() ? 0 : 1;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\n' || i + 1 >= text.size()) continue;
    si->nLines++;
    if ((si->nLines & 255) == 0 && sortStepStopped(si, pei)) return;
  }
  xf->pos = xf->start + (xf->end - xf->start) / 4;
}

/* Step 2: the start of every line. */
static void
lineStartsInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  SortLinesInfo *si = (SortLinesInfo *)xf->foo;
  const std::string &text = *si->text;
  u32 n = 0;
  if (si->nLines > 0) si->lineStarts[n++] = 0;
  for (size_t i = 0; i < text.size() && n < si->nLines; i++) {
    if (text[i] != '\n' || i + 1 >= text.size()) continue;
    si->lineStarts[n++] = (u32)(i + 1);
    if ((n & 255) == 0 && sortStepStopped(si, pei)) return;
  }
  si->nLines = n;
}

/* Step 3: the starts sorted, or shuffled. */
static void
sortOrShuffleInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  SortLinesInfo *si = (SortLinesInfo *)xf->foo;
  si->pei = pei;
  u32 *starts = si->lineStarts;
  if (si->sortMode == MTC_SHUFFLE_LINES) {
    xf->pos = xf->start + (xf->end - xf->start) * 3 / 4;
    for (u32 i = 0; i + 1 < si->nLines; i++) {
      u32 j = i + uniformBelow(si->nLines - i);
      swapRun(&starts[i], &starts[j], 1);
      if ((i & 255) == 0 && sortStepStopped(si, pei)) return;
    }
    return;
  }
  xf->pos = xf->start + (xf->end - xf->start) / 2;
  if (MirvakQuickSort(starts, si->nLines, si) != MV_OK) si->canceled = 1;
}

/* Step 4: each line in the new order, with a newline. */
static void
writeLinesInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  SortLinesInfo *si = (SortLinesInfo *)xf->foo;
  const std::string &text = *si->text;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  for (u32 i = 0; i < si->nLines; i++) {
    size_t whole;
    lineCmpLen(text, si->lineStarts[i], &whole);
    XfPut(&out, text.data() + si->lineStarts[i], whole);
    XfPut(&out, "\n", 1);
    if ((i & 255) == 255) {
      XfFlush(&out);
      if (sortStepStopped(si, pei)) return;
    }
  }
  XfFlush(&out);
  xf->pos = xf->end;
}

void
TransformSortLines(XformOptions *xf)
{
  if (xf == nullptr || xf->wDst == nullptr) return;
  std::string text;
  SortLinesInfo si = {};
  si.nLines = 1;
  si.ignoreCase = xf->shift;
  si.sortMode = xf->num;
  si.text = &text;
  xf->foo = &si;
  XformWrapper(xf, "Counting lines (step 1/4)...", countLinesInner);
  if (!si.canceled) {
    si.lineStarts = (u32 *)MirvakAlloc(((size_t)si.nLines + 1) * sizeof(u32));
    if (si.lineStarts == nullptr) {
      SorryNoMemory(5754);
      si.canceled = 1;
    }
  }
  if (!si.canceled) XformWrapper(xf, "Getting line positions (step 2/4)...", lineStartsInner);
  if (!si.canceled)
    XformWrapper(xf, xf->num == MTC_SHUFFLE_LINES ? "Shuffling lines(step 3/4)..." : "Sorting lines(step 3/4)...",
                 sortOrShuffleInner);
  if (!si.canceled) XformWrapper(xf, "Writing lines(step 4/4)...", writeLinesInner);
  MirvakFreeIfNotNull(si.lineStarts);
  xf->foo = nullptr;
  InvalidateVindo(xf->wDst);
}

MVStatus
SetMtcForLoadXformSortedConvertWj(XformOptions *xf)
{
  if (xf == nullptr) return MV_ERR_PARAM;
  xf->num = MTC_SORT_NUMCMP_PREF_DSC;
  return MV_OK;
}

void
SortWenjian(Wenjian *w, WjPos start, WjPos end)
{
  if (w == nullptr || end <= start) return;
  Wenjian *tmp = WjTemp();
  if (tmp == nullptr) return;
  XformOptions xf = {w, tmp, start, end, start, nullptr, 0, 0, MTC_SORT_LINES};
  WjPos last = endOfLastLine(w, start, end); /* the sort writes the last line whole */
  TransformSortLines(&xf);
  WjSetPos(w, start);
  WjDelete(w, last - start);
  WjPos n = WjNBytes(tmp);
  if (n > 0) {
    std::string s((size_t)n + 1, '\0');
    WjGoToTop(tmp);
    s.resize((size_t)TwxtRead(WjText(tmp), &s[0], n, n + 1));
    WjSetPos(w, start);
    WjInsert(w, s.data(), (WjPos)s.size());
  }
  WjFree(tmp);
}

/* ---- Lines: numbering ------------------------------------------------------------------------- */

#define NUMBER_PIECE 2999

static void
numberLinesInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  std::string text;
  if (!XfReadRange(xf, &text)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  long number = 0;
  for (size_t i = 0; i < text.size();) {
    const char *nl = (const char *)memchr(text.data() + i, '\n', text.size() - i);
    size_t n = nl ? (size_t)(nl - text.data() - i) + 1 : text.size() - i;
    if (n > NUMBER_PIECE) n = LegalizeUTF8Position(text.data() + i, NUMBER_PIECE, -1);
    if (n == 0) n = 1;
    char head[24];
    snprintf(head, sizeof head, "%ld\t", ++number);
    XfPutStr(&out, head);
    XfPut(&out, text.data() + i, n);
    i += n;
    xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
  }
  XfFlush(&out);
}

void
MtcNumberLines(XformOptions *xf)
{
  if (xf == nullptr) return;
  if (xf->wSrc == nullptr) {
    Vindo *v = VVCurrent();
    if (v == nullptr) {
      SorryGenericWarning("MtcNumberLines VVCurrent failed");
      return;
    }
    xf->wSrc = VVWenjian(v);
    rangeOf(xf->wSrc, &xf->start, &xf->end);
    xf->pos = xf->start;
  }
  if (xf->wDst == nullptr) {
    xf->wDst = OpenUntitledFileWindow();
    if (xf->wDst == nullptr) return;
    if (CfgOptionEditingOnShowCodes(MV_ASK)) WjCodesAreRevealed(xf->wDst, MV_SET_TRUE);
  }
  XformWrapper(xf, "Numbering lines...", numberLinesInner);
  InvalidateVindo(xf->wSrc);
  InvalidateVindo(xf->wDst);
  WjHasUnsavedChanges(xf->wDst, MV_SET_FALSE);
}

void
MtcNumberLinesZero(void)
{
  XformOptions xf = {};
  xf.doProgress = 1;
  xf.num = MTC_NUMBER_LINES;
  MtcNumberLines(&xf);
}

/* ---- Paragraphs: mending and breaking ------------------------------------------------------------ */

typedef struct XFormParOpt {
  MVBool split, allDouble, breakLinesRemoveCodes, breakLinesFoundTag, preserveIndentation, hangTabs, preserveUrls,
      splitBetweenHanziAndNarrow, removeSpacesAfterForcedSplit;
} XFormParOpt;

static MVBool
zinIsWide(ZiNum c)
{
  return c >= 0x370 && !(c >= 0xFF01 && c <= 0xFF5E && c != 0xFF02);
}

static MVBool
zinShouldNotBeSplitAfter(ZiNum c)
{
  static const ZiNum opens[] = {'(', '"', '[', 0x2018, 0x201C, 0x300A, 0x300C, 0x300E, 0x3016, 0xFF02, 0xFF08, 0xFF3B};
  for (ZiNum o : opens)
    if (c == o) return 1;
  return 0;
}

/* Full-width ASCII forms as ASCII. */
static ZiNum
asAscii(ZiNum c)
{
  return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c;
}

/* y after a possible break at column 68-71 ends a word of punctuation. */
static MVBool
isPunctLike(ZiNum y)
{
  y = asAscii(y);
  if (y == 0x2019 || y == 0x201D || (y >= 0x3000 && y <= 0x4DFF)) return 1;
  if (y > '~') return 0;
  if ((y >= 'a' && y <= 'z') || (y >= 'A' && y <= 'Z') || (y >= '0' && y <= '9') || y == ' ' || (y >= 9 && y <= 13))
    return 0;
  return 1;
}

typedef struct ParState {
  XFormParOpt *po;
  const std::string *t;
  XfOut *out;
  size_t pendingNewlines;
  int column, extra;
  size_t indentStart, indentFirst; /* offsets in t */
  int indentWidth;
  MVBool firstSeen;
  ZiNum last;
  MVBool singleNewline, skippingSpaces;
  int url; /* 0..7 of "http://" */
} ParState;

static void
writeIndentCopy(ParState *ps)
{
  if (!ps->firstSeen || ps->indentWidth <= 0) return;
  XfPut(ps->out, ps->t->data() + ps->indentStart, ps->indentFirst - ps->indentStart);
  ps->column = ps->indentWidth;
}

static void
emit(ParState *ps, ZiNum c)
{
  XfPutZin(ps->out, c);
  if (c == '\t') ps->column = (ps->column / 8 + 1) * 8;
  else if (c == '\n') ps->column = 0;
  else ps->column += zinIsWide(c) ? 2 : 1;
  ps->last = c;
}

static void
paragraphsInner(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  XFormParOpt *po = (XFormParOpt *)xf->foo;
  std::string t;
  if (!XfReadRange(xf, &t)) return;
  XfOut out;
  XfOutInit(&out, xf->wDst);
  ParState ps = {};
  ps.po = po;
  ps.t = &t;
  ps.out = &out;
  MVBool revealed = xf->wSrc && WjCodesAreRevealed(xf->wSrc, MV_ASK);
  size_t i = 0;
  while (i < t.size()) {
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t here = i;
    i += (size_t)len;
    xf->pos = xf->start + (WjPos)i;
    if (GenericProgressShouldStop(pei)) break;
    if (c != '\n' && !ps.firstSeen && c != ' ' && c != '\t') {
      ps.firstSeen = 1;
      ps.indentFirst = here;
      ps.indentWidth = ps.extra + ps.column;
    }
    if (po->split && po->breakLinesRemoveCodes && !revealed && c == '<') {
      size_t tl = MatchTag(t.c_str() + here, "");
      if (tl > 0) {
        i = here + tl;
        po->breakLinesFoundTag = 1;
        continue;
      }
    }
    static const char urlSeq[] = "http://";
    if (ps.url == 7) {
      if (!(c > ' ' && c < 0x7F)) ps.url = 0;
    } else if (po->preserveUrls && c == (ZiNum)(unsigned char)urlSeq[ps.url]) {
      ps.url++;
    }
    if (c == '\n') {
      ps.pendingNewlines++;
      ps.indentStart = i;
      ps.indentWidth = 0;
      ps.firstSeen = 0;
      if (po->split) ps.column = ps.extra = 0;
      continue;
    }
    if (ps.pendingNewlines > 0) {
      size_t nl = ps.pendingNewlines;
      if (po->allDouble) nl /= 2;
      ps.pendingNewlines = 0;
      if (po->split || nl >= 2) {
        if (ps.skippingSpaces && c == ' ') {
          ps.pendingNewlines = nl; /* the newline still waits for the next character */
          continue;
        }
        ps.skippingSpaces = 0;
        for (size_t k = 0; k < nl; k++) {
          XfPut(&out, "\n", 1);
          ps.column = 0;
          ps.last = '\n';
          if (po->split) writeIndentCopy(&ps);
        }
      } else {
        if (ps.column < 52 || c == ' ' || c == '\t' || c == 0x3000) {
          if (nl == 1) {
            XfPut(&out, "\n", 1);
            ps.last = '\n';
          }
        } else if (!zinIsWide(c) && c != ',' && c != 0xFF0C && ps.last != ' ') {
          XfPut(&out, " ", 1);
          ps.last = ' ';
        }
        ps.singleNewline = 1;
      }
      ps.column = ps.firstSeen ? 0 : 0;
      ps.column = (po->split && ps.indentWidth > 0) ? ps.indentWidth : 0;
      ps.extra = 0;
    }
    if (po->split && ps.skippingSpaces && c == ' ') continue;
    ps.skippingSpaces = 0;
    MVBool afterBreak = 0; /* a newline becomes pending after c */
    if (po->split && ps.column >= 52 && ps.url != 7) {
      MVBool narrowAfterWide = !zinIsWide(c) && c != ')' && c != 0xFF09 && zinIsWide(ps.last) &&
                               !zinShouldNotBeSplitAfter(ps.last);
      if (c == ' ' || c == '\t' || narrowAfterWide) {
        if (!ps.firstSeen) ps.indentStart = i;
        if (c == ' ' || c == '\t') {
          while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
          ps.pendingNewlines = 1;
          ps.skippingSpaces = po->removeSpacesAfterForcedSplit;
          continue;
        }
        int l2;
        ZiNum nx = i < t.size() ? XfZinAt(t, i, &l2) : 0;
        if (nx != 0 && !zinIsWide(nx) && nx != ' ' && nx != '\t' && nx != '\n' && nx != ')' && nx != 0xFF09) {
          XfPut(&out, "\n", 1);
          ps.column = 0;
          writeIndentCopy(&ps);
        }
      } else if (ps.column >= 68 && ps.column <= 71) {
        int l1, l2;
        ZiNum x = i < t.size() ? XfZinAt(t, i, &l1) : 0;
        ZiNum y = i + (x ? (size_t)l1 : 0) < t.size() ? XfZinAt(t, i + (size_t)l1, &l2) : 0;
        if (x && zinShouldNotBeSplitAfter(asAscii(x))) afterBreak = 1;
        else if (y && isPunctLike(y)) {
          if (x && isPunctLike(x)) {
            XfPut(&out, "\n", 1);
            ps.column = 0;
            writeIndentCopy(&ps);
          } else afterBreak = 1;
        }
      }
      if (!afterBreak && ps.column >= 72) {
        afterBreak = 1;
        ps.skippingSpaces = po->removeSpacesAfterForcedSplit;
      }
    }
    if (po->split && po->hangTabs && c == '\t' && !ps.firstSeen && (ps.extra + ps.column) % 8 == 0 &&
        !(i < t.size() && t[i] == '\t')) {
      XfPut(&out, "     ", 5);
      ps.column += 5;
      ps.extra += 3;
      ps.last = ' ';
    } else {
      emit(&ps, c);
    }
    if (afterBreak) ps.pendingNewlines = 1;
  }
  for (size_t k = 0; k < ps.pendingNewlines; k++) XfPut(&out, "\n", 1);
  XfFlush(&out);
  if (!po->split && !ps.singleNewline && !po->allDouble) po->allDouble = 1;
}

void
TransformParagraphs(XformOptions *xf, MVBool split)
{
  if (xf == nullptr || xf->wDst == nullptr) return;
  XFormParOpt po = {split, 0, 1, 0, 1, 1, 1, 1, 1};
  xf->foo = &po;
  const char *msg = split ? "Breaking paragraphs into lines" : "Mending broken paragraphs...";
  XformWrapper(xf, msg, paragraphsInner);
  if (po.allDouble) {
    WjWipe(xf->wDst);
    xf->pos = xf->start;
    XformWrapper(xf, msg, paragraphsInner);
  }
  xf->foo = nullptr;
  InvalidateVindo(xf->wDst);
  if (po.breakLinesFoundTag) {
    static MVBool stopCodesWarning;
    ReallySorryGenericWarning2("Codes in <angle brackets> were removed in the transformed text. You can",
                               "transform with codes by choosing Reveal Codes before transforming.",
                               &stopCodesWarning);
  }
}
