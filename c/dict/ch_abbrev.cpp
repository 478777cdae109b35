/*
** ch_abbrev.cpp: the abbreviation dictionaries.
**
** Two small dictionaries explain the abbreviations that entries carry on
** "wow" buttons (band, ab or value, dict): "ce" for the word dictionary and
** "ec" for the English-Chinese one. Each is an index (type byte 8 or 7, then
** the abbreviation) and a record file whose records begin
** "abbreviation = full form = ...". Index and record file are opened and
** closed within each call. The default data folder's two are built at
** set-up from Mirvak's own list (tools/abbreviations.txt); without them
** instant look-up shows nothing and windows show the missing-file warning.
*/
#include "dict/ch_abbrev.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/ch_err.h"
#include "base/ch_path.h"
#include "base/ch_tag.h"
#include "dict/ch_band.h"
#include "dict/ch_dbsvc.h"
#include "shell/ch_vis.h"
#include "text/ch_edit.h"
#include "text/ch_w.h"

#define ABBREV_LIST_SIZE 500 /* bytes of the collected full forms */

static const char *const treeNames[2][2] = {{"ab_ce.mirvaktree", "ab_ce.tre"}, {"ab_ec.mirvaktree", "ab_ec.tre"}};
static const char *const dbNames[2][2] = {{"ab_ce.mirvakdb", "ab_ce.db"}, {"ab_ec.mirvakdb", "ab_ec.db"}};

static int
dictIndex(const char *wowDict)
{
  return wowDict && strcmp(wowDict, "ec") == 0 ? 1 : 0;
}

MirvakTree *
OpenAbbrevTree(int dict, MVBool readOnly)
{
  static MVBool stop;
  dict = dict ? 1 : 0;
  char mode = readOnly ? 'r' : 'w';
  MirvakTree *tree = TreeOpenNoWarning(treeNames[dict][0], mode);
  if (tree == nullptr) tree = TreeOpenNoWarning(treeNames[dict][1], mode);
  if (tree == nullptr) {
    char path[600], msg[700];
    if (GetMirvakFilePath(path, sizeof path, BINPATH, treeNames[dict][1]) != MV_OK)
      snprintf(path, sizeof path, "%s", treeNames[dict][1]);
    snprintf(msg, sizeof msg, "Cannot open abbreviation dictionary %s", path);
    ReallySorryGenericWarning(msg, &stop);
  }
  return tree;
}

FILE *
OpenAbbrevDatabase(int dict, const char *mode)
{
  dict = dict ? 1 : 0;
  FILE *f = OpenDatabaseFileNoWarning(dbNames[dict][0], mode);
  return f ? f : OpenDatabaseFile(dbNames[dict][1], mode);
}

size_t
MakeAbbrevKey(unsigned char *key, size_t keySize, const char *ab, int dict)
{
  size_t n = strlen(ab);
  if (n == 0 || n > ABBREV_MAX || n + 1 > keySize) return 0;
  key[0] = dict ? ABBREV_TYPE_EC : ABBREV_TYPE_CE;
  memcpy(key + 1, ab, n);
  return n + 1;
}

/* The full form of a record's first line: between the first and second "=",
** trimmed. */
static std::string
fullForm(const char *line)
{
  const char *a = strchr(line, '=');
  if (a == nullptr) return "";
  a++;
  const char *b = strchr(a, '=');
  std::string s = b ? std::string(a, b) : std::string(a);
  size_t i = s.find_first_not_of(" \t");
  size_t j = s.find_last_not_of(" \t\r\n");
  return i == std::string::npos ? "" : s.substr(i, j - i + 1);
}

