/*
** ch_sense.cpp: which sense a word has where its neighbours decide it, for
** both copies that depend on it: the full-form copy writes the sense's full
** form (干 as 乾 or 幹), the pinyin copy its reading (gān or gàn), so the
** two never take different senses of one word. The table below is the
** whole of that knowledge; each rule names a word, the evidence that must
** hold around it and the sense it then has. The first rule of a word whose
** evidence holds decides; a word with no such rule is left to the copies'
** own order (the dictionary word around the character, the readings' and
** forms' frequencies, or fix notation). A dictionary word that covers the
** character outranks every rule but those marked SENSE_OVER: the copies ask
** the table only for what their word look-up leaves open.
**
** Evidence is written as alternatives separated by blanks; an alternative
** holds if every one of its items matches, read outward from the word (the
** last item of a "before" alternative stands right before the word, the
** first of an "after" alternative right after it). An item is a character,
** a class "[...]" of characters, "@" any hanzi, "^" no hanzi (what begins a
** clause: punctuation, a line's start), "$" the end of a clause (any
** punctuation, a line's end or the text's), or one of the questions the
** copy answers from the word dictionary, each an alternative by itself:
**   #num   before: a numeral that counts what follows (三只, 第一只, 数百里;
**          not the 一 of 统一 nor 唯一, which end a word of their own)
**   #word  before: the two hanzi before form a word (政治系);
**          after: the hanzi after begin a word of two or more (只影响)
**   #verb  after: the word after is a verb by its first sense (只支持)
** "line" names characters one of which the word's line must hold.
**
** The rows are read once into a compiled form indexed by their word's
** first character (senseIndex), so that a question looks at its word's
** rows only and decodes nothing of the table; SenseMayDecide tells a
** caller before it fills a view whether any row names its word at all, as
** most words of a text have none.
**
** Callers: ch_fj (senseForm, for contextForm and before the word look-up
** for SENSE_OVER) and ch_hzpy (senseHere, for orderedZiSpys and
** convertChunk). Leans on base's character and syllable code and on the
** transformations' shared helpers (the count of bytes looked at); the
** dictionary questions come back to the caller through the view.
*/
#include "convert/ch_sense.h"

#include "base/ch_zinum.h"
#include "convert/ch_xform_int.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

/* Characters of a kind used by several rules, spelled once. */
#define WET "泪淚露血痕墨衣雨汗泥土池井河海水眼唇舌口漆"
#define DRYING "未始已渐漸晒曬吹泪淚露血痕墨枯半晾烤烘犹猶将將"
#define POINTING "这這那哪每某另该該此各整"
#define MOOD "会會是能要有好想得怕需够夠不可在对對用就"
#define NAME_SYLLABLES "[" SENSE_NAME_SYLLABLES "]"

