/*
** mvdb_pair.h: a record file and its index handled as one pair by the
** database tools (mvdb, mvpicdb): making a pair with matching stamps,
** opening it (finishing what a killed run left), and putting records in as
** one journaled change that either lands whole or leaves both files as they
** were. Included by one tool each; failures are printed with the tool's name.
*/
#ifndef MVDB_PAIR_H
#define MVDB_PAIR_H

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

/* What an open did with a journal it would not apply, printed as the
** tool's own line (MirvakTreeSetNoteHandler). */
void
printNote(const char *text)
{
  std::fprintf(stderr, "%s: %s\n", toolName, text);
}

/* The index engine's words for a change of the index that failed, with the
** system's reason when a write failed (a full disk: "No space left on
** device"); errno is cleared before the change, so a reason is never an
** earlier call's. */
std::string
treeChangeFailure(MirvakTree *tree)
{
  int err = errno;
  char msg[200];
  MirvakTreeGetErrorMessage(tree, msg, sizeof msg);
  return std::string(msg) + (err != 0 ? std::string(": ") + std::strerror(err) : std::string());
}

int
failedTree(const std::string &what, MirvakTree *tree)
{
  char msg[200];
  MirvakTreeGetErrorMessage(tree, msg, sizeof msg);
  return failed(what + (msg[0] ? std::string(": ") + msg : std::string()));
}
/* One record to put: its key and its text, or with raw its bytes as they
** are (zeros included: a picture), stored uncoded; with remove, the entry
** the key names is deleted instead (text unused). */
struct Entry {
  std::string key, text;
  bool raw = false;
  bool remove = false;
};

/* The whole record of an entry (length field, attribute byte, body) into
** out, recLen bytes long after its length field (0: as long as it needs);
** false when it does not fit that length. */
bool
encodeEntry(const Entry &e, MirvakDbAttribute attr, size_t recLen, std::vector<uc> *out)
{
  if (e.raw) { /* a picture's bytes, zero-padded, uncoded */
    size_t need = 1 + e.text.size();
    if (recLen == 0) recLen = need;
    if (recLen < need || recLen > DBREC_MAX_LENGTH) return false;
    out->assign(2 + recLen, 0); /* at most 30,000: a 2-byte length field */
    (*out)[0] = (uc)(recLen >> 8);
    (*out)[1] = (uc)recLen;
    (*out)[2] = DBATTR_VALID;
    std::memcpy(out->data() + 3, e.text.data(), e.text.size());
    return true;
  }
  MirvakDbRecMetadata md = {attr, {0, 0, 0, 0, 0}};
  size_t k = 0;
  out->resize(DBREC_MAX_LENGTH + 6);
  if (DbRecordEncode(e.text.data(), e.text.size(), recLen, &md, out->data(), out->size(), &k) != MV_OK) return false;
  out->resize(k);
  return true;
}

/* A key as the messages show it: bytes below 0x20 (the type byte of a
** dictionary's keys) as "\x01". */
std::string
shownKey(const std::string &key)
{
  std::string s;
  char b[8];
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(b, sizeof b, "\\x%02X", c);
      s += b;
    } else {
      s += (char)c;
    }
  }
  return s;
}

/* A record is often named by several keys (a word by its characters, its
** pinyin and its serial number), so a record that moves or goes must take
** every key naming it along: none may be left naming the hole it leaves,
** which a later record takes. Which keys name records is told from the
** index's keys (ch_hole: in the character dictionary only the character
** keys do; its other keys hold characters, which may equal a record's
** offset and must stay as they are). The index maps keys to offsets only,
** so the keys naming the records a run touches are gathered in one pass over
** it, which tells the index's kind too, the first time a record has to move
** or go or a key's kind matters, and kept up to date by the run's own
** changes from then on. The counts the kind is told from follow the run's
** keys too, and the index the run leaves is judged as the next run will
** judge it (kindLeftWrong): its kind must still be told, and where the run
** changes it, every key 0x02 to 0x04 must still mean what it meant when it
** was written. Otherwise the index would be closed to later changes (a key
** 0x02 put beside a first character key could be neither changed nor
** deleted), or a character taken for a record's place. */
struct Names {
  HIndexKind kind = H_KIND_ERROR; /* told by the pass, from the keys the index had before the run */
  bool gathered = false;
  std::unordered_map<u32, std::vector<std::string>> at; /* record offset -> every key naming it */
  std::unordered_set<std::string> removed;              /* keys whose entry this run deleted */
  HKindTally tally = {0, 0, 0, 0};          /* the index's keys as the run leaves them, once gathered */
  std::vector<std::string> added, deleted; /* keys of the run that moved the tally, in order */
  std::vector<std::string> early;          /* keys the run added before the pass, which the pass counts */
};

