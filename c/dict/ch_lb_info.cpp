/*
** ch_lb_info.cpp: the index information of dictionary entries (part of the
** ch_lb module, whose keys it gathers).
**
** Before an edited entry can be written, the keys it needs are gathered from
** its document and the entry is checked; the first problem ends the
** gathering with a message for the person editing it, kept for LBBadMessage.
** Nothing here writes to an index except ModernFixYinghanIndex, which brings
** the English-Chinese index up to date for one entry. mvdict's check runs
** every built entry through these gatherers.
*/
#include <cstring>
#include <string>
#include <vector>

#include "base/ch_cont.h"
#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "dict/ch_band.h"
#include "dict/ch_cband.h"
#include "dict/ch_dbsvc.h"
#include "dict/ch_eng.h"
#include "dict/ch_hzfil.h"
#include "dict/ch_lb.h"
#include "dict/ch_pin.h"
#include "dict/ch_py.h"
#include "text/ch_w.h"

#define LINE_SIZE 3000

static const char *badMessage;
static char badBand[100]; /* a band that failed to parse, quoted */

const char *
LBBadMessage(void)
{
  return badMessage;
}

static MVStatus
bad(const char *msg)
{
  badMessage = msg;
  return MV_NOT_OK;
}

/* ---- Character entries ------------------------------------------------------- */

/* Whether p begins "(F" or "(S", a CJK character and ")"; the letter. */
static char
formNotation(const char *p)
{
  if (p[0] != '(' || (p[1] != 'F' && p[1] != 'S')) return 0;
  const char *q = p + 2;
  if (!ZinIsCJK(ZiNumberAdvance(&q)) || *q != ')') return 0;
  return p[1];
}

void
GetZidianJiantiFanti(MVJiantiFanti *jf, const char *text)
{
  char f = formNotation(text);
  jf->jianti = f != 'S';
  jf->fanti = f != 'F';
}

