/*
** ch_inslook.cpp: instant look-up.
**
** Whatever the mouse points at is glossed in the pane at the bottom of the
** main window: the longest word (up to 10 characters) around a character,
** the character alone, an English or pinyin word, a syllable's characters,
** a tag's description, or a code point's name. When the mouse points at
** nothing useful, the current window's selection or insertion point is
** glossed instead.
**
** State: the receiver (the pane's text) and the identity of what it holds.
** A look-up whose identity equals the one shown writes nothing, so moving
** over one word re-reads no entry. The identity carries its kind, so a
** record position and a pinyin checksum of equal value are told apart. The
** identity goes back to IL_ID_AGAIN whenever the pane is repainted; the
** next check then refills the receiver.
**
** While a document is set as redirect, glosses are appended to it instead
** (the HTML writer with look-up), tags left out.
*/
#include "dict/ch_inslook.h"
#include "dict/ch_ziinfo.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_tree.h"
#include "base/ch_zinum.h"
#include "dict/ch_feathook.h"
#include "dict/ch_abbrev.h"
#include "dict/ch_ci.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_dictwait.h"
#include "dict/ch_eng.h"
#include "dict/ch_icu.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_zidian.h"
#include "dict/ch_zilist.h"
#include "draw/ch_big.h"
#include "draw/ch_disco.h"
#include "draw/ch_south.h"
#include "shell/ch_dilog.h"
#include "shell/ch_mouse.h"
#include "shell/ch_show.h"
#include "shell/ch_tool.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_la.h"
#include "text/ch_oswin.h"
#include "text/ch_point.h"
#include "text/ch_qiang.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <unicode/uchar.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define IL_ID(kind, value) ((ILIdentity)(kind) << 56 | ((ILIdentity)(value) & 0x00FFFFFFFFFFFFFFull))
#define IL_ID_NOTHING IL_ID(IL_KIND_NOTHING, 0)
#define WINDOW_SLOTS 19
#define WINDOW_AT 9          /* the slot of the character pointed at */
#define MAX_WORD 10
#define ROW_REREAD_BEFORE 36 /* bytes of the document read before the character */
#define ROW_REREAD_SIZE 156
#define SELECTION_MAX 3000
#define EDITOR_TEXT_MAX 1025    /* an edit box's or the conversion bar's text, and its end */
#define OSWIN_CATEGORY_CVT 65460003u /* the conversion bar's window */

static ILGlossReceiver theILGlossReceiver;
static ILIdentity goodThingAlreadyShown;
static Wenjian *instantLookupRedirectToWenjian;
static MVBool forceCidian;
static InsLookProbeFn probeObserver;

/* The document whose row or line is being glossed, while it is: a document
** may show its stacks (the welcome page, a pinyin copy) while the option to
** show every document's stacks is off. */
static Wenjian *lookupSource;

/* Whether the text being glossed shows "{hanzi|pinyin}" as stacks. */
static MVBool
StacksShownWhereLookingUp(void)
{
  return lookupSource ? WjStacksAreShown(lookupSource) : CfgOptionHPAsStacks(MV_ASK);
}

/* InsLook on a row or line of the document w. */
static MVStatus
InsLookInDocument(Wenjian *w, Disco *pointingDisco, MVXY y, const char *s, WjPos pos, MVBool isFromKeyboard)
{
  Wenjian *keep = lookupSource;
  lookupSource = w;
  MVStatus st = InsLook(nullptr, pointingDisco, y, s, pos, isFromKeyboard);
  lookupSource = keep;
  return st;
}

void InsLookSetProbeObserver(InsLookProbeFn fn) { probeObserver = fn; }

static const char wowButtonName[] = "Button";
static const char triangleButtonName[] = "Triangle button";
static const char imageTagName[] = "Image tag";
static const char mailText[] = "click to send email";
static const char webText[] = "click to visit the website";
static const char inUseText[] = "The dictionary is in use by another program: looked up again when its change is over";
static const char listWaitsText[] = "The dictionary is in use by another program: the list goes on when its change is over";

MVBool InslookForceCidianNotZidian(MVBoolOp op) { return GetSetOrToggle(&forceCidian, op); }
ILIdentity InstantLookupGetIdentity(void) { return goodThingAlreadyShown; }
const char *InstantLookupGloss(void) { return theILGlossReceiver.gloss; }

void
InstantLookupSetCurrentString(const char *p)
{
  goodThingAlreadyShown = p == nullptr || *p == 0 ? IL_ID_AGAIN : IL_ID(IL_KIND_TEXT, (uintptr_t)p);
}

/* ---- Output -------------------------------------------------------------------- */

/* The look-up's receiver, or null while glosses go to the redirect document. */
static ILGlossReceiver *currentReceiver;

/* The dictionaries' changes seen when the pane's text was shown (an entry
** is named by its record's place, which a change of another program may
** write anew), and how many texts have been shown. */
static u32 shownAtChanges;
static u32 shownTexts;

