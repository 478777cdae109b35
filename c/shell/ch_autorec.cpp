/*
** ch_autorec.cpp: the auto-recovery file. The application timer calls the
** writer on each tick; at most every 180 s it copies every document with
** unsaved changes (in the global order of sub-windows) into one UTF-8
** document, "mirvak_autorecovery.mirvak". The entry point opens each document
** of a leftover file as a changed untitled document of its own (the file's
** header and closing line left out); the shutdown order deletes the file.
** A document's title block also names the file it was last saved to, which
** the recovered document's Save As then offers, with the file's format, in
** which that save writes it again, and, when the document's own text holds
** a line that begins like a title block, the size of the text that follows
** it, so that the reader takes exactly those bytes and never mistakes the
** user's lines for the start of another document. (A file written before
** sizes were given is taken apart as ever: a document ends at the next
** title block that starts a line.)
**
** A document too large for the copy is written as a note of one line, and
** its block names its file as the one the note stands for ("Placeholder
** for:"), never as a file to save to. What comes back of it is a
** placeholder: untitled, titled "(not recovered)", and never saved over
** that file by any save (the saver refuses it, ch_save), also when it is
** written into the copy again and comes back after another crash. Copies
** written before there was such a line give the note alone, with the file
** as a file to save to; the note, told by its exact words (a document whose
** text is that line is written with its size, so it never is), makes a
** placeholder of it as well. A title or file name that holds a
** character ending a line when the file is read back (a line feed, a
** carriage return, U+2028, U+2029), another control character or bytes
** that are not UTF-8 is written with %XX escapes, and a line of the block
** says so; blocks without that line are read as they stand, as blocks
** written before there were escapes are.
**
** The file is written whole in memory and put in place through the one safe
** replace of plat/ (temporary file, fsync, rename, folder fsync) with mode
** 0600, so a crash or a failed write leaves the last good copy. Its folder
** is $MIRVAK_AUTORECOVERY, else $XDG_STATE_HOME/mirvak (mode 0700), which
** outlives a reboot.
**
** A write that fails is reported once (a warning that comes back after every
** pause in typing would take the keys typed meanwhile) and tried again after
** the usual interval; the next success lifts that silence. When the session
** ends with work unsaved (SIGTERM, SIGHUP, the display gone), the copy is
** written at once and kept, so the next start offers it.
*/
#include "shell/ch_autorec.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "shell/ch_vis.h"
#include "plat_file.h"
#include "text/ch_file.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

static MVBool suppressDeletingAutorecoveryFile;
static MVBool writing;        /* the writer is running */
static MVCLOCK nextSave;      /* tick of the next allowed save; 0 at first */
static MVBool failureReported; /* a failed write was reported; quiet until one succeeds */

void SuppressAutorecoveryDelete(void) { suppressDeletingAutorecoveryFile = 1; }

void
AutorecoveryResetForTests(void)
{
  writing = 0;
  nextSave = 0;
  suppressDeletingAutorecoveryFile = 0;
  failureReported = 0;
}

static MVBool
skipped(Wenjian *w)
{
  const MVWindowHooks *h = UUWindowHooks(w);
  return UUOps(UUNumber(w))->notRecovered || (h && h->notRecovered) || !WjNeedsToBeSaved(w);
}

/* The lines of a title block: the rules around it, the line saying that
** the title and the file's name are written with escapes, and the openings
** of the lines after the title that name the document's file, its format
** and the size of its text (bytes, as written in the file). */
static const char blockRule[] = "<hr />\n";
static const char escapesLine[] = "Escapes: %XX";
static const char fileLinePrefix[] = "File: ";
static const char formatLinePrefix[] = "Format: ";
static const char placeholderLinePrefix[] = "Placeholder for: ";
static const char sizeLinePrefix[] = "Size: ", sizeLineSuffix[] = " bytes";

/* Whether a character of a name (ZI_BAD: bytes that are not UTF-8) cannot
** stand as it is on a line of the block as the file is read back: a control
** character (line feed and carriage return among them), U+2028 and U+2029
** end lines too, and the reader turns other bytes into other characters. */
static MVBool
mustEscape(ZiNum z)
{
  return z == ZI_BAD || z < 0x20 || z == 0x7F || (z >= 0x80 && z < 0xA0) || z == 0x2028 || z == 0x2029;
}

