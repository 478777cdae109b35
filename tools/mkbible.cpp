/*
** mkbible: writes one version of the Bible in the layout Mirvak's verse
** look-up reads (a folder "Text2/Bible" + version under the data folder):
** "_contents.mirvak", whose line for book n holds "Bib" and n in two digits
** up to a double quotation mark (a link to the book's file), and one file per
** book, "BibNN.mirvak", each verse on a line of its own beginning with its
** chapter, a colon and its verse.
**
**   bible -l100000 Gen1:1-Rev22:21 | mkbible kjv FOLDER TITLE
**        (the King James Version of Debian's bible-kjv, as its program
**        lists it: "Book chapter" headings and "  verse text" lines)
**   mod2imp engWEB2015eb | mkbible imp FOLDER TITLE
**        (a SWORD module in its import form: "$$$Book chapter:verse"
**        headings and OSIS text, whose notes and titles are dropped)
**
** Only the 66 books of the verse look-up's list are written; others (the
** deuterocanon of some versions) are passed over. The folder is made when
** missing; what it held is replaced book by book.
*/
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "mvtool_out.h"

namespace {

/* The books in the verse look-up's order, by their English names. */
const char *const kBooks[66] = {
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth", "1 Samuel", "2 Samuel",
    "1 Kings", "2 Kings", "1 Chronicles", "2 Chronicles", "Ezra", "Nehemiah", "Esther", "Job", "Psalms", "Proverbs",
    "Ecclesiastes", "Song of Solomon", "Isaiah", "Jeremiah", "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel",
    "Amos", "Obadiah", "Jonah", "Micah", "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah", "Malachi",
    "Matthew", "Mark", "Luke", "John", "Acts", "Romans", "1 Corinthians", "2 Corinthians", "Galatians", "Ephesians",
    "Philippians", "Colossians", "1 Thessalonians", "2 Thessalonians", "1 Timothy", "2 Timothy", "Titus", "Philemon",
    "Hebrews", "James", "1 Peter", "2 Peter", "1 John", "2 John", "3 John", "Jude", "Revelation"};

/* The book number 1..66 of a name as either source spells it ("I Samuel",
** "Revelation of John"), 0 for a book not in the list. */
int
bookNumber(std::string name)
{
  static const struct { const char *roman, *arabic; } numerals[] = {{"III ", "3 "}, {"II ", "2 "}, {"I ", "1 "}};
  for (auto &n : numerals)
    if (name.compare(0, strlen(n.roman), n.roman) == 0) {
      name = n.arabic + name.substr(strlen(n.roman));
      break;
    }
  if (name == "Revelation of John") name = "Revelation";
  for (int i = 0; i < 66; i++)
    if (name == kBooks[i]) return i + 1;
  return 0;
}

struct Verse {
  int chapter, verse;
  std::string text;
};

/* Blanks run together and trimmed. */
std::string
squeeze(const std::string &s)
{
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

/* The reading text of OSIS markup: notes and titles go with their content,
** every other tag goes alone, the five entities become their characters. A
** note often stands between two words with no blank of its own ("God<note>
** ...</note>created"): a blank takes its place there. */
std::string
osisText(const std::string &s)
{
  std::string out;
  int dropping = 0; /* depth inside note and title elements */
  bool gap = false; /* a dropped element ended just before */
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      size_t end = s.find('>', i);
      if (end == std::string::npos) break;
      std::string tag = s.substr(i + 1, end - i - 1);
      bool closing = !tag.empty() && tag[0] == '/', empty = !tag.empty() && tag.back() == '/';
      std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" /", closing ? 1 : 0) - (closing ? 1 : 0));
      if ((name == "note" || name == "title") && !empty) {
        dropping += closing ? -1 : 1;
        if (dropping <= 0) gap = true;
      }
      if (dropping < 0) dropping = 0;
      i = end + 1;
      continue;
    }
    if (dropping == 0) {
      unsigned char c = (unsigned char)s[i];
      if (gap && !out.empty() && out.back() != ' ' && (isalnum(c) || c >= 0x80)) out += ' ';
      gap = false;
      static const struct { const char *entity, *text; } entities[] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
      bool done = false;
      for (auto &e : entities)
        if (s.compare(i, strlen(e.entity), e.entity) == 0) {
          out += e.text;
          i += strlen(e.entity);
          done = true;
          break;
        }
      if (done) continue;
      out += s[i];
    }
    i++;
  }
  return squeeze(out);
}

