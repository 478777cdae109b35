/* A description store of the test's own, made the loaded one. */
#ifndef ZDL_TESTUTIL_H
#define ZDL_TESTUTIL_H

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "zdl/ch_zz.h"

/* Makes an empty store the loaded one and saves each ZDL text into it; the
** store, or null (with a failure reported) when one cannot be made. Undo with
** SetTheBinZdl(nullptr). */
inline BinZDL *
ZdlTestStoreOf(const std::vector<std::string> &descriptions)
{
  BinZDL *s = LoadBinZdlFile(nullptr, nullptr, 0);
  EXPECT_NE(s, nullptr);
  if (s == nullptr) return nullptr;
  SetTheBinZdl(s);
  for (const std::string &xml : descriptions) {
    Miaomiao *mm = NewEmptyMiaomiao();
    EXPECT_EQ(ConvertXmlStringToMiaomiao(xml.c_str(), mm), MV_OK) << xml;
    EXPECT_EQ(SaveMiaomiaoToBinZDL(mm, s), MV_OK);
    FreeMiaomiao(mm);
  }
  return s;
}

template <size_t N>
BinZDL *
ZdlTestStore(const char *const (&descriptions)[N])
{
  return ZdlTestStoreOf(std::vector<std::string>(std::begin(descriptions), std::end(descriptions)));
}

#endif
