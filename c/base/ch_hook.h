/*
** ch_hook.h: the calls the base area makes to the areas above it.
**
** Base knows nothing of documents, windows or dialogs. Where one of its
** services must still write into a document, show a report or ask before
** the program quits, it calls through these hooks, which the application
** plugs in when the program is loaded (app/ch_plug.cpp). The dialog
** services of every area below the dialogs are here too: a plain box, a
** question, a choice of one of a few names and a line of text asked for
** (HookAck, HookAsk, HookChoose, HookAskLine). Every hook here is
** needed: start-up stops, naming it, when one is left null
** (HookFirstUnplugged), so none has a default.
*/
#ifndef CH_HOOK_H
#define CH_HOOK_H

#include "mirvak.h"

#include <cstdio>

/* Documents and their text buffers, as the text area provides them. */
struct MVDocHooks {
  Wenjian *(*temp)(void);
  MVStatus (*append)(Wenjian *w, const char *s, WjPos len);
  MVStatus (*appendStr)(Wenjian *w, const char *s);
  MVStatus (*appendWithNewline)(Wenjian *w, const char *s);
  void (*goToTop)(Wenjian *w);
  int (*readLineAndMove)(Wenjian *w, char *buf, int bufSize);
  WjPos (*textGetPos)(Twxt *t);
  WjPos (*textNBytes)(Twxt *t);
  void (*textSeekStart)(Twxt *t);
  MVStatus (*textSetPos)(Twxt *t, WjPos pos);
  MVStatus (*textInsert)(Twxt *t, const void *s, WjPos count);
  WjPos (*textRead)(Twxt *t, void *buf, WjPos count, WjPos bufSize);
};

/* Where the dictionaries keep their files. A location is the dictionaries'
** own record, opaque here; folder, readOnly and open are asked only of a
** location that the location hook gave. */
typedef struct MVDictLocation MVDictLocation;
struct MVDictHooks {
  void (*dataFolderFound)(void); /* the dictionaries find their locations in it */
  /* the usage's location, else the one of the dictionary owning the file
  ** name (then kept in the usage); null when there is none */
  MVDictLocation *(*location)(const char *name, UUsage *u);
  const char *(*folder)(MVDictLocation *loc);  /* the folder, or null */
  MVBool (*readOnly)(MVDictLocation *loc);
  FILE *(*open)(MVDictLocation *loc, const char *name, const char *mode);
};

/* A question and the buttons it offers, and the answer given: OK and Yes
** answer yes; Cancel, Stop and Escape cancel, as does a question that
** could not be shown. */
enum MVQuestion : int32_t {
  MV_QUESTION_OK_CANCEL,     /* "OK" and "Cancel" */
  MV_QUESTION_OK_STOP,       /* "OK" and "Stop" */
  MV_QUESTION_YES_NO_CANCEL, /* "Yes", "No" and "Cancel" */
  /* how to save text that the chosen format cannot carry: "UTF-8" (yes),
  ** "GB18030", "Save with codes" and "Cancel" */
  MV_QUESTION_UNSAVABLE,
};
enum MVAnswer : int32_t {
  MV_ANSWER_CANCEL,
  MV_ANSWER_YES,
  MV_ANSWER_NO,
  MV_ANSWER_GB18030, /* MV_QUESTION_UNSAVABLE's "GB18030" */
  MV_ANSWER_CODES,   /* MV_QUESTION_UNSAVABLE's "Save with codes" */
};

/* A choice of one of a few named things, shown in a small form, with a
** checkbox when checkboxPrompt is not null. chosen runs only when the user
** accepts, at most once, with the index chosen, the checkbox's state and the
** event that accepted (its shift and ctrl: the keys held at the choice). */
typedef void (*MVChosenFn)(u16 index, MVBool checkbox, MirvakEvent *e);
typedef struct MVChoice {
  const char *prompt;
  int count;                /* of names */
  const char *const *names;
  u16 *value;               /* the one preselected; must live until chosen runs */
  const char *checkboxPrompt; /* or null: no checkbox */
  MVBool checkboxOn;
  MVChosenFn chosen;
} MVChoice;

/* A one-line edit dialog (the rover) as the lower areas ask for one. The
** callback: status MV_OK when accepted, MV_NOT_OK otherwise; text (up to
** 1,023 bytes) is valid during the call. A request starts all zero. */
typedef void (*RoverCallback)(MVStatus status, const char *text, void *callbackData);
typedef struct RoverDialog {
  char buf[1024];          /* filled from defaultValue; the answer at the end */
  RoverCallback callback;  /* called exactly once */
  void *callbackData;
  Vindo *v;                /* placed near it, or null */
  const char *prompt;      /* first line, or null */
  const char *longPrompt;  /* second line, or null */
  const char *defaultValue;
  char *replaceBuf;        /* find/replace: the caller's 1,024 bytes */
  MVBool convert;          /* a Convert button */
  MVBool searchText;
  MVBool findReplace;
  MVBool lookup;
  int32_t help;            /* 0: no Help button; 1..3 a help page, else the contents */
} RoverDialog;

/* Showing the deferred reports, the questions that follow them, and the
** reports, questions and choices the lower areas show. */
struct MVReportHooks {
  void (*flushInput)(void);                                       /* keys typed before a report */
  /* a plain box of one or two lines, placed near v when v is not null */
  void (*ack)(Vindo *v, const char *line1, const char *line2);
  void (*ackAndStop)(const char *line1, const char *line2, MVBool *stop); /* a box with "stop" */
  void (*showRegexError)(void);                                   /* the pattern error window */
  void (*quitWithoutSaving)(void);  /* keeping the auto-recovery file for the next start */
  /* a question of one or two lines (line2 may be null), placed near v when
  ** v is not null; it waits for the answer */
  MVAnswer (*ask)(MVQuestion question, Vindo *v, const char *line1, const char *line2);
  void (*choose)(const MVChoice *choice); /* returns at once; see MVChoice */
  /* opens the one-line edit dialog and returns at once; the request is
  ** copied, and its callback runs later, once, also when the dialog cannot
  ** be opened (then with MV_NOT_OK) */
  void (*askLine)(const RoverDialog *request);
};