/* Whether name holds a character that must be escaped. */
static MVBool
nameNeedsEscapes(const std::string &name)
{
  for (size_t i = 0; i < name.size();) {
    int len = 1;
    if (mustEscape(ZiNumberLen(name.c_str() + i, &len))) return 1;
    i += (size_t)len;
  }
  return 0;
}

/* name with "%" and the bytes of every character that must be escaped as
** "%XX" (two capital hexadecimal digits). */
static std::string
escapedName(const std::string &name)
{
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size();) {
    int len = 1;
    ZiNum z = ZiNumberLen(name.c_str() + i, &len);
    MVBool escape = mustEscape(z) || z == '%';
    for (int k = 0; k < len; k++) {
      uc c = (uc)name[i + (size_t)k];
      if (escape) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += (char)c;
      }
    }
    i += (size_t)len;
  }
  return out;
}

/* The name escapedName wrote; false when text is not laid out so (a "%"
** without two hexadecimal digits, or a byte escapes were needed for). */
static bool
unescapedName(const std::string &text, std::string *name)
{
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    uc c = (uc)text[i];
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '%') {
      out += (char)c;
      continue;
    }
    int v = 0;
    for (int k = 1; k <= 2; k++) {
      char h = i + (size_t)k < text.size() ? text[i + (size_t)k] : 0;
      int d = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out += (char)v;
    i += 2;
  }
  *name = out;
  return true;
}

/* Whether a line of text begins like a title block: the reader would take
** such a line for the start of the next document without the text's size. */
static MVBool
holdsRuleLine(const std::string &text)
{
  static const char rule[] = "<hr />";
  return text.rfind(rule, 0) == 0 || text.find(std::string("\n") + rule) != std::string::npos;
}

/* text with its line breaks as the file will be read back: the text codec
** reads a carriage return, a carriage return and line feed, U+2028 and
** U+2029 each as one line feed. The lines the reader will see decide
** whether a title block needs the text's size, and that size counts the
** text the reader will have. */
static std::string
withLineFeeds(const std::string &text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') i++;
    } else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      out += '\n';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

/* The note a document of size bytes too large for the copy is written
** as, limit being the largest the copy takes. */
static std::string
tooLargeNote(unsigned long size, unsigned long limit = AUTORECOVERY_DOC_LIMIT)
{
  char note[200];
  snprintf(note, sizeof note,
           "This document was too large (%lu bytes, limit %lu bytes) to be saved for auto-recovery.\n", size, limit);
  return note;
}

/* Whether text is exactly such a note, whatever the numbers in it. */
static MVBool
isTooLargeNote(const std::string &text)
{
  unsigned long size = 0, limit = 0;
  if (sscanf(text.c_str(), "This document was too large (%lu bytes, limit %lu bytes)", &size, &limit) != 2) return 0;
  return text == tooLargeNote(size, limit); /* the numbers as written, and nothing more */
}

