#include "platform/keyTable_x11.h"

#include <QChar>
#include <Qt>

// Xlib first: the other X headers use its types.
#include <X11/Xlib.h>

#include <X11/keysym.h>
#include <X11/Xutil.h>

namespace x11Keys {

namespace {

struct Pair {
    unsigned long keysym;
    int qtKey;
};

// Keys outside the character range. Keypad keys are left out on purpose:
// their first level changes with Num Lock, so they make no stable chord.
const Pair specialKeys[] = {
    {XK_Escape, Qt::Key_Escape},
    {XK_Tab, Qt::Key_Tab},
    {XK_ISO_Left_Tab, Qt::Key_Backtab},
    {XK_BackSpace, Qt::Key_Backspace},
    {XK_Return, Qt::Key_Return},
    {XK_KP_Enter, Qt::Key_Enter},
    {XK_Insert, Qt::Key_Insert},
    {XK_Delete, Qt::Key_Delete},
    {XK_Pause, Qt::Key_Pause},
    {XK_Print, Qt::Key_Print},
    {XK_Sys_Req, Qt::Key_SysReq},
    {XK_Clear, Qt::Key_Clear},
    {XK_Home, Qt::Key_Home},
    {XK_End, Qt::Key_End},
    {XK_Left, Qt::Key_Left},
    {XK_Up, Qt::Key_Up},
    {XK_Right, Qt::Key_Right},
    {XK_Down, Qt::Key_Down},
    {XK_Prior, Qt::Key_PageUp},
    {XK_Next, Qt::Key_PageDown},
    {XK_Menu, Qt::Key_Menu},
    {XK_Scroll_Lock, Qt::Key_ScrollLock},
    {XK_Help, Qt::Key_Help},
};

constexpr int functionKeys = 35; // F1 to F35 on both sides

bool isCharacterKey(int key) {
    return (key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff);
}

} // namespace

int qtKey(unsigned long sym) {
    if (sym >= XK_F1 && sym < XK_F1 + functionKeys)
        return Qt::Key_F1 + static_cast<int>(sym - XK_F1);
    for (const Pair& p : specialKeys)
        if (p.keysym == sym)
            return p.qtKey;
    if (isCharacterKey(static_cast<int>(sym)))
        return QChar(static_cast<ushort>(sym)).toUpper().unicode();
    // Symbols of the form 0x01000000 + code point (the rest of the BMP).
    if (sym >= 0x01000100 && sym <= 0x0100ffff)
        return QChar(static_cast<ushort>(sym - 0x01000000)).toUpper().unicode();
    return 0;
}

unsigned long keysym(int key) {
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + functionKeys)
        return XK_F1 + static_cast<unsigned long>(key - Qt::Key_F1);
    for (const Pair& p : specialKeys)
        if (p.qtKey == key)
            return p.keysym;
    if (isCharacterKey(key))
        return QChar(static_cast<ushort>(key)).toLower().unicode();
    if (key >= 0x100 && key <= 0xffff)
        return 0x01000000 +
               static_cast<unsigned long>(QChar(static_cast<ushort>(key)).toLower().unicode());
    return 0;
}

bool isModifier(unsigned long sym) {
    return IsModifierKey(sym); // includes Caps Lock, Num Lock and the ISO level shifts
}

int qtModifiers(unsigned int state) {
    int result = 0;
    if (state & ShiftMask)
        result |= Qt::SHIFT;
    if (state & ControlMask)
        result |= Qt::CTRL;
    if (state & Mod1Mask)
        result |= Qt::ALT;
    if (state & Mod4Mask)
        result |= Qt::META;
    return result;
}

unsigned int xModifiers(int modifiers) {
    unsigned int result = 0;
    if (modifiers & Qt::SHIFT)
        result |= ShiftMask;
    if (modifiers & Qt::CTRL)
        result |= ControlMask;
    if (modifiers & Qt::ALT)
        result |= Mod1Mask;
    if (modifiers & Qt::META)
        result |= Mod4Mask;
    return result;
}

static_assert(lockVariants[1] == Mod2Mask && lockVariants[2] == LockMask);

unsigned int relevantMask() {
    return ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
}

} // namespace x11Keys
