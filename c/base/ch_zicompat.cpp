/*
** ch_zicompat.cpp: compatibility characters mapped to their preferred code
** points through ICU's normaliser, with the few choices of our own beside it,
** and the characters of the Kangxi radicals, which the normaliser gives too:
** radical n is the unified ideograph that U+2F00 + n - 1 of the Kangxi
** Radicals block decomposes to.
*/
#include "base/ch_zicompat.h"

#include <unicode/unorm2.h>

#include <mutex>

#include "base/ch_err.h"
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

/* ---- The Kangxi radicals ------------------------------------------------------- */

static ZiNum kxRadical[215]; /* [n]: the ideograph of radical n; [0] unused */

/* Fills the table from ICU's compatibility decompositions of U+2F00..U+2FD5,
** once; a radical whose decomposition is not one ideograph keeps 0 and is
** reported. */
static void
fillKXTable(void)
{
  static std::once_flag once;
  std::call_once(once, [] {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&err);
    bool bad = U_FAILURE(err);
    for (int n = 1; n <= 214 && !bad; n++) {
      UChar buf[8];
      err = U_ZERO_ERROR;
      int32_t len = unorm2_getDecomposition(nfkd, 0x2F00 + n - 1, buf, 8, &err);
      ZiNum z = 0;
      if (U_SUCCESS(err) && len == 1) z = buf[0];
      else if (U_SUCCESS(err) && len == 2 && buf[0] >= 0xD800 && buf[0] < 0xDC00)
        z = 0x10000 + ((ZiNum)(buf[0] - 0xD800) << 10) + (ZiNum)(buf[1] - 0xDC00);
      if (z < 0x4E00 || z > 0x9FA5) bad = true;
      kxRadical[n] = z;
    }
    if (bad) SorryGenericError("The Kangxi radical table could not be read from ICU.");
  });
}

ZiNum
NthKXRadical(int n)
{
  if (n < 1 || n > 214) {
    SorryGenericError("NthKXRadical");
    n = 1;
  }
  fillKXTable();
  return kxRadical[n];
}
