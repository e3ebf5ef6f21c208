#include "framework/files/PropertyStore.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <tinyxml.h>

#include "framework/core/Platform.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/Files.h"
#include "framework/files/ReadFile.h"
#include "framework/files/Scrambler.h"
#include "framework/files/XmlText.h"
#include "host/SharedFolder.h"

namespace QZ2 {

namespace {

// An untyped value has no type name to be its tag; where it cannot be an attribute
// (a vector item) it is written under this tag and read back untyped.
constexpr const char* untypedTag = "Value";

bool isValueTag(std::string_view tag)
{
    return tag == "Integer" || tag == "Double" || tag == "Float" || tag == "Boolean" || tag == "String" ||
           tag == untypedTag;
}

const TiXmlText* firstText(const TiXmlElement* element)
{
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
        if (const TiXmlText* text = child->ToText())
            return text;
    return nullptr;
}

} // namespace

std::mutex& PropertyStore::xmlParserLock()
{
    static std::mutex lock;
    return lock;
}

PropertyStore::PropertyStore(const std::string& fileName) : PropertyNode(std::string(), "root"), fileName(fileName)
{
    if (!fileName.empty())
        fileNames.pushBack(fileName);
}

PropertyStore::~PropertyStore() = default;

AbstractProperty* PropertyStore::clone() const
{
    auto* copy = new PropertyStore();
    copy->m_source = m_source;
    copy->fileNames = fileNames;
    copy->fileName = fileName;
    copy->fileMode = fileMode;
    copy->structured = structured;
    copy->condenseWhiteSpace = condenseWhiteSpace;
    copy->keepComments = keepComments;
    for (const SmartPtr<AbstractProperty>& child : children())
        if (child)
            copy->add(child->clone());
    return copy;
}

void PropertyStore::copyFrom(const AbstractProperty& other)
{
    PropertyNode::copyFrom(other);
    if (!other.isKindOf(types::PropertyStore))
        return;
    const auto& store = static_cast<const PropertyStore&>(other);
    fileNames = store.fileNames;
    fileName = store.fileName;
    fileMode = store.fileMode;
    structured = store.structured;
    condenseWhiteSpace = store.condenseWhiteSpace;
    keepComments = store.keepComments;
}

// ---------------------------------------------------------------------------
// Reading

bool PropertyStore::loadAll()
{
    bool all = true;
    for (const std::string& name : fileNames)
        all = loadFile(name) && all;
    return all;
}

bool PropertyStore::setFault(Fault kind, std::string text)
{
    fault = kind;
    faultText = std::move(text);
    return kind == Fault::None;
}

void PropertyStore::logFault(const std::string& line) const
{
    if (logFaults)
        Platform::debugLog(std::string(), line);
}

bool PropertyStore::readText(const std::string& name, std::string& text, FileMode resolved)
{
    if (resolved == FILEMODE_FILE || resolved == FILEMODE_ENCRYPTFILE) {
        // Refused unread: a huge file would freeze the start and stay in memory.
        std::error_code error;
        const auto size = std::filesystem::file_size(toHostPath(makeStoredFileName(resolved, name)), error);
        if (!error && size > std::uintmax_t(kMaxXmlFileBytes)) {
            setFault(Fault::Unreadable, "it is larger than " + std::to_string(kMaxXmlFileBytes / (1024 * 1024)) + " MB");
            logFault("The file '" + name + "' was not read: " + faultText + ".\n");
            return false;
        }
    }
    MemoryBuffer_t<unsigned char> buffer;
    ReadFailure failure;
    if (!readFile(resolved, name, buffer, &failure)) {
        // A missing file is for the caller to speak of (often it is no fault at all).
        if (failure.missing)
            return setFault(Fault::Missing, failure.cause);
        setFault(Fault::Unreadable, failure.cause);
        logFault("The file '" + name + "' could not be read: " + faultText + ".\n");
        return false;
    }
    text.assign(reinterpret_cast<const char*>(buffer.data()), size_t(buffer.size()));
    return setFault(Fault::None, {});
}

bool PropertyStore::loadFile(const std::string& name)
{
    const FileMode resolved = resolveFileMode(fileMode);
    std::string text;
    if (!readText(name, text, resolved)) {
        if (fault == Fault::Missing && resolved == FILEMODE_FILE)
            logFault("The file '" + name + "' could not be found.\n");
        else if (fault == Fault::Missing && logFaults)
            Platform::debugLogFormat("The %s file '%s' wasn't found.\n",
                                     resolved == FILEMODE_ENCRYPTFILE ? "ENCRYPTED" : "ZIP", name.c_str());
        return false;
    }
    TiXmlDocument document;
    std::string error;
    if (!parse(text, document, error)) {
        logFault("The file '" + name + "' could not be read: " + error + ".\n");
        return setFault(Fault::Damaged, error);
    }
    readDocument(document, name);
    return true;
}

bool PropertyStore::loadFromMemory(const std::string& text)
{
    TiXmlDocument document;
    std::string error;
    if (!parse(text, document, error))
        return false;
    readDocument(document, std::string());
    return true;
}

bool PropertyStore::canLoad(const std::string& name)
{
    std::string text;
    if (!readText(name, text, resolveFileMode(fileMode)))
        return false;
    TiXmlDocument document;
    std::string error;
    if (parse(text, document, error))
        return true;
    Platform::debugLog(std::string(), "The file '" + name + "' could not be read: " + error + ".\n");
    return setFault(Fault::Damaged, error);
}

namespace {

// The parser's complaint in the words of the notices a player reads: the parser's
// own texts ("Error reading end tag.") mean nothing to them. An error the parser
// could not place, or one after which no tag is closed any more, comes from a file
// that ends too soon.
std::string describeXmlError(const std::string& text, int id, int row, int column)
{
    // The prepared text ends in zero bytes of padding.
    const size_t last = text.find_last_not_of(std::string_view(" \t\n\r\0", 5));
    if (last == std::string::npos)
        return "it is empty";
    if (id == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY)
        return "it is damaged";
    if (row <= 0)
        return "it is cut short";
    size_t at = 0;
    for (int line = 1; line < row && at != std::string::npos; ++line) {
        at = text.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    if (at == std::string::npos || text.find('>', std::min(at + size_t(std::max(column - 1, 0)), last + 1)) > last)
        return "it is cut short";
    return "it is damaged at line " + std::to_string(row);
}

} // namespace

bool PropertyStore::parse(const std::string& bytes, TiXmlDocument& document, std::string& error) const
{
    std::string text;
    if (!prepareXmlText(bytes, text, error))
        return false;
    {
        std::lock_guard lock(xmlParserLock());
        TiXmlBase::SetCondenseWhiteSpace(condenseWhiteSpace);
        // Our files are UTF-8; prepareXmlText made sure the text is.
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    }
    if (document.Error()) {
        error = describeXmlError(text, document.ErrorId(), document.ErrorRow(), document.ErrorCol());
        return false;
    }
    // A file cut short after its declaration parses, but holds nothing of what was saved.
    if (!document.RootElement()) {
        error = "it is cut short";
        return false;
    }
    return true;
}

void PropertyStore::readDocument(const TiXmlDocument& document, const std::string& file)
{
    for (const TiXmlElement* top = document.FirstChildElement(); top; top = top->NextSiblingElement())
        for (const TiXmlNode* child = top->FirstChild(); child; child = child->NextSibling())
            if (AbstractProperty* entry = readNode(child)) {
                entry->setSourceFile(file);
                add(entry);
            }
}

AbstractProperty* PropertyStore::readNode(const TiXmlNode* node)
{
    if (const TiXmlElement* element = node->ToElement())
        return readElement(element);
    if (const TiXmlComment* comment = node->ToComment())
        return keepComments ? new PropertyValue(PropertyValue::comment, comment->ValueStr()) : nullptr;
    return nullptr;
}

AbstractProperty* PropertyStore::readElement(const TiXmlElement* element)
{
    const std::string& tag = element->ValueStr();
    const char* id = element->Attribute("id");
    const std::string name = id ? id : "";
    const TiXmlText* text = firstText(element);

    if (tag == "Vector") {
        auto* vector = new PropertyVector(name);
        for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
            if (AbstractProperty* entry = readNode(child))
                vector->add(entry);
        return vector;
    }

    // Unstructured stores read a leaf element of another tag as an untyped value
    // named after the tag.
    const TiXmlNode* first = element->FirstChild();
    const bool leaf = !first || first->ToText();
    if (isValueTag(tag) || (!structured && leaf)) {
        auto* value = !isValueTag(tag)   ? new PropertyValue(tag, std::string(), std::string())
                      : tag == untypedTag ? new PropertyValue(name, std::string(), std::string())
                                          : new PropertyValue(name, tag, std::string());
        if (const char* attribute = element->Attribute("value"))
            value->setText(attribute);
        if (text)
            value->setText(text->ValueStr());
        return value;
    }

    auto* node = new PropertyNode(name, tag);
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (attribute->NameTStr() != "id")
            node->add(new PropertyValue(attribute->NameTStr(), std::string(), attribute->ValueStr()));
    }
    if (text && structured)
        node->add(new PropertyValue("value", "String", text->ValueStr()));
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
        if (AbstractProperty* entry = readNode(child))
            node->add(entry);
    return node;
}

// ---------------------------------------------------------------------------
// Writing

void PropertyStore::writeXml(const AbstractProperty* entry, TiXmlNode* parent, bool attributeContext)
{
    if (!entry || !parent)
        return;
    const PropertyKind kind = entry->kind();
    if (kind == PropertyKind::Comment) {
        if (keepComments) {
            TiXmlComment comment;
            comment.SetValue(static_cast<const PropertyValue*>(entry)->text());
            parent->InsertEndChild(comment);
        }
        return;
    }

    std::string text;
    if (kind == PropertyKind::Value)
        entry->getString(text);

    const bool untyped = kind == PropertyKind::Value && entry->typeName().empty();
    if (untyped && attributeContext) {
        if (!structured) {
            TiXmlElement element(entry->name());
            element.InsertEndChild(TiXmlText(text));
            parent->InsertEndChild(element);
        } else if (TiXmlElement* element = parent->ToElement()) {
            element->SetAttribute(entry->name(), text);
        }
        return;
    }
    if (!structured && kind == PropertyKind::Value) {
        parent->InsertEndChild(TiXmlText(text));
        return;
    }

    TiXmlElement element(untyped ? std::string(untypedTag) : entry->typeName());
    if (!entry->name().empty())
        element.SetAttribute("id", entry->name());
    TiXmlNode* added = parent->InsertEndChild(element);
    if (!added)
        return;
    if (kind == PropertyKind::Value) {
        added->ToElement()->SetAttribute("value", text);
    } else if (kind == PropertyKind::Vector) {
        for (const SmartPtr<AbstractProperty>& item : static_cast<const PropertyVector*>(entry)->items())
            writeXml(item.get(), added, false);
    } else if (kind == PropertyKind::Node) {
        for (const SmartPtr<AbstractProperty>& child : static_cast<const PropertyNode*>(entry)->children())
            writeXml(child.get(), added, true);
    }
}

bool PropertyStore::save()
{
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "utf-8", ""));
    writeXml(this, &document, false);

    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    std::string text = printer.Str();

    const std::string stored = makeStoredFileName(fileMode, fileName);
    // Never replace a file with one that cannot be read back.
    TiXmlDocument check;
    if (std::string error; !parse(text, check, error)) {
        Platform::debugLog(std::string(), "The file '" + stored + "' was not saved: the text would not read back: " +
                                              error + ".\n");
        return setFault(Fault::NotWritten, "the text would not read back: " + error);
    }
    if (isScrambledMode(resolveFileMode(fileMode)))
        scrambleBuffer(int32_t(text.size()), reinterpret_cast<unsigned char*>(text.data()));
    // Written whole to a temporary file and renamed: on failure the old file stays.
    std::string error;
    const bool saved = kv::host::replaceFileContents(toHostPath(stored), text, &error);
    if (!saved) {
        Platform::debugLog(std::string(), "The file '" + stored + "' could not be saved: " + error + ".\n");
        return setFault(Fault::NotWritten, error);
    }
    grantEveryoneAccess(stored);
    return setFault(Fault::None, {});
}

bool PropertyStore::saveOrTell(const std::string& what)
{
    const std::string stored = toHostPath(makeStoredFileName(fileMode, fileName));
    // The folder is made here, so that its failure is told for what it is (a folder
    // that cannot be made leaves only "no such file" to the write).
    std::string error;
    if (!makeFolderFor(stored, error)) {
        Platform::debugLog(std::string(), "The file '" + stored + "' could not be saved: " + error + ".\n");
        setFault(Fault::NotWritten, error);
    } else if (save()) {
        Platform::recordSaveResult(stored, what, true);
        Platform::faultMended(stored);
        return true;
    }
    Platform::recordSaveResult(stored, what, false, faultText);
    Platform::reportFault(stored,
                          "Saving " + what + " to '" + stored + "' failed: " + faultText + ". " +
                              Platform::lostSaveTail(),
                          kSaveFailedCaption, kSaveFailedCaption);
    return false;
}

} // namespace QZ2
