/*
** ch_cavea.cpp: the cave adventure engine.
**
** The engine keeps one game in one record (Adv, `theAdventure`), reads the
** world from its data file, and plays the player's lines: vocabulary,
** travel, dwarves and the pirate, the lamp, the closing cave, hints, deaths,
** score, and what each action verb does to the objects. It refers to
** locations, objects, words and messages only by the numbers of the data
** file; the few numbers with a fixed role are named where they are used.
** Every text goes out through CaveWriteLine (ch_cave.cpp), which the host,
** the tests and the mvcave tool redirect.
**
** Between two lines the game waits in one of eight situations (instructions,
** command, reincarnation, hint offer, hint, quitting, closing hint, bare
** hands). Inside a turn the steps hand each other continuation codes, run by
** one loop (RunCode): a step returns the code of the step that follows.
**
** The data file and the suspend record are outside input: every number is
** converted with a check and range-checked before it indexes a table, and
** every location computed in play is checked before the player moves there.
** A fatal error unwinds the turn by a C++ exception that never leaves this
** file (CaveFatal, caught in the three entry points); the game then ends.
*/
#include "cave/ch_cave.h"

#include "base/ch_sys.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

/* ---- Sizes and fixed numbers ------------------------------------------------ */

static constexpr int N_LOC = 185, N_OBJ = 100, N_MSG = 277, N_LINES = 3000, N_TRAVEL = 883, N_WORDS = 500,
                     N_CLASSES = 12, N_THRESH = 5, N_HINTS = 20, N_VERBS = 35, LINE_MAX_BYTES = 512;

/* Fatal errors: those of the data file and the engine, and three of our own
** for outside numbers: 31 a number out of its table's range, 32 a field that
** is not a number, 33 a line too long or not UTF-8, 34 a location computed
** in play that does not exist. */
enum {
  ERR_TEXT_FULL = 2, ERR_TRAVEL_FULL = 3, ERR_VOCAB_FULL = 4, ERR_NO_WORD = 5, ERR_MSG_RANGE = 6,
  ERR_HINT_NUMBER = 7, ERR_BIT_TWICE = 8, ERR_SECTION = 9, ERR_LOC_RANGE = 10, ERR_TOO_MANY = 11,
  ERR_SPECIAL = 20, ERR_NO_END_MARK = 21, ERR_WORD_TYPE = 22, ERR_VERB_A = 23, ERR_VERB_B = 24,
  ERR_NO_ALTERNATIVE = 25, ERR_NO_TRAVEL = 26, ERR_HINT = 27, ERR_EOF = 30, ERR_RANGE = 31,
  ERR_NUMBER = 32, ERR_LINE = 33, ERR_PLAY_LOC = 34, ERR_CODE = 99
};

/* Continuation codes of the action loop and the steps. */
enum {
  C_END = 0, C_WAIT = 1, C_MOVE = 2, C_ACTION = 3, C_MOTION = 8, C_DESCRIBE = 2000, C_SPEAK = 2011,
  C_HINTCHECK = 2012, C_HINTTEST = 2600, C_WORD_AGAIN = 2630, C_SECOND_WORD = 2800, C_VERB = 4000,
  C_VERB_OBJ = 4090, C_OBJECT = 5000, C_ASK = 8000, C_DWARF_END = 19000, C_QUIT_Q = 97531,
  C_CLOSE_HINT_Q = 97532, C_SUSPEND = 97533, C_RESUME = 97534, C_BARE_HANDS = 97535,
  C_VERB_OBJ2 = 97654, C_DEATH = 99000 /* our own: the death step */
};

/* Locations, objects and words with a role. */
enum {
  L_START = 1, L_REINCARNATE = 3, L_DWARF_REFUGE = 18, L_STREAM_33 = 33, L_KILLED_DWARVES = 61,
  L_PEARL = 105, L_MAGAZINE = 108, L_CHEST = 114, L_CHEST2 = 140, L_REPO_NE = 115, L_REPO_SW = 116,
  O_KEYS = 1, O_LAMP = 2, O_GRATE = 3, O_CAGE = 4, O_ROD = 5, O_ROD2 = 6, O_STEPS = 7, O_BIRD = 8,
  O_DOOR = 9, O_PILLOW = 10, O_SNAKE = 11, O_FISSURE = 12, O_CLAM = 14, O_OYSTER = 15, O_MAG = 16,
  O_DWARF = 17, O_KNIFE = 18, O_FOOD = 19, O_BOTTLE = 20, O_WATER = 21, O_OIL = 22, O_MIRROR = 23,
  O_PLANT = 24, O_PLANT2 = 25, O_AXE = 28, O_DRAGON = 31, O_CHASM = 32, O_TROLL = 33,
  O_TROLL2 = 34, O_BEAR = 35, O_MESSAGE = 36, O_VEND = 38, O_BATTERY = 39, O_OGRE = 41,
  O_URN = 42, O_CAVITY = 43, O_BLOOD = 44, O_RESER = 45, O_SIGN = 49, O_NUGGET = 50,
  O_COINS = 54, O_CHEST = 55, O_EGGS = 56, O_TRIDENT = 57, O_VASE = 58, O_EMERALD = 59,
  O_PYRAMID = 60, O_PEARL = 61, O_RUG = 62, O_CHAIN = 64, O_RUBY = 65, O_JADE = 66,
  O_AMBER = 67, O_SAPPHIRE = 68
};

#define YES_WORD 3271
#define NO_WORD 3054

struct Adv {
  int situation;              /* 1..8 */
  char *lines[N_LINES + 1];   /* text lines, owned; null ends a message */
  char *vocabTable[N_WORDS + 2]; /* words from 1, owned */
  Plongh kTab[N_WORDS + 2];   /* their values; -1 ends the table */
  const char *zzWord;         /* the magic word (one of vocabTable) */
  char WD1[128], WD2[128];    /* the line's words */
  Plongh abb[N_LOC + 1], abbNum;
  Plongh actSpeak[N_VERBS + 1];
  Plongh atLoc[N_LOC + 1], link[2 * N_OBJ + 1];
  Plongh place[N_OBJ + 1], fixed[N_OBJ + 1], placeStart[N_OBJ + 1], fixStart[N_OBJ + 1];
  Plongh prop[N_OBJ + 1], holding;
  Plongh cond[N_LOC + 1], key[N_LOC + 1], travel[N_TRAVEL + 2], travelOptCount;
  Plongh locText[N_LOC + 1], sText[N_LOC + 1], locSound[N_LOC + 1];
  Plongh pText[N_OBJ + 1], objSound[N_OBJ + 1], objText[N_OBJ + 1], rText[N_MSG + 1];
  Plongh cText[N_CLASSES + 1], cVal[N_CLASSES + 1], tText[N_THRESH + 1], turnValue[N_THRESH + 1];
  Plongh turnValCount, classCount, vocabCount, linesUsed, hintMax;
  Plongh hints[N_HINTS + 1][5], hinted[N_HINTS + 1], hintLocTime[N_HINTS + 1];
  Plongh loc, newLoc, oldLoc, olderLoc;
  Plongh verb, obj, oldObj, speak, I, K, kk, LL;
  Plongh dwarfLoc[7], oldDwarfLoc[7], seenByDwarf[7];
  Plongh dwarfTotal, attack, stick, deadDwarfCount, deepFlag, knifeLoc, chestLoc, chestLoc2;
  Plongh tk[21];
  Plongh clock1, clock2, closing, closed, panic, bonus, limit, lampWarned, tally, foobar;
  Plongh detailCount, westCount, goCount, deathCount, maxDeaths, novice, closeHint, savePenalty;
  Plongh score, maxScore, turnCount, turnIndex, thresh, turnPenalty, wasDark, hint;
  Plongh parms[27];
  const char *stringParm;
  int parmNext;               /* the next parms entry a message takes */
  char speakEnglish;
  char magicWord[6];          /* the word made at a resume */
};

struct CaveFatal {
  long n;
};

static Adv *theAdventure;

[[noreturn]] static void
Fatal(long n)
{
  throw CaveFatal{n};
}

static void
BugReport(long n)
{
  char buf[64];
  snprintf(buf, sizeof buf, "Fatal error %ld in Cave.", n);
  CaveWriteLine(buf);
}

static void
FreeAdventure(void)
{
  Adv *a = theAdventure;
  if (a == nullptr) return;
  for (int i = 0; i <= N_LINES; i++) free(a->lines[i]);
  for (int i = 0; i < N_WORDS + 2; i++) free(a->vocabTable[i]);
  delete a;
  theAdventure = nullptr;
}

/* 0 .. range-1 from the program's generator (0..32767). */
static Plongh
RandomMod(Plongh range)
{
  if (range <= 0) return 0;
  Plongh r = (Plongh)((double)MirvakRand() * range / 32768.0);
  return r < range ? r : range - 1;
}

/* ---- Checked numbers --------------------------------------------------------- */

static Plongh
CheckRange(Plongh v, Plongh lo, Plongh hi, long err)
{
  if (v < lo || v > hi) Fatal(err);
  return v;
}

/* A location computed in play: 0 (death) to 185. */
static Plongh
PlayLoc(Plongh v)
{
  return CheckRange(v, 0, N_LOC, ERR_PLAY_LOC);
}

/* ---- Objects and locations ---------------------------------------------------- */

static MVBool Toting(Adv *a, Plongh o) { return a->place[o] == -1; }
static MVBool At(Adv *a, Plongh o) { return a->place[o] == a->loc || a->fixed[o] == a->loc; }
static MVBool Here(Adv *a, Plongh o) { return Toting(a, o) || At(a, o); }
static MVBool Bit(Adv *a, Plongh loc, int b) { return loc >= 1 && loc <= N_LOC && (a->cond[loc] >> b) & 1; }
static MVBool Forced(Adv *a, Plongh loc) { return loc >= 1 && loc <= N_LOC && a->cond[loc] == 2; }
static MVBool LampOnHere(Adv *a) { return Here(a, O_LAMP) && a->prop[O_LAMP] == 1; }
static MVBool CanSee(Adv *a) { return Bit(a, a->loc, 0) || LampOnHere(a); }

/* The liquid in the bottle: 21, 22 or 0. */
static Plongh
Liq(Adv *a)
{
  Plongh p = a->prop[O_BOTTLE];
  if (p < 0) p = -1 - p;
  return p == 0 ? O_WATER : p == 2 ? O_OIL : 0;
}

static Plongh
LiqLoc(Adv *a, Plongh loc)
{
  if (!Bit(a, loc, 2)) return 0;
  return Bit(a, loc, 1) ? O_OIL : O_WATER;
}

static MVBool
IsDeep(Adv *a, Plongh loc)
{
  return loc >= 15 && !(loc >= 145 && loc <= 166) && loc != 179 && loc != 180 && loc != 182 &&
         loc != a->placeStart[O_SAPPHIRE];
}

static MVBool
IsOutside(Adv *a, Plongh loc)
{
  return (loc >= 1 && loc <= 8) || (loc >= 145 && loc <= 166) || loc == 180 || loc == 182 ||
         loc == a->placeStart[O_SAPPHIRE];
}

/* Takes object (or object + 100, its second place) out of where's list;
** an object up to 100 becomes carried. */
static void
CarryThisThere(Adv *a, Plongh object, Plongh where)
{
  if (object <= N_OBJ) {
    if (a->place[object] == -1) return;
    a->place[object] = -1;
    a->holding++;
  }
  if (where < 1 || where > N_LOC) return;
  if (a->atLoc[where] == object) {
    a->atLoc[where] = a->link[object];
    return;
  }
  Plongh t = a->atLoc[where];
  for (int guard = 0; t != 0 && guard <= 2 * N_OBJ; guard++) {
    if (a->link[t] == object) {
      a->link[t] = a->link[object];
      return;
    }
    t = a->link[t];
  }
}

static void
DropThisHere(Adv *a, Plongh object, Plongh where)
{
  if (object > N_OBJ) {
    a->fixed[object - N_OBJ] = where;
  } else {
    if (a->place[object] == -1) a->holding--;
    a->place[object] = where;
  }
  if (where <= 0) return;
  where = PlayLoc(where);
  a->link[object] = a->atLoc[where];
  a->atLoc[where] = object;
}

static void
MoveThisThere(Adv *a, Plongh object, Plongh where)
{
  Plongh from = object > N_OBJ ? a->fixed[object - N_OBJ] : a->place[object];
  if (from > 0 && from <= 300) CarryThisThere(a, object, from);
  DropThisHere(a, object, where);
}

static void DestroyObj(Adv *a, Plongh object) { MoveThisThere(a, object, 0); }

static void
Juggle(Adv *a, Plongh object)
{
  Plongh i = a->place[object], j = a->fixed[object];
  MoveThisThere(a, object, i);
  MoveThisThere(a, object + N_OBJ, j);
}

/* The number of a dwarf at where, 0 for none, -1 when all are dead. */
static Plongh
AtDwarf(Adv *a, Plongh where)
{
  if (a->deepFlag < 2) return 0;
  Plongh result = -1;
  for (int i = 1; i <= 5; i++) {
    if (a->dwarfLoc[i] == where) return i;
    if (a->dwarfLoc[i] != 0) result = 0;
  }
  return result;
}

/* ---- Texts ------------------------------------------------------------------------ */

static Plongh
NextParm(Adv *a)
{
  Plongh v = a->parmNext <= 26 ? a->parms[a->parmNext] : 0;
  a->parmNext++;
  return v;
}

/* One stored line into out with the "%" codes; at most 255 bytes. */
static void
FormatLine(Adv *a, const char *s, std::string &out)
{
  const char *w = a->stringParm ? a->stringParm : "";
  for (; *s; s++) {
    if (*s != '%') {
      out += *s;
      continue;
    }
    char c = s[1];
    if (c == '\0') break;
    s++;
    if (c >= '1' && c <= '9') {
      if (a->parmNext <= 26) out += std::to_string(NextParm(a));
    } else if (c == 'S') {
      if (a->parmNext <= 26 && NextParm(a) != 1) out += 's';
    } else if (c == 'W' || c == 'L' || c == 'U' || c == 'C') {
      for (int i = 0; w[i]; i++) {
        char ch = w[i];
        MVBool upper = c == 'U' || (c == 'C' && i == 0);
        if (upper && ch >= 'a' && ch <= 'z') ch = (char)(ch - 32);
        if (!upper && c != 'W' && ch >= 'A' && ch <= 'Z') ch = (char)(ch + 32);
        out += ch;
      }
    }
  }
  if (out.size() > 255) {
    size_t n = 255;
    while (n > 0 && ((unsigned char)out[n] & 0xC0) == 0x80) n--;
    out.resize(n);
  }
}

