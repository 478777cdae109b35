/*
** ch_edit.cpp: the editing mode of document windows and the save dispatch.
**
** Documents are read-only until editing is enabled for their window (the
** document's edit flag). Every editing command asks CanEdit first; when
** editing is off it explains why it cannot be enabled, or asks "Enable
** editing in this window?" and enables it, and the command itself is not
** carried out (the user repeats it). Only files and the technical page
** (which becomes a file) can be switched to editing here; at most one window
** edits the same file. SaveChanges sends a save to the saver of the usage.
*/
#include "text/ch_edit.h"
#include "text/ch_above.h"
#include "text/ch_save.h"

#include "base/ch_b.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_hook.h"
#include "base/ch_sys.h"
#include "text/ch_clip.h"
#include "text/ch_file.h"
#include "text/ch_undo.h"
#include "text/ch_usage.h"
#include "text/ch_vindo.h"
#include "text/ch_w.h"

#include <strings.h>
#include <cstdio>
#include <cstring>

static const char readOnlyMsg[] = "File is read-only";
static const char alreadyMsg[] = "Already editing in other window.";

MVBool
IsDuplicateEdit(Wenjian *visited, void *arg)
{
  Wenjian *w = (Wenjian *)arg;
  if (visited == w || !WjEditingIsEnabled(visited, MV_ASK)) return 0;
  UUsageNum u = UUNumber(w);
  if (UUNumber(visited) != u) return 0;
  if (IsFileWindow(w)) {
    const char *a = UUFileName(visited), *b = UUFileName(w);
    return a && b && strcasecmp(a, b) == 0;
  }
  const MVUsageOps *ops = UUOps(u);
  if (ops->sameItem) return ops->sameItem(visited, w);
  return strcmp(WjTitle(visited), WjTitle(w)) == 0;
}

MVBool
AlreadyEdOtherWin(Wenjian *w)
{
  const char *name = UUFileName(w);
  if (name == nullptr || *name == 0) return 0;
  const char *base = strrchr(name, '/');
  base = base ? base + 1 : name;
  if (strcmp(base, UntitledName()) == 0) return 0;
  /* DoAllWenjian answers 0 when the visit stopped on a duplicate */
  return DoAllWenjian(IsDuplicateEdit, w, 1) == 0;
}

MVBool
CanEnableEditing(Wenjian *w, MVBool *explainable)
{
  if (explainable) *explainable = 0;
  if (WjEditingIsEnabled(w, MV_ASK)) return 0;
  UUsageNum u = UUNumber(w);
  const MVUsageOps *ops = UUOps(u);
  if (UURecord(u)->list || ops->editing == UU_EDIT_EXPLAIN) {
    if (explainable) *explainable = 1;
    return 0;
  }
  if (IsFileWindow(w)) {
    if (FileIsReadOnly(w) || AlreadyEdOtherWin(w)) {
      if (explainable) *explainable = 1;
      return 0;
    }
    return 1;
  }
  return ops->editedAsFile;
}

void
CannotEditListShowDialog(Vindo *)
{
  HookAck("Please look up an individual item (cannot edit list).", nullptr);
}

static MVStatus
SwitchEditFile(Wenjian *w)
{
  if (FileIsReadOnly(w)) {
    HookAck(readOnlyMsg, nullptr);
    return MV_NOT_OK;
  }
  const char *name = UUFileName(w);
  if (name == nullptr) return MV_NOT_OK;
  /* room for a copy in the block store; twice the size is taken in 64 bits */
  i64 avail = (i64)BytesAvailableOnBlockVolume();
  i64 size = DiskFileSize(name);
  if (avail <= 999999999 && avail < 2 * size) {
    SorryDiskFull(105);
    return MV_NOT_OK;
  }
  if (IsWatchingWenjian(w)) {
    StopWatchingClipboard();
    WjSetTitle(w, UntitledName());
  }
  WjEditingIsEnabled(w, MV_SET_TRUE);
  if (CfgOptionEditingOnShowCodes(MV_ASK)) WjCodesAreRevealed(w, MV_SET_TRUE);
  WjAnnounceChange(w, WJ_CHANGED_ROWS | WJ_CHANGED_TITLE);
  return MV_OK;
}

MVStatus
EnableEditing(Wenjian *w)
{
  UUsageNum u = UUNumber(w);
  if (UUOps(u)->editedAsFile) {
    if (WjUse(w)) UUChangeNum(w, UU_FILE);
    else ChangeUseToFile(w);
  } else if (!IsFileWindow(w)) {
    return MV_NOT_OK;
  }
  return SwitchEditFile(w);
}

