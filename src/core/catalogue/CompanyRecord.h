// CompanyRecord: the publisher of applications and its contact details, section "COMPANY" of its file.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace postrix {

struct CompanyRecord {
    std::string BHSID;
    std::string conname;
    std::string contitle;
    std::string conmail;
    std::string conphone;
    std::string confax;
    std::string conaddr;
    std::string concity;
    std::string constate;
    std::string conzip;
    std::string concountry;
    std::string pubpage;
    std::string pubmail;

    bool operator==(const CompanyRecord&) const = default;
};

// One stored key and its field ("CONAME" has no field: it is the name).
struct CompanyKey {
    std::string_view key;
    std::string CompanyRecord::*field; // null for "CONAME"
};

// The keys in the order every save writes them.
extern const std::array<CompanyKey, 14> kCompanyKeys;

inline constexpr std::string_view kCompanySection = "COMPANY";

} // namespace postrix
