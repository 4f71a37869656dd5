#include "gui/pages/layout_reader.h"

#include <memory>

#include "gui/pages/interface.h"
#include "gui/widgets/box.h"

void LayoutReader::Build(Model*, Interface* interface, const nlohmann::json& doc, const FrameOptions&) {
    if (!interface || doc.is_null()) return;
    if (doc.contains("minimum")) {
        const auto& m = doc.at("minimum");
        interface->minimum = Point{m.at(0).get<int64_t>(), m.at(1).get<int64_t>()};
    }
    if (doc.contains("background")) interface->SetColourStyle(interface->AddColourStyle(doc.at("background").get<uint32_t>()));
    if (doc.contains("boxes")) {
        for (const auto& b : doc.at("boxes")) {
            auto box = std::make_unique<Box>();
            Box* added = interface->AddOwnedChild(std::move(box));
            added->SetColourStyle(interface->AddColourStyle(b.at("colour").get<uint32_t>()));
            added->SetFixedSize(Point{b.at("width").get<int64_t>(), b.at("height").get<int64_t>()});
        }
    }
    interface->UpdatePreferredSize();
}
