/*
** ch_save.cpp: saving documents. MirvakFileSaveChanges saves a file window
** in its write format; SaveWenjianToPath does the writing for it.
**
** The name always holds either the old file or the whole new one: the text
** is encoded in memory, written to a temporary file in the target's folder,
** synced and closed with its result checked; only then is the old file
** linked (or copied) into its backup folder and the temporary file renamed
** over the name, and the folder synced (plat_file_replace_backup). The old
** file is never moved away or removed, so no failure can lose it.
**
** A save that was killed before its rename leaves its temporary file, which
** may hold the user's whole new text, beside the document. It is never
** removed on a guess: opening or saving the document says where it is
** (SaveReportUnfinished), and the user decides.
*/
#include "text/ch_save.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "plat_file.h"
#include "text/ch_above.h"
#include "text/ch_file.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

static const char couldntSave[] = "Couldn't Save.";

MVStatus
AddMirvakExtensionIfAppropriate(char *path, size_t pathSize, MirvakFileFormat ff)
{
  static const char ext[] = ".mirvak";
  if (path == nullptr || strchr(path, '.') != nullptr) return MV_NOT_OK;
  if (ff != FF_UNI_BIG && ff != FF_UNI_LIT && ff != FF_UTF8) return MV_NOT_OK;
  size_t len = strlen(path);
  if (len + sizeof ext > pathSize || len + sizeof ext > MV_FILE_PATH_MAX) return MV_NOT_OK;
  strcpy(path + len, ext);
  if (FileExists(path)) {
    path[len] = 0;
    return MV_NOT_OK;
  }
  return MV_OK;
}

/* The document encoded in ff, in a heap buffer the caller frees. */
static MVStatus
encodeWenjian(Wenjian *w, MirvakFileFormat ff, FFBooBoo *booboo, char **data, size_t *size)
{
  *data = nullptr;
  *size = 0;
  FILE *mem = open_memstream(data, size);
  if (mem == nullptr) return MV_ERR_MEM_FULL;
  MVStatus st = FFWrite(w, mem, ff, booboo);
  if (fclose(mem) != 0 && st == MV_OK) st = MV_ERR_MEM_FULL;
  if (st != MV_OK) {
    free(*data);
    *data = nullptr;
  }
  return st;
}

static void
reportOneUnfinished(const char *tmpPath, i64 size, i64 mtimeSec, void *data)
{
  const char *path = (const char *)data;
  char when[64] = "";
  time_t t = (time_t)mtimeSec;
  struct tm tmv;
  if (localtime_r(&t, &tmv) != nullptr) strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tmv);
  size_t n = strlen(path) + strlen(tmpPath) + 300;
  char *text = (char *)MirvakAlloc(n);
  if (text == nullptr) return;
  snprintf(text, n,
           "%s is as it was before a save that did not finish (%s). The text that save was writing, %lld "
           "bytes, is kept in %s: open it to compare, and delete it when it is no longer needed.",
           path, when, (long long)size, tmpPath);
  SorryGenericWarning2("An earlier save did not finish.", text);
  MirvakFree(text);
}

void
SaveReportUnfinished(const char *path)
{
  if (path != nullptr && *path != 0) plat_replace_leftovers(path, 0, reportOneUnfinished, (void *)path);
}

MVStatus
SaveWenjianToPath(Wenjian *w, const char *path, MirvakFileFormat ff, MVBool backup, FFBooBoo *booboo)
{
  SaveReportUnfinished(path);
  /* a UTF-8 file starts with a byte-order mark only when the option is on
  ** and the name ends in ".txt" */
  size_t len = strlen(path);
  MVBool bomWas = CfgOptionUtf8BOM(2);
  MVBool txt = len > 4 && strcasecmp(path + len - 4, ".txt") == 0;
  if (!txt) CfgOptionUtf8BOM(0);
  char *data;
  size_t size;
  MVStatus st = encodeWenjian(w, ff, booboo, &data, &size);
  CfgOptionUtf8BOM(bomWas);
  if (st != MV_OK) return st;
  char bname[MV_FILE_PATH_MAX];
  const char *backupPath = nullptr;
  if (backup && FileExists(path)) {
    if (MakeBackupFileName(path, bname, sizeof bname) != MV_OK) {
      free(data);
      return MV_ERR_NAME;
    }
    backupPath = bname;
  }
  st = plat_file_replace_backup(path, data, size, backupPath);
  free(data);
  return st;
}

/* The save dialog's name and format into name and *ff; MV_NOT_OK when the
** user cancels or gives an empty or untitled name. */
static MVStatus
askForName(Wenjian *w, char *name, size_t nameSize, MirvakFileFormat *ff)
{
  (void)w;
  char chosen[512]; /* the Save dialog's name buffer */
  if (snprintf(chosen, sizeof chosen, "%s", name) >= (int)sizeof chosen) chosen[0] = 0;
  if (ShellMirvakFileSaveChangesDialog(chosen, ff) != MV_OK || chosen[0] == 0) return MV_NOT_OK;
  if (strlen(chosen) >= nameSize) return MV_ERR_BUF_TOO_SMALL; /* never cut a path short */
  strcpy(name, chosen);
  if (IsUntitledName(name)) {
    SorryGenericWarning("Cannot save with name Untitled.");
    return MV_NOT_OK;
  }
  return MV_OK;
}

