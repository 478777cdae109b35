/*
** ch_hole.cpp: free space (holes) inside record files.
**
** Dictionary editing replaces and deletes records; the space they leave is
** kept as holes so that a later record can use it again. This module chooses
** where a new record goes (H_emptyrec) and gives a record's space back
** (H_add_hole, or H_free_record, which first makes sure that no key still
** names the record), merging it with the holes right before and after it. It
** leans on ch_dbrec for length fields and on ch_tree for the index.
**
** A hole of S bytes at offset P:
**   in the record file   the length field -S (ch_dbrec) and S zero bytes;
**                        its extent is S + 2 (S + 6 from 32,768 on)
**   in the index         FE P(u32)            item S   (unique)
**                        FF S(u16)            item P   (S < 32,768; duplicates)
**                        FF 80 S(u32)         item P   (larger sizes)
** Ordinary keys begin with lower bytes, so the size keys come last and the
** index's last entry is the largest hole. Holes handed out or made by
** merging are 1..HOLE_MAX_SIZE bytes, so they have 2-byte length fields.
**
** The file and the index are kept from ever claiming more than the other
** holds: a hole is written into the file before its keys are added, and its
** keys are deleted before its space is used; zero bytes are written before
** the length field that makes them a hole; a pair of key changes that fails
** half-way is undone. A failure can thus leave free space that no key
** names (lost until the file is rebuilt), but never a key naming space that
** is not a hole of that size.
*/
#include "base/ch_hole.h"

#include <cstring>

#include "mirvak_bytes.h"
#include "base/ch_dbrec.h"
#include "base/ch_tree.h"

/* The reason of the last failure (HOLE_ERR_*). */
static int hole_errno;

/* A hole as its offset key names it. */
typedef struct Hole {
  Rec_Ptr ptr; /* 0: none */
  Rec_Len len;
} Hole;

static int
fail(int err)
{
  hole_errno = err;
  return -1;
}

/* Bytes a hole or record of len bytes takes in the file, field included. */
static i64
extentOf(Rec_Len len)
{
  return (i64)len + DbRecLengthFieldSize(len);
}

int
H_mk_offset_key(uc *key, Rec_Ptr ptr)
{
  key[0] = HOLE_OFFSET_KEY;
  PutU32BE(key + 1, (u32)ptr);
  return HOLE_OFFSET_KEY_LEN;
}

int
H_mk_size_key(uc *key, Rec_Len len)
{
  key[0] = HOLE_SIZE_KEY;
  if (len >= 0 && len < 32768) {
    PutU16BE(key + 1, (u16)len);
    return 3;
  }
  key[1] = 0x80;
  PutU32BE(key + 2, (u32)len);
  return 6;
}

/* The key under the tree's cursor into key (cap bytes); its length, or -1
** when there is none or it is longer than cap. */
static int
cursorKey(MirvakTree *tree, uc *key, int cap)
{
  MVTreeKeyLen len = TreeKeyLength(tree);
  if (len == 0 || len > cap) return -1;
  uc buf[HOLE_SIZE_KEY_MAX_LEN + 1];
  if (MirvakTreeKey(tree, buf, sizeof buf) != 1) return -1;
  std::memcpy(key, buf, len);
  return len;
}

/* The hole whose offset key is under the cursor; {0, 0} when the cursor is
** not on an offset key. */
static Hole
H_rd_hole_info(MirvakTree *tree)
{
  Hole h = {0, 0};
  uc key[HOLE_SIZE_KEY_MAX_LEN];
  MirvakItem item = 0;
  if (cursorKey(tree, key, sizeof key) == HOLE_OFFSET_KEY_LEN && key[0] == HOLE_OFFSET_KEY &&
      MirvakTreeCurrentItem(tree, &item) == 1) {
    h.ptr = (Rec_Ptr)GetU32BE(key + 1);
    h.len = (Rec_Len)item;
  }
  return h;
}

/* ---- The file side --------------------------------------------------------- */

/* Checks that the file holds a hole of len bytes at ptr. */
static int
checkHoleInFile(FILE *file, Rec_Ptr ptr, Rec_Len len)
{
  i32 field = 0;
  if (fseeko(file, (off_t)ptr, SEEK_SET) != 0) return fail(HOLE_ERR_SEEK);
  if (ReadDbRecLength(file, &field) != MV_OK) return fail(HOLE_ERR_READ);
  return field == -len ? 1 : fail(HOLE_ERR_FIELD);
}

