#pragma once
// Registers a Qt Test class with the window test program: KV_QTEST(MyTest) after the class.
// Each class runs in turn; the program fails when any of them fails.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace kvtest {
using Factory = std::function<std::unique_ptr<QObject>()>;
std::vector<Factory>& Registry();
struct Registrar {
    explicit Registrar(Factory f) { Registry().push_back(std::move(f)); }
};
} // namespace kvtest

#define KV_QTEST(Class)                                                                            \
    static const kvtest::Registrar kvRegistrar##Class([] {                                        \
        return std::unique_ptr<QObject>(std::make_unique<Class>());                              \
    });
