#pragma once
// Folders only this user may enter, for files that another user of the computer must never
// reach or replace: the embedded engine's lock files and the quick paste's socket. On a shared
// computer anyone may make a folder in /tmp under the name the program will use, or put a link
// there; whatever is found under that name is checked as it is, never through a link, and a
// folder that fails is refused rather than used.
#include <string>

namespace privatefolder {

enum class TProblem {
    None,
    // Nothing was there and the folder could not be made.
    NotMade,
    // A file, a socket or the like where the folder should be.
    NotFolder,
    // A symbolic link where the folder should be.
    Link,
    // Another user's folder.
    OtherOwner,
    // The group or other users have rights on it.
    OpenToOthers,
    // The user's own, but without the user's own full rights on it.
    NoAccess,
    // It lies in a folder where others could rename it and put one of theirs in its place.
    OpenParent,
};

struct TCheck {
    // The folder found wanting (for OpenParent the folder that holds it).
    std::string Path;
    TProblem Problem = TProblem::None;
    bool Ok() const { return Problem == TProblem::None; }
};

// Checks what is at `path`: a folder itself (a link is never followed), the user's own, with
// every right of the user's and none of anyone else's.
TCheck Check(const std::string& path);

// Makes `path` with mode 0700 when nothing is there, then checks the folder found there as Check
// does, and that the folder holding it keeps others from swapping it.
TCheck Make(const std::string& path);

// XDG_RUNTIME_DIR when it is set and passes Check; empty otherwise.
std::string RuntimeFolder();

// The folder for temporary files: TMPDIR when set, else /tmp.
std::string TempFolder();

// Why the folder is refused, as a sentence for the user (UTF-8, Russian).
std::string Describe(TProblem problem);

} // namespace privatefolder
