#include "core/publish/Nupkg.h"

#include "core/publish/ManifestText.h"

#include <pugixml.hpp>
#include <zip.h>

#include <memory>
#include <stdexcept>

namespace postrix {
namespace {

pugi::xml_node Declared(pugi::xml_document& xml, const char* root, const char* ns) {
    pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node node = xml.append_child(root);
    node.append_attribute("xmlns") = ns;
    return node;
}

std::string ContentTypes() {
    pugi::xml_document xml;
    pugi::xml_node types =
        Declared(xml, "Types", "http://schemas.openxmlformats.org/package/2006/content-types");
    auto add = [&](const char* extension, const char* type) {
        pugi::xml_node entry = types.append_child("Default");
        entry.append_attribute("Extension") = extension;
        entry.append_attribute("ContentType") = type;
    };
    add("rels", "application/vnd.openxmlformats-package.relationships+xml");
    add("psmdcp", "application/vnd.openxmlformats-package.core-properties+xml");
    add("nuspec", "application/octet");
    add("ps1", "application/octet");
    return XmlDocumentText(xml);
}

std::string Relationships(const std::string& nuspec, const std::string& properties) {
    pugi::xml_document xml;
    pugi::xml_node rels =
        Declared(xml, "Relationships", "http://schemas.openxmlformats.org/package/2006/relationships");
    auto add = [&](const char* type, const std::string& target, const char* id) {
        pugi::xml_node rel = rels.append_child("Relationship");
        rel.append_attribute("Type") = type;
        rel.append_attribute("Target") = ("/" + target).c_str();
        rel.append_attribute("Id") = id;
    };
    add("http://schemas.microsoft.com/packaging/2010/07/manifest", nuspec, "R1");
    add("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", properties,
        "R2");
    return XmlDocumentText(xml);
}

std::string CoreProperties(const NupkgContent& c) {
    pugi::xml_document xml;
    pugi::xml_node props = Declared(
        xml, "coreProperties", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    props.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
    props.append_attribute("xmlns:dcterms") = "http://purl.org/dc/terms/";
    props.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    props.append_child("dc:creator").text().set(XmlText(c.creator).c_str());
    props.append_child("dc:description").text().set(XmlText(c.description).c_str());
    props.append_child("dc:identifier").text().set(XmlText(c.id).c_str());
    props.append_child("version").text().set(XmlText(c.version).c_str());
    props.append_child("keywords").text().set(XmlText(c.keywords).c_str());
    props.append_child("lastModifiedBy").text().set("Postrix");
    return XmlDocumentText(xml);
}

struct ArchiveDiscarder {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

[[noreturn]] void Fail(std::string_view what, zip_error_t* error) {
    std::string const text =
        std::string("Unable to build the package: ") + std::string(what) + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(text);
}

} // namespace

std::string XmlDocumentText(const pugi::xml_document& xml) {
    struct StringWriter : pugi::xml_writer {
        std::string text;
        void write(const void* data, std::size_t size) override {
            text.append(static_cast<const char*>(data), size);
        }
    } out;
    xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.text;
}

std::string BuildNupkg(const NupkgContent& content) {
    std::string const nuspecName = content.id + ".nuspec";
    std::string const propertiesName = "package/services/metadata/core-properties/" + content.id + ".psmdcp";
    // The parts, kept alive until the archive is closed: libzip reads them then.
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml", ContentTypes()},
        {"_rels/.rels", Relationships(nuspecName, propertiesName)},
        {nuspecName, content.nuspec},
        {propertiesName, CoreProperties(content)},
    };
    for (auto const& [name, bytes] : content.tools) {
        parts.emplace_back("tools/" + name, bytes);
    }

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        Fail("memory", &error);
    }
    zip_source_keep(buffer.get()); // the archive takes one reference and drops it when closed
    std::unique_ptr<zip_t, ArchiveDiscarder> archive(
        zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(buffer.get());
        Fail("archive", &error);
    }
    for (auto const& [name, bytes] : parts) {
        zip_source_t* part = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
        if (part == nullptr || zip_file_add(archive.get(), name.c_str(), part, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            throw std::runtime_error("Unable to build the package: " + name + ": " +
                                     zip_strerror(archive.get()));
        }
    }
    if (zip_close(archive.get()) < 0) {
        throw std::runtime_error(std::string("Unable to build the package: ") + zip_strerror(archive.get()));
    }
    archive.release(); // closed, and so freed

    std::string out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer.get(), &stat) < 0 || zip_source_open(buffer.get()) < 0) {
        throw std::runtime_error("Unable to build the package: the archive cannot be read back");
    }
    out.resize(static_cast<std::size_t>(stat.size));
    zip_int64_t const read = zip_source_read(buffer.get(), out.data(), out.size());
    zip_source_close(buffer.get());
    if (read < 0 || static_cast<std::size_t>(read) != out.size()) {
        throw std::runtime_error("Unable to build the package: the archive cannot be read back");
    }
    return out;
}

} // namespace postrix