void
DescribeSinglePS(Wenjian *w, const char *ps, const char *wowDict, char *unabList, size_t unabListSize)
{
  int dict = dictIndex(wowDict);
  MirvakTree *tree = OpenAbbrevTree(dict, 1);
  if (tree == nullptr) return;
  unsigned char key[ABBREV_MAX + 2];
  size_t keyLen = MakeAbbrevKey(key, sizeof key, ps, dict);
  MirvakItem item;
  bool shown = false;
  if (keyLen && MirvakTreeFind(tree, key, (MVTreeKeyLen)keyLen, &item) == MV_TREE_FOUND) {
    UUsage *u = WjUse(w);
    if (unabList == nullptr && u != nullptr && UUKey(u) != nullptr) {
      memcpy(UUKey(u), key, keyLen);
      UUSetKeyLength(u, (MVTreeKeyLen)keyLen);
    }
    FILE *f = OpenAbbrevDatabase(dict, "rb");
    if (f != nullptr) {
      if (unabList != nullptr) {
        char line[500];
        if (DictReadRecordLine(f, item, line, sizeof line) == MV_OK) {
          std::string full = fullForm(line);
          size_t have = strlen(unabList);
          if (have + (have ? 1 : 0) + full.size() < unabListSize) {
            if (have) strcat(unabList, "/");
            strcat(unabList, full.c_str());
          }
        }
      }
      if (DictAppendFlatDbRec(w, f, item, nullptr) == MV_OK) shown = true;
      else WjAppendStr(w, "AppendPS: DictAppendFlatDbRec error\n");
      fclose(f);
    }
  }
  MirvakTreeClose(tree);
  char attr[ABBREV_MAX + 20];
  if (!shown && WjUse(w) != nullptr && MakeCmdAttribute(attr, sizeof attr, "create", nullptr, ps, 0, nullptr) == MV_OK)
    WjPrintF("N", w, "<wow band='p' %s dict='%s'/>create new entry for \xE2\x80\x98%s\xE2\x80\x99", attr,
             dict ? "ec" : "ce", ps);
}

