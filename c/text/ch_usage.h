/*
** ch_usage.h: window usage numbers and the record each feature registers
** for each of its usages.
**
** A document shows one usage: a file, a dictionary entry, a list, a
** flashcard stack, the game... The document, editing and shell code asks the
** usage's table what to do (how to save, whether a key may edit, what the
** close question says) instead of knowing every feature: a feature fills one
** record per usage (MVUsageRecord: number, command name, flags, builder,
** operations, list operations, menu row) and registers it, so a new usage
** needs no change below it. A usage without a record reads as the empty
** one: every call null, every flag 0, which is the plain behaviour. What
** text needs of the dispatcher and the endless-list code above it (open or
** replace a window, rebuild a page, move or trim an endless list) goes
** through one table that their area registers (MVUsageDispatcher).
**
** The numbers are also the numbers of the commands that build the windows
** (the command table and the text grammar live with the command dispatcher).
*/
#ifndef CH_USAGE_H
#define CH_USAGE_H

#include "mirvak.h"
#include "base/ch_evrec.h"
#include "base/ch_tree.h"

#include <cstdio>
#include <initializer_list>

/* ---- Window usages and commands --------------------------------------- */

/* What a window shows and the number of a command (84 values). */
typedef int32_t UUsageNum;
#define UU_BLANK 0
#define UU_FILE 1
#define UU_ZI 2
#define UU_ZC 3
#define UU_BZ 4
#define UU_CI 5
#define UU_ENG 6
#define UU_SEARCH_FILES 7
#define UU_PY 8
#define UU_ZC_STARTING 9
#define UU_CIFREQ 10
#define UU_ZIFREQ 11
#define UU_ZINUM 12
#define UU_ENGABC 13
#define UU_BIHUA 14
#define UU_SPLASH 15
#define UU_STUDY 16
#define UU_PYZI 17
#define UU_PYCI 18
#define UU_BOPOMOFO 19
#define UU_IMPORT_FILE 20
#define UU_TXCI 21
#define UU_TYCI 22
#define UU_CISER 23
#define UU_PICDESC 24
#define UU_BUSHOUZI 25
#define UU_BUSHOU_NUM 26
#define UU_BUSHOU_STROKE 27
#define UU_SHOW_DIC 28
#define UU_ZILIST 29
#define UU_LISTNUM 30
#define UU_ZDL 31
#define UU_YINGHAN 32
#define UU_COMPAT 33
#define UU_FLASH_MFX 34
#define UU_FLASH_NEW 35
#define UU_SEARCH_DICTS 36
#define UU_ABBREV 37
#define UU_ABBREV_LIST 38
#define UU_DBASE_CHANGES 39
#define UU_BUSHOU_SEAL 40
#define UU_ENG_HOMOGRAPHS 41
#define UU_NO_OPERATION 42
#define UU_BZ_ZDL 43
#define UU_XDIC 44
#define UU_KANA 45
#define UU_COPY 46
#define UU_COPY_CLOSE 47
#define UU_MV_DATA 48
#define UU_ZC_ENDING 49
#define UU_ZC_PY 50
#define UU_TECH_INFO 51
#define UU_XFORMS 52
#define UU_TBAR 53
#define UU_UNIHANZIP 54
#define UU_CAVE 55
#define UU_RECAVE 56
#define UU_SN_PREFIX 57
#define UU_COLCOL 58
#define UU_IMPOPT 59
#define UU_TBARDEF 60
#define UU_XFALL 61
#define UU_XFNONE 62
#define UU_XFDEF 63
#define UU_CAISE 64
#define UU_BEEP 65
#define UU_HELP 66
#define UU_TEXT 67
#define UU_ADVOPT 68
#define UU_DICOPT 69
#define UU_TBAROPT 70
#define UU_XFOPT 71
#define UU_ZICU 72
#define UU_SIM 73
#define UU_STROKE 74
#define UU_SEARCH 75
#define UU_HELP_ADVOPT 76
#define UU_HELP_HTML 77
#define UU_SETFONT 78
#define UU_SETFONT_ZDL 79
#define UU_SETSOUND 80
#define UU_SETTSG 81
#define UU_WEBSEARCH 82
#define UU_DICCFG 83
#define UU_COUNT 84
/* A feature may number a usage of its own from UU_COUNT up to
** UU_TABLE_MAX - 1, in its own header, and register its table for it. */
#define UU_TABLE_MAX 128

