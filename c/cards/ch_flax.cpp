/*
** ch_flax.cpp: the flexible flashcard stack document.
**
** A stack file is outside input: any text may arrive. The load pass
** (FlaxNormalizeAndGetOwnerRewardEtc) reads it with expat and writes the
** normalised stack document that every other operation works on by byte
** positions. The study window (ch_flasp) owns that document.
**
** What the normalised form guarantees, and the line-based operations rely on:
**   - every card begins a line with "<card " (a card tag without attributes
**     is written "<card >");
**   - `stack`, `card`, `question`, `answer`, `menu`, `right`, `wrong` and
**     `history` are always written as a start and an end tag, so a card
**     written by hand as one empty tag still has its "</card>" and a pass
**     that replaces a field never writes an unbalanced tag;
**   - the `stack` end tag stands at the start of a line of its own: the
**     back of the stack, even when a comment follows it.
** Empty `event` tags stay empty tags through every pass.
**
** Each pass creates one expat parser for UTF-8 whatever the declaration
** says (the opening code turns a UTF-16 file into UTF-8 first) and feeds it
** the text one line at a time, whole whatever its length. The default
** handler (not the expanding one) receives raw text, so entity references
** and CDATA markers come back exactly as they stand.
*/
#include "cards/ch_flax.h"

#include <expat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "cards/ch_cards_int.h"
#include "text/ch_file.h"
#include "text/ch_w.h"

#define FLAX_MAX_DEPTH 99 /* deeper elements are taken as not empty */

static std::string lastMessages;
static MVBool stopEndTagWarning;

/* ---- Documents as strings -------------------------------------------------- */

std::string
CardsDocBytes(Wenjian *w, WjPos from, WjPos to)
{
  std::string s;
  if (w == nullptr || WjText(w) == nullptr) return s;
  Twxt *t = WjText(w);
  WjPos n = TwxtNBytes(t);
  if (to < 0 || to > n) to = n;
  if (from < 0) from = 0;
  if (from >= to) return s;
  WjPos keep = TwxtGetPos(t);
  s.resize((size_t)(to - from) + 1); /* the reader terminates what it read */
  if (TwxtSetPos(t, from) == MV_OK) {
    WjPos got = TwxtRead(t, s.data(), to - from, to - from + 1);
    s.resize(got < 0 ? 0 : (size_t)got);
  } else {
    s.clear();
  }
  TwxtSetPos(t, keep);
  return s;
}

MVStatus
CardsDocSetText(Wenjian *w, const std::string &s)
{
  MVStatus st = WjWipe(w);
  if (st != MV_OK) return st;
  if (s.empty()) return MV_OK;
  return WjAppend(w, s.data(), (WjPos)s.size());
}

Wenjian *
CardsDocFromString(const std::string &s)
{
  Wenjian *w = WjTemp();
  if (w == nullptr) return nullptr;
  if (!s.empty() && WjAppend(w, s.data(), (WjPos)s.size()) != MV_OK) {
    WjFree(w);
    return nullptr;
  }
  return w;
}

void
CardsShowMessages(MessageList *m)
{
  if (m == nullptr || m->w == nullptr) return;
  lastMessages = CardsDocBytes(m->w);
  Wenjian *win = OpenUntitledFileWindow();
  if (win != nullptr) {
    WjSetTitle(win, "Message");
    WjAppend(win, lastMessages.data(), (WjPos)lastMessages.size());
  } else {
    /* no window can be opened: the report still reaches the user */
    SorryGenericError2("Message", lastMessages.c_str());
  }
  WjFree(m->w);
  m->w = nullptr;
  m->count = 0;
}

const char *
FlaxLastMessages(void)
{
  return lastMessages.c_str();
}

void
FlaxClearLastMessages(void)
{
  lastMessages.clear();
}

/* ---- Small text helpers ------------------------------------------------------ */

static bool
StartsWith(const std::string &s, size_t at, const char *p)
{
  size_t n = strlen(p);
  return s.size() >= at + n && s.compare(at, n, p) == 0;
}

static void
EnsureNewline(std::string &s)
{
  if (!s.empty() && s.back() != '\n') s += '\n';
}

/* The attribute rule: single quotes and the five entities. */
static void
AppendEscaped(std::string &out, const char *v)
{
  for (; *v; v++) {
    switch (*v) {
    case '"': out += "&quot;"; break;
    case '&': out += "&amp;"; break;
    case '\'': out += "&apos;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: out += *v;
    }
  }
}

static void
AppendAtt(std::string &out, const char *name, const char *value)
{
  out += ' ';
  out += name;
  out += "='";
  AppendEscaped(out, value);
  out += '\'';
}

static const char *
FindAtt(const XML_Char **atts, const char *name)
{
  for (int i = 0; atts[i] != nullptr; i += 2)
    if (strcmp(atts[i], name) == 0) return atts[i + 1];
  return nullptr;
}

