#include "uDebug.h"

#include "codec/Codec.h"

#include "debug/ThrowHook.h"
#include "uGlobals.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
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

// The program's modules and their debug information, read once and kept: looking a frame up
// is then cheap. Modules loaded later (plugins) are added when a frame lies in one of them.
class TSymbolizer {
public:
    TSymbolizer() : FSession(dwfl_begin(&Callbacks)) { Report(); }
    ~TSymbolizer() {
        if (FSession) dwfl_end(FSession);
    }
    TSymbolizer(const TSymbolizer&) = delete;
    TSymbolizer& operator=(const TSymbolizer&) = delete;

    // "module(function+0xoffset) file:line [0xaddress]", as far as the debug information tells.
    std::string Line(void* frame) {
        const auto address = reinterpret_cast<Dwarf_Addr>(frame);
        // A return address: the call that made the frame is the byte before it.
        const Dwarf_Addr call = address - 1;
        Dwfl_Module* module = FSession ? dwfl_addrmodule(FSession, call) : nullptr;
        if (!module && FSession) {
            Report();
            module = dwfl_addrmodule(FSession, call);
        }
        std::ostringstream line;
        const char* moduleName =
            module ? dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr)
                   : nullptr;
        line << (moduleName ? moduleName : "??");
        GElf_Off offset = 0;
        GElf_Sym symbol;
        const char* name =
            module ? dwfl_module_addrinfo(module, call, &offset, &symbol, nullptr, nullptr, nullptr)
                   : nullptr;
        if (name) line << "(" << Demangled(name) << "+0x" << std::hex << offset + 1 << std::dec
                       << ")";
        if (Dwfl_Line* source = module ? dwfl_module_getsrc(module, call) : nullptr) {
            int number = 0;
            if (const char* file =
                    dwfl_lineinfo(source, nullptr, &number, nullptr, nullptr, nullptr)) {
                // Compilers given relative paths (as ccache hands them on) record the folder
                // they ran in beside them.
                std::filesystem::path path(file);
                if (const char* folder = dwfl_line_comp_dir(source); folder && path.is_relative())
                    path = (std::filesystem::path(folder) / path).lexically_normal();
                line << " " << path.string() << ":" << number;
            }
        }
        line << " [0x" << std::hex << address << "]";
        return line.str();
    }

private:
    static std::string Demangled(const char* name) {
        int status = -1;
        char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        std::string text = status == 0 && plain ? plain : name;
        std::free(plain);
        return text;
    }
    void Report() {
        if (!FSession) return;
        dwfl_report_begin(FSession);
        dwfl_linux_proc_report(FSession, getpid());
        dwfl_report_end(FSession, nullptr, nullptr);
    }

    // Split debug files are looked for where Debian puts them (by build id).
    static inline char* DebugInfoPath = nullptr;
    static inline const Dwfl_Callbacks Callbacks = {
        dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &DebugInfoPath};
    Dwfl* FSession;
};

// The stack listing of the calling thread's last raise, one line per frame.
std::vector<std::string> StackListing() {
    void* frames[MaxFrames];
    const int count = throwhook::LastStack(frames, MaxFrames);
    std::vector<std::string> lines;
    if (count == 0) return lines;
    // Threads may raise at once; the session is one.
    static std::mutex lock;
    const std::lock_guard guard(lock);
    static TSymbolizer symbolizer;
    for (int i = 0; i < count; ++i)
        lines.push_back(symbolizer.Line(frames[i]));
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

bool SaveScreenShot(const std::string& fileName) {
    if (!ForceFolderOf(fileName)) return false;
    // Screens belong to the application's thread; before the application object exists and
    // while it goes away there is no screen to take.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown() || !qobject_cast<const QGuiApplication*>(app) ||
        QThread::currentThread() != app->thread())
        return true;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return true;
    const QImage picture = screen->grabWindow(0).toImage();
    QImageWriter writer(QFile::decodeName(fileName.c_str()), "png");
    // Quality 0 is zlib's strongest level; Qt's own "compression" setting of 9 would store the
    // picture uncompressed.
    writer.setQuality(0);
    return writer.write(picture);
}

namespace {

// Whether the program's own code is on the stack of the calling thread's last raise. A library's
// worker thread (the database engine's throw and catch as their way of working) has none of it:
// what it raises is the library's business, not the program's.
bool RaisedThroughTheProgram() {
    void* frames[MaxFrames];
    const int count = throwhook::LastStack(frames, MaxFrames);
    Dl_info own{};
    if (count == 0 || !dladdr(reinterpret_cast<void*>(&LogException), &own)) return true;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) && info.dli_fbase == own.dli_fbase) return true;
    }
    return false;
}

} // namespace

void LogException() {
    if (!RaisedThroughTheProgram()) return;
    const std::string base = ExceptionLogPath + Stamp();
    // A burst of raises (a lost connection met by every step of a shutdown) keeps the first of
    // each second, which tells the cause: the others would only repaint its picture, at the
    // cost of seconds the program may not have.
    std::error_code exists;
    if (std::filesystem::exists(base + ".log", exists)) return;
    bool whole = SaveScreenShot(base + ".png");
    const std::vector<std::string> lines = StackListing();
    if (!ForceFolderOf(base)) return;
    if (whole) {
        std::ofstream log(base + ".log", std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            log << codec::ToWin1251Lossy(line) << "\r\n";
        log.flush();
        whole = log.good();
    }
    // A full disk leaves no empty or cut pair behind: half a report tells nothing.
    if (!whole) {
        std::error_code ec;
        for (const char* extension : {".png", ".log"})
            std::filesystem::remove(base + extension, ec);
        return;
    }
    PruneLogFolder();
}
