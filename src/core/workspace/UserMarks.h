// The per-user marks that outlive a workspace (what the desktop once kept in the user's registry):
// a profile file in the user's config folder, section "NewSettings".
#pragma once

#include <filesystem>

namespace postrix {

class UserMarks {
  public:
    explicit UserMarks(std::filesystem::path config_dir) : config_dir_(std::move(config_dir)) {}

    // Makes sure the folder exists; false when it cannot be made (start-up then fails).
    bool Open() const;

    // "Convert210": set once the per-company application lists were merged; never cleared.
    bool ConvertDone() const;
    void SetConvertDone() const;

    std::filesystem::path file() const { return config_dir_ / "user.dat"; }

  private:
    std::filesystem::path config_dir_;
};

} // namespace postrix