/* Says the message starting at line n. */
static void
Speak(Adv *a, Plongh n)
{
  if (n <= 0 || n > N_LINES || a->lines[n] == nullptr) return;
  if (strstr(a->lines[n], "%!")) return;
  a->parmNext = 1;
  for (Plongh i = n; i <= N_LINES && a->lines[i]; i++) {
    const char *s = a->lines[i];
    if (*s == '=') {
      if (!a->speakEnglish) continue;
      s++;
      a->parmNext = 1; /* an English line shows the same numbers as the line it translates */
    }
    std::string out;
    FormatLine(a, s, out);
    CaveWriteLine(out.c_str());
  }
}

static void
RSpeak(Adv *a, Plongh i)
{
  if (i > 0 && i <= N_MSG) Speak(a, a->rText[i]);
}

/* The object's inventory text (skip < 0) or its description skip. */
static void
PSpeak(Adv *a, Plongh o, Plongh skip)
{
  if (o < 1 || o > N_OBJ || a->pText[o] == 0) return;
  Plongh m = a->pText[o];
  for (Plongh k = -1; k < skip; k++) {
    while (m <= N_LINES && a->lines[m]) m++; /* past this block */
    m++;                                     /* past its end mark */
    if (m > a->linesUsed || a->lines[m] == nullptr) return;
  }
  Speak(a, m);
}

/* ---- Vocabulary --------------------------------------------------------------------- */

static int
CaveStrICmp(const char *s, const char *t)
{
  for (;; s++, t++) {
    int c = (unsigned char)*s, d = (unsigned char)*t;
    if (c >= 'A' && c <= 'Z') c += 32;
    if (d >= 'A' && d <= 'Z') d += 32;
    if (c != d) return c - d;
    if (c == 0) return 0;
  }
}

/* A word's value (type -1) or its number within type; -1 when missing
** (type -1), error 5 when missing from a wanted type. */
static Plongh
Vocab(Adv *a, const char *word, int type)
{
  char cut[8];
  if ((unsigned char)word[0] < 0x80 && strlen(word) > 5) {
    memcpy(cut, word, 5);
    cut[5] = '\0';
    word = cut;
  }
  for (int i = 1; i <= N_WORDS + 1; i++) {
    if (a->kTab[i] == -1) break;
    if (type >= 0 && a->kTab[i] / 1000 != type) continue;
    if (a->vocabTable[i] && CaveStrICmp(word, a->vocabTable[i]) == 0)
      return type < 0 ? a->kTab[i] : a->kTab[i] % 1000;
    if (i == N_WORDS + 1) Fatal(ERR_NO_END_MARK);
  }
  if (type >= 0) Fatal(ERR_NO_WORD);
  return -1;
}

/* ---- Reading the data file ----------------------------------------------------------- */

struct Reader {
  FILE *f;
  char line[LINE_MAX_BYTES + 2];
  const char *p; /* the next field of line */
};

/* The next line with something left after its "#" comment; 0 at the end. */
static int
NextLine(Reader *r)
{
  for (;;) {
    int got = CaveFGets(r->line, sizeof r->line, r->f);
    if (got == 0) return 0;
    if (got < 0) Fatal(ERR_LINE);
    char *hash = strchr(r->line, '#');
    if (hash) *hash = '\0';
    size_t n = strlen(r->line);
    while (n > 0 && (r->line[n - 1] == ' ' || r->line[n - 1] == '\t')) r->line[--n] = '\0';
    const char *s = r->line;
    while (*s == ' ' || *s == '\t') s++;
    if (*s) {
      r->p = s;
      return 1;
    }
  }
}

/* The next number of the line; missing is 0 when allowed, else error 32. */
static Plongh
NextNumber(Reader *r, MVBool mayBeMissing)
{
  while (*r->p == ' ' || *r->p == '\t') r->p++;
  if (*r->p == '\0') {
    if (mayBeMissing) return 0;
    Fatal(ERR_NUMBER);
  }
  char *end;
  errno = 0;
  long v = strtol(r->p, &end, 10);
  if (end == r->p || (*end != '\0' && *end != ' ' && *end != '\t') || errno == ERANGE || v < INT32_MIN ||
      v > INT32_MAX)
    Fatal(ERR_NUMBER);
  r->p = end;
  return (Plongh)v;
}

static const char *
RestOfLine(Reader *r)
{
  while (*r->p == ' ' || *r->p == '\t') r->p++;
  return r->p;
}

static void
StoreLine(Adv *a, const char *text)
{
  if (a->linesUsed > N_LINES - 2) Fatal(ERR_TEXT_FULL);
  char *copy = strdup(text);
  if (copy == nullptr) Fatal(ERR_EOF);
  a->lines[a->linesUsed++] = copy;
}

/* Sections 1, 2, 5, 6, 10 and 14. */
static void
ReadTextSection(Adv *a, Reader *r, int section)
{
  MVBool first = 1;
  Plongh last = 0;
  for (;;) {
    if (!NextLine(r)) Fatal(ERR_EOF);
    Plongh n = NextNumber(r, 0);
    if (n == -1) return;
    const char *text = RestOfLine(r);
    if (first || n != last) {
      first = 0;
      last = n;
      if (a->linesUsed > N_LINES - 2) Fatal(ERR_TEXT_FULL);
      a->lines[a->linesUsed++] = nullptr; /* the end mark of the message before */
      Plongh at = a->linesUsed;
      switch (section) {
      case 1:
      case 2:
        if (n > N_LOC) Fatal(ERR_LOC_RANGE);
        CheckRange(n, 1, N_LOC, ERR_RANGE);
        (section == 1 ? a->locText : a->sText)[n] = at;
        break;
      case 5:
        if (n >= 1 && n <= N_OBJ) a->pText[n] = at;
        break;
      case 6:
        if (n > N_MSG) Fatal(ERR_MSG_RANGE);
        a->rText[CheckRange(n, 1, N_MSG, ERR_RANGE)] = at;
        break;
      case 10:
        if (a->classCount >= N_CLASSES) Fatal(ERR_TOO_MANY);
        a->classCount++;
        a->cVal[a->classCount] = n;
        a->cText[a->classCount] = at;
        break;
      case 14:
        if (a->turnValCount >= N_THRESH) Fatal(ERR_TOO_MANY);
        CheckRange(n, 0, INT32_MAX, ERR_RANGE);
        a->turnValCount++;
        a->turnValue[a->turnValCount] = n;
        a->tText[a->turnValCount] = at;
        break;
      }
    }
    StoreLine(a, text);
  }
}

/* Section 3: "x y verbs... 0" lines. */
static void
ReadTravel(Adv *a, Reader *r)
{
  Plongh lastX = 0;
  for (;;) {
    if (!NextLine(r)) Fatal(ERR_EOF);
    Plongh x = NextNumber(r, 0);
    if (x == -1) return;
    CheckRange(x, 1, N_LOC, ERR_RANGE);
    Plongh y = CheckRange(NextNumber(r, 0), 0, 999999, ERR_RANGE);
    Plongh n = y % 1000; /* the condition is y / 1000 */
    /* a destination must be a location, a special movement or a message */
    if (n == 0 || (n > N_LOC && n <= 300) || (n > 500 && n - 500 > N_MSG)) Fatal(ERR_RANGE);
    if (a->key[x] != 0) {
      /* a location's lines follow one another: only its list can be open */
      if (x != lastX) Fatal(ERR_RANGE);
      a->travel[a->travelOptCount] = -a->travel[a->travelOptCount];
    }
    int count = 0;
    for (;;) {
      Plongh v = NextNumber(r, 1);
      if (v == 0) break;
      CheckRange(v, 1, 999, ERR_RANGE);
      if (a->travelOptCount >= N_TRAVEL) Fatal(ERR_TRAVEL_FULL);
      a->travelOptCount++;
      if (a->key[x] == 0) a->key[x] = a->travelOptCount;
      a->travel[a->travelOptCount] = y * 1000 + v;
      count++;
    }
    if (count == 0) Fatal(ERR_RANGE);
    a->travel[a->travelOptCount] = -a->travel[a->travelOptCount];
    lastX = x;
  }
}

/* Section 4: "value word". */
static void
ReadVocabulary(Adv *a, Reader *r)
{
  for (;;) {
    if (!NextLine(r)) Fatal(ERR_EOF);
    Plongh v = NextNumber(r, 0);
    if (v == -1) break;
    CheckRange(v, 0, 3999, ERR_RANGE);
    Plongh type = v / 1000, num = v % 1000;
    if ((type == 1 && (num < 1 || num > N_OBJ)) || (type == 3 && num > N_MSG)) Fatal(ERR_RANGE);
    const char *w = RestOfLine(r);
    size_t len = strcspn(w, " \t");
    if (len == 0 || len > 127) Fatal(ERR_RANGE);
    if (a->vocabCount >= N_WORDS) Fatal(ERR_VOCAB_FULL);
    char *copy = strndup(w, len);
    if (copy == nullptr) Fatal(ERR_EOF);
    a->vocabCount++;
    a->vocabTable[a->vocabCount] = copy;
    a->kTab[a->vocabCount] = v;
  }
  a->kTab[a->vocabCount + 1] = -1;
}

static void
ReadSection(Adv *a, Reader *r, Plongh section)
{
  switch (section) {
  case 1: case 2: case 5: case 6: case 10: case 14:
    ReadTextSection(a, r, (int)section);
    return;
  case 3:
    ReadTravel(a, r);
    return;
  case 4:
    ReadVocabulary(a, r);
    return;
  default:
    break;
  }
  for (;;) {
    if (!NextLine(r)) Fatal(ERR_EOF);
    Plongh n = NextNumber(r, 0);
    if (n == -1) return;
    if (section == 7) {
      Plongh o = CheckRange(n, 1, N_OBJ, ERR_RANGE);
      a->placeStart[o] = CheckRange(NextNumber(r, 1), -1, N_LOC, ERR_RANGE);
      a->fixStart[o] = CheckRange(NextNumber(r, 1), -1, N_LOC, ERR_RANGE);
    } else if (section == 8) {
      Plongh v = CheckRange(n, 1, N_VERBS, ERR_RANGE);
      a->actSpeak[v] = CheckRange(NextNumber(r, 0), 0, N_MSG, ERR_RANGE);
    } else if (section == 9) {
      int b = (int)CheckRange(n, 0, 30, ERR_RANGE);
      for (;;) {
        Plongh l = NextNumber(r, 1);
        if (l == 0) break;
        CheckRange(l, 1, N_LOC, ERR_RANGE);
        if ((a->cond[l] >> b) & 1) Fatal(ERR_BIT_TWICE);
        a->cond[l] |= (Plongh)1 << b;
      }
    } else if (section == 11) {
      if (n < 1 || n > N_HINTS) Fatal(ERR_HINT_NUMBER);
      a->hints[n][1] = CheckRange(NextNumber(r, 0), 0, 100000, ERR_RANGE);
      a->hints[n][2] = CheckRange(NextNumber(r, 0), 0, 1000, ERR_RANGE);
      a->hints[n][3] = CheckRange(NextNumber(r, 0), 0, N_MSG, ERR_RANGE);
      a->hints[n][4] = CheckRange(NextNumber(r, 0), 0, N_MSG, ERR_RANGE);
      if (n > a->hintMax) a->hintMax = n;
    } else if (section == 13) {
      Plongh s = CheckRange(NextNumber(r, 0), -1000, 1000, ERR_RANGE);
      Plongh t = CheckRange(NextNumber(r, 1), -1000, 1000, ERR_RANGE);
      if (t != 0) {
        CheckRange(n, 1, N_OBJ, ERR_RANGE);
        a->objSound[n] = s < 0 ? 0 : s;
        a->objText[n] = t < 0 ? 0 : t;
      } else {
        CheckRange(n, 1, N_LOC, ERR_RANGE);
        CheckRange(s, -N_MSG, N_MSG, ERR_RANGE);
        a->locSound[n] = s;
      }
    }
  }
}

static void
DoInitialization(Adv *a, FILE *f)
{
  Reader r = {};
  r.f = f;
  a->linesUsed = 1;
  a->kTab[1] = -1;
  for (;;) {
    if (!NextLine(&r)) Fatal(ERR_EOF);
    Plongh section = NextNumber(&r, 0);
    if (section == 0) return;
    if (section < 0 || section == 12 || section > 14) Fatal(ERR_SECTION);
    ReadSection(a, &r, section);
  }
}

/* ---- Setting up a game ------------------------------------------------------------------- */

static void
SetUpGame(Adv *a)
{
  for (int l = 1; l <= N_LOC; l++)
    if (a->locText[l] != 0 && a->key[l] != 0 && (a->travel[a->key[l]] < 0 ? -a->travel[a->key[l]]
                                                                          : a->travel[a->key[l]]) % 1000 == 1)
      a->cond[l] = 2;
  for (int o = N_OBJ; o >= 1; o--)
    if (a->fixStart[o] > 0) {
      DropThisHere(a, o + N_OBJ, a->fixStart[o]);
      DropThisHere(a, o, a->placeStart[o]);
    }
  for (int o = 1; o <= N_OBJ; o++) {
    a->fixed[o] = a->fixStart[o];
    if (a->fixStart[o] <= 0 && a->placeStart[o] != 0) {
      if (a->placeStart[o] == -1) {
        a->place[o] = -1;
        a->holding++;
      } else {
        DropThisHere(a, o, a->placeStart[o]);
      }
    }
  }
  for (int o = 50; o <= 69; o++)
    if (a->pText[o] != 0) {
      a->prop[o] = -1;
      a->tally++;
    }
  a->chestLoc = L_CHEST;
  a->chestLoc2 = L_CHEST2;
  static const Plongh dwarfStart[7] = {0, 19, 27, 33, 44, 64, L_CHEST};
  for (int i = 1; i <= 6; i++) a->dwarfLoc[i] = dwarfStart[i];
  a->thresh = a->turnValCount >= 1 ? a->turnValue[1] % 100000 + 1 : -1;
  a->turnIndex = 1;
  a->abbNum = 5;
  for (int i = 1; i <= 5; i++)
    if (a->rText[79 + 2 * i] != 0) a->maxDeaths = i;
  a->clock1 = 30;
  a->clock2 = 50;
  for (int i = 1; i <= a->vocabCount; i++)
    if (a->vocabTable[i][0] && a->vocabTable[i][1] == '\'') {
      a->zzWord = a->vocabTable[i];
      break;
    }
}

