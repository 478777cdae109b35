/*
** Fuzz target for the RTF reader: the input is handed over with its length
** and no terminator, and what it keeps must be well-formed UTF-8.
*/
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_codec_setup.h"
#include "text/ch_clip.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzCodecSetup();
  std::vector<char> exact(data, data + size); /* nothing after the data */
  Twxt *t = TwxtNew();
  if (t == nullptr) return 0;
  GetRtfClip(t, exact.data(), exact.size());
  FuzzCheckUTF8(t);
  TwxtFree(t);
  return 0;
}
