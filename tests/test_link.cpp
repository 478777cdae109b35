/*
** Tests of web addresses in text and the links they make: what is an
** address, what goes to the desktop at once, what is asked first and what is
** never launched.
*/
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "text/ch_file.h"
#include "text/ch_link.h"
#include "windows_testutil.h"

namespace {

TEST(WebAddress, OnlyKnownLowerCaseSchemesAreAddresses)
{
  const struct {
    const char *text;
    MVStatus want;
    const char *url;
  } cases[] = {
    {"http://x.org/", MV_OK, "http://x.org/"},
    {"  <https://x.org/a>  ", MV_OK, "https://x.org/a"},
    {"http://x.org/\xC3\xA9", MV_OK, "http://x.org/%C3%A9"},
    {"mailto:a@b.org", MV_OK, "mailto:a@b.org"},
    {"HTTP://x.org/", MV_NOT_OK, ""},
    {"javascript:alert(1)", MV_NOT_OK, ""},
    {"<<http:>>>>", MV_NOT_OK, ""}, /* nothing after the scheme once trimmed */
    {"http:/", MV_ERR_PARAM, ""},   /* shorter than 8 bytes */
    {"", MV_ERR_PARAM, ""},
    {"\xE4\xB8\xAD http://x.org/", MV_ERR_PARAM, ""}, /* begins with a CJK character */
  };
  for (auto &c : cases) {
    char buf[3000];
    EXPECT_EQ(WebAddressFromText(c.text, buf, sizeof buf), c.want) << c.text;
    EXPECT_STREQ(buf, c.url) << c.text;
  }
  /* a long address is cut at 2,998 bytes, never inside an escape */
  std::string longText = "http://x.org/" + std::string(1500, '\xC3');
  char buf[3000];
  ASSERT_EQ(WebAddressFromText(longText.c_str(), buf, sizeof buf), MV_OK);
  EXPECT_LE(strlen(buf), 2998u);
  EXPECT_EQ((strlen(buf) - 13) % 3, 0u);
}

class LinkTest : public WindowsTest {
protected:
  int Launches(std::string *last = nullptr)
  {
    char buf[3000];
    int n = plat_headless_launches(buf, sizeof buf);
    if (last) *last = buf;
    return n;
  }
  std::string LastBox()
  {
    char text[600] = "";
    plat_headless_last_box(text, sizeof text);
    return text;
  }
};

TEST_F(LinkTest, WebAddressesLaunchAtOnceFilesOnlyWhenAgreed)
{
  std::string last;
  int n = Launches();
  EXPECT_EQ(LaunchUrlWithOsIfKnownScheme(nullptr, nullptr, "http://x.org/\xC3\xA9"), MV_OK);
  EXPECT_EQ(Launches(&last), n + 1);
  EXPECT_EQ(last, "http://x.org/%C3%A9");
  EXPECT_EQ(LaunchUrlWithOsIfKnownScheme(nullptr, nullptr, "HTTP://x.org/"), MV_NOT_OK);
  EXPECT_EQ(Launches(), n + 1);

  /* a file: asked first, naming it; Cancel launches nothing, OK launches */
  std::string doc = dir + "/notes.txt";
  MvTestWriteFile(doc, "x");
  std::string link = "file://" + doc;
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(LaunchUrlWithOsIfKnownScheme(nullptr, nullptr, link.c_str()), MV_OK);
  EXPECT_NE(LastBox().find(doc), std::string::npos) << LastBox();
  EXPECT_EQ(Launches(), n + 1);
  plat_headless_script_answer(PLAT_ID_OK);
  EXPECT_EQ(LaunchUrlWithOsIfKnownScheme(nullptr, nullptr, link.c_str()), MV_OK);
  EXPECT_EQ(Launches(&last), n + 2);
  EXPECT_EQ(last, doc);

  /* programs and desktop entries never launch, even when agreed to */
  std::string prog = dir + "/run.sh", entry = dir + "/app.desktop";
  MvTestWriteFile(prog, "#!/bin/sh\n");
  chmod(prog.c_str(), 0755);
  MvTestWriteFile(entry, "[Desktop Entry]\nExec=sh\n");
  for (const std::string &p : {prog, entry}) {
    plat_headless_script_answer(PLAT_ID_OK);
    EXPECT_EQ(LaunchUrlWithOsIfKnownScheme(nullptr, nullptr, ("file://" + p).c_str()), MV_OK);
    EXPECT_EQ(Launches(), n + 2) << p;
  }
  while (SayIfSorry()) {}

  /* ftp is not opened: the user is told */
  EXPECT_EQ(LaunchUrlWithOsIfKnownScheme(nullptr, nullptr, "ftp://x.org/file"), MV_OK);
  EXPECT_EQ(Launches(), n + 2);
  EXPECT_NE(LastBox().find("ftp://x.org/file"), std::string::npos) << LastBox();

  /* our own help pages open without a question */
  mkdir((dir + "/Help").c_str(), 0700);
  MvTestWriteFile(dir + "/Help/page.html", "<html></html>");
  PathForget();
  InitializePath(nullptr);
  plat_headless_script_answer(PLAT_ID_CANCEL); /* would refuse if asked */
  EXPECT_EQ(LaunchUrlWithOsIfKnownScheme(nullptr, nullptr, ("file://" + dir + "/Help/page.html").c_str()), MV_OK);
  EXPECT_EQ(Launches(), n + 3);
}

/* A link to a picture or document beside its page (or in the data folder)
** opens at once; one that leads out of both, by ".." or by an absolute path,
** is asked about first, the question naming the file, and Cancel opens
** nothing. So is a file address naming a folder. */
TEST_F(LinkTest, LinksLeavingThePagesFolderAreAskedAboutByName)
{
  std::string away = MvTestDir("link-away");
  std::string docs = dir + "/Text/docs";
  ASSERT_EQ(mkdir((dir + "/Text").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
  MvTestWriteFile(docs + "/page.txt", "see the pictures\n");
  MvTestWriteFile(docs + "/pic.png", "png");
  MvTestWriteFile(away + "/x.pdf", "pdf");
  Wenjian *page = OpenFileInNewWindow(nullptr, (docs + "/page.txt").c_str());
  ASSERT_NE(page, nullptr);
  std::string climb = "../../../../../../../../../../.." + away + "/x.pdf";
  struct {
    std::string href;
    bool asked;
    std::string opens;
  } cases[] = {
      {"pic.png", false, docs + "/pic.png"},
      {climb, true, away + "/x.pdf"},
      {away + "/x.pdf", true, away + "/x.pdf"},
  };
  for (auto &c : cases) {
    for (int answer : {PLAT_ID_CANCEL, PLAT_ID_OK}) {
      std::string last;
      int n = Launches();
      plat_message_box(nullptr, "Mirvak", "none asked", PLAT_MB_OK); /* marks the last box */
      if (c.asked) plat_headless_script_answer(answer);
      OpenFileHREF(nullptr, page, 0, ("<a href='" + c.href + "'>").c_str());
      bool launched = Launches(&last) == n + 1;
      if (c.asked) {
        EXPECT_EQ(LastBox(), "Open this with the desktop's program?\n" + c.opens) << c.href;
        EXPECT_EQ(launched, answer == PLAT_ID_OK) << c.href;
      } else {
        EXPECT_EQ(LastBox(), "none asked") << c.href;
        EXPECT_TRUE(launched) << c.href;
      }
      char *canon = launched ? realpath(last.c_str(), nullptr) : nullptr;
      if (launched) EXPECT_EQ(std::string(canon ? canon : ""), c.opens) << c.href;
      free(canon);
    }
  }
  /* a file address naming a folder says which folder before opening it */
  plat_headless_script_answer(PLAT_ID_CANCEL);
  EXPECT_EQ(LaunchUrlWithOsIfKnownScheme(nullptr, page, ("file://" + away + "/").c_str()), MV_OK);
  EXPECT_NE(LastBox().find("Open this with the desktop's program?\n" + away), std::string::npos) << LastBox();
}

} /* namespace */