#define MIRVAK_COMMAND_MAX_ARGS 12
/* bytes of command text kept by a parse: a file button's line holds a path
** as long as Linux allows, escaped at up to three bytes a byte */
#define MIRVAK_COMMAND_TEXT_MAX (3 * 4096 + 4096)

/* A parsed command. Parsed arguments point into the record's own text, so a
** later parse of another record cannot change them; arguments added with
** AddMirvakCommandArg are kept by reference, not copied. */
struct MirvakCommand {
  UUsageNum useNumber;
  int32_t argC;                                /* 0..12 */
  const char *argV[MIRVAK_COMMAND_MAX_ARGS];
  MirvakEvent *event;                          /* the triggering event, or null */
  char text[MIRVAK_COMMAND_TEXT_MAX + 1];      /* the parsed text, cut into arguments */
};

/* ---- The usage record ------------------------------------------------------- */

typedef struct MirDbLocation MirDbLocation; /* a dictionary folder (the dictionaries') */

#define UU_KEY_MAX 512

/* What was asked of a list (an endless list or one that grows as it is
** read) when it met a dictionary that another program was changing: an
** open refused because that program held the file. The list was left as it
** was and waits for that program; meanwhile nothing is appended to it, and
** every request made of it (a key, the scrollbar, typed text, a rebuild) is
** kept, after those kept before, instead of being made. Once the change is
** over the dictionaries' code makes them again in their order
** (UUTakeUpPausedList), so that the list lands where they would have taken
** it with no other program. The code that asked knows best how it asks:
** the dictionaries' code keeps its own call, and a key, the scrollbar or a
** typed text put theirs in its place (UUPauseListInstead, after the call). */
typedef struct UUPausedAction UUPausedAction;
typedef void (*UUPausedFn)(Wenjian *w, const UUPausedAction *a);
/* How a request joins one of the same kind (the same run) kept just before
** it: kept after it, in its place (a move that rebuilds the list wherever
** it stood makes the one before it needless), or added to its rows. */
enum { UU_ASK_AFTER = 0, UU_ASK_REPLACES = 1, UU_ASK_ADDS_ROWS = 2 };
struct UUPausedAction {
  UUPausedFn run;    /* what to do again; null: the list only waits to read on */
  int whither;       /* a move's destination (TOPLESS_ of ch_above.h), or rows to scroll */
  double pos;        /* the move's relative position, 0..1 */
  int when;          /* DRAGGING_THUMB or NOT_DRAGGING_THUMB */
  char text[128];    /* a text the list moves to; "" for none */
  MirvakEvent event; /* a key's event, pressed again */
  int joins;         /* UU_ASK_: how it joins a request of its kind kept just before it */
};
/* The requests a waiting list keeps, in their order (ch_usage.cpp). */
typedef struct UUPausedQueue UUPausedQueue;
/* At most this many requests are kept for one list: a key beyond them is
** refused with a beep, as a full type-ahead buffer refuses one. */
#define UU_PAUSED_MAX 1024

/* One per document; made with the document (UUNew), freed with it (UUFree).
** The fields are the usage code's and the dictionaries' list code's; other
** modules go through the accessors below. */
struct UUsage {
  UUsageNum num;             /* what the document shows; the command that built it */
  MirvakCommand *cmd;        /* the command being run: set only while its builder runs */
  MVBool full;               /* nothing more can be appended at the end */
  MVBool topless;            /* an endless list; thing is then a ToplessThing */
  MVBool newlyConstructed;   /* an entry built new and never saved */
  int64_t fpos;              /* record-file position of the entry shown, -1 for none */
  unsigned char key[UU_KEY_MAX]; /* index key of what is shown, keyLen bytes */
  MVTreeKeyLen keyLen;       /* 0..512 */
  MVTreeKeyLen keyMatchLen;  /* 0..512: leading bytes a list's entries share with key */
  MirDbLocation *dbLoc;      /* where the entry or list was read from; never on UU_FILE */
  Vindo *vAncestor;          /* current sub-window when this one was opened; may be gone */
  void *thing;               /* per-usage object, owned; freed by its usage (FreeThing) */
  MVBool waits;              /* the list waits for a dictionary in use: kept holds its requests */
  u32 pauses;                /* how often the list has paused so far */
  UUPausedQueue *kept;       /* owned; null while none is kept */
  MVStructReady ready;
};