/* The history tag's attributes in their one order, score, trials, recent,
** then any others as the old tag had them. Each of the three comes from the
** card when it gives one (every one with all), else from the old tag (which
** may be null). */
static void
AppendHistoryAtts(std::string &out, const FlaxCardData *card, bool all, const XML_Char **old)
{
  static const char *const names[3] = {"score", "trials", "recent"};
  char score[16], trials[16];
  const char *given[3] = {nullptr, nullptr, nullptr};
  if (card != nullptr) {
    snprintf(score, sizeof score, "%u", card->score);
    snprintf(trials, sizeof trials, "%u", card->trials);
    if (all || card->score != 0 || card->scoreIsSet) given[0] = score;
    if (all || card->trials != 0) given[1] = trials;
    if (all || card->recentHistory[0] != '\0') given[2] = card->recentHistory;
  }
  for (int k = 0; k < 3; k++) {
    const char *v = given[k] ? given[k] : old ? FindAtt(old, names[k]) : nullptr;
    if (v != nullptr) AppendAtt(out, names[k], v);
  }
  for (int i = 0; old && old[i]; i += 2) {
    int k = 0;
    while (k < 3 && strcmp(old[i], names[k]) != 0) k++;
    if (k == 3) AppendAtt(out, old[i], old[i + 1]);
  }
}

static u32
ReadUnsigned(const char *s)
{
  if (s == nullptr) return 0;
  unsigned long v = strtoul(s, nullptr, 10);
  return v > 0xFFFFFFFFul ? 0xFFFFFFFFu : (u32)v;
}

static void
CopyBounded(char *dst, size_t size, const char *src)
{
  if (size == 0) return;
  size_t n = strlen(src);
  if (n >= size) n = size - 1;
  /* never end inside a character */
  while (n > 0 && n < strlen(src) && ((unsigned char)src[n] & 0xC0) == 0x80) n--;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

/* Appends the content of a CDATA section. A "<" that begins "</card>",
** "<card " or "</stack" closes the section and opens another right after
** it, so that the text reads back the same while no line of the stack shows
** a card or stack tag that is not one. */
static void
AppendCdataContent(std::string &out, const char *s, size_t len)
{
  for (size_t i = 0; i < len; i++) {
    out += s[i];
    if (s[i] != '<') continue;
    size_t left = len - i - 1;
    const char *next = s + i + 1;
    if ((left >= 6 && memcmp(next, "/card>", 6) == 0) || (left >= 5 && memcmp(next, "card ", 5) == 0) ||
        (left >= 6 && memcmp(next, "/stack", 6) == 0))
      out += "]]><![CDATA[";
  }
}

/* Elements the normalised form always writes as a start and an end tag. */
static bool
AlwaysPaired(const char *name)
{
  static const char *const names[] = {"stack", "card", "question", "answer", "menu", "right", "wrong", "history"};
  for (const char *n : names)
    if (strcmp(n, name) == 0) return true;
  return false;
}

static bool
IsStudyHanzi(ZiNum z)
{
  return (z >= 0x4E00 && z <= 0x9FA5) || (z >= 0x3400 && z <= 0x4DBF);
}

/* ---- The common pass ---------------------------------------------------------- */

typedef struct FlaxPass {
  XML_Parser parser;
  MVStatus status;
  MessageList msgs;
  std::string out;
  int depth;
  bool emptySlash[FLAX_MAX_DEPTH + 1];
  bool checkingEmptySlash;
} FlaxPass;

/* Called by every start handler: the element's depth and whether its start
** tag was written as an empty tag. */
static bool
PassStartIsEmpty(FlaxPass *p)
{
  p->depth++;
  if (p->depth > FLAX_MAX_DEPTH) return false;
  p->emptySlash[p->depth] = false;
  p->checkingEmptySlash = true;
  XML_DefaultCurrent(p->parser);
  p->checkingEmptySlash = false;
  return p->emptySlash[p->depth];
}

/* Called by every end handler: whether the element was an empty tag. */
static bool
PassEndWasEmpty(FlaxPass *p)
{
  bool empty = p->depth >= 1 && p->depth <= FLAX_MAX_DEPTH && p->emptySlash[p->depth];
  p->depth--;
  return empty;
}

/* True when the default handler only had to look at a start tag. */
static bool
PassCheckDefault(FlaxPass *p, const XML_Char *s, int len)
{
  if (!p->checkingEmptySlash) return false;
  if (p->depth >= 1 && p->depth <= FLAX_MAX_DEPTH)
    p->emptySlash[p->depth] = len >= 2 && s[len - 2] == '/' && s[len - 1] == '>';
  return true;
}

static void
WriteStartTag(std::string &out, const XML_Char *name, const XML_Char **atts, bool empty)
{
  out += '<';
  out += name;
  for (int i = 0; atts[i] != nullptr; i += 2) AppendAtt(out, atts[i], atts[i + 1]);
  out += empty ? "/>" : ">";
}

static void
WriteEndTag(std::string &out, const XML_Char *name)
{
  out += "</";
  out += name;
  out += '>';
}

/* Feeds text to the parser line by line, then the final call. On a parse
** error the failing line and expat's message go to the pass's list. */
static void
PassFeed(FlaxPass *p, const std::string &text)
{
  size_t at = 0;
  std::string line;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    line.assign(text, at, end - at);
    at = end;
    if (XML_Parse(p->parser, line.data(), (int)line.size(), 0) == XML_STATUS_ERROR) goto failed;
  }
  if (XML_Parse(p->parser, "", 0, 1) == XML_STATUS_ERROR) goto failed;
  return;
failed:
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  MessageListAppend(&p->msgs, line.c_str());
  MessageListPrintF(&p->msgs, "XML parse error at line %d: %s", (int)XML_GetCurrentLineNumber(p->parser),
                    XML_ErrorString(XML_GetErrorCode(p->parser)));
  p->status = MV_ERR_PARAM;
}