/* Why keys of the tally cannot tell which of them name records, after
** "it holds" or "it would hold". */
std::string
untoldReason(const HKindTally &t, const char *holds)
{
  if (t.oneChar > 0 && t.otherChar > 0)
    return std::string(holds) + " " + std::to_string(t.oneChar) +
           " character keys (0x01) of one character, as the character dictionary has, and " +
           std::to_string(t.otherChar) + " of another form, as the word dictionary has";
  return std::string(holds) + " keys 0x02 to 0x04 but no key 0x01 or 0x06 to tell whose they are";
}

/* Notes a key the run added to the index, or (gone) one it deleted, in the
** tally; a key added before the pass is counted by the pass itself, which
** takes it back out of the kind the index had before the run. */
void
noteKeyChange(Names *names, const std::string &key, bool gone)
{
  if (!names->gathered) {
    if (!gone) names->early.push_back(key);
    return;
  }
  HKindTally before = names->tally;
  if (gone) H_kind_forget(&names->tally, (const uc *)key.data(), (MVTreeKeyLen)key.size());
  else H_kind_note(&names->tally, (const uc *)key.data(), (MVTreeKeyLen)key.size());
  if (std::memcmp(&before, &names->tally, sizeof before) != 0) (gone ? names->deleted : names->added).push_back(key);
}

/* What the run did to the keys that moved the tally ("adding the key
** \x01中"), for the messages that refuse it. */
std::string
runChange(const Names &names)
{
  const std::vector<std::string> &keys = names.added.empty() ? names.deleted : names.added;
  std::string which;
  for (size_t i = 0; i < keys.size() && i < 3; i++) which += (i > 0 ? ", " : "") + shownKey(keys[i]);
  if (keys.size() > 3) which += " and " + std::to_string(keys.size() - 3) + " more";
  std::string what = names.added.empty() ? std::string(keys.size() == 1 ? "deleting the entry of " : "deleting the entries of ")
                                         : std::string(keys.size() == 1 ? "adding the key " : "adding the keys ");
  return what + which;
}

/* Why a key cannot name a record in an index of that kind, or "": in the
** character dictionary only a character key (0x01 and one character) does.
** The kind matters for keys of types 0x01 to 0x04 only. */
std::string
keyRefusedIn(HIndexKind kind, const std::string &key)
{
  const uc lead = (uc)key[0];
  if (kind != H_KIND_CHARS || lead < 1 || lead > 4) return "";
  HKindTally t = {0, 0, 0, 0};
  H_kind_note(&t, (const uc *)key.data(), (MVTreeKeyLen)key.size());
  if (lead != 1)
    return "key " + shownKey(key) +
           ": in the character dictionary the keys of types 0x02 to 0x04 hold characters, not records; "
           "its entries are put and deleted through their character keys (0x01 and the character)";
  if (t.oneChar == 0)
    return "key " + shownKey(key) + ": a character key of the character dictionary holds one character";
  return "";
}

