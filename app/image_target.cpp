#include "app/image_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "render/image_format.h"
#include "util/printable.h"
#include "util/safe_file.h"

namespace {

// The kernel's own limit on a chain of links, which stat reports as ELOOP.
constexpr int maxLinkHops = 40;

// Whether a non-empty regular file begins like an image. A file we cannot
// read counts as not an image.
bool holdsAnImage(const char* name) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    unsigned char head[imageHeadBytes];
    size_t n = 0;
    for (ssize_t got; n < sizeof head && (got = read(fd, head + n, sizeof head - n)) > 0;)
        n += static_cast<size_t>(got);
    close(fd);
    return beginsLikeAnImage(head, n);
}

}  // namespace

std::string imageTargetRefusal(const char* sceneName, const char* imageName) {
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
    if (S_ISREG(image.st_mode) && image.st_size > 0 && !holdsAnImage(imageName)) {
        return "image file refused: it exists and is not an image, so it is not overwritten: " + printable(imageName);
    }
    return "";
}

bool isImageStream(const char* fileName, int fd) {
    struct stat image, stream;
    return stat(fileName, &image) == 0 && S_ISREG(image.st_mode) && fstat(fd, &stream) == 0 && sameFile(image, stream);
}
