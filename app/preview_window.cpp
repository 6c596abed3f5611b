#include "app/preview_window.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "app/camera_control.h"
#include "app/console_reporter.h"
#include "app/render_session.h"
#include "app/render_thread.h"
#include "app/window_keys.h"
#include "render/preview_drawing.h"
#include "render/render_state.h"
#include "util/clock.h"
#include "util/safe_file.h"

namespace {

// The idle callback naps this long when there is nothing to draw, instead of
// spinning a core.
constexpr int idleNapMs = 5;

PreviewMemory previewMemory;
bool watching = false;
// The window's size: the picture's, or the picture scaled down to fit the
// screen.
int windowWidth = 0;
int windowHeight = 0;
std::vector<unsigned char> previewPixels;

// Our own connection to the display, told when the window is destroyed
// (a window manager's kill, xdotool windowclose): the toolkit ignores that
// and would keep running without a window. It is the connection that found
// the display usable, kept open from then on: an X server whose last client
// leaves resets itself and drops connections made meanwhile, so closing it
// before the toolkit connects could cost the window.
Display* destructionDisplay = nullptr;
bool destructionSubscribed = false;

void endProgram();

void subscribeToDestruction() {
    const Window window = glXGetCurrentDrawable();
    if (destructionSubscribed || destructionDisplay == nullptr || window == 0) return;
    XSelectInput(destructionDisplay, window, StructureNotifyMask);
    XFlush(destructionDisplay);
    destructionSubscribed = true;
}

bool windowDestroyed() {
    if (!destructionSubscribed) return false;
    while (XPending(destructionDisplay) > 0) {
        XEvent event;
        XNextEvent(destructionDisplay, &event);
        if (event.type == DestroyNotify) return true;
    }
    return false;
}

// An X error after the window was destroyed from outside (a drawing that
// raced the destruction) ends the run as the destruction itself does; the
// toolkit's own handler would end it with another status.
int onXError(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) endProgram();
    return 0;
}

void display() {
    subscribeToDestruction();
    windowShown = true;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawPreviewImage(previewPixels, windowWidth, windowHeight, 3, RowOrder::bottomFirst);
    glRasterPos2i(0, 0);
    glDrawPixels(windowWidth, windowHeight, GL_RGB, GL_UNSIGNED_BYTE, previewPixels.data());
    glFlush();
    glutSwapBuffers();
}

// The window keeps its size.
void reshape(int, int) {
    glutReshapeWindow(windowWidth, windowHeight);
    glutPostRedisplay();
}

void keyboard(unsigned char key, int, int) {
    switch (keyAction(key, watching)) {
    case KeyAction::close:
        endProgram();
        break;
    case KeyAction::rerender:
        requestRerender();
        break;
    case KeyAction::printCamera:
        glimmerConsole().console(shownCameraStatements());
        break;
    case KeyAction::redraw:
        glutPostRedisplay();
        break;
    }
}

void specialKey(int key, int, int) {
    if (key == GLUT_KEY_HOME) cameraHome();
}

// The pointer on the picture moves the camera: a drag orbits, a drag with
// the right (or middle) button or with Shift pans, the wheel dollies.
void mouse(int button, int state, int x, int y) {
    constexpr int wheelUp = 3, wheelDown = 4;
    if (button == wheelUp || button == wheelDown) {
        if (state == GLUT_DOWN) wheelTurned(button == wheelUp ? 1 : -1);
        return;
    }
    if (state == GLUT_UP) {
        pointerReleased();
        return;
    }
    const bool pan = button != GLUT_LEFT_BUTTON || (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0;
    pointerPressed(x, y, pan ? Drag::pan : Drag::orbit);
}

void motion(int x, int y) { pointerMoved(x, y); }

void idle() {
    if (windowDestroyed()) endProgram();
    const IdleAction action = previewIdle(previewMemory, millisecondClock());
    if (action.redisplay) glutPostRedisplay();
    if (action.nothingToDo) sleepMilliseconds(idleNapMs);
}

// Closing the window ends the process at once, whatever the render thread
// is doing: nothing of the run needs tearing down but a half-written image's
// temporary file. The status is the one batch mode would give: 1 until the
// image has been written.
void endProgram() {
    removePendingTemporary();
    std::fflush(stdout);
    _exit(runExitStatus());
}

void initGL() {
    glClearColor(0, 0, 0, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, windowWidth, 0, windowHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void initWindow(int argc, char** argv) {
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    int argcCopy = argc;
    glutInit(&argcCopy, argv);
    // A picture larger than the screen is shown scaled to fit it, leaving
    // room for the window's frame.
    constexpr double screenShare = 0.9;
    previewSize(imageWidth, imageHeight, static_cast<int>(glutGet(GLUT_SCREEN_WIDTH) * screenShare),
                static_cast<int>(glutGet(GLUT_SCREEN_HEIGHT) * screenShare), windowWidth, windowHeight);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("Glintbox");
    XSetErrorHandler(onXError);
    initGL();
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(specialKey);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    setGestureArea(windowWidth, windowHeight);
    glutIdleFunc(idle);
    glutCloseFunc(endProgram);
}

}  // namespace

void runPreview(int argc, char** argv, bool watch) {
    watching = watch;
    initWindow(argc, argv);
    glutMainLoop();
}

bool displayAvailable() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int errorBase = 0;
    int eventBase = 0;
    bool usable = glXQueryExtension(display, &errorBase, &eventBase);
    if (usable) {
        // The window needs what initWindow asks for: RGBA, double buffering
        // and a depth buffer. Without such a visual GLUT would give up.
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        usable = visual != nullptr;
        if (visual != nullptr) XFree(visual);
    }
    if (usable) {
        destructionDisplay = display;
    } else {
        XCloseDisplay(display);
    }
    return usable;
}
