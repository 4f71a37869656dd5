#pragma once
// The preset browser's details page: a popup page of the browser page for one library entry.
// For a stored preset it shows the editable name, author and description (read-only for the
// built-in presets), the time of creation, the tree of the sections to load with "Load selected
// settings", the export button and "Delete preset" with its confirmation page. For the record of
// the current settings ("Save current settings as preset...") it shows the same fields, the tree
// of the sections to include, "Save as new preset", "Save and export" and "Cancel".
//
// The page registers itself as the model's details view; the preset operations act on the
// model's current entry, which ShowPreset sets. Failed loads, deletes and header writes print one
// line on standard error and show no dialog.
#include <cstdint>
#include <memory>

#include "gui/controls/button.h"
#include "gui/controls/param_tree.h"
#include "gui/controls/text_box.h"
#include "gui/controls/text_entry_field.h"
#include "gui/widgets/control_functions.h"
#include "settings/preset_details_view.h"

class FreeflowSection;
class MenuBox;
class Model;
class ModalPage;
class ModalPageButton;
class Page;
class Param;
class PageSelector;
class PopupPage;
class PresetInfoPage;

// The page's editable text field: every end of an edit (Return, Escape, a press elsewhere, or
// the page ending it) stores the text into the current entry.
class PresetInfoField : public TextEntryField {
public:
    enum Kind : int { kName = 0, kAuthor = 1, kDescription = 2 };

    PresetInfoField(VisualSources* sources, int kind, PresetInfoPage* page);

    // The end of an edit: StoreEdit. Nothing to reshape (the shown text stays).
    bool RevertEdit() override;
    // An edit starts from the text shown.
    bool LoadEditText() override { return false; }
    // A name being typed enables the save buttons at once (a name typed and then saved with one
    // click, which also ends the edit), and an emptied one disables them.
    void OnEdited() override;

    // The text shown becomes the field's text; an empty name marks the field and disables the
    // save buttons, anything else goes into the current entry (and a stored preset's file).
    void StoreEdit();
    // Shows the text as the field's own, leaving any edit without storing it; with keepTyping
    // an edit in progress goes on (the text becomes what an Escape would return to).
    void Show(const std::string& utf8, bool keepTyping = false);

    int kind;
    PresetInfoPage* page;

private:
    void EndEditQuietly();
    bool quiet = false;
};

class PresetInfoPage : public PresetDetailsView {
public:
    // Makes the page "Preset" in the selector (the browser page's popup selector) and registers
    // at the model as its details view. Without a model the widgets are made and placed, but the
    // operations do nothing.
    PresetInfoPage(PageSelector* selector, Model* model, bool iconOnly);
    ~PresetInfoPage() override;

    // ---- PresetDetailsView ----
    // kind: a category tab 0..4, or 5 to keep the page's tab.
    void ShowPreset(PresetInfo* entry, int kind) override;

    // The fields, the load, export and delete buttons follow; a shown page is shown again.
    void SetEnabled(bool flag);
    // Whether the page is the one its selector shows now, for that entry (null: any).
    bool IsShownFor(const PresetInfo* entry) const;
    void Close();

    // ---- handlers ----
    bool SaveAsNew();
    bool SaveAndExport();
    bool LoadSelected();
    bool DeleteConfirmed();
    void AfterExport();

    // Both save buttons enabled or not.
    void SetSaveButtonsEnabled(bool on);

    Model* model;
    PopupPage* page;  // owned by its selector
    int16_t currentTab = 3;
    bool enabled = true;
    bool iconOnly;
    Param* titleParam = nullptr;
    std::unique_ptr<MenuBox> infoMenu;
    std::unique_ptr<MenuBox> loadMenu;
    std::unique_ptr<MenuBox> manageMenu;
    FreeflowSection* infoSection = nullptr;     // owned by the page
    FreeflowSection* optionsSection = nullptr;  // owned by the page

    TextBox nameLabel, authorLabel, descriptionLabel;
    PresetInfoField nameField, authorField, descriptionField;
    OrderedMultiBox nameRow{1}, authorRow{1}, descriptionRow{1};
    TextBox dateLabel, dateText;
    OrderedMultiBox dateRow{1};
    TextBox includeLabel;
    PSublevelTreeBox includeTree;
    OrderedMultiBox includeRow{1};
    TextBox loadLabel;
    PSublevelTreeBox loadTree;
    OrderedMultiBox loadRow{1};

    std::unique_ptr<FlatButton> exportButton;  // null without its parameter
    FlatButton loadButton, saveButton, saveExportButton, cancelButton;
    OrderedMultiBox saveRow{0}, actionRow{0};
    std::unique_ptr<ModalPageButton> deleteButton;  // null in icon-only form
    ModalPage* confirmPage = nullptr;                // owned by its selector
    OrderedMultiBox confirmColumn{1};
    std::unique_ptr<FlatButton> confirmButton, confirmCancel;

private:
    bool OnSave(WidgetWindow*) { return SaveAsNew(); }
    bool OnSaveExport(WidgetWindow*) { return SaveAndExport(); }
    bool OnLoad(WidgetWindow*) { return LoadSelected(); }
    bool OnDelete(WidgetWindow*) { return DeleteConfirmed(); }
    bool OnExport(WidgetWindow*) {
        AfterExport();
        return true;
    }
    bool OnCancel(WidgetWindow*);
    bool OnConfirmCancel(WidgetWindow*);
    // The entry's name shown again (after a load or an export).
    void ShowEntryName();
    // The name, author and description as the current entry holds them (under the library
    // lock).
    struct Texts {
        std::string name, author, description, date;
        bool builtin = false, current = false, hasDate = false;
    };
    Texts ReadEntry(PresetInfo* entry);
    PresetInfo* shown = nullptr;

    ControlFunctionW<PresetInfoPage> saveHandler{this, &PresetInfoPage::OnSave};
    ControlFunctionW<PresetInfoPage> saveExportHandler{this, &PresetInfoPage::OnSaveExport};
    ControlFunctionW<PresetInfoPage> loadHandler{this, &PresetInfoPage::OnLoad};
    ControlFunctionW<PresetInfoPage> deleteHandler{this, &PresetInfoPage::OnDelete};
    ControlFunctionW<PresetInfoPage> exportHandler{this, &PresetInfoPage::OnExport};
    ControlFunctionW<PresetInfoPage> cancelHandler{this, &PresetInfoPage::OnCancel};
    ControlFunctionW<PresetInfoPage> confirmCancelHandler{this, &PresetInfoPage::OnConfirmCancel};
};
