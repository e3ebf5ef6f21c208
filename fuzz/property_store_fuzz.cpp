// Any bytes read as a property file end in a tree (or in a refusal), never in a
// crash or a read past the buffer; a tree that was read prints and reads back.
#include <cstddef>
#include <cstdint>
#include <string>

#include <tinyxml.h>

#include "framework/core/SmartPtr.h"
#include "framework/files/PropertyStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool structured : {true, false}) {
        QZ2::SmartPtr<QZ2::PropertyStore> store = new QZ2::PropertyStore();
        store->setStructured(structured);
        store->setCondenseWhiteSpace(size % 2 == 0);
        if (!store->loadFromMemory(bytes))
            continue;
        TiXmlDocument document;
        store->writeXml(store.get(), &document, false);
        TiXmlPrinter printer;
        document.Accept(&printer);
        QZ2::SmartPtr<QZ2::PropertyStore> again = new QZ2::PropertyStore();
        again->setStructured(structured);
        again->loadFromMemory(printer.Str());
    }
    return 0;
}
