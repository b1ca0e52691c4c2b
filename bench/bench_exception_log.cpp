// What a throw costs: through the idle hook (log not started), and with the log writing its
// pair (a screen picture at the strongest PNG compression and the stack listing). The screen is
// the display's own when DISPLAY is set, otherwise the offscreen one (800 x 800); a text window
// fills it so that the picture is not a blank one.
#include "uDebug.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

[[gnu::noinline]] void ThrowAndCatch() {
    try {
        throw std::runtime_error("benchmark");
    } catch (const std::runtime_error&) {
    }
}

void ThrowWithoutLog(benchmark::State& state) {
    DoneExceptionLog();
    for (auto _ : state)
        ThrowAndCatch();
}

void ThrowWithLog(benchmark::State& state) {
    QTemporaryDir dir;
    ExceptionLogPath = dir.path().toStdString() + "/Logs/Exceptions/";
    InitExceptionLog();
    for (auto _ : state)
        ThrowAndCatch();
    DoneExceptionLog();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    state.SetLabel(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
}

} // namespace

BENCHMARK(ThrowWithoutLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(ThrowWithLog)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextEdit text;
    QString page;
    for (int i = 0; i < 300; ++i)
        page += QStringLiteral("Строка %1 текста, который закрывает экран перед снимком. ").arg(i);
    text.setPlainText(page);
    text.showMaximized();
    QApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
