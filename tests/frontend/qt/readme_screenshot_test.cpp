// The main frame as the README shows it: the sample's customers in their
// maintenance screen, filled by the order entry of make demo. The picture
// is the frame at the screen's first wait; with QUO_SCREENSHOT set it is
// written there (the README's picture is made so, see README.md).
#include <QImage>

#include "base/textwin/key_queue.h"
#include "data/access/odbc.h"
#include "frontend/qt/main_frame.h"
#include "hosted_fixture.h"

namespace quo::testing {
namespace {

const fs::path sample = fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "demo";

class ReadmeScreenshot : public HostedRun {
protected:
    // The sample's dictionary, made by its script in the scratch
    // installation's database as make demo makes it.
    void make_dictionary()
    {
        fs::create_directories(root_ / "data");
        const std::string make = "sqlite3 '" + (root_ / "data" / "quolan.db").string() + "' < '" +
                                 (sample / "dictionary.sql").string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        extra_env_ = {"QUODICT=" + (root_ / "dict").string() + "/"};
    }
    // A program of the sample compiled against its dictionary in the
    // scratch directory.
    void copy_sample(const std::string& name)
    {
        fs::copy_file(sample / (name + ".spl"), root_ / (name + ".spl"), fs::copy_options::overwrite_existing);
        std::string out;
        ASSERT_EQ(run({"-l", name + ".spl"}, out), 0) << out;
    }
};

}  // namespace

TEST_F(ReadmeScreenshot, TheMainFrameWithTheCustomersMaintenanceScreen)
{
    if (find_sqlite_driver().empty())
        GTEST_SKIP() << "no SQLite ODBC driver";
    make_dictionary();
    copy_sample("orders");
    copy_sample("customers");
    fs::create_symlink(fs::path(bin_) / "quospl", root_ / "bin" / "quospl");
    std::string out;
    ASSERT_EQ(run_program("quospl", {"-b", "orders"}, out), 0) << out;
    QImage picture;
    gui().at_wait = [&picture](const char*) {
        if (picture.isNull())
            picture = gui().main_frame->grab().toImage();
        put_key(key::escape, 0);
    };
    run_hosted({"customers"}, screens_engine);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 800);
    EXPECT_GE(picture.height(), 480);
    if (const char* path = std::getenv("QUO_SCREENSHOT")) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(path), "PNG")) << path;
    }
}

}  // namespace quo::testing