/* Runs one pass over text with the handlers; the pass record's user data is
** the record itself (the first member of each pass's record). */
static MVStatus
PassRun(FlaxPass *p, void *userData, const std::string &text, XML_StartElementHandler start,
        XML_EndElementHandler end, XML_DefaultHandler dflt, bool dropCdataMarkers)
{
  p->parser = XML_ParserCreate("UTF-8");
  if (p->parser == nullptr) {
    SorryGenericError("Couldn't allocate memory for XML parser");
    return MV_ERR_MEM_FULL;
  }
  XML_SetUserData(p->parser, userData);
  XML_SetElementHandler(p->parser, start, end);
  XML_SetDefaultHandler(p->parser, dflt);
  if (dropCdataMarkers)
    XML_SetCdataSectionHandler(
        p->parser, [](void *) {}, [](void *) {});
  p->status = MV_OK;
  PassFeed(p, text);
  XML_ParserFree(p->parser);
  p->parser = nullptr;
  if (p->msgs.w != nullptr) CardsShowMessages(&p->msgs);
  return p->status;
}

/* The bytes of the card at pos: [pos, *end). The end follows "</card>" and
** the newline after it. Blank lines before the card (a stack written by
** hand may keep its cards apart) belong to the range. Not found before the
** next card or the end of the document: a warning naming the operation,
** and false. */
static bool
CardRange(const std::string &text, WjPos pos, size_t *end, const char *op)
{
  size_t at = (size_t)pos;
  bool first = true;
  if (pos < 0 || at > text.size()) goto missing;
  while (at < text.size()) {
    size_t blank = text.find_first_not_of(" \t\r", at);
    if (blank == std::string::npos || text[blank] != '\n') break;
    at = blank + 1;
  }
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t lineEnd = nl == std::string::npos ? text.size() : nl + 1;
    if (!first && StartsWith(text, at, "<card ")) break;
    size_t tag = text.find("</card>", at);
    if (tag != std::string::npos && tag < lineEnd) {
      size_t e = tag + 7;
      if (e < text.size() && text[e] == '\n') e++;
      *end = e;
      return true;
    }
    first = false;
    at = lineEnd;
  }
missing:
  char msg[80];
  snprintf(msg, sizeof msg, "End tag not found in %s", op);
  ReallySorryGenericWarning(msg, &stopEndTagWarning);
  return false;
}

/* ---- Load pass ------------------------------------------------------------------ */

typedef struct XML_NormalizeData {
  FlaxPass pass;
  u32 cardCount;
  u32 *categories;
  int nCategories;
  char *owner, *reward;
  size_t bufSize;
  u32 totalScore;
  WjPos firstCardPos;
  RandomHanziList *rh;
  bool inQuestion;
  bool inCdata;
  bool stackSeen;
  /* the removal of histories runs the same writer */
  bool removingHistory;
  bool inHistory;
  bool skipNewline;
} XML_NormalizeData;

