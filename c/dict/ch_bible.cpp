/*
** ch_bible.cpp: Bible verse look-up.
**
** Text typed into the look-up dialog is first tried here (ch_route). Bible
** texts live under the data folder: the default version in "Text2/Bible",
** version V in "Text2/Bible" + V. A version's "_contents.mirvak" names each
** book's file on the line holding "Bib" and its two-digit number; a book
** file's verse records start with lines "chapter:verse". A line with any CJK
** character is Chinese, another line starting above byte 31 English, the
** rest blank.
**
** Version names and book file names come from the user and from data files:
** both must be plain names (no "/", no ".."), so no look-up reads outside the
** version's folder. Nothing lives on between look-ups; files are opened and
** closed per range.
*/
#include "dict/ch_bible.h"

#include <cctype>
#include <cstring>
#include <string>

#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "text/ch_file.h"
#include "text/ch_w.h"
#include "dict/ch_dict.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"

static const char kBooks[] =
    "ge,ex,le,nu,de,jos,jg,ru,1sa,2sa,1ki,2ki,1ch,2ch,ezr,ne,es,job,ps,pr,ec,ca,isa,jer,la,eze,da,ho,joe,am,ob,jon,"
    "mic,na,hab,zep,hag,zec,mal,mt,mr,lu,joh,ac,ro,1co,2co,ga,eph,php,col,1th,2th,1ti,2ti,tit,phm,heb,jas,1pe,2pe,"
    "1jo,2jo,3jo,jude,re";
static const int kNoChapters[] = {31, 57, 63, 64, 65};
#define BIBLE_PIECE 200 /* a line is read in pieces of up to 199 bytes */

static bool
plainName(const char *s)
{
  if (strchr(s, '/') || strstr(s, "..")) return false;
  for (const char *p = s; *p; p++)
    if ((unsigned char)*p < 0x20 || *p == '\\') return false;
  return true;
}

/* The version's folder relative to the data folder ("" the default). */
static bool
versionFolder(const char *version, std::string *folder)
{
  if (strlen(version) > BIBLE_VERSION_MAX || !plainName(version)) return false;
  *folder = std::string("Text2/Bible") + version;
  return true;
}

static FILE *
openInVersion(const char *version, const char *name)
{
  std::string folder;
  if (!versionFolder(version, &folder)) return nullptr;
  return OpenMirvakFile(MAINPATH, (folder + "/" + name).c_str(), "rb", nullptr, 0);
}

MVBool
IsValidBibleVersion(const char *version)
{
  FILE *f = openInVersion(version, "_contents.mirvak");
  if (f == nullptr) return 0;
  fclose(f);
  return 1;
}

FILE *
OpenBibleBookFile(const char *version, int bookNumber)
{
  FILE *contents = openInVersion(version, "_contents.mirvak");
  if (contents == nullptr) return nullptr;
  char tag[8], line[BIBLE_PIECE];
  snprintf(tag, sizeof tag, "Bib%02d", bookNumber);
  std::string name;
  while (name.empty() && fgets(line, sizeof line, contents)) {
    const char *p = strstr(line, tag);
    if (p == nullptr) continue;
    const char *q = strchr(p, '"');
    name = q ? std::string(p, q) : std::string(p, strcspn(p, "\r\n"));
  }
  fclose(contents);
  if (name.empty() || !plainName(name.c_str())) return nullptr;
  return openInVersion(version, name.c_str());
}

/* ---- Copying verses --------------------------------------------------------------- */

enum LineKind { LINE_BLANK, LINE_HANZI, LINE_ENGLISH };

static LineKind
classify(const std::string &line)
{
  for (const char *p = line.c_str(); *p;)
    if (ZinIsCJK(ZiNumberAdvance(&p))) return LINE_HANZI;
  return (!line.empty() && (unsigned char)line[0] > 31) ? LINE_ENGLISH : LINE_BLANK;
}

/* "chapter:verse" at the start of a line: true with both numbers. */
static bool
verseStart(const std::string &line, int *c, int *v)
{
  const char *p = line.c_str();
  if (!isdigit((unsigned char)*p)) return false;
  char *end;
  long cc = strtol(p, &end, 10);
  if (*end != ':' || !isdigit((unsigned char)end[1])) return false;
  long vv = strtol(end + 1, &end, 10);
  *c = (int)cc;
  *v = (int)vv;
  return true;
}

