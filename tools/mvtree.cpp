/*
** mvtree: makes, fills, reads and checks index files from the command line.
**
**   mvtree create FILE [BLOCKSIZE]     a new empty index (8,192-byte blocks
**                                      unless told; 28 to 8,192); an existing
**                                      FILE is never replaced
**   mvtree insert [--dup] FILE         adds the entries read from standard input
**   mvtree delete FILE                 removes the entries read from standard input
**   mvtree find FILE KEY               prints every entry of KEY
**   mvtree dump FILE                   prints every entry in key order
**   mvtree check FILE                  verifies the whole structure
**
** Entries travel as lines "key<TAB>item", the item a decimal number below
** 2^32; the key is every byte before the first TAB. With --escaped (insert,
** delete, find, dump) keys are written with the escapes \\ \t \n \r and
** \xHH, so that keys holding any byte can be read and written.
**
** insert and delete read all of their input first and change nothing when a
** line is bad; an entry the index refuses ends the run there, with the
** entries before it applied and written. The run's changes reach the file
** as one: a run that cannot write (a full disk) or is killed leaves the file
** as it was, and the next open of the file undoes what a killed run left.
** The file is locked while a run uses it (shared for reading): runs take
** turns, and one that waits too long is refused. Exit codes: 0 done (found,
** sound), 1 failed (not found, a fault, standard output not written), 2
** wrong use.
*/
#include "mirvak_bytes.h"
#include "base/ch_tree.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plat.h"

