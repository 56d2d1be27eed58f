/*
 * Runs real HTTP transfers against local test servers and checks what reaches the disk, what is
 * reported for each address and how often a server was asked. `DownloadSite` sets up the canned
 * answers and a destination folder; its `download` builds a new `SiteDownloads` for each call, so
 * whatever a second call knows about earlier files comes from the disk. Results are read by index,
 * in the order of the addresses passed in. The tests cover limits and redirects, reruns, stopping
 * from another thread, falling back between several old addresses, and having no old address.
 */
#include "site_files/site_downloads.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/http_test_server.h"
#include "support/scratch_folder.h"

using namespace dede::site_files;

namespace dede::site_migration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The answers below are sized against these values: 2000-byte bodies exceed the 1000-byte cap, and
// the slow answer needs about five seconds where 1500ms are allowed. A change here means changing
// those bodies and the expected messages too.
const DownloadLimits kTestLimits{2000ms, 1500ms, 1000, 3, 5};

struct DownloadSite {
    HttpTestServer server;
    ScratchFolder folder;
    // Built from `folder`, so it has to be declared after it: members are initialised in
    // declaration order.
    fs::path nuvok = fs::path(folder.path()) / "nuvok";

    DownloadSite() {
        ::setenv("no_proxy", "127.0.0.1", 1);  // a proxy set for the machine must not see the test server
        // This file also brings the destination folder into being. Its content differs from the
        // server's "fetched" for the same address, so an overwrite would show.
        folder.write("nuvok/uploads/there.jpg", "kept");
        server.answer("/cms/uploads/ok.jpg", HttpAnswer(200, "picture bytes"));
        // Registered in percent-encoded form, while the test asks for `/uploads/中 a.jpg`: the
        // address must be encoded for the request, yet the file is saved under its readable name.
        server.answer("/cms/uploads/%E4%B8%AD%20a.jpg", HttpAnswer(200, "zh"));
        server.answer("/cms/uploads/moved.jpg",
                      HttpAnswer(302, "moved").header("Location: /cms/uploads/real.jpg"));
        server.answer("/cms/uploads/real.jpg", HttpAnswer(200, "after a redirect"));
        // The redirect leads to a host that is not an old address. It has to be refused by looking
        // at the target, before any request goes there.
        server.answer("/cms/uploads/away.jpg",
                      HttpAnswer(302, "").header("Location: http://elsewhere.invalid/a.jpg"));
        // One hundred bytes at 50ms each make about five seconds, long enough both to run into the
        // time limit and to be interrupted by a stop.
        server.answer("/cms/uploads/slow.jpg", HttpAnswer(200, std::string(100, 's')).slowly(50ms));
        server.answer("/cms/uploads/big.jpg", HttpAnswer(200, std::string(2000, 'b')));
        // Without an announced length the size cannot be judged from the headers, so the cap has
        // to be applied to the bytes as they arrive.
        server.answer("/cms/uploads/big-unknown.jpg",
                      HttpAnswer(200, std::string(2000, 'u')).without_length());
        server.answer("/cms/uploads/there.jpg", HttpAnswer(200, "fetched"));
    }

    std::vector<FileResult> download(const std::vector<std::string>& addresses,
                                     const std::atomic<bool>* stop = nullptr) {
        std::string error;
        // The old address includes `/cms`, so `/uploads/ok.jpg` is requested as
        // `/cms/uploads/ok.jpg` but stored without that prefix.
        SiteDownloads downloads(OldAddresses({server.base() + "/cms"}), nuvok, kTestLimits, error);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_EQ(error, "");
        return downloads.download(addresses, stop);
    }

    bool has(std::string_view relative) const { return fs::exists(nuvok / relative); }
};