static void
ackFailure(MVStatus st, const char *path)
{
  char msg[MV_FILE_PATH_MAX + 200];
  if (st == MV_ERR_MEM_FULL) snprintf(msg, sizeof msg, "Not enough memory! %s", couldntSave);
  else if (st == MV_ERR_NAME) snprintf(msg, sizeof msg, "Couldn't make backup. %s [%s]", couldntSave, path);
  else if (st == MV_ERR_CREATE || st == MV_ERR_OPEN) snprintf(msg, sizeof msg, "File creation error");
  else snprintf(msg, sizeof msg, "Write error (%s)! %s", MVStatusMessage(st), couldntSave);
  ShellDialogAck2(msg, path);
}

MVStatus
MirvakFileSaveChanges(Wenjian *w, MVBool saveAs)
{
  MirvakFileInfo *fi = w && UUNumber(w) == UU_FILE ? (MirvakFileInfo *)UUThing(WjUse(w)) : nullptr;
  if (fi == nullptr || !MV_CHECK_READY(fi, "MirvakFileInfo")) return MV_ERR_BOGUS_STRUCT;
  /* 1. what to ask and what to write */
  if (fi->fullPath[0] == 0 || PathnameIsRelative(fi->fullPath) || IsUntitledName(fi->fullPath)) saveAs = 1;
  char name[MV_FILE_PATH_MAX];
  strcpy(name, fi->fullPath);
  MirvakFileFormat ff = fi->writeFormat ? fi->writeFormat : fi->readFormat;
  if (ff == FF_UNKNOWN) ff = FFormatDefaultForSaving();
  /* 2. name, format and room */
  for (;;) {
    if (saveAs && askForName(w, name, sizeof name, &ff) != MV_OK) return MV_NOT_OK;
    MVBool consistent = 1;
    MVStatus c = ConfirmNameConsistentWithFormat(NameAndExtensionOnly(name), &ff, WjVindo(w), &consistent);
    if (c == MV_ERR_CANCELED) return MV_NOT_OK;
    if (!consistent && c == MV_NOT_OK) {
      saveAs = 1; /* the user chooses again */
      continue;
    }
    if (FileSaveDiskRoom(w, name, ff) != MV_OK) return MV_NOT_OK;
    break;
  }
  ShellDialogSavingV(WjVindo(w), strlen(name) > 40 ? NameAndExtensionOnly(name) : name);
  /* 3-9. write, back up and rename */
  FFBooBoo booboo;
  memset(&booboo, 0, sizeof booboo);
  MVStatus st = SaveWenjianToPath(w, name, ff, CfgOptionBackup(2), &booboo);
  ShellDialogRestore();
  if (st != MV_OK) {
    ackFailure(st, name);
    return MV_NOT_OK;
  }
  ComplainAboutWriteBooboos(w, ff, &booboo);
  /* 10. the document now belongs to the name */
  strcpy(fi->fullPath, name);
  fi->writeFormat = ff;
  WjSetTitle(w, NameAndExtensionOnly(name));
  ShellInvalidateVindo(w);
  RememberRecentFileWhenClosing(w);
  FeatureSetIfConvertFileModified(name);
  return MV_OK;
}

/* Gives path the required extension when it lacks it; MV_NOT_OK (path
** unchanged) when the longer path would not fit: a path is never cut. */
static MVStatus
settleExtension(char *path, size_t pathSize, const char *ext)
{
  if (ext == nullptr || *ext == 0) return MV_OK;
  char have[16]; /* the most GetFileExtension takes */
  if (GetFileExtension(have, path, sizeof have) != nullptr && strcasecmp(have, ext) == 0) return MV_OK;
  size_t len = strlen(path);
  if (len + strlen(ext) + 1 > pathSize) return MV_NOT_OK;
  strcpy(path + len, ext);
  return MV_OK;
}

MVStatus
GenericFileSaveChanges(GenericFileSaveInfo *info)
{
  if (info == nullptr || info->fullPath == nullptr || info->dataW == nullptr) return MV_NOT_OK;
  char *path = info->fullPath;
  MVBool saveAs = info->saveAs || *path == 0 || IsUntitledName(path);
  if (saveAs) {
    if (ShellGenericFileSaveChangesDialog(info) != MV_OK) return MV_NOT_OK;
    if (IsUntitledName(path)) {
      SorryGenericWarning("Cannot save with name Untitled.");
      return MV_NOT_OK;
    }
  }
  if (info->justGetName) return MV_OK;
  /* The extension is settled first, so the existence check and the backup
  ** concern the file that will really be replaced. */
  if (settleExtension(path, MV_FILE_PATH_MAX, info->requiredExtension) != MV_OK) {
    ShellDialogAck2("Name error. Couldn't Save.", path);
    return MV_NOT_OK;
  }
  if (FileSaveDiskRoom(info->dataW, path, info->ff) != MV_OK) return MV_NOT_OK;
  if (!info->inhibitSavingMessage)
    ShellDialogSavingV(info->w ? WjVindo(info->w) : nullptr, strlen(path) > 50 ? NameAndExtensionOnly(path) : path);
  MVStatus st = SaveWenjianToPath(info->dataW, path, info->ff, CfgOptionBackup(MV_ASK), nullptr);
  if (!info->inhibitSavingMessage) ShellDialogRestore();
  if (st != MV_OK) {
    ackFailure(st, path);
    return MV_NOT_OK;
  }
  if (info->w != nullptr) {
    WjSetTitle(info->w, NameAndExtensionOnly(path));
    ShellInvalidateVindo(info->w);
  }
  return MV_OK;
}
