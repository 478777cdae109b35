/*
** mvdb: makes and fills dictionary databases (a record file and its index)
** from the command line; the dictionary builders drive it.
**
**   mvdb create DBFILE TREEFILE        a new, empty pair with matching stamps
**   mvdb put [--coded] DBFILE TREEFILE reads "key<TAB>text" lines on standard
**                                      input; each text becomes a record (coded
**                                      with --coded) indexed by its key; a key
**                                      already present gets the new text
**   mvdb get DBFILE TREEFILE KEY       prints the text of KEY's record
**   mvdb stamp DBFILE                  prints the record file's stamp
**
** In a text, "\n", "\t" and "\\" stand for a line feed, a tab and a
** backslash, so a record may hold several lines.
**
** put checks every line before it changes anything. While it writes, the
** record file's stamp is already renewed and the index's is not: should the
** run fail half-way, the two stamps differ and the pair is known to need
** rebuilding (put refuses such a pair). Each record is written before its
** key, and a replaced record's space is given back only after its key names
** the new record.
*/
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/ch_dbid.h"
#include "base/ch_dbrec.h"
#include "base/ch_hole.h"
#include "base/ch_sys.h"
#include "base/ch_tree.h"

namespace {

/* Longest key the system's indexes hold, and longest input line read. */
const size_t MAX_KEY = 512;
const size_t MAX_LINE = 1u << 20;

const char *USAGE =
    "usage: mvdb create DBFILE TREEFILE\n"
    "       mvdb put [--coded] DBFILE TREEFILE   < lines of key<TAB>text\n"
    "       mvdb get DBFILE TREEFILE KEY\n"
    "       mvdb stamp DBFILE\n";

int
failed(const std::string &what)
{
  std::fprintf(stderr, "mvdb: %s\n", what.c_str());
  return 1;
}

int
failedStatus(const std::string &what, MVStatus st)
{
  return failed(what + ": " + MVStatusMessage(st));
}

int
failedTree(const std::string &what, MirvakTree *tree)
{
  char msg[200];
  MirvakTreeGetErrorMessage(tree, msg, sizeof msg);
  return failed(what + (msg[0] ? std::string(": ") + msg : std::string()));
}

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

struct Entry {
  std::string key, text;
};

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
  long lineNo = 0;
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
    if (line.empty()) continue;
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
  return errors == 0;
}

/* The record file's stamp, which must equal the index's. */
int
checkPair(FILE *db, MirvakTree *tree, const std::string &dbPath, DBID *d)
{
  DBID t;
  MVStatus st = DbIdRead(d, db, 1);
  if (st != MV_OK) return failedStatus(dbPath, st);
  if (DbIdReadFromTree(&t, tree) != MV_OK) return failed("the index has no identity stamp");
  if (DbIdCompare(d, &t) != 0)
    return failed("the stamps of the record file and the index differ: they do not belong together, or an "
                  "earlier change failed half-way and the pair must be rebuilt");
  return 0;
}

/* Writes one entry: the record, then its key; a record it replaces becomes
** free space last. */
int
putEntry(FILE *db, MirvakTree *tree, const Entry &e, MirvakDbAttribute attr)
{
  MirvakDbRecMetadata md = {attr, {0, 0, 0, 0, 0}};
  const uc *key = (const uc *)e.key.data();
  MVTreeKeyLen keyLen = (MVTreeKeyLen)e.key.size();
  Rec_Len len = (Rec_Len)DbRecordLengthFor(e.text.data(), e.text.size(), attr);
  MirvakItem old = 0;
  i32 oldLen = 0;
  MVTreeStatus found = MirvakTreeFind(tree, key, keyLen, &old);
  if (found == -1) return failedTree("key " + e.key, tree);
  if (found == 2) {
    if (fseeko(db, (off_t)old, SEEK_SET) != 0 || ReadDbRecLength(db, &oldLen) != MV_OK || oldLen <= 0 ||
        oldLen > DBREC_MAX_LENGTH)
      return failed("key " + e.key + ": the record it names is damaged");
  }
  Rec_Ptr at = H_emptyrec(tree, db, &len);
  if (at == 0) return failed("key " + e.key + ": no place for the record (free-space error " +
                             std::to_string(H_error_number(tree)) + ")");
  MVStatus st = DbRecordWriteBytes(e.text.data(), e.text.size(), db, at, (size_t)len, &md);
  if (st != MV_OK) return failedStatus("key " + e.key + ": writing the record", st);
  MVTreeStatus ts = found == 2 ? MirvakTreeModify(tree, key, keyLen, old, key, keyLen, (MirvakItem)at, 0)
                               : MirvakTreeInsert(tree, key, keyLen, (MirvakItem)at, 0);
  if (ts != 1) return failedTree("key " + e.key + ": indexing", tree);
  if (found == 2 && H_add_hole(tree, db, (Rec_Ptr)old, oldLen) != 1)
    return failed("key " + e.key + ": freeing the old record (free-space error " +
                  std::to_string(H_error_number(tree)) + ")");
  return 0;
}