TEST(SiteDownloads, FetchesFromTheOldSiteWithinTheLimits) {
    DownloadSite site;
    const std::vector<std::string> addresses = {
        "/uploads/ok.jpg",
        "/uploads/中 a.jpg",
        "/uploads/moved.jpg",
        "/uploads/missing.jpg",
        "/uploads/away.jpg",
        "/uploads/slow.jpg",
        "/uploads/big.jpg",
        "/uploads/big-unknown.jpg",
        "/uploads/there.jpg",
        "/../etc/x.jpg",
        "/uploads/%2e%2e/%2e%2e/x.jpg",
    };
    const std::vector<FileResult> results = site.download(addresses);
    // Fatal, because the loop below indexes `results` by the position of each address.
    ASSERT_EQ(results.size(), addresses.size());
    struct Expected {
        FileOutcome outcome;
        int status;
        std::string detail;  // a part of it
    };
    // Same order as `addresses`. The timeout and both oversized bodies report 200 because the
    // status had arrived before the transfer was given up. A status of 0 marks addresses for which
    // no request was made: the file was there already, or the path climbs with `..`, plain or
    // percent-encoded.
    const std::vector<Expected> expected = {
        {FileOutcome::downloaded, 200, ""},
        {FileOutcome::downloaded, 200, ""},
        {FileOutcome::downloaded, 200, ""},
        {FileOutcome::failed, 404, "HTTP 404"},
        {FileOutcome::failed, 302, "转向其他网站，已拒绝：http://elsewhere.invalid/a.jpg"},
        {FileOutcome::failed, 200, "Timeout"},
        {FileOutcome::failed, 200, "超过 1000 字节的上限"},
        {FileOutcome::failed, 200, "超过 1000 字节的上限"},
        {FileOutcome::already_there, 0, ""},
        {FileOutcome::refused, 0, "(..)"},
        {FileOutcome::refused, 0, "(..)"},
    };
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        SCOPED_TRACE(addresses[i]);
        EXPECT_EQ(results[i].outcome, expected[i].outcome) << results[i].detail;
        EXPECT_EQ(results[i].http_status, expected[i].status);
        // Searches for a part of the message, so the wording around it may change without breaking
        // the test.
        EXPECT_NE(results[i].detail.find(expected[i].detail), std::string::npos) << results[i].detail;
    }
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/ok.jpg").string()), "picture bytes");
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/中 a.jpg").string()), "zh");
    // The file keeps the name the content uses, `moved.jpg`, not the name the redirect led to;
    // otherwise the address in the content would find nothing.
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/moved.jpg").string()), "after a redirect");
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "uploads/there.jpg").string()), "kept");
    // A failed transfer must not leave a file under its final name, since a rerun would take it
    // for one that has already arrived.
    for (const char* absent : {"uploads/missing.jpg", "uploads/away.jpg", "uploads/slow.jpg",
                               "uploads/big.jpg", "uploads/big-unknown.jpg"})
        EXPECT_FALSE(site.has(absent)) << absent;
    // Temporary files carry `.part-` in their names; the failed transfers must have removed theirs
    // as well.
    for (const auto& entry : fs::recursive_directory_iterator(site.nuvok))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    EXPECT_EQ(site.server.requests("/cms/uploads/there.jpg"), 0);

    // A rerun downloads nothing that arrived.
    const std::vector<FileResult> again = site.download({"/uploads/ok.jpg", "/uploads/moved.jpg"});
    EXPECT_EQ(again[0].outcome, FileOutcome::already_there);
    EXPECT_EQ(again[1].outcome, FileOutcome::already_there);
    // The count covers both runs, so 1 means the second run sent no request.
    EXPECT_EQ(site.server.requests("/cms/uploads/ok.jpg"), 1);
    EXPECT_EQ(site.server.requests("/cms/uploads/real.jpg"), 1);
}

