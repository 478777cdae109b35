/*
** ch_link.cpp: links in documents and web addresses in text.
**
** An address found in a document is outside input: web and mail addresses go
** to the desktop directly, but a file address could name a program or a
** document the user never meant to open, so the user is asked first, naming
** the target; programs themselves are refused by the launcher. A plain link
** to a picture or a document beside the document (or in the data folder)
** opens without a question; one that leads elsewhere, by an absolute path,
** by ".." or through a symbolic link, is asked about, naming the file.
*/
#include "text/ch_link.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_evrec.h"
#include "base/ch_path.h"
#include "base/ch_tag.h"
#include "text/ch_above.h"
#include "text/ch_file.h"
#include "text/ch_la.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#define WEB_ADDRESS_MAX 2998

MVStatus
WebAddressFromText(const char *text, char *buf, size_t bufSize)
{
  if (buf && bufSize) buf[0] = 0;
  if (text == nullptr || strlen(text) < 8 || ZinIsCJK(ZiNumber(text))) return MV_ERR_PARAM;
  const char *a = text, *z = text + strlen(text);
  while (a < z && (*a == ' ' || *a == '\t' || *a == '\n' || *a == '\r')) a++;
  while (z > a && (z[-1] == ' ' || z[-1] == '\t' || z[-1] == '\n' || z[-1] == '\r')) z--;
  while (a < z && *a == '<') a++;
  while (z > a && z[-1] == '>') z--;
  std::string s(a, z);
  if (s.size() <= 7) return MV_NOT_OK;
  static const char *const schemes[] = {"http:", "ftp:", "file:", "https:", "mailto:"};
  bool known = false;
  for (const char *k : schemes) /* exact case: "HTTP:" is no address */
    if (s.compare(0, strlen(k), k) == 0) known = true;
  if (!known) return MV_NOT_OK;
  std::string out;
  for (unsigned char ch : s) {
    char piece[4];
    if (ch > 0x7E) snprintf(piece, sizeof piece, "%%%02X", ch);
    else piece[0] = (char)ch, piece[1] = 0;
    if (out.size() + strlen(piece) > WEB_ADDRESS_MAX) break;
    out += piece;
  }
  if (buf == nullptr || out.size() >= bufSize) return MV_NOT_OK;
  memcpy(buf, out.c_str(), out.size() + 1);
  return MV_OK;
}

/* The path with every "..", "." and symbolic link resolved; empty when it
** does not exist. */
static std::string
Canonical(const char *path)
{
  char *c = path != nullptr ? realpath(path, nullptr) : nullptr;
  std::string out = c != nullptr ? c : "";
  free(c);
  return out;
}

/* True when the canonical path lies inside the folder (resolved too). */
static bool
IsInside(const std::string &canon, const char *folder)
{
  std::string f = Canonical(folder);
  if (canon.empty() || f.empty()) return false;
  if (f == "/") return true;
  return canon.compare(0, f.size(), f) == 0 && (canon.size() == f.size() || canon[f.size()] == '/');
}

/* True when path lies inside our own Help folder. */
static bool
IsOwnHelpFile(const char *path)
{
  char help[512];
  return GetMirvakPath(help, sizeof help, HELPPATH) == MV_OK && IsInside(Canonical(path), help);
}

MVBool
IsDataFoldersOwnPage(const char *path)
{
  char welcome[512];
  if (path == nullptr) return 0;
  if (IsOwnHelpFile(path)) return 1;
  std::string canon = Canonical(path);
  return !canon.empty() && GetMirvakFilePath(welcome, sizeof welcome, MAINPATH, WelcomeFileName) == MV_OK &&
         canon == Canonical(welcome);
}

/* True when a link of parent's to path stays where its document's links may
** go without a question: the document's own folder, or the data folder. */
static bool
IsBesideTheDocument(const char *path, Wenjian *parent)
{
  std::string canon = Canonical(path);
  char data[512];
  if (GetMirvakPath(data, sizeof data, MAINPATH) == MV_OK && IsInside(canon, data)) return true;
  const char *own = parent && IsFileWindow(parent) ? UUFileName(parent) : nullptr;
  if (own == nullptr || strrchr(own, '/') == nullptr) return false;
  std::string folder(own, strrchr(own, '/') + 1);
  return IsInside(canon, folder.c_str());
}

/* Opens a file or folder with the desktop once the user agrees; the
** question names what would open, with every ".." and link resolved. */
static MVStatus
LaunchFileAfterAsking(const char *path)
{
  std::string canon = Canonical(path);
  const char *target = canon.empty() ? path : canon.c_str();
  if (!IsOwnHelpFile(target) &&
      HookAsk(MV_QUESTION_OK_CANCEL, nullptr, "Open this with the desktop's program?", target) != MV_ANSWER_YES)
    return MV_OK; /* declined: handled */
  OsLaunchFullPath(target);
  return MV_OK;
}

