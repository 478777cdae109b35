/*
** mvpicdb: fills and reads the picture database, the pair
** "pictures.mirvakdb" and "pictures.mirvaktree" of the database folder.
**
**   mvpicdb put DBFILE TREEFILE NAME FILE [CAPTION]
**       stores FILE under NAME: a JPEG (".jpg", ".jpeg") or a PCX picture
**       (".pcx", ".pcc"), or a description (".txt": UTF-8, or UTF-16BE after
**       FE FF); the caption (NAME when none is given) goes before it. The pair
**       is made when neither file exists yet.
**   mvpicdb get DBFILE TREEFILE KEY
**       writes the stored bytes of KEY (NAME and its extension: "logo.jpg",
**       "logo.pcc", "logo.txt") to standard output.
**
** The key and the record are those the program reads (ch_picdb.h); the pair
** is changed as one journaled step (mvdb_pair.h).
*/
#include "mvdb_pair.h"

#include "mirvak_bytes.h"
#include "draw/ch_picdb.h"

namespace {

const char *USAGE = "usage: mvpicdb put DBFILE TREEFILE NAME FILE [CAPTION]\n"
                    "       mvpicdb get DBFILE TREEFILE KEY\n";

/* The stored extension for a file name, or null. */
const char *
extensionFor(const std::string &file)
{
  size_t dot = file.rfind('.');
  std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
  for (char &c : ext) c = (char)std::tolower((unsigned char)c);
  if (ext == "jpg" || ext == "jpeg") return ".jpg";
  if (ext == "pcx" || ext == "pcc") return ".pcc";
  if (ext == "txt") return ".txt";
  return nullptr;
}

bool
readWhole(const std::string &path, std::string *out)
{
  FILE *f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  char buf[8192];
  size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out->size() <= DBREC_MAX_LENGTH) out->append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int
cmdPut(const std::string &dbPath, const std::string &treePath, const std::string &name, const std::string &file,
       const std::string &caption)
{
  const char *ext = extensionFor(file);
  if (ext == nullptr) return failed(file + ": not a .jpg, .pcx or .txt file");
  std::string bytes;
  if (!readWhole(file, &bytes)) return failed("reading " + file + ": " + std::strerror(errno ? errno : EIO));
  if (!strcmp(ext, ".jpg") && (bytes.size() < 3 || bytes.compare(0, 3, "\xFF\xD8\xFF") != 0))
    return failed(file + ": not a JPEG file");
  if (!strcmp(ext, ".pcc") && (bytes.size() < 128 || bytes[0] != 0x0A || bytes[3] != 1))
    return failed(file + ": not a 1-bit PCX file");
  if (caption.find('\0') != std::string::npos) return failed("the caption holds a zero byte");
  uc key[PICDB_KEY_MAX + 1];
  size_t keyLen = MakePictureDatabaseKey(name.c_str(), ext, key);
  if (name.empty() || keyLen == 0) return failed(name + ": the name is empty or too long for a key");
  Entry e;
  e.key.assign((const char *)key, keyLen);
  e.raw = true;
  e.text = caption + std::string(1, '\0');
  uc len[4];
  PutU32BE(len, (u32)bytes.size());
  e.text.append((const char *)len, 4);
  e.text += bytes;
  if (1 + e.text.size() > DBREC_MAX_LENGTH)
    return failed(file + ": too large for one record (at most " + std::to_string(DBREC_MAX_LENGTH - 6 - caption.size()) +
                  " bytes)");
  struct stat sb;
  if (stat(dbPath.c_str(), &sb) != 0 && stat(treePath.c_str(), &sb) != 0) {
    int rc = cmdCreate(dbPath, treePath);
    if (rc != 0) return rc;
  }
  return putEntries(dbPath, treePath, {e}, DBATTR_VALID);
}

int
cmdGet(const std::string &dbPath, const std::string &treePath, const std::string &keyName)
{
  size_t dot = keyName.rfind('.');
  const char *ext = extensionFor(keyName);
  if (dot == std::string::npos || ext == nullptr) return failed(keyName + ": give the name with .jpg, .pcc or .txt");
  uc key[PICDB_KEY_MAX + 1];
  size_t keyLen = MakePictureDatabaseKey(keyName.substr(0, dot).c_str(), ext, key);
  if (keyLen == 0) return failed(keyName + ": too long for a key");
  MirvakTree *tree = nullptr;
  FILE *db = nullptr;
  DBID d;
  MirvakItem item = 0;
  int rc = openPair(dbPath, treePath, false, &tree, &db);
  if (rc == 0) rc = checkPair(db, tree, dbPath, &d);
  MVTreeStatus ts = rc == 0 ? MirvakTreeFind(tree, key, (MVTreeKeyLen)keyLen, &item) : -1;
  if (rc == 0 && ts != 2) rc = ts == -1 ? failedTree(treePath, tree) : failed(keyName + ": not found");
  u32 len = 0;
  MVStatus st;
  if (rc == 0 && (st = PicDbSeekBody(db, (MVFpos)item, &len)) != MV_OK) rc = failed(keyName + ": " + MVStatusMessage(st));
  for (u32 done = 0; rc == 0 && done < len;) {
    char buf[8192];
    size_t want = len - done < sizeof buf ? len - done : sizeof buf;
    if (std::fread(buf, 1, want, db) != want) rc = failed(keyName + ": the record is shorter than it says");
    else if (std::fwrite(buf, 1, want, stdout) != want) rc = failed("writing to standard output");
    done += (u32)want;
  }
  if (rc == 0 && std::fflush(stdout) != 0) rc = failed("writing to standard output");
  MirvakTreeClose(tree);
  if (db != nullptr) std::fclose(db);
  return rc;
}

} // namespace

int
main(int argc, char **argv)
{
  std::vector<std::string> a(argv + 1, argv + argc);
  toolName = "mvpicdb";
  std::string cmd = a.empty() ? "" : a[0];
  bool ok = (cmd == "put" && (a.size() == 5 || a.size() == 6)) || (cmd == "get" && a.size() == 4);
  if (!ok) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  MirvakTreeInitialize();
  int rc = cmd == "put" ? cmdPut(a[1], a[2], a[3], a[4], a.size() == 6 ? a[5] : a[3]) : cmdGet(a[1], a[2], a[3]);
  MirvakTreeFinish();
  return rc;
}