MVBool
CanEdit(Wenjian *w, const char *what, MVKey key)
{
  if (w == nullptr) return 0;
  if (WjEditingIsEnabled(w, MV_ASK))
  {
    const MVUsageOps *ops = UUOps(UUNumber(w));
    return ops->mayEdit == nullptr || ops->mayEdit(w, key);
  }
  UUsageNum u = UUNumber(w);
  if (UURecord(u)->list) {
    CannotEditListShowDialog(WjVindo(w));
    return 0;
  }
  if (IsFileWindow(w) && FileIsReadOnly(w)) {
    HookAck(readOnlyMsg, nullptr);
    return 0;
  }
  if (IsFileWindow(w) && AlreadyEdOtherWin(w)) {
    HookAck(alreadyMsg, nullptr);
    return 0;
  }
  if (!CanEnableEditing(w, nullptr)) {
    plat_beep();
    const MVWindowHooks *h = UUWindowHooks(w);
    if (!(h && h->refuseQuietly)) {
      char line[200];
      snprintf(line, sizeof line, "Cannot %s, because editing cannot be enabled", what ? what : "edit");
      HookAck(line, "in the active window.");
    }
    return 0;
  }
  if (HookConfirm("Enable editing in this window?")) EnableEditing(w);
  return 0; /* either way: the command is repeated once editing is on */
}

void
DoEnableEditing(void)
{
  Vindo *v = VVCurrent();
  if (v == nullptr) return;
  Wenjian *w = VVWenjian(v);
  MVBool explainable = 0;
  if (WjEditingIsEnabled(w, MV_ASK)) {
    /* dropping edits: a generated page is rebuilt, so ask first when it
    ** holds unsaved changes */
    UUsageNum u = UUNumber(w);
    MVBool rebuild = !IsFileWindow(w) && !UUOps(u)->keptWhenEditingEnds;
    if (rebuild && WjHasUnsavedChanges(w, MV_ASK) &&
        !HookConfirm("Disabling editing drops the changes in this window. Go on?"))
      return;
    WjEditingIsEnabled(w, MV_SET_FALSE);
    if (CfgOptionEditingOnShowCodes(MV_ASK)) WjCodesAreRevealed(w, MV_SET_FALSE);
    if (rebuild) {
      WjSetHighlightRange(w, 0, 0);
      UUDispatcher()->rebuild(w);
      WjHasUnsavedChanges(w, MV_SET_FALSE);
    }
    WjAnnounceChange(w, WJ_CHANGED_ROWS | WJ_CHANGED_SAVED);
  } else if (CanEnableEditing(w, &explainable)) {
    EnableEditing(w);
    WjAnnounceChange(w, WJ_CHANGED_ROWS);
  } else if (explainable) {
    if (UURecord(UUNumber(w))->list) CannotEditListShowDialog(v);
    else if (AlreadyEdOtherWin(w)) HookAck(alreadyMsg, nullptr);
  }
}

MVStatus
SaveChanges(Wenjian *w, MVBool saveAs)
{
  if (w == nullptr) return MV_NOT_OK;
  UUsageNum u = UUNumber(w);
  const MVUsageOps *ops = UUOps(u);
  if (!saveAs && !WjEditingIsEnabled(w, MV_ASK) && !WjHasUnsavedChanges(w, MV_ASK) && !ops->saveUnchanged)
    return MV_NOT_OK;
  UndoCannot(WjText(w));
  MVBool inhibit = ops->entry && !InstantLookupIsInhibited(MV_ASK);
  if (inhibit) InstantLookupIsInhibited(MV_SET_TRUE);
  MVStatus st = MV_NOT_OK;
  if (IsFileWindow(w)) {
    const MVWindowHooks *h = UUWindowHooks(w);
    if (h && h->beforeSave) h->beforeSave(w);
    st = MirvakFileSaveChanges(w, saveAs);
  } else if (ops->save) {
    st = ops->save(w, saveAs);
  }
  if (inhibit) InstantLookupIsInhibited(MV_SET_FALSE);
  if (st == MV_OK) {
    /* the titlebar, and the main window's title when that shows the mark,
    ** lose the unsaved-changes star */
    WjHasUnsavedChanges(w, MV_SET_FALSE);
    WjAnnounceChange(w, WJ_CHANGED_ROWS | WJ_CHANGED_SAVED);
  }
  return st;
}

void
SaveAllChanges(void)
{
  for (Vindo *v = VVFirstGlobal(); v; v = VVNextGlobal(v)) {
    ShellVVSetCurrent(v);
    SaveChanges(VVWenjian(v), 0);
  }
}
