// Key combinations as the settings write them, read into X key symbols and modifiers.
#include "x11/Desktop.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

TEST(DesktopKeys, CombinationsFromTheSettings) {
    // Letter case and spaces around the plus do not matter. A letter gives its lower-case symbol
    // even with Shift: Ctrl+Shift+V is XK_v with the shift flag set, not XK_V.
    const struct {
        const char* text;
        unsigned long keySym;
        bool control, shift, alt, super;
    } cases[] = {
        {"Ctrl+Alt+Space", XK_space, true, false, true, false},
        {"Ctrl+V", XK_v, true, false, false, false},
        {"Ctrl+Shift+V", XK_v, true, true, false, false},
        {"control+shift+v", XK_v, true, true, false, false},
        {"Super+F12", XK_F12, false, false, false, true},
        {"Win + insert", XK_Insert, false, false, false, true},
        {"ALT+RETURN", XK_Return, false, false, true, false},
        {"F9", XK_F9, false, false, false, false},
        {"Ctrl+1", XK_1, true, false, false, false},
    };
    for (const auto& c : cases) {
        x11::TKeys keys;
        // A text that is not read ends the test here, as its fields would mean nothing.
        ASSERT_TRUE(x11::ParseKeys(c.text, keys)) << c.text;
        EXPECT_EQ(keys.KeySym, c.keySym) << c.text;
        EXPECT_EQ(keys.Control, c.control) << c.text;
        EXPECT_EQ(keys.Shift, c.shift) << c.text;
        EXPECT_EQ(keys.Alt, c.alt) << c.text;
        EXPECT_EQ(keys.Super, c.super) << c.text;
    }
    // Refused are an empty text, modifiers with no key after them, an unknown key or modifier, and
    // a modifier that follows the key.
    for (const char* text : {"", "Ctrl+", "Ctrl+Alt", "Ctrl+NoSuchKey", "Hyper+V", "V+Ctrl", "+"}) {
        x11::TKeys keys;
        EXPECT_FALSE(x11::ParseKeys(text, keys)) << text;
    }
}
