// Whole migrations through the scripted mode against the test MariaDB:
// dede_to_sqlite as the real program into a real SQLite file, and every
// source operation of dede_to_mysql's window.

#include <sqlite3.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <sstream>

#include "common/execution_log.h"
#include "migrator_window/migrator_window.h"
#include "source/staging_layouts.h"
#include "window_common/script_runner.h"

namespace dede {
namespace {

// Drives whole migrations with text scripts and checks what they leave behind. Each slot first
// builds a throwaway MariaDB database from the SQL fixtures, then puts that database's connection
// lines in front of its own script. The first slot feeds the script to the dede_to_sqlite program
// over standard input and then reads the SQLite file; the second runs it inside this process, so
// it can inspect the staging lists as well as the printed text. Later clicks in a script depend on
// what earlier ones loaded.
QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

// Runs SQL through the MariaDB client on the test server; empty on success,
// else the client's complaint.
QString run_sql(const QString& database, const QByteArray& sql) {
    QProcess client;
    // MariaDB's client accepts --no-defaults only as its first argument; it keeps option files on
    // the machine from changing the run. utf8mb4 lets four-byte characters such as the 🎉 in the
    // expected title pass whole.
    QStringList arguments{"--no-defaults",
                          "--default-character-set=utf8mb4",
                          "-h" + env("DEDE_TEST_MYSQL_HOST"),
                          "-P" + env("DEDE_TEST_MYSQL_PORT"),
                          "-u" + env("DEDE_TEST_MYSQL_USER"),
                          "-p" + env("DEDE_TEST_MYSQL_PASSWORD")};
    // CREATE DATABASE and DROP DATABASE are sent without a name, since the client would otherwise
    // try to select a database that may not exist.
    if (!database.isEmpty()) arguments << database;
    client.start("mariadb", arguments);
    client.write(sql);
    // End of input makes the client finish; without it the client would wait for more SQL until
    // the timeout below.
    client.closeWriteChannel();
    // Waits at most 60000 ms, one minute. The wait also fails when the client could not be
    // started, so that case gives the same message.
    if (!client.waitForFinished(60000)) return "mariadb client did not finish";
    if (client.exitCode() != 0) return QString::fromUtf8(client.readAllStandardError());
    return {};
}

QByteArray fixture(const char* file) {
    QFile in(env("DEDE_FIXTURES") + "/dedecms/" + file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A DedeCMS database with the tricky small site, dropped afterwards.
class SiteDatabase {
public:
    // Process id and counter keep names apart between test processes and within one: process 4711
    // gets migwin_4711_0, then migwin_4711_1.
    SiteDatabase() : name_(QString("migwin_%1_%2").arg(getpid()).arg(counter_++)) {
        error_ = run_sql({}, "CREATE DATABASE " + name_.toUtf8() + " CHARACTER SET utf8mb4");
        // The schema goes before the rows that need its tables. Skipped after a failed CREATE, so
        // error_ keeps the first complaint for the slot to show.
        if (error_.isEmpty()) error_ = run_sql(name_, fixture("schema.sql") + fixture("tricky.sql"));
    }
    // Runs after a failed check too, as QVERIFY and QCOMPARE return from the slot; IF EXISTS
    // covers a database that was not created.
    ~SiteDatabase() { run_sql({}, "DROP DATABASE IF EXISTS " + name_.toUtf8()); }

    const QString& name() const { return name_; }
    const QString& error() const { return error_; }

    // Script lines that point the window's connection boxes at this database.
    std::string connection_script() const {
        return "set 编辑框8 " + env("DEDE_TEST_MYSQL_HOST").toStdString() + "\nset 编辑框13 " +
               env("DEDE_TEST_MYSQL_PORT").toStdString() + "\nset 编辑框9 " +
               env("DEDE_TEST_MYSQL_USER").toStdString() + "\nset 编辑框10 " +
               env("DEDE_TEST_MYSQL_PASSWORD").toStdString() + "\nset 编辑框12 " + name_.toStdString() + "\n";
    }

private:
    static inline int counter_ = 0;
    QString name_;
    QString error_;
};

// The rows of a one-column SELECT on a SQLite file, joined by "|".
QString sqlite_column(const QString& file, const char* sql) {
    // A file that does not open gives an empty string, the same as a SELECT without rows; a
    // statement that does not compile gives its error text, which then shows in the failed
    // comparison.
    sqlite3* db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        } else {
            values << "error: " + QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values.join('|');
}

}  // namespace

class MigrationScriptTest : public QObject {
    Q_OBJECT

private slots:
    void sqliteMigrationRunsFromAScript() {
        SiteDatabase site;
        QVERIFY2(site.error().isEmpty(), qPrintable(site.error()));
        QTemporaryDir dir;
        const QString target = dir.filePath("nuvokcms.db");
        QFile(target).open(QIODevice::WriteOnly);  // an empty SQLite database

        // The answer line stands before the click on 按钮5, which takes the path from it. Both
        // tables are reset before anything is created, and 按钮11 lists the categories before 按钮12
        // creates them. Copying 编辑框18 into both 编辑框14 and 编辑框15 pairs each category ID with
        // itself, so the article of category 1 ends up under scode 1.
        const std::string script = site.connection_script() + "answer " + target.toStdString() +
                                   "\n"
                                   "click 按钮5\n"
                                   "click 按钮9\n"
                                   "click 按钮10\n"
                                   "click 按钮11\n"
                                   "click 按钮12\n"
                                   "click 按钮13\n"
                                   "copy 编辑框18 编辑框14\n"
                                   "copy 编辑框18 编辑框15\n"
                                   "click 按钮6\n"
                                   "click 按钮8\n"
                                   "click 按钮34\n"
                                   "click 按钮35\n"
                                   "print 编辑框7\n"
                                   "print 超级列表框2\n";
        QProcess program;
        program.start(DEDE_TO_SQLITE, {"--script", "-"});
        program.write(QByteArray::fromStdString(script));
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(120000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QCOMPARE(program.exitCode(), 0);

        QVERIFY2(out.contains("message: 重置分类数据成功\nmessage: 重置文章数据成功\n"), qPrintable(out));
        QVERIFY(out.contains(target + "\n"));
        // Six categories listed, the apostrophe doubled in the listing only.
        QVERIFY(out.contains("\n2\t1\tBob''s 作品\t2\t"));
        QCOMPARE(sqlite_column(target, "SELECT scode FROM zq_content_sort ORDER BY id"),
                 QString("1|2|3|4|5|6"));
        // Stored as NuvokCMS's back office keeps text.
        QCOMPARE(sqlite_column(target, "SELECT name FROM zq_content_sort WHERE scode='2'"),
                 QString("Bob&#039;s 作品"));
        // One row is expected: a second article would add a | and its own title to the joined
        // text.
        QCOMPARE(sqlite_column(target, "SELECT title || '/' || scode FROM zq_content"),
                 QString("It&#039;s 新闻 🎉/1"));
        QVERIFY(sqlite_column(target, "SELECT tags FROM zq_content").contains("it&#039;s"));
    }

    void mysqlWindowRunsEverySourceOperation() {
        SiteDatabase site;
        QVERIFY2(site.error().isEmpty(), qPrintable(site.error()));
        ExecutionLog log;
        MigratorWindow window(mysql_migrator(), log);
        // The first four clicks fill 编辑框18 in turn, so it is printed before the next click
        // overwrites it. The query buttons then add to one content list, the custom model last,
        // with its ID, category, table and field set beforehand; 按钮15 sorts once they are done.
        std::istringstream script(site.connection_script() +
                                  "click 按钮16\n"
                                  "print 编辑框18\n"
                                  "click 按钮14\n"
                                  "print 编辑框18\n"
                                  "click 按钮23\n"
                                  "print 编辑框18\n"
                                  "click 按钮24\n"
                                  "print 编辑框18\n"
                                  "click 按钮11\n"
                                  "set 编辑框14 1,2,3,4\n"
                                  "click 按钮6\n"
                                  "click 按钮7\n"
                                  "click 按钮25\n"
                                  "click 按钮26\n"
                                  "click 按钮27\n"
                                  "set 编辑框27 17\n"
                                  "set 编辑框23 6\n"
                                  "set 编辑框25 dede_addoncase\n"
                                  "set 编辑框26 story\n"
                                  "click 按钮30\n"
                                  "click 按钮15\n"
                                  "click 按钮31\n"
                                  "click 按钮34\n"
                                  "save 超级列表框1 /dev/null\n"
                                  "print 超级列表框3\n"
                                  "print 超级列表框4\n"
                                  "print 按钮30\n");
        std::ostringstream out, err;
        // Set before the run, so that the form and the runner write to one stream and the order of
        // the printed lines can be checked.
        window.form().set_script_output(&out);
        QCOMPARE(run_script(script, window.form(), out, err).exit_status, 0);
        const QString printed = QString::fromStdString(out.str());

        QVERIFY2(printed.startsWith("1,2,3,4,5,6,\n2,\n3,\n4,\n"), qPrintable(printed));
        // The numbers are running totals of the content list, since 选择框4 is ticked by default and
        // queries append: 1, 3, 4, 5, 6 and finally 7, the row count checked below.
        for (const char* message : {"成功查出1条数据", "成功查出3条数据", "成功查出4条数据",
                                    "成功查寻5条数据", "成功查出6条数据", "成功查出7条数据", "排序成功"})
            QVERIFY2(printed.contains(QString("message: ") + message + "\n"), message);
        QVERIFY(printed.contains("Bob's site\thttp://a.example.com/?q=''x''\t\n"));
        QVERIFY(printed.contains("1\tit''s\n"));
        QVERIFY(printed.endsWith("查询自定义模型 [enabled]\n"));

        QCOMPARE(window.form().staging_list(kCategoryList).row_count(), std::size_t{6});
        const StagingList& content = window.form().staging_list(kContentList);
        QCOMPARE(content.row_count(), std::size_t{7});
        // Sorted by category id; the custom-model row carries its mapped story.
        QCOMPARE(content.cell(0, 0), std::string("1"));
        QCOMPARE(content.cell(6, 0), std::string("6"));
        // Columns count from 0, so this is the third one, matching the default 3 in the position
        // box 编辑框6.
        QCOMPARE(content.cell(6, 2), std::string("<p>案例''正文</p>"));
        QCOMPARE(window.form().staging_list(kLinkList).row_count(), std::size_t{2});
        QCOMPARE(window.form().staging_list(kTagList).row_count(), std::size_t{3});
    }
};

}  // namespace dede

// Supplies main with the QApplication that MigratorWindow needs. The test class is declared in
// this source file, so the moc include below has to stay.
QTEST_MAIN(dede::MigrationScriptTest)
#include "migration_script_test.moc"
