/*
** ch_sense.cpp: which sense or reading a word has where its neighbours
** decide it, for both copies that depend on it: the full-form copy writes
** the sense's full form (干 as 乾 or 幹), the pinyin copy its reading (gān or
** gàn), so the two never take different senses of one word. The table below
** is the whole of that knowledge, the pinyin copy's context rules of a lone
** character (地, 得, 个 as its design states them, and the others) and the
** reading a character has standing alone included; each rule names a word,
** the evidence that must hold around it and the sense it then has. The
** first rule of a word whose evidence holds decides; a word with no such
** rule is left to the copies' own order (the dictionary word around the
** character, the readings' and forms' frequencies, or fix notation). A
** dictionary word that covers the character outranks every rule but those
** marked SENSE_OVER: the copies ask the table only for what their word
** look-up leaves open.
**
** A rule is SENSE_SURE (or SENSE_OVER) only where its evidence leaves no
** other ordinary reading: each was tried on ordinary sentences in which the
** evidence holds and the other sense is meant, and narrowed until none of
** them meets it (the comments name some). What is likelier but not sure is
** SENSE_GUESS: the quick pinyin copy, which must write one reading, takes
** it; the full-form copy asks instead.
**
** Evidence is written as alternatives separated by blanks; an alternative
** holds if every one of its items matches, read outward from the word (the
** last item of a "before" alternative stands right before the word, the
** first of an "after" alternative right after it). An item is a character,
** a class "[...]" of characters, "@" any hanzi, "^" no hanzi (what begins a
** clause: punctuation, a line's start), "$" the end of a clause (any
** punctuation, a line's end or the text's). An alternative that begins
** with "/" names the previous word as the pinyin copy divided the text:
** "/[你他]" the lone 你 or 他; a "*" after the slash lets the word be
** longer, so that only its end is named (a slash, a star and 在: any word
** ending in 在). The full-form copy, which divides nothing, never meets one. The rest are questions,
** each an alternative by itself, that this module or the copy answers:
**   #num    before: a numeral that counts what follows (三只, 第一只, 数百里;
**           not the 一 of 统一 nor 唯一, which end a word of their own)
**   #word   before: the two hanzi before form a word (政治系);
**           after: the hanzi after begin a word of two or more (只影响)
**   #verb   after: the word after is a verb by its first sense (只支持);
**           #verbsome a word of two hanzi or more after is a verb by some
**           sense that no label such as "(dialect)" marks (只证明: "proof;
**           to testify")
**   #first  the previous word is forgotten (punctuation or the text's start
**           came between); #proper it was a proper noun; #digits digits
**           stand right before the word
**   #name   any other: the pinyin copy's own question (ch_hzpy's
**           senseQuestion: #handled, #yi, #person, #verse ...); the
**           full-form copy answers none
** "line" names characters one of which the word's line must hold.
**
** The rows are read once into a compiled form indexed by the first
** character of each of their words (senseIndex), so that a question looks
** at its word's rows only and decodes nothing of the table; SenseMayDecide
** tells a caller before it fills a view whether any row names its word at
** all, as most words of a text have none.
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
#define DRIED "未始渐漸晒曬吹枯半晾烤烘犹猶"
#define COUNTS "一二三四五六七八九十两兩几幾半"
/* numbers a measure word may follow (一个, 哪只) and the numerals a word ending in
** one counts with (第一行) */
#define MEASURED "一二三四五六七八九十两几幾万哪那"
#define NUMERALS "一二三四五六七八九十两兩"
#define DEPT_AFTER "讲講主教学學办辦里裡友花"
/* adjectives that stand alone before the adverbial de (很好地, 快地) */
#define MANNER "好快慢早多少紧緊稳穩细細狠猛轻輕静靜暗偷默空白渐漸"
/* words of classical grammar that no aspect particle follows */
#define GRAMMAR "以而所之其乃则則遂亦且"
/* what changes or names a thing, before 为 wéi */
#define TURNED "化改设設分译譯转轉变變定置列视視更认認成作称稱互"
#define WRITINGS "书書史志传傳经經籍册冊典报報刊篇章谱譜录錄记記"
#define SURNAMES "王李张張刘劉陈陳杨楊赵趙黄周吴吳徐孙孫胡朱林郭罗羅梁宋郑鄭谢謝韩韓唐冯馮"
#define DEGREE "很太最更较較越多挺够夠不真"
#define POINTING "这這那哪每某另该該此各整"
#define MOOD "会會是能要有好想得怕需够夠不可在对對用就"
/* a word of mood after 只, as alternatives: its characters alone, and 可 and 好 only
** in the words that say so (可能, 好像: not 可爱, 好鸟) */
#define MOOD_AFTER "[会會是能要有想得怕需够夠不在对對用就] 可能 可以 可是 好像 好在"
#define NAME_SYLLABLE "[" SENSE_NAME_SYLLABLES "]"

