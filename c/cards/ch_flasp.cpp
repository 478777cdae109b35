/*
** ch_flasp.cpp: studying a flexible flashcard stack.
**
** A window showing a stack has a study record (MirvakFlashInfo) holding the
** stack document of ch_flax, its counters and the first card position. The
** window's document is rebuilt at every step: the current card's question,
** its answer page, the card forms, a footer of "mfx" buttons. The stack is a
** queue: the card at the first card position is asked, then taken out and
** put back 2, 4 or 8 cards further on or at the back, by its last answers.
**
** Study records are kept here by window document, and released when that
** document is freed (a freeing hook of the document layer), so a record
** never outlives its window. The owner and reward are asked in one-line
** dialogs whose callbacks do the work; a stack is saved through the generic
** save (temporary file, sync, rename) under a name chosen in the desktop's
** file chooser, and opened through the Open chooser like any file.
*/
#include "cards/ch_flasp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ch_cfg.h"
#include "base/ch_cmd.h"
#include "base/ch_err.h"
#include "base/ch_path.h"
#include "dict/ch_zidian.h"
#include "shell/ch_show.h"
#include "text/ch_filfo.h"
#include "text/ch_la.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "base/ch_zinum.h"
#include "cards/ch_cards_int.h"
#include "cards/ch_flax.h"
#include "cards/ch_learn.h"
#include "dict/ch_zilist.h"
#include "dict/ch_ci.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_eng.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_py.h"
#include "dict/ch_feathook.h"
#include "dict/ch_uses.h"
#include "plat.h"
#include "plat_file.h"
#include "plat_loop.h"
#include "plat_ui.h"
#include "shell/ch_dilog.h"
#include "shell/ch_event.h"
#include "shell/ch_mainwin.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_qiang.h"
#include "text/ch_recent_stuff.h"
#include "text/ch_save.h"
#include "text/ch_edit.h"
#include "text/ch_mov.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"
#include "zdl/ch_zz.h"

#define FORM_END "<!-- endflashform -->"
#define FIELD_END "<hr class='endflashfield' />"
#define FIELD_TAG "<wow type='flashform' color='invert' value='%s'/>"

static const char formLabelQuestion[] = "QUESTION: ";
static const char formLabelAnswer[] = "ANSWER: ";
static const char formLabelWord[] = "WORD: ";
static const char formLabelCorrectAnswer[] = "RIGHT ANSWER: ";
static const char formLabelWrongAnswer[] = "WRONG ANSWER: ";
static const char formLabelWordList[] = "WORD LIST: ";
static const char formLabelScore[] = "SCORE: ";

static std::vector<std::pair<Wenjian *, MirvakFlashInfo *>> infos;
static Wenjian *dialogWindow; /* the window an open owner or reward dialog serves, or null */

/* ---- Study records ----------------------------------------------------------- */

/* A window's document is being freed: its study record goes with it, and a
** dialog still open for it reports to nobody. */
static void
FlaspForgetFreedWenjian(Wenjian *w)
{
  if (w == nullptr) return;
  if (w == dialogWindow) dialogWindow = nullptr;
  FlaspRelease(w);
}

MirvakFlashInfo *
FlaspInfo(Wenjian *w)
{
  for (auto &p : infos)
    if (p.first == w) return p.second;
  return nullptr;
}

void
FlaspRelease(Wenjian *w)
{
  for (size_t i = 0; i < infos.size(); i++) {
    if (infos[i].first != w) continue;
    /* out of the list first: freeing the stack document calls the hook */
    MirvakFlashInfo *info = infos[i].second;
    infos.erase(infos.begin() + (long)i);
    WjFree(info->xmlW);
    delete info;
    return;
  }
}

void
FlaspFinish(void)
{
  while (!infos.empty()) FlaspRelease(infos.back().first);
}

MirvakFlashInfo *
FlaspAllocateNew(Wenjian *w)
{
  MirvakFlashInfo *info = new (std::nothrow) MirvakFlashInfo();
  if (info == nullptr) {
    SorryNoMemory(5200);
    return nullptr;
  }
  FlaspRelease(w);
  static MVBool hooked;
  if (!hooked) hooked = WjFreeingHookRegister(FlaspForgetFreedWenjian) == MV_OK;
  infos.push_back({w, info});
  info->screenW = w;
  if (w) WjHangIndent(w, MV_SET_TRUE);
  strcpy(info->owner, "Anonymous");
  strcpy(info->reward, "points");
  return info;
}

const char *
FlaspGetFullPath(Wenjian *w)
{
  MirvakFlashInfo *info = FlaspInfo(w);
  return info && info->xmlW ? info->flashFullPath : nullptr;
}

/* ---- Writing the screen -------------------------------------------------------- */

static void
FlaspAppendButton(Wenjian *w, const char *arg, const char *label)
{
  WjPrintF("N", w, "<%s %s='%s %s'/>%s%s", "wow", "cmd", "mfx", arg, label, "");
}

static void
FlaspAppendButtonPlus(Wenjian *w, const char *arg, const char *label, const char *more)
{
  WjPrintF("a", w, "<%s %s='%s %s'/>%s%s", "wow", "cmd", "mfx", arg, label, more);
}

static void
Utf8(ZiNum zin, char out[8])
{
  Wenjian *tmp = WjTemp();
  out[0] = '\0';
  if (tmp && WjAppendZin(tmp, zin) == MV_OK) snprintf(out, 8, "%s", CardsDocBytes(tmp).c_str());
  WjFree(tmp);
}

static void
FlaspAddFooter(MirvakFlashInfo *info, bool showScore)
{
  Wenjian *w = info->screenW;
  bool cards = info->cardCount > 0;
  WjAppendHorizontalRule(w);
  FlaspAppendButton(w, "fa", "add new card");
  if (cards) {
    FlaspAppendButton(w, "fe", "edit current card");
    FlaspAppendButton(w, "fd", "delete current card");
  }
  if (info->showMoreOptions) {
    std::string o = std::string("change owner name to something different from ") + info->owner;
    std::string r = std::string("change reward to something different from ") + info->reward;
    FlaspAppendButton(w, "fm", "fewer options");
    FlaspAppendButton(w, "fn", o.c_str());
    FlaspAppendButton(w, "fr", r.c_str());
    FlaspAppendButton(w, "fs", "shuffle the cards");
    FlaspAppendButton(w, "fh", "remove all histories and scores");
    FlaspAppendButton(w, "fq", "list all questions");
    FlaspAppendButton(w, "fx", "show XML");
  } else {
    FlaspAppendButton(w, "fm", "more options");
  }
  WjAppendHorizontalRule(w);
  if (showScore && cards)
    WjPrintF("N", w, "Current card %lu %s; %lu trials.", (unsigned long)info->currentCardScore, info->reward,
             (unsigned long)info->currentCardTrials);
  WjPrintF("N", w, "Total %lu %s; %lu cards.", (unsigned long)info->totalScore, info->reward,
           (unsigned long)info->cardCount);
  if (cards) {
    u32 inCats = 0;
    for (u32 i = 0; i < FLAX_N_CATEGORIES; i++) {
      inCats += info->cardScoreCount[i];
      WjPrintF("N", w, "%lu cards have %lu %s.", (unsigned long)info->cardScoreCount[i], (unsigned long)i,
               info->reward);
    }
    WjPrintF("N", w, "%lu cards have more than %lu %s.",
             (unsigned long)(info->cardCount > inCats ? info->cardCount - inCats : 0), 4ul, info->reward);
  }
  InvalidateVindo(w);
}

static void
AdjustScore(MirvakFlashInfo *info, u32 oldScore, u32 newScore)
{
  if (oldScore == newScore) return;
  info->totalScore = (info->totalScore > oldScore ? info->totalScore - oldScore : 0) + newScore;
  if (oldScore < FLAX_N_CATEGORIES && info->cardScoreCount[oldScore] > 0) info->cardScoreCount[oldScore]--;
  if (newScore < FLAX_N_CATEGORIES) info->cardScoreCount[newScore]++;
}

/* The first line of the card's question, at most max bytes. */
static std::string
FirstLine(Wenjian *q, size_t max)
{
  std::string s = q ? CardsDocBytes(q) : "";
  size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  if (s.size() > max) s.resize(max);
  return s;
}

/* The character of a character card ("d" with one CJK character), or 0. */
static ZiNum
CharacterCardZin(const FlaxCardData *card)
{
  if (strcmp(card->type, "d") != 0 || card->questionW == nullptr) return 0;
  std::string line = FirstLine(card->questionW, 80);
  Wenjian *tmp = CardsDocFromString(line);
  if (tmp == nullptr) return 0;
  WjGoToTop(tmp);
  int len = 0;
  ZiNum z = WjGetZinLen(tmp, &len);
  WjFree(tmp);
  if (len <= 0 || (size_t)len != line.size()) return 0;
  return (z >= 0x3400 && z <= 0x9FFF) || (z >= 0x20000 && z <= 0x2FFFF) ? z : 0;
}