/* Writes a hole of len bytes at ptr: its zero bytes first, then the length
** field, so that a write that fails half-way leaves the old field in place. */
static int
H_putlen(FILE *file, Rec_Ptr ptr, Rec_Len len)
{
  static const uc zeros[4096] = {};
  int field = DbRecLengthFieldSize(-len);
  if (fseeko(file, (off_t)ptr + field, SEEK_SET) != 0) return fail(HOLE_ERR_SEEK);
  for (Rec_Len left = len; left > 0;) {
    size_t n = left < (Rec_Len)sizeof zeros ? (size_t)left : sizeof zeros;
    if (DbFileWrite(file, zeros, n) != MV_OK) return fail(HOLE_ERR_WRITE);
    left -= (Rec_Len)n;
  }
  if (std::fflush(file) != 0) return fail(HOLE_ERR_WRITE);
  if (fseeko(file, (off_t)ptr, SEEK_SET) != 0) return fail(HOLE_ERR_SEEK);
  if (WriteDbRecLength(file, -len) != MV_OK || std::fflush(file) != 0) return fail(HOLE_ERR_WRITE);
  return 1;
}

/* Puts the length field -len back at ptr after a failed key change, so that
** the file claims no more than the index; best effort. */
static void
restoreField(FILE *file, Rec_Ptr ptr, Rec_Len len)
{
  if (fseeko(file, (off_t)ptr, SEEK_SET) == 0 && WriteDbRecLength(file, -len) == MV_OK) std::fflush(file);
}

/* ---- The index side -------------------------------------------------------- */

static int
H_add_size_hole(MirvakTree *tree, Rec_Ptr ptr, Rec_Len len)
{
  uc key[HOLE_SIZE_KEY_MAX_LEN];
  int n = H_mk_size_key(key, len);
  return MirvakTreeInsert(tree, key, (MVTreeKeyLen)n, (MirvakItem)ptr, 1) == 1 ? 1 : fail(HOLE_ERR_PARAM);
}

static int
H_add_offset_hole(MirvakTree *tree, Rec_Ptr ptr, Rec_Len len)
{
  uc key[HOLE_OFFSET_KEY_LEN];
  H_mk_offset_key(key, ptr);
  return MirvakTreeInsert(tree, key, HOLE_OFFSET_KEY_LEN, (MirvakItem)len, 0) == 1 ? 1 : fail(HOLE_ERR_PARAM);
}

static bool
deleteSizeKey(MirvakTree *tree, Rec_Ptr ptr, Rec_Len len)
{
  uc key[HOLE_SIZE_KEY_MAX_LEN];
  int n = H_mk_size_key(key, len);
  return MirvakTreeDelete(tree, key, (MVTreeKeyLen)n, (MirvakItem)ptr) == 1;
}

static bool
deleteOffsetKey(MirvakTree *tree, Rec_Ptr ptr, Rec_Len len)
{
  uc key[HOLE_OFFSET_KEY_LEN];
  H_mk_offset_key(key, ptr);
  return MirvakTreeDelete(tree, key, HOLE_OFFSET_KEY_LEN, (MirvakItem)len) == 1;
}

int
H_index_hole(MirvakTree *tree, Rec_Len len, Rec_Ptr ptr)
{
  if (tree == nullptr || ptr <= 0 || len <= 0) return fail(HOLE_ERR_PARAM);
  if (H_add_size_hole(tree, ptr, len) != 1) return -1;
  if (H_add_offset_hole(tree, ptr, len) != 1) {
    deleteSizeKey(tree, ptr, len);
    return -1;
  }
  return 1;
}

/* Deletes both keys of a hole: the size key first, so that a half-done
** removal never hands the hole out; returns ptr, or 0. */
static Rec_Ptr
H_rm_hole(MirvakTree *tree, Rec_Ptr ptr, Rec_Len len)
{
  if (!deleteSizeKey(tree, ptr, len)) return fail(HOLE_ERR_PARAM), 0;
  if (!deleteOffsetKey(tree, ptr, len)) {
    H_add_size_hole(tree, ptr, len);
    return fail(HOLE_ERR_PARAM), 0;
  }
  return ptr;
}

