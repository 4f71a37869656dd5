/*
 * Builds the about popup out of boxes that are mostly embedded in the page object. The constructor
 * fills an info column and a scrolling credits column, puts both into one section and hands that
 * section to the page last. The containers hold plain pointers to boxes that the page owns, so the
 * destructor takes the nesting apart by hand before the members go. The uptime field and the
 * website button exist only when their parameters have the expected type.
 */
#include "gui/pages/navigation/about_page.h"

#include <string>

#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "settings/configuration_actions.h"
#include "settings/model.h"

namespace {

constexpr int32_t kWebsiteGlyph = 0xF0AC;
constexpr int32_t kFirstLinkGlyph = 0xF082;
constexpr int32_t kSecondLinkGlyph = 0xF081;

// Turns a function that fills a string into the code points a TextBox takes, so that it can be
// called inside the initialiser list. The text is fetched once, when the page is made.
CodePoints line_of(void (*writer)(std::string&)) {
    std::string text;
    writer(text);
    return make_codepoints(text);
}

// A null parameter gives a null owner, which lets the link actions be initialised without a test
// in the initialiser list.
ParamOwner* owner_of(Param* param) { return param ? param->model : nullptr; }

}  // namespace

// The list is built on the first call and the same vector is returned afterwards, so the reference
// stays valid while the program runs. The constructor adds one paragraph per entry, in this order.
const std::vector<const char*>& about_credits() {
    // Adjacent string literals join into one entry and only a comma ends a paragraph. Leaving out
    // a comma between two notices would compile and merge them.
    static const std::vector<const char*> credits = {
        "PortAudio, the portable real-time audio library. Copyright (c) 1999-2011 Ross Bencina and Phil Burk. "
        "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated "
        "documentation files, to deal in the Software without restriction, including without limitation the rights to "
        "use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the Software, subject to the "
        "inclusion of the copyright notice and this permission notice. The Software is provided \"as is\", without "
        "warranty of any kind.",
        "ALSA library (libasound), used through PortAudio. Copyright (c) the ALSA project. Licensed under the GNU "
        "Lesser General Public License version 2.1.",
        "JACK Audio Connection Kit client library, loaded at run time when present. Licensed under the GNU Lesser "
        "General Public License version 2.1.",
        "FFTW 3, the Fastest Fourier Transform in the West. Copyright (c) 2003, 2007-2014 Matteo Frigo and "
        "Massachusetts Institute of Technology. Licensed under the GNU General Public License version 2 or later.",
        "Crypto++ Library. Compilation copyright (c) 1995-2019 Wei Dai. Distributed under the Boost Software License "
        "1.0.",
        "libsodium. Copyright (c) 2013-2023 Frank Denis. Licensed under the ISC licence: permission to use, copy, "
        "modify, and/or distribute this software for any purpose with or without fee is hereby granted, provided that "
        "the copyright notice and this permission notice appear in all copies.",
        "FreeType. Portions of this software are copyright (c) The FreeType Project (www.freetype.org). All rights "
        "reserved. Used under the FreeType License.",
        "JSON for Modern C++. Copyright (c) 2013-2022 Niels Lohmann. Licensed under the MIT License.",
        "{fmt}. Copyright (c) 2012 - present, Victor Zverovich and {fmt} contributors. Licensed under the MIT "
        "License.",
        "Xlib, libXpm and libXfixes of the X.Org Foundation. Licensed under the MIT/X11 licence.",
        "DejaVu fonts. Copyright (c) 2003 Bitstream, Inc. (Bitstream Vera); DejaVu changes are in the public domain. "
        "Used under the Bitstream Vera Fonts licence.",
        "DSEG14 Classic font. Copyright (c) 2017 keshikan. Licensed under the SIL Open Font License, Version 1.1.",
        "Fork Awesome icons. Copyright (c) 2018 Fork Awesome contributors. Licensed under the SIL Open Font "
        "License, Version 1.1.",
    };
    return credits;
}

