#pragma once
// The classic web interface, written by the server: the frameset, the navigation tree, and the
// settings pages whose boxes are small scripts over the widget functions of the page head. The
// writers append to a text that the route sends in one piece.
#include <cstdint>
#include <functional>
#include <string>

#include "web/server/session_id.h"

class Param;
class ParSet;

// The page state of one server, shared by every browser of the classic interface: the current
// page (selected through the navigation or a settings page request), the box sizes of the page
// being written and its three open blocks.
struct ClassicPageState {
    int32_t currentPage = 10707;
    int boxWidth = 224;
    int boxHeight = 80;
    int boxMargin = 2;
    bool columnOpen = false;
    bool headingOpen = false;
    bool filterOpen = false;
    // The widest box the open heading block holds, in percent of the box width (0: no limit).
    int boxPercentLimit = 0;
    // The salt of the password digests, which the page's client script needs to send a typed
    // password as the digest the program stores.
    std::string saltMiddle = "%^~";
    std::string saltTail = "+7$$";
};

// What one page is written for: the parameters, the server's page state, the session and its
// scope, whether the microphone page is offered, and the server's stop flag.
struct ClassicPageContext {
    ParSet& set;
    ClassicPageState& state;
    SessionId session = -1;
    int scope = -1;
    bool fullFeatures = true;
    std::function<bool()> stopRequested{};
    bool Stopping() const { return stopRequested && stopRequested(); }
};

// Box width for a requested frame width and the page's column total C and extra-pixel total P:
// 224 for a width of 0 or less, else (width - P - 9 C) / max(C, 1), at most 400.
int classic_box_width(int requestedWidth, int columns, int extraPixels);

// The columns a page of one group of headings is laid out in: as many boxes of the default
// width as the frame holds, at least the widest heading's columns and at most the columns its
// headings span together, 1 to 8.
int classic_flow_columns(int requestedWidth, int widest, int total, int extraPixels);

// The head of a settings page: title, style block, widget scripts and the script includes.
void write_page_head(std::string& out, ClassicPageState& state, int columns, int extraPixels, SessionId session);
// A settings page (page 0: the current page). With fullPage clear it is the top frame's row.
void write_settings_page(std::string& out, ClassicPageContext& c, int requestedWidth, bool fullPage, int32_t page);
// One widget box of a parameter; item is the list entry that led to it.
void write_widget_box(std::string& out, ClassicPageContext& c, Param* param, Param* item);

// The frameset of "/kz" for a session.
void write_frameset_page(std::string& out, SessionId session);
// The navigation frame: the root pages and the path to the current page.
void write_navigation_page(std::string& out, ClassicPageContext& c);
// The main frame before a page is chosen.
void write_empty_page(std::string& out);
