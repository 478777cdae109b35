/*
** mirvak_integer.h: the fixed-width integer names used across Mirvak.
**
** The names are short because they appear in nearly every record; each is an
** exact width so that the on-disk formats (all big-endian, written through byte
** accessors) never depend on the host's idea of "int" or "long".
*/
#ifndef MIRVAK_INTEGER_H
#define MIRVAK_INTEGER_H

#include <cstddef>
#include <cstdint>

typedef uint8_t uc;    /* one byte */
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint32_t ul;   /* 32-bit unsigned, whatever the host's long is */
typedef int16_t i16;
typedef int32_t i32;
typedef int64_t i64;
typedef uint64_t u64;

/* A file offset or size in memory: 64-bit, -1 for "none". Formats that store
** offsets on disk keep their own width; this is only the in-memory type. */
typedef int64_t MVFpos;
#define MV_FPOS_NONE ((MVFpos)-1)

/* A millisecond tick; wraps after about 49.7 days, so compare with the
** wrap-safe helpers of the time module, never with < or >. */
typedef uint32_t MVCLOCK;

#endif /* MIRVAK_INTEGER_H */
