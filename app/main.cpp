#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/console_reporter.h"
#include "app/image_target.h"
#include "app/preview_window.h"
#include "app/render_session.h"
#include "app/render_thread.h"
#include "app/signals.h"
#include "render/render_state.h"
#include "util/safe_file.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.action != CommandLine::Action::render) {
        // --help, --version or a refusal: its words on standard output, and
        // a status that says whether they got there.
        glimmerConsole().console(commandLine.message);
        std::fputs(commandLine.note.c_str(), stderr);
        return glimmerConsole().checkedStatus(commandLine.exitStatus);
    }
    std::fputs(commandLine.note.c_str(), stderr);
    installInterruptHandlers();
    setReporter(&glimmerConsole());
    // glimmer s.scn out.ppm > out.ppm: the console lines go to standard
    // error, so the image file holds the image alone.
    if (isImageStream(commandLine.imageFile.c_str(), STDOUT_FILENO)) {
        glimmerConsole().moveConsoleToStandardError();
        standardOutputUnused();
    }
    if (!applyCommandLine(commandLine)) return 2;
    // With a window, the render thread alone; in batch mode, every core.
    const bool windowed = displayAvailable();
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    std::string note;
    renderWorkers = renderWorkerCount(std::getenv("GLIMMER_THREADS"), windowed ? 1 : std::max(cores, 1), note);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    if (!windowed) return commandLine.watch ? runRenderSession(true, false) : runBatch();
    startRenderThread(commandLine.watch);
    runPreview(argc, argv, commandLine.watch);
    return runExitStatus();
}