static void
NormStart(void *ud, const XML_Char *name, const XML_Char **atts)
{
  XML_NormalizeData *d = (XML_NormalizeData *)ud;
  std::string &out = d->pass.out;
  bool empty = PassStartIsEmpty(&d->pass);
  if (d->inHistory) return;
  if (d->removingHistory && strcmp(name, "history") == 0) {
    d->inHistory = true;
    if (!out.empty() && out.back() == '\t') out.pop_back();
    return;
  }
  if (strcmp(name, "card") == 0) {
    EnsureNewline(out);
    d->cardCount++;
    if (d->cardCount == 1) d->firstCardPos = (WjPos)out.size();
    if (d->categories && d->nCategories > 0) d->categories[0]++;
  } else if (strcmp(name, "stack") == 0) {
    d->stackSeen = true;
    const char *o = FindAtt(atts, "owner"), *r = FindAtt(atts, "reward");
    if (d->owner && o) CopyBounded(d->owner, d->bufSize, o);
    if (d->reward && r) CopyBounded(d->reward, d->bufSize, r);
    if (d->owner && d->owner[0] == '\0') CopyBounded(d->owner, d->bufSize, "Anonymous");
    if (d->reward && d->reward[0] == '\0') CopyBounded(d->reward, d->bufSize, "points");
  } else if (strcmp(name, "history") == 0) {
    u32 score = ReadUnsigned(FindAtt(atts, "score"));
    d->totalScore += score;
    if (d->categories && d->nCategories > 0) {
      if (d->categories[0] > 0) d->categories[0]--;
      if (score < (u32)d->nCategories) d->categories[score]++;
    }
  } else if (strcmp(name, "question") == 0) {
    d->inQuestion = true;
  }
  if (strcmp(name, "card") == 0 && atts[0] == nullptr) {
    out += "<card >"; /* every card line begins with "<card " */
    return;
  }
  if (strcmp(name, "history") == 0) { /* its attributes in their one order */
    out += "<history";
    AppendHistoryAtts(out, nullptr, false, atts);
    out += empty && !AlwaysPaired(name) ? "/>" : ">";
    return;
  }
  WriteStartTag(out, name, atts, empty && !AlwaysPaired(name));
}

static void
NormEnd(void *ud, const XML_Char *name)
{
  XML_NormalizeData *d = (XML_NormalizeData *)ud;
  std::string &out = d->pass.out;
  bool empty = PassEndWasEmpty(&d->pass);
  if (d->inHistory) {
    if (strcmp(name, "history") == 0) {
      d->inHistory = false;
      d->skipNewline = true;
    }
    return;
  }
  if (strcmp(name, "question") == 0) d->inQuestion = false;
  if (strcmp(name, "stack") == 0) {
    EnsureNewline(out);
    if (d->cardCount == 0) d->firstCardPos = (WjPos)out.size();
  }
  if (!empty || AlwaysPaired(name)) WriteEndTag(out, name);
}

static void
CollectHanzi(RandomHanziList *rh, const char *s, int len)
{
  int i = 0;
  while (i < len && rh->count < FLAX_RANDOM_HANZI) {
    unsigned char c = (unsigned char)s[i];
    ZiNum z = 0;
    int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + n > len) break;
    if (n == 1) z = c;
    else {
      z = c & (0x7F >> n);
      for (int k = 1; k < n; k++) z = (z << 6) | ((unsigned char)s[i + k] & 0x3F);
    }
    i += n;
    if (!IsStudyHanzi(z)) continue;
    bool seen = false;
    for (u32 k = 0; k < rh->count && !seen; k++) seen = rh->zinArray[k] == z;
    if (!seen) rh->zinArray[rh->count++] = z;
  }
}

static void
NormDefault(void *ud, const XML_Char *s, int len)
{
  XML_NormalizeData *d = (XML_NormalizeData *)ud;
  if (PassCheckDefault(&d->pass, s, len)) return;
  if (d->inHistory) return;
  if (d->skipNewline) {
    d->skipNewline = false;
    if (len == 1 && s[0] == '\n') return;
  }
  if (len == 9 && memcmp(s, "<![CDATA[", 9) == 0) d->inCdata = true;
  else if (len == 3 && memcmp(s, "]]>", 3) == 0) d->inCdata = false;
  else if (d->inCdata) {
    AppendCdataContent(d->pass.out, s, (size_t)len);
    if (d->inQuestion && d->rh) CollectHanzi(d->rh, s, len);
    return;
  }
  d->pass.out.append(s, (size_t)len);
  if (d->inQuestion && d->rh) CollectHanzi(d->rh, s, len);
}

MVStatus
FlaxNormalizeAndGetOwnerRewardEtc(Wenjian *wIn, Wenjian *wOut, u32 *cardCount, u32 *categories, int nCategories,
                                  char *owner, char *reward, size_t bufSize, u32 *totalScore, WjPos *firstCardPos,
                                  RandomHanziList *rh)
{
  XML_NormalizeData *d = new XML_NormalizeData();
  d->categories = categories;
  d->nCategories = nCategories;
  d->owner = owner;
  d->reward = reward;
  d->bufSize = bufSize;
  d->firstCardPos = WJPOS_NONE;
  d->rh = rh;
  MVStatus st = PassRun(&d->pass, d, CardsDocBytes(wIn), NormStart, NormEnd, NormDefault, false);
  if (st == MV_OK && (!d->stackSeen || d->firstCardPos == WJPOS_NONE)) st = MV_ERR_PARAM;
  if (st == MV_OK && !d->pass.out.empty() && WjAppend(wOut, d->pass.out.data(), (WjPos)d->pass.out.size()) != MV_OK)
    st = MV_ERR_WRITE;
  if (cardCount) *cardCount = d->cardCount;
  if (totalScore) *totalScore = d->totalScore;
  if (firstCardPos) *firstCardPos = d->firstCardPos;
  delete d;
  return st;
}