/* Writes the menu's choices as "my" and "mn" buttons on one line. */
static void
FlaspMakeMulchoice(Wenjian *w, const std::string &menu, bool shuffle)
{
  std::vector<std::string> lines;
  for (size_t at = 0; at < menu.size();) {
    size_t nl = menu.find('\n', at);
    size_t end = nl == std::string::npos ? menu.size() : nl;
    lines.push_back(menu.substr(at, end - at));
    at = end + 1;
  }
  if (shuffle)
    for (size_t j = 0; j < lines.size(); j++) std::swap(lines[j], lines[(size_t)RandBetween(0, (int)lines.size() - 1)]);
  unsigned long k = 0;
  for (const std::string &l : lines) {
    if (l.size() < 2 || (l[0] != 'y' && l[0] != 'n')) continue;
    if (k > 0) WjAppendStr(w, "    ");
    char num[32];
    snprintf(num, sizeof num, "%lu.", ++k);
    FlaspAppendButtonPlus(w, l[0] == 'y' ? "my" : "mn", "", (num + l.substr(1)).c_str());
  }
  WjAppendWithNewline(w, nullptr);
}

/* Phase 1: four single characters, the card's own and three others. */
static void
FlaspHanziAskMultipleChoiceZi(MirvakFlashInfo *info, ZiNum zin)
{
  RandomHanziList *rh = &info->rh;
  std::vector<ZiNum> chosen = {zin};
  int restarts = 0;
  bool random = rh->count == 0;
  while (chosen.size() < 4) {
    ZiNum c;
    if (random) c = (ZiNum)RandBetween(0x4E00, 0x9FA5);
    else {
      if (rh->offset >= rh->count) {
        rh->offset = 0;
        if (++restarts >= 2) random = true;
      }
      c = rh->zinArray[rh->offset++];
    }
    if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) chosen.push_back(c);
  }
  std::string menu;
  for (size_t i = 0; i < chosen.size(); i++) {
    char z[8];
    Utf8(chosen[i], z);
    menu += (i == 0 ? "y" : "n") + std::string(z) + "\n";
  }
  FlaspMakeMulchoice(info->screenW, menu, true);
}

/* Phase 3: the character's readings, as tones or as syllables, under its
** dictionary line with the readings hidden. */
static void
FlaspHanziAskMultipleChoicePy(MirvakFlashInfo *info, ZiNum zin)
{
  static MVBool testTones;
  Wenjian *w = info->screenW;
  CardsPinyinQuestion q;
  CardsMakePinyinQuestion(zin, &testTones, &q);
  if (q.nSpy == 0) WjAppendWithNewline(w, "No pinyin found for this character!");
  if (!q.line.empty()) WjAppendWithNewline(w, q.line.c_str());
  std::string menu;
  for (int i = 0; i < q.nChoices; i++) menu += (i == q.right ? "y" : "n") + q.choices[i] + "\n";
  FlaspMakeMulchoice(w, menu, q.shuffle);
  NoteMultipleCorrectPronunciationsOneRightChoice(w, zin, (int)q.nSpy);
  plat_flush_input();
}

void
FlaspShowTheQuestion(MirvakFlashInfo *info)
{
  Wenjian *w = info->screenW;
  WjWipe(w);
  if (info->cardCount <= 2) {
    if (info->cardCount == 0) WjAppendStr(w, "This stack is empty.");
    else if (info->cardCount == 1) WjAppendStr(w, "There is one card in this stack.");
    else WjPrintF("a", w, "There are %lu cards in this stack.", (unsigned long)info->cardCount);
    WjAppendWithNewline(w, " Questions will be asked when there are at least three cards in the stack.");
    FlaspAddFooter(info, false);
    return;
  }
  info->mchoicewrong = 0;
  FlaxCardData card{};
  if (FlaxGetCardDataFromXML(info->xmlW, info->currentCardPosition, &card) != MV_OK) {
    FlaspFreeCardWenjian(&card);
    FlaspAddFooter(info, false);
    return;
  }
  info->currentCardScore = card.score;
  info->currentCardTrials = card.trials;
  std::string q = card.questionW ? CardsDocBytes(card.questionW) : "";
  ZiNum zin = CharacterCardZin(&card);
  char z[8];
  Utf8(zin, z);
  if (strcmp(card.type, "mc") == 0) {
    if (q.empty()) SorryGenericError("Blank question for multiple choice");
    if (!q.empty() && q.back() != '\n') q += '\n';
    WjAppendStr(w, q.c_str());
    FlaspMakeMulchoice(w, card.menuW ? CardsDocBytes(card.menuW) : "", true);
  } else if (strcmp(card.type, "qa") == 0) {
    if (q.empty()) SorryGenericError("Blank question for qa");
    FlaspAppendButton(w, "a", "continue:spacebar");
    WjAppendWithNewline(w, q.c_str());
    WjAppendWithNewline(w, "Try to answer before continuing.");
  } else if (strcmp(card.type, "d") == 0 && zin == 0) {
    FlaspAppendButton(w, "a", "continue:spacebar");
    WjAppendWithNewline(w, q.c_str());
    WjAppendWithNewline(w, "What is this word? Try to remember before continuing.");
    plat_flush_input();
  } else if (zin != 0) {
    char arg[16], line[512];
    int phase = (int)(card.score & 3) + 1;
    switch (phase) {
    case 1:
      GetZiLineAndHideZi(zin, line, sizeof line);
      WjAppendWithNewline(w, line);
      FlaspHanziAskMultipleChoiceZi(info, zin);
      break;
    case 2:
      snprintf(arg, sizeof arg, "%c%s%d", 'e', z, 2);
      FlaspAppendButton(w, arg, "continue:spacebar");
      for (int row = 1; row <= 2; row++) WjPrintF("N", w, " <big row='%d/2' zi='%s'/>", row, z);
      WjAppendWithNewline(w, "What is this character? Try to remember before continuing.");
      break;
    case 3: FlaspHanziAskMultipleChoicePy(info, zin); break;
    default:
      snprintf(arg, sizeof arg, "%c%s%d", 'e', z, 4);
      FlaspAppendButton(w, arg, "continue:spacebar");
      GetZiLineAndHideZi(zin, line, sizeof line);
      WjAppendWithNewline(w, line);
      WjAppendWithNewline(w, "Write the character (on paper, or with the 'brush' tool) before continuing.");
      break;
    }
    plat_flush_input();
  } else {
    SorryGenericError("Unexpected card type in FlaspCardGetQuestion");
  }
  FlaspFreeCardWenjian(&card);
  FlaspAddFooter(info, false);
}

/* The answer page of a word card: the dictionary lines of the question's
** first line. A Chinese word (or pinyin) is looked up in the word
** dictionary, anything else in the English-Chinese one. */
static void
FlaspAppendWordAnswer(Wenjian *w, Wenjian *question)
{
  enum { MAX_ENTRIES = 100, MAX_ZI = 20 };
  std::string first = FirstLine(question, 80);
  Wenjian *tmp = CardsDocFromString(first);
  ZiNum cia[MAX_ZI];
  size_t nZi = 0;
  if (tmp) {
    WjGoToTop(tmp);
    for (ZiNum z; nZi < MAX_ZI && (z = WjGetZin(tmp)) != ZI_NONE;) cia[nZi++] = z;
  }
  WjFree(tmp);
  if (nZi == 0) {
    WjAppendStr(w, "Error reading word");
    return;
  }
  std::vector<MirvakItem> items(MAX_ENTRIES);
  size_t n;
  ChooseDictCZY czy = CHOOSE_DICT_CIDIAN;
  u32 flags = 0;
  if (ZinIsCJK(cia[0])) {
    n = CiaAskIndexMultiple(cia, nZi, items.data(), MAX_ENTRIES);
  } else if (StringIsPinyinNotEnglish(first.c_str(), first.size())) {
    n = GetCiFromPy(first.c_str(), items.data(), MAX_ENTRIES, 0, nullptr);
  } else {
    czy = CHOOSE_DICT_YINGHAN;
    flags = BOF_MODERN;
    first = FirstLine(question, 60);
    n = GetListOfMatchingYinghan(first.c_str(), items.data(), MAX_ENTRIES, nullptr);
  }
  char lines[1000];
  lines[0] = '\0';
  if (n > 0) GetMultipleCiOrYinghanLines(czy, items.data(), n, lines, sizeof lines, flags);
  if (lines[0] == '\0') WjPrintF("a", w, "No entries found for %s", first.c_str());
  else WjAppendStr(w, lines);
}

static void
FlaspShowAnswer(MirvakFlashInfo *info)
{
  Wenjian *w = info->screenW;
  WjWipe(w);
  FlaspAppendButtonPlus(w, "y", "yes:y", "  ");
  FlaspAppendButton(w, "n", "no:n  ...Did you answer correctly?");
  FlaxCardData card{};
  if (FlaxGetCardDataFromXML(info->xmlW, info->currentCardPosition, &card) == MV_OK) {
    info->currentCardScore = card.score;
    info->currentCardTrials = card.trials;
    snprintf(info->cardType, sizeof info->cardType, "%s", card.type);
    if (card.answerW) {
      WjAppendWithNewline(w, CardsDocBytes(card.questionW).c_str());
      WjAppendStr(w, CardsDocBytes(card.answerW).c_str());
    } else if (CharacterCardZin(&card) != 0) {
      SorryGenericError("card->answerW == NULL in FlaspGetCardQuestionAnswer");
    } else {
      FlaspAppendWordAnswer(w, card.questionW);
    }
  }
  FlaspFreeCardWenjian(&card);
  WjMakeSureEndsInNewline(w);
  FlaspAddFooter(info, true);
}