/* ---- Score ----------------------------------------------------------------------------- */

/* mode 0 a normal end, 1 quitting, -1 only computing: sets score and
** maxScore, and tells them unless only computing. */
static void
TellTheScore(Adv *a, int mode)
{
  Plongh score = 0, max = 0;
  for (int i = 50; i <= 69; i++) {
    if (a->pText[i] == 0) continue;
    Plongh worth = i == O_CHEST ? 14 : i < 56 ? 12 : 16;
    if (a->prop[i] >= 0) score += 2;
    if (a->place[i] == L_REINCARNATE && a->prop[i] == 0) score += worth - 2;
    max += worth;
  }
  score += (a->maxDeaths - a->deathCount) * 10;
  max += a->maxDeaths * 10;
  if (mode == 0) score += 4;
  if (a->deepFlag) score += 25;
  if (a->closing) score += 25;
  if (a->closed) score += a->bonus == 0 ? 10 : a->bonus == 135 ? 25 : a->bonus == 134 ? 30 : a->bonus == 133 ? 45 : 0;
  if (a->place[O_MAG] == L_MAGAZINE) score += 1;
  score += 2;
  max += 4 + 25 + 25 + 45 + 1 + 2;
  for (int h = 1; h <= N_HINTS; h++)
    if (a->hinted[h]) score -= a->hints[h][2];
  if (a->novice) score -= 5;
  if (a->closeHint) score -= 10;
  score -= a->turnPenalty + a->savePenalty;
  a->score = score;
  a->maxScore = max;
  if (mode < 0) return;
  if (a->turnPenalty != 0 && score + a->turnPenalty + 1 >= max) RSpeak(a, 242);
  if (a->savePenalty != 0 && score + a->savePenalty + 1 >= max) RSpeak(a, 143);
  a->parms[1] = score;
  a->parms[2] = max;
  a->parms[3] = a->turnCount;
  a->parms[4] = a->turnCount;
  RSpeak(a, 262);
  for (int i = 1; i <= a->classCount; i++)
    if (a->cVal[i] >= score) {
      Speak(a, a->cText[i]);
      if (i < a->classCount) {
        a->parms[1] = a->parms[2] = a->cVal[i] - score + 1;
        RSpeak(a, 263);
      } else {
        RSpeak(a, 264);
      }
      return;
    }
  RSpeak(a, 265);
}

static int
ScoreAndEnd(Adv *a, int mode)
{
  TellTheScore(a, mode);
  return C_END;
}

/* ---- Hints and the routine check ------------------------------------------------------------ */

static void
RoutineCheck(Adv *a)
{
  if (a->closed) {
    if (Toting(a, O_OYSTER) && a->prop[O_OYSTER] < 0) PSpeak(a, O_OYSTER, 1);
    for (int o = 1; o <= N_OBJ; o++)
      if (Toting(a, o) && a->prop[o] < 0) a->prop[o] = -1 - a->prop[o];
  }
  a->wasDark = !CanSee(a);
  if (a->knifeLoc > 0 && a->knifeLoc != a->loc) a->knifeLoc = 0;
}

static MVBool
NoObjectsAround(Adv *a)
{
  Plongh l[3] = {a->loc, a->oldLoc, a->olderLoc};
  for (Plongh x : l)
    if (x >= 1 && x <= N_LOC && a->atLoc[x] != 0) return 0;
  return 1;
}

/* Whether hint h's own condition holds; *keepCount when a false answer must
** not restart the count. */
static MVBool
HintCondition(Adv *a, Plongh h, MVBool *keepCount)
{
  *keepCount = 0;
  switch (h) {
  case 1: return a->prop[O_GRATE] == 0 && !Here(a, O_KEYS);
  case 2: *keepCount = 1; return a->place[O_BIRD] == a->loc && Toting(a, O_ROD) && a->oldObj == O_BIRD;
  case 3: return Here(a, O_SNAKE) && !At(a, O_BIRD) && !Toting(a, O_BIRD);
  case 4: return NoObjectsAround(a) && a->holding > 1;
  case 5: return a->prop[O_EMERALD] != -1 && a->prop[O_PYRAMID] == -1;
  case 6: return 1;
  case 7: return a->deepFlag == 0;
  case 8: *keepCount = 1; return NoObjectsAround(a);
  case 9: {
    Plongh d = AtDwarf(a, a->loc);
    if (d < 0) return 0;
    *keepCount = 1;
    return Here(a, O_OGRE) && d == 0;
  }
  case 10: return a->tally == 1 && a->prop[O_JADE] < 0;
  default: Fatal(ERR_HINT);
  }
}

/* The hint test: offers a hint (situation 4) or waits for a command. */
static int
MaybeHint(Adv *a)
{
  if (a->loc >= 1 && a->loc <= N_LOC && (a->cond[a->loc] >> 11) != 0) {
    for (Plongh h = 1; h <= a->hintMax; h++) {
      if (a->hinted[h]) continue;
      if (!Bit(a, a->loc, (int)h + 10)) {
        a->hintLocTime[h] = 0;
        continue;
      }
      a->hintLocTime[h]++;
      if (a->hintLocTime[h] < a->hints[h][1]) continue;
      MVBool keep;
      MVBool yes = HintCondition(a, h, &keep);
      if (yes || !keep) a->hintLocTime[h] = 0;
      if (yes) {
        a->hint = h;
        RSpeak(a, a->hints[h][3]);
        a->situation = 4;
        return C_WAIT;
      }
    }
  }
  RoutineCheck(a);
  a->situation = 2;
  return C_WAIT;
}

static int
ClearVerbObjMaybeHint(Adv *a)
{
  a->oldObj = a->obj;
  a->verb = a->obj = 0;
  return MaybeHint(a);
}

/* ---- Death ----------------------------------------------------------------------------------- */

static int
DeadGetOnWithIt(Adv *a)
{
  if (a->closing) {
    RSpeak(a, 131);
    a->deathCount++;
    return ScoreAndEnd(a, 0);
  }
  RSpeak(a, 81 + 2 * a->deathCount);
  a->deathCount++;
  a->situation = 3;
  return C_WAIT;
}

static int
Reincarnate(Adv *a)
{
  RSpeak(a, 80 + 2 * a->deathCount);
  if (a->deathCount >= a->maxDeaths) return ScoreAndEnd(a, 0);
  DestroyObj(a, O_WATER);
  DestroyObj(a, O_OIL);
  if (Toting(a, O_LAMP)) {
    a->prop[O_LAMP] = 0;
    DropThisHere(a, O_LAMP, L_START);
  }
  Plongh where = a->olderLoc >= 1 && a->olderLoc <= N_LOC ? a->olderLoc : L_START;
  for (int o = N_OBJ; o >= 1; o--)
    if (Toting(a, o)) DropThisHere(a, o, where);
  a->loc = a->oldLoc = L_REINCARNATE;
  a->situation = 2;
  return C_DESCRIBE;
}

/* ---- Dwarves and the pirate --------------------------------------------------------------------- */

static MVBool
TreasureCounts(Adv *a, int j)
{
  return !(j == O_PYRAMID && (a->loc == a->placeStart[O_EMERALD] || a->loc == a->placeStart[O_PYRAMID]));
}

static void
PirateShowsChest(Adv *a)
{
  if (a->place[O_CHEST] == 0) {
    MoveThisThere(a, O_CHEST, a->chestLoc);
    MoveThisThere(a, O_MESSAGE, a->chestLoc2);
  }
  a->dwarfLoc[6] = a->oldDwarfLoc[6] = a->chestLoc;
  a->seenByDwarf[6] = 0;
}

static void
Pirate(Adv *a)
{
  if (a->loc == a->chestLoc || a->prop[O_CHEST] >= 0) return;
  MVBool carries = 0;
  for (int j = 50; j <= 69; j++)
    if (TreasureCounts(a, j) && Toting(a, j)) carries = 1;
  if (carries) {
    PirateShowsChest(a);
    RSpeak(a, 128);
    for (int j = 50; j <= 69; j++) {
      if (!TreasureCounts(a, j)) continue;
      if (At(a, j) && a->fixed[j] == 0) CarryThisThere(a, j, a->loc);
      if (Toting(a, j)) DropThisHere(a, j, a->chestLoc);
    }
    return;
  }
  if (a->tally == 1 && !(TreasureCounts(a, O_PYRAMID) == 0 && Here(a, O_PYRAMID)) &&
      a->place[O_CHEST] == 0 && LampOnHere(a)) {
    RSpeak(a, 186);
    PirateShowsChest(a);
    return;
  }
  if (a->oldDwarfLoc[6] != a->dwarfLoc[6] && RandomMod(100) <= 19) RSpeak(a, 127);
}

static MVBool
DwarfMayGo(Adv *a, int i, Plongh entry, Plongh to, int j)
{
  Plongh cond = entry / 1000000;
  return to >= 15 && to <= N_LOC && !(to >= 145 && to <= 166) && to != 179 && to != 180 && to != 182 &&
         to != a->placeStart[O_SAPPHIRE] && to != a->oldDwarfLoc[i] && to != a->dwarfLoc[i] &&
         (j == 0 || to != a->tk[j]) && j < 19 && !Forced(a, to) && !(i == 6 && Bit(a, to, 3)) && cond != 100;
}

/* Moves every living dwarf and the pirate; the code of a death, or 0. */
static int
DwarvesMove(Adv *a)
{
  a->dwarfTotal = a->attack = a->stick = 0;
  for (int i = 1; i <= 6; i++) {
    if (a->dwarfLoc[i] == 0) continue;
    int j = 0;
    Plongh kk = a->key[a->dwarfLoc[i]];
    if (kk != 0)
      for (;; kk++) {
        Plongh e = a->travel[kk] < 0 ? -a->travel[kk] : a->travel[kk];
        Plongh to = e / 1000 % 1000;
        if (DwarfMayGo(a, i, e, to, j)) a->tk[++j] = to;
        if (a->travel[kk] < 0) break;
      }
    Plongh dest = j == 0 ? a->oldDwarfLoc[i] : a->tk[RandomMod(j) + 1];
    a->oldDwarfLoc[i] = a->dwarfLoc[i];
    a->dwarfLoc[i] = PlayLoc(dest);
    a->seenByDwarf[i] = (a->seenByDwarf[i] && IsDeep(a, a->loc)) || a->oldDwarfLoc[i] == a->loc ||
                        a->dwarfLoc[i] == a->loc;
    if (!a->seenByDwarf[i]) continue;
    a->dwarfLoc[i] = a->loc;
    if (i == 6) {
      Pirate(a);
      continue;
    }
    a->dwarfTotal++;
    if (a->oldDwarfLoc[i] == a->dwarfLoc[i]) {
      a->attack++;
      if (a->knifeLoc >= 0) a->knifeLoc = a->loc;
      if (RandomMod(1000) < 95 * (a->deepFlag - 2)) a->stick++;
    }
  }
  if (a->dwarfTotal == 0) return 0;
  if (a->dwarfTotal == 1) {
    RSpeak(a, 5);
  } else {
    a->parms[1] = a->dwarfTotal;
    RSpeak(a, 4);
  }
  if (a->attack == 0) return 0;
  if (a->deepFlag == 2) a->deepFlag = 3;
  Plongh base = 6;
  if (a->attack > 1) {
    a->parms[1] = a->attack;
    base = 250;
  }
  RSpeak(a, base);
  if (a->stick > 1) a->parms[1] = a->stick;
  RSpeak(a, base + (a->stick == 0 ? 3 : a->stick == 1 ? 2 : 1));
  if (a->stick == 0) return 0;
  a->olderLoc = a->loc;
  return C_DEATH;
}

/* The dwarves' part of arriving at a location; the code of a death, or 0. */
static int
DwarvesAct(Adv *a)
{
  if (a->deepFlag == 0) {
    if (IsDeep(a, a->loc)) a->deepFlag = 1;
    return 0;
  }
  if (a->deepFlag == 1) {
    if (!IsDeep(a, a->loc)) return 0;
    if (!(RandomMod(100) > 94 || (Bit(a, a->loc, 4) && RandomMod(100) > 84))) return 0;
    a->deepFlag = 2;
    for (int n = 0; n < 2; n++) {
      Plongh j = RandomMod(5) + 1;
      if (RandomMod(100) <= 49) a->dwarfLoc[j] = 0;
    }
    for (int i = 1; i <= 5; i++) {
      if (a->dwarfLoc[i] == a->loc) a->dwarfLoc[i] = L_DWARF_REFUGE;
      a->oldDwarfLoc[i] = a->dwarfLoc[i];
    }
    RSpeak(a, 3);
    DropThisHere(a, O_AXE, a->loc);
    return 0;
  }
  return DwarvesMove(a);
}

/* ---- Movement, description and motion --------------------------------------------------------------- */

static int
DoUsualLoop(Adv *a)
{
  a->newLoc = PlayLoc(a->newLoc);
  if (a->closing && a->newLoc != a->loc && IsOutside(a, a->newLoc)) {
    RSpeak(a, 130);
    a->newLoc = a->loc;
    if (!a->panic) a->clock2 = 15;
    a->panic = 1;
  }
  if (a->newLoc != a->loc && !Forced(a, a->loc) && !Bit(a, a->loc, 3))
    for (int i = 1; i <= 5; i++)
      if (a->oldDwarfLoc[i] == a->newLoc && a->seenByDwarf[i]) {
        a->newLoc = a->loc;
        RSpeak(a, 2);
        break;
      }
  a->loc = a->newLoc;
  if (a->loc != 0 && !Forced(a, a->loc) && !Bit(a, a->loc, 3)) {
    int c = DwarvesAct(a);
    if (c) return c;
  }
  return C_DESCRIBE;
}

