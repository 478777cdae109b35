/* Colours: the pairs and their defaults, option text, markup colours,
** blends, ramps, the colour chooser with its custom colours and the
** Colorize colour (scripted on the headless back end). */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/ch_cfg.h"
#include "shell/ch_dilog.h"
#include "base/ch_sys.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "shell/ch_mainwin.h"
#include "text/ch_qiang.h"
#include "plat.h"
#include "plat_test.h"

class Color : public ::testing::Test {
protected:
  void SetUp() override { ColorResetToDefaults(); }
  void TearDown() override { ColorResetToDefaults(); }
};

TEST_F(Color, DefaultPairs)
{
  struct Case {
    const char *name;
    Yanse pair;
    MirvakRGB fore;
  } cases[] = {
      {"body", BodyColor(), MV_RGB(0, 0, 0)},
      {"highlight", HighlightColor(), MV_RGB(255, 255, 255)},
      {"titlebar", TitlebarColor(), MV_RGB(255, 255, 128)},
      {"toolbar", ToolbarColor(), MV_RGB(0, 64, 128)},
      {"stroke", StrokingForeground(), MV_RGB(0, 0, 0)},
      {"strokeBG", StrokingBackground(), MV_RGB(255, 255, 255)},
      {"medium", ButtonMediumShadow(), MV_RGB(128, 128, 128)},
      {"light", ButtonLightColor(), MV_RGB(223, 223, 223)},
      {"printer", MonochromePrinterColor(), MV_RGB(0, 0, 0)},
  };
  for (const auto &c : cases) EXPECT_EQ(c.pair[0], c.fore) << c.name;
  EXPECT_EQ(BodyColor()[1], MV_RGB(255, 255, 255));
  EXPECT_EQ(HighlightColor()[1], MV_RGB(0, 128, 0));
  EXPECT_EQ(TitlebarColor()[1], MV_RGB(0, 0, 255));
  EXPECT_EQ(MV_RGB(1, 2, 3), 0x030201u); /* red in the low byte */
}

TEST_F(Color, ShadingOffDrawsButtonsInBodyColours)
{
  EXPECT_EQ(Use3DShading(MV_ASK), 1);
  EXPECT_EQ(ButtonTextColor()[1], MV_RGB(192, 192, 192));
  Use3DShading(MV_SET_FALSE);
  EXPECT_EQ(ButtonTextColor(), BodyColor());
  EXPECT_EQ(ButtonFaceColor(), &BodyColor()[1]);
  Use3DShading(MV_TOGGLE);
  EXPECT_EQ(ButtonFaceColor()[0], MV_RGB(192, 192, 192));
}

TEST_F(Color, OptionText)
{
  MirvakRGB c = MV_RGB(1, 1, 1);
  EXPECT_EQ(ReadColorFromConfig("FF00 8000 0000", &c), MV_OK);
  EXPECT_EQ(c, MV_RGB(255, 128, 0));
  for (const char *bad : {"FF00 8000", "", "zz 1 2", "FF00,8000,0"}) {
    MirvakRGB d = MV_RGB(9, 9, 9);
    EXPECT_EQ(ReadColorFromConfig(bad, &d), MV_NOT_OK) << bad;
    EXPECT_EQ(d, MV_RGB(9, 9, 9)) << bad;
  }
  EXPECT_EQ(ReadColorFromConfig("12345FF00 0 0", &c), MV_OK); /* long numbers keep their low 16 bits */
  EXPECT_EQ(c, MV_RGB(0xFF, 0, 0));
  EXPECT_STREQ(WriteColorForConfig(MV_RGB(255, 255, 255)), "FF00 FF00 FF00");
  EXPECT_STREQ(WriteColorForConfig(MV_RGB(0, 1, 16)), "0 100 1000");

  SetTitlebarBackgroundFromConfig("FF00 0 FF00");
  EXPECT_EQ(TitlebarColor()[1], MV_RGB(255, 0, 255));
  EXPECT_STREQ(GetTitlebarBackgroundForConfig(), "FF00 0 FF00");
  SetNormalTextColorFromConfig("10"); /* bad text changes nothing */
  EXPECT_EQ(BodyColor()[0], MV_RGB(0, 0, 0));
  SetStrokingBackgroundFromConfig("0 0 0");
  EXPECT_EQ(StrokingBackground()[0], MV_RGB(0, 0, 0));
}

