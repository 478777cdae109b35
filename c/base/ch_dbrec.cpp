/*
** ch_dbrec.cpp: reading and writing the records of record files.
**
** The dictionary entries and picture descriptions live in record files
** (".mirvakdb"); an index file (ch_tree) maps keys to record offsets. This
** module reads a record at an offset into a text buffer or a character
** buffer, writes new records (over a hole chosen by ch_hole or at the end of
** the file), and rewrites a record's attribute byte. It leans on the C
** runtime's files, the OS's mappings and the index engine's guard of mapped
** reads; callers open and close the files. Whole records are read from a
** shared read-only mapping of the file (or by pread on its descriptor when
** it cannot be mapped; fetchAt; a file cut short under the mapping reads as
** a damaged record), fields at the file's position through stdio; every
** write goes through DbFileWrite.
**
** File layout, all numbers big-endian:
**   0    u16 header length L (60); the first record begins at L + 4 = 64
**   2    "mirvakdb" and 6 zero bytes
**   16   the identity stamp (ch_dbid; 43 bytes in the long form)
**   64   records and holes, one after another
** A record:
**   length   i16 n; n > 0: a record of n bytes; n < 0: a hole of -n bytes;
**            n == 0: a u32 length follows (lengths beyond +-32,767)
**   attr     1 byte, DBATTR_*; 0x40 must be set
**   time     5 bytes of packed UTC time, only with DBATTR_TIMED
**   body     n - 1 bytes (n - 6 with a time), n <= 30,000
** A plain body is the UTF-8 text padded with 0 bytes; the text ends at the
** first 0 byte or at the body's end. A coded body is described beside the
** coding tables below.
*/
#include "base/ch_dbrec.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cbt.h"
#include "mirvak_bytes.h"
#include "base/ch_hook.h"

/* ---- Coding of coded bodies ------------------------------------------------
**
** A coded body is a bit stream. Each ASCII byte and each UTF-8 lead byte is
** written as its path in a fixed binary code tree (1 = right child), each
** continuation byte as its low 6 bits, most significant first; the text ends
** with the code of byte 0 and zero bits up to the body's end (the end code
** may be cut short by the body's end).
**
** Bits are packed into bytes in the order of one row of funnyMasks; each
** finished byte is combined by exclusive or with cryptMask[ofs & 63], ofs
** counting down; when the body is longer than 8 bytes, its first 9 bytes are
** stored as their product with codeMatrix (mod 256) and the reader multiplies
** them by inverseMatrix. For a body of n bytes the row is n & 7 and ofs starts
** at n & 63; with DBATTR_ARCHIVE or DBATTR_DICT set they are (n + 1) & 7 and
** (n + 8) & 63.
**
** The tables are built once, by these fixed recipes, and pinned by the golden
** test in test_dbrec.cpp; changing any recipe changes the file format:
**   funnyMasks[r][p]  = 1 << ((3p + r) & 7)       (3 is odd: 8 distinct bits)
**   cryptMask[0] = 0xA7, cryptMask[i+1] = (37 * cryptMask[i] + 101) & 0xFF
**   codeMatrix = L * U (mod 256), L unit lower triangular with
**     L[i][j] = (7i + 3j + 1) & 0xFF (i > j), U unit upper triangular with
**     U[i][j] = (5i + 11j + 2) & 0xFF (j > i); its determinant is 1, so it
**     is invertible mod 256; inverseMatrix is found by Gauss-Jordan.
**   code tree: Huffman over byteWeight() below; leaves are nodes 256..511
**     (byte + 256); each step joins the two lightest nodes (ties: the lower
**     node number), the lighter becoming the left child; the new inner nodes
**     are numbered 0, 1, ... so the last, the root, is 254.
*/

#define ROOT_NODE 254

typedef struct CodeTables {
  uc funnyMasks[8][8];   /* one-bit masks: bit order within a byte, by row */
  uc cryptMask[64];      /* exclusive-or masks */
  uc codeMatrix[9][9];   /* applied to the first 9 stored bytes when writing */
  uc inverseMatrix[9][9];
  uc upNode[512];        /* parent of each node (inner nodes are < 256) */
  i16 leftNode[256];     /* children of inner nodes 0..254 */
  i16 rightNode[256];
  u64 code[256];         /* path of each byte from the root, first step in bit len-1 */
  uc codeLen[256];       /* its length in bits */
} CodeTables;

/* Weights of the code tree, shaped after dictionary text: pinyin and English
** glosses, tone digits, and the lead bytes of CJK characters (E4..E9). */
static u32
byteWeight(int b)
{
  static const u16 letters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 4, 8, 40, 24,
                                  67, 75, 19, 1, 60, 63, 91, 28, 10, 24, 2, 20, 1};
  if (b >= 'a' && b <= 'z') return 4u * letters[b - 'a'];
  if (b == ' ') return 600;
  if (b == '\n') return 80;
  if (b == 0) return 40;
  if (b >= '1' && b <= '5') return 40;
  if (b >= '0' && b <= '9') return 10;
  if (b >= 'A' && b <= 'Z') return 12;
  if (b != 0x7F && b > ' ' && b < 0x80) return std::strchr(",.;:()[]/-'\"<>#=", b) ? 16 : 3;
  if (b >= 0xE4 && b <= 0xE9) return 80;
  if (b == 0xE2 || b == 0xE3 || b == 0xEF) return 16;
  if ((b >= 0xC2 && b <= 0xDF) || (b >= 0xEA && b <= 0xEE)) return 4;
  if (b >= 0xF0 && b <= 0xF4) return 2;
  return 1; /* controls, continuation bytes and bytes UTF-8 never uses */
}

/* Inverse of an odd number modulo 256 (Newton's iteration). */
static uc
inverseMod256(uc a)
{
  u32 x = a;
  for (int i = 0; i < 4; i++) x = (x * (2u - a * x)) & 0xFFu;
  return (uc)x;
}

static void
buildMatrices(CodeTables *ct)
{
  uc lo[9][9] = {}, up[9][9] = {}, work[9][18];
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      lo[i][j] = i == j ? 1 : i > j ? (uc)(7 * i + 3 * j + 1) : 0;
      up[i][j] = i == j ? 1 : j > i ? (uc)(5 * i + 11 * j + 2) : 0;
    }
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      u32 s = 0;
      for (int k = 0; k < 9; k++) s += (u32)lo[i][k] * up[k][j];
      ct->codeMatrix[i][j] = (uc)s;
      work[i][j] = (uc)s;
      work[i][9 + j] = i == j;
    }
  /* Gauss-Jordan modulo 256: a pivot must be odd (a unit); one exists in
  ** every column because the determinant is odd. */
  for (int c = 0; c < 9; c++) {
    int p = c;
    while (p < 9 && !(work[p][c] & 1)) p++;
    if (p != c)
      for (int j = 0; j < 18; j++) std::swap(work[p][j], work[c][j]);
    uc inv = inverseMod256(work[c][c]);
    for (int j = 0; j < 18; j++) work[c][j] = (uc)(work[c][j] * inv);
    for (int r = 0; r < 9; r++) {
      uc f = work[r][c];
      if (r == c || f == 0) continue;
      for (int j = 0; j < 18; j++) work[r][j] = (uc)(work[r][j] - f * work[c][j]);
    }
  }
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) ct->inverseMatrix[i][j] = work[i][9 + j];
}

