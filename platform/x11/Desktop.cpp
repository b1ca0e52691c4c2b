#include "Desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <future>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace x11 {

namespace {

// Errors of our own connection are looked at where they may come (a grab that another program
// holds); those of the toolkit's connection go to the handler it installed.
std::atomic<Display*> ErrorDisplay{nullptr};
std::atomic<int> LastError{0};
XErrorHandler ToolkitHandler = nullptr;
std::once_flag HandlerInstalled;

int OnError(Display* display, XErrorEvent* error) {
    if (display == ErrorDisplay.load()) {
        LastError = error->error_code;
        return 0;
    }
    return ToolkitHandler ? ToolkitHandler(display, error) : 0;
}

// How long the keyboard may take to reach a window, and the user to let go of the modifiers.
constexpr auto WaitLimit = std::chrono::milliseconds(1000);
constexpr auto WaitStep = std::chrono::milliseconds(10);

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The window manager and the user answer in their own time: the check is repeated until it
// holds or the time is up.
template <class Check> bool WaitFor(Check check) {
    const auto until = std::chrono::steady_clock::now() + WaitLimit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(WaitStep);
    }
}

} // namespace

bool ParseKeys(const std::string& text, TKeys& keys) {
    keys = {};
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('+', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        while (!part.empty() && part.front() == ' ')
            part.erase(part.begin());
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        const std::string lower = Lower(part);
        const bool last = end == text.size();
        if (!last && (lower == "ctrl" || lower == "control"))
            keys.Control = true;
        else if (!last && lower == "shift")
            keys.Shift = true;
        else if (!last && lower == "alt")
            keys.Alt = true;
        else if (!last && (lower == "super" || lower == "win"))
            keys.Super = true;
        else if (!last || part.empty())
            return false;
        else {
            // X names most keys in one letter case ("space", "Insert", "F12"): the name as
            // written, then in lower case, then capitalised.
            std::string capitalised = lower;
            capitalised[0] = char(std::toupper(static_cast<unsigned char>(capitalised[0])));
            KeySym sym = NoSymbol;
            for (const std::string& name : {part, lower, capitalised})
                if (sym == NoSymbol) sym = XStringToKeysym(name.c_str());
            if (sym == NoSymbol) return false;
            // A letter is the key that types it; Shift is a modifier of its own.
            KeySym lowerSym = sym;
            KeySym upperSym = sym;
            XConvertCase(sym, &lowerSym, &upperSym);
            keys.KeySym = lowerSym;
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::unique_ptr<TDesktop> TDesktop::Open() {
    std::call_once(HandlerInstalled, [] { ToolkitHandler = XSetErrorHandler(OnError); });
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::unique_ptr<TDesktop>(new TDesktop(display));
}

TDesktop::TDesktop(Display* display) : FDisplay(display), FRoot(XDefaultRootWindow(display)) {
    int event = 0, error = 0, major = 0, minor = 0;
    FCanType = XTestQueryExtension(FDisplay, &event, &error, &major, &minor);
    ErrorDisplay = FDisplay;
    if (pipe(FWake) != 0) FWake[0] = FWake[1] = -1;
    FThread = std::thread([this] { Run(); });
}

TDesktop::~TDesktop() {
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    if (FWake[1] >= 0) (void)!write(FWake[1], "x", 1);
    FThread.join();
    if (ErrorDisplay.load() == FDisplay) ErrorDisplay = nullptr;
    XCloseDisplay(FDisplay);
    for (const int fd : FWake)
        if (fd >= 0) close(fd);
}

void TDesktop::Post(std::function<void()> task) {
    {
        const std::lock_guard lock(FMutex);
        FTasks.push_back(std::move(task));
    }
    if (FWake[1] >= 0) (void)!write(FWake[1], "x", 1);
}

template <class Result> Result TDesktop::Call(std::function<Result()> task) {
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    Post([promise, task = std::move(task)] { promise->set_value(task()); });
    return answer.get();
}

void TDesktop::Run() {
    const int connection = XConnectionNumber(FDisplay);
    for (;;) {
        while (XPending(FDisplay) > 0) {
            XEvent event;
            XNextEvent(FDisplay, &event);
            if (event.type == KeyPress && event.xkey.keycode == FGrabbedKeyCode && FPressed)
                FPressed(ActiveWindowNow(), event.xkey.time);
        }
        std::deque<std::function<void()>> tasks;
        {
            const std::lock_guard lock(FMutex);
            if (FStopping) return;
            tasks.swap(FTasks);
        }
        for (auto& task : tasks)
            task();
        // A task's answers may have brought events along: they are read before waiting.
        if (!tasks.empty()) continue;
        pollfd wait[2] = {{connection, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        if (poll(wait, FWake[0] >= 0 ? 2 : 1, -1) > 0 && (wait[1].revents & POLLIN)) {
            char drained[64];
            (void)!read(FWake[0], drained, sizeof drained);
        }
    }
}

// ---- On the desktop's thread ----

bool TDesktop::HasWindowManager() {
    const Atom check = XInternAtom(FDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(FDisplay, FRoot, check, 0, 1, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data) == Success &&
                     count == 1;
    if (data) XFree(data);
    return has;
}

TWindow TDesktop::ActiveWindowNow() {
    if (HasWindowManager()) {
        const Atom active = XInternAtom(FDisplay, "_NET_ACTIVE_WINDOW", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        TWindow window = 0;
        if (XGetWindowProperty(FDisplay, FRoot, active, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data && count == 1 && format == 32)
            window = TWindow(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return window;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FDisplay, &focus, &revert);
    // None and PointerRoot name no window.
    return focus > PointerRoot ? focus : 0;
}

bool TDesktop::HasKeyboard(TWindow window) {
    XSync(FDisplay, False);
    if (HasWindowManager()) return ActiveWindowNow() == window;
    // Without a window manager the focus may rest on a window inside it.
    for (Window at = ActiveWindowNow(); at != 0 && at != FRoot;) {
        if (at == window) return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(FDisplay, at, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        at = parent;
    }
    return false;
}

void TDesktop::AskToActivate(TWindow window, unsigned long time) {
    if (window == 0) return;
    if (HasWindowManager()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(FDisplay, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        // Source 2: a pager or task bar, on the user's behalf.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = long(time);
        XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        XRaiseWindow(FDisplay, window);
        XSetInputFocus(FDisplay, window, RevertToParent, time);
    }
    XFlush(FDisplay);
}

unsigned TDesktop::ModifierMask(unsigned long keySym) {
    // The modifier that a key of this symbol sets (Alt, Super and Num Lock move between
    // keyboards).
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(FDisplay);
    if (!map) return 0;
    for (int modifier = 0; modifier < 8 && !mask; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
            if (code != 0 && XkbKeycodeToKeysym(FDisplay, code, 0, 0) == keySym) {
                mask = 1u << modifier;
                break;
            }
        }
    XFreeModifiermap(map);
    return mask;
}

void TDesktop::TakeGrab(bool grab) {
    const unsigned numLock = ModifierMask(XK_Num_Lock);
    for (const unsigned locks : {0u, unsigned(LockMask), numLock, numLock | LockMask}) {
        if (grab)
            XGrabKey(FDisplay, int(FGrabbedKeyCode), FGrabbedModifiers | locks, FRoot, False,
                     GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(FDisplay, int(FGrabbedKeyCode), FGrabbedModifiers | locks, FRoot);
    }
}

bool TDesktop::TypeNow(const TKeys& keys) {
    // The key of the symbol, in the layout that has it, the current one first: in a Russian
    // layout the key of V types a Cyrillic letter, and a program that reads symbols would not
    // paste.
    XkbStateRec state{};
    XkbGetState(FDisplay, XkbUseCoreKbd, &state);
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(FDisplay, &minCode, &maxCode);
    KeyCode key = 0;
    int group = state.group;
    for (int g = 0; g < 4 && key == 0; ++g) {
        const int tried = (state.group + g) % 4;
        for (int code = minCode; code <= maxCode && key == 0; ++code)
            if (XkbKeycodeToKeysym(FDisplay, KeyCode(code), tried, 0) == keys.KeySym) {
                key = KeyCode(code);
                group = tried;
            }
    }
    if (key == 0) return false;

    // The user's own modifiers would join ours (Shift of Shift+Enter makes Ctrl+V Ctrl+Shift+V):
    // wait for them to be let go of, and let go of them for the user when that takes too long.
    std::vector<KeyCode> modifierKeys;
    if (XModifierKeymap* map = XGetModifierMapping(FDisplay)) {
        for (int i = 0; i < 8 * map->max_keypermod; ++i)
            if (map->modifiermap[i] != 0 && i / map->max_keypermod != 1 /* Lock */)
                modifierKeys.push_back(map->modifiermap[i]);
        XFreeModifiermap(map);
    }
    const auto held = [&] {
        char down[32];
        XQueryKeymap(FDisplay, down);
        std::vector<KeyCode> keysDown;
        for (const KeyCode code : modifierKeys)
            if (down[code / 8] & (1 << (code % 8))) keysDown.push_back(code);
        return keysDown;
    };
    WaitFor([&] { return held().empty(); });
    for (const KeyCode code : held())
        XTestFakeKeyEvent(FDisplay, code, False, CurrentTime);

    std::vector<KeyCode> modifiers;
    const auto add = [&](bool wanted, KeySym sym) {
        const KeyCode code = XKeysymToKeycode(FDisplay, sym);
        if (wanted && code != 0) modifiers.push_back(code);
    };
    add(keys.Control, XK_Control_L);
    add(keys.Shift, XK_Shift_L);
    add(keys.Alt, XK_Alt_L);
    add(keys.Super, XK_Super_L);
    if (group != state.group) {
        XkbLockGroup(FDisplay, XkbUseCoreKbd, unsigned(group));
        XSync(FDisplay, False);
    }
    for (const KeyCode code : modifiers)
        XTestFakeKeyEvent(FDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, key, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, key, False, CurrentTime);
    for (auto code = modifiers.rbegin(); code != modifiers.rend(); ++code)
        XTestFakeKeyEvent(FDisplay, *code, False, CurrentTime);
    XSync(FDisplay, False);
    if (group != state.group) {
        XkbLockGroup(FDisplay, XkbUseCoreKbd, unsigned(state.group));
        XSync(FDisplay, False);
    }
    return true;
}

// ---- Asked from any thread ----

TDesktop::TGrab TDesktop::Grab(const TKeys& keys,
                               std::function<void(TWindow, unsigned long)> pressed) {
    return Call<TGrab>([this, keys, pressed = std::move(pressed)]() mutable {
        if (FGrabbedKeyCode != 0) {
            TakeGrab(false);
            FGrabbedKeyCode = 0;
            FPressed = nullptr;
        }
        const KeyCode code = XKeysymToKeycode(FDisplay, keys.KeySym);
        if (code == 0) return TGrab::NoKey;
        FGrabbedKeyCode = code;
        FGrabbedModifiers =
            (keys.Control ? unsigned(ControlMask) : 0u) | (keys.Shift ? unsigned(ShiftMask) : 0u) |
            (keys.Alt ? ModifierMask(XK_Alt_L) : 0u) | (keys.Super ? ModifierMask(XK_Super_L) : 0u);
        XSync(FDisplay, False);
        LastError = 0;
        TakeGrab(true);
        XSync(FDisplay, False);
        if (LastError == BadAccess) {
            TakeGrab(false);
            XSync(FDisplay, False);
            FGrabbedKeyCode = 0;
            return TGrab::Busy;
        }
        FPressed = std::move(pressed);
        return TGrab::Taken;
    });
}

TWindow TDesktop::ActiveWindow() {
    return Call<TWindow>([this] { return ActiveWindowNow(); });
}

void TDesktop::Activate(TWindow window, unsigned long time) {
    Post([this, window, time] {
        // A window shown just now through another connection may not be mapped yet, and a window
        // manager does not activate what it does not manage.
        WaitFor([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(FDisplay, window, &attributes) &&
                   attributes.map_state == IsViewable;
        });
        AskToActivate(window, time);
    });
}

void TDesktop::Type(TWindow window, const TKeys& keys, std::function<void(bool)> done) {
    Post([this, window, keys, done = std::move(done)] {
        bool typed = false;
        if (FCanType && window != 0) {
            AskToActivate(window, CurrentTime);
            typed = WaitFor([&] { return HasKeyboard(window); }) && TypeNow(keys);
        }
        if (done) done(typed);
    });
}

} // namespace x11
