/*
** Fuzz target for the description bytecode: the input is one record's
** description. What decodes is encoded again and must decode to the same
** number of noodles.
*/
#include <cstdint>
#include <cstdlib>

#include "zdl/ch_zz.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  Miaomiao *mm = NewMiaomiaoFromBytecode(data, size, 0x4E00, 0);
  if (mm == nullptr) return 0;
  uc buf[ZDL_BYTECODE_MAX];
  size_t n = ConvertMiaomiaoToBytecode(mm, buf, sizeof buf);
  if (n > 0) {
    Miaomiao *again = NewMiaomiaoFromBytecode(buf, n, 0x4E00, 0);
    if (again == nullptr || again->noodleCount != mm->noodleCount) abort();
    FreeMiaomiao(again);
  }
  FreeMiaomiao(mm);
  return 0;
}
