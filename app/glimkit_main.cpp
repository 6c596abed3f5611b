// glimkit: turns models into scene statements and works out cameras.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/image_file.h"
#include "kit/glimkit.h"
#include "scene/printable.h"

int main(int argc, char** argv) {
    const KitRun run = runKit(std::vector<std::string>(argv + 1, argv + argc));
    std::fputs(run.errors.c_str(), stderr);
    if (run.status != 0 || run.outputFile.empty()) {
        std::fputs(run.out.c_str(), stdout);
        return run.status;
    }
    // A user's file is never overwritten: only a new or empty one is written.
    struct stat info;
    const char* name = run.outputFile.c_str();
    if (stat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        std::fprintf(stderr, "glimkit: %s exists and is not empty; not overwritten\n", printable(name).c_str());
        return 2;
    }
    return writeImageFile(name, run.out) ? 0 : 1;
}