static int
DoUsualStuff(Adv *a)
{
  if (a->loc == 0) return C_DEATH;
  Plongh text = a->sText[a->loc];
  if (text == 0 || a->abb[a->loc] % a->abbNum == 0) text = a->locText[a->loc];
  if (!Bit(a, a->loc, 0) && !Forced(a, a->loc) && !LampOnHere(a)) {
    if (a->wasDark && RandomMod(100) <= 34) {
      RSpeak(a, 23);
      a->olderLoc = a->loc;
      return C_DEATH;
    }
    text = a->rText[16];
  }
  if (Toting(a, O_BEAR)) RSpeak(a, 141);
  Speak(a, text);
  if (Forced(a, a->loc)) {
    a->K = 1;
    return C_MOTION;
  }
  if (a->loc == L_STREAM_33 && !a->closing && RandomMod(100) <= 24) RSpeak(a, 7);
  if (CanSee(a)) {
    if (a->abb[a->loc] < INT32_MAX) a->abb[a->loc]++;
    Plongh i = a->atLoc[a->loc];
    for (int guard = 0; i != 0 && guard <= 2 * N_OBJ; guard++, i = a->link[i]) {
      Plongh o = i > N_OBJ ? i - N_OBJ : i;
      if (o == O_STEPS && Toting(a, O_NUGGET)) continue;
      if (a->prop[o] < 0) {
        if (a->closed) continue;
        a->prop[o] = (o == O_RUG || o == O_CHAIN) ? 1 : 0;
        a->tally--;
      }
      Plongh kk = a->prop[o];
      if (o == O_STEPS && a->fixed[O_STEPS] == a->loc && i > N_OBJ) kk = 1;
      PSpeak(a, o, kk);
    }
  }
  return C_HINTCHECK;
}

static Plongh
TravelEntry(Adv *a, Plongh kk)
{
  return a->travel[kk] < 0 ? -a->travel[kk] : a->travel[kk];
}

static int Crossing303(Adv *a);

/* Takes travel entry kk of the location, or the first alternative whose
** condition holds. */
static int
TravelAround(Adv *a, Plongh kk)
{
  for (int guard = 0; guard <= N_TRAVEL; guard++) {
    Plongh e = TravelEntry(a, kk);
    Plongh y = e / 1000, m = y / 1000, n = y % 1000;
    MVBool pass;
    if (m == 0) pass = 1;
    else if (m <= 100) pass = RandomMod(100) < m;
    else if (m <= 200) pass = Toting(a, m - 100);
    else if (m <= 300) pass = Toting(a, m - 200) || At(a, m - 200);
    else pass = a->prop[m % 100] != m / 100 - 3;
    if (pass) {
      a->LL = e;
      if (n <= 300) {
        a->newLoc = PlayLoc(n);
        return C_MOVE;
      }
      if (n > 500) {
        RSpeak(a, n - 500);
        a->newLoc = a->loc;
        return C_HINTCHECK;
      }
      switch (n - 300) {
      case 1:
        if (a->holding == 0 || (a->holding == 1 && Toting(a, O_EMERALD))) {
          a->newLoc = PlayLoc(199 - a->loc);
          return C_MOVE;
        }
        RSpeak(a, 117);
        a->newLoc = a->loc;
        return C_HINTCHECK;
      case 2:
        DropThisHere(a, O_EMERALD, a->loc);
        if (a->travel[kk] < 0) Fatal(ERR_NO_ALTERNATIVE);
        kk++;
        continue;
      case 3:
        return Crossing303(a);
      default:
        Fatal(ERR_SPECIAL);
      }
    }
    /* the next entry with another condition or destination */
    for (;;) {
      if (a->travel[kk] < 0) Fatal(ERR_NO_ALTERNATIVE);
      kk++;
      if (TravelEntry(a, kk) / 1000 != y) break;
    }
  }
  Fatal(ERR_NO_ALTERNATIVE);
}

static MVBool
InList(Plongh k, std::initializer_list<Plongh> l)
{
  for (Plongh x : l)
    if (x == k) return 1;
  return 0;
}

static int
MotionVerbStuff(Adv *a)
{
  Plongh kk = a->key[a->loc];
  if (kk == 0) Fatal(ERR_NO_TRAVEL);
  Plongh K = a->K;
  if (K == 21) {
    a->newLoc = a->loc;
    return C_MOVE;
  }
  if (K == 8) {
    Plongh target = a->oldLoc;
    if (Forced(a, target)) target = a->olderLoc;
    a->olderLoc = a->oldLoc;
    a->oldLoc = a->loc;
    if (Bit(a, a->loc, 4)) {
      RSpeak(a, 274);
      return C_HINTCHECK;
    }
    if (target == a->loc) {
      RSpeak(a, 91);
      return C_HINTCHECK;
    }
    Plongh found = 0, viaForced = 0;
    for (Plongh j = kk;; j++) {
      Plongh to = TravelEntry(a, j) / 1000 % 1000;
      if (to == target) {
        found = j;
        break;
      }
      if (to >= 1 && to <= N_LOC && Forced(a, to) && a->key[to] != 0 &&
          TravelEntry(a, a->key[to]) / 1000 % 1000 == target)
        viaForced = j;
      if (a->travel[j] < 0) break;
    }
    if (found == 0) found = viaForced;
    if (found == 0) {
      RSpeak(a, 140);
      return C_HINTCHECK;
    }
    K = TravelEntry(a, found) % 1000;
  } else if (K == 57) {
    if (a->detailCount < 3) RSpeak(a, 15);
    a->detailCount++;
    a->wasDark = 0;
    a->abb[a->loc] = 0;
    a->newLoc = a->loc;
    return C_MOVE;
  } else if (K == 67) {
    Plongh l = a->loc;
    MVBool outside = (l < 9 && l != 8) || (l >= 145 && l <= 166) || l == 180 || l == 182 ||
                     l == a->placeStart[O_SAPPHIRE];
    RSpeak(a, outside ? 57 : 58);
    return C_HINTCHECK;
  } else {
    a->olderLoc = a->oldLoc;
    a->oldLoc = a->loc;
  }
  for (Plongh j = kk;; j++) {
    Plongh v = TravelEntry(a, j) % 1000;
    if (v == 1 || v == K) return TravelAround(a, j);
    if (a->travel[j] < 0) break;
  }
  Plongh s = 12;
  if (InList(K, {29, 30, 43, 44, 45, 46, 47, 48, 49, 50})) s = 52;
  if (InList(K, {7, 36, 37})) s = 10;
  if (InList(K, {11, 19})) s = 11;
  if (a->verb == 19 || a->verb == 20) s = 59;
  if (InList(K, {62, 65})) s = 42;
  if (K == 17) s = 80;
  RSpeak(a, s);
  a->newLoc = a->loc;
  return C_HINTCHECK;
}

/* ---- Verbs and objects -------------------------------------------------------------------------- */

static int Ask(Adv *a)
{
  a->stringParm = a->WD1;
  RSpeak(a, 257);
  a->obj = 0;
  return C_HINTTEST;
}

static int
Say(Adv *a, Plongh m)
{
  a->speak = m;
  return C_SPEAK;
}

static void JustDiscardNoHint(Adv *a, Plongh o);

static int
DoFill(Adv *a)
{
  Plongh o = a->obj;
  if (o == O_BOTTLE || (o == 0 && Here(a, O_BOTTLE))) {
    Plongh s = 107;
    Plongh l = LiqLoc(a, a->loc);
    if (l == 0) s = 106;
    if (Here(a, O_URN) && a->prop[O_URN] != 0) s = 214;
    if (Liq(a) != 0) s = 105;
    if (s == 107) {
      a->prop[O_BOTTLE] = l == O_OIL ? 2 : 0;
      if (Toting(a, O_BOTTLE)) CarryThisThere(a, l, a->place[l]);
      if (l == O_OIL) s = 108;
    }
    return Say(a, s);
  }
  if (o == 0) return Ask(a);
  if (o == O_URN) {
    if (a->prop[O_URN] != 0) return Say(a, 213);
    Plongh s = 144;
    Plongh liq = Liq(a);
    if (Here(a, O_BOTTLE) && liq != 0) {
      DestroyObj(a, liq);
      a->prop[O_BOTTLE] = 1;
      a->prop[O_URN] = liq == O_OIL ? 1 : 0;
      s = 211 + a->prop[O_URN];
    }
    return Say(a, s);
  }
  if (o == O_VASE) {
    if (LiqLoc(a, a->loc) == 0) return Say(a, 144);
    if (!Toting(a, O_VASE)) return Say(a, 29);
    a->prop[O_VASE] = 2;
    a->fixed[O_VASE] = -1;
    JustDiscardNoHint(a, O_VASE);
    return Say(a, 145);
  }
  return C_SPEAK;
}

static int
ActionCarry(Adv *a)
{
  Plongh o = a->obj;
  if (Toting(a, o)) return C_SPEAK;
  if (o == O_MESSAGE) {
    DestroyObj(a, O_MESSAGE);
    return Say(a, 190);
  }
  if (a->fixed[o] != 0) {
    Plongh s = 25;
    if (o == O_PLANT && a->prop[O_PLANT] < 1) s = 115;
    if (o == O_BEAR && a->prop[O_BEAR] == 1) s = 169;
    if (o == O_URN) s = 215;
    if (o == O_CAVITY) s = 217;
    if (o == O_BLOOD) s = 239;
    if (o == O_SIGN) s = 196;
    if (o == O_RUG && a->prop[O_RUG] == 2) s = 222;
    if (o == O_CHAIN && a->prop[O_BEAR] != 0) s = 170;
    return Say(a, s);
  }
  if (o == O_WATER || o == O_OIL) {
    if (Here(a, O_BOTTLE) && Liq(a) == o) {
      o = a->obj = O_BOTTLE;
    } else if (Toting(a, O_BOTTLE) && Liq(a) == 0) {
      a->obj = O_BOTTLE;
      return DoFill(a);
    } else {
      return Say(a, Toting(a, O_BOTTLE) ? 105 : 104);
    }
  }
  if (a->holding > 6) return Say(a, 92);
  if (o == O_BIRD) {
    Plongh p = a->prop[O_BIRD];
    if (p == 2) {
      DestroyObj(a, O_BIRD);
      return Say(a, 238);
    }
    if (p != 1 && p != -2) {
      Plongh s = 0;
      if (!Toting(a, O_CAGE)) s = 27;
      if (Toting(a, O_ROD)) s = 26;
      if (s) return Say(a, s);
      a->prop[O_BIRD] = 1;
    }
  }
  if ((o == O_BIRD || o == O_CAGE) && (a->prop[O_BIRD] == 1 || a->prop[O_BIRD] == -2)) {
    Plongh other = o == O_BIRD ? O_CAGE : O_BIRD;
    if (!Toting(a, other)) CarryThisThere(a, other, a->place[other]);
  }
  CarryThisThere(a, o, a->loc);
  Plongh liq = Liq(a);
  if (o == O_BOTTLE && liq != 0) CarryThisThere(a, liq, a->place[liq]);
  if ((o == O_EMERALD || o == O_RUBY || o == O_AMBER || o == O_SAPPHIRE) && a->prop[o] != 0) {
    a->prop[o] = 0;
    a->prop[O_CAVITY] = 1;
  }
  return Say(a, 54);
}

static void
JustDiscardNoHint(Adv *a, Plongh o)
{
  Plongh liq = Liq(a);
  if (o == liq && liq != 0) o = O_BOTTLE;
  if (o == O_BOTTLE && liq != 0) DestroyObj(a, liq);
  if (o == O_CAGE && a->prop[O_BIRD] == 1 && Toting(a, O_BIRD)) DropThisHere(a, O_BIRD, a->loc);
  if (o == O_BIRD) a->prop[O_BIRD] = (a->loc >= 145 && a->loc <= 166) ? 2 : 0;
  if (Toting(a, o)) DropThisHere(a, o, a->loc);
}

static int
JustDiscard(Adv *a, Plongh o)
{
  JustDiscardNoHint(a, o);
  return C_HINTCHECK;
}

static int
DiscardObject(Adv *a)
{
  Plongh o = a->obj;
  if (o == O_ROD && Toting(a, O_ROD2) && !Toting(a, O_ROD)) o = a->obj = O_ROD2;
  if (!Toting(a, o) && !(o == Liq(a) && o != 0 && Toting(a, O_BOTTLE))) return C_SPEAK;
  if (o == O_BIRD && Here(a, O_SNAKE)) {
    RSpeak(a, 30);
    if (a->closed) return C_DWARF_END;
    DestroyObj(a, O_SNAKE);
    a->prop[O_SNAKE] = 1;
    return JustDiscard(a, O_BIRD);
  }
  if (o == O_COINS && Here(a, O_VEND)) {
    DestroyObj(a, O_COINS);
    MoveThisThere(a, O_BATTERY, a->loc);
    PSpeak(a, O_BATTERY, 0);
    return C_HINTCHECK;
  }
  if ((o == O_EMERALD || o == O_RUBY || o == O_AMBER || o == O_SAPPHIRE) && At(a, O_CAVITY) &&
      a->prop[O_CAVITY] != 0) {
    RSpeak(a, 218);
    a->prop[o] = 1;
    a->prop[O_CAVITY] = 0;
  }
  if (Here(a, O_RUG) && ((o == O_EMERALD && a->prop[O_RUG] != 2) || (o == O_RUBY && a->prop[O_RUG] == 2))) {
    Plongh s = o == O_RUBY ? 221 : Toting(a, O_RUG) ? 220 : 219;
    RSpeak(a, s);
    Plongh p = a->prop[O_RUG];
    /* only a lying rug (0) rises and only a risen one (2) lands; a rug
    ** never laid down (1) stays where it is */
    if (s != 220 && (p == 0 || p == 2)) {
      a->prop[O_RUG] = 2 - p;
      MoveThisThere(a, O_RUG + N_OBJ, p == 0 ? a->placeStart[O_SAPPHIRE] : 0);
    }
    return JustDiscard(a, o);
  }
  if (o == O_BIRD && At(a, O_DRAGON) && a->prop[O_DRAGON] == 0) {
    RSpeak(a, 154);
    DestroyObj(a, O_BIRD);
    a->prop[O_BIRD] = 0;
    return C_HINTCHECK;
  }
  if (o == O_BEAR && At(a, O_TROLL)) {
    RSpeak(a, 163);
    DestroyObj(a, O_TROLL);
    DestroyObj(a, O_TROLL + N_OBJ);
    MoveThisThere(a, O_TROLL2, a->placeStart[O_TROLL]);
    MoveThisThere(a, O_TROLL2 + N_OBJ, a->fixStart[O_TROLL]);
    Juggle(a, O_CHASM);
    a->prop[O_TROLL] = 2;
    return JustDiscard(a, o);
  }
  if (o == O_VASE && a->loc != a->placeStart[O_PILLOW]) {
    a->prop[O_VASE] = At(a, O_PILLOW) ? 0 : 2;
    PSpeak(a, O_VASE, a->prop[O_VASE] + 1);
    if (a->prop[O_VASE] == 2) a->fixed[O_VASE] = -1;
    return JustDiscard(a, o);
  }
  RSpeak(a, 54);
  return JustDiscard(a, o);
}