MVStatus
FlaxRemoveHistory(Wenjian *wIn, Wenjian *wOut)
{
  XML_NormalizeData *d = new XML_NormalizeData();
  d->removingHistory = true;
  d->firstCardPos = WJPOS_NONE;
  MVStatus st = PassRun(&d->pass, d, CardsDocBytes(wIn), NormStart, NormEnd, NormDefault, false);
  if (st == MV_OK && !d->pass.out.empty() && WjAppend(wOut, d->pass.out.data(), (WjPos)d->pass.out.size()) != MV_OK)
    st = MV_ERR_WRITE;
  delete d;
  return st;
}

/* ---- Get-card pass ---------------------------------------------------------------- */

typedef struct XML_CardData {
  FlaxPass pass;
  FlaxCardData *card;
  std::string question, answer, menu;
  bool hasQuestion, hasAnswer, hasMenu;
  std::string *target; /* the field being filled, or null */
  std::string writeEl; /* its element name; "right"/"wrong" inside the menu */
  bool wroteHistory;
  const char *eventDate;
} XML_CardData;

static void
GetStart(void *ud, const XML_Char *name, const XML_Char **atts)
{
  XML_CardData *d = (XML_CardData *)ud;
  FlaxCardData *card = d->card;
  bool empty = PassStartIsEmpty(&d->pass);
  if (d->target == nullptr) {
    if (strcmp(name, "card") == 0) {
      const char *t = FindAtt(atts, "type");
      /* the message is shown; the card is still read (its type stays empty) */
      if (t == nullptr) {
        MessageListAppend(&d->pass.msgs, "Card missing type");
      } else {
        CopyBounded(card->type, sizeof card->type, t);
      }
    } else if (strcmp(name, "question") == 0) {
      d->hasQuestion = true;
      d->target = &d->question;
      d->writeEl = name;
    } else if (strcmp(name, "answer") == 0) {
      d->hasAnswer = true;
      d->target = &d->answer;
      d->writeEl = name;
    } else if (strcmp(name, "menu") == 0) {
      d->hasMenu = true;
      d->target = &d->menu;
      d->writeEl = name;
    } else if (strcmp(name, "history") == 0) {
      card->score = ReadUnsigned(FindAtt(atts, "score"));
      card->trials = ReadUnsigned(FindAtt(atts, "trials"));
      const char *r = FindAtt(atts, "recent");
      CopyBounded(card->recentHistory, sizeof card->recentHistory, r ? r : "");
    } else if (strcmp(name, "event") == 0) {
      const char *when = FindAtt(atts, "when");
      if (when) CopyBounded(card->date, sizeof card->date, when);
    }
    return;
  }
  if (d->writeEl == "menu" && (strcmp(name, "right") == 0 || strcmp(name, "wrong") == 0)) {
    EnsureNewline(d->menu);
    d->menu += name[0] == 'r' ? 'y' : 'n';
    d->writeEl = name;
    return;
  }
  if (d->writeEl != "menu") WriteStartTag(*d->target, name, atts, empty);
}

static void
GetEnd(void *ud, const XML_Char *name)
{
  XML_CardData *d = (XML_CardData *)ud;
  bool empty = PassEndWasEmpty(&d->pass);
  if (d->target == nullptr) return;
  if (d->writeEl == name) {
    if (d->writeEl == "right" || d->writeEl == "wrong") d->writeEl = "menu";
    else {
      d->target = nullptr;
      d->writeEl.clear();
    }
    return;
  }
  if (d->writeEl != "menu" && !empty) WriteEndTag(*d->target, name);
}

static void
GetDefault(void *ud, const XML_Char *s, int len)
{
  XML_CardData *d = (XML_CardData *)ud;
  if (PassCheckDefault(&d->pass, s, len)) return;
  if (d->target == nullptr || d->writeEl == "menu") return;
  if (d->target != &d->menu) {
    d->target->append(s, (size_t)len);
    return;
  }
  /* A choice that spans lines keeps its later lines in the menu document as
  ** continuation lines that begin with "+"; the writers join them back. */
  for (int i = 0; i < len; i++) {
    d->menu += s[i];
    if (s[i] == '\n') d->menu += '+';
  }
}

