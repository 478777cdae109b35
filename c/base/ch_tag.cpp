/*
** ch_tag.cpp: tag scanning and XML writing.
**
** Documents carry Mirvak's own angle-bracket markup ("wow" buttons with a
** "cmd" attribute, pictures, rules, comments). Every module that reads markup
** recognises a tag and reads its attributes here, so that quoting, case and
** the end of a tag are decided in one place. All scanning is bounded by the
** string's terminating zero: a tag that is not closed before the end is no
** tag, and a quoted value that runs to the end makes the tag incomplete.
**
** The second half writes XML elements into a document (attribute values in
** single quotes, the five standard entities). What XML 1.0 cannot carry at
** all (control characters other than tab, line feed and carriage return,
** and malformed UTF-8) is written as U+FFFD, so a file the program writes is
** always one its XML reader accepts.
*/
#include "base/ch_tag.h"

#include <cstring>

#include "base/ch_sys.h"
#include "base/ch_zinum.h"
#include "base/ch_hook.h"

/* ---- Reading tags ------------------------------------------------------- */

static inline int
lower(int c)
{
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

MVBool
IsTagNameLetter(int c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

/* What may follow a tag's name: white space (0x09-0x0D), a blank, "/" or ">". */
static inline MVBool
endsName(int c)
{
  return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == '/' || c == '>';
}

/* Step 5 of matching: from p inside the tag to its closing ">", skipping
** quoted values; the tag's length, or 0 when it is no complete tag. */
static size_t
scanToTagEnd(const char *s, const char *p)
{
  MVBool afterQuote = 0;
  for (;;) {
    char c = *p;
    if (c == 0 || c == '<') return 0;
    if (c == '>') return (size_t)(p - s) + 1;
    if ((c == '"' || c == '\'') && !afterQuote) {
      const char *close = strchr(p + 1, c);
      if (close == nullptr || close[1] == 0) return 0;
      p = close + 1;
      afterQuote = 1; /* the next character never opens another value */
      continue;
    }
    afterQuote = 0;
    p++;
  }
}

/* A comment runs to the first ">" preceded by two "-", searched from p on. */
static size_t
scanCommentEnd(const char *s, const char *p)
{
  for (; *p; p++)
    if (*p == '>' && p - s >= 2 && p[-1] == '-' && p[-2] == '-') return (size_t)(p - s) + 1;
  return 0;
}

size_t
MatchTag(const char *s, const char *name)
{
  const char *p;

  if (s == nullptr || name == nullptr || s[0] != '<') return 0;
  p = s + 1;
  if (name[0] == 0) {
    if (*p == '/' || *p == '!') p++;
    if (!IsTagNameLetter((uc)*p)) return 0;
    while (IsTagNameLetter((uc)*p)) p++;
    if (!endsName((uc)*p)) return 0;
    return scanToTagEnd(s, p);
  }
  if ((name[0] == '!' || name[0] == '/') && name[1] == 0) {
    if (*p != name[0]) return 0;
    p++;
  } else {
    for (const char *n = name; *n; n++, p++)
      if (lower((uc)*p) != *n) return 0; /* also stops at the end of s */
    if (IsTagNameLetter((uc)*p) || !endsName((uc)*p)) return 0;
  }
  if (name[0] == '!' && strncmp(s, "<!--", 4) == 0) return scanCommentEnd(s, p);
  return scanToTagEnd(s, p);
}

MVBool
TagIsMarkup(const char *s)
{
  static const char *const names[] = {"b",     "i",   "em",  "u",      "del",   "s",   "strike",
                                      "font",  "hr",  "a",   "center", "skdig", "img", "hide0",
                                      "hide1", "zdl", "big", "wow",    "clock"};
  if (s == nullptr || s[0] != '<') return 0;
  if (s[1] == '/') return MatchTag(s, "/") != 0 && MatchTag(s, "/zdl") == 0 && MatchTag(s, "/zdl-list") == 0;
  if (s[1] == '!') return MatchTag(s, "!") != 0;
  for (const char *n : names)
    if (MatchTag(s, n) != 0) return 1;
  return 0;
}

char *
FindTagAttribute(const char *s, const char *attribute)
{
  const char *p;

  if (s == nullptr || attribute == nullptr || *attribute == 0 || s[0] != '<') return nullptr;
  p = s + 1;
  for (;;) {
    char c = *p;
    if (c == 0 || c == '>') return nullptr;
    if (c == '"' || c == '\'') {
      const char *close = strchr(p + 1, c);
      if (close == nullptr) return nullptr;
      p = close + 1;
    } else if (c == ' ' || c == '\t') {
      while (*p == ' ' || *p == '\t') p++;
      const char *n = attribute;
      while (*n && *p && lower((uc)*p) == *n) n++, p++;
      if (*n == 0 && !IsTagNameLetter((uc)*p)) return (char *)p;
      if (*p == '>' || *p == 0) return nullptr;
      /* go on from the character that differed (a quote there still opens
      ** a value); a blank there starts the next comparison */
      if (*n == 0) p++;
    } else {
      p++;
    }
  }
}

char *
FindTagAttributeEquals(const char *s, const char *attribute, size_t *lenP)
{
  const char *p = FindTagAttribute(s, attribute), *v, *end;

  if (p == nullptr) return nullptr;
  p = SkipWhite(p);
  if (*p != '=') return nullptr;
  v = SkipWhite(p + 1);
  if (*v == '"' || *v == '\'') {
    end = strchr(v + 1, *v);
    v++;
    if (end == nullptr) end = v + strlen(v);
  } else {
    end = v;
    while (*end && *end != ' ' && *end != '>') end++;
  }
  if (end == v) return nullptr; /* an empty value counts as absent */
  if (lenP) *lenP = (size_t)(end - v);
  return (char *)v;
}

size_t
CopyTagAttributeEquals(const char *s, const char *attribute, char *buf, size_t bufSize)
{
  size_t len = 0;
  const char *v = FindTagAttributeEquals(s, attribute, &len);

  if (v == nullptr) return 0;
  if (bufSize > 0) {
    size_t n = len < bufSize - 1 ? len : bufSize - 1;
    memcpy(buf, v, n);
    buf[n] = 0;
    if (n < len) LegalizeUTF8Termination(buf, n);
  }
  return len;
}

/* ---- Writing XML -------------------------------------------------------- */

const char *
XMLCharEntity(ZiNum zin)
{
  switch (zin) {
  case '"': return "&quot;";
  case '&': return "&amp;";
  case '\'': return "&apos;";
  case '<': return "&lt;";
  case '>': return "&gt;";
  default: return nullptr;
  }
}

/* The escaped form of the character at *pp into out (at most 12 bytes, not
** terminated); moves *pp past it; returns the byte count. */
static size_t
escapeOne(const char **pp, char *out, MVBool inAttribute)
{
  int len;
  ZiNum z = ZiNumberLen(*pp, &len);
  const char *ent = XMLCharEntity(z);
  size_t n;

  if (ent == nullptr && z == '\r') ent = "&#13;"; /* a bare CR would become LF on reading */
  if (ent == nullptr && inAttribute && z == '\t') ent = "&#9;";
  if (ent == nullptr && inAttribute && z == '\n') ent = "&#10;";
  if (ent) {
    n = strlen(ent);
    memcpy(out, ent, n);
  } else if (z == ZI_BAD || (z < 0x20 && z != '\t' && z != '\n') || z == 0xFFFE || z == 0xFFFF) {
    n = (size_t)ZinToMBC(0xFFFD, out);
  } else {
    n = (size_t)len;
    memcpy(out, *pp, n);
  }
  *pp += len;
  return n;
}

size_t
XMLEscapeString(char *buf, size_t bufSize, const char *s, MVBool inAttribute)
{
  size_t need = 0;
  MVBool cut = 0;
  while (s && *s) {
    char one[16];
    size_t n = escapeOne(&s, one, inAttribute);
    if (!cut && need + n < bufSize)
      memcpy(buf + need, one, n);
    else
      cut = 1; /* the text stops at the last whole character that fitted */
    if (!cut) buf[need + n] = 0;
    need += n;
  }
  if (bufSize > 0 && need == 0) buf[0] = 0;
  return need;
}

/* Appends the escaped text in chunks. */
static MVStatus
appendEscaped(Wenjian *w, const char *s, MVBool inAttribute)
{
  char chunk[1024];
  size_t n = 0;
  MVStatus st = MV_OK;
  while (s && *s && st == MV_OK) {
    n += escapeOne(&s, chunk + n, inAttribute);
    if (n + 16 >= sizeof chunk) {
      chunk[n] = 0;
      st = DocAppendStr(w, chunk);
      n = 0;
    }
  }
  if (st == MV_OK && n > 0) {
    chunk[n] = 0;
    st = DocAppendStr(w, chunk);
  }
  return st;
}

MVStatus
AppendXMLEscape(Wenjian *w, const char *s)
{
  return appendEscaped(w, s, 0);
}

MVStatus
XMLWriteAttValToWenjian(Wenjian *w, const char *att, const char *val)
{
  MVStatus st = DocAppendStr(w, " ");
  if (st == MV_OK) st = DocAppendStr(w, att);
  if (st == MV_OK) st = DocAppendStr(w, "='");
  if (st == MV_OK) st = appendEscaped(w, val, 1);
  if (st == MV_OK) st = DocAppendStr(w, "'");
  return st;
}

MVStatus
XMLWriteAttributesToWenjian(Wenjian *w, const char *const *attr)
{
  MVStatus st = MV_OK;
  for (; attr && attr[0] && attr[1] && st == MV_OK; attr += 2) st = XMLWriteAttValToWenjian(w, attr[0], attr[1]);
  return st;
}

MVStatus
XMLWriteStartTagToWenjian(Wenjian *w, const char *el, const char *const *attr, MVBool emptySlash)
{
  MVStatus st = DocAppendStr(w, "<");
  if (st == MV_OK) st = DocAppendStr(w, el);
  if (st == MV_OK) st = XMLWriteAttributesToWenjian(w, attr);
  if (st == MV_OK) st = DocAppendStr(w, emptySlash ? "/>" : ">");
  return st;
}

MVStatus
XMLWriteEndTagToWenjian(Wenjian *w, const char *el)
{
  MVStatus st = DocAppendStr(w, "</");
  if (st == MV_OK) st = DocAppendStr(w, el);
  if (st == MV_OK) st = DocAppendStr(w, ">");
  return st;
}

MVBool
XMLTagEndsWithSlashGreater(const char *s, size_t len)
{
  return s != nullptr && len >= 2 && s[len - 2] == '/' && s[len - 1] == '>';
}
