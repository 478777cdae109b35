/*
** Fuzz target for the ZDL reader: the input is ZDL text. It is converted
** into a description, flattened, encoded, and its extent is looked for.
*/
#include <cstdint>

#include "fuzz_text.h"
#include "base/ch_err.h"
#include "zdl/ch_zz.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::vector<char> text = FuzzText(data, size);
  TemporarilySetWarnings(0);
  Miaomiao *mm = NewEmptyMiaomiao();
  if (mm == nullptr) return 0;
  ConvertXmlStringToMiaomiao(text.data(), mm);
  uc buf[ZDL_BYTECODE_MAX];
  ConvertMiaomiaoToBytecode(mm, buf, sizeof buf);
  Miaomiao *flat = ConvertCompMiaomiaoToStrokeMiaomiao(mm);
  if (flat != nullptr) FreeMiaomiao(flat);
  FreeMiaomiao(mm);
  StrokeCodeFindZdlEndTag(text.data());
  SorryResetForTests();
  return 0;
}
