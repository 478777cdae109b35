/*
** ch_zz.h: what the rest of the system calls of the character descriptions,
** stroke drawing, the stroking box and handwriting recognition.
**
** Declarations only; the character-description modules define them.
*/
#ifndef CH_ZZ_H
#define CH_ZZ_H

#include "mirvak.h"
#include "draw/ch_draw.h"
#include "plat.h"

#include <cstddef>
#include <cstdio>

/* Window categories of the stroking box and the handwriting window. */
#define OSWIN_CATEGORY_STROKING_BOX 65460004u
#define OSWIN_CATEGORY_RECOG 65460005u

typedef struct MVOutlineData MVOutlineData;
typedef struct MessageList MessageList;

/* ---- Character descriptions -------------------------------------------- */

/* Coordinates lie on a grid 0..128 (both ends valid), x to the right and y
** downwards. */
typedef uc XYByte;
typedef u16 StrokeType;         /* index into the stroke type table; 1..46 valid */
#define ZDL_GRID 128
#define ZDL_MAX_POINTS 20       /* points of one noodle */
#define ZDL_MAX_RADINFO 254     /* bytes of radical information */
#define ZDL_N_STROKE_TYPES 47   /* rows of the table, row 0 "bad" included */
#define STROKE_TYPE_PATH 44
#define STROKE_TYPE_DIAN 8
#define STROKE_TYPE_SZP 31
#define STROKE_TYPE_HZWG 35
#define STROKE_TYPE_CIRCLE 39
#define STROKE_TYPE_BEZIER 40
#define VARSEL_ZIN_BASE 0xF0000u /* a variant v follows its character as U+F0000 + v */
#define VARSEL_MAX_IN_TEXT 0xFFFDu

/* One stroke, or one component placed into a box. */
typedef struct Noodle {
  MVBool isStroke;
  u32 nPoints;                  /* points used in xy; 2 (box corners) for a component */
  XYByte xy[2 * ZDL_MAX_POINTS]; /* x, y pairs on the grid */
  ZiNum compZin;                /* component: the character used */
  VarSel compVar;               /* component: its variant */
  StrokeType strokeType;        /* stroke: its type, 1..46 */
  u16 head;                     /* 0 default, 1 cut, 2 corner, 3 vertical */
  u16 tail;                     /* 0 default, 1 cut, 2 long */
  char *pathData;               /* owned ASCII path text of a path stroke, or null */
  float weight[2];              /* radius weights; 0 means unset (counts as 1) */
  struct Noodle *next;          /* owned; null after the last */
} Noodle;

/* One character description. The first noodle is held inside the record; the
** description owns every later noodle, each pathData and radInfo. */
struct Miaomiao {
  ZiNum zin;
  VarSel var;
  u32 noodleCount;              /* noodles in use, 0 when empty */
  Noodle noo;                   /* first noodle */
  XYByte scalexy[4];            /* scale box x0, y0, x1, y1 when scaled */
  MVBool scaled;
  uc *radInfo;                  /* owned radical-information bytes, or null */
  uc radInfoLen;                /* 0..254 */
  MVStructReady ready;          /* MV_READY while valid, MV_FREED once freed */
};

/* The outline style's parameters: two radius factors (thickness of
** horizontal strokes, of vertical strokes) and the radii they give. */
typedef i16 ZdlRadiusFactor;
#define ZDL_RADIUS_FACTOR_DEFAULT_0 13
#define ZDL_RADIUS_FACTOR_DEFAULT_1 37
#define ZDL_RADIUS_FACTOR_MAX_0 50
#define ZDL_RADIUS_FACTOR_MAX_1 82
struct MVOutlineData {
  size_t strokeCount;           /* through components */
  MVXYi seedX, seedY;           /* a pixel inside the stroke drawn last */
  i32 radius[2];                /* horizontal and vertical stroke radius, 1/64 pixel */
  ZdlRadiusFactor radiusFactor[2];
  MVBool antialias;
};

/* The descriptions a component walk is inside, outermost first. A component
** already on the path would make the walk endless (a description that
** contains itself through its components): every walk treats it as missing. */
#define ZDL_PATH_MAX 128
typedef struct ZdlPath {
  int n;
  ZiNum zin[ZDL_PATH_MAX];
  VarSel var[ZDL_PATH_MAX];
} ZdlPath;