MVStatus
FlaxGetCardDataFromXML(Wenjian *w, WjPos pos, FlaxCardData *card)
{
  std::string text = CardsDocBytes(w);
  size_t end = 0;
  if (!CardRange(text, pos, &end, "FlaxGetCardDataFromXML")) return MV_NOT_OK;
  XML_CardData *d = new XML_CardData();
  d->card = card;
  MVStatus st = PassRun(&d->pass, d, text.substr((size_t)pos, end - (size_t)pos), GetStart, GetEnd, GetDefault, true);
  struct {
    bool has;
    std::string *s;
    Wenjian **w;
  } fields[] = {{d->hasQuestion, &d->question, &card->questionW},
                {d->hasAnswer, &d->answer, &card->answerW},
                {d->hasMenu, &d->menu, &card->menuW}};
  for (auto &f : fields) {
    if (!f.has || st != MV_OK) continue;
    if (*f.w) WjFree(*f.w);
    *f.w = CardsDocFromString(*f.s);
    if (*f.w == nullptr) {
      SorryNoMemory(5301);
      st = MV_ERR_MEM_FULL;
    }
  }
  delete d;
  return st;
}

/* ---- Writers ------------------------------------------------------------------------- */

/* The menu document's choices as right and wrong elements, each on a line
** of its own after two tabs; a line that is neither a choice nor a
** continuation ends the menu. */
static void
AppendMenuChoices(std::string &out, const std::string &menu)
{
  size_t at = 0;
  std::string text;
  char kind = 0;
  auto flush = [&]() {
    if (kind == 0) return;
    const char *el = kind == 'y' ? "right" : "wrong";
    out += "\t\t<";
    out += el;
    out += '>';
    out += text;
    out += "</";
    out += el;
    out += ">\n";
  };
  while (at < menu.size()) {
    size_t nl = menu.find('\n', at);
    size_t end = nl == std::string::npos ? menu.size() : nl;
    char c = menu[at];
    if (c == 'y' || c == 'n') {
      flush();
      kind = c;
      text.assign(menu, at + 1, end - at - 1);
    } else if (c == '+' && kind != 0) {
      text += '\n';
      text.append(menu, at + 1, end - at - 1);
    } else {
      break;
    }
    at = nl == std::string::npos ? menu.size() : nl + 1;
  }
  flush();
}

static void
AppendEvent(std::string &out, const FlaxCardData *card)
{
  out += "<event";
  AppendAtt(out, "when", card->date);
  AppendAtt(out, "what", card->eventWhat ? card->eventWhat : "");
  out += "/>\n";
}

static void
AppendHistory(std::string &out, const FlaxCardData *card)
{
  out += "\t<history";
  AppendHistoryAtts(out, card, true, nullptr);
  out += ">\n\t\t";
  AppendEvent(out, card);
  out += "\t</history>\n";
}

MVStatus
FlaxConvertCardStructToXML(Wenjian *w, FlaxCardData *card)
{
  std::string out;
  if (card->type[0] == '\0') {
    SorryGenericError("No card type in FlaxConvertCardStructToXML");
    strcpy(card->type, "qa");
  }
  out += "<card";
  AppendAtt(out, "type", card->type);
  out += ">\n";
  if (card->questionW) out += "\t<question>" + CardsDocBytes(card->questionW) + "</question>\n";
  if (card->answerW) out += "\t<answer>" + CardsDocBytes(card->answerW) + "</answer>\n";
  if (card->menuW) {
    out += "\t<menu>\n";
    AppendMenuChoices(out, CardsDocBytes(card->menuW));
    out += "\t</menu>\n";
  }
  AppendHistory(out, card);
  out += "</card>\n";
  return WjAppend(w, out.data(), (WjPos)out.size());
}

/* ---- Update-card pass ------------------------------------------------------------------ */

static void
UpdStart(void *ud, const XML_Char *name, const XML_Char **atts)
{
  XML_CardData *d = (XML_CardData *)ud;
  FlaxCardData *card = d->card;
  std::string &out = d->pass.out;
  bool empty = PassStartIsEmpty(&d->pass);
  if (!d->writeEl.empty()) return; /* inside a replaced field */
  if (strcmp(name, "card") == 0) {
    out += "<card";
    bool wroteType = card->type[0] != '\0';
    if (wroteType) AppendAtt(out, "type", card->type);
    for (int i = 0; atts[i]; i += 2)
      if (!wroteType || strcmp(atts[i], "type") != 0) AppendAtt(out, atts[i], atts[i + 1]);
    out += ">";
  } else if (strcmp(name, "history") == 0) {
    const char *stored = FindAtt(atts, "score");
    if (stored != nullptr) card->oldScore = ReadUnsigned(stored);
    out += "<history";
    AppendHistoryAtts(out, card, false, atts);
    out += ">";
    d->wroteHistory = true;
  } else if ((strcmp(name, "question") == 0 && card->questionW) || (strcmp(name, "answer") == 0 && card->answerW)) {
    WriteStartTag(out, name, atts, false);
    out += CardsDocBytes(name[0] == 'q' ? card->questionW : card->answerW);
    d->writeEl = name;
  } else if (strcmp(name, "menu") == 0 && card->menuW) {
    WriteStartTag(out, name, atts, false);
    out += '\n';
    AppendMenuChoices(out, CardsDocBytes(card->menuW));
    out += '\t';
    d->writeEl = name;
  } else {
    WriteStartTag(out, name, atts, empty && !AlwaysPaired(name));
  }
}

