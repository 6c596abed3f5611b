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
#include "util/printable.h"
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
    // glimmer s.scn - | convert ppm:- …, glimmer s.scn out.ppm > out.ppm: the
    // console lines go to standard error, so the image comes alone (written
    // through the pipe, or replacing the file by its name).
    if (imageIsStandardOutput(commandLine.imageFile.c_str())) {
        glimmerConsole().moveConsoleToStandardError();
        standardOutputUnused();
    }
    // An image that cannot be written is refused before any work, with the
    // line a failed write gives, whatever the picture's size.
    if (const std::string why = writeProblem(imagePath(commandLine.imageFile.c_str())); !why.empty()) {
        reportConsole("error opening file " + printable(commandLine.imageFile));
        reportNote(printable(commandLine.imageFile) + ": " + why);
        return glimmerConsole().checkedStatus(1);
    }
    if (!applyCommandLine(commandLine)) return 2;
    // With a window, the render thread alone; in batch mode, every core.
    // A band of rows is a farm's piece of a picture: no window shows it.
    const bool windowed = displayAvailable() && !commandLine.rows;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    std::string note;
    renderWorkers = renderWorkerCount(std::getenv("GLIMMER_THREADS"), windowed ? 1 : std::max(cores, 1), note);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    if (!windowed) return commandLine.watch ? runRenderSession(true, false) : runBatch();
    startRenderThread(commandLine.watch);
    runPreview(argc, argv, commandLine.watch);
    return runExitStatus();
}
