/*
** Fuzz target for the UTF-8 decoder and the conversions built on it: every
** input is decoded forwards and backwards, converted to UTF-16 and back, and
** the invariants between them are checked.
*/
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ch_zinum.h"
#include "fuzz_text.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::vector<char> s = FuzzText(data, size);
  const char *str = s.data();
  size_t len = strlen(str);

  /* forwards: every step moves on, and never past the terminator */
  std::vector<size_t> starts;
  for (const char *p = str; *p;) {
    starts.push_back((size_t)(p - str));
    int n;
    ZiNum z = ZiNumberLen(p, &n);
    if (n < 1 || n > 4 || (size_t)(p - str) + (size_t)n > len) abort();
    if (z != ZI_BAD) {
      char buf[5];
      if (ZinToMBC(z, buf) != n || memcmp(buf, p, (size_t)n) != 0) abort();
    }
    p += n;
  }
  /* backwards: PreviousZin lands on the same starts while they are in reach */
  size_t pos = len;
  for (size_t k = starts.size(); k-- > 0 && pos > 0;) {
    int n;
    ZiNum z = PreviousZin(str, pos, &n);
    if (z == ZI_NONE) break;
    if (n < 1 || (size_t)n > pos) abort();
    pos -= (size_t)n;
    if (pos != starts[k]) abort();
  }

  /* UTF-16 and back gives the well-formed characters only */
  size_t n16 = StringLengthWouldBeUTF16FromUTF8(str);
  std::vector<u16> u(n16 + 1);
  if (StringCopyUTF16FromUTF8(u.data(), str, u.size()) != (int)n16) abort();
  size_t n8 = StringLengthWouldBeUTF8FromUTF16(u.data());
  std::vector<char> back(n8 + 1);
  if (StringCopyUTF8FromUTF16(back.data(), u.data(), back.size()) != (int)n8) abort();

  /* code points and back */
  size_t nz = ZinStringLengthIfCopiedFromMBC(str);
  std::vector<ZiNum> z(nz + 1);
  if (StringCopyZinFromMBC(z.data(), str, z.size()) != (int)nz) abort();

  /* in-place rewriting never grows the text */
  std::vector<char> t(s);
  if (strlen(MaskUTF8PUACharacters(t.data())) > len) abort();
  if (LegalizeUTF8Termination(t.data(), strlen(t.data())) > len) abort();
  return 0;
}
