/*
** plat_font.cpp: the desktop's font chooser. GTK's chooser names a family;
** the back end finds the family's file, since the program opens font files
** itself. The headless back end answers from a queue of scripted answers.
*/
#include "plat.h"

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