// The selector must not be null, since it is dereferenced in the initialiser list already. Members
// are initialised in the order of their declaration, so creditsColumn has to stay declared before
// creditsArea, which takes its address as scroll content.
Popup_About::Popup_About(Param* param, Param* uptime, Param* websiteParam, PageSelector* selector)
    : PopupPage(param, selector),
      section(this, nullptr, true),
      versionText(selector->GetVisualSources(), 4, line_of(&about_version_text), TEXT_FIXED, true, -1, 0),
      makerText(selector->GetVisualSources(), 2, line_of(&about_maker_text), TEXT_WRAP, true, 0, 0),
      firstLinkAction(owner_of(param), &Model::OpenSocialPage1, "First social page"),
      secondLinkAction(owner_of(param), &Model::OpenSocialPage2, "Second social page"),
      firstLinkButton(selector->GetVisualSources(), make_icon_spec(15, kFirstLinkGlyph), CodePoints{}, nullptr, 0,
                      false),
      secondLinkButton(selector->GetVisualSources(), make_icon_spec(15, kSecondLinkGlyph), CodePoints{}, nullptr, 0,
                       false),
      creditsArea(selector->GetVisualSources(), &creditsColumn, 0) {
    Init();
    VisualSources* s = selector->GetVisualSources();
    // A null parameter or one of another type leaves the pointer null, and the matching box is
    // then left out of the info column below. The website button follows the same rule.
    if (auto* text = dynamic_cast<PDisplayText*>(uptime)) uptimeField = std::make_unique<TextField<PDisplayText>>(s, text, false, true, nullptr);
    if (auto* button = dynamic_cast<PButton*>(websiteParam))
        websiteButton = std::make_unique<FlatParamButton>(s, make_icon_spec(14, kWebsiteGlyph), button, nullptr, true, 0,
                                                          nullptr);
    // Both buttons are constructed with a null action and get the real one here. The actions are
    // declared before the buttons and are therefore destroyed after them, so the pointers hold for
    // the buttons' whole life.
    firstLinkButton.action = &firstLinkAction;
    secondLinkButton.action = &secondLinkAction;

    OnStyleReplaced();
    // Styles are optional throughout: when the visual sources, their metrics or their theme are
    // missing, the matching style calls are skipped and the boxes are still built and nested.
    if (s && s->metrics) creditsColumn.SetSizeStyle(&s->metrics->blockPanel);
    if (s && s->theme) creditsColumn.SetColourStyle(&s->theme->blockCard);
    SetTitle(param);
    if (s && s->theme) {
        firstLinkButton.SetColourStyle(&s->theme->blockHover);
        secondLinkButton.SetColourStyle(&s->theme->blockHover);
    }
    if (s && s->metrics) linkRow.SetSizeStyle(&s->metrics->controlGroup);
    linkRow.AddChild(&firstLinkButton);
    linkRow.AddChild(&secondLinkButton);
    linkRow.SetAlignment(DISTRIBUTE_EQUAL);
    linkRow.SetStretch(2, 4);
    if (s && s->theme) {
        versionText.SetColourStyle(&s->theme->blockText);
        makerText.SetColourStyle(&s->theme->blockTextSoft);
    }
    if (s && s->metrics) infoColumn.SetSizeStyle(&s->metrics->controlGroup);
    infoColumn.AddChild(&versionText);
    infoColumn.AddChild(&makerText);
    if (uptimeField) infoColumn.AddChild(uptimeField.get());
    if (websiteButton) infoColumn.AddChild(websiteButton.get());
    infoColumn.AddChild(&linkRow);
    if (s && s->metrics) section.SetSizeStyle(&s->metrics->blockPanel);
    section.SetAlignment(DISTRIBUTE_FROM_FIRST);
    section.parts.AddChild(&infoColumn);
    for (const char* paragraph : about_credits()) AddParagraph(paragraph);
    if (s && s->metrics) {
        creditsArea.SetSizeStyle(&s->metrics->aboutScroll);
        creditsArea.ApplyStyle(&s->metrics->scrollFade);
    }
    section.parts.AddChild(&creditsArea);
    AddPanel(&section);
}

// Members are destroyed after this body, in reverse order of declaration, and the inherited
// content goes later still. Without the removals below, a container could still list a box that is
// already gone.
Popup_About::~Popup_About() {
    // The embedded boxes leave their containers before they go, in reverse order.
    content.RemoveChild(&section);
    section.parts.RemoveChild(&creditsArea);
    section.parts.RemoveChild(&infoColumn);
    // The column must drop its pointers before clear() deletes the boxes. With the two steps
    // swapped, the loop would find nothing to remove and the column would keep pointers to deleted
    // boxes.
    for (auto& p : paragraphs) creditsColumn.RemoveChild(p.get());
    paragraphs.clear();
    // Emptying the whole column also covers the two optional entries, without testing whether they
    // were made.
    infoColumn.RemoveAllChildren();
    linkRow.RemoveAllChildren();
}

// The vector owns the box and the column only points to it. Moving the unique_ptr, or a later
// reallocation of the vector, does not move the box itself, so the column's pointer stays valid.
void Popup_About::AddParagraph(const char* utf8) {
    auto box = std::make_unique<TextBox>(GetVisualSources(), 1, make_codepoints(utf8), TEXT_WRAP, true, 0, 0);
    VisualSources* s = GetVisualSources();
    if (s && s->metrics) box->SetSizeStyle(&s->metrics->textInset);
    if (s && s->theme) box->SetColourStyle(&s->theme->blockText);
    creditsColumn.AddChild(box.get());
    paragraphs.push_back(std::move(box));
}

// The style's minimum width serves as the unit for both columns, three for the credits and two for
// the info. A minimum width of 100 gives 300 and 200, while the fixed heights are kept. A style
// without a minimum size leaves the earlier widths in place. The base call comes last, so it
// already runs with the new widths.
bool Popup_About::UpdatePreferredSize() {
    if (sizeStyle && sizeStyle->minSizeSet) {
        const int64_t w = sizeStyle->minWidth;
        creditsColumn.SetFixedSize(Point{3 * w, creditsColumn.fixedSize.y});
        infoColumn.SetFixedSize(Point{2 * w, infoColumn.fixedSize.y});
    }
    return Box::UpdatePreferredSize();
}
