/*
** ch_recent_stuff.cpp: most-recent-first lists of strings with four metadata
** words each and a bound on their length, and the program's lists built on
** them (Open Recent, recent pinyin and hanzi fonts, recent searches).
**
** A list is a singly linked chain from the most recent entry; count never
** passes maxCount: a full list reuses its last entry for the new string. The
** options store fills the lists at start-up (positions 1, 2, 3 ... keep the
** saved order) and reads them back with the getters at exit; the opener's
** queue of postponed files is such a list too. Names on this system are
** case-sensitive, so Open Recent compares paths exactly.
*/
#include "text/ch_recent_stuff.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_sys.h"
#include "text/ch_above.h"
#include "text/ch_la.h"
#include "text/ch_filfo.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

static char sharedQuestionMark[] = "?"; /* stands for a string that could not be copied */

MirvakRecentStuffList *
NewRecentStuff(u32 maxCount)
{
  MirvakRecentStuffList *list = (MirvakRecentStuffList *)calloc(1, sizeof *list);
  if (list == nullptr) {
    SorryNoMemory(6200);
    return nullptr;
  }
  list->maxCount = maxCount;
  return list;
}

MVBool
RecentStuffIgnoreCase(MirvakRecentStuffList *list, MVBoolOp op)
{
  if (list == nullptr) return 0;
  if (op == 0 || op == 1) list->ignoreCase = (MVBool)op;
  else if (op == 3) list->ignoreCase = !list->ignoreCase;
  return list->ignoreCase;
}

static void
freeItemString(MirvakRecentItem *item)
{
  if (item->s != sharedQuestionMark) free(item->s);
  item->s = nullptr;
}

static void
storeString(MirvakRecentItem *item, const char *s, const StuffMetadata *md)
{
  freeItemString(item);
  item->s = strdup(s);
  if (item->s == nullptr) item->s = sharedQuestionMark;
  if (md != nullptr) item->metadata = *md;
  else memset(&item->metadata, 0, sizeof item->metadata);
}

/* Unlinks and returns the entry after prev (the first when prev is null). */
static MirvakRecentItem *
unlinkAfter(MirvakRecentStuffList *list, MirvakRecentItem *prev)
{
  MirvakRecentItem *item = prev ? prev->next : list->first;
  if (item == nullptr) return nullptr;
  if (prev) prev->next = item->next;
  else list->first = item->next;
  item->next = nullptr;
  return item;
}

static void
linkAtFront(MirvakRecentStuffList *list, MirvakRecentItem *item)
{
  item->next = list->first;
  list->first = item;
}

static void
linkAtEnd(MirvakRecentStuffList *list, MirvakRecentItem *item)
{
  MirvakRecentItem **pp = &list->first;
  while (*pp) pp = &(*pp)->next;
  item->next = nullptr;
  *pp = item;
}

void
InsertRecentStuff(MirvakRecentStuffList *list, int position, const char *s, const StuffMetadata *md)
{
  if (list == nullptr || s == nullptr || *s == 0) return;
  /* 1. look for the string */
  MirvakRecentItem *prev = nullptr, *item = list->first;
  for (; item != nullptr; prev = item, item = item->next) {
    if (item->s == sharedQuestionMark || item->s == nullptr) continue;
    if (list->ignoreCase ? strcasecmp(item->s, s) == 0 : strcmp(item->s, s) == 0) break;
  }
  /* 2. found: new metadata, and to the front when used now */
  if (item != nullptr) {
    if (md != nullptr) item->metadata = *md;
    if (position != 0 || prev == nullptr) {
      if (position == 0 && strcmp(item->s, s) != 0) storeString(item, s, &item->metadata);
      return;
    }
    unlinkAfter(list, prev);
    linkAtFront(list, item);
    if (strcmp(item->s, s) != 0) storeString(item, s, &item->metadata); /* the new capitals */
    return;
  }
  /* 3. a new entry while there is room */
  if (list->count < list->maxCount) {
    item = (MirvakRecentItem *)calloc(1, sizeof *item);
    if (item == nullptr) return;
    list->count++;
  } else {
    /* 4. full: the last entry is reused */
    if (list->first == nullptr) return; /* a bound of 0 holds nothing */
    MirvakRecentItem *p = nullptr;
    for (MirvakRecentItem *q = list->first; q->next != nullptr; q = q->next) p = q;
    item = unlinkAfter(list, p);
  }
  if (position <= 1) linkAtFront(list, item);
  else linkAtEnd(list, item);
  /* 5. the string and its metadata */
  storeString(item, s, md);
}

const char *
GetRecentStuffItemStr(MirvakRecentStuffList *list, u32 i, StuffMetadata *md)
{
  if (list == nullptr || i == 0 || i > list->count) return nullptr;
  MirvakRecentItem *item = list->first;
  for (u32 k = 1; k < i && item != nullptr; k++) item = item->next;
  if (item == nullptr) return nullptr;
  if (md != nullptr) *md = item->metadata;
  return item->s;
}

