/*
** ch_num.cpp: the number list, the first endless list that needs no data.
**
** A number is spelt as syllable codes 0..14 (digits, ten, hundred,
** thousand, ten thousand, hundred million) and each code has its numeral
** and its pinyin. The list's usage keeps as its 4-byte key the first number
** of a chunk (big-endian); the endless-list code of ch_topless.cpp asks for
** chunks before the top and after the end through UUAppendListNumbersTopless.
*/
#include "dict/ch_num.h"

#include "mirvak_bytes.h"
#include "base/ch_cfg.h"
#include "dict/ch_topless.h"
#include "shell/ch_dilog.h"
#include "shell/ch_show.h"
#include "text/ch_w.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define CODE_TEN 10
#define CODE_HUNDRED 11
#define CODE_THOUSAND 12
#define CODE_WAN 13
#define CODE_YI 14
#define NUM_CODES_MAX 24 /* 20 for the part above a hundred million, and the rest */

/* Codes 13 and 14 follow the simple-form option each time the dialog is answered. */
static const char *hzNum[15] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百", "千", "万", "亿"};
static const char *const pyNum[15] = {"líng", "yī", "èr", "sān", "sì", "wǔ", "liù", "qī", "bā", "jiǔ",
                                      "shí", "bǎi", "qiān", "wàn", "yì"};

static void
SetLargeUnitForms(MVBool simple)
{
  hzNum[CODE_WAN] = simple ? "万" : "萬";
  hzNum[CODE_YI] = simple ? "亿" : "億";
}

int
WriteSmallNumberAsSyllables(int *syl, int count, u32 n)
{
  if (n == 0 || n > 9999) return count;
  if (count > 0 && n < 1000) syl[count++] = 0;
  u32 rest = n;
  MVBool tensNext = 0; /* the thousands left 1..99: the tens step comes next */
  if (rest >= 1000) {
    syl[count++] = (int)(rest / 1000);
    syl[count++] = CODE_THOUSAND;
    rest %= 1000;
    if (rest >= 1 && rest <= 99) {
      syl[count++] = 0;
      tensNext = 1;
    }
  }
  if (!tensNext && rest >= 100) {
    syl[count++] = (int)(rest / 100);
    syl[count++] = CODE_HUNDRED;
    rest %= 100;
    if (rest >= 1 && rest <= 9) {
      syl[count++] = 0;
      syl[count++] = (int)rest;
      return count;
    }
    if (rest >= 10) {
      syl[count++] = (int)(rest / 10);
      syl[count++] = CODE_TEN;
    }
    rest %= 10;
  } else {
    if (rest >= 20) {
      syl[count++] = (int)(rest / 10);
      syl[count++] = CODE_TEN;
    } else if (rest >= 10) {
      syl[count++] = CODE_TEN;
    }
    rest %= 10;
  }
  if (rest != 0) syl[count++] = (int)rest;
  return count;
}

/* The codes of n; their count. */
static int
NumberAsSyllables(int *syl, u32 n)
{
  int count = 0;
  if (n == 0) {
    syl[count++] = 0;
    return count;
  }
  u32 low = n;
  if (n >= 100000000u) {
    count = WriteSmallNumberAsSyllables(syl, count, n / 100000000u);
    syl[count++] = CODE_YI;
    low = n % 100000000u;
    if (low > 9999) {
      count = WriteSmallNumberAsSyllables(syl, count, low / 10000);
      syl[count++] = CODE_WAN;
    }
  } else if (n >= 10000) {
    count = WriteSmallNumberAsSyllables(syl, count, n / 10000);
    syl[count++] = CODE_WAN;
  }
  return WriteSmallNumberAsSyllables(syl, count, low % 10000);
}

/* A syllable written straight against the next one (no blank after it). */
static MVBool Joined(int code) { return code != 0 && code < CODE_HUNDRED; }

void
NumberAsChineseAndPinyin(u32 n, char *hz, size_t hzSize, char *py, size_t pySize)
{
  int syl[NUM_CODES_MAX];
  int count = NumberAsSyllables(syl, n);
  std::string h, p;
  for (int i = 0; i < count; i++) {
    int c = syl[i];
    h += hzNum[c];
    if (i > 0) {
      if (!Joined(syl[i - 1]))
        p += ' ';
      else if (c == 2)
        p += '\'';
      else if ((c == CODE_WAN || c == CODE_YI) && i >= 2 && Joined(syl[i - 2]))
        p += ' ';
    }
    p += pyNum[c];
  }
  snprintf(hz, hzSize, "%s", h.c_str());
  snprintf(py, pySize, "%s", p.c_str());
}

MVStatus
UUAppendListNumbersTopless(Wenjian *w, int whither, double pos, const char *newArg)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  u32 start, count = NUM_LIST_CHUNK;
  if (newArg != nullptr) {
    unsigned long long v = strtoull(newArg, nullptr, 10);
    start = v > NUM_LIST_MAX ? NUM_LIST_MAX : (u32)v;
    WjWipe(w);
  } else if (UUToplessChunkStart(w, whither, pos, 0, NUM_LIST_MAX, NUM_LIST_CHUNK, &start, &count) != MV_OK) {
    return MV_NOT_OK;
  }
  PutU32BE(u->key, start);
  u->keyLen = 4;
  for (u32 i = 0; i < count; i++) {
    u32 n = start + i;
    char hz[128], py[160], line[320];
    NumberAsChineseAndPinyin(n, hz, sizeof hz, py, sizeof py);
    snprintf(line, sizeof line, "%lu %s %s\n", (unsigned long)n, hz, py);
    WjAppendStr(w, line);
    if (n >= NUM_LIST_MAX) {
      u->full = 1;
      break;
    }
  }
  if (whither != TOPLESS_INSERT) UUToplessSetEndKey(w, 4, u->key, 0);
  return MV_OK;
}

MVStatus
DoUseListNumbersTopless(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr) return MV_ERR_PARAM;
  WjSetTitle(w, "List Numbers");
  ShowTitlebar(w);
  const char *arg = UUArg(u, 1);
  return UUAppendListNumbersTopless(w, TOPLESS_MOVE, 0, arg ? arg : "0");
}

double
NumbersScrollbarPosition(Wenjian *w)
{
  UUsage *u = UUOfWenjian(w);
  if (u == nullptr || u->keyLen != 4) return 0;
  u32 stored = GetU32BE(u->key);
  return stored > NUM_LIST_MAX ? 0 : (double)stored / NUM_LIST_MAX;
}

void
ListNumbersDialogCallback(MVStatus status, const char *buf)
{
  if (status != MV_OK || buf == nullptr || buf[0] == 0) return;
  SetLargeUnitForms(CfgOptionSimpleForm(MV_ASK));
  UUNewWindowForUnparsedCommand(nullptr, -3, UU_LISTNUM, buf, nullptr);
}

static void
RoverCallbackForNumbers(MVStatus status, const char *text, void *)
{
  ListNumbersDialogCallback(status, text);
}

void
DoListNumbers(void)
{
  static RoverDialog rover;
  RoverInitialize(&rover);
  rover.prompt = "List numbers starting with...";
  rover.longPrompt = "(enter a number between 0 and 2000000000):";
  rover.defaultValue = "0";
  rover.help = 3;
  rover.callback = RoverCallbackForNumbers;
  RoverEdit(&rover);
}
