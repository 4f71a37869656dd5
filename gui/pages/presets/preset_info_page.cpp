/*
 * Builds and runs the page that shows one preset, lets its name, author and description be edited,
 * and offers saving, exporting, loading and deleting. ShowPreset makes an entry the model's
 * current one and fills the page from it; the text fields and buttons later act on that current
 * entry, not on a pointer of their own. Entry data is read and written under the library's lock,
 * and the model's longer operations are called after it is released. The current settings and
 * stored presets share the page, with different rows visible.
 */
#include "gui/pages/presets/preset_info_page.h"

#include <cstdio>
#include <string>

#include "gui/controls/param_switch.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/navigation/modal_page_button.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

constexpr int32_t kButtonFont = 14;
constexpr int32_t kExportGlyph = 0xF56E;
constexpr int32_t kLoadGlyph = 0xF56F;
constexpr int32_t kSaveGlyph = 0xF0C7;
constexpr int32_t kCancelGlyph = 0xF057;
constexpr int32_t kDeleteGlyph = 0xF2ED;

// The name, author and description fields take this many characters; the entry keeps whole
// characters of at most 63, 63 and 383 bytes of them.
constexpr int32_t kNameChars = 64;
constexpr int32_t kDescriptionChars = 464;

// Lets the constructor's initializer list ask for the sources without testing the selector for
// each widget.
VisualSources* sources_of(PageSelector* selector) { return selector ? selector->GetVisualSources() : nullptr; }

int64_t icon(int32_t glyph) { return make_icon_spec(kButtonFont, glyph); }