namespace {

const char *kUsage =
    "usage: mvtree create FILE [BLOCKSIZE]\n"
    "       mvtree insert [--dup] [--escaped] FILE   < lines key<TAB>item\n"
    "       mvtree delete [--escaped] FILE           < lines key<TAB>item\n"
    "       mvtree find [--escaped] FILE KEY\n"
    "       mvtree dump [--escaped] FILE\n"
    "       mvtree check FILE\n";

const int kExitDone = 0, kExitFailed = 1, kExitUsage = 2;

struct Entry {
  std::string key;
  MirvakItem item;
  long line; /* 1-based line of standard input */
};

int
Usage(void)
{
  fputs(kUsage, stderr);
  return kExitUsage;
}

/* "function:error:context" of the engine's last failure. */
std::string
EngineError(MirvakTree *tree)
{
  char msg[200];
  MirvakTreeGetErrorMessage(tree, msg, sizeof msg);
  return msg;
}

int
HexDigit(int c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Undoes the key escapes; false (with why) for an escape that means nothing. */
bool
Unescape(const std::string &in, std::string *out, std::string *why)
{
  out->clear();
  for (size_t i = 0; i < in.size(); i++) {
    if (in[i] != '\\') {
      out->push_back(in[i]);
      continue;
    }
    char c = i + 1 < in.size() ? in[++i] : '\0';
    switch (c) {
    case '\\': out->push_back('\\'); break;
    case 't': out->push_back('\t'); break;
    case 'n': out->push_back('\n'); break;
    case 'r': out->push_back('\r'); break;
    case 'x': {
      int hi = i + 1 < in.size() ? HexDigit((unsigned char)in[i + 1]) : -1;
      int lo = i + 2 < in.size() ? HexDigit((unsigned char)in[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        *why = "\\x needs two hexadecimal digits";
        return false;
      }
      out->push_back((char)(hi * 16 + lo));
      i += 2;
      break;
    }
    default: *why = "unknown escape in key"; return false;
    }
  }
  return true;
}

void
PutKey(const char *key, size_t len, bool escaped)
{
  if (!escaped) {
    fwrite(key, 1, len, stdout);
    return;
  }
  for (size_t i = 0; i < len; i++) {
    unsigned char c = (unsigned char)key[i];
    switch (c) {
    case '\\': fputs("\\\\", stdout); break;
    case '\t': fputs("\\t", stdout); break;
    case '\n': fputs("\\n", stdout); break;
    case '\r': fputs("\\r", stdout); break;
    default:
      if (c < 0x20 || c == 0x7F)
        printf("\\x%02X", c);
      else
        putchar(c);
    }
  }
}

/* A decimal number below 2^32 filling the whole text. */
bool
ParseItem(const std::string &text, MirvakItem *item)
{
  if (text.empty() || text.size() > 10) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (unsigned)(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *item = (MirvakItem)v;
  return true;
}

/* Reads every line of standard input as an entry. Bad lines are reported
** (at most 20 of them) and make the result false. */
bool
ReadEntries(bool escaped, std::vector<Entry> *entries)
{
  int bad = 0;
  long lineNo = 0;
  std::string line, why;
  auto complain = [&](const char *what) {
    if (++bad <= 20) fprintf(stderr, "mvtree: standard input, line %ld: %s\n", lineNo, what);
  };
  for (;;) {
    line.clear();
    int c;
    while ((c = getchar()) != EOF && c != '\n') line.push_back((char)c);
    if (c == EOF && line.empty()) break;
    lineNo++;
    if (!line.empty() && line.back() == '\r') line.pop_back(); /* a CRLF line end */
    size_t tab = line.find('\t');
    Entry e;
    e.line = lineNo;
    if (tab == std::string::npos) {
      complain("no TAB between key and item");
      continue;
    }
    if (!ParseItem(line.substr(tab + 1), &e.item)) {
      complain("the item is not a decimal number from 0 to 4294967295");
      continue;
    }
    if (!escaped)
      e.key = line.substr(0, tab);
    else if (!Unescape(line.substr(0, tab), &e.key, &why)) {
      complain(why.c_str());
      continue;
    }
    if (e.key.empty()) {
      complain("empty key");
      continue;
    }
    if (e.key.size() > 0x7FFF) {
      complain("the key is too long");
      continue;
    }
    entries->push_back(std::move(e));
    if (c == EOF) break;
  }
  if (ferror(stdin)) {
    fprintf(stderr, "mvtree: cannot read standard input\n");
    return false;
  }
  if (bad > 20) fprintf(stderr, "mvtree: %d bad lines in all; nothing was changed\n", bad);
  else if (bad) fprintf(stderr, "mvtree: nothing was changed\n");
  return bad == 0;
}

/* The block size the file's first two bytes give, or 0. */
int
FileBlockSize(const char *path)
{
  PlatFile fd = -1;
  unsigned char b[2];
  size_t got = 0;
  if (plat_file_open(path, PLAT_O_READ, &fd) != MV_OK) return 0;
  MVStatus s = plat_file_read(fd, b, 2, &got);
  plat_file_close(fd);
  return s == MV_OK && got == 2 ? GetU16BE(b) : 0;
}

/* The most entries a file of this size can hold (each takes at least 8 bytes
** of a block): a walk past it is going round a damaged sibling chain. */
long
MostEntries(const char *path)
{
  PlatFileInfo info;
  if (plat_path_info(path, &info) != MV_OK || !info.exists) return 0;
  return (long)(info.size / 8) + 1;
}

MirvakTree *
OpenOrSay(const char *path, bool readOnly)
{
  MirvakTree *tree = readOnly ? MirvakTreeOpenReadOnly(path) : MirvakTreeOpen(path);
  if (tree == nullptr) {
    char why[300];
    MirvakTreeOpenFailureText(path, why, sizeof why);
    fprintf(stderr, "mvtree: opening %s for %s: %s\n", path, readOnly ? "reading" : "writing", why);
  }
  return tree;
}

/* The engine's failure, with the system's reason when it has one. */
std::string
WriteError(MirvakTree *tree)
{
  std::string text = EngineError(tree);
  int err = MirvakTreeSysError();
  if (err != 0) text += std::string(" (") + strerror(err) + ")";
  return text;
}

/* Whatever went to standard output got there: false (said) when not. */
bool
OutputWritten(void)
{
  if (fflush(stdout) == 0 && !ferror(stdout)) return true;
  fprintf(stderr, "mvtree: writing to standard output: %s\n", strerror(errno));
  return false;
}

int
Create(const char *path, const char *sizeText)
{
  long size = MV_TREE_BLOCK_SIZE;
  if (sizeText) {
    char *end = nullptr;
    errno = 0;
    size = strtol(sizeText, &end, 10);
    if (errno || end == sizeText || *end || size < 28 || size > MV_TREE_BLOCK_SIZE) {
      fprintf(stderr, "mvtree: the block size must be a number from 28 to %d\n", MV_TREE_BLOCK_SIZE);
      return kExitUsage;
    }
  }
  /* made exclusively: a file that appears meanwhile is never replaced */
  MirvakTree *tree = MirvakTreeCreateNew(path, (int)size);
  if (tree == nullptr) {
    if (MirvakTreeSysError() == EEXIST) {
      fprintf(stderr, "mvtree: %s: exists already; remove it first to make a new index\n", path);
    } else {
      char why[300];
      MirvakTreeOpenFailureText(path, why, sizeof why);
      fprintf(stderr, "mvtree: creating %s: %s\n", path, why);
    }
    return kExitFailed;
  }
  bool ok = MirvakTreeFlush(tree) == MV_TREE_DONE;
  if (!ok) fprintf(stderr, "mvtree: %s: cannot write: %s\n", path, WriteError(tree).c_str());
  MirvakTreeClose(tree);
  return ok ? kExitDone : kExitFailed;
}

/* insert (deleting false) or delete every entry of standard input. */
int
Change(const char *path, bool deleting, bool dup, bool escaped)
{
  std::vector<Entry> entries;
  if (!ReadEntries(escaped, &entries)) return kExitFailed;
  MirvakTree *tree = OpenOrSay(path, false);
  if (tree == nullptr) return kExitFailed;
  /* The longest key the file's own block size allows (the engine says the
  ** same, but less plainly). */
  int blockSize = FileBlockSize(path);
  size_t maxKey = blockSize >= 28 ? (size_t)blockSize - 20 : 0x7FFF;
  std::string refused; /* why the entry of line refusedLine was not taken */
  long refusedLine = 0;
  size_t done = 0;
  for (const Entry &e : entries) {
    if (!deleting && e.key.size() > maxKey) {
      refused = "a key of " + std::to_string(e.key.size()) + " bytes is longer than this index allows (" +
                std::to_string(maxKey) + ")";
      refusedLine = e.line;
      break;
    }
    MVTreeKeyLen len = (MVTreeKeyLen)e.key.size();
    MVTreeStatus s = deleting ? MirvakTreeDelete(tree, e.key.data(), len, e.item)
                              : MirvakTreeInsert(tree, e.key.data(), len, e.item, dup);
    if (s != MV_TREE_DONE) {
      refused = EngineError(tree);
      refusedLine = e.line;
      break;
    }
    done++;
  }
  /* the entries taken are committed as one; a write that fails (a full
  ** disk) takes the file back to where it was before the run */
  bool written = MirvakTreeFlush(tree) == MV_TREE_DONE;
  std::string writeError = written ? std::string() : WriteError(tree);
  MirvakTreeClose(tree);
  const char *verb = deleting ? "deleted" : "inserted";
  if (!written) {
    fprintf(stderr, "mvtree: %s: cannot write: %s; nothing was %s, the file is as it was\n", path,
            writeError.c_str(), verb);
    return kExitFailed;
  }
  if (refusedLine == 0) return kExitDone;
  if (done == 0)
    fprintf(stderr, "mvtree: %s: line %ld: %s; nothing was %s\n", path, refusedLine, refused.c_str(), verb);
  else
    fprintf(stderr, "mvtree: %s: line %ld: %s; the entries before that line were %s\n", path, refusedLine,
            refused.c_str(), verb);
  return kExitFailed;
}

/* The key under the cursor; false when it cannot be read. */
bool
CurrentKey(MirvakTree *tree, std::string *key)
{
  MVTreeKeyLen len = 0;
  if (MirvakTreeKeyLength(tree, &len) != MV_TREE_DONE) return false;
  key->resize((size_t)len + 1);
  if (MirvakTreeKey(tree, key->data(), key->size()) != MV_TREE_DONE) return false;
  key->resize(len);
  return true;
}

void
PrintEntry(const std::string &key, MirvakItem item, bool escaped)
{
  PutKey(key.data(), key.size(), escaped);
  printf("\t%lu\n", (unsigned long)item);
}

/* Visits the entries from the cursor on, s being the status that put the
** cursor there, until visit returns false or the entries end. False (said)
** when the engine fails or the walk goes round a damaged sibling chain. */
bool
WalkEntries(MirvakTree *tree, const char *path, MVTreeStatus s, MirvakItem item,
            const std::function<bool(const std::string &, MirvakItem)> &visit)
{
  long left = MostEntries(path);
  std::string key;
  while (s == MV_TREE_DONE || s == MV_TREE_FOUND) {
    if (left-- <= 0) {
      fprintf(stderr, "mvtree: %s: more entries than the file can hold: the index is damaged\n", path);
      return false;
    }
    if (!CurrentKey(tree, &key)) {
      s = MV_TREE_ERROR;
      break;
    }
    if (!visit(key, item)) return true;
    s = MirvakTreeNext(tree, &item);
  }
  if (s != MV_TREE_ERROR) return true;
  fprintf(stderr, "mvtree: %s: %s\n", path, EngineError(tree).c_str());
  return false;
}

/* Exit codes of find: found, not found, or it could not look. */
int
Find(const char *path, const char *keyText, bool escaped)
{
  const int kExitError = 2;
  std::string key = keyText, why;
  if (escaped && !Unescape(keyText, &key, &why)) {
    fprintf(stderr, "mvtree: %s\n", why.c_str());
    return kExitError;
  }
  if (key.empty()) {
    fprintf(stderr, "mvtree: empty key\n");
    return kExitError;
  }
  if (key.size() > 0x7FFF) {
    fprintf(stderr, "mvtree: the key is too long\n");
    return kExitError;
  }
  MirvakTree *tree = OpenOrSay(path, true);
  if (tree == nullptr) return kExitError;
  MirvakItem item = 0;
  bool found = false;
  MVTreeStatus s = MirvakTreeFind(tree, key.data(), (MVTreeKeyLen)key.size(), &item);
  /* only an exact match starts the walk */
  bool ok = WalkEntries(tree, path, s == MV_TREE_NOT_FOUND ? MV_TREE_PAST : s, item,
                        [&](const std::string &here, MirvakItem at) {
                          if (here != key) return false;
                          PrintEntry(here, at, escaped);
                          found = true;
                          return true;
                        });
  MirvakTreeClose(tree);
  if (!ok) return kExitError;
  if (!OutputWritten()) return kExitFailed;
  if (!found) fprintf(stderr, "mvtree: %s: not found\n", path);
  return found ? kExitDone : kExitFailed;
}

int
Dump(const char *path, bool escaped)
{
  MirvakTree *tree = OpenOrSay(path, true);
  if (tree == nullptr) return kExitFailed;
  MirvakItem item = 0;
  MVTreeStatus s = MirvakTreeHead(tree, &item);
  bool ok = WalkEntries(tree, path, s, item, [&](const std::string &key, MirvakItem at) {
    PrintEntry(key, at, escaped);
    return true;
  });
  MirvakTreeClose(tree);
  if (!OutputWritten()) ok = false;
  return ok ? kExitDone : kExitFailed;
}

int
Check(const char *path)
{
  MirvakTree *tree = OpenOrSay(path, true);
  if (tree == nullptr) return kExitFailed;
  char fault[512];
  int rc = kExitDone;
  if (MirvakTreeCheck(tree, fault, sizeof fault) != MV_TREE_DONE) {
    fprintf(stderr, "mvtree: %s: %s\n", path, fault);
    rc = kExitFailed;
  } else {
    printf("%s: sound\n", path);
  }
  MirvakTreeClose(tree);
  if (!OutputWritten()) rc = kExitFailed;
  return rc;
}

int
Run(int argc, char **argv)
{
  if (argc < 3) return Usage();
  std::string command = argv[1];
  bool dup = false, escaped = false;
  std::vector<const char *> args;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--dup") == 0 && command == "insert")
      dup = true;
    else if (strcmp(argv[i], "--escaped") == 0 && command != "create" && command != "check")
      escaped = true;
    else if (strcmp(argv[i], "--") == 0) {
      for (i++; i < argc; i++) args.push_back(argv[i]);
    } else if (argv[i][0] == '-' && argv[i][1] == '-')
      return Usage();
    else
      args.push_back(argv[i]);
  }
  if (command == "create" && (args.size() == 1 || args.size() == 2))
    return Create(args[0], args.size() == 2 ? args[1] : nullptr);
  if ((command == "insert" || command == "delete") && args.size() == 1)
    return Change(args[0], command == "delete", dup, escaped);
  if (command == "find" && args.size() == 2) return Find(args[0], args[1], escaped);
  if (command == "dump" && args.size() == 1) return Dump(args[0], escaped);
  if (command == "check" && args.size() == 1) return Check(args[0]);
  return Usage();
}

} // namespace

int
main(int argc, char **argv)
{
  MirvakTreeInitialize();
  MirvakTreeSetNoteHandler([](const char *text) { fprintf(stderr, "mvtree: %s\n", text); });
  int rc = Run(argc, argv);
  MirvakTreeFinish();
  return rc;
}
