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
  HOOK_NEEDS("HookSetReports", reports, noReports, flushInput, ack, ackAndStop, showRegexError, quitWithoutSaving,
             ask, choose, askLine);
  if (mayQuit == nullptr) return "HookSetMayQuit";
  HOOK_NEEDS("HookSetOptions", options, noOptions, windowsChanged, serialPrefixChanged);
  return nullptr;
}

Wenjian *DocTemp(void) { return docs.temp(); }
MVStatus DocAppend(Wenjian *w, const char *s, WjPos len) { return docs.append(w, s, len); }
MVStatus DocAppendStr(Wenjian *w, const char *s) { return docs.appendStr(w, s); }
MVStatus
DocAppendWithNewline(Wenjian *w, const char *s)
{
  return docs.appendWithNewline(w, s);
}
void DocGoToTop(Wenjian *w) { docs.goToTop(w); }
int DocReadLineAndMove(Wenjian *w, char *buf, int bufSize) { return docs.readLineAndMove(w, buf, bufSize); }
WjPos DocTextGetPos(Twxt *t) { return docs.textGetPos(t); }
WjPos DocTextNBytes(Twxt *t) { return docs.textNBytes(t); }
void DocTextSeekStart(Twxt *t) { docs.textSeekStart(t); }
MVStatus DocTextSetPos(Twxt *t, WjPos pos) { return docs.textSetPos(t, pos); }
MVStatus
DocTextInsert(Twxt *t, const void *s, WjPos count)
{
  return docs.textInsert(t, s, count);
}
WjPos
DocTextRead(Twxt *t, void *buf, WjPos count, WjPos bufSize)
{
  return docs.textRead(t, buf, count, bufSize);
}

const MVDictHooks *HookDictionaries(void) { return &dicts; }
const MVReportHooks *HookReports(void) { return &reports; }
void HookAck(const char *line1, const char *line2) { reports.ack(nullptr, line1, line2); }
void HookAckV(Vindo *v, const char *line1, const char *line2) { reports.ack(v, line1, line2); }
MVAnswer
HookAsk(MVQuestion question, Vindo *v, const char *line1, const char *line2)
{
  return reports.ask(question, v, line1, line2);
}
MVBool
HookConfirm(const char *question)
{
  return HookAsk(MV_QUESTION_OK_CANCEL, nullptr, question, nullptr) == MV_ANSWER_YES;
}
void HookChoose(const MVChoice *choice) { reports.choose(choice); }
void HookAskLine(const RoverDialog *request) { reports.askLine(request); }
MVBool HookMayQuit(void) { return mayQuit(); }
void HookOptionsChanged(void) { options.windowsChanged(); }
void HookSerialPrefixChanged(void) { options.serialPrefixChanged(); }
