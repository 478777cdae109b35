/* Colours: the pairs and their defaults, option text, markup colours,
** blends, ramps and the colour chooser (scripted on the headless back end). */
#include <gtest/gtest.h>

#include <string>

#include "ch_cfg.h"
#include "ch_color.h"
#include "ch_disco.h"
#include "ch_sys.h"
#include "plat.h"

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

TEST_F(Color, OptionsReachTheStore)
{
  ColorInitialize(); /* connects the colour keys once */
  EXPECT_EQ(CfgReadLine("colorTitleBG=FF00 0 FF00", nullptr), MV_OK);
  EXPECT_EQ(TitlebarColor()[1], MV_RGB(255, 0, 255));
  EXPECT_EQ(CfgReadLine("colorWinCustom3=100 200 300", nullptr), MV_OK);
  EXPECT_EQ(MirdowsCustomColors()[3], MV_RGB(1, 2, 3));
  EXPECT_EQ(CfgReadLine("optThreeD=0", nullptr), MV_OK);
  EXPECT_EQ(Use3DShading(MV_ASK), 0);
  char *text = CfgExportText();
  ASSERT_NE(text, nullptr);
  std::string all = text;
  MirvakFree(text);
  EXPECT_NE(all.find("colorTitleBG=FF00 0 FF00"), std::string::npos);
  EXPECT_NE(all.find("colorWinCustom3=100 200 300"), std::string::npos);
  EXPECT_EQ(all.find("colorWinCustom4="), std::string::npos); /* black is not saved */
}