/* Whether (zin, var) is already on the path. */
MVBool ZdlPathHas(const ZdlPath *path, ZiNum zin, VarSel var);
/* Pushes (zin, var); 0 when the path is full. */
MVBool ZdlPathPush(ZdlPath *path, ZiNum zin, VarSel var);
/* Starts a path at the description itself. */
void ZdlPathStart(ZdlPath *path, const Miaomiao *mm);
/* Loads a component for a walk: null when it is on the path already or has
** no description. */
Miaomiao *ZdlLoadComponent(const ZdlPath *path, ZiNum zin, VarSel var);

/* ---- Model (ch_zz.cpp) */
void MMResetRadiusFactors(MVOutlineData *od);
MVBool MMRadiusFactorsDifferentFromDefault(const MVOutlineData *od);
void MMChangeRadiusFactor(MVOutlineData *od, int factorNumber, int changeBy);
void MMInitializeOutlineData(MVOutlineData *od, size_t nStrokes, MVXYi boundWidth, MVStrokeStyle style,
                             MVBool antialias);
void ClearMiaomiao(Miaomiao *mm);
Noodle *AddNoodleToMiaomiao(Miaomiao *mm);          /* null when memory runs out */
size_t MiaomiaoCountCoords(const Miaomiao *mm);     /* 2 x points over all noodles */
void MiaomiaoGetCoords(const Miaomiao *mm, XYByte *coords);
void MiaomiaoSetCoords(Miaomiao *mm, const XYByte *coords);
XYByte ClampCoordinateToZdlGrid(long x);
void RegularizeRectangle(XYByte *xy);               /* x0 <= x1, y0 <= y1 */
void ScaleCoordsFromBasic(MVRect *scaled, const XYByte *xy);
void ScaleCoords(MVRect *scaled, const MVRect *coor, const XYByte *xy);
void ScaleNoodle(Noodle *noo, const XYByte *xy);

/* Radical information: the radicals a description names and where their
** stroke codes start. */
#define RADINFO_MAX_RADICALS 25
typedef struct RadInfoEntry {
  int radical;                  /* Kangxi number 0..214 */
  int codesAt;                  /* offset of its stroke codes in the bytes, -1 for none */
} RadInfoEntry;
/* rads holds nKnown radicals on entry (the character's own, if any) and room
** for RADINFO_MAX_RADICALS; returns the number of radicals. */
int RadInfoParse(const uc *bytes, size_t len, RadInfoEntry *rads, int nKnown);
/* Marks in flags (nStrokes bytes) the strokes the codes give. */
void GetRadStrokesFromDXZQ(const uc *codes, size_t len, uc *flags, size_t nStrokes);
/* The built-in codes of a radical named without codes, or null. */
const uc *RadicalBuiltInCodes(int radical, size_t *len);

/* ---- Stroke type table (ch_zzstr.cpp) */
typedef struct StrokeInfo {
  const char *name;             /* ZDL name */
  uc fivetype;                  /* class 0..4 */
  uc nSegs;                     /* segments; points = nSegs + 1 except "b" */
  const char *segs;             /* segment letters in writing order */
  const char *func;             /* outline builder drawing the type, or null */
  ZiNum cjkStrokeZin;           /* CJK Strokes block character, U+FFFD when none */
  ZiNum mirvakStrokeZin;        /* a character showing the stroke */
  const char *ucsName;          /* short Unicode name, or null */
} StrokeInfo;
extern const StrokeInfo strokeInfo[ZDL_N_STROKE_TYPES];
extern const ZiNum ftZin[5];    /* class characters */
MVBool StrokeTypeIsValid(StrokeType t);             /* 1..46 */
u32 MMStrokeNPoints(StrokeType t);
const char *MMStrokeName(StrokeType t);
const char *MMStrokeSegs(StrokeType t);
StrokeType MMGetStrokeTypeFromName(const char *text);
MVBool StrokeTypeIsPath(StrokeType t);
size_t WriteStrokeTypesOfComponent(const Miaomiao *mm, uc *types, size_t maxStrokeCount, size_t strokeCount,
                                   int depth);