/* clang-format off */
static const SenseRule senseTable[] = {
  /* word  before                     after                      not before   not after   line    reading  form  strength */

  /* 干: the lane of the place name 长干 (长干里, 长干行) */
  {"干", "长 長", "[里裡行曲人巷寺]", "", "", "", "gan1", "干", SENSE_SURE},
  /* a party of people: 一干人, 一干人等, 一干众人 */
  {"干", "一", "[人众眾等]", "", "", "", "gan1", "干", SENSE_SURE},
  /* to reach or seek: 干云霄, 干禄, 干谒 */
  {"干", "", "[云雲霄禄祿谒謁]", "", "", "", "gan1", "干", SENSE_SURE},
  /* to drain a cup, counted or pointed at after it: 干杯, 干一杯, 干了这杯, 干了一碗 */
  {"干", "", "[杯盅碗] [一两兩这這那此了][杯盅碗] [一两兩这這那此了][一两兩这這那此了][杯盅碗]",
   "", "", "", "gan1", "乾", SENSE_SURE},
  /* dry, before what is dry (干净, 干燥, where no word claims them) */
  {"干", "", "[净淨燥]", "", "", "", "gan1", "乾", SENSE_SURE},
  /* dry at a clause's end after what dries or has not yet (泪始干， 露未干。 泪不干) */
  {"干", "[" DRYING "] [" WET "][不没沒难難欲]", "$", "", "", "", "gan1", "乾", SENSE_SURE},
  /* dried, said of what was wet or is drying (泪干了, 晒干了) */
  {"干", "[" WET DRYING "]", "了", "", "", "", "gan1", "乾", SENSE_SURE},
  /* to do, before what follows a verb or what is done (干过, 干着, 干得好, 干完,
  ** 干的好事, 干活, 干这活儿, 干了啥, 干了些什么); not before 了 alone, which follows
  ** drying as well */
  {"干", "", "[过過着著的得完掉出起啥嘛活这這那] 了[啥些什这這那]", "", "", "", "gan4", "幹", SENSE_SURE},
  /* and after how it is done (这么干, 怎么干, 这样干) */
  {"干", "[么麼样樣]", "", "", "", "", "gan4", "幹", SENSE_SURE},
  /* dry after a degree adverb, ending its clause (天气很干。 嘴唇太干了。 有点干); 好干 is
  ** easy to do and 真干 doing it in earnest, so neither is here */
  {"干", "[很太挺更最较較] 特别 特別 有点 有點 非常 十分", "$ 了$", "", "", "", "gan1", "乾", SENSE_SURE},
  /* at a clause's end, or before a 了 that ends it, after what dries rather than who
  ** does (衣服干了。 毛巾已经干了。; 衣服晒在外面，还没干。 is judged by the rule above):
  ** likelier dry than done, though the form copy asks */
  {"干", "@", "$ 了$", "[不没沒别別要想肯敢能会會都也还還就再才又去来來谁誰么麼样樣我你他她它们們您咱好苦蛮蠻硬实實傻瞎乱亂着著得在快先自大死是徐韩韓]",
   "", "", "gan1", "乾", SENSE_GUESS},

  /* 发: to send or hand out after a modal and 乱 (不能乱发, 别乱发) */
  {"发", "[不能别別要会會没沒可就又再][乱亂]", "", "", "", "", "fa1", "發", SENSE_SURE},
  /* loosened hair (被发) in its set phrases and at a clause's end, over the word 发文
  ** (被发左衽, 被发入山, 被发佯狂, 被发文身) */
  {"发", "被", "[左入佯阳陽缨纓] 文身 $", "", "", "", "fa4", "髮", SENSE_OVER},
  /* hair, counted by the head it covers (一头乱发, 满头白发, 一头金发) */
  {"发", "[头頭][乱亂蓬白黑金卷捲银銀秀散披短长長红紅棕灰]", "", "", "", "", "fa4", "髮", SENSE_SURE},
  /* hair after what describes it, ending its clause or before 的 (乱发，) */
  {"发", "[乱亂蓬白黑金卷捲银銀秀]", "$ 的", "", "", "", "fa4", "髮", SENSE_SURE},

  /* 只: the measure word after a demonstrative, before what describes the noun it
  ** counts (那只下蛋的母鸡, 那只可爱的猫) */
  {"只", "[" POINTING "]", "@的 @@的 @@@的", "", "[" MOOD "]", "", "zhi1", "隻", SENSE_SURE},
  /* only, after digits or a demonstrative, before a verb or a word of mood
  ** (3.1 只支持, 这只是, 那只可能) */
  {"只", "[0123456789] [" POINTING "]", "#verb [" MOOD "]", "", "", "", "zhi3", "只", SENSE_SURE},
  /* the measure word after a numeral or digits (三只眼, 另一只手, 3只猫); not after 数 and
  ** 余 (优先数只) */
  {"只", "#num [0123456789]", "", "数 數 余 餘", "", "", "zhi1", "隻", SENSE_SURE},
  /* and after a demonstrative (这只手, 这只钟, 那只可爱的猫) */
  {"只", "[" POINTING "]", "", "", "", "", "zhi1", "隻", SENSE_SURE},
  /* a lone shadow: 只影, where 影 begins no word (not 只影响) */
  {"只", "", "影", "", "#word", "", "zhi1", "隻", SENSE_SURE},

  /* 系: to be, after 实, 确, 纯, 乃, 即, 均, 皆, 原 (确系, 纯系) */
  {"系", "[实實确確纯純乃即均皆原]", "", "", "", "", "xi4", "係", SENSE_SURE},
  /* to tie, fasten or moor (jì), before what is tied or where (系马, 系舟, 系在腰上,
  ** 系秋千, 系结) */
  {"系", "", "[马馬舟船缆纜绳繩颈頸腰臂足住着著在铃鈴鞍缰韁舸棹艇帛囚狱獄秋结結]", "", "", "", "ji4", "繫", SENSE_SURE},
  /* to bind or hang on in the figurative sense (xì), before what it depends on or
  ** is bound to (系于, 系之, 系心, 不系于职司) */
  {"系", "", "[之于於此心念恋戀累]", "", "", "", "xi4", "繫", SENSE_SURE},
  /* jì again after who ties it or where (门系, 只系, 难系, 谁系) and xì after what binds
  ** (所系, 维系, 牵系) */
  {"系", "[空难難谁誰未犹猶常门門只祇不绊絆紧緊拴缠纏]", "", "", "", "", "ji4", "繫", SENSE_SURE},
  {"系", "[所相维維牵牽萦縈]", "", "", "", "", "xi4", "繫", SENSE_SURE},
  /* a university's department after the field it teaches (政治系) or before its staff */
  {"系", "#word", "", "", "", "", "xi4", "系", SENSE_SURE},
  {"系", "", "[讲講主教学學办辦里裡友花]", "", "", "", "xi4", "系", SENSE_SURE},

  /* 喂: hello where it stands as a call (喂，是我。 喂喂！) */
  {"喂", "", "$ 喂$", "", "", "", "wei4", "喂", SENSE_SURE},
  {"喂", "喂", "$", "", "", "", "wei4", "喂", SENSE_SURE},
  /* to feed, said twice before what is fed (喂喂猫) */
  {"喂", "", "喂@", "", "", "", "wei4", "餵", SENSE_SURE},
  {"喂", "喂", "@", "", "", "", "wei4", "餵", SENSE_SURE},

  /* 范: a model or mould, after what is cast or set out in it (型范, 铸范, 洪范) */
  {"范", "洪 型 铸 鑄 陶", "", "", "", "", "fan4", "範", SENSE_SURE},
  /* the surname: after 姓, 老, 小, 阿 or a word that names a person */
  {"范", "姓 老 小 阿 [跟和与與同对對给給向叫让讓请請问問找见見]", "", "", "", "", "fan4", "范", SENSE_SURE},
  /* before a title, a kinship word or what a person does (范先生, 范小姐, 范叔, 范说) */
  {"范", "", "先生 小姐 [公氏某太夫君老姓家叔伯姐哥兄] [说說道问問笑讲講答]", "", "", "", "fan4", "范", SENSE_SURE},
  /* heading a clause before more hanzi: a name (范增，作者：范成大) */
  {"范", "^", "@", "", "", "", "fan4", "范", SENSE_SURE},
  /* and wherever else no word claims it, as 範 comes in its words (范围, 模范,
  ** 规范, 典范): the surname (送范倅, 一范一韩, 居鄛人范增) */
  {"范", "", "", "", "", "", "fan4", "范", SENSE_SURE},

  /* 征: the traveller or soldier of verse (征人) over the word 征人 "to recruit", which
  ** holds only before 启事 or 广告 */
  {"征", "", "人", "", "人[启啟广廣告事]", "", "zheng1", "征", SENSE_OVER},
  /* to march or travel after a direction or a distance (东征, 出征, 万里征) or
  ** before what goes on the march (征战, 征帆, 征鸿, 征途, 征马) */
  {"征", "[东東西南北远遠出长長亲親里]", "", "", "", "", "zheng1", "征", SENSE_SURE},
  {"征", "", "[战戰伐讨討诛誅夫帆尘塵鸿鴻雁鞍蓬旆戍途程衣袍马馬骑騎棹客吴吳蛮蠻辽遼胡虏虜南西北东東轮輪辔轡鼓]",
   "", "", "", "zheng1", "征", SENSE_SURE},
  /* to summon or levy after 被, 应, 见, 受, 足, 可, 无 (杞不足征, 无征不信) or before
  ** what is called in (征求, 征兵, 征召) */
  {"征", "[被应應见見受足可无無]", "", "", "", "", "zheng1", "徵", SENSE_SURE},
  {"征", "", "[求收税稅召兵辟聘询詢集引兆象验驗信稿候粮糧调調]", "", "", "", "zheng1", "徵", SENSE_SURE},

  /* 后: the sovereign before a ruler's name or title (后辛, 后皇, 后帝) */
  {"后", "", "[辛皇帝]", "", "", "", "hou4", "后", SENSE_SURE},

  /* 吁: a sigh beside an exclamation (吁嗟, 长吁, 吁！) or standing as a clause of its own */
  {"吁", "", "[嗟嘻兮哉乎矣叹嘆气氣嘘噓吁！!]", "", "", "", "xu1", "吁", SENSE_SURE},
  {"吁", "[长長嗟呜嗚噫吁]", "", "", "", "", "xu1", "吁", SENSE_SURE},
  {"吁", "^", "[，。！？；：、,.!?;:”」』）)》]", "", "", "", "xu1", "吁", SENSE_SURE},

  /* 姜: ginger beside what is made or cooked with it (姜汤, 姜丝, 生姜, 切姜) */
  {"姜", "", "[汤湯茶汁丝絲片末糖粉黄黃蒜葱蔥醋饼餅块塊芽枣棗]", "", "", "", "jiang1", "薑", SENSE_SURE},
  {"姜", "[生嫩干乾鲜鮮葱蔥蒜切]", "", "", "", "", "jiang1", "薑", SENSE_SURE},

  /* 面: noodles after what eats, cooks or holds them (吃面, 一碗面, 即食面) */
  {"面", "[吃煮碗擀拌炒泡卖賣食]", "", "", "", "", "mian4", "麵", SENSE_SURE},

  /* 斗: the measure or the dipper before 酒 or after a numeral (斗酒, 一斗) */
  {"斗", "", "酒", "", "", "", "dou3", "斗", SENSE_SURE},
  {"斗", "[一二三四五六七八九十百千万萬两兩几幾零半数數余餘]", "", "", "", "", "dou3", "斗", SENSE_SURE},

  /* 欲: desire after 无, 寡, 绝, 少 (无欲, 寡欲) */
  {"欲", "[无無寡绝絕少]", "", "", "", "", "yu4", "慾", SENSE_SURE},

  /* 云: to say, after the words that bring a quotation (又云, 诗云, 子云, 所云, 孰云)
  ** or before one or the question it asks (云：, 云何, 云尔) */
  {"云", "[又诗詩子书書传傳经經记記曰或亦古卜但所孰谁誰自皆]", "", "", "", "", "yun2", "云", SENSE_SURE},
  {"云", "", "[：:“「『尔爾何胡谁誰曷奚孰]", "", "", "", "yun2", "云", SENSE_SURE},

  /* 松: loose where it is said of something: after a degree adverb, a negation or a
  ** complement's 得 (很松, 有点松, 绑得松), before 了, 些, 点, or doubled (松松垮垮, 松一松);
  ** 过 and 好 are left out, as 过松林 and 好松竹 are about pines */
  {"松", "[很太挺更最较較真蛮蠻越愈极極稍略不别別得些点點么麼] 松 松一", "", "", "", "", "song1", "鬆", SENSE_SURE},
  {"松", "", "[了些点點] 松 一松", "", "", "", "song1", "鬆", SENSE_SURE},

  /* 丑: ugly after a degree adverb or a complement's 得 (真丑, 长得丑) */
  {"丑", "[真很太好多挺最更不得又那么麼这這]", "", "", "", "", "chou3", "醜", SENSE_SURE},

  /* 哄: to coax (哄我, 哄孩子); the uproar 鬨 comes in its words (起哄, 一哄而散) */
  {"哄", "", "", "", "", "", "hong3", "哄", SENSE_SURE},

  /* 托: a syllable of a foreign name beside another (斯托曼, 托马斯, 安那托利亚) */
  {"托", NAME_SYLLABLES, "", "", "", "", "tuo1", "托", SENSE_SURE},
  {"托", "", NAME_SYLLABLES, "", "", "", "tuo1", "托", SENSE_SURE},

  /* 汇: to remit or converge; 彙 to gather comes in its words (词汇, 汇编, 汇总) */
  {"汇", "", "", "", "", "", "hui4", "匯", SENSE_SURE},
  /* 冲: to rinse or flush beside water (冲水, 水冲, 冲凉) */
  {"冲", "", "[水洗凉涼澡茶奶淡]", "", "", "", "chong1", "沖", SENSE_SURE},
  {"冲", "水", "", "", "", "", "chong1", "沖", SENSE_SURE},
  /* 复: multiple in 复选 */
  {"复", "", "[选選]", "", "", "", "fu4", "複", SENSE_SURE},

  /* in simple-form copies of full-form text: 著 to write after 所 (某某所著); 乾 the
  ** trigram and heaven before 卦, 元, 坤 ... (乾卦, 乾元, 乾清宫), as it stays */
  {"著", "所", "", "", "", "", "zhu4", "著", SENSE_SURE},
  {"乾", "", "[卦元坤象道纲綱宅陵嘉清]", "", "", "", "qian2", "乾", SENSE_SURE},

  /* 须: must after an adverb, over 须发 (beard and hair) or 须知 (只须发送, 必须知道) */
  {"须", "[只必无無毋务務亦也还還莫何但自终終仍应應均皆俱都尚当當犹猶]", "", "", "", "", "xu1", "須", SENSE_OVER},

  /* readings that the next character decides where the form is one: 还 huán before
  ** what is given back (还钱, 还书, 还给), 长 zhǎng before what grows (长得, 长出) */
  {"还", "", "[钱錢书書债債给給]", "", "", "", "huan2", "還", SENSE_SURE},
  {"還", "", "[钱錢书書债債给給]", "", "", "", "huan2", "還", SENSE_SURE},
  {"长", "", "[得出满滿成]", "", "", "", "zhang3", "長", SENSE_SURE},
  {"長", "", "[得出满滿成]", "", "", "", "zhang3", "長", SENSE_SURE},
  /* 卷 juàn before what counts or names volumes (卷号, 卷数, 卷标, 卷名, 卷组, 卷属性),
  ** juǎn before what comes in rolls (两卷胶卷, 三卷纸) */
  {"卷", "", "[号號数數类類册冊宗标標名组組编編路属屬]", "", "", "", "juan4", "卷", SENSE_SURE},
  {"卷", "", "[胶膠磁纸紙卫衛毯布绳繩线線带帶]", "", "", "", "juan3", "卷", SENSE_SURE}, /* the measure keeps 卷 */
  /* 粘 nián before what is sticky (粘性, 粘液, 粘土, 粘痰) */
  {"粘", "", "[性滞滯液度稠膜土糊合痰米]", "", "", "", "nian2", "粘", SENSE_SURE},
  /* in classical text 遗 wèi, to give, before whom it is given to (遗我双鲤鱼, 遗之), and
  ** 冯 píng, to lean on or ride, before what it leans on (冯虚御风, 冯轩) */
  {"遗", "", "[我你君汝尔爾之其吾他]", "", "", "", "wei4", "遺", SENSE_SURE},
  {"遺", "", "[我你君汝尔爾之其吾他]", "", "", "", "wei4", "遺", SENSE_SURE},
  {"冯", "", "[虚虛轩軒栏欄几陵]", "", "", "", "ping2", "馮", SENSE_SURE},
  {"馮", "", "[虚虛轩軒栏欄几陵]", "", "", "", "ping2", "馮", SENSE_SURE},
  /* 行 háng, a line, before its head, tail, end and number (行首, 行尾, 行末, 行号) */
  {"行", "", "[首尾末号]", "", "", "", "hang2", "行", SENSE_SURE},

  /* 里: the distance after a number, over the word 里外 (数百里外, 十里外) */
  {"里", "#num", "外", "", "", "", "li3", "里", SENSE_OVER},

  /* 大夫: the official rank dàfū where it is a rank: after 为, 的, a rank or an office
  ** (王以他为大夫, 鲁国的大夫, 卿大夫, 御史大夫, 士大夫, 上大夫, 三事大夫) */
  {"大夫", "[为為爲的之卿史士上下中诸諸事正列其吾封屈宜]", "", "", "", "", "da4 fu1", "大夫", SENSE_SURE},
  /* before what ranks beside it or what it does at court (大夫君子, 大夫庶士, 大夫之后) */
  {"大夫", "", "君子 庶 之 曰 于 於 皆 出 僎 夙 跋 崔 种 種", "", "", "", "da4 fu1", "大夫", SENSE_SURE},
  /* in a line of classical prose */
  {"大夫", "", "", "", "", "曰矣焉乎哉兮卿侯", "da4 fu1", "大夫", SENSE_SURE},

  /* 塞: to stuff, before what follows stuffing (塞进, 塞满, 塞给, 塞了) */
  {"塞", "", "[进進满滿住入给給到了着著在回]", "", "", "", "sai1", "塞", SENSE_SURE},
  /* a frontier pass where it is a place: after a direction or a border (北塞, 边塞, 出塞)
  ** or before where it bounds (塞之内, 塞外, 塞北) and what verse sets there (塞鸿) */
  {"塞", "[边邊要关關北南东東西紫障出入]", "", "", "", "", "sai4", "塞", SENSE_SURE},
  {"塞", "", "[之外内內上下北南垣门門草鸿鴻雁马馬云雲秋月尘塵烟煙风風]", "", "", "", "sai4", "塞", SENSE_SURE},
};
/* clang-format on */