static int
ActionSay(Adv *a)
{
  const char *word = a->WD2[0] ? a->WD2 : a->WD1;
  Plongh v = Vocab(a, word, -1);
  if (v == 2025 || v == 2034 || v == 62 || v == 65 || v == 71) {
    if (word != a->WD1) memmove(a->WD1, word, strlen(word) + 1);
    a->WD2[0] = '\0';
    a->obj = 0;
    return C_WORD_AGAIN;
  }
  a->stringParm = word;
  RSpeak(a, 258);
  return C_HINTCHECK;
}

static int
LockUnlockObject(Adv *a)
{
  Plongh o = a->obj, v = a->verb;
  if (o == O_KEYS) return Say(a, 55);
  if (o == O_CAGE) return Say(a, 32);
  if (o == O_DOOR) return Say(a, a->prop[O_DOOR] == 1 ? 54 : 111);
  if (o == O_CLAM || o == O_OYSTER) {
    Plongh k = o - O_CLAM;
    Plongh s = 124 + k;
    if (Toting(a, o)) s = 120 + k;
    if (!Toting(a, O_TRIDENT)) s = 122 + k;
    if (v == 6) s = 61;
    if (s == 124) {
      DestroyObj(a, O_CLAM);
      DropThisHere(a, O_OYSTER, a->loc);
      MoveThisThere(a, O_PEARL, L_PEARL);
    }
    return Say(a, s);
  }
  if (o != O_GRATE && o != O_CHAIN) return C_SPEAK;
  if (!Here(a, O_KEYS)) return Say(a, 31);
  if (o == O_CHAIN) {
    if (v == 6) {
      Plongh s = 172;
      if (a->prop[O_CHAIN] != 0) s = 34;
      if (a->loc != a->placeStart[O_CHAIN]) s = 173;
      if (s == 172) {
        a->prop[O_CHAIN] = 2;
        if (Toting(a, O_CHAIN)) DropThisHere(a, O_CHAIN, a->loc);
        a->fixed[O_CHAIN] = -1;
      }
      return Say(a, s);
    }
    Plongh s = 171;
    if (a->prop[O_BEAR] == 0) s = 41;
    if (a->prop[O_CHAIN] == 0) s = 37;
    if (s == 171) {
      a->prop[O_CHAIN] = 0;
      a->fixed[O_CHAIN] = 0;
      if (a->prop[O_BEAR] != 3) a->prop[O_BEAR] = 2;
      a->fixed[O_BEAR] = 2 - a->prop[O_BEAR];
    }
    return Say(a, s);
  }
  if (a->closing) {
    if (!a->panic) a->clock2 = 15;
    a->panic = 1;
    return Say(a, 130);
  }
  Plongh p = a->prop[O_GRATE] != 0, q = v == 4;
  a->prop[O_GRATE] = q;
  return Say(a, 34 + p + 2 * q);
}

static int
DoAttack(Adv *a)
{
  Plongh o = a->obj;
  if (o == 0) {
    int n = 0;
    if (AtDwarf(a, a->loc) > 0) { o = O_DWARF; n++; }
    if (Here(a, O_SNAKE)) { o = O_SNAKE; n++; }
    if (At(a, O_DRAGON) && a->prop[O_DRAGON] == 0) { o = O_DRAGON; n++; }
    if (At(a, O_TROLL)) { o = O_TROLL; n++; }
    if (Here(a, O_OGRE)) { o = O_OGRE; n++; }
    if (Here(a, O_BEAR) && a->prop[O_BEAR] == 0) { o = O_BEAR; n++; }
    if (n == 0) {
      if (Here(a, O_BIRD) && a->verb != 17) { o = O_BIRD; n++; }
      if (Here(a, O_VEND) && a->verb != 17) { o = O_VEND; n++; }
      if (Here(a, O_CLAM)) { o = O_CLAM; n++; }
      if (Here(a, O_OYSTER)) { o = O_OYSTER; n++; }
    }
    if (n >= 2) return Ask(a);
    a->obj = o;
  }
  switch (o) {
  case O_BIRD:
    if (a->closed) return Say(a, 137);
    DestroyObj(a, O_BIRD);
    a->prop[O_BIRD] = 0;
    return Say(a, 45);
  case 0: return Say(a, 44);
  case O_SNAKE: return Say(a, 46);
  case O_CLAM: case O_OYSTER: return Say(a, 150);
  case O_DWARF:
    if (a->closed) {
      RSpeak(a, 49);
      return C_DWARF_END;
    }
    return Say(a, 49);
  case O_DRAGON:
    if (a->prop[O_DRAGON] != 0) return Say(a, 167);
    a->verb = a->obj = 0;
    return C_BARE_HANDS;
  case O_TROLL: return Say(a, 157);
  case O_BEAR: return Say(a, 165 + (a->prop[O_BEAR] + 1) / 2);
  case O_VEND:
    PSpeak(a, O_VEND, a->prop[O_VEND] + 2);
    a->prop[O_VEND] = 3 - a->prop[O_VEND];
    return C_HINTCHECK;
  case O_OGRE: {
    if (AtDwarf(a, a->loc) <= 0) return Say(a, 203);
    RSpeak(a, 203);
    RSpeak(a, 6);
    DestroyObj(a, O_OGRE);
    int k = 0;
    for (int i = 1; i <= 5; i++)
      if (a->dwarfLoc[i] == a->loc) {
        a->dwarfLoc[i] = L_KILLED_DWARVES;
        a->seenByDwarf[i] = 0;
        k++;
      }
    return Say(a, k > 1 ? 204 : 205);
  }
  default:
    return C_SPEAK;
  }
}

static int
BareHands(Adv *a)
{
  PSpeak(a, O_DRAGON, 3);
  a->prop[O_DRAGON] = 1;
  a->prop[O_RUG] = 0;
  Plongh k = PlayLoc((a->placeStart[O_DRAGON] + a->fixStart[O_DRAGON]) / 2);
  Plongh s1 = a->placeStart[O_DRAGON], s2 = a->fixStart[O_DRAGON];
  a->fixed[O_DRAGON] = -1;
  MoveThisThere(a, O_RUG + N_OBJ, 0);
  MoveThisThere(a, O_DRAGON, k);
  MoveThisThere(a, O_RUG, k);
  MoveThisThere(a, O_BLOOD, k);
  for (int o = 1; o <= N_OBJ; o++)
    if ((a->place[o] == s1 || a->place[o] == s2) && a->place[o] > 0) MoveThisThere(a, o, k);
  a->obj = N_OBJ + 1;
  a->loc = k;
  a->K = 21;
  return C_MOTION;
}

static int
ActionPour(Adv *a)
{
  Plongh o = a->obj;
  if (o == 0 || o == O_BOTTLE) o = a->obj = Liq(a);
  if (o == 0) return Ask(a);
  if (!Toting(a, o)) return C_SPEAK;
  if (o != O_WATER && o != O_OIL) return Say(a, 78);
  if (Here(a, O_URN) && a->prop[O_URN] == 0) {
    a->obj = O_URN;
    return DoFill(a);
  }
  a->prop[O_BOTTLE] = 1;
  DestroyObj(a, o);
  Plongh s = 77;
  if (At(a, O_DOOR)) {
    a->prop[O_DOOR] = o == O_OIL ? 1 : 0;
    s = 113 + a->prop[O_DOOR];
  } else if (At(a, O_PLANT)) {
    if (o == O_OIL) {
      s = 112;
    } else {
      Plongh p = a->prop[O_PLANT];
      if (p < 0) p = 0;
      PSpeak(a, O_PLANT, p + 3);
      a->prop[O_PLANT] = a->prop[O_PLANT2] = (p + 1) % 3;
      a->K = 21;
      return C_MOTION;
    }
  }
  return Say(a, s);
}

static int
ActionDrink(Adv *a)
{
  Plongh o = a->obj;
  if (o == 0) {
    if (LiqLoc(a, a->loc) != O_WATER && !(Liq(a) == O_WATER && Here(a, O_BOTTLE))) return Ask(a);
    o = a->obj = O_WATER;
  }
  if (o == O_BLOOD) {
    DestroyObj(a, O_BLOOD);
    a->prop[O_DRAGON] = 2;
    if (a->objSound[O_BIRD] < 1000) a->objSound[O_BIRD] += 3;
    return Say(a, 240);
  }
  if (o != O_WATER) return Say(a, 110);
  if (Liq(a) == O_WATER && Here(a, O_BOTTLE)) {
    a->prop[O_BOTTLE] = 1;
    DestroyObj(a, O_WATER);
    return Say(a, 74);
  }
  return C_SPEAK;
}

static int
ActionFeed(Adv *a)
{
  Plongh o = a->obj;
  switch (o) {
  case O_BIRD: return Say(a, 100);
  case O_DRAGON: return Say(a, a->prop[O_DRAGON] != 0 ? 110 : 102);
  case O_TROLL: return Say(a, 182);
  case O_SNAKE:
    if (!a->closed && Here(a, O_BIRD)) {
      DestroyObj(a, O_BIRD);
      a->prop[O_BIRD] = 0;
      return Say(a, 101);
    }
    return Say(a, 102);
  case O_DWARF:
    if (!Here(a, O_FOOD)) return C_SPEAK;
    if (a->deepFlag < 1000) a->deepFlag *= 2;
    return Say(a, 103);
  case O_BEAR:
    if (Here(a, O_FOOD)) {
      DestroyObj(a, O_FOOD);
      a->prop[O_BEAR] = 1;
      a->fixed[O_AXE] = 0;
      a->prop[O_AXE] = 0;
      return Say(a, 168);
    }
    if (a->prop[O_BEAR] == 0) return Say(a, 102);
    if (a->prop[O_BEAR] == 3) return Say(a, 110);
    return C_SPEAK;
  case O_OGRE:
    return Here(a, O_FOOD) ? Say(a, 202) : C_SPEAK;
  default:
    return Say(a, 14);
  }
}

static int
ActionThrow(Adv *a)
{
  Plongh o = a->obj;
  if (o == O_ROD && Toting(a, O_ROD2) && !Toting(a, O_ROD)) o = a->obj = O_ROD2;
  if (!Toting(a, o)) return C_SPEAK;
  if (o >= 50 && o <= 69 && At(a, O_TROLL)) {
    DestroyObj(a, o);
    DestroyObj(a, O_TROLL);
    DestroyObj(a, O_TROLL + N_OBJ);
    MoveThisThere(a, O_TROLL2, a->placeStart[O_TROLL]);
    MoveThisThere(a, O_TROLL2 + N_OBJ, a->fixStart[O_TROLL]);
    Juggle(a, O_CHASM);
    return Say(a, 159);
  }
  if (o == O_FOOD && Here(a, O_BEAR)) {
    a->obj = O_BEAR;
    return ActionFeed(a);
  }
  if (o != O_AXE) return DiscardObject(a);
  Plongh d = AtDwarf(a, a->loc);
  Plongh s = 0;
  if (d > 0) {
    s = 48;
    if (RandomMod(7) >= a->deepFlag) {
      /* a dead dwarf neither follows the player nor blocks the way he came */
      a->dwarfLoc[d] = 0;
      a->oldDwarfLoc[d] = 0;
      a->seenByDwarf[d] = 0;
      s = a->deadDwarfCount == 0 ? 149 : 47;
      a->deadDwarfCount++;
    }
  } else if (At(a, O_DRAGON) && a->prop[O_DRAGON] == 0) {
    s = 152;
  } else if (At(a, O_TROLL)) {
    s = 158;
  } else if (Here(a, O_OGRE)) {
    s = 203;
  }
  if (s) {
    RSpeak(a, s);
    DropThisHere(a, O_AXE, a->loc);
    a->K = 21;
    return C_MOTION;
  }
  if (Here(a, O_BEAR) && a->prop[O_BEAR] == 0) {
    RSpeak(a, 164);
    DropThisHere(a, O_AXE, a->loc);
    a->fixed[O_AXE] = -1;
    a->prop[O_AXE] = 1;
    Juggle(a, O_BEAR);
    return C_HINTCHECK;
  }
  a->obj = 0;
  return DoAttack(a);
}

static int
ActionRead(Adv *a)
{
  Plongh o = a->obj;
  if (!CanSee(a)) {
    a->stringParm = a->WD1;
    RSpeak(a, 256);
    return C_HINTCHECK;
  }
  if (a->objText[o] == 0 || a->prop[o] < 0) return C_SPEAK;
  if (o == O_OYSTER && !a->closeHint) return C_CLOSE_HINT_Q;
  a->stringParm = a->zzWord;
  PSpeak(a, o, a->objText[o] + a->prop[o]);
  return C_HINTCHECK;
}

static int
ActionBlast(Adv *a)
{
  if (a->prop[O_ROD2] < 0 || !a->closed) return C_SPEAK;
  a->bonus = 133;
  if (a->loc == L_REPO_NE) a->bonus = 134;
  if (Here(a, O_ROD2)) a->bonus = 135;
  RSpeak(a, a->bonus);
  return ScoreAndEnd(a, 0);
}