/* Shows text as what id names: nothing when it is shown already and no
** dictionary has changed since. */
static void
Show(ILIdentity id, const std::string &text)
{
  if (instantLookupRedirectToWenjian != nullptr) {
    /* into the document: tags left out, double quotes as entities */
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
      size_t tag = text[i] == '<' ? MatchTag(text.c_str() + i, "") : 0;
      if (tag > 0) {
        i += tag - 1;
        continue;
      }
      if (text[i] == '"') out += "&quot;";
      else out += text[i];
    }
    WjAppendStr(instantLookupRedirectToWenjian, out.c_str());
    return;
  }
  if (id == goodThingAlreadyShown && IL_KIND(id) != IL_KIND_ALWAYS && shownAtChanges == MirvakTreeChangesSeen()) return;
  goodThingAlreadyShown = id;
  shownAtChanges = MirvakTreeChangesSeen();
  shownTexts++;
  ILGlossReceiver *r = currentReceiver ? currentReceiver : &theILGlossReceiver;
  size_t n = text.size() < IL_GLOSS_SIZE - 1 ? text.size() : IL_GLOSS_SIZE - 1;
  n = LegalizeUTF8Position(text.c_str(), n, -1);
  memcpy(r->gloss, text.data(), n);
  r->gloss[n] = 0;
}

/* A fixed text: its identity is its address. */
static void ShowFixed(const char *text) { Show(IL_ID(IL_KIND_TEXT, (uintptr_t)text), text); }

/* A text of changing content (a gloss attribute, an address): its identity
** is its checksum, so moving over the same text writes nothing. */
static void
ShowText(const std::string &text)
{
  Show(IL_ID(IL_KIND_GLOSS, (u64)MirvakChecksum(text.c_str(), text.size(), 0) << 32 | text.size()), text);
}

/* ---- Emoji names -------------------------------------------------------------------- */

/* The described ranges of U+1F300..U+1F6FF. */
static const struct {
  ZiNum first, last;
} emojiRanges[] = {
    {0x1F300, 0x1F320}, {0x1F330, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F380, 0x1F393}, {0x1F3A0, 0x1F3C4},
    {0x1F3C6, 0x1F3CA}, {0x1F3E0, 0x1F3F0}, {0x1F400, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4F7},
    {0x1F4F9, 0x1F4FC}, {0x1F500, 0x1F507}, {0x1F509, 0x1F53D}, {0x1F550, 0x1F567}, {0x1F5FB, 0x1F640},
    {0x1F645, 0x1F64F}, {0x1F680, 0x1F68A}, {0x1F68C, 0x1F6C5},
};

/* The description of an emoji: its Unicode name in lower case; false when
** the table has none. */
static bool
EmojiDesc(ZiNum z, std::string *desc)
{
  bool listed = false;
  for (const auto &r : emojiRanges)
    if (z >= r.first && z <= r.last) listed = true;
  if (!listed) return false;
  char name[128];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_charName((UChar32)z, U_UNICODE_CHAR_NAME, name, sizeof name, &err);
  if (U_FAILURE(err) || n <= 0 || n >= (int32_t)sizeof name) return false;
  for (int32_t i = 0; i < n; i++) name[i] = (char)tolower((unsigned char)name[i]);
  *desc = std::string(name, (size_t)n);
  return true;
}

/* ---- One character --------------------------------------------------------------- */

static std::string
BrailleText(ZiNum z)
{
  unsigned dots = z - 0x2800;
  std::vector<int> raised;
  for (int i = 0; i < 8; i++)
    if (dots & (1u << i)) raised.push_back(i + 1);
  if (raised.empty()) return "Braille space";
  if (raised.size() == 1) return "Braille dot " + std::to_string(raised[0]);
  std::string s = "Braille dots ";
  for (size_t i = 0; i < raised.size(); i++) {
    if (i > 0) s += raised.size() == 2 ? " and " : "-";
    s += std::to_string(raised[i]);
  }
  return s;
}