TEST_F(Color, CustomColoursForOptions)
{
  EXPECT_EQ(GetMirdowsCustomColorForConfig(0), nullptr); /* black is not saved */
  SetMirdowsCustomColorColorFromConfig(15, "100 200 300");
  SetMirdowsCustomColorColorFromConfig(16, "FF00 FF00 FF00"); /* ignored */
  SetMirdowsCustomColorColorFromConfig(-1, "FF00 FF00 FF00");
  EXPECT_EQ(MirdowsCustomColors()[15], MV_RGB(1, 2, 3));
  EXPECT_STREQ(GetMirdowsCustomColorForConfig(15), "100 200 300");
  EXPECT_EQ(GetMirdowsCustomColorForConfig(16), nullptr);
}

TEST_F(Color, MarkupColours)
{
  struct Case {
    const char *text;
    MVStatus st;
    MirvakRGB want;
  } cases[] = {
      {"olive", MV_OK, MV_RGB(128, 128, 0)}, {"OlIvE", MV_OK, MV_RGB(128, 128, 0)},
      {"#808000", MV_OK, MV_RGB(128, 128, 0)}, {"808000", MV_OK, MV_RGB(128, 128, 0)},
      {"orange", MV_OK, MV_RGB(255, 165, 0)}, {"#FFa500", MV_OK, MV_RGB(255, 165, 0)},
      {"#80800", MV_NOT_OK, 0x777777},       {"", MV_NOT_OK, 0x777777},
      {"#", MV_NOT_OK, 0x777777},            {"olivegreen", MV_NOT_OK, 0x777777},
  };
  for (const auto &c : cases) {
    MirvakRGB got = 0x777777;
    EXPECT_EQ(GetColorFromTagAttribute(c.text, &got), c.st) << c.text;
    EXPECT_EQ(got, c.want) << c.text;
  }
  MirvakRGB pair[2] = {1, 2};
  SetYanseFgBgColorFromStr(pair, "navy", "nonsense");
  EXPECT_EQ(pair[0], MV_RGB(0, 0, 128));
  EXPECT_EQ(pair[1], 2u);
  char buf[16];
  MakeColorAttribute(buf, sizeof buf, MV_RGB(0, 0, 128));
  EXPECT_STREQ(buf, "#000080");
  MakeColorAttribute(buf, sizeof buf, MV_RGB(171, 205, 239));
  EXPECT_STREQ(buf, "#abcdef");
}

TEST_F(Color, BlendsAndRamps)
{
  MirvakRGB out;
  BlendTwoColors(MV_RGB(0, 0, 0), MV_RGB(255, 255, 255), 50, &out);
  EXPECT_EQ(out, MV_RGB(127, 127, 127));
  BlendTwoColors(MV_RGB(10, 20, 30), MV_RGB(200, 100, 0), 0, &out);
  EXPECT_EQ(out, MV_RGB(10, 20, 30));
  BlendTwoColors(MV_RGB(10, 20, 30), MV_RGB(200, 100, 0), 100, &out);
  EXPECT_EQ(out, MV_RGB(200, 100, 0));
  EXPECT_EQ(BlendForegroundBackground(MV_RGB(255, 0, 100), MV_RGB(0, 255, 100), 0.25), MV_RGB(63, 191, 100));

  u32 ramp[256];
  MakeRGBSpectrum256(ramp, MV_RGB(0, 0, 0), MV_RGB(255, 255, 255));
  EXPECT_EQ(ramp[0], 0x00FFFFFFu);
  EXPECT_EQ(ramp[255], 0u);
  EXPECT_EQ(ramp[128], 0x007F7F7Fu);
  /* Ramp entries are surface pixels: red in bits 16..23. */
  MakeRGBSpectrum256(ramp, MV_RGB(255, 0, 0), MV_RGB(0, 0, 0));
  EXPECT_EQ(ramp[255], 0x00FF0000u);

  MirvakRandSeed(7);
  MirvakRGB first = RandomColor()[0];
  MirvakRGB any = 0;
  for (int i = 0; i < 20; i++) any |= RandomColor()[0];
  EXPECT_EQ(any & 0xFF000000u, 0u);
  EXPECT_EQ(any & 0x00F00000u, 0x00F00000u); /* the top bits are used too */
  MirvakRandSeed(7);
  EXPECT_EQ(RandomColor()[0], first); /* from the program's seeded generator */
}