/* Applies the text rule to each choice's text of a menu document. */
static void
CleanUpMenu(Wenjian *menu)
{
  std::string m = CardsDocBytes(menu), out;
  for (size_t at = 0; at < m.size();) {
    size_t nl = m.find('\n', at);
    size_t end = nl == std::string::npos ? m.size() : nl;
    std::string l = m.substr(at, end - at);
    if (!l.empty() && (l[0] == 'y' || l[0] == 'n')) {
      Wenjian *t = CardsDocFromString(l.substr(1));
      if (t) {
        CleanUpFieldXML(t);
        l = l[0] + CardsDocBytes(t);
        WjFree(t);
      }
    }
    out += l;
    if (nl != std::string::npos) out += '\n';
    at = end + 1;
  }
  CardsDocSetText(menu, out);
}

/* Records a right ("y") or wrong ("n") answer and moves the card back. */
static void
FlaspUpdateHistoryMoveCard(MirvakFlashInfo *info, char letter)
{
  FlaxCardData card{};
  if (FlaxGetCardDataFromXML(info->xmlW, info->currentCardPosition, &card) != MV_OK) {
    FlaspFreeCardWenjian(&card);
    return;
  }
  if (letter == 'y') {
    AdjustScore(info, card.score, card.score + 1);
    card.score++;
  }
  card.trials++;
  info->currentCardScore = card.score;
  info->currentCardTrials = card.trials;
  size_t n = strlen(card.recentHistory);
  if (n >= FLAX_RECENT_MAX) {
    memmove(card.recentHistory, card.recentHistory + n - 40, 41);
    n = 40;
  }
  card.recentHistory[n] = letter;
  card.recentHistory[n + 1] = '\0';
  char ev[2] = {letter, '\0'};
  MirvakZuluTimeStringNow(card.date, sizeof card.date);
  card.eventWhat = ev;
  if (card.questionW) CleanUpFieldXML(card.questionW);
  if (card.answerW) CleanUpFieldXML(card.answerW);
  if (card.menuW) CleanUpMenu(card.menuW);
  Wenjian *out = WjTemp();
  if (out == nullptr) {
    SorryNoMemory(5212);
  } else if (FlaxUpdateCard(info->xmlW, info->currentCardPosition, out, &card) == MV_OK &&
             FlaxDeleteCard(info->xmlW, info->currentCardPosition) == MV_OK) {
    const char *r = card.recentHistory;
    n = strlen(r);
    int places = 0; /* 0: the back of the stack */
    if (r[n - 1] == 'n') places = 2;
    else if (n >= 2 && r[n - 2] == 'n') places = 4;
    else if (n >= 3 && r[n - 3] == 'n') places = 8;
    WjPos to = places ? FlaxGoToNewPlace(info->xmlW, info->currentCardPosition, places)
                      : FlaxGoToBackOfStack(info->xmlW);
    std::string s = CardsDocBytes(out);
    WjSetPos(info->xmlW, to);
    WjInsert(info->xmlW, s.data(), (WjPos)s.size());
  }
  WjFree(out);
  FlaspFreeCardWenjian(&card);
}

/* ---- Card forms --------------------------------------------------------------- */

static void
AppendField(Wenjian *w, const char *label, const std::string &text)
{
  WjPrintF("a", w, FIELD_TAG, label);
  WjAppendStr(w, text.c_str());
  WjMakeSureEndsInNewline(w);
  WjAppendWithNewline(w, FIELD_END);
}

static std::string
MoreFewerButtons(int nWrong)
{
  std::string s = "<wow cmd='mfx b1'/>more wrong answers  ";
  if (nWrong >= 2) s += "<wow cmd='mfx b2'/>fewer wrong answers";
  return s;
}

static void
FlaspFormButtons(Wenjian *w, bool oneField)
{
  WjAppendStr(w, FORM_END);
  if (!oneField) WjAppendStr(w, "(You can use the TAB key to move between fields.)");
  WjAppendWithNewline(w, nullptr);
  FlaspAppendButton(w, "or", "save and resume");
  FlaspAppendButton(w, "oa", "save and add another card");
  FlaspAppendButton(w, "ot", "save and add another card of same type");
  FlaspAppendButton(w, "oc", "cancel");
}

/* Puts the insertion point at the end of the form's first line: after the
** first field's first line, where typing goes on from what it holds. */
static void
FlaspMoveIPToEndOfFirstLine(Wenjian *w)
{
  std::string s = CardsDocBytes(w);
  size_t nl = s.find('\n');
  WjPos at = (WjPos)(nl == std::string::npos ? s.size() : nl);
  WjSetHighlightRange(w, at, at);
}

static void
FlaspMakeCardForm(MirvakFlashInfo *info, FlaxCardData *card, AddOrEdit how)
{
  Wenjian *w = info->screenW;
  WjWipe(w);
  info->addOrEdit = how;
  std::string q = card->questionW ? CardsDocBytes(card->questionW) : "";
  char score[16];
  snprintf(score, sizeof score, "%lu", (unsigned long)card->score);
  bool edit = how == FLASH_EDIT_OLD_CARD, multipleChoice = false;
  int fields = 0;
  if (strcmp(card->type, "qa") == 0) {
    AppendField(w, formLabelQuestion, q);
    AppendField(w, formLabelAnswer, card->answerW ? CardsDocBytes(card->answerW) : "");
    fields = 2;
  } else if (strcmp(card->type, "d") == 0) {
    AppendField(w, formLabelWord, q);
    fields = 1;
  } else {
    multipleChoice = true;
    AppendField(w, formLabelQuestion, q);
    std::vector<std::string> right, wrong;
    std::string m = card->menuW ? CardsDocBytes(card->menuW) : "";
    for (size_t at = 0; at < m.size();) {
      size_t nl = m.find('\n', at);
      size_t end = nl == std::string::npos ? m.size() : nl;
      if (m[at] == 'y') right.push_back(m.substr(at + 1, end - at - 1));
      else if (m[at] == 'n') wrong.push_back(m.substr(at + 1, end - at - 1));
      else if (m[at] == '+') {
        std::vector<std::string> &last = !wrong.empty() ? wrong : right;
        if (!last.empty()) last.back() += " " + m.substr(at + 1, end - at - 1);
      }
      at = end + 1;
    }
    if (!edit && right.empty() && wrong.empty()) wrong = {"", "", ""};
    if (right.empty()) right.push_back("");
    if (wrong.empty()) wrong.push_back("");
    for (auto &r : right) AppendField(w, formLabelCorrectAnswer, r);
    for (auto &x : wrong) AppendField(w, formLabelWrongAnswer, x);
    fields = 1 + (int)(right.size() + wrong.size());
    /* the score before the line of more and fewer buttons */
    if (edit) AppendField(w, formLabelScore, score);
    WjAppendWithNewline(w, MoreFewerButtons((int)wrong.size()).c_str());
  }
  if (edit && !multipleChoice) {
    AppendField(w, formLabelScore, score);
    fields++;
  }
  FlaspFormButtons(w, fields == 1);
  FlaspMoveIPToEndOfFirstLine(w);
  WjEditingIsEnabled(w, MV_SET_TRUE);
  InvalidateVindo(w);
}

/* Removes the form's own tags from a field's text. */
static void
CleanUpFieldReserved(Wenjian *w)
{
  std::string s = CardsDocBytes(w);
  for (const char *tag : {FORM_END, FIELD_END}) {
    for (size_t at; (at = s.find(tag)) != std::string::npos;) s.erase(at, strlen(tag));
  }
  for (size_t at = 0; (at = s.find("<wow", at)) != std::string::npos;) {
    size_t end = s.find('>', at);
    if (end == std::string::npos) break;
    if (s.substr(at, end - at).find("type='flashform'") != std::string::npos) s.erase(at, end + 1 - at);
    else at = end;
  }
  CardsDocSetText(w, s);
}

typedef struct FormField {
  std::string label;
  size_t start, end; /* byte range of the field's text */
} FormField;

/* The fields of the form in the text, in order; false when it is damaged. */
static bool
FlaspFindFormFields(const std::string &s, std::vector<FormField> *out, bool quiet = false)
{
  const char *open = "<wow type='flashform' color='invert' value='";
  /* fields are taken in order from where the last one ended, so a form
  ** marker typed inside a field's text does not end the form */
  for (size_t at = 0;;) {
    size_t o = s.find(open, at), e = s.find(FORM_END, at);
    if (e == std::string::npos) {
      if (!quiet) SorryGenericError("Missing end of flashcard form");
      return false;
    }
    if (o == std::string::npos || e < o) return true;
    size_t v = o + strlen(open);
    size_t q = s.find("'/>", v);
    if (q == std::string::npos) return false;
    FormField f;
    f.label = s.substr(v, q - v);
    f.start = q + 3;
    size_t end = s.find(FIELD_END, f.start);
    if (end == std::string::npos) {
      if (!quiet) SorryGenericError("Missing end of field");
      return false;
    }
    f.end = end > f.start && s[end - 1] == '\n' ? end - 1 : end;
    out->push_back(f);
    at = end + strlen(FIELD_END);
  }
}

