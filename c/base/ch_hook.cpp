/*
** ch_hook.cpp: the calls the base area makes to the areas above it.
**
** Each hook is a plain pointer, constant-initialised to null, so it can be
** set by a static initialiser of another file in any order, before main runs.
*/
#include "base/ch_hook.h"

static MVDocHooks docs;
static MVDictHooks dicts;
static MVReportHooks reports;
static MVMayQuitFn mayQuit;
static MVOptionHooks options;

void HookSetDocuments(const MVDocHooks *hooks) { docs = hooks ? *hooks : MVDocHooks{}; }
void HookSetDictionaries(const MVDictHooks *hooks) { dicts = hooks ? *hooks : MVDictHooks{}; }
void HookSetReports(const MVReportHooks *hooks) { reports = hooks ? *hooks : MVReportHooks{}; }
void HookSetMayQuit(MVMayQuitFn fn) { mayQuit = fn; }
void HookSetOptions(const MVOptionHooks *hooks) { options = hooks ? *hooks : MVOptionHooks{}; }

const char *
HookFirstUnplugged(void)
{
  static const MVDocHooks noDocs = {};
  static const MVDictHooks noDicts = {};
  static const MVReportHooks noReports = {};
  static const MVOptionHooks noOptions = {};
  HOOK_NEEDS("HookSetDocuments", docs, noDocs, temp, append, appendStr, appendWithNewline, goToTop, readLineAndMove,
             textGetPos, textNBytes, textSeekStart, textSetPos, textInsert, textRead);
  HOOK_NEEDS("HookSetDictionaries", dicts, noDicts, dataFolderFound, location, folder, readOnly, open);
  HOOK_NEEDS("HookSetReports", reports, noReports, flushInput, ack, ackAndStop, showRegexError, quitWithoutSaving);
  if (mayQuit == nullptr) return "HookSetMayQuit";
  HOOK_NEEDS("HookSetOptions", options, noOptions, windowsChanged, serialPrefixChanged);
  return nullptr;
}

Wenjian *DocTemp(void) { return docs.temp ? docs.temp() : nullptr; }
MVStatus DocAppend(Wenjian *w, const char *s, WjPos len) { return docs.append ? docs.append(w, s, len) : MV_ERR_MEM_FULL; }
MVStatus DocAppendStr(Wenjian *w, const char *s) { return docs.appendStr ? docs.appendStr(w, s) : MV_ERR_MEM_FULL; }
MVStatus
DocAppendWithNewline(Wenjian *w, const char *s)
{
  return docs.appendWithNewline ? docs.appendWithNewline(w, s) : MV_ERR_MEM_FULL;
}
void DocGoToTop(Wenjian *w) { if (docs.goToTop) docs.goToTop(w); }
int DocReadLineAndMove(Wenjian *w, char *buf, int bufSize) { return docs.readLineAndMove ? docs.readLineAndMove(w, buf, bufSize) : 0; }
WjPos DocTextGetPos(Twxt *t) { return docs.textGetPos ? docs.textGetPos(t) : 0; }
WjPos DocTextNBytes(Twxt *t) { return docs.textNBytes ? docs.textNBytes(t) : 0; }
void DocTextSeekStart(Twxt *t) { if (docs.textSeekStart) docs.textSeekStart(t); }
MVStatus DocTextSetPos(Twxt *t, WjPos pos) { return docs.textSetPos ? docs.textSetPos(t, pos) : MV_NOT_OK; }
MVStatus
DocTextInsert(Twxt *t, const void *s, WjPos count)
{
  return docs.textInsert ? docs.textInsert(t, s, count) : MV_ERR_MEM_FULL;
}
WjPos
DocTextRead(Twxt *t, void *buf, WjPos count, WjPos bufSize)
{
  return docs.textRead ? docs.textRead(t, buf, count, bufSize) : 0;
}

const MVDictHooks *HookDictionaries(void) { return &dicts; }
const MVReportHooks *HookReports(void) { return &reports; }
MVBool HookMayQuit(void) { return mayQuit ? mayQuit() : 1; }
void HookOptionsChanged(void) { if (options.windowsChanged) options.windowsChanged(); }
void HookSerialPrefixChanged(void) { if (options.serialPrefixChanged) options.serialPrefixChanged(); }