static const char *
skipBlanks(const char *p)
{
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

size_t
GetZiSpyAndValidate(const char *text, size_t maxCount, PySyl *spyArray, MVJiantiFanti *jfArray,
                    const char **badMsg)
{
  if (badMsg) *badMsg = nullptr;
  const char *p = skipBlanks(text);
  MVJiantiFanti lineJF;
  MVBool lineHas = formNotation(p) != 0;
  GetZidianJiantiFanti(&lineJF, p);
  size_t n = 0;
  MVBool dup = 0, ownMark = 0;
  for (p = strchr(p, '['); p && n < maxCount; p = strchr(p, '[')) {
    size_t len = 0;
    PySyl spy = PySpyLen(p + 1, &len);
    if (spy == 0 || len == 0) {
      if (badMsg) *badMsg = "Invalid pinyin";
      return 0;
    }
    if (p[1 + len] != ']') {
      if (badMsg) *badMsg = "Missing ']'";
      return 0;
    }
    for (size_t i = 0; i < n; i++) dup = dup || spyArray[i] == spy;
    spyArray[n] = spy;
    p += 2 + len;
    if (jfArray) GetZidianJiantiFanti(&jfArray[n], skipBlanks(p));
    for (const char *q = p; *q && *q != '['; q++) ownMark |= formNotation(q) != 0;
    n++;
  }
  /* a mark before the readings speaks for all of them, unless readings
  ** carry marks of their own: then it only names the form that frequency
  ** prefers, and each reading says its own (a reading followed by other
  ** text first is read in both scripts) */
  if (jfArray && lineHas && !ownMark)
    for (size_t i = 0; i < n; i++) jfArray[i] = lineJF;
  if (dup) {
    if (badMsg) *badMsg = "Duplicate pinyin";
    return 0;
  }
  return n;
}

size_t
GetZiSpy(const char *text, size_t maxCount, PySyl *spyArray)
{
  return GetZiSpyAndValidate(text, maxCount, spyArray, nullptr, nullptr);
}

size_t
GetZiComponents(const char *line, ZiNum *array, size_t countAlready, ZiNum zin)
{
  size_t n = countAlready;
  if (strlen(line) < 2) return n;
  for (const char *p = line + 2; *p && n < LB_MAX_PARTS;) {
    ZiNum z = ZiNumberAdvance(&p);
    if (!ZinIsCJK(z) || z == zin) continue;
    bool seen = false;
    for (size_t i = 0; i < n; i++) seen = seen || array[i] == z;
    if (!seen) array[n++] = z;
  }
  return n;
}

/* The abridgment notation of a first line; null when it is sound. */
static const char *
abridgmentProblem(const std::string &s)
{
  size_t at = s.find("@@");
  bool hasBrace = s.find("@{") != std::string::npos;
  if (at != std::string::npos && hasBrace) return "abridgment notation (7): @@ and @{} combined.";
  if (at != std::string::npos) {
    if (at + 2 == s.size()) return "abridgment notation (0): @@ empty.";
    if (s[at + 2] == '@' || s[at + 2] == '{') return "abridgment notation (1): @@ invalid.";
    if (s.find("@@", at + 2) != std::string::npos) return "abridgment notation (2): @@ repeated.";
  }
  for (size_t open = s.find("@{"); open != std::string::npos; open = s.find("@{", open + 2)) {
    if (s.compare(open, 3, "@{}") == 0) return "abridgment notation (3): @{} empty.";
    size_t close = s.find('}', open);
    if (close == std::string::npos) return "abridgment notation (4): @{} unclosed.";
    std::string inside = s.substr(open + 2, close - open - 2);
    if (inside.find("@{") != std::string::npos) return "abridgment notation (5): @{} nested.";
    if (inside.find("@@") != std::string::npos) return "abridgment notation (6): @@ in @{}.";
  }
  return nullptr;
}

MVStatus
ZiGatherIndexInfo(Wenjian *w, FILE *freqFile, ZiIndexInfo *info)
{
  char line[LINE_SIZE];
  memset(info, 0, sizeof *info);
  badMessage = nullptr;
  bool haveTop = false, haveC = false, haveR = false, haveS = false, haveY = false;
  WjGoToTop(w);
  for (int n; (n = WjReadChompLineAndMove(w, line, sizeof line)) > 0;) {
    std::string s = line;
    if (s.find("<MV>") != std::string::npos || s.find("</MV>") != std::string::npos ||
        s.find("<mv>") != std::string::npos || s.find("</mv>") != std::string::npos)
      return bad("Zidian entry cannot contain MVTAG wiki notation.");
    if (!haveTop) {
      const char *p = line;
      ZiNum z = ZiNumberAdvance(&p);
      /* compatibility ideographs and U+3007 have entries of their own */
      if (!ZinIsCJK(z) && !ZinIsCJKCompat(z) && z != 0x3007) return bad("Zidian first line must start with Hanzi.");
      if (const char *m = abridgmentProblem(s)) return bad(m);
      info->zinum = z;
      info->freq = GetZiFreq(freqFile, z, line);
      const char *m = nullptr;
      info->nspys = GetZiSpyAndValidate(p, LB_MAX_READINGS, info->spys, info->jfArray, &m);
      if (m) return bad(m);
      haveTop = true;
      continue;
    }
    if (s.compare(0, 2, "#c") == 0) {
      if (haveC) return bad("Zidian entry cannot have multiple #c lines.");
      haveC = true;
      info->nparts = GetZiComponents(line, info->parts, 0, info->zinum);
    } else if (s.compare(0, 2, "#r") == 0) {
      if (haveR) return bad("Zidian entry cannot have multiple #r lines.");
      haveR = true;
    } else if (s.compare(0, 2, "#s") == 0 && (s.size() == 2 || (uc)s[2] < 0x20)) {
      if (haveS) return bad("Zidian entry cannot have multiple #s lines.");
      haveS = true;
    } else if (s.compare(0, 2, "#y") == 0) {
      if (haveY) return bad("Zidian entry cannot have multiple #y lines.");
      haveY = true;
    } else if (s.compare(0, 4, "*** ") == 0) {
      return bad("Zidian entry line cannot start with STAR \xE2\x80\x9C*** \xE2\x80\x9D notation.");
    } else if (s.compare(0, 1, ".") == 0) {
      return bad("Zidian entry line cannot start with DOT \xE2\x80\x9C.\xE2\x80\x9D notation.");
    } else if (s.compare(0, 8, "--meta--") == 0) {
      return bad("Zidian entry line cannot start with IMPORT_META \xE2\x80\x9C--meta--\xE2\x80\x9D notation.");
    }
  }
  return haveTop ? MV_OK : bad("Zidian entry missing top line.");
}

/* ---- Word entries --------------------------------------------------------------- */

static MVStatus
badBandLine(const char *line)
{
  snprintf(badBand, sizeof badBand, "%.99s", line);
  return bad(badBand);
}

/* Parses the band line in b's buffer; a failure quotes the line. */
static MVStatus
parseGatheredBand(BandToken *b, BandDict dict)
{
  std::string whole = b->buf;
  MVStatus st = ReallyParseBand(b, dict, 1, 1);
  if (st != MV_OK) badBandLine(whole.c_str());
  return st;
}

/* The first serial band's key; the two messages for a serial too long. */
static MVStatus
gatherSerial(BandToken *b, GSI_Ser *ser, const char *tooLong, const char *reallyTooLong)
{
  if (ser->len != 0) return MV_OK;
  if (strlen(b->content) > 20) return bad(tooLong);
  ser->len = MakeSerialNumberKey(ser->key, sizeof ser->key, b->content);
  return ser->len ? MV_OK : bad(reallyTooLong);
}

MVStatus
CiGatherIndexInfo(GenericSaveInfo *gsi, Wenjian *w, CiIndexInfo *info)
{
  char line[LINE_SIZE];
  memset(info, 0, sizeof *info);
  info->freq = 0xFFFF;
  badMessage = nullptr;
  BandToken b;
  InitializeBandToken(&b, line, sizeof line);
  b.dict = CI_BANDS;
  WjGoToTop(w);
  if (WjReadChompLineAndMove(w, line, sizeof line) <= 0) return bad("reading headword band into buffer failed");
  if (ParseHeadwordBand(&b) != MV_OK) return bad("parsing headword band failed");
  std::string py = b.content;
  const char *p = py.c_str();
  int hom = GetHomophoneNumber(&p);
  std::string bare = p;
  if (!bare.empty() && bare.back() == '*') hom = -1, bare.pop_back();
  info->abcLen = MakeCompressedZOZPinyinKey(bare.c_str(), hom, info->abc, sizeof info->abc);
  if (info->abcLen == 0) return bad("making ZOZ pinyin key failed");
  BandDict dict = gsi ? (BandDict)gsi->dictBands : CI_BANDS;
  bool haveChar = false;
  while (WjReadChompLineAndMove(w, line, sizeof line) > 0) {
    if (line[0] == 0) continue;
    MVStatus st = parseGatheredBand(&b, dict);
    if (st != MV_OK) return st;
    if (b.type == B_HORIZ) break;
    if (b.type == B_FREQ) {
      /* the same value as the dictionary builders give: a count past 63,487
      ** (or below 0) is held at the ends instead of wrapping round to 0xFFFF,
      ** the value of a word without frequency */
      long n = strtol(b.content, nullptr, 10);
      info->freq = CiFreqFromNumber(n < 0 ? 0 : (unsigned long)n);
    } else if (b.type == B_SER) {
      if (gatherSerial(&b, &info->ser, "CE serial number too long (0)", "CE serial number really too long (1)") != MV_OK)
        return MV_NOT_OK;
    } else if (b.type == B_CHAR && !haveChar) {
      haveChar = true;
      UnabridgeBand(&b);
      if (*b.content == 0) continue;
      std::vector<ZiNum> z;
      for (const char *q = b.content; *q;) z.push_back(ZiNumberAdvance(&q));
      if (z.size() > 80) return bad(CharBandMessage(CB_TOO_LONG));
      z.push_back(0);
      static ZiNum out[LB_MAX_FORMS * (LB_MAX_FORM_ZI + 1)];
      CharBandStatus cs = ExpandCharBand(z.data(), out, LB_MAX_FORM_ZI, LB_MAX_FORMS, &info->sylCount,
                                         &info->ciVarCount);
      if (cs == CB_MEMORY_ERROR) {
        SorryNoMemory(1610);
        return MV_ERR_MEM_FULL;
      }
      if (cs != CB_NO_ERR && cs != CB_FIX_CHANGED) return bad(CharBandMessage(cs));
      for (int i = 0; i < info->ciVarCount; i++)
        memcpy(info->ciVarArray[i], out + i * (LB_MAX_FORM_ZI + 1), sizeof info->ciVarArray[i]);
    }
  }
  return info->ser.len ? MV_OK : bad("CE serial number missing");
}

/* ---- English-Chinese entries ------------------------------------------------------ */

MVStatus
ConvertIpaSubstitutes(const char *in, char *out, size_t outSize)
{
  static const struct {
    char ascii;
    const char *ipa;
  } subs[] = {
    {'&', "\xC3\xA6"}, {'\'', "\xCB\x88"}, {',', "\xCB\x8C"}, {':', "\xCB\x90"}, {'@', "\xC9\x99"},
    {'A', "\xC9\x91"}, {'D', "\xC3\xB0"},  {'E', "\xC9\x9B"}, {'I', "\xC9\xAA"}, {'J', "\xC9\x99"},
    {'N', "\xC5\x8B"}, {'O', "\xC9\x94"},  {'S', "\xCA\x83"}, {'T', "\xCE\xB8"}, {'U', "\xCA\x8A"},
    {'V', "\xCA\x8C"}, {'X', "\xC3\xA6"},  {'Z', "\xCA\x92"},
  };
  std::string r;
  bool changed = false;
  for (const char *p = in; *p; p++) {
    const char *rep = nullptr;
    for (auto &s : subs)
      if (s.ascii == *p) rep = s.ipa;
    if (rep) r += rep, changed = true;
    else r += *p;
  }
  if (r.size() > 2999) {
    size_t n = 2999;
    while (n > 0 && ((uc)r[n] & 0xC0) == 0x80) n--;
    r.resize(n);
  }
  if (r.size() + 1 > outSize) return MV_ERR_BUF_TOO_SMALL;
  memcpy(out, r.c_str(), r.size() + 1);
  return changed ? MV_OK : MV_NOT_OK;
}

MVStatus
ModernYinghanGatherIndexInfo(GenericSaveInfo *gsi, Wenjian *w, YinghanIndexInfo *info)
{
  char line[LINE_SIZE];
  memset(info, 0, sizeof *info);
  info->fpos = -1;
  badMessage = nullptr;
  BandToken b;
  InitializeBandToken(&b, line, sizeof line);
  b.dict = ENG_BANDS;
  WjGoToTop(w);
  if (WjReadChompLineAndMove(w, line, sizeof line) <= 0) return bad("reading English headword band into buffer failed");
  std::string first = line;
  if (ParseHeadwordBand(&b) != MV_OK) return bad("parsing English headword band failed");
  size_t contentAt = (size_t)(b.content - line);
  std::string hw = b.content;
  char raised[LINE_SIZE];
  snprintf(raised, sizeof raised, "%s", hw.c_str());
  RaiseHomophoneNumber(raised, sizeof raised);
  if (hw != raised) {
    std::string newFirst = first.substr(0, contentAt) + raised;
    WjGoToTop(w);
    WjReplaceLine(w, newFirst.c_str(), (WjPos)newFirst.size());
    WjReadChompLineAndMove(w, line, sizeof line);
    hw = raised;
  }
  snprintf(info->word, sizeof info->word, "%s", hw.c_str());
  info->len = strlen(info->word);
  info->abcLen = MakeYinghanKey(hw.c_str(), hw.size(), info->abc, sizeof info->abc, 1);
  if (info->abcLen == 0) return bad("making ZOZ English key failed");
  BandDict dict = gsi ? (BandDict)gsi->dictBands : ENG_BANDS;
  for (;;) {
    WjPos at = WjGetPos(w);
    if (WjReadChompLineAndMove(w, line, sizeof line) <= 0) break;
    if (line[0] == 0) continue;
    MVStatus st = parseGatheredBand(&b, dict);
    if (st != MV_OK) return st;
    if (b.type == B_HORIZ) break;
    if (b.type == B_SER) {
      if (gatherSerial(&b, &info->ser, "EC serial number too long (2)", "EC serial number really too long (3)") != MV_OK)
        return MV_NOT_OK;
    } else if (b.type == B_IPA) {
      char ipa[LINE_SIZE];
      if (ConvertIpaSubstitutes(b.content, ipa, sizeof ipa) == MV_OK) {
        char rebuilt[LINE_SIZE + 200];
        BandToken nb = b;
        nb.buf = rebuilt;
        nb.bufSize = sizeof rebuilt;
        nb.content = ipa;
        if (MakeBand(&nb, dict) == MV_OK) {
          WjSetPos(w, at);
          WjReplaceLine(w, rebuilt, (WjPos)strlen(rebuilt));
          WjReadChompLineAndMove(w, line, sizeof line);
        }
      }
    }
  }
  if (info->ser.len == 0) {
    if (gsi == nullptr || gsi->tree == nullptr) {
      SorryDatabaseFileError("tree NULL in GenerateYinghanSerialNumberWhenGathering");
      return bad("EC serial number missing");
    }
    unsigned char key[32];
    size_t n = GenerateRandomUniqueSerialNumberWithTree(key, sizeof key, gsi->tree);
    char ser[32];
    if (n == 0 || GetSerialNumberFromKey(key, n, ser, sizeof ser) != MV_OK) return bad("EC serial number missing");
    std::string band = std::string("ser   ") + ser;
    WjGoToTop(w);
    WjReadLineAndMove(w, line, sizeof line);
    WjInsertLine(w, band.c_str(), (WjPos)band.size());
    WjSetPos(w, WjNBytes(w));
    memcpy(info->ser.key, key, n);
    info->ser.len = n;
  }
  return MV_OK;
}

void
WarnMirvakTreeFpos(MirvakTree *tree, MessageList *m, const char *context, int number, long fpos)
{
  char pos[40] = "";
  if (fpos != 0) snprintf(pos, sizeof pos, " fpos = %ld", fpos);
  MessageListPrintF(m, "Warning: index (tree) error %s %d%s", context, number, pos);
  char msg[1001];
  MirvakTreeGetErrorMessage(tree, msg, sizeof msg);
  MessageListAppend(m, msg);
}

void
WarnMirvakTree(MirvakTree *tree, MessageList *m, const char *context, int number)
{
  WarnMirvakTreeFpos(tree, m, context, number, 0);
}

MVStatus
ModernFixYinghanIndex(MirvakTree *tree, YinghanIndexInfo *nu, YinghanIndexInfo *old, MessageList *m)
{
  bool haveNew = nu && nu->fpos != -1, haveOld = old && old->fpos != -1;
  if (!haveNew && !haveOld) {
    SorryDatabaseFileError("mfyh");
    return MV_NOT_OK;
  }
  bool failed = false;
  const struct {
    const unsigned char *oldKey, *newKey;
    size_t oldLen, newLen;
  } keys[2] = {
    {haveOld ? old->ser.key : nullptr, haveNew ? nu->ser.key : nullptr, haveOld ? old->ser.len : 0,
     haveNew ? nu->ser.len : 0},
    {haveOld ? old->abc : nullptr, haveNew ? nu->abc : nullptr, haveOld ? old->abcLen : 0, haveNew ? nu->abcLen : 0},
  };
  for (auto &k : keys) {
    MVTreeStatus ts;
    int number;
    if (haveOld && haveNew) {
      ts = MirvakTreeModify(tree, k.oldKey, (MVTreeKeyLen)k.oldLen, (MirvakItem)old->fpos, k.newKey,
                            (MVTreeKeyLen)k.newLen, (MirvakItem)nu->fpos, 1);
      number = 1;
    } else if (haveNew) {
      ts = MirvakTreeInsert(tree, k.newKey, (MVTreeKeyLen)k.newLen, (MirvakItem)nu->fpos, 1);
      number = 2;
    } else {
      ts = MirvakTreeDelete(tree, k.oldKey, (MVTreeKeyLen)k.oldLen, (MirvakItem)old->fpos);
      number = 3;
    }
    if (ts != MV_TREE_DONE) {
      WarnMirvakTree(tree, m, "mfyh", number);
      failed = true;
    }
  }
  return failed ? MV_NOT_OK : MV_OK;
}
