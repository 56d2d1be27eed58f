// The page 整站迁移 on a small and a large screen: the window opens within
// the screen, no control lies over another, and the log and summary boxes
// take the room there is; pictures of both through the scripted mode. And
// what the progress line above them says.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <filesystem>
#include <vector>

#include "migrator_window/page_window.h"
#include "migrator_window/run_texts.h"
#include "site_run/site_fixture.h"

namespace dede::testing {
namespace {

using site_profile::TargetKind;

// Every named control of the page, its rectangle in the page's coordinates.
struct Placed {
    std::string name;
    QRect rect;
};

std::vector<Placed> page_controls(QWidget& page) {
    std::vector<Placed> placed;
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || !widget->isVisible()) continue;
        // A control's own parts (a scroll bar of a text box) are not controls.
        if (widget->parentWidget() != &page && !widget->parentWidget()->objectName().isEmpty()) continue;
        placed.push_back(
            {widget->objectName().toStdString(), QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size())});
    }
    return placed;
}

TEST(SitePageLayout, TheWindowFitsTheScreenAndNoControlLiesOverAnother) {
    PageWindow page(TargetKind::sqlite);
    const QRect room = page.window().screen()->availableGeometry();
    EXPECT_LE(page.window().width(), room.width());
    EXPECT_LE(page.window().height(), room.height());

    RunFolder folder;
    struct Screen {
        const char* name;
        QSize window;  // what the screen leaves a maximized window
    };
    int small_log_height = 0, small_log_width = 0;
    for (const Screen screen : {Screen{"1024x768", {1024, 728}}, Screen{"1920x1080", {1920, 1040}}}) {
        SCOPED_TRACE(screen.name);
        page.window().resize(screen.window);
        page.run("page 选择夹1 10\n");
        page.window().show();
        QCoreApplication::processEvents();
        QWidget* log = page.form().find_control("迁移记录");
        QWidget* content = log->parentWidget();
        const std::vector<Placed> controls = page_controls(*content);
        EXPECT_GT(controls.size(), 40u);
        for (std::size_t a = 0; a < controls.size(); ++a)
            for (std::size_t b = a + 1; b < controls.size(); ++b)
                EXPECT_FALSE(controls[a].rect.intersects(controls[b].rect))
                    << controls[a].name << " and " << controls[b].name;
        // The page shows what it has: it scrolls where the window is narrower.
        for (const Placed& control : controls) {
            EXPECT_LE(control.rect.right(), content->width()) << control.name;
            EXPECT_LE(control.rect.bottom(), content->height()) << control.name;
        }
        QWidget* summary = page.form().find_control("核对结果");
        // More than a few lines each, and the large screen gives them more.
        EXPECT_GE(log->height(), 100);
        EXPECT_GE(summary->height(), 100);
        if (small_log_height == 0) {
            small_log_height = log->height();
            small_log_width = log->width();
        } else {
            EXPECT_GT(log->height(), small_log_height + 150);
            EXPECT_GT(log->width(), small_log_width + 250);
        }
        const std::string shot = (folder.path() / (std::string(screen.name) + ".png")).string();
        page.run("shot " + shot + "\n");
        EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), page.window().size());
    }
}

// A path box shows the end of a long path, where the file's name is, and the whole path as its tip.
TEST(SitePageLayout, APathBoxShowsTheEndOfItsPath) {
    PageWindow page(TargetKind::sqlite);
    const std::string path = "/srv/网站备份/2024年/老网站/data/backupdata/dedecms_backup_data";
    page.run("set 备份文件路径 " + path + "\n");
    auto* box = qobject_cast<QLineEdit*>(page.form().find_control("备份文件路径"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toolTip().toStdString(), path);
    EXPECT_EQ(box->cursorPosition(), box->text().size());
}

// The progress line gives the whole run's time left beside the step's.
TEST(SitePageLayout, TheProgressLineGivesTheWholeRunsTimeLeft) {
    site_migration::Progress progress{
        9, 10, {"urls", "详情页URL", 5000, 1200, 1150, 40, 10, 850, 40, false}, 95};
    EXPECT_EQ(site_page::progress_line(progress),
              "第10/10步 详情页URL：1200/5000，每秒850条，剩余约40秒，全程剩余约1分35秒");
}

}  // namespace
}  // namespace dede::testing