/* The text of one character (at most IL_GLOSS_SIZE bytes). */
static std::string
CharText(ZiNum z)
{
  char buf[IL_GLOSS_SIZE], u[32];
  std::string s;
  snprintf(u, sizeof u, "U+%04lX ", (unsigned long)z);
  if (CtrlKeyDownButNotShift()) s = u;
  if (z >= 0x3105 && z <= 0x312D) {
    GetBopomofoLine(z, buf, sizeof buf);
    if (buf[0]) return s + buf;
  }
  if (ZinIsCJK(z) && ZiAskIndex(z, nullptr) >= 0 && GetZiLineNoFreqApplyDictOpts(z, buf, sizeof buf) == MV_OK) {
    s += buf;
    if (ShowInstantLookupNRows() >= 2 && s.size() + 20 <= IL_GLOSS_SIZE) {
      MirvakItem items[MAX_WORD];
      size_t n = CiaAskIndexMultiple(&z, 1, items, MAX_WORD);
      if (n > 0) {
        GetMultipleCiOrYinghanLines(CHOOSE_DICT_CIDIAN, items, n, buf, sizeof buf - s.size() - 4, 260);
        s += "\n\u25A1";
        s += buf;
      }
    }
    return s;
  }
  if (z >= 0x2800 && z <= 0x28FF) return s + BrailleText(z);
  if (z == 0xEFFF) return s + triangleButtonName;
  if (s.empty()) s = u;
  std::string desc;
  if (z >= 0xD800 && z <= 0xDBFF) return s + "High surrogate";
  if (z >= 0xDC00 && z <= 0xDFFF) return s + "Low surrogate";
  if (z >= 0xF000 && z <= 0xF03F) {
    snprintf(buf, sizeof buf, "Mirvak (Private-Use) Hexagram. U+%04lX should be used instead.",
             (unsigned long)NewHexagramFromOld(z));
    return s + buf;
  }
  if (ZinIsPUA(z)) return s + (z >= 0xF0000 && z <= 0xFFFFD ? "Mirvak (Private-Use) Variation Selector" : "Private use");
  if (z >= 0x1D300 && z <= 0x1D356) return s + "Symbol from the Taixuanjing";
  const char *changes = z >= 0x4DC0 && z <= 0x4DFF ? "Hexagram"
                        : z >= 0x2630 && z <= 0x2637 ? "Trigram"
                        : z >= 0x268A && z <= 0x268B ? "Monogram"
                        : z >= 0x268C && z <= 0x268F ? "Digram"
                                                     : nullptr;
  if (changes) return s + changes + " symbol from the Book of Changes";
  if (ZinIsNotReallyCJKBMPCompat(z)) return s + "Not really a CJK Compatibility Ideograph";
  /* the emoji's own lower-case description comes before ICU's upper-case name */
  if (z >= 0x1F300 && z <= 0x1F6FF && EmojiDesc(z, &desc)) return s + "Emoji " + desc;
  if (GetUnicodeName(z, buf, sizeof buf) == MV_OK) return s + buf;
  if (z == 9) return s + "TAB";
  if (z >= 0x1F300 && z <= 0x1F6FF) return s + "Emoji";
  if (z >= 0x1F1E6 && z <= 0x1F1FF) {
    snprintf(buf, sizeof buf, "Regional indicator letter %c", (char)('A' + (z - 0x1F1E6)));
    return s + buf;
  }
  if (ZinIsNoncharacter(z)) return s + "Noncharacter";
  return s;
}

static void InstantLookupChar(ZiNum z) { Show(IL_ID(IL_KIND_CHAR, z), CharText(z)); }

static void
InstantLookupCharWithDiacritic(ZiNum z, ZiNum mark)
{
  Show(IL_ID(IL_KIND_CHAR, (u64)mark << 24 | z), CharText(z) + " plus " + CharText(mark));
}

/* ---- Words --------------------------------------------------------------------------- */

static void
InstantLookupPhrase(const ZiNum *zins, size_t n, const MirvakItem *items, size_t count)
{
  char buf[IL_GLOSS_SIZE];
  GetMultipleCiOrYinghanLines(CHOOSE_DICT_CIDIAN, items, count, buf, sizeof buf, 256);
  std::string s = buf;
  if (ShowInstantLookupNRows() >= 2) {
    for (size_t i = 0; i < n && s.size() + 20 <= IL_GLOSS_SIZE; i++) {
      char line[IL_GLOSS_SIZE];
      if (GetZiLineNoFreqApplyDictOpts(zins[i], line, IL_GLOSS_SIZE - s.size() - 4) != MV_OK) break;
      s += "\n\u25A1";
      s += line;
    }
  }
  Show(IL_ID(IL_KIND_CI, items[0]), s);
}

/* The character window around offset pos of s: slot 9 the character, 10..18
** the characters of three or more bytes after it, 8..0 those before it,
** white space passed over; 0 where none. Whether a run reached an end of s
** (so the document may hold more). */
static bool
MakeZinArrayFromStringPosition(const char *s, size_t pos, ZiNum *win)
{
  bool reachedEnd = false;
  for (int i = 0; i < WINDOW_SLOTS; i++) win[i] = 0;
  int len = 0;
  win[WINDOW_AT] = ZiNumberLen(s + pos, &len);
  size_t p = pos + (size_t)len;
  for (int i = WINDOW_AT + 1; i < WINDOW_SLOTS;) {
    if (s[p] == 0) {
      reachedEnd = true;
      break;
    }
    ZiNum z = ZiNumberLen(s + p, &len);
    if (len <= 0) break;
    p += (size_t)len;
    if (ZinIsWhiteSpace(z)) continue;
    if (len < 3) break;
    win[i++] = z;
  }
  size_t q = pos;
  for (int i = WINDOW_AT - 1; i >= 0;) {
    if (q == 0) {
      reachedEnd = true;
      break;
    }
    int l = 0;
    ZiNum z = PreviousZin(s, q, &l);
    if (l <= 0) break;
    q -= (size_t)l;
    if (ZinIsWhiteSpace(z)) continue;
    if (l < 3) break;
    win[i--] = z;
  }
  return reachedEnd;
}

