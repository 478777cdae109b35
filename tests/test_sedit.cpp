/* The single-line editor's conversions through the conversion bar: another
** homophone for the character at the caret (Ctrl+Y), over a small dictionary
** built by the dictionary tool. */
#include "cnvrt_testutil.h"
#include "draw/ch_color.h"
#include "draw/ch_disco.h"
#include "shell/ch_event.h"
#include "text/ch_sedit.h"

namespace {

/* The repaints the editor asked for: of the box, of the whole dialog. */
int boxRepaints, dialogRepaints;
void
CountRepaint(MVBool wholeDialog)
{
  (wholeDialog ? dialogRepaints : boxRepaints)++;
}

class Sedit : public Cnvrt {
protected:
  Disco *d = nullptr;
  void TearDown() override
  {
    if (d) FreeDisco(d);
    Cnvrt::TearDown();
  }
  /* A key for the open bar, as the program hands it over: the bar's answer
  ** then goes to the editor. */
  static MVStatus BarKey(MVKey key)
  {
    MirvakEvent e;
    InitializeMirvakEvent(&e);
    e.what = MV_EV_KEY_PRESSED;
    e.key = key;
    return HandleConversionBarEvent(&e);
  }
  static std::string Text(SEInfo *se)
  {
    char buf[SEDIT_BUFSIZE];
    SETextToBuffer(se, buf, sizeof buf);
    return buf;
  }
};

} // namespace

TEST_F(Sedit, CtrlYReplacesTheCharacterByAnotherOfItsReading)
{
  BuildDictionary();
  d = NewDisco(BodyColor(), 30);
  /* 你 and 妳 are both read ni3: the bar offers 妳 for 你 before the caret */
  SEInfo *se = SENew(d, "a\xE4\xBD\xA0", SEDIT_BUFSIZE, 1000, CountRepaint);
  ASSERT_NE(se, nullptr);
  SEDoKey(se, MV_KEY(709), 0); /* End: no selection */
  SEDoKey(se, 'b', 0);          /* a typing run that Undo could take back */
  SEDoKey(se, MV_KEY(702), 0);  /* Left: the caret after 你 */
  SEDoKey(se, MV_KEY(63), 0);
  ASSERT_TRUE(ConversionBarIsActive());
  EXPECT_EQ(Text(se), "a\xE4\xBD\xA0" "b"); /* nothing changes before a choice */
  boxRepaints = dialogRepaints = 0;
  EXPECT_EQ(BarKey('2'), MV_OK);
  EXPECT_FALSE(ConversionBarIsActive());
  EXPECT_EQ(Text(se), "a\xE5\xA6\xB3" "b");
  EXPECT_GT(boxRepaints, 0); /* the choice came later, from the bar: the box shows it */
  EXPECT_EQ(dialogRepaints, 0);
  SEDoKey(se, MV_KEY(30), 0); /* the choice dropped the undo: nothing to take back */
  EXPECT_EQ(Text(se), "a\xE5\xA6\xB3" "b");
  EXPECT_EQ(se->converting, NOT_CONVERTING);
  EXPECT_EQ(se->si, nullptr);
  /* Esc on the bar leaves the text as it was */
  SEDoKey(se, MV_KEY(63), 0);
  ASSERT_TRUE(ConversionBarIsActive());
  EXPECT_EQ(BarKey(27), MV_OK);
  EXPECT_FALSE(ConversionBarIsActive());
  EXPECT_EQ(Text(se), "a\xE5\xA6\xB3" "b");
  EXPECT_EQ(se->si, nullptr);
  SEFree(se);
  /* no Chinese character at the caret: no bar, nothing changed */
  se = SENew(d, "abc", SEDIT_BUFSIZE, 1000, CountRepaint);
  ASSERT_NE(se, nullptr);
  SEDoKey(se, MV_KEY(709), 0);
  EXPECT_EQ(SEOtherHomophone(se), MV_NOT_OK);
  EXPECT_FALSE(ConversionBarIsActive());
  EXPECT_EQ(Text(se), "abc");
  EXPECT_EQ(se->converting, NOT_CONVERTING);
  SEFree(se);
}
