#include "core/catalogue/CompanyRecord.h"

namespace postrix {

// A loop must test the member for null before using it, as the first entry has none.
const std::array<CompanyKey, 14> kCompanyKeys = {{
    {"CONAME", nullptr},
    {"BHSID", &CompanyRecord::BHSID},
    {"CONTACT", &CompanyRecord::conname},
    {"CTITLE", &CompanyRecord::contitle},
    {"CEMAIL", &CompanyRecord::conmail},
    {"CPHONE", &CompanyRecord::conphone},
    {"CFAX", &CompanyRecord::confax},
    {"CADDR", &CompanyRecord::conaddr},
    {"CCITY", &CompanyRecord::concity},
    {"CSTATE", &CompanyRecord::constate},
    {"CZIP", &CompanyRecord::conzip},
    {"CCOUNTRY", &CompanyRecord::concountry},
    {"CURL", &CompanyRecord::pubpage},
    {"CCMAIL", &CompanyRecord::pubmail},
}};

} // namespace postrix