/* The document text under the screen row at y around the character at
** offset pos of the row: from 36 bytes before it, 156 bytes, both ends on
** character boundaries; the character's offset in it. */
static bool
RereadUnderRow(Disco *D, MVXY y, WjPos pos, std::string *text, size_t *at)
{
  MVRow row = YRow(D, y);
  Vindo *v = VVRowOwner(D, row);
  if (v == nullptr || row == VVTitlebarRow(v)) return false;
  Wenjian *w = VVWenjian(v);
  WjPos rowStart = LAGet(w, row - VVTopRow(v));
  if (rowStart < 0) return false;
  WjPos c = rowStart + pos;
  WjPos from = c > ROW_REREAD_BEFORE ? c - ROW_REREAD_BEFORE : 0;
  WjPos keep = WjGetPos(w);
  from = WjLegalizeUTF8Position(w, from);
  if (from > c) from = c;
  WjSetPos(w, from);
  std::string s;
  for (int i = 0, b; i < ROW_REREAD_SIZE && (b = WjGetUTF8Byte(w)) >= 0; i++) s += (char)b;
  WjSetPos(w, keep);
  s.resize(LegalizeUTF8Termination(&s[0], s.size()));
  if ((size_t)(c - from) >= s.size()) return false;
  *text = s;
  *at = (size_t)(c - from);
  return true;
}

/* The longest word of the window through slot 9, longer windows first, and
** among equals the one starting at the character; MV_OK when one is shown. */
static MVStatus
LookUpWindow(const ZiNum *win)
{
  MirvakTree *tree = nullptr;
  MirvakItem items[MAX_WORD];
  MVStatus st = MV_NOT_OK;
  int shortest = forceCidian ? 1 : 2;
  for (int n = MAX_WORD; n >= shortest && st != MV_OK; n--)
    for (int start = WINDOW_AT; start > WINDOW_AT - n && st != MV_OK; start--) {
      if (start < 0 || start + n > WINDOW_SLOTS) continue;
      bool full = true;
      for (int k = 0; k < n; k++)
        if (win[start + k] == 0) full = false;
      if (!full) continue;
      if (probeObserver) probeObserver(win + start, (size_t)n);
      size_t count = CiaAskIndexMultipleKeepOpen(win + start, (size_t)n, items, MAX_WORD, &tree);
      if (count > 0) {
        InstantLookupPhrase(win + start, (size_t)n, items, count);
        st = MV_OK;
      }
    }
  if (tree != nullptr) MirvakTreeClose(tree);
  return st;
}

static MVStatus
LookUpCJK(Disco *D, MVXY y, const char *s, size_t pos)
{
  ZiNum win[WINDOW_SLOTS];
  bool end = MakeZinArrayFromStringPosition(s, pos, win);
  std::string doc;
  size_t at = 0;
  if (end && D != nullptr && y >= 0 && RereadUnderRow(D, y, (WjPos)pos, &doc, &at))
    MakeZinArrayFromStringPosition(doc.c_str(), at, win);
  ZiCanKeepTreeOpen(MV_SET_TRUE);
  if (LookUpWindow(win) != MV_OK) InstantLookupChar(win[WINDOW_AT]);
  ZiCloseTheKeptOpenTree();
  return MV_OK;
}

/* ---- English and pinyin -------------------------------------------------------------- */

static MVStatus
LookupEnglishModern(const char *word, size_t len)
{
  MirvakItem items[100];
  std::string w(word, len < 60 ? len : 60);
  size_t n = 0;
  while (!w.empty() && (n = GetListOfMatchingYinghan(w.c_str(), items, 100, nullptr)) == 0) {
    size_t sp = w.rfind(' ');
    if (sp == std::string::npos) break;
    w.erase(sp);
  }
  if (n == 0) return MV_NOT_OK;
  ILIdentity id = IL_ID(IL_KIND_ENG, items[0]);
  if (id == goodThingAlreadyShown && instantLookupRedirectToWenjian == nullptr && shownAtChanges == MirvakTreeChangesSeen())
    return MV_OK;
  char buf[IL_GLOSS_SIZE];
  GetMultipleCiOrYinghanLines(CHOOSE_DICT_YINGHAN, items, n, buf, sizeof buf, 1280);
  std::string s = buf;
  /* a line without characters ending in "(word)": that word's lines too */
  bool hanzi = false;
  for (const char *p = s.c_str(); *p && !hanzi;) hanzi = ZinIsCJK(ZiNumberAdvance(&p));
  size_t open = s.rfind('(');
  if (!hanzi && !CfgOptionDictHideHanzi(MV_ASK) && !s.empty() && s.back() == ')' && open != std::string::npos) {
    std::string inner = s.substr(open + 1, s.size() - open - 2);
    MirvakItem more[100];
    size_t m = inner.empty() ? 0 : GetListOfMatchingYinghan(inner.c_str(), more, 100, nullptr);
    for (size_t i = 0; i < m; i++) {
      char line[IL_GLOSS_SIZE];
      GetMultipleCiOrYinghanLines(CHOOSE_DICT_YINGHAN, more + i, 1, line, sizeof line, 1024);
      const char *p = line;
      if (*p == '<') p += MatchTag(p, "");
      const char *sp = strchr(p, ' ');
      s += " ";
      s += sp ? sp + 1 : p;
    }
  }
  Show(id, s);
  return MV_OK;
}

