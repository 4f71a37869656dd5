#pragma once
// The window's paint step over the box tree, which the X11 window runs before it presents the
// dirty parts of its buffer.
class IDrawBufferBase;
class WidgetWindow;

// In this order: the marks of the window's metrics and theme are applied; a pending window resize gives the root the window's size, resizes the buffer to
// match, damages the root's whole visible area and tells the root that the hit-test area
// changed; a root with a layout level relayouts with its allocated size; then the tree's damage
// is handed to the window (the buffer's dirty spans and the expose requests) and redrawn into
// the buffer. Nothing happens without a root.
void paint_window(WidgetWindow& window, IDrawBufferBase& buffer);
