/*
** ch_xport.cpp: the exports of {hanzi|pinyin} text: a web page with ruby,
** a two-column list, the characters alone, Title Case, a CJK-LaTeX file and
** an OpenDocument text file.
**
** Every writer reads its source range once into memory (XfReadRange) and
** writes through an XfOut; a stack is recognised with XfStackLength, the
** same rule as IsThisHPMarkup ("{", a "|", "}" on one line). They run inline
** on the GUI thread, reached from the transformation dispatch through
** XformStackWriter.
**
** Outside text is escaped for the format it lands in: look-up glosses in
** HTML attributes, every character of an .odt's content, link targets in
** LaTeX. The office document is built whole in memory and written with one
** plat_file_replace, so a failed write leaves any earlier file as it was.
*/
#include "convert/ch_xport.h"
#include "convert/ch_cnvrt.h"
#include "convert/ch_xform_int.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_pending.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "dict/ch_inslook.h"
#include "dict/ch_py.h"
#include "shell/ch_show.h"
#include "text/ch_w.h"
#include "plat_file.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

/* ---- Small readers shared by the writers ------------------------------------------------------- */

static void
putZin(std::string *o, ZiNum z)
{
  char b[8];
  int n = ZinToMBC(z, b);
  if (n > 0) o->append(b, (size_t)n);
}

/* An HTML comment at t[i] ("<" there) ending on its line: the text between
** "<!--" and the run of dashes before ">" into *body, its whole length;
** 0 when there is none. */
static size_t
commentAt(const std::string &t, size_t i, std::string *body)
{
  if (t.compare(i, 4, "<!--") != 0) return 0;
  size_t lim = i + XF_TAG_LOOK < t.size() ? i + XF_TAG_LOOK : t.size();
  for (size_t q = i + 4; q + 1 < lim && t[q] != '\n'; q++) {
    if (t[q] != '-' || t[q + 1] != '-') continue;
    size_t r = q;
    while (r < lim && t[r] == '-') r++;
    if (r < lim && t[r] == '>') {
      *body = t.substr(i + 4, q - i - 4);
      return r + 1 - i;
    }
    q = r - 1;
  }
  return 0;
}

/* The tag at t[i] when it is one of names (a null-ended list): its length,
** and through *which the index of the name; 0 when none matches. */
static size_t
tagOf(const std::string &t, size_t i, const char *const *names, int *which)
{
  size_t any = XfTagLength(t, i);
  if (any == 0) return 0;
  std::string tag = t.substr(i, any);
  for (int k = 0; names[k]; k++)
    if (MatchTag(tag.c_str(), names[k]) == any) {
      *which = k;
      return any;
    }
  return 0;
}

/* HTML text with & < > " as entities. */
static void
htmlEscape(std::string *o, const std::string &s)
{
  for (char c : s) {
    switch (c) {
    case '&': o->append("&amp;"); break;
    case '<': o->append("&lt;"); break;
    case '>': o->append("&gt;"); break;
    case '"': o->append("&quot;"); break;
    default: o->push_back(c);
    }
  }
}

/* ---- HTML ----------------------------------------------------------------------------------------- */

static const char htmlRubyHead[] =
    "<html><head><meta name=\"mobileoptimized\" content=\"0\"><meta name=\"viewport\" "
    "content=\"width=device-width\"><meta http-equiv=\"Content-type\" content=\"text/html; "
    "charset=utf-8\"></head><body><style>ruby { display: inline-table; vertical-align: bottom; "
    "-webkit-border-vertical-spacing:1px; padding-top:0.5ex;} ruby * { display: inline; line-height:1.0; "
    "text-indent:0; text-align:center; white-space: nowrap; vertical-align: top; } rb { display: "
    "table-row-group; font-size: 100%; } rt { display: table-header-group; font-size: 100%; line-height: "
    "1.1; }</style><!--[if !IE]>--><style>rt { font-family: Gandhari, DejaVu Sans, Lucida Sans Unicode, "
    "Times New Roman, serif;</style><!--<![endif]-->";
static const char htmlPlainHead[] =
    "<html><head><meta name=\"viewport\" content=\"width=device-width\"><meta http-equiv=\"Content-type\" "
    "content=\"text/html; charset=utf-8\"></head><body>";
static const char htmlScript[] =
    "<script language=\"javascript\"><!--\n"
    "var wk=navigator.userAgent.indexOf('WebKit/');if(wk>-1 && "
    "navigator.userAgent.slice(wk+7,wk+12)>534){var rbs=document.getElementsByTagName('rb');for(var "
    "i=0;i<rbs.length;i++)rbs[i].innerHTML='&#8203;'+rbs[i].innerHTML+'&#8203;'}\n"
    "//--></script>\n";
