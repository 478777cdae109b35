/*
** ch_look.cpp: looking up the selection and following what it selects.
**
** The one place where a selection, or a click on the system's own markup,
** becomes an action: a word or character looked up, a stack of hanzi over
** pinyin, a web address, a fix-notation mark, a triangle button, or one whole
** tag (a link, an enlarged character, a picture, a button, a clock, a hide
** switch).
*/
#include "shell/ch_look.h"
#include "base/ch_cfg.h"
#include "base/ch_sys.h"
#include "base/ch_tag.h"
#include "base/ch_zinum.h"
#include "text/ch_usage.h"
#include "draw/ch_big.h"
#include "draw/ch_south.h"
#include "shell/ch_feat.h"
#include "shell/ch_help.h"
#include "shell/ch_show.h"
#include "shell/ch_vis.h"
#include "text/ch_file.h"
#include "text/ch_link.h"
#include "text/ch_la.h"
#include "text/ch_w.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#define LOOK_TEXT_MAX 2990
#define LOOK_TAG_MAX (MV_PATH_MAX + 4096) /* bytes of a tag: a link to any path and its other attributes */
/* bytes of a button's line: a file button's argument is a path as long as
** the OS allows, escaped at up to three bytes a byte (FileCommandArgument) */
#define LOOK_BUTTON_MAX (3 * MV_PATH_MAX + 4096)

std::string
StacksToLookupText(const char *text, MVBool *clone)
{
  *clone = 0;
  const char *bar = strchr(text, '|'), *close = strchr(text, '}');
  if (text[0] != '{' || bar == nullptr || close == nullptr || close < bar) return text;
  if (strchr(close + 1, '{')) {
    /* several stacks: the pinyin parts go, the characters stay */
    std::string s = text;
    for (size_t open = 0; (open = s.find('{', open)) != std::string::npos;) {
      size_t b = s.find('|', open), c = b == std::string::npos ? b : s.find('}', b);
      if (b == std::string::npos || c == std::string::npos) break;
      s.erase(b, c - b + 1);
      s.erase(open, 1);
    }
    return s;
  }
  /* one stack: its hanzi, at most 21 characters */
  std::string hanzi(text + 1, bar);
  std::vector<ZiNum> zins;
  for (const char *p = hanzi.c_str(); *p && zins.size() <= 21;) zins.push_back(ZiNumberAdvance(&p));
  if (zins.size() == 1) return hanzi;
  if (zins.size() >= 2 && zins.size() <= 21 && ShellFeatures()->isWord(zins.data(), zins.size()))
    return hanzi;
  *clone = 1;
  return "";
}

/* What a stack of hanzi over pinyin says: the pinyin parts of its
** "{hanzi|pinyin}" stacks, which hold the readings the text meant, joined by
** blanks; text without a whole stack is said as it is. */
static std::string
StacksToPinyin(const char *text)
{
  std::string said;
  for (const char *open = text; (open = strchr(open, '{')) != nullptr;) {
    const char *bar = strchr(open, '|'), *close = bar ? strchr(bar, '}') : nullptr;
    if (bar == nullptr || close == nullptr) break;
    if (!said.empty()) said += ' ';
    said.append(bar + 1, close);
    open = close + 1;
  }
  return said.empty() ? std::string(text) : said;
}