size_t MMStrokeFiveTypesMiaomiao(const Miaomiao *mm, uc *buf, size_t maxStrokeCount);
size_t MMStrokeFiveTypes(ZiNum zin, VarSel var, uc *buf, size_t maxStrokeCount);
void AppendStrokeAbbrStr(Wenjian *w, ZiNum zin, VarSel var);
void MMStrokeDescription(char *buf, size_t bufSize, const Miaomiao *mm, size_t strokeNumber, MVBool verbose);
void InterpolateCurveXY(long *x, long *y, long xa, long ya, long xb, long yb, char letter);
/* The letters to walk; x, y hold at least ZDL_MAX_POINTS points. */
const char *AdjustSegsForSomeStrokeTypes(StrokeType t, const char *segs, int *nSegs, long *x, long *y);

/* ---- Stroke outlines (ch_zzsol.cpp) */
/* An outline under construction, in 1/64 pixel with y upwards. Flags are
** FreeType's tags: 1 on the curve, 2 a cubic control, 0 a quadratic one. */
typedef i32 OLXY;
typedef uc OLFlag;
typedef struct OLPoint {
  OLXY x, y;
} OLPoint;
#define OL_MAX_POINTS 100
typedef struct OLInfo {
  OLPoint p[OL_MAX_POINTS];
  OLFlag f[OL_MAX_POINTS];
  OLXY hengRadius;              /* H: half-width of horizontal strokes */
  OLXY shuRadius;               /* R: half-width of vertical strokes */
  u32 n;                        /* points in use, 0..OL_MAX_POINTS */
  StrokeType strokeType;
  u16 head;                     /* as the noodle's */
  u16 tail;
} OLInfo;
void OLInit(OLInfo *o, StrokeType type, u16 head, u16 tail, OLXY hengRadius, OLXY shuRadius);
void OLAdd(OLInfo *o, OLXY x, OLXY y, OLFlag flag);   /* dropped when full */
void OLAddP(OLInfo *o, OLPoint p, OLFlag flag);
OLXY Hypotenuse(OLXY dx, OLXY dy);                   /* integer root, at least 1 */
void RotateAndTranslateOutline(OLInfo *o, OLPoint origin, OLXY dx, OLXY dy, OLXY hypotenuse);
void GetTwoParallelPoints(OLPoint *out, const OLPoint *in, OLXY r);
void GetBezierSevenFromFour(OLPoint *seven, const OLPoint *four);
/* Sets the two stroke radii (1/64 pixel) for a glyph of the given width. */
void CalculateStrokeRadii(i32 *radius, const i16 *radiusFactor, MVXYi glyphWidth, size_t strokeCount,
                          MVBool antialias);
/* Fills o (type, head, tail and radii set, no points) by its type's builder
** from the reference points; MV_NOT_OK for a type without a builder. */
MVStatus GetStrokeOutline(OLInfo *o, const OLPoint *refPoints, u32 nPoints);
/* A path stroke's outline from SVG path data over the box refPoints[0] (top
** left) to refPoints[1] (bottom right); MV_NOT_OK for malformed data. */
MVStatus GetOutlineFromSVG_Path(OLInfo *o, const OLPoint *refPoints, const char *data);
/* Number readers of path data (C locale): characters consumed, 0 on failure. */
size_t ReadOneFloat(const char *text, float *v);
size_t ReadTwoFloats(const char *text, float *x, float *y);