/* "" when the index the run leaves is one the next run can change: its keys
** still tell its kind, and every key keeps its meaning under that kind;
** otherwise what the run did that would stop it. Told from what the whole
** run leaves, so that the order of its lines does not matter. A run that
** changes the kind is judged key by key under the kind it leaves (a key
** 0x02 put beside the first one-character key 0x01 is a character
** dictionary's key 0x02, which holds a character, not the record the run
** gave it), and the keys 0x02 to 0x04 it found in the index would change
** their meaning with it. */
std::string
kindLeftWrong(const Names &names)
{
  if (!names.gathered) return "";
  HIndexKind left = H_kind_of(&names.tally);
  if (left == H_KIND_UNTOLD)
    return runChange(names) + " would leave the index's keys unable to tell which of them name records: " +
           untoldReason(names.tally, "it would hold");
  if (left == names.kind) return "";
  long found = names.tally.itemKeys; /* keys 0x02 to 0x04 the run did not add */
  for (const std::string &key : names.added) {
    std::string why = keyRefusedIn(left, key);
    if (!why.empty()) return why;
    if ((uc)key[0] >= 2 && (uc)key[0] <= 4) found--;
  }
  if (found <= 0) return "";
  return runChange(names) + " would make the index " + H_kind_text(left) + ", but " + std::to_string(found) +
         (found == 1 ? " key" : " keys") + " of types 0x02 to 0x04 in it " +
         (names.kind == H_KIND_CHARS ? (found == 1 ? "holds a character" : "hold characters")
                                     : (found == 1 ? "names a record" : "name records"));
}

/* One pass over the index: its kind, and every key naming one of the
** offsets. */
std::string
gatherNames(MirvakTree *tree, const std::unordered_set<u32> &offsets, Names *names)
{
  MirvakItem item = 0;
  uc k[MV_TREE_MAX_KEY + 1];
  MVTreeStatus ts;
  HKindTally tally = {0, 0, 0, 0};
  std::vector<std::pair<u32, std::string>> naming; /* keys naming the offsets, whatever the kind */
  for (ts = MirvakTreeHead(tree, &item); ts == MV_TREE_DONE; ts = MirvakTreeNext(tree, &item)) {
    MVTreeKeyLen len = TreeKeyLength(tree);
    if (MirvakTreeKey(tree, k, sizeof k) != MV_TREE_DONE) break;
    H_kind_note(&tally, k, len);
    if (offsets.count((u32)item) != 0 && H_key_names_record(H_KIND_RECORDS, k, len))
      naming.push_back({(u32)item, std::string((const char *)k, (size_t)len)});
  }
  if (ts != MV_TREE_PAST) {
    char msg[200];
    MirvakTreeGetErrorMessage(tree, msg, sizeof msg);
    return std::string("reading the index: ") + msg;
  }
  HKindTally before = tally; /* less the keys the run added already */
  for (const std::string &key : names->early) H_kind_forget(&before, (const uc *)key.data(), (MVTreeKeyLen)key.size());
  names->kind = H_kind_of(&before);
  names->tally = tally;
  if (names->kind == H_KIND_UNTOLD)
    return std::string("the index's keys do not tell which of them name records: ") + untoldReason(before, "it holds");
  for (auto &[at, key] : naming)
    if (H_key_names_record(names->kind, (const uc *)key.data(), (MVTreeKeyLen)key.size()))
      names->at[at].push_back(key);
  return "";
}

/* Gathers, once per run, the keys naming the records the entries' keys
** name now; a record still unknown afterwards (named by a key this run
** added) is known already: the run adds its keys to the map itself. */
std::string
needNames(MirvakTree *tree, const std::vector<Entry> &entries, Names *names)
{
  if (names->gathered) return "";
  std::unordered_set<u32> offsets;
  for (const Entry &e : entries) {
    MirvakItem item = 0;
    if (MirvakTreeFind(tree, e.key.data(), (MVTreeKeyLen)e.key.size(), &item) == MV_TREE_FOUND)
      offsets.insert((u32)item);
  }
  names->gathered = true;
  return gatherNames(tree, offsets, names);
}

/* Why a key cannot name a record in this index, or "" (keyRefusedIn). */
std::string
keyRefused(MirvakTree *tree, const std::vector<Entry> &entries, const Entry &e, Names *names)
{
  const uc lead = (uc)e.key[0];
  if (lead < 1 || lead > 4) return "";
  std::string why = needNames(tree, entries, names);
  if (!why.empty()) return why;
  return keyRefusedIn(names->kind, e.key);
}

/* The index engine's words for a key change of a move that failed: the
** pair a key was to be turned into being there already means that another
** entry of that key names the record's new place, which only an index out
** of step with its record file has. */
std::string
moveFailure(MirvakTree *tree, const std::string &key, Rec_Ptr at)
{
  if (cberrcode() == CBE_DUPPAIR)
    return "the key " + shownKey(key) + " names the record's new place (byte " + std::to_string(at) +
           ") already: the index does not match its record file (mvdict check names the keys at fault)";
  return treeChangeFailure(tree);
}