static void
UpdEnd(void *ud, const XML_Char *name)
{
  XML_CardData *d = (XML_CardData *)ud;
  std::string &out = d->pass.out;
  bool empty = PassEndWasEmpty(&d->pass);
  if (!d->writeEl.empty()) {
    if (d->writeEl != name) return;
    d->writeEl.clear();
    WriteEndTag(out, name);
    return;
  }
  if (strcmp(name, "history") == 0) {
    out += '\t';
    AppendEvent(out, d->card);
    out += '\t';
  } else if (strcmp(name, "card") == 0 && !d->wroteHistory) {
    EnsureNewline(out);
    AppendHistory(out, d->card);
  }
  if (!empty || AlwaysPaired(name)) WriteEndTag(out, name);
}

static void
UpdDefault(void *ud, const XML_Char *s, int len)
{
  XML_CardData *d = (XML_CardData *)ud;
  if (PassCheckDefault(&d->pass, s, len)) return;
  if (d->writeEl.empty()) d->pass.out.append(s, (size_t)len);
}

MVStatus
FlaxUpdateCard(Wenjian *w, WjPos pos, Wenjian *wOut, FlaxCardData *card)
{
  std::string text = CardsDocBytes(w);
  size_t end = 0;
  if (!CardRange(text, pos, &end, "FlaxUpdateCard")) return MV_NOT_OK;
  XML_CardData *d = new XML_CardData();
  d->card = card;
  MVStatus st = PassRun(&d->pass, d, text.substr((size_t)pos, end - (size_t)pos), UpdStart, UpdEnd, UpdDefault, false);
  if (st == MV_OK) {
    EnsureNewline(d->pass.out);
    st = WjAppend(wOut, d->pass.out.data(), (WjPos)d->pass.out.size());
  }
  delete d;
  return st;
}

/* ---- Extracting questions ---------------------------------------------------------------- */

typedef struct XML_ExtractQuestionsData {
  FlaxPass pass;
  int inQuestion; /* depth of the open question, 0 outside */
} XML_ExtractQuestionsData;

static void
ExtStart(void *ud, const XML_Char *name, const XML_Char **)
{
  XML_ExtractQuestionsData *d = (XML_ExtractQuestionsData *)ud;
  d->pass.depth++;
  if (d->inQuestion == 0 && strcmp(name, "question") == 0) d->inQuestion = d->pass.depth;
}

static void
ExtEnd(void *ud, const XML_Char *)
{
  XML_ExtractQuestionsData *d = (XML_ExtractQuestionsData *)ud;
  if (d->inQuestion == d->pass.depth) {
    d->inQuestion = 0;
    EnsureNewline(d->pass.out);
  }
  d->pass.depth--;
}

static void
ExtDefault(void *ud, const XML_Char *s, int len)
{
  XML_ExtractQuestionsData *d = (XML_ExtractQuestionsData *)ud;
  if (d->inQuestion) d->pass.out.append(s, (size_t)len);
}

MVStatus
FlaxExtractQuestions(Wenjian *wIn, Wenjian *wOut)
{
  XML_ExtractQuestionsData *d = new XML_ExtractQuestionsData();
  MVStatus st = PassRun(&d->pass, d, CardsDocBytes(wIn), ExtStart, ExtEnd, ExtDefault, false);
  if (st == MV_OK && !d->pass.out.empty()) st = WjAppend(wOut, d->pass.out.data(), (WjPos)d->pass.out.size());
  delete d;
  return st;
}

/* ---- Placing and removing cards ------------------------------------------------------------ */

MVStatus
FlaxDeleteCard(Wenjian *w, WjPos pos)
{
  std::string text = CardsDocBytes(w);
  size_t end = 0;
  /* without its end tag nothing is deleted: deleting to the end of the
  ** document would take the following cards and the stack end tag along */
  if (!CardRange(text, pos, &end, "FlaxDeleteCard")) return MV_NOT_OK;
  if (WjSetPos(w, pos) != MV_OK) return MV_NOT_OK;
  return WjDelete(w, (WjPos)(end - (size_t)pos));
}

