#pragma once
// The window's preset details page as the model sees it: the page registers itself at the model
// when it is made (the model keeps the pointer only; settings/ knows nothing of widgets).
struct PresetInfo;

class PresetDetailsView {
public:
    virtual ~PresetDetailsView() = default;
    // Shows the page for an entry; kind is a category tab 0..4, or 5 to keep the page's tab.
    virtual void ShowPreset(PresetInfo* entry, int kind) = 0;
};
