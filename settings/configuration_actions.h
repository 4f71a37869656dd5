#pragma once
// The actions behind the configuration section's buttons, callable without a button.
#include <string>

class Model;

// The address the home-page button opens.
std::string home_page_address();
// The makers' online help and download pages (the root's Help and Download buttons).
std::string help_page_address();
std::string download_page_address();
// Opens the home page with the desktop's URL opener (no shell); false when it could not start
// or the address is empty.
bool gui_open_home_page();
// Opens the maker's page on a social network with the desktop's URL opener: the model's address
// for network 0 or 1, or the address itself, passed as the one argument (no shell). An empty
// address starts nothing; false then or when it could not start.
bool gui_open_social_page(Model* model, int network);
bool gui_open_social_page(const std::string& address);
// The about page's version line and maker line.
void about_version_text(std::string& text);
void about_maker_text(std::string& text);
// What opens a web address (by default the desktop's opener, started without a shell); returns
// the one it replaces, so that a test can record the addresses and put the old one back.
using UrlOpener = bool (*)(const std::string& address);
UrlOpener set_url_opener(UrlOpener opener);
// Writes the current texts to "Export.kzl" in the language folder.
bool gui_export_language(Model* model);
// Resets the band state of the five multiband blocks (multiband compressors 1 and 2, the
// microphone multiband, the auto EQ and the natural dynamics).
void gui_reset_medians(Model* model);
void gui_reset_bands_a(Model* model);
void gui_reset_bands_b(Model* model);
void gui_reset_bands_c(Model* model);
void gui_reset_bands_d(Model* model);
void gui_reset_bands_e(Model* model);
// The view's login from its form, and its logout.
void gui_accept_user_account(Model* model, int view);
void gui_reset_user_account(Model* model, int view);