int
cmdCreate(const std::string &dbPath, const std::string &treePath)
{
  struct stat sb;
  DBID d;
  if (stat(dbPath.c_str(), &sb) == 0) return failed(dbPath + ": already exists");
  if (stat(treePath.c_str(), &sb) == 0) return failed(treePath + ": already exists");
  FILE *db = std::fopen(dbPath.c_str(), "w+xb");
  if (db == nullptr) return failed(dbPath + ": " + std::strerror(errno));
  MirvakRandSeed((u32)std::time(nullptr) ^ ((u32)getpid() << 16)); /* the stamp's first counter */
  DbIdInitialize(&d);
  MVStatus st = DbRecFileWriteHeader(db);
  if (st == MV_OK) st = DbIdWrite(&d, db, 1);
  int rc = st == MV_OK ? 0 : failedStatus(dbPath, st);
  MirvakTree *tree = rc == 0 ? MirvakTreeCreateDefaultType(treePath.c_str()) : nullptr;
  if (rc == 0 && tree == nullptr) rc = failedTree(treePath + ": cannot create", nullptr);
  if (rc == 0 && ((st = DbIdWriteToTree(&d, tree)) != MV_OK || MirvakTreeFlush(tree) != 1))
    rc = failedTree(treePath + ": writing the stamp", tree);
  MirvakTreeClose(tree);
  if (std::fclose(db) != 0 && rc == 0) rc = failed(dbPath + ": " + std::strerror(errno));
  if (rc != 0) {
    std::remove(dbPath.c_str());
    std::remove(treePath.c_str());
  }
  return rc;
}

int
cmdPut(bool coded, const std::string &dbPath, const std::string &treePath)
{
  MirvakDbAttribute attr = (MirvakDbAttribute)(DBATTR_VALID | (coded ? DBATTR_CODED : 0));
  std::vector<Entry> entries;
  DBID d;
  if (!readEntries(stdin, attr, &entries)) return 1;
  if (entries.empty()) return 0; /* nothing to change, not even the stamps */
  FILE *db = std::fopen(dbPath.c_str(), "r+b");
  if (db == nullptr) return failed(dbPath + ": " + std::strerror(errno));
  MirvakTree *tree = MirvakTreeOpen(treePath.c_str());
  int rc = tree == nullptr ? failedTree(treePath + ": cannot open", nullptr) : checkPair(db, tree, dbPath, &d);
  MVStatus st;
  if (rc == 0 && (st = DbIdTouchDbFile(&d, db)) != MV_OK) rc = failedStatus(dbPath, st);
  for (size_t i = 0; rc == 0 && i < entries.size(); i++) rc = putEntry(db, tree, entries[i], attr);
  /* the keys reach the disk before the stamp that says they are complete */
  if (rc == 0 && MirvakTreeFlush(tree) != 1) rc = failedTree(treePath + ": writing", tree);
  if (rc == 0 && ((st = DbIdWriteToTree(&d, tree)) != MV_OK || MirvakTreeFlush(tree) != 1))
    rc = failedTree(treePath + ": writing the stamp", tree);
  MirvakTreeClose(tree);
  if (std::fclose(db) != 0 && rc == 0) rc = failed(dbPath + ": " + std::strerror(errno));
  return rc;
}

int
cmdGet(const std::string &dbPath, const std::string &treePath, const std::string &key)
{
  MirvakItem item = 0;
  if (key.empty() || key.size() > MAX_KEY) return failed("a key is 1 to 512 bytes");
  FILE *db = std::fopen(dbPath.c_str(), "rb");
  if (db == nullptr) return failed(dbPath + ": " + std::strerror(errno));
  MirvakTree *tree = MirvakTreeOpenReadOnly(treePath.c_str());
  int rc = tree == nullptr ? failedTree(treePath + ": cannot open", nullptr) : 0;
  MVTreeStatus ts = rc == 0 ? MirvakTreeFind(tree, key.data(), (MVTreeKeyLen)key.size(), &item) : -1;
  if (rc == 0 && ts != 2) rc = ts == -1 ? failedTree(treePath, tree) : failed(key + ": not found");
  if (rc == 0) {
    static char text[DBREC_MAX_TEXT + 1];
    size_t len = 0;
    MVStatus st = DbRecordReadBuf(db, (MVFpos)item, text, sizeof text, &len, nullptr);
    if (st != MV_OK) rc = failedStatus(key + ": record at " + std::to_string(item), st);
    else if (std::fwrite(text, 1, len, stdout) != len || std::fputc('\n', stdout) == EOF) rc = failed("cannot write");
  }
  MirvakTreeClose(tree);
  std::fclose(db);
  return rc;
}

int
cmdStamp(const std::string &dbPath)
{
  DBID d;
  char line[200];
  FILE *db = std::fopen(dbPath.c_str(), "rb");
  if (db == nullptr) return failed(dbPath + ": " + std::strerror(errno));
  MVStatus st = DbIdRead(&d, db, 1);
  std::fclose(db);
  if (st != MV_OK) return failedStatus(dbPath, st);
  DbIdString(&d, line, sizeof line);
  std::printf("%s\n", line);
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
            (cmd == "get" && a.size() == 4) || (cmd == "stamp" && a.size() == 2);
  if (!ok) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (cmd == "stamp") return cmdStamp(a[1]);
  MirvakTreeInitialize();
  int rc = cmd == "create" ? cmdCreate(a[1], a[2]) : cmd == "put" ? cmdPut(coded, a[1], a[2]) : cmdGet(a[1], a[2], a[3]);
  MirvakTreeFinish();
  return rc;
}
