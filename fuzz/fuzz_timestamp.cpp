/*
** Fuzz target for the date-time readers: Zulu time strings from record
** metadata and exported options, and the packed 5-byte stamps of records.
** A string that validates packs and unpacks to the same stamp; any 5 bytes
** either unpack to a valid string or are refused.
*/
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/ch_time.h"
#include "fuzz_text.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::vector<char> s = FuzzText(data, size);
  uc b[5], b2[5];
  char text[ZULU_TIME_SIZE];

  if (ConvertIso8601ToFiveBytes(s.data(), b) == MV_OK) {
    if (ConvertFiveBytesToIso8601(b, text) != MV_OK) abort();
    if (ConvertIso8601ToFiveBytes(text, b2) != MV_OK || memcmp(b, b2, 5) != 0) abort();
  }
  if (size >= 5) {
    if (ConvertFiveBytesToIso8601(data, text) == MV_OK) {
      if (strlen(text) != 20 || !ZuluTimeStringIsOK(text, nullptr)) abort();
    }
  }
  (void)MirvakZulu_time_t_FromString(s.data());
  return 0;
}