/* Each accessor checks the record's ready mark: a damaged record is
** reported and reads as none (0, null, -1 for a file position). */
UUsage *UUNew(void);
void UUFree(UUsage *u);
/* The usage of a document when it is live; null otherwise (with a report
** for a damaged record). */
UUsage *UUOfWenjian(Wenjian *w);
UUsageNum UUNumber(Wenjian *w);
UUsageNum UUUNumber(UUsage *u);            /* by record; 0 for none */
void UUChangeNum(Wenjian *w, UUsageNum u);
int64_t UUFilePos(UUsage *u);
void UUSetFilePos(UUsage *u, int64_t pos);
unsigned char *UUKey(UUsage *u);
MVTreeKeyLen UUKeyLength(UUsage *u);
void UUSetKeyLength(UUsage *u, MVTreeKeyLen len);
MVTreeKeyLen UUKeyMatchLength(UUsage *u);
void UUSetKeyMatchLength(UUsage *u, MVTreeKeyLen len); /* over 512: ignored */
MirDbLocation *UUUDbLoc(UUsage *u);
MirDbLocation *UUDbLoc(Wenjian *w);
void UUSetDbLoc(UUsage *u, MirDbLocation *loc);
void *UUThing(UUsage *u);
/* Frees the per-usage object through its usage's table and forgets it;
** nothing when there is none. */
void FreeThing(UUsage *u);
void UUSetThing(UUsage *u, void *thing);
MVBool UUFull(UUsage *u, MVBoolOp op);
MVBool UUNewlyConstructed(UUsage *u, MVBoolOp op);
void UUSetCmd(UUsage *u, MirvakCommand *c);
void UUSetVAncestor(UUsage *u, Vindo *v);
const char *UUArg(UUsage *u, int n);
Vindo *UUVAncestor(UUsage *u);
MVBool UUAppendingIsInhibited(MVBoolOp op);
MVBool UUPinyinIsExpected(MVBoolOp op);

/* Lists waiting for a dictionary in use (UUPausedAction above). w waits,
** and a (when it has something to do) is kept after the requests w keeps
** already; MV_NOT_OK when that many are kept that a is refused. */
MVStatus UUPauseList(Wenjian *w, const UUPausedAction *a);
/* The same in place of the requests kept from number from on: those kept
** by the calls under the one that asked, which asks again as a whole. */
MVStatus UUPauseListInstead(Wenjian *w, u32 from, const UUPausedAction *a);
MVBool UUListWaits(Wenjian *w);
/* How often w has paused, and how many requests it keeps: whoever asks
** something of a list tells by them whether the list paused on the way. */
u32 UUListPauses(Wenjian *w);
u32 UUListKeptCount(Wenjian *w);
/* Ends w's wait: UUTakeUpPausedList makes the requests kept, in their order
** (one that pauses the list again keeps the rest behind its own), and
** answers whether w waited; UUListGoesOn forgets them (the list moved on
** since). */
MVBool UUTakeUpPausedList(Wenjian *w);
void UUListGoesOn(Wenjian *w);

MirvakCommand *InitializeMirvakCommand(MirvakCommand *c, UUsageNum u);
void AddMirvakCommandArg(MirvakCommand *c, const char *arg); /* a 13th is ignored */

/* ---- The table of a usage's operations ------------------------------------ */

/* How the Edit menu may switch editing on in a document of the usage. */
#define UU_EDIT_NEVER 0   /* not at all, without a word */
#define UU_EDIT_EXPLAIN 1 /* not at all; the refusal is explained */

