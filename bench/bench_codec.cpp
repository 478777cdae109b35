/*
** Text codecs against iconv and ICU, in one run: for each encoding, 100 MB
** of text it can carry is decoded and encoded by our codecs, by glibc's
** iconv and by ICU's converters (to and from UTF-8). Ours reads a file into
** a document (FFRead: the bytes end up in the block store) and writes a
** document to a file (FFWrite, to /dev/null); iconv and ICU convert from
** memory to memory. The newline style is LF so that all three produce the
** same bytes. MB/s counts the encoded bytes.
**
** Needs the code tables: run from the build folder after
** tools/prepare_data.sh (MirvakData/M4DB) or the ctest run (codetab-check).
** Run from a Release build: ./bench_codec [--benchmark_filter=...]
*/
#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_zinum.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"
#include "text/ch_w.h"

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

/* bytes of UTF-8 text per encoding; a brief run (MIRVAK_BENCH_BRIEF, as ctest
** runs it) only checks that every case still works */
const size_t kTotal = std::getenv("MIRVAK_BENCH_BRIEF") ? (2u << 20) : (100u << 20);

struct Encoding {
  MirvakFileFormat ff;
  const char *name;  /* benchmark label */
  const char *iconv; /* null: iconv has none */
  const char *icu;
};

const Encoding kEncodings[] = {
  {FF_UTF8, "UTF8", "UTF-8", "UTF-8"},
  {FF_UNI_BIG, "UTF16BE", "UTF-16BE", "UTF-16BE"},
  {FF_UNI_LIT, "UTF16LE", "UTF-16LE", "UTF-16LE"},
  {FF_GB, "GB18030", "GB18030", "GB18030"},
  {FF_BIG5, "Big5", "BIG5", "Big5"},
  {FF_HZ, "HZ", nullptr, "HZ"},
  {FF_ASCII, "ASCII", "ASCII", "US-ASCII"},
  {FF_LATIN1, "Latin1", "CP1252", "windows-1252"},
  {FF_MACROMAN, "MacRoman", "MACINTOSH", "macintosh"},
};

/* Text the encoding carries: words, Chinese, accented letters, newlines. */
std::string
MakeText(MirvakFileFormat ff)
{
  std::vector<ZiNum> pool;
  uc two[4];
  for (ZiNum z = 0x4E00; z < 0x9FA6 && ff != FF_ASCII && ff != FF_LATIN1 && ff != FF_MACROMAN; z++) {
    MVBool ok = FFormatIsUnicode(ff) || (ff == FF_BIG5 && UniToB5TwoBytesNoExtension(z, two)) ||
                (ff == FF_GB && UniToGBTwoBytes(z, two)) || (ff == FF_HZ && UniToGBTwoBytesNoExtension(z, two));
    if (ok) pool.push_back(z);
  }
  if (ff == FF_LATIN1 || ff == FF_MACROMAN)
    for (ZiNum z : {0xE9, 0xE8, 0xFC, 0xF6, 0xC4, 0xE7}) pool.push_back(z);
  if (FFormatIsUnicode(ff) || ff == FF_GB) pool.push_back(0x1F600);
  std::mt19937 rng(7);
  std::string chunk, text;
  char mbc[4];
  while (chunk.size() < 65536) {
    chunk += "the quick brown fox ";
    for (int i = 0; i < 12 && !pool.empty(); i++) chunk.append(mbc, (size_t)ZinToMBC(pool[rng() % pool.size()], mbc));
    chunk += (rng() % 4 == 0) ? "\n" : " ";
  }
  while (text.size() < kTotal) text += chunk;
  return text;
}

struct Data {
  std::string text;  /* UTF-8 */
  std::string bytes; /* the same text encoded */
  Wenjian *doc;      /* holding text */
};

std::map<MirvakFileFormat, Data> gData;

void
Setup(void)
{
  static bool done;
  if (done) return;
  done = true;
  if (getenv("XDG_RUNTIME_DIR") == nullptr) setenv("XDG_RUNTIME_DIR", "/tmp", 1);
  if (MirvakStartCore(CORE_STORE) != MV_OK) abort();
  FFInitializeFromFolder("MirvakData/M4DB");
  if (!FFGBAvailable()) FFInitializeFromFolder("codetab-check");
  if (!FFGBAvailable() || !FFBig5Available()) {
    fprintf(stderr, "bench_codec: no code tables (run tools/prepare_data.sh or ctest first)\n");
    exit(1);
  }
  SetMirvakNewlineFormatName("x");
}

