/*
 * Maps a window key to its action; r and R rerender only while watching, otherwise they just
 * redraw.
 */
#include "app/window_keys.h"

KeyAction keyAction(unsigned char key, bool watching) {
    constexpr unsigned char escape = 27;
    if (key == 'q' || key == 'Q' || key == escape) return KeyAction::close;
    if (watching && (key == 'r' || key == 'R')) return KeyAction::rerender;
    if (key == 'c' || key == 'C') return KeyAction::printCamera;
    return KeyAction::redraw;
}
