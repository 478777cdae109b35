/* The desktop's font chooser on a real X display: whatever family the user
** selects there, the generic ones at the top of its list ("Sans", "Serif",
** "Monospace", the first of which is selected when it opens) included,
** becomes the pinyin font. */
#include <cstdlib>
#include <cstring>
#include <string>

#include <fontconfig/fontconfig.h>

#include "base/ch_cmd.h"
#include "draw/ch_font.h"
#include "gtk_testutil.h"
#include "windows_testutil.h"

namespace {

/* The font file fontconfig picks for a family name. */
std::string
MatchedFile(const char *family)
{
  std::string file;
  FcPattern *pat = FcNameParse((const FcChar8 *)family);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pat, &res);
  FcChar8 *f = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch) file = (const char *)f;
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return file;
}

/* The user at the chooser: once it shows, picks the font (none: leaves the
** one it opened with) and presses Select. Run by a GLib timer inside the
** chooser's loop. */
struct ChooserUser {
  const char *font;
  bool answered;
};

gboolean
ChooserUserStep(gpointer data)
{
  ChooserUser *u = (ChooserUser *)data;
  GtkWidget *chooser = MappedToplevelOf(GTK_TYPE_FONT_CHOOSER_DIALOG);
  if (chooser == nullptr) return G_SOURCE_CONTINUE;
  if (u->font) gtk_font_chooser_set_font(GTK_FONT_CHOOSER(chooser), u->font);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_OK);
  u->answered = true;
  return G_SOURCE_REMOVE;
}

class FontChooserGtk : public WindowsTest {
protected:
  MVBool WantHeadless() override
  {
    unsetenv("MIRVAK_PLATFORM"); /* the tests' default is the headless back end */
    return 0;
  }
};

TEST_F(FontChooserGtk, EveryFamilyOfTheChooserBecomesThePinyinFont)
{
  if (plat_backend() != PLAT_BACKEND_GTK) GTEST_SKIP() << "the GTK back end is not available";
  struct {
    const char *font;    /* what the user picks; null: the chooser's own first choice */
    const char *family;  /* the family fontconfig is asked for */
  } cases[] = {{"DejaVu Serif 12", "DejaVu Serif"}, {"Serif 12", "Serif"}, {"Monospace 10", "Monospace"},
               {nullptr, "Sans"}};
  for (auto &c : cases) {
    std::string want = MatchedFile(c.family);
    if (want.empty()) continue; /* no font of that kind installed */
    SetMirvakFontSettingPinyin('p');
    ChooserUser u = {c.font, false};
    guint timer = g_timeout_add(20, ChooserUserStep, &u);
    DoFontCommand(MV_CMD_FONT_PINYIN_CHOOSE);
    if (!u.answered) g_source_remove(timer);
    EXPECT_TRUE(u.answered) << c.family;
    EXPECT_EQ(GetMirvakFontSettingPinyin(), 'f') << c.family;
    EXPECT_EQ(std::string(MirvakFreetypePathPinyin()), want) << c.family;
  }
}

} // namespace