static int
ActionSleeper(Adv *a)
{
  Plongh pl = a->place[O_RESER], fx = a->fixed[O_RESER];
  MVBool onIt = pl == a->loc || fx == a->loc;
  if (!onIt && !(fx > 0 && fx == a->loc + 1)) return C_SPEAK;
  Plongh p = a->prop[O_RESER] < 0 ? 0 : a->prop[O_RESER];
  PSpeak(a, O_RESER, p + 1);
  a->prop[O_RESER] = p == 0 ? 1 : 0;
  if (!onIt) {
    a->olderLoc = a->loc;
    RSpeak(a, 241);
    a->loc = 0;
    return C_DEATH;
  }
  return C_HINTCHECK;
}

static int
ActionCross(Adv *a)
{
  if (a->obj != O_RUG) return C_SPEAK;
  if (a->prop[O_RUG] != 2) return Say(a, 223);
  a->olderLoc = a->oldLoc;
  a->oldLoc = a->loc;
  a->newLoc = PlayLoc(a->place[O_RUG] + a->fixed[O_RUG] - a->loc);
  RSpeak(a, a->prop[O_SAPPHIRE] >= 0 ? 227 : 226);
  return C_MOVE;
}

static int
ActionListen(Adv *a)
{
  MVBool heard = 0;
  Plongh s = a->locSound[a->loc];
  if (s != 0) {
    RSpeak(a, s < 0 ? -s : s);
    if (s < 0) return C_HINTCHECK;
    heard = 1;
  }
  for (int o = 1; o <= N_OBJ; o++) {
    if (!Here(a, o) || a->objSound[o] == 0 || a->prop[o] < 0) continue;
    a->stringParm = a->zzWord;
    PSpeak(a, o, a->objSound[o] + a->prop[o]);
    heard = 1;
    if (o == O_BIRD && a->prop[O_BIRD] + a->objSound[O_BIRD] == 8) DestroyObj(a, O_BIRD);
  }
  if (!heard) RSpeak(a, 228);
  return C_HINTCHECK;
}

static int
ActionWave(Adv *a)
{
  Plongh o = a->obj;
  if (!Toting(a, o) && !(o == O_ROD && Toting(a, O_ROD2))) return Say(a, 29);
  if (o != O_ROD) return C_SPEAK;
  if (Here(a, O_BIRD)) {
    Plongh p = a->prop[O_BIRD] % 2;
    a->speak = 206 + (p < 0 ? -p : p);
    if (a->speak == 206 && a->loc == a->place[O_STEPS] && a->prop[O_JADE] < 0) {
      DropThisHere(a, O_JADE, a->loc);
      a->prop[O_JADE] = 0;
      a->tally--;
      return Say(a, 208);
    }
  }
  if (a->closed) {
    RSpeak(a, a->speak);
    return C_DWARF_END;
  }
  if (!a->closing && At(a, O_FISSURE)) {
    if (Here(a, O_BIRD)) RSpeak(a, a->speak);
    Plongh p = a->prop[O_FISSURE] == 1 ? 1 : 0;
    a->prop[O_FISSURE] = 1 - p;
    PSpeak(a, O_FISSURE, p + 1);
    return C_HINTCHECK;
  }
  return C_SPEAK;
}

static int
MagicWord(Adv *a)
{
  Plongh K = Vocab(a, a->WD1, 3);
  a->speak = 42;
  if (a->foobar == 1 - K) {
    a->foobar = K;
    if (K != 4) return Say(a, 54);
    a->foobar = 0;
    Plongh start = a->placeStart[O_EGGS];
    if (a->place[O_EGGS] == start || (Toting(a, O_EGGS) && a->loc == start)) return C_SPEAK;
    if (a->place[O_EGGS] == 0 && a->place[O_TROLL] == 0 && a->prop[O_TROLL] == 0) a->prop[O_TROLL] = 1;
    Plongh d = Here(a, O_EGGS) ? 1 : a->loc == start ? 0 : 2;
    MoveThisThere(a, O_EGGS, start);
    PSpeak(a, O_EGGS, d);
    return C_HINTCHECK;
  }
  if (a->foobar != 0) a->speak = 151;
  return C_SPEAK;
}

/* Table A: a verb without an object. */
static int
VerbAlone(Adv *a)
{
  switch (a->verb) {
  case 1: {
    Plongh first = a->atLoc[a->loc];
    if (first == 0 || a->link[first] != 0 || AtDwarf(a, a->loc) > 0) return Ask(a);
    a->obj = first > N_OBJ ? first - N_OBJ : first;
    return ActionCarry(a);
  }
  case 4: case 6: {
    Plongh o = 0;
    if (Here(a, O_CLAM)) o = O_CLAM;
    if (Here(a, O_OYSTER)) o = O_OYSTER;
    if (At(a, O_DOOR)) o = O_DOOR;
    if (At(a, O_GRATE)) o = O_GRATE;
    if (Here(a, O_CHAIN)) {
      if (o != 0) return Ask(a);
      o = O_CHAIN;
    }
    if (o == 0) return Say(a, 28);
    a->obj = o;
    return LockUnlockObject(a);
  }
  case 5: return Say(a, 54);
  case 7: case 8: {
    Plongh o = 0;
    int n = 0;
    if (a->verb == 7 ? (Here(a, O_LAMP) && a->prop[O_LAMP] == 0 && a->limit >= 0) : LampOnHere(a)) { o = O_LAMP; n++; }
    if (Here(a, O_URN) && a->prop[O_URN] == (a->verb == 7 ? 1 : 2)) { o = O_URN; n++; }
    if (n != 1) return Ask(a);
    a->obj = o;
    return C_VERB_OBJ2;
  }
  case 11: return C_SPEAK;
  case 12: return DoAttack(a);
  case 13: return ActionPour(a);
  case 14:
    if (!Here(a, O_FOOD)) return Ask(a);
    DestroyObj(a, O_FOOD);
    return Say(a, 72);
  case 15: return ActionDrink(a);
  case 18: return C_QUIT_Q;
  case 20: {
    MVBool any = 0;
    for (int o = 1; o <= N_OBJ; o++) {
      if (!Toting(a, o) || o == O_BEAR) continue;
      if (!any) RSpeak(a, 99);
      any = 1;
      PSpeak(a, o, -1);
    }
    if (Toting(a, O_BEAR)) RSpeak(a, 141);
    else if (!any) RSpeak(a, 98);
    return C_HINTCHECK;
  }
  case 22: return DoFill(a);
  case 23: return ActionBlast(a);
  case 24:
    TellTheScore(a, -1);
    a->parms[1] = a->score;
    a->parms[2] = a->maxScore;
    a->parms[3] = a->parms[4] = a->turnCount;
    RSpeak(a, 259);
    return C_HINTCHECK;
  case 25: return MagicWord(a);
  case 26:
    RSpeak(a, 156);
    a->abbNum = 10000;
    a->detailCount = 3;
    return C_HINTCHECK;
  case 27: {
    if (!CanSee(a)) return Ask(a);
    Plongh o = 0;
    int n = 0;
    for (int i = 1; i <= N_OBJ; i++)
      if (Here(a, i) && a->objText[i] != 0 && a->prop[i] >= 0) {
        o = i;
        n++;
      }
    if (n != 1) return Ask(a);
    a->obj = o;
    return ActionRead(a);
  }
  case 32:
    if (Here(a, O_RUG) && a->prop[O_RUG] == 2) {
      a->obj = O_RUG;
      return ActionCross(a);
    }
    return Say(a, a->prop[O_RUG] == 2 ? 225 : 224);
  case 33: return ActionListen(a);
  case 34: return ActionSleeper(a);
  default: return Ask(a);
  }
}

/* Table B: a verb with its object. */
static int
VerbWithObject(Adv *a)
{
  Plongh o = a->obj;
  if (o < 0 || o > N_OBJ) o = 0; /* 101 after the bare-handed kill names nothing */
  a->obj = o;
  switch (a->verb) {
  case 1: return o ? ActionCarry(a) : VerbAlone(a);
  case 2: return o ? DiscardObject(a) : Ask(a);
  case 3: return ActionSay(a);
  case 4: case 6: return o ? LockUnlockObject(a) : VerbAlone(a);
  case 5: return Say(a, 54);
  case 7:
    if (o == O_URN) {
      if (a->prop[O_URN] == 0) return Say(a, 38);
      a->prop[O_URN] = 2;
      return Say(a, 209);
    }
    if (o != O_LAMP) return C_SPEAK;
    if (a->limit < 0) return Say(a, 184);
    a->prop[O_LAMP] = 1;
    RSpeak(a, 39);
    return a->wasDark ? C_DESCRIBE : C_HINTCHECK;
  case 8:
    if (o == O_LAMP) {
      a->prop[O_LAMP] = 0;
      RSpeak(a, 40);
      if (!CanSee(a)) RSpeak(a, 16);
      return C_HINTCHECK;
    }
    if (o == O_DRAGON || o == 37) return Say(a, 146);
    if (o == O_URN) {
      a->prop[O_URN] /= 2;
      return Say(a, 210);
    }
    return C_SPEAK;
  case 9: return ActionWave(a);
  case 12: return DoAttack(a);
  case 13: return ActionPour(a);
  case 14:
    if (o == O_FOOD) {
      DestroyObj(a, O_FOOD);
      return Say(a, 72);
    }
    if (InList(o, {8, 11, 14, 15, 17, 31, 33, 35, 41})) return Say(a, 71);
    return C_SPEAK;
  case 15: return ActionDrink(a);
  case 16:
    if (o == O_LAMP) return C_SPEAK;
    if (o == O_URN && a->prop[O_URN] == 2) {
      DestroyObj(a, O_URN);
      MoveThisThere(a, O_AMBER, a->loc);
      if (a->prop[O_AMBER] < 0) a->tally--;
      a->prop[O_AMBER] = 1;
      MoveThisThere(a, O_CAVITY, a->loc);
      return Say(a, 216);
    }
    return Say(a, 76);
  case 17: return ActionThrow(a);
  case 19: case 20: {
    Plongh s = a->speak;
    if (At(a, o) || (Liq(a) == o && o != 0 && At(a, O_BOTTLE)) || (o != 0 && o == LiqLoc(a, a->loc)) ||
        (o == O_DWARF && AtDwarf(a, a->loc) > 0))
      s = 94;
    if (a->closed) s = 138;
    if (Toting(a, o)) s = 24;
    return Say(a, s);
  }
  case 21: return ActionFeed(a);
  case 22: return DoFill(a);
  case 23: return ActionBlast(a);
  case 27: return o ? ActionRead(a) : VerbAlone(a);
  case 28:
    if (o == O_MIRROR) {
      if (!a->closed) return Say(a, 148);
      RSpeak(a, 197);
      return C_DWARF_END;
    }
    if (o == O_VASE && a->prop[O_VASE] == 0) {
      if (Toting(a, O_VASE)) DropThisHere(a, O_VASE, a->loc);
      a->prop[O_VASE] = 2;
      a->fixed[O_VASE] = -1;
      return Say(a, 198);
    }
    return C_SPEAK;
  case 29:
    if (o == O_DWARF && a->closed) {
      RSpeak(a, 199);
      return C_DWARF_END;
    }
    return C_SPEAK;
  case 32: return ActionCross(a);
  case 34: return ActionSleeper(a);
  default: return C_SPEAK;
  }
}

static int
Continuation4000(Adv *a)
{
  if (a->K < 1 || a->K > 34) Fatal(ERR_VERB_A);
  a->verb = a->K;
  a->speak = a->actSpeak[a->verb];
  if (a->WD2[0]) return a->verb == 3 ? ActionSay(a) : C_SECOND_WORD;
  if (a->verb == 3) return Ask(a);
  if (a->obj != 0) return C_VERB_OBJ2;
  return VerbAlone(a);
}

static int
Continuation5000(Adv *a)
{
  Plongh K = a->K;
  a->obj = K;
  if (!Here(a, K)) {
    MVBool accepted = 0;
    if (K == O_GRATE && (a->loc == 1 || a->loc == 4 || a->loc == 7)) {
      a->K = 63;
      return C_MOTION;
    }
    if (K == O_GRATE && a->loc >= 10 && a->loc <= 14) {
      a->K = 64;
      return C_MOTION;
    }
    if ((K == O_DWARF && AtDwarf(a, a->loc) > 0) || (K == Liq(a) && Here(a, O_BOTTLE)) ||
        K == LiqLoc(a, a->loc))
      accepted = 1;
    if (!accepted && K == O_OIL && Here(a, O_URN) && a->prop[O_URN] != 0) {
      a->obj = O_URN;
      accepted = 1;
    }
    if (!accepted && K == O_PLANT && At(a, O_PLANT2) && a->prop[O_PLANT2] != 0) {
      a->obj = O_PLANT2;
      accepted = 1;
    }
    if (!accepted && K == O_ROD && Here(a, O_ROD2)) {
      a->obj = O_ROD2;
      accepted = 1;
    }
    if (!accepted && K == O_KNIFE && a->loc == a->knifeLoc) {
      a->knifeLoc = -1;
      RSpeak(a, 116);
      return C_HINTCHECK;
    }
    if (!accepted && !((a->verb == 19 || a->verb == 20) && a->WD2[0] == '\0')) {
      a->stringParm = a->WD1;
      RSpeak(a, 256);
      return C_HINTCHECK;
    }
  }
  if (a->WD2[0]) return C_SECOND_WORD;
  if (a->verb != 0) return C_VERB_OBJ2;
  a->stringParm = a->WD1;
  RSpeak(a, 255);
  return C_HINTTEST;
}

static int
Continuation4090(Adv *a)
{
  if (a->verb < 1 || a->verb > 34) Fatal(ERR_VERB_B);
  return VerbWithObject(a);
}

/* ---- Crossing guarded by object 33 ------------------------------------------------------------------ */