/* ---- Store (ch_zzbin.cpp) */
#define BINZDL_BUCKETS 32768u
#define BINZDL_HEADER 32u
#define BINZDL_MAX_KEY 9u
typedef struct BinZDL {
  u32 *hash;                    /* BINZDL_BUCKETS offsets of bucket runs, 0xFFFFFFFF empty */
  uc *data;                     /* unscrambled records */
  u32 dataSize;                 /* bytes in use */
  u32 allocatedSize;            /* bytes allocated; 0: data is the caller's, never written or freed */
  uc header[BINZDL_HEADER];
  ZiNum maxZin;                 /* 0 when empty */
  ZiNum minZin;                 /* 0xFFFFFFFF when empty */
} BinZDL;
size_t MakeKeyFromZinVar(ZiNum zin, VarSel var, uc *key, size_t keySize);
/* Decodes a key from at most avail bytes; its length, 0 when not a key. */
size_t GetZinVarFromKey(const uc *p, size_t avail, ZiNum *zin, VarSel *var);
BinZDL *LoadBinZdlFile(FILE *file, uc *data, u32 dataSize);
/* What was wrong with the file the last LoadBinZdlFile refused ("shorter
** than its 32-byte header", ...); "" after a load that worked or failed for
** want of memory. */
const char *BinZdlLoadDamage(void);
MVStatus SaveBinZdlFile(BinZDL *store, FILE *file);
/* Writes the store to path through a temporary file, fsync and rename. */
MVStatus SaveBinZdlFilePath(BinZDL *store, const char *path);
void FreeBinZDL(BinZDL *store);
MVStatus ConstructBinZdlIndex(BinZDL *store);
u32 BinZdlHash(ZiNum zin);
size_t GetBinZdlAddr(BinZDL *store, ZiNum zin, VarSel var, uc **address, MVBool mayInsert);
const uc *BinZdlAddressAndLength(BinZDL *store, ZiNum zin, VarSel var, u32 *length);
/* Reads a length field from at most avail bytes: 1 or 5, 0 when it does not fit. */
size_t DescriptionLengthFromAddressAfterKey(const uc *p, size_t avail, u32 *length);
MVStatus GetFirstAndLastZinWithDescriptions(BinZDL *store, ZiNum *minZin, ZiNum *maxZin);
MVStatus GetFirstVarWithDescription(BinZDL *store, ZiNum zin, VarSel *var);
MVStatus GetNextVarWithDescription(BinZDL *store, ZiNum zin, VarSel *var);
MVStatus SaveBinZdlDescription(BinZDL *store, ZiNum zin, VarSel var, const uc *bytes, u32 length);
MVStatus DeleteBinZdlDescription(BinZDL *store, ZiNum zin, VarSel var);
MVStatus SaveMiaomiaoToBinZDL(Miaomiao *mm, BinZDL *store);
MVStatus SaveMiaomiao(Miaomiao *mm);
MVStatus SaveAndClearMiaomiao(Miaomiao *mm, BinZDL *store);
MVBool ZinCanHaveZdlDescription(ZiNum zin);
BinZDL *GetTheBinZdl(void);
/* Makes store the loaded one (tests and tools); the previous one is freed. */
void SetTheBinZdl(BinZDL *store);
/* A number that changes whenever any store is loaded, changed or put in
** place: what is derived from descriptions stays valid while it holds. */
u32 BinZdlGeneration(void);

/* ---- Bytecode (ch_zzkey.cpp) */
#define ZDL_BYTECODE_MAX 3000
MVStatus ConvertBytecodeToMiaomiao(const uc *bytes, size_t length, Miaomiao *mm);
size_t ConvertMiaomiaoToBytecode(const Miaomiao *mm, uc *buffer, size_t bufferSize);
MVStatus NoodleWeightsAreAllTrivial(const float *weights);
Miaomiao *NewMiaomiaoFromBytecode(const uc *bytes, size_t length, ZiNum zin, VarSel var);
MVStatus FillMiaomiaoFromZinVar(Miaomiao *mm, ZiNum zin, VarSel var);

/* ---- XML reader (ch_zzxml.cpp) */
MVStatus ConvertXmlStringToMiaomiaoList(const char *text, Miaomiao *mm, MVBool zdlList, BinZDL *store);
/* The same with the messages kept (m may be null). */
MVStatus ConvertXmlStringToMiaomiaoMessages(const char *text, Miaomiao *mm, MessageList *m);
MVStatus ConvertOneXmlToMiaomiao(Wenjian *w, Miaomiao *mm, MessageList *m);
Miaomiao *ConvertCompMiaomiaoToStrokeMiaomiao(const Miaomiao *mm);
MVStatus NormalizeZDL(Wenjian *in, Wenjian *out, MessageList *m, MVBool addTimestamp);
/* Reads a number in the C locale's form ("-12.5", "3e2") whatever the locale;
** the end of the number, or null when there is none. */
const char *ZdlScanNumber(const char *p, double *value);

/* ---- Queries and the stroke command (ch_zzadr.cpp) */
size_t GetStrokeCountFromZinVar(ZiNum zin, VarSel var);
size_t GetStrokeCountFromNoodle(const Noodle *noo);
void GetProblematicZinVar(ZiNum *zin, VarSel *var);
MVBool IsCloneGetMasterZinVar(ZiNum *zin, VarSel *var, u16 recurse, u16 *depth);
MVBool ZinVarIsZdlCLone(ZiNum zin, VarSel var);
MVBool MMZinVarContainsComp(ZiNum zin, VarSel var, ZiNum compZin, VarSel compVar, MVBool ignoreCompVar,
                            MVBool recursive, int depth);
