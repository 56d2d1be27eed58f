// The one QApplication of the page's tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace dede::testing {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so they are static and outlive SetUp().
        static int argc = 1;
        static char name[] = "site_page_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// Initialising this constant registers the environment before the tests run; googletest takes
// ownership and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
}  // namespace dede::testing