static MVStatus
LookupPinyin(const char *text, size_t len)
{
  std::string py(text, len);
  size_t l1 = 0;
  PySyl first = PySpyLen(py.c_str(), &l1);
  if (first == 0) return MV_NOT_OK;
  size_t next = l1;
  if (py.compare(next, 1, "'") == 0 || py.compare(next, 1, "-") == 0) next++;
  else if (py.compare(next, 3, "\xE2\x80\x99") == 0) next += 3;
  size_t l2 = 0;
  if (next < py.size() && PySpyLen(py.c_str() + next, &l2) != 0) {
    std::string head = py.substr(0, 2038);
    ILIdentity id = IL_ID(IL_KIND_PINYIN, MirvakChecksum(head.c_str(), head.size(), 0));
    char buf[IL_GLOSS_SIZE];
    snprintf(buf, sizeof buf, "%s", head.c_str());
    RemoveToneChangeNotation(buf, sizeof buf);
    MirvakItem items[100];
    size_t n = GetCiFromPy(buf, items, 100, 1, nullptr);
    if (n == 0) {
      Show(id, head);
      return MV_OK;
    }
    char lines[IL_GLOSS_SIZE];
    GetMultipleCiOrYinghanLines(CHOOSE_DICT_CIDIAN, items, n, lines, sizeof lines, 260);
    Show(id, lines);
    return MV_OK;
  }
  ZiNum zins[50];
  size_t n = ZinArrayFromSpy(first, zins, 50);
  char syl[16];
  SpyPy(syl, first);
  std::string s = syl;
  if (n > 0) {
    s += " " + std::to_string(n) + " ";
    for (size_t i = 0; i < n && s.size() <= 2037; i++) {
      if (i > 0) s += " / ";
      char mbc[8];
      ZinToMBCZero(zins[i], mbc);
      s += mbc;
    }
  }
  Show(IL_ID(IL_KIND_SYLLABLE, first), s);
  return MV_OK;
}

/* ---- Tags ------------------------------------------------------------------------------ */

static std::string
Attr(const char *tag, const char *name, bool *has)
{
  size_t len = 0;
  const char *v = FindTagAttributeEquals(tag, name, &len);
  *has = v != nullptr;
  return v ? std::string(v, len) : "";
}

static MVStatus
LookupWowTag(Disco *D, MVXY y, const char *tag)
{
  bool has;
  std::string v = Attr(tag, "gloss", &has);
  if (has && v.size() <= IL_GLOSS_SIZE) {
    ShowText(v);
    return MV_OK;
  }
  v = Attr(tag, "cmd", &has);
  if (has) {
    if (!v.empty() && v[0] == '!') v.erase(0, 1);
    if (v.compare(0, 3, "ci ") == 0) {
      char line[IL_GLOSS_SIZE];
      std::string serial = v.substr(3, 20);
      if (GetCiLineBySerial(serial.c_str(), line, sizeof line) == MV_OK) {
        Show(IL_ID(IL_KIND_ALWAYS, 0), line);
        return MV_OK;
      }
    }
  }
  v = Attr(tag, "href", &has);
  if (has) {
    if (v.compare(0, 7, "mailto:") == 0) ShowFixed(mailText);
    else if (v.compare(0, 5, "http:") == 0 || v.compare(0, 6, "https:") == 0) ShowFixed(webText);
    else ShowText(v);
    return MV_OK;
  }
  v = Attr(tag, "band", &has);
  if (has) {
    char line[IL_GLOSS_SIZE] = "";
    DescribeWowBand(tag, line, sizeof line, D, D && y >= 0 ? YRow(D, y) : -1);
    Show(IL_ID(IL_KIND_ALWAYS, 0), line);
    return MV_OK;
  }
  v = Attr(tag, "value", &has);
  if (has) {
    size_t i = v.find_first_not_of("{([");
    if (i != std::string::npos) return InsLook(currentReceiver, nullptr, -1, v.c_str() + i, 0, 0);
  }
  Show(IL_ID(IL_KIND_BUTTON, 0), wowButtonName);
  return MV_OK;
}