void ListCharsWithZdlComp(Wenjian *w, ZiNum compZin, VarSel compVar, MVBool ignoreCompVar);
int WjAppendZinVarMMCompParts(Wenjian *w, ZiNum zin, VarSel var, int mode);
void AppendFiveTypeZhaAbbrStuff(Wenjian *w, ZiNum zin, VarSel var, MVBool doPrefix, MVBool doFive, MVBool doZha,
                                MVBool doAbbr);
void AppendVarStrokeButtons(Wenjian *w, ZiNum zin);
MVStatus DoStrokeCommand(MirvakEvent *e, const char *arg1, const char *arg2);
/* The character and variant the stroke command opens for its arguments. */
void StrokeCommandZinVar(const char *arg1, const char *arg2, ZiNum *zin, VarSel *var);
Wenjian *CreateCodeWindow(void);
/* A new window showing the description as an SVG or EPS document; null when
** no window opens. */
Wenjian *StrokeWithSVG(Miaomiao *mm, MVBool plainStyle);
Wenjian *StrokeWithPostScript(Miaomiao *mm, MVBool plainStyle);
/* The same documents written into w. */
MVStatus WriteMiaomiaoSVG(Wenjian *w, Miaomiao *mm, MVBool plainStyle);
MVStatus WriteMiaomiaoEPS(Wenjian *w, Miaomiao *mm, MVBool plainStyle);



/* ---- The description store --------------------------------------------- */
MVStatus ZZInitialize(void);      /* loads the store; on failure strokes cannot be drawn */
void ZZFinish(void);              /* frees the store */
MVBool ZinVarExistsInBinZDL(ZiNum zin, VarSel var);
Miaomiao *NewEmptyMiaomiao(void);
Miaomiao *NewMiaomiaoFromZinVar(ZiNum zin, VarSel var);
void FreeMiaomiao(Miaomiao *m);
MVStatus ConvertXmlStringToMiaomiao(const char *zdl, Miaomiao *m);
size_t GetStrokeCountFromMiaomiao(Miaomiao *m);
size_t StrokeCodeFindZdlEndTag(const char *text);
void GetExpatVersion(Wenjian *w);

/* ---- Drawing strokes ---------------------------------------------------- */
MVStatus StrokeThisMiaomiao(Disco *d, Miaomiao *m, MVBitmap *b, MVXY x, MVXY y, MVXY w, MVXY h, Yanse color,
                            int32_t thickness, MVBool antialias);
MVStatus StrokeThisZinVar(Disco *d, ZiNum zin, VarSel var, MVBitmap *b, MVXY x, MVXY y, MVXY w, MVXY h,
                          Yanse color, int32_t thickness, MVBool antialias);
/* Strokes A..Z (0-based through components, or all) of mm through a
** prepared context; the context's box and precision are put back. */
MVStatus StrokeMiaomiaoAZ(Miaomiao *mm, CoCo *cc, MVBool allStrokes, size_t A, size_t Z, MVBool fixMargin);
MVStatus WriteComponentAZ(Miaomiao *mm, CoCo *cc, MVBool allStrokes, size_t A, size_t Z);
/* All strokes of a stored character into cc->recogData on the 0..128 grid. */
MVStatus StrokeZinVarForRecog(ZiNum zin, VarSel var, CoCo *cc);
void CoCoMakeHighPrecision(CoCo *cc);
void MultiplyNoodleWeights(float *noodleWeight, float *contextWeight);
/* One stroke in the outline style; x, y its points in 1/64 pixel. */
MVStatus WriteOutlineStroke(CoCo *cc, const Noodle *noo, const long *x, const long *y);
MVStatus WriteRecogStroke(RecogData *rd, StrokeType t, long *x, long *y);
void WriteMetafontContour(Wenjian *w, int nPoints, const OLPoint *points, const OLFlag *flags, MVBool useNewRatio);
/* Appends the strokes of mm as path text in the given format to w, over the
** grid box 0, 0, 128, 128 in 1/64 units, in the plain style of the given
** thickness or the outline style of od. */
MVStatus StrokeMiaomiaoText(Miaomiao *mm, Wenjian *w, int format, MVBool plainStyle, int32_t thickness,
                            MVOutlineData *od, MVBool fixMargin);
