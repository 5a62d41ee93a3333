// Program entry: tables, console, settings, then the command loop until "quit" or the end of input.
#include "frontend/Startup.h"
#include "frontend/UnitOutput.h"

int main() {
    InitEngineTables();
    InitConsole();
    ReadSettings();
    MainLoop();
    return 0;
}