// Surrogates and values above 0x10FFFF have no UTF-8 form and become U+FFFD. For example 0xE9
// takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
std::string utf8_of(const CodePoints& text) {
    std::string out;
    for (uint32_t cp : text) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace

// ---- PresetInfoField ----

PresetInfoField::PresetInfoField(VisualSources* sources, int kind_, PresetInfoPage* page_)
    : TextEntryField(sources, false, kind_ == kDescription), kind(kind_), page(page_) {
    SetMaxChars(kind == kDescription ? kDescriptionChars : kNameChars,
                kind == kDescription ? kDescriptionChars : kNameChars);
}

// Does not bring the earlier text back: what was typed goes through StoreEdit, and the caller gets
// false.
bool PresetInfoField::RevertEdit() {
    StoreEdit();
    return false;
}

void PresetInfoField::Show(const std::string& utf8, bool keepTyping) {
    if (editing && keepTyping) {
        // The operator's typing stays; its end stores it over the text shown now.
        committedText = make_codepoints(utf8);
        return;
    }
    // ShowPreset has already made the new entry current when it calls this. An ordinary end of the
    // edit would store the text typed for the old entry into the new one.
    if (editing) EndEditQuietly();
    SetText(utf8, false);
}

// Follows the typing, so the save buttons go off as soon as the name is empty and come back with
// the first character.
void PresetInfoField::OnEdited() {
    if (kind == kName && page) page->SetSaveButtonsEnabled(page->enabled && !codepoints.empty());
}

// The quiet flag is what makes StoreEdit return before it touches the entry; it has to be down
// again before the next ordinary edit.
void PresetInfoField::EndEditQuietly() {
    // The edit ends without storing: the caller replaces the text.
    quiet = true;
    EndEdit();
    quiet = false;
}

// Takes the typed text into the current entry. The text passes through three gates first: a quiet
// end, an empty name, and a field or model that allows no storing. Past them it is converted to
// UTF-8, set under the library's lock and, for a stored preset, written to its file.
void PresetInfoField::StoreEdit() {
    AfterSetText();
    if (quiet || !page) return;
    // An empty name is refused: the field is marked, saving is blocked and the entry keeps its
    // previous name. ShowEntryName can bring that name back into the field.
    if (kind == kName && codepoints.empty()) {
        SetActiveLook(true);
        page->SetSaveButtonsEnabled(false);
        return;
    }
    SetActiveLook(false);
    page->SetSaveButtonsEnabled(page->enabled);
    // A field that cannot be edited (a built-in preset, a disabled page) has nothing to store.
    Model* model = page->model;
    if (!inputEnabled || !model) return;
    PresetInfo* entry = model->CurrentPresetEntry();
    if (!entry) return;
    Param* converter = model->GetParam(ID_OPEN_PRESETBRASTEL_INFO);
    const std::u32string text(codepoints.begin(), codepoints.end());
    const char* converted = converter ? converter->StoreUtf8Text(0, text) : nullptr;
    // The local conversion stands in when the parameter is missing or returns null, so the text is
    // stored either way.
    const std::string utf8 = converted ? std::string(converted) : utf8_of(codepoints);
    bool stored = false;
    {
        PresetLibrary& library = model->Presets();
        library.Lock();
        if (kind == kName) entry->SetName(utf8);
        else if (kind == kAuthor) entry->SetAuthor(utf8);
        else entry->SetDescription(utf8);
        // The current settings have no preset file to update; their texts reach one through
        // SaveAsNew. The flag is read here because the entry may be used only under the lock.
        stored = !entry->currentSettings;
        library.Unlock();
    }
    // A stored preset's file takes the new header; a failed write has rescanned the library.
    if (stored && !model->LoadPresetHeader(0)) std::fprintf(stderr, "Failed to save preset, updated list to be sure\n");
}

// ---- PresetInfoPage ----

PresetInfoPage::PresetInfoPage(PageSelector* selector, Model* model_, bool iconOnly_)
    : model(model_),
      page(nullptr),
      iconOnly(iconOnly_),
      nameLabel(sources_of(selector), 1, make_codepoints("Name"), TEXT_ELIDE, false, 0, -1),
      authorLabel(sources_of(selector), 1, make_codepoints("Author"), TEXT_ELIDE, false, 0, -1),
      descriptionLabel(sources_of(selector), 1, make_codepoints("Description"), TEXT_ELIDE, false, 0, -1),
      nameField(sources_of(selector), PresetInfoField::kName, this),
      authorField(sources_of(selector), PresetInfoField::kAuthor, this),
      descriptionField(sources_of(selector), PresetInfoField::kDescription, this),
      dateLabel(sources_of(selector), 1, make_codepoints("Time of creation"), TEXT_ELIDE, false, 0, -1),
      dateText(sources_of(selector), 8, {}, TEXT_FIXED, false, 0, 20),
      includeLabel(sources_of(selector), 1, make_codepoints("Select settings to include"), TEXT_ELIDE, false, 0, -1),
      includeTree(sources_of(selector), model_, 0),
      loadLabel(sources_of(selector), 1, make_codepoints("Select settings to load"), TEXT_ELIDE, false, 0, -1),
      loadTree(sources_of(selector), model_, 0),
      loadButton(sources_of(selector), icon(kLoadGlyph), make_codepoints("Load selected settings"), &loadHandler, 0,
                 true),
      saveButton(sources_of(selector), icon(kSaveGlyph), make_codepoints("Save as new preset"), &saveHandler, 0, true),
      saveExportButton(sources_of(selector), icon(kExportGlyph), make_codepoints("Save and export"),
                       &saveExportHandler, 0, true),
      cancelButton(sources_of(selector), icon(kCancelGlyph), make_codepoints("Cancel"), &cancelHandler, 0, true) {
    VisualSources* s = sources_of(selector);
    page = selector->CreatePopupPage(make_codepoints("Preset"));
    // From here on the model can hand this page to others; the destructor withdraws it.
    if (model) model->SetPresetDetailsView(this);

    // When the parameter is missing or is not a button, exportButton stays null, and later uses
    // test for that.
    if (auto* action = dynamic_cast<PButton*>(model ? model->GetParam(ID_PRESETBRASTEL_EXPORT_PRESET) : nullptr))
        exportButton = std::make_unique<FlatParamButton>(s, icon(kExportGlyph), action, &exportHandler, true, 0, nullptr);

    // Fields, labels and their rows.
    const std::pair<TextBox*, PresetInfoField*> pairs[] = {
        {&nameLabel, &nameField}, {&authorLabel, &authorField}, {&descriptionLabel, &descriptionField}};
    OrderedMultiBox* rows[] = {&nameRow, &authorRow, &descriptionRow};
    for (int i = 0; i < 3; ++i) {
        auto [label, field] = pairs[i];
        if (s && s->metrics) field->SetSizeStyle(&s->metrics->presetField);
        field->SetStretch(4, 1);
        if (s && s->theme) label->SetColourStyle(&s->theme->blockTextSoft);
        label->SetStretch(4, 0);
        rows[i]->AddChild(label);
        rows[i]->AddChild(field);
    }
    for (TextBox* label : {&dateLabel, &includeLabel, &loadLabel}) {
        if (s && s->theme) label->SetColourStyle(&s->theme->blockTextSoft);
        label->SetStretch(4, 0);
    }
    if (s && s->theme) dateText.SetColourStyle(&s->theme->blockText);
    dateRow.AddChild(&dateLabel);
    dateRow.AddChild(&dateText);
    includeRow.AddChild(&includeLabel);
    includeRow.AddChild(&includeTree);
    loadRow.AddChild(&loadLabel);
    loadRow.AddChild(&loadTree);
    if (s && s->metrics)
        for (OrderedMultiBox* row : {&descriptionRow, &includeRow, &loadRow}) row->SetSizeStyle(&s->metrics->presetRow);

    titleParam = model ? model->GetParam(ID_OPEN_PRESETBRASTEL_INFO) : nullptr;
    page->SetTitle(titleParam);

    // The sections: the information (unless icon-only, before the options), the options with
    // the load menu.
    auto makeInfo = [&] {
        infoSection = page->AddSection(nullptr);
        infoMenu = std::make_unique<MenuBox>(s, page, titleParam, nullptr, std::string(), false, 0, nullptr);
        infoSection->AddChild(infoMenu.get());
    };
    if (!iconOnly) makeInfo();
    optionsSection = page->AddSection(model ? model->GetParam(ID_OPEN_PRESETBRASTEL_OPTIONS) : nullptr);
    loadMenu = std::make_unique<MenuBox>(s, page, model ? model->GetParam(ID_OPEN_PRESETBRASTEL_LOAD) : nullptr,
                                         nullptr, std::string(), false, 0, nullptr);
    optionsSection->AddChild(loadMenu.get());
    MenuColumn* loadColumn = loadMenu->AddColumn(false, 0);
    loadColumn->AddWidget(&loadRow, false, nullptr, 1.0f);
    loadColumn->AddWidget(&loadButton, false, nullptr, 1.0f);
    if (iconOnly) makeInfo();
    // One of the two makeInfo calls has run by now, so infoMenu exists in both forms.
    MenuColumn* infoColumn = infoMenu->AddColumn(false, 0);
    for (OrderedMultiBox* row : rows) infoColumn->AddWidget(row, false, nullptr, 1.0f);
    // The icon-only form ends here. Its manage menu, delete button and confirmation page are never
    // made, which is why other methods test these pointers before using them.
    if (iconOnly) return;

    infoColumn->AddWidget(&dateRow, false, nullptr, 1.0f);
    infoColumn->AddWidget(&includeRow, false, nullptr, 1.0f);
    saveRow.SetAlignment(DISTRIBUTE_EQUAL);
    actionRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    if (s && s->metrics) {
        saveRow.SetSizeStyle(&s->metrics->blockSpacing);
        actionRow.SetSizeStyle(&s->metrics->blockSpacing);
    }
    saveRow.AddChild(&saveButton);
    saveRow.AddChild(&saveExportButton);
    // The save buttons and Cancel share one outer row, so ShowPreset can hide the three by hiding
    // actionRow.
    actionRow.AddChild(&saveRow);
    actionRow.AddChild(&cancelButton);
    infoColumn->AddWidget(&actionRow, false, nullptr, 1.0f);

    manageMenu = std::make_unique<MenuBox>(s, page, model ? model->GetParam(ID_OPEN_PRESETBRASTEL_MANAGE) : nullptr,
                                           nullptr, std::string(), false, 0, nullptr);
    optionsSection->AddChild(manageMenu.get());
    MenuColumn* manageColumn = manageMenu->AddColumn(false, 0);
    if (exportButton) manageColumn->AddWidget(exportButton.get(), false, nullptr, 1.0f);
    // The confirmation page is made with its button, in the details page's own popup layer;
    // its content comes at once, so that the button is not hidden as the opener of an empty
    // page.
    deleteButton = std::make_unique<ModalPageButton>(icon(kDeleteGlyph), make_codepoints("Delete preset"),
                                                     page->GetPopupSelector(), 0);
    confirmPage = static_cast<ModalPage*>(deleteButton->page);
    confirmButton = std::make_unique<FlatButton>(s, icon(kDeleteGlyph), make_codepoints("Yes, delete this preset"),
                                                 &deleteHandler, 0, true);
    confirmCancel = std::make_unique<FlatButton>(s, icon(kCancelGlyph), make_codepoints("Cancel"),
                                                 &confirmCancelHandler, 0, true);
    confirmColumn.AddChild(confirmButton.get());
    confirmColumn.AddChild(confirmCancel.get());
    if (confirmPage) confirmPage->AddSection(nullptr)->AddChild(&confirmColumn);
    manageColumn->AddWidget(deleteButton.get(), false, nullptr, 1.0f);
}

PresetInfoPage::~PresetInfoPage() {
    // Withdraws only its own registration; a page registered later stays in place.
    if (model && model->GetPresetDetailsView() == this) model->SetPresetDetailsView(nullptr);
    // The boxes leave the sections and menus (owned by the page or by this) as they go, the
    // menus before their columns' widgets.
    // The confirmation page, while it lives (its section still holds the column), forgets its
    // button.
    if (confirmPage && confirmColumn.parent) confirmPage->openers.clear();
    deleteButton.reset();
    manageMenu.reset();
    loadMenu.reset();
    infoMenu.reset();
}

// Takes one consistent copy under the lock, so that callers can fill widgets without holding it. A
// null entry or model gives the default Texts.
PresetInfoPage::Texts PresetInfoPage::ReadEntry(PresetInfo* entry) {
    Texts t;
    if (!entry || !model) return t;
    PresetLibrary& library = model->Presets();
    library.Lock();
    t.name = entry->GetName();
    t.author = entry->GetAuthor();
    t.description = entry->GetDescription();
    t.date = entry->GetDateText();
    t.builtin = entry->builtin;
    t.current = entry->currentSettings;
    t.hasDate = entry->GetDate() != 0;
    library.Unlock();
    return t;
}

// A kind other than 5 is a tab number and is remembered. Kind 5 shows the sections untrimmed, as
// for tab 0, and leaves the remembered tab alone: after kind 3, a call with kind 5 uses mode 0
// while currentTab stays 3.
void PresetInfoPage::ShowPreset(PresetInfo* entry, int kind) {
    if (!entry || !model) return;
    if (kind != 5) currentTab = static_cast<int16_t>(kind);
    model->SetCurrentPresetEntry(entry);
    // Has to be compared before shown is overwritten on the next line.
    const bool again = entry == shown;
    shown = entry;
    const Texts t = ReadEntry(entry);

    // Shown again for the same entry (its card refreshed), an edit in progress goes on.
    const bool editable = enabled && !t.builtin;
    nameField.Show(t.name, again && editable);
    authorField.Show(t.author, again && editable);
    descriptionField.Show(t.description, again && editable);
    // Follows the Show calls, which decide on their own whether an edit in progress goes on.
    // StoreEdit relies on the disabled state to leave built-in presets unchanged.
    for (PresetInfoField* f : {&nameField, &authorField, &descriptionField}) f->SetEnabled(editable);
    // Removes the mark that StoreEdit puts on a refused empty name.
    nameField.SetActiveLook(false);
    SetSaveButtonsEnabled(enabled && !t.name.empty());
    // An empty description that cannot be edited leaves nothing to read or type, so its row is
    // hidden.
    descriptionRow.SetVisible(editable || !t.description.empty());

    // The current settings show no time of creation, even if the entry carries a date.
    const bool dated = t.hasDate && !t.current;
    dateText.SetText(dated ? t.date : std::string(), true);
    dateRow.SetVisible(dated);

    // The sections the preset holds (the current settings hold every one; a section the entry
    // does not list it does not hold), trimmed by the tab.
    std::map<int, int> contents;
    // Gives every section of the parameter set an explicit value first. A stored preset that lists
    // one section as 1 thus ends with that section at 1 and the others at 0, while the current
    // settings have 1 throughout.
    if (ParSet* set = model->GetParSet())
        for (Param* p : set->Params())
            if (p && p->typeCode == TYPE_SUBLEVEL) contents[p->id] = t.current ? 1 : 0;
    if (!t.current) {
        PresetLibrary& library = model->Presets();
        library.Lock();
        // Overwrites the zeros set above. The map is read under the lock because a rescan can
        // rewrite the entry.
        for (const auto& [id, held] : entry->sections) contents[id] = held;
        library.Unlock();
    }
    const int16_t mode = kind == 5 ? 0 : currentTab;
    // The include tree is visible for the current settings alone, so a stored preset leaves its
    // selection untouched.
    if (t.current) includeTree.UpdateSelection(contents, mode);
    loadTree.UpdateSelection(contents, mode);

    // The current settings get the include tree and the save buttons; a stored preset gets the
    // options section with loading and managing instead. That section also stays hidden while its
    // own parameter is hidden.
    includeRow.SetVisible(t.current);
    actionRow.SetVisible(t.current);
    Param* options = model->GetParam(ID_OPEN_PRESETBRASTEL_OPTIONS);
    optionsSection->SetHiddenByModel(t.current || (options && options->IsHiddenInScope(0)));
    // Deleting needs an enabled page and a stored preset that is not built in.
    if (deleteButton) deleteButton->SetHiddenByModel(!(editable && !t.current));
    // Opens last, once texts and visible rows are settled. This makes every call of ShowPreset
    // bring the page up, which callers must want.
    page->Open();
}

void PresetInfoPage::SetEnabled(bool flag) {
    // An unchanged flag stops here, which spares the page a needless refill.
    if (flag == enabled) return;
    // Must be set before the calls below, since ShowPreset reads it to decide what can be edited.
    enabled = flag;
    if (exportButton) {
        exportButton->SetEnabled(flag);
        exportButton->SetHiddenByModel(!flag);
    }
    loadButton.SetEnabled(flag);
    if (confirmButton) confirmButton->SetEnabled(flag);
    SetSaveButtonsEnabled(flag && !nameField.codepoints.empty());
    // Refills the page so that the fields take the new state. It is done only while the page is on
    // screen, because ShowPreset would otherwise open it. Cancel is left enabled throughout.
    if (IsShownFor(nullptr) && model && model->CurrentPresetEntry()) ShowPreset(model->CurrentPresetEntry(), currentTab);
}

void PresetInfoPage::SetSaveButtonsEnabled(bool on) {
    saveButton.SetEnabled(on);
    saveExportButton.SetEnabled(on);
}

// A null entry asks whether the page is on screen at all, whichever preset it shows.
bool PresetInfoPage::IsShownFor(const PresetInfo* entry) const {
    PageSelector* selector = page ? page->GetSelector() : nullptr;
    if (!selector || !selector->IsCurrentPage(page)) return false;
    return !entry || entry == shown;
}

void PresetInfoPage::Close() {
    if (page) page->Close();
}

bool PresetInfoPage::SaveAsNew() {
    // Ending the edits comes first: it stores the typed texts in the entry, which SavePreset would
    // otherwise save with the old ones. The checks below then see the final name.
    for (PresetInfoField* f : {&nameField, &authorField, &descriptionField}) f->EndEdit();
    if (!model) return false;
    PresetInfo* entry = model->CurrentPresetEntry();
    // Refuses with the page still open, so the name can be corrected. Only the current settings
    // can be saved as a new preset.
    if (nameField.codepoints.empty() || !entry || !entry->currentSettings) return false;
    Close();
    // The choice of sections travels through the model, not through SavePreset's argument, so it
    // must be set before that call.
    model->SetSelectedSections(includeTree);
    if (model->SavePreset(0)) return true;
    // Nothing was stored: say so rather than leave the operator believing it was.
    std::string name;
    {
        PresetLibrary& library = model->Presets();
        library.Lock();
        name = entry->GetName();
        library.Unlock();
    }
    std::fprintf(stderr, "Failed to save preset %s\n", name.c_str());
    return false;
}

bool PresetInfoPage::SaveAndExport() {
    // A failed or refused save exports nothing.
    if (!SaveAsNew()) return false;
    model->ExportCurrentSettingsToFile(0);
    return true;
}

// Puts the entry's name back where the field differs from it. That happens after a refused empty
// name, and also when the entry kept less than was typed: of 64 ASCII letters it keeps 63.
void PresetInfoPage::ShowEntryName() {
    PresetInfo* entry = model ? model->CurrentPresetEntry() : nullptr;
    if (!entry) return;
    const Texts t = ReadEntry(entry);
    if (utf8_of(nameField.codepoints) != t.name) {
        nameField.Show(t.name);
        nameField.SetActiveLook(false);
    }
}

bool PresetInfoPage::LoadSelected() {
    PresetInfo* entry = model ? model->CurrentPresetEntry() : nullptr;
    if (!entry) return false;
    ShowEntryName();
    Close();
    // Hands over the load tree's choice before LoadPresetSection runs, as SaveAsNew does with the
    // include tree.
    model->SetSelectedSections(loadTree);
    PresetInfo copy;
    {
        PresetLibrary& library = model->Presets();
        library.Lock();
        // Loading works on a copy, so the lock need not be held meanwhile and a rescan cannot
        // change the data under it.
        copy = *entry;
        library.Unlock();
    }
    if (model->LoadPresetSection(copy, ID_SAVE_SELECTED_SUBLEVELS, 0)) return true;
    std::fprintf(stderr, "Failed to load preset %s\n", copy.name.c_str());
    return false;
}

// Closes the confirmation first and the page beneath it second, before anything is deleted. Both
// are closed even when there is no current entry and the result is false.
bool PresetInfoPage::DeleteConfirmed() {
    if (confirmPage) confirmPage->Close();
    Close();
    PresetInfo* entry = model ? model->CurrentPresetEntry() : nullptr;
    if (!entry) return false;
    PresetInfo copy;
    {
        PresetLibrary& library = model->Presets();
        library.Lock();
        // The copy keeps the name readable for the failure message, whatever became of the entry
        // during the attempt.
        copy = *entry;
        library.Unlock();
    }
    if (model->DeletePreset(copy)) return true;
    std::fprintf(stderr, "Failed to delete preset %s\n", copy.name.c_str());
    return false;
}

void PresetInfoPage::AfterExport() { ShowEntryName(); }

bool PresetInfoPage::OnCancel(WidgetWindow*) {
    // Closing undoes nothing: texts that StoreEdit has already put into the entry stay there.
    Close();
    return true;
}

// Leaves the details page open, so the operator returns to the preset that was about to be
// deleted.
bool PresetInfoPage::OnConfirmCancel(WidgetWindow*) {
    if (confirmPage) confirmPage->Close();
    return true;
}
