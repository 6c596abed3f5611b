// Never lose a file, round two: each case is a way an earlier run lost or
// spoiled a user's file, run end to end against the real program, as root
// and (through setpriv) as an ordinary user.
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "program_runner.h"
#include "test_support.h"

namespace {

const std::string earlier = "P3\n1 1\n255\n1 2 3\n";

class FileSafetyTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        runCommand("chmod 755 " + dir_);
        writeFile(dir_ + "/scene.scn", smallScene());
    }
    void TearDown() override {
        if (!mounted_.empty()) runCommand("umount " + mounted_ + " 2>/dev/null");
    }
    // Runs a shell command in the test's folder with glimmer as $G, batch mode.
    CommandResult sh(const std::string& command) {
        return runCommand("cd " + dir_ + " && export G=" + glimmerPath() + " && unset DISPLAY && " + command);
    }
    std::string file(const std::string& name) { return readFile(dir_ + "/" + name); }
    bool isImage(const std::string& name) {
        Image image;
        return parsePlainPPM(file(name), image) && image.width == 8;
    }
    int temporaries() { return std::stoi(sh("ls -A | grep -c glimmer- || true").output); }
    std::string dir_;
    std::string mounted_;
};

TEST_F(FileSafetyTest, PipesSignalsAndLimits) {
    // A closed standard output: the work goes on and the image is written.
    CommandResult r = sh("bash -c '$G 8 scene.scn piped.ppm 2>/dev/null | head -1; echo \"${PIPESTATUS[0]}\"'");
    EXPECT_EQ(r.output, "Raytracing from file scene.scn into piped.ppm at [8x8]\n0\n");
    EXPECT_TRUE(isImage("piped.ppm"));

    // Standard output redirected into the image: the lines go to standard
    // error and the file holds the image alone.
    r = sh("$G 8 scene.scn self.ppm > self.ppm 2>lines.txt; echo $?");
    EXPECT_EQ(r.output, "0\n");
    EXPECT_TRUE(isImage("self.ppm")) << file("self.ppm").substr(0, 80);
    EXPECT_NE(file("lines.txt").find("[exiting thread]"), std::string::npos);

    // A file-size limit fails the write with a message, status 1, and the
    // earlier image whole.
    writeFile(dir_ + "/limited.ppm", earlier);
    r = sh("bash -c 'ulimit -f 4; $G 60 scene.scn limited.ppm >/dev/null 2>limit.txt; echo $?'");
    EXPECT_EQ(r.output, "1\n");
    EXPECT_EQ(file("limited.ppm"), earlier);
    EXPECT_NE(file("limit.txt").find("File too large"), std::string::npos) << file("limit.txt");
    EXPECT_EQ(temporaries(), 0);

    EXPECT_EQ(temporaries(), 0);

    // Every signal that ends the process removes the temporary file first:
    // each is sent while the new image is being written (its writes slowed
    // from outside).
    const std::pair<std::string, int> signals[] = {
        {"QUIT", SIGQUIT}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM}, {"HUP", SIGHUP}};
    for (const auto& [signal, number] : signals) {
        SCOPED_TRACE(signal);
        writeFile(dir_ + "/out.ppm", earlier);
        BackgroundGlimmer glimmer(dir_);
        ASSERT_TRUE(glimmer.start("40 scene.scn out.ppm", "env -u DISPLAY " + slowWritesEnvironment(100)));
        ASSERT_TRUE(waitUntil([&] { return temporaries() == 1; }, 60)) << glimmer.errors();
        glimmer.signal(signal);
        EXPECT_EQ(glimmer.awaitStatus(), 128 + number);
        EXPECT_EQ(file("out.ppm"), earlier);
        EXPECT_EQ(temporaries(), 0);
    }
}