static const char *const htmlTags[] = {"em",   "/em",  "i",     "/i",      "strong", "/strong", "b",
                                       "/b",   "big",  "/big",  "small",   "del",    "/del",    "s",
                                       "/s",   "strike", "/strike", "/small", "a",    "/a",      nullptr};

/* The look-up attribute of phrase: title="gloss", and the click that shows
** it when there is one. The look-up writes quotes as "&quot;" and leaves
** "<", ">" and "&" raw, so the gloss is brought back to plain text and
** escaped whole here: nothing in it can end the attribute or open a tag. */
static void
lookupAttribute(std::string *o, const std::string &phrase)
{
  std::string gloss;
  Wenjian *g = WjTemp();
  if (g != nullptr) {
    InstantLookupStringRedirectToWenjian(phrase.c_str(), g);
    XformOptions all = {};
    all.wSrc = g;
    all.end = WjNBytes(g);
    XfReadRange(&all, &gloss);
    WjFree(g);
  }
  std::string plain;
  for (size_t i = 0; i < gloss.size(); i++) {
    if (gloss.compare(i, 6, "&quot;") == 0) {
      plain.push_back('"');
      i += 5;
    } else {
      plain.push_back(gloss[i]);
    }
  }
  o->append("title=\"");
  htmlEscape(o, plain);
  o->append("\"");
  if (!plain.empty()) o->append(" onclick=\"alert(this.title)\"");
}

void
HanziPinyinToHtmlText(const std::string &t, MVBool popups, std::string *out)
{
  std::string o;
  int state = 0, depth = 0; /* state: 0 outside, 1 in a stack, 2 after a stack on the line */
  MVBool anyStack = 0, inPinyin = 0;
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n;
    int which;
    std::string body;
    if (c == '\t' && state == 0) {
      o.append("<blockquote>");
      depth++;
    } else if (c == '\n' && state != 1) {
      if (depth > 0)
        for (; depth > 0; depth--) o.append("</blockquote>");
      else
        o.append("<br>\n");
      state = 0;
    } else if (c == '&') {
      o.append("&amp;");
    } else if (c == '<' && (n = commentAt(t, i, &body)) > 0) {
      o.append("<--");
      for (char ch : body) o.append(ch == '<' ? "&lt;" : ch == '&' ? "&amp;" : std::string(1, ch));
      o.append("-->");
      len = (int)n;
    } else if (c == '<' && (n = tagOf(t, i, htmlTags, &which)) > 0) {
      o.append(t, i, n);
      len = (int)n;
    } else if (c == '<') {
      o.append("&lt;");
    } else if (c == '{' && state != 1 && (n = XfStackLength(t, i)) > 0) {
      if (popups) {
        size_t bar = t.find('|', i);
        std::string hz = t.substr(i + 1, bar - i - 1);
        size_t k = 0;
        for (int count = 0; k < hz.size() && count < 20; count++) {
          int l;
          XfZinAt(hz, k, &l);
          k += (size_t)l;
        }
        o.append("<ruby ");
        lookupAttribute(&o, hz.substr(0, k));
        o.append("><rb>");
      } else {
        o.append("<ruby><rb>");
      }
      state = 1;
      inPinyin = 0;
      anyStack = 1;
    } else if (c == '|' && state == 1 && !inPinyin) {
      o.append("</rb><rt>");
      inPinyin = 1;
    } else if (c == '}' && state == 1) {
      o.append("</rt></ruby>");
      state = 2;
    } else if (c == 0x2800) {
      putZin(&o, c);
      putZin(&o, 0x200B);
    } else if (c > 0x2800 && c <= 0x28FF) {
      std::string ch(t, i, (size_t)len);
      o.append("<span ");
      lookupAttribute(&o, ch);
      o.append(">" + ch + "</span>");
    } else if (popups && state != 1 && c < 0x80 && isalpha((int)c)) {
      size_t k = i;
      while (k < t.size() && k - i < 60 && isalpha((unsigned char)t[k])) k++;
      std::string run(t, i, k - i);
      o.append("<span ");
      lookupAttribute(&o, run);
      o.append(">" + run + "</span>");
      len = (int)(k - i);
    } else {
      o.append(t, i, (size_t)len);
    }
    i += (size_t)len;
  }
  for (; depth > 0; depth--) o.append("</blockquote>");
  out->assign(anyStack ? htmlRubyHead : htmlPlainHead);
  out->append("\n");
  out->append(o);
  if (anyStack) out->append(htmlScript);
  out->append("</body></html>\n");
}

/* Writes s into the run's destination; false when nothing could be read. */
static MVBool
readSource(XformOptions *xf, std::string *t)
{
  return xf != nullptr && xf->wSrc != nullptr && xf->wDst != nullptr && XfReadRange(xf, t);
}