static int
Crossing303(Adv *a)
{
  if (a->prop[O_TROLL] == 1) {
    PSpeak(a, O_TROLL, 1);
    a->prop[O_TROLL] = 0;
    DestroyObj(a, O_TROLL2);
    DestroyObj(a, O_TROLL2 + N_OBJ);
    MoveThisThere(a, O_TROLL, a->placeStart[O_TROLL]);
    MoveThisThere(a, O_TROLL + N_OBJ, a->fixStart[O_TROLL]);
    Juggle(a, O_CHASM);
    a->newLoc = a->loc;
    return C_HINTCHECK;
  }
  a->newLoc = PlayLoc(a->placeStart[O_TROLL] + a->fixStart[O_TROLL] - a->loc);
  if (a->prop[O_TROLL] == 0) a->prop[O_TROLL] = 1;
  if (!Toting(a, O_BEAR)) return C_MOVE;
  RSpeak(a, 162);
  a->prop[O_CHASM] = 1;
  a->prop[O_TROLL] = 2;
  DropThisHere(a, O_BEAR, a->newLoc);
  a->fixed[O_BEAR] = -1;
  a->prop[O_BEAR] = 3;
  a->olderLoc = a->newLoc;
  a->newLoc = 0;
  return C_MOVE;
}

/* ---- The turn ------------------------------------------------------------------------------------- */

static Plongh
WordValue(Adv *a, const char *w)
{
  return w[0] ? Vocab(a, w, -1) : -1;
}

static int
ProcessWord(Adv *a)
{
  Plongh v = Vocab(a, a->WD1, -1);
  if (v < 0) {
    a->stringParm = a->WD1;
    RSpeak(a, 254);
    return C_HINTTEST;
  }
  a->K = v % 1000;
  switch (v / 1000) {
  case 0: return C_MOTION;
  case 1: a->I = C_OBJECT; return C_ACTION;
  case 2: a->I = C_VERB; return C_ACTION;
  case 3: RSpeak(a, a->K); return C_HINTCHECK;
  default: Fatal(ERR_WORD_TYPE);
  }
}

static void
SecondBecomesFirst(Adv *a)
{
  memmove(a->WD1, a->WD2, sizeof a->WD1);
  a->WD2[0] = '\0';
}

/* The cave begins to close. */
static void
StartClosing(Adv *a)
{
  a->prop[O_GRATE] = a->prop[O_FISSURE] = 0;
  for (int i = 1; i <= 6; i++) {
    a->seenByDwarf[i] = 0;
    a->dwarfLoc[i] = 0;
  }
  DestroyObj(a, O_TROLL);
  DestroyObj(a, O_TROLL + N_OBJ);
  MoveThisThere(a, O_TROLL2, a->placeStart[O_TROLL]);
  MoveThisThere(a, O_TROLL2 + N_OBJ, a->fixStart[O_TROLL]);
  Juggle(a, O_CHASM);
  if (a->prop[O_BEAR] != 3) DestroyObj(a, O_BEAR);
  a->prop[O_CHAIN] = a->prop[O_AXE] = 0;
  a->fixed[O_CHAIN] = a->fixed[O_AXE] = 0;
  RSpeak(a, 129);
  a->clock1 = -1;
  a->closing = 1;
}

/* The cave closes: the player wakes in the repository. */
static void
CloseTheCave(Adv *a)
{
  static const Plongh toNE[] = {O_BOTTLE, O_PLANT, O_OYSTER, O_LAMP, O_ROD, O_DWARF};
  for (Plongh o : toNE) {
    a->prop[o] = o == O_BOTTLE ? -2 : -1;
    MoveThisThere(a, o, L_REPO_NE);
  }
  a->objText[O_OYSTER] = 3;
  MoveThisThere(a, O_GRATE, L_REPO_SW);
  MoveThisThere(a, O_SIGN, L_REPO_SW);
  a->objText[O_SIGN]++;
  static const Plongh toSW[] = {O_SNAKE, O_BIRD, O_CAGE, O_ROD2, O_PILLOW};
  for (Plongh o : toSW) {
    a->prop[o] = (o == O_SNAKE || o == O_BIRD) ? -2 : -1;
    MoveThisThere(a, o, L_REPO_SW);
  }
  a->prop[O_MIRROR] = -1;
  MoveThisThere(a, O_MIRROR, L_REPO_NE);
  MoveThisThere(a, O_MIRROR + N_OBJ, L_REPO_SW);
  for (int o = 1; o <= N_OBJ; o++)
    if (Toting(a, o)) DestroyObj(a, o);
  RSpeak(a, 132);
  a->closed = 1;
  a->newLoc = L_REPO_NE;
}

/* The lamp's life for this turn. */
static void
LampTurn(Adv *a)
{
  if (a->prop[O_LAMP] == 1 && a->limit > INT32_MIN) a->limit--;
  if (a->limit > 30) return;
  if (Here(a, O_BATTERY) && a->prop[O_BATTERY] == 0 && Here(a, O_LAMP)) {
    RSpeak(a, 188);
    a->prop[O_BATTERY] = 1;
    if (Toting(a, O_BATTERY)) DropThisHere(a, O_BATTERY, a->loc);
    a->limit += 2500;
    a->lampWarned = 0;
  } else if (a->limit == 0) {
    a->limit = -1;
    a->prop[O_LAMP] = 0;
    if (Here(a, O_LAMP)) RSpeak(a, 184);
  } else if (!a->lampWarned && Here(a, O_LAMP)) {
    a->lampWarned = 1;
    Plongh s = 183;
    if (a->place[O_BATTERY] != 0) s = 187;
    if (a->prop[O_BATTERY] == 1) s = 189;
    RSpeak(a, s);
  }
}

/* One command of one or two words in WD1 and WD2. */
static int
DoFoobarStuffAndMore(Adv *a)
{
  a->foobar = a->foobar < 1 ? 0 : -a->foobar;
  a->turnCount++;
  if (a->turnCount == a->thresh && a->turnIndex >= 1 && a->turnIndex <= a->turnValCount) {
    Speak(a, a->tText[a->turnIndex]);
    a->turnPenalty += a->turnValue[a->turnIndex] / 100000;
    a->turnIndex++;
    a->thresh = a->turnIndex <= a->turnValCount ? a->turnValue[a->turnIndex] % 100000 + 1 : -1;
  }
  if (a->verb == 3) {
    if (a->WD2[0] == '\0') {
      a->I = C_VERB_OBJ;
      return C_ACTION;
    }
    a->verb = 0;
  }
  if (a->tally == 0 && IsDeep(a, a->loc) && a->loc != L_STREAM_33) a->clock1--;
  if (a->clock1 == 0) {
    StartClosing(a);
  } else {
    if (a->clock1 < 0) {
      a->clock2--;
      if (a->clock2 == 0) {
        CloseTheCave(a);
        return C_MOVE;
      }
    }
    LampTurn(a);
  }
  Plongh v1 = WordValue(a, a->WD1), v2 = WordValue(a, a->WD2);
  if (v1 == 3) {
    if (v2 == 14 || v2 == 1021) {
      RSpeak(a, LiqLoc(a, a->loc) == O_WATER ? 70 : 43);
      return C_HINTCHECK;
    }
    if (a->WD2[0]) SecondBecomesFirst(a);
    return ProcessWord(a);
  }
  if ((v1 == 1021 || v1 == 1022) && (v2 == 1024 || v2 == 1009) && At(a, v2 % 1000)) {
    a->verb = 13;
    a->speak = a->actSpeak[13];
    a->obj = v1 % 1000;
    a->I = C_VERB_OBJ;
    return C_ACTION;
  }
  if (v1 == 1004 && v2 == 1008 && Here(a, O_CAGE) && Here(a, O_BIRD)) {
    a->verb = 1;
    a->speak = a->actSpeak[1];
    a->obj = O_BIRD;
    a->I = C_VERB_OBJ;
    return C_ACTION;
  }
  return ProcessWord(a);
}

static int
ActionLoop(Adv *a)
{
  switch (a->I) {
  case C_VERB: return Continuation4000(a);
  case C_VERB_OBJ: return Continuation4090(a);
  case C_OBJECT: return Continuation5000(a);
  case C_BARE_HANDS: return BareHands(a);
  default: Fatal(ERR_CODE);
  }
}

/* Runs steps until the game waits for a line (1) or ends (0). */
static int
RunCode(Adv *a, int code)
{
  for (int guard = 0; guard < 10000; guard++) {
    switch (code) {
    case C_END: return 0;
    case C_WAIT: return 1;
    case C_MOVE: code = DoUsualLoop(a); break;
    case C_ACTION: code = ActionLoop(a); break;
    case C_MOTION: code = MotionVerbStuff(a); break;
    case C_DESCRIBE: code = DoUsualStuff(a); break;
    case C_SPEAK: RSpeak(a, a->speak); code = ClearVerbObjMaybeHint(a); break;
    case C_HINTCHECK: code = ClearVerbObjMaybeHint(a); break;
    case C_HINTTEST: code = MaybeHint(a); break;
    case C_WORD_AGAIN: code = ProcessWord(a); break;
    case C_SECOND_WORD: SecondBecomesFirst(a); code = ProcessWord(a); break;
    case C_ASK: code = Ask(a); break;
    case C_DWARF_END: RSpeak(a, 136); code = ScoreAndEnd(a, 0); break;
    case C_QUIT_Q: RSpeak(a, 22); a->situation = 6; return 1;
    case C_CLOSE_HINT_Q: RSpeak(a, 192); a->situation = 7; return 1;
    case C_BARE_HANDS: RSpeak(a, 49); a->situation = 8; return 1;
    case C_VERB_OBJ2: a->I = C_VERB_OBJ; code = C_ACTION; break;
    case C_DEATH: code = DeadGetOnWithIt(a); break;
    default: Fatal(ERR_CODE);
    }
  }
  Fatal(ERR_CODE); /* a turn that never settles */
}

static MVBool
IsYes(Adv *a, const char *s)
{
  return CaveStrICmp(s, "yes") == 0 || CaveStrICmp(s, "y") == 0 || (s[0] && Vocab(a, s, -1) == YES_WORD);
}

static MVBool
IsNo(Adv *a, const char *s)
{
  return CaveStrICmp(s, "no") == 0 || CaveStrICmp(s, "n") == 0 || (s[0] && Vocab(a, s, -1) == NO_WORD);
}

/* A command line: split into words and played as one turn. */
static int
Command(Adv *a, const char *line)
{
  char buf[1100];
  snprintf(buf, sizeof buf, "%s", line);
  size_t len = strlen(buf);
  if ((unsigned char)buf[0] >= 0x80 && len <= 126 && Vocab(a, buf, -1) == -1) {
    size_t n = 1;
    while (n < len && ((unsigned char)buf[n] & 0xC0) == 0x80) n++;
    if (n < len) {
      memmove(buf + n + 1, buf + n, len - n + 1);
      buf[n] = ' ';
    }
  }
  char words[3][128];
  int count = 0;
  for (char *p = buf; *p;) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    size_t n = strcspn(p, " \t");
    if (count < 3) {
      size_t keep = n > 127 ? 127 : n;
      while (keep > 0 && keep < n && ((unsigned char)p[keep] & 0xC0) == 0x80) keep--;
      memcpy(words[count], p, keep);
      words[count][keep] = '\0';
    }
    count++;
    p += n;
  }
  if (count == 0 || count >= 3) {
    RSpeak(a, 53);
    return 1;
  }
  snprintf(a->WD1, sizeof a->WD1, "%s", words[0]);
  snprintf(a->WD2, sizeof a->WD2, "%s", count == 2 ? words[1] : "");
  return RunCode(a, DoFoobarStuffAndMore(a));
}

static int
PlayLine(Adv *a, const char *input)
{
  char line[1100];
  snprintf(line, sizeof line, "%s", input);
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t'))
    line[--n] = '\0';
  const char *s = line;
  while (*s == ' ' || *s == '\t') s++;
  if (CaveStrICmp(s, "speak English") == 0 || strcmp(s, "说英语") == 0) {
    a->speakEnglish = 1;
    RSpeak(a, 54);
    return 1;
  }
  if (CaveStrICmp(s, "no English") == 0 || strcmp(s, "别说英语") == 0) {
    a->speakEnglish = 0;
    RSpeak(a, 54);
    return 1;
  }
  int sit = a->situation;
  if (sit == 2) return Command(a, s);
  if (sit < 1 || sit > 8) Fatal(ERR_CODE);
  MVBool yes = IsYes(a, s), no = !yes && IsNo(a, s);
  if (!yes && !no) {
    RSpeak(a, 185);
    return 1;
  }
  if (sit == 8) {
    if (yes) return RunCode(a, BareHands(a));
    a->situation = 2;
    return Command(a, s);
  }
  switch (sit) {
  case 1:
    if (yes) {
      a->novice = 1;
      RSpeak(a, 1);
      a->limit = 1000;
    } else {
      a->limit = 330;
    }
    a->situation = 2;
    a->newLoc = L_START;
    return RunCode(a, C_MOVE);
  case 3:
    if (yes) return RunCode(a, Reincarnate(a));
    RSpeak(a, 54);
    return RunCode(a, ScoreAndEnd(a, 0));
  case 4:
    if (yes) {
      a->parms[1] = a->hints[a->hint][2];
      RSpeak(a, 261);
      RSpeak(a, 175);
      a->situation = 5;
      return 1;
    }
    RSpeak(a, 54);
    RoutineCheck(a);
    a->situation = 2;
    return 1;
  case 5:
    if (yes) {
      RSpeak(a, a->hints[a->hint][4]);
      a->hinted[a->hint] = 1;
      if (a->limit > 30) a->limit += 30 * a->hints[a->hint][2];
    } else {
      RSpeak(a, 54);
      a->hinted[a->hint] = 0;
    }
    RoutineCheck(a);
    a->situation = 2;
    return 1;
  case 6:
    RSpeak(a, 54);
    if (yes) return RunCode(a, ScoreAndEnd(a, 1));
    a->situation = 2;
    return RunCode(a, C_HINTCHECK);
  case 7:
    if (yes) RSpeak(a, 193);
    else RSpeak(a, 54);
    a->closeHint = yes;
    a->situation = 2;
    return RunCode(a, C_HINTCHECK);
  }
  return 1;
}

/* ---- The suspend record ---------------------------------------------------------------------------- */