TEST_F(FileSafetyTest, WhatIsNeverReplaced) {
    struct Case {
        const char* name;
        std::string setUp;  // shell commands run first
        std::string args;   // glimmer's arguments
        int status;
        std::string output;  // a part of standard output
        std::string kept;    // a file that keeps its bytes
    };
    const Case cases[] = {
        {"a link loop", "ln -s lb la && ln -s la lb", "8 scene.scn la", 2,
         "image file refused: its symbolic links loop or chain more than 40 deep, so it is not written: la\n", ""},
        {"a chain of 41 links",
         ": >end.ppm; prev=end.ppm; for i in $(seq 41); do "
         "ln -s $prev l$i; prev=l$i; done",
         "8 scene.scn l41", 2, "its symbolic links loop or chain more than 40 deep", "end.ppm"},
        {"a mistyped scene name", "printf 'P3\\n1 1\\n255\\n1 2 3\\n' >keep.ppm", "8 cmop.scn keep.ppm", 1,
         "error opening file cmop.scn\n", "keep.ppm"},
        {"a text that begins like P1", "echo 'P1 priorities for the week' >todo.txt", "8 scene.scn todo.txt", 2,
         "it exists and is not an image", "todo.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sh(c.setUp);
        const std::string before = c.kept.empty() ? "" : file(c.kept);
        const CommandResult r = sh("$G " + c.args + " 2>stderr.txt");
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
        if (!c.kept.empty()) {
            EXPECT_EQ(file(c.kept), before);
        }
    }
    EXPECT_EQ(sh("test -L la && test -L lb && test -L l1 && test -L l40").status, 0);
    // A header with comments and sizes is an image; where no file existed,
    // a missing scene still writes the (black) image.
    writeFile(dir_ + "/commented.ppm", "P3\n# made by hand\n2 1\n255\n0 0 0 0 0 0\n");
    EXPECT_EQ(sh("$G 8 scene.scn commented.ppm >/dev/null 2>&1").status, 0);
    EXPECT_EQ(sh("$G 8 missing.scn new.ppm >/dev/null 2>&1").status, 1);
    EXPECT_TRUE(isImage("new.ppm"));
}

TEST_F(FileSafetyTest, OwnersAndPermissions) {
    if (geteuid() != 0 || !haveProgram("setpriv")) GTEST_SKIP() << "needs root and setpriv";
    const std::string user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    sh("chmod 777 . && chown 65534:65534 scene.scn");
    // As an ordinary user, a read-only image is not replaced.
    writeFile(dir_ + "/readonly.ppm", earlier);
    sh("chown 65534:65534 readonly.ppm && chmod 444 readonly.ppm");
    CommandResult r = sh(user + " $G 8 scene.scn readonly.ppm 2>ro.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("error opening file readonly.ppm\n"), std::string::npos) << r.output;
    EXPECT_NE(file("ro.txt").find("readonly.ppm: not replaced: Permission denied"), std::string::npos)
        << file("ro.txt");
    EXPECT_EQ(file("readonly.ppm"), earlier);

    // Root replacing a user's image keeps its owner, group and mode.
    writeFile(dir_ + "/theirs.ppm", earlier);
    sh("chown 65534:65534 theirs.ppm && chmod 640 theirs.ppm");
    EXPECT_EQ(sh("$G 8 scene.scn theirs.ppm >/dev/null 2>&1").status, 0);
    EXPECT_EQ(sh("stat -c '%u:%g %a' theirs.ppm").output, "65534:65534 640\n");
    EXPECT_TRUE(isImage("theirs.ppm"));
}

// A folder we may not write to (so the image is written in place) on a full
// disk: the earlier image is kept whole, and the message names the file as
// given.
TEST_F(FileSafetyTest, InPlaceOnAFullDisk) {
    if (geteuid() != 0 || !haveProgram("setpriv")) GTEST_SKIP() << "needs root (to mount) and setpriv";
    const std::string disk = dir_ + "/disk";
    sh("mkdir disk");
    if (runCommand("mount -t tmpfs -o size=64k tmpfs " + disk + " 2>/dev/null").status != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    mounted_ = disk;
    sh("mkdir disk/pictures && cp scene.scn disk/ && chmod 755 disk && chmod 555 disk/pictures");
    writeFile(disk + "/pictures/out.ppm", earlier);  // as root, before the folder is locked
    sh("chown 65534:65534 disk/pictures/out.ppm disk/scene.scn");
    sh("head -c 60000 /dev/zero > disk/filler");  // leaves less than a 60 x 60 image needs
    const std::string user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    CommandResult r = sh("cd disk && " + user + " $G 60 scene.scn pictures/out.ppm 2>../full.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("error opening file pictures/out.ppm\n"), std::string::npos) << r.output;
    EXPECT_NE(file("full.txt").find("pictures/out.ppm: cannot reserve space"), std::string::npos) << file("full.txt");
    EXPECT_EQ(readFile(disk + "/pictures/out.ppm"), earlier);
    // With room, the same path writes the image in place.
    sh("rm disk/filler");
    EXPECT_EQ(sh("cd disk && " + user + " $G 8 scene.scn pictures/out.ppm >/dev/null 2>&1").status, 0);
    Image image;
    EXPECT_TRUE(parsePlainPPM(readFile(disk + "/pictures/out.ppm"), image));
    EXPECT_EQ(sh("ls -A disk/pictures").output, "out.ppm\n");
}

// Counts the reads of one file, as the file system reports them.
class ReadCounter {
public:
    explicit ReadCounter(const std::string& file) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, file.c_str(), IN_ACCESS);
    }
    ~ReadCounter() {
        if (fd_ >= 0) close(fd_);
    }
    int reads() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n; ++reads_) {
                at += static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(buffer + at)->len);
            }
        }
        return reads_;
    }

private:
    int fd_;
    int reads_ = 0;
};

// A texture cut short by another program while it loads is read as it was
// or reported as truncated; glimmer is never killed for it. It is cut after
// glimmer's first read of it, and later ones, up to its end.
TEST_F(FileSafetyTest, ATextureTruncatedWhileItLoads) {
    // 2048 x 2048, 24 bits: 12 MB to read, in some 200 reads.
    ASSERT_EQ(sh("head -c 12582912 /dev/urandom | rawtoppm 2048 2048 2>/dev/null | ppmtobmp > big.bmp 2>/dev/null; "
                 "test -s big.bmp")
                  .status,
              0);
    writeFile(dir_ + "/tex.scn", smallScene() + "texture { cut.bmp }\ntextured_sphere { <1, 1, 0>, 1 }\n");
    for (const int reads : {1, 10, 40, 100, 160}) {
        SCOPED_TRACE(reads);
        sh("cp big.bmp cut.bmp");
        ReadCounter counter(dir_ + "/cut.bmp");
        BackgroundGlimmer glimmer(dir_);
        ASSERT_TRUE(glimmer.start("8 tex.scn out.ppm"));
        waitUntil([&] { return counter.reads() >= reads || !file("status.txt").empty(); }, 60);
        ASSERT_EQ(truncate((dir_ + "/cut.bmp").c_str(), 5000), 0);
        const int status = glimmer.awaitStatus(60);
        EXPECT_TRUE(status == 0 || status == 1) << status << glimmer.errors();
        EXPECT_TRUE(isImage("out.ppm"));
    }
}

}  // namespace
