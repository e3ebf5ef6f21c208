// Any bytes as a styled label's mark-up lay out without a crash or a hang: the
// first byte picks the wrap style, the alignment and the width, the rest is the
// text. Two images stay in the label so that runs are pushed around them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/files/PropertyStore.h"
#include "framework/gui/LabelStyle.h"
#include "framework/render/FontBitmap.h"

namespace {

QZ2::FontBitmap* testFont()
{
    static QZ2::SmartPtr<QZ2::FontBitmap> font = [] {
        std::string xml = "<root><Font id=\"font\" lineheight=\"10\" baseline=\"8\"><Vector id=\"chars\">";
        for (int c = 32; c < 127; ++c)
            xml += "<Char c=\"" + std::to_string(c) + "\" sx=\"0\" sy=\"0\" sw=\"6\" sh=\"10\" width=\"6\"/>";
        xml += "</Vector></Font></root>";
        QZ2::SmartPtr<QZ2::PropertyStore> store = new QZ2::PropertyStore();
        store->loadFromMemory(xml);
        return QZ2::SmartPtr<QZ2::FontBitmap>(new QZ2::FontBitmap(*store->getNode("font")));
    }();
    return font.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t knobs = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    QZ2::SmartPtr<QZ2::LabelStyle> label = new QZ2::LabelStyle(nullptr);
    label->setSize(float(10 + (knobs >> 3) * 8), 10);
    label->font = testFont();
    label->wrapStyle = knobs % 3;
    label->alignH = (knobs >> 2) % 3;
    label->autoFitHeight = (knobs & 0x80) != 0;
    label->images.pushBack(QZ2::SmartPtr<QZ2::Sprite>(new QZ2::Sprite(20, 0, 30, 25)));
    label->images.pushBack(QZ2::SmartPtr<QZ2::Sprite>(new QZ2::Sprite(25, 5, 40, 40)));
    label->text = QZ2::UTF8String(text);
    label->relayout();
    label->setText(text + "\n");
    return 0;
}
