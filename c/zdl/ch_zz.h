/*
** ch_zz.h: what the rest of the system calls of the character descriptions,
** stroke drawing, the stroking box and handwriting recognition.
**
** Declarations only; the character-description modules define them.
*/
#ifndef CH_ZZ_H
#define CH_ZZ_H

#include "mirvak.h"
#include "plat.h"

#include <cstddef>

/* Window categories of the stroking box and the handwriting window. */
#define OSWIN_CATEGORY_STROKING_BOX 65460004u
#define OSWIN_CATEGORY_RECOG 65460005u

/* Miaomiao (mirvak.h) stays opaque here; the fields other modules touch are
** zin (the character, 0 for none), scaled and scalexy (the design sub-box
** x0, y0, x1, y1 in 0..128). */
typedef struct MVOutlineData MVOutlineData;

/* The pen record the stroke renderer fills for the pen layer. */
typedef struct CoCo {
  Disco *disco;
  MVBitmap *bitmap;
  Yanse color;
  int32_t thickness;     /* pixels */
} CoCo;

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
void DrawStrokeDiagram(Disco *d, const char *tag, MVXY width);
MVXYi StrokeDiagramWid(Disco *d, const char *tag, MVXYi maxWidth);

/* ---- The stroking box --------------------------------------------------- */
void StartStrokingBox(ZiNum zin, VarSel var);
MVBool StrokingBoxIsActive(void);
void CloseStrokingBoxIfOpen(void);
void DestroyStrokingBoxWindow(void);
void StrokingBoxUnblinkWhileIdle(void);
PlatWindow *StrokingBoxWindow(void);
void WarnStrokingBoxClosedWenjian(Wenjian *w);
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
void SkboxSetXYWHFromCfg(MVXY x, MVXY y, MVXY w, MVXY h);
MVStatus SkboxGetXYWHForCfg(MVRect *r);

/* ---- Handwriting recognition -------------------------------------------- */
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
