#include "core/workspace/UserMarks.h"

#include "core/workspace/ProfileFile.h"

namespace postrix {

bool UserMarks::Open() const {
    std::error_code ec;
    std::filesystem::create_directories(config_dir_, ec);
    // create_directories also returns false for a folder already there, so is_directory decides.
    return std::filesystem::is_directory(config_dir_, ec);
}

bool UserMarks::ConvertDone() const {
    return ProfileFile(file()).ReadNumber("NewSettings", "Convert210", 0) != 0;
}

void UserMarks::SetConvertDone() const {
    ProfileFile(file()).WriteText("NewSettings", "Convert210", "1");
}

} // namespace postrix