static MVStatus
LookupTag(ILGlossReceiver *receiver, Disco *D, MVXY y, const char *tag)
{
  bool has;
  if (MatchBigTag(tag) > 0) {
    std::string zi = Attr(tag, "zi", &has);
    if (has && !zi.empty()) InstantLookupChar(ZiNumber(zi.c_str()));
  } else if (MatchTag(tag, "wow") > 0 || MatchTag(tag, "a") > 0) {
    LookupWowTag(D, y, tag);
  } else if (MatchTag(tag, "img") > 0) {
    std::string v = Attr(tag, "alt", &has);
    if (!has) v = Attr(tag, "src", &has);
    if (has) ShowText(v);
    else ShowFixed(imageTagName);
  } else if (MatchTag(tag, "clock") > 0) {
    std::string v = Attr(tag, "value", &has);
    std::string s = has && v.size() <= 98 ? v + ": " : "";
    s += HaveAnyInlineCountdownClocksStarted() ? "Click to restart all countdown timers"
                                                : "Click to start all countdown timers now";
    ShowText(s);
  }
  (void)receiver;
  return MV_OK;
}

/* ---- The look-up -------------------------------------------------------------------------- */

static MVStatus InsLookOnce(ILGlossReceiver *receiver, Disco *pointingDisco, MVXY y, const char *s, WjPos pos,
                            MVBool isFromKeyboard);

/* The look-up never waits for another program changing a dictionary (the
** GUI thread's opens try once): an index found in use gives the note in the
** pane instead of a gloss without it, and the look-up is made again when
** that program is done (the wait's end asks for it) or the mouse moves. */
MVStatus
InsLook(ILGlossReceiver *receiver, Disco *pointingDisco, MVXY y, const char *s, WjPos pos, MVBool isFromKeyboard)
{
  u32 refused = MirvakTreeInUseRefusals();
  MVBool quiet = MirvakTreeInUseQuietly(MV_ASK);
  MirvakTreeInUseQuietly(MV_SET_TRUE);
  MVStatus st = InsLookOnce(receiver, pointingDisco, y, s, pos, isFromKeyboard);
  MirvakTreeInUseQuietly(quiet ? MV_SET_TRUE : MV_SET_FALSE);
  if (MirvakTreeInUseRefusals() != refused) {
    ILGlossReceiver *keepReceiver = currentReceiver;
    currentReceiver = receiver;
    ShowFixed(inUseText);
    currentReceiver = keepReceiver;
    if (instantLookupRedirectToWenjian == nullptr) DictWaitForWriterQuietly(MirvakTreeLastInUsePath());
    st = MV_OK;
  }
  return st;
}

static void InvalidatePanes(void);

void
InstantLookupLookAgain(void)
{
  goodThingAlreadyShown = IL_ID_AGAIN;
  theILGlossReceiver.gloss[0] = 0;
  InvalidatePanes();
}

static MVStatus
InsLookOnce(ILGlossReceiver *receiver, Disco *pointingDisco, MVXY y, const char *s, WjPos pos, MVBool isFromKeyboard)
{
  if (s == nullptr || pos < 0) return MV_NOT_OK;
  ILGlossReceiver *keepReceiver = currentReceiver;
  currentReceiver = receiver;
  size_t p = (size_t)pos, slen = strlen(s);
  if (p > slen) p = slen;
  int len = 0;
  ZiNum z = ZiNumberLen(s + p, &len);
  if (z == 0x200B && len > 0) z = ZiNumberLen(s + (p += (size_t)len), &len);
  if (z == 0x25CE && !CtrlKeyDownButNotShift()) {
    int l2 = 0;
    ZiNum after = ZiNumberLen(s + p + (size_t)len, &l2);
    if (after != 0 && after != '\n') {
      p += (size_t)len;
      z = after;
      len = l2;
    }
  }
  if (z == 0 && p > 0) {
    z = PreviousZin(s, p, &len);
    p -= (size_t)len;
  }
  MVStatus st = MV_OK;
  if (z == 0 || !ZinIsLegal(z)) {
    st = MV_NOT_OK;
  } else if (z == '<' && MatchTag(s + p, "") > 0) {
    st = LookupTag(receiver, pointingDisco, y, s + p);
  } else if (z == '{' && StacksShownWhereLookingUp()) {
    const char *bar = strchr(s + p, '|'), *close = strchr(s + p, '}');
    if (bar != nullptr && (close == nullptr || bar < close)) InsLook(receiver, nullptr, -1, s + p + 1, 0, 0);
  } else if (CtrlKeyDownButNotShift()) {
    InstantLookupChar(z);
  } else if (ZinIsCJK(z)) {
    st = LookUpCJK(pointingDisco, y, s, p);
  } else {
    size_t wl = 0;
    const char *word = FindEnglishOrPinyinSubstring(s, p, &wl);
    MVStatus found = MV_NOT_OK;
    if (word != nullptr && wl > 0)
      found = StringIsPinyinNotEnglish(word, wl) ? LookupPinyin(word, wl) : LookupEnglishModern(word, wl);
    if (found != MV_OK) {
      int ml = 0;
      ZiNum mark = ZiNumberLen(s + p + (size_t)len, &ml);
      if (mark != 0 && ZinIsDiacritic(mark)) InstantLookupCharWithDiacritic(z, mark);
      else if (z >= 0x20 && z <= 0x7E && isFromKeyboard && !CtrlKeyDownButNotShift()) st = MV_NOT_OK;
      else InstantLookupChar(z);
    }
  }
  currentReceiver = keepReceiver;
  return st;
}

