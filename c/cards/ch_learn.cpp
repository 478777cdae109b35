/*
** ch_learn.cpp: classic character flashcards.
**
** One binary file per student (".mirvakfc", ".mfc") holds a header, a "soon"
** list, an index from character to card and one record per card; the cards
** of the four piles (one per phase) are chained through their `next` links.
** The file is outside input: opening checks every size and link it will use
** as an index and repairs what an interrupted write can leave behind. Every
** change is written at once; there is no separate save.
**
** File layout (big-endian, each chunk a u32 size counting name and payload):
**   0      252, "LING", the 173-byte header, 75 zero bytes
**   256    504, "SOON", 250 u16 characters
**   764    41808, "INDX", 20,902 u16 record numbers for U+4E00..U+9FA5
**   42576  4 + recordSize * nZi, "CARD", the records from 42,584
** Only a record slot's first 12 bytes are read or written; the extra bytes
** of a larger slot are left as they are.
**
** Study: a cycle runs piles 0..3 in turn (phases 1..4). SplashQuestion asks
** the current pile's top card; SplashRight moves it on to the next pile,
** SplashWrong a little down its own. FindDepth counts a phase; `taboo`
** marks, per pile, the first card put at its end since its phase ended.
** Pile links are rewritten through RelinkPile, which writes only the
** records whose link changes.
**
** Leans on the documents (the classic window is a document), the dialogs and
** message boxes of the platform layer, ch_time's wall clock and the
** program's random generator.
*/
#include "cards/ch_learn.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "mirvak_bytes.h"
#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "shell/ch_vis.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "cards/ch_cards_int.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_zidian.h"
#include "plat.h"
#include "plat_file.h"
#include "plat_loop.h"
#include "plat_ui.h"
#include "shell/ch_dilog.h"
#include "dict/ch_uses.h"
#include "shell/ch_mainwin.h"
#include "text/ch_file.h"
#include "text/ch_qiang.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

#define HEAD_FPOS 8
#define HEAD_SIZE 173
#define REC_SIZE 12
#define LING_SIZE 252
#define SOON_SIZE 504
#define INDX_SIZE 41808

static FILE *splashFile;
static Wenjian *splashWenjian;
static SplashHead headdd;
static std::vector<SplashRecNum> nextArray; /* nZi + 1 entries, entry 0 unused */
static long soonFpos, indexFpos, cardFpos;
static u32 totalScore, nOnHold;
static char splashFullPath[512];
static uc shufflePile;
static MVBool testTones;
static Wenjian *omitHanziWenjian;
static MVBool stopDamaged, stopBottom;

/* ---- Byte accessors -------------------------------------------------------- */


static void
HeadFromBytes(SplashHead *h, const uc *b)
{
  memcpy(h->studentName, b, 50);
  memcpy(h->currency, b + 50, 64);
  /* the file's fields need not be terminated; the copies in memory are */
  h->studentName[49] = '\0';
  h->currency[63] = '\0';
  h->versionNeeded = b[114];
  h->versionUsed = b[115];
  h->nZi = GetU16BE(b + 116);
  h->creationDate = GetU32BE(b + 118);
  h->cycle = GetU32BE(b + 122);
  for (int i = 0; i < 4; i++) h->pileTop[i] = GetU16BE(b + 126 + 2 * i);
  for (int i = 0; i < 4; i++) h->taboo[i] = GetU16BE(b + 134 + 2 * i);
  for (int i = 0; i < 12; i++) h->addedZi[i] = GetU16BE(b + 142 + 2 * i);
  h->nSoon = b[166];
  h->nAdded = b[167];
  h->situation = b[168];
  h->pile = b[169];
  h->recordSize = b[170];
  h->depth = b[171];
  h->flags = b[172];
}

static void
HeadToBytes(const SplashHead *h, uc *b)
{
  memset(b, 0, HEAD_SIZE);
  strncpy((char *)b, h->studentName, 49);
  strncpy((char *)b + 50, h->currency, 63);
  b[114] = h->versionNeeded;
  b[115] = h->versionUsed;
  PutU16BE(b + 116, h->nZi);
  PutU32BE(b + 118, h->creationDate);
  PutU32BE(b + 122, h->cycle);
  for (int i = 0; i < 4; i++) PutU16BE(b + 126 + 2 * i, h->pileTop[i]);
  for (int i = 0; i < 4; i++) PutU16BE(b + 134 + 2 * i, h->taboo[i]);
  for (int i = 0; i < 12; i++) PutU16BE(b + 142 + 2 * i, h->addedZi[i]);
  b[166] = h->nSoon;
  b[167] = h->nAdded;
  b[168] = h->situation;
  b[169] = h->pile;
  b[170] = h->recordSize;
  b[171] = h->depth;
  b[172] = h->flags;
}

/* ---- File access ------------------------------------------------------------- */

SplashHead *
SplashHeader(void)
{
  return splashFile ? &headdd : nullptr;
}

u32
SplashTotalScore(void)
{
  return totalScore;
}

Wenjian *
SplashWindow(void)
{
  return splashWenjian;
}

static bool
SeekSplashRecord(SplashRecNum n)
{
  if (splashFile == nullptr || n < 1) return false;
  return fseek(splashFile, cardFpos + (long)(n - 1) * headdd.recordSize, SEEK_SET) == 0;
}

static bool
ReadRecordQuiet(SplashRecord *rec, SplashRecNum n)
{
  uc b[REC_SIZE];
  if (!SeekSplashRecord(n) || fread(b, 1, REC_SIZE, splashFile) != REC_SIZE) return false;
  rec->date = GetU32BE(b);
  rec->unicode = GetU16BE(b + 4);
  rec->next = GetU16BE(b + 6);
  rec->score = b[8];
  rec->alpha = b[9];
  rec->beta = b[10];
  rec->gamma = b[11];
  return true;
}

MVStatus
ReadSplashRecord(SplashRecord *rec, SplashRecNum n)
{
  if (n < 1 || n > headdd.nZi || !ReadRecordQuiet(rec, n)) {
    DialogAck("Error reading flashcard record!");
    return MV_NOT_OK;
  }
  return MV_OK;
}

/* Writes record n; false when it could not be written (errno says why). */
static bool
WriteRecordQuiet(const SplashRecord *rec, SplashRecNum n)
{
  uc b[REC_SIZE];
  PutU32BE(b, rec->date);
  PutU16BE(b + 4, rec->unicode);
  PutU16BE(b + 6, rec->next);
  b[8] = rec->score;
  b[9] = rec->alpha;
  b[10] = rec->beta;
  b[11] = rec->gamma;
  return SeekSplashRecord(n) && fwrite(b, 1, REC_SIZE, splashFile) == REC_SIZE && fflush(splashFile) == 0;
}

MVStatus
WriteSplashRecord(const SplashRecord *rec, SplashRecNum n)
{
  if (!WriteRecordQuiet(rec, n)) {
    DialogAck("Error writing flashcard record!");
    return MV_NOT_OK;
  }
  return MV_OK;
}

static bool
SeekSplashIndex(ZiNum zin)
{
  if (splashFile == nullptr || zin < SPLASH_FIRST_ZI || zin > SPLASH_LAST_ZI) return false;
  return fseek(splashFile, indexFpos + 2 * (long)(zin - SPLASH_FIRST_ZI), SEEK_SET) == 0;
}

SplashRecNum
GetSplashRecNum(ZiNum zin)
{
  uc b[2];
  if (!SeekSplashIndex(zin) || fread(b, 1, 2, splashFile) != 2) return 0;
  SplashRecNum n = GetU16BE(b);
  return n <= headdd.nZi ? n : 0;
}

static MVStatus
WriteSplashIndex(ZiNum zin, SplashRecNum n)
{
  uc b[2];
  PutU16BE(b, n);
  if (!SeekSplashIndex(zin) || fwrite(b, 1, 2, splashFile) != 2) return MV_NOT_OK;
  return MV_OK;
}

MVStatus
WriteSplashHeader(void)
{
  uc b[HEAD_SIZE];
  HeadToBytes(&headdd, b);
  if (splashFile == nullptr || fseek(splashFile, HEAD_FPOS, SEEK_SET) != 0 ||
      fwrite(b, 1, HEAD_SIZE, splashFile) != HEAD_SIZE || fflush(splashFile) != 0) {
    DialogAck("Error writing flashcard header!");
    return MV_NOT_OK;
  }
  return MV_OK;
}

MVStatus
ReadSoonList(u16 *soon)
{
  if (headdd.nSoon > SPLASH_N_SOON) headdd.nSoon = SPLASH_N_SOON;
  if (headdd.nSoon == 0 || splashFile == nullptr || fseek(splashFile, soonFpos, SEEK_SET) != 0) return MV_NOT_OK;
  uc b[2 * SPLASH_N_SOON];
  size_t n = 2u * headdd.nSoon;
  if (fread(b, 1, n, splashFile) != n) return MV_NOT_OK;
  for (int i = 0; i < headdd.nSoon; i++) soon[i] = GetU16BE(b + 2 * i);
  return MV_OK;
}