/* One document's section; its size goes to *total when its text was read. */
static MVStatus
appendSection(std::string &out, Wenjian *w, u32 *total)
{
  /* the text first, as it goes into the file: the block may need its size */
  std::string body;
  MVStatus st = MV_OK;
  WjPos n = WjNBytes(w);
  MVBool tooLarge = (u32)n > AUTORECOVERY_DOC_LIMIT;
  if (tooLarge) {
    body = tooLargeNote((unsigned long)n);
  } else {
    Twxt *t = WjText(w);
    WjPos saved = TwxtGetPos(t);
    TwxtSeekStart(t);
    char buf[512];
    WjPos done = 0, got = 0;
    while (done < n && (got = TwxtRead(t, buf, sizeof buf - 1, sizeof buf)) > 0) {
      body.append(buf, (size_t)got);
      done += got;
    }
    TwxtSetPos(t, saved);
    body = withLineFeeds(body); /* so that the check below sees the lines the reader will */
    if (done > 0 && body.back() != '\n') body += '\n';
    if (done < n) st = MV_NOT_OK;
    else *total += (u32)n;
  }
  /* the file the text was last saved to, so that a save after recovery can
  ** offer its place again, and the format it was saved in, which that save
  ** keeps; a name that would not stay on its line is written escaped. A
  ** note in place of the text names that file as the one it stands for,
  ** which no save after recovery may write over, and so does a placeholder
  ** recovered before */
  const MirvakFileInfo *fi = FileGetInfo(w);
  std::string title = WjTitle(w), place = FileLastPlace(w) ? FileLastPlace(w) : "";
  std::string standsFor = fi && fi->placeholderFor[0] ? fi->placeholderFor : "";
  if (tooLarge && standsFor.empty()) standsFor.swap(place);
  MVBool escapes = nameNeedsEscapes(title) || nameNeedsEscapes(place) || nameNeedsEscapes(standsFor);
  out += blockRule;
  out += "<center>";
  out += escapes ? escapedName(title) : title;
  out += "</center>\n";
  if (escapes) {
    out += "<center>";
    out += escapesLine;
    out += "</center>\n";
  }
  if (!place.empty()) {
    out += "<center>";
    out += fileLinePrefix;
    out += escapes ? escapedName(place) : place;
    out += "</center>\n";
  }
  const char *format = fi ? FFShortName(fi->writeFormat ? fi->writeFormat : fi->readFormat) : nullptr;
  if (format != nullptr) {
    out += "<center>";
    out += formatLinePrefix;
    out += format;
    out += "</center>\n";
  }
  if (!standsFor.empty()) {
    out += "<center>";
    out += placeholderLinePrefix;
    out += escapes ? escapedName(standsFor) : standsFor;
    out += "</center>\n";
  }
  /* the size also keeps a document whose text reads as a note from being
  ** taken for one */
  if (holdsRuleLine(body) || (!tooLarge && isTooLargeNote(body))) {
    char size[80];
    snprintf(size, sizeof size, "<center>%s%lu%s</center>\n", sizeLinePrefix, (unsigned long)body.size(),
             sizeLineSuffix);
    out += size;
  }
  out += blockRule;
  out += body;
  return st;
}

void
SaveEverySoOftenForAutorecovery(void)
{
  if (writing) return;
  writing = 1;
  if (WjAnyChangedSinceAutorecoverySave(MV_ASK) && (nextSave == 0 || MirvakTickTocked(nextSave))) {
    const char *path = GetAutorecoveryPathname();
    if (path == nullptr) {
      WjAnyChangedSinceAutorecoverySave(MV_SET_FALSE);
      if (!failureReported) SorryGenericWarning2("Cannot get auto-recovery pathname", "Not saving auto-recovery info");
      failureReported = 1;
    } else {
      std::string out;
      u32 total = 0, sections = 0;
      struct timespec t0, t1;
      clock_gettime(CLOCK_MONOTONIC, &t0);
      for (Vindo *v = VVFirstGlobal(); v != nullptr; v = VVNextGlobal(v)) {
        Wenjian *w = VVWenjian(v);
        if (w == nullptr || skipped(w)) continue;
        if (sections++ == 0) {
          char stamp[40], head[700];
          time_t now = time(nullptr);
          struct tm tm;
          gmtime_r(&now, &tm);
          strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
          snprintf(head, sizeof head, "Mirvak text auto-saved on %s\nSaved as: %s\n", stamp, path);
          out += head;
        }
        if (appendSection(out, w, &total) != MV_OK) SorryGenericWarning("Write failed for auto-recovery");
      }
      MVStatus st = MV_OK;
      if (sections > 0) {
        clock_gettime(CLOCK_MONOTONIC, &t1);
        char tail[100];
        double secs = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
        snprintf(tail, sizeof tail, "Duration: %.1f seconds. %lu bytes\n", secs, (unsigned long)total);
        out += tail;
        st = plat_file_replace_mode(path, out.data(), out.size(), 0600);
        if (st != MV_OK && !failureReported) {
          failureReported = 1;
          /* where, and why: a full disk is the user's to mend */
          std::string where = std::string(path) + "\n" + MVStatusMessage(st);
          SorryGenericWarning2("Cannot create auto-recovery file", where.c_str());
        } else if (st == MV_OK)
          plat_replace_leftovers(path, 1, nullptr, nullptr); /* older than this copy: a killed write's */
      } else {
        plat_path_unlink(path); /* nothing needs saving: no stale copy stays */
      }
      /* after a failure the changes wait for the next try, an interval on */
      if (st == MV_OK) {
        WjAnyChangedSinceAutorecoverySave(MV_SET_FALSE);
        failureReported = 0;
      }
    }
    nextSave = MirvakFutureTick(AUTORECOVERY_INTERVAL_MS);
    if (nextSave == 0) nextSave = 1;
  }
  writing = 0;
}

