// The directory program.
#include "gui/Application.h"
#include "uDB.h"
#include "udmDB.h"
#include "uGlobals.h"

#include <cstdio>

int main(int argc, char** argv) {
    globals::TGlobalsScope settings;
    TApplication app(argc, argv);
    TdmDB dmDB;
    if (!dmDB.Connect())
        return 0;
    AssignDatabase(&dmDB.DB);
    std::printf("kavrel: the directory database %s is open\n", globals::DBPath.c_str());
    return 0;
}