static void
buildCodeTree(CodeTables *ct)
{
  u32 weight[512];
  bool active[512] = {};
  for (int b = 0; b < 256; b++) {
    weight[256 + b] = byteWeight(b);
    active[256 + b] = true;
  }
  for (int k = 0; k < 255; k++) {
    int a = -1, b = -1; /* the lightest and the next lightest */
    for (int n = 0; n < 512; n++) {
      if (!active[n]) continue;
      if (a < 0 || weight[n] < weight[a]) {
        b = a;
        a = n;
      } else if (b < 0 || weight[n] < weight[b]) {
        b = n;
      }
    }
    active[a] = active[b] = false;
    ct->leftNode[k] = (i16)a;
    ct->rightNode[k] = (i16)b;
    ct->upNode[a] = ct->upNode[b] = (uc)k;
    weight[k] = weight[a] + weight[b];
    active[k] = true;
  }
  ct->leftNode[255] = ct->rightNode[255] = -1;
  ct->upNode[ROOT_NODE] = ROOT_NODE;
  ct->upNode[255] = 0; /* no such node */
  for (int b = 0; b < 256; b++) {
    u64 code = 0;
    int len = 0;
    for (int n = 256 + b; n != ROOT_NODE; n = ct->upNode[n], len++)
      if (ct->rightNode[ct->upNode[n]] == n) code |= (u64)1 << len;
    ct->code[b] = code;
    ct->codeLen[b] = (uc)len;
  }
}

static const CodeTables *
codeTables(void)
{
  static const CodeTables *tables = [] {
    static CodeTables ct;
    for (int r = 0; r < 8; r++)
      for (int p = 0; p < 8; p++) ct.funnyMasks[r][p] = (uc)(1u << ((3 * p + r) & 7));
    ct.cryptMask[0] = 0xA7;
    for (int i = 1; i < 64; i++) ct.cryptMask[i] = (uc)(37 * ct.cryptMask[i - 1] + 101);
    buildMatrices(&ct);
    buildCodeTree(&ct);
    return &ct;
  }();
  return tables;
}

/* The parameters of an n-byte body: the bit-order row and the first
** cryptMask position. */
static void
bodyParams(size_t n, MirvakDbAttribute attr, int *row, uc *cryp)
{
  bool shifted = (attr & (DBATTR_ARCHIVE | DBATTR_DICT)) != 0;
  *row = (int)((shifted ? n + 1 : n) & 7);
  *cryp = (uc)((shifted ? n + 8 : n) & 63);
}

/* ---- UTF-8 --------------------------------------------------------------- */