void
KeepAutorecoveryForNextStart(void)
{
  MVBool unsaved = 0;
  for (Vindo *v = VVFirstGlobal(); v != nullptr && !unsaved; v = VVNextGlobal(v))
    unsaved = VVWenjian(v) != nullptr && !skipped(VVWenjian(v));
  if (!unsaved) return; /* the copy goes at the finish, as on Quit */
  nextSave = 0;
  WjAnyChangedSinceAutorecoverySave(MV_SET_TRUE);
  SaveEverySoOftenForAutorecovery();
  /* a copy written earlier is better than none when this write failed */
  SuppressAutorecoveryDelete();
}

/* The whole text of w. */
static std::string
wholeText(Wenjian *w)
{
  Twxt *t = WjText(w);
  WjPos n = WjNBytes(w);
  std::string s((size_t)n + 1, '\0');
  TwxtSeekStart(t);
  WjPos got = TwxtRead(t, s.data(), n, n + 1);
  s.resize(got > 0 ? (size_t)got : 0);
  return s;
}

/* One document of a leftover file: its title, the file it was last saved
** to (empty: none), that file's format (FF_UNKNOWN: not given), the file it
** stands for as a placeholder (empty: none given), the size of its text
** when the title block gives it (npos: not given) and its text. */
struct RecoveredSection {
  std::string title, path;
  MirvakFileFormat format = FF_UNKNOWN;
  std::string placeholderFor;
  size_t size = std::string::npos;
  std::string text;
};

/* The number of "Size: N bytes", or npos when body is not laid out so or
** the number is larger than limit. */
static size_t
sizeFromLine(const std::string &body, size_t limit)
{
  const size_t np = sizeof sizeLinePrefix - 1, ns = sizeof sizeLineSuffix - 1;
  if (body.size() <= np + ns || body.compare(0, np, sizeLinePrefix) != 0 ||
      body.compare(body.size() - ns, ns, sizeLineSuffix) != 0)
    return std::string::npos;
  size_t n = 0;
  for (size_t i = np; i < body.size() - ns; i++) {
    if (body[i] < '0' || body[i] > '9') return std::string::npos;
    n = n * 10 + (size_t)(body[i] - '0');
    if (n > limit) return std::string::npos;
  }
  return n;
}

/* The line at offset at of t, before offset end, that reads
** "<center>BODY</center>": its body into *body and the offset after the
** line; npos when the line is not laid out so. */
static size_t
centerLineAt(const std::string &t, size_t at, size_t end, std::string *body)
{
  static const char open[] = "<center>", close[] = "</center>";
  const size_t no = sizeof open - 1, nc = sizeof close - 1;
  if (at >= end || t.compare(at, no, open) != 0) return std::string::npos;
  size_t nl = t.find('\n', at);
  if (nl == std::string::npos || nl >= end || nl < at + no + nc || t.compare(nl - nc, nc, close) != 0)
    return std::string::npos;
  *body = t.substr(at + no, nl - nc - (at + no));
  return nl + 1;
}

