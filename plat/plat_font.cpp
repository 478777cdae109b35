/*
** plat_font.cpp: the desktop's font chooser, and the installed font that has
** a given character. GTK's chooser names a family; the back end finds the
** family's file, since the program opens font files itself. The headless
** back end answers the chooser from a queue of scripted answers; both back
** ends find fonts by character through fontconfig.
*/
#include "plat.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "plat_int.h"
#include "plat_test.h"

struct ScriptedFont {
  MVBool accept;
  std::string path, family;
};
static std::deque<ScriptedFont> scriptedFonts;
static int fontChoosersOpened;

void
plat_headless_script_font(MVBool accept, const char *path, const char *family)
{
  scriptedFonts.push_back({accept, path ? path : "", family ? family : ""});
}

int
plat_headless_font_choosers(void)
{
  return fontChoosersOpened;
}

static MVStatus
chooseHeadless(char *path, size_t pathSize, char *family, size_t familySize)
{
  MVStatus st = MV_ERR_CANCELED;
  fontChoosersOpened++;
  if (!scriptedFonts.empty()) {
    ScriptedFont a = scriptedFonts.front();
    scriptedFonts.pop_front();
    if (a.accept && !a.path.empty()) {
      if (a.path.size() >= pathSize || a.family.size() >= familySize) return MV_ERR_BUF_TOO_SMALL;
      memcpy(path, a.path.c_str(), a.path.size() + 1);
      memcpy(family, a.family.c_str(), a.family.size() + 1);
      st = MV_OK;
    }
  }
  return st;
}

MVStatus
plat_choose_font_file(PlatWindow *owner, char *path, size_t pathSize, char *family, size_t familySize)
{
  if (path == nullptr || family == nullptr || pathSize == 0 || familySize == 0) return MV_ERR_PARAM;
  path[0] = 0;
  family[0] = 0;
  if (!plat_window_exists(owner)) owner = nullptr;
  if (plat_backend() == PLAT_BACKEND_GTK) return plat_gtk_choose_font_file(owner, path, pathSize, family, familySize);
  return chooseHeadless(path, pathSize, family, familySize);
}

/* The installed fonts in fontconfig's order of preference for Chinese
** serif text, asked once: a character is then looked for in their character
** sets, without asking fontconfig to sort again for each one. */
static FcFontSet *preferredFonts;
static MVBool preferredAsked;

static FcFontSet *
preferred(void)
{
  if (preferredAsked) return preferredFonts;
  preferredAsked = 1;
  if (!FcInit()) return nullptr;
  FcPattern *pat = FcPatternCreate();
  if (pat == nullptr) return nullptr;
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  FcPatternAddString(pat, FC_LANG, (const FcChar8 *)"zh-cn");
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8 *)"serif");
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  preferredFonts = FcFontSort(nullptr, pat, FcFalse, nullptr, &res);
  FcPatternDestroy(pat);
  return preferredFonts;
}

/* The first outline face, in order of preference, whose character set has
** code. */
MVStatus
plat_font_file_with_char(u32 code, char *path, size_t pathSize, int *faceIndex)
{
  if (path == nullptr || pathSize == 0 || faceIndex == nullptr) return MV_ERR_PARAM;
  path[0] = 0;
  *faceIndex = 0;
  FcFontSet *set = code == 0 || code > 0x10FFFF ? nullptr : preferred();
  for (int i = 0; set != nullptr && i < set->nfont; i++) {
    FcPattern *f = set->fonts[i];
    FcCharSet *cs = nullptr;
    FcBool outline = FcFalse;
    FcChar8 *file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(f, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, code)) continue;
    if (FcPatternGetBool(f, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    if (FcPatternGetInteger(f, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (strlen((const char *)file) >= pathSize) return MV_ERR_BUF_TOO_SMALL;
    snprintf(path, pathSize, "%s", (const char *)file);
    *faceIndex = index & 0xFFFF; /* the upper half names a named instance of a variable font */
    return MV_OK;
  }
  return MV_ERR_FNF;
}