bool
readLine(std::string *line)
{
  line->clear();
  int c;
  while ((c = getchar()) != EOF && c != '\n') *line += (char)c;
  return c != EOF || !line->empty();
}

/* `bible -l100000` output: "Book chapter" headings, then "  verse text". */
void
readKjv(std::map<int, std::vector<Verse>> *books)
{
  std::string line;
  int book = 0, chapter = 0;
  while (readLine(&line)) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      size_t sp = line.rfind(' ');
      if (sp == std::string::npos) continue;
      book = bookNumber(line.substr(0, sp));
      chapter = atoi(line.c_str() + sp + 1);
      continue;
    }
    char *end = nullptr;
    long verse = strtol(line.c_str(), &end, 10);
    if (book == 0 || chapter <= 0 || verse <= 0) continue;
    std::string text = squeeze(end);
    if (!text.empty()) (*books)[book].push_back({chapter, (int)verse, text});
  }
}

/* mod2imp output: "$$$Book chapter:verse" and the verse's OSIS lines. */
void
readImp(std::map<int, std::vector<Verse>> *books)
{
  std::string line, body;
  int book = 0, chapter = 0, verse = 0;
  auto flush = [&]() {
    std::string text = osisText(body);
    if (book > 0 && chapter > 0 && verse > 0 && !text.empty()) (*books)[book].push_back({chapter, verse, text});
    body.clear();
  };
  while (readLine(&line)) {
    if (line.compare(0, 3, "$$$") != 0) {
      body += line + "\n";
      continue;
    }
    flush();
    std::string head = line.substr(3);
    size_t sp = head.rfind(' '), colon = head.rfind(':');
    book = chapter = verse = 0;
    if (sp == std::string::npos || colon == std::string::npos || colon < sp) continue;
    book = bookNumber(head.substr(0, sp));
    chapter = atoi(head.c_str() + sp + 1);
    verse = atoi(head.c_str() + colon + 1);
  }
  flush();
}

/* Writes path whole through the safe replace; "" or why not. */
std::string
writeFile(const std::string &path, const std::string &text)
{
  return ToolWriteFile(path, text.data(), text.size());
}

} // namespace

int
main(int argc, char **argv)
{
  if (argc != 4 || (strcmp(argv[1], "kjv") != 0 && strcmp(argv[1], "imp") != 0)) {
    fprintf(stderr, "usage: mkbible kjv|imp FOLDER TITLE < listing\n");
    return 2;
  }
  std::map<int, std::vector<Verse>> books;
  if (strcmp(argv[1], "kjv") == 0) readKjv(&books);
  else readImp(&books);
  if (books.empty()) {
    fprintf(stderr, "mkbible: no verses read\n");
    return 1;
  }
  std::string folder = argv[2];
  mkdir(folder.c_str(), 0755);
  std::string contents = std::string(argv[3]) + "\n\n";
  size_t verses = 0;
  for (auto &b : books) {
    char name[32];
    snprintf(name, sizeof name, "Bib%02d.mirvak", b.first);
    std::string text;
    for (const Verse &v : b.second) text += std::to_string(v.chapter) + ":" + std::to_string(v.verse) + " " + v.text + "\n";
    std::string why = writeFile(folder + "/" + name, text);
    if (!why.empty()) {
      fprintf(stderr, "mkbible: %s/%s: %s\n", folder.c_str(), name, why.c_str());
      return 1;
    }
    contents += std::string("<a href=\"") + name + "\">" + kBooks[b.first - 1] + "</a>\n";
    verses += b.second.size();
  }
  std::string why = writeFile(folder + "/_contents.mirvak", contents);
  if (!why.empty()) {
    fprintf(stderr, "mkbible: %s/_contents.mirvak: %s\n", folder.c_str(), why.c_str());
    return 1;
  }
  printf("%zu books, %zu verses\n", books.size(), verses);
  return 0;
}