/* The parts of a value joined by "/"; empty when it is badly formed. */
static std::vector<std::string>
splitValue(const char *value)
{
  std::vector<std::string> parts;
  std::string v = value;
  bool nouns = v.find("n.u./c.") != std::string::npos || v.find("n.c./u.") != std::string::npos;
  size_t from = 0;
  for (;;) {
    size_t slash = v.find('/', from);
    std::string part = v.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (part.empty() || part.size() > ABBREV_MAX) return {};
    if (nouns && part == "u.") part = "n.u.";
    if (nouns && part == "c.") part = "n.c.";
    if (parts.size() < ABBREV_MAX_PARTS) parts.push_back(part);
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return parts;
}

void
DescribeMultiplePS(Wenjian *w, const char *wowValue, const char *wowDict)
{
  static MVBool stop;
  std::vector<std::string> parts = splitValue(wowValue);
  if (parts.empty()) {
    ReallySorryGenericWarning("Badly formed ps string", &stop);
    return;
  }
  const char *dict = dictIndex(wowDict) ? "ec" : "ce";
  char list[ABBREV_LIST_SIZE] = "";
  WjSetPos(w, WjNBytes(w));
  for (auto &p : parts) {
    if (WjNBytes(w) > 0) WjMakeSureEndsInNewline(w);
    char attr[ABBREV_MAX + 20];
    if (MakeCmdAttribute(attr, sizeof attr, "ab", nullptr, p.c_str(), 0, nullptr) == MV_OK)
      WjPrintF("a", w, "<wow band='p' %s dict='%s'/>", attr, dict);
    DescribeSinglePS(w, p.c_str(), dict, list, sizeof list);
    WjMakeSureEndsInNewline(w);
  }
  WjGoToTop(w);
  WjPrintF("I", w, "Part of speech %s = %s.", wowValue, list);
  WjSetPos(w, WjNBytes(w));
}

void
DescribePS(Wenjian *w, const char *wowValue, const char *wowDict)
{
  if (strchr(wowValue, '/') != nullptr) {
    DescribeMultiplePS(w, wowValue, wowDict);
  } else {
    DescribeSinglePS(w, wowValue, wowDict, nullptr, 0);
  }
  if (WjUse(w) != nullptr) {
    WjMakeSureEndsInNewline(w);
    WjPrintF("N", w, "<wow band='p' list='all' dict='%s'/>List all parts of speech", dictIndex(wowDict) ? "ec" : "ce");
  }
}

static std::string
attribute(const char *tag, const char *name)
{
  char buf[300] = "";
  return CopyTagAttributeEquals(tag, name, buf, sizeof buf) ? std::string(buf) : std::string();
}

void
DescribeWowBand(const char *tag, char *lineBuf, size_t sizeofLineBuf, Disco *D, MVRow row)
{
  if (lineBuf && sizeofLineBuf) lineBuf[0] = 0;
  if (tag == nullptr) return;
  std::string value = attribute(tag, "value");
  if (value.empty()) value = attribute(tag, "ab");
  std::string list = attribute(tag, "list"), band = attribute(tag, "band");
  if ((value.empty() && list.empty()) || band.empty()) return;
  if (band == "gr") {
    if (lineBuf)
      snprintf(lineBuf, sizeofLineBuf,
               "Grade %s%s. For explanation, click, or choose Graded Word Lists from the List menu.", value.c_str(),
               value.find("BE") != std::string::npos ? "; BE = Basic English" : "");
    else
      ListGradedWordLists();
    return;
  }
  std::string dict = attribute(tag, "dict");
  if (dict.empty()) dict = "ce";
  const char *name = AdjustBandName(band.c_str(), CfgOptionShortBand(MV_ASK) ? BF_MEDIUM : BF_LONG,
                                    dict == "ec" ? ENG_BANDS : CI_BANDS);
  if (value.empty()) {
    if (lineBuf) {
      snprintf(lineBuf, sizeofLineBuf, "Click button for list");
    } else {
      MirvakCommand c = {};
      c.useNumber = UU_ABBREV_LIST;
      c.argC = 2, c.argV[0] = name, c.argV[1] = dict.c_str();
      UUNewWindowForParsedCommand(D, row, &c);
    }
    return;
  }
  if (lineBuf) {
    Wenjian *tmp = WjTemp();
    if (tmp == nullptr) return;
    DescribePS(tmp, value.c_str(), dict.c_str());
    WjGoToTop(tmp);
    size_t len = 0;
    char line[1000];
    while (sizeofLineBuf - len > 10 && WjReadChompLineAndMove(tmp, line, sizeof line) > 0) {
      int n = snprintf(lineBuf + len, sizeofLineBuf - len, "%s ", line);
      if (n < 0 || (size_t)n >= sizeofLineBuf - len) {
        lineBuf[sizeofLineBuf - 1] = 0;
        break;
      }
      len += (size_t)n;
    }
    WjFree(tmp);
    return;
  }
  MirvakCommand c = {};
  c.useNumber = UU_ABBREV;
  c.argC = 3, c.argV[0] = name, c.argV[1] = value.c_str(), c.argV[2] = dict.c_str();
  UUNewWindowForParsedCommand(D, row, &c);
}

void
OpenWindowToDescribeWowBand(Disco *d, MVRow row, const char *tag)
{
  DescribeWowBand(tag, nullptr, 0, d, row);
}

MVStatus
AbbrevShowDescription(Wenjian *w, const char *band, const char *value, const char *dict)
{
  UUFull(WjUse(w), MV_SET_TRUE);
  if (band == nullptr || value == nullptr || !*band || !*value) return MV_ERR_PARAM;
  if (dict == nullptr || !*dict) dict = "ce";
  char title[101];
  snprintf(title, sizeof title, "%s %s", band, value);
  WjSetTitle(w, title);
  DescribePS(w, value, dict);
  return MV_OK;
}

MVStatus
DoUseDescribeAbbreviation(Wenjian *w)
{
  UUsage *u = WjUse(w);
  return AbbrevShowDescription(w, UUArg(u, 1), UUArg(u, 2), UUArg(u, 3));
}

MVStatus
AbbrevShowList(Wenjian *w, const char *band, const char *dict)
{
  if (band == nullptr || !*band) return MV_NOT_OK;
  if (dict == nullptr || !*dict) dict = "ce";
  int d = dictIndex(dict);
  UUsage *u = WjUse(w);
  UUFull(u, MV_SET_TRUE);
  WjSetTitle(w, d ? "Part of Speech abbreviations (English)" : "Part of Speech abbreviations (Chinese)");
  MirvakTree *tree = OpenAbbrevTree(d, 1);
  if (tree == nullptr) return MV_OK;
  static MVBool stopRead, stopUsage;
  unsigned char type = d ? ABBREV_TYPE_EC : ABBREV_TYPE_CE;
  FILE *f = OpenAbbrevDatabase(d, "rb");
  size_t listed = 0;
  MirvakItem item;
  MVTreeStatus ts = MirvakTreeFind(tree, &type, 1, &item);
  for (; f && (ts == MV_TREE_FOUND || ts == MV_TREE_NOT_FOUND || ts == MV_TREE_DONE); ts = MirvakTreeNext(tree, &item)) {
    unsigned char k[MV_TREE_MAX_KEY + 1];
    MVTreeKeyLen n = TreeKeyLength(tree);
    if (n < 2 || MirvakTreeKey(tree, k, sizeof k) != MV_TREE_DONE || k[0] != type) break;
    std::string ab((const char *)k + 1, n - 1);
    WjSetPos(w, WjNBytes(w));
    if (WjNBytes(w) > 0) WjMakeSureEndsInNewline(w);
    char attr[ABBREV_MAX + 20];
    if (MakeCmdAttribute(attr, sizeof attr, "ab", nullptr, ab.c_str(), 0, nullptr) == MV_OK)
      WjPrintF("a", w, "<wow band='p' %s dict='%s'/>", attr, dict);
    if (DictAppendFlatDbRec(w, f, item, nullptr) != MV_OK)
      ReallySorryGenericWarning("ReallyListAllPS: DictAppendFlatDbRec error", &stopRead);
    else
      listed++;
    WjMakeSureEndsInNewline(w);
  }
  if (f) fclose(f);
  MirvakTreeClose(tree);
  if (u != nullptr && UUKey(u) != nullptr) {
    UUKey(u)[0] = type;
    UUSetKeyLength(u, 1);
  } else if (u == nullptr) {
    ReallySorryGenericWarning("u == NULL in ReallyListAllPS", &stopUsage);
  }
  if (listed == 0) WjAppendStr(w, "No abbreviations found.\n");
  return MV_OK;
}

MVStatus
DoUseListAbbreviations(Wenjian *w)
{
  UUsage *u = WjUse(w);
  return AbbrevShowList(w, UUArg(u, 1), UUArg(u, 2));
}

int
AbbrevGetArgs(Wenjian *w, char (*args)[61], int nArgs)
{
  UUsage *u = WjUse(w);
  UUsageNum num = UUNumber(w);
  if (u == nullptr || args == nullptr || nArgs < 3 || (num != UU_ABBREV && num != UU_ABBREV_LIST)) return 0;
  unsigned char *k = UUKey(u);
  MVTreeKeyLen n = UUKeyLength(u);
  if (k == nullptr || n == 0 || (k[0] != ABBREV_TYPE_EC && k[0] != ABBREV_TYPE_CE) || n - 1 >= 61) return 0;
  const char *dict = k[0] == ABBREV_TYPE_EC ? "ec" : "ce";
  snprintf(args[0], 61, "part-of-speech");
  if (n == 1) {
    snprintf(args[1], 61, "%s", dict);
    return 2;
  }
  memcpy(args[1], k + 1, n - 1);
  args[1][n - 1] = 0;
  snprintf(args[2], 61, "%s", dict);
  return 3;
}

MVStatus
AbbrevEnableEditing(Wenjian *w)
{
  static MVBool stop;
  UUsage *u = WjUse(w);
  if (u == nullptr) return MV_ERR_PARAM;
  unsigned char *k = UUKey(u);
  MVTreeKeyLen n = UUKeyLength(u);
  if (k == nullptr || n == 0) {
    CannotEditListShowDialog(WjVindo(w));
    return MV_NOT_OK;
  }
  if (k[0] != ABBREV_TYPE_EC && k[0] != ABBREV_TYPE_CE) {
    ReallySorryGenericWarning("AbbrevReallyEnableEditing", &stop);
    return MV_NOT_OK;
  }
  int d = k[0] == ABBREV_TYPE_EC ? 1 : 0;
  MirvakTree *tree = OpenAbbrevTree(d, 0);
  FILE *f = tree ? OpenAbbrevDatabase(d, "r+b") : nullptr;
  MVStatus st = MV_NOT_OK;
  MirvakItem item;
  if (f && MirvakTreeFind(tree, k, n, &item) == MV_TREE_FOUND) {
    WjWipe(w);
    if (DictAppendFlatDbRec(w, f, item, nullptr) == MV_OK) {
      WjEditingIsEnabled(w, MV_SET_TRUE);
      InvalidateVindo(w);
      st = MV_OK;
    }
  }
  if (f) fclose(f);
  if (tree) MirvakTreeClose(tree);
  return st;
}
