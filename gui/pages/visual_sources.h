#pragma once
// The bundle handed to every widget constructor: the window-wide objects widgets reach.
class ContextMenu;
class GuiMetrics;
class InterfaceBase;
class Theme;

struct VisualSources {
    GuiMetrics* metrics = nullptr;          // the window's metrics (sizes, fonts)
    Theme* theme = nullptr;                 // the window's colour sets
    InterfaceBase* interface = nullptr;     // the root interface (text floater)
    ContextMenu* contextMenu = nullptr;     // the window's context menu (owned by the root interface)
};