/* Changes the keys of a hole from (oldPtr, oldLen) to (newPtr, newLen); the
** first change is undone when the second fails. 1 or -1. */
static int
rekey(MirvakTree *tree, Rec_Ptr oldPtr, Rec_Len oldLen, Rec_Ptr newPtr, Rec_Len newLen)
{
  uc oldSize[HOLE_SIZE_KEY_MAX_LEN], newSize[HOLE_SIZE_KEY_MAX_LEN];
  uc oldOfs[HOLE_OFFSET_KEY_LEN], newOfs[HOLE_OFFSET_KEY_LEN];
  MVTreeKeyLen no = (MVTreeKeyLen)H_mk_size_key(oldSize, oldLen), nn = (MVTreeKeyLen)H_mk_size_key(newSize, newLen);
  H_mk_offset_key(oldOfs, oldPtr);
  H_mk_offset_key(newOfs, newPtr);
  if (MirvakTreeModify(tree, oldSize, no, (MirvakItem)oldPtr, newSize, nn, (MirvakItem)newPtr, 1) != 1)
    return fail(HOLE_ERR_PARAM);
  if (MirvakTreeModify(tree, oldOfs, HOLE_OFFSET_KEY_LEN, (MirvakItem)oldLen, newOfs, HOLE_OFFSET_KEY_LEN,
                       (MirvakItem)newLen, 0) != 1) {
    MirvakTreeModify(tree, newSize, nn, (MirvakItem)newPtr, oldSize, no, (MirvakItem)oldPtr, 1);
    return fail(HOLE_ERR_PARAM);
  }
  return 1;
}

/* Writes the hole (oldPtr, oldLen) into the file as (newPtr, newLen), which
** lies inside or over it, and changes its keys; returns newPtr, or 0. When
** the hole grows at the same offset the file is written first and put back
** if the keys cannot follow; when it shrinks, the new field is written
** inside the old hole, which the index still names with the old field in
** place. */
static Rec_Ptr
H_mod_hole(MirvakTree *tree, FILE *file, Rec_Ptr oldPtr, Rec_Len oldLen, Rec_Ptr newPtr, Rec_Len newLen)
{
  if (H_putlen(file, newPtr, newLen) != 1) return 0;
  if (rekey(tree, oldPtr, oldLen, newPtr, newLen) != 1) {
    if (newPtr == oldPtr) restoreField(file, oldPtr, oldLen);
    return 0;
  }
  return newPtr;
}

/* ---- Choosing a place --------------------------------------------------------- */

/* The largest hole: the last entry of the index when it is a size key;
** {0, 0} when there is none; -1 for a damaged size key. */
static int
largestHole(MirvakTree *tree, Hole *h)
{
  uc key[HOLE_SIZE_KEY_MAX_LEN];
  MirvakItem item = 0;
  h->ptr = 0;
  h->len = 0;
  MVTreeStatus ts = MirvakTreeTail(tree, &item);
  if (ts == MV_TREE_BEFORE || ts == MV_TREE_PAST) return 1; /* an empty index */
  if (ts != 1) return fail(HOLE_ERR_PARAM);
  int n = cursorKey(tree, key, sizeof key);
  if (n < 1 || key[0] != HOLE_SIZE_KEY) return 1;
  if (n == 3) {
    h->len = (Rec_Len)GetU16BE(key + 1);
  } else if (n == 6 && key[1] == 0x80) {
    h->len = (Rec_Len)GetU32BE(key + 2);
  } else {
    return fail(HOLE_ERR_PARAM);
  }
  if (h->len <= 0 || (i32)item <= 0) return fail(HOLE_ERR_PARAM);
  h->ptr = (Rec_Ptr)item;
  return 1;
}

/* The offset of the end of the file, where a new record goes. */
static Rec_Ptr
endOfFile(FILE *file)
{
  if (fseeko(file, 0, SEEK_END) != 0) return fail(HOLE_ERR_SEEK), 0;
  off_t end = ftello(file);
  if (end <= 0 || end > INT32_MAX) return fail(end < 0 ? HOLE_ERR_SEEK : HOLE_ERR_PARAM), 0;
  return (Rec_Ptr)end;
}

Rec_Ptr
H_emptyrec(MirvakTree *tree, FILE *file, Rec_Len *length)
{
  Hole h;
  if (tree == nullptr || file == nullptr || length == nullptr || *length <= 0) return fail(HOLE_ERR_PARAM), 0;
  Rec_Len len = *length;
  if (largestHole(tree, &h) != 1) return 0;
  if (h.ptr == 0 || h.len < len || h.len > HOLE_MAX_SIZE) return endOfFile(file);
  if (checkHoleInFile(file, h.ptr, h.len) != 1) return 0;
  int field = DbRecLengthFieldSize(len);
  if (len + field >= h.len) {
    /* the record takes the whole hole, padding included */
    if (H_rm_hole(tree, h.ptr, h.len) == 0) return 0;
    *length = h.len;
  } else if (H_mod_hole(tree, file, h.ptr, h.len, h.ptr + len + field, h.len - len - field) == 0) {
    return 0;
  }
  return h.ptr;
}

