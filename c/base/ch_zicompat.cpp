/*
** ch_zicompat.cpp: compatibility characters mapped to their preferred code
** points through ICU's normaliser, with the few choices of our own beside it.
*/
#include "base/ch_zicompat.h"

#include <unicode/unorm2.h>

#include "base/ch_zinum.h"

/* The decomposition of zin by the normaliser (canonical or compatibility)
** as code points into out; its count, 0 when it has none or ICU fails. */
static int
Decomposition(ZiNum zin, MVBool compat, ZiNum *out, int outMax)
{
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2 *n = compat ? unorm2_getNFKDInstance(&err) : unorm2_getNFDInstance(&err);
  if (U_FAILURE(err)) return 0;
  UChar buf[32];
  int32_t len = unorm2_getDecomposition(n, (UChar32)zin, buf, 32, &err);
  if (U_FAILURE(err) || len <= 0) return 0;
  int count = 0;
  for (int32_t i = 0; i < len && count < outMax; i++) {
    ZiNum c = buf[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len) {
      c = CombineSurrogates(buf[i], buf[i + 1]);
      i++;
    }
    out[count++] = c;
  }
  return count;
}

ZiNum
FFXlatCompatible(ZiNum zin)
{
  ZiNum d[4];
  if (zin < 0xE000) return zin;
  if (zin >= 0xF000 && zin <= 0xF03F) return NewHexagramFromOld(zin);
  if (zin == 0xEFA0) return 0x268A;
  if (zin == 0xEFA1) return 0x268B;
  if (zin <= 0xF8FF) return zin;
  if ((zin >= 0xF900 && zin <= 0xFA6D) || (zin >= 0xFA70 && zin <= 0xFAD9) || (zin >= 0x2F800 && zin <= 0x2FA1D)) {
    if (zin == 0xFA6C) return 0x242EE;
    if (zin == 0x2F868) return 0x2136A;
    return Decomposition(zin, 0, d, 4) == 1 ? d[0] : zin; /* the twelve unified ones have none */
  }
  if (zin >= 0xFE30 && zin <= 0xFFEE) {
    if (zin == 0xFE47 || zin == 0xFE48 || zin == 0xFF5F || zin == 0xFF60) return zin;
    if (zin == 0xFF9E) return 0x309B;
    if (zin == 0xFF9F) return 0x309C;
    if (zin >= 0xFEF5 && zin <= 0xFEFC) return 0x0644;
    int n = Decomposition(zin, 1, d, 4);
    if (n == 1) return d[0];
    if (n == 2 && zin >= 0xFE70 && zin <= 0xFE7F && (d[0] == 0x20 || d[0] == 0x640)) return d[1];
  }
  return zin;
}
