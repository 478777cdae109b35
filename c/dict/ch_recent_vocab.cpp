/*
** ch_recent_vocab.cpp: recent words.
**
** The character, word and English entry builders hand each headword they
** show to RememberRecentVocabulary. The words live one per line, newest at
** the top, in vocabW: a hidden scratch document while no window shows the
** list, the "Recent Words" window's own document while one does (so the
** window always shows the list as it is), and a fresh hidden copy again when
** that window closes. The options store saves the first 49 words as
** recentWord1..49 and hands them back, in order, at start-up.
*/
#include "dict/ch_recent_vocab.h"

#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_la.h"
#include "text/ch_usage.h"
#include "text/ch_w.h"

#include <cstring>
#include <string>
#include <vector>

#define RECENT_LINE_MAX 3000 /* longest line read back */

static Wenjian *vocabW;
static std::vector<std::string> readBack; /* the lines GetRecentWord walks */
static size_t readBackNext;

Wenjian *
GetVocabularyWenjian(void)
{
  if (vocabW != nullptr) return vocabW;
  vocabW = WjTemp();
  if (vocabW == nullptr) SorryGenericWarning("Unable to create storage for recent words");
  return vocabW;
}

MVBool IsRecentVocabularyWenjian(Wenjian *w) { return w != nullptr && w == vocabW; }

/* The lines of the list, at most max of them (0: all). */
static std::vector<std::string>
ReadLines(Wenjian *w, size_t max)
{
  std::vector<std::string> v;
  static char buf[RECENT_LINE_MAX];
  WjPos keep = WjGetPos(w);
  WjGoToTop(w);
  while ((max == 0 || v.size() < max) && WjGetPos(w) < WjNBytes(w)) {
    WjPos at = WjGetPos(w);
    WjReadChompLine(w, buf, sizeof buf);
    v.push_back(buf);
    if (WjDownLine(w) != MV_OK || WjGetPos(w) == at) break;
  }
  WjSetPos(w, keep);
  return v;
}

/* The list is being shown: its rows are laid out again from the top. */
static void
RefreshShownList(void)
{
  if (WjVindo(vocabW) == nullptr) return;
  LAFlushTop(vocabW);
  InvalidateVindo(vocabW);
}

void
InsertRecentWord(const char *word, int position)
{
  Wenjian *w = GetVocabularyWenjian();
  if (w == nullptr || word == nullptr || word[0] == 0 || strchr(word, '\n')) return;
  if (position != 0) {
    WjMakeSureEndsInNewline(w);
    WjAppendWithNewline(w, word);
    return;
  }
  WjGoToTop(w);
  WjInsertLine(w, word, (WjPos)strlen(word));
  RefreshShownList();
}

MVStatus
GetRecentWord(int position, char *buf, size_t bufSize)
{
  if (buf == nullptr || bufSize == 0) return MV_ERR_PARAM;
  buf[0] = 0;
  if (vocabW == nullptr) return MV_NOT_OK;
  if (position <= 1) {
    readBack = ReadLines(vocabW, 0);
    readBackNext = 0;
  }
  while (readBackNext < readBack.size() && readBack[readBackNext].empty()) readBackNext++;
  if (readBackNext >= readBack.size()) return MV_NOT_OK;
  const std::string &s = readBack[readBackNext++];
  /* a word longer than the buffer is cut after its last whole character */
  size_t n = s.size() < bufSize - 1 ? s.size() : bufSize - 1;
  while (n > 0 && n < s.size() && ((unsigned char)s[n] & 0xC0) == 0x80) n--;
  memcpy(buf, s.data(), n);
  buf[n] = 0;
  return MV_OK;
}

MVBool
RecentWordExists(const char *word)
{
  if (vocabW == nullptr || word == nullptr) return 0;
  for (const std::string &s : ReadLines(vocabW, RECENT_WORDS_SEARCHED))
    if (s == word) return 1;
  return 0;
}

void
PromoteRecentWord(const char *word)
{
  Wenjian *w = GetVocabularyWenjian();
  if (w == nullptr || word == nullptr) return;
  std::vector<std::string> lines = ReadLines(w, RECENT_WORDS_SEARCHED);
  if (!lines.empty() && lines[0] == word) return;
  WjGoToTop(w);
  for (const std::string &s : lines) {
    if (s == word) {
      WjDeleteLine(w);
      break;
    }
    if (WjDownLine(w) != MV_OK) break;
  }
  InsertRecentWord(word, 0);
}

void
RememberRecentVocabulary(const char *word)
{
  if (word == nullptr || word[0] == 0) return;
  if (RecentWordExists(word))
    PromoteRecentWord(word);
  else
    InsertRecentWord(word, 0);
}

void
ListRecentVocabulary(void)
{
  Wenjian *store = GetVocabularyWenjian();
  if (store == nullptr) return;
  Vindo *shown = WjVindo(store);
  if (shown != nullptr) {
    VVSetCurrent(shown);
    MaximizeSubWindow(shown);
    InvalidateVindo(store);
    return;
  }
  Vindo *v = VVNew(ROW_ANY);
  if (v == nullptr) {
    SorryGenericWarning("Unable to create window for recent words");
    return;
  }
  Wenjian *w = VVWenjian(v);
  for (const std::string &s : ReadLines(store, 0)) WjAppendWithNewline(w, s.c_str());
  WjGoToTop(w);
  WjSetTitle(w, "Recent Words");
  VVSetCurrent(v);
  vocabW = w;
  WjFree(store);
  InvalidateVindo(w);
}

void
PrepareToCloseVocabularyWenjian(Wenjian *w)
{
  if (w == nullptr || w != vocabW) return;
  Wenjian *hidden = WjTemp();
  if (hidden == nullptr) {
    SorryGenericWarning("Unable to create storage for recent words");
    vocabW = nullptr;
    return;
  }
  for (const std::string &s : ReadLines(w, 0)) WjAppendWithNewline(hidden, s.c_str());
  vocabW = hidden;
}

/* ---- The options --------------------------------------------------------------- */

static void
ReadRecentWordOption(const char *value, int slot)
{
  if (slot >= 1 && slot <= RECENT_WORDS_SAVED) InsertRecentWord(value, slot);
}

static void
WriteRecentWords(CfgStorage *cs, const char *key)
{
  char buf[RECENT_WORD_OPTION_SIZE];
  for (int i = 1; i <= RECENT_WORDS_SAVED && GetRecentWord(i, buf, sizeof buf) == MV_OK; i++)
    CfgPrintSlot(cs, key, i, buf);
}

void
RecentVocabInitialize(void)
{
  CfgRegisterOwner("recentWord", ReadRecentWordOption, WriteRecentWords);
}

void
RecentVocabForgetForTests(void)
{
  if (vocabW != nullptr && WjVindo(vocabW) == nullptr) WjFree(vocabW);
  vocabW = nullptr;
  readBack.clear();
}

/* The recent-words window keeps its words when it closes and stays out of
** the autorecovery file. */
static const MVWindowHooks vocabHooks = {
    .owns = IsRecentVocabularyWenjian,
    .beforeClose = PrepareToCloseVocabularyWenjian,
    .notRecovered = 1,
};

void
RecentVocabularyRegisterHooks(void)
{
  UUAddWindowHooks(&vocabHooks);
}