MVStatus
WriteSoonList(const u16 *soon)
{
  if (headdd.nSoon > SPLASH_N_SOON) headdd.nSoon = SPLASH_N_SOON;
  if (headdd.nSoon == 0 || splashFile == nullptr || fseek(splashFile, soonFpos, SEEK_SET) != 0) return MV_NOT_OK;
  uc b[2 * SPLASH_N_SOON];
  for (int i = 0; i < headdd.nSoon; i++) PutU16BE(b + 2 * i, soon[i]);
  size_t n = 2u * headdd.nSoon;
  if (fwrite(b, 1, n, splashFile) != n || fflush(splashFile) != 0) return MV_NOT_OK;
  return MV_OK;
}

static MVStatus
RemoveFromSoonArray(u16 *soon, ZiNum zin)
{
  for (int i = 0; i < headdd.nSoon; i++) {
    if (soon[i] != zin) continue;
    memmove(soon + i, soon + i + 1, sizeof(u16) * (size_t)(headdd.nSoon - i - 1));
    headdd.nSoon--;
    return MV_OK;
  }
  return MV_NOT_OK;
}

static bool
InAddList(ZiNum zin)
{
  for (int i = 0; i < headdd.nAdded && i < SPLASH_N_ADDED; i++)
    if (headdd.addedZi[i] == zin) return true;
  return false;
}

/* Reads record a, sets its link to b, writes it. */
static MVStatus
SetNext(SplashRecNum a, SplashRecNum b)
{
  SplashRecord r;
  if (ReadSplashRecord(&r, a) != MV_OK) return MV_NOT_OK;
  r.next = b;
  if (a < nextArray.size()) nextArray[a] = b;
  return WriteSplashRecord(&r, a);
}

static void
CloseSplashFile(void)
{
  if (splashFile) fclose(splashFile);
  splashFile = nullptr;
}

void
SplashClose(void)
{
  CloseSplashFile();
  splashWenjian = nullptr;
  nextArray.clear();
  nextArray.shrink_to_fit();
}

void
SplashResetShufflePile(void)
{
  shufflePile = 0;
  testTones = 0;
}

/* ---- Piles ---------------------------------------------------------------------- */

int
SplashPileCards(int p, SplashRecNum *out, int max)
{
  int n = 0;
  std::vector<bool> seen(nextArray.size(), false);
  for (SplashRecNum r = headdd.pileTop[p & 3]; r != 0 && r < nextArray.size() && !seen[r] && n < max;
       r = nextArray[r]) {
    seen[r] = true;
    out[n++] = r;
  }
  return n;
}

static std::vector<SplashRecNum>
Pile(int p)
{
  std::vector<SplashRecNum> v(nextArray.size());
  v.resize((size_t)SplashPileCards(p, v.data(), (int)v.size()));
  return v;
}

/* Links pile p in the given order; only records whose link changes are
** written. The header is not written here. */
static MVStatus
RelinkPile(int p, const std::vector<SplashRecNum> &order)
{
  headdd.pileTop[p] = order.empty() ? 0 : order[0];
  for (size_t i = 0; i < order.size(); i++) {
    SplashRecNum want = i + 1 < order.size() ? order[i + 1] : 0;
    if (nextArray[order[i]] != want && SetNext(order[i], want) != MV_OK) return MV_NOT_OK;
  }
  return MV_OK;
}

static uc
RecordScore(SplashRecNum n)
{
  SplashRecord r;
  return ReadRecordQuiet(&r, n) ? r.score : 0;
}

/* Every record must be in one pile or on hold; reports the first damage
** with the location number and stops. The next opening repairs. */
static void
DebugOrphans(int location)
{
  std::vector<int> where(nextArray.size(), 0);
  for (int p = 0; p < 4; p++) {
    u32 len = 0;
    for (SplashRecNum r = headdd.pileTop[p]; r != 0; r = nextArray[r]) {
      if (r >= nextArray.size() || ++len > headdd.nZi) goto damaged;
      where[r] = 1;
    }
  }
  for (SplashRecNum n = 1; n <= headdd.nZi && n < nextArray.size(); n++) {
    SplashRecord r;
    if (where[n] == 0 && ReadRecordQuiet(&r, n) && !(r.alpha & 0x80)) goto damaged;
  }
  return;
damaged:
  char msg[64];
  snprintf(msg, sizeof msg, "Flashcard file damaged? (%d)", location);
  ReallySorryGenericWarning(msg, &stopDamaged);
}

void
FindDepth(void)
{
  int p = headdd.pile & 3;
  std::vector<SplashRecNum> pile = Pile(p);
  u32 depth = 0;
  if (!pile.empty() && pile[0] == headdd.taboo[p]) headdd.taboo[p] = 0;
  for (size_t i = 0; i < pile.size(); i++) {
    if (depth >= 10 && RecordScore(pile[i]) > 4) break;
    depth++;
    if (depth <= 10 && (i + 1 == pile.size() || pile[i + 1] == headdd.taboo[p])) break;
  }
  DebugOrphans(40);
  if (depth <= 7) {
    while (depth < 8) {
      int q = -1;
      for (int k = 1; k < 4 && q < 0; k++)
        if (headdd.pileTop[(p + k) & 3] != 0) q = (p + k) & 3;
      if (q < 0) {
        headdd.taboo[p] = 0;
        depth = 8;
        DebugOrphans(50);
        break;
      }
      std::vector<SplashRecNum> from = Pile(q);
      SplashRecNum card = from[0];
      if (headdd.taboo[q] == card) headdd.taboo[q] = 0;
      from.erase(from.begin());
      RelinkPile(q, from);
      pile = Pile(p);
      pile.insert(pile.begin() + std::min<size_t>(depth, pile.size()), card);
      RelinkPile(p, pile);
      depth++;
    }
  }
  headdd.depth = (uc)std::min<u32>(depth, 255);
  DebugOrphans(60);
}

void
SplashShuffle(void)
{
  int p = headdd.pile & 3;
  std::vector<SplashRecNum> pile = Pile(p);
  size_t m = std::min<size_t>({(size_t)headdd.depth, (size_t)20, pile.size()});
  if (m == 0) return;
  for (size_t j = 0; j + 1 < m; j++) std::swap(pile[j], pile[(size_t)RandBetween((int)j, (int)m - 1)]);
  RelinkPile(p, pile);
  DebugOrphans(33);
}

void
SplashRight(void)
{
  int p = headdd.pile & 3;
  std::vector<SplashRecNum> pile = Pile(p);
  SplashRecord r;
  if (pile.empty() || ReadSplashRecord(&r, pile[0]) != MV_OK) return;
  SplashRecNum n = pile[0];
  uc old = r.score;
  r.date = (u32)MirvakTimeNow();
  if (r.score <= 99) {
    r.score++;
    totalScore++;
  }
  if (WriteSplashRecord(&r, n) != MV_OK) return;
  int np;
  if (p < 3) np = p + 1;
  else if (r.score > 4) np = 0;
  else np = ++shufflePile & 3;
  pile.erase(pile.begin());
  RelinkPile(p, pile);
  std::vector<SplashRecNum> next = Pile(np);
  if (old >= 3 && !next.empty()) {
    size_t k = 16u * old;
    if (next.size() > k) next.insert(next.begin() + (long)k, n);
    else {
      next.push_back(n);
      if (headdd.taboo[np] == 0) headdd.taboo[np] = n;
    }
  } else {
    if (next.empty() && old >= 3) headdd.taboo[np] = n;
    next.insert(next.begin(), n);
  }
  nextArray[n] = 0xFFFF; /* forces its link to be written */
  RelinkPile(np, next);
  if (headdd.depth > 0) headdd.depth--;
  WriteSplashHeader();
}

void
SplashWrong(void)
{
  int p = headdd.pile & 3;
  std::vector<SplashRecNum> pile = Pile(p);
  if (pile.size() <= 1 || headdd.depth == 1) return;
  SplashRecNum n = pile[0];
  size_t k = headdd.depth == 2 ? 1 : 2;
  pile.erase(pile.begin());
  pile.insert(pile.begin() + (long)std::min(k, pile.size()), n);
  RelinkPile(p, pile);
  WriteSplashHeader();
}

int
CurrentSplashZin(void)
{
  SplashRecord r;
  SplashRecNum top = headdd.pileTop[headdd.pile & 3];
  if (splashFile == nullptr || top == 0 || !ReadRecordQuiet(&r, top)) return -1;
  return r.unicode;
}

/* ---- Adding cards ------------------------------------------------------------------ */

static MVStatus
WriteCardChunkSize(void)
{
  uc b[4];
  PutU32BE(b, 4u + (u32)headdd.recordSize * headdd.nZi);
  if (fseek(splashFile, cardFpos - 8, SEEK_SET) != 0 || fwrite(b, 1, 4, splashFile) != 4) return MV_NOT_OK;
  return MV_OK;
}

