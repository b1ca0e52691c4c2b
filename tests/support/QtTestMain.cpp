/*
 * Builds, runs and destroys the registered tests one after another under a single application
 * object.
 */
#include "QtTestMain.h"

#include "gui/Application.h"

#include <QTest>

namespace kvtest {
std::vector<Factory>& Registry() {
    // Made on first use, so registrars in other source files can add to it during static
    // initialization.
    static std::vector<Factory> registry;
    return registry;
}
} // namespace kvtest

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    int failed = 0;
    for (const auto& factory : kvtest::Registry()) {
        const std::unique_ptr<QObject> test = factory();
        failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
}
