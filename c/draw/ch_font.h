/*
** ch_font.h: the outline fonts (through FreeType) and the font settings.
**
** One face draws pinyin and other Latin text (pyFTInfo), one optionally draws
** Chinese characters (hzFTInfo); rendered glyphs are kept in one LRU cache
** keyed by character, pixel size, metric kind and smoothing. The module also
** owns the two font settings the character drawer (ch_zi) follows, the Font
** menu's commands, font start-up and the escaped form in which font paths
** are kept as options ("fontNameHZ", "fontNamePY", "fontSettingHZ",
** "fontSettingPY").
*/
#ifndef CH_FONT_H
#define CH_FONT_H

#include "mirvak.h"
#include "draw/ch_disco.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#define MV_FONT_PATH_MAX 512 /* bytes of a font path, terminator included */
#define MV_FONT_FAMILY_MAX 128

/* One open outline font. */
typedef struct MirvakFreetypeInfo {
  FT_Face face;          /* the open face, or null */
  MVXY oldRowhi;         /* row height the size and baseline were set for (0 after opening) */
  i32 oldSizeKind;       /* metric kind the pixel size was set for (0 none, 1 hanzi, 2 pinyin) */
  MVXYi baseline;        /* baseline's distance from the row top at that row height */
  MVBool isOpen;         /* a face is open */
  MVBool hasHanzi;       /* the face has U+4E00 */
  MVBool hasCJKExtA;     /* the face has U+4DB5 (may be used for U+3400..U+4DB5) */
  MVBool hasPinyin;      /* the face has U+01DC */
  uc *fileBuf;           /* the whole font file, kept while the face is open */
  size_t fileSize;       /* bytes of fileBuf */
  MVBool fileMapped;     /* fileBuf maps the file (else it was read into an allocation) */
  char family[MV_FONT_FAMILY_MAX]; /* family of the open face ("" unknown) */
} MirvakFreetypeInfo;

extern MirvakFreetypeInfo pyFTInfo; /* the pinyin face */
extern MirvakFreetypeInfo hzFTInfo; /* the hanzi face */

/* Starts FreeType on first use and hands out its handle; MV_NOT_OK when it
** cannot start. A run-time library older than the headers, or of another
** major version, is a fatal error. */
MVStatus GetMirvakFreeTypeEngine(FT_Library *ttEngine);
/* "FreeType version %i.%i.%i" of the run-time library. */
MVStatus GetMirvakFreeTypeVersion(char *buf, size_t size);

/* Opens a font file into fi; returns 0 on success, else an error number
** (6 no such file or not scalable, 33 FreeType cannot start, 64 no memory,
** 81 cannot open, 84 short read, 85 no Unicode map, 86 no face of the asked
** family in a collection, else FreeType's own numbers). With verbose the
** failure is also shown with the path. A collection (.ttc) opens the face
** whose family is family (null or "": the face that has what fi is for, else
** the first). On any failure the previous face stays. */
int OpenMirvakFT(MirvakFreetypeInfo *fi, const char *path, MVBool verbose, MVBool useMemoryFace);
int OpenMirvakFTFamily(MirvakFreetypeInfo *fi, const char *path, const char *family, MVBool verbose);
/* Open verbosely, keep the path, and put the font at the front of the recent
** hanzi or pinyin fonts. */
MVStatus UseFtHanziFont(const char *path);
MVStatus UseFtPinyinFont(const char *path);
/* The standard pinyin font (Gentium Plus) from the fonts folder, else from
** the system's font folder; on failure pinyin falls back to strokes. */
void UseStandardPinyinFont(void);
/* Whether the stroke descriptions loaded at font start-up (so characters
** can be drawn from strokes). */
MVBool FontStrokesAvailable(void);
/* Font start-up (from the display start-up): settings were read already. */
void FontInitialize(void);
/* Pinyin setting f, the standard pinyin font, and an empty glyph cache. */
void RestoreDefaultFonts(void);

