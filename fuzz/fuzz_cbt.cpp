/*
** Fuzz target for the index engine's reader: the input is an index file's
** bytes. It is written to a private temporary file, opened read-only, checked
** (cbcheck), walked forwards and backwards reading every key, and searched for
** the first and last keys seen. Damaged files must give engine errors, never
** a crash; the walks are bounded by the most entries the file could hold, so
** a looping sibling chain shows as a long walk, not a hang.
*/
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cbt.h"

namespace {

std::string tempPath;

void
RemoveTemp(void)
{
  if (!tempPath.empty()) unlink(tempPath.c_str());
}

/* Starts the engine with a small pool of 8,192-byte buffers, so that walks
** also evict and re-read blocks; makes the temporary file. */
bool
Setup(void)
{
  static int ready = -1;
  if (ready >= 0) return ready == 1;
  ready = 0;
  const char *dir = getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_cbt.XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  close(fd);
  tempPath = name;
  atexit(RemoveTemp);
  if (cbinit(6, 8192) != CBT_DONE) return false;
  ready = 1;
  return true;
}

bool
WriteTemp(const uint8_t *data, size_t size)
{
  FILE *f = fopen(tempPath.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

/* Reads the key under the cursor into key; false when the engine refuses. */
bool
CurrentKey(Cbtree *t, std::string *key)
{
  int16_t len = 0;
  if (cbkeylen(t, &len) != CBT_DONE || len < 0) return false;
  key->assign((size_t)len + 1, '\0');
  if (cbkey(t, key->data(), key->size()) != CBT_DONE) return false;
  key->resize((size_t)len);
  return true;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (!Setup() || !WriteTemp(data, size)) return 0;
  Cbtree *t = cbopen_rdonly(tempPath.c_str(), nullptr);
  if (t == nullptr) return 0;

  char fault[256];
  cbcheck(t, fault, sizeof fault);

  /* Every entry costs at least 8 bytes of a block, so a sound walk ends
  ** within this many steps. */
  const size_t bound = size / 8 + 4;
  std::string key, first, last;
  uint32_t item = 0;
  size_t steps = 0;
  for (int r = cbhead(t, &item); r == CBT_DONE && steps < bound; r = cbnext(t, &item), steps++) {
    if (!CurrentKey(t, &key)) break;
    if (steps == 0) first = key;
    cbcurr(t, &item);
  }
  steps = 0;
  for (int r = cbtail(t, &item); r == CBT_DONE && steps < bound; r = cbprev(t, &item), steps++) {
    if (!CurrentKey(t, &key)) break;
    if (steps == 0) last = key;
  }
  cbfind(t, first.data(), (int16_t)first.size(), &item);
  item = 0xFFFFFFFFu;
  cbfinditem(t, last.data(), (int16_t)last.size(), &item);
  cbprev(t, &item);
  cbclose(t);
  return 0;
}
