/*
** ch_xport.cpp: the exports of {hanzi|pinyin} text: a web page with ruby,
** a two-column list, the characters alone, Title Case, a CJK-LaTeX file and
** an OpenDocument text file.
**
** Every writer reads its source range once into memory (xportReadSource, in
** pieces) and writes through an XfOut; a stack is recognised with XfStackLength, the
** same rule as IsThisHPMarkup ("{", a "|", "}" on one line). They are
** reached from the transformation dispatch through XformStackWriter and run
** as long jobs (XformWrapper: a long range on the worker behind Stop): each
** writer looks at Stop every few kilobytes of its source (xportStopped), and
** the output goes out in steps with a look between two. Everything that
** shows or asks (the name, the title, a report, opening the result) is done
** on the GUI thread before or after the job.
**
** Outside text is escaped for the format it lands in: look-up glosses in
** HTML attributes, every character of an .odt's content, link targets in
** LaTeX. The office document is built whole in memory and written through
** the safe replace (a locked temporary beside the file, synced and renamed),
** so a failed or stopped write leaves any earlier file as it was, and a
** temporary that a killed export left is removed by the next export of that
** name.
*/
#include "convert/ch_xport.h"
#include "convert/ch_cnvrt.h"
#include "convert/ch_xform_int.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "dict/ch_inslook.h"
#include "dict/ch_pin.h"
#include "dict/ch_py.h"
#include "draw/ch_printset.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_find.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_prog.h"
#include "shell/ch_vis.h"
#include "text/ch_qiang.h"
#include "text/ch_save.h"
#include "text/ch_w.h"
#include "plat_file.h"
#include "plat_ui.h"

#include <fontconfig/fontconfig.h>
#include <pcre.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

/* ---- Stop in a long export ---------------------------------------------------------------------- */

/* Stop is looked at once every this many bytes of a writer's source (a pass
** of a writer takes one character or one markup item), and between two
** pieces of this many bytes of the source read or of the output put. */
#define XPORT_LOOK_BYTES 4096
#define XPORT_STEP_BYTES 65536

typedef struct XportRun XportRun;
typedef void (*XportWork)(XportRun *r);
typedef void (*TextWriter)(const std::string &t, std::string *out);

/* One export run as a job (the record behind XformOptions.foo). */
struct XportRun {
  XformOptions *xf;
  ProgressEventInfo *pei; /* the job, while its body runs */
  XportWork work;         /* the export's body */
  TextWriter fn;          /* the writer of whole strings, for those that have one */
  MVBool reveal;          /* the output shows its markup codes as text */
  MVBool simSun;          /* LyX: the main CJK font is SimSun */
  size_t nextLook;        /* source offset of the writer's next look at Stop */
  MVBool stopped;         /* Stop was pressed: the output is not whole */
  PlatReplace *file;      /* a file export's replace under way, or null */
  MVStatus st;            /* a file export's write */
  u32 replaced;           /* CJK-LaTeX: variants changed */
};

/* The run whose writer is under way, on the thread that runs it; null when
** a ...Text form is called on its own, which then never stops. */
static XportRun *xportRun;

/* Whether the writer, i bytes into its source, is to stop; looks at the job
** once every XPORT_LOOK_BYTES and keeps the percentage's position. */
static MVBool
xportStopped(size_t i)
{
  XportRun *r = xportRun;
  if (r == nullptr) return 0;
  if (r->stopped || i < r->nextLook) return r->stopped;
  r->nextLook = i + XPORT_LOOK_BYTES;
  if (r->xf->start + (WjPos)i <= r->xf->end) r->xf->pos = r->xf->start + (WjPos)i;
  if (GenericProgressShouldStop(r->pei)) r->stopped = 1;
  return r->stopped;
}

static void
xportBody(ProgressEventInfo *pei)
{
  XformOptions *xf = ProgressXformOptions(pei);
  XportRun *r = (XportRun *)xf->foo;
  r->pei = pei;
  r->nextLook = 0;
  xportRun = r;
  r->work(r);
  xportRun = nullptr;
  r->pei = nullptr;
}

/* Runs work over xf's range as a long job; 0 when it was stopped. */
static MVBool
xportRunJob(XformOptions *xf, XportRun *r, XportWork work)
{
  r->xf = xf;
  r->work = work;
  void *own = xf->foo;
  xf->foo = r;
  XformWrapper(xf, "Exporting...", xportBody);
  xf->foo = own;
  return !r->stopped;
}

/* The source range in pieces, a look at Stop between two; the GUI thread's
** turn may move the source's cursor, so each piece is sought anew. */
static MVBool
xportReadSource(XportRun *r, std::string *t)
{
  XformOptions *xf = r->xf;
  t->clear();
  if (xf->wSrc == nullptr || xf->start < 0 || xf->end < xf->start) return 0;
  WjPos end = xf->end < WjNBytes(xf->wSrc) ? xf->end : WjNBytes(xf->wSrc);
  for (WjPos at = xf->start; at < end;) {
    if (at > xf->start && GenericProgressShouldStop(r->pei)) {
      r->stopped = 1;
      return 0;
    }
    WjPos k = end - at < XPORT_STEP_BYTES ? end - at : XPORT_STEP_BYTES;
    size_t had = t->size();
    t->resize(had + (size_t)k + 1);
    if (WjSetPos(xf->wSrc, at) != MV_OK) return 0;
    WjPos got = TwxtRead(WjText(xf->wSrc), &(*t)[had], k, k + 1);
    t->resize(had + (size_t)(got > 0 ? got : 0));
    if (got != k) break;
    at += k;
  }
  WjSetPos(xf->wSrc, xf->start);
  return 1;
}

/* The output into the destination in pieces, a look at Stop between two. */
static void
xportPut(XportRun *r, const std::string &s)
{
  XfOut out;
  XfOutInit(&out, r->xf->wDst);
  for (size_t at = 0; at < s.size(); at += XPORT_STEP_BYTES) {
    if (at > 0 && GenericProgressShouldStop(r->pei)) {
      r->stopped = 1;
      break;
    }
    XfPut(&out, s.data() + at, s.size() - at < XPORT_STEP_BYTES ? s.size() - at : XPORT_STEP_BYTES);
  }
  XfFlush(&out);
}

/* ---- Small readers shared by the writers ------------------------------------------------------- */

static void
putZin(std::string *o, ZiNum z)
{
  char b[8];
  int n = ZinToMBC(z, b);
  if (n > 0) o->append(b, (size_t)n);
}

