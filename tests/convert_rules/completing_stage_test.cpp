// The completing stage, construct by construct: lines like those of DedeCMS's
// own default theme, through a whole chain with the stage on.

#include <gtest/gtest.h>

#include <string>

#include "convert_rules/commented_constructs.h"
#include "convert_rules/pipelines.h"

namespace dede {
namespace {

// One row of a conversion table: `dede` goes in and `nuvok` is the exact text that must come out.
// Both table tests below share it, so a new field has to make sense for converted and for
// commented-out constructs alike.
struct Case {
    // Streamed into the failure message. The loops run on after a mismatch, so this text tells
    // which row failed and should differ from row to row.
    const char* what;
    // Picks the chain the row runs through. Links such as `index.php` or `list.php?tid=` stand in
    // mobile rows, while most other rows use the pc chain.
    TemplateKind kind;
    std::string dede;
    std::string nuvok;
};

// Runs the chain for `kind` with the completing stage on. The second flag is that stage; the first
// is the one that `OffGivesTheNineStagesOutput` matches with the second argument of
// `convert_pc_template` and `convert_mobile_template`, and it stays false here.
std::string completed(const std::string& text, TemplateKind kind) {
    return convert_template(text, kind, {false, true});
}

// Whole strings are compared, so blanks, quote styles and attribute order in the output count as
// well. In the first row the blank before `>` remains where `~rel~` and `[field:rel/]` vanish. A
// change that only alters spacing fails here too.
TEST(CompletingStage, ConvertsEachConstructWithAnEquivalent) {
    const TemplateKind pc = TemplateKind::pc, mobile = TemplateKind::mobile;
    // Several rows depend on more than the tag itself. `limit='0,1'` counts from zero and becomes
    // `start=1 num=1`; a list without `row` gets `num=10`; `titlelen='60'` moves from the block to
    // its title as `len=60`. The rest of the page matters too: with `{page:bar}` a list without
    // `typeid` takes `{sort:scode}`, without it `scode=*`. Inside `channelartlist` the
    // sub-categories become `2nav`, as the outer block already is a `nav`. Label names are
    // lower-cased and prefixed, so `topAD` gives `myad_topad`.
    const Case cases[] = {
        {"top navigation with the current item's style", pc,
         "{dede:channel type='top' row='10' currentstyle=\"<li class='hover'><a href='~typelink~' "
         "~rel~>~typename~</a></li>\"}<li><a href='[field:typeurl/]' "
         "[field:rel/]>[field:typename/]</a></li>{/dede:channel}",
         "{nuvok:nav num=10 parent=0}{nuvok:if('[nav:scode]'=='{sort:tcode}')}<li class='hover'><a "
         "href='[nav:link]' >[nav:name]</a></li>{else}<li><a href='[nav:link]' "
         ">[nav:name]</a></li>{/nuvok:if}{/nuvok:nav}"},
        {"sub-categories on a list page", pc,
         "{dede:channel type='son'}<a "
         "href='[field:typelink/]'>[field:typename/]</a>{/dede:channel}{page:bar}",
         "{nuvok:nav parent={sort:tcode}}<a href='[nav:link]'>[nav:name]</a>{/nuvok:nav}{page:bar}"},
        {"mobile navigation to list.php", mobile,
         "{dede:channel type='top'}<a href=\"list.php?tid=[field:id/]\">[field:typename/]</a>{/dede:channel}",
         "{nuvok:nav parent=0}<a href=\"[nav:link]\">[nav:name]</a>{/nuvok:nav}"},
        {"each category with its items and its sub-categories", pc,
         "{dede:channelartlist row='6'}<a href=\"{dede:field name='typeurl'/}\">{dede:field "
         "name='typename'/}</a>{dede:arclist titlelen='60' row='8'}<a "
         "href=\"[field:arcurl/]\">[field:title/]</a>{/dede:arclist}{dede:channel "
         "type='son'}[field:typename/]{/dede:channel}{/dede:channelartlist}",
         "{nuvok:nav num=6 parent=0}<a href=\"[nav:link]\">[nav:name]</a>{nuvok:list scode=[nav:scode] "
         "num=8}<a href=\"[list:link]\">[list:title len=60]</a>{/nuvok:list}{nuvok:2nav "
         "parent=[nav:scode]}[2nav:name]{/nuvok:2nav}{/nuvok:nav}"},
        {"a headline of the whole site", pc,
         "{dede:arclist flag='h' limit='0,1'}<a href=\"[field:arcurl/]\">[field:title/]</a>{/dede:arclist}",
         "{nuvok:list scode=* start=1 num=1 isheadline=1}<a "
         "href=\"[list:link]\">[list:title]</a>{/nuvok:list}"},
        {"the current category's most read, on a list page", pc,
         "{dede:arclist row='5' orderby='click'}[field:title/] [field:click/]{/dede:arclist}{page:bar}",
         "{nuvok:list scode={sort:scode} num=5 order=visits lfield=title,visits}[list:title] "
         "[list:visits]{/nuvok:list}{page:bar}"},
        {"single-table list", pc,
         "{dede:arclistsg row='3' titlelen='20' flag='c'}[field:title/]{/dede:arclistsg}",
         "{nuvok:list scode=* num=3 isrecommend=1}[list:title len=20]{/nuvok:list}"},
        {"a title with a function inside a list", pc,
         "{dede:arclist typeid='2'}[field:title function='html2text(@me)'/]{/dede:arclist}",
         "{nuvok:list scode=2 num=10}[list:title]{/nuvok:list}"},
        {"software introduction", pc, "<div>{dede:field.introduce/}</div>", "<div>{content:content}</div>"},
        {"image-set pictures with their captions", pc,
         "{dede:field name='imgurls'}<a href='[field:linkurl/]'><img src='[field:imgsrc/]' "
         "alt='[field:alttext/]'/></a>[field:text/]{/dede:field}",
         "{nuvok:pics id={content:id}}<a href='[pics:src]'><img src='[pics:src]' "
         "alt='[pics:title]'/></a>[pics:title]{/nuvok:pics}"},
        {"site settings", pc,
         "<a href=\"{dede:global name='cfg_cmsurl'/}/\">{dede:global.cfg_templeturl/}/default/x.gif</a>",
         "<a href=\"{nuvok:sitepath}/\">{nuvok:sitetplpath}/x.gif</a>"},
        {"mobile home link", mobile, "<a href=\"index.php\">首页</a>",
         "<a href=\"{nuvok:siteindex}\">首页</a>"},
        {"mobile assets", mobile, "<link href=\"{dede:global.cfg_mobileurl/}/assets/m.css\" />",
         "<link href=\"{nuvok:sitetplpath}/assets/m.css\" />"},
        {"article page break: NuvokCMS shows the whole body", pc,
         "<ul>{dede:pagebreak/}</ul>{dede:field.body/}", "<ul></ul>{content:content}"},
        {"visit counter written with blanks", pc,
         "<script src=\"{dede:field name='phpurl'/}/count.php?view=yes&aid={dede:field name='id'/}\" "
         "type='text/javascript'></script>",
         "{content:visits}"},
        {"friend links in their group", pc,
         "{dede:flinktype}<dd id=\"f[field:id/]\">{dede:flink row='12'/}</dd>{/dede:flinktype}",
         "<dd id=\"f1\">{nuvok:link gid=1 num=12}<li><a href=\"[link:link]\" "
         "target=\"_blank\">[link:name]</a></li>{/nuvok:link}</dd>"},
        {"tag cloud of the whole site", pc,
         "{dede:tag row='10' getall='1'}<a href='[field:link/]'>[field:tag/]</a>{/dede:tag}",
         "{nuvok:tags num=10}<a href='[tags:link]'>[tags:text]</a>{/nuvok:tags}"},
        {"an item's own tags", pc, "{dede:tag}[field:tag/]{/dede:tag}{dede:field.body/}",
         "{nuvok:tags id={content:id}}[tags:text]{/nuvok:tags}{content:content}"},
        {"ad and custom tag as labels", pc, "{dede:myad name='topAD'/}{dede:mytag typeid='0' name='hot'/}",
         "{label:myad_topad}{label:mytag_hot}"},
        {"a custom tag and an ad code of the same name stay apart", pc,
         "{dede:mytag name='banner'}x{/dede:mytag}{dede:myad name=\"banner\"/}",
         "{label:mytag_banner}{label:myad_banner}"},
        {"friend links of one type keep their group", pc, "{dede:flink typeid='3' row='5'/}",
         "{nuvok:link gid=3 num=5}<li><a href=\"[link:link]\" "
         "target=\"_blank\">[link:name]</a></li>{/nuvok:link}"},
        {"list page names its category", pc, "<h1>{dede:field.title/}</h1>{dede:pagelist/}",
         "<h1>{sort:name}</h1>{page:bar}"},
    };
    // `EXPECT_EQ` does not stop the loop, so one run reports every row that a change breaks.
    for (const Case& c : cases) EXPECT_EQ(completed(c.dede, c.kind), c.nuvok) << c.what;
}

// A construct without an equivalent is kept word for word behind `<!-- DedeCMS: `, so it can still
// be found in the page and converted by hand. The rows differ in where the comment may stand.
TEST(CompletingStage, CommentsOutWhatHasNoEquivalent) {
    // A comment cannot stand inside an attribute, so it goes in front of the whole tag, and `href`
    // keeps the rest, `/vote.php`. Within a script it would be script text, so the whole element
    // is wrapped. A `-->` in the construct becomes `--&gt;`, or the comment would end there and
    // `';{/dede:php}` would show on the page. HTML comments do not nest, so a construct already
    // inside one gets no second wrapper.
    const Case cases[] = {
        {"a query", TemplateKind::pc, "<p>{dede:sql sql='select 1'}[field:c/]{/dede:sql}</p>",
         "<p><!-- DedeCMS: {dede:sql sql='select 1'}[field:c/]{/dede:sql} --></p>"},
        {"a member block", TemplateKind::pc,
         "{dede:memberinfos}<a href=\"[field:spaceurl/]\">[field:uname/]</a>{/dede:memberinfos}",
         "<!-- DedeCMS: {dede:memberinfos}<a "
         "href=\"[field:spaceurl/]\">[field:uname/]</a>{/dede:memberinfos} "
         "-->"},
        {"an attribute value leaves its tag", TemplateKind::pc,
         "<a href=\"{dede:global.cfg_phpurl/}/vote.php\">投票</a>",
         "<!-- DedeCMS: {dede:global.cfg_phpurl/} --><a href=\"/vote.php\">投票</a>"},
        {"a script is commented whole", TemplateKind::pc,
         "<script>f(\"{dede:field name='phpurl'/}/digg.php\");</script>",
         "<!-- DedeCMS: <script>f(\"{dede:field name='phpurl'/}/digg.php\");</script> -->"},
        {"a comment inside cannot end the wrapper", TemplateKind::pc, "{dede:php}echo '-->';{/dede:php}",
         "<!-- DedeCMS: {dede:php}echo '--&gt;';{/dede:php} -->"},
        {"a construct already inside a comment stays", TemplateKind::pc, "<!-- {dede:php}x{/dede:php} -->",
         "<!-- {dede:php}x{/dede:php} -->"},
    };
    for (const Case& c : cases) {
        const std::string result = completed(c.dede, c.kind);
        EXPECT_EQ(result, c.nuvok) << c.what;
        // This also tests the checker against the converter: it must accept constructs in the
        // wrapper as well as in the plain comment of the last row, which has no `DedeCMS:` prefix.
        EXPECT_FALSE(has_uncommented_dede_construct(result)) << c.what;
    }
}

// The expected text comes from the two direct chain functions rather than from literals, so this
// test holds `convert_template` to them and leaves the wording of their output to other tests.
TEST(CompletingStage, OffGivesTheNineStagesOutput) {
    // A navigation block and a slide block with a `typeid`. The last check below converts the
    // slide block again with the stage on.
    const std::string text =
        "{dede:channel type='top'}[field:typename/]{/dede:channel}{dede:myppt typeid='1'}"
        "[field:pic/]{/dede:myppt}";
    for (const TemplateKind kind : {TemplateKind::pc, TemplateKind::mobile}) {
        EXPECT_EQ(convert_template(text, kind, {false, false}), kind == TemplateKind::pc
                                                                    ? convert_pc_template(text, false)
                                                                    : convert_mobile_template(text, false));
        // The same comparison with the first flag set: it must reach the chain as the second
        // argument, independently of the completing stage.
        EXPECT_EQ(convert_template(text, kind, {true, false}), kind == TemplateKind::pc
                                                                   ? convert_pc_template(text, true)
                                                                   : convert_mobile_template(text, true));
    }
    // With the stage, a batch's slide block with its group converts too.
    EXPECT_EQ(completed("{dede:myppt typeid='1'}[field:pic/]{/dede:myppt}", TemplateKind::pc),
              "{nuvok:slide gid=1}[slide:src]{/nuvok:slide}");
}

}  // namespace
}  // namespace dede
