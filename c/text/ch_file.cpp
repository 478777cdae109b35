/*
** ch_file.cpp: links in documents and web addresses in text.
**
** An address found in a document is outside input: web and mail addresses go
** to the desktop directly, but a file address could name a program or a
** document the user never meant to open, so the user is asked first, naming
** the target; programs themselves are refused by the launcher.
*/
#include "text/ch_file.h"
#include "base/ch_path.h"
#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "dict/ch_dict.h"
#include "shell/ch_dilog.h"
#include "text/ch_w.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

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

/* True when path lies inside our own Help folder. */
static bool
IsOwnHelpFile(const char *path)
{
  char help[512];
  if (GetMirvakPath(help, sizeof help, HELPPATH) != MV_OK) return false;
  size_t n = strlen(help);
  while (n > 0 && help[n - 1] == '/') n--;
  return n > 0 && strncmp(path, help, n) == 0 && path[n] == '/' && strstr(path + n, "/../") == nullptr;
}

/* Opens a file or folder with the desktop once the user agrees. */
static MVStatus
LaunchFileAfterAsking(const char *path)
{
  if (!IsOwnHelpFile(path)) {
    std::string q = std::string("Open this with the desktop's program?\n") + path;
    if (DialogOKCancel(q.c_str()) != MV_OK) return MV_OK; /* declined: handled */
  }
  OsLaunchFullPath(path);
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
    DialogAck2("Mirvak does not open ftp addresses:", url);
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
      const char *own = parent && UUNumber(parent) == UU_FILE ? UUFileName(parent) : nullptr;
      if (own == nullptr || strrchr(own, '/') == nullptr) return MV_OK;
      path = std::string(own, strrchr(own, '/') + 1) + path;
      if (path.size() > 511 || !FileExists(path.c_str())) return MV_OK;
    }
    return LaunchFileAfterAsking(path.c_str());
  }
  LaunchURL(url);
  return MV_OK;
}