MVStatus
FlaspSaveForm(MirvakFlashInfo *info)
{
  std::string s = CardsDocBytes(info->screenW);
  std::vector<FormField> fields;
  if (!FlaspFindFormFields(s, &fields)) return MV_NOT_OK;
  FlaxCardData card{};
  snprintf(card.type, sizeof card.type, "%s", info->cardType);
  std::string question, answer, menu;
  bool hasQ = false, hasA = false, hasM = false, hasScore = false;
  for (const FormField &f : fields) {
    Wenjian *t = CardsDocFromString(s.substr(f.start, f.end - f.start));
    if (t == nullptr) return MV_ERR_MEM_FULL;
    CleanUpFieldReserved(t);
    std::string raw = CardsDocBytes(t);
    CleanUpFieldXML(t);
    std::string text = CardsDocBytes(t);
    WjFree(t);
    if (f.label == formLabelQuestion || f.label == formLabelWord) {
      question += text;
      hasQ = true;
    } else if (f.label == formLabelAnswer) {
      answer = text;
      hasA = true;
    } else if (f.label == formLabelCorrectAnswer || f.label == formLabelWrongAnswer) {
      std::replace(text.begin(), text.end(), '\n', ' ');
      menu += (f.label == formLabelCorrectAnswer ? "y" : "n") + text + "\n";
      hasM = true;
    } else if (f.label == formLabelScore) {
      card.score = (u32)strtoul(raw.c_str(), nullptr, 10);
      hasScore = true;
    }
  }
  MirvakZuluTimeStringNow(card.date, sizeof card.date);
  auto blank = [](const std::string &x) { return x.find_first_not_of(" \t\r\n") == std::string::npos; };
  const char *problem = nullptr;
  if (!hasQ || blank(question)) problem = "The question needs to be filled in.";
  else if (strcmp(card.type, "mc") == 0) {
    int right = 0, wrong = 0;
    for (size_t at = 0; at < menu.size();) {
      size_t nl = menu.find('\n', at);
      std::string l = menu.substr(at, nl - at);
      if (!blank(l.substr(1))) (l[0] == 'y' ? right : wrong)++;
      at = nl + 1;
    }
    if (!hasM || blank(menu)) problem = "The answers need to be filled in.";
    else if (right == 0) problem = "The right answer needs to be filled in.";
    else if (right > 1) problem = "There can only be one right answer.";
    else if (wrong == 0) problem = "At least one wrong answer needs to be filled in.";
  } else if (strcmp(card.type, "qa") == 0 && (!hasA || blank(answer))) {
    problem = "The answer needs to be filled in.";
  }
  if (problem) {
    DialogAck(problem);
    return MV_NOT_OK;
  }
  card.questionW = CardsDocFromString(question);
  if (hasA) card.answerW = CardsDocFromString(answer);
  if (hasM) card.menuW = CardsDocFromString(menu);
  Wenjian *out = WjTemp();
  MVStatus st = MV_OK;
  if (out == nullptr || card.questionW == nullptr) st = MV_ERR_MEM_FULL;
  else if (info->addOrEdit == FLASH_ADD_NEW_CARD) {
    card.eventWhat = "create";
    st = FlaxConvertCardStructToXML(out, &card);
    if (st == MV_OK) {
      std::string c = CardsDocBytes(out);
      WjSetPos(info->xmlW, info->currentCardPosition);
      st = WjInsert(info->xmlW, c.data(), (WjPos)c.size());
      info->cardCount++;
      info->cardScoreCount[0]++;
    }
  } else if (info->addOrEdit == FLASH_EDIT_OLD_CARD) {
    card.eventWhat = "edit";
    /* a score read as 0 is stored as 0, so the counts and the file agree */
    card.scoreIsSet = hasScore;
    FlaxCardData old{};
    u32 stored = 0;
    if (FlaxGetCardDataFromXML(info->xmlW, info->currentCardPosition, &old) == MV_OK) {
      stored = old.score;
      card.trials = old.trials;
      snprintf(card.recentHistory, sizeof card.recentHistory, "%s", old.recentHistory);
      if (!hasScore) card.score = stored;
    }
    FlaspFreeCardWenjian(&old);
    st = FlaxUpdateCard(info->xmlW, info->currentCardPosition, out, &card);
    if (st == MV_OK) st = FlaxDeleteCard(info->xmlW, info->currentCardPosition);
    if (st == MV_OK) {
      AdjustScore(info, stored, card.score);
      std::string c = CardsDocBytes(out);
      WjSetPos(info->xmlW, info->currentCardPosition);
      st = WjInsert(info->xmlW, c.data(), (WjPos)c.size());
    }
  } else {
    SorryGenericError("Unexpected case in FlaspSaveForm");
    st = MV_ERR_PARAM;
  }
  WjFree(out);
  FlaspFreeCardWenjian(&card);
  return st;
}

static void
FlaspMakeWordListForm(MirvakFlashInfo *info)
{
  Wenjian *w = info->screenW;
  WjWipe(w);
  info->addOrEdit = FLASH_ADD_NEW_CARD;
  WjAppendWithNewline(w, "Please write or paste one or more words below, with each word on a separate line.");
  WjAppendHorizontalRule(w);
  AppendField(w, formLabelWordList, "");
  WjAppendWithNewline(w, FORM_END);
  FlaspAppendButton(w, "ov", "save and resume");
  FlaspAppendButton(w, "oc", "cancel");
  /* the insertion point right after the field's tag, where the words go */
  std::vector<FormField> fields;
  if (FlaspFindFormFields(CardsDocBytes(w), &fields, true) && !fields.empty())
    WjSetHighlightRange(w, (WjPos)fields[0].start, (WjPos)fields[0].start);
  WjEditingIsEnabled(w, MV_SET_TRUE);
  InvalidateVindo(w);
}

/* Adds a "d" card for each line of the word list. Lines of white space are
** skipped like empty ones; a failed step stops and says how many were
** added, and the form stays. */
static MVStatus
FlaspSaveWordList(MirvakFlashInfo *info)
{
  std::string s = CardsDocBytes(info->screenW);
  std::vector<FormField> fields;
  if (!FlaspFindFormFields(s, &fields) || fields.empty()) return MV_NOT_OK;
  std::string list = s.substr(fields[0].start, fields[0].end - fields[0].start);
  char date[21];
  MirvakZuluTimeStringNow(date, sizeof date);
  int added = 0;
  for (size_t at = 0; at < list.size();) {
    size_t nl = list.find('\n', at);
    size_t end = nl == std::string::npos ? list.size() : nl;
    std::string word = list.substr(at, std::min<size_t>(end - at, 2048));
    at = end + 1;
    /* trim white space and U+200B at both ends */
    auto trim = [](std::string &x) {
      for (bool again = true; again;) {
        again = false;
        while (!x.empty() && strchr(" \t\r", x.back())) x.pop_back(), again = true;
        while (!x.empty() && strchr(" \t\r", x[0])) x.erase(0, 1), again = true;
        if (x.size() >= 3 && x.compare(x.size() - 3, 3, "\xE2\x80\x8B") == 0) x.resize(x.size() - 3), again = true;
        if (x.size() >= 3 && x.compare(0, 3, "\xE2\x80\x8B") == 0) x.erase(0, 3), again = true;
      }
    };
    trim(word);
    if (word.empty()) continue;
    FlaxCardData card{};
    strcpy(card.type, "d");
    snprintf(card.date, sizeof card.date, "%s", date);
    card.eventWhat = "create";
    card.questionW = CardsDocFromString(word);
    Wenjian *out = WjTemp();
    MVStatus st = card.questionW && out ? MV_OK : MV_ERR_MEM_FULL;
    if (st == MV_OK) {
      CleanUpFieldReserved(card.questionW);
      CleanUpFieldXML(card.questionW);
      st = FlaxConvertCardStructToXML(out, &card);
    }
    if (st == MV_OK) {
      std::string c = CardsDocBytes(out);
      WjSetPos(info->xmlW, info->currentCardPosition);
      st = WjInsert(info->xmlW, c.data(), (WjPos)c.size());
    }
    WjFree(out);
    FlaspFreeCardWenjian(&card);
    if (st != MV_OK) {
      char msg[120];
      snprintf(msg, sizeof msg, "Could not add every word; %d word%s added.", added, added == 1 ? " was" : "s were");
      DialogAck(msg);
      return MV_NOT_OK;
    }
    added++;
    info->cardCount++;
    info->cardScoreCount[0]++;
  }
  return MV_OK;
}

/* The menu of card kinds. It is no form: after a form saved with "save and
** add another card" the window takes no typing again until a form shows,
** so that keys study the card once the menu's "cancel" shows it. */
static void
FlaspMenuAddNewCard(MirvakFlashInfo *info)
{
  Wenjian *w = info->screenW;
  WjEditingIsEnabled(w, MV_SET_FALSE);
  WjWipe(w);
  WjAppendWithNewline(w, "Which kind of card would you like to add?");
  FlaspAppendButton(w, "dd", "vocabulary item (use dictionary for answer)");
  FlaspAppendButton(w, "dq", "question and answer");
  FlaspAppendButton(w, "dm", "multiple choice");
  FlaspAppendButton(w, "dc", "cancel");
  InvalidateVindo(w);
}