/* Every field starts null or 0, so a table names only what it sets. */
typedef struct MVUsageOps {
  /* Files of the feature's own format. isOwnFile recognises one by its
  ** stream (at its start) or name; openFile fills w from one (w already
  ** carries the usage number; the stream, when given, belongs to the call). */
  MVBool (*isOwnFile)(FILE *f, const char *name) = nullptr;
  MVStatus (*openFile)(Wenjian *w, UUsage *u, const char *path, FILE *f) = nullptr;

  /* Keys. typeKey gets a typable key in a document that shows its rows and
  ** may be typed in: MV_OK when the usage dealt with it (typed it, or refused
  ** it), MV_NOT_OK to have it typed as in any document. mayEdit answers
  ** whether an edit by key may go on while editing is on (null: it may). */
  MVStatus (*typeKey)(Wenjian *w, MVKey key) = nullptr;
  MVBool (*mayEdit)(Wenjian *w, MVKey key) = nullptr;
  /* readKey gets a key in a document with editing off before the key could
  ** be typed or move the view: MV_OK when the usage used it. */
  MVStatus (*readKey)(Wenjian *w, MVKey key) = nullptr;
  MVBool spaceIsOwn = 0;   /* the space key is the usage's, never a page down */

  /* Saving and closing. save writes the document (null: nothing to save);
  ** saveUnchanged asks for a save even with editing off and nothing
  ** changed (Ctrl+S then saves under the document's own name, never asking
  ** for a new one); saveAsInMenu offers "Save As" in the File menu.
  ** closeQuestion replaces the unsaved-changes question on closing (asked
  ** over the window as it stands, which is not raised or enlarged first),
  ** and editsToSave switches editing on around that save. */
  MVStatus (*save)(Wenjian *w, MVBool saveAs) = nullptr;
  MVBool saveUnchanged = 0;
  MVBool saveAsInMenu = 0;
  MVBool notReopenable = 0; /* with saveAsInMenu: "Re-open As" stays off */
  MVBool editedAsFile = 0;  /* switching editing on makes the document a plain file window */
  const char *closeQuestion = nullptr;
  MVBool editsToSave = 0;
  /* notRecovered keeps the usage's documents out of the autorecovery file. */
  MVBool notRecovered = 0;

  /* Editing and the menus. editing: an UU_EDIT_ value (a list, flagged in
  ** its record, is never edited either). keptWhenEditingEnds: switching editing off keeps the text as it is
  ** instead of rebuilding the page. entry: a dictionary entry (instant
  ** look-up is held off while it is saved; editing stays on while it has
  ** changes or was built new). sameItem tells whether two documents of the
  ** usage show the same item (null: the same title). describe adds the
  ** usage's line to the window's properties. */
  int editing = 0;
  MVBool keptWhenEditingEnds = 0;
  MVBool entry = 0;
  MVBool (*sameItem)(Wenjian *a, Wenjian *b) = nullptr;
  void (*describe)(Wenjian *d, Wenjian *w) = nullptr; /* d: the description being written */
  /* Copying. mayCopy answers whether w's selection may go to the clipboard
  ** or into a transformed copy; a refusal shows its own notice (null: it may). */
  MVBool (*mayCopy)(Wenjian *w) = nullptr;

  /* Freeing. freeThing frees the per-usage object (UUThing) for FreeThing;
  ** null: the object is a plain block, freed with MirvakFree. A usage whose
  ** objects can exist before the usages are initialised registers its table
  ** when the program is loaded. */
  void (*freeThing)(void *thing) = nullptr;
} MVUsageOps;

/* What a command runs when it acts in place or refills its window; the
** feature above the dispatcher gives these in its usage's record. */
typedef struct MVCommandOps {
  /* runs the command in place; A and B are its first two arguments or null */
  MVStatus (*inPlace)(MirvakEvent *e, Wenjian *w, const char *A, const char *B) = nullptr;
  MVStatus (*refill)(Wenjian *w) = nullptr;      /* writes the wiped window again, where it stands */
  const char *(*fileName)(Wenjian *w) = nullptr; /* the file the document shows */
} MVCommandOps;

/* What a list gives for growing. A member left null: no chunk is built
** (MV_NOT_OK), the scrollbar stands in the middle (0.5) and the list does
** not grow (MV_NOT_OK). */
typedef struct MVListOps {
  /* one chunk of an endless list, placed by whither (the endless-list
  ** code's TOPLESS_...) from the usage's key, the relative position pos or
  ** newArg */
  MVStatus (*appendChunk)(Wenjian *w, int whither, double pos, const char *newArg, int when) = nullptr;
  double (*scrollbarPosition)(Wenjian *w) = nullptr; /* where the shown chunks stand, 0..1 */
  MVStatus (*grow)(Wenjian *w) = nullptr;            /* a list that is not endless: its next items */
} MVListOps;

/* The menus of the bar a usage's row may go in (appended after the menu's
** own rows, below a separator). */
enum MVUsageMenu {
  UU_MENU_NONE = 0,
  UU_MENU_FILE,
  UU_MENU_EDIT,
  UU_MENU_SEARCH,
  UU_MENU_LIST,
  UU_MENU_DICTIONARY,
  UU_MENU_FONT,
  UU_MENU_SIZE,
  UU_MENU_OPTIONS,
  UU_MENU_HELP,
  UU_MENU_COUNT
};