MVStatus
InstantLookupStringRedirectToWenjian(const char *phrase, Wenjian *wDst)
{
  if (phrase == nullptr || wDst == nullptr) return MV_ERR_PARAM;
  MVBool wasInhibited = InstantLookupIsInhibited(MV_ASK);
  InstantLookupIsInhibited(MV_SET_FALSE);
  instantLookupRedirectToWenjian = wDst;
  MVStatus st = InsLook(nullptr, nullptr, -1, phrase, 0, 0);
  instantLookupRedirectToWenjian = nullptr;
  InstantLookupIsInhibited(wasInhibited ? MV_SET_TRUE : MV_SET_FALSE);
  goodThingAlreadyShown = IL_ID_AGAIN;
  return st;
}

/* ---- Where the text comes from -------------------------------------------------------------- */

static MVStatus
FillInstantLookupWithMouse(void)
{
  PlatWindow *win = LaoshuOSWin();
  if (win == nullptr) win = MirvakDialogWindow(); /* the pointer may be over the dialog */
  if (win == nullptr) return MV_NOT_OK;
  u32 category = OSWinCategory(win);
  if (category == OSWIN_CATEGORY_DIALOG || category == OSWIN_CATEGORY_CVT) {
    /* the edit box of an own dialog, or the conversion bar */
    char buf[EDITOR_TEXT_MAX];
    size_t offset = 0;
    MVXY x, y;
    LaoshuXY(win, &x, &y);
    MVStatus st = category == OSWIN_CATEGORY_DIALOG ? DialogGetTextForInstantLookup(x, y, buf, sizeof buf, &offset)
                                                    : DictConversionBarTextAt(win, x, y, buf, sizeof buf, &offset);
    return st == MV_OK ? InsLook(nullptr, nullptr, -1, buf, (WjPos)offset, 0) : MV_NOT_OK;
  }
  if (category != OSWIN_CATEGORY_QIANG) return MV_NOT_OK;
  Qiang *q = GetQiangFromOSWin(win);
  Disco *D = q ? QiangDisco(q) : nullptr;
  if (D == nullptr) return MV_NOT_OK;
  MVXY x, y;
  LaoshuXY(win, &x, &y);
  if (InToolbar(D, x, y)) {
    /* what the tool, grip or bare bar under the pointer does */
    const char *hint = ToolbarGetDescription(D, x, y);
    if (hint == nullptr || *hint == 0) return MV_NOT_OK;
    ShowFixed(hint);
    return MV_OK;
  }
  MVRow row = YRow(D, y);
  if (row > MaxTitlebarRow(D) && QiangInstantLookupIsOn(q, MV_ASK)) {
    const char *hint = ShowPointingToInstantLookup(D);
    if (hint == nullptr) return MV_NOT_OK;
    ShowFixed(hint);
    return MV_OK;
  }
  Vindo *v = VVRowOwner(D, row);
  if (v == nullptr || y < D->topRowY || row > MaxTitlebarRow(D) || x < D->frameLeftX || x > D->frameRightX)
    return MV_NOT_OK;
  if (row == VVTitlebarRow(v)) {
    const char *d = DescribeTitlebarControl(D, x, y);
    if (d == nullptr) return MV_NOT_OK;
    ShowFixed(d);
    return MV_OK;
  }
  if (x > D->textRightX) return MV_NOT_OK;
  std::string text;
  WjPos pos = 0;
  if (ReadOneRowFromScreen(D, x, y, &text, &pos) != MV_OK) return MV_NOT_OK;
  return InsLookInDocument(VVWenjian(v), D, y, text.c_str(), pos, 0);
}

static MVStatus
FillInstantLookupWithSelection(void)
{
  char buf[EDITOR_TEXT_MAX];
  size_t offset = 0;
  if (DictConversionBarActive() && DictConversionBarSelection(buf, sizeof buf, &offset) == MV_OK)
    return InsLook(nullptr, nullptr, -1, buf, (WjPos)offset, 0);
  if (DialogExists() && DialogHasEditControl() && DialogGetSelectionForInstantLookup(buf, sizeof buf, &offset) == MV_OK)
    return InsLook(nullptr, nullptr, -1, buf, (WjPos)offset, 1);
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  if (w == nullptr) return MV_NOT_OK;
  /* a list that waits for another program's change of its dictionary says
  ** so, as a look-up that meets it does */
  if (UUListWaits(w)) {
    ShowFixed(listWaitsText);
    return MV_OK;
  }
  WjPos p0 = 0, p1 = 0, keep = WjGetPos(w);
  std::string s;
  WjPos at = 0;
  if (WjGetHighlightRange(w, &p0, &p1) > 0 && p1 > p0) {
    WjSetPos(w, p0);
    WjPos n = p1 - p0 < SELECTION_MAX ? p1 - p0 : SELECTION_MAX;
    for (int c; (WjPos)s.size() < n && (c = WjGetUTF8Byte(w)) >= 0 && c != '\n';) s += (char)c;
  } else {
    WjPos ip = p0; /* the insertion point, not where the document was last read */
    MVRow rows = VVCountRows(v);
    MVRow r = LARow(w, ip, rows);
    if (r < 0 || r >= rows) return MV_NOT_OK;
    WjPos start = LAGet(w, r);
    WjSetPos(w, start);
    for (int c; s.size() < SELECTION_MAX && (c = WjGetUTF8Byte(w)) >= 0 && c != '\n';) s += (char)c;
    at = ip - start;
  }
  WjSetPos(w, keep);
  s.resize(LegalizeUTF8Termination(&s[0], s.size()));
  if (at > (WjPos)s.size()) at = (WjPos)s.size();
  return InsLookInDocument(w, nullptr, -1, s.c_str(), at, 1);
}

