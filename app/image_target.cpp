#include "app/image_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "render/image_format.h"
#include "util/printable.h"
#include "util/safe_file.h"

namespace {

// The kernel's own limit on a chain of links, which stat reports as ELOOP.
constexpr int maxLinkHops = 40;

enum class Holds { image, otherPicture, somethingElse };

// What a non-empty regular file begins like: an image glimmer writes, a
// picture it does not write, or anything else. A file we cannot read counts
// as something else.
Holds whatItHolds(const char* name) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Holds::somethingElse;
    unsigned char head[imageHeadBytes];
    size_t n = 0;
    for (ssize_t got; n < sizeof head && (got = read(fd, head + n, sizeof head - n)) > 0;)
        n += static_cast<size_t>(got);
    close(fd);
    if (beginsLikeAnImage(head, n)) return Holds::image;
    return beginsLikeAnotherPicture(head, n) ? Holds::otherPicture : Holds::somethingElse;
}

}  // namespace

std::string imageTargetRefusal(const char* sceneName, const char* imageName) {
    if (std::strcmp(imageName, "-") == 0) return "";  // standard output
    if (const std::string system = systemFileSystemOf(imageName); !system.empty()) {
        return "image file refused: " + printable(imageName) + " is not an image file: it belongs to " + system;
    }
    struct stat image;
    if (stat(imageName, &image) != 0) {
        // A loop of links, or a chain too long to follow: writing would
        // replace one of its links.
        if (errno == ELOOP) {
            return "image file refused: its symbolic links loop or chain more than " + std::to_string(maxLinkHops) +
                   " deep, so it is not written: " + printable(imageName);
        }
        return "";
    }
    struct stat scene;
    if (stat(sceneName, &scene) == 0 && sameFile(scene, image)) {
        return "image file refused: it is the scene file itself: " + printable(imageName);
    }
    if (S_ISREG(image.st_mode) && image.st_size > 0) {
        switch (whatItHolds(imageName)) {
        case Holds::image:
            break;
        case Holds::otherPicture:
            return "image file refused: it is a picture glimmer does not write (it writes PPM, PNG, JPEG), so it is "
                   "not overwritten: " +
                   printable(imageName);
        case Holds::somethingElse:
            return "image file refused: it exists and is not an image, so it is not overwritten: " +
                   printable(imageName);
        }
    }
    return "";
}

bool imageIsStandardOutput(const char* imageName) {
    if (std::strcmp(imageName, "-") == 0) return true;
    struct stat image, stream;
    return stat(imageName, &image) == 0 && fstat(STDOUT_FILENO, &stream) == 0 && sameFile(image, stream);
}

const char* imagePath(const char* imageName) { return std::strcmp(imageName, "-") == 0 ? "/dev/stdout" : imageName; }