/* Everything about one usage, in one record that the feature owning the
** usage registers (UURegisterUsage), at start-up or, for a usage whose
** documents may exist before start-up, when the program is loaded. The
** dispatcher, the command names, the menus, the lists and the document
** code all read the record; none of them decides by usage number. The
** record and its tables must outlive the program. */
typedef struct MVUsageRecord {
  UUsageNum num = -1;
  const char *name = nullptr;    /* who registered it, for reports ("cave") */
  const char *command = nullptr; /* the typed command's name, or null for none */
  /* Flags. actsInPlace: the command runs without a window of its own
  ** (commandOps->inPlace); list: a list of items, never edited; topless:
  ** an endless list built in chunks (listOps->appendChunk). */
  MVBool actsInPlace = 0;
  MVBool list = 0;
  MVBool topless = 0;
  MVBool hangs = 0; /* its wrapped rows hang (the document's hanging indent) */
  /* build writes the document for the command that opened it (its
  ** arguments through UUArg): MV_OK keeps the window, anything else closes
  ** it. Null: the command opens no window (MV_NOT_OK). */
  MVStatus (*build)(Wenjian *w) = nullptr;
  /* opensFormat: a file of this read format (an FF_ value), once opened, is
  ** shown as this usage (through ops->openFile); 0 for none. */
  int opensFormat = 0;
  const MVUsageOps *ops = nullptr;         /* keys, saving, closing, editing, freeing; null: none */
  const MVCommandOps *commandOps = nullptr; /* in place, refill, file name; null: none */
  const MVListOps *listOps = nullptr;       /* growing a list; null: none */
  /* Its row in the menu bar: the menu (a UU_MENU_ value) and the row's
  ** text; choosing it runs the usage's command with no arguments. */
  int menu = UU_MENU_NONE;
  const char *menuText = nullptr;
  /* The row's state, asked each time its menu opens, for the current
  ** document (null when there is none): menuState sets *enabled (given 1)
  ** and, for a row made a check item by menuCheckable, *checked (given 0).
  ** Null: the row is always enabled and never checked. */
  MVBool menuCheckable = 0;
  void (*menuState)(Wenjian *w, MVBool *enabled, MVBool *checked) = nullptr;
} MVUsageRecord;

/* Registers r for its number. MV_OK; registering the same record again
** changes nothing. MV_ERR_PARAM for a number outside 0..UU_TABLE_MAX-1 or a
** record without a name. A second record for a number already taken is
** refused (MV_ERR_DUPLICATE): the first stays, and UUFirstRegistrationFault
** names both until the registers are cleared. */
MVStatus UURegisterUsage(const MVUsageRecord *r);
/* As UURegisterUsage, for the initialiser of a static. */
bool UURegisterUsageAtLoad(const MVUsageRecord *r);
/* The record of u; never null: an unregistered usage reads as an empty
** record (no name, no flags, no operations). */
const MVUsageRecord *UURecord(UUsageNum u);
/* The record whose typed command is name (case-free), or null. */
const MVUsageRecord *UURecordOfCommand(const char *name);
/* The record that shows files of read format ff once opened, or null. */
const MVUsageRecord *UURecordOfFormat(int ff);
/* The registered records in number order: i from 0; null after the last. */
const MVUsageRecord *UURecordAt(int i);
/* The first fault of the registers, as a sentence naming the usage and
** the records ("usage 55 registered twice: cave and demo", or a record
** whose flag asks for an operation it lacks), or null when there is none.
** Start-up stops with it. */
const char *UUFirstRegistrationFault(void);
/* Tests: forgets the record of u (and any fault recorded for it). */
void UUForgetUsageForTests(UUsageNum u);

/* The usage operations of u: never null. */
const MVUsageOps *UUOps(UUsageNum u);

/* Questions answered from the document's usage and its record. */
/* Whether w was built by no command (a scratch or options document,
** usage 0): its text is all there is. */
MVBool UUIsBlank(Wenjian *w);
/* Whether w's selection may be copied (its record's ops->mayCopy; 1 when
** the record does not say). A refusal has shown its notice. */
MVBool UUMayCopy(Wenjian *w);
/* Whether w is an endless list whose chunk table is made. */
MVBool UUIsTopless(Wenjian *w);
/* The file w shows (its record's commandOps->fileName), or null. */
const char *UUFileName(Wenjian *w);
/* Where the shown chunks of an endless list stand in the whole list,
** 0..1 (0.5 when its record does not say; a record's answer outside 0..1
** is warned about once and clamped). */
double ToplessScrollbarPosition(Wenjian *w);

/* ---- The usage dispatcher ------------------------------------------------- */

