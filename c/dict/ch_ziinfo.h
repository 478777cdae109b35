/*
** ch_ziinfo.h: what the program knows of a code point beyond its dictionary
** record: the encodings line with its Unicode block and version, the Kangxi
** radical of a character and the runs of rare characters under each radical,
** radical and residual stroke counts, the small entries of compatibility
** characters, bopomofo letters and kana, and the Unihan property report.
*/
#ifndef CH_ZIINFO_H
#define CH_ZIINFO_H

#include "mirvak.h"
#include "dict/ch_dict.h"
#include "zdl/ch_zz.h"

/* The radical start tables of CJK Extensions A to E, indexed by radical - 1:
** Extension A as code points, B to E as code points minus U+20000; 0 for a
** radical without characters in the block (Extension B's radical 1 starts at
** U+20000 itself). Non-zero entries rise strictly. Generated at build time
** from Unihan's kRSUnicode by tools/gen/mkradstart. */
extern const u16 ZiRadicalStartExtA[214], ZiRadicalStartExtB[214], ZiRadicalStartExtC[214],
    ZiRadicalStartExtD[214], ZiRadicalStartExtE[214];

/* Whether the code point lies in the Unihan ranges (to Unicode 8.0). */
MVBool ZinIsUnihan(ZiNum zin);
/* The encodings line of a character entry: the code point button, the block
** and version, the UTF-8, GB and Big5 bytes and, for a Unihan character, the
** Unihan report button; ends with a newline. */
void AppendUnicodeEtc(Wenjian *w, ZiNum zin);
/* The stroke-order line of a character entry: the Stroking Box button and
** the stroke digits. */
void AppendStrokeOrder(Wenjian *w, const char *zi, int strokeCount);
/* " {CJK, Unicode 1.1}" and the like; nothing for code points outside the
** known blocks. */
void AppendUnihanBlockVersion(Wenjian *w, ZiNum zin);

/* The Kangxi radical number (1..214) of a character, 0 when it has none. */
int KXRadicalFromZin(ZiNum zin);
/* First and last code point of the radical's characters in Extensions A to E,
** in that order, into z[0..9]; a first of 0 (A) or U+20000 (C, D, E) means the
** block has none. */
void GetCJKExtAtoZRadicalRanges(int rad, ZiNum *z);
/* The last code point of radical rad's run in Extension 'c', 'd' or 'e' whose
** first is firstInRange; U+20000 when the radical has none there. */
ZiNum GetExtZRadRangeEnd(char extz, int rad, ZiNum firstInRange);

/* The entries of a compatibility character, a bopomofo letter and a kana
** (argument 1 of the window's usage); MV_NOT_OK when the argument is none. */
MVStatus DoUseCompat(Wenjian *w);
MVStatus DoUseBopomofo(Wenjian *w);
MVStatus DoUseKana(Wenjian *w);
/* The one-line gloss of a bopomofo letter (U+3105..U+312D) into buf. */
void GetBopomofoLine(ZiNum zin, char *buf, size_t bufSize);

/* The command unihanzip: a new window with the character's lines from the
** eight Unihan files of the text folder's "Unihan" folder, read on the
** worker thread behind a progress dialog. MV_OK once the window is shown. */
MVStatus GetUnihanDotZipProps(ZiNum zin);
/* The report's record and its worker, percentage and cancel routines. */
typedef struct UnihanDotZipPropsInfo {
  ProgressEventInfo *pei;
  MVBool doProgress;          /* 1: the report runs on the worker */
  Wenjian *w;                 /* the report document */
  ZiNum zin;
  u32 totalHits;              /* lines copied from all files */
  u32 hitsPerCat[8];          /* lines copied per file */
  u16 fileCountSoFar;         /* files done, 0..8 */
  u16 totalFileCount;         /* 8 */
  const char *tagOpen, *tagClose; /* colour tags around a file without lines */
  MVStatus status;            /* MV_NOT_OK until a line is found */
  char missingFileName[512];  /* relative name of the file that did not open */
  u32 startTime;              /* millisecond tick */
} UnihanDotZipPropsInfo;
void GetUnihanDotZipPropsWorkerInner(ProgressEventInfo *pei);
int32_t GetUnihanDotZipPropsCalcPercentage(ProgressEventInfo *pei);
void GetUnihanDotZipPropsDoCancel(ProgressEventInfo *pei);
/* The report body on a document already made (the command's steps 2 to 5,
** without a window); tests and the command share it. */
void UnihanReportIntoWenjian(Wenjian *w, ZiNum zin, MVBool doProgress);

#endif /* CH_ZIINFO_H */