/* Writes one entry. A text that fits the record its key names is written
** over it (an unchanged one not at all), so every key naming the record
** finds the new text; a longer one goes where ch_hole says, every key naming
** the old record is turned to it, and only then does the old record become
** free space. A new key gets a record of its own. "" or what went wrong. */
std::string
putEntry(FILE *db, MirvakTree *tree, const std::vector<Entry> &entries, const Entry &e, MirvakDbAttribute attr,
         Names *names)
{
  const uc *key = (const uc *)e.key.data();
  MVTreeKeyLen keyLen = (MVTreeKeyLen)e.key.size();
  MirvakItem old = 0;
  i32 oldLen = 0;
  char msg[200];
  std::vector<uc> rec;
  std::string refused = keyRefused(tree, entries, e, names);
  if (!refused.empty()) return refused;
  MVTreeStatus found = MirvakTreeFind(tree, key, keyLen, &old);
  if (found == -1) return MirvakTreeGetErrorMessage(tree, msg, sizeof msg), "key " + shownKey(e.key) + ": " + msg;
  if (found == 2) {
    if (fseeko(db, (off_t)old, SEEK_SET) != 0 || ReadDbRecLength(db, &oldLen) != MV_OK || oldLen <= 0 ||
        oldLen > DBREC_MAX_LENGTH)
      return "key " + shownKey(e.key) + ": the record it names is damaged";
  } else if (e.remove) { /* unless its entry went with another of its keys earlier in this run */
    return names->removed.count(e.key) ? "" : "key " + shownKey(e.key) + ": not found";
  }
  errno = 0;
  if (found == 2 && e.remove) { /* the entry goes: every key naming it, then its record */
    std::string why = needNames(tree, entries, names);
    if (!why.empty()) return why;
    std::vector<std::string> &keys = names->at[(u32)old];
    if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) keys.push_back(e.key);
    for (const std::string &k : keys) {
      if (MirvakTreeDelete(tree, k.data(), (MVTreeKeyLen)k.size(), old) != 1)
        return "key " + shownKey(e.key) + ": removing its keys: " + treeChangeFailure(tree);
      names->removed.insert(k);
      noteKeyChange(names, k, true);
    }
    names->at.erase((u32)old);
  } else if (found == 2 && encodeEntry(e, attr, (size_t)oldLen, &rec)) { /* it fits: over the old record */
    std::vector<uc> now(rec.size());
    if (fseeko(db, (off_t)old, SEEK_SET) == 0 && std::fread(now.data(), 1, now.size(), db) == now.size() && now == rec)
      return ""; /* unchanged */
    if (fseeko(db, (off_t)old, SEEK_SET) != 0 || DbFileWrite(db, rec.data(), rec.size()) != MV_OK)
      return "key " + shownKey(e.key) + ": writing the record: " + std::strerror(errno ? errno : EIO);
    return "";
  } else {
    Rec_Len len = (Rec_Len)(e.raw ? 1 + e.text.size() : DbRecordLengthFor(e.text.data(), e.text.size(), attr));
    Rec_Ptr at = H_emptyrec(tree, db, &len);
    if (at == 0)
      return "key " + shownKey(e.key) + ": no place for the record (free-space error " + std::to_string(H_error_number(tree)) +
             ")" + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    errno = 0;
    /* a whole hole taken makes the record longer: zero padding */
    if (!encodeEntry(e, attr, (size_t)len, &rec)) return "key " + shownKey(e.key) + ": the record does not fit its place";
    if (fseeko(db, (off_t)at, SEEK_SET) != 0 || DbFileWrite(db, rec.data(), rec.size()) != MV_OK)
      return "key " + shownKey(e.key) + ": writing the record: " + std::strerror(errno ? errno : EIO);
    if (found != 2) {
      errno = 0;
      if (MirvakTreeInsert(tree, key, keyLen, (MirvakItem)at, 0) != 1)
        return "key " + shownKey(e.key) + ": indexing: " + treeChangeFailure(tree);
      if (names->gathered) names->at[(u32)at].push_back(e.key);
      noteKeyChange(names, e.key, false);
      return "";
    }
    std::string why = needNames(tree, entries, names);
    if (!why.empty()) return why;
    std::vector<std::string> keys = std::move(names->at[(u32)old]);
    names->at.erase((u32)old);
    if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) keys.push_back(e.key);
    /* a key may name other records too (a pinyin several words share):
    ** it keeps its other entries */
    errno = 0;
    for (const std::string &k : keys)
      if (MirvakTreeModify(tree, k.data(), (MVTreeKeyLen)k.size(), old, k.data(), (MVTreeKeyLen)k.size(),
                           (MirvakItem)at, 1) != 1)
        return "key " + shownKey(e.key) + ": indexing: " + moveFailure(tree, k, at);
    names->at[(u32)at] = std::move(keys);
  }
  if (H_add_hole(tree, db, (Rec_Ptr)old, oldLen) != 1)
    return "key " + shownKey(e.key) + ": freeing the old record (free-space error " + std::to_string(H_error_number(tree)) + ")" +
           (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return "";
}