/* One pass over the file from its start. */
static bool
copyPass(Wenjian *w, FILE *f, int fc, int lc, int fv, int lv, bool hanzi, bool english, bool column)
{
  bool copying = false, copied = false, prevBlank = true, multi = fc != lc || fv != lv;
  char piece[BIBLE_PIECE];
  while (fgets(piece, sizeof piece, f)) {
    /* a whole line: its pieces */
    std::string line = piece;
    while (!line.empty() && line.back() != '\n' && fgets(piece, sizeof piece, f)) line += piece;
    bool ended = !line.empty() && line.back() == '\n';
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    int c, v;
    if (verseStart(line, &c, &v)) {
      if (c > lc || (c == lc && v > lv)) break;
      copying = c > fc || (c == fc && v >= fv);
    }
    if (!copying) continue;
    LineKind k = classify(line);
    if ((k == LINE_HANZI && !hanzi) || (k == LINE_ENGLISH && !english)) continue;
    if (k == LINE_BLANK) {
      if (prevBlank) continue;
      prevBlank = true;
    } else {
      prevBlank = false;
    }
    WjAppendStr(w, line.c_str());
    copied = true;
    if (!ended) continue;
    if (column && multi && k == LINE_HANZI) {
      if (!line.empty() && strchr(".,?:;!", line.back())) WjAppendStr(w, " ");
    } else {
      WjAppendStr(w, "\n");
    }
  }
  return copied;
}

void
WjAppendBibleVerses(Wenjian *w, FILE *f, int fc, int lc, int fv, int lv, MVBool includeHanzi, MVBool includeEnglish,
                    MVBool interleave, MVBool asHPcolumn)
{
  bool copied;
  if (includeHanzi && includeEnglish && !interleave && (fc != lc || fv != lv)) {
    copied = copyPass(w, f, fc, lc, fv, lv, true, false, asHPcolumn);
    WjMakeSureEndsInNewline(w);
    rewind(f);
    copied = copyPass(w, f, fc, lc, fv, lv, false, true, asHPcolumn) || copied;
  } else {
    copied = copyPass(w, f, fc, lc, fv, lv, includeHanzi, includeEnglish, asHPcolumn);
  }
  if (!copied) WjPrintF("a", w, "%d:%d not found or verses out of order\n", fc, fv);
  else WjMakeSureEndsInNewline(w);
}

/* ---- Parsing a reference ----------------------------------------------------------------- */

namespace {

struct Parse {
  std::string text;     /* the reference part */
  size_t i = 0;
  std::string version;  /* "" the default */
  bool doOutput = false, column = false;
  Wenjian *w = nullptr; /* where verses go, once the first range opened it */
  Wenjian *given = nullptr;
  std::string title;
  int ranges = 0;

  void skipBlanks()
  {
    while (i < text.size() && text[i] == ' ') i++;
  }
  bool digit19() const { return i < text.size() && text[i] >= '1' && text[i] <= '9'; }
  /* A decimal number at i, 0 for none. */
  int number()
  {
    long n = 0;
    while (i < text.size() && isdigit((unsigned char)text[i]) && n < 100000) n = n * 10 + (text[i++] - '0');
    return (int)n;
  }
  /* The book at i (1..66), 0 for none. */
  int book()
  {
    int n = 1;
    for (const char *p = kBooks; *p; n++) {
      const char *end = strchr(p, ',');
      if (end == nullptr) end = p + strlen(p);
      for (const char *a = p; a < end;) {
        const char *slash = (const char *)memchr(a, '/', (size_t)(end - a));
        const char *aend = slash ? slash : end;
        size_t len = (size_t)(aend - a);
        if (text.size() - i >= len && strncasecmp(text.c_str() + i, a, len) == 0) {
          char next = i + len < text.size() ? text[i + len] : 0;
          if ((next >= '1' && next <= '9') || next == ' ') {
            i += len;
            return n;
          }
        }
        a = slash ? slash + 1 : end;
      }
      p = *end ? end + 1 : end;
    }
    return 0;
  }
  void show(int bookNumber, int fc, int lc, int fv, int lv)
  {
    ranges++;
    if (!doOutput) return;
    if (w == nullptr) {
      w = given ? given : OpenUntitledFileWindow();
      if (w == nullptr) return;
      if (!given) WjSetTitle(w, title.c_str());
    }
    FILE *f = OpenBibleBookFile(version.c_str(), bookNumber);
    if (f == nullptr) {
      WjPrintF("a", w, "Could not open Bible book number %d", bookNumber);
      if (!version.empty()) WjPrintF("a", w, " (%s)", version.c_str());
      WjAppendStr(w, "\n");
      return;
    }
    WjAppendBibleVerses(w, f, fc, lc, fv, lv, 1, 1, 0, column);
    fclose(f);
  }
  static bool noChapters(int b)
  {
    for (int n : kNoChapters)
      if (n == b) return true;
    return false;
  }
  void run()
  {
    for (;;) {
      int b = book();
      if (b == 0) return;
      skipBlanks();
      for (;;) { /* chapters of the book */
        int chapter = number();
        if (chapter == 0) return;
        bool sep = i < text.size() && (text[i] == '.' || text[i] == ':');
        int verse;
        if (sep) {
          i++;
        } else if (noChapters(b)) {
          verse = chapter;
          chapter = 1;
        } else {
          return;
        }
        for (;;) { /* verses of the chapter */
          if (sep) {
            skipBlanks();
            verse = number();
            if (verse == 0) return;
          }
          sep = true;
          int lc = chapter, lv = verse;
          if (i < text.size() && text[i] == '-') {
            i++;
            int n = number();
            if (n == 0) return;
            if (i + 1 < text.size() && (text[i] == '.' || text[i] == ':') && isdigit((unsigned char)text[i + 1])) {
              i++;
              int m = number();
              if (m == 0) return;
              lc = n;
              lv = m;
            } else {
              lv = n;
            }
          } else if (i < text.size() && text[i] == ',') {
            size_t save = i++;
            int n = number();
            if (n == verse + 1) lv = n;
            else i = save;
          }
          show(b, chapter, lc, verse, lv);
          chapter = lc;
          if (i < text.size() && text[i] == ',') {
            i++;
            continue;
          }
          break;
        }
        if (i >= text.size() || text[i] != ';') return;
        i++;
        skipBlanks();
        if (digit19() && !(i + 1 < text.size() && isalpha((unsigned char)text[i + 1]))) continue;
        break;
      }
    }
  }
};

} // namespace