MVStatus
LaunchUrlWithOsIfKnownScheme(MirvakEvent *, Wenjian *parent, const char *text)
{
  char url[WEB_ADDRESS_MAX + 1];
  MVStatus st = WebAddressFromText(text, url, sizeof url);
  if (st != MV_OK) return st;
  if (strncmp(url, "ftp:", 4) == 0) {
    /* the launcher hands over only web, mail and file addresses */
    HookAck("Mirvak does not open ftp addresses:", url);
    return MV_OK;
  }
  if (strncmp(url, "file:", 5) == 0) {
    const char *p = url + 5;
    if (strncmp(p, "//", 2) == 0) p += 2;
    std::string path;
    for (; *p; p++) { /* the encoded bytes back as they were */
      unsigned v;
      if (p[0] == '%' && isxdigit((unsigned char)p[1]) && isxdigit((unsigned char)p[2]) && sscanf(p + 1, "%2x", &v) == 1 && v) {
        path += (char)v;
        p += 2;
      } else {
        path += *p;
      }
    }
    if (path.empty()) return MV_OK;
    if (path[0] != '/') {
      /* relative: from the folder of the parent's file */
      const char *own = parent && IsFileWindow(parent) ? UUFileName(parent) : nullptr;
      if (own == nullptr || strrchr(own, '/') == nullptr) return MV_OK;
      path = std::string(own, strrchr(own, '/') + 1) + path;
      if (!FileExists(path.c_str())) return MV_OK;
    }
    return LaunchFileAfterAsking(path.c_str());
  }
  LaunchURL(url);
  return MV_OK;
}

/* ---- Links ------------------------------------------------------------------ */

namespace {
struct FindFile {
  const char *path;
  Wenjian *found;
};

MVBool
IsWindowOfFile(Wenjian *w, void *arg)
{
  FindFile *f = (FindFile *)arg;
  const char *name = IsFileWindow(w) && WjVindo(w) ? UUFileName(w) : nullptr;
  if (name == nullptr || strcmp(name, f->path) != 0) return 0;
  f->found = w;
  return 1;
}
} /* namespace */

Wenjian *
FindFileWindow(const char *fullPath)
{
  /* a window keeps its file's path with the links on the way resolved
  ** (a data folder reached through a link among them): so is the path asked */
  char canon[PATH_MAX];
  if (fullPath != nullptr && realpath(fullPath, canon) != nullptr) fullPath = canon;
  FindFile f = {fullPath, nullptr};
  DoAllWenjian(IsWindowOfFile, &f, 1);
  return f.found;
}

/* Moves w's window to pos (found by a search) and remembers it for Back. */
static void
ShowFoundAtTop(Wenjian *w, WjPos pos)
{
  LAGoRow(w, pos, 0);
  WjSetPos(w, pos);
  if (WjVindo(w)) {
    VVRememberBackPos(WjVindo(w));
    WjAnnounceChange(w, WJ_CHANGED_ROWS);
  }
}

/* The search a link's mode attribute chooses, run in target. */
static void
GoToLinkTarget(Wenjian *target, const char *tag, const char *anchor, const char *fileName)
{
  char mode[8] = "";
  CopyTagAttributeEquals(tag, "mode", mode, sizeof mode);
  if (WjVindo(target)) VVRememberBackPos(WjVindo(target));
  WjPos pos = WJPOS_NONE;
  if (anchor && *anchor) {
    const char *what = "Anchor not found (0):";
    if (strcmp(mode, "1") == 0) {
      pos = WjGoToStrIndex(target, anchor);
      what = "Anchor not found (1):";
    } else if (strcmp(mode, "3") == 0) {
      pos = WjGoToStrInt(target, anchor);
      what = "Anchor not found (3):";
    } else {
      pos = WjGoToAnchor(target, anchor);
    }
    if (pos == WJPOS_NONE) {
      SorryGenericWarning2(what, anchor);
      return;
    }
  } else if (strcmp(mode, "2") == 0) {
    char query[200], t[32] = "", a[32] = "", v[32] = "";
    CopyTagAttributeEquals(tag, "tag", t, sizeof t);
    CopyTagAttributeEquals(tag, "att", a, sizeof a);
    CopyTagAttributeEquals(tag, "val", v, sizeof v);
    snprintf(query, sizeof query, "tag='%s' att='%s' val='%s'", t, a, v);
    pos = WjGoToTagAttVal(target, query);
    if (pos == WJPOS_NONE) {
      SorryGenericWarning2("TagAttVal not found (2):", fileName && *fileName ? fileName : "?");
      return;
    }
  } else {
    return;
  }
  ShowFoundAtTop(target, pos);
}

