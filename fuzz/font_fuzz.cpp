// Any bytes read as a font description end in a font (or in no "font" node),
// never in a crash; the font then lays out and measures the same bytes as text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/PropertyNode.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/UTF8String.h"
#include "framework/render/FontBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    QZ2::SmartPtr<QZ2::PropertyStore> store = new QZ2::PropertyStore();
    if (!store->loadFromMemory(bytes))
        return 0;
    QZ2::SmartPtr<QZ2::FontBitmap> font = new QZ2::FontBitmap(*store->getNode("font"));
    const QZ2::UTF8String text(bytes.substr(0, 64));
    QZ2::FontCharPositions positions;
    font->layout(text, &positions, 1.0f, 0, -1);
    for (int which = 0; which < 3; ++which)
        font->measure(text, 0.0f, which, int(size % 5) - 1, int(size % 7) - 1);
    for (int codePoint : {0, 0x20, 0x22, 0x201C, 0x41, 0x10FFFF})
        font->hasGlyph(codePoint);
    return 0;
}