void
ClearOneRecentStuffItem(MirvakRecentStuffList *list, u32 i)
{
  if (list == nullptr || i == 0 || i > list->count) return;
  MirvakRecentItem *prev = nullptr;
  for (u32 k = 1; k < i; k++) prev = prev ? prev->next : list->first;
  MirvakRecentItem *item = unlinkAfter(list, prev);
  if (item == nullptr) return;
  freeItemString(item);
  free(item);
  list->count--;
}

void
ClearRecentStuff(MirvakRecentStuffList *list)
{
  while (list != nullptr && list->count > 0) ClearOneRecentStuffItem(list, 1);
}

void
FreeRecentStuff(MirvakRecentStuffList *list)
{
  ClearRecentStuff(list);
  free(list);
}

MVStatus
ShiftRecentStuff(MirvakRecentStuffList *list, char *buf, size_t bufSize, StuffMetadata *md)
{
  if (list == nullptr || list->first == nullptr || list->first->s == nullptr) return MV_NOT_OK;
  MirvakRecentItem *item = list->first;
  if (item->s == sharedQuestionMark) {
    /* a string lost to a failed copy would block the queue for ever */
    ClearOneRecentStuffItem(list, 1);
    return MV_ERR_BOGUS_STRUCT;
  }
  if (buf == nullptr || strlen(item->s) >= bufSize) return MV_ERR_BUF_TOO_SMALL;
  strcpy(buf, item->s);
  if (md != nullptr) *md = item->metadata;
  ClearOneRecentStuffItem(list, 1);
  return MV_OK;
}

/* ---- the program's lists ----------------------------------------------- */

static MirvakRecentStuffList *recentFileStuff, *recentPinyinFontStuff, *recentHanziFontStuff,
    *recentSearchStuff;

static MirvakRecentStuffList *
listMadeOnDemand(MirvakRecentStuffList **pp, u32 bound)
{
  if (*pp == nullptr) *pp = NewRecentStuff(bound);
  return *pp;
}

void
FillRecentFileData(RecentFileData *rfd, Wenjian *w, const char *path, MirvakFileFormat ff)
{
  rfd->fullPath = path;
  rfd->ff = ff;
  rfd->topRowPos = rfd->highlightStart = rfd->highlightEnd = -1;
  if (w != nullptr) {
    rfd->topRowPos = LAGet(w, 0);
    WjGetHighlightRange(w, &rfd->highlightStart, &rfd->highlightEnd);
  }
}

void
InsertRecentFile(const RecentFileData *rfd, int position)
{
  if (rfd == nullptr || rfd->fullPath == nullptr || *rfd->fullPath == 0) return;
  if (position == 0 && CfgOptionDisableOpenRecent(2)) return;
  if (PathnameIsRelative(rfd->fullPath) || IsUntitledName(rfd->fullPath))
    return;
  StuffMetadata md = {(u32)rfd->ff, (u32)rfd->topRowPos, (u32)rfd->highlightStart, (u32)rfd->highlightEnd};
  InsertRecentStuff(listMadeOnDemand(&recentFileStuff, 36), position, rfd->fullPath, &md);
}

const char *
GetRecentFileName(int i, RecentFileData *rfd)
{
  StuffMetadata md;
  const char *s = i > 0 ? GetRecentStuffItemStr(recentFileStuff, (u32)i, &md) : nullptr;
  if (s != nullptr && rfd != nullptr) {
    rfd->fullPath = s;
    rfd->ff = (MirvakFileFormat)md.alpha;
    rfd->topRowPos = (WjPos)md.beta;
    rfd->highlightStart = (WjPos)md.gamma;
    rfd->highlightEnd = (WjPos)md.delta;
  }
  return s;
}

void
ClearRecentFiles(void)
{
  if (HookConfirm("Really clear the Open Recent list?")) ClearRecentStuff(recentFileStuff);
}

/* Asks "...: remove the <what>" / "“name” from the <list> list?" and removes
** the entry on OK. */
static void
offerToRemove(MirvakRecentStuffList *list, int i, const char *name, const char *reason, const char *what,
              const char *listName)
{
  char q1[200], q2[700];
  snprintf(q1, sizeof q1, "%s: remove the %s", reason, what);
  snprintf(q2, sizeof q2, "\xE2\x80\x9C%s\xE2\x80\x9D from the %s list?", name ? name : "", listName);
  if (HookAsk(MV_QUESTION_OK_CANCEL, nullptr, q1, q2) == MV_ANSWER_YES && i > 0) ClearOneRecentStuffItem(list, (u32)i);
}

void
ClearOneRecentFileItem(int i, const char *name, MVBool shiftWasDown)
{
  offerToRemove(recentFileStuff, i, name ? NameAndExtensionOnly(name) : "",
                shiftWasDown ? "Shift key was down" : "File missing", "file", "Open Recent");
}

