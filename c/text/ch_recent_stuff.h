/*
** ch_recent_stuff.h: short most-recent-first lists of strings, each with four
** metadata words, and the program's lists built on them: Open Recent, the
** recent pinyin and hanzi fonts and the recent searches.
*/
#ifndef CH_RECENT_STUFF_H
#define CH_RECENT_STUFF_H

#include "mirvak.h"
#include "text/ch_filfo.h"

typedef struct StuffMetadata {
  u32 alpha, beta, gamma, delta; /* meaning decided by the list's owner */
} StuffMetadata;

typedef struct MirvakRecentItem {
  char *s;                       /* heap copy; the shared "?" when the copy failed */
  StuffMetadata metadata;
  struct MirvakRecentItem *next;
} MirvakRecentItem;

typedef struct MirvakRecentStuffList {
  MirvakRecentItem *first; /* most recent */
  u32 count;               /* entries held, <= maxCount */
  u32 maxCount;
  MVBool ignoreCase;       /* compare without regard to ASCII case */
} MirvakRecentStuffList;

/* Position 0: use now (to the front); 1: a new entry at the front without
** reordering; 2 or more: a new entry at the end. */
MirvakRecentStuffList *NewRecentStuff(u32 maxCount); /* null when out of memory (reported) */
MVBool RecentStuffIgnoreCase(MirvakRecentStuffList *list, MVBoolOp op);
void InsertRecentStuff(MirvakRecentStuffList *list, int position, const char *s, const StuffMetadata *md);
/* The i-th (from 1) string and its metadata; null when i is 0 or past count. */
const char *GetRecentStuffItemStr(MirvakRecentStuffList *list, u32 i, StuffMetadata *md);
void ClearRecentStuff(MirvakRecentStuffList *list);
void ClearOneRecentStuffItem(MirvakRecentStuffList *list, u32 i);
/* Takes the first entry off: MV_NOT_OK (nothing removed) when the list is
** empty or the string is missing; MV_ERR_BUF_TOO_SMALL (nothing removed) when
** it does not fit buf; MV_ERR_BOGUS_STRUCT (the entry is dropped) for a "?" entry. */
MVStatus ShiftRecentStuff(MirvakRecentStuffList *list, char *buf, size_t bufSize, StuffMetadata *md);
void FreeRecentStuff(MirvakRecentStuffList *list);

/* ---- Open Recent --------------------------------------------------------- */
typedef struct RecentFileData {
  const char *fullPath;
  MirvakFileFormat ff;
  WjPos topRowPos;                    /* -1 when unknown */
  WjPos highlightStart, highlightEnd; /* -1 when unknown */
} RecentFileData;
void FillRecentFileData(RecentFileData *rfd, Wenjian *w, const char *path, MirvakFileFormat ff);
void InsertRecentFile(const RecentFileData *rfd, int position);
const char *GetRecentFileName(int i, RecentFileData *rfd); /* null: none */
void ClearRecentFiles(void);                                /* asks first */
void ClearOneRecentFileItem(int i, const char *name, MVBool shiftWasDown);

/* ---- recent fonts and searches ------------------------------------------- */
void InsertRecentPinyinFont(const char *name, int position);
void InsertRecentHanziFont(const char *name, int position);
const char *GetRecentPinyinFontName(int i); /* the i-th (from 1), or null */
const char *GetRecentHanziFontName(int i);
void ClearRecentPinyinFonts(void);          /* asks first */
void ClearRecentHanziFonts(void);
/* Offers to remove the i-th recent font (name) from its list. */
void ClearOneRecentFontItem(int i, const char *name, MVBool shiftWasDown, MVBool hanziNotPinyin);
void InsertRecentSearch(const char *s, int position);
const char *GetRecentSearch(int i);
void ClearRecentSearches(void);

/* Connects Open Recent, the recent fonts and the recent searches to the
** options, which keep them between runs. */
void RecentListsInitialize(void);

#endif /* CH_RECENT_STUFF_H */