Data &
DataFor(MirvakFileFormat ff)
{
  Setup();
  auto it = gData.find(ff);
  if (it != gData.end()) return it->second;
  Data &d = gData[ff];
  d.text = MakeText(ff);
  d.doc = WjTemp();
  WjAppend(d.doc, d.text.data(), (WjPos)d.text.size());
  FILE *f = tmpfile();
  FFWrite(d.doc, f, ff, nullptr);
  d.bytes.resize((size_t)ftell(f));
  rewind(f);
  if (fread(d.bytes.data(), 1, d.bytes.size(), f) != d.bytes.size()) abort();
  fclose(f);
  if (FFormatIsUnicode(ff) && ff != FF_UTF8) d.bytes.erase(0, 2); /* iconv and ICU write no BOM here */
  return d;
}

void
Report(benchmark::State &state, size_t bytes)
{
  state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
}

void
OursDecode(benchmark::State &state, const Encoding *e)
{
  Data &d = DataFor(e->ff);
  Wenjian *w = WjTemp();
  for (auto _ : state) {
    WjWipe(w);
    FILE *f = fmemopen(d.bytes.data(), d.bytes.size(), "rb");
    FFRead(w, f, e->ff, INT32_MAX, 0, nullptr, 1);
    fclose(f);
  }
  if ((size_t)WjNBytes(w) != d.text.size()) state.SkipWithError("decoded text differs in length");
  WjFree(w);
  Report(state, d.bytes.size());
}

void
OursEncode(benchmark::State &state, const Encoding *e)
{
  Data &d = DataFor(e->ff);
  for (auto _ : state) {
    FILE *f = fopen("/dev/null", "wb");
    FFWrite(d.doc, f, e->ff, nullptr);
    fclose(f);
  }
  Report(state, d.bytes.size());
}

/* One whole conversion by iconv; the bytes written. */
size_t
IconvRun(const char *to, const char *from, const std::string &in, std::vector<char> &out)
{
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return 0;
  char *ip = (char *)in.data(), *op = out.data();
  size_t il = in.size(), ol = out.size();
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  return out.size() - ol;
}

/* One whole conversion by ICU, through its UTF-16 pivot. */
size_t
IcuRun(const char *to, const char *from, const std::string &in, std::vector<char> &out)
{
  UErrorCode err = U_ZERO_ERROR;
  UConverter *t = ucnv_open(to, &err), *f = ucnv_open(from, &err);
  if (U_FAILURE(err)) return 0;
  char *op = out.data();
  const char *ip = in.data();
  UChar pivot[4096], *ps = pivot, *pt = pivot;
  ucnv_convertEx(t, f, &op, out.data() + out.size(), &ip, in.data() + in.size(), pivot, &ps, &pt, pivot + 4096, 1,
                 1, &err);
  ucnv_close(t);
  ucnv_close(f);
  return U_FAILURE(err) ? 0 : (size_t)(op - out.data());
}

typedef size_t (*RunFn)(const char *to, const char *from, const std::string &in, std::vector<char> &out);

/* A library's decoding (to UTF-8) or encoding (from UTF-8) of the data. */
void
Library(benchmark::State &state, const Encoding *e, RunFn run, MVBool decode)
{
  Data &d = DataFor(e->ff);
  const char *name = run == IcuRun ? e->icu : e->iconv;
  const std::string &in = decode ? d.bytes : d.text, &want = decode ? d.text : d.bytes;
  /* room for HZ's line breaks, which the library may place more often */
  std::vector<char> out(want.size() + (e->ff == FF_HZ ? want.size() / 4 : 0) + 1024);
  size_t n = 0;
  for (auto _ : state) n = decode ? run("UTF-8", name, in, out) : run(name, "UTF-8", in, out);
  /* HZ's line breaks are each writer's own, so only there the lengths may differ */
  if (n == 0 || (n != want.size() && e->ff != FF_HZ)) state.SkipWithError("the library's result differs in length");
  Report(state, d.bytes.size());
}

int
Register(void)
{
  for (const Encoding &e : kEncodings) {
    std::string n = e.name;
    benchmark::RegisterBenchmark(("Decode/" + n + "/ours").c_str(), OursDecode, &e)->Unit(benchmark::kMillisecond)->Iterations(2);
    if (e.iconv)
      benchmark::RegisterBenchmark(("Decode/" + n + "/iconv").c_str(), Library, &e, IconvRun, 1)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark(("Decode/" + n + "/icu").c_str(), Library, &e, IcuRun, 1)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark(("Encode/" + n + "/ours").c_str(), OursEncode, &e)->Unit(benchmark::kMillisecond)->Iterations(2);
    if (e.iconv)
      benchmark::RegisterBenchmark(("Encode/" + n + "/iconv").c_str(), Library, &e, IconvRun, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark(("Encode/" + n + "/icu").c_str(), Library, &e, IcuRun, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
  }
  return 0;
}

int registered = Register();

} // namespace

BENCHMARK_MAIN();