/* The record file's stamp, which must equal the index's. */
int
checkPair(FILE *db, MirvakTree *tree, const std::string &dbPath, DBID *d)
{
  DBID t;
  MVStatus st = DbIdRead(d, db, 1);
  if (st != MV_OK) {
    char why[200];
    DbIdReadFailureText(db, 1, st, why, sizeof why);
    return failed(dbPath + ": " + why);
  }
  if (DbIdReadFromTree(&t, tree) != MV_OK) return failed("the index has no identity stamp");
  if (DbIdCompare(d, &t) != 0)
    return failed("the stamps of the record file and the index differ: they do not belong together, or an "
                  "earlier change failed half-way and the pair must be rebuilt");
  return 0;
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

/* Journals, with one sync, what the change is going to write over: the
** stamp, and the record each entry's key names now, which the entry
** rewrites, moves or deletes (its place becomes free space, which later
** records of the change take). Each write would otherwise sync a save of
** its own. */
bool
journalAhead(FILE *db, MirvakTree *tree, const std::vector<Entry> &entries)
{
  std::vector<uint64_t> at = {0}, len = {DBREC_STAMP_OFFSET + 64};
  for (const Entry &e : entries) {
    MirvakItem item = 0;
    i32 recLen = 0;
    if (MirvakTreeFind(tree, e.key.data(), (MVTreeKeyLen)e.key.size(), &item) != MV_TREE_FOUND) continue;
    if (fseeko(db, (off_t)item, SEEK_SET) != 0 || ReadDbRecLength(db, &recLen) != MV_OK || recLen <= 0 ||
        recLen > DBREC_MAX_LENGTH)
      continue;
    at.push_back(item);
    len.push_back((uint64_t)DbRecLengthFieldSize(recLen) + (uint64_t)recLen);
  }
  return DbChangeSaveAhead(db, at.data(), len.data(), at.size()) == MV_OK;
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
  MVStatus begun = rc == 0 ? DbChangeBegin(db, dbPath.c_str(), tree) : MV_OK;
  if (begun == MV_ERR_FLCKD) { /* a reader or another writer holds the record file past the wait */
    char holder[40];
    MirvakTreeLockHolderText(dbPath.c_str(), holder, sizeof holder);
    rc = failed(dbPath + ": " + cberrmsg(CBE_BUSY) + holder + "; nothing was changed");
  } else if (begun != MV_OK) {
    rc = failed(dbPath + ": cannot start the change");
  }
  if (rc == 0) {
    std::string why;
    MVStatus st;
    errno = 0;
    if (!journalAhead(db, tree, entries))
      why = dbPath + ": saving what the change writes over: " + std::strerror(errno ? errno : EIO);
    errno = 0;
    if (why.empty() && (st = DbIdTouchDbFile(&d, db)) != MV_OK)
      why = dbPath + ": writing the stamp: " + (errno != 0 ? std::strerror(errno) : MVStatusMessage(st));
    Names names;
    for (size_t i = 0; why.empty() && i < entries.size(); i++) why = putEntry(db, tree, entries, entries[i], attr, &names);
    if (why.empty()) why = kindLeftWrong(names);
    errno = 0;
    if (why.empty() && DbIdWriteToTree(&d, tree) != MV_OK) why = treePath + ": writing the stamp: " + treeChangeFailure(tree);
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
