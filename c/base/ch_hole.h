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
/* Whether the index is the character dictionary's (by its file name,
** "zidian"): its keys other than the character keys (0x01) carry character
** items, numbers that may equal a record's offset. */
MVBool H_is_char_index(MirvakTree *tree);
/* Whether a key of such an index names a record: neither the stamp (0x00)
** nor a hole's key, and in a character index only a character key. */
MVBool H_key_names_record(MVBool charIndex, const uc *key, MVTreeKeyLen keyLen);
/* H_add_hole for a record no key may name any more. A record is often
** named by several keys (a word by its characters, its pinyin and its serial
** number): one of them still naming it would name free space, and later
** another record. One pass over the index looks; -1 with HOLE_ERR_NAMED,
** nothing changed, when a key still names ptr. */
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
