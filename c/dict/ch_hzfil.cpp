/*
** ch_hzfil.cpp: the hanzi filter and homophone digits.
**
** The filter keeps a list to the characters both common Chinese encodings
** can write (the Big5 and GB tables of text/ch_filfo), so lists of tens of
** thousands of rare characters stay readable. It is in force unless the
** user chose none in the Options menu; the choice (its identifier, 0 for
** none) is an option of base/ch_cfg, saved with the others. The lists test
** GetHanziFilter for 0 and apply HanziPassesFilter otherwise; each ends with
** a line naming the filter that made it. Homophone numbers written before a
** headword are shown as superscript digits.
*/
#include "dict/ch_hzfil.h"

#include <cstring>

#include "base/ch_cfg.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"

MVBool
HanziPassesFilter(ZiNum zin)
{
  uc two[2];
  if (zin == 0x3007) return 1;
  if (zin < 0x4E00 || zin > 0x9FA5) return 0;
  return UniToB5TwoBytesNoExtension(zin, two) || UniToGBTwoBytesNoExtension(zin, two);
}

size_t
FilterHanziArray(ZiNum *z, size_t count)
{
  size_t kept = 0;
  for (size_t i = 0; i < count; i++)
    if (HanziPassesFilter(z[i])) z[kept++] = z[i];
  return kept;
}

int
GetHanziFilter(void)
{
  return CfgGetHanziFilter();
}

/* The Options menu's Hanzi Filter items carry these same texts. */
const char *
FFCurrentHanziFilterDescription(void)
{
  return GetHanziFilter() == 0 ? "None (all characters)" : "15,442 combined GB/Big5 Hanzi only";
}

void
AppendHanziFilterDescription(Wenjian *w)
{
  const char *d = FFCurrentHanziFilterDescription();
  while (*d == ' ') d++;
  WjMakeSureEndsInNewline(w);
  WjPrintF("a", w, "This list was produced with \u201CHanzi filter\u201D (in the Options menu) set to \u201C%s\u201D.", d);
}

void
RaiseHomophoneNumber(char *buf, size_t bufSize)
{
  static const char *const sup[10] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
                                      "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  char out[128];
  size_t n = 0, i = 0, rest;
  if (buf == nullptr || buf[0] < '0' || buf[0] > '9') return;
  /* conversion stops once the superscripts pass 91 bytes */
  while (buf[i] >= '0' && buf[i] <= '9' && n <= 91) {
    size_t l = strlen(sup[buf[i] - '0']);
    memcpy(out + n, sup[buf[i] - '0'], l);
    n += l;
    i++;
  }
  rest = strlen(buf + i);
  if (n + rest + 1 > bufSize) return;
  memmove(buf + n, buf + i, rest + 1);
  memcpy(buf, out, n);
}