/* The title block at offset at of t, before offset end: "<hr />", the
** title line, the line saying that names are escaped (when they are), the
** line naming the document's file (when it had one), the line naming that
** file's format (when it has a name), the line naming the file a
** placeholder stands for (when it is one), the line giving the size of its
** text (when the writer gave it), "<hr />". Its title, file, format,
** placeholder's file and size into *s, and the offset of the text after
** it; npos when no title block starts there. */
static size_t
titleBlockAt(const std::string &t, size_t at, size_t end, RecoveredSection *s)
{
  const size_t nh = sizeof blockRule - 1, npos = std::string::npos;
  if (at >= end || t.compare(at, nh, blockRule) != 0) return npos;
  std::string title, file, standsFor, line;
  MirvakFileFormat format = FF_UNKNOWN;
  MVBool escapes = 0;
  size_t size = npos;
  size_t p = centerLineAt(t, at + nh, end, &title), q;
  if (p == npos) return npos;
  /* the lines that may follow the title, in this order */
  if ((q = centerLineAt(t, p, end, &line)) != npos && line == escapesLine) {
    escapes = 1;
    p = q;
  }
  if ((q = centerLineAt(t, p, end, &line)) != npos && line.rfind(fileLinePrefix, 0) == 0) {
    file = line.substr(sizeof fileLinePrefix - 1);
    p = q;
  }
  if ((q = centerLineAt(t, p, end, &line)) != npos && line.rfind(formatLinePrefix, 0) == 0) {
    std::string name = line.substr(sizeof formatLinePrefix - 1);
    format = FFormatFromShortName(name.data(), name.size());
    if (format == FF_UNKNOWN) return npos; /* not as the writer wrote it */
    p = q;
  }
  if ((q = centerLineAt(t, p, end, &line)) != npos && line.rfind(placeholderLinePrefix, 0) == 0) {
    standsFor = line.substr(sizeof placeholderLinePrefix - 1);
    p = q;
  }
  if ((q = centerLineAt(t, p, end, &line)) != npos && (size = sizeFromLine(line, end)) != npos) p = q;
  if (p >= end || t.compare(p, nh, blockRule) != 0) return npos;
  if (escapes &&
      (!unescapedName(title, &title) || !unescapedName(file, &file) || !unescapedName(standsFor, &standsFor)))
    return npos;
  s->title = title;
  s->path = file;
  s->format = format;
  s->placeholderFor = standsFor;
  s->size = size;
  return p + nh;
}

/* Where the text of a document whose title block gives no size ends: at
** the next title block that starts a line, from offset from of t, or at
** offset last (the closing line). */
static size_t
nextTitleBlock(const std::string &t, size_t from, size_t last)
{
  RecoveredSection next;
  for (size_t at = from;; at++) {
    at = t.find("<hr />\n<center>", at);
    if (at == std::string::npos || at >= last) return last;
    if (t[at - 1] == '\n' && titleBlockAt(t, at, last, &next) != std::string::npos) return at;
  }
}

/* Splits the text of an auto-recovery file into the documents it holds:
** the two header lines, then per document its title block and its text,
** and the closing "Duration:" line. 0 when the text is not laid out so
** (damaged, or written by someone else). */
static MVBool
splitRecoveryText(const std::string &t, std::vector<RecoveredSection> *out)
{
  size_t line2 = t.find('\n');
  if (t.rfind("Mirvak text auto-saved on ", 0) != 0 || line2 == std::string::npos ||
      t.compare(line2 + 1, 10, "Saved as: ") != 0)
    return 0;
  size_t body = t.find('\n', line2 + 1);
  if (body == std::string::npos || t.empty() || t.back() != '\n') return 0;
  body++;
  size_t last = t.rfind('\n', t.size() - 2);
  last = last == std::string::npos ? 0 : last + 1;
  if (last < body || t.compare(last, 10, "Duration: ") != 0) return 0;
  size_t at = body;
  while (at < last) {
    RecoveredSection s, next;
    size_t textStart = titleBlockAt(t, at, last, &s);
    if (textStart == std::string::npos) return 0;
    size_t end;
    if (s.size != std::string::npos) {
      /* a text of the size given, followed by the next block or the end: a
      ** size that does not fit says the file is not as it was written */
      if (s.size > last - textStart) return 0;
      end = textStart + s.size;
      if (end < last && titleBlockAt(t, end, last, &next) == std::string::npos) return 0;
    } else {
      end = nextTitleBlock(t, textStart, last);
    }
    s.text = t.substr(textStart, end - textStart);
    out->push_back(s);
    at = end;
  }
  return !out->empty();
}

/* Makes w the user's unsaved, editable work, untitled so that a save asks
** for a name. */
static void
markRecovered(Wenjian *w)
{
  w->changed = 1; /* the user's unsaved work, until saved again */
  WjAnyChangedSinceAutorecoverySave(MV_SET_TRUE);
  WjEditingIsEnabled(w, MV_SET_TRUE);
}