/* The type may be info->cardType itself ("same type again"), so it is
** copied into the card first and the kept type taken from that copy: a
** copy of a string onto itself leaves it empty with some C libraries. */
static void
FlaspReallyAddThisKindOfCard(MirvakFlashInfo *info, const char *type)
{
  FlaxCardData card{};
  snprintf(card.type, sizeof card.type, "%s", type);
  snprintf(info->cardType, sizeof info->cardType, "%s", card.type);
  FlaspMakeCardForm(info, &card, FLASH_ADD_NEW_CARD);
}

/* More (b1) or fewer (b2) wrong answer fields on the multiple-choice form;
** the fields are one line each as the form writes them. */
static MVStatus
FlaspMoreFewerWrongAnswers(MirvakFlashInfo *info, bool more)
{
  Wenjian *w = info->screenW;
  char tag[120];
  snprintf(tag, sizeof tag, FIELD_TAG, formLabelWrongAnswer);
  std::string s = CardsDocBytes(w);
  std::vector<size_t> starts; /* line starts, the text's end last */
  for (size_t at = 0; at < s.size();) {
    starts.push_back(at);
    size_t nl = s.find('\n', at);
    at = nl == std::string::npos ? s.size() : nl + 1;
  }
  starts.push_back(s.size());
  std::vector<size_t> wrong; /* indexes of the lines holding a wrong field's tag, lowest first */
  for (size_t i = starts.size() - 1; i-- > 0;)
    if (s.compare(starts[i], strlen(tag), tag) == 0) wrong.push_back(i);
  if (wrong.empty()) {
    SorryGenericWarning("No wrong answers found");
    return MV_NOT_OK;
  }
  size_t n = wrong.size();
  auto buttons = [&](int from, int to) {
    std::string a = MoreFewerButtons(from) + "\n", b = MoreFewerButtons(to) + "\n";
    size_t at = s.rfind(a);
    if (at != std::string::npos) s.replace(at, a.size(), b);
  };
  if (more) {
    size_t next = wrong[0] + 1 < starts.size() - 1 ? starts[wrong[0] + 1] : s.size();
    s.insert(next, std::string(FIELD_END) + "\n" + tag + "\n");
    if (n == 1) buttons(1, 2);
  } else if (n >= 2) {
    size_t from = starts[wrong[0]], to = starts[std::min(wrong[0] + 2, starts.size() - 1)];
    s.erase(from, to - from);
    if (n == 2) buttons(2, 1);
  }
  CardsDocSetText(w, s);
  FlaspMoveIPToEndOfFirstLine(w);
  InvalidateVindo(w);
  return MV_OK;
}

/* ---- Opening and saving ---------------------------------------------------------- */

static const PlatFileFilter flashFilters[] = {{"Mirvak flashcard files (*.mirvakfx)", "*.mirvakfx"}};

/* Asks for the name a stack is saved under, starting in the flashcards
** folder (or at the stack's own path): MV_OK with path filled. */
static MVStatus
ChooseStackName(const char *oldPath, char *path, size_t pathSize)
{
  if (oldPath[0] != '\0') snprintf(path, pathSize, "%s", oldPath);
  else if (GetMirvakPath(path, pathSize, FLASHPATH) != MV_OK) path[0] = '\0';
  int filter = 0;
  MVStatus st = MirdowsChooseFile(PLAT_FILE_SAVE, "Save As", flashFilters, 1, &filter, "mirvakfx", path, pathSize);
  if (st == MV_ERR_BUF_TOO_SMALL) DialogAck("The chosen file's name is too long.");
  return st == MV_OK && path[0] != '\0' ? MV_OK : MV_NOT_OK;
}

static void
RememberStackFile(Wenjian *w, const char *path)
{
  RecentFileData rfd;
  FillRecentFileData(&rfd, w, path, FF_FLASH);
  InsertRecentFile(&rfd, 0);
}

MVStatus
FlaspSave(Wenjian *w, MVBool saveAs, MVBool autoSaving)
{
  MirvakFlashInfo *info = FlaspInfo(w);
  if (info == nullptr || info->xmlW == nullptr) return MV_NOT_OK;
  char path[sizeof info->flashFullPath];
  snprintf(path, sizeof path, "%s", info->flashFullPath);
  /* A save that writes nothing (cancelled, refused or failed) leaves the
  ** stack as changed as it was, since the file it came from still holds it;
  ** only the save after a command stands for changes now on no disk. */
  if ((saveAs || path[0] == '\0') && ChooseStackName(info->flashFullPath, path, sizeof path) != MV_OK) {
    if (autoSaving) WjHasUnsavedChanges(w, MV_SET_TRUE);
    return MV_NOT_OK;
  }
  /* the generic save: temporary file, sync and rename; ".mirvakfx" added
  ** to a name without it, write errors told to the user */
  GenericFileSaveInfo gi;
  memset(&gi, 0, sizeof gi);
  gi.w = w;
  gi.dataW = info->xmlW;
  gi.ff = FF_FLASH;
  gi.fullPath = path;
  gi.requiredExtension = ".mirvakfx";
  gi.inhibitSavingMessage = autoSaving;
  if (GenericFileSaveChanges(&gi) != MV_OK) {
    if (autoSaving) WjHasUnsavedChanges(w, MV_SET_TRUE);
    return MV_NOT_OK;
  }
  snprintf(info->flashFullPath, sizeof info->flashFullPath, "%s", path);
  RememberStackFile(w, path);
  WjHasUnsavedChanges(w, MV_SET_FALSE);
  return MV_OK;
}

MVBool
IsMFXFile(FILE *, const char *name)
{
  const char *dot = name ? strrchr(name, '.') : nullptr;
  return dot && strcasecmp(dot, ".mirvakfx") == 0;
}

/* The file's bytes as UTF-8: a UTF-16 file (by its byte-order mark) is
** converted, a UTF-8 mark dropped, and CR LF or a lone CR read as one
** newline, as every text file is read. Saving writes the newline the
** options choose, so a CR kept here would gain another at each save. */
static std::string
StackTextAsUtf8(const std::string &raw)
{
  std::string s(UTF8_FROM_TEXT_BYTES_ROOM(raw.size()), '\0');
  s.resize(UTF8FromTextBytes(s.data(), (const uc *)raw.data(), raw.size(), nullptr));
  size_t to = 0;
  for (size_t at = 0; at < s.size(); at++) {
    if (s[at] != '\r') s[to++] = s[at];
    else if (at + 1 >= s.size() || s[at + 1] != '\n') s[to++] = '\n';
  }
  s.resize(to);
  return s;
}

MVStatus
DoFlashcardFile(Wenjian *w, const char *path, FILE *f)
{
  MirvakFlashInfo *info = FlaspAllocateNew(w);
  if (info == nullptr) {
    if (f) fclose(f);
    return MV_ERR_MEM_FULL;
  }
  snprintf(info->flashFullPath, sizeof info->flashFullPath, "%s", path);
  const char *slash = strrchr(path, '/');
  WjSetTitle(w, slash ? slash + 1 : path);
  std::string raw;
  char buf[8192];
  size_t n;
  bool readError = f == nullptr;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) raw.append(buf, n);
  if (f && ferror(f)) readError = true;
  if (f) fclose(f);
  if (readError) {
    WjAppendWithNewline(w, "Error reading file:");
    WjAppendWithNewline(w, path);
    FlaspRelease(w);
    return MV_NOT_OK;
  }
  Wenjian *text = CardsDocFromString(StackTextAsUtf8(raw));
  info->xmlW = WjTemp();
  if (text == nullptr || info->xmlW == nullptr) {
    SorryNoMemory(text ? 5201 : 5202);
    WjFree(text);
    FlaspRelease(w);
    return MV_ERR_MEM_FULL;
  }
  info->rh.count = info->rh.offset = 0;
  MVStatus st = FlaxNormalizeAndGetOwnerRewardEtc(text, info->xmlW, &info->cardCount, info->cardScoreCount,
                                                 FLAX_N_CATEGORIES, info->owner, info->reward, sizeof info->owner,
                                                 &info->totalScore, &info->currentCardPosition, &info->rh);
  WjFree(text);
  if (st != MV_OK) {
    FlaspRelease(w);
    return MV_NOT_OK;
  }
  const char *name = slash ? slash + 1 : path;
  if (strncmp(name, "Ready-made", 10) == 0) {
    DialogAck2("This is a ready-made flashcard file. Next you will be prompted",
               " to save it with a new name, so the original is left unchanged.");
    info->flashFullPath[0] = '\0';
    if (FlaspSave(w, 1, 0) != MV_OK) {
      FlaspRelease(w);
      return MV_NOT_OK;
    }
  } else if (strcmp(info->owner, "Anonymous") != 0) {
    char q[180];
    snprintf(q, sizeof q, "Are you %s?", info->owner);
    MVKey answer = DialogYesNoCancel(q);
    if (answer != 'y') {
      if (answer == 'n') DialogAck2("This flashcard file is only for its owner,", info->owner);
      FlaspRelease(w);
      return MV_NOT_OK;
    }
  }
  if (info->flashFullPath[0] != '\0') RememberStackFile(w, info->flashFullPath);
  FlaspShowTheQuestion(info);
  WjHasUnsavedChanges(w, MV_SET_FALSE);
  return MV_OK;
}

