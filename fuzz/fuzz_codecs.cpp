/*
** Fuzz target for every codec reader: the first byte picks the format, the
** rest is a file's content. It is read whole into a document (which must
** hold well-formed UTF-8 whatever came in), line by line, character by
** character from memory, and given to the format detector.
*/
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_codec_setup.h"
#include "text/ch_w.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzCodecSetup();
  if (size < 1) return 0;
  static const MirvakFileFormat formats[] = {FF_UTF8, FF_UNI_BIG, FF_UNI_LIT, FF_BIG5, FF_GB, FF_HZ, FF_ASCII,
                                             FF_LATIN1, FF_MACROMAN, FF_UNKNOWN};
  MirvakFileFormat ff = formats[data[0] % 10];
  std::vector<uint8_t> body(data + 1, data + size);
  body.push_back(0);
  body.push_back(0); /* UTF-16 strings end with a zero unit */
  size_t n = size - 1;

  FILE *f = n ? fmemopen(body.data(), n, "rb") : tmpfile();
  if (f == nullptr) return 0;
  Wenjian *w = WjTemp();
  FFBooBoo b = {0, 0, 0};
  FFReadStatus st = FFRead(w, f, ff, 1 + (data[0] >> 4) * 7, 0, &b, 1); /* a first part, then the rest */
  if (st == FFREAD_OK) st = FFRead(w, f, ff, INT32_MAX, 0, &b, 0);
  if (st != FFREAD_DONE) abort();
  FuzzCheckUTF8(WjText(w));
  /* writing it back out never fails on a good file */
  FILE *out = fopen("/dev/null", "wb");
  if (out && FFWrite(w, out, ff == FF_UNKNOWN ? FF_UTF8 : ff, &b) == MV_ERR_WRITE) abort();
  if (out) fclose(out);
  WjFree(w);

  rewind(f);
  char line[64];
  while (FFGetLine(line, sizeof line, f, ff) != nullptr)
    if (strlen(line) >= sizeof line - 1) abort(); /* a character past the limit still fits */
  FFAnalyze(f, data[0] & 1 ? "x.mirvak" : "x.txt");
  fclose(f);

  /* from memory: every step moves on and stays inside the string */
  for (const char *p = (const char *)body.data(); *p;) {
    int len = 0;
    FFGetRAMXlatToUnicode(p, &len, ff);
    if (len < 1 || (size_t)(p + len - (const char *)body.data()) > n + 2) abort();
    p += len;
    if (ff == FF_UNI_BIG || ff == FF_UNI_LIT) break; /* its strings end with a zero unit */
  }
  return 0;
}
