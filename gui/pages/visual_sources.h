#pragma once
// The bundle handed to every widget constructor: the window-wide objects widgets reach.
class ContextMenu;

struct VisualSources {
    ContextMenu* contextMenu = nullptr;  // the window's context menu (owned by the root interface)
};
