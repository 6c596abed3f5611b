#include <cstdio>

#include "app/command_line.h"
#include "app/preview_window.h"
#include "app/render_thread.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.action != CommandLine::Action::render) {
        std::fputs(commandLine.message.c_str(), stdout);
        return commandLine.exitStatus;
    }
    installInterruptHandlers();
    applyCommandLine(commandLine);
    if (!displayAvailable()) return runBatch();
    startRenderThread();
    runPreview(argc, argv);
    return runExitStatus();
}