MVStatus
DoUseFlash(Wenjian *w)
{
  WjSetTitle(w, "Flashcards");
  FlaspAppendButton(w, "g", "open an existing flashcard file");
  WjAppendWithNewline(w, "(You can also open a flashcard file by dropping its icon on the Mirvak icon, or choosing "
                         "Open from the File menu.)");
  WjAppendHorizontalRule(w);
  FlaspAppendButton(w, "c", "create a new flexible flashcard file (*.mirvakfx)");
  WjPrintF("N", w, "<%s %s='%s %c'/>create a new classic character flashcard file (*.mirvakfc)", "wow", "cmd", "splash",
           'c');
  WjAppendHorizontalRule(w);
  FlaspAppendButton(w, "h", "help with flashcards");
  return MV_OK;
}

void
FlaspOwnerNameDialogCallback(Wenjian *w, const char *text)
{
  MirvakFlashInfo *info = FlaspInfo(w);
  if (info == nullptr || text == nullptr || text[0] == '\0' || info->xmlW == nullptr) return;
  snprintf(info->owner, sizeof info->owner, "%s", text);
  SanitizeXmlAttribute(info->owner);
  info->currentCardPosition = FlaxWriteXMLHeader(info->xmlW, info->currentCardPosition, info->owner, info->reward);
  FlaspShowTheQuestion(info);
  if (CfgOptionMfxAutoSave(MV_ASK)) FlaspSave(w, 0, 1);
  else WjHasUnsavedChanges(w, MV_SET_TRUE);
}

void
FlaspRewardDialogCallback(Wenjian *w, const char *text)
{
  MirvakFlashInfo *info = FlaspInfo(w);
  if (info == nullptr || text == nullptr || text[0] == '\0') return;
  snprintf(info->reward, sizeof info->reward, "%s", text);
  SanitizeXmlAttribute(info->reward);
  if (info->xmlW != nullptr && info->currentCardPosition != 0) {
    info->currentCardPosition = FlaxWriteXMLHeader(info->xmlW, info->currentCardPosition, info->owner, info->reward);
    FlaspShowTheQuestion(info);
  } else {
    if (info->xmlW == nullptr) info->xmlW = WjTemp();
    if (info->xmlW == nullptr) return;
    info->currentCardPosition = FlaxWriteXMLHeader(info->xmlW, 0, info->owner, info->reward);
    FlaspMenuAddNewCard(info);
  }
  if (CfgOptionMfxAutoSave(MV_ASK)) FlaspSave(w, 0, 1);
  else WjHasUnsavedChanges(w, MV_SET_TRUE);
}

/* The one-line dialogs of the owner and the reward: the text goes to the
** window's callback when accepted, while that window still exists. */
static void
FlaspDialogDone(MVStatus status, const char *text, void *data)
{
  Wenjian *w = dialogWindow;
  dialogWindow = nullptr;
  if (status != MV_OK || w == nullptr || text == nullptr) return;
  if (data == (void *)FlaspOwnerNameDialogCallback) FlaspOwnerNameDialogCallback(w, text);
  else FlaspRewardDialogCallback(w, text);
}

static void
FlaspAskOwnerOrReward(MirvakFlashInfo *info, bool owner)
{
  static RoverDialog rover; /* lives while the dialog is open */
  RoverInitialize(&rover);
  if (owner) {
    if (strcmp(info->owner, "Anonymous") == 0) {
      rover.prompt = "Student name (any name other than Anonymous will cause a dialog asking";
      rover.longPrompt = "\u201CAre you (your name here)?\u201D to be shown each time the file is opened):";
    } else {
      rover.prompt = "Student name:";
    }
    rover.defaultValue = info->owner;
    rover.callbackData = (void *)FlaspOwnerNameDialogCallback;
  } else {
    if (info->reward[0] == '\0') strcpy(info->reward, "points");
    rover.prompt = "How do you wish to keep score:";
    rover.longPrompt = "        points?  dollars?  flowers?  ...?";
    rover.defaultValue = info->reward;
    rover.callbackData = (void *)FlaspRewardDialogCallback;
  }
  rover.convert = 1;
  rover.v = WjVindo(info->screenW);
  rover.callback = FlaspDialogDone;
  dialogWindow = info->screenW;
  RoverEdit(&rover);
}

MVStatus
RemoveFlashcardHanziDefinitionWindow(Wenjian *w, ZiNum zin)
{
  Vindo *v = WjVindo(w);
  Vindo *below = v ? VVNextLocal(v) : nullptr;
  if (below == nullptr || VVTitlebarRow(below) > VVTitlebarRow(v) + 4) return MV_NOT_OK;
  Wenjian *e = VVWenjian(below);
  if (e == nullptr || UUEntryCharacter(e) == 0 || UUEntryCharacter(e) != zin) return MV_NOT_OK;
  VVClose(below, 1, 0);
  VVSetCurrent(v);
  return MV_OK;
}

/* The character after "yz" or "nz" in an answer's argument, or 0. */
static ZiNum
AnswerZin(const char *arg)
{
  if (arg[0] != 'z' || arg[1] == '\0') return 0;
  int len = 0;
  ZiNum z = ZiNumberLen(arg + 1, &len);
  return ZinIsCJK(z) ? z : 0;
}

/* ---- Commands -------------------------------------------------------------------- */

/* Replaces the stack document by the output of the shuffle or of the
** removal of histories; on failure the stack stays and a warning names the
** action ("Can't shuffle (...)", "Can't remove history, out of memory"). */
static MVStatus
ReplaceStackByPass(MirvakFlashInfo *info, bool removeHistory, const char *action)
{
  Wenjian *out = WjTemp();
  MVStatus st = out == nullptr ? MV_ERR_MEM_FULL
                : removeHistory ? FlaxRemoveHistory(info->xmlW, out)
                                : FlaxShuffle(info->xmlW, out, info->cardCount, info->currentCardPosition);
  if (st == MV_OK) {
    WjFree(info->xmlW);
    info->xmlW = out;
    return MV_OK;
  }
  WjFree(out);
  char msg[100];
  if (st == MV_ERR_MEM_FULL) snprintf(msg, sizeof msg, "Can't %s, out of memory", action);
  else snprintf(msg, sizeof msg, "Can't %s (%s)", action, st->msg);
  SorryGenericWarning(msg);
  return st;
}

static MVStatus
FlaspDoFooterCommand(MirvakFlashInfo *info, char c)
{
  Wenjian *w = info->screenW;
  switch (c) {
  case 'a': FlaspMenuAddNewCard(info); return MV_OK;
  case 'e': {
    FlaxCardData card{};
    if (FlaxGetCardDataFromXML(info->xmlW, info->currentCardPosition, &card) == MV_OK) {
      snprintf(info->cardType, sizeof info->cardType, "%s", card.type);
      FlaspMakeCardForm(info, &card, FLASH_EDIT_OLD_CARD);
    }
    FlaspFreeCardWenjian(&card);
    return MV_OK;
  }
  case 'd':
    if (info->cardCount > 0 && DialogOKCancel("Delete the card?") == MV_OK) {
      FlaxCardData card{};
      if (FlaxGetCardDataFromXML(info->xmlW, info->currentCardPosition, &card) == MV_OK &&
          FlaxDeleteCard(info->xmlW, info->currentCardPosition) == MV_OK) {
        info->cardCount--;
        info->totalScore = info->totalScore > card.score ? info->totalScore - card.score : 0;
        if (card.score < FLAX_N_CATEGORIES && info->cardScoreCount[card.score] > 0)
          info->cardScoreCount[card.score]--;
      }
      FlaspFreeCardWenjian(&card);
    }
    break;
  case 'm': info->showMoreOptions = !info->showMoreOptions; break;
  case 'n':
  case 'r':
    /* the one-line dialogs report through their callbacks, which save */
    FlaspAskOwnerOrReward(info, c == 'n');
    return MV_OK;
  case 's': ReplaceStackByPass(info, false, "shuffle"); break;
  case 'h':
    if (DialogOKCancel("Remove histories and scores for all cards? (It cannot\nbe undone; if unsure, cancel and save "
                       "a copy first.)") == MV_OK &&
        ReplaceStackByPass(info, true, "remove history") == MV_OK) {
      info->totalScore = info->currentCardScore = info->currentCardTrials = 0;
      memset(info->cardScoreCount, 0, sizeof info->cardScoreCount);
      info->cardScoreCount[0] = info->cardCount;
    }
    break;
  case 'q': {
    Wenjian *list = OpenUntitledFileWindow();
    if (list) FlaxExtractQuestions(info->xmlW, list);
    return MV_OK;
  }
  case 'x': {
    Wenjian *copy = OpenUntitledFileWindow();
    if (copy) {
      WjSetTitle(copy, "flashcard XML");
      WjCopyAll(copy, info->xmlW);
      WjCodesAreRevealed(copy, MV_SET_TRUE);
    }
    return MV_OK;
  }
  default: SorryGenericError("Unexpected case in FlaspDoFooterCommand"); return MV_NOT_OK;
  }
  (void)w;
  FlaspShowTheQuestion(info);
  return MV_OK;
}