TEST(SiteDownloads, AStopEndsTheTransfersWithoutWritingThem) {
    DownloadSite site;
    // `download` blocks until its transfers end, so the flag has to be raised from another thread;
    // it is atomic because both threads use it at once.
    std::atomic<bool> stop{false};
    // The slow file would take five seconds and time out after 1.5; the stop comes first.
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop = true;
    });
    const std::vector<FileResult> results = site.download({"/uploads/slow.jpg", "/uploads/ok.jpg"}, &stop);
    // The thread refers to the local `stop` and must be joined before the test returns, as
    // destroying a joinable `std::thread` terminates the program. For the same reason no fatal
    // assertion belongs between its start and this line.
    stopper.join();
    EXPECT_EQ(results[0].outcome, FileOutcome::failed);
    EXPECT_EQ(results[0].detail, "已停止");
    EXPECT_FALSE(site.has("uploads/slow.jpg"));
    // `ok.jpg` is listed after the slow file, which ends only with the stop, so it can have
    // arrived only if the transfers overlap.
    EXPECT_EQ(results[1].outcome, FileOutcome::downloaded);  // finished before the stop

    // The flag is still set, so this call has to give up before it sends anything; the request
    // count below confirms it.
    const std::vector<FileResult> none = site.download({"/uploads/big.jpg"}, &stop);
    EXPECT_EQ(none[0].detail, "已停止");
    EXPECT_EQ(site.server.requests("/cms/uploads/big.jpg"), 0);
}

// A site whose pictures lie on a host of their own: each file is asked of the
// host its content named first, then of the other old addresses.
TEST(SiteDownloads, AFileIsFetchedFromTheHostTheContentNamedThenFromTheOtherOldAddresses) {
    DownloadSite site;  // the old site, under /cms
    HttpTestServer pictures;
    pictures.answer("/pic/x.jpg", HttpAnswer(200, "from the picture host"));
    site.server.answer("/cms/pic/y.jpg", HttpAnswer(200, "from the site"));
    std::string error;
    // The picture host is deliberately second. Without a named origin the site under `/cms` would
    // be asked first, so the zero requests checked below show that the name changed the order.
    SiteDownloads downloads(OldAddresses({site.server.base() + "/cms", pictures.base()}), site.nuvok,
                            kTestLimits, error);
    ASSERT_EQ(error, "");
    const std::vector<std::string> named = {pictures.base()};
    // The third argument runs parallel to the addresses: one list of named origins for each file.
    const std::vector<FileResult> results =
        downloads.download({"/pic/x.jpg", "/pic/y.jpg", "/pic/z.jpg"}, nullptr, {named, named, named});
    EXPECT_EQ(results[0].outcome, FileOutcome::downloaded) << results[0].detail;
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "pic/x.jpg").string()), "from the picture host");
    EXPECT_EQ(site.server.requests("/cms/pic/x.jpg"), 0);
    EXPECT_EQ(results[1].outcome, FileOutcome::downloaded) << results[1].detail;
    EXPECT_EQ(ScratchFolder::read((site.nuvok / "pic/y.jpg").string()), "from the site");
    // The picture host was asked first and answered that it has no such file; only then did the
    // site deliver it.
    EXPECT_EQ(pictures.requests("/pic/y.jpg"), 1);
    // Neither has it: both answers are told.
    EXPECT_EQ(results[2].outcome, FileOutcome::failed);
    // The attempts are reported in the order they were made, the named host before the other one.
    EXPECT_NE(results[2].detail.find(pictures.base() + "/pic/z.jpg: HTTP 404; " + site.server.base() +
                                     "/cms/pic/z.jpg: HTTP 404"),
              std::string::npos)
        << results[2].detail;

    // Named nowhere, a file is still found on the second old address.
    fs::remove(site.nuvok / "pic/x.jpg");
    EXPECT_EQ(downloads.download({"/pic/x.jpg"})[0].outcome, FileOutcome::downloaded);
    // This was 0 before. With no origin named, the first old address is asked, fails, and the
    // second one delivers.
    EXPECT_EQ(site.server.requests("/cms/pic/x.jpg"), 1);
}

TEST(SiteDownloads, WithoutAnOldAddressNothingIsFetched) {
    ScratchFolder folder;
    std::string error;
    SiteDownloads downloads(OldAddresses({}), folder.path(), kTestLimits, error);
    // With no address to ask, the outcome is `missing` rather than `failed`, as no transfer was
    // tried.
    const std::vector<FileResult> results = downloads.download({"/uploads/a.jpg"});
    EXPECT_EQ(results[0].outcome, FileOutcome::missing);
}

}  // namespace
}  // namespace dede::site_migration
