/*
** ch_picdb.h: the picture database, an index "pictures.mirvaktree" and a
** record file "pictures.mirvakdb" in the database folder, holding pictures
** (JPEG, PCX) and their descriptions. It is only read here; mvpicdb fills it.
**
** Key: 0x01, the name (a first character above U+007E written as its code
** point in hex, "%04lX"), the extension (".jpg", ".pcc", ".txt"), all
** lower-cased; at most 511 bytes. The item is the record's offset. A record's
** text is the entry's caption ended by a NUL, a 32-bit big-endian length and
** that many bytes: the picture file, or the description (UTF-16BE after an
** FE FF mark, else UTF-8).
*/
#ifndef CH_PICDB_H
#define CH_PICDB_H

#include "mirvak.h"

#include <cstdio>

#define PICDB_TREE_NAME "pictures.mirvaktree"
#define PICDB_DB_NAME "pictures.mirvakdb"
#define PICDB_KEY_MAX 511

/* The key of name + ext into key (PICDB_KEY_MAX + 1 bytes): its length, 0
** when it does not fit. */
size_t MakePictureDatabaseKey(const char *name, const char *ext, uc *key);
/* The record offset of the key in the database folder's index, -1 when it
** is not there (the index is opened, searched and closed each time). */
MVFpos GetPictureDatabasePosition(const uc *key, size_t len);
MVFpos GetPictureDatabasePositionFromNameAndExtension(const char *name, const char *ext);
/* The record file open at the first byte of name's picture (".jpg" tried
** first, type 'J', then ".pcc", type 'P'), or null. *byteCount gets the
** picture's stored length when given. */
FILE *OpenDatabaseForPicture(const char *name, char *type, u32 *byteCount = nullptr);
/* Positions f (open on a record file) at the body of the record at fpos,
** past its caption; *len gets the body's length. MV_ERR_SEEK, MV_ERR_READ,
** MV_ERR_EOF (no NUL before the end) or MV_OK. */
MVStatus PicDbSeekBody(FILE *f, MVFpos fpos, u32 *len);

#endif /* CH_PICDB_H */
