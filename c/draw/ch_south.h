/*
** ch_south.h: the markup renderer. A document line is cut into display atoms
** (one character with its marks or variant selector, one tag, a tag with the
** text it governs, a {bottom|top} stack); the same parse decides where the
** line wraps and, when asked, draws the row.
*/
#ifndef CH_SOUTH_H
#define CH_SOUTH_H

#include "mirvak.h"
#include "draw/ch_disco.h"

/* Byte offset of an atom within its row: a row and its atoms lie within the
** first 65,535 bytes of the text handed to the parse. */
typedef u16 AtomOfs;
#define ATOM_OFS_MAX 65535u
/* A row holds at most SOUTH_MAX_ATOMS atoms; the offset and x arrays that
** describe it have SOUTH_ARRAY_SIZE entries (entry i + 1 ends atom i). */
#define SOUTH_MAX_ATOMS 511
#define SOUTH_ARRAY_SIZE 512
/* The bytes of a line a row is laid out or drawn from: the row and all its
** parse can look at lie within ATOM_OFS_MAX of its start, so reading more
** of a long line only costs (WjReadLineExSUpTo). */
#define SOUTH_ROW_TEXT_MAX (ATOM_OFS_MAX + 8u)

/* Atom families. */
typedef uc AtomFam;
#define AF_CHAR 1       /* a character (also the "<" of a tag that is not recognised) */
#define AF_BLANK 2      /* space, tab, U+3000, the blank before <center>'s text */
#define AF_INVISIBLE 3  /* closing and comment tags; a blank that overflowed a row */
#define AF_RULE 4       /* <hr> */
#define AF_BUTTON 5     /* a shape button: <a href>, <hide0>, <hide1>...</hide>, U+EFFF...| */
#define AF_PICTURE 7    /* <img> */
#define AF_BIG 8        /* <big zi=... row=r/n> */
#define AF_SKDIG 9      /* <skdig> stroke-order diagram */
#define AF_DIACRITIC 10 /* a character with combining diacritics */
#define AF_STYLE 11     /* <b>, <i>, <em>, <u>, <del>, <s>, <strike> and their closings */
#define AF_WOW 12       /* <wow> button */
#define AF_FONT 13      /* <font> or </font> */
#define AF_ZDL 14       /* <zdl>...</zdl> inline description */
#define AF_VARIANT 15   /* a character with a variant selector; a lone selector */
#define AF_CLOCK 17     /* <clock> */
#define AF_STACK 20     /* {bottom|top} */

/* The classifier's in/out record. */
typedef struct AtomFamilyParams {
  Disco *D;
  Wenjian *w;          /* the document the row belongs to, or null */
  const char *s;       /* the row's text */
  AtomOfs ofs;         /* where the atom starts, bytes from s */
  MVXY x;              /* pen x at the atom */
  MVXY wid;            /* out: width, pixels */
  size_t len;          /* out: length, bytes (never past ATOM_OFS_MAX from s) */
  MVBool revealCodes;  /* the document shows its codes */
  size_t lineEnd;      /* the classifier's own: 1 + where s's line ends (within
                       ** ATOM_OFS_MAX), once looked up; 0 before; cleared when s changes */
} AtomFamilyParams;

/* Parse flags. */
#define SOUTH_DRAW 1            /* draw the row */
#define SOUTH_ONE_LINE 2        /* newlines and <hr> do not end the row */
#define SOUTH_NO_CLEAR 4        /* do not clear the background first */
#define SOUTH_CLEAR_TO_MARGIN 8 /* clear up to textRightX + 1 */
#define SOUTH_REPLAY_FONTS 16   /* no drawing, but font tags keep the colour state */
#define SOUTH_CUT 32            /* end before the overflowing atom, no word break */
#define SOUTH_NO_WRAP 64        /* a row ends only at a newline, the end or 511 atoms */

/* Classifies the atom at p->s + p->ofs: its family, p->len and p->wid. Style
** tags also update the context's ubi and startUbi. */
AtomFam AtomFamily(AtomFamilyParams *p);
/* Parses one display row of s from the pen x, draws it when flags say so,
** stores the atom count (when nAtomsP is given) and returns the offset where
** the next row starts (past a newline that ends the row). highOfs, when
** given, is a [start, end) pair of offsets from s to show highlighted.
** ofsArray and xArray may be null; else they hold SOUTH_ARRAY_SIZE entries. */
size_t ParseIntoAtomsAndMaybeDisplay(Disco *D, Wenjian *w, const char *s, u16 flags, const WjPos *highOfs,
                                     AtomOfs *ofsArray, MVXY *xArray, AtomOfs *nAtomsP);

