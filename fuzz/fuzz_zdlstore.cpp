/*
** Fuzz target for the description store's loader: the input is a store
** file's bytes. When it loads, every record is looked up again and its
** description decoded, as the program does when it draws.
*/
#include <cstdint>
#include <cstdio>
#include <vector>

#include "zdl/ch_zz.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::vector<uint8_t> copy(data, data + size);
  FILE *f = fmemopen(copy.data(), copy.size() > 0 ? copy.size() : 1, "rb");
  if (f == nullptr) return 0;
  BinZDL *s = LoadBinZdlFile(f, nullptr, 0);
  fclose(f);
  if (s == nullptr) return 0;
  for (u32 at = 0; at < s->dataSize;) {
    ZiNum z;
    VarSel v;
    size_t k = GetZinVarFromKey(s->data + at, s->dataSize - at, &z, &v);
    u32 len = 0;
    size_t fl = k ? DescriptionLengthFromAddressAfterKey(s->data + at + k, s->dataSize - at - k, &len) : 0;
    if (k == 0 || fl == 0) break;
    u32 got = 0;
    const uc *p = BinZdlAddressAndLength(s, z, v, &got);
    if (p != nullptr && got > 0) {
      Miaomiao *mm = NewMiaomiaoFromBytecode(p, got, z, v);
      if (mm != nullptr) FreeMiaomiao(mm);
    }
    at += (u32)(k + fl + len);
  }
  FreeBinZDL(s);
  return 0;
}
