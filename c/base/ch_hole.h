/*
** ch_hole.h: free space (holes) inside record files.
**
** A record that is no longer used becomes a hole that a later record can
** take. Holes lie in the record file as negative-length records and are
** indexed twice in the record file's own index: by offset and by size. The
** layout and the order of writes are described at the top of ch_hole.cpp.
*/
#ifndef CH_HOLE_H
#define CH_HOLE_H

#include <cstdio>

#include "mirvak.h"
#include "base/ch_tree.h"

typedef struct MirvakTree MirvakTree;

typedef i32 Rec_Ptr; /* a record file offset; 0 is no offset */
typedef i32 Rec_Len; /* a record's or hole's length, without its length field */

/* Largest hole handed out for reuse and largest merged hole. */
#define HOLE_MAX_SIZE 32763

/* First bytes of the two kinds of hole keys; ordinary keys begin lower. */
#define HOLE_OFFSET_KEY 0xFE /* 0xFE, offset as u32: item = size */
#define HOLE_SIZE_KEY 0xFF   /* 0xFF, size as u16 (or 0x80, size as u32): item = offset */
#define HOLE_OFFSET_KEY_LEN 5
#define HOLE_SIZE_KEY_MAX_LEN 6

/* hole_errno values. */
#define HOLE_ERR_PARAM 1  /* a bad argument, a failed index call or an index out of step */
#define HOLE_ERR_FIELD 3  /* the length field in the file does not match the index */
#define HOLE_ERR_SEEK 4   /* a seek failed */
#define HOLE_ERR_READ 5   /* a length field could not be read */
#define HOLE_ERR_WRITE 6  /* a length field or its zero bytes could not be written */
#define HOLE_ERR_NAMED 7  /* a key still names the record to be freed */
#define HOLE_ERR_KIND 8   /* the index's keys do not tell which of them name records */

/* Where a record of *length bytes is to be written: the front of the largest
** hole when it is big enough (taking the whole hole makes *length the hole's
** size, so the record carries zero padding), else the end of the file. The
** hole leaves the index before the call returns. 0 on failure (see
** H_error_number). */
Rec_Ptr H_emptyrec(MirvakTree *tree, FILE *file, Rec_Len *length);
/* Turns the record of length newLen at newPtr (no longer indexed by its
** caller) into free space, merged with the holes right before and after it.
** 1, or -1 on failure. */
int H_add_hole(MirvakTree *tree, FILE *file, Rec_Ptr newPtr, Rec_Len newLen);
/* What the keys of an index name, told from the keys themselves (never
** from the file's name, which a copy changes). In the character
** dictionary's index only the character keys (0x01 and one character in
** UTF-8) name records; its keys 0x02..0x04 carry character items, numbers
** that may equal a record's offset and must never follow a record. In every
** other index (words, whose 0x01 keys hold UTF-16 characters, a frequency
** and more; English; pictures) every key but the stamp and the holes' names
** a record. An index whose 0x01 keys are of both shapes, or that has keys
** 0x02..0x04 without 0x01 keys or serial-number keys (0x06) to tell it by,
** cannot be told, and no record of it may move or go. */
typedef enum HIndexKind {
  H_KIND_ERROR = -2,   /* the index could not be read */
  H_KIND_UNTOLD = -1,  /* the keys do not say */
  H_KIND_RECORDS = 0,  /* every ordinary key names a record */
  H_KIND_CHARS = 1,    /* the character dictionary's: only 0x01 keys name records */
} HIndexKind;
/* The counts the kind is told from, key by key (H_kind_note) over a whole
** index, then H_kind_of. */
typedef struct HKindTally {
  long oneChar;   /* 0x01 keys holding one character in UTF-8 */
  long otherChar; /* other 0x01 keys */
  long itemKeys;  /* keys 0x02..0x04 */
  long serials;   /* keys 0x06 */
} HKindTally;
void H_kind_note(HKindTally *t, const uc *key, MVTreeKeyLen keyLen);
/* Takes back the note of a key that leaves the index (its entry deleted). */
void H_kind_forget(HKindTally *t, const uc *key, MVTreeKeyLen keyLen);
HIndexKind H_kind_of(const HKindTally *t);
/* One pass over the index. */
HIndexKind H_index_kind(MirvakTree *tree);
/* What a kind means, for messages ("the character dictionary's", ...). */
const char *H_kind_text(HIndexKind kind);
/* Whether a key of an index of that kind names a record: neither the stamp
** (0x00) nor a hole's key, and in a character index only a character key.
** H_KIND_UNTOLD and H_KIND_ERROR name nothing. */
MVBool H_key_names_record(HIndexKind kind, const uc *key, MVTreeKeyLen keyLen);
/* H_add_hole for a record no key may name any more. A record is often
** named by several keys (a word by its characters, its pinyin and its serial
** number): one of them still naming it would name free space, and later
** another record. One pass over the index looks, and tells the index's kind
** on the way; -1 with HOLE_ERR_NAMED, nothing changed, when a key still names
** ptr, with HOLE_ERR_KIND when the kind cannot be told. */
int H_free_record(MirvakTree *tree, FILE *file, Rec_Ptr ptr, Rec_Len len);
/* Adds both keys of a hole of len bytes that is already in the file at ptr.
** 1, or -1 (nothing added). */
int H_index_hole(MirvakTree *tree, Rec_Len len, Rec_Ptr ptr);
/* The reason of the last failure: HOLE_ERR_*. */
int H_error_number(MirvakTree *tree);

/* The keys of a hole, into key (HOLE_SIZE_KEY_MAX_LEN bytes); their lengths. */
int H_mk_offset_key(uc *key, Rec_Ptr ptr);
int H_mk_size_key(uc *key, Rec_Len len);

#endif /* CH_HOLE_H */