/* Entry points. */
size_t SouthOne(Disco *D, Wenjian *w, const char *s, u16 flags, const WjPos *highOfs);
size_t DisplayString(Disco *D, const char *s);
size_t DisplayStringFromWenjian(Disco *D, Wenjian *w, const char *s);
size_t DisplayStringEraseToMargin(Disco *D, Wenjian *w, const char *s, const WjPos *highOfs);
size_t DisplayableLen(Disco *D, Wenjian *w, const char *s); /* bytes of the row that fits */
size_t DisplayStringTruncate(Disco *D, const char *s);
/* Draws s vertically centred in a row of height; pen y and row height are
** restored. */
void DrawStrThisHigh(Disco *D, const char *s, MVXYi height);
/* A label: DrawStrThisHigh with every letter at its own advance, as
** buttons and documents draw words, whatever fixed ASCII cells the context
** keeps (for digits in columns), which would cut a wide letter ("m" read
** as "n"). LabelWidthThisHigh is the width it takes so. */
void DrawLabelThisHigh(Disco *D, const char *s, MVXYi height);
MVXY LabelWidthThisHigh(Disco *D, const char *s, MVXYi height);
AtomOfs DisplayStringForEditDialog(Disco *D, const char *s, const WjPos *highOfs, AtomOfs *ofsArray,
                                   MVXY *xArray);
AtomOfs ParseStringForEditDialog(Disco *D, const char *s, const WjPos *highOfs, AtomOfs *ofsArray,
                                 MVXY *xArray);
AtomOfs ParseStringFillOfsXArrays(Disco *D, Wenjian *w, const char *s, AtomOfs *ofsArray, MVXY *xArray);

/* The width of s up to its end or first newline, without wrapping, from x 0;
** the context's style bits are left as they were. */
MVXY PixelsWideForWenjian(Disco *D, Wenjian *w, const char *s);
MVXY PixelsWide(Disco *D, const char *s);
/* The width of a <clock> tag: that of its template text. */
MVXY ClockTagWidth(Disco *D, const char *tag);
/* The width of the top or bottom part of the stack at stack ("{" ... "}"). */
MVXY TopOrBottomWidth(AtomFamilyParams *p, const char *stack, MVBool top);
/* The top part (after "|" up to "}") or the bottom part (after "{" up to
** "|") of the stack at stack; its length into *strLen. */
const char *FindStackAttribute(const char *stack, MVBool top, size_t *strLen);

/* The stack flag: set when a parse meets a stack. */
void ClearStackFlag(void);
MVBool GetStackFlag(void);

/* ---- Drawing state ------------------------------------------------------- */

/* Draws one atom (atom: its bytes, len long, inside its row) at the pen. */
void DrawAtom(AtomFamilyParams *p, const char *atom, size_t len, AtomFam fam, MVXY wid);
/* Between these two calls only the top parts of stacks are drawn (the extra
** display row above a stacked row); the font state is pushed and popped. */
void SetStacksTop(Disco *D);
void SetStacksBottom(Disco *D);
/* A stack of SAVED_FONT_STACK_SIZE copies of the context's colour and style
** state; a push on a full stack and a pop of an empty one do nothing. */
#define SAVED_FONT_STACK_SIZE 2
void SaveFontInfo(Disco *D);
void RestoreFontInfo(Disco *D);
void ForgetSavedFontInfo(void);
/* Forgets the measures kept per row height (after a font change). */
void InvalidateBlankRowCount(void);

/* Inline countdown clocks. */
void StartInlineClocks(void);
MVBool InlineClocksAreRunning(MVBoolOp op);
MVBool HaveAnyInlineCountdownClocksStarted(void);
/* Tests: the clock start time (0: not started) and the total, in seconds. */
void SouthSetClockStateForTests(i64 startTime, i32 totalSecs);

/* ---- Pressing buttons ---------------------------------------------------- */

/* The atom of the row s (parsed as a document row) under pixel x: its index,
** or -1 when x is left of the first atom or right of the last. */
int SouthAtomAt(Disco *D, Wenjian *w, const char *s, MVXY x);
/* The command of the button under x: a <wow>'s cmd attribute or a triangle
** button's hidden text, copied into buf (cut to bufSize - 1 bytes) with
** *triangle saying which. MV_NOT_OK when no button with a command is there. */
MVStatus SouthButtonCommandAt(Disco *D, Wenjian *w, const char *s, MVXY x, char *buf, size_t bufSize,
                              MVBool *triangle);
/* A click at x on the row s of row number row: a button's command goes to
** the window usage's button handling. MV_NOT_OK when no button was hit. */
MVStatus SouthClick(MirvakEvent *e, Disco *D, Wenjian *w, const char *s, MVRow row, MVXY x);

#endif /* CH_SOUTH_H */
