/*
** mvdb: makes and fills dictionary databases (a record file and its index)
** from the command line; the dictionary builders drive it.
**
**   mvdb create DBFILE TREEFILE        a new, empty pair with matching stamps
**   mvdb put [--coded] DBFILE TREEFILE reads "key<TAB>text" lines on standard
**                                      input; each text becomes a record (coded
**                                      with --coded) indexed by its key; a key
**                                      already present gets the new text,
**                                      which every key naming its record
**                                      then finds
**   mvdb delete DBFILE TREEFILE        reads keys, one a line, on standard
**                                      input; the entry each names goes,
**                                      with every key naming its record
**   mvdb get DBFILE TREEFILE KEY       prints the text of KEY's record
**   mvdb stamp DBFILE                  prints the record file's stamp
**
** In a text, "\n", "\t" and "\\" stand for a line feed, a tab and a
** backslash, so a record may hold several lines.
**
** put checks every line before it changes anything, and changes the pair as
** one: the record file's writes are journaled and synced, then the index
** commits (see ch_dbjrnl.h). A run that fails, or is killed, leaves the pair
** as it was; the next run, or get, finishes what a killed run left. The
** index is locked while a run uses it (shared by get), so runs on one pair
** take turns, and one that waits too long is refused.
*/
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <ctime>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/ch_dbid.h"
#include "base/ch_dbjrnl.h"
#include "base/ch_dbrec.h"
#include "base/ch_hole.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"
#include "cbt.h"

#include "mvdb_pair.h"