const SenseRule *
SenseTable(size_t *count)
{
  *count = sizeof senseTable / sizeof senseTable[0];
  return senseTable;
}

static MVBool
isBlank(ZiNum x)
{
  return x == ' ' || x == '\t' || x == '\r' || x == '|' || x == 0xA0 || x == 0x3000 || (x >= 0x2000 && x <= 0x200B) ||
         x == 0x202F;
}

/* One character of UTF-8 at t[i]: its code point and byte length. */
static ZiNum
charAt(const std::string &t, size_t i, int *len)
{
  const char *p = t.c_str() + i;
  ZiNum z = ZiNumberAdvance(&p);
  *len = (int)(p - (t.c_str() + i));
  if (*len <= 0) *len = 1;
  return z;
}

void
SenseViewFromText(SenseView *v, const std::string &t, size_t from, size_t to)
{
  std::fill(v->before, v->before + SENSE_REACH, 0);
  std::fill(v->after, v->after + SENSE_REACH, 0);
  size_t k = 0, j = from;
  for (; j > 0 && k < SENSE_REACH;) {
    size_t s = j - 1;
    while (s > 0 && ((unsigned char)t[s] & 0xC0) == 0x80) s--;
    int len;
    ZiNum x = charAt(t, s, &len);
    j = s;
    if (isBlank(x)) continue;
    v->before[k++] = x;
    if (x == '\n') break;
  }
  XfLooked(from - j);
  k = 0;
  for (j = to; j < t.size() && k < SENSE_REACH;) {
    int len;
    ZiNum x = charAt(t, j, &len);
    j += (size_t)len;
    if (isBlank(x)) continue;
    v->after[k++] = x;
    if (x == '\n') break;
  }
  XfLooked(j - to);
  v->text = &t;
  v->at = from;
}