MVStatus
ReallyAddNew(void)
{
  u16 soon[SPLASH_N_SOON];
  if (headdd.nAdded > SPLASH_N_ADDED) headdd.nAdded = SPLASH_N_ADDED;
  nextArray.resize((size_t)headdd.nZi + headdd.nAdded + 1, 0);
  bool haveSoon = headdd.nSoon > 0;
  if (haveSoon && ReadSoonList(soon) != MV_OK) return MV_NOT_OK;
  /* A card is added by growing the file (its record at the end); when that
  ** fails, as on a full disk, the first failure stops the adding, and the
  ** characters not added stay in the list for the next cycle. */
  int kept = 0, why = 0;
  for (int i = 0; i < headdd.nAdded; i++) {
    ZiNum zin = headdd.addedZi[i];
    if (why != 0) {
      headdd.addedZi[kept++] = (u16)zin;
      continue;
    }
    if (zin < SPLASH_FIRST_ZI || zin > SPLASH_LAST_ZI || GetSplashRecNum(zin) != 0) continue;
    SplashRecNum n = (SplashRecNum)(headdd.nZi + 1);
    SplashRecord r = {(u32)MirvakTimeNow(), (u16)zin, headdd.pileTop[0], 0, 0, 0, 0};
    errno = 0;
    bool written = WriteRecordQuiet(&r, n) && WriteSplashIndex(zin, n) == MV_OK;
    if (written) {
      headdd.nZi++;
      if (WriteCardChunkSize() != MV_OK) {
        headdd.nZi--;
        WriteSplashIndex(zin, 0);
        written = false;
      }
    }
    if (!written) {
      why = errno != 0 ? errno : EIO;
      headdd.addedZi[kept++] = (u16)zin;
      continue;
    }
    nextArray[n] = r.next;
    headdd.pileTop[0] = n;
    if (haveSoon) RemoveFromSoonArray(soon, zin);
  }
  headdd.nAdded = (uc)kept;
  if (haveSoon && headdd.nSoon > 0) WriteSoonList(soon);
  fflush(splashFile);
  if (why != 0) {
    char msg[160];
    snprintf(msg, sizeof msg, "%d character%s could not be added to the flashcards (%s).", kept, Plural((long)kept),
             strerror(why));
    DialogAck2(msg, "They will be added at the next cycle.");
    return MV_NOT_OK;
  }
  return MV_OK;
}

/* ---- Opening and creating ------------------------------------------------------------- */

/* Cuts bad links, puts orphans on the smallest pile and clears what the
** study would use unchecked as an index. True when anything changed. */
static bool
RepairSplashFile(void)
{
  bool changed = false;
  u32 n = headdd.nZi;
  std::vector<bool> seen(n + 1, false);
  u32 count[4] = {0, 0, 0, 0};
  for (int p = 0; p < 4; p++) {
    SplashRecNum prev = 0;
    SplashRecNum r = headdd.pileTop[p];
    while (r != 0) {
      if (r > n || seen[r]) {
        if (prev == 0) headdd.pileTop[p] = 0;
        else SetNext(prev, 0);
        changed = true;
        break;
      }
      seen[r] = true;
      count[p]++;
      prev = r;
      r = nextArray[r];
    }
  }
  for (SplashRecNum r = 1; r <= n; r++) {
    SplashRecord rec;
    if (seen[r] || !ReadRecordQuiet(&rec, r) || (rec.alpha & 0x80)) continue;
    int p = 0;
    for (int k = 1; k < 4; k++)
      if (count[k] < count[p]) p = k;
    rec.next = headdd.pileTop[p];
    if (WriteSplashRecord(&rec, r) != MV_OK) continue;
    nextArray[r] = rec.next;
    headdd.pileTop[p] = r;
    count[p]++;
    changed = true;
  }
  for (int p = 0; p < 4; p++)
    if (headdd.taboo[p] > n) {
      headdd.taboo[p] = 0;
      changed = true;
    }
  if (headdd.pile > 3) {
    headdd.pile = 0;
    changed = true;
  }
  if (headdd.nAdded > SPLASH_N_ADDED) {
    headdd.nAdded = SPLASH_N_ADDED;
    changed = true;
  }
  if (headdd.nSoon > SPLASH_N_SOON) {
    headdd.nSoon = SPLASH_N_SOON;
    changed = true;
  }
  /* index entries beyond the cards: an add interrupted before nZi grew */
  std::vector<uc> ix(2 * SPLASH_N_INDEX);
  if (fseek(splashFile, indexFpos, SEEK_SET) == 0 && fread(ix.data(), 1, ix.size(), splashFile) == ix.size()) {
    for (u32 i = 0; i < SPLASH_N_INDEX; i++)
      if (GetU16BE(&ix[2 * i]) > n) {
        WriteSplashIndex(SPLASH_FIRST_ZI + i, 0);
        changed = true;
      }
  }
  return changed;
}

static bool
ReadChunkHead(long at, u32 *size, char name[5])
{
  uc b[8];
  if (fseek(splashFile, at, SEEK_SET) != 0 || fread(b, 1, 8, splashFile) != 8) return false;
  *size = GetU32BE(b);
  memcpy(name, b + 4, 4);
  name[4] = '\0';
  return true;
}

/* Why the last LoadSplashFile refused its file, in words. */
static const char *loadFailure = "";

static MVStatus
refuseSplash(const char *why)
{
  loadFailure = why;
  return MV_ERR_READ;
}

static MVStatus
LoadSplashFile(void)
{
  u32 size;
  char name[5];
  uc hb[HEAD_SIZE];
  totalScore = nOnHold = 0;
  rewind(splashFile);
  if (!ReadChunkHead(0, &size, name) || strcmp(name, "LING") != 0 || size <= 176)
    return refuseSplash("it does not begin as a flashcard file does");
  if (fread(hb, 1, HEAD_SIZE, splashFile) != HEAD_SIZE) return refuseSplash("its header is cut short");
  HeadFromBytes(&headdd, hb);
  if (headdd.versionNeeded != 0) return refuseSplash("it needs a newer version of the program");
  if (headdd.recordSize < REC_SIZE) return refuseSplash("its header is damaged (the size of a card)");
  nextArray.assign((size_t)headdd.nZi + 1, 0);
  long at = 0;
  bool soon = false, indx = false;
  for (;;) {
    at += 4 + (long)size;
    if (!ReadChunkHead(at, &size, name) || size < 4) return refuseSplash("it is cut short or damaged before its cards");
    if (strcmp(name, "SOON") == 0) {
      soonFpos = at + 8;
      soon = true;
    } else if (strcmp(name, "INDX") == 0) {
      indexFpos = at + 8;
      indx = true;
      if (size < INDX_SIZE) return refuseSplash("its index of characters is cut short");
    } else if (strcmp(name, "CARD") == 0) {
      cardFpos = at + 8;
      if (!soon || !indx) return refuseSplash("its cards come before its index");
      if (size < 4u + (u32)headdd.recordSize * headdd.nZi) return refuseSplash("it holds fewer cards than its header says");
      break;
    }
    if (size > 0x7FFFFFFF - (u32)at) return refuseSplash("a part of it claims an impossible size");
  }
  for (u32 n = 1; n <= headdd.nZi; n++) {
    SplashRecord r;
    if (!ReadRecordQuiet(&r, (SplashRecNum)n)) {
      if (n == 1) return refuseSplash("its first card cannot be read");
      char msg[80];
      snprintf(msg, sizeof msg, "Warning: could only read %d records, not %d!", (int)n - 1, (int)headdd.nZi);
      DialogAck(msg);
      headdd.nZi = (u16)(n - 1);
      nextArray.resize(n);
      break;
    }
    nextArray[n] = r.next;
    totalScore += r.score;
    if (r.alpha & 0x80) nOnHold++;
  }
  if (RepairSplashFile()) {
    WriteSplashHeader();
    DialogAck("File has been repaired");
  }
  return MV_OK;
}

MVStatus
FinishOpeningSplashFile(int context)
{
  MVStatus st = LoadSplashFile();
  if (st != MV_OK) {
    /* a damaged file is an error the user sees, named with what is wrong */
    std::string what = std::string("Unable to read flashcard file ") + splashFullPath + ": " + loadFailure;
    SorryGenericError2(what.c_str(), nullptr);
    SplashClose();
    return st;
  }
  if (splashWenjian) WjSetTitle(splashWenjian, headdd.studentName);
  if (context != 1 && strcmp(headdd.studentName, "Anonymous") != 0) {
    char q[120];
    snprintf(q, sizeof q, "Are you %s?", headdd.studentName);
    MVKey answer = DialogYesNoCancel(q);
    if (answer != 'y') {
      if (answer == 'n') DialogAck2("This flashcard file is only for its owner,", headdd.studentName);
      SplashClose();
      return MV_NOT_OK;
    }
  }
  if (headdd.situation == 1) SplashQuestion();
  else IntroduceNewCycle();
  DebugOrphans(10);
  /* however it was opened (by its name, from Open Recent) or created, the
  ** file goes to the top of Open Recent */
  RecentFileData rfd;
  FillRecentFileData(&rfd, splashWenjian, splashFullPath, FF_SPLASH);
  InsertRecentFile(&rfd, 0);
  return MV_OK;
}

