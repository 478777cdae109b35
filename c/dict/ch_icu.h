/*
** ch_icu.h: collation keys of English headwords, Unicode normalisation,
** removal of tone-change notation and character names, through the
** system's ICU and its own data.
*/
#ifndef CH_ICU_H
#define CH_ICU_H

#include "mirvak.h"
#include "base/ch_cont.h"

/* Normalisation forms for NormalizeStringToNFX. */
typedef enum MVNormForm { MV_NFC = 1, MV_NFD, MV_NFKC, MV_NFKD } MVNormForm;

/* MV_OK once ICU's data is usable (it always is: the library brings it). */
MVStatus MirvakInitializeICU(void);
/* The collation part of an English key (see dict/ch_lb.h): the sort key,
** final zero replaced by 0x01, then homBuf; its length, 0 when a headword
** is empty or over 60 bytes, or the key does not fit. */
size_t MakeZOZEnglishKeyWithICU(const char *s, size_t sLen, char *buf, size_t bufSize, const char *homBuf,
                                size_t homLen);
MVStatus NormalizeStringToNFX(ExtenStr *es, MVNormForm form);
MVStatus RemoveToneChangeNotationX(ExtenStr *es);
/* MV_OK when notation was removed, MV_NOT_OK when there was none (buf
** unchanged), MV_ERR_BUF_TOO_SMALL or MV_ERROR when it cannot be done. */
MVStatus RemoveToneChangeNotation(char *buf, size_t bufSize);
MVStatus ZinChangesUnderNFC(ZiNum zin, MVBool *wouldChangeP);
MVStatus GetUnicodeName(ZiNum uni, char *buf, size_t bufSize);
/* Where an English key (type byte first) lies in the alphabet, 0..1. */
double ICUCollationScrollbarPosition(const unsigned char *key, size_t keyLen);
/* ICU's collation version as text ("153.112"): the builder records it so a
** changed collation rebuilds the English index. */
void GetIcuCollationVersion(char *buf, size_t bufSize);

#endif /* CH_ICU_H */
