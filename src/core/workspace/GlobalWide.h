// TGWide: the workspace's folders below the program's own folder, and the application list file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace postrix {

class TGWide {
public:
    // `root_dir` is the folder of the program file (tests pass a temporary folder).
    explicit TGWide(std::filesystem::path root_dir);

    const std::filesystem::path& RootDir() const { return root_; }
    std::filesystem::path DataDir() const { return root_ / "data"; }
    std::filesystem::path CompaniesDir() const { return root_ / "companies"; }
    std::filesystem::path CatDir() const { return root_ / "cat"; }
    std::filesystem::path SitesDir() const { return root_ / "sites"; }
    std::filesystem::path UpdatesDir() const { return root_ / "sites" / "updates"; }
    // Where a run stages the files it sends.
    std::filesystem::path FilesDir() const { return files_.empty() ? root_ / "files" : files_; }
    std::filesystem::path ReportsDir() const { return root_ / "reports"; }
    std::filesystem::path ImagesDir() const { return root_ / "images"; }

    std::filesystem::path AppListFile() const { return DataDir() / "Applications.dat"; }
    std::filesystem::path CompanyListFile() const { return CompaniesDir() / "companies.dat"; }

    // The same workspace staging its files in `files` instead (each site posted at once stages apart).
    TGWide WithFilesDir(std::filesystem::path files) const {
        TGWide copy = *this;
        copy.files_ = std::move(files);
        return copy;
    }

    // Creates each missing folder in the order data, companies, cat, sites, sites/updates, files,
    // reports, images. A folder that cannot be made is not reported here: the first write into it is.
    void CreateDirectories() const;

    // Replaces `list` by the lines of "Applications.dat" when that file exists.
    void LoadAppList(std::vector<std::string>& list) const;
    // Writes the list (an empty list writes an empty file). Throws WriteError.
    void SaveAppList(const std::vector<std::string>& list) const;

    // Merges the per-company lists of older workspaces ("<company> Apps.dat") into "Applications.dat"
    // in company order, dropping names already taken (compared without case), and deletes them.
    void ConvertAppLists(const std::vector<std::string>& companies) const;

private:
    std::filesystem::path root_;
    std::filesystem::path files_;
};

} // namespace postrix