/* Draws strokes first..last (0-based, through components) of mm into the box
** side x side at (x, y) of bitmap, in the outline style or the plain style of
** the given thickness, with the stroke margin fixed. */
MVStatus StrokeMiaomiaoRangeInBitmap(Miaomiao *mm, MVBitmap *b, MVXY x, MVXY y, MVXY side, MVBool outline,
                                     int32_t thickness, MVBool antialias, size_t first, size_t last);
/* A short curved segment (pixels) from the pixel-path tables; MV_NOT_OK when
** the tables cannot serve and a Bezier must be drawn instead. */
MVStatus DrawFastCurve(char letter, MVXY xa, MVXY ya, MVXY xb, MVXY yb, CoCo *cc);
/* The fast-curve tables, generated by tools/gen/mkfastcurves: fastcurves[t]
** is table t (fc0 "B"/"d", fc1 "n"/"p", fc2 "N"/"P", fc3 "c") of fc_size[t]
** bytes. Row r (dx = r + 2) starts at byte fc_row_ofs[t][r]; its 19 entries
** (dy = 2..20) are fc_row_start_nbytes[t][r] bytes long for the first
** fc_row_group_size[t][r][0] of them, one byte longer for the next group, and
** so on through four groups. */
extern const uc *const fastcurves[4];
extern const unsigned short fc_size[4];
extern const unsigned short fc_row_ofs[4][19];
extern const uc fc_row_start_nbytes[4][19];
extern const uc fc_row_group_size[4][19][4];
/* The entry of table 0..3 for the box dx x dy (2..20 each): sets *bytes and
** returns its length in bytes; 0 for a box outside the tables. */
int FastCurveEntry(int table, int dx, int dy, const uc **bytes);
/* The pixel walkers of the fast curves (1-bit bitmap, an entry's bytes, its
** length and its number of diagonal moves). */
void BitmapDian(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag);
void BitmapBackwards(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag);
void BitmapPie(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag);
void BitmapNa(MVBitmap *b, MVXY x, MVXY y, MVXY x2, MVXY y2, const uc *bytes, int len, int nDiag);
void DrawStrokeDiagram(Disco *d, const char *tag, MVXY width);
MVXYi StrokeDiagramWid(Disco *d, const char *tag, MVXYi maxWidth);
MVXYi StrokeDiagramCells(MVXYi strokes, MVXYi cellWidth, MVXYi maxWidth, MVXYi *skip);

/* ---- The stroking box --------------------------------------------------- */
void StartStrokingBox(ZiNum zin, VarSel var);
MVBool StrokingBoxIsActive(void);
void CloseStrokingBoxIfOpen(void);
void DestroyStrokingBoxWindow(void);
void StrokingBoxUnblinkWhileIdle(void);
PlatWindow *StrokingBoxWindow(void);
void WarnStrokingBoxClosedWenjian(Wenjian *w);
MirvakRGB StrokingForegroundRGB(void);   /* the box's stroke colour, 0x00BBGGRR */
int GetStrokingSpeed(void);
int SetStrokingSpeed(int speed);          /* 0..10 accepted */
int GetStrokingThickness(void);
int SetStrokingThickness(int thickness);  /* 0..14 accepted */
MVBool SkboxOptionStrokePlain(MVBoolOp op);
MVBool SkboxOptionStrokeFade(MVBoolOp op);
MVBool SkboxOptionRedRadicals(MVBoolOp op);
MVBool SkboxOptionStrokeLoop(MVBoolOp op);
MVBool SkboxOptionStrokeTrace(MVBoolOp op);
MVBool SkboxOptionGrid8(MVBoolOp op);
MVBool SkboxOptionGrid9(MVBoolOp op);
void SkboxRegisterOptions(void);
void SkboxSetXYWHFromCfg(MVXY x, MVXY y, MVXY w, MVXY h);
MVStatus SkboxGetXYWHForCfg(MVRect *r);