/* Whether s stands for a document whose text did not fit the copy, and
** which file it stands for (empty: none) into *file: its block says so, or,
** in a copy written before blocks said so, its text is the note alone
** (without a size, which a document whose text is the note has) and its
** file is the block's file. */
static MVBool
isPlaceholder(const RecoveredSection &s, std::string *file)
{
  if (!s.placeholderFor.empty()) {
    *file = s.placeholderFor;
    return 1;
  }
  if (s.size != std::string::npos || !isTooLargeNote(s.text)) return 0;
  *file = s.path;
  return 1;
}

/* A placeholder comes back untitled, saying what it is in its title and,
** under the note, which file it stands for; it keeps that file so that no
** save writes over it. Its title block's file is offered to Save As only
** when that is another file (one it was saved to after it came back). */
static void
fillPlaceholder(Wenjian *w, const RecoveredSection &s, const std::string &standsFor)
{
  static const std::string suffix = " (not recovered)";
  std::string title = s.title;
  MVBool offered = s.path.size() > 1 && s.path[0] == '/' && s.path != standsFor;
  MVBool said =
      title.size() >= suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0;
  if (!offered && !said) {
    /* the words stay whole: a long name gives way */
    if (title.size() + suffix.size() > WJ_TITLE_MAX)
      title.resize(LegalizeUTF8Position(title.c_str(), WJ_TITLE_MAX - suffix.size(), -1));
    title += suffix;
  }
  WjSetTitle(w, title.c_str());
  if (offered) FileSetOfferedPath(w, s.path.c_str());
  if (!standsFor.empty() && FileSetPlaceholderFor(w, standsFor.c_str()) == MV_OK && isTooLargeNote(s.text)) {
    WjGoToBottom(w);
    WjAppendWithNewline(w, "The file it stands for is as it was last saved, and this window is never saved over it:");
    FFWriteInertLine(w, standsFor.c_str());
  }
}

/* Each document the leftover file holds comes back in an untitled window of
** its own, with its own title and only its own text: the file's header,
** title blocks and "Duration:" line are the file's, not the user's, and
** kept in the text they would be wrapped again at the next crash, one
** level deeper each time. A file that cannot be split opens whole. */
Wenjian *
OpenLeftoverAutorecoveryFile(void)
{
  const char *path = GetAutorecoveryPathname();
  if (path == nullptr || !FileExists(path)) return nullptr;
  std::vector<RecoveredSection> sections;
  Wenjian *whole = QuickOpenFile(path);
  if (whole != nullptr) {
    splitRecoveryText(wholeText(whole), &sections);
    WjFree(whole);
  }
  Wenjian *first = nullptr;
  for (const RecoveredSection &s : sections) {
    Wenjian *w = OpenUntitledFileWindow();
    if (w == nullptr) break;
    WjAppend(w, s.text.data(), (WjPos)s.text.size());
    std::string standsFor;
    if (isPlaceholder(s, &standsFor)) {
      fillPlaceholder(w, s, standsFor);
    } else {
      if (s.title != UntitledName()) WjSetTitle(w, s.title.c_str());
      /* a save offers the file it was last saved to, never writing it
      ** unasked, and writes it in the format it had */
      if (s.path.size() > 1 && s.path[0] == '/') FileSetOfferedPath(w, s.path.c_str());
    }
    WjGoToTop(w);
    MirvakFileInfo *fi = FileGetInfo(w);
    if (fi != nullptr && s.format != FF_UNKNOWN) fi->writeFormat = s.format;
    markRecovered(w);
    if (first == nullptr) first = w;
  }
  if (first != nullptr) return first;
  MVBool was = CfgOptionDisableOpenRecent(MV_ASK);
  CfgOptionDisableOpenRecent(MV_SET_TRUE);
  Wenjian *w = OpenFileInNewWindow(nullptr, path);
  CfgOptionDisableOpenRecent(was);
  if (w == nullptr) return nullptr;
  ChangeFilenameToUntitled(w);
  markRecovered(w);
  return w;
}

void
DeleteAutorecoveryFile(void)
{
  if (suppressDeletingAutorecoveryFile) return;
  const char *path = GetAutorecoveryPathname();
  if (path != nullptr) plat_path_unlink(path);
}