TEST_F(Color, DesktopButtonColours)
{
  ColorInitialize(); /* no back end started: the classic colours */
  EXPECT_EQ(ButtonFaceColor()[0], MV_RGB(192, 192, 192));
  EXPECT_EQ(ButtonTextColor()[1], ButtonFaceColor()[0]);
  EXPECT_EQ(ButtonDarkShadow()[0], MV_RGB(0, 0, 0));
}

TEST_F(Color, ChooserTakesScriptedAnswers)
{
  MirvakRGB c = MV_RGB(1, 2, 3);
  plat_headless_script_color(1, 0x00102030); /* surface order: red 0x10 */
  EXPECT_EQ(MirvakChooseColor(&c, nullptr), MV_OK);
  EXPECT_EQ(c, MV_RGB(0x10, 0x20, 0x30));
  plat_headless_script_color(0, 0x00FFFFFF);
  EXPECT_EQ(MirvakChooseColor(&c, nullptr), MV_NOT_OK);
  EXPECT_EQ(c, MV_RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(MirvakChooseColor(&c, nullptr), MV_NOT_OK); /* nothing scripted: cancel */
}

TEST_F(Color, ChooserOffersAndKeepsTheCustomColours)
{
  SetMirdowsCustomColorColorFromConfig(0, "1100 2200 3300");
  SetMirdowsCustomColorColorFromConfig(15, "FF00 0 0");
  MirvakRGB c = 0;
  u32 shown[16];
  plat_headless_script_color(0, 0);
  MirvakChooseColor(&c, nullptr);
  plat_headless_color_choosers(nullptr, shown);
  EXPECT_EQ(shown[0], 0x00112233u); /* offered in surface order */
  EXPECT_EQ(shown[15], 0x00FF0000u);

  struct Case {
    u32 answer;     /* scripted, surface order */
    bool joins;     /* a mixed colour goes to the front */
  } cases[] = {
      {0x00405060, true},  /* in neither palette */
      {0x00405060, false}, /* now a custom colour already */
      {0x00808000, false}, /* olive is a basic colour */
      {0x00112233, false},
  };
  for (const auto &k : cases) {
    MirvakRGB before[16];
    memcpy(before, MirdowsCustomColors(), sizeof before);
    plat_headless_script_color(1, k.answer);
    ASSERT_EQ(MirvakChooseColor(&c, nullptr), MV_OK);
    const MirvakRGB *now = MirdowsCustomColors();
    if (k.joins) {
      EXPECT_EQ(now[0], plat_colorref_from_rgb(k.answer));
      EXPECT_EQ(memcmp(now + 1, before, 15 * sizeof(MirvakRGB)), 0) << "the others move along, the last drops";
    } else {
      EXPECT_EQ(memcmp(now, before, sizeof before), 0) << std::hex << k.answer;
    }
  }
  EXPECT_STREQ(GetMirdowsCustomColorForConfig(0), "4000 5000 6000"); /* saved with the options */
  EXPECT_EQ(MirdowsCustomColors()[15], 0u); /* red dropped out */
}

/* The Colorize colour over a headless main window: the chooser belongs to
** that window and its answers reach the option, acknowledged. One main
** window serves the whole program. */
class Colorize : public Color {
protected:
  Qiang *q = nullptr;
  void SetUp() override
  {
    Color::SetUp();
    ASSERT_EQ(plat_init(nullptr, nullptr, 1), MV_OK);
    static Qiang *mainWindow = QiangNew();
    q = mainWindow;
    ASSERT_NE(q, nullptr);
    SetColorizeColor("blue");
  }
  /* Marks the box shown last, so that a case showing none leaves the mark. */
  static void MarkBoxes() { plat_message_box(nullptr, "", "(none)", PLAT_MB_OK); }
  static std::string LastBox()
  {
    char text[256] = "";
    plat_headless_last_box(text, sizeof text);
    return text;
  }
};

static const char kApplies[] = "The new color will apply\nto future Colorize commands.";

TEST_F(Colorize, ChooserAnswersBecomeTheOption)
{
  SetMirdowsCustomColorColorFromConfig(3, "100 200 300");
  SetColorizeColor("#000080");
  struct Case {
    MVBool accept;
    u32 rgb;
    const char *stored;
  } cases[] = {
      {1, 0x00FFFF00, "yellow"},  /* a named colour keeps its name */
      {1, 0x00123456, "#123456"}, /* any other is written in hexadecimal */
      {0, 0x00FF0000, "#123456"}, /* cancelled: unchanged */
  };
  for (const auto &k : cases) {
    u32 custom[16];
    for (int i = 0; i < 16; i++) custom[i] = plat_rgb_from_colorref(MirdowsCustomColors()[i]);
    MarkBoxes();
    plat_headless_script_color(k.accept, k.rgb);
    ChooseColorizationColor();
    EXPECT_STREQ(GetColorizeColor(), k.stored);
    EXPECT_EQ(LastBox(), k.accept ? kApplies : "(none)");
    PlatWindow *owner = nullptr;
    u32 shown[16];
    plat_headless_color_choosers(&owner, shown);
    EXPECT_EQ(owner, QiangOSWin(q));
    EXPECT_EQ(memcmp(shown, custom, sizeof shown), 0); /* the custom colours of the options */
  }
  EXPECT_EQ(MirdowsCustomColors()[0], MV_RGB(0x12, 0x34, 0x56)); /* the mixed one joined them */
  EXPECT_EQ(MirdowsCustomColors()[4], MV_RGB(1, 2, 3));
  /* With no context given, the chooser still belongs to the main window. */
  MirvakRGB c = 0;
  plat_headless_script_color(0, 0);
  MirvakChooseColor(&c, nullptr);
  PlatWindow *owner = nullptr;
  plat_headless_color_choosers(&owner, nullptr);
  EXPECT_EQ(owner, QiangOSWin(q));
}

TEST_F(Colorize, CallbackChecksTheAnswer)
{
  struct Case {
    MVStatus st;
    const char *text;
    const char *stored;
    const char *box;
  } cases[] = {
      {MV_NOT_OK, "red", "blue", "(none)"},
      {MV_OK, "", "blue", "(none)"},
      {MV_OK, nullptr, "blue", "(none)"},
      {MV_OK, "#12345678X", "#12345678X", kApplies},
      {MV_OK, "lightyellow", "blue", "Maximum length for color string is 10."},
  };
  for (const auto &k : cases) {
    SetColorizeColor("blue");
    MarkBoxes();
    ColColDialogCallback(k.st, k.text, nullptr);
    EXPECT_STREQ(GetColorizeColor(), k.stored) << (k.text ? k.text : "(null)");
    EXPECT_EQ(LastBox(), k.box) << (k.text ? k.text : "(null)");
  }
}