/* ---- Handwriting recognition (ch_recog.cpp) ------------------------------ */
#define RECOG_MAX_STROKES 98
#define RECOG_WRITTEN_POINTS 181    /* points of every written stroke */
#define RECOG_CANDIDATE_POINTS 10   /* points of every candidate stroke */
#define STROKE_DETAIL_MAX 300       /* raw points held before resampling to half */
#define RECOG_LIST_MAX 30           /* candidates offered to choose from */
#define RECOG_MAX_CANDIDATES 8000
#define RECOG_MORE_STROKES 3        /* candidates may have this many strokes more than written (joined) */
#define RECOG_FEWER_STROKES 2       /* ... or this many fewer (split) */
#define RECOG_REJECTED 3.4028235e38f /* a rejected candidate's distance; also "no limit" */
#define RECOG_ALIGN_KEEP 300        /* candidates aligned in full, the nearest by coarse shape */
typedef float RecogDelta;

/* Raw points of one stroke: a practice stroke of the stroking box (a chain,
** fractions 0..1 of its writing area) or the stroke being written or
** sampled for recognition (next unused). */
typedef struct StrokeDetail {
  struct StrokeDetail *next;    /* the next practice stroke, owned; null after the last */
  size_t n;                     /* points in use, 0..STROKE_DETAIL_MAX */
  float x[STROKE_DETAIL_MAX], y[STROKE_DETAIL_MAX];
} StrokeDetail;

/* One written character, or one candidate being compared with it. Points are
** on the 0..128 grid, every stroke's points after the previous stroke's. */
struct RecogData {
  RecogData *pattern;           /* candidate: the written record; null for the written one */
  RecogDelta delta;             /* candidate: distance so far; written: the acceptance limit */
  size_t nPoints;               /* over all strokes */
  size_t nStrokes;              /* completed strokes */
  float x[RECOG_MAX_STROKES * RECOG_WRITTEN_POINTS], y[RECOG_MAX_STROKES * RECOG_WRITTEN_POINTS];
  MVBool ignoreOrder, giveChoices;      /* options taken when recognition starts */
  u32 firstPointInStroke[RECOG_MAX_STROKES], nPointsInStroke[RECOG_MAX_STROKES];
  StrokeDetail strokeDetail;
};

/* The smallest box (grid units, x, y, width, height) holding the ink; a
** cleared box is 30000, 30000, 0, 0. */
typedef struct RecogInkBox {
  int x, y, w, h;
} RecogInkBox;
void RecogInkBoxClear(RecogInkBox *b);
void RecogInkBoxAdd(RecogInkBox *b, int gx, int gy);

/* Resamples pn points (at most STROKE_DETAIL_MAX + 2) to qn evenly spaced
** along the polyline; the length, or -1 (nothing written) for too many. */
float NormalizeStroke(size_t pn, const float *px, const float *py, size_t qn, float *qx, float *qy);
/* Appends a raw point; a full buffer is first resampled to half. */
void AddStrokeDetailPoint(StrokeDetail *sd, float x, float y);
void CompletelyClearRecogData(RecogData *rd);
/* Stores one point of the current stroke; at its last point a candidate's
** stroke is compared with the written one. MV_NOT_OK when rejected or full. */
MVStatus MMStrokeAddPoint(RecogData *rd, float x, float y, MVBool isLast);
/* Strokes the character's description into the candidate record cand. */
MVStatus MMStrokeEndpoints(ZiNum zin, RecogData *cand);
/* Fits the written points to the ink box (in place); whether the writing is
** taller than wide. */
MVBool RecogNormalizeWritten(RecogData *rd, const RecogInkBox *ink);
/* The candidates for a written stroke count: those of that count, then of
** the counts around it (RECOG_FEWER_STROKES below to RECOG_MORE_STROKES
** above), each once, with the count it is indexed under in counts; *full set
** when a count filled the rest of the buffer. */
size_t RecogGatherCandidates(int written, ZiNum *cands, uc *counts, size_t capacity, MVBool *full);
/* Compares the written record (normalised) with the candidates; the best
** character (or -1), the 30-list and distances filled when choosing (list
** may be null otherwise), listCount set. counts[i] is the stroke count
** candidate i was listed under (null: the written count). rd->giveChoices,
** ignoreOrder and delta must be set. One candidate record is reused for all.
** Of more than RECOG_ALIGN_KEEP candidates only the nearest by coarse shape
** are compared in full; of equal distances the one listed first wins. */
long RecogCompareCandidates(RecogData *rd, const ZiNum *cands, const uc *counts, size_t nCands, ZiNum *list,
                            RecogDelta *dists, size_t *listCount);
