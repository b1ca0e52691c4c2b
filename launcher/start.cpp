// The launcher: shows the product's title screen and starts the product program.
#include "gui/Application.h"
#include "uGlobals.h"
#include "ufStart.h"

int main(int argc, char** argv) {
    globals::TGlobalsScope settings;
    TApplication app(argc, argv);
    TfStart fStart;
    fStart.show();
    return app.exec();
}
