// The package catalogues an application is published to beside the download sites (winget, Chocolatey,
// Scoop): the rule check of the records for each, and the files each takes, made from the same records.
// A front end calls ReadPublishInput, then CheckCatalogue (each finding names the App Info field to fix),
// then, when the user goes on, CatalogueFiles and WriteCatalogueFiles.
#pragma once

#include "core/catalogue/PadFile.h"
#include "core/publish/Sha256.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

enum class Catalogue { Winget, Chocolatey, Scoop };

std::string_view CatalogueName(Catalogue catalogue); // "winget", "Chocolatey", "Scoop"
// The catalogue of that command-line name ("winget", "chocolatey", "scoop"), or nothing.
std::optional<Catalogue> CatalogueNamed(std::string_view name);

// The records and what the manifests need to know of the application's local file.
struct PublishInput {
    PadRecords records;
    std::optional<FileDigest> file; // nothing when the local file cannot be read
    // For a zip: the programs (".exe") it holds, folders included; the one to run is picked from them.
    std::vector<std::string> zipPrograms;
};

// The input for the records, with their local file ("localpath") read in chunks for its SHA-256.
PublishInput ReadPublishInput(PadRecords records);

// A field that breaks a catalogue's rule: where in App Info to fix it, and what is wrong.
struct CatalogueFinding {
    std::string field;   // "Catalogues > Licence"
    std::string problem; // "is empty: winget requires one"

    std::string Text() const { return field + " " + problem; }
    bool operator==(const CatalogueFinding&) const = default;
};

// Every field the catalogue's files would carry (or must carry and cannot) that breaks its rules. Empty
// when the files would be accepted as written; writing anyway is the caller's choice.
std::vector<CatalogueFinding> CheckCatalogue(Catalogue catalogue, const PublishInput& input);

// One file to write, its path relative to the output folder (a winget manifest's folder layout included).
struct ManifestFile {
    std::filesystem::path path;
    std::string bytes;
};

// The catalogue's files: winget's three manifests under manifests/<letter>/<Publisher>/<Name>/<version>/;
// Chocolatey's package source folder <id>/ (the nuspec and tools/*.ps1) and the package <id>.<version>.nupkg
// built from it; Scoop's <name>.json. Made whatever the check says; a value that breaks a rule is still
// written escaped for its format, and the folder and file names are always safe names.
std::vector<ManifestFile> CatalogueFiles(Catalogue catalogue, const PublishInput& input);

// Writes each file below `folder` (making folders on the way), each replaced whole. Throws WriteError.
void WriteCatalogueFiles(const std::filesystem::path& folder, const std::vector<ManifestFile>& files);

} // namespace postrix
