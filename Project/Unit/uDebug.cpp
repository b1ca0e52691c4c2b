#include "uDebug.h"

#include "debug/ThrowHook.h"
#include "uGlobals.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cxxabi.h>
#include <execinfo.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

std::string ExceptionLogPath;

namespace {

constexpr int MaxFrames = 128;

// Local date and time as "yyyy.mm.dd-hh.nn.ss".
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y.%m.%d-%H.%M.%S", &local);
    return text;
}

// Whether the folder of `fileName` exists or could be made (with every missing parent).
bool ForceFolderOf(const std::string& fileName) {
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

// One frame as glibc writes it, "module(symbol+offset) [address]", with the symbol demangled so
// that support staff can read it.
std::string FrameLine(const char* raw) {
    std::string line(raw);
    const auto open = line.find('(');
    const auto plus = line.find('+', open);
    const auto close = line.find(')', open);
    if (open == std::string::npos || plus == std::string::npos || close == std::string::npos ||
        plus > close || plus == open + 1)
        return line;
    int status = -1;
    char* name = abi::__cxa_demangle(line.substr(open + 1, plus - open - 1).c_str(), nullptr,
                                     nullptr, &status);
    if (status == 0 && name) line.replace(open + 1, plus - open - 1, name);
    std::free(name);
    return line;
}

// The stack listing of the calling thread's last raise, one line per frame.
std::vector<std::string> StackListing() {
    void* frames[MaxFrames];
    const int count = throwhook::LastStack(frames, MaxFrames);
    std::vector<std::string> lines;
    if (count == 0) return lines;
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(FrameLine(symbols[i]));
    std::free(symbols);
    return lines;
}

// Whether a file name is "yyyy.mm.dd-hh.nn.ss" followed by `extension`: a file of the log.
bool IsLogFile(const std::string& name, const std::string& extension) {
    const std::string pattern = "dddd.dd.dd-dd.dd.dd";
    if (name.size() != pattern.size() + extension.size() || !name.ends_with(extension))
        return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i]))
                              : name[i] != pattern[i])
            return false;
    return true;
}

// Removes all but the newest KeptExceptionPairs pairs; the stamps sort by time.
void PruneLogFolder() {
    std::set<std::string> stamps;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ExceptionLogPath, ec)) {
        const std::string name = entry.path().filename().string();
        for (const char* extension : {".png", ".log"})
            if (IsLogFile(name, extension)) stamps.insert(name.substr(0, name.size() - 4));
    }
    while (stamps.size() > KeptExceptionPairs) {
        for (const char* extension : {".png", ".log"})
            std::filesystem::remove(ExceptionLogPath + *stamps.begin() + extension, ec);
        stamps.erase(stamps.begin());
    }
}

} // namespace

void InitLogFolder() {
    if (!ExceptionLogPath.empty()) return;
    // The paths unit has chosen the folder for the layout; before its start-up (a test), the
    // portable layout's folder beside the executable.
    ExceptionLogPath = !globals::LogPath.empty()
                           ? globals::LogPath
                           : std::filesystem::path(globals::ExecutablePath()).parent_path().string() +
                                 "/Logs/Exceptions/";
}

void InitExceptionLog() {
    InitLogFolder();
    throwhook::SetNotifier(&LogException);
}

void DoneExceptionLog() {
    throwhook::SetNotifier(nullptr);
    ExceptionLogPath.clear();
}

void SaveScreenShot(const std::string& fileName) {
    if (!ForceFolderOf(fileName)) return;
    // Screens belong to the application's thread; before the application object exists and
    // while it goes away there is no screen to take.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown() || !qobject_cast<const QGuiApplication*>(app) ||
        QThread::currentThread() != app->thread())
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QImage picture = screen->grabWindow(0).toImage();
    QImageWriter writer(QFile::decodeName(fileName.c_str()), "png");
    // Quality 0 is zlib's strongest level; Qt's own "compression" setting of 9 would store the
    // picture uncompressed.
    writer.setQuality(0);
    writer.write(picture);
}

void LogException() {
    const std::string base = ExceptionLogPath + Stamp();
    SaveScreenShot(base + ".png");
    const std::vector<std::string> lines = StackListing();
    if (!ForceFolderOf(base)) return;
    {
        std::ofstream log(base + ".log", std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            log << line << "\r\n";
    }
    PruneLogFolder();
}