namespace {

/* Longest key the system's indexes hold, and longest input line read. */
const size_t MAX_KEY = 512;
const size_t MAX_LINE = 1u << 20;

const char *USAGE =
    "usage: mvdb create DBFILE TREEFILE\n"
    "       mvdb put [--coded] DBFILE TREEFILE   < lines of key<TAB>text\n"
    "       mvdb delete DBFILE TREEFILE          < lines of keys\n"
    "       mvdb get DBFILE TREEFILE KEY\n"
    "       mvdb stamp DBFILE\n";

/* Whether s is well-formed UTF-8 without NUL bytes. */
bool
isUtf8(const std::string &s)
{
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = (unsigned char)s[i];
    int n = c == 0 ? 0 : c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    unsigned char lo = 0x80, hi = 0xBF, c1 = n > 1 ? (unsigned char)s[i + 1] : 0;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (n > 1 && (c1 < lo || c1 > hi)) return false;
    for (int k = 2; k < n; k++)
      if (((unsigned char)s[i + k] & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}


/* Turns the escapes of a text into their characters; false for an unknown
** escape or a backslash at the end. */
bool
unescape(const std::string &in, std::string *out)
{
  out->clear();
  for (size_t i = 0; i < in.size(); i++) {
    if (in[i] != '\\') {
      *out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case '\\': *out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

/* Reads and checks every input line; each problem is reported with its line
** number. Empty lines are skipped. */
bool
readEntries(FILE *in, MirvakDbAttribute attr, std::vector<Entry> *entries)
{
  std::string line;
  long lineNo = 0, skipped = 0;
  int errors = 0;
  bool more = true;
  while (more && errors < 20) {
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
      if (line.size() <= MAX_LINE) line += (char)c;
    more = c != EOF;
    if (!more && line.empty()) break;
    lineNo++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      skipped++;
      continue;
    }
    auto bad = [&](const char *why) {
      std::fprintf(stderr, "mvdb: standard input:%ld: %s\n", lineNo, why);
      errors++;
    };
    Entry e;
    size_t tab = line.find('\t');
    if (line.size() > MAX_LINE) bad("line too long");
    else if (tab == std::string::npos) bad("no tab between key and text");
    else if (tab == 0) bad("empty key");
    else if (tab > MAX_KEY) bad("key longer than 512 bytes");
    else if (!isUtf8(e.key = line.substr(0, tab))) bad("key is not UTF-8");
    else if (!unescape(line.substr(tab + 1), &e.text)) bad("bad escape in text (only \\n, \\t and \\\\)");
    else if (!isUtf8(e.text)) bad("text is not UTF-8");
    else if (DbRecordLengthFor(e.text.data(), e.text.size(), attr) > DBREC_MAX_LENGTH) bad("text too long for one record");
    else entries->push_back(e);
  }
  if (std::ferror(in)) return failed("cannot read standard input"), false;
  if (skipped > 0) std::fprintf(stderr, "mvdb: skipped %ld empty input line%s\n", skipped, skipped == 1 ? "" : "s");
  return errors == 0;
}

int
cmdPut(bool coded, const std::string &dbPath, const std::string &treePath)
{
  MirvakDbAttribute attr = (MirvakDbAttribute)(DBATTR_VALID | (coded ? DBATTR_CODED : 0));
  std::vector<Entry> entries;
  if (!readEntries(stdin, attr, &entries)) return 1;
  return putEntries(dbPath, treePath, entries, attr);
}

/* Reads the keys to delete, one a line; every one must name an entry (or
** one deleted by an earlier line), or nothing is changed. */
int
cmdDelete(const std::string &dbPath, const std::string &treePath)
{
  std::vector<Entry> entries;
  std::string line;
  long lineNo = 0;
  int errors = 0;
  for (int c = 0; c != EOF && errors < 20;) {
    line.clear();
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
      if (line.size() <= MAX_KEY) line += (char)c;
    if (c == EOF && line.empty()) break;
    lineNo++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const char *why = line.size() > MAX_KEY ? "key longer than 512 bytes" : !isUtf8(line) ? "key is not UTF-8" : nullptr;
    if (why != nullptr) {
      std::fprintf(stderr, "mvdb: standard input:%ld: %s\n", lineNo, why);
      errors++;
      continue;
    }
    Entry e;
    e.key = line;
    e.remove = true;
    entries.push_back(e);
  }
  if (std::ferror(stdin)) return failed("cannot read standard input");
  if (errors > 0) return 1;
  return putEntries(dbPath, treePath, entries, DBATTR_VALID);
}

/* A record of the file that would not read, in the words the program
** uses for it ("...: it was cut short"). */
int
failedRecord(const std::string &dbPath, FILE *db, MVFpos at, MVStatus st)
{
  char why[200];
  DbRecordReadFailureText(db, at, st, why, sizeof why);
  return failed(dbPath + ": " + why);
}

int
cmdGet(const std::string &dbPath, const std::string &treePath, const std::string &key)
{
  MirvakItem item = 0;
  DBID d;
  if (key.empty()) return failed("empty key");
  if (key.size() > MAX_KEY) return failed("a key is 1 to 512 bytes");
  MirvakTree *tree = nullptr;
  FILE *db = nullptr;
  int rc = openPair(dbPath, treePath, false, &tree, &db);
  /* a record file and an index of two different pairs must not mix */
  if (rc == 0) rc = checkPair(db, tree, dbPath, &d);
  MVTreeStatus ts = rc == 0 ? MirvakTreeFind(tree, key.data(), (MVTreeKeyLen)key.size(), &item) : -1;
  if (rc == 0 && ts != 2) rc = ts == -1 ? failedTree(treePath, tree) : failed(key + ": not found");
  if (rc == 0) {
    static char text[DBREC_MAX_TEXT + 1];
    size_t len = 0;
    MVStatus st = DbRecordReadBuf(db, (MVFpos)item, text, sizeof text, &len, nullptr);
    if (st != MV_OK) rc = failedRecord(dbPath, db, (MVFpos)item, st);
    else if (std::fwrite(text, 1, len, stdout) != len || std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)
      rc = failed(std::string("writing to standard output: ") + std::strerror(errno));
  }
  MirvakTreeClose(tree);
  if (db != nullptr) std::fclose(db);
  return rc;
}

int
cmdStamp(const std::string &dbPath)
{
  DBID d;
  char line[200];
  /* a change a dead run left is finished first, as every open does */
  MirvakTreeSetNoteHandler(printNote);
  FILE *db = DbRecFileOpen(dbPath.c_str(), "rbe");
  if (db == nullptr) return failed("opening " + dbPath + " for reading: " + std::strerror(errno));
  MVStatus st = DbIdRead(&d, db, 1);
  char why[200];
  if (st != MV_OK) DbIdReadFailureText(db, 1, st, why, sizeof why);
  std::fclose(db);
  if (st != MV_OK) return failed(dbPath + ": " + why);
  DbIdString(&d, line, sizeof line);
  if (std::printf("%s\n", line) < 0 || std::fflush(stdout) != 0)
    return failed(std::string("writing to standard output: ") + std::strerror(errno));
  return 0;
}

} // namespace

int
main(int argc, char **argv)
{
  std::vector<std::string> a(argv + 1, argv + argc);
  bool coded = false;
  if (a.size() >= 2 && a[0] == "put" && a[1] == "--coded") {
    coded = true;
    a.erase(a.begin() + 1);
  }
  std::string cmd = a.empty() ? "" : a[0];
  bool ok = (cmd == "create" && a.size() == 3) || (cmd == "put" && a.size() == 3) ||
            (cmd == "delete" && a.size() == 3) ||
            (cmd == "get" && a.size() == 4) || (cmd == "stamp" && a.size() == 2);
  if (!ok) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (cmd == "stamp") return cmdStamp(a[1]);
  MirvakTreeInitialize();
  int rc = cmd == "create"   ? cmdCreate(a[1], a[2])
           : cmd == "put"    ? cmdPut(coded, a[1], a[2])
           : cmd == "delete" ? cmdDelete(a[1], a[2])
                             : cmdGet(a[1], a[2], a[3]);
  MirvakTreeFinish();
  return rc;
}