/* ---- Giving space back ----------------------------------------------------------- */

/* The holes right before and after ptr by offset; ptr itself must not be a
** hole already. */
static int
neighbours(MirvakTree *tree, Rec_Ptr ptr, Hole *prev, Hole *next)
{
  uc key[HOLE_OFFSET_KEY_LEN];
  MirvakItem item = 0;
  *prev = *next = Hole{0, 0};
  H_mk_offset_key(key, ptr);
  MVTreeStatus ts = MirvakTreeFind(tree, key, HOLE_OFFSET_KEY_LEN, &item);
  if (ts == 2) return fail(HOLE_ERR_PARAM); /* already free */
  if (ts == 3) {
    *next = H_rd_hole_info(tree);
    ts = MirvakTreePrev(tree, &item);
  } else if (ts == -3) {
    ts = MirvakTreeTail(tree, &item);
  } else {
    return fail(HOLE_ERR_PARAM);
  }
  if (ts == 1) *prev = H_rd_hole_info(tree);
  else if (ts != -2 && ts != -3) return fail(HOLE_ERR_PARAM);
  if ((prev->ptr != 0 && prev->len <= 0) || (next->ptr != 0 && next->len <= 0)) return fail(HOLE_ERR_PARAM);
  return 1;
}

int
H_add_hole(MirvakTree *tree, FILE *file, Rec_Ptr newPtr, Rec_Len newLen)
{
  Hole prev, next;
  if (tree == nullptr || file == nullptr || newPtr <= 0 || newLen <= 0) return fail(HOLE_ERR_PARAM);
  if (neighbours(tree, newPtr, &prev, &next) != 1) return -1;
  i64 start = newPtr, end = newPtr + extentOf(newLen);
  /* Overlapping a hole means the caller's record is not what it claims. */
  if ((prev.ptr != 0 && prev.ptr + extentOf(prev.len) > start) || (next.ptr != 0 && next.ptr < end))
    return fail(HOLE_ERR_PARAM);
  bool prevAdj = prev.ptr != 0 && prev.ptr + extentOf(prev.len) == start;
  bool nextAdj = next.ptr != 0 && next.ptr == end;
  if (prevAdj && checkHoleInFile(file, prev.ptr, prev.len) != 1) return -1;
  if (nextAdj && checkHoleInFile(file, next.ptr, next.len) != 1) return -1;
  i64 all = (nextAdj ? next.ptr + extentOf(next.len) : end) - (prevAdj ? prev.ptr : start) - 2;

  if (prevAdj && nextAdj && all >= 1 && all <= HOLE_MAX_SIZE) {
    if (H_rm_hole(tree, next.ptr, next.len) == 0) return -1;
    return H_mod_hole(tree, file, prev.ptr, prev.len, prev.ptr, (Rec_Len)all) != 0 ? 1 : -1;
  }
  i64 withPrev = end - prev.ptr - 2;
  if (prevAdj && withPrev >= 1 && withPrev <= HOLE_MAX_SIZE)
    return H_mod_hole(tree, file, prev.ptr, prev.len, prev.ptr, (Rec_Len)withPrev) != 0 ? 1 : -1;
  i64 withNext = next.ptr + extentOf(next.len) - start - 2;
  if (nextAdj && withNext >= 1 && withNext <= HOLE_MAX_SIZE) {
    /* the next hole's keys go first: its field is overwritten below */
    if (H_rm_hole(tree, next.ptr, next.len) == 0) return -1;
    if (H_putlen(file, newPtr, (Rec_Len)withNext) != 1) return -1;
    return H_index_hole(tree, (Rec_Len)withNext, newPtr);
  }
  if (H_putlen(file, newPtr, newLen) != 1) return -1;
  return H_index_hole(tree, newLen, newPtr);
}

/* Whether bytes p[0..n) are exactly one character in UTF-8 (shortest form,
** no surrogate, at most U+10FFFF). */
static bool
oneUtf8Char(const uc *p, size_t n)
{
  if (n == 0 || n > 4) return false;
  uc c = p[0];
  size_t want = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (want != n) return false;
  for (size_t i = 1; i < n; i++)
    if ((p[i] & 0xC0) != 0x80) return false;
  if (n == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))) return false;
  if (n == 4 && ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))) return false;
  return true;
}