/* Bytes of the character a lead byte announces (1 for ASCII), 0 for a byte
** that cannot begin a well-formed character. */
static int
utf8Length(uc lead)
{
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

/* Whether the n bytes form one well-formed character (no overlong forms,
** surrogates or code points above U+10FFFF). */
static bool
utf8WellFormed(const uc *s, int n)
{
  if (n < 1 || utf8Length(s[0]) != n) return false;
  for (int i = 1; i < n; i++)
    if ((s[i] & 0xC0) != 0x80) return false;
  if (n >= 3) {
    uc lo = 0x80, hi = 0xBF;
    if (s[0] == 0xE0) lo = 0xA0;
    if (s[0] == 0xED) hi = 0x9F;
    if (s[0] == 0xF0) lo = 0x90;
    if (s[0] == 0xF4) hi = 0x8F;
    if (s[1] < lo || s[1] > hi) return false;
  }
  return true;
}

/* ---- Sinks --------------------------------------------------------------- */

/* Where a read puts the text: a text buffer (through a staging area, so the
** buffer takes a few large insertions rather than one per character), or a
** character buffer that may stop at a line end. */
typedef struct TextBuf {
  Twxt *t;       /* when set, every byte goes here */
  char *buf;     /* else: the buffer, terminated once the read ends (tbFinish) */
  size_t pos;    /* bytes stored */
  size_t size;   /* capacity including the terminator */
  int eolChar;   /* a byte that ends the read (MV_ERR_EOL), or -1 */
  size_t staged; /* bytes waiting in stage for t */
  uc stage[2048];
} TextBuf;

static void
tbInit(TextBuf *tb, Twxt *t, char *buf, size_t size, int eolChar)
{
  tb->t = t;
  tb->buf = buf;
  tb->pos = 0;
  tb->size = size;
  tb->eolChar = eolChar;
  tb->staged = 0;
}

/* Hands the staged bytes to the text buffer; one that cannot grow means
** the block store is out of room. */
static MVStatus
tbFlush(TextBuf *tb)
{
  MVStatus st = MV_OK;
  if (tb->staged > 0 && DocTextInsert(tb->t, tb->stage, (WjPos)tb->staged) != MV_OK) st = MV_ERR_DISK_FULL;
  tb->staged = 0;
  return st;
}

/* Takes one whole character (n bytes). A character buffer takes none of it
** when it does not fit (MV_ERR_EOB) and stops before a line end (MV_ERR_EOL). */
static inline MVStatus
tbPut(TextBuf *tb, const uc *bytes, int n)
{
  if (tb->t != nullptr) {
    if (tb->staged + (size_t)n > sizeof tb->stage && tbFlush(tb) != MV_OK) return MV_ERR_DISK_FULL;
    for (int i = 0; i < n; i++) tb->stage[tb->staged + i] = bytes[i];
    tb->staged += (size_t)n;
    return MV_OK;
  }
  if (n == 1 && bytes[0] == tb->eolChar) return MV_ERR_EOL; /* never when eolChar is -1 */
  if (tb->pos + n + 1 > tb->size) return MV_ERR_EOB;
  for (int i = 0; i < n; i++) tb->buf[tb->pos + i] = (char)bytes[i];
  tb->pos += (size_t)n;
  return MV_OK;
}

/* Ends a read whatever its outcome: what was read so far reaches the text
** buffer, and a character buffer is terminated. Returns st, or the text
** buffer's failure when st was MV_OK. */
static MVStatus
tbFinish(TextBuf *tb, MVStatus st)
{
  if (tb->t != nullptr) {
    MVStatus f = tbFlush(tb);
    if (st == MV_OK) st = f;
  } else {
    tb->buf[tb->pos] = 0;
  }
  return st;
}

/* ---- Field readers and writers -------------------------------------------- */

static bool
readBytes(FILE *file, void *buf, size_t n)
{
  return std::fread(buf, 1, n, file) == n;
}

static bool
seekTo(FILE *file, MVFpos fpos)
{
  return fpos >= 0 && fseeko(file, (off_t)fpos, SEEK_SET) == 0;
}

MVStatus
ReadDbRecLength(FILE *file, i32 *len)
{
  uc b[4];
  MVStatus st = MV_ERR_READ;
  if (file == nullptr || len == nullptr) return MV_ERR_PARAM;
  if (readBytes(file, b, 2)) {
    i16 s = (i16)GetU16BE(b);
    if (s != 0) {
      *len = s;
      st = MV_OK;
    } else if (readBytes(file, b, 4)) {
      *len = (i32)GetU32BE(b);
      st = MV_OK;
    }
  }
  return st;
}

int
DbRecLengthFieldSize(i32 len)
{
  return len >= -32767 && len <= 32767 && len != 0 ? 2 : 6;
}

/* Puts the length field into out (2 or 6 bytes); returns its size. */
static int
encodeLength(i32 len, uc *out)
{
  if (DbRecLengthFieldSize(len) == 2) {
    PutU16BE(out, (u16)len);
    return 2;
  }
  out[0] = out[1] = 0;
  PutU32BE(out + 2, (u32)len);
  return 6;
}

MVStatus
WriteDbRecLength(FILE *file, i32 len)
{
  uc b[6];
  if (file == nullptr || len == 0) return MV_ERR_PARAM;
  int n = encodeLength(len, b);
  return DbFileWrite(file, b, (size_t)n) == MV_OK ? MV_OK : MV_ERR_WRITE;
}

/* Reads and checks the length of a record (not a hole): 1..30,000. */
static MVStatus
readRecordLength(FILE *file, i32 *len)
{
  MVStatus st = ReadDbRecLength(file, len);
  if (st == MV_OK && (*len <= 0 || *len > DBREC_MAX_LENGTH)) st = MV_ERR_READ;
  return st;
}

/* Reads the attribute byte and the time after it. recLen, when not 0, is the
** record's length, which must leave room for the time. */
static MVStatus
readAttrAndTime(FILE *file, i32 recLen, MirvakDbRecMetadata *md, int *attrTsSize)
{
  int c = std::fgetc(file);
  MVStatus st = MV_OK;
  std::memset(md, 0, sizeof *md);
  if (c == EOF) return MV_ERR_EOF;
  md->dbAttr = (uc)c;
  *attrTsSize = 1;
  if (md->dbAttr & DBATTR_TIMED) {
    *attrTsSize = 6;
    if ((recLen != 0 && recLen < 6) || !readBytes(file, md->timestamp, 5)) st = MV_ERR_READ;
  }
  return st;
}

MVStatus
ReadDbRecMetadata(FILE *file, MVFpos fpos, MirvakDbRecMetadata *metadata, int *attrTsSize)
{
  MirvakDbRecMetadata md;
  int size = 1;
  i32 len = 0;
  MVStatus st = MV_OK;
  if (file == nullptr) return MV_ERR_PARAM;
  if (fpos != -1) {
    if (!seekTo(file, fpos)) return MV_ERR_SEEK;
    st = readRecordLength(file, &len);
  }
  if (st == MV_OK) st = readAttrAndTime(file, len, &md, &size);
  if (st == MV_OK) {
    if (metadata != nullptr) *metadata = md;
    if (attrTsSize != nullptr) *attrTsSize = size;
  }
  return st;
}

MVStatus
SkipDbRecMetadata(FILE *file)
{
  return ReadDbRecMetadata(file, -1, nullptr, nullptr);
}

/* ---- Reading ----------------------------------------------------------------- */

/* Bits looked up at once from the root of the code tree: the codes of all
** but the rarest bytes are at most this long. */
#define ROOT_LOOKUP_BITS 12

/* What the next ROOT_LOOKUP_BITS bits of a coded body begin with. */
enum {
  ROOT_SLOW,  /* a code longer than the look-up: decoded bit by bit */
  ROOT_END,   /* the end code */
  ROOT_BAD,   /* a byte that cannot lead a UTF-8 character */
  ROOT_PAIR,  /* two ASCII characters, first and second */
  ROOT_CHAR1, /* one character of 1 to 4 bytes: ROOT_CHAR1 + length - 1 */
};

/* Tables for reading: each stored byte's bits put in reading order (first
** bit read in the top bit), and what the code tree's first levels decode
** to, so that most characters (and most pairs of ASCII characters) are found
** with one look-up instead of a step per bit. */
typedef struct ReadTables {
  uc inOrder[8][256];   /* by bit-order row */
  uc fromOrder[8][256]; /* the inverse: reading order back to stored bit order */
  struct {
    uc kind;   /* ROOT_* */
    uc bits;   /* bits of the code (or of the two codes of a pair) */
    uc first;  /* the byte of the first code */
    uc second; /* of a pair: the byte of the second code */
  } root[1 << ROOT_LOOKUP_BITS];
} ReadTables;

static const ReadTables *
readTables(void)
{
  static const ReadTables *tables = [] {
    static ReadTables rt;
    const CodeTables *ct = codeTables();
    for (int r = 0; r < 8; r++)
      for (int b = 0; b < 256; b++) {
        uc v = 0;
        for (int p = 0; p < 8; p++)
          if (b & ct->funnyMasks[r][p]) v |= (uc)(0x80 >> p);
        rt.inOrder[r][b] = v;
        rt.fromOrder[r][v] = (uc)b;
      }
    /* The leaf the bits of v from bit `from` on reach, and how many bits
    ** that takes; an inner node when they run out first. */
    auto walk = [ct](int v, int from, int *used) {
      int node = ROOT_NODE;
      for (*used = 0; node < 256 && from + *used < ROOT_LOOKUP_BITS; (*used)++)
        node = (v & (1 << (ROOT_LOOKUP_BITS - 1 - from - *used))) ? ct->rightNode[node] : ct->leftNode[node];
      return node;
    };
    for (int v = 0; v < (1 << ROOT_LOOKUP_BITS); v++) {
      int used = 0, used2 = 0, node = walk(v, 0, &used), len = node > 256 ? utf8Length((uc)(node - 256)) : 0;
      int node2 = len == 1 ? walk(v, used, &used2) : 0;
      auto &e = rt.root[v];
      e.bits = (uc)used;
      e.first = (uc)(node - 256);
      if (node < 256) e.kind = ROOT_SLOW;
      else if (node == 256) e.kind = ROOT_END;
      else if (len == 0) e.kind = ROOT_BAD;
      else if (node2 > 256 && node2 - 256 < 0x80) e.kind = ROOT_PAIR, e.second = (uc)(node2 - 256), e.bits = (uc)(used + used2);
      else e.kind = (uc)(ROOT_CHAR1 + len - 1);
    }
    return &rt;
  }();
  return tables;
}

/* A coded body's bits in reading order. Bits at or past `limit` do not
** exist; bits at or past `avail` are missing from the file. `bytes` has 8
** spare 0 bytes after the body, so 8 bytes can be loaded at any bit. */
typedef struct PlainBits {
  const uc *bytes;
  u64 pos, limit, avail;
} PlainBits;

/* One bit: -1 past the limit, -2 when missing from the file. */
static inline int
takeBit(PlainBits *pb)
{
  if (pb->pos >= pb->limit) return -1;
  if (pb->pos >= pb->avail) return -2;
  int bit = (pb->bytes[pb->pos >> 3] >> (7 - (int)(pb->pos & 7))) & 1;
  pb->pos++;
  return bit;
}

/* Undoes the matrix and the masks of the n-byte body (have bytes of it
** present) into reading-order bytes in plain (n + 8 bytes); returns the
** bytes that could be undone. */
static size_t
unmaskBody(const uc *body, size_t n, size_t have, MirvakDbAttribute attr, uc *plain)
{
  const CodeTables *ct = codeTables();
  int row;
  uc cryp, vector[9];
  bodyParams(n, attr, &row, &cryp);
  const uc *order = readTables()->inOrder[row];
  bool matrix = n > 8;
  if (have > n) have = n;
  if (matrix && have < 9) have = 0; /* the matrix needs all nine */
  std::memset(plain + have, 0, n - have + 8);
  if (matrix && have >= 9)
    for (int r = 0; r < 9; r++) {
      u32 sum = 0;
      for (int k = 0; k < 9; k++) sum += (u32)ct->inverseMatrix[r][k] * body[k];
      vector[r] = (uc)sum;
    }
  for (size_t i = 0; i < have; i++, cryp--) {
    uc b = (matrix && i < 9) ? vector[i] : body[i];
    plain[i] = order[(uc)(b ^ ct->cryptMask[cryp & 63])];
  }
  return have;
}

/* Whether a character whose continuation bytes are known to be 10xxxxxx is
** well-formed: only these leads restrict their second byte. */
static inline bool
secondByteFits(const uc *ch)
{
  switch (ch[0]) {
    case 0xE0: return ch[1] >= 0xA0;
    case 0xED: return ch[1] <= 0x9F;
    case 0xF0: return ch[1] >= 0x90;
    case 0xF4: return ch[1] <= 0x8F;
    default: return true;
  }
}

/* Decodes one character bit by bit, near the end of the body or of what the
** file holds: *n gets 0 at the end code or when the bits run out. */
static MVStatus
decodeOneSlowly(PlainBits *pb, uc *ch, int *n)
{
  const CodeTables *ct = codeTables();
  int node = ROOT_NODE, bit = 0;
  *n = 0;
  while (node < 256 && (bit = takeBit(pb)) >= 0) node = bit ? ct->rightNode[node] : ct->leftNode[node];
  if (bit == -2) return MV_ERR_READ;
  if (node <= 256) return MV_OK; /* out of bits, or the end code */
  ch[0] = (uc)(node - 256);
  int len = utf8Length(ch[0]);
  if (len == 0) return MV_ERR_BMP_UTF8;
  for (int i = 1; i < len; i++) {
    int v = 0;
    for (int k = 0; k < 6; k++) {
      bit = takeBit(pb);
      if (bit == -2) return MV_ERR_READ;
      if (bit < 0) return MV_ERR_BMP_UTF8; /* the writer never cuts a character */
      v = (v << 1) | bit;
    }
    ch[i] = (uc)(0x80 | v);
  }
  if (!utf8WellFormed(ch, len)) return MV_ERR_BMP_UTF8;
  *n = len;
  return MV_OK;
}

/* Decodes a coded body into the sink. A character (or a pair of ASCII
** characters) whose bits are all there takes one load and one table
** look-up; longer codes and the body's last bits go bit by bit. */
static MVStatus
decodeBody(const uc *body, size_t n, size_t avail, MirvakDbAttribute attr, TextBuf *tb)
{
  const ReadTables *rt = readTables();
  uc small[1024];
  std::vector<uc> large;
  uc *plain = small;
  if (n + 8 > sizeof small) {
    large.resize(n + 8);
    plain = large.data();
  }
  PlainBits pb = {plain, 0, (u64)n * 8, 0};
  pb.avail = (u64)unmaskBody(body, n, avail, attr, plain) * 8;
  u64 whole = pb.limit < pb.avail ? pb.limit : pb.avail; /* bits that may be taken freely */
  MVStatus st = MV_OK;
  while (st == MV_OK) {
    uc ch[4];
    int len = 0;
    if (pb.pos < whole) {
      u64 w = GetU64BE(plain + (pb.pos >> 3)) << (pb.pos & 7); /* at least 57 bits */
      const auto &e = rt->root[w >> (64 - ROOT_LOOKUP_BITS)];
      u64 left = whole - pb.pos; /* the look-up may only use bits that exist */
      if (e.kind == ROOT_PAIR && e.bits <= left) {
        pb.pos += e.bits;
        st = tbPut(tb, &e.first, 1);
        if (st == MV_OK) st = tbPut(tb, &e.second, 1);
        continue;
      }
      if (e.kind >= ROOT_CHAR1 && (u64)e.bits + 6 * (e.kind - ROOT_CHAR1) <= left) {
        ch[0] = e.first;
        len = e.kind - ROOT_CHAR1 + 1;
        int used = e.bits;
        u64 rest = w << used;
        for (int i = 1; i < len; i++, rest <<= 6) ch[i] = (uc)(0x80 | (rest >> 58));
        if (len > 2 && !secondByteFits(ch)) return MV_ERR_BMP_UTF8;
        pb.pos += (u64)(used + 6 * (len - 1));
        st = tbPut(tb, ch, len);
        continue;
      }
      if (e.kind == ROOT_END && e.bits <= left) break;
      if (e.kind == ROOT_BAD && e.bits <= left) return MV_ERR_BMP_UTF8;
    }
    st = decodeOneSlowly(&pb, ch, &len);
    if (st != MV_OK || len == 0) break;
    st = tbPut(tb, ch, len);
  }
  return st;
}

/* Copies a plain body into the sink up to its first 0 byte. avail < n means
** the file ended inside the body. */
static MVStatus
copyPlainBody(const uc *body, size_t n, size_t avail, TextBuf *tb)
{
  MVStatus st = MV_OK;
  const uc *zero = (const uc *)std::memchr(body, 0, avail);
  size_t end = zero != nullptr ? (size_t)(zero - body) : avail, take = end;
  if (tb->t != nullptr) {
    for (size_t i = 0; i < end && st == MV_OK; i += sizeof tb->stage) {
      take = end - i < sizeof tb->stage ? end - i : sizeof tb->stage;
      st = tbPut(tb, body + i, (int)take);
    }
  } else {
    const uc *eol = tb->eolChar >= 0 ? (const uc *)std::memchr(body, tb->eolChar, end) : nullptr;
    if (eol != nullptr) take = (size_t)(eol - body), st = MV_ERR_EOL;
    if (take > tb->size - 1 - tb->pos) take = tb->size - 1 - tb->pos, st = MV_ERR_EOB;
    std::memcpy(tb->buf + tb->pos, body, take);
    tb->pos += take;
  }
  if (st == MV_OK && zero == nullptr && avail < n) st = MV_ERR_READ;
  return st;
}

/* Bytes taken by the first read of a record: most records fit. */
#define FIRST_FETCH 256

/* Record files read lately, mapped read-only and shared, so a record costs
** one fstat and a copy instead of a read. A mapping keeps its file's inode
** alive, so device and inode name one file for as long as it is held; it
** shows what is written to the file meanwhile, and the size fstat gives
** bounds every copy, so a file cut short reads short (a damaged record),
** never past its end. A file that grew is mapped again. Up to MAP_SLOTS
** files stay mapped, the least recently used giving way (a deleted file's
** space comes free when its mapping gives way).
**
** A mapping holds the open file description it was made through, and with
** it every flock taken through that description, until it is unmapped: a
** reader's shared lock on a record file (DbRecFileOpen) would outlive the
** reader's close for as long as the mapping stays, and no writer could
** change the dictionary while the program runs. So a file is mapped through
** a description of its own, opened afresh from the descriptor and closed at
** once, which never holds a lock. */
#define MAP_SLOTS 4

typedef struct FileMap {
  dev_t dev;
  ino_t ino;
  const uc *base; /* null: the slot is free */
  size_t len;     /* bytes mapped */
  u64 used;       /* when last used, by useClock */
} FileMap;

static std::mutex mapLock;
static FileMap maps[MAP_SLOTS];
static u64 useClock;

/* A shared read-only mapping of size bytes of the file fd has open (st
** describes it), made through a description of its own (above);
** MAP_FAILED when it cannot be made. */
static void *
mapWithoutLocks(int fd, const struct stat *st, size_t size)
{
  char name[40];
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  int own = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (own < 0) return MAP_FAILED;
  struct stat os;
  void *p = MAP_FAILED;
  /* the same file, or none: then it is read by pread */
  if (fstat(own, &os) == 0 && os.st_dev == st->st_dev && os.st_ino == st->st_ino)
    p = mmap(nullptr, size, PROT_READ, MAP_SHARED, own, 0);
  close(own);
  return p;
}

/* The mapping of the file st describes, at least size bytes long, made or
** renewed as needed; null when the file cannot be mapped. Called with
** mapLock held. */
static FileMap *
mapFor(int fd, const struct stat *st)
{
  FileMap *slot = nullptr, *oldest = &maps[0];
  for (FileMap &m : maps) {
    if (m.base != nullptr && m.dev == st->st_dev && m.ino == st->st_ino) slot = &m;
    if (m.base == nullptr || (oldest->base != nullptr && m.used < oldest->used)) oldest = &m;
  }
  size_t size = (size_t)st->st_size;
  if (slot != nullptr && slot->len < size) { /* the file grew */
    munmap((void *)slot->base, slot->len);
    slot->base = nullptr;
  }
  if (slot == nullptr) {
    slot = oldest;
    if (slot->base != nullptr) munmap((void *)slot->base, slot->len);
    slot->base = nullptr;
  }
  if (slot->base == nullptr) {
    void *p = size > 0 ? mapWithoutLocks(fd, st, size) : MAP_FAILED;
    if (p == MAP_FAILED) return nullptr;
    *slot = {st->st_dev, st->st_ino, (const uc *)p, size, 0};
  }
  slot->used = ++useClock;
  return slot;
}

static void (*mapCopyHook)(int fd); /* tests: between sizing and copying */

void
DbRecSetMapCopyHookForTests(void (*fn)(int fd))
{
  mapCopyHook = fn;
}

/* What copyFromMap did. */
enum { MAP_UNMAPPABLE, MAP_COPIED, MAP_FILE_CUT };

/* Copies up to n bytes from fpos out of the file's mapping, no further than
** the record's end when a record starts at fpos: MAP_COPIED with *got set;
** MAP_UNMAPPABLE when the file cannot be mapped; MAP_FILE_CUT when the file
** was cut short during the copy.
**
** The size fstat gives bounds the copy, but another program may cut the
** file short right after it (truncate, or a cp over the file in place: no
** lock of ours stops them), and a page past the new end then faults. Every
** byte therefore comes out of the mapping under the index engine's fault
** guard (cbio_mapcopy), which puts zeros where a lost page was; such a
** mapping no longer shows the file and is dropped, and the read fails as a
** record cut short does. */
static int
copyFromMap(int fd, MVFpos fpos, bool recordStart, uc *buf, size_t n, size_t *got)
{
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return MAP_UNMAPPABLE;
  if ((u64)fpos >= (u64)st.st_size) return MAP_COPIED; /* past the end: nothing */
  std::lock_guard<std::mutex> hold(mapLock);
  FileMap *m = mapFor(fd, &st);
  if (m == nullptr) return MAP_UNMAPPABLE;
  size_t left = (size_t)((u64)st.st_size - (u64)fpos);
  const uc *at = m->base + fpos;
  if (n > left) n = left;
  if (mapCopyHook != nullptr) mapCopyHook(fd);
  /* a record's length field first: only the record's own bytes are copied,
  ** the rest costs cache misses */
  size_t head = recordStart && n >= 2 ? (n < 6 ? n : 6) : 0;
  int cut = head > 0 ? cbio_mapcopy(buf, at, head, m->base, m->len) : 0;
  if (cut == 0 && head > 0) {
    u32 len = GetU16BE(buf);
    if (len == 0 && head >= 6) len = GetU32BE(buf + 2) + 4;
    if (len > 0 && len < 0x8000 && n > len + 2) n = len + 2;
  }
  if (cut == 0 && n > head) cut = cbio_mapcopy(buf + head, at + head, n - head, m->base, m->len);
  if (cut != 0) {
    munmap((void *)m->base, m->len);
    m->base = nullptr;
    return MAP_FILE_CUT;
  }
  *got = n;
  return MAP_COPIED;
}

/* Fills buf with up to n bytes of the file from fpos (no further than the
** record's end when one starts there); *got gets how many there were.
** Output the stream still holds is written first, so a record just written
** through the same stream reads back; then the bytes come from the file's
** mapping, or by pread when it cannot be mapped: either way the stream's
** own buffer and position are left alone. A stream without a descriptor (a
** memory stream) is read through stdio. MV_ERR_READ when the file was cut
** short under the copy. */
static MVStatus
fetchAt(FILE *file, MVFpos fpos, bool recordStart, uc *buf, size_t n, size_t *got)
{
  *got = 0;
  if (fpos < 0) return MV_ERR_SEEK;
  int fd = fileno(file);
  if (fd < 0) {
    if (fseeko(file, (off_t)fpos, SEEK_SET) != 0) return MV_ERR_SEEK;
    *got = std::fread(buf, 1, n, file);
    return MV_OK;
  }
  if (__fpending(file) > 0 && std::fflush(file) != 0) return MV_ERR_READ;
  int copied = copyFromMap(fd, fpos, recordStart, buf, n, got);
  if (copied == MAP_FILE_CUT) return MV_ERR_READ;
  if (copied == MAP_COPIED) return MV_OK;
  while (*got < n) {
    ssize_t r = pread(fd, buf + *got, n - *got, (off_t)(fpos + (MVFpos)*got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break; /* the file's end, or a read error: the record is short */
    *got += (size_t)r;
  }
  return MV_OK;
}

/* The fields before a record's body, from the got bytes at its start. */
typedef struct RecordHead {
  MirvakDbRecMetadata md;
  size_t bodyAt; /* offset of the body from the record's start */
  size_t bodyLen; /* the body's bytes by the length field */
  size_t end;    /* offset just past the record */
} RecordHead;

/* Bad length or too short for one: MV_ERR_READ; no attribute byte: MV_ERR_EOF;
** not a valid record: MV_NOT_OK. */
static MVStatus
parseHead(const uc *b, size_t got, RecordHead *rh)
{
  if (got < 2) return MV_ERR_READ;
  i32 len = (i16)GetU16BE(b);
  size_t at = 2;
  if (len == 0) {
    if (got < 6) return MV_ERR_READ;
    len = (i32)GetU32BE(b + 2);
    at = 6;
  }
  if (len <= 0 || len > DBREC_MAX_LENGTH) return MV_ERR_READ;
  if (got <= at) return MV_ERR_EOF;
  std::memset(&rh->md, 0, sizeof rh->md);
  rh->md.dbAttr = b[at];
  size_t attrTsSize = 1;
  if (rh->md.dbAttr & DBATTR_TIMED) {
    attrTsSize = 6;
    if (len < 6 || got < at + 6) return MV_ERR_READ;
    std::memcpy(rh->md.timestamp, b + at + 1, 5);
  }
  if (!(rh->md.dbAttr & DBATTR_VALID)) return MV_NOT_OK;
  rh->bodyAt = at + attrTsSize;
  rh->bodyLen = (size_t)len - attrTsSize;
  rh->end = at + (size_t)len;
  return MV_OK;
}

/* The common reader: the record at fpos into the sink. */
static MVStatus
readRecord(FILE *file, MVFpos fpos, TextBuf *tb, MirvakDbRecMetadata *metadata)
{
  uc first[FIRST_FETCH];
  std::vector<uc> whole;
  const uc *rec = first;
  size_t got = 0;
  RecordHead rh = {};
  if (file == nullptr) return MV_ERR_PARAM;
  MVStatus st = fetchAt(file, fpos, true, first, sizeof first, &got);
  if (st == MV_OK) st = parseHead(first, got, &rh);
  if (st != MV_OK) return st;
  if (metadata != nullptr) *metadata = rh.md;
  if (rh.end > got && got == sizeof first) { /* a long record: the rest too */
    size_t more = 0;
    whole.resize(rh.end);
    std::memcpy(whole.data(), first, got);
    st = fetchAt(file, fpos + (MVFpos)got, false, whole.data() + got, rh.end - got, &more);
    if (st != MV_OK) return st;
    got += more;
    rec = whole.data();
  }
  size_t avail = got > rh.bodyAt ? got - rh.bodyAt : 0;
  if (avail > rh.bodyLen) avail = rh.bodyLen;
  if (rh.md.dbAttr & DBATTR_CODED)
    st = decodeBody(rec + rh.bodyAt, rh.bodyLen, avail, rh.md.dbAttr, tb);
  else
    st = copyPlainBody(rec + rh.bodyAt, rh.bodyLen, avail, tb);
  return tbFinish(tb, st);
}

MVStatus
DbRecordRead(Twxt *t, FILE *file, MVFpos fpos, MirvakDbRecMetadata *metadata)
{
  TextBuf tb;
  if (t == nullptr) return MV_ERR_PARAM;
  tbInit(&tb, t, nullptr, 0, -1);
  return readRecord(file, fpos, &tb, metadata);
}

MVStatus
DbRecordReadBuf(FILE *file, MVFpos fpos, char *buf, size_t bufSize, size_t *textLen,
                MirvakDbRecMetadata *metadata)
{
  TextBuf tb;
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  buf[0] = 0;
  tbInit(&tb, nullptr, buf, bufSize, -1);
  MVStatus st = readRecord(file, fpos, &tb, metadata);
  if (textLen != nullptr) *textLen = tb.pos;
  return st;
}

MVStatus
DbRecordReadOneLine(FILE *file, MVFpos fpos, char *buf, size_t bufSize)
{
  TextBuf tb;
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  buf[0] = 0;
  tbInit(&tb, nullptr, buf, bufSize, '\n');
  MVStatus st = readRecord(file, fpos, &tb, nullptr);
  if (st == MV_ERR_EOL || st == MV_ERR_EOB) st = MV_OK;
  return st;
}

/* ---- A record that will not read ----------------------------------------------- */

MVBool
DbRecordReadIsDamage(MVStatus st)
{
  return st != MV_OK && st != MV_ERR_PARAM && st != MV_ERR_MEM_FULL && st != MV_ERR_EOL && st != MV_ERR_EOB &&
         st != MV_ERR_DISK_FULL;
}

/* Where the record at fpos ends by its length field, or 0 when the field
** reads as no record's (a hole, 0, beyond the longest record); *cut when the
** file ends inside the field itself. */
static long long
recordEndAt(int fd, MVFpos fpos, bool *cut)
{
  uc f[6];
  ssize_t r;
  *cut = false;
  do r = pread(fd, f, sizeof f, (off_t)fpos);
  while (r < 0 && errno == EINTR);
  if (r >= 0 && r < 2) return *cut = true, 0;
  if (r < 2) return 0;
  i32 len = (i16)GetU16BE(f);
  long long field = 2;
  if (len == 0) {
    if (r < 6) return *cut = true, 0;
    len = (i32)GetU32BE(f + 2);
    field = 6;
  }
  return len > 0 && len <= DBREC_MAX_LENGTH ? (long long)fpos + field + len : 0;
}

size_t
DbRecordReadFailureText(FILE *file, MVFpos fpos, MVStatus st, char *buf, size_t bufSize)
{
  int fd = file != nullptr ? fileno(file) : -1;
  struct stat sb;
  int n;
  if (buf == nullptr || bufSize == 0) return 0;
  long long size = fd >= 0 && fstat(fd, &sb) == 0 ? (long long)sb.st_size : -1, at = (long long)fpos;
  bool fieldCut = false;
  long long end = size >= 0 && at < size ? recordEndAt(fd, fpos, &fieldCut) : 0;
  if (!DbRecordReadIsDamage(st))
    n = std::snprintf(buf, bufSize, "%s", MVStatusMessage(st));
  else if (size >= 0 && at >= size)
    n = std::snprintf(buf, bufSize, "the file ends at byte %lld, before the entry its index names at byte %lld: it was cut short",
                      size, at);
  else if (size >= 0 && (fieldCut || end > size))
    n = std::snprintf(buf, bufSize, "the file ends at byte %lld, inside the entry its index names at byte %lld: it was cut short",
                      size, at);
  else
    n = std::snprintf(buf, bufSize, "the entry its index names at byte %lld is not a whole entry", at);
  return n < 0 ? 0 : (size_t)n < bufSize ? (size_t)n : bufSize - 1;
}

/* ---- Writing ------------------------------------------------------------------ */

/* Length of the text up to textLen or its first 0 byte. */
static size_t
textEnd(const char *text, size_t textLen)
{
  const void *z = text != nullptr ? std::memchr(text, 0, textLen) : nullptr;
  return z != nullptr ? (size_t)((const char *)z - text) : (text != nullptr ? textLen : 0);
}

/* Bits the coded form of the text needs, without the end code. */
static u64
codedBits(const uc *s, size_t n)
{
  const CodeTables *ct = codeTables();
  u64 bits = 0;
  for (size_t i = 0; i < n; i++) bits += (s[i] & 0xC0) == 0x80 ? 6 : ct->codeLen[s[i]];
  return bits;
}

size_t
TextLengthIfCompressedBytes(const char *text, size_t textLen)
{
  size_t n = textEnd(text, textLen);
  return (size_t)((codedBits((const uc *)text, n) + 7) / 8);
}

size_t
DbRecordLengthFor(const char *text, size_t textLen, MirvakDbAttribute attr)
{
  size_t n = textEnd(text, textLen);
  size_t body = (attr & DBATTR_CODED) ? TextLengthIfCompressedBytes(text, n) : n;
  return 1 + ((attr & DBATTR_TIMED) ? 5 : 0) + body;
}

/* Codes the text into a body of n bytes; the text is known to fit and to be
** well-formed UTF-8. The bits are gathered in reading order first (the end
** code may be cut short by the body's end; the rest stays 0), then every
** byte is put into stored order and masked, and the first nine go through
** the matrix, as the reader undoes. */
static void
encodeBody(const uc *s, size_t len, uc *body, size_t n, MirvakDbAttribute attr)
{
  const CodeTables *ct = codeTables();
  size_t out = 0;
  u64 acc = 0; /* bits not yet in a whole byte, the last in bit 0 */
  int accBits = 0;
  /* Codes are far shorter than 56 bits, so acc never overflows. */
  auto put = [&](u64 bits, int bitLen) {
    acc = acc << bitLen | bits;
    accBits += bitLen;
    while (accBits >= 8 && out < n) {
      accBits -= 8;
      body[out++] = (uc)(acc >> accBits);
    }
    acc &= ((u64)1 << accBits) - 1;
  };
  for (size_t i = 0; i < len && out < n; i++) {
    if ((s[i] & 0xC0) == 0x80)
      put(s[i] & 0x3F, 6);
    else
      put(ct->code[s[i]], ct->codeLen[s[i]]);
  }
  put(ct->code[0], ct->codeLen[0]);
  if (accBits > 0 && out < n) body[out++] = (uc)(acc << (8 - accBits));
  if (out < n) std::memset(body + out, 0, n - out);
  int row;
  uc cryp, vector[9];
  bodyParams(n, attr, &row, &cryp);
  const uc *order = readTables()->fromOrder[row];
  for (size_t i = 0; i < n; i++, cryp--) body[i] = (uc)(order[body[i]] ^ ct->cryptMask[cryp & 63]);
  if (n > 8) {
    std::memcpy(vector, body, 9);
    for (int r = 0; r < 9; r++) {
      u32 sum = 0;
      for (int k = 0; k < 9; k++) sum += (u32)ct->codeMatrix[r][k] * vector[k];
      body[r] = (uc)sum;
    }
  }
}

/* Whether the text is a sequence of well-formed UTF-8 characters. */
static bool
textIsUtf8(const uc *s, size_t len)
{
  size_t i = 0;
  while (i < len) {
    int n = utf8Length(s[i]);
    if (n == 0 || i + n > len || !utf8WellFormed(s + i, n)) return false;
    i += n;
  }
  return true;
}

MVStatus
DbRecordEncode(const char *text, size_t textLen, size_t recordLength, const MirvakDbRecMetadata *metadata, uc *out,
               size_t outSize, size_t *outLen)
{
  if (metadata == nullptr || out == nullptr || outLen == nullptr || (text == nullptr && textLen != 0))
    return MV_ERR_PARAM;
  MirvakDbAttribute attr = metadata->dbAttr;
  if (!(attr & DBATTR_VALID)) return MV_ERR_PARAM; /* every reader would refuse it */
  size_t head = (attr & DBATTR_TIMED) ? 6 : 1;
  if (recordLength != 0 && (recordLength < head || recordLength > DBREC_MAX_LENGTH)) return MV_ERR_PARAM;
  const uc *s = (const uc *)text;
  size_t len = textEnd(text, textLen);
  /* Checks first: a text that cannot be stored codes nothing at all. */
  u64 bits = 0;
  if (attr & DBATTR_CODED) {
    if (!textIsUtf8(s, len)) return MV_ERR_BMP_UTF8;
    bits = codedBits(s, len);
  }
  size_t need = head + ((attr & DBATTR_CODED) ? (size_t)((bits + 7) / 8) : len);
  if (recordLength == 0) recordLength = need;
  if (need > recordLength || recordLength > DBREC_MAX_LENGTH) return MV_ERR_EOF;
  size_t n = recordLength - head, total = (size_t)DbRecLengthFieldSize((i32)recordLength) + recordLength;
  if (outSize < total) return MV_ERR_EOB;
  size_t k = (size_t)encodeLength((i32)recordLength, out);
  out[k++] = attr;
  if (attr & DBATTR_TIMED) {
    std::memcpy(out + k, metadata->timestamp, 5);
    k += 5;
  }
  if (attr & DBATTR_CODED) {
    encodeBody(s, len, out + k, n, attr);
  } else {
    if (len > 0) std::memcpy(out + k, s, len);
    std::memset(out + k + len, 0, n - len);
  }
  *outLen = total;
  return MV_OK;
}

MVStatus
DbRecordWriteBytes(const char *text, size_t textLen, FILE *file, MVFpos fpos, size_t recordLength,
                   const MirvakDbRecMetadata *metadata)
{
  if (file == nullptr || recordLength == 0 || recordLength > DBREC_MAX_LENGTH) return MV_ERR_PARAM;
  std::vector<uc> rec(6 + recordLength);
  size_t k = 0;
  MVStatus st = DbRecordEncode(text, textLen, recordLength, metadata, rec.data(), rec.size(), &k);
  if (st != MV_OK) return st;
  if (fpos != 0 && !seekTo(file, fpos)) return MV_ERR_SEEK;
  return DbFileWrite(file, rec.data(), k) == MV_OK ? MV_OK : MV_ERR_WRITE;
}

/* Collects the text of a text buffer from its start, leaving its cursor where
** it was. A text longer than any record could hold is MV_ERR_EOF. */
static MVStatus
twxtText(Twxt *t, std::vector<char> *out)
{
  WjPos n = DocTextNBytes(t), at = DocTextGetPos(t);
  out->clear();
  if (n < 0 || (size_t)n > DBREC_MAX_TEXT) return MV_ERR_EOF;
  out->resize((size_t)n + 1);
  DocTextSeekStart(t);
  WjPos got = DocTextRead(t, out->data(), n, n + 1);
  DocTextSetPos(t, at);
  out->resize((size_t)got);
  return got == n ? MV_OK : MV_ERR_READ;
}

MVStatus
DbRecordWrite(Twxt *t, FILE *file, MVFpos fpos, size_t recordLength, MirvakDbRecMetadata *metadata)
{
  std::vector<char> text;
  if (t == nullptr) return MV_ERR_PARAM;
  MVStatus st = twxtText(t, &text);
  if (st == MV_OK) st = DbRecordWriteBytes(text.data(), text.size(), file, fpos, recordLength, metadata);
  return st;
}

/* Streams the text in pieces: a document may be far longer than a record. */
WjPos
TextLengthIfCompressed(Twxt *t)
{
  char piece[4096];
  u64 bits = 0;
  if (t == nullptr) return WJPOS_NONE;
  WjPos at = DocTextGetPos(t), got;
  DocTextSeekStart(t);
  while ((got = DocTextRead(t, piece, (WjPos)sizeof piece - 1, (WjPos)sizeof piece)) > 0)
    bits += codedBits((const uc *)piece, (size_t)got);
  DocTextSetPos(t, at);
  u64 bytes = (bits + 7) / 8;
  return bytes > (u64)INT32_MAX ? INT32_MAX : (WjPos)bytes;
}

/* ---- Attribute rewriting ------------------------------------------------------ */

MVStatus
WriteDbRecMetadata(FILE *file, MVFpos fpos, const MirvakDbRecMetadata *metadata)
{
  MirvakDbRecMetadata old;
  int size = 1;
  i32 len = 0;
  if (file == nullptr || metadata == nullptr) return MV_ERR_PARAM;
  if (fpos != 0 && !seekTo(file, fpos)) return MV_ERR_SEEK;
  off_t at = ftello(file);
  MVStatus st = at < 0 ? MV_ERR_SEEK : readRecordLength(file, &len);
  if (st == MV_OK) st = readAttrAndTime(file, len, &old, &size);
  if (st != MV_OK) return st;
  /* The body is read according to these bits; changing them would turn the
  ** record into garbage, so such changes are refused. */
  MirvakDbAttribute a = old.dbAttr, b = metadata->dbAttr;
  bool shiftA = (a & (DBATTR_ARCHIVE | DBATTR_DICT)) != 0, shiftB = (b & (DBATTR_ARCHIVE | DBATTR_DICT)) != 0;
  if (((a ^ b) & (DBATTR_TIMED | DBATTR_CODED)) || ((a & DBATTR_CODED) && shiftA != shiftB)) return MV_ERR_PARAM;
  uc out[6] = {b};
  std::memcpy(out + 1, metadata->timestamp, 5);
  size_t k = (size_t)size;
  if (fseeko(file, at + DbRecLengthFieldSize(len), SEEK_SET) != 0) return MV_ERR_SEEK;
  st = DbFileWrite(file, out, k) == MV_OK ? MV_OK : MV_ERR_WRITE;
  return st;
}

MVStatus
UseDbFileFposAskDbAttrArchiveBitIsSet(FILE *dbFile, MVFpos fpos, MVBool *archiveBitIsSet)
{
  i32 len = 0;
  if (dbFile == nullptr || fpos == -1 || archiveBitIsSet == nullptr) return MV_ERR_PARAM;
  if (!seekTo(dbFile, fpos)) return MV_ERR_SEEK;
  if (readRecordLength(dbFile, &len) != MV_OK) return MV_ERR_READ;
  int c = std::fgetc(dbFile);
  if (c == EOF) return MV_ERR_FPOS;
  *archiveBitIsSet = (c & DBATTR_ARCHIVE) != 0;
  return MV_OK;
}

/* ---- The file header ------------------------------------------------------------ */

MVStatus
DbRecFileWriteHeader(FILE *file)
{
  uc h[DBREC_FIRST_RECORD] = {};
  if (file == nullptr) return MV_ERR_PARAM;
  h[0] = 0;
  h[1] = DBREC_FIRST_RECORD - 4;
  std::memcpy(h + 2, "mirvakdb", 8);
  if (!seekTo(file, 0)) return MV_ERR_SEEK;
  return DbFileWrite(file, h, sizeof h) == MV_OK ? MV_OK : MV_ERR_WRITE;
}

MVStatus
DbRecFileFirstRecord(FILE *file, MVFpos *fpos)
{
  uc b[2];
  if (file == nullptr || fpos == nullptr) return MV_ERR_PARAM;
  if (!seekTo(file, 0)) return MV_ERR_SEEK;
  if (!readBytes(file, b, 2)) return MV_ERR_READ;
  u16 l = GetU16BE(b);
  if (l > DBREC_MAX_LENGTH) return MV_ERR_READ;
  *fpos = (MVFpos)l + 4;
  return MV_OK;
}