static void
putAll(XformOptions *xf, const std::string &s)
{
  XfOut out;
  XfOutInit(&out, xf->wDst);
  XfPut(&out, s.data(), s.size());
  XfFlush(&out);
}

void
HanziPinyinToHtml(XformOptions *xf)
{
  std::string t, o;
  if (!readSource(xf, &t)) return;
  WjCodesAreRevealed(xf->wDst, MV_SET_TRUE);
  HanziPinyinToHtmlText(t, CfgOptionHTMLPopups(MV_ASK), &o);
  putAll(xf, o);
  InvalidateVindo(xf->wDst);
}

/* ---- Column -------------------------------------------------------------------------------------- */

static const char *const columnTags[] = {"em", "/em", "strong", "/strong", "i",     "/i", "b",
                                         "/b", "u",   "/u",     "font",    "/font", "a",  "/a", nullptr};

typedef struct ColumnState {
  std::string o;
  MVBool lineStart, closed, longText, sawCJK;
  std::string styles; /* open style letters "b", "u", "i" in the order opened, at most 3 */
} ColumnState;

static void
closeStyles(ColumnState *s)
{
  if (s->closed) return;
  for (size_t k = s->styles.size(); k > 0; k--) s->o += std::string("</") + s->styles[k - 1] + ">";
  s->closed = 1;
}

static void
reopenStyles(ColumnState *s)
{
  if (!s->closed) return;
  for (char c : s->styles) s->o += std::string("<") + c + ">";
  s->closed = 0;
}

void
HanziPinyinToColumnText(const std::string &t, std::string *out)
{
  ColumnState s = {};
  s.lineStart = 1;
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n;
    int which;
    std::string body;
    MVBool ordinary = 0;
    if (c == '{' && XfStackLength(t, i) > 0) {
      if (!s.lineStart) {
        closeStyles(&s);
        s.o += "\n";
      }
      size_t bar = t.find('|', i);
      size_t hzCount = 0;
      for (size_t k = i + 1; k < bar; hzCount++) {
        int l;
        XfZinAt(t, k, &l);
        k += (size_t)l;
      }
      if (hzCount >= 3 && s.longText && s.sawCJK) {
        closeStyles(&s);
        for (size_t k = 0; k < hzCount; k++) s.o += "\xE3\x80\x80";
        s.o += " \xE2\x87\x93\n";
      } else if (hzCount < 3) {
        closeStyles(&s);
        for (size_t k = hzCount; k < 3; k++) s.o += "\xE3\x80\x80";
      }
      s.lineStart = s.longText = s.sawCJK = 0;
      i += (size_t)len;
      continue;
    } else if (c == '|') {
      s.o += " ";
    } else if (c == '}') {
      closeStyles(&s);
      s.o += "\n";
      s.lineStart = 1;
      i += (size_t)len;
      continue;
    } else if (c == '<' && (n = commentAt(t, i, &body)) > 0) {
      s.o += "<--";
      for (char ch : body) s.o += ch == '<' ? "&lt;" : ch == '&' ? "&amp;" : std::string(1, ch);
      s.o += "-->";
      len = (int)n;
    } else if (c == '<' && (n = tagOf(t, i, columnTags, &which)) > 0) {
      std::string tag = t.substr(i, n);
      static const char *const rewrite[] = {"<i>", "</i>", "<b>", "</b>"};
      MVBool closing = tag[1] == '/';
      if (i + n < t.size() && t[i + n] == '{' && !closing && !s.lineStart) {
        closeStyles(&s);
        s.o += "\n";
        s.lineStart = 1;
      }
      if (which < 4) tag = rewrite[which];
      char letter = tag.size() == 3 ? tag[1] : tag.size() == 4 && closing ? tag[2] : 0;
      MVBool style = letter == 'b' || letter == 'u' || letter == 'i';
      if (style && !closing && s.styles.find(letter) == std::string::npos && s.styles.size() < 3) {
        s.styles += letter;
        if (!s.closed) s.o += tag;
      } else if (style && closing && !s.styles.empty()) {
        s.styles.pop_back();
        if (!s.closed) s.o += tag;
      } else {
        reopenStyles(&s);
        s.o += tag;
      }
      len = (int)n;
    } else {
      ordinary = 1;
    }
    if (ordinary && s.lineStart) {
      if (c == ' ' || c == '\f' || c == '\r' || c == '\t' || c == '\v') {
        /* dropped */
      } else if (c == '\n') {
        if (s.o.empty() || s.o.back() != '\n') {
          closeStyles(&s);
          s.o += "\n";
        }
      } else {
        size_t k = i;
        while (k < t.size() && t[k] != '{' && t[k] != '\n') k++;
        if (k - i + (k < t.size() ? 1 : 0) > 14) {
          s.longText = 1;
          reopenStyles(&s);
        } else {
          closeStyles(&s);
          s.o += "\xE3\x80\x80\xE3\x80\x80";
          reopenStyles(&s);
        }
        s.o.append(t, i, (size_t)len);
      }
    } else if (ordinary) {
      if (c == '\n') closeStyles(&s);
      else reopenStyles(&s);
      s.o.append(t, i, (size_t)len);
    }
    if (ordinary) {
      if (s.longText && ZinIsCJK(c)) s.sawCJK = 1;
      s.lineStart = c == '\n';
    }
    i += (size_t)len;
  }
  *out = s.o;
}