/* The look-alike steering of a best match. */
ZiNum RecogSteerLookAlike(ZiNum best, const RecogInkBox *ink, MVBool tallerThanWide);
/* Recognises the written record with the ink box: a character to type, or
** -1 (nothing within the limit, or a list was offered to choose from). */
long RecognizeChar(RecogData *rd, const RecogInkBox *ink);
/* Appends the characters most similar to zin to w: "%s:" and " %s(%.3f)". */
MVStatus ListSimilarCharactersInto(Wenjian *w, ZiNum zin);
MVStatus ListSimilarCharacters(ZiNum zin);
ZiNum MostRecentlyWrittenZin(void);
void SetMostRecentlyWrittenZin(ZiNum zin);
/* Takes one stroke's sampled points 0..last from the stroking engine. */
MVStatus DoRecogStroke(RecogData *rd, float *x, float *y, int last);

/* Where recognition takes its candidates: the stroke index (through the
** hook of ch_zdlhook.h) unless a test or a bench sets another source (null
** puts the index back). */
typedef size_t (*RecogCandidateFn)(int strokeCount, ZiNum *array, size_t maxCount);
void RecogSetCandidateSource(RecogCandidateFn fn);
/* How many candidates, the nearest by coarse shape, are aligned in full
** when there are more (tests narrow it; 0 puts RECOG_ALIGN_KEEP back). */
void RecogSetAlignedCandidates(size_t n);

/* ---- Where the two windows are kept (ch_zzplace.cpp) ---------------------- */
typedef struct CfgStorage CfgStorage;
typedef struct ZdlWindowPlace {
  long xywh[4];                 /* the remembered placement (plat_window_get_placement); width 0: none */
} ZdlWindowPlace;
/* Remembers the rectangle when it fits the screen. */
void ZdlPlaceSet(ZdlWindowPlace *p, MVXY x, MVXY y, MVXY w, MVXY h);
/* The placement of win while it is shown in its normal state, else the
** remembered one;
** MV_NOT_OK when neither is known. Put it back with
** plat_window_set_placement. */
MVStatus ZdlPlaceGet(const ZdlWindowPlace *p, PlatWindow *win, MVRect *r);
/* Remembers the placement of win when it is shown in its normal state:
** called before the window is hidden or destroyed. */
void ZdlPlaceKeep(ZdlWindowPlace *p, PlatWindow *win);
void ZdlPlaceRead(ZdlWindowPlace *p, const char *value);   /* "x y w h" */
void ZdlPlaceWrite(const ZdlWindowPlace *p, PlatWindow *win, CfgStorage *cs, const char *key);
/* Mouse and key messages as events for handler (drags and releases go to
** the mouse tracking); 1 when msg was one of them, with a key the handler
** did not use in *unusedKey (else 0). */
typedef MVStatus (*ZdlEventFn)(MirvakEvent *e);
MVBool ZdlWindowInput(PlatWindow *win, PlatMsg *msg, ZdlEventFn handler, MVKey *unusedKey);

/* ---- The handwriting window (ch_recog_os.cpp) --------------------------- */
void RecogRegisterOptions(void);
/* The side of the writing square a legal on this screen (at least 106). */
MVXY LegalizeSquareWidth(MVXY a);
void RecogMinWidthHeight(MVXY *w, MVXY *h);
void RecogReviseWidthHeight(MVXY *w, MVXY *h);
/* The writing square and the four buttons for a square of side a. */
void RecogLayout(MVXY a, MVRect *square, MVRect *ok, MVRect *clear, MVRect *close, MVRect *options);
MVStatus HandleRecogEvent(MirvakEvent *e);
void RecogOK(void);
void RecogClear(void);
void RecogFinish(void);
void RecogOptionCallback(MirvakEvent *e, int option);
void RecogBegin(MirvakEvent *e);
void RecogCheckTimeForAutoOK(void);
void DestroyRecogWindow(void);
PlatWindow *RecogWindow(void);
MVBool RecogOptAutoClose(MVBoolOp op);
MVBool RecogOptIgnoreOrder(MVBoolOp op);
MVBool RecogOptListCharacters(MVBoolOp op);
MVBool RecogOptOKWhenPause(MVBoolOp op);
void BrushSetXYWHFromCfg(MVXY x, MVXY y, MVXY w, MVXY h);
MVStatus BrushGetXYWHForCfg(MVRect *r);

#endif /* CH_ZZ_H */