/* Acts on one whole tag selected at start in w. */
static void
LookupTag(MirvakEvent *e, Wenjian *w, WjPos start, MVRow row, const char *text)
{
  Vindo *v = WjVindo(w);
  Disco *D = v ? VVDisco(v) : nullptr;
  if (MatchTag(text, "a")) {
    OpenFileHREF(e, w, row, text);
  } else if (MatchBigTag(text)) {
    char zi[16];
    if (CopyTagAttributeEquals(text, "zi", zi, sizeof zi) > 0) ShellFeatures()->lookupVocab(e, D, row, zi, -1);
  } else if (MatchTag(text, "img")) {
    char src[513];
    if (CopyTagAttributeEquals(text, "src", src, sizeof src) == 0 || strchr(src, '.')) return;
    if (strcmp(src, "mirvak") == 0) LaunchUsersGuideUrl();
    else {
      /* the whole tag is the one argument: parsing it would cut it at its blanks */
      MirvakCommand c;
      InitializeMirvakCommand(&c, UU_PICDESC);
      AddMirvakCommandArg(&c, text);
      c.event = e;
      ShellFeatures()->newWindowForParsedCommand(D, row, &c);
    }
  } else if (MatchTag(text, "wow")) {
    std::string value(3001, 0);
    char help[600];
    if (CopyTagAttributeEquals(text, "cmd", value.data(), value.size()) > 0) {
      ShellFeatures()->processButton(e, w, value.c_str(), row, 0);
    } else if (CopyTagAttributeEquals(text, "help", help, sizeof help) > 0) {
      const char *hash = strrchr(help, '#');
      if (hash == nullptr || hash[1] == 0) return;
      std::string part = hash + 1;
      size_t cut = part.find('[');
      if (cut == std::string::npos) cut = part.find('/');
      if (cut != std::string::npos) part.resize(cut);
      if (part.find('.') != std::string::npos) DoHelp(help, HELPPATH, 1);
      else ShellFeatures()->lookupVocab(e, D, row, part.c_str(), -1);
    } else if (FindTagAttribute(text, "href")) {
      OpenFileHREF(e, w, row, text);
    } else if (FindTagAttribute(text, "band")) {
      ShellFeatures()->describeWowBand(D, row, text);
    } else if (FindTagAttribute(text, "gloss")) {
      ShellFeatures()->openGlossWindow(D, row, text);
    } else {
      char type[16] = "";
      CopyTagAttributeEquals(text, "type", type, sizeof type);
      if (strcmp(type, "flashform") == 0) return;
      if (CopyTagAttributeEquals(text, "value", value.data(), value.size()) > 0)
        ShellFeatures()->lookupVocab(e, D, row, value.c_str(), -1);
    }
  } else if (MatchTag(text, "clock")) {
    if (row != -3) StartInlineClocks();
  } else if (MatchTag(text, "hide0") || MatchTag(text, "hide1")) {
    /* the digit is the sixth byte: the hidden text is shown or hidden */
    WjPos keep = WjGetPos(w);
    if (WjSetPos(w, start + 5) == MV_OK) WjReplace(w, text[5] == '0' ? "1" : "0", 1, 1);
    WjSetPos(w, keep);
    InvalidateVindo(w);
  }
}

void
LookupOrPronounceSelection(MirvakEvent *e, MVBool pronounce)
{
  Vindo *v = VVCurrent();
  Wenjian *w = v ? VVWenjian(v) : nullptr;
  WjPos start = 0, end = 0;
  if (w == nullptr || WjGetHighlightRange(w, &start, &end) <= 0) return;
  WjPos len = end - start;
  /* a tag selected whole is read whole (up to a bound), so that a link's
  ** address may be as long as a file's path may be */
  std::string text(std::clamp<size_t>((size_t)len + 1, 3000, LOOK_TAG_MAX), 0);
  WjPos keep = WjGetPos(w);
  if (WjSetPos(w, start) != MV_OK) return;
  int n = WjReadChompLine(w, text.data(), (int)text.size());
  if (n > 0 && (size_t)n + 1 >= text.size() && IsTriangleButton(text.c_str())) {
    /* a button's line longer than that is read whole: cut, it would name
    ** another file */
    text.assign(LOOK_BUTTON_MAX, 0);
    WjSetPos(w, start);
    n = WjReadChompLine(w, text.data(), (int)text.size());
  }
  WjSetPos(w, keep);
  if (n <= 0 || text[0] == 0) return;
  text.resize(strlen(text.c_str()));
  if (text.rfind("\xE2\x97\x8E", 0) == 0) { /* U+25CE, the fix-notation mark */
    ShellFeatures()->disambiguate(w, text.c_str());
    return;
  }
  MVRow r = LARow(w, start, VVCountRows(v));
  MVRow row = r >= 0 ? r + VVTopRow(v) : -3;
  WjSetHighlightRange(w, end, end);
  InvalidateVindo(w);
  if (IsTriangleButton(text.c_str())) {
    ShellFeatures()->processButton(e, w, text.c_str() + 3, row, 1);
    return;
  }
  if ((WjPos)text.size() > len) text.resize(len);
  if (text[0] != '<' && text.size() > LOOK_TEXT_MAX) {
    size_t cut = LOOK_TEXT_MAX;
    while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80) cut--; /* a whole character */
    text.resize(cut);
  }
  if (!ZinIsCJK(ZiNumber(text.c_str())) && LaunchUrlWithOsIfKnownScheme(e, w, text.c_str()) == MV_OK) return;
  if (pronounce) {
    ShellFeatures()->pronounce(e, StacksToPinyin(text.c_str()).c_str());
    return;
  }
  if (text[0] != '<') {
    if (WjStacksAreShown(w) && text[0] == '{') {
      MVBool clone = 0;
      std::string what = StacksToLookupText(text.c_str(), &clone);
      if (clone) CloneInstantLookup();
      else ShellFeatures()->lookupVocab(e, nullptr, row, what.c_str(), -1);
      return;
    }
    ShellFeatures()->lookupVocab(e, nullptr, row, text.c_str(), -1);
    return;
  }
  LookupTag(e, w, start, row, text.c_str());
}

void
LookupSelection(MirvakEvent *e)
{
  LookupOrPronounceSelection(e, 0);
}
