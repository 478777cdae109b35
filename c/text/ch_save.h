/*
** ch_save.h: saving a file window's document, and saving any document under
** a name of the caller's.
*/
#ifndef CH_SAVE_H
#define CH_SAVE_H

#include "mirvak.h"
#include "plat.h"
#include "text/ch_filfo.h"

/* MV_OK when saved; MV_NOT_OK for every failure or refusal (told to the user
** first) and after a Stop, and when the file was written with characters its
** format cannot carry (reported, the document left marked unsaved);
** MV_ERR_BOGUS_STRUCT when w has no valid file record. */
MVStatus MirvakFileSaveChanges(Wenjian *w, MVBool saveAs);
/* Writes w in format ff to path: a temporary file in its folder, synced,
** then renamed over path; the old file goes to its backup first when backup
** is set. The name always holds the old file or the whole new one. Unsavable
** characters are counted in booboo (may be null). A document of 1 MB or
** more is saved as a long job with Stop: MV_ERR_CANCELED after a Stop, the
** old file then as it was and no temporary left. MV_ERR_CANCELED too, after
** a box saying why, when w is a recovered placeholder and path the file it
** stands for: nothing is written. */
MVStatus SaveWenjianToPath(Wenjian *w, const char *path, MirvakFileFormat ff, MVBool backup, FFBooBoo *booboo);
/* Writes n bytes of data to r's temporary in steps of 256 KB, looking at the
** job's Stop between two (pei may be null: no job): MV_ERR_CANCELED when
** stopped, else the write's status; *written (may be null) follows the
** bytes written. The caller then commits or aborts r. */
MVStatus SaveWriteInSteps(PlatReplace *r, const void *data, size_t n, ProgressEventInfo *pei, size_t *written);
/* Bytes of the path buffer a generic saver hands over, terminator included. */
#define GENERIC_SAVE_PATH_MAX 512
/* What GenericFileSaveChanges saves, filled by the caller. */
typedef struct GenericFileSaveInfo {
  MVBool saveAs;                 /* ask for a name even when one is known */
  Wenjian *w;                    /* the window told of the save; gets the new title */
  Wenjian *dataW;                /* the document written */
  MirvakFileFormat ff;           /* the format written */
  char *fullPath;                /* the caller's path of GENERIC_SAVE_PATH_MAX bytes, updated with the name chosen */
  const char *requiredExtension; /* with its dot, or null */
  MVBool justGetName;            /* only choose the name */
  MVBool inhibitSavingMessage;   /* no saving dialog */
  const PlatFileFilter *mswinFilter; /* the Save dialog's file types, or null for none */
  int mswinFilterCount;              /* entries of mswinFilter */
  const char *mswinDefExt;           /* the Save dialog's default extension (no dot), or null */
} GenericFileSaveInfo;
/* Saves info->dataW under info->fullPath (asking for a name when needed):
** MV_OK, or MV_NOT_OK after telling the user why (nothing is told after a
** Stop). */
MVStatus GenericFileSaveChanges(GenericFileSaveInfo *info);
/* The file chooser confirmed the name the user chose, when a file of that
** name existed; a name the program completed with an extension was never
** confirmed: whether the file at path may be replaced (it does not exist,
** or the user says so when asked). */
MVBool ReplacingAddedNameIsAllowed(Vindo *v, const char *path);

/* Save As for a document: fileName (fileNameSize bytes) in and out, the
** untitled name offered when it has none; the export formats are offered as
** file types, *ff (may be null) preselected and then the one chosen, and
** ".mirvak" added where AddMirvakExtensionIfAppropriate adds it. MV_OK only
** with a non-empty name; a name that does not fit is refused with a box. */
MVStatus MirvakFileSaveChangesDialog(char *fileName, size_t fileNameSize, MirvakFileFormat *ff);
/* Save As for the generic savers: gfsi->fullPath (GENERIC_SAVE_PATH_MAX bytes) is the initial
** name and receives the choice; the dialog offers gfsi's file types and
** default extension. MV_OK only with a non-empty name; MV_NOT_OK when
** cancelled (fullPath unchanged); MV_ERR_PARAM without a path. */
MVStatus GenericFileSaveChangesDialog(GenericFileSaveInfo *gfsi);

/* What saving asks of the dialogs, plugged in by the application
** (app/ch_plug.cpp). Every member is needed: start-up stops, naming it, when
** one is left null (SaveFirstUnplugged). */
struct MVSaveDialogs {
  /* The desktop's Save As chooser: the n file types of filters (none when n
  ** is 0), *fi the one preselected and then the one chosen, the default
  ** extension (no dot) or null, and path the name offered and then the one
  ** chosen (at most pathSize - 1 bytes). MV_OK when the user chose. */
  MVStatus (*chooseWhere)(const PlatFileFilter *filters, int n, int *fi, const char *defExt, char *path,
                          size_t pathSize);
  /* "Saving NAME..." near v (or the usual place when null), shown at once
  ** without buttons and kept until saved is called. */
  void (*showSaving)(Vindo *v, const char *name);
  void (*saved)(void);
};
void SaveSetDialogs(const MVSaveDialogs *dialogs);
const char *SaveFirstUnplugged(void); /* the first member left unplugged ("Setter.member"), or null */

/* Appends ".mirvak" (MV_OK) when path has no '.', ff is Unicode (1-3), the
** result fits pathSize and no such file exists; else MV_NOT_OK, unchanged. */
MVStatus AddMirvakExtensionIfAppropriate(char *path, size_t pathSize, MirvakFileFormat ff);

#endif /* CH_SAVE_H */
