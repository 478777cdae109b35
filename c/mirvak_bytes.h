/*
** mirvak_bytes.h: reading and writing integers at a byte address, in a fixed
** byte order.
**
** The program's own binary formats (record files, index keys, the stroke
** store, flashcard files) are big-endian; a few outside formats (BMP
** headers, little-endian text) are little-endian. Every such field is read
** and written through these calls, byte by byte, so nothing depends on the
** machine's order or on alignment. Header only, needing nothing but the
** integer types, so every area, the platform layer and the index engine
** included, may include it.
*/
#ifndef MIRVAK_BYTES_H
#define MIRVAK_BYTES_H

#include "mirvak_integer.h"

/* ---- Big-endian --------------------------------------------------------------- */

static inline u16
GetU16BE(const uc *b)
{
  return (u16)((b[0] << 8) | b[1]);
}

static inline u32
GetU32BE(const uc *b)
{
  return ((u32)b[0] << 24) | ((u32)b[1] << 16) | ((u32)b[2] << 8) | b[3];
}

static inline u64
GetU64BE(const uc *b)
{
  return (u64)GetU32BE(b) << 32 | GetU32BE(b + 4);
}

static inline void
PutU16BE(uc *b, u16 v)
{
  b[0] = (uc)(v >> 8);
  b[1] = (uc)v;
}

static inline void
PutU32BE(uc *b, u32 v)
{
  b[0] = (uc)(v >> 24);
  b[1] = (uc)(v >> 16);
  b[2] = (uc)(v >> 8);
  b[3] = (uc)v;
}

static inline void
PutU64BE(uc *b, u64 v)
{
  PutU32BE(b, (u32)(v >> 32));
  PutU32BE(b + 4, (u32)v);
}

/* ---- Little-endian ------------------------------------------------------------ */

static inline u16
GetU16LE(const uc *b)
{
  return (u16)((b[1] << 8) | b[0]);
}

static inline u32
GetU32LE(const uc *b)
{
  return ((u32)b[3] << 24) | ((u32)b[2] << 16) | ((u32)b[1] << 8) | b[0];
}

static inline void
PutU16LE(uc *b, u16 v)
{
  b[0] = (uc)v;
  b[1] = (uc)(v >> 8);
}

static inline void
PutU32LE(uc *b, u32 v)
{
  b[0] = (uc)v;
  b[1] = (uc)(v >> 8);
  b[2] = (uc)(v >> 16);
  b[3] = (uc)(v >> 24);
}

#endif /* MIRVAK_BYTES_H */