static MVStatus
bibleLookup(const char *s, MVBool doOutput, Wenjian *given, Wenjian **opened)
{
  if (opened) *opened = nullptr;
  if (s == nullptr || strpbrk(s, "123456789") == nullptr) return MV_NOT_OK;
  Parse P;
  P.doOutput = doOutput;
  P.given = given;
  P.title = s;
  std::string t = s;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  std::string star;
  if (!t.empty() && t.back() == '*') {
    P.column = true;
    star = "*";
    t.pop_back();
  }
  size_t blank = t.rfind(' ');
  if (blank != std::string::npos && IsValidBibleVersion(t.c_str() + blank + 1)) {
    P.version = t.substr(blank + 1);
    t.resize(blank);
  }
  P.text = t;
  P.run();
  if (P.w) {
    size_t at = P.i;
    P.skipBlanks();
    if (P.i < P.text.size()) {
      std::string rest = P.text.substr(P.i) + star;
      if (P.version.empty() && P.i > at)
        WjPrintF("a", P.w, "('%s' not available, used default version instead)\n", rest.c_str());
      else
        WjPrintF("a", P.w, "(Notation mistake at '%s' ignored)\n", rest.c_str());
    }
    if (opened && !given) *opened = P.w;
  }
  return P.ranges > 0 ? MV_OK : MV_NOT_OK;
}

MVStatus
BibleLookup(const char *s, MVBool doOutput, Wenjian **opened)
{
  return bibleLookup(s, doOutput, nullptr, opened);
}

MVStatus
BibleLookupIntoWenjian(const char *s, Wenjian *w)
{
  if (w == nullptr || bibleLookup(s, 0, nullptr, nullptr) != MV_OK) return MV_NOT_OK;
  return bibleLookup(s, 1, w, nullptr);
}

/* An empty untitled document in the current sub-window gives way to the
** verses. */
static bool
isEmptyUntitled(Vindo *v)
{
  return v != nullptr && IsEmptyUntitledFileWindow(VVWenjian(v));
}

Wenjian *
LookupInBible(MirvakEvent *, Disco *, MVRow, const char *text)
{
  if (BibleLookup(text, 0, nullptr) != MV_OK) return nullptr;
  Vindo *before = VVCurrent();
  bool closeBefore = isEmptyUntitled(before);
  Wenjian *w = nullptr;
  BibleLookup(text, 1, &w);
  if (w) {
    if (closeBefore && VVExists(before) && WjVindo(w) != before) VVCloseNoSave(before, 0, 0);
    WjHasUnsavedChanges(w, MV_SET_FALSE);
    InvalidateVindo(w);
  }
  return w;
}
