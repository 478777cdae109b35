/*
** Fuzz target for the markup atom splitter: the input is cut into display
** rows as a document would be, at a narrow width (wrapping often) and
** without wrapping, then drawn into a small surface. Every row must advance,
** its atom offsets must rise and stay inside the text, and its end must be
** where the next row starts (or just before the newline that ends it).
*/
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ch_cfg.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "draw/ch_south.h"
#include "fuzz_text.h"

static void
CheckRows(Disco *D, const char *s, size_t len, u16 flags)
{
  AtomOfs ofs[SOUTH_ARRAY_SIZE];
  MVXY x[SOUTH_ARRAY_SIZE];
  size_t at = 0;
  while (at < len) {
    AtomOfs n = 0;
    D->x = D->textLeftX;
    D->y = 0;
    size_t next = ParseIntoAtomsAndMaybeDisplay(D, nullptr, s + at, flags, nullptr, ofs, x, &n);
    if (next == 0 || at + next > len || n > SOUTH_MAX_ATOMS) abort();
    for (int i = 0; i < n; i++)
      if (ofs[i] >= ofs[i + 1]) abort();
    if (ofs[n] != next && !(ofs[n] + 1u == next && s[at + ofs[n]] == '\n')) abort();
    at += next;
  }
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::vector<char> s = FuzzText(data, size);
  size_t len = strlen(s.data());
  static std::vector<u32> pixels(160 * 40);
  PlatSurface surface{};
  surface.width = 160;
  surface.height = 40;
  surface.stride = 160;
  surface.pixels = pixels.data();
  Disco *D = NewDisco(BodyColor(), 20);
  if (D == nullptr) return 0;
  DiscoSetSurface(D, &surface);
  D->isSeparateInstantLookupWin = 1; /* tags count */
  CfgOptionHPAsStacks(MV_SET_TRUE);
  DiscoSetTextXRange(D, 4, 120);
  CheckRows(D, s.data(), len, 0);
  CheckRows(D, s.data(), len, SOUTH_NO_WRAP);
  CheckRows(D, s.data(), len, SOUTH_DRAW | SOUTH_CLEAR_TO_MARGIN);
  FreeDisco(D);
  return 0;
}
