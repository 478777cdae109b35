/*
** ch_clip.h: the clipboard's readers. So far the Rich Text Format reader,
** which keeps an RTF text's words, paragraph and table breaks, bold, italic
** and underline (as "<b>", "<i>", "<u>"), superscript digits, Unicode
** escapes and the byte-coded text of Big5, GB, MacRoman and Latin-1 fonts.
*/
#ifndef CH_CLIP_H
#define CH_CLIP_H

#include <cstddef>

#include "mirvak.h"
#include "text/ch_filfo.h"

/* Reads the RTF text (len bytes, or up to a NUL byte, whichever comes
** first) and appends what it keeps to t; then a final pair of newlines is
** removed and open style tags are closed. Bad RTF never stops the reading;
** groups nested deeper than RTF_MAX_DEPTH contribute nothing. */
#define RTF_MAX_DEPTH 100
MVStatus GetRtfClip(Twxt *t, const char *rtf, size_t len);
/* Whether t ends with two newlines; with del they are removed. */
MVBool TwxtEndsWithNewParagraph(Twxt *t, MVBool del);

/* ---- The clipboard ------------------------------------------------------- */
/* One text shared by every window: cut, copy and paste work on it, keep what
** they replaced for undo, and mirror it to the desktop's clipboard. */

Twxt *ClipGetText(void);       /* the clipboard text, made on first use */
void ClipFinish(void);         /* frees the clipboard's texts (before the block store closes) */
WjPos ClipSize(void);          /* its length, after reading the desktop's when due */
/* Copies the selection of t; codes in angle brackets are left out unless
** kept (wow buttons leave their value). MV_NOT_OK for an empty selection. */
MVStatus ClipCopy(Twxt *t, MVBool keepWow, MVBool keepOther);
MVStatus ClipCut(Twxt *t);
MVStatus ClipPaste(Twxt *t);   /* MV_NOT_OK when the clipboard is empty */
/* Undo and redo of the last cut, copy or paste (of t). */
MVStatus ClipUndoCopy(void);
MVStatus ClipUndoCut(Twxt *t);
MVStatus ClipUndoPaste(Twxt *t);
MVStatus ClipRedoCCP(Twxt *t);
/* The kind of the last operation: 2 cut, 3 paste, 4 to 7 copy (7 all codes
** kept, 6 wow buttons kept, 5 other codes kept, 4 none); 0 none. */
int ClipLastKind(void);
/* Copies length bytes from src's cursor to the end of dst, leaving out the
** codes not kept; queues the removed-codes warning when its option is on. */
MVStatus StripMarkupCodes(Twxt *dst, Twxt *src, WjPos length, MVBool keepWow, MVBool keepOther);
/* Copies the document's selection with its codes. */
MVStatus ClipCopyWenjianSelection(Wenjian *w);
/* Offers t's selection, its codes left out or kept as a copy would, as the
** desktop's primary selection (ClipSelectionToOS); an empty selection, the
** one offered last and one over CLIP_PRIMARY_MAX bytes offer nothing. */
#define CLIP_PRIMARY_MAX (4 * 1024 * 1024)
void ClipOfferSelection(Twxt *t, MVBool keepWow, MVBool keepOther);

/* ---- Exchange with the desktop's clipboard (ch_clip_os.cpp) ----------- */
/* Writes the clipboard text as UTF8_STRING (unless Unicode is disabled) and
** as narrow text "text/plain;charset=NAME" in the clipboard format. */
void ClipToOS(void);
/* Replaces the clipboard text by the desktop's, unless we own it: RTF when
** its option is on and offered, else UTF8_STRING, else the narrow text. */
void ClipFromOS(void);
/* Hands text to the desktop as its primary selection. */
void ClipSelectionToOS(const char *utf8, size_t len);
/* The target of narrow text in format ff; null for a format with none. */
const char *ClipNarrowTarget(MirvakFileFormat ff);
/* The flag that the desktop's clipboard may hold something newer than ours;
** asked, it is also true whenever another program owns the clipboard, so
** a paste always takes what was copied last, here or elsewhere. */
MVBool ClipboardMayNeedRefreshing(MVBoolOp op);
MirvakFileFormat GetMirvakClipboardFormat(void);
void SetMirvakClipboardFormat(MirvakFileFormat ff); /* 0 or a format off the clipboard list: ignored */
MVBool GetMirvakClipboardDisableUnicode(void);
void SetMirvakClipboardDisableUnicode(MVBool disable);
/* The clipboard format by its name in the options file (an unknown name is
** ignored), and that name. */
void SetMirvakClipboardFormatFromCfgName(const char *name);
const char *GetMirvakClipboardFormatNameForCfg(void);
/* Connects the clipboard format (editClipFormat) and the Unicode switch
** (editClipDisableUni) with the options store. */
void ClipRegisterOptions(void);
/* Asks for the clipboard format and the Unicode switch in a chooser. */
void ChooseClipboardFormat(void);
MirvakFileFormat GetMirvakClipboardFormatAndDisableUnicode(MVBool *disabled);
void SetMirvakClipboardFormatAndDisableUnicode(MirvakFileFormat ff, MVBool disable);

/* ---- The clipboard window (ch_clipwin.cpp) -------------------------------- */
/* An untitled document window that shows the clipboard and follows its
** changes; Mirvak's own cuts and copies too when that option is on. */
void OpenClipboardWindow(void);        /* opens or refills it and makes it current */
void RetitleClipboardWindow(void);     /* after the option to follow own copies changed */
void CheckIfNeedToOpenClipboardWatcherAtStartup(void);
void WatchOSClipboardWhileIdle(void);  /* each timer tick: refills it when the desktop's changed */
void WatchLocalClipboardChanged(Twxt *source); /* after a cut or copy from source */
MVBool IsWatchingWenjian(Wenjian *w);  /* whether w is the clipboard window's document */
void StopWatchingClipboard(void);      /* the window becomes an ordinary untitled file */
/* Reads the desktop's clipboard (unless we own it) and tells whether it
** holds other text than ours: an empty reading is no change; otherwise a
** different length, or a different character among the first 1,000 bytes.
** With cjkOnly only a differing CJK character counts. */
MVBool OSClipboardHasChanged(MVBool cjkOnly);

#endif /* CH_CLIP_H */