Wenjian *
ReallyOpenFileHREF(MirvakEvent *e, const char *fileName, Wenjian *parent, MVRow row, const char *tag)
{
  if (fileName == nullptr || *fileName == 0) return nullptr;
  std::string path = fileName;
  for (char &ch : path) /* links written elsewhere may use '\' */
    if (ch == '\\') ch = '/';
  if (path[0] != '/') {
    const char *own = parent && IsFileWindow(parent) ? UUFileName(parent) : nullptr;
    if (own == nullptr || strrchr(own, '/') == nullptr) return nullptr;
    path = std::string(own, strrchr(own, '/') + 1) + path; /* any length: the opener says when too long */
  }
  struct stat st;
  bool isDir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (isDir || (tag == nullptr && FileExists(path.c_str()))) {
    LaunchFileAfterAsking(path.c_str());
    return nullptr;
  }
  if (tag == nullptr || parent == nullptr) return nullptr;
  MirvakCommand c;
  InitializeMirvakCommand(&c, UU_FILE);
  c.event = e;
  std::string arg = FileCommandArgument(path.c_str()); /* a name holding a quote, escaped */
  AddMirvakCommandArg(&c, arg.c_str());
  char charset[128] = "", title[128] = "", cs[160] = "", ti[160] = "";
  if (CopyTagAttributeEquals(tag, "charset", charset, sizeof charset) > 0) {
    snprintf(cs, sizeof cs, "charset=\"%s\"", charset);
    AddMirvakCommandArg(&c, cs);
  }
  if (CopyTagAttributeEquals(tag, "title", title, sizeof title) > 0) {
    snprintf(ti, sizeof ti, "title=\"%s\"", title);
    AddMirvakCommandArg(&c, ti);
  }
  MVBool shift = WEGetShift(e);
  Vindo *pv = WjVindo(parent);
  if (!shift && pv && IsFileFormatWindow(parent)) {
    /* a format chosen in the "Open File" chooser: the file in that format
    ** takes the chooser's place (and title) instead of opening beside it */
    Wenjian *w = UUDispatcher()->replaceWindow(pv, &c);
    if (w && FindTagAttribute(tag, "edit")) WjEditingIsEnabled(w, MV_SET_TRUE);
    return w;
  }
  if (!shift) {
    /* a window already showing the file is brought forward */
    Wenjian *shown = FindFileWindow(path.c_str());
    if (shown) {
      ShellVVSetCurrent(WjVindo(shown));
      ShellMaximizeSubWindow(WjVindo(shown));
      return shown;
    }
  }
  /* a picture or document the desktop shows: beside the document at once,
  ** anywhere else once the user agrees */
  if (OsLaunchFileKindIsAppropriate(path.c_str())) {
    if (IsBesideTheDocument(path.c_str(), parent)) OsLaunchFullPath(path.c_str());
    else LaunchFileAfterAsking(path.c_str());
    return nullptr;
  }
  Wenjian *w = UUDispatcher()->openWindow(pv ? VVDisco(pv) : nullptr, row, &c);
  if (w && FindTagAttribute(tag, "edit")) WjEditingIsEnabled(w, MV_SET_TRUE);
  return w;
}

void
OpenFileHREF(MirvakEvent *e, Wenjian *parent, MVRow row, const char *tag)
{
  /* the address whole, however long: a file's path may be as long as the
  ** OS allows, and the opener says when it is longer */
  char first[2];
  size_t n = tag ? CopyTagAttributeEquals(tag, "href", first, sizeof first) : 0;
  if (n == 0) return;
  std::string value(n + 1, '\0');
  CopyTagAttributeEquals(tag, "href", value.data(), value.size());
  const char *href = value.c_str();
  if (LaunchUrlWithOsIfKnownScheme(e, parent, href) == MV_OK) return;
  const char *hash = strrchr(href, '#');
  char anchor[100] = "";
  std::string file = href;
  if (hash && strlen(hash + 1) >= 1 && strlen(hash + 1) <= 98) {
    char ext[16];
    std::string before(href, hash);
    if (hash == href || GetFileExtension(ext, before.c_str(), sizeof ext) != nullptr) {
      MirvakStrCpy(anchor, hash + 1, sizeof anchor);
      file = before;
    }
  }
  Wenjian *target = parent;
  if (!file.empty()) {
    target = ReallyOpenFileHREF(e, file.c_str(), parent, row, tag);
  } else if (WEGetShift(e) && parent && IsFileWindow(parent) && UUFileName(parent)) {
    /* Shift: the parent's own file once more, in a new window */
    target = ReallyOpenFileHREF(e, UUFileName(parent), parent, row, tag);
  }
  if (target) GoToLinkTarget(target, tag, anchor, file.c_str());
}