/* Draws zin's glyph at the pen and moves the pen by its advance; with widP
** stores the advance instead and draws nothing. MV_ERR_FNF when no face
** has the glyph; MV_ERROR when FreeType cannot render it. */
MVStatus DrawGlyphWithFreetype(Disco *D, ZiNum zin, MVXYi *widP);
/* The same from the pinyin face whatever the character; and from the hanzi
** face (the pinyin face when that lacks it), which the character drawer uses
** while no stroke descriptions can be drawn. */
MVStatus DrawGlyphWithPinyinFace(Disco *D, ZiNum zin, MVXYi *widP);
MVStatus DrawGlyphWithHanziFace(Disco *D, ZiNum zin, MVXYi *widP);
/* Draws the pinyin face's glyph of zin whole within the columns left to
** left + width - 1 of the cell at the pen: its ink centred there, narrowed
** to that width when it is wider (a letter in a monospace cell). With plain
** it is drawn unsmoothed, in whole pixels, whatever the smoothing option.
** The pen does not move. MV_ERR_FNF when the face lacks it; MV_ERR_PARAM
** for a width below 1. */
MVStatus DrawPinyinGlyphWithin(Disco *D, ZiNum zin, MVXYi left, MVXYi width, MVBool plain);
/* The same from an installed font that has zin, for a character neither
** chosen face has (found once per character, never for private-use codes);
** MV_ERR_FNF when no installed outline font has it. */
MVStatus DrawGlyphWithFallbackFace(Disco *D, ZiNum zin, MVXYi *widP);
/* Tests: the family of the face that would draw zin that way (null: none),
** and how many characters have been looked for among the installed fonts. */
const char *FallbackFaceFamily(ZiNum zin);
u32 FallbackFaceLookups(void);
/* While set, smoothed glyphs always draw transparently (fake bold). */
MVBool DrawGlyphAlwaysOverlap(MVBoolOp op);
void ClearFreetypeCache(void);
/* Glyph cache counters for tests and benchmarks: lookups that found a glyph
** and glyphs rendered. */
void FreetypeCacheCounters(u32 *hits, u32 *renders);
/* Whether the pinyin face has zin (false when it is not open). */
MVBool PinyinFaceHasZin(ZiNum zin);
/* Whether the hanzi face has zin (false when it is not open). */
MVBool HanziFaceHasZin(ZiNum zin);

/* The settings: hanzi 'f' outline, 's' Song strokes, 'p' plain strokes,
** 'b' bitmap; pinyin 'f' outline, 'p' plain strokes. Setters ignore other
** letters. While the pinyin setting had to fall back (no pinyin font), the
** getter still answers 'f' but pinyin draws from strokes. */
char GetMirvakFontSettingHanzi(void);
void SetMirvakFontSettingHanzi(char letter);
char GetMirvakFontSettingPinyin(void);
void SetMirvakFontSettingPinyin(char letter);
/* The pinyin setting in effect: 'p' while falling back. */
char MirvakPinyinFontInUse(void);

/* Font paths in escaped form (bytes of illegal characters, noncharacters,
** newline, carriage return and "%" as "%xx"; a face of a collection follows
** the path as "%00family"). MV_NOT_OK when the result would not fit or the
** escaped text is bad or too long (512 bytes). */
MVStatus GetMirvakFreetypeNamePinyin(char *buf, size_t size);
MVStatus GetMirvakFreetypeNameHanzi(char *buf, size_t size);
MVStatus SetMirvakFreetypeNamePinyin(const char *s);
MVStatus SetMirvakFreetypeNameHanzi(const char *s);
/* The plain paths ("" for none). */
const char *MirvakFreetypePathPinyin(void);
const char *MirvakFreetypePathHanzi(void);

/* The Font menu: commands 63 to 70. */
void DoFontCommand(MVMenuCommand command);
MVStatus DoSetFontFromPath(const char *path, MVBool setHanziFont);
void DoSetFontZdl(MVBool plain, MVBool hanzi);

/* The desktop's font chooser: the chosen font's file, a zero byte and its
** family ("" when unknown) into fullPath. MV_ERR_CANCELED when none. */
MVStatus ChooseOutlineFont(char *fullPath, size_t pathSize);

/* ---- Which font draws a character, and the built-in ASCII bitmaps ---- */

/* Whether zin is drawn from the pinyin font and its rules (Latin letters,
** tone-marked vowels, IPA, superscripts ...). */
MVBool ZinUsesPinyinFont(ZiNum zin);
/* Controls (other than NUL, tab, newline and carriage return), U+007F..U+009F,
** U+00A9 and U+00AE: drawn as wide as a hanzi, never from the pinyin font. */
MVBool IsWideLatin1(ZiNum zin);
/* The two sets of built-in ASCII bitmaps (8 x 26 and 6 x 21, "!" to "~"),
** drawn once at font start-up from the stroke descriptions; nothing is built
** when the descriptions cannot be drawn. */
void MakeStashBitmaps(void);
/* The rows (one byte each) of the built-in glyph of c in the set width
** pixels wide (8 or 6), its height into *height; null when no set serves. */
const uc *StashGlyph(MVXYi width, ZiNum c, MVXYi *height);
/* Tests: forgets the built-in ASCII bitmaps (and, with a set, puts in a
** glyph of the 8-wide set whose rows are all the given byte). */
void StashBitmapsResetForTests(void);
void StashBitmapsFillForTests(uc rowByte);


/* Tests: back to the state before any font was opened (faces closed, cache
** gone, settings and paths at their built-in values). */
void FontResetForTests(void);

#endif /* CH_FONT_H */
