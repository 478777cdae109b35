/*
** mvdb_pair.h: a record file and its index handled as one pair by the
** database tools (mvdb, mvpicdb): making a pair with matching stamps,
** opening it (finishing what a killed run left), and putting records in as
** one journaled change that either lands whole or leaves both files as they
** were. Included by one tool each; failures are printed with the tool's name.
*/
#ifndef MVDB_PAIR_H
#define MVDB_PAIR_H

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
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

namespace {

/* The tool's name before each failure it prints ("mvdb"). */
const char *toolName = "mvdb";

int
failed(const std::string &what)
{
  std::fprintf(stderr, "%s: %s\n", toolName, what.c_str());
  return 1;
}

int
failedStatus(const std::string &what, MVStatus st)
{
  return failed(what + ": " + MVStatusMessage(st));
}

/* What an open did with a journal it would not apply, printed as the
** tool's own line (MirvakTreeSetNoteHandler). */
void
printNote(const char *text)
{
  std::fprintf(stderr, "%s: %s\n", toolName, text);
}

int
failedTree(const std::string &what, MirvakTree *tree)
{
  char msg[200];
  MirvakTreeGetErrorMessage(tree, msg, sizeof msg);
  return failed(what + (msg[0] ? std::string(": ") + msg : std::string()));
}
/* One record to put: its key and its text, or with raw its bytes as they
** are (zeros included: a picture), stored uncoded. */
struct Entry {
  std::string key, text;
  bool raw = false;
};

/* Writes the uncoded record of bytes at at, len bytes long with its
** attribute byte, zero-padded; through the journal like every write. */
std::string
putRawRecord(FILE *db, Rec_Ptr at, Rec_Len len, const std::string &bytes)
{
  std::vector<unsigned char> rec((size_t)len - 1, 0);
  std::memcpy(rec.data(), bytes.data(), bytes.size());
  unsigned char attr = DBATTR_VALID;
  if (fseeko(db, (off_t)at, SEEK_SET) != 0 || WriteDbRecLength(db, (i32)len) != MV_OK ||
      DbFileWrite(db, &attr, 1) != MV_OK || DbFileWrite(db, rec.data(), rec.size()) != MV_OK)
    return std::string("writing the record: ") + std::strerror(errno ? errno : EIO);
  return "";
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
** free space last. "" or what went wrong. */
std::string
putEntry(FILE *db, MirvakTree *tree, const Entry &e, MirvakDbAttribute attr)
{
  MirvakDbRecMetadata md = {attr, {0, 0, 0, 0, 0}};
  const uc *key = (const uc *)e.key.data();
  MVTreeKeyLen keyLen = (MVTreeKeyLen)e.key.size();
  Rec_Len len = (Rec_Len)(e.raw ? 1 + e.text.size() : DbRecordLengthFor(e.text.data(), e.text.size(), attr));
  MirvakItem old = 0;
  i32 oldLen = 0;
  char msg[200];
  MVTreeStatus found = MirvakTreeFind(tree, key, keyLen, &old);
  if (found == -1) return MirvakTreeGetErrorMessage(tree, msg, sizeof msg), "key " + e.key + ": " + msg;
  if (found == 2) {
    if (fseeko(db, (off_t)old, SEEK_SET) != 0 || ReadDbRecLength(db, &oldLen) != MV_OK || oldLen <= 0 ||
        oldLen > DBREC_MAX_LENGTH)
      return "key " + e.key + ": the record it names is damaged";
  }
  errno = 0;
  Rec_Ptr at = H_emptyrec(tree, db, &len);
  if (at == 0)
    return "key " + e.key + ": no place for the record (free-space error " + std::to_string(H_error_number(tree)) +
           ")" + (errno ? std::string(": ") + std::strerror(errno) : std::string());
  errno = 0;
  if (e.raw) {
    std::string why = putRawRecord(db, at, len, e.text);
    if (!why.empty()) return "key " + e.key + ": " + why;
  }
  MVStatus st = e.raw ? MV_OK : DbRecordWriteBytes(e.text.data(), e.text.size(), db, at, (size_t)len, &md);
  if (st != MV_OK)
    return "key " + e.key + ": writing the record: " +
           (errno ? std::string(std::strerror(errno)) : std::string(MVStatusMessage(st)));
  MVTreeStatus ts = found == 2 ? MirvakTreeModify(tree, key, keyLen, old, key, keyLen, (MirvakItem)at, 0)
                               : MirvakTreeInsert(tree, key, keyLen, (MirvakItem)at, 0);
  if (ts != 1) return MirvakTreeGetErrorMessage(tree, msg, sizeof msg), "key " + e.key + ": indexing: " + msg;
  if (found == 2 && H_add_hole(tree, db, (Rec_Ptr)old, oldLen) != 1)
    return "key " + e.key + ": freeing the old record (free-space error " + std::to_string(H_error_number(tree)) + ")" +
           (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return "";
}

/* The folder part of a path, made absolute, and the name in it: two paths
** name one file when both agree. */
bool
sameFile(const std::string &a, const std::string &b)
{
  auto split = [](const std::string &p, std::string *dir, std::string *name) {
    size_t slash = p.rfind('/');
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    *name = slash == std::string::npos ? p : p.substr(slash + 1);
    char *real = realpath(dir->c_str(), nullptr);
    if (real != nullptr) {
      *dir = real;
      free(real);
    }
  };
  std::string da, na, db, nb;
  split(a, &da, &na);
  split(b, &db, &nb);
  return da == db && na == nb;
}

/* An open or create of an index that failed, in words. */
int
failedOpen(const char *how, const std::string &path)
{
  char why[300];
  MirvakTreeOpenFailureText(path.c_str(), why, sizeof why);
  return failed(std::string(how[0] == 'c' ? "creating " : "opening ") + path +
                (how[0] == 'c' ? "" : how[0] == 'w' ? " for writing" : " for reading") + ": " + why);
}

int
cmdCreate(const std::string &dbPath, const std::string &treePath)
{
  DBID d;
  if (dbPath == treePath || sameFile(dbPath, treePath))
    return failed("the record file and the index must be two files; nothing was created");
  struct stat sb;
  if (stat(dbPath.c_str(), &sb) == 0) return failed(dbPath + ": already exists");
  if (stat(treePath.c_str(), &sb) == 0) return failed(treePath + ": already exists");
  /* both are made exclusively all the same: a file that appears meanwhile
  ** is never truncated, and only what this run made is removed on failure */
  FILE *db = std::fopen(dbPath.c_str(), "w+xbe");
  if (db == nullptr) return failed("creating " + dbPath + ": " + std::strerror(errno));
  MirvakTree *tree = MirvakTreeCreateNew(treePath.c_str(), 0);
  if (tree == nullptr) {
    int rc = failedOpen("c", treePath);
    std::fclose(db);
    std::remove(dbPath.c_str());
    return rc;
  }
  MirvakRandSeed((u32)std::time(nullptr) ^ ((u32)getpid() << 16)); /* the stamp's first counter */
  DbIdInitialize(&d);
  MVStatus st = DbRecFileWriteHeader(db);
  if (st == MV_OK) st = DbIdWrite(&d, db, 1);
  if (st == MV_OK && (std::fflush(db) != 0 || cbio_fsync(fileno(db)) != 0)) st = MV_ERR_WRITE;
  int rc = st == MV_OK ? 0 : failed(dbPath + ": " + std::strerror(errno ? errno : EIO));
  if (rc == 0 && (DbIdWriteToTree(&d, tree) != MV_OK || MirvakTreeFlush(tree) != 1))
    rc = failedTree(treePath + ": writing the stamp", tree);
  MirvakTreeClose(tree);
  if (std::fclose(db) != 0 && rc == 0) rc = failed(dbPath + ": " + std::strerror(errno));
  if (rc != 0) {
    std::remove(dbPath.c_str());
    std::remove(treePath.c_str());
  }
  return rc;
}

/* Opens the pair: the index first (its lock covers the record file, and its
** open undoes what a killed run left in it), then whatever that run left in
** the record file, then the record file. */
int
openPair(const std::string &dbPath, const std::string &treePath, bool forWriting, MirvakTree **tree, FILE **db)
{
  *db = nullptr;
  MirvakTreeSetNoteHandler(printNote);
  *tree = forWriting ? MirvakTreeOpen(treePath.c_str()) : MirvakTreeOpenReadOnly(treePath.c_str());
  if (*tree == nullptr) return failedOpen(forWriting ? "w" : "r", treePath);
  errno = 0;
  if (DbRecoverPair(dbPath.c_str(), *tree) != MV_OK)
    return failed(dbPath + ": the file needs recovery: a change left unfinished cannot be undone here (" +
                  std::strerror(errno ? errno : EACCES) + ")");
  *db = std::fopen(dbPath.c_str(), forWriting ? "r+be" : "rbe");
  if (*db == nullptr)
    return failed("opening " + dbPath + (forWriting ? " for writing: " : " for reading: ") + std::strerror(errno));
  return 0;
}

/* Puts the entries into the pair as one change; 0 or 1 after a printed
** failure (then neither file has changed). */
int
putEntries(const std::string &dbPath, const std::string &treePath, const std::vector<Entry> &entries,
           MirvakDbAttribute attr)
{
  DBID d;
  if (entries.empty()) return 0; /* nothing to change, not even the stamps */
  MirvakTree *tree = nullptr;
  FILE *db = nullptr;
  int rc = openPair(dbPath, treePath, true, &tree, &db);
  if (rc == 0) rc = checkPair(db, tree, dbPath, &d);
  if (rc == 0 && DbChangeBegin(db, dbPath.c_str(), tree) != MV_OK) rc = failed(dbPath + ": cannot start the change");
  if (rc == 0) {
    std::string why;
    MVStatus st;
    if ((st = DbIdTouchDbFile(&d, db)) != MV_OK) why = dbPath + ": " + MVStatusMessage(st);
    for (size_t i = 0; why.empty() && i < entries.size(); i++) why = putEntry(db, tree, entries[i], attr);
    if (why.empty() && DbIdWriteToTree(&d, tree) != MV_OK) why = treePath + ": writing the stamp";
    int err = 0;
    if (!why.empty()) DbChangeAbort(tree);
    else if (DbChangeCommit(tree, &err) != MV_OK)
      why = "writing " + treePath + " and " + dbPath + ": " + std::strerror(err ? err : EIO);
    if (!why.empty()) rc = failed(why + "; nothing was changed, both files are as they were");
  }
  MirvakTreeClose(tree);
  if (db != nullptr && std::fclose(db) != 0 && rc == 0) rc = failed(dbPath + ": " + std::strerror(errno));
  return rc;
}

} // namespace

#endif /* MVDB_PAIR_H */
