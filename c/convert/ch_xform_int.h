/*
** ch_xform_int.h: helpers the transformation modules share (ch_xform,
** ch_fj, ch_match, ch_hzpy, ch_xport) and nobody else calls.
**
** A worker reads its source range once into memory (XfReadRange) and writes
** through an XfOut, which appends to the destination in pieces of a few
** kilobytes. Positions inside the range are byte offsets from xf->start;
** xf->pos is kept as a document position for the percentage.
*/
#ifndef CH_XFORM_INT_H
#define CH_XFORM_INT_H

#include "mirvak.h"
#include "base/ch_tree.h"
#include "convert/ch_cnvrt.h"

#include <string>
#include <unordered_map>
#include <vector>

/* The source range [start, end) clamped to the document, as bytes; false
** when the record is unusable or the text cannot be read. */
MVBool XfReadRange(XformOptions *xf, std::string *text);

/* Buffered output into a document; flush before the document is read. */
typedef struct XfOut {
  Wenjian *w;      /* the destination */
  std::string buf; /* bytes not yet appended */
  MVStatus status; /* the first failed append, else MV_OK */
} XfOut;
void XfOutInit(XfOut *o, Wenjian *w);
void XfPut(XfOut *o, const char *s, size_t n);
void XfPutStr(XfOut *o, const char *s);
void XfPutZin(XfOut *o, ZiNum zin);
void XfFlush(XfOut *o);
/* The last character put (flushed or not), or 0. */
ZiNum XfLastZin(XfOut *o);

/* One character of UTF-8 at s[i] (i < n): its code point, *len its length
** (1 for a stray byte, whose value is returned as is). */
ZiNum XfZinAt(const std::string &s, size_t i, int *len);

/* Within the next 1,223 bytes of the line at t[i]: the length of a complete
** markup tag (any name), or of a stack "{", "|" before the first "}", "}";
** 0 when there is none. */
#define XF_TAG_LOOK 1223
size_t XfTagLength(const std::string &t, size_t i);
size_t XfStackLength(const std::string &t, size_t i);

/* Reads the CJK characters from t[*i] (at most max, each through the
** compatibility mapping) into z, moving *i past them; their count. With
** ofs, ofs[k] gets where z[k] begins in t and ofs[count] where the last
** one ends (room for max + 1). */
size_t XfReadHanzi(const std::string &t, size_t *i, ZiNum *z, size_t max, size_t *ofs);

/* Bytes of text that the copies' looks around a word (the sense module's
** view and line, the pinyin copy's look at what follows a chunk) have read
** since the program started, added by each look as it ends: the tests
** check with it that a copy reads each byte of its text a bounded number of
** times, however long the text or its lines. Any thread may add to it. */
void XfLooked(size_t bytes);
unsigned long long XfBytesLooked(void);

/* Whether some word of the Cidian begins with w[0..n) (one index question;
** opens the index into *tree when it is not open; false without one). */
MVBool XfCiPrefixExists(MirvakTree **tree, const ZiNum *w, size_t n);

/* The characters of a question to the word index as the key of a run's
** memory of the answers (real text asks for the same words again and
** again, and an index search costs far more than a look in a hash table):
** up to XF_KEY_ZI characters, held in the key itself so that asking the
** memory allocates nothing. XfWordKeyOf fills a key and says false for a
** question too long to keep (asked afresh each time). */
#define XF_KEY_ZI 20
typedef struct XfWordKey {
  u32 n;
  ZiNum z[XF_KEY_ZI];
} XfWordKey;
MVBool XfWordKeyOf(XfWordKey *k, const ZiNum *w, size_t n);
struct XfWordKeyHash { /* not noexcept: the table then keeps each key's hash beside it */
  size_t operator()(const XfWordKey &k) const;
};
struct XfWordKeyEq {
  bool operator()(const XfWordKey &a, const XfWordKey &b) const noexcept;
};
template <class V> using XfWordMap = std::unordered_map<XfWordKey, V, XfWordKeyHash, XfWordKeyEq>;

/* Fix notation: U+3010 U+25CE "Fix:" then U+25CE alternative, ";" between,
** U+3011. */
#define FIX_OPEN "\xE3\x80\x90"  /* U+3010 */
#define FIX_BULL "\xE2\x97\x8E"  /* U+25CE */
#define FIX_CLOSE "\xE3\x80\x91" /* U+3011 */
#define FIX_HEAD FIX_OPEN FIX_BULL FIX_STRING

/* The equivalent forms "(=X)" of zin's top line into v (room for
** FJ_MAX_VARS), zin last; 0 when the character has no top line. */
#define FJ_MAX_VARS 12
size_t ResolveYitizi(ZiNum zin, ZiNum *v);

/* The syllables the pinyin finder reads in a stack's pinyin part, in order;
** what lies between them is skipped. */
typedef struct XfSyl {
  size_t ofs, len; /* bytes in the pinyin part; len with a trailing apostrophe or hyphen */
  PySyl spy;
} XfSyl;
std::vector<XfSyl> XfSyllablesOf(const std::string &py);

/* Workers of ch_xform_text.cpp, ch_hzpy.cpp and ch_xport.cpp reached from
** the dispatch. */
void XformEncode(XformOptions *xf, const char *fmt, const char *progMsg);
void XformText(XformOptions *xf, TransformationCode code); /* one-character transformations */
void XformPinyin(XformOptions *xf, MVBool keepHanzi);      /* codes 7 and 8 with the yi/bu option */
/* The export of code over xf's range (codes 9, 10, 11, 20, 29, 32, 48, 52). */
void XformStackWriter(XformOptions *xf, TransformationCode code);
void XformFantiBands(XformOptions *xf);                    /* full forms inside dictionary bands */

#endif /* CH_XFORM_INT_H */