/* The steps of the quit question (save or close every window). */
typedef MVBool (*MVMayQuitFn)(void);

/* Options changed outside the option windows. */
struct MVOptionHooks {
  void (*windowsChanged)(void);      /* refresh the open option windows */
  void (*serialPrefixChanged)(void); /* serial numbers start again */
};

/* Start-up's check that the application plugged every hook the program
** needs (app/ch_plug.cpp). Each module that owns hooks offers a function
** that names its first needed hook still unplugged ("Setter.member"), or
** gives null when all are plugged. A member is unplugged while it is null or
** still the module's own stand-in. HOOK_NEEDS (setter, table, stand-in,
** members...) returns from that function with the first unplugged member of
** the list, and fails the build unless the list names every member of the
** table, so that a member added later cannot go unchecked. */
#define HOOK_NEEDS(setter, table, standIn, ...)                                                            \
  do {                                                                                                     \
    static_assert(sizeof(table) == (0 HOOK_EACH_(HOOK_COUNT_, setter, table, standIn, __VA_ARGS__)) *     \
                                       sizeof(void (*)(void)),                                             \
                  "the list names every member of " #table);                                               \
    HOOK_EACH_(HOOK_NEED_, setter, table, standIn, __VA_ARGS__)                                            \
  } while (0)
#define HOOK_NEED_(setter, table, standIn, member)                                                         \
  if ((table).member == nullptr || (table).member == (standIn).member) return setter "." #member;
#define HOOK_COUNT_(setter, table, standIn, member) +1
/* HOOK_EACH_ applies one of the two above to every member listed. */
#define HOOK_EACH_(step, s, t, d, ...) __VA_OPT__(HOOK_RESCAN_(HOOK_STEP_(step, s, t, d, __VA_ARGS__)))
#define HOOK_STEP_(step, s, t, d, member, ...)                                                             \
  step(s, t, d, member) __VA_OPT__(HOOK_AGAIN_ HOOK_PARENS_(step, s, t, d, __VA_ARGS__))
#define HOOK_AGAIN_() HOOK_STEP_
#define HOOK_PARENS_ ()
#define HOOK_RESCAN_(...) HOOK_RESCAN3_(HOOK_RESCAN3_(HOOK_RESCAN3_(HOOK_RESCAN3_(__VA_ARGS__))))
#define HOOK_RESCAN3_(...) HOOK_RESCAN2_(HOOK_RESCAN2_(HOOK_RESCAN2_(HOOK_RESCAN2_(__VA_ARGS__))))
#define HOOK_RESCAN2_(...) HOOK_RESCAN1_(HOOK_RESCAN1_(HOOK_RESCAN1_(HOOK_RESCAN1_(__VA_ARGS__))))
#define HOOK_RESCAN1_(...) __VA_ARGS__

/* The first of base's needed hooks that is unplugged, or null. */
const char *HookFirstUnplugged(void);

void HookSetDocuments(const MVDocHooks *hooks);
void HookSetDictionaries(const MVDictHooks *hooks);
void HookSetReports(const MVReportHooks *hooks);
void HookSetMayQuit(MVMayQuitFn fn);
void HookSetOptions(const MVOptionHooks *hooks);

/* The base area's own calls through the hooks. */
Wenjian *DocTemp(void);
MVStatus DocAppend(Wenjian *w, const char *s, WjPos len);
MVStatus DocAppendStr(Wenjian *w, const char *s);
MVStatus DocAppendWithNewline(Wenjian *w, const char *s);
void DocGoToTop(Wenjian *w);
int DocReadLineAndMove(Wenjian *w, char *buf, int bufSize);
WjPos DocTextGetPos(Twxt *t);
WjPos DocTextNBytes(Twxt *t);
void DocTextSeekStart(Twxt *t);
MVStatus DocTextSetPos(Twxt *t, WjPos pos);
MVStatus DocTextInsert(Twxt *t, const void *s, WjPos count);
WjPos DocTextRead(Twxt *t, void *buf, WjPos count, WjPos bufSize);

const MVDictHooks *HookDictionaries(void); /* never null */
const MVReportHooks *HookReports(void); /* never null */
/* A plain box of one or two lines (line2 may be null): the report any area
** below the dialogs shows. */
void HookAck(const char *line1, const char *line2);
/* The same box placed near v (or where HookAck places it, when v is null). */
void HookAckV(Vindo *v, const char *line1, const char *line2);
/* A question any area below the dialogs asks (see MVReportHooks.ask). */
MVAnswer HookAsk(MVQuestion question, Vindo *v, const char *line1, const char *line2);
/* The usual OK/Cancel question: whether it was answered OK. */
MVBool HookConfirm(const char *question);
/* A choice any area below the dialogs offers (see MVChoice). */
void HookChoose(const MVChoice *choice);
/* A line of text any area below the dialogs asks for (see RoverDialog). */
void HookAskLine(const RoverDialog *request);
MVBool HookMayQuit(void);
void HookOptionsChanged(void);       /* the option windows show a change */
void HookSerialPrefixChanged(void);

#endif /* CH_HOOK_H */