void InsertRecentPinyinFont(const char *name, int position)
{
  InsertRecentStuff(listMadeOnDemand(&recentPinyinFontStuff, 20), position, name, nullptr);
}
void InsertRecentHanziFont(const char *name, int position)
{
  InsertRecentStuff(listMadeOnDemand(&recentHanziFontStuff, 20), position, name, nullptr);
}
const char *GetRecentPinyinFontName(int i)
{
  return i > 0 ? GetRecentStuffItemStr(recentPinyinFontStuff, (u32)i, nullptr) : nullptr;
}
const char *GetRecentHanziFontName(int i)
{
  return i > 0 ? GetRecentStuffItemStr(recentHanziFontStuff, (u32)i, nullptr) : nullptr;
}
void ClearRecentPinyinFonts(void)
{
  if (HookConfirm("Really clear the Recent Pinyin Fonts list?"))
    ClearRecentStuff(recentPinyinFontStuff);
}
void ClearRecentHanziFonts(void)
{
  if (HookConfirm("Really clear the Recent Hanzi Fonts list?")) ClearRecentStuff(recentHanziFontStuff);
}

void
ClearOneRecentFontItem(int i, const char *name, MVBool shiftWasDown, MVBool hanziNotPinyin)
{
  offerToRemove(hanziNotPinyin ? recentHanziFontStuff : recentPinyinFontStuff, i, name,
                shiftWasDown ? "Shift Key was down" : "Font missing", "font",
                hanziNotPinyin ? "Recent Hanzi Fonts" : "Recent Pinyin Fonts");
}

void InsertRecentSearch(const char *s, int position)
{
  InsertRecentStuff(listMadeOnDemand(&recentSearchStuff, 12), position, s, nullptr);
}
const char *GetRecentSearch(int i)
{
  return i > 0 ? GetRecentStuffItemStr(recentSearchStuff, (u32)i, nullptr) : nullptr;
}
void ClearRecentSearches(void) { ClearRecentStuff(recentSearchStuff); }

/* ---- Keeping the lists between runs ------------------------------------- */

/* The options store hands each saved entry over with its 1-based position,
** which rebuilds a list in its order; at exit the lists are written from
** position 1 until they end. */
static void
readRecentFile(const char *value, int slot)
{
  char format[40];
  long numbers[3];
  const char *path = nullptr;
  if (slot <= 0 || CfgSplitRecentFile(value, format, sizeof format, numbers, &path) != MV_OK) return;
  RecentFileData rfd;
  rfd.fullPath = path;
  rfd.ff = FFormatFromShortName(format, strlen(format));
  rfd.topRowPos = (WjPos)numbers[0];
  rfd.highlightStart = (WjPos)numbers[1];
  rfd.highlightEnd = (WjPos)numbers[2];
  InsertRecentFile(&rfd, slot);
}

static void
writeRecentFiles(CfgStorage *cs, const char *key)
{
  RecentFileData rfd;
  int written = 0;
  for (int i = 1; i <= 35 && GetRecentFileName(i, &rfd) != nullptr; i++) {
    /* a format without a text short name (a flashcard stack, a picture, none
    ** known) is written by its own name, which reads back as no format: the
    ** file is looked at again when it is opened */
    const char *name = FFShortName(rfd.ff);
    if (name == nullptr) name = FFDescriptionString(rfd.ff, FF_CONTEXT_MINIMAL);
    std::string v = "[" + std::string(name) + ";" + std::to_string((long)rfd.topRowPos) +
                    ";" + std::to_string((long)rfd.highlightStart) + ";" + std::to_string((long)rfd.highlightEnd) +
                    "]" + rfd.fullPath;
    CfgPrintSlot(cs, key, i, v.c_str());
    written = i;
  }
  DeleteExtraKeys(cs, key, written + 1, 35);
}

static void
readRecentPinyinFont(const char *value, int slot)
{
  if (slot > 0 && value && *value) InsertRecentPinyinFont(value, slot);
}
static void
readRecentHanziFont(const char *value, int slot)
{
  if (slot > 0 && value && *value) InsertRecentHanziFont(value, slot);
}
static void
readRecentSearch(const char *value, int slot)
{
  if (slot > 0 && value && *value) InsertRecentSearch(value, slot);
}

static void
writeList(CfgStorage *cs, const char *key, const char *(*get)(int), int most)
{
  const char *s;
  int i = 1;
  for (; i <= most && (s = get(i)) != nullptr; i++) CfgPrintSlot(cs, key, i, s);
  DeleteExtraKeys(cs, key, i, most);
}
static void writeRecentPinyinFonts(CfgStorage *cs, const char *key) { writeList(cs, key, GetRecentPinyinFontName, 19); }
static void writeRecentHanziFonts(CfgStorage *cs, const char *key) { writeList(cs, key, GetRecentHanziFontName, 19); }
static void writeRecentSearches(CfgStorage *cs, const char *key) { writeList(cs, key, GetRecentSearch, 11); }

void
RecentListsInitialize(void)
{
  static MVBool registered;
  if (registered) return;
  registered = 1;
  CfgRegisterOwner("recentFile", readRecentFile, writeRecentFiles);
  CfgRegisterOwner("recentPinyinFont", readRecentPinyinFont, writeRecentPinyinFonts);
  CfgRegisterOwner("recentHanziFont", readRecentHanziFont, writeRecentHanziFonts);
  CfgRegisterOwner("recentSearch", readRecentSearch, writeRecentSearches);
}
