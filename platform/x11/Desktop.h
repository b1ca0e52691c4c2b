#pragma once
// The X11 desktop as a program that pastes into other programs needs it: a key combination
// taken on the whole display, the window that has the keyboard, giving the keyboard back to a
// window and typing keys into it (XTest).
//
// One connection of its own, served by a thread of its own: the program's event loop never waits
// for a window manager to move the keyboard or for the user to let go of a key, and the toolkit's
// own connection is never touched. Calls that answer wait for one round trip to the X server.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct _XDisplay;

namespace x11 {

using TWindow = unsigned long;

// A key combination: one key (an X key symbol) with the modifiers held.
struct TKeys {
    unsigned long KeySym = 0;
    bool Control = false;
    bool Shift = false;
    bool Alt = false;
    bool Super = false;
};

// "Ctrl+Alt+Space", "Ctrl+Shift+V", "Super+F12": modifiers (Ctrl or Control, Shift, Alt, Super
// or Win) and one key as X names it (space, Insert, F12, v...), in any letter case, joined by
// "+". False when a part is unknown or no key is named.
bool ParseKeys(const std::string& text, TKeys& keys);

class TDesktop {
public:
    // A connection to the display that DISPLAY names; null when it cannot be opened.
    static std::unique_ptr<TDesktop> Open();
    ~TDesktop();
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    enum class TGrab {
        Taken,
        // Another program holds the combination.
        Busy,
        // The keyboard has no key for it.
        NoKey,
    };
    // Takes the combination on the whole display, whatever the state of Num Lock and Caps Lock.
    // Each press is told to `pressed` on the desktop's thread, with the window that had the
    // keyboard (0 when none) and the X server's time of the press. One combination at a time.
    TGrab Grab(const TKeys& keys, std::function<void(TWindow active, unsigned long time)> pressed);

    // The window that has the keyboard now: the window manager's active window, or without one
    // the window with the input focus; 0 when none.
    TWindow ActiveWindow();
    // Gives the keyboard to the window: the window manager is asked, as a task bar asks it, so
    // that its rules against windows taking the keyboard do not refuse; without one the focus is
    // set directly. `time` is the X server time of the user's action (0: now).
    void Activate(TWindow window, unsigned long time);
    // Gives the keyboard to the window, waits until it has it and the user has let go of every
    // modifier key, then types the combination in a keyboard layout that has its key. `done` is
    // told on the desktop's thread whether the keys were typed (not when the window never got the
    // keyboard or the display cannot type).
    void Type(TWindow window, const TKeys& keys, std::function<void(bool typed)> done);
    // Whether the display can type keys (the XTest extension is there).
    bool CanType() const { return FCanType; }

private:
    explicit TDesktop(_XDisplay* display);
    void Run();
    // Runs the task on the desktop's thread.
    void Post(std::function<void()> task);
    // Runs it there and waits for its result.
    template <class Result> Result Call(std::function<Result()> task);

    // On the desktop's thread only.
    bool HasWindowManager();
    TWindow ActiveWindowNow();
    bool HasKeyboard(TWindow window);
    void AskToActivate(TWindow window, unsigned long time);
    unsigned ModifierMask(unsigned long keySym);
    bool TypeNow(const TKeys& keys);
    // Grabs or lets go of the combination taken, in every state of the lock keys.
    void TakeGrab(bool grab);

    _XDisplay* FDisplay;
    TWindow FRoot;
    bool FCanType = false;
    int FWake[2] = {-1, -1};
    std::mutex FMutex;
    std::deque<std::function<void()>> FTasks;
    bool FStopping = false;
    // The combination taken: its key and modifiers, and who is told of a press.
    unsigned FGrabbedKeyCode = 0;
    unsigned FGrabbedModifiers = 0;
    std::function<void(TWindow, unsigned long)> FPressed;
    std::thread FThread;
};

} // namespace x11
