#include "gui/pages/layout_reader.h"

#include "gui/pages/frame/warning_host.h"
#include "gui/pages/interface.h"
#include "gui/pages/warning.h"
#include "gui/widgets/box.h"
#include "params/p_popup.h"
#include "params/param_control.h"
#include "settings/model.h"

namespace {

// Whether a popup passes a filter: mode 0 leaves the listed identifiers out, any other mode
// keeps only them.
bool passes(int32_t mode, const std::vector<int32_t>& ids, int32_t id) {
    bool listed = false;
    for (int32_t i : ids) listed = listed || i == id;
    return mode == 0 ? !listed : listed;
}

}  // namespace

void LayoutReader::Build(Model* m, Interface* interface, const nlohmann::json& doc, const FrameOptions& options) {
    if (!interface) return;
    interface->Hide();
    interface->AssembleFrame();
    VisualSources* sources = &interface->sources;
    // A bar for every mini warning, under the top bar.
    if (m)
        for (PPopup* entry : m->WarningEntries())
            if (auto* warning = dynamic_cast<PWarning*>(entry))
                interface->mainColumn.AddChild(interface->AddOwned(new WarningBar(sources, warning)));
    interface->BuildFrame(options);
    if (!doc.is_null()) {
        if (doc.contains("minimum")) {
            const auto& size = doc.at("minimum");
            interface->minimum = Point{size.at(0).get<int64_t>(), size.at(1).get<int64_t>()};
        }
        // The document's page: its background colour and its boxes (which it does not arrange).
        Box* page = interface->AddOwned(new Box());
        if (doc.contains("background"))
            page->SetColourStyle(interface->AddColourStyle(doc.at("background").get<uint32_t>()));
        if (doc.contains("boxes")) {
            for (const auto& b : doc.at("boxes")) {
                Box* added = interface->AddOwned(new Box());
                added->SetColourStyle(interface->AddColourStyle(b.at("colour").get<uint32_t>()));
                added->SetFixedSize(Point{b.at("width").get<int64_t>(), b.at("height").get<int64_t>()});
                page->AddChild(added);
            }
        }
        interface->pageArea.AddChild(page);
    }
    // The warning and question popups place themselves in their hosts.
    if (m) {
        for (PPopup* popup : m->Popups()) {
            const int32_t code = param_type_code(popup);
            if (code == 33 && passes(options.firstFilterMode, options.firstFilterIds, popup->id)) {
                interface->AddOwned(new Warning(sources, static_cast<PWarning*>(popup), &interface->warningHost));
            } else if (code == 35 && passes(options.secondFilterMode, options.secondFilterIds, popup->id)) {
                WarningHost* host = interface->PopupHostFor(popup->id);
                interface->AddOwned(new Question(sources, static_cast<PQuestion*>(popup), host));
            }
        }
    }
    interface->UpdatePreferredSize();
    interface->Show();
}