MVStatus
ExtendedFlashomatic(Wenjian *w, const char *command)
{
  if (command == nullptr) return MV_NOT_OK;
  /* a button of these commands in any other window (a document holding
  ** such a tag) must not turn it into a flashcard screen and wipe it */
  UUsageNum usage = UUNumber(w);
  if (usage != UU_FLASH_MFX && usage != UU_FLASH_NEW) return MV_NOT_OK;
  if (strncmp(command, "mfx", 3) == 0 && command[3]) command += 4;
  char c = command[0];
  MirvakFlashInfo *info = FlaspInfo(w);
  if (c == 'g') {
    /* the chosen file opens in a window of its own, as any file does */
    char folder[MV_FILE_PATH_MAX];
    if (info == nullptr) UUChangeNum(w, UU_FLASH_NEW);
    if (GetMirvakPath(folder, sizeof folder, FLASHPATH) != MV_OK) folder[0] = '\0';
    OpenFilesInThisFolder(folder);
    return MV_OK;
  }
  if (c == 'h') {
    char help[600];
    if (GetMirvakFilePath(help, sizeof help, HELPPATH, "html/flashcards.html") == MV_OK) OsLaunchFullPath(help);
    return MV_OK;
  }
  if (info == nullptr && (info = FlaspAllocateNew(w)) == nullptr) return MV_ERR_MEM_FULL;
  MVStatus st = MV_OK;
  bool save = true;
  switch (c) {
  case 'c':
    /* a new stack is saved at once through the save dialog */
    WjFree(info->xmlW);
    info->xmlW = WjTemp();
    if (info->xmlW) info->currentCardPosition = FlaxWriteXMLHeader(info->xmlW, 0, info->owner, info->reward);
    if (info->xmlW == nullptr) SorryNoMemory(5210);
    if (info->xmlW == nullptr || FlaspSave(w, 1, 0) != MV_OK) {
      /* the start page stays, unchanged (it holds nothing to save), and a
      ** later try starts from a fresh stack */
      FlaspRelease(w);
      UUChangeNum(w, UU_FLASH_NEW);
      WjHasUnsavedChanges(w, MV_SET_FALSE);
      return MV_OK;
    }
    UUChangeNum(w, UU_FLASH_MFX);
    FlaspShowTheQuestion(info);
    break;
  case 'a': FlaspShowAnswer(info); break;
  case 'y':
  case 'Y':
  case 'n':
  case 'N':
    if (ZiNum z = AnswerZin(command + 1)) RemoveFlashcardHanziDefinitionWindow(w, z);
    FlaspUpdateHistoryMoveCard(info, (char)(c | 0x20));
    FlaspShowTheQuestion(info);
    break;
  case 'm':
    if (command[1] == 'n') {
      plat_beep();
      info->mchoicewrong = 1;
      save = false;
    } else {
      FlaspUpdateHistoryMoveCard(info, info->mchoicewrong ? 'n' : 'y');
      FlaspShowTheQuestion(info);
    }
    break;
  case 'e': {
    /* the self-check page of a character card: "e", the character, the phase */
    std::string zi = command + 1;
    int phase = zi.empty() ? 2 : zi.back() - '0';
    if (!zi.empty()) zi.pop_back();
    if (phase != 2 && phase != 4) phase = 2;
    ZiNum zin = AnswerZin(("z" + zi).c_str());
    /* written with the brush tool while its entry was open below: right at once */
    if (phase == 4 && zin != 0 && RemoveFlashcardHanziDefinitionWindow(w, zin) == MV_OK &&
        MostRecentlyWrittenZin() == zin) {
      FlaspUpdateHistoryMoveCard(info, 'y');
      FlaspShowTheQuestion(info);
      break;
    }
    WjWipe(w);
    FlaspAppendButtonPlus(w, ("yz" + zi).c_str(), "yes:y", "  ");
    FlaspAppendButtonPlus(w, ("nz" + zi).c_str(), "no:n", "  ");
    WjPrintF("N", w, "...Did you remember %s?", zi.c_str());
    if (phase == 4) {
      char line[512];
      if (GetZiLineNoFreqApplyDictOpts(zin, line, sizeof line) == MV_OK) WjAppendWithNewline(w, line);
      WjPrintF("N", w, " <big row='%d/2' zi='%s'>", 1, zi.c_str());
      WjPrintF("N", w, " <big row='%d/2' zi='%s'>\t<wow cmd='%s %s'/>stroke %s (%d strokes)  <%s zi='%s'>", 2,
               zi.c_str(), "stroke", zi.c_str(), zi.c_str(), (int)GetStrokeCountFromZinVar(zin, 0), "skdig", zi.c_str());
      WjAppendWithNewline(w, nullptr);
      WjAppendWithNewline(w, nullptr);
    }
    FlaspAddFooter(info, true);
    /* phase 2 checks the answer against the character's entry, opened
    ** directly below; the answer buttons close it again */
    if (phase == 2 && zin != 0) OpenHanziWindowForFlashcardAnswer(WjVindo(w), zin);
    break;
  }
  case 'q': FlaspShowTheQuestion(info); break;
  case 'b':
    if (command[1] != '1' && command[1] != '2') {
      SorryGenericError("Unexpected case in ExtendedFlashomatic");
      return MV_NOT_OK;
    }
    FlaspMoreFewerWrongAnswers(info, command[1] == '1');
    break;
  case 'f':
    st = FlaspDoFooterCommand(info, command[1]);
    save = command[1] != 'n' && command[1] != 'r'; /* the dialogs' callbacks save */
    break;
  case 'd':
    info->addOrEdit = FLASH_ADD_NEW_CARD;
    switch (command[1]) {
    case 'd': FlaspMakeWordListForm(info); break;
    case 'q': FlaspReallyAddThisKindOfCard(info, "qa"); break;
    case 'm': FlaspReallyAddThisKindOfCard(info, "mc"); break;
    case 'c': FlaspShowTheQuestion(info); break;
    default: SorryGenericError("Unexpected case in FlaspAddThisKindOfCard"); return MV_NOT_OK;
    }
    break;
  case 'o':
    switch (command[1]) {
    case 'r':
    case 'a':
    case 't':
      if (FlaspSaveForm(info) != MV_OK) {
        save = false;
        break;
      }
      if (command[1] == 'r') {
        WjEditingIsEnabled(w, MV_SET_FALSE);
        FlaspShowTheQuestion(info);
      } else if (command[1] == 'a') {
        FlaspMenuAddNewCard(info);
      } else {
        FlaspReallyAddThisKindOfCard(info, info->cardType);
      }
      break;
    case 'c':
      WjEditingIsEnabled(w, MV_SET_FALSE);
      FlaspShowTheQuestion(info);
      break;
    case 'v':
      if (FlaspSaveWordList(info) != MV_OK) {
        save = false;
        break;
      }
      WjEditingIsEnabled(w, MV_SET_FALSE);
      FlaspShowTheQuestion(info);
      break;
    default: SorryGenericError("Unexpected case in FlaspHandleCardFormButton"); return MV_NOT_OK;
    }
    break;
  default: SorryGenericError("Unexpected case in ExtendedFlashomatic"); return MV_NOT_OK;
  }
  if (save) {
    if (CfgOptionMfxAutoSave(MV_ASK) && !DialogExists()) FlaspSave(w, 0, 1);
    else WjHasUnsavedChanges(w, MV_SET_TRUE);
  }
  return st;
}

/* ---- Keys ------------------------------------------------------------------------ */

/* The command text of the button whose command name starts at `at`
** ("mfx my", "splash q"), up to the closing quote. */
static std::string
ButtonCommand(const std::string &line, size_t at)
{
  size_t q = line.find('\'', at);
  return line.substr(at, (q == std::string::npos ? line.size() : q) - at);
}