static void WatchFreedWenjians(void);

MVStatus
DoSplashcardFile(Wenjian *w, UUsage *, const char *path)
{
  if (splashFile != nullptr) return MV_NOT_OK;
  WatchFreedWenjians(); /* a freed window closes its file */
  snprintf(splashFullPath, sizeof splashFullPath, "%s", path);
  splashFile = MVFileOpen(path, "r+b");
  if (splashFile == nullptr) {
    std::string what = std::string(path) + ": " + strerror(errno);
    SorryGenericError2("Flashcard file could not be opened", what.c_str());
    return MV_NOT_OK;
  }
  splashWenjian = w;
  if (w) WjSetTitle(w, "Flashcards");
  return FinishOpeningSplashFile(2);
}

static bool
HasSplashExtension(const char *name)
{
  const char *dot = strrchr(name, '.');
  return dot && (strcasecmp(dot, ".mirvakfc") == 0 || strcasecmp(dot, ".mfc") == 0);
}

MVBool
IsSplashFile(FILE *f, const char *name)
{
  /* by its name: a file named so that is damaged goes to the reader, which
  ** says what is wrong with it, rather than being shown as text */
  return f != nullptr && name != nullptr && HasSplashExtension(name);
}

MVStatus
SplashCreateFile(Wenjian *w, const char *name, const char *currency, const char *path)
{
  if (splashFile != nullptr || name == nullptr || currency == nullptr || !name[0] || !currency[0]) return MV_NOT_OK;
  std::string p = path;
  if (!HasSplashExtension(p.c_str())) p += ".mirvakfc";
  if (p.size() >= sizeof splashFullPath) return MV_NOT_OK;
  SplashHead h{};
  snprintf(h.studentName, sizeof h.studentName, "%s", name);
  snprintf(h.currency, sizeof h.currency, "%s", currency);
  h.creationDate = (u32)MirvakTimeNow();
  h.recordSize = REC_SIZE;
  std::vector<uc> b(SPLASH_NEW_FILE_SIZE, 0);
  PutU32BE(&b[0], LING_SIZE);
  memcpy(&b[4], "LING", 4);
  HeadToBytes(&h, &b[8]);
  PutU32BE(&b[256], SOON_SIZE);
  memcpy(&b[260], "SOON", 4);
  PutU32BE(&b[764], INDX_SIZE);
  memcpy(&b[768], "INDX", 4);
  PutU32BE(&b[42576], 4);
  memcpy(&b[42580], "CARD", 4);
  /* written whole beside the target and renamed into place; a temporary
  ** that a killed creation of this name left holds nothing to keep */
  plat_replace_leftovers(p.c_str(), 1, nullptr, nullptr);
  if (plat_file_replace(p.c_str(), b.data(), b.size()) != MV_OK) {
    SorryGenericWarning("Cannot create flashcard file");
    return MV_NOT_OK;
  }
  snprintf(splashFullPath, sizeof splashFullPath, "%s", p.c_str());
  splashFile = MVFileOpen(p.c_str(), "r+b");
  if (splashFile == nullptr) {
    DialogAck("Unable to create file");
    return MV_NOT_OK;
  }
  splashWenjian = w;
  WatchFreedWenjians();
  MVStatus st = FinishOpeningSplashFile(1);
  if (st != MV_OK) splashWenjian = nullptr;
  return st;
}

MVStatus
SplashStudentName(char *buf, const char *fileName)
{
  FILE *f = MVFileOpen(fileName, "rb");
  if (f == nullptr) return MV_NOT_OK;
  MVStatus st = MV_NOT_OK;
  char b[58];
  if (fread(b, 1, 58, f) == 58 && memcmp(b + 4, "LING", 4) == 0) {
    memcpy(buf, b + 8, 50);
    buf[49] = '\0';
    st = MV_OK;
  }
  fclose(f);
  return st;
}

/* ---- Window text ------------------------------------------------------------------------- */

/* The UTF-8 character at s (0 at the end) and its length in bytes. */
static ZiNum
DecodeZin(const char *s, int *len)
{
  unsigned char c = (unsigned char)s[0];
  int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  ZiNum z = n == 1 ? c : (ZiNum)(c & (0x7F >> n));
  int k = 1;
  for (; k < n && s[k]; k++) z = (z << 6) | ((unsigned char)s[k] & 0x3F);
  *len = c == 0 ? 0 : k;
  return z;
}

static ZiNum
ArgZin(const char *s)
{
  int len;
  return DecodeZin(s, &len);
}

static void
Redraw(Wenjian *w)
{
  if (w) InvalidateVindo(w);
}

static void
Utf8(ZiNum zin, char out[8])
{
  int n = 0;
  if (zin < 0x80) out[n++] = (char)zin;
  else if (zin < 0x800) {
    out[n++] = (char)(0xC0 | (zin >> 6));
    out[n++] = (char)(0x80 | (zin & 0x3F));
  } else if (zin < 0x10000) {
    out[n++] = (char)(0xE0 | (zin >> 12));
    out[n++] = (char)(0x80 | ((zin >> 6) & 0x3F));
    out[n++] = (char)(0x80 | (zin & 0x3F));
  } else {
    out[n++] = (char)(0xF0 | (zin >> 18));
    out[n++] = (char)(0x80 | ((zin >> 12) & 0x3F));
    out[n++] = (char)(0x80 | ((zin >> 6) & 0x3F));
    out[n++] = (char)(0x80 | (zin & 0x3F));
  }
  out[n] = '\0';
}

void
GetZiLineAndHideZi(ZiNum zin, char *buf, size_t bufSize)
{
  char z[8];
  Utf8(zin, z);
  if (GetZiLineNoFreqApplyDictOpts(zin, buf, bufSize) != MV_OK) {
    snprintf(buf, bufSize, "? — not found in the character dictionary");
    return;
  }
  /* the headword and its later occurrences become "?", its simple or full
  ** form after "(S" or "(F" becomes "." */
  ZiNum head = 0;
  size_t i = 0, len = strlen(buf);
  while (i < len) {
    int n;
    ZiNum v = DecodeZin(buf + i, &n);
    if (v >= 0x3400 && v <= 0x9FA5) {
      bool form = i >= 2 && buf[i - 2] == '(' && (buf[i - 1] == 'S' || buf[i - 1] == 'F');
      if (head == 0) head = v;
      if (form) memset(buf + i, '.', (size_t)n);
      else if (v == head) memset(buf + i, '?', (size_t)n);
    }
    i += (size_t)n;
  }
}

static void
PromptContinue(Wenjian *w)
{
  WjPrintF("N", w, "<wow cmd='%s %s'/>continue:spacebar", "splash", "q");
}

static void
AppendScoreButton(Wenjian *w)
{
  WjPrintF("N", w, "<wow cmd='%s %s'/>score: %lu %s", "splash", "s", (unsigned long)totalScore, headdd.currency);
}

static void
AppendQuestionsRemaining(Wenjian *w)
{
  WjPrintF("N", w, "%d question%s remaining in phase %d", headdd.depth, Plural((long)headdd.depth), headdd.pile + 1);
}

static void
DidYouRemember(Wenjian *w, const char *z)
{
  WjPrintF("N", w, "<wow cmd='%s %s'/>yes:y  <wow cmd='%s %s'/>no:n  ...Did you remember %s?", "splash", "y",
           "splash", "n", z);
}