/* Whether x ends a clause for "$": punctuation (neither a hanzi, a letter
** nor a digit), a line's end, nothing. */
static MVBool
endsClause(ZiNum x)
{
  if (x == 0 || x == '\n') return 1;
  if (ZinIsCJK(x) || x <= ' ' || (x >= '0' && x <= '9') || (x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z'))
    return 0;
  return x < 0x80 || (x >= 0x2000 && x <= 0x206F) || (x >= 0x3000 && x <= 0x303F) || (x >= 0xFF00 && x <= 0xFF65);
}

/* ---- The table, read once --------------------------------------------------------------- */

/* The rows are read into SenseCompiled records the first time the table is
** asked (thread-safe: a function-local static), so that a question decodes
** no UTF-8 of the table and looks only at the rows of its word: senseIndex
** keeps the rows by their word's first character, in the table's order,
** which is the order SenseOf tries them in. The compiled form says just
** what the text says; the matchers below read it as the text reads. */

/* An item of an alternative: a character, '@', '^', '$', or '[' with the
** characters of its class. */
typedef struct SenseItem {
  ZiNum z;
  std::vector<ZiNum> cls;
} SenseItem;

/* What an alternative asks: its items, or one of the dictionary questions. */
enum { ALT_ITEMS, ALT_NUM, ALT_WORD, ALT_VERB };
typedef struct SenseAlt {
  int kind;
  std::vector<SenseItem> items; /* ALT_ITEMS: at most SENSE_REACH, in the text's order */
} SenseAlt;

typedef struct SenseEvidence {
  MVBool empty;               /* written as "": anything, or nothing, as the field means */
  std::vector<SenseAlt> alts; /* the alternatives, in the text's order */
} SenseEvidence;

typedef struct SenseCompiled {
  const SenseRule *rule;
  std::vector<ZiNum> word;
  SenseEvidence before, after, notBefore, notAfter;
} SenseCompiled;

typedef struct SenseIndex {
  std::vector<SenseCompiled> rows;                         /* the table's rows, in order */
  std::unordered_map<ZiNum, std::vector<size_t>> byFirst; /* rows by their word's first character */
  std::vector<bool> basicFirst;                            /* byFirst's keys below U+10000, as a bitmap */
} SenseIndex;

/* The next item of an alternative at *p: its first character (or '[' with
** the class in [*cls, *clsEnd)); advances *p. */
static ZiNum
nextItem(const char **p, const char **cls, const char **clsEnd)
{
  ZiNum z = ZiNumberAdvance(p);
  if (z == '[') {
    *cls = *p;
    const char *close = strchr(*p, ']');
    *clsEnd = close ? close : *p + strlen(*p);
    *p = close ? close + 1 : *clsEnd;
  }
  return z;
}

/* The alternative [a, e) of a rule's evidence. */
static SenseAlt
compileAlternative(const char *a, const char *e)
{
  SenseAlt alt = {ALT_ITEMS, {}};
  std::string text(a, e);
  if (text == "#num") alt.kind = ALT_NUM;
  else if (text == "#word") alt.kind = ALT_WORD;
  else if (text == "#verb") alt.kind = ALT_VERB;
  else
    for (const char *p = a; p < e && alt.items.size() < SENSE_REACH;) {
      const char *cls = nullptr, *clsEnd = nullptr;
      SenseItem it = {nextItem(&p, &cls, &clsEnd), {}};
      for (const char *q = cls; q && q < clsEnd;) it.cls.push_back(ZiNumberAdvance(&q));
      alt.items.push_back(it);
    }
  return alt;
}

/* Evidence: alternatives separated by blanks (a blank inside a class
** belongs to it). */
static SenseEvidence
compileEvidence(const char *ev)
{
  SenseEvidence out = {*ev == 0, {}};
  for (const char *p = ev; *p;) {
    while (*p == ' ') p++;
    const char *e = p;
    for (int depth = 0; *e && (depth > 0 || *e != ' '); e++) {
      if (*e == '[') depth++;
      else if (*e == ']') depth--;
    }
    if (e > p) out.alts.push_back(compileAlternative(p, e));
    p = e;
  }
  return out;
}

static const SenseIndex &
senseIndex(void)
{
  static const SenseIndex index = [] {
    SenseIndex ix;
    ix.basicFirst.assign(0x10000, false);
    for (const SenseRule &r : senseTable) {
      SenseCompiled c = {&r, {}, compileEvidence(r.before), compileEvidence(r.after), compileEvidence(r.notBefore),
                         compileEvidence(r.notAfter)};
      for (const char *p = r.word; *p;) c.word.push_back(ZiNumberAdvance(&p));
      if (c.word.empty()) continue; /* a word of nothing is asked for by no one */
      ix.byFirst[c.word[0]].push_back(ix.rows.size());
      if (c.word[0] < 0x10000) ix.basicFirst[c.word[0]] = true;
      ix.rows.push_back(std::move(c));
    }
    return ix;
  }();
  return index;
}

/* The rows whose word begins with z, in the table's order; null for none. */
static const std::vector<size_t> *
rowsOf(ZiNum z)
{
  const SenseIndex &ix = senseIndex();
  if (z < 0x10000 && !ix.basicFirst[z]) return nullptr;
  auto it = ix.byFirst.find(z);
  return it == ix.byFirst.end() ? nullptr : &it->second;
}

/* ---- The evidence --------------------------------------------------------------------------- */

static MVBool
itemMatches(const SenseItem &item, ZiNum x)
{
  switch (item.z) {
  case '@': return ZinIsCJK(x);
  case '^': return !ZinIsCJK(x);
  case '$': return endsClause(x);
  case '[': return x != 0 && std::find(item.cls.begin(), item.cls.end(), x) != item.cls.end();
  default: return item.z == x;
  }
}

static MVBool numeralCounts(const SenseView *v);

/* Whether one alternative holds on the side given (before: 1); the items
** are read outward from the word. */
static MVBool
alternativeHolds(const SenseView *v, const SenseAlt &alt, MVBool before)
{
  switch (alt.kind) {
  case ALT_NUM: return before && numeralCounts(v);
  case ALT_WORD: {
    const ZiNum *side = before ? v->before : v->after;
    if (v->isWord == nullptr || !ZinIsCJK(side[0]) || !ZinIsCJK(side[1])) return 0;
    if (before) {
      ZiNum w[2] = {side[1], side[0]};
      return v->isWord(v->ask, w, 2);
    }
    return v->isWord(v->ask, side, 2) || (ZinIsCJK(side[2]) && v->isWord(v->ask, side, 3));
  }
  case ALT_VERB: {
    size_t n = 0;
    while (n < SENSE_REACH && ZinIsCJK(v->after[n])) n++;
    return !before && n > 0 && v->actsFirst != nullptr && v->actsFirst(v->ask, v->after, n);
  }
  default: break;
  }
  size_t n = alt.items.size();
  for (size_t k = 0; k < n; k++)
    if (!itemMatches(alt.items[before ? n - 1 - k : k], before ? v->before[k] : v->after[k])) return 0;
  return n > 0;
}

/* Whether some alternative of the evidence holds; "" holds always when
** empty means anything (want), never when it means nothing. */
static MVBool
evidenceHolds(const SenseView *v, const SenseEvidence &ev, MVBool before, MVBool emptyHolds)
{
  if (ev.empty) return emptyHolds;
  for (const SenseAlt &alt : ev.alts)
    if (alternativeHolds(v, alt, before)) return 1;
  return 0;
}

/* Whether x is one of the characters of the UTF-8 string set. */
static MVBool
inString(const char *set, ZiNum x)
{
  for (const char *p = set; *p;)
    if (ZiNumberAdvance(&p) == x) return x != 0;
  return 0;
}

static MVBool
numeralCounts(const SenseView *v)
{
  ZiNum x = v->before[0], p = v->before[1];
  if (!inString(SENSE_NUMERALS, x)) return 0;
  if (!ZinIsCJK(p) || inString(SENSE_NUMERALS, p) || inString(SENSE_COUNT_LEADS, p) || v->isWord == nullptr) return 1;
  /* a word of two or three characters ending in the numeral (统一, 唯一, 参数) */
  ZiNum w[3] = {v->before[2], p, x};
  if (v->isWord(v->ask, w + 1, 2)) return 0;
  return !(ZinIsCJK(w[0]) && v->isWord(v->ask, w, 3));
}

#define LINE_REACH 600
MVBool
SenseLineHolds(const std::string &t, size_t at, const char *set)
{
  if (at > t.size()) return 0;
  size_t lo = at > LINE_REACH ? at - LINE_REACH : 0, hi = std::min(t.size(), at + LINE_REACH);
  /* the line's ends, looked for within the reach only */
  const char *base = t.data();
  const char *before = (const char *)memrchr(base + lo, '\n', at - lo);
  const char *after = (const char *)memchr(base + at, '\n', hi - at);
  size_t from = before ? (size_t)(before - base) + 1 : lo, to = after ? (size_t)(after - base) : hi;
  XfLooked((after ? to + 1 : hi) - (before ? from - 1 : lo));
  std::string_view line(base + from, to - from);
  for (const char *p = set; *p;) {
    const char *q = p;
    ZiNumberAdvance(&q);
    XfLooked(line.size());
    if (line.find(std::string_view(p, (size_t)(q - p))) != std::string_view::npos) return 1;
    p = q;
  }
  return 0;
}

static MVBool
sameWord(const SenseCompiled &c, const ZiNum *word, size_t len)
{
  return c.word.size() == len && std::equal(c.word.begin(), c.word.end(), word);
}

MVBool
SenseMayDecide(const ZiNum *word, size_t len, int strength)
{
  const std::vector<size_t> *rows = word != nullptr && len > 0 ? rowsOf(word[0]) : nullptr;
  if (rows == nullptr) return 0;
  const SenseIndex &ix = senseIndex();
  for (size_t k : *rows)
    if (ix.rows[k].rule->strength >= strength && sameWord(ix.rows[k], word, len)) return 1;
  return 0;
}

const SenseRule *
SenseOf(const SenseView *v, int strength)
{
  if (v == nullptr || v->word == nullptr || v->len == 0) return nullptr;
  const std::vector<size_t> *rows = rowsOf(v->word[0]);
  if (rows == nullptr) return nullptr;
  for (size_t k : *rows) {
    const SenseCompiled &c = senseIndex().rows[k];
    const SenseRule &r = *c.rule;
    if (r.strength < strength || !sameWord(c, v->word, v->len)) continue;
    if (!evidenceHolds(v, c.before, 1, 1) || !evidenceHolds(v, c.after, 0, 1)) continue;
    if (evidenceHolds(v, c.notBefore, 1, 0) || evidenceHolds(v, c.notAfter, 0, 0)) continue;
    if (*r.line && !(v->text != nullptr && SenseLineHolds(*v->text, v->at, r.line))) continue;
    return &r;
  }
  return nullptr;
}

ZiNum
SenseFormAt(const SenseRule *r, size_t k)
{
  const char *p = r ? r->form : "";
  ZiNum z = 0;
  for (size_t i = 0; i <= k && *p; i++) z = ZiNumberAdvance(&p);
  return z;
}

int
SenseGlossVerbs(const std::string &gloss)
{
  int verb = 0;
  for (size_t at = 0, sense = 0; at < gloss.size(); sense++) {
    size_t end = gloss.find(';', at);
    if (end == std::string::npos) end = gloss.size();
    size_t b = gloss.find_first_not_of(' ', at);
    while (b < end && gloss[b] == '(') {
      size_t close = gloss.find(')', b);
      if (close == std::string::npos || close > end) break;
      b = gloss.find_first_not_of(' ', close + 1);
    }
    if (b < end && gloss.compare(b, 3, "to ") == 0) verb |= sense == 0 ? SENSE_VERB_FIRST | SENSE_VERB_SOME : SENSE_VERB_SOME;
    at = end + 1;
  }
  return verb;
}

PySyl
SenseSpyAt(const SenseRule *r, size_t k)
{
  if (r == nullptr) return 0;
  const char *p = r->reading;
  for (size_t i = 0; i < k && p; i++) {
    p = strchr(p, ' ');
    if (p) p++;
  }
  if (p == nullptr || *p == 0) return 0;
  char syl[16];
  size_t n = strcspn(p, " ");
  if (n >= sizeof syl) return 0;
  memcpy(syl, p, n);
  syl[n] = 0;
  return PySpy(syl);
}
