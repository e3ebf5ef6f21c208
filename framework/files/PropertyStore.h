#pragma once
// A property tree read from and written to XML files.
//
// The store is the root node of the tree (empty name, type name "root"). It knows
// the files it loads, in order (later files replace earlier entries name by
// name), the name it saves under, the mode its files are stored in (loose, archive
// entry, scrambled; see FileMode.h) and three switches: structured mapping (every
// store of the system keeps it on), condensing of white space by the XML parser,
// and keeping comments.
//
// The XML mapping: an element's tag is the entry's type name and its "id"
// attribute the entry's name; "Vector" elements are vectors, "Integer", "Double",
// "Float", "Boolean" and "String" elements are values (text from the "value"
// attribute or, over it, the element's text), "Value" elements untyped values
// (how an untyped vector item is kept), every other element is a node whose
// attributes become untyped values and whose text becomes the child "value".
// Saving writes the declaration and the element "root"; it goes through a
// temporary file renamed over the stored name, so a failed save leaves the old
// file as it was. Files are UTF-8 (a file declared ISO-8859-1 is converted on
// reading); a text that would not read back is never written. Failed reads and
// saves are logged with the file name and the reason. Every entry read knows the
// file it came from (sourceFile), so data refused later can be named by file.
//
// Owned like every property tree (usually on the stack, or held by a SmartPtr).
// One thread at a time per store; stores on different threads may parse at once.
#include <mutex>
#include <string>

#include "framework/core/PropertyNode.h"
#include "framework/core/QZVector.h"
#include "framework/core/TypeRecords.h"
#include "framework/files/FileMode.h"

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace QZ2 {

class PropertyStore : public PropertyNode {
    QZ2_OBJECT(types::PropertyStore)

public:
    // The name, when not empty, is the first file to load and the name to save under.
    explicit PropertyStore(const std::string& fileName = std::string());
    ~PropertyStore() override;

    // A new store with the same files, mode and switches holding clones of the children.
    [[nodiscard]] AbstractProperty* clone() const override;
    // The node copy (shared children), then files, mode and switches of another store.
    void copyFrom(const AbstractProperty& other) override;
    // Writes one entry and its descendants under an XML node; attribute context
    // is true for the children of a node.
    virtual void writeXml(const AbstractProperty* entry, TiXmlNode* parent, bool attributeContext);

    // loadFile for every listed file, in order; true only when every file loaded.
    bool loadAll();
    // Reads one file in the store's mode and adds its entries; false (with a debug
    // line) when the file is missing, false when it does not parse.
    bool loadFile(const std::string& name);
    // Parses XML text and adds its entries; false when it does not parse.
    bool loadFromMemory(const std::string& text);
    // Whether the file can be read in the store's mode and parses; adds nothing.
    [[nodiscard]] bool canLoad(const std::string& name);
    // Writes the whole store to its file name in its mode (scrambled under the
    // name + ".!" in modes 3 and 4). True when the file was replaced.
    bool save();
    // save after making the file's folders; when that fails the player is told
    // (Platform::reportFault: once per file until a save of it goes well) with the
    // cause. `what` names the data for the player ("the high scores").
    bool saveOrTell(const std::string& what);

    void addFileName(const std::string& name) { fileNames.pushBack(name); }
    [[nodiscard]] const QZVector<std::string>& getFileNames() const { return fileNames; }
    void setFileName(const std::string& name) { fileName = name; }
    [[nodiscard]] const std::string& getFileName() const { return fileName; }
    void setMode(FileMode newMode) { fileMode = newMode; }
    [[nodiscard]] FileMode getMode() const { return fileMode; }
    void setStructured(bool on) { structured = on; }
    [[nodiscard]] bool isStructured() const { return structured; }
    void setCondenseWhiteSpace(bool on) { condenseWhiteSpace = on; }
    [[nodiscard]] bool getCondenseWhiteSpace() const { return condenseWhiteSpace; }
    void setKeepComments(bool on) { keepComments = on; }
    [[nodiscard]] bool getKeepComments() const { return keepComments; }
    // Off: failed reads and parses are not logged (a read ahead that is redone,
    // and reported, where its result is needed). The fault is kept either way.
    void setLogFaults(bool on) { logFaults = on; }

    // Why the last loadFile, canLoad or save failed; None after one that went well.
    enum class Fault {
        None,
        Missing,     // no such file (or archive entry)
        Unreadable,  // there, but could not be read (no permission, empty, too large)
        Damaged,     // read, but not a property file
        NotWritten,  // a save that left the file as it was
    };
    [[nodiscard]] Fault getFault() const { return fault; }
    // The cause in words: the system's error text, or what is wrong with the text.
    [[nodiscard]] const std::string& getFaultText() const { return faultText; }

    // TinyXML's white-space switch is one process-wide flag read during a parse:
    // whoever sets it and parses holds this lock across both.
    static std::mutex& xmlParserLock();

    // How the store's files are stored (0 default: resolved at each read and write).
    FileMode fileMode = FILEMODE_DEFAULT;

private:
    // Checks and parses file bytes with the store's white-space setting; the reason
    // on failure.
    bool parse(const std::string& bytes, TiXmlDocument& document, std::string& error) const;
    // Adds the document's entries, each marked as read from `file`.
    void readDocument(const TiXmlDocument& document, const std::string& file);
    AbstractProperty* readNode(const TiXmlNode* node);
    AbstractProperty* readElement(const TiXmlElement* element);
    // Reads a file in the store's mode into text; false when it cannot be read.
    bool readText(const std::string& name, std::string& text, FileMode resolved);
    bool setFault(Fault kind, std::string text);
    // A failed read's or parse's debug line, unless faults are not logged.
    void logFault(const std::string& line) const;

    QZVector<std::string> fileNames;
    std::string fileName;
    bool structured = true;
    bool condenseWhiteSpace = true;
    bool keepComments = false;
    bool logFaults = true;
    Fault fault = Fault::None;
    std::string faultText;
};

} // namespace QZ2