/* ---- Checking and drawing ---------------------------------------------------------------------- */

/* The gloss of what is under the mouse, or else at the caret or in the
** selection. A gloss the block store cannot take (a full disk) is said
** once in a session: the look-up runs again at every tick and at every
** event of a dialog, and each failure would otherwise bring the report back
** the moment it is acknowledged, so that the user could not get out of the
** boxes. The glosses come back by themselves once there is room, and what
** the user does (typing, pasting, opening) still says when it lacks room. */
static MVStatus
FillGloss(void)
{
  static MVBool saidOnce;
  int before = SorryDiskFullCount();
  MVBool was = SorryHushDiskFull(1);
  SorryHushDiskFull(was || saidOnce);
  MVStatus st = FillInstantLookupWithMouse();
  if (st != MV_OK) st = FillInstantLookupWithSelection();
  SorryHushDiskFull(was);
  if (SorryDiskFullCount() != before) saidOnce = 1;
  return st;
}

/* The text the panes were last drawn with, and whether they have been
** invalidated since. A repaint of part of a main window (the rows a press
** or a drag selects) draws the whole window, pane and all, into its
** picture, but brings to the screen only the part that was invalidated: a
** gloss that the drawing found changed (the insertion point moved under a
** pointer that glosses nothing) would stay off the screen. */
static std::string paneDrawnText;
static MVBool panesInvalidated;

static void
InvalidatePanes(void)
{
  for (Qiang *q = QiangFirst(); q; q = QiangNext(q))
    if (QiangInstantLookupIsOn(q, MV_ASK)) OSWinInvalidateRect(QiangOSWin(q), QiangInstantLookupRect(q));
  panesInvalidated = 1;
}

/* After a pane is drawn with text: a text that changed in a drawing the
** panes were not invalidated for is drawn once more, on the screen. */
static void
PaneDrawn(const char *text)
{
  if (paneDrawnText == text) {
    panesInvalidated = 0;
    return;
  }
  paneDrawnText = text;
  if (panesInvalidated) panesInvalidated = 0;
  else InvalidatePanes();
}

void
InvalidateInstantLookupIfNecessary(void)
{
  if (!InstantLookupIsOn()) return;
  ILIdentity before = goodThingAlreadyShown;
  u32 textsBefore = shownTexts;
  if (before != IL_ID_AGAIN && !InstantLookupIsInhibited(MV_ASK)) {
    if (FillGloss() != MV_OK) goodThingAlreadyShown = IL_ID_NOTHING;
  }
  /* the same entry shows its new text when its dictionary changed */
  if (goodThingAlreadyShown == before && shownTexts == textsBefore) return;
  theILGlossReceiver.gloss[0] = 0;
  InvalidatePanes();
}

void
DrawInstantLookup(Disco *glossDisco)
{
  if (InstantLookupIsInhibited(MV_ASK)) {
    ShowDrawInstantLookupNothing(glossDisco);
    PaneDrawn("");
    return;
  }
  if (DiscoQiang(glossDisco) == nullptr) return;
  /* the clocks' redraw repaints what is shown; looking up is for the checks
  ** and the pane's own repaints */
  if (InvalidatingClocksOnly()) {
    if (theILGlossReceiver.gloss[0] != 0) ShowDrawInstantLookup(glossDisco, theILGlossReceiver.gloss);
    return;
  }
  if (goodThingAlreadyShown == IL_ID_AGAIN || theILGlossReceiver.gloss[0] == 0) {
    theILGlossReceiver.gloss[0] = 0;
    FillGloss();
  }
  if (theILGlossReceiver.gloss[0] != 0) {
    ShowDrawInstantLookup(glossDisco, theILGlossReceiver.gloss);
    PaneDrawn(theILGlossReceiver.gloss);
    return;
  }
  ShowDrawInstantLookupNothing(glossDisco);
  PaneDrawn("");
  goodThingAlreadyShown = IL_ID_NOTHING;
}