/* Writes the choices (separated by "/") as "splash m" buttons on one line. */
static size_t
MakeMulchoice(char *buf, size_t bufSize, const char *choices, int right, MVBool shuffle)
{
  std::vector<std::string> c;
  std::string all = choices;
  for (size_t at = 0; c.size() < 4 && at <= all.size();) {
    size_t slash = all.find('/', at);
    if (slash == std::string::npos) slash = all.size();
    c.push_back(all.substr(at, std::min<size_t>(slash - at, 102)));
    at = slash + 1;
  }
  std::vector<int> order(c.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = (int)i;
  if (shuffle)
    for (size_t j = 0; j + 1 < order.size(); j++)
      std::swap(order[j], order[(size_t)RandBetween((int)j, (int)order.size() - 1)]);
  std::string out;
  for (size_t k = 0; k < order.size(); k++) {
    char tag[64];
    snprintf(tag, sizeof tag, "<wow cmd='%s %s%c'/>%d.", "splash", "m", order[k] == right ? 'y' : 'n', (int)k + 1);
    out += tag + c[(size_t)order[k]] + "    ";
  }
  snprintf(buf, bufSize, "%s", out.c_str());
  return strlen(buf);
}

void
CardsMakePinyinQuestion(ZiNum zin, MVBool *testTones, CardsPinyinQuestion *q)
{
  char line[300];
  q->line.clear();
  q->nSpy = 0;
  if (GetZiLineNoFreq(zin, line, sizeof line) == MV_OK) {
    /* a character without entry comes back as itself and the not-found
    ** text, without readings */
    q->nSpy = GetZiSpy(line, 20, q->spy);
    HideZidianToplinePinyin(line, 1);
    q->line = line;
  }
  if (q->nSpy == 0) q->spy[0] = 0x1030;
  PySyl first = q->spy[0];
  int tone = SpyTone(first);
  size_t n = q->nSpy ? q->nSpy : 1;
  if (tone >= 1 && tone <= 4 && !TwoTones(q->spy, n)) *testTones = !*testTones;
  else *testTones = 0;
  char py[64];
  if (*testTones) {
    for (int t = 1; t <= 4; t++) {
      SpyPy(py, SpySetTone(first, t));
      q->choices[t - 1] = py;
    }
    q->nChoices = 4;
    q->right = tone - 1;
    q->shuffle = false;
    return;
  }
  SpyPy(py, first);
  q->choices[0] = py;
  q->nChoices = 1;
  for (int k = 0; k < 3; k++) {
    PySyl r;
    int guard = 0;
    do r = RandomSpy();
    while (SpyLikeList(r, q->spy, n) && ++guard < 100);
    SpyPy(py, SpySetTone(r, tone));
    q->choices[q->nChoices++] = py;
  }
  q->right = 0;
  q->shuffle = true;
}

/* Phase 3: pick the reading for the character's line with its pinyin
** hidden; a character without line or readings gets phase 1's question.
** Returns false when it did not ask. */
static MVBool splashTestTones;

static bool
SplashMQPY(Wenjian *w, ZiNum zin)
{
  CardsPinyinQuestion q;
  MVBool was = splashTestTones;
  CardsMakePinyinQuestion(zin, &splashTestTones, &q);
  if (q.nSpy == 0) {
    splashTestTones = was;
    return false;
  }
  WjAppendWithNewline(w, q.line.c_str());
  std::string choices;
  for (int i = 0; i < q.nChoices; i++) choices += (i ? "/" : "") + q.choices[i];
  char buf[512];
  MakeMulchoice(buf, sizeof buf, choices.c_str(), q.right, q.shuffle ? 1 : 0);
  WjAppendWithNewline(w, buf);
  NoteMultipleCorrectPronunciationsOneRightChoice(w, zin, (int)q.nSpy);
  return true;
}

/* Phase 1: pick the character for its hidden dictionary line. */
static void
SplashMZQ(Wenjian *w)
{
  SplashRecNum ids[4];
  int n = 0, p = headdd.pile & 3;
  std::vector<SplashRecNum> walk;
  for (int k = 0; k < 4; k++) {
    std::vector<SplashRecNum> v = Pile((p + k) & 3);
    walk.insert(walk.end(), v.begin(), v.end());
  }
  for (size_t i = 0; i < walk.size() && n < 4; i++) ids[n++] = walk[i];
  std::string choices;
  for (int i = 0; i < n; i++) {
    SplashRecord r;
    char z[8];
    if (!ReadRecordQuiet(&r, ids[i])) continue;
    Utf8(r.unicode, z);
    if (!choices.empty()) choices += '/';
    choices += z;
  }
  char line[512], buf[512];
  int zin = CurrentSplashZin();
  GetZiLineAndHideZi((ZiNum)(zin < 0 ? 0 : zin), line, sizeof line);
  WjAppendWithNewline(w, line);
  MakeMulchoice(buf, sizeof buf, choices.c_str(), 0, 1);
  WjAppendWithNewline(w, buf);
}

void
SplashQuestion(void)
{
  Wenjian *w = splashWenjian;
  if (w == nullptr || splashFile == nullptr) return;
  WjWipe(w);
  if (headdd.pileTop[headdd.pile & 3] == 0 && headdd.depth != 0) {
    ReallySorryGenericWarning("Reached bottom of flashcard pile before expected.", &stopBottom);
    headdd.depth = 0;
  }
  DebugOrphans(30);
  if (headdd.depth == 0) {
    if (headdd.pile >= 3) {
      headdd.situation = 0;
      WriteSplashHeader();
      IntroduceNewCycle();
      return;
    }
    headdd.taboo[headdd.pile] = 0;
    headdd.pile++;
    FindDepth();
    SplashShuffle();
    WriteSplashHeader();
  }
  int zin = CurrentSplashZin();
  char z[8];
  Utf8((ZiNum)(zin < 0 ? '?' : zin), z);
  char line[512];
  switch (headdd.pile & 3) {
  case 2:
    if (zin >= 0 && SplashMQPY(w, (ZiNum)zin)) break;
    SplashMZQ(w); /* without readings, phase 1's question */
    break;
  case 0:
    SplashMZQ(w);
    break;
  case 1:
    WjPrintF("N", w, "<wow cmd='%s %s'/>continue:spacebar", "splash", "e");
    for (int row = 1; row <= 2; row++) WjPrintF("N", w, " <big row='%d/2' zi='%s'>", row, z);
    WjAppendWithNewline(w, "What is this character? Try to remember before continuing.");
    plat_flush_input();
    break;
  case 3:
    WjPrintF("N", w, "<wow cmd='%s %s'/>continue:spacebar", "splash", "d");
    GetZiLineAndHideZi((ZiNum)(zin < 0 ? 0 : zin), line, 300);
    WjAppendWithNewline(w, line);
    WjAppendWithNewline(w, "Write the character (on paper, or with the 'brush' tool) before continuing.");
    plat_flush_input();
    break;
  }
  Redraw(w);
}

static const char *
Praise(u32 cycle)
{
  static const char *const p[6] = {"Good work", "Well done", "Excellent", "Splendid", "很好", "非常好"};
  return p[cycle % 6];
}

void
IntroduceNewCycle(void)
{
  Wenjian *w = splashWenjian;
  if (w == nullptr) return;
  WjWipe(w);
  WjPrintF("N", w, "Dear %s,", headdd.studentName);
  if (headdd.cycle > 0)
    WjPrintF("N", w, "%s! You've finished %lu cycle%s, you've studied %lu characters, and you've earned %lu %s.",
             Praise(headdd.cycle), (unsigned long)headdd.cycle, Plural((long)headdd.cycle), (unsigned long)headdd.nZi,
             (unsigned long)totalScore, headdd.currency);
  else {
    WjAppendWithNewline(w, "Welcome to Flashcards!");
    WjAppendWithNewline(w, "The first thing to do is choose some characters to learn.");
    WjAppendWithNewline(w, "You need to start with at least 8 characters.");
  }
  int nAdded = std::min<int>(headdd.nAdded, SPLASH_N_ADDED);
  if (nAdded > 0) {
    WjPrintF("N", w, "You've added the following %d new character%s:", nAdded, Plural((long)nAdded));
    std::string s;
    for (int i = 0; i < nAdded; i++) {
      char z[8];
      Utf8(headdd.addedZi[i], z);
      s += z;
    }
    WjAppendWithNewline(w, s.c_str());
    if (nAdded == SPLASH_N_ADDED) {
      WjAppendWithNewline(w, "(Can't add more new characters until next cycle.)");
      WjPrintF("N", w, "<wow cmd='%s %s'/>cancel additions (start over)", "splash", "x");
    } else {
      WjPrintF("N", w, "<wow cmd='%s %s'/>add more new characters   <wow cmd='%s %s'/>cancel additions (start over)",
               "splash", "a", "splash", "x");
    }
  } else {
    WjPrintF("N", w, "<wow cmd='%s %s'/>add new characters", "splash", "a");
  }
  if (headdd.nZi > 0 || nAdded >= 8) WjPrintF("N", w, "<wow cmd='%s %s'/>begin next cycle", "splash", "b");
  if (headdd.nZi > 0) AppendScoreButton(w);
  if (nAdded < SPLASH_N_ADDED) {
    u16 soon[SPLASH_N_SOON];
    if (headdd.nSoon > 0 && ReadSoonList(soon) == MV_OK) {
      WjPrintF("N", w, "Your 'soon' list contains the following %d character%s:", headdd.nSoon,
               Plural((long)headdd.nSoon));
      std::string s;
      for (int i = 0; i < headdd.nSoon; i++) {
        char z[8];
        Utf8(soon[i], z);
        s += z;
      }
      WjAppendWithNewline(w, s.c_str());
    }
    if (headdd.nSoon <= 7) {
      FILE *f = OpenMirvakFile(TEXTPATH, "newhanzi.mirvak", "rb", nullptr, 0);
      std::string s;
      int found = 0;
      if (f) {
        char line[4096];
        while (found < 12 && fgets(line, sizeof line, f)) {
          for (size_t i = 0; line[i] && found < 12;) {
            int n;
            ZiNum z = DecodeZin(line + i, &n);
            if (z >= SPLASH_FIRST_ZI && z <= SPLASH_LAST_ZI && GetSplashRecNum(z) == 0 && !InAddList(z) &&
                s.find(std::string(line + i, (size_t)n)) == std::string::npos) {
              s.append(line + i, (size_t)n);
              found++;
            }
            i += (size_t)n;
          }
        }
        fclose(f);
      }
      if (found > 0) {
        WjAppendWithNewline(w, "Here are some characters you might like to learn:");
        WjAppendWithNewline(w, s.c_str());
      }
      WjPrintF("N", w, "<a href='%s'></a>%s", "newhanzi.mirvak", "newhanzi.mirvak");
      WjPrintF("N", w, "<a href='%s'></a>%s", "mostused.mirvak", "mostused.mirvak");
    }
  }
  if (headdd.cycle > 0) WjPrintF("N", w, "<wow cmd='%s %s'/>sort or shuffle cards...", "splash", "r");
  Redraw(w);
  DebugOrphans(20);
}

void
SplashAddNewCharactersDialogCallback(const char *text)
{
  if (text == nullptr || splashFile == nullptr) return;
  int studied = 0;
  for (const char *p = text; *p;) {
    int n;
    ZiNum z = DecodeZin(p, &n);
    p += n;
    if (z < SPLASH_FIRST_ZI || z > SPLASH_LAST_ZI) continue;
    if (GetSplashRecNum(z) != 0) studied++;
    else if (!InAddList(z)) {
      if (headdd.nAdded >= SPLASH_N_ADDED) break;
      headdd.addedZi[headdd.nAdded++] = (u16)z;
    }
  }
  if (studied > 0) {
    char msg[80];
    snprintf(msg, sizeof msg, "You've studied %d of those characters before", studied);
    DialogAck(msg);
  }
  WriteSplashHeader();
  IntroduceNewCycle();
}

static void
SplashBeginCycle(void)
{
  if (headdd.nAdded > 0) ReallyAddNew(); /* leaves what it could not add */
  headdd.cycle++;
  headdd.situation = 1;
  headdd.pile = 0;
  FindDepth();
  SplashShuffle();
  WriteSplashHeader();
  SplashQuestion();
}

static void
SplashSort(int d)
{
  for (int p = 0; p < 4; p++) {
    std::vector<SplashRecNum> v = Pile(p);
    std::vector<std::pair<int, SplashRecNum>> keyed;
    for (SplashRecNum r : v) keyed.push_back({d == 4 || d == 5 ? RecordScore(r) : r, r});
    if (d == 1)
      for (size_t i = 0; i + 1 < v.size(); i++) std::swap(v[i], v[(size_t)RandBetween((int)i, (int)v.size() - 1)]);
    else if (d >= 2 && d <= 5) {
      bool up = d == 2 || d == 4;
      std::stable_sort(keyed.begin(), keyed.end(),
                       [up](const auto &a, const auto &b) { return up ? a.first < b.first : a.first > b.first; });
      for (size_t i = 0; i < v.size(); i++) v[i] = keyed[i].second;
    }
    RelinkPile(p, v);
  }
  WriteSplashHeader();
  if (headdd.situation == 1) SplashQuestion();
  else IntroduceNewCycle();
}

static void
SplashMulchoice(char letter)
{
  Wenjian *w = splashWenjian;
  if (letter == 'n') {
    plat_beep();
    if (!(headdd.flags & 1)) {
      headdd.flags |= 1;
      WriteSplashHeader();
    }
    return;
  }
  int zin = CurrentSplashZin();
  WjWipe(w);
  char line[512];
  if (zin >= 0 && GetZiLineNoFreqApplyDictOpts((ZiNum)zin, line, sizeof line) == MV_OK) WjAppendWithNewline(w, line);
  if (headdd.flags & 1) {
    headdd.flags &= (uc)~1;
    SplashWrong();
    WriteSplashHeader();
  } else {
    SplashRight();
  }
  WjHighlightZero(w);
  PromptContinue(w);
  AppendScoreButton(w);
  AppendQuestionsRemaining(w);
  Redraw(w);
}

/* ---- Records, scores and lists --------------------------------------------------------------- */

static void
AppendWhoExplanation(Wenjian *w)
{
  const char *slash = strrchr(splashFullPath, '/');
  std::string folder = slash ? std::string(splashFullPath, (size_t)(slash - splashFullPath)) : "";
  WjAppendWithNewline(w, "Your flashcard information is stored in the file:");
  WjAppendWithNewline(w, slash ? slash + 1 : splashFullPath);
  WjAppendWithNewline(w, "in the location:");
  WjAppendWithNewline(w, folder.c_str());
  WjAppendWithNewline(w, "If you'd like, you can rename, move, copy or delete the file -- but not while Mirvak has it "
                         "open. Close the flashcard window or quit Mirvak before doing anything with the file outside "
                         "of Mirvak.");
}

static const char *
Ordinal(int n)
{
  int h = n % 100;
  if (h >= 11 && h <= 13) return "th";
  switch (n % 10) {
  case 1: return "st";
  case 2: return "nd";
  case 3: return "rd";
  default: return "th";
  }
}

MVStatus
FillStudyInfo(Wenjian *w, ZiNum zin, MVBool afterScoreChange)
{
  if (splashFile == nullptr) return MV_NOT_OK;
  char z[8];
  Utf8(zin, z);
  WjWipe(w);
  WjHighlightZero(w);
  SplashRecNum n = GetSplashRecNum(zin);
  if (n != 0) {
    SplashRecord r;
    if (ReadSplashRecord(&r, n) != MV_OK) return MV_NOT_OK;
    WjPrintF("N", w, "%s: your score for %s is %d %s.", headdd.studentName, z, r.score, headdd.currency);
    if (afterScoreChange)
      WjAppendWithNewline(w, "(Other windows on the screen haven't been re-written to show the new score, but it has "
                             "taken effect.)");
    WjPrintF("N", w, "%s was the %d%s character added to your flashcard file.", z, n, Ordinal(n));
    struct tm tm;
    char when[100] = "";
    if (MirvakLocalTime(r.date, &tm) == MV_OK) strftime(when, sizeof when, "%A %B %d, %Y, %I:%M %p", &tm);
    WjPrintF("N", w, "%s flashcard appeared most recently %s.", z, when);
    WjPrintF("N", w, "<wow cmd='%s %s%s'/>edit score for %s (\"cheat\")", "splash", "f", z, z);
    if (r.alpha & 0x80) {
      WjPrintF("N", w, "You have put %s on hold, so it will not appear in flashcards until you take it off hold.", z);
      WjPrintF("N", w, "<wow cmd='%s %s%s'/>take %s off hold (let %s appear in flashcards)", "splash", "H", z, z, z);
    } else {
      WjPrintF("N", w, "<wow cmd='%s %s%s'/>put %s on hold (prevent %s from appearing in flashcards)", "splash", "H", z,
               z, z);
    }
    AppendWhoExplanation(w);
  } else {
    WjAppendWithNewline(w, "No score yet.");
    u16 soon[SPLASH_N_SOON];
    bool inSoon = false;
    if (ReadSoonList(soon) == MV_OK)
      for (int i = 0; i < headdd.nSoon && !inSoon; i++) inSoon = soon[i] == zin;
    if (inSoon) {
      WjPrintF("N", w, "%s is in your 'soon' list.", z);
      WjPrintF("N", w, "<wow cmd='%s %s%s'/>remove %s from 'soon' list", "splash", "zap", z, z);
    } else {
      WjPrintF("N", w, "<wow cmd='%s %s%s'/>study %s soon", "splash", "z", z, z);
    }
  }
  return MV_OK;
}

MVStatus
DoUseStudyRecord(Wenjian *w)
{
  const char *arg = UUArg(WjUse(w), 1);
  if (splashFile == nullptr || arg == nullptr) return MV_NOT_OK;
  ZiNum zin = ArgZin(arg);
  if (zin < SPLASH_FIRST_ZI || zin > SPLASH_LAST_ZI) return MV_NOT_OK;
  char z[8];
  Utf8(zin, z);
  WjSetTitlePrintF(w, "Flashcard record for %s", z);
  return FillStudyInfo(w, zin, 0);
}

/* Puts the card on hold, or takes it off. */
static void
SplashHold(Wenjian *recordWindow, ZiNum zin)
{
  SplashRecNum n = GetSplashRecNum(zin);
  SplashRecord r;
  if (n == 0 || ReadSplashRecord(&r, n) != MV_OK) return;
  bool askNext = false;
  if (r.alpha & 0x80) {
    if (nOnHold > 0) nOnHold--;
    r.alpha &= 0x7F;
    int p = (headdd.pile + 1) & 3;
    r.next = headdd.pileTop[p];
    headdd.pileTop[p] = n;
  } else {
    if ((u32)headdd.nZi - nOnHold <= 8) {
      DialogAck("Too few characters to put any on hold");
      return;
    }
    for (int p = 0; p < 4; p++) {
      std::vector<SplashRecNum> v = Pile(p);
      auto it = std::find(v.begin(), v.end(), n);
      if (it == v.end()) continue;
      if (it == v.begin() && p == (headdd.pile & 3)) {
        if (headdd.depth > 0) headdd.depth--;
        askNext = headdd.situation == 1;
      }
      if (headdd.taboo[p] == n) headdd.taboo[p] = it + 1 != v.end() ? *(it + 1) : 0;
      v.erase(it);
      RelinkPile(p, v);
      break;
    }
    nOnHold++;
    r.alpha |= 0x80;
    r.next = 0;
  }
  if (WriteSplashRecord(&r, n) != MV_OK) return;
  nextArray[n] = r.next;
  if (recordWindow) {
    FillStudyInfo(recordWindow, zin, 0);
    Redraw(recordWindow);
  }
  WriteSplashHeader();
  if (askNext) SplashQuestion();
}

void
SplashEditScoreDialogCallback(Wenjian *recordWindow, ZiNum zin, const char *text)
{
  if (text == nullptr || splashFile == nullptr) return;
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  SplashRecNum n = GetSplashRecNum(zin);
  SplashRecord r;
  if (end == text || v < 1 || v > 100 || n == 0 || ReadSplashRecord(&r, n) != MV_OK) return;
  totalScore = totalScore - r.score + (u32)v;
  r.score = (uc)v;
  if (WriteSplashRecord(&r, n) != MV_OK) return;
  if (recordWindow) FillStudyInfo(recordWindow, zin, 1);
}

static void
SplashStudySoon(Wenjian *recordWindow, const char *arg, bool zap)
{
  while (*arg == ' ') arg++;
  ZiNum zin = ArgZin(arg);
  if (splashFile == nullptr || zin < SPLASH_FIRST_ZI || zin > SPLASH_LAST_ZI) return;
  if (!zap && headdd.nSoon >= SPLASH_N_SOON) {
    DialogAck("Your 'soon' list is full (250 characters)");
    return;
  }
  u16 soon[SPLASH_N_SOON];
  if (headdd.nSoon > 0 && ReadSoonList(soon) != MV_OK) return;
  if (zap) RemoveFromSoonArray(soon, zin);
  else soon[headdd.nSoon++] = (u16)zin;
  if (headdd.nSoon > 0) WriteSoonList(soon);
  WriteSplashHeader();
  if (recordWindow) {
    FillStudyInfo(recordWindow, zin, 0);
    Redraw(recordWindow);
  }
  if (headdd.situation == 0) IntroduceNewCycle();
}

void
SplashScore(void)
{
  Wenjian *w = splashWenjian;
  if (w == nullptr) return;
  WjWipe(w);
  PromptContinue(w);
  WjPrintF("N", w, "%s: your total score is %lu %s", headdd.studentName, (unsigned long)totalScore, headdd.currency);
  WjPrintF("N", w, "<wow cmd='%s %s'/>list all characters -- <wow cmd='%s %s'/>concisely", "splash", "$a", "splash",
           "$c");
  int band[10] = {0};
  for (SplashRecNum n = 1; n <= headdd.nZi; n++) {
    SplashRecord r;
    if (!ReadRecordQuiet(&r, n)) break;
    /* a damaged file's scores above 100 count in the last band */
    if (r.score > 0) band[std::min(9, (r.score - 1) / 10)]++;
  }
  for (int i = 0; i < 10; i++)
    if (band[i] > 0)
      WjPrintF("N", w, "<wow cmd='%s %s%d'/>%d character%s in range %d to %d %s", "splash", "$", i, band[i],
               Plural((long)band[i]), 10 * i + 1, 10 * i + 10, headdd.currency);
  WjPrintF("N", w, "<wow cmd='%s %s'/>change score to something different from %s", "splash", "g", headdd.currency);
  WjPrintF("N", w, "<wow cmd='%s %s'/>change name to something different from %s", "splash", "h",
           headdd.studentName);
  AppendWhoExplanation(w);
  Redraw(w);
}

void
AppendSplashListCat(Wenjian *w, const char *arg)
{
  WjAppendWithNewline(w, headdd.studentName);
  bool all = arg[0] == 'a', concise = arg[0] == 'c';
  int lo = 0, hi = 100;
  if (!all && !concise) {
    int d = atoi(arg);
    if (d < 0 || d > 9) return;
    lo = 10 * d + 1;
    hi = 10 * d + 10;
  }
  int count = 0;
  unsigned long sum = 0;
  std::string line;
  for (SplashRecNum n = 1; n <= headdd.nZi; n++) {
    SplashRecord r;
    if (!ReadRecordQuiet(&r, n)) break;
    if (r.score < lo || r.score > hi) continue;
    count++;
    sum += r.score;
    char z[8];
    Utf8(r.unicode, z);
    if (concise) {
      if (line.size() + strlen(z) < 255) line += z;
      if (n % 16 == 0) {
        WjAppendWithNewline(w, line.c_str());
        line.clear();
      }
    } else {
      WjPrintF("N", w, "<wow cmd='%s %s' gloss='press to see flashcard record for %s' />%s %d %s%s", "study", z, z, z,
               r.score, headdd.currency, (r.alpha & 0x80) ? " (on hold)" : "");
    }
  }
  if (concise && !line.empty()) WjAppendWithNewline(w, line.c_str());
  if (!concise)
    WjPrintF("N", w, "%d character%s in range %d to %d %s; total %lu %s for characters in this range.", count,
             Plural((long)count), lo, hi, headdd.currency, sum, headdd.currency);
}

/* Sets the header text field (name or currency) from a dialog's text, then
** shows the score page again; cancel or an empty text changes nothing. */
static void
SetHeaderText(char *field, size_t size, const char *text)
{
  if (text == nullptr || text[0] == '\0' || splashFile == nullptr) return;
  memset(field, 0, size);
  snprintf(field, size, "%s", text);
  WriteSplashHeader();
  SplashScore();
}

void
SplashNamePleaseDialogCallback(const char *text)
{
  SetHeaderText(headdd.studentName, sizeof headdd.studentName, text);
}

void
SplashChoosePaymentDialogCallback(const char *text)
{
  SetHeaderText(headdd.currency, sizeof headdd.currency, text);
}

/* ---- Known characters ----------------------------------------------------------------------- */

void
LoadOmitHanziWenjian(void)
{
  CloseOmitHanziWenjian();
  FILE *f = OpenMirvakFile(TEXTPATH, "known-hanzi.mirvak", "rb", nullptr, 0);
  if (f == nullptr) return;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  omitHanziWenjian = CardsDocFromString(s);
}

void
CloseOmitHanziWenjian(void)
{
  WjFreeAndNullify(&omitHanziWenjian);
}

MVBool
StudiedAllBefore(const ZiNum *zin, size_t count)
{
  if (splashWenjian != nullptr && splashFile != nullptr) {
    for (size_t i = 0; i < count; i++)
      if (GetSplashRecNum(zin[i]) == 0 && !InAddList(zin[i])) return 0;
    return 1;
  }
  if (omitHanziWenjian == nullptr) return 0;
  std::string text = CardsDocBytes(omitHanziWenjian);
  for (size_t i = 0; i < count; i++) {
    char z[8];
    Utf8(zin[i], z);
    if (text.find(z) == std::string::npos) return 0;
  }
  return 1;
}

/* ---- One-line dialogs ----------------------------------------------------------------------- */

/* The dialogs of this module, one open at a time (opening one closes the
** one before, whose callback then reports a cancel). What each callback
** needs waits here; a window freed meanwhile is forgotten by the hook. */
enum SplashAsking { ASK_NONE, ASK_NAME, ASK_CURRENCY, ASK_NEW_NAME, ASK_NEW_CURRENCY, ASK_ADD, ASK_SCORE };
static struct {
  SplashAsking what;
  Wenjian *w;            /* the window the answer goes to (creation, score), or null */
  ZiNum zin;             /* the character of a score change */
  char name[50];         /* creation: the student name given */
} asking;

static void
LearnForgetFreedWenjian(Wenjian *w)
{
  if (w != nullptr && w == asking.w) asking.w = nullptr;
  if (w != nullptr && w == splashWenjian) SplashClose();
}

static const PlatFileFilter splashFilters[] = {{"Mirvak flashcard files (*.mirvakfc)", "*.mirvakfc"}};

/* The last step of creating a file: its name, then the file itself in the
** window that asked. Cancelled: nothing is created. */
static void
CreateNamedFile(Wenjian *w, const char *currency)
{
  char path[512];
  if (GetMirvakPath(path, sizeof path, FLASHPATH) != MV_OK) path[0] = '\0';
  size_t len = strlen(path);
  snprintf(path + len, sizeof path - len, "%s.mirvakfc", asking.name);
  int filter = 0;
  MVStatus st = MirdowsChooseFile(PLAT_FILE_SAVE, "Save As", splashFilters, 1, &filter, "mirvakfc", path, sizeof path);
  if (st == MV_ERR_BUF_TOO_SMALL) DialogAck("The chosen file's name is too long.");
  if (st != MV_OK || path[0] == '\0') return;
  if (SplashCreateFile(w, asking.name, currency, path) != MV_OK) return;
  UUChangeNum(w, UU_SPLASH);
}

static void AskLine(SplashAsking what, Wenjian *w, const char *prompt, const char *longPrompt, const char *text);

static void
WatchFreedWenjians(void)
{
  static MVBool hooked;
  if (!hooked) hooked = WjFreeingHookRegister(LearnForgetFreedWenjian) == MV_OK;
}

static void
SplashDialogDone(MVStatus status, const char *text, void *)
{
  SplashAsking what = asking.what;
  Wenjian *w = asking.w;
  asking.what = ASK_NONE;
  asking.w = nullptr;
  if (status != MV_OK || text == nullptr || text[0] == '\0') return; /* during creation: it ends */
  switch (what) {
  case ASK_NAME: SplashNamePleaseDialogCallback(text); break;
  case ASK_CURRENCY: SplashChoosePaymentDialogCallback(text); break;
  case ASK_ADD: SplashAddNewCharactersDialogCallback(text); break;
  case ASK_SCORE: SplashEditScoreDialogCallback(w, asking.zin, text); break;
  case ASK_NEW_NAME:
    if (w == nullptr || splashFile != nullptr) break;
    snprintf(asking.name, sizeof asking.name, "%s", text);
    AskLine(ASK_NEW_CURRENCY, w, "How do you wish to keep score:", "        points?  dollars?  flowers?  ...?", "points");
    break;
  case ASK_NEW_CURRENCY:
    if (w != nullptr && splashFile == nullptr) CreateNamedFile(w, text);
    break;
  default: break;
  }
}

static void
AskLine(SplashAsking what, Wenjian *w, const char *prompt, const char *longPrompt, const char *text)
{
  static RoverDialog rover; /* copied by the dialog when it opens */
  WatchFreedWenjians();
  RoverInitialize(&rover);
  rover.prompt = prompt;
  rover.longPrompt = longPrompt;
  rover.defaultValue = text;
  rover.convert = 1;
  rover.v = w ? WjVindo(w) : nullptr;
  rover.callback = SplashDialogDone;
  RoverEdit(&rover); /* closes a dialog still open, which reports first */
  asking.what = what;
  asking.w = w;
}

/* ---- Commands ------------------------------------------------------------------------------- */


MVStatus
Splashomatic(Wenjian *w, const char *arg)
{
  if (arg == nullptr || arg[0] == '\0') return MV_NOT_OK;
  if (w) WjHighlightZero(w);
  switch (arg[0]) {
  case 'H': SplashHold(w, ArgZin(arg + 1)); return MV_OK;
  case 'f': {
    /* the score dialog; its callback does the work */
    ZiNum zin = ArgZin(arg + 1);
    SplashRecNum n = splashFile ? GetSplashRecNum(zin) : 0;
    SplashRecord r;
    if (n == 0 || ReadSplashRecord(&r, n) != MV_OK) return MV_OK;
    char score[8];
    snprintf(score, sizeof score, "%u", (unsigned)r.score);
    AskLine(ASK_SCORE, w, "New score (between 1 and 100):", nullptr, score);
    asking.zin = zin;
    return MV_OK;
  }
  case 'z':
    SplashStudySoon(w, strncmp(arg, "zap", 3) == 0 ? arg + 3 : arg + 1, strncmp(arg, "zap", 3) == 0);
    return MV_OK;
  case 'c':
    /* creation asks for the name, the reward word and the file in turn */
    if (splashFile == nullptr && w != nullptr) AskLine(ASK_NEW_NAME, w, "Student name:", nullptr, "");
    return MV_OK;
  default: break;
  }
  if (w == nullptr || w != splashWenjian || splashFile == nullptr) return MV_OK;
  switch (arg[0]) {
  case 'q': SplashQuestion(); break;
  case 'm': SplashMulchoice(arg[1]); break;
  case 'e': {
    int zin = CurrentSplashZin();
    char z[8];
    Utf8((ZiNum)(zin < 0 ? '?' : zin), z);
    WjWipe(w);
    DidYouRemember(w, z);
    AppendScoreButton(w);
    AppendQuestionsRemaining(w);
    Redraw(w);
    /* the answer: the character's entry, directly below */
    if (zin >= 0) OpenHanziWindowForFlashcardAnswer(WjVindo(w), (ZiNum)zin);
    break;
  }
  case 'd': {
    int zin = CurrentSplashZin();
    /* the entry below is closed; written with the brush tool while it was
    ** open: right at once */
    if (zin >= 0 && RemoveFlashcardHanziDefinitionWindow(w, (ZiNum)zin) == MV_OK &&
        MostRecentlyWrittenZin() == (ZiNum)zin) {
      WjWipe(w);
      SplashRight();
      SplashQuestion();
      break;
    }
    char z[8], line[300];
    Utf8((ZiNum)(zin < 0 ? '?' : zin), z);
    WjWipe(w);
    DidYouRemember(w, z);
    if (zin >= 0 && GetZiLineNoFreqApplyDictOpts((ZiNum)zin, line, sizeof line) == MV_OK)
      WjAppendWithNewline(w, line);
    WjPrintF("N", w, " <big row='%d/2' zi='%s'>", 1, z);
    WjPrintF("N", w, " <big row='%d/2' zi='%s'>\t<wow cmd='%s %s'/>stroke %s (%d strokes)  <skdig zi='%s'>", 2, z,
             "stroke", z, z, (int)GetStrokeCountFromZinVar(zin < 0 ? 0 : (ZiNum)zin, 0), z);
    WjAppendWithNewline(w, nullptr);
    WjAppendWithNewline(w, nullptr);
    AppendScoreButton(w);
    AppendQuestionsRemaining(w);
    Redraw(w);
    break;
  }
  case 'y':
  case 'n': {
    int zin = CurrentSplashZin();
    if (zin >= 0) RemoveFlashcardHanziDefinitionWindow(w, (ZiNum)zin);
    WjWipe(w);
    if (arg[0] == 'y') SplashRight();
    else SplashWrong();
    SplashQuestion();
    break;
  }
  case 'x':
    headdd.nAdded = 0;
    WriteSplashHeader();
    IntroduceNewCycle();
    break;
  case 'b': SplashBeginCycle(); break;
  case 'r':
    WjWipe(w);
    WjAppendWithNewline(w, "Sort or shuffle all cards, determining approximately the order in which they will be "
                           "presented:");
    {
      static const char *const labels[] = {"Shuffle in random order",
                                           "Sort in same order as cards were added (oldest soonest)",
                                           "Sort in reverse order as cards were added (newest soonest)",
                                           "Sort by score (lowest scores soonest)",
                                           "Sort by score (highest scores soonest)"};
      for (int i = 0; i < 5; i++) WjPrintF("N", w, "<wow cmd='%s %s%d'/>%s", "splash", "R", i + 1, labels[i]);
      WjPrintF("N", w, "<wow cmd='%s %s'/>%s", "splash", "q", "Cancel (do not sort or shuffle)");
    }
    Redraw(w);
    break;
  case 'R': SplashSort(arg[1] - '0'); break;
  case 's': SplashScore(); break;
  case '$': {
    Wenjian *list = OpenUntitledFileWindow();
    if (list) {
      WjSetTitle(list, "Score");
      AppendSplashListCat(list, arg + 1);
    }
    break;
  }
  case 'a':
    AskLine(ASK_ADD, w, "New characters to study (12 max) (you can Grab any",
            "character on the screen now by clicking on it):", "");
    break;
  case 'g':
    AskLine(ASK_CURRENCY, w, "How do you wish to keep score:", "        points?  dollars?  flowers?  ...?", "points");
    break;
  case 'h': AskLine(ASK_NAME, w, "Student name:", nullptr, headdd.studentName); break;
  default: break;
  }
  return MV_OK;
}

MVStatus
HandleSplashKey(MVKey key)
{
  if (splashWenjian == nullptr || splashFile == nullptr) return MV_NOT_OK;
  std::string cmd = CardsKeyButton(splashWenjian, "splash", 8, key, "deq");
  if (cmd.size() < 7) return MV_NOT_OK;
  if (cmd.size() - 7 >= 19) {
    SorryGenericWarning("HandleSplashKey failure");
    return MV_NOT_OK;
  }
  CardsReadyWindowForKey(splashWenjian);
  Splashomatic(splashWenjian, cmd.c_str() + 7);
  return MV_OK;
}
