// One application for the whole test process, on the offscreen platform
// with a screen of 1280 x 1024 unless the run names another platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {
class qt_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string screen = std::string(QUO_SOURCE_DIR) + "/tests/frontend/qt/offscreen_screen.json";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).c_str(), 0);
        // Qt keeps a runtime directory; one of the build's own, private.
        const std::string runtime = std::string(QUO_BINARY_DIR) + "/qt-runtime";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        static int argc = 1;
        static char name[] = "test_frontend_qt";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    void TearDown() override
    {
        delete app;
        app = nullptr;
    }
    QApplication* app = nullptr;
};
const auto* registered = ::testing::AddGlobalTestEnvironment(new qt_environment);
}  // namespace