/* The length of the stack at t[i] ("{" there) by the rule of
** IsThisHPMarkup: a "}" after a "|", before any newline or other "{";
** 0 when there is none. */
static size_t
stackAt(const std::string &t, size_t i)
{
  MVBool bar = 0;
  for (size_t k = i + 1; k < t.size(); k++) {
    if (t[k] == '\n' || t[k] == '{') return 0;
    if (t[k] == '|') bar = 1;
    if (t[k] == '}') return bar ? k - i + 1 : 0;
  }
  return 0;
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
    "Times New Roman, serif; }</style><!--<![endif]-->";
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
    if (xportStopped(i)) break;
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
    } else if (c == '{' && state != 1 && (n = stackAt(t, i)) > 0) {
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

/* The body of an export of whole strings into the destination. */
static void
writerWork(XportRun *r)
{
  std::string t, o;
  if (r->xf->wDst == nullptr || !xportReadSource(r, &t)) return;
  r->fn(t, &o);
  if (r->stopped) return;
  if (r->reveal) WjCodesAreRevealed(r->xf->wDst, MV_SET_TRUE);
  xportPut(r, o);
}

/* The exports whose text names its own encoding, UTF-8 (the web page's
** charset, the CJK-LaTeX environment), are saved in it: their new window
** would otherwise be saved in the default for new documents (UTF-16 unless
** the option says UTF-8), and a browser or TeX would read the file in the
** encoding it declares. Lilypond reads its input as UTF-8 and nothing else,
** so its lyrics are saved so too. The Save dialog then offers UTF-8 first. */
static void
savedAsDeclared(XformOptions *xf)
{
  MirvakFileInfo *fi = xf->wDst ? FileGetInfo(xf->wDst) : nullptr;
  if (fi != nullptr && WindowContainsUntitledFile(xf->wDst)) fi->writeFormat = FF_UTF8;
}

/* Runs a writer of whole strings over the range into the destination;
** reveal shows the markup codes the output holds as text. */
static void
runWriter(XformOptions *xf, TextWriter fn, MVBool reveal)
{
  if (xf == nullptr || xf->wSrc == nullptr || xf->wDst == nullptr) return;
  XportRun r = {};
  r.fn = fn;
  r.reveal = reveal;
  xportRunJob(xf, &r, writerWork);
  InvalidateVindo(xf->wDst);
}

static void
htmlWithOption(const std::string &t, std::string *o)
{
  HanziPinyinToHtmlText(t, CfgOptionHTMLPopups(MV_ASK), o);
}

void
HanziPinyinToHtml(XformOptions *xf)
{
  runWriter(xf, htmlWithOption, 1);
  if (xf != nullptr) savedAsDeclared(xf);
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
    if (xportStopped(i)) break;
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n;
    int which;
    std::string body;
    MVBool ordinary = 0;
    if (c == '{' && stackAt(t, i) > 0) {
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

void HanziPinyinToColumn(XformOptions *xf) { runWriter(xf, HanziPinyinToColumnText, 0); }

/* ---- Flat and Title Case ------------------------------------------------------------------------- */

void
HanziPinyinFlattenText(const std::string &t, std::string *out)
{
  int state = 0; /* 0 outside, 1 in a hanzi part, 2 in a pinyin part */
  ZiNum last = 0;
  out->clear();
  for (size_t i = 0; i < t.size();) {
    if (xportStopped(i)) break;
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    /* "|" and "}" are markup only inside a stack: elsewhere they are text */
    if (c == '{' && state == 0 && stackAt(t, i) > 0) state = 1;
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
  XportRun r = {};
  r.xf = &xf;
  xportPut(&r, o);
}

void
TitleCaseText(const std::string &t, std::string *out)
{
  MVBool inWord = 0;
  out->clear();
  for (size_t i = 0; i < t.size();) {
    if (xportStopped(i)) break;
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

void TitleCase(XformOptions *xf) { runWriter(xf, TitleCaseText, 0); }

/* ---- CJK-LaTeX ----------------------------------------------------------------------------------- */

/* Where a run of Latin text handed to the tone converter ends; the Latin-1
** characters are single bytes, as the converter compares code points up to
** U+00FF. */
static const char texStops[] = "{|}\n\\<>%&#$_1234*~^\t"
                               "\xA0\xA3\xA7\xA9\xB0\xB1\xB2\xB3\xB4\xB6\xB7\xB8\xB9"
                               "\xC2\xC3\xC4\xC5\xC6\xC7\xCA\xCB\xCE\xCF\xD1\xD4\xD5\xD6\xD7\xD8\xDB"
                               "\xE2\xE3\xE4\xE5\xE6\xE7\xEA\xEB\xEE\xEF\xF1\xF4\xF5\xF6\xF8\xFB\xFD\xFF";

typedef struct TexState {
  MVBool highlight, inStack, bar, emph, uline, sout, link, lineStart, afterStack, afterStop;
  int depth;
  /* what the preamble must load or define */
  MVBool hanzi, stacks, hlStacks, emphMacros, links, braille, check, euro, ulem;
  MVBool fanti, jianti, fantiKai, jiantiKai;
  u32 replaced; /* characters written as a printable variant */
} TexState;

/* The LaTeX of a character of the table, or null. */
static const char *
texOfChar(ZiNum c, TexState *ts)
{
  switch (c) {
  case '_': return "\\_";
  case '#': return "\\#";
  case '$': return "\\$";
  case '%': return "\\%";
  case '&': return "\\&";
  case '\\': return "$\\backslash$";
  case '^': return "\\^{}";
  case '~': return "$\\sim$";
  case '[': return "$[$";
  case ']': return "$]$";
  case '>': return "$>$";
  case 0xA0: return "~";
  case 0xA3: return "\\pounds{}";
  case 0xA7: return "\\S{}";
  case 0xA9: return "\\copyright{}";
  case 0xB0: return "$^{\\circ}$";
  case 0xB1: return "$\\pm$";
  case 0xB2: return "$^2$";
  case 0xB3: return "$^3$";
  case 0xB9: return "$^1$";
  case 0xB4: return "$^{\\prime}$";
  case 0xB6: return "\\P{}";
  case 0xB7:
  case 0x2027: return "\\textperiodcentered{}";
  case 0xB8: return "\\c{}";
  case 0xC2: return "\\^{A}";
  case 0xCA: return "\\^{E}";
  case 0xCE: return "\\^{I}";
  case 0xD4: return "\\^{O}";
  case 0xDB: return "\\^{U}";
  case 0xE2: return "\\^{a}";
  case 0xEA: return "\\^{e}";
  case 0xEE: return "\\^{i}";
  case 0xF4: return "\\^{o}";
  case 0xFB: return "\\^{u}";
  case 0xC3: return "\\~{A}";
  case 0xD1: return "\\~{N}";
  case 0xD5: return "\\~{O}";
  case 0xE3: return "\\~{a}";
  case 0xF1: return "\\~{n}";
  case 0xF5: return "\\~{o}";
  case 0xC4: return "\\\"{A}";
  case 0xCB: return "\\\"{E}";
  case 0xCF: return "\\\"{I}";
  case 0xD6: return "\\\"{O}";
  case 0xE4: return "\\\"{a}";
  case 0xEB: return "\\\"{e}";
  case 0xEF: return "\\\"{i}";
  case 0xF6: return "\\\"{o}";
  case 0xFF: return "\\\"{y}";
  case 0xFD: return "\\'{y}";
  case 0xC5: return "\\AA{}";
  case 0xE5: return "\\aa{}";
  case 0xC6: return "\\AE{}";
  case 0xE6: return "\\ae{}";
  case 0xC7: return "\\c{C}";
  case 0xE7: return "\\c{c}";
  case 0xD7: return "$\\times$";
  case 0xD8: return "\\PYdeactivate\\O\\PYactivate{}";
  case 0xF8: return "\\PYdeactivate\\o\\PYactivate{}";
  case 0x2000:
  case 0x2002: return "\\hskip 1ex {}";
  case 0x2001:
  case 0x2003: return "\\hskip 1em {}";
  case 0x2009: return "\\thinspace{}";
  case 0x202F: return "\\nolinebreak\\thinspace{}";
  case 0x2013: return "--";
  case 0x2014: return "---";
  case 0x2018: return "`{}";
  case 0x2019: return "'{}";
  case 0x201C: return "``";
  case 0x201D: return "''";
  case 0x2022:
  case 0x25CF: return "$\\bullet$";
  case 0x2070: return "$^0$";
  case 0x2074: return "$^4$";
  case 0x2075: return "$^5$";
  case 0x2076: return "$^6$";
  case 0x2077: return "$^7$";
  case 0x2078: return "$^8$";
  case 0x2079: return "$^9$";
  case 0x20AC: ts->euro = 1; return "\\euro{}";
  case 0x2190: return "$\\leftarrow$";
  case 0x2192: return "$\\rightarrow$";
  case 0x2197: return "$\\nearrow$";
  case 0x2198: return "$\\searrow$";
  case 0x21D0: return "$\\Leftarrow$";
  case 0x21D2: return "$\\Rightarrow$";
  case 0x221E: return "$\\infty$";
  case 0x223C: return "$\\sim$";
  case 0x2260: return "$\\neq$";
  case 0x25C7:
  case 0x2756: return "$\\diamondsuit$";
  case 0x266D: return "$\\flat$";
  case 0x266E: return "$\\natural$";
  case 0x266F: return "$\\sharp$";
  case 0x2713: ts->check = 1; return "$\\checkmark$";
  case 0x2714: ts->check = 1; return "\\textbf{$\\checkmark$}";
  case 0x293B: return "$\\searrow\\nearrow$";
  case 0x2AA4: return "\\shortstack{$><$\\\\$><$}";
  case 0xFB00: return "ff";
  case 0xFB01: return "fi";
  case 0xFB02: return "fl";
  case 0xFB03: return "ffi";
  case 0xFB04: return "ffl";
  default: return nullptr;
  }
}

/* Text with "%%" before each digit 1 to 4, so that the later tone-digit
** passes leave those digits alone. */
static void
texDigitEscape(std::string *o, const char *s)
{
  for (; *s; s++) {
    if (*s >= '1' && *s <= '4') o->append("%%");
    o->push_back(*s);
  }
}

void
WenjianAppendStrTexDigitEscape(Wenjian *w, const char *s)
{
  std::string o;
  texDigitEscape(&o, s);
  WjAppendStr(w, o.c_str());
}

/* A link target inside \href{...}: "%", "#" escaped as hyperref wants
** them, and braces and backslashes percent-encoded, so the value can
** neither end the argument nor start a command. */
static void
texHref(std::string *o, const std::string &v)
{
  for (unsigned char c : v) {
    char b[8];
    if (c == '%' || c == '#') { o->push_back('\\'); o->push_back((char)c); }
    else if (c == '\\' || c == '{' || c == '}' || c < 0x20) { snprintf(b, sizeof b, "\\%%%02X", c); o->append(b); }
    else o->push_back((char)c);
  }
}

/* An anchor name for \hyperlink and \hypertarget: letters, digits, "." and
** "-" kept, every other byte as "-" and two hex digits, the same on both
** sides of a link. */
static void
texAnchor(std::string *o, const std::string &v)
{
  for (unsigned char c : v) {
    char b[8];
    if (isalnum(c) || c == '.') o->push_back((char)c);
    else { snprintf(b, sizeof b, "-%02X", c); o->append(b); }
  }
}

static MVBool
texPrintable(ZiNum z, MVBool *gb, MVBool *b5)
{
  uc two[2];
  *gb = UniToGBTwoBytesNoExtension(z, two);
  *b5 = UniToB5TwoBytesNoExtension(z, two);
  return *gb || *b5;
}

/* A printable character: as it is, or in the other script's macro when
** only the other code table has it. */
static void
texHanzi(std::string *o, ZiNum z, MVBool gb, MVBool b5, TexState *ts)
{
  MVBool simple = CfgOptionSimpleForm(MV_ASK);
  const char *macro = nullptr;
  if (simple && b5 && !gb) {
    macro = ts->emph ? "\\mirvakFantiKai{" : "\\mirvakFanti{";
    (ts->emph ? ts->fantiKai : ts->fanti) = 1;
  } else if (!simple && gb && !b5) {
    macro = ts->emph ? "\\mirvakJiantiKai{" : "\\mirvakJianti{";
    (ts->emph ? ts->jiantiKai : ts->jianti) = 1;
  }
  if (macro) o->append(macro);
  putZin(o, z);
  if (macro) o->append("}");
}

/* A character from U+3000 on: printable as it is, by a variant, or as its
** code point. Without the code tables nothing can be judged, and the
** character is written as it is. */
static void
texWide(std::string *o, ZiNum z, TexState *ts)
{
  MVBool gb, b5;
  ts->hanzi = 1;
  if (texPrintable(z, &gb, &b5) || (!FFGBAvailable() && !FFBig5Available())) {
    texHanzi(o, z, gb, b5, ts);
    return;
  }
  MVBool simple = CfgOptionSimpleForm(MV_ASK);
  ZiNum v[FJ_MAX_VARS], sub = 0, last = z;
  size_t n = ResolveYitizi(z, v);
  for (int pass = 0; pass < 2 && sub == 0; pass++)
    for (size_t k = 0; k < n && sub == 0; k++) {
      if (v[k] == z) continue;
      last = v[k];
      if (texPrintable(v[k], &gb, &b5) && (pass == 1 || (simple ? gb : b5))) sub = v[k];
    }
  for (int dir = 0; dir < 2 && sub == 0; dir++) {
    ZiNum var[FJ_MAX_VARS * 4];
    size_t m = GetVarZi(last, var, dir == 0 ? simple : !simple);
    for (size_t k = 0; k < m && k < FJ_MAX_VARS * 4 && sub == 0; k++)
      if (texPrintable(var[k], &gb, &b5)) sub = var[k];
  }
  char b[64];
  if (sub != 0) {
    texPrintable(sub, &gb, &b5);
    texHanzi(o, sub, gb, b5, ts);
    ts->replaced++;
    if (CfgOptionShowVariantNotation(MV_ASK)) {
      snprintf(b, sizeof b, "$^{\\textrm{variant~%04lX (cannot print)}}$", (unsigned long)z);
      texDigitEscape(o, b);
    }
  } else {
    snprintf(b, sizeof b, "(U+%04lX)", (unsigned long)last);
    texDigitEscape(o, b);
  }
}

static const char *const texTags[] = {"i",   "em",     "/i",     "/em", "b",   "strong", "/b",     "/strong",
                                      "u",   "/u",     "del",    "s",   "strike", "/del", "/s",    "/strike",
                                      "big", "small",  "/big",   "/small", "a", "/a",   nullptr};

/* The tag at t[i] as LaTeX; its length, 0 when it is none of ours. */
static size_t
texTag(const std::string &t, size_t i, std::string *o, TexState *ts)
{
  int k;
  size_t n = tagOf(t, i, texTags, &k);
  if (n == 0) return 0;
  const char *name = texTags[k];
  std::string tag = t.substr(i, n);
  if (!strcmp(name, "i") || !strcmp(name, "em")) {
    o->append("\\mirvakEmph{}");
    ts->emph = ts->emphMacros = 1;
  } else if (!strcmp(name, "/i") || !strcmp(name, "/em")) {
    o->append("\\mirvakNormal{}");
    ts->emph = 0;
    ts->emphMacros = 1;
  } else if (!strcmp(name, "b") || !strcmp(name, "strong")) {
    o->append("\\bf{}");
  } else if (!strcmp(name, "/b") || !strcmp(name, "/strong")) {
    o->append("\\rm{}");
  } else if (!strcmp(name, "u")) {
    if (!ts->uline) o->append("\\uline{");
    ts->uline = ts->ulem = 1;
  } else if (!strcmp(name, "/u")) {
    if (ts->uline) o->append("}");
    ts->uline = 0;
  } else if (!strcmp(name, "del") || !strcmp(name, "s") || !strcmp(name, "strike")) {
    if (!ts->sout) o->append("\\sout{");
    ts->sout = ts->ulem = 1;
  } else if (name[0] == '/' && (!strcmp(name + 1, "del") || !strcmp(name + 1, "s") || !strcmp(name + 1, "strike"))) {
    if (ts->sout) o->append("}");
    ts->sout = 0;
    ts->ulem = 1;
  } else if (!strcmp(name, "big")) {
    o->append("\\Large{}");
  } else if (!strcmp(name, "small")) {
    o->append("\\footnotesize{}");
  } else if (!strcmp(name, "/big") || !strcmp(name, "/small")) {
    o->append("\\normalsize{}");
  } else if (!strcmp(name, "a")) {
    size_t len = 0;
    const char *href = FindTagAttributeEquals(tag.c_str(), "href", &len);
    const char *nm = href ? nullptr : FindTagAttributeEquals(tag.c_str(), "name", &len);
    ts->links = 1;
    if (href && len > 0 && href[0] == '#') {
      o->append("\\hyperlink{");
      texAnchor(o, std::string(href + 1, len - 1));
      o->append("}{");
    } else if (href) {
      o->append("\\href{");
      texHref(o, std::string(href, len));
      o->append("}{");
    } else if (nm) {
      o->append("\\hypertarget{");
      texAnchor(o, std::string(nm, len));
      o->append("}{");
    }
    if (href || nm) ts->link = 1;
  } else if (!strcmp(name, "/a")) {
    if (ts->link) o->append("}");
    ts->link = 0;
  }
  return n;
}

/* Every match of pattern in s (lines as subjects: "^" at each line start)
** replaced by rep, where "$1" to "$9" name groups and every other character,
** a backslash too, stands for itself; rep null puts a backslash before the
** match. False when the pattern does not compile. */
static MVBool
texReplace(std::string *s, const char *pattern, const char *rep)
{
  const char *err;
  int errOfs;
  /* bytes, not UTF-8: the patterns are ASCII, and a UTF-8 subject would be
  ** checked whole at every call */
  pcre *re = pcre_compile(pattern, PCRE_MULTILINE, &err, &errOfs, nullptr);
  if (re == nullptr) return 0;
  /* studied (and compiled to machine code where PCRE can): the syllable
  ** pattern has no fixed first byte, and is tried at nearly every offset */
  pcre_extra *ex = pcre_study(re, PCRE_STUDY_JIT_COMPILE, &err);
  std::string o;
  int ov[30];
  size_t at = 0;
  int flags = 0;
  while (at <= s->size()) {
    int rc = pcre_exec(re, ex, s->data(), (int)s->size(), (int)at, flags, ov, 30);
    if (rc < 0) break;
    o.append(*s, at, (size_t)ov[0] - at);
    if (rep == nullptr) {
      o.push_back('\\');
      o.append(*s, (size_t)ov[0], (size_t)(ov[1] - ov[0]));
    } else {
      for (const char *r = rep; *r; r++) {
        int g = r[0] == '$' && r[1] >= '1' && r[1] <= '9' ? r[1] - '0' : 0;
        if (g == 0) {
          o.push_back(*r);
          continue;
        }
        if (g < rc && ov[2 * g] >= 0) o.append(*s, (size_t)ov[2 * g], (size_t)(ov[2 * g + 1] - ov[2 * g]));
        r++;
      }
    }
    at = (size_t)ov[1];
    if (ov[1] == ov[0]) {
      /* an empty match: copy one character on, so it never repeats */
      if (at >= s->size()) break;
      int len;
      XfZinAt(*s, at, &len);
      o.append(*s, at, (size_t)len);
      at += (size_t)len;
    }
  }
  if (at < s->size()) o.append(*s, at, std::string::npos);
  if (ex != nullptr) pcre_free_study(ex);
  pcre_free(re);
  s->swap(o);
  return 1;
}

/* The regular-expression passes that turn tone digits into the pinyin
** package's syllable macros or accented letters, after the first pass
** (validTexPinyinRegexp, a backslash before each match); "$1" and "$2" name
** groups, and a backslash in a replacement is itself. */
static const char *const texPasses[][2] = {
    {"([1-4])([ln]ve*)", "$1\\$25"},
    {"^", "%"},
    {"([^A-Za-z\\\\][A-Za-z]*)([A-Za-z])1", "$1\\=$2"},
    {"([^A-Za-z\\\\][A-Za-z]*)([A-Za-z])2", "$1\\'$2"},
    {"([^A-Za-z\\\\][A-Za-z]*)([A-Za-z])3", "$1\\v$2"},
    {"([^A-Za-z\\\\][A-Za-z]*)([A-Za-z])4", "$1\\`$2"},
    {"^%", ""},
    {"%%", ""},
    {"\\\\Long", "\\LONG"},
    {"\\\\long", "\\Long"},
};

void
TexifyPinyinText(std::string *s)
{
  texReplace(s, validTexPinyinRegexp, nullptr);
  for (auto &p : texPasses) texReplace(s, p[0], p[1]);
}

/* The same passes through the find module's replace, over a document from
** start on. The writer itself uses TexifyPinyinText: the find module
** compiles the pattern again for every match and follows the Find options
** (a case-free search would turn "\long" into "\LONG"), and it leaves its
** pattern as the program's search string. */
MVStatus
TexifyPinyin(Wenjian *w, WjPos start)
{
  MVStatus st = WenjianRegexReplace(w, validTexPinyinRegexp, nullptr, start);
  for (size_t k = 0; k < sizeof texPasses / sizeof texPasses[0] && st == MV_OK; k++)
    st = WenjianRegexReplace(w, texPasses[k][0], texPasses[k][1], start);
  return st;
}

/* The preamble for what the text used. */
static void
texPreamble(std::string *o, const TexState *ts, MVBool ipa)
{
  MirvakPrintSettings *ps = GetMirvakPrintSettings();
  MVBool cm = ps->centimeters;
  double f = cm ? 2.54 : 1.0, m[4];
  const char *u = cm ? "cm" : "in";
  for (int k = 0; k < 4; k++) m[k] = ps->printMargin[k] * f;
  char b[300];
  if (ts->hanzi) o->append("% You may need to change the \\begin{CJK} commands to match the fonts on your system.\n");
  o->append("\\documentclass[12pt]{article}\\usepackage[a4paper,");
  if (m[0] != m[1] || m[2] != m[3])
    snprintf(b, sizeof b, "lmargin=%g%s,rmargin=%g%s,tmargin=%g%s,bmargin=%g%s", m[0], u, m[1], u, m[2], u, m[3], u);
  else if (m[0] != m[2])
    snprintf(b, sizeof b, "hmargin=%g%s,vmargin=%g%s", m[0], u, m[2], u);
  else
    snprintf(b, sizeof b, "margin=%g%s", m[0], u);
  o->append(b);
  o->append("]{geometry}\n");
  if (ts->hanzi) o->append("\\usepackage{CJK}");
  o->append("\\usepackage{pinyin}\n");
  if (ts->stacks)
    o->append("\\usepackage{graphicx}\n\\usepackage{color} % before using the CJK-LaTeX transformation, you can put "
              "a * before any {hanzi|pinyin} that needs highlighting\n");
  if (ts->links) o->append("\\usepackage{hyperref}\n");
  if (ipa)
    o->append("\\usepackage[safe]{tipa} % You may need to install texlive-fonts-recommended to get the tipa package\n");
  if (ts->braille)
    o->append("\\usepackage[puttinydots]{braille} % You might need to install texlive-fonts-extra to get the braille "
              "package\n");
  if (ts->check) o->append("\\usepackage{amssymb}\n");
  if (ts->euro)
    o->append("\\usepackage{eurosym} % You may need to install texlive-fonts-recommended to get the eurosym package\n");
  if (ts->ulem) o->append("\\usepackage[normalem]{ulem}\n");
  o->append("\\usepackage{parskip}\n\\begin{document}\n");
  if (!ps->printFolios) o->append("\\pagestyle{empty} % (because page numbers were turned off in Mirvak page setup)\n");
  MVBool simple = CfgOptionSimpleForm(MV_ASK);
  if (ts->hanzi) {
    o->append(simple ? "\\begin{CJK}{UTF8}{gbsn} % Arphic Simplified (GB) font in UTF8 encoding\n"
                     : "\\begin{CJK}{UTF8}{bsmi} % Arphic Traditional (Big5) font in UTF8 encoding\n");
    if (ts->emphMacros)
      o->append(simple ? "\\def\\mirvakNormal{\\rm\\CJKfamily{gbsn}} % ditto\n\\def\\mirvakEmph{\\em\\CJKfamily{gkai}} % Kai font\n"
                       : "\\def\\mirvakNormal{\\rm\\CJKfamily{bsmi}} % ditto\n\\def\\mirvakEmph{\\em\\CJKfamily{bkai}} % Kai font\n");
    if (ts->fanti)
      o->append("\\def\\mirvakFanti#1{\\CJKfamily{bsmi}#1\\CJKfamily{gbsn}} % Arphic Traditional (Big5) font in UTF8 "
                "for occasional full-form hanzi in the same document\n");
    if (ts->jianti)
      o->append("\\def\\mirvakJianti#1{\\CJKfamily{gbsn}#1\\CJKfamily{bsmi}} % Arphic Simplified (GB) font in UTF8 "
                "for occasional Simplified hanzi in the same document\n");
    if (ts->fantiKai)
      o->append("\\def\\mirvakFantiKai#1{\\CJKfamily{bkai}#1\\CJKfamily{gkai}} % Arphic Traditional (Big5) Kai font "
                "in UTF8 for occasional emphasized full-form hanzi in the same document\n");
    if (ts->jiantiKai)
      o->append("\\def\\mirvakJiantiKai#1{\\CJKfamily{gkai}#1\\CJKfamily{bkai}} % Arphic Simplified (GB) Kai font in "
                "UTF8 for occasional emphasized Simplified hanzi in the same document\n");
  } else if (ts->emphMacros) {
    o->append("\\def\\mirvakEmph{\\em}\\def\\mirvakNormal{\\rm}\n");
  }
  if (ts->stacks) {
    o->append("\\newsavebox\\tempbox\\def\\fitbox#1{\\sbox\\tempbox{#1}\\ifdim \\wd\\tempbox >\\columnwidth \\vskip "
              "0pt \\resizebox*{\\columnwidth}{!}{#1} \\vskip 0pt \\else{#1}\\fi}\n");
    o->append("\\def\\mirvakPY#1#2{\\fitbox{\\shortstack{\\raisebox{0pt}[2.3ex][0ex]{#2} \\\\ "
              "\\raisebox{0pt}[1.9ex][0.5ex]{#1}}}}\n");
    if (ts->hlStacks)
      o->append("\\def\\mirvakHighlightedPY#1#2{\\fitbox{\\shortstack{\\raisebox{0pt}[2.3ex][0ex]{\\colorbox{yellow}{#"
                "2}} \\\\ \\raisebox{0pt}[1.9ex][0.5ex]{\\colorbox{yellow}{\\raisebox{0pt}[1.3ex][0pt]{#1}}}}}}\n");
  }
}

/* The body of the range into scratch; Latin runs go through the tone
** converter, which writes into the same document. */
static void
texBody(XformOptions *xf, const std::string &t, Wenjian *scratch, Wenjian *runDoc, TexState *ts)
{
  std::string o;
  ts->lineStart = 1;
  for (size_t i = 0; i < t.size();) {
    if (xportStopped(i)) break;
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n = c == '{' ? stackAt(t, i) : 0;
    MVBool isLetterOrDigit = c < 0x80 && isalnum((int)c);
    if (ts->afterStack && isLetterOrDigit) o.append("\\hspace{0pt}");
    if (ts->afterStop && (isLetterOrDigit || c == '{' || c == ' ' || c == '*' || c == '/')) o.append("\\hspace{0pt}");
    if (ts->highlight && !(n > 0 && !ts->inStack)) {
      o.append("*");
      ts->highlight = 0;
    }
    MVBool setStack = 0, setStop = 0;
    const char *tx;
    std::string body;
    size_t k;
    if (c == '\t') {
      if (ts->lineStart) {
        o.append("\\begin{quote}");
        ts->depth++;
      } else {
        o.append("\t");
      }
    } else if (c == '\n') {
      if (ts->uline) o.append("}");
      if (ts->sout) o.append("}");
      if (ts->link) o.append("}");
      ts->uline = ts->sout = ts->link = 0;
      if (ts->depth > 0) {
        for (; ts->depth > 0; ts->depth--) o.append("\\end{quote}");
      } else if (i + 1 >= t.size() || t[i + 1] == '\t' || t[i + 1] == '\n' || ts->lineStart) {
        o.append("\n");
      } else {
        o.append("\\\\\n");
      }
    } else if (c == '*') {
      if (ts->inStack) o.append("*");
      else ts->highlight = 1;
    } else if (c == '{' && n > 0 && !ts->inStack) {
      o.append(ts->highlight ? "\\mirvakHighlightedPY{" : "\\mirvakPY{");
      if (ts->highlight) ts->hlStacks = 1;
      ts->stacks = ts->inStack = 1;
      ts->bar = ts->highlight = 0;
    } else if (c == '|' && ts->inStack && !ts->bar) {
      o.append("}{");
      ts->bar = 1;
    } else if (c == '}' && ts->inStack) {
      o.append("}");
      ts->inStack = 0;
      setStack = 1;
    } else if (c == '{' || c == '|' || c == '}') {
      o.append(c == '{' ? "\\{" : c == '|' ? "$|$" : "\\}");
    } else if (c == '<' && (k = commentAt(t, i, &body)) > 0) {
      o.append("%" + body + "\n");
      len = (int)k;
    } else if (c == '<' && (k = texTag(t, i, &o, ts)) > 0) {
      len = (int)k;
    } else if (c == '<') {
      o.append("$<$");
    } else if (c >= '1' && c <= '4') {
      o.append("%%");
      o.push_back((char)c);
    } else if ((tx = texOfChar(c, ts)) != nullptr) {
      o.append(tx);
    } else if (c == 0x3001 || c == 0x3002 || c == 0xFF0C) {
      o.append(t, i, (size_t)len);
      setStop = 1;
    } else if (c >= 0x2800 && c <= 0x28FF) {
      o.append("\\braillebox{");
      for (int d = 0; d < 8; d++)
        if (c & (1u << d)) o.push_back((char)('1' + d));
      o.append("}");
      ts->braille = 1;
    } else if (c < 0x2000) {
      /* a Latin run: the tone converter writes it with tone digits */
      WjAppend(scratch, o.data(), (WjPos)o.size());
      o.clear();
      /* the run, up to where the converter would stop, goes through it from
      ** a small document of its own: the converter then never seeks far */
      size_t k = i;
      for (int l; k < t.size(); k += (size_t)l) {
        ZiNum z = XfZinAt(t, k, &l);
        if (z > 0x1FFF || (z != 0 && z <= 0xFF && strchr(texStops, (int)z) != nullptr)) break;
      }
      WjGoToTop(runDoc);
      WjDelete(runDoc, WjNBytes(runDoc));
      WjAppend(runDoc, t.data() + i, (WjPos)(k - i));
      XformOptions sx = *xf;
      sx.wSrc = runDoc;
      sx.wDst = scratch;
      sx.start = sx.pos = 0;
      sx.end = WjNBytes(runDoc);
      sx.doProgress = 0;
      sx.foo = nullptr;
      TransformToneMarksToDigits(&sx, texStops, 1, 0);
      size_t reached = i + (size_t)sx.pos;
      if (reached <= i) {
        o.append(t, i, (size_t)len); /* nothing taken: never loop */
      } else {
        len = (int)(reached - i);
        c = 'a';
      }
    } else if (c < 0x3000) {
      o.append(t, i, (size_t)len);
      ts->hanzi = 1;
    } else {
      texWide(&o, c, ts);
    }
    if (c != '\t' && c != '\n') ts->lineStart = 0;
    if (c == '\n') ts->lineStart = 1;
    ts->afterStack = setStack;
    ts->afterStop = setStop;
    i += (size_t)len;
  }
  if (ts->highlight) o.append("*");
  if (ts->uline) o.append("}");
  if (ts->sout) o.append("}");
  if (ts->link) o.append("}");
  for (; ts->depth > 0; ts->depth--) o.append("\\end{quote}");
  WjAppend(scratch, o.data(), (WjPos)o.size());
}

static void
texWork(XportRun *r)
{
  XformOptions *xf = r->xf;
  std::string t;
  if (xf->wDst == nullptr || !xportReadSource(r, &t)) return;
  Wenjian *scratch = WjTemp(), *runDoc = WjTemp();
  TexState ts = {};
  if (scratch != nullptr && runDoc != nullptr) texBody(xf, t, scratch, runDoc, &ts);
  if (runDoc != nullptr) WjFree(runDoc);
  if (scratch == nullptr) return;
  XformOptions all = {};
  all.wSrc = scratch;
  all.end = WjNBytes(scratch);
  std::string body, pre;
  if (!r->stopped) XfReadRange(&all, &body);
  WjFree(scratch);
  if (r->stopped) return;
  TexifyPinyinText(&body);
  texPreamble(&pre, &ts, body.find("\\textipa{") != std::string::npos);
  pre += body;
  if (ts.hanzi) pre += "\\end{CJK}";
  pre += "\\end{document}\n";
  WjCodesAreRevealed(xf->wDst, MV_SET_TRUE);
  xportPut(r, pre);
  r->replaced = ts.replaced;
}

void
HanziPinyinToTeX(XformOptions *xf)
{
  if (xf == nullptr || xf->wSrc == nullptr || xf->wDst == nullptr) return;
  XportRun r = {};
  MVBool whole = xportRunJob(xf, &r, texWork);
  savedAsDeclared(xf);
  InvalidateVindo(xf->wDst);
  if (whole && r.replaced > 0) {
    char b[80];
    snprintf(b, sizeof b, "%u variants had to be changed", (unsigned)r.replaced);
    SorryGenericWarning(b);
  }
}

/* ---- OpenDocument text --------------------------------------------------------------------------- */

/* The container: three stored entries ("META-INF/", the manifest,
** "content.xml"), version 10, time and date 0, each a local header (30
** bytes + name) and its data; then a central directory record per entry
** (46 bytes + name) and the end record. Numbers are little-endian. There is
** no "mimetype" entry: the package reader takes the media type from the
** manifest's root entry. */

/* Appends the lowest bytes of value, least significant first. */
void
WriteLsbMsb(std::string *file, u32 value, int bytes)
{
  for (int k = 0; k < bytes; k++) file->push_back(k < 4 ? (char)((value >> (8 * k)) & 0xFF) : 0);
}

u32
Zipfile_CRC(const std::string &data)
{
  return (u32)crc32(crc32(0L, Z_NULL, 0), (const Bytef *)data.data(), (uInt)data.size());
}

/* A local entry and its data (none for null); the entry's size. */
u32
ZipFileEntry(std::string *file, const char *name, const std::string *data, u32 crc)
{
  size_t before = file->size();
  u32 n = data ? (u32)data->size() : 0;
  file->append("PK\x03\x04", 4);
  WriteLsbMsb(file, 10, 2); /* version needed */
  WriteLsbMsb(file, 0, 2);  /* flags */
  WriteLsbMsb(file, 0, 2);  /* stored */
  WriteLsbMsb(file, 0, 4);  /* time, date */
  WriteLsbMsb(file, crc, 4);
  WriteLsbMsb(file, n, 4);
  WriteLsbMsb(file, n, 4);
  WriteLsbMsb(file, (u32)strlen(name), 2);
  WriteLsbMsb(file, 0, 2);
  file->append(name);
  if (data) file->append(*data);
  return (u32)(file->size() - before);
}

/* A central directory record; its size. */
u32
ZipDirectoryEntry(std::string *file, const char *name, u32 offset, u32 length, u32 crc)
{
  size_t before = file->size();
  file->append("PK\x01\x02", 4);
  WriteLsbMsb(file, 10, 2); /* made by */
  WriteLsbMsb(file, 10, 2); /* needed */
  WriteLsbMsb(file, 0, 8);  /* flags, method, time, date */
  WriteLsbMsb(file, crc, 4);
  WriteLsbMsb(file, length, 4);
  WriteLsbMsb(file, length, 4);
  WriteLsbMsb(file, (u32)strlen(name), 2);
  WriteLsbMsb(file, 0, 8); /* extra, comment, disk, internal attributes */
  WriteLsbMsb(file, 0, 4); /* external attributes */
  WriteLsbMsb(file, offset, 4);
  file->append(name);
  return (u32)(file->size() - before);
}

static const char odtManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\n"
    " <manifest:file-entry manifest:media-type=\"application/vnd.oasis.opendocument.text\" manifest:version=\"1.2\" "
    "manifest:full-path=\"/\"/>\n"
    " <manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"content.xml\"/>\n"
    "</manifest:manifest>\n";

static const char odtHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "xmlns:officeooo=\"http://openoffice.org/2009/office\" xmlns:tableooo=\"http://openoffice.org/2009/table\" "
    "xmlns:grddl=\"http://www.w3.org/2003/g/data-view#\" office:version=\"1.2\" "
    "grddl:transformation=\"http://docs.oasis-open.org/office/1.2/xslt/odf2rdf.xsl\">"
    "<office:font-face-decls>"
    "<style:font-face style:name=\"Times New Roman\" svg:font-family=\"&apos;Times New Roman&apos;\" "
    "style:font-pitch=\"variable\"/>"
    "<style:font-face style:name=\"Lucida Sans Unicode\" svg:font-family=\"&apos;Lucida Sans Unicode&apos;\" "
    "style:font-pitch=\"variable\"/>"
    "<style:font-face style:name=\"SimSun\" svg:font-family=\"&apos;SimSun&apos;\" style:font-pitch=\"variable\"/>"
    "</office:font-face-decls>"
    "<office:automatic-styles>"
    "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
    "<style:text-properties style:font-name=\"Times New Roman\"/></style:style>"
    "<style:style style:name=\"bold\" style:family=\"text\" style:parent-style-name=\"Standard\">"
    "<style:text-properties fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
    "style:font-weight-complex=\"bold\"/></style:style>"
    "<style:style style:name=\"italic\" style:family=\"text\" style:parent-style-name=\"Standard\">"
    "<style:text-properties fo:font-style=\"italic\" style:font-style-asian=\"italic\" "
    "style:font-style-complex=\"italic\"/></style:style>"
    "<style:style style:name=\"underline\" style:family=\"text\" style:parent-style-name=\"Standard\">"
    "<style:text-properties style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
    "style:text-underline-color=\"font-color\"/></style:style>"
    "<style:style style:name=\"strikeout\" style:family=\"text\" style:parent-style-name=\"Standard\">"
    "<style:text-properties style:text-line-through-style=\"solid\"/></style:style>"
    "<style:style style:name=\"blue\" style:family=\"text\" style:parent-style-name=\"Standard\">"
    "<style:text-properties fo:color=\"#000080\"/></style:style>"
    "<style:style style:name=\"pinyinLine\" style:family=\"paragraph\" style:parent-style-name=\"Frame_20_contents\" "
    "style:master-page-name=\"\"><style:paragraph-properties fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\" "
    "fo:text-align=\"center\" style:justify-single-word=\"false\" fo:background-color=\"transparent\"/>"
    "<style:text-properties style:font-name=\"Lucida Sans Unicode\"/></style:style>"
    "<style:style style:name=\"hanziLine\" style:family=\"paragraph\" style:parent-style-name=\"Frame_20_contents\" "
    "style:master-page-name=\"\"><style:paragraph-properties fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\" "
    "fo:text-align=\"center\" style:justify-single-word=\"false\" fo:background-color=\"transparent\">"
    "<style:background-image/></style:paragraph-properties>"
    "<style:text-properties style:font-name=\"SimSun\"/></style:style>"
    "<style:style style:name=\"stack\" style:family=\"graphic\" style:parent-style-name=\"Frame\">"
    "<style:graphic-properties fo:margin-left=\"0cm\" fo:margin-right=\"0cm\" fo:margin-top=\"0cm\" "
    "fo:margin-bottom=\"0cm\" style:vertical-pos=\"from-top\" style:horizontal-pos=\"center\" "
    "style:horizontal-rel=\"paragraph-content\" fo:background-color=\"transparent\" "
    "style:background-transparency=\"100%\" fo:padding=\"0cm\" fo:border=\"none\" style:shadow=\"none\">"
    "<style:background-image/><style:columns fo:column-count=\"1\" fo:column-gap=\"0cm\"/>"
    "</style:graphic-properties></style:style>"
    "</office:automatic-styles>"
    "<office:body><office:text><text:p text:style-name=\"P1\">\n";
static const char odtTail[] = "</text:p></office:text></office:body></office:document-content>\n";

/* Letter widths in hundredths of a centimetre, a to z. */
static const uc odtWidth[4][26] = {
    {26, 27, 24, 27, 27, 15, 27, 27, 13, 13, 25, 12, 42, 27, 26, 27, 27, 18, 23, 17, 27, 26, 35, 26, 26, 23},
    {29, 31, 26, 31, 29, 19, 31, 31, 15, 15, 29, 15, 45, 31, 30, 31, 31, 21, 26, 21, 31, 28, 40, 28, 28, 25},
    {29, 30, 30, 33, 27, 25, 33, 32, 13, 13, 28, 24, 37, 32, 34, 26, 34, 30, 27, 26, 31, 29, 42, 29, 26, 29},
    {33, 33, 32, 36, 29, 29, 35, 36, 16, 16, 33, 27, 43, 36, 36, 32, 36, 33, 31, 29, 35, 33, 47, 33, 31, 31},
};

typedef struct OdtFlags {
  MVBool bold, blue, italic, underline, strikeout;
} OdtFlags;

void
OpenOfficeStartBoldBlue(std::string *o, MVBool inBold, MVBool inBlue, MVBool inItalic, MVBool inUnderline,
                        MVBool inStrikeout)
{
  const MVBool on[5] = {inBold, inBlue, inItalic, inUnderline, inStrikeout};
  static const char *const names[5] = {"bold", "blue", "italic", "underline", "strikeout"};
  for (int k = 0; k < 5; k++)
    if (on[k]) *o += std::string("<text:span text:style-name=\"") + names[k] + "\">";
}

void
OpenOfficeStopBoldBlue(std::string *o, MVBool inBold, MVBool inBlue, MVBool inItalic, MVBool inUnderline,
                       MVBool inStrikeout)
{
  int n = !!inBold + !!inBlue + !!inItalic + !!inUnderline + !!inStrikeout;
  for (int k = 0; k < n; k++) o->append("</text:span>");
}

static void
odtStart(std::string *o, const OdtFlags *f, MVBool withUnderline)
{
  OpenOfficeStartBoldBlue(o, f->bold, f->blue, f->italic, withUnderline && f->underline, f->strikeout);
}

static void
odtStop(std::string *o, const OdtFlags *f, MVBool withUnderline)
{
  OpenOfficeStopBoldBlue(o, f->bold, f->blue, f->italic, withUnderline && f->underline, f->strikeout);
}

/* Text as XML character data: & < > as entities, and what XML cannot
** carry (control characters, stray bytes) as U+FFFD. */
static void
odtEscape(std::string *o, const std::string &s)
{
  for (size_t i = 0; i < s.size();) {
    int len;
    ZiNum c = XfZinAt(s, i, &len);
    if (c == '&') o->append("&amp;");
    else if (c == '<') o->append("&lt;");
    else if (c == '>') o->append("&gt;");
    else if ((c < 0x20 && c != '\t' && c != '\n') || (len == 1 && c >= 0x80) || c == 0xFFFE || c == 0xFFFF)
      o->append("\xEF\xBF\xBD");
    else o->append(s, i, (size_t)len);
    i += (size_t)len;
  }
}

/* The frame's minimum width for a pinyin part, hundredths of a centimetre. */
static int
odtFrameWidth(const std::string &py, const OdtFlags *f)
{
  int w = 1;
  for (size_t i = 0; i < py.size();) {
    int len;
    ZiNum c = XfZinAt(py, i, &len);
    char b = c < 0x80 ? (char)c : UniPyChar(c, nullptr);
    if (b >= 'a' && b <= 'z') w += odtWidth[f->bold ? 1 : 0][b - 'a'];
    else if (b >= 'A' && b <= 'Z') w += odtWidth[f->bold ? 3 : 2][b - 'A'];
    else if (b == ' ') w += f->bold ? 15 : 14;
    else if (b == '\'') w += f->bold ? 13 : 12;
    else if (b == '-') w += f->bold ? 18 : 16;
    i += (size_t)len;
  }
  return w + (f->italic ? 10 : 0);
}

static const char *const odtTags[] = {"b",   "/b", "i",   "em",  "/i",      "/em",  "u",     "/u", "del",
                                      "s",   "strike", "/del", "/s", "/strike", "font", "/font", nullptr};

/* The tag at t[i] when it changes a flag: its length, the flags changed. */
static size_t
odtTag(const std::string &t, size_t i, OdtFlags *f)
{
  int k;
  size_t n = tagOf(t, i, odtTags, &k);
  if (n == 0) return 0;
  const char *name = odtTags[k];
  MVBool closing = name[0] == '/';
  const char *base = name + closing;
  MVBool *flag = !strcmp(base, "b") ? &f->bold
                 : !strcmp(base, "i") || !strcmp(base, "em") ? &f->italic
                 : !strcmp(base, "u") ? &f->underline
                 : !strcmp(base, "font") ? &f->blue
                                         : &f->strikeout;
  if (closing && !*flag) return 0; /* a closing tag with nothing open is text */
  *flag = !closing;
  return n;
}

void
OpenOfficeContentText(const std::string &t, std::string *out)
{
  std::string o = odtHead;
  OdtFlags f = {};
  int frame = 1;
  for (size_t i = 0; i < t.size();) {
    if (xportStopped(i)) break;
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n;
    std::string body;
    OdtFlags was = f;
    if (c == '\n') {
      odtStop(&o, &f, 1);
      o.append("</text:p><text:p text:style-name=\"P1\">");
      odtStart(&o, &f, 1);
    } else if (c == '<' && (n = commentAt(t, i, &body)) > 0) {
      o.append("<office:annotation><text:p text:style-name=\"P1\">");
      odtEscape(&o, body);
      o.append("</text:p></office:annotation>");
      len = (int)n;
    } else if (c == '<' && (n = odtTag(t, i, &f)) > 0) {
      odtStop(&o, &was, 1);
      odtStart(&o, &f, 1);
      len = (int)n;
    } else if (c == '{' && (n = stackAt(t, i)) > 0) {
      std::string stack = t.substr(i + 1, n - 2);
      size_t bar = stack.find('|');
      std::string hz = stack.substr(0, bar), py = stack.substr(bar + 1);
      int w = odtFrameWidth(py, &f);
      char b[200];
      odtStop(&o, &f, 1);
      snprintf(b, sizeof b,
               "<draw:frame draw:style-name=\"stack\" draw:name=\"Frame%d\" text:anchor-type=\"as-char\" "
               "svg:y=\"-26.1pt\" fo:min-width=\"%d.%02dcm\" draw:z-index=\"0\">",
               frame++, w / 100, w % 100);
      o.append(b);
      o.append("<draw:text-box fo:min-height=\"0.5cm\"><text:p text:style-name=\"pinyinLine\">");
      odtStart(&o, &f, 0);
      odtEscape(&o, py);
      odtStop(&o, &f, 0);
      o.append("</text:p><text:p text:style-name=\"hanziLine\">");
      odtStart(&o, &f, 1);
      odtEscape(&o, hz);
      odtStop(&o, &f, 1);
      o.append("</text:p></draw:text-box></draw:frame>");
      odtStart(&o, &f, 1);
      len = (int)n;
    } else {
      odtEscape(&o, t.substr(i, (size_t)len));
    }
    i += (size_t)len;
  }
  odtStop(&o, &f, 1);
  o.append(odtTail);
  out->swap(o);
}

void
OpenOfficeContainer(const std::string &content, std::string *file)
{
  std::string manifest = odtManifest;
  u32 crcM = Zipfile_CRC(manifest), crcC = Zipfile_CRC(content);
  file->clear();
  u32 o1 = ZipFileEntry(file, "META-INF/", nullptr, 0);
  u32 o2 = o1 + ZipFileEntry(file, "META-INF/manifest.xml", &manifest, crcM);
  u32 dirStart = o2 + ZipFileEntry(file, "content.xml", &content, crcC);
  u32 dirSize = ZipDirectoryEntry(file, "META-INF/", 0, 0, 0);
  dirSize += ZipDirectoryEntry(file, "META-INF/manifest.xml", o1, (u32)manifest.size(), crcM);
  dirSize += ZipDirectoryEntry(file, "content.xml", o2, (u32)content.size(), crcC);
  file->append("PK\x05\x06", 4);
  WriteLsbMsb(file, 0, 2);
  WriteLsbMsb(file, 0, 2);
  WriteLsbMsb(file, 3, 2);
  WriteLsbMsb(file, 3, 2);
  WriteLsbMsb(file, dirSize, 4);
  WriteLsbMsb(file, dirStart, 4);
  WriteLsbMsb(file, 0, 2);
}

/* Opens a saved export with the program the OS has for it; kind names it
** in the message when there is none (".odt", ".lyx"). */
static void
launchSaved(const char *path, const char *kind)
{
  MVBool was = TemporarilySetWarnings(0);
  MVStatus st = OsLaunchFullPath(path);
  TemporarilySetWarnings(was);
  if (st != MV_OK) {
    std::string m = std::string(kind) + " saved, but could not open it on this computer.";
    SorryGenericWarning(m.c_str());
  }
}

/* The body of the .odt export: the content, the container around it, and
** the file's temporary written in steps. */
static void
odtWork(XportRun *r)
{
  std::string t, content, file;
  if (!xportReadSource(r, &t)) {
    r->st = r->stopped ? MV_ERR_CANCELED : MV_ERR_READ;
    return;
  }
  OpenOfficeContentText(t, &content);
  if (r->stopped) {
    r->st = MV_ERR_CANCELED;
    return;
  }
  OpenOfficeContainer(content, &file);
  r->st = SaveWriteInSteps(r->file, file.data(), file.size(), r->pei, nullptr);
  if (r->st == MV_ERR_CANCELED) r->stopped = 1;
}

void
WriteOpenOfficeODT(XformOptions *xf)
{
  if (xf == nullptr || xf->wSrc == nullptr) return;
  static const PlatFileFilter filter = {".odt documents (*.odt)", "*.odt"};
  int fi = 0;
  char path[4096] = "output.odt";
  if (MirdowsChooseFile(PLAT_FILE_SAVE, "Save", &filter, 1, &fi, "odt", path, sizeof path) != MV_OK)
    return;
  std::string name = path;
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".odt") != 0) name += ".odt";
  /* what a killed export of this name left is made again: it goes */
  plat_replace_leftovers(name.c_str(), 1, nullptr, nullptr);
  PlatReplace out;
  XportRun r = {};
  r.file = &out;
  r.st = plat_replace_begin(name.c_str(), -1, &out);
  if (r.st == MV_OK) xportRunJob(xf, &r, odtWork);
  /* the commit syncs and renames: a failed write or close leaves any
  ** earlier file whole, and a Stop leaves it without a word */
  if (r.st == MV_OK) r.st = plat_replace_commit(&out, nullptr);
  else if (out.tmpPath != nullptr) plat_replace_abort(&out);
  if (r.st == MV_ERR_CANCELED) return;
  if (r.st != MV_OK) {
    /* with the reason: a full disk is the user's to mend */
    SorryGenericWarning2("Unable to create file.", MVStatusMessage(r.st));
    return;
  }
  launchSaved(name.c_str(), ".odt");
}

/* ---- LyX ----------------------------------------------------------------------------------------- */

/* Stack text inside \textnormal{}: the characters TeX reads as commands.
** "^" and "~" are spelt out too, or LyX would read "a^b" as a superscript and
** TeX "~" as a space. */
static void
lyxEscape(std::string *o, const std::string &s)
{
  for (char c : s) {
    if (c == '\\') o->append("\\textbackslash{}");
    else if (c == '^') o->append("\\textasciicircum{}");
    else if (c == '~') o->append("\\textasciitilde{}");
    else if (strchr("$%&#_{}", c) && c != 0) { o->push_back('\\'); o->push_back(c); }
    else o->push_back(c);
  }
}

/* Whether fontconfig knows an outline family "SimSun"; asked of the
** library, never through a shell. Without fontconfig the answer is yes. */
static MVBool
haveSimSun(void)
{
  if (!FcInit()) return 1;
  FcPattern *pat = FcPatternCreate();
  FcObjectSet *os = FcObjectSetBuild(FC_FAMILY, (char *)nullptr);
  MVBool found = 0;
  if (pat && os) {
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8 *)"SimSun");
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    FcFontSet *fs = FcFontList(nullptr, pat, os);
    found = fs != nullptr && fs->nfont > 0;
    if (fs) FcFontSetDestroy(fs);
  }
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  return found;
}

void
LyXText(const std::string &t, MVBool simSun, std::string *out)
{
  std::string o = "# This is a file for LyX 2.0, https://www.lyx.org/\n"
                  "\\lyxformat 413\n\\begin_document\n\\begin_header\n\\textclass article\n\\begin_preamble\n"
                  "\\arraycolsep 0pt\n\\usepackage{xeCJK}\n";
  o += simSun ? "\\setCJKmainfont{SimSun}\n" : "\\setCJKmainfont{WenQuanYi Micro Hei}\n";
  o += "\\end_preamble\n\\use_default_options false\n\\maintain_unincluded_children false\n\\language english\n"
       "\\language_package default\n\\inputencoding utf8-plain\n\\use_non_tex_fonts true\n\\use_amsmath 1\n"
       "\\use_esint 1\n\\use_mathdots 1\n\\quotes_language english\n\\end_header\n\n\\begin_body\n\n"
       "\\begin_layout Standard\n";
  static const char *const tags[] = {"b", "/b", "i", "em", "/i", "/em", "u", "/u", nullptr};
  static const char *const says[] = {"\n\\series bold\n", "\n\\series default\n", "\n\\emph on\n",
                                     "\n\\emph on\n",       "\n\\emph default\n",  "\n\\emph default\n",
                                     "\n\\bar under\n",     "\n\\bar default\n"};
  MVBool bold = 0, emph = 0, hasText = 0;
  for (size_t i = 0; i < t.size();) {
    if (xportStopped(i)) break;
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n;
    int k;
    std::string body;
    if (c == '<' && (n = commentAt(t, i, &body)) > 0) {
      o += "\n\\begin_inset Note Comment\nstatus open\n\n\\begin_layout Plain Layout\n";
      for (char ch : body) o += ch == '\\' ? std::string("\n\\backslash\n") : std::string(1, ch);
      o += "\n\\end_layout\n\n\\end_inset\n\n";
      len = (int)n;
    } else if (c == '<' && (n = tagOf(t, i, tags, &k)) > 0) {
      o += says[k];
      if (k <= 1) bold = k == 0;
      else if (k <= 5) emph = k <= 3;
      len = (int)n;
    } else if (c == '\\') {
      o += "\n\\backslash\n";
      hasText = 1;
    } else if (c == '{' && (n = stackAt(t, i)) > 0) {
      /* a "{" opens a stack only where one is complete on its line */
      std::string stack = t.substr(i + 1, n - 2);
      size_t bar = stack.find('|');
      std::string open = std::string(bold ? "\\textbf{" : "") + (emph ? "\\emph{" : "");
      std::string shut = std::string(emph ? "}" : "") + (bold ? "}" : "");
      o += "\n\\begin_inset Formula $\\begin{array}[b]{c}\n\\textnormal{" + open;
      lyxEscape(&o, stack.substr(bar + 1));
      o += shut + "}\\\\\n\\textnormal{" + open;
      lyxEscape(&o, stack.substr(0, bar));
      o += shut + "}\n\\end{array}$\n\\end_inset\n\n";
      hasText = 1;
      len = (int)n;
    } else if (c == '\n') {
      if (hasText) o += "\n\\end_layout\n\\begin_layout Standard\n";
      hasText = 0;
    } else {
      o.append(t, i, (size_t)len);
      hasText = 1;
    }
    i += (size_t)len;
  }
  o += "\n\\end_layout\n\\end_body\n\\end_document\n";
  out->swap(o);
}

static void
lyxWork(XportRun *r)
{
  std::string t, o;
  if (r->xf->wDst == nullptr || !xportReadSource(r, &t)) return;
  LyXText(t, r->simSun, &o);
  if (r->stopped) return;
  WjCodesAreRevealed(r->xf->wDst, MV_SET_TRUE);
  xportPut(r, o);
}

void
LyX(XformOptions *xf)
{
  if (xf == nullptr || xf->wSrc == nullptr || xf->wDst == nullptr) return;
  XportRun r = {};
  r.simSun = haveSimSun(); /* asked of fontconfig here, on the calling thread */
  MVBool whole = xportRunJob(xf, &r, lyxWork);
  InvalidateVindo(xf->wDst);
  if (!whole) return; /* stopped: the window says "--Interrupted!", nothing is saved */
  char path[512] = "output.lyx";
  GenericFileSaveInfo info = {};
  info.saveAs = 1;
  info.w = info.dataW = xf->wDst;
  info.ff = FF_UTF8;
  info.fullPath = path;
  info.requiredExtension = ".lyx";
  /* LyX's own files end their lines with LF whatever the user saves with */
  std::string nl = GetMirvakNewlineFormatName();
  SetMirvakNewlineFormatName("x");
  MVStatus st = GenericFileSaveChanges(&info);
  SetMirvakNewlineFormatName(nl.c_str());
  if (st != MV_OK) return; /* refused or failed: the LyX text stays in its window */
  launchSaved(path, ".lyx");
  xf->wDst = nullptr; /* done with: the command closes its window */
}

/* ---- Lilypond ------------------------------------------------------------------------------------ */

/* Text in a markup: as it is, or as a quoted string when Lilypond would
** read a character of it as syntax ("%" starts a comment that would hide
** the markup's closing brace). */
static void
lilyText(std::string *o, const std::string &s)
{
  if (s.find_first_of("{}\\#$\"%") == std::string::npos) {
    o->append(s);
    return;
  }
  o->push_back('"');
  for (char c : s) {
    if (c == '"' || c == '\\') o->push_back('\\');
    o->push_back(c);
  }
  o->push_back('"');
}

static void
lilyStack(std::string *o, const std::string &hz, const std::string &py)
{
  std::vector<std::string> h;
  for (size_t i = 0; i < hz.size();) {
    int len;
    XfZinAt(hz, i, &len);
    h.push_back(hz.substr(i, (size_t)len));
    i += (size_t)len;
  }
  std::vector<XfSyl> s = XfSyllablesOf(py);
  if (s.empty() || h.empty()) {
    o->append("\\center-column { \\line { \\sans {");
    lilyText(o, py);
    o->append("}} \\line {");
    lilyText(o, hz);
    o->append("} }");
    return;
  }
  for (size_t m = 0; m < s.size() && m < h.size(); m++) {
    MVBool lastHz = m + 1 == h.size(), lastPy = m + 1 == s.size();
    std::string syl;
    for (char c : py.substr(s[m].ofs, s[m].len))
      if (c != '-' && c != '\'') syl.push_back(c);
    for (size_t q; (q = syl.find("\xE2\x80\x99")) != std::string::npos;) syl.erase(q, 3);
    if (lastHz) syl += py.substr(s[m].ofs + s[m].len);
    std::string chars = h[m];
    if (lastPy)
      for (size_t k = m + 1; k < h.size(); k++) chars += h[k];
    o->append("\\center-column { \\line { \\sans {");
    lilyText(o, syl);
    o->append("}} \\line {");
    lilyText(o, chars);
    o->append("} }");
    if (lastHz || lastPy) break;
    size_t after = s[m].ofs + s[m].len;
    o->append(after < py.size() && py[after] == ' ' ? " } \\markup{ " : " } -- \\markup{ ");
  }
}

void
LilypondText(const std::string &t, MVBool simple, std::string *out)
{
  std::string o = "%{\n";
  o += std::string("For the ") + (simple ? "Simplified Chinese" : "Full-form Chinese") +
       " characters, install a Chinese font package such as " +
       (simple ? "ttf-arphic-gbsn00lp" : "ttf-arphic-uming") +
       " and let fontconfig prefer it, for example with this ~/.fonts.conf:\n"
       "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
       " <alias><family>serif</family><prefer><family>dejavu serif</family><family>" +
       (simple ? "ar pl sungtil gb" : "ar pl uming cn") +
       "</family></prefer></alias>\n"
       " <alias><family>sans-serif</family><prefer><family>dejavu sans</family></prefer></alias>\n"
       "</fontconfig>\n%}\n\n\n% This syntax is for Lilypond 2.12.x\n\n"
       "% To typeset a version without pinyin, pipe this file through: sed -e 's/\\\\center-column { \\\\line { "
       "\\\\sans {[^}]*}} \\\\line {\\([^}]*\\)} }/\\1/g'\n\n"
       "\\score {\n  {\n  % Put the music here, e.g. c'4 d' e' f' g' a' b' c''\n  } \n"
       "  % There should now be one \\addlyrics { } block for each verse.\n  \\addlyrics { ";
  MVBool inMarkup = 0;
  for (size_t i = 0; i < t.size();) {
    if (xportStopped(i)) break;
    int len;
    ZiNum c = XfZinAt(t, i, &len);
    size_t n;
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      if (inMarkup) o += " }";
      o.push_back((char)c);
      inMarkup = 0;
    } else if (c == '{' && (n = stackAt(t, i)) > 0) {
      if (!inMarkup) o += "\\markup{ ";
      std::string stack = t.substr(i + 1, n - 2);
      size_t bar = stack.find('|');
      lilyStack(&o, stack.substr(0, bar), stack.substr(bar + 1));
      inMarkup = 1;
      len = (int)n;
    } else {
      if (!inMarkup) o += "\\markup{ ";
      lilyText(&o, t.substr(i, (size_t)len));
      inMarkup = 1;
    }
    i += (size_t)len;
  }
  if (inMarkup) o += " }";
  o += "\n  } % ends addlyrics\n} % ends score\n";
  out->swap(o);
}

static void
lilypondWithOption(const std::string &t, std::string *o)
{
  LilypondText(t, CfgOptionSimpleForm(MV_ASK), o);
}

/* ---- Dispatch ------------------------------------------------------------------------------------ */

void
XformStackWriter(XformOptions *xf, TransformationCode code)
{
  switch (code) {
  case MTC_PINYIN_HTML: HanziPinyinToHtml(xf); break;
  case MTC_PINYIN_COLUMN: HanziPinyinToColumn(xf); break;
  case MTC_PINYIN_TEX: HanziPinyinToTeX(xf); break;
  case MTC_PINYIN_OPENOFFICE: WriteOpenOfficeODT(xf); break;
  case MTC_PINYIN_LYX: LyX(xf); break;
  case MTC_PINYIN_LILYPOND:
    runWriter(xf, lilypondWithOption, 1);
    savedAsDeclared(xf);
    break;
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