/* The view of an endless list saved around a long search, so that the
** list can be trimmed while searched and put back after a search that
** found nothing. */
struct ToplessSearchRecord {
  WjPos start, end;              /* the selection */
  WjPos topRowPos;               /* position of the top visible row */
  MVTreeKeyLen keyLen;
  unsigned char key[UU_KEY_MAX]; /* the first chunk's key */
  MirvakItem item;               /* its entry among entries sharing the key (0: the first) */
  MVBool afterItem;              /* the chunk begins after that entry rather than at it */
};

/* What the document, editing, link and find code ask of the code that runs
** usages: the command dispatcher (which opens sub-windows) and the
** endless-list code. Both live above text, so the area that owns them
** registers this one table (UUSetDispatcher), which start-up checks whole.
** Destinations and drag states of moveThither: TOPLESS_ of ch_above.h. */
typedef struct MVUsageDispatcher {
  /* Runs c in a new sub-window of d's main window (null: the current one)
  ** at row (ROW_ANY: its usual place): the new document, or null. */
  Wenjian *(*openWindow)(Disco *d, MVRow row, MirvakCommand *c) = nullptr;
  /* Closes v and runs c in a new sub-window at its place: the document or null. */
  Wenjian *(*replaceWindow)(Vindo *v, MirvakCommand *c) = nullptr;
  /* Writes w's page again from its usage's key (editing has ended without
  ** keeping the text): MV_OK when it did. */
  MVStatus (*rebuild)(Wenjian *w) = nullptr;
  /* Endless lists. moveThither rebuilds w around a destination (a
  ** position 0..1, or the text newArg); growUp puts one chunk above the
  ** top (its bytes in *added); economize drops the chunks the views of all
  ** lists no longer need. */
  MVStatus (*moveThither)(Wenjian *w, int whither, double pos, const char *newArg, int when) = nullptr;
  MVStatus (*growUp)(Wenjian *w, size_t *added) = nullptr;
  void (*economize)(void) = nullptr;
  /* Around a long search: remember the view, drop every chunk but the last
  ** one searched, and put the remembered view back. */
  void (*searchMemorize)(Wenjian *w, ToplessSearchRecord *r) = nullptr;
  void (*searchEconomize)(Wenjian *w) = nullptr;
  void (*searchRestore)(Wenjian *w, ToplessSearchRecord *r) = nullptr;
} MVUsageDispatcher;

/* Copies the dispatcher's table (null clears it); as the second form, for
** the initialiser of a static, when the program is loaded. */
void UUSetDispatcher(const MVUsageDispatcher *d);
bool UUSetDispatcherAtLoad(const MVUsageDispatcher *d);
/* The dispatcher's table: start-up has checked that every member is set. */
const MVUsageDispatcher *UUDispatcher(void);
/* "UUSetDispatcher.member" for the first member left null, or null. */
const char *UUDispatcherFirstUnplugged(void);

/* ---- Hooks of features that are not a usage of their own ------------------ */

/* A feature that drives one document of another usage (the game in a file
** window, the recent words in a list) adds hooks for it; the first table
** whose owns answers 1 for a document applies to it. */
typedef struct MVWindowHooks {
  MVBool (*owns)(Wenjian *w) = nullptr;
  void (*beforeSave)(Wenjian *w) = nullptr;   /* w is about to be saved */
  void (*closeQuietly)(Wenjian *w) = nullptr; /* w closes through the feature, without any question */
  void (*beforeClose)(Wenjian *w) = nullptr;  /* w is about to be closed */
  MVBool notRecovered = 0;              /* the autorecovery file leaves w out */
  MVBool enterAtEnd = 0;                /* Enter types its newline at the end of w */
  void (*afterEnter)(Wenjian *w) = nullptr;   /* Enter has typed its newline into w */
  MVBool refuseQuietly = 0;             /* a refused edit beeps, without the dialog */
} MVWindowHooks;
void UUAddWindowHooks(const MVWindowHooks *hooks); /* the same table twice is kept once */
const MVWindowHooks *UUWindowHooks(Wenjian *w);    /* null when no table owns w */

/* Keys no window took: each hook in the order added gets the key until one
** answers MV_OK. The document, editing and shell code calls them before the
** program-wide keys. */
typedef MVStatus (*UUKeyHookFn)(Wenjian *w, MVKey key);
void UUAddKeyHook(UUKeyHookFn fn);      /* the same hook twice is kept once */
MVStatus UURunKeyHooks(Wenjian *w, MVKey key);

#endif /* CH_USAGE_H */
