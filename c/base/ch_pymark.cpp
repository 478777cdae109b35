/*
** ch_pymark.cpp: the tone-marked pinyin letters (ch_pymark.h).
*/
#include "base/ch_pymark.h"

#include <cstring>

/* For each letter of vowelString and tone 0..4, the low byte of the marked
** letter's code point; 256 is added when the tone is not 0 and the letter is
** V or v or the tone is odd. */
static constexpr char vowelString[] = "AaEeIiOoUuVv";
static constexpr unsigned char uniPyArray[60] = {
    0x41, 0x00, 0xC1, 0xCD, 0xC0, 0x61, 0x01, 0xE1, 0xCE, 0xE0, /* A a */
    0x45, 0x12, 0xC9, 0x1A, 0xC8, 0x65, 0x13, 0xE9, 0x1B, 0xE8, /* E e */
    0x49, 0x2A, 0xCD, 0xCF, 0xCC, 0x69, 0x2B, 0xED, 0xD0, 0xEC, /* I i */
    0x4F, 0x4C, 0xD3, 0xD1, 0xD2, 0x6F, 0x4D, 0xF3, 0xD2, 0xF2, /* O o */
    0x55, 0x6A, 0xDA, 0xD3, 0xD9, 0x75, 0x6B, 0xFA, 0xD4, 0xF9, /* U u */
    0xDC, 0xD5, 0xD7, 0xD9, 0xDB, 0xFC, 0xD6, 0xD8, 0xDA, 0xDC, /* V v */
};

/* The combining marks written for tones 1..4. */
static const ZiNum diacritic[4] = {0x0304, 0x0301, 0x030C, 0x0300};

/* uniPrecomp: (base letter, tone) for every code point U+00C0..U+01F9, made
** at compile time from the marked letters above, the breve vowels (read as
** third tone, never written) and the marked n. */
#define PRECOMP_FIRST 0xC0u
#define PRECOMP_LAST 0x1F9u
struct PrecompTable {
  char letter[PRECOMP_LAST - PRECOMP_FIRST + 1];
  signed char tone[PRECOMP_LAST - PRECOMP_FIRST + 1];
};

static constexpr ZiNum
uniPyCode(int v, int tone)
{
  ZiNum z = uniPyArray[v * 5 + tone];
  char c = vowelString[v];
  if (tone != 0 && (c == 'V' || c == 'v' || (tone & 1))) z += 256;
  return z;
}

static constexpr PrecompTable
makePrecomp(void)
{
  PrecompTable t{};
  auto put = [&t](ZiNum z, char c, int tone) {
    t.letter[z - PRECOMP_FIRST] = c;
    t.tone[z - PRECOMP_FIRST] = (signed char)tone;
  };
  for (int v = 0; v < 12; v++)
    for (int tone = 1; tone <= 4; tone++) put(uniPyCode(v, tone), vowelString[v], tone);
  put(0xDC, 'V', 0);
  put(0xFC, 'v', 0);
  const ZiNum breve[10] = {0x102, 0x103, 0x114, 0x115, 0x12C, 0x12D, 0x14E, 0x14F, 0x16C, 0x16D};
  for (int k = 0; k < 10; k++) put(breve[k], vowelString[k], 3);
  put(0x143, 'N', 2), put(0x144, 'n', 2), put(0x147, 'N', 3), put(0x148, 'n', 3);
  put(0x1F8, 'N', 4), put(0x1F9, 'n', 4);
  return t;
}
static constexpr PrecompTable uniPrecomp = makePrecomp();

ZiNum
MakePyUni(char vowel, int tone)
{
  if (tone < 0 || tone > 4) tone = 0;
  const char *v = strchr(vowelString, vowel);
  if (vowel != 0 && v != nullptr) return uniPyCode((int)(v - vowelString), tone);
  if (vowel == 'N' || vowel == 'n') {
    static const ZiNum big[5] = {0, 0, 0x143, 0x147, 0x1F8};
    return big[tone] ? big[tone] + (vowel == 'n') : 0;
  }
  if ((vowel == 'M' || vowel == 'm') && tone == 2) return vowel == 'M' ? 0x1E3E : 0x1E3F;
  return 0;
}

char
UniPyChar(ZiNum zin, int *toneP)
{
  char c = 0;
  int tone = 0;
  if (zin >= PRECOMP_FIRST && zin <= PRECOMP_LAST) {
    c = uniPrecomp.letter[zin - PRECOMP_FIRST];
    tone = c ? uniPrecomp.tone[zin - PRECOMP_FIRST] : 0;
  } else if (zin == 0x1E3E || zin == 0x1E3F) {
    c = zin == 0x1E3E ? 'M' : 'm';
    tone = 2;
  }
  if (toneP) *toneP = tone;
  return c;
}

int
PinyinDiacritic(ZiNum zin)
{
  switch (zin) {
  case 0x0304: return 1;
  case 0x0301: return 2;
  case 0x030C: case 0x0306: return 3;
  case 0x0300: return 4;
  default: return 0;
  }
}

ZiNum
PinyinToneDiacritic(int tone)
{
  return (tone >= 1 && tone <= 4) ? diacritic[tone - 1] : 0;
}

MVBool
IsAsciiPinyinVowel(char c)
{
  return c != 0 && strchr(vowelString, c) != nullptr;
}
