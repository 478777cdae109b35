/*
** Fuzz target for the pinyin readers and the two tone transformations: the
** syllable reader at every offset (with and without tone changes), runs,
** the splitter, ZOZ keys and AddTone over the input as text, then tone
** digits to marks and marks to digits (plain, Latin-1, TeX, with stop
** characters) over it as a document. Every syllable read must be valid,
** lie within the text and read back the same from its written form.
*/
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "convert/ch_cnvrt.h"
#include "dict/ch_pin.h"
#include "dict/ch_py.h"
#include "fuzz_text.h"
#include "text/ch_w.h"

static void
checkReaders(const char *str, size_t len)
{
  for (size_t at = 0; at < len; at++) {
    for (int change = 0; change < 2; change++) {
      size_t n = 0;
      MVBool changed = 0;
      PySyl spy = PySpyLenEx(str + at, &n, change, &changed);
      if (spy == 0) continue;
      if (!ValidSpy(spy) || n == 0 || at + n > len) abort();
      char out[16];
      if (SpyPy(out, spy) != MV_OK) abort();
      /* tone 0 is written without a mark and reads back as no tone */
      PySyl back = PySpy(out);
      int tone = SpyTone(spy);
      if (tone >= 1 && tone <= 4 ? back != spy : (back | 7) != (spy | 7)) abort();
    }
  }
  size_t ofs = len / 2, lens[FIND_PINYIN_MAX];
  PySyl syls[FIND_PINYIN_MAX];
  size_t n = FindPinyin(str, len, &ofs, lens, syls);
  size_t sum = 0;
  for (size_t i = 0; i < n; i++) sum += lens[i];
  if (n > FIND_PINYIN_MAX || (n && ofs + sum > len)) abort();
  AllPinyin(str, len);
  ReallyAllPinyin(str, len);
  StringIsPinyinNotEnglish(str, len);
  if (len) {
    size_t wl = 0;
    const char *w = FindEnglishOrPinyinSubstring(str, len - 1, &wl);
    if (w && (w < str || w + wl > str + len)) abort();
  }
  PySyl many[64];
  size_t used = 0, breaks[64];
  static const ZiNum zins[] = {'a', 0x513F, 0x8FD9, 0x513F, 0};
  PyToSpyArrayWithChars(str, many, 64, &used, nullptr, breaks);
  if (used > len) abort();
  PyToSpyArrayWithChars(str, many, 64, &used, zins, breaks);
  char key[256];
  std::string before(str, len);
  size_t k = MakeZOZPinyinKey(str, (int)(len % 30) - 1, key, sizeof key, nullptr);
  if (k >= sizeof key || (k && strlen(key) != k) || before != str) abort();
  /* AddTone at every offset of a copy with room to grow */
  for (size_t at = 0; at <= len && at < 64; at++) {
    std::vector<char> buf(len + 32);
    memcpy(buf.data(), str, len + 1);
    size_t o = at;
    AddTone((int)(at % 6), buf.data(), &o, len, buf.size());
    if (strlen(buf.data()) >= buf.size() || o > strlen(buf.data())) abort();
  }
}

static void
runWorkers(const char *str, size_t len)
{
  static bool ready = MirvakStartCore(CORE_STORE) == MV_OK;
  if (!ready) return;
  Wenjian *src = WjTemp();
  if (src == nullptr) return;
  WjAppend(src, str, (WjPos)len);
  for (int how = 0; how < 5; how++) {
    Wenjian *dst = WjTemp();
    if (dst == nullptr) break;
    XformOptions xf = {src, dst, 0, WjNBytes(src), 0, nullptr};
    if (how == 0) TransformDigitsToToneMarks(&xf);
    else TransformToneMarksToDigits(&xf, how == 4 ? ",." : nullptr, how == 3, how == 2);
    if (xf.pos < 0 || xf.pos > WjNBytes(src)) abort();
    WjFree(dst);
  }
  WjFree(src);
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size > 4096) return 0;
  std::vector<char> s = FuzzText(data, size);
  const char *str = s.data();
  size_t len = strlen(str);
  checkReaders(str, len);
  runWorkers(str, len);
  return 0;
}
