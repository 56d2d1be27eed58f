// The profile of the page "整站迁移": saved from its boxes, loaded back into
// them, and refused with a message when the boxes cannot make one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>

#include "migrator_window/page_window.h"
#include "site_run/site_fixture.h"

using namespace dede::step_kinds;

namespace dede::testing {
namespace {

using site_profile::SiteProfile;
using site_profile::TargetKind;

// The profile's file dialog shows TOML files.
TEST(SitePageProfile, TheProfileDialogFiltersTomlFiles) {
    PageWindow page(TargetKind::mysql);
    // PageWindow's constructor directs dialogs to the script output. Without that stream the
    // button opens a real QFileDialog, whose filters can be read.
    page.form().set_script_output(nullptr);
    QStringList filters;
    // Queued before the click, because the click does not return while the modal dialog is open.
    // The timer fires inside the dialog's own event loop, copies the filters and rejects the
    // dialog, which lets click() return.
    QTimer::singleShot(0, [&filters] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    page.click("载入配置");
    EXPECT_EQ(filters, QStringList{QStringLiteral("TOML (*.toml)")});
}
// The boxes a profile fills, on every page, for a target of `kind`.
std::vector<std::string> profile_boxes(TargetKind kind) {
    // Only boxes that come back exactly as typed belong here. The password boxes 编辑框10 and 编辑框21
    // depend on the file loaded, and 分类对应, 旧网址 and the address templates may come back rewritten,
    // so the test checks those by themselves.
    std::vector<std::string> boxes = {
        "编辑框8",  "编辑框9",  "编辑框13", "编辑框11",       "编辑框12",          "编辑框16",
        "编辑框31", "编辑框32", "编辑框1",  "编辑框25",       "编辑框27",          "编辑框23",
        "编辑框26", "编辑框3",  "编辑框6",  "编辑框4",        "编辑框5",           "编辑框17",
        "编辑框28", "编辑框29", "编辑框30", "织梦网站根目录", "NUVOKCMS网站根目录"};
    // The SQLite window has a file box where the MySQL window has a login; PageWindow::kind()
    // tells the two apart by the same box.
    if (kind == TargetKind::sqlite) {
        boxes.push_back("编辑框7");
    } else {
        for (const char* box : {"编辑框19", "编辑框20", "编辑框24", "编辑框22"}) boxes.push_back(box);
    }
    return boxes;
}
// The saving script turns 选择框2, 图集 and tags off and 下载缺失文件 and 生成跳转规则 on, so the comparison covers
// both states of a check.
constexpr const char* kProfileChecks[] = {"选择框2",  "选择框3",   "分类",         "文章",        "图集",
                                          "软件",     "商品",      "自定义模型",   "单页",        "tags",
                                          "友情链接", "详情页URL", "下载缺失文件", "生成跳转规则"};

// Runs the whole round trip once for each target kind: one window's boxes are saved to two files,
// the file with passwords is read by load_site_profile, both files are loaded into new windows and
// compared with the first, and finally two unusable files are refused.
TEST(SitePageProfile, SavedWithoutPasswordsUnlessAskedAndLoadedBackIntoTheBoxes) {
    RunFolder folder;
    for (const TargetKind kind : {TargetKind::sqlite, TargetKind::mysql}) {
        SCOPED_TRACE(kind == TargetKind::sqlite ? "sqlite" : "mysql");
        SiteProfile profile;
        profile.source.login = {"db.example", 3307, "dede", "src-secret", "olddb"};
        // Both the file and the login are filled in, but boxes_script uses only the one that fits
        // the kind. In the SQLite round tgt-secret therefore never reaches the page.
        profile.target.kind = kind;
        profile.target.file = folder.path() / "site.db";
        profile.target.login = {"nk.example", 3308, "nk", "tgt-secret", "nkdb"};
        const std::string plain = (folder.path() / "plain.toml").string();
        const std::string with_passwords = (folder.path() / "with.toml").string();

        PageWindow saved(kind);
        // Each answer line stands just before the click whose dialog takes it. The first save
        // happens before 保存密码 is checked, so the order of the two saves decides which file has
        // passwords. Some values are untidy on purpose of the checks below: a full-width comma and
        // spaces in 分类对应, a space in 旧网址, and a slash at the end of 新网站网址, which is gone after
        // loading.
        const std::string printed = saved.run(
            boxes_script(profile) +
            "set 编辑框11 cms_\nset 编辑框16 en\ncheck 选择框2 off\nset 编辑框31 sub\nset 编辑框32 pic\n"
            "set 编辑框1 id\ncheck 图集 off\ncheck tags off\nset 分类对应 2=12，5 = 15\n"
            "answer /srv/dede\nclick 选择织梦网站根目录\nanswer /srv/nuvok\nclick 选择NUVOKCMS网站根目录\n"
            "check 下载缺失文件 on\nset 旧网址 http://a.test, https://b.test/cms\n"
            "check 生成跳转规则 on\nset 新网站网址 https://new.example/\nset 内容网址模板 "
            "/{scode}/{id}.html\n"
            "set 分类网址模板 \n"
            "answer " +
            plain + "\nclick 保存配置\ncheck 保存密码 on\nanswer " + with_passwords + "\nclick 保存配置\n");
        // Compares everything printed, so an extra message from any earlier line of the script
        // fails here too.
        EXPECT_EQ(printed,
                  "message: 配置已保存：" + plain + "\nmessage: 配置已保存：" + with_passwords + "\n");
        const std::string plain_text = read_text(plain);
        EXPECT_EQ(plain_text.find("src-secret"), std::string::npos);
        EXPECT_EQ(plain_text.find("tgt-secret"), std::string::npos);
        EXPECT_NE(read_text(with_passwords).find("src-secret"), std::string::npos);
        // The target's password is expected in the file only for MySQL, the one kind whose boxes
        // hold it.
        EXPECT_EQ(read_text(with_passwords).find("tgt-secret") != std::string::npos,
                  kind == TargetKind::mysql);
        // The file with passwords is closed to others.
        namespace fs = std::filesystem;
        const auto others = fs::perms::group_all | fs::perms::others_all;
        EXPECT_EQ(fs::status(with_passwords).permissions() & others, fs::perms::none);

        // What the command line reads from the file is what the boxes said.
        const auto loaded = site_profile::load_site_profile(
            with_passwords, [](std::string_view) { return std::optional<std::string>(); });
        // Has to be an ASSERT: std::get below would throw if the load had returned its other
        // alternative.
        ASSERT_TRUE(std::holds_alternative<SiteProfile>(loaded));
        const SiteProfile& read = std::get<SiteProfile>(loaded);
        EXPECT_EQ(read.source.prefix, "cms_");
        // Typed as “2=12，5 = 15”: the full-width comma separates pairs and the spaces are dropped,
        // giving 2 to 12 and 5 to 15.
        EXPECT_EQ(read.category_map, (std::map<long long, long long>{{2, 12}, {5, 15}}));
        // 选择框2 was turned off by this script, while 选择框3 was turned on by boxes_script.
        EXPECT_FALSE(read.options.keep_times);
        EXPECT_TRUE(read.options.keep_ids);
        EXPECT_FALSE(read.options.includes(step_kinds::Part::images));
        EXPECT_FALSE(read.options.includes(step_kinds::Part::tags));
        EXPECT_TRUE(read.options.includes(step_kinds::Part::urls));
        // boxes_script describes one model, dede_addoncase, with two field pairs: story with body,
        // and gallery with pics.
        ASSERT_EQ(read.custom_models.size(), 1u);
        EXPECT_EQ(read.custom_models[0].fields.size(), 2u);
        ASSERT_TRUE(read.files.has_value());
        // The one line of old addresses is split at its comma and trimmed into two entries; the
        // final true comes from 下载缺失文件.
        EXPECT_EQ(*read.files, (site_profile::FilesProfile{
                                   "/srv/dede", "/srv/nuvok",
                                   std::vector<std::string>{"http://a.test", "https://b.test/cms"}, true}));
        // An emptied template box takes the default.
        EXPECT_EQ(read.urls, (site_profile::UrlsProfile{"/{scode}/{id}.html", "/{sort}/", "/{sort}_{page}/",
                                                        "https://new.example"}));

        // Loading fills every box as it was; a profile without passwords
        // leaves the password boxes as they are.
        for (const std::string& file : {with_passwords, plain}) {
            // A new window for each file, so that nothing filled by the first load can pass for
            // the work of the second.
            PageWindow filled(kind);
            // The page says which source and target it loaded.
            const std::string places =
                "来源：db.example:3307/olddb，目标：" +
                (kind == TargetKind::sqlite ? (folder.path() / "site.db").string() : "nk.example:3308/nkdb");
            // The line break inside the message is printed as a backslash and an n, which keeps
            // each message on one line of output.
            EXPECT_EQ(filled.run("answer " + file + "\nclick 载入配置\n"),
                      "message: 配置已载入：" + file + "\\n" + places + "\n");
            EXPECT_EQ(filled.form().text("进度"), "已载入配置：" + places);
            // The expected values are read from the window that saved the file, which still holds
            // what the script typed.
            for (const std::string& box : profile_boxes(kind))
                EXPECT_EQ(filled.form().text(box), saved.form().text(box)) << box;
            for (const char* box : kProfileChecks)
                EXPECT_EQ(filled.form().is_checked(box), saved.form().is_checked(box)) << box;
            // Comes back in one plain form, with ASCII commas and no spaces, whatever way it was
            // typed.
            EXPECT_EQ(filled.form().text("分类对应"), "2=12,5=15");
            EXPECT_EQ(filled.form().text("旧网址"), "http://a.test,https://b.test/cms");
            // The templates as the profile holds them, the defaults filled in.
            EXPECT_EQ(filled.form().text("新网站网址"), "https://new.example");
            EXPECT_EQ(filled.form().text("内容网址模板"), "/{scode}/{id}.html");
            EXPECT_EQ(filled.form().text("分类网址模板"), "/{sort}/");
            EXPECT_EQ(filled.form().text("列表页网址模板"), "/{sort}_{page}/");
            const bool has_passwords = file == with_passwords;
            // With the plain file the box still holds the text a new window starts with, so a
            // missing password does not empty it.
            EXPECT_EQ(filled.form().text("编辑框10"), has_passwords ? "src-secret" : "mzkq");
            if (kind == TargetKind::mysql) {
                EXPECT_EQ(filled.form().text("编辑框21"), has_passwords ? "tgt-secret" : "mzkq");
            }
        }

        // A profile of the other target, or one that does not parse, fills nothing.
        const std::string other = (folder.path() / "other.toml").string();
        const std::string broken = (folder.path() / "broken.toml").string();
        // A profile of the opposite kind, complete in itself, so the kind is what gets it refused.
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the page reads it.
        std::ofstream(other) << "[source]\ndatabase = \"x\"\n[target]\n"
                             << (kind == TargetKind::sqlite ? "kind = \"mysql\"\ndatabase = \"y\"\n"
                                                            : "kind = \"sqlite\"\nfile = \"/tmp/y.db\"\n");
        // The number stands on the file's fifth line, hence the “:5:” in the message expected
        // below. In the MySQL round this file is also of the wrong kind, yet the type error is the
        // one reported.
        std::ofstream(broken) << "[source]\ndatabase = \"x\"\n[target]\nkind = \"sqlite\"\nfile = 3\n";
        PageWindow refused(kind);
        const std::string refusals =
            refused.run("answer " + other + "\nclick 载入配置\nanswer " + broken + "\nclick 载入配置\n");
        EXPECT_NE(refusals.find(kind == TargetKind::sqlite
                                    ? "message: 这是NUVOKCMS MYSQL的配置，请用dede_to_mysql载入"
                                    : "message: 这是NUVOKCMS SQLITE的配置，请用dede_to_sqlite载入"),
                  std::string::npos)
            << refusals;
        // In Chinese, like the window, whatever the locale.
        EXPECT_NE(refusals.find("message: 配置未能载入：" + broken + ":5: target.file: 应为字符串，实为整数"),
                  std::string::npos)
            << refusals;
        // Both refused files name the database x, so the window's starting text here shows that
        // neither filled the box.
        EXPECT_EQ(refused.form().text("编辑框12"), "ceshidede");
    }
}

// The source's choice goes to the profile and back; picking one of a DedeCMS
// backup folder's tables_struct_*.txt chooses its folder.
TEST(SitePageProfile, TheBackupChoiceIsSavedAndLoaded) {
    RunFolder folder;
    const std::string database = (folder.path() / "database.toml").string();
    const std::string backup = (folder.path() / "backup.toml").string();
    PageWindow saved(TargetKind::sqlite);
    EXPECT_TRUE(saved.form().is_checked("数据库"));
    // Saved while 数据库 is still chosen, so this file carries the login that the last load below
    // brings back.
    saved.run("set 编辑框7 /tmp/x.db\nset 编辑框8 db.example\nanswer " + database + "\nclick 保存配置\n");
    // The test never creates this path. Picking the file also moves the choice from 数据库 to 备份文件,
    // without a check line in the script.
    saved.run("answer /srv/site/backup_data/tables_struct_b1e2.txt\nclick 选择备份文件\n");
    EXPECT_TRUE(saved.form().is_checked("备份文件"));
    EXPECT_FALSE(saved.form().is_checked("数据库"));
    EXPECT_EQ(saved.form().text("备份文件路径"), "/srv/site/backup_data");
    saved.run("set 编辑框11 cms_\nanswer " + backup + "\nclick 保存配置\n");
    const auto loaded = site_profile::load_site_profile(backup);
    ASSERT_TRUE(std::holds_alternative<SiteProfile>(loaded));
    EXPECT_EQ(std::get<SiteProfile>(loaded).source.backup, "/srv/site/backup_data");
    EXPECT_EQ(std::get<SiteProfile>(loaded).source.prefix, "cms_");
    // 编辑框8 still shows db.example at this point, but a profile that reads from a backup leaves the
    // login out.
    EXPECT_EQ(read_text(backup).find("db.example"), std::string::npos);
    // A single dump file is kept as the whole path, unlike a table file, which is cut to its
    // folder.
    saved.run("answer /srv/site/site.sql.gz\nclick 选择备份文件\n");
    EXPECT_EQ(saved.form().text("备份文件路径"), "/srv/site/site.sql.gz");

    // Loading sets the choice, the path and, for a database, its login.
    PageWindow filled(TargetKind::sqlite);
    // kept.example is typed first so that a load which touched the login would show: the backup
    // profile has none to put there.
    filled.run("set 编辑框8 kept.example\nanswer " + backup + "\nclick 载入配置\n");
    EXPECT_TRUE(filled.form().is_checked("备份文件"));
    EXPECT_EQ(filled.form().text("备份文件路径"), "/srv/site/backup_data");
    EXPECT_EQ(filled.form().text("编辑框8"), "kept.example");
    EXPECT_EQ(filled.form().text("编辑框11"), "cms_");
    // The same window now goes the other way, so the backup path left by the previous load has to
    // be emptied as well.
    filled.run("answer " + database + "\nclick 载入配置\n");
    EXPECT_TRUE(filled.form().is_checked("数据库"));
    EXPECT_FALSE(filled.form().is_checked("备份文件"));
    EXPECT_EQ(filled.form().text("备份文件路径"), "");
    EXPECT_EQ(filled.form().text("编辑框8"), "db.example");
}

// Bad boxes are named before anything is opened.
TEST(SitePageProfile, BoxesThatCannotBeReadStopTheStartWithAMessage) {
    // Apart from the first case, each script sets 编辑框7 to get past the missing target and reach
    // its own mistake. For the category map these are a value that is no number (2=x) and one
    // source ID given twice (2=12,2=13). The address templates are tried with 生成跳转规则 on.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"click 开始迁移\n", "message: 请选择NUVOKCMS数据库\n"},
        {"set 编辑框7 /tmp/x.db\nset 分类对应 2=x\nclick 开始迁移\n",
         "message: 分类对应格式不对：请写成“2=12,3=13”（织梦分类ID=NUVOKCMS分类ID）\n"},
        {"set 编辑框7 /tmp/x.db\nset 分类对应 2=12,2=13\nclick 开始迁移\n",
         "message: 分类对应格式不对：请写成“2=12,3=13”（织梦分类ID=NUVOKCMS分类ID）\n"},
        {"set 编辑框7 /tmp/x.db\ncheck 分类 off\ncheck 文章 off\ncheck 图集 off\ncheck 软件 off\ncheck 商品 "
         "off\n"
         "check 自定义模型 off\ncheck 扩展字段 off\ncheck 单页 off\ncheck tags off\ncheck 友情链接 off\n"
         "check 标记广告 off\ncheck 站点设置 off\ncheck 会员 off\ncheck 评论 off\ncheck 留言 off\n"
         "check 详情页URL off\ncheck 幻灯片 off\n"
         "click 开始迁移\n",
         "message: 请至少勾选一项迁移内容\n"},
        {"set 编辑框7 /tmp/x.db\nset 织梦网站根目录 /srv/dede\nclick 开始迁移\n",
         "message: 请选择NUVOKCMS网站根目录，网站文件会复制到那里\n"},
        {"set 编辑框7 /tmp/x.db\ncheck 生成跳转规则 on\nset 列表页网址模板 /{sort}/list.html\nclick "
         "开始迁移\n",
         "message: urls.list_page: 必须包含 {page}\n"},
        {"set 编辑框7 /tmp/x.db\ncheck 生成跳转规则 on\nset 内容网址模板 /{sort}/$1.html\nclick 开始迁移\n",
         "message: urls.content: 只能包含字母、数字、- . _ ~ / 和占位符\n"},
        {"set 编辑框7 /tmp/x.db\ncheck 备份文件 on\nclick 开始迁移\n",
         "message: 请选择备份文件：织梦的数据备份目录，或.sql、.sql.gz文件\n"},
    };
    for (const auto& c : cases) {
        // A new page for each case, since the boxes and checks of one would otherwise carry over
        // into the next.
        PageWindow page(TargetKind::sqlite);
        // Equality with the whole output means that the first problem found gives one message and
        // nothing follows it.
        EXPECT_EQ(page.run(c.script), c.message);
        // A refused start must leave 开始迁移 enabled and 停止 disabled, so the user can correct the box
        // and try again.
        page.expect_buttons_usable();
    }
}

}  // namespace
}  // namespace dede::testing