/* The record's layout: pointers to the values in order (null for a place
** holder), and each value's allowed range. */
struct RecordSlot {
  Plongh *p;
  Plongh lo, hi;
};

static const Plongh ANY_LO = -1000000000, ANY_HI = 1000000000;

static int
RecordSlots(Adv *a, RecordSlot *s)
{
  int n = 0;
  auto one = [&](Plongh *p, Plongh lo, Plongh hi) { s[n++] = {p, lo, hi}; };
  auto hole = [&]() { s[n++] = {nullptr, 0, 0}; };
  auto arr = [&](Plongh *base, int count, Plongh lo, Plongh hi) {
    for (int i = 1; i <= count; i++) one(&base[i], lo, hi);
  };
  const Plongh L = N_LOC;
  one(&a->abbNum, 1, 10000); hole(); one(&a->bonus, 0, 135); one(&a->clock1, ANY_LO, 30);
  one(&a->clock2, ANY_LO, 50); one(&a->closed, 0, 1); one(&a->closing, 0, 1);
  one(&a->detailCount, 0, ANY_HI); one(&a->deepFlag, 0, 1000); one(&a->deadDwarfCount, 0, 6);
  one(&a->dwarfTotal, 0, 6); one(&a->foobar, -4, 4); one(&a->holding, 0, N_OBJ); one(&a->westCount, ANY_LO, ANY_HI);
  one(&a->knifeLoc, -1, L); one(&a->limit, -1, ANY_HI); one(&a->LL, ANY_LO, ANY_HI); one(&a->lampWarned, 0, 1);
  one(&a->loc, 0, L); one(&a->newLoc, 0, L); one(&a->deathCount, 0, 5);
  one(&a->obj, 0, N_OBJ + 1); one(&a->olderLoc, 0, L); one(&a->oldLoc, 0, L); one(&a->oldObj, 0, N_OBJ + 1);
  one(&a->panic, 0, 1); one(&a->savePenalty, 0, ANY_HI); hole();
  one(&a->speak, 0, N_MSG); one(&a->tally, 0, 20); one(&a->thresh, -1, ANY_HI); one(&a->turnIndex, 0, N_THRESH + 1);
  one(&a->turnPenalty, 0, ANY_HI); one(&a->turnCount, 0, ANY_HI); one(&a->objText[O_OYSTER], 0, 1000);
  one(&a->verb, 0, 34); hole(); hole(); hole(); one(&a->wasDark, 0, 1); hole(); one(&a->objSound[O_BIRD], 0, 1000);
  one(&a->objText[O_SIGN], 0, 1000); one(&a->closeHint, 0, 1); one(&a->novice, 0, 1); one(&a->situation, 1, 8);
  hole(); hole(); hole();
  arr(a->abb, N_LOC, 0, ANY_HI);
  arr(a->atLoc, N_LOC, 0, 2 * N_OBJ);
  arr(a->dwarfLoc, 6, 0, L);
  arr(a->seenByDwarf, 6, 0, 1);
  arr(a->fixed, N_OBJ, -1, L);
  arr(a->hinted, N_HINTS, 0, 1);
  arr(a->hintLocTime, N_HINTS, 0, ANY_HI);
  arr(a->link, 2 * N_OBJ, 0, 2 * N_OBJ);
  arr(a->oldDwarfLoc, 6, 0, L);
  arr(a->place, N_OBJ, -1, L);
  arr(a->prop, N_OBJ, -1000, 1000);
  return n;
}

Plongh
CaveRecordCheck(const Plongh *values, int count)
{
  const u32 generator = 0x6F63; /* fixed once; suspend and resume share it */
  u32 h = 0;
  for (int i = 0; i < count; i++) {
    u32 v = (u32)values[i];
    for (int bit = 31; bit >= 0; bit--) {
      u32 c = (h >> 16) & 1, b = (v >> bit) & 1;
      h = (h & 0xFFFF) << 1;
      if (c != b) h ^= generator;
    }
  }
  return (Plongh)h;
}

static MVBool
ListsEnd(const Adv *a)
{
  for (int l = 1; l <= N_LOC; l++) {
    Plongh t = a->atLoc[l];
    for (int steps = 0; t != 0; steps++, t = a->link[t])
      if (steps > 2 * N_OBJ) return 0;
  }
  return 1;
}

static int
Suspend(Adv *a, CaveRecordWriteFn write, void *data)
{
  a->savePenalty += 5;
  RecordSlot slots[CAVE_RECORD_VALUES];
  int n = RecordSlots(a, slots);
  Plongh values[CAVE_RECORD_VALUES];
  values[0] = CAVE_RECORD_VERSION;
  for (int i = 0; i < n; i++) values[i + 1] = slots[i].p ? *slots[i].p : 0;
  for (int i = 0; i < CAVE_RECORD_VALUES; i++) write(values[i], i, data);
  write(CaveRecordCheck(values, CAVE_RECORD_VALUES), -1, data);
  return 0;
}

/* Checks and applies a record; 1 when the game goes on. */
static int
Resume(Adv *a, const Plongh *values, int count)
{
  if (count < 1 || values[0] != CAVE_RECORD_VERSION) {
    Plongh v = count < 1 ? 0 : values[0];
    a->parms[1] = v / 10 % 10;
    a->parms[2] = v % 10;
    a->parms[3] = 5;
    a->parms[4] = 2;
    RSpeak(a, 269);
    return 0;
  }
  if (count != CAVE_RECORD_VALUES + 1 || CaveRecordCheck(values, CAVE_RECORD_VALUES) != values[CAVE_RECORD_VALUES]) {
    RSpeak(a, 270);
    return 0;
  }
  /* every value in its range and every list ending; the game is kept as
  ** it was until the whole record proves good */
  RecordSlot slots[CAVE_RECORD_VALUES];
  int n = RecordSlots(a, slots);
  for (int i = 0; i < n; i++)
    if (slots[i].p && (values[i + 1] < slots[i].lo || values[i + 1] > slots[i].hi)) {
      RSpeak(a, 270);
      return 0;
    }
  Adv *backup = new Adv(*a); /* a shallow copy: the texts stay a's */
  for (int i = 0; i < n; i++)
    if (slots[i].p) *slots[i].p = values[i + 1];
  MVBool good = ListsEnd(a) && (a->loc == 0 || a->key[a->loc] != 0);
  for (int i = 1; i <= 6 && good; i++)
    if (a->dwarfLoc[i] != 0 && a->key[a->dwarfLoc[i]] == 0) good = 0;
  if (!good) *a = *backup;
  delete backup;
  if (!good) {
    RSpeak(a, 270);
    return 0;
  }
  /* a new magic word, stored whole so that the word shown is the word typed */
  int which = 0;
  for (int i = 1; i <= a->vocabCount; i++)
    if (a->vocabTable[i][0] && a->vocabTable[i][1] == '\'') {
      which = i;
      break;
    }
  if (which == 0) {
    CaveWriteLine("Ugh!");
    Fatal(ERR_NO_WORD);
  }
  char *word = (char *)malloc(6);
  if (word == nullptr) Fatal(ERR_EOF);
  for (int i = 0; i < 5; i++) word[i] = (char)(RandomMod(26) + 65);
  word[1] = '\'';
  word[5] = '\0';
  free(a->vocabTable[which]);
  a->vocabTable[which] = word;
  a->zzWord = word;
  a->K = 21;
  return 1;
}

/* ---- Entry points ------------------------------------------------------------------------------------ */

int
InitializeCaveAdventure(FILE *initFile, MVBool resuming)
{
  FreeAdventure();
  if (!resuming) CaveWriteLine("Beginning Cave Adventure . . .");
  Adv *a = new (std::nothrow) Adv();
  if (a == nullptr) {
    CaveWriteLine("Not enough memory!");
    return 0;
  }
  theAdventure = a;
  try {
    if (initFile == nullptr) Fatal(ERR_EOF);
    DoInitialization(a, initFile);
    SetUpGame(a);
  } catch (CaveFatal &f) {
    BugReport(f.n);
    CaveWriteLine("Cave initialization failed!");
    FreeAdventure();
    return 0;
  }
  if (!resuming) {
    RSpeak(a, 65);
    a->situation = 1;
  }
  return 1;
}

MVBool
CaveIsRunning(void)
{
  return theAdventure != nullptr;
}

void
CaveAbandon(void)
{
  FreeAdventure();
}

int
DoCaveAdventure(const char *input)
{
  Adv *a = theAdventure;
  if (a == nullptr) return 0;
  int r;
  try {
    r = PlayLine(a, input ? input : "");
  } catch (CaveFatal &f) {
    BugReport(f.n);
    r = 0;
  }
  if (r == 0) FreeAdventure();
  return r;
}

void
CaveSuspend(CaveRecordWriteFn write, void *data)
{
  Adv *a = theAdventure;
  if (a == nullptr) return;
  CaveWriteLine("(Suspended)");
  Suspend(a, write, data);
  FreeAdventure();
}

int
CaveResume(const Plongh *values, int count)
{
  Adv *a = theAdventure;
  if (a == nullptr) return 0;
  int r;
  try {
    r = Resume(a, values, count) ? RunCode(a, C_MOTION) : -1;
  } catch (CaveFatal &f) {
    BugReport(f.n);
    r = 0;
  }
  if (r <= 0) FreeAdventure();
  return r;
}

Plongh
CaveAsk(int what, int index)
{
  Adv *a = theAdventure;
  if (a == nullptr) return 0;
  MVBool objOk = index >= 1 && index <= N_OBJ;
  switch (what) {
  case CAVE_Q_LOC: return a->loc;
  case CAVE_Q_SCORE: TellTheScore(a, -1); return a->score;
  case CAVE_Q_MAX_SCORE: TellTheScore(a, -1); return a->maxScore;
  case CAVE_Q_TURNS: return a->turnCount;
  case CAVE_Q_DEATHS: return a->deathCount;
  case CAVE_Q_SITUATION: return a->situation;
  case CAVE_Q_PLACE: return objOk ? a->place[index] : 0;
  case CAVE_Q_PROP: return objOk ? a->prop[index] : 0;
  case CAVE_Q_DWARF_LOC: return index >= 1 && index <= 6 ? a->dwarfLoc[index] : 0;
  case CAVE_Q_HOLDING: return a->holding;
  case CAVE_Q_CLOSED: return a->closed ? 2 : a->closing ? 1 : 0;
  case CAVE_Q_LOCATIONS: {
    int n = 0;
    for (int l = 1; l <= N_LOC; l++) n += a->locText[l] != 0;
    return n;
  }
  case CAVE_Q_OBJECTS: {
    int n = 0;
    for (int o = 1; o <= N_OBJ; o++) n += a->pText[o] != 0;
    return n;
  }
  case CAVE_Q_MESSAGES: {
    int n = 0;
    for (int m = 1; m <= N_MSG; m++) n += a->rText[m] != 0;
    return n;
  }
  case CAVE_Q_WORDS: return a->vocabCount;
  case CAVE_Q_TRAVEL: return a->travelOptCount;
  case CAVE_Q_CLASSES: return a->classCount;
  case CAVE_Q_HINTS: {
    int n = 0;
    for (int h = 1; h <= N_HINTS; h++) n += a->hints[h][3] != 0;
    return n;
  }
  case CAVE_Q_THRESHOLDS: return a->turnValCount;
  case CAVE_Q_LINES: return a->linesUsed - 1;
  default: return 0;
  }
}

/* ---- Roles the data must fill ----------------------------------------------------------------------- */

static const Plongh roleLocations[] = {1, 3, 8, 15, 18, 19, 27, 33, 44, 61, 64, 105, 108, 114, 115, 116, 140};
static const Plongh roleObjects[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                     23, 24, 25, 28, 31, 32, 33, 34, 35, 36, 37, 38, 39, 41, 42, 43, 44, 45, 49,
                                     50, 54, 55, 56, 57, 58, 59, 60, 61, 62, 64, 65, 66, 67, 68};
static const Plongh roleMessages[] = {
  1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 35, 36, 37,
  38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 52, 53, 54, 55, 57, 58, 59, 61, 65, 70, 71, 72, 74, 76, 77, 78,
  80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 94, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108,
  110, 111, 112, 113, 114, 115, 116, 117, 120, 121, 122, 123, 124, 125, 127, 128, 129, 130, 131, 132, 133, 134,
  135, 136, 137, 138, 140, 141, 143, 144, 145, 146, 148, 149, 150, 151, 152, 154, 156, 157, 158, 159, 162, 163,
  164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 175, 182, 183, 184, 185, 186, 187, 188, 189, 190, 192, 193,
  196, 197, 198, 199, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219,
  220, 221, 222, 223, 224, 225, 226, 227, 228, 238, 239, 240, 241, 242, 250, 251, 252, 253, 254, 255, 256, 257,
  258, 259, 261, 262, 263, 264, 265, 269, 270, 274};
static const Plongh roleWords[] = {8, 21, 57, 67, 2025, 3001, 3002, 3003, 3004, YES_WORD, NO_WORD};

int
CaveListMissingRoles(void)
{
  Adv *a = theAdventure;
  if (a == nullptr) return 0;
  int missing = 0;
  char buf[96];
  auto report = [&](const char *what, Plongh n) {
    snprintf(buf, sizeof buf, "%s %ld", what, (long)n);
    CaveWriteLine(buf);
    missing++;
  };
  for (Plongh l : roleLocations)
    if (a->locText[l] == 0 || a->key[l] == 0) report("location", l);
  for (Plongh o : roleObjects)
    if (a->pText[o] == 0) report("object", o);
  for (Plongh m : roleMessages)
    if (a->rText[m] == 0) report("message", m);
  for (Plongh h = 1; h <= 10; h++)
    if (a->hints[h][3] == 0 || a->hints[h][4] == 0) report("hint", h);
  for (Plongh w : roleWords) {
    MVBool found = 0;
    for (int i = 1; i <= a->vocabCount; i++) found |= a->kTab[i] == w;
    if (!found) report("word", w);
  }
  if (a->zzWord == nullptr) report("magic word", 0);
  if (a->classCount == 0) report("score classes", 0);
  if (a->turnValCount == 0) report("turn thresholds", 0);
  return missing;
}
