/*
** Fuzz target for the tag scanner: every "<" of the input is matched against
** a few names and its attributes are read; results must stay inside the
** input, and the XML escaper must always produce text without raw markup
** characters.
*/
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ch_tag.h"
#include "fuzz_text.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::vector<char> s = FuzzText(data, size);
  const char *str = s.data();
  size_t len = strlen(str);
  static const char *const names[] = {"", "!", "/", "wow", "/b", "pic", "!--", "hr"};
  static const char *const attrs[] = {"cmd", "src", "row", "c"};

  for (const char *p = strchr(str, '<'); p; p = strchr(p + 1, '<')) {
    size_t rest = len - (size_t)(p - str);
    for (const char *n : names) {
      size_t m = MatchTag(p, n);
      if (m > rest || (m > 0 && p[m - 1] != '>')) abort();
    }
    for (const char *a : attrs) {
      size_t vlen = 0;
      const char *v = FindTagAttributeEquals(p, a, &vlen);
      if (v && (v < p || v + vlen > str + len || vlen == 0)) abort();
      char buf[8];
      size_t full = CopyTagAttributeEquals(p, a, buf, sizeof buf);
      if (v && full != vlen) abort();
      if (full && strlen(buf) >= sizeof buf) abort();
    }
  }

  for (MVBool attr = 0; attr <= 1; attr++) {
    size_t need = XMLEscapeString(nullptr, 0, str, attr);
    std::vector<char> out(need + 1);
    if (XMLEscapeString(out.data(), out.size(), str, attr) != need) abort();
    if (strlen(out.data()) != need) abort();
    if (strpbrk(out.data(), "<>\"'")) abort();
  }
  return 0;
}