WjPos
FlaxGoToBackOfStack(Wenjian *w)
{
  std::string text = CardsDocBytes(w);
  WjPos back = WJPOS_NONE;
  size_t at = 0;
  while (at < text.size()) {
    if (StartsWith(text, at, "</stack")) back = (WjPos)at;
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  if (back != WJPOS_NONE) return back;
  /* no such line: the start of the last line that holds text */
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ' || text[end - 1] == '\t'))
    end--;
  size_t nl = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
  return nl == std::string::npos ? 0 : (WjPos)(nl + 1);
}

WjPos
FlaxGoToNewPlace(Wenjian *w, WjPos pos, int n)
{
  std::string text = CardsDocBytes(w);
  size_t at = pos < 0 ? 0 : (size_t)pos;
  size_t nl = text.find('\n', at);
  if (nl == std::string::npos) return FlaxGoToBackOfStack(w);
  at = nl + 1;
  int seen = 0;
  while (at < text.size()) {
    if (StartsWith(text, at, "<card ") && ++seen >= n) return (WjPos)at;
    nl = text.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return FlaxGoToBackOfStack(w);
}

WjPos
FlaxWriteXMLHeader(Wenjian *w, WjPos oldFirstCardPos, const char *owner, const char *reward)
{
  char o[100], r[100];
  CopyBounded(o, sizeof o, owner ? owner : "");
  CopyBounded(r, sizeof r, reward ? reward : "");
  SanitizeXmlAttribute(o);
  SanitizeXmlAttribute(r);
  std::string head = "<?xml version='1.0'?>\n<!-- Mirvak Flashcard XML file -->\n";
  head += "<stack owner='";
  head += o;
  head += "' reward='";
  head += r;
  head += "'>\n";
  WjGoToTop(w);
  if (oldFirstCardPos > 0) WjDelete(w, oldFirstCardPos);
  std::string ins = head;
  if (oldFirstCardPos <= 0) ins += "</stack>\n";
  WjInsert(w, ins.data(), (WjPos)ins.size());
  return (WjPos)head.size();
}

MVStatus
FlaxShuffle(Wenjian *wIn, Wenjian *wOut, u32 count, WjPos firstCardPos)
{
  if (count < 2) return MV_ERR_PARAM;
  if (count >= 2147483647u) {
    SorryNoMemory(5304);
    return MV_ERR_MEM_FULL;
  }
  std::string text = CardsDocBytes(wIn);
  std::vector<size_t> start, len;
  size_t at = (size_t)firstCardPos;
  while (at < text.size() && start.size() < count) {
    if (StartsWith(text, at, "<card ")) start.push_back(at);
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  if (start.size() < count) return MV_ERR_READ;
  size_t back = (size_t)FlaxGoToBackOfStack(wIn);
  if (back < start.back()) return MV_ERR_READ;
  len.resize(count);
  for (u32 i = 0; i < count; i++) len[i] = (i + 1 < count ? start[i + 1] : back) - start[i];
  for (u32 j = 0; j < count; j++) {
    u32 r = (u32)RandBetween(0, (int)count - 1);
    std::swap(start[j], start[r]);
    std::swap(len[j], len[r]);
  }
  std::string out(text, 0, (size_t)firstCardPos);
  for (u32 i = 0; i < count; i++) out.append(text, start[i], len[i]);
  /* the stack end tag and whatever follows it (a comment) */
  out.append(text, back, std::string::npos);
  if (WjAppend(wOut, out.data(), (WjPos)out.size()) != MV_OK) return MV_ERR_WRITE;
  return MV_OK;
}

/* ---- The text and attribute rules ------------------------------------------------------------ */

/* The stored form of a text: as it is, unless it holds "<", "&" or "]]>";
** then in CDATA, each "]]>" split across two sections so that it reads back
** exactly (and card and stack tags split as AppendCdataContent does). */
MVStatus
CleanUpFieldXML(Wenjian *w)
{
  std::string s = CardsDocBytes(w);
  bool split = s.find("]]>") != std::string::npos;
  if (!split && s.find_first_of("<&") == std::string::npos) return MV_OK;
  std::string out = "<![CDATA[";
  size_t at = 0;
  for (size_t k; (k = s.find("]]>", at)) != std::string::npos; at = k + 2) {
    AppendCdataContent(out, s.data() + at, k + 2 - at);
    out += "]]><![CDATA[";
  }
  AppendCdataContent(out, s.data() + at, s.size() - at);
  out += "]]>";
  return CardsDocSetText(w, out);
}

void
SanitizeXmlAttribute(char *s)
{
  for (; s && *s; s++)
    if (strchr("\"&'<>", *s)) *s = '-';
}

void
FlaspFreeCardWenjian(FlaxCardData *card)
{
  WjFreeAndNullify(&card->questionW);
  WjFreeAndNullify(&card->answerW);
  WjFreeAndNullify(&card->menuW);
}