/* clang-format off */
static const SenseRule senseTable[] = {
  /* word  before                     after                      not before   not after   line    reading  form  strength */

  /* 干: the lane of the place name 长干 (长干里, 长干行) */
  {"干", "长 長", "[里裡行曲人巷寺]", "", "", "", "gan1", "干", SENSE_SURE},
  /* a party of people: 一干人, 一干人等, 一干众人 */
  {"干", "一", "[人众眾等]", "", "", "", "gan1", "干", SENSE_SURE},
  /* to reach or seek: 干云霄, 干禄, 干谒 (not 干云计算) */
  {"干", "", "[霄禄祿谒謁] [云雲]霄", "", "", "", "gan1", "干", SENSE_SURE},
  /* to drain a cup, counted or pointed at after it: 干杯, 干一杯, 干了这杯, 干了一碗 */
  {"干", "", "[杯盅碗] [一两兩这這那此了][杯盅碗] [一两兩这這那此了][一两兩这這那此了][杯盅碗]",
   "", "", "", "gan1", "乾", SENSE_SURE},
  /* dry, before what is dry (干净, 干燥, where no word claims them) */
  {"干", "", "[净淨燥]", "", "", "", "gan1", "乾", SENSE_SURE},
  /* dry right after 把, where only what is handled can stand (把干的衣服收起来, 把干了的毛巾) */
  {"干", "把", "", "", "", "", "gan1", "乾", SENSE_SURE},
  /* drying, said of clothes and towels (衣服干得很快); not 了, which doing takes too
  ** (洗衣服干了一下午) */
  {"干", "[服巾布]", "得", "", "", "", "gan1", "乾", SENSE_SURE},
  /* dry at a clause's end after what dries or has not yet (泪始干， 露未干。 泪不干) */
  {"干", "[" DRYING "] [" WET "][不没沒难難欲]", "$", "", "", "", "gan1", "乾", SENSE_SURE},
  /* dried, said of what was wet or is drying (泪干了, 晒干了); not after 已 or 将,
  ** which a doer takes too (我们已干了一半) */
  {"干", "[" WET DRIED "]", "了", "", "", "", "gan1", "乾", SENSE_SURE},
  /* to do, before what follows a verb or what is done (干过, 干完, 干啥, 干活, 干这活儿,
  ** 干了啥, 干了些什么); not before 的, 得, 着, 起 or 掉, which dry things take too
  ** (把干的衣服, 衣服干得很快, 水干掉了), nor before 这么 (衣服干这么快) */
  {"干", "", "[过過完出啥嘛活] 了[啥什这這那] 了些什 [这這那]", "", "[这這那][么麼样樣]", "", "gan4", "幹", SENSE_SURE},
  /* and after how it is done, going on, agreed or forbidden (这么干下去, 就这么干吧, 别这么
  ** 干了); not 这么干 alone, said of dry lips too (嘴唇怎么这么干) */
  {"干", "[么麼样樣]", "下 吧", "", "", "", "gan4", "幹", SENSE_SURE},
  {"干", "[别別][这這那][么麼样樣]", "", "", "", "", "gan4", "幹", SENSE_SURE},
  /* and after who does it so (如果你这么干，, 我才这么干; 嘴唇这么干 is said of lips) */
  {"干", "[你我他她您们們想要才就都也][这這那][么麼样樣]", "", "", "", "", "gan4", "幹", SENSE_SURE},
  /* doing nothing at all, and the things done (什么都不干, 干的事情, 劫掠者干的好事; 怎么都不干
  ** may be said of clothes) */
  {"干", "什么都不 什麼都不 啥都不 什么也不 什麼也不 啥也不", "", "", "", "", "gan4", "幹", SENSE_SURE},
  {"干", "", "的事 的好事", "", "", "", "gan4", "幹", SENSE_SURE},
  /* done by a person, well or badly (他干得很好, 你们干得不错; 它干得很快 may be said of clothes) */
  {"干", "[他她你我您们們]", "得", "", "", "", "gan4", "幹", SENSE_SURE},
  /* well done, heading its clause (干得好！ 干得漂亮) */
  {"干", "^", "得好 得漂亮 得不错 得不錯", "", "", "", "gan4", "幹", SENSE_SURE},
  /* wanting or stopping, ending its clause (我不想干了, 别干了) */
  {"干", "[想别別]", "$ 了$", "", "", "", "gan4", "幹", SENSE_SURE},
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
  /* loosened hair (被发) in its set phrases, over the word 发文 (被发左衽, 被发入山,
  ** 被发佯狂, 被发文身); not 被发入 alone, which mail takes (邮件被发入垃圾箱) */
  {"发", "被", "[左佯阳陽缨纓] 入山 文身", "", "", "", "fa4", "髮", SENSE_OVER},
  /* hair, counted by the head it covers (一头乱发, 满头白发, 一头金发) */
  {"发", "[头頭][乱亂蓬白黑金卷捲银銀秀散披短长長红紅棕灰]", "", "", "", "", "fa4", "髮", SENSE_SURE},
  /* hair after what describes it, ending its clause or before 的 (白发，金发的); not 乱,
  ** which sending takes (他总是乱发，乱发的邮件) */
  {"发", "[蓬白黑金卷捲银銀秀]", "$ 的", "", "", "", "fa4", "髮", SENSE_SURE},

  /* 只: the measure word ending its phrase after a numeral (好大一只！ 买了三只。) */
  {"只", "[" COUNTS "]", "$", "", "", "", "zhi1", "隻", SENSE_SURE},
  /* the measure word after a demonstrative, before what describes the noun it
  ** counts (那只下蛋的母鸡, 那只可爱的猫): a guess, as 这只证明你的 is "only" */
  {"只", "[" POINTING "]", "@的 @@的 @@@的", "", MOOD_AFTER, "", "zhi1", "隻", SENSE_GUESS},
  /* only, after digits or a demonstrative, before a verb or a word of mood
  ** (3.1 只支持, 这只是, 那只可能): a guess, as 这只跑得快 counts a dog */
  {"只", "[0123456789] [" POINTING "]", "#verb " MOOD_AFTER, "", "", "", "zhi3", "只", SENSE_GUESS},
  /* the measure word after a numeral (三只眼, 另一只手; not after 数 and 余: 优先数只)
  ** or after digits where no verb follows (3只猫; not 2.0只支持) */
  {"只", "#num", "", "数 數 余 餘", "", "", "zhi1", "隻", SENSE_SURE},
  {"只", "[0123456789]", "", "", "#verb " MOOD_AFTER, "", "zhi1", "隻", SENSE_SURE},
  /* and after a demonstrative, where no verb or word of mood follows (这只手, 这只钟,
  ** 那只可爱的猫; not 这只证明你的, 这只影响一个文件: "to testify", "to influence") */
  {"只", "[" POINTING "]", "", "", "#verb #verbsome " MOOD_AFTER, "", "zhi1", "隻", SENSE_SURE},
  /* a lone shadow: 只影, where 影 begins no word (not 只影响) */
  {"只", "", "影", "", "#word", "", "zhi1", "隻", SENSE_SURE},

  /* 系: to be, after 实, 确, 纯, 乃, 即, 均, 皆, 原 (确系, 纯系), not before a department's
  ** staff (原系主任) */
  {"系", "[实實确確纯純乃即均皆原]", "", "", "[" DEPT_AFTER "]", "", "xi4", "係", SENSE_SURE},
  /* to tie, fasten or moor (jì), before what is tied or where, when that begins no
  ** word (系舟, 系颈, 解铃还须系铃人; not 系足球队, 系结业) */
  {"系", "", "[缆纜绳繩颈頸腰臂足铃鈴鞍缰韁舸棹艇舟船帛囚狱獄结結住]", "", "#word", "", "ji4", "繫", SENSE_SURE},
  /* to bind or hang on in the figurative sense (xì), before what it depends on or
  ** is bound to (系之, 系心, 系念); not 于, 此 or 累, which a department takes (物理系于
  ** 1952年, 本系此次, 我们系累死了) */
  {"系", "", "[之心念恋戀]", "", "#word", "", "xi4", "繫", SENSE_SURE},
  /* hanging on what it depends on (此事不系于职司, 命悬系于), unless a department's field
  ** or a determiner stands before (物理系于1952年成立, 本系于) */
  {"系", "", "[于於]", "#word [本该該各这這此每哪那们們]", "", "", "xi4", "繫", SENSE_SURE},
  /* jì again after who ties it (难系, 谁系, 紧系) and xì after what binds (所系, 维系,
  ** 牵系); not after 门, which names a department (热门系) */
  {"系", "[空难難谁誰未犹猶常只祇不绊絆紧緊拴缠纏]", "", "", "", "", "ji4", "繫", SENSE_SURE},
  /* tied at a place, a horse tied, a swing hung (香车系在谁家树, 垂杨系马, 依树系秋千)
  ** and the door's mooring (门系钓鱼船), unless a department's field, a pronoun or a
  ** determiner stands before it (我们系在三楼, 数学系马老师, 本系在, 热门系) */
  {"系", "", "在 [马馬] 秋千 鞦韆", "#word [们們本该該各个個此每哪那这這]", "", "", "ji4", "繫", SENSE_SURE},
  {"系", "[门門]", "", "#word", "", "", "ji4", "繫", SENSE_SURE},
  /* tied fast or well (把鞋带系好, 系紧): a guess, as a department may be good */
  {"系", "", "[好紧緊牢上]", "[们們本该該各个個此每哪那这這]", "", "", "ji4", "繫", SENSE_GUESS},
  {"系", "[所相维維牵牽萦縈]", "", "", "", "", "xi4", "繫", SENSE_SURE},
  /* a university's department after the field it teaches (政治系), unless what is
  ** tied follows (把马系在树上, 把鞋带系好, 把缰绳系于) */
  {"系", "#word", "", "", "[住在着著上紧緊牢好于於一了]", "", "xi4", "系", SENSE_SURE},
  {"系", "", "[" DEPT_AFTER "]", "", "", "", "xi4", "系", SENSE_SURE},

  /* 喂: hello where it stands as a call (喂，是我。 喂喂！) */
  {"喂", "", "$ 喂$", "", "", "", "wei4", "喂", SENSE_SURE},
  {"喂", "喂", "$", "", "", "", "wei4", "喂", SENSE_SURE},
  /* to feed, said twice before what is fed (喂喂猫) */
  {"喂", "", "喂@", "", "", "", "wei4", "餵", SENSE_SURE},
  {"喂", "喂", "@", "", "", "", "wei4", "餵", SENSE_SURE},

  /* 范: a model or mould, after what is cast or set out in it (型范, 铸范, 洪范) or
  ** after taking it as one or yielding to it (以此为范, 就范) */
  {"范", "洪 型 铸 鑄 陶 [为為以作垂就]", "", "", "", "", "fan4", "範", SENSE_SURE},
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
  ** holds before a notice, hands, talent, staff or what they are to do, and ending a
  ** clause (征人启事, 急征人手, 征人做销售, 公开征人。) */
  {"征", "", "人", "", "人[启啟广廣告事手才员員做当當来來] 人$", "", "zheng1", "征", SENSE_OVER},
  /* to summon or levy before what is called in (征求, 征兵, 征召); first, as 公司里征求
  ** has a direction's 里 before it */
  {"征", "", "[求收税稅召兵辟聘询詢集引兆象验驗信稿候粮糧调調]", "", "", "", "zheng1", "徵", SENSE_SURE},
  /* to march or travel after a direction or a distance (东征, 出征, 万里征) or
  ** before what goes on the march (征战, 征帆, 征鸿, 征途, 征马) */
  {"征", "[东東西南北远遠出长長亲親里]", "", "", "", "", "zheng1", "征", SENSE_SURE},
  {"征", "", "[战戰伐讨討诛誅夫帆尘塵鸿鴻雁鞍蓬旆戍途程衣袍马馬骑騎棹客吴吳蛮蠻辽遼胡虏虜南西北东東轮輪辔轡鼓]",
   "", "", "", "zheng1", "征", SENSE_SURE},
  /* summoned or levied after 被, 应, 见, 受, 足, 可, 无 (杞不足征, 无征不信) */
  {"征", "[被应應见見受足可无無]", "", "", "", "", "zheng1", "徵", SENSE_SURE},

  /* 后: the sovereign before a ruler's name or title (后辛, 后皇, 后帝) */
  {"后", "", "[辛皇帝]", "", "", "", "hou4", "后", SENSE_SURE},

  /* 吁: a sigh beside an exclamation (吁嗟, 长吁, 吁！) or standing as a clause of its own */
  {"吁", "", "[嗟嘻兮哉乎矣叹嘆气氣嘘噓吁！!]", "", "", "", "xu1", "吁", SENSE_SURE},
  {"吁", "[长長嗟呜嗚噫吁]", "", "", "", "", "xu1", "吁", SENSE_SURE},
  {"吁", "^", "[，。！？；：、,.!?;:”」』）)》]", "", "", "", "xu1", "吁", SENSE_SURE},

  /* 姜: ginger beside what is made or cooked with it (姜汤, 姜丝, 生姜, 切姜); not after
  ** a word that ends in one of those (医生姜华) */
  {"姜", "", "[汤湯茶汁丝絲片末糖粉黄黃蒜葱蔥醋饼餅块塊芽枣棗]", "", "", "", "jiang1", "薑", SENSE_SURE},
  {"姜", "[生嫩干乾鲜鮮葱蔥蒜切]", "", "#word", "", "", "jiang1", "薑", SENSE_SURE},

  /* 面: noodles after what eats, cooks or holds them (吃面, 一碗面, 即食面) */
  {"面", "[吃煮碗擀拌炒泡卖賣食]", "", "", "", "", "mian4", "麵", SENSE_SURE},

  /* 斗: a dipper of wine (斗酒十千, 呼斗酒), not where people vie in drinking (两人斗酒) */
  {"斗", "", "酒", "[人们們俩倆要来來再又在]", "", "", "dou3", "斗", SENSE_SURE},
  /* the measure after a numeral (一斗米), not where a fight begins (他们一斗就是三天) */
  {"斗", "[" SENSE_NUMERALS "]", "", "", "[就便起了争爭]", "", "dou3", "斗", SENSE_SURE},

  /* 欲: desire after 无, 寡, 绝, 少 (无欲, 寡欲, 不必绝欲以灰心), not before what one
  ** wishes to do (他无欲去, 无欲言) */
  {"欲", "[无無寡绝絕少]", "", "", "[去来來往看说說言求知问問作做]", "", "yu4", "慾", SENSE_SURE},

  /* 云: to say, after the words that bring a quotation (又云, 诗云, 子云, 所云, 孰云)
  ** or before one or the question it asks (云：, 云何, 云尔); a word it begins outranks
  ** the rule (天子云集) */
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

  /* 托: a syllable of a foreign name beside another (斯托曼, 托马斯, 科托, 乔克托语);
  ** not before whom or what is entrusted (老马托人带信, 托付, 托管, 托运) */
  {"托", NAME_SYLLABLE, "", "", "[人付管儿兒运運福词詞辞辭]", "", "tuo1", "托", SENSE_SURE},
  {"托", "", NAME_SYLLABLE, "", "[人付管儿兒运運福词詞辞辭]", "", "tuo1", "托", SENSE_SURE},

  /* 汇: to remit or converge; 彙 to gather comes in its words (词汇, 汇编, 汇总) */
  {"汇", "", "", "", "", "", "hui4", "匯", SENSE_SURE},
  /* 冲: to rinse or brew before water, a bath, tea or milk (冲水, 冲凉, 冲茶); not
  ** after 水, which floods take (洪水冲毁) */
  {"冲", "", "[水洗凉涼澡茶奶淡]", "", "", "", "chong1", "沖", SENSE_SURE},
  /* 复: multiple in 复选 */
  {"复", "", "[选選]", "", "", "", "fu4", "複", SENSE_SURE},

  /* in simple-form copies of full-form text: 著 to write after 所 (某某所著); 乾 the
  ** trigram and heaven before 卦, 元, 坤 ... (乾卦, 乾元, 乾清宫), as it stays */
  {"著", "所", "", "", "", "", "zhu4", "著", SENSE_SURE},
  {"乾", "", "[卦元坤象道纲綱宅陵嘉清]", "", "", "", "qian2", "乾", SENSE_SURE},

  /* 须: must after an adverb, over 须发 (beard and hair) or 须知 (只须发送, 必须知道) */
  {"须", "[只必无無毋务務亦也还還莫何但自终終仍应應均皆俱都尚当當犹猶]", "", "", "", "", "xu1", "須", SENSE_OVER},

  /* 里: the distance after a number, over the word 里外 (数百里外, 十里外) */
  {"里", "#num", "外", "", "", "", "li3", "里", SENSE_OVER},

  /* ---- Readings alone: the pinyin copy asks these; they give no form ("") ---- */

  /* 还 huán before what is given back (还钱, 还书, 还给) and 长 zhǎng before what grows
  ** (长得, 长出): guesses, as 他还书没看完 and 路长得看不到头 take the others */
  {"还 還", "", "[钱錢书書债債给給]", "", "", "", "huan2", "", SENSE_GUESS},
  {"长 長", "", "[得出满滿成]", "", "", "", "zhang3", "", SENSE_GUESS},
  /* 卷 juàn before what counts or names volumes (卷号, 卷数, 卷标, 卷名, 卷组, 卷属性),
  ** juǎn before what comes in rolls (两卷胶卷, 三卷纸) */
  {"卷", "", "[号號数數类類册冊宗标標名组組编編路属屬]", "", "", "", "juan4", "", SENSE_GUESS},
  {"卷", "", "[胶膠磁纸紙卫衛毯布绳繩线線带帶]", "", "", "", "juan3", "", SENSE_GUESS},
  /* the noun juàn after a word that names the volume, where nothing follows or what
  ** it has or is given (档案卷设置, 逻辑卷的名称), unless wind or waves roll it. Not
  ** after its place in a set at a clause's end: 上卷 also scrolls (按u上卷) */
  {"卷", "/*@@", "^ [的设設管]", "[风風浪潮]", "", "", "juan4", "", SENSE_GUESS},
  /* the measure juàn after a number or a word that holds one (万卷, 第一卷), and the
  ** noun after a determiner or what names a storage volume (该卷, 系统卷, 挂载卷) */
  {"卷", "#digits /[" MEASURED "] /*[" NUMERALS "] /*[载載藏统統的该該此每]", "", "", "", "", "juan4", "", SENSE_GUESS},
  /* 粘 nián before what is sticky (粘性, 粘液, 粘土, 粘痰) */
  {"粘", "", "[性滞滯液度稠膜土糊合痰米]", "", "", "", "nian2", "", SENSE_GUESS},
  /* in classical text 遗 wèi, to give, before whom it is given to (遗我双鲤鱼, 遗之), and
  ** 冯 píng, to lean on or ride, before what it leans on (冯虚御风, 冯轩) */
  {"遗 遺", "", "[我你君汝尔爾之其吾他]", "", "", "", "wei4", "", SENSE_GUESS},
  {"冯 馮", "", "[虚虛轩軒栏欄几陵]", "", "", "", "ping2", "", SENSE_GUESS},
  /* 行 háng, a line, before its head, tail, end and number (行首, 行尾, 行末, 行号) */
  {"行", "", "[首尾末号]", "", "", "", "hang2", "", SENSE_GUESS},
  /* after an input or an output (输入行), a lone 整 (整行) or a lone 多 not before 不
  ** (多行; not 多行不义), and the measure after a number or 每 (三行, 第一行, 每行) */
  {"行", "/输入 /输出 /輸入 /輸出 /整 /每 #digits /[" MEASURED "] /*[" NUMERALS "]", "", "", "", "", "hang2", "", SENSE_GUESS},
  {"行", "/多", "", "", "不", "", "hang2", "", SENSE_GUESS},

  /* 大夫: the official rank dàfū where it is a rank: after 为, 之, a rank or an office
  ** (王以他为大夫, 卿大夫, 御史大夫, 上大夫, 三事大夫), or after a state's 的 (鲁国的大夫);
  ** not after a word ending in one of those (成为大夫, 晚上大夫来了) nor after 的 alone
  ** (我的大夫: my doctor) */
  {"大夫", "[为為爲之卿史上下中诸諸事正列其吾封屈宜] [国國]的", "", "#word", "", "", "da4 fu1", "", SENSE_SURE},
  {"大夫", "御史", "", "", "", "", "da4 fu1", "", SENSE_SURE},
  /* before what ranks beside it or what it does at court (大夫君子, 大夫庶士, 大夫之后,
  ** 大夫曰); not 出, 于 or 种, which a doctor takes (大夫出诊, 大夫种的花) */
  {"大夫", "", "君子 庶 之 曰 皆 僎 夙 跋 崔", "", "", "", "da4 fu1", "", SENSE_SURE},
  /* in a line of classical prose, which holds 曰, 矣, 哉 or 兮 */
  {"大夫", "", "", "", "", "曰矣哉兮", "da4 fu1", "", SENSE_SURE},

  /* 塞: to stuff, before what follows stuffing (塞进, 塞满, 塞给, 塞了) */
  {"塞", "", "[进進满滿住入给給到了着著在回]", "", "", "", "sai1", "", SENSE_SURE},
  /* a frontier pass where it is a place: after a direction or a border (北塞, 边塞,
  ** 出塞), not after a word that ends so (把东西塞包里), or before where it bounds and
  ** what verse sets there (塞之内, 塞外, 塞北, 塞鸿); not 上, 下, 内, 门, 草, 马, 风,
  ** which stuffing takes (把瓶口塞上, 塞内衣里, 塞门缝, 往嘴里塞草) */
  {"塞", "[边邊要关關北南东東西紫障出入]", "", "#word", "", "", "sai4", "", SENSE_SURE},
  {"塞", "", "之 [外北南垣鸿鴻雁云雲秋月尘塵烟煙]", "", "[外北南垣鸿鴻雁云雲秋月尘塵烟煙]@", "", "sai4", "", SENSE_SURE},
  /* stuffed up to four hanzi after a lone 把, 被, 往 or 给 (被塞, 往嘴里塞, 把瓶口塞上), or
  ** beginning its clause in prose before what is stuffed, a word of its own (塞鼻子,
  ** 塞耳朵); not after a hanzi nor before a name's syllable, as in transcribed names
  ** (塞萨尔, 耶塞尼采, 崔塞希尔) */
  {"塞", "#handled", "", "", "", "", "sai1", "", SENSE_GUESS},
  {"塞", "", "#nextword", "#verse @", NAME_SYLLABLE, "", "sai1", "", SENSE_GUESS},
  /* alone a frontier */
  {"塞", "", "", "", "", "", "sai4", "", SENSE_GUESS},

  /* ---- The context rules of a lone character in the pinyin copy ---- */

  /* 地 dì after a proper noun, a de, 在, a lone 了 两 块 这, or first; the adverbial
  ** de otherwise */
  {"地", "#proper /[的之] /*在 /[了两兩块塊这這] #first", "", "", "", "", "di4", "", SENSE_SURE},
  /* dì at the end of a line of verse (古来征战地，): in prose a clause may end with an
  ** adverb of de (类似地，) */
  {"地", "", "#verseend", "", "", "", "di4", "", SENSE_GUESS},
  /* the noun dì after a lone character other than a manner or a suffix that makes
  ** an adverb (满地, 动地; not 好地, 快地, 显式地, 图形化地, 生生地): a guess, as the
  ** particle follows other lone characters too (一个劲地) */
  {"地", "/@", "", "/[" MANNER "式性化生然]", "", "", "di4", "", SENSE_GUESS},
  {"地", "", "", "", "", "", "de", "", SENSE_SURE},
  /* 得 dé first, after a de or a lone 想 而 同; děi after 们 or a lone pronoun or 还
  ** (你得走); the complement de otherwise (跑得快) */
  {"得", "#first /[的之] /[想而同]", "", "", "", "", "de2", "", SENSE_SURE},
  {"得", "/*[们們] /[你他她您我还還]", "", "", "", "", "dei3", "", SENSE_SURE},
  {"得", "", "", "", "", "", "de", "", SENSE_SURE},
  /* 个 gè after a lone number that counts or 打, and after digits (3个); the neutral
  ** ge otherwise */
  {"个", "/[" MEASURED "打] #digits", "", "", "", "", "ge4", "", SENSE_SURE},
  {"个", "", "", "", "", "", "ge", "", SENSE_SURE},
  {"個", "/[" MEASURED "打] #digits", "", "", "", "", "ge4", "", SENSE_SURE},
  {"個", "", "", "", "", "", "ge", "", SENSE_SURE},

  /* 为 wéi (to be, to act as, to become): one to three hanzi after a lone 以 (以人为本) */
  {"为 為 爲", "#yi", "", "", "", "", "wei2", "", SENSE_GUESS},
  /* after "only", wéi where 所 or a value follows (只为欲字所累, 正为 0) */
  {"为 為 爲", "#only", "#passive #value", "", "", "", "wei2", "", SENSE_GUESS},
  /* right after a verb that took no particle (挂载为, 替换为, 化为: V as), unless the
  ** verb wills, begins or brings what is done for someone (愿意为, 继续为, 是为了), or
  ** a person follows (为我, 为之, 为大家: for) */
  {"为 為 爲", "#verbfirst", "", "#intent #only", "#person", "", "wei2", "", SENSE_GUESS},
  /* before a lone 所 (为人所知: by), a value (为 0) or where the clause holds no verb
  ** (目标为主机, 为空) */
  {"为 為 爲", "", "#passive #value #plain", "#only", "", "", "wei2", "", SENSE_GUESS},
  /* at a clause's end after some word that wills nothing (臣能为。) */
  {"为 為 爲", "", "#nothing", "#first #intent #only", "", "", "wei2", "", SENSE_GUESS},
  /* after a change or a naming (改为, 设为, 转化为, 视为, 称为, 当作为, 互为) */
  {"为 為 爲", "/*[" TURNED "]", "", "", "", "", "wei2", "", SENSE_GUESS},
  /* 为人 wéirén (one's character, to conduct oneself) unless a lone verb follows
  ** (为人作嫁, 为人谋而不忠: for others; not 为人处世, 为人爱惜, where it is one's
  ** conduct or "by others", nor 为人上人) or it ends its clause after other than 的,
  ** 其 or 之 (今之学者为人。: for others) */
  {"为人 為人", "", "#actnext", "", "#word [上下]", "", "wei4 ren2", "", SENSE_GUESS},
  {"为人 為人", "@", "$", "/[的其之]", "", "", "wei4 ren2", "", SENSE_GUESS},
  {"为人 為人", "", "", "", "", "", "wei2 ren2", "", SENSE_GUESS},

  /* 咳 the sigh hāi standing as a clause of its own (咳，你呀); else to cough */
  {"咳", "#first", "$", "", "", "", "hai1", "", SENSE_GUESS},
  {"咳", "", "", "", "", "", "ke2", "", SENSE_GUESS},
  /* 重 chóng, twice: the measure after a number (九重), before a lone 华 (重华, the name of
  ** Shun; not 重 | 华丽) */
  {"重", "#digits /[" MEASURED "]", "", "", "", "", "chong2", "", SENSE_GUESS},
  {"重", "", "[华華]", "", "#word", "", "chong2", "", SENSE_GUESS},
  /* 倒 dǎo (to fall) at a clause's end after some word (拽碑倒，) or after a lone 欲 */
  {"倒", "/欲", "", "", "", "", "dao3", "", SENSE_GUESS},
  {"倒", "", "$", "#first", "", "", "dao3", "", SENSE_GUESS},
  /* 乘 shèng, chariots, after a lone number (万乘之国, 千乘), unless a number or 以 follows
  ** (三乘四: multiplied by) */
  {"乘", "/[" COUNTS "百千万萬]", "", "", "[" COUNTS "百千万萬以]", "", "sheng4", "", SENSE_GUESS},
  /* 著 zhù after a lone word of classical grammar (以著此書, 所著, 乃著); in a line
  ** written in simple forms, where the particle and zháo are written 着, zhuó (to
  ** wear, to put) before what is worn or put (著罗衣, 著个) */
  {"著", "/[" GRAMMAR "]", "", "", "", "", "zhu4", "", SENSE_GUESS},
  {"著", "#simple", "@", "", "[以于於乎也矣者之而焉哉兮有]", "", "zhuo2", "", SENSE_GUESS},
  /* 徵 the note zhǐ among the five notes or named as a note (变徵, 徵音) */
  {"徵", "/[宫宮商角羽变變]", "", "", "", "", "zhi3", "", SENSE_GUESS},
  {"徵", "", "[音调調声聲羽]", "", "", "", "zhi3", "", SENSE_GUESS},
  /* 载 zǎi, to record, where writing records (史载, 书载, 所载者, 载于史册), and a year
  ** after a number (三十载) */
  {"载 載", "/*[" WRITINGS "] #digits /[" MEASURED "] /*[" NUMERALS "]", "", "", "", "", "zai3", "", SENSE_GUESS},
  {"载 載", "/所", "^ 者", "", "", "", "zai3", "", SENSE_GUESS},
  {"载 載", "", "[于於]", "", "", "", "zai3", "", SENSE_GUESS},
  /* 差 chāi, an errand, after a lone 听 (听差: a servant); 闷 mēn, stuffy, after a lone
  ** 太, 好 or 真; 兴 xīng, a given name, after a lone common surname (李兴) */
  {"差", "/[听聽]", "", "", "", "", "chai1", "", SENSE_GUESS},
  {"闷 悶", "/[太好真]", "", "", "", "", "men1", "", SENSE_GUESS},
  {"兴 興", "/[" SURNAMES "]", "", "", "", "", "xing1", "", SENSE_GUESS},
  /* 长 cháng, long, after a lone word of degree or 么 (很长, 这么长) */
  {"长 長", "/[" DEGREE "] /*[么麼]", "", "", "", "", "chang2", "", SENSE_GUESS},

  /* 舍 shè, a house or lodging, after who lodges there (客舍, 官舍, 僧舍, 精舍, 吏舍); alone
  ** it is shě, to give up (舍入, 舍去, 难舍, 舍之则藏), the character dictionary's first */
  {"舍", "[客官僧精吏茅田邻鄰]", "", "", "", "", "she4", "", SENSE_GUESS},

  /* ---- Readings of a character standing alone ----
  ** The Zidian lists a character's readings by their counts in running text,
  ** words included: 长 counts 长大, 校长 and 增长 under zhǎng, 尽 counts 尽管 and
  ** 尽量 under jǐn. Standing alone, as in poems and most prose, the other reading is
  ** the common one (长 long, 尽 to exhaust, 似 to resemble, 曲 a song, 弹 to pluck,
  ** 泊 to moor, 勒 to carve, 罗 a net, 佛 the Buddha, 嚼 to chew, 龈 the
  ** gums, 徵 to summon, 哄 to coax). The second group are characters that Unihan's
  ** kTGHZ2013 (the 2013 table of standard characters) reads one way only, in another
  ** tone than the older counts put first (甚 shèn, 迹 and 绩 jì, 框 kuàng, 帧 zhēn).
  ** The rules above still put the rarer one first where the neighbours call for it. */
  {"长 長", "", "", "", "", "", "chang2", "", SENSE_GUESS},
  {"尽 盡", "", "", "", "", "", "jin4", "", SENSE_GUESS},
  {"似", "", "", "", "", "", "si4", "", SENSE_GUESS},     {"曲", "", "", "", "", "", "qu3", "", SENSE_GUESS},
  {"弹 彈", "", "", "", "", "", "tan2", "", SENSE_GUESS},
  {"泊", "", "", "", "", "", "bo2", "", SENSE_GUESS},
  {"勒", "", "", "", "", "", "le4", "", SENSE_GUESS},     {"罗 羅", "", "", "", "", "", "luo2", "", SENSE_GUESS},
  {"佛", "", "", "", "", "", "fo2", "", SENSE_GUESS},
  {"嚼", "", "", "", "", "", "jiao2", "", SENSE_GUESS},   {"龈", "", "", "", "", "", "yin2", "", SENSE_GUESS},
  {"徵", "", "", "", "", "", "zheng1", "", SENSE_GUESS},  {"哄", "", "", "", "", "", "hong3", "", SENSE_GUESS},
  {"甚", "", "", "", "", "", "shen4", "", SENSE_GUESS},   {"迹", "", "", "", "", "", "ji4", "", SENSE_GUESS},
  {"绩", "", "", "", "", "", "ji4", "", SENSE_GUESS},     {"卓", "", "", "", "", "", "zhuo2", "", SENSE_GUESS},
  {"啥", "", "", "", "", "", "sha2", "", SENSE_GUESS},    {"框", "", "", "", "", "", "kuang4", "", SENSE_GUESS},
  {"怔", "", "", "", "", "", "zheng4", "", SENSE_GUESS},  {"脊", "", "", "", "", "", "ji3", "", SENSE_GUESS},
  {"椎", "", "", "", "", "", "zhui1", "", SENSE_GUESS},   {"甸", "", "", "", "", "", "dian4", "", SENSE_GUESS},
  {"萎", "", "", "", "", "", "wei3", "", SENSE_GUESS},    {"驯", "", "", "", "", "", "xun4", "", SENSE_GUESS},
  {"哮", "", "", "", "", "", "xiao4", "", SENSE_GUESS},   {"杠", "", "", "", "", "", "gang4", "", SENSE_GUESS},
  {"拽", "", "", "", "", "", "zhuai4", "", SENSE_GUESS},  {"掺", "", "", "", "", "", "chan1", "", SENSE_GUESS},
  {"肋", "", "", "", "", "", "lei4", "", SENSE_GUESS},    {"跄", "", "", "", "", "", "qiang4", "", SENSE_GUESS},
  {"茸", "", "", "", "", "", "rong2", "", SENSE_GUESS},   {"诘", "", "", "", "", "", "jie2", "", SENSE_GUESS},
  {"澎", "", "", "", "", "", "peng2", "", SENSE_GUESS},   {"辗", "", "", "", "", "", "zhan3", "", SENSE_GUESS},
  {"帧", "", "", "", "", "", "zhen1", "", SENSE_GUESS},   {"摒", "", "", "", "", "", "bing4", "", SENSE_GUESS},
  {"谩", "", "", "", "", "", "man4", "", SENSE_GUESS},    {"呵", "", "", "", "", "", "he1", "", SENSE_GUESS},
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
** keeps the rows by the first character of each word they name, in the
** table's order, which is the order SenseOf tries them in. The compiled form says just
** what the text says; the matchers below read it as the text reads. */

/* An item of an alternative: a character, '@', '^', '$', or '[' with the
** characters of its class. */
typedef struct SenseItem {
  ZiNum z;
  std::vector<ZiNum> cls;
} SenseItem;

/* What an alternative asks: its items around the word, the previous word's
** items, or one of the questions. */
enum {
  ALT_ITEMS,    /* items, read outward from the word */
  ALT_PREV,     /* "/": the previous word is the items (ends with them: endsWith) */
  ALT_NUM,      /* #num */
  ALT_WORD,     /* #word */
  ALT_VERB,     /* #verb */
  ALT_VERBSOME, /* #verbsome */
  ALT_FIRST,    /* #first */
  ALT_PROPER,   /* #proper */
  ALT_DIGITS,   /* #digits */
  ALT_ASK       /* any other "#name": the copy's own question, name kept */
};
typedef struct SenseAlt {
  int kind;
  std::vector<SenseItem> items; /* ALT_ITEMS, ALT_PREV: at most SENSE_REACH, in the text's order */
  MVBool endsWith;              /* ALT_PREV: a star after the slash: the word may be longer, its end is named */
  std::string name;             /* ALT_ASK: the question without its "#" */
} SenseAlt;

typedef struct SenseEvidence {
  MVBool empty;               /* written as "": anything, or nothing, as the field means */
  std::vector<SenseAlt> alts; /* the alternatives, in the text's order */
} SenseEvidence;

typedef struct SenseCompiled {
  const SenseRule *rule;
  std::vector<std::vector<ZiNum>> words; /* the word, or its writings ("为 為 爲"), in the table's order */
  SenseEvidence before, after, notBefore, notAfter;
} SenseCompiled;

typedef struct SenseIndex {
  std::vector<SenseCompiled> rows;                         /* the table's rows, in order */
  std::unordered_map<ZiNum, std::vector<size_t>> byFirst; /* rows by their words' first characters */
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

/* The items of [a, e), at most SENSE_REACH. */
static std::vector<SenseItem>
compileItems(const char *a, const char *e)
{
  std::vector<SenseItem> items;
  for (const char *p = a; p < e && items.size() < SENSE_REACH;) {
    const char *cls = nullptr, *clsEnd = nullptr;
    SenseItem it = {nextItem(&p, &cls, &clsEnd), {}};
    for (const char *q = cls; q && q < clsEnd;) it.cls.push_back(ZiNumberAdvance(&q));
    items.push_back(std::move(it));
  }
  return items;
}

/* The alternative [a, e) of a rule's evidence. */
static SenseAlt
compileAlternative(const char *a, const char *e)
{
  static const struct {
    const char *name;
    int kind;
  } named[] = {{"#num", ALT_NUM},     {"#word", ALT_WORD},     {"#verb", ALT_VERB},    {"#verbsome", ALT_VERBSOME},
               {"#first", ALT_FIRST}, {"#proper", ALT_PROPER}, {"#digits", ALT_DIGITS}};
  SenseAlt alt = {ALT_ITEMS, {}, 0, {}};
  std::string text(a, e);
  for (const auto &n : named)
    if (text == n.name) alt.kind = n.kind;
  if (alt.kind != ALT_ITEMS) return alt;
  if (text[0] == '#') {
    alt.kind = ALT_ASK;
    alt.name = text.substr(1);
  } else if (text[0] == '/') {
    alt.kind = ALT_PREV;
    alt.endsWith = text.size() > 1 && text[1] == '*';
    alt.items = compileItems(a + 1 + (alt.endsWith ? 1 : 0), e);
  } else {
    alt.items = compileItems(a, e);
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
      /* the writings, separated by blanks; a word of nothing is asked for by no one */
      for (const char *p = r.word; *p;) {
        std::vector<ZiNum> w;
        while (*p && *p != ' ') w.push_back(ZiNumberAdvance(&p));
        while (*p == ' ') p++;
        if (!w.empty()) c.words.push_back(std::move(w));
      }
      for (const std::vector<ZiNum> &w : c.words) {
        std::vector<size_t> &rows = ix.byFirst[w[0]];
        if (rows.empty() || rows.back() != ix.rows.size()) rows.push_back(ix.rows.size());
        if (w[0] < 0x10000) ix.basicFirst[w[0]] = true;
      }
      if (!c.words.empty()) ix.rows.push_back(std::move(c));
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

/* Whether the previous word, as the pinyin copy divided the text, is the
** alternative's items ("/[你他]": the lone 你 or 他), or ends with them
** (endsWith: a slash, a star and 在 hold after 在, 正在, 现在). */
static MVBool
prevWordHolds(const SenseView *v, const SenseAlt &alt)
{
  if (!v->prevKnown || v->prev == nullptr) return 0;
  size_t n = alt.items.size();
  if (n == 0 || n > v->prevLen || (!alt.endsWith && n != v->prevLen)) return 0;
  const ZiNum *w = v->prev + v->prevLen - n;
  for (size_t k = 0; k < n; k++)
    if (!itemMatches(alt.items[k], w[k])) return 0;
  return 1;
}

/* Whether the hanzi after the word begin a word of two or three (#word after). */
static MVBool
wordAfter(const SenseView *v)
{
  const ZiNum *side = v->after;
  if (v->isWord == nullptr || !ZinIsCJK(side[0]) || !ZinIsCJK(side[1])) return 0;
  return v->isWord(v->ask, side, 2) || (ZinIsCJK(side[2]) && v->isWord(v->ask, side, 3));
}

/* Whether one alternative holds on the side given (before: 1); the items
** are read outward from the word. */
static MVBool
alternativeHolds(const SenseView *v, const SenseAlt &alt, MVBool before)
{
  switch (alt.kind) {
  case ALT_NUM: return before && numeralCounts(v);
  case ALT_WORD: {
    if (!before) return wordAfter(v);
    const ZiNum *side = v->before;
    if (v->isWord == nullptr || !ZinIsCJK(side[0]) || !ZinIsCJK(side[1])) return 0;
    ZiNum w[2] = {side[1], side[0]};
    return v->isWord(v->ask, w, 2);
  }
  case ALT_VERB:
  case ALT_VERBSOME: {
    if (before || v->verbsOf == nullptr) return 0;
    size_t n = 0;
    while (n < SENSE_REACH && ZinIsCJK(v->after[n])) n++;
    if (n == 0) return 0;
    int want = alt.kind == ALT_VERB ? SENSE_VERB_FIRST : SENSE_VERB_PLAIN;
    /* a lone character has some sense of a verb more often than not (被: "to cover") */
    if (want == SENSE_VERB_PLAIN && !wordAfter(v)) return 0;
    return (v->verbsOf(v->ask, v->after, n) & want) != 0;
  }
  case ALT_FIRST: return v->prevKnown && v->prev == nullptr;
  case ALT_PROPER: return v->prevKnown && v->prev != nullptr && v->prevProper;
  case ALT_DIGITS: return v->afterDigit;
  case ALT_ASK: return v->question != nullptr && v->question(v->ask, alt.name.c_str(), v);
  case ALT_PREV: return prevWordHolds(v, alt);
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

/* Whether v's word is the rule's word, or one of its words: a rule that
** gives a reading alone may name several writings of one word, separated
** by blanks ("为 為 爲"). */
static MVBool
sameWord(const SenseCompiled &c, const ZiNum *word, size_t len)
{
  for (const std::vector<ZiNum> &w : c.words)
    if (w.size() == len && std::equal(w.begin(), w.end(), word)) return 1;
  return 0;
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
    MVBool labelled = 0;
    while (b < end && gloss[b] == '(') {
      size_t close = gloss.find(')', b);
      if (close == std::string::npos || close > end) break;
      b = gloss.find_first_not_of(' ', close + 1);
      labelled = 1;
    }
    if (b < end && gloss.compare(b, 3, "to ") == 0)
      verb |= (sense == 0 ? SENSE_VERB_FIRST | SENSE_VERB_SOME : SENSE_VERB_SOME) | (labelled ? 0 : SENSE_VERB_PLAIN);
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
