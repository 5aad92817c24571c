#pragma once

// Translation between X key symbols and modifier state on one side and Qt's key
// codes on the other. Shared by the keyboard hook and the global chord, so the
// text one reports is the text the other registers.
namespace x11Keys {

// Qt::Key for a key symbol as found at the key's first level (unshifted), or 0
// when the symbol has no portable name (keypad keys, media keys, modifiers).
int qtKey(unsigned long keysym);

// The key symbol to look up for a Qt::Key, or 0 when there is none.
unsigned long keysym(int qtKey);

// True for Shift, Control, Alt, Super, the lock keys and the like.
bool isModifier(unsigned long keysym);

// Qt::SHIFT/CTRL/ALT/META from an X modifier state. Num Lock (Mod2) and Caps
// Lock (Lock) are left out: they are states, not part of a combination.
int qtModifiers(unsigned int state);

// The X modifier mask for Qt::SHIFT/CTRL/ALT/META bits.
unsigned int xModifiers(int qtModifiers);

// The modifier bits that take part in a combination.
unsigned int relevantMask();

// Lock states that must not stop a grabbed key from working: a grab matches
// the modifier state exactly, so each one is grabbed as well.
inline constexpr unsigned int lockVariants[] = {
    0, 1u << 4 /* Mod2: Num Lock */, 1u << 1 /* Lock: Caps Lock */, (1u << 4) | (1u << 1)};

} // namespace x11Keys