/* Adds by (1 or -1) to the count the key belongs to. */
static void
kindCount(HKindTally *t, const uc *key, MVTreeKeyLen keyLen, long by)
{
  if (t == nullptr || key == nullptr || keyLen == 0) return;
  switch (key[0]) {
    case 1: (oneUtf8Char(key + 1, (size_t)keyLen - 1) ? t->oneChar : t->otherChar) += by; break;
    case 2:
    case 3:
    case 4: t->itemKeys += by; break;
    case 6: t->serials += by; break;
    default: break;
  }
}

void
H_kind_note(HKindTally *t, const uc *key, MVTreeKeyLen keyLen)
{
  kindCount(t, key, keyLen, 1);
}

void
H_kind_forget(HKindTally *t, const uc *key, MVTreeKeyLen keyLen)
{
  kindCount(t, key, keyLen, -1);
}

HIndexKind
H_kind_of(const HKindTally *t)
{
  if (t->oneChar > 0 && t->otherChar > 0) return H_KIND_UNTOLD;
  if (t->oneChar > 0) return H_KIND_CHARS;
  if (t->otherChar > 0) return H_KIND_RECORDS;
  /* no 0x01 keys: keys 0x02..0x04 are a character dictionary's without its
  ** characters, unless serial numbers show a dictionary of words or English */
  return t->itemKeys == 0 || t->serials > 0 ? H_KIND_RECORDS : H_KIND_UNTOLD;
}

HIndexKind
H_index_kind(MirvakTree *tree)
{
  HKindTally t = {0, 0, 0, 0};
  MirvakItem item = 0;
  uc key[MV_TREE_MAX_KEY + 1];
  MVTreeStatus ts;
  if (tree == nullptr) return H_KIND_ERROR;
  for (ts = MirvakTreeHead(tree, &item); ts == MV_TREE_DONE; ts = MirvakTreeNext(tree, &item)) {
    if (MirvakTreeKey(tree, key, sizeof key) != MV_TREE_DONE) return H_KIND_ERROR;
    H_kind_note(&t, key, TreeKeyLength(tree));
  }
  return ts == MV_TREE_PAST ? H_kind_of(&t) : H_KIND_ERROR;
}

const char *
H_kind_text(HIndexKind kind)
{
  switch (kind) {
    case H_KIND_CHARS: return "the character dictionary's, whose keys 0x02 to 0x04 hold characters";
    case H_KIND_RECORDS: return "one whose keys all name records";
    case H_KIND_UNTOLD:
      return "of no kind they tell (character keys 0x01 both of one character and of other forms, or keys "
             "0x02 to 0x04 without any key 0x01 or 0x06)";
    default: return "unreadable";
  }
}

MVBool
H_key_names_record(HIndexKind kind, const uc *key, MVTreeKeyLen keyLen)
{
  if (key == nullptr || keyLen == 0 || kind < H_KIND_RECORDS) return 0;
  return key[0] != 0 && key[0] < HOLE_OFFSET_KEY && (kind != H_KIND_CHARS || key[0] == 1);
}

int
H_free_record(MirvakTree *tree, FILE *file, Rec_Ptr ptr, Rec_Len len)
{
  if (tree == nullptr || file == nullptr || ptr <= 0 || len <= 0) return fail(HOLE_ERR_PARAM);
  HKindTally t = {0, 0, 0, 0};
  MirvakItem item = 0;
  uc key[MV_TREE_MAX_KEY + 1];
  MVTreeStatus ts;
  /* the first bytes of the keys naming ptr, whose meaning the kind decides */
  bool charKey = false, otherKey = false;
  for (ts = MirvakTreeHead(tree, &item); ts == MV_TREE_DONE; ts = MirvakTreeNext(tree, &item)) {
    if (MirvakTreeKey(tree, key, sizeof key) != MV_TREE_DONE) return fail(HOLE_ERR_PARAM);
    MVTreeKeyLen n = TreeKeyLength(tree);
    H_kind_note(&t, key, n);
    if (item != (MirvakItem)ptr || !H_key_names_record(H_KIND_RECORDS, key, n)) continue;
    (key[0] == 1 ? charKey : otherKey) = true;
  }
  if (ts != MV_TREE_PAST) return fail(HOLE_ERR_PARAM);
  HIndexKind kind = H_kind_of(&t);
  if (kind == H_KIND_UNTOLD) return fail(HOLE_ERR_KIND);
  if (charKey || (otherKey && kind == H_KIND_RECORDS)) return fail(HOLE_ERR_NAMED);
  return H_add_hole(tree, file, ptr, len);
}

int
H_error_number(MirvakTree *tree)
{
  (void)tree;
  return hole_errno;
}