/* Finds, from the top line shown, on the first of up to maxLines lines that
** holds a button of the command name (with its space), the button the key
** runs; "" when none. */
std::string
CardsKeyButton(Wenjian *w, const char *name, int maxLines, MVKey key, const char *spaceRuns)
{
  std::string text = CardsDocBytes(w);
  size_t at = 0;
  for (u32 skip = LAPaginate(w); skip > 0 && at < text.size(); skip--) {
    size_t nl = text.find('\n', at);
    at = nl == std::string::npos ? text.size() : nl + 1;
  }
  std::string prefix = std::string(name) + " ";
  for (int i = 0; i < maxLines && at < text.size(); i++) {
    size_t nl = text.find('\n', at);
    std::string line = text.substr(at, (nl == std::string::npos ? text.size() : nl) - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    size_t b = line.find(prefix);
    if (b == std::string::npos) continue;
    char c = b + prefix.size() < line.size() ? line[b + prefix.size()] : '\0';
    if (c == 'y') {
      if (key == 'y') return ButtonCommand(line, b);
      size_t b2 = line.find(prefix, b + prefix.size());
      return key == 'n' && b2 != std::string::npos ? ButtonCommand(line, b2) : "";
    }
    if (c == 'm') {
      if (key < '1' || key > '9') return "";
      for (size_t m = b; m != std::string::npos; m = line.find(prefix, m + 1)) {
        size_t end = line.find("/>", m);
        if (end != std::string::npos && end + 2 < line.size() && line[end + 2] == (char)key)
          return ButtonCommand(line, m);
      }
      return "";
    }
    if ((MVKey)c == key || (key == ' ' && c != '\0' && strchr(spaceRuns, c))) return ButtonCommand(line, b);
    return "";
  }
  return "";
}

void
CardsReadyWindowForKey(Wenjian *w)
{
  WjGoToTop(w);
  WjHighlightZero(w);
  if (WjVindo(w) != nullptr) VVSetCurrent(WjVindo(w));
}

MVStatus
HandleExtendedFlashKey(Wenjian *w, MVKey key)
{
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  if (!(key >= '1' && key <= '9') && key != ' ' && key != 'a' && key != 'n' && key != 'q' && key != 'y')
    return MV_NOT_OK;
  std::vector<Wenjian *> order;
  if (FlaspInfo(w) && FlaspInfo(w)->xmlW) order.push_back(w);
  for (auto &p : infos)
    if (p.first != w && p.second->xmlW) order.push_back(p.first);
  for (Wenjian *x : order) {
    std::string cmd = CardsKeyButton(x, "mfx", 10, key, "qNYae");
    if (cmd.empty()) continue;
    CardsReadyWindowForKey(x);
    ExtendedFlashomatic(x, cmd.c_str());
    return MV_OK;
  }
  return MV_NOT_OK;
}

/* ---- Form guards ------------------------------------------------------------------- */

MVStatus
OkayEditMFX(Wenjian *w, MVKey key)
{
  std::string s = CardsDocBytes(w);
  std::vector<FormField> fields;
  WjPos p0 = 0, p1 = 0;
  WjPos len = WjGetHighlightRange(w, &p0, &p1);
  bool ok = FlaspFindFormFields(s, &fields, true);
  if (ok)
    for (const FormField &f : fields) {
      if ((size_t)p0 < f.start || (size_t)p1 > f.end) continue;
      if (len > 0) return MV_OK;
      if (key == 8) return (size_t)p1 == f.start ? MV_NOT_OK : MV_OK;
      if ((size_t)p1 != f.end) return MV_OK;
      return key == 127 ? MV_NOT_OK : MV_OK;
    }
  if (key == 8 || key == 127 || key == MV_KEY_CONVERT) return MV_NOT_OK;
  WjPos to = ok && !fields.empty() ? (WjPos)fields[0].start : 0;
  WjSetHighlightRange(w, to, to);
  return MV_OK;
}

MVStatus
DoFormTabMFX(Wenjian *w)
{
  std::string s = CardsDocBytes(w);
  std::vector<FormField> fields;
  WjPos p0 = 0, p1 = 0;
  WjGetHighlightRange(w, &p0, &p1);
  if (!FlaspFindFormFields(s, &fields, true) || fields.empty()) {
    WjSetHighlightRange(w, 0, 0);
    return MV_OK;
  }
  const FormField *pick = &fields[0];
  for (const FormField &f : fields)
    if (f.start > (size_t)p0) {
      pick = &f;
      break;
    }
  WjSetHighlightRange(w, (WjPos)pick->start, (WjPos)pick->end);
  InvalidateVindo(w);
  return MV_OK;
}

/* ---- The usages' tables ------------------------------------------------------------ */

/* A card form: Tab moves between its fields, and a key is typed only where
** the form allows it. */
static MVStatus
FlashTypeKey(Wenjian *w, MVKey key)
{
  if (key == 9) DoFormTabMFX(w);
  else if (OkayEditMFX(w, key) == MV_OK && CanEdit(w, "type", key)) InsertTypingKey(w, key);
  return MV_OK;
}

static MVBool FlashMayEdit(Wenjian *w, MVKey key) { return OkayEditMFX(w, key) == MV_OK; }
/* Whether the window's screen shows a card form or the word-list form
** (its fields into *fields). */
static bool
FormIsOpen(Wenjian *w, std::vector<FormField> *fields)
{
  std::string s = CardsDocBytes(w);
  return s.find(FORM_END) != std::string::npos && FlaspFindFormFields(s, fields, true);
}

/* Save and Save As in a window showing a stack. A form open in it holds a
** card (or words) the stack has not taken yet, which the user means to save
** with it: the form is saved first, as its "save and resume" button saves
** it, and a form its checks refuse has said why; nothing is written then
** and the window stays changed. Only a form for a new card left blank holds
** nothing to save: it stays as it is while the stack is written. */
static MVStatus
FlashSaveChanges(Wenjian *w, MVBool saveAs)
{
  MirvakFlashInfo *info = FlaspInfo(w);
  std::vector<FormField> fields;
  if (info != nullptr && FormIsOpen(w, &fields)) {
    std::string s = CardsDocBytes(w);
    bool blank = info->addOrEdit == FLASH_ADD_NEW_CARD;
    for (const FormField &f : fields)
      blank = blank && s.find_first_not_of(" \t\n\r", f.start) >= f.end;
    if (!blank) {
      bool words = s.find("<wow cmd='mfx ov'/>") != std::string::npos;
      ExtendedFlashomatic(w, words ? "ov" : "or");
      fields.clear();
      if (FormIsOpen(w, &fields)) return MV_NOT_OK;
      /* the command's own auto-save has written the stack already */
      if (!saveAs && !WjHasUnsavedChanges(w, MV_ASK)) return MV_OK;
    }
  }
  return FlaspSave(w, saveAs, 0);
}
static MVStatus FlashOpen(Wenjian *w, UUsage *, const char *path, FILE *f) { return DoFlashcardFile(w, path, f); }

static MVStatus
SplashOpen(Wenjian *w, UUsage *u, const char *path, FILE *f)
{
  if (f) fclose(f);
  return DoSplashcardFile(w, u, path);
}

/* The classic window, whatever its usage: it closes with its file, without
** a question, and an edit refused in it only beeps. */
static MVBool IsSplashWindow(Wenjian *w) { return w != nullptr && w == SplashWindow(); }
static void SplashCloseQuietly(Wenjian *) { SplashClose(); }

static const MVWindowHooks splashHooks = {
    .owns = IsSplashWindow,
    .closeQuietly = SplashCloseQuietly,
    .refuseQuietly = 1,
};

/* Keys no window took go to the classic, then the flexible flashcards. */
static MVStatus
CardsKey(Wenjian *w, MVKey key)
{
  if (HandleSplashKey(key) == MV_OK) return MV_OK;
  return HandleExtendedFlashKey(w, key);
}

static const MVUsageOps flashOps = {
    .isOwnFile = IsMFXFile,
    .openFile = FlashOpen,
    .typeKey = FlashTypeKey,
    .mayEdit = FlashMayEdit,
    .spaceIsOwn = 1,
    .save = FlashSaveChanges,
    .saveUnchanged = 1,
    .saveAsInMenu = 1,
    .closeQuestion = "Save changes to Flashcard file?",
    .editsToSave = 1,
    .notRecovered = 1,
};

static const MVUsageOps splashOps = {
    .isOwnFile = IsSplashFile,
    .openFile = SplashOpen,
    .spaceIsOwn = 1,
    .notRecovered = 1,
};


/* The buttons of the two kinds of stacks run in place in their windows. */
static MVStatus
SplashCommand(MirvakEvent *, Wenjian *w, const char *A, const char *)
{
  return w && A ? Splashomatic(w, A) : MV_ERR_PARAM;
}

static MVStatus
FlashCommand(MirvakEvent *, Wenjian *w, const char *A, const char *)
{
  return w && A ? ExtendedFlashomatic(w, A) : MV_ERR_PARAM;
}

static const MVCommandOps splashCommand = {.inPlace = SplashCommand};
static const MVCommandOps flashCommand = {.inPlace = FlashCommand, .fileName = FlaspGetFullPath};

/* The flashcards' usages: the two kinds of stacks (whose buttons run in
** place in their windows), a student's record and a new stack. */
static const MVUsageRecord cardsUsages[] = {
    {.num = UU_SPLASH, .name = "flashcards", .command = "splash", .actsInPlace = 1, .opensFormat = FF_SPLASH,
     .ops = &splashOps, .commandOps = &splashCommand},
    {.num = UU_STUDY, .name = "flashcards", .command = "study", .build = DoUseStudyRecord},
    {.num = UU_FLASH_MFX, .name = "flashcards", .command = "mfx", .actsInPlace = 1, .hangs = 1,
     .opensFormat = FF_FLASH, .ops = &flashOps, .commandOps = &flashCommand},
    {.num = UU_FLASH_NEW, .name = "flashcards", .build = DoUseFlash},
};

void
CardsRegisterUsages(void)
{
  for (const MVUsageRecord &r : cardsUsages) UURegisterUsage(&r);
  UUAddWindowHooks(&splashHooks);
  UUAddKeyHook(CardsKey);
}