void
HanziPinyinToColumn(XformOptions *xf)
{
  std::string t, o;
  if (!readSource(xf, &t)) return;
  HanziPinyinToColumnText(t, &o);
  putAll(xf, o);
  InvalidateVindo(xf->wDst);
}

/* ---- Flat and Title Case ------------------------------------------------------------------------- */

void
HanziPinyinFlattenText(const std::string &t, std::string *out)
{
  int state = 0; /* 0 outside, 1 in a hanzi part, 2 in a pinyin part */
  ZiNum last = 0;
  out->clear();
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    /* "|" and "}" are markup only inside a stack: elsewhere they are text */
    if (c == '{' && state == 0 && XfStackLength(t, i) > 0) state = 1;
    else if (c == '|' && state == 1) state = 2;
    else if (c == '}' && state != 0) state = 0;
    else if (c == ' ' && (ZinIsCJK(last) || last == 0x3001 || last == 0x3002 || last == 0x2026)) {
      /* a space after a character or a full stop: dropped */
    } else if (state != 2) {
      out->append(t, i, (size_t)len);
      last = c;
    }
    i += (size_t)len;
  }
}

void
HanziPinyinFlatten(Wenjian *src, Wenjian *dst, WjPos end)
{
  if (src == nullptr || dst == nullptr) return;
  XformOptions xf = {};
  xf.wSrc = src;
  xf.wDst = dst;
  xf.start = WjGetPos(src);
  xf.end = end;
  std::string t, o;
  if (!XfReadRange(&xf, &t)) return;
  HanziPinyinFlattenText(t, &o);
  putAll(&xf, o);
}

void
TitleCaseText(const std::string &t, std::string *out)
{
  MVBool inWord = 0;
  out->clear();
  for (size_t i = 0; i < t.size();) {
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    int tone = 0;
    char base;
    size_t n;
    if (c >= 'a' && c <= 'z') {
      out->push_back(inWord ? (char)c : (char)(c - 'a' + 'A'));
      inWord = 1;
    } else if (c >= 'A' && c <= 'Z') {
      out->push_back((char)c);
      inWord = 1;
    } else if (c == '<' && (n = XfTagLength(t, i)) > 0) {
      out->append(t, i, n);
      len = (int)n;
    } else if ((base = UniPyChar(c, &tone)) != 0) {
      ZiNum up = base >= 'a' && base <= 'z' && !inWord ? MakePyUni((char)(base - 'a' + 'A'), tone) : 0;
      if (up != 0) putZin(out, up);
      else out->append(t, i, (size_t)len);
      inWord = 1;
    } else {
      out->append(t, i, (size_t)len);
      if (c != '\'' && c != 0x2019) inWord = 0;
    }
    i += (size_t)len;
  }
}

void
TitleCase(XformOptions *xf)
{
  std::string t, o;
  if (!readSource(xf, &t)) return;
  TitleCaseText(t, &o);
  putAll(xf, o);
  InvalidateVindo(xf->wDst);
}

/* ---- Dispatch ------------------------------------------------------------------------------------ */

void
XformStackWriter(XformOptions *xf, TransformationCode code)
{
  switch (code) {
  case MTC_PINYIN_HTML: HanziPinyinToHtml(xf); break;
  case MTC_PINYIN_COLUMN: HanziPinyinToColumn(xf); break;
  case MTC_TITLE_CASE: TitleCase(xf); break;
  case MTC_HANZI_PINYIN_FLATTEN:
    if (xf != nullptr && xf->wSrc != nullptr) {
      WjSetPos(xf->wSrc, xf->start);
      HanziPinyinFlatten(xf->wSrc, xf->wDst, xf->end);
      InvalidateVindo(xf->wDst);
    }
    break;
  default:
    for (int i = 0; i < NumTransformations(); i++)
      if (TransformCode(i) == code) SorryGenericWarning2(TransformDescription(i), "is not available in this version.");
    break;
  }
}
