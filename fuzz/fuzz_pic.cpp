/*
** Fuzz target for the three picture readers. The first byte picks the reader
** (JPEG, BMP or PCX) and the second the rows and row height a JPEG is decoded
** for; the rest is the file. Any bytes give a clean failure or pixels whose
** size agrees with the record.
*/
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/ch_err.h"
#include "draw/ch_pic.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const char types[3] = {'J', 'B', 'P'};
  if (size < 2) return 0;
  char type = types[data[0] % 3];
  PictureInfo p;
  memset(&p, 0, sizeof p);
  p.nRows = 1 + data[1] % 4;
  p.rowhi = (data[1] / 4) % 40;
  FILE *f = fmemopen((void *)(data + 2), size - 2 > 0 ? size - 2 : 1, "rb");
  if (f == nullptr) return 0;
  MVStatus st = PicReadStream(&p, f, type);
  fclose(f);
  if (st == MV_OK) {
    if (p.baseAddr == nullptr || p.width <= 0 || p.height <= 0) abort();
    u64 need = p.rgb ? (u64)p.width * 4 : p.type == 'J' ? (u64)p.width : ((u64)p.width + 7) / 8;
    if (p.rowBytes < need || (u64)p.rowBytes * (u64)p.height > p.bufSize) abort();
    /* touch every byte, so a short buffer shows */
    volatile uc sum = 0;
    for (u64 i = 0; i < p.bufSize; i++) sum = (uc)(sum + p.baseAddr[i]);
  } else if (p.baseAddr != nullptr) {
    abort(); /* a failed read leaves nothing behind */
  }
  MirvakFreeIfNotNull(p.baseAddr);
  SorryResetForTests();
  return 0;
}
